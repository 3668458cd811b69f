// The one entry through which an operation changes the editor's text: the enabling rules, the
// transformation (or the table editor for a paste or cut in a table), and the checks that no
// table, fenced block or front matter outside the selection changed.
#include <algorithm>
#include <map>
#include <tuple>

#include "editor.h"
#include "editor_ops.h"
#include "editor_ops_internal.h"
#include "editor_tabela.h"

namespace editor_ops {

using internal::Selection;

// [SECTION] Transformations

namespace internal {

// Dispatches on the alternative `op` holds and returns at the first match, so the order of the
// tests matters. Links, images and inserts need only the selection and are settled before the line
// model is built. What is left, the inline toggles, clearing, block styles and lists, shares one
// `Doc` of the whole text.
Transformado transform(const Op& op, const Selection& selection, bool with_front_matter) {
    const std::string_view text = selection.text;
    if (const auto* link = std::get_if<Op::Link>(&op)) return internal::link(*link, selection);
    if (const auto* link = std::get_if<Op::ExternalLink>(&op)) {
        return internal::external_link(*link, selection);
    }
    if (const auto* image = std::get_if<Op::Image>(&op)) return internal::image(*image, selection);
    // Math goes two ways: with `block` set it is an insert, otherwise it falls through to
    // `marcas_de` below as an inline toggle.
    if (op.is<Op::InsertTable>() || op.is<Op::Rule>() || op.is<Op::InsertEmoji>() ||
        op.is<Op::InsertText>() || op.is<Op::DeleteLine>() || op.is<Op::Paste>() ||
        op.is<Op::Cut>() || (op.is<Op::Math>() && std::get<Op::Math>(op).block)) {
        return internal::insert(op, selection);
    }
    const Doc doc(text, with_front_matter);
    if (const auto marks = marcas_de(op)) return internal::toggle(*marks, selection, doc);
    if (op.is<Op::ClearFormatting>()) return internal::clear_formatting(selection, doc);
    if (const auto* set = std::get_if<Op::SetBlock>(&op)) {
        return internal::set_block(*set, selection, doc);
    }
    // Reached by ordered, bullet and task lists alone, which `list` tells apart itself; a new
    // alternative not handled above would land here too and be treated as a task list.
    return internal::list(op, selection, doc);
}

}  // namespace internal

Transformado transforma(const Op& op, std::string_view text, std::size_t start, std::size_t end,
                        bool with_front_matter) {
    // `start` is limited first because `std::clamp` needs its lower bound not above its upper one.
    // With a text of 5 bytes, start 9 and end 2 become the empty selection 5, 5.
    start = std::min(start, text.size());
    end = std::clamp(end, start, text.size());
    return internal::transform(op, Selection{text, start, end}, with_front_matter);
}

// [SECTION] Checks

namespace {

namespace message {
constexpr std::string_view TABLE_CHANGED =
    "A alteração mudaria uma tabela existente (pipes ou colunas); nada foi alterado.";
constexpr std::string_view PROTECTED_CHANGED =
    "A alteração mudaria blocos de código ou o frontmatter; nada foi alterado.";
constexpr std::string_view SWALLOWING_FENCE =
    "A colagem abriria um bloco de código que engole o restante do documento; nada foi "
    "alterado.";
constexpr std::string_view BLOCK_CHANGED =
    "A alteração mudaria um bloco de código existente; nada foi alterado.";
}  // namespace message

using Refusal = std::optional<std::string_view>;

// Every front-matter line and every line of a fenced block, with its kind, in order.
std::vector<std::pair<LineKind, std::string_view>> estrutura(const Doc& doc) {
    std::vector<std::pair<LineKind, std::string_view>> lines;
    for (std::size_t i = 0; i < doc.lines.size(); ++i) {
        // A fence line is taken whatever its kind, so that adding, losing or rewording a fence
        // shows up in the comparison as well as a change to the content.
        if (doc.kinds[i] != LineKind::Plain || doc.fence_lines[i]) {
            lines.emplace_back(doc.kinds[i], doc.linha(i));
        }
    }
    return lines;
}

// Collects the leading run of front-matter lines and stops at the first line of another kind. The
// views point into the text of `doc`, so they hold only while that text lives.
std::vector<std::string_view> frontais_de(const Doc& doc) {
    std::vector<std::string_view> lines;
    for (std::size_t i = 0; i < doc.lines.size() && doc.kinds[i] == LineKind::FrontMatter; ++i) {
        lines.push_back(doc.linha(i));
    }
    return lines;
}

using Triple = std::tuple<std::string, std::string, std::optional<std::string>>;
using Pair = std::pair<std::string, std::optional<std::string>>;

// Compares the fenced blocks before and after an edit of the old bytes [rs, re). A block wholly
// inside the range may vanish; one whose content encloses the range must keep its opening and
// closing lines; any other must survive with its content too. Blocks are matched by text and
// count, not by position, since the edit shifts offsets.
Refusal check_blocks(const Doc& old_doc, const Doc& new_doc, std::size_t rs, std::size_t re) {
    const std::vector<Bloco> old_blocks = blocos_de(old_doc);
    const std::vector<Bloco> new_blocks = blocos_de(new_doc);
    std::vector<std::string_view> unclosed;  // openings of the old text's unclosed blocks
    for (const Bloco& block : old_blocks) {
        if (!block.closing) unclosed.push_back(block.opening);
    }
    // A block left open in the new text is accepted only if the old text had an open one with the
    // same opening line. Each match is erased, so one old open block excuses one new one, not two.
    for (const Bloco& block : new_blocks) {
        if (block.closing) continue;
        const auto same = std::ranges::find(unclosed, std::string_view(block.opening));
        if (same == unclosed.end()) return message::SWALLOWING_FENCE;
        unclosed.erase(same);
    }
    std::map<Triple, long> triples;
    std::map<Pair, long> pairs;
    for (const Bloco& block : old_blocks) {
        // Testing this before the enclosing case lets a selection of the entire block, both fence
        // lines included, remove it. The line feed after the closing line need not be selected,
        // because `end` stops before it.
        const bool covered = rs <= block.start && block.end <= re;
        if (covered) continue;
        // The edit lies between the fences, so the content is free to change and only the two
        // fence lines are recorded.
        if (block.content_start <= rs && re <= block.content_end) {
            ++pairs[{block.opening, block.closing}];
        } else {
            ++triples[{block.opening, block.content, block.closing}];
        }
    }
    for (const Bloco& block : new_blocks) {
        if (const auto t = triples.find({block.opening, block.content, block.closing});
            t != triples.end()) {
            --t->second;
        }
        if (const auto p = pairs.find({block.opening, block.closing}); p != pairs.end())
            --p->second;
    }
    const auto short_of = [](const auto& counts) {
        return std::ranges::any_of(counts, [](const auto& entry) { return entry.second > 0; });
    };
    // Only a count still above zero refuses, as it stands for an old block with no counterpart.
    // Extra closed blocks, such as those a paste brings in, push no count up and pass.
    if (short_of(triples) || short_of(pairs)) return message::BLOCK_CHANGED;
    return std::nullopt;
}

// Lets the front matter change only when the edit covers it from the first byte to the end of its
// closing line. For "---\na: 1\n---\nx" that end is byte 12, so [0, 12) qualifies and [0, 11) does
// not. Otherwise its lines must be identical, which also refuses an edit that would turn plain
// first lines into front matter.
Refusal check_front_matter(const Doc& old_doc, const Doc& new_doc, std::size_t rs, std::size_t re,
                           bool with_front_matter) {
    const auto end = fim_frontmatter(old_doc.text, with_front_matter);
    if (rs == 0 && end && re >= *end) return std::nullopt;
    if (frontais_de(old_doc) != frontais_de(new_doc)) return message::PROTECTED_CHANGED;
    return std::nullopt;
}

// The bytes a deleted line took: the line and its following line feed, or its preceding one
// when it is the last line.
std::pair<std::size_t, std::size_t> deleted_line(std::string_view text, std::size_t start) {
    // With no line feed before `start`, `rfind` gives `npos` and adding 1 wraps to 0, the start of
    // the text.
    const std::size_t line_start = text.substr(0, start).rfind('\n') + 1;
    const std::size_t feed = text.find('\n', start);
    if (feed != std::string_view::npos) return {line_start, feed + 1};
    // For "ab\ncd" with `start` 4 the line starts at 3 and has no feed after it, so the range is
    // [2, 5). This must stay in step with `delete_line`, which makes the actual deletion.
    return {line_start > 0 ? line_start - 1 : 0, text.size()};
}

Refusal check(const Op& op, std::string_view old_text, editor_tabela::Tables old_tables,
              std::string_view new_text, std::size_t start, std::size_t end,
              bool with_front_matter) {
    // Deleting a line is exempt from the table comparison, so a table row can be removed; the
    // other operations must leave the structure of the tables as the table editor requires.
    if (!op.is<Op::DeleteLine>() &&
        !editor_tabela::estrutura_preservada(old_text, old_tables, new_text, start, end)) {
        return message::TABLE_CHANGED;
    }
    const Doc old_doc(old_text, with_front_matter);
    const Doc new_doc(new_text, with_front_matter);
    // For a paste or a cut the selection is the range that was replaced. A line deletion swaps it
    // below for the whole line's bytes, since the selection may cover only part of that line.
    std::pair range{start, end};
    if (!op.is<Op::Paste>() && !op.is<Op::Cut>()) {
        // Adding or removing fences is the purpose of this operation, so the protected lines are
        // expected to differ and none of the comparisons below apply.
        if (const auto* set = std::get_if<Op::SetBlock>(&op);
            set && set->kind == BlockKind::CodeBlock) {
            return std::nullopt;
        }
        // Operations other than paste and cut must keep the protected lines identical in text,
        // kind and order. A deletion then goes on to the block checks, because this flat list does
        // not show where one block ends and the next begins.
        if (estrutura(old_doc) != estrutura(new_doc)) return message::PROTECTED_CHANGED;
        if (!op.is<Op::DeleteLine>()) return std::nullopt;
        range = deleted_line(old_text, start);
    }
    if (const auto refusal = check_blocks(old_doc, new_doc, range.first, range.second)) {
        return refusal;
    }
    return check_front_matter(old_doc, new_doc, range.first, range.second, with_front_matter);
}

// The operation as it runs inside one table cell: no line break and no pipe may reach the row.
Op adjusted_for_cell(const Op& op) {
    // Works on a copy, as the caller's operation is const. An absent link text or image alt stays
    // absent, so it still means the selected text.
    Op adjusted = op;
    const auto cell_text = [](std::optional<std::string>& text) {
        if (text) text = editor_tabela::texto_para_celula(*text);
    };
    // Targets are escaped for the cell by the link writers (see `Selection::in_cell`).
    if (auto* link = std::get_if<Op::Link>(&adjusted)) {
        cell_text(link->text);
    } else if (auto* external = std::get_if<Op::ExternalLink>(&adjusted)) {
        cell_text(external->text);
    } else if (auto* image = std::get_if<Op::Image>(&adjusted)) {
        cell_text(image->alt);
    } else if (auto* insert = std::get_if<Op::InsertText>(&adjusted)) {
        insert->text = editor_tabela::texto_para_celula(insert->text);
    } else if (auto* paste = std::get_if<Op::Paste>(&adjusted)) {
        paste->text = editor_tabela::texto_para_celula(paste->text);
    }
    return adjusted;
}

// The candidate of a paste or cut that the table editor takes; absent when it declines.
std::optional<std::expected<Candidato, std::string>> cell_edit(const Op& op, std::string_view text,
                                                               editor_tabela::Tables tables,
                                                               std::size_t start, std::size_t end) {
    // Stays absent for a cut, which is how the table editor is told to remove the selection
    // without putting anything in its place.
    std::optional<std::string> replacement;
    if (const auto* paste = std::get_if<Op::Paste>(&op)) replacement = texto_colado(paste->text);
    const auto edit = editor_tabela::edita(text, tables, start, end, replacement);
    // An empty result means the table editor does not take this edit, and `apply` then falls back
    // to the general transformation. A refused edit is different: it ends the operation with an
    // error.
    if (!edit) return std::nullopt;
    if (edit->refused) return std::unexpected(std::string(message::TABLE_CHANGED));
    return Candidato{edit->text, edit->caret, edit->caret};
}

// Turns a byte offset into a character index, first moving back to a character boundary so that an
// offset inside a multi-byte character is not counted halfway.
std::size_t characters_to(std::string_view text, std::size_t byte) {
    return editor::chars_to(text, internal::boundary_at_or_before(text, byte));
}

}  // namespace

// [SECTION] Apply

std::expected<std::pair<std::size_t, std::size_t>, std::string> apply(const Op& op,
                                                                      std::string& text,
                                                                      std::size_t a, std::size_t b,
                                                                      bool read_only,
                                                                      bool with_front_matter) {
    // Read once from the unchanged text and used by the context, the cell edit and the final
    // check, so `text` must not be modified until all three are done.
    const std::vector<markdown::Table> tables = markdown::tables(text);
    const Context c = context(text, tables, a, b, read_only, with_front_matter);
    if (const auto refusal = enabled(op, c)) return std::unexpected(std::string(*refusal));
    const auto [start, end] = sel_bytes(text, a, b);

    // Two levels of absence: an empty optional means no one has produced a candidate yet, while an
    // `expected` holding an error is a refusal that must reach the caller.
    std::optional<Transformado> candidate;
    if (c.in_table && (op.is<Op::Paste>() || op.is<Op::Cut>())) {
        candidate = cell_edit(op, text, tables, start, end);
    }
    if (!candidate) {
        // Holds a view of `text`, another reason the string is replaced only at the very end.
        const Selection selection{text, start, end, c.in_one_cell};
        candidate = internal::transform(c.in_one_cell ? adjusted_for_cell(op) : op, selection,
                                        with_front_matter);
    }
    if (!*candidate) return std::unexpected(candidate->error());
    Candidato& result = **candidate;
    // The candidates of the table editor pass through here as well, so no path writes to `text`
    // unchecked.
    if (const auto refusal = check(op, text, tables, result.text, start, end, with_front_matter)) {
        return std::unexpected(std::string(*refusal));
    }
    // Both indices are computed before the move below empties `result.text`. Every refusal has
    // already returned by then, which is what leaves `text` untouched on failure.
    const std::size_t new_start = characters_to(result.text, result.start);
    const std::size_t new_end = characters_to(result.text, result.end);
    text = std::move(result.text);
    return std::pair{new_start, new_end};
}

}  // namespace editor_ops
