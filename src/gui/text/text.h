// Text layout of the toolkit: a layout job (a text cut into formatted sections, with wrapping
// settings) becomes an immutable laid-out text, shared by reference, made of rows of glyphs.
// Positions in a laid-out text count characters (Unicode scalar values), never bytes, so a
// caller that knows character indices of its buffer can ask for caret rectangles directly.
//
// A laid-out text is built from paragraphs (the pieces of the text that end with a line feed),
// each laid out on its own and shared, so that the layout cache can lay out again only the
// paragraphs an edit touched. Coordinates are in points, relative to the text's top-left corner.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/core/color.h"
#include "gui/core/geometry.h"
#include "gui/core/painter.h"
#include "gui/text/affinity.h"
#include "gui/text/font.h"

namespace gui {

// [SECTION] Jobs

// Where glyphs smaller than their row sit: at the row's top, centred, or on its bottom.
enum class VAlign : std::uint8_t { top, center, bottom };

struct TextFormat {
    FontId font;
    float extra_letter_spacing = 0.0f;
    std::optional<float> line_height;  // row height; the font's own height when absent
    std::optional<Color> color;        // absent: the painter's fallback colour
    Color background;
    Stroke underline;
    Stroke strikethrough;
    bool italics = false;
    VAlign valign = VAlign::bottom;
    // When given, the room the section's characters take together, all of it at the first: the
    // place of an image painted over glyphs that are not drawn.
    std::optional<float> room;
    bool operator==(const TextFormat&) const = default;

    static TextFormat simple(FontId font, std::optional<Color> color = std::nullopt) {
        TextFormat format;
        format.font = std::move(font);
        format.color = color;
        return format;
    }
};

struct ByteRange {
    std::size_t start = 0, end = 0;
    bool operator==(const ByteRange&) const = default;
};

struct LayoutSection {
    float leading_space = 0.0f;  // empty room before the section's first character
    ByteRange byte_range;
    TextFormat format;
    bool operator==(const LayoutSection&) const = default;
};

inline constexpr float UNLIMITED_WIDTH = std::numeric_limits<float>::infinity();

// How rows stand in the wrapping width: at its left, or, in a paragraph that reads right to left
// (its first letter does), against its right edge.
enum class RowAlign : std::uint8_t { left, by_direction };

struct TextWrapping {
    float max_width = UNLIMITED_WIDTH;
    std::size_t max_rows = std::numeric_limits<std::size_t>::max();
    bool break_anywhere = false;  // break inside words rather than at spaces
    std::optional<char32_t> overflow_character = U'\u2026';  // ends a text cut by max_rows
    RowAlign align = RowAlign::left;
    bool operator==(const TextWrapping&) const = default;
};

// Sections should cover the text in order without overlapping; text outside every section is
// laid out in the default format. A section with an empty range at the text's end gives the
// height of the empty last row of a text that ends with a line feed.
struct LayoutJob {
    std::string text;
    std::vector<LayoutSection> sections;
    TextWrapping wrap;

