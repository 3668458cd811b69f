// A borderless window's own chrome, drawn with the toolkit: a title strip that moves the
// window (a double click maximises) and 4-point bands along the border that resize it.
#include <gtest/gtest.h>

#include "harness.h"

namespace gui {
namespace {

using testing::Harness;

// Run as the whole content of a frame. The title strip is handled first and the bands after it,
// although the top band lies over the strip: a resize is sent on the press itself, a move only
// once a drag has started.
void chrome(Context& ctx) {
    const Rect screen = ctx.screen();
    const Response title = ctx.interact({screen.min, {screen.max.x, screen.min.y + 40}},
                                        Id::make("title"), Sense::click_and_drag());
    if (title.double_clicked) {
        // Asks for the opposite of the window's present state, so the same gesture maximises and
        // restores. Coming first, it also keeps a double click from starting a move.
        ctx.send(command::SetMaximized{!ctx.window().maximized});
    } else if (title.drag_started && ctx.pointer().primary_down()) {
        ctx.send(command::StartMove{});
    }
    // A maximised window has no border to drag, and the pointer's position is read below, so it
    // must be there.
    if (ctx.window().maximized || !ctx.pointer().hover) return;
    if (auto direction = resize_direction_at(screen, *ctx.pointer().hover, 4)) {
        ctx.set_cursor(resize_cursor(*direction));
        // The cursor is set in every frame over a band, but the resize is sent only in the frame
        // of the press, so holding the button does not repeat it.
        if (ctx.pointer().primary_pressed()) ctx.send(command::StartResize{*direction});
    }
}

TEST(WindowCommands, DragOnTheTitleStripStartsAMove) {
    Harness h({800, 600});
    h.frame(chrome);
    h.press({300, 20});
    h.frame(chrome);
    h.move({320, 25});
    h.frame(chrome);
    // One command over all the frames: neither the press alone nor a band adds another.
    ASSERT_EQ(h.shell.commands().size(), 1u);
    EXPECT_TRUE(std::holds_alternative<command::StartMove>(h.shell.commands()[0]));
}

TEST(WindowCommands, DoubleClickOnTheTitleStripMaximisesAndRestores) {
    Harness h({800, 600});
    h.frame(chrome);
    h.click({300, 20});
    h.frame(chrome);
    h.advance(0.1);
    h.click({300, 20});
    h.frame(chrome);
    EXPECT_TRUE(h.shell.maximized());
    // A second's pause, so that the next click begins a new pair instead of continuing the last
    // one. Clicks 0.1 seconds apart count as double.
    h.advance(1);
    h.click({300, 20});
    h.frame(chrome);
    h.advance(0.1);
    h.click({300, 20});
    h.frame(chrome);
    EXPECT_FALSE(h.shell.maximized());
}

TEST(WindowCommands, EachEdgeBandStartsItsResizeWithItsCursor) {
    struct Case {
        Vec2 at;
        ResizeDirection direction;
        CursorShape cursor;
    };
    using enum ResizeDirection;
    // A point within 4 of two edges takes the corner: {799, 599} is 1 from the right and 1 from
    // the bottom of an 800 by 600 window, so SouthEast.
    const Case cases[] = {
        {{2, 300}, West, CursorShape::ResizeHorizontal},
        {{798, 300}, East, CursorShape::ResizeHorizontal},
        {{400, 1}, North, CursorShape::ResizeVertical},
        {{400, 598}, South, CursorShape::ResizeVertical},
        {{1, 1}, NorthWest, CursorShape::ResizeNwSe},
        {{799, 599}, SouthEast, CursorShape::ResizeNwSe},
        {{799, 2}, NorthEast, CursorShape::ResizeNeSw},
        {{2, 599}, SouthWest, CursorShape::ResizeNeSw},
    };
    for (const Case& c : cases) {
        // A fresh window for each case, so that neither the cursor nor the commands of the last
        // one remain.
        Harness h({800, 600});
        h.frame(chrome);
        h.move(c.at);
        // The cursor must change on hovering, before any press.
        h.frame(chrome);
        EXPECT_EQ(h.shell.cursor(), c.cursor) << c.at.x << "," << c.at.y;
        h.press(c.at);
        h.frame(chrome);
        std::vector<ResizeDirection> resizes;
        for (const auto& command : h.shell.commands()) {
            if (auto* r = std::get_if<command::StartResize>(&command))
                resizes.push_back(r->direction);
        }
        // Comparing the whole list also checks that one press sends exactly one resize.
        EXPECT_EQ(resizes, std::vector{c.direction}) << c.at.x << "," << c.at.y;
    }
}

TEST(WindowCommands, MaximisedWindowHasNoResizeBands) {
    Harness h({800, 600});
    h.shell.apply(command::SetMaximized{true});
    // Drops whatever setting up the window recorded, so that the list at the end holds only what
    // the chrome sent.
    h.shell.clear_commands();
    h.frame(chrome);
    // This point would be the NorthWest corner of a window that is not maximised. It is in the
    // title strip too, but a press without a drag sends nothing there.
    h.press({1, 1});
    h.frame(chrome);
    EXPECT_TRUE(h.shell.commands().empty());
}

TEST(WindowCommands, NoBandInTheMiddle) {
    EXPECT_FALSE(resize_direction_at({{0, 0}, {800, 600}}, {400, 300}, 4));
    // The band ends just before its width: 3.9 from the edge is inside, 4 is outside.
    EXPECT_EQ(resize_direction_at({{0, 0}, {800, 600}}, {3.9f, 300}, 4), ResizeDirection::West);
    EXPECT_FALSE(resize_direction_at({{0, 0}, {800, 600}}, {4, 300}, 4));
}

// The scheme is matched whatever its case and only at the very start, so a leading dash refuses
// the address. A scheme with nothing after it is refused as well.
TEST(WindowCommands, OnlyWebAndMailAddressesAreOpenable) {
    const std::pair<const char*, bool> cases[] = {
        {"http://a.org", true},    {"https://a.org", true},
        {"HTTPS://A.org", true},   {"MailTo:a@b.org", true},
        {"ftp://a.org", false},    {"file:///etc/passwd", false},
        {"https:", false},         {"", false},
        {"-https://a.org", false},
    };
    for (const auto& [url, openable] : cases) EXPECT_EQ(openable_url(url), openable) << url;
}

}  // namespace
}  // namespace gui
