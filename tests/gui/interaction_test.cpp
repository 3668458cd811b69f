/*
 * Feeds synthetic pointer, key and scroll input to a Context and checks what its widgets, focus,
 * event list and memory make of it. The pointer tests keep their interface in a lambda that stores
 * each Response in a local, run it once so the widgets are registered, push input, run it again
 * and read the locals. That first frame matters: a widget gets its answer before those after it
 * are registered, so hits are decided from the frame before. Input pushed between two frames
 * arrives together in the next one, and time moves only when a test advances it.
 */
#include <gtest/gtest.h>

#include "harness.h"

namespace gui {
namespace {

using testing::Harness;

const Id a_id = Id::make("a");
const Id b_id = Id::make("b");
const Id c_id = Id::make("c");
// This rectangle and the next share x from 50 to 100, so x = 75 hits both and x = 25 hits just the
// first.
const Rect a_rect{{0, 0}, {100, 40}};
const Rect b_rect{{50, 0}, {150, 40}};

TEST(Overlap, WidgetRegisteredLastTakesTheClick) {
    Harness h;
    Response a, b;
    auto ui = [&](Context& ctx) {
        a = ctx.interact(a_rect, a_id, Sense::clickable());
        b = ctx.interact(b_rect, b_id, Sense::clickable());
    };
    // Registers both widgets. Without this frame there would be nothing for the click to land on.
    h.frame(ui);
    h.click({75, 20});
    h.frame(ui);
    EXPECT_TRUE(b.clicked);
    EXPECT_FALSE(a.clicked);
    // Losing the overlap costs the lower widget its hover too, not just the click.
    EXPECT_FALSE(a.hovered);
    h.click({25, 20});
    h.frame(ui);
    EXPECT_TRUE(a.clicked);
    EXPECT_FALSE(b.clicked);
}

// Two rules at once: the layer counts before the order of registration, and a widget that senses
// hover alone leaves the click to what lies under it.
TEST(Overlap, HigherLayerBeatsLaterRegistrationAndHoverOnlyNeverBlocks) {
    Harness h;
    Response a, b, c, label;
    auto ui = [&](Context& ctx) {
        // The popup is registered first on purpose; by order alone it would lose to the widgets
        // below. Widgets between begin_area() and end_area() belong to the area's layer.
        ctx.begin_area(Id::make("popup"), {.order = Order::Foreground, .position = {60, 10}});
        c = ctx.interact({{60, 10}, {90, 30}}, c_id, Sense::clickable());
        ctx.end_area({{60, 10}, {90, 30}});
        a = ctx.interact(a_rect, a_id, Sense::clickable());
        label = ctx.interact(a_rect, Id::make("label"), Sense::hover());
        b = ctx.interact(b_rect, b_id, Sense::clickable());
    };
    h.frame(ui);
    // The point (75, 20) lies in the popup and in both rectangles under it.
    h.move({75, 20});
    h.frame(ui);
    EXPECT_TRUE(c.hovered);
    EXPECT_FALSE(b.hovered);
    h.click({75, 20});
    h.frame(ui);
    EXPECT_TRUE(c.clicked);
    EXPECT_FALSE(b.clicked);

    h.click({20, 20});  // over a and the hover-only label registered after it
    h.frame(ui);
    EXPECT_TRUE(a.clicked);
    EXPECT_TRUE(label.hovered);
}

TEST(Overlap, AreaNotInteractableLetsThePointerThrough) {
    Harness h;
    Response a;
    auto ui = [&](Context& ctx) {
        a = ctx.interact(a_rect, a_id, Sense::clickable());
        // Covers the whole screen, in front and registered last, so it would win every hit if it
        // took part in them.
        ctx.begin_area(Id::make("overlay"),
                       {.order = Order::Foreground, .size = Vec2{800, 600}, .interactable = false});
        ctx.end_area({{0, 0}, {800, 600}});
    };
    h.frame(ui);
    h.click({20, 20});
    h.frame(ui);
    EXPECT_TRUE(a.clicked);
}

TEST(Overlap, WidgetIsHitOnlyInsideTheInteractionClip) {
    Harness h;
    Response a;
    auto ui = [&](Context& ctx) {
        // Cuts the widget's 40 points of height down to the upper 20 for hits. The call returns
        // the clip it replaces, which has to be put back for the widgets that follow.
        const Rect old = ctx.set_interact_clip({{0, 0}, {100, 20}});  // a scrolled list
        a = ctx.interact(a_rect, a_id, Sense::clickable());
        ctx.set_interact_clip(old);
    };
    h.frame(ui);
    // Inside the widget's rectangle but below the clip, so it must miss.
    h.click({10, 30});
    h.frame(ui);
    EXPECT_FALSE(a.clicked);
    h.click({10, 10});
    h.frame(ui);
    EXPECT_TRUE(a.clicked);
}

TEST(Keys, ModifiersHeldAloneAreKnown) {
    Harness h;
    // No key event is pushed; the modifiers have to come from the shell's state.
    h.shell.set_modifiers(CTRL_KEY);
    h.frame([](Context& ctx) { EXPECT_EQ(ctx.input().modifiers, CTRL_KEY); });
}

// A quick click can begin and end between two frames. Both halves must be reported, while `held`
// describes the state at the end, when the button is up again.
TEST(Clicks, PressAndReleaseInOneFrameAreBothSeen) {
    Harness h;
    Response a;
    auto ui = [&](Context& ctx) { a = ctx.interact(a_rect, a_id, Sense::clickable()); };
    h.frame(ui);
    h.click({10, 10});
    h.frame(ui);
    EXPECT_TRUE(a.pressed);
    EXPECT_TRUE(a.clicked);
    EXPECT_FALSE(a.held);
    EXPECT_TRUE(h.context.pointer().pressed[0]);
    EXPECT_TRUE(h.context.pointer().released[0]);
}

// A click needs the release over the widget that was pressed, which lets a user back out by moving
// away.
TEST(Clicks, ReleaseOutsideIsNoClick) {
    Harness h;
    Response a;
    auto ui = [&](Context& ctx) { a = ctx.interact(a_rect, a_id, Sense::clickable()); };
    h.frame(ui);
    h.press({10, 10});
    h.frame(ui);
    EXPECT_TRUE(a.held);
    h.release({300, 300});
    h.frame(ui);
    EXPECT_FALSE(a.clicked);
}

// The time limit lies somewhere from 0.2 up to 0.5 seconds, as the gaps here show. The presses may
// also differ a little in place: (10, 10) and (12, 11) are about 2.2 points apart.
TEST(Clicks, DoubleAndTripleClicksNeedQuickPressesNearby) {
    Harness h;
    Response a;
    auto ui = [&](Context& ctx) { a = ctx.interact(a_rect, a_id, Sense::clickable()); };
    h.frame(ui);
    h.click({10, 10});
    h.frame(ui);
    EXPECT_TRUE(a.clicked);
    EXPECT_FALSE(a.double_clicked);
    h.advance(0.2);
    h.click({12, 11});
    h.frame(ui);
    EXPECT_TRUE(a.double_clicked);
    h.advance(0.2);
    h.click({12, 11});
    h.frame(ui);
    EXPECT_TRUE(a.triple_clicked);
    // The third click is reported as a triple alone, so code handling double clicks does not run
    // again.
    EXPECT_FALSE(a.double_clicked);

    // Long enough to end the series, so the next click counts as a first one and the pair after it
    // tests the slower gap by itself.
    h.advance(1.0);
    h.click({12, 11});
    h.frame(ui);
    h.advance(0.5);  // too slow for a double click
    h.click({12, 11});
    h.frame(ui);
    EXPECT_TRUE(a.clicked);
    EXPECT_FALSE(a.double_clicked);
}

// The other buttons have flags of their own, and `clicked` is kept for the primary one.
TEST(Clicks, SecondaryAndMiddleClicks) {
    Harness h;
    Response a;
    auto ui = [&](Context& ctx) { a = ctx.interact(a_rect, a_id, Sense::clickable()); };
    h.frame(ui);
    h.click({10, 10}, PointerButton::Secondary);
    h.frame(ui);
    EXPECT_TRUE(a.secondary_clicked);
    EXPECT_FALSE(a.clicked);
    h.click({10, 10}, PointerButton::Middle);
    h.frame(ui);
    EXPECT_TRUE(a.middle_clicked);
}

// The last argument of interact() disables the widget. Hover stays so that a disabled button can
// still explain itself in a tooltip, but a click neither activates nor focuses it.
TEST(Clicks, DisabledWidgetSensesHoverOnly) {
    Harness h;
    Response a;
    auto ui = [&](Context& ctx) { a = ctx.interact(a_rect, a_id, Sense::clickable(), false); };
    h.frame(ui);
    h.move({10, 10});
    h.frame(ui);
    EXPECT_TRUE(a.hovered);
    h.click({10, 10});
    h.frame(ui);
    EXPECT_FALSE(a.clicked);
    EXPECT_FALSE(a.has_focus);
}

TEST(Drag, StartsAfterEnoughMovementThenReportsDeltasAndStop) {
    Harness h;
    Response a;
    auto ui = [&](Context& ctx) { a = ctx.interact(a_rect, a_id, Sense::click_and_drag()); };
    h.frame(ui);
    h.press({10, 10});
    h.frame(ui);
    EXPECT_TRUE(a.pressed);
    EXPECT_FALSE(a.drag_started);
    // Three points are within the slack allowed to an unsteady click, so this is no drag yet.
    h.move({13, 10});
    h.frame(ui);
    EXPECT_FALSE(a.dragged);
    h.move({30, 10});
    h.frame(ui);
    EXPECT_TRUE(a.drag_started);
    // The first delta counts from the press at x = 10, not from the last position at 13, so the
    // slack is not lost: 30 - 10 = 20. Later deltas count from the frame before.
    EXPECT_EQ(a.drag_delta, (Vec2{20, 0}));
    h.move({40, 15});
    h.frame(ui);
    EXPECT_TRUE(a.dragged);
    EXPECT_FALSE(a.drag_started);
    EXPECT_EQ(a.drag_delta, (Vec2{10, 5}));
    // The last movement comes in the same frame as the release and must still be reported, or the
    // dragged thing would stop a point short.
    h.move({41, 15});
    h.release({41, 15});
    h.frame(ui);
    EXPECT_TRUE(a.drag_stopped);
    EXPECT_EQ(a.drag_delta, (Vec2{1, 0}));
    // The release is over the widget, yet a press that became a drag is no longer a click.
    EXPECT_FALSE(a.clicked);
    h.frame(ui);
    EXPECT_FALSE(a.dragged);
}

TEST(Drag, StartsAfterHoldingStill) {
    Harness h;
    Response a;
    auto ui = [&](Context& ctx) { a = ctx.interact(a_rect, a_id, Sense::draggable()); };
    h.frame(ui);
    h.press({10, 10});
    h.frame(ui);
    // A pointer at rest sends no events, so the context must ask for a repaint itself, or the
    // frame that starts the drag might not come.
    ASSERT_TRUE(h.context.repaint_requests()->peek().has_value());
    h.advance(0.9);
    h.frame(ui);
    EXPECT_TRUE(a.drag_started);
}

// Press and move arrive in one frame, and the drag begins at once because the pointer went 240
// points. It ends over the other widget, which must not light up.
TEST(Drag, OthersAreNotHoveredWhileDragging) {
    Harness h;
    Response a, c;
    auto ui = [&](Context& ctx) {
        a = ctx.interact(a_rect, a_id, Sense::draggable());
        c = ctx.interact({{200, 0}, {300, 40}}, c_id, Sense::clickable());
    };
    h.frame(ui);
    h.press({10, 10});
    h.move({250, 10});
    h.frame(ui);
    EXPECT_TRUE(a.dragged);
    EXPECT_FALSE(c.hovered);
}

TEST(DragAndDrop, PayloadReachesTheTargetReleasedOver) {
    Harness h;
    std::optional<std::string> dropped;
    auto ui = [&](Context& ctx) {
        Response source = ctx.interact(a_rect, a_id, Sense::draggable());
        // The payload is set once, in the frame where the drag starts, and the context carries it
        // from there.
        if (source.drag_started) ctx.set_drag_payload(std::string("nota.md"));
        Response target = ctx.interact({{300, 0}, {400, 40}}, c_id, Sense::clickable());
        // Assigned anew in every frame, so it holds an answer for the latest frame only.
        dropped = ctx.dropped_payload<std::string>(target);
    };
    h.frame(ui);
    h.press({10, 10});
    h.move({350, 10});
    h.frame(ui);
    // The pointer is already over the target but still down: the payload exists and nothing has
    // been dropped.
    ASSERT_NE(h.context.drag_payload<std::string>(), nullptr);
    EXPECT_FALSE(dropped);
    h.release({350, 10});
    h.frame(ui);
    EXPECT_EQ(dropped, "nota.md");
    h.frame(ui);
    // The release frame still offers the payload to its target; it is gone by the next.
    EXPECT_EQ(h.context.drag_payload<std::string>(), nullptr);
}

TEST(DragAndDrop, OnlyTheTopmostWidgetAtTheReleaseGetsTheDrop) {
    Harness h;
    const Id list_id = Id::make("list"), row_id = Id::make("row");
    std::optional<std::string> on_list, on_row;
    auto ui = [&](Context& ctx) {
        Response source = ctx.interact(a_rect, a_id, Sense::draggable());
        if (source.drag_started) ctx.set_drag_payload(std::string("nota.md"));
        // The list's empty area lies under its rows, registered before them.
        Response list = ctx.interact({{300, 0}, {400, 200}}, list_id, Sense::clickable());
        Response row = ctx.interact({{300, 0}, {400, 40}}, row_id, Sense::clickable());
        // Asked after both are registered. At y = 10 the pointer is over the row and the list, and
        // the row must win; at y = 100 only the list is there.
        on_list = ctx.dropped_payload_on_top<std::string>(list);
        on_row = ctx.dropped_payload_on_top<std::string>(row);
    };
    for (const auto& [at, to_row] : {std::pair{Vec2{350, 10}, true}, {Vec2{350, 100}, false}}) {
        // Also lets the drop of the previous round pass before a new drag begins.
        h.frame(ui);
        h.press({10, 10});
        h.move(at);
        h.frame(ui);
        h.release(at);
        h.frame(ui);
        EXPECT_EQ(on_row.has_value(), to_row) << at.y;
        EXPECT_EQ(on_list.has_value(), !to_row) << at.y;
        EXPECT_EQ(on_row.value_or(on_list.value_or("")), "nota.md");
    }
    h.frame(ui);
    EXPECT_FALSE(on_row || on_list) << "the drop belongs to the frame of the release";
}

// Consuming works within the frame and through the shared event list: whoever asks later finds the
// key gone, unless it is put back.
TEST(Keys, ConsumedKeyIsHiddenFromLaterWidgetsAndRestoredOneIsSeen) {
    Harness h;
    bool later_saw = false;
    auto consume_only = [&](Context& ctx) {
        EXPECT_TRUE(ctx.input().events.consume_key({}, Key::Enter));
        later_saw = ctx.input().events.key_pressed(Key::Enter);
    };
    h.key(Key::Enter);
    h.frame(consume_only);
    EXPECT_FALSE(later_saw);

    auto consume_then_restore = [&](Context& ctx) {
        Events& events = ctx.input().events;
        std::optional<EventRef> taken;
        events.for_each([&](EventRef ref, const Event& e) {
            // Keeps the first key event, which is the press, since the harness pushes the press
            // before the release.
            if (!taken && std::holds_alternative<event::Key>(e)) taken = ref;
        });
        ASSERT_TRUE(taken);
        events.consume(*taken);
        EXPECT_FALSE(events.key_pressed(Key::Enter));
        events.restore(*taken);
        later_saw = events.key_pressed(Key::Enter);
    };
    h.key(Key::Enter);
    h.frame(consume_then_restore);
    EXPECT_TRUE(later_saw);
}

TEST(Keys, TakenByKindAndAppendedBackInOrder) {
    Harness h;
    h.text("a");
    h.move({5, 5});
    h.key(Key::B);
    h.text("b");
    h.frame([](Context& ctx) {
        Events& events = ctx.input().events;
        auto taken = events.take<event::Key, event::Text>();
        // Four events: the text "a", the press and the release of B, and the text "b". The pointer
        // move is of another kind and stays.
        ASSERT_EQ(taken.size(), 4u);
        EXPECT_EQ(std::get<event::Text>(taken[0]).text, "a");
        EXPECT_EQ(std::get<event::Text>(taken[3]).text, "b");
        EXPECT_TRUE(events.of_kind<event::Text>().empty());
        EXPECT_EQ(events.of_kind<event::PointerMoved>().size(), 1u);
        // Appending in the order taken keeps the texts in the order typed, though they now come
        // after the pointer move.
        for (Event& e : taken) events.append(std::move(e));
        auto texts = events.of_kind<event::Text>();
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[1].text, "b");
    });
}

TEST(Keys, FocusedWidgetIsActivatedByEnterOrSpaceButATextFieldIsNot) {
    Harness h;
    Response button, field;
    const Id field_id = Id::make("field");
    auto ui = [&](Context& ctx) {
        button = ctx.interact(a_rect, a_id, Sense::clickable());
        field = ctx.interact({{0, 100}, {200, 130}}, field_id, Sense::click_and_drag());
        // Marks the field as one that reads keys itself. It is repeated every frame, along with
        // the widget.
        ctx.set_wants_keyboard(field_id);
    };
    h.frame([&](Context& ctx) {
        // Requested before the widgets run, so the button sees its gained focus in this same
        // frame.
        ctx.request_focus(a_id);
        ui(ctx);
    });
    EXPECT_TRUE(button.has_focus);
    EXPECT_TRUE(button.gained_focus);
    h.key(Key::Enter);
    h.frame(ui);
    EXPECT_TRUE(button.clicked);
    EXPECT_FALSE(button.gained_focus);
    h.key(Key::Space);
    h.frame(ui);
    EXPECT_TRUE(button.clicked);

    h.click({10, 110});
    h.frame(ui);
    EXPECT_TRUE(field.has_focus);
    // The button is registered before the field and still learns in the same frame that focus has
    // moved on.
    EXPECT_TRUE(button.lost_focus);
    EXPECT_TRUE(h.context.wants_keyboard_input());
    bool enter_left = false;
    h.key(Key::Enter);
    h.frame([&](Context& ctx) {
        ui(ctx);
        // Read after the widgets ran: Enter must be left for the field's own editing, not spent on
        // activating it.
        enter_left = ctx.input().events.key_pressed(Key::Enter);
    });
    EXPECT_FALSE(field.clicked);
    EXPECT_TRUE(enter_left);
}

TEST(Keys, TabMovesFocusInRegistrationOrder) {
    Harness h;
    std::optional<Id> focused;
    auto ui = [&](Context& ctx) {
        ctx.interact({{0, 0}, {10, 10}}, a_id, Sense::clickable());
        // This widget and the disabled one further down stand between the others to show that Tab
        // passes over them.
        ctx.interact({{0, 20}, {10, 30}}, Id::make("hover"), Sense::hover());
        ctx.interact({{0, 40}, {10, 50}}, b_id, Sense::clickable());
        ctx.interact({{0, 60}, {10, 70}}, Id::make("off"), Sense::clickable(), false);
        ctx.interact({{0, 80}, {10, 90}}, c_id, Sense::clickable());
    };
    auto tab = [&](Modifiers m = {}) {
        h.key(Key::Tab, m);
        h.frame(ui);
        return h.context.focused();
    };
    h.frame(ui);
    EXPECT_EQ(tab(), a_id);
    EXPECT_EQ(tab(), b_id);
    EXPECT_EQ(tab(), c_id);
    // Past the last widget the focus wraps to the first, and Shift+Tab wraps the other way.
    EXPECT_EQ(tab(), a_id);
    EXPECT_EQ(tab(SHIFT_KEY), c_id);

    h.key(Key::Tab);
    h.frame([&](Context& ctx) {
        // Taken before any widget is registered, so no Tab is left to move the focus and it stays
        // on the last widget.
        ctx.input().events.consume_key({}, Key::Tab);  // an editor indenting
        ui(ctx);
    });
    EXPECT_EQ(h.context.focused(), c_id);
}

TEST(Focus, ClickOnNothingClearsFocusAndHiddenWidgetLosesIt) {
    Harness h;
    Response a;
    bool show = true;
    auto ui = [&](Context& ctx) {
        if (show) a = ctx.interact(a_rect, a_id, Sense::clickable());
    };
    h.frame(ui);
    h.click({10, 10});
    h.frame(ui);
    EXPECT_TRUE(a.has_focus);
    h.click({500, 500});
    h.frame(ui);
    EXPECT_TRUE(a.lost_focus);
    EXPECT_FALSE(h.context.focused());

    h.frame([&](Context& ctx) {
        ctx.request_focus(a_id);
        ui(ctx);
    });
    show = false;
    // One frame without the widget is enough to drop its focus, so keys do not go to something no
    // longer shown.
    h.frame(ui);
    EXPECT_FALSE(h.context.focused());
}

// Both calls act at once, inside the frame. Naming a widget that lacks the focus changes nothing,
// so a widget can give up its focus without first checking that it has it.
TEST(Focus, SurrenderGivesUpOnlyOwnFocus) {
    Harness h;
    h.frame([](Context& ctx) {
        ctx.request_focus(a_id);
        ctx.surrender_focus(b_id);
        EXPECT_EQ(ctx.focused(), a_id);
        ctx.surrender_focus(a_id);
        EXPECT_FALSE(ctx.focused());
    });
}

TEST(Ids, DuplicateIdIsReported) {
    Harness h;
    // Goes to the runner directly, because the harness's own frame() fails the test on a duplicate
    // id.
    h.runner.frame([](Context& ctx) {
        ctx.interact(a_rect, a_id, Sense::clickable());
        ctx.interact(b_rect, a_id, Sense::clickable());
    });
    ASSERT_EQ(h.context.duplicate_ids().size(), 1u);
    EXPECT_EQ(h.context.duplicate_ids()[0], a_id);
}

TEST(Ids, HashOfTagAndKeysIsStableAndDistinct) {
    EXPECT_EQ(Id::make("tab", 3), Id::make("tab", 3));
    EXPECT_NE(Id::make("tab", 3), Id::make("tab", 4));
    // Joined together both would read "abc"; the border between tag and key has to count in the
    // hash.
    EXPECT_NE(Id::make("ab", "c"), Id::make("a", "bc"));
    // Adding a key with with() gives the same id as passing it to make(), so the two forms can be
    // mixed.
    EXPECT_EQ(Id::make("side", std::string_view("a.md")), Id::make("side").with("a.md"));
}

// A slot is found by id and type together, so the float and the string of one widget live side by
// side. find_memory() returns null for a missing slot instead of making one.
TEST(Memory, TypedPerWidget) {
    Harness h;
    h.frame([](Context& ctx) {
        ctx.memory<float>(a_id) = 42;
        ctx.memory<std::string>(a_id) = "texto";
        EXPECT_EQ(ctx.find_memory<float>(b_id), nullptr);
    });
    h.frame([](Context& ctx) {
        EXPECT_EQ(*ctx.find_memory<float>(a_id), 42);
        EXPECT_EQ(ctx.memory<std::string>(a_id), "texto");
        ctx.forget<float>(a_id);
        EXPECT_EQ(ctx.find_memory<float>(a_id), nullptr);
    });
}

TEST(Memory, FrameMemoryLastsOnlyWhileEveryFrameAsksForIt) {
    Harness h;
    h.frame([](Context& ctx) { ctx.frame_memory<int>(a_id) = 7; });
    h.frame([](Context& ctx) { EXPECT_EQ(ctx.frame_memory<int>(a_id), 7); });
    // One frame that does not ask for the slot is enough to lose it; the next request starts again
    // from 0.
    h.frame([](Context&) {});
    h.frame([](Context& ctx) { EXPECT_EQ(ctx.frame_memory<int>(a_id), 0); });
}

TEST(Memory, RecentMemoryDropsTheLeastLatelyAskedForButNoneOfThisFrame) {
    Harness h;
    h.frame([](Context& ctx) { ctx.recent_memory<int>(a_id, 2) = 1; });
    h.frame([](Context& ctx) { ctx.recent_memory<int>(b_id, 2) = 2; });
    // Asking counts as use. It makes `a` more recent than `b`, so `b` is the one to go when a
    // third slot is made with room for two.
    h.frame([](Context& ctx) { EXPECT_EQ(ctx.recent_memory<int>(a_id, 2), 1); });
    h.frame([&](Context& ctx) {
        ctx.recent_memory<int>(c_id, 2) = 3;
        EXPECT_EQ(ctx.find_recent_memory<int>(b_id), nullptr);  // asked for before `a` last was
        EXPECT_EQ(*ctx.find_recent_memory<int>(a_id), 1);
        ctx.recent_memory<float>(b_id, 2) = 4;  // a type of its own counts apart
        EXPECT_EQ(*ctx.find_recent_memory<int>(c_id), 3);
    });
    h.frame([&](Context& ctx) {
        // Five slots with a limit of two: all must survive, because references handed out earlier
        // in the frame may still be in use.
        for (int i = 0; i < 5; ++i) ctx.recent_memory<int>(Id::make("campo", i), 2) = i;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(*ctx.find_recent_memory<int>(Id::make("campo", i)), i);
        EXPECT_EQ(ctx.find_recent_memory<int>(a_id), nullptr);
        EXPECT_EQ(*ctx.find_recent_memory<float>(b_id), 4);
    });
}

// A frame that makes more slots of a type than are kept keeps them all; the next frame drops the
// surplus again at its first new slot, and a full frame of one type leaves the others' dropping.
TEST(Memory, RecentMemoryDropsAgainAfterAFrameThatMadeMoreThanKept) {
    Harness h;
    const auto campo = [](int i) { return Id::make("campo", i); };
    h.frame([](Context& ctx) {
        // Two floats against a limit of one, both kept because they were made in one frame. They
        // are the surplus that the next frame must clear.
        ctx.recent_memory<float>(a_id, 1) = 1;
        ctx.recent_memory<float>(b_id, 1) = 2;
    });
    h.frame([&](Context& ctx) {
        for (int i = 0; i < 6; ++i) ctx.recent_memory<int>(campo(i), 2) = i;
        // Comes after the integers have filled the frame beyond their limit, to show that this
        // does not hold back the dropping of floats: both old ones go.
        ctx.recent_memory<float>(Id::make("c"), 1) = 3;
        EXPECT_EQ(ctx.find_recent_memory<float>(a_id), nullptr);
        EXPECT_EQ(ctx.find_recent_memory<float>(b_id), nullptr);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(*ctx.find_recent_memory<int>(campo(i)), i);
    });
    h.frame([&](Context& ctx) {
        // Asking for this slot first marks it as used in this frame, which protects it from the
        // dropping that the next line sets off.
        EXPECT_EQ(ctx.recent_memory<int>(campo(5), 2), 5);
        // The first new slot would make seven with a limit of two, so the five not asked for in
        // this frame go, and the one just asked for stays beside the new one.
        ctx.recent_memory<int>(Id::make("d"), 2) = 9;
        for (int i = 0; i < 5; ++i) EXPECT_EQ(ctx.find_recent_memory<int>(campo(i)), nullptr);
        EXPECT_EQ(*ctx.find_recent_memory<int>(campo(5)), 5);
        EXPECT_EQ(*ctx.find_recent_memory<int>(Id::make("d")), 9);
    });
}

// A wheel step is spread over several frames for a smooth movement, but no part of it may be lost
// or added. The zoom is applied whole in its own frame.
TEST(Scroll, SmoothedScrollAddsUpToTheRawScrollAndCtrlWheelIsAZoom) {
    Harness h;
    h.shell.push(event::Scroll{{0, 100}});
    h.shell.push(event::Zoom{1.1f});
    Vec2 raw, smooth_total;
    float zoom = 1;
    h.frame([&](Context& ctx) {
        raw = ctx.input().raw_scroll;
        smooth_total += ctx.input().smooth_scroll;
        zoom = ctx.input().zoom_factor;
    });
    EXPECT_EQ(raw, (Vec2{0, 100}));
    // The first frame hands out less than the full 100; the rest is still owed.
    EXPECT_LT(smooth_total.y, 100);
    EXPECT_FLOAT_EQ(zoom, 1.1f);
    // A hundred frames at 60 per second are about 1.7 seconds, enough for the remainder to shrink
    // below the 0.01 allowed.
    for (int i = 0; i < 100; ++i) {
        h.advance(1.0 / 60);
        h.frame([&](Context& ctx) { smooth_total += ctx.input().smooth_scroll; });
    }
    EXPECT_NEAR(smooth_total.y, 100, 0.01f);
}

}  // namespace
}  // namespace gui
