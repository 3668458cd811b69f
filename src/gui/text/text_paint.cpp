#include "gui/text/text_paint.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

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
        // Most texts fill nothing: their rows are not walked for it.
        if (std::ranges::none_of(placed.paragraph->sections, [](const LayoutSection& section) {
                return !section.format.background.is_transparent();
            })) {
            return;
        }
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
            page_missing = !run_quads({&first, &last + 1}, row, *run);
        });
        for (const Ink& ink : row.row->ink) {
            if (page_missing) return;
            const std::optional<Run> run = run_of(placed.paragraph->sections[ink.section].format);
            if (run) page_missing = !ink_quad(ink, row, *run);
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

    // A glyph with a raster to draw, and where its pen stands.
    struct Placement {
        const AtlasGlyph* image;
        float x, baseline;
    };

    // The glyphs of one run: their rasters looked up first, then each stretch on one atlas page
    // written into room reserved for all of it at once. False when a page has no texture: the
    // rest of the row is left out.
    bool run_quads(std::span<const Glyph> glyphs, const RowRef& row, const Run& run) {
        placements_.clear();
        bool page_missing = false;
        int checked_page = texture_pushed_ ? current_page_ : -1;
        for (const Glyph& glyph : glyphs) {
            if (!glyph.visible) continue;
            const AtlasGlyph& image = raster(glyph.source(), run.pixel_size);
            if (image.width == 0) continue;
            if (image.page != checked_page) {
                page_missing = !fonts_.atlas().texture(image.page);
                if (page_missing) break;
                checked_page = image.page;
            }
            placements_.push_back({&image, glyph.x, glyph.baseline});
        }
        ImDrawList* list = painter_.draw_list();
        for (std::size_t start = 0; start < placements_.size();) {
            const int page = placements_[start].image->page;
            std::size_t end = start + 1;
            while (end < placements_.size() && placements_[end].image->page == page) ++end;
            use_page(page);
            const auto count = static_cast<int>(end - start);
            list->PrimReserve(6 * count, 4 * count);
            for (std::size_t i = start; i < end; ++i) {
                const Placement& p = placements_[i];
                write_quad(*list, *p.image, p.x, p.baseline, row, run);
            }
            start = end;
        }
        return !page_missing;
    }

    bool ink_quad(const Ink& ink, const RowRef& row, const Run& run) {
        const AtlasGlyph& image = raster(ink.source(), run.pixel_size);
        if (image.width == 0) return true;
        if (!use_page(image.page)) return false;
        ImDrawList* list = painter_.draw_list();
        list->PrimReserve(6, 4);
        write_quad(*list, image, ink.x, ink.baseline, row, run);
        return true;
    }

    // The raster of a glyph at a size. Rasters stay where the atlas put them until it lets them
    // all go, which moves its generation, so the answers are kept across texts and frames under
    // that generation: the glyphs of one text are mostly those of the text before.
    const AtlasGlyph& raster(const GlyphSource& source, float pixel_size) {
        const std::uint64_t key =
            std::uint64_t{source.visible} << 48 | std::uint64_t{source.face} << 32 | source.glyph;
        RecentRaster& slot = recent_.slots[(source.glyph * 31u + source.face * 7u +
                                            std::bit_cast<std::uint32_t>(pixel_size)) %
                                           RECENT_RASTERS];
        if (slot.key != key || slot.pixel_size != pixel_size) {
            slot = {key, pixel_size, &fonts_.glyph_image(source, pixel_size)};
        }
        return *slot.image;
    }

    // Makes the texture of atlas page `page` the current one; false when the page has none.
    bool use_page(int page) {
        if (texture_pushed_ && page == current_page_) return true;
        const std::optional<TextureId> texture = fonts_.atlas().texture(page);
        if (!texture) return false;
        ImDrawList* list = painter_.draw_list();
        if (!texture_pushed_ || *texture != current_) {
            if (texture_pushed_) list->PopTextureID();
            list->PushTextureID(to_im(*texture));
            texture_pushed_ = true;
            current_ = *texture;
        }
        current_page_ = page;
        return true;
    }

    // One glyph's quad into room already reserved on `list`.
    void write_quad(ImDrawList& list, const AtlasGlyph& image, float x, float baseline,
                    const RowRef& row, const Run& run) const {
        // The pen sits on a whole pixel; the raster's offsets are whole pixels too.
        const float pen_x = round_to_whole((paint_.position.x + x) * ppp_);
        const float pen_y = round_to_whole((paint_.position.y + row.top() + baseline) * ppp_);
        if (ppp_ == 1.0f && run.slant == 0.0f && std::isfinite(pen_y)) {
            // The arithmetic below without its steps that change nothing at one pixel per point
            // upright: divisions by 1, and a slant's shift of zero added to a sum that is never
            // -0.
            const float x0 = pen_x + static_cast<float>(image.left);
            const float x1 = x0 + static_cast<float>(image.width);
            const float y0 = pen_y + static_cast<float>(image.top);
            const float y1 = y0 + static_cast<float>(image.height);
            write_corners(list, image, {x0, x1, x0, x1}, y0, y1, run.color);
            return;
        }
        const float x0 = (pen_x + image.left) / ppp_, x1 = x0 + image.width / ppp_;
        const float y0 = (pen_y + image.top) / ppp_, y1 = y0 + image.height / ppp_;
        const float top_shift = run.slant * (pen_y / ppp_ - y0);
        const float bottom_shift = run.slant * (pen_y / ppp_ - y1);
        write_corners(list, image,
                      {x0 + top_shift, x1 + top_shift, x0 + bottom_shift, x1 + bottom_shift}, y0,
                      y1, run.color);
    }

    // The left and right ends of a quad's top edge, then of its bottom edge.
    struct Ends {
        float top_left, top_right, bottom_left, bottom_right;
    };

    static void write_corners(ImDrawList& list, const AtlasGlyph& image, Ends x, float top,
                              float bottom, ImU32 color) {
        const auto first = static_cast<ImDrawIdx>(list._VtxCurrentIdx);
        ImDrawIdx* index = list._IdxWritePtr;
        index[0] = first;
        index[1] = static_cast<ImDrawIdx>(first + 1);
        index[2] = static_cast<ImDrawIdx>(first + 2);
        index[3] = first;
        index[4] = static_cast<ImDrawIdx>(first + 2);
        index[5] = static_cast<ImDrawIdx>(first + 3);
        ImDrawVert* vertex = list._VtxWritePtr;
        vertex[0] = {{x.top_left, top}, image.uv_min, color};
        vertex[1] = {{x.top_right, top}, {image.uv_max.x, image.uv_min.y}, color};
        vertex[2] = {{x.bottom_right, bottom}, image.uv_max, color};
        vertex[3] = {{x.bottom_left, bottom}, {image.uv_min.x, image.uv_max.y}, color};
        list._VtxWritePtr += 4;
        list._IdxWritePtr += 6;
        list._VtxCurrentIdx += 4;
    }

    void strokes(const Galley::Placed& placed, const RowRef& row) {
        if (std::ranges::none_of(placed.paragraph->sections, [](const LayoutSection& section) {
                return section.format.underline.is_visible() ||
                       section.format.strikethrough.is_visible();
            })) {
            return;
        }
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

    struct RecentRaster {
        std::uint64_t key = ~std::uint64_t{0};  // no glyph's
        float pixel_size = 0;
        const AtlasGlyph* image = nullptr;
    };
    static constexpr std::size_t RECENT_RASTERS = 256;
    // The answers, for the atlas of one font system in one generation.
    struct RecentRasters {
        const Fonts* fonts = nullptr;
        std::uint64_t generation = 0;
        std::array<RecentRaster, RECENT_RASTERS> slots{};
    };
    // Those kept for `fonts` as its atlas now stands; emptied for any other.
    static RecentRasters& recent_rasters(Fonts& fonts) {
        thread_local RecentRasters kept;
        const std::uint64_t generation = fonts.atlas().generation();
        if (kept.fonts != &fonts || kept.generation != generation) {
            kept = RecentRasters{.fonts = &fonts, .generation = generation};
        }
        return kept;
    }

    const Painter& painter_;
    Fonts& fonts_;
    const Galley& galley_;
    const TextPaint& paint_;
    float ppp_;
    bool texture_pushed_ = false;
    TextureId current_{};
    int current_page_ = -1;  // the atlas page whose texture `current_` is
    std::vector<Placement>& placements_ = kept_placements();  // of the run being painted
    RecentRasters& recent_ = recent_rasters(fonts_);

    static std::vector<Placement>& kept_placements() {
        thread_local std::vector<Placement> kept;
        return kept;
    }
};

}  // namespace

void paint_text(const Painter& painter, Fonts& fonts, const Galley& galley,
                const TextPaint& paint) {
    TextPainter(painter, fonts, galley, paint).run();
}

}  // namespace gui
