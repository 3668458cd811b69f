/*
 * Draws Markdown tables inside an editable note by restyling sections of its layout job, leaving
 * the text's bytes in place. A table is planned as aligned columns when it fits the width, as a
 * grid of separately wrapped cells when it does not, or left raw. The plans become adjustments
 * that cut and restyle the sections, the engine lays out the result, and grid lines, cell texts
 * and underlines are then measured on that galley. CachePlano carries plans, origins, adjustments
 * and decorations from call to call, so its fields must keep describing the same last galley,
 * whether the job is one list or pieces.
 */
#include "editor_tabela_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "editor.h"
#include "editor_format.h"
#include "editor_tabela.h"
#include "gui/core/context.h"
#include "gui/widgets/widgets_text.h"
#include "platform/unicode.h"

// Index
// [SECTION] Adjustments of the job's formats
// [SECTION] Plans
// [SECTION] Layout

namespace editor_tabela {

namespace unicode = platform::unicode;

namespace {

// The width planeja starts a column from, so a column with no measurable text still takes room in
// the table.
constexpr float MIN_COLUMN = 24.0f;
// Kept free on both sides of a text: planeja adds it twice to a measured width, so a text 40 wide
// asks for a column of 56.
constexpr float CELL_PADDING = 8.0f;
// The average room a column needs before wrapping in a grid is tried: seven columns need 448, so a
// wrap width of 400 leaves the table raw.
constexpr float MIN_SHARE = 64.0f;

// Rounded so that rows add up to whole heights: size 14 gives 21, and size 15 gives 22.5, which
// rounds up to 23. Aligned rows, grid rows and cell texts all take their height from here, so they
// stay in step.
float line_height(float size) {
    return std::round(1.5f * size);
}

// A row's bytes with the line feed after it, when one follows.
std::pair<std::size_t, std::size_t> row_range(std::string_view text, const markdown::Row& row) {
    // The bounds test comes first: a table that ends the text has no byte at row.end to read.
    const bool feed = row.end < text.size() && text[row.end] == '\n';
    return {row.start, row.end + (feed ? 1 : 0)};
}

// The character index of a byte of a laid-out text, found from the paragraph that holds it.
std::size_t char_of(const gui::Galley& galley, std::size_t byte) {
    return galley.char_of_byte(byte);
}

// A row may hold more cells than the separator has marks. Those columns answer None, which
// aligned_x treats as left.
markdown::ColAlign align_of_column(const markdown::Table& table, std::size_t column) {
    return column < table.aligns.size() ? table.aligns[column] : markdown::ColAlign::None;
}

}  // namespace

// [SECTION] Adjustments of the job's formats

std::vector<const markdown::Row*> linhas_em_ordem(const markdown::Table& table) {
    // The order gives the row numbers used in Medida and Grade: the header is 0, the separator 1,
    // and table.rows[i] of the body stands at i + 1. Without any row the result is the separator
    // alone.
    std::vector<const markdown::Row*> rows;
    rows.reserve(table.rows.size() + 1);
    if (!table.rows.empty()) rows.push_back(&table.rows.front());
    rows.push_back(&table.separator);
    for (std::size_t i = 1; i < table.rows.size(); ++i) rows.push_back(&table.rows[i]);
    return rows;
}

namespace {

// The adjustments of the row `i` of `rows` (the header first), as `ajustes_da_tabela` gives them.
void row_adjustments(std::string_view text, const markdown::Table& table, std::size_t i, float size,
                     std::optional<std::span<const float>> alturas, std::vector<Ajustado>& out) {
    const float h = line_height(size);
    const markdown::Row& row = table.rows[i];
    const auto [start, end] = row_range(text, row);
    // The presence of heights chooses the grid form. The whole row is hidden and merely holds the
    // room over which its wrapped cells are drawn.
    if (alturas) {
        // A row without a height of its own falls back to the height of one line of text plus 10,
        // the same minimum that grid uses.
        const float height = i < alturas->size() ? (*alturas)[i] : h + 10;
        out.push_back({start, end, ajustes::Oculta{}});
        out.push_back({start, end, ajustes::Altura{height}});
        return;
    }
    out.push_back({start, end, ajustes::Altura{h + 10}});
    // Walks the row hiding what lies between cells. For a row at [0, 9) with cells [2, 3) and [6,
    // 7), the hidden ranges are [0, 2), [3, 6) and [7, 9).
    std::size_t gap = row.start;
    for (const markdown::Cell& cell : row.cells) {
        if (cell.start > gap) out.push_back({gap, cell.start, ajustes::Oculta{}});
        // Taking the maximum keeps the gap from moving back over bytes already passed if a cell
        // ends earlier than the one before it.
        gap = std::max(gap, cell.end);
    }
    // The tail after the last cell stops at row.end, so the line feed is not hidden here, unlike
    // in the grid form.
    if (row.end > gap) out.push_back({gap, row.end, ajustes::Oculta{}});
    for (const markdown::Cell& cell : row.cells) {
        const std::string_view raw = text.substr(cell.start, cell.end - cell.start);
        // In an escaped pipe only the backslash is hidden and the pipe stays visible. The search
        // goes on two bytes later, past the pipe itself.
        for (std::size_t at = raw.find("\\|"); at != std::string_view::npos;
             at = raw.find("\\|", at + 2)) {
            out.push_back({cell.start + at, cell.start + at + 1, ajustes::Oculta{}});
        }
    }
    // Comes after the hiding adjustments and changes just the font family, so a hidden backslash
    // inside a header cell keeps its tiny size and transparent colour.
    if (i == 0) {
        for (const markdown::Cell& cell : row.cells) {
            out.push_back({cell.start, cell.end, ajustes::Cabecalho{}});
        }
    }
}

// The separator row collapses to a strip 2 high in both forms. It keeps its bytes in the layout,
// and grade_of reads the strip's lower edge for the line under the header.
void separator_adjustments(std::string_view text, const markdown::Table& table,
                           std::vector<Ajustado>& out) {
    const auto [start, end] = row_range(text, table.separator);
    out.push_back({start, end, ajustes::Oculta{}});
    out.push_back({start, end, ajustes::Altura{2.0f}});
}

// Those of `ajustes_da_tabela` (and the aligned plan's spaces) that start in [from, to), in its
// order, counted from `from`. Only the rows that reach the range are visited: a piece of a long
// table's lines costs its own rows, not the whole table's.
void adjustments_between(std::string_view text, const markdown::Table& table, const Plano& plano,
                         float size, std::size_t from, std::size_t to, std::vector<Ajustado>& out) {
    // A plan that is neither aligned nor a grid leaves the table's lines as the live job styled
    // them, so there is nothing to add.
    if (!plano.cabe && !plano.quebra) return;
    std::vector<Ajustado> made;
    // Moves what was gathered in `made` to `out`. An adjustment belongs to the range that holds
    // its start, so one starting exactly at `to` is left to the next range and none is given
    // twice. The subtraction cannot wrap, because the start has just been checked against `from`.
    const auto keep = [&] {
        for (Ajustado& a : made) {
            if (a.inicio < from || a.inicio >= to) continue;
            a.inicio -= from;
            a.fim -= from;
            out.push_back(std::move(a));
        }
        made.clear();
    };
    // An empty optional stands for the aligned form. The span points into the plan, which must
    // outlive this call.
    const std::optional<std::span<const float>> alturas =
        plano.quebra ? std::optional<std::span<const float>>(plano.quebra->alturas) : std::nullopt;
    // A row's adjustments start within its bytes, its end included.
    const auto reaches = [&](const markdown::Row& row) {
        // The test is wider than the final filter, as row.end itself may carry an adjustment.
        // Whatever falls outside the range is dropped by `keep`.
        return row.end >= from && row.start < to;
    };
    // A planned table needs at least its header here: both front() and the search from begin() + 1
    // rely on it.
    if (reaches(table.rows.front())) row_adjustments(text, table, 0, size, alturas, made);
    // The binary search needs the body rows in ascending order of their ends.
    const auto body =
        std::partition_point(table.rows.begin() + 1, table.rows.end(),
                             [&](const markdown::Row& row) { return row.end < from; });
    for (auto row = body; row != table.rows.end() && row->start < to; ++row) {
        row_adjustments(text, table, static_cast<std::size_t>(row - table.rows.begin()), size,
                        alturas, made);
    }
    // Placed after the body although the separator stands above it in the text, to match the order
    // in which ajustes_da_tabela lists them.
    if (reaches(table.separator)) separator_adjustments(text, table, made);
    // Flushed before the early return below, since a grid plan has adjustments to hand over but no
    // spaces.
    keep();
    if (!plano.cabe) return;
    // The spaces are counted from the table's start and ascend, as measure visits rows and cells
    // in text order, so the first one in range can be searched for.
    const auto space =
        std::partition_point(plano.espacos.begin(), plano.espacos.end(),
                             [&](const auto& e) { return table.start + e.first < from; });
    for (auto e = space; e != plano.espacos.end() && table.start + e->first < to; ++e) {
        // A space has no length: it marks the byte before which room is added, and add_points
        // makes no cut for it.
        const std::size_t byte = table.start + e->first;
        made.push_back({byte, byte, ajustes::Espaco{e->second}});
    }
    keep();
}

}  // namespace

// Appends to `out` without clearing it. Without heights the rows take the aligned form, with them
// the grid form. The list is not sorted by position: within a row the height of the whole line
// precedes the hidden parts, and the separator closes the list. The spaces of an aligned plan are
// not included; callers add them.
void ajustes_da_tabela(std::string_view text, const markdown::Table& table, float size,
                       std::optional<std::span<const float>> alturas, std::vector<Ajustado>& out) {
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        row_adjustments(text, table, i, size, alturas, out);
    }
    separator_adjustments(text, table, out);
}

