/*
 * The widgets measure their content, allocate a rectangle of that size, react to the response and
 * then paint. Allocation happens even for a widget that is scrolled out of view, so what follows
 * it keeps its place. Values are changed through the caller's reference before anything is
 * painted, so a click or drag shows in the same frame, and `changed` reports it. Colours, outlines
 * and growth under the pointer come from the visuals for the widget's current state. What has to
 * last between frames, the picker's hue and the open pop-up, is held under ids outside these
 * functions.
 */
#include "gui/widgets/widgets.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "gui/widgets/popup.h"
#include "gui/widgets/scroll.h"

namespace gui {

namespace {

// What a widget's text is painted in: the state's colour, faded when disabled.
Color text_color(const Ui& ui, const WidgetVisuals& v, bool enabled) {
    return enabled ? v.fg_stroke.color : ui.visuals().weak_text();
}

// Gives the top-left corner. Content larger than `rect` sticks out by the same amount on both
// sides: 10 wide in a room of 6 starts 2 to the left.
Vec2 centred(Rect rect, Vec2 size) {
    return rect.center() - size / 2;
}

}  // namespace

// [SECTION] Label

Response label(Ui& ui, const WidgetText& text, const LabelOptions& options) {
    // The caller's choice wins; without one, text wraps where the ui allows it, except in a
    // horizontal layout.
    const bool wrap = options.wrap.value_or(!ui.layout().horizontal() && ui.wrap_text());
    // The room left can be negative in an overfull layout, hence the floor of 0.
    const float width = wrap ? std::max(0.0f, ui.available_width()) : UNLIMITED_WIDTH;
    const GalleyRef galley = layout_widget_text(ui, text, options.style, width, options.max_rows);
    const Response r = ui.allocate_response(text_size(*galley), options.sense);
    if (ui.is_visible(r.rect)) {
        const Color color = ui.enabled() ? ui.visuals().text() : ui.visuals().weak_text();
        paint_galley(ui, *galley, r.rect.min, color);
    }
    return r;
}

// [SECTION] Buttons

namespace {

// A button's room for content of `content` size: the padding around it, the least height of an
// interactive widget unless small, then the caller's least size.
Vec2 button_size(const Ui& ui, Vec2 content, const ButtonOptions& options) {
    const Spacing& sp = ui.spacing();
    const Vec2 padding{sp.button_padding.x, options.small ? 0 : sp.button_padding.y};
    // With a padding of 8 by 4 and a least height of 20, content of 40 by 10 comes to 56 by 18 and
    // is raised to 20. A small button stays 56 by 10. The caller's least size is applied last and
    // can still enlarge either.
    Vec2 size = content + padding * 2;
    if (!options.small) size.y = std::max(size.y, sp.interact_size.y);
    return {std::max(size.x, options.min_size.x), std::max(size.y, options.min_size.y)};
}

// The fill and outline of a button in its state; its visuals, for the content's colour.
const WidgetVisuals& paint_button_frame(Ui& ui, const Response& r, const ButtonOptions& options) {
    const WidgetVisuals& v = ui.style().interact(r.enabled, r.hovered, r.held);
    // The growth is for painting alone: the allocated rectangle stays the same, so neighbours do
    // not move when the pointer comes over the button.
    const Rect frame = r.rect.expand(v.expansion);
    const Rounding rounding = Rounding::same(v.rounding);
    // Being selected comes before hovering and pressing for both fill and outline. A button
    // without a frame that is not selected paints nothing here until the pointer is on it. In
    // either branch the caller's own fill and stroke replace the style's.
    if (options.selected) {
        const Selection& sel = ui.visuals().selection;
        ui.painter().rect_filled(frame, rounding, options.fill.value_or(sel.bg_fill));
        ui.painter().rect_stroke(frame, rounding, options.stroke.value_or(sel.stroke));
    } else if (options.frame || r.hovered || r.held) {
        ui.painter().rect_filled(frame, rounding, options.fill.value_or(v.button_fill));
        ui.painter().rect_stroke(frame, rounding, options.stroke.value_or(v.bg_stroke));
    }
    return v;
}

}  // namespace

Response button(Ui& ui, const WidgetText& text, const ButtonOptions& options) {
    const GalleyRef galley = layout_widget_text(ui, text, TextStyle::Button);
    const Vec2 text_box = text_size(*galley);
    const Response r = ui.allocate_response(button_size(ui, text_box, options), Sense::clickable());
    // The response is complete at this point, so returning here leaves out nothing but painting.
    if (!ui.is_visible(r.rect)) return r;
    const WidgetVisuals& v = paint_button_frame(ui, r, options);
    paint_galley(ui, *galley, centred(r.rect, text_box), text_color(ui, v, r.enabled));
    return r;
}

Response image_button(Ui& ui, TextureId texture, Vec2 image_size, const ButtonOptions& options) {
    const Response r =
        ui.allocate_response(button_size(ui, image_size, options), Sense::clickable());
    if (!ui.is_visible(r.rect)) return r;
    paint_button_frame(ui, r, options);
    // An image has no text colour to weaken, so the disabled look comes from tinting it at half
    // strength.
    const Color tint = r.enabled ? Color::white() : Color::white().gamma_multiply(0.5f);
    ui.painter().image(texture, Rect::from_size(centred(r.rect, image_size), image_size),
                       {{0, 0}, {1, 1}}, tint, 0);
    return r;
}

Response selectable(Ui& ui, bool selected, const WidgetText& text,
                    const SelectableOptions& options) {
    const Spacing& sp = ui.spacing();
    const GalleyRef galley = layout_widget_text(ui, text, TextStyle::Button);
    const Vec2 text_box = text_size(*galley);
    // A size given by the caller is used as it stands, without the padding or the least height,
    // unlike the least size of a button.
    const Vec2 size = options.size.value_or(
        Vec2{text_box.x + 2 * sp.button_padding.x,
             std::max(text_box.y + 2 * sp.button_padding.y, sp.interact_size.y)});
    const Response r = ui.allocate_response(size, Sense::clickable());
    if (!ui.is_visible(r.rect)) return r;

    const WidgetVisuals& v = ui.style().interact(r.enabled, r.hovered, r.held);
    const Selection& sel = ui.visuals().selection;
    const Rect frame = r.rect.expand(v.expansion);
    const Rounding rounding = Rounding::same(v.rounding);
    // A selected entry keeps its fill under the pointer and has no outline. One that is not
    // selected has no frame at rest, and a disabled one does not light up.
    if (selected) {
        ui.painter().rect_filled(frame, rounding, sel.bg_fill);
    } else if ((r.hovered || r.held) && r.enabled) {
        ui.painter().rect_filled(frame, rounding, v.button_fill);
        ui.painter().rect_stroke(frame, rounding, v.bg_stroke);
    }
    const Color color = selected && r.enabled ? sel.stroke.color : text_color(ui, v, r.enabled);
    // The text begins at the left padding instead of being centred, so entries of one width line
    // up in a list.
    const Vec2 at{r.rect.min.x + sp.button_padding.x, r.rect.center().y - text_box.y / 2};
    paint_galley(ui, *galley, at, color);
    return r;
}

// [SECTION] Check box

ValueResponse checkbox(Ui& ui, bool& checked, const WidgetText& text) {
    const Spacing& sp = ui.spacing();
    const GalleyRef galley = layout_widget_text(ui, text, TextStyle::Body);
    const Vec2 text_box = text_size(*galley);
    // A box without a label takes no room for the gap.
    const float gap = text.text.empty() ? 0 : sp.icon_spacing;
    const Vec2 size{sp.icon_width + gap + text_box.x,
                    std::max({sp.interact_size.y, text_box.y, sp.icon_width})};
    ValueResponse r{ui.allocate_response(size, Sense::clickable())};
    // Toggling before the visibility test and the painting lets the mark below show the new value
    // at once.
    if (r.clicked) {
        checked = !checked;
        r.changed = true;
    }
    if (!ui.is_visible(r.rect)) return r;

    const WidgetVisuals& v = ui.style().interact(r.enabled, r.hovered, r.held);
    const Rect box = Rect::from_size({r.rect.min.x, r.rect.center().y - sp.icon_width / 2},
                                     {sp.icon_width, sp.icon_width})
                         .expand(v.expansion);
    ui.painter().rect_filled(box, Rounding::same(v.rounding), v.bg_fill);
    ui.painter().rect_stroke(box, Rounding::same(v.rounding), v.bg_stroke);
    const Color mark = text_color(ui, v, r.enabled);
    if (checked) {
        // The mark is inset by 22% of the box's width, 4.4 for a box 20 wide. It runs from the
        // middle of the left side down to the bottom, 38% of the way across, and up to the top
        // right corner.
        const Rect m = box.shrink(box.width() * 0.22f);
        const Vec2 points[] = {
            {m.min.x, m.center().y}, {m.min.x + m.width() * 0.38f, m.max.y}, {m.max.x, m.min.y}};
        ui.painter().polyline(points, {std::max(1.5f, v.fg_stroke.width), mark});
    }
    // Taking the expansion off again starts the label from the box's resting edge, so it stays
    // still while the box grows under the pointer.
    const Vec2 at{box.max.x - v.expansion + gap, r.rect.center().y - text_box.y / 2};
    paint_galley(ui, *galley, at, mark);
    return r;
}

// [SECTION] Separator

Response separator(Ui& ui, float spacing) {
    const bool across_row = ui.layout().horizontal();
    // Read before the allocation below, which takes its share of this room.
    const Rect room = ui.available_rect();
    // The length asked for is 0, so the separator does not stretch its container. The line is then
    // drawn across the room measured above, cut to the clip rectangle.
    const Response r =
        ui.allocate_response(across_row ? Vec2{spacing, 0} : Vec2{0, spacing}, Sense::hover());
    const Stroke stroke = ui.visuals().widgets.noninteractive.bg_stroke;
    const Rect clip = ui.clip_rect();
    const float ppp = ui.ctx().input().pixels_per_point;
    if (across_row) {
        const float x = crisp_line(r.rect.center().x, stroke.width, ppp);
        ui.painter().line_segment({x, std::max(room.min.y, clip.min.y)},
                                  {x, std::min(room.max.y, clip.max.y)}, stroke);
    } else {
        const float y = crisp_line(r.rect.center().y, stroke.width, ppp);
        ui.painter().line_segment({std::max(room.min.x, clip.min.x), y},
                                  {std::min(room.max.x, clip.max.x), y}, stroke);
    }
    return r;
}

// [SECTION] Slider

namespace {

// Whole steps need no decimals; any other value shows two.
std::string slider_text(float value, const SliderOptions& options) {
    // A step of 5 shows "15", while a step of 0.5, or none, shows "15.00".
    const bool whole = options.step && *options.step == std::round(*options.step);
    return fmt::format("{:.{}f}", value, whole ? 0 : 2);
}

float snapped(float value, float min, float max, const SliderOptions& options) {
    const float span = max - min;
    if (options.step && *options.step > 0 && span != 0) {
        // Steps are counted from `min`, not from zero: with `min` 1 and a step of 4, a value of 6
        // is 1.25 steps in, rounds to 1 step and gives 5.
        const float steps = std::round((value - min) / *options.step);
        value = min + steps * *options.step;
    }
    // Rounding can overshoot: from 0 to 10 by 4, a value of 10 rounds to 3 steps, 12, and is
    // brought back to 10. The ends are swapped for a reversed range because `std::clamp` needs the
    // lower bound first.
    return span >= 0 ? std::clamp(value, min, max) : std::clamp(value, max, min);
}

}  // namespace

ValueResponse slider(Ui& ui, float& value, float min, float max, const SliderOptions& options) {
    const Spacing& sp = ui.spacing();
    const float width = options.width.value_or(sp.slider_width);
    // The number's room: the wider of the two ends, as no value in between is wider.
    float number_room = 0;
    // Measuring the ends of the range, and not the current value, keeps the rail's length steady
    // while the number changes.
    if (options.show_value) {
        for (const float end : {min, max}) {
            const GalleyRef g = layout_widget_text(ui, slider_text(end, options), TextStyle::Body);
            number_room = std::max(number_room, text_size(*g).x);
        }
        number_room += sp.item_spacing.x;
    }
    const Vec2 size{width, sp.interact_size.y};
    ValueResponse r{ui.allocate_response(size, Sense::click_and_drag())};
    // The rail's ends are set in by the handle's radius so that the circle stays within the
    // rectangle at rest. At a height of 20 the radius is 8. If the number leaves no room, the rail
    // shrinks to a single point instead of turning negative.
    const float radius = size.y / 2.5f;
    const float rail_min = r.rect.min.x + radius;
    const float rail_max = std::max(rail_min, r.rect.max.x - number_room - radius);
    const float before = value;
    const float span = max - min;

    // A rail of no length is left out, which also avoids dividing by zero. On a rail from 100 to
    // 200, a pointer at 150 gives half the span; beyond the ends the value stops at `min` or
    // `max`. A reversed range works too, with a negative span.
    if (r.interact_pointer_pos && rail_max > rail_min) {
        const float t = (r.interact_pointer_pos->x - rail_min) / (rail_max - rail_min);
        value = min + std::clamp(t, 0.0f, 1.0f) * span;
    }
    if (r.has_focus) {
        Events& events = ui.ctx().input().events;
        // Without a step, a key press moves by a hundredth of the span. That is negative for a
        // reversed range, so the right arrow still goes towards `max`. The loops take several
        // presses that arrived in one frame.
        const float step = options.step.value_or(span / 100);
        while (events.consume_key({}, Key::ArrowRight)) value += step;
        while (events.consume_key({}, Key::ArrowLeft)) value -= step;
    }
    // Only what the user does is held within the range and to the steps; a value set elsewhere
    // stays as it is.
    if (value != before) value = snapped(value, min, max, options);
    // Compared after snapping, so a small drag that falls back to the old step does not count as a
    // change.
    r.changed = value != before;
    if (!ui.is_visible(r.rect)) return r;

    const WidgetVisuals& v = ui.style().interact(r.enabled, r.hovered, r.held || r.dragged);
    // A value set elsewhere may lie outside the range; the handle then stands at the nearer end.
    // An empty range puts it at the left.
    const float t = span == 0 ? 0 : std::clamp((value - min) / span, 0.0f, 1.0f);
    const float x = rail_min + t * (rail_max - rail_min);
    const float cy = r.rect.center().y;
    const float rail_half = std::max(2.0f, size.y / 8);
    // The rail is drawn one radius past the handle's travel at both ends, so that the handle rests
    // on it there.
    const Rect rail{{r.rect.min.x, cy - rail_half}, {rail_max + radius, cy + rail_half}};
    const WidgetVisuals& rest = ui.visuals().widgets.inactive;
    ui.painter().rect_filled(rail, Rounding::same(rail_half), rest.bg_fill);
    ui.painter().rect_stroke(rail, Rounding::same(rail_half),
                             ui.visuals().widgets.noninteractive.bg_stroke);
    // The filled part ends at the handle's centre; the circle painted afterwards covers that edge.
    ui.painter().rect_filled({rail.min, {x, rail.max.y}}, Rounding::same(rail_half),
                             ui.visuals().selection.bg_fill);
    ui.painter().circle_filled({x, cy}, radius + v.expansion, v.bg_fill);
    ui.painter().circle_stroke({x, cy}, radius + v.expansion, v.fg_stroke);
    if (options.show_value) {
        const GalleyRef number =
            layout_widget_text(ui, slider_text(value, options), TextStyle::Body);
        const Vec2 box = text_size(*number);
        // Set against the right edge, in the room kept free of the rail.
        paint_galley(ui, *number, {r.rect.max.x - box.x, cy - box.y / 2},
                     text_color(ui, ui.visuals().widgets.noninteractive, r.enabled));
    }
    return r;
}

// [SECTION] Drop-down

Response combo_box(Ui& ui, std::string_view id_salt, const WidgetText& selected, float width,
                   FunctionRef<void(Ui&)> content) {
    Context& ctx = ui.ctx();
    const Spacing& sp = ui.spacing();
    // Both ids come from the salt alone, not from the place in the ui. Two boxes with the same
    // salt would share their id and their pop-up, so the salt has to be unique.
    const Id id = Id::make("gui.combo", id_salt);
    const Id popup_id = combo_popup_id(id_salt);
    const float arrow = sp.icon_width;
    const float height = sp.interact_size.y;
    // For a width of 120, padding of 8, an arrow of 16 and a spacing of 4, the text gets 84. The
    // floor of 0 serves a box narrower than its own trimmings.
    const float text_room =
        std::max(0.0f, width - 2 * sp.button_padding.x - arrow - sp.icon_spacing);
    const GalleyRef galley = layout_widget_text(ui, selected, TextStyle::Button, text_room, 1);
    const Vec2 text_box = text_size(*galley);

    const Rect rect =
        ui.allocate_space({width, std::max(height, text_box.y + 2 * sp.button_padding.y)});
    const Response r = ui.interact(rect, id, Sense::clickable());
    // Done before `open` is read, so the box takes on its open look in the frame of the click.
    if (r.clicked) toggle_popup(ctx, popup_id);
    const bool open = is_popup_open(ctx, popup_id);

    if (ui.is_visible(r.rect)) {
        const WidgetVisuals& v =
            open ? ui.visuals().widgets.open : ui.style().interact(r.enabled, r.hovered, r.held);
        const Rect frame = r.rect.expand(v.expansion);
        ui.painter().rect_filled(frame, Rounding::same(v.rounding), v.button_fill);
        ui.painter().rect_stroke(frame, Rounding::same(v.rounding), v.bg_stroke);
        const Color color = text_color(ui, v, r.enabled);
        // Clipped to the box, so that text which is still too wide cannot run over its neighbours.
        const Painter inside = ui.painter().with_clip(r.rect);
        text_engine(ctx).paint(
            inside, *galley,
            {r.rect.min.x + sp.button_padding.x, r.rect.center().y - text_box.y / 2}, color);
        // A triangle pointing down: an arrow room of 20 gives `s` as 6, so it is 12 wide and 6
        // high around `c`.
        const float s = arrow * 0.3f;
        const Vec2 c{r.rect.max.x - sp.button_padding.x - arrow / 2, r.rect.center().y};
        const Vec2 points[] = {{c.x - s, c.y - s / 2}, {c.x + s, c.y - s / 2}, {c.x, c.y + s / 2}};
        ui.painter().convex_polygon(points, color, {});
    }

    // Called outside the visibility test, so an open list does not depend on its box being in
    // view. A click on an entry closes the list as well.
    popup_for(ui, popup_id, r, {.close = PopupClose::OnAnyClick}, [&](Ui& inner) {
        const ScrollOutput list =
            ScrollArea{.max_height = sp.combo_height}
                .salt(popup_id.with("list"))
                .show(inner, [&](Ui& rows) {
                    rows.with_layout(Layout::top_down().with_cross_justify(), content);
                });
        // The list's viewport is only as wide as the room it had: an entry wider than the box
        // widens the pop-up instead, which lays the list out at that width in the next frame.
        inner.set_min_width(list.content_size.x);
    });
    return r;
}

Id combo_popup_id(std::string_view id_salt) {
    // The prefix differs from the box's own, so the two ids stay apart for the same salt.
    return Id::make("gui.combo.popup", id_salt);
}

// [SECTION] Colour picker

Hsv to_hsv(Color c) {
    const float r = c.r / 255.0f;
    const float g = c.g / 255.0f;
    const float b = c.b / 255.0f;
    const float hi = std::max({r, g, b});
    const float lo = std::min({r, g, b});
    const float d = hi - lo;
    // The hue is in degrees from 0 up to 360, the other two from 0 to 1. Black would divide by
    // zero and gets saturation 0; greys have no spread between the channels and keep hue 0.
    Hsv out{0, hi == 0 ? 0 : d / hi, hi};
    if (d > 0) {
        float h = 0;
        if (hi == r) {
            // Negative when blue exceeds green, as `std::fmod` keeps the sign. For 255, 0, 128 it
            // is about -0.5, or -30 degrees, which becomes 330 below.
            h = std::fmod((g - b) / d, 6.0f);
        } else if (hi == g) {
            h = (b - r) / d + 2;
        } else {
            h = (r - g) / d + 4;
        }
        out.h = h * 60;
        if (out.h < 0) out.h += 360;
    }
    return out;
}

Color from_hsv(Hsv hsv) {
    // Any hue is brought into one turn, negative ones included: -30 becomes 330, then 5.5 sixths,
    // and 360 becomes 0.
    const float h = std::fmod(std::fmod(hsv.h, 360.0f) + 360.0f, 360.0f) / 60;
    // `c` is the strongest channel above the common base `m`, and `x` the one rising or falling
    // within the sixth. Hue 90 at full saturation and value gives `h` 1.5, `c` 1, `x` 0.5 and `m`
    // 0, which is 128, 255, 0.
    const float c = hsv.v * hsv.s;
    const float x = c * (1 - std::fabs(std::fmod(h, 2.0f) - 1));
    const float m = hsv.v - c;
    float r = 0, g = 0, b = 0;
    switch (static_cast<int>(h)) {
        case 0:
            r = c, g = x;
            break;
        case 1:
            r = x, g = c;
            break;
        case 2:
            g = c, b = x;
            break;
        case 3:
            g = x, b = c;
            break;
        case 4:
            r = x, b = c;
            break;
        default:
            r = c, b = x;
            break;
    }
    auto channel = [m](float v) {
        // The clamp keeps out-of-range input from wrapping in the cast to eight bits.
        return static_cast<std::uint8_t>(std::lround(std::clamp(v + m, 0.0f, 1.0f) * 255));
    };
    return Color::rgb(channel(r), channel(g), channel(b));
}

namespace {

// The picker's own memory of the hue and saturation, which a grey or black colour loses.
struct PickerState {
    Hsv hsv;
    // The colour the picker last left with the caller; another one there means it was set
    // elsewhere.
    Color shown;
    bool known = false;
};

}  // namespace

ValueResponse color_picker_rgb(Ui& ui, Color& color) {
    Context& ctx = ui.ctx();
    const Spacing& sp = ui.spacing();
    const Id id = ui.next_auto_id();
    PickerState& state = ctx.memory<PickerState>(id);
    // Converts anew just when the caller's colour is not the one last shown. After a drag down to
    // black, the conversion would give hue 0; the kept state still has the hue and saturation
    // chosen before.
    if (!state.known || state.shown != color) state = {to_hsv(color), color, true};
    Hsv hsv = state.hsv;

    const float side = sp.slider_width * 2;
    const float bar = sp.interact_size.y;
    ValueResponse result;
    ui.vertical([&](Ui& col) {
        const Response square =
            col.allocate_response({side, side}, Sense::click_and_drag(), id.with("sv"));
        const bool on_square = square.interact_pointer_pos.has_value();
        if (on_square) {
            // Saturation grows to the right and value falls downwards: with a side of 200, a
            // pointer at 50, 50 gives 0.25 and 0.75. A drag beyond the square stays at its edge.
            const Vec2 p = *square.interact_pointer_pos - square.rect.min;
            hsv.s = std::clamp(p.x / side, 0.0f, 1.0f);
            hsv.v = 1 - std::clamp(p.y / side, 0.0f, 1.0f);
        }
        const Response hue =
            col.allocate_response({side, bar}, Sense::click_and_drag(), id.with("hue"));
        const bool on_hue = hue.interact_pointer_pos.has_value();
        if (on_hue) {
            // Stops just short of a full turn, at about 359.96, since 360 would wrap round to hue
            // 0.
            hsv.h =
                std::clamp((hue.interact_pointer_pos->x - hue.rect.min.x) / side, 0.0f, 0.9999f) *
                360;
        }
        const Rect sample = col.allocate_space({side, bar});

        // Computed after both areas have been read, so that everything painted below shows this
        // frame's choice.
        const Color picked = from_hsv(hsv);
        const Painter painter = col.painter();
        const Color pure = from_hsv({hsv.h, 1, 1});
        // Two layers make the square: white to the pure hue from left to right, then transparent
        // to black from top to bottom. The dark layer has to come second, as it dims the first.
        painter.gradient_rect(square.rect, Color::white(), pure, Color::white(), pure);
        painter.gradient_rect(square.rect, Color::transparent(), Color::transparent(),
                              Color::black(), Color::black());
        const Vec2 marker{square.rect.min.x + hsv.s * side, square.rect.min.y + (1 - hsv.v) * side};
        // Dark on bright colours and light on dark ones, so that the ring stands out.
        const Color ring = hsv.v > 0.5f ? Color::black() : Color::white();
        painter.circle_stroke(marker, 4, {1.5f, ring});

        // Between neighbouring multiples of 60 degrees a single channel changes, and in a straight
        // line, so six plain gradients show the hues. The last one ends at 360, which is red
        // again.
        for (int k = 0; k < 6; ++k) {
            const float x0 = hue.rect.min.x + side * k / 6;
            const float x1 = hue.rect.min.x + side * (k + 1) / 6;
            const Color a = from_hsv({60.0f * k, 1, 1});
            const Color b = from_hsv({60.0f * (k + 1), 1, 1});
            painter.gradient_rect({{x0, hue.rect.min.y}, {x1, hue.rect.max.y}}, a, b, a, b);
        }
        const float hx = hue.rect.min.x + hsv.h / 360 * side;
        painter.rect_stroke({{hx - 2, hue.rect.min.y}, {hx + 2, hue.rect.max.y}}, Rounding::same(1),
                            {1.5f, ui.visuals().text()});
        painter.rect_filled(sample, Rounding::same(ui.visuals().widgets.inactive.rounding), picked);
        painter.rect_stroke(sample, Rounding::same(ui.visuals().widgets.inactive.rounding),
                            ui.visuals().widgets.noninteractive.bg_stroke);

        // With the pointer on neither area, the response is the square's.
        result = ValueResponse{on_hue ? hue : square};
        // The pointer test keeps rounding in the conversion from altering a colour nobody touched.
        // Moving the hue of a grey leaves `picked` the same, so no change is reported, yet the new
        // hue is remembered below.
        if ((on_square || on_hue) && picked != color) {
            color = picked;
            result.changed = true;
        }
    });
    // Has to follow the assignment to `color`: a stale `shown` would make the next frame convert
    // anew and lose the hue of a grey.
    state = {hsv, color, true};
    return result;
}

// [SECTION] Image

Response image(Ui& ui, TextureId texture, Vec2 size, const ImageOptions& options) {
    // The size is the caller's and is not checked against the texture, so keeping its proportions
    // is up to the caller.
    const Response r = ui.allocate_response(size, options.sense);
    if (ui.is_visible(r.rect)) {
        ui.painter().image(texture, r.rect, options.uv, options.tint, options.rounding);
    }
    return r;
}

}  // namespace gui
