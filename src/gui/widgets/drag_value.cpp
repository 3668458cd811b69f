/*
 * Shows a number in a button-like frame and changes it while the pointer drags across. Each frame
 * measures the widget, takes the drag, updates the value and only then paints. The unrounded sum
 * is kept in the context's memory under the widget's id, and the caller's value is derived from it
 * by rounding and clamping.
 */
#include "gui/widgets/drag_value.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

namespace gui {

namespace {

// The unrounded value of the drag under way.
struct DragMemory {
    double exact = 0;
};

std::string number_text(double value, int decimals) {
    return fmt::format("{:.{}f}", value, std::max(decimals, 0));
}

// 1.26 with one decimal becomes 12.6, then 13, then 1.3. Negative decimals count as 0.
double rounded(double value, int decimals) {
    const double scale = std::pow(10.0, std::max(decimals, 0));
    return std::round(value * scale) / scale;
}

// The room of the widest number the bounds allow, so that the widget keeps its size while its
// value changes; the current value's own room when a bound is open.
float number_room(Ui& ui, double value, const DragValueOptions& o) {
    const auto width = [&](double v) {
        return text_size(*layout_widget_text(ui, number_text(v, o.decimals), TextStyle::Button)).x;
    };
    if (std::isfinite(o.min) && std::isfinite(o.max)) return std::max(width(o.min), width(o.max));
    return width(value);
}

}  // namespace

ValueResponse drag_value(Ui& ui, double& value, const DragValueOptions& options) {
    Context& ctx = ui.ctx();
    const Spacing& sp = ui.spacing();
    const float room = number_room(ui, value, options);
    const GalleyRef sample =
        layout_widget_text(ui, number_text(value, options.decimals), TextStyle::Button);
    Vec2 size{room + 2 * sp.button_padding.x,
              std::max(text_size(*sample).y + 2 * sp.button_padding.y, sp.interact_size.y)};
    size.x = std::max(size.x, options.min_size.x);
    size.y = std::max(size.y, options.min_size.y);

    ValueResponse r{ui.allocate_response(size, Sense::click_and_drag())};
    const double before = value;
    if (r.dragged) {
        DragMemory& drag = ctx.memory<DragMemory>(r.id);
        // Starts from the caller's value, so that no fraction is left over from an earlier drag.
        if (r.drag_started) drag.exact = value;
        // Clamping the sum as well means that a drag beyond a bound gathers nothing, and turning
        // back moves the value at once. The inner `max` keeps the range valid for `std::clamp`
        // when the bounds are crossed; the minimum then wins.
        drag.exact = std::clamp(drag.exact + r.drag_delta.x * options.speed, options.min,
                                std::max(options.min, options.max));
        // With a speed of 0.25 and no decimals, one point from 0 gives 0.25 and shows 0; the
        // second gives 0.5 and shows 1. Rounding can step over a bound, 2.5 becoming 3 with a
        // maximum of 2.5, hence the second clamp.
        value = std::clamp(rounded(drag.exact, options.decimals), options.min,
                           std::max(options.min, options.max));
    }
    r.changed = value != before;
    if (r.hovered || r.dragged) ctx.set_cursor(CursorShape::ResizeHorizontal);
    // Leaves only after the drag was handled, so the value still follows when the widget is out of
    // view.
    if (!ui.is_visible(r.rect)) return r;

    const WidgetVisuals& v = ui.style().interact(r.enabled, r.hovered, r.held || r.dragged);
    const Rect frame = r.rect.expand(v.expansion);
    ui.painter().rect_filled(frame, Rounding::same(v.rounding), v.button_fill);
    ui.painter().rect_stroke(frame, Rounding::same(v.rounding), v.bg_stroke);
    // The sample was laid out before the drag, so it is out of date once the value has changed.
    const GalleyRef shown =
        r.changed ? layout_widget_text(ui, number_text(value, options.decimals), TextStyle::Button)
                  : sample;
    const Vec2 box = text_size(*shown);
    const Color color = r.enabled ? v.fg_stroke.color : ui.visuals().weak_text();
    paint_galley(ui, *shown, r.rect.center() - box / 2, color);
    return r;
}

}  // namespace gui
