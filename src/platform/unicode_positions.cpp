#include <cstdint>
#include <cstring>

#include "platform/unicode.h"

namespace platform::unicode {

namespace {

bool is_continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Characters that begin within eight bytes: every byte that is not 10xxxxxx starts one.
std::size_t starts_in_word(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    // One bit per continuation byte at the bottom of its byte, summed into the top byte.
    const std::uint64_t continuation = (word & ~(word << 1) & 0x8080808080808080ull) >> 7;
    return 8 - static_cast<std::size_t>((continuation * 0x0101010101010101ull) >> 56);
}

// The same over 32 bytes, four words summed byte by byte before the one multiplication.
std::size_t starts_in_block(const char* bytes) {
    std::uint64_t continuation = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint64_t word;
        std::memcpy(&word, bytes + 8 * i, sizeof word);
        continuation += (word & ~(word << 1) & 0x8080808080808080ull) >> 7;
    }
    return 32 - static_cast<std::size_t>((continuation * 0x0101010101010101ull) >> 56);
}

}  // namespace

std::size_t byte_of_char(std::string_view text, std::size_t index) {
    std::size_t pos = 0, counted = 0;
    // Whole blocks, then words, whose characters all come before `index` are skipped at once.
    while (pos + 32 <= text.size()) {
        const std::size_t starts = starts_in_block(text.data() + pos);
        if (counted + starts > index) break;
        counted += starts;
        pos += 32;
    }
    while (pos + 8 <= text.size()) {
        const std::size_t starts = starts_in_word(text.data() + pos);
        if (counted + starts > index) break;
        counted += starts;
        pos += 8;
    }
    for (; pos < text.size(); ++pos) {
        if (is_continuation(text[pos])) continue;
        if (counted == index) return pos;
        ++counted;
    }
    return text.size();
}

std::size_t char_of_byte(std::string_view text, std::size_t byte) {
    const std::size_t end = byte < text.size() ? byte : text.size();
    std::size_t pos = 0, counted = 0;
    for (; pos + 32 <= end; pos += 32) counted += starts_in_block(text.data() + pos);
    for (; pos + 8 <= end; pos += 8) counted += starts_in_word(text.data() + pos);
    for (; pos < end; ++pos) counted += is_continuation(text[pos]) ? 0 : 1;
    return counted;
}

}  // namespace platform::unicode
