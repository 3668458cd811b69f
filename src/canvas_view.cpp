/*
 * Reads a canvas document into lists of cards and arrows, then computes where they lie on screen
 * and what a pointer reaches. `Lists::refresh` must run first: it copies the JSON into values and
 * resolves arrow ends to card indices. `Coords` maps card rectangles to the screen, `edge_curve`
 * joins two of them through their anchors, and the resulting `Curve` feeds the label, arrowhead,
 * culling and click functions. Drops and resizes work in canvas units, the grip, handles and
 * toolbar in screen points.
 */
#include "canvas_view.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "gui/core/painter.h"
#include "vault_paths.h"

// Index
// [SECTION] The frame's lists
// [SECTION] Coordinates, fit, zoom and grid
// [SECTION] Arrows
// [SECTION] Cards
// [SECTION] Toolbar and colour dots

namespace canvas_view {

// ---------------------------------------------------------------------------------------------
// [SECTION] The frame's lists

namespace {

CardKind kind_of(std::string_view type) {
    if (type == "file") return CardKind::File;
    if (type == "link") return CardKind::Link;
    if (type == "group") return CardKind::Group;
    return CardKind::Text;
}

std::string_view payload_key(CardKind kind) {
    switch (kind) {
        case CardKind::File:
            return "file";
        case CardKind::Link:
            return "url";
        case CardKind::Group:
            return "label";
        case CardKind::Text:
            break;
    }
    return "text";
}

const Json& list_of(const Json& doc, std::string_view key) {
    // Static because a reference is returned; a local array would be gone by the time the caller
    // iterates it.
    static const Json EMPTY = Json::array();
    if (!doc.is_object()) return EMPTY;
    const auto found = doc.find(key);
    return found != doc.end() && found->is_array() ? *found : EMPTY;
}

// The kind is set before the payload because it picks the payload's key: a link reads "url", a
// group "label". `repeat` is left to `refresh`, which sees the other cards.
void read_card(const Json& node, Card& card) {
    card.id.assign(canvas::s(node, "id"));
    card.kind = kind_of(canvas::s(node, "type"));
    card.rect = canvas::node_rect(node);
    card.colour = canvas::node_color(canvas::s(node, "color"));
    card.payload.assign(canvas::s(node, payload_key(card.kind)));
}

void read_arrow(const Json& edge, Arrow& arrow) {
    arrow.id.assign(canvas::s(edge, "id"));
    arrow.from.assign(canvas::s(edge, "fromNode"));
    arrow.from_side.assign(canvas::s(edge, "fromSide"));
    arrow.to.assign(canvas::s(edge, "toNode"));
    arrow.to_side.assign(canvas::s(edge, "toSide"));
    arrow.colour = canvas::node_color(canvas::s(edge, "color"));
    arrow.label.assign(canvas::s(edge, "label"));
}

}  // namespace

void Lists::refresh(const Json& doc) {
    const Json& nodes = list_of(doc, "nodes");
    const Json& edges = list_of(doc, "edges");
    // Cleared before the cards change: its keys view into the old cards' ids, which the resize and
    // the reading below move or overwrite.
    first_card.clear();
    cards.resize(nodes.size());
    arrows.resize(edges.size());
    std::size_t i = 0;
    for (const Json& node : nodes) read_card(node, cards[i++]);
    i = 0;
    for (const Json& edge : edges) read_arrow(edge, arrows[i++]);
    // Ids repeat only in files written by hand or by other programs.
    std::unordered_map<std::string_view, std::size_t> repeats;
    for (std::size_t c = 0; c < cards.size(); ++c) {
        // `try_emplace` keeps the earliest index. Ids "a", "b", "a", "a" give repeats 0, 0, 1, 2
        // and leave "a" at index 0.
        const bool first = first_card.try_emplace(cards[c].id, c).second;
        cards[c].repeat = first ? 0 : ++repeats[cards[c].id];
    }
    const auto index_of = [&](std::string_view id) -> std::optional<std::size_t> {
        const auto found = first_card.find(id);
        if (found == first_card.end()) return std::nullopt;
        return found->second;
    };
    // Runs once the index is complete, since an arrow may name a card anywhere in the list; an
    // unknown id leaves that end empty.
    for (Arrow& arrow : arrows) {
        arrow.from_card = index_of(arrow.from);
        arrow.to_card = index_of(arrow.to);
    }
}

// The pointer lasts until the next `refresh`, which may move the cards.
const Card* Lists::card(std::string_view id) const {
    const auto found = first_card.find(id);
    return found == first_card.end() ? nullptr : &cards[found->second];
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Coordinates, fit, zoom and grid

gui::Vec2 Coords::to_screen(canvas::Point p) const {
    return view.center() + pan + to_vec(p) * zoom;
}

canvas::Point Coords::to_canvas(gui::Vec2 screen) const {
    return to_point((screen - view.center() - pan) / zoom);
}

gui::Rect Coords::to_screen_rect(const canvas::Rect& r) const {
    return {to_screen(canvas::Point{r.left, r.top}), to_screen(canvas::Point{r.right, r.bottom})};
}

canvas::Point Coords::centre() const {
    // This is `to_canvas` of the view's centre with the view cancelled out: pan (100, 0) at zoom 2
    // gives (-50, 0).
    return to_point(pan * -1 / zoom);
}

bool is_finite(gui::Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

bool is_finite(const gui::Rect& r) {
    return is_finite(r.min) && is_finite(r.max);
}

bool touches(const gui::Rect& a, const gui::Rect& b) {
    return a.min.x <= b.max.x && a.max.x >= b.min.x && a.min.y <= b.max.y && a.max.y >= b.min.y;
}

namespace {

constexpr gui::Vec2 FIT_MARGINS{80, 140};
constexpr float GRID_SPACING = 20;
constexpr float MIN_GRID_STEP = 8;

}  // namespace

PanZoom fit(std::span<const Card> cards, gui::Rect view, gui::Vec2 pan) {
    if (cards.empty()) return {pan, 1};
    gui::Rect box = gui::Rect::nothing();
    for (const Card& card : cards) {
        const canvas::Rect& r = card.rect;
        box = box.union_with({{r.left, r.top}, {r.right, r.bottom}});
    }
    // A 1080 × 840 view leaves 1000 × 700 after the margins; a 2000 × 700 box then gives 0.5
    // across and 1 down, and the smaller fits both. A box of zero width divides to infinity, so
    // the other ratio decides.
    const float across = (view.width() - FIT_MARGINS.x) / box.width();
    const float down = (view.height() - FIT_MARGINS.y) / box.height();
    // fmin takes the other when one is not a number.
    const float zoom = std::clamp(std::fmin(across, down), MIN_FIT_ZOOM, MAX_FIT_ZOOM);
    // In `to_screen` this pan and centre × zoom cancel, which puts the box's centre at the view's
    // centre.
    const gui::Vec2 fitted_pan = box.center() * -zoom;
    if (!is_finite(box) || !std::isfinite(zoom) || !is_finite(fitted_pan)) return {{0, 0}, 1};
    return {fitted_pan, zoom};
}

std::optional<PanZoom> zoom_at(const Coords& coords, float factor, gui::Vec2 pointer) {
    // The pan below uses the clamped zoom, so at a limit the view stays put, up to rounding,
    // instead of drifting with each further wheel step.
    const float zoom = std::clamp(coords.zoom * factor, MIN_ZOOM, MAX_ZOOM);
    const gui::Vec2 h = pointer - coords.view.center();
    // `(h - pan) / old zoom` is the canvas point under the pointer. With h 100, pan 0 and zoom
    // going from 1 to 2, the new pan is 100 - 100 × 2 = -100, and the point 100 lands at -100 +
    // 200 = 100 again.
    const gui::Vec2 pan = h - (h - coords.pan) / coords.zoom * zoom;
    if (!std::isfinite(zoom) || !is_finite(pan)) return std::nullopt;
    return PanZoom{pan, zoom};
}

std::optional<Grid> grid(const Coords& coords) {
    const float step = GRID_SPACING * coords.zoom;
    // Negated so that a step that is not a number also gives none. The grid appears above zoom
    // 0.4.
    if (!(step > MIN_GRID_STEP)) return std::nullopt;
    const gui::Vec2 origin = coords.view.center() + coords.pan;
    // `fmod` keeps the sign of its first argument: an origin 15 before the edge with step 20 gives
    // -15, and adding the step makes 5, so the first line stands 5 inside the view.
    const auto first = [step](float o, float edge) {
        float offset = std::fmod(o - edge, step);
        if (offset < 0) offset += step;
        return edge + offset;
    };
    return Grid{{first(origin.x, coords.view.min.x), first(origin.y, coords.view.min.y)}, step};
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Arrows

namespace {

constexpr float MIN_CONTROL = 20;
constexpr float CONTROL_SHARE = 0.4f;
constexpr float CONTROL_PER_ZOOM = 150;
constexpr float HEAD_LENGTH = 10;
constexpr float HEAD_HALF_WIDTH = 5;
constexpr float CLICK_TOLERANCE = 1;

}  // namespace

Anchor anchor(const gui::Rect& r, std::string_view side) {
    const gui::Vec2 c = r.center();
    if (side == "top") return {{c.x, r.min.y}, {0, -1}};
    if (side == "bottom") return {{c.x, r.max.y}, {0, 1}};
    if (side == "left") return {{r.min.x, c.y}, {-1, 0}};
    return {{r.max.x, c.y}, {1, 0}};
}

Curve edge_curve(const gui::Rect& from, std::string_view from_side, const gui::Rect& to,
                 std::string_view to_side, float zoom) {
    const Anchor start = anchor(from, from_side);
    // Just the empty text becomes "left"; another unknown side reaches `anchor` unchanged and ends
    // at the right.
    const Anchor end = anchor(to, to_side.empty() ? "left" : to_side);
    // The floor of 0.5 keeps this bound at 75 or more. At zoom 0.1 it would otherwise be 15, below
    // `MIN_CONTROL`, and `std::clamp` is undefined when its bounds cross.
    const float reach = std::max(zoom, 0.5f) * CONTROL_PER_ZOOM;
    // At zoom 1, anchors 200 apart give control arms of 80, anchors 10 apart give 20 and anchors
    // 1000 apart give 150.
    const float k =
        std::clamp(CONTROL_SHARE * (end.point - start.point).length(), MIN_CONTROL, reach);
    return {start.point, start.point + start.direction * k, end.point + end.direction * k,
            end.point, end.direction};
}

gui::Vec2 midpoint(const Curve& c) {
    // The cubic Bézier weights at t = 0.5: 1/8, 3/8, 3/8, 1/8.
    return c.p0 * 0.125f + c.p1 * 0.375f + c.p2 * 0.375f + c.p3 * 0.125f;
}

std::array<gui::Vec2, 3> arrowhead(const Curve& c) {
    const gui::Vec2 d = c.end_direction;
    // The direction turned by a right angle. A curve entering a left side at (100, 50) has
    // direction (-1, 0), so the base centre is (90, 50) and the corners are (90, 45) and (90, 55).
    const gui::Vec2 across{-d.y, d.x};
    const gui::Vec2 base = c.p3 + d * HEAD_LENGTH;
    return {c.p3, base + across * HEAD_HALF_WIDTH, base - across * HEAD_HALF_WIDTH};
}

bool curve_may_show(const Curve& c, gui::Vec2 label_size, const gui::Rect& view) {
    gui::Rect box{c.p0, c.p0};
    for (const gui::Vec2 p : {c.p1, c.p2, c.p3}) box = box.union_with({p, p});
    // The head needs no allowance of its own: `p2` stands at least 20 out from the end, past the
    // head's length of 10, and its half width of 5 is within the click distance.
    const gui::Vec2 grow = label_size / 2 + gui::Vec2{EDGE_CLICK_DISTANCE, EDGE_CLICK_DISTANCE};
    return touches({box.min - grow, box.max + grow}, view);
}

bool near_curve(const Curve& c, gui::Vec2 pointer) {
    const std::vector<gui::Vec2> points =
        gui::flatten_cubic(c.p0, c.p1, c.p2, c.p3, CLICK_TOLERANCE);
    return gui::distance_to_polyline(points, pointer) < EDGE_CLICK_DISTANCE;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Cards

namespace {

constexpr float PADDING = 10;
constexpr float TITLE_BAND = 22;  // above and below a group's top edge
constexpr float GRIP_INSET = 4;
constexpr float GRIP_HALF = 10;
constexpr float HANDLE_SIZE = 14;
constexpr canvas::Size MIN_RESIZE{80, 40};

}  // namespace

CardSizes card_sizes(float zoom) {
    return {
        .corner = std::clamp(std::round(8 * zoom), 0.0f, 255.0f),
        .title = std::max(15 * zoom, 8.0f),
        .name = std::max(13 * zoom, 8.0f),
        .card_text = std::max(15 * zoom, 1.0f),
        .note_text = std::max(13 * zoom, 1.0f),
    };
}

// A group takes the pointer on a 44-point strip about its top edge, whatever the zoom, which
// leaves the rest of its inside to the cards lying there.
gui::Rect interaction_area(const gui::Rect& r, bool group, const gui::Rect& view) {
    if (!group) return r.intersect(view);
    return gui::Rect{{r.min.x, r.min.y - TITLE_BAND}, {r.max.x, r.min.y + TITLE_BAND}}.intersect(
        view);
}

gui::Rect content_area(const gui::Rect& r, float zoom, const gui::Rect& view) {
    return r.shrink(PADDING * zoom).intersect(view);
}

gui::Rect editor_area(const gui::Rect& r, bool group, float zoom, const gui::Rect& view) {
    // A 22-point strip that ends 2 points above the group; it keeps its size at every zoom and is
    // not cut to the view.
    if (group) return {{r.min.x, r.min.y - 24}, {r.max.x, r.min.y - 2}};
    return content_area(r, zoom, view);
}

bool in_grip(const gui::Rect& r, gui::Vec2 point) {
    const gui::Vec2 centre = r.max - gui::Vec2{GRIP_INSET, GRIP_INSET};
    return gui::Rect::from_center(centre, {2 * GRIP_HALF, 2 * GRIP_HALF}).contains(point);
}

std::array<gui::Vec2, 2> grip_mark(const gui::Rect& r) {
    return {gui::Vec2{r.max.x - 10, r.max.y - 3}, gui::Vec2{r.max.x - 3, r.max.y - 10}};
}

gui::Rect handle_rect(const Anchor& a) {
    return gui::Rect::from_center(a.point, {HANDLE_SIZE, HANDLE_SIZE});
}

std::optional<std::size_t> drop_target(std::span<const Card> cards, std::string_view from,
                                       canvas::Point q) {
    // Backwards, so that the later of two overlapping cards wins. The decrement sits in the test
    // because `i` is unsigned. The start is skipped by id, so cards repeating its id are passed
    // over too.
    for (std::size_t i = cards.size(); i-- > 0;) {
        if (cards[i].id == from) continue;
        const canvas::Rect& r = cards[i].rect;
        if (q.x >= r.left - DROP_REACH && q.x <= r.right + DROP_REACH &&
            q.y >= r.top - DROP_REACH && q.y <= r.bottom + DROP_REACH) {
            return i;
        }
    }
    return std::nullopt;
}

std::string_view nearest_side(const canvas::Rect& r, canvas::Point q) {
    const gui::Rect screen_like{{r.left, r.top}, {r.right, r.bottom}};
    std::string_view nearest = SIDES[0];
    float best = std::numeric_limits<float>::infinity();
    for (const std::string_view side : SIDES) {
        const float distance = (anchor(screen_like, side).point - to_vec(q)).length();
        // Strict, so a tie keeps the earlier side: from the centre of a square "top" stays.
        if (distance < best) {
            best = distance;
            nearest = side;
        }
    }
    return nearest;
}

std::array<double, 2> moved(const Json& node, canvas::Point delta) {
    return {double(canvas::num(node, "x")) + delta.x, double(canvas::num(node, "y")) + delta.y};
}

std::array<double, 2> resized(const Json& node, canvas::Point delta) {
    // The minimum applies to the result, not the change: width 100 with delta -50 gives 80, and
    // width 50 with no delta also gives 80.
    return {std::max(double(canvas::num(node, "width")) + delta.x, double(MIN_RESIZE.width)),
            std::max(double(canvas::num(node, "height")) + delta.y, double(MIN_RESIZE.height))};
}

FileCardShows file_card_shows(const vault::Vault& vault, std::string_view file) {
    // Tested before the vault is asked, so an image path absent from the vault gives `Image`, not
    // `NotFound`.
    if (vault::is_image(file)) return FileCardShows::Image;
    return vault.exists(file) ? FileCardShows::Body : FileCardShows::NotFound;
}

std::optional<gui::Color> colour_of(std::string_view text) {
    const std::optional<canvas::Rgb> rgb = canvas::node_color(text);
    if (!rgb) return std::nullopt;
    return gui::Color::rgb(rgb->r, rgb->g, rgb->b);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Toolbar and colour dots

namespace {

constexpr gui::Vec2 TOOLBAR_SIZE{172, 38};
constexpr float TOOLBAR_CENTRE_ABOVE_BOTTOM = 54;
// Four tools 40 apart end at 26 + 120 = 146, which is 26 from the right end of the 172-wide
// toolbar. Changing one of these numbers or `TOOL_COUNT` alone puts the row off centre.
constexpr float FIRST_TOOL = 26;
constexpr float TOOL_STEP = 40;
// Seven dots 22 apart run from -66 to 66, so the row is centred.
constexpr float FIRST_DOT = -66;  // from the toolbar's centre
constexpr float DOT_STEP = 22;
constexpr float DOTS_ABOVE = 16;

}  // namespace

gui::Rect toolbar_rect(const gui::Rect& view) {
    return gui::Rect::from_center({view.center().x, view.max.y - TOOLBAR_CENTRE_ABOVE_BOTTOM},
                                  TOOLBAR_SIZE);
}

gui::Vec2 tool_centre(const gui::Rect& toolbar, std::size_t index) {
    return {toolbar.min.x + FIRST_TOOL + TOOL_STEP * float(index), toolbar.center().y};
}

gui::Vec2 dot_centre(const gui::Rect& toolbar, std::size_t index) {
    return {toolbar.center().x + FIRST_DOT + DOT_STEP * float(index), toolbar.min.y - DOTS_ABOVE};
}

}  // namespace canvas_view
