/*
 * Builds layout jobs and answers questions about laid-out text: which row, character, byte or
 * caret place belongs to an index or a point. A galley holds either its paragraphs or pieces,
 * whose runs hold paragraphs placed relative to the piece; `paragraph` and `placed_where` hide the
 * difference from the other queries. A query searches for the paragraph first, then walks its
 * rows, and within a row takes glyph g as character g. Rows flagged `right_to_left` go through
 * separate caret code, since there one index can have two places.
 */
#include "gui/text/text.h"

#include <algorithm>
#include <cmath>

#include "platform/unicode.h"

namespace gui {

// [SECTION] Jobs

void LayoutJob::append(std::string_view more, float leading_space, TextFormat format) {
    // The start is read before the text grows, so the new section covers exactly the bytes of
    // `more`.
    const std::size_t start = text.size();
    text.append(more);
    sections.push_back({leading_space, {start, text.size()}, std::move(format)});
}

LayoutJob LayoutJob::single_section(std::string text, TextFormat format, float wrap_width) {
    LayoutJob job;
    // The section takes the text's size before the next line moves the text away; swapped, the
    // range could come out empty.
    job.sections.push_back({0.0f, {0, text.size()}, std::move(format)});
    job.text = std::move(text);
    job.wrap.max_width = wrap_width;
    return job;
}

LayoutJob PiecedJob::flat() const {
    LayoutJob job;
    job.text = *text;
    job.wrap = wrap;
    for (const JobPiece& piece : pieces) {
        // Copied by value, because the piece's own list counts bytes from the piece's start and
        // must stay so. With a piece starting at 10, a section at 0 to 4 becomes 10 to 14 in the
        // flat job.
        for (LayoutSection section : *piece.sections) {
            section.byte_range.start += piece.start;
            section.byte_range.end += piece.start;
            job.sections.push_back(std::move(section));
        }
    }
    return job;
}

// [SECTION] Laid-out text

namespace {

// Where the caret in front of a row's glyph `local` stands; past its last glyph, at the end of
// the text that reads last.
float caret_x(const Row& row, std::size_t local) {
    if (local < row.glyphs.size()) return row.glyphs[local].caret_x();
    // Text that ends right to left ends at the left edge of its last glyph, not at the row's right
    // edge.
    if (!row.glyphs.empty() && row.glyphs.back().right_to_left) return row.glyphs.back().x;
    return row.right;
}

// Where a caret after the cluster before character `local` stands: that cluster's trailing edge,
// its left one when it reads right to left; the row's start for the first character.
float trailing_x(const Row& row, std::size_t local) {
    // A `local` past the glyphs is brought back to the last one, then the loop steps over glyphs
    // where no caret may stop, so the edge is never taken from inside a cluster.
    local = std::min(local, row.glyphs.size());
    while (local > 0 && !row.glyphs[local - 1].caret_stop) --local;
    if (local == 0) return caret_x(row, 0);
    const Glyph& glyph = row.glyphs[local - 1];
    return glyph.right_to_left ? glyph.x : glyph.x + glyph.advance;
}

// Affinity makes a difference only on rows flagged `right_to_left`; elsewhere both affinities
// share the place in front of the glyph.
float place_x(const Row& row, std::size_t local, Affinity affinity) {
    return affinity == Affinity::previous && row.right_to_left ? trailing_x(row, local)
                                                               : caret_x(row, local);
}

// The glyph a caret place leans on, for choosing between two places at one edge.
const Glyph* leaned_on(const Row& row, std::size_t local, Affinity affinity) {
    if (affinity == Affinity::next) return local < row.glyphs.size() ? &row.glyphs[local] : nullptr;
    while (local > 0 && !row.glyphs[local - 1].caret_stop) --local;
    return local > 0 ? &row.glyphs[local - 1] : nullptr;
}

// Decides where word moves stop. Letters outside ASCII such as U+00E9 count as word characters,
// and so do ideographs, so an unbroken run of them is one word until a mark such as U+3001. The
// zero width joiner U+200D lies between the two blocks tested and does not split a word.
bool is_word_char(char32_t c) {
    if (c < 0x80) {
        return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') ||
               c == U'_';
    }
    // Outside ASCII, everything but spaces and the punctuation blocks belongs to words.
    const bool space = c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F ||
                       c == 0x205F || c == 0x3000;
    const bool punctuation = (c >= 0x2010 && c <= 0x205E) || (c >= 0x3001 && c <= 0x3003) ||
                             c == 0xA1 || c == 0xA7 || c == 0xAB || c == 0xBB || c == 0xBF;
    return !space && !punctuation;
}

}  // namespace

// The width is the widest paragraph's, but the height and the character and row counts are
// overwritten at each step and end as the last paragraph's. The paragraphs must therefore come in
// reading order, each with its running starts already set.
Galley::Galley(std::shared_ptr<const LayoutJob> job, std::vector<Placed> paragraphs,
               std::vector<ParagraphOwner> owners)
    : job_(std::move(job)), paragraphs_(std::move(paragraphs)), owners_(std::move(owners)) {
    for (const Placed& placed : paragraphs_) {
        rect_.max.x = std::max(rect_.max.x, placed.paragraph->width);
        rect_.max.y = placed.y + placed.paragraph->height;
        char_count_ = placed.char_start + placed.paragraph->char_count;
        row_count_ = placed.row_start + placed.paragraph->rows.size();
        elided_ = elided_ || placed.paragraph->elided;
    }
}

Galley::Galley(std::shared_ptr<const PiecedJob> job, std::vector<Piece> pieces)
    : pieced_(std::move(job)), pieces_(std::move(pieces)) {
    for (const Piece& piece : pieces_) {
        rect_.max.x = std::max(rect_.max.x, piece.run->width);
        rect_.max.y = piece.y + piece.run->height;
        char_count_ = piece.char_start + piece.run->chars;
        row_count_ = piece.row_start + piece.run->rows;
    }
}

// A pieced text has no flat job until one is asked for. The first call joins the pieces and stores
// the result, so later calls return the same job without copying the text again.
const LayoutJob& Galley::job() const {
    if (!job_) job_ = std::make_shared<const LayoutJob>(pieced_->flat());
    return *job_;
}

const std::vector<Galley::Placed>& Galley::paragraphs() const {
    // An empty list stands for "not gathered yet". Queries in this class go through `paragraph`
    // instead, which does not need the whole list built.
    if (pieced_ && paragraphs_.empty()) {
        paragraphs_.reserve(paragraph_count());
        for (std::size_t i = 0; i < paragraph_count(); ++i) paragraphs_.push_back(paragraph(i));
    }
    return paragraphs_;
}

std::size_t Galley::paragraph_count() const {
    if (!pieced_) return paragraphs_.size();
    // The last piece knows the number of its first paragraph, so adding its own count gives the
    // total without a walk over the pieces.
    return pieces_.empty() ? 0 : pieces_.back().first + pieces_.back().run->placed.size();
}

std::size_t Galley::piece_of_paragraph(std::size_t index) const {
    // Finds the first piece that starts after `index` and steps back one. With pieces starting at
    // paragraphs 0, 3 and 3, index 3 gives the last piece, passing over the empty one before it.
    // The first piece must start at or before `index`, or the step back would wrap.
    const auto after =
        std::upper_bound(pieces_.begin(), pieces_.end(), index,
                         [](std::size_t i, const Piece& piece) { return i < piece.first; });
    return static_cast<std::size_t>(after - pieces_.begin()) - 1;
}

// Takes an index below `paragraph_count()`. For a pieced text the run's entry is copied and the
// copy shifted by the piece's starts: a paragraph at y 12 in a piece at y 40 comes out at 52. The
// run itself stays relative to its piece.
Galley::Placed Galley::paragraph(std::size_t index) const {
    if (!pieced_) return paragraphs_[index];
    const Piece& piece = pieces_[piece_of_paragraph(index)];
    Placed placed = piece.run->placed[index - piece.first];
    placed.y += piece.y;
    placed.char_start += piece.char_start;
    placed.row_start += piece.row_start;
    placed.byte_start += piece.byte_start;
    return placed;
}

const TextFormat& Galley::format(const Placed& placed, const Glyph& glyph) const {
    // The glyph's section number counts within its paragraph's own sections, not within the job's.
    return placed.paragraph->sections[glyph.section].format;
}

namespace {

// The number of the last of `items` whose `field` is at or before `value` (0 when none is).
template <class Item, class T>
std::size_t last_at_or_before(const std::vector<Item>& items, T Item::*field, T value) {
    // The items must be sorted by `field`. With starts 0, 6 and 11, the value 6 stops the search
    // at the item starting at 11, and one back is item 1: a value on a boundary belongs to the
    // item that begins there.
    const auto after = std::upper_bound(items.begin(), items.end(), value,
                                        [&](T v, const Item& item) { return v < item.*field; });
    return after == items.begin() ? 0 : static_cast<std::size_t>(after - items.begin()) - 1;
}

}  // namespace

// A pieced text is searched by its pieces first, then within the run of the one found.
template <class T>
std::size_t Galley::placed_where(T Placed::*field, T Piece::*piece_field, T value) const {
    if (!pieced_) return last_at_or_before(paragraphs_, field, value);
    if (pieces_.empty()) return 0;
    const Piece& piece = pieces_[last_at_or_before(pieces_, piece_field, value)];
    // The run counts from its piece's start, so the value is made relative: y 130 in a piece at y
    // 100 is searched as 30. A value before the first piece becomes zero, as an unsigned one would
    // otherwise wrap.
    const T within = value < piece.*piece_field ? T{} : value - piece.*piece_field;
    return piece.first + last_at_or_before(piece.run->placed, field, within);
}

std::size_t Galley::placed_of_char(std::size_t index) const {
    return placed_where(&Placed::char_start, &Piece::char_start, index);
}

std::size_t Galley::placed_of_row(std::size_t index) const {
    return placed_where(&Placed::row_start, &Piece::row_start, index);
}

// A y above the text gives the first paragraph, and one below it the last.
std::size_t Galley::placed_of_y(float y) const {
    return placed_where(&Placed::y, &Piece::y, y);
}

std::size_t Galley::char_of_byte(std::size_t byte) const {
    const std::string_view all = text();
    byte = std::min(byte, all.size());
    if (paragraph_count() == 0) return 0;
    const Placed placed = paragraph(placed_where(&Placed::byte_start, &Piece::byte_start, byte));
    if (placed.byte_start > byte) return 0;
    // Characters are counted from the paragraph's start up to the byte, so the cost depends on the
    // paragraph rather than on the whole text.
    const std::string_view run = all.substr(placed.byte_start, byte - placed.byte_start);
    return placed.char_start + platform::unicode::char_of_byte(run, run.size());
}

std::size_t Galley::byte_of_char(std::size_t index) const {
    if (paragraph_count() == 0) return 0;
    index = std::min(index, char_count_);
    const Placed placed = paragraph(placed_of_char(index));
    // The start is clamped because `substr` throws when asked to begin past the end of the text.
    const std::string_view rest = text().substr(std::min(placed.byte_start, text().size()));
    return placed.byte_start + platform::unicode::byte_of_char(rest, index - placed.char_start);
}

RowRef Galley::row(std::size_t index) const {
    // Expects at least one row, since with none the subtraction would wrap. An index past the end
    // gives the last row.
    index = std::min(index, row_count_ - 1);
    const Placed placed = paragraph(placed_of_row(index));
    std::size_t char_start = placed.char_start;
    const std::size_t local = index - placed.row_start;
    // Rows do not store where they start, so the characters of the rows before are added up.
    for (std::size_t r = 0; r < local; ++r) char_start += placed.paragraph->rows[r].char_count();
    return {&placed.paragraph->rows[local], index, char_start, placed.y};
}

RowRef Galley::row_of_char(std::size_t index) const {
    index = std::min(index, char_count_);
    const Placed placed = paragraph(placed_of_char(index));
    const std::vector<Row>& rows = placed.paragraph->rows;
    std::size_t char_start = placed.char_start;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::size_t count = rows[r].char_count();
        // An index at the end of a row belongs to the next one: with rows of 5 and 4 characters,
        // index 5 gives the second row, starting at 5. The paragraph's last row takes whatever is
        // left, including the end of the text.
        if (index < char_start + count || r + 1 == rows.size()) {
            return {&rows[r], placed.row_start + r, char_start, placed.y};
        }
        char_start += count;
    }
    return {&rows.back(), placed.row_start + rows.size() - 1, char_start, placed.y};
}

