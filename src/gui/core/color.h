// Colours of the toolkit: 8-bit RGBA with the colour channels already multiplied by alpha, so
// that blending and fading are plain multiplications. Every colour handed to the painter is
// of this kind; the renderer alone turns it into what the GPU blend expects.
#pragma once

#include <cstdint>

namespace gui {

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    static constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return {r, g, b, 255};
    }
    // From channels not yet multiplied by alpha, such as "#RRGGBBAA" texts.
    static constexpr Color from_straight(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                         std::uint8_t a) {
        return {multiply(r, a), multiply(g, a), multiply(b, a), a};
    }
    static constexpr Color transparent() { return {}; }
    static constexpr Color white() { return rgb(255, 255, 255); }
    static constexpr Color black() { return rgb(0, 0, 0); }

    // The same colour with its opacity scaled by `factor` (0 to 1).
    constexpr Color gamma_multiply(float factor) const {
        auto scale = [factor](std::uint8_t c) {
            return static_cast<std::uint8_t>(c * factor + 0.5f);
        };
        return {scale(r), scale(g), scale(b), scale(a)};
    }
    constexpr bool is_transparent() const { return a == 0 && r == 0 && g == 0 && b == 0; }
    constexpr bool operator==(const Color&) const = default;

    static constexpr std::uint8_t multiply(std::uint8_t c, std::uint8_t a) {
        return static_cast<std::uint8_t>((c * a + 127) / 255);
    }
};

}  // namespace gui
