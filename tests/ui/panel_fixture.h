// An app on a fake shell whose frames draw one part of the window alone, `draw`, so that what the
// part queued stays queued; and the pointer and keys that drive it, each followed by a frame.
#pragma once

#include <string>

#include "app_fixture.h"

class PanelFixture : public AppFixture {
protected:
    virtual void draw() = 0;

    void press(gui::Vec2 p, gui::PointerButton b = gui::PointerButton::Primary,
               gui::Modifiers m = {}) {
        shell.push(gui::event::PointerButton{p, b, true, m});
    }
    void release(gui::Vec2 p, gui::PointerButton b = gui::PointerButton::Primary,
                 gui::Modifiers m = {}) {
        shell.push(gui::event::PointerButton{p, b, false, m});
    }
    void click(gui::Vec2 p, gui::PointerButton b = gui::PointerButton::Primary,
               gui::Modifiers m = {}) {
        shell.push(gui::event::PointerMoved{p});
        shell.set_modifiers(m);
        press(p, b, m);
        release(p, b, m);
        draw();
        shell.set_modifiers({});
    }
    void key(gui::Key k, gui::Modifiers m = {}) {
        shell.push(gui::event::Key{k, true, false, m});
        shell.push(gui::event::Key{k, false, false, m});
        draw();
    }
    void type(std::string text) {
        shell.push(gui::event::Text{std::move(text)});
        draw();
    }
    // Presses on `from`, moves past the drag threshold and on to `to`, and stops there; then
    // `drop` lets go.
    void drag_to(gui::Vec2 from, gui::Vec2 to) {
        shell.push(gui::event::PointerMoved{from});
        draw();
        press(from);
        draw();
        shell.push(gui::event::PointerMoved{{from.x, from.y + 10}});
        draw();
        shell.push(gui::event::PointerMoved{to});
        draw();
    }
    void drop(gui::Vec2 at) {
        release(at);
        draw();
    }
};
