// Line-based operations (paragraph, heading, quote, code block, lists) over a small model of a
// line's prefix, and the operations that insert blocks or text or delete.
#include <algorithm>

#include "editor_ops.h"
#include "editor_ops_internal.h"
#include "platform/ascii.h"

namespace editor_ops {

using internal::Selection;

// [SECTION] Line prefixes

namespace {

// Counts the bytes equal to `c` from `from` on; a start at the end of the text gives 0.
std::size_t run_length(std::string_view text, std::size_t from, char c) {
    std::size_t n = 0;
    while (from + n < text.size() && text[from + n] == c) ++n;
    return n;
}

// Recognises a horizontal rule: three or more of one marker, with white space allowed between
// them. "- - -" counts 3 and passes, "--" counts only 2, and "-*-" fails at the star because the
// first marker fixes which one is accepted.
bool is_rule_rest(std::string_view rest) {
    char mark = 0;
    std::size_t count = 0;
    int length = 0;
    for (std::size_t at = 0; at < rest.size(); at += static_cast<std::size_t>(length)) {
        // The call also reports the length of the character at `at`, which the loop steps by
        // whether or not it is white space.
        if (internal::white_space_at(rest, at, length)) continue;
        const char c = rest[at];
        if (mark == 0 && (c == '-' || c == '*' || c == '_')) mark = c;
        if (c != mark) return false;
        ++count;
    }
    return count >= 3;
}

// Reads one layer at the start of `rest`; gives it with its length, and whether more may follow.
struct Read {
    Camada layer;
    std::size_t length;
    // True only for a quote, the one layer that can be followed by another. A heading or list
    // marker therefore ends the prefix, and what comes after it is content.
    bool more;
};

std::optional<Read> read_layer(std::string_view rest) {
    if (rest.empty()) return std::nullopt;
    if (rest.front() == '>') {
        // One space after ">" belongs to the marker if present, so "> a" takes 2 bytes and ">a"
        // takes 1.
        return Read{camadas::Quote{}, rest.size() > 1 && rest[1] == ' ' ? 2u : 1u, true};
    }
    if (rest.front() == '#') {
        const std::size_t n = run_length(rest, 0, '#');
        // Seven or more "#" are ordinary text.
        if (n > 6) return std::nullopt;
        // A line of only "#" marks is a heading with empty content. Anything else needs a space
        // after the run, which keeps a "#tag" from being read as a heading.
        if (n == rest.size()) return Read{camadas::Heading{static_cast<unsigned>(n)}, n, false};
        if (rest[n] != ' ') return std::nullopt;
        return Read{camadas::Heading{static_cast<unsigned>(n)}, n + 1, false};
    }
    // The space is required, so "**bold**" and "-5" are content and not list items.
    if ((rest.front() == '-' || rest.front() == '*' || rest.front() == '+') && rest.size() >= 2 &&
        rest[1] == ' ') {
        // The box must end the line or be followed by a space. "- [x] a" is a task with a 6-byte
        // prefix and "- [ ]" one of 5, while "- [x](url)" stays a bullet whose content is a link.
        const bool box = rest.size() >= 5 && rest[2] == '[' &&
                         std::string_view(" xX").find(rest[3]) != std::string_view::npos &&
                         rest[4] == ']' && (rest.size() == 5 || rest[5] == ' ');
        if (box) {
            return Read{camadas::Task{rest[3] != ' '}, rest.size() == 5 ? 5u : 6u, false};
        }
        return Read{camadas::Bullet{}, 2, false};
    }
    std::size_t digits = 0;
    while (digits < rest.size() && platform::ascii::is_digit(rest[digits])) ++digits;
    // Nine digits is the limit, so the largest number, 999999999, fits in `unsigned` without
    // overflow. For "12) x" this gives number 12 and length 4: two digits, the delimiter and the
    // space. Which delimiter was used is not kept.
    if (digits >= 1 && digits <= 9 && digits + 1 < rest.size() &&
        (rest[digits] == '.' || rest[digits] == ')') && rest[digits + 1] == ' ') {
        unsigned number = 0;
        for (std::size_t k = 0; k < digits; ++k) number = number * 10 + (rest[k] - '0');
        return Read{camadas::Ordered{number}, digits + 2, false};
    }
    return std::nullopt;
}

}  // namespace

// Splits a line into indent, prefix layers and content. "  > - [x] a" gives a two-space indent, a
// quote, a checked task and the content "a". All the views point into `line`, which must outlive
// the result.
Descascada peel(std::string_view line) {
    Descascada peeled;
    const std::size_t indent = internal::leading_white_space(line);
    peeled.indent = line.substr(0, indent);
    std::string_view rest = line.substr(indent);
    // Tested before any layer is read, because "* * *" or "- - -" would otherwise be taken for a
    // bullet with content. A rule gets no layers, and `is_eligible` keeps the line operations off
    // it.
    if (is_rule_rest(rest)) {
        peeled.is_rule = true;
        peeled.content = rest;
        return peeled;
    }
    while (const auto read = read_layer(rest)) {
        peeled.layers.push_back(read->layer);
        rest.remove_prefix(read->length);
        if (!read->more) break;
    }
    peeled.content = rest;
    return peeled;
}

// The reverse of `peel`, except that variants come out in one form: "3) a" returns as "3. a" and
// ">a" as "> a". A quote and an ordered layer numbered 2 before "a" give "> 2. a" with offset 5.
std::pair<std::string, std::size_t> monta(std::string_view indent, std::span<const Camada> layers,
                                          std::string_view content) {
    std::string line(indent);
    for (const Camada& layer : layers) {
        if (const auto* heading = std::get_if<camadas::Heading>(&layer)) {
            line.append(heading->level, '#');
            line += ' ';
        } else if (std::holds_alternative<camadas::Quote>(layer)) {
            line += "> ";
        } else if (std::holds_alternative<camadas::Bullet>(layer)) {
            line += "- ";
        } else if (const auto* ordered = std::get_if<camadas::Ordered>(&layer)) {
            line += std::to_string(ordered->number);
            line += ". ";
        } else {
            line += std::get<camadas::Task>(layer).checked ? "- [x] " : "- [ ] ";
        }
    }
    // Taken before the content is added, so it marks where the content starts and callers can
    // place the caret by it.
    const std::size_t offset = line.size();
    line.append(content);
    return {std::move(line), offset};
}

// [SECTION] Rewriting lines

namespace {

using NewLine = std::pair<std::string, std::size_t>;  // the line and its content offset

// Pointer subtraction, valid only when `peeled` was made from this same `line`. For empty content
// it gives the line's length, since `peel` leaves the view at the end of the line.
std::size_t content_offset(std::string_view line, const Descascada& peeled) {
    return static_cast<std::size_t>(peeled.content.data() - line.data());
}

// Lines `first`..=`last` replaced by `lines`, with the selection over them or the caret kept
// between the same characters of the first line's content.
Candidato reescreve(const Doc& doc, const Selection& selection, std::size_t first, std::size_t last,
                    const std::vector<NewLine>& lines) {
    // Nothing before the first line changes, so this offset holds in both the old and the new
    // text.
    const std::size_t line_start = doc.lines[first].first;
    std::string text(doc.text.substr(0, line_start));
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k > 0) text += '\n';
        text += lines[k].first;
    }
    // Measured before the tail is added, so the returned selection ends with the last rewritten
    // line. The line feed after that line comes from the tail, as line ends exclude it.
    const std::size_t new_end = text.size();
    text.append(doc.text.substr(doc.lines[last].second));
    if (!selection.empty()) return Candidato{std::move(text), line_start, new_end};

