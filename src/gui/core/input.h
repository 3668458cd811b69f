// The input of one frame: the time, the scale, the pointer and modifier state, and the
// ordered events since the previous frame. Widgets read events in order; one that handles an
// event consumes it so that widgets drawn later do not see it, and may restore it in place or
// append events of its own (the terminal takes keys early and hands them back later).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "gui/core/geometry.h"
#include "gui/core/texture.h"

namespace gui {

enum class Key {
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Enter,
    Escape,
    Tab,
    Backspace,
    Delete,
    Insert,
    Space,
    Home,
    End,
    PageUp,
    PageDown,
    ArrowLeft,
    ArrowRight,
    ArrowUp,
    ArrowDown,
    Minus,
    Plus,
    Equals,
    Comma,
    Period,
    Slash,
    Backslash,
    Semicolon,
    Quote,
    Backtick,
    OpenBracket,
    CloseBracket,
};

struct Modifiers {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool operator==(const Modifiers&) const = default;
    bool none() const { return !ctrl && !shift && !alt; }
};

inline constexpr Modifiers CTRL_KEY{.ctrl = true};
inline constexpr Modifiers SHIFT_KEY{.shift = true};
inline constexpr Modifiers CTRL_SHIFT_KEY{.ctrl = true, .shift = true};

enum class PointerButton { Primary, Secondary, Middle, Extra1, Extra2 };
inline constexpr int POINTER_BUTTON_COUNT = 5;

namespace event {
struct Key {
    gui::Key key;
    bool pressed = true;
    bool repeat = false;
    Modifiers modifiers;
    // From the numeric keypad: its digits share the main row's keys, but a shortcut may want
    // only the main row's.
    bool keypad = false;
};
struct Text {
    std::string text;
};
// Text being composed by an input method, shown in place until it is committed as Text.
struct Composition {
    std::string text;
};
struct Copy {};
struct Cut {};
struct Paste {
    std::string text;
};
struct PointerMoved {
    Vec2 position;
};
struct PointerButton {
    Vec2 position;
    gui::PointerButton button = gui::PointerButton::Primary;
    bool pressed = true;
    Modifiers modifiers;
};
// The pointer left the window.
struct PointerGone {};
// Wheel or touchpad movement in points, as the content should move with it: positive y is
// the wheel turned away from the user (the content comes down, what lies above shows), positive
// x the content moving right (what lies to the left shows).
struct Scroll {
    Vec2 delta;
    Modifiers modifiers;
};
// Ctrl with the wheel: a factor to multiply the zoom by. It does not also scroll.
struct Zoom {
    float factor = 1;
};
struct WindowFocus {
    bool focused = true;
};
// The window's picture that a capture asked for, in pixels.
struct Picture {
    Image image;
};
struct DroppedFile {
    std::string path;
};
// The system (or the program itself) asks the window to close; the frame may cancel it.
struct CloseRequested {};
}  // namespace event

using Event = std::variant<event::Key, event::Text, event::Composition, event::Copy, event::Cut,
                           event::Paste, event::PointerMoved, event::PointerButton,
                           event::PointerGone, event::Scroll, event::Zoom, event::WindowFocus,
                           event::Picture, event::DroppedFile, event::CloseRequested>;

// An event's position in this frame's list, to restore it where it was.
struct EventRef {
    std::size_t index = 0;
};

class Events {
public:
    Events() = default;
    explicit Events(std::vector<Event> events);

    // Events not consumed yet, in order, with their places.
    template <class Visit>
    void for_each(Visit&& visit) const {
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (!slots_[i].consumed) visit(EventRef{i}, slots_[i].event);
        }
    }
    template <class T>
    std::vector<T> of_kind() const {
        std::vector<T> found;
        for_each([&](EventRef, const Event& e) {
            if (auto* x = std::get_if<T>(&e)) found.push_back(*x);
        });
        return found;
    }
    void consume(EventRef ref) { slots_.at(ref.index).consumed = true; }
    void restore(EventRef ref) { slots_.at(ref.index).consumed = false; }
    bool is_consumed(EventRef ref) const { return slots_.at(ref.index).consumed; }
    const Event& at(EventRef ref) const { return slots_.at(ref.index).event; }
    // Takes out every unconsumed event whose kind is among `Kinds`, keeping their order.
    template <class... Kinds>
    std::vector<Event> take() {
        std::vector<Event> taken;
        for (Slot& slot : slots_) {
            if (slot.consumed || !(std::holds_alternative<Kinds>(slot.event) || ...)) continue;
            slot.consumed = true;
            taken.push_back(slot.event);
        }
        return taken;
    }
    void append(Event event) { slots_.push_back({std::move(event), false}); }
    std::size_t size() const { return slots_.size(); }

    // Consumes the first press of `key` made with exactly `modifiers` (repeats count).
    bool consume_key(Modifiers modifiers, Key key);
    bool key_pressed(Key key) const;
    std::size_t count_presses(Key key) const;

private:
    struct Slot {
        Event event;
        bool consumed = false;
    };
    std::vector<Slot> slots_;
};

// What the frame is given by the shell.
struct RawInput {
    double time = 0;
    Rect screen;  // inner rectangle of the window, in points
    float pixels_per_point = 1;
    bool focused = true;
    Modifiers modifiers;  // held now, also when only a modifier key was pressed
    std::vector<Event> events;
};

struct Input {
    double time = 0;
    double delta_time = 0;
    Rect screen;
    float pixels_per_point = 1;
    bool focused = true;
    Modifiers modifiers;
    Events events;
    // Scroll of this frame as given, and the part of all scrolling that the smoothing lets
    // through this frame.
    Vec2 raw_scroll;
    Vec2 smooth_scroll;
    float zoom_factor = 1;
};

}  // namespace gui
