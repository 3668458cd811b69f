// The "[[" suggestion list under the caret in a real window under X (Xvfb in CI), on the dark
// and the light palette ("sugestoes.png" and "sugestoes-light.png" under VELLUMARK_KEEP_CAPTURE).
#include <gtest/gtest.h>

#include <filesystem>

#include "app.h"
#include "app_fixture.h"
#include "capture.h"

namespace {

using ui_testing::channel_distance;
using ui_testing::count_pixels;

const char* const note = "# Reunião\n\nVer também [[Pla";

struct Shot {
    std::optional<gui::Image> picture;
    std::optional<gui::Rect> list;
    std::optional<gui::Rect> caret;
};

Shot shoot(bool dark, const char* name) {
    TempDir dir;
    Environment environment{dir};
    for (const char* file :
         {"Plano.md", "Projetos/Plano de aula.md", "Planilha.csv", "Outra.md", "Reuniao.md"}) {
        std::filesystem::create_directories((dir / "cofre" / file).parent_path());
        dir.write(std::string("cofre/") + file, file == std::string("Reuniao.md") ? note : "");
    }
    auto window = gui::NativeWindow::open(
        {.title = "Vellumark", .size = {800, 420}, .decorated = false, .below_others = true});
    EXPECT_TRUE(window) << window.error();
    if (!window) return {};
    app::App a((*window)->context(), {.vault = dir / "cofre"});
    a.splash.done = true;
    a.modo_captura = true;
    a.config.settings.dark = dark;
    a.tabs = {app::Tab{.view = app::FileView{"Reuniao.md"}, .id = 3}};
    a.active = 0;
    const std::size_t end = gui::char_count(note);
    a.editor.pending_selection = std::pair<std::size_t, std::size_t>{end, end};
    Shot shot;
    shot.picture = ui_testing::capture(**window, [&](gui::Context& ctx) {
        a.aplicar_aparencia(ctx);
        ctx.layer_painter(gui::Order::Background).rect_filled(ctx.screen(), {}, a.palette.bg);
        gui::show_area(ctx, gui::Id::make("nota"),
                       {.position = {0, 0}, .size = ctx.screen().size()},
                       [&](gui::Ui& ui) { a.ui_note(ui, ctx.screen(), "Reuniao.md"); });
        shot.list = ctx.area_rect(ui_note::ID_SUGESTOES);
    });
    if (shot.picture) ui_testing::keep(*shot.picture, name);
    return shot;
}

void expect_list_under_the_caret(bool dark, const char* name) {
    const Shot shot = shoot(dark, name);
    ASSERT_TRUE(shot.picture);
    ASSERT_TRUE(shot.list);
    EXPECT_GE(shot.list->width(), 320);
    EXPECT_GT(shot.list->min.y, 31 + 2 * 24) << "below the third row, where the caret is";
    const theme::Palette p = theme::palette(dark, 210);
    const int highlighted = count_pixels(*shot.picture, *shot.list, [&](const std::uint8_t* px) {
        return channel_distance(px, p.text) <= 40;
    });
    EXPECT_GT(highlighted, 100) << "the rows' names are written";
}

TEST(SuggestionsCapture, TheListOpensUnderTheCaretDark) {
    expect_list_under_the_caret(true, "sugestoes.png");
}

TEST(SuggestionsCapture, TheListOpensUnderTheCaretLight) {
    expect_list_under_the_caret(false, "sugestoes-light.png");
}

}  // namespace
