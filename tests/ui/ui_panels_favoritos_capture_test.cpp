// The favourites list in a real window under X (Xvfb in CI), over the sample vault with the
// favourites of the "favoritos" scenarios and a long name with an emoji, in the dark and the
// light palette ("favoritos-escuro.png", "favoritos-claro.png" under VELLUMARK_KEEP_CAPTURE);
// and the preview of a favourite's menu with its "Mover para grupo" open beside it
// ("favoritos-previa-escuro.png", "favoritos-previa-claro.png").
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app_capture.h"
#include "app_favourites_panel.h"
#include "demo.h"
#include "folder_colors.h"
#include "gui/core/layout.h"
#include "gui/widgets/scroll.h"
#include "window_input.h"

namespace {

using ui_testing::count_pixels;
using ui_testing::push_button;
using ui_testing::push_motion;

// The window is wider than the list so that a submenu opened to the right of the preview still has
// room to be seen: the preview spans x 40 to 252, and its submenu starts there.
constexpr gui::Vec2 WINDOW{520, 420};
// Eight rows of 26 take 208 of the 376 pixels of height, so nothing scrolls and a row's place
// follows from its index alone.
constexpr gui::Rect AREA{{0, 44}, {300, 420}};
constexpr float ROW = 26;
constexpr folder_colors::Cor RED{214, 60, 48};
// Serves both as a favourite and as the name of a real file, and is too long for a row 300 wide,
// which makes the ellipsis check meaningful.
const std::string EMOJI_NAME = "Ideias 🚀 para o próximo trimestre, com um nome bem comprido";

// The rows: Inicio, Notas, Arquivo sumido, the emoji note | Trabalho: Plano, Projetos | Estudos.
favoritos::Favoritos scenario() {
    // The last group is collapsed, so its one item gets no row and the enum below can end at its
    // header.
    return {.soltos = {"Inicio.md", "Notas", "Arquivo sumido.md", EMOJI_NAME + ".md"},
            .grupos = {favoritos::Grupo{"Trabalho", {"Projetos/Plano.md", "Projetos"}},
                       favoritos::Grupo{"Estudos", {"Notas/Guia rápido.md"}, true}}};
}
// The order must be the drawn order, since each value is used as a row index: PLANO is 5, which
// puts its top at 44 + 5 * 26 = 174.
enum Linha : std::size_t { INICIO, NOTAS, SUMIDO, EMOJI, TRABALHO, PLANO, PROJETOS, ESTUDOS };

gui::Rect row_rect(std::size_t i) {
    const float top = AREA.min.y + ROW * static_cast<float>(i);
    return {{AREA.min.x, top}, {AREA.max.x, top + ROW}};
}

// Adds where the preview and its submenu lay on the last frame drawn; each stays empty when that
// area was not shown.
struct Shot : ui_testing::Shot {
    std::optional<gui::Rect> preview, submenu;
};

// Sets the state by hand, draws the list and the preview frame by frame, and returns the picture
// with what the checks need. If the window fails to open the result is empty, and the callers stop
// at their assertion on the picture.
Shot shoot(bool dark, bool preview, const char* name, bool editar = false) {
    ui_testing::AppWindow w;
    EXPECT_TRUE(demo::create(w.dir / "cofre"));
    // Written before the window opens, so that the emoji favourite is found and drawn in the text
    // colour rather than faint as a missing one.
    w.write(EMOJI_NAME + ".md", "texto");
    if (!w.open(WINDOW, dark, true)) return {};
    app::App& a = *w.app;
    a.favoritos.mostrados = scenario();
    ++a.favoritos.versao;
    a.cores.mostradas.mapa = {{"Projetos", RED}};
    if (preview) a.session->favourites->favorito_menu_aberto = "Projetos/Plano.md";
    // Text equal to the current name is the state in which a rename starts.
    if (editar)
        a.session->favourites->edicao_grupo =
            app::EdicaoGrupo{.text = "Trabalho", .atual = "Trabalho"};
    Shot shot;
    shot.picture =
        w.scripted_picture(&theme::Palette::bg_side, 6, [&](gui::Context& ctx, int frame) {
            gui::show_area(ctx, gui::Id::make("painel"),
                           {.position = {0, 0}, .size = gui::Vec2{300, WINDOW.y}},
                           [&](gui::Ui& ui) {
                               gui::Ui lista = ui.child_at(AREA, gui::Layout::top_down());
                               // Rows must touch: a gap of 4, say, would put the eighth row 28
                               // pixels below where row_rect looks for it.
                               lista.style_mut().spacing.item_spacing.y = 0;
                               gui::ScrollArea{.id_salt = gui::Id::make("fav-scroll"),
                                               .shrink_width = false,
                                               .shrink_height = false}
                                   .show(lista, [&](gui::Ui& d) { a.ui_bookmarks(d, AREA); });
                           });
            a.ui_previa_favorito(ctx);
            shot.preview = ctx.area_rect(gui::Id::make("fav-previa"));
            // "Mover para grupo", the preview's third line, clicked open.
            if (preview && frame == 2 && shot.preview) {
                // Down from the top: 6 of frame, two lines of 24 with a gap of 4 after each, then
                // half a line, 74 in all. With the preview at y 120 the click lands at 194.
                const gui::Vec2 line{shot.preview->center().x,
                                     shot.preview->min.y + 6 + 28 * 2 + 12};
                push_motion(line);
                // Pressed and released on this one frame only, which leaves the later frames for
                // the submenu to open and be drawn.
                push_button(line, true);
                push_button(line, false);
            }
            // The id is built from the parent's id and the visible label, so rewording the menu
            // line means changing it here too.
            shot.submenu = ctx.area_rect(gui::Id::make("gui.submenu")
                                             .with(gui::Id::make("fav-previa"))
                                             .with("Mover para grupo"));
        });
    shot.palette = a.palette;
    if (shot.picture) ui_testing::keep(*shot.picture, name);
    return shot;
}

void check_list(const Shot& shot, const char* name) {
    ASSERT_TRUE(shot.picture) << name;
    const theme::Palette& p = shot.palette;
    // Names in the text colour from x + 41, a group's items from x + 55.
    for (const std::size_t i : {INICIO, NOTAS, EMOJI}) {
        // The strip starts where the name does and stays 4 pixels clear of the rows above and
        // below.
        const gui::Rect r = row_rect(i);
        EXPECT_GT(shot.pixels_near({{r.min.x + 41, r.min.y + 4}, {r.min.x + 60, r.max.y - 4}},
                                   p.text, 40),
                  4)
            << name << ": row " << i;
        // A closer match than above, 10 instead of 40, so that only nearly the exact text colour
        // counts as a stray piece of the name.
        EXPECT_EQ(shot.pixels_near({{r.min.x, r.min.y}, {r.min.x + 40, r.max.y}}, p.text, 10), 0)
            << name << ": nothing of the name left of x + 41, row " << i;
    }
    // 41 for a loose name plus the group's indent of 14 gives 55.
    const gui::Rect plano = row_rect(PLANO);
    EXPECT_GT(
        shot.pixels_near({{plano.min.x + 55, plano.min.y + 4}, {plano.min.x + 75, plano.max.y - 4}},
                         p.text, 40),
        4)
        << name << ": indented by 14 in its group";
    // "Arquivo sumido" faint, with "não encontrado" at the right, no text colour at all.
    const gui::Rect sumido = row_rect(SUMIDO);
    EXPECT_EQ(shot.pixels_near(sumido, p.text, 10), 0) << name;
    EXPECT_GT(
        shot.pixels_near({{sumido.max.x - 110, sumido.min.y}, {sumido.max.x - 17, sumido.max.y}},
                         p.text_faint, 30),
        20)
        << name << ": \"não encontrado\"";
    // The emoji in colour: pixels far from the three text colours and the panel.
    const gui::Rect emoji = row_rect(EMOJI);
    // Measures how far a pixel is from grey: (214, 60, 48) spreads 166 and counts, (100, 110, 120)
    // spreads 20 and does not. This needs no knowledge of the emoji's actual colours.
    const int coloured = count_pixels(*shot.picture, emoji, [&](const std::uint8_t* px) {
        const int spread = std::max({px[0], px[1], px[2]}) - std::min({px[0], px[1], px[2]});
        return spread > 60;
    });
    EXPECT_GT(coloured, 10) << name << ": the emoji painted in colour";
    // The long name ends in an ellipsis before the row's inner edge.
    EXPECT_EQ(shot.pixels_near({{emoji.max.x - 14, emoji.min.y}, emoji.max}, p.text, 40), 0)
        << name;
    // The coloured folder's icon.
    const gui::Rect projetos = row_rect(PROJETOS);
    // The icon is indented with its group. The match is loose, 60, because the panel may shift a
    // folder's colour to keep it legible on its background.
    EXPECT_GT(shot.pixels_near({{projetos.min.x + 32, projetos.min.y + 4},
                                {projetos.min.x + 48, projetos.max.y - 4}},
                               gui::Color::rgb(RED.r, RED.g, RED.b), 60),
              4)
        << name;
    // "Estudos" collapsed: nothing below its header.
    EXPECT_EQ(shot.pixels_near({{0, row_rect(ESTUDOS).max.y}, AREA.max}, p.text, 40), 0) << name;
    // Goes with the check above: the header itself is there, so the empty space under it comes
    // from the fold and not from a list that stopped early.
    EXPECT_GT(shot.pixels_near(row_rect(ESTUDOS), p.text, 40), 4) << name;
}

TEST(FavouritesCapture, TheListInTheDarkPalette) {
    check_list(shoot(true, false, "favoritos-escuro.png"), "dark");
}

TEST(FavouritesCapture, TheListInTheLightPalette) {
    check_list(shoot(false, false, "favoritos-claro.png"), "light");
}

TEST(FavouritesCapture, AGroupRenamedInPlace) {
    const Shot shot = shoot(false, false, "favoritos-editar-claro.png", true);
    ASSERT_TRUE(shot.picture);
    const gui::Rect trabalho = row_rect(TRABALHO);
    // Well over a hundred pixels of accent are expected because the outline runs round a field
    // nearly as wide as the row.
    EXPECT_GT(shot.pixels_near(
                  {{trabalho.min.x + 28, trabalho.min.y}, {trabalho.max.x - 8, trabalho.max.y}},
                  shot.palette.accent, 40),
              100)
        << "the field's outline";
    EXPECT_GT(shot.pixels_near({{trabalho.min.x + 36, trabalho.min.y + 4},
                                {trabalho.min.x + 110, trabalho.max.y - 4}},
                               shot.palette.text, 60),
              10)
        << "the name being typed, from x + 36";
    // A header's count ends 17 pixels from the right edge, inside this strip; the strip is cut by
    // 5 above and below to stay off the field's outline.
    EXPECT_EQ(shot.pixels_near({{trabalho.max.x - 40, trabalho.min.y + 5},
                                {trabalho.max.x - 12, trabalho.max.y - 5}},
                               shot.palette.text_faint, 20),
              0)
        << "no count while renamed";
}

void check_preview(const Shot& shot, const char* name) {
    ASSERT_TRUE(shot.picture) << name;
    ASSERT_TRUE(shot.preview) << name;
    EXPECT_EQ(shot.preview->min, (gui::Vec2{40, 120})) << name;
    // 200 of content plus 6 of frame on both sides.
    EXPECT_NEAR(shot.preview->width(), 212, 0.5f) << name << ": 200 inside the frame";
    ASSERT_TRUE(shot.submenu) << name << ": \"Mover para grupo\" opened";
    // One pixel of overlap is allowed for the border the two frames may share.
    EXPECT_GE(shot.submenu->min.x, shot.preview->max.x - 1) << name << ": beside it";
    const theme::Palette& p = shot.palette;
    // Shrunk so that only the lines' text is counted, not the frame.
    EXPECT_GT(shot.pixels_near(shot.preview->shrink(8), p.text, 40), 40) << name;
    EXPECT_GT(shot.pixels_near(shot.submenu->shrink(6), p.text, 40), 10)
        << name << ": \"Soltos\" and \"Estudos\"";
}

TEST(FavouritesCapture, ThePreviewInTheDarkPalette) {
    check_preview(shoot(true, true, "favoritos-previa-escuro.png"), "dark");
}

TEST(FavouritesCapture, ThePreviewInTheLightPalette) {
    check_preview(shoot(false, true, "favoritos-previa-claro.png"), "light");
}

}  // namespace
