// Text layout without a window: rows, wrapping, line heights, character counting, carets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "gui/text/text.h"

namespace {

using gui::FontFamily;
using gui::FontId;
using gui::Fonts;
using gui::LayoutJob;
using gui::TextFormat;

// Built on the first call and kept until the process ends. Measuring helpers and layouts both go
// through this one object, so an expected width and a laid-out width come from the same glyph
// metrics.
Fonts& fonts() {
    static Fonts shared;
    return shared;
}

// Without a line height the format keeps the font's own row height; a given one replaces it, even
// when it is smaller.
TextFormat sized(float size, std::optional<float> line_height = std::nullopt) {
    TextFormat format = TextFormat::simple(FontId{size, FontFamily::proportional()});
    format.line_height = line_height;
    return format;
}

// Reads the glyphs in stored order, so spaces kept at a wrap and an inserted overflow character
// show up in the result too.
std::u32string row_text(const gui::Galley& galley, std::size_t row) {
    std::u32string text;
    for (const gui::Glyph& glyph : galley.row(row).row->glyphs) text += glyph.chr;
    return text;
}

// Advances are stored per em, so an advance of 0.5 em at size 14 is 7 units.
float advance(char32_t c, float size) {
    return fonts().glyph(FontFamily::proportional(), c).advance_em * size;
}

// A plain sum of single advances, with no letter spacing or leading space. Callers that turn it
// into a wrap width add 0.5 or 1 so that rounding in the sum cannot push the last glyph over the
// edge.
float width_of(std::u32string_view text, float size) {
    float width = 0;
    for (char32_t c : text) width += advance(c, size);
    return width;
}

// The room a text needs on one row is exactly the width at which layout stops wrapping it.
TEST(TextLayout, OneRowWidthIsWhereWrappingStops) {
    // Covers one-byte, two-byte, three-byte and four-byte characters, with and without spaces, a
    // single glyph, and the empty text, which must still come out as one row.
    const std::string texts[] = {
        "etiqueta", "a b c", "Wide WWW mmm", "中文字", "caf\xc3\xa9 \xf0\x9f\x99\x82", "x", ""};
    for (const std::string& text : texts) {
        for (const float letter_spacing : {0.0f, 1.5f}) {
            SCOPED_TRACE(text + " " + std::to_string(letter_spacing));
            TextFormat format = sized(13);
            format.extra_letter_spacing = letter_spacing;
            const float room = gui::one_row_width(fonts(), text, format);
            // Lays out the same text in the same format, so the width is the only thing that
            // differs between calls.
            const auto rows_at = [&](float width) {
                return gui::layout(fonts(), LayoutJob::single_section(text, format, width), 1.0f)
                    ->row_count();
            };
            // No slack here: the measured room has to agree with the layout's own sum to the last
            // bit, or the final glyph would wrap.
            EXPECT_EQ(rows_at(room), 1u);
            // Without letter spacing a little less room wraps a text of two or more glyphs.
            if (letter_spacing == 0 && text.find(' ') == std::string::npos &&
                gui::decode_utf8(text, 0).length < text.size()) {
                // The next smaller float is the least possible reduction. The guard leaves
                // "etiqueta" and the three Chinese characters: "x" is one byte long and its first
                // character is one byte too, so it has nothing to break, and the empty text fails
                // the same comparison.
                EXPECT_GT(rows_at(std::nextafter(room, 0.0f)), 1u);
            }
        }
    }
    EXPECT_EQ(gui::one_row_width(fonts(), "duas\nlinhas", sized(13)), gui::UNLIMITED_WIDTH);
}

TEST(TextLayout, WrapsAtSpacesAndKeepsLeadingSpaceOnItsRow) {
    LayoutJob job;
    // The second argument is leading space: the first glyph of this section starts at x = 30,
    // while the section below starts its row at 0.
    job.append("alpha beta ", 30.0f, sized(14));
    job.append("gamma delta", 0.0f, sized(14));
    // The room ends one unit after "beta", too little for the space behind it. That space must
    // still stay on the first row instead of opening the second, and it still counts: 11 + 11
    // characters make 22.
    job.wrap.max_width = 30.0f + width_of(U"alpha beta", 14) + 1.0f;
    const auto galley = gui::layout(fonts(), job, 1.0f);

    ASSERT_EQ(galley->row_count(), 2u);
    EXPECT_EQ(row_text(*galley, 0), U"alpha beta ");
    EXPECT_EQ(row_text(*galley, 1), U"gamma delta");
    EXPECT_FLOAT_EQ(galley->row(0).row->glyphs.front().x, 30.0f);
    EXPECT_FLOAT_EQ(galley->row(1).row->glyphs.front().x, 0.0f);
    EXPECT_EQ(galley->char_count(), 22u);
}

TEST(TextLayout, WordLongerThanTheWidthBreaksInsideIt) {
    // With no space to wrap at, the row is cut after the last letter that fits: ten letters at
    // four to a row give 4 + 4 + 2, hence three rows ending in "ij".
    LayoutJob job =
        LayoutJob::single_section("abcdefghij", sized(14), width_of(U"abcd", 14) + 0.5f);
    const auto galley = gui::layout(fonts(), job, 1.0f);
    ASSERT_EQ(galley->row_count(), 3u);
    EXPECT_EQ(row_text(*galley, 0), U"abcd");
    EXPECT_EQ(row_text(*galley, 2), U"ij");

    job.text = "ab cdefgh";
    // The section covered the 10 bytes of the old text; the new one has 9, so the range has to
    // follow whenever the text is replaced directly.
    job.sections[0].byte_range.end = job.text.size();
    // Wrapping at words would end the first row after "ab "; breaking anywhere fills it up to the
    // width, which lets the "c" in.
    job.wrap.break_anywhere = true;
    const auto anywhere = gui::layout(fonts(), job, 1.0f);
    EXPECT_EQ(row_text(*anywhere, 0), U"ab c");
}

TEST(TextLayout, RowHeightIsTheLargestLineHeightEvenBelowTheFontHeight) {
    const float font_height = fonts().row_height(FontId{14, FontFamily::proportional()});
    // Makes sure that the line heights of 10 and 12 below really are smaller than the font's own
    // height; otherwise the test would not show that a row can shrink.
    ASSERT_GT(font_height, 14.0f);

    LayoutJob job;
    // This section and the next share the first row, so its height is the larger of 10 and 12, not
    // the font height.
    job.append("small ", 0.0f, sized(14, 10.0f));
    job.append("tall\n", 0.0f, sized(14, 12.0f));
    job.append("plain\n", 0.0f, sized(14));
    job.append("", 0.0f, sized(14, 40.0f));  // sets the empty last row
    const auto galley = gui::layout(fonts(), job, 1.0f);

    ASSERT_EQ(galley->row_count(), 3u);
    const auto heights = [&](std::size_t row) { return galley->row(row).rect().height(); };
    EXPECT_FLOAT_EQ(heights(0), 12.0f);
    EXPECT_FLOAT_EQ(heights(1), font_height);
    EXPECT_FLOAT_EQ(heights(2), 40.0f);
    EXPECT_FLOAT_EQ(galley->rect().height(), 12.0f + font_height + 40.0f);
    // The last caret position comes after the final newline, so it sits at the top of the empty
    // third row, below the two rows before it.
    EXPECT_FLOAT_EQ(galley->caret_rect(galley->char_count()).min.y, 12.0f + font_height);
}

TEST(TextLayout, VerticalAlignmentPlacesSmallTextInATallRow) {
    // The row is 40 high in each call and holds a single glyph, so only the alignment can move the
    // baseline.
    auto baseline = [&](gui::VAlign align) {
        TextFormat format = sized(14, 40.0f);
        format.valign = align;
        const auto galley = gui::layout(fonts(), LayoutJob::single_section("x", format), 1.0f);
        return galley->row(0).row->glyphs[0].baseline;
    };
    const float top = baseline(gui::VAlign::top);
    const float centre = baseline(gui::VAlign::center);
    const float bottom = baseline(gui::VAlign::bottom);
    EXPECT_LT(top, centre);
    EXPECT_LT(centre, bottom);
    // Centring splits the free height in half, so both distances should match; the tolerance of 1
    // leaves room for rounding.
    EXPECT_NEAR(centre - top, bottom - centre, 1.0f);
}

// Text aligned to the top of a tall row stands on one line there: a smaller font on it keeps the
// place it has against the larger one in a centred row, and the larger one starts at the top.
TEST(TextLayout, SmallerTextAlignedToTheTopIsCentredOnTheLineOfTheLargest) {
    // Glyph 0 is the "A" of the large section and glyph 2 the "c" of the small one, since "Ab"
    // takes the first two places.
    struct Placed {
        float large_baseline, small_baseline;
    };
    auto place = [&](gui::VAlign align) {
        TextFormat large = sized(28, 80.0f), small = sized(14, 80.0f);
        large.valign = small.valign = align;
        LayoutJob job;
        job.append("Ab", 0.0f, large);
        job.append("cd", 0.0f, small);
        const auto galley = gui::layout(fonts(), job, 1.0f);
        const auto& glyphs = galley->row(0).row->glyphs;
        return Placed{glyphs[0].baseline, glyphs[2].baseline};
    };
    const Placed top = place(gui::VAlign::top), centred = place(gui::VAlign::center);
    // Compares the offset between the two baselines, not the baselines themselves, because top
    // alignment moves both of them up together.
    EXPECT_NEAR(top.small_baseline - top.large_baseline,
                centred.small_baseline - centred.large_baseline, 1.0f);
    const gui::FamilyMetrics metrics = fonts().metrics(FontFamily::proportional());
    // With the large text starting at y = 0, its baseline lies one ascent further down: the ascent
    // per em times 28.
    EXPECT_NEAR(top.large_baseline, metrics.ascent_em * 28, 1.0f);
}

TEST(TextLayout, SectionsAtSizeZeroPointOneTakeAlmostNoRoom) {
    // The hidden markers carry the same line height of 21 as the visible text, so they cannot
    // change the height of the row.
    TextFormat hidden = sized(0.1f, 21.0f);
    hidden.color = gui::Color::transparent();
    LayoutJob job;
    job.append("**", 0.0f, hidden);
    job.append("bold", 0.0f, sized(14, 21.0f));
    job.append("**", 0.0f, hidden);
    const auto galley = gui::layout(fonts(), job, 1.0f);

    EXPECT_EQ(galley->char_count(), 8u);
    // Two asterisks at size 0.1 take at most 0.2 units if neither is wider than an em, so the
    // caret before "bold" stays practically at the left edge.
    EXPECT_LT(galley->caret_rect(2).min.x, 0.5f);
    EXPECT_NEAR(galley->rect().width(), width_of(U"bold", 14), 1.0f);
    EXPECT_FLOAT_EQ(galley->row(0).rect().height(), 21.0f);
    // Hidden characters still have caret positions of their own. These must never run backwards,
    // up to index 8 after the last character.
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_LE(galley->caret_rect(i).min.x, galley->caret_rect(i + 1).min.x) << i;
    }
}

