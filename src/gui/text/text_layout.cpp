// Laying jobs out: cutting them into paragraphs, breaking paragraphs into rows, and joining the
// laid-out paragraphs into a text.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gui/core/round.h"
#include "gui/text/line_box.h"
#include "gui/text/shape.h"
#include "gui/text/shaping_memory.h"
#include "gui/text/text.h"
#include "platform/bidi.h"

namespace gui {

Utf8Char decode_utf8(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1};
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || at + length > text.size()) return {U'\uFFFD', 1};
    char32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {U'\uFFFD', 1};
        value = value << 6 | (byte(at + i) & 0x3F);
    }
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    if (overlong || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return {U'\uFFFD', 1};
    }
    return {value, length};
}

namespace {

bool allows_break_after(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\u3000' || (c >= U'\u2000' && c <= U'\u200B');
}

// [SECTION] Sections

// The sections, clipped to a text of `size` bytes and to each other, with the gaps between them
// given the default format, so that every byte has exactly one section.
std::vector<LayoutSection> covering_sections(std::size_t size,
                                             std::span<const LayoutSection> sections) {
    std::vector<LayoutSection> covering;
    covering.reserve(sections.size() + 1);
    std::size_t covered = 0;
    for (const LayoutSection& section : sections) {
        const std::size_t start = std::max(std::min(section.byte_range.start, size), covered);
        const std::size_t end = std::min(section.byte_range.end, size);
        if (start > covered) covering.push_back({0.0f, {covered, start}, TextFormat{}});
        if (end < start) continue;
        covering.push_back(section);
        covering.back().byte_range = {start, end};
        covered = end;
    }
    if (covered < size || covering.empty()) {
        covering.push_back({0.0f, {covered, size}, TextFormat{}});
    }
    return covering;
}

}  // namespace

LayoutSection ParagraphSource::section(std::size_t i) const {
    return {leading_space(i), range(i), sections[i].format};
}

namespace {

// Cuts the text from byte `from` (where a paragraph starts) up to byte `to` (where a later one
// starts, or the text's end) into paragraphs over `sections`, starting at section `first` (the
// first that ends after `from`); the end of a text that `ends_text` ends takes the empty last
// paragraph of a text ending with a line feed. False when the sections met turn out not to follow
// each other edge to edge (checked on the way, each section once) or, cutting up to the end, not
// to reach it.
bool split_over(std::string_view text, std::span<const LayoutSection> sections, std::size_t from,
                std::size_t to, std::size_t first, std::vector<ParagraphSource>& list,
                bool ends_text) {
    if (sections.empty()) return false;
    std::size_t checked = first;  // sections known to follow each other without gap or overlap
    auto check_through = [&](std::size_t last) {
        for (; checked <= last; ++checked) {
            const ByteRange r = sections[checked].byte_range;
            const std::size_t expected = checked == 0 ? 0 : sections[checked - 1].byte_range.end;
            if (r.start != expected || r.end < r.start) return false;
        }
        return true;
    };
    const bool to_the_end = ends_text && to == text.size();
    std::size_t start = from;
    while (to_the_end || start < to) {
        const void* feed = start < text.size()
                               ? std::memchr(text.data() + start, '\n', text.size() - start)
                               : nullptr;
        const std::size_t end =
            feed ? static_cast<const char*>(feed) - text.data() + 1 : text.size();
        ParagraphSource& paragraph = list.emplace_back();
        paragraph.text = text.substr(start, end - start);
        paragraph.start = start;
        if (start == end) {
            // The empty last row takes the format of the last section that starts at its place.
            if (!check_through(sections.size() - 1)) return false;
            if (sections.back().byte_range.end != text.size()) return false;
            std::size_t last = sections.size() - 1;
            while (last > 0 && sections[last].byte_range.start > start) --last;
            paragraph.sections = sections.subspan(last, 1);
            return true;
        }
        while (first < sections.size() && sections[first].byte_range.end <= start) ++first;
        std::size_t past = first;
        while (past < sections.size() && sections[past].byte_range.start < end) ++past;
        if (past == first || !check_through(past - 1)) return false;
        paragraph.sections = sections.subspan(first, past - first);
        if (!feed) break;
        start = end;
    }
    if (!to_the_end) return true;
    return check_through(sections.size() - 1) && sections.back().byte_range.end == text.size();
}

}  // namespace

namespace {

// `split_paragraphs` into `result`, whose room it reuses.
void split_paragraphs_into(const LayoutJob& job, Paragraphs& result) {
    result.list.clear();
    result.covering.clear();
    const std::size_t end = job.text.size();
    if (!split_over(job.text, job.sections, 0, end, 0, result.list, true)) {
        result.list.clear();
        result.covering = covering_sections(end, job.sections);
        split_over(job.text, result.covering, 0, end, 0, result.list, true);
    }
}

}  // namespace

Paragraphs split_paragraphs(const LayoutJob& job) {
    Paragraphs result;
    result.list.reserve(job.sections.size() / 4 + 1);
    split_paragraphs_into(job, result);
    return result;
}

