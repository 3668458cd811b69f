// The right panel's tag tree and outline: their toolbars in the panel's header row, the filter
// button and field they share, and their bodies, which draw only the rows in view from what the
// memos keep (the tag counts by each document's stamp, the headings by the note's).
//
//   [SECTION] The filter
//   [SECTION] Tags
//   [SECTION] Outline
#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "app.h"
#include "app_note_body.h"
#include "app_side_panels.h"
#include "editor_format.h"
#include "gui/core/layout.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/text_edit.h"
#include "icons.h"
#include "platform/unicode.h"
#include "side_trees.h"
#include "ui_chrome.h"
#include "ui_panels.h"

namespace app {

namespace {

namespace uc = platform::unicode;

// Vertical offsets are measured from the panel's top edge. The open filter field takes 42 to 68,
// and a body pushed down to 76 starts 8 below it.
constexpr float FIELD_TOP = 42;
constexpr float FIELD_BOTTOM = 68;
constexpr float BODY_WITH_FIELD = 76;
// Where each body starts while the field is closed. Both offsets lie above the field's lower edge
// at 68, so opening the field has to move the body or the two would overlap.
constexpr float TAGS_BODY = 50;
constexpr float OUTLINE_BODY = 42;
constexpr float SPACE_BEFORE_EMPTY = 8;

constexpr std::string_view NO_TAGS = "Nenhuma etiqueta encontrada.";
constexpr std::string_view NO_HEADINGS = "Nenhum título nesta nota.";

constexpr gui::Id ID_FILTER_FIELD = gui::Id::make("tree-filter-field");
constexpr gui::Id ID_TAGS_SCROLL = gui::Id::make("tags-scroll");
constexpr gui::Id ID_OUTLINE_SCROLL = gui::Id::make("outline-scroll");

// The folded headings of `note`, by line, ascending.
std::vector<std::size_t> folds_of(const std::set<side_trees::HeadingKey, std::less<>>& collapsed,
                                  std::string_view note) {
    std::vector<std::size_t> lines;
    for (auto it = collapsed.lower_bound(side_trees::HeadingKey(note, 0));
         it != collapsed.end() && it->first == note; ++it) {
        lines.push_back(it->second);
    }
    return lines;
}

void empty_state(gui::Ui& ui, std::string_view text, gui::Color colour) {
    ui.add_space(SPACE_BEFORE_EMPTY);
    ui_panels::paragraph(ui, text, colour);
}

}  // namespace

// The offset from the panel's top, for the same two cases that `tree_filter` returns as a position
// on screen. The offsets the toolbars pass to `tree_filter` must stay the ones chosen here, or the
// two answers part. Needs an open session, since `session->panels` is read unchecked.
float App::tree_body_top() const {
    const float closed = right_view == RightPanel::Tags ? TAGS_BODY : OUTLINE_BODY;
    return session->panels->trees.filter_open ? BODY_WITH_FIELD : closed;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The filter

float App::tree_filter(gui::Ui& ui, gui::Rect painel, float x, float y, float body_offset) {
    // The click is handled before `filter_open` is tested below, so the field appears or goes in
    // the very frame of the click.
    if (ui_chrome::icon_button(ui, palette, {x, y}, icons::Icon::Search, "Filtrar", {"tree-filter"},
                               session->panels->trees.filter_open)
            .clicked) {
        session->panels->trees.filter_open = !session->panels->trees.filter_open;
        // Cleared on opening and on closing alike: a closed field thus leaves no unseen text
        // filtering either tree.
        session->panels->trees.filter.clear();
    }
    if (!session->panels->trees.filter_open) return painel.min.y + body_offset;
    // R is held at L or beyond, so a panel narrower than the two margins gives an empty field and
    // not an inverted one. From 0 to 20, L is 12 and R would be 8, so R becomes 12.
    const float L = painel.min.x + 12, R = std::max(painel.max.x - 12, L);
    const gui::Rect field{{L, painel.min.y + FIELD_TOP}, {R, painel.min.y + FIELD_BOTTOM}};
    gui::TextEditOptions options;
    options.hint = "Filtrar...";
    options.margin = gui::Margin::symmetric(8, 4);
    // A panel 300 wide gives a field of 276 and a desired width of 264; the floor at 0 covers a
    // field narrower than 12.
    options.desired_width = std::max(field.width() - 12, 0.0f);
    gui::Ui place = ui.child_at(field, gui::Layout::top_down());
    gui::text_edit(place, ID_FILTER_FIELD, session->panels->trees.filter, options);
    return painel.min.y + BODY_WITH_FIELD;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Tags

namespace {

// Folds the tags that have children, and only those. It always asks for the nested rows with
// nothing folded, whatever the switches say, because rows below a folded tag are not listed and
// would be missed. For a/b and a/c the rows are a, a/b and a/c, and only a is folded. The sort
// order passed does not matter, as the paths end up in a set.
void collapse_every_tag(SidePanels& panels, const vault::Vault& vault) {
    panels.trees_memo.tag_counts.update(vault);
    for (const side_trees::TagRow& row :
         side_trees::tag_rows(panels.trees_memo.tag_counts.counts(true), true, false, {})) {
        if (row.has_children) panels.trees.collapsed_tags.insert(row.path);
    }
}

}  // namespace

void App::tags_toolbar(gui::Ui& ui, gui::Rect painel) {
    // Four buttons 30 apart, placed evenly around the panel's middle at -45, -15, 15 and 45.
    const float middle = (painel.min.x + painel.max.x) / 2, y = painel.min.y + 21;
    if (ui_chrome::icon_button(ui, palette, {middle - 45, y}, icons::Icon::SortUp,
                               side_trees::sort_tooltip(session->panels->trees.tags_by_name),
                               {"tag-sort"}, false)
            .clicked) {
        session->panels->trees.tags_by_name = !session->panels->trees.tags_by_name;
    }
    if (ui_chrome::icon_button(ui, palette, {middle - 15, y}, icons::Icon::Strip,
                               "Mostrar etiquetas aninhadas", {"tag-nest"},
                               !session->panels->trees.tags_flat)
            .clicked) {
        session->panels->trees.tags_flat = !session->panels->trees.tags_flat;
    }
    // Read once before the button is drawn, so that its icon, its tooltip and what the click does
    // agree within the frame. A single folded tag is enough to make the click expand everything.
    const bool any_folded = !session->panels->trees.collapsed_tags.empty();
    const side_trees::FoldButton fold = side_trees::fold_button(any_folded);
    if (ui_chrome::icon_button(ui, palette, {middle + 15, y}, fold.icon, fold.tooltip,
                               {"tag-collapse"}, false)
            .clicked) {
        if (any_folded) {
            session->panels->trees.collapsed_tags.clear();
        } else if (vault) {
            collapse_every_tag(*session->panels, *vault);
        }
    }
    tree_filter(ui, painel, middle + 45, y, TAGS_BODY);
}

void App::panel_tags(gui::Ui& ui) {
    if (!vault) {
        empty_state(ui, NO_TAGS, palette.text_faint);
        return;
    }
    const bool nested = !session->panels->trees.tags_flat;
    // Tag paths are kept without the leading #, so any typed ones are dropped: " ##Work " filters
    // by "work". A lone # leaves an empty filter, which shows the whole tree with its folds.
    std::string_view typed = uc::trim(session->panels->trees.filter);
    while (typed.starts_with('#')) typed.remove_prefix(1);
    const std::string filter = uc::to_lower(typed);
    // Stands in for the folds while a filter is typed, so that a match below a folded tag is still
    // listed. The stored folds are left alone and apply again once the filter is empty.
    static const std::set<std::string, std::less<>> NONE;
    // Must come before `rows`, which decides by the counts' revision whether to build the rows
    // again.
    session->panels->trees_memo.tag_counts.update(*vault);
    const std::vector<side_trees::TagRow>& rows = session->panels->trees_memo.tags.rows(
        session->panels->trees_memo.tag_counts, nested, session->panels->trees.tags_by_name,
        filter.empty() ? session->panels->trees.collapsed_tags : NONE);
    // Tests the rows before filtering: the message is for a vault without tags, not for a filter
    // that matches none.
    if (rows.empty()) {
        empty_state(ui, NO_TAGS, palette.text_faint);
        return;
    }
    // Takes no rows as an argument but works on those the `rows` call above left in the view, so
    // the two calls must keep this order.
    const side_trees::TagView::Shown& shown =
        session->panels->trees_memo.tags.shown(ui.ctx(), filter, ui.available_width());
    gui::ScrollArea{.id_salt = ID_TAGS_SCROLL, .shrink_width = false}.show_rows(
        ui, shown.tops, [&](gui::Ui& inside, std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k) {
                // `k` counts the rows the filter kept, and `shown.rows[k]` is the row's place in
                // the full list. If rows 2 and 5 are kept, k = 1 draws row 5.
                const side_trees::TagRow& row = rows[shown.rows[k]];
                // Read from the stored folds even while a filter overrides them, so a chevron can
                // show closed above children that are listed.
                const bool folded = session->panels->trees.collapsed_tags.contains(row.path);
                const side_trees::Expansion expansion = !row.has_children
                                                            ? side_trees::Expansion::Leaf
                                                        : folded ? side_trees::Expansion::Closed
                                                                 : side_trees::Expansion::Open;
                // The id comes from the path and not from the position, so a row keeps its
                // identity when sorting, folding or filtering moves it.
                const side_trees::RowClicks clicks = side_trees::tree_row(
                    inside, palette, gui::Id::make("tag-row", row.path), row.label, row.depth,
                    expansion, fmt::format("{}", row.count), false, std::nullopt);
                // Only the set of folds changes here. `rows` and `shown` stay as they are for the
                // rest of the loop, and the next frame's `rows` call picks the change up.
                if (clicks.chevron) {
                    if (folded) {
                        session->panels->trees.collapsed_tags.erase(row.path);
                    } else {
                        session->panels->trees.collapsed_tags.insert(row.path);
                    }
                }
                // The click queues a search by the full path, not the label: the row of a/b asks
                // for "tag:#a/b".
                if (clicks.row)
                    actions.push_back(acoes::ShowSearch{fmt::format("tag:#{}", row.path)});
            }
        });
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Outline

void App::outline_toolbar(gui::Ui& ui, gui::Rect painel) {
    // Three buttons 30 apart, with the second one on the panel's middle.
    const float x0 = (painel.min.x + painel.max.x) / 2 - 30, y = painel.min.y + 21;
    tree_filter(ui, painel, x0, y, OUTLINE_BODY);
    if (ui_chrome::icon_button(ui, palette, {x0 + 30, y}, icons::Icon::Strip,
                               "Destacar o título onde está o cursor", {"outline-follow"},
                               !session->panels->trees.outline_no_follow)
            .clicked) {
        session->panels->trees.outline_no_follow = !session->panels->trees.outline_no_follow;
    }
    const std::optional<std::string> note = current_note();
    if (!note) return;
    auto& collapsed = session->panels->trees.collapsed_headings;
    const auto first = collapsed.lower_bound(side_trees::HeadingKey(*note, 0));
    const bool any_folded = first != collapsed.end() && first->first == *note;
    const side_trees::FoldButton fold = side_trees::fold_button(any_folded);
    if (!ui_chrome::icon_button(ui, palette, {x0 + 60, y}, fold.icon, fold.tooltip,
                                {"outline-collapse"}, false)
             .clicked) {
        return;
    }
    if (any_folded) {
        // Erases just this note's run of keys; the folds of other notes stay.
        auto last = first;
        while (last != collapsed.end() && last->first == *note) ++last;
        collapsed.erase(first, last);
        return;
    }
    const side_trees::Outline* o =
        vault ? session->panels->trees_memo.outline.outline(*vault, *note) : nullptr;
    // `o` is null without a vault or when the note is not loaded, and then nothing is folded.
    // Headings without children are left out: a fold on one would show no closed chevron, yet it
    // would turn the button to expanding.
    for (std::size_t i = 0; o && i < o->headings.size(); ++i) {
        if (o->has_children[i]) collapsed.emplace(*note, o->headings[i].line);
    }
}

namespace {

// The caret's body line when the outline follows it in `note`; none when it does not.
std::optional<std::size_t> outline_caret_line(App& app, std::string_view note) {
    // Returning none hands the choice to the clicked heading, or to the first one when there was
    // no click in this note.
    if (app.session->panels->trees.outline_no_follow || app.active >= app.tabs.size() ||
        app.tabs[app.active].source) {
        return std::nullopt;
    }
    // The line counted below is compared with the headings' body lines, so it only has a meaning
    // when the editor holds this very note and not in its `whole` form.
    if (!app.session->note->editor.note || app.session->note->editor.note->path != note ||
        app.session->note->editor.note->whole)
        return std::nullopt;
    // A caret recorded in another note would be a position in a different text.
    if (!app.session->note->editor.last_caret || app.session->note->editor.last_caret->note != note)
        return std::nullopt;
    // After a click the clicked heading stays current while the caret stays where it was.
    const side_trees::RecordedCaret now{app.session->note->editor.last_caret->note,
                                        app.session->note->editor.last_caret->caret,
                                        app.session->note->editor.last_caret->other};
    const auto& clicked = app.session->panels->trees.outline_clicked;
    // A click made before any caret was recorded holds an empty optional, which never equals
    // `now`, so the caret wins at once. Otherwise, a click made with the caret at 120 holds until
    // the caret or its other end is recorded elsewhere.
    if (clicked && clicked->note == note && clicked->caret == now) return std::nullopt;
    const editor::EditorState& editor = app.session->note->editor;
    return app.session->panels->trees_memo.outline.caret_line(
        editor.buffer(), editor.buffer_hash(), editor.last_caret->caret,
        [&editor](std::uint64_t stamp) { return editor.change_since(stamp); });
}

}  // namespace

// The caret takes precedence over the click in `current_heading`. A fresh click still wins because
// `outline_caret_line` gives none until the caret moves. A click made in another note is ignored,
// as its line says nothing about this one.
std::size_t App::outline_current(const side_trees::Outline& o) {
    const std::optional<side_trees::OutlineClick>& clicked = session->panels->trees.outline_clicked;
    const std::optional<std::size_t> clicked_line =
        clicked && clicked->note == o.path ? std::optional(clicked->line) : std::nullopt;
    return side_trees::current_heading(o.headings, outline_caret_line(*this, o.path), clicked_line);
}

namespace {

// Remembers the clicked heading and asks the note's views to bring its line into view.
void click_heading(App& app, const std::string& note, std::size_t line) {
    // The caret is copied at the moment of the click, since `outline_caret_line` later compares it
    // with the live one to tell whether the caret has moved.
    std::optional<side_trees::RecordedCaret> caret;
    if (app.session->note->editor.last_caret) {
        caret = side_trees::RecordedCaret{app.session->note->editor.last_caret->note,
                                          app.session->note->editor.last_caret->caret,
                                          app.session->note->editor.last_caret->other};
    }
    app.session->panels->trees.outline_clicked =
        side_trees::OutlineClick{note, line, std::move(caret)};
    // Without an active tab the click is still remembered, but no jump is asked for.
    if (app.active < app.tabs.size()) {
        app.session->note->editor.jump_line =
            editor::JumpLine{.line = line, .tab = app.tabs[app.active].id, .note = note};
    }
}

}  // namespace

void App::panel_outline(gui::Ui& ui, const std::optional<std::string>& note) {
    const side_trees::Outline* o =
        vault && note ? session->panels->trees_memo.outline.outline(*vault, *note) : nullptr;
    if (!o || o->headings.empty()) {
        empty_state(ui, NO_HEADINGS, palette.text_faint);
        return;
    }
    const std::string filter = uc::to_lower(uc::trim(session->panels->trees.filter));
    // An index into all the headings, not into the shown rows, so the mark stays on the right one
    // under a filter or folds. A click handled below shows from the next frame on.
    const std::size_t current = outline_current(*o);
    const side_trees::OutlineView::Shown& shown = session->panels->trees_memo.outline.shown(
        ui.ctx(), *o, filter, folds_of(session->panels->trees.collapsed_headings, *note),
        ui.available_width());
    gui::ScrollArea{.id_salt = ID_OUTLINE_SCROLL, .shrink_width = false}.show_rows(
        ui, shown.tops, [&](gui::Ui& inside, std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k) {
                const std::size_t i = shown.rows[k];
                const vault::Heading& h = o->headings[i];
                const side_trees::HeadingKey key(*note, h.line);
                const bool folded = session->panels->trees.collapsed_headings.contains(key);
                const side_trees::Expansion expansion = !o->has_children[i]
                                                            ? side_trees::Expansion::Leaf
                                                        : folded ? side_trees::Expansion::Closed
                                                                 : side_trees::Expansion::Open;
                // The id comes from the heading's index because two headings of a note may have
                // the same text, and their rows would then share an id.
                const side_trees::RowClicks clicks = side_trees::tree_row(
                    inside, palette, gui::Id::make("outline-row", i), o->labels[i], o->depths[i],
                    expansion, "", i == current, editor::opaca(palette.titulos.nivel(h.level)));
                if (clicks.chevron) {
                    if (folded) {
                        session->panels->trees.collapsed_headings.erase(key);
                    } else {
                        session->panels->trees.collapsed_headings.insert(key);
                    }
                }
                if (clicks.row) click_heading(*this, *note, h.line);
            }
        });
}

}  // namespace app
