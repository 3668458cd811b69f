/*
 * Checks the geometry and the per-frame reading behind a canvas board, with no window and no frame
 * run. Board texts in JSON are parsed and read by `Lists::refresh` into cards and arrows, which
 * the fit and drop tests take on as plain values through `cards_of`. The other tests feed
 * hand-made rectangles, pans and zooms to the functions that place, draw or hit things, and
 * compare the results with worked numbers. Many cases sit right on a limit and just past it, so
 * changing a constant or turning a strict comparison into an inclusive one shows up here.
 */
#include "canvas_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using canvas::Json;
using namespace canvas_view;

// Copies the cards out of a local `Lists`, so the arrows of the text are dropped. The parsed
// document is a temporary gone once `refresh` returns, so what a test reads from a card later
// cannot depend on it.
std::vector<Card> cards_of(std::string_view text) {
    Lists lists;
    lists.refresh(canvas::parse(text).doc);
    return lists.cards;
}

::testing::AssertionResult near(gui::Vec2 a, gui::Vec2 b, float tolerance = 1e-3f) {
    // Each axis is compared on its own, so the tolerance is a square and not a circle. A NaN
    // coordinate makes the comparison false and so counts as a failure.
    if (std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << a.x << ", " << a.y << ") vs (" << b.x << ", " << b.y << ")";
}

// Its corner is away from (0, 0), so a formula that forgets to add the view's own origin gives
// wrong numbers.
const gui::Rect VIEW{{100, 50}, {980, 690}};  // 880 × 640, centre (540, 370)

// ---------------------------------------------------------------------------------------------
// The frame's lists

TEST(CanvasLists, WhatTheFrameReadsOfTheDocument) {
    Lists lists;
    // The nodes mix good and odd input: a file card whose own text must be ignored, an unknown
    // type, a bare number in place of a node, and an id used twice. The edges have a side that is
    // not a string and an entry that is not an object.
    lists.refresh(canvas::parse(R"({"nodes": [
        {"id": "a", "type": "text", "text": "oi", "x": 1, "y": 2, "color": "2"},
        {"id": "f", "type": "file", "file": "Notas/Plano.md", "text": "not shown"},
        {"id": "l", "type": "link", "url": "https://exemplo.com"},
        {"id": "g", "type": "group", "label": "Grupo"},
        {"id": "o", "type": "quadro", "text": "like a text card"},
        7,
        {"id": "a", "text": "again"}],
        "edges": [{"id": "e", "fromNode": "a", "toNode": "f", "fromSide": 3, "label": "passo",
                   "color": "#010203"}, "loose"]})")
                      .doc);
    // Seven nodes give seven cards: malformed entries are kept, so a card's index stays equal to
    // its node's index in the document.
    ASSERT_EQ(lists.cards.size(), 7u);
    EXPECT_EQ(lists.cards[0].kind, CardKind::Text);
    EXPECT_EQ(lists.cards[0].payload, "oi");
    // The rectangle is stored as two corners. The node gives no size, so the default 60 × 40
    // applies: 1 + 60 = 61 and 2 + 40 = 42.
    EXPECT_EQ(lists.cards[0].rect, (canvas::Rect{1, 2, 61, 42}));
    EXPECT_EQ(lists.cards[0].colour, (canvas::Rgb{0xE9, 0x97, 0x3F}));
    EXPECT_EQ(lists.cards[1].kind, CardKind::File);
    EXPECT_EQ(lists.cards[1].payload, "Notas/Plano.md");
    EXPECT_EQ(lists.cards[2].payload, "https://exemplo.com");
    EXPECT_EQ(lists.cards[3].kind, CardKind::Group);
    EXPECT_EQ(lists.cards[3].payload, "Grupo");
    EXPECT_EQ(lists.cards[4].kind, CardKind::Text);
    EXPECT_EQ(lists.cards[4].payload, "like a text card");
    EXPECT_EQ(lists.cards[5].id, "");
    EXPECT_EQ(lists.cards[5].rect, (canvas::Rect{0, 0, 60, 40}));
    // The second "a" is a card of its own, but arrows find the first.
    EXPECT_EQ(lists.cards[6].repeat, 1u);
    // `repeat` counts the earlier cards with the same id, which tells the two "a" cards apart: 0
    // for the first, 1 for the second.
    EXPECT_EQ(lists.cards[0].repeat, 0u);
    EXPECT_EQ(lists.card("a"), &lists.cards[0]);
    EXPECT_EQ(lists.card("zz"), nullptr);
    ASSERT_EQ(lists.arrows.size(), 2u);
    // A side given as the number 3 reads as no side, and the arrow itself is kept.
    EXPECT_EQ(lists.arrows[0].from_side, "");
    EXPECT_EQ(lists.arrows[0].label, "passo");
    EXPECT_EQ(lists.arrows[0].colour, (canvas::Rgb{1, 2, 3}));
    EXPECT_EQ(lists.arrows[1].id, "");
    // Each arrow's cards, found when the lists are read: the first "a".
    EXPECT_EQ(lists.from_card(lists.arrows[0]), &lists.cards[0]);
    EXPECT_EQ(lists.to_card(lists.arrows[0]), &lists.cards[1]);
    // The "loose" edge names no cards, so both its ends are the empty id. That matches the card
    // read from the bare 7, whose id is empty too.
    EXPECT_EQ(lists.from_card(lists.arrows[1]), &lists.cards[5]) << "the card without an id";
    EXPECT_EQ(lists.to_card(lists.arrows[1]), &lists.cards[5]);

    // Read again over the same room: nothing of the longer reading is left.
    lists.refresh(canvas::parse(R"({"nodes": [{"id": "b"}], "edges": {}})").doc);
    // The first reading left seven cards and two arrows, so anything not cleared would show in
    // these counts and lookups. An `edges` that is an object instead of an array gives no arrows.
    ASSERT_EQ(lists.cards.size(), 1u);
    EXPECT_EQ(lists.cards[0].payload, "");
    EXPECT_EQ(lists.card("b"), &lists.cards[0]);
    EXPECT_EQ(lists.card("a"), nullptr);
    EXPECT_TRUE(lists.arrows.empty());
}