bool split_paragraphs_between(const LayoutJob& job, std::size_t from, std::size_t to,
                              std::size_t first_section, std::vector<ParagraphSource>& list) {
    return split_over(job.text, job.sections, from, to, first_section, list, true);
}

Paragraphs split_piece(std::string_view text, std::span<const LayoutSection> sections, bool last) {
    Paragraphs result;
    const bool covers = !sections.empty() && sections.back().byte_range.end == text.size();
    if (!covers || !split_over(text, sections, 0, text.size(), 0, result.list, last)) {
        result.list.clear();
        result.covering = covering_sections(text.size(), sections);
        split_over(text, result.covering, 0, text.size(), 0, result.list, last);
    }
    return result;
}

// [SECTION] Breaking a paragraph into rows

namespace {

class RowBreaker {
public:
    // `shape(text, sections)` gives the paragraph's shaping, which must outlive the breaker.
    // With `recycled`, a paragraph laid out before whose memory this one takes: its rows keep
    // their room, which is then never given back.
    template <class Shape>
    RowBreaker(Fonts& fonts, const ParagraphSource& source, const TextWrapping& wrap,
               std::size_t max_rows, float pixels_per_point, Shape&& shape,
               Paragraph* recycled = nullptr)
        : fonts_(fonts),
          source_(source),
          wrap_(wrap),
          max_rows_(std::max<std::size_t>(max_rows, 1)),
          pixels_per_point_(pixels_per_point > 0.0f ? pixels_per_point : 1.0f),
          scratch_(scratch()),
          resolved_(scratch_.resolved),
          leading_(scratch_.leading),
          chars_(scratch_.chars),
          carried_(scratch_.carried),
          keeps_room_(recycled != nullptr) {
        if (recycled) recycle(*recycled);
        paragraph_.sections.reserve(source.section_count());
        std::vector<ShapeSection>& shaping = scratch_.shaping;
        for (std::size_t i = 0; i < source.section_count(); ++i) {
            paragraph_.sections.push_back(source.section(i));
            resolved_.push_back(resolve(source.format(i)));
            const ByteRange range = paragraph_.sections.back().byte_range;
            shaping.push_back(
                {range.start, range.end, resolved_.back().family, resolved_.back().size});
        }
        shaped_ = &shape(source.text, std::span<const ShapeSection>(shaping));
        row_.glyphs.reserve(source.text.size());  // most paragraphs are one row
    }

    Paragraph run(bool more_text_after) {
        const std::string_view text = source_.text;
        std::size_t section = 0;
        for (std::size_t at = 0, index = 0; at < text.size(); ++index) {
            const Utf8Char decoded = decode_utf8(text, at);
            while (section + 1 < paragraph_.sections.size() &&
                   paragraph_.sections[section].byte_range.end <= at) {
                ++section;
            }
            const LayoutSection& owner = paragraph_.sections[section];
            if (decoded.value == U'\n') {
                row_.ends_with_newline = true;
                newline_section_ = static_cast<std::uint32_t>(section);
                break;
            }
            const bool first = owner.byte_range.start == at;
            const float leading = first ? owner.leading_space : 0.0f;
            if (!add(decoded.value, leading, static_cast<std::uint32_t>(section), first, index)) {
                return finish_elided();
            }
            at += decoded.length;
        }
        const bool last_row = more_text_after && paragraph_.rows.size() + 1 >= max_rows_;
        if (last_row && shaped_->right_to_left && !row_.glyphs.empty()) {
            return finish_elided_mixed();
        }
        finish_row();
        if (last_row) return finish_elided();
        return finish();
    }

private:
    // What layout needs of a section's format, looked up once per section.
    struct Resolved {
        Fonts::FamilyId family = 0;
        float size = 0.0f;
        float spacing = 0.0f;
        float font_height = 0.0f;
        float ascent = 0.0f;
        float line_height = 0.0f;
        VAlign valign = VAlign::bottom;
        std::optional<float> room;
    };

    // Takes the memory of `old`: its lists emptied, its rows kept aside for the rows to come.
    void recycle(Paragraph& old) {
        for (Row& row : old.rows) scratch_.spare_rows.push_back(std::move(row));
        paragraph_.rows = std::move(old.rows);
        paragraph_.rows.clear();
        paragraph_.sections = std::move(old.sections);
        paragraph_.sections.clear();
        row_ = fresh_row();
    }

    // An empty row, in the room of a kept-aside one when there is one.
    Row fresh_row() {
        Row row;
        std::vector<Row>& spare = scratch_.spare_rows;
        if (spare.empty()) return row;
        row.glyphs = std::move(spare.back().glyphs);
        row.ink = std::move(spare.back().ink);
        spare.pop_back();
        row.glyphs.clear();
        row.ink.clear();
        return row;
    }

    // What a wrapped row carries over to the next.
    struct Carried {
        std::vector<Glyph> glyphs;
        std::vector<float> leading;
        std::vector<std::uint32_t> chars;
    };

