// The pointer's moves and presses pushed to a real window's event queue, as X delivers them.
#pragma once

#include <SDL.h>

#include "gui/core/geometry.h"

namespace ui_testing {

// The tests' own pointer moves are marked. The X server's own (sent as other windows of the
// shared display map over this one, or go) would move the pointer away in the middle of a test.
constexpr Uint32 PUSHED_BY_THE_TEST = 77;

inline int only_the_tests_pointer(void*, SDL_Event* e) {
    if (e->type == SDL_MOUSEMOTION) return e->motion.which == PUSHED_BY_THE_TEST;
    return !(e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_LEAVE);
}

// From now on the window sees the pointer only where the test puts it.
inline void keep_only_the_tests_pointer() {
    SDL_SetEventFilter(only_the_tests_pointer, nullptr);
}

inline void push_button(gui::Vec2 at, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<int>(at.x);
    e.button.y = static_cast<int>(at.y);
    SDL_PushEvent(&e);
}

inline void push_motion(gui::Vec2 to) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = PUSHED_BY_THE_TEST;
    e.motion.x = static_cast<int>(to.x);
    e.motion.y = static_cast<int>(to.y);
    SDL_PushEvent(&e);
}

// A turn of the wheel by `notches` (positive: away from the user); the window reads the
// modifiers held (`hold_ctrl`) as it translates the event.
inline void push_wheel(float notches) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = static_cast<int>(notches);
    e.wheel.preciseY = notches;
    SDL_PushEvent(&e);
}

// Ctrl held, or let go, for the events the window translates from now on.
inline void hold_ctrl(bool held) {
    SDL_SetModState(held ? KMOD_LCTRL : KMOD_NONE);
}

}  // namespace ui_testing
