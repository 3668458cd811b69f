// Scroll areas: bringing a rectangle into view, the wheel, the offset from outside, rows laid
// out only where visible, and the viewport's size.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "gui/widgets/scroll.h"
#include "harness.h"

namespace gui {
namespace {

using testing::Harness;

const Id area_id = Id::make("test-area");

// 50 rows 20 high with no spacing in a viewport 200 high at (0, 0).
struct Rows {
    Harness h;
    std::optional<std::size_t> reveal;
    std::optional<Align> align;
    ScrollOutput out;

    void frame(ScrollArea area = {}) {
        h.frame([&](Context& ctx) {
            Style style;
            style.spacing.item_spacing = {0, 0};
            set_style(ctx, style);
            show_area(ctx, area_id, {.position = {0, 0}, .size = Vec2{300, 500}}, [&](Ui& ui) {
                area.max_height = 200;
                out = area.salt("rows").show(ui, [&](Ui& inner) {
                    for (std::size_t i = 0; i < 50; ++i) {
                        const Rect r = inner.allocate_space({100, 20});
                        if (reveal == i) inner.scroll_to_rect(r, align);
                    }
                });
            });
        });
    }
};

TEST(Scroll, RevealingARectangleCentresItOrScrollsJustEnough) {
    Rows rows;
    rows.frame();
    EXPECT_EQ(rows.out.content_size, (Vec2{100, 1000}));
    EXPECT_EQ(rows.out.viewport, (Rect{{0, 0}, {100, 200}}));

    rows.reveal = 30;  // rows 600 to 620
    rows.align = Align::Center;
    rows.frame();
    EXPECT_FLOAT_EQ(rows.out.offset.y, 610 - 100);

    rows.reveal = 40;  // 800 to 820, below the view 510 to 710: just far enough
    rows.align = std::nullopt;
    rows.frame();
    EXPECT_FLOAT_EQ(rows.out.offset.y, 820 - 200);

    rows.reveal = 35;  // 700 to 720, already in view 620 to 820: no move
    rows.frame();
    EXPECT_FLOAT_EQ(rows.out.offset.y, 620);

    rows.reveal = 2;  // above: its top goes to the view's top
    rows.frame();
    EXPECT_FLOAT_EQ(rows.out.offset.y, 40);

    rows.reveal = 49;  // the end, centred: as far as the content goes
    rows.align = Align::Center;
    rows.frame();
    EXPECT_FLOAT_EQ(rows.out.offset.y, 800);
}

// A bar 30 high floating over the view's bottom: the last row can come out from under it, and
// what is revealed lands above it whichever way it is brought in.
TEST(Scroll, RoomKeptAtTheBottomIsNeverWhereARevealedRectangleLands) {
    const ScrollArea covered{.bottom_room = 30};
    Rows rows;
    rows.frame(covered);
    EXPECT_EQ(rows.out.content_size, (Vec2{100, 1030}));
    const struct {
        std::size_t row;
        std::optional<Align> align;
        float offset;
    } cases[] = {
        {40, std::nullopt, 820 - 170},   // from above: its bottom at the bar's top
        {49, std::nullopt, 1000 - 170},  // the last row, clear of the bar at the very end
        {10, std::nullopt, 200},         // from below: its top at the view's top, as before
        {30, Align::Center, 610 - 85},   // centred in the part left clear
        {20, Align::Max, 420 - 170},
    };
    for (const auto& c : cases) {
        rows.reveal = c.row;
        rows.align = c.align;
        rows.frame(covered);
        EXPECT_FLOAT_EQ(rows.out.offset.y, c.offset) << c.row;
    }
    rows.reveal.reset();
    set_scroll_offset(rows.h.context, rows.out.id, {0, 5000});
    rows.frame(covered);
    EXPECT_FLOAT_EQ(rows.out.offset.y, 1030 - 200) << "scrolled to the end, the bar's room below";
}

// A still pointer over the area changes nothing on screen: the bar asks for no frames.
TEST(Scroll, AStillPointerOverTheAreaAsksForNoFrames) {
    Rows rows;
    rows.h.move({50, 100});
    rows.frame();
    rows.h.advance(1);
    rows.frame();
    (void)rows.h.context.repaint_requests()->take();
    for (int i = 0; i < 3; ++i) {
        rows.h.advance(0.5);
        rows.frame();
        EXPECT_EQ(rows.h.context.repaint_requests()->take(), std::nullopt);
    }
}

TEST(Scroll, WheelOverTheAreaScrollsItAndTheOffsetCanBeSet) {
    Rows rows;
    rows.frame();
    rows.h.move({50, 100});
    rows.h.shell.push(event::Scroll{{0, -30}, {}});  // towards the user: further down
    for (int i = 0; i < 40; ++i) {
        rows.frame();
        rows.h.advance(1.0 / 60);
    }
    EXPECT_NEAR(rows.out.offset.y, 30, 0.5);

    set_scroll_offset(rows.h.context, rows.out.id, {0, 5000});
    rows.frame();
    EXPECT_FLOAT_EQ(rows.out.offset.y, 800);  // held within the content
    EXPECT_FLOAT_EQ(scroll_offset(rows.h.context, rows.out.id).y, 800);

    rows.frame({.offset = Vec2{0, 120}});
    EXPECT_FLOAT_EQ(rows.out.offset.y, 120);
}

TEST(Scroll, ShrinksToSmallContentUnlessAskedToFillTheRoom) {
    Harness h;
    ScrollOutput shrunk, filled;
    h.frame([&](Context& ctx) {
        show_area(ctx, area_id, {.position = {0, 0}, .size = Vec2{300, 500}}, [&](Ui& ui) {
            shrunk = ScrollArea{.max_height = 200}.salt("a").show(ui, [](Ui& inner) {
                inner.allocate_space({50, 40});
            });
            filled = ScrollArea{.max_height = 200, .shrink_width = false, .shrink_height = false}
                         .salt("b")
                         .show(ui, [](Ui& inner) {
                             inner.allocate_space({50, 40});
                         });
        });
    });
    EXPECT_EQ(shrunk.viewport.size(), (Vec2{50, 40}));
    EXPECT_EQ(filled.viewport.size(), (Vec2{300, 200}));
}

TEST(Scroll, OnlyTheVisibleRowsAreLaidOut) {
    Harness h;
    std::vector<std::pair<std::size_t, std::size_t>> asked;
    ScrollOutput out;
    auto frame = [&](Vec2 offset) {
        h.frame([&](Context& ctx) {
            Style style;
            style.spacing.item_spacing = {0, 4};
            set_style(ctx, style);
            show_area(ctx, area_id, {.position = {0, 0}, .size = Vec2{300, 500}}, [&](Ui& ui) {
                out = ScrollArea{.max_height = 100, .offset = offset}.salt("rows").show_rows(
                    ui, 16, 10000, [&](Ui& inner, std::size_t first, std::size_t end) {
                        asked.emplace_back(first, end);
                        for (std::size_t i = first; i < end; ++i) inner.allocate_space({80, 16});
                    });
            });
        });
    };
    frame({0, 0});
    frame({0, 2000});  // row 100 starts at 2000
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], (std::pair<std::size_t, std::size_t>{0, 5}));
    EXPECT_EQ(asked[1], (std::pair<std::size_t, std::size_t>{100, 105}));
    EXPECT_FLOAT_EQ(out.content_size.y, 10000 * 20 - 4);
}

