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

float x_of(const gui::Galley& galley, gui::Galley::CaretPlace place) {
    return galley.caret_rect(place.index, place.affinity).min.x;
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

// What a row draws for its character `index`: its own glyph, or the ink of the cluster it heads.
std::vector<std::uint32_t> drawn_for(const gui::Row& row, std::size_t index) {
    const gui::Glyph& glyph = row.glyphs.at(index);
    if (glyph.visible) return {glyph.glyph_index};
    std::vector<std::uint32_t> ink;
    for (const gui::Ink& piece : row.ink) {
        if (piece.owner == index) ink.push_back(piece.glyph_index);
    }
    return ink;
}

// A face with one-colour emoji has no skin tones to give them: an emoji with a skin-tone modifier
// is drawn as the emoji alone, one glyph in the emoji's room, the modifier taking neither room
// nor caret. A modifier after no emoji is a swatch of its own.
TEST(TextShaping, AnEmojiWithASkinToneIsOneGlyphWhereTheFaceCannotJoinThem) {
    const char32_t thumbs = U'\U0001F44D';
    for (const FontFamily& family : {FontFamily::proportional(), FontFamily::monospace()}) {
        SCOPED_TRACE(family == FontFamily::monospace() ? "monospace" : "proportional");
        const gui::GlyphSource& alone_thumbs = fonts().glyph(family, thumbs);
        if (!alone_thumbs.covered) GTEST_SKIP() << "no face draws U+1F44D";
        const auto laid = [&](const std::string& text) {
            return gui::layout(
                fonts(), LayoutJob::single_section(text, TextFormat::simple(FontId{SIZE, family})),
                1.0f);
        };
        const auto galley = laid("x\U0001F44D\U0001F3FDy");
        ASSERT_EQ(galley->char_count(), 4u);
        EXPECT_EQ(caret_stops(*galley), (std::vector<bool>{true, true, false, true}));
        const gui::Row& row = *galley->row(0).row;
        EXPECT_EQ(drawn_for(row, 1), std::vector<std::uint32_t>{alone_thumbs.glyph});
        EXPECT_TRUE(drawn_for(row, 2).empty());
        EXPECT_NEAR(galley->caret_rect(3).min.x - galley->caret_rect(1).min.x,
                    alone_thumbs.advance_em * SIZE, 0.01f);

        const gui::GlyphSource& swatch = fonts().glyph(family, U'\U0001F3FD');
        if (!swatch.covered) continue;
        const auto lone = laid("x \U0001F3FD y");
        EXPECT_EQ(drawn_for(*lone->row(0).row, 2), std::vector<std::uint32_t>{swatch.glyph});
        EXPECT_GT(lone->caret_rect(3).min.x - lone->caret_rect(2).min.x, 1.0f);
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
        if (i > 4) {
            EXPECT_LT(glyphs[i].x, glyphs[i - 1].x) << i;
        }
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
    const auto left = galley->visual_step({before_shin}, Side::left);
    ASSERT_TRUE(left);
    EXPECT_LT(x_of(*galley, *left), galley->caret_rect(before_shin).min.x);
    gui::Galley::CaretPlace at{before_shin};
    std::vector<float> xs{x_of(*galley, at)};
    for (int step = 0; step < 4; ++step) {
        const auto next = galley->visual_step(at, Side::left);
        ASSERT_TRUE(next) << step;
        at = *next;
        xs.push_back(x_of(*galley, at));
    }
    EXPECT_TRUE(std::ranges::is_sorted(xs, std::greater<>())) << "always further left";
    const auto right = galley->visual_step(at, Side::right);
    ASSERT_TRUE(right);
    EXPECT_GT(x_of(*galley, *right), xs.back());
    // A row of Latin only leaves moving to the text's order.
    EXPECT_FALSE(lay("abc")->visual_step({1}, Side::left));
}

// The edges of the glyphs of a row that takes carets, from left to right.
std::vector<float> edges(const gui::Galley& galley) {
    std::vector<float> found;
    for (const gui::Glyph& glyph : galley.row(0).row->glyphs) {
        if (!glyph.caret_stop) continue;
        found.push_back(glyph.x);
        found.push_back(glyph.x + glyph.advance);
    }
    std::ranges::sort(found);
    found.erase(std::unique(found.begin(), found.end(),
                            [](float a, float b) { return std::abs(a - b) <= 0.01f; }),
                found.end());
    return found;
}

bool holds(const std::vector<float>& xs, float x) {
    return std::ranges::any_of(xs, [&](float at) { return std::abs(at - x) <= 0.01f; });
}

// Where a right-to-left word meets the Latin text around it, one position of the text stands at
// two places: the caret takes the one it came to, so that both edges of the word are reached.
TEST(TextShaping, EveryEdgeOfAMixedRowTakesTheCaretByArrowsAndClicks) {
    if (!system_has(U'\u0645')) GTEST_SKIP() << "no installed face has Arabic";
    const std::string arabic = "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7";  // مرحبا
    for (const std::string& text : {"Ol\xc3\xa1 " + arabic + " mundo", arabic + " mundo",
                                    "Ol\xc3\xa1 " + arabic, "a " + arabic + ", " + arabic + " b"}) {
        SCOPED_TRACE(text);
        const auto galley = lay(text);
        ASSERT_TRUE(galley->row(0).row->right_to_left);
        const std::vector<float> all = edges(*galley);
        using Side = gui::Galley::Side;
        // From the row's left end to its right end and back, one edge at a time.
        for (const Side side : {Side::right, Side::left}) {
            gui::Galley::CaretPlace at = galley->nearest_caret(side == Side::right ? -5 : 1e4f, 1);
            std::vector<float> xs{x_of(*galley, at)};
            while (const auto next = galley->visual_step(at, side)) {
                at = *next;
                xs.push_back(x_of(*galley, at));
                ASSERT_LT(xs.size(), 3 * all.size()) << "the steps never end";
            }
            for (const float x : all) EXPECT_TRUE(holds(xs, x)) << "no step to " << x;
            EXPECT_EQ(xs.size(), all.size()) << "one step per edge";
        }
        // A click beside an edge puts the caret there, whichever side of it.
        for (const float x : all) {
            for (const float beside : {-0.3f, 0.3f}) {
                const auto place = galley->nearest_caret(x + beside, 1);
                EXPECT_NEAR(x_of(*galley, place), x, 0.01f) << x << beside;
            }
        }
    }
}

// The word's left edge, after its last letter: what is typed there joins the word's end.
TEST(TextShaping, TheLeftEdgeOfARightToLeftWordIsAfterItsLastLetter) {
    if (!system_has(U'\u0645')) GTEST_SKIP() << "no installed face has Arabic";
    const std::string arabic = "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7";  // مرحبا
    const auto galley = lay("Ol\xc3\xa1 " + arabic + " mundo");
    const auto& glyphs = galley->row(0).row->glyphs;
    const float word_left = glyphs[8].x;
    // Just inside the word, the caret leans on its last letter; just outside, on the space.
    const auto inside = galley->nearest_caret(word_left + 0.3f, 1);
    EXPECT_EQ(inside.index, 9u);
    EXPECT_EQ(inside.affinity, gui::Affinity::previous);
    const auto outside = galley->nearest_caret(word_left - 0.3f, 1);
    EXPECT_EQ(outside.index, 4u);
    EXPECT_EQ(outside.affinity, gui::Affinity::previous);
    // The caret in front of a character stands where it always did.
    EXPECT_FLOAT_EQ(galley->caret_rect(9).min.x, galley->caret_rect(4).min.x);
}

// A paragraph whose first letter reads right to left stands against the right edge of the
// wrapping width when its job asks; others, and jobs that do not ask, keep to the left.
TEST(TextShaping, RightToLeftParagraphsAlignRightWhereTheJobAsks) {
    if (!system_has(U'\u05D0')) GTEST_SKIP() << "no installed face has Hebrew";
    const std::string hebrew = "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d";  // שלום
    struct Case {
        std::string text;
        gui::RowAlign align;
        bool at_right;
    };
    const std::vector<Case> cases = {
        {hebrew + " mundo", gui::RowAlign::by_direction, true},
        {"- " + hebrew + " 12", gui::RowAlign::by_direction, true},  // neutrals first
        {"mundo " + hebrew, gui::RowAlign::by_direction, false},
        {"mundo", gui::RowAlign::by_direction, false},
        {hebrew + " mundo", gui::RowAlign::left, false},
    };
    constexpr float WIDTH = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LayoutJob job = LayoutJob::single_section(c.text + "\n" + c.text,
                                                  TextFormat::simple(FontId{SIZE, {}}), WIDTH);
        job.wrap.align = c.align;
        const auto galley = gui::layout(fonts(), std::move(job), 1.0f);
        ASSERT_EQ(galley->row_count(), 2u);
        for (std::size_t r = 0; r < 2; ++r) {
            const gui::Row& row = *galley->row(r).row;
            if (c.at_right) {
                EXPECT_FLOAT_EQ(row.right, WIDTH);
                EXPECT_GT(row.left, WIDTH / 2);
            } else {
                EXPECT_LT(row.left, 1.0f);
                EXPECT_LT(row.right, WIDTH / 2);
            }
        }
    }
    // Wrapped rows each stand at the right, the caret at the text's end at the last one's left.
    LayoutJob job = LayoutJob::single_section(hebrew + " " + hebrew + " " + hebrew + " " + hebrew,
                                              TextFormat::simple(FontId{SIZE, {}}), 120);
    job.wrap.align = gui::RowAlign::by_direction;
    const auto galley = gui::layout(fonts(), std::move(job), 1.0f);
    ASSERT_GT(galley->row_count(), 1u);
    for (std::size_t r = 0; r < galley->row_count(); ++r) {
        EXPECT_NEAR(galley->row(r).row->right, 120.0f, 0.01f) << r;
    }
    EXPECT_NEAR(galley->caret_rect(galley->char_count()).min.x,
                galley->row(galley->row_count() - 1).row->left, 0.01f);
}

// A row cut by its row limit loses the end of the text it holds, in the text's order, and shows
// what stays in the order it reads, the ellipsis at the row's end and inside the width.
TEST(TextShaping, AnEllipsisCutsAMixedRowInTheTextsOrder) {
    if (!system_has(U'\u0645')) GTEST_SKIP() << "no installed face has Arabic";
    const std::string arabic = "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7";  // مرحبا
    const std::string text = "Ol\xc3\xa1 " + arabic + " mundo " + arabic + " fim e mais texto";
    const float whole = lay(text)->rect().max.x;
    for (const float width : {whole * 0.3f, whole * 0.45f, whole * 0.6f, whole * 0.8f}) {
        SCOPED_TRACE(width);
        LayoutJob job =
            LayoutJob::single_section(text, TextFormat::simple(FontId{SIZE, {}}), width);
        job.wrap.max_rows = 1;
        const auto galley = gui::layout(fonts(), std::move(job), 1.0f);
        ASSERT_TRUE(galley->elided());
        const auto& glyphs = galley->row(0).row->glyphs;
        ASSERT_GE(glyphs.size(), 2u);
        // The text's start, every character of it in order, then the ellipsis.
        const auto whole_row = lay(text);
        const auto& full = whole_row->row(0).row->glyphs;
        const std::size_t kept = glyphs.size() - 1;
        for (std::size_t i = 0; i < kept; ++i) EXPECT_EQ(glyphs[i].chr, full[i].chr) << i;
        // Side by side from the row's start, each run in its own direction, the Latin start
        // where the whole row has it.
        std::vector<std::pair<float, float>> spans;
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            if (glyphs[i].advance > 0) spans.push_back({glyphs[i].x, glyphs[i].advance});
            if (i == 0 || i >= kept || glyphs[i].right_to_left != glyphs[i - 1].right_to_left) {
                continue;
            }
            if (glyphs[i].right_to_left) {
                EXPECT_LT(glyphs[i].x, glyphs[i - 1].x) << i;
            }
            if (!glyphs[i].right_to_left) {
                EXPECT_GT(glyphs[i].x, glyphs[i - 1].x) << i;
            }
        }
        for (std::size_t i = 0; i < kept && !full[i].right_to_left; ++i) {
            EXPECT_FLOAT_EQ(glyphs[i].x, full[i].x) << i;
        }
        std::ranges::sort(spans);
        float at = 0;
        for (const auto& [x, advance] : spans) {
            EXPECT_NEAR(x, at, 0.01f);
            at = x + advance;
        }
        EXPECT_EQ(glyphs.back().chr, U'\u2026');
        float right = 0;
        for (const gui::Glyph& glyph : glyphs) right = std::max(right, glyph.x + glyph.advance);
        EXPECT_NEAR(glyphs.back().x + glyphs.back().advance, right, 0.01f) << "at the end";
        EXPECT_LE(right, width + 0.01f);
    }
}

}  // namespace