    const std::string_view old_line = doc.linha(first);
    // The caret is carried over relative to the content, not the line. In "- abc" with the caret
    // at 4 the content starts at 2; rewritten as "## abc" it starts at 3, so the caret becomes 5,
    // still between "b" and "c". A caret inside the old prefix moves to the start of the content.
    const std::size_t old_content = line_start + content_offset(old_line, peel(old_line));
    const auto& [new_line, new_offset] = lines.front();
    std::size_t caret = line_start + new_offset;
    if (selection.start >= old_content) caret += selection.start - old_content;
    caret = std::min({caret, line_start + new_line.size(), text.size()});
    caret = internal::boundary_at_or_before(text, caret);
    return Candidato{std::move(text), caret, caret};
}

// Code, front matter and rules are left alone. A blank line qualifies only when there is just a
// caret, so that a heading or list can be started on an empty line while a selection across
// paragraphs does not put markers on the gaps between them.
bool is_eligible(const Doc& doc, std::size_t line, const Descascada& peeled,
                 const Selection& selection) {
    if (doc.kinds[line] != LineKind::Plain || peeled.is_rule) return false;
    return selection.empty() || !internal::is_blank(doc.linha(line));
}

bool has_quote(const Descascada& peeled) {
    return std::ranges::any_of(peeled.layers, [](const Camada& layer) {
        return std::holds_alternative<camadas::Quote>(layer);
    });
}