TEST(Scroll, RowsOfTheirOwnHeightsAreLaidOutOnlyInView) {
    Harness h;
    std::vector<std::pair<std::size_t, std::size_t>> asked;
    ScrollOutput out;
    // Rows 10, 30, 20, 10, 30, ... high: each three take 60 points.
    std::vector<float> tops{0};
    for (int i = 0; i < 300; ++i) tops.push_back(tops.back() + std::array{10.f, 30.f, 20.f}[i % 3]);
    const auto frame = [&](Vec2 offset) {
        h.frame([&](Context& ctx) {
            Style style;
            style.spacing.item_spacing = {0, 0};
            set_style(ctx, style);
            show_area(ctx, area_id, {.position = {0, 0}, .size = Vec2{300, 500}}, [&](Ui& ui) {
                out = ScrollArea{.max_height = 100, .offset = offset}.salt("rows").show_rows(
                    ui, tops, [&](Ui& inner, std::size_t first, std::size_t end) {
                        asked.emplace_back(first, end);
                        for (std::size_t i = first; i < end; ++i) {
                            inner.allocate_space({80, tops[i + 1] - tops[i]});
                        }
                    });
            });
        });
    };
    frame({0, 0});     // rows 0 to 4 reach 0 to 100
    frame({0, 605});   // row 30 spans 600 to 610, row 35 700 to 720; row 36 starts at 720
    frame({0, 4995});  // row 250 spans 4990 to 5020; row 255 starts at 5100
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0], (std::pair<std::size_t, std::size_t>{0, 5}));
    EXPECT_EQ(asked[1], (std::pair<std::size_t, std::size_t>{30, 36}));
    EXPECT_EQ(asked[2], (std::pair<std::size_t, std::size_t>{250, 255}));
    EXPECT_FLOAT_EQ(out.content_size.y, 6000);
}

TEST(Scroll, DraggingTheBarMovesTheContent) {
    Rows rows;
    rows.frame();
    rows.frame();
    // The bar floats over the right edge of the 100-point-wide viewport; its handle is 40 high.
    rows.h.move({96, 10});
    rows.frame();
    rows.h.press({96, 10});
    rows.frame();
    rows.h.move({96, 90});  // 80 points of the 160-point track: half the way
    rows.frame();
    EXPECT_NEAR(rows.out.offset.y, 400, 0.5);
    rows.h.release({96, 90});
    rows.frame();
}

