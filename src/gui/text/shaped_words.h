// Words shaped once per face. A long note repeats its words, and HarfBuzz is where laying it out
// spends its time: a run of one face, script, direction and feature set may be cut at its spaces
// into words (and rows of spaces), each shaped alone and kept by its characters, when that gives
// what shaping the run whole gives:
// - none of the face's lookups in use for the run's script reads a space (checked for each kind
//   of run once), and the face has no tables whose lookups cannot be listed (`morx`, `kerx`);
// - a space before a word (with the spaces after it) changes neither the word's glyphs nor the
//   space's (checked for each word when it is first shaped: pair kerning, and a mark that would
//   join the space);
// - the run's letters join nothing outside it (joining scripts are cut only between neutral
//   neighbours: see `shape.cpp`).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct hb_font_t;
struct hb_shape_plan_t;

namespace gui {

// A glyph as HarfBuzz places it, in font units; `cluster` counts characters from the start of
// what was shaped.
struct UnitGlyph {
    std::uint32_t glyph = 0;
    std::uint32_t cluster = 0;
    std::int32_t x_advance = 0, x_offset = 0, y_offset = 0;
    bool operator==(const UnitGlyph&) const = default;
};

enum class Ligatures : std::uint8_t { Kept, StyleOff, AllOff };

struct RunKind {
    std::uint32_t script = 0;  // HarfBuzz's script
    bool right_to_left = false;
    Ligatures ligatures = Ligatures::Kept;
};

class ShapedWords {
public:
    explicit ShapedWords(hb_font_t* font);
    ~ShapedWords();
    ShapedWords(const ShapedWords&) = delete;
    ShapedWords& operator=(const ShapedWords&) = delete;

    // Characters [first, past) of `text` shaped with the rest of it as their context, appended
    // to `out` in HarfBuzz's order (a right-to-left run's glyphs come last letter first), their
    // clusters counted from the start of `text`.
    void shape(std::span<const char32_t> text, std::size_t first, std::size_t past, RunKind kind,
               std::vector<UnitGlyph>& out);

    // Whether runs of this kind may be cut at their spaces at all.
    bool cuts_at_spaces(RunKind kind);

    // A word's place among the kept glyphs, valid until `trim`.
    struct Word {
        std::uint32_t first = 0, count = 0;
        // Each character one glyph of its own, unmoved: glyph g is character g, or count - 1 - g
        // right to left.
        bool one_per_char = false;
    };
    // A word and the spaces after it, shaped alone and kept; none when a space before it would
    // change its shape or the space's.
    std::optional<Word> word(std::u32string_view text, RunKind kind);
    std::span<const UnitGlyph> glyphs(Word word) const {
        return {glyphs_.data() + word.first, word.count};
    }
    // Forgets every word once the kept ones pass their bound. Between runs only: it ends every
    // `Word` given before.
    void trim();

private:
    struct Entry {
        std::uint64_t hash = 0;
        std::uint32_t script = 0, kind = 0;
        std::uint32_t text_first = 0, text_size = 0;  // in `texts_`
        Word word;
        bool spaces_apart = false;
    };
    // HarfBuzz's plan for a kind of run, made once, and whether such runs are cut.
    struct Kind {
        hb_shape_plan_t* plan = nullptr;
        bool cuts = false;
    };
    Kind& kind_of(RunKind kind);
    std::optional<std::size_t> find(std::u32string_view text, std::uint64_t hash,
                                    RunKind kind) const;
    void keep(Entry entry);
    bool space_stays_apart(std::u32string_view text, RunKind kind, Word alone);

    hb_font_t* font_;
    std::uint32_t space_glyph_ = 0;
    bool has_space_ = false;
    bool listable_ = true;  // every table that shapes is one whose lookups can be listed
    std::unordered_map<std::uint64_t, Kind> kinds_;
    // Open addressing: each slot holds an entry's number plus one, or 0 when free.
    std::vector<std::uint32_t> slots_;
    std::vector<Entry> entries_;
    std::vector<char32_t> texts_;
    std::vector<UnitGlyph> glyphs_;
    std::u32string padded_;
    std::vector<UnitGlyph> check_;
};

}  // namespace gui
