// Menus that hold the window while open: the height cap, the lines scrolling inside the menu, the
// catching layer that keeps everything beneath from reacting, and the press outside taken from
// the input.
#include <gtest/gtest.h>

#include <vector>

#include "gui/widgets/menu.h"
#include "gui/widgets/widgets.h"
#include "harness.h"

namespace gui {
namespace {

using testing::Harness;

const Id AREA = Id::make("held-test-area");
const Id MENU = Id::make("held-test-menu");
const Id LAYER = MENU.with("layer");

TEST(HeldMenu, ItsHeightIsCappedAtTheScreensLessEight) {
    const Rect tall{{0, 0}, {800, 400}};
    // The limit is 400 - 8 = 392, so 501 is cut to it; on the 600-high screen below the limit is
    // 592 and 501 stays. The width passes through unchanged.
    EXPECT_EQ(cap_menu_size(tall, {300, 501}), (Vec2{300, 392}));
    EXPECT_EQ(cap_menu_size({{0, 0}, {800, 600}}, {300, 501}), (Vec2{300, 501}));
}

// A 400 by 300 window with a menu of 20 lines starting at x 100 and a button at its left, from
// (10, 10) to (70, 40). The flags set what the next frame does and the results gather over frames:
// nothing here reopens a closed menu or resets button_clicked, and a test clears the clicked lines
// itself.
struct Fixture {
    Harness h{{400, 300}};
    MenuLook look = MenuLook::from(Visuals::light());
    std::vector<MenuLine> lines;
    bool open = true;
    bool layer = true;
    bool opening = false;
    bool closed_by_press = false;
    bool button_clicked = false;
    std::vector<std::size_t> clicked;
    std::size_t buttons_seen_after = 0;  // pointer-button events left for what comes after

    Fixture() {
        for (int i = 0; i < 20; ++i) lines.push_back({.label = "linha"});
    }

