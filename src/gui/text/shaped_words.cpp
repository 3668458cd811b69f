/*
 * Shapes text with HarfBuzz for one font and keeps the glyphs of words already shaped, so that a
 * repeated word costs a hash lookup. A run's script, direction and ligature setting select a
 * cached shape plan, which also tells whether runs of that kind may be cut at spaces. A new word
 * is shaped, tested against a space placed before it, and stored with the verdict. Texts and
 * glyphs lie in shared arrays that entries address by offset, so trim must run before a run's
 * words are gathered, not while they are in use.
 */
#include "gui/text/shaped_words.h"

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <memory>

namespace gui {

namespace {

// Kept words beyond these are forgotten all at once: a note of many thousand different words
// keeps its most recent ones, and a face never holds more than a few megabytes.
constexpr std::size_t MOST_WORDS = 32768;
constexpr std::size_t MOST_GLYPHS = 1 << 18;

constexpr std::u32string_view SPACE = U" ";

// The order matters: features_off gives the length of a prefix of this list, so the first two
// entries are what StyleOff turns off and all four are what AllOff does.
constexpr hb_feature_t NO_LIGATURES[] = {
    {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('d', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('c', 'a', 'l', 't'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
};

unsigned features_off(Ligatures ligatures) {
    switch (ligatures) {
        case Ligatures::Kept:
            return 0;
        case Ligatures::StyleOff:
            return 2;
        case Ligatures::AllOff:
            return 4;
    }
    return 0;
}

hb_segment_properties_t properties(RunKind kind) {
    hb_segment_properties_t props = HB_SEGMENT_PROPERTIES_DEFAULT;
    props.direction = kind.right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR;
    props.script = static_cast<hb_script_t>(kind.script);
    props.language = hb_language_get_default();
    return props;
}

// Direction takes bit 0 and the ligature setting the bits above it, so a right-to-left kind whose
// setting has the value 2 gives 1 | 4 = 5. kind_of leaves eight bits for this below the script.
std::uint32_t kind_key(RunKind kind) {
    return static_cast<std::uint32_t>(kind.right_to_left) |
           static_cast<std::uint32_t>(kind.ligatures) << 1;
}

std::uint64_t hash_of(std::u32string_view text, RunKind kind) {
    std::uint64_t hash = 0xcbf29ce484222325u ^ kind.script ^ std::uint64_t{kind_key(kind)} << 32;
    for (const char32_t c : text) hash = (hash ^ c) * 0x100000001b3u;
    // The table picks a slot by the low bits, so the high ones are folded into them. Equal hashes
    // of different words do no harm, since find compares the text too.
    return hash ^ hash >> 29;
}

// True when glyph and character pair off with no offsets, which lets a caller place each glyph by
// its advance alone. Right to left the glyphs come last character first: of three, glyph 0 must
// belong to character 2.
bool one_per_char(std::span<const UnitGlyph> glyphs, std::size_t chars, RunKind kind) {
    if (glyphs.size() != chars) return false;
    for (std::size_t g = 0; g < glyphs.size(); ++g) {
        const std::size_t own = kind.right_to_left ? chars - 1 - g : g;
        if (glyphs[g].cluster != own || glyphs[g].x_offset != 0 || glyphs[g].y_offset != 0) {
            return false;
        }
    }
    return true;
}

bool has_table(hb_face_t* face, hb_tag_t tag) {
    // HarfBuzz gives an empty blob for a table the face lacks, and the reference taken here must
    // be released in either case.
    hb_blob_t* blob = hb_face_reference_table(face, tag);
    const bool found = hb_blob_get_length(blob) > 0;
    hb_blob_destroy(blob);
    return found;
}

// One buffer per thread, reused by each shaping; what it holds must be copied out before the next
// one.
hb_buffer_t* shaping_buffer() {
    struct Release {
        void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
    };
    thread_local const std::unique_ptr<hb_buffer_t, Release> buffer(hb_buffer_create());
    return buffer.get();
}

// Sets HarfBuzz can fill, destroyed with their holder.
struct GlyphSets {
    std::array<hb_set_t*, 5> sets{hb_set_create(), hb_set_create(), hb_set_create(),
                                  hb_set_create(), hb_set_create()};
    ~GlyphSets() {
        for (hb_set_t* set : sets) hb_set_destroy(set);
    }
    GlyphSets() = default;
    GlyphSets(const GlyphSets&) = delete;
    GlyphSets& operator=(const GlyphSets&) = delete;
};

// Whether a lookup of the plan reads or writes `glyph` anywhere: before, in or after its input.
bool plan_reads(hb_shape_plan_t* plan, hb_face_t* face, hb_codepoint_t glyph) {
    GlyphSets held;
    auto [lookups, before, input, after, output] = held.sets;
    for (const hb_tag_t table : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
        hb_set_clear(lookups);
        hb_ot_shape_plan_collect_lookups(plan, table, lookups);
        // The invalid value asks hb_set_next for the set's first member; after that it steps from
        // the lookup just visited.
        for (hb_codepoint_t lookup = HB_SET_VALUE_INVALID; hb_set_next(lookups, &lookup);) {
            hb_set_clear(before);
            hb_set_clear(input);
            hb_set_clear(after);
            hb_set_clear(output);
            hb_ot_layout_lookup_collect_glyphs(face, table, lookup, before, input, after, output);
            if (hb_set_has(before, glyph) || hb_set_has(input, glyph) || hb_set_has(after, glyph) ||
                hb_set_has(output, glyph)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

ShapedWords::ShapedWords(hb_font_t* font) : font_(font) {
    hb_codepoint_t space = 0;
    has_space_ = hb_font_get_nominal_glyph(font, U' ', &space) != 0;
    space_glyph_ = space;
    hb_face_t* face = hb_font_get_face(font);
    // plan_reads can list only GSUB and GPOS lookups. A face with one of these Apple layout tables
    // may be shaped by rules outside them, so its runs are never cut.
    listable_ = !has_table(face, HB_TAG('m', 'o', 'r', 'x')) &&
                !has_table(face, HB_TAG('m', 'o', 'r', 't')) &&
                !has_table(face, HB_TAG('k', 'e', 'r', 'x'));
}

ShapedWords::~ShapedWords() {
    // Each kind holds its own reference to its plan, even though HarfBuzz caches plans on the
    // face.
    for (auto& [key, kind] : kinds_) hb_shape_plan_destroy(kind.plan);
}

ShapedWords::Kind& ShapedWords::kind_of(RunKind kind) {
    const std::uint64_t key = std::uint64_t{kind.script} << 8 | kind_key(kind);
    if (const auto found = kinds_.find(key); found != kinds_.end()) return found->second;
    const hb_segment_properties_t props = properties(kind);
    hb_face_t* face = hb_font_get_face(font_);
    hb_shape_plan_t* plan = hb_shape_plan_create_cached(face, &props, NO_LIGATURES,
                                                        features_off(kind.ligatures), nullptr);
    // Runs are cut at spaces only where no lookup in use reads one; a face without a space
    // never has one in its runs.
    const bool cuts = listable_ && (!has_space_ || !plan_reads(plan, face, space_glyph_));
    return kinds_[key] = {plan, cuts};
}

// Appends to `out` without clearing it, which lets word() shape straight into the shared glyph
// array. The whole text is handed over so that characters outside [first, past) still serve as
// context, and clusters count from the start of `text`: shaping characters 4 to 6 gives clusters 4
// to 6, not 0 to 2.
void ShapedWords::shape(std::span<const char32_t> text, std::size_t first, std::size_t past,
                        RunKind kind, std::vector<UnitGlyph>& out) {
    hb_buffer_t* buffer = shaping_buffer();
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(text.data()),
                        static_cast<int>(text.size()), static_cast<unsigned>(first),
                        static_cast<int>(past - first));
    const hb_segment_properties_t props = properties(kind);
    hb_buffer_set_segment_properties(buffer, &props);
    // The features must be the ones the plan was created with, so both calls derive them from the
    // same kind.
    hb_shape_plan_execute(kind_of(kind).plan, font_, buffer, NO_LIGATURES,
                          features_off(kind.ligatures));
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
    for (unsigned g = 0; g < count; ++g) {
        out.push_back({infos[g].codepoint, infos[g].cluster, positions[g].x_advance,
                       positions[g].x_offset, positions[g].y_offset});
    }
}

bool ShapedWords::cuts_at_spaces(RunKind kind) {
    return kind_of(kind).cuts;
}

std::optional<ShapedWords::Word> ShapedWords::word(std::u32string_view text, RunKind kind) {
    const std::uint64_t hash = hash_of(text, kind);
    if (const auto found = find(text, hash, kind)) {
        const Entry& entry = entries_[*found];
        // Words that failed the space test are kept as well, so that meeting one again sends the
        // run to whole shaping without repeating the test.
        if (!entry.spaces_apart) return std::nullopt;
        return entry.word;
    }
    Entry entry{hash, kind.script, kind_key(kind), static_cast<std::uint32_t>(texts_.size()),
                static_cast<std::uint32_t>(text.size())};
    texts_.insert(texts_.end(), text.begin(), text.end());
    entry.word.first = static_cast<std::uint32_t>(glyphs_.size());
    shape(text, 0, text.size(), kind, glyphs_);
    entry.word.count = static_cast<std::uint32_t>(glyphs_.size() - entry.word.first);
    entry.word.one_per_char = one_per_char(glyphs(entry.word), text.size(), kind);
    entry.spaces_apart = space_stays_apart(text, kind, entry.word);
    keep(entry);
    if (!entry.spaces_apart) return std::nullopt;
    return entry.word;
}

std::optional<std::size_t> ShapedWords::find(std::u32string_view text, std::uint64_t hash,
                                             RunKind kind) const {
    if (slots_.empty()) return std::nullopt;
    const std::size_t mask = slots_.size() - 1;
    // Linear probing: a slot holds an entry's index plus one, and 0 ends the search. The mask
    // needs a power-of-two table, and keep leaves at least half the slots empty, so the loop ends.
    for (std::size_t slot = hash & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
        const Entry& entry = entries_[slots_[slot] - 1];
        if (entry.hash == hash && entry.text_size == text.size() && entry.script == kind.script &&
            entry.kind == kind_key(kind) &&
            std::equal(text.begin(), text.end(), texts_.begin() + entry.text_first)) {
            return slots_[slot] - 1;
        }
    }
    return std::nullopt;
}

void ShapedWords::keep(Entry entry) {
    entries_.push_back(entry);
    // The first entry makes 1024 slots and the 513th, as 1026 > 1024, doubles them. Growing places
    // all entries afresh, the new one included, hence the early return.
    if (entries_.size() * 2 > slots_.size()) {
        slots_.assign(std::max<std::size_t>(slots_.size() * 2, 1024), 0);
        for (std::size_t e = 0; e < entries_.size(); ++e) {
            const std::size_t mask = slots_.size() - 1;
            std::size_t slot = entries_[e].hash & mask;
            while (slots_[slot] != 0) slot = (slot + 1) & mask;
            slots_[slot] = static_cast<std::uint32_t>(e + 1);
        }
        return;
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = entry.hash & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<std::uint32_t>(entries_.size());
}

// Shapes the word after a space and compares with the space and the word shaped alone.
bool ShapedWords::space_stays_apart(std::u32string_view text, RunKind kind, Word alone) {
    check_.clear();
    shape(SPACE, 0, 1, kind, check_);
    // A space that shapes to several glyphs or none could not be matched one to one below.
    if (check_.size() != 1) return false;
    const UnitGlyph space = check_.front();
    padded_.assign(1, U' ');
    padded_.append(text);
    check_.clear();
    shape(padded_, 0, padded_.size(), kind, check_);
    // A different count means the space joined, split or removed something. For a word of three
    // glyphs four are expected, with the space at index 0, or at 3 right to left.
    if (check_.size() != alone.count + 1) return false;
    // HarfBuzz gives a right-to-left run last letter first: the space comes last.
    const std::size_t space_at = kind.right_to_left ? alone.count : 0;
    const std::size_t word_at = kind.right_to_left ? 0 : 1;
    // The cluster is compared too, and is 0 in both directions, since the space is the first
    // character of both texts.
    if (check_[space_at] != space) return false;
    const std::span<const UnitGlyph> word = glyphs(alone);
    for (std::size_t g = 0; g < word.size(); ++g) {
        UnitGlyph expected = word[g];
        // The space in front moves each character up by one, so cluster 2 of the word alone is 3
        // here.
        ++expected.cluster;
        if (check_[word_at + g] != expected) return false;
    }
    return true;
}

// Nothing is dropped while a run is being cut, because its words still refer to the glyph array;
// one run may therefore push the lists past their limits until the next call. Shape plans stay,
// and the slots are zeroed at their present size.
void ShapedWords::trim() {
    if (entries_.size() <= MOST_WORDS && glyphs_.size() <= MOST_GLYPHS) return;
    std::ranges::fill(slots_, 0);
    entries_.clear();
    texts_.clear();
    glyphs_.clear();
}

}  // namespace gui
