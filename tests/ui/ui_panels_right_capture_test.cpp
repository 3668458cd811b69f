// The right panel's bodies in a real window under X (Xvfb in CI), over the sample vault with
// "Projetos/Plano.md" current: the backlinks with the mentions unfolded ("direita-links-*.png"),
// the outgoing links ("direita-saida-*.png") and all properties ("direita-propriedades-*.png"),
// dark and light, kept under VELLUMARK_KEEP_CAPTURE.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "app_capture.h"

namespace {

using ui_testing::channel_distance;
using ui_testing::count_pixels;

constexpr gui::Vec2 WINDOW{400, 480};
constexpr gui::Rect PANEL{{0, 0}, {300, 480}};

struct Shot {
    std::optional<gui::Image> picture;
    theme::Palette palette;
    float top = 0;

    int pixels_near(gui::Rect where, gui::Color colour, int tolerance) const {
        return count_pixels(*picture, where, [&](const std::uint8_t* px) {
            return channel_distance(px, colour) <= tolerance;
        });
    }
};

Shot shoot(bool dark, app::RightPanel view, const std::string& name) {
    ui_testing::AppWindow w;
    w.write_sample();
    if (!w.open(WINDOW, dark, true)) return {};
    app::App& a = *w.app;
    a.right_view = view;
    a.panel_cache.mentions_open = true;
    const std::optional<std::string> note = "Projetos/Plano.md";
    Shot shot;
    shot.top = a.right_body_top();
    shot.picture = w.picture("painel", PANEL, &theme::Palette::bg_side, [&](gui::Ui& ui) {
        if (view == app::RightPanel::Backlinks) a.backlinks_toolbar(ui, PANEL);
        a.ui_right_sidebar(ui, {{0, a.right_body_top()}, PANEL.max}, note);
    });
    shot.palette = a.palette;
    if (shot.picture) ui_testing::keep(*shot.picture, name.c_str());
    return shot;
}

// The label, the rows' names and their secondary text below the body's top, all 19 points in.
void check(const Shot& shot, const std::string& name, bool muted) {
    ASSERT_TRUE(shot.picture) << name;
    const theme::Palette& p = shot.palette;
    const gui::Rect rows{{PANEL.min.x + 19, shot.top}, {PANEL.max.x - 9, 300}};
    EXPECT_GT(shot.pixels_near(rows, p.text, 30), 20) << name << ": label and names";
    if (muted) EXPECT_GT(shot.pixels_near(rows, p.text_muted, 30), 20) << name << ": lines";
    EXPECT_EQ(shot.pixels_near({{PANEL.min.x, shot.top}, {PANEL.min.x + 18, 300}}, p.text, 30), 0)
        << name << ": nothing left of the names";
}

TEST(RightPanelCapture, EveryViewInBothPalettes) {
    const struct {
        app::RightPanel view;
        const char* name;
        bool muted;
    } views[] = {{app::RightPanel::Backlinks, "direita-links", true},
                 {app::RightPanel::OutgoingLinks, "direita-saida", false},
                 {app::RightPanel::Properties, "direita-propriedades", true}};
    for (const auto& v : views) {
        for (bool dark : {true, false}) {
            const std::string name = fmt::format("{}-{}.png", v.name, dark ? "escuro" : "claro");
            check(shoot(dark, v.view, name), name, v.muted);
        }
    }
}

}  // namespace
