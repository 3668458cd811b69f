// The reading view in a real window under X (Xvfb in CI), through the note tab in reading mode:
// the sample vault's "Notas/Guia rápido.md" on the dark and the light palette
// ("leitura-guia.png", "leitura-guia-light.png" under VELLUMARK_KEEP_CAPTURE), and a note of
// every block kind with an embedded note ("leitura-blocos.png").
#include <gtest/gtest.h>

#include <filesystem>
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

}  // namespace
