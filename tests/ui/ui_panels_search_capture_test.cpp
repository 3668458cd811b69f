// The search panel in a real window under X (Xvfb in CI), over the sample vault with the query
// "etapa": the summary, the file row with its count and the matching lines under it, dark and
// light ("busca-escuro.png", "busca-claro.png" under VELLUMARK_KEEP_CAPTURE); and the help of an
// empty query ("busca-ajuda.png").
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app_search_panel.h"
#include "panel_capture.h"

namespace {

using ui_testing::PANEL;
using Shot = ui_testing::PanelShot;

Shot shoot(bool dark, std::string query, const char* name) {
    return ui_testing::shoot_panel(
        dark, name,
        [&](ui_testing::AppWindow& w) { w.app->session->search->search_query = std::move(query); },
        [](app::App& a, gui::Ui& ui) { a.ui_search(ui, PANEL); });
}

// Text in the rows' colours below the field: the summary (faint), the file (text) and its lines
// (secondary, indented).
void check_results(const Shot& shot, const char* name) {
    ASSERT_TRUE(shot.picture) << name;
    const theme::Palette& p = shot.palette;
    const gui::Rect rows{{PANEL.min.x + 19, 46}, {PANEL.max.x - 9, 200}};
    EXPECT_GT(shot.pixels_near(rows, p.text_faint, 30), 20) << name << ": the summary";
    EXPECT_GT(shot.pixels_near(rows, p.text, 30), 20) << name << ": the file row";
    EXPECT_GT(shot.pixels_near(rows, p.text_muted, 30), 20) << name << ": its lines";
    EXPECT_EQ(shot.pixels_near({{PANEL.min.x, 46}, {PANEL.min.x + 18, 200}}, p.text, 30), 0)
        << name << ": the rows' names start 19 in";
}

TEST(SearchCapture, TheResultsInTheDarkPalette) {
    check_results(shoot(true, "etapa", "busca-escuro.png"), "dark");
}

TEST(SearchCapture, TheResultsInTheLightPalette) {
    check_results(shoot(false, "etapa", "busca-claro.png"), "light");
}

TEST(SearchCapture, AnEmptyQueryShowsTheHelp) {
    const Shot shot = shoot(true, "", "busca-ajuda.png");
    ASSERT_TRUE(shot.picture);
    EXPECT_GT(shot.pixels_near({{19, 46}, {290, 80}}, shot.palette.text, 30), 20)
        << "\"Opções de pesquisa\"";
    EXPECT_GT(shot.pixels_near({{19, 80}, {290, 260}}, shot.palette.text_muted, 30), 40)
        << "the operators";
}

}  // namespace
