// The body editor in a fake window for benchmarks: the text-edit widget with the note view's
// layouter, prepared from the selection before the widget runs, as the note view prepares it.
// With tables, the note's pipe tables are read again whenever the buffer's stamp is new, as the
// note view reads them: the stamp and the tables taken from the layouter when it took them.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor.h"
#include "editor_live.h"
#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/widgets_text.h"
#include "markdown.h"
#include "realce_layout.h"
#include "theme.h"

namespace bench_editor {

struct BodyEditor {
    BodyEditor(std::string note, bool tables)
        : with_tables(tables), text(std::move(note)) {
        options.multiline = true;
        options.frame = false;
        options.margin = gui::Margin{};
        theme::install_fonts(ctx);
    }

    void frame() {
        runner.frame([&](gui::Context& c) {
            if (with_tables) read_tables();
            std::optional<editor::Selection> current;
            if (const auto state = gui::TextEditState::load(c, id); state && state->cursor) {
                current = editor::Selection{state->cursor->start(), state->cursor->end()};
            }
            layouter.prepare(palette, 16, false,
                             editor::layout_selection(kept, current, c.pointer().primary_down()),
                             {}, 0, colouring);
            if (with_tables) layouter.prepare_tables(tables, tables_stamp, plans);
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

    // A character typed, or the last one erased, a tenth of a second after the previous key.
    void type_or_erase(bool type) {
        if (type) {
            shell.push(gui::event::Text{"x"});
        } else {
            key(gui::Key::Backspace);
        }
        shell.set_time(shell.now() + 0.1);
    }

    // The character `offset` after the first `piece` in the text's second half.
    std::size_t char_at(std::string_view piece, std::size_t offset) const {
        return editor::chars_to(text, text.find(piece, text.size() / 2)) + offset;
    }

    gui::FakeShell shell{{1000, 800}};
    gui::RecordingTextures textures;
    gui::Context ctx{textures};
    gui::Runner runner{shell, ctx};
    theme::Palette palette = theme::palette(true, 210);
    editor::BodyLayouter layouter;
    realce::Cache colouring;
    editor_tabela::CachePlano plans;
    std::shared_ptr<const std::vector<markdown::Table>> tables;
    std::uint64_t tables_stamp = 0;
    bool with_tables;
    std::optional<editor::Selection> kept;
    std::string text;
    const gui::Id id = gui::Id::make("bench-body");
    gui::TextEditOptions options;

private:
    void read_tables() {
        if (text == stamped) return;
        stamped = text;
        const std::optional<std::uint64_t> known = layouter.stamp_of(text);
        const std::uint64_t stamp = known ? *known : editor::hash_de(text);
        if (!tables || stamp != tables_stamp) {
            tables = layouter.tables_read_from(stamp);
            if (!tables) {
                tables =
                    std::make_shared<const std::vector<markdown::Table>>(markdown::tables(text));
            }
            tables_stamp = stamp;
        }
    }

    std::string stamped;  // the buffer as last stamped
};

// One timed frame per iteration, after `input` given outside the timing with true and false in
// turn.
template <class Input>
void alternating_frames(benchmark::State& state, BodyEditor& e, Input&& input) {
    bool first = true;
    for (auto _ : state) {
        state.PauseTiming();
        input(first);
        first = !first;
        state.ResumeTiming();
        e.frame();
    }
}

}  // namespace bench_editor
