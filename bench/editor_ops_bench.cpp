// The editor's per-frame and per-keystroke table work on large notes: reading the tables of a
// note, the selection context that every toolbar and menu entry asks for (with the tables read
// afresh and with the tables the editor keeps), the structure check of an ordinary edit; and
// one formatting command applied to a 4 MiB note, at a word and over the whole note.
#include <benchmark/benchmark.h>

#include <string>

#include "editor.h"
#include "editor_ops.h"
#include "editor_tabela.h"
#include "markdown.h"
#include "mixed_note.h"

namespace {

constexpr std::size_t mebibyte = 1024 * 1024;

// A note of every kind of block, a table in every piece of 17 lines.
const std::string& dense_note() {
    static const std::string note = mixed_note(mebibyte);
    return note;
}

// About 1 MiB of prose and lists holding `tables` tables of five rows, evenly spread.
std::string note_with_tables(std::size_t size, std::size_t tables) {
    const std::string prose = repeated(
        "Um parágrafo de texto corrido, com **negrito**, [[links]] e acentuação.\n"
        "- um item de lista | com barra\n\n",
        size / tables);
    const std::string table =
        "| Coluna 1 | Coluna 2 | Coluna 3 |\n| --- | :-: | --: |\n"
        "| a | b | c |\n| d | e | f |\n| g | h | i |\n| j | k | l |\n\n";
    std::string note;
    note.reserve(size + tables * table.size());
    for (std::size_t k = 0; k < tables; ++k) note += prose + table;
    return note;
}

void report_bytes(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_TablesOfDenseNote1MiB(benchmark::State& state) {
    const std::string& note = dense_note();
    for (auto _ : state) benchmark::DoNotOptimize(markdown::tables(note));
    report_bytes(state, note.size());
}
BENCHMARK(BM_TablesOfDenseNote1MiB)->Unit(benchmark::kMillisecond);

void BM_TablesOfProseNote1MiB(benchmark::State& state) {
    const std::string note = note_with_tables(mebibyte, 200);
    for (auto _ : state) benchmark::DoNotOptimize(markdown::tables(note));
    report_bytes(state, note.size());
}
BENCHMARK(BM_TablesOfProseNote1MiB)->Unit(benchmark::kMillisecond);

// A caret in the middle of a 4 MiB note.
void BM_Context4MiB(benchmark::State& state) {
    const std::string note = note_with_tables(4 * mebibyte, 800);
    const std::size_t middle = note.size() / 2;
    for (auto _ : state) {
        benchmark::DoNotOptimize(editor_ops::context(note, middle, middle, false, true));
    }
    report_bytes(state, note.size());
}
BENCHMARK(BM_Context4MiB)->Unit(benchmark::kMillisecond);

void BM_Context4MiBWithItsTables(benchmark::State& state) {
    const std::string note = note_with_tables(4 * mebibyte, 800);
    const auto tables = markdown::tables(note);
    const std::size_t middle = note.size() / 2;
    for (auto _ : state) {
        benchmark::DoNotOptimize(editor_ops::context(note, tables, middle, middle, false, true));
    }
    report_bytes(state, note.size());
}
BENCHMARK(BM_Context4MiBWithItsTables)->Unit(benchmark::kMillisecond);

// One letter typed in a paragraph of a 1 MiB note holding 200 tables, the old tables kept.
void BM_StructureCheckAfterOneKeystroke(benchmark::State& state) {
    const std::string note = note_with_tables(mebibyte, 200);
    const auto tables = markdown::tables(note);
    const std::size_t caret = note.size() / 2 + note.substr(note.size() / 2).find("texto");
    const std::string typed = note.substr(0, caret) + "x" + note.substr(caret);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            editor_tabela::estrutura_preservada_fora_da_tabela(note, tables, typed, caret, caret));
    }
    report_bytes(state, note.size());
}
BENCHMARK(BM_StructureCheckAfterOneKeystroke)->Unit(benchmark::kMillisecond);

// One command on a 4 MiB note: a word made bold in the middle, and a paragraph pasted there.
void apply_on_large_note(benchmark::State& state, const editor_ops::Op& op) {
    const std::string note = note_with_tables(4 * mebibyte, 800);
    const std::size_t word = note.size() / 2 + note.substr(note.size() / 2).find("texto");
    const std::size_t start = editor::chars_to(note, word);
    for (auto _ : state) {
        state.PauseTiming();
        std::string text = note;
        state.ResumeTiming();
        benchmark::DoNotOptimize(editor_ops::apply(op, text, start, start + 5, false, true));
    }
    report_bytes(state, note.size());
}

void BM_ApplyBold4MiB(benchmark::State& state) {
    apply_on_large_note(state, editor_ops::Op::Bold{});
}
BENCHMARK(BM_ApplyBold4MiB)->Unit(benchmark::kMillisecond);

void BM_ApplyPaste4MiB(benchmark::State& state) {
    apply_on_large_note(state,
                        editor_ops::Op::Paste{.text = "Um parágrafo colado\r\ncom duas linhas."});
}
BENCHMARK(BM_ApplyPaste4MiB)->Unit(benchmark::kMillisecond);

// A command over every line of a 4 MiB note of prose and lists (no table, so the selection may
// span it all): each line wrapped in markers, or the note's inline markup removed.
void apply_to_whole_note(benchmark::State& state, const editor_ops::Op& op) {
    const std::string note = repeated(
        "Um parágrafo de texto corrido, com **negrito**, `código`, [[links]] e acentuação.\n"
        "- um item de lista | com barra e _ênfase_\n\n",
        4 * mebibyte);
    const std::size_t chars = editor::chars_to(note, note.size());
    for (auto _ : state) {
        state.PauseTiming();
        std::string text = note;
        state.ResumeTiming();
        benchmark::DoNotOptimize(editor_ops::apply(op, text, 0, chars, false, true));
    }
    report_bytes(state, note.size());
}

void BM_ApplyStrikeToWholeNote4MiB(benchmark::State& state) {
    apply_to_whole_note(state, editor_ops::Op::Strike{});
}
BENCHMARK(BM_ApplyStrikeToWholeNote4MiB)->Unit(benchmark::kMillisecond);

void BM_ApplyClearFormattingToWholeNote4MiB(benchmark::State& state) {
    apply_to_whole_note(state, editor_ops::Op::ClearFormatting{});
}
BENCHMARK(BM_ApplyClearFormattingToWholeNote4MiB)->Unit(benchmark::kMillisecond);

// One line of 1 MiB whose markup never closes: backtick runs of every length, emphasis openers of
// one kind and closers of another, and wikilink openers.
void BM_ClearFormattingOfUnpairedRuns1MiB(benchmark::State& state) {
    std::string line;
    for (std::size_t length = 3; line.size() < mebibyte / 4; ++length) {
        line.append(length, '`').append("x");
    }
    line += repeated(" *a", mebibyte / 4) + repeated("a_ ", mebibyte / 4) +
            repeated("[[a ", mebibyte / 4);
    const std::size_t chars = editor::chars_to(line, line.size());
    for (auto _ : state) {
        state.PauseTiming();
        std::string text = line;
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            editor_ops::apply(editor_ops::Op::ClearFormatting{}, text, 0, chars, false, false));
    }
    report_bytes(state, line.size());
}
BENCHMARK(BM_ClearFormattingOfUnpairedRuns1MiB)->Unit(benchmark::kMillisecond);

}  // namespace
