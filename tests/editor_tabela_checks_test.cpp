#include <gtest/gtest.h>

#include <string>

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

}  // namespace
