// A note's blocks read again around an edit must be exactly the edited note's blocks read whole,
// and an edit of one place in a long note must re-read only the blocks about it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "markdown.h"

namespace {

const std::string NOTE =
    "# Título\n"
    "\n"
    "Um parágrafo\n"
    "de duas linhas.\n"
    "\n"
    "- [ ] tarefa\n"
    "- item\n"
    "\n"
    "> citação\n"
    "\n"
    "> [!nota] Aviso\n"
    "> corpo\n"
    "\n"
    "```py\n"
    "x = 1\n"
    "```\n"
    "\n"
    "| a | b |\n"
    "|---|---|\n"
    "| 1 | 2 |\n"
    "\n"
    "texto\n"
    "x | y\n"
    "-|-\n"
    "\n"
    "![[Nota]]\n"
    "\n"
    "---\n"
    "\n"
    "Antes.\n"
    "\n"
    "Fim.\n";

// Paragraphs above and below the fixture, so that a local edit is seen to stay local.
std::string padded(std::string_view middle) {
    std::string text;
    for (int k = 0; k < 300; ++k) text += "Parágrafo " + std::to_string(k) + " acima.\n\n";
    text += middle;
    for (int k = 0; k < 300; ++k) text += "\nParágrafo " + std::to_string(k) + " abaixo.\n";
    return text;
}

struct Edit {
    const char* name;
    std::string_view find;  // its first occurrence in the note is replaced
    std::string_view with;
    bool local;  // re-reads a few blocks about it, not the rest of the note
};

const Edit EDITS[] = {
    {"a task ticked", "- [ ] tarefa", "- [x] tarefa", true},
    {"a letter typed in a paragraph", "duas", "duaas", true},
    {"a list item typed after another", "- item\n", "- item\n- novo\n", true},
    {"a line typed at a block's end", "Fim.\n", "Fim.\nMais.\n", true},
    {"a paragraph split", "Um parágrafo\n", "Um parágrafo\n\n", true},
    {"two paragraphs joined", "Antes.\n\n", "Antes.\n", true},
    {"a list item become a paragraph", "- item\n", "item\n", true},
    {"a blank line between blocks deleted", "- item\n\n", "- item\n", true},
    {"a heading's level changed", "# Título", "## Título", true},
    {"a quote grown", "> citação\n", "> citação\n> mais\n", true},
    {"a callout's title changed", "Aviso", "Cuidado", true},
    {"a code line typed", "x = 1\n", "x = 1\ny = 2\n", true},
    {"a fence opened", "Antes.\n", "```\nAntes.\n", false},
    {"a fence closed early, its old closing fence opening one", "x = 1\n", "```\nx = 1\n", false},
    {"a closing fence deleted", "x = 1\n```\n", "x = 1\n", false},
    {"a table row added", "| 1 | 2 |\n", "| 1 | 2 |\n| 3 | 4 |\n", true},
    {"a table's separator deleted", "|---|---|\n", "", true},
    {"a paragraph become a table", "Um parágrafo\nde duas linhas.", "Um | parágrafo\n-|-", true},
    // The paragraph above the header ended because a separator followed the header: without it
    // the paragraph takes the two lines back.
    {"a separator two lines below a paragraph's end taken away", "-|-\n", "z\n", true},
    {"an embed changed", "![[Nota]]", "![[Outra]]", true},
    {"a rule deleted", "---\n", "", true},
    {"a CRLF line end typed", "- item\n", "- item\r\n", true},
    {"everything deleted", NOTE, "", false},
};

void expect_read_again(const std::string& before, std::size_t at, std::size_t removed,
                       std::string_view inserted, bool local) {
    markdown::BlockReading reading;
    reading.read(before);
    const std::vector<markdown::Block> was = reading.blocks();
    std::string after = before;
    after.replace(at, removed, inserted);
    reading.read_again(after, {.start = at, .removed = removed, .inserted = inserted.size()});
    const std::vector<markdown::Block> whole = markdown::blocks(after);
    ASSERT_EQ(reading.blocks(), whole);
    const markdown::BlockReading::Replaced& replaced = reading.replaced();
    ASSERT_EQ(was.size() - replaced.removed + replaced.added, whole.size());
    for (std::size_t i = 0; i < replaced.first; ++i) EXPECT_EQ(was[i], whole[i]) << i;
    if (local) {
        EXPECT_LE(replaced.removed, 4u);
        EXPECT_LE(replaced.added, 4u);
    }
}

TEST(MarkdownBlockReading, AnEditReadAgainAroundItIsTheEditedNoteReadWhole) {
    for (const Edit& edit : EDITS) {
        SCOPED_TRACE(edit.name);
        for (const bool long_note : {false, true}) {
            const std::string before = long_note ? padded(NOTE) : NOTE;
            const std::size_t at = before.find(edit.find);
            ASSERT_NE(at, std::string::npos);
            expect_read_again(before, at, edit.find.size(), edit.with, edit.local);
        }
    }
}

TEST(MarkdownBlockReading, EditsAtTheEdgesOfTheText) {
    struct Case {
        std::string before;
        std::size_t at, removed;
        std::string inserted;
    };
    const std::vector<Case> cases = {
        {"", 0, 0, "# a\n\nb"},    {"a", 1, 0, "\n-|-"},     {"a | b", 5, 0, "\n-|-\n"},
        {"# a\n", 4, 0, "b"},      {"# a\n", 0, 0, "x\n"},   {"\n\n\n# a", 0, 1, ""},
        {"```\na\n", 6, 0, "```"}, {"a\n\n", 3, 0, "```\n"}, {"a\n\nb", 2, 1, "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before + " + " + c.inserted);
        expect_read_again(c.before, c.at, c.removed, c.inserted, false);
    }
}

TEST(MarkdownBlockReading, TheChangeOfAnotherTextReadsTheTextWhole) {
    markdown::BlockReading reading;
    reading.read("# a\n\nb\n");
    const std::string other = "- x\n- y\n";
    reading.read_again(other, {.start = 40, .removed = 2, .inserted = 1});
    EXPECT_EQ(reading.blocks(), markdown::blocks(other));
    EXPECT_EQ(reading.replaced(), (markdown::BlockReading::Replaced{0, 2, 2}));
}

// A note of random lines of every block kind, and of lines that change how those around them read.
std::string random_note(std::mt19937& random) {
    static const std::vector<std::string> pieces = {
        "# h",    "## h | x", "text",    "more text", "a | b",  "|---|---|", "-|-",
        "| 1 |",  "- item",   "- [ ] t", "- [x] t",   "1. one", "> q",       "> [!tip] T",
        "> body", "```",      "```py",   "~~~",       "  ```",  "![[x]]",    "![[a|b]]",
        "---",    "***",      "",        "   ",       "\t",     "x ``` y",   "> |-|"};
    std::string text;
    const int lines = 1 + static_cast<int>(random() % 30);
    for (int k = 0; k < lines; ++k) {
        if (k > 0) text += random() % 8 == 0 ? "\r\n" : "\n";
        text += pieces[random() % pieces.size()];
    }
    if (random() % 3 == 0) text += '\n';
    return text;
}

// A reading kept across a run of random edits is at every step the edited text read whole, and
// the blocks before what it replaced are the earlier ones.
TEST(MarkdownBlockReading, RandomEditsReadAgainInPlaceGiveTheTextReadWhole) {
    const std::vector<std::string> inserts = {"\n", "|",    "-|-\n", "```",  "```\n", "> ",  "# ",
                                              "- ", "\n\n", "x",     "\r\n", " ",     "[!a]"};
    std::mt19937 random(72);
    for (int note = 0; note < 300; ++note) {
        // Some notes longer than the stretch of lines read at a time.
        std::string text = random_note(random);
        for (int more = note % 10 == 0 ? 300 : 1; more > 0; --more)
            text += "\n" + random_note(random);
        markdown::BlockReading reading;
        reading.read(text);
        for (int edit = 0; edit < 20; ++edit) {
            const std::string before = text;
            const std::vector<markdown::Block> was = reading.blocks();
            const std::size_t at = random() % (text.size() + 1);
            const std::size_t cut = std::min<std::size_t>(text.size() - at, random() % 6);
            const std::string insert =
                random() % 5 == 0 ? random_note(random) : inserts[random() % inserts.size()];
            text.replace(at, cut, insert);
            reading.read_again(text, {.start = at, .removed = cut, .inserted = insert.size()});
            SCOPED_TRACE(before + "\n=>\n" + text);
            const std::vector<markdown::Block> whole = markdown::blocks(text);
            ASSERT_EQ(reading.blocks(), whole);
            const markdown::BlockReading::Replaced& replaced = reading.replaced();
            ASSERT_EQ(was.size() - replaced.removed + replaced.added, whole.size());
            for (std::size_t i = 0; i < replaced.first; ++i) ASSERT_EQ(was[i], whole[i]);
        }
    }
}

}  // namespace
