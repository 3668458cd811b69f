/*
 * Checks that a drawing kept in a list of its own comes out the same as one painted straight into
 * the frame. Each comparison builds the same frame two ways, with other shapes before and after
 * the drawing, and reduces both to corners that must be equal. The first test copies lists
 * directly, the fixture goes through a whole context and its placing, and the last one follows a
 * kept drawing from live painting through recording to reuse as its key and clip change.
 */
#include "gui/core/kept_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "drawn_corners.h"
#include "gui/core/layout.h"
#include "harness.h"

namespace gui {
namespace {

using testing::Corner;

constexpr Rect SCREEN{{0, 0}, {800, 600}};

// The narrower clip, 300 by 300 against a 500 by 500 fill, leaves the list in a different clip
// from the drawing's own, so a copy has to bring its clip along.
void before(const Painter& p) {
    p.with_clip({{0, 0}, {300, 300}}).rect_filled({{0, 0}, {500, 500}}, {}, Color::rgb(9, 9, 9));
}
void shapes(const Painter& p) {
    p.rect_filled({{10, 10}, {90, 60}}, Rounding::same(6), Color::rgb(200, 10, 10));
    // The circle reaches to 60 but its clip ends at 50, so the clip has to survive the copy; the
    // image below then switches texture in the middle of the drawing.
    p.with_clip({{0, 0}, {50, 50}}).circle_filled({40, 40}, 20, Color::rgb(10, 200, 10));
    p.cubic_bezier({0, 0}, {100, 0}, {0, 100}, {100, 100}, {2, Color::white()});
    p.image(TextureId{7}, {{100, 100}, {200, 180}}, {{0, 0}, {1, 1}});
    p.rect_stroke({{120, 20}, {220, 90}}, Rounding::same(4), {1.5f, Color::rgb(1, 2, 3)});
}
// More vertices than 16-bit indices reach, so the commands count them from offsets.
void many_shapes(const Painter& p) {
    for (int i = 0; i < 3000; ++i) {
        p.circle_filled({float(i % 700), float(i / 7)}, 6, Color::rgb(i % 255, 0, 0));
    }
}
void after(const Painter& p) {
    p.rect_filled({{5, 5}, {600, 400}}, {}, Color::rgb(0, 0, 200));
    p.image(TextureId{8}, {{0, 0}, {10, 10}}, {{0, 0}, {1, 1}});
}

// A list as the frame paints it, with `drawing` in the middle, painted there or copied in.
std::vector<Corner> frame(DrawShared& shared, void (*drawing)(const Painter&), bool copied) {
    DrawList list(shared);
    list.reset(SCREEN);
    const Painter live(&list.list(), SCREEN);
    before(live);
    if (copied) {
        // This list dies at the end of the block, before the frame is finished and its corners are
        // read, so the appended result must not depend on it.
        DrawList kept(shared);
        kept.reset(SCREEN);
        drawing(Painter(&kept.list(), SCREEN));
        append_drawing(list.list(), kept.list());
    } else {
        drawing(live);
    }
    after(live);
    return testing::corners_of(list.list());
}

TEST(KeptDrawing, ACopiedDrawingDrawsWhatPaintingItInPlaceDraws) {
    DrawShared shared;
    for (auto* drawing : {&shapes, &many_shapes}) {
        const std::vector<Corner> painted = frame(shared, drawing, false);
        const std::vector<Corner> copied = frame(shared, drawing, true);
        // The sizes go first so that a lost or extra corner is reported as two counts; the
        // comparison below only reports that something differs.
        ASSERT_EQ(painted.size(), copied.size());
        EXPECT_TRUE(painted == copied);
    }
}

// Where in a frame a drawing goes: an area's list, a layer's, beneath an underlay (which the
// placing cannot cut, so it copies), or a list of the caller's own.
enum class Where { Area, Layer, Underlay, OwnList };

// Draws the same content through a whole context frame, either painted or placed from a list
// filled once in SetUp. The harness is declared first because both lists are built from its shared
// drawing state, and it therefore outlives them.
class Placing : public ::testing::Test {
protected:
    testing::Harness h;
    DrawList drawing{h.context.draw_shared()};
    DrawList own{h.context.draw_shared()};

