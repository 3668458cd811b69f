// The glyph atlas: rasterised glyphs packed into square RGBA pages (white with the coverage as
// alpha, plus one white texel for solid fills). Pages become textures through the toolkit's
// `Textures`, given by whoever owns the renderer, so packing and rasterising need no window.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "gui/core/texture.h"

namespace gui {

struct AtlasRegion {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

// Where one glyph raster sits: its page, texture coordinates and the offset of its top-left
// pixel from the pen position on the baseline (y grows downwards). Zero size: nothing to draw.
struct AtlasGlyph {
    int page = 0;
    ImVec2 uv_min, uv_max;
    int left = 0, top = 0, width = 0, height = 0;
};

// One raster as FreeType gives it: 8-bit coverage rows, `pitch` bytes apart.
struct Coverage {
    const std::uint8_t* rows = nullptr;
    int width = 0, height = 0, pitch = 0;
    int left = 0, top = 0;  // offset of the top-left pixel from the pen, y downwards
};

class FontAtlas {
public:
    explicit FontAtlas(int page_size = 1024, int page_budget = 4);
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    const AtlasGlyph* find(std::uint64_t key) const;
    const AtlasGlyph& insert(std::uint64_t key, const Coverage& coverage);

    int page_size() const { return page_size_; }
    int page_count() const { return static_cast<int>(pages_.size()); }
    std::size_t glyph_count() const { return glyphs_.size(); }
    std::span<const std::uint32_t> pixels(int page) const { return pages_[page].pixels; }
    ImVec2 white_uv() const;  // a texel that is fully white and opaque on every page

    // Pages outgrow the budget only within a frame (glyphs already in a draw list must stay put);
    // `trim` drops every raster when the budget is exceeded, so it belongs at a frame's start.
    bool over_budget() const { return page_count() > page_budget_; }
    void trim() {
        if (over_budget()) clear();
    }
    void clear();  // every raster, keeping the first page's texture
    // A number no other state of any atlas had: it moves whenever rasters go, so that what was
    // drawn with them (a kept drawing) knows to be painted again.
    std::uint64_t generation() const { return generation_; }

    // Textures: `texture` creates a page's texture on first use (so it can go into draw
    // commands); `upload` sends the regions changed since the last upload, and belongs after
    // painting, before rendering.
    void set_textures(Textures* textures);
    std::optional<TextureId> texture(int page);
    void upload();

private:
    struct Shelf {
        int y = 0, height = 0, used = 0;
    };
    struct Page {
        std::vector<std::uint32_t> pixels;
        std::vector<Shelf> shelves;
        AtlasRegion dirty;
        std::optional<TextureId> texture;
    };
    Page& new_page();
    AtlasGlyph place(int width, int height);
    void release_textures();

    int page_size_;
    int page_budget_;
    std::vector<Page> pages_;
    std::unordered_map<std::uint64_t, AtlasGlyph> glyphs_;
    Image region(const Page& page, AtlasRegion area) const;

    Textures* textures_ = nullptr;
    std::uint64_t generation_;
};

}  // namespace gui
