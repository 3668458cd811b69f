/*
 * Turns text ranges and palette choices into what the toolkit paints: sections of a layout job,
 * inline formats, colours and filled boxes. Composer owns the job and the matches while it is
 * filled: push cuts a range at match edges, in_match gives the marked pieces their background, and
 * append writes each piece as a section. The matches must be in text order without overlaps,
 * because push finds its first one by bisection and then only walks forward. The other functions
 * keep no state and work from their arguments, some of them reading a finished galley.
 */
#include "editor_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "gui/text/line_box.h"

namespace editor {

// [SECTION] Find matches in laid-out text

Composer::Composer(gui::LayoutJob job, std::vector<Match> matches, std::size_t current)
    : job_(std::move(job)), matches_(std::move(matches)), current_(current) {}

Composer Composer::novo(std::string_view text, std::vector<Match> matches, std::size_t current) {
    return over(gui::LayoutJob{}, text, std::move(matches), current);
}

Composer Composer::over(gui::LayoutJob job, std::string_view text, std::vector<Match> matches,
                        std::size_t current) {
    // Text, sections and wrap of the job handed in are all replaced, so nothing of its earlier use
    // reaches the new one. Wrapping is back at its defaults, so a caller that wants a width sets
    // it after the sections are built.
    job.text.assign(text);
    job.sections.clear();
    job.wrap = {};
    return Composer(std::move(job), std::move(matches), current);
}

// `match` is an index into matches_; a `current_` that equals none of the indexes leaves every
// match in the other colour. The match background replaces the one the format had, such as a
// highlight.
gui::TextFormat Composer::in_match(const gui::TextFormat& format, std::size_t match) const {
    gui::TextFormat marked = format;
    marked.background = match == current_ ? CURRENT_MATCH_BG : OTHER_MATCH_BG;
    return marked;
}

void Composer::append(std::size_t start, std::size_t end, gui::TextFormat format,
                      float& leading_space) {
    job_.sections.push_back({leading_space, {start, end}, std::move(format)});
    // Zeroing the caller's variable through the reference is what keeps the later pieces of one
    // push from being indented again.
    leading_space = 0;
}

void Composer::push(std::size_t start, std::size_t end, const gui::TextFormat& format,
                    float leading_space) {
    // The first match that ends after `start`: those before it cannot touch this section.
    const auto first = std::partition_point(matches_.begin(), matches_.end(),
                                            [start](const Match& m) { return m.end <= start; });
    // For a match [3, 8), an empty range at 5 gets a marked section, while one at 3 or 8 adds
    // nothing and its leading space is dropped.
    if (start >= end) {
        if (first != matches_.end() && first->start < start) {
            append(start, start, in_match(format, first - matches_.begin()), leading_space);
        }
        return;
    }
    // Pushing [0, 10) over matches [2, 4) and [8, 12) gives [0, 2) plain, [2, 4) marked, [4, 8)
    // plain and [8, 10) marked; `start` is then 10, so no tail follows.
    for (auto match = first; match != matches_.end() && match->start < end; ++match) {
        if (match->start > start) append(start, match->start, format, leading_space);
        const std::size_t part_end = std::min(match->end, end);
        append(std::max(match->start, start), part_end, in_match(format, match - matches_.begin()),
               leading_space);
        start = part_end;
    }
    if (start < end) append(start, end, format, leading_space);
}

// [SECTION] Inline formats

gui::TextFormat span_format(const theme::Palette& palette, const markdown::Span& span,
                            const gui::TextFormat& base) {
    gui::TextFormat format = base;
    const float size = base.font.size;
    const markdown::SpanStyle& style = span.style;
    if (style.bold && style.italic) {
        format.font = theme::bold_italic(size);
    } else if (style.bold) {
        format.font = theme::bold(size);
    } else if (style.italic) {
        format.font = theme::italic(size);
    }
    if (style.strike) {
        format.color = palette.text_muted;
        format.strikethrough = {1.0f, palette.text_muted};
    }
    if (style.highlight) format.background = palette.highlight_bg;
    // Comes after the emphasis families, so code inside bold or italic text ends up in the mono
    // font alone.
    if (style.code) format.font = theme::mono_inline(size * theme::INLINE_CODE_SCALE);
    if (span.link) {
        // A link colour replaces the muted colour of struck text, but the line through it stays
        // muted. A tag's background likewise replaces a highlight.
        format.color = palette.accent_text;
        if (span.link->is<markdown::LinkKind::Tag>()) {
            format.background = palette.accent_faint;
        } else {
            format.underline = {1.0f, palette.accent_text};
        }
    }
    if (style.block_id) {
        format.font = gui::FontId{size * 0.85f, gui::FontFamily::proportional()};
        format.color = palette.text_faint;
        format.valign = gui::VAlign::top;
    }
    // Last on purpose: within a comment the faint colour wins over those of links and struck text.
    if (style.comment) format.color = palette.text_faint;
    return format;
}

namespace {

// Indexed by level minus one. At size 16, level 1 gives 16 * 1.618 = 25.888 and level 6 gives 16,
// the size of plain text.
constexpr std::array<float, 6> HEADING_FACTORS = {1.618f, 1.462f, 1.318f, 1.188f, 1.076f, 1.0f};

int clamped_level(int level) {
    return std::clamp(level, 1, 6);
}

}  // namespace

float heading_size(float size, int level) {
    return size * HEADING_FACTORS[static_cast<std::size_t>(clamped_level(level) - 1)];
}

gui::FontId heading_font(float size, int level) {
    const float scaled = heading_size(size, level);
    return level == 1 ? theme::bold(scaled) : theme::semi(scaled);
}

// The comparison is exact, so the caller has to lower the case first. A type in none of the lists
// gets the blue at the end.
gui::Color callout_color(const theme::Palette& palette, std::string_view type) {
    const auto is_one_of = [type](std::initializer_list<std::string_view> names) {
        return std::find(names.begin(), names.end(), type) != names.end();
    };
    if (is_one_of({"tip", "hint", "important"})) return gui::Color::rgb(83, 223, 221);
    if (is_one_of({"faq", "help", "warning", "caution", "question", "attention"})) {
        return gui::Color::rgb(233, 151, 63);
    }
    if (is_one_of({"bug", "fail", "error", "danger", "failure", "missing"})) return palette.danger;
    if (is_one_of({"done", "check", "success"})) return palette.success;
    if (is_one_of({"cite", "quote"})) return palette.text_faint;
    if (type == "example") return palette.accent_text;
    return gui::Color::rgb(58, 140, 255);
}

// [SECTION] Positions in laid-out text

std::size_t index_at(const gui::Galley& galley, gui::Vec2 point) {
    return galley.nearest_index(point.x, point.y);
}

gui::Rect char_rect(const gui::Galley& galley, std::size_t index) {
    return galley.caret_rect(index);
}

// [SECTION] Line decorations

namespace {

// The x extent of the glyphs of characters [first, last), all of one row: the glyphs' own boxes,
// not the carets around them, since the caret after the last glyph belongs to the room of what
// follows, which a code box's padding must leave alone.
std::pair<float, float> extent_of(const gui::RowRef& row, std::size_t first, std::size_t last) {
    // The infinities let the first glyph set both edges. Taking the smallest and largest x means
    // the glyphs need not be stored left to right. The range must not be empty, or the infinities
    // come back.
    float left = std::numeric_limits<float>::infinity(), right = -left;
    const std::span<const gui::Glyph> glyphs = row.row->glyphs;
    for (const gui::Glyph& glyph : glyphs.subspan(first - row.char_start, last - first)) {
        left = std::min(left, glyph.x);
        right = std::max(right, glyph.x + glyph.advance);
    }
    return {left, right};
}

}  // namespace

std::vector<gui::Shape> fundos_codigo(gui::Fonts& fonts, const gui::Galley& galley,
                                      gui::Vec2 origin,
                                      std::span<const std::pair<std::size_t, std::size_t>> ranges,
                                      float size, gui::Color color) {
    const float height = std::round(size * theme::INLINE_CODE_SCALE * 1.35f);
    std::vector<gui::Shape> shapes;
    for (const auto& [start, end] : ranges) {
        if (start >= end) continue;
        const auto box_on = [&](const gui::Galley::Placed& placed, const gui::RowRef& row) {
            // The part of the range on this row: code [15, 30) on a row of characters [10, 20)
            // gives [15, 20). Glyphs are indexed by character, so the row needs one glyph per
            // character.
            const std::size_t first = std::max(start, row.char_start);
            const std::size_t last = std::min(end, row.char_start + row.row->glyphs.size());
            if (first >= last) return;
            const auto [left, right] = extent_of(row, first, last);
            // On the code's own line, which a row taller than its text (a callout's last one,
            // its text at the top) does not centre.
            const float middle = gui::text_middle(fonts, galley, placed, row,
                                                  row.row->glyphs[first - row.char_start]);
            const gui::Vec2 center{(left + right) / 2 + origin.x, middle + origin.y};
            shapes.push_back(gui::FilledRect{
                gui::Rect::from_center(center, {right - left + 2 * CODE_PADDING, height}),
                gui::Rounding::same(4), color});
        };
        // `end - 1` is the last character covered; empty ranges were skipped above, so it cannot
        // wrap below zero.
        galley.for_each_row(galley.row_of_char(start).top(), galley.row_of_char(end - 1).bottom(),
                            box_on);
    }
    return shapes;
}

gui::Color opaca(realce::Color color) {
    return gui::Color::from_straight(color.r, color.g, color.b, color.a);
}

namespace {

// Both tables are indexed by the numeric value of a token's kind, so their order must follow that
// enumeration.
constexpr std::array<gui::Color, 6> CODE_DARK = {
    gui::Color::rgb(0xe5, 0xe0, 0x7a), gui::Color::rgb(0xc7, 0x92, 0xea),
    gui::Color::rgb(0xa5, 0xd6, 0xa7), gui::Color::rgb(0x8a, 0x8a, 0x8a),
    gui::Color::rgb(0xf7, 0xa7, 0x6c), gui::Color::rgb(0x82, 0xaa, 0xff)};
constexpr std::array<gui::Color, 6> CODE_LIGHT = {
    gui::Color::rgb(0x7a, 0x60, 0x00), gui::Color::rgb(0x7b, 0x2f, 0xa8),
    gui::Color::rgb(0x2e, 0x6b, 0x30), gui::Color::rgb(0x6b, 0x6b, 0x6b),
    gui::Color::rgb(0x9a, 0x4d, 0x00), gui::Color::rgb(0x1a, 0x56, 0xb0)};

}  // namespace

const std::array<gui::Color, 6>& cores_de_codigo(const theme::Palette& palette) {
    // Only the red channel is looked at: 129 picks the dark table, 128 the light one.
    return palette.text.r > 128 ? CODE_DARK : CODE_LIGHT;
}

void fecha_caixa(Caixa& caixa, float x, float width, float radius,
                 std::vector<gui::Shape>& shapes) {
    if (caixa.aberta) {
        const float corner = std::clamp(std::round(radius), 0.0f, 255.0f);
        // An alpha of 26 out of 255 is about a tenth, so the fill stays faint over the page.
        const gui::Color fill =
            gui::Color::from_straight(caixa.cor.r, caixa.cor.g, caixa.cor.b, 26);
        shapes.push_back(gui::FilledRect{
            {{x, caixa.topo}, {x + width, caixa.base}}, gui::Rounding::same(corner), fill});
    }
    // A second call in a row therefore adds no second box.
    caixa.aberta = false;
}

}  // namespace editor