Rect Galley::caret_rect(std::size_t index, Affinity affinity) const {
    const RowRef row = row_of_char(index);
    // The index is clamped again because `row_of_char` clamps only its own copy.
    const std::size_t local = std::min(index, char_count_) - row.char_start;
    const float x = place_x(*row.row, local, affinity);
    return {{x, row.top()}, {x, row.bottom()}};
}

Rect Galley::char_rect(std::size_t index) const {
    const RowRef row = row_of_char(index);
    const std::size_t local = std::min(index, char_count_) - row.char_start;
    // A line break or the end of the text has no glyph here, so it gets the caret's rectangle,
    // which has no width.
    if (local >= row.row->glyphs.size()) return caret_rect(index);
    const Glyph& glyph = row.row->glyphs[local];
    return {{glyph.x, row.top()}, {glyph.x + glyph.advance, row.bottom()}};
}

// A point past the end of a wrapped row gives the caret before the row's last glyph (usually the
// space it broke at): the row's end index would show its caret at the start of the next row.
std::size_t Galley::index_in_row(const RowRef& row, float x) const {
    const std::vector<Glyph>& glyphs = row.row->glyphs;
    const bool wrapped = !row.row->ends_with_newline && row.index + 1 < row_count_;
    if (row.row->right_to_left) return index_in_mixed_row(row, x, wrapped);
    // A glyph's middle decides the side: for one at x 10 with advance 8, a point left of 14 puts
    // the caret before it, and any other point moves on to the next caret stop.
    const auto it = std::find_if(glyphs.begin(), glyphs.end(), [&](const Glyph& glyph) {
        return glyph.caret_stop && x < glyph.x + glyph.advance * 0.5f;
    });
    std::size_t local = static_cast<std::size_t>(it - glyphs.begin());
    if (wrapped && local == glyphs.size() && local > 0) {
        // Steps back at least once, and further while the glyph is no caret stop, so the caret
        // does not land inside a cluster.
        do --local;
        while (local > 0 && !glyphs[local].caret_stop);
    }
    return row.char_start + local;
}