    Resolved resolve(const TextFormat& f) {
        Resolved r;
        r.family = fonts_.family_id(f.font.family);
        r.size = f.font.size;
        r.spacing = f.extra_letter_spacing;
        const FamilyMetrics metrics = fonts_.metrics(r.family);
        r.font_height = metrics.height_em * r.size;
        r.ascent = metrics.ascent_em * r.size;
        r.line_height = f.line_height.value_or(r.font_height);
        r.valign = f.valign;
        r.room = f.room;
        return r;
    }

    // Places character `index`; false when the row limit cut the text before it.
    bool add(char32_t c, float leading, std::uint32_t section, bool first_of_section,
             std::size_t index) {
        const Resolved& r = resolved_[section];
        const ShapedChar& shaped = shaped_->chars[index];
        const float advance = r.room ? (first_of_section ? *r.room : 0.0f) : shaped.advance;
        const bool whitespace = allows_break_after(c);
        if (!whitespace && shaped.cluster_start && !row_.glyphs.empty() &&
            x_ + leading + advance > wrap_.max_width) {
            if (paragraph_.rows.size() + 1 >= max_rows_) return false;
            wrap_row();
        }
        Glyph glyph;
        glyph.chr = c;
        glyph.x = x_ + leading;
        glyph.advance = advance;
        glyph.section = section;
        glyph.glyph_index = shaped.glyph;
        glyph.face = shaped.face;
        glyph.visible = shaped.visible;
        glyph.caret_stop = shaped.caret_stop;
        glyph.right_to_left = (shaped.level & 1) != 0;
        glyph.baseline = shaped.shift_down;  // until the row's height is known
        push_glyph(glyph);
        leading_.push_back(leading);
        chars_.push_back(static_cast<std::uint32_t>(index));
        // The letters of a cluster after its first take no room, nor any spacing.
        if (shaped.caret_stop) x_ = glyph.x + advance + r.spacing;
        if (whitespace) break_at_ = row_.glyphs.size();
        return true;
    }

    // A row after the first starts with room for as many glyphs as the row before it held, where
    // growing from nothing would take a handful of allocations for each row.
    void push_glyph(const Glyph& glyph) {
        if (row_.glyphs.capacity() == 0 && !paragraph_.rows.empty()) {
            row_.glyphs.reserve(paragraph_.rows.back().glyphs.size() + ROW_SLACK);
        }
        row_.glyphs.push_back(glyph);
    }

    // Ends the current row where the text may break (after the last space), or before the last
    // glyph when there is no such place or breaking anywhere is allowed.
    void wrap_row() {
        std::size_t keep = row_.glyphs.size();
        if (!wrap_.break_anywhere && break_at_ > 0 && break_at_ < row_.glyphs.size()) {
            keep = break_at_;
        }
        std::vector<Glyph>& carried = carried_.glyphs;
        std::vector<float>& carried_leading = carried_.leading;
        std::vector<std::uint32_t>& carried_chars = carried_.chars;
        carried.assign(row_.glyphs.begin() + keep, row_.glyphs.end());
        carried_leading.assign(leading_.begin() + keep, leading_.end());
        carried_chars.assign(chars_.begin() + keep, chars_.end());
        row_.glyphs.resize(keep);
        chars_.resize(keep);
        finish_row();
        float shift = carried.empty() ? 0.0f : carried.front().x - carried_leading.front();
        for (std::size_t i = 0; i < carried.size(); ++i) {
            carried[i].x -= shift;
            push_glyph(carried[i]);
            leading_.push_back(carried_leading[i]);
            chars_.push_back(carried_chars[i]);
        }
        x_ = carried.empty() ? 0.0f : x_ - shift;
        break_at_ = 0;
    }

    void finish_row() {
        Row& row = row_;
        float height = 0.0f;
        auto take_height = [&](std::uint32_t section) {
            height = std::max(height, resolved_[section].line_height);
        };
        float top_line = 0.0f;  // the tallest font aligned to the top
        for (const Glyph& glyph : row.glyphs) {
            take_height(glyph.section);
            const Resolved& r = resolved_[glyph.section];
            if (r.valign == VAlign::top) top_line = std::max(top_line, r.font_height);
        }
        if (row.ends_with_newline) take_height(newline_section_);
        if (row.glyphs.empty() && !row.ends_with_newline) take_height(0);
        row.top = paragraph_.height;
        row.bottom = row.top + height;
        const float top_pixel = round_to_whole(row.top * pixels_per_point_);
        for (Glyph& glyph : row.glyphs) {
            const Resolved& r = resolved_[glyph.section];
            const float baseline =
                font_box_top(r.valign, height, top_line, r.font_height) + r.ascent + glyph.baseline;
            // Baselines on whole pixels keep glyphs crisp at every scale.
            glyph.baseline =
                (round_to_whole((row.top + baseline) * pixels_per_point_) - top_pixel) /
                pixels_per_point_;
        }
        if (shaped_->right_to_left) order_visually();
        place_ink();
        row.left = row.glyphs.empty() ? 0.0f : row.glyphs.front().x;
        row.right = row.glyphs.empty() ? 0.0f : row.glyphs.back().x + row.glyphs.back().advance;
        if (row.right_to_left) {
            for (const Glyph& glyph : row.glyphs) {
                row.left = std::min(row.left, glyph.x);
                row.right = std::max(row.right, glyph.x + glyph.advance);
            }
        }
        if (wrap_.align == RowAlign::by_direction && shaped_->reads_right_to_left &&
            std::isfinite(wrap_.max_width)) {
            align_right(row);
        }
        paragraph_.height = row.bottom;
        paragraph_.width = std::max(paragraph_.width, row.right);
        paragraph_.char_count += row.char_count();
        if (!keeps_room_ && row.glyphs.capacity() > 2 * row.glyphs.size() + 16) {
            row.glyphs.shrink_to_fit();
        }
        paragraph_.rows.push_back(std::move(row));
        row_ = fresh_row();
        leading_.clear();
        chars_.clear();
    }

