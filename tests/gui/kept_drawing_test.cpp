#include "gui/core/kept_drawing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace gui {
namespace {

// What a list draws, triangle by triangle, whatever commands carry them.
struct Corner {
    ImVec4 clip;
    ImTextureID texture;
    ImDrawVert vertex;
    bool operator==(const Corner& o) const {
        return std::memcmp(&clip, &o.clip, sizeof clip) == 0 && texture == o.texture &&
               std::memcmp(&vertex, &o.vertex, sizeof vertex) == 0;
    }
};

std::vector<Corner> drawn(const ImDrawList& list) {
    std::vector<Corner> corners;
    for (const ImDrawCmd& command : list.CmdBuffer) {
        for (unsigned i = 0; i < command.ElemCount; ++i) {
            const unsigned vertex = command.VtxOffset + list.IdxBuffer[command.IdxOffset + i];
            corners.push_back({command.ClipRect, command.TextureId, list.VtxBuffer[vertex]});
        }
    }
    return corners;
}

constexpr Rect SCREEN{{0, 0}, {800, 600}};

void before(const Painter& p) {
    p.with_clip({{0, 0}, {300, 300}}).rect_filled({{0, 0}, {500, 500}}, {}, Color::rgb(9, 9, 9));
}
void shapes(const Painter& p) {
    p.rect_filled({{10, 10}, {90, 60}}, Rounding::same(6), Color::rgb(200, 10, 10));
    p.with_clip({{0, 0}, {50, 50}}).circle_filled({40, 40}, 20, Color::rgb(10, 200, 10));
    p.cubic_bezier({0, 0}, {100, 0}, {0, 100}, {100, 100}, {2, Color::white()});
    p.image(TextureId{7}, {{100, 100}, {200, 180}}, {{0, 0}, {1, 1}});
    p.rect_stroke({{120, 20}, {220, 90}}, Rounding::same(4), {1.5f, Color::rgb(1, 2, 3)});
}
// More vertices than 16-bit indices reach, so the commands count them from offsets.
void many_shapes(const Painter& p) {
    for (int i = 0; i < 3000; ++i) {
        p.circle_filled({float(i % 700), float(i / 7)}, 6, Color::rgb(i % 255, 0, 0));
    }
}
void after(const Painter& p) {
    p.rect_filled({{5, 5}, {600, 400}}, {}, Color::rgb(0, 0, 200));
    p.image(TextureId{8}, {{0, 0}, {10, 10}}, {{0, 0}, {1, 1}});
}

// A list as the frame paints it, with `drawing` in the middle, painted there or copied in.
std::vector<Corner> frame(DrawShared& shared, void (*drawing)(const Painter&), bool copied) {
    DrawList list(shared);
    list.reset(SCREEN);
    const Painter live(&list.list(), SCREEN);
    before(live);
    if (copied) {
        DrawList kept(shared);
        kept.reset(SCREEN);
        drawing(Painter(&kept.list(), SCREEN));
        append_drawing(list.list(), kept.list());
    } else {
        drawing(live);
    }
    after(live);
    return drawn(list.list());
}

TEST(KeptDrawing, ACopiedDrawingDrawsWhatPaintingItInPlaceDraws) {
    DrawShared shared;
    for (auto* drawing : {&shapes, &many_shapes}) {
        const std::vector<Corner> painted = frame(shared, drawing, false);
        const std::vector<Corner> copied = frame(shared, drawing, true);
        ASSERT_EQ(painted.size(), copied.size());
        EXPECT_TRUE(painted == copied);
    }
}

TEST(KeptDrawing, PaintsLiveThenRecordsThenOnlyCopiesWhileItsKeyAndListHold) {
    DrawShared shared;
    KeptDrawing<std::string> kept;
    DrawList list(shared);
    using Mode = KeptDrawing<std::string>::Mode;
    const auto step = [&](const std::string& key, Rect clip) {
        list.reset(SCREEN);
        const Painter live = Painter(&list.list(), SCREEN).with_clip(clip);
        const Mode mode = kept.begin(key, live, shared);
        if (mode != Mode::Kept) shapes(kept.painter(live));
        kept.place(live);
        return std::tuple{mode, drawn(list.list())};
    };
    const Rect clip{{0, 0}, {400, 300}};
    const auto [first, painted] = step("a", clip);
    EXPECT_EQ(first, Mode::Live);
    const auto [second, recorded] = step("a", clip);
    EXPECT_EQ(second, Mode::Recording);
    const auto [third, copied] = step("a", clip);
    EXPECT_EQ(third, Mode::Kept);
    EXPECT_TRUE(painted == recorded);
    EXPECT_TRUE(painted == copied);

    EXPECT_EQ(std::get<0>(step("b", clip)), Mode::Live) << "another key";
    EXPECT_EQ(std::get<0>(step("b", clip)), Mode::Recording);
    EXPECT_EQ(std::get<0>(step("b", {{0, 0}, {300, 300}})), Mode::Live) << "another clip";
    step("b", clip);
    step("b", clip);
    kept.forget();
    EXPECT_EQ(std::get<0>(step("b", clip)), Mode::Live) << "forgotten";
}

}  // namespace
}  // namespace gui
