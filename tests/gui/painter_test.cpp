/*
 * Checks the vertices, indices, colours and clip rectangles that Painter leaves in an ImGui draw
 * list, with no ImGui frame begun. The painters a test takes from the fixture write to one list,
 * so their shapes gather there in order until it is reset, and a test that counts vertices depends
 * on that. Further tests cover the flattening of curves, the bleeding of colour into transparent
 * texels and the step between premultiplied and straight colours. Expected values come from
 * geometry, from worked numbers or from a slow reference version kept beside the tests.
 */
#include "gui/core/painter.h"

#include "gui/backend/gl_renderer.h"

#include <gtest/gtest.h>
// The shared tables are ImGui's own, read here to see they are filled.
#include <imgui_internal.h>

#include <random>
#include <set>
#include <vector>

namespace gui {
namespace {

// Vertices fainter than min_alpha are skipped. The default of 1 drops just the fully transparent
// ones, such as the outer edge of an anti-aliased fringe, so the bounds are those of what can be
// seen.
Rect vertex_bounds(const ImDrawList& list, std::uint8_t min_alpha = 1) {
    Rect bounds = Rect::nothing();
    for (const ImDrawVert& v : list.VtxBuffer) {
        if (((v.col >> IM_COL32_A_SHIFT) & 0xFF) < min_alpha) continue;
        bounds = bounds.union_with({{v.pos.x, v.pos.y}, {v.pos.x, v.pos.y}});
    }
    return bounds;
}

class PainterTest : public ::testing::Test {
protected:
    // Must stay declared before list, which is built from it: members are constructed in order of
    // declaration and destroyed in reverse.
    DrawShared shared;
    DrawList list{shared};
    void SetUp() override { list.reset({{0, 0}, {400, 300}}); }
    // Each call makes a new painter over the same list, clipped to the rectangle that SetUp gave
    // the list.
    Painter painter() { return Painter(&list.list(), {{0, 0}, {400, 300}}); }
};

TEST_F(PainterTest, SharedDataIsReadyWithoutAnImGuiFrame) {
    // ImGui usually fills these values while it builds its font atlas and begins a frame. Here
    // nothing but the DrawShared constructor and the list's reset has run.
    const ImDrawListSharedData* data = shared.data();
    EXPECT_GT(data->CircleSegmentCounts[10], 0);
    EXPECT_NE(data->TexUvLines, nullptr);
    EXPECT_GT(data->TexUvWhitePixel.x, 0);
    EXPECT_GT(data->CurveTessellationTol, 0);
}

TEST_F(PainterTest, StrokeStaysInsideItsRectangle) {
    // The outline is 4 wide and its outer edge lies on the rectangle, so its left side covers x
    // from 10 to 14.
    painter().rect_stroke({{10, 10}, {50, 40}}, Rounding::same(6), {4, Color::white()});
    // Anti-aliasing may reach one point further; a centred stroke would reach three.
    const Rect painted = vertex_bounds(list.list());
    EXPECT_GE(painted.min.x, 9 - 0.01f);
    EXPECT_GE(painted.min.y, 9 - 0.01f);
    EXPECT_LE(painted.max.x, 51 + 0.01f);
    EXPECT_LE(painted.max.y, 41 + 0.01f);
}

TEST_F(PainterTest, ShapesCarryTheirClipRectangle) {
    painter().with_clip({{0, 0}, {20, 20}}).rect_filled({{5, 5}, {100, 100}}, {}, Color::black());
    // ImGui may leave an empty command at the end of the list once the clip rectangle changes
    // again. In that case the shape is in the command before it.
    const ImDrawCmd& last = list.list().CmdBuffer.back().ElemCount > 0
                                ? list.list().CmdBuffer.back()
                                : list.list().CmdBuffer[list.list().CmdBuffer.Size - 2];
    // ImGui keeps a clip rectangle as min x, min y, max x, max y, so z and w are the right and
    // bottom edges.
    EXPECT_EQ(last.ClipRect.z, 20);
    EXPECT_EQ(last.ClipRect.w, 20);
}

// Rectangles wholly outside the clip, their fringe included, add no vertices; one whose fringe
// alone reaches into the clip is painted as before.
TEST_F(PainterTest, RectanglesOutsideTheClipAddNothingButAFringeReachingInIsPainted) {
    // The clip spans y from 100 to 200. A bottom edge at 99.5 stays outside it by half a point,
    // which the fringe bridges, while one at 90 is too far away for that.
    const Painter clipped = painter().with_clip({{0, 100}, {400, 200}});
    struct Case {
        const char* what;
        Rect rect;
        bool painted;
    };
    const Case cases[] = {
        {"far below", {{10, 5000}, {300, 5040}}, false},
        {"above", {{10, 20}, {300, 90}}, false},
        {"right of it", {{420, 120}, {500, 140}}, false},
        {"its fringe alone inside", {{10, 60}, {300, 99.5f}}, true},
        {"across its edge", {{10, 150}, {300, 260}}, true},
    };
    for (const Case& c : cases) {
        for (const bool stroke : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (stroke ? ", stroked" : ", filled"));
            // The check is whether the list has any vertices, so each case has to start from an
            // empty one. The clipped painter keeps working, as it points to the same list.
            list.reset({{0, 0}, {400, 300}});
            if (stroke) {
                clipped.rect_stroke(c.rect, Rounding::same(4), {1, Color::white()});
            } else {
                clipped.rect_filled(c.rect, Rounding::same(4), Color::white());
            }
            EXPECT_EQ(list.list().VtxBuffer.Size > 0, c.painted);
        }
    }
}

TEST_F(PainterTest, PerCornerRoundingLeavesSquareCornersSharp) {
    painter().rect_filled({{0, 0}, {40, 40}}, {.nw = 10, .ne = 0, .sw = 0, .se = 10},
                          Color::white());
    bool has_ne_corner = false, has_nw_corner = false;
    for (const ImDrawVert& v : list.list().VtxBuffer) {
        // Only visible vertices count; a transparent fringe vertex near a corner says nothing
        // about the shape's own outline.
        if (((v.col >> IM_COL32_A_SHIFT) & 0xFF) == 0) continue;
        has_ne_corner |= (Vec2{v.pos.x, v.pos.y} - Vec2{40, 0}).length() < 1;
        // With a radius of 10 the arc's nearest point to the corner is about 4.1 away (the root of
        // 200, less 10), well beyond the limit of 1. A square corner has a vertex within it.
        has_nw_corner |= (Vec2{v.pos.x, v.pos.y} - Vec2{0, 0}).length() < 1;
    }
    EXPECT_TRUE(has_ne_corner);
    EXPECT_FALSE(has_nw_corner);
}

TEST_F(PainterTest, APillsFillCoversEachPointOnce) {
    // The radius is half the height: the arcs of each end meet with no straight side between.
    // A point given twice would turn a triangle over, and a translucent fill would show the
    // overlap as a dark line.
    painter().rect_filled({{10, 10}, {110, 32}}, Rounding::same(11), Color::white());
    const ImDrawList& l = list.list();
    int forward = 0, backward = 0;
    for (int i = 0; i + 2 < l.IdxBuffer.Size; i += 3) {
        const ImVec2 a = l.VtxBuffer[l.IdxBuffer[i]].pos;
        const ImVec2 b = l.VtxBuffer[l.IdxBuffer[i + 1]].pos;
        const ImVec2 c = l.VtxBuffer[l.IdxBuffer[i + 2]].pos;
        // The cross product is twice the triangle's signed area, and its sign tells which way the
        // triangle turns. The small threshold below leaves out triangles with practically no area,
        // whose sign is only rounding.
        const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (area > 1e-3f) ++forward;
        if (area < -1e-3f) ++backward;
    }
    // Either direction will do, as long as the triangles do not mix them.
    EXPECT_TRUE(forward == 0 || backward == 0) << forward << " and " << backward;
}

TEST_F(PainterTest, ReservedSlotIsPaintedBehindLaterShapes) {
    Painter p = painter();
    // The slot takes its place in the list before the white rectangle is added. Filling it later
    // writes into those vertices, so the red is still drawn first and lies behind.
    Slot slot = p.reserve_slot();
    p.rect_filled({{10, 10}, {20, 20}}, {}, Color::white());
    p.fill_slot(slot, {{0, 0}, {30, 30}}, Color::rgb(200, 0, 0));
    const ImDrawVert& first = list.list().VtxBuffer[int(slot.vertex)];
    EXPECT_EQ(first.col, IM_COL32(200, 0, 0, 255));
    EXPECT_EQ(first.pos.x, 0);
    // The third vertex of the slot is the corner opposite the first, so together the two show the
    // rectangle's extent.
    EXPECT_EQ(list.list().VtxBuffer[int(slot.vertex) + 2].pos.x, 30);
}

// The colours of the triangles in the order they are drawn, each run of one colour once.
std::vector<ImU32> colours_in_drawing_order(const ImDrawList& list) {
    // Follows the commands and their indices rather than the vertex buffer, because moving a shape
    // beneath another may change the order of drawing without moving its vertices.
    std::vector<ImU32> colours;
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        for (unsigned i = 0; i < cmd.ElemCount; ++i) {
            const ImDrawIdx index = list.IdxBuffer[int(cmd.IdxOffset + i)];
            // An index is relative to its command's vertex offset, so both are needed to reach the
            // vertex.
            const ImU32 colour = list.VtxBuffer[int(cmd.VtxOffset + index)].col;
            // Only neighbouring repeats are merged. A colour that comes back after another is
            // listed again, so a shape drawn in two separate places would show.
            if (colours.empty() || colours.back() != colour) colours.push_back(colour);
        }
    }
    return colours;
}

