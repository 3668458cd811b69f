// A side panel of the app in a real window under X (Xvfb in CI): the sample vault in a window of
// 400 by 480 with the panel 300 wide down its left, on the side panels' background.
#pragma once

#include <functional>
#include <string>

#include "app_capture.h"

namespace ui_testing {

inline constexpr gui::Vec2 PANEL_WINDOW{400, 480};
inline constexpr gui::Rect PANEL{{0, 0}, {300, 480}};

// With the top of the right panel's body, below its header row.
struct PanelShot : Shot {
    float top = 0;
};

// The picture once `body` has drawn the panel, after `setup` readied the window and its app;
// `before` runs at the start of every frame. Kept as `name` under VELLUMARK_KEEP_CAPTURE.
inline PanelShot shoot_panel(bool dark, const std::string& name,
                             const std::function<void(AppWindow&)>& setup,
                             const std::function<void(app::App&, gui::Ui&)>& body,
                             const std::function<void(app::App&)>& before = {}) {
    AppWindow w;
    w.write_sample();
    if (!w.open(PANEL_WINDOW, dark, true)) return {};
    setup(w);
    app::App& a = *w.app;
    PanelShot shot;
    shot.top = a.right_body_top();
    shot.picture = w.picture(
        "painel", PANEL, &theme::Palette::bg_side, [&](gui::Ui& ui) { body(a, ui); },
        [&](gui::Context&) {
            if (before) before(a);
        });
    shot.palette = a.palette;
    if (shot.picture) keep(*shot.picture, name.c_str());
    return shot;
}

}  // namespace ui_testing
