/*
 * Cuts a note into its leading block between `---` lines and the body, turns the block into
 * properties, and writes both back. Each line of the block is stored with one property, so
 * `compose` can repeat untouched properties line by line and rebuild only modified ones from key
 * and value. A value the parser does not interpret becomes `Opaque` and is written from its lines
 * even when modified.
 */
#include "frontmatter.h"

#include <fmt/format.h>

#include <algorithm>
#include <span>

#include "platform/unicode.h"

namespace frontmatter {

namespace {

constexpr std::string_view DELIMITER = "---";

std::string_view trim(std::string_view text) {
    return platform::unicode::trim(text);
}

// The dashes must start the line: "---  " closes the block, " ---" and "----" do not.
bool is_closing_line(std::string_view line) {
    return line.starts_with(DELIMITER) && trim(line.substr(DELIMITER.size())).empty();
}

// The lines of a block, each without its line feed; a carriage return before the line feed
// goes with it, and a final line feed does not start a further, empty line.
std::vector<std::string_view> block_lines(std::string_view block) {
    std::vector<std::string_view> lines;
    while (!block.empty()) {
        const std::size_t end = block.find('\n');
        std::string_view line = block.substr(0, end);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        block.remove_prefix(end == std::string_view::npos ? block.size() : end + 1);
    }
    return lines;
}

bool is_key_line(std::string_view line) {
    if (line.empty()) return false;
    const char first = line.front();
    if (first == '\t' || first == ' ' || first == '#' || first == '-') return false;
    return line.find(':') != std::string_view::npos;
}

// A dash in the first column counts too, so list items need no indentation. An empty line ends the
// value.
bool is_continuation_line(std::string_view line) {
    if (line.empty()) return false;
    return line.front() == '\t' || line.front() == ' ' || line == "-" || line.starts_with("- ");
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    // The search resumes after the match in `text`, not in the output, so doubling each backslash
    // terminates. `from` must not be empty, since an empty match would not advance.
    for (std::size_t at; (at = text.find(from, start)) != std::string_view::npos;
         start = at + from.size()) {
        out.append(text.substr(start, at - start)).append(to);
    }
    out.append(text.substr(start));
    return out;
}

// Quotes inside an item keep its commas; the quotes themselves go with `unquote` of the item.
std::vector<std::string> parse_inline_list(std::string_view inner) {
    std::vector<std::string> items;
    std::string buffer;
    char open_quote = 0;
    for (const char c : inner) {
        if (open_quote != 0) {
            buffer.push_back(c);
            if (c == open_quote) open_quote = 0;
        } else if (c == '"' || c == '\'') {
            buffer.push_back(c);
            open_quote = c;
        } else if (c == ',') {
            items.push_back(unquote(buffer));
            buffer.clear();
        } else {
            buffer.push_back(c);
        }
    }
    // A trailing comma adds no item, while an empty place between commas does: `a,,b,` gives "a",
    // "" and "b".
    if (!trim(buffer).empty()) items.push_back(unquote(buffer));
    return items;
}

Value value_with_continuations(std::string_view raw,
                               std::span<const std::string_view> continuations) {
    // Text on the key line followed by further lines, such as a `|` block, is not interpreted; as
    // `Opaque` it keeps its lines.
    if (!raw.empty()) return Opaque{};
    List list;
    for (const std::string_view line : continuations) {
        const std::string_view item = trim(line);
        if (!item.starts_with('-')) return Opaque{};
        list.items.push_back(unquote(item.substr(1)));
    }
    return list;
}

Value value_on_key_line(std::string_view raw) {
    if (raw.empty()) return Text{};
    if (raw.starts_with('[') && raw.ends_with(']')) {
        return List{parse_inline_list(raw.substr(1, raw.size() - 2))};
    }
    // Compared before unquoting: a bare `true` is a boolean, while `"true"` in quotes stays text.
    if (raw == "true") return Bool{true};
    if (raw == "false") return Bool{false};
    return Text{unquote(raw)};
}

bool needs_quotes(std::string_view text) {
    // Matters for list items, where an empty string becomes `- ""`; `append_value` writes an empty
    // text without calling `quote`.
    if (text.empty()) return true;
    constexpr std::string_view RISKY_FIRST = "\"'[{#&*!|>%@`- ";
    if (RISKY_FIRST.find(text.front()) != std::string_view::npos) return true;
    if (text.back() == ' ' || text.back() == ':') return true;
    // Inside the text, a colon counts only before a space and a hash only after one: "12:30" stays
    // bare, "a: b" gets quotes.
    return text.find(": ") != std::string_view::npos || text.find(" #") != std::string_view::npos;
}

bool has_line_feed(std::string_view text) {
    return text.find('\n') != std::string_view::npos;
}

// A property written from its key and value must stay on its own lines.
std::optional<std::string> line_feed_refusal(const Prop& prop) {
    if (has_line_feed(prop.key)) {
        return std::string("O nome de uma propriedade não pode conter quebra de linha.");
    }
    bool broken = false;
    // `quote` does not escape line feeds, so one in a value would start a new line that `parse`
    // could take for another property, or `split` for the closing delimiter.
    if (const auto* text = std::get_if<Text>(&prop.value)) broken = has_line_feed(text->text);
    if (const auto* list = std::get_if<List>(&prop.value)) {
        broken = std::ranges::any_of(list->items, has_line_feed);
    }
    if (broken) {
        return fmt::format("O valor da propriedade \"{}\" não pode conter quebra de linha.",
                           prop.key);
    }
    return std::nullopt;
}

bool written_from_lines(const Prop& prop) {
    return !prop.modified || std::holds_alternative<Opaque>(prop.value);
}

void append_value(std::string& out, const Prop& prop) {
    out.append(prop.key);
    if (const auto* text = std::get_if<Text>(&prop.value)) {
        if (text->text.empty()) {
            out.append(":\n");
        } else {
            out.append(": ").append(quote(text->text)).push_back('\n');
        }
    } else if (const auto* boolean = std::get_if<Bool>(&prop.value)) {
        out.append(boolean->value ? ": true\n" : ": false\n");
    } else if (const auto* list = std::get_if<List>(&prop.value)) {
        // Written as `[]` because a bare `key:` reads back as empty text, not as a list.
        if (list->items.empty()) {
            out.append(": []\n");
            return;
        }
        out.append(":\n");
        for (const std::string& item : list->items) {
            out.append("  - ").append(quote(item)).push_back('\n');
        }
    }
}

}  // namespace

Split split(std::string_view note) {
    // The match is exact and at the first byte: a space or carriage return after the dashes leaves
    // the whole note as body.
    constexpr std::string_view OPENING = "---\n";
    if (!note.starts_with(OPENING)) return {std::nullopt, note};
    std::size_t line_start = OPENING.size();
    while (line_start < note.size()) {
        const std::size_t line_feed = note.find('\n', line_start);
        const std::size_t line_end = line_feed == std::string_view::npos ? note.size() : line_feed;
        if (is_closing_line(note.substr(line_start, line_end - line_start))) {
            // The closing line may end the note without a line feed, and `substr` throws when it
            // starts past the end. In "---\na: 1\n---" `line_end` is 12, the size, so the body
            // starts at 12, not 13, and is empty.
            const std::size_t body_start = std::min(line_end + 1, note.size());
            return {note.substr(OPENING.size(), line_start - OPENING.size()),
                    note.substr(body_start)};
        }
        line_start = line_end + 1;
    }
    return {std::nullopt, note};
}

std::vector<Prop> parse(std::string_view front) {
    const std::vector<std::string_view> lines = block_lines(front);
    std::vector<Prop> props;
    for (std::size_t i = 0; i < lines.size();) {
        const std::string_view line = lines[i];
        if (!is_key_line(line)) {
            // Comments, blank lines and other lines without a key go with the property above them.
            // Before the first key there is none, so an `Opaque` one is made to carry them.
            if (props.empty()) props.push_back(Prop{.value = Opaque{}});
            props.back().lines.emplace_back(line);
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < lines.size() && is_continuation_line(lines[end])) ++end;
        // The first colon divides: `time: 12:30` gives the key "time" and the raw value "12:30".
        const std::size_t colon = line.find(':');
        const std::string_view raw = trim(line.substr(colon + 1));
        const std::span<const std::string_view> continuations(lines.begin() + i + 1,
                                                              lines.begin() + end);
        Prop prop{.key = unquote(line.substr(0, colon)),
                  .lines = {lines.begin() + i, lines.begin() + end},
                  .value = continuations.empty() ? value_on_key_line(raw)
                                                 : value_with_continuations(raw, continuations)};
        props.push_back(std::move(prop));
        i = end;
    }
    return props;
}

std::expected<std::string, std::string> compose(const std::vector<Prop>& props,
                                                std::string_view body) {
    // Without properties the delimiters go too, rather than enclosing an empty block.
    if (props.empty()) return std::string(body);
    std::string out;
    out.append(DELIMITER).push_back('\n');
    for (const Prop& prop : props) {
        if (written_from_lines(prop)) {
            for (const std::string& line : prop.lines) out.append(line).push_back('\n');
            continue;
        }
        if (auto refusal = line_feed_refusal(prop)) return std::unexpected(std::move(*refusal));
        append_value(out, prop);
    }
    out.append(DELIMITER).push_back('\n');
    out.append(body);
    return out;
}

std::string quote(std::string_view text) {
    if (!needs_quotes(text)) return std::string(text);
    // Backslashes go first; done second, that step would also double the ones put before quotes.
    // The text `"a\b` becomes `"\"a\\b"`.
    return '"' + replace_all(replace_all(text, "\\", "\\\\"), "\"", "\\\"") + '"';
}

std::string unquote(std::string_view text) {
    const std::string_view trimmed = trim(text);
    const auto enclosed_in = [&](char mark) {
        // A lone quotation mark is both first and last character; the length test keeps it from
        // counting as a pair.
        return trimmed.size() >= 2 && trimmed.front() == mark && trimmed.back() == mark;
    };
    const std::string_view inner =
        trimmed.size() >= 2 ? trimmed.substr(1, trimmed.size() - 2) : trimmed;
    // Undoes the two steps of `quote` in reverse order. Other escapes are left alone: `\n` stays a
    // backslash and an "n".
    if (enclosed_in('"')) return replace_all(replace_all(inner, "\\\"", "\""), "\\\\", "\\");
    if (enclosed_in('\'')) return replace_all(inner, "''", "'");
    return std::string(trimmed);
}

}  // namespace frontmatter
