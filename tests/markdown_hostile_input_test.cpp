// Inputs built to make a naive reader take quadratic time: deep nesting, openers that never
// close, a huge table row, a note that is one 4 MiB line. Each must give its exact result
// (and, the reader being linear, in a moment).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codigo.h"
#include "markdown.h"
#include "markdown_spans_reference.h"
#include "span_printing.h"

namespace {

using markdown::Block;
using markdown::LinkKind;
using markdown::Span;

std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t k = 0; k < times; ++k) out += piece;
    return out;
}

Span plain(std::size_t start, std::size_t end) {
    return Span{.start = start, .end = end};
}

TEST(MarkdownHostileInput, FiftyThousandNestedBrackets) {
    constexpr std::size_t n = 50'000;
    const std::string text = repeated("[", n) + "x" + repeated("]", n);
    const std::optional<LinkKind> x = LinkKind::Note{"x"};
    const std::vector<Span> expected = {
        plain(0, n - 2),
        Span{.link = x, .start = n - 2, .end = n, .marker = true},
        Span{.link = x, .start = n, .end = n + 1},
        Span{.link = x, .start = n + 1, .end = n + 3, .marker = true},
        plain(n + 3, 2 * n + 1),
    };
    EXPECT_EQ(markdown::inline_spans(text), expected);

    const auto blocks = markdown::blocks(text);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(std::get<Block::Paragraph>(blocks[0]).text, text);
}

TEST(MarkdownHostileInput, FiftyThousandNestedAsterisks) {
    // Every opener here finds its closer at once, so the literal rules are quick to compare.
    for (const std::string_view mark : {"*", "_", "~", "="}) {
        const std::string text = repeated(mark, 50'000) + "x" + repeated(mark, 50'000);
        EXPECT_EQ(markdown::inline_spans(text), reference::scan(text, 0, text.size())) << mark;
    }
}

// Openers whose closers never come (or are all rejected) leave the whole line plain text.
TEST(MarkdownHostileInput, OpenersThatNeverClose) {
    for (const std::string_view piece : {"*a ", "_a ", "**a ", "~~a ", "==a ", "[a](", "[[a",
                                         "![a](", "![[a", "[a]", "[[a]", "#1 ", "^a ", "*[a](b "}) {
        const std::string text = repeated(piece, 200'000 / piece.size());
        EXPECT_EQ(markdown::inline_spans(text), (std::vector<Span>{plain(0, text.size())}))
            << piece;
    }
}

TEST(MarkdownHostileInput, FourMebibyteLines) {
    constexpr std::size_t size = 4u << 20;
    // A line of well-formed constructs gives the spans of one piece, repeated.
    const std::string piece =
        "**a** [b](c%20d) *e* _f_ [[g|h]] `i` #tag http://j.k ~~l~~ ==m== %%n%% \\* ";
    const std::string line = repeated(piece, size / piece.size());
    markdown::Builder expected;
    for (std::size_t at = 0; at < line.size(); at += piece.size()) {
        for (const Span& span : markdown::inline_spans(piece)) {
            expected.push(at + span.start, at + span.end, span.marker, span.style, span.link);
        }
    }
    EXPECT_EQ(markdown::inline_spans(line), expected.spans());
    const auto blocks = markdown::blocks(line);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(std::get<Block::Paragraph>(blocks[0]).text, line.substr(0, line.size() - 1));

    // A line of openers that never close stays one plain span.
    const std::string hostile = repeated("*a [ ", size / 5);
    EXPECT_EQ(markdown::inline_spans(hostile), (std::vector<Span>{plain(0, hostile.size())}));
    EXPECT_EQ(markdown::blocks(hostile).size(), 1u);

    // Code colouring of a line that is one unclosed string, and of one full of variables.
    EXPECT_EQ(codigo::trechos("js", "'" + repeated("\\'", size / 2)),
              (std::vector<codigo::CodeToken>{{0, size + 1, codigo::TokenKind::String}}));
    EXPECT_EQ(codigo::trechos("sh", repeated("$", size / 4)).size(), size / 4);
}

TEST(MarkdownHostileInput, HundredThousandColumnRow) {
    constexpr std::size_t columns = 100'000;
    const std::string row = "|" + repeated(" a |", columns);
    const std::string text = row + "\n|" + repeated("-|", columns) + "\n" + row + "\n";
    const auto tables = markdown::tables(text);
    ASSERT_EQ(tables.size(), 1u);
    const markdown::Table& table = tables[0];
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.cols(), columns);
    EXPECT_EQ(table.aligns.size(), columns);
    const markdown::Row& body = table.rows[1];
    ASSERT_EQ(body.cells.size(), columns);
    EXPECT_EQ(body.pipes.size(), columns + 1);
    const std::size_t last = columns - 1;
    EXPECT_EQ(body.cells[last],
              (markdown::Cell{"a", body.start + 2 + 4 * last, body.start + 3 + 4 * last}));
    EXPECT_EQ(table.cell_at(body.start + 4 * last + 2), (std::pair{std::size_t{1}, last}));
    EXPECT_EQ(markdown::inline_spans(row), (std::vector<Span>{plain(0, row.size())}));
}

TEST(MarkdownHostileInput, HundredThousandLines) {
    constexpr std::size_t lines = 100'000;
    // Every line of a paragraph with a pipe looks at the next line for a separator.
    const auto paragraph = markdown::blocks(repeated("a | b\n", lines));
    ASSERT_EQ(paragraph.size(), 1u);
    EXPECT_EQ(std::get<Block::Paragraph>(paragraph[0]).text.size(), lines * 6 - 1);
    EXPECT_EQ(markdown::blocks(repeated("> q\n", lines)).size(), 1u);
    EXPECT_EQ(markdown::blocks(repeated("- i\n", lines)).size(), lines);
    EXPECT_EQ(markdown::blocks(repeated("```\n", lines)).size(), lines / 2);
    EXPECT_EQ(markdown::blocks("```\n" + repeated("x\n", lines)).size(), 1u);
    EXPECT_EQ(markdown::tables(repeated("a|b\n-|-\n", lines / 2)).size(), 1u);
}

}  // namespace
