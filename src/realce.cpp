#include "realce.h"

namespace realce {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr Color rgb(std::uint32_t hex) {
    return Color{static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8),
                 static_cast<std::uint8_t>(hex), 255};
}

constexpr Cores kPadraoClaro{rgb(0xb35900), rgb(0x222222), rgb(0x7a4a00), rgb(0x1d5f8a),
                             rgb(0x2e7d32), rgb(0x6b6b6b), rgb(0x0b5cad), rgb(0x7b3fa0),
                             rgb(0x00695c), rgb(0x4f6b3f)};
constexpr Cores kPadraoEscuro{rgb(0xf0a04b), rgb(0xd4d4d4), rgb(0xf5e6c8), rgb(0x9cdcfe),
                              rgb(0xa6e3a1), rgb(0x8f8f8f), rgb(0x79b8ff), rgb(0xc792ea),
                              rgb(0x7ec9b8), rgb(0x7f9f6e)};

}  // namespace

Cores Cores::padrao(bool escuro) {
    return escuro ? kPadraoEscuro : kPadraoClaro;
}

std::optional<Color> parse_hex(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    std::uint8_t channels[3];
    for (int i = 0; i < 3; ++i) {
        const int high = hex_digit(text[1 + 2 * i]);
        const int low = hex_digit(text[2 + 2 * i]);
        if (high < 0 || low < 0) return std::nullopt;
        channels[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return Color{channels[0], channels[1], channels[2], 255};
}

}  // namespace realce
