/*
 * Works out how the note tab reacts to typing, pasting, searching, renaming and switching modes,
 * and which notice replaces a file that cannot be edited. Link, list and table edits take the text
 * with a caret or range and hand back a new text, a step or nothing, which the caller then
 * applies. Table keys go from the gui events through editor_tabela and come out as a PassoTabela.
 * Table and link code counts positions in bytes, while paste selections, line starts and undo
 * ranges count characters. The caches keep their last result under a version, stamp or hash, so
 * unchanged text is not searched or counted again each frame.
 */
#include "ui_note.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "app_types.h"
#include "codigo.h"
#include "editor.h"
#include "editor_ops.h"
#include "editor_tabela.h"
#include "gui/core/context.h"
#include "gui/core/window.h"
#include "gui/text/text.h"
#include "gui/widgets/text_edit_ops.h"
#include "gui/widgets/widgets_text.h"
#include "platform/unicode.h"
#include "search.h"
#include "vault_paths.h"

// Index:
// [SECTION] Operations under the size limit
// [SECTION] Link suggestions
// [SECTION] List indentation
// [SECTION] Pasting
// [SECTION] Tables and links under the caret
// [SECTION] Table editing
// [SECTION] The note tab
// [SECTION] The body editor
// [SECTION] Requests and the context menu
// [SECTION] The read-only preview
// [SECTION] The find bar
// [SECTION] The inline title
// [SECTION] Undo across modes

namespace ui_note {

// [SECTION] Operations under the size limit

std::uint64_t bytes_gravados(std::string_view front_matter, std::string_view body, bool crlf,
                             bool bom) {
    // The size is that of the file on disk, not of the buffer: a BOM takes 3 bytes and, with CRLF,
    // each line feed costs one more. An empty front matter and the body "a\nb" give 3 + 3 + 1 = 7
    // bytes with both set.
    std::uint64_t bytes = front_matter.size() + body.size() + (bom ? 3 : 0);
    if (crlf) bytes += std::ranges::count(front_matter, '\n') + std::ranges::count(body, '\n');
    return bytes;
}

// Runs the operation on a copy, so `text` stays untouched both when the operation is refused and
// when its result would exceed the limit. On success the returned pair belongs to the new text.
std::expected<std::pair<std::size_t, std::size_t>, std::string> aplica_com_limite(
    const editor_ops::Op& op, std::string& text, std::size_t a, std::size_t b, bool read_only,
    bool source, const Gravacao& gravacao) {
    std::string copy = text;
    auto applied = editor_ops::apply(op, copy, a, b, read_only, source);
    if (!applied) return applied;
    // In source mode the buffer already holds the front matter, so counting the prefix too would
    // charge it twice.
    const std::string_view prefix = source ? std::string_view{} : gravacao.prefix;
    if (bytes_gravados(prefix, copy, gravacao.crlf, gravacao.bom) > LIMITE_DA_NOTA) {
        return std::unexpected(std::string(MSG_LIMITE));
    }
    text = std::move(copy);
    return applied;
}

// [SECTION] Link suggestions

Digitacao link_digitado(std::string_view text, std::size_t caret,
                        std::optional<std::size_t> dispensado) {
    // Looks only at the caret's own line, and only before the caret. For "see [[Foo" with the
    // caret at 9, the last "[[" is at 4, so the opening is 4 and the typed part is "Foo".
    caret = std::min(caret, text.size());
    const std::size_t line_start = editor::line_bounds(text, caret).first;
    const std::string_view before = text.substr(line_start, caret - line_start);
    const std::size_t last = before.rfind("[[");
    // This is the one outcome that asks for the dismissal to be cleared: with no "[[" left before
    // the caret on this line, a dismissed opening no longer applies.
    if (last == std::string_view::npos) return Digitacao{.limpa_dispensa = true};
    const LinkDigitado link{.abertura = line_start + last, .digitado = before.substr(last + 2)};
    // A link already closed, one that has moved on to a heading or an alias, and one whose opening
    // was dismissed all give no link. They also leave the dismissal standing, so a dismissed list
    // stays closed while typing goes on after the same "[[".
    if (link.digitado.find("]]") != std::string_view::npos ||
        link.digitado.find_first_of("#|") != std::string_view::npos ||
        dispensado == link.abertura) {
        return Digitacao{};
    }
    return Digitacao{.link = link};
}

namespace {

// A file that matched the typed text. Its views borrow their characters, so a candidate lives only
// within one `sugestoes` call, which copies what it returns into strings.
struct Candidato {
    std::int32_t score = 0;
    std::string_view name;
    std::string_view path;
    std::size_t order = 0;  // in the entry table's path order
};

// Best score first, then by name; equal ones keep the table's order.
bool better(const Candidato& a, const Candidato& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.name != b.name) return a.name < b.name;
    // partial_sort is not stable, so the table position has to be part of the comparison for equal
    // names in different folders to come out in a fixed order.
    return a.order < b.order;
}

std::string_view without_md(std::string_view path) {
    return path.ends_with(".md") ? path.substr(0, path.size() - 3) : path;
}

// The text naming `candidate` in a wiki link written in `nota`, when one reads back as it.
std::optional<std::string> link_text(const vault::Vault& vault, const Candidato& candidate,
                                     std::string_view nota) {
    // The bare name is preferred, but only if it resolves to this very candidate when read from
    // `nota`. When another file wins that name, the path without ".md" is tried, and it must lead
    // back to the candidate as well, or the suggestion would link to something else.
    if (vault.resolve(candidate.name, nota) == candidate.path) {
        if (!vault::writable_in_wikilink(candidate.name)) return std::nullopt;
        return std::string(candidate.name);
    }
    const std::string_view path = without_md(candidate.path);
    if (!vault::writable_in_wikilink(path) || vault.resolve(path, nota) != candidate.path) {
        return std::nullopt;
    }
    return std::string(path);
}

}  // namespace

