// The stand-alone window in a real window under X (Xvfb in CI), in the states the scenarios do
// not reach: a removed file with unsaved changes, its banner and the close dialog
// ("avulso-removido.png" under VELLUMARK_KEEP_CAPTURE), and a network path waiting to be opened
// on the light palette ("avulso-rede-light.png").
#include <gtest/gtest.h>

#include <filesystem>

#include "app.h"
#include "app_fixture.h"
#include "capture.h"

namespace {

using ui_testing::channel_distance;
using ui_testing::count_pixels;

constexpr gui::Vec2 SIZE{760, 560};

std::optional<gui::Image> shoot(app::App& a, gui::NativeWindow& window, const char* name) {
    std::optional<gui::Image> picture =
        ui_testing::capture(window, [&](gui::Context& ctx) { a.frame(ctx); });
    if (picture) ui_testing::keep(*picture, name);
    return picture;
}

int pixels_of(const gui::Image& image, gui::Rect area, gui::Color color, int tolerance = 2) {
    return count_pixels(image, area, [&](const std::uint8_t* px) {
        return channel_distance(px, color) <= tolerance;
    });
}

TEST(StandAloneCapture, ARemovedFileShowsItsBannerAndTheCloseDialog) {
    TempDir dir;
    Environment environment{dir};
    dir.write("Reunião.md", "# Reunião\n\nTexto.\n");
    const auto window = ui_testing::open_window(SIZE, false);
    ASSERT_TRUE(window);
    app::App a(window->context(), {});
    a.aplicar_inicio(launch::Janela::editor(dir / "Reunião.md"), {});
    ASSERT_TRUE(a.vault);
    ASSERT_FALSE(a.vault->set_text("Reunião.md", "# Reunião\n\nTexto novo.\n"));
    std::filesystem::remove(dir / "Reunião.md");
    (void)a.vault->rescan();
    a.dialogo_fechar = true;
    const auto picture = shoot(a, *window, "avulso-removido.png");
    ASSERT_TRUE(picture);
    const theme::Palette p = theme::palette(true, a.config.settings.accent_hue);
    EXPECT_GT(pixels_of(*picture, {{0, 80}, {30, 110}}, p.bg_side), 500) << "the banner";
    EXPECT_GT(pixels_of(*picture, {{0, SIZE.y - 30}, {30, SIZE.y}}, p.bg_side), 500)
        << "the status bar";
    EXPECT_GT(pixels_of(*picture, {{0, 0}, {SIZE.x, 40}}, p.bg_title), 10000) << "the title bar";
}

TEST(StandAloneCapture, ANetworkPathWaitsForTheUser) {
    TempDir dir;
    Environment environment{dir};
    const auto window = ui_testing::open_window(SIZE, false);
    ASSERT_TRUE(window);
    app::App a(window->context(), {});
    a.splash.done = true;
    a.config.settings.dark = false;
    a.avulso = ui_avulso::NaRede{R"(\\arquivos\Projetos\Ata.md)"};
    const auto picture = shoot(a, *window, "avulso-rede-light.png");
    ASSERT_TRUE(picture);
    const theme::Palette p = theme::palette(false, a.config.settings.accent_hue);
    EXPECT_GT(pixels_of(*picture, {{0, 0}, {SIZE.x, 40}}, p.bg_title), 10000);
    // 24 under the title bar, then 40 down: the question.
    EXPECT_GT(pixels_of(*picture, {{32, 104}, {SIZE.x, 124}}, p.text, 40), 20) << "the question";
    EXPECT_EQ(pixels_of(*picture, {{32, 64}, {SIZE.x, 100}}, p.text, 40), 0);
}

}  // namespace