    // Moves the row to stand against the right edge of the wrapping width.
    void align_right(Row& row) const {
        const float shift = wrap_.max_width - row.right;
        if (shift <= 0.0f) return;
        for (Glyph& glyph : row.glyphs) glyph.x += shift;
        for (Ink& ink : row.ink) ink.x += shift;
        row.left += shift;
        row.right += shift;
    }

    // A row holding right-to-left text: its glyphs, placed one after another in the text's
    // order, are placed again in the order the bidirectional algorithm shows them.
    void order_visually() {
        std::vector<std::uint8_t> levels(row_.glyphs.size());
        bool any = false;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            levels[i] = chars_[i] == NO_CHARACTER ? (shaped_->reads_right_to_left ? 1 : 0)
                                                  : shaped_->chars[chars_[i]].level;
            any = any || (levels[i] & 1) != 0;
        }
        if (!any) return;
        row_.right_to_left = true;
        const float start = row_.glyphs.front().x - leading_.front();
        float x = start, spacing = 0.0f;
        for (const std::int32_t i : platform::unicode::visual_order(levels)) {
            Glyph& glyph = row_.glyphs[static_cast<std::size_t>(i)];
            if (glyph.caret_stop) x += spacing + leading_[static_cast<std::size_t>(i)];
            glyph.x = x;
            x += glyph.advance;
            if (glyph.caret_stop) spacing = resolved_[glyph.section].spacing;
        }
    }

    // The glyphs of the row's clusters that are not one per character, at the cluster's left
    // edge (its characters lie side by side, in whichever order).
    void place_ink() {
        for (std::size_t i = 0; i < row_.glyphs.size(); ++i) {
            if (chars_[i] == NO_CHARACTER) continue;
            const ShapedChar& head = shaped_->chars[chars_[i]];
            if (head.own_ink || !head.cluster_start) continue;
            const std::size_t past = std::min<std::size_t>(i + head.cluster_chars, chars_.size());
            float left = row_.glyphs[i].x;
            for (std::size_t k = i + 1; k < past; ++k) left = std::min(left, row_.glyphs[k].x);
            const float baseline = row_.glyphs[i].baseline;
            for (std::uint32_t k = 0; k < head.ink_count; ++k) {
                const ClusterInk& ink = shaped_->ink[head.ink_first + k];
                row_.ink.push_back({left + ink.dx, baseline + ink.dy, ink.glyph,
                                    row_.glyphs[i].section, static_cast<std::uint32_t>(i),
                                    ink.face});
            }
        }
    }

    // The same on a row of mixed directions, cut before its glyphs are shown in their order:
    // what goes is the end of the text the row holds, and what stays is then shown in order,
    // the overflow character at the paragraph's end.
    Paragraph finish_elided_mixed() {
        paragraph_.elided = true;
        if (wrap_.overflow_character) {
            const std::uint32_t section = overflow_section(row_);
            const Resolved& r = resolved_[section];
            const GlyphSource& source = fonts_.glyph(r.family, *wrap_.overflow_character);
            const float advance = source.advance_em * r.size;
            while (!row_.glyphs.empty() &&
                   (row_.glyphs.back().x + row_.glyphs.back().advance + advance > wrap_.max_width ||
                    !row_.glyphs.back().caret_stop)) {
                row_.glyphs.pop_back();
                leading_.pop_back();
                chars_.pop_back();
            }
            Glyph glyph = overflow_glyph(
                source, section, advance,
                row_.glyphs.empty() ? 0.0f : row_.glyphs.back().x + row_.glyphs.back().advance);
            glyph.right_to_left = shaped_->reads_right_to_left;
            glyph.baseline = source.shift_down_em * r.size;
            row_.glyphs.push_back(glyph);
            leading_.push_back(0.0f);
            chars_.push_back(NO_CHARACTER);
        }
        const bool newline = row_.ends_with_newline;
        finish_row();
        paragraph_.rows.back().ends_with_newline = false;
        if (newline) --paragraph_.char_count;
        return finish();
    }

