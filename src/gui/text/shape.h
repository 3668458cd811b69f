// Shaping one paragraph: its characters cut into runs of one section, face, script and
// direction, each run shaped by HarfBuzz (kerning; letters joined, reordered and stacked as their
// script needs), and the result given back per character in the text's order, with the ink of
// the clusters whose glyphs are not one per character.
//
// Latin ligatures stay off, and monospace faces get none at all: a caret between two letters
// must not fall inside one glyph, and code keeps one glyph per character.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "gui/text/font.h"

namespace gui {

// What shaping needs of a section: how its characters are drawn.
struct ShapeSection {
    std::size_t start = 0, end = 0;  // bytes of the paragraph
    Fonts::FamilyId family = 0;
    float size = 0.0f;
};

// One character as its row places it. The first character of a cluster holds the cluster's
// advance (shared evenly with the other user-perceived characters a ligature joins); the rest
// of a cluster takes no room and no caret.
struct ShapedChar {
    float advance = 0.0f;     // points
    float shift_down = 0.0f;  // its face's, points
    std::uint32_t glyph = 0;  // drawn at its own place when `own_ink`
    std::uint16_t face = 0;
    bool visible = true;
    bool own_ink = true;              // false: the cluster's ink draws it
    bool cluster_start = true;        // rows never break before a character that is not
    bool caret_stop = true;           // a caret may stand in front of it
    std::uint8_t level = 0;           // bidirectional embedding level: odd is right to left
    std::uint32_t cluster_chars = 1;  // at a cluster's start: its characters
    std::uint32_t ink_first = 0, ink_count = 0;  // at a cluster's start: its ink
    bool operator==(const ShapedChar&) const = default;
};

// A glyph of a cluster, from the cluster's left edge and the row's baseline (points, down).
struct ClusterInk {
    float dx = 0.0f, dy = 0.0f;
    std::uint32_t glyph = 0;
    std::uint16_t face = 0;
    bool operator==(const ClusterInk&) const = default;
};

struct ShapedParagraph {
    std::vector<ShapedChar> chars;  // one per character, as `decode_utf8` reads them
    std::vector<ClusterInk> ink;
    bool right_to_left = false;        // some character has an odd level
    bool reads_right_to_left = false;  // its first letter is right to left: so is the paragraph
};

// How a character's room and drop follow the size of its section, in a shaping made before any
// size.
struct CharScale {
    // With `stops` 0, ems: the advance is this × size. In a cluster the characters that take
    // room share its advance in font units: this × (em_per_unit × size) / stops each.
    float advance = 0.0f;
    float em_per_unit = 0.0f;
    std::uint32_t stops = 0;
    float shift_down = 0.0f;    // ems
    std::uint32_t section = 0;  // whose size it takes
};

// A cluster glyph's place in font units, from its cluster's left edge and the baseline.
struct InkScale {
    float dx = 0.0f, dy = 0.0f;
    float em_per_unit = 0.0f;
    std::uint32_t section = 0;
};

// A paragraph shaped before any size. Shaping places glyphs in font units, which the size only
// scales, so one shaping serves every size a paragraph is laid out at.
struct UnsizedParagraph {
    ShapedParagraph shaped;  // but for the advances, drops and ink places, which are sized
    std::vector<CharScale> chars;
    std::vector<InkScale> ink;
};

// How runs go to HarfBuzz: cut into the words each face keeps (shaped_words.h) wherever that
// places every glyph as shaping the run whole does, or whole, which is what the words are
// measured against.
enum class RunShaping { ByWords, Whole };

// `text` is the paragraph's (its line feed included); `sections` cover it in order.
ShapedParagraph shape_paragraph(Fonts& fonts, std::string_view text,
                                std::span<const ShapeSection> sections,
                                RunShaping shaping = RunShaping::ByWords);

// The same before any size: the sections' sizes play no part.
UnsizedParagraph shape_unsized(Fonts& fonts, std::string_view text,
                               std::span<const ShapeSection> sections,
                               RunShaping shaping = RunShaping::ByWords);
// A shaping at the sizes of `sections` (those it was made for, at any sizes): what
// `shape_paragraph` gives for them, to the bit, since it is made so.
ShapedParagraph sized(const UnsizedParagraph& paragraph, std::span<const ShapeSection> sections);
ShapedParagraph sized(UnsizedParagraph&& paragraph, std::span<const ShapeSection> sections);
// `sized` in the paragraph's own shaping, whose advances, drops and ink places (all that a size
// changes) it overwrites, for a paragraph laid out at one size at a time: nothing is copied.
const ShapedParagraph& sized_in_place(UnsizedParagraph& paragraph,
                                      std::span<const ShapeSection> sections);

}  // namespace gui
