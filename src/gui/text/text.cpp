#include "gui/text/text.h"

#include <algorithm>
#include <cmath>

namespace gui {

// [SECTION] Jobs

void LayoutJob::append(std::string_view more, float leading_space, TextFormat format) {
    const std::size_t start = text.size();
    text.append(more);
    sections.push_back({leading_space, {start, text.size()}, std::move(format)});
}

LayoutJob LayoutJob::single_section(std::string text, TextFormat format, float wrap_width) {
    LayoutJob job;
    job.sections.push_back({0.0f, {0, text.size()}, std::move(format)});
    job.text = std::move(text);
    job.wrap.max_width = wrap_width;
    return job;
}

// [SECTION] Laid-out text

namespace {

// Where the caret in front of a row's glyph `local` stands; past its last glyph, at the end of
// the text that reads last.
float caret_x(const Row& row, std::size_t local) {
    if (local < row.glyphs.size()) return row.glyphs[local].caret_x();
    if (!row.glyphs.empty() && row.glyphs.back().right_to_left) return row.glyphs.back().x;
    return row.right;
}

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

const TextFormat& Galley::format(const Placed& placed, const Glyph& glyph) const {
    return placed.paragraph->sections[glyph.section].format;
}

std::size_t Galley::placed_of_char(std::size_t index) const {
    const auto it =
        std::upper_bound(paragraphs_.begin(), paragraphs_.end(), index,
                         [](std::size_t i, const Placed& placed) { return i < placed.char_start; });
    return it == paragraphs_.begin() ? 0 : static_cast<std::size_t>(it - paragraphs_.begin()) - 1;
}

std::size_t Galley::placed_of_row(std::size_t index) const {
    const auto it =
        std::upper_bound(paragraphs_.begin(), paragraphs_.end(), index,
                         [](std::size_t i, const Placed& placed) { return i < placed.row_start; });
    return it == paragraphs_.begin() ? 0 : static_cast<std::size_t>(it - paragraphs_.begin()) - 1;
}

std::size_t Galley::placed_of_y(float y) const {
    const auto it =
        std::upper_bound(paragraphs_.begin(), paragraphs_.end(), y,
                         [](float value, const Placed& placed) { return value < placed.y; });
    return it == paragraphs_.begin() ? 0 : static_cast<std::size_t>(it - paragraphs_.begin()) - 1;
}

RowRef Galley::row(std::size_t index) const {
    index = std::min(index, row_count_ - 1);
    const Placed& placed = paragraphs_[placed_of_row(index)];
    std::size_t char_start = placed.char_start;
    const std::size_t local = index - placed.row_start;
    for (std::size_t r = 0; r < local; ++r) char_start += placed.paragraph->rows[r].char_count();
    return {&placed.paragraph->rows[local], index, char_start, placed.y};
}

RowRef Galley::row_of_char(std::size_t index) const {
    index = std::min(index, char_count_);
    const Placed& placed = paragraphs_[placed_of_char(index)];
    const std::vector<Row>& rows = placed.paragraph->rows;
    std::size_t char_start = placed.char_start;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::size_t count = rows[r].char_count();
        if (index < char_start + count || r + 1 == rows.size()) {
            return {&rows[r], placed.row_start + r, char_start, placed.y};
        }
        char_start += count;
    }
    return {&rows.back(), placed.row_start + rows.size() - 1, char_start, placed.y};
}

Rect Galley::caret_rect(std::size_t index) const {
    const RowRef row = row_of_char(index);
    const std::size_t local = std::min(index, char_count_) - row.char_start;
    const float x = caret_x(*row.row, local);
    return {{x, row.top()}, {x, row.bottom()}};
}

Rect Galley::char_rect(std::size_t index) const {
    const RowRef row = row_of_char(index);
    const std::size_t local = std::min(index, char_count_) - row.char_start;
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
    const auto it = std::find_if(glyphs.begin(), glyphs.end(), [&](const Glyph& glyph) {
        return glyph.caret_stop && x < glyph.x + glyph.advance * 0.5f;
    });
    std::size_t local = static_cast<std::size_t>(it - glyphs.begin());
    if (wrapped && local == glyphs.size() && local > 0) {
        do --local;
        while (local > 0 && !glyphs[local].caret_stop);
    }
    return row.char_start + local;
}

// On a row whose glyphs do not follow their order from left to right: the caret nearest to x.
std::size_t Galley::index_in_mixed_row(const RowRef& row, float x, bool wrapped) const {
    const std::vector<Glyph>& glyphs = row.row->glyphs;
    const std::size_t ends = wrapped ? glyphs.size() : glyphs.size() + 1;
    std::size_t best = 0;
    float distance = UNLIMITED_WIDTH;
    for (std::size_t local = 0; local < ends; ++local) {
        if (local < glyphs.size() && !glyphs[local].caret_stop) continue;
        const float d = std::abs(caret_x(*row.row, local) - x);
        if (d < distance) {
            distance = d;
            best = local;
        }
    }
    return row.char_start + best;
}

std::optional<std::size_t> Galley::visual_step(std::size_t index, Side side) const {
    const RowRef row = row_of_char(index);
    if (!row.row->right_to_left) return std::nullopt;
    const std::vector<Glyph>& glyphs = row.row->glyphs;
    const std::size_t local = std::min(index, char_count_) - row.char_start;
    const float from = caret_x(*row.row, local);
    std::optional<std::size_t> best;
    float best_x = 0.0f;
    // The end of a wrapped row is the start of the next.
    const bool wrapped = !row.row->ends_with_newline && row.index + 1 < row_count_;
    const std::size_t ends = wrapped ? glyphs.size() : glyphs.size() + 1;
    for (std::size_t other = 0; other < ends; ++other) {
        if (other == local || (other < glyphs.size() && !glyphs[other].caret_stop)) continue;
        const float x = caret_x(*row.row, other);
        const bool beyond = side == Side::right ? x > from + 0.01f : x < from - 0.01f;
        const bool nearer = !best || (side == Side::right ? x < best_x : x > best_x);
        if (beyond && nearer) {
            best = other;
            best_x = x;
        }
    }
    if (!best) return std::nullopt;
    return row.char_start + *best;
}

std::size_t Galley::nearest_index(float x, float y) const {
    const Placed& placed = paragraphs_[placed_of_y(y)];
    const std::vector<Row>& rows = placed.paragraph->rows;
    std::size_t char_start = placed.char_start;
    std::size_t r = 0;
    for (; r + 1 < rows.size() && placed.y + rows[r].bottom <= y; ++r) {
        char_start += rows[r].char_count();
    }
    return index_in_row({&rows[r], placed.row_start + r, char_start, placed.y}, x);
}

std::size_t Galley::row_start(std::size_t index) const {
    return row_of_char(index).char_start;
}

std::size_t Galley::row_end(std::size_t index) const {
    return index_in_row(row_of_char(index), UNLIMITED_WIDTH);
}

std::size_t Galley::row_above(std::size_t index, float x) const {
    const RowRef current = row_of_char(index);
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
    return local < row.row->glyphs.size() ? row.row->glyphs[local].chr : U'\n';
}

std::size_t Galley::previous_word_start(std::size_t index) const {
    index = std::min(index, char_count_);
    while (index > 0 && !is_word_char(char_at(index - 1))) --index;
    while (index > 0 && is_word_char(char_at(index - 1))) --index;
    return index;
}

std::size_t Galley::next_word_end(std::size_t index) const {
    while (index < char_count_ && !is_word_char(char_at(index))) ++index;
    while (index < char_count_ && is_word_char(char_at(index))) ++index;
    return index;
}

}  // namespace gui
