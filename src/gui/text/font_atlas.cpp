/*
 * Packs glyph rasters into square pages on the CPU and mirrors those pages into textures. `insert`
 * places a raster, copies its pixels and grows the page's dirty rectangle; `upload` later sends
 * that rectangle, or creates the texture if there is none. Pages, shelves and glyph records refer
 * to each other by position, so rasters are dropped all at once by `clear`, which also takes a new
 * generation number.
 */
#include "gui/text/font_atlas.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace gui {

namespace {

// The counter is shared by all atlases and atomic, so numbers stay distinct even across threads.
// The first one given out is 1.
std::uint64_t next_generation() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

constexpr int GAP = 1;         // empty texels around each raster, so filtering never bleeds
constexpr int WHITE_SIZE = 2;  // the white block at the top-left corner of every page
constexpr std::uint32_t WHITE = 0xFFFFFFFFu;

// Coverage goes only into the alpha byte and the colour stays white: 0x80 becomes 0x80FFFFFF.
std::uint32_t white_with_alpha(std::uint8_t alpha) {
    return 0x00FFFFFFu | static_cast<std::uint32_t>(alpha) << 24;
}

// The smallest rectangle around both: {10, 10, 5, 5} and {20, 12, 4, 8} give {10, 10, 14, 10}. An
// empty one is ignored, or its origin would stretch the result.
AtlasRegion merged(AtlasRegion a, AtlasRegion b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.width, b.x + b.width);
    const int y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

FontAtlas::FontAtlas(int page_size, int page_budget)
    : page_size_(page_size),
      page_budget_(std::max(page_budget, 1)),
      generation_(next_generation()) {}

FontAtlas::~FontAtlas() {
    release_textures();
}

const AtlasGlyph* FontAtlas::find(std::uint64_t key) const {
    const auto it = glyphs_.find(key);
    return it == glyphs_.end() ? nullptr : &it->second;
}

const AtlasGlyph& FontAtlas::insert(std::uint64_t key, const Coverage& coverage) {
    AtlasGlyph glyph;
    // A raster that is empty or too large for a fresh page is stored with zero size, so `find`
    // answers for it next time. This check also guarantees that `place` succeeds on a new page.
    if (coverage.width > 0 && coverage.height > 0 && coverage.width + 2 * GAP <= page_size_ &&
        coverage.height + 2 * GAP <= page_size_ - WHITE_SIZE) {
        glyph = place(coverage.width, coverage.height);
        Page& page = pages_[glyph.page];
        const int x0 = static_cast<int>(glyph.uv_min.x * page_size_);
        const int y0 = static_cast<int>(glyph.uv_min.y * page_size_);
        for (int row = 0; row < coverage.height; ++row) {
            const std::uint8_t* source = coverage.rows + row * coverage.pitch;
            std::uint32_t* target = page.pixels.data() + (y0 + row) * page_size_ + x0;
            for (int column = 0; column < coverage.width; ++column) {
                target[column] = white_with_alpha(source[column]);
            }
        }
        page.dirty = merged(page.dirty, {x0, y0, coverage.width, coverage.height});
        glyph.left = coverage.left;
        glyph.top = coverage.top;
    }
    return glyphs_.insert_or_assign(key, glyph).first->second;
}

// The corner shared by the four texels of the 2x2 white block, so linear filtering blends nothing
// but white.
ImVec2 FontAtlas::white_uv() const {
    const float centre = 1.0f / static_cast<float>(page_size_);
    return {centre, centre};
}

FontAtlas::Page& FontAtlas::new_page() {
    Page& page = pages_.emplace_back();
    page.pixels.assign(static_cast<std::size_t>(page_size_) * page_size_, 0u);
    for (int y = 0; y < WHITE_SIZE; ++y) {
        std::fill_n(page.pixels.data() + y * page_size_, WHITE_SIZE, WHITE);
    }
    // The white block counts as a full-height shelf with 2 texels used, which keeps glyphs off it.
    // The whole page starts dirty.
    page.shelves.push_back({0, WHITE_SIZE, WHITE_SIZE});
    page.dirty = {0, 0, page_size_, page_size_};
    return page;
}

// Shelf packing: a raster goes on the first shelf of its height class with room left, else on a
// new shelf, else on a new page.
AtlasGlyph FontAtlas::place(int width, int height) {
    const int w = width + GAP, h = height + GAP;
    // A shelf may be somewhat taller than needed but not wastefully so: a raster 12 high needs h =
    // 13 and accepts shelves from 13 to 18.
    auto fits_shelf = [&](const Shelf& shelf) {
        return shelf.height >= h && shelf.height <= h + h / 4 + 2 && shelf.used + w <= page_size_;
    };
    if (pages_.empty()) new_page();
    // Only the last page is tried; room left on earlier pages is not used again.
    Page* page = &pages_.back();
    auto shelf = std::find_if(page->shelves.begin(), page->shelves.end(), fits_shelf);
    if (shelf == page->shelves.end()) {
        const Shelf& last = page->shelves.back();
        const int top = last.y + last.height;
        if (top + h > page_size_) {
            // Adding a page can move the others, so the pointer is taken anew from the result.
            page = &new_page();
            shelf = page->shelves.insert(page->shelves.end(), {WHITE_SIZE, h, 0});
        } else {
            shelf = page->shelves.insert(page->shelves.end(), {top, h, 0});
        }
    }
    const int x = shelf->used + GAP, y = shelf->y + GAP;
    shelf->used += w;
    const float size = static_cast<float>(page_size_);
    AtlasGlyph glyph;
    glyph.page = static_cast<int>(page - pages_.data());
    glyph.uv_min = {x / size, y / size};
    glyph.uv_max = {(x + width) / size, (y + height) / size};
    glyph.width = width;
    glyph.height = height;
    return glyph;
}

// References from `find` and `insert` and all texture coordinates are void afterwards. The first
// texture is carried over to the fresh page, whose full dirty area makes the next `upload`
// overwrite it.
void FontAtlas::clear() {
    generation_ = next_generation();
    glyphs_.clear();
    if (pages_.empty()) return;
    while (page_count() > 1) {
        if (textures_ && pages_.back().texture) textures_->release(*pages_.back().texture);
        pages_.pop_back();
    }
    const std::optional<TextureId> kept = pages_.front().texture;
    pages_.clear();
    new_page().texture = kept;
}

void FontAtlas::set_textures(Textures* textures) {
    // The old textures must go back to the object that created them, so this comes before the
    // switch.
    release_textures();
    textures_ = textures;
}

Image FontAtlas::region(const Page& page, AtlasRegion area) const {
    Image image;
    image.width = area.width;
    image.height = area.height;
    image.rgba.resize(static_cast<std::size_t>(area.width) * area.height * 4);
    for (int row = 0; row < area.height; ++row) {
        const std::uint32_t* source = page.pixels.data() + (area.y + row) * page_size_ + area.x;
        std::memcpy(image.rgba.data() + static_cast<std::size_t>(row) * area.width * 4, source,
                    static_cast<std::size_t>(area.width) * 4);
    }
    return image;
}

std::optional<TextureId> FontAtlas::texture(int page) {
    Page& p = pages_[page];
    if (!p.texture && textures_) {
        p.texture = textures_->create(region(p, {0, 0, page_size_, page_size_}), TextureOptions{});
        // The texture was created from the whole page, so nothing is pending; glyphs added later
        // mark the page dirty again.
        p.dirty = {};
    }
    return p.texture;
}

void FontAtlas::upload() {
    if (!textures_) return;
    for (int i = 0; i < page_count(); ++i) {
        Page& page = pages_[i];
        if (page.dirty.empty()) continue;
        if (!page.texture) {
            texture(i);
            continue;
        }
        textures_->update(*page.texture, page.dirty.x, page.dirty.y, region(page, page.dirty));
        page.dirty = {};
    }
}

// Marking pages fully dirty makes `upload` create their textures again once a `Textures` is set.
void FontAtlas::release_textures() {
    for (Page& page : pages_) {
        if (textures_ && page.texture) textures_->release(*page.texture);
        page.texture.reset();
        page.dirty = {0, 0, page_size_, page_size_};
    }
}

}  // namespace gui
