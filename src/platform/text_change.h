// One edit of a long text as the editor that made it knows it: the stretch of the text before
// that was replaced, how long its replacement is, and the stamps of the texts before and after.
// Readers that keep results in pieces of the text (lines, blocks, tables) redo only the pieces
// the stretch touches and move the others, instead of reading the whole text again.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/affixes.h"

namespace platform {

struct TextChange {
    std::size_t start = 0;     // the first byte replaced
    std::size_t removed = 0;   // bytes replaced in the text before
    std::size_t inserted = 0;  // bytes that replace them
    std::uint64_t before = 0;  // the stamp of the text the change was made to
    std::uint64_t after = 0;   // the stamp of the text it made

    std::size_t old_end() const { return start + removed; }
    std::size_t new_end() const { return start + inserted; }
    // The bytes both texts begin and end with alike (at least; the replacement may begin or
    // end as the replaced bytes did).
    std::size_t same_start() const { return start; }
    std::size_t same_end(std::size_t new_size) const { return new_size - new_end(); }
    // Where a byte of the text before, outside the stretch, stands in the text after.
    std::size_t moved(std::size_t byte) const { return byte - removed + inserted; }
    bool operator==(const TextChange&) const = default;
};

// `first` followed by `second` (made to the text `first` made) as one change of the text
// `first` was made to.
inline TextChange then(const TextChange& first, const TextChange& second) {
    const std::size_t from = std::min(first.start, second.start);
    // The end of both stretches in the text between them; from there on it is the text before,
    // moved by the first change, and the text after, moved by the second.
    const std::size_t to = std::max(first.new_end(), second.old_end());
    return {.start = from,
            .removed = to - first.inserted + first.removed - from,
            .inserted = to - second.removed + second.inserted - from,
            .before = first.before,
            .after = second.after};
}

// The change that makes `after` of `before`, found by comparing them: the bytes they begin and
// end with alike are left out. None when they are equal.
inline std::optional<TextChange> change_between(std::string_view before, std::string_view after,
                                                std::uint64_t before_stamp = 0,
                                                std::uint64_t after_stamp = 0) {
    if (before == after) return std::nullopt;
    const std::size_t start = common_prefix(before, after);
    const std::size_t end =
        common_suffix(before, after, std::min(before.size(), after.size()) - start);
    return TextChange{.start = start,
                      .removed = before.size() - end - start,
                      .inserted = after.size() - end - start,
                      .before = before_stamp,
                      .after = after_stamp};
}

}  // namespace platform