// Scores every file by its display name, then turns the best ones into link texts until
// MAX_SUGESTOES are found or the matches run out. A candidate that no link text can name is
// skipped, and the next best takes its place.
std::vector<Sugestao> sugestoes(const vault::Vault& vault, std::string_view digitado,
                                std::string_view nota) {
    std::vector<Candidato> matches;
    std::size_t order = 0;
    for (const auto& [path, entry] : vault.entries()) {
        if (entry.is_dir) continue;
        const std::string_view name = vault::display_name(path, false);
        if (const auto score = search::fuzzy(digitado, name)) {
            matches.push_back({*score, name, path, order});
        }
        // Counts files that did not match too, which leaves gaps but keeps the relative order, and
        // that is all `better` compares.
        ++order;
    }
    // Only the best few are ever needed in order; more are sorted when some cannot be written.
    std::vector<Sugestao> found;
    std::size_t sorted = 0;
    // The sorted front grows to 2, 8, then 32 times MAX_SUGESTOES, and so on. Another round
    // happens only when too many candidates of the previous one had no usable link text.
    for (std::size_t wanted = 2 * MAX_SUGESTOES;
         found.size() < MAX_SUGESTOES && sorted < matches.size(); wanted *= 4) {
        const std::size_t upto = std::min(wanted, matches.size());
        // Starts at `sorted` because everything before it is already final: earlier rounds moved
        // the best matches there, so only the remainder has to be ordered.
        std::partial_sort(matches.begin() + static_cast<std::ptrdiff_t>(sorted),
                          matches.begin() + static_cast<std::ptrdiff_t>(upto), matches.end(),
                          better);
        for (; sorted < upto && found.size() < MAX_SUGESTOES; ++sorted) {
            if (auto text = link_text(vault, matches[sorted], nota)) {
                found.push_back({std::move(*text), std::string(matches[sorted].path)});
            }
        }
    }
    return found;
}

const std::vector<Sugestao>& CacheSugestoes::lista(const vault::Vault& vault,
                                                   std::string_view digitado,
                                                   std::string_view nota) {
    // The result depends on the vault's entries, the typed text and the note the link is resolved
    // from, so a change in any of the three rebuilds it. The returned reference is to the member,
    // whose contents the next rebuild replaces.
    if (version_ != vault.version() || digitado_ != digitado || nota_ != nota) {
        lista_ = sugestoes(vault, digitado, nota);
        version_ = vault.version();
        digitado_ = digitado;
        nota_ = nota;
    }
    return lista_;
}

// Replaces what lies between `inicio` and the caret with `texto` and closes the link. "[[Fo]] x"
// with inicio 2, caret 4 and "Foo" becomes "[[Foo]] x" with the caret at 7, just after the
// brackets.
std::optional<TextoNovo> insere_sugestao(std::string_view text, std::size_t inicio,
                                         std::size_t caret, std::string_view texto) {
    caret = std::min(caret, text.size());
    // A caret that has moved back before the typed part leaves nothing to replace, and the slices
    // below would repeat text.
    if (caret < inicio) return std::nullopt;
    // Brackets already standing right after the caret are taken over, since "]]" is always
    // appended and would otherwise appear twice.
    const std::size_t end = text.substr(caret).starts_with("]]") ? caret + 2 : caret;
    std::string out(text.substr(0, inicio));
    out.append(texto).append("]]");
    const std::size_t new_caret = out.size();
    out.append(text.substr(end));
    return TextoNovo{std::move(out), new_caret};
}

// [SECTION] List indentation

namespace {

bool is_list_line(std::string_view line) {
    const markdown::PrefixKind kind = markdown::prefix(line).kind;
    return kind.is<markdown::PrefixKind::Bullet>() || kind.is<markdown::PrefixKind::Ordered>() ||
           kind.is<markdown::PrefixKind::Task>();
}

// One leading tab, else up to four leading spaces.
std::size_t outdent_length(std::string_view line) {
    // A blank line makes find_first_not_of return npos, which the inner min turns into the line's
    // length. Six leading spaces give 4, two give 2 and none give 0.
    if (line.starts_with('\t')) return 1;
    return std::min<std::size_t>(std::min(line.find_first_not_of(' '), line.size()), 4);
}

}  // namespace

// Changes the indentation of the caret's line only if it is a list item outside a code block.
// Otherwise it returns nothing, which lets the caller treat the key differently. Outdenting an
// item with no indentation still returns a result, with text and caret unchanged.
std::optional<TextoNovo> indenta_lista(std::string_view text, std::size_t caret, bool para_tras) {
    caret = std::min(caret, text.size());
    const auto [line_start, line_end] = editor::line_bounds(text, caret);
    const std::string_view line = text.substr(line_start, line_end - line_start);
    if (!is_list_line(line) || codigo::linha_em_bloco(text, line_start)) return std::nullopt;
    std::string out(text.substr(0, line_start));
    if (!para_tras) {
        out += '\t';
        out.append(text.substr(line_start));
        // The tab goes in at the line start, which is never after the caret, so the caret shifts
        // by exactly that one byte.
        return TextoNovo{std::move(out), caret + 1};
    }
    // With four spaces removed, a caret 6 bytes into the line moves to 2, while one 1 byte in can
    // only go back to the line start.
    const std::size_t removed = outdent_length(line);
    out.append(text.substr(line_start + removed));
    // Only what lay before the caret moves it, so it never leaves its line.
    return TextoNovo{std::move(out), caret - std::min(removed, caret - line_start)};
}

// [SECTION] Pasting

