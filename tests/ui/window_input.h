// The pointer's moves and presses pushed to a real window's event queue, as X delivers them.
#pragma once

#include <SDL.h>

#include "gui/core/geometry.h"

namespace ui_testing {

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
    e.motion.x = static_cast<int>(to.x);
    e.motion.y = static_cast<int>(to.y);
    SDL_PushEvent(&e);
}

}  // namespace ui_testing
