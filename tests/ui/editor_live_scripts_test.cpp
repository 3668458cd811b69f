// The live layout of text in other scripts: markup hidden around a right-to-left word stays at
// the word's ends, outside it, while the word reads right to left.
#include <gtest/gtest.h>

#include <string>

#include "editor_live.h"
#include "gui/text/fallback.h"
#include "gui/text/text.h"
#include "theme.h"

namespace {

TEST(LiveScripts, HiddenMarkupAroundARightToLeftWordStaysAtItsEnds) {
    if (!gui::system_faces().face_for(U'\u0645', {})) GTEST_SKIP() << "no face has Arabic";
    const std::string arabic = "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7";  // مرحبا, 5 letters
    const std::string text = "Ol\xc3\xa1 **" + arabic + "** mundo";
    // No caret: the markup of every line is hidden.
    const editor::LiveLayout live =
        editor::live_job(theme::palette(true, 210), text, {.size = 16, .selection = {}});
    gui::Fonts fonts(theme::font_definitions(theme::FontFiles::system()));
    const gui::GalleyRef galley = gui::layout(fonts, live.job, 1.0f);
    const auto& glyphs = galley->row(0).row->glyphs;
    ASSERT_GE(glyphs.size(), 19u);
    // Olá, space, ** (4, 5), the word (6 to 10), ** (11, 12), space, mundo.
    float word_left = glyphs[6].x, word_right = glyphs[6].x + glyphs[6].advance;
    for (std::size_t i = 6; i <= 10; ++i) {
        EXPECT_TRUE(glyphs[i].right_to_left) << i;
        if (i > 6) {
            EXPECT_LT(glyphs[i].x, glyphs[i - 1].x) << "read from the right";
        }
        word_left = std::min(word_left, glyphs[i].x);
        word_right = std::max(word_right, glyphs[i].x + glyphs[i].advance);
    }
    for (const std::size_t i : {4, 5}) {
        EXPECT_FALSE(glyphs[i].right_to_left) << i;
        EXPECT_LE(glyphs[i].x + glyphs[i].advance, word_left + 0.01f) << "opening markup " << i;
        EXPECT_LT(glyphs[i].advance, 0.1f) << "hidden";
    }
    for (const std::size_t i : {11, 12}) {
        EXPECT_FALSE(glyphs[i].right_to_left) << i;
        EXPECT_GE(glyphs[i].x, word_right - 0.01f) << "closing markup " << i;
    }
    // The caret after the opening markup, before the word's first letter, stands at the word's
    // right edge; the one before the closing markup, after its last letter, at its left edge.
    EXPECT_FLOAT_EQ(galley->caret_rect(6).min.x, word_right);
    EXPECT_FLOAT_EQ(galley->caret_rect(10).min.x, glyphs[10].x + glyphs[10].advance);
    EXPECT_GT(glyphs[13].x, word_right) << "mundo after it all";
}

}  // namespace
