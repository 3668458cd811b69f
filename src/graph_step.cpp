// One tick of the graph's force simulation.
//
// Repulsion and collision visit every pair of nodes, so they run on arrays of floats four lanes
// at a time (SSE2, which every x86-64 processor has), with every lane doing exactly the
// operations of the plain loop over the pairs, in an order that gives every sum the same terms
// in the same order: results are identical, bit for bit, to that loop's.
//
// - Repulsion reads positions only. A node's velocity receives one term from each other node:
//   first, subtracted, from every node before it, then, added, from every node after it. Each
//   lane here is one node summing its own terms in that order, so four nodes are summed at once
//   and no sum is reordered; each pair is worked out twice, once for each of its nodes.
// - Collision reads the velocities it changes, so the pairs must be met in order: four pairs
//   (i, j) … (i, j + 3) are tested at once, and a hit is applied alone before the pairs after it
//   are tested again with the new velocity.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "graph.h"

namespace graph {

namespace {

constexpr float COOLING = 0.022762775f;  // `alpha` moves this share of the way per step
constexpr float OFFSET = 0.001f;         // coincident nodes part along the indices times this
constexpr float NEAR = 900.0f;           // repulsion stops growing inside a distance of 30
constexpr float REACH = 120.0f;          // nodes closer than this push each other apart
constexpr float DAMPING = 0.6f;

float offset(std::size_t index) {
    return static_cast<float>(index + 1) * OFFSET;
}

// Lanes of `mask` take `yes`, the others `no`.
__m128 choose(__m128 mask, __m128 yes, __m128 no) {
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

struct Arrays {
    float* px;
    float* py;
    float* vx;
    float* vy;
    float* qx;
    float* qy;
    std::size_t n;
};

Arrays arrays_of(StepScratch& scratch, const std::vector<Node>& nodes) {
    const std::size_t n = nodes.size();
    for (std::vector<float>* array :
         {&scratch.px, &scratch.py, &scratch.vx, &scratch.vy, &scratch.qx, &scratch.qy}) {
        array->resize(n);
    }
    for (std::size_t i = 0; i < n; ++i) {
        scratch.px[i] = nodes[i].pos.x;
        scratch.py[i] = nodes[i].pos.y;
        scratch.vx[i] = nodes[i].vel.x;
        scratch.vy[i] = nodes[i].vel.y;
    }
    return {scratch.px.data(),
            scratch.py.data(),
            scratch.vx.data(),
            scratch.vy.data(),
            scratch.qx.data(),
            scratch.qy.data(),
            n};
}

// ---- Centre and links

void pull_to_centre(const Arrays& a, float centre, float alpha) {
    for (std::size_t i = 0; i < a.n; ++i) {
        a.vx[i] -= a.px[i] * centre * alpha;
        a.vy[i] -= a.py[i] * centre * alpha;
    }
}

void pull_links(const Arrays& a, const std::vector<Node>& nodes, const std::vector<Edge>& edges,
                float distance, float link, float alpha) {
    for (const Edge& edge : edges) {
        const std::size_t s = edge.source;
        const std::size_t t = edge.target;
        const auto ks = static_cast<float>(std::max<std::uint64_t>(nodes[s].link_count, 1));
        const auto kt = static_cast<float>(std::max<std::uint64_t>(nodes[t].link_count, 1));
        float dx = (a.px[t] + a.vx[t]) - (a.px[s] + a.vx[s]);
        float dy = (a.py[t] + a.vy[t]) - (a.py[s] + a.vy[s]);
        if (dx == 0 && dy == 0) {
            dx = offset(s);
            dy = offset(t);
        }
        const float len = std::sqrt(dx * dx + dy * dy);
        const float fx = dx * (len - distance) / len * alpha * link / std::min(ks, kt);
        const float fy = dy * (len - distance) / len * alpha * link / std::min(ks, kt);
        const float bias = ks / (ks + kt);
        a.vx[t] -= fx * bias;
        a.vy[t] -= fy * bias;
        a.vx[s] += fx * (1 - bias);
        a.vy[s] += fy * (1 - bias);
    }
}

// ---- Repulsion

// The weight of a pair at offset (dx, dy): w0 over the distance squared, or over 30 times the
// distance inside a distance of 30.
float weight(float dx, float dy, float w0) {
    const float q = dx * dx + dy * dy;
    return w0 / (q < NEAR ? std::sqrt(q * NEAR) : q);
}

__m128 weight(__m128 dx, __m128 dy, __m128 w0) {
    const __m128 q = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
    const __m128 near = _mm_cmplt_ps(q, _mm_set1_ps(NEAR));
    __m128 divisor = q;
    if (_mm_movemask_ps(near) != 0) {
        divisor = choose(near, _mm_sqrt_ps(_mm_mul_ps(q, _mm_set1_ps(NEAR))), q);
    }
    return _mm_div_ps(w0, divisor);
}

// The term node `k` receives from node `m`, added to (vx, vy).
void repel_one(const Arrays& a, std::size_t k, std::size_t m, float w0, float& vx, float& vy) {
    if (m < k) {
        float dx = a.px[k] - a.px[m];
        float dy = a.py[k] - a.py[m];
        if (dx == 0 && dy == 0) {
            dx = offset(m);
            dy = offset(k);
        }
        const float w = weight(dx, dy, w0);
        vx -= dx * w;
        vy -= dy * w;
    } else {
        float dx = a.px[m] - a.px[k];
        float dy = a.py[m] - a.py[k];
        if (dx == 0 && dy == 0) {
            dx = offset(k);
            dy = offset(m);
        }
        const float w = weight(dx, dy, w0);
        vx += dx * w;
        vy += dy * w;
    }
}

// The nodes k0 … k0 + 3, one a lane, each summing its terms from every other node in order.
void repel_four(const Arrays& a, std::size_t k0, float w0) {
    const __m128 kx = _mm_loadu_ps(a.px + k0);
    const __m128 ky = _mm_loadu_ps(a.py + k0);
    const __m128 k_offsets =
        _mm_mul_ps(_mm_add_ps(_mm_set1_ps(static_cast<float>(k0 + 1)), _mm_setr_ps(0, 1, 2, 3)),
                   _mm_set1_ps(OFFSET));
    const __m128 w0s = _mm_set1_ps(w0);
    const __m128 zero = _mm_setzero_ps();
    __m128 vx = _mm_loadu_ps(a.vx + k0);
    __m128 vy = _mm_loadu_ps(a.vy + k0);

    for (std::size_t m = 0; m < k0; ++m) {
        __m128 dx = _mm_sub_ps(kx, _mm_set1_ps(a.px[m]));
        __m128 dy = _mm_sub_ps(ky, _mm_set1_ps(a.py[m]));
        const __m128 coincident = _mm_and_ps(_mm_cmpeq_ps(dx, zero), _mm_cmpeq_ps(dy, zero));
        if (_mm_movemask_ps(coincident) != 0) {
            dx = choose(coincident, _mm_set1_ps(offset(m)), dx);
            dy = choose(coincident, k_offsets, dy);
        }
        const __m128 w = weight(dx, dy, w0s);
        vx = _mm_sub_ps(vx, _mm_mul_ps(dx, w));
        vy = _mm_sub_ps(vy, _mm_mul_ps(dy, w));
    }

    // The pairs among the four themselves, lane by lane.
    alignas(16) float lanes_x[4];
    alignas(16) float lanes_y[4];
    _mm_store_ps(lanes_x, vx);
    _mm_store_ps(lanes_y, vy);
    for (std::size_t lane = 0; lane < 4; ++lane) {
        for (std::size_t m = k0; m < k0 + 4; ++m) {
            if (m != k0 + lane) repel_one(a, k0 + lane, m, w0, lanes_x[lane], lanes_y[lane]);
        }
    }
    vx = _mm_load_ps(lanes_x);
    vy = _mm_load_ps(lanes_y);

    for (std::size_t m = k0 + 4; m < a.n; ++m) {
        __m128 dx = _mm_sub_ps(_mm_set1_ps(a.px[m]), kx);
        __m128 dy = _mm_sub_ps(_mm_set1_ps(a.py[m]), ky);
        const __m128 coincident = _mm_and_ps(_mm_cmpeq_ps(dx, zero), _mm_cmpeq_ps(dy, zero));
        if (_mm_movemask_ps(coincident) != 0) {
            dx = choose(coincident, k_offsets, dx);
            dy = choose(coincident, _mm_set1_ps(offset(m)), dy);
        }
        const __m128 w = weight(dx, dy, w0s);
        vx = _mm_add_ps(vx, _mm_mul_ps(dx, w));
        vy = _mm_add_ps(vy, _mm_mul_ps(dy, w));
    }
    _mm_storeu_ps(a.vx + k0, vx);
    _mm_storeu_ps(a.vy + k0, vy);
}

void repel(const Arrays& a, float w0) {
    std::size_t k = 0;
    for (; k + 4 <= a.n; k += 4) repel_four(a, k, w0);
    for (; k < a.n; ++k) {
        float vx = a.vx[k];
        float vy = a.vy[k];
        for (std::size_t m = 0; m < a.n; ++m) {
            if (m != k) repel_one(a, k, m, w0, vx, vy);
        }
        a.vx[k] = vx;
        a.vy[k] = vy;
    }
}

// ---- Collision

bool touching(const Arrays& a, std::size_t i, std::size_t j) {
    const float dx = a.qx[i] - a.qx[j];
    const float dy = a.qy[i] - a.qy[j];
    return dx * dx + dy * dy < REACH * REACH;
}

// The lanes of (i, j) … (i, j + 3) that touch, as the bits of a number.
int touching_four(const Arrays& a, std::size_t i, std::size_t j) {
    const __m128 dx = _mm_sub_ps(_mm_set1_ps(a.qx[i]), _mm_loadu_ps(a.qx + j));
    const __m128 dy = _mm_sub_ps(_mm_set1_ps(a.qy[i]), _mm_loadu_ps(a.qy + j));
    const __m128 q = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
    return _mm_movemask_ps(_mm_cmplt_ps(q, _mm_set1_ps(REACH * REACH)));
}

void push_apart(const Arrays& a, std::size_t i, std::size_t j) {
    float dx = a.qx[i] - a.qx[j];
    float dy = a.qy[i] - a.qy[j];
    if (dx == 0 && dy == 0) {
        dx = offset(i);
        dy = offset(j);
    }
    const float len = std::sqrt(dx * dx + dy * dy);
    const float k = (REACH - len) / len * 0.25f;
    a.vx[i] += dx * k;
    a.vy[i] += dy * k;
    a.vx[j] -= dx * k;
    a.vy[j] -= dy * k;
    a.qx[i] = a.px[i] + a.vx[i];
    a.qy[i] = a.py[i] + a.vy[i];
    a.qx[j] = a.px[j] + a.vx[j];
    a.qy[j] = a.py[j] + a.vy[j];
}

void collide(const Arrays& a) {
    for (std::size_t i = 0; i < a.n; ++i) {
        a.qx[i] = a.px[i] + a.vx[i];
        a.qy[i] = a.py[i] + a.vy[i];
    }
    for (std::size_t i = 0; i < a.n; ++i) {
        std::size_t j = i + 1;
        while (j < a.n) {
            if (j + 4 <= a.n) {
                const int hits = touching_four(a, i, j);
                if (hits == 0) {
                    j += 4;
                    continue;
                }
                j += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
            } else if (!touching(a, i, j)) {
                ++j;
                continue;
            }
            push_apart(a, i, j);
            ++j;
        }
    }
}

// ---- Moving

void move(const Arrays& a, std::optional<std::size_t> held) {
    for (std::size_t i = 0; i < a.n; ++i) {
        if (held == i) {
            a.vx[i] = 0;
            a.vy[i] = 0;
            continue;
        }
        a.vx[i] *= DAMPING;
        a.vy[i] *= DAMPING;
        a.px[i] += a.vx[i];
        a.py[i] += a.vy[i];
    }
}

}  // namespace

void GraphState::step() {
    alpha += (alpha_target - alpha) * COOLING;
    const Arrays a = arrays_of(scratch, nodes);
    pull_to_centre(a, strength(options.center), alpha);
    pull_links(a, nodes, edges, options.distance, strength(options.link), alpha);
    repel(a, -std::max(options.repel * options.repel * options.repel, 1.0f) * alpha);
    collide(a);
    move(a, drag);
    for (std::size_t i = 0; i < a.n; ++i) {
        nodes[i].pos = {a.px[i], a.py[i]};
        nodes[i].vel = {a.vx[i], a.vy[i]};
    }
}

}  // namespace graph
