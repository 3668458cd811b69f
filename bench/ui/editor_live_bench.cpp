// The body editor's layouter in the text-edit widget on a 1 MiB note of headings, lists, tasks,
// quotes, callouts, fenced code, links and emoji, once warm: a keystroke's whole frame, a frame
// with nothing new, a caret move within a line and to another line (with the jobs built and the
// layouts asked for, per frame); the first layout of a 4 MiB note; the pure live job of 1 MiB.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "body_editor.h"

namespace {

std::string note_of(std::size_t bytes) {
    std::string note;
    for (std::size_t block = 0; note.size() < bytes; ++block) {
        const std::string n = std::to_string(block);
        note += "## Seção " + n + " 😀\n\n";
        note += "Parágrafo " + n + " com **negrito**, *itálico*, `código()`, [[Nota " + n +
                "]] e [um link](https://exemplo.org/" + n + ") 🎉 que segue até quebrar a linha.\n";
        note += "- item de lista com texto comum\n  - [ ] tarefa aberta " + n +
                "\n  - [x] tarefa feita\n1. primeiro passo\n\n";
        note += "> citação simples com ==destaque== e #tag\n\n";
        note += "> [!tip] Dica " + n + "\n> corpo do callout, com 👍🏽 no meio\n\n";
        note += "```python\ndef f(x):\n    return x + 1  # comentário\n```\n\n";
    }
    return note;
}

struct Editor : bench_editor::BodyEditor {
    explicit Editor(std::size_t bytes) : BodyEditor(note_of(bytes), false) {}
};

// What the layouter did per frame of the run.
void report(benchmark::State& state, const editor::BodyLayouter::Counts& before,
            const editor::BodyLayouter::Counts& after, std::size_t bytes) {
    const auto per_frame = [](std::size_t n) {
        return benchmark::Counter(static_cast<double>(n), benchmark::Counter::kAvgIterations);
    };
    state.counters["jobs"] =
        per_frame(after.jobs_built + after.jobs_derived - before.jobs_built - before.jobs_derived);
    state.counters["lines_built"] = per_frame(after.lines_built - before.lines_built);
    state.counters["layouts"] = per_frame(after.layouts - before.layouts);
    state.counters["note_bytes"] = static_cast<double>(bytes);
}

std::size_t middle_of_a_paragraph(const Editor& e) {
    return e.char_at("Parágrafo", 12);
}

void BM_KeystrokeFrameOneMiB(benchmark::State& state) {
    Editor e(1 << 20);
    e.warm(middle_of_a_paragraph(e));
    const auto before = e.layouter.counts();
    bench_editor::alternating_frames(state, e, [&](bool type) { e.type_or_erase(type); });
    report(state, before, e.layouter.counts(), e.text.size());
}
BENCHMARK(BM_KeystrokeFrameOneMiB)->Unit(benchmark::kMillisecond);

void BM_UnchangedFrameOneMiB(benchmark::State& state) {
    Editor e(1 << 20);
    e.warm(middle_of_a_paragraph(e));
    const auto before = e.layouter.counts();
    for (auto _ : state) {
        e.shell.set_time(e.shell.now() + 0.6);  // a blink
        e.frame();
    }
    report(state, before, e.layouter.counts(), e.text.size());
}
BENCHMARK(BM_UnchangedFrameOneMiB)->Unit(benchmark::kMillisecond);

void BM_CaretMoveWithinALineOneMiB(benchmark::State& state) {
    Editor e(1 << 20);
    e.warm(middle_of_a_paragraph(e));
    const auto before = e.layouter.counts();
    bench_editor::alternating_frames(
        state, e, [&](bool right) { e.key(right ? gui::Key::ArrowRight : gui::Key::ArrowLeft); });
    report(state, before, e.layouter.counts(), e.text.size());
}
BENCHMARK(BM_CaretMoveWithinALineOneMiB)->Unit(benchmark::kMillisecond);

void BM_CaretMoveToAnotherLineOneMiB(benchmark::State& state) {
    Editor e(1 << 20);
    // From a list item to the task under it and back: short lines, one row each.
    e.warm(editor::chars_to(e.text, e.text.find("- item", e.text.size() / 2)) + 4);
    const auto before = e.layouter.counts();
    bench_editor::alternating_frames(
        state, e, [&](bool down) { e.key(down ? gui::Key::ArrowDown : gui::Key::ArrowUp); });
    report(state, before, e.layouter.counts(), e.text.size());
}
BENCHMARK(BM_CaretMoveToAnotherLineOneMiB)->Unit(benchmark::kMillisecond);

// A window's first frame on a 4 MiB note: nothing laid out yet, no job to start from.
void BM_FirstLayoutFourMiB(benchmark::State& state) {
    const std::string text = note_of(4 << 20);
    for (auto _ : state) {
        state.PauseTiming();
        auto e = std::make_unique<Editor>(0);
        e->text = text;
        state.ResumeTiming();
        e->frame();
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
    state.counters["note_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_FirstLayoutFourMiB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PureLiveJobOneMiB(benchmark::State& state) {
    const std::string text = note_of(1 << 20);
    const theme::Palette palette = theme::palette(true, 210);
    const editor::LiveParams params{
        .size = 16, .selection = editor::Selection{10, 10}, .wrap = 1000};
    for (auto _ : state) benchmark::DoNotOptimize(editor::live_job(palette, text, params));
    state.counters["note_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_PureLiveJobOneMiB)->Unit(benchmark::kMillisecond);

}  // namespace
