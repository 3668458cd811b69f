// The Unicode bidirectional algorithm, through ICU: the embedding level of each character of a
// paragraph (even: left to right, odd: right to left), its direction taken from its first strong
// character.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace platform::unicode {

struct BidiLevels {
    std::vector<std::uint8_t> levels;  // one per character
    bool right_to_left = false;        // the paragraph's own direction
};
// All zero and left to right when ICU cannot order the text.
BidiLevels bidi_levels(std::span<const char32_t> paragraph);

// For each place from left to right, the character shown there, given each character's level.
std::vector<std::int32_t> visual_order(std::span<const std::uint8_t> levels);

}  // namespace platform::unicode