// Keeps the quotes and drops headings and list markers. Callers append their new marker to this,
// which places it inside the quote: "> - a" turned into a heading of level 2 becomes "> ## a".
std::vector<Camada> quote_layers(const Descascada& peeled) {
    std::vector<Camada> kept;
    for (const Camada& layer : peeled.layers) {
        if (std::holds_alternative<camadas::Quote>(layer)) kept.push_back(layer);
    }
    return kept;
}

// Copies the line byte for byte instead of going through `monta`, which would normalise its
// markers.
NewLine unchanged(std::string_view line, const Descascada& peeled) {
    return {std::string(line), content_offset(line, peeled)};
}

// Rewrites the selected lines: `change` gives the new form of each eligible line.
template <class Change>
Candidato each_eligible_line(const Doc& doc, const Selection& selection, Change change) {
    // Calls `change` once per eligible line, from top to bottom; `list` relies on this order for
    // its numbering. Ineligible lines are copied so that `lines` still has one entry for each line
    // being replaced.
    const auto [first, last] = internal::selected_lines(doc, selection.start, selection.end);
    std::vector<NewLine> lines;
    lines.reserve(last - first + 1);
    for (std::size_t i = first; i <= last; ++i) {
        const std::string_view line = doc.linha(i);
        const Descascada peeled = peel(line);
        lines.push_back(is_eligible(doc, i, peeled, selection) ? change(line, peeled)
                                                               : unchanged(line, peeled));
    }
    return reescreve(doc, selection, first, last, lines);
}

// The non-blank eligible lines all satisfy `holds` (and there is one at least).
template <class Holds>
bool every_written_line(const Doc& doc, const Selection& selection, Holds holds) {
    const auto [first, last] = internal::selected_lines(doc, selection.start, selection.end);
    bool any = false;
    for (std::size_t i = first; i <= last; ++i) {
        const Descascada peeled = peel(doc.linha(i));
        if (!is_eligible(doc, i, peeled, selection) || internal::is_blank(doc.linha(i))) continue;
        if (!holds(peeled)) return false;
        any = true;
    }
    // False when no line was written on, so a toggle used on an empty line adds its marker instead
    // of trying to remove one.
    return any;
}

std::size_t longest_backtick_run(std::string_view text) {
    std::size_t longest = 0;
    for (std::size_t at = text.find('`'); at != std::string_view::npos; at = text.find('`', at)) {
        const std::size_t n = run_length(text, at, '`');
        longest = std::max(longest, n);
        // Skips the whole run, so the next search starts after it and each run is measured once.
        at += n;
    }
    return longest;
}

// Removes the fence lines and selects what was between them. `closing` must be a later line than
// `opening`.
Candidato unwrap_block(const Doc& doc, std::size_t opening, std::size_t closing) {
    const std::size_t block_start = doc.lines[opening].first;
    const std::size_t block_end = doc.lines[closing].second;
    const std::string_view before = doc.text.substr(0, block_start);
    const std::string_view after = doc.text.substr(block_end);
    if (closing == opening + 1) {
        // No content: the block goes with one of its line feeds.
        if (!after.empty()) {
            return Candidato{std::string(before).append(after.substr(1)), block_start, block_start};
        }
        // With nothing after the block, the line feed before it goes instead, so "a\n```\n```"
        // becomes "a". A block that is the entire text leaves an empty one.
        const std::size_t cut = block_start > 0 ? block_start - 1 : 0;
        return Candidato{std::string(doc.text.substr(0, cut)), cut, cut};
    }
    // Runs from the first inner line to the end of the last, without its line feed, so the feeds
    // next to the fences disappear with them: "```\nx\n```" becomes "x".
    const std::size_t content_start = doc.lines[opening + 1].first;
    const std::size_t content_end = doc.lines[closing - 1].second;
    std::string text(before);
    text.append(doc.text.substr(content_start, content_end - content_start));
    const std::size_t end = text.size();
    text.append(after);
    return Candidato{std::move(text), block_start, end};
}

