/*
 * An index from the caller is first turned into a character and byte pair, the pair is stepped
 * over whole clusters, and its character index is handed back. Stepping the pair means that a loop
 * over many clusters counts just the characters it crosses instead of starting again from the
 * front. Word movement and double-click selection sort a cluster by its first character. Deletions
 * work out a range first and then go through `replace_selection`, the one function here that
 * changes the caller's text and fills the edit record.
 */
#include "gui/widgets/text_edit_ops.h"

#include "platform/unicode.h"

namespace gui {

namespace {

namespace uc = platform::unicode;

// A position known both as a character index and as a byte offset, so that moving from it
// counts only the bytes passed over.
struct At {
    std::size_t index = 0;
    std::size_t byte = 0;
};

// An index past the end is brought back to it: for "ab" and index 9 the byte is 2 and the index
// becomes 2. Inside the text the index is kept as given, with no second count.
At at_char(std::string_view text, std::size_t index) {
    const std::size_t byte = byte_of_char(text, index);
    return {byte < text.size() ? index : char_count(text), byte};
}

// Both offsets must lie on character boundaries with `from` not above `to`; the subtraction is
// unsigned and would wrap otherwise.
std::size_t chars_between(std::string_view text, std::size_t from, std::size_t to) {
    return char_count(text.substr(from, to - from));
}

// Callers make sure that `at.byte` is above 0. For an "e" followed by a two-byte combining accent,
// {2, 3} becomes {0, 0}: two characters and three bytes are passed in one step.
At before(std::string_view text, At at) {
    const std::size_t byte = uc::previous_grapheme(text, at.byte);
    return {at.index - chars_between(text, byte, at.byte), byte};
}

At after(std::string_view text, At at) {
    const std::size_t byte = uc::next_grapheme(text, at.byte);
    return {at.index + chars_between(text, at.byte, byte), byte};
}

enum class Kind { Word, Space, Other };

// `byte` must be below the text's size. Line breaks are white space too, but count as Other, so
// that a run of spaces ends at the end of its line.
Kind kind_at(std::string_view text, std::size_t byte) {
    const char32_t c = uc::decode_at(text, byte).value;
    if (c == U'_' || uc::is_alphabetic(c) || uc::is_numeric(c)) return Kind::Word;
    if (c != U'\n' && c != U'\r' && uc::is_white_space(c)) return Kind::Space;
    return Kind::Other;
}

bool is_word_at(std::string_view text, std::size_t byte) {
    return kind_at(text, byte) == Kind::Word;
}

}  // namespace

// [SECTION] Moving

std::size_t next_cluster(std::string_view text, std::size_t index) {
    const At at = at_char(text, index);
    return at.byte < text.size() ? after(text, at).index : at.index;
}

std::size_t previous_cluster(std::string_view text, std::size_t index) {
    const At at = at_char(text, index);
    return at.byte > 0 ? before(text, at).index : 0;
}

CursorRange cluster_around(std::string_view text, std::size_t index) {
    const At at = at_char(text, index);
    // At either end of the text no cluster can surround the position, and the steps below need
    // text on both sides.
    if (at.byte == 0 || at.byte == text.size()) return CursorRange::caret(at.index);
    const At end = after(text, at);
    // Going one cluster forward and then one back returns to the same byte when a cluster begins
    // there. With an "e" and its combining accent and index 1, the steps lead to 2 and then to 0,
    // so the range is 0 to 2.
    const At start = before(text, end);
    if (start.byte == at.byte) return CursorRange::caret(at.index);
    return CursorRange::select(start.index, end.index);
}

std::size_t previous_word_start(std::string_view text, std::size_t index) {
    At at = at_char(text, index);
    // First passes whatever is not a word, then the word itself. In "ab, cd" from index 4, the
    // space and the comma bring it to 2, and the second loop goes on to 0.
    while (at.byte > 0) {
        const At prev = before(text, at);
        if (is_word_at(text, prev.byte)) break;
        at = prev;
    }
    while (at.byte > 0) {
        const At prev = before(text, at);
        if (!is_word_at(text, prev.byte)) break;
        at = prev;
    }
    return at.index;
}

std::size_t next_word_end(std::string_view text, std::size_t index) {
    // The mirror of `previous_word_start`: in "ab, cd" from index 2, the separators are passed to
    // 4 and the word to 6.
    At at = at_char(text, index);
    while (at.byte < text.size() && !is_word_at(text, at.byte)) at = after(text, at);
    while (at.byte < text.size() && is_word_at(text, at.byte)) at = after(text, at);
    return at.index;
}

CursorRange word_at(std::string_view text, std::size_t index) {
    At at = at_char(text, index);
    // Has to come before the step back below, which an empty text would otherwise reach with
    // nothing before it.
    if (text.empty()) return CursorRange::caret(0);
    // Past the last character, the one before it is meant.
    if (at.byte == text.size()) at = before(text, at);
    const Kind kind = kind_at(text, at.byte);
    // Punctuation, symbols and line breaks do not join into runs: in "a--b", index 1 selects 1 to
    // 2.
    if (kind == Kind::Other) return CursorRange::select(at.index, after(text, at).index);
    // Grows from the cluster in both directions while the kind stays the same: "foo bar" with
    // index 1 gives 0 to 3.
    At start = at;
    while (start.byte > 0) {
        const At prev = before(text, start);
        if (kind_at(text, prev.byte) != kind) break;
        start = prev;
    }
    At end = at;
    while (end.byte < text.size() && kind_at(text, end.byte) == kind) end = after(text, end);
    return CursorRange::select(start.index, end.index);
}

CursorRange line_at(std::string_view text, std::size_t index) {
    const At at = at_char(text, index);
    // The search begins at the byte just before the position, so a position right after a line
    // break belongs to the new line. At byte 0 the subtraction would wrap and search the whole
    // text.
    const std::size_t newline_before =
        at.byte == 0 ? std::string_view::npos : text.rfind('\n', at.byte - 1);
    const std::size_t start = newline_before == std::string_view::npos ? 0 : newline_before + 1;
    std::size_t end = text.find('\n', at.byte);
    if (end == std::string_view::npos) end = text.size();
    // For "ab\r\ncd" and index 1 the line feed is at byte 3, and this moves the end to 2. The test
    // against `start` keeps an empty line from looking at the byte before it.
    if (end > start && text[end - 1] == '\r') --end;
    // Without this the end would lie before the position and the count below would wrap.
    if (end < at.byte) end = at.byte;  // between CR and LF
    return CursorRange::select(at.index - chars_between(text, start, at.byte),
                               at.index + chars_between(text, at.byte, end));
}

// [SECTION] Editing

namespace {

struct ByteSpan {
    std::size_t start = 0;
    std::size_t end = 0;
};

// The end is searched from the start onwards, so the text before the selection is walked once. In
// "aéb" the range 1 to 2 gives start 1 and length 2, bytes 1 to 3.
ByteSpan bytes_of(std::string_view text, CursorRange range) {
    const std::size_t start = byte_of_char(text, range.start());
    const std::size_t length = byte_of_char(text.substr(start), range.end() - range.start());
    return {start, start + length};
}

}  // namespace

std::string selected_text(std::string_view text, CursorRange range) {
    const ByteSpan span = bytes_of(text, range);
    return std::string(text.substr(span.start, span.end - span.start));
}

CursorRange replace_selection(std::string& text, CursorRange range, std::string_view with,
                              platform::TextEdit* replaced) {
    // The span and the removed bytes must be taken before the text changes. `with` is read again
    // afterwards for its character count, so it must not be a view into `text`.
    const ByteSpan span = bytes_of(text, range);
    if (replaced) {
        replaced->change = {
            .start = span.start, .removed = span.end - span.start, .inserted = with.size()};
        replaced->removed.assign(text, span.start, span.end - span.start);
    }
    text.replace(span.start, span.end - span.start, with);
    return CursorRange::caret(range.start() + char_count(with));
}

std::size_t backspace_byte(std::string_view text, std::size_t offset) {
    if (offset == 0) return 0;
    const std::size_t cluster = uc::previous_grapheme(text, offset);
    const std::size_t last = uc::previous_boundary(text, offset);
    // `last` lies after `cluster` when the cluster has more than one character. For a three-byte
    // letter with a three-byte vowel sign and offset 6, `cluster` is 0 and `last` is 3; the sign
    // is a script mark, so 3 is returned and the letter stays.
    return last > cluster && uc::is_script_mark(uc::decode_at(text, last).value) ? last : cluster;
}

std::size_t backspace_start(std::string_view text, std::size_t index) {
    const At at = at_char(text, index);
    const std::size_t byte = backspace_byte(text, at.byte);
    return at.index - chars_between(text, byte, at.byte);
}

CursorRange delete_backward(std::string& text, CursorRange range, DeleteUnit unit,
                            platform::TextEdit* replaced) {
    // An existing selection is what gets deleted, whatever the unit.
    if (!range.is_empty()) return replace_selection(text, range, {}, replaced);
    const std::size_t to = unit == DeleteUnit::Cluster ? backspace_start(text, range.primary)
                                                       : previous_word_start(text, range.primary);
    // At the start of the text `to` equals the caret, so nothing is removed; `replaced` is still
    // filled in, with zero lengths.
    return replace_selection(text, CursorRange::select(to, range.primary), {}, replaced);
}

CursorRange delete_forward(std::string& text, CursorRange range, DeleteUnit unit,
                           platform::TextEdit* replaced) {
    if (!range.is_empty()) return replace_selection(text, range, {}, replaced);
    const std::size_t to = unit == DeleteUnit::Cluster ? next_cluster(text, range.primary)
                                                       : next_word_end(text, range.primary);
    return replace_selection(text, CursorRange::select(range.primary, to), {}, replaced);
}

std::string without_line_breaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Skipping the CR of a CR LF pair leaves the LF to write the one space: "a\r\nb" becomes
        // "a b", while two line feeds in a row give two spaces.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out.push_back(text[i] == '\n' || text[i] == '\r' ? ' ' : text[i]);
    }
    return out;
}

}  // namespace gui