    void frame() {
        h.frame([&](Context& ctx) {
            show_area(ctx, AREA, {.position = {0, 0}, .size = Vec2{400, 300}}, [&](Ui& ui) {
                // Asked before the menu and button are built, so a press outside closes the menu
                // in its own frame and is gone from the input by the time the button looks. Once
                // closed, the menu takes no more presses.
                if (open && take_press_outside_menu(ctx, MENU, opening)) {
                    open = false;
                    closed_by_press = true;
                }
                if (open) {
                    // The layer is shown before the popup, which is then told to stay above it;
                    // otherwise the layer could cover the menu's lines.
                    if (layer) menu_catch_layer(ui, LAYER);
                    // The window is 300 high, so the 20 lines are capped to 292 and have to
                    // scroll.
                    const Vec2 size = cap_menu_size(ctx.screen(), menu_size(look, lines));
                    menu_popup(
                        ui, MENU, Rect::from_size({100, 0}, size), look,
                        {.above = layer ? std::optional(LAYER) : std::nullopt, .scroll = true},
                        [&](Ui& inner) {
                            menu_column(
                                inner, look, lines, {}, [](const Painter&, const MenuIcon&) {},
                                [&](const MenuLineResponse& r) {
                                    if (r.clicked) clicked.push_back(r.line);
                                });
                        });
                }
                // Drawn after the menu in the frame, as the note's editor is after the header.
                const Response b = ui.interact(Rect::from_size({10, 10}, {60, 30}),
                                               Id::make("under"), Sense::clickable());
                if (b.clicked) button_clicked = true;
                buttons_seen_after = ctx.input().events.of_kind<event::PointerButton>().size();
            });
        });
    }
    // Move, press and release each get a frame of their own, so the pointer is already over the
    // target when the press arrives.
    void click(Vec2 p) {
        h.move(p);
        frame();
        h.press(p);
        frame();
        h.release(p);
        frame();
    }
};

TEST(HeldMenu, ItsLinesScrollWithinItsHeightLessTheMargins) {
    Fixture f;
    f.frame();
    f.frame();
    ASSERT_EQ(f.h.context.area_rect(MENU), Rect::from_size({100, 0}, {252, 292}));
    // 20 lines need 568 points; 284 show, so the last one lies beyond the bottom.
    f.click({200, 292 - 4 - 14});
    ASSERT_EQ(f.clicked.size(), 1u);
    EXPECT_EQ(f.clicked[0], 9u) << "the tenth line at the bottom before scrolling";
    f.clicked.clear();
    f.h.move({200, 150});
    // Far more than the lines can travel, so the scroll must stop at the end of the menu. The loop
    // gives it 60 steps of a sixtieth of a second to come to rest.
    f.h.shell.push(event::Scroll{{0, -2000}});
    for (int i = 0; i < 60; ++i) {
        f.frame();
        f.h.advance(1.0 / 60);
    }
    f.click({200, 292 - 4 - 14});
    ASSERT_EQ(f.clicked.size(), 1u);
    EXPECT_EQ(f.clicked[0], 19u) << "the last line, scrolled into the menu";
}

TEST(HeldMenu, TheLayerTakesThePressesMeantForWhatLiesBeneath) {
    Fixture f;
    f.opening = true;
    f.frame();
    f.opening = false;
    f.h.move({30, 20});
    f.frame();
    // The point lies on the button and left of the menu, so only the taking of the press keeps the
    // button from reacting.
    f.h.press({30, 20});
    f.frame();
    EXPECT_TRUE(f.closed_by_press);
    EXPECT_EQ(f.buttons_seen_after, 0u) << "taken out of the input";
    f.h.release({30, 20});
    f.frame();
    EXPECT_FALSE(f.button_clicked) << "the press went to the layer";
    // The menu is closed by now, so nothing takes the press and the same point reaches the button.
    f.click({30, 20});
    EXPECT_TRUE(f.button_clicked) << "with the menu gone the button works";
}

TEST(HeldMenu, WithoutTheLayerThePressOutsideStillReachesNothingDrawnAfter) {
    Fixture f;
    f.layer = false;
    f.frame();
    f.h.move({30, 20});
    f.frame();
    f.h.press({30, 20});
    // Press and release arrive in the same frame here, so the count of zero below means that both
    // were taken.
    f.h.release({30, 20});
    f.frame();
    EXPECT_TRUE(f.closed_by_press);
    EXPECT_EQ(f.buttons_seen_after, 0u);
}

TEST(HeldMenu, TheMenuStaysAboveItsLayerWhenAPressRaisesTheLayer) {
    Fixture f;
    f.frame();
    f.frame();
    // A press on the layer raises it; in the opening frame it does not close the menu.
    f.opening = true;
    // At x 30 this is outside the menu and over the layer; the opening flag is what keeps the menu
    // open for the checks that follow.
    f.h.press({30, 250});
    f.frame();
    f.opening = false;
    f.h.release({30, 250});
    f.frame();
    ASSERT_TRUE(f.open);
    EXPECT_TRUE(f.h.context.area_is_above(MENU, LAYER));
    // The y of 18 is the top margin of 4 plus 14, halfway down the first line, hence index 0.
    f.click({200, 4 + 14});
    EXPECT_EQ(f.clicked, (std::vector<std::size_t>{0})) << "its lines take clicks over the layer";
}

TEST(HeldMenu, NoPressOutsideInTheOpeningFrameNorInsideNorWithoutAPress) {
    Fixture f;
    f.opening = true;
    f.h.press({30, 20});
    f.h.release({30, 20});
    f.frame();
    EXPECT_TRUE(f.open) << "the press that opened it";
    f.opening = false;
    // A frame with no press at all: the earlier one must not count late, now that the opening flag
    // is off. The check after the next press covers this too, since a closed menu stays closed.
    f.frame();
    f.h.press({200, 20});
    f.frame();
    EXPECT_TRUE(f.open) << "inside";
    f.h.release({200, 20});
    f.frame();
    // A secondary press at x 30, left of the menu, closes it just as a primary one does.
    f.h.press({30, 200}, PointerButton::Secondary);
    f.frame();
    EXPECT_FALSE(f.open) << "any button outside";
}

}  // namespace
}  // namespace gui
