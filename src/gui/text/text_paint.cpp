#include "gui/text/text_paint.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "gui/core/round.h"

namespace gui {

namespace {

constexpr float ITALIC_SLANT = 0.2f;        // horizontal shift per unit of height above the pen
constexpr float UNDERLINE_DROP = 0.12f;     // below the baseline, in font sizes
constexpr float STRIKETHROUGH_RISE = 0.3f;  // above the baseline, in font sizes

float snap(float points, float pixels_per_point) {
    return round_to_whole(points * pixels_per_point) / pixels_per_point;
}

// The room a run of glyphs spans from left to right.
struct Span {
    float left = 0.0f, right = 0.0f;
};

// Calls `visit(first, last, span)` for each run of consecutive glyphs of one section in a row.
template <class Visit>
void for_each_run(const Row& row, Visit&& visit) {
    std::size_t first = 0;
    for (std::size_t i = 1; i <= row.glyphs.size(); ++i) {
        if (i == row.glyphs.size() || row.glyphs[i].section != row.glyphs[first].section) {
            const Glyph& last = row.glyphs[i - 1];
            Span span{row.glyphs[first].x, last.x + last.advance};
            if (row.right_to_left) {
                for (std::size_t k = first; k < i; ++k) {
                    span.left = std::min(span.left, row.glyphs[k].x);
                    span.right = std::max(span.right, row.glyphs[k].x + row.glyphs[k].advance);
                }
            }
            visit(row.glyphs[first], last, span);
            first = i;
        }
    }
}

class TextPainter {
public:
    TextPainter(const Painter& painter, Fonts& fonts, const Galley& galley, const TextPaint& paint)
        : painter_(painter),
          fonts_(fonts),
          galley_(galley),
          paint_(paint),
          ppp_(paint.pixels_per_point > 0 ? paint.pixels_per_point : 1.0f) {}

    void run() {
        const Rect clip = painter_.clip_rect();
        const float y_min = clip.min.y - paint_.position.y;
        const float y_max = clip.max.y - paint_.position.y;
        ImDrawList* list = painter_.draw_list();
        list->PushClipRect(to_im(clip.min), to_im(clip.max), true);
        galley_.for_each_row(
            y_min, y_max, [&](const auto& placed, const RowRef& row) { backgrounds(placed, row); });
        galley_.for_each_row(y_min, y_max,
                             [&](const auto& placed, const RowRef& row) { glyphs(placed, row); });
        if (texture_pushed_) list->PopTextureID();
        galley_.for_each_row(y_min, y_max,
                             [&](const auto& placed, const RowRef& row) { strokes(placed, row); });
        list->PopClipRect();
    }

private:
    Color faded(Color c) const { return c.gamma_multiply(paint_.opacity); }

    void backgrounds(const Galley::Placed& placed, const RowRef& row) {
        for_each_run(*row.row, [&](const Glyph& first, const Glyph&, Span span) {
            const Color fill = faded(galley_.format(placed, first).background);
            if (fill.is_transparent()) return;
            const Vec2 origin = paint_.position;
            painter_.rect_filled(
                {origin + Vec2{span.left, row.top()}, origin + Vec2{span.right, row.bottom()}},
                Rounding{}, fill);
        });
    }

    // What depends on the format only is worked out once for each run of one section.
    void glyphs(const Galley::Placed& placed, const RowRef& row) {
        bool page_missing = false;
        for_each_run(*row.row, [&](const Glyph& first, const Glyph& last, Span) {
            if (page_missing) return;
            const std::optional<Run> run = run_of(galley_.format(placed, first));
            if (!run) return;
            for (const Glyph* glyph = &first; glyph <= &last && !page_missing; ++glyph) {
                if (glyph->visible) {
                    page_missing = !quad(glyph->source(), glyph->x, glyph->baseline, row, *run);
                }
            }
        });
        for (const Ink& ink : row.row->ink) {
            if (page_missing) return;
            const std::optional<Run> run = run_of(placed.paragraph->sections[ink.section].format);
            if (run) page_missing = !quad(ink.source(), ink.x, ink.baseline, row, *run);
        }
    }

    struct Run {
        float pixel_size;
        float slant;
        ImU32 color;
    };

