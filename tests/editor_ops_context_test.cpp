/*
 * Checks how a text and a selection become the Context record that decides which edits are
 * allowed. The tests climb from line kinds and fences in Doc, through byte ranges of blocks and
 * front matter, to the facts reported for marked selections. The later tests compare two routes to
 * the same answer: tables passed in against tables found by the call, and ProtectedBlocks updated
 * edit by edit against a fresh reading of the text.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor.h"
#include "editor_ops.h"
#include "editor_tabela_marked.h"

namespace {

using editor_ops::Context;
using editor_ops::Doc;
using editor_ops::LineKind;

// One letter per line: "F" front matter, "C" code, "P" plain.
std::string kinds_of(const Doc& doc) {
    std::string out;
    for (const LineKind kind : doc.kinds) {
        out += kind == LineKind::FrontMatter ? 'F' : kind == LineKind::Code ? 'C' : 'P';
    }
    return out;
}

TEST(EditorDoc, FrontMatterAndFences) {
    struct Case {
        std::string text;
        bool with_front_matter;
        std::string kinds;
    };
    // A closing fence needs the opener's character, at least its length and nothing but white
    // space after it. A would-be closer can open a block of its own: in the case with a backtick
    // after the run, line one is plain, so the last line starts an unclosed fence and the kinds
    // are PPC. A final line break counts as one more, empty line, which is why the third line of
    // "---\n---\n```\n" is followed by another C.
    const Case cases[] = {
        {"---\na: 1\n---\ntext", true, "FFFP"},
        {"---\na: 1\n---\ntext", false, "PPPP"},
        {"---\na: 1\ntext", true, "PPP"},  // no closing line, no front matter
        {"---\na\n...\nx", true, "FFFP"},
        {" ---\na\n---", true, "PPP"},  // no leading white space
        {"--- \na\n---\t", true, "FFF"},
        {"---\n---\n```\n", true, "FFCC"},
        {"```js\nx\n```\ny", true, "CCCP"},
        {"``` a`b\nx\n```", true, "PPC"},  // a backtick after the run: no fence
        {"~~~ a~b\nx\n~~~", true, "CCC"},  // a tilde after a tilde run is fine
        {"``\nx\n``", true, "PPP"},
        {"```\nx\n````\ny", true, "CCCP"},  // four close three
        {"````\nx\n```\ny", true, "CCCC"},  // three do not close four
        {"```\nx\n~~~\ny", true, "CCCC"},   // tildes never close backticks
        {"```\nx\n\ny", true, "CCCC"},      // a blank line never closes; unclosed runs to the end
        {"\u3000```\nx\n  ```  \ny", true, "CCCP"},
        {"```\n```x\ny", true, "CCC"},
        {"", true, "P"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(kinds_of(Doc(c.text, c.with_front_matter)), c.kinds);
    }
}

TEST(EditorDoc, FenceLinesContentAndPairs) {
    // Byte offsets used below: a is 0, the first fence 2..5, b 6, c 8, its closing fence 10..13,
    // the tilde fence 14..17 and d 18, with the text ending at 19.
    const Doc doc("a\n```\nb\nc\n```\n~~~\nd", false);
    EXPECT_EQ(doc.fence_lines, (std::vector<bool>{false, true, false, false, true, true, false}));
    EXPECT_EQ(doc.content_lines, (std::vector<bool>{false, false, true, true, false, false, true}));
    // A fence without a closer still appears here, with no second line, but is left out of
    // closed_pairs.
    EXPECT_EQ(doc.fences, (std::vector<editor_ops::Fence>{{1, 4}, {5, std::nullopt}}));
    EXPECT_EQ(doc.closed_pairs, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 4}}));
    EXPECT_EQ(doc.linha(2), "b");
    EXPECT_EQ(doc.linha_de(0), 0u);
    EXPECT_EQ(doc.linha_de(2), 1u);
    // An offset past the end maps to the last line instead of failing.
    EXPECT_EQ(doc.linha_de(1000), 6u);

    const auto blocks = editor_ops::blocos_de(doc);
    ASSERT_EQ(blocks.size(), 2u);
    // The offsets and the content string differ by one byte: content_end is 10, the start of the
    // closing line, so the range 6..10 includes the line break after c, while content stops before
    // it. Code that replaces the range must put that break back.
    EXPECT_EQ(blocks[0], (editor_ops::Bloco{.opening = "```",
                                            .content = "b\nc",
                                            .closing = "```",
                                            .start = 2,
                                            .end = 13,
                                            .content_start = 6,
                                            .content_end = 10}));
    // With no closing line both ends fall on the end of the text, 19, and the content runs up to
    // there.
    EXPECT_EQ(blocks[1], (editor_ops::Bloco{.opening = "~~~",
                                            .content = "d",
                                            .closing = std::nullopt,
                                            .start = 14,
                                            .end = 19,
                                            .content_start = 18,
                                            .content_end = 19}));
    EXPECT_EQ(editor_ops::blocos_de("```\n```", false).front().content, "");
    // Two blank lines between the fences are two empty strings joined by one break, hence a single
    // "\n"; with no line between them the content is empty as well, as the case above shows.
    EXPECT_EQ(editor_ops::blocos_de("```\n\n\n```", false).front().content, "\n");
}

TEST(EditorDoc, FrontMatterEnd) {
    // The end is the offset just after the closing marker, before its line break: 3 + 1 + 1 + 1 +
    // 3 = 9. It is therefore the same when the text stops there.
    EXPECT_EQ(editor_ops::fim_frontmatter("---\na\n---\nb", true), 9u);
    EXPECT_EQ(editor_ops::fim_frontmatter("---\na\n...", true), 9u);
    EXPECT_EQ(editor_ops::fim_frontmatter("---\na\n---\nb", false), std::nullopt);
    EXPECT_EQ(editor_ops::fim_frontmatter("---\na", true), std::nullopt);
    EXPECT_EQ(editor_ops::fim_frontmatter("", true), std::nullopt);
}

TEST(EditorDoc, FenceOpenings) {
    using editor_ops::Abertura;
    EXPECT_EQ(editor_ops::abertura("```js"), (Abertura{'`', 3}));
    // A tilde later on the line does no harm to a tilde fence, whereas the backtick in the next
    // case rules the opening out. The length counts the run alone, not the indent.
    EXPECT_EQ(editor_ops::abertura("  ~~~~ a ~"), (Abertura{'~', 4}));
    EXPECT_EQ(editor_ops::abertura("``` `"), std::nullopt);
    EXPECT_EQ(editor_ops::abertura("``"), std::nullopt);
    EXPECT_EQ(editor_ops::abertura("x```"), std::nullopt);
}

// The names of the facts that hold, in the record's order.
std::string facts(const Context& c) {
    // Pairs each flag with its name so that a failed case prints readable words. Expected strings
    // must list the names in this order, since the comparison is on the joined text.
    const std::pair<bool, const char*> all[] = {
        {c.has_selection, "has_selection"},
        {c.multiline, "multiline"},
        {c.empty_text, "empty_text"},
        {c.read_only, "read_only"},
        {c.touches_protected, "touches_protected"},
        {c.all_protected, "all_protected"},
        {c.starts_in_code, "starts_in_code"},
        {c.starts_in_front_matter, "starts_in_front_matter"},
        {c.whole_fence, "whole_fence"},
        {c.ends_in_protected, "ends_in_protected"},
        {c.inside_code_content, "inside_code_content"},
        {c.fence_has_language, "fence_has_language"},
        {c.cuts_protected_block, "cuts_protected_block"},
        {c.in_table, "in_table"},
        {c.in_one_cell, "in_one_cell"},
        {c.on_table_head, "on_table_head"},
    };
    std::string out;
    for (const auto& [holds, name] : all) {
        if (!holds) continue;
        if (!out.empty()) out += ' ';
        out += name;
    }
    return out;
}

struct ContextCase {
    std::string text;  // "@" the caret, "{" "}" the selection
    std::string facts;
    // On by default, so a case has to pass false to have a leading --- read as ordinary text.
    bool with_front_matter = true;
};

void check_contexts(std::span<const ContextCase> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Marked m = marked(c.text);
        // The marks are byte offsets but context takes character positions. Without the
        // conversion, a case such as "ção {é}" would select the wrong place.
        const std::size_t a = editor::chars_to(m.text, m.a);
        const std::size_t b = editor::chars_to(m.text, m.b);
        // The ends go in with b first, which makes each selection case also check that context
        // puts them in order.
        EXPECT_EQ(facts(editor_ops::context(m.text, b, a, false, c.with_front_matter)), c.facts);
    }
}

TEST(EditorContext, LinesFencesAndFrontMatter) {
    // An end on the first byte of a fence line sets ends_in_protected but touches nothing; one
    // byte further the selection touches the block and cuts it. A whole fence is recognised with
    // or without the break after its closing line, but with the break the end lies on the next
    // line and ends_in_protected drops. A caret anywhere in a code block, even at its very end,
    // counts as cutting it, unlike a caret at the end of the front matter.
    const ContextCase cases[] = {
        {"@", "empty_text"},
        {"{abc}\ndef", "has_selection"},
        // from a line's start to the next line's start: one line only
        {"{abc\n}```\nx\n```", "has_selection multiline ends_in_protected"},
        {"{abc\n`}``\nx\n```",
         "has_selection multiline touches_protected ends_in_protected cuts_protected_block"},
        {"p\n{```\nx\n```}\nq",
         "has_selection multiline touches_protected all_protected starts_in_code whole_fence "
         "ends_in_protected"},
        {"p\n{```\nx\n```\n}q",
         "has_selection multiline touches_protected all_protected "
         "starts_in_code whole_fence"},
        {"p\n{```js\nx\n```}\nq",
         "has_selection multiline touches_protected all_protected starts_in_code whole_fence "
         "ends_in_protected fence_has_language"},
        {"p\n{```\nx}\n```\nq",
         "has_selection multiline touches_protected all_protected starts_in_code "
         "ends_in_protected cuts_protected_block"},
        {"```\n{a\nb}\n```",
         "has_selection multiline touches_protected all_protected starts_in_code "
         "ends_in_protected inside_code_content cuts_protected_block"},
        // a caret in a block, on the first byte of its opening line, at its very end
        {"p\n```\nx@\n```",
         "touches_protected all_protected starts_in_code ends_in_protected "
         "inside_code_content cuts_protected_block"},
        {"p\n@```\nx\n```",
         "touches_protected all_protected starts_in_code ends_in_protected "
         "cuts_protected_block"},
        {"p\n```\nx\n```@\nq",
         "touches_protected all_protected starts_in_code "
         "ends_in_protected cuts_protected_block"},
        {"p@\n```\nx\n```", ""},
        // the front matter: a caret at the end of its closing line cuts nothing
        {"---\na\n---@\nb",
         "touches_protected all_protected starts_in_front_matter "
         "ends_in_protected"},
        {"---\na\n--@-\nb",
         "touches_protected all_protected starts_in_front_matter "
         "ends_in_protected cuts_protected_block"},
        {"---\na\n--@-\nb", "", false},
        {"{---\na\n---\nb}", "has_selection multiline touches_protected starts_in_front_matter"},
        {"{---\na\n---\n}b",
         "has_selection multiline touches_protected all_protected "
         "starts_in_front_matter cuts_protected_block"},
        {"---\n{a\n---\nb}",
         "has_selection multiline touches_protected starts_in_front_matter "
         "cuts_protected_block"},
        {"ção {é}", "has_selection"},
    };
    check_contexts(cases);
}

TEST(EditorContext, TablesWithInclusiveBounds) {
    const std::string table = "| a | b |\n| - | - |\n| c | d |";
    // A table reaches from the first byte of its head to the end of its last row, both included,
    // so a caret after the last pipe is inside and one on the next line is not. The separator row
    // belongs to the head but has no cells: a caret there gives on_table_head without in_one_cell.
    // A caret before the first pipe is in no cell either.
    const ContextCase cases[] = {
        {"x\n| a | b |\n| - | - |\n| c@ | d |", "in_table in_one_cell"},
        {"x\n| a | b@ |\n| - | - |\n| c | d |", "in_table in_one_cell on_table_head"},
        {"x\n| a | b |\n| -@ | - |\n| c | d |", "in_table on_table_head"},
        {"x\n@| a | b |\n| - | - |", "in_table on_table_head"},
        {"x@\n| a | b |\n| - | - |", ""},
        {"| a | b |\n| - | - |\n| c | d |@\ny", "in_table"},
        {"| a | b |\n| - | - |\n| c | d |\n@y", ""},
        {"| a | b |\n| - | - |\n| {c | d} |", "has_selection in_table"},
        {"| a | b |\n| - | - |\n| {c} | d |", "has_selection in_table in_one_cell"},
        {"| a | b |\n| - |{ - |}", "has_selection in_table on_table_head"},
    };
    check_contexts(cases);
}

TEST(EditorContext, TablesPassedInGiveTheSameAnswers) {
    const std::string text = "---\nx\n---\n| a | b |\n| - | - |\n| c | d |\n```\ncode\n```\n";
    const auto tables = markdown::tables(text);
    // The text is ASCII, so its size is also its character count, and the bound size + 1 includes
    // positions past the end. Steps of 3 and 5 keep the grid small while still giving carets and
    // selections in both directions.
    for (std::size_t a = 0; a <= text.size() + 1; a += 3) {
        for (std::size_t b = 0; b <= text.size() + 1; b += 5) {
            EXPECT_EQ(editor_ops::context(text, tables, a, b, false, true),
                      editor_ops::context(text, a, b, false, true));
        }
    }
}

TEST(EditorContext, SelectionBytesFromCharacters) {
    // é takes two bytes, so characters 1 and 3 fall on bytes 1 and 4. The ends arrive reversed and
    // come back in ascending order.
    EXPECT_EQ(editor_ops::sel_bytes("aé b", 3, 1), (std::pair<std::size_t, std::size_t>{1, 4}));
    // Position 99 is cut down to the text's 5 bytes.
    EXPECT_EQ(editor_ops::sel_bytes("aé b", 2, 99), (std::pair<std::size_t, std::size_t>{3, 5}));
}

// The blocks kept across a run of edits give every selection the context a whole reading of
// the edited text gives, the tables read from it passed in, with and without front matter.
TEST(EditorContext, ProtectedBlocksKeptAcrossEditsGiveTheWholeContext) {
    // Mixes lines that open, close or merely resemble fences, front matter and tables, so that a
    // small edit can change the kind of many lines after it.
    const std::vector<std::string> lines = {
        "---",       "...",       "a: 1",      "```",     "```js",  "````",
        "~~~",       "  ```  ",   "``` a`b",   "texto",   "",       "| a | b |",
        "|---|---|", "| c | d |", "\u3000```", "x ``` y", "- [ ] t"};
    // Short pieces that can complete or break a marker; the empty one makes the edit a pure
    // removal, or no change at all when nothing is removed.
    const std::vector<std::string> inserts = {"x",     "\n", "`",       "```", "~~~", "-",
                                              "---\n", "",   "\n```\n", "|",   "...", " "};
    // The fixed seed, with plain remainders in place of a distribution, repeats the same sequence
    // on every run, so a failure can be reproduced.
    std::mt19937 random(41);
    for (int note = 0; note < 400; ++note) {
        const bool with_front_matter = note % 2 == 0;
        std::string text;
        const int count = 1 + static_cast<int>(random() % 40);
        for (int k = 0; k < count; ++k) {
            if (k > 0) text += '\n';
            text += lines[random() % lines.size()];
        }
        editor_ops::ProtectedBlocks blocks;
        // The single full reading for this note. The edits below build on it, so an error left by
        // one update carries into the next.
        blocks.read(text, with_front_matter);
        for (int edit = 0; edit < 15; ++edit) {
            const std::size_t start = random() % (text.size() + 1);
            // Removes at most 4 bytes and never more than remain after start. Offsets are bytes,
            // so an edit may split a multi-byte character.
            const std::size_t removed = std::min<std::size_t>(text.size() - start, random() % 5);
            const std::string insert = inserts[random() % inserts.size()];
            // The text must change before read_again, which takes the new text along with the
            // place and sizes of the change.
            text.replace(start, removed, insert);
            blocks.read_again(text,
                              {.start = start, .removed = removed, .inserted = insert.size()});
            SCOPED_TRACE(text);
            editor_ops::ProtectedBlocks whole;
            whole.read(text, with_front_matter);
            // Compares the blocks before any context, so a bad update shows up as such and not as
            // a wrong fact. ASSERT ends the test here because later edits would start from a state
            // already known to differ.
            ASSERT_EQ(blocks.blocks(), whole.blocks());
            const std::vector<markdown::Table> tables = markdown::tables(text);
            const std::size_t chars = editor::chars_to(text, text.size());
            for (int selection = 0; selection < 6; ++selection) {
                // The remainder runs from 0 to chars + 1, one position past the end.
                const std::size_t a = random() % (chars + 2);
                // Even rounds test a caret, odd ones two independent ends in either order.
                const std::size_t b = selection % 2 == 0 ? a : random() % (chars + 2);
                SCOPED_TRACE(std::to_string(a) + ", " + std::to_string(b));
                // No front matter flag is passed on the left: blocks keeps the one given to read,
                // which has to match the argument on the right.
                ASSERT_EQ(blocks.context(text, tables, a, b, false),
                          editor_ops::context(text, tables, a, b, false, with_front_matter));
            }
        }
    }
}

}  // namespace
