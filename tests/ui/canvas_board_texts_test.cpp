// The texts a board paints: each at the size and width asked is what laying it out afresh gives,
// while those laid out earlier in the same painting stay as they were (a text shown at two widths,
// one card cut by the view's edge); at a later painting a text at a new size is laid out again in
// the memory of its last size, also when the paintings between did not show it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app_canvas_views.h"
#include "canvas_fixture.h"
#include "gui/widgets/widgets_text.h"

namespace {

bool same_glyphs(const gui::Row& a, const gui::Row& b) {
    if (a.top != b.top || a.bottom != b.bottom || a.left != b.left || a.right != b.right ||
        a.glyphs.size() != b.glyphs.size() || a.ink.size() != b.ink.size()) {
        return false;
    }
    for (std::size_t g = 0; g < a.glyphs.size(); ++g) {
        const gui::Glyph& x = a.glyphs[g];
        const gui::Glyph& y = b.glyphs[g];
        if (x.chr != y.chr || x.x != y.x || x.advance != y.advance || x.baseline != y.baseline ||
            x.glyph_index != y.glyph_index || x.face != y.face) {
            return false;
        }
    }
    return true;
}

bool same_layout(const gui::Galley& a, const gui::Galley& b) {
    if (a.rect() != b.rect() || a.row_count() != b.row_count()) return false;
    for (std::size_t r = 0; r < a.row_count(); ++r) {
        if (a.row(r).top() != b.row(r).top() || !same_glyphs(*a.row(r).row, *b.row(r).row)) {
            return false;
        }
    }
    return true;
}

struct Ask {
    std::string_view text;
    float size = 0;
    float width = 0;
};

TEST_F(CanvasFixture, BoardTextsAreWhatLayingThemOutAfreshGivesAtEachSizeAndWidth) {
    constexpr std::string_view SAME = "o mesmo texto em dois cartões";
    constexpr std::string_view OTHER = "outro\ncom duas linhas e mais palavras";
    const std::vector<std::vector<Ask>> paintings = {
        {{SAME, 15, 180}, {SAME, 15, 130}, {SAME, 15, 180}, {OTHER, 15, 100}},
        {{SAME, 16.5f, 198}, {SAME, 16.5f, 143}, {OTHER, 16.5f, 110}},  // a zoom
        {{SAME, 16.5f, 198}, {OTHER, 8, 60}},                           // the cut card gone
        {{OTHER, 8, 60}, {SAME, 2.25f, 27}, {SAME, 2.25f, 20}, {SAME, 60, 720}},
        {{SAME, 60, 720}},
        {{OTHER, 15, 100}, {OTHER, 15, gui::UNLIMITED_WIDTH}},
        {{SAME, 30, 360}},  // shown again after a painting without it
        {{SAME, 30, 360}},
        {{SAME, 30, 360}, {OTHER, 16.5f, 110}},  // and after two
    };
    gui::TextEngine& engine = gui::text_engine(context);
    app::BoardTexts texts;
    for (std::size_t p = 0; p < paintings.size(); ++p) {
        std::vector<const gui::Galley*> laid;
        for (const Ask& ask : paintings[p]) {
            laid.push_back(
                &texts.laid_out(context, ask.text, gui::FontId{ask.size, {}}, ask.width));
        }
        // Only once the painting asked for all of them: none was laid out again in another's
        // place.
        for (std::size_t i = 0; i < laid.size(); ++i) {
            const Ask& ask = paintings[p][i];
            SCOPED_TRACE(testing::Message() << "painting " << p << ", " << ask.text << " at "
                                            << ask.size << ", " << ask.width << " wide");
            const gui::GalleyRef fresh = gui::layout(
                engine.fonts(),
                gui::LayoutJob::single_section(std::string(ask.text),
                                               gui::TextFormat::simple({ask.size, {}}), ask.width),
                context.input().pixels_per_point);
            EXPECT_TRUE(same_layout(*laid[i], *fresh));
        }
        texts.sweep();
    }
}

}  // namespace