namespace {

// Inside a table's row, but not at the table's first byte, where the text goes above the table.
bool in_table_row(std::span<const markdown::Table> tables, std::size_t byte) {
    const auto table = std::ranges::find_if(tables, [&](const markdown::Table& t) {
        return t.start <= byte && byte <= editor_tabela::ultimo_byte(t);
    });
    if (table == tables.end() || byte == table->start) return false;
    // Being within the table's range is not enough: a byte there that no row covers gives false,
    // and the pasted text is then not reshaped for a cell.
    return std::ranges::any_of(table->rows, [&](const markdown::Row& row) {
        return row.start <= byte && byte <= row.end;
    });
}

}  // namespace

// Decides what a paste does, without touching the buffer. `colado` is empty while the clipboard
// has not answered, and `pendente` is a request still waiting for that answer. The outcome may
// carry a notice, the end of the waiting request and the text to insert over a character range.
DesfechoColagem desfecho_da_colagem(const std::optional<editor::PendingPaste>& pendente,
                                    double relogio, std::optional<std::string_view> colado,
                                    bool alvo_vale, std::pair<std::size_t, std::size_t> selecao,
                                    std::string_view buffer,
                                    std::span<const markdown::Table> tables, bool source) {
    if (!colado) {
        // Still within the deadline, the request simply goes on waiting and the outcome is empty.
        if (pendente && relogio > pendente->deadline) {
            return DesfechoColagem{.aviso = MSG_AREA_SEM_RESPOSTA, .encerra_pendente = true};
        }
        return DesfechoColagem{};
    }
    std::string text;
    if (pendente) {
        // Content that arrives late is dropped, because by then the user may be doing something
        // else and text would appear unexpectedly. The deadline is checked before the target, so
        // an answer that is both late and without a valid target reports the expiry.
        if (relogio > pendente->deadline) {
            return DesfechoColagem{.aviso = MSG_COLAGEM_EXPIROU, .encerra_pendente = true};
        }
        if (!alvo_vale) {
            return DesfechoColagem{.aviso = MSG_COLAGEM_CANCELADA, .encerra_pendente = true};
        }
        // The text goes where the paste was requested, not where the selection is by the time the
        // clipboard answers.
        selecao = {pendente->start, pendente->end};
        text =
            pendente->plain ? editor_ops::plain_text(*colado) : editor_ops::texto_colado(*colado);
    } else {
        text = editor_ops::texto_colado(*colado);
    }
    const std::size_t length = editor::chars_to(buffer, buffer.size());
    // The buffer may have become shorter since the request was made, so both ends are held within
    // its current length in characters.
    selecao = {std::min(selecao.first, length), std::min(selecao.second, length)};
    const std::size_t start_byte = editor::byte_of(buffer, std::min(selecao.first, selecao.second));
    // The lower end of the selection decides, whichever way it was made. Source mode shows tables
    // as raw text, so there the paste goes in as it is.
    if (!source && in_table_row(tables, start_byte)) text = editor_tabela::texto_para_celula(text);
    DesfechoColagem outcome{.encerra_pendente = pendente.has_value()};
    // Empty text yields no paste, yet a waiting request still ends.
    if (!text.empty()) outcome.colagem = Colagem{selecao.first, selecao.second, std::move(text)};
    return outcome;
}

// [SECTION] Tables and links under the caret

namespace {

// The table whose separator row holds `byte`. The tables come in the order of the text, their
// rows apart, so only the first whose separator ends at or after the byte can hold it: found
// without walking every table of a long note each frame.
const markdown::Table* separador_em(std::span<const markdown::Table> tables, std::size_t byte) {
    const auto table = std::ranges::partition_point(
        tables, [&](const markdown::Table& t) { return t.separator.end < byte; });
    return table != tables.end() && table->separator.start <= byte ? &*table : nullptr;
}

}  // namespace

// Moves a caret that has just landed on a separator row out of it. `anterior` is where the caret
// was before and tells from which side it came.
std::optional<std::size_t> fora_do_separador(std::span<const markdown::Table> tables,
                                             std::size_t caret,
                                             std::optional<std::size_t> anterior) {
    // A caret that was already on a separator row is left alone, so only the step onto the row is
    // redirected.
    if (anterior && separador_em(tables, *anterior)) return std::nullopt;
    const markdown::Table* table = separador_em(tables, caret);
    if (table == nullptr) return std::nullopt;
    // With no earlier position the caret counts as not coming from above.
    const bool from_above = anterior && *anterior < table->separator.start;
    return editor_tabela::sai_do_separador(*table, from_above);
}

// Finds the kind of link at a byte offset within the line. The end of a span is exclusive and
// markup characters do not count, so an offset just past the link's text finds nothing.
std::optional<markdown::LinkKind> link_na_linha(std::string_view line, std::size_t offset) {
    const std::size_t content = std::min(markdown::prefix(line).content_start, line.size());
    for (const markdown::Span& span : markdown::inline_spans(line, content)) {
        if (span.link && !span.marker && span.start <= offset && offset < span.end) {
            return span.link;
        }
    }
    return std::nullopt;
}

// [SECTION] Table editing

PassoTabela passo_da_edicao(const editor_tabela::Edicao& edicao, std::string_view text) {
    // Checked first because a refused edit must be reported as such, even if its text happens to
    // equal the current one.
    if (edicao.refused) return PassoTabela::Recusa{};
    // An edit that leaves the text alone is reduced to a caret move, so the caller does not have
    // to write an identical text back.
    if (edicao.text == text) return PassoTabela::Cursor{edicao.caret};
    return PassoTabela::Texto{edicao.text, edicao.caret};
}