    // The text goes on past the last allowed row: end that row with the overflow character,
    // dropping glyphs until it fits.
    Paragraph finish_elided() {
        if (shaped_->right_to_left && !row_.glyphs.empty()) return finish_elided_mixed();
        if (!row_.glyphs.empty() || row_.ends_with_newline) finish_row();
        paragraph_.elided = true;
        Row& last = paragraph_.rows.back();
        paragraph_.char_count -= last.char_count();
        last.ends_with_newline = false;
        if (wrap_.overflow_character) {
            const std::uint32_t section = overflow_section(last);
            const Resolved& r = resolved_[section];
            const GlyphSource& source = fonts_.glyph(r.family, *wrap_.overflow_character);
            const float advance = source.advance_em * r.size;
            while (!last.glyphs.empty() &&
                   (last.glyphs.back().x + last.glyphs.back().advance + advance > wrap_.max_width ||
                    !last.glyphs.back().caret_stop)) {
                last.glyphs.pop_back();
            }
            std::erase_if(last.ink,
                          [&](const Ink& ink) { return ink.owner >= last.glyphs.size(); });
            Glyph glyph = overflow_glyph(
                source, section, advance,
                last.glyphs.empty() ? 0.0f : last.glyphs.back().x + last.glyphs.back().advance);
            glyph.baseline = last.glyphs.empty() ? last.bottom - last.top - r.font_height + r.ascent
                                                 : last.glyphs.back().baseline;
            last.glyphs.push_back(glyph);
        }
        last.right = last.glyphs.empty() ? 0.0f : last.glyphs.back().x + last.glyphs.back().advance;
        paragraph_.char_count += last.char_count();
        return finish();
    }

    // The overflow character at `x`, drawn from `source` in `section`.
    Glyph overflow_glyph(const GlyphSource& source, std::uint32_t section, float advance,
                         float x) const {
        Glyph glyph;
        glyph.chr = *wrap_.overflow_character;
        glyph.x = x;
        glyph.advance = advance;
        glyph.section = section;
        glyph.glyph_index = source.glyph;
        glyph.face = source.face;
        glyph.visible = source.visible;
        return glyph;
    }

    // The overflow character is text in the format of the last one on the row, never in that
    // of the room of an image painted over hidden glyphs (an emoji's), which would hide it.
    std::uint32_t overflow_section(const Row& last) const {
        for (auto g = last.glyphs.rbegin(); g != last.glyphs.rend(); ++g) {
            if (!paragraph_.sections[g->section].format.room) return g->section;
        }
        return last.glyphs.empty() ? newline_section_ : last.glyphs.back().section;
    }

    Paragraph finish() { return std::move(paragraph_); }

    Fonts& fonts_;
    const ParagraphSource& source_;
    const TextWrapping& wrap_;
    std::size_t max_rows_;
    float pixels_per_point_;
    // The working lists, kept from one paragraph to the next so that laying out many short
    // texts is not one allocation after another; a breaker works on one paragraph at a time.
    struct Scratch {
        std::vector<Resolved> resolved;
        std::vector<ShapeSection> shaping;
        std::vector<float> leading;
        std::vector<std::uint32_t> chars;
        Carried carried;
        std::vector<Row> spare_rows;  // of a recycled paragraph, for its successor's rows

        Scratch& cleared() {
            spare_rows.clear();
            resolved.clear();
            shaping.clear();
            leading.clear();
            chars.clear();
            return *this;
        }
    };
    static Scratch& scratch() {
        thread_local Scratch kept;
        return kept.cleared();
    }

    Scratch& scratch_;
    Paragraph paragraph_;
    std::vector<Resolved>& resolved_;  // one per section
    const ShapedParagraph* shaped_ = nullptr;
    Row row_;
    std::vector<float>& leading_;        // leading space before each glyph of the current row
    std::vector<std::uint32_t>& chars_;  // each glyph's character in the paragraph
    // The overflow character's place in `chars_`: it is none of the paragraph's.
    static constexpr std::uint32_t NO_CHARACTER = UINT32_MAX;
    std::size_t break_at_ = 0;  // glyphs the row keeps when it breaks at its last space
    Carried& carried_;
    static constexpr std::size_t ROW_SLACK = 8;
    std::uint32_t newline_section_ = 0;
    float x_ = 0.0f;
    bool keeps_room_ = false;  // the rows' room is kept for the next layout in it
};

}  // namespace

Paragraph layout_paragraph(Fonts& fonts, const ParagraphSource& source, const TextWrapping& wrap,
                           std::size_t max_rows, bool more_text_after, float pixels_per_point) {
    ShapedParagraph shaped;
    const auto shape = [&](std::string_view text,
                           std::span<const ShapeSection> sections) -> const ShapedParagraph& {
        return shaped = shape_paragraph(fonts, text, sections);
    };
    return RowBreaker(fonts, source, wrap, max_rows, pixels_per_point, shape).run(more_text_after);
}

// [SECTION] Joining paragraphs

