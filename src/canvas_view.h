// The canvas view's geometry as plain functions of values: the mapping between canvas units and
// the screen, fitting and wheel zooming, the dot grid, anchors and arrow curves with their
// culling box and click test, the areas of a card (content, interaction, editor, grip, side
// handles), where a dragged arrow lands, and the toolbar's and colour dots' places. The view
// (`App::ui_canvas`) draws and registers with these; nothing here draws or keeps state.
//
// Every result the view paints or compares stays finite: a file may hold numbers whose
// rectangles overflow, and a view that became infinite or not-a-number once would stay so.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "canvas.h"
#include "gui/core/color.h"
#include "gui/core/geometry.h"
#include "vault.h"

namespace canvas_view {

using canvas::Json;

// Zoom bounds: the wheel's, and the narrower ones of a fit.
inline constexpr float MIN_ZOOM = 0.1f;
inline constexpr float MAX_ZOOM = 4;
inline constexpr float MIN_FIT_ZOOM = 0.15f;
inline constexpr float MAX_FIT_ZOOM = 1;
// A press or drop this near an arrow (screen points) or a card (canvas units) reaches it.
inline constexpr float EDGE_CLICK_DISTANCE = 8;
inline constexpr float DROP_REACH = 8;

// ---------------------------------------------------------------------------------------------
// The frame's lists

// What the view shows of a node. Any type it does not know is shown like a text card.
enum class CardKind { Text, File, Link, Group };

struct Card {
    std::string id;
    // Among the cards with this id, the how-manieth: ids repeated in a file still give each
    // card a widget of its own.
    std::size_t repeat = 0;
    CardKind kind = CardKind::Text;
    canvas::Rect rect;  // `canvas::node_rect`, in canvas units
    std::optional<canvas::Rgb> colour;
    std::string payload;  // the text, the file's path, the address or the group's title
};

struct Arrow {
    std::string id;
    std::string from, from_side, to, to_side;
    std::optional<canvas::Rgb> colour;
    std::string label;
    // The first card with the id `from`, and `to`, in the lists' cards; none when no card has it.
    std::optional<std::size_t> from_card, to_card;
};

// The document's nodes and edges as the frame draws and tests them, so that changes made during
// a frame show in the next one. Elements that are not objects read as having no members.
struct Lists {
    std::vector<Card> cards;
    std::vector<Arrow> arrows;
    // The first card with each id; keys view into `cards`.
    std::unordered_map<std::string_view, std::size_t> first_card;

    // Reads `doc` again, reusing the room of the last reading.
    void refresh(const Json& doc);
    const Card* card(std::string_view id) const;
    // The cards an arrow joins, found when the lists were read.
    const Card* from_card(const Arrow& arrow) const { return card_at(arrow.from_card); }
    const Card* to_card(const Arrow& arrow) const { return card_at(arrow.to_card); }

private:
    const Card* card_at(std::optional<std::size_t> index) const {
        return index ? &cards[*index] : nullptr;
    }
};

// The view rectangle with the state's pan and zoom: screen = centre + pan + canvas × zoom.
struct Coords {
    gui::Rect view;
    gui::Vec2 pan;
    float zoom = 1;

