/*
 * Checks how overlapping areas are stacked, placed and given clicks, by running small interfaces
 * frame by frame through a Harness and then asking its context. What one frame registers decides
 * the stacking and sizes seen by the next, so the tests run a frame to show the areas, click, and
 * run another before they look at the result. Most of them build their areas with one helper that
 * makes a whole rectangle clickable.
 */
#include <gtest/gtest.h>

#include "harness.h"

namespace gui {
namespace {

using testing::Harness;

const Id window_id = Id::make("window");
const Id popup_id = Id::make("popup");
const Id other_id = Id::make("other");

// The body covers all of `rect`, so a press anywhere in it lands on this area. `above` names an
// area this one must stay over; left empty, nothing ties the two.
void area(Context& ctx, Id id, Rect rect, std::optional<Id> above = {}) {
    ctx.begin_area(
        id, {.order = Order::Middle, .position = rect.min, .size = rect.size(), .above = above});
    ctx.interact(rect, id.with("body"), Sense::clickable());
    ctx.end_area(rect);
}

TEST(Areas, NewlyShownAreaGoesOnTopAndPressedAreaIsRaised) {
    Harness h;
    bool show_other = false;
    auto ui = [&](Context& ctx) {
        area(ctx, window_id, {{0, 0}, {200, 200}});
        if (show_other) area(ctx, other_id, {{100, 100}, {300, 300}});
    };
    h.frame(ui);
    show_other = true;
    h.frame(ui);
    EXPECT_TRUE(h.context.area_is_above(other_id, window_id));
    // (50, 50) is in the window only, as the other area starts at (100, 100), so the press can
    // raise nothing else.
    h.click({50, 50});
    h.frame(ui);
    EXPECT_TRUE(h.context.area_is_above(window_id, other_id));

    // One frame without the area is enough for it to count as newly shown when it returns, over
    // the window the click had raised.
    show_other = false;
    h.frame(ui);
    show_other = true;
    h.frame(ui);
    EXPECT_TRUE(h.context.area_is_above(other_id, window_id));
}

TEST(Areas, KeptAboveEvenWhenTheLowerOneIsRaised) {
    Harness h;
    auto ui = [&](Context& ctx) {
        // Begun before the window it must stay above, so the order of the calls cannot be what
        // keeps it on top.
        area(ctx, popup_id, {{150, 150}, {250, 250}}, window_id);
        area(ctx, window_id, {{0, 0}, {200, 200}});
    };
    h.frame(ui);
    h.frame(ui);
    EXPECT_TRUE(h.context.area_is_above(popup_id, window_id));
    h.click({20, 20});
    h.frame(ui);
    EXPECT_TRUE(h.context.area_is_above(popup_id, window_id));
}

TEST(Areas, PopupBegunInsideItsOpenerStaysAboveIt) {
    Harness h;
    auto ui = [&](Context& ctx) {
        ctx.begin_area(window_id, {.position = {0, 0}, .size = Vec2{200, 200}});
        ctx.interact({{0, 0}, {200, 200}}, window_id.with(1), Sense::clickable());
        // No `above` here: beginning the popup before its opener has ended is all that links them.
        area(ctx, popup_id, {{150, 150}, {250, 250}});
        ctx.end_area({{0, 0}, {200, 200}});
        area(ctx, other_id, {{300, 0}, {400, 100}});
    };
    h.frame(ui);
    h.click({20, 20});
    h.frame(ui);
    EXPECT_TRUE(h.context.area_is_above(window_id, other_id));
    EXPECT_TRUE(h.context.area_is_above(popup_id, window_id));
}

TEST(Areas, HigherOrderWinsWhateverTheRegistration) {
    Harness h;
    Response low, high;
    auto ui = [&](Context& ctx) {
        // The tooltip comes first and both rectangles hold (10, 10), so only the order can decide
        // who gets the click.
        ctx.begin_area(popup_id,
                       {.order = Order::Tooltip, .position = {0, 0}, .size = Vec2{50, 50}});
        high = ctx.interact({{0, 0}, {50, 50}}, popup_id.with(1), Sense::clickable());
        ctx.end_area({{0, 0}, {50, 50}});
        ctx.begin_area(window_id,
                       {.order = Order::Foreground, .position = {0, 0}, .size = Vec2{100, 100}});
        low = ctx.interact({{0, 0}, {100, 100}}, window_id.with(1), Sense::clickable());
        ctx.end_area({{0, 0}, {100, 100}});
    };
    h.frame(ui);
    h.click({10, 10});
    h.frame(ui);
    EXPECT_TRUE(high.clicked);
    EXPECT_FALSE(low.clicked);
}

TEST(Areas, PlacedByPivotSizedByLastContentAndKeptOnScreen) {
    Harness h({400, 300});
    std::optional<Rect> rect;
    auto ui = [&](Context& ctx) {
        // No size is given, so the pivot needs the content size of the frame before: 200 - 0.5 ×
        // 100 = 150 and 150 - 0.5 × 40 = 130.
        ctx.begin_area(popup_id, {.position = {200, 150}, .pivot = {0.5f, 0.5f}});
        ctx.end_area(Rect::from_size({0, 0}, {100, 40}));
    };
    h.frame(ui);
    h.frame(ui);
    rect = h.context.area_rect(popup_id);
    ASSERT_TRUE(rect);
    EXPECT_EQ(*rect, (Rect{{150, 130}, {250, 170}}));

    // At (390, 290) the 100 by 40 area would end at (490, 330), so it is moved back by 90 and 30
    // to fit 400 by 300.
    h.frame([&](Context& ctx) {
        ctx.begin_area(popup_id, {.position = {390, 290}});
        ctx.end_area(Rect::from_size({0, 0}, {100, 40}));
    });
    EXPECT_EQ(*h.context.area_rect(popup_id), (Rect{{300, 260}, {400, 300}}));
}

TEST(Areas, ClickedElsewhere) {
    Harness h;
    bool elsewhere = false;
    auto ui = [&](Context& ctx) {
        area(ctx, popup_id, {{0, 0}, {100, 100}});
        elsewhere = ctx.clicked_elsewhere(popup_id);
    };
    h.frame(ui);
    h.click({50, 50});
    h.frame(ui);
    EXPECT_FALSE(elsewhere);
    h.click({150, 50});
    h.frame(ui);
    EXPECT_TRUE(elsewhere);
}

TEST(Areas, DrawListsComeBottomToTop) {
    Harness h;
    const ImDrawList* window_list = nullptr;
    const ImDrawList* tooltip_list = nullptr;
    h.frame([&](Context& ctx) {
        // Begun before the window, so that the lists have to be sorted by order and not by the
        // calls.
        Painter tooltip = ctx.begin_area(popup_id, {.order = Order::Tooltip});
        tooltip_list = tooltip.draw_list();
        ctx.end_area({});
        Painter window = ctx.begin_area(window_id, {.order = Order::Middle});
        window_list = window.draw_list();
        ctx.end_area({});
    });
    const auto& lists = h.runner.last_output().draw_lists;
    auto at = [&](const ImDrawList* l) { return std::ranges::find(lists, l) - lists.begin(); };
    EXPECT_LT(at(window_list), at(tooltip_list));
    EXPECT_EQ(lists.size(), 3u);  // and the background
}

}  // namespace
}  // namespace gui
