// The body editor's layouter in the text-edit widget on a 1 MiB note of headings, lists, tasks,
// quotes, callouts, fenced code, links and emoji, once warm: a keystroke's whole frame, a frame
// with nothing new, a caret move within a line and to another line (with the jobs built and the
// layouts asked for, per frame); the first layout of a 4 MiB note; the pure live job of 1 MiB.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "editor_live.h"
#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/widgets_text.h"
#include "realce_layout.h"
#include "theme.h"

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

// A window with the body editor: the layouter prepared as the note view prepares it, from the
// selection before the widget runs.
struct Editor {
    explicit Editor(std::size_t bytes) : text(note_of(bytes)) {
        options.multiline = true;
        options.frame = false;
        options.margin = gui::Margin{};
        theme::install_fonts(ctx);
    }

    void frame() {
        runner.frame([&](gui::Context& c) {
            std::optional<editor::Selection> current;
            if (const auto state = gui::TextEditState::load(c, id); state && state->cursor) {
                current = editor::Selection{state->cursor->start(), state->cursor->end()};
            }
            layouter.prepare(palette, 16, false,
                             editor::layout_selection(kept, current, c.pointer().primary_down()),
                             {}, 0, colouring);
            options.layouter = layouter.for_widget(c);
            gui::show_area(c, gui::Id::make("bench-area"),
                           {.position = {0, 0}, .size = gui::Vec2{1000, 800}}, [&](gui::Ui& ui) {
                               gui::ScrollArea{}.salt("body").show(ui, [&](gui::Ui& inner) {
                                   gui::text_edit(inner, id, text, options);
                               });
                           });
        });
    }

    // The caret at a character, focused, and a few frames to warm the caches.
    void warm(std::size_t caret) {
        frame();
        gui::TextEditState edit = gui::TextEditState::load(ctx, id).value_or(gui::TextEditState{});
        edit.cursor = gui::CursorRange::caret(caret);
        edit.store(ctx, id);
        ctx.request_focus(id);
        for (int i = 0; i < 3; ++i) frame();
    }

    void key(gui::Key key) {
        shell.push(gui::event::Key{key, true, false, {}});
        shell.push(gui::event::Key{key, false, false, {}});
    }

    gui::FakeShell shell{{1000, 800}};
    gui::RecordingTextures textures;
    gui::Context ctx{textures};
    gui::Runner runner{shell, ctx};
    theme::Palette palette = theme::palette(true, 210);
    editor::BodyLayouter layouter;
    realce::Cache colouring;
    std::optional<editor::Selection> kept;
    std::string text;
    const gui::Id id = gui::Id::make("bench-body");
    gui::TextEditOptions options;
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
    const std::size_t at = e.text.find("Parágrafo", e.text.size() / 2);
    return editor::chars_to(e.text, at) + 12;
}

void BM_KeystrokeFrameOneMiB(benchmark::State& state) {
    Editor e(1 << 20);
    e.warm(middle_of_a_paragraph(e));
    const auto before = e.layouter.counts();
    bool type = true;
    for (auto _ : state) {
        state.PauseTiming();
        if (type) {
            e.shell.push(gui::event::Text{"x"});
        } else {
            e.key(gui::Key::Backspace);
        }
        e.shell.set_time(e.shell.now() + 0.1);
        type = !type;
        state.ResumeTiming();
        e.frame();
    }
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
    bool right = true;
    for (auto _ : state) {
        state.PauseTiming();
        e.key(right ? gui::Key::ArrowRight : gui::Key::ArrowLeft);
        right = !right;
        state.ResumeTiming();
        e.frame();
    }
    report(state, before, e.layouter.counts(), e.text.size());
}
BENCHMARK(BM_CaretMoveWithinALineOneMiB)->Unit(benchmark::kMillisecond);

void BM_CaretMoveToAnotherLineOneMiB(benchmark::State& state) {
    Editor e(1 << 20);
    // From a list item to the task under it and back: short lines, one row each.
    e.warm(editor::chars_to(e.text, e.text.find("- item", e.text.size() / 2)) + 4);
    const auto before = e.layouter.counts();
    bool down = true;
    for (auto _ : state) {
        state.PauseTiming();
        e.key(down ? gui::Key::ArrowDown : gui::Key::ArrowUp);
        down = !down;
        state.ResumeTiming();
        e.frame();
    }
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
