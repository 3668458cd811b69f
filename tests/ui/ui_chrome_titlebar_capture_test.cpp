// The title bar in a real window under X (Xvfb in CI): the tab list opened from its button near
// the window's right edge stays inside the window ("abas-lista.png" under
// VELLUMARK_KEEP_CAPTURE), its rows' text inside it; tabs in both modes, pinned or not
// ("abas-modos.png"): the accent bar only over the tab being edited, every title inside its tab;
// the rename field over the active tab ("abas-renomear.png"), its text inside its box.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app_capture.h"
#include "gui/widgets/popup.h"

namespace {

using ui_testing::channel_distance;
using ui_testing::count_pixels;

constexpr gui::Vec2 JANELA{800, 520};

// A window on a vault of two notes and a canvas.
class TitleBarCapture : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* nota : {"Inicio.md", "Projetos/Plano.md"}) {
            app_window.write(nota, "# Nota\n");
        }
        app_window.write("Anexos/Mapa.canvas", "{\"nodes\":[],\"edges\":[]}");
        ASSERT_TRUE(app_window.open(JANELA, true));
        a->tabs.clear();
    }
    std::optional<gui::Image> shoot(const char* name,
                                    const std::function<void(gui::Context&)>& antes = {}) {
        auto picture = ui_testing::capture(*window, [&](gui::Context& ctx) {
            if (antes) antes(ctx);
            a->frame(ctx);
        });
        if (picture) ui_testing::keep(*picture, name);
        return picture;
    }
    ui_testing::AppWindow app_window;
    std::unique_ptr<gui::NativeWindow>& window = app_window.window;
    std::unique_ptr<app::App>& a = app_window.app;
};

TEST_F(TitleBarCapture, TheTabListOpenedNearTheRightEdgeStaysInsideTheWindow) {
    a->push_tab(app::FileView{"Inicio.md"});
    a->push_tab(app::FileView{"Projetos/Plano.md"});
    a->tabs.edit_back().reading = true;
    a->push_tab(app::FileView{"Anexos/Mapa.canvas"});
    a->push_tab(app::Graph{});
    a->push_tab(app::NewTabPage{});
    a->active = 1;
    const auto picture = shoot("abas-lista.png", [](gui::Context& ctx) {
        if (!gui::is_popup_open(ctx, ui_chrome::ID_LISTA_DE_ABAS))
            gui::open_popup(ctx, ui_chrome::ID_LISTA_DE_ABAS);
    });
    ASSERT_TRUE(picture);
    const auto area = window->context().area_rect(ui_chrome::ID_LISTA_DE_ABAS);
    ASSERT_TRUE(area.has_value());
    EXPECT_LE(area->max.x, JANELA.x);
    EXPECT_GE(area->min.x, 0);
    EXPECT_GE(area->width(), 220);
    EXPECT_GE(area->min.y, 20 + 13) << "below the button";
    const auto ink = [&](const std::uint8_t* px) {
        return channel_distance(px, a->palette.text) < 40;
    };
    EXPECT_GT(count_pixels(*picture, *area, ink), 100) << "the rows' text";
}

TEST_F(TitleBarCapture, OnlyATabBeingEditedHasTheAccentBarAndEveryTitleStaysInItsTab) {
    a->left_open = false;
    a->push_tab(app::FileView{"Inicio.md"});
    a->push_tab(app::FileView{"Projetos/Plano.md"});
    a->tabs.edit_back().reading = true;
    a->push_tab(app::FileView{"Inicio.md"});
    a->tabs.edit_back().pinned = true;
    a->push_tab(app::FileView{"Anexos/Mapa.canvas"});
    a->tabs.edit_back().pinned = true;
    a->active = 0;
    const auto picture = shoot("abas-modos.png");
    ASSERT_TRUE(picture);
    // E = 48 and V = 800 - 149 - 86: four tabs of 129.
    const float E = 48, w = 129;
    const auto accent = [&](const std::uint8_t* px) {
        return channel_distance(px, a->palette.accent) < 40;
    };
    const auto barra = [&](std::size_t i) {
        const float x = E + float(i) * w;
        return gui::Rect{{x + 10, 7}, {x + w - 10, 9}};
    };
    EXPECT_GT(count_pixels(*picture, barra(0), accent), 100) << "editing";
    EXPECT_EQ(count_pixels(*picture, barra(1), accent), 0) << "reading";
    EXPECT_GT(count_pixels(*picture, barra(2), accent), 100) << "pinned, editing";
    EXPECT_EQ(count_pixels(*picture, barra(3), accent), 0) << "no note";
    // No text or icon ink on the separators' columns between the tabs' contents.
    const auto tinta = [&](const std::uint8_t* px) {
        return channel_distance(px, a->palette.text) < 40 ||
               channel_distance(px, a->palette.text_muted) < 30;
    };
    for (std::size_t i = 1; i < 4; ++i) {
        const float x = E + float(i) * w;
        EXPECT_EQ(count_pixels(*picture, {{x - 5, 12}, {x + 3, 34}}, tinta), 0) << i;
    }
}

TEST_F(TitleBarCapture, TheRenameFieldHoldsItsTextInsideItsBoxOverTheTab) {
    a->push_tab(app::FileView{"Inicio.md"});
    a->push_tab(app::FileView{"Projetos/Plano.md"});
    a->rename_aba = app::RenameAba{
        .path = "Projetos/Plano.md", .text = "Plano", .tab = a->tabs.back().id, .focus = true};
    const auto picture = shoot("abas-renomear.png");
    ASSERT_TRUE(picture);
    ASSERT_TRUE(a->rename_aba.has_value()) << "still going on";
    const auto area = window->context().area_rect(gui::Id::make("tab-rename"));
    ASSERT_TRUE(area.has_value());
    EXPECT_EQ(area->height(), 24);
    EXPECT_EQ(area->min.y, 13);
    const auto ink = [&](const std::uint8_t* px) {
        return channel_distance(px, a->palette.text) < 40;
    };
    EXPECT_GT(count_pixels(*picture, area->shrink(3), ink), 40) << "the name inside the box";
    const gui::Rect abaixo{{area->min.x, area->max.y + 1}, {area->max.x, 40}};
    EXPECT_EQ(count_pixels(*picture, abaixo, ink), 0) << "nothing of it below the box";
}

}  // namespace
