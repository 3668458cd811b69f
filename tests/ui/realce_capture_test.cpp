// The sample vault's quick guide in source colouring, in each preset, dark and light, in a
// real window under X (Xvfb in CI): every role shows in its colour. VELLUMARK_KEEP_CAPTURE
// names a PNG file to keep the picture in.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "capture.h"
#include "gui/widgets/widgets_text.h"
#include "guia_note.h"
#include "realce_layout.h"

namespace {

using ui_testing::GUIA;

// The roles the guide does not have, shown under it.
constexpr std::string_view resto = "---\ntags: [projeto]\n---\n%% comentário %% e #tag";

constexpr gui::Vec2 panel{480, 500};
constexpr float size = 14;

struct Panel {
    std::string_view modelo;
    bool escuro;
    gui::Vec2 origin;
    theme::Palette palette;
};

std::vector<Panel> panels() {
    std::vector<Panel> out;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            const bool escuro = row == 0;
            const std::string_view modelo = realce::MODELOS[column].id;
            theme::Palette palette = theme::palette(escuro, 210);
            palette.realce = realce::Cores::modelo(modelo, escuro);
            out.push_back({modelo, escuro, {column * panel.x, row * panel.y}, palette});
        }
    }
    return out;
}

bool near(const std::uint8_t* pixel, realce::Color color, int tolerance) {
    return std::abs(pixel[0] - color.r) <= tolerance && std::abs(pixel[1] - color.g) <= tolerance &&
           std::abs(pixel[2] - color.b) <= tolerance;
}

int pixels_of(const gui::Image& image, gui::Vec2 origin, realce::Color color) {
    int count = 0;
    for (int y = int(origin.y); y < int(origin.y + panel.y); ++y) {
        for (int x = int(origin.x); x < int(origin.x + panel.x); ++x) {
            count += near(image.pixel(x, y), color, 10) ? 1 : 0;
        }
    }
    return count;
}

TEST(RealceCapture, TheGuideInEveryPresetAndMode) {
    const auto window = ui_testing::open_window({3 * panel.x, 2 * panel.y}, true);
    ASSERT_TRUE(window);
    std::vector<Panel> all = panels();
    std::vector<realce::Cache> caches(all.size() * 2);

    const auto picture = ui_testing::capture(*window, [&](gui::Context& ctx) {
        gui::Painter painter = ctx.painter();
        gui::TextEngine& engine = gui::text_engine(ctx);
        for (std::size_t i = 0; i < all.size(); ++i) {
            const Panel& p = all[i];
            painter.rect_filled(gui::Rect::from_size(p.origin, panel), {}, p.palette.bg);
            const gui::Vec2 at = p.origin + gui::Vec2{16, 12};
            const gui::GalleyRef top =
                realce::galley(caches[2 * i], ctx, p.palette, GUIA, size, {}, 0, panel.x - 32);
            engine.paint(painter, *top, at, p.palette.text);
            const gui::GalleyRef bottom =
                realce::galley(caches[2 * i + 1], ctx, p.palette, resto, size, {}, 0, panel.x - 32);
            engine.paint(painter, *bottom, at + gui::Vec2{0, top->rect().height() + 8},
                         p.palette.text);
        }
    });
    ASSERT_TRUE(picture);

    if (const char* keep = std::getenv("VELLUMARK_KEEP_CAPTURE")) {
        gui::Image opaque = *picture;
        for (std::size_t i = 3; i < opaque.rgba.size(); i += 4) opaque.rgba[i] = 255;
        stbi_write_png(keep, opaque.width, opaque.height, 4, opaque.rgba.data(), opaque.width * 4);
    }

    for (const Panel& p : all) {
        for (std::string_view chave : realce::CHAVES) {
            EXPECT_GE(pixels_of(*picture, p.origin, *p.palette.realce.campo(chave)), 8)
                << p.modelo << (p.escuro ? " escuro " : " claro ") << chave;
        }
    }
}

}  // namespace
