// Fonts of the toolkit: faces (font file bytes with a scale and a downward glyph shift), families
// as ordered fallback lists of faces, and the font system that answers glyph metrics for layout
// and rasterises glyphs on demand into the glyph atlas for painting.
//
// Layout only needs metrics, so everything but `Fonts::glyph_image` works without a GL context.
// Sizes are in points; the pixel size of a raster is the point size times pixels per point.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/core/font_id.h"
#include "gui/text/fallback.h"
#include "gui/text/font_atlas.h"

struct hb_font_t;

namespace gui {

class ShapedWords;

// How one registered face is adjusted: glyphs scaled by `scale`, and moved down by
// `shift_down` times the font size (both apply to every glyph of the face).
struct FaceTweak {
    float scale = 1.0f;
    float shift_down = 0.0f;
    bool operator==(const FaceTweak&) const = default;
};

// The bytes of a font file, kept alive for as long as any font system uses them.
struct FaceData {
    std::shared_ptr<const void> owner;  // empty for bytes embedded in the program
    std::span<const std::uint8_t> bytes;
    int index = 0;  // face number inside the file (collections hold several)
    FaceTweak tweak;

    static FaceData from_bytes(std::vector<std::uint8_t> bytes, FaceTweak tweak = {});
    // The whole file; nothing when it cannot be read (missing, no access, or over 64 MiB).
    static std::optional<FaceData> from_file(const std::filesystem::path& path,
                                             FaceTweak tweak = {});
    static FaceData from_static(std::span<const std::uint8_t> bytes, FaceTweak tweak = {});
};

struct FontDefinitions {
    std::map<std::string, FaceData> faces;
    std::map<FontFamily, std::vector<std::string>> families;
    // The style a family asks the system's faces in for the characters its own faces lack;
    // when not given, mono for the monospace family and sans for the others, neither bold nor
    // italic.
    std::map<FontFamily, FaceStyle> styles;

    // The faces built into the program, so that text draws without any system font: DejaVu Sans,
    // DejaVu Sans Mono and Symbola (symbols and one-colour emoji).
    static FontDefinitions builtin();
};

// Where a character's glyph comes from, with its advance for a font size of one point.
struct GlyphSource {
    std::uint32_t glyph = 0;  // glyph index in the face
    std::uint16_t face = 0;   // face number in the font system
    bool visible = true;      // false: nothing is drawn (missing emoji, ignorable characters)
    bool covered = false;     // a face of the family, or one the system offers, has it
    float advance_em = 0.0f;
    float shift_down_em = 0.0f;
};

// What shaping needs of a loaded face.
struct ShapingFace {
    hb_font_t* font = nullptr;  // in font units; none for a face HarfBuzz cannot read
    float em_per_unit = 0.0f;   // its tweak's scale over its units per em
    float shift_down_em = 0.0f;
    ShapedWords* words = nullptr;  // its words shaped before; with `font`
};

// Vertical measures of a family, for a font size of one point.
struct FamilyMetrics {
    float ascent_em = 0.0f;
    float height_em = 0.0f;  // ascent plus descent
    float descent_em() const { return height_em - ascent_em; }
};

// The measures a face gives the families it heads, its tweak's scale applied; none when its
// bytes are no font that can be read.
std::optional<FamilyMetrics> face_metrics(const FaceData& face);

// Not thread-safe: one font system belongs to the UI thread (layout tests make their own).
class Fonts {
public:
    explicit Fonts(FontDefinitions definitions = FontDefinitions::builtin());
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // Replaces the faces and families. Texts laid out before must be laid out again (their
    // glyphs name faces of the old definitions): clear the layout caches too.
    void install(FontDefinitions definitions);

    // The face that draws `c` in the family. A character none of the family's faces has takes
    // an invisible advance of one em when it is an emoji (room for a colour image), none when it
    // is ignorable (joiners, variation selectors), and otherwise the system's face for it in the
    // family's style, scaled and shifted as the family's first face; with no such face, it is
    // drawn as the first face's missing-glyph box.
    const GlyphSource& glyph(const FontFamily& family, char32_t c) {
        return glyph(family_id(family), c);
    }
    bool has_glyph(const FontFamily& family, char32_t c) { return glyph(family, c).covered; }
    FamilyMetrics metrics(const FontFamily& family) { return metrics(family_id(family)); }

    // A family looked up once, for code that asks about many characters of it.
    using FamilyId = std::uint32_t;
    FamilyId family_id(const FontFamily& family);
    const GlyphSource& glyph(FamilyId family, char32_t c);
    FamilyMetrics metrics(FamilyId family) const;
    float row_height(const FontId& font) { return metrics(font.family).height_em * font.size; }
    FaceStyle style(FamilyId family) const;

    // A loaded face (a `GlyphSource::face`) as HarfBuzz shapes with it, made on first use.
    const ShapingFace& shaping_face(std::uint16_t face);
    bool face_has(std::uint16_t face, char32_t c) const;

    // For a character no face of a family has: a family of one system face that has it, in the
    // style asked for (fallback.h), its face loaded on first use; none when no face has it. The
    // answers are kept until the faces are replaced.
    std::optional<FontFamily> fallback_family(char32_t c, FaceStyle style);
    // Where those faces are looked up: the system's, unless a test gives its own (kept by the
    // caller for as long as this font system asks it).
    void set_face_finder(FaceFinder& finder);

    // The raster of a glyph at a pixel size, placed in the atlas on first use.
    const AtlasGlyph& glyph_image(const GlyphSource& source, float pixel_size);
    FontAtlas& atlas() { return atlas_; }
    // Call before painting a frame: drops every raster when the atlas outgrew its budget.
    void begin_frame();

private:
    struct Library;
    struct Family;
    GlyphSource resolve(const Family& family, char32_t c);
    // The font system's number of a system face with a tweak, loaded on first use.
    std::optional<std::uint16_t> system_face(const FaceFile& file, FaceTweak tweak);

    std::unique_ptr<Library> library_;
    std::vector<std::unique_ptr<Family>> families_;
    std::map<FontFamily, FamilyId> ids_;
    FontDefinitions definitions_;
    FontAtlas atlas_;
    FaceFinder* face_finder_;
    std::map<std::pair<char32_t, FaceStyle>, std::optional<FontFamily>> fallbacks_;
    std::vector<std::string> unreadable_;  // system face files that could not be loaded
};

}  // namespace gui
