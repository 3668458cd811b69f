#include "gui/text/shape.h"

#include <hb.h>

#include <algorithm>
#include <array>
#include <memory>

#include "gui/text/shaped_words.h"
#include "gui/text/text.h"
#include "platform/bidi.h"
#include "platform/unicode.h"

namespace gui {

namespace {

namespace uc = platform::unicode;

bool is_mark(char32_t c) {
    const hb_unicode_general_category_t category =
        hb_unicode_general_category(hb_unicode_funcs_get_default(), c);
    return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

// Below the combining marks, only the soft hyphen is drawn as nothing; most text is there.
bool is_ignorable(char32_t c) {
    return c >= 0x300 ? uc::is_default_ignorable(c) : c == 0xAD;
}

bool is_skin_tone(char32_t c) {
    return c >= 0x1F3FB && c <= 0x1F3FF;
}

bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// Letters whose order the bidirectional algorithm may turn: anything else is left to right.
bool may_run_right_to_left(char32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10800 && c <= 0x10FFF) ||
           (c >= 0x1E800 && c <= 0x1EFFF) || c == 0x200F || c == 0x202B || c == 0x202E ||
           c == 0x2067;
}

bool takes_neighbours_script(hb_script_t script) {
    return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED ||
           script == HB_SCRIPT_UNKNOWN;
}

// HarfBuzz's script of a character, looked up once for the most common ones.
hb_script_t script_of(char32_t c) {
    static const auto low = [] {
        std::array<hb_script_t, 0x800> scripts{};
        for (char32_t k = 0; k < scripts.size(); ++k) {
            scripts[k] = hb_unicode_script(hb_unicode_funcs_get_default(), k);
        }
        return scripts;
    }();
    return c < low.size() ? low[c] : hb_unicode_script(hb_unicode_funcs_get_default(), c);
}

// Scripts whose ligatures are a matter of style, left out (see shape.h); other scripts need
// theirs to be read at all.
bool ligatures_are_style(hb_script_t script) {
    return takes_neighbours_script(script) || script == HB_SCRIPT_LATIN ||
           script == HB_SCRIPT_GREEK || script == HB_SCRIPT_CYRILLIC;
}

// Scripts whose shaping never reads the characters around a run; others (Arabic and the
// scripts that join as it does) join a run's letters to their neighbours outside it.
bool ignores_context(hb_script_t script) {
    switch (script) {
        case HB_SCRIPT_COMMON:
        case HB_SCRIPT_INHERITED:
        case HB_SCRIPT_LATIN:
        case HB_SCRIPT_GREEK:
        case HB_SCRIPT_CYRILLIC:
        case HB_SCRIPT_ARMENIAN:
        case HB_SCRIPT_GEORGIAN:
        case HB_SCRIPT_HEBREW:
        case HB_SCRIPT_HAN:
        case HB_SCRIPT_HIRAGANA:
        case HB_SCRIPT_KATAKANA:
        case HB_SCRIPT_BOPOMOFO:
        case HB_SCRIPT_HANGUL:
        case HB_SCRIPT_THAI:
        case HB_SCRIPT_LAO:
        case HB_SCRIPT_DEVANAGARI:
        case HB_SCRIPT_BENGALI:
        case HB_SCRIPT_GURMUKHI:
        case HB_SCRIPT_GUJARATI:
        case HB_SCRIPT_ORIYA:
        case HB_SCRIPT_TAMIL:
        case HB_SCRIPT_TELUGU:
        case HB_SCRIPT_KANNADA:
        case HB_SCRIPT_MALAYALAM:
        case HB_SCRIPT_SINHALA:
        case HB_SCRIPT_ETHIOPIC:
            return true;
        default:
            return false;
    }
}

// What joins nothing: the space, the tab and the line's end (or no character at all).
bool is_neutral(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r';
}

constexpr int NOT_SHAPED = -1;

// The working lists of a paragraph's shaping, kept from one paragraph to the next so that a
// long text is not one allocation after another.
struct Scratch {
    std::vector<std::size_t> bytes;  // each character's first byte, and the text's end
    std::vector<char32_t> values;
    std::vector<std::uint32_t> section_of;
    std::vector<int> faces;
    std::vector<std::uint8_t> levels;
    std::vector<hb_script_t> scripts;
    std::vector<std::uint32_t> starts;  // of the clusters of the run being placed
    std::vector<UnitGlyph> glyphs;      // of a run shaped whole
    std::vector<UnitGlyph> toned;       // of a cluster, without the swatches of its skin tones
    struct Word {
        std::size_t first = 0, past = 0;  // characters of the paragraph
        ShapedWords::Word kept;
    };
    std::vector<Word> words;  // of the run being placed

