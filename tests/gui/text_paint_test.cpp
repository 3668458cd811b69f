// Painting laid-out text into a draw list, and the glyph atlas behind it, without a window.
#include <gtest/gtest.h>

#include <cmath>

#include "gui/text/text_paint.h"

namespace {

using gui::Color;
using gui::FontFamily;
using gui::FontId;
using gui::LayoutJob;
using gui::TextFormat;

// Runs layout and painting with no window: glyph textures go to a recorder and geometry to a draw
// list that each test reads back. The constructor connects the atlas to the recorder and resets
// the list to an 800 by 600 area before any painting.
struct TextPainting : ::testing::Test {
    TextPainting() {
        fonts.atlas().set_textures(&textures);
        list.reset({{0, 0}, {800, 600}});
    }

    gui::Painter painter(gui::Rect clip = {{0, 0}, {800, 600}}) {
        return gui::Painter(&list.list(), clip);
    }
    // Adds up ElemCount, which ImGui counts in indices, so a quad gives 6 rather than its 4
    // vertices. Commands on the white texture, which plain fills use, are left out.
    std::size_t atlas_vertices() const {
        std::size_t count = 0;
        for (const ImDrawCmd& cmd : list.list().CmdBuffer) {
            if (cmd.TextureId != shared.white_texture()) count += cmd.ElemCount;
        }
        return count;
    }

    // Stays above `fonts`: members are destroyed in reverse order, and the atlas is given this
    // object's address.
    gui::RecordingTextures textures;
    gui::Fonts fonts;
    gui::DrawShared shared;
    gui::DrawList list{shared};
};

TEST_F(TextPainting, GlyphsGoOnWholePixelsWithTheFallbackColour) {
    const auto galley =
        gui::layout(fonts, LayoutJob::single_section("Ab", TextFormat::simple({15.3f, {}})), 1.5f);
    // At 1.5 pixels per point this origin is at pixel (15.45, 31.05), off the grid on both axes,
    // so whole-pixel corners can only come from snapping.
    gui::paint_text(painter(), fonts, *galley,
                    {{10.3f, 20.7f}, Color::rgb(200, 10, 10), 0.5f, 1.5f});

    ASSERT_EQ(atlas_vertices(), 12u);  // two quads
    const ImDrawList& l = list.list();
    for (const ImDrawVert& v : l.VtxBuffer) {
        EXPECT_NEAR(v.pos.x * 1.5f, std::round(v.pos.x * 1.5f), 1e-3f);
        EXPECT_NEAR(v.pos.y * 1.5f, std::round(v.pos.y * 1.5f), 1e-3f);
        // The format names no colour, so the fallback passed to paint_text applies, dimmed by the
        // 0.5 opacity.
        EXPECT_EQ(v.col, gui::to_im(Color::rgb(200, 10, 10).gamma_multiply(0.5f)));
    }
}

TEST_F(TextPainting, AGlyphRepeatedAtTwoSizesTakesEachSizesRaster) {
    LayoutJob job;
    job.append("MMM", 0, TextFormat::simple({10, {}}));
    job.append("MMM", 0, TextFormat::simple({30, {}}));
    // Going back to size 10 after 30 shows that quads 6 and 7 don't keep the raster of the run
    // before them.
    job.append("MM", 0, TextFormat::simple({10, {}}));
    const auto galley = gui::layout(fonts, job, 1.0f);
    gui::paint_text(painter(), fonts, *galley, {{0, 0}, Color::white(), 1.0f, 1.0f});

    const ImDrawList& l = list.list();
    ASSERT_EQ(l.VtxBuffer.Size, 8 * 4);
    // Corners 0 and 2 of a quad are diagonal, so their y difference is its height.
    const auto height = [&](int quad) {
        return l.VtxBuffer[quad * 4 + 2].pos.y - l.VtxBuffer[quad * 4].pos.y;
    };
    const float small = height(0);
    const float large = height(3);
    // The sizes are 3 to 1; 2.5 leaves room for rounding to whole pixels.
    EXPECT_GT(large, small * 2.5f);
    for (const int quad : {1, 2, 6, 7}) EXPECT_EQ(height(quad), small) << quad;
    for (const int quad : {4, 5}) EXPECT_EQ(height(quad), large) << quad;
}

TEST_F(TextPainting, BackgroundsUnderGlyphsStrokesOverThemItalicsSkewed) {
    TextFormat format = TextFormat::simple({20, {}}, Color::black());
    format.background = Color::rgb(255, 255, 0);
    format.underline = {1.0f, Color::rgb(0, 0, 255)};
    format.italics = true;
    const auto galley = gui::layout(fonts, LayoutJob::single_section("l", format), 1.0f);
    gui::paint_text(painter(), fonts, *galley, {{0, 0}, Color::white(), 1.0f, 1.0f});

    const ImDrawList& l = list.list();
    // Vertices are in paint order, four to a quad: 0 to 3, 4 to 7 and 8 to 11.
    ASSERT_EQ(l.VtxBuffer.Size, 12);  // background, glyph, underline
    EXPECT_EQ(l.VtxBuffer[0].col, gui::to_im(Color::rgb(255, 255, 0)));
    EXPECT_EQ(l.VtxBuffer[4].col, gui::to_im(Color::black()));
    EXPECT_EQ(l.VtxBuffer[8].col, gui::to_im(Color::rgb(0, 0, 255)));
    // The glyph's top edge leans right of its bottom edge.
    EXPECT_GT(l.VtxBuffer[4].pos.x, l.VtxBuffer[7].pos.x);
    EXPECT_GT(l.VtxBuffer[8].pos.y, l.VtxBuffer[4].pos.y);  // underline below the top
}

TEST_F(TextPainting, OnlyRowsInsideTheClipArePainted) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "linha\n";
    const auto galley =
        gui::layout(fonts, LayoutJob::single_section(text, TextFormat::simple({14, {}})), 1.0f);
    const float row = galley->row(0).rect().height();
    // The clip is three rows tall but need not start on a row's edge, so it can touch a fourth,
    // partly visible row.
    gui::paint_text(painter({{0, 100}, {800, 100 + 3 * row}}), fonts, *galley,
                    {{0, 0}, Color::white(), 1.0f, 1.0f});
    EXPECT_LE(atlas_vertices(), 5u * 6u * 5u);  // at most five rows of five glyphs
    EXPECT_GE(atlas_vertices(), 3u * 6u * 5u);
}