const Paragraph& ParagraphStore::keep(Paragraph paragraph) {
    if (used_ == CHUNK_SIZE) {
        chunks_.push_back(std::make_unique<Paragraph[]>(CHUNK_SIZE));
        used_ = 0;
    }
    Paragraph& kept = chunks_.back()[used_++];
    kept = std::move(paragraph);
    return kept;
}

PlacedParagraphs place_paragraphs(const LayoutJob& job, const std::vector<ParagraphSource>& sources,
                                  const ParagraphLayouter& lay) {
    std::size_t last_with_text = 0;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!sources[i].text.empty()) last_with_text = i;
    }
    const std::size_t max_rows = std::max<std::size_t>(job.wrap.max_rows, 1);
    const bool limited = max_rows != std::numeric_limits<std::size_t>::max();
    PlacedParagraphs result;
    std::vector<Galley::Placed>& placed = result.placed;
    std::vector<ParagraphOwner>& owners = result.owners;
    placed.reserve(sources.size());
    std::size_t rows = 0, chars = 0;
    float y = 0.0f;
    for (std::size_t i = 0; i < sources.size() && rows < max_rows; ++i) {
        const bool more_text_after = limited && i < last_with_text;
        const OwnedParagraph laid =
            lay(sources[i], limited ? max_rows - rows : max_rows, more_text_after);
        if (owners.empty() || owners.back().owner != *laid.owner) {
            owners.push_back({*laid.owner, placed.size()});
        }
        const Paragraph& paragraph = *laid.paragraph;
        placed.push_back({&paragraph, y, chars, rows, sources[i].start});
        y += paragraph.height;
        rows += paragraph.rows.size();
        chars += paragraph.char_count;
        if (paragraph.elided) break;
    }
    return result;
}

float one_row_width(Fonts& fonts, std::string_view text, const TextFormat& format) {
    if (text.find('\n') != std::string_view::npos) return UNLIMITED_WIDTH;
    const ShapeSection section{0, text.size(), fonts.family_id(format.font.family),
                               format.font.size};
    // Each glyph is wrapped when the room up to its end passes the width; the sum, spacing
    // after the last glyph included, is at least the room of any of them.
    float x = 0.0f;
    for (const ShapedChar& c : shape_paragraph(fonts, text, {&section, 1}).chars) {
        if (c.caret_stop) x = x + c.advance + format.extra_letter_spacing;
    }
    return x;
}

namespace {

// The job's paragraphs, each shaped by `shape(text, sections)`, in one store of their own: room
// for exactly the job's paragraphs, where a text of a few lines would fill a sliver of a store's
// chunk.
template <class Shape>
GalleyRef layout_each(Fonts& fonts, LayoutJob job, float pixels_per_point, Shape&& shape) {
    auto shared = std::make_shared<const LayoutJob>(std::move(job));
    const Paragraphs paragraphs = split_paragraphs(*shared);
    auto laid_out = std::make_shared<std::vector<Paragraph>>();
    // Never grown past this, so that the paragraphs stay where they were placed.
    laid_out->reserve(paragraphs.list.size());
    const std::shared_ptr<const void> owner = laid_out;
    PlacedParagraphs placed = place_paragraphs(
        *shared, paragraphs.list,
        [&](const ParagraphSource& source, std::size_t max_rows, bool more_text_after) {
            laid_out->push_back(
                RowBreaker(fonts, source, shared->wrap, max_rows, pixels_per_point, shape)
                    .run(more_text_after));
            return OwnedParagraph{&laid_out->back(), &owner};
        });
    return std::make_shared<const Galley>(std::move(shared), std::move(placed.placed),
                                          std::move(placed.owners));
}

}  // namespace

GalleyRef layout(Fonts& fonts, LayoutJob job, float pixels_per_point) {
    ShapedParagraph shaped;
    return layout_each(fonts, std::move(job), pixels_per_point,
                       [&](std::string_view text,
                           std::span<const ShapeSection> sections) -> const ShapedParagraph& {
                           return shaped = shape_paragraph(fonts, text, sections);
                       });
}

namespace {

// Laying a paragraph out again at another size or width where its rows break where they broke
// before: the rows it had are walked with the characters' new advances by the row breaker's own
// arithmetic (placing, wrapping after the last space, moving the carried glyphs back, baselines
// on whole pixels), and only x, advance and baseline change in each glyph. Where a row would
// break elsewhere the walk stops, and the paragraph is laid out by the breaker instead. It covers
// paragraphs of one section, left to right, without cluster ink, room or a row limit.
class RowsKept {
public:
    RowsKept(Fonts& fonts, const ParagraphSource& source, const TextWrapping& wrap,
             float pixels_per_point, Paragraph& paragraph)
        : source_(source),
          wrap_(wrap),
          ppp_(pixels_per_point > 0.0f ? pixels_per_point : 1.0f),
          paragraph_(paragraph),
          format_(source.format(0)) {
        const FamilyMetrics metrics = fonts.metrics(fonts.family_id(format_.font.family));
        size_ = format_.font.size;
        font_height_ = metrics.height_em * size_;
        ascent_ = metrics.ascent_em * size_;
        line_height_ = format_.line_height.value_or(font_height_);
    }

