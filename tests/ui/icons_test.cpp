/*
 * Checks the icon geometry as numbers, without a window: stroke widths, the cut-corner rectangle
 * and arc builders, and the polylines of each icon on a 24-unit grid. Those polylines are what
 * painting scales into a square around a centre, and the last test reads the resulting vertices
 * back from a draw list. The mapping from callout type names to icons is checked by a table. The
 * tests share no state, so they can run in any order.
 */
#include "icons.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace icons {
namespace {

// The width is 0.08 of the size, 1.92 at 24 and 3.84 at 48. At 12 that would be 0.96, so the
// minimum of 1.1 takes over.
TEST(Icons, StrokeGrowsWithTheSizeDownToAMinimum) {
    EXPECT_FLOAT_EQ(stroke_width(24), 1.92f);
    EXPECT_FLOAT_EQ(stroke_width(12), 1.1f);
    EXPECT_FLOAT_EQ(stroke_width(48), 3.84f);
}

// For 18 by 16 a third of the short side is 5.33, capped to 2, so the outline starts at 3 + 2 = 5.
// For 6 by 4 the cut is 4/3, below the cap. Eight corners plus the first one repeated to close the
// outline make nine points.
TEST(Icons, CutCornersTakeAThirdOfTheShortSideUpToTwo) {
    const Polyline wide = rrect(3, 4, 18, 16);
    ASSERT_EQ(wide.size(), 9u);
    EXPECT_EQ(wide[0], (gui::Vec2{5, 4}));
    EXPECT_EQ(wide[2], (gui::Vec2{21, 6}));
    EXPECT_EQ(wide.back(), wide.front());

    const Polyline small = rrect(0, 0, 6, 4);
    EXPECT_FLOAT_EQ(small[0].x, 4.0f / 3);
    EXPECT_FLOAT_EQ(small[1].x, 6 - 4.0f / 3);
    EXPECT_FLOAT_EQ(small[2].y, 4.0f / 3);
}

// Seventeen points are 16 steps, so a full circle advances 22.5 degrees a step and point 4 is the
// quarter turn. The last point meets the first only within rounding, hence the tolerance.
TEST(Icons, ArcsHaveSeventeenPointsClockwise) {
    const Polyline circle = arc(12, 12, 8, 0, 360);
    ASSERT_EQ(circle.size(), 17u);
    EXPECT_FLOAT_EQ(circle[0].x, 20);
    EXPECT_NEAR(circle[4].x, 12, 1e-5);
    EXPECT_NEAR(circle[4].y, 20, 1e-5);  // a quarter turn goes down the screen
    EXPECT_NEAR(circle[16].x, circle[0].x, 1e-5);
    EXPECT_NEAR(circle[16].y, circle[0].y, 1e-5);
}

TEST(Icons, EveryIconStaysOnItsGrid) {
    for (int i = 0; i < ICON_COUNT; ++i) {
        const auto lines = shapes(static_cast<Icon>(i));
        ASSERT_FALSE(lines.empty()) << "icon " << i;
        for (const Polyline& line : lines) {
            // A polyline needs two points to have a segment to stroke.
            EXPECT_GE(line.size(), 2u) << "icon " << i;
            for (gui::Vec2 p : line) {
                EXPECT_TRUE(p.x >= 0 && p.x <= 24 && p.y >= 0 && p.y <= 24) << "icon " << i;
            }
        }
    }
    EXPECT_EQ(ICON_COUNT, 85);
    EXPECT_EQ(shapes(Icon::Gear).front().size(), 33u);
}

TEST(Icons, DrawingsSharedBetweenVariants) {
    // The two icons hold the same polylines in opposite order, so reversing one list must give the
    // other.
    auto alt = shapes(Icon::ChevronsOutAlt);
    std::ranges::reverse(alt);
    EXPECT_EQ(alt, shapes(Icon::ChevronsOut));

    const auto in = shapes(Icon::LinkIn), out = shapes(Icon::LinkOut);
    // Only the first three polylines are shared; the rest must differ, or the two directions would
    // look the same.
    EXPECT_TRUE(std::equal(in.begin(), in.begin() + 3, out.begin()));
    EXPECT_NE(in, out);
}

TEST(Icons, CalloutTypes) {
    const std::pair<const char*, Icon> cases[] = {
        {"tip", Icon::Flame},
        {"hint", Icon::Flame},
        {"important", Icon::Flame},
        {"faq", Icon::QuestionCircle},
        {"help", Icon::QuestionCircle},
        {"question", Icon::QuestionCircle},
        {"bug", Icon::Bug},
        {"summary", Icon::ClipboardLines},
        {"tldr", Icon::ClipboardLines},
        {"abstract", Icon::ClipboardLines},
        {"success", Icon::Check},
        {"check", Icon::Check},
        {"done", Icon::Check},
        {"warning", Icon::Warning},
        {"caution", Icon::Warning},
        {"attention", Icon::Warning},
        {"failure", Icon::Cross},
        {"fail", Icon::Cross},
        {"missing", Icon::Cross},
        {"error", Icon::Bolt},
        {"danger", Icon::Bolt},
        {"example", Icon::BulletList},
        {"quote", Icon::QuoteMarks},
        {"cite", Icon::QuoteMarks},
        {"info", Icon::InfoCircle},
        {"todo", Icon::CheckCircleLarge},
        {"note", Icon::Pencil},
        {"", Icon::Pencil},
        {"Tip", Icon::Pencil},
        {"tips", Icon::Pencil},
    };
    // The last three rows show the fallback: names match whole and in lower case only, so an
    // empty, capitalised or longer name gets the pencil, like "note".
    for (const auto& [type, icon] : cases) EXPECT_EQ(do_callout(type), icon) << type;
}

TEST(Icons, PaintingStrokesEachPolylineScaledIntoTheSquare) {
    gui::DrawShared shared;
    gui::DrawList list(shared);
    list.reset({{0, 0}, {200, 200}});
    paint(gui::Painter(&list.list(), {{0, 0}, {200, 200}}), 100, 100, 48, Icon::Minus,
          gui::Color::white());
    // One horizontal bar from x 5 to 19 of 24, 3.84 points thick, plus the anti-aliasing fringe.
    float min_x = 1e9, max_x = -1e9, min_y = 1e9, max_y = -1e9;
    // The square of side 48 around 100 starts at 76 and doubles the grid's units, so x 5 and 19
    // land at 76 + 10 and 76 + 38. The extremes of all vertices give the bar's outline.
    for (const ImDrawVert& v : list.list().VtxBuffer) {
        min_x = std::min(min_x, v.pos.x), max_x = std::max(max_x, v.pos.x);
        min_y = std::min(min_y, v.pos.y), max_y = std::max(max_y, v.pos.y);
    }
    EXPECT_NEAR(min_x, 76 + 10, 1.5);
    EXPECT_NEAR(max_x, 76 + 38, 1.5);
    EXPECT_NEAR((min_y + max_y) / 2, 100, 0.01);
    EXPECT_NEAR(max_y - min_y, 3.84 + 1, 0.6);
}

}  // namespace
}  // namespace icons
