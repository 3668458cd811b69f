// A canvas file of a vault shown alone by `App::ui_canvas` over the whole 800 × 600 window,
// driven by pointer and key events through the toolkit, every frame checked for duplicate ids.
// Unless a test says otherwise the board starts at zoom 1 with pan (0, 0), so that canvas point
// (x, y) lies at screen point (400 + x, 300 + y).
#pragma once

#include <string>
#include <string_view>

#include "app_canvas_views.h"
#include "app_fixture.h"
#include "canvas.h"
#include "gui/core/painter.h"

class CanvasFixture : public AppFixture {
protected:
    static constexpr std::string_view PATH = "Mapa.canvas";
    static constexpr gui::Rect VIEW{{0, 0}, {800, 600}};
    static constexpr gui::Vec2 CENTRE{400, 300};

    // A vault holding the canvas `text` and the notes and images a test writes with `put`.
    app::App& open_board(std::string_view text, bool fit = false) {
        put(PATH, text);
        app::App& a = start_in_vault();
        if (!fit) {
            board().state.zoom = 1;
        }
        return a;
    }
    app::CanvasBoard& board() { return app->session->canvas->boards[std::string(PATH)]; }
    canvas::CanvasState& state() { return board().state; }
    bool has_board() const { return app->session->canvas->boards.contains(PATH); }
    // The canvas's text as the vault holds it.
    std::string text() const { return std::string(*app->vault->text(PATH)); }
    canvas::Json doc() const { return canvas::parse(text()).doc; }
    gui::Vec2 screen(float x, float y) const { return CENTRE + gui::Vec2{x, y}; }

    // One frame of the view alone, so that what it queued stays queued.
    void draw() {
        runner.frame([&](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("canvas-test"),
                           {.position = {0, 0}, .size = ctx.screen().size()},
                           [&](gui::Ui& ui) { app->ui_canvas(ui, VIEW, PATH); });
        });
        EXPECT_TRUE(context.duplicate_ids().empty()) << "a widget id was used twice";
    }
    // The vertices of the last frame in exactly `colour` that lie in `where`.
    int drawn(gui::Color colour, gui::Rect where) const {
        const ImU32 wanted = gui::to_im(colour);
        int count = 0;
        for (const ImDrawList* list : runner.last_output().draw_lists) {
            for (const ImDrawVert& v : list->VtxBuffer) {
                if (v.col == wanted && where.contains({v.pos.x, v.pos.y})) ++count;
            }
        }
        return count;
    }
    void move(gui::Vec2 p) {
        shell.push(gui::event::PointerMoved{p});
        draw();
    }
    void press(gui::Vec2 p, gui::PointerButton button = gui::PointerButton::Primary) {
        shell.push(gui::event::PointerMoved{p});
        shell.push(gui::event::PointerButton{p, button, true, {}});
        draw();
    }
    void release(gui::Vec2 p, gui::PointerButton button = gui::PointerButton::Primary) {
        shell.push(gui::event::PointerMoved{p});
        shell.push(gui::event::PointerButton{p, button, false, {}});
        draw();
    }
    // A click of its own, never the second of a double click.
    void click(gui::Vec2 p) {
        shell.set_time(shell.now() + 1);
        move(p);
        press(p);
        release(p);
    }
    void double_click(gui::Vec2 p) {
        click(p);
        press(p);
        release(p);
    }
    // Pressed at `from`, moved by `by` in `steps` frames, released; the frames in between run.
    void drag(gui::Vec2 from, gui::Vec2 by, int steps = 1) {
        shell.set_time(shell.now() + 1);
        move(from);
        press(from);
        for (int i = 1; i <= steps; ++i) move(from + by * (float(i) / float(steps)));
        release(from + by);
    }
    void key(gui::Key k, gui::Modifiers modifiers = {}) {
        shell.push(gui::event::Key{k, true, false, modifiers});
        shell.push(gui::event::Key{k, false, false, modifiers});
        draw();
    }
    void type(std::string text) {
        shell.push(gui::event::Text{std::move(text)});
        draw();
    }
    void wheel_zoom(gui::Vec2 at, float factor) {
        move(at);
        shell.push(gui::event::Zoom{factor});
        draw();
    }
};
