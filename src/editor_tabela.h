// Editing pipe tables in their raw Markdown as if they were grids: keys that move between cells,
// typed and pasted text kept inside a cell, pipes escaped, deletions that never remove the pipes
// and line breaks holding a table together, a caret kept off table markup; and the checks that
// an edit left every table's shape (pipes, cells, rows, separator) as it was.
// Pure functions of a note text, the tables `markdown::tables` read from exactly that text, and
// byte offsets into it. An absent result means the ordinary text editor handles the input.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "markdown.h"
#include "platform/text_change.h"

namespace editor_tabela {

using Tables = std::span<const markdown::Table>;

// Shown by the note view when a table edit refuses itself.
inline constexpr std::string_view MENSAGEM_RECUSA =
    "A edição mudaria a estrutura de uma tabela; nada foi alterado.";

// [SECTION] Outcomes

namespace passos {
struct Mover {  // only the caret moves
    std::size_t caret = 0;
    bool operator==(const Mover&) const = default;
};
struct Editar {  // the text is replaced in one undo step
    std::string text;
    std::size_t caret = 0;
    bool operator==(const Editar&) const = default;
};
struct Nada {  // the key is consumed, nothing changes
    bool operator==(const Nada&) const = default;
};
struct Recusado {  // the edit would reshape a table
    bool operator==(const Recusado&) const = default;
};
}  // namespace passos

struct Passo : std::variant<passos::Mover, passos::Editar, passos::Nada, passos::Recusado> {
    using Mover = passos::Mover;
    using Editar = passos::Editar;
    using Nada = passos::Nada;
    using Recusado = passos::Recusado;
    using variant::variant;
};

// An edit's result: the new text (the old one when refused) and where the caret goes.
struct Edicao {
    std::string text;
    std::size_t caret = 0;
    bool refused = false;
    bool operator==(const Edicao&) const = default;
};

// [SECTION] Positions

// The larger of the table's end and its separator row's end.
std::size_t ultimo_byte(const markdown::Table& table);

std::optional<std::size_t> tabela_em(Tables tables, std::size_t byte);
bool em_separador(Tables tables, std::size_t byte);
// The byte is table markup: a pipe, the spaces around a cell's text, the separator row.
bool e_sintaxe(const markdown::Table& table, std::size_t byte);
// The selection touches a table without holding it whole.
bool parcial(Tables tables, std::size_t a, std::size_t b);

// The caret moved off table markup into the cell its pipe count gives.
std::size_t caret_valido(std::string_view text, std::size_t caret);
std::size_t caret_valido(std::string_view text, Tables tables, std::size_t caret);
std::size_t sai_do_separador(const markdown::Table& table, bool downwards);

// [SECTION] Keys

std::optional<std::size_t> celula_vizinha(const markdown::Table& table, std::size_t caret,
                                          bool forward);
std::optional<Passo> tab_na_tabela(std::string_view text, const markdown::Table& table,
                                   std::size_t caret);
Passo nova_linha_apos(std::string_view text, std::size_t table_start, std::size_t after,
                      std::size_t columns, std::size_t column);
std::optional<Passo> enter_na_tabela(std::string_view text, const markdown::Table& table,
                                     std::size_t caret);
Edicao insere_acima_da_tabela(std::string_view text, std::size_t table_start,
                              std::string_view inserted);
std::optional<Edicao> linha_acima_da_tabela(std::string_view text, Tables tables,
                                            std::size_t caret);
std::optional<Edicao> backspace_linha_em_branco(std::string_view text, Tables tables,
                                                std::size_t caret);
std::optional<std::size_t> inicio_ou_fim_da_linha(Tables tables, std::size_t caret, bool end);
// Word boundaries that never cross a pipe or a line feed.
std::size_t palavra_antes(std::string_view text, std::size_t byte);
std::size_t palavra_depois(std::string_view text, std::size_t byte);
std::optional<std::size_t> conteudo_antes(const markdown::Table& table, std::size_t caret);
std::optional<std::size_t> conteudo_depois(const markdown::Table& table, std::size_t caret);

// [SECTION] Typing and deleting

// One line with every unescaped pipe escaped.
std::string texto_para_celula(std::string_view text);
// Replaces the selection [a, b) (either order) by `inserted`, or deletes it, keeping the tables'
// markup.
std::optional<Edicao> edita(std::string_view text, Tables tables, std::size_t a, std::size_t b,
                            std::optional<std::string_view> inserted);
std::optional<Edicao> digita(std::string_view text, Tables tables, std::size_t a, std::size_t b,
                             std::string_view typed);

// [SECTION] Structure checks

struct LinhaAssinada {
    std::size_t pipes = 0;
    std::size_t cells = 0;
    bool leading_pipe = false;
    bool operator==(const LinhaAssinada&) const = default;
};
// What an edit may not change in a table: each row's pipes, cells and leading pipe, and the
// separator row byte for byte.
struct Assinatura {
    std::vector<LinhaAssinada> rows;
    std::string separator;
    bool operator==(const Assinatura&) const = default;
};
Assinatura assinatura(std::string_view text, const markdown::Table& table);
// The same from the table and its separator line as written.
Assinatura assinatura(const markdown::Table& table, std::string_view separator);

// Every old table the rule selects has an equal table in the new text, each new table answering
// for one old table at most.
bool checa_estrutura(std::string_view old_text, Tables old_tables, std::string_view new_text,
                     const std::function<bool(const markdown::Table&)>& checked);

// `lo` and `hi` (either order) are the selection in the old text. The forms taking `old_tables`
// are for callers that keep the tables read from exactly `old_text`; their answers are the same.
// Only a table the selection holds whole may change.
bool estrutura_preservada(std::string_view old_text, std::string_view new_text, std::size_t lo,
                          std::size_t hi);
bool estrutura_preservada(std::string_view old_text, Tables old_tables, std::string_view new_text,
                          std::size_t lo, std::size_t hi);
// For the ordinary editor's edits: tables the selection lies within are the table editor's
// business and not judged; typing or deleting only fence characters always passes.
bool estrutura_preservada_fora_da_tabela(std::string_view old_text, std::string_view new_text,
                                         std::size_t lo, std::size_t hi);
bool estrutura_preservada_fora_da_tabela(std::string_view old_text, Tables old_tables,
                                         std::string_view new_text, std::size_t lo, std::size_t hi);
// The same answer for an edit (what it replaced, with its bytes) after which `reading` read the
// new text's tables again: only the tables it replaced are compared, without the old text.
bool estrutura_preservada_fora_da_tabela(std::string_view new_text, const platform::TextEdit& edit,
                                         const markdown::TableReading& reading, std::size_t lo,
                                         std::size_t hi);

}  // namespace editor_tabela