PassoTabela passo_do_editor(const editor_tabela::Passo& passo, std::string_view text) {
    using P = editor_tabela::Passo;
    if (const auto* mover = std::get_if<P::Mover>(&passo)) return PassoTabela::Cursor{mover->caret};
    if (const auto* editar = std::get_if<P::Editar>(&passo)) {
        if (editar->text == text) return PassoTabela::Cursor{editar->caret};
        return PassoTabela::Texto{editar->text, editar->caret};
    }
    // Having nothing to do still swallows the key, so the text editor does not act on it inside
    // the table. The remaining alternative is a refusal.
    if (std::holds_alternative<P::Nada>(passo)) return PassoTabela::Engolir{};
    return PassoTabela::Recusa{};
}

namespace {

// The position lies on the table's structure: the separator row, or a row outside every cell's
// content.
bool on_structure(const markdown::Table& table, std::size_t pos) {
    // Unlike a cell's end, the end of the separator row counts as part of it.
    if (table.separator.start <= pos && pos <= table.separator.end) return true;
    const auto row = std::ranges::find_if(
        table.rows, [&](const markdown::Row& r) { return r.start <= pos && pos <= r.end; });
    // Between rows or outside the table there is no structure to protect.
    if (row == table.rows.end()) return false;
    // A cell's end is exclusive, so the byte right after its content already counts as structure.
    return std::ranges::none_of(row->cells, [&](const markdown::Cell& cell) {
        return cell.start <= pos && pos < cell.end;
    });
}

// Steps back over UTF-8 continuation bytes, those of the form 10xxxxxx, to the first byte of a
// character. `at` must be above zero, since it is decremented before the first test. After a
// two-byte letter at the start of the text, 2 becomes 0.
std::size_t previous_char(std::string_view text, std::size_t at) {
    do {
        --at;
    } while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
    return at;
}

bool ctrl_or_shift(gui::Modifiers m) {
    return m.ctrl || m.shift;
}

std::optional<PassoTabela> cursor_to(std::optional<std::size_t> byte) {
    if (!byte) return std::nullopt;
    return PassoTabela::Cursor{*byte};
}

}  // namespace

// Handles at most one key press per call, the first that applies here. A key left unconsumed stays
// for the text editor, while one consumed without a step is swallowed: Shift+Tab with no earlier
// cell moves nothing and inserts nothing.
std::optional<PassoTabela> teclas_de_tabela(gui::Events& events, const markdown::Table& table,
                                            std::string_view text, std::size_t caret) {
    const std::optional<std::size_t> before =
        caret > 0 ? std::optional(previous_char(text, caret)) : std::nullopt;
    // Backspace and left look at the character before the caret, Delete and right at the one after
    // it, so the two sides are tested separately.
    const bool before_struct = before && on_structure(table, *before);
    const bool at_struct = caret < text.size() && on_structure(table, caret);

    std::optional<PassoTabela> step;
    bool done = false;
    events.for_each([&](gui::EventRef ref, const gui::Event& event) {
        const auto* key = std::get_if<gui::event::Key>(&event);
        if (done || !key || !key->pressed) return;
        const gui::Modifiers m = key->modifiers;
        bool taken = true;
        switch (key->key) {
            case gui::Key::Tab:
                // Returning instead of breaking keeps `done` unset, so the search goes on with the
                // later events.
                if (m.ctrl || m.alt) return;
                if (m.shift) {
                    step = cursor_to(editor_tabela::celula_vizinha(table, caret, false));
                } else if (auto next = editor_tabela::celula_vizinha(table, caret, true)) {
                    step = PassoTabela::Cursor{*next};
                } else if (auto passo = editor_tabela::tab_na_tabela(text, table, caret)) {
                    step = passo_do_editor(*passo, text);
                } else {
                    taken = false;
                }
                break;
            case gui::Key::Enter:
                if (auto passo = editor_tabela::enter_na_tabela(text, table, caret)) {
                    step = passo_do_editor(*passo, text);
                } else {
                    taken = false;
                }
                break;
            case gui::Key::Backspace:
                // Deleting here would remove a delimiter and break the table, so the caret jumps
                // to the nearest cell content before it instead. Within cell content the key is
                // passed on.
                if (!before_struct) return;
                step = cursor_to(editor_tabela::conteudo_antes(table, *before));
                break;
            case gui::Key::ArrowLeft:
                // With Ctrl or Shift the arrow moves by word or selects, which stays with the text
                // editor.
                if (!before_struct || ctrl_or_shift(m)) return;
                step = cursor_to(editor_tabela::conteudo_antes(table, *before));
                break;
            case gui::Key::Delete:
                if (!at_struct) return;
                step = cursor_to(editor_tabela::conteudo_depois(table, caret));
                break;
            case gui::Key::ArrowRight:
                if (!at_struct || ctrl_or_shift(m)) return;
                step = cursor_to(editor_tabela::conteudo_depois(table, caret));
                break;
            default:
                return;
        }
        // Ends the search even when the key was not taken, because later keys were pressed for a
        // caret this one may still move.
        done = true;
        if (taken) events.consume(ref);
    });
    return step;
}

