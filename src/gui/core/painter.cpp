/*
 * Turns shapes into vertices of ImGui draw lists, with the shared tables and the per-frame reset
 * those lists need when no ImGui frame runs. The shape methods first drop what would be invisible,
 * then emit through one helper that sets the painter's clip around the drawing. Backgrounds of
 * unknown size are handled in two ways: four vertices are reserved and overwritten later, or the
 * list is split into two channels that are merged in order. The curve functions at the end work on
 * plain points and touch no draw list.
 */
#include "gui/core/painter.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gui {

namespace {

// Error allowed when circles become polygons, and between a curve and its segments, in points.
constexpr float CIRCLE_MAX_ERROR = 0.30f;
constexpr float CURVE_TOLERANCE = 1.25f;

// Limits a radius to half the shorter side, so opposite arcs can't overlap: 20 in a 30 by 10
// rectangle becomes 5. The sides must not be negative, because std::clamp needs an upper bound no
// lower than its lower one.
float clamp_radius(float r, Rect rect) {
    return std::clamp(r, 0.0f, std::min(rect.width(), rect.height()) / 2);
}

// A rectangle painted wholly outside the clip, its anti-aliased fringe too, shows nothing: a long
// page's boxes far out of view cost no vertices.
bool out_of(Rect clip, Rect rect) {
    constexpr float FRINGE = 1.0f;
    return !rect.expand(FRINGE).intersects(clip);
}

}  // namespace

// Building the texture data has to come before the copies below it: the white pixel's place and
// the line texels' coordinates are known only once the atlas is built. The shared data points into
// the atlas for its font and line coordinates, so the atlas must live as long as the data does.
DrawShared::DrawShared()
    : atlas_(std::make_unique<ImFontAtlas>()), data_(std::make_unique<ImDrawListSharedData>()) {
    // The atlas holds no font of ours; ImGui's default font is what brings the white pixel
    // and the baked line texels into it.
    atlas_->AddFontDefault();
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    atlas_->GetTexDataAsRGBA32(&pixels, &width, &height);
    data_->Font = atlas_->Fonts[0];
    data_->FontSize = data_->Font->FontSize;
    data_->TexUvWhitePixel = atlas_->TexUvWhitePixel;
    data_->TexUvLines = atlas_->TexUvLines;
    data_->CurveTessellationTol = CURVE_TOLERANCE;
    data_->SetCircleTessellationMaxError(CIRCLE_MAX_ERROR);
    data_->InitialFlags = ImDrawListFlags_AntiAliasedLines |
                          ImDrawListFlags_AntiAliasedLinesUseTex | ImDrawListFlags_AntiAliasedFill |
                          ImDrawListFlags_AllowVtxOffset;
    set_screen({{0, 0}, {8192, 8192}});
}

DrawShared::~DrawShared() = default;

void DrawShared::set_screen(Rect screen) {
    data_->ClipRectFullscreen = ImVec4(screen.min.x, screen.min.y, screen.max.x, screen.max.y);
}

DrawList::DrawList(const DrawShared& shared) : shared_(&shared), list_(shared.data()) {}

// The clip and the texture pushed here are the bottom of their stacks. Each shape pushes and pops
// its own clip above them, so this must run before anything is painted in a frame.
void DrawList::reset(Rect clip) {
    list_._ResetForNewFrame();
    list_.PushClipRect(to_im(clip.min), to_im(clip.max));
    list_.PushTextureID(shared_->white_texture());
}

// Runs the drawing under the painter's clip alone: PushClipRect doesn't intersect with the clip
// already on the stack unless told to, so narrowing has to be done beforehand with `with_clip`. An
// empty clip skips the drawing altogether.
template <class Paint>
void Painter::clipped(Paint&& paint) const {
    if (!clip_.is_positive()) return;
    list_->PushClipRect(to_im(clip_.min), to_im(clip_.max));
    paint();
    list_->PopClipRect();
}