TEST(TextLayout, EmojiAndCharactersAboveTheBmpAreOneCharacterEach) {
    // a, U+1F600 (covered by the built-in faces), U+1D400, U+1F970 (covered by none), b
    const std::string text =
        "a\xF0\x9F\x98\x80\xF0\x9D\x90\x80\xF0\x9F\xA5\xB0"
        "b";
    const auto galley = gui::layout(fonts(), LayoutJob::single_section(text, sized(20)), 1.0f);
    // The text has 1 + 4 + 4 + 4 + 1 = 14 bytes but five characters: indices count code points,
    // neither bytes nor UTF-16 units.
    ASSERT_EQ(galley->char_count(), 5u);
    const auto& glyphs = galley->row(0).row->glyphs;
    EXPECT_EQ(glyphs[1].chr, U'\U0001F600');
    EXPECT_EQ(glyphs[3].chr, U'\U0001F970');
    EXPECT_EQ(glyphs[4].chr, U'b');

    EXPECT_TRUE(fonts().has_glyph(FontFamily::proportional(), U'\U0001F600'));
    EXPECT_FALSE(fonts().has_glyph(FontFamily::proportional(), U'\U0001F970'));
    // A character that no face covers is not drawn but still holds one em, 20 units at this size,
    // so the caret visibly steps over it.
    EXPECT_FALSE(glyphs[3].visible);
    EXPECT_FLOAT_EQ(glyphs[3].advance, 20.0f);
    EXPECT_FLOAT_EQ(galley->caret_rect(4).min.x - galley->caret_rect(3).min.x, 20.0f);
}

