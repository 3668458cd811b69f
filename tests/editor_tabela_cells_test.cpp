#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "editor_tabela.h"
#include "editor_tabela_marked.h"
#include "markdown.h"

namespace {

namespace tabela = editor_tabela;
using markdown::Table;

// An outcome as one string: the resulting text with "@" at the caret, "recusado", "nada" or
// "none" (the ordinary editor handles the input).
std::string shown(std::string_view text, const std::optional<tabela::Passo>& step) {
    if (!step) return "none";
    if (const auto* move = std::get_if<tabela::Passo::Mover>(&*step)) {
        return with_caret(text, move->caret);
    }
    if (const auto* edit = std::get_if<tabela::Passo::Editar>(&*step)) {
        return with_caret(edit->text, edit->caret);
    }
    return std::holds_alternative<tabela::Passo::Nada>(*step) ? "nada" : "recusado";
}

std::string shown(const std::optional<tabela::Edicao>& edit) {
    if (!edit) return "none";
    return (edit->refused ? "recusado: " : "") + with_caret(edit->text, edit->caret);
}

const Table& only_table(const std::vector<Table>& tables) {
    EXPECT_EQ(tables.size(), 1u);
    return tables.front();
}

// Tab: the neighbouring cell first, then the step past the last cell.
std::string tab(std::string_view source, bool forward = true) {
    const Marked m = marked(source);
    const auto tables = markdown::tables(m.text);
    const Table& table = only_table(tables);
    if (const auto next = tabela::celula_vizinha(table, m.a, forward)) {
        return with_caret(m.text, *next);
    }
    if (!forward) return "none";
    return shown(m.text, tabela::tab_na_tabela(m.text, table, m.a));
}

std::string enter(std::string_view source) {
    const Marked m = marked(source);
    const auto tables = markdown::tables(m.text);
    return shown(m.text, tabela::enter_na_tabela(m.text, only_table(tables), m.a));
}

struct KeyCase {
    std::string before;
    std::string after;
};

TEST(TableKeys, TabMovesThroughCellsAndGrowsOrEndsTheTable) {
    const KeyCase cases[] = {
        {"| a@ | b |\n| - | - |\n| c | d |", "| a | @b |\n| - | - |\n| c | d |"},
        {"| a | b@ |\n| - | - |\n| c | d |", "| a | b |\n| - | - |\n| @c | d |"},
        // past the last cell of a row with content: a new row, caret in the same column
        {"| a | b |\n| - | - |\n| c | d@ |", "| a | b |\n| - | - |\n| c | d |\n|  |@  |"},
        {"  | a | b |\n  | - | - |\n  | c@ | d |", "  | a | b |\n  | - | - |\n  | c | @d |"},
        {"  | a | b |\n  | - | - |\n  | c | d@ |",
         "  | a | b |\n  | - | - |\n  | c | d |\n  |  |@  |"},
        // an empty last row becomes the empty line that ends the table
        {"| a | b |\n| - | - |\n| c | d |\n|  | @ |\nnext",
         "| a | b |\n| - | - |\n| c | d |\n@\nnext"},
        // a header without body rows gets its first row after the separator
        {"| a | b@ |\n| - | - |", "| a | b |\n| - | - |\n|  |@  |"},
        {"| a | b@ |\n| - | - |\ntext", "| a | b |\n| - | - |\n|  |@  |\ntext"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        EXPECT_EQ(tab(c.before), c.after);
    }
}

TEST(TableKeys, ShiftTabGoesBackAndStopsAtTheFirstCell) {
    EXPECT_EQ(tab("| a | b |\n| - | - |\n| @c | d |", false), "| a | @b |\n| - | - |\n| c | d |");
    EXPECT_EQ(tab("| a | b@ |\n| - | - |", false), "| @a | b |\n| - | - |");
    EXPECT_EQ(tab("| a@ | b |\n| - | - |", false), "none");
    const Marked last = marked("| a | b |\n| - | - |\n| c | d@ |");
    const auto tables = markdown::tables(last.text);
    EXPECT_EQ(tabela::celula_vizinha(tables.front(), last.a, true), std::nullopt);
}

TEST(TableKeys, Enter) {
    const KeyCase cases[] = {
        {"text\n\n@| a |\n| - |\n| b |", "text\n\n@\n| a |\n| - |\n| b |"},
        {"| a | b@ |\n| - | - |\n| c | d |\n| e | f |",
         "| a | b |\n| - | - |\n| c | @d |\n| e | f |"},
        {"| a | b |\n| - | - |\n| c@ | d |\n| e | f |",
         "| a | b |\n| - | - |\n| c | d |\n| @e | f |"},
        {"| a | b |\n| - | - |\n| c | d@ |", "| a | b |\n| - | - |\n| c | d |\n|  |@  |"},
        // a blank last row leaves the table: at the note's end a blank line separates them
        {"| a |\n| - |\n| b |\n| @ |", "| a |\n| - |\n| b |\n\n@"},
        {"| a |\n| - |\n| b |\n| @ |\nnext", "| a |\n| - |\n| b |\n@\nnext"},
        {"| a |\n|@ - |\n| b |", "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        EXPECT_EQ(enter(c.before), c.after);
    }
}

TEST(TableKeys, UpBackspaceHomeEnd) {
    struct Case {
        std::string before;
        std::string up;         // linha_acima_da_tabela
        std::string backspace;  // backspace_linha_em_branco
    };
    const Case cases[] = {
        {"@| a |\n| - |", "@\n| a |\n| - |", "none"},
        {"x\n| @a |\n| - |", "x\n@\n| a |\n| - |", "none"},
        {"x\n| a@b |\n| - |", "none", "none"},
        // an empty line under a table: with text below, Backspace changes nothing
        {"| a |\n| - |\n@\nnext", "none", "| a |\n| - |\n@\nnext"},
        {"| a |\n| - |\n@\n\nnext", "none", "| a |\n| - |\n@\nnext"},
        {"| a |\n| - |\n@\n", "none", "| a |\n| - |\n@"},
        {"| a |\n| - |\n@", "none", "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        const Marked m = marked(c.before);
        const auto tables = markdown::tables(m.text);
        EXPECT_EQ(shown(tabela::linha_acima_da_tabela(m.text, tables, m.a)), c.up);
        EXPECT_EQ(shown(tabela::backspace_linha_em_branco(m.text, tables, m.a)), c.backspace);
    }

    const Marked m = marked("| a | b c |\n| - | - |\n|x@| y |");
    const auto tables = markdown::tables(m.text);
    EXPECT_EQ(tabela::inicio_ou_fim_da_linha(tables, 3, false), 2u);
    EXPECT_EQ(tabela::inicio_ou_fim_da_linha(tables, 3, true), 9u);
    EXPECT_EQ(tabela::inicio_ou_fim_da_linha(tables, m.a, false), m.a - 1);
    EXPECT_EQ(tabela::inicio_ou_fim_da_linha(tables, m.a, true), m.text.size() - 2);
    EXPECT_EQ(tabela::inicio_ou_fim_da_linha(tables, 15, false), std::nullopt);  // separator
}

TEST(TableKeys, WordJumpsStopAtPipesAndLineBreaks) {
    struct Case {
        std::string text;  // "@" is the start
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"| ab |@ cd |", "| ab |@ cd |", "| ab | cd@ |"},
        {"| ab @| cd |", "| @ab | cd |", "| ab @| cd |"},
        {"| ab_1 ção@ |", "| ab_1 @ção |", "| ab_1 ção @|"},
        {"line\n@word", "line\n@word", "line\nword@"},
        {"@ x", "@ x", " x@"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Marked m = marked(c.text);
        EXPECT_EQ(with_caret(m.text, tabela::palavra_antes(m.text, m.a)), c.before);
        EXPECT_EQ(with_caret(m.text, tabela::palavra_depois(m.text, m.a)), c.after);
    }
}

TEST(TableKeys, MarkupAndNearestContent) {
    const std::string text = "| ab | | cd |\n|---|---|---|";
    const auto tables = markdown::tables(text);
    const Table& table = tables.front();
    std::string markup;
    for (std::size_t p = 0; p <= text.size(); ++p)
        markup += tabela::e_sintaxe(table, p) ? 'm' : '.';
    EXPECT_EQ(markup, "mm..mmmmm..mm.mmmmmmmmmmmmm.");
    EXPECT_EQ(tabela::conteudo_antes(table, 6), 4u);
    EXPECT_EQ(tabela::conteudo_antes(table, 2), std::nullopt);
    EXPECT_EQ(tabela::conteudo_depois(table, 5), 9u);
    EXPECT_EQ(tabela::conteudo_depois(table, 12), std::nullopt);
    EXPECT_TRUE(tabela::em_separador(tables, 14));
    EXPECT_TRUE(tabela::em_separador(tables, text.size()));
    EXPECT_FALSE(tabela::em_separador(tables, 13));
}

TEST(TableCaret, MovedOffMarkupIntoTheCellItsPipesGive) {
    const KeyCase cases[] = {
        {"| ab @| cd |\n| - | - |", "| ab@ | cd |\n| - | - |"},
        {"| ab |@ cd |\n| - | - |", "| ab | @cd |\n| - | - |"},
        {"@| ab | cd |\n| - | - |", "| @ab | cd |\n| - | - |"},
        {"| ab | cd |@\n| - | - |", "| ab | cd |@\n| - | - |"},
        {"| ab | cd |\n| -@ | - |\n| x | y |", "| ab | cd |\n| - | - |\n| @x | y |"},
        {"| ab | cd |\n| -@ | - |", "| ab | cd@ |\n| - | - |"},
        {"| a@b | cd |\n| - | - |", "| a@b | cd |\n| - | - |"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        const Marked m = marked(c.before);
        EXPECT_EQ(with_caret(m.text, tabela::caret_valido(m.text, m.a)), c.after);
    }
    // past the end: limited to it, which lies on the separator row
    EXPECT_EQ(tabela::caret_valido("| a |\n| - |", 1000), 3u);
}

TEST(TableCaret, PartialSelections) {
    const std::string text = "x\n| a |\n| - |\ny";  // the table is [2, 13]
    const auto tables = markdown::tables(text);
    EXPECT_TRUE(tabela::parcial(tables, 2, 2));
    EXPECT_TRUE(tabela::parcial(tables, 13, 13));
    EXPECT_FALSE(tabela::parcial(tables, 1, 1));
    EXPECT_TRUE(tabela::parcial(tables, 0, 4));
    EXPECT_FALSE(tabela::parcial(tables, 2, 13));
    EXPECT_FALSE(tabela::parcial(tables, 15, 0));
    EXPECT_EQ(tabela::tabela_em(tables, 7), 0u);
    EXPECT_EQ(tabela::tabela_em(tables, 14), std::nullopt);
}

// [SECTION] Typing, pasting and deleting

struct EditCase {
    std::string before;  // "@" the caret or "{" "}" the selection
    std::optional<std::string> inserted;
    std::string after;  // with "@", "recusado: " in front when refused, or "none"
};

void check_edits(std::span<const EditCase> cases, bool typed) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before + " <- " + c.inserted.value_or("(delete)"));
        const Marked m = marked(c.before);
        const auto tables = markdown::tables(m.text);
        const auto result = typed ? tabela::digita(m.text, tables, m.a, m.b, *c.inserted)
                                  : tabela::edita(m.text, tables, m.a, m.b, c.inserted);
        EXPECT_EQ(shown(result), c.after);
    }
}

TEST(TableTyping, PipesAreEscapedInCellsAndPlainElsewhere) {
    const EditCase cases[] = {
        {"| a@ | b |\n| - | - |", "|", "| a\\|@ | b |\n| - | - |"},
        {"| a | b |@\n| - | - |", "|", "| a | b ||@\n| - | - |"},
        {"| a | b |\n| - | - |\n@", "|", "| a | b |\n| - | - |\n|@"},
        {"| a | b |\n| - | - |\n@x", "|", "| a | b |\n| - | - |\n|@x"},
        {"| a | b |\n| - | - |\n\n@", "|", "none"},  // not the line right below
        {"@| a |\n| - |", "|", "|@\n| a |\n| - |"},  // at the table's start: a line above it
        {"| a@ | b |\n| - | - |", "x", "none"},      // the ordinary editor types in a cell
        // after a space typed at the end of a cell's text, the ordinary editor still types there
        {"| a @ | b |\n| - | - |", "x", "none"},
        {"| a  @| b |\n| - | - |", "x", "none"},
        {"|  @|  |\n| - | - |", "x", "none"},
        {"| a | b |@\n| - | - |", "x", "none"},
        {"text@\n\n| a |\n| - |", "|", "none"},
    };
    check_edits(cases, true);
}

TEST(TableTyping, PastedTextIsMadeSafeForOneCell) {
    const EditCase cases[] = {
        {"| a@ | b |\n| - | - |", "one\ntwo", "| aone two@ | b |\n| - | - |"},
        {"| a@ | b |\n| - | - |", "x\r\ny\rz", "| ax y z@ | b |\n| - | - |"},
        {"| a@ | b |\n| - | - |", "p|q", "| ap\\|q@ | b |\n| - | - |"},
        {"| a@ | b |\n| - | - |", "x\\|y||", "| ax\\|y\\|\\|@ | b |\n| - | - |"},
        {"| a@ | b |\n| - | - |", "x\ny\\", "| ax y\\@  | b |\n| - | - |"},
        {"| a@ | b |\n| - | - |", "end\\", "none"},
        // a backslash that would escape the pipe after it is followed by a space
        {"| a@| b |\n| - | - |", "end\\", "| aend\\@ | b |\n| - | - |"},
        // in the blanks after a cell's text, up to its closing pipe: that cell, where the caret is
        {"| a @| b |\n| - | - |", "x\ny", "| a x y@| b |\n| - | - |"},
        {"| a @ | b |\n| - | - |", "x\ny", "| a x y@ | b |\n| - | - |"},
        // in the blanks before a cell's text: at its start
        {"| a |@ b |\n| - | - |", "x\ny", "| a | x y@b |\n| - | - |"},
        // after the last cell of the table: at its end
        {"| a | b |@\n| - | - |", "x\ny", "| a | bx y@ |\n| - | - |"},
        // at the table's start, unchanged, on a line of its own above it
        {"@| a |\n| - |", "x\ny", "x\ny@\n| a |\n| - |"},
    };
    check_edits(cases, false);
}

TEST(TableDeleting, SelectionsKeepTheMarkupThatHoldsTheTable) {
    const EditCase cases[] = {
        // across two cells: both lose their text, the pipe stays
        {"| a{b | c}d |\n| - | - |", std::nullopt, "| a@ | d |\n| - | - |"},
        {"| a{b | c}d |\n| - | - |", "X", "| aX@ | d |\n| - | - |"},
        // the backslash of "\|" as the last selected character stays
        {"| {a\\}|b |\n| - |", std::nullopt, "| @\\|b |\n| - |"},
        {"| {a\\|}b |\n| - |", std::nullopt, "| @b |\n| - |"},
        // a selection from the text above into a cell: the line break before the table stays
        {"int{ro\n| ab | c}d |\n| - | - |", std::nullopt, "int@\n|  | d |\n| - | - |"},
        // from a cell into the text below: the line break after the table stays
        {"| a | b{c |\n| - | - |\nte}xt", std::nullopt, "| a | b@ |\n| - | - |\nxt"},
        // a first cell without a leading pipe is never emptied
        {"{ab | c}d\n- | -", std::nullopt, "@ab | d\n- | -"},
        // the separator row and the pipes stay whatever the selection
        {"| a{a | b |\n|---|---|\n| c | d}d |", std::nullopt, "| a@ |  |\n|---|---|\n|  | d |"},
        // inside one cell, without a backslash, the ordinary editor deletes
        {"| a{b}c |\n| - |", std::nullopt, "none"},
        // a whole table with its surroundings is no table edit
        {"{x\n| a |\n| - |\ny}", std::nullopt, "none"},
    };
    check_edits(cases, false);
}

TEST(TableDeleting, AnEditThatWouldReshapeATableIsRefused) {
    // The text lands above the table, before its start, and makes a new table that takes the
    // old header and separator as body rows.
    const EditCase cases[] = {
        {"{p\n| a}a | b |\n|---|---|", "h | i\n-|-", "recusado: @p\n| aa | b |\n|---|---|"},
    };
    check_edits(cases, false);
}

TEST(TableTyping, OffBoundaryPositionsAreDeclined) {
    const std::string text = "| é | b |\n| - | - |";
    const auto tables = markdown::tables(text);
    EXPECT_EQ(tabela::edita(text, tables, 3, 7, std::nullopt), std::nullopt);
    EXPECT_EQ(tabela::edita(text, tables, 2, 300, std::nullopt), std::nullopt);
}

}  // namespace