namespace {

// The first section from `from` on that `before` no longer holds for, looked for in steps that
// double: what is sought usually lies a few sections on.
template <class Before>
std::span<const gui::LayoutSection>::iterator gallop(
    std::span<const gui::LayoutSection>::iterator from,
    std::span<const gui::LayoutSection>::iterator end, Before before) {
    // The probes fall at offsets 0, 1, 3, 7 and so on from the start. `lo` stays just past the
    // last section known to pass, so the binary search afterwards covers only the last stride. It
    // needs sections for which `before` turns false once and stays so.
    auto lo = from, hi = from;
    for (std::ptrdiff_t step = 1; hi != end && before(*hi); step *= 2) {
        lo = hi + 1;
        hi = end - hi > step ? hi + step : end;
    }
    return std::partition_point(lo, hi, before);
}

// The sections cut at every point strictly inside one; the first piece keeps the leading space.
// The runs of sections between points are copied whole: a long note's tables hold few points.
void cut(std::span<const gui::LayoutSection> sections, std::span<const std::size_t> points,
         std::vector<gui::LayoutSection>& out) {
    // `sections` must not view `out`, which is emptied first. The points must ascend; the reserve
    // is an upper bound, since a point adds at most one piece.
    out.clear();
    out.reserve(sections.size() + points.size());
    auto section = sections.begin();
    auto point = points.begin();
    while (section != sections.end()) {
        while (point != points.end() && *point <= section->byte_range.start) ++point;
        // With no points left the remaining sections are copied in one go.
        if (point == points.end()) {
            out.insert(out.end(), section, sections.end());
            break;
        }
        // Sections that end at or before the next point are not cut by it. If even the current one
        // ends later, the point lies strictly inside it, because points up to its start were
        // skipped above.
        const auto until = gallop(section, sections.end(), [&](const gui::LayoutSection& s) {
            return s.byte_range.end <= *point;
        });
        if (until != section) {
            out.insert(out.end(), section, until);
            section = until;
            continue;
        }
        // A section [0, 10) with the points 3 and 7 becomes [0, 3), [3, 7) and [7, 10), all with
        // the same format.
        gui::LayoutSection piece = *section;
        for (; point != points.end() && *point < section->byte_range.end; ++point) {
            piece.byte_range.end = *point;
            out.push_back(piece);
            piece.byte_range.start = *point;
            // Without this reset the section's leading space would be added again before each
            // later piece.
            piece.leading_space = 0;
        }
        piece.byte_range.end = section->byte_range.end;
        out.push_back(piece);
        ++section;
    }
}

// Changes one section's format. Espaco matches no branch here, because it alters the section's
// leading space rather than its format and is dealt with in aplica_nos_pontos.
void adjust(gui::TextFormat& format, const Ajuste& ajuste) {
    std::visit(
        [&](const auto& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, ajustes::Oculta>) {
                // Hidden text is shrunk and made transparent instead of removed, so byte and
                // character positions in the galley still match the note. The line height is left
                // alone, which lets an Altura on the same bytes hold whichever of the two comes
                // first.
                format.font = gui::FontId{0.1f, gui::FontFamily::proportional()};
                format.color = gui::Color::transparent();
                format.background = gui::Color::transparent();
                format.underline = {};
                format.strikethrough = {};
            } else if constexpr (std::is_same_v<A, ajustes::Altura>) {
                format.line_height = a.valor;
            } else if constexpr (std::is_same_v<A, ajustes::Cabecalho>) {
                // The size is kept and only the family replaced, so whatever size the section had,
                // including that of hidden bytes, survives.
                format.font.family = theme::bold(format.font.size).family;
            }
        },
        ajuste);
}

// The ends of the adjustments that are not empty, appended sorted.
void add_points(std::span<const Ajustado> ajustes, std::vector<std::size_t>& points) {
    // Only the part appended by this call is sorted. Callers that go table by table in text order
    // therefore end up with one ascending list without sorting it whole.
    const std::size_t first = points.size();
    for (const Ajustado& a : ajustes) {
        // An empty adjustment covers no section, so it needs no cut.
        if (a.inicio == a.fim) continue;
        points.push_back(a.inicio);
        points.push_back(a.fim);
    }
    std::sort(points.begin() + static_cast<std::ptrdiff_t>(first), points.end());
}

// `aplica` from `from` into `sections`, cut at `points` (every adjustment's ends, ascending).
void aplica_nos_pontos(std::span<const gui::LayoutSection> from, std::span<const Ajustado> ajustes,
                       std::vector<std::size_t>& points,
                       std::vector<gui::LayoutSection>& sections) {
    // The check costs one pass and usually spares the sort, since the callers mostly hand over
    // ascending points.
    if (!std::is_sorted(points.begin(), points.end())) std::sort(points.begin(), points.end());
    // Neighbouring adjustments share ends, and the height and hiding of one row have the same two,
    // so duplicates are common.
    points.erase(std::unique(points.begin(), points.end()), points.end());
    cut(from, points, sections);

    // Adjustments mostly follow each other through the text: each first section is looked for
    // from the last one found, in steps that double.
    std::size_t finger = 0, finger_at = 0;
    const std::size_t n = sections.size();
    for (const Ajustado& a : ajustes) {
        // An adjustment that starts before the last one found sends the search back to the first
        // section. That happens with the header cells, listed after the row's hidden gaps, and
        // with the separator, listed after the body.
        std::size_t lo = a.inicio >= finger_at ? finger : 0, hi = lo;
        for (std::size_t step = 1; hi < n && sections[hi].byte_range.start < a.inicio; step *= 2) {
            lo = hi + 1;
            hi = std::min(n, hi + step);
        }
        // Finds the first section starting at or after the adjustment. Since `points` holds the
        // ends of all adjustments with a length, no section straddles the start of one.
        const auto first = std::partition_point(
            sections.begin() + static_cast<std::ptrdiff_t>(lo),
            sections.begin() + static_cast<std::ptrdiff_t>(hi),
            [&](const gui::LayoutSection& s) { return s.byte_range.start < a.inicio; });
        finger = static_cast<std::size_t>(first - sections.begin());
        finger_at = a.inicio;
        if (const auto* espaco = std::get_if<ajustes::Espaco>(&a.ajuste)) {
            // A space takes effect only where a section starts at its very byte, as the cut at the
            // end of a hidden gap provides. Otherwise it is dropped without harm to the
            // neighbouring section.
            if (first != sections.end() && first->byte_range.start == a.inicio) {
                // This replaces the section's own leading space. A negative value becomes zero, so
                // a text can be pushed to the right but not pulled back.
                first->leading_space = std::max(espaco->valor, 0.0f);
            }
            continue;
        }
        if (a.inicio == a.fim) continue;
        // Adjustments are applied in list order, so a later one wins over an earlier one where
        // both set the same property of a section.
        for (auto s = first; s != sections.end() && s->byte_range.end <= a.fim; ++s) {
            adjust(s->format, a.ajuste);
        }
    }
}

}  // namespace

void aplica(gui::LayoutJob& job, std::span<const Ajustado> ajustes) {
    // Leaves the job's sections as they are, without cutting or copying them.
    if (ajustes.empty()) return;
    std::vector<std::size_t> points;
    points.reserve(ajustes.size() * 2);
    add_points(ajustes, points);
    // A separate vector is needed because cut clears its output before reading the input, which
    // here is job.sections itself.
    std::vector<gui::LayoutSection> sections;
    aplica_nos_pontos(job.sections, ajustes, points, sections);
    job.sections = std::move(sections);
}

// [SECTION] Plans

namespace {

// Turns n widths into n + 1 edges: {30, 50} gives {0, 30, 80}. The last edge is the table's full
// width, and the list is never empty.
std::vector<float> boundaries(std::span<const float> widths) {
    std::vector<float> out{0.0f};
    for (float w : widths) out.push_back(out.back() + w);
    return out;
}

// Character indices of one row's ascending bytes in a laid-out text, each counted on from the
// last: a row of many cells is walked once, not once per cell.
class CharsInRow {
public:
    // Keeps a view of the galley's text, so it must not outlive the galley. The first index comes
    // from the galley, which makes the later ones absolute in the whole text.
    CharsInRow(const gui::Galley& galley, std::size_t row_start)
        : text_(galley.text()), byte_(row_start), index_(galley.char_of_byte(row_start)) {}
    // The bytes must not go down from call to call: a smaller one would make the unsigned
    // difference wrap. Caracteres::em is the variant that accepts them.
    std::size_t at(std::size_t byte) {
        byte = std::min(byte, text_.size());
        index_ += unicode::char_of_byte(text_.substr(byte_, byte - byte_), byte - byte_);
        byte_ = byte;
        return index_;
    }

private:
    std::string_view text_;
    std::size_t byte_, index_;
};

// Reads from a laid-out text where each non-empty cell begins and how wide it is, by the caret
// positions at its two ends. This holds only for a layout without wrapping, where both ends of a
// cell are on the same line.
std::vector<Medida> measure(const gui::Galley& medida, const markdown::Table& table) {
    std::vector<Medida> out;
    const std::vector<const markdown::Row*> rows = linhas_em_ordem(table);
    for (std::size_t linha = 0; linha < rows.size(); ++linha) {
        // The separator gives no measure but still counts as a row, so body rows start at 2 in
        // `linha`.
        if (rows[linha] == &table.separator) continue;
        const std::vector<markdown::Cell>& cells = rows[linha]->cells;
        CharsInRow chars(medida, rows[linha]->start);
        for (std::size_t coluna = 0; coluna < cells.size(); ++coluna) {
            const markdown::Cell& cell = cells[coluna];
            // Empty cells are left out, so a consumer cannot expect one measure per column.
            if (cell.start >= cell.end) continue;
            const float x = medida.caret_rect(chars.at(cell.start)).min.x;
            const float end = medida.caret_rect(chars.at(cell.end)).min.x;
            // A width that is not a number passes through std::max, whose comparison is then
            // false. planeja checks for it before using the width.
            out.push_back({linha, coluna, cell.start, x, std::max(end - x, 0.0f)});
        }
    }
    return out;
}

// Where a text starts in a column. For a column at 100, 80 wide, with a text of 40, that is 132 to
// the right, 120 centred and 108 otherwise. A text wider than its column can give a value left of
// `start`; grid guards against that itself.
float aligned_x(markdown::ColAlign align, float start, float width, float text_width) {
    switch (align) {
        case markdown::ColAlign::Right:
            return start + width - CELL_PADDING - text_width;
        case markdown::ColAlign::Center:
            return start + (width - text_width) * 0.5f;
        default:
            return start + CELL_PADDING;
    }
}

}  // namespace

