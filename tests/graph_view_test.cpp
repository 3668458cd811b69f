// The graph view's arithmetic: fitting, zooming about the pointer, label fading, hits, drags and
// the simulation clock.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "graph.h"
#include "graph_printing.h"
#include "graph_view.h"

namespace {

using graph::GraphState;
using graph::Node;
using graph::Vec2;

GraphState at(std::vector<Vec2> positions) {
    GraphState g;
    for (const Vec2 pos : positions) g.nodes.push_back(Node{.pos = pos});
    g.zoom = 1;
    return g;
}

// ---- Fit

TEST(GraphFit, ALayoutWithoutWidthOrHeightGetsZoomOneAndKeepsItsPan) {
    const std::vector<Vec2> layouts[] = {
        {},
        {{40, 30}},
        {{-100, 5}, {300, 5}, {20, 5}},  // one horizontal line
        {{7, -50}, {7, 80}},             // one vertical line
    };
    for (const std::vector<Vec2>& layout : layouts) {
        GraphState g = at(layout);
        g.zoom = 0.25f;
        g.pan = {12, -3};
        g.fit_pending = true;
        graph::fit_pending_layout(g, 800, 600);
        EXPECT_FALSE(g.fit_pending);
        EXPECT_EQ(g.zoom, 1);
        EXPECT_EQ(g.pan, (Vec2{12, -3})) << layout.size();
    }
}

TEST(GraphFit, FitsTheBoxWithAMarginAtZoomOneAtMost) {
    struct Case {
        float width, height;  // of the view
        float zoom;
        Vec2 pan;
    };
    // The box from (-200, 100) to (1800, 1100): 2000 by 1000, centred on (800, 600).
    const Case cases[] = {
        {1120, 1120, 0.5f, {-400, -300}},                 // the width decides
        {4120, 620, 0.5f, {-400, -300}},                  // the height decides
        {8000, 8000, 1, {-800, -600}},                    // never magnified
        {100, 100, graph::MIN_ZOOM, {-6.25f, -4.6875f}},  // no room at all
    };
    for (const Case& c : cases) {
        GraphState g = at({{-200, 1100}, {1800, 100}, {0, 500}});
        g.fit_pending = true;
        graph::fit_pending_layout(g, c.width, c.height);
        EXPECT_FLOAT_EQ(g.zoom, c.zoom) << c.width << " x " << c.height;
        EXPECT_FLOAT_EQ(g.pan.x, c.pan.x) << c.width << " x " << c.height;
        EXPECT_FLOAT_EQ(g.pan.y, c.pan.y) << c.width << " x " << c.height;
    }
}

TEST(GraphFit, NothingHappensWithoutARequest) {
    GraphState g = at({{0, 0}, {500, 500}});
    g.zoom = 3;
    graph::fit_pending_layout(g, 200, 200);
    EXPECT_EQ(g.zoom, 3);
}

// ---- Zoom

TEST(GraphZoom, AWheelNotchZoomsAboutThePointer) {
    GraphState g = at({});
    g.zoom = 0.8f;
    g.pan = {30, -20};
    const Vec2 centre{400, 300};
    const Vec2 pointer{520, 180};
    const Vec2 layout_point{(pointer.x - centre.x - g.pan.x) / g.zoom,
                            (pointer.y - centre.y - g.pan.y) / g.zoom};
    const float notch = graph::wheel_factor(50, 1);
    EXPECT_FLOAT_EQ(notch, std::exp(0.125f));
    graph::zoom_about(g, {pointer.x - centre.x, pointer.y - centre.y}, notch);
    EXPECT_FLOAT_EQ(g.zoom, 0.8f * notch);
    const Vec2 drawn = graph::screen_point(g, centre, layout_point);
    EXPECT_NEAR(drawn.x, pointer.x, 1e-3f);
    EXPECT_NEAR(drawn.y, pointer.y, 1e-3f);
    // Back the other way, and Ctrl's own factor multiplies in.
    EXPECT_FLOAT_EQ(graph::wheel_factor(-50, 1), 1 / notch);
    EXPECT_FLOAT_EQ(graph::wheel_factor(0, 1.1f), 1.1f);
}

TEST(GraphZoom, StopsAtAHundredTwentyEighthAndAtEight) {
    GraphState g = at({});
    g.zoom = 7;
    graph::zoom_about(g, {10, 10}, 2);
    EXPECT_EQ(g.zoom, graph::MAX_ZOOM);
    g.zoom = 0.01f;
    graph::zoom_about(g, {10, 10}, 0.5f);
    EXPECT_EQ(g.zoom, graph::MIN_ZOOM);
    const Vec2 pan = g.pan;
    graph::zoom_about(g, {10, 10}, 1);
    EXPECT_EQ(g.pan, pan);
}

// ---- Labels

TEST(GraphLabels, FadeWithTheZoomShiftedByTheTextSetting) {
    struct Case {
        float zoom, text_fade, opacity;
    };
    const Case cases[] = {
        {1, 0, 1},    {8, 0, 1},       {0.75f, 0, std::log2(0.75f) + 1},
        {0.5f, 0, 0}, {0.125f, -3, 1}, {0.0625f, -3, 0},
        {4, 3, 0},    {8, 3, 1},       {0.25f, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(graph::label_opacity(c.zoom, c.text_fade), c.opacity)
            << c.zoom << " " << c.text_fade;
    }
    // Labels stop being drawn at the default setting below a zoom of about 0.507 (2^-0.98).
    EXPECT_GT(graph::label_opacity(0.5071f, 0), graph::FAINTEST_LABEL);
    EXPECT_LE(graph::label_opacity(0.5069f, 0), graph::FAINTEST_LABEL);
}

TEST(GraphLabels, GrowWithTheRootOfTheZoomBetweenNineAndEighteenPoints) {
    EXPECT_FLOAT_EQ(graph::label_size(1), 12);
    EXPECT_FLOAT_EQ(graph::label_size(0.25f), 9);
    EXPECT_FLOAT_EQ(graph::label_size(1.5f), 12 * std::sqrt(1.5f));
    EXPECT_FLOAT_EQ(graph::label_size(4), 18);
}

// ---- Hits and drags

TEST(GraphHits, TheFirstNodeWithinItsRadiusAndTheSlackIsHit) {
    // Radius 8 at zoom 1 for nodes without neighbours; the view centred on (100, 100).
    GraphState g = at({{0, 0}, {5, 0}, {200, 0}});
    const Vec2 centre{100, 100};
    struct Case {
        Vec2 point;
        float slack;
        std::optional<std::size_t> node;
    };
    const Case cases[] = {
        {{103, 100}, 4, 0},             // inside both of the first two: the first wins
        {{117, 100}, 4, 1},             // 12 from node 1's point
        {{118, 100}, 4, std::nullopt},  // 13: beyond 8 + 4
        {{118, 100}, 6, 1},             // a grab reaches further
        {{300, 113}, 6, 2},
        {{300, 115}, 6, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(graph::node_at(g, centre, c.point, c.slack), c.node)
            << c.point.x << ", " << c.point.y;
    }
    g.zoom = 4;  // radius 16, positions four times as far
    EXPECT_EQ(graph::node_at(g, centre, {900, 119}, 4), 2u);
}

TEST(GraphHits, ADragMovesTheHeldNodeOrPans) {
    GraphState g = at({{0, 0}, {50, 50}});
    g.zoom = 2;
    g.alpha = 0.1f;
    g.drag = 1;
    graph::drag_by(g, {10, -4});
    EXPECT_EQ(g.nodes[1].pos, (Vec2{55, 48}));
    EXPECT_EQ(g.pan, Vec2{});
    EXPECT_EQ(g.alpha, 0.3f);
    EXPECT_EQ(g.alpha_target, 0.3f);
    graph::end_drag(g);
    EXPECT_EQ(g.drag, std::nullopt);
    EXPECT_EQ(g.alpha_target, 0);

    graph::drag_by(g, {10, -4});
    EXPECT_EQ(g.pan, (Vec2{10, -4}));
    g.drag = 7;  // the node list shrank under the drag: the index is ignored
    graph::drag_by(g, {1, 1});
    EXPECT_EQ(g.pan, (Vec2{11, -3}));
    EXPECT_EQ(graph::held_node(g), std::nullopt);
}

TEST(GraphHits, TheNeighbourhoodIsLitInEitherDirection) {
    GraphState g = at({{}, {}, {}, {}});
    g.edges = {{0, 1}, {2, 0}, {2, 3}};
    std::vector<char> lit;
    graph::light_neighbourhood(g, 0, lit);
    EXPECT_EQ(lit, (std::vector<char>{1, 1, 1, 0}));
    graph::light_neighbourhood(g, 3, lit);
    EXPECT_EQ(lit, (std::vector<char>{0, 0, 1, 1}));
}

// ---- Clock

// `alpha` after `steps` steps from 1 towards 0.
float cooled(int steps) {
    float alpha = 1;
    for (int i = 0; i < steps; ++i) alpha += (0 - alpha) * 0.022762775f;
    return alpha;
}

TEST(GraphClock, StepsSixtyTimesASecondAtMostThreeAFrame) {
    GraphState g;  // without nodes a step only cools
    g.alpha = 1;
    struct Frame {
        float seconds;
        int steps_so_far;
    };
    const Frame frames[] = {
        {1.0f / 60, 1}, {0.01f, 1}, {0.01f, 2}, {1, 5}, {0.25f, 8}, {0, 8},
    };
    for (const Frame& f : frames) {
        EXPECT_TRUE(graph::run_clock(g, f.seconds));
        EXPECT_EQ(g.alpha, cooled(f.steps_so_far)) << f.seconds;
    }
}

TEST(GraphClock, ACooledLayoutNeitherStepsNorAsksForFrames) {
    GraphState g;
    g.alpha = cooled(300);  // one step from cool
    EXPECT_TRUE(graph::run_clock(g, 1));
    EXPECT_EQ(g.alpha, cooled(301));
    EXPECT_FALSE(graph::warm(g));
    const float clock = g.clock;
    EXPECT_FALSE(graph::run_clock(g, 1));
    EXPECT_EQ(g.alpha, cooled(301));
    EXPECT_EQ(g.clock, clock);
    g.alpha_target = 0.3f;  // a node held: warm again
    EXPECT_TRUE(graph::run_clock(g, 1.0f / 60));
}

}  // namespace