TEST_F(TextPainting, InvisibleAndTransparentGlyphsDrawNothing) {
    // An explicit transparent colour must not be replaced by the white fallback given below.
    TextFormat hidden = TextFormat::simple({14, {}}, Color::transparent());
    LayoutJob job;
    job.append("**", 0, hidden);
    job.append("\xF0\x9F\xA5\xB0", 0, TextFormat::simple({14, {}}));  // no face has it
    const auto galley = gui::layout(fonts, job, 1.0f);
    gui::paint_text(painter(), fonts, *galley, {{0, 0}, Color::white(), 1.0f, 1.0f});
    EXPECT_EQ(list.list().VtxBuffer.Size, 0);
}

TEST_F(TextPainting, AtlasUploadsWhatPaintingRasterised) {
    const auto galley =
        gui::layout(fonts, LayoutJob::single_section("Olá", TextFormat::simple({30, {}})), 1.0f);
    gui::paint_text(painter(), fonts, *galley, {{0, 0}, Color::white(), 1.0f, 1.0f});
    fonts.atlas().upload();
    ASSERT_EQ(textures.entries().size(), 1u);
    const gui::Image& page = textures.entries().begin()->second.image;
    int covered = 0;
    // Bytes 3, 7, 11 and so on are alpha; this counts pixels more than half covered.
    for (std::size_t i = 3; i < page.rgba.size(); i += 4) covered += page.rgba[i] > 128;
    EXPECT_GT(covered, 100);
    EXPECT_EQ(fonts.atlas().glyph_count(), 3u);
}

TEST(FontAtlas, OverBudgetDropsEveryRasterAtTheNextFrame) {
    gui::Fonts fonts;
    const auto& glyph = fonts.glyph(FontFamily::proportional(), U'W');
    // Each new size needs its own raster, so one letter fills pages until there are five.
    for (float size = 100; fonts.atlas().page_count() <= 4; size += 7) {
        fonts.glyph_image(glyph, size);
    }
    EXPECT_TRUE(fonts.atlas().over_budget());
    fonts.begin_frame();
    EXPECT_EQ(fonts.atlas().page_count(), 1);
    EXPECT_EQ(fonts.atlas().glyph_count(), 0u);
    // The source fetched before the drop still works, and its raster is made again on demand.
    EXPECT_GT(fonts.glyph_image(glyph, 40).width, 0);
}

}  // namespace
