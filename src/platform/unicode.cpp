#include "platform/unicode.h"

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/ascii.h"

namespace platform::unicode {

namespace {

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

struct CaseMapCloser {
    void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// Root-locale mappings: the same result whatever the user's language.
UCaseMap* root_case_map() {
    thread_local std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UCaseMap, CaseMapCloser> opened(ucasemap_open("", 0, &status));
        if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
        return opened;
    }();
    return map.get();
}

using Mapping = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

std::string map_case(std::string_view utf8, Mapping mapping) {
    // Ill-formed input is first made well-formed so that the mapping sees only characters.
    const std::string valid = decode_lossy(utf8);
    std::string out(valid.size() + valid.size() / 2 + 8, '\0');
    for (int pass = 0; pass < 2; ++pass) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length =
            mapping(root_case_map(), out.data(), static_cast<int32_t>(out.size()), valid.data(),
                    static_cast<int32_t>(valid.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(static_cast<std::size_t>(length));
            continue;
        }
        if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    throw std::runtime_error("case mapping did not fit its measured size");
}

}  // namespace

bool is_white_space(char32_t c) {
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool is_alphabetic(char32_t c) {
    return u_isUAlphabetic(static_cast<UChar32>(c));
}

bool is_numeric(char32_t c) {
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_DECIMAL_DIGIT_NUMBER:
        case U_LETTER_NUMBER:
        case U_OTHER_NUMBER:
            return true;
        default:
            return false;
    }
}

bool is_emoji(char32_t c) {
    const auto code = static_cast<UChar32>(c);
    return u_hasBinaryProperty(code, UCHAR_EMOJI) ||
           u_hasBinaryProperty(code, UCHAR_EXTENDED_PICTOGRAPHIC);
}

bool is_default_ignorable(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

bool is_script_mark(char32_t c) {
    const auto code = static_cast<UChar32>(c);
    if ((U_GET_GC_MASK(code) & U_GC_M_MASK) == 0) return false;
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(code, &status);
    return U_SUCCESS(status) && script != USCRIPT_INHERITED && script != USCRIPT_COMMON;
}

namespace {

// In the root locale the full lower-case mapping of a character is its simple one-to-one
// mapping, except for these two: the capital I with dot becomes two characters, and the capital
// sigma takes its final form by its neighbours.
bool lowers_on_its_own(char32_t c) {
    return c != 0x0130 && c != 0x03A3;
}

// Eight ASCII bytes lower-cased at once: a byte from "A" to "Z" gains 0x20. No byte is above
// 0x7F, so the sums below never carry into the next byte.
std::uint64_t lower_ascii_word(std::uint64_t word) {
    constexpr std::uint64_t ONES = 0x0101010101010101ULL;
    const std::uint64_t from_a = word + ONES * (0x80 - 'A');       // top bit set from "A" on
    const std::uint64_t after_z = word + ONES * (0x80 - 'Z' - 1);  // top bit set after "Z"
    return word | (((from_a ^ after_z) & (ONES * 0x80)) >> 2);
}

// The full lower-case mapping worked out character by character on a copy of the text, each
// character lower-casing in place to one of the same length; nothing when a character needs
// the mapping of the whole text, or changes length, or the text is not well formed.
std::optional<std::string> lower_in_place(std::string_view utf8) {
    std::string out(utf8);
    char* const bytes = out.data();
    const std::size_t size = out.size();
    for (std::size_t at = 0; at < size;) {
        if (std::uint64_t word; at + 8 <= size) {
            std::memcpy(&word, bytes + at, sizeof word);
            if ((word & 0x8080808080808080ULL) == 0) {
                word = lower_ascii_word(word);
                std::memcpy(bytes + at, &word, sizeof word);
                at += 8;
                continue;
            }
        }
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte < 0x80) {
            bytes[at] = ascii::to_lower(bytes[at]);
            ++at;
            continue;
        }
        const Decoded decoded = decode_at(out, at);
        if (!decoded.valid || !lowers_on_its_own(decoded.value)) return std::nullopt;
        const char32_t lowered = simple_lower(decoded.value);
        if (lowered != decoded.value) {
            std::string encoded;
            append_utf8(encoded, lowered);
            if (encoded.size() != static_cast<std::size_t>(decoded.length)) return std::nullopt;
            std::memcpy(bytes + at, encoded.data(), encoded.size());
        }
        at += static_cast<std::size_t>(decoded.length);
    }
    return out;
}

}  // namespace

std::string to_lower(std::string_view utf8) {
    if (std::optional<std::string> lowered = lower_in_place(utf8)) return std::move(*lowered);
    return map_case(utf8, &ucasemap_utf8ToLower);
}

std::string to_upper(std::string_view utf8) {
    return map_case(utf8, &ucasemap_utf8ToUpper);
}

char32_t simple_lower(char32_t c) {
    return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

namespace {

// ICU's safe decoder consumes exactly the maximal subpart of an ill-formed sequence. It sees
// at most the four bytes a character can have, so texts of any size fit its 32-bit offsets.
Decoded decode_multibyte(const unsigned char* at, std::size_t available) {
    const auto window = static_cast<int32_t>(std::min<std::size_t>(available, 4));
    int32_t consumed = 0;
    UChar32 c;
    U8_NEXT(at, consumed, window, c);
    if (c < 0) return {REPLACEMENT_CHARACTER, consumed, false};
    return {static_cast<char32_t>(c), consumed, true};
}

}  // namespace

Decoded decode_non_ascii(std::string_view text, std::size_t offset) {
    const auto* at = reinterpret_cast<const unsigned char*>(text.data()) + offset;
    return decode_multibyte(at, text.size() - offset);
}

std::size_t next_boundary(std::string_view text, std::size_t offset) {
    return offset + static_cast<std::size_t>(decode_at(text, offset).length);
}

std::size_t previous_boundary(std::string_view text, std::size_t offset) {
    if (offset == 0) return 0;
    // A character is at most four bytes and never starts with a continuation byte, so the
    // start is the last non-continuation byte among the previous four, when decoding from
    // there ends exactly at `offset`; otherwise the byte before `offset` stands alone.
    const std::size_t floor = offset >= 4 ? offset - 4 : 0;
    for (std::size_t start = offset; start-- > floor;) {
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) {
            return next_boundary(text, start) == offset ? start : offset - 1;
        }
    }
    return offset - 1;
}

std::string_view prefix_within(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    // The character the cut falls in starts at most three bytes before it; a stray continuation
    // byte stands alone and may be cut after.
    std::size_t start = bytes;
    const std::size_t floor = bytes >= 3 ? bytes - 3 : 0;
    while (start > floor && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const std::size_t end = next_boundary(text, start);
    return text.substr(0, end > bytes ? start : bytes);
}

bool is_valid_utf8(std::string_view bytes) {
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t index = 0;
    while (index < size) {
        if (std::uint64_t word; index + 8 <= size) {
            std::memcpy(&word, at + index, sizeof word);
            if ((word & 0x8080808080808080ULL) == 0) {  // eight ASCII bytes
                index += 8;
                continue;
            }
        }
        if (at[index] < 0x80) {
            ++index;
            continue;
        }
        const auto window = static_cast<int32_t>(std::min<std::size_t>(size - index, 4));
        int32_t consumed = 0;
        UChar32 c;
        U8_NEXT(at + index, consumed, window, c);
        if (c < 0) return false;
        index += static_cast<std::size_t>(consumed);
    }
    return true;
}

std::string decode_lossy(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 16);
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const Decoded decoded = decode_at(bytes, offset);
        if (decoded.valid) {
            out.append(bytes.substr(offset, static_cast<std::size_t>(decoded.length)));
        } else {
            append_utf8(out, REPLACEMENT_CHARACTER);
        }
        offset += static_cast<std::size_t>(decoded.length);
    }
    return out;
}

void append_utf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = REPLACEMENT_CHARACTER;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::size_t count_chars(std::string_view utf8) {
    std::size_t count = 0;
    for (std::size_t offset = 0; offset < utf8.size(); offset = next_boundary(utf8, offset)) {
        ++count;
    }
    return count;
}

std::string_view trim_start(std::string_view utf8) {
    // ASCII, the usual case, is settled without decoding.
    std::size_t begin = 0;
    while (begin < utf8.size()) {
        const auto byte = static_cast<unsigned char>(utf8[begin]);
        if (byte < 0x80) {
            if (!ascii::is_space(byte)) break;
            ++begin;
            continue;
        }
        const Decoded decoded = decode_at(utf8, begin);
        if (!decoded.valid || !is_white_space(decoded.value)) break;
        begin += static_cast<std::size_t>(decoded.length);
    }
    return utf8.substr(begin);
}

std::string_view trim(std::string_view utf8) {
    // ASCII ends, the usual case, are settled without decoding.
    const auto byte_at = [&](std::size_t at) { return static_cast<unsigned char>(utf8[at]); };
    const std::size_t begin = utf8.size() - trim_start(utf8).size();
    std::size_t end = utf8.size();
    while (end > begin) {
        if (byte_at(end - 1) < 0x80) {
            if (!ascii::is_space(byte_at(end - 1))) break;
            --end;
            continue;
        }
        const std::size_t start = previous_boundary(utf8, end);
        const Decoded decoded = decode_at(utf8, start);
        if (!decoded.valid || !is_white_space(decoded.value)) break;
        end = start;
    }
    return utf8.substr(begin, end - begin);
}

}  // namespace platform::unicode
