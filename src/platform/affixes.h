// How far two texts agree from the start and from the end, for the readers that keep what an
// edit left alone. Long runs are compared a block at a time before the first difference is
// looked for byte by byte.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace platform {

inline constexpr std::size_t COMPARE_BLOCK = 256;

inline std::size_t common_prefix(std::string_view a, std::string_view b) {
    const std::size_t size = std::min(a.size(), b.size());
    std::size_t at = 0;
    while (at + COMPARE_BLOCK <= size &&
           std::memcmp(a.data() + at, b.data() + at, COMPARE_BLOCK) == 0) {
        at += COMPARE_BLOCK;
    }
    while (at < size && a[at] == b[at]) ++at;
    return at;
}

// The bytes that end both texts alike, at most `limit` (no more than the shorter text).
inline std::size_t common_suffix(std::string_view a, std::string_view b, std::size_t limit) {
    std::size_t n = 0;
    while (n + COMPARE_BLOCK <= limit &&
           std::memcmp(a.data() + a.size() - n - COMPARE_BLOCK,
                       b.data() + b.size() - n - COMPARE_BLOCK, COMPARE_BLOCK) == 0) {
        n += COMPARE_BLOCK;
    }
    while (n < limit && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
    return n;
}

}  // namespace platform
