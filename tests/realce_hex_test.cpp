/*
 * Holds parse_hex to one form, a "#" and six hex digits of either case, with alpha set to 255.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "realce.h"

namespace {

using namespace std::string_literals;

TEST(RealceHex, ReadsExactlySevenByteColours) {
    EXPECT_EQ(realce::parse_hex("#1a2B3c"), (realce::Color{0x1a, 0x2b, 0x3c, 255}));
    EXPECT_EQ(realce::parse_hex("#FFFFFF"), (realce::Color{255, 255, 255, 255}));
    EXPECT_EQ(realce::parse_hex("#000000"), (realce::Color{0, 0, 0, 255}));
    // The s suffix keeps the zero byte, so that text has seven bytes; without it the string would
    // end at "#12".
    const std::string refused[] = {"",        "#",       "#fff",      "#12345",   "#1234567",
                                   "123456",  "1234567", " #123456",  "#123456 ", "#12345g",
                                   "#-12345", "# 12345", "#12\0_45"s, "＃123456", "#0x1234"};
    for (const std::string& text : refused) {
        EXPECT_EQ(realce::parse_hex(text), std::nullopt) << text;
    }
}

}  // namespace
