// The body editor's layouter in the text-edit widget on a 1 MiB note holding 200 pipe tables,
// half of them aligned and half too wide (grids), the tables read after each edit as the note
// view reads them (by the buffer's stamp): a keystroke outside the tables, one inside an aligned
// cell, and a caret move from line to line outside the tables, with the table plans measured per
// frame.
#include <benchmark/benchmark.h>

#include <string>

#include "body_editor.h"

namespace {

std::string note_of(std::size_t bytes) {
    std::string prose;
    for (int i = 0; i < 40; ++i) {
        prose += "Parágrafo com **negrito**, `código` e [[Nota " + std::to_string(i) +
                 "]] que segue até o fim da linha, com mais texto comum.\n\n";
    }
    std::string note;
    for (std::size_t block = 0; block < 200; ++block) {
        const std::string n = std::to_string(block);
        note += "## Tabela " + n + "\n\n";
        if (block % 2 == 0) {
            note += "| Ação | Atalho | Nota |\n|---|:---:|---:|\n";
            for (int r = 0; r < 6; ++r) {
                note += "| Comando " + std::to_string(r) + " | Ctrl+" + std::to_string(r) +
                        " | **" + n + "** |\n";
            }
        } else {
            note +=
                "| uma coluna com muito texto que não cabe | outra coluna também larga demais |"
                " e uma terceira coluna bem comprida |\n|---|---|---|\n";
            for (int r = 0; r < 4; ++r) {
                note += "| célula com texto que quebra em várias linhas " + n +
                        " | `código` e 😀 | mais texto comum nesta célula |\n";
            }
        }
        note += "\n";
        const std::size_t target = bytes * (block + 1) / 200;
        while (note.size() < target) note += prose;
    }
    return note;
}

struct Editor : bench_editor::BodyEditor {
    explicit Editor(std::size_t bytes) : BodyEditor(note_of(bytes), true) {}
};

void report(benchmark::State& state, const Editor& e, std::size_t plans_before) {
    state.counters["plans_measured"] =
        benchmark::Counter(static_cast<double>(e.plans.planos_feitos - plans_before),
                           benchmark::Counter::kAvgIterations);
    state.counters["tables"] = static_cast<double>(e.tables->size());
    state.counters["note_bytes"] = static_cast<double>(e.text.size());
}

void keystrokes(benchmark::State& state, Editor& e) {
    const std::size_t before = e.plans.planos_feitos;
    bench_editor::alternating_frames(state, e, [&](bool type) { e.type_or_erase(type); });
    report(state, e, before);
}

void BM_KeystrokeOutsideTheTables(benchmark::State& state) {
    Editor e(1 << 20);
    e.warm(e.char_at("Parágrafo com", 10));
    keystrokes(state, e);
}
BENCHMARK(BM_KeystrokeOutsideTheTables)->Unit(benchmark::kMillisecond);

void BM_KeystrokeInAnAlignedCell(benchmark::State& state) {
    Editor e(1 << 20);
    e.warm(e.char_at("| Comando 2", 6));
    keystrokes(state, e);
}
BENCHMARK(BM_KeystrokeInAnAlignedCell)->Unit(benchmark::kMillisecond);

void BM_CaretMoveBetweenLinesOutsideTheTables(benchmark::State& state) {
    Editor e(1 << 20);
    e.warm(e.char_at("Parágrafo com", 10));
    const std::size_t before = e.plans.planos_feitos;
    bench_editor::alternating_frames(
        state, e, [&](bool down) { e.key(down ? gui::Key::ArrowDown : gui::Key::ArrowUp); });
    report(state, e, before);
}
BENCHMARK(BM_CaretMoveBetweenLinesOutsideTheTables)->Unit(benchmark::kMillisecond);

}  // namespace
