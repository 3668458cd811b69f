// Every icon at 16 and 48 points, on a dark and on a light panel, in one picture
// ("icones.png" under VELLUMARK_KEEP_CAPTURE).
#include <gtest/gtest.h>

#include "capture.h"
#include "icons.h"

namespace icons {
namespace {

using ui_testing::channel_distance;
using ui_testing::count_pixels;

// Five rows of 17 hold the 85 icons. One more icon would start a sixth row of large icons, which
// would run into the small grid placed right below the fifth.
constexpr int columns = 17;
constexpr float large = 48, large_pitch = 56;
constexpr float small = 16, small_pitch = 26;
// The large grid ends at 10 + 5 * 56 = 290 and the small one runs from 310 to 440, so both fit in
// a panel; two panels fill the 900-point window.
constexpr float panel_height = 450;

struct Panel {
    gui::Color background, ink;
    float top;
};
constexpr Panel panels[] = {
    {gui::Color::rgb(30, 30, 30), gui::Color::rgb(218, 218, 218), 0},
    {gui::Color::rgb(255, 255, 255), gui::Color::rgb(40, 40, 40), panel_height}};

// Icons fill the grid row by row. Icon 18 at pitch 56 and top 10 is in column 1, row 1, so its
// centre is at 20 + 28 + 56 = 104 across and 10 + 28 + 56 = 94 down.
gui::Vec2 centre(int icon, float pitch, float top) {
    return {20 + pitch / 2 + (icon % columns) * pitch, top + pitch / 2 + (icon / columns) * pitch};
}
gui::Vec2 large_centre(int icon, const Panel& panel) {
    return centre(icon, large_pitch, panel.top + 10);
}
gui::Vec2 small_centre(int icon, const Panel& panel) {
    return centre(icon, small_pitch, panel.top + 30 + 5 * large_pitch);
}

// Uses the same centre functions as the checks, so the squares counted later lie where the icons
// were drawn.
void paint_panels(gui::Context& ctx) {
    const gui::Painter painter = ctx.painter();
    for (const Panel& panel : panels) {
        painter.rect_filled({{0, panel.top}, {1000, panel.top + panel_height}}, {},
                            panel.background);
        for (int i = 0; i < ICON_COUNT; ++i) {
            const gui::Vec2 l = large_centre(i, panel), s = small_centre(i, panel);
            paint(painter, l.x, l.y, large, static_cast<Icon>(i), panel.ink);
            paint(painter, s.x, s.y, small, static_cast<Icon>(i), panel.ink);
        }
    }
}

gui::Rect square(gui::Vec2 c, float side) {
    return {c - gui::Vec2{side / 2, side / 2}, c + gui::Vec2{side / 2, side / 2}};
}

TEST(IconsCapture, EveryIconAtTwoSizesOnDarkAndLight) {
    const auto window = ui_testing::open_window({1000, 900}, false);
    ASSERT_TRUE(window);
    const auto picture = ui_testing::capture(*window, paint_panels);
    ASSERT_TRUE(picture);
    ui_testing::keep(*picture, "icones.png");

    for (const Panel& panel : panels) {
        // `inked` accepts just pixels close to the full ink, while `painted` also accepts partly
        // covered edge pixels that stand out from the background.
        auto inked = [&](const std::uint8_t* p) { return channel_distance(p, panel.ink) < 40; };
        auto painted = [&](const std::uint8_t* p) {
            return channel_distance(p, panel.background) > 60;
        };
        for (int i = 0; i < ICON_COUNT; ++i) {
            // Every icon draws strokes of full ink at 48 points, and stays inside its square (but
            // for the points of sharp joins).
            const gui::Rect big = square(large_centre(i, panel), large);
            EXPECT_GT(count_pixels(*picture, big, inked), 40) << "icon " << i;
            const gui::Rect around = square(large_centre(i, panel), large_pitch);
            EXPECT_EQ(count_pixels(*picture, around, painted),
                      count_pixels(*picture, big.expand(4), painted))
                << "icon " << i;
            // At 16 points a stroke is only 1.28 points thick and may cover no pixel fully, so
            // partly covered pixels count here and the threshold is low.
            EXPECT_GT(count_pixels(*picture, square(small_centre(i, panel), small), painted), 8)
                << "icon " << i;
        }
    }
}

}  // namespace
}  // namespace icons