// On a row whose glyphs do not follow their order from left to right: the caret nearest to x.
std::size_t Galley::index_in_mixed_row(const RowRef& row, float x, bool wrapped) const {
    const std::vector<Glyph>& glyphs = row.row->glyphs;
    // A row that does not wrap also offers the place after its last glyph; on a wrapped row that
    // index belongs to the next row.
    const std::size_t ends = wrapped ? glyphs.size() : glyphs.size() + 1;
    std::size_t best = 0;
    float distance = UNLIMITED_WIDTH;
    for (std::size_t local = 0; local < ends; ++local) {
        if (local < glyphs.size() && !glyphs[local].caret_stop) continue;
        const float d = std::abs(caret_x(*row.row, local) - x);
        // The strict comparison leaves a tie with the place that comes first in the text.
        if (d < distance) {
            distance = d;
            best = local;
        }
    }
    return row.char_start + best;
}

// Every caret stop of the row, and where the direction changes the place after the character
// before it too: the carets a row of mixed directions offers. `visit(local, affinity, x)`.
template <class Visit>
void for_each_place(const Row& row, bool wrapped, Visit&& visit) {
    // The end of a wrapped row is the start of the next.
    const std::size_t ends = wrapped ? row.glyphs.size() : row.glyphs.size() + 1;
    for (std::size_t local = 0; local < ends; ++local) {
        if (local < row.glyphs.size() && !row.glyphs[local].caret_stop) continue;
        const float next = caret_x(row, local);
        visit(local, Affinity::next, next);
        const Glyph* before = leaned_on(row, local, Affinity::previous);
        // The second place exists only where the glyphs on both sides of the index run in
        // different directions. If a left-to-right letter ends at x 16 and the right-to-left
        // letter after it has its caret at 32, index 2 between them is visited at 32 with `next`
        // and at 16 with `previous`.
        const bool turns = before && local < row.glyphs.size() &&
                           before->right_to_left != row.glyphs[local].right_to_left;
        const float previous = trailing_x(row, local);
        if (turns && std::abs(previous - next) > 0.01f) visit(local, Affinity::previous, previous);
    }
}

