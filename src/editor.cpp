/*
 * Works on plain UTF-8 strings and keeps no state between calls. Callers count in characters while
 * the string operations count in bytes, so continue_list and auto_pair turn the caret into a byte
 * offset first, edit the buffer in place, and continue_list turns its result back into characters.
 * Both expect the typed character to be in the buffer already, just before the caret. find_all
 * yields byte ranges for one text, and matches_fit tells whether such ranges can still be used on
 * another.
 */
#include "editor.h"

#include <re2/re2.h>

#include <algorithm>
#include <charconv>
#include <optional>

#include "codigo.h"
#include "markdown.h"
#include "platform/ascii.h"
#include "platform/regex.h"
#include "platform/siphash.h"
#include "platform/unicode.h"

namespace editor {

namespace ascii = platform::ascii;
namespace uc = platform::unicode;

// [SECTION] Stamps and positions

std::uint64_t hash_de(std::string_view text) {
    platform::SipHasher hasher(0, 0, {.compression = 1, .finalization = 3});
    hasher.write(text);
    // The byte FF cannot occur in valid UTF-8, so it marks the end of the text unambiguously.
    // Changing it or the round counts changes the stamps.
    hasher.write("\xff");
    return hasher.finish();
}

std::size_t byte_of(std::string_view text, std::size_t n) {
    return uc::byte_of_char(text, n);
}

std::size_t chars_to(std::string_view text, std::size_t offset) {
    return uc::char_of_byte(text, offset);
}

std::pair<std::size_t, std::size_t> line_bounds(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    // The search starts one byte before the offset, so a line feed at the offset belongs to the
    // line it ends. In "ab\ncd", offset 2 gives {0, 2} and offset 3 gives {3, 5}.
    const std::size_t before = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
    const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
    const std::size_t after = text.find('\n', offset);
    return {start, after == std::string_view::npos ? text.size() : after};
}

std::size_t colunas_de(std::string_view text) {
    const auto tabs = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\t'));
    // A tab is already counted once as a character, so three more make its four columns.
    return chars_to(text, text.size()) + 3 * tabs;
}

// [SECTION] Typing aids

namespace {

// The next item's number and what follows it ("9. " gives "10. "); none when the marker has no
// digits or the number does not fit.
std::optional<std::string> next_ordered_marker(std::string_view marker) {
    std::size_t digits = 0;
    while (digits < marker.size() && ascii::is_digit(marker[digits])) ++digits;
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(marker.data(), marker.data() + digits, number);
    // The largest 64-bit number is refused as well, since adding one would wrap it to 0. Leading
    // zeros are lost: "007. " gives "8. ".
    if (digits == 0 || error != std::errc{} || number == UINT64_MAX) return std::nullopt;
    return std::to_string(number + 1) + std::string(marker.substr(digits));
}

// The prefix that continues `line`, or none for a line that is no list item or quote.
std::optional<std::string> continued_prefix(std::string_view line,
                                            const markdown::LinePrefix& prefix) {
    const std::string_view indent = line.substr(0, line.size() - uc::trim_start(line).size());
    // The min keeps the subtraction from wrapping round when the content starts inside the indent;
    // the marker is then empty.
    const std::string_view marker = line.substr(
        indent.size(), prefix.content_start - std::min(prefix.content_start, indent.size()));
    const std::string indent_text(indent);
    if (prefix.kind.is<markdown::PrefixKind::Bullet>()) return indent_text + std::string(marker);
    if (prefix.kind.is<markdown::PrefixKind::Ordered>()) {
        const auto next = next_ordered_marker(marker);
        if (!next) return std::nullopt;
        return indent_text + *next;
    }
    if (prefix.kind.is<markdown::PrefixKind::Task>()) {
        // The bullet character is kept but the box is always empty, so "* [x] done" continues with
        // "* [ ] ".
        return indent_text + marker.front() + " [ ] ";
    }
    if (const auto* quote = std::get_if<markdown::PrefixKind::Quote>(&prefix.kind)) {
        std::string continued = indent_text;
        for (std::size_t i = 0; i < quote->depth; ++i) continued += "> ";
        return continued;
    }
    return std::nullopt;
}

}  // namespace

ListContinuation continue_list(std::string& buffer, std::size_t caret) {
    const std::size_t b = byte_of(buffer, caret);
    if (b == 0 || buffer[b - 1] != '\n') return {};
    // Byte b - 1 is the line feed just typed, so these are the bounds of the line it ended, not of
    // the new one.
    const auto [ls, le] = line_bounds(buffer, b - 1);
    if (codigo::linha_em_bloco(buffer, ls)) return {};
    const std::string_view line = std::string_view(buffer).substr(ls, le - ls);
    const markdown::LinePrefix prefix = markdown::prefix(line);
    const std::optional<std::string> next = continued_prefix(line, prefix);
    if (!next) return {};
    const std::string_view content = line.substr(std::min(prefix.content_start, line.size()));
    if (!uc::trim(content).empty()) {
        // Inserting may move the buffer's storage, after which `line` and `content` must not be
        // read; `next` owns its text. For "- a\n" with the caret at 4, "- " goes in and the caret
        // becomes 6.
        buffer.insert(b, *next);
        return {true, caret + chars_to(*next, next->size())};
    }
    // For "- \n" with the caret at 3, bytes 0 to 3 go and the caret returns to 0, leaving an empty
    // line.
    buffer.erase(ls, b - ls);
    return {true, chars_to(buffer, ls)};
}

namespace {

bool is_closer(char c) {
    return c == ')' || c == ']' || c == '}';
}

// Typing an opener pairs it only before white space, a closer or the end, never before a word.
bool pairs_before(std::string_view buffer, std::size_t b) {
    if (b >= buffer.size()) return true;
    if (is_closer(buffer[b])) return true;
    return uc::is_white_space(uc::decode_at(buffer, b).value);
}

// The line up to the caret, less its leading white space, is two or more backticks: a fence.
bool typing_fence(std::string_view buffer, std::size_t b) {
    const auto [line_start, line_end] = line_bounds(buffer, b == 0 ? 0 : b - 1);
    const std::string_view typed = uc::trim(buffer.substr(line_start, b - line_start));
    return typed.size() >= 2 && typed.find_first_not_of('`') == std::string_view::npos;
}

}  // namespace

void auto_pair(std::string& buffer, std::size_t caret, std::string_view typed) {
    if (typed.size() != 1) return;
    const char c = typed.front();
    // Most characters pair with nothing: the caret's byte is not looked for in a long text.
    if (c != '`' && c != '"' && c != '(' && c != '[' && c != '{' && !is_closer(c)) return;
    const std::size_t b = byte_of(buffer, caret);
    const bool next_is_same = b < buffer.size() && buffer[b] == c;
    // Fences come before ordinary pairing. The first backtick on a blank line gains a partner; the
    // second finds two typed and removes that partner; the third finds none and adds nothing,
    // leaving exactly three.
    if (c == '`' && typing_fence(buffer, b)) {
        if (next_is_same) buffer.erase(b, 1);
        return;
    }
    if (c == '"' || c == '`') {
        if (next_is_same) {
            buffer.erase(b, 1);
        } else if (pairs_before(buffer, b)) {
            buffer.insert(b, 1, c);
        }
        return;
    }
    if (c == '(' || c == '[' || c == '{') {
        const char closer = c == '(' ? ')' : c == '[' ? ']' : '}';
        if (pairs_before(buffer, b)) buffer.insert(b, 1, closer);
        return;
    }
    if (is_closer(c) && next_is_same) buffer.erase(b, 1);
}

// [SECTION] Find

std::vector<Match> find_all(std::string_view text, std::string_view query, std::size_t limit) {
    std::vector<Match> matches;
    if (query.empty()) return matches;
    RE2::Options options;
    options.set_case_sensitive(false);
    options.set_log_errors(false);
    const RE2 re(platform::regex::quote(query), options);
    if (!re.ok()) return matches;
    re2::StringPiece found;
    std::size_t start = 0;
    while (matches.size() < limit && start < text.size() &&
           re.Match(text, start, text.size(), RE2::UNANCHORED, &found, 1)) {
        const auto begin = static_cast<std::size_t>(found.data() - text.data());
        const std::size_t end = begin + found.size();
        // An empty match would leave `start` where it is and repeat forever.
        if (end == begin) break;
        matches.push_back({begin, end});
        start = end;
    }
    return matches;
}

bool matches_fit(std::string_view text, std::span<const Match> matches) {
    const auto on_boundary = [text](std::size_t at) {
        return at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    };
    std::size_t previous_end = 0;
    for (const Match& m : matches) {
        // This order matters: the boundary test below indexes the text, which is in range only
        // once start <= end <= size holds.
        if (m.start < previous_end || m.start > m.end || m.end > text.size()) return false;
        if (!on_boundary(m.start) || !on_boundary(m.end)) return false;
        previous_end = m.end;
    }
    return true;
}

}  // namespace editor