    Scratch& cleared() {
        bytes.clear();
        values.clear();
        section_of.clear();
        return *this;
    }
};

Scratch& scratch() {
    thread_local Scratch kept;
    return kept.cleared();
}

class Shaper {
public:
    Shaper(Fonts& fonts, std::string_view text, std::span<const ShapeSection> sections,
           RunShaping shaping)
        : fonts_(fonts),
          text_(text),
          sections_(sections),
          scratch_(scratch()),
          bytes_(scratch_.bytes),
          values_(scratch_.values),
          section_of_(scratch_.section_of),
          faces_(scratch_.faces),
          levels_(scratch_.levels),
          scripts_(scratch_.scripts),
          starts_(scratch_.starts),
          shaping_(shaping) {}

    UnsizedParagraph run() {
        read_characters();
        find_levels();
        find_scripts();
        for (std::size_t first = 0; first < values_.size();) {
            std::size_t past = first + 1;
            if (faces_[first] != NOT_SHAPED) {
                while (past < values_.size() && same_run(first, past)) ++past;
                shape_run(first, past);
            }
            first = past;
        }
        return std::move(result_);
    }

private:
    // Each character decoded with its section and its face, as the font system resolves it; a
    // mark or an ignorable character stays in the face of the letter before it, which places it.
    // Characters without a face (line feeds, tabs, emoji room, boxes) are placed as the font
    // system gives them.
    void read_characters() {
        result_.shaped.chars.reserve(text_.size());
        result_.chars.reserve(text_.size());
        faces_.clear();
        std::size_t section = 0;
        for (std::size_t at = 0; at < text_.size();) {
            const Utf8Char decoded = decode_utf8(text_, at);
            while (section + 1 < sections_.size() && sections_[section].end <= at) ++section;
            const std::size_t i = values_.size();
            const char32_t c = decoded.value;
            bytes_.push_back(at);
            values_.push_back(c);
            section_of_.push_back(static_cast<std::uint32_t>(section));
            at += decoded.length;
            const ShapeSection& owner = sections_[section];
            const GlyphSource& source = fonts_.glyph(owner.family, c);
            result_.chars.push_back({.advance = source.advance_em,
                                     .shift_down = source.shift_down_em,
                                     .section = static_cast<std::uint32_t>(section)});
            ShapedChar& shaped = result_.shaped.chars.emplace_back();
            shaped.glyph = source.glyph;
            shaped.face = source.face;
            shaped.visible = source.visible;
            int& face = faces_.emplace_back(NOT_SHAPED);
            if (c == U'\t' || is_control(c)) continue;
            // A skin tone goes with its emoji, so that the emoji's face joins them or the
            // cluster leaves the tone out.
            const bool ignorable = is_ignorable(c) || tones_an_emoji(i);
            const bool leans_back = ignorable || (c >= 0x300 && is_mark(c));
            if (leans_back && i > 0 && faces_[i - 1] != NOT_SHAPED &&
                section_of_[i - 1] == section_of_[i] &&
                (ignorable || fonts_.face_has(faces_[i - 1], c))) {
                face = faces_[i - 1];
            } else if (source.covered) {
                face = source.face;
            }
        }
        bytes_.push_back(text_.size());
    }

    // Character `i` (already read) is a skin-tone modifier after an emoji.
    bool tones_an_emoji(std::size_t i) const {
        return i > 0 && is_skin_tone(values_[i]) && uc::is_emoji(values_[i - 1]);
    }