Candidato wrap_in_fence(const Doc& doc, std::size_t first, std::size_t last) {
    const std::size_t start = doc.lines[first].first;
    const std::size_t end = doc.lines[last].second;
    const std::string_view content = doc.text.substr(start, end - start);
    // One backtick longer than the longest run inside, and at least 3, so that no line of the
    // content can close the new block. Content holding "```" is wrapped in four.
    const std::string fence(std::max<std::size_t>(3, longest_backtick_run(content) + 1), '`');
    std::string text(doc.text.substr(0, start));
    text.append(fence).append("\n");
    const std::size_t content_at = text.size();
    text.append(content).append("\n").append(fence).append(doc.text.substr(end));
    return Candidato{std::move(text), content_at, content_at + content.size()};
}

Candidato code_block(const Selection& selection, const Doc& doc) {
    const auto lines = internal::selected_lines(doc, selection.start, selection.end);
    // Unwraps only when the selected lines are exactly the opening to the closing line of one
    // closed block; in all other cases the lines are wrapped.
    if (std::ranges::find(doc.closed_pairs, lines) != doc.closed_pairs.end()) {
        return unwrap_block(doc, lines.first, lines.second);
    }
    return wrap_in_fence(doc, lines.first, lines.second);
}

// A toggle decided over all the selected lines: if every written line is quoted the quotes are
// removed, otherwise the unquoted ones gain one. Removal takes all the levels at once, so "> > a"
// becomes "a".
Candidato quote(const Selection& selection, const Doc& doc) {
    if (every_written_line(doc, selection, has_quote)) {
        return each_eligible_line(doc, selection, [](std::string_view, const Descascada& peeled) {
            std::vector<Camada> kept;
            for (const Camada& layer : peeled.layers) {
                if (!std::holds_alternative<camadas::Quote>(layer)) kept.push_back(layer);
            }
            return monta(peeled.indent, kept, peeled.content);
        });
    }
    // Lines already quoted stay as they are, so a mixed selection ends up evenly quoted without a
    // second level. The rest of the line is copied verbatim after the marker, so "* a" becomes ">
    // * a" with its star kept.
    return each_eligible_line(doc, selection, [](std::string_view line, const Descascada& peeled) {
        if (has_quote(peeled)) return unchanged(line, peeled);
        std::string quoted(peeled.indent);
        quoted.append("> ").append(line.substr(peeled.indent.size()));
        return NewLine{std::move(quoted), content_offset(line, peeled) + 2};
    });
}

}  // namespace

