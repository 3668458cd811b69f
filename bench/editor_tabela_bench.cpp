// The body editor's layouter in the text-edit widget on a 1 MiB note holding 200 pipe tables,
// half of them aligned and half too wide (grids), the tables read after each edit as the note
// view reads them (by the buffer's stamp): a keystroke outside the tables, one inside an aligned
// cell, and a caret move from line to line outside the tables, with the table plans measured per
// frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "editor.h"
#include "editor_live.h"
#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/widgets_text.h"
#include "markdown.h"
#include "theme.h"

namespace {

// Builds the note block by block, a heading, a table and then prose, so the tables are spread
// evenly and not bunched at the top. The prose is appended in whole copies of 40 paragraphs, so
// the result has at least `bytes` bytes and passes that by less than one copy.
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
        // A running target for the whole note, not a size per block, so one block's overshoot is
        // taken off the next block's prose. With 1 MiB the first target is 5,242 bytes and the
        // second 10,485. Multiplying before dividing makes the last target exactly `bytes`.
        const std::size_t target = bytes * (block + 1) / 200;
        while (note.size() < target) note += prose;
    }
    return note;
}

// One editor without a window: the text, the widget's context and the caches that live from frame
// to frame. Call `warm` once before measuring, then queue events on `shell` and call `frame` to
// have them handled.
struct Editor {
    explicit Editor(std::size_t bytes) : text(note_of(bytes)) {
        options.multiline = true;
        options.frame = false;
        options.margin = gui::Margin{};
        theme::install_fonts(ctx);
    }

    void frame() {
        // The edit itself happens in `text_edit`, at the end of this callback, so the check below
        // sees a changed text the next time the callback runs.
        runner.frame([&](gui::Context& c) {
            // The note view: the buffer's stamp taken when it changed, its tables read again
            // when the stamp is new.
            if (text != stamped) {
                stamped = text;
                const std::uint64_t stamp = editor::hash_de(text);
                // Only the last stamp is kept: typing a letter and deleting it again reads the
                // tables twice, though the text is back to what it was. The null test covers the
                // first read, when `tables_stamp` is still 0 and has no tables behind it.
                if (!tables || stamp != tables_stamp) {
                    // A new vector replaces the old one and the old is not changed in place, so
                    // whoever still shares it keeps a consistent list.
                    tables = std::make_shared<const std::vector<markdown::Table>>(
                        markdown::tables(text));
                    tables_stamp = stamp;
                }
            }
            std::optional<editor::Selection> current;
            // The caret as the widget last stored it. Before the first frame there may be no
            // state, or a state without a cursor, and `current` then stays empty.
            if (const auto state = gui::TextEditState::load(c, id); state && state->cursor) {
                current = editor::Selection{state->cursor->start(), state->cursor->end()};
            }
            layouter.prepare(palette, 16, false,
                             editor::layout_selection(kept, current, c.pointer().primary_down()),
                             {}, 0, colouring);
            // The tables go in with the stamp they were read under, and `plans` outlives the
            // frame, so plans can be reused between frames. Both prepare steps come before
            // `for_widget`, whose result the widget lays its text out with.
            layouter.prepare_tables(tables, tables_stamp, plans);
            options.layouter = layouter.for_widget(c);
            gui::show_area(c, gui::Id::make("bench-area"),
                           {.position = {0, 0}, .size = gui::Vec2{1000, 800}}, [&](gui::Ui& ui) {
                               gui::ScrollArea{}.salt("body").show(ui, [&](gui::Ui& inner) {
                                   gui::text_edit(inner, id, text, options);
                               });
                           });
        });
    }

    // Puts the caret at `caret`, a position in characters, and gives the widget the focus it needs
    // to receive keys. The first frame lets the widget come into being before its state is loaded
    // and changed. The three after it settle focus, layout and plans, so that the cost of the
    // first layout stays out of the measured loop.
    void warm(std::size_t caret) {
        frame();
        gui::TextEditState edit = gui::TextEditState::load(ctx, id).value_or(gui::TextEditState{});
        edit.cursor = gui::CursorRange::caret(caret);
        edit.store(ctx, id);
        ctx.request_focus(id);
        for (int i = 0; i < 3; ++i) frame();
    }

