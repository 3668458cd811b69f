// The file menu and the toolbar's overflow menu in a real window under X (Xvfb in CI), dark and
// light ("barra-menu-arquivo.png", "barra-menu-arquivo-light.png", "barra-transbordo.png" and
// "barra-transbordo-light.png" under VELLUMARK_KEEP_CAPTURE): each menu opened over a note's
// header, its frame where it was placed and its rows inside the frame, the danger colour only on
// the last row of the file menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app_capture.h"
#include "gui/widgets/popup.h"

namespace {

using ui_testing::channel_distance;
using ui_testing::count_pixels;

// The window's size in points; a picture's width divided by this one gives the pixels per point.
constexpr gui::Vec2 SIZE{1000, 560};

// Holds copies, because the window and its app are gone once the shot is returned. The menu's
// rectangle is in points, the picture in pixels.
struct Shot {
    gui::Image picture;
    theme::Palette palette;
    gui::Rect menu;
};

// The note's centre pane over the window, `abrir` run before the first frame's drawing; the
// menu `id`'s rectangle as placed.
std::optional<Shot> shoot(bool dark, float largura, gui::Id id,
                          const std::function<void(app::App&, gui::Context&)>& abrir,
                          const char* nome) {
    ui_testing::AppWindow w;
    w.write("Inicio.md", "# Início\n\nA nota, com um parágrafo de texto.\n");
    // A window that cannot be opened gives no shot, and the test then stops at its own assertion.
    if (!w.open(SIZE, dark)) return std::nullopt;
    app::App& a = *w.app;
    w.show("Inicio.md");
    bool aberto = false;
    std::optional<gui::Rect> menu;
    const auto picture = ui_testing::capture(*w.window, [&](gui::Context& ctx) {
        a.aplicar_aparencia(ctx);
        // The drawing may run for several frames. Opening the menu just once leaves later frames
        // to show what the app makes of it, rather than a menu forced open anew.
        if (!aberto) abrir(a, ctx);
        aberto = true;
        // The pane can be narrower than the window, so the whole screen gets a known colour before
        // anything is counted on it.
        ctx.layer_painter(gui::Order::Background).rect_filled(ctx.screen(), {}, a.palette.bg);
        gui::show_area(ctx, gui::Id::make("centro"),
                       {.position = {0, 0}, .size = ctx.screen().size()}, [&](gui::Ui& ui) {
                           a.ui_center(ui, {{0, 0}, {largura, ctx.screen().max.y}});
                       });
        // The rectangle may be absent until the menu has been laid out. Later frames overwrite
        // earlier ones, so the last placement found is the one kept.
        if (auto r = ctx.area_rect(id)) menu = r;
    });
    EXPECT_TRUE(picture);
    EXPECT_TRUE(menu) << "the menu was shown";
    // Both expectations have reported by now; returning here avoids reading an empty optional
    // below.
    if (!picture || !menu) return std::nullopt;
    ui_testing::keep(*picture, nome);
    return Shot{*picture, a.palette, *menu};
}

// Counts the pixels close to a colour in a rectangle given in points. A picture 2000 wide has
// scale 2, so a strip one point wide covers two pixel columns. The distance of 40 also admits
// slightly blended pixels, so a count of 0 rules out near shades too.
int inked(const Shot& shot, gui::Color colour, gui::Rect where) {
    const float scale = float(shot.picture.width) / SIZE.x;
    return count_pixels(shot.picture, {where.min * scale, where.max * scale},
                        [&](const std::uint8_t* px) { return channel_distance(px, colour) <= 40; });
}

// The parameter is true for the dark palette and false for the light one.
class BarraCapture : public ::testing::TestWithParam<bool> {};

TEST_P(BarraCapture, TheFileMenuOpenOnANoteHasItsRowsInsideItsFrame) {
    const bool dark = GetParam();
    const auto shot = shoot(
        dark, SIZE.x, ui_chrome::ID_MENU_DO_ARQUIVO,
        [](app::App&, gui::Context& ctx) { gui::open_popup(ctx, ui_chrome::ID_MENU_DO_ARQUIVO); },
        dark ? "barra-menu-arquivo.png" : "barra-menu-arquivo-light.png");
    ASSERT_TRUE(shot);
    const gui::Rect m = shot->menu;
    // 1000 less 12 puts the right edge at 988.
    EXPECT_FLOAT_EQ(m.max.x, SIZE.x - 12) << "its right edge on the button's";
    EXPECT_FLOAT_EQ(m.height(), 501);
    const theme::Palette& p = shot->palette;
    // A strip one point wide down the full 501 of the left side; asking for 400 leaves room at the
    // corners.
    EXPECT_GT(inked(*shot, p.border, {{m.min.x, m.min.y}, {m.min.x + 1, m.max.y}}), 400)
        << "the frame's left side";
    EXPECT_GT(inked(*shot, p.text, {m.min + gui::Vec2{32, 4}, {m.max.x - 4, m.min.y + 32}}), 20)
        << "the first row's label";
    // The last row is 28 high and stands 4 inside the frame, so it runs from 32 to 4 above the
    // bottom edge.
    const gui::Rect ultima{{m.min.x + 4, m.max.y - 4 - 28}, {m.max.x - 4, m.max.y - 4}};
    EXPECT_GT(inked(*shot, p.danger, ultima), 20) << "\"Excluir arquivo\" in the danger colour";
    // The search ends 9 above the last row, so ink found here would belong to another row.
    EXPECT_EQ(inked(*shot, p.danger, {m.min, {m.max.x, ultima.min.y - 9}}), 0) << "only there";
    // The note is a heading and one short line, so text this far down would be a row that ran out
    // of the frame.
    EXPECT_EQ(inked(*shot, p.text, {{m.min.x, m.max.y + 2}, {m.max.x, SIZE.y}}), 0)
        << "nothing of it below the frame";
}

TEST_P(BarraCapture, TheOverflowMenuAtThreeSlotsListsTheHiddenButtonsInsideItsFrame) {
    const bool dark = GetParam();
    // 267 in all, of which 84 are the three slots of 28.
    constexpr float LARGURA = 76 + 102 + 3 * 28 + 5;  // two buttons and the overflow button
    const gui::Id id = gui::Id::make("barra-formatacao-menu");
    const auto shot = shoot(
        dark, LARGURA, id,
        [](app::App&, gui::Context& ctx) {
            // The toolbar's stored state is set directly, as if the overflow button had been
            // pressed while this note was shown.
            ctx.memory<ui_chrome::EstadoBarra>(ui_chrome::ID_ESTADO_BARRA) = {
                .nota = "Inicio.md", .aba = 3, .menu = ui_chrome::MenuDaBarra::Mais};
        },
        dark ? "barra-transbordo.png" : "barra-transbordo-light.png");
    ASSERT_TRUE(shot);
    const gui::Rect m = shot->menu;
    EXPECT_FLOAT_EQ(m.min.x, 0) << "kept on the screen";
    EXPECT_FLOAT_EQ(m.min.y, 18 + 16);
    // 17 rows of 28 and a margin of 4 above and below give 484, so from y 34 the menu ends at 518,
    // inside the window's 560.
    EXPECT_FLOAT_EQ(m.height(), 17 * 28 + 8);
    const theme::Palette& p = shot->palette;
    for (int row = 0; row < 17; ++row) {
        // Row 0 starts 4 below the frame's top and row 16 at 452 below it, ending at 480 of the
        // 484. The strip searched leaves out 4 at the top and bottom of the row, so a neighbour's
        // label is not counted.
        const float top = m.min.y + 4 + 28 * float(row);
        EXPECT_GT(inked(*shot, p.text, {{m.min.x + 32, top + 4}, {m.max.x - 4, top + 24}}), 10)
            << "row " << row << "'s label";
    }
    EXPECT_EQ(inked(*shot, p.text, {{m.max.x + 2, m.min.y}, {SIZE.x, m.max.y}}), 0)
        << "nothing of it right of the frame";
}

INSTANTIATE_TEST_SUITE_P(DarkAndLight, BarraCapture, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             // The name ends up in the test's own, so a failure tells which
                             // palette it was.
                             return param.param ? std::string("Dark") : std::string("Light");
                         });

}  // namespace