// Leaves the outline in the list's path, clockwise on screen from the left end of the top-left
// arc, for the caller to fill or stroke at once. It compacts the entire path, so the path must be
// empty on entry.
void Painter::path_rounded_rect(Rect rect, Rounding rounding) const {
    constexpr float PI = std::numbers::pi_v<float>;
    const float nw = clamp_radius(rounding.nw, rect);
    const float ne = clamp_radius(rounding.ne, rect);
    const float se = clamp_radius(rounding.se, rect);
    const float sw = clamp_radius(rounding.sw, rect);
    list_->PathArcTo({rect.min.x + nw, rect.min.y + nw}, nw, PI, PI * 1.5f);
    list_->PathArcTo({rect.max.x - ne, rect.min.y + ne}, ne, PI * 1.5f, PI * 2);
    list_->PathArcTo({rect.max.x - se, rect.max.y - se}, se, 0, PI * 0.5f);
    list_->PathArcTo({rect.min.x + sw, rect.max.y - sw}, sw, PI * 0.5f, PI);
    // Arcs that meet (a radius of half a side) give their common point twice, and a point given
    // twice turns triangles over, which a translucent fill shows as a dark line.
    ImVector<ImVec2>& path = list_->_Path;
    const auto same = [](ImVec2 a, ImVec2 b) {
        return std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f;
    };
    // Compacts in place; `kept` never passes `i`, so no unread point is overwritten. In a 20 by 20
    // rectangle at the origin with radius 10, the first arc ends and the second begins at (10, 0),
    // and one of the two goes. The last arc ends at (0, 10), where the first began, which the loop
    // after this one removes.
    int kept = 0;
    for (int i = 0; i < path.Size; ++i) {
        if (kept == 0 || !same(path[i], path[kept - 1])) path[kept++] = path[i];
    }
    while (kept > 1 && same(path[kept - 1], path[0])) --kept;
    path.resize(kept);
}

void Painter::rect_filled(Rect rect, Rounding rounding, Color fill) const {
    if (fill.is_transparent() || !rect.is_positive() || out_of(clip_, rect)) return;
    clipped([&] {
        if (rounding.is_zero()) {
            list_->AddRectFilled(to_im(rect.min), to_im(rect.max), to_im(fill));
        } else {
            path_rounded_rect(rect, rounding);
            list_->PathFillConvex(to_im(fill));
        }
    });
}

void Painter::rect_stroke(Rect rect, Rounding rounding, Stroke stroke) const {
    if (!stroke.is_visible() || !rect.is_positive() || out_of(clip_, rect)) return;
    // ImGui centres a stroke on its path, so the path moves in by half the width to keep the outer
    // edge on the rectangle. A width of 10 on a rectangle 6 high is cut to 6, which gives `half`
    // 3. The radii shrink by the same amount: an outer radius of 8 with `half` 2 becomes a path
    // radius of 6.
    const float half = std::min(stroke.width, std::min(rect.width(), rect.height())) / 2;
    clipped([&] {
        path_rounded_rect(rect.shrink(half), rounding.shrink(half));
        list_->PathStroke(to_im(stroke.color), ImDrawFlags_Closed, half * 2);
    });
}

void Painter::dashed_rect(Rect rect, Stroke stroke, float dash, float gap) const {
    // A dash of zero with no gap would make every step zero long, and the walk along the edge
    // would never end.
    if (!stroke.is_visible() || dash <= 0 || !rect.is_positive()) return;
    const Rect r = rect.shrink(stroke.width / 2);
    const Vec2 corners[] = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}, r.min};
    clipped([&] {
        // The dash pattern runs on round the corners, so a dash may bend.
        float phase = 0;
        // `phase` is the distance into the current dash and gap, and is carried from edge to edge.
        // With dash 4, gap 2 and an edge of 10, it paints 0 to 4, skips to 6 and paints 6 to 10;
        // the phase is then 4, so the next edge starts with the gap.
        for (int edge = 0; edge < 4; ++edge) {
            const Vec2 from = corners[edge];
            const Vec2 along = corners[edge + 1] - from;
            const float length = along.length();
            if (length <= 0) continue;
            const Vec2 unit = along / length;
            float at = 0;
            while (at < length) {
                const bool in_dash = phase < dash;
                const float left = in_dash ? dash - phase : dash + gap - phase;
                const float step = std::min(left, length - at);
                if (in_dash) {
                    list_->AddLine(to_im(from + unit * at), to_im(from + unit * (at + step)),
                                   to_im(stroke.color), stroke.width);
                }
                at += step;
                phase += step;
                if (phase >= dash + gap) phase = 0;
            }
        }
    });
}

void Painter::line_segment(Vec2 a, Vec2 b, Stroke stroke) const {
    if (!stroke.is_visible()) return;
    clipped([&] { list_->AddLine(to_im(a), to_im(b), to_im(stroke.color), stroke.width); });
}

void Painter::polyline(std::span<const Vec2> points, Stroke stroke, bool closed) const {
    if (!stroke.is_visible() || points.size() < 2) return;
    clipped([&] {
        for (Vec2 p : points) list_->PathLineTo(to_im(p));
        list_->PathStroke(to_im(stroke.color), closed ? ImDrawFlags_Closed : 0, stroke.width);
    });
}

void Painter::circle_filled(Vec2 center, float radius, Color fill) const {
    if (fill.is_transparent() || radius <= 0) return;
    clipped([&] { list_->AddCircleFilled(to_im(center), radius, to_im(fill)); });
}