namespace internal {

// Code and quotes have toggles of their own. Paragraph and heading share one rewrite that keeps
// only the quotes, then adds the heading marker if asked: "> - [x] a" becomes "> a" or, at level
// 2, "> ## a". Repeating the same heading changes nothing more; it is not a toggle.
Transformado set_block(const Op::SetBlock& op, const Selection& selection, const Doc& doc) {
    switch (op.kind) {
        case BlockKind::CodeBlock:
            return code_block(selection, doc);
        case BlockKind::Quote:
            return quote(selection, doc);
        case BlockKind::Paragraph:
        case BlockKind::Heading:
            break;
    }
    const unsigned level = std::clamp<unsigned>(op.level, 1, 6);
    const bool heading = op.kind == BlockKind::Heading;
    return each_eligible_line(doc, selection, [&](std::string_view, const Descascada& peeled) {
        std::vector<Camada> layers = quote_layers(peeled);
        if (heading) layers.push_back(camadas::Heading{level});
        return monta(peeled.indent, layers, peeled.content);
    });
}

// When every written line already has this kind of marker, ordered and bullet lists lose it and
// task lists flip their boxes. Otherwise each eligible line is given the marker in place of its
// heading or list marker, with quotes kept. A task is not a bullet here, so a bullet list over "-
// [ ] a" gives "- a".
Transformado list(const Op& op, const Selection& selection, const Doc& doc) {
    const auto is_kind = [&](const Camada& layer) {
        if (op.is<Op::OrderedList>()) return std::holds_alternative<camadas::Ordered>(layer);
        if (op.is<Op::BulletList>()) return std::holds_alternative<camadas::Bullet>(layer);
        return std::holds_alternative<camadas::Task>(layer);
    };
    const bool all = every_written_line(doc, selection, [&](const Descascada& peeled) {
        return std::ranges::any_of(peeled.layers, is_kind);
    });
    if (all) {
        return each_eligible_line(doc, selection, [&](std::string_view, const Descascada& peeled) {
            std::vector<Camada> layers;
            for (Camada layer : peeled.layers) {
                // Each box flips on its own, so a checked and an unchecked line swap states. The
                // layer is a copy, which lets it be changed before it is stored.
                if (auto* task = std::get_if<camadas::Task>(&layer);
                    task && op.is<Op::TaskList>()) {
                    task->checked = !task->checked;
                } else if (is_kind(layer)) {
                    continue;
                }
                layers.push_back(layer);
            }
            return monta(peeled.indent, layers, peeled.content);
        });
    }
    // Shared by reference across the calls and raised only for eligible lines, so skipped blank
    // lines use up no number: "a\n\nb" becomes "1. a\n\n2. b".
    unsigned number = 0;
    return each_eligible_line(doc, selection, [&](std::string_view, const Descascada& peeled) {
        std::vector<Camada> layers = quote_layers(peeled);
        if (op.is<Op::OrderedList>()) {
            layers.push_back(camadas::Ordered{++number});
        } else if (op.is<Op::BulletList>()) {
            layers.push_back(camadas::Bullet{});
        } else {
            // In a mixed selection a line that is already a task keeps its state, while the others
            // start unchecked.
            const auto task = std::ranges::find_if(peeled.layers, [](const Camada& layer) {
                return std::holds_alternative<camadas::Task>(layer);
            });
            layers.push_back(camadas::Task{task != peeled.layers.end() &&
                                           std::get<camadas::Task>(*task).checked});
        }
        return monta(peeled.indent, layers, peeled.content);
    });
}

}  // namespace internal

// [SECTION] Inserts and plain edits

std::pair<std::string, std::size_t> insere_bloco(std::string_view text, std::size_t position,
                                                 std::string_view block) {
    // Counts the line feeds directly before `position`. When there is nothing but feeds there,
    // `npos` + 1 wraps to 0 and all of them count. `position` must not exceed the text's size, or
    // `substr` throws.
    const std::size_t feeds_before =
        position - std::min(position, text.substr(0, position).find_last_not_of('\n') + 1);
    const std::size_t q = position - feeds_before;
    std::string_view prefix;
    // Tops the feeds up to two, which makes one blank line, and adds none when only blank text
    // comes before. Inserting "---" at 1 in "ab" gives "a\n\n---\n\nb" and returns 3.
    if (!internal::is_blank(text.substr(0, q))) {
        prefix = feeds_before == 0 ? "\n\n" : feeds_before == 1 ? "\n" : "";
    }
    const std::string_view rest = text.substr(position);
    const std::size_t feeds_after = std::min(rest.find_first_not_of('\n'), rest.size());
    std::string_view suffix;
    // The same on the other side; a text that ends here, or has only line feeds left, gets no
    // suffix.
    if (feeds_after < rest.size())
        suffix = feeds_after == 0 ? "\n\n" : feeds_after == 1 ? "\n" : "";

    std::string out;
    out.reserve(text.size() + prefix.size() + block.size() + suffix.size());
    out.append(text.substr(0, position)).append(prefix).append(block).append(suffix).append(rest);
    return {std::move(out), position + prefix.size()};
}

