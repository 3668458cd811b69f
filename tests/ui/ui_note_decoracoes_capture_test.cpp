// The body editor's decorations in a real window under X (Xvfb in CI), in editing mode: the
// sample vault's "Inicio.md", "Projetos/Plano.md" and "Notas/Guia rápido.md" on both palettes
// and a note of every decorated kind ("decoracoes-*.png" under VELLUMARK_KEEP_CAPTURE); and a
// callout and a code block that begin above the visible area, painted as when the note is
// scrolled to its top.
#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

#include "app_capture.h"
#include "app_note_body.h"
#include "gui/widgets/scroll.h"

namespace {

constexpr std::string_view DECORADA =
    "# Decorações\n"
    "\n"
    "- um ponto\n"
    "\t- recuado por um tab\n"
    "- [ ] tarefa aberta\n"
    "- [x] tarefa feita 🎉\n"
    "\n"
    "> uma citação\n"
    "\n"
    "> [!warning] Atenção\n"
    "> primeira linha\n"
    "> segunda linha\n"
    "\n"
    "```ps1\n"
    "Get-ChildItem $HOME\n"
    "Get-Date\n"
    "```\n"
    "\n"
    "Texto com `código` no meio.\n"
    "\n"
    "---\n"
    "\n"
    "| Coluna | Valor |\n"
    "|---|:-:|\n"
    "| a 😀 | 1 |\n";

using Shot = ui_testing::Shot;

constexpr gui::Vec2 SIZE{800, 900};

Shot shoot(std::string_view file, bool dark, const char* name, float scroll = 0) {
    ui_testing::AppWindow w;
    w.write_sample();
    w.write("Decorada.md", DECORADA);
    if (!w.open(SIZE, dark)) return {};
    app::App& a = *w.app;
    w.show(file);
    // The caret at the start of the first line, away from what the decorations paint.
    a.session->note->editor.pending_selection = std::pair<std::size_t, std::size_t>{0, 0};
    const gui::Id scroll_id =
        gui::Id::make("gui.scroll")
            .with(gui::Id::make("nota"))
            .with(gui::Id::make("scroll").with(3).with(std::string_view(file)));
    Shot shot;
    shot.picture = w.note_picture(file, [&](gui::Context& ctx) {
        if (scroll > 0) gui::set_scroll_offset(ctx, scroll_id, {0, scroll});
    });
    shot.palette = a.palette;
    if (shot.picture && name) ui_testing::keep(*shot.picture, name);
    return shot;
}

int inked(const Shot& shot, gui::Color colour, gui::Rect where, int tolerance = 6) {
    return shot.pixels_near(where, colour, tolerance);
}

TEST(DecorationsCapture, SampleNotesOnBothPalettes) {
    const struct {
        const char* file;
        const char* dark;
        const char* light;
    } notes[] = {
        {"Inicio.md", "decoracoes-inicio.png", "decoracoes-inicio-light.png"},
        {"Projetos/Plano.md", "decoracoes-plano.png", "decoracoes-plano-light.png"},
        {"Notas/Guia rápido.md", "decoracoes-guia.png", "decoracoes-guia-light.png"},
    };
    for (const auto& note : notes) {
        for (bool dark : {true, false}) {
            const Shot shot = shoot(note.file, dark, dark ? note.dark : note.light);
            ASSERT_TRUE(shot.picture) << note.file;
        }
    }
}

TEST(DecorationsCapture, EveryDecoratedKind) {
    const Shot shot = shoot("Decorada.md", true, "decoracoes-tudo.png");
    ASSERT_TRUE(shot.picture);
    const gui::Rect all{{0, 0}, SIZE};
    EXPECT_GT(inked(shot, shot.palette.code_bg, all, 0), 3000) << "the code block's background";
    EXPECT_GT(inked(shot, shot.palette.accent, all, 10), 60) << "the done box and the quote bar";
    EXPECT_GT(inked(shot, shot.palette.border, all, 8), 80) << "the table's grid";
}

TEST(DecorationsCapture, BoxesFromAboveTheClipAsWhenScrolledToTheTop) {
    const Shot top = shoot("Decorada.md", true, nullptr);
    ASSERT_TRUE(top.picture);
    // Scrolled so that the callout's first line, then the code block's, lies above the area
    // while the rest of it shows.
    for (const float by : {340.0f, 470.0f}) {
        const Shot scrolled =
            shoot("Decorada.md", true,
                  by == 340 ? "decoracoes-rolada.png" : "decoracoes-rolada-codigo.png", by);
        ASSERT_TRUE(scrolled.picture);
        int differing = 0;
        for (int y = 0; y < 300; ++y) {
            for (int x = 0; x < int(SIZE.x) - 20; ++x) {  // the scroll bar aside
                const std::uint8_t* a = top.picture->pixel(x, y + int(by));
                const std::uint8_t* b = scrolled.picture->pixel(x, y);
                if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 24) {
                    ++differing;
                }
            }
        }
        EXPECT_LT(differing, 50) << "scrolled by " << by;
    }
}

}  // namespace
