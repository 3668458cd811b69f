// Find matches in jobs, inline formats, heading fonts, callout colours and the shapes behind
// inline code and callouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_format.h"
#include "gui/harness.h"
#include "gui/widgets/widgets_text.h"

namespace {

using editor::Composer;
using editor::Match;
using gui::Color;
using gui::TextFormat;

// ---- Composer

TextFormat plain() {
    TextFormat format = TextFormat::simple({14, gui::FontFamily::proportional()}, Color::white());
    // Has to stay equal to base_bg below: the expectations recognise text outside matches by this
    // colour.
    format.background = Color::rgb(1, 2, 3);
    return format;
}

// The part of a layout section that a match can change, plus its leading space. The defaulted
// equality lets whole vectors be compared at once, so order and count are checked too.
struct Piece {
    std::size_t start, end;
    Color background;
    float leading;
    bool operator==(const Piece&) const = default;
};

std::vector<Piece> pieces(const gui::LayoutJob& job) {
    std::vector<Piece> out;
    for (const gui::LayoutSection& s : job.sections) {
        out.push_back({s.byte_range.start, s.byte_range.end, s.format.background, s.leading_space});
    }
    return out;
}

constexpr Color base_bg = Color::rgb(1, 2, 3);
constexpr Color current = editor::CURRENT_MATCH_BG;
constexpr Color other = editor::OTHER_MATCH_BG;

// The pushes cover the 20 bytes in pieces that cut across the matches. A push is split at each
// match edge inside it, and only its first piece keeps the leading space: [0,3) with 5 becomes
// [0,2) with 5 and [2,3) with 0. Neighbouring pieces from different pushes stay separate even with
// equal colours, as [2,3) and [3,4) show.
TEST(Composer, SplitsSectionsWhereMatchesBeginAndEnd) {
    const std::string text = "0123456789abcdefghij";
    // Matches [2,4), [6,9) (current), [12,14).
    Composer composer = Composer::novo(text, {{2, 4}, {6, 9}, {12, 14}}, 1);
    composer.push(0, 3, plain(), 5);   // before a match and into it
    composer.push(3, 7, plain(), 0);   // out of one, into the next
    composer.push(7, 8, plain(), 2);   // wholly inside the current match
    // Kept as a section of its own with its leading space of 3, because byte 8 lies inside [6,9).
    // The two empty pushes after it touch only an edge of that match and leave nothing.
    composer.push(8, 8, plain(), 3);   // empty, strictly inside
    composer.push(9, 9, plain(), 4);   // empty, at a match's end: nothing
    composer.push(6, 6, plain(), 4);   // empty, at a match's start: nothing
    composer.push(8, 20, plain(), 0);  // the rest, over the last match
    const gui::LayoutJob job = composer.take();
    EXPECT_EQ(job.text, text);
    const std::vector<Piece> expected = {
        {0, 2, base_bg, 5},  {2, 3, other, 0},   {3, 4, other, 0},     {4, 6, base_bg, 0},
        {6, 7, current, 0},  {7, 8, current, 2}, {8, 8, current, 3},   {8, 9, current, 0},
        {9, 12, base_bg, 0}, {12, 14, other, 0}, {14, 20, base_bg, 0},
    };
    EXPECT_EQ(pieces(job), expected);
}

// Index 7 with two matches is accepted: both are painted as ordinary matches and none is singled
// out.
TEST(Composer, ACurrentIndexPastTheLastMarksNoMatchAsCurrent) {
    Composer composer = Composer::novo("aa bb aa", {{0, 2}, {6, 8}}, 7);
    composer.push(0, 8, plain(), 0);
    for (const Piece& piece : pieces(composer.take())) EXPECT_NE(piece.background, current);
}

// Non-empty pushes pass through unsplit, while the empty push at 1 leaves no section and its
// leading space goes with it.
TEST(Composer, WithoutMatchesEachPushIsOneSection) {
    Composer composer = Composer::novo("abc", {}, 0);
    composer.push(0, 1, plain(), 1);
    composer.push(1, 1, plain(), 1);
    composer.push(1, 3, plain(), 0);
    EXPECT_EQ(pieces(composer.take()),
              (std::vector<Piece>{{0, 1, base_bg, 1}, {1, 3, base_bg, 0}}));
}

// Each six-byte unit is a match of two bytes and four plain ones, pushed as two runs of three. The
// first run splits into a marked and a plain piece, the second stays whole.
TEST(Composer, TwoThousandMatchesOverManySections) {
    std::string text;
    std::vector<Match> matches;
    for (std::size_t i = 0; i < 2000; ++i) {
        matches.push_back({text.size(), text.size() + 2});
        text += "xx....";
    }
    Composer composer = Composer::novo(text, matches, 1999);
    for (std::size_t at = 0; at < text.size(); at += 3) composer.push(at, at + 3, plain(), 0);
    const gui::LayoutJob job = composer.take();
    std::size_t marked = 0, covered = 0;
    for (const gui::LayoutSection& s : job.sections) {
        // Each section must start where the one before ended, so a gap, an overlap or a wrong
        // order fails here.
        EXPECT_EQ(s.byte_range.start, covered);
        covered = s.byte_range.end;
        if (s.format.background != base_bg) marked += s.byte_range.end - s.byte_range.start;
    }
    EXPECT_EQ(covered, text.size());
    // 2000 matches of 2 bytes. The current match, the last one, counts as well, since anything but
    // the base background is marked.
    EXPECT_EQ(marked, 4000u);
    EXPECT_EQ(job.sections.back().format.background, base_bg);
}

// ---- Inline formats

class Formats : public ::testing::Test {
protected:
    // The byte range is only filler: span_format is given no text, so the style flags and the link
    // decide the result.
    markdown::Span span(markdown::SpanStyle style,
                        std::optional<markdown::LinkKind> link = std::nullopt) {
        return markdown::Span{.link = std::move(link), .start = 0, .end = 1, .style = style};
    }
    TextFormat base() { return TextFormat::simple({20, gui::FontFamily::proportional()}); }
    theme::Palette palette = theme::palette(true, 210);
};

// The cases combine flags that set the same property, so each shows which one wins. The base size
// of 20 makes the scaled sizes whole: inline code comes out at 18 and a block id at 17.
TEST_F(Formats, StepsApplyInOrder) {
    const TextFormat bold_code =
        editor::span_format(palette, span({.bold = true, .code = true}), base());
    // Code replaces the bold font instead of combining with it.
    EXPECT_EQ(bold_code.font, theme::mono_inline(18));

    const TextFormat bold_italic =
        editor::span_format(palette, span({.bold = true, .italic = true}), base());
    EXPECT_EQ(bold_italic.font, theme::bold_italic(20));
    EXPECT_EQ(editor::span_format(palette, span({.italic = true}), base()).font, theme::italic(20));

    const TextFormat tag = editor::span_format(
        palette, span({.highlight = true}, markdown::LinkKind::Tag{"t"}), base());
    // The tag's background wins over the highlight's, and a tag gets no underline, unlike the URL
    // link below.
    EXPECT_EQ(tag.background, palette.accent_faint);
    EXPECT_EQ(tag.color, palette.accent_text);
    EXPECT_FALSE(tag.underline.is_visible());

    const TextFormat struck_link = editor::span_format(
        palette, span({.strike = true}, markdown::LinkKind::Url{"https://x"}), base());
    // The strike keeps the muted colour although the link turns the text itself to the accent
    // colour.
    EXPECT_EQ(struck_link.strikethrough, (gui::Stroke{1.0f, palette.text_muted}));
    EXPECT_EQ(struck_link.color, palette.accent_text);
    EXPECT_EQ(struck_link.underline, (gui::Stroke{1.0f, palette.accent_text}));

    const TextFormat highlighted = editor::span_format(palette, span({.highlight = true}), base());
    EXPECT_EQ(highlighted.background, palette.highlight_bg);

    const TextFormat block_id =
        editor::span_format(palette, span({.bold = true, .block_id = true}), base());
    EXPECT_EQ(block_id.font, (gui::FontId{17, gui::FontFamily::proportional()}));
    EXPECT_EQ(block_id.color, palette.text_faint);
    EXPECT_EQ(block_id.valign, gui::VAlign::top);

    const TextFormat comment = editor::span_format(
        palette, span({.comment = true}, markdown::LinkKind::Note{"n"}), base());
    EXPECT_EQ(comment.color, palette.text_faint);

    EXPECT_EQ(editor::span_format(palette, span({}), base()), base());
}

// The size clamps the level, but the weight looks at the level as given: 0 gets the 16.18 of level
// 1 and still the semi font, since only 1 itself is bold.
TEST(HeadingFonts, LevelsClampToOneAndSix) {
    EXPECT_EQ(editor::heading_font(10, 1), theme::bold(16.18f));
    EXPECT_EQ(editor::heading_font(10, 0), theme::semi(16.18f));
    EXPECT_EQ(editor::heading_font(10, 2), theme::semi(14.62f));
    EXPECT_EQ(editor::heading_font(10, 6), theme::semi(10));
    EXPECT_EQ(editor::heading_font(10, 9), theme::semi(10));
    EXPECT_FLOAT_EQ(editor::heading_size(10, 0), 16.18f);
    EXPECT_FLOAT_EQ(editor::heading_size(10, 4), 11.88f);
    EXPECT_FLOAT_EQ(editor::heading_size(10, -3), 16.18f);
    EXPECT_FLOAT_EQ(editor::heading_size(10, 7), 10.0f);
}

// The lookup is case-sensitive, so callers must pass the type in lower case. "Warning" and the
// empty type fall back to the same blue as "note".
TEST_F(Formats, CalloutColoursByLowerCaseType) {
    const std::pair<const char*, Color> cases[] = {
        {"tip", Color::rgb(83, 223, 221)},
        {"important", Color::rgb(83, 223, 221)},
        {"warning", Color::rgb(233, 151, 63)},
        {"attention", Color::rgb(233, 151, 63)},
        {"bug", palette.danger},
        {"missing", palette.danger},
        {"success", palette.success},
        {"quote", palette.text_faint},
        {"example", palette.accent_text},
        {"note", Color::rgb(58, 140, 255)},
        {"Warning", Color::rgb(58, 140, 255)},
        {"", Color::rgb(58, 140, 255)},
    };
    for (const auto& [type, color] : cases) {
        EXPECT_EQ(editor::callout_color(palette, type), color) << type;
    }
}

// ---- Decorations

TEST(CodeBackgrounds, OneBoxPerRowOfEachRange) {
    gui::testing::Harness h;
    gui::LayoutJob job = gui::LayoutJob::single_section(
        "um `codigo longo que quebra` fim",
        TextFormat::simple({14, gui::FontFamily::proportional()}), 120);
    gui::TextEngine& engine = gui::text_engine(h.context);
    const gui::GalleyRef galley = engine.layout(std::move(job));
    // The wrapped range below needs a second row, which the width of 120 is there to force.
    ASSERT_GE(galley->row_count(), 2u);

    const std::pair<std::size_t, std::size_t> one_row[] = {{0, 2}};
    const std::vector<gui::Shape> single =
        editor::fundos_codigo(engine.fonts(), *galley, {10, 20}, one_row, 14, Color::rgb(9, 9, 9));
    ASSERT_EQ(single.size(), 1u);
    const auto& box = std::get<gui::FilledRect>(single[0]);
    const gui::Rect first = galley->caret_rect(0), last = galley->caret_rect(2);
    // Three points of padding on either side of the text, hence the 6 here and the 3 taken from
    // the left edge below.
    EXPECT_FLOAT_EQ(box.rect.width(), last.max.x - first.min.x + 6);
    EXPECT_FLOAT_EQ(box.rect.height(), 17);  // round(14 x 0.9 x 1.35)
    EXPECT_FLOAT_EQ(box.rect.min.x, first.min.x + 10 - 3);
    // The box is centred on the row's caret, then moved by the origin's 20.
    EXPECT_FLOAT_EQ((box.rect.min.y + box.rect.max.y) / 2, (first.min.y + first.max.y) / 2 + 20);
    EXPECT_EQ(box.rounding, gui::Rounding::same(4));
    EXPECT_EQ(box.fill, Color::rgb(9, 9, 9));

    // Characters 3 to 28 are the code with both its backticks. The empty range and the reversed
    // one must add no box, so the count below is that of the first range alone.
    const std::pair<std::size_t, std::size_t> wrapped[] = {{3, 28}, {5, 5}, {9, 4}};
    const std::vector<gui::Shape> boxes =
        editor::fundos_codigo(engine.fonts(), *galley, {}, wrapped, 14, Color::rgb(9, 9, 9));
    const std::size_t rows = galley->row_of_char(28).index - galley->row_of_char(3).index + 1;
    EXPECT_GE(rows, 2u);
    ASSERT_EQ(boxes.size(), rows);
    for (std::size_t i = 1; i < boxes.size(); ++i) {
        // A box is 17 high, so its bottom less 17 is its top: each box must start lower than the
        // one before, though they may overlap.
        EXPECT_GT(std::get<gui::FilledRect>(boxes[i]).rect.min.y,
                  std::get<gui::FilledRect>(boxes[i - 1]).rect.max.y - 17);
    }

    const std::pair<std::size_t, std::size_t> empty[] = {{4, 4}};
    EXPECT_TRUE(
        editor::fundos_codigo(engine.fonts(), *galley, {}, empty, 14, Color::rgb(9, 9, 9)).empty());
}

// Closing a box that is not open paints nothing. Closing an open one appends a shape and clears
// the flag, so each later case has to set it again.
TEST(CalloutBox, ClosingPaintsAnOpenBoxOnce) {
    std::vector<gui::Shape> shapes;
    editor::Caixa caixa{.aberta = false, .topo = 10, .base = 50, .cor = Color::rgb(233, 151, 63)};
    editor::fecha_caixa(caixa, 5, 100, 6, shapes);
    EXPECT_TRUE(shapes.empty());

    caixa.aberta = true;
    editor::fecha_caixa(caixa, 5, 100, 6.4f, shapes);
    EXPECT_FALSE(caixa.aberta);
    ASSERT_EQ(shapes.size(), 1u);
    const auto& box = std::get<gui::FilledRect>(shapes[0]);
    // From x 5 and width 100, with topo and base as the vertical edges.
    EXPECT_EQ(box.rect, (gui::Rect{{5, 10}, {105, 50}}));
    EXPECT_EQ(box.rounding, gui::Rounding::same(6));
    // 26 of 255, premultiplied and rounded.
    EXPECT_EQ(box.fill, (Color{24, 15, 6, 26}));

    caixa.aberta = true;
    editor::fecha_caixa(caixa, 0, 10, 300, shapes);
    // The radius is limited to 0 to 255 after 6.4 was rounded to 6 above. The earlier shapes stay
    // in the vector, hence the growing index.
    EXPECT_EQ(std::get<gui::FilledRect>(shapes[1]).rounding, gui::Rounding::same(255));
    caixa.aberta = true;
    editor::fecha_caixa(caixa, 0, 10, -4, shapes);
    EXPECT_EQ(std::get<gui::FilledRect>(shapes[2]).rounding, gui::Rounding::same(0));
}

// The first line has characters of one, two, three and four bytes, so mixing up byte and character
// indices shows: the text is 12 characters but 18 bytes.
TEST(Positions, IndexAtAndCharRectAreTheCaretsOfLaidOutText) {
    gui::testing::Harness h;
    const gui::GalleyRef galley = gui::text_engine(h.context).layout(gui::LayoutJob::single_section(
        "aé€😀\nsegunda", TextFormat::simple({14, gui::FontFamily::proportional()})));
    // Inclusive, as the caret can also stand after the last character.
    for (std::size_t i = 0; i <= galley->char_count(); ++i) {
        const gui::Rect caret = editor::char_rect(*galley, i);
        EXPECT_EQ(caret, galley->caret_rect(i));
        // The way back from point to index. The middle of the caret's height picks the row, which
        // tells index 0 from index 5, both at the start of a line.
        EXPECT_EQ(editor::index_at(*galley, {caret.min.x, (caret.min.y + caret.max.y) / 2}), i);
    }
}

}  // namespace