// Moves the caret one place left or right as seen on screen. It gives nothing on a row not flagged
// `right_to_left`, and nothing when no place lies further on that side of the row, so the caller
// must handle both. The affinity must be carried along with the index, or the next step would
// start from the wrong edge.
std::optional<Galley::CaretPlace> Galley::visual_step(CaretPlace from, Side side) const {
    const RowRef row = row_of_char(from.index);
    if (!row.row->right_to_left) return std::nullopt;
    const std::size_t at = std::min(from.index, char_count_) - row.char_start;
    const float from_x = place_x(*row.row, at, from.affinity);
    const bool wrapped = !row.row->ends_with_newline && row.index + 1 < row_count_;
    std::optional<CaretPlace> best;
    float best_x = 0.0f;
    std::size_t best_gap = 0;
    for_each_place(*row.row, wrapped, [&](std::size_t local, Affinity affinity, float x) {
        // Places within 0.01 of the start count as the same edge; without that margin, rounding
        // could let a step end where it began.
        const bool beyond = side == Side::right ? x > from_x + 0.01f : x < from_x - 0.01f;
        if (!beyond) return;
        // Of two places at one edge, the one nearer in the text.
        const std::size_t gap = local > at ? local - at : at - local;
        const bool same = best && std::abs(x - best_x) <= 0.01f;
        const bool nearer = !best || (side == Side::right ? x < best_x : x > best_x);
        // Going right from x 10 with places at 18 and 26, 18 wins. When two places share 18, the
        // one whose index is closer to the starting index replaces the other.
        if ((same && gap < best_gap) || (!same && nearer)) {
            best = CaretPlace{row.char_start + local, affinity};
            best_x = x;
            best_gap = gap;
        }
    });
    return best;
}