TEST_F(PainterTest, UnderlaysPaintBeneathTheirContentAndNest) {
    Painter p = painter();
    const Color red = Color::rgb(200, 0, 0), green = Color::rgb(0, 200, 0),
                blue = Color::rgb(0, 0, 200), grey = Color::rgb(90, 90, 90);
    {
        // The scopes set the nesting: inner and unused end before outer does. The calls paint red,
        // green, grey and blue in that order, while the result must be blue, green, red, grey.
        // Green goes beneath red only, and blue beneath everything painted since outer began.
        Underlay outer = p.underlay();
        {
            Underlay inner = p.underlay();
            p.rect_filled({{10, 10}, {20, 20}}, {}, red);
            inner.paint_beneath([&] { p.rect_filled({{5, 5}, {25, 25}}, {}, green); });
        }
        {
            Underlay unused = p.underlay();  // ends with nothing beneath
            p.rect_filled({{30, 10}, {40, 20}}, {}, grey);
        }
        outer.paint_beneath([&] { p.rect_filled({{0, 0}, {50, 30}}, {}, blue); });
    }
    EXPECT_EQ(colours_in_drawing_order(list.list()),
              (std::vector<ImU32>{to_im(blue), to_im(green), to_im(red), to_im(grey)}));
}

TEST_F(PainterTest, GradientHasItsCornerColoursAndNothingOutsideTheClip) {
    const Color tl = Color::rgb(255, 0, 0), tr = Color::rgb(0, 255, 0), bl = Color::rgb(0, 0, 255),
                br = Color::rgb(255, 255, 255);
    // The list is not reset between the two gradients, so the final count of 4 also relies on this
    // clipped one adding nothing.
    painter().with_clip({{200, 200}, {300, 300}}).gradient_rect({{0, 0}, {50, 50}}, tl, tr, bl, br);
    EXPECT_EQ(list.list().VtxBuffer.Size, 0);
    painter().gradient_rect({{0, 0}, {50, 50}}, tl, tr, bl, br);
    for (const ImDrawVert& v : list.list().VtxBuffer) {
        // The rectangle starts at the origin, so a zero coordinate means the top or the left edge,
        // and the pair picks the corner.
        const ImU32 expected = v.pos.y == 0 ? (v.pos.x == 0 ? to_im(tl) : to_im(tr))
                                            : (v.pos.x == 0 ? to_im(bl) : to_im(br));
        EXPECT_EQ(v.col, expected) << v.pos.x << "," << v.pos.y;
    }
    EXPECT_EQ(list.list().VtxBuffer.Size, 4);
}

