/*
 * Checks that editor operations either change the text correctly or refuse and leave it untouched,
 * with tables, code fences and front matter as the protected structures. Tables of cases give an
 * operation, a marked text and the expected outcome. A seeded random test then applies operations
 * to fixed documents and compares the structures outside the selection before and after.
 * Selections are given in characters while structures are located in bytes, so each random
 * selection is converted on the original text before any comparison.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "editor.h"
#include "editor_ops.h"
#include "editor_ops_run.h"
#include "editor_tabela.h"
#include "markdown.h"

namespace {

using editor_ops::BlockKind;
using editor_ops::Op;

TEST(EditorApply, ChecksOfBlocksFrontMatterAndTables) {
    // In these texts `@` marks the caret, braces mark the selection, and an expected value
    // starting with `!` is a refusal message. Bold over a selection that runs into a fence formats
    // only the part before it. Inside a table the structure wins over the literal edit: pasting
    // "x\ny" into a cell gives "x y", and cutting from one cell into the next removes the text but
    // keeps the pipe between them. Pasting a header and separator directly above a table is
    // refused, because the old header would become one of its body rows.
    const OpCase cases[] = {
        {Op::SetBlock{.kind = BlockKind::Heading, .level = 1}, "ti@tulo\n```\nx\n```",
         "# ti@tulo\n```\nx\n```"},
        {Op::Bold{}, "{a\n```\nx}\n```", "**{a}**\n```\nx\n```"},
        {Op::Cut{}, "p\n{```\nx\n```\n}q", "p\n@q"},
        {Op::Cut{}, "```\n{x\ny}\n```", "```\n@\n```"},
        {Op::Paste{.text = "```\ncode"}, "```\nx\n```\n@",
         "! A colagem abriria um bloco de código que engole o restante do documento; nada foi "
         "alterado."},
        {Op::Paste{.text = "a\n```\nb"}, "```\n{x}\n```",
         "! O texto colado tem marcas de cerca; cole fora do bloco de código."},
        // a cell edit that would change a table
        {Op::Paste{.text = "h | i\n-|-"}, "{p\n| a}a | b |\n|---|---|",
         "! A alteração mudaria uma tabela existente (pipes ou colunas); nada foi alterado."},
        {Op::Paste{.text = "x\ny"}, "| a | {b} |\n|---|---|", "| a | x y@ |\n|---|---|"},
        {Op::Cut{}, "| a{a | b}b |\n|---|---|", "| a@ | b |\n|---|---|"},
        // a toggle that would turn a paragraph line into a table row
        {Op::DeleteLine{}, "| a |\n|---|\n| @b |\n| c |", "| a |\n|---|\n@| c |"},
        {Op::DeleteLine{}, "x\n@\n```\ny\n```", "x\n@```\ny\n```"},
        {Op::InsertText{.text = "```"}, "@\n```\nb\n```",
         "! A alteração mudaria blocos de código ou o frontmatter; nada foi alterado."},
        {Op::Paste{.text = "~~~"}, "@\n\n```\nx\n```",
         "! A colagem abriria um bloco de código que engole o restante do documento; nada foi "
         "alterado."},
        {Op::Paste{.text = "| x |\n|---|"}, "p@\n| a |\n| b |", "p| x |\n|---|@\n| a |\n| b |"},
        // at a table's start the paste goes above it, and a new header would take its rows
        {Op::Paste{.text = "texto\n"}, "@| a |\n|---|", "texto@\n| a |\n|---|"},
        {Op::Paste{.text = "| x |\n|---|\n"}, "@| a |\n|---|\n| b |",
         "! A alteração mudaria uma tabela existente (pipes ou colunas); nada foi alterado."},
    };
    check_ops(cases);
}

TEST(EditorApply, FrontMatter) {
    // Front matter may be cut or replaced when the selection covers it whole, but formatting
    // inside it is refused. Deleting the last line takes the line feed before it, so the caret
    // ends right after the closing `---`.
    const OpCase cases[] = {
        {Op::Paste{.text = "novo"}, "{---\na: 1\n---\ntexto}", "novo@"},
        {Op::Paste{.text = "novo"}, "---\na: 1\n---\n{te}xto", "---\na: 1\n---\nnovo@xto"},
        {Op::Bold{}, "---\n{a: 1}\n---\nb",
         "! Dentro do frontmatter: esta ação não altera as propriedades."},
        {Op::DeleteLine{}, "---\na: 1\n---\n@b", "---\na: 1\n---@"},
        {Op::Cut{}, "{---\na: 1\n---\nb}", "@"},
    };
    // The second argument turns on front matter handling, without which the leading `---` lines
    // would have no special meaning.
    check_ops(cases, true);
}

TEST(EditorApply, SelectionsAreCharacterIndicesWhateverTheirOrder) {
    std::string text = "ção é x";
    // The ends come reversed and stand for characters 4 to 5, the "é". Two asterisks in front move
    // it to 6 to 7 in the result; counted in bytes it would be 8 to 10, because "ç" and "ã" take
    // two bytes each.
    const auto result = editor_ops::apply(Op::Bold{}, text, 5, 4, false, false);
    ASSERT_TRUE(result);
    EXPECT_EQ(text, "ção **é** x");
    EXPECT_EQ(*result, (std::pair<std::size_t, std::size_t>{6, 7}));

    std::string past = "abc";
    // An index past the end is clamped, so 99 becomes 3 and the selection is "bc". The returned
    // pair, 3 to 5, still covers "bc" and not the markers.
    const auto beyond = editor_ops::apply(Op::Bold{}, past, 99, 1, false, false);
    ASSERT_TRUE(beyond);
    EXPECT_EQ(past, "a**bc**");
    EXPECT_EQ(*beyond, (std::pair<std::size_t, std::size_t>{3, 5}));

    std::string read_only = "abc";
    // Nothing is selected here, yet the message is the read-only one, so that check comes before
    // the one that asks for a selection to cut.
    EXPECT_EQ(editor_ops::apply(Op::Cut{}, read_only, 0, 0, true, false).error(),
              "Somente leitura: o texto não pode ser alterado.");
}

// [SECTION] Property: refused whole, or nothing protected outside the selection changed

const std::vector<std::string> fixtures = {
    "---\ntitulo: x\ntags: [a]\n---\n# Nota\n\ntexto com **negrito** e `code`\n\n| a | b "
    "|\n|---|:-:|"
    "\n| 1 | 2 |\n| 3 | 4 |\n\n```js\nconst x = 1;\n```\n\n- item\n- [ ] tarefa\n> [!NOTE] t\n> "
    "corpo",
    "intro\n~~~\ncerca | com barra\n~~~\n| x | y |\n| - | - |\n\n1. um\n2. dois\n\n```\n"
    "aberto até o fim",
    "| só | cabeçalho |\n|---|---|\ntexto\n\n> citação\n>> dupla\n\n***\n\nção é ü\n",
};

// Builds one of each operation with fresh random arguments, and the caller picks one. Braced lists
// are evaluated from left to right, so the draws happen in a fixed order and a seed reproduces the
// same run. Adding or moving an entry shifts the later draws and so changes every following round.
std::vector<Op> random_operations(std::mt19937& random) {
    // Chosen to disturb structure: an opening fence, a table row, a line break, a lone backslash
    // and nothing at all. The numeric arguments below also leave their valid range at times, for
    // example a table with 0 rows, so that refusals are exercised too.
    const std::vector<std::string> payloads = {"x", "a\nb", "```", "| p |", "~~~\nz", "\\", ""};
    const auto payload = [&] { return payloads[random() % payloads.size()]; };
    return {Op::Bold{},
            Op::Italic{},
            Op::Strike{},
            Op::Highlight{},
            Op::InlineCode{},
            Op::Comment{},
            Op::ClearFormatting{},
            Op::Math{.block = random() % 2 == 0},
            Op::SetBlock{.kind = static_cast<BlockKind>(random() % 4),
                         .level = static_cast<std::uint8_t>(random() % 8)},
            Op::OrderedList{},
            Op::BulletList{},
            Op::TaskList{},
            Op::Link{.text = std::nullopt, .target = payload()},
            Op::ExternalLink{.text = payload(), .url = "https://a.b/" + payload()},
            Op::Image{.alt = std::nullopt, .target = payload()},
            Op::Wikilink{},
            Op::InsertTable{.rows = static_cast<unsigned>(random() % 4),
                            .cols = static_cast<unsigned>(random() % 4)},
            Op::Rule{},
            Op::InsertEmoji{.text = "🙂"},
            Op::InsertText{.text = payload()},
            Op::DeleteLine{},
            Op::Paste{.text = payload()},
            Op::Cut{}};
}

// Messages are compared whole, so rewording one in the editor means changing it here as well. A
// refusal that is not in this set fails the random test.
const std::set<std::string> refusals = {
    "Somente leitura: o texto não pode ser alterado.",
    "Dentro de tabela, esta ação mudaria a estrutura da tabela (bloco de linha); nada foi "
    "alterado.",
    "A linha de cabeçalho e a linha separadora da tabela não podem ser apagadas.",
    "Dentro de tabela, esta ação só vale para um trecho de texto dentro de uma única célula; "
    "nada foi alterado.",
    "Este bloco tem linguagem; apague as cercas manualmente.",
    "O texto colado tem marcas de cerca; cole fora do bloco de código.",
    "Selecione o texto para recortar.",
    "Dentro de bloco de código: esta ação não altera o conteúdo da cerca.",
    "Selecione o texto para limpar a formatação.",
    "A descrição do link ou da imagem precisa caber em uma linha.",
    "A tabela precisa de 1 a 100 linhas e de 1 a 20 colunas.",
    "Dentro do frontmatter: esta ação não altera as propriedades.",
    "A seleção inclui bloco de código ou frontmatter.",
    "O ponto de inserção está em bloco de código ou frontmatter.",
    "A seleção não tem texto para formatar.",
    "O destino não pode ter quebra de linha.",
    "A descrição do link precisa caber em uma linha.",
    "Endereço inválido: use http://, https:// ou mailto:.",
    "Informe o endereço ou o arquivo da imagem.",
    "A alteração mudaria uma tabela existente (pipes ou colunas); nada foi alterado.",
    "A alteração mudaria blocos de código ou o frontmatter; nada foi alterado.",
    "A colagem abriria um bloco de código que engole o restante do documento; nada foi "
    "alterado.",
    "A alteração mudaria um bloco de código existente; nada foi alterado.",
};

using Row = std::tuple<std::size_t, std::size_t, bool>;
using Signatures = std::multiset<std::pair<std::vector<Row>, std::string>>;

// The tables of a text wholly outside [lo, hi], with the DeleteLine exception of body rows.
Signatures tables_outside(std::string_view text, std::size_t lo, std::size_t hi) {
    // A signature holds the pipes, cells and leading pipe of each row plus the separator line,
    // with no position and no cell text. A table that merely moves down after an insertion
    // therefore still matches.
    Signatures found;
    for (const markdown::Table& table : markdown::tables(text)) {
        // Skips a table that overlaps or just touches the range, both ends included. For a table
        // on bytes 10 to 20, a range starting at 20 skips it and one starting at 21 keeps it.
        if (table.start <= hi && editor_tabela::ultimo_byte(table) >= lo) continue;
        const auto signature = editor_tabela::assinatura(text, table);
        std::vector<Row> rows;
        for (const auto& row : signature.rows)
            rows.emplace_back(row.pipes, row.cells, row.leading_pipe);
        found.insert({rows, signature.separator});
    }
    return found;
}

Signatures all_tables(std::string_view text) {
    // With both bounds at npos no last byte can reach `lo`, so the skip condition is never true
    // and every table is kept.
    return tables_outside(text, std::string_view::npos, std::string_view::npos);
}

using Blocks = std::multiset<std::tuple<std::string, std::string, std::optional<std::string>>>;

Blocks blocks_outside(std::string_view text, bool with_front_matter, std::size_t lo,
                      std::size_t hi) {
    Blocks found;
    for (const editor_ops::Bloco& block : editor_ops::blocos_de(text, with_front_matter)) {
        // Same inclusive test as for tables, but what is kept is stricter: the opening line, the
        // full content and the closing line, which is absent for a fence left open. Any change
        // inside an outside block is therefore noticed.
        if (block.start <= hi && block.end >= lo) continue;
        found.insert({block.opening, block.content, block.closing});
    }
    return found;
}

Blocks all_blocks(std::string_view text, bool with_front_matter) {
    return blocks_outside(text, with_front_matter, std::string_view::npos, std::string_view::npos);
}

// The bytes of the line holding `at` with its line feeds, and one byte beyond on each side.
std::pair<std::size_t, std::size_t> deleted_line_and_neighbours(std::string_view text,
                                                                std::size_t at) {
    // On the first line `rfind` returns npos, and adding 1 wraps it to 0, the start of the text.
    const std::size_t line_start = text.substr(0, at).rfind('\n') + 1;
    const std::size_t feed = std::min(text.find('\n', at), text.size());
    // For "ab\ncd" with `at` 4, the line starts at 3 and has no feed, so `feed` is 5 and the
    // result is 1 to 6: byte 2 is the feed before the line and byte 1 the one beyond. The guard
    // keeps the subtraction from wrapping below zero near the start.
    return {line_start > 1 ? line_start - 2 : 0, feed + 1};
}

// Needs sorted ranges, which a multiset provides. Repeats count: two identical tables in `small`
// require two in `big`.
template <class Set>
bool includes(const Set& big, const Set& small) {
    return std::includes(big.begin(), big.end(), small.begin(), small.end());
}

TEST(EditorApply, RandomOperationsKeepWhatLiesOutsideTheSelection) {
    // The fixed seed makes a failure repeatable, and the trace in the loop names the operation,
    // selection and fixture that caused it.
    std::mt19937 random(45);
    int applied = 0;
    for (int round = 0; round < 4000; ++round) {
        const std::string& fixture = fixtures[random() % fixtures.size()];
        const bool with_front_matter = random() % 2 == 0;
        const std::size_t chars = editor::chars_to(fixture, fixture.size());
        // Goes up to two characters past the end, so clamping is covered as well. About a third of
        // the rounds then reuse the same index for the other end, which gives a bare caret.
        const std::size_t a = random() % (chars + 3);
        const std::size_t b = random() % 3 == 0 ? a : random() % (chars + 3);
        const auto operations = random_operations(random);
        const Op& op = operations[random() % operations.size()];
        std::string text = fixture;
        const auto result = editor_ops::apply(op, text, a, b, false, with_front_matter);
        // Measured on the fixture and not on `text`, which `apply` has already edited in place;
        // the blocks and tables compared below are located in the fixture too.
        const auto [lo, hi] = editor_ops::sel_bytes(fixture, a, b);
        SCOPED_TRACE(::testing::Message() << "operation " << op.number() << " at " << a << ", " << b
                                          << " on fixture " << fixture.substr(0, 10));
        if (!result) {
            EXPECT_TRUE(refusals.contains(result.error())) << result.error();
            // A refusal has to be complete: no partial edit may remain in the text.
            EXPECT_EQ(text, fixture);
            continue;
        }
        ++applied;
        const std::size_t new_chars = editor::chars_to(text, text.size());
        EXPECT_LE(result->first, result->second);
        EXPECT_LE(result->second, new_chars);
        // A deleted line may take a table's row, or join a table to the line beyond it.
        const auto [table_lo, table_hi] =
            op.is<Op::DeleteLine>() ? deleted_line_and_neighbours(fixture, lo) : std::pair{lo, hi};
        // Inclusion and not equality, because an operation may add tables or fences of its own;
        // what must not happen is that an existing one outside the selection is lost or altered.
        EXPECT_TRUE(includes(all_tables(text), tables_outside(fixture, table_lo, table_hi)));
        EXPECT_TRUE(includes(all_blocks(text, with_front_matter),
                             blocks_outside(fixture, with_front_matter, lo, hi)));
        const auto front_matter_end = editor_ops::fim_frontmatter(fixture, with_front_matter);
        // Checked only when the selection starts strictly after the front matter; one that touches
        // it may change it.
        if (front_matter_end && lo > *front_matter_end) {
            EXPECT_EQ(text.substr(0, *front_matter_end), fixture.substr(0, *front_matter_end));
        }
    }
    // Guards against an empty pass: if nearly every operation were refused, the checks after the
    // refusal branch would hardly run.
    EXPECT_GT(applied, 1000);
}

}  // namespace