Galley::CaretPlace Galley::caret_in_mixed_row(const RowRef& row, float x) const {
    const bool wrapped = !row.row->ends_with_newline && row.index + 1 < row_count_;
    CaretPlace best;
    float distance = UNLIMITED_WIDTH, lean = UNLIMITED_WIDTH;
    for_each_place(*row.row, wrapped, [&](std::size_t local, Affinity affinity, float at) {
        // Of two places at one edge, the one leaning on the glyph under the point.
        const Glyph* glyph = leaned_on(*row.row, local, affinity);
        const float d = std::abs(at - x);
        const float l = glyph ? std::abs(glyph->x + glyph->advance * 0.5f - x) : UNLIMITED_WIDTH;
        // Distance decides first. When two places are equally near within 0.01, the one whose
        // glyph has its middle closer to the point wins, so a click on a letter where the
        // direction turns gets the affinity that leans on that letter. A place with no glyph to
        // lean on loses such ties.
        if (d < distance - 0.01f || (std::abs(d - distance) <= 0.01f && l < lean)) {
            best = {row.char_start + local, affinity};
            distance = d;
            lean = l;
        }
    });
    return best;
}

Galley::CaretPlace Galley::nearest_caret(float x, float y) const {
    const RowRef row = row_at(y);
    // With no flag on the row each index has a single place, so the affinity carries no
    // information and `next` will do.
    if (!row.row->right_to_left) return {index_in_row(row, x), Affinity::next};
    return caret_in_mixed_row(row, x);
}

RowRef Galley::row_at(float y) const {
    const Placed placed = paragraph(placed_of_y(y));
    const std::vector<Row>& rows = placed.paragraph->rows;
    std::size_t char_start = placed.char_start;
    std::size_t r = 0;
    // Row bottoms count from the paragraph's top. A y exactly on a bottom goes to the row below,
    // and the last row is never passed, so a point under the paragraph still gets a row.
    for (; r + 1 < rows.size() && placed.y + rows[r].bottom <= y; ++r) {
        char_start += rows[r].char_count();
    }
    return {&rows[r], placed.row_start + r, char_start, placed.y};
}

std::size_t Galley::nearest_index(float x, float y) const {
    return index_in_row(row_at(y), x);
}

std::size_t Galley::row_start(std::size_t index) const {
    return row_of_char(index).char_start;
}

std::size_t Galley::row_end(std::size_t index) const {
    // On a row read left to right, an x beyond all its glyphs gives the end, or on a wrapped row
    // the last caret stop before it, as the end index would show on the next row.
    return index_in_row(row_of_char(index), UNLIMITED_WIDTH);
}

std::size_t Galley::row_above(std::size_t index, float x) const {
    const RowRef current = row_of_char(index);
    // With no row above, the caret goes to the start of the text, whatever `x` is; `row_below`
    // likewise goes to the end.
    if (current.index == 0) return 0;
    return index_in_row(row(current.index - 1), x);
}

std::size_t Galley::row_below(std::size_t index, float x) const {
    const RowRef current = row_of_char(index);
    if (current.index + 1 >= row_count_) return char_count_;
    return index_in_row(row(current.index + 1), x);
}

char32_t Galley::char_at(std::size_t index) const {
    const RowRef row = row_of_char(index);
    const std::size_t local = index - row.char_start;
    // Places without a glyph read as a line break, which is no word character, so word moves stop
    // at paragraph ends.
    return local < row.row->glyphs.size() ? row.row->glyphs[local].chr : U'\n';
}

std::size_t Galley::previous_word_start(std::size_t index) const {
    // Clamped so the loops below may read the character before the index. In "foo bar", index 5
    // gives 4, while index 4 passes over the space and gives 0.
    index = std::min(index, char_count_);
    while (index > 0 && !is_word_char(char_at(index - 1))) --index;
    while (index > 0 && is_word_char(char_at(index - 1))) --index;
    return index;
}

std::size_t Galley::next_word_end(std::size_t index) const {
    while (index < char_count_ && !is_word_char(char_at(index))) ++index;
    while (index < char_count_ && is_word_char(char_at(index))) ++index;
    // In "foo bar", index 3 skips the space and gives 7. With no word ahead, the result is the end
    // of the text.
    return index;
}

}  // namespace gui
