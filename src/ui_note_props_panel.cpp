// The note's properties panel: a row per front-matter property above the body, read-only in
// reading mode. Clicks are written at once over the note as the vault holds it; typed edits are
// queued while the rows are drawn and applied after them, each against the note as it was when
// its field gained the focus.
#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "app.h"
#include "app_note_body.h"
#include "frontmatter.h"
#include "gui/core/context.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/widgets.h"
#include "icons.h"
#include "markdown.h"
#include "reading.h"
#include "theme.h"
#include "ui_note_props.h"

namespace app {

namespace {

constexpr float KEY_WIDTH = 148;
constexpr float KEY_TEXT_LEFT = 26;  // after the key's icon
constexpr float ROW_HEIGHT = 32;
constexpr float TEXT_SIZE = 14;
constexpr float ICON_SIZE = 16;
constexpr float CHIP_HEIGHT = 22;
constexpr float CHIP_RADIUS = 11;
constexpr float REMOVE_MARK_INSET = 13;  // from the chip's right edge to the mark's centre
constexpr float REMOVE_MARK_REACH = 11;  // horizontally from the mark's centre
constexpr float FINAL_GAP = 66;
constexpr float FINAL_GAP_READING = 28;

constexpr std::string_view HEADER = "Propriedades";
constexpr std::string_view COMPLEX_VALUE = "(estrutura complexa: edite no modo código-fonte)";
constexpr std::string_view ADD_PROPERTY = "Adicionar propriedade";

gui::FontId proportional(float size) {
    return {size, gui::FontFamily::proportional()};
}

gui::GalleyRef one_line(gui::Context& ctx, std::string_view text, const gui::FontId& font) {
    return gui::text_engine(ctx).layout_text(text, gui::TextFormat::simple(font), {});
}

// One line cut with "…" where it is wider than `room`.
gui::GalleyRef one_line_within(gui::Context& ctx, std::string_view text, const gui::FontId& font,
                               float room) {
    return gui::text_engine(ctx).layout_text(
        text, gui::TextFormat::simple(font),
        {.max_width = std::max(room, 0.0f), .max_rows = 1, .break_anywhere = true});
}

// Paints one line with its point `pivot` (0 to 1 on each axis) at `anchor`.
void paint_line(gui::Context& ctx, const gui::Painter& painter, const gui::Galley& galley,
                gui::Vec2 anchor, gui::Vec2 pivot, gui::Color color) {
    const gui::Vec2 size = galley.rect().size();
    gui::text_engine(ctx).paint(painter, galley,
                                {anchor.x - size.x * pivot.x, anchor.y - size.y * pivot.y}, color);
}

gui::Rect centred(gui::Vec2 centre, gui::Vec2 size) {
    return {centre - size / 2, centre + size / 2};
}

// The frame in which a field last held the focus: whether it had it in the previous frame is
// what decides, before the field is drawn, if its text may follow the property's value.
struct FocusSeen {
    std::uint64_t frame = 0;
};

bool had_focus_before(gui::Context& ctx, gui::Id id) {
    const FocusSeen* seen = ctx.find_memory<FocusSeen>(id);
    return seen && seen->frame + 1 == ctx.frame_number();
}

void remember_focus(gui::Context& ctx, const gui::TextEditOutput& out, gui::Id id) {
    if (out.response.has_focus) ctx.memory<FocusSeen>(id).frame = ctx.frame_number();
}

bool is_blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
}

gui::TextEditOptions field_options(bool capture) {
    gui::TextEditOptions options;
    options.font = proportional(TEXT_SIZE);
    options.margin = gui::Margin::same(0);
    options.frame = false;
    options.blinking = !capture;
    return options;
}

// The id of a row's text field or list's add field (a row has at most one): its edit key, or
// the index form of a repeated key, hashed.
gui::Id field_id(const ui_note::PropRow& row) {
    return gui::Id::make(row.id);
}

// Where the rows lie below the first one, as they were last drawn: kept while the list, the width
// and the mode stay, so that only the rows in view are drawn. A row not drawn yet counts as one
// line high, which every row but a list of chips that wraps is.
struct RowPlaces {
    std::uint64_t list = 0;  // `PropCache::generation`
    float width = -1;
    bool read_only = false;
    std::vector<float> heights;
    std::vector<float> tops;  // one more than the rows, the first 0
    // The row whose field held the focus when last drawn: drawn again in the next frame wherever
    // it lies, so that a field scrolled away still sees its focus go and queues its edit.
    std::optional<std::string> focused;
    std::size_t focused_at = 0;
};

void place_rows(RowPlaces& places) {
    places.tops.resize(places.heights.size() + 1);
    places.tops[0] = 0;
    for (std::size_t i = 0; i < places.heights.size(); ++i) {
        places.tops[i + 1] = places.tops[i] + places.heights[i];
    }
}

// The first row ending below `from` and the first starting at or below `to`, as offsets below
// the first row's top.
std::pair<std::size_t, std::size_t> rows_between(const std::vector<float>& tops, float from,
                                                 float to) {
    const std::span<const float> all(tops);
    const std::span<const float> ends = all.subspan(1);
    const std::span<const float> starts = all.first(all.size() - 1);
    const auto first =
        static_cast<std::size_t>(std::ranges::upper_bound(ends, from) - ends.begin());
    const auto end =
        static_cast<std::size_t>(std::ranges::lower_bound(starts, to) - starts.begin());
    return {first, std::max(first, end)};
}

// One call of the panel: the rows drawn from the parsed list, the direct edits made on a copy
// of it, and the typed edits queued for after the rows.
class PropPanel {
public:
    PropPanel(App& app, std::string_view path, const std::vector<frontmatter::Prop>& props,
              float width, bool read_only)
        : app_(app), path_(path), props_(props), width_(width), read_only_(read_only) {}

