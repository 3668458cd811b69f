/*
 * Keeps Markdown tables intact while the text around and inside them is edited, and works out
 * where the caret may stand or go. Offsets are bytes of the text the given tables were read from,
 * so after an edit the tables must be read again. Edits come back as a whole new text with its
 * caret. `digita` settles where a typed pipe is markup and passes the rest to `edita`, which reads
 * the tables of its own result and compares their signatures with the old ones before handing it
 * over. Nothing is remembered between calls.
 */
#include "editor_tabela.h"

#include <algorithm>

#include "platform/unicode.h"

// Index:
// [SECTION] Table terms
// [SECTION] Positions
// [SECTION] Keys
// [SECTION] Structure checks
// [SECTION] Typing and deleting

namespace editor_tabela {

namespace unicode = platform::unicode;
using markdown::Cell;
using markdown::Row;
using markdown::Table;

// [SECTION] Table terms

std::size_t ultimo_byte(const Table& table) {
    // This is the offset where the table's text stops, so a line break that follows the table
    // stands exactly there. Taking the larger end covers a separator line that reaches past
    // `table.end`.
    return std::max(table.end, table.separator.end);
}

namespace {

// The row's end is included, so a caret behind its last character still belongs to it. The result
// points into `table.rows`, and callers subtract `table.rows.data()` from it to get the row's
// index.
const Row* row_at(const Table& table, std::size_t p) {
    const auto row =
        std::ranges::find_if(table.rows, [&](const Row& r) { return r.start <= p && p <= r.end; });
    return row == table.rows.end() ? nullptr : &*row;
}

// Counts the pipes before `p`, less the leading one. In "| a | b |" the pipes are at 0, 4 and 8:
// offset 4 has one pipe before it and gives column 0, offset 5 has two and gives column 1, and
// offset 9 has three and is held to the last column, 1.
std::size_t column_at(const Row& row, std::size_t p) {
    std::size_t column =
        static_cast<std::size_t>(std::ranges::lower_bound(row.pipes, p) - row.pipes.begin());
    if (row.leading_pipe && column > 0) --column;
    return std::min(column, row.cells.empty() ? 0 : row.cells.size() - 1);
}

bool in_content(const Cell& cell, std::size_t p) {  // end included
    return cell.start <= p && p <= cell.end;
}

// A space typed after a cell's text lies outside its trimmed content, up to the pipe that closes
// the cell; text typed there next must stay in that cell, after the space.
bool in_content_or_trailing_blank(const Row& row, const Cell& cell, std::size_t p) {
    // In "| a  | b |" the first cell's content is 2 to 3 and its closing pipe is at 5, so offsets
    // 2 to 5 are accepted. A last cell without a closing pipe reaches to the end of the row.
    const auto closing = std::ranges::lower_bound(row.pipes, cell.end);
    return cell.start <= p && p <= (closing == row.pipes.end() ? row.end : *closing);
}

bool strictly_in_content(const Cell& cell, std::size_t p) {  // end excluded
    return cell.start <= p && p < cell.end;
}

bool on_separator(const Table& table, std::size_t p) {
    return table.separator.start <= p && p <= table.separator.end;
}

bool has_content(const Cell& cell) {
    return cell.start < cell.end;
}

// The start of the cell in `column` of a row, or of its last cell when it has fewer.
std::size_t cell_in_column(const Row& row, std::size_t column) {
    if (row.cells.empty()) return row.start;
    return row.cells[std::min(column, row.cells.size() - 1)].start;
}

// Both ends count, so a selection that just meets the table's edge touches it.
bool touches(const Table& table, std::size_t lo, std::size_t hi) {
    return table.start <= hi && ultimo_byte(table) >= lo;
}

// An empty selection holds no table, even one that is empty at the same place.
bool holds_whole(const Table& table, std::size_t lo, std::size_t hi) {
    return lo < hi && lo <= table.start && ultimo_byte(table) <= hi;
}

bool lies_within(const Table& table, std::size_t lo, std::size_t hi) {
    return table.start <= lo && hi <= ultimo_byte(table);
}

std::string joined(std::string_view a, std::string_view b, std::string_view c = {}) {
    std::string out;
    out.reserve(a.size() + b.size() + c.size());
    out.append(a).append(b).append(c);
    return out;
}

}  // namespace

// [SECTION] Positions

std::optional<std::size_t> tabela_em(Tables tables, std::size_t byte) {
    // The first and the last offset both count, so a caret right behind the table is still in it.
    const auto found = std::ranges::find_if(
        tables, [&](const Table& t) { return t.start <= byte && byte <= t.end; });
    if (found == tables.end()) return std::nullopt;
    return static_cast<std::size_t>(found - tables.begin());
}

bool em_separador(Tables tables, std::size_t byte) {
    return std::ranges::any_of(tables, [&](const Table& t) { return on_separator(t, byte); });
}

// Asks about the byte at an offset, not about a caret, so ends are excluded. In "| a |" the bytes
// 0, 1, 3 and 4 are syntax and byte 2 is content.
bool e_sintaxe(const Table& table, std::size_t byte) {
    if (table.separator.start <= byte && byte < table.separator.end) return true;
    const auto row = std::ranges::find_if(
        table.rows, [&](const Row& r) { return r.start <= byte && byte < r.end; });
    if (row == table.rows.end()) return false;
    return std::ranges::none_of(row->cells,
                                [&](const Cell& cell) { return strictly_in_content(cell, byte); });
}

// Tells whether an edit would cut a table, not remove it whole. For a table at 10 to 30, the
// selections 5 to 15 and 30 to 40 are partial and 10 to 30 is not. The second takes the line break
// after the table, whose loss would join the next line to it.
bool parcial(Tables tables, std::size_t a, std::size_t b) {
    const std::size_t lo = std::min(a, b);
    const std::size_t hi = std::max(a, b);
    return std::ranges::any_of(tables, [&](const Table& t) {
        if (lo == hi) return t.start <= lo && ultimo_byte(t) >= lo;
        return touches(t, lo, hi) && (t.start < lo || ultimo_byte(t) > hi);
    });
}

// Going down leads to the start of the first body row. Going up, or down when there is no body row
// with cells, leads to the end of the header's last cell.
std::size_t sai_do_separador(const Table& table, bool downwards) {
    if (downwards && table.rows.size() > 1 && !table.rows[1].cells.empty()) {
        return table.rows[1].cells.front().start;
    }
    if (!table.rows.empty() && !table.rows.front().cells.empty()) {
        return table.rows.front().cells.back().end;
    }
    return table.separator.start;
}

// Moves a caret off the markup of the tables and into cell content. In "| abc | d |" the carets 0,
// 6 and 7 become 2, 5 and 8.
std::size_t caret_valido(std::string_view text, Tables tables, std::size_t caret) {
    caret = std::min(caret, text.size());
    for (const Table& table : tables) {
        if (on_separator(table, caret)) {
            caret = sai_do_separador(table, true);
            continue;
        }
        if (caret < table.start || caret > table.end) continue;
        // The row's end is excluded here, unlike in `row_at`, so a caret at the very end of a row
        // may stay there.
        const auto row = std::ranges::find_if(
            table.rows, [&](const Row& r) { return r.start <= caret && caret < r.end; });
        if (row == table.rows.end() || row->cells.empty()) continue;
        if (std::ranges::any_of(row->cells,
                                [&](const Cell& c) { return strictly_in_content(c, caret); })) {
            continue;
        }
        const Cell& cell = row->cells[column_at(*row, caret)];
        // The caret moves to the nearer edge of the content of its own column, so it does not jump
        // to a neighbouring cell.
        caret = std::max(cell.start, std::min(caret, cell.end));
    }
    return caret;
}

std::size_t caret_valido(std::string_view text, std::size_t caret) {
    const std::vector<Table> tables = markdown::tables(text);
    return caret_valido(text, tables, caret);
}

// [SECTION] Keys

std::optional<std::size_t> celula_vizinha(const Table& table, std::size_t caret, bool forward) {
    // Steps through the cells in reading order, going on to the next or previous row that has
    // cells. There is no wrapping: past the last or before the first cell the result is none.
    const Row* row = row_at(table, caret);
    if (!row || row->cells.empty()) return std::nullopt;
    const std::size_t column = column_at(*row, caret);
    const auto index = static_cast<std::size_t>(row - table.rows.data());
    if (forward) {
        if (column + 1 < row->cells.size()) return row->cells[column + 1].start;
        for (std::size_t r = index + 1; r < table.rows.size(); ++r) {
            if (!table.rows[r].cells.empty()) return table.rows[r].cells.front().start;
        }
        return std::nullopt;
    }
    if (column > 0) return row->cells[column - 1].start;
    for (std::size_t r = index; r-- > 0;) {
        if (!table.rows[r].cells.empty()) return table.rows[r].cells.back().start;
    }
    return std::nullopt;
}

Passo nova_linha_apos(std::string_view text, std::size_t table_start, std::size_t after,
                      std::size_t columns, std::size_t column) {
    const std::string_view first_line = text.substr(table_start);
    // When the rest of the text is all blanks the search gives `npos`, which the minimum turns
    // into its length.
    const std::size_t indent_length =
        std::min(first_line.find_first_not_of(" \t"), first_line.size());
    // At least one column is needed, both for a row that is a table row at all and for `columns -
    // 1` below not to wrap.
    columns = std::max<std::size_t>(columns, 1);
    std::string row(first_line.substr(0, indent_length));
    row += '|';
    for (std::size_t k = 0; k < columns; ++k) row += "  |";
    // Each empty cell takes three bytes, two spaces and a pipe, and the caret goes right behind
    // the pipe that opens its cell. With `after` 20, no indentation and column 1, the break is at
    // 20, the pipes at 21 and 24, and the caret at 25.
    const std::size_t caret = after + indent_length + 3 * std::min(column, columns - 1) + 2;
    std::string edited = joined(text.substr(0, after), "\n", row);
    edited.append(text.substr(after));
    return Passo::Editar{std::move(edited), caret};
}

// Goes to the same column of the next row, and adds a row when there is none. `enter_na_tabela`
// relies on this for the cases it does not settle itself.
std::optional<Passo> tab_na_tabela(std::string_view text, const Table& table, std::size_t caret) {
    const Row* row = row_at(table, caret);
    if (!row) return std::nullopt;
    const std::size_t column = column_at(*row, caret);
    const auto index = static_cast<std::size_t>(row - table.rows.data());
    if (index + 1 < table.rows.size()) {
        return Passo::Mover{cell_in_column(table.rows[index + 1], column)};
    }
    if (index == 0) {
        // The header is the only row, so the new one goes after the separator line; after the
        // header's own end it would come between the two.
        return nova_linha_apos(text, table.start, table.separator.end, table.cols(), column);
    }
    if (std::ranges::any_of(row->cells, has_content)) {
        return nova_linha_apos(text, table.start, row->end, table.cols(), column);
    }
    // An empty last row becomes the empty line that ends the table.
    if (row->start == 0) return std::nullopt;
    // The row's text goes but its line break stays, which leaves the empty line with the caret on
    // it.
    return Passo::Editar{joined(text.substr(0, row->start), text.substr(row->end)), row->start};
}

// The table must go on starting on its own line, so a break is added when the text lacks one. The
// caret ends behind the inserted text and before its final break: at table start 0, both "ab" and
// "ab\n" put it at 2.
Edicao insere_acima_da_tabela(std::string_view text, std::size_t table_start,
                              std::string_view inserted) {
    const bool ends_line = inserted.ends_with('\n');
    std::string edited =
        joined(text.substr(0, table_start), inserted, !inserted.empty() && !ends_line ? "\n" : "");
    edited.append(text.substr(table_start));
    return Edicao{std::move(edited), table_start + inserted.size() - (ends_line ? 1 : 0), false};
}

std::optional<Passo> enter_na_tabela(std::string_view text, const Table& table, std::size_t caret) {
    // At the very start of the table an empty line is opened above it and the caret stays on that
    // line, with the table moved down.
    if (caret == table.start) {
        Edicao above = insere_acima_da_tabela(text, table.start, "\n");
        return Passo::Editar{std::move(above.text), above.caret};
    }
    const Row* row = row_at(table, caret);
    if (!row) return std::nullopt;
    const bool last = row == &table.rows.back();
    const std::string_view row_text = text.substr(row->start, row->end - row->start);
    // A row of pipes and blanks counts as empty. Only when it is the last one, and not the header,
    // does it end the table; any other row is passed on to `tab_na_tabela`.
    const bool blank = row_text.find_first_not_of(" \t|") == std::string_view::npos;
    if (row == &table.rows.front() || !last || !blank) return tab_na_tabela(text, table, caret);
    if (row->start == 0) return std::nullopt;
    // Leaves out the line break just before the row, which both results below put back.
    const std::string_view before_break = text.substr(0, row->start - 1);
    if (row->end == text.size()) {
        // At the end of the text there is no break after the row to reuse. The first of these ends
        // the previous row and the second makes the empty line, with the caret after it.
        std::string edited = joined(before_break, "\n\n");
        const std::size_t end = edited.size();
        return Passo::Editar{std::move(edited), end};
    }
    return Passo::Editar{joined(before_break, "\n", text.substr(row->end)), row->start};
}

// Accepts a caret from the table's start up to the start of the first header cell, so standing
// behind the leading pipe and its padding works too. The caret ends on the new empty line.
std::optional<Edicao> linha_acima_da_tabela(std::string_view text, Tables tables,
                                            std::size_t caret) {
    for (const Table& table : tables) {
        const bool header_cells = !table.rows.empty() && !table.rows.front().cells.empty();
        const std::size_t limit =
            header_cells ? table.rows.front().cells.front().start : table.start;
        if (table.start <= caret && caret <= limit) {
            return Edicao{joined(text.substr(0, table.start), "\n", text.substr(table.start)),
                          table.start, false};
        }
    }
    return std::nullopt;
}

std::optional<Edicao> backspace_linha_em_branco(std::string_view text, Tables tables,
                                                std::size_t caret) {
    // The caret must be on an empty line, which shows as a line break right at the caret.
    if (caret >= text.size() || text[caret] != '\n') return std::nullopt;
    for (const Table& table : tables) {
        const std::size_t last = ultimo_byte(table);
        // The empty line must be directly below the table: the table's own break at `last`, then
        // the caret.
        if (last + 1 != caret || text[last] != '\n') continue;
        // Removing this break is harmless to the table if another empty line, or the end of the
        // text, comes next.
        const bool next_line_empty = caret + 1 == text.size() || text[caret + 1] == '\n';
        if (next_line_empty) {
            return Edicao{joined(text.substr(0, caret), text.substr(caret + 1)), caret, false};
        }
        // Joining the paragraph below to the table would make it a row: nothing happens.
        return Edicao{std::string(text), caret, false};
    }
    return std::nullopt;
}

// Gives the edges of the row's content, not of its line, so the caret does not land on an outer
// pipe or its padding.
std::optional<std::size_t> inicio_ou_fim_da_linha(Tables tables, std::size_t caret, bool end) {
    const auto table = tabela_em(tables, caret);
    if (!table) return std::nullopt;
    const Row* row = row_at(tables[*table], caret);
    if (!row || row->cells.empty()) return std::nullopt;
    return end ? row->cells.back().end : row->cells.front().start;
}

namespace {

bool is_word_character(char32_t c) {
    return c == '_' || unicode::is_alphabetic(c) || unicode::is_numeric(c);
}

bool stops_word_walk(char32_t c) {
    return c == '\n' || c == '|';
}

}  // namespace

// Skips what is not a word and then the word itself, ending at its start: in "foo  bar", from 8 it
// gives 5 and from 5 it gives 0. A pipe or a line break ends the walk even before a word is met,
// so it stays in the cell; right behind one it does not move.
std::size_t palavra_antes(std::string_view text, std::size_t byte) {
    std::size_t at = std::min(byte, text.size());
    bool in_word = false;
    while (at > 0) {
        const std::size_t previous = unicode::previous_boundary(text, at);
        const char32_t c = unicode::decode_at(text, previous).value;
        if (is_word_character(c)) {
            in_word = true;
        } else if (in_word || stops_word_walk(c)) {
            return at;
        }
        at = previous;
    }
    return 0;
}

// The same walk forwards, ending behind the word: in "foo bar", from 0 it gives 3 and from 3 it
// gives 7.
std::size_t palavra_depois(std::string_view text, std::size_t byte) {
    std::size_t at = std::min(byte, text.size());
    bool in_word = false;
    while (at < text.size()) {
        const char32_t c = unicode::decode_at(text, at).value;
        if (is_word_character(c)) {
            in_word = true;
        } else if (in_word || stops_word_walk(c)) {
            return at;
        }
        at = unicode::next_boundary(text, at);
    }
    return text.size();
}

// The cells are in text order, so the last one that fits is the nearest. Empty cells are passed
// over, and other rows are not searched.
std::optional<std::size_t> conteudo_antes(const Table& table, std::size_t caret) {
    const Row* row = row_at(table, caret);
    if (!row) return std::nullopt;
    std::optional<std::size_t> found;
    for (const Cell& cell : row->cells) {
        if (has_content(cell) && cell.end <= caret) found = cell.end;
    }
    return found;
}

std::optional<std::size_t> conteudo_depois(const Table& table, std::size_t caret) {
    const Row* row = row_at(table, caret);
    if (!row) return std::nullopt;
    const auto cell = std::ranges::find_if(
        row->cells, [&](const Cell& c) { return has_content(c) && c.start >= caret; });
    if (cell == row->cells.end()) return std::nullopt;
    return cell->start;
}

// [SECTION] Structure checks

Assinatura assinatura(std::string_view text, const Table& table) {
    // A signature holds the shape of a table and not its contents: pipes, cells and the leading
    // pipe of each row, and the separator line as written. Typing inside a cell leaves it equal;
    // an added column, a lost row or an edited separator does not.
    return assinatura(
        table, text.substr(table.separator.start, table.separator.end - table.separator.start));
}

// Takes the separator's text by itself, so a table can be compared without the text it was read
// from.
Assinatura assinatura(const Table& table, std::string_view separator) {
    Assinatura signature;
    signature.rows.reserve(table.rows.size());
    for (const Row& row : table.rows) {
        signature.rows.push_back({row.pipes.size(), row.cells.size(), row.leading_pipe});
    }
    signature.separator = std::string(separator);
    return signature;
}

namespace {

// Each checked old table must find a new table of equal signature that no other has claimed.
// Without `taken`, two equal old tables could both be answered by one that survived. New tables
// left over do not matter.
bool structure_kept(std::string_view old_text, Tables old_tables, std::string_view new_text,
                    Tables new_tables, const std::function<bool(const Table&)>& checked) {
    std::vector<Assinatura> pool;
    pool.reserve(new_tables.size());
    for (const Table& table : new_tables) pool.push_back(assinatura(new_text, table));
    std::vector<bool> taken(pool.size(), false);
    // Tables usually keep their order, so the search starts after the last match.
    std::size_t from = 0;
    for (const Table& table : old_tables) {
        if (!checked(table)) continue;
        const Assinatura old_signature = assinatura(old_text, table);
        std::optional<std::size_t> match;
        for (std::size_t step = 0; step < pool.size() && !match; ++step) {
            // The search wraps round: with three tables and `from` at 2 it looks at 2, 0 and 1.
            // `from` may equal the size after a match on the last one, which the remainder brings
            // back to 0.
            const std::size_t k = (from + step) % pool.size();
            if (!taken[k] && pool[k] == old_signature) match = k;
        }
        if (!match) return false;
        taken[*match] = true;
        from = *match + 1;
    }
    return true;
}

// Tables wholly inside the selection are left out of the check, since deleting them is what the
// edit asks for.
bool kept_but_whole(std::string_view old_text, Tables old_tables, std::string_view new_text,
                    Tables new_tables, std::size_t lo, std::size_t hi) {
    if (lo > hi) std::swap(lo, hi);
    return structure_kept(old_text, old_tables, new_text, new_tables,
                          [&](const Table& t) { return !holds_whole(t, lo, hi); });
}

}  // namespace

bool checa_estrutura(std::string_view old_text, Tables old_tables, std::string_view new_text,
                     const std::function<bool(const Table&)>& checked) {
    const std::vector<Table> new_tables = markdown::tables(new_text);
    return structure_kept(old_text, old_tables, new_text, new_tables, checked);
}

bool estrutura_preservada(std::string_view old_text, Tables old_tables, std::string_view new_text,
                          std::size_t lo, std::size_t hi) {
    const std::vector<Table> new_tables = markdown::tables(new_text);
    return kept_but_whole(old_text, old_tables, new_text, new_tables, lo, hi);
}

bool estrutura_preservada(std::string_view old_text, std::string_view new_text, std::size_t lo,
                          std::size_t hi) {
    const std::vector<Table> old_tables = markdown::tables(old_text);
    return estrutura_preservada(old_text, old_tables, new_text, lo, hi);
}

namespace {

// A text read byte by byte: a whole one, or the text before an edit read from the text after it
// and the bytes the edit replaced.
struct Whole {
    std::string_view text;
    std::size_t size() const { return text.size(); }
    char operator[](std::size_t at) const { return text[at]; }
};

// Rebuilds the old text without copying it. With a start of 5, 2 bytes removed and 3 inserted, old
// bytes 5 and 6 come from `removed` and old byte 7 is byte 8 of the new text. It refers to the
// edit and to the new text, so both must outlive it.
struct Before {
    std::string_view after;
    const platform::TextEdit& edit;
    std::size_t size() const { return after.size() - edit.change.inserted + edit.change.removed; }
    char operator[](std::size_t at) const {
        const platform::TextChange& c = edit.change;
        if (at < c.start) return after[at];
        if (at < c.old_end()) return edit.removed[at - c.start];
        return after[at - c.removed + c.inserted];
    }
};

// An offset at or past the end is not a continuation, so the boundary walks stop there.
template <class Text>
bool continuation_at(const Text& text, std::size_t at) {
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

// An empty stretch passes, which lets an edit that purely inserts or purely deletes qualify.
template <class Text>
bool fence_characters_between(const Text& text, std::size_t from, std::size_t to) {
    for (std::size_t at = from; at < to; ++at) {
        if (text[at] != '~' && text[at] != '`') return false;
    }
    return true;
}

// The edit only typed or deleted fence characters. `prefix` is where both texts are known to
// agree up to at least (the longest common prefix is looked for from there on), and the bytes
// they are known to end with alike (the common suffix likewise).
template <class Old, class New>
bool fence_characters_only(const Old& old_text, const New& new_text, std::size_t prefix = 0,
                           std::size_t suffix = 0) {
    const std::size_t shorter = std::min(old_text.size(), new_text.size());
    while (prefix < shorter && old_text[prefix] == new_text[prefix]) ++prefix;
    // Different characters can share their first bytes, so the common prefix is taken back until
    // it ends between characters in both texts.
    while (prefix > 0 && (continuation_at(old_text, prefix) || continuation_at(new_text, prefix))) {
        --prefix;
    }
    // The common end may not overlap the common start, or repeated characters would be counted
    // twice. The given suffix is cut to what the prefix leaves free.
    suffix = std::min(suffix, shorter - prefix);
    while (suffix < shorter - prefix &&
           old_text[old_text.size() - 1 - suffix] == new_text[new_text.size() - 1 - suffix]) {
        ++suffix;
    }
    while (suffix > 0 && (continuation_at(old_text, old_text.size() - suffix) ||
                          continuation_at(new_text, new_text.size() - suffix))) {
        --suffix;
    }
    // Going from "``" to "```", the prefix is 2 and the suffix 0, so the old stretch is empty and
    // the new one is a single fence character. Equal texts leave both stretches empty and do not
    // count as such an edit.
    const std::size_t old_end = old_text.size() - suffix, new_end = new_text.size() - suffix;
    return (old_end > prefix || new_end > prefix) &&
           fence_characters_between(old_text, prefix, old_end) &&
           fence_characters_between(new_text, prefix, new_end);
}

}  // namespace

bool estrutura_preservada_fora_da_tabela(std::string_view old_text, Tables old_tables,
                                         std::string_view new_text, std::size_t lo,
                                         std::size_t hi) {
    if (lo > hi) std::swap(lo, hi);
    // A fence being typed or deleted may change which tables are read at all, so such an edit
    // passes without comparing them.
    if (fence_characters_only(Whole{old_text}, Whole{new_text})) return true;
    // The table the selection lies in may change its shape; the check protects the others that the
    // selection does not cover.
    return checa_estrutura(old_text, old_tables, new_text, [&](const Table& t) {
        return !holds_whole(t, lo, hi) && !lies_within(t, lo, hi);
    });
}

bool estrutura_preservada_fora_da_tabela(std::string_view old_text, std::string_view new_text,
                                         std::size_t lo, std::size_t hi) {
    const std::vector<Table> old_tables = markdown::tables(old_text);
    return estrutura_preservada_fora_da_tabela(old_text, old_tables, new_text, lo, hi);
}

// The tables the reading kept are the same tables in both texts, each its own match; the old
// tables it replaced that the rule checks must find theirs among the new tables it read and the
// kept tables whose old selves the rule leaves out, which answer for no one of their own. That is
// the answer of comparing every table, each new signature answering for one old table.
bool estrutura_preservada_fora_da_tabela(std::string_view new_text, const platform::TextEdit& edit,
                                         const markdown::TableReading& reading, std::size_t lo,
                                         std::size_t hi) {
    if (lo > hi) std::swap(lo, hi);
    // Both texts end alike after the edit: the walk for their common end starts there.
    const std::size_t same_end = new_text.size() - edit.change.start - edit.change.inserted;
    if (fence_characters_only(Before{new_text, edit}, Whole{new_text}, edit.change.start,
                              same_end)) {
        return true;
    }
    // The rule on an old table's first and last byte.
    const auto checked = [&](std::size_t start, std::size_t last) {
        const bool held_whole = lo < hi && lo <= start && last <= hi;
        const bool holds_selection = start <= lo && hi <= last;
        return !held_whole && !holds_selection;
    };
    // The reading tells which old tables were replaced and which new ones stand in their place, so
    // signatures are not needed for the whole document.
    const markdown::TableReading::Replaced& replaced = reading.replaced();
    const std::vector<Table>& tables = reading.tables();
    std::vector<Assinatura> pool;
    for (std::size_t t = replaced.first; t < replaced.first + replaced.added; ++t) {
        pool.push_back(assinatura(tables[t], reading.separators()[t]));
    }
    // The kept tables the rule leaves out meet the selection; as old tables, those after the
    // replaced ones stood where they stand less the change in length.
    const std::size_t by = edit.change.inserted - edit.change.removed;  // modulo
    const auto left_out = [&](std::size_t from, std::size_t to, std::size_t shift) {
        const auto ends_before = [&](const Table& t) { return ultimo_byte(t) - shift < lo; };
        // Tables are in text order, so those ending before the selection can be skipped by a
        // binary search, and the loop stops at the first that starts after it.
        auto t =
            std::partition_point(tables.begin() + static_cast<std::ptrdiff_t>(from),
                                 tables.begin() + static_cast<std::ptrdiff_t>(to), ends_before);
        for (; t != tables.begin() + static_cast<std::ptrdiff_t>(to) && t->start - shift <= hi;
             ++t) {
            // A kept table that the rule checks is already its own match, so it must not be
            // offered to another.
            if (checked(t->start - shift, ultimo_byte(*t) - shift)) continue;
            const std::size_t index = static_cast<std::size_t>(t - tables.begin());
            pool.push_back(assinatura(*t, reading.separators()[index]));
        }
    };
    // Tables before the replaced ones have not moved; those after them are put back to their old
    // offsets for the comparison with `lo` and `hi`, which belong to the old text.
    left_out(0, replaced.first, 0);
    left_out(replaced.first + replaced.added, tables.size(), by);
    std::vector<bool> taken(pool.size(), false);
    for (std::size_t t = 0; t < replaced.removed; ++t) {
        const Table& old = replaced.old[t];
        if (!checked(old.start, ultimo_byte(old))) continue;
        const Assinatura signature = assinatura(old, replaced.old_separators[t]);
        std::size_t k = 0;
        while (k < pool.size() && (taken[k] || !(pool[k] == signature))) ++k;
        // A single old table without a partner decides the answer.
        if (k == pool.size()) return false;
        taken[k] = true;
    }
    return true;
}

// [SECTION] Typing and deleting

std::string texto_para_celula(std::string_view text) {
    // Makes text fit in one cell: breaks become spaces and bare pipes are escaped. "a|b" becomes
    // "a\|b", while "a\|b" stays as it is because its pipe already follows a backslash.
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    char previous = '\0';
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '\r') {
            if (k + 1 < text.size() && text[k + 1] == '\n') continue;  // "\r\n" is one break
            out += ' ';
        } else if (c == '\n') {
            out += ' ';
        } else {
            if (c == '|' && previous != '\\') out += '\\';
            out += c;
        }
        previous = c;
    }
    return out;
}

