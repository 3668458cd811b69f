/*
 * Holds `to_lower` to ICU's root-locale full lower-casing, which serves as the expected value in
 * each test. One test walks the code points one by one, one slides long ASCII runs across offsets,
 * and one joins random pieces that include ill-formed bytes. ICU gets the same text, except in the
 * random test, where it is first passed through `decode_lossy`.
 */
#include <gtest/gtest.h>
#include <unicode/ucasemap.h>

#include <random>
#include <string>
#include <vector>

#include "platform/unicode.h"

namespace {

namespace uc = platform::unicode;

// ICU's own full lower-casing of a whole text in the root locale.
std::string icu_lower(const std::string& utf8) {
    UErrorCode status = U_ZERO_ERROR;
    UCaseMap* map = ucasemap_open("", 0, &status);
    // Lower-casing can lengthen UTF-8, so there is room for growth: 5 input bytes give 23. The
    // extra 8 keep the buffer non-empty for empty text.
    std::string out(utf8.size() * 3 + 8, '\0');
    const int32_t length =
        ucasemap_utf8ToLower(map, out.data(), static_cast<int32_t>(out.size()), utf8.data(),
                             static_cast<int32_t>(utf8.size()), &status);
    ucasemap_close(map);
    EXPECT_FALSE(U_FAILURE(status));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::string utf8_of(char32_t c) {
    std::string out;
    uc::append_utf8(out, c);
    return out;
}

TEST(PlatformCase, LowerCasesEveryCharacterAsTheFullMapping) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates have no UTF-8 encoding of their own.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::string text = "A" + utf8_of(c) + "b";
        ASSERT_EQ(uc::to_lower(text), icu_lower(text)) << std::hex << static_cast<unsigned>(c);
    }
}

TEST(PlatformCase, LowerCasesLongAsciiRunsAtEveryAlignment) {
    std::string ascii;
    for (int c = 0; c < 128; ++c) ascii.push_back(static_cast<char>(c));
    for (std::size_t shift = 0; shift < 8; ++shift) {
        // With `shift` 3, the two runs end at byte 259, where the two-byte letter interrupts the
        // ASCII.
        const std::string text = std::string(shift, 'Q') + ascii + ascii + "Ç" + ascii;
        EXPECT_EQ(uc::to_lower(text), icu_lower(text)) << shift;
    }
}

TEST(PlatformCase, LowerCasesTextsAsTheFullMapping) {
    const std::vector<std::string> pieces = {"A", "b",    " ",    "Σ",      "σ",  "İ", "I",
                                             "ǅ", "ẞ",    "Ω",    "\u0301", ".",  "'", "\u00AD",
                                             "Ä", "\xFF", "\xC3", "\u212A", "ΑΣ", "\n"};
    std::mt19937 random(3);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        // Gives 0 to 8 pieces; round 0 tests the empty text.
        for (int i = round % 9; i > 0; --i) text += pieces[piece(random)];
        // ICU is given well-formed text, as `to_lower` documents for ill-formed input.
        ASSERT_EQ(uc::to_lower(text), icu_lower(uc::decode_lossy(text))) << text;
    }
}

}  // namespace
