/*
 * Gives ready-made looks for windows, pop-ups and groups, and lays content out inside a frame
 * whose size follows from that content. A call takes the free room of the parent, cuts the margins
 * off, runs the content in a child region and measures what it used. The background is then
 * painted into the underlay opened beforehand, and the parent advances past the whole.
 */
#include "gui/core/layout_frame.h"

namespace gui {

Frame Frame::window(const Style& style) {
    const Visuals& v = style.visuals;
    return {.inner_margin =
                Margin::symmetric(style.spacing.window_margin.x, style.spacing.window_margin.y),
            .fill = v.window_fill,
            .stroke = v.window_stroke,
            .rounding = Rounding::same(v.window_rounding),
            .shadow = v.window_shadow};
}

Frame Frame::popup(const Style& style) {
    const Visuals& v = style.visuals;
    return {
        .inner_margin = Margin::symmetric(style.spacing.menu_margin.x, style.spacing.menu_margin.y),
        .fill = v.window_fill,
        .stroke = v.window_stroke,
        .rounding = Rounding::same(v.menu_rounding),
        .shadow = v.popup_shadow};
}

Frame Frame::group(const Style& style) {
    const WidgetVisuals& w = style.visuals.widgets.noninteractive;
    return {.inner_margin = Margin::same(6),
            .stroke = w.bg_stroke,
            .rounding = Rounding::same(w.rounding)};
}

void Frame::paint(const Painter& painter, Rect rect) const {
    // The shadow goes first because the fill and the outline must cover it.
    if (!shadow.color.is_transparent()) {
        painter.shadow(rect.translate(shadow.offset), rounding, shadow.blur, shadow.color);
    }
    painter.rect_filled(rect, rounding, fill);
    painter.rect_stroke(rect, rounding, stroke);
}

Rect Frame::show(Ui& ui, FunctionRef<void(Ui&)> content) const {
    const Rect room = ui.available_rect();
    return show_at(ui, room.min, content);
}

Rect Frame::show_at(Ui& ui, Vec2 origin, FunctionRef<void(Ui&)> content) const {
    const Rect room = ui.available_rect();
    const Vec2 inner_origin = origin + outer_margin.left_top() + inner_margin.left_top();
    const Vec2 margins = outer_margin.sum() + inner_margin.sum();
    // The content may use what remains up to the room's far edge. With the room ending at x 200,
    // origin 10 and 10 points of margin on each side, the content starts at 20 and is 170 wide.
    // Margins larger than the room give a size of zero, not a negative one.
    const Vec2 inner_size{std::max(0.0f, room.max.x - origin.x - margins.x),
                          std::max(0.0f, room.max.y - origin.y - margins.y)};
    Ui inner = ui.child_at(Rect::from_size(inner_origin, inner_size), ui.layout());
    inner.set_clip_rect(ui.clip_rect());

    // The underlay has to open before the content runs, since only what is painted after this
    // point lies in front of the background.
    Underlay background = ui.painter().underlay();
    content(inner);
    const Rect used = inner.min_rect();
    const Rect frame_rect{{used.min.x - inner_margin.left, used.min.y - inner_margin.top},
                          {used.max.x + inner_margin.right, used.max.y + inner_margin.bottom}};
    background.paint_beneath([&] { paint(ui.painter(), frame_rect); });

    // The parent advances past the outer margin too, while the caller gets the rectangle that was
    // painted, without it.
    const Rect outer{
        {frame_rect.min.x - outer_margin.left, frame_rect.min.y - outer_margin.top},
        {frame_rect.max.x + outer_margin.right, frame_rect.max.y + outer_margin.bottom}};
    ui.advance_past(outer);
    return frame_rect;
}

}  // namespace gui