namespace {

// The end of the text is a boundary, and an offset past it is not.
bool on_character_boundary(std::string_view text, std::size_t at) {
    return at == text.size() ||
           (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80);
}

bool has_line_break_or_pipe(std::string_view text) {
    return text.find_first_of("\n\r|") != std::string_view::npos;
}

// Every cell's content of a table, in text order.
std::vector<std::pair<std::size_t, std::size_t>> contents_of(const Table& table) {
    // The pairs come out sorted by start, which the binary search in `keeps_in` depends on.
    std::vector<std::pair<std::size_t, std::size_t>> contents;
    for (const Row& row : table.rows) {
        for (const Cell& cell : row.cells) contents.emplace_back(cell.start, cell.end);
    }
    return contents;
}

// Decides, byte by byte over the selection, what a deletion must keep of the tables it cuts.
class KeptMarkup {
public:
    // Keeps pointers to the tables, which must outlive this object, and finds beforehand the first
    // cells that must survive. In "a | b", where no pipe leads, selecting all of "a" keeps it.
    KeptMarkup(std::string_view text, std::span<const Table* const> touched, std::size_t lo,
               std::size_t hi)
        : text_(text), hi_(hi) {
        for (const Table* table : touched) {
            tables_.push_back(Touched{table, contents_of(*table)});
            for (const Row& row : table->rows) {
                if (row.leading_pipe || row.cells.empty()) continue;
                const Cell& first = row.cells.front();
                // Emptying it would turn the next pipe into a leading pipe.
                if (has_content(first) && lo <= first.start && first.end <= hi) {
                    first_cells_.emplace_back(first.start, first.end);
                }
            }
        }
    }