    void find_levels() {
        levels_.assign(values_.size(), 0);
        if (std::ranges::none_of(values_, may_run_right_to_left)) return;
        uc::BidiLevels found = uc::bidi_levels(values_);
        levels_ = std::move(found.levels);
        result_.shaped.reads_right_to_left = found.right_to_left;
        for (std::size_t i = 0; i < values_.size(); ++i) {
            result_.shaped.chars[i].level = levels_[i];
            if (levels_[i] & 1) result_.shaped.right_to_left = true;
        }
    }

    // Common characters (spaces, digits, punctuation) and marks take the script of the letters
    // before them, or after them at the start.
    void find_scripts() {
        scripts_.resize(values_.size());
        hb_script_t last = HB_SCRIPT_COMMON;
        std::size_t first_own = values_.size();
        for (std::size_t i = 0; i < values_.size(); ++i) {
            const hb_script_t own = script_of(values_[i]);
            if (!takes_neighbours_script(own)) {
                last = own;
                first_own = std::min(first_own, i);
            }
            scripts_[i] = last;
        }
        for (std::size_t i = 0; i < first_own; ++i) scripts_[i] = scripts_[first_own];
    }

    bool same_run(std::size_t first, std::size_t i) const {
        return faces_[i] == faces_[first] && section_of_[i] == section_of_[first] &&
               scripts_[i] == scripts_[first] && levels_[i] == levels_[first];
    }

    RunKind run_kind(std::size_t first) const {
        const ShapeSection& section = sections_[section_of_[first]];
        const bool monospace = fonts_.style(section.family).kind == FaceStyle::Kind::Mono;
        const hb_script_t script = scripts_[first];
        return {static_cast<std::uint32_t>(script), (levels_[first] & 1) != 0,
                monospace                     ? Ligatures::AllOff
                : ligatures_are_style(script) ? Ligatures::StyleOff
                                              : Ligatures::Kept};
    }

    void shape_run(std::size_t first, std::size_t past) {
        const auto face_number = static_cast<std::uint16_t>(faces_[first]);
        const ShapingFace& face = fonts_.shaping_face(face_number);
        if (face.font == nullptr) return;
        ShapedWords& words = *face.words;
        words.trim();
        const RunKind kind = run_kind(first);
        if (shaping_ == RunShaping::ByWords && cut_into_words(words, kind, first, past)) {
            for (const Scratch::Word& word : scratch_.words) {
                const std::span<const UnitGlyph> glyphs = words.glyphs(word.kept);
                if (!word.kept.one_per_char) {
                    place_glyphs(glyphs, word.first, word.past, face, face_number);
                    continue;
                }
                for (const UnitGlyph& glyph : glyphs) {
                    place_alone(word.first + glyph.cluster, glyph, face, face_number);
                }
            }
            return;
        }
        scratch_.glyphs.clear();
        words.shape(values_, first, past, kind, scratch_.glyphs);
        place_glyphs(scratch_.glyphs, 0, past, face, face_number);
    }

    // The run's words, each with the spaces after it, as the face keeps them, into
    // `scratch_.words`; false when the run must be shaped whole to place as it would.
    bool cut_into_words(ShapedWords& words, RunKind kind, std::size_t first, std::size_t past) {
        if (!words.cuts_at_spaces(kind)) return false;
        if (!ignores_context(static_cast<hb_script_t>(kind.script)) &&
            !((first == 0 || is_neutral(values_[first - 1])) &&
              (past == values_.size() || is_neutral(values_[past])))) {
            return false;
        }
        scratch_.words.clear();
        for (std::size_t start = first; start < past;) {
            std::size_t end = start;
            while (end < past && values_[end] != U' ') ++end;
            while (end < past && values_[end] == U' ') ++end;
            const auto kept = words.word({values_.data() + start, end - start}, kind);
            if (!kept) return false;
            scratch_.words.push_back({start, end, *kept});
            start = end;
        }
        return true;
    }

