// Four of the insert dialogs over their backdrop in a real window under X (Xvfb in CI), dark and
// light: the fields fill the dialog's width and a message stands under them in the danger
// colour. VELLUMARK_KEEP_CAPTURE names a folder to keep the pictures in ("link-escuro.png",
// "link-claro.png", "externo-*.png", "imagem-*.png", "tabela-*.png").
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "capture.h"
#include "editor_dialogs.h"
#include "ui_modals.h"

namespace {

using editor_dialogs::Dialogo;
using editor_dialogs::Tipo;
using gui::Rect;
using ui_testing::channel_distance;
using ui_testing::count_pixels;

constexpr gui::Vec2 WINDOW{900, 640};

struct Shown {
    const char* name;
    Dialogo dialogo;
    bool has_fields;
};

Dialogo with(Tipo tipo, std::string selected, std::string texto, std::string destino,
             std::optional<std::string> erro) {
    const std::size_t fim = selected.empty() ? 0 : 4;
    Dialogo d = Dialogo::novo(tipo, {.note = "Notas/Plano.md"}, 0, fim, std::move(selected));
    d.texto = std::move(texto);
    d.destino = std::move(destino);
    d.erro = std::move(erro);
    d.focar = false;
    return d;
}

void paint(gui::Context& ctx, const theme::Palette& p, Dialogo& d) {
    ctx.layer_painter(gui::Order::Background).rect_filled(ctx.screen(), {}, p.bg);
    ui_modals::backdrop(ctx);
    editor_dialogs::desenha(ctx, p, d, nullptr, nullptr);
}

class EditorDialogCapture : public ::testing::Test {
protected:
    void SetUp() override {
        window = ui_testing::open_window(WINDOW, true);
        ASSERT_TRUE(window);
    }
    std::unique_ptr<gui::NativeWindow> window;
};

TEST_F(EditorDialogCapture, FieldsFillTheWidthAndTheMessageIsInTheDangerColourUnderThem) {
    for (bool dark : {true, false}) {
        const theme::Palette p = theme::palette(dark, 210);
        theme::apply_style(window->context(), p);
        const std::string suffix = dark ? "-escuro.png" : "-claro.png";
        Shown shown[] = {
            {"link", with(Tipo::Link, "Plano", "", "", "Informe o destino do link."), true},
            {"externo",
             with(Tipo::LinkExterno, "", "Site", "exemplo.org",
                  "Endereço inválido: use http://, https:// ou mailto:."),
             true},
            {"imagem", with(Tipo::Imagem, "", "Um gato", "", "Escolha uma imagem dentro do cofre."),
             true},
            {"tabela", with(Tipo::Tabela, "", "", "", std::nullopt), false},
        };
        for (Shown& s : shown) {
            const std::string name = s.name + suffix;
            const auto image =
                ui_testing::capture(*window, [&](gui::Context& ctx) { paint(ctx, p, s.dialogo); });
            const auto area = window->context().area_rect(ui_modals::ID_DIALOGO);
            ASSERT_TRUE(image && area) << name;
            ui_testing::keep(*image, name.c_str());
            EXPECT_NEAR(area->width(), editor_dialogs::LARGURA + 40, 1) << name;

            // A field's frame stands at both ends of the content width, 20 in from the sides,
            // with the plain window fill just outside it.
            const auto plain = [&](float x, int y) {
                return channel_distance(image->pixel(int(x), y), p.window_bg) <= 2;
            };
            const float left = area->min.x + 20;
            const float right = left + editor_dialogs::LARGURA - 1;
            int rows_across = 0;
            for (int y = int(area->min.y); y < int(area->max.y); ++y) {
                if (!plain(left, y) && !plain(right, y) && plain(left - 3, y) &&
                    plain(right + 3, y)) {
                    ++rows_across;
                }
            }
            EXPECT_EQ(rows_across >= 12, s.has_fields) << name << ": a field's height";

            const auto danger = [&](const std::uint8_t* px) {
                return channel_distance(px, p.danger) <= 40;
            };
            const int red = count_pixels(*image, *area, danger);
            if (!s.dialogo.erro) {
                EXPECT_EQ(red, 0) << name;
                continue;
            }
            EXPECT_GT(red, 20) << name;
            // Under the last field: the lower part of the dialog holds all of it.
            const float mid = area->min.y + area->height() * 0.5f;
            EXPECT_EQ(count_pixels(*image, {area->min, {area->max.x, mid}}, danger), 0) << name;
        }
    }
}

}  // namespace
