// The note's properties panel in a real window under X (Xvfb in CI), in the note tab: every kind
// of value in editing mode on the dark palette ("nota-propriedades.png" under
// VELLUMARK_KEEP_CAPTURE), the same note in reading mode on the light one
// ("nota-propriedades-leitura-light.png"), and the new-property row open with its suggestions
// ("nota-propriedades-nova.png").
#include <gtest/gtest.h>

#include <functional>

#include "app_capture.h"
#include "app_note_body.h"

namespace {

const char* const note =
    "---\ntags: [plano, trimestre]\naliases: ['[[Projeto|alias]]', Metadados]\nstatus: em curso\n"
    "prazo: 2024-01-31\npeso: 3.5\nfeito: true\nvazio:\nbloco:\n  a: 1\nstatus: repetido\n---\n"
    "# Corpo\n\nTexto da nota.\n";

struct Shot : ui_testing::Shot {
    gui::Rect column;  // the note's column on the screen, below the title
};

Shot shoot(bool dark, bool reading, const char* name,
           const std::function<void(app::App&)>& prepare = {}) {
    ui_testing::AppWindow w;
    w.write("Plano.md", note);
    w.write("Outra.md", "---\nautor: Ana\norigem: web\n---\n");
    if (!w.open({800, 620}, dark)) return {};
    w.show("Plano.md", reading);
    if (prepare) prepare(*w.app);
    Shot shot;
    shot.picture = w.note_picture("Plano.md");
    const ui_note::Coluna c = ui_note::coluna(800, true, 0);
    shot.column = {{c.left, 80}, {c.left + c.col, 620}};
    if (shot.picture) ui_testing::keep(*shot.picture, name);
    return shot;
}

int pixels_near(const Shot& shot, gui::Color color, int tolerance) {
    return shot.pixels_near(shot.column, color, tolerance);
}

// The chip fill: the accent at alpha 26 over the background.
gui::Color chip_fill(const theme::Palette& p) {
    const auto over = [&](std::uint8_t a, std::uint8_t b) {
        return std::uint8_t(a + (b * (255 - p.accent_faint.a) + 127) / 255);
    };
    return {over(p.accent_faint.r, p.bg.r), over(p.accent_faint.g, p.bg.g),
            over(p.accent_faint.b, p.bg.b), 255};
}

TEST(PropertiesCapture, EveryKindOfValueInEditingMode) {
    const Shot shot = shoot(true, false, "nota-propriedades.png");
    ASSERT_TRUE(shot.picture);
    const theme::Palette p = theme::palette(true, config::Settings{}.accent_hue);
    EXPECT_GT(pixels_near(shot, chip_fill(p), 3), 4 * 200) << "four chips' fills";
    EXPECT_GT(pixels_near(shot, p.text_muted, 30), 200) << "keys and icons";
    EXPECT_GT(pixels_near(shot, p.accent, 10), 40) << "the ticked box";
}

TEST(PropertiesCapture, ReadingModeOnTheLightPalette) {
    const Shot shot = shoot(false, true, "nota-propriedades-leitura-light.png");
    ASSERT_TRUE(shot.picture);
    const theme::Palette p = theme::palette(false, config::Settings{}.accent_hue);
    EXPECT_GT(pixels_near(shot, chip_fill(p), 3), 4 * 150) << "four chips' fills";
}

TEST(PropertiesCapture, TheNewPropertyRowWithItsSuggestions) {
    const Shot shot = shoot(true, false, "nota-propriedades-nova.png", [](app::App& a) {
        a.session->note->editor.new_property = std::string();
        a.session->note->editor.focus_new_property = true;
    });
    ASSERT_TRUE(shot.picture);
}

}  // namespace
