// Points, sizes and rectangles of the toolkit, in logical points (pixels divided by the
// pixels-per-point factor). Plain values with the arithmetic the layout code needs.
#pragma once

#include <algorithm>
#include <cmath>

namespace gui {

struct Vec2 {
    float x = 0;
    float y = 0;

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(Vec2 o) { return *this = *this + o; }
    constexpr Vec2& operator-=(Vec2 o) { return *this = *this - o; }
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::hypot(x, y); }
};

struct Rect {
    Vec2 min;
    Vec2 max;

    static constexpr Rect from_size(Vec2 origin, Vec2 size) { return {origin, origin + size}; }
    static constexpr Rect from_center(Vec2 center, Vec2 size) {
        return {center - size / 2, center + size / 2};
    }
    // The rectangle that holds nothing; intersecting with it gives it back.
    static constexpr Rect nothing() { return {{1e30f, 1e30f}, {-1e30f, -1e30f}}; }

    constexpr float width() const { return max.x - min.x; }
    constexpr float height() const { return max.y - min.y; }
    constexpr Vec2 size() const { return max - min; }
    constexpr Vec2 center() const { return (min + max) / 2; }
    constexpr bool is_positive() const { return max.x > min.x && max.y > min.y; }
    // Both edges are inside, as the hit tests of the program expect.
    constexpr bool contains(Vec2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
    constexpr Rect expand(float by) const { return {min - Vec2{by, by}, max + Vec2{by, by}}; }
    constexpr Rect shrink(float by) const { return expand(-by); }
    constexpr Rect translate(Vec2 by) const { return {min + by, max + by}; }
    constexpr Rect intersect(const Rect& o) const {
        return {{std::max(min.x, o.min.x), std::max(min.y, o.min.y)},
                {std::min(max.x, o.max.x), std::min(max.y, o.max.y)}};
    }
    constexpr Rect union_with(const Rect& o) const {
        return {{std::min(min.x, o.min.x), std::min(min.y, o.min.y)},
                {std::max(max.x, o.max.x), std::max(max.y, o.max.y)}};
    }
    constexpr bool intersects(const Rect& o) const { return intersect(o).is_positive(); }
    constexpr bool operator==(const Rect&) const = default;
};

// The coordinate to give the painter for a line `width` points thick near `at`, so that its edges
// fall on pixel edges of a display with `pixels_per_point`: a thin line covers whole pixels,
// crisp, instead of smearing over two half-lit rows. The painter's lines run half a point past
// the coordinates they are given (the draw lists' convention), as `at` is taken to.
inline float crisp_line(float at, float width, float pixels_per_point) {
    const float thickness = std::max(1.0f, std::round(width * pixels_per_point));
    const float first = std::round((at + 0.5f) * pixels_per_point - thickness / 2);
    return (first + thickness / 2) / pixels_per_point - 0.5f;
}

}  // namespace gui
