/*
 * Turns characters into glyphs by trying a family's own faces in order and then the system's, and
 * turns glyphs into rasters held by the atlas. Faces live in `Library` under 16-bit numbers; a
 * family lists such numbers and caches a `GlyphSource` per character. Layout stops at the
 * advances, measured in unscaled font units, while painting hands the same `GlyphSource` to
 * `glyph_image`. Family ids, face numbers and raster keys belong to one set of definitions, so
 * `install` discards them together.
 */
#include "gui/text/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <hb.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <unordered_map>

#include <fmt/format.h>

#include "gui/core/round.h"
#include "gui/text/shaped_words.h"
#include "platform/fs.h"
#include "platform/unicode.h"

namespace gui {

// [SECTION] Faces

FaceData FaceData::from_bytes(std::vector<std::uint8_t> bytes, FaceTweak tweak) {
    // The vector sits on the heap behind the shared pointer, so the span stays valid when `owned`
    // is moved and when the `FaceData` is copied; copies share the bytes.
    auto owned = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    FaceData face;
    face.bytes = std::span<const std::uint8_t>(*owned);
    face.owner = std::move(owned);
    face.tweak = tweak;
    return face;
}

// A file of exactly 67,108,864 bytes is still accepted. `index` stays 0, so a caller wanting
// another face of a collection sets it afterwards, as `system_face` does.
std::optional<FaceData> FaceData::from_file(const std::filesystem::path& path, FaceTweak tweak) {
    constexpr std::size_t LARGEST_FONT_FILE = 64u << 20;
    const platform::Result<std::string> read = platform::read_bounded(path, LARGEST_FONT_FILE);
    if (!read || read->size() > LARGEST_FONT_FILE) return std::nullopt;
    return from_bytes(std::vector<std::uint8_t>(read->begin(), read->end()), tweak);
}

// `owner` stays empty, so the bytes must outlast every copy of the result.
FaceData FaceData::from_static(std::span<const std::uint8_t> bytes, FaceTweak tweak) {
    FaceData face;
    face.bytes = bytes;
    face.tweak = tweak;
    return face;
}

namespace {

// FreeType gives a descender below the baseline as a negative number, so subtracting it adds the
// descent: 800 and -200 at 0.001 em per unit give an ascent of 0.8 and a height of 1.0.
FamilyMetrics metrics_of(FT_Face face, float em_per_unit) {
    return {face->ascender * em_per_unit, (face->ascender - face->descender) * em_per_unit};
}

// Bitmap-only faces can report 0 units per em; 1000 avoids the division by zero. `shaping_face`
// falls back to the same number, and the two must agree for its advances to convert correctly.
float em_per_unit(FT_Face face, const FaceData& data) {
    const float units = face->units_per_EM > 0 ? face->units_per_EM : 1000.0f;
    return data.tweak.scale / units;
}

}  // namespace

std::optional<FamilyMetrics> face_metrics(const FaceData& data) {
    FT_Library library = nullptr;
    if (data.bytes.empty() || FT_Init_FreeType(&library) != 0) return std::nullopt;
    std::optional<FamilyMetrics> metrics;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, data.bytes.data(), static_cast<FT_Long>(data.bytes.size()),
                           data.index, &face) == 0) {
        metrics = metrics_of(face, em_per_unit(face, data));
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return metrics;
}

namespace {

// FreeType and HarfBuzz read the font bytes in place, so `data` has to live as long as `face` and
// `shaping.font`.
struct LoadedFace {
    FT_Face face = nullptr;
    ShapingFace shaping;
    std::unique_ptr<ShapedWords> words;
    bool shaping_made = false;
    FaceData data;
    float em_per_unit = 0.0f;  // scale / units per em
    FamilyMetrics metrics;
    FT_F26Dot6 char_size = 0;  // the size FreeType is set to, 26.6 pixels
};

constexpr float TAB_SPACES = 4.0f;
constexpr float LARGEST_PIXEL_SIZE = 600.0f;  // larger rasters would not fit an atlas page

// The face number takes the top 16 bits, the glyph the next 24 and the size the last 24: face 1,
// glyph 5 at 16 pixels (1024 in 26.6) gives 0x0001000005000400. The tweak's scale is already part
// of the size, which the pixel limit keeps within 600 * 64 = 38400.
std::uint64_t raster_key(const GlyphSource& source, FT_F26Dot6 char_size) {
    return static_cast<std::uint64_t>(source.face) << 48 |
           static_cast<std::uint64_t>(source.glyph & 0xFFFFFFu) << 24 |
           static_cast<std::uint64_t>(char_size & 0xFFFFFF);
}

bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

}  // namespace

