// The reading view's pieces in a real window under X (Xvfb in CI): rich text with every inline
// style, a table with aligned columns, a vault image and the message of a missing one, on the
// dark palette (left) and the light one (right), in one picture ("leitura.png" under
// VELLUMARK_KEEP_CAPTURE).
#include <gtest/gtest.h>

#include "capture.h"
#include "image_fixtures.h"
#include "reading.h"
#include "temp_dir.h"

namespace reading {
namespace {

using ui_testing::channel_distance;
using ui_testing::count_pixels;

constexpr float panel_width = 450;
constexpr float column = 410;
const gui::FontId body{15, gui::FontFamily::proportional()};

const char* const paragraph =
    "**Negrito**, *itálico*, ***os dois***, ~~riscado~~, ==destaque== e `código em linha`; "
    "[[Plano#Metas]], [[Plano#Metas|as metas]], [site](https://exemplo.com), #etiqueta "
    "\U0001F680 %%um comentário que não aparece%% e o fim. ^bloco1";
const char* const table_source =
    "| Tarefa | Dono | Horas |\n"
    "|:--|:-:|--:|\n"
    "| Revisar `capítulo 2` | Ana | 3 |\n"
    "| Ler [[Notas]] | Bruno | 12,5 |\n"
    "| Publicar | | 120 |\n";

// Where each piece of a panel went.
struct Panel {
    theme::Palette palette;
    gui::Vec2 text_at;
    Texto texto;
    gui::Rect table;
    gui::Rect image;
    gui::Rect message;
};

void paint_panel(gui::Context& ctx, Panel& panel, float left, const vault::Vault& vault,
                 TextureCache& cache, const markdown::Table& table) {
    const theme::Palette& p = panel.palette;
    const gui::Rect screen = ctx.screen();
    gui::show_area(
        ctx, gui::Id::make("painel", int(left)),
        {.position = {left, 0}, .size = gui::Vec2{panel_width, screen.height()}}, [&](gui::Ui& ui) {
            ui.painter().rect_filled(
                gui::Rect::from_size({left, 0}, {panel_width, screen.height()}), {}, p.bg);
            ui.style_mut().spacing.item_spacing = {0, 12};
            gui::Ui inner =
                ui.child_at(gui::Rect::from_size({left + 20, 20}, {column, screen.height() - 40}),
                            gui::Layout::top_down());
            panel.text_at = inner.available_rect().min;
            panel.texto = layout(ctx, p, paragraph, body, p.text, column);
            rich(inner, p, paragraph, body, p.text, column);
            const gui::Vec2 before = inner.available_rect().min;
            tabela(inner, p, table, 15, column, gui::Id::make("tabela", int(left)));
            panel.table = {before, {before.x + column, inner.min_rect().max.y}};
            inner.add_space(12);
            gui::Ui image = inner.child_in_available(gui::Layout::top_down());
            mostra_imagem(image, p, cache.textura(ctx, &vault, "imagens/faixa.png"), column);
            panel.image = image.min_rect();
            inner.allocate_child(image);
            inner.add_space(12);
            gui::Ui missing = inner.child_in_available(gui::Layout::top_down());
            mostra_imagem(missing, p, cache.textura(ctx, &vault, "imagens/sumiu.png"), column);
            panel.message = missing.min_rect();
            inner.allocate_child(missing);
        });
}

// A horizontal band of hues over a vertical fade, 820 × 240: shown at half its size.
gui::Image banner() {
    gui::Image image = image_fixtures::solid(820, 240, 0, 0, 0);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            std::uint8_t* px = image.pixel(x, y);
            px[0] = std::uint8_t(255 * x / image.width);
            px[1] = std::uint8_t(80 + 120 * y / image.height);
            px[2] = std::uint8_t(255 - 255 * x / image.width);
        }
    }
    return image;
}

TEST(ReadingCapture, RichTextTableAndImageOnDarkAndLight) {
    TempDir folder;
    std::filesystem::create_directories(folder / "imagens");
    folder.write("imagens/faixa.png", image_fixtures::png(banner()));
    auto vault = vault::Vault::open(folder.path());
    ASSERT_TRUE(vault);
    const markdown::Table table = markdown::tables(table_source).at(0);

    const auto window = ui_testing::open_window({900, 620}, true);
    ASSERT_TRUE(window);
    TextureCache cache;
    Panel panels[2] = {{theme::palette(true, 210)}, {theme::palette(false, 210)}};
    const auto picture = ui_testing::capture(*window, [&](gui::Context& ctx) {
        for (int i = 0; i < 2; ++i)
            paint_panel(ctx, panels[i], i * panel_width, *vault, cache, table);
    });
    ASSERT_TRUE(picture);
    ui_testing::keep(*picture, "leitura.png");

    for (const Panel& panel : panels) {
        SCOPED_TRACE(panel.palette.dark ? "dark" : "light");
        const theme::Palette& p = panel.palette;
        const Texto& texto = panel.texto;
        const auto near = [](gui::Color want) {
            return [want](const std::uint8_t* px) { return channel_distance(px, want) <= 12; };
        };
        // The inline code's box is painted behind its text, which still shows over it.
        ASSERT_EQ(texto.codigo.size(), 1u);
        const gui::Rect code = texto.galley->char_rect(texto.codigo[0].first + 2)
                                   .union_with(texto.galley->char_rect(texto.codigo[0].second - 2))
                                   .translate(panel.text_at);
        const int area = int(code.width() * code.height());
        EXPECT_GT(count_pixels(*picture, code, near(p.code_bg)), area / 3);
        EXPECT_GT(count_pixels(
                      *picture, code,
                      [&](const std::uint8_t* px) { return channel_distance(px, p.code_bg) > 60; }),
                  area / 20);
        // Links are in the link colour.
        ASSERT_EQ(texto.links.size(), 4u);
        const Ligacao& link = texto.links[0];
        const gui::Rect on_link = texto.galley->char_rect(link.inicio)
                                      .union_with(texto.galley->char_rect(link.fim - 1))
                                      .translate(panel.text_at);
        EXPECT_GT(count_pixels(*picture, on_link, near(p.accent_text)), 10);
        // The rocket is a colour image.
        ASSERT_EQ(texto.marcas.size(), 1u);
        const gui::Rect rocket =
            texto.galley->char_rect(texto.marcas[0].inicio).translate(panel.text_at);
        EXPECT_GT(
            count_pixels(
                *picture, rocket,
                [](const std::uint8_t* px) {
                    return std::max({px[0], px[1], px[2]}) - std::min({px[0], px[1], px[2]}) > 60;
                }),
            10);
        // The table's top border runs along its first row.
        const int border_y = int(panel.table.min.y);
        EXPECT_GT(count_pixels(*picture,
                               {{panel.table.min.x, float(border_y)},
                                {panel.table.min.x + 100, float(border_y + 1)}},
                               near(p.border)),
                  90);
        // The image is shown at the column's width, its colours as they are.
        EXPECT_NEAR(panel.image.width(), column, 0.5);
        EXPECT_NEAR(panel.image.height(), 120, 0.5);
        const std::uint8_t* left =
            picture->pixel(int(panel.image.min.x + 4), int(panel.image.center().y));
        EXPECT_LE(channel_distance(left, gui::Color::rgb(2, 140, 252)), 12);
        // An image that cannot be shown leaves its message, in the faint text colour.
        EXPECT_GT(panel.message.height(), 10);
        EXPECT_GT(count_pixels(*picture, panel.message, near(p.text_faint)), 20);
    }
}

}  // namespace
}  // namespace reading