TEST(TextLayout, JoinersAndVariationSelectorsAreInvisibleCharactersWithoutRoom) {
    // U+2764 U+FE0F, then a joined family sequence
    const std::string text = "\xE2\x9D\xA4\xEF\xB8\x8F\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9";
    const auto galley = gui::layout(fonts(), LayoutJob::single_section(text, sized(20)), 1.0f);
    ASSERT_EQ(galley->char_count(), 5u);
    const auto& glyphs = galley->row(0).row->glyphs;
    // Index 1 is the variation selector and index 3 the joiner. Both are counted, so indices still
    // match the text, but the carets before and after each share one x.
    EXPECT_FALSE(glyphs[1].visible);
    EXPECT_FLOAT_EQ(glyphs[1].advance, 0.0f);
    EXPECT_FALSE(glyphs[3].visible);
    EXPECT_FLOAT_EQ(glyphs[3].advance, 0.0f);
}

TEST(TextLayout, CaretRectangleAndNearestIndexAgreeOnWrappedRows) {
    LayoutJob job;
    job.append("Um texto longo que quebra em varias linhas ", 12.0f, sized(14, 21.0f));
    job.append("com secoes de tamanhos diferentes\n", 0.0f, sized(22));
    job.append("e uma segunda linha tambem longa o bastante", 0.0f, sized(14, 21.0f));
    job.wrap.max_width = 120.0f;
    const auto galley = gui::layout(fonts(), job, 1.0f);
    ASSERT_GT(galley->row_count(), 6u);

    // Goes to the caret position after the last character as well. Positions are compared instead
    // of indices, because different indices may share one place; the middle of the caret is used
    // to stay clear of the row edges.
    for (std::size_t i = 0; i <= galley->char_count(); ++i) {
        const gui::Rect caret = galley->caret_rect(i);
        const float mid_y = (caret.min.y + caret.max.y) / 2;
        const std::size_t found = galley->nearest_index(caret.min.x, mid_y);
        EXPECT_EQ(galley->caret_rect(found).min.x, caret.min.x) << i;
        EXPECT_EQ(galley->caret_rect(found).min.y, caret.min.y) << i;
    }
    // Sweeps a grid that reaches left of the text and past the wrap width of 120. Whatever x is,
    // the caret found must span y, top included and bottom excluded, so rows of different heights
    // have to meet without gaps.
    for (float y = 0.5f; y < galley->rect().max.y; y += 3.0f) {
        for (float x = -5.0f; x < 140.0f; x += 4.0f) {
            const gui::Rect caret = galley->caret_rect(galley->nearest_index(x, y));
            EXPECT_LE(caret.min.y, y) << x << "," << y;
            EXPECT_GT(caret.max.y, y) << x << "," << y;
        }
    }
}

