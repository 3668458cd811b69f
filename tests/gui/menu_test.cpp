// Menus held by their caller: sizes, placement from a point, the column's lines with their
// marks, hover, clicks and tooltips, and the press outside.
#include "gui/widgets/menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "harness.h"

namespace gui {
namespace {

using testing::Harness;

// The area's id stays the same in each frame, so what the context keeps for it carries over
// between calls of the fixture.
const Id area_id = Id::make("menu-test-area");
const Id menu_id = Id::make("menu-test-popup");

// Gives each role a grey of its own, all opaque, because the tests find painted parts by exact
// colour. Two roles sharing one value would make painted_in return the bounds of both together.
MenuLook test_look() {
    MenuLook look = MenuLook::from(Visuals::light());
    look.fill = Color::rgb(250, 250, 250);
    look.border = Color::rgb(200, 200, 200);
    look.hover = Color::rgb(230, 230, 230);
    look.strong = Color::rgb(210, 210, 210);
    look.text = Color::rgb(30, 30, 30);
    look.secondary = Color::rgb(90, 90, 90);
    look.faint = Color::rgb(170, 170, 170);
    return look;
}

const std::vector<MenuLine> LINES = {
    {.label = "Recortar", .shortcut = "Ctrl+X"},
    {.label = "Copiar", .reason = "Nada para copiar.", .enabled = false},
    MenuLine::separator_line(),
    {.label = "Mais", .enabled = false, .submenu = true},
    {.label = "Apagar"},
};

// The bounds of every vertex painted in exactly `colour`, over the frame's draw lists.
Rect painted_in(const Harness& h, Color colour) {
    // The comparison is exact, so vertices that anti-aliasing has faded to another alpha are left
    // out. With no match the result stays Rect::nothing(), which the tests detect through
    // is_positive().
    const ImU32 wanted = IM_COL32(colour.r, colour.g, colour.b, colour.a);
    Rect bounds = Rect::nothing();
    for (const ImDrawList* list : h.runner.last_output().draw_lists) {
        for (const ImDrawVert& v : list->VtxBuffer) {
            if (v.col == wanted)
                bounds = bounds.union_with({{v.pos.x, v.pos.y}, {v.pos.x, v.pos.y}});
        }
    }
    return bounds;
}

// Anti-aliased rounded shapes put their vertices a little inside the rectangle.
void expect_near(Rect painted, Rect rect) {
    EXPECT_NEAR(painted.min.x, rect.min.x, 1) << "left";
    EXPECT_NEAR(painted.min.y, rect.min.y, 1) << "top";
    EXPECT_NEAR(painted.max.x, rect.max.x, 1) << "right";
    EXPECT_NEAR(painted.max.y, rect.max.y, 1) << "bottom";
}

// Draws one menu through the whole path from size to place, popup and column, and keeps what the
// callbacks report. Tests set point and marks or queue input through h, then call frame() to see
// the effect; the harness lives as long as the fixture, so hover and clicks work against the
// earlier layout.
struct MenuFixture {
    Harness h{{800, 600}};
    MenuLook look = test_look();
    MenuMarks marks;
    Vec2 point{100, 100};
    std::vector<MenuLineResponse> responses;
    std::vector<MenuIcon> icons;
    Rect popup;