    void append(std::string_view text, float leading_space, TextFormat format);
    static LayoutJob single_section(std::string text, TextFormat format,
                                    float wrap_width = UNLIMITED_WIDTH);
    bool operator==(const LayoutJob&) const = default;
};

// [SECTION] Jobs in pieces

// One piece of a long job: whole paragraphs of the job's text with the sections that lay them
// out, byte ranges counted from the piece's first byte. The jobs an edit makes one from another
// share the pieces it did not reach, which move by their offsets alone.
struct JobPiece {
    std::size_t start = 0;  // the piece's first byte in the job's text
    std::size_t size = 0;   // its bytes
    std::shared_ptr<const std::vector<LayoutSection>> sections;
};

struct PiecedJob {
    std::shared_ptr<const std::string> text;  // shared by the jobs made from one text
    std::vector<JobPiece> pieces;             // in order, covering the text
    TextWrapping wrap;
    // The same job with its sections in one list.
    LayoutJob flat() const;
};

// [SECTION] Laid-out text

// Kept small: a long note holds one per character. A character whose cluster (a letter with
// its marks, joined or reordered letters) is drawn by several glyphs, or by one glyph for
// several characters, draws nothing itself: its row's ink draws the cluster. The first character
// of a cluster holds its room; the others take none and no caret stands in front of them.
struct Glyph {
    char32_t chr = 0;
    float x = 0.0f;  // left edge, relative to the text
    float advance = 0.0f;
    float baseline = 0.0f;  // relative to the row's top
    std::uint32_t section = 0;
    std::uint32_t glyph_index = 0;  // in its face
    std::uint16_t face = 0;
    bool visible = true;
    bool caret_stop : 1 = true;  // a caret may stand in front of it
    bool right_to_left : 1 = false;
    GlyphSource source() const { return {glyph_index, face, visible}; }
    // Where the caret in front of it stands: its right edge when it reads right to left.
    float caret_x() const { return right_to_left ? x + advance : x; }
};

// A glyph of a cluster that its characters do not draw one each.
struct Ink {
    float x = 0.0f;         // the pen, relative to the text
    float baseline = 0.0f;  // relative to the row's top
    std::uint32_t glyph_index = 0;
    std::uint32_t section = 0;
    std::uint32_t owner = 0;  // the row's glyph of the cluster's first character
    std::uint16_t face = 0;
    GlyphSource source() const { return {glyph_index, face, true}; }
};

struct Row {
    float top = 0.0f, bottom = 0.0f;  // relative to the paragraph's top
    float left = 0.0f, right = 0.0f;  // extent of the glyphs
    std::vector<Glyph> glyphs;        // the line feed that ends a row has no glyph
    std::vector<Ink> ink;             // of its clusters, when some are not a glyph each
    bool ends_with_newline = false;
    bool right_to_left = false;  // some glyph reads right to left: glyphs are not in x order
    std::size_t char_count() const { return glyphs.size() + (ends_with_newline ? 1 : 0); }
};

// One paragraph laid out on its own, at the top of its own coordinates.
struct Paragraph {
    std::vector<Row> rows;
    std::vector<LayoutSection> sections;  // the job's sections that cover it, in paragraph bytes
    std::size_t char_count = 0;
    float height = 0.0f;
    float width = 0.0f;
    bool elided = false;  // rows were cut by max_rows
};

// A row together with its place in the whole text.
struct RowRef {
    const Row* row = nullptr;
    std::size_t index = 0;       // row number in the text
    std::size_t char_start = 0;  // character index of its first character
    float y = 0.0f;              // top of its paragraph in the text
    float top() const { return y + row->top; }
    float bottom() const { return y + row->bottom; }
    Rect rect() const { return {{row->left, top()}, {row->right, bottom()}}; }
};

// What keeps a run of a text's paragraphs alive: those from placed paragraph `first` up to the
// next owner's first.
struct ParagraphOwner {
    std::shared_ptr<const void> owner;
    std::size_t first = 0;
};

class Galley {
public:
    struct Placed {
        const Paragraph* paragraph = nullptr;
        float y = 0.0f;
        std::size_t char_start = 0;
        std::size_t row_start = 0;
        std::size_t byte_start = 0;  // in the job's text
    };
    // The paragraphs of one piece of a pieced job, placed one under another from the piece's own
    // top, first character, first row and first byte; shared by the texts that keep the piece.
    struct PlacedRun {
        std::vector<Placed> placed;
        std::vector<ParagraphOwner> owners;  // `first` counted in `placed`
        float height = 0.0f, width = 0.0f;
        std::size_t chars = 0, rows = 0;
    };
    // A run where its piece stands in the text; `first` is its first paragraph's number.
    struct Piece {
        std::shared_ptr<const PlacedRun> run;
        float y = 0.0f;
        std::size_t char_start = 0, row_start = 0, byte_start = 0, first = 0;
    };

    // `owners` keep the paragraphs alive, in the order of the paragraphs they own.
    Galley(std::shared_ptr<const LayoutJob> job, std::vector<Placed> paragraphs,
           std::vector<ParagraphOwner> owners);
    // A text laid out from a pieced job, one run per piece.
    Galley(std::shared_ptr<const PiecedJob> job, std::vector<Piece> pieces);

    // For a text laid out from pieces, its job with the sections in one list is made on the
    // first call; what lays texts out keeps to `text`, `wrap` and `pieces`.
    const LayoutJob& job() const;
    std::string_view text() const { return pieced_ ? *pieced_->text : job_->text; }
    const TextWrapping& wrap() const { return pieced_ ? pieced_->wrap : job_->wrap; }
    const PiecedJob* pieced() const { return pieced_.get(); }
    const std::vector<Piece>& pieces() const { return pieces_; }
    Rect rect() const { return rect_; }
    std::size_t char_count() const { return char_count_; }
    std::size_t row_count() const { return row_count_; }
    bool elided() const { return elided_; }
    // Every paragraph placed in the text (made on the first call for a text laid out from
    // pieces), and those a flat one's owners keep alive.
    const std::vector<Placed>& paragraphs() const;
    const std::vector<ParagraphOwner>& owners() const { return owners_; }
    std::size_t paragraph_count() const;
    Placed paragraph(std::size_t index) const;
    // The character at byte `byte` of the text (its end past the end), and back.
    std::size_t char_of_byte(std::size_t byte) const;
    std::size_t byte_of_char(std::size_t index) const;
    const TextFormat& format(const Placed& placed, const Glyph& glyph) const;

