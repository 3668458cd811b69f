/*
 * Checks how tables are found and read: single rows first, then whole tables with their bounds,
 * then the lookup of a cell by offset. The random tests reach the same answer in two ways: the
 * table walk against the block parser, and a reading updated after an edit against a fresh reading
 * of the edited text. Positions are byte offsets into the whole text, and ends are exclusive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "markdown.h"

namespace {

using markdown::Cell;
using markdown::ColAlign;
using Offsets = std::vector<std::size_t>;
using Cells = std::vector<Cell>;

TEST(MarkdownRows, PipesCellsAndTheirOffsets) {
    struct Case {
        std::string line;
        Offsets pipes;
        bool leading;
        Cells cells;
    };
    // The range of a cell covers its trimmed source, while its text has the escapes removed: in |
    // a \| b | the text has 5 bytes but the range 2 to 8 has 6. An empty cell sits right after the
    // pipe to its left. A pipe at the end opens no further cell, yet a lone pipe still gives one.
    const Case cases[] = {
        {"| a | b |", {0, 4, 8}, true, {{"a", 2, 3}, {"b", 6, 7}}},
        {"a | b", {2}, false, {{"a", 0, 1}, {"b", 4, 5}}},
        {"a |", {2}, false, {{"a", 0, 1}}},
        {"|", {0}, true, {{"", 1, 1}}},
        {"||", {0, 1}, true, {{"", 1, 1}}},
        {"| a \\| b |", {0, 9}, true, {{"a | b", 2, 8}}},
        {"| a | |", {0, 4, 6}, true, {{"a", 2, 3}, {"", 5, 5}}},
        {"  | x |y|  ", {2, 6, 8}, true, {{"x", 4, 5}, {"y", 7, 8}}},
        {"|a|b", {0, 2}, true, {{"a", 1, 2}, {"b", 3, 4}}},
        {"a||b", {1, 2}, false, {{"a", 0, 1}, {"", 2, 2}, {"b", 3, 4}}},
        {"  | ", {2}, true, {{"", 3, 3}}},
        {"\\|a|", {3}, false, {{"|a", 0, 3}}},
        {"| é | ü |", {0, 5, 10}, true, {{"é", 2, 4}, {"ü", 7, 9}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("line: '" + c.line + "'");
        const auto row = markdown::parse_row(c.line, 0);
        EXPECT_EQ(row.pipes, c.pipes);
        EXPECT_EQ(row.leading_pipe, c.leading);
        EXPECT_EQ(row.cells, c.cells);
        EXPECT_EQ(row.start, 0u);
        EXPECT_EQ(row.end, c.line.size());
    }
}

TEST(MarkdownRows, BaseOffsetsEveryPosition) {
    const auto row = markdown::parse_row("| a | |", 100);
    EXPECT_EQ(row.pipes, (Offsets{100, 104, 106}));
    EXPECT_EQ(row.cells, (Cells{{"a", 102, 103}, {"", 105, 105}}));
    EXPECT_EQ(row.start, 100u);
    EXPECT_EQ(row.end, 107u);
}

// At least one pipe is needed, so --- is refused, and so is a cell without a dash or with a tab
// between dashes. Pipes at the outer ends are optional.
TEST(MarkdownRows, Separators) {
    for (const std::string line : {"|---|:--:|", "| - |", "  |---|  ", "-|-", "|-"}) {
        EXPECT_TRUE(markdown::is_separator(line)) << line;
    }
    for (const std::string line : {"---", "|:-:|x|", "|-\t-|", "|||", "", "| : |"}) {
        EXPECT_FALSE(markdown::is_separator(line)) << line;
    }
}

// One colon alone is both the first and the last character, so it counts as centred.
TEST(MarkdownRows, Alignments) {
    const std::pair<std::string, ColAlign> cases[] = {
        {":---", ColAlign::Left}, {":---:", ColAlign::Center}, {"---:", ColAlign::Right},
        {":", ColAlign::Center},  {"---", ColAlign::None},     {"", ColAlign::None},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(markdown::align_of(text), expected) << text;
}

// Uses EXPECT because a fatal ASSERT needs a function that returns nothing. With no table found it
// returns an empty one, so that front is not called on an empty vector.
markdown::Table only_table(std::string_view text) {
    const auto found = markdown::tables(text);
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? markdown::Table{} : found.front();
}

TEST(MarkdownTables, RowsSeparatorAlignsAndBounds) {
    const std::string text = "intro\n\n| a | b | c |\n|:--|:-:|--:|\n| 1 | 2 | 3 |\n|4|5|\nafter\n";
    const auto table = only_table(text);
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.start, text.find("| a"));
    EXPECT_EQ(table.end, text.find("\nafter"));
    EXPECT_EQ(table.separator.start, text.find("|:--"));
    EXPECT_EQ(table.aligns, (std::vector{ColAlign::Left, ColAlign::Center, ColAlign::Right}));
    EXPECT_EQ(table.rows[2].cells[1].text, "5");
    EXPECT_EQ(table.rows[2].cells[1].start, text.find("5|"));
    EXPECT_EQ(table.cols(), 3u);
}

// The end of the table is that of its last row, here 5, so the separator at 6 to 11 lies outside
// the table's own range.
TEST(MarkdownTables, HeaderWithoutBodyEndsAtTheHeader) {
    const std::string text = "a | b\n--|--\n";
    const auto table = only_table(text);
    EXPECT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.end, 5u);
    EXPECT_EQ(table.separator.end, 11u);
}

// A fence ends the table even when its line has a pipe or is indented. The rows after the break do
// not form a second table, because no separator follows them, and only_table would fail on two.
TEST(MarkdownTables, EndsBeforeALineWithoutPipeOrAFence) {
    EXPECT_EQ(only_table("a|b\n-|-\n1|2\nplain\n3|4").rows.size(), 2u);
    EXPECT_EQ(only_table("a|b\n-|-\n1|2\n```|\n3|4\n```").rows.size(), 2u);
    EXPECT_EQ(only_table("a|b\n-|-\n1|2\n  ~~~ |\n").rows.size(), 2u);
    EXPECT_EQ(only_table("a|b\n-|-\n1|2\n\n3|4").rows.size(), 2u);
    // Body rows are not tested for prefixes or for being separators.
    EXPECT_EQ(only_table("a|b\n-|-\n# 1|2\n-|-\n> 3|4").rows.size(), 4u);
}

TEST(MarkdownTables, TableAtLineNeedsAPlainHeaderAndASeparator) {
    const std::string text = "- a | b\n|---|\nplain\n|---|\n";
    const auto lines = markdown::split_lines(text);
    EXPECT_FALSE(markdown::table_at_line(lines, 0));  // a list item
    EXPECT_FALSE(markdown::table_at_line(lines, 1));  // no separator below
    EXPECT_FALSE(markdown::table_at_line(lines, 2));  // no pipe in the header
    EXPECT_FALSE(markdown::table_at_line(lines, 3));  // no line below
    EXPECT_FALSE(markdown::table_at_line(lines, 9));
}

TEST(MarkdownTables, ColumnsCountTheWidestRow) {
    EXPECT_EQ(only_table("a | b\n--|--\n1 | 2 | 3").cols(), 3u);
    EXPECT_EQ(only_table("|\n|-|").cols(), 1u);
}

// The rows take 0 to 9 and 20 to 29, with the separator from 10 to 19 between them. The end offset
// of a row still belongs to its last cell, so 9 and 29 hit and 30 does not.
TEST(MarkdownTables, CellAtOffsets) {
    const std::string text = "| a | b |\n|---|---|\n| 1 | 2 |";
    const auto table = only_table(text);
    using At = std::optional<std::pair<std::size_t, std::size_t>>;
    EXPECT_EQ(table.cell_at(0), (At{{0, 0}}));
    EXPECT_EQ(table.cell_at(4), (At{{0, 0}}));  // on the second pipe: the cell left of it
    EXPECT_EQ(table.cell_at(5), (At{{0, 1}}));
    EXPECT_EQ(table.cell_at(9), (At{{0, 1}}));   // right after the last pipe
    EXPECT_EQ(table.cell_at(12), std::nullopt);  // on the separator line
    EXPECT_EQ(table.cell_at(20), (At{{1, 0}}));
    EXPECT_EQ(table.cell_at(26), (At{{1, 1}}));
    EXPECT_EQ(table.cell_at(29), (At{{1, 1}}));
    EXPECT_EQ(table.cell_at(30), std::nullopt);

    const std::string bare = "intro\na | b\n--|--";
    const auto no_leading = only_table(bare);
    EXPECT_EQ(no_leading.cell_at(3), std::nullopt);  // before the table
    EXPECT_EQ(no_leading.cell_at(6), (At{{0, 0}}));
    EXPECT_EQ(no_leading.cell_at(8), (At{{0, 0}}));
    EXPECT_EQ(no_leading.cell_at(9), (At{{0, 1}}));
}

// The tables are read by a walk of their own; they must be exactly the table blocks.
std::vector<markdown::Table> table_blocks(std::string_view text) {
    std::vector<markdown::Table> found;
    for (const markdown::Block& block : markdown::blocks(text)) {
        if (const auto* table = std::get_if<markdown::Table>(&block)) found.push_back(*table);
    }
    return found;
}

// A note of random lines that open, close and hide tables and fences in many ways.
std::string random_note(std::mt19937& random) {
    // Many lines are near misses: headers behind a list, quote or heading prefix, fences with text
    // or a pipe behind them, bars inside embeds or code, and white space of three bytes.
    static const std::vector<std::string> pieces = {
        "| a | b |", "|---|---|", "a | b",      "-|-",     ":-|-:",  "| - |",
        "\t| x |",   "| x |\r",   "```",        "````",    "~~~",    "``` x`",
        "```js",     "  ```",     "\u3000```",  "x ``` y", "```|",   "~~~ |",
        "> q | r",   "> |-|",     "# h | x",    "- a | b", "1. a|b", "- [ ] a | b",
        "![[x|y]]",  "![[a]]",    "![[a|b]] c", "",        "   ",    "text",
        "---",       "***",       "| `a|b` |",  "a \\| b", "||",     "|"};
    std::string text;
    // Remainders of std::mt19937, unlike a distribution, give the same note for the same generator
    // state on every standard library.
    const int lines = 1 + static_cast<int>(random() % 30);
    for (int k = 0; k < lines; ++k) {
        if (k > 0) text += random() % 8 == 0 ? "\r\n" : "\n";
        text += pieces[random() % pieces.size()];
    }
    if (random() % 3 == 0) text += '\n';
    return text;
}

TEST(MarkdownTables, TheSameAsTheTableBlocksOfRandomNotes) {
    std::mt19937 random(32);
    for (int note = 0; note < 3000; ++note) {
        const std::string text = random_note(random);
        SCOPED_TRACE(text);
        ASSERT_EQ(markdown::tables(text), table_blocks(text));
        ASSERT_EQ(markdown::read_tables(text).tables, markdown::tables(text));
    }
}

TEST(MarkdownTables, FencesReadFromTheOpeningLineToTheLineAfterTheClosingOne) {
    const std::string text = "a\n```\n| x |\n|---|\n```\n| a |\n|---|\n~~~\nb";
    const markdown::TablesRead read = markdown::read_tables(text);
    using Fences = std::vector<std::pair<std::size_t, std::size_t>>;
    // The first fence ends at 22, the start of the line after its closing mark, and hides the
    // table inside. The second is never closed, so it runs to the end of the text.
    EXPECT_EQ(read.fences, (Fences{{2, 22}, {34, text.size()}}));
    ASSERT_EQ(read.tables.size(), 1u);
    EXPECT_EQ(read.tables[0].start, 22u);
}

// An edit of random notes read again from the reading before it, told exactly what both texts
// share or less than that, gives what reading the edited note whole gives.
TEST(MarkdownTables, ReadAgainAfterAnEditIsTheEditedTextRead) {
    const std::vector<std::string> inserts = {"|",  "\n", "`", "```",           "-",     "~~~", " ",
                                              "\r", "x",  ":", "\n| c | d |\n", "|-|\n", "\n\n"};
    std::mt19937 random(34);
    for (int round = 0; round < 6000; ++round) {
        const std::string before = random_note(random);
        std::string text = before;
        const std::size_t at = random() % (text.size() + 1);
        const std::size_t cut = std::min<std::size_t>(
            text.size() - at, random() % 4 == 0 ? random() % 40 : random() % 3);
        std::string insert;
        if (random() % 3 != 0)
            insert = random() % 4 == 0 ? random_note(random) : inserts[random() % inserts.size()];
        text.replace(at, cut, insert);
        std::size_t same_start = 0;
        while (same_start < std::min(text.size(), before.size()) &&
               text[same_start] == before[same_start])
            ++same_start;
        std::size_t same_end = 0;
        // The shared end must not reach into the shared start. When aa becomes aaa the start takes
        // both bytes, the limit is 0 and the shared end stays empty, though the last bytes match
        // as well.
        while (same_end < std::min(text.size(), before.size()) - same_start &&
               text[text.size() - 1 - same_end] == before[before.size() - 1 - same_end]) {
            ++same_end;
        }
        // Claiming less than the texts share is still true, so the result has to be the same; only
        // claiming more would be wrong.
        if (random() % 4 == 0) {
            same_start = random() % (same_start + 1);
            same_end = random() % (same_end + 1);
        }
        SCOPED_TRACE(before + "\n=>\n" + text);
        const markdown::TablesRead was = markdown::read_tables(before);
        // The old tables and fences hold offsets into the old text, and its size is passed with
        // them: the difference between the two sizes is how far the shared end has moved.
        ASSERT_EQ(markdown::read_tables_again(text, was.tables, was.fences, before.size(),
                                              same_start, same_end),
                  markdown::read_tables(text));
    }
}

// A reading kept across a run of edits, each read again in place, is at every step the edited
// text read whole; it tells which tables it replaced, as they were, and leaves the others.
TEST(MarkdownTableReading, EditsReadAgainInPlaceGiveTheTextReadWhole) {
    const std::vector<std::string> inserts = {"|",  "\n", "`", "```",           "-",     "~~~", " ",
                                              "\r", "x",  ":", "\n| c | d |\n", "|-|\n", "\n\n"};
    std::mt19937 random(35);
    for (int note = 0; note < 300; ++note) {
        std::string text = random_note(random) + random_note(random) + random_note(random);
        markdown::TableReading reading;
        reading.read(text);
        for (int edit = 0; edit < 20; ++edit) {
            const std::string before = text;
            // Taken before the edit, because read_again changes the tables of the reading in
            // place.
            const std::vector<markdown::Table> was = reading.tables();
            const std::size_t at = random() % (text.size() + 1);
            const std::size_t cut = std::min<std::size_t>(text.size() - at, random() % 6);
            const std::string insert =
                random() % 5 == 0 ? random_note(random) : inserts[random() % inserts.size()];
            text.replace(at, cut, insert);
            // The text is already edited here; the edit only tells where it starts, how many bytes
            // went and how many came.
            reading.read_again(text, {.start = at, .removed = cut, .inserted = insert.size()});
            SCOPED_TRACE(before + "\n=>\n" + text);
            const markdown::TablesRead whole = markdown::read_tables(text);
            ASSERT_EQ(reading.tables(), whole.tables);
            ASSERT_EQ(reading.fences(), whole.fences);
            // The separator lines are kept as text in a list parallel to the tables, so it must
            // change in step with them.
            ASSERT_EQ(reading.separators().size(), whole.tables.size());
            for (std::size_t t = 0; t < whole.tables.size(); ++t) {
                const markdown::Row& separator = whole.tables[t].separator;
                ASSERT_EQ(reading.separators()[t],
                          text.substr(separator.start, separator.end - separator.start));
            }
            const markdown::TableReading::Replaced& replaced = reading.replaced();
            ASSERT_EQ(replaced.old.size(), replaced.removed);
            // Old tables less the removed plus the added give the new count: with 5 tables, 2
            // removed and 1 added leave 4.
            ASSERT_EQ(was.size() - replaced.removed + replaced.added, whole.tables.size());
            for (std::size_t t = 0; t < replaced.removed; ++t) {
                ASSERT_EQ(replaced.old[t], was[replaced.first + t]);
            }
            // Tables before the first replaced one keep their offsets as well. Later ones may have
            // moved with the edit, so they are not compared with the old copy.
            for (std::size_t t = 0; t < replaced.first; ++t) ASSERT_EQ(was[t], whole.tables[t]);
        }
    }
}

TEST(MarkdownTableReading, TypingInOneTableOfManyReadsThatTableAlone) {
    std::string text;
    for (int t = 0; t < 200; ++t) text += "| a | b |\n|---|---|\n| 1 | 2 |\n\ntexto\n\n";
    markdown::TableReading reading;
    reading.read(text);
    // The search starts in the middle of the text, so tables lie on both sides; adding 2 steps
    // over the pipe and the space into the cell.
    const std::size_t at = text.find("| 1 |", text.size() / 2) + 2;
    text.insert(at, "9");
    reading.read_again(text, {.start = at, .removed = 0, .inserted = 1});
    EXPECT_EQ(reading.replaced().removed, 1u);
    EXPECT_EQ(reading.replaced().added, 1u);
    // The tables after the edit have moved by one byte without being counted as replaced.
    EXPECT_EQ(reading.tables(), markdown::tables(text));
}

}  // namespace