// Shares `wrap` among the columns, letting narrow ones keep their width. With {50, 200, 300} and
// 400 the first share is 133.3, so 50 stays; the 350 left give a share of 175, and the result is
// {50, 175, 175}. Widths that fit together come back unchanged.
std::vector<float> encolhe(std::vector<float> widths, float wrap) {
    std::vector<bool> open(widths.size(), true);
    float remaining = wrap;
    while (true) {
        const auto n = static_cast<float>(std::count(open.begin(), open.end(), true));
        // All columns have been settled at their own width; leaving here also avoids a division by
        // zero.
        if (n == 0) break;
        // The share stays fixed during a round while `remaining` goes down, so the outcome does
        // not depend on the order of the columns.
        const float share = remaining / n;
        bool closed = false;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            if (open[c] && widths[c] <= share) {
                open[c] = false;
                remaining -= widths[c];
                closed = true;
            }
        }
        // A column that keeps less than its share leaves more for the others, so the share is
        // worked out again. Each such round settles at least one column, which bounds the loop.
        if (closed) continue;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            if (open[c]) widths[c] = share;
        }
        break;
    }
    return widths;
}

namespace {

// One grid cell laid out on its own, markup left out.
gui::GalleyRef cell_text(gui::Context& ctx, const theme::Palette& palette, std::string_view text,
                         bool header, float size, float wrap, std::vector<twemoji::Marca>& marks) {
    gui::TextFormat base;
    base.font = header ? theme::bold(size) : gui::FontId{size, gui::FontFamily::proportional()};
    // The same line height as the note's table rows, so a cell of one line fits the default row
    // height computed in grid.
    base.line_height = line_height(size);
    base.color = palette.text;
    base.valign = gui::VAlign::center;
    gui::LayoutJob job;
    job.wrap.max_width = wrap;
    // The text is taken line by line and each line is scanned for markup on its own, so a style
    // opened before a line feed does not run on after it.
    std::size_t from = 0;
    while (true) {
        const std::size_t feed = text.find('\n', from);
        const std::string_view piece = text.substr(
            from, feed == std::string_view::npos ? std::string_view::npos : feed - from);
        // The line feed is put back between lines, not before the first: "a\nb" is appended as
        // "a", "\n", "b".
        if (from > 0) job.append("\n", 0, base);
        markdown::Builder builder;
        markdown::scan(piece, 0, piece.size(), {}, std::nullopt, builder);
        for (const markdown::Span& span : builder.spans()) {
            // What the reader does not see is left out of the job, so it takes no part in the
            // wrapping or in the measured width. Byte positions in the cell's galley therefore
            // differ from those in the note.
            if (span.marker || span.style.comment || span.style.block_id) continue;
            job.append(piece.substr(span.start, span.end - span.start), 0,
                       editor::span_format(palette, span, base));
        }
        if (feed == std::string_view::npos) break;
        from = feed + 1;
    }
    // Must run before the job is moved into the engine on the next line.
    marks = twemoji::marca_job(job);
    return gui::text_engine(ctx).layout(std::move(job));
}

// Lays out the cells of a table for the given column edges and finds the height of each row.
// Heights and cell rows are numbered as table.rows, without the separator, whereas the rows in
// Grade count it; cell_texts converts between them.
Quebra grid(gui::Context& ctx, const theme::Palette& palette, const markdown::Table& table,
            std::span<const float> colunas, float size) {
    Quebra quebra;
    const float row_default = line_height(size) + 10;
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        // The tallest cell decides the row's height, and a row with no text keeps the default: 31
        // at size 14.
        float height = row_default;
        const std::vector<markdown::Cell>& cells = table.rows[i].cells;
        // `colunas` holds one edge more than there are columns, so cells beyond the last column
        // are skipped.
        for (std::size_t c = 0; c < cells.size() && c + 1 < colunas.size(); ++c) {
            // Blank cells need no layout; the grid lines alone show them.
            if (unicode::trim(cells[c].text).empty()) continue;
            const float width = colunas[c + 1] - colunas[c];
            std::vector<twemoji::Marca> marks;
            // The text wraps inside the padding, but never at less than one padding's width, so a
            // very narrow column still gives the engine a positive width.
            gui::GalleyRef text =
                cell_text(ctx, palette, cells[c].text, i == 0, size,
                          std::max(width - 2 * CELL_PADDING, CELL_PADDING), marks);
            const float text_width = text->rect().width();
            // The offset is held at zero or more, so a centred or right-aligned text wider than
            // its column starts at the column's left edge rather than over its neighbour. The
            // result counts from the table's left edge.
            const float x =
                std::max(aligned_x(align_of_column(table, c), 0, width, text_width), 0.0f) +
                colunas[c];
            // Ten points of margin for both sides together; cell_texts puts five of them above the
            // text.
            const float cell_height = text->rect().height() + 10;
            // A height that is not a number would spoil the row and all positions below it, so it
            // is passed over.
            if (!std::isnan(cell_height)) height = std::max(height, cell_height);
            quebra.celulas.push_back({i, x, std::move(text), std::move(marks)});
        }
        quebra.alturas.push_back(height);
    }
    return quebra;
}

}  // namespace

// Chooses the form of one table. It is aligned whenever its natural widths fit, even with the
// caret inside. If they do not fit, the caret in the table or too many columns leave it raw, and
// otherwise it becomes a grid. With neither `cabe` nor `quebra` set, the other functions here
// treat the table as raw, although `colunas` is filled.
Plano planeja(const gui::Galley& medida, gui::Context& ctx, const theme::Palette& palette,
              const markdown::Table& table, float size, float wrap, bool caret_na_tabela) {
    const std::size_t cols = table.cols();
    const std::vector<Medida> medidas = measure(medida, table);
    std::vector<float> widths(cols, MIN_COLUMN);
    for (const Medida& m : medidas) {
        // std::max would keep such a value or drop it depending on the order of its arguments;
        // skipping it leaves the column at the width found so far.
        if (std::isnan(m.largura)) continue;
        // The index requires that table.cols() cover the longest row.
        widths[m.coluna] = std::max(widths[m.coluna], m.largura + 2 * CELL_PADDING);
    }
    Plano plano;
    plano.colunas = boundaries(widths);
    if (wrap >= plano.colunas.back()) {
        plano.cabe = true;
        float previous = 0;
        // A value no row has, so the first cell measured counts as the first of its row.
        std::size_t previous_row = std::numeric_limits<std::size_t>::max();
        for (const Medida& m : medidas) {
            const float start = plano.colunas[m.coluna];
            const float desired =
                aligned_x(align_of_column(table, m.coluna), start, widths[m.coluna], m.largura);
            // How far the cell must move from where the measuring layout put it.
            const float shift = desired - m.x;
            // A leading space also pushes everything after it on the line, so a cell gets just
            // what its predecessors have not already added. Cells measured at 2 and 30 that belong
            // at 8 and 90 need shifts of 6 and 60, and the spaces are 6 and 54. Offsets count from
            // the table's start, so the plan survives the table moving in the note.
            plano.espacos.emplace_back(m.inicio - table.start,
                                       m.linha == previous_row ? shift - previous : shift);
            previous = shift;
            previous_row = m.linha;
        }
        return plano;
    }
    // Compares the average room per column, not the real widths, so it can be told without laying
    // out any cell.
    const bool too_many = static_cast<float>(cols) * MIN_SHARE > wrap;
    if (caret_na_tabela || too_many) {
        // Set only when the columns are the cause; a table left raw because of the caret alone is
        // not reported as too wide.
        plano.larga_demais = too_many;
        return plano;
    }
    // From here the columns add up to the wrap width, and the cells are laid out for these
    // narrower edges.
    plano.colunas = boundaries(encolhe(widths, wrap));
    plano.quebra = grid(ctx, palette, table, plano.colunas, size);
    return plano;
}

// [SECTION] Layout

std::size_t Caracteres::em(std::size_t byte) {
    byte = std::min(byte, text_.size());
    // Going back restarts the count from the beginning of the text. Ascending calls cost one walk
    // in all, which is why table_chars asks in text order.
    if (byte < byte_) byte_ = index_ = 0;
    index_ += unicode::char_of_byte(text_.substr(byte_, byte - byte_), byte - byte_);
    byte_ = byte;
    return index_;
}

std::pair<std::vector<twemoji::Marca>, std::vector<twemoji::Marca>> Enfeites::separa(
    std::span<const twemoji::Marca> marks) const {
    const auto inside = [](std::span<const Intervalo> ranges, std::uint64_t at) {
        return std::any_of(ranges.begin(), ranges.end(),
                           [&](const Intervalo& r) { return at >= r.first && at < r.second; });
    };
    std::pair<std::vector<twemoji::Marca>, std::vector<twemoji::Marca>> out;
    for (const twemoji::Marca& mark : marks) {
        // Marks within grid tables are dropped: their rows are hidden, and the drawn cells bring
        // marks of their own. The rest is split into marks outside the tables, first, and marks in
        // aligned tables, second.
        if (inside(em_grade, mark.inicio)) continue;
        (inside(alinhadas, mark.inicio) ? out.second : out.first).push_back(mark);
    }
    return out;
}

