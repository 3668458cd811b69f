// Colouring of Markdown source in the editor, and the colour values it reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace realce {

struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Color&) const = default;
};

// "#" and exactly six hexadecimal digits (either case), nothing around them: an opaque colour.
std::optional<Color> parse_hex(std::string_view text);

}  // namespace realce