    // Meant for bytes of the selection: true leaves the byte in the text although it was selected.
    bool keeps(std::size_t p) const {
        if (p + 1 == hi_ && text_[p] == '\\' && hi_ < text_.size() && text_[hi_] == '|') {
            return true;  // removing it would unescape the pipe
        }
        for (const auto& [s, e] : first_cells_) {
            if (s <= p && p < e) return true;
        }
        return std::ranges::any_of(tables_, [&](const Touched& t) { return keeps_in(t, p); });
    }

private:
    struct Touched {
        const Table* table;
        std::vector<std::pair<std::size_t, std::size_t>> contents;
    };

    static bool keeps_in(const Touched& t, std::size_t p) {
        const std::size_t last = ultimo_byte(*t.table);
        // The byte at `last` and the one just before the table are the breaks that separate it
        // from its neighbours. Without them the lines next to it would run into the table.
        if (p == last || (t.table->start > 0 && p + 1 == t.table->start)) return true;
        if (p < t.table->start || p >= last) return false;
        if (t.table->rows.empty()) return true;
        // The only content that can hold p is the last one starting at or before it.
        const auto after = std::ranges::upper_bound(t.contents, p, {},
                                                    &std::pair<std::size_t, std::size_t>::first);
        // Nothing starts at or before `p`, so it is markup ahead of the first content, such as a
        // leading pipe.
        if (after == t.contents.begin()) return true;
        const auto& [s, e] = *std::prev(after);
        // Within the table only cell content may go; pipes, padding, inner line breaks and the
        // separator line stay.
        return !(s <= p && p < e);
    }

