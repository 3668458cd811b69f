/*
 * Measures, places, paints and reads menus without keeping any state of its own. A caller sizes
 * the menu from its lines, caps the height if it may exceed the screen, places the corner, and
 * opens a popup whose content calls `menu_column`. The column walks the lines once, registering
 * each for the pointer, painting it and reporting back. Separate helpers cover the screen beneath
 * a menu and detect presses outside it.
 */
#include "gui/widgets/menu.h"

#include <algorithm>

#include "gui/widgets/popup.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/widgets_text.h"

namespace gui {

namespace {

// A menu keeps this far from the screen's top and bottom together.
constexpr float SCREEN_MARGIN = 8;

// Unlike `std::clamp`, this allows `high` below `low`, and `low` then wins: 50 between 0 and -20
// gives 0. That is how a menu larger than the screen keeps its top-left corner visible.
float clamp_into(float at, float low, float high) {
    return std::max(low, std::min(at, high));
}

Vec2 keep_inside(Rect screen, Vec2 corner, Vec2 size) {
    return {clamp_into(corner.x, screen.min.x, screen.max.x - size.x),
            clamp_into(corner.y, screen.min.y, screen.max.y - size.y)};
}

// `x` is the text's right edge for `Align::Max` and its left edge for any other alignment. The
// text is centred vertically in `line`.
void paint_text(Ui& ui, std::string_view text, float size, Color color, Rect line, float x,
                Align align) {
    const GalleyRef galley =
        layout_widget_text(ui, WidgetText(text).with_size(size), TextStyle::Body);
    const Vec2 extent = text_size(*galley);
    const float left = align == Align::Max ? x - extent.x : x;
    paint_galley(ui, *galley, {left, line.center().y - extent.y / 2}, color);
}

void paint_separator(Ui& ui, const MenuLook& look, Rect strip) {
    // One point thick: in a strip from 100 to 109 the line runs from 104 to 105.
    const float middle = strip.center().y;
    ui.painter().rect_filled({{strip.min.x, middle - 0.5f}, {strip.max.x, middle + 0.5f}}, {},
                             look.border);
}

// A line registered as the region's widgets are, enabled only while it is active (an inactive
// one is still hovered, for its tooltip).
Response interact_line(Ui& ui, Rect strip, Id id, bool active) {
    // Only the visible part reacts, so a line scrolled out of the menu cannot be hit through its
    // edge. A line wholly out of view is still registered, with an empty rectangle.
    const Rect seen = strip.intersect(ui.clip_rect());
    Response r = ui.ctx().interact(seen.is_positive() ? seen : Rect::nothing(), id,
                                   Sense::clickable(), active && ui.enabled());
    // Restores the full strip, as the interaction was given only the visible part.
    r.rect = strip;
    return r;
}

// The first match wins: highlight, then mark, then hover. The mark applies to inactive lines too,
// so a highlighted inactive line can still get the mark's tint.
Color background_of(const MenuLook& look, const MenuMarks& marks, std::size_t i, bool active,
                    bool hovered) {
    if (marks.highlight == i && active) return look.strong;
    if (marks.marked == i) return look.hover;
    if (hovered && active) return look.hover;
    return Color::transparent();
}

}  // namespace

MenuLook MenuLook::from(const Visuals& visuals) {
    MenuLook look;
    look.fill = visuals.window_fill;
    look.border = visuals.window_stroke.color;
    look.hover = visuals.widgets.hovered.button_fill;
    look.strong = visuals.widgets.active.button_fill;
    look.text = visuals.text();
    look.secondary = visuals.weak_text();
    look.faint = visuals.weak_text().gamma_multiply(0.7f);
    return look;
}

// Must add up the same heights that `menu_column` steps by, or the popup would not fit its lines.
// With the default look, three lines and a separator make 8 + 84 + 9 = 101.
Vec2 menu_size(const MenuLook& look, std::span<const MenuLine> lines) {
    float height = 2 * look.margin;
    for (const MenuLine& line : lines) {
        height += line.separator ? look.separator_height : look.line_height;
    }
    return {look.width, height};
}

// On a screen 800 wide, a menu of 252 asked for at x 700 would end at 952, so it flips to 448. A
// flip that passes the opposite edge is pulled back by `keep_inside`.
Vec2 place_menu(Rect screen, Vec2 point, Vec2 size) {
    Vec2 corner = point;
    if (corner.x + size.x > screen.max.x) corner.x -= size.x;
    if (corner.y + size.y > screen.max.y) corner.y -= size.y;
    return keep_inside(screen, corner, size);
}

// Take a screen 800 wide, a submenu of 252 and an overlap of 4. A header from 100 to 344 puts it
// at 340; one from 456 to 700 would need 948, so it goes left, to 456 + 4 - 252 = 208.
Vec2 place_submenu(Rect screen, Rect header, Vec2 size, float overlap) {
    const float right = header.max.x - overlap;
    const float x = right + size.x <= screen.max.x ? right : header.min.x + overlap - size.x;
    const float y = header.min.y + size.y <= screen.max.y ? header.min.y : screen.max.y - size.y;
    return keep_inside(screen, {x, y}, size);
}

Rect menu_popup(Ui& ui, Id id, Rect rect, const MenuLook& look, FunctionRef<void(Ui&)> content) {
    return menu_popup(ui, id, rect, look, {}, content);
}

Rect menu_popup(Ui& ui, Id id, Rect rect, const MenuLook& look, const MenuPopupOptions& options,
                FunctionRef<void(Ui&)> content) {
    Context& ctx = ui.ctx();
    // The area must not be moved into the screen here, since the fill, the border and the content
    // are all laid out from `rect`. Every `begin_area` needs the `end_area` below.
    const Painter painter = ctx.begin_area(id, {.order = Order::Foreground,
                                                .position = rect.min,
                                                .size = rect.size(),
                                                .keep_inside_screen = false,
                                                .above = options.above.value_or(ui.area())});
    const Rounding rounding = Rounding::same(look.rounding);
    painter.rect_filled(rect, rounding, look.fill);
    painter.rect_stroke(rect, rounding, {look.border_width, look.border});
    const Rect room = rect.shrink(look.margin);
    Ui inner(ctx, id, id.with("ui"), painter.with_clip(rect), room, Layout::top_down());
    inner.set_style(ui.style_ptr());
    if (options.scroll) {
        // `menu_size` counts no gaps between lines, so any spacing here would make the content
        // taller than the menu and let it scroll needlessly.
        inner.style_mut().spacing.item_spacing.y = 0;
        ScrollArea{.max_width = room.width(), .max_height = room.height()}.salt(id).show(inner,
                                                                                         content);
    } else {
        content(inner);
    }
    ctx.end_area(rect);
    return rect;
}

// Apply this before placing the menu, so that the corner is chosen for the final height. On a
// screen 600 high the limit is 592.
Vec2 cap_menu_size(Rect screen, Vec2 size) {
    return {size.x, std::min(size.y, screen.height() - SCREEN_MARGIN)};
}

// The menu is then opened with `MenuPopupOptions::above` set to `layer`; without it, both would be
// placed relative to the same area.
void menu_catch_layer(Ui& ui, Id layer) {
    Context& ctx = ui.ctx();
    const Rect screen = ctx.screen();
    ctx.begin_area(layer, {.order = Order::Foreground,
                           .position = screen.min,
                           .size = screen.size(),
                           .keep_inside_screen = false,
                           .above = ui.area()});
    // The response is not needed: registering the whole screen is what takes the pointer.
    ctx.interact(screen, layer.with("catch"), Sense::click_and_drag());
    ctx.end_area(screen);
}

bool take_press_outside_menu(Context& ctx, Id menu, bool opening_frame) {
    if (opening_frame || !ctx.clicked_elsewhere(menu)) return false;
    ctx.input().events.take<event::PointerButton>();
    return true;
}

// Draws the lines at fixed heights from the top of the available region. Indices count separators
// too, so those in `marks`, in the icons and in the responses all refer to `lines` directly.
Rect menu_column(Ui& ui, const MenuLook& look, std::span<const MenuLine> lines,
                 const MenuMarks& marks, FunctionRef<void(const Painter&, const MenuIcon&)> icon,
                 FunctionRef<void(const MenuLineResponse&)> on_line) {
    const float width = look.line_width();
    const Vec2 top = ui.available_rect().min;
    float y = top.y;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const MenuLine& line = lines[i];
        if (line.separator) {
            const Rect strip = Rect::from_size({top.x, y}, {width, look.separator_height});
            ui.advance_past(strip);
            paint_separator(ui, look, strip);
            y = strip.max.y;
            continue;
        }
        const Rect strip = Rect::from_size({top.x, y}, {width, look.line_height});
        y = strip.max.y;
        const bool active = line.active();
        // The id comes from the line's index, so a line that moves to another index takes on
        // another id.
        const Id id = ui.id().with("menu-line").with(i);
        ui.advance_past(strip);
        const Response r = interact_line(ui, strip, id, active);

        // The background must be painted before the icon and the label, which lie on top of it.
        const Color back = background_of(look, marks, i, active, r.hovered);
        if (!back.is_transparent()) {
            ui.painter().rect_filled(strip, Rounding::same(look.line_rounding), back);
        }
        icon(ui.painter(), {.line = i,
                            .center = {strip.min.x + look.icon_center, strip.center().y},
                            .size = look.icon_size,
                            .color = active ? look.text : look.faint});
        paint_text(ui, line.label, look.label_size,
                   active ? line.color.value_or(look.text) : look.secondary, strip,
                   strip.min.x + look.label_left, Align::Min);
        // The same callback paints the chevron, so a submenu line calls it twice, told apart by
        // `chevron`. A shortcut given on such a line is not shown.
        if (line.submenu) {
            icon(ui.painter(), {.line = i,
                                .center = {strip.max.x - look.chevron_center, strip.center().y},
                                .size = look.chevron_size,
                                .color = look.secondary,
                                .chevron = true});
        } else if (!line.shortcut.empty()) {
            paint_text(ui, line.shortcut, look.shortcut_size, look.faint, strip,
                       strip.max.x - look.shortcut_right, Align::Max);
        }
        if (!active && !line.reason.empty()) tooltip_on_hover(ui, r, line.reason);

        // Hover is reported for inactive lines as well, while a click needs an active one.
        on_line({.line = i, .rect = strip, .clicked = active && r.clicked, .hovered = r.hovered});
    }
    return Rect::from_size(top, {width, y - top.y});
}

// Only looks at the events and leaves them in the input, unlike `take_press_outside_menu`. One
// outside press is enough, even if another in the same frame fell inside. With no rectangles, any
// primary press counts as outside.
bool pressed_outside_menu(const Context& ctx, std::span<const Rect> inside, bool opening_frame) {
    if (opening_frame) return false;
    bool outside = false;
    ctx.input().events.for_each([&](EventRef, const Event& e) {
        const auto* b = std::get_if<event::PointerButton>(&e);
        if (b == nullptr || !b->pressed || b->button != PointerButton::Primary) return;
        const bool in_menu =
            std::ranges::any_of(inside, [&](const Rect& r) { return r.contains(b->position); });
        if (!in_menu) outside = true;
    });
    return outside;
}

}  // namespace gui