namespace {

struct TableChars {
    std::size_t start = 0, end = 0;  // the table's first character and its last byte's
};

std::vector<TableChars> table_chars(std::string_view text,
                                    std::span<const markdown::Table> tables) {
    std::vector<TableChars> out;
    out.reserve(tables.size());
    // One counter serves all tables, so with tables in text order the note is walked once.
    Caracteres chars(text);
    for (const markdown::Table& table : tables) {
        const std::size_t start = chars.em(table.start);
        out.push_back({start, chars.em(ultimo_byte(table))});
    }
    return out;
}

// The bytes of a table's lines, its last line feed included.
std::pair<std::size_t, std::size_t> table_bytes(std::string_view text,
                                                const markdown::Table& table) {
    // The position may equal the text's size, when the table ends the note without a line feed, so
    // it is tested before the byte is read.
    const std::size_t last = ultimo_byte(table);
    return {table.start, last + (last < text.size() && text[last] == '\n' ? 1 : 0)};
}

// The live sections that lay a table's bytes out, found from the first that ends after them.
std::span<const gui::LayoutSection> sections_of(std::span<const gui::LayoutSection> sections,
                                                std::size_t from, std::size_t to) {
    // Sections that overlap an edge of the range are included whole; moved_section clips them.
    const auto first = std::partition_point(
        sections.begin(), sections.end(),
        [&](const gui::LayoutSection& section) { return section.byte_range.end <= from; });
    auto last = first;
    while (last != sections.end() && last->byte_range.start < to) ++last;
    return {first, last};
}

// Clips a section to [from, to) and counts it from `from`: [90, 130) for a table at [100, 120)
// becomes [0, 20). The section must overlap the range, or the subtractions would wrap.
gui::LayoutSection moved_section(gui::LayoutSection section, std::size_t from, std::size_t to) {
    section.byte_range = {std::max(section.byte_range.start, from) - from,
                          std::min(section.byte_range.end, to) - from};
    return section;
}

// Copies what a table's plan is made from: its bytes, its clipped sections and whether the caret
// is in it. The start is stored as well, but it is used for finding the table again and does not
// affect the plan.
CachePlano::Origem origin_of(std::span<const gui::LayoutSection> sections, std::string_view text,
                             std::pair<std::size_t, std::size_t> bytes, bool caret) {
    const auto [from, to] = bytes;
    CachePlano::Origem origin{std::string(text.substr(from, to - from)), {}, caret, from};
    for (const gui::LayoutSection& section : sections_of(sections, from, to)) {
        origin.sections.push_back(moved_section(section, from, to));
    }
    return origin;
}

// Whether an old origin is that of a table now at `bytes`, compared where it stands.
bool same_origin(const CachePlano::Origem& origin, std::span<const gui::LayoutSection> sections,
                 std::string_view text, std::pair<std::size_t, std::size_t> bytes, bool caret) {
    // The cheap tests come first, and the sections are compared one by one without building a
    // list. The position is not compared, so a table that merely moved still matches.
    const auto [from, to] = bytes;
    if (origin.caret != caret || origin.bytes != text.substr(from, to - from)) return false;
    const std::span<const gui::LayoutSection> now = sections_of(sections, from, to);
    if (now.size() != origin.sections.size()) return false;
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (!(moved_section(now[i], from, to) == origin.sections[i])) return false;
    }
    return true;
}

// `by` must not exceed the row's start, since the positions are unsigned. Pipes, cells and ends
// move together, or the row would contradict itself.
markdown::Row moved(markdown::Row row, std::size_t by) {
    for (std::size_t& pipe : row.pipes) pipe -= by;
    for (markdown::Cell& cell : row.cells) {
        cell.start -= by;
        cell.end -= by;
    }
    row.start -= by;
    row.end -= by;
    return row;
}

// The plan of one table measured from its own lines alone: laid out without wrapping, each line
// is laid out on its own, so a cell's place in its line is the one the whole note gives it.
Plano plan_alone(gui::Context& ctx, const theme::Palette& palette, const CachePlano::Origem& origin,
                 const markdown::Table& table, float size, float wrap) {
    // The origin's bytes begin at the table, so a copy of the table is counted from there too. The
    // plan's offsets then come out relative to the table's start.
    markdown::Table own = table;
    for (markdown::Row& row : own.rows) row = moved(row, table.start);
    own.separator = moved(own.separator, table.start);
    own.start = 0;
    own.end -= table.start;
    gui::LayoutJob measuring;
    measuring.text = origin.bytes;
    measuring.sections = origin.sections;
    // Without a wrap limit the cells keep their natural width, which is what planeja compares with
    // the real one.
    measuring.wrap.max_width = gui::UNLIMITED_WIDTH;
    std::vector<Ajustado> list;
    // Measured in the aligned form, with pipes hidden and the header bold, so the widths are those
    // of the text as it will be shown.
    ajustes_da_tabela(measuring.text, own, size, std::nullopt, list);
    aplica(measuring, list);
    const gui::GalleyRef medida = gui::text_engine(ctx).layout(std::move(measuring));
    return planeja(*medida, ctx, palette, own, size, wrap, origin.caret);
}

// What the live job and its text share with those the cache's origins were made from: the
// sections and bytes before `head`, and those from `tail` on, moved `by` (modulo).
struct Shared {
    // `by` is unsigned and wraps when the text has shrunk. From 100 bytes to 97 it stands for -3,
    // and adding it to an old start of 50 still gives 47.
    std::size_t head = 0, tail = 0, by = 0;
};

Shared shared_of(const gui::JobChange& change, std::span<const gui::LayoutSection> live,
                 std::size_t size) {
    // The counts are clamped to the live sections, and with none shared the head is empty or the
    // tail starts at the text's end.
    const std::size_t first = std::min(change.first_sections, live.size());
    const std::size_t last = std::min(change.last_sections, live.size());
    const std::size_t head = first > 0 ? live[first - 1].byte_range.end : 0;
    const std::size_t tail = last > 0 ? live[live.size() - last].byte_range.start : size;
    // A byte counts as shared only if both the sections and the text agree there, hence the
    // smaller head and the larger tail.
    return {.head = std::min(head, change.same_start),
            .tail = std::max(tail, size - change.same_end),
            .by = size - change.base->text().size()};
}

// Whether an old origin is that of a table now at `bytes` lying wholly in what is shared, so
// that its bytes and sections there are the ones it was made from.
bool shared_origin(const CachePlano::Origem& origin, const Shared& shared,
                   std::pair<std::size_t, std::size_t> bytes, bool caret) {
    const auto [from, to] = bytes;
    // Comparing lengths is enough: the contents are vouched for by the range lying in the shared
    // part and the old start matching.
    if (origin.caret != caret || origin.bytes.size() != to - from) return false;
    return (to <= shared.head && origin.inicio == from) ||
           (from >= shared.tail && origin.inicio + shared.by == from);
}

// The plans of every table: those the cache holds for unchanged tables, the others anew.
void plans(gui::Context& ctx, const theme::Palette& palette,
           std::span<const gui::LayoutSection> sections, std::string_view text,
           std::span<const markdown::Table> tables, float size, float wrap,
           std::optional<Intervalo> selecao, std::span<const TableChars> chars,
           std::optional<Shared> shared, CachePlano& cache) {
    const float pixels_per_point = ctx.input().pixels_per_point;
    // A plan depends on the font size, the wrap width, the palette and the pixel density, so a
    // change in one of them rules out every old plan.
    const bool same_settings = cache.chave && cache.chave->fonte == size &&
                               cache.chave->largura == wrap && cache.paleta == palette &&
                               cache.pixels_por_ponto == pixels_per_point;
    std::vector<Plano> planos;
    std::vector<CachePlano::Origem> origens;
    planos.reserve(tables.size());
    origens.reserve(tables.size());
    std::size_t kept = 0;  // the next old plan that may be taken over
    for (std::size_t t = 0; t < tables.size(); ++t) {
        // Both ends count as inside: for a table of characters 10 to 20, a caret at 10 or at 20
        // touches it.
        const bool caret =
            selecao && selecao->first <= chars[t].end && selecao->second >= chars[t].start;
        const std::pair<std::size_t, std::size_t> bytes = table_bytes(text, tables[t]);
        std::size_t found = cache.origens.size();
        // The usual case after a small edit: the next old plan belongs to the same table and lies
        // outside the change, so no bytes need comparing.
        if (same_settings && shared && kept < cache.origens.size() &&
            shared_origin(cache.origens[kept], *shared, bytes, caret)) {
            found = kept;
        }
        // Otherwise the old plans from `kept` on are compared in full. Ones skipped on the way to
        // a match, such as that of a deleted table, are given up.
        for (std::size_t k = kept;
             same_settings && found == cache.origens.size() && k < cache.origens.size(); ++k) {
            if (same_origin(cache.origens[k], sections, text, bytes, caret)) {
                found = k;
                break;
            }
        }
        if (found < cache.origens.size()) {
            CachePlano::Origem& origin = cache.origens[found];
            planos.push_back(std::move(cache.planos[found]));
            // The table may have moved, and the next call looks for it at this start.
            origin.inicio = bytes.first;
            origens.push_back(std::move(origin));
            // Going past the match also keeps the loop from returning to an entry that has just
            // been moved out.
            kept = found + 1;
            continue;
        }
        CachePlano::Origem origin = origin_of(sections, text, bytes, caret);
        planos.push_back(plan_alone(ctx, palette, origin, tables[t], size, wrap));
        // Counts the plans really measured, not those taken over.
        ++cache.planos_feitos;
        origens.push_back(std::move(origin));
    }
    // Replaced only now, because the loop above was still taking entries out of the old lists.
    cache.planos = std::move(planos);
    cache.origens = std::move(origens);
    cache.paleta = palette;
    cache.pixels_por_ponto = pixels_per_point;
}

struct Underline {
    std::size_t start = 0, end = 0;  // bytes
    gui::Stroke stroke;
};

