// Unicode character data and UTF-8 handling, through ICU.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::unicode {

bool is_white_space(char32_t c);        // White_Space property
bool is_alphabetic(char32_t c);         // Alphabetic property
bool is_numeric(char32_t c);            // general category Nd, Nl or No
bool is_emoji(char32_t c);              // Emoji or Extended_Pictographic property
bool is_default_ignorable(char32_t c);  // Default_Ignorable_Code_Point: drawn as nothing
// A mark of one script's own (general category M): a vowel sign, a virama, a tone mark; not the
// accents and selectors any script shares.
bool is_script_mark(char32_t c);

// Full case mappings of a whole text (one character may become several), the same in every
// locale; an invalid sequence comes back as U+FFFD.
std::string to_lower(std::string_view utf8);
std::string to_upper(std::string_view utf8);
char32_t simple_lower(char32_t c);

struct Decoded {
    char32_t value;  // U+FFFD for an invalid sequence
    int length;      // bytes consumed: the whole character, or the maximal invalid subpart
    bool valid;
};
// Decodes the character starting at `offset` (which must be < text.size()). ASCII, most of any
// note, is decoded inline; the rest goes through ICU.
Decoded decode_non_ascii(std::string_view text, std::size_t offset);
inline Decoded decode_at(std::string_view text, std::size_t offset) {
    const auto byte = static_cast<unsigned char>(text[offset]);
    if (byte < 0x80) return {byte, 1, true};
    return decode_non_ascii(text, offset);
}
std::size_t next_boundary(std::string_view text, std::size_t offset);  // offset + length
std::size_t previous_boundary(std::string_view text, std::size_t offset);
// The longest start of `text` of at most `bytes` bytes that cuts no character in two.
std::string_view prefix_within(std::string_view text, std::size_t bytes);

bool is_valid_utf8(std::string_view bytes);
// Every invalid sequence (maximal subparts) becomes U+FFFD.
std::string decode_lossy(std::string_view bytes);
void append_utf8(std::string& out, char32_t c);
std::size_t count_chars(std::string_view utf8);

// Character positions (Unicode scalar values, as laid-out text and the text-edit widget count
// them) against UTF-8 byte offsets (as the text model counts them). Every byte that is not a
// continuation byte starts a character, so a stray byte counts as one.

// The byte where character `index` begins; the text's length when it has `index` characters or
// fewer.
std::size_t byte_of_char(std::string_view text, std::size_t index);
// The characters before `byte` (the whole text's count past its end). `byte` must lie on a
// character boundary.
std::size_t char_of_byte(std::string_view text, std::size_t byte);

// Boundaries of user-perceived characters (grapheme clusters: a letter with its combining
// marks, an emoji sequence, CR LF), as byte offsets; `offset` lies on a character boundary.
// Only the text near `offset` is looked at.
std::size_t next_grapheme(std::string_view text, std::size_t offset);
std::size_t previous_grapheme(std::string_view text, std::size_t offset);

// Trims White_Space characters at both ends, or at the start only.
std::string_view trim(std::string_view utf8);
std::string_view trim_start(std::string_view utf8);

}  // namespace platform::unicode
