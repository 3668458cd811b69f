// Painting into ImGui draw lists without ImGui's frame: shapes with per-corner rounding,
// strokes kept inside their rectangle, dashed outlines, circles, convex polygons, cubic
// Bézier curves (with the flattening that hit tests use), soft shadows, images and a
// reserved slot that is filled once later content is known (backgrounds behind text).
//
// All colours are premultiplied (`gui::Color`); draw lists therefore hold premultiplied vertex
// colours, and code that writes vertices itself (text) must keep to that.
#pragma once

#include <imgui.h>

#include <memory>
#include <span>
#include <vector>

#include "gui/core/color.h"
#include "gui/core/geometry.h"
#include "gui/core/texture.h"

namespace gui {

// The tables every draw list shares: circle segment counts, curve tolerance, and the atlas
// that holds the white pixel and the anti-aliased line texels. One per context.
class DrawShared {
public:
    DrawShared();
    ~DrawShared();
    DrawShared(const DrawShared&) = delete;
    DrawShared& operator=(const DrawShared&) = delete;

    const ImDrawListSharedData* data() const { return data_.get(); }
    // The atlas the renderer uploads; draw commands without an image sample its white pixel.
    ImFontAtlas& atlas() { return *atlas_; }
    ImTextureID white_texture() const { return atlas_->TexID; }
    void set_screen(Rect screen);

private:
    std::unique_ptr<ImFontAtlas> atlas_;
    std::unique_ptr<ImDrawListSharedData> data_;
};

// A draw list that is reset each frame, ready to paint into.
class DrawList {
public:
    explicit DrawList(const DrawShared& shared);
    void reset(Rect clip);
    ImDrawList& list() { return list_; }
    const ImDrawList& list() const { return list_; }

private:
    const DrawShared* shared_;
    ImDrawList list_;
};

struct Rounding {
    float nw = 0;
    float ne = 0;
    float sw = 0;
    float se = 0;

    static constexpr Rounding same(float r) { return {r, r, r, r}; }
    constexpr bool is_zero() const { return nw == 0 && ne == 0 && sw == 0 && se == 0; }
    constexpr Rounding shrink(float by) const;
    constexpr bool operator==(const Rounding&) const = default;
};

struct Stroke {
    float width = 0;
    Color color;
    constexpr bool is_visible() const { return width > 0 && !color.is_transparent(); }
    constexpr bool operator==(const Stroke&) const = default;
};

// A rectangle reserved in a draw list and painted later, behind what came after it.
struct Slot {
    ImDrawList* list = nullptr;
    unsigned vertex = 0;
};

// Painting beneath what was painted after it began: a background whose size is known only once
// the content in front of it is painted. Made by `Painter::underlay`; underlays of one list end
// in the reverse order of their making.
class Underlay {
public:
    Underlay(const Underlay&) = delete;
    Underlay& operator=(const Underlay&) = delete;
    ~Underlay();  // with nothing painted beneath, the content stays as it is

    // Runs `paint` (which paints on the same list) beneath everything painted since the
    // underlay began. Once only.
    template <class Paint>
    void paint_beneath(Paint&& paint) {
        go_beneath();
        paint();
        join();
    }

private:
    friend class Painter;
    explicit Underlay(ImDrawList* list);
    void go_beneath();
    void join();

    ImDrawList* list_;
    ImDrawListSplitter* splitter_;
};

// Whether an underlay is open on `list`: its content lies in channels until the underlay ends.
bool underlay_open(const ImDrawList& list);

class Painter {
public:
    Painter(ImDrawList* list, Rect clip) : list_(list), clip_(clip) {}

    ImDrawList* draw_list() const { return list_; }
    Rect clip_rect() const { return clip_; }
    // A painter on the same list whose clip is narrowed to `rect`.
    Painter with_clip(Rect rect) const { return Painter(list_, clip_.intersect(rect)); }

    void rect_filled(Rect rect, Rounding rounding, Color fill) const;
    // The stroke lies inside `rect`: its outer edge is the rectangle's edge.
    void rect_stroke(Rect rect, Rounding rounding, Stroke stroke) const;
    void dashed_rect(Rect rect, Stroke stroke, float dash, float gap) const;
    void line_segment(Vec2 a, Vec2 b, Stroke stroke) const;
    void polyline(std::span<const Vec2> points, Stroke stroke, bool closed = false) const;
    void circle_filled(Vec2 center, float radius, Color fill) const;
    void circle_stroke(Vec2 center, float radius, Stroke stroke) const;
    // `points` go round a convex shape in either direction.
    void convex_polygon(std::span<const Vec2> points, Color fill, Stroke stroke) const;
    void cubic_bezier(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, Stroke stroke) const;
    // A blurred copy of the rounded rectangle, `blur` points wide, drawn around it.
    void shadow(Rect rect, Rounding rounding, float blur, Color color) const;
    // Colours given at the four corners, blended across. Clipped by the painter alone, so that
    // neighbouring gradients meet without seams at their fractional edges.
    void gradient_rect(Rect rect, Color top_left, Color top_right, Color bottom_left,
                       Color bottom_right) const;
    void image(TextureId texture, Rect rect, Rect uv, Color tint = Color::white(),
               float rounding = 0) const;

    Slot reserve_slot() const;
    void fill_slot(Slot slot, Rect rect, Color fill) const;
    // What is painted on this list from now on goes in front of what the underlay paints.
    Underlay underlay() const { return Underlay(list_); }

private:
    template <class Paint>
    void clipped(Paint&& paint) const;
    void path_rounded_rect(Rect rect, Rounding rounding) const;

    ImDrawList* list_;
    Rect clip_;
};

// Points along a cubic Bézier curve, close enough that no point of the curve lies more than
// `tolerance` from the polyline; first and last are the end points.
std::vector<Vec2> flatten_cubic(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float tolerance = 0.25f);
float distance_to_polyline(std::span<const Vec2> points, Vec2 p);

inline ImVec2 to_im(Vec2 v) {
    return {v.x, v.y};
}
inline Vec2 from_im(ImVec2 v) {
    return {v.x, v.y};
}
inline ImU32 to_im(Color c) {
    return IM_COL32(c.r, c.g, c.b, c.a);
}
inline ImTextureID to_im(TextureId id) {
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id));
}

constexpr Rounding Rounding::shrink(float by) const {
    auto less = [by](float r) { return r > by ? r - by : 0.0f; };
    return {less(nw), less(ne), less(sw), less(se)};
}

}  // namespace gui