TEST(Bezier, FlatteningStaysWithinTolerance) {
    const Vec2 p0{0, 0}, p1{0, 100}, p2{100, 100}, p3{100, 0};
    const auto points = flatten_cubic(p0, p1, p2, p3, 0.5f);
    // A lower bound on the points keeps the curve from being passed off as a few long segments.
    ASSERT_GE(points.size(), 8u);
    EXPECT_EQ(points.front(), p0);
    EXPECT_EQ(points.back(), p3);
    for (int i = 0; i <= 100; ++i) {
        const float t = i / 100.0f, u = 1 - t;
        // The cubic in its Bernstein form, evaluated at 101 evenly spaced parameters and compared
        // with the polyline. It depends on nothing the flattening computes.
        const Vec2 on =
            p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
        EXPECT_LE(distance_to_polyline(points, on), 0.5f);
    }
    // At t = 0.5 the curve peaks at (50, 75), so a point 10 above that must measure about 10. This
    // checks the distance function itself, which could otherwise pass the loop by returning too
    // little.
    EXPECT_NEAR(distance_to_polyline(points, {50, 75 + 10}), 10, 0.6f);
}

TEST(Textures, BleedingColoursTransparentTexelsAndKeepsAlpha) {
    // One visible texel at the left and four transparent ones. The colour moves one texel a pass,
    // so the last is reached in the fourth pass.
    Image image = Image::filled(5, 1, 0, 0, 0, 0);
    std::copy_n(std::array<std::uint8_t, 4>{250, 100, 0, 255}.data(), 4, image.pixel(0, 0));
    bleed_into_transparent(image);
    for (int x = 1; x < 5; ++x) {
        EXPECT_EQ(image.pixel(x, 0)[0], 250);
        EXPECT_EQ(image.pixel(x, 0)[1], 100);
        EXPECT_EQ(image.pixel(x, 0)[3], 0);
    }
}