    // Queues a press and its release, which differ only in the first flag. Nothing is handled
    // until the next `frame`.
    void key(gui::Key key) {
        shell.push(gui::event::Key{key, true, false, {}});
        shell.push(gui::event::Key{key, false, false, {}});
    }

    // Finds the first `piece` past the middle of the note, so about half the text lies on each
    // side of the caret. `piece` must occur there. The byte position is turned into characters
    // before `offset` is added, because accented letters take two bytes: "Parágrafo com" with 10
    // lands just before "com".
    std::size_t char_at(std::string_view piece, std::size_t offset) const {
        return editor::chars_to(text, text.find(piece, text.size() / 2)) + offset;
    }

    gui::FakeShell shell{{1000, 800}};
    gui::RecordingTextures textures;
    // Built from `textures`, as `runner` is from `shell` and `ctx`, so these four must stay
    // declared in this order.
    gui::Context ctx{textures};
    gui::Runner runner{shell, ctx};
    theme::Palette palette = theme::palette(true, 210);
    editor::BodyLayouter layouter;
    realce::Cache colouring;
    editor_tabela::CachePlano plans;
    std::shared_ptr<const std::vector<markdown::Table>> tables;
    std::uint64_t tables_stamp = 0;
    std::string stamped;  // the buffer as last stamped
    std::optional<editor::Selection> kept;
    std::string text;
    const gui::Id id = gui::Id::make("bench-body");
    gui::TextEditOptions options;
};

// Needs at least one frame run before it, since it reads through `tables`. The plan counter only
// grows, so the caller passes its value from after the warm-up. The difference is divided by the
// iterations: 50 plans over 100 frames show as 0.5.
void report(benchmark::State& state, const Editor& e, std::size_t plans_before) {
    state.counters["plans_measured"] =
        benchmark::Counter(static_cast<double>(e.plans.planos_feitos - plans_before),
                           benchmark::Counter::kAvgIterations);
    state.counters["tables"] = static_cast<double>(e.tables->size());
    state.counters["note_bytes"] = static_cast<double>(e.text.size());
}

void keystrokes(benchmark::State& state, Editor& e) {
    const std::size_t before = e.plans.planos_feitos;
    // Letters and Backspaces alternate, so the note is never more than one character longer than
    // at the start, however many iterations run, and each frame still brings a real edit.
    bool type = true;
    for (auto _ : state) {
        state.PauseTiming();
        if (type) {
            e.shell.push(gui::event::Text{"x"});
        } else {
            e.key(gui::Key::Backspace);
        }
        // Moves the fake clock by a tenth of a second per key. This and the queueing happen while
        // the timer is paused, so only the frame is measured.
        e.shell.set_time(e.shell.now() + 0.1);
        type = !type;
        state.ResumeTiming();
        e.frame();
    }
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
    // Six characters in, the caret stands after "Coma", inside the first cell. Rows starting with
    // "Comando" occur only in the even blocks, whose tables are the narrow ones.
    e.warm(e.char_at("| Comando 2", 6));
    keystrokes(state, e);
}
BENCHMARK(BM_KeystrokeInAnAlignedCell)->Unit(benchmark::kMillisecond);

void BM_CaretMoveBetweenLinesOutsideTheTables(benchmark::State& state) {
    Editor e(1 << 20);
    e.warm(e.char_at("Parágrafo com", 10));
    const std::size_t before = e.plans.planos_feitos;
    // Down and up alternate, so the caret swaps between two places and does not wander off. The
    // text stays the same, so `frame` still compares it with `stamped` but takes no new stamp and
    // reads no tables.
    bool down = true;
    for (auto _ : state) {
        state.PauseTiming();
        e.key(down ? gui::Key::ArrowDown : gui::Key::ArrowUp);
        down = !down;
        state.ResumeTiming();
        e.frame();
    }
    report(state, e, before);
}
BENCHMARK(BM_CaretMoveBetweenLinesOutsideTheTables)->Unit(benchmark::kMillisecond);

}  // namespace