namespace {

std::string table_text(unsigned rows, unsigned cols) {
    std::string header = "| ";
    std::string separator = "| ";
    for (unsigned c = 1; c <= cols; ++c) {
        if (c > 1) {
            header += " | ";
            separator += " | ";
        }
        header += "Coluna " + std::to_string(c);
        separator += "---";
    }
    std::string table = header + " |\n" + separator + " |";
    // Starts at 1 because the header counts as a row. Two rows give the header, the separator and
    // one empty row; 0 and 1 both give the header and separator alone.
    for (unsigned r = 1; r < rows; ++r) {
        table += "\n|";
        for (unsigned c = 0; c < cols; ++c) table += "   |";
    }
    return table;
}

// Replaces the bytes [start, end) and leaves its input untouched; equal offsets make it an
// insertion. `start` must not be after `end`, since the reserved size subtracts one from the
// other.
std::string replaced(std::string_view text, std::size_t start, std::size_t end,
                     std::string_view by) {
    std::string out;
    out.reserve(text.size() - (end - start) + by.size());
    out.append(text.substr(0, start)).append(by).append(text.substr(end));
    return out;
}

Candidato block_math(const Selection& selection) {
    if (selection.empty()) {
        // The offset 3 skips "$$" and its line feed, which puts the caret on the empty line
        // between the markers.
        auto [text, at] = insere_bloco(selection.text, selection.start, "$$\n\n$$");
        return Candidato{std::move(text), at + 3, at + 3};
    }
    const std::string_view selected = selection.selected();
    // The selection is taken out first, so `insere_bloco` counts the line feeds of the text that
    // will really surround the block. `selected` still points into the original text, not into
    // this copy.
    const std::string rest = replaced(selection.text, selection.start, selection.end, "");
    std::string block = "$$\n";
    block.append(selected).append("\n$$");
    auto [text, at] = insere_bloco(rest, selection.start, block);
    return Candidato{std::move(text), at + 3, at + 3 + selected.size()};
}

Candidato delete_line(const Selection& selection) {
    const std::string_view text = selection.text;
    const std::size_t line_start = text.substr(0, selection.start).rfind('\n') + 1;
    const std::size_t feed = text.find('\n', selection.start);
    if (feed != std::string_view::npos) {
        return Candidato{replaced(text, line_start, feed + 1, ""), line_start, line_start};
    }
    // The last line has no feed of its own to remove, so the one before it goes: "ab\ncd" with the
    // caret at 4 becomes "ab" with the caret at 2.
    const std::size_t from = line_start > 0 ? line_start - 1 : 0;
    return Candidato{replaced(text, from, text.size(), ""), from, from};
}

}  // namespace

namespace internal {

Transformado insert(const Op& op, const Selection& selection) {
    const std::string_view text = selection.text;
    if (op.is<Op::Math>()) return block_math(selection);
    if (const auto* table = std::get_if<Op::InsertTable>(&op)) {
        // Blocks go in at the selection's end, so the selected text is kept and not replaced.
        auto [out, at] = insere_bloco(text, selection.end, table_text(table->rows, table->cols));
        // Selects the first header cell, ready to be typed over: 2 bytes skip "| " and the next 8
        // are "Coluna 1".
        return Candidato{std::move(out), at + 2, at + 10};
    }
    if (op.is<Op::Rule>()) {
        auto [out, at] = insere_bloco(text, selection.end, "---");
        return Candidato{std::move(out), at + 3, at + 3};
    }
    if (op.is<Op::InsertEmoji>() || op.is<Op::InsertText>()) {
        const std::string& payload = op.is<Op::InsertEmoji>() ? std::get<Op::InsertEmoji>(op).text
                                                              : std::get<Op::InsertText>(op).text;
        const std::string inserted = plain_text(payload);
        // Emoji and text are inserted after the selection, whose own offsets therefore stay valid
        // and are returned as they were. With a bare caret, the caret moves past the insertion.
        std::string out = replaced(text, selection.end, selection.end, inserted);
        if (!selection.empty()) return Candidato{std::move(out), selection.start, selection.end};
        const std::size_t caret = selection.end + inserted.size();
        return Candidato{std::move(out), caret, caret};
    }
    if (op.is<Op::DeleteLine>()) return delete_line(selection);
    if (const auto* paste = std::get_if<Op::Paste>(&op)) {
        // The caret is derived from the cleaned text, because dropping characters can make it
        // shorter than the payload.
        const std::string pasted = texto_colado(paste->text);
        const std::size_t caret = selection.start + pasted.size();
        return Candidato{replaced(text, selection.start, selection.end, pasted), caret, caret};
    }
    // Only a cut is left at this point: the selected bytes go and the caret stays where they
    // began.
    return Candidato{replaced(text, selection.start, selection.end, ""), selection.start,
                     selection.start};
}

}  // namespace internal

}  // namespace editor_ops
