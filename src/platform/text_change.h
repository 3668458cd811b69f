// One edit of a long text as the editor that made it knows it: the stretch of the text before
// that was replaced, how long its replacement is, and the stamps of the texts before and after.
// Readers that keep results in pieces of the text (lines, blocks, tables) redo only the pieces
// the stretch touches and move the others, instead of reading the whole text again.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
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

// A change with the bytes it replaced: the text before it can be read again where it differs
// from the text after it.
struct TextEdit {
    TextChange change;
    std::string removed;  // the text before's bytes [change.start, change.old_end())
    bool operator==(const TextEdit&) const = default;
};

// `first` followed by `second` as one edit; `after` is the text `second` made.
inline TextEdit then(const TextEdit& first, const TextEdit& second, std::string_view after) {
    const TextChange& a = first.change;
    const TextChange& b = second.change;
    TextEdit out{then(a, b), {}};
    // The text before's bytes over the joined stretch: those the second edit replaced before the
    // first's stretch, the first's own, then those between the stretches (still in `after`) or
    // replaced by the second edit after the first's stretch. In the text between the two edits,
    // the first's stretch is [a.start, a.new_end()).
    std::string& removed = out.removed;
    if (b.start < a.start) {
        removed.append(second.removed, 0, std::min(b.old_end(), a.start) - b.start);
        if (b.old_end() < a.start) {
            // The bytes between the second's stretch and the first's, now after the second's.
            removed.append(after.substr(b.new_end(), a.start - b.old_end()));
        }
    }
    removed.append(first.removed);
    if (b.old_end() > a.new_end()) {
        if (b.start > a.new_end()) {
            removed.append(after.substr(a.new_end(), b.start - a.new_end()));
            removed.append(second.removed);
        } else {
            removed.append(second.removed, a.new_end() - b.start);
        }
    }
    return out;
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