    void header(gui::Ui& ui) const;
    // The rows in view of `rows` (with the one whose field holds or just held the focus), the
    // room of the others left empty.
    void rows(gui::Ui& ui, const std::vector<ui_note::PropRow>& rows, std::uint64_t list);
    void row(gui::Ui& ui, const ui_note::PropRow& row);
    void remove_pending();
    void add_button(gui::Ui& ui) const;
    void new_property_row(gui::Ui& ui);
    void write_back();

private:
    // The list the direct edits change, copied from the drawn one on the first edit.
    std::vector<frontmatter::Prop>& edited() {
        if (!edited_) edited_ = props_;
        return *edited_;
    }
    void key_cell(gui::Ui& row, const frontmatter::Prop& prop, const ui_note::PropRow& at,
                  bool locked);
    void boolean_cell(gui::Ui& row, bool value, const ui_note::PropRow& at, bool locked);
    void opaque_cell(gui::Ui& row) const;
    void list_cell(gui::Ui& row, const frontmatter::Prop& prop, const ui_note::PropRow& at,
                   bool locked);
    void chip(gui::Ui& cell, const frontmatter::Prop& prop, const ui_note::PropRow& at,
              std::size_t item, bool locked);
    void add_field(gui::Ui& cell, const frontmatter::Prop& prop);
    void text_cell(gui::Ui& row, const frontmatter::Prop& prop, const ui_note::PropRow& at,
                   bool locked);
    void commit_name(std::string_view name);
    float value_width() const { return std::max(width_ - KEY_WIDTH, 0.0f); }

