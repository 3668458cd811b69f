// Shaped text laid out: kerning, clusters (a caret never inside one), marks drawn over their
// letters, and right-to-left runs shown in their order, with carets at their reading edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/text/fallback.h"
#include "gui/text/text.h"

namespace {

using gui::FontFamily;
using gui::FontId;
using gui::Fonts;
using gui::LayoutJob;
using gui::TextFormat;

Fonts& fonts() {
    static Fonts shared;
    return shared;
}

constexpr float SIZE = 20;

gui::GalleyRef lay(const std::string& text) {
    return gui::layout(fonts(),
                       LayoutJob::single_section(text, TextFormat::simple(FontId{SIZE, {}})), 1.0f);
}

float alone(char32_t c) {
    return fonts().glyph(FontFamily::proportional(), c).advance_em * SIZE;
}

bool system_has(char32_t c) {
    return gui::system_faces().face_for(c, {}).has_value();
}

std::vector<bool> caret_stops(const gui::Galley& galley) {
    std::vector<bool> stops;
    for (const gui::Glyph& glyph : galley.row(0).row->glyphs) stops.push_back(glyph.caret_stop);
    return stops;
}

// Every place a click can put the caret, from one end of the row to the other.
std::vector<std::size_t> reachable(const gui::Galley& galley) {
    std::vector<std::size_t> found;
    for (float x = -5; x < galley.rect().max.x + 5; x += 0.5f) {
        found.push_back(galley.nearest_index(x, 1));
    }
    std::ranges::sort(found);
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

TEST(TextShaping, KerningBringsAPairCloserThanTheirAdvances) {
    const auto galley = lay("AV");
    const float apart = galley->caret_rect(1).min.x;
    EXPECT_LT(apart, alone(U'A') - 0.1f);
    EXPECT_LT(galley->rect().max.x, alone(U'A') + alone(U'V') - 0.1f);
}

// Letters no pair of which the face kerns keep the places the advances of each give them.
TEST(TextShaping, UnkernedLatinKeepsItsPlacesToTheBit) {
    for (const std::string text : {"minimum", "ohm onion", "mim\xc3\xa3o"}) {
        SCOPED_TRACE(text);
        const auto galley = lay(text);
        float x = 0;
        const auto& glyphs = galley->row(0).row->glyphs;
        for (const gui::Glyph& glyph : glyphs) {
            EXPECT_EQ(glyph.x, x);
            EXPECT_EQ(glyph.advance, alone(glyph.chr));
            EXPECT_TRUE(glyph.caret_stop && glyph.visible && !glyph.right_to_left);
            x = glyph.x + glyph.advance;
        }
        EXPECT_TRUE(galley->row(0).row->ink.empty());
    }
}

TEST(TextShaping, ACombiningMarkIsDrawnOnItsLetterAndTakesNoCaret) {
    const auto galley =
        lay("e\xcc\x81"
            "a");  // e, U+0301, a
    ASSERT_EQ(galley->char_count(), 3u);
    EXPECT_EQ(caret_stops(*galley), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(reachable(*galley), (std::vector<std::size_t>{0, 2, 3}));
    const gui::Row& row = *galley->row(0).row;
    EXPECT_FALSE(row.ink.empty()) << "the cluster is drawn as a whole";
    for (const gui::Ink& ink : row.ink) {
        EXPECT_LT(ink.x, galley->caret_rect(2).min.x) << "over the e, before the a";
    }
}

TEST(TextShaping, DevanagariMovesByClustersWithItsSignsJoinedAndReordered) {
    if (!system_has(U'\u0928')) GTEST_SKIP() << "no installed face has Devanagari";
    // न म स ् त े: the virama and the vowel sign belong to the letters before them.
    const auto galley =
        lay("\xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87");
    ASSERT_EQ(galley->char_count(), 6u);
    const std::vector<bool> stops = caret_stops(*galley);
    EXPECT_FALSE(stops[3]) << "virama";
    EXPECT_FALSE(stops[5]) << "vowel sign";
    EXPECT_TRUE(stops[0] && stops[1] && stops[2]);
    for (const std::size_t index : reachable(*galley)) {
        EXPECT_TRUE(index == 6 || stops[index]) << index;
    }
    // कि: the vowel sign is drawn before the consonant it follows.
    const auto ki = lay("\xe0\xa4\x95\xe0\xa4\xbf");
    EXPECT_EQ(caret_stops(*ki), (std::vector<bool>{true, false}));
    EXPECT_EQ(ki->row(0).row->ink.size(), 2u);
    EXPECT_GT(ki->caret_rect(2).min.x, 0.0f);
}

TEST(TextShaping, ArabicInAPortugueseLineIsShownRightToLeftBetweenItsNeighbours) {
    if (!system_has(U'\u0645')) GTEST_SKIP() << "no installed face has Arabic";
    const std::string arabic = "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7";  // مرحبا
    const auto galley = lay("Ol\xc3\xa1 " + arabic + " mundo");
    const auto& glyphs = galley->row(0).row->glyphs;
    ASSERT_EQ(glyphs.size(), 15u);
    EXPECT_TRUE(galley->row(0).row->right_to_left);
    // Olá and its space, left to right as written.
    for (std::size_t i = 0; i + 1 < 4; ++i) EXPECT_LT(glyphs[i].x, glyphs[i + 1].x);
    // The Arabic word: each letter left of the one before it, all between the two Latin words.
    const float word_left = glyphs[8].x, word_right = glyphs[4].x + glyphs[4].advance;
    for (std::size_t i = 4; i < 9; ++i) {
        EXPECT_TRUE(glyphs[i].right_to_left) << i;
        EXPECT_GE(glyphs[i].x, glyphs[3].x + glyphs[3].advance - 0.01f) << i;
        EXPECT_LE(glyphs[i].x + glyphs[i].advance, glyphs[9].x + 0.01f) << i;
        if (i > 4) EXPECT_LT(glyphs[i].x, glyphs[i - 1].x) << i;
    }
    // The caret in front of its first letter stands at the word's right edge, the one after
    // its last at its left edge.
    EXPECT_FLOAT_EQ(galley->caret_rect(4).min.x, word_right);
    EXPECT_FLOAT_EQ(galley->caret_rect(8).min.x, glyphs[8].x + glyphs[8].advance);
    EXPECT_LT(word_left, galley->caret_rect(8).min.x);
    // " mundo" after it, left to right.
    for (std::size_t i = 9; i + 1 < glyphs.size(); ++i) EXPECT_LT(glyphs[i].x, glyphs[i + 1].x);
    // A click lands on the caret nearest to it, however the row is ordered.
    EXPECT_EQ(galley->nearest_index(word_right - 0.2f, 1), 4u);
    EXPECT_EQ(galley->nearest_index(glyphs[5].x + glyphs[5].advance - 0.2f, 1), 5u);
}

TEST(TextShaping, ArrowsMoveVisuallyOverRightToLeftText) {
    if (!system_has(U'\u05D0')) GTEST_SKIP() << "no installed face has Hebrew";
    const auto galley = lay("ab \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d cd");  // ab שלום cd
    using Side = gui::Galley::Side;
    // From the caret before ש (at the word's right edge), one step left goes to the caret
    // before ל, one more to the caret before ו: the text's order read from the right.
    const std::size_t before_shin = 3;
    const auto left = galley->visual_step(before_shin, Side::left);
    ASSERT_TRUE(left);
    EXPECT_LT(galley->caret_rect(*left).min.x, galley->caret_rect(before_shin).min.x);
    std::size_t at = before_shin;
    std::vector<float> xs{galley->caret_rect(at).min.x};
    for (int step = 0; step < 4; ++step) {
        const auto next = galley->visual_step(at, Side::left);
        ASSERT_TRUE(next) << step;
        at = *next;
        xs.push_back(galley->caret_rect(at).min.x);
    }
    EXPECT_TRUE(std::ranges::is_sorted(xs, std::greater<>())) << "always further left";
    const auto right = galley->visual_step(at, Side::right);
    ASSERT_TRUE(right);
    EXPECT_GT(galley->caret_rect(*right).min.x, xs.back());
    // A row of Latin only leaves moving to the text's order.
    EXPECT_FALSE(lay("abc")->visual_step(1, Side::left));
}

}  // namespace