// The underlines of aligned tables' sections, taken off them to be drawn as segments.
std::vector<Underline> take_underlines(gui::LayoutJob& job, std::span<const markdown::Table> tables,
                                       std::span<const Plano> planos) {
    std::vector<Underline> out;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        if (!planos[t].cabe) continue;
        const std::size_t from = tables[t].start, to = ultimo_byte(tables[t]);
        // aplica_nos_pontos cut the sections at the header row's start, so the first section found
        // here begins with the table and holds none of the text before it.
        auto s = std::partition_point(
            job.sections.begin(), job.sections.end(),
            [&](const gui::LayoutSection& section) { return section.byte_range.start < from; });
        for (; s != job.sections.end() && s->byte_range.start < to; ++s) {
            gui::Stroke& underline = s->format.underline;
            if (underline.width == 0 && underline.color.is_transparent()) continue;
            out.push_back({s->byte_range.start, s->byte_range.end, underline});
            // Cleared so that the engine does not draw it as well. This has to happen before the
            // job is moved into the layout.
            underline = {};
        }
    }
    return out;
}

// An underline taken off an aligned table's section, as a segment under its text.
Sublinhado underline_of(const gui::Galley& galley, const Underline& u, float size) {
    // The height is taken from the start alone, so the segment is level. It lies 0.4 of the font
    // size below the middle of the line: 6 for size 15.
    const gui::Rect start = galley.caret_rect(char_of(galley, u.start));
    const gui::Rect end = galley.caret_rect(char_of(galley, u.end));
    const float y = (start.min.y + start.max.y) * 0.5f + 0.4f * size;
    return {{start.min.x, y}, {end.min.x, y}, u.stroke};
}

// One table's grid over the laid-out text. The layout centres each row's text in the row's
// height, so the grid follows the rows' own edges. The line under the header lies under the
// hidden separator row, so that the first body row is as high as the others (the header takes
// the separator's room).
Grade grade_of(const gui::Galley& galley, const markdown::Table& table, const Plano& plano,
               TableChars chars) {
    Grade grade{.colunas = plano.colunas};
    for (const markdown::Row* row : linhas_em_ordem(table)) {
        const gui::Rect caret = galley.caret_rect(char_of(galley, row->start));
        // Body rows and the header give their upper edge, the separator its lower one. With the
        // header at index 0 and the separator at 1, entry i + 1 is the top of table.rows[i] for
        // the body.
        grade.linhas.push_back(row == &table.separator ? caret.max.y : caret.min.y);
    }
    // The table's bottom closes the list, which gives one entry more than there are rows, the
    // separator included.
    grade.linhas.push_back(galley.caret_rect(chars.end).max.y);
    return grade;
}

// The wrapped cells of a grid table, placed in its grid.
void cell_texts(const Grade& grade, const Plano& plano, std::vector<TextoCelula>& out) {
    if (!plano.quebra) return;
    for (const Celula& cell : plano.quebra->celulas) {
        // Grid cells are numbered without the separator and the grid's lines with it, so body rows
        // shift by one while the header stays at 0.
        const std::size_t k = cell.linha == 0 ? 0 : cell.linha + 1;
        if (k >= grade.linhas.size()) continue;
        // Half of the ten points that grid added to the cell's height go above the text. The
        // galley and marks are copied from the plan, which remains in the cache for later calls.
        out.push_back({{cell.x, grade.linhas[k] + 5.0f}, cell.texto, cell.marcas});
    }
}

void decorate(const gui::Galley& galley, std::span<const markdown::Table> tables,
              std::span<const Plano> planos, std::span<const TableChars> chars,
              std::span<const Underline> underlines, float size, std::vector<Grade>& grades,
              Enfeites& enfeites) {
    for (const Underline& u : underlines) {
        enfeites.sublinhados.push_back(underline_of(galley, u, size));
    }
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const Plano& plano = planos[t];
        // Raw tables get neither grid nor range, so an index into `grades` is not an index into
        // `tables`.
        if (!plano.cabe && !plano.quebra) continue;
        (plano.cabe ? enfeites.alinhadas : enfeites.em_grade)
            .push_back({chars[t].start, chars[t].end});
        grades.push_back(grade_of(galley, tables[t], plano, chars[t]));
        cell_texts(grades.back(), plano, enfeites.textos);
    }
}

using Trecho = std::pair<std::size_t, std::size_t>;  // bytes

// The restyled job against the last one, from how the live sections changed. Restyling cuts
// and adjusts each live section by the adjustments that reach it, and takes the underlines off
// those of aligned tables, nothing else: a restyled section ending before `lo` comes from live
// sections and adjustments both jobs share there, as one starting after `hi` does (moved), so
// `lo` is the first byte any differing adjustment or aligned table touches, or the live change
// starts at, and `hi` the last.
gui::JobChange restyled_change(const gui::JobChange& live_change,
                               std::span<const gui::LayoutSection> live,
                               std::span<const gui::LayoutSection> restyled,
                               std::span<const Ajustado> ajustes, std::span<const Trecho> alinhadas,
                               const CachePlano& cache, std::size_t size) {
    // Signed, because an edit may make the text shorter. Old positions behind the change are
    // carried over to the new text by it.
    const auto shift = static_cast<std::ptrdiff_t>(size) -
                       static_cast<std::ptrdiff_t>(live_change.base->text().size());
    const std::size_t first = std::min(live_change.first_sections, live.size());
    const std::size_t last = std::min(live_change.last_sections, live.size());
    std::ptrdiff_t lo = first > 0 ? static_cast<std::ptrdiff_t>(live[first - 1].byte_range.end) : 0;
    std::ptrdiff_t hi = last > 0
                            ? static_cast<std::ptrdiff_t>(live[live.size() - last].byte_range.start)
                            : static_cast<std::ptrdiff_t>(size);
    const auto at = [](std::size_t byte) { return static_cast<std::ptrdiff_t>(byte); };
    const auto moved = [&](std::size_t byte) { return at(byte) + shift; };
    // Both lists: the entries after those they begin with alike lower `lo`, those before the
    // ones they end with alike (the old moved) raise `hi`.
    const auto spread = [&](const auto& now, const auto& before, auto start_of, auto end_of,
                            auto same_moved) {
        // The head is compared without moving anything, as what lies before the change keeps its
        // positions.
        const std::size_t head = static_cast<std::size_t>(
            std::mismatch(now.begin(), now.end(), before.begin(), before.end()).first -
            now.begin());
        std::size_t tail = 0;
        while (tail < now.size() && tail < before.size() &&
               same_moved(now[now.size() - 1 - tail], before[before.size() - 1 - tail])) {
            ++tail;
        }
        // All remaining entries are looked at rather than just the first, because the adjustments
        // are not sorted: a separator comes after body rows that start later.
        for (std::size_t i = head; i < now.size(); ++i) lo = std::min(lo, at(start_of(now[i])));
        for (std::size_t i = head; i < before.size(); ++i) {
            lo = std::min(lo, at(start_of(before[i])));
        }
        for (std::size_t i = 0; i + tail < now.size(); ++i) hi = std::max(hi, at(end_of(now[i])));
        for (std::size_t i = 0; i + tail < before.size(); ++i) {
            hi = std::max(hi, moved(end_of(before[i])));
        }
    };
    spread(
        ajustes, std::span<const Ajustado>(cache.ajustes),
        [](const Ajustado& a) { return a.inicio; }, [](const Ajustado& a) { return a.fim; },
        [&](const Ajustado& now, const Ajustado& before) {
            return at(now.inicio) == moved(before.inicio) && at(now.fim) == moved(before.fim) &&
                   now.ajuste == before.ajuste;
        });
    spread(
        alinhadas, std::span<const Trecho>(cache.alinhadas),
        [](const Trecho& t) { return t.first; }, [](const Trecho& t) { return t.second; },
        [&](const Trecho& now, const Trecho& before) {
            return at(now.first) == moved(before.first) && at(now.second) == moved(before.second);
        });
    // When the matching head and tail overlap, nothing differs and `lo` can end up past `hi`.
    // Lifting `hi` keeps the two section counts below from overlapping.
    hi = std::max(hi, lo);
    // The comparison is strict, so a section that merely touches `lo` is counted as changed. The
    // search for `hi` is equally cautious.
    const std::size_t before_lo =
        static_cast<std::size_t>(std::partition_point(restyled.begin(), restyled.end(),
                                                      [&](const gui::LayoutSection& s) {
                                                          return at(s.byte_range.end) < lo;
                                                      }) -
                                 restyled.begin());
    const std::size_t until_hi =
        static_cast<std::size_t>(std::partition_point(restyled.begin(), restyled.end(),
                                                      [&](const gui::LayoutSection& s) {
                                                          return at(s.byte_range.start) <= hi;
                                                      }) -
                                 restyled.begin());
    // Restyling leaves the text alone, so the shared byte counts pass through and just the section
    // counts are new.
    return {.base = live_change.base,
            .same_start = live_change.same_start,
            .same_end = live_change.same_end,
            .first_sections = before_lo,
            .last_sections = restyled.size() - until_hi};
}

}  // namespace

// Entry for a job that carries its own sections. Without tables it goes straight to the engine and
// the cache stays untouched.
Resultado layout(gui::Context& ctx, const theme::Palette& palette, gui::LayoutJob job,
                 std::string_view text, std::span<const markdown::Table> tables, float size,
                 float wrap, CachePlano& cache, std::optional<Intervalo> selecao,
                 std::optional<std::uint64_t> stamp) {
    if (tables.empty()) return {.galley = gui::text_engine(ctx).layout(std::move(job))};
    // Taken out of the job first, since layout_sobre reads the live sections while it writes the
    // restyled ones into job.sections.
    const std::vector<gui::LayoutSection> live = std::move(job.sections);
    return layout_sobre(ctx, palette, std::move(job), live, text, tables, size, wrap, cache,
                        selecao, stamp);
}

