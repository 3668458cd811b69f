/*
 * Checks editing helpers that run right after a keystroke has reached the buffer, plus the text
 * search. The typing tables write the caret as a bar: at_bar turns such a string into a buffer and
 * a caret, the helper edits that buffer in place, and with_bar puts the bar back so the outcome
 * compares as one string. Carets count characters while search matches count bytes, so non-ASCII
 * rows tell the two units apart.
 */
#include <gtest/gtest.h>

#include <string>

#include "editor.h"

namespace {

// A buffer with "|" for the caret, as the widget leaves it just after the key.
struct Typed {
    std::string buffer;
    std::size_t caret;
};

// The bar is found as a byte offset and then converted, so "é|" gives bar 2 but caret 1. The
// string must contain a bar, and the first one is taken as the caret.
Typed at_bar(std::string_view marked) {
    const std::size_t bar = marked.find('|');
    std::string buffer(marked.substr(0, bar));
    buffer += marked.substr(bar + 1);
    return {buffer, editor::chars_to(buffer, bar)};
}

std::string with_bar(const std::string& buffer, std::size_t caret) {
    std::string marked = buffer;
    marked.insert(editor::byte_of(buffer, caret), "|");
    return marked;
}

// ---- List continuation

TEST(ContinueList, ContinuesEndsOrLeavesTheLine) {
    struct Case {
        std::string before, after;  // empty `after`: nothing changes
    };
    // Each buffer already holds the newline from Enter. An item with text repeats its marker, with
    // numbers counted up (9 becomes 10) and a ticked box reopened; an item without text loses its
    // whole line, which ends the list. Headings, rules, fenced code and the twenty-digit number
    // stay as they are.
    const Case cases[] = {
        {"- item\n|", "- item\n- |"},
        {"* item\n|tail", "* item\n* |tail"},
        {"+   item\n|", "+   item\n+ |"},
        {"- \n|", "|"},
        {"texto\n- \n|", "texto\n|"},
        {"  3. três\n|", "  3. três\n  4. |"},
        {"9) nove\n|", "9) nove\n10) |"},
        {"\t- tab\n|", "\t- tab\n\t- |"},
        {"- [x] feita\n|", "- [x] feita\n- [ ] |"},
        {"* [ ] aberta\n|", "* [ ] aberta\n* [ ] |"},
        {"- [ ] \n|", "|"},
        {"> citação\n|", "> citação\n> |"},
        {"> > fundo\n|", "> > fundo\n> > |"},
        {">> colado\n|", ">> colado\n> > |"},
        {"> \n|", "|"},
        {"- é€😀\n|", "- é€😀\n- |"},
        {"# Título\n|", ""},
        {"---\n|", ""},
        {"texto\n|", ""},
        {"\n|", ""},
        {"```\n- dentro\n|", ""},
        {"12345678901234567890. vinte\n|", ""},
        {"- item|", ""},
        {"|", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        Typed typed = at_bar(c.before);
        // Copied first because continue_list edits the buffer it is given, and the unchanged rows
        // need the old text to compare with.
        const std::string original = typed.buffer;
        const editor::ListContinuation result = editor::continue_list(typed.buffer, typed.caret);
        if (c.after.empty()) {
            EXPECT_FALSE(result.changed);
            EXPECT_EQ(typed.buffer, original);
        } else {
            EXPECT_TRUE(result.changed);
            EXPECT_EQ(with_bar(typed.buffer, result.caret), c.after);
        }
    }
}

// ---- Pairing

TEST(AutoPair, PairsOnlyWhereNothingFollowsAndStepsOverClosers) {
    struct Case {
        std::string before;  // the typed character is already in, before "|"
        std::string typed;
        std::string after;
    };
    // A typed closer that meets its twin is stepped over by removing one of them: "a)|)" becomes
    // "a)|". Openers pair before spaces, closers or the end, but not before a word.
    const Case cases[] = {
        {"(|", "(", "(|)"},
        {"[|", "[", "[|]"},
        {"{|", "{", "{|}"},
        {"(|palavra", "(", "(|palavra"},
        {"(| fim", "(", "(|) fim"},
        {"(|\u00a0fim", "(", "(|)\u00a0fim"},
        {"((|)", "(", "((|))"},
        {"(|]", "(", "(|)]"},
        {"(|\n", "(", "(|)\n"},
        {"a)|)", ")", "a)|"},
        {"a]|]", "]", "a]|"},
        {"a}|", "}", "a}|"},
        {"a)|b", ")", "a)|b"},
        {"\"|", "\"", "\"|\""},
        {"\"a\"|\"", "\"", "\"a\"|"},
        {"\"|a", "\"", "\"|a"},
        {"`|", "`", "`|`"},
        {"`a`|`", "`", "`a`|"},
        {"``|`", "`", "``|"},
        {"```|", "`", "```|"},
        {"  ```|", "`", "  ```|"},
        {"ab ``|", "`", "ab ``|`"},
        {"é|", "é", "é|"},
        {"x|", "x", "x|"},
        {"((|", "((", "((|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before + " + " + c.typed);
        Typed typed = at_bar(c.before);
        const std::size_t caret = typed.caret;
        editor::auto_pair(typed.buffer, caret, c.typed);
        EXPECT_EQ(with_bar(typed.buffer, caret), c.after);
    }
}

TEST(AutoPair, TypingAFenceLeavesThreeBackticks) {
    std::string buffer;
    // Round one pairs "`" into "``". Round two makes "``|`" and steps over the closer, leaving
    // "``". Round three gives "```|", which is not paired, so three remain rather than four or
    // six.
    for (int i = 1; i <= 3; ++i) {
        buffer.insert(static_cast<std::size_t>(i - 1), "`");  // the widget's insertion
        editor::auto_pair(buffer, static_cast<std::size_t>(i), "`");
    }
    EXPECT_EQ(buffer, "```");
}

// ---- Find

std::vector<std::string> found_texts(std::string_view text, std::string_view query) {
    std::vector<std::string> found;
    for (const editor::Match& m : editor::find_all(text, query)) {
        found.emplace_back(text.substr(m.start, m.end - m.start));
    }
    return found;
}

TEST(FindAll, LiteralCaseInsensitiveLeftmostMatches) {
    using Texts = std::vector<std::string>;
    EXPECT_TRUE(editor::find_all("texto", "").empty());
    EXPECT_EQ(found_texts("Ação, AÇÃO e ação.", "ação"), (Texts{"Ação", "AÇÃO", "ação"}));
    EXPECT_EQ(found_texts("a.b axb a.b", "a.b"), (Texts{"a.b", "a.b"}));
    EXPECT_EQ(found_texts("(x)* [y] $z \\d", "(x)*"), Texts{"(x)*"});
    EXPECT_EQ(found_texts("a\\d1", "\\d"), Texts{"\\d"});
    EXPECT_EQ(editor::find_all("aaa", "aa"), (std::vector<editor::Match>{{0, 2}}));
    // Offsets are half-open byte ranges: "é" takes 2 bytes and the emoji 4, so the second match
    // starts at 6.
    EXPECT_EQ(editor::find_all("é😀É", "é"), (std::vector<editor::Match>{{0, 2}, {6, 8}}));
    EXPECT_TRUE(editor::find_all("texto", "\xff").empty());
}

TEST(FindAll, StopsAtTwoThousandInTextOrder) {
    std::string text;
    for (int i = 0; i < 2500; ++i) text += "ab ";
    const std::vector<editor::Match> matches = editor::find_all(text, "AB");
    ASSERT_EQ(matches.size(), 2000u);
    for (std::size_t i = 0; i < matches.size(); ++i) {
        // Every "ab " is 3 bytes long, so match i covers bytes 3i to 3i + 2.
        ASSERT_EQ(matches[i], (editor::Match{3 * i, 3 * i + 2}));
    }
    EXPECT_EQ(editor::find_all(text, "ab", 5000).size(), 2500u);
}

}  // namespace