void Painter::circle_stroke(Vec2 center, float radius, Stroke stroke) const {
    if (!stroke.is_visible() || radius <= 0) return;
    // A segment count of zero lets ImGui choose one from the radius and the error set in the
    // shared data.
    clipped([&] { list_->AddCircle(to_im(center), radius, to_im(stroke.color), 0, stroke.width); });
}

void Painter::convex_polygon(std::span<const Vec2> points, Color fill, Stroke stroke) const {
    if (points.size() < 3) return;
    clipped([&] {
        if (!fill.is_transparent()) {
            // Filling empties the path, so the points are laid down again for the stroke.
            for (Vec2 p : points) list_->PathLineTo(to_im(p));
            list_->PathFillConvex(to_im(fill));
        }
        if (stroke.is_visible()) {
            for (Vec2 p : points) list_->PathLineTo(to_im(p));
            list_->PathStroke(to_im(stroke.color), ImDrawFlags_Closed, stroke.width);
        }
    });
}

void Painter::cubic_bezier(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, Stroke stroke) const {
    if (!stroke.is_visible()) return;
    clipped([&] {
        list_->AddBezierCubic(to_im(p0), to_im(p1), to_im(p2), to_im(p3), to_im(stroke.color),
                              stroke.width);
    });
}

void Painter::shadow(Rect rect, Rounding rounding, float blur, Color color) const {
    if (color.is_transparent() || !rect.is_positive()) return;
    // Without blur the shadow is one solid copy of the shape.
    if (blur <= 0) return rect_filled(rect, rounding, color);
    // Nested rectangles of equal faint colour: they add up to the full colour inside the
    // rectangle and fade out over `blur` points around it.
    const int layers = std::clamp(static_cast<int>(std::ceil(blur)), 1, 8);
    const Color layer_color = color.gamma_multiply(1.0f / layers);
    // The radii grow with the rectangle, which keeps the corner arcs concentric. A blur of 4 gives
    // layers grown by 4, 3, 2 and 1, so a spot 2.5 points outside a straight edge lies under two
    // of them. A blur of 20 stops at 8 layers, 2.5 points apart.
    for (int k = layers; k >= 1; --k) {
        const float grow = blur * k / layers;
        const Rounding r{rounding.nw + grow, rounding.ne + grow, rounding.sw + grow,
                         rounding.se + grow};
        rect_filled(rect.expand(grow), r, layer_color);
    }
    rect_filled(rect, rounding, layer_color);
}

void Painter::image(TextureId texture, Rect rect, Rect uv, Color tint, float rounding) const {
    if (!rect.is_positive()) return;
    clipped([&] {
        if (rounding <= 0) {
            list_->AddImage(to_im(texture), to_im(rect.min), to_im(rect.max), to_im(uv.min),
                            to_im(uv.max), to_im(tint));
        } else {
            list_->AddImageRounded(to_im(texture), to_im(rect.min), to_im(rect.max), to_im(uv.min),
                                   to_im(uv.max), to_im(tint), clamp_radius(rounding, rect),
                                   ImDrawFlags_RoundCornersAll);
        }
    });
}

void Painter::gradient_rect(Rect rect, Color top_left, Color top_right, Color bottom_left,
                            Color bottom_right) const {
    if (!clip_.intersects(rect)) return;
    clipped([&] {
        // ImGui takes the colours clockwise from the top left, so the bottom right comes before
        // the bottom left.
        list_->AddRectFilledMultiColor(to_im(rect.min), to_im(rect.max), to_im(top_left),
                                       to_im(top_right), to_im(bottom_right), to_im(bottom_left));
    });
}

// Emits a rectangle of no size and no colour, which shows nothing until it is filled. The slot
// keeps an index instead of a pointer, because the vertex buffer may move as it grows. `clipped`
// isn't used here: it would skip the drawing for an empty clip, and the index would then belong to
// whatever is painted next.
Slot Painter::reserve_slot() const {
    Slot slot{list_, static_cast<unsigned>(list_->VtxBuffer.Size)};
    list_->PushClipRect(to_im(clip_.min), to_im(clip_.max));
    list_->PrimReserve(6, 4);
    list_->PrimRect({0, 0}, {0, 0}, 0);
    list_->PopClipRect();
    return slot;
}

void Painter::fill_slot(Slot slot, Rect rect, Color fill) const {
    // An empty slot, or one past the end of a list that has since become shorter, is ignored. A
    // slot is meant for the frame it was reserved in, as its index says nothing about who owns the
    // vertices now.
    if (slot.list == nullptr || slot.vertex + 4 > static_cast<unsigned>(slot.list->VtxBuffer.Size))
        return;
    ImDrawVert* v = &slot.list->VtxBuffer[static_cast<int>(slot.vertex)];
    // The order matches the one in which PrimRect wrote the vertices, so the existing triangle
    // indices still fit.
    const ImVec2 corners[] = {
        to_im(rect.min), {rect.max.x, rect.min.y}, to_im(rect.max), {rect.min.x, rect.max.y}};
    for (int i = 0; i < 4; ++i) {
        v[i].pos = corners[i];
        v[i].col = to_im(fill);
    }
}

