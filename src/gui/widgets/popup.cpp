/*
 * Keeps the id of the one open pop-up in context memory and draws the floating areas that belong
 * to it, while tooltips share the drawing path but not the slot. Opening only records the id; the
 * pop-up appears when its owner then calls the matching show function in a frame, and that call
 * also decides whether it closes. Submenus form a chain inside the slot, which menu lines cut or
 * extend as the pointer passes over them. Sizes are those of the frame before, so a new or resized
 * area asks for another repaint to settle.
 */
#include "gui/widgets/popup.h"

#include <algorithm>
#include <vector>

#include "gui/core/layout_frame.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/widgets.h"

namespace gui {

namespace {

const Id SLOT_ID = Id::make("gui.popup_slot");
const Id TOOLTIP_AREA_ID = Id::make("gui.tooltip");
const Id TOOLTIP_REST_ID = Id::make("gui.tooltip_rest");

// Pop-ups keep this far from the screen's top and bottom together.
constexpr float SCREEN_HEIGHT_MARGIN = 8;
constexpr Vec2 TOOLTIP_OFFSET{12, 18};
constexpr std::size_t NOT_IN_MENU = static_cast<std::size_t>(-1);

// The chain belongs to `open`: taking or freeing the slot clears it. Entry n is the submenu opened
// from a line in the area at depth n, so no entry outlives the one before it.
struct PopupSlot {
    std::optional<Id> open;
    std::uint64_t opened_frame = 0;
    std::vector<Id> submenus;  // the open chain of submenus, outermost first
    Vec2 menu_position;        // where the open context menu was asked for
};

PopupSlot& slot(Context& ctx) {
    return ctx.memory<PopupSlot>(SLOT_ID);
}

// Where `area` sits in the open menu: 0 for the pop-up itself, n for its n-th submenu.
std::size_t menu_depth(const PopupSlot& s, Id area) {
    if (s.open == area) return 0;
    const auto found = std::ranges::find(s.submenus, area);
    if (found == s.submenus.end()) return NOT_IN_MENU;
    // With submenus {A, B}, area B has index 1 and so depth 2, which is also the index where a
    // submenu opened from B goes.
    return static_cast<std::size_t>(found - s.submenus.begin()) + 1;
}

std::vector<Rect> popup_rects(Context& ctx, const PopupSlot& s) {
    std::vector<Rect> rects;
    if (s.open) {
        // An area that has no rectangle yet adds nothing, so a submenu counts as inside only once
        // it has been placed.
        if (auto r = ctx.area_rect(*s.open)) rects.push_back(*r);
    }
    for (Id sub : s.submenus) {
        if (auto r = ctx.area_rect(sub)) rects.push_back(*r);
    }
    return rects;
}

// A pointer button went up this frame outside `rects`, after going down outside them too.
bool clicked_outside(Context& ctx, const std::vector<Rect>& rects) {
    const auto inside = [&](Vec2 p) {
        return std::ranges::any_of(rects, [p](const Rect& r) { return r.contains(p); });
    };
    bool outside = false;
    ctx.input().events.for_each([&](EventRef, const Event& e) {
        const auto* b = std::get_if<event::PointerButton>(&e);
        if (b == nullptr || b->pressed || inside(b->position)) return;
        const auto& origin = ctx.pointer().press_origin;
        // A primary drag that began inside, on a scroll bar for instance, may end outside without
        // closing the pop-up. Other buttons are judged by where they are released alone.
        if (b->button == PointerButton::Primary && origin && inside(*origin)) return;
        outside = true;
    });
    return outside;
}

bool any_click(Context& ctx) {
    bool clicked = false;
    ctx.input().events.for_each([&](EventRef, const Event& e) {
        const auto* b = std::get_if<event::PointerButton>(&e);
        if (b != nullptr && !b->pressed) clicked = true;
    });
    return clicked;
}

enum class Sizing {
    ToContent,  // as wide as its widest item was, at least the minimum; texts do not wrap
    Wrapping,   // texts wrap at the maximum width
};

// A floating area at `position` (its `pivot` point there) holding `content` in the pop-up
// frame, at least `min_width` wide and at most as high as the screen allows.
void show_floating(Ui& ui, Id id, Vec2 position, Vec2 pivot, float min_width, float max_width,
                   Sizing sizing, Order order, FunctionRef<void(Ui&)> content) {
    Context& ctx = ui.ctx();
    // Read before the area begins, so it tells whether an earlier showing already gave the area a
    // rectangle.
    const bool known = ctx.area_rect(id).has_value();
    const Painter painter = ctx.begin_area(id, {.order = order,
                                                .position = position,
                                                .pivot = pivot,
                                                .interactable = order != Order::Tooltip,
                                                .above = ui.area()});
    const Rect placed = ctx.area_rect(id).value_or(Rect::from_size(position, {}));
    const Rect screen = ctx.screen();

    const Frame frame = Frame::popup(ui.style());
    const Vec2 margins = frame.inner_margin.sum();
    // The width the content took last frame; it may have been wider than the room it had.
    float& last_width = ctx.memory<float>(id.with("width"), 0.0f);
    // An area that is new or was gone starts from its minimum again, rather than from the width of
    // its previous showing.
    if (!known) last_width = 0;
    const float width_before = last_width;
    const float inner_min = std::max(0.0f, min_width - margins.x);
    // The content is offered the width it took last frame, so full-width lines all match the
    // widest one. With a minimum of 120, margins of 12 and a last width of 150, the inner minimum
    // is 108 and the room 150; in the first frame it is 108.
    const float inner_width = sizing == Sizing::ToContent
                                  ? std::min(std::max(inner_min, last_width), max_width - margins.x)
                                  : max_width - margins.x;

    Ui root(ctx, id, id.with("ui"), painter, Rect::from_size(placed.min, screen.size()),
            Layout::top_down());
    root.set_style(ui.style_ptr());
    root.set_wrap_text(sizing == Sizing::Wrapping);
    float content_width = 0;
    const Rect used = frame.show_at(root, placed.min, [&](Ui& inner) {
        inner.set_max_width(inner_width);
        inner.set_min_width(inner_min);
        const float max_height = screen.height() - SCREEN_HEIGHT_MARGIN - margins.y;
        const ScrollOutput out = ScrollArea{.max_height = max_height}.salt(id).show(inner, content);
        // Content can come out wider than the viewport when a line needs more than its room.
        // Remembering the larger of the two lets the next frame grow to fit it.
        content_width = std::max(out.content_size.x, out.viewport.width());
    });
    last_width = content_width;
    ctx.end_area(used);
    // Placement against the pivot needs the size, known from the second frame on; content that
    // came out wider or narrower than the room it had is drawn again at its own width at once,
    // not left cut until the next input.
    if (!known || content_width != width_before) ctx.request_repaint();
}

// Draws first and tests for closing afterwards, so the content sees the click or key that closes
// it. The result is therefore still true in the frame in which the pop-up closes.
bool show_popup(Ui& ui, Id id, Vec2 position, Vec2 pivot, const PopupOptions& options,
                float min_width, FunctionRef<void(Ui&)> content) {
    Context& ctx = ui.ctx();
    if (slot(ctx).open != id) return false;
    const std::uint64_t opened = slot(ctx).opened_frame;
    const bool first_frame = opened == ctx.frame_number();
    // A pop-up its owner stopped showing is closed, rather than coming back when the owner
    // shows up again (its owner may show it first in the frame after opening it).
    if (opened + 1 < ctx.frame_number() && !ctx.area_rect(id)) {
        // For a pop-up opened in frame 10, the owner may show it first in frame 10 or 11; from
        // frame 12 on, a missing rectangle means that it was not being shown.
        close_popup(ctx);
        return false;
    }
    show_floating(ui, id, position, pivot, min_width, ctx.screen().width(), Sizing::ToContent,
                  Order::Foreground, content);

    PopupSlot& s = slot(ctx);
    // The content may have closed this pop-up or opened another, hence the second look at the
    // slot. The opening frame skips the tests below, since the click that opened the pop-up would
    // count as one outside it.
    if (first_frame || s.open != id) return true;
    // Nested submenus are drawn without these tests of their own, so a single Escape or outside
    // click handled here drops the entire chain.
    if (options.close_on_escape && ctx.input().events.consume_key({}, Key::Escape)) {
        close_popup(ctx);
    } else if (options.close == PopupClose::OnClickOutside &&
               clicked_outside(ctx, popup_rects(ctx, s))) {
        close_popup(ctx);
    } else if (options.close == PopupClose::OnAnyClick && any_click(ctx)) {
        close_popup(ctx);
    }
    return true;
}

// The line of a menu: full width, one interactive widget high, text at the left, framed
// while hovered or while `highlighted`.
Response menu_line(Ui& ui, const WidgetText& text, bool highlighted, bool arrow) {
    const Spacing& sp = ui.spacing();
    const GalleyRef galley = layout_widget_text(ui, text, TextStyle::Button);
    const Vec2 size = text_size(*galley);
    const float arrow_room = arrow ? sp.icon_width + sp.icon_spacing : 0;
    // The line fills the room it has but claims more when its text needs it, which is how a pop-up
    // learns to widen. Text of 80, an arrow room of 18 and padding of 4 on either side need 106,
    // even if only 90 is available.
    const float width =
        std::max(ui.available_width(), size.x + arrow_room + 2 * sp.button_padding.x);
    const float height = std::max(sp.interact_size.y, size.y + 2 * sp.button_padding.y);
    const Response r = ui.allocate_response({width, height}, Sense::clickable());
    if (!ui.is_visible(r.rect)) return r;

    // `highlighted` stands in for hovering, so the header of an open submenu keeps its frame while
    // the pointer is inside that submenu.
    const WidgetVisuals& v = ui.style().interact(r.enabled, r.hovered || highlighted, r.held);
    if ((r.hovered || highlighted) && r.enabled) {
        ui.painter().rect_filled(r.rect.expand(v.expansion), Rounding::same(v.rounding),
                                 v.button_fill);
        ui.painter().rect_stroke(r.rect.expand(v.expansion), Rounding::same(v.rounding),
                                 v.bg_stroke);
    }
    const Color color = r.enabled ? v.fg_stroke.color : ui.visuals().weak_text();
    const Vec2 at{r.rect.min.x + sp.button_padding.x, r.rect.center().y - size.y / 2};
    paint_galley(ui, *galley, at, color);
    if (arrow) {
        const float s = sp.icon_width * 0.35f;
        const Vec2 c{r.rect.max.x - sp.button_padding.x - sp.icon_width / 2, r.rect.center().y};
        const Vec2 points[] = {{c.x - s / 2, c.y - s}, {c.x + s / 2, c.y}, {c.x - s / 2, c.y + s}};
        ui.painter().convex_polygon(points, color, {});
    }
    return r;
}

}  // namespace

// [SECTION] Slot

void open_popup(Context& ctx, Id id) {
    PopupSlot& s = slot(ctx);
    // Reopening the open pop-up must change nothing: a fresh `opened_frame` on every call would
    // keep skipping the closing tests, and the submenus would collapse.
    if (s.open == id) return;
    s.open = id;
    s.opened_frame = ctx.frame_number();
    s.submenus.clear();
}

void close_popup(Context& ctx) {
    PopupSlot& s = slot(ctx);
    s.open.reset();
    s.submenus.clear();
}

void toggle_popup(Context& ctx, Id id) {
    if (is_popup_open(ctx, id)) {
        close_popup(ctx);
    } else {
        open_popup(ctx, id);
    }
}

bool is_popup_open(Context& ctx, Id id) {
    return slot(ctx).open == id;
}

bool any_popup_open(Context& ctx) {
    return slot(ctx).open.has_value();
}

bool popup_opened_now(Context& ctx, Id id) {
    const PopupSlot& s = slot(ctx);
    return s.open == id && s.opened_frame == ctx.frame_number();
}

// [SECTION] Pop-ups

bool popup_for(Ui& ui, Id id, const Response& opener, const PopupOptions& options,
               FunctionRef<void(Ui&)> content) {
    const bool below = options.placement == PopupPlacement::Below;
    const Vec2 position = below ? Vec2{opener.rect.min.x, opener.rect.max.y}
                                : Vec2{opener.rect.min.x, opener.rect.min.y};
    // The pivot {0, 1} pins the pop-up's bottom-left corner to the opener's top-left, so it grows
    // upwards without its height being needed here.
    const Vec2 pivot = below ? Vec2{0, 0} : Vec2{0, 1};
    return show_popup(ui, id, position, pivot, options,
                      std::max(options.min_width, opener.rect.width()), content);
}

bool popup_at(Ui& ui, Id id, Vec2 position, const PopupOptions& options,
              FunctionRef<void(Ui&)> content) {
    return show_popup(ui, id, position, {0, 0}, options, options.min_width, content);
}

// [SECTION] Menus

bool context_menu(Ui& ui, const Response& response, FunctionRef<void(Ui&)> content) {
    Context& ctx = ui.ctx();
    const Id id = response.id.with("gui.context_menu");
    if (response.secondary_clicked) {
        // Freeing the slot first makes a repeated secondary click count as a new opening.
        // Otherwise `open_popup` would return early, and the same click could close the menu as
        // one outside it.
        close_popup(ctx);
        open_popup(ctx, id);
        // The point is stored because the pointer moves on while the menu stays where it was asked
        // for.
        slot(ctx).menu_position = ctx.pointer().position.value_or(response.rect.min);
    }
    if (!is_popup_open(ctx, id)) return false;
    return popup_at(ui, id, slot(ctx).menu_position, {}, content);
}

Response menu_item(Ui& ui, const WidgetText& text) {
    const Response r = menu_line(ui, text, false, false);
    PopupSlot& s = slot(ui.ctx());
    const std::size_t depth = menu_depth(s, ui.area());
    // Hovering a plain line closes what hangs below its own area and keeps the levels above. In a
    // chain of two, a line of the root cuts it to 0 entries and a line of the first submenu to 1.
    if (r.hovered && depth != NOT_IN_MENU && s.submenus.size() > depth) s.submenus.resize(depth);
    return r;
}

bool submenu(Ui& ui, const WidgetText& text, FunctionRef<void(Ui&)> content) {
    Context& ctx = ui.ctx();
    // The id comes from the area and the text, so two submenus with the same text in one area
    // would share their open state.
    const Id id = Id::make("gui.submenu").with(ui.area()).with(text.text);
    const std::size_t depth = menu_depth(slot(ctx), ui.area());
    // Looks the slot up on each call, because the answer can change between drawing the header and
    // the test after the click or hover.
    const auto is_open = [&] {
        const PopupSlot& s = slot(ctx);
        if (depth == NOT_IN_MENU) return s.open == id;
        return s.submenus.size() > depth && s.submenus[depth] == id;
    };
    const Response header = menu_line(ui, text, is_open(), true);
    if (depth == NOT_IN_MENU) {
        if (header.clicked) toggle_popup(ctx, id);
    } else if ((header.hovered || header.clicked) && !is_open()) {
        PopupSlot& s = slot(ctx);
        // Drops the sibling open at this level, with everything below it, before adding this one:
        // hovering C in the root turns {A, B} into {C}. An area at depth n implies at least n
        // entries, so the resize never pads the chain.
        s.submenus.resize(depth);
        s.submenus.push_back(id);
    }
    if (!is_open()) return false;

    const Rect parent = ctx.area_rect(ui.area()).value_or(header.rect);
    // The width is 0 until the submenu has been placed once, so it may start on the right and flip
    // a frame later. With the parent ending at 900, a width of 200 and a screen ending at 1000, it
    // goes left, its right edge on the parent's left.
    const float width = ctx.area_rect(id).value_or(Rect{}).width();
    const float top = header.rect.min.y - ui.style().spacing.menu_margin.y;
    const bool fits_right = parent.max.x + width <= ctx.screen().max.x;
    const Vec2 position = fits_right ? Vec2{parent.max.x, top} : Vec2{parent.min.x, top};
    const Vec2 pivot = fits_right ? Vec2{0, 0} : Vec2{1, 0};
    // Outside a menu this is itself the pop-up in the slot and needs the closing tests; inside
    // one, the root runs them for the whole chain.
    if (depth == NOT_IN_MENU) return show_popup(ui, id, position, pivot, {}, 0, content);
    show_floating(ui, id, position, pivot, 0, ctx.screen().width(), Sizing::ToContent,
                  Order::Foreground, content);
    return true;
}

// [SECTION] Tooltips

void tooltip_on_hover(Ui& ui, const Response& response, const WidgetText& text) {
    tooltip_on_hover(ui, response, [&](Ui& inner) { label(inner, text); });
}

void tooltip_on_hover(Ui& ui, const Response& response, FunctionRef<void(Ui&)> content) {
    if (!response.hovered || !response.hover_pos) return;
    Context& ctx = ui.ctx();
    struct Rest {
        Id widget;
        std::uint64_t frame = 0;
        double since = 0;
        Vec2 position;
    };
    // One record serves all widgets, as only one rest is timed at a time; a call for another
    // widget starts it over.
    Rest& rest = ctx.memory<Rest>(TOOLTIP_REST_ID);
    const std::uint64_t frame = ctx.frame_number();
    // The rest goes on only for the same widget, at exactly the same point and without a skipped
    // frame. If the last call was in frame 50, one in frame 52 starts the delay again.
    const bool resting = rest.widget == response.id && rest.frame + 1 >= frame &&
                         rest.position == *response.hover_pos;
    if (!resting) rest = {response.id, frame, ctx.time(), *response.hover_pos};
    rest.frame = frame;
    // Hides the tooltip while the button is down, but only after the record is updated, so the
    // time spent pressing still counts as rest.
    if (ctx.pointer().primary_down()) return;

    const double due = rest.since + ui.style().tooltip_delay;
    if (ctx.time() < due) {
        // A pointer at rest sends no input, so the frame that shows the tooltip has to be
        // requested. With the rest begun at 10.0 and a delay of 0.5, a call at 10.2 asks for one
        // in 0.3.
        ctx.request_repaint_after(due - ctx.time());
        return;
    }
    show_floating(ui, TOOLTIP_AREA_ID, *response.hover_pos + TOOLTIP_OFFSET, {0, 0}, 0,
                  ui.spacing().tooltip_width, Sizing::Wrapping, Order::Tooltip, content);
}

}  // namespace gui
