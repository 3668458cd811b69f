// Texts too wide for their room in a real window under X (Xvfb in CI), with both side panels
// open so that the note's column is narrow: the inline title of a long name, a long property
// value, key and list item in editing mode ("cortes-edicao.png" and "cortes-edicao-light.png" under
// VELLUMARK_KEEP_CAPTURE), the title and an embedded note's long name in reading mode
// ("cortes-leitura.png", "cortes-leitura-light.png"). Each ends with "…" inside the column,
// where the right panel begins: nothing of them is drawn over the panel.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "app_capture.h"
#include "gui/core/color.h"
#include "ui_chrome.h"

namespace {

using ui_testing::channel_distance;
using ui_testing::count_pixels;

constexpr gui::Vec2 JANELA{1000, 640};
const std::string NOME = "Relatório trimestral de atividades do projeto de pesquisa 🚀 e mais";
const std::string EMBUTIDA = "Anexo com as tabelas completas de todas as medições feitas no campo";

std::string nota() {
    return "---\n"
           "resumo: um valor de propriedade bem longo, que passa da largura da coluna da nota\n"
           "palavras_chave_da_classificacao:\n"
           "  - um item de lista comprido demais para o espaço do valor\n"
           "---\n"
           "Texto antes.\n\n![[" +
           EMBUTIDA + "]]\n";
}

class CutTextCapture : public ::testing::TestWithParam<bool> {
protected:
    std::optional<gui::Image> shoot(bool reading, const std::string& name) {
        ui_testing::AppWindow w;
        w.write(NOME + ".md", nota());
        w.write(EMBUTIDA + ".md", "Corpo do anexo.\n");
        if (!w.open(JANELA, GetParam(), true)) return std::nullopt;
        app::App& a = *w.app;
        a.left_open = true;
        a.right_open = true;
        a.right_view = app::RightPanel::Outline;
        w.show(NOME + ".md", reading);
        auto picture = ui_testing::capture(*w.window, [&](gui::Context& ctx) { a.frame(ctx); });
        if (picture) {
            ui_testing::keep(*picture, (name + (GetParam() ? "" : "-light") + ".png").c_str());
            right_panel_left =
                ui_chrome::regioes(gui::Rect::from_size({0, 0}, JANELA), a.paineis()).direita.min.x;
            title =
                gui::Color::from_straight(a.palette.titulos.titulo.r, a.palette.titulos.titulo.g,
                                          a.palette.titulos.titulo.b, 255);
            accent = a.palette.accent_text;
            text = a.palette.text;
        }
        return picture;
    }
    // Pixels near `colour` over the right panel, in the rows from `top` to `bottom`.
    int over_the_panel(const gui::Image& picture, gui::Color colour, float top, float bottom) {
        return count_pixels(
            picture, {{right_panel_left + 2, top}, {JANELA.x, bottom}},
            [&](const std::uint8_t* px) { return channel_distance(px, colour) < 30; });
    }
    float right_panel_left = 0;
    gui::Color title, accent, text;
};

TEST_P(CutTextCapture, TheTitleAndAPropertyValueEndInsideTheColumn) {
    const auto picture = shoot(false, "cortes-edicao");
    ASSERT_TRUE(picture);
    EXPECT_EQ(over_the_panel(*picture, title, 80, 200), 0) << "the title";
    EXPECT_EQ(over_the_panel(*picture, text, 150, 260), 0) << "the value";
}

TEST_P(CutTextCapture, TheTitleAndAnEmbeddedNotesNameEndInsideTheColumn) {
    const auto picture = shoot(true, "cortes-leitura");
    ASSERT_TRUE(picture);
    EXPECT_EQ(over_the_panel(*picture, title, 80, 200), 0) << "the title";
    EXPECT_EQ(over_the_panel(*picture, accent, 150, 400), 0) << "the embed's name";
}

INSTANTIATE_TEST_SUITE_P(DarkAndLight, CutTextCapture, ::testing::Bool());

}  // namespace