    std::string_view text_;
    std::size_t hi_;
    std::vector<Touched> tables_;
    std::vector<std::pair<std::size_t, std::size_t>> first_cells_;
};

// Where text inserted into a table goes: into the cell holding `lo` (its trailing blanks
// included), else the next cell.
std::size_t insertion_point(const Table& table, std::size_t lo) {
    // In "| a | b |" offset 3 is used as it is, offset 5 lies in the padding before "b" and moves
    // to 6, and offset 9 is behind the last pipe. If no later cell exists, that last one goes back
    // to the end of "b", at 7.
    const Cell* next = nullptr;
    const Cell* last = nullptr;
    for (const Row& row : table.rows) {
        for (const Cell& cell : row.cells) {
            if (in_content_or_trailing_blank(row, cell, lo)) return lo;
            if (!next && cell.end >= lo) next = &cell;
            last = &cell;
        }
    }
    if (next) return next->start;
    return last ? last->end : lo;
}

// A trailing backslash typed or pasted right before a pipe would escape it and merge two cells.
bool escapes_next_pipe(std::string_view text, std::size_t hi, std::string_view inserted) {
    return inserted.ends_with('\\') && hi < text.size() && text[hi] == '|';
}

// True makes `edita` return none, as the edit cannot disturb the table's markup. Inserted text
// with a break, a pipe or a final backslash before a pipe is not declined, since it has to be
// adapted first.
bool declined_as_plain_cell_edit(std::string_view text, std::span<const Table* const> touched,
                                 std::size_t lo, std::size_t hi,
                                 std::optional<std::string_view> inserted) {
    if (inserted && (has_line_break_or_pipe(*inserted) || escapes_next_pipe(text, hi, *inserted))) {
        return false;
    }
    // Deleting a backslash could expose a pipe it escapes, so such a selection gets the full
    // treatment even inside one cell.
    const bool no_backslash = text.substr(lo, hi - lo).find('\\') == std::string_view::npos;
    for (const Table* table : touched) {
        for (const Row& row : table->rows) {
            if (no_backslash && std::ranges::any_of(row.cells, [&](const Cell& c) {
                    return (c.start <= lo && hi <= c.end) ||
                           (lo == hi && in_content_or_trailing_blank(row, c, lo));
                })) {
                return true;
            }
            // A caret at the row's end, behind the closing pipe, is in no cell; it is left alone
            // too, not pulled into the last cell.
            if (lo == hi && lo == row.end &&
                std::ranges::none_of(row.cells, [&](const Cell& c) { return in_content(c, lo); })) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// Returns none when the edit cuts no table or is an ordinary one within a cell. Otherwise it drops
// the selected content, keeps the selected markup, inserts the adapted text and checks the result.
// `a` and `b` may come in either order.
std::optional<Edicao> edita(std::string_view text, Tables tables, std::size_t a, std::size_t b,
                            std::optional<std::string_view> inserted) {
    const std::size_t lo = std::min(a, b);
    const std::size_t hi = std::max(a, b);
    if (!parcial(tables, lo, hi) || !on_character_boundary(text, lo) ||
        !on_character_boundary(text, hi)) {
        return std::nullopt;
    }
    std::vector<const Table*> touched;
    for (const Table& table : tables) {
        // Tables the selection covers whole are not protected and go with the rest of the selected
        // text.
        if (touches(table, lo, hi) && !holds_whole(table, lo, hi)) touched.push_back(&table);
    }
    // Text put in at the very start of a table would become part of its header row, so it goes on
    // a line above instead.
    if (lo == hi && inserted) {
        for (const Table* table : touched) {
            if (table->start == lo) return insere_acima_da_tabela(text, lo, *inserted);
        }
    }
    if (declined_as_plain_cell_edit(text, touched, lo, hi, inserted)) return std::nullopt;

    std::string to_insert;
    std::size_t insert_at = lo;
    if (inserted) {
        // The start of the selection decides. If it is inside a table the text is adapted to a
        // cell; if it comes before the table the text is inserted unchanged, with its breaks and
        // pipes.
        const auto home = std::ranges::find_if(
            touched, [&](const Table* t) { return t->start <= lo && lo <= ultimo_byte(*t); });
        if (home != touched.end()) {
            to_insert = texto_para_celula(*inserted);
            if (to_insert.ends_with('\\')) to_insert += ' ';  // it must not escape the next pipe
            insert_at = insertion_point(**home, lo);
        } else {
            to_insert = std::string(*inserted);
        }
    }

    const KeptMarkup kept(text, touched, lo, hi);
    std::string edited;
    edited.reserve(text.size() + to_insert.size());
    std::optional<std::size_t> noted;
    // Runs before the byte at `p` is copied, so the new text comes ahead of that byte. `noted` is
    // where the caret goes: behind the inserted text, or at the start of the selection when
    // deleting.
    const auto note_insertion = [&](std::size_t p) {
        if (inserted && p == insert_at) {
            edited += to_insert;
            noted = edited.size();
        } else if (!inserted && p == lo) {
            noted = edited.size();
        }
    };
    const std::size_t first = std::min(lo, insert_at);
    // The insertion point may lie beyond the selection, in a later cell, so the loop runs far
    // enough to reach both.
    const std::size_t past = std::min(std::max(hi, insert_at + 1), text.size());
    edited.append(text.substr(0, first));
    // In a header row "| ab | cd |", deleting 3 to 8 drops "b" and "c" but keeps the spaces and
    // the pipe between them, which gives "| a | d |" with the caret noted at 3.
    for (std::size_t p = first; p < past; ++p) {
        note_insertion(p);
        if (p < lo || p >= hi || kept.keeps(p)) edited += text[p];
    }
    if (past < text.size()) {
        edited.append(text.substr(past));
    } else {
        // An insertion at the very end of the text has no byte to come before, so the loop does
        // not reach it.
        note_insertion(text.size());
    }

    const std::vector<Table> new_tables = markdown::tables(edited);
    // If a table that was cut would lose its shape after all, the old text is returned with the
    // last field set to true, and just the caret is made valid.
    if (!kept_but_whole(text, tables, edited, new_tables, lo, hi)) {
        return Edicao{std::string(text), caret_valido(text, tables, lo), true};
    }
    // Offsets have moved, so the caret is checked against the tables of the new text.
    const std::size_t caret = caret_valido(edited, new_tables, noted.value_or(edited.size()));
    return Edicao{std::move(edited), caret, false};
}

// Treats a lone pipe typed at a caret apart, since outside cell content it is markup. Inside
// content it falls through to `edita`, which writes it as "\|".
std::optional<Edicao> digita(std::string_view text, Tables tables, std::size_t a, std::size_t b,
                             std::string_view typed) {
    const auto literal_pipe = [&](std::size_t p) {
        return Edicao{joined(text.substr(0, p), "|", text.substr(p)), p + 1, false};
    };
    const std::size_t p = a;
    const bool at_table_start =
        std::ranges::any_of(tables, [&](const Table& t) { return t.start == p; });
    if (typed == "|" && a == b && !at_table_start) {
        for (const Table& table : tables) {
            const std::size_t last = ultimo_byte(table);
            // The caret is past the table's final break, so it may be on the line directly below.
            // That line ends at its own break or, for the last line, at the end of the text.
            if (last < p && last < text.size() && text[last] == '\n') {
                const std::size_t line_end = std::min(text.find('\n', last + 1), text.size());
                if (p <= line_end) return literal_pipe(p);  // a new row begins below the table
            }
            if (table.start > p || on_separator(table, p)) continue;
            const Row* row = row_at(table, p);
            if (!row) continue;
            // Between contents, as on padding or behind the closing pipe, the typed pipe goes in
            // unescaped and marks a new cell boundary.
            if (std::ranges::none_of(row->cells, [&](const Cell& c) { return in_content(c, p); })) {
                return literal_pipe(p);
            }
        }
    }
    return edita(text, tables, a, b, typed);
}

}  // namespace editor_tabela
