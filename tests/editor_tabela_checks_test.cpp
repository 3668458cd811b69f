#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor_tabela.h"
#include "editor_tabela_marked.h"
#include "markdown.h"

namespace {

namespace tabela = editor_tabela;

const std::string table = "| a | b |\n|---|---|\n| c | d |";

// An edit: the old text with its selection marked, and the new text.
struct Edit {
    std::string old_text;  // "@" the caret or "{" "}" the selection before the edit
    std::string new_text;
    bool preserved;        // estrutura_preservada
    bool preserved_plain;  // estrutura_preservada_fora_da_tabela
};

void check(std::span<const Edit> edits) {
    for (const auto& e : edits) {
        SCOPED_TRACE(e.old_text + "  ->  " + e.new_text);
        const Marked m = marked(e.old_text);
        const auto old_tables = markdown::tables(m.text);
        EXPECT_EQ(tabela::estrutura_preservada(m.text, e.new_text, m.a, m.b), e.preserved);
        EXPECT_EQ(tabela::estrutura_preservada(m.text, old_tables, e.new_text, m.b, m.a),
                  e.preserved);
        EXPECT_EQ(tabela::estrutura_preservada_fora_da_tabela(m.text, e.new_text, m.a, m.b),
                  e.preserved_plain);
        EXPECT_EQ(
            tabela::estrutura_preservada_fora_da_tabela(m.text, old_tables, e.new_text, m.a, m.b),
            e.preserved_plain);
    }
}

TEST(TableChecks, WholeTablesMayGoPartsMayNot) {
    const Edit edits[] = {
        {"be{fore\n" + table + "\naf}ter", "beter", true, true},
        {"{before\n| a | b |\n|---|---|\n}| c | d |\nafter", "| c | d |\nafter", false, false},
        {"x\n{| a | b |\n|---|---|\n| c | d |}", "x\n", true, true},
    };
    check(edits);
}

TEST(TableChecks, CellsPipesAndSeparators) {
    const Edit edits[] = {
        {"| a@ | b |\n|---|---|\n| c | d |", "| ax | b |\n|---|---|\n| c | d |", true, true},
        {"| a@ | b |\n|---|---|\n| c | d |", "| a| | b |\n|---|---|\n| c | d |", false, true},
        {"| a@ | b |\n|---|---|\n| c | d |", "| a\\| | b |\n|---|---|\n| c | d |", true, true},
        // a colon makes the column left-aligned: pipes and cells stay, the separator does not
        {"| a | b |\n|@---|---|\n| c | d |", "| a | b |\n|:---|---|\n| c | d |", false, true},
        {"| a | b |\n|---|---|\n| c | d |@", "| a | b |\n|---|---|\n| c | d |\n| e | f |", false,
         true},
    };
    check(edits);
}

TEST(TableChecks, EachNewTableAnswersForOneOldTable) {
    const std::string twice = table + "\n\n" + table;
    std::string edited = twice;
    edited.replace(edited.rfind("| c | d |"), 9, "| c | d | e |");
    const Edit edits[] = {
        {twice.substr(0, table.size() + 1) + "@" + twice.substr(table.size() + 1), edited, false,
         false},
        // a second table added elsewhere passes both checks
        {table + "\n\n@", table + "\n\n" + table, true, true},
    };
    check(edits);
}

TEST(TableChecks, FenceCharactersAndEditsOutsideATable) {
    const Edit edits[] = {
        // three backticks above a table make it code: the ordinary editor may still type them
        {"@\n" + table, "```\n" + table, false, true},
        {"``@\n" + table, "```\n" + table, false, true},
        {"```@\n" + table, "``\n" + table, true, true},  // no table before
        // joining the line above to the header: from inside the table it is not judged here,
        // from outside it is
        {"intro\n@" + table, "intro" + table, false, true},
        {"intro@\n" + table, "intro" + table, false, false},
        {"intro@\n" + table, "intro\n" + table, true, true},
    };
    check(edits);
}

TEST(TableChecks, Signatures) {
    const auto tables = markdown::tables(table);
    const tabela::Assinatura signature = tabela::assinatura(table, tables.front());
    EXPECT_EQ(signature.separator, "|---|---|");
    EXPECT_EQ(signature.rows, (std::vector<tabela::LinhaAssinada>{{3, 2, true}, {3, 2, true}}));
    EXPECT_TRUE(
        tabela::checa_estrutura(table, tables, "", [](const markdown::Table&) { return false; }));
    EXPECT_FALSE(
        tabela::checa_estrutura(table, tables, "", [](const markdown::Table&) { return true; }));
}

// The check made from the tables read again around an edit, without the old text, answers as
// the check of both whole texts does, for edits at and around selections anywhere in notes of
// many tables, some alike, and fences.
TEST(TableChecks, TheCheckFromTablesReadAgainAnswersAsTheWholeCheck) {
    const std::vector<std::string> lines = {"| a | b |", "|---|---|",    "| c | d |", "|:-|-:|",
                                            "| x |",     "|---|",        "a | b",     "```",
                                            "~~~",       "texto",        "",          "| e \\| f |",
                                            "- [ ] t",   "| a | b | c |"};
    const std::vector<std::string> inserts = {
        "x", "|", "\n", "", "```", "~", "|---|", "\n| 1 | 2 |\n", "-", ":", "\\|", "`"};
    std::mt19937 random(77);
    for (int round = 0; round < 4000; ++round) {
        std::string old_text;
        const int count = 5 + static_cast<int>(random() % 40);
        for (int k = 0; k < count; ++k) old_text += lines[random() % lines.size()] + "\n";
        const std::size_t lo = random() % (old_text.size() + 1);
        const std::size_t hi = lo + (random() % 3 == 0 ? random() % (old_text.size() - lo + 1) : 0);
        // The edit replaces the selection, or a byte before or after a bare caret, or lies
        // elsewhere (the caret moved before the typing in the same frame).
        std::size_t start = lo, end = hi;
        if (random() % 3 == 0) {
            start = random() % (old_text.size() + 1);
            end = start + random() % (std::min<std::size_t>(old_text.size() - start, 4) + 1);
        } else if (lo == hi && random() % 2 == 0) {
            if (random() % 2 == 0 && start > 0)
                --start;
            else if (end < old_text.size())
                ++end;
        }
        const std::string insert = inserts[random() % inserts.size()];
        std::string new_text = old_text;
        new_text.replace(start, end - start, insert);
        if (new_text == old_text) continue;
        markdown::TableReading reading;
        reading.read(old_text);
        const platform::TextEdit edit{
            {.start = start, .removed = end - start, .inserted = insert.size()},
            old_text.substr(start, end - start)};
        reading.read_again(new_text, edit.change);
        SCOPED_TRACE(old_text + "  [" + std::to_string(lo) + ", " + std::to_string(hi) + "]  ->  " +
                     new_text);
        ASSERT_EQ(tabela::estrutura_preservada_fora_da_tabela(new_text, edit, reading, lo, hi),
                  tabela::estrutura_preservada_fora_da_tabela(old_text, new_text, lo, hi));
    }
}

// A table holding the selection is left out by the rule, and so answers for another old table:
// with the caret in one of two tables alike, reshaping the other elsewhere passes, and the check
// from the tables read again must find the table the caret is in, wherever it stands.
TEST(TableChecks, ATableTheRuleLeavesOutAnswersForAnotherInTheCheckFromTablesReadAgain) {
    const std::string twin = "| a | b |\n|---|---|\n| c | d |\n";
    const std::string filler = "\ntexto\n\n";
    for (const bool caret_first : {true, false}) {
        const std::string old_text = twin + filler + twin;
        const std::size_t second = twin.size() + filler.size();
        const std::size_t caret = caret_first ? 3 : second + 3;
        const std::size_t edited = caret_first ? second + twin.size() - 3 : twin.size() - 3;
        std::string new_text = old_text;
        new_text.insert(edited, "|");
        markdown::TableReading reading;
        reading.read(old_text);
        const platform::TextEdit edit{{.start = edited, .removed = 0, .inserted = 1}, ""};
        reading.read_again(new_text, edit.change);
        SCOPED_TRACE(caret_first ? "caret in the first table" : "caret in the second table");
        EXPECT_TRUE(tabela::estrutura_preservada_fora_da_tabela(old_text, new_text, caret, caret));
        EXPECT_TRUE(
            tabela::estrutura_preservada_fora_da_tabela(new_text, edit, reading, caret, caret));
    }
}

}  // namespace