namespace {

// The event edits inside the tables: typed text, a cut, or one of the keys the cells take;
// Home, End and Up only without Ctrl and Shift, which leave moving and selecting to the editor.
bool edits_tables(const gui::Event& event) {
    if (std::holds_alternative<gui::event::Text>(event) ||
        std::holds_alternative<gui::event::Cut>(event)) {
        return true;
    }
    const auto* key = std::get_if<gui::event::Key>(&event);
    if (!key || !key->pressed) return false;
    switch (key->key) {
        case gui::Key::Backspace:
        case gui::Key::Delete:
        case gui::Key::Enter:
            return true;
        case gui::Key::ArrowUp:
        case gui::Key::Home:
        case gui::Key::End:
            return !ctrl_or_shift(key->modifiers);
        default:
            return false;
    }
}

std::optional<PassoTabela> step_of(const std::optional<editor_tabela::Edicao>& edicao,
                                   std::string_view text) {
    if (!edicao) return std::nullopt;
    return passo_da_edicao(*edicao, text);
}

std::optional<PassoTabela> deletion(std::string_view text, std::span<const markdown::Table> tables,
                                    std::size_t a, std::size_t b, const gui::event::Key& key) {
    const bool back = key.key == gui::Key::Backspace;
    // A backspace at a bare caret is offered to the blank-line case before anything is measured
    // for deletion.
    if (back && a == b) {
        if (auto blank = editor_tabela::backspace_linha_em_branco(text, tables, a)) {
            return passo_da_edicao(*blank, text);
        }
    }
    // A selection is deleted as it is. A bare caret first grows into a range: one word with Ctrl
    // or Alt, otherwise one character as the user sees it, which may span several code points.
    std::size_t from = a, to = b;
    if (a == b) {
        const bool word = key.modifiers.ctrl || key.modifiers.alt;
        if (back) {
            // At the start of the text there is nothing to delete, and no step means the event
            // goes back to the queue.
            if (a == 0) return std::nullopt;
            from = word ? editor_tabela::palavra_antes(text, a) : gui::backspace_byte(text, a);
        } else {
            if (a >= text.size()) return std::nullopt;
            to = word ? editor_tabela::palavra_depois(text, a)
                      : platform::unicode::next_grapheme(text, a);
        }
    }
    if (from == to) return std::nullopt;
    return step_of(editor_tabela::edita(text, tables, from, to, std::nullopt), text);
}

}  // namespace

// Takes the first event that would edit a table and turns it into a step, for the selection
// between bytes `a` and `b`, with a not above b. When no step results, the event is put back and
// the text editor handles it as in ordinary text.
std::optional<PassoTabela> edicao_de_tabela(gui::Context& ctx, std::string_view text,
                                            std::span<const markdown::Table> tables, std::size_t a,
                                            std::size_t b) {
    gui::Events& events = ctx.input().events;
    std::optional<gui::EventRef> found;
    events.for_each([&](gui::EventRef ref, const gui::Event& event) {
        if (!found && edits_tables(event)) found = ref;
    });
    if (!found) return std::nullopt;
    events.consume(*found);
    const gui::Event& event = events.at(*found);

    std::optional<PassoTabela> step;
    if (std::holds_alternative<gui::event::Cut>(event)) {
        if (a != b) {
            const auto cut = editor_tabela::edita(text, tables, a, b, std::nullopt);
            // The clipboard is filled only when the cut really goes through, so a refused cut does
            // not replace what the user had copied before.
            if (cut && !cut->refused) {
                ctx.send(gui::command::CopyText{std::string(text.substr(a, b - a))});
            }
            step = step_of(cut, text);
        }
    } else if (const auto* typed = std::get_if<gui::event::Text>(&event)) {
        step = step_of(editor_tabela::digita(text, tables, a, b, typed->text), text);
    } else {
        const auto& key = std::get<gui::event::Key>(event);
        switch (key.key) {
            case gui::Key::ArrowUp:
                if (a == b)
                    step = step_of(editor_tabela::linha_acima_da_tabela(text, tables, a), text);
                break;
            case gui::Key::Backspace:
            case gui::Key::Delete:
                step = deletion(text, tables, a, b, key);
                break;
            case gui::Key::Enter:
                // A line break over a selection that covers a table only in part is swallowed, as
                // it would replace part of the table's structure.
                if (a != b && editor_tabela::parcial(tables, a, b)) step = PassoTabela::Engolir{};
                break;
            default:  // Home and End
                if (a == b) {
                    step = cursor_to(
                        editor_tabela::inicio_ou_fim_da_linha(tables, a, key.key == gui::Key::End));
                }
                break;
        }
    }
    // Undoes the consume above. Without it, typing outside the tables would be lost.
    if (!step) events.restore(*found);
    return step;
}

