// The note view of one tab drawn alone over the whole 800 by 600 window, and the note it shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app_note_body.h"
#include "gui/widgets/text_edit_state.h"
#include "panel_fixture.h"
#include "ui_note.h"

class NoteTabFixture : public PanelFixture {
protected:
    // `path` in the only tab, which is active: in the editor, its source or the reading view.
    void open(std::string_view path, bool source = false, bool reading = false) {
        app->tabs = {app::Tab{.view = app::FileView{std::string(path)}, .id = TAB}};
        app->tabs.edit(0).source = source;
        app->tabs.edit(0).reading = reading;
        app->active = 0;
        shown = std::string(path);
    }
    void draw() override {
        runner.frame([this](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("tab"),
                           {.position = {0, 0}, .size = gui::Vec2{800, 600}}, [&](gui::Ui& ui) {
                               app->ui_note(ui, {{0, 0}, {800, 600}}, shown);
                           });
        });
    }
    gui::Id body() const {
        return ui_note::body_id(TAB, shown, app->session->note->editor.rebuilds);
    }
    std::string text_of(std::string_view path) { return app->vault->doc(path)->text; }

    static constexpr std::uint64_t TAB = 5;
    std::string shown;
};

// A note opened in the body editor of the only tab, with the inline title off, drawn on the
// application clock in `note_area`, then whatever `after_note` adds to the frame.
class NoteBodyFixture : public NoteTabFixture {
protected:
    // `path` holding `text`, drawn twice so that the body is laid out and has the focus.
    void open_in_editor(std::string_view path, std::string_view text, bool source = false) {
        put(path, text);
        start_in_vault();
        app->config.settings.inline_title = false;
        open(path, source);
        app->session->note->editor.focus_editor = true;
        draw();
        draw();
    }
    void draw() override {
        runner.frame([this](gui::Context& ctx) {
            app->clock = ctx.time();
            gui::show_area(ctx, gui::Id::make("tab"),
                           {.position = {0, 0}, .size = gui::Vec2{800, 600}},
                           [&](gui::Ui& ui) { app->ui_note(ui, note_area, shown); });
            after_note(ctx);
        });
    }
    virtual void after_note(gui::Context&) {}

    std::optional<gui::TextEditState> state() { return gui::TextEditState::load(context, body()); }
    std::optional<gui::CursorRange> caret() {
        auto s = state();
        return s ? s->cursor : std::nullopt;
    }
    void place(gui::CursorRange range) {
        gui::TextEditState s = state().value_or(gui::TextEditState{});
        s.cursor = range;
        s.store(context, body());
        draw();
    }
    std::string text() const { return std::string(app->vault->text(shown).value_or("<none>")); }

    gui::Rect note_area{{0, 0}, {800, 600}};
};
