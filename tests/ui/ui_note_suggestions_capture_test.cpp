// The "[[" suggestion list under the caret in a real window under X (Xvfb in CI), on the dark
// and the light palette ("sugestoes.png" and "sugestoes-light.png" under VELLUMARK_KEEP_CAPTURE).
#include <gtest/gtest.h>

#include <filesystem>

#include "app_capture.h"
#include "app_note_body.h"

namespace {

using ui_testing::channel_distance;
using ui_testing::count_pixels;

// The text stops inside an unclosed "[[Pla", so a caret at its end stands in a link target that is
// still being typed.
const char* const note = "# Reunião\n\nVer também [[Pla";

struct Shot {
    std::optional<gui::Image> picture;
    std::optional<gui::Rect> list;
    std::optional<gui::Rect> caret;
};

// Draws the note once and returns what the checks need. The vault files are written before the
// window opens, and only the open note has any text. When the window can't be opened all three
// fields stay empty, which the caller's ASSERT_TRUE on the picture reports.
Shot shoot(bool dark, const char* name) {
    ui_testing::AppWindow w;
    for (const char* file :
         {"Plano.md", "Projetos/Plano de aula.md", "Planilha.csv", "Outra.md", "Reuniao.md"}) {
        w.write(file, file == std::string("Reuniao.md") ? note : "");
    }
    if (!w.open({800, 420}, dark)) return {};
    w.show("Reuniao.md");
    // Counted in characters, not bytes: "ã" is one character but two bytes, so note's byte length
    // would put the caret past the end.
    const std::size_t end = gui::char_count(note);
    w.app->session->note->editor.pending_selection = std::pair<std::size_t, std::size_t>{end, end};
    Shot shot;
    shot.picture = w.picture("nota", std::nullopt, &theme::Palette::bg, [&](gui::Ui& ui) {
        w.app->ui_note(ui, ui.ctx().screen(), "Reuniao.md");
        // Asked for after ui_note has run in the same callback, so the rectangle belongs to the
        // list that the picture shows.
        shot.list = ui.ctx().area_rect(ui_note::ID_SUGESTOES);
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
    // Counts the pixels inside the list whose colour lies within 40 of the palette's text colour,
    // so a list drawn without its names fails on either palette.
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
