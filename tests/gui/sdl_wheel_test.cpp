// The wheel as the user turns it: real SDL wheel events through the window's shell and the
// toolkit's frames into a scroll area of rows, checked by the rows in view. Towards the user
// shows later rows, away earlier ones; the horizontal wheel and Shift with the vertical wheel
// move a wide area across the same way.
#include <gtest/gtest.h>

#include <SDL.h>

#include <tuple>

#include "gui/backend/sdl_shell.h"
#include "gui/core/runner.h"
#include "gui/widgets/scroll.h"

namespace gui {
namespace {

// The tests' own pointer events are marked; the X server's (other windows of a shared display
// coming and going over this one) would move the pointer away in the middle of a turn.
constexpr Uint32 PUSHED_BY_THE_TEST = 77;

int only_the_tests_pointer(void*, SDL_Event* e) {
    if (e->type == SDL_MOUSEMOTION) return e->motion.which == PUSHED_BY_THE_TEST;
    return !(e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_LEAVE);
}

// 40 rows 20 high in a view 200 high, and below it a strip 800 wide in a view 200 wide, seen as
// columns 20 wide; a wheel notch moves 50 points, two and a half rows or columns.
class Wheel : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = SdlShell::open({.size = {400, 400}, .below_others = true});
        ASSERT_TRUE(opened) << opened.error();
        shell = std::move(*opened);
        SDL_SetEventFilter(only_the_tests_pointer, nullptr);
        runner.emplace(*shell, context);
        frame();
    }
    void TearDown() override {
        runner.reset();
        SDL_SetEventFilter(nullptr, nullptr);
    }

    void frame() {
        runner->frame([this](Context& ctx) {
            Style style;
            style.spacing.item_spacing = {0, 0};
            set_style(ctx, style);
            show_area(ctx, Id::make("wheel-test"), {.position = {0, 0}, .size = Vec2{400, 400}},
                      [this](Ui& ui) { rows_and_columns(ui); });
        });
    }
    void rows_and_columns(Ui& ui) {
        ScrollArea tall{.max_width = 100, .max_height = 200};
        tall.salt("rows").show_rows(ui, 20, 40,
                                    [this](Ui& inner, std::size_t first, std::size_t end) {
                                        first_row = first;
                                        for (std::size_t i = first; i < end; ++i)
                                            inner.allocate_space({100, 20});
                                    });
        ScrollArea wide = ScrollArea::horizontal_only();
        wide.max_width = 200;
        const ScrollOutput across = wide.salt("columns").show(ui, [](Ui& inner) {
            inner.allocate_space({800, 20});
        });
        first_column = std::size_t(across.offset.x / 20);
    }

    // One wheel event with the pointer at `at`, then frames until the smoothing let it all
    // through.
    void turn(Vec2 at, float x, float y, SDL_Keymod mod = KMOD_NONE) {
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.which = PUSHED_BY_THE_TEST;
        motion.motion.x = int(at.x);
        motion.motion.y = int(at.y);
        SDL_PushEvent(&motion);
        SDL_SetModState(mod);
        SDL_Event wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        wheel.wheel.x = int(x);
        wheel.wheel.y = int(y);
        wheel.wheel.preciseX = x;
        wheel.wheel.preciseY = y;
        SDL_PushEvent(&wheel);
        for (int i = 0; i < 120; ++i) {
            frame();
            SDL_Delay(1);
        }
        SDL_SetModState(KMOD_NONE);
    }

    RecordingTextures textures;
    Context context{textures};
    std::unique_ptr<SdlShell> shell;
    std::optional<Runner> runner;
    std::size_t first_row = 99;     // the first row drawn
    std::size_t first_column = 99;  // the first 20-point column in view
};

const Vec2 OVER_ROWS{50, 100};
const Vec2 OVER_COLUMNS{100, 210};

TEST_F(Wheel, TowardsTheUserShowsLaterRowsAndAwayEarlierOnes) {
    ASSERT_EQ(first_row, 0u);
    turn(OVER_ROWS, 0, -1);
    EXPECT_EQ(first_row, 2u) << "one notch towards the user";
    turn(OVER_ROWS, 0, -2);
    EXPECT_EQ(first_row, 7u);
    turn(OVER_ROWS, 0, 2);
    EXPECT_EQ(first_row, 2u) << "away from the user, back up";
    turn(OVER_ROWS, 0, 5);
    EXPECT_EQ(first_row, 0u) << "held at the top";
    EXPECT_EQ(first_column, 0u) << "the other area stays";
}

TEST_F(Wheel, SidewaysTheHorizontalWheelAndShiftMoveAWideAreaAcross) {
    // SDL's horizontal wheel: positive to the right.
    const std::tuple<float, float, SDL_Keymod, std::size_t, const char*> turns[] = {
        {1, 0, KMOD_NONE, 2, "the horizontal wheel to the right"},
        {-1, 0, KMOD_NONE, 0, "and back to the left"},
        {0, -1, KMOD_LSHIFT, 2, "Shift with the wheel towards the user: right"},
        {0, 1, KMOD_LSHIFT, 0, "Shift with the wheel away: left"},
        {0, -2, KMOD_NONE, 5, "a plain wheel over an area that only moves across"},
    };
    for (const auto& [x, y, mod, column, what] : turns) {
        turn(OVER_COLUMNS, x, y, mod);
        EXPECT_EQ(first_column, column) << what;
    }
    EXPECT_EQ(first_row, 0u) << "the rows were not under the pointer";
}

TEST_F(Wheel, ShiftOverAnAreaThatOnlyMovesUpAndDownStillMovesItThatWay) {
    turn(OVER_ROWS, 0, -1, KMOD_LSHIFT);
    EXPECT_EQ(first_row, 2u);
}

}  // namespace
}  // namespace gui