// [SECTION] Font system

struct Fonts::Library {
    FT_Library library = nullptr;
    std::vector<LoadedFace> faces;
    std::map<std::string, std::uint16_t> numbers;

    Library() { FT_Init_FreeType(&library); }
    ~Library() {
        // Faces are released before the library that made them, and while their `data` still holds
        // the bytes.
        for (LoadedFace& face : faces) {
            if (face.shaping.font != nullptr) hb_font_destroy(face.shaping.font);
            FT_Done_Face(face.face);
        }
        FT_Done_FreeType(library);
    }

    // A face's number is its index in `faces`, hence read before the push, and the 0xFFFF limit
    // keeps it within 16 bits. On failure the name is simply absent from `numbers`, which is what
    // callers check. The push can move the elements, so no `LoadedFace` reference survives a call.
    void load(const std::string& name, const FaceData& data) {
        FT_Face face = nullptr;
        if (!library || data.bytes.empty() || faces.size() >= 0xFFFF) return;
        if (FT_New_Memory_Face(library, data.bytes.data(), static_cast<FT_Long>(data.bytes.size()),
                               data.index, &face) != 0) {
            return;  // an unreadable font file is skipped like a missing one
        }
        LoadedFace loaded;
        loaded.face = face;
        loaded.data = data;
        loaded.em_per_unit = em_per_unit(face, data);
        loaded.metrics = metrics_of(face, loaded.em_per_unit);
        numbers[name] = static_cast<std::uint16_t>(faces.size());
        faces.push_back(std::move(loaded));
    }
};

// Characters below U+0800 index an array directly and the rest go through a hash map. `low_known`
// tells a cached answer from a default one.
struct Fonts::Family {
    static constexpr char32_t LOW_COUNT = 0x800;
    std::vector<std::uint16_t> faces;
    FaceStyle style;
    FaceTweak tweak;  // its first face's, for the system's faces it borrows
    FamilyMetrics metrics{0.8f, 1.2f};
    std::array<GlyphSource, LOW_COUNT> low;
    std::bitset<LOW_COUNT> low_known;
    std::unordered_map<char32_t, GlyphSource> high;
};

Fonts::Fonts(FontDefinitions definitions) : face_finder_(&system_faces()) {
    install(std::move(definitions));
}

// Numbers start again from 0 in the new library, so rasters keyed by the old ones would be taken
// for other glyphs if the atlas were not cleared.
void Fonts::install(FontDefinitions definitions) {
    atlas_.clear();
    families_.clear();
    ids_.clear();
    library_ = std::make_unique<Library>();
    definitions_ = std::move(definitions);
    fallbacks_.clear();
    unreadable_.clear();
    for (const auto& [name, data] : definitions_.faces) library_->load(name, data);
}

Fonts::~Fonts() = default;

// An unknown family takes the proportional family's list, and a list with no loaded face becomes
// all the loaded faces. The first usable face sets the metrics and the tweak for borrowed faces.
// The id is an index into `families_`, so it is void after `install`.
Fonts::FamilyId Fonts::family_id(const FontFamily& key) {
    const auto known = ids_.find(key);
    if (known != ids_.end()) return known->second;
    auto made = std::make_unique<Family>();
    auto names = definitions_.families.find(key);
    if (names == definitions_.families.end()) {
        names = definitions_.families.find(FontFamily::proportional());
    }
    if (names != definitions_.families.end()) {
        for (const std::string& name : names->second) {
            const auto number = library_->numbers.find(name);
            if (number != library_->numbers.end()) made->faces.push_back(number->second);
        }
    }
    if (made->faces.empty()) {
        for (std::uint16_t i = 0; i < library_->faces.size(); ++i) made->faces.push_back(i);
    }
    if (!made->faces.empty()) {
        const LoadedFace& head = library_->faces[made->faces.front()];
        made->metrics = head.metrics;
        made->tweak = head.data.tweak;
    }
    if (key == FontFamily::monospace()) made->style.kind = FaceStyle::Kind::Mono;
    if (const auto style = definitions_.styles.find(key); style != definitions_.styles.end()) {
        made->style = style->second;
    }
    families_.push_back(std::move(made));
    const auto id = static_cast<FamilyId>(families_.size() - 1);
    ids_.emplace(key, id);
    return id;
}

