// The editor's text functions, free of any window: the version stamp of a text, conversions
// between the widget's character positions and the model's byte offsets, lines and columns,
// the typing aids (list continuation, pairing) and find.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace editor {

// [SECTION] Stamps and positions

// The 64-bit version stamp of a text: SipHash-1-3 with zero keys over its bytes and one 0xFF.
std::uint64_t hash_de(std::string_view text);

// The byte where character `n` begins; the text's length when it has `n` characters or fewer.
std::size_t byte_of(std::string_view text, std::size_t n);
// The characters before byte `offset` (the whole text past its end); `offset` lies on a
// character boundary.
std::size_t chars_to(std::string_view text, std::size_t offset);

// The line holding byte `offset`: from after the last line feed before it (or 0) to the first
// line feed at or after it (or the text's end).
std::pair<std::size_t, std::size_t> line_bounds(std::string_view text, std::size_t offset);

// Display columns: one per character, four for a tab.
std::size_t colunas_de(std::string_view text);

// [SECTION] Typing aids

struct ListContinuation {
    bool changed = false;  // when false the buffer is untouched and `caret` means nothing
    std::size_t caret = 0;
};

// After Enter: `caret` (a character index) stands just after the line feed typed. Continues the
// previous line's list item, task or quote with the next prefix, or ends the list when that item
// was empty (its marker and the line feed go).
ListContinuation continue_list(std::string& buffer, std::size_t caret);

// After one typed character: `caret` (a character index) stands just after it. Inserts the
// closer of a bracket or quote typed before white space, a closer or the end, or removes a
// closer typed over the same closer (the caller leaves the caret where it is).
void auto_pair(std::string& buffer, std::size_t caret, std::string_view typed);

// [SECTION] Find

// A byte range of a searched text, on character boundaries.
struct Match {
    std::size_t start = 0, end = 0;
    bool operator==(const Match&) const = default;
};

inline constexpr std::size_t MAX_MATCHES = 2000;

// The leftmost, non-overlapping occurrences of `query` as literal text, compared by simple
// case folding, at most the first `limit`; none for an empty query or one the engine refuses.
std::vector<Match> find_all(std::string_view text, std::string_view query,
                            std::size_t limit = MAX_MATCHES);

// Whether every match lies in `text`, in order, on character boundaries: a list found in an
// older text must not split a character of the current one.
bool matches_fit(std::string_view text, std::span<const Match> matches);

}  // namespace editor