// Lays a note out with its tables, given the live sections apart from the job. Plans come first,
// then the adjustments they ask for, the restyled layout and finally the decorations. The order
// matters for the cache as well: the previous adjustments are compared before they are replaced,
// and the old key is read by `plans` before the new one is stored.
Resultado layout_sobre(gui::Context& ctx, const theme::Palette& palette, gui::LayoutJob job,
                       std::span<const gui::LayoutSection> live, std::string_view text,
                       std::span<const markdown::Table> tables, float size, float wrap,
                       CachePlano& cache, std::optional<Intervalo> selecao,
                       std::optional<std::uint64_t> stamp, std::optional<gui::JobChange> mudanca) {
    Resultado out;
    gui::TextEngine& engine = gui::text_engine(ctx);
    if (tables.empty()) {
        job.sections.assign(live.begin(), live.end());
        out.galley = engine.layout(std::move(job));
        // The galley just made has no table adjustments behind it, so a later change must not be
        // compared with those still in the cache.
        cache.feito.reset();
        return out;
    }
    // Not `value_or`: it would hash the whole note when the stamp is given.
    const CachePlano::Chave key{stamp ? *stamp : editor::hash_de(text), size, wrap, selecao,
                                palette.text};
    const bool hit = cache.chave && *cache.chave == key;
    const std::vector<TableChars> chars = table_chars(text, tables);
    // The cached adjustments describe the galley this cache made last. A change counted from
    // another one, or from one already released, cannot be combined with them.
    const bool shared = mudanca && mudanca->base && cache.feito.lock() == mudanca->base;
    if (!hit) {
        std::optional<Shared> alike;
        // After a hit the origins were not renewed for the last galley, so the shortcut by
        // position is dropped and `plans` compares bytes and sections instead.
        if (shared && cache.origens_do_feito) alike = shared_of(*mudanca, live, text.size());
        plans(ctx, palette, live, text, tables, size, wrap, selecao, chars, alike, cache);
    }
    // Each table's adjustments lie within its lines: their ends, sorted table by table, are
    // sorted.
    std::vector<Ajustado> list;
    std::vector<std::size_t> points;
    // The previous call's count is a good guess, as few adjustments change from one edit to the
    // next.
    points.reserve(cache.ajustes.size() * 2 + 64);
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const std::size_t first = list.size();
        const Plano& plano = cache.planos[t];
        if (plano.cabe) {
            ajustes_da_tabela(text, tables[t], size, std::nullopt, list);
            // Spaces come after the table's other adjustments, the same order adjustments_between
            // keeps.
            for (const auto& [at, space] : plano.espacos) {
                const std::size_t byte = tables[t].start + at;
                list.push_back({byte, byte, ajustes::Espaco{space}});
            }
        } else if (plano.quebra) {
            ajustes_da_tabela(text, tables[t], size, std::span<const float>(plano.quebra->alturas),
                              list);
        }
        add_points(std::span<const Ajustado>(list).subspan(first), points);
    }
    aplica_nos_pontos(live, list, points, job.sections);
    // Needed on a hit as well, even though the segments are then not used: the underlines have to
    // be cleared from the job in any case.
    const std::vector<Underline> underlines = take_underlines(job, tables, cache.planos);
    std::vector<Trecho> alinhadas;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        if (cache.planos[t].cabe) alinhadas.emplace_back(tables[t].start, ultimo_byte(tables[t]));
    }
    if (shared) {
        const gui::JobChange change =
            restyled_change(*mudanca, live, job.sections, list, alinhadas, cache, text.size());
        out.galley = engine.layout(std::move(job), change);
    } else {
        out.galley = engine.layout(std::move(job));
    }
    // Stored after restyled_change has compared the new lists with the old ones. Together with
    // `feito` they form the base for the next change.
    cache.ajustes = std::move(list);
    cache.alinhadas = std::move(alinhadas);
    cache.feito = out.galley;
    cache.origens_do_feito = !hit;
    if (!hit) {
        // A new drawing is made rather than the old one altered, so results handed out earlier
        // keep theirs as they were.
        auto desenho = std::make_shared<Desenho>();
        decorate(*out.galley, tables, cache.planos, chars, underlines, size, desenho->grades,
                 desenho->enfeites);
        cache.desenho = std::move(desenho);
        cache.chave = key;
    }
    out.desenho = cache.desenho;
    out.larga_demais = std::any_of(cache.planos.begin(), cache.planos.end(),
                                   [](const Plano& p) { return p.larga_demais; });
    return out;
}

// [SECTION] Layout of a job in pieces

namespace {

// The pieces of `job` holding bytes [from, to): the first and the one past the last.
std::pair<std::size_t, std::size_t> pieces_over(const gui::PiecedJob& job, std::size_t from,
                                                std::size_t to) {
    // Found by binary search over ascending pieces. With pieces [0, 10) and [10, 25), the range
    // [10, 12) gives {1, 2}.
    const std::vector<gui::JobPiece>& pieces = job.pieces;
    const auto first = std::partition_point(pieces.begin(), pieces.end(), [&](const auto& piece) {
        return piece.start + piece.size <= from;
    });
    auto last = first;
    while (last != pieces.end() && last->start < to) ++last;
    return {static_cast<std::size_t>(first - pieces.begin()),
            static_cast<std::size_t>(last - pieces.begin())};
}

// A table's live sections counted from its start, as `sections_of` and `moved_section` give
// them from the job's sections in one list.
std::vector<gui::LayoutSection> sections_in(const gui::PiecedJob& job,
                                            std::pair<std::size_t, std::size_t> bytes) {
    const auto [from, to] = bytes;
    std::vector<gui::LayoutSection> out;
    const auto [first, last] = pieces_over(job, from, to);
    for (std::size_t i = first; i < last; ++i) {
        const gui::JobPiece& piece = job.pieces[i];
        // Taken by value, because the piece's sections count from its start and are shared: the
        // copy is moved to positions in the whole text, the original is not touched.
        for (gui::LayoutSection section : *piece.sections) {
            section.byte_range.start += piece.start;
            section.byte_range.end += piece.start;
            if (section.byte_range.end <= from) continue;
            // Leaves this piece's sections only; the outer loop goes on to the next piece.
            if (section.byte_range.start >= to) break;
            out.push_back(moved_section(section, from, to));
        }
    }
    return out;
}

// The plans of every table, as `plans` makes them, from a job in pieces; each plan measured gets
// a new version, each taken over keeps its own.
void plans_in_pieces(gui::Context& ctx, const theme::Palette& palette, const gui::PiecedJob& job,
                     std::string_view text, std::span<const markdown::Table> tables, float size,
                     float wrap, std::optional<Intervalo> selecao_bytes,
                     std::optional<Shared> shared, CachePlano& cache) {
    const float pixels_per_point = ctx.input().pixels_per_point;
    const bool same_settings = cache.chave && cache.chave->fonte == size &&
                               cache.chave->largura == wrap && cache.paleta == palette &&
                               cache.pixels_por_ponto == pixels_per_point;
    std::vector<Plano> planos;
    std::vector<CachePlano::Origem> origens;
    std::vector<std::uint64_t> versoes;
    planos.reserve(tables.size());
    origens.reserve(tables.size());
    versoes.reserve(tables.size());
    std::size_t kept = 0;  // the next old plan that may be taken over
    for (std::size_t t = 0; t < tables.size(); ++t) {
        // The selection is given in bytes here, which spares counting characters through the note.
        // Both ends count as inside, as in `plans`.
        const bool caret = selecao_bytes && selecao_bytes->first <= ultimo_byte(tables[t]) &&
                           selecao_bytes->second >= tables[t].start;
        const std::pair<std::size_t, std::size_t> bytes = table_bytes(text, tables[t]);
        std::size_t found = cache.origens.size();
        if (same_settings && shared && kept < cache.origens.size() &&
            shared_origin(cache.origens[kept], *shared, bytes, caret)) {
            found = kept;
        }
        for (std::size_t k = kept;
             same_settings && found == cache.origens.size() && k < cache.origens.size(); ++k) {
            const CachePlano::Origem& origin = cache.origens[k];
            // Lengths and bytes are compared before the sections, since sections_in builds a new
            // list for each candidate.
            if (origin.caret == caret && origin.bytes.size() == bytes.second - bytes.first &&
                origin.bytes == text.substr(bytes.first, bytes.second - bytes.first) &&
                origin.sections == sections_in(job, bytes)) {
                found = k;
                break;
            }
        }
        if (found < cache.origens.size()) {
            CachePlano::Origem& origin = cache.origens[found];
            planos.push_back(std::move(cache.planos[found]));
            origin.inicio = bytes.first;
            origens.push_back(std::move(origin));
            // Plans left by the layout of a single job have no version, so one taken over from
            // there gets a new number.
            versoes.push_back(found < cache.versoes.size() ? cache.versoes[found]
                                                           : ++cache.ultima_versao);
            kept = found + 1;
            continue;
        }
        CachePlano::Origem origin{std::string(text.substr(bytes.first, bytes.second - bytes.first)),
                                  sections_in(job, bytes), caret, bytes.first};
        planos.push_back(plan_alone(ctx, palette, origin, tables[t], size, wrap));
        ++cache.planos_feitos;
        origens.push_back(std::move(origin));
        // Numbers only grow, so a version at or below the one noted before this call marks a plan
        // that was taken over.
        versoes.push_back(++cache.ultima_versao);
    }
    cache.planos = std::move(planos);
    cache.origens = std::move(origens);
    cache.versoes = std::move(versoes);
    cache.paleta = palette;
    cache.pixels_por_ponto = pixels_per_point;
}

// One live piece restyled by the adjustments of the tables [first, last) that reach it, with the
// underlines of aligned tables taken off its sections.
PedacoRestilizado restyle(const gui::JobPiece& piece, std::string_view text,
                          std::span<const markdown::Table> tables, std::size_t first,
                          std::size_t last, const CachePlano& cache, float size,
                          std::vector<std::pair<std::uint64_t, std::size_t>> planos) {
    const std::size_t from = piece.start, to = piece.start + piece.size;
    // Each adjustment lies within one line: those of the piece's lines, counted from it.
    std::vector<Ajustado> list;
    for (std::size_t t = first; t < last; ++t) {
        adjustments_between(text, tables[t], cache.planos[t], size, from, to, list);
    }
    std::vector<std::size_t> points;
    add_points(list, points);
    std::vector<gui::LayoutSection> sections;
    // The adjustments were counted from the piece, as its sections are, so the two fit without
    // moving either.
    aplica_nos_pontos(*piece.sections, list, points, sections);
    // The address of the live sections identifies the piece on the next call; the list of plans
    // tells whether the tables in it changed.
    PedacoRestilizado made{piece.sections.get(), std::move(planos), nullptr, {}};
    for (std::size_t t = first; t < last; ++t) {
        if (!cache.planos[t].cabe) continue;
        // A table can run over several pieces, so its range is clipped to this one and counted
        // from its start.
        const std::size_t start = std::max(tables[t].start, from) - from;
        const std::size_t end = std::min(ultimo_byte(tables[t]), to) - from;
        auto s = std::partition_point(sections.begin(), sections.end(), [&](const auto& section) {
            return section.byte_range.start < start;
        });
        for (; s != sections.end() && s->byte_range.start < end; ++s) {
            gui::Stroke& underline = s->format.underline;
            if (underline.width == 0 && underline.color.is_transparent()) continue;
            // Ranges stay relative to the piece and remain valid when the piece moves in the text.
            made.sublinhados.emplace_back(s->byte_range, underline);
            underline = {};
        }
    }
    made.secoes = std::make_shared<const std::vector<gui::LayoutSection>>(std::move(sections));
    return made;
}

// The underlines of every piece over a text laid out from pieces: those of a piece laid out
// into the run it was last drawn over, standing where it stood, stay.
void underlines_in_pieces(const gui::Galley& galley, const gui::PiecedJob& job, float size,
                          std::vector<PedacoRestilizado>& pedacos, Enfeites& enfeites) {
    // The galley's pieces, the job's pieces and `pedacos` are read by the same index, so all three
    // must come from the same restyled job.
    const std::vector<gui::Galley::Piece>& pieces = galley.pieces();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        PedacoRestilizado& pedaco = pedacos[i];
        if (pedaco.sublinhados.empty()) continue;
        // The stored segments are positions in the galley, so they hold only while the piece uses
        // the same run at the same height.
        if (pedaco.run != pieces[i].run || pedaco.y != pieces[i].y) {
            const std::size_t at = job.pieces[i].start;
            pedaco.desenhados.clear();
            for (const auto& [range, stroke] : pedaco.sublinhados) {
                pedaco.desenhados.push_back(
                    underline_of(galley, {range.start + at, range.end + at, stroke}, size));
            }
            pedaco.run = pieces[i].run;
            pedaco.y = pieces[i].y;
        }
        enfeites.sublinhados.insert(enfeites.sublinhados.end(), pedaco.desenhados.begin(),
                                    pedaco.desenhados.end());
    }
}