    RowRef row(std::size_t index) const;
    // The row that shows the caret in front of character `index` (the end of a wrapped row
    // belongs to the next row).
    RowRef row_of_char(std::size_t index) const;
    template <class Visit>
    void for_each_row(float y_min, float y_max, Visit&& visit) const;

    // The caret in front of character `index` (clamped to the end): zero width, the row's height;
    // with `Affinity::previous`, where the text changes direction, after the character before it.
    Rect caret_rect(std::size_t index, Affinity affinity = Affinity::next) const;
    // The character index whose caret is nearest to the point; always on the row under the point.
    std::size_t nearest_index(float x, float y) const;
    // A caret's position in the text and the place it stands at, where the two differ.
    struct CaretPlace {
        std::size_t index = 0;
        Affinity affinity = Affinity::next;
        bool operator==(const CaretPlace&) const = default;
    };
    // The caret nearest to the point, either side of a change of direction: every edge of the
    // glyphs of a row can take the caret.
    CaretPlace nearest_caret(float x, float y) const;
    // The box of one character (its glyph's advance, the row's height).
    Rect char_rect(std::size_t index) const;

    // Navigation by rows: `x` is the horizontal position to keep (a caret's x).
    std::size_t row_start(std::size_t index) const;
    std::size_t row_end(std::size_t index) const;
    std::size_t row_above(std::size_t index, float x) const;
    std::size_t row_below(std::size_t index, float x) const;
    // The caret one step to the left or right of a caret, as the row shows it: the next edge of
    // a glyph that way, with the affinity that stands there; none on a row that reads left to
    // right only, or at its edge, where the text's own order leads.
    enum class Side : std::uint8_t { left, right };
    std::optional<CaretPlace> visual_step(CaretPlace from, Side side) const;
    // Navigation by words (letters, digits and the underscore make words).
    std::size_t previous_word_start(std::size_t index) const;
    std::size_t next_word_end(std::size_t index) const;

private:
    std::size_t placed_of_char(std::size_t index) const;
    std::size_t placed_of_row(std::size_t index) const;
    std::size_t placed_of_y(float y) const;
    char32_t char_at(std::size_t index) const;
    std::size_t index_in_row(const RowRef& row, float x) const;
    std::size_t index_in_mixed_row(const RowRef& row, float x, bool wrapped) const;
    CaretPlace caret_in_mixed_row(const RowRef& row, float x) const;
    // The row under `y`: the first or last one above or below the text.
    RowRef row_at(float y) const;

    // The pieced text's piece holding paragraph `index`.
    std::size_t piece_of_paragraph(std::size_t index) const;
    // The last paragraph whose `field` is at or before `value`.
    template <class T>
    std::size_t placed_where(T Placed::*field, T Piece::*piece_field, T value) const;

    mutable std::shared_ptr<const LayoutJob> job_;  // made from `pieced_` when asked for
    std::shared_ptr<const PiecedJob> pieced_;
    std::vector<Piece> pieces_;
    mutable std::vector<Placed> paragraphs_;  // likewise
    std::vector<ParagraphOwner> owners_;
    Rect rect_;
    std::size_t char_count_ = 0;
    std::size_t row_count_ = 0;
    bool elided_ = false;
};

using GalleyRef = std::shared_ptr<const Galley>;

// [SECTION] Laying out

// One character of a job's text as layout reads it: invalid bytes become U+FFFD one byte at a
// time, so every byte belongs to one character. The character indices of a laid-out text count
// exactly these.
struct Utf8Char {
    char32_t value;
    std::size_t length;
};
Utf8Char decode_utf8(std::string_view text, std::size_t at);

// The bytes of one paragraph with the job's sections that overlap it, ready to be laid out on
// its own. `section(i)` gives them as the paragraph sees them: clipped to its bytes, counted from
// its start, with leading space only where the section starts inside it.
struct ParagraphSource {
    std::string_view text;  // ends with its line feed, when it has one
    std::span<const LayoutSection> sections;
    std::size_t start = 0;  // the paragraph's first byte in the job's text