GlyphSource Fonts::resolve(const Family& family, char32_t c) {
    // Without scaling the advance comes in font units, whatever size the face is set to: 500 units
    // at 0.001 em per unit are 0.5 em.
    auto advance_em = [&](std::uint16_t number, FT_UInt glyph) {
        const LoadedFace& face = library_->faces[number];
        FT_Fixed advance = 0;
        FT_Get_Advance(face.face, glyph, FT_LOAD_NO_SCALE, &advance);
        return static_cast<float>(advance) * face.em_per_unit;
    };
    GlyphSource source;
    // A tab is checked before the control characters, which would give it no width; a space of
    // 0.25 em makes it 1 em wide.
    if (c == U'\t') {
        source = resolve(family, U' ');
        source.visible = false;
        source.advance_em *= TAB_SPACES;
        return source;
    }
    // Index 0 is the missing glyph, so it counts as not having the character, and `source` is left
    // untouched for the next attempt.
    auto from_face = [&](std::uint16_t number) {
        const LoadedFace& face = library_->faces[number];
        const FT_UInt glyph = FT_Get_Char_Index(face.face, c);
        if (glyph == 0) return false;
        source.glyph = glyph;
        source.face = number;
        source.covered = true;
        source.advance_em = advance_em(number, glyph);
        source.shift_down_em = face.data.tweak.shift_down;
        source.visible = !is_control(c) && !platform::unicode::is_default_ignorable(c);
        return true;
    };
    for (std::uint16_t number : family.faces) {
        if (from_face(number)) return source;
    }
    if (is_control(c) || platform::unicode::is_default_ignorable(c)) {
        source.visible = false;
        return source;
    }
    // Emoji are settled before the system is asked, and `covered` stays false.
    if (platform::unicode::is_emoji(c)) {
        source.visible = false;
        source.advance_em = 1.0f;
        return source;
    }
    if (const std::optional<FaceFile> file = face_finder_->face_for(c, family.style)) {
        const std::optional<std::uint16_t> number = system_face(*file, family.tweak);
        if (number && from_face(*number)) return source;
    }
    // `glyph` is still 0 here, which draws the first face's missing-glyph box.
    if (!family.faces.empty()) {
        source.face = family.faces.front();
        source.advance_em = advance_em(source.face, 0);
    } else {
        source.visible = false;
        source.advance_em = 0.5f;
    }
    return source;
}

// The reference holds until `install`: families are allocated separately, and growing an unordered
// map does not move its elements.
const GlyphSource& Fonts::glyph(FamilyId id, char32_t c) {
    Family& f = *families_[id];
    if (c < Family::LOW_COUNT) {
        if (!f.low_known[c]) {
            f.low[c] = resolve(f, c);
            f.low_known[c] = true;
        }
        return f.low[c];
    }
    auto it = f.high.find(c);
    if (it == f.high.end()) it = f.high.emplace(c, resolve(f, c)).first;
    return it->second;
}

FamilyMetrics Fonts::metrics(FamilyId id) const {
    return families_[id]->metrics;
}

FaceStyle Fonts::style(FamilyId id) const {
    return families_[id]->style;
}

