/*
 * Checks which operations are refused in which situation, and with which message. The rules are
 * first fed hand-built Context records, so that each fact can be set apart from any text; a final
 * test takes the contexts from real texts. A verdict is either the refusal message or the word
 * allowed, which lets a table of operation, context and expected string cover both outcomes. Where
 * several rules apply, the expected message also fixes which one wins.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "editor_ops.h"

namespace {

using editor_ops::BlockKind;
using editor_ops::Context;
using editor_ops::Op;

// The messages are spelled out again here instead of being taken from the code under test, so a
// change of wording fails these tests.
const std::string M1 = "Somente leitura: o texto não pode ser alterado.";
const std::string M2 =
    "Dentro de tabela, esta ação mudaria a estrutura da tabela (bloco de linha); nada foi "
    "alterado.";
const std::string M3 =
    "A linha de cabeçalho e a linha separadora da tabela não podem ser apagadas.";
const std::string M4 =
    "Dentro de tabela, esta ação só vale para um trecho de texto dentro de uma única célula; nada "
    "foi alterado.";
const std::string M5 = "Este bloco tem linguagem; apague as cercas manualmente.";
const std::string M6 = "O texto colado tem marcas de cerca; cole fora do bloco de código.";
const std::string M7 = "Selecione o texto para recortar.";
const std::string M8 = "Dentro de bloco de código: esta ação não altera o conteúdo da cerca.";
const std::string M9 = "Selecione o texto para limpar a formatação.";
const std::string M10 = "A descrição do link ou da imagem precisa caber em uma linha.";
const std::string M11 = "A tabela precisa de 1 a 100 linhas e de 1 a 20 colunas.";
const std::string in_front_matter = "Dentro do frontmatter: esta ação não altera as propriedades.";
// This message and the next report the same obstacle; has_selection decides which is used. The
// contexts into_block and caret_on_fence show one of each.
const std::string selection_protected = "A seleção inclui bloco de código ou frontmatter.";
const std::string caret_protected = "O ponto de inserção está em bloco de código ou frontmatter.";
// Stands for the absence of a message and must differ from every refusal text.
const std::string allowed = "allowed";

std::vector<Op> every_operation() {
    // One entry for each kind of operation, with arguments that are valid in themselves, so a
    // refusal can come only from the context. A new kind has to be added here, or the size check
    // against OP_COUNT fails.
    return {Op::Bold{},
            Op::Italic{},
            Op::Strike{},
            Op::Highlight{},
            Op::InlineCode{},
            Op::Comment{},
            Op::ClearFormatting{},
            Op::Math{.block = true},
            Op::SetBlock{.kind = BlockKind::Heading, .level = 2},
            Op::OrderedList{},
            Op::BulletList{},
            Op::TaskList{},
            Op::Link{.text = std::nullopt, .target = "nota"},
            Op::ExternalLink{.text = "x", .url = "https://a.b"},
            Op::Image{.alt = std::nullopt, .target = "a.png"},
            Op::Wikilink{},
            Op::InsertTable{.rows = 2, .cols = 2},
            Op::Rule{},
            Op::InsertEmoji{.text = "🙂"},
            Op::InsertText{.text = "x"},
            Op::DeleteLine{},
            Op::Paste{.text = "x"},
            Op::Cut{}};
}

std::string verdict(const Op& op, const Context& c) {
    // An empty optional means the operation may run; otherwise it holds the text to show.
    const auto message = editor_ops::enabled(op, c);
    return message ? std::string(*message) : allowed;
}

TEST(EditorEnabled, ReadOnlyRefusesEverything) {
    const auto operations = every_operation();
    // Stops at once if the list is out of step with the operations, since the loop would otherwise
    // pass without having tried them all.
    ASSERT_EQ(operations.size(), editor_ops::OP_COUNT);
    for (const Op& op : operations) {
        SCOPED_TRACE(op.number());
        // Cut and ClearFormatting would also be refused for want of a selection, so this shows
        // that read_only is looked at first.
        EXPECT_EQ(verdict(op, Context{.read_only = true}), M1);
        // Adds a selection across cells, which has refusals of its own, to show that they do not
        // displace the read-only one.
        EXPECT_EQ(verdict(op, Context{.has_selection = true, .read_only = true, .in_table = true}),
                  M1);
    }
}

struct Case {
    Op op;
    Context context;
    std::string expected;
};

void check(std::span<const Case> cases) {
    for (const auto& c : cases) {
        // Operations have no printed form here, so the number identifies the failing row.
        SCOPED_TRACE(::testing::Message() << "operation " << c.op.number());
        EXPECT_EQ(verdict(c.op, c.context), c.expected);
    }
}

// A caret in a body cell. Fields that are not named keep their defaults, so each of these contexts
// lists just the facts that hold.
const Context in_cell{.in_table = true, .in_one_cell = true};
// A selection inside the table that leaves its cell: in_one_cell stays unset.
const Context across_cells{.has_selection = true, .in_table = true};
const Context on_head{.in_table = true, .in_one_cell = true, .on_table_head = true};

TEST(EditorEnabled, InTables) {
    // Three rules meet here. Operations that produce whole lines are refused anywhere in a table,
    // and so are links and inserted text that carry a line break, even a trailing one in the
    // address. Inline edits need a single cell, so Bold passes in in_cell and fails in
    // across_cells. DeleteLine is refused only on the head, while Paste and Cut pass across cells,
    // even with a line break in the pasted text.
    const Case cases[] = {
        {Op::Math{.block = true}, in_cell, M2},
        {Op::SetBlock{.kind = BlockKind::Paragraph}, in_cell, M2},
        {Op::OrderedList{}, in_cell, M2},
        {Op::BulletList{}, in_cell, M2},
        {Op::TaskList{}, in_cell, M2},
        {Op::InsertTable{.rows = 2, .cols = 2}, in_cell, M2},
        {Op::Rule{}, in_cell, M2},
        {Op::DeleteLine{}, on_head, M3},
        {Op::DeleteLine{}, in_cell, allowed},
        {Op::DeleteLine{}, across_cells, allowed},
        {Op::Paste{.text = "a\nb"}, across_cells, allowed},
        {Op::Cut{}, across_cells, allowed},
        {Op::Link{.text = "a\nb", .target = "n"}, in_cell, M2},
        {Op::ExternalLink{.text = std::nullopt, .url = "https://a\n"}, in_cell, M2},
        {Op::Image{.alt = "a", .target = "b"}, in_cell, allowed},
        {Op::Image{.alt = "a", .target = "b"}, across_cells, M4},
        {Op::InsertText{.text = "a\nb"}, in_cell, M2},
        {Op::InsertText{.text = "ab"}, across_cells, M4},
        {Op::InsertEmoji{.text = "🙂"}, across_cells, M4},
        {Op::Bold{}, across_cells, M4},
        {Op::Bold{}, in_cell, allowed},
        {Op::Math{.block = false}, in_cell, allowed},
        {Op::ClearFormatting{}, across_cells, M4},
    };
    check(cases);
}

// The facts the context tests expect for a selection from the opening fence to the end of the
// closing one.
const Context whole_fence{.has_selection = true,
                          .multiline = true,
                          .touches_protected = true,
                          .all_protected = true,
                          .starts_in_code = true,
                          .whole_fence = true,
                          .ends_in_protected = true};
// Copies whole_fence and changes one flag, so the two differ only in the language and the M5 case
// depends on nothing else.
Context with_language() {
    Context c = whole_fence;
    c.fence_has_language = true;
    return c;
}
// A caret between the fences. It also counts as cutting the block, so a rule that lets Paste
// through here has to consult inside_code_content before it refuses a cut.
const Context code_content{.touches_protected = true,
                           .all_protected = true,
                           .starts_in_code = true,
                           .ends_in_protected = true,
                           .inside_code_content = true,
                           .cuts_protected_block = true};
const Context caret_in_front_matter{.touches_protected = true,
                                    .all_protected = true,
                                    .starts_in_front_matter = true,
                                    .ends_in_protected = true,
                                    .cuts_protected_block = true};
// The same facts as code_content except inside_code_content: the caret is on a fence line, where
// pasting would damage the fence.
const Context caret_on_fence{.touches_protected = true,
                             .all_protected = true,
                             .starts_in_code = true,
                             .ends_in_protected = true,
                             .cuts_protected_block = true};
// A selection that starts in plain text and ends inside a block, so all_protected and both
// starts_in flags stay unset.
const Context into_block{.has_selection = true,
                         .multiline = true,
                         .touches_protected = true,
                         .ends_in_protected = true,
                         .cuts_protected_block = true};
const Context plain_selection{.has_selection = true};
const Context plain_lines{.has_selection = true, .multiline = true};
// Isolates ends_in_protected, to show which operations refuse on that fact alone.
const Context caret_before_fence{.ends_in_protected = true};

TEST(EditorEnabled, FencesFrontMatterPasteAndCut) {
    const Op code_block = Op::SetBlock{.kind = BlockKind::CodeBlock};
    // CodeBlock passes on a whole fence because there it removes the fences, but not when the
    // opening line has a language. Paste into code is refused if a pasted line could act as a
    // fence: "  ~~~" counts despite its indent and the other character, two backticks do not. Cut
    // asks for a selection before it looks at protection, so a caret in code gives M7. Bold passes
    // on into_block since it formats the lines outside the code and leaves the rest.
    const Case cases[] = {
        {code_block, whole_fence, allowed},
        {code_block, with_language(), M5},
        {Op::SetBlock{.kind = BlockKind::Quote}, whole_fence, M8},
        {Op::Paste{.text = "x\n  ~~~\ny"}, code_content, M6},
        {Op::Paste{.text = "```"}, code_content, M6},
        {Op::Paste{.text = "int x;\n  return ``"}, code_content, allowed},
        {Op::Paste{.text = "x"}, caret_in_front_matter, in_front_matter},
        {Op::Paste{.text = "x"}, into_block, selection_protected},
        {Op::Paste{.text = "x"}, caret_on_fence, caret_protected},
        {Op::Paste{.text = "```"}, Context{}, allowed},
        {Op::Cut{}, Context{}, M7},
        {Op::Cut{}, code_content, M7},
        {Op::Cut{}, plain_selection, allowed},
        {Op::Cut{}, into_block, selection_protected},
        {Op::Cut{}, whole_fence, allowed},
        {Op::Bold{}, code_content, M8},
        {Op::Bold{}, caret_in_front_matter, in_front_matter},
        {Op::InsertText{.text = "x"}, caret_on_fence, M8},
        {Op::Bold{}, into_block, allowed},
    };
    check(cases);
}

TEST(EditorEnabled, GeneralRules) {
    // Table sizes are inclusive, 1 to 100 rows and 1 to 20 columns, tested on both sides of each
    // limit. Heading level 9 is not refused, because levels are clamped when the edit runs. A Link
    // or Image without its own text fails on a selection of several lines, which cannot serve as a
    // one-line description. On into_block, also several lines, the protection message comes before
    // that one. Inline Math passes where block Math is refused.
    const Case cases[] = {
        {Op::ClearFormatting{}, Context{}, M9},
        {Op::ClearFormatting{}, plain_selection, allowed},
        {Op::Math{.block = false}, into_block, allowed},
        {Op::Math{.block = true}, into_block, selection_protected},
        {Op::SetBlock{.kind = BlockKind::CodeBlock}, into_block, selection_protected},
        {Op::SetBlock{.kind = BlockKind::Heading, .level = 9}, into_block, allowed},
        {Op::Link{.text = std::nullopt, .target = "n"}, into_block, selection_protected},
        {Op::Link{.text = std::nullopt, .target = "n"}, caret_before_fence, caret_protected},
        {Op::Link{.text = std::nullopt, .target = "n"}, plain_lines, M10},
        {Op::Image{.alt = std::nullopt, .target = "n"}, plain_lines, M10},
        {Op::ExternalLink{.text = "x", .url = "https://a.b"}, plain_lines, allowed},
        {Op::Link{.text = std::nullopt, .target = "n"}, plain_selection, allowed},
        {Op::InsertTable{.rows = 0, .cols = 2}, Context{}, M11},
        {Op::InsertTable{.rows = 101, .cols = 2}, Context{}, M11},
        {Op::InsertTable{.rows = 2, .cols = 0}, Context{}, M11},
        {Op::InsertTable{.rows = 2, .cols = 21}, Context{}, M11},
        {Op::InsertTable{.rows = 100, .cols = 20}, Context{}, allowed},
        {Op::InsertTable{.rows = 1, .cols = 1}, Context{}, allowed},
        {Op::InsertTable{.rows = 2, .cols = 2}, caret_before_fence, caret_protected},
        {Op::Rule{}, caret_before_fence, caret_protected},
        {Op::InsertEmoji{.text = "🙂"}, caret_before_fence, caret_protected},
        {Op::InsertText{.text = "x"}, into_block, selection_protected},
        {Op::Math{.block = true}, Context{}, allowed},
        {Op::DeleteLine{}, caret_before_fence, allowed},
        {Op::Wikilink{}, into_block, allowed},
        {Op::TaskList{}, plain_lines, allowed},
    };
    check(cases);
}

// The same rules through the context of real texts.
TEST(EditorEnabled, ThroughTheContextOfATexts) {
    // Offset 5 is just after x, on the content line, so these three calls should see the same
    // facts as code_content.
    const std::string code = "```\nx\n```";
    EXPECT_EQ(verdict(Op::Paste{.text = "  ~~~"}, editor_ops::context(code, 5, 5, false, true)),
              M6);
    EXPECT_EQ(verdict(Op::Paste{.text = "y = 1"}, editor_ops::context(code, 5, 5, false, true)),
              allowed);
    EXPECT_EQ(verdict(Op::Bold{}, editor_ops::context(code, 5, 5, false, true)), M8);
    // Each row is 9 characters plus a break, so the rows start at 0, 10 and 20, and c is at 22.
    const std::string table = "| a | b |\n| - | - |\n| c | d |";
    EXPECT_EQ(verdict(Op::Bold{}, editor_ops::context(table, 22, 23, false, true)), allowed);
    // 22..27 covers "c | d" and so crosses a pipe, while 22..23 above is c alone.
    EXPECT_EQ(verdict(Op::Bold{}, editor_ops::context(table, 22, 27, false, true)), M4);
    EXPECT_EQ(verdict(Op::DeleteLine{}, editor_ops::context(table, 2, 2, false, true)), M3);
    // Offset 12 is in the separator row, which is protected from deletion just like the head at
    // offset 2.
    EXPECT_EQ(verdict(Op::DeleteLine{}, editor_ops::context(table, 12, 12, false, true)), M3);
    EXPECT_EQ(verdict(Op::DeleteLine{}, editor_ops::context(table, 22, 22, false, true)), allowed);
    // A caret alone would give M7; the read-only flag has to win here too.
    EXPECT_EQ(verdict(Op::Cut{}, editor_ops::context(table, 22, 22, true, true)), M1);
}

}  // namespace