    std::size_t section_count() const { return sections.size(); }
    LayoutSection section(std::size_t i) const;
    ByteRange range(std::size_t i) const {
        const ByteRange r = sections[i].byte_range;
        const std::size_t end = start + text.size();
        return {std::max(r.start, start) - start, std::min(r.end, end) - start};
    }
    float leading_space(std::size_t i) const {
        return sections[i].byte_range.start < start ? 0.0f : sections[i].leading_space;
    }
    const TextFormat& format(std::size_t i) const { return sections[i].format; }
};

struct Paragraphs {
    std::vector<LayoutSection> covering;  // sections filling the gaps of the job's, when it has any
    std::vector<ParagraphSource> list;
};

// Cuts a job into paragraphs: after each line feed, and one empty paragraph after a final one.
// The result points into the job, which must outlive it.
Paragraphs split_paragraphs(const LayoutJob& job);
// The paragraphs of the job's text from byte `from` (where one starts) up to byte `to` (where a
// later one starts, or the text's end), over the job's own sections from `first_section` (the
// first that ends after `from`) on; false when the sections met do not cover the text in order,
// edge to edge (the job then needs `split_paragraphs`).
bool split_paragraphs_between(const LayoutJob& job, std::size_t from, std::size_t to,
                              std::size_t first_section, std::vector<ParagraphSource>& list);

// The paragraphs of one piece of a pieced job over its own sections, positions counted from the
// piece's start; `last` when the piece ends the job's text (and so takes the empty paragraph
// after a final line feed). Sections that do not cover the piece edge to edge are made to, with
// the gaps in the default format, as `split_paragraphs` does; the result may point into the
// sections and into itself.
Paragraphs split_piece(std::string_view text, std::span<const LayoutSection> sections, bool last);

// Lays one paragraph out. `max_rows` bounds its rows; when the text goes on after them (in this
// paragraph or, with `more_text_after`, in a later one) the last row ends with the overflow
// character.
Paragraph layout_paragraph(Fonts& fonts, const ParagraphSource& source, const TextWrapping& wrap,
                           std::size_t max_rows, bool more_text_after, float pixels_per_point);

// Laid-out paragraphs kept in chunks, so that walking them in order walks memory in order.
class ParagraphStore {
public:
    const Paragraph& keep(Paragraph paragraph);

private:
    static constexpr std::size_t CHUNK_SIZE = 64;
    std::vector<std::unique_ptr<Paragraph[]>> chunks_;
    std::size_t used_ = CHUNK_SIZE;  // in the last chunk
};

// A laid-out paragraph and what keeps it alive.
struct OwnedParagraph {
    const Paragraph* paragraph = nullptr;
    const std::shared_ptr<const void>* owner = nullptr;
};

// A job's paragraphs placed one under another, with what keeps them alive: a text once given
// to a `Galley`.
struct PlacedParagraphs {
    std::vector<Galley::Placed> placed;
    std::vector<ParagraphOwner> owners;
};

// Lays a job's paragraphs out one by one through `lay` (which may take them from a cache) and
// places them, stopping at the job's row limit.
using ParagraphLayouter = std::function<OwnedParagraph(const ParagraphSource& source,
                                                       std::size_t max_rows, bool more_text_after)>;
PlacedParagraphs place_paragraphs(const LayoutJob& job, const std::vector<ParagraphSource>& sources,
                                  const ParagraphLayouter& lay);

// Lays a job out without any cache.
GalleyRef layout(Fonts& fonts, LayoutJob job, float pixels_per_point);

// The room `text` needs to stay on one row in `format`: laid out alone with a wrap width of at
// least this, it is never wrapped. Added up as layout adds the advances up, without laying it
// out; infinite for a text holding a line feed, which takes more than one row.
float one_row_width(Fonts& fonts, std::string_view text, const TextFormat& format);

template <class Visit>
void Galley::for_each_row(float y_min, float y_max, Visit&& visit) const {
    // A flat text's visitor is handed the paragraphs' own places (their addresses count them).
    const auto rows_of = [&](const Placed& placed) {
        std::size_t char_start = placed.char_start;
        for (std::size_t r = 0; r < placed.paragraph->rows.size(); ++r) {
            const Row& row = placed.paragraph->rows[r];
            const RowRef ref{&row, placed.row_start + r, char_start, placed.y};
            char_start += row.char_count();
            if (ref.bottom() < y_min) continue;
            if (ref.top() > y_max) break;
            visit(placed, ref);
        }
    };
    const std::size_t count = paragraph_count();
    for (std::size_t p = placed_of_y(y_min); p < count; ++p) {
        if (pieced_) {
            const Placed placed = paragraph(p);
            if (placed.y > y_max) break;
            rows_of(placed);
        } else {
            if (paragraphs_[p].y > y_max) break;
            rows_of(paragraphs_[p]);
        }
    }
}

}  // namespace gui