// [SECTION] Underlays

namespace {

// The splitters of this thread's open underlays, kept with their buffers from frame to frame.
struct Splitters {
    // Held by pointer, so that an open underlay's splitter stays where it is when the vector
    // grows.
    std::vector<std::unique_ptr<ImDrawListSplitter>> kept;
    std::size_t in_use = 0;
    std::vector<const ImDrawList*> lists;  // of the open ones
};
thread_local Splitters splitters;

}  // namespace

bool underlay_open(const ImDrawList& list) {
    return std::ranges::find(splitters.lists, &list) != splitters.lists.end();
}

// Each open underlay needs a splitter of its own, taken by depth: the outermost gets `kept[0]`,
// one opened inside it `kept[1]`. A new splitter is made only when all the kept ones are in use.
Underlay::Underlay(ImDrawList* list) : list_(list) {
    if (splitters.in_use == splitters.kept.size()) {
        splitters.kept.push_back(std::make_unique<ImDrawListSplitter>());
    }
    splitter_ = splitters.kept[splitters.in_use++].get();
    splitters.lists.push_back(list_);
    // The content goes to channel 1, what is painted beneath later to channel 0.
    splitter_->Split(list_, 2);
    splitter_->SetCurrentChannel(list_, 1);
}

Underlay::~Underlay() {
    if (splitter_ != nullptr) join();
}

void Underlay::go_beneath() {
    if (splitter_ != nullptr) splitter_->SetCurrentChannel(list_, 0);
}

// Merging puts channel 0 before channel 1 in the draw order, whichever was painted first. The
// counter and `pop_back` release the newest entry, which is right only when underlays of a thread
// end in reverse order. The null pointer keeps the destructor from joining a second time.
void Underlay::join() {
    if (splitter_ == nullptr) return;
    splitter_->Merge(list_);
    splitter_ = nullptr;
    --splitters.in_use;
    splitters.lists.pop_back();
}

// [SECTION] Curves

namespace {

// Projects the point onto the line and clamps to the ends. For the segment (0, 0) to (10, 0) and
// the point (13, 4), `t` is 1.3, clamped to 1, and the distance is 5. A segment of no length
// leaves `t` at 0 and measures to `a`.
float distance_to_segment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float length2 = ab.x * ab.x + ab.y * ab.y;
    float t = length2 > 0 ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / length2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    return (p - (a + ab * t)).length();
}

void flatten(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float tolerance, int depth,
             std::vector<Vec2>& out) {
    // A Bézier curve stays within the hull of its four points, so when both control points are
    // close to the chord, the curve is too. The depth limit ends the recursion for input that
    // never gets flat enough.
    const float flatness =
        std::max(distance_to_segment(p1, p0, p3), distance_to_segment(p2, p0, p3));
    if (flatness <= tolerance || depth >= 16) {
        out.push_back(p3);
        return;
    }
    // Halves the curve by repeated midpoints. For (0, 0), (0, 4), (8, 4), (8, 0) the flatness is 4
    // and `mid` is (4, 3), which ends the first half and starts the second. Recursing into the
    // first half before the second keeps the points in order.
    const Vec2 p01 = (p0 + p1) / 2, p12 = (p1 + p2) / 2, p23 = (p2 + p3) / 2;
    const Vec2 p012 = (p01 + p12) / 2, p123 = (p12 + p23) / 2;
    const Vec2 mid = (p012 + p123) / 2;
    flatten(p0, p01, p012, mid, tolerance, depth + 1, out);
    flatten(mid, p123, p23, p3, tolerance, depth + 1, out);
}

}  // namespace

std::vector<Vec2> flatten_cubic(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float tolerance) {
    // The recursion appends only end points, so the start is put in here. The floor on the
    // tolerance keeps zero or negative values from splitting down to the depth limit.
    std::vector<Vec2> points{p0};
    flatten(p0, p1, p2, p3, std::max(tolerance, 0.01f), 0, points);
    return points;
}

// With no points the distance is infinite, so a comparison with any finite reach fails. The
// polyline is taken as open: the stretch from the last point back to the first doesn't count.
float distance_to_polyline(std::span<const Vec2> points, Vec2 p) {
    if (points.empty()) return INFINITY;
    if (points.size() == 1) return (p - points[0]).length();
    float best = INFINITY;
    for (size_t i = 1; i < points.size(); ++i) {
        best = std::min(best, distance_to_segment(p, points[i - 1], points[i]));
    }
    return best;
}

}  // namespace gui
