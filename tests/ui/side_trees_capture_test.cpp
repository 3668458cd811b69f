// The tag tree and the outline in a real window under X (Xvfb in CI), over the sample vault with
// "Projetos/Plano.md" current, each with its toolbar in the panel's header row: the tags nested
// ("arvores-etiquetas-*.png") and the outline with its first heading current
// ("arvores-estrutura-*.png"), dark and light, kept under VELLUMARK_KEEP_CAPTURE.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "editor_format.h"
#include "panel_capture.h"

namespace {

using ui_testing::PANEL;
using Shot = ui_testing::PanelShot;

Shot shoot(bool dark, app::RightPanel view, const std::string& name) {
    return ui_testing::shoot_panel(
        dark, name,
        [&](ui_testing::AppWindow& w) {
            w.app->right_view = view;
            w.show("Projetos/Plano.md");
        },
        [&](app::App& a, gui::Ui& ui) {
            if (view == app::RightPanel::Tags) {
                a.tags_toolbar(ui, PANEL);
            } else {
                a.outline_toolbar(ui, PANEL);
            }
            a.ui_right_sidebar(ui, {{0, a.right_body_top()}, PANEL.max}, a.current_note());
        },
        [](app::App& a) { a.resolver_cores(); });
}

// The buttons in the header row, the labels 35 points in (more below a parent) and nothing in
// the gutter left of the chevrons but the guides.
void check(const Shot& shot, const std::string& name, app::RightPanel view) {
    ASSERT_TRUE(shot.picture) << name;
    const theme::Palette& p = shot.palette;
    const gui::Rect header{{PANEL.min.x, 8}, {PANEL.max.x, 34}};
    EXPECT_GT(shot.pixels_near(header, p.text_muted, 30) + shot.pixels_near(header, p.text, 30), 30)
        << name << ": toolbar icons";
    const gui::Rect labels{{PANEL.min.x + 35, shot.top}, {PANEL.max.x - 18, shot.top + 120}};
    if (view == app::RightPanel::Tags) {
        EXPECT_GT(shot.pixels_near(labels, p.text_muted, 30), 20) << name << ": labels";
        const gui::Rect counts{{PANEL.max.x - 52, shot.top}, {PANEL.max.x - 18, shot.top + 120}};
        EXPECT_GT(shot.pixels_near(counts, p.text_faint, 30), 5) << name << ": counts";
    } else {
        EXPECT_GT(shot.pixels_near(labels, editor::opaca(p.titulos.h1), 30), 10)
            << name << ": level 1";
        EXPECT_GT(shot.pixels_near(labels, editor::opaca(p.titulos.h2), 30), 10)
            << name << ": level 2";
    }
    EXPECT_EQ(shot.pixels_near({{PANEL.min.x, shot.top}, {PANEL.min.x + 12, 300}}, p.text, 40), 0)
        << name << ": nothing in the gutter";
}

TEST(SideTreesCapture, TagsAndOutlineInBothPalettes) {
    const struct {
        app::RightPanel view;
        const char* name;
    } views[] = {{app::RightPanel::Tags, "arvores-etiquetas"},
                 {app::RightPanel::Outline, "arvores-estrutura"}};
    for (const auto& v : views) {
        for (bool dark : {true, false}) {
            const std::string name = fmt::format("{}-{}.png", v.name, dark ? "escuro" : "claro");
            check(shoot(dark, v.view, name), name, v.view);
        }
    }
}

}  // namespace
