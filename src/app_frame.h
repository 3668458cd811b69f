// What a view of the window reads in one frame besides its own feature state: the palette, the
// settings, the open vault and the clock, with the two ways it reaches beyond its feature: the
// action queue, run at the end of the frame, and the notices at the window's corner. A view handed
// this and its feature's state needs nothing of `App`.
#pragma once

#include <string>
#include <vector>

#include "app_types.h"

namespace config {
struct Settings;
}
namespace theme {
struct Palette;
}
namespace ui_chrome {
struct Toast;
}
namespace vault {
class Vault;
}

namespace app {

inline constexpr double DURACAO_TOAST = 4.0;

struct FrameContext {
    const theme::Palette& palette;
    const config::Settings& settings;
    const vault::Vault* vault;  // none in a window without a vault
    double clock;
    std::vector<Action>& actions;
    std::vector<ui_chrome::Toast>& toasts;

    // A notice at the window's top-right corner for `segundos` from now.
    void toast(std::string texto, double segundos = DURACAO_TOAST) const;
};

}  // namespace app