TEST(Scroll, HorizontalAreasRevealAndTakeTheWheel) {
    Harness h;
    ScrollOutput out;
    bool reveal = false;
    auto frame = [&] {
        h.frame([&](Context& ctx) {
            show_area(ctx, area_id, {.position = {0, 0}, .size = Vec2{300, 500}}, [&](Ui& ui) {
                out = ScrollArea::horizontal_only().salt("wide").show(ui, [&](Ui& inner) {
                    inner.horizontal([&](Ui& row) {
                        for (int i = 0; i < 20; ++i) {
                            const Rect r = row.allocate_space({92, 20});
                            if (reveal && i == 10) row.scroll_to_rect(r);
                        }
                    });
                });
            });
        });
    };
    frame();
    EXPECT_FLOAT_EQ(out.viewport.width(), 300);
    EXPECT_FLOAT_EQ(out.content_size.x, 20 * 100 - 8);
    reveal = true;  // 1000 to 1092
    frame();
    EXPECT_FLOAT_EQ(out.offset.x, 1092 - 300);
    reveal = false;
    // A plain wheel turns a horizontal-only area: away from the user, back to the left.
    h.move({100, 10});
    h.shell.push(event::Scroll{{0, 2000}, {}});
    for (int i = 0; i < 60; ++i) {
        frame();
        h.advance(1.0 / 60);
    }
    EXPECT_FLOAT_EQ(out.offset.x, 0);
}

// A horizontal area whose content fits, inside a vertical one, leaves the wheel to the outer area:
// a narrow table in a long page does not stop the page from scrolling.
TEST(Scroll, AHorizontalAreaThatFitsLeavesTheWheelToTheAreaAround) {
    Harness h;
    ScrollOutput outer, inner;
    auto frame = [&] {
        h.frame([&](Context& ctx) {
            show_area(ctx, area_id, {.position = {0, 0}, .size = Vec2{300, 500}}, [&](Ui& ui) {
                outer = ScrollArea{.max_height = 200}.salt("page").show(ui, [&](Ui& page) {
                    inner = ScrollArea::horizontal_only().salt("narrow").show(page, [&](Ui& row) {
                        row.allocate_space({100, 100});
                    });
                    page.allocate_space({100, 1000});
                });
            });
        });
    };
    frame();
    h.move({50, 50});                           // over the narrow area
    h.shell.push(event::Scroll{{0, -60}, {}});  // towards the user: the page goes down
    for (int i = 0; i < 40; ++i) {
        frame();
        h.advance(1.0 / 60);
    }
    EXPECT_FLOAT_EQ(inner.offset.x, 0);
    EXPECT_NEAR(outer.offset.y, 60, 0.5);
}

// In a page without bounds a horizontal area is as tall as its content was last frame: content
// that comes or changes size asks for the frame that shows it, and then for nothing more.
TEST(Scroll, AnAreaAsTallAsItsContentLastWasAsksForTheFrameThatShowsIt) {
    Harness h;
    ScrollOutput inner;
    float content_height = 60;
    auto frame = [&] {
        h.frame([&](Context& ctx) {
            show_area(ctx, area_id, {.position = {0, 0}, .size = Vec2{300, 500}}, [&](Ui& ui) {
                ScrollArea{}.salt("page").show(ui, [&](Ui& page) {
                    inner = ScrollArea::horizontal_only().salt("row").show(page, [&](Ui& row) {
                        row.allocate_space({100, content_height});
                    });
                });
            });
        });
    };
    (void)h.context.repaint_requests()->take();
    frame();
    EXPECT_EQ(inner.viewport.height(), 0) << "nothing known of the content yet";
    EXPECT_NE(h.context.repaint_requests()->take(), std::nullopt);
    frame();
    EXPECT_EQ(inner.viewport.height(), 60);
    EXPECT_EQ(h.context.repaint_requests()->take(), std::nullopt);
    content_height = 80;
    frame();
    EXPECT_NE(h.context.repaint_requests()->take(), std::nullopt);
    frame();
    EXPECT_EQ(inner.viewport.height(), 80);
    EXPECT_EQ(h.context.repaint_requests()->take(), std::nullopt);
}

TEST(Scroll, BarsThatDoNotFloatTakeRoomFromTheContent) {
    Harness h;
    float room = 0;
    ScrollOutput out;
    auto frame = [&] {
        h.frame([&](Context& ctx) {
            Style style;
            style.spacing.scroll.floating = false;
            set_style(ctx, style);
            show_area(ctx, area_id, {.position = {0, 0}, .size = Vec2{300, 500}}, [&](Ui& ui) {
                out = ScrollArea{.max_height = 100}.salt("tall").show(ui, [&](Ui& inner) {
                    room = inner.available_width();
                    inner.allocate_space({50, 400});
                });
            });
        });
    };
    frame();
    EXPECT_FLOAT_EQ(room, 300);
    frame();
    const ScrollStyle sc;
    EXPECT_FLOAT_EQ(room, 300 - sc.bar_inner_margin - sc.bar_width - sc.bar_outer_margin);
    EXPECT_FLOAT_EQ(out.viewport.width(), 50 + sc.bar_inner_margin + sc.bar_width);
}

}  // namespace
}  // namespace gui