    // Places glyphs that end the shaped characters at `past`, their clusters counted from
    // `offset`.
    void place_glyphs(std::span<const UnitGlyph> glyphs, std::size_t offset, std::size_t past,
                      const ShapingFace& face, std::uint16_t face_number) {
        starts_.clear();
        for (std::size_t g = 0; g < glyphs.size(); ++g) {
            if (g == 0 || glyphs[g].cluster != glyphs[g - 1].cluster) {
                starts_.push_back(static_cast<std::uint32_t>(glyphs[g].cluster + offset));
            }
        }
        // Clusters come in order, backwards right to left.
        if (!std::ranges::is_sorted(starts_)) {
            std::ranges::reverse(starts_);
            if (!std::ranges::is_sorted(starts_)) std::ranges::sort(starts_);
        }
        for (std::size_t g = 0; g < glyphs.size();) {
            std::size_t end = g + 1;
            while (end < glyphs.size() && glyphs[end].cluster == glyphs[g].cluster) ++end;
            const std::size_t cluster = glyphs[g].cluster + offset;
            const auto next = std::ranges::upper_bound(starts_, cluster);
            const std::size_t cluster_past = next == starts_.end() ? past : *next;
            place_cluster(glyphs.subspan(g, end - g), cluster, cluster_past, face, face_number);
            g = end;
        }
    }

    // A character drawn as one glyph of its own, where its advance puts it.
    void place_alone(std::size_t index, const UnitGlyph& glyph, const ShapingFace& face,
                     std::uint16_t face_number) {
        ShapedChar& shaped = result_.shaped.chars[index];
        shaped.face = face_number;
        // Units to ems first, as the font system measures a character on its own, so that an
        // unkerned letter keeps its advance to the bit.
        result_.chars[index] = {.advance = static_cast<float>(glyph.x_advance) * face.em_per_unit,
                                .shift_down = face.shift_down_em,
                                .section = section_of_[index]};
        shaped.glyph = glyph.glyph;
        shaped.visible = !is_ignorable(values_[index]);
    }

    // The cluster's glyphs but those a face without skin-toned emoji gives the tones of its
    // emoji on their own (a swatch, or the missing glyph's box): a tone shows on no one-colour
    // glyph, and the emoji alone is what the sequence means. A face that joins an emoji and its
    // tone into one glyph gives no glyph of the tone's own.
    std::span<const UnitGlyph> without_tone_swatches(std::span<const UnitGlyph> glyphs,
                                                     std::size_t first, std::size_t past,
                                                     const ShapingFace& face) {
        if (glyphs.size() < 2) return glyphs;
        std::span<const UnitGlyph> kept = glyphs;
        for (std::size_t i = first + 1; i < past; ++i) {
            if (!tones_an_emoji(i)) continue;
            hb_codepoint_t swatch = 0;  // the missing glyph where the face lacks the tone
            hb_font_get_nominal_glyph(face.font, values_[i], &swatch);
            std::vector<UnitGlyph>& toned = scratch_.toned;
            if (kept.data() != toned.data()) toned.assign(kept.begin(), kept.end());
            std::erase_if(toned, [&](const UnitGlyph& glyph) { return glyph.glyph == swatch; });
            kept = toned;
        }
        return kept.empty() ? glyphs : kept;
    }

    // Places the glyphs of one cluster, characters [first, past) of the text.
    void place_cluster(std::span<const UnitGlyph> shaped, std::size_t first, std::size_t past,
                       const ShapingFace& face, std::uint16_t face_number) {
        const std::span<const UnitGlyph> glyphs = without_tone_swatches(shaped, first, past, face);
        if (glyphs.size() == 1 && past - first == 1 && glyphs[0].x_offset == 0 &&
            glyphs[0].y_offset == 0) {
            place_alone(first, glyphs[0], face, face_number);
            return;
        }
        const std::uint32_t section = section_of_[first];
        hb_position_t advance = 0;
        for (const UnitGlyph& glyph : glyphs) advance += glyph.x_advance;
        ShapedChar& head = result_.shaped.chars[first];
        head.face = face_number;
        head.own_ink = false;
        head.visible = false;
        head.cluster_chars = static_cast<std::uint32_t>(past - first);
        head.ink_first = static_cast<std::uint32_t>(result_.shaped.ink.size());
        head.ink_count = static_cast<std::uint32_t>(glyphs.size());
        hb_position_t at = 0;
        for (const UnitGlyph& glyph : glyphs) {
            result_.shaped.ink.push_back({.glyph = glyph.glyph, .face = face_number});
            result_.ink.push_back({static_cast<float>(at + glyph.x_offset),
                                   -static_cast<float>(glyph.y_offset), face.em_per_unit, section});
            at += glyph.x_advance;
        }
        for (std::size_t i = first + 1; i < past; ++i) {
            ShapedChar& c = result_.shaped.chars[i];
            c.face = face_number;
            c.own_ink = false;
            c.visible = false;
            c.cluster_start = false;
            c.caret_stop = false;
        }
        // The characters a reader tells apart inside one cluster (a ligature's letters) share
        // its room; marks and joiners take none.
        std::size_t stops = 1;
        for (std::size_t byte = uc::next_grapheme(text_, bytes_[first]); byte < bytes_[past];
             byte = uc::next_grapheme(text_, byte)) {
            const auto found = std::ranges::lower_bound(bytes_, byte);
            if (*found != byte) continue;
            result_.shaped.chars[static_cast<std::size_t>(found - bytes_.begin())].caret_stop =
                true;
            ++stops;
        }
        for (std::size_t i = first; i < past; ++i) {
            const bool takes_room = result_.shaped.chars[i].caret_stop;
            result_.chars[i] = {.advance = takes_room ? static_cast<float>(advance) : 0.0f,
                                .em_per_unit = face.em_per_unit,
                                .stops = static_cast<std::uint32_t>(stops),
                                .shift_down = face.shift_down_em,
                                .section = section};
        }
    }

