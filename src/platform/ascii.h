// ASCII character classes and case, for the many readers that settle the ASCII bytes of a text
// without a Unicode lookup. The classes take a byte or a code point alike: a byte from 0x80 up
// (a char widens with its sign) belongs to none of them.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace platform::ascii {

// The ASCII part of White_Space: space, tab, line feed, vertical tab, form feed, carriage
// return.
constexpr bool is_space(char32_t c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr bool is_digit(char32_t c) {
    return c >= '0' && c <= '9';
}

constexpr bool is_alpha(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool is_alnum(char32_t c) {
    return is_digit(c) || is_alpha(c);
}

// The value of a hexadecimal digit in either case, or -1.
constexpr int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

namespace detail {
inline constexpr std::array<char, 256> LOWERED_BYTES = [] {
    std::array<char, 256> table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        table[byte] = static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
    }
    return table;
}();
}  // namespace detail

// A table, not a branch: the fuzzy score lower-cases every byte of every name it scores.
constexpr char to_lower(char c) {
    return detail::LOWERED_BYTES[static_cast<unsigned char>(c)];
}
constexpr char to_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// `text` with its ASCII letters lower-cased; every other byte as it was. A comparison rather
// than the table, so that the compiler lowers many bytes at once.
inline std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
}

// Whether every byte is below 0x80; eight at a time, as names and notes are mostly ASCII.
inline bool is_ascii(std::string_view text) {
    std::size_t at = 0;
    for (std::uint64_t word; at + 8 <= text.size(); at += 8) {
        std::memcpy(&word, text.data() + at, sizeof word);
        if ((word & 0x8080808080808080ULL) != 0) return false;
    }
    for (; at < text.size(); ++at) {
        if (static_cast<unsigned char>(text[at]) >= 0x80) return false;
    }
    return true;
}

}  // namespace platform::ascii
