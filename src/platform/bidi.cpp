/*
 * Feeds a paragraph to ICU as UTF-16, brings the levels it finds back to one per character, and
 * turns such levels into display order.
 */
#include "platform/bidi.h"

#include <unicode/ubidi.h>

#include <memory>
#include <numeric>
#include <string>

namespace platform::unicode {

namespace {

struct BidiRelease {
    void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};

}  // namespace

BidiLevels bidi_levels(std::span<const char32_t> paragraph) {
    BidiLevels result{std::vector<std::uint8_t>(paragraph.size(), 0)};
    std::vector<std::uint8_t>& levels = result.levels;
    std::u16string units;
    // The index in `units` where each character begins, needed because a character above U+FFFF
    // takes two units.
    std::vector<std::int32_t> first_unit;
    units.reserve(paragraph.size());
    first_unit.reserve(paragraph.size());
    for (const char32_t c : paragraph) {
        first_unit.push_back(static_cast<std::int32_t>(units.size()));
        if (c > 0xFFFF) {
            // The surrogate pair: for U+1F600, 0xD7C0 + 0x7D gives 0xD83D and 0xDC00 | 0x200 gives
            // 0xDE00.
            units.push_back(static_cast<char16_t>(0xD7C0 + (c >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(c));
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    const auto length = static_cast<std::int32_t>(units.size());
    const std::unique_ptr<UBiDi, BidiRelease> bidi(ubidi_openSized(length, 0, &status));
    if (U_FAILURE(status)) return result;
    ubidi_setPara(bidi.get(), units.data(), length, UBIDI_DEFAULT_LTR, nullptr, &status);
    const UBiDiLevel* found = U_SUCCESS(status) ? ubidi_getLevels(bidi.get(), &status) : nullptr;
    // The levels are still the zeros they were created with, so an early return gives the plain
    // left to right answer.
    if (U_FAILURE(status) || found == nullptr) return result;
    // Both halves of a surrogate pair have the same level, so the first unit speaks for the
    // character.
    for (std::size_t i = 0; i < paragraph.size(); ++i) levels[i] = found[first_unit[i]];
    result.right_to_left = (ubidi_getParaLevel(bidi.get()) & 1) != 0;
    return result;
}

std::vector<std::int32_t> visual_order(std::span<const std::uint8_t> levels) {
    std::vector<std::int32_t> order(levels.size());
    std::iota(order.begin(), order.end(), 0);
    if (levels.empty()) return order;
    ubidi_reorderVisual(levels.data(), static_cast<std::int32_t>(levels.size()), order.data());
    return order;
}

}  // namespace platform::unicode
