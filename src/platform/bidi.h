// The Unicode bidirectional algorithm, through ICU: the embedding level of each character of a
// paragraph (even: left to right, odd: right to left), its direction taken from its first strong
// character.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace platform::unicode {

// One level per character; all zero when ICU cannot order the text.
std::vector<std::uint8_t> bidi_levels(std::span<const char32_t> paragraph);

// For each place from left to right, the character shown there, given each character's level.
std::vector<std::int32_t> visual_order(std::span<const std::uint8_t> levels);

}  // namespace platform::unicode