    Fonts& fonts_;
    std::string_view text_;
    std::span<const ShapeSection> sections_;
    Scratch& scratch_;
    std::vector<std::size_t>& bytes_;
    std::vector<char32_t>& values_;
    std::vector<std::uint32_t>& section_of_;
    std::vector<int>& faces_;
    std::vector<std::uint8_t>& levels_;
    std::vector<hb_script_t>& scripts_;
    std::vector<std::uint32_t>& starts_;
    RunShaping shaping_;
    UnsizedParagraph result_;
};

}  // namespace

ShapedParagraph shape_paragraph(Fonts& fonts, std::string_view text,
                                std::span<const ShapeSection> sections, RunShaping shaping) {
    return sized(Shaper(fonts, text, sections, shaping).run(), sections);
}

UnsizedParagraph shape_unsized(Fonts& fonts, std::string_view text,
                               std::span<const ShapeSection> sections, RunShaping shaping) {
    return Shaper(fonts, text, sections, shaping).run();
}

namespace {

// Each value as one product with the size, or for a cluster as a share of the product of its
// units with the scale of its face at the size, the only arithmetic that places a glyph.
void size_places(ShapedParagraph& shaped, const UnsizedParagraph& paragraph,
                 std::span<const ShapeSection> sections) {
    for (std::size_t i = 0; i < shaped.chars.size(); ++i) {
        const CharScale& scale = paragraph.chars[i];
        const float size = sections[scale.section].size;
        ShapedChar& c = shaped.chars[i];
        c.advance = scale.stops == 0 ? scale.advance * size
                                     : scale.advance * (scale.em_per_unit * size) /
                                           static_cast<float>(scale.stops);
        c.shift_down = scale.shift_down * size;
    }
    for (std::size_t i = 0; i < shaped.ink.size(); ++i) {
        const InkScale& scale = paragraph.ink[i];
        const float units_to_points = scale.em_per_unit * sections[scale.section].size;
        shaped.ink[i].dx = scale.dx * units_to_points;
        shaped.ink[i].dy = scale.dy * units_to_points;
    }
}

}  // namespace

ShapedParagraph sized(const UnsizedParagraph& paragraph, std::span<const ShapeSection> sections) {
    ShapedParagraph shaped = paragraph.shaped;
    size_places(shaped, paragraph, sections);
    return shaped;
}

const ShapedParagraph& sized_in_place(UnsizedParagraph& paragraph,
                                      std::span<const ShapeSection> sections) {
    size_places(paragraph.shaped, paragraph, sections);
    return paragraph.shaped;
}

ShapedParagraph sized(UnsizedParagraph&& paragraph, std::span<const ShapeSection> sections) {
    ShapedParagraph shaped = std::move(paragraph.shaped);
    size_places(shaped, paragraph, sections);
    return shaped;
}

}  // namespace gui
