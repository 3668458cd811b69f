// Rounding to whole numbers as text painting snaps glyphs: bit for bit what `std::round` gives.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "gui/core/round.h"

namespace {

::testing::AssertionResult same_as_the_library(float x) {
    const float ours = gui::round_to_whole(x);
    const float library = std::round(x);
    // Comparing bits tells -0.0f from 0.0f, which == calls equal: -0.3f must give -0.0f, not 0.0f.
    // NaN gets its own test because its bits may differ between two valid results.
    if (std::bit_cast<std::uint32_t>(ours) == std::bit_cast<std::uint32_t>(library) ||
        (std::isnan(ours) && std::isnan(library))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << x << " gives " << ours << ", not " << library;
}

TEST(RoundToWhole, AgreesWithTheLibraryOnTheHardCases) {
    const float below_half = std::nextafter(0.5f, 0.0f);  // 0.49999997: adding 0.5 would give 1
    // The float just below is 8388607.5, the largest with a fraction; as a tie it rounds away from
    // zero, to 8388608.
    const float big = 8388608.0f;                         // 2^23, where every float is whole
    // Ties of both parities tell rounding away from zero from rounding to even: 2.5 gives 3, not
    // 2. The values from 3e9f up don't fit a 32-bit signed integer, so a conversion through one
    // would show here.
    const float cases[] = {0.0f,
                           -0.0f,
                           0.5f,
                           -0.5f,
                           1.5f,
                           -1.5f,
                           2.5f,
                           -2.5f,
                           below_half,
                           -below_half,
                           0.3f,
                           -0.3f,
                           -0.7f,
                           3.0f,
                           -3.0f,
                           std::nextafter(big, 0.0f),
                           -std::nextafter(big, 0.0f),
                           big,
                           big + 1,
                           -big - 1,
                           3e9f,
                           -3e9f,
                           1e30f,
                           std::numeric_limits<float>::denorm_min(),
                           -std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
    // EXPECT carries on after a mismatch, so one run reports every failing case.
    for (const float x : cases) EXPECT_TRUE(same_as_the_library(x));
}

TEST(RoundToWhole, AgreesWithTheLibraryAcrossPixelCoordinates) {
    // Every float from -4096 to 4096 in steps of 1/64 and the floats either side of each.
    for (int i = -4096 * 64; i <= 4096 * 64; ++i) {
        // Exact: i stays within 2^18, which a float holds, and dividing by 64 changes only the
        // exponent. Ties come up too: i = 160 gives 2.5.
        const float x = float(i) / 64;
        ASSERT_TRUE(same_as_the_library(x));
        // The second argument only sets the direction and lies far outside the range, so x always
        // moves by one float. Around 2.5 the lower neighbour must give 2, the upper one 3.
        ASSERT_TRUE(same_as_the_library(std::nextafter(x, -1e9f)));
        ASSERT_TRUE(same_as_the_library(std::nextafter(x, 1e9f)));
    }
}

}  // namespace
