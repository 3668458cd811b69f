// The graph's step written as the plain loops over nodes, edges and pairs, one operation after
// another in the order the layout is defined by: what the vectorised step must match bit for
// bit. Shared by the tests and the step's benchmark; compiled, like the step, without fused
// multiply-adds.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "graph.h"

namespace graph_reference {

// Each force adds to the velocities in place and later ones read the result; positions move only
// in the last loop. Reordering loops or terms changes the rounding and breaks the match.
inline void step(graph::GraphState& g) {
    g.alpha += (g.alpha_target - g.alpha) * 0.022762775f;
    const float alpha = g.alpha;
    const float c = graph::strength(g.options.center);
    const float l = graph::strength(g.options.link);
    std::vector<graph::Node>& nodes = g.nodes;
    const std::size_t n = nodes.size();

    for (graph::Node& node : nodes) {
        node.vel.x -= node.pos.x * c * alpha;
        node.vel.y -= node.pos.y * c * alpha;
    }

    for (const graph::Edge& edge : g.edges) {
        graph::Node& s = nodes[edge.source];
        graph::Node& t = nodes[edge.target];
        // The floor of 1 keeps the divisions by these counts from dividing by zero.
        const auto ks = static_cast<float>(std::max<std::uint64_t>(s.link_count, 1));
        const auto kt = static_cast<float>(std::max<std::uint64_t>(t.link_count, 1));
        // Springs act on where the ends are heading, position plus velocity.
        float dx = (t.pos.x + t.vel.x) - (s.pos.x + s.vel.x);
        float dy = (t.pos.y + t.vel.y) - (s.pos.y + s.vel.y);
        // Coinciding ends would divide by zero, so the indices give a small repeatable direction:
        // edge 0>1 uses (0.001, 0.002).
        if (dx == 0 && dy == 0) {
            dx = static_cast<float>(edge.source + 1) * 0.001f;
            dy = static_cast<float>(edge.target + 1) * 0.001f;
        }
        const float len = std::sqrt(dx * dx + dy * dy);
        const float fx = dx * (len - g.options.distance) / len * alpha * l / std::min(ks, kt);
        const float fy = dy * (len - g.options.distance) / len * alpha * l / std::min(ks, kt);
        // The end with more links moves less: with ks 3 and kt 1 the target takes 0.75 of the
        // force and the source 0.25.
        const float bias = ks / (ks + kt);
        t.vel.x -= fx * bias;
        t.vel.y -= fy * bias;
        s.vel.x += fx * (1 - bias);
        s.vel.y += fy * (1 - bias);
    }

    const float repel = g.options.repel;
    const float w0 = -std::max(repel * repel * repel, 1.0f) * alpha;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            float dx = nodes[j].pos.x - nodes[i].pos.x;
            float dy = nodes[j].pos.y - nodes[i].pos.y;
            if (dx == 0 && dy == 0) {
                dx = static_cast<float>(i + 1) * 0.001f;
                dy = static_cast<float>(j + 1) * 0.001f;
            }
            const float q = dx * dx + dy * dy;
            // Closer than 30 the push stays constant at w0 / 30; farther out it falls with
            // distance. At q = 900 both forms give 900, so there is no jump.
            const float w = w0 / (q < 900 ? std::sqrt(q * 900) : q);
            nodes[i].vel.x += dx * w;
            nodes[i].vel.y += dy * w;
            nodes[j].vel.x -= dx * w;
            nodes[j].vel.y -= dy * w;
        }
    }

    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            graph::Node& a = nodes[i];
            graph::Node& b = nodes[j];
            float dx = (a.pos.x + a.vel.x) - (b.pos.x + b.vel.x);
            float dy = (a.pos.y + a.vel.y) - (b.pos.y + b.vel.y);
            // Only pairs closer than 120 go on. The negated test also skips a NaN distance.
            if (!(dx * dx + dy * dy < 14400)) continue;
            if (dx == 0 && dy == 0) {
                dx = static_cast<float>(i + 1) * 0.001f;
                dy = static_cast<float>(j + 1) * 0.001f;
            }
            const float len = std::sqrt(dx * dx + dy * dy);
            // At 100 apart k is 0.05, so each node is pushed 5 and the pair regains half of the
            // missing 20.
            const float k = (120 - len) / len * 0.25f;
            a.vel.x += dx * k;
            a.vel.y += dy * k;
            b.vel.x -= dx * k;
            b.vel.y -= dy * k;
        }
    }

    for (std::size_t i = 0; i < n; ++i) {
        // A dragged node keeps its position and loses the velocity gathered above. An empty drag
        // equals no index.
        if (g.drag == i) {
            nodes[i].vel = {};
            continue;
        }
        nodes[i].vel.x *= 0.6f;
        nodes[i].vel.y *= 0.6f;
        nodes[i].pos.x += nodes[i].vel.x;
        nodes[i].pos.y += nodes[i].vel.y;
    }
}

}  // namespace graph_reference