TEST(TextLayout, RowAndWordNavigation) {
    // Monospace, so that keeping x keeps the column.
    TextFormat mono = TextFormat::simple(FontId{14, FontFamily::monospace()});
    LayoutJob job = LayoutJob::single_section("one two\nthree four five", mono);
    const auto galley = gui::layout(fonts(), job, 1.0f);
    // The first row holds indices 0 to 6 with its newline at 7; "three" starts at 8, "four" at 14,
    // and the text ends at 23. A row's end is the place before its newline.
    EXPECT_EQ(galley->row_start(10), 8u);
    EXPECT_EQ(galley->row_end(2), 7u);
    EXPECT_EQ(galley->row_end(10), galley->char_count());
    // Index 10 is column 2 of the second row, which lies below index 2 of the first.
    EXPECT_EQ(galley->row_above(10, galley->caret_rect(10).min.x), 2u);
    EXPECT_EQ(galley->row_below(2, galley->caret_rect(2).min.x), 10u);
    // With no row further down the caret goes to the end of the text, and with none further up to
    // its start, whatever x was asked for.
    EXPECT_EQ(galley->row_below(10, 0.0f), galley->char_count());
    EXPECT_EQ(galley->row_above(1, 0.0f), 0u);
    // Word steps skip what lies between words: from the space at 3 to the end of "two", and from 8
    // back across the newline to its start at 4.
    EXPECT_EQ(galley->next_word_end(3), 7u);
    EXPECT_EQ(galley->previous_word_start(8), 4u);
    EXPECT_EQ(galley->previous_word_start(14), 8u);
}

