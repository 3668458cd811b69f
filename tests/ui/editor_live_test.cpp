// The live layout as a pure function: markup hidden or faint by the lines the selection touches,
// fenced blocks and callouts opening as a whole, the line decorations, and every byte of the
// text laid out exactly once, in order.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor_format.h"
#include "editor_live.h"
#include "icons.h"
#include "realce_layout.h"
#include "theme.h"

namespace {

using editor::LineDeco;
using editor::LiveLayout;
using editor::Selection;
using gui::Color;

// Lays out short texts, mostly through lay, and checks the two halves of the result: the sections
// of the job, picked out by covering and judged by the format predicates, and the decorations, one
// for each line. Selections and decoration ranges count characters while sections and find matches
// count bytes, so a byte offset serves as a caret only in ASCII text or where it is limited to the
// end. The palette and font size here are shared by lay, the predicates and the expected numbers,
// so changing either moves many of those numbers.
const theme::Palette dark = theme::palette(true, 210);
constexpr float size = 16;

// A selection of nullopt means no cursor, so no line opens; caret(0) is different, as it opens the
// first line. The wrap width is fixed at 500, so a layout from here equals another one only if
// that was also wrapped at 500.
LiveLayout lay(std::string_view text, std::optional<Selection> selection,
               std::vector<editor::Match> matches = {}, std::size_t current = 0) {
    return editor::live_job(dark, text,
                            {.size = size,
                             .selection = selection,
                             .matches = std::move(matches),
                             .current = current,
                             .wrap = 500});
}

Selection caret(std::size_t at) {
    return {at, at};
}

// Hidden text is still laid out, at size 0.1, so its bytes keep their place in the job.
// Background, underline and strikethrough are checked too, because each of them would paint even
// with a transparent text colour.
bool is_hidden(const gui::TextFormat& f) {
    return f.font.size == 0.1f && f.color == Color::transparent() &&
           f.background == Color::transparent() && !f.underline.is_visible() &&
           !f.strikethrough.is_visible();
}

// The size check separates faint markup, drawn at a readable size, from text shrunk to 0.1. The
// colour is that of the dark palette, so this cannot judge a layout made with another one.
bool is_faint(const gui::TextFormat& f) {
    return f.color == dark.text_faint && f.font.size > 0.1f;
}

// Differs from is_hidden by size alone: the glyphs are invisible but take their normal width, so
// the text after them does not move when the line opens.
bool is_transparent_keeping_room(const gui::TextFormat& f) {
    return f.color == Color::transparent() && f.font.size > 0.1f;
}

// The sections that lay out bytes [from, to) of the text, all of them.
std::vector<gui::LayoutSection> covering(const gui::LayoutJob& job, std::size_t from,
                                         std::size_t to) {
    std::vector<gui::LayoutSection> out;
    for (const gui::LayoutSection& s : job.sections) {
        // Both comparisons are strict, so a section that only touches the range is left out, and
        // so is an empty one at either edge. With the range 3 to 4, an empty section at 4 fails
        // the second test.
        if (s.byte_range.end > from && s.byte_range.start < to) out.push_back(s);
    }
    EXPECT_FALSE(out.empty()) << "no section in " << from << ".." << to;
    if (!out.empty()) {
        EXPECT_LE(out.front().byte_range.start, from);
        EXPECT_GE(out.back().byte_range.end, to);
    }
    return out;
}

template <class Test>
bool all_of(const std::vector<gui::LayoutSection>& sections, Test&& test) {
    for (const gui::LayoutSection& s : sections) {
        if (!test(s.format)) return false;
    }
    // An empty list gives false, so a range that no section covers cannot pass a format check by
    // default.
    return !sections.empty();
}

// The result is a byte offset. A piece that is not found is reported but does not stop the test,
// and npos is then returned. Pieces that repeat need a from, or a longer piece that tells them
// apart.
std::size_t at(std::string_view text, std::string_view piece, std::size_t from = 0) {
    const std::size_t found = text.find(piece, from);
    EXPECT_NE(found, std::string_view::npos) << piece;
    return found;
}

// Every byte in exactly one section, sections in order, edge to edge.
void expect_every_byte_once(const gui::LayoutJob& job, std::string_view text) {
    EXPECT_EQ(job.text, text);
    std::size_t expected = 0;
    for (const gui::LayoutSection& s : job.sections) {
        // Equality with the previous end rules out both a gap and an overlap. The ASSERT returns
        // from this helper only, so the calling test goes on to its own checks.
        ASSERT_EQ(s.byte_range.start, expected) << "in " << text;
        // An empty section is allowed: the empty text and the empty line after a final line feed
        // have one each.
        ASSERT_GE(s.byte_range.end, s.byte_range.start);
        expected = s.byte_range.end;
    }
    EXPECT_EQ(expected, text.size());
}

// [SECTION] The edge cases

TEST(LiveJob, ACaretJustAfterABoldWordsAsterisksShowsThemFaint) {
    const std::string text = "um **forte** aqui\noutra linha";
    // The piece includes " aqui" because a search for the asterisks alone would find the opening
    // pair at 3. This gives 10, so the caret stands at 12, past the last asterisk and before the
    // space.
    const std::size_t closing = at(text, "** aqui");
    const std::size_t after = closing + 2;  // ASCII: characters are bytes

    const LiveLayout open = lay(text, caret(after));
    EXPECT_TRUE(all_of(covering(open.job, 3, 5), is_faint));
    EXPECT_TRUE(all_of(covering(open.job, closing, after), is_faint));
    EXPECT_TRUE(open.decos[0].open);
    EXPECT_FALSE(open.decos[1].open);

    const LiveLayout closed = lay(text, caret(text.size()));
    EXPECT_TRUE(all_of(covering(closed.job, 3, 5), is_hidden));
    EXPECT_TRUE(all_of(covering(closed.job, closing, after), is_hidden));
    EXPECT_EQ(closed.job.text, text);
    EXPECT_FALSE(closed.decos[0].open);
    // The word itself stays bold either way.
    for (const LiveLayout* layout : {&open, &closed}) {
        const auto word = covering(layout->job, 5, closing);
        EXPECT_EQ(word.front().format.font, theme::bold(size));
    }
}

TEST(LiveJob, ACaretAtALinesStartOpensItButNotThePreviousOne) {
    const std::string text = "a **b**\nc **d**";
    // The line feed is character 7. A caret at 7 stands before it and belongs to the first line,
    // and one at 8 stands after it and belongs to the second, so no caret opens both.
    const LiveLayout layout = lay(text, caret(8));  // the start of the second line
    EXPECT_FALSE(layout.decos[0].open);
    EXPECT_TRUE(layout.decos[1].open);
    const LiveLayout at_end = lay(text, caret(7));  // the end of the first line
    EXPECT_TRUE(at_end.decos[0].open);
    EXPECT_FALSE(at_end.decos[1].open);
}

TEST(LiveJob, ASelectionOverLinesOneToThreeOpensThemAndTheBlocksItMeets) {
    const std::string text =
        "> [!tip] Dica\n"  // 0: a callout over lines 0 and 1
        "> um **b**\n"     // 1: the selection starts here
        "dois **c**\n"     // 2
        "```\n"            // 3: a fenced block over lines 3 to 5; the selection ends here
        "codigo\n"         // 4
        "```\n"            // 5
        "seis **d**\n"     // 6
        "> [!note]\n"      // 7: a callout the selection does not meet
        "> fim";
    const std::size_t from = at(text, "um");
    const std::size_t to = at(text, "```") + 1;
    const LiveLayout layout = lay(text, Selection{from, to});
    const bool open[] = {false, true, true, true, false, false, false, false, false};
    ASSERT_EQ(layout.decos.size(), std::size(open));
    for (std::size_t i = 0; i < std::size(open); ++i) EXPECT_EQ(layout.decos[i].open, open[i]) << i;

    // The callout it meets is open: no callout decoration, its type marker faint.
    EXPECT_FALSE(layout.decos[0].in_callout);
    EXPECT_FALSE(layout.decos[1].in_callout);
    EXPECT_TRUE(all_of(covering(layout.job, at(text, "[!tip]"), at(text, " Dica")), is_faint));
    // The fenced block it meets is open, its closing fence too though no selected line holds it.
    const std::size_t closing = at(text, "```", to);
    EXPECT_TRUE(all_of(covering(layout.job, closing, closing + 3), is_faint));
    // Lines past it stay closed.
    const std::size_t d = at(text, "**d**");
    EXPECT_TRUE(all_of(covering(layout.job, d, d + 2), is_hidden));
    EXPECT_TRUE(layout.decos[7].in_callout);
    EXPECT_TRUE(layout.decos[8].in_callout);
}

TEST(LiveJob, ADragKeepsTheLinesOfTheSelectionBeforeThePress) {
    const std::string text = "zero **a**\num **b**\ndois **c**";
    std::optional<Selection> kept;
    // The caret on line 0, then a press and a drag to line 2 with the button held.
    EXPECT_EQ(editor::layout_selection(kept, caret(2), false), caret(2));
    EXPECT_EQ(editor::layout_selection(kept, caret(2), true), caret(2));
    const std::optional<Selection> dragging =
        editor::layout_selection(kept, Selection{2, 25}, true);
    EXPECT_EQ(dragging, caret(2));
    const LiveLayout during = lay(text, dragging);
    EXPECT_TRUE(during.decos[0].open);
    EXPECT_FALSE(during.decos[1].open);
    EXPECT_FALSE(during.decos[2].open);
    // On release the lines the new selection touches open.
    const std::optional<Selection> released =
        editor::layout_selection(kept, Selection{2, 25}, false);
    const LiveLayout after = lay(text, released);
    for (const LineDeco& deco : after.decos) EXPECT_TRUE(deco.open);
    // No cursor: nothing opens.
    EXPECT_EQ(editor::layout_selection(kept, std::nullopt, false), std::nullopt);
}

TEST(LiveJob, AnUnclosedFenceStaysTransparentUntilTheCaretEntersIt) {
    const std::string text = "antes\n```js\nlet a = 1\nmais";
    const std::size_t fence = at(text, "```");
    const LiveLayout outside = lay(text, caret(0));
    const auto fence_sections = covering(outside.job, fence, fence + 5);
    // An unclosed fence is not hidden like other markup: it keeps its width and its monospace
    // font. The range covers the language name too, bytes 6 to 11.
    EXPECT_TRUE(all_of(fence_sections, is_transparent_keeping_room));
    EXPECT_EQ(fence_sections.front().format.font.family, gui::FontFamily::monospace());
    for (std::size_t line = 1; line < 4; ++line) EXPECT_TRUE(outside.decos[line].in_code) << line;
    EXPECT_EQ(outside.decos[1].lang, "js");
    EXPECT_EQ(outside.decos[1].kind, 0);
    // The last line, past the code, is code too: the block runs to the end.
    const auto last = covering(outside.job, at(text, "mais"), text.size());
    EXPECT_EQ(last.front().format.font, (gui::FontId{14, gui::FontFamily::monospace()}));

    // The caret is on the last line, not on the fence. It still opens the fence, because the
    // unclosed block includes every line down to the end.
    const LiveLayout inside = lay(text, caret(text.size()));
    EXPECT_TRUE(all_of(covering(inside.job, fence, fence + 5), is_faint));
}

TEST(LiveJob, CodeLinesAreColouredByTokenKind) {
    const std::string text = "```py\nreturn 42\n```";
    const LiveLayout layout = lay(text, std::nullopt);
    const auto keyword = covering(layout.job, at(text, "return"), at(text, "return") + 6);
    EXPECT_EQ(keyword.front().format.color, Color::rgb(0xc7, 0x92, 0xea));
    const auto number = covering(layout.job, at(text, "42"), at(text, "42") + 2);
    EXPECT_EQ(number.front().format.color, Color::rgb(0xf7, 0xa7, 0x6c));
    // Calls live_job directly because lay is tied to the dark palette. The same keyword has to
    // take another colour on a light background.
    const LiveLayout light = editor::live_job(theme::palette(false, 210), text, {.size = size});
    const auto light_keyword = covering(light.job, at(text, "return"), at(text, "return") + 6);
    EXPECT_EQ(light_keyword.front().format.color, Color::rgb(0x7b, 0x2f, 0xa8));
}

TEST(LiveJob, AClosedWarningCalloutWithATitleShowsTheTitleAloneInItsColour) {
    const std::string text = "> [!WARNING] Cuidado\n> corpo **x**\n\nfora";
    const Color orange = Color::rgb(233, 151, 63);
    const LiveLayout closed = lay(text, caret(text.size()));
    const std::size_t title = at(text, "Cuidado");
    const auto markup = covering(closed.job, 0, title);
    // The quote sign, the type marker and the space before the title, bytes 0 to 13, form one
    // section. This matters for the leading space, which would otherwise be split or added twice.
    ASSERT_EQ(markup.size(), 1u);
    EXPECT_TRUE(is_hidden(markup[0].format));
    const editor::LiveSizes sizes = editor::LiveSizes::of(size);
    EXPECT_EQ(markup[0].leading_space, sizes.callout_icon_room);
    // The hidden section asks for the full height of the header, although its own font is only 0.1
    // high.
    EXPECT_EQ(markup[0].format.line_height, sizes.callout_head_height);
    const auto shown = covering(closed.job, title, title + 7);
    EXPECT_EQ(shown.front().format.color, orange);
    EXPECT_EQ(shown.front().format.font, theme::semi(size));

    const LineDeco& head = closed.decos[0];
    EXPECT_TRUE(head.in_callout);
    EXPECT_TRUE(head.callout_head);
    EXPECT_EQ(head.box_color, orange);
    // The type is written in capitals in the text and still finds the icon of the lower-case name.
    EXPECT_EQ(head.icon, icons::do_callout("warning"));
    // There is no title in the decoration, since the text has its own and draws it. Naming it here
    // as well would show it twice.
    EXPECT_EQ(head.title, std::nullopt);
    // The header has no drop while a body line follows it; only the last line of the block carries
    // one.
    EXPECT_EQ(head.drop, 0);
    const LineDeco& body = closed.decos[1];
    EXPECT_TRUE(body.in_callout);
    EXPECT_FALSE(body.callout_head);
    EXPECT_EQ(body.box_color, orange);
    EXPECT_EQ(body.drop, -1);  // round(16 x 0.0625)
    const std::size_t body_start = at(text, "> corpo");
    const auto body_prefix = covering(closed.job, body_start, body_start + 2);
    EXPECT_TRUE(is_hidden(body_prefix[0].format));
    EXPECT_EQ(body_prefix[0].leading_space, sizes.line_height);
    // The range 23 to 29 is "corpo " and stops before the asterisks, so only body text is looked
    // at.
    const auto corpo = covering(closed.job, body_start + 2, body_start + 8);
    EXPECT_EQ(corpo.front().format.line_height, sizes.callout_last_height);
    // The last line is taller than a body line, 52 against 24 at this size. Aligning to the top
    // puts the extra height below the text, as room at the bottom of the box.
    EXPECT_EQ(corpo.front().format.valign, gui::VAlign::top);
    EXPECT_FALSE(closed.decos[2].in_callout);

    // The caret on the body line opens the whole block.
    const LiveLayout open = lay(text, caret(body_start + 4));
    for (std::size_t line = 0; line < 2; ++line) {
        EXPECT_FALSE(open.decos[line].in_callout) << line;
        EXPECT_FALSE(open.decos[line].callout_head) << line;
        // An opened callout is decorated as a plain quote, kind 5, on both lines, though the caret
        // is on the second one alone.
        EXPECT_EQ(open.decos[line].kind, 5) << line;
    }
    const std::size_t marker = at(text, "[!WARNING]");
    EXPECT_TRUE(all_of(covering(open.job, marker, marker + 10), is_faint));
    // The header line is not open itself: its ">" is transparent, keeping its room.
    const auto head_prefix = covering(open.job, 0, 2);
    EXPECT_TRUE(is_transparent_keeping_room(head_prefix[0].format));
    EXPECT_EQ(head_prefix[0].leading_space, 14.0f);
    EXPECT_TRUE(all_of(covering(open.job, body_start, body_start + 2), is_faint));
}

TEST(LiveJob, ANoteCalloutWithoutATitleHoldsOnlyHiddenTextAndNamesItsTitle) {
    const std::string text = "> [!note]\n> corpo\n\nfora";
    const LiveLayout layout = lay(text, caret(text.size()));
    // All 9 bytes of the header are hidden, so the text shows nothing on this line. The name and
    // its colour have to come from the decoration.
    EXPECT_TRUE(all_of(covering(layout.job, 0, 9), is_hidden));
    const LineDeco& head = layout.decos[0];
    EXPECT_EQ(head.title, "Note");
    EXPECT_EQ(head.title_color, Color::rgb(58, 140, 255));
    EXPECT_EQ(head.box_color, Color::rgb(58, 140, 255));
    EXPECT_EQ(head.icon, icons::do_callout("note"));
}

TEST(LiveJob, AHeaderThatIsTheBlocksLastLineDropsItsBox) {
    const std::string text = "> [!tip]- Dobrado\nfora";
    const LiveLayout layout = lay(text, caret(text.size()));
    // With no body line after it, the header is also the last line of the block and takes the drop
    // that a body's last line would have.
    EXPECT_EQ(layout.decos[0].drop, -1);
    // The fold mark and the space after it are hidden with the type marker.
    EXPECT_TRUE(all_of(covering(layout.job, 0, at(text, "Dobrado")), is_hidden));
    EXPECT_EQ(layout.decos[0].title, std::nullopt);
}

TEST(LiveJob, AClosedOrderedItemKeepsItsNumberInTheMutedColour) {
    const std::string text = "  12. item\n\nfora";
    const LiveLayout layout = lay(text, caret(text.size()));
    const editor::LiveSizes sizes = editor::LiveSizes::of(size);
    const auto spaces = covering(layout.job, 0, 2);
    ASSERT_EQ(spaces.size(), 1u);
    EXPECT_TRUE(is_hidden(spaces[0].format));
    EXPECT_EQ(spaces[0].leading_space, sizes.line_height);  // one level of two columns
    const auto number = covering(layout.job, 2, 6);
    ASSERT_EQ(number.size(), 1u);
    EXPECT_EQ(number[0].format.color, dark.text_muted);
    EXPECT_EQ(number[0].format.font.size, size);
    // Two digits, a point and a space are wider than the marker column at this size.
    EXPECT_EQ(number[0].leading_space, 0.0f);
    const LiveLayout one = lay("1. item\nfora", caret(12));
    // "1. " is 8.96 + 8.64 = 17.6 wide, which leaves 6.4 before it. Short numbers are thus pushed
    // right, and the item text starts at the end of the column.
    EXPECT_FLOAT_EQ(covering(one.job, 0, 3)[0].leading_space,
                    sizes.line_height - 0.56f * size - 2 * 0.27f * size);
    EXPECT_EQ(layout.decos[0].kind, 3);
    // For a list item the level is the indentation in columns, not the nesting depth: two spaces
    // give 2, and four give 4 in the bullet test.
    EXPECT_EQ(layout.decos[0].level, 2u);
}

TEST(LiveJob, BulletsAndTheirIndentationOpenAndClosed) {
    const std::string text = "    - item\nfora";
    const editor::LiveSizes sizes = editor::LiveSizes::of(size);
    const LiveLayout closed = lay(text, caret(text.size()));
    const auto prefix = covering(closed.job, 0, 6);
    ASSERT_EQ(prefix.size(), 1u);
    EXPECT_TRUE(is_hidden(prefix[0].format));
    EXPECT_EQ(prefix[0].leading_space, 3 * sizes.line_height);  // two levels and the marker

    const LiveLayout open = lay(text, caret(0));
    const auto spaces = covering(open.job, 0, 4);
    EXPECT_TRUE(is_faint(spaces[0].format));
    // Opening the line must not shift its text. The four visible spaces take 17.28 of the 48 for
    // two levels, leaving 30.72, and the marker takes 8.64 of its 24, leaving 15.36. Together
    // these make 72, the space the closed prefix has.
    EXPECT_FLOAT_EQ(spaces[0].leading_space, 2 * sizes.line_height - 4 * 0.27f * size);
    const auto marker = covering(open.job, 4, 6);
    EXPECT_TRUE(is_faint(marker[0].format));
    EXPECT_FLOAT_EQ(marker[0].leading_space, sizes.line_height - 2 * 0.27f * size);
    EXPECT_EQ(open.decos[0].kind, 2);
    EXPECT_EQ(open.decos[0].level, 4u);
}

TEST(LiveJob, ACheckedTaskIsStruckThroughAndAnUncheckedOneIsNot) {
    const std::string text = "- [x] feito\n- [ ] a fazer";
    const LiveLayout layout = lay(text, std::nullopt);
    const auto done = covering(layout.job, at(text, "feito"), at(text, "feito") + 5);
    EXPECT_EQ(done.front().format.strikethrough, (gui::Stroke{1.0f, dark.text_muted}));
    EXPECT_EQ(done.front().format.color, dark.text_muted);
    const auto todo = covering(layout.job, at(text, "a fazer"), text.size());
    EXPECT_FALSE(todo.front().format.strikethrough.is_visible());
    EXPECT_EQ(todo.front().format.color, dark.text);
    // The box of an open line is faint, not struck through.
    const auto box = covering(lay(text, caret(0)).job, 0, 6);
    EXPECT_TRUE(is_faint(box.back().format));
    EXPECT_FALSE(box.back().format.strikethrough.is_visible());
    EXPECT_TRUE(layout.decos[0].checked);
    EXPECT_FALSE(layout.decos[1].checked);
    EXPECT_EQ(layout.decos[0].kind, 4);
    EXPECT_EQ(layout.decos[1].kind, 4);
}

TEST(LiveJob, SevenHashesAreNoHeading) {
    const std::string text = "####### sete";
    const LiveLayout layout = lay(text, std::nullopt);
    EXPECT_EQ(layout.decos[0].kind, 0);
    // Every section is checked, the hashes included: a line that is no heading keeps all its
    // characters visible in the body font.
    for (const gui::LayoutSection& s : layout.job.sections) {
        EXPECT_FALSE(is_hidden(s.format));
        EXPECT_EQ(s.format.font, (gui::FontId{size, gui::FontFamily::proportional()}));
    }
}

TEST(LiveJob, HeadingsTakeTheirLevelsFontAndColourAndHideTheirHashes) {
    const std::string text = "## Dois\ntexto";
    const LiveLayout layout = lay(text, caret(text.size()));
    const auto hashes = covering(layout.job, 0, 3);
    EXPECT_TRUE(is_hidden(hashes[0].format));
    // The hidden hashes ask for the height of the heading: 23.392 x 1.22 = 28.54, rounded to 29.
    EXPECT_EQ(hashes[0].format.line_height, std::round(editor::heading_size(size, 2) * 1.22f));
    const auto title = covering(layout.job, 3, 7);
    EXPECT_EQ(title[0].format.font, editor::heading_font(size, 2));
    const realce::Color h2 = dark.titulos.h2;
    EXPECT_EQ(title[0].format.color, Color::rgb(h2.r, h2.g, h2.b));
    EXPECT_EQ(layout.decos[0].kind, 1);
    EXPECT_EQ(layout.decos[0].level, 2u);
    const LiveLayout open = lay(text, caret(0));
    EXPECT_TRUE(is_faint(covering(open.job, 0, 3)[0].format));
}

TEST(LiveJob, RulesAndQuotes) {
    const std::string text = "---\n> citado\n>> fundo\nfora";
    const LiveLayout closed = lay(text, caret(text.size()));
    // A closed rule keeps the room of its dashes and is drawn by its decoration, while the quote
    // sign below is hidden and replaced by a leading space.
    EXPECT_TRUE(is_transparent_keeping_room(covering(closed.job, 0, 3)[0].format));
    EXPECT_EQ(closed.decos[0].kind, 6);
    const auto quote = covering(closed.job, 4, 6);
    EXPECT_TRUE(is_hidden(quote[0].format));
    EXPECT_EQ(quote[0].leading_space, 14.0f);
    EXPECT_EQ(closed.decos[1].kind, 5);
    EXPECT_EQ(closed.decos[2].level, 2u);
    // The end at 5 is one character into the second line, so both the rule and the first quote
    // open.
    const LiveLayout open = lay(text, Selection{0, 5});
    EXPECT_TRUE(is_faint(covering(open.job, 0, 3)[0].format));
    EXPECT_TRUE(is_faint(covering(open.job, 4, 6)[0].format));
}

TEST(LiveJob, InlineCodeSpansAreNamedInCharacters) {
    const std::string text = "é `código` e `x`";
    const LiveLayout layout = lay(text, std::nullopt);
    using Range = std::pair<std::size_t, std::size_t>;
    // The ranges leave out the backticks. The first span begins at character 3, where a count in
    // bytes would give 4 to 11, since both accented letters take two bytes.
    EXPECT_EQ(layout.decos[0].code_ranges, (std::vector<Range>{{3, 9}, {14, 15}}));
    EXPECT_EQ(layout.decos[0].start, 0u);
    EXPECT_EQ(layout.decos[0].end, 16u);
}

TEST(LiveJob, TheEmptyTextHasOneDecorationAndOneEmptySection) {
    const LiveLayout layout = lay("", caret(0));
    ASSERT_EQ(layout.decos.size(), 1u);
    ASSERT_EQ(layout.job.sections.size(), 1u);
    EXPECT_EQ(layout.job.sections[0].byte_range, (gui::ByteRange{0, 0}));
    // Even with no text the section has the height of a body line, so there is a row for the caret
    // to stand in.
    EXPECT_EQ(layout.job.sections[0].format.line_height, 24.0f);
    EXPECT_TRUE(layout.decos[0].open);
}

TEST(LiveJob, AFinalLineFeedEndsInAnEmptyBodySection) {
    const std::string text = "# T\n";
    const LiveLayout layout = lay(text, std::nullopt);
    ASSERT_EQ(layout.decos.size(), 2u);
    const gui::LayoutSection& last = layout.job.sections.back();
    // The line after the final line feed has no bytes but still needs its own section. Without it
    // that line would take the heading's font from the line feed before it.
    EXPECT_EQ(last.byte_range, (gui::ByteRange{4, 4}));
    EXPECT_EQ(last.format.font, (gui::FontId{size, gui::FontFamily::proportional()}));
    // The line feed after a heading is in the heading's format.
    EXPECT_EQ(covering(layout.job, 3, 4).back().format.font, editor::heading_font(size, 1));
}

TEST(LiveJob, TheSourceFlagGivesTheSourceColouringWithoutDecorationsOrMarks) {
    const std::string text = "# Título 😀\n> [!tip]";
    const LiveLayout layout = editor::live_job(
        dark, text, {.size = size, .source = true, .selection = caret(0), .wrap = 300});
    // The text has an emoji and a callout on purpose: either would leave a mark or a decoration in
    // the live layout.
    EXPECT_TRUE(layout.decos.empty());
    EXPECT_TRUE(layout.marks.empty());
    EXPECT_EQ(layout.job, realce::monta(dark, text, size, {}, 0, 300));
}

TEST(LiveJob, EmojiAreMarkedUnlessHidden) {
    const std::string text = "## Olá 😀\n[link 🎉](http://a.b) %%🙂%%\nfim";
    // The size in bytes is larger than the number of characters here. The caret is limited to the
    // end, so it lands on the last line and leaves the emoji lines closed.
    const LiveLayout layout = lay(text, caret(text.size()));
    std::vector<std::string> marked;
    for (const twemoji::Marca& mark : layout.marks) marked.push_back(mark.emoji);
    // The emoji in the comment lies in hidden markup.
    EXPECT_EQ(marked, (std::vector<std::string>{"😀", "🎉"}));
    // Marks count characters: the emoji is character 7, though it starts at byte 8 after the
    // two-byte accented letter.
    EXPECT_EQ(layout.marks[0].inicio, 7u);
    EXPECT_EQ(layout.marks[0].fim, 8u);
}

TEST(LiveJob, FindMatchesPaintTheirBytesAndStaleOnesAreDropped) {
    const std::string text = "abc abc";
    const LiveLayout layout = lay(text, std::nullopt, {{0, 3}, {4, 7}}, 1);
    EXPECT_EQ(covering(layout.job, 0, 3)[0].format.background, editor::OTHER_MATCH_BG);
    EXPECT_EQ(covering(layout.job, 4, 7)[0].format.background, editor::CURRENT_MATCH_BG);
    // A list from a longer text, or one that splits a character, counts as none.
    const LiveLayout stale = lay(text, std::nullopt, {{0, 3}, {4, 9}}, 0);
    EXPECT_EQ(stale.job, lay(text, std::nullopt).job);
    const LiveLayout split = lay("é", std::nullopt, {{0, 1}}, 0);
    EXPECT_EQ(split.job, lay("é", std::nullopt).job);
}

TEST(LiveJob, ASelectionPastTheEndIsLimitedToIt) {
    const std::string text = "um\n**dois**";
    const LiveLayout past = lay(text, Selection{50, 80});
    const LiveLayout end = lay(text, caret(text.size()));
    EXPECT_EQ(past.job, end.job);
    EXPECT_EQ(past.decos, end.decos);
}

TEST(LiveJob, CalloutBlocksRunThroughTheQuoteLinesAfterTheirHeader) {
    const std::string text = "> [!tip]\n> a\n> [!note] dentro\n\n> [!bug\n> [!x]\nfora\n> solto";
    using editor::LineSpan;
    // Spans include both their first and last line. A header inside a block does not start
    // another, a marker without its closing bracket is no header, an unknown type still is, and a
    // quote without a header gives no block.
    EXPECT_EQ(editor::blocos_de_callout(text), (std::vector<LineSpan>{{0, 2}, {5, 5}}));
}

// [SECTION] Sizes

TEST(LiveSizes, DerivedSizesForTwoFontSizes) {
    struct Row {
        float size, line_height, code_size, code_line_height, icon_room, head_height, last_height;
        float headings[6], heading_heights[6];
    };
    const Row rows[] = {
        {16,
         24,
         14,
         23,
         46,
         49,
         52,
         {25.888f, 23.392f, 21.088f, 19.008f, 17.216f, 16},
         {32, 29, 26, 23, 21, 20}},
        {13,
         20,
         11.375f,
         19,
         38,
         39.3125f,
         43,
         {21.034f, 19.006f, 17.134f, 15.444f, 13.988f, 13},
         {26, 23, 21, 19, 17, 16}},
    };
    for (const Row& row : rows) {
        const editor::LiveSizes s = editor::LiveSizes::of(row.size);
        SCOPED_TRACE(row.size);
        EXPECT_EQ(s.line_height, row.line_height);
        EXPECT_FLOAT_EQ(s.code_size, row.code_size);
        EXPECT_EQ(s.code_line_height, row.code_line_height);
        EXPECT_EQ(s.quote_indent, 14);
        EXPECT_EQ(s.callout_icon_room, row.icon_room);
        EXPECT_FLOAT_EQ(s.callout_head_height, row.head_height);
        EXPECT_FLOAT_EQ(s.callout_last_height, row.last_height);
        EXPECT_EQ(s.list_step, row.line_height);
        EXPECT_FLOAT_EQ(s.space_width, 0.27f * row.size);
        EXPECT_FLOAT_EQ(s.marker_width("12. "), 2 * 0.56f * row.size + 2 * 0.27f * row.size);
        for (int level = 1; level <= 6; ++level) {
            EXPECT_FLOAT_EQ(s.heading_size(level), row.headings[level - 1]) << level;
            EXPECT_EQ(s.heading_line_height(level), row.heading_heights[level - 1]) << level;
        }

        // The job takes them.
        const std::string text =
            "# 1\n## 2\n### 3\n#### 4\n##### 5\n###### 6\n```\nc\n```\n"
            "> [!tip] T\n> fim\nx";
        // The caret opens the first heading only. The other headings, the code and the callout are
        // measured closed, which the header and last-line heights below need.
        const LiveLayout layout =
            editor::live_job(dark, text, {.size = row.size, .selection = Selection{0, 0}});
        for (int level = 1; level <= 6; ++level) {
            // Each digit follows a space just once in the text, so this finds the space before the
            // heading's content, and the content is the byte after it.
            const std::size_t line = text.find(std::string(" ") + char('0' + level));
            const auto content = covering(layout.job, line + 1, line + 2);
            EXPECT_EQ(content[0].format.line_height, row.heading_heights[level - 1]) << level;
        }
        const auto code = covering(layout.job, at(text, "c\n"), at(text, "c\n") + 1);
        EXPECT_EQ(code[0].format.line_height, row.code_line_height);
        EXPECT_FLOAT_EQ(code[0].format.font.size, row.code_size);
        const auto title = covering(layout.job, at(text, "T\n"), at(text, "T\n") + 1);
        // The height is optional, so it is dereferenced here for the float comparison; EXPECT_EQ
        // can compare the optional with a number as it is.
        EXPECT_FLOAT_EQ(*title[0].format.line_height, row.head_height);
        const auto last = covering(layout.job, at(text, "fim"), at(text, "fim") + 3);
        EXPECT_FLOAT_EQ(*last[0].format.line_height, row.last_height);
        const auto body = covering(layout.job, text.size() - 1, text.size());
        EXPECT_EQ(body[0].format.line_height, row.line_height);
    }
}

// [SECTION] Every byte once

// The fixtures of the other tests, the sample vault's bodies, and texts with every kind of line.
const std::vector<std::string>& fixtures() {
    // Built on the first call and shared after that. The last text mixes emoji made of several
    // code points, fences of different lengths and a carriage return, where an error between bytes
    // and characters would leave a gap or an overlap.
    static const std::vector<std::string> all = {
        "",
        "\n",
        "\n\n",
        "um **forte** aqui\noutra linha",
        "> [!tip] Dica\n> um **b**\ndois **c**\n```\ncodigo\n```\nseis **d**\n> [!note]\n> fim",
        "antes\n```js\nlet a = 1\nmais",
        "> [!WARNING] Cuidado\n> corpo **x**\n\nfora",
        "> [!note]\n> corpo\n\nfora",
        "  12. item\n\nfora",
        "- [x] feito\n- [ ] a fazer\n\t- tab\n",
        "####### sete",
        "---\n> citado\n>> fundo\n***\n___",
        "# Início\n\nBem-vindo ao Vellumark. Suas notas são arquivos Markdown numa pasta.\n\n"
        "- Abra o [[Plano]] do projeto\n- Veja os recursos em [[Guia rápido]]\n\n## Tarefas\n\n"
        "- [x] Criar o cofre\n- [ ] Escrever a primeira nota\n\n> [!tip] Dica\n"
        "> Aperte Ctrl+P para ver todos os comandos.\n\n#inicio",
        "# Plano\n\n## Etapas\n\n- Primeira etapa de teste ^bloco1\n- Segunda etapa de teste\n\n"
        "Volta para a [[Inicio]]. Referencia de bloco em outra nota: "
        "[[Notas/Propriedades#^bloco-prop]].",
        "## Olá 😀\n[link 🎉](http://a.b) %%🙂%% ==real== ~~não~~ *i* ***bi*** `c` #tag\n"
        "1️⃣ 👍🏽 🇧🇷 ‍\n~~~\n```\n~~~~\nfora ```\n````\n> [!bug]+\n> - item\n>\n"
        "> [!tip] a\nxx\r\n",
    };
    return all;
}

TEST(LiveJob, EveryByteOnceInOrderOnEveryFixture) {
    for (const std::string& text : fixtures()) {
        // Selections are in characters, so the length is converted first; the size in bytes would
        // put the middle caret in the wrong place in accented texts.
        const std::size_t chars = editor::chars_to(text, text.size());
        for (const std::optional<Selection>& selection :
             {std::optional<Selection>(), std::optional(caret(0)), std::optional(caret(chars)),
              std::optional(Selection{0, chars}), std::optional(caret(chars / 2))}) {
            SCOPED_TRACE(text);
            // Matches cut the sections further, so the byte check also covers those splits. Some
            // texts have fewer than two matches, and the current index 1 then lies past the list.
            const LiveLayout layout = lay(text, selection, editor::find_all(text, "a"), 1);
            expect_every_byte_once(layout.job, text);
            // One more than the line feeds: the empty text has one line, and a final line feed
            // starts another. A carriage return does not count.
            std::size_t lines = 1;
            for (char c : text) lines += c == '\n' ? 1 : 0;
            EXPECT_EQ(layout.decos.size(), lines);
        }
    }
}

}  // namespace