// One table as it lies on the pieces of a text laid out from them, and whether it lies on the
// runs `was` lay on (then taken from it).
std::pair<TabelaDesenhada, bool> lying(const gui::Galley& galley, const gui::PiecedJob& job,
                                       const markdown::Table& table, std::uint64_t versao,
                                       TabelaDesenhada* was) {
    // One byte is added so that the piece holding the table's closing position is counted in the
    // range.
    const auto [first, last] = pieces_over(job, table.start, ultimo_byte(table) + 1);
    const std::vector<gui::Galley::Piece>& pieces = galley.pieces();
    // Height and character start come from the first piece, and the table's start is counted from
    // it. That is enough to tell later whether the table moved and by how many characters.
    TabelaDesenhada out{.versao = versao,
                        .y = pieces[first].y,
                        .chars = pieces[first].char_start,
                        .inicio = table.start - job.pieces[first].start};
    const auto same_runs = [&](const TabelaDesenhada& other) {
        // Runs are compared by identity and in order; a different number of them already means the
        // table was laid out anew.
        if (other.runs.size() != last - first) return false;
        for (std::size_t i = first; i < last; ++i) {
            if (other.runs[i - first] != pieces[i].run) return false;
        }
        return true;
    };
    if (was && same_runs(*was)) {
        // Only the runs are moved out. The caller still reads the old height, start, range, grid
        // and texts from `was`.
        out.runs = std::move(was->runs);
        return {std::move(out), true};
    }
    for (std::size_t i = first; i < last; ++i) out.runs.push_back(pieces[i].run);
    return {std::move(out), false};
}

// The drawing of every table over a text laid out from pieces. A table whose plan is one it had
// before (not newer than `versoes_antes`) and that lies as it lay keeps its decorations; the
// others are measured on the laid-out text.
std::shared_ptr<const Desenho> desenho_em_pedacos(const gui::Galley& galley,
                                                  const gui::PiecedJob& job,
                                                  std::span<const markdown::Table> tables,
                                                  float size, std::uint64_t versoes_antes,
                                                  CachePlano& cache) {
    auto desenho = std::make_shared<Desenho>();
    Enfeites& enfeites = desenho->enfeites;
    underlines_in_pieces(galley, job, size, cache.pedacos, enfeites);
    std::vector<TabelaDesenhada> desenhadas;
    desenhadas.reserve(tables.size());
    std::size_t j = 0;  // the next table drawn before
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const Plano& plano = cache.planos[t];
        const std::uint64_t versao = cache.versoes[t];
        TabelaDesenhada* was = nullptr;
        // A newer version means a plan measured in this call, for which no drawing can exist.
        if (versao <= versoes_antes) {
            while (j < cache.desenhadas.size() && cache.desenhadas[j].versao != versao) ++j;
            // Tables keep their order, so the search moves forward alone and an entry is used at
            // most once. If a version is not found, the following tables are measured again.
            if (j < cache.desenhadas.size()) was = &cache.desenhadas[j++];
        }
        auto [made, same_runs] = lying(galley, job, tables[t], versao, was);
        // The same runs at the same height, with the table at the same place in its first piece,
        // put its lines where they were, so nothing has to be measured.
        if (same_runs && was->y == made.y && was->inicio == made.inicio) {
            made.grade = std::move(was->grade);
            // Text inserted above shifts the characters without moving the runs' contents. If the
            // first piece went from character 80 to 83, the range {100, 150} becomes {103, 153};
            // unsigned wrap makes a shift back come out right too.
            made.faixa = {was->faixa.first + made.chars - was->chars,
                          was->faixa.second + made.chars - was->chars};
            made.textos = std::move(was->textos);
        } else if (plano.cabe || plano.quebra) {
            const TableChars chars{galley.char_of_byte(tables[t].start),
                                   galley.char_of_byte(ultimo_byte(tables[t]))};
            made.faixa = {chars.start, chars.end};
            made.grade = grade_of(galley, tables[t], plano, chars);
            cell_texts(*made.grade, plano, made.textos);
        }
        // A raw table has no grid, but it is still stored below so that its runs and version are
        // known to the next call.
        if (made.grade) {
            (plano.cabe ? enfeites.alinhadas : enfeites.em_grade).push_back(made.faixa);
            desenho->grades.push_back(*made.grade);
            // Copied rather than moved, because `made` stays in the cache for the next drawing.
            enfeites.textos.insert(enfeites.textos.end(), made.textos.begin(), made.textos.end());
        }
        desenhadas.push_back(std::move(made));
    }
    cache.desenhadas = std::move(desenhadas);
    return desenho;
}

}  // namespace

