// The right panel's bodies in a real window under X (Xvfb in CI), over the sample vault with
// "Projetos/Plano.md" current: the backlinks with the mentions unfolded ("direita-links-*.png"),
// the outgoing links ("direita-saida-*.png") and all properties ("direita-propriedades-*.png"),
// dark and light, kept under VELLUMARK_KEEP_CAPTURE.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "app_side_panels.h"
#include "panel_capture.h"

namespace {

using ui_testing::PANEL;
using Shot = ui_testing::PanelShot;

Shot shoot(bool dark, app::RightPanel view, const std::string& name) {
    const std::optional<std::string> note = "Projetos/Plano.md";
    return ui_testing::shoot_panel(
        dark, name,
        [&](ui_testing::AppWindow& w) {
            w.app->right_view = view;
            w.app->session->panels->panel_cache.mentions_open = true;
        },
        [&](app::App& a, gui::Ui& ui) {
            if (view == app::RightPanel::Backlinks) a.backlinks_toolbar(ui, PANEL);
            a.ui_right_sidebar(ui, {{0, a.right_body_top()}, PANEL.max}, note);
        });
}

// The label, the rows' names and their secondary text below the body's top, all 19 points in.
void check(const Shot& shot, const std::string& name, bool muted) {
    ASSERT_TRUE(shot.picture) << name;
    const theme::Palette& p = shot.palette;
    const gui::Rect rows{{PANEL.min.x + 19, shot.top}, {PANEL.max.x - 9, 300}};
    EXPECT_GT(shot.pixels_near(rows, p.text, 30), 20) << name << ": label and names";
    if (muted) {
        EXPECT_GT(shot.pixels_near(rows, p.text_muted, 30), 20) << name << ": lines";
    }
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
