// The file tree in a real window under X (Xvfb in CI), over the sample vault: coloured folders,
// the "CANVAS" and "BASE" badges, the active row, a rename field and a row being dragged with its
// label by the pointer, in the dark and the light palette ("explorador-escuro.png",
// "explorador-claro.png" under VELLUMARK_KEEP_CAPTURE); and an empty vault's text
// ("explorador-vazio.png").
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app_capture.h"
#include "app_tree_panel.h"
#include "folder_colors.h"
#include "ui_panels.h"
#include "window_input.h"

namespace {

using ui_testing::channel_distance;
using ui_testing::push_button;
using ui_testing::push_motion;

constexpr gui::Vec2 WINDOW{320, 600};
constexpr gui::Rect PANEL{{0, 0}, {300, 600}};
constexpr float ROWS_TOP = 44;
constexpr float ROW = 27;
constexpr folder_colors::Cor RED{214, 60, 48};
constexpr folder_colors::Cor DARK_BLUE{20, 30, 90};  // too dark on the dark panel: made legible

struct Shot : ui_testing::Shot {
    std::vector<ui_panels::TreeRow> rows;
    gui::Vec2 pointer;

    gui::Rect row_rect(std::string_view path) const {
        const auto found = std::ranges::find(rows, path, &ui_panels::TreeRow::path);
        const float top = ROWS_TOP + ROW * static_cast<float>(found - rows.begin());
        return {{PANEL.min.x, top}, {PANEL.max.x, top + ROW}};
    }
};

Shot shoot(bool dark, bool sample, const char* name) {
    ui_testing::AppWindow w;
    if (sample) w.write_sample();
    if (!w.open(WINDOW, dark, true)) return {};
    app::App& a = *w.app;
    Shot shot;
    if (sample) {
        a.cores.mostradas.mapa = {{"Projetos", RED}, {"Notas", DARK_BLUE}};
        a.session->tree->expanded = {"Anexos", "Notas", "Projetos"};
        a.tabs = {app::Tab{.view = app::FileView{"Projetos/Plano.md"}, .id = 3}};
        a.active = 0;
        shot.rows = ui_panels::tree_rows(a.vault->entries(), a.session->tree->expanded,
                                         ui_panels::OrdemArvore::NomeAZ);
    }
    // "Inicio.md" dragged to the lower part of the panel; the rename starts once the drag is
    // under way, since the press would end it.
    const gui::Vec2 start = shot.row_rect("Inicio.md").center();
    shot.pointer = {60, 520};
    shot.picture =
        w.scripted_picture(&theme::Palette::bg_side, 6, [&](gui::Context& ctx, int frame) {
            gui::show_area(ctx, gui::Id::make("painel"),
                           {.position = PANEL.min, .size = PANEL.size()},
                           [&](gui::Ui& ui) { a.ui_explorer(ui, PANEL); });
            if (sample && frame == 1) {
                push_motion(start);
                push_button(start, true);
            } else if (sample && frame == 2) {
                push_motion({start.x, start.y + 12});
            } else if (sample && frame == 3) {
                push_motion(shot.pointer);
                a.session->tree->rename =
                    app::Rename{.path = "Nota solta.md", .text = "Nota solta"};
            }
        });
    shot.palette = a.palette;
    if (shot.picture) ui_testing::keep(*shot.picture, name);
    if (sample) push_button(shot.pointer, false);
    return shot;
}

void check_sample(const Shot& shot, const char* name) {
    ASSERT_TRUE(shot.picture) << name;
    const theme::Palette& p = shot.palette;
    // The active row's fill, left of its name.
    const gui::Rect active = shot.row_rect("Projetos/Plano.md");
    EXPECT_GT(channel_distance(shot.picture->pixel(int(active.min.x) + 14, int(active.center().y)),
                               p.bg_side),
              2)
        << name << ": the active row is filled";
    // The badges: capitals in the faint colour at the rows' right end.
    for (const char* file : {"Anexos/Mapa.canvas", "Anexos/Notas.base"}) {
        const gui::Rect r = shot.row_rect(file);
        EXPECT_GT(
            shot.pixels_near({{r.max.x - 80, r.min.y}, {r.max.x - 13, r.max.y}}, p.text_faint, 40),
            4)
            << name << ": the badge of " << file;
    }
    // The coloured folder's icon, and the dark one made legible against the panel.
    const gui::Rect projetos = shot.row_rect("Projetos");
    const gui::Rect icon{{projetos.min.x + 36, projetos.min.y + 4},
                         {projetos.min.x + 52, projetos.max.y - 4}};
    EXPECT_GT(shot.pixels_near(icon, gui::Color::rgb(RED.r, RED.g, RED.b), 60), 4) << name;
    const folder_colors::Cor bg{p.bg_side.r, p.bg_side.g, p.bg_side.b};
    const folder_colors::Cor legible = folder_colors::legivel(DARK_BLUE, bg, 3.0f);
    const gui::Rect notas = shot.row_rect("Notas");
    EXPECT_GT(
        shot.pixels_near({{notas.min.x + 36, notas.min.y + 4}, {notas.min.x + 52, notas.max.y - 4}},
                         gui::Color::rgb(legible.r, legible.g, legible.b), 60),
        4)
        << name;
    // The rename field's accent outline.
    const gui::Rect renamed = shot.row_rect("Nota solta.md");
    EXPECT_GT(
        shot.pixels_near({{renamed.min.x + 9, renamed.min.y}, {renamed.max.x - 8, renamed.max.y}},
                         p.accent, 40),
        40)
        << name;
    // The drag label beside the pointer.
    EXPECT_GT(shot.pixels_near({{shot.pointer.x + 14, shot.pointer.y - 4},
                                {shot.pointer.x + 80, shot.pointer.y + 16}},
                               p.text, 60),
              10)
        << name << ": the dragged row's label";
}

TEST(ExplorerCapture, TheSampleVaultInTheDarkPalette) {
    check_sample(shoot(true, true, "explorador-escuro.png"), "dark");
}

TEST(ExplorerCapture, TheSampleVaultInTheLightPalette) {
    check_sample(shoot(false, true, "explorador-claro.png"), "light");
}

TEST(ExplorerCapture, AnEmptyVaultSaysSo) {
    const Shot shot = shoot(true, false, "explorador-vazio.png");
    ASSERT_TRUE(shot.picture);
    const gui::Rect text{{PANEL.min.x + 40, ROWS_TOP + 20}, {PANEL.max.x - 40, ROWS_TOP + 40}};
    EXPECT_GT(shot.pixels_near(text, shot.palette.text_faint, 40), 20);
    EXPECT_EQ(
        shot.pixels_near({{PANEL.min.x, ROWS_TOP + 60}, PANEL.max}, shot.palette.text_faint, 40),
        0);
}

}  // namespace