    std::optional<Run> run_of(const TextFormat& format) const {
        const Color color = faded(format.color.value_or(paint_.fallback));
        if (color.is_transparent()) return std::nullopt;
        return Run{format.font.size * ppp_, format.italics ? ITALIC_SLANT : 0.0f, to_im(color)};
    }

    // The raster of a glyph at a size, looked up in the atlas once for each text: a text uses
    // few distinct glyphs, and the atlas keeps its rasters in place until the next frame begins.
    const AtlasGlyph& raster(const GlyphSource& source, float pixel_size) {
        const std::uint64_t key =
            std::uint64_t{source.visible} << 48 | std::uint64_t{source.face} << 32 | source.glyph;
        Recent& slot = recent_[(source.glyph + source.face * 7u) % recent_.size()];
        if (slot.key != key || slot.pixel_size != pixel_size) {
            slot = {key, pixel_size, &fonts_.glyph_image(source, pixel_size)};
        }
        return *slot.image;
    }

    // False when the glyph's atlas page has no texture: the rest of the row is left out.
    bool quad(const GlyphSource& source, float x, float baseline, const RowRef& row,
              const Run& run) {
        const AtlasGlyph& image = raster(source, run.pixel_size);
        if (image.width == 0) return true;
        if (!texture_pushed_ || image.page != current_page_) {
            const std::optional<TextureId> texture = fonts_.atlas().texture(image.page);
            if (!texture) return false;
            ImDrawList* list = painter_.draw_list();
            if (!texture_pushed_ || *texture != current_) {
                if (texture_pushed_) list->PopTextureID();
                list->PushTextureID(to_im(*texture));
                texture_pushed_ = true;
                current_ = *texture;
            }
            current_page_ = image.page;
        }
        // The pen sits on a whole pixel; the raster's offsets are whole pixels too.
        const float pen_x = round_to_whole((paint_.position.x + x) * ppp_);
        const float pen_y = round_to_whole((paint_.position.y + row.top() + baseline) * ppp_);
        const float x0 = (pen_x + image.left) / ppp_, x1 = x0 + image.width / ppp_;
        const float y0 = (pen_y + image.top) / ppp_, y1 = y0 + image.height / ppp_;
        const float top_shift = run.slant * (pen_y / ppp_ - y0);
        const float bottom_shift = run.slant * (pen_y / ppp_ - y1);
        ImDrawList* list = painter_.draw_list();
        list->PrimReserve(6, 4);
        list->PrimQuadUV({x0 + top_shift, y0}, {x1 + top_shift, y0}, {x1 + bottom_shift, y1},
                         {x0 + bottom_shift, y1}, image.uv_min, {image.uv_max.x, image.uv_min.y},
                         image.uv_max, {image.uv_min.x, image.uv_max.y}, run.color);
        return true;
    }

    void strokes(const Galley::Placed& placed, const RowRef& row) {
        for_each_run(*row.row, [&](const Glyph& first, const Glyph&, Span span) {
            const TextFormat& format = galley_.format(placed, first);
            const float baseline = paint_.position.y + row.top() + first.baseline;
            const float size = format.font.size;
            line(format.underline, span, baseline + UNDERLINE_DROP * size);
            line(format.strikethrough, span, baseline - STRIKETHROUGH_RISE * size);
        });
    }

    void line(const Stroke& stroke, Span span, float y) {
        if (!stroke.is_visible()) return;
        const Color color = faded(stroke.color);
        const float top = snap(y - stroke.width / 2, ppp_);
        const float height = std::max(stroke.width, 1.0f / ppp_);
        const float x0 = paint_.position.x + span.left, x1 = paint_.position.x + span.right;
        painter_.rect_filled({{x0, top}, {x1, top + height}}, Rounding{}, color);
    }

    struct Recent {
        std::uint64_t key = ~std::uint64_t{0};  // no glyph's
        float pixel_size = 0;
        const AtlasGlyph* image = nullptr;
    };

    const Painter& painter_;
    Fonts& fonts_;
    const Galley& galley_;
    const TextPaint& paint_;
    float ppp_;
    bool texture_pushed_ = false;
    TextureId current_{};
    int current_page_ = -1;  // the atlas page whose texture `current_` is
    std::array<Recent, 32> recent_{};
};

}  // namespace

void paint_text(const Painter& painter, Fonts& fonts, const Galley& galley,
                const TextPaint& paint) {
    TextPainter(painter, fonts, galley, paint).run();
}

}  // namespace gui
