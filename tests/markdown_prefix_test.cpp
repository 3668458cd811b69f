/*
 * Checks how markdown::prefix classifies the start of a line and where it says the content begins.
 * Each table row goes through expect_prefixes, which runs the parser and flattens its variant with
 * describe, so kind, number and offset are compared as one string. The number after @ is a byte
 * offset, while indents are columns.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "markdown.h"

namespace {

using markdown::PrefixKind;

// A one-line picture of a prefix, so that a table of cases reads at a glance.
std::string describe(const markdown::LinePrefix& p) {
    const std::string at = " @" + std::to_string(p.content_start);
    return std::visit(
        [&at](const auto& kind) -> std::string {
            using Kind = std::decay_t<decltype(kind)>;
            // The test must be made at compile time: level, indent, depth and checked exist on
            // some kinds only, so a plain if would not compile for the others.
            if constexpr (std::is_same_v<Kind, PrefixKind::None>) {
                return "none" + at;
            } else if constexpr (std::is_same_v<Kind, PrefixKind::Heading>) {
                return "heading " + std::to_string(kind.level) + at;
            } else if constexpr (std::is_same_v<Kind, PrefixKind::Bullet>) {
                return "bullet " + std::to_string(kind.indent) + at;
            } else if constexpr (std::is_same_v<Kind, PrefixKind::Ordered>) {
                return "ordered " + std::to_string(kind.indent) + at;
            } else if constexpr (std::is_same_v<Kind, PrefixKind::Task>) {
                return std::string(kind.checked ? "task [x] " : "task [ ] ") +
                       std::to_string(kind.indent) + at;
            } else if constexpr (std::is_same_v<Kind, PrefixKind::Quote>) {
                return "quote " + std::to_string(kind.depth) + at;
            } else {
                return "rule" + at;
            }
        },
        p.kind);
}

struct Case {
    std::string line;
    std::string expected;
};

void expect_prefixes(std::initializer_list<Case> cases) {
    for (const auto& [line, expected] : cases) {
        EXPECT_EQ(describe(markdown::prefix(line)), expected) << "line: '" << line << "'";
    }
}

TEST(MarkdownPrefix, Headings) {
    expect_prefixes({
        {"# Title", "heading 1 @2"},
        {"###### six", "heading 6 @7"},
        {"  ## x", "heading 2 @5"},
        {"# ", "heading 1 @2"},
        {"#Title", "none @0"},
        {"####### x", "none @0"},
        {"#\tx", "none @0"},
        {"#", "none @0"},
        {"## # closing #", "heading 2 @3"},
    });
}

// Dashes with spaces between them would also fit a bullet, so the rule has to be tried first. Its
// content offset is the full length of the line, 2 + 10 + 2 = 14 for the padded one.
TEST(MarkdownPrefix, RulesComeBeforeListsAndQuotes) {
    expect_prefixes({
        {"---", "rule @3"},
        {"- - -", "rule @5"},
        {"***", "rule @3"},
        {"_ _ _", "rule @5"},
        {"  ----------  ", "rule @14"},
        {"**", "none @0"},
        {"--", "none @0"},
        {"-*-", "none @0"},
        {"--- x", "none @0"},
    });
}

// The box holds one byte, then a space or the end of the line must follow; otherwise the line
// stays a bullet with the box as content. The two bytes of é fail the first condition and [x]y
// fails the second.
TEST(MarkdownPrefix, BulletsAndTasks) {
    expect_prefixes({
        {"-", "none @0"},
        {"- ", "bullet 0 @2"},
        {"* item", "bullet 0 @2"},
        {"+ item", "bullet 0 @2"},
        {"-item", "none @0"},
        {"- [x]", "task [x] 0 @5"},
        {"- [ ] a", "task [ ] 0 @6"},
        {"- [ ]", "task [ ] 0 @5"},
        {"- [x]y", "bullet 0 @2"},
        {"* [é] a", "bullet 0 @2"},
        {"+ [?] a", "task [x] 0 @6"},
        {"- [X] a", "task [x] 0 @6"},
        {"- [-] a", "task [x] 0 @6"},
        {"- [x", "bullet 0 @2"},
    });
}

TEST(MarkdownPrefix, NumberedItems) {
    expect_prefixes({
        {"1.", "none @0"},
        {"1. ", "ordered 0 @3"},
        {"1) a", "ordered 0 @3"},
        {"123456789. a", "ordered 0 @11"},
        {"1234567890. a", "none @0"},
        {"1.a", "none @0"},
        {"a. b", "none @0"},
    });
}

// A tab adds four columns wherever it stands, with no rounding to a tab stop: two spaces and a tab
// make 6 columns but only 3 bytes, so the content is at 5.
TEST(MarkdownPrefix, IndentCountsTabsAsFourColumns) {
    expect_prefixes({
        {"\t- a", "bullet 4 @3"},
        {"  \t- a", "bullet 6 @5"},
        {"   3. a", "ordered 3 @6"},
        {"\t\t- [ ] a", "task [ ] 8 @8"},
        // U+00A0 is white space of two bytes and one column.
        {"\u00a0- a", "bullet 1 @4"},
    });
}

// Each > takes at most one space after it, so a second space belongs to the content and > > x
// starts at 4.
TEST(MarkdownPrefix, Quotes) {
    expect_prefixes({
        {">", "quote 1 @1"},
        {"> a", "quote 1 @2"},
        {">>x", "quote 2 @2"},
        {"> > x", "quote 2 @4"},
        {"  > a", "quote 1 @4"},
        {"> [!NOTE] Title", "quote 1 @2"},
        {">  two spaces", "quote 1 @2"},
    });
}

TEST(MarkdownPrefix, BlankAndPlainLines) {
    expect_prefixes({
        {"", "none @0"},
        {"   \t", "none @0"},
        {"plain text", "none @0"},
        {"| a | b |", "none @0"},
    });
}

}  // namespace