// Does the work of layout_sobre on a job in pieces, so that an edit costs roughly the pieces it
// touched. Untouched pieces pass on the same section lists, and their identity tells which
// restylings and drawings may stay. The cache's pieces and restyled job must be stored before the
// drawing is made, as it reads them.
Resultado layout_em_pedacos(gui::Context& ctx, const theme::Palette& palette,
                            std::shared_ptr<const gui::PiecedJob> live, std::string_view text,
                            std::span<const markdown::Table> tables, float size, float wrap,
                            CachePlano& cache, std::optional<Intervalo> selecao,
                            std::optional<Intervalo> selecao_bytes,
                            std::optional<std::uint64_t> stamp,
                            std::optional<gui::PieceChange> mudanca) {
    Resultado out;
    gui::TextEngine& engine = gui::text_engine(ctx);
    // The change holds for the pieces the last call restyled when it laid out its base.
    const std::size_t count = live->pieces.size();
    // The counts must agree as well as the base: 10 old pieces with 1 removed and 3 added must
    // give 12 now, since 10 + 3 equals 12 + 1. Otherwise the old indices could not be matched with
    // the new ones.
    const bool told = mudanca && mudanca->base && cache.feito.lock() == mudanca->base &&
                      cache.pedacos.size() + mudanca->added == count + mudanca->removed &&
                      mudanca->first + mudanca->removed <= cache.pedacos.size();
    if (!told) mudanca.reset();
    const CachePlano::Chave key{stamp ? *stamp : editor::hash_de(text), size, wrap, selecao,
                                palette.text};
    // A cache filled by the layout of a single job can match the key yet hold no versions, which
    // the pieces below need.
    const bool hit = cache.chave && *cache.chave == key && !cache.versoes.empty();
    // Noted before any plan is measured, so that desenho_em_pedacos can tell the old plans from
    // the new.
    const std::uint64_t versoes_antes = cache.ultima_versao;
    if (!hit) {
        std::optional<Shared> shared;
        if (mudanca && cache.origens_do_feito) {
            const std::size_t head_end = mudanca->first + mudanca->added;
            // The shared head ends where the first changed piece starts, and the tail begins with
            // the first piece after those added; past the last piece both fall at the text's end.
            shared = Shared{
                .head = mudanca->first < count ? live->pieces[mudanca->first].start : text.size(),
                .tail = head_end < count ? live->pieces[head_end].start : text.size(),
                .by = text.size() - mudanca->base->text().size()};
        }
        plans_in_pieces(ctx, palette, *live, text, tables, size, wrap, selecao_bytes, shared,
                        cache);
    }

    // Each piece with table lines restyled, or its last restyling when nothing it depends on
    // changed; the others as they are. A piece the change told leaves as it was is found at its
    // old place, one inside it is new; without a change, the last restyling is looked up by the
    // live piece's sections.
    std::unordered_map<const void*, std::size_t> before;
    if (!mudanca) {
        for (std::size_t i = 0; i < cache.pedacos.size(); ++i) {
            before.emplace(cache.pedacos[i].vivo, i);
        }
    }
    const auto last_restyling = [&](std::size_t i) -> PedacoRestilizado* {
        const void* vivo = live->pieces[i].sections.get();
        if (!mudanca) {
            const auto was = before.find(vivo);
            return was == before.end() ? nullptr : &cache.pedacos[was->second];
        }
        if (i >= mudanca->first && i < mudanca->first + mudanca->added) return nullptr;
        // Pieces after the change moved by added minus removed: with 3 added and 1 removed at
        // index 2, the new piece 5 was the old piece 3.
        const std::size_t j = i < mudanca->first ? i : i - mudanca->added + mudanca->removed;
        // The place alone is not trusted: the restyling must also have been made from this very
        // section list.
        return cache.pedacos[j].vivo == vivo ? &cache.pedacos[j] : nullptr;
    };
    std::vector<PedacoRestilizado> pedacos;
    pedacos.reserve(count);
    auto restyled = std::make_shared<gui::PiecedJob>();
    restyled->text = live->text;
    restyled->wrap = live->wrap;
    restyled->pieces.reserve(count);
    // The first table that can still reach the current piece. It never goes back, as tables and
    // pieces both ascend.
    std::size_t t = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const gui::JobPiece& piece = live->pieces[i];
        const std::size_t to = piece.start + piece.size;
        while (t < tables.size() && ultimo_byte(tables[t]) + 1 <= piece.start) ++t;
        // Runs ahead of `t` without moving it, because the last table of this piece may also lie
        // on the next.
        std::size_t last = t;
        while (last < tables.size() && tables[last].start < to) ++last;
        // The plans of the piece's tables, by version and where each begins in the piece.
        const auto plan_of = [&](std::size_t k) {
            // For a table that began in an earlier piece the offset wraps below zero. It serves
            // only for comparison, and equal positions still give equal values.
            return std::pair<std::uint64_t, std::size_t>{cache.versoes[k],
                                                         tables[k].start - piece.start};
        };
        const auto same_plans = [&](const PedacoRestilizado& was) {
            // Equal versions mean the same plans, and equal offsets mean their adjustments fall on
            // the same bytes of the piece.
            if (was.planos.size() != last - t) return false;
            for (std::size_t k = t; k < last; ++k) {
                if (was.planos[k - t] != plan_of(k)) return false;
            }
            return true;
        };
        PedacoRestilizado* was = last_restyling(i);
        if (was && same_plans(*was)) {
            // Takes along the section list by identity as well as the segments already drawn for
            // the piece.
            pedacos.push_back(std::move(*was));
        } else if (t == last) {
            // Without tables the live section list itself is passed on, not a copy, so it also
            // compares as unchanged next time.
            pedacos.push_back({piece.sections.get(), {}, piece.sections, {}});
        } else {
            std::vector<std::pair<std::uint64_t, std::size_t>> planos;
            planos.reserve(last - t);
            for (std::size_t k = t; k < last; ++k) planos.push_back(plan_of(k));
            pedacos.push_back(
                restyle(piece, text, tables, t, last, cache, size, std::move(planos)));
        }
        restyled->pieces.push_back({piece.start, piece.size, pedacos.back().secoes});
    }
    // What the engine is told: the restyled pieces that differ from those of the base, between
    // the first and the last that do.
    std::optional<gui::PieceChange> change;
    if (mudanca && cache.restilizado) {
        const std::vector<gui::JobPiece>& old = cache.restilizado->pieces;
        std::optional<std::size_t> first_new;
        std::size_t last_new = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const bool inside = i >= mudanca->first && i < mudanca->first + mudanca->added;
            const std::size_t j = i < mudanca->first ? i : i - mudanca->added + mudanca->removed;
            // Lists are compared by address: a reused restyling or an untouched live piece keeps
            // its own, a restyled one has a new list.
            if (inside || old[j].sections != restyled->pieces[i].sections) {
                if (!first_new) first_new = i;
                last_new = i;
            }
        }
        change = gui::PieceChange{mudanca->base, 0, 0, 0};
        if (first_new) {
            const std::size_t removed_end = last_new >= mudanca->first + mudanca->added
                                                ? last_new - mudanca->added + mudanca->removed
                                                : mudanca->first + mudanca->removed - 1;
            change->first = *first_new;
            change->added = last_new + 1 - *first_new;
            change->removed = std::max(removed_end + 1, *first_new) - *first_new;
        }
    }
    out.galley = engine.layout(restyled, change);
    cache.pedacos = std::move(pedacos);
    cache.restilizado = std::move(restyled);
    cache.feito = out.galley;
    // After a hit the origins were not renewed for this galley, so the next call must not rely on
    // their positions.
    cache.origens_do_feito = !hit;
    if (!hit) {
        // The drawing reads the pieces and the restyled job just stored and needs positions from
        // the new galley. On a hit the former drawing stays.
        cache.desenho =
            desenho_em_pedacos(*out.galley, *cache.restilizado, tables, size, versoes_antes, cache);
        cache.chave = key;
    }
    out.desenho = cache.desenho;
    out.larga_demais = std::any_of(cache.planos.begin(), cache.planos.end(),
                                   [](const Plano& p) { return p.larga_demais; });
    return out;
}

std::span<const Grade> Resultado::grades() const {
    // A result without tables carries no drawing.
    if (!desenho) return {};
    return desenho->grades;
}

const Enfeites& Resultado::enfeites() const {
    // A lasting empty object, so the reference returned stays valid when there is no drawing.
    static const Enfeites none;
    return desenho ? desenho->enfeites : none;
}

std::vector<gui::Shape> formas(const Grade& grade, gui::Vec2 offset, gui::Color color,
                               std::optional<float> pixels_per_point) {
    // Infinite bounds clip nothing, so the full grid goes through the same code as a visible part
    // of it.
    constexpr float ALL = std::numeric_limits<float>::infinity();
    return formas_entre(grade, offset, color, -ALL, ALL, pixels_per_point);
}

namespace {

// A horizontal line closer than this to the one drawn before it is not drawn.
constexpr float NEAREST_LINES = 3.0f;

}  // namespace

std::vector<gui::Shape> formas_entre(const Grade& grade, gui::Vec2 offset, gui::Color color,
                                     float y_min, float y_max,
                                     std::optional<float> pixels_per_point) {
    std::vector<gui::Shape> out;
    if (grade.colunas.empty() || grade.linhas.empty()) return out;
    const std::vector<float>& linhas = grade.linhas;
    const gui::Stroke stroke{1.0f, color};
    // Without a pixel density the position is used unchanged, as when shapes are not meant for a
    // known pixel grid.
    const auto crisp = [&](float at) {
        return pixels_per_point ? gui::crisp_line(at, stroke.width, *pixels_per_point) : at;
    };
    // Vertical lines are clipped to the visible band, so they stay short however long the table
    // is.
    const float top = crisp(std::max(linhas.front() + offset.y, y_min));
    const float bottom = crisp(std::min(linhas.back() + offset.y, y_max));
    // The grid lies wholly above or below the band.
    if (top > bottom) return out;
    for (float x : grade.colunas) {
        const float at = crisp(x + offset.x);
        out.push_back(gui::LineShape{{at, top}, {at, bottom}, stroke});
    }
    // Whether a line is drawn depends on the last one drawn before it, and no longer once a
    // line lies far enough below the one before it: the walk starts at such a line.
    auto first = static_cast<std::size_t>(std::ranges::lower_bound(linhas, y_min - offset.y) -
                                          linhas.begin());
    // With lines at 0, 30, 32 and 62 and the band starting at 31, the search finds 32. It lies
    // within 3 of 30, so the walk starts at 30, and 32 is then left out just as it is when the
    // whole grid is drawn.
    while (first > 0 && first < linhas.size() &&
           linhas[first] - linhas[first - 1] < NEAREST_LINES) {
        --first;
    }
    const float left = crisp(grade.colunas.front() + offset.x);
    const float right = crisp(grade.colunas.back() + offset.x);
    std::optional<float> last;
    for (std::size_t i = first; i < linhas.size() && linhas[i] + offset.y <= y_max; ++i) {
        const float y = linhas[i];
        if (last && std::abs(y - *last) < NEAREST_LINES) continue;
        // Recorded before the test for visibility: a line above the band still decides whether the
        // next one is drawn.
        last = y;
        if (y + offset.y < y_min) continue;
        const float at = crisp(y + offset.y);
        out.push_back(gui::LineShape{{left, at}, {right, at}, stroke});
    }
    return out;
}

// Cell texts take the given colour, while underlines keep the stroke of the section they came
// from. The marks stored with the cells are not drawn here.
std::vector<gui::Shape> formas_dos_enfeites(const Enfeites& enfeites, gui::Vec2 offset,
                                            gui::Color color) {
    std::vector<gui::Shape> out;
    for (const TextoCelula& text : enfeites.textos) {
        out.push_back(gui::TextShape{text.posicao + offset, text.texto, color});
    }
    for (const Sublinhado& line : enfeites.sublinhados) {
        out.push_back(gui::LineShape{line.de + offset, line.ate + offset, line.traco});
    }
    return out;
}

}  // namespace editor_tabela