    static bool covers(const ParagraphSource& source, const Paragraph& paragraph) {
        if (source.section_count() != 1 || source.format(0).room || paragraph.elided ||
            paragraph.rows.empty() || paragraph.sections.size() != 1) {
            return false;
        }
        return std::ranges::all_of(
            paragraph.rows, [](const Row& row) { return row.ink.empty() && !row.right_to_left; });
    }

    // The paragraph laid out from `shaping`, its shaping; false, with the paragraph partly
    // changed, where a row breaks elsewhere than before. The characters are sized on the way, by
    // the arithmetic of `sized`.
    bool run(const UnsizedParagraph& shaping) {
        const ByteRange range = source_.range(0);
        shaping_ = &shaping;
        const ShapedParagraph& shaped = shaping.shaped;
        if (shaped.right_to_left || !shaped.ink.empty()) return false;
        first_leading_ = source_.leading_space(0);
        paragraph_.height = 0.0f;
        paragraph_.width = 0.0f;
        std::size_t glyphs = 0;
        for (const Row& row : paragraph_.rows) glyphs += row.glyphs.size();
        const std::string_view text = source_.text;
        bool newline = false;
        for (std::size_t at = 0, index = 0; at < text.size(); ++index) {
            const Utf8Char decoded = decode_utf8(text, at);
            if (decoded.value == U'\n') {
                newline = true;
                break;
            }
            const float leading = at == range.start ? first_leading_ : 0.0f;
            if (!add(decoded.value, leading, index)) return false;
            at += decoded.length;
        }
        // The last row: every glyph placed, and its line feed as before.
        if (row_ + 1 != paragraph_.rows.size() || placed_ != glyphs ||
            paragraph_.rows[row_].ends_with_newline != newline) {
            return false;
        }
        finish_row(paragraph_.rows[row_]);
        paragraph_.sections[0] = source_.section(0);
        return true;
    }

private:
    bool add(char32_t c, float leading, std::size_t index) {
        const ShapedChar& shaped = shaping_->shaped.chars[index];
        const CharScale& scale = shaping_->chars[index];
        if (scale.section != 0) return false;
        const float advance = scale.stops == 0 ? scale.advance * size_
                                               : scale.advance * (scale.em_per_unit * size_) /
                                                     static_cast<float>(scale.stops);
        const bool whitespace = allows_break_after(c);
        if (!whitespace && shaped.cluster_start && count_ > 0 &&
            x_ + leading + advance > wrap_.max_width) {
            if (!wrap_row()) return false;
        }
        Glyph* glyph = next_slot();
        if (glyph == nullptr || glyph->chr != c) return false;
        glyph->x = x_ + leading;
        glyph->advance = advance;
        glyph->baseline = scale.shift_down * size_;  // until the row's height is known
        ++placed_;
        ++count_;
        if (shaped.caret_stop) x_ = glyph->x + advance + format_.extra_letter_spacing;
        if (whitespace) break_at_ = count_;
        return true;
    }

    // The glyph after the last one placed, in the rows as they were.
    Glyph* next_slot() {
        std::size_t row = slot_row_, place = slot_place_;
        while (row < paragraph_.rows.size() && place == paragraph_.rows[row].glyphs.size()) {
            ++row;
            place = 0;
        }
        if (row == paragraph_.rows.size()) return nullptr;
        slot_row_ = row;
        slot_place_ = place + 1;
        return &paragraph_.rows[row].glyphs[place];
    }

    // The breaker's wrap, where the row as it was ends.
    bool wrap_row() {
        std::size_t keep = count_;
        if (!wrap_.break_anywhere && break_at_ > 0 && break_at_ < count_) keep = break_at_;
        Row& row = paragraph_.rows[row_];
        if (keep != row.glyphs.size() || row.ends_with_newline ||
            row_ + 1 >= paragraph_.rows.size()) {
            return false;
        }
        const std::size_t carried = count_ - keep;
        Row& next = paragraph_.rows[row_ + 1];
        if (carried > next.glyphs.size()) return false;
        finish_row(row);
        // Only the paragraph's first glyph has leading space, and it never is carried.
        const float shift = carried == 0 ? 0.0f : next.glyphs[0].x;
        for (std::size_t i = 0; i < carried; ++i) next.glyphs[i].x -= shift;
        x_ = carried == 0 ? 0.0f : x_ - shift;
        count_ = carried;
        break_at_ = 0;
        ++row_;
        return true;
    }