TEST(TextLayout, RowLimitEndsWithTheOverflowCharacterWithinTheWidth) {
    LayoutJob job = LayoutJob::single_section("first line\nsecond line\nthird", sized(14));
    job.wrap.max_rows = 2;
    // Wide enough for "second line" but not for the overflow character behind it, so glyphs must
    // be dropped from the end of the row to make room.
    job.wrap.max_width = width_of(U"second line", 14) + 1.0f;
    const auto galley = gui::layout(fonts(), job, 1.0f);
    ASSERT_EQ(galley->row_count(), 2u);
    EXPECT_TRUE(galley->elided());
    const auto& last = galley->row(1).row->glyphs;
    EXPECT_EQ(last.back().chr, U'\u2026');
    EXPECT_LE(last.back().x + last.back().advance, job.wrap.max_width);

    // The text has exactly three rows, so a limit of three cuts nothing.
    job.wrap.max_rows = 3;
    EXPECT_FALSE(gui::layout(fonts(), job, 1.0f)->elided());
}

// The overflow character is text: where the cut falls among glyphs that only hold the room of
// an image painted over them (laid out transparent), it takes the format of the text before
// them, so that it shows — on a row of one direction and on one of mixed directions, which is
// cut by another path.
TEST(TextLayout, TheOverflowCharacterTakesTheFormatOfTextNotOfAnImagesRoom) {
    const gui::Color ink = gui::Color::rgb(10, 20, 30);
    TextFormat text = sized(14);
    text.color = ink;
    TextFormat image = sized(14);
    image.color = gui::Color::transparent();
    // Gives each image glyph a fixed width of 20 in place of its font advance.
    image.room = 20.0f;
    const struct {
        std::string_view lead_utf8;
        std::u32string_view lead;
        bool mixed;
    } cases[] = {{"ab", U"ab", false}, {"a\u05D0", U"a\u05D0", true}};  // an alef: mixed
    for (const auto& [lead_utf8, lead, mixed] : cases) {
        LayoutJob job;
        job.append(lead_utf8, 0, text);
        for (int i = 0; i < 4; ++i) job.append("\U0001F600", 0, image);
        // Room for the lead, one image and the overflow character. Of the four images three are
        // cut, and the overflow character lands directly behind a transparent glyph.
        job.wrap = {.max_width = width_of(lead, 14) + 20.0f + advance(U'\u2026', 14) + 1.0f,
                    .max_rows = 1,
                    .break_anywhere = true};
        const auto galley = gui::layout(fonts(), job, 1.0f);
        ASSERT_TRUE(galley->elided());
        const auto& glyphs = galley->row(0).row->glyphs;
        ASSERT_EQ(row_text(*galley, 0), std::u32string(lead) + U"\U0001F600\u2026") << lead_utf8;
        EXPECT_EQ(galley->row(0).row->right_to_left, mixed);
        // Section 0 is the inked lead and sections 1 to 4 are images, so taking the format of the
        // nearest glyph would make the overflow character transparent.
        EXPECT_EQ(job.sections[glyphs.back().section].format.color, ink) << lead_utf8;
        EXPECT_LE(glyphs.back().x + glyphs.back().advance, job.wrap.max_width) << lead_utf8;
    }
}

TEST(TextLayout, EmptyTextHasOneRowOfItsFormatsHeight) {
    LayoutJob job;
    job.append("", 0.0f, sized(14, 21.0f));
    const auto galley = gui::layout(fonts(), job, 1.0f);
    EXPECT_EQ(galley->row_count(), 1u);
    EXPECT_EQ(galley->char_count(), 0u);
    EXPECT_FLOAT_EQ(galley->caret_rect(0).max.y, 21.0f);
    // The point lies below the only row; with no characters, index 0 is the only possible answer.
    EXPECT_EQ(galley->nearest_index(50.0f, 50.0f), 0u);
}

