// The base table view in a real window under X (Xvfb in CI), dark and light ("base-colunas.png"
// and "base-colunas-light.png" under VELLUMARK_KEEP_CAPTURE): the columns menu open under
// "Colunas" over the table, its boxes inside its frame; the names in the link colour; a long cell
// stopped short of its column's edge.
#include <gtest/gtest.h>

#include <string>

#include "app_base_view.h"
#include "app_capture.h"
#include "gui/widgets/popup.h"

namespace {

using ui_testing::channel_distance;
using ui_testing::count_pixels;

constexpr gui::Vec2 SIZE{900, 520};
const gui::Id MENU = gui::Id::make("base-columns");

class BaseCapture : public ::testing::TestWithParam<bool> {};

TEST_P(BaseCapture, TheColumnsMenuOpensUnderItsButtonOverTheTable) {
    const bool dark = GetParam();
    ui_testing::AppWindow w;
    w.write("Inicio.md", "# Início\n");
    w.write("Projetos/Plano.md",
            "---\nprioridade: uma prioridade longa demais para caber inteira na coluna\n"
            "tags: [projeto]\n---\nplano");
    w.write("Projetos/Ata.md", "---\nprioridade: baixa\nautor: Ana\n---\nata");
    w.write("Notas.base", "# Vellumark base\ncolumns: [\"tags\", \"prioridade\"]\n");
    ASSERT_TRUE(w.open(SIZE, dark));
    app::App& a = *w.app;
    w.show("Notas.base");
    bool aberto = false;
    std::optional<gui::Rect> menu;
    const auto picture = ui_testing::capture(*w.window, [&](gui::Context& ctx) {
        a.aplicar_aparencia(ctx);
        if (!aberto) gui::open_popup(ctx, MENU);
        aberto = true;
        ctx.layer_painter(gui::Order::Background).rect_filled(ctx.screen(), {}, a.palette.bg);
        gui::show_area(ctx, gui::Id::make("centro"),
                       {.position = {0, 0}, .size = ctx.screen().size()},
                       [&](gui::Ui& ui) { a.ui_base(ui, ctx.screen(), "Notas.base"); });
        if (auto r = ctx.area_rect(MENU)) menu = r;
    });
    ASSERT_TRUE(picture);
    ASSERT_TRUE(menu) << "the menu was shown";
    ui_testing::keep(*picture, dark ? "base-colunas.png" : "base-colunas-light.png");

    const theme::Palette& p = a.palette;
    const float scale = float(picture->width) / SIZE.x;
    const auto inked = [&](gui::Color colour, gui::Rect where) {
        return count_pixels(
            *picture, {where.min * scale, where.max * scale},
            [&](const std::uint8_t* px) { return channel_distance(px, colour) <= 40; });
    };
    const app::PlantaDaBase planta = app::planta_da_base({{0, 0}, SIZE});
    EXPECT_GE(menu->min.y, planta.cabecalho.center().y) << "under the header row's buttons";
    EXPECT_GT(menu->min.x, planta.cabecalho.min.x + 240) << "beside the filter, under its button";
    EXPECT_GE(menu->width(), 200);
    EXPECT_LE(menu->max.y, SIZE.y);
    // "pasta", "modificado", "autor", "prioridade", "tags" inside the frame.
    const gui::Rect inside{menu->min + gui::Vec2{4, 4}, menu->max - gui::Vec2{4, 4}};
    EXPECT_GT(inked(p.text, inside), 60) << "the boxes' names";
    EXPECT_GT(inked(p.text, {{inside.min.x, inside.max.y - 24}, inside.max}), 5)
        << "the last box, \"tags\", inside the frame";

    const float largura = app::largura_da_coluna(SIZE.x, 3);
    const float linha = app::ALTURA_DA_LINHA_DA_BASE;
    const float x0 = planta.tabela.min.x;
    const float primeira = planta.tabela.min.y + linha;  // under the table's header
    // Names in the link colour, left of the menu.
    EXPECT_GT(inked(p.accent_text, {{x0, primeira}, {x0 + 120, primeira + 3 * linha}}), 30);
    // Plano's long priority, the third row's third cell, stops 6 points before the edge.
    const float fim = x0 + 3 * largura;
    const float y = primeira + 2 * linha;
    EXPECT_GT(inked(p.text, {{fim - 80, y}, {fim - 6, y + linha}}), 10) << "it runs to the clip";
    EXPECT_EQ(inked(p.text, {{fim - 5, y + 2}, {fim, y + linha - 2}}), 0)
        << "nothing in the last 6 points";
}

INSTANTIATE_TEST_SUITE_P(DarkAndLight, BaseCapture, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? std::string("Dark") : std::string("Light");
                         });

}  // namespace