    void finish_row(Row& row) {
        const bool tops = format_.valign == VAlign::top && !row.glyphs.empty();
        const float height = std::max(0.0f, line_height_);
        const float top_line = tops ? std::max(0.0f, font_height_) : 0.0f;
        row.top = paragraph_.height;
        row.bottom = row.top + height;
        const float top_pixel = round_to_whole(row.top * ppp_);
        const float box_top = font_box_top(format_.valign, height, top_line, font_height_);
        for (Glyph& glyph : row.glyphs) {
            const float baseline = box_top + ascent_ + glyph.baseline;
            glyph.baseline = (round_to_whole((row.top + baseline) * ppp_) - top_pixel) / ppp_;
        }
        row.left = row.glyphs.empty() ? 0.0f : row.glyphs.front().x;
        row.right = row.glyphs.empty() ? 0.0f : row.glyphs.back().x + row.glyphs.back().advance;
        paragraph_.height = row.bottom;
        paragraph_.width = std::max(paragraph_.width, row.right);
    }

    const ParagraphSource& source_;
    const TextWrapping& wrap_;
    float ppp_;
    Paragraph& paragraph_;
    const TextFormat& format_;
    float size_ = 0, font_height_ = 0, ascent_ = 0, line_height_ = 0;
    const UnsizedParagraph* shaping_ = nullptr;
    float first_leading_ = 0.0f;  // before the paragraph's first glyph
    std::size_t placed_ = 0;      // glyphs placed
    std::size_t row_ = 0;         // the row being placed
    std::size_t count_ = 0;       // its glyphs placed so far, the carried ones included
    std::size_t break_at_ = 0;
    std::size_t slot_row_ = 0, slot_place_ = 0;  // where the next glyph goes
    float x_ = 0.0f;
};

}  // namespace

bool RelaidText::shaped_as_last(const Fonts& fonts, const LayoutJob& job) const {
    if (shaped_by_ != &fonts || job.text != job_->text ||
        job.sections.size() != job_->sections.size()) {
        return false;
    }
    for (std::size_t i = 0; i < job.sections.size(); ++i) {
        const LayoutSection& now = job.sections[i];
        const LayoutSection& last = job_->sections[i];
        if (now.byte_range != last.byte_range || now.format.font.family != last.format.font.family)
            return false;
    }
    return true;
}

const Galley& RelaidText::layout(Fonts& fonts, const LayoutJob& job, float pixels_per_point) {
    // The text given out last lets go of the job and paragraphs, which are then this one's.
    galley_.reset();
    const bool same_words = shaped_as_last(fonts, job);
    if (!same_words) {
        shapings_.clear();
        shaped_by_ = &fonts;
    }
    const std::size_t last_max_rows = job_->wrap.max_rows;
    const bool last_break_anywhere = job_->wrap.break_anywhere;
    *job_ = job;
    split_paragraphs_into(*job_, split_);
    std::vector<Paragraph>& paragraphs = *paragraphs_;
    // Never grown past this while placed, so that the paragraphs stay where they are placed.
    paragraphs.resize(split_.list.size());
    // Paragraphs are laid out in order, each shaped once: the n-th shaping is the n-th
    // paragraph's, sized at the sizes of each layout.
    std::size_t current = 0;
    const auto shape = [&](std::string_view text,
                           std::span<const ShapeSection> sections) -> const ShapedParagraph& {
        if (current == shapings_.size()) shapings_.push_back(shape_unsized(fonts, text, sections));
        return sized_in_place(shapings_[current], sections);
    };
    // The paragraphs laid out last, from the same words and without a row limit, may keep their
    // rows.
    const bool rows_may_stay = same_words && job_->wrap.max_rows == last_max_rows &&
                               job_->wrap.break_anywhere == last_break_anywhere &&
                               job_->wrap.max_rows == std::numeric_limits<std::size_t>::max();
    struct Laying {
        Fonts& fonts;
        const LayoutJob& job;
        float pixels_per_point;
        ShapeParagraphs shape;
        std::vector<Paragraph>& paragraphs;
        const std::shared_ptr<const void>& owner;
        std::size_t& current;
        std::size_t kept;  // paragraphs that hold their last layout, and so their shaping
        std::vector<UnsizedParagraph>& shapings;
    } laying{fonts,  *job_,   pixels_per_point,          shape,    paragraphs,
             owner_, current, rows_may_stay ? laid_ : 0, shapings_};
    PlacedParagraphs placed = place_paragraphs(
        *job_, split_.list,
        [&laying](const ParagraphSource& source, std::size_t max_rows, bool more_text_after) {
            Paragraph& paragraph = laying.paragraphs[laying.current];
            const bool kept =
                laying.current < laying.kept && !more_text_after &&
                RowsKept::covers(source, paragraph) &&
                RowsKept(laying.fonts, source, laying.job.wrap, laying.pixels_per_point, paragraph)
                    .run(laying.shapings[laying.current]);
            if (!kept) {
                paragraph = RowBreaker(laying.fonts, source, laying.job.wrap, max_rows,
                                       laying.pixels_per_point, laying.shape, &paragraph)
                                .run(more_text_after);
            }
            ++laying.current;
            return OwnedParagraph{&paragraph, &laying.owner};
        });
    laid_ = placed.placed.size();
    return galley_.emplace(job_, std::move(placed.placed), std::move(placed.owners));
}

}  // namespace gui
