/*
 * Turns each block the reader finds into one line of text and compares the whole list with the
 * expected one, so that kind, order and content are checked together. read() runs markdown::blocks
 * over the text and hands each block to describe(), which picks the wording by the block's type.
 * The tests of lines, tables, callout titles and word counts call their functions directly. No
 * state is shared between tests, so each can run alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "markdown.h"

namespace {

using markdown::Block;

// One line per block, so that a whole note's reading can be compared at once.
std::string describe(const Block& block) {
    // Only headings, paragraphs, items and quotes print a line number, so the expected strings say
    // nothing of where code, tables, embeds and rules begin. The last branch takes whatever type
    // is not named before it: a new kind of block would print as "rule" until it gets a branch
    // here.
    return std::visit(
        [](const auto& b) -> std::string {
            using Kind = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<Kind, Block::Heading>) {
                return "heading " + std::to_string(b.level) + " line " + std::to_string(b.line) +
                       ": " + b.text;
            } else if constexpr (std::is_same_v<Kind, Block::Paragraph>) {
                return "paragraph line " + std::to_string(b.line) + ": " + b.text;
            } else if constexpr (std::is_same_v<Kind, Block::ListItem>) {
                return "item line " + std::to_string(b.line) + " '" + b.marker + "': " + b.text;
            } else if constexpr (std::is_same_v<Kind, Block::Quote>) {
                std::string out = "quote line " + std::to_string(b.line);
                // A callout prints its brackets even when the title is empty, as in [tip|], which
                // tells it apart from a plain quote. Each body line has its own angle brackets, so
                // an empty line still shows, as <>.
                if (b.callout) out += " [" + b.callout->type + "|" + b.callout->title + "]";
                for (const auto& line : b.lines) out += " <" + line + ">";
                return out;
            } else if constexpr (std::is_same_v<Kind, Block::Code>) {
                return "code (" + b.lang + "): " + b.content;
            } else if constexpr (std::is_same_v<Kind, Block::Table>) {
                // The header counts as a row and the separator does not: a header, a separator and
                // one body line print "table of 2 rows".
                return "table of " + std::to_string(b.rows.size()) + " rows";
            } else if constexpr (std::is_same_v<Kind, Block::Embed>) {
                return "embed: " + b.target;
            } else {
                return "rule";
            }
        },
        block);
}

std::vector<std::string> read(std::string_view text) {
    std::vector<std::string> out;
    for (const auto& block : markdown::blocks(text)) out.push_back(describe(block));
    return out;
}

using Lines = std::vector<std::string>;

TEST(MarkdownLines, CarriageReturnsAndTheFinalLineFeed) {
    // Starts are byte offsets into the original text, carriage returns included: "a\r\n" takes 3
    // bytes, so "b" starts at 3, and "c" at 7 after "b\r\n" and the lone "\n". The last "\r" is
    // dropped from the line's text though no line feed follows it.
    const auto lines = markdown::split_lines("a\r\nb\r\n\nc\r");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "a");
    EXPECT_EQ(lines[1].text, "b");
    EXPECT_EQ(lines[1].start, 3u);
    EXPECT_EQ(lines[2].text, "");
    EXPECT_EQ(lines[3].text, "c");
    EXPECT_EQ(lines[3].start, 7u);
    EXPECT_TRUE(markdown::split_lines("").empty());
    // A final line feed ends its line and does not open another, so "\n" alone is one empty line
    // and "x\n" is one line.
    EXPECT_EQ(markdown::split_lines("x\n").size(), 1u);
    EXPECT_EQ(markdown::split_lines("\n").size(), 1u);
}

TEST(MarkdownBlocks, EveryKindInOneNote) {
    const std::string note =
        "# Title #\n"
        "\n"
        "First line  \n"
        "  second line\n"
        "- item\n"
        "  2. numbered\n"
        "- [x] done\n"
        "***\n"
        "![[img.png|300]]\n"
        "```python {x}\n"
        "print(1)\n"
        "\n"
        "```\n"
        "| a | b |\n"
        "|---|---|\n"
        "| 1 | 2 |\n"
        "> quoted\n"
        ">> nested\n";
    // Line numbers start at 0. The heading keeps its closing "#", while paragraph lines lose the
    // spaces at both ends. The code ends in a line feed because its second line is blank:
    // "print(1)" and "" are joined by one. Only the first ">" of a nested quote is taken off.
    EXPECT_EQ(read(note), (Lines{
                              "heading 1 line 0: Title #",
                              "paragraph line 2: First line\nsecond line",
                              "item line 4 '-': item",
                              "item line 5 '2.': numbered",
                              "item line 6 '- [x]': done",
                              "rule",
                              "embed: img.png|300",
                              "code (python): print(1)\n",
                              "table of 2 rows",
                              "quote line 16 <quoted> <> nested>",
                          }));
}

TEST(MarkdownBlocks, EmptyTextHasNoBlocks) {
    EXPECT_TRUE(markdown::blocks("").empty());
    EXPECT_TRUE(markdown::blocks("\n  \n\t\n").empty());
}

TEST(MarkdownBlocks, CrlfParagraphJoinsWithLineFeed) {
    EXPECT_EQ(read("a\r\nb\r\n"), (Lines{"paragraph line 0: a\nb"}));
}

TEST(MarkdownBlocks, ParagraphStopsBeforeOtherBlocks) {
    EXPECT_EQ(read("a\n~~~\ncode\n~~~"), (Lines{"paragraph line 0: a", "code (): code"}));
    EXPECT_EQ(read("a\n```\ncode\n```"), (Lines{"paragraph line 0: a", "code (): code"}));
    EXPECT_EQ(read("a\n# h"), (Lines{"paragraph line 0: a", "heading 1 line 1: h"}));
    EXPECT_EQ(read("a\n![[x]]"), (Lines{"paragraph line 0: a", "embed: x"}));
    EXPECT_EQ(read("a\n- b"), (Lines{"paragraph line 0: a", "item line 1 '-': b"}));
    EXPECT_EQ(read("a\n> b"), (Lines{"paragraph line 0: a", "quote line 1 <b>"}));
    // The header line ends the paragraph only because the line after it is a separator, so the
    // reader has to look one line ahead. With no body line the table still has its header, hence 1
    // row.
    EXPECT_EQ(read("a\nx | y\n--|--"), (Lines{"paragraph line 0: a", "table of 1 rows"}));
    // A pipe alone does not end a paragraph; nor does a pipe followed by no separator.
    EXPECT_EQ(read("a\nx | y\nz"), (Lines{"paragraph line 0: a\nx | y\nz"}));
}

TEST(MarkdownBlocks, FencesCloseOnlyOnAMatchingRun) {
    // Four lines look like the end of the fence and only the last is: "~~~" is the other
    // character, "``" is shorter than the opening run, "``` x" has text after it, and "````"
    // closes since a longer run is accepted.
    EXPECT_EQ(read("```sh\nls\n~~~\n``\n``` x\n````\nafter"),
              (Lines{"code (sh): ls\n~~~\n``\n``` x", "paragraph line 6: after"}));
    EXPECT_EQ(read("````\na\n```\n````"), (Lines{"code (): a\n```"}));
    // Indentation before either fence, spaces after the closing one and a space before the
    // language make no difference.
    EXPECT_EQ(read("  ~~~~ Rust\nlet x;\n  ~~~~~  "), (Lines{"code (Rust): let x;"}));
}

TEST(MarkdownBlocks, UnclosedFenceTakesTheRestOfTheText) {
    // Blank lines inside the code are kept, but the text's final line feed is not part of the
    // content.
    EXPECT_EQ(read("```js\na\n\n# not a heading\n"), (Lines{"code (js): a\n\n# not a heading"}));
    EXPECT_EQ(read("```"), (Lines{"code (): "}));
}

TEST(MarkdownBlocks, Embeds) {
    // The line opens with "![[" and ends with "]]", yet it is a paragraph: an embed must be the
    // only thing on its line, spaces around it aside.
    EXPECT_EQ(read("![[a]] ![[b]]"), (Lines{"paragraph line 0: ![[a]] ![[b]]"}));
    EXPECT_EQ(read("  ![[img.png|300]]  "), (Lines{"embed: img.png|300"}));
    EXPECT_EQ(read("![[]]"), (Lines{"embed: "}));
    // An embed line is tested before a table.
    EXPECT_EQ(read("![[a|b]]\n|---|"), (Lines{"embed: a|b", "paragraph line 1: |---|"}));
}

TEST(MarkdownBlocks, CalloutsTakeTheirTypeAndTitle) {
    // The type is lowercased, the fold mark is dropped, and the title line is not repeated among
    // the body lines.
    EXPECT_EQ(read("> [!NOTE]- Title\n> body"), (Lines{"quote line 0 [note|Title] <body>"}));
    EXPECT_EQ(read("> [!tip]"), (Lines{"quote line 0 [tip|]"}));
    // Without the closing bracket there is no callout, and the text stays as an ordinary quoted
    // line.
    EXPECT_EQ(read("> [!tip"), (Lines{"quote line 0 <[!tip>"}));
    // Lowercasing has to reach beyond ASCII, a run of fold marks is dropped whole, and no space is
    // needed after ">".
    EXPECT_EQ(read(">[!ÉCLAIR]+-  Um título \n>\n> b"),
              (Lines{"quote line 0 [éclair|Um título] <> <b>"}));
    EXPECT_EQ(read("> [!]"), (Lines{"quote line 0 [|]"}));
}

TEST(MarkdownBlocks, QuotesHaveNoLazyContinuation) {
    EXPECT_EQ(read("> a\nb"), (Lines{"quote line 0 <a>", "paragraph line 1: b"}));
    // An indented ">" continues the quote, while a blank line ends it, so the ">" after it opens a
    // second block.
    EXPECT_EQ(read("> a\n  > b\n\n> c"), (Lines{"quote line 0 <a> <b>", "quote line 3 <c>"}));
}

TEST(MarkdownBlocks, ListItemsAreOneLineEach) {
    EXPECT_EQ(read("- a\n  continued"),
              (Lines{"item line 0 '-': a", "paragraph line 1: continued"}));
    // Read without describe(), which does not print the kind. The item's text keeps its trailing
    // spaces, unlike a paragraph's lines.
    const auto items = markdown::blocks("- a\n\t- [ ] b  ");
    ASSERT_EQ(items.size(), 2u);
    const auto& nested = std::get<Block::ListItem>(items[1]);
    EXPECT_EQ(nested.marker, "- [ ]");
    EXPECT_EQ(nested.text, "b  ");
    EXPECT_EQ(nested.kind, markdown::PrefixKind(markdown::PrefixKind::Task{false, 4}));
}

TEST(MarkdownBlocks, TableHeaderNeedsNoPrefixButBodyRowsMayHaveOne) {
    // A list prefix wins over a table header, which leaves the separator with no header above it,
    // and it reads as a paragraph.
    EXPECT_EQ(read("- a | b\n|---|---|"),
              (Lines{"item line 0 '-': a | b", "paragraph line 1: |---|---|"}));
    // Once the table has begun, a line with a list prefix is still a row as long as it has a pipe;
    // "after" has none and ends the table.
    EXPECT_EQ(read("a | b\n---|---\n- c | d\nafter"),
              (Lines{"table of 2 rows", "paragraph line 3: after"}));
}

TEST(MarkdownBlocks, TablesSkipFencedCode) {
    const std::string text = "```\na | b\n--|--\n```\nx | y\n--|--\n1 | 2\n";
    const auto found = markdown::tables(text);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].start, text.find("x | y"));
    EXPECT_EQ(found[0].rows.size(), 2u);
}

TEST(MarkdownCallouts, DisplayedTitle) {
    // An empty title falls back on the type, with its first letter raised and the rest lowered; a
    // given title is returned as it is.
    EXPECT_EQ(markdown::titulo_exibido("WARNING", ""), "Warning");
    EXPECT_EQ(markdown::titulo_exibido("note", "Veja"), "Veja");
    EXPECT_EQ(markdown::titulo_exibido("faq", ""), "Faq");
    EXPECT_EQ(markdown::titulo_exibido("", ""), "");
    EXPECT_EQ(markdown::titulo_exibido("ÉTÉ", ""), "Été");
    // Upper-casing may give more than one character.
    EXPECT_EQ(markdown::titulo_exibido("ßx", ""), "SSx");
}

TEST(MarkdownCallouts, TitleAfterTheType) {
    EXPECT_EQ(markdown::titulo_do_callout("- Title "), "Title");
    // The whole leading run of "+" and "-" goes, but the dash inside the title stays. In the next
    // case a space comes before the dash, so there is no run to drop and "-x" is kept.
    EXPECT_EQ(markdown::titulo_do_callout("+-+ a - b"), "a - b");
    EXPECT_EQ(markdown::titulo_do_callout(" -x"), "-x");
    EXPECT_EQ(markdown::titulo_do_callout("--"), "");
    EXPECT_EQ(markdown::titulo_do_callout(""), "");
}

TEST(MarkdownWordCount, Cases) {
    // A point or comma joins digits, so "3.14" is one word, but a point between letters splits
    // "a.b" in two, and so do two points in "1..2". Apostrophes and hyphens join letters. Each
    // Chinese or Japanese character counts by itself: "abc日本" is 1 + 2. A dash standing alone is
    // no word, and an invalid byte separates the words beside it.
    const std::pair<std::string, std::size_t> cases[] = {
        {"", 0},
        {"don't stop", 2},
        {"3.14 e 1,000", 3},
        {"foo-bar", 1},
        {"abc日本", 3},
        {"a \u2014 b", 2},
        {"it\u2019s", 1},
        {"a.b", 2},
        {".5", 1},
        {"1.", 1},
        {"1..2", 2},
        {"v1.2.3", 1},
        {"ação, coração!", 2},
        {"  \n\t ", 0},
        {"ひらがなカタカナ", 8},
        {"x\xff"
         "y",
         2},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(markdown::word_count(text), expected) << "text: '" << text << "'";
    }
}

}  // namespace
