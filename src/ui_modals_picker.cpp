// The picker and the rows of its four modes.
//
// Index
//   [SECTION] Picker keys         read before the picker draws
//   [SECTION] Picker drawing      the query field, the rows, the footer
//   [SECTION] Rows of the modes   the four builders and their memo
#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "app_types.h"
#include "gui/core/layout_frame.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/widgets.h"
#include "platform/unicode.h"
#include "search.h"
#include "twemoji.h"
#include "ui_modals.h"
#include "vault_paths.h"

namespace ui_modals {

namespace {

const gui::Id ID_CONSULTA = gui::Id::make("ui_modals.picker.consulta");
const gui::Id ID_LINHAS = gui::Id::make("ui_modals.picker.linhas");

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Picker keys

namespace {

// A key named without Ctrl matches only while Ctrl is up, whatever Shift and Alt do; with Ctrl
// it needs Ctrl, whatever the others do; with Shift it needs Shift and Ctrl up.
enum class Chord { Plain, Ctrl, Shift };

bool matches(const gui::event::Key& press, gui::Key key, Chord chord) {
    if (!press.pressed || press.key != key) return false;
    switch (chord) {
        case Chord::Plain:
            return !press.modifiers.ctrl;
        case Chord::Ctrl:
            return press.modifiers.ctrl;
        case Chord::Shift:
            return press.modifiers.shift && !press.modifiers.ctrl;
    }
    return false;
}

// Consumes the presses of `key` under `chord`, at most `limit` of them; how many there were.
std::size_t take(gui::Events& events, gui::Key key, Chord chord, std::size_t limit = SIZE_MAX) {
    std::size_t taken = 0;
    events.for_each([&](gui::EventRef ref, const gui::Event& event) {
        const auto* press = std::get_if<gui::event::Key>(&event);
        if (taken == limit || !press || !matches(*press, key, chord)) return;
        events.consume(ref);
        ++taken;
    });
    return taken;
}

}  // namespace

PickKeys pick_keys(gui::Events& events, std::string_view query, std::size_t& selected,
                   std::span<const Pick> rows) {
    const std::size_t count = rows.size();
    PickKeys out{.result = {PickResult::Nothing{}}};
    const std::size_t downs = take(events, gui::Key::ArrowDown, Chord::Plain);
    for (std::size_t i = 0; i < downs; ++i) {
        if (count > 0) selected = (selected + 1) % count;
        out.scroll = true;
    }
    const std::size_t ups = take(events, gui::Key::ArrowUp, Chord::Plain);
    for (std::size_t i = 0; i < ups; ++i) {
        if (count > 0) selected = (selected + count - 1) % count;
        out.scroll = true;
    }
    const bool ctrl_enter = take(events, gui::Key::Enter, Chord::Ctrl, 1) > 0;
    const bool shift_enter = take(events, gui::Key::Enter, Chord::Shift, 1) > 0;
    const std::size_t row = count == 0 ? 0 : std::min(selected, count - 1);
    const auto create = [&] {
        return PickResult{PickResult::Create{std::string(platform::unicode::trim(query))}};
    };
    const auto pick = [&](bool new_tab) {
        return PickResult{PickResult::Pick{rows[row].value, new_tab}};
    };
    if (ctrl_enter) {
        out.result = !shift_enter && row < count ? pick(true) : create();
    } else if (shift_enter) {
        out.result = create();
    } else if (take(events, gui::Key::Enter, Chord::Plain, 1) > 0) {
        out.result = row < count ? pick(false) : create();
    }
    if (take(events, gui::Key::Escape, Chord::Plain) > 0) out.result = {PickResult::Cancel{}};
    if (count > 0) selected = std::min(selected, count - 1);
    return out;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Picker drawing

namespace {

constexpr float ALTO_COM_DETALHE = 44;
constexpr float ALTO_SEM_DETALHE = 32;
constexpr gui::Vec2 MARGEM_DA_CONSULTA{16, 14};  // the query field's, which the footer follows

// Names show their emoji in colour; a text too long is clipped by the painter, never cut.
void paint_line(gui::Context& ctx, const gui::Painter& painter, std::string_view text, float size,
                gui::Color colour, float x, float centre_y) {
    const twemoji::Nome nome =
        twemoji::nome(ctx, text, {size, gui::FontFamily::proportional()}, colour, std::nullopt);
    twemoji::pinta_nome(painter, ctx, nome, {.vertical = gui::Align::Center}, {x, centre_y}, colour,
                        size);
}

// One row; a click on it picks it, in a new tab while Ctrl is held.
void draw_row(gui::Ui& ui, const theme::Palette& palette, const Pick& row, std::size_t k,
              std::size_t& selected, bool scroll, float width, PickResult& result) {
    const float height = row.detail.empty() ? ALTO_SEM_DETALHE : ALTO_COM_DETALHE;
    const gui::Response r =
        ui.allocate_response({width, height}, gui::Sense::clickable(), ID_LINHAS.with(k));
    gui::Context& ctx = ui.ctx();
    // A resting pointer does not take the selection from the keyboard.
    const gui::Vec2 moved = ctx.pointer().delta;
    if (r.hovered && (moved.x != 0 || moved.y != 0)) selected = k;
    if (k == selected) {
        const gui::Rect fill{{r.rect.min.x + 8, r.rect.min.y}, {r.rect.max.x - 8, r.rect.max.y}};
        ui.painter().rect_filled(fill, gui::Rounding::same(5), palette.active_tint);
        if (scroll) ui.scroll_to_rect(r.rect);
    }
    if (ui.is_visible(r.rect)) {
        const gui::Painter clipped = ui.painter().with_clip(
            {{r.rect.min.x + 14, r.rect.min.y}, {r.rect.max.x - 14, r.rect.max.y}});
        const float x = r.rect.min.x + 18;
        if (row.detail.empty()) {
            paint_line(ctx, clipped, row.label, 14, palette.text, x, r.rect.center().y);
        } else {
            paint_line(ctx, clipped, row.label, 14, palette.text, x, r.rect.min.y + 14);
            paint_line(ctx, clipped, row.detail, 11.5f, palette.text_faint, x, r.rect.min.y + 32);
        }
    }
    if (r.clicked) result = {PickResult::Pick{row.value, ctx.input().modifiers.ctrl}};
}

}  // namespace

PickResult picker(gui::Context& ctx, const theme::Palette& palette, std::string_view hint,
                  std::string_view footer, std::string& query, std::size_t& selected,
                  std::span<const Pick> rows, bool just_opened) {
    PickKeys keys = pick_keys(ctx.input().events, query, selected, rows);
    PickResult result = std::move(keys.result);

    const gui::Rect screen = ctx.screen();
    const float width = std::min(screen.width() - 60, 700.0f);
    // Hung from the middle of its top edge by the width it has now: a centre-top pivot would
    // place it by last frame's size, off centre in the first frame after the window is
    // resized (and the first frame ever). It always fits, so it is not pushed back inside by
    // that stale size either.
    gui::show_area(
        ctx, ID_PICKER,
        {.order = gui::Order::Foreground,
         .position = {screen.center().x - width / 2, screen.min.y + 80},
         .keep_inside_screen = false},
        [&](gui::Ui& ui) {
            gui::Frame frame = gui::Frame::window(ui.style());
            frame.inner_margin = {};
            frame.show(ui, [&](gui::Ui& inner) {
                inner.set_width(width);
                ctx.request_focus(ID_CONSULTA);
                const gui::TextEditOutput field = gui::text_edit(
                    inner, ID_CONSULTA, query,
                    {.hint = std::string(hint),
                     .font = gui::FontId{16, gui::FontFamily::proportional()},
                     .margin = gui::Margin::symmetric(MARGEM_DA_CONSULTA.x, MARGEM_DA_CONSULTA.y),
                     .desired_width = width,
                     .frame = false});
                if (field.changed) selected = 0;
                gui::separator(inner, 6);
                gui::ScrollArea area{.id_salt = ID_LINHAS,
                                     .max_height = std::min(screen.height() - 220, 420.0f)};
                area.show(inner, [&](gui::Ui& list) {
                    list.style_mut().spacing.item_spacing.y = 0;
                    if (rows.empty()) {
                        list.add_space(8);
                        gui::label(list, gui::WidgetText("    Nenhum resultado.")
                                             .with_color(palette.text_faint));
                        list.add_space(8);
                        return;
                    }
                    for (std::size_t k = 0; k < rows.size(); ++k) {
                        draw_row(list, palette, rows[k], k, selected, keys.scroll, width, result);
                    }
                });
                gui::separator(inner, 6);
                // In from the frame's edges as far as the query's text, never on the outline.
                const gui::Frame margem{
                    .inner_margin = {MARGEM_DA_CONSULTA.x, MARGEM_DA_CONSULTA.x, 0, 0}};
                margem.show(inner, [&](gui::Ui& rodape) {
                    gui::label(rodape, gui::WidgetText(footer).with_size(11).with_color(
                                           palette.text_faint));
                });
                inner.add_space(6);
            });
        });

    const bool undecided = std::holds_alternative<PickResult::Nothing>(result.kind);
    if (!just_opened && undecided && ctx.clicked_elsewhere(ID_PICKER)) {
        result = {PickResult::Cancel{}};
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Rows of the modes

namespace {

// The fuzzy score of a candidate; an empty query keeps every one at 0.
std::optional<std::int32_t> score_of(std::string_view query, std::string_view candidate) {
    if (query.empty()) return 0;
    return search::fuzzy(query, candidate);
}

std::string_view without_md(std::string_view path) {
    if (path.size() > 2 && path.ends_with(".md")) path.remove_suffix(3);
    return path;
}

struct Candidate {
    std::int32_t score;
    std::size_t recent_rank;
    std::size_t index;  // in the table's order, which is the paths' byte order
    const std::string* path;
};

// Each matched candidate's place in the recent files, walking both in path order.
void rank_by_recency(std::vector<Candidate>& matched, std::span<const std::string> recent) {
    std::vector<std::pair<std::string_view, std::size_t>> by_path;
    by_path.reserve(recent.size());
    for (std::size_t i = 0; i < recent.size(); ++i) by_path.emplace_back(recent[i], i);
    // Stable, so that a path listed twice keeps its first, most recent place.
    std::ranges::stable_sort(by_path, {}, &std::pair<std::string_view, std::size_t>::first);
    std::size_t r = 0;
    for (Candidate& c : matched) {
        while (r < by_path.size() && by_path[r].first < *c.path) ++r;
        if (r < by_path.size() && by_path[r].first == *c.path) c.recent_rank = by_path[r].second;
    }
}

}  // namespace

std::vector<Pick> switcher_rows(const vault::EntryMap& entries, std::span<const std::string> recent,
                                std::string_view query) {
    std::vector<Candidate> matched;
    std::size_t index = 0;
    for (const auto& [path, entry] : entries) {
        ++index;
        if (entry.is_dir) continue;
        if (const auto score = score_of(query, without_md(path))) {
            matched.push_back({*score, SIZE_MAX, index, &path});
        }
    }
    rank_by_recency(matched, recent);
    // A total order, so the first rows need no sort of the others.
    const auto before = [](const Candidate& a, const Candidate& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.recent_rank != b.recent_rank) return a.recent_rank < b.recent_rank;
        return a.index < b.index;
    };
    const std::size_t shown = std::min(matched.size(), MAX_ALTERNADOR);
    std::partial_sort(matched.begin(), matched.begin() + static_cast<std::ptrdiff_t>(shown),
                      matched.end(), before);
    std::vector<Pick> rows;
    rows.reserve(shown);
    for (std::size_t i = 0; i < shown; ++i) {
        const std::string& path = *matched[i].path;
        rows.push_back({std::string(vault::display_name(path, false)),
                        std::string(vault::parent(path)), path});
    }
    return rows;
}

std::vector<Pick> palette_rows(std::string_view query) {
    struct Scored {
        std::int32_t score;
        std::size_t position;
    };
    std::vector<Scored> matched;
    for (std::size_t p = 0; p < app::COMANDOS.size(); ++p) {
        if (const auto score = score_of(query, app::COMANDOS[p].rotulo)) {
            matched.push_back({*score, p});
        }
    }
    std::ranges::stable_sort(matched, std::greater<>{}, &Scored::score);
    std::vector<Pick> rows;
    rows.reserve(matched.size());
    for (const Scored& s : matched) {
        const app::ComandoInfo& row = app::COMANDOS[s.position];
        std::string label = row.atalho.empty()
                                ? std::string(row.rotulo)
                                : fmt::format("{}      [{}]", row.rotulo, row.atalho);
        rows.push_back({std::move(label), {}, std::to_string(s.position)});
    }
    return rows;
}

std::vector<Pick> move_rows(const vault::EntryMap* entries, std::string_view moved,
                            std::string_view query) {
    std::vector<Pick> rows;
    if (score_of(query, "")) rows.push_back({"/ (raiz do cofre)", {}, {}});
    if (!entries) return rows;
    for (const auto& [path, entry] : *entries) {
        if (rows.size() == MAX_MOVER) break;
        if (!entry.is_dir || path == moved) continue;
        if (path.size() > moved.size() && path.starts_with(moved) && path[moved.size()] == '/') {
            continue;
        }
        if (score_of(query, path)) rows.push_back({path, {}, path});
    }
    return rows;
}

std::vector<Pick> template_rows(std::span<const std::string> templates, std::string_view query) {
    std::vector<Pick> rows;
    for (const std::string& path : templates) {
        const std::string_view stem = vault::stem(path);
        if (score_of(query, stem)) {
            rows.push_back({std::string(stem), std::string(vault::parent(path)), path});
        }
    }
    return rows;
}

std::optional<std::size_t> palette_position(std::string_view value) {
    std::size_t p = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), p);
    if (error != std::errc() || end != value.data() + value.size() || p >= app::COMANDOS.size()) {
        return std::nullopt;
    }
    return p;
}

bool MemoLinhas::iguais(const Dependencias& deps) const {
    if (!valida_ || deps.modo != modo_ || deps.query != query_ || deps.extra != extra_) {
        return false;
    }
    if ((deps.cofre != nullptr) != com_cofre_) return false;
    if (deps.cofre && (deps.cofre->version() != versao_ || deps.cofre->root_canon() != raiz_)) {
        return false;
    }
    return std::ranges::equal(deps.recentes, recentes_);
}

const std::vector<Pick>& MemoLinhas::linhas(const Dependencias& deps,
                                            gui::FunctionRef<std::vector<Pick>()> construir) {
    if (iguais(deps)) return linhas_;
    linhas_ = construir();
    valida_ = true;
    modo_ = deps.modo;
    query_ = deps.query;
    extra_ = deps.extra;
    com_cofre_ = deps.cofre != nullptr;
    raiz_ = deps.cofre ? deps.cofre->root_canon() : std::filesystem::path();
    versao_ = deps.cofre ? deps.cofre->version() : 0;
    recentes_.assign(deps.recentes.begin(), deps.recentes.end());
    return linhas_;
}

}  // namespace ui_modals
