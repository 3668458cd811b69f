/*
 * Pins the hash used for text stamps and the editor's position arithmetic. SipHash is checked
 * first, against known vectors and fed in pieces, and then hash_de, which builds on its 1-3 form.
 * The position tests convert between byte offsets and character counts over UTF-8 text, where the
 * two differ, and check line bounds and column widths.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "editor.h"
#include "platform/siphash.h"

namespace {

// ---- Stamps

std::string counting_bytes(std::size_t n) {
    // Byte i has the value i, so the first byte is a NUL: the length must travel with the bytes,
    // as it does in std::string.
    std::string bytes;
    for (std::size_t i = 0; i < n; ++i) bytes.push_back(static_cast<char>(i));
    return bytes;
}

TEST(SipHash, ReferenceVectorsOfTwoFour) {
    // Key 00 01 .. 0f over the messages 00 01 .. (n - 1), from the authors' test vectors.
    const std::uint64_t key0 = 0x0706050403020100ull, key1 = 0x0f0e0d0c0b0a0908ull;
    // SipHash consumes 8-byte words, so the lengths cover an empty message, partial first words,
    // one full word, and 7 bytes left over after one word (15) or seven (63).
    const std::pair<std::size_t, std::uint64_t> vectors[] = {
        {0, 0x726fdb47dd0e0e31ull},  {1, 0x74f839c593dc67fdull},  {2, 0x0d6c8009d9a94f5aull},
        {3, 0x85676696d7fb7e2dull},  {4, 0xcf2794e0277187b7ull},  {5, 0x18765564cd99a68dull},
        {6, 0xcbc9466e58fee3ceull},  {7, 0xab0200f58b01d137ull},  {8, 0x93f5f5799a932462ull},
        {15, 0xa129ca6149be45e5ull}, {63, 0x958a324ceb064572ull},
    };
    for (const auto& [length, expected] : vectors) {
        SCOPED_TRACE(length);
        // No round counts are passed, so the default must be 2-4 for these vectors to match.
        EXPECT_EQ(platform::siphash(counting_bytes(length), key0, key1), expected);
    }
}

TEST(SipHash, PiecesHashLikeTheirConcatenation) {
    const std::string whole = counting_bytes(41);
    // Cuts at 0 and 41 make one piece empty; 7, 8 and 9 fall around a word's end. After a cut at 7
    // the hasher must hold those bytes until the next write completes the word.
    for (std::size_t cut : {0u, 1u, 7u, 8u, 9u, 23u, 41u}) {
        platform::SipHasher hasher(3, 5, {1, 3});
        hasher.write(std::string_view(whole).substr(0, cut));
        hasher.write(std::string_view(whole).substr(cut));
        EXPECT_EQ(hasher.finish(), platform::siphash(whole, 3, 5, {1, 3})) << cut;
    }
}

TEST(HashDe, IsSipHashOneThreeWithZeroKeysOverTheTextAndOneFfByte) {
    // Values of the 1-3 form with zero keys, computed apart from this code.
    EXPECT_EQ(editor::hash_de(""), 0x30406ea523c53defull);
    EXPECT_EQ(editor::hash_de("abc"), 0xef09e0f4895a251dull);
    EXPECT_EQ(editor::hash_de("a\u00e9\u20ac\U0001F600"), 0x08b6c84416dc439full);
    EXPECT_EQ(editor::hash_de(counting_bytes(20)), 0x3061c685ec4848a2ull);
    EXPECT_EQ(editor::hash_de(""), platform::siphash("\xff", 0, 0, {1, 3}));
    EXPECT_NE(editor::hash_de("nota"), editor::hash_de("nota "));
    // The explicit length keeps the trailing NUL; without it the string would end at "nota" and
    // both hashes would be equal.
    EXPECT_NE(editor::hash_de("nota"), editor::hash_de(std::string("nota\0", 5)));
}

// ---- Positions

const std::string four = "a\u00e9\u20ac\U0001F600";  // 1 + 2 + 3 + 4 bytes

TEST(Positions, ByteOfAndCharsToCountCharacters) {
    // Character 2 starts at byte 3, after 1 + 2 bytes. Counts past the end are limited to the
    // text's 10 bytes.
    const std::pair<std::size_t, std::size_t> byte_of_cases[] = {
        {0, 0}, {1, 1}, {2, 3}, {3, 6}, {4, 10}, {5, 10}, {1000, 10}};
    for (const auto& [n, byte] : byte_of_cases) EXPECT_EQ(editor::byte_of(four, n), byte) << n;

    const std::string three = "a\u00e9\u20ac";
    const std::pair<std::size_t, std::size_t> chars_to_cases[] = {{0, 0}, {1, 1}, {3, 2},
                                                                  {6, 3}, {7, 3}, {1000, 3}};
    for (const auto& [offset, chars] : chars_to_cases) {
        EXPECT_EQ(editor::chars_to(three, offset), chars) << offset;
    }
}

TEST(Positions, RoundTripOverALongMixedText) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += four + "xyz\n";
    std::size_t chars = 0;
    for (std::size_t byte = 0; byte < text.size(); ++chars) {
        ASSERT_EQ(editor::byte_of(text, chars), byte);
        ASSERT_EQ(editor::chars_to(text, byte), chars);
        // The lead byte gives the character's length, so byte stays on a character boundary: é
        // starts with 0xC3 (2 bytes), € with 0xE2 (3).
        byte += (static_cast<unsigned char>(text[byte]) < 0x80)   ? 1
                : (static_cast<unsigned char>(text[byte]) < 0xE0) ? 2
                : (static_cast<unsigned char>(text[byte]) < 0xF0) ? 3
                                                                  : 4;
    }
    EXPECT_EQ(editor::chars_to(text, text.size()), chars);
    EXPECT_EQ(editor::byte_of(text, chars), text.size());
}

TEST(Positions, LineBounds) {
    struct Case {
        std::string text;
        std::size_t offset;
        std::pair<std::size_t, std::size_t> bounds;
    };
    // The end excludes the line break, and an offset on the break belongs to the line it closes: 2
    // gives {0, 2}. After a final break comes an empty line, {6, 6}.
    const Case cases[] = {
        {"ab\ncd\n", 4, {3, 5}},       {"ab\ncd\n", 3, {3, 5}}, {"ab\ncd\n", 2, {0, 2}},
        {"ab\ncd\n", 6, {6, 6}},       {"abc", 0, {0, 3}},      {"", 0, {0, 0}},
        {"\u00e9\n\u20ac", 3, {3, 6}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(editor::line_bounds(c.text, c.offset), c.bounds) << c.text << " @" << c.offset;
    }
}

TEST(Positions, ColumnsCountCharactersAndFourPerTab) {
    // One tab and two letters: 4 + 1 + 1.
    EXPECT_EQ(editor::colunas_de("\tab"), 6u);
    EXPECT_EQ(editor::colunas_de(four), 4u);
    EXPECT_EQ(editor::colunas_de("\t\t"), 8u);
    EXPECT_EQ(editor::colunas_de(""), 0u);
}

}  // namespace
