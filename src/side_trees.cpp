// The side trees' row widget, tag counting and ordering, heading parents and plain labels, and
// the memos over them.
//
//   [SECTION] The row           geometry, drawing, heights kept by label and width
//   [SECTION] Tags              keys, counts, rows, the memos
//   [SECTION] Headings          parents, plain labels, the memos, the current heading
#include "side_trees.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_set>

#include "gui/core/layout.h"
#include "gui/widgets/widgets_text.h"
#include "icons.h"
#include "markdown.h"
#include "platform/unicode.h"
#include "ui_panels.h"

namespace side_trees {

namespace uc = platform::unicode;

// ---------------------------------------------------------------------------------------------
// [SECTION] The row

namespace {

constexpr float LABEL_SIZE = 13;
constexpr float COUNT_SIZE = 12;
constexpr float INDENT = 17;
constexpr float FIRST_LABEL_X = 35;
// Half a unit right of the centre of a depth-0 chevron, which is drawn at 35 - 12 = 23. Guides and
// labels both step by `INDENT`, so the guide of level i runs under the chevrons of rows at depth
// i; changing one of these offsets alone breaks that alignment.
constexpr float FIRST_GUIDE_X = 23.5f;
constexpr float MIN_ROW_HEIGHT = 27;
constexpr float ROW_PADDING = 10;
constexpr float MIN_WRAP = 30;
constexpr float CHEVRON_SIZE = 13;

gui::FontId proportional(float size) {
    return gui::FontId{size, gui::FontFamily::proportional()};
}

// Both measuring and drawing lay labels out through here, so a height computed beforehand matches
// the row later drawn. Only `tree_row` passes a colour; the height functions leave it unset.
gui::GalleyRef label_galley(gui::Context& ctx, std::string_view label, float wrap,
                            std::optional<gui::Color> colour = std::nullopt) {
    return gui::text_engine(ctx).layout_text(
        label, gui::TextFormat::simple(proportional(LABEL_SIZE), colour), {.max_width = wrap});
}

}  // namespace

float label_x(std::size_t depth) {
    return static_cast<float>(depth) * INDENT + FIRST_LABEL_X;
}

float guide_x(std::size_t level) {
    return FIRST_GUIDE_X + INDENT * static_cast<float>(level);
}

// The count is drawn with its right edge 20 from the row's edge, so 52 leaves 32 for its digits
// and the gap before the label.
float right_reserve(bool with_count) {
    return with_count ? 52 : 18;
}

// At width 240, depth 2 and with a count, the label starts at 2 * 17 + 35 = 69 and gets 240 - 69 -
// 52 = 119. At depth 8 only 17 would remain, so `MIN_WRAP` gives 30 and the label may run into the
// space reserved on the right instead of wrapping to nothing.
float wrap_width(float width, std::size_t depth, bool with_count) {
    return std::max(width - label_x(depth) - right_reserve(with_count), MIN_WRAP);
}

// A label up to 17 high gives the minimum of 27; one 33 high gives 43.
float row_height(float label_height) {
    return std::max(label_height + ROW_PADDING, MIN_ROW_HEIGHT);
}

// Has to wrap exactly as `tree_row` does: `with_count` must be true just when that row gets a
// non-empty count, or the height foretold differs from the one allocated.
float row_height(gui::Context& ctx, std::string_view label, std::size_t depth, bool with_count,
                 float width) {
    return row_height(
        label_galley(ctx, label, wrap_width(width, depth, with_count))->rect().height());
}

// Lays the label out first, because the row's height must be known before its space is allocated,
// then paints from back to front: fill, guides, chevron, label and count. `active` picks both the
// fill and the default text colour; `label_colour` overrides only the latter.
RowClicks tree_row(gui::Ui& ui, const theme::Palette& palette, gui::Id id, std::string_view label,
                   std::size_t depth, Expansion expansion, std::string_view count, bool active,
                   std::optional<gui::Color> label_colour) {
    gui::Context& ctx = ui.ctx();
    const float width = ui.available_width();
    const float x_text = label_x(depth);
    const gui::Color colour = label_colour.value_or(active ? palette.text : palette.text_muted);
    const gui::GalleyRef galley =
        label_galley(ctx, label, wrap_width(width, depth, !count.empty()), colour);
    const float height = row_height(galley->rect().height());
    const gui::Response r = ui.allocate_response({width, height}, gui::Sense::clickable(), id);
    const float L = r.rect.min.x, T = r.rect.min.y, R = r.rect.max.x, B = r.rect.max.y;
    // 13.5 is half the minimum row height, so the chevron and the count stay level with the first
    // line when a wrapped label makes the row taller. The label itself is centred on the whole
    // row.
    const float cy = T + std::min(height / 2, 13.5f);

    // The chevron's region goes in after the row's, so that it takes the pointer first.
    std::optional<gui::Response> chevron;
    if (expansion != Expansion::Leaf) {
        // An area 18 wide and 20 high around the chevron's centre at `x_text - 12`, ending 3 short
        // of the label. Its id derives from the row's, so the two keep separate interaction
        // states.
        chevron = ui.interact({{L + x_text - 21, cy - 10}, {L + x_text - 3, cy + 10}},
                              id.with("chevron"), gui::Sense::clickable());
    }
    // With the pointer on the chevron the row may not count as hovered itself, and its fill would
    // flicker off without this.
    const bool hovered = r.hovered || (chevron && chevron->hovered);

    const gui::Painter painter = ui.painter();
    const gui::Rect fill{{L + 11, T}, {R - 11, B - 1}};
    if (active) {
        painter.rect_filled(fill, gui::Rounding::same(6), palette.active_tint);
    } else if (hovered) {
        painter.rect_filled(fill, gui::Rounding::same(6), palette.hover_tint);
    }
    // One line for each ancestor level, over the full height of the row, so that the pieces in
    // consecutive rows join into an unbroken guide. A row at depth 0 has none.
    for (std::size_t i = 0; i < depth; ++i) {
        const float x = L + guide_x(i);
        painter.line_segment({x, T}, {x, B}, {1, palette.hover_tint});
    }
    if (chevron) {
        icons::paint(
            painter, L + x_text - 12, cy, CHEVRON_SIZE,
            expansion == Expansion::Open ? icons::Icon::ChevronDown : icons::Icon::ChevronRight,
            palette.text_faint);
    }
    gui::TextEngine& engine = gui::text_engine(ctx);
    engine.paint(painter, *galley, {L + x_text, r.rect.center().y - galley->rect().height() / 2},
                 colour);
    if (!count.empty()) {
        const gui::GalleyRef n =
            engine.layout_text(count, gui::TextFormat::simple(proportional(COUNT_SIZE)), {});
        engine.paint(painter, *n, {R - 20 - n->rect().width(), cy - n->rect().height() / 2},
                     palette.text_faint);
    }
    // A click on the chevron is reported as that alone, so folding a row never also selects it.
    const bool chevron_clicked = chevron && chevron->clicked;
    return {.row = r.clicked && !chevron_clicked, .chevron = chevron_clicked};
}

FoldButton fold_button(bool any_folded) {
    if (any_folded) return {icons::Icon::ChevronsOut, "Expandir tudo"};
    return {icons::Icon::ChevronsIn, "Recolher tudo"};
}

// Uses the font and size of `label_galley`; the comparison with the wrap width in `of` is only
// valid while the two agree.
float Heights::one_row(gui::Context& ctx, std::string_view label) {
    return gui::one_row_width(gui::text_engine(ctx).fonts(), label,
                              gui::TextFormat::simple(proportional(LABEL_SIZE)));
}

float Heights::of(gui::Context& ctx, std::string_view label, std::size_t depth, bool with_count,
                  float width) {
    return of(ctx, label, one_row(ctx, label), depth, with_count, width);
}

// `one_row` must be this label's own width from `one_row()`. Callers that keep those widths avoid
// measuring the label again each time the panel is resized.
float Heights::of(gui::Context& ctx, std::string_view label, float one_row, std::size_t depth,
                  bool with_count, float width) {
    // Heights are kept for one panel width at a time, so dragging the panel's edge does not pile
    // up entries for each width passed.
    if (width != width_) {
        known_.clear();
        width_ = width;
    }
    const float wrap = wrap_width(width, depth, with_count);
    if (one_row <= wrap) {
        // All labels that fit on one row share one height, measured once from an "M". It does not
        // depend on the panel's width, so it outlives the clearing above.
        if (!one_line_) {
            one_line_ = row_height(label_galley(ctx, "M", gui::UNLIMITED_WIDTH)->rect().height());
        }
        return *one_line_;
    }
    // Depth and count affect the height only through the wrap width, so that is the key: at width
    // 240 with counts, depth 0 looks under 153 and depth 2 under 119. Depths narrow enough to be
    // held at `MIN_WRAP` share their entries.
    auto& at_wrap = known_[wrap];
    auto it = at_wrap.find(label);
    if (it == at_wrap.end()) {
        it = at_wrap.emplace(label, row_height(label_galley(ctx, label, wrap)->rect().height()))
                 .first;
    }
    return it->second;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Tags

std::string_view sort_tooltip(bool by_name) {
    // The tooltip names the order a click would switch to, not the one in force.
    return by_name ? "Ordenar por frequência" : "Ordenar por nome";
}

// When nested, a tag also yields each of its ancestors, and the set keeps each key once per
// document: "a/b" and "a/c" give "a", "a/b" and "a/c", so "a" counts this document once.
// `tag_rows` relies on the ancestors being there to reach the deeper tags.
std::vector<std::string> document_keys(const vault::Meta& meta, bool nested) {
    if (!nested) return {meta.tags.begin(), meta.tags.end()};
    std::set<std::string, std::less<>> keys;
    for (const std::string& tag : meta.tags) {
        std::string prefix;
        std::size_t from = 0;
        // `<=` lets the piece after the last slash through; `from` then becomes size + 1 and the
        // loop ends. Empty pieces are dropped, so "a//b/" gives "a" and "a/b", and an empty tag
        // gives no key.
        while (from <= tag.size()) {
            const std::size_t slash = std::min(tag.find('/', from), tag.size());
            const std::string_view piece = std::string_view(tag).substr(from, slash - from);
            if (!piece.empty()) {
                if (!prefix.empty()) prefix += '/';
                prefix += piece;
                keys.insert(prefix);
            }
            from = slash + 1;
        }
    }
    return {keys.begin(), keys.end()};
}

TagCounts tag_counts(const vault::Vault& v, bool nested) {
    TagCounts counts;
    for (const auto& [path, doc] : v.docs()) {
        for (std::string& key : document_keys(doc.meta, nested)) ++counts[std::move(key)];
    }
    return counts;
}

namespace {

// The result is a view into `path`, which must outlive it. Top-level tags have the empty parent;
// in the flat list a slash is just part of the name, so all tags are top-level.
std::string_view parent_of(std::string_view path, bool nested) {
    const std::size_t slash = nested ? path.rfind('/') : std::string_view::npos;
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

}  // namespace

std::vector<TagRow> tag_rows(const TagCounts& counts, bool nested, bool by_name,
                             const std::set<std::string, std::less<>>& collapsed) {
    using Entry = const std::pair<const std::string, std::size_t>*;
    // Holds views and pointers into `counts`, which therefore must not change until the rows are
    // built.
    std::unordered_map<std::string_view, std::vector<Entry>> children;
    for (const auto& entry : counts) children[parent_of(entry.first, nested)].push_back(&entry);
    for (auto& [parent, list] : children) {
        std::stable_sort(list.begin(), list.end(), [&](Entry a, Entry b) {
            // By frequency, larger counts come first and equal ones fall back to the natural order
            // of names, so siblings with the same count do not appear in arbitrary order.
            if (!by_name && a->second != b->second) return a->second > b->second;
            return ui_panels::natural(a->first, b->first) < 0;
        });
    }
    std::vector<TagRow> rows;
    rows.reserve(counts.size());
    // Walks depth first, so each tag's row comes directly before those of its descendants. A
    // `std::function` is used because the lambda calls itself by name.
    const std::function<void(std::string_view, std::size_t)> walk = [&](std::string_view parent,
                                                                        std::size_t depth) {
        const auto it = children.find(parent);
        if (it == children.end()) return;
        for (Entry e : it->second) {
            const std::string& path = e->first;
            const bool has_children = children.contains(path);
            const std::size_t slash = nested ? path.rfind('/') : std::string::npos;
            rows.push_back({.path = path,
                            .label = slash == std::string::npos ? path : path.substr(slash + 1),
                            .depth = depth,
                            .count = e->second,
                            .has_children = has_children});
            // A collapsed tag keeps its row and its `has_children`, so its chevron can still open
            // it; only what lies below is left out.
            if (has_children && !collapsed.contains(path)) walk(path, depth + 1);
        }
    };
    walk({}, 0);
    return rows;
}

// Only the sign of `delta` matters: each key moves by one. A count reaching zero is erased,
// otherwise a tag no document uses would still get a row.
bool TagCountsMemo::add(TagCounts& counts, const std::vector<std::string>& keys, int delta) {
    for (const std::string& key : keys) {
        if (delta > 0) {
            ++counts[key];
        } else if (const auto it = counts.find(key); it != counts.end() && --it->second == 0) {
            counts.erase(it);
        }
    }
    return !keys.empty();
}

bool TagCountsMemo::forget(const Keys& keys) {
    // Both results are taken before they are combined: written as one `||` expression, a change in
    // the flat counts would skip the nested ones. The entry in `docs_` is left for the caller to
    // replace or erase.
    const bool flat = add(flat_, keys.flat, -1);
    const bool nested = add(nested_, keys.nested, -1);
    return flat || nested;
}

bool TagCountsMemo::refresh(const vault::Doc& doc) {
    // A generation seen for the first time starts with empty keys, so the same path serves new and
    // edited documents: forgetting nothing, then adding. An edit that leaves the tags alone only
    // renews the stamp.
    auto [it, fresh] = docs_.try_emplace(doc.gen);
    Keys& kept = it->second;
    if (!fresh && kept.stamp == doc.stamp) return false;
    Keys now{doc.stamp, document_keys(doc.meta, false), document_keys(doc.meta, true)};
    // Different key sets always change some count; equal ones change none.
    const bool moved = now.flat != kept.flat || now.nested != kept.nested;
    if (moved) {
        forget(kept);
        add(flat_, now.flat, +1);
        add(nested_, now.nested, +1);
    }
    kept = std::move(now);
    return moved;
}

void TagCountsMemo::walk_every_document(const vault::Vault& v) {
    const vault::DocMap& docs = v.docs();
    gens_.clear();
    for (const auto& [path, doc] : docs) {
        // `refresh` stands on the left so that it runs for each document; after `moved_ ||` it
        // would be skipped once something had moved.
        moved_ = refresh(doc) || moved_;
        gens_.emplace(path, doc.gen);
    }
    // Every loaded document has its keys here now, so more kept means some went away.
    if (docs_.size() > docs.size()) {
        std::unordered_set<std::uint64_t> loaded;
        loaded.reserve(docs.size());
        for (const auto& [path, doc] : docs) loaded.insert(doc.gen);
        std::erase_if(docs_, [&](const auto& entry) {
            if (loaded.contains(entry.first)) return false;
            moved_ = forget(entry.second) || moved_;
            return true;
        });
    }
}

// A document renamed keeps its generation at its new path, which the journal names too, so a
// generation is let go only when no path named in these entries holds it now.
void TagCountsMemo::follow_journal(const vault::Vault& v, std::span<const vault::Change> changes) {
    // The two sets are compared only after all entries are read, since a rename may name the old
    // path first. If generation 7 goes from one path to another, the old path puts 7 in `left`,
    // the new one puts it in `held`, and its keys stay counted.
    std::unordered_set<std::uint64_t> left, held;
    for (const vault::Change& change : changes) {
        if (change.kind == vault::Change::Kind::Table) continue;
        // This is the document as it is now, not as it was at that entry, so a path named several
        // times does its work once: later entries find the same generation and stamp.
        const vault::Doc* doc = v.doc(change.path);
        const auto kept = gens_.find(change.path);
        // The path is empty now or holds another document. If generation 5 was replaced by 9 at
        // the same path, 5 is noted as left and 9 is recorded below.
        if (kept != gens_.end() && (!doc || doc->gen != kept->second)) {
            left.insert(kept->second);
            gens_.erase(kept);
        }
        if (!doc) continue;
        gens_.insert_or_assign(change.path, doc->gen);
        held.insert(doc->gen);
        moved_ = refresh(*doc) || moved_;
    }
    for (const std::uint64_t gen : left) {
        if (held.contains(gen)) continue;
        const auto kept = docs_.find(gen);
        if (kept == docs_.end()) continue;
        moved_ = forget(kept->second) || moved_;
        docs_.erase(kept);
    }
}

void TagCountsMemo::update(const vault::Vault& v) {
    const vault::Journal& journal = v.journal();
    if (cursor_ == journal.end()) return;
    // Without a cursor, as on the first call, or when the journal cannot give the changes since
    // it, all documents are walked. The cursor is read here before it moves to the end.
    const auto changes = cursor_ ? journal.since(*cursor_) : std::nullopt;
    cursor_ = journal.end();
    moved_ = false;
    if (changes) {
        follow_journal(v, *changes);
    } else {
        walk_every_document(v);
    }
    // Rises at most once per update and only when a count moved, so edits that do not touch tags
    // leave the rows cached in `TagView` valid.
    if (moved_) ++revision_;
}

const std::vector<TagRow>& TagView::rows(const TagCountsMemo& counts, bool nested, bool by_name,
                                         const std::set<std::string, std::less<>>& collapsed) {
    const bool same = rows_key_ && rows_key_->revision == counts.revision() &&
                      rows_key_->nested == nested && rows_key_->by_name == by_name &&
                      rows_key_->collapsed == collapsed;
    if (same) return rows_;
    rows_key_ = RowsKey{counts.revision(), nested, by_name, collapsed};
    rows_ = tag_rows(counts.counts(nested), nested, by_name, collapsed);
    // `lower_` runs parallel to `rows_`, and `shown` indexes both alike, so they are rebuilt
    // together. The new serial then tells `shown` that its row indices are stale.
    lower_.clear();
    lower_.reserve(rows_.size());
    for (const TagRow& row : rows_) lower_.push_back(uc::to_lower(row.path));
    ++rows_serial_;
    return rows_;
}

// Works on the rows from the last call of `rows`, which must come first. `filter` has to be
// lower-case already, as it is sought unchanged in lower-cased paths.
const TagView::Shown& TagView::shown(gui::Context& ctx, std::string_view filter, float width) {
    const bool same = shown_key_ && shown_key_->rows == rows_serial_ &&
                      shown_key_->filter == filter && shown_key_->width == width;
    if (same) return shown_;
    shown_key_ = ShownKey{rows_serial_, std::string(filter), width};
    // The one-row widths depend only on the labels, so typing in the filter or resizing reuses
    // them; only new rows are measured.
    if (one_row_serial_ != rows_serial_) {
        one_row_.clear();
        one_row_.reserve(rows_.size());
        for (const TagRow& row : rows_) one_row_.push_back(Heights::one_row(ctx, row.label));
        one_row_serial_ = rows_serial_;
    }
    shown_ = {};
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // The whole path is searched, so filtering by a parent's name also keeps its children,
        // though their labels do not show it. Tags under a collapsed one are not in `rows_` and
        // cannot match.
        if (!filter.empty() && lower_[i].find(filter) == std::string::npos) continue;
        shown_.rows.push_back(i);
        const TagRow& row = rows_[i];
        // Each push adds the bottom of its row, which is the top of the next: after heights 27 and
        // 43 the last value is 70 below the first. The last entry thus gives the end of the list.
        shown_.tops.push_back(shown_.tops.back() +
                              heights_.of(ctx, row.label, one_row_[i], row.depth, true, width));
    }
    return shown_;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Headings

std::vector<std::optional<std::size_t>> heading_parents(const std::vector<unsigned>& levels) {
    std::vector<std::optional<std::size_t>> parents;
    parents.reserve(levels.size());
    // The headings still open at this point, their levels strictly rising from bottom to top.
    // Levels 1, 3, 2, 3 give the parents none, 0, 0, 2: the level 2 closes the first 3 and becomes
    // the parent of the second. A skipped level needs no filler.
    std::vector<std::size_t> stack;
    for (std::size_t j = 0; j < levels.size(); ++j) {
        while (!stack.empty() && levels[stack.back()] >= levels[j]) stack.pop_back();
        parents.push_back(stack.empty() ? std::nullopt : std::optional(stack.back()));
        stack.push_back(j);
    }
    return parents;
}

std::string plain(std::string_view text) {
    std::string out;
    for (const markdown::Span& span : markdown::inline_spans(text)) {
        if (span.marker || span.style.block_id || span.style.comment) continue;
        out += text.substr(span.start, span.end - span.start);
    }
    return out;
}

namespace {

// `v[first, last)` replaced by the elements of `with`, moved.
template <class T>
void splice(std::vector<T>& v, std::size_t first, std::size_t last, std::vector<T> with) {
    // Overwrites what both ranges have in common, then inserts or erases only the difference.
    // Replacing two elements with three moves two into place and inserts one, so the tail shifts
    // at most once.
    const std::size_t common = std::min(last - first, with.size());
    const auto at = [&v](std::size_t index) {
        return v.begin() + static_cast<std::ptrdiff_t>(index);
    };
    std::move(with.begin(), with.begin() + static_cast<std::ptrdiff_t>(common), at(first));
    if (with.size() > common) {
        v.insert(at(first + common),
                 std::make_move_iterator(with.begin() + static_cast<std::ptrdiff_t>(common)),
                 std::make_move_iterator(with.end()));
    } else {
        v.erase(at(first + common), at(last));
    }
}

// The outline's headings made `now`, with each one's label, lower-cased text and room on one row
// (`one_row`, NaN until measured). An edit changes a few headings between those it leaves before
// and after it, whose texts and widths stay, moved with their headings, instead of being read and
// measured again; the headings are copied over the old ones, reusing their storage.
void follow_headings(Outline& o, const std::vector<vault::Heading>& now,
                     std::vector<float>& one_row) {
    // A reference to the outline's own headings, so they may be overwritten only after the
    // comparisons below. Those look at the text alone; changed levels and lines arrive with the
    // final copy.
    const std::vector<vault::Heading>& old = o.headings;
    if (one_row.size() != old.size())
        one_row.assign(old.size(), std::numeric_limits<float>::quiet_NaN());
    const std::size_t shorter = std::min(old.size(), now.size());
    std::size_t same_start = 0, same_end = 0;
    while (same_start < shorter && old[same_start].text == now[same_start].text) ++same_start;
    // The bound keeps the two runs from overlapping. Going from [A, A] to [A], the start already
    // claims the one heading left; were the end to claim it too, nothing would be erased and two
    // labels would remain for one heading.
    while (same_end < shorter - same_start &&
           old[old.size() - 1 - same_end].text == now[now.size() - 1 - same_end].text) {
        ++same_end;
    }
    std::vector<std::string> labels, lower;
    // From [A, B, C] to [A, X, Y, C], only X and Y are read, and they replace the old range [1,
    // 2).
    for (std::size_t i = same_start; i < now.size() - same_end; ++i) {
        labels.push_back(plain(now[i].text));
        lower.push_back(uc::to_lower(now[i].text));
    }
    const std::size_t old_end = old.size() - same_end;
    // Comes before the labels are moved away below, because it needs their number.
    splice(one_row, same_start, old_end,
           std::vector<float>(labels.size(), std::numeric_limits<float>::quiet_NaN()));
    splice(o.labels, same_start, old_end, std::move(labels));
    splice(o.lower, same_start, old_end, std::move(lower));
    o.headings = now;
}

}  // namespace

// Null when the note has no document. Otherwise the pointer is to the outline kept here, which a
// later call updates in place or replaces, so it should not be held across calls.
const Outline* OutlineView::outline(const vault::Vault& v, std::string_view note) {
    const vault::Doc* doc = v.doc(note);
    if (!doc) return nullptr;
    if (outline_ && outline_->path == note && outline_->stamp == doc->stamp &&
        outline_->gen == doc->gen) {
        return &*outline_;
    }
    if (!outline_ || outline_->path != note) {
        outline_ = Outline{.path = std::string(note)};
        one_row_.clear();
    }
    Outline& o = *outline_;
    o.stamp = doc->stamp;
    o.gen = doc->gen;
    // A new serial for each rebuild; `shown` compares it instead of the headings themselves.
    o.serial = ++serials_;
    follow_headings(o, doc->meta.headings, one_row_);
    std::vector<unsigned> levels;
    levels.reserve(o.headings.size());
    for (const vault::Heading& h : o.headings) levels.push_back(h.level);
    o.parents = heading_parents(levels);
    o.has_children.assign(o.headings.size(), false);
    o.depths.clear();
    o.depths.reserve(o.headings.size());
    for (std::size_t i = 0; i < o.headings.size(); ++i) {
        const std::optional<std::size_t> p = o.parents[i];
        // A parent always precedes its children, so its depth is already known. Depth counts
        // ancestors rather than the heading's level: levels 1 and 3 give depths 0 and 1.
        o.depths.push_back(p ? o.depths[*p] + 1 : 0);
        if (p) o.has_children[*p] = true;
    }
    return &*outline_;
}

const OutlineView::Shown& OutlineView::shown(gui::Context& ctx, const Outline& o,
                                             std::string_view filter,
                                             const std::vector<std::size_t>& folds, float width) {
    const bool same = shown_key_ && shown_key_->outline == o.serial &&
                      shown_key_->filter == filter && shown_key_->folds == folds &&
                      shown_key_->width == width;
    if (same) return shown_;
    shown_key_ = ShownKey{o.serial, std::string(filter), folds, width};
    shown_ = {};
    const std::size_t n = o.headings.size();
    std::vector<bool> keep(n, filter.empty());
    if (filter.empty()) {
        // A row is hidden under a folded ancestor; parents come before their children.
        std::vector<bool> hidden(n, false);
        for (std::size_t i = 0; i < n; ++i) {
            const std::optional<std::size_t> p = o.parents[i];
            // `folds` holds the lines of folded headings and must be sorted for the binary search.
            // The folded heading itself stays visible; only its descendants inherit the hiding.
            hidden[i] = p && (hidden[*p] || std::ranges::binary_search(folds, o.headings[*p].line));
            keep[i] = !hidden[i];
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            if (o.lower[i].find(filter) == std::string::npos) continue;
            // Keeps the ancestors of a match, so that it is shown in its place, even under a fold.
            // The climb stops at a heading already kept, whose own ancestors were kept along with
            // it.
            for (std::optional<std::size_t> a = i; a && !keep[*a]; a = o.parents[*a]) {
                keep[*a] = true;
            }
        }
    }
    // Widths kept for another outline than the one shown are measured again.
    if (one_row_.size() != n || !outline_ || outline_->serial != o.serial) {
        one_row_.assign(n, std::numeric_limits<float>::quiet_NaN());
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!keep[i]) continue;
        // Measured only once the heading is to be shown, so those folded away or filtered out cost
        // nothing.
        if (std::isnan(one_row_[i])) one_row_[i] = Heights::one_row(ctx, o.labels[i]);
        shown_.rows.push_back(i);
        shown_.tops.push_back(shown_.tops.back() + heights_.of(ctx, o.labels[i], one_row_[i],
                                                               o.depths[i], false, width));
    }
    return shown_;
}

namespace {

// Marks this far apart: after an edit the caret's line is read from the last one before it.
constexpr std::size_t MARK_STEP = 16 * 1024;

}  // namespace

std::size_t OutlineView::caret_line(std::string_view text, std::uint64_t stamp, std::size_t caret,
                                    const ChangeSince& since) {
    const CaretKey key{stamp, caret};
    if (caret_key_ == key) return caret_line_;
    caret_key_ = key;
    if (marks_stamp_ != stamp || marks_.empty()) {
        // The text before the change is the same, and so are the counts before each mark there.
        const std::optional<platform::TextChange> change =
            since && !marks_.empty() ? since(marks_stamp_) : std::nullopt;
        // Without a known change only the mark at byte 0 survives. With one starting at byte
        // 40000, the marks at 16384 and 32768 stay and the one at 49152 goes; a mark exactly at
        // the start stays too, as it counts only what lies before it.
        const std::size_t kept_to = change ? change->start : 0;
        std::erase_if(marks_, [kept_to](const Mark& mark) { return mark.byte > kept_to; });
        if (marks_.empty()) marks_.push_back({});
        marks_stamp_ = stamp;
    }
    // Character `caret` begins at the first byte that is no continuation byte once `caret` such
    // bytes are behind, as `editor::byte_of` counts them.
    const auto from = std::ranges::upper_bound(marks_, caret, std::less<>(), &Mark::chars) - 1;
    // New marks are added only when reading on from the last one, which keeps them in order and
    // evenly spaced. This flag and the copy in `at` are taken before the loop because `push_back`
    // may invalidate `from`.
    const bool marking = from == marks_.end() - 1;
    Mark at = *from;
    for (; at.byte < text.size(); ++at.byte) {
        if (marking && at.byte == marks_.back().byte + MARK_STEP) marks_.push_back(at);
        const auto byte = static_cast<unsigned char>(text[at.byte]);
        if ((byte & 0xC0) != 0x80) {
            if (at.chars == caret) break;
            ++at.chars;
        }
        if (byte == '\n') ++at.feeds;
    }
    caret_line_ = at.feeds;
    return caret_line_;
}

std::size_t current_heading(const std::vector<vault::Heading>& headings,
                            std::optional<std::size_t> caret_line,
                            std::optional<std::size_t> clicked_line) {
    if (caret_line) {
        const auto after =
            std::ranges::upper_bound(headings, *caret_line, std::less<>(), &vault::Heading::line);
        if (after != headings.begin())
            return static_cast<std::size_t>(after - headings.begin()) - 1;
    }
    if (clicked_line) {
        const auto at =
            std::ranges::lower_bound(headings, *clicked_line, std::less<>(), &vault::Heading::line);
        // The clicked line counts only if a heading is still exactly there; after an edit has
        // moved it, the first heading is used.
        if (at != headings.end() && at->line == *clicked_line) {
            return static_cast<std::size_t>(at - headings.begin());
        }
    }
    // Also the answer for an empty list, so the caller must check that there are headings before
    // using the index.
    return 0;
}

}  // namespace side_trees