    gui::Vec2 to_screen(canvas::Point p) const;
    canvas::Point to_canvas(gui::Vec2 screen) const;
    gui::Rect to_screen_rect(const canvas::Rect& r) const;
    // The canvas point at the view's centre, where the toolbar adds nodes.
    canvas::Point centre() const;
};

inline gui::Vec2 to_vec(canvas::Point p) {
    return {p.x, p.y};
}
inline canvas::Point to_point(gui::Vec2 v) {
    return {v.x, v.y};
}
bool is_finite(gui::Vec2 v);
bool is_finite(const gui::Rect& r);
// Whether the rectangles overlap or share an edge.
bool touches(const gui::Rect& a, const gui::Rect& b);

struct PanZoom {
    gui::Vec2 pan;
    float zoom = 1;
    bool operator==(const PanZoom&) const = default;
};

// The zoom and pan that show every node's rectangle, centred, within the view less its margins;
// without nodes zoom 1 and `pan` as it was. A box, zoom or pan that is not finite gives zoom 1
// and pan (0, 0).
PanZoom fit(std::span<const Card> cards, gui::Rect view, gui::Vec2 pan);

// The wheel's zoom by `factor` about `pointer`, which keeps the canvas point under it; none when
// the new pan would not be finite (the view then stays as it is).
std::optional<PanZoom> zoom_at(const Coords& coords, float factor, gui::Vec2 pointer);

// The dot lattice through the canvas origin: the first column and row inside the view and the
// spacing; none when the spacing is 8 points or less.
struct Grid {
    gui::Vec2 first;
    float step = 0;
};
std::optional<Grid> grid(const Coords& coords);

// ---------------------------------------------------------------------------------------------
// Arrows

// The four sides in the order that breaks ties.
inline constexpr std::array<std::string_view, 4> SIDES = {"top", "right", "bottom", "left"};

struct Anchor {
    gui::Vec2 point;
    gui::Vec2 direction;  // outward
};
// "right" for any text that names no other side.
Anchor anchor(const gui::Rect& r, std::string_view side);

struct Curve {
    gui::Vec2 p0, p1, p2, p3;
    gui::Vec2 end_direction;  // outward from the end card: the head points against it
};
// The arrow from `from`'s side to `to`'s: a missing or unknown start side leaves from the right,
// an empty end side enters from the left.
Curve edge_curve(const gui::Rect& from, std::string_view from_side, const gui::Rect& to,
                 std::string_view to_side, float zoom);
gui::Vec2 midpoint(const Curve& curve);
// The tip and the two base corners of the 10 × 10 head at the curve's end.
std::array<gui::Vec2, 3> arrowhead(const Curve& curve);
// Whether the curve, its head or a label of `label_size` at its midpoint can show in `view`:
// the control points' box (which holds the whole curve) grown by the click distance and half
// the label.
bool curve_may_show(const Curve& curve, gui::Vec2 label_size, const gui::Rect& view);
// Whether `pointer` lies within the click distance of the curve flattened to 1 point.
bool near_curve(const Curve& curve, gui::Vec2 pointer);

// ---------------------------------------------------------------------------------------------
// Cards

// Sizes that follow the zoom.
struct CardSizes {
    float corner = 0;     // whole points, 0 to 255
    float title = 0;      // a group's title
    float name = 0;       // the file name above a file card
    float card_text = 0;  // text and link cards, and the card editor
    float note_text = 0;  // the note shown in a file card
};
CardSizes card_sizes(float zoom);

// Where the pointer reaches a card: its rectangle, or a group's title strip, cut to the view.
gui::Rect interaction_area(const gui::Rect& r, bool group, const gui::Rect& view);
// Where a card's contents are laid out and drawn: inside its padding, cut to the view.
gui::Rect content_area(const gui::Rect& r, float zoom, const gui::Rect& view);
// Where a card's editor sits: a group's title strip above it, else the content area.
gui::Rect editor_area(const gui::Rect& r, bool group, float zoom, const gui::Rect& view);
// Whether a press at `point` began a resize: the 20-point square about the point 4 points
// inside the bottom-right corner, bounds included.
bool in_grip(const gui::Rect& r, gui::Vec2 point);
// The grip's mark, a short diagonal in the corner.
std::array<gui::Vec2, 2> grip_mark(const gui::Rect& r);
// The square that takes a drag on a side handle.
gui::Rect handle_rect(const Anchor& anchor);

// The card a dragged arrow dropped at `q` (canvas units) ends at: the last card in the list,
// other than the start, whose rectangle grown by the drop reach holds `q`.
std::optional<std::size_t> drop_target(std::span<const Card> cards, std::string_view from,
                                       canvas::Point q);
// The side of `r` whose anchor is nearest to `q`, the first in `SIDES` order on a tie.
std::string_view nearest_side(const canvas::Rect& r, canvas::Point q);

// The new "x" and "y" of a node moved by `delta` canvas units.
std::array<double, 2> moved(const Json& node, canvas::Point delta);
// The new "width" and "height" of a node resized by `delta`: never below 80 × 40, although a
// file may hold smaller sizes.
std::array<double, 2> resized(const Json& node, canvas::Point delta);

// What a file card shows: a vault image (or nothing, while it cannot be loaded), the body of a
// vault file, or the message that it is not in the vault. Paths are looked up in the entry
// table only, so a card naming "../x.md" or "/etc/hosts" reads nothing outside the vault.
enum class FileCardShows { Image, Body, NotFound };
FileCardShows file_card_shows(const vault::Vault& vault, std::string_view file);

// A node's colour as the painter takes it.
std::optional<gui::Color> colour_of(std::string_view text);

// ---------------------------------------------------------------------------------------------
// Toolbar and colour dots

inline constexpr std::size_t TOOL_COUNT = 4;
inline constexpr std::size_t DOT_COUNT = 7;
// The dots' values: no colour, then the presets.
inline constexpr std::array<std::string_view, DOT_COUNT> DOT_VALUES = {"",  "1", "2", "3",
                                                                       "4", "5", "6"};

gui::Rect toolbar_rect(const gui::Rect& view);
gui::Vec2 tool_centre(const gui::Rect& toolbar, std::size_t index);
gui::Vec2 dot_centre(const gui::Rect& toolbar, std::size_t index);

}  // namespace canvas_view