bool foco_nas_sugestoes(const gui::Context& ctx) {
    const std::optional<gui::Id> focused = ctx.focused();
    if (!focused) return false;
    // The suggestion rows take their ids from ID_SUGESTOES and their index, so testing each
    // possible index tells whether one of them has the focus.
    for (std::size_t k = 0; k < MAX_SUGESTOES; ++k) {
        if (*focused == ID_SUGESTOES.with(k)) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The note tab

Coluna coluna(float w, bool readable_width, float gutter) {
    // The lower bound comes after the cap, so a narrow window still gets a 200 wide column. With w
    // 1000, readable width and no gutter, the column is 700 and the left margin floor(150 - 7) =
    // 143. With w 200 the column is 200 and the margin 16.
    float col = w - 80;
    if (readable_width) col = std::min(col, 700.0f);
    col = std::max(col, 200.0f);
    const float left = std::floor(std::max((w - col) * 0.5f - 7, 16.0f));
    return {col, left, std::max(col - gutter, 120.0f)};
}

std::size_t linhas(std::string_view text) {
    // Text without a line feed is one line, even when empty, and a final line feed opens one more
    // line.
    return static_cast<std::size_t>(std::ranges::count(text, '\n')) + 1;
}

float largura_da_margem(gui::Context& ctx, std::size_t n, float font_size) {
    // Measures as many zeros as the highest line number has digits, so the margin changes only
    // when the digit count does: 100 and 999 lines give the same width.
    const std::string zeros(std::to_string(n).size(), '0');
    gui::LayoutJob job = gui::LayoutJob::single_section(
        zeros, gui::TextFormat::simple({font_size * 0.9f, gui::FontFamily::monospace()}));
    const gui::GalleyRef galley = gui::text_engine(ctx).layout(std::move(job));
    return std::ceil(galley->rect().width() + 28);
}

namespace {

// For a read that failed, and for any other kind the system's description of the error.
constexpr platform::WordsByKind LEITURA_FALHOU{
    .not_found = "Este arquivo não foi encontrado ao ser lido e não pode ser editado.",
    .permission = "Sem permissão para ler este arquivo; ele não pode ser editado.",
    .not_regular = "Este caminho não é um arquivo comum e não pode ser editado.",
    .other = "Não foi possível ler este arquivo ({}); ele não pode ser editado.",
};
constexpr std::string_view NAO_UTF8 = "Este arquivo não é texto UTF-8 e não pode ser editado.";
constexpr std::string_view GRANDE_DEMAIS =
    "Este arquivo é grande demais (limite de {} MiB) e não pode ser editado.";
constexpr std::string_view LINK = "Este arquivo é um link simbólico e não é aberto.";
constexpr std::string_view FORA_DO_COFRE =
    "A pasta deste arquivo aponta para fora do cofre (link simbólico ou junção); ele não pode ser "
    "editado.";
constexpr std::string_view NAO_CARREGADO =
    "Este arquivo não está carregado e não pode ser editado.";

std::string grande_demais() {
    return fmt::format(fmt::runtime(GRANDE_DEMAIS), vault::MAX_DOC_BYTES / (1024 * 1024));
}

std::string leitura_falhou(const platform::OsError& error) {
    // Handled apart because LEITURA_FALHOU has no wording for a link, which would fall under the
    // general message.
    if (error.kind == platform::ErrorKind::Link) return std::string(LINK);
    return fmt::format(fmt::runtime(platform::worded(error, LEITURA_FALHOU)), error.message);
}

}  // namespace

// True for a document with unsaved changes whose path is not among the vault's entries, so its
// text exists in memory but not as a listed file.
bool pendente_sem_arquivo(const vault::Vault* vault, std::string_view path) {
    if (!vault || vault->entries().contains(path)) return false;
    const vault::Doc* doc = vault->doc(path);
    return doc && doc->dirty;
}

// Picks the notice by going from what is known for certain to what is general: a loaded document,
// then the listed size, then the recorded failure. The order matters, as a file can meet more than
// one of these conditions.
std::string aviso_nao_editavel(const vault::Vault* vault, std::string_view path) {
    if (!vault) return std::string(NAO_CARREGADO);
    // A loaded document is refused editing only for a lossy reading.
    if (vault->doc(path)) return std::string(NAO_UTF8);
    if (const auto entry = vault->entries().find(path);
        entry != vault->entries().end() && entry->second.size > vault::MAX_DOC_BYTES) {
        return grande_demais();
    }
    const vault::LoadFailure* failure = vault->load_failure(path);
    if (!failure) return std::string(NAO_CARREGADO);
    using Cause = vault::LoadFailure::Cause;
    switch (failure->cause) {
        case Cause::NameRefused:
            // The failure does not carry the reason, so the check runs again to obtain it. If the
            // path passes this time, the general notice is used.
            if (auto refused = vault::check_rel(path)) {
                return fmt::format("Este arquivo não pode ser editado: {}", *refused);
            }
            break;
        case Cause::Outside:
            return std::string(FORA_DO_COFRE);
        case Cause::TooLarge:
            return grande_demais();
        case Cause::Unreadable:
            return leitura_falhou(failure->error);
    }
    return std::string(NAO_CARREGADO);
}

// Gives the path of the active note only if it is a loaded, readable Markdown file in source mode
// and not in reading mode. An index past the last tab gives nothing.
std::optional<std::string> nota_em_codigo(std::span<const app::Tab> tabs, std::size_t active,
                                          const std::optional<vault::Vault>& vault) {
    if (active >= tabs.size() || !vault) return std::nullopt;
    const app::Tab& tab = tabs[active];
    const auto* file = std::get_if<app::FileView>(&tab.view);
    if (!file || tab.reading || !tab.source || vault::extension(file->path) != "md") {
        return std::nullopt;
    }
    const vault::Doc* doc = vault->doc(file->path);
    if (!doc || doc->not_utf8) return std::nullopt;
    return file->path;
}

std::string referencia_de_captura(std::string_view text) {
    std::string out;
    std::size_t line = 0;
    for (std::size_t at = 0; at < text.size(); ++line) {
        const std::size_t feed = text.find('\n', at);
        const std::size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
        const std::string_view piece = text.substr(at, end - at);
        // Advanced before the `continue`, so a dropped line does not stall the loop.
        at = end;
        if (line == 3) continue;
        if (line == 4) {
            out += "parágrafo antigo\n";
        } else if (line == 8) {
            out += "referência antiga\n";
        } else {
            if (line == 12) out += "linha removida\n";
            out += piece;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The body editor

gui::Id body_id(std::uint64_t tab, std::string_view path, std::uint64_t serial) {
    // The gui keeps caret and undo state by id, so a new serial gives the same note in the same
    // tab a fresh editor.
    return gui::Id::make("note-body").with(tab).with(path).with(serial);
}

Ligacao ligacao(const editor::EditorState& editor, std::string_view path, bool source,
                std::uint64_t tab, bool text_igual, std::uint64_t doc_gen) {
    // Tells how the open editor relates to the note about to be shown. Same note, text and mode
    // keep it as it is. Same text and document generation in the other mode carry the undo history
    // across. Everything else, including a different tab, loads again.
    const bool same_note = editor.note && editor.note->path == path && editor.tab == tab;
    if (same_note && text_igual && editor.note->whole == source) return Ligacao::mantem;
    if (same_note && text_igual && editor.doc_gen == doc_gen) return Ligacao::leva_historico;
    return Ligacao::recarrega;
}

// Leaves out the table whose separator row holds a bare caret, both ends included. While text is
// selected, every table stays in the list.
std::vector<markdown::Table> tabelas_da_grade(std::span<const markdown::Table> tables,
                                              std::string_view text, std::size_t caret_byte,
                                              bool selection_empty) {
    std::vector<markdown::Table> out;
    out.reserve(tables.size());
    for (const markdown::Table& table : tables) {
        const std::size_t start = table.separator.start;
        const std::size_t end = std::min(table.separator.end, text.size());
        if (selection_empty && caret_byte >= start && caret_byte <= end) continue;
        out.push_back(table);
    }
    return out;
}

std::size_t inicio_da_linha(std::string_view text, std::size_t line, std::size_t prefix_lines) {
    std::size_t wanted = line + prefix_lines;
    std::size_t chars = 0;
    for (std::size_t at = 0; wanted > 0; --wanted) {
        const std::size_t feed = text.find('\n', at);
        if (feed == std::string_view::npos) return gui::char_count(text);
        chars += gui::char_count(text.substr(at, feed - at)) + 1;
        at = feed + 1;
    }
    return std::min(chars, gui::char_count(text));
}

// Replaces the stored matches and query but not the hash or document they belong to. Each caller
// must set those afterwards, or a later lookup would take the matches for those of another text.
const std::vector<editor::Match>& CacheBusca::busca(std::string_view text, std::string_view query) {
    ++buscas_;
    query_ = query;
    matches_ = editor::find_all(text, query);
    return matches_;
}

const std::vector<editor::Match>& CacheBusca::do_documento(
    std::string_view path, std::uint64_t stamp, bool whole, std::string_view query,
    gui::FunctionRef<std::string_view()> searched, std::string_view buffer, std::uint64_t hash) {
    // The cheapest test comes first: with path, stamp, mode and query unchanged, `searched` is
    // never called and no text is built.
    if (documento_ && documento_->stamp == stamp && documento_->whole == whole &&
        documento_->path == path && query_ == query) {
        return matches_;
    }
    // Compared only when the document moved on: the buffer usually holds that very text.
    const std::string_view text = searched();
    const bool same_as_buffer = text == buffer;
    // The document key changed, but if its text is the buffer's and that buffer was already
    // searched for this query, the matches still hold.
    if (!(same_as_buffer && hash_ == hash && query_ == query)) {
        busca(text, query);
        // The hash describes the buffer, so it is kept only when the searched text is equal to it.
        // Otherwise `do_buffer` would return matches from another text.
        hash_ = same_as_buffer ? std::optional<std::uint64_t>(hash) : std::nullopt;
    }
    documento_ = Documento{std::string(path), stamp, whole};
    return matches_;
}

const std::vector<editor::Match>& CacheBusca::do_buffer(std::string_view buffer, std::uint64_t hash,
                                                        std::string_view query) {
    if (hash_ == hash && query_ == query) return matches_;
    busca(buffer, query);
    hash_ = hash;
    // The matches now come from the buffer, so the document key must not vouch for them any
    // longer.
    documento_.reset();
    return matches_;
}

gui::Id caret_id(gui::Id body) {
    return body.with("caret");
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The find bar

std::vector<editor::Match> find_all_unbounded(std::string_view text, std::string_view query) {
    // Passing SIZE_MAX replaces the default cap of find_all, for callers that need every match and
    // not just those to be shown.
    return editor::find_all(text, query, SIZE_MAX);
}

std::size_t match_atual(std::size_t current, std::size_t count) {
    // The number of matches can shrink while the index stays, so the index is held to the last
    // match. With none it is 0.
    return count == 0 ? 0 : std::min(current, count - 1);
}

std::optional<std::size_t> passo_de_busca(std::size_t current, std::int64_t step,
                                          std::size_t count) {
    if (count == 0) return std::nullopt;
    const auto n = static_cast<std::int64_t>(count);
    // Wraps at both ends. The step is reduced first, so a large one cannot overflow, and adding n
    // keeps the sum from being negative: from 0 with step -1 and 5 matches, (0 - 1 + 5) % 5 = 4.
    const auto moved = (static_cast<std::int64_t>(match_atual(current, count)) + step % n + n) % n;
    return static_cast<std::size_t>(moved);
}

std::string contador_de_busca(std::size_t current, std::size_t count) {
    if (count == 0) return "0";
    return fmt::format("{}/{}", match_atual(current, count) + 1, count);
}

std::string substitui(std::string_view text, std::span<const editor::Match> ranges,
                      std::string_view replacement) {
    std::string out(text);
    // Goes from the last range to the first, because a replacement of another length shifts only
    // what follows it. This needs the ranges in ascending order and apart. In "aXbX" with "yy",
    // the X at 3 goes first, so the one at 1 is still where its range says.
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        out.replace(it->start, it->end - it->start, replacement);
    }
    return out;
}

float largura_do_campo(float bar_width) {
    // Leaves 330 for the rest of the bar within fixed bounds: a bar of 500 gives 170, one of 400
    // gives 100 and one of 700 gives 260.
    return std::clamp(bar_width - 330, 100.0f, 260.0f);
}

float altura_da_barra(bool show_replace, bool reading) {
    return show_replace && !reading ? 72.0f : 40.0f;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The inline title

std::expected<std::optional<std::string>, std::string> renomeio_do_titulo(std::string_view path,
                                                                          std::string_view title) {
    // Turns the edited title into the note's new path in the same folder. The value is empty when
    // the trimmed name is already the note's, and the error is the reason the name is refused.
    // "a/b.md" with " c " gives "a/c.md".
    const std::string_view name = platform::unicode::trim(title);
    if (name == vault::stem(path)) return std::nullopt;
    if (std::optional<std::string> refused = vault::valid_name(name)) {
        return std::unexpected(std::move(*refused));
    }
    const std::string_view folder = vault::parent(path);
    // A note at the top of the vault has no folder, and its path must not begin with a slash.
    if (folder.empty()) return fmt::format("{}.md", name);
    return fmt::format("{}/{}.md", folder, name);
}

gui::Id title_id(std::uint64_t title_gen) {
    return gui::Id::make("inline-title").with(title_gen);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Undo across modes

void ponto_de_desfazer(gui::TextEditState& state, std::string_view text, std::size_t start,
                       std::size_t end) {
    // Records the text and its selection as an undo state, so that undoing a change made outside
    // the text editor can come back to it.
    state.history.add({gui::CursorRange::select(start, end), std::string(text)});
}

namespace {

// Moves both ends by the prefix length p and keeps them within 0 and n. With p 10, going to source
// takes 4 to 14. Going back takes 14 to 4, and a position inside the prefix becomes 0.
gui::CursorRange shifted(gui::CursorRange range, bool forward, std::size_t p, std::size_t n) {
    const auto move = [&](std::size_t at) {
        return std::min(forward ? at + p : (at > p ? at - p : 0), n);
    };
    return {move(range.primary), move(range.secondary)};
}

}  // namespace

// Rewrites the undo history for the other mode, whose text has the front matter in front or lacks
// it. `buffer` is the text of the mode being entered. Undo then crosses the switch without
// bringing back text in the wrong form.
void converte_historico(gui::TextEditState& state, bool to_source, std::string_view prefix,
                        std::string_view buffer, std::size_t limite) {
    const std::size_t p = gui::char_count(prefix);
    const std::size_t n = gui::char_count(buffer);
    if (state.cursor) state.cursor = shifted(*state.cursor, to_source, p, n);
    std::vector<gui::UndoState> kept;  // newest first
    std::size_t bytes = 0;
    for (std::size_t i = state.history.size(); i-- > 0;) {
        const gui::UndoState& old = state.history.state(i);
        bytes += old.text.size();
        // Walking from the newest state down makes the oldest ones fall away when the budget runs
        // out. The size counted is that of the old texts, before a prefix is added.
        if (bytes > limite) break;
        if (to_source) {
            std::string text;
            text.reserve(prefix.size() + old.text.size());
            text.append(prefix).append(old.text);
            kept.push_back({shifted(old.range, true, p, n), std::move(text)});
        } else {
            // A state with another front matter cannot be expressed as body alone. The walk stops
            // there instead of skipping it, so the kept states remain an unbroken run up to the
            // newest.
            if (!std::string_view(old.text).starts_with(prefix)) break;
            kept.push_back({shifted(old.range, false, p, n), old.text.substr(prefix.size())});
        }
    }
    gui::UndoHistory fresh(state.history.settings());
    // `kept` runs from newest to oldest, while a history is filled from oldest to newest, hence
    // the reverse walk.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) fresh.add(std::move(*it));
    state.history = std::move(fresh);
}

void leva_historico_ao_modo(gui::Context& ctx, gui::Id id, bool to_source, std::string_view prefix,
                            std::string_view buffer) {
    std::optional<gui::TextEditState> state = gui::TextEditState::load(ctx, id);
    // An editor without stored state has no caret or history to convert, so nothing is stored
    // either.
    if (!state) return;
    converte_historico(*state, to_source, prefix, buffer);
    state->store(ctx, id);
}

// [SECTION] Requests and the context menu

std::optional<gui::Vec2> clique_secundario(std::span<const gui::Event> eventos) {
    for (const gui::Event& event : eventos) {
        const auto* b = std::get_if<gui::event::PointerButton>(&event);
        if (b && b->pressed && b->button == gui::PointerButton::Secondary) return b->position;
    }
    return std::nullopt;
}

// A click on the current selection keeps it, so the menu acts on the selected text. Both ends
// count as inside. A click elsewhere puts a bare caret under the pointer.
gui::CursorRange selecao_do_clique(std::optional<gui::CursorRange> atual, std::size_t sob) {
    if (atual && !atual->is_empty() && sob >= atual->start() && sob <= atual->end()) {
        return *atual;
    }
    return gui::CursorRange::caret(sob);
}

// [SECTION] The read-only preview

Previa previa_de(std::string_view text) {
    // The limit is in characters and is converted to a byte position, so the cut cannot split a
    // character.
    const std::size_t corte = editor::byte_of(text, LIMITE_DA_PREVIA);
    Previa p{.mostrado = std::string(text.substr(0, corte))};
    p.t = editor::chars_to(text, corte);
    // Only the part after the cut is counted and then added to the shown count, so the text is
    // gone through just once. Both counts are equal when nothing was cut off.
    p.u = p.t + editor::chars_to(text.substr(corte), text.size() - corte);
    return p;
}

std::string aviso_da_previa(std::size_t t, std::size_t u) {
    return fmt::format(
        "Mostrando só o começo do arquivo ({} de {} caracteres). Selecionar tudo e copiar valem "
        "para o arquivo inteiro.",
        t, u);
}

// The text itself is not compared, so a change in it is noticed only through a new stamp. The
// reference is to the cached preview, and what a caller changes in it lasts until the next
// rebuild.
Previa& CachePrevia::de(std::string_view path, std::uint64_t stamp, std::string_view text) {
    if (stamp_ != stamp || path_ != path) {
        previa_ = previa_de(text);
        path_ = std::string(path);
        stamp_ = stamp;
        ++contagens_;
    }
    return previa_;
}

gui::Id preview_id(std::uint64_t tab, std::string_view path) {
    return gui::Id::make("preview").with(tab).with(path);
}

// Differs from the plain preview's id, so the two widgets do not share state within one tab and
// path.
gui::Id preview_tudo_id(std::uint64_t tab, std::string_view path) {
    return gui::Id::make("preview-tudo").with(tab).with(path);
}

}  // namespace ui_note