TEST(TextLayout, TextOutsideSectionsTakesTheDefaultFormat) {
    LayoutJob job;
    job.text = "abcdefgh";
    // Sections are pushed directly, with byte ranges that leave gaps, overlap and run past the
    // end, which the layout has to sort out.
    job.sections.push_back({0.0f, {2, 4}, sized(30)});
    job.sections.push_back({0.0f, {3, 6}, sized(20)});  // overlaps: starts where the first ends
    job.sections.push_back({0.0f, {7, 99}, sized(10)});
    const auto galley = gui::layout(fonts(), job, 1.0f);
    ASSERT_EQ(galley->char_count(), 8u);
    const auto& glyphs = galley->row(0).row->glyphs;
    const float default_size = TextFormat{}.font.size;
    // Bytes 0, 1 and 6 belong to no section, the second section keeps only 4 and 5, and the range
    // 7 to 99 is clipped to the final "h".
    const float sizes[] = {default_size, default_size, 30, 30, 20, 20, default_size, 10};
    for (std::size_t i = 0; i < 8; ++i) {
        // The advance grows with the font size, so it tells which format a glyph was given.
        EXPECT_FLOAT_EQ(glyphs[i].advance, advance(glyphs[i].chr, sizes[i])) << i;
    }
}

TEST(TextLayout, InvalidUtf8IsOneCharacterPerBadByte) {
    const auto galley = gui::layout(fonts(),
                                    LayoutJob::single_section("a\xFF\xC3"
                                                              "b",
                                                              sized(14)),
                                    1.0f);
    // 0xFF can never start a character, and 0xC3 needs a continuation byte that "b" is not. Each
    // becomes one replacement character and the "b" survives, giving four.
    EXPECT_EQ(galley->char_count(), 4u);
    EXPECT_EQ(galley->row(0).row->glyphs[1].chr, U'\uFFFD');
}

TEST(Fonts, FacesFromFilesTakeTheirScaleAndShiftAndFallBackInOrder) {
    // Needs this font installed at this path; without it the assertion below ends the test.
    const auto bold = gui::FaceData::from_file(
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", {1.5f, 0.25f});
    ASSERT_TRUE(bold);
    EXPECT_FALSE(gui::FaceData::from_file("/no/such/font.ttf"));

    // Starts from the built-in definitions so that "Symbola" in the family list names a known
    // face. The list order is the order of fallback.
    gui::FontDefinitions definitions = gui::FontDefinitions::builtin();
    definitions.faces["bold"] = *bold;
    definitions.families[FontFamily::named("bold")] = {"bold", "Symbola"};
    // A separate instance, so the added face leaves the shared fonts of the other tests unchanged.
    Fonts own(definitions);
    const FontFamily family = FontFamily::named("bold");
    const auto& a = own.glyph(family, U'a');
    EXPECT_TRUE(a.covered);
    EXPECT_FLOAT_EQ(a.shift_down_em, 0.25f);
    // The bound is 1.4 instead of the scale of 1.5 because the two faces need not have equally
    // wide letters to begin with.
    EXPECT_GT(a.advance_em, 1.4f * advance(U'a', 1.0f));
    EXPECT_NE(own.glyph(family, U'\U0001F680').face, a.face);  // a rocket: from Symbola
    EXPECT_TRUE(own.has_glyph(family, U'\U0001F680'));

    // The shift moves glyphs down, not the row.
    const auto shifted =
        gui::layout(own, LayoutJob::single_section("a", TextFormat::simple({20, family})), 1.0f);
    const auto plain = gui::layout(fonts(), LayoutJob::single_section("a", sized(20)), 1.0f);
    // A shift of 0.25 em at size 20 is 5 units downwards.
    EXPECT_GT(shifted->row(0).row->glyphs[0].baseline, plain->row(0).row->glyphs[0].baseline);

    // An unknown family falls back to the proportional one.
    EXPECT_EQ(own.glyph(FontFamily::named("missing"), U'a').face,
              own.glyph(FontFamily::proportional(), U'a').face);
}

}  // namespace