    void SetUp() override {
        drawing.reset(SCREEN);
        // The order must match the painting branch of frame(). With the many circles first, the
        // later shapes sit beyond the reach of 16-bit indices.
        many_shapes(Painter(&drawing.list(), SCREEN));
        shapes(Painter(&drawing.list(), SCREEN));
    }
    // A frame with `drawing` at `where`, twice in a row when `twice`, painted there or placed.
    std::vector<Corner> frame(Where where, bool placed, bool twice = false) {
        h.frame([&](Context& ctx) {
            show_area(ctx, Id::make("area"), {.size = ctx.screen().size()}, [&](Ui& ui) {
                Painter painter =
                    where == Where::Layer ? ctx.layer_painter(Order::Foreground) : ui.painter();
                if (where == Where::OwnList) {
                    // The list outlives the frame, so without this reset a second frame would add
                    // to the shapes of the first.
                    own.reset(SCREEN);
                    painter = Painter(&own.list(), SCREEN);
                }
                before(painter);
                const auto put = [&] {
                    if (placed) {
                        ctx.place_drawing(painter, drawing.list());
                    } else {
                        many_shapes(painter);
                        shapes(painter);
                    }
                };
                if (where == Where::Underlay) {
                    // Opened before the drawing goes in, so that what is painted through it at the
                    // end lands under the drawing.
                    Underlay under = painter.underlay();
                    put();
                    after(painter);
                    under.paint_beneath([&] { before(painter); });
                } else {
                    put();
                    if (twice) put();
                    after(painter);
                }
                // Appended last, once everything is in it, because the area's list takes what the
                // own list holds at this moment.
                if (where == Where::OwnList) append_drawing(*ui.painter().draw_list(), own.list());
            });
        });
        return testing::corners_of(h.runner.last_output());
    }
};

TEST_F(Placing, APlacedDrawingDrawsWhatPaintingItInPlaceDraws) {
    for (const Where where : {Where::Area, Where::Layer, Where::Underlay, Where::OwnList}) {
        for (const bool twice : {false, true}) {
            // Only the area case runs twice in a row; the underlay branch ignores the flag. That
            // leaves five combinations, each comparing two frames.
            if (twice && where != Where::Area) continue;
            SCOPED_TRACE(::testing::Message() << "where " << int(where) << ", twice " << twice);
            const std::vector<Corner> painted = frame(where, false, twice);
            const std::vector<Corner> placed = frame(where, true, twice);
            ASSERT_EQ(painted.size(), placed.size());
            EXPECT_TRUE(painted == placed);
        }
    }
}

TEST_F(Placing, TheDrawingIsPlacedNotCopied) {
    frame(Where::Area, true);
    const auto& lists = h.runner.last_output().draw_lists;
    // Equal corners cannot tell placing from copying, so this looks for the address of the
    // drawing's own list among the output.
    EXPECT_NE(std::ranges::find(lists, &drawing.list()), lists.end());
    frame(Where::Underlay, true);
    EXPECT_EQ(std::ranges::find(h.runner.last_output().draw_lists, &drawing.list()),
              h.runner.last_output().draw_lists.end());
}

TEST_F(Placing, PaintsLiveThenRecordsThenOnlyPlacesWhileItsKeyAndPainterHold) {
    KeptDrawing<std::string> kept;
    using Mode = KeptDrawing<std::string>::Mode;
    // Runs one frame the way a caller would: begin with the key, paint unless the drawing is kept,
    // then place in every mode. It returns the mode and the corners of that frame.
    const auto step = [&](const std::string& key, Rect clip) {
        Mode mode{};
        h.frame([&](Context& ctx) {
            show_area(ctx, Id::make("area"), {.size = ctx.screen().size()}, [&](Ui& ui) {
                const Painter live = ui.painter().with_clip(clip);
                mode = kept.begin(key, live, ctx.draw_shared());
                // In Kept mode nothing is painted here, so the corners of that frame can only come
                // from the earlier recording.
                if (mode != Mode::Kept) shapes(kept.painter(live));
                kept.place(ctx, live);
            });
        });
        return std::tuple{mode, testing::corners_of(h.runner.last_output())};
    };
    const Rect clip{{0, 0}, {400, 300}};
    const auto [first, painted] = step("a", clip);
    EXPECT_EQ(first, Mode::Live);
    const auto [second, recorded] = step("a", clip);
    EXPECT_EQ(second, Mode::Recording);
    const auto [third, placed] = step("a", clip);
    EXPECT_EQ(third, Mode::Kept);
    EXPECT_TRUE(painted == recorded);
    EXPECT_TRUE(painted == placed);

    EXPECT_EQ(std::get<0>(step("b", clip)), Mode::Live) << "another key";
    EXPECT_EQ(std::get<0>(step("b", clip)), Mode::Recording);
    // Both clips contain all the shapes, which end near (220, 180), so it is the change of clip
    // itself that starts over, not a difference in what shows.
    EXPECT_EQ(std::get<0>(step("b", {{0, 0}, {300, 300}})), Mode::Live) << "another clip";
    // Going back to the first clip is a change again: this frame is live and the next one records.
    // Without forget() the following step would be Kept, which is what makes the last check
    // meaningful.
    step("b", clip);
    step("b", clip);
    kept.forget();
    EXPECT_EQ(std::get<0>(step("b", clip)), Mode::Live) << "forgotten";
}

}  // namespace
}  // namespace gui
