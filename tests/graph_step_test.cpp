// The graph's force simulation: the vectorised step against the plain loops, the cooling
// schedule, the strength curve and the node radius.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "graph.h"
#include "graph_printing.h"
#include "graph_reference.h"

namespace {

using graph::GraphState;
using graph::Node;
using graph::Vec2;

// A graph laid out to stress every branch of the step: groups of nodes on one point (exactly
// coincident, so the index offsets part them), a row on one horizontal line and a column on
// one vertical line (differences of exactly zero in one coordinate), and the rest packed into
// a small square, so that nearly every pair collides at first.
GraphState crowded(std::size_t count, std::uint32_t seed) {
    GraphState g;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> spot(-150.0f, 150.0f);
    for (std::size_t i = 0; i < count; ++i) {
        Vec2 pos;
        switch (i % 4) {
            case 0:
                pos = {static_cast<float>(i % 3) * 7.0f, 0};  // a few shared points
                break;
            case 1:
                pos = {spot(random), 40.0f};
                break;
            case 2:
                pos = {-60.0f, spot(random)};
                break;
            default:
                pos = {spot(random), spot(random)};
                break;
        }
        g.nodes.push_back(Node{.id = std::to_string(i), .pos = pos});
    }
    if (count > 1) {
        std::uniform_int_distribution<std::size_t> pick(0, count - 1);
        for (std::size_t e = 0; e < 2 * count; ++e) {
            const std::size_t s = pick(random);
            const std::size_t t = pick(random);
            g.edges.push_back({s, t});
            ++g.nodes[s].link_count;
            ++g.nodes[t].link_count;
        }
    }
    g.alpha = 1;
    return g;
}

bool same_bits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// The first node whose position or velocity differs in any bit, or -1.
long first_difference(const GraphState& a, const GraphState& b) {
    for (std::size_t i = 0; i < a.nodes.size(); ++i) {
        const Node& x = a.nodes[i];
        const Node& y = b.nodes[i];
        if (!same_bits(x.pos.x, y.pos.x) || !same_bits(x.pos.y, y.pos.y) ||
            !same_bits(x.vel.x, y.vel.x) || !same_bits(x.vel.y, y.vel.y)) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

void expect_steps_match_reference(GraphState g, int steps) {
    GraphState reference = g;
    for (int s = 0; s < steps; ++s) {
        g.step();
        graph_reference::step(reference);
        ASSERT_TRUE(same_bits(g.alpha, reference.alpha)) << "step " << s;
        const long differs = first_difference(g, reference);
        ASSERT_EQ(differs, -1) << "step " << s << ", node " << differs << ": ("
                               << g.nodes[differs].pos.x << ", " << g.nodes[differs].pos.y
                               << ") against (" << reference.nodes[differs].pos.x << ", "
                               << reference.nodes[differs].pos.y << ")";
    }
}

TEST(GraphStep, MatchesThePlainLoopsBitForBit) {
    // 200 nodes over 300 steps, then counts that leave one to three nodes beside the groups of
    // four the step works in, and the tiny graphs.
    expect_steps_match_reference(crowded(200, 1), 300);
    for (std::size_t count : {0, 1, 2, 3, 5, 6, 7, 203}) {
        SCOPED_TRACE(count);
        expect_steps_match_reference(crowded(count, 2), 60);
    }
}

TEST(GraphStep, MatchesThePlainLoopsUnderOtherForcesAndADraggedNode) {
    struct Case {
        float center, repel, link, distance;
        std::optional<std::size_t> drag;
        float alpha_target;
    };
    const Case cases[] = {
        {0, 0, 0, 30, std::nullopt, 0},  // no pull, the weakest repulsion, no springs
        {1, 20, 1, 500, std::nullopt, 0},
        {0.25f, 3.5f, 0.7f, 120, 5, 0.3f},    // a node held, the layout kept warm
        {0.5187132f, 10, 1, 250, 500, 0.3f},  // a held index past the end is ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repel);
        GraphState g = crowded(97, 3);
        g.options.center = c.center;
        g.options.repel = c.repel;
        g.options.link = c.link;
        g.options.distance = c.distance;
        g.drag = c.drag;
        g.alpha_target = c.alpha_target;
        expect_steps_match_reference(g, 80);
    }
}

TEST(GraphStep, AHeldNodeStaysWhereItIsWithoutVelocity) {
    GraphState g = crowded(12, 4);
    g.drag = 3;
    const Vec2 held = g.nodes[3].pos;
    const Vec2 other = g.nodes[4].pos;
    g.step();
    EXPECT_EQ(g.nodes[3].pos, held);
    EXPECT_EQ(g.nodes[3].vel, Vec2{});
    EXPECT_NE(g.nodes[4].pos, other);
}

TEST(GraphStep, CoincidentNodesPartInAFixedDirection) {
    GraphState g;
    g.nodes.resize(2);
    g.alpha = 1;
    g.step();
    // Node 0 is pushed along -(1, 2), node 1 along (1, 2): the offsets of their indices.
    const Vec2 a = g.nodes[0].pos;
    const Vec2 b = g.nodes[1].pos;
    EXPECT_LT(a.x, 0);
    EXPECT_LT(a.y, 0);
    EXPECT_FLOAT_EQ(a.y / a.x, 2.0f);
    EXPECT_FLOAT_EQ(b.x, -a.x);
    EXPECT_FLOAT_EQ(b.y, -a.y);
}

// ---- Cooling

int steps_until_cool(GraphState g) {
    int steps = 0;
    while (g.alpha > 0.001f) {
        g.step();
        ++steps;
    }
    return steps;
}

TEST(GraphStep, CoolsFromOneIn301StepsAndFromAReheatIn248) {
    GraphState g = crowded(9, 5);
    EXPECT_EQ(steps_until_cool(g), 301);
    g.alpha = 0.3f;
    EXPECT_EQ(steps_until_cool(g), 248);
}

TEST(GraphStep, AlphaMovesTowardsItsTarget) {
    GraphState g;
    g.alpha = 0;
    g.alpha_target = 0.3f;
    for (int i = 0; i < 400; ++i) g.step();
    EXPECT_NEAR(g.alpha, 0.3f, 1e-4f);
    EXPECT_LE(g.alpha, 0.3f);
}

// ---- Strength and radius

TEST(GraphStrength, MapsTheEndsToThemselvesAndTheDefaultCentreToATenth) {
    EXPECT_EQ(graph::strength(0), 0.0f);
    EXPECT_FLOAT_EQ(graph::strength(1), 1.0f);
    // 0.5187132 is the setting whose strength is a tenth to seven digits (0.09999996).
    EXPECT_NEAR(graph::strength(graph::Options{}.center), 0.1f, 1e-7f);
    EXPECT_LT(graph::strength(0.5f), 0.5f);  // grows slowly at first
}

TEST(GraphRadius, GrowsWithTheDegreeBetweenEightAndThirty) {
    struct Case {
        std::uint64_t degree;
        float scale;
        float radius;
    };
    const Case cases[] = {
        {0, 1, 8},                      // 3 × √1 is below the least radius
        {10, 1, 3 * std::sqrt(11.0f)},  // 9.95
        {200, 1, 30},                   // 3 × √201 is above the greatest
        {10, 2.5f, 2.5f * 3 * std::sqrt(11.0f)},
        {0, 0.1f, 0.8f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(graph::node_radius(c.degree, c.scale), c.radius) << c.degree;
    }
}

}  // namespace
