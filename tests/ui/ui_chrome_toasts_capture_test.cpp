// Three toasts, one long, over a window in a real window under X (Xvfb in CI), dark and light:
// each message inside its frame at the top-right corner. VELLUMARK_KEEP_CAPTURE names a folder
// to keep the pictures in ("toasts-escuro.png", "toasts-claro.png").
#include <gtest/gtest.h>

#include <vector>

#include "capture.h"
#include "theme.h"
#include "ui_chrome.h"

namespace {

using gui::Rect;
using ui_testing::channel_distance;
using ui_testing::count_pixels;

constexpr gui::Vec2 window_size{900, 640};

const std::vector<ui_chrome::Toast> sample = {
    {"Nota salva.", 10},
    {"Não foi possível salvar \"Projetos/Relatório trimestral de acompanhamento.md\": o disco "
     "está cheio. As alterações continuam abertas e serão salvas de novo em alguns segundos.",
     10},
    {"Cofre aberto.", 10},
};

void paint(gui::Context& ctx, const theme::Palette& p) {
    const Rect screen = ctx.screen();
    const gui::Painter below = ctx.layer_painter(gui::Order::Background);
    below.rect_filled(screen, {}, p.bg);
    below.rect_filled({screen.min, {screen.max.x, 40}}, {}, p.bg_title);
    ui_chrome::toasts(ctx, p.bg_side, sample);
}

class ToastsCapture : public ::testing::Test {
protected:
    void SetUp() override {
        window = ui_testing::open_window(window_size, true);
        ASSERT_TRUE(window);
    }
    std::unique_ptr<gui::NativeWindow> window;
};

TEST_F(ToastsCapture, ThreeToastsOneLongEachMessageInsideItsFrame) {
    for (bool dark : {true, false}) {
        const theme::Palette p = theme::palette(dark, 210);
        theme::apply_style(window->context(), p);
        const char* name = dark ? "toasts-escuro.png" : "toasts-claro.png";
        const auto image = ui_testing::capture(*window, [&](gui::Context& ctx) { paint(ctx, p); });
        ASSERT_TRUE(image) << name;
        ui_testing::keep(*image, name);
        const auto area = window->context().area_rect(ui_chrome::ID_TOASTS);
        ASSERT_TRUE(area) << name;
        EXPECT_NEAR(area->max.x, window_size.x - 14, 0.5f) << name;
        EXPECT_NEAR(area->min.y, 52, 0.5f) << name;
        EXPECT_LE(area->width(), 320 + 2 * 6 + 4) << name;
        const auto ink = [&](const std::uint8_t* px) {
            return channel_distance(px, p.bg_side) > 60 && channel_distance(px, p.bg) > 60;
        };
        // Text inside the column, none in the window's margin right of it or below the title bar
        // left of it (shadows are faint, text is not).
        EXPECT_GT(count_pixels(*image, *area, ink), 200) << name;
        const Rect right{{area->max.x + 2, 45}, {window_size.x, area->max.y}};
        EXPECT_EQ(count_pixels(*image, right, ink), 0) << name;
        const Rect left{{0, 45}, {area->min.x - 2, window_size.y}};
        EXPECT_EQ(count_pixels(*image, left, ink), 0) << name;
        const Rect under{{0, area->max.y + 8}, {window_size.x, window_size.y}};
        EXPECT_EQ(count_pixels(*image, under, ink), 0) << name;
    }
}

}  // namespace