// `shaping_made` is set before the work, so a face HarfBuzz cannot read is tried once and then
// keeps a null `font`. The reference points into `faces`, so loading another face can invalidate
// it.
const ShapingFace& Fonts::shaping_face(std::uint16_t number) {
    LoadedFace& face = library_->faces[number];
    if (face.shaping_made) return face.shaping;
    face.shaping_made = true;
    face.shaping.em_per_unit = face.em_per_unit;
    face.shaping.shift_down_em = face.data.tweak.shift_down;
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(face.data.bytes.data()),
                                     static_cast<unsigned>(face.data.bytes.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    // HarfBuzz returns an empty face rather than null for bad data, hence the glyph count test.
    // The blob and the face are reference counted, so dropping them here leaves them alive inside
    // the font.
    hb_face_t* shaped = hb_face_create(blob, static_cast<unsigned>(face.data.index));
    hb_blob_destroy(blob);
    if (hb_face_get_glyph_count(shaped) > 0) {
        face.shaping.font = hb_font_create(shaped);
        // Font units, as the advances of characters laid out on their own are measured.
        const int units =
            static_cast<int>(face.face->units_per_EM > 0 ? face.face->units_per_EM : 1000);
        hb_font_set_scale(face.shaping.font, units, units);
        face.words = std::make_unique<ShapedWords>(face.shaping.font);
        face.shaping.words = face.words.get();
    }
    hb_face_destroy(shaped);
    return face.shaping;
}

bool Fonts::face_has(std::uint16_t face, char32_t c) const {
    return face < library_->faces.size() && FT_Get_Char_Index(library_->faces[face].face, c) != 0;
}

void Fonts::set_face_finder(FaceFinder& finder) {
    face_finder_ = &finder;
    fallbacks_.clear();
}

std::optional<std::uint16_t> Fonts::system_face(const FaceFile& file, FaceTweak tweak) {
    const std::string file_name = fmt::format("{}#{}", file.path.string(), file.index);
    const std::string name =
        tweak == FaceTweak{} ? file_name
                             : fmt::format("{}@{}/{}", file_name, tweak.scale, tweak.shift_down);
    if (const auto known = library_->numbers.find(name); known != library_->numbers.end()) {
        return known->second;
    }
    if (std::ranges::find(unreadable_, file_name) != unreadable_.end()) return std::nullopt;
    FaceData data;
    if (const auto read = definitions_.faces.find(file_name); read != definitions_.faces.end()) {
        data = read->second;  // the same bytes, another tweak
    } else if (std::optional<FaceData> from_file = FaceData::from_file(file.path)) {
        data = std::move(*from_file);
        data.index = file.index;
    }
    data.tweak = tweak;
    // If the file could not be read, `data` has no bytes, `load` does nothing and the lookup below
    // fails.
    library_->load(name, data);
    const auto loaded = library_->numbers.find(name);
    if (loaded == library_->numbers.end()) {
        unreadable_.push_back(file_name);
        return std::nullopt;
    }
    definitions_.faces[name] = std::move(data);
    return loaded->second;
}

// The name must be built exactly as `system_face` builds it for the default tweak, because
// `family_id` finds the face by it. Failures are cached too.
std::optional<FontFamily> Fonts::fallback_family(char32_t c, FaceStyle style) {
    const auto known = fallbacks_.find({c, style});
    if (known != fallbacks_.end()) return known->second;
    std::optional<FontFamily> family;
    if (const std::optional<FaceFile> file = face_finder_->face_for(c, style)) {
        if (system_face(*file, {})) {
            const std::string name = fmt::format("{}#{}", file->path.string(), file->index);
            const FontFamily named = FontFamily::named(name);
            definitions_.families.try_emplace(named, std::vector{name});
            // A face without the character after all is no help.
            if (glyph(named, c).covered) family = named;
        }
    }
    fallbacks_.emplace(std::pair{c, style}, family);
    return family;
}

const AtlasGlyph& Fonts::glyph_image(const GlyphSource& source, float pixel_size) {
    static const AtlasGlyph nothing;
    if (!source.visible || source.face >= library_->faces.size()) return nothing;
    LoadedFace& face = library_->faces[source.face];
    // Both limits apply after the tweak's scale: 13 pixels at scale 2 become 26, or 1664 in 26.6
    // units.
    const float scaled = std::min(pixel_size * face.data.tweak.scale, LARGEST_PIXEL_SIZE);
    const float units = round_to_whole(scaled * 64.0f);
    // Written as a negation so that NaN is rejected as well.
    if (!(units >= 32)) return nothing;  // under half a pixel: nothing would show
    const auto char_size = static_cast<FT_F26Dot6>(units);
    const std::uint64_t key = raster_key(source, char_size);
    if (const AtlasGlyph* known = atlas_.find(key)) return *known;

    Coverage coverage;
    // At 72 dpi a point is a pixel, so `char_size` is in pixels. If any step fails, the empty
    // coverage is still inserted, and the failure is not retried until the atlas is cleared.
    if (face.char_size == char_size || FT_Set_Char_Size(face.face, 0, char_size, 72, 72) == 0) {
        face.char_size = char_size;
        if (FT_Load_Glyph(face.face, source.glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0 &&
            face.face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            // The bitmap belongs to the slot and is overwritten by the face's next load, so
            // `insert` must copy it now. FreeType measures `bitmap_top` upwards, hence the sign
            // change.
            const FT_GlyphSlot slot = face.face->glyph;
            coverage.rows = slot->bitmap.buffer;
            coverage.width = static_cast<int>(slot->bitmap.width);
            coverage.height = static_cast<int>(slot->bitmap.rows);
            coverage.pitch = slot->bitmap.pitch;
            coverage.left = slot->bitmap_left;
            coverage.top = -slot->bitmap_top;
        }
    }
    return atlas_.insert(key, coverage);
}

void Fonts::begin_frame() {
    atlas_.trim();
}

}  // namespace gui