// The bleeding by its definition: every pass looks at every transparent texel and gives those
// beside a texel known before the pass their known neighbours' mean; after 16 passes the rest
// take the mean of the visible texels.
Image bled_pass_by_pass(Image image) {
    // The image is taken by value, so the caller's copy stays untouched and can be given to the
    // real function afterwards.
    const int w = image.width, h = image.height;
    std::vector<char> known(std::size_t(w) * h);
    long sum[3] = {0, 0, 0};
    long visible = 0;
    for (int i = 0; i < w * h; ++i) {
        known[i] = image.rgba[i * 4 + 3] != 0;
        if (!known[i]) continue;
        for (int c = 0; c < 3; ++c) sum[c] += image.rgba[i * 4 + c];
        ++visible;
    }
    // With nothing visible there is no colour to spread, and the mean at the end would divide by
    // zero.
    if (visible == 0) return image;
    for (int pass = 0; pass < 16; ++pass) {
        std::vector<int> ring;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (known[y * w + x]) continue;
                int total[3] = {0, 0, 0}, count = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        // The texel itself is among the nine positions visited, but it is not
                        // known yet, so this test skips it as well as those beyond the edges.
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || !known[ny * w + nx]) continue;
                        for (int c = 0; c < 3; ++c) total[c] += image.pixel(nx, ny)[c];
                        ++count;
                    }
                }
                if (count == 0) continue;
                // Integer division rounds down: neighbours of 250 and 101 give 351 / 2 = 175. The
                // real function has to round in the same way, since the results are compared byte
                // for byte.
                for (int c = 0; c < 3; ++c) image.pixel(x, y)[c] = std::uint8_t(total[c] / count);
                ring.push_back(y * w + x);
            }
        }
        // New texels become known only after the whole pass. Marking them at once would let a
        // colour run along a row within a single pass, in the direction of the scan.
        for (int i : ring) known[i] = 1;
    }
    for (int i = 0; i < w * h; ++i) {
        if (known[i]) continue;
        // The sums were taken before the first pass, so this mean covers only the texels that were
        // visible to begin with.
        for (int c = 0; c < 3; ++c) image.rgba[i * 4 + c] = std::uint8_t(sum[c] / visible);
    }
    return image;
}

