// The drag value: the change per point of drag with the fraction carried between frames, the
// bounds no drag can leave, the room kept while the value changes, and whole numbers.
#include "gui/widgets/drag_value.h"

#include <gtest/gtest.h>

#include <functional>

#include "harness.h"

namespace gui {
namespace {

using testing::Harness;

const Id AREA = Id::make("test-area");

// Runs frames of one drag value and moves the pointer across it.
template <class T>
class Dragging {
public:
    Dragging(T start, DragValueOptions options) : value(start), options_(options) { frame(); }

    void frame() {
        h_.frame([&](Context& ctx) {
            show_area(ctx, AREA, {.position = {0, 0}, .size = Vec2{800, 600}},
                      [&](Ui& ui) { r = drag_value(ui, value, options_); });
        });
    }
    void press() {
        at_ = r.rect.center();
        h_.move(at_);
        h_.press(at_);
        frame();
    }
    void move_by(float dx) {
        at_.x += dx;
        h_.move(at_);
        frame();
    }
    void release() {
        h_.release(at_);
        frame();
    }
    CursorShape cursor() const { return h_.runner.last_output().cursor; }

    T value;
    ValueResponse r;

private:
    Harness h_;
    DragValueOptions options_;
    Vec2 at_;
};

TEST(DragValue, SlowSpeedsGatherTheFractionAcrossFrames) {
    // Quarter of a unit per point: one point per frame never rounds away.
    Dragging<double> d(2, {.speed = 0.25, .min = 1, .max = 100});
    d.press();
    d.move_by(8);  // the drag begins once the pointer has moved far enough; 2 + 8 * 0.25
    EXPECT_DOUBLE_EQ(d.value, 4);
    EXPECT_TRUE(d.r.changed);
    EXPECT_EQ(d.cursor(), CursorShape::ResizeHorizontal);
    for (int i = 0; i < 4; ++i) d.move_by(1);
    EXPECT_DOUBLE_EQ(d.value, 5) << "four frames of a quarter each";
    d.move_by(-2);
    EXPECT_DOUBLE_EQ(d.value, 5) << "4.5 rounds up";
    d.move_by(-1);
    EXPECT_DOUBLE_EQ(d.value, 4);
    d.release();
    EXPECT_FALSE(d.r.changed);
}

TEST(DragValue, NoDragLeavesTheBounds) {
    struct Case {
        const char* why;
        double start;
        float first;   // the move that starts the drag
        float second;  // and the one after it
        double after_first, after_second;
    };
    const Case cases[] = {
        {"past the top, then back at once", 99, 40, -4, 100, 99},
        {"past the bottom, then back at once", 2, -40, 4, 1, 2},
        {"far past the top", 50, 2000, 1000, 100, 100},
        {"far past the bottom", 50, -2000, -1000, 1, 1},
    };
    for (const Case& c : cases) {
        Dragging<double> d(c.start, {.speed = 0.25, .min = 1, .max = 100});
        d.press();
        d.move_by(c.first);
        EXPECT_DOUBLE_EQ(d.value, c.after_first) << c.why;
        d.move_by(c.second);
        EXPECT_DOUBLE_EQ(d.value, c.after_second) << c.why;
    }
}

TEST(DragValue, AValueSetElsewhereStaysUntilDragged) {
    Dragging<double> d(500, {.min = 1, .max = 20});
    EXPECT_DOUBLE_EQ(d.value, 500);
    d.press();
    d.move_by(-10);
    EXPECT_DOUBLE_EQ(d.value, 20);
}

TEST(DragValue, DecimalsRoundTheDraggedValue) {
    Dragging<double> d(0, {.speed = 0.01, .decimals = 1});
    d.press();
    d.move_by(13);  // 0.13
    EXPECT_DOUBLE_EQ(d.value, 0.1);
    d.move_by(3);  // 0.16
    EXPECT_DOUBLE_EQ(d.value, 0.2);
}

TEST(DragValue, TheRoomIsThatOfTheWidestBoundSoItNeverMoves) {
    Dragging<unsigned> d(2, {.speed = 1, .min = 1, .max = 100});
    const Rect before = d.r.rect;
    d.press();
    d.move_by(60);
    EXPECT_EQ(d.value, 62u);
    EXPECT_EQ(d.r.rect, before);
}

TEST(DragValue, WholeNumbersKeepToTheirType) {
    Dragging<unsigned> d(3, {.speed = 0.25});
    d.press();
    d.move_by(-100);
    EXPECT_EQ(d.value, 0u) << "an unsigned number stops at zero";
    d.move_by(10);
    EXPECT_EQ(d.value, 3u) << "2.5 from zero rounds up";
}

TEST(DragValue, AClickChangesNothing) {
    Dragging<double> d(7, {.speed = 0.25, .min = 1, .max = 100});
    d.press();
    d.release();
    EXPECT_DOUBLE_EQ(d.value, 7);
    EXPECT_TRUE(d.r.clicked);
    EXPECT_FALSE(d.r.changed);
}

}  // namespace
}  // namespace gui
