// Menus whose state the caller holds: a column of fixed-height lines (an icon slot, a label, a
// shortcut label or a chevron at the right) and separators, in a floating area placed once from
// a point, sized from its lines so that it stands right in its first frame. The caller decides
// what is highlighted (a keyboard highlight, the line whose submenu is open) and what a click or
// a hover does; the menu only paints, reports each line's interaction and tells of a primary
// press outside it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "gui/core/function_ref.h"
#include "gui/core/layout.h"

namespace gui {

// Sizes (points) and colours of a menu. The popup's outer width includes its margin; its lines
// are as wide as what the margin leaves.
struct MenuLook {
    float width = 252;
    float margin = 4;  // between the border's outer edge and the lines
    float border_width = 1;
    float rounding = 6;
    float line_height = 28;
    float separator_height = 9;
    float line_rounding = 4;
    float icon_size = 16;
    float icon_center = 14;  // from a line's left edge
    float label_size = 14;
    float label_left = 32;
    float shortcut_size = 12;
    float shortcut_right = 10;  // from a line's right edge to the shortcut's
    float chevron_size = 12;
    float chevron_center = 12;  // from a line's right edge

    Color fill;
    Color border;     // the popup's outline and the separators
    Color hover;      // under the pointer, and the caller's marked line
    Color strong;     // the caller's highlight
    Color text;       // an active line's icon and label
    Color secondary;  // an inactive line's label, the chevron
    Color faint;      // an inactive line's icon, the shortcut label

    // The numbers above with the colours of `visuals`.
    static MenuLook from(const Visuals& visuals);
    float line_width() const { return width - 2 * margin; }
};

// One line. A line is active (hover tint, text colours, clicks) when it is enabled or opens a
// submenu; an inactive one shows `reason` as its tooltip.
struct MenuLine {
    std::string_view label;
    std::string_view shortcut;  // right-aligned; empty: none
    std::string_view reason;    // why the line is disabled
    bool enabled = true;
    bool submenu = false;  // a chevron in place of the shortcut
    bool separator = false;
    // The label's colour on an active line in place of the look's (a destructive entry's).
    std::optional<Color> color;

    static constexpr MenuLine separator_line() { return {.separator = true}; }
    constexpr bool active() const { return !separator && (enabled || submenu); }
};

// What the caller shows in a column besides the pointer's hover.
struct MenuMarks {
    std::optional<std::size_t> highlight;  // the strong tint, on an active line only
    std::optional<std::size_t> marked;     // the hover tint, such as an open submenu's header
};

// What is painted in a line's icon slot, or its chevron: a square of `size` centred on `center`.
struct MenuIcon {
    std::size_t line = 0;
    Vec2 center;
    float size = 0;
    Color color;
    bool chevron = false;
};

// One line's interaction in this frame, for every line that is not a separator.
struct MenuLineResponse {
    std::size_t line = 0;
    Rect rect;
    bool clicked = false;  // a primary click or a keyboard activation, on an active line only
    bool hovered = false;
};

// The outer size of a menu of `lines`: the look's width, and its margins plus each line's and
// separator's height.
Vec2 menu_size(const MenuLook& look, std::span<const MenuLine> lines);

// The top-left corner of a menu of `size` asked for at `point`: on the point's other side on an
// axis where it would leave `screen`, then kept inside it (its top-left corner inside when the
// screen is the smaller).
Vec2 place_menu(Rect screen, Vec2 point, Vec2 size);
// The corner of a submenu of `size` beside `header`, the line of a menu that opens it,
// overlapping that menu by `overlap`: at its right when there is room, else at its left; level
// with the header when it fits below it, else against the screen's bottom; then kept inside.
Vec2 place_submenu(Rect screen, Rect header, Vec2 size, float overlap);

// A floating area of the foreground layer at `rect`, above `ui`'s area, with the menu's fill and
// border; `content` gets a top-down region inside the margin. Returns the area's rectangle.
Rect menu_popup(Ui& ui, Id id, Rect rect, const MenuLook& look, FunctionRef<void(Ui&)> content);

// [Menus that hold the window] A menu of the window's own (a file menu, a toolbar's) that keeps
// everything beneath it from reacting while it is open: its height capped by the screen, its
// lines scrolling inside it, a catching layer under it, and a press outside that closes it
// without reaching anything else.

// `size` no higher than the screen less 8 points.
Vec2 cap_menu_size(Rect screen, Vec2 size);

struct MenuPopupOptions {
    // The area the menu is kept directly above, such as its catching layer; `ui`'s area when
    // none.
    std::optional<Id> above;
    // The content scrolls within the menu's height less its margins.
    bool scroll = false;
};
Rect menu_popup(Ui& ui, Id id, Rect rect, const MenuLook& look, const MenuPopupOptions& options,
                FunctionRef<void(Ui&)> content);

// An invisible area `layer` over the whole screen, above `ui`'s area, that takes every click and
// drag: shown under an open menu (the menu `above` it), nothing beneath reacts.
void menu_catch_layer(Ui& ui, Id layer);

// Whether any pointer button went down outside the menu area `menu` in this frame; never in
// `opening_frame`, whose press opened it. When one did, every pointer-button event of the frame
// is taken out of the input, so that nothing drawn after sees the press.
bool take_press_outside_menu(Context& ctx, Id menu, bool opening_frame);

// Lays `lines` out top to bottom in `ui` and paints them; `icon` paints each line's icon slot
// and each chevron; `on_line` hears of every line that is not a separator. Returns the column's
// rectangle.
Rect menu_column(Ui& ui, const MenuLook& look, std::span<const MenuLine> lines,
                 const MenuMarks& marks, FunctionRef<void(const Painter&, const MenuIcon&)> icon,
                 FunctionRef<void(const MenuLineResponse&)> on_line);

// A primary-button press of this frame's input outside every rectangle of `inside` (a menu and
// its open submenus); never in `opening_frame`, whose press is the one that opened the menu.
bool pressed_outside_menu(const Context& ctx, std::span<const Rect> inside, bool opening_frame);

}  // namespace gui
