// The reading view in a real window under X (Xvfb in CI), through the note tab in reading mode:
// the sample vault's "Notas/Guia rápido.md" on the dark and the light palette
// ("leitura-guia.png", "leitura-guia-light.png" under VELLUMARK_KEEP_CAPTURE), and a note of
// every block kind with an embedded note ("leitura-blocos.png"); where list marks stand beside
// their letters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app_capture.h"

namespace {

using ui_testing::channel_distance;
using ui_testing::count_pixels;

constexpr std::string_view BLOCOS =
    "# Leitura\n"
    "\n"
    "Um parágrafo com **negrito**, *itálico*, `código` e [[Guia rápido]].\n"
    "\n"
    "## Listas\n"
    "\n"
    "- um ponto\n"
    "  - um ponto recuado\n"
    "1. primeiro\n"
    "- [ ] tarefa aberta\n"
    "- [x] tarefa feita\n"
    "\n"
    "> uma citação\n"
    "\n"
    "> [!warning] Atenção\n"
    "> corpo do aviso\n"
    "\n"
    "```ps1\n"
    "Get-ChildItem $HOME # lista\n"
    "```\n"
    "\n"
    "| Coluna | Valor |\n"
    "|---|:-:|\n"
    "| a | 1 |\n"
    "\n"
    "---\n"
    "\n"
    "![[Embutida]]\n";

constexpr std::string_view EMBUTIDA = "Texto da nota embutida.\n\n- [ ] dentro\n";

struct Shot {
    std::optional<gui::Image> picture;
    theme::Palette palette;
};

Shot shoot(std::string_view file, bool dark, const char* name) {
    ui_testing::AppWindow w;
    w.write_sample();
    w.write("Blocos.md", BLOCOS);
    w.write("Embutida.md", EMBUTIDA);
    if (!w.open({800, 1000}, dark)) return {};
    w.show(file, true);
    Shot shot;
    shot.picture = w.note_picture(file);
    shot.palette = w.app->palette;
    if (shot.picture) ui_testing::keep(*shot.picture, name);
    return shot;
}

int inked(const Shot& shot, gui::Color colour, int tolerance = 8) {
    return count_pixels(*shot.picture, {{0, 0}, {800, 1000}}, [&](const std::uint8_t* px) {
        return channel_distance(px, colour) <= tolerance;
    });
}

TEST(ReadingViewCapture, TheQuickGuideOnBothPalettes) {
    for (bool dark : {true, false}) {
        const Shot shot = shoot("Notas/Guia rápido.md", dark,
                                dark ? "leitura-guia.png" : "leitura-guia-light.png");
        ASSERT_TRUE(shot.picture);
        EXPECT_GT(inked(shot, shot.palette.code_bg, 0), 2000) << "the code block's background";
        EXPECT_GT(inked(shot, shot.palette.border, 0), 200) << "the table's grid";
        EXPECT_GT(inked(shot, shot.palette.text, 40), 200) << "the text";
    }
}

TEST(ReadingViewCapture, EveryBlockKindWithAnEmbeddedNote) {
    const Shot shot = shoot("Blocos.md", true, "leitura-blocos.png");
    ASSERT_TRUE(shot.picture);
    EXPECT_GT(inked(shot, shot.palette.accent, 10), 150) << "the done task's box and the bars";
    EXPECT_GT(inked(shot, shot.palette.code_bg, 0), 2000);
}

// The rows of `where` holding a pixel unlike `background` by more than `tolerance`, as the
// middle of the first and the last of them; none when all are alike.
std::optional<float> middle_of_ink(const gui::Image& image, gui::Rect where, gui::Color background,
                                   int tolerance) {
    std::optional<int> first, last;
    for (int y = std::max(0, int(where.min.y)); y < std::min(image.height, int(where.max.y)); ++y) {
        const int unlike = count_pixels(
            image, {{where.min.x, float(y)}, {where.max.x, float(y + 1)}},
            [&](const std::uint8_t* px) { return channel_distance(px, background) > tolerance; });
        if (unlike == 0) continue;
        if (!first) first = y;
        last = y;
    }
    if (!first) return std::nullopt;
    return (*first + *last + 1) / 2.0f;
}

// A bullet and an open task's box stand in the middle of the lowercase letters beside them, at
// two text sizes, on both palettes.
TEST(ReadingViewCapture, BulletsAndTaskBoxesCentreOnTheLowercaseLetters) {
    ui_testing::AppWindow w;
    w.write("Marcas.md", "- xxxx\n- [ ] xxxx\n");
    ASSERT_TRUE(w.open({400, 200}, true));
    for (const bool dark : {true, false}) {
        for (const float fs : {14.0f, 20.0f}) {
            SCOPED_TRACE(testing::Message() << (dark ? "dark, " : "light, ") << fs);
            w.app->config.settings.dark = dark;
            w.app->config.settings.font_size = fs;
            const std::optional<gui::Image> picture = w.picture(
                "marcas", gui::Rect{{0, 0}, {400, 200}}, &theme::Palette::bg, [&](gui::Ui& ui) {
                    ui.style_mut().spacing.item_spacing.y = 0;
                    w.app->render_markdown(ui, "Marcas.md", "- xxxx\n- [ ] xxxx\n", 400, 0);
                });
            ASSERT_TRUE(picture);
            const gui::Color bg = w.app->palette.bg;
            const float marker = std::round(1.5f * fs);
            const float row = 1.5f * fs;
            for (int item = 0; item < 2; ++item) {
                const float top = item * row;
                const auto letters =
                    middle_of_ink(*picture, {{marker, top}, {400, top + row}}, bg, 60);
                const auto mark = middle_of_ink(*picture, {{0, top}, {marker, top + row}}, bg, 30);
                ASSERT_TRUE(letters && mark) << "item " << item;
                EXPECT_NEAR(*mark, *letters, 1.0f) << "item " << item;
            }
        }
    }
}

}  // namespace
