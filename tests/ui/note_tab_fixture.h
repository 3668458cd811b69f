// The note view of one tab drawn alone over the whole 800 by 600 window, and the note it shows.
#pragma once

#include <string>
#include <string_view>

#include "panel_fixture.h"
#include "ui_note.h"

class NoteTabFixture : public PanelFixture {
protected:
    // `path` in the only tab, which is active: in the editor, its source or the reading view.
    void open(std::string_view path, bool source = false, bool reading = false) {
        app->tabs = {app::Tab{.view = app::FileView{std::string(path)}, .id = TAB}};
        app->tabs[0].source = source;
        app->tabs[0].reading = reading;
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
    gui::Id body() const { return ui_note::body_id(TAB, shown, app->editor.rebuilds); }
    std::string text_of(std::string_view path) { return app->vault->doc(path)->text; }

    static constexpr std::uint64_t TAB = 5;
    std::string shown;
};
