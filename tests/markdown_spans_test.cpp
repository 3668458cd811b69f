/*
 * Pins down the inline scanner in two ways: hand-written cases compare its spans with a printed
 * picture, and the same texts, then thousands of random ones, are compared with the reference
 * scanner. Further tests cover link targets, the merging in Builder, and scans over part of a text
 * with inherited style and link. Those last ones pass in a Builder of their own, to which scan
 * appends its spans.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "markdown.h"
#include "markdown_spans_reference.h"
#include "span_printing.h"

namespace {

using markdown::LinkKind;
using markdown::Span;
using markdown::SpanStyle;

// In the pictures each span stands between « and », then m for a marker, letters or signs for the
// style, and after the arrow N, U or T with the target of a note, address or tag.
std::string spans_of(std::string_view text) {
    return describe(text, markdown::inline_spans(text));
}

TEST(MarkdownSpans, ConstructsCoverTheirRanges) {
    struct Case {
        std::string text;
        std::string spans;
    };
    // Neighbouring runs with equal attributes print as one. In ** a** the white space after the
    // opener rules it out, the two stars at the end have nothing after them to enclose, and the
    // whole text comes out as a single plain span.
    const Case cases[] = {
        // Emphasis, strike and highlight.
        {"**a**", "«**»m «a»b «**»m"},
        {"***a***", "«***»m «a»bi «***»m"},
        {"**a *b* c**", "«**»m «a »b «*»mb «b»bi «*»mb « c»b «**»m"},
        {"__a__ ~~s~~ ==h==", "«__»m «a»b «__»m « » «~~»m «s»s «~~»m « » «==»m «h»h «==»m"},
        {"*é*", "«*»m «é»i «*»m"},
        {"(_a_)", "«(» «_»m «a»i «_»m «)»"},
        {"2*3*4", "«2» «*»m «3»i «*»m «4»"},
        {"_a_b", "«_»m «a»i «_»m «b»"},
        {"snake_case_name", "«snake_case_name»"},
        {"a_b_", "«a_b_»"},
        {"** a**", "«** a**»"},
        {"**a **", "«**a **»"},
        {"****", "«****»"},
        {"*a**b*", "«*»m «a**b»i «*»m"},
        {"* a*", "«* a*»"},
        // Escapes, code and comments.
        {"a \\* b", "«a » «\\»m «* b»"},
        {"\\a", "«\\a»"},
        {"`**x**`", "«`»m «**x**»c «`»m"},
        {"``x``", "«``»m «x» «``»m"},
        {"`a", "«`a»"},
        {"%%nota%%", "«%%nota%%»m%"},
        {"a %%b%%c", "«a » «%%b%%»m% «c»"},
        {"%%a%", "«%%a%»"},
        // Wikilinks and embeds.
        {"[[Nota|texto]]", "«[[Nota|»m→N:Nota «texto»→N:Nota «]]»m→N:Nota"},
        {"[[a\\|b]]", "«[[a\\|»m→N:a «b»→N:a «]]»m→N:a"},
        {"[[a\\|b|c]]", "«[[a\\|b|»m→N:a\\|b «c»→N:a\\|b «]]»m→N:a\\|b"},
        {"[[Nota]]", "«[[»m→N:Nota «Nota»→N:Nota «]]»m→N:Nota"},
        {"[[a|]]", "«[[a|]]»m→N:a"},
        {"[[**a**]]", "«[[»m→N:**a** «**a**»→N:**a** «]]»m→N:**a**"},
        {"a ![[img.png]]", "«a » «![[»m→N:img.png «img.png»→N:img.png «]]»m→N:img.png"},
        {"[[]]", "«[[]]»"},
        {"[[a[b]]", "«[[a[b]]»"},
        {"[[[a]]", "«[» «[[»m→N:a «a»→N:a «]]»m→N:a"},
        // Markdown links and images.
        {"[rótulo](Minha%20nota.md)",
         "«[»m→N:Minha nota.md «rótulo»→N:Minha nota.md «](Minha%20nota.md)»m→N:Minha nota.md"},
        {"[a](https://x.y/%20)",
         "«[»m→U:https://x.y/%20 «a»→U:https://x.y/%20 "
         "«](https://x.y/%20)»m→U:https://x.y/%20"},
        {"[m](mailto:a@b.c)",
         "«[»m→U:mailto:a@b.c «m»→U:mailto:a@b.c «](mailto:a@b.c)»m→U:mailto:a@b.c"},
        {"![alt](pic.png)", "«![»m→N:pic.png «alt»→N:pic.png «](pic.png)»m→N:pic.png"},
        {"[a [b](c)", "«[a » «[»m→N:c «b»→N:c «](c)»m→N:c"},
        {"[*a*](b c)", "«[*»m→N:b c «a»i→N:b c «*](b c)»m→N:b c"},
        {"[a](b))", "«[»m→N:b «a»→N:b «](b)»m→N:b «)»"},
        {"[](x)", "«[](x)»m→N:x"},
        {"[a](b", "«[a](b»"},
        // Bare addresses, tags and block ids.
        {"ver http://x.y/p. z", "«ver » «http://x.y/p.»→U:http://x.y/p. « z»"},
        {"(https://a.b/c)", "«(» «https://a.b/c»→U:https://a.b/c «)»"},
        {"xhttp://a<b", "«x» «http://a»→U:http://a «<b»"},
        {"[http://a.b](c)", "«[»m→N:c «http://a.b»→N:c «](c)»m→N:c"},
        {"#tag", "«#tag»→T:tag"},
        {"a #a/b-c_d.", "«a » «#a/b-c_d»→T:a/b-c_d «.»"},
        {"#123", "«#123»"},
        {"#1a", "«#1a»→T:1a"},
        {"a#b", "«a#b»"},
        {"# x", "«# x»"},
        {"[#x](y)", "«[»m→N:y «#x»→N:y «](y)»m→N:y"},
        {"texto ^abc-1", "«texto » «^abc-1»^"},
        {"texto ^abc-1 ", "«texto ^abc-1 »"},
        {"texto ^a b", "«texto ^a b»"},
        {"^", "«^»"},
        {"a^b", "«a^b»"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(spans_of(c.text), c.spans) << "text: " << c.text;
        // The reference must give the same spans as the scanner here, so the table checks it too
        // before the random test relies on it.
        EXPECT_EQ(markdown::inline_spans(c.text), reference::scan(c.text, 0, c.text.size()))
            << "text: " << c.text;
    }
}

// Percent codes are decoded in note targets, and an incomplete one such as %2 stays as it is. A
// target with :// in it or a lower-case mailto: at its start is an address and keeps its text.
TEST(MarkdownSpans, LinkTargetsOfMarkdownLinks) {
    EXPECT_EQ(markdown::link_of_target("Minha%20nota.md"),
              LinkKind(LinkKind::Note{"Minha nota.md"}));
    EXPECT_EQ(markdown::link_of_target("a%2"), LinkKind(LinkKind::Note{"a%2"}));
    EXPECT_EQ(markdown::link_of_target("ftp://x/%20"), LinkKind(LinkKind::Url{"ftp://x/%20"}));
    EXPECT_EQ(markdown::link_of_target("mailto:a%40b"), LinkKind(LinkKind::Url{"mailto:a%40b"}));
    EXPECT_EQ(markdown::link_of_target("Mailto:a"), LinkKind(LinkKind::Note{"Mailto:a"}));
    // Equal text is not enough: a note and a tag are different links even when both hold a.
    EXPECT_NE(LinkKind(LinkKind::Note{"a"}), LinkKind(LinkKind::Tag{"a"}));
}

// A run joins the one before it when it starts where that one ended and marker flag, style and
// link are all equal. Nine pushes leave six ranges: one is empty and two are merged.
TEST(MarkdownSpans, BuilderMergesContiguousEqualRuns) {
    markdown::Builder builder;
    const std::optional<LinkKind> note = LinkKind::Note{"n"};
    builder.push(0, 2, false, {}, std::nullopt);
    builder.push(2, 4, false, {}, std::nullopt);         // merged
    builder.push(4, 4, true, {}, std::nullopt);          // empty: dropped
    builder.push(4, 5, false, {}, note);                 // another link
    builder.push(5, 6, false, {}, note);                 // merged
    builder.push(6, 7, false, {}, LinkKind::Note{"o"});  // another target
    builder.push(7, 8, true, {}, std::nullopt);
    builder.push(8, 9, true, {.bold = true}, std::nullopt);    // another style
    builder.push(10, 11, true, {.bold = true}, std::nullopt);  // not contiguous
    const std::vector<std::pair<std::size_t, std::size_t>> expected = {{0, 4}, {4, 6}, {6, 7},
                                                                       {7, 8}, {8, 9}, {10, 11}};
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (const Span& span : builder.spans()) ranges.emplace_back(span.start, span.end);
    EXPECT_EQ(ranges, expected);
}

TEST(MarkdownSpans, RangesAndInheritedAttributes) {
    markdown::Builder builder;
    markdown::scan("abc", 1, 1, {}, std::nullopt, builder);
    markdown::scan("abc", 2, 1, {}, std::nullopt, builder);
    EXPECT_TRUE(builder.spans().empty());

    // The character before the range still counts: no tag after a letter, no emphasis inside a
    // word with underscores.
    EXPECT_EQ(describe("a#b c", reference::scan("a#b c", 1, 3)), "«#b»");
    // Each range starts after the character that decides: the a before # and before _ forbids a
    // tag and emphasis, the space before ^ allows a block id.
    for (const auto& [text, from] : {std::pair{"a#b c", 1}, {"a_b_", 1}, {"- ^id", 2}}) {
        markdown::Builder part;
        markdown::scan(text, from, std::string_view(text).size(), {}, std::nullopt, part);
        EXPECT_EQ(part.spans(), reference::scan(text, from, std::string_view(text).size())) << text;
    }
    EXPECT_EQ(describe("a _b_", markdown::inline_spans("a _b_", 2)), "«_»m «b»i «_»m");

    // A block id must end where the whole text ends, trailing white space aside.
    const std::string id = "x ^id \n";
    markdown::Builder ids;
    // The range ends at 5, and so does the text once the space and the line break are trimmed.
    markdown::scan(id, 0, 5, {}, std::nullopt, ids);
    EXPECT_EQ(describe(id, ids.spans()), "«x » «^id»^");
    markdown::Builder short_range;
    // The range is the same five bytes, but now the text ends at 10, so the id is left plain.
    markdown::scan("x ^id more", 0, 5, {}, std::nullopt, short_range);
    EXPECT_EQ(describe("x ^id more", short_range.spans()), "«x ^id»");

    // An inherited link rules out tags and addresses; the inherited style reaches every span.
    const std::string text = "x **y** #t http://a";
    markdown::Builder inherited;
    markdown::scan(text, 0, text.size(), {.strike = true}, LinkKind::Note{"n"}, inherited);
    EXPECT_EQ(describe(text, inherited.spans()),
              "«x »s→N:n «**»ms→N:n «y»bs→N:n «**»ms→N:n « #t http://a»s→N:n");

    // A closer beyond the range does not count.
    markdown::Builder cut;
    // The first range stops before the star at 2 and the second before the last bracket at 8. Both
    // go into one builder; they do not touch, so they stay two spans.
    markdown::scan("*a* [[b]]", 0, 2, {}, std::nullopt, cut);
    markdown::scan("*a* [[b]]", 4, 8, {}, std::nullopt, cut);
    EXPECT_EQ(describe("*a* [[b]]", cut.spans()), "«*a» «[[b]»");
}

// Random texts from the pieces that the rules look at, scanned whole and in random parts with
// random inherited attributes, give exactly the spans of the literal rules.
TEST(MarkdownSpans, SameSpansAsTheLiteralRules) {
    // Besides the marks there are characters that try the classes used by the rules: white space
    // of two and three bytes, a digit outside ASCII, letters of two and three bytes. The space is
    // listed twice, so it is drawn more often.
    const std::vector<std::string> pieces = {
        "*",       "**",  "_",  "~~",     "~",      "==", "=",  "[",   "]",       "(",
        ")",       "[[",  "]]", "](",     "!",      "|",  "\\", "\\|", "`",       "%%",
        "%",       "#",   "^",  " ",      " ",      "a",  "b1", "h",   "http://", "https://x",
        "mailto:", "://", "é",  "\u00a0", "\u3000", "-",  "/",  "1",   "\u0663",  "\t",
        "\n",      ".",   ",",  "<",      "x%20y",  "日"};
    std::mt19937 random(20261221);
    // Both ends are included, hence the size minus one wherever an index is drawn.
    auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n)(random);
    };
    const std::vector<std::optional<LinkKind>> links = {std::nullopt, LinkKind::Note{"n"},
                                                        LinkKind::Url{"u"}};
    for (int round = 0; round < 40000; ++round) {
        std::string text;
        const std::size_t count = 1 + pick(23);
        for (std::size_t k = 0; k < count; ++k) text += pieces[pick(pieces.size() - 1)];

        ASSERT_EQ(markdown::inline_spans(text), reference::scan(text, 0, text.size()))
            << "text: " << text << "\nspans: " << spans_of(text)
            << "\nrules: " << describe(text, reference::scan(text, 0, text.size()));

        std::vector<std::size_t> boundaries;
        for (std::size_t at = 0; at <= text.size(); ++at) {
            // A byte of the form 10xxxxxx continues a UTF-8 character, so é gives the boundaries 0
            // and 2 and a range cannot cut it in half.
            if (at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
                boundaries.push_back(at);
            }
        }
        std::size_t from = boundaries[pick(boundaries.size() - 1)];
        std::size_t to = boundaries[pick(boundaries.size() - 1)];
        if (from > to) std::swap(from, to);
        // Bold is set in about half of the rounds and comment in a quarter. Values in a braced
        // list are evaluated from left to right, so the draws keep their order.
        const SpanStyle style{.bold = pick(1) == 1, .comment = pick(3) == 0};
        // With a note or an address inherited, bare addresses and tags are off; the empty choice
        // leaves them on.
        const auto& link = links[pick(links.size() - 1)];
        markdown::Builder part;
        markdown::scan(text, from, to, style, link, part);
        ASSERT_EQ(part.spans(), reference::scan(text, from, to, style, link))
            << "text: " << text << " from " << from << " to " << to;
    }
}

}  // namespace