TEST(CanvasLists, ArrowsFindTheirCardsAtEachReading) {
    Lists lists;
    lists.refresh(canvas::parse(R"({"nodes": [{"id": "a"}, {"id": "b"}, {"id": "c"}],
        "edges": [{"fromNode": "c", "toNode": "zz"}, {"fromNode": "b", "toNode": "c"}]})")
                      .doc);
    EXPECT_EQ(lists.from_card(lists.arrows[0]), &lists.cards[2]);
    EXPECT_EQ(lists.to_card(lists.arrows[0]), nullptr) << "no card \"zz\"";
    EXPECT_EQ(lists.to_card(lists.arrows[1]), &lists.cards[2]);
    // Read again with "c" gone and "b" moved first: nothing points where "c" was.
    lists.refresh(canvas::parse(R"({"nodes": [{"id": "b"}],
        "edges": [{"fromNode": "c", "toNode": "zz"}, {"fromNode": "b", "toNode": "c"}]})")
                      .doc);
    // Three cards have become one, so a place remembered from the first reading (2 for "c") would
    // now lie past the end of the list. "b" has moved from place 1 to 0 and must be found there.
    EXPECT_EQ(lists.from_card(lists.arrows[0]), nullptr);
    EXPECT_EQ(lists.from_card(lists.arrows[1]), &lists.cards[0]);
    EXPECT_EQ(lists.to_card(lists.arrows[1]), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Coordinates, fit, zoom, grid

TEST(CanvasCoords, ScreenAndCanvasMapBothWays) {
    // The canvas origin lies at the view's centre plus the pan: (540 + 200, 370) = (740, 370).
    // Canvas distances are then multiplied by the zoom, so (-100, 10) lands at (740 - 200, 370 +
    // 20) = (540, 390). The pan is in screen points and is not scaled.
    const Coords coords{VIEW, {200, 0}, 2};
    EXPECT_EQ(coords.to_screen(canvas::Point{0, 0}), (gui::Vec2{740, 370}));
    EXPECT_EQ(coords.to_screen(canvas::Point{-100, 10}), (gui::Vec2{540, 390}));
    EXPECT_EQ(coords.to_canvas({540, 390}), (canvas::Point{-100, 10}));
    EXPECT_EQ(coords.centre(), (canvas::Point{-100, 0}));
    EXPECT_EQ(coords.to_screen_rect(canvas::Rect{0, 0, 10, 20}),
              (gui::Rect{{740, 370}, {760, 410}}));
}

TEST(CanvasFit, ShowsEveryNodeCentredWithinTheClamps) {
    struct Case {
        const char* name;
        std::string nodes;
        PanZoom fitted;
    };
    // The pan is minus the box's centre times the zoom. For the wide board the zoom is 800 / 1600
    // = 0.5 and the pan -(800, 50) × 0.5 = (-400, -25). For the largest board 800 / 10000 = 0.08
    // is already too small, so the zoom is held at 0.15.
    const std::vector<Case> cases = {
        // min(800 / 100, 500 / 50) = 8, held at 1; the node's centre (50, 25) in the middle.
        {"one small node",
         R"({"nodes": [{"x": 0, "y": 0, "width": 100, "height": 50}]})",
         {{-50, -25}, 1}},
        {"a wide board",
         R"({"nodes": [{"x": 0, "y": 0, "width": 1600, "height": 100}]})",
         {{-400, -25}, 0.5f}},
        {"too large to fit",
         R"({"nodes": [{"x": 0, "y": 0, "width": 10000, "height": 10000}]})",
         {{-5000 * 0.15f, -5000 * 0.15f}, 0.15f}},
        {"no nodes keep the pan", R"({"nodes": []})", {{7, 9}, 1}},
        // The rectangle's right edge overflows: the view stays usable.
        {"an infinite box",
         R"({"nodes": [{"x": 3e38, "y": 0, "width": 3e38, "height": 50}]})",
         {{0, 0}, 1}},
        {"numbers too large for a float read as 0",
         R"({"nodes": [{"x": 1e39, "y": -1e999, "width": 100, "height": 50}]})",
         {{-50, -25}, 1}},
    };
    for (const Case& c : cases) {
        // The pan passed in, (7, 9), matches no other expected pan, so it shows up only where the
        // board has no nodes.
        const PanZoom got = fit(cards_of(c.nodes), VIEW, {7, 9});
        EXPECT_FLOAT_EQ(got.zoom, c.fitted.zoom) << c.name;
        EXPECT_TRUE(near(got.pan, c.fitted.pan)) << c.name;
    }
}

TEST(CanvasFit, ANarrowViewStillFits) {
    // The view is 50 points wide, smaller than even the one default card of 60 × 40, and the
    // result must still be a usable zoom at the lower clamp.
    const PanZoom got = fit(cards_of(R"({"nodes": [{"x": 0, "y": 0}]})"), {{0, 0}, {50, 50}}, {});
    EXPECT_FLOAT_EQ(got.zoom, MIN_FIT_ZOOM);
}

TEST(CanvasZoom, KeepsThePointUnderThePointer) {
    struct Case {
        float zoom;
        float factor;
        float expected_zoom;
    };
    // The last two cases run into the limits: 0.12 × 0.5 = 0.06 is raised to `MIN_ZOOM` and 3 × 2
    // = 6 is lowered to `MAX_ZOOM`. The point must stay put there too, so the pan has to follow
    // the clamped zoom and not the factor asked for.
    const std::vector<Case> cases = {
        {1, 1.25f, 1.25f}, {1, 0.5f, 0.5f}, {0.12f, 0.5f, MIN_ZOOM}, {3, 2, MAX_ZOOM}};
    // Off the view's centre by (160, -70): at the centre itself, a zoom that ignored the pointer
    // would pass as well.
    const gui::Vec2 pointer{700, 300};
    for (const Case& c : cases) {
        const Coords before{VIEW, {30, -40}, c.zoom};
        const auto after = zoom_at(before, c.factor, pointer);
        ASSERT_TRUE(after) << c.factor;
        EXPECT_FLOAT_EQ(after->zoom, c.expected_zoom);
        const Coords now{VIEW, after->pan, after->zoom};
        // In the first case the origin is at (570, 330), so the pointer is over canvas point (130,
        // -30). At zoom 1.25 that point is (162.5, -37.5) from the origin, and only a pan of
        // (-2.5, -32.5) puts it back at (700, 300).
        const canvas::Point under = before.to_canvas(pointer);
        EXPECT_TRUE(near(now.to_screen(under), pointer, 1e-2f)) << c.factor;
    }
}

TEST(CanvasZoom, APanThatWouldOverflowChangesNothing) {
    // A float ends near 3.4e38. With the pointer at the view's centre, the canvas point under it
    // would be 3e38 / 0.1 = 3e39, which does not fit, so there is no result. The second call
    // scales 3e37 by only 1.1 and stays in range.
    const Coords far{VIEW, {-3e38f, 0}, 0.1f};
    EXPECT_FALSE(zoom_at(far, 40, {540, 370}));
    EXPECT_TRUE(zoom_at(Coords{VIEW, {-3e37f, 0}, 1}, 1.1f, {540, 370}));
}

TEST(CanvasGrid, DotsOnlyAboveEightPoints) {
    // The dots are 20 canvas units apart, so zoom 0.4 gives a step of exactly 8 points, which is
    // not enough, and 0.41 gives 8.2.
    EXPECT_FALSE(grid(Coords{VIEW, {}, 0.4f}));
    EXPECT_FALSE(grid(Coords{VIEW, {}, 0.1f}));
    const auto dense = grid(Coords{VIEW, {}, 0.41f});
    ASSERT_TRUE(dense);
    EXPECT_FLOAT_EQ(dense->step, 8.2f);
}

TEST(CanvasGrid, TheLatticePassesThroughTheOrigin) {
    for (const gui::Vec2 pan : {gui::Vec2{0, 0}, gui::Vec2{-1234.5f, 77}, gui::Vec2{5000, -9000}}) {
        const Coords coords{VIEW, pan, 1.5f};
        const auto g = grid(coords);
        ASSERT_TRUE(g);
        const gui::Vec2 origin = coords.to_screen(canvas::Point{0, 0});
        // `first` is the lattice point nearest the view's top left corner from inside, less than
        // one step from it. With no pan the step is 30 and the origin (540, 370), so `first` is
        // (120, 70), 14 columns and 10 rows before the origin.
        EXPECT_GE(g->first.x, VIEW.min.x);
        EXPECT_LT(g->first.x, VIEW.min.x + g->step);
        EXPECT_GE(g->first.y, VIEW.min.y);
        EXPECT_LT(g->first.y, VIEW.min.y + g->step);
        const float columns = (origin.x - g->first.x) / g->step;
        const float rows = (origin.y - g->first.y) / g->step;
        // A whole number of steps to the origin, also where the pan puts the origin far outside
        // the view, keeps the dots moving with the board.
        EXPECT_NEAR(columns, std::round(columns), 1e-3) << pan.x;
        EXPECT_NEAR(rows, std::round(rows), 1e-3) << pan.y;
    }
}

// ---------------------------------------------------------------------------------------------
// Arrows

TEST(CanvasArrows, AnchorsAndDefaultSides) {
    const gui::Rect r{{0, 0}, {100, 50}};
    struct Case {
        const char* side;
        gui::Vec2 point;
        gui::Vec2 direction;
    };
    const std::vector<Case> cases = {
        {"top", {50, 0}, {0, -1}},    {"bottom", {50, 50}, {0, 1}}, {"left", {0, 25}, {-1, 0}},
        {"right", {100, 25}, {1, 0}}, {"", {100, 25}, {1, 0}},      {"TOP", {100, 25}, {1, 0}},
    };
    // An empty side and one in the wrong case both fall back to the right, so names are matched
    // exactly.
    for (const Case& c : cases) {
        EXPECT_EQ(anchor(r, c.side).point, c.point) << c.side;
        EXPECT_EQ(anchor(r, c.side).direction, c.direction) << c.side;
    }
    // No sides: out of the right, into the left.
    const Curve curve = edge_curve(r, "", {{300, 0}, {400, 50}}, "", 1);
    // `anchor` alone would give the right side for an empty name, so the curve has to choose the
    // left for its arriving end. The end direction points out of the target card, against the
    // arrow's travel.
    EXPECT_EQ(curve.p0, (gui::Vec2{100, 25}));
    EXPECT_EQ(curve.p3, (gui::Vec2{300, 25}));
    EXPECT_EQ(curve.end_direction, (gui::Vec2{-1, 0}));
}

TEST(CanvasArrows, ControlDistanceIsClamped) {
    struct Case {
        float gap;
        float zoom;
        float k;
    };
    // The control distance is 0.4 of the gap, held between limits: a gap of 10 would give 4 and is
    // raised to 20, 100 gives 40, and 1000 would give 400 and is cut to 150. The cap is 300 at
    // zoom 2, but at zoom 0.2 it is 75, more than the 30 plain scaling would give.
    const std::vector<Case> cases = {
        {10, 1, 20}, {100, 1, 40}, {1000, 1, 150}, {1000, 2, 300}, {1000, 0.2f, 75}};
    for (const Case& c : cases) {
        const gui::Rect from{{0, 0}, {100, 50}};
        const gui::Rect to = from.translate({100 + c.gap, 0});
        const Curve curve = edge_curve(from, "right", to, "left", c.zoom);
        EXPECT_FLOAT_EQ(curve.p1.x - curve.p0.x, c.k) << c.gap << " at " << c.zoom;
        EXPECT_FLOAT_EQ(curve.p3.x - curve.p2.x, c.k) << c.gap << " at " << c.zoom;
    }
}

TEST(CanvasArrows, HeadMidpointAndClicks) {
    const Curve straight =
        edge_curve({{0, 0}, {100, 50}}, "right", {{400, 0}, {500, 50}}, "left", 1);
    EXPECT_EQ(midpoint(straight), (gui::Vec2{250, 25}));
    const auto head = arrowhead(straight);
    // The tip lies on the curve's end, and the two back corners are 10 points behind it and 5 to
    // either side.
    EXPECT_EQ(head[0], (gui::Vec2{400, 25}));
    EXPECT_EQ(head[1], (gui::Vec2{390, 20}));
    EXPECT_EQ(head[2], (gui::Vec2{390, 30}));
    // A straight arrow flattens to its two ends; its middle is still on it.
    EXPECT_TRUE(near_curve(straight, {250, 25}));
    // The curve runs along y 25, and a click counts at less than 8 points: 7.9 away hits, exactly
    // 8 misses. The point (92, 25) is 8 before the start, so the ends have the same reach.
    EXPECT_TRUE(near_curve(straight, {250, 32.9f}));
    EXPECT_FALSE(near_curve(straight, {250, 33}));
    EXPECT_FALSE(near_curve(straight, {92, 25}));

    const Curve bent =
        edge_curve({{0, 0}, {100, 50}}, "bottom", {{300, 300}, {400, 350}}, "top", 1);
    EXPECT_TRUE(near_curve(bent, midpoint(bent)));
}

TEST(CanvasArrows, CullingBoxHoldsTheCurveTheHeadAndTheLabel) {
    const Curve curve = edge_curve({{0, 0}, {100, 50}}, "right", {{400, 0}, {500, 50}}, "left", 1);
    struct Case {
        const char* name;
        gui::Rect view;
        gui::Vec2 label;
        bool shows;
    };
    // The curve lies at y 25, and the click distance of 8 extends its box to 33, where a view that
    // only touches it still counts. A label 60 tall centred on the curve reaches y 55, so a view
    // starting at 50 has to show the arrow.
    const std::vector<Case> cases = {
        {"over it", {{200, 0}, {300, 50}}, {}, true},
        {"within the click distance", {{0, 33}, {500, 100}}, {}, true},
        {"just beyond", {{0, 33.5f}, {500, 100}}, {}, false},
        {"a tall label reaches", {{0, 50}, {500, 100}}, {80, 60}, true},
        {"far away", {{2000, 2000}, {2100, 2100}}, {80, 60}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(curve_may_show(curve, c.label, c.view), c.shows) << c.name;
}

// ---------------------------------------------------------------------------------------------
// Cards

TEST(CanvasCards, SizesFollowTheZoom) {
    // At zoom 0.1 the corner is 8 × 0.1 = 0.8, rounded to 1, while the title would be 1.5 and is
    // held at 8. The card text scales as 15 × zoom and stops at 1, so at 0.05 its 0.75 becomes 1.
    const CardSizes small = card_sizes(0.1f);
    EXPECT_EQ(small.corner, 1);
    EXPECT_EQ(small.title, 8);
    EXPECT_EQ(small.name, 8);
    EXPECT_FLOAT_EQ(small.card_text, 1.5f);
    EXPECT_EQ(card_sizes(0.05f).card_text, 1);
    EXPECT_FLOAT_EQ(small.note_text, 1.3f);
    EXPECT_EQ(card_sizes(2).corner, 16);
    EXPECT_EQ(card_sizes(2).title, 30);
    // 8 × 40 = 320 is cut to 255, and 8 × 0.06 = 0.48 rounds down to no corner at all.
    EXPECT_EQ(card_sizes(40).corner, 255);
    EXPECT_EQ(card_sizes(0.06f).corner, 0);
}

TEST(CanvasCards, Areas) {
    const gui::Rect card{{100, 100}, {300, 200}};
    EXPECT_EQ(interaction_area(card, false, VIEW), card);
    // With the flag set, only a band of 22 points on either side of the top edge reacts, which
    // leaves the inside of the card free.
    EXPECT_EQ(interaction_area(card, true, VIEW), (gui::Rect{{100, 78}, {300, 122}}));
    EXPECT_EQ(interaction_area(card.translate({-90, -40}), false, VIEW),
              (gui::Rect{{100, 60}, {210, 160}}));
    // The inset is 10 points times the zoom, 20 here. The next case is inset first and then cut at
    // the view's right edge, 980.
    EXPECT_EQ(content_area(card, 2, VIEW), (gui::Rect{{120, 120}, {280, 180}}));
    EXPECT_EQ(content_area(card.translate({800, 0}), 1, VIEW), (gui::Rect{{910, 110}, {980, 190}}));
    // With the flag set, the editor sits above the card: 22 points tall, ending 2 above the top
    // edge at 100, even at zoom 2.
    EXPECT_EQ(editor_area(card, true, 2, VIEW), (gui::Rect{{100, 76}, {300, 98}}));
    EXPECT_EQ(editor_area(card, false, 1, VIEW), (gui::Rect{{110, 110}, {290, 190}}));
    EXPECT_EQ(handle_rect(anchor(card, "top")), (gui::Rect{{193, 93}, {207, 107}}));
    EXPECT_EQ(grip_mark(card)[0], (gui::Vec2{290, 197}));
    EXPECT_EQ(grip_mark(card)[1], (gui::Vec2{297, 190}));
}

TEST(CanvasCards, GripSquare) {
    const gui::Rect card{{0, 0}, {200, 100}};
    struct Case {
        gui::Vec2 press;
        bool grip;
    };
    // Around the corner (200, 100) the square runs from 14 points inside to 6 outside, edges
    // included: x 186 to 206 and y 86 to 106.
    const std::vector<Case> cases = {
        {{186, 86}, true},     {{206, 106}, true},     {{196, 96}, true},
        {{185.9f, 96}, false}, {{196, 106.1f}, false}, {{100, 50}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(in_grip(card, c.press), c.grip) << c.press.x << "," << c.press.y;
}

TEST(CanvasCards, DropTargets) {
    const std::vector<Card> cards = cards_of(R"({"nodes": [
        {"id": "start", "x": 0, "y": 0, "width": 100, "height": 100},
        {"id": "under", "x": 500, "y": 0, "width": 200, "height": 200},
        {"id": "over", "x": 600, "y": 100, "width": 200, "height": 200}]})");
    struct Case {
        const char* name;
        canvas::Point q;
        std::optional<std::size_t> target;
    };
    // A card's reach is its rectangle grown by 8 on each side, not a round distance: (808, 308) is
    // about 11.3 from the corner and still counts. The start card is left out by its id, even with
    // the point right inside it.
    const std::vector<Case> cases = {
        {"8 units left of a card", {492, 50}, 1},
        {"9 units left of it", {491, 50}, std::nullopt},
        {"8 units below the corner", {808, 308}, 2},
        {"the overlap goes to the later card", {650, 150}, 2},
        {"the start card is no target", {50, 50}, std::nullopt},
        {"empty board", {300, 300}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(drop_target(cards, "start", c.q), c.target) << c.name;
}

TEST(CanvasCards, NearestSide) {
    const canvas::Rect r{0, 0, 100, 100};
    struct Case {
        canvas::Point q;
        std::string_view side;
    };
    // The point (100, 0) is on the top and right edges at once and (0, 100) on the bottom and
    // left, so these ties fix top before right and bottom before left.
    const std::vector<Case> cases = {
        {{50, -5}, "top"},
        {{108, 50}, "right"},
        {{50, 104}, "bottom"},
        {{-3, 50}, "left"},
        // Ties go to the first side in order.
        {{100, 0}, "top"},
        {{0, 100}, "bottom"},
    };
    for (const Case& c : cases) EXPECT_EQ(nearest_side(r, c.q), c.side) << c.q.x << "," << c.q.y;
}

TEST(CanvasCards, MovingAndResizing) {
    const Json node = canvas::parse(R"({"x": 100, "y": 5, "width": 200, "height": 45})").doc;
    // The sum is made in double, so the expected value widens 33.3f first; a literal 133.3 would
    // differ in its last digits.
    EXPECT_EQ(moved(node, {33.3f, -5}), (std::array<double, 2>{100 + double(33.3f), 0}));
    // Each side has its own minimum, 80 wide and 40 tall: 200 - 500 is raised to 80 while 45 + 10
    // = 55 stands.
    EXPECT_EQ(resized(node, {-500, 10}), (std::array<double, 2>{80, 55}));
    EXPECT_EQ(resized(node, {20, -500}), (std::array<double, 2>{220, 40}));
    const Json tiny = canvas::parse(R"({"width": 10, "height": 10})").doc;
    // A node already below the minimum jumps up to it at the smallest resize, as 11 × 11 becomes
    // 80 × 40.
    EXPECT_EQ(resized(tiny, {1, 1}), (std::array<double, 2>{80, 40}));
}

TEST(CanvasCards, Colours) {
    EXPECT_EQ(colour_of("6"), gui::Color::rgb(0xA8, 0x82, 0xFF));
    EXPECT_EQ(colour_of("#102030"), gui::Color::rgb(0x10, 0x20, 0x30));
    // A name outside the known ones gives no colour instead of a default, so the caller has to
    // handle the empty result.
    EXPECT_FALSE(colour_of("7"));
}

// ---------------------------------------------------------------------------------------------
// Toolbar and dots

TEST(CanvasToolbar, Places) {
    const gui::Rect view{{0, 0}, {1000, 800}};
    const gui::Rect bar = toolbar_rect(view);
    // The bar is 172 × 38, centred on x 500, with its bottom edge 35 points above the view's.
    EXPECT_EQ(bar, (gui::Rect{{414, 727}, {586, 765}}));
    // The centres are 40 apart, the outer ones 26 from the bar's ends. The list needs an entry for
    // each of the `TOOL_COUNT` tools, since `tools[i]` is not checked against its length.
    const std::vector<float> tools = {440, 480, 520, 560};
    for (std::size_t i = 0; i < TOOL_COUNT; ++i) {
        EXPECT_EQ(tool_centre(bar, i), (gui::Vec2{tools[i], 746})) << i;
    }
    // Seven dots stand 22 apart around the bar's middle, (434 + 566) / 2 = 500, and 16 points
    // above its top edge.
    EXPECT_EQ(dot_centre(bar, 0), (gui::Vec2{434, 711}));
    EXPECT_EQ(dot_centre(bar, 6), (gui::Vec2{566, 711}));
}

}  // namespace