    void frame() {
        // The callbacks append, so without clearing, line() would find the entry of an older frame
        // first.
        responses.clear();
        icons.clear();
        h.frame([&](Context& ctx) {
            show_area(ctx, area_id, {.position = {0, 0}, .size = Vec2{800, 600}}, [&](Ui& ui) {
                // The size follows from the look and the lines alone, before anything is drawn,
                // which is what lets the popup stand at its final place in its first frame.
                const Vec2 size = menu_size(look, LINES);
                const Rect at = Rect::from_size(place_menu(ctx.screen(), point, size), size);
                popup = menu_popup(ui, menu_id, at, look, [&](Ui& inner) {
                    menu_column(
                        inner, look, LINES, marks,
                        [&](const Painter&, const MenuIcon& icon) { icons.push_back(icon); },
                        [&](const MenuLineResponse& r) { responses.push_back(r); });
                });
            });
        });
    }
    const MenuLineResponse& line(std::size_t i) const {
        for (const MenuLineResponse& r : responses) {
            if (r.line == i) return r;
        }
        throw std::out_of_range("no such line");
    }
};

TEST(MenuSize, MarginsLinesAndSeparators) {
    const MenuLook look;
    // The height is 129: two margins of 4, four lines of 28 and one separator of 9. The width of
    // 252 less the same two margins gives the line width of 244.
    EXPECT_EQ(menu_size(look, LINES), (Vec2{252, 8 + 4 * 28 + 9}));
    // A menu without lines keeps its margins.
    EXPECT_EQ(menu_size(look, {}), (Vec2{252, 8}));
    EXPECT_FLOAT_EQ(look.line_width(), 244);
}

TEST(MenuPlacement, FlipsOnTheAxisThatWouldLeaveThenClamps) {
    const Rect screen{{0, 0}, {800, 600}};
    const Vec2 size{252, 300};
    struct Case {
        Vec2 point;
        Vec2 corner;
    };
    // The flip puts the opposite corner at the point: 700 + 252 = 952 passes 800, so x becomes 700
    // - 252 = 448, and 500 + 300 passes 600, so y becomes 200. Each axis decides alone. Where the
    // flipped side does not fit either, as with 350 - 400 = -50, the result is clamped to the
    // screen's start.
    const Case cases[] = {
        {{100, 100}, {100, 100}},  // room on both axes
        {{700, 100}, {448, 100}},  // near the right edge: left of the point
        {{100, 500}, {100, 200}},  // near the bottom: above it
        {{700, 500}, {448, 200}},  // both
        {{200, 300}, {200, 300}},  // its bottom on the screen's bottom still fits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(place_menu(screen, c.point, size), c.corner) << c.point.x << "," << c.point.y;
    }
    // Flipped past the top: clamped to it.
    EXPECT_EQ(place_menu(screen, {150, 350}, {252, 400}), (Vec2{150, 0}));
    // A screen smaller than the menu: its top-left corner.
    EXPECT_EQ(place_menu({{10, 20}, {200, 150}}, {150, 100}, size), (Vec2{10, 20}));
}

TEST(MenuPlacement, SubmenuBesideItsHeader) {
    const Rect screen{{0, 0}, {800, 600}};
    const Vec2 size{252, 200};
    struct Case {
        Rect header;
        Vec2 corner;
    };
    // Only x changes sides; y slides up just as far as needed. At the right x is 344 - 4 = 340. In
    // the second case 740 + 252 passes 800, so the submenu's right edge goes to 500 + 4, giving x
    // = 252. In the third 450 + 200 passes 600, so y becomes 400.
    const Case cases[] = {
        {{{100, 100}, {344, 128}}, {340, 100}},  // right of the menu, overlapping by 4
        {{{500, 100}, {744, 128}}, {252, 100}},  // no room at the right: at its left
        {{{100, 450}, {344, 478}}, {340, 400}},  // too low to fit below: on the screen's bottom
    };
    for (const Case& c : cases) {
        EXPECT_EQ(place_submenu(screen, c.header, size, 4), c.corner) << c.header.min.x;
    }
    // Neither side has room for 252 and the height of 200 exceeds 150, so both axes end at the
    // screen's origin.
    EXPECT_EQ(place_submenu({{0, 0}, {300, 150}}, {{20, 20}, {264, 48}}, size, 4), (Vec2{0, 0}));
}

TEST(MenuPopup, StandsAtItsPlaceInTheFirstFrame) {
    MenuFixture m;
    m.point = {700, 500};
    m.frame();
    // The point is near the right and bottom edges, so the menu flips on both axes: its top is 500
    // - 129 = 371.
    const Rect expected = Rect::from_size({448, 500 - (8 + 4 * 28 + 9)}, {252, 8 + 4 * 28 + 9});
    EXPECT_EQ(m.popup, expected);
    EXPECT_EQ(m.h.context.area_rect(menu_id), expected);
    ASSERT_EQ(m.responses.size(), 4u);  // the separator reports nothing
    EXPECT_EQ(m.line(0).rect, Rect::from_size(expected.min + Vec2{4, 4}, {244, 28}));
    EXPECT_EQ(m.line(3).rect.min.y, expected.min.y + 4 + 2 * 28 + 9);
    expect_near(painted_in(m.h, m.look.fill), expected);
}

TEST(MenuColumn, IconsAndChevronInTheirColours) {
    MenuFixture m;
    m.frame();
    ASSERT_EQ(m.icons.size(), 5u);  // four lines and the submenu's chevron
    const Rect first = m.line(0).rect;
    EXPECT_EQ(m.icons[0].center, (Vec2{first.min.x + 14, first.center().y}));
    EXPECT_FLOAT_EQ(m.icons[0].size, 16);
    EXPECT_EQ(m.icons[0].color, m.look.text);
    EXPECT_EQ(m.icons[1].color, m.look.faint);  // disabled
    EXPECT_EQ(m.icons[2].color, m.look.text);   // a submenu header is active though disabled
    EXPECT_TRUE(m.icons[3].chevron);
    EXPECT_EQ(m.icons[3].center, (Vec2{m.line(3).rect.max.x - 12, m.line(3).rect.center().y}));
    EXPECT_EQ(m.icons[3].color, m.look.secondary);
    EXPECT_FLOAT_EQ(m.icons[3].size, 12);
}

TEST(MenuColumn, LabelAtTheLeftShortcutAtTheRight) {
    MenuFixture m;
    m.frame();
    const Rect shortcut = painted_in(m.h, m.look.faint);  // only "Ctrl+X" is faint here
    EXPECT_NEAR(shortcut.max.x, m.line(0).rect.max.x - 10, 2);
    EXPECT_NEAR(shortcut.center().y, m.line(0).rect.center().y, 2);
    // The icon callback only records and paints nothing, so the chevron adds no vertices in this
    // colour and the bounds are those of the label.
    const Rect disabled_label = painted_in(m.h, m.look.secondary);  // "Copiar", the chevron aside
    EXPECT_NEAR(disabled_label.min.x, m.line(1).rect.min.x + 32, 2);
    EXPECT_NEAR(disabled_label.center().y, m.line(1).rect.center().y, 3);
}

TEST(MenuColumn, HoverTintsActiveLinesOnly) {
    MenuFixture m;
    m.frame();
    // Input is queued and takes effect in the next frame; the frame before it is needed to learn
    // where the line is.
    m.h.move(m.line(0).rect.center());
    m.frame();
    EXPECT_TRUE(m.line(0).hovered);
    expect_near(painted_in(m.h, m.look.hover), m.line(0).rect);
    m.h.move(m.line(1).rect.center());
    m.frame();
    EXPECT_TRUE(m.line(1).hovered);  // hovered, for its tooltip, but not tinted
    EXPECT_FALSE(painted_in(m.h, m.look.hover).is_positive());
}

TEST(MenuColumn, HighlightIsStrongAndMarkedLineTinted) {
    MenuFixture m;
    m.marks = {.highlight = 0, .marked = 3};
    m.frame();
    expect_near(painted_in(m.h, m.look.strong), m.line(0).rect);
    expect_near(painted_in(m.h, m.look.hover), m.line(3).rect);
    m.marks = {.highlight = 1};  // a highlight on an inactive line shows nothing
    m.frame();
    EXPECT_FALSE(painted_in(m.h, m.look.strong).is_positive());
}

TEST(MenuColumn, ClicksCountOnActiveLinesOnly) {
    MenuFixture m;
    m.frame();
    m.h.click(m.line(0).rect.center());
    m.frame();
    EXPECT_TRUE(m.line(0).clicked);
    m.h.click(m.line(1).rect.center());
    m.frame();
    EXPECT_FALSE(m.line(1).clicked);
    // "Mais" is disabled too, yet its click counts, since it heads a submenu.
    m.h.click(m.line(3).rect.center());
    m.frame();
    EXPECT_TRUE(m.line(3).clicked);
}

TEST(MenuColumn, DisabledLineShowsItsReasonOnceThePointerRests) {
    MenuFixture m;
    const Id tooltip = Id::make("gui.tooltip");
    m.frame();
    m.h.move(m.line(1).rect.center());
    m.frame();
    // The frame before this one lets the pointer arrive on the line; the extra 0.1 takes the clock
    // past the delay.
    m.h.advance(Style{}.tooltip_delay + 0.1);
    m.frame();
    EXPECT_TRUE(m.h.context.area_rect(tooltip));

    MenuFixture enabled;  // an enabled line has none
    enabled.frame();
    enabled.h.move(enabled.line(0).rect.center());
    enabled.frame();
    enabled.h.advance(Style{}.tooltip_delay + 0.1);
    enabled.frame();
    EXPECT_FALSE(enabled.h.context.area_rect(tooltip));
}

TEST(MenuDismissal, PrimaryPressOutsideExceptInTheOpeningFrame) {
    Harness h;
    // The two rectangles overlap by 4, as a menu and its submenu do. A press in either one is
    // inside.
    const std::vector<Rect> inside = {{{100, 100}, {352, 300}}, {{348, 120}, {600, 200}}};
    struct Case {
        Vec2 at;
        PointerButton button;
        bool opening;
        bool outside;
    };
    const Case cases[] = {
        {{700, 500}, PointerButton::Primary, false, true},
        {{700, 500}, PointerButton::Primary, true, false},
        {{700, 500}, PointerButton::Secondary, false, false},
        {{200, 200}, PointerButton::Primary, false, false},  // the menu
        {{500, 150}, PointerButton::Primary, false, false},  // its submenu
    };
    for (const Case& c : cases) {
        h.press(c.at, c.button);
        bool outside = false;
        h.frame([&](Context& ctx) { outside = pressed_outside_menu(ctx, inside, c.opening); });
        EXPECT_EQ(outside, c.outside) << c.at.x << "," << c.at.y;
        // The release gets a frame of its own, so that the next case starts with no button held.
        h.release(c.at, c.button);
        h.frame([](Context&) {});
    }
}

}  // namespace
}  // namespace gui
