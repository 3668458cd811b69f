/*
 * A layout point is drawn at centre + pan + pos * zoom; fitting, zooming, hit testing and dragging
 * all rest on that one mapping, so a change to it must be carried into each of them. Dragging a
 * node raises `alpha` and `alpha_target`, `warm` compares both with a small threshold, and
 * `run_clock` calls `step` while either is above it. A drag index past the end of the node list
 * counts as no held node, so the drag then pans.
 */
#include "graph_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace graph {

namespace {

constexpr float COOL = 0.001f;

Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
Vec2 operator*(Vec2 a, float f) {
    return {a.x * f, a.y * f};
}
Vec2 operator/(Vec2 a, float f) {
    return {a.x / f, a.y / f};
}

}  // namespace

Vec2 screen_point(const GraphState& g, Vec2 centre, Vec2 pos) {
    return centre + g.pan + pos * g.zoom;
}

float screen_radius(const GraphState& g, const Node& node) {
    return node_radius(node.degree, std::sqrt(g.zoom) * g.options.node_size);
}

void fit_pending_layout(GraphState& g, float width, float height) {
    if (!g.fit_pending) return;
    g.fit_pending = false;
    g.zoom = 1;
    if (g.nodes.empty()) return;
    constexpr float BIG = std::numeric_limits<float>::max();
    // The bounds start inside out, so the first node sets both corners.
    Vec2 low{BIG, BIG};
    Vec2 high{-BIG, -BIG};
    for (const Node& node : g.nodes) {
        low = {std::min(low.x, node.pos.x), std::min(low.y, node.pos.y)};
        high = {std::max(high.x, node.pos.x), std::max(high.y, node.pos.y)};
    }
    const Vec2 span = high - low;
    // One node, or nodes in a single row or column, would make a division by zero below; zoom has
    // already become 1.
    if (!(span.x > 0 && span.y > 0)) return;
    g.zoom = std::clamp(std::min((width - FIT_MARGIN) / span.x, (height - FIT_MARGIN) / span.y),
                        MIN_ZOOM, 1.0f);
    const Vec2 middle = (low + high) * 0.5f;
    // The middle lands on the view's centre when pan + middle * zoom is 0. With a width of 1000
    // and a span of 1760, zoom is 880 / 1760 = 0.5, and a middle of 100 needs a pan of -50.
    g.pan = middle * -g.zoom;
}

float wheel_factor(float scroll_y, float toolkit_factor) {
    return std::exp(0.0025f * scroll_y) * toolkit_factor;
}

void zoom_about(GraphState& g, Vec2 pointer, float factor) {
    if (factor == 1) return;
    const float zoom = std::clamp(g.zoom * factor, MIN_ZOOM, MAX_ZOOM);
    // Uses the clamped zoom, so the pan stays put at a limit. Pointer 100, pan 20, zoom 1 to 2:
    // the layout point is 80, and the new pan is 100 - 160 = -60.
    g.pan = pointer - (pointer - g.pan) / g.zoom * zoom;
    g.zoom = zoom;
}

float label_opacity(float zoom, float text_fade) {
    // Each unit of `text_fade` doubles the zoom needed: at 1, labels fade in between zoom 1 and 2.
    return std::clamp(std::log2(zoom) + 1 - text_fade, 0.0f, 1.0f);
}

float label_size(float zoom) {
    return std::clamp(12 * std::sqrt(zoom), 9.0f, 18.0f);
}

std::optional<std::size_t> node_at(const GraphState& g, Vec2 centre, Vec2 point, float slack) {
    for (std::size_t i = 0; i < g.nodes.size(); ++i) {
        const Vec2 d = screen_point(g, centre, g.nodes[i].pos) - point;
        const float reach = screen_radius(g, g.nodes[i]) + slack;
        if (d.x * d.x + d.y * d.y <= reach * reach) return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> held_node(const GraphState& g) {
    if (g.drag && *g.drag < g.nodes.size()) return g.drag;
    return std::nullopt;
}

void drag_by(GraphState& g, Vec2 delta) {
    if (const auto held = held_node(g)) {
        // `delta` is in screen points, so it is divided by the zoom to keep the node under the
        // pointer.
        g.nodes[*held].pos = g.nodes[*held].pos + delta / g.zoom;
        g.alpha = std::max(g.alpha, 0.3f);
        g.alpha_target = 0.3f;
    } else {
        g.pan = g.pan + delta;
    }
}

void end_drag(GraphState& g) {
    g.drag.reset();
    g.alpha_target = 0;
}

void light_neighbourhood(const GraphState& g, std::size_t focus, std::vector<char>& lit) {
    lit.assign(g.nodes.size(), 0);
    lit[focus] = 1;
    for (const Edge& edge : g.edges) {
        if (edge.source == focus) lit[edge.target] = 1;
        if (edge.target == focus) lit[edge.source] = 1;
    }
}

bool warm(const GraphState& g) {
    return g.alpha > COOL || g.alpha_target > COOL;
}

bool run_clock(GraphState& g, float seconds) {
    if (!warm(g)) return false;
    // The cap drops the rest of a long stall, so a slow frame cannot queue ever more steps; time
    // short of a step is carried over.
    g.clock = std::min(g.clock + seconds, 3 * STEP_SECONDS);
    // `step` moves `alpha`, so warmth is tested again before each step.
    while (g.clock >= STEP_SECONDS && warm(g)) {
        g.clock -= STEP_SECONDS;
        g.step();
    }
    return true;
}

}  // namespace graph