TEST(Textures, BleedingEqualsItsPassByPassDefinition) {
    // The fixed seed gives the same images in every run, so a failure can be repeated.
    std::mt19937 random(72);
    struct Case {
        int width, height;
        int visible_percent;
    };
    // Scattered texels, a mostly opaque image with holes, and two texels in a texture too large
    // for the rings to fill.
    for (const Case c : {Case{37, 23, 3}, Case{64, 64, 90}, Case{50, 50, 40}, Case{80, 70, 0}}) {
        Image image = Image::filled(c.width, c.height, 0, 0, 0, 0);
        // Transparent texels get random colours too, so one that the bleeding misses keeps a
        // leftover that the comparison can reveal.
        for (std::uint8_t& byte : image.rgba) byte = std::uint8_t(random());
        for (int i = 0; i < c.width * c.height; ++i) {
            const bool visible = int(random() % 100) < c.visible_percent;
            // Visible alphas run from 1 to 255, because 0 would make the texel transparent again.
            image.rgba[i * 4 + 3] = visible ? std::uint8_t(1 + random() % 255) : 0;
        }
        if (c.visible_percent == 0) {
            image.pixel(3, 4)[3] = 255;
            // Sixteen rings around (20, 30) reach no further than x = 36 and y = 46, so much of
            // the 80 x 70 image is left to the final mean.
            image.pixel(20, 30)[3] = 255;
        }
        const Image expected = bled_pass_by_pass(image);
        bleed_into_transparent(image);
        EXPECT_EQ(image.rgba, expected.rgba) << c.width << " x " << c.height;
    }
}

TEST(Colors, RendererTurnsPremultipliedVerticesStraight) {
    DrawShared shared;
    DrawList list(shared);
    list.reset({{0, 0}, {100, 100}});
    Painter p(&list.list(), {{0, 0}, {100, 100}});
    // Stored premultiplied as (128, 32, 0, 128). Turning it back gives 32 * 255 / 128 = 63.75,
    // which rounds to the 64 it began with.
    p.rect_filled({{0, 0}, {10, 10}}, {}, Color::from_straight(255, 64, 0, 128));
    p.rect_filled({{20, 0}, {30, 10}}, {}, Color::rgb(10, 20, 30));
    premultiplied_to_straight(list.list());
    std::set<ImU32> colours;
    for (const ImDrawVert& v : list.list().VtxBuffer) colours.insert(v.col);
    // The fills, and the anti-aliased fringes that keep their colour at alpha 0.
    EXPECT_TRUE(colours.contains(IM_COL32(255, 64, 0, 128)));
    EXPECT_TRUE(colours.contains(IM_COL32(10, 20, 30, 255)));
    for (ImU32 c : colours) {
        EXPECT_TRUE(c == IM_COL32(255, 64, 0, 128) || c == IM_COL32(10, 20, 30, 255) ||
                    (c >> IM_COL32_A_SHIFT) == 0)
            << std::hex << c;
    }
}

TEST(Colors, StraightInputIsPremultiplied) {
    // 100 * 128 / 255 is about 50.2, stored as 50.
    EXPECT_EQ(Color::from_straight(255, 100, 0, 128), (Color{128, 50, 0, 128}));
    // The factor scales all four channels, alpha included: 255 * 0.5 = 127.5 is rounded up to 128.
    EXPECT_EQ(Color::rgb(10, 20, 30).gamma_multiply(0.5f), (Color{5, 10, 15, 128}));
}

}  // namespace
}  // namespace gui