    App& app_;
    std::string_view path_;
    const std::vector<frontmatter::Prop>& props_;
    float width_;
    bool read_only_;
    std::optional<std::vector<frontmatter::Prop>> edited_;
    std::optional<std::size_t> removal_;
    std::vector<ui_note::QueuedEdit> queue_;
};

void PropPanel::header(gui::Ui& ui) const {
    ui.add_space(14);
    const gui::Rect strip = ui.allocate_space({width_, 22});
    paint_line(ui.ctx(), ui.painter(), *one_line(ui.ctx(), HEADER, theme::semi(16)),
               {strip.min.x, strip.center().y}, {0, 0.5f}, app_.palette.text);
    ui.add_space(8);
}

void PropPanel::rows(gui::Ui& ui, const std::vector<ui_note::PropRow>& rows, std::uint64_t list) {
    gui::Context& ctx = ui.ctx();
    RowPlaces& places = ctx.memory<RowPlaces>(gui::Id::make("prop-linhas", path_));
    if (places.list != list || places.width != width_ || places.read_only != read_only_ ||
        places.heights.size() != rows.size()) {
        if (places.list != list && places.focused) {
            // The list changed under a focused field: its row is found again by its id.
            const auto again = std::ranges::find(rows, *places.focused, &ui_note::PropRow::id);
            places.focused_at = static_cast<std::size_t>(again - rows.begin());
            if (again == rows.end()) places.focused.reset();
        }
        places.list = list;
        places.width = width_;
        places.read_only = read_only_;
        places.heights.assign(rows.size(), ROW_HEIGHT);
        place_rows(places);
    }
    const float top = ui.available_rect().min.y;
    const gui::Rect visible = ui.clip_rect();
    const auto [first, end] = rows_between(places.tops, visible.min.y - top, visible.max.y - top);
    std::vector<std::size_t> drawn;
    drawn.reserve(end - first + 1);
    const std::optional<std::size_t> focused =
        places.focused ? std::optional(places.focused_at) : std::nullopt;
    if (focused && *focused < first) drawn.push_back(*focused);
    for (std::size_t i = first; i < end; ++i) drawn.push_back(i);
    if (focused && *focused >= end) drawn.push_back(*focused);

    places.focused.reset();
    bool moved = false;
    float placed = 0;
    for (const std::size_t i : drawn) {
        ui.add_space(places.tops[i] - placed);
        const float before = ui.available_rect().min.y;
        row(ui, rows[i]);
        const float height = ui.available_rect().min.y - before;
        placed = places.tops[i] + height;
        if (height != places.heights[i]) {
            places.heights[i] = height;
            moved = true;
        }
        const std::optional<gui::Id> holder = ctx.focused();
        if (holder && *holder == field_id(rows[i])) {
            places.focused = rows[i].id;
            places.focused_at = i;
        }
    }
    if (moved) place_rows(places);
    ui.add_space(places.tops.back() - placed);
}

void PropPanel::row(gui::Ui& ui, const ui_note::PropRow& at) {
    const frontmatter::Prop& prop = props_[at.index];
    // A repeated key's row is shown as in reading mode: an edit could only reach the first.
    const bool locked = read_only_ || at.repeated;
    ui.horizontal_top([&](gui::Ui& row) {
        row.style_mut().spacing.item_spacing.x = 0;
        key_cell(row, prop, at, locked);
        if (const auto* b = std::get_if<frontmatter::Bool>(&prop.value)) {
            boolean_cell(row, b->value, at, locked);
        } else if (std::holds_alternative<frontmatter::Opaque>(prop.value)) {
            opaque_cell(row);
        } else if (std::holds_alternative<frontmatter::List>(prop.value)) {
            list_cell(row, prop, at, locked);
        } else {
            text_cell(row, prop, at, locked);
        }
    });
}

void PropPanel::key_cell(gui::Ui& row, const frontmatter::Prop& prop, const ui_note::PropRow& at,
                         bool locked) {
    gui::Context& ctx = row.ctx();
    const gui::Response r = row.allocate_response({KEY_WIDTH, ROW_HEIGHT}, gui::Sense::clickable(),
                                                  gui::Id::make("prop-chave", at.id));
    const theme::Palette& palette = app_.palette;
    const float middle = r.rect.center().y;
    icons::paint(row.painter(), r.rect.min.x + 8, middle, ICON_SIZE,
                 ui_note::prop_icon(prop.key, prop.value), palette.text_muted);
    paint_line(
        ctx, row.painter().with_clip(r.rect),
        *one_line_within(ctx, prop.key, proportional(TEXT_SIZE), KEY_WIDTH - KEY_TEXT_LEFT - 8),
        {r.rect.min.x + KEY_TEXT_LEFT, middle}, {0, 0.5f}, palette.text_muted);
    gui::context_menu(row, r, [&](gui::Ui& menu) {
        if (gui::menu_item(menu, "Pesquisar esta propriedade").clicked) {
            app_.actions.push_back(acoes::ShowSearch{fmt::format("line:({}:)", prop.key)});
            gui::close_popup(ctx);
        }
        if (!locked && gui::menu_item(menu, "Remover propriedade").clicked) {
            removal_ = at.index;
            gui::close_popup(ctx);
        }
    });
}

void PropPanel::boolean_cell(gui::Ui& row, bool value, const ui_note::PropRow& at, bool locked) {
    const gui::Response r = row.allocate_response(
        {24, ROW_HEIGHT}, locked ? gui::Sense::hover() : gui::Sense::clickable(),
        gui::Id::make("prop-caixa", at.id));
    reading::draw_checkbox(row.painter(), app_.palette,
                           centred({r.rect.min.x + 8, r.rect.center().y}, {15, 15}), value);
    if (locked || !r.clicked) return;
    frontmatter::Prop& prop = edited()[at.index];
    prop.value = frontmatter::Bool{!value};
    prop.modified = true;
}

void PropPanel::opaque_cell(gui::Ui& row) const {
    const gui::Rect cell = row.allocate_space({value_width(), ROW_HEIGHT});
    paint_line(row.ctx(), row.painter(),
               *one_line_within(row.ctx(), COMPLEX_VALUE, proportional(13), cell.width()),
               {cell.min.x, cell.center().y}, {0, 0.5f}, app_.palette.text_faint);
}

void PropPanel::list_cell(gui::Ui& row, const frontmatter::Prop& prop, const ui_note::PropRow& at,
                          bool locked) {
    // The first line of chips is centred on the row's height; further lines wrap below it.
    const gui::Rect room =
        gui::Rect::from_size(row.available_rect().min, {value_width(), ROW_HEIGHT});
    gui::Ui cell = row.child_at(room, gui::Layout::left_to_right(gui::Align::Center).with_wrap());
    cell.set_clip_rect(row.clip_rect());
    cell.style_mut().spacing.item_spacing = {8, 4};
    cell.set_min_width(value_width());
    cell.set_min_height(ROW_HEIGHT);
    const auto& items = std::get<frontmatter::List>(prop.value).items;
    for (std::size_t i = 0; i < items.size(); ++i) chip(cell, prop, at, i, locked);
    if (!locked) add_field(cell, prop);
    row.allocate_child(cell);
}

void PropPanel::chip(gui::Ui& cell, const frontmatter::Prop& prop, const ui_note::PropRow& at,
                     std::size_t item, bool locked) {
    gui::Context& ctx = cell.ctx();
    const std::string& text = std::get<frontmatter::List>(prop.value).items[item];
    // Around the text: its left inset and the remove mark, or a right inset alone.
    const float around = locked ? 18 : 33;
    const gui::GalleyRef galley =
        one_line_within(ctx, text, proportional(TEXT_SIZE), value_width() - around);
    const float width = galley->rect().width() + around;
    const gui::Response r = cell.allocate_response({width, CHIP_HEIGHT}, gui::Sense::clickable(),
                                                   gui::Id::make("prop-item", at.id, item));
    const theme::Palette& palette = app_.palette;
    cell.painter().rect_filled(r.rect, gui::Rounding::same(CHIP_RADIUS), palette.accent_faint);
    paint_line(ctx, cell.painter(), *galley, {r.rect.min.x + 9, r.rect.center().y}, {0, 0.5f},
               palette.accent_text);
    const float mark = r.rect.max.x - REMOVE_MARK_INSET;
    if (!locked) {
        icons::paint(cell.painter(), mark, r.rect.center().y, 13, icons::Icon::Cross,
                     palette.accent_text);
    }
    if (r.hovered) ctx.set_cursor(gui::CursorShape::PointingHand);
    if (!r.clicked) return;
    const std::optional<gui::Vec2> pointer =
        r.interact_pointer_pos ? r.interact_pointer_pos : ctx.pointer().position;
    const bool on_mark = !locked && pointer && std::abs(pointer->x - mark) < REMOVE_MARK_REACH;
    const ui_note::ChipClick click = ui_note::chip_click(prop.key, text, on_mark);
    if (std::holds_alternative<ui_note::RemoveItem>(click)) {
        frontmatter::Prop& edited_prop = edited()[at.index];
        std::vector<std::string>& list = std::get<frontmatter::List>(edited_prop.value).items;
        list.erase(list.begin() + std::ptrdiff_t(item));
        edited_prop.modified = true;
    } else if (const auto* link = std::get_if<ui_note::FollowLink>(&click)) {
        reading::follow(app_, ctx, markdown::LinkKind::Note{link->target}, path_, false);
    } else if (const auto* tag = std::get_if<ui_note::SearchTag>(&click)) {
        app_.actions.push_back(acoes::ShowSearch{tag->query});
    }
}

void PropPanel::add_field(gui::Ui& cell, const frontmatter::Prop& prop) {
    gui::Context& ctx = cell.ctx();
    const std::string key = ui_note::edit_key(path_, prop.key);
    const gui::Id id = gui::Id::make(key);
    std::string& text = app_.session->note->editor.prop_edits[key];
    // An idle add field holds nothing typed: what its edit key holds then is the value a text
    // field showed under the same key before the property became a list.
    if (!ctx.has_focus(id) && !had_focus_before(ctx, id)) text.clear();
    gui::TextEditOptions options = field_options(app_.modo_captura);
    options.desired_width = ctx.has_focus(id) || !text.empty() ? 90 : 14;
    const gui::TextEditOutput out = gui::text_edit(cell, id, text, options);
    remember_focus(ctx, out, id);
    if (out.response.gained_focus && app_.vault) {
        app_.session->note->editor.prop_bases[key] = ui_note::take_base(*app_.vault, path_);
    }
    if (!out.response.lost_focus || is_blank(text)) return;
    if (const auto item = ui_note::item_to_add(prop.key, text)) {
        queue_.push_back({key, ui_note::AddItem{prop.key, *item}});
    }
    text.clear();
    // Items are typed one after another, each ended with Enter.
    if (out.ended_by == gui::Key::Enter) ctx.request_focus(id);
}

void PropPanel::text_cell(gui::Ui& row, const frontmatter::Prop& prop, const ui_note::PropRow& at,
                          bool locked) {
    gui::Context& ctx = row.ctx();
    const std::string& value = std::get<frontmatter::Text>(prop.value).text;
    const gui::Rect room = row.allocate_space({value_width(), ROW_HEIGHT});
    gui::Ui cell = row.child_at(room, gui::Layout::left_to_right(gui::Align::Center));
    cell.add_space(6);
    gui::TextEditOptions options = field_options(app_.modo_captura);
    options.hint = "Vazio";
    options.desired_width = std::max(value_width() - 6, 0.0f);
    options.editable = !locked;
    const gui::Id id = field_id(at);
    if (at.repeated) {
        // Not the first property with its key: its text is the value, keyed by the row alone.
        std::string shown = value;
        gui::text_edit(cell, id, shown, options);
        return;
    }
    std::string& text = app_.session->note->editor.prop_edits[at.id];
    if (!ctx.has_focus(id) && !had_focus_before(ctx, id)) {
        if (text != value) text = value;
        std::string& shown = app_.session->note->editor.prop_shown[at.id];
        if (shown != value) shown = value;
    }
    const gui::TextEditOutput out = gui::text_edit(cell, id, text, options);
    remember_focus(ctx, out, id);
    if (locked) return;
    if (out.response.gained_focus && app_.vault) {
        app_.session->note->editor.prop_bases[at.id] = ui_note::take_base(*app_.vault, path_);
    }
    if (!out.response.lost_focus) return;
    const auto shown = app_.session->note->editor.prop_shown.find(at.id);
    if (text != (shown != app_.session->note->editor.prop_shown.end() ? shown->second : value)) {
        queue_.push_back({at.id, ui_note::SetValue{prop.key, text}});
    }
}

void PropPanel::remove_pending() {
    if (!removal_ || *removal_ >= props_.size()) return;
    std::vector<frontmatter::Prop>& list = edited();
    list.erase(list.begin() + std::ptrdiff_t(*removal_));
}

void PropPanel::add_button(gui::Ui& ui) const {
    gui::Context& ctx = ui.ctx();
    ui.add_space(4);
    const gui::Response r = ui.allocate_response({200, ROW_HEIGHT}, gui::Sense::clickable(),
                                                 gui::Id::make("prop-adicionar", path_));
    const gui::Color color = r.hovered ? app_.palette.text : app_.palette.text_muted;
    icons::paint(ui.painter(), r.rect.min.x + 11, r.rect.center().y, ICON_SIZE, icons::Icon::Plus,
                 color);
    paint_line(ctx, ui.painter(), *one_line(ctx, ADD_PROPERTY, proportional(TEXT_SIZE)),
               {r.rect.min.x + 24, r.rect.center().y}, {0, 0.5f}, color);
    if (r.hovered) ctx.set_cursor(gui::CursorShape::PointingHand);
    if (r.clicked) {
        app_.session->note->editor.new_property = std::string();
        app_.session->note->editor.focus_new_property = true;
    }
}

void PropPanel::new_property_row(gui::Ui& ui) {
    gui::Context& ctx = ui.ctx();
    editor::EditorState& editor = app_.session->note->editor;
    const gui::Id id = gui::Id::make(ui_note::new_prop_key(path_));
    if (editor.focus_new_property) {
        editor.focus_new_property = false;
        ctx.request_focus(id);
    }
    gui::TextEditOptions options;
    options.hint = "Nome da propriedade";
    options.desired_width = 220;
    options.blinking = !app_.modo_captura;
    const gui::TextEditOutput out = gui::text_edit(ui, id, *editor.new_property, options);
    std::optional<std::string> committed;
    bool close = false;
    if (out.response.lost_focus) {
        if (out.ended_by == gui::Key::Enter) committed = *editor.new_property;
        close = out.ended_by == gui::Key::Enter || out.ended_by == gui::Key::Escape;
    }
    ui.add_space(4);
    ui.horizontal_wrapped([&](gui::Ui& line) {
        line.style_mut().spacing.item_spacing = {4, 4};
        if (app_.vault) {
            for (const std::string& key : editor.prop_cache.suggestions(
                     app_.contagem_de_propriedades(), app_.vault->version(), path_, props_,
                     *editor.new_property)) {
                if (gui::small_button(line, key).clicked) committed = key;
            }
        }
        if (gui::small_button(line, "Cancelar").clicked) close = true;
    });
    if (committed) {
        commit_name(*committed);
        close = true;
    }
    if (close) editor.new_property.reset();
}

void PropPanel::commit_name(std::string_view name) {
    if (auto prop = ui_note::new_prop(name, props_)) {
        queue_.push_back({ui_note::new_prop_key(path_), ui_note::NewProp{std::move(*prop)}});
    }
}

void PropPanel::write_back() {
    if (edited_ && app_.vault) {
        if (vault::Outcome refused = ui_note::write_direct(*app_.vault, path_, *edited_)) {
            app_.toast(std::move(*refused));
        }
    }
    for (std::string& refusal :
         ui_note::apply_queue(app_.vault ? &*app_.vault : nullptr, path_, queue_,
                              app_.session->note->editor.prop_bases)) {
        app_.toast_por(std::move(refusal), ui_note::TYPED_REFUSAL_SECONDS);
    }
}

}  // namespace

void App::ui_properties(gui::Ui& ui, std::string_view path, std::string_view text, float width,
                        bool read_only) {
    const vault::Doc* doc = vault ? vault->doc(path) : nullptr;
    ui_note::PropCache& cache = session->note->editor.prop_cache;
    const std::vector<frontmatter::Prop>& props =
        cache.props(path, doc ? std::optional(doc->stamp) : std::nullopt, text);
    if (!cache.has_block() && !session->note->editor.new_property) {
        ui.add_space(6);
        return;
    }
    PropPanel panel(*this, path, props, width, read_only);
    panel.header(ui);
    panel.rows(ui, cache.rows(), cache.generation());
    panel.remove_pending();
    if (!read_only) {
        if (session->note->editor.new_property) {
            panel.new_property_row(ui);
        } else {
            panel.add_button(ui);
        }
    }
    panel.write_back();
    ui.add_space(read_only ? FINAL_GAP_READING : FINAL_GAP);
}

}  // namespace app
