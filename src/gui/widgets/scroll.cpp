/*
 * Shows content through a clipped viewport, shifted by an offset that is kept under the area's id
 * between frames. Content is laid out first, at the stored offset, and only then measured; wheel,
 * reveal requests and bar drags change the offset after that, and clamping comes last. Such
 * changes therefore become visible in the next frame, which they request. The row variants take
 * the same path but lay out only the rows that meet the clip rectangle, while reserving the height
 * of all of them.
 */
#include "gui/widgets/scroll.h"

#include <algorithm>
#include <cmath>

namespace gui {

namespace {

// The sizes are those measured in the previous frame; they decide whether bars need room before
// this frame's content can be measured.
struct ScrollState {
    Vec2 offset;
    Vec2 content_size;
    Vec2 view_size;
    float grab[2] = {0, 0};  // where on the handle the pointer holds it
};

// Axis 0 is x and any other value y. This one gives a reference to write through, while `along`
// only reads.
float& axis(Vec2& v, int a) {
    return a == 0 ? v.x : v.y;
}
float along(const Vec2& v, int a) {
    return a == 0 ? v.x : v.y;
}

// A salted id depends only on the enclosing area and the salt, so two scroll areas with the same
// salt in one area share their state. Without a salt the id draws on the automatic ids of `ui`.
Id area_id(Ui& ui, const std::optional<Id>& salt) {
    return salt ? Id::make("gui.scroll").with(ui.area()).with(*salt)
                : ui.make_id("gui.scroll").with(ui.next_auto_id());
}

// How far the offset moves along axis `a` to bring `request` into `viewport`.
float reveal_delta(const ScrollRequest& request, Rect viewport, int a) {
    const float lo = along(request.rect.min, a);
    const float hi = along(request.rect.max, a);
    const float view_lo = along(viewport.min, a);
    const float view_hi = along(viewport.max, a);
    // An explicit alignment moves the view even if the request is already fully visible; without
    // one, the view moves only as far as needed.
    if (request.align) {
        switch (*request.align) {
            case Align::Min:
                return lo - view_lo;
            case Align::Center:
                return (lo + hi) / 2 - (view_lo + view_hi) / 2;
            case Align::Max:
                return hi - view_hi;
        }
    }
    if (lo < view_lo) return lo - view_lo;
    // For a view of 0 to 100, a request at 120 to 150 moves by 50, just enough to show its end.
    // One at 120 to 300 does not fit, so it moves by 120 rather than 200 and its start stays in
    // sight.
    if (hi > view_hi) return std::min(hi - view_hi, lo - view_lo);
    return 0;
}

// The wheel moves the content with it: turned away from the user (positive y) the content
// comes down and what lies above shows, so the offset shrinks. Shift turns the vertical wheel
// sideways, and so does a horizontal-only area that can move (one whose content fits leaves the
// wheel to the areas around it). What an area uses is taken from the frame's scroll, so an area
// around it does not scroll as well.
void scroll_with_wheel(Context& ctx, const ScrollArea& options, ScrollState& state,
                       Vec2 content_size, Vec2 view_size) {
    Vec2& wheel = ctx.input().smooth_scroll;
    const bool moves_across = content_size.x > view_size.x;
    const bool sideways = (!options.vertical && moves_across) || ctx.input().modifiers.shift;
    // Swaps only when there is no sideways motion already, so a device that reports both axes
    // keeps them. A wheel of {0, -30} becomes {-30, 0} and moves the x offset by +30.
    if (options.horizontal && sideways && wheel.x == 0) std::swap(wheel.x, wheel.y);
    for (int a = 0; a < 2; ++a) {
        const bool scrolls = a == 0 ? options.horizontal : options.vertical;
        if (!scrolls || along(content_size, a) <= along(view_size, a) || along(wheel, a) == 0)
            continue;
        axis(state.offset, a) -= along(wheel, a);
        // Writes to the shared input. A nested area runs inside the outer one's content and so
        // gets here first; it takes the wheel whenever its content overflows, even at the end of
        // its range.
        axis(wheel, a) = 0;
        ctx.request_repaint();
    }
}

// Lives for one `show_area` call and refers to that call's `ui` and state; a drag writes straight
// into the stored offset.
struct Bar {
    Ui& ui;
    Id id;
    ScrollState& state;
    Rect viewport;
    Vec2 content;
    bool area_hovered;

    void show(int a) {
        const float view = along(viewport.size(), a);
        const float total = along(content, a);
        // No bar when everything fits. A view without extent also stops here, before it can reach
        // the divisions below.
        if (total <= view || view <= 0) return;
        const ScrollStyle& sc = ui.spacing().scroll;

        // The strip that reacts to the pointer always has the full bar width, even while a
        // floating bar is painted thinner.
        Rect full = viewport;
        if (a == 1) {
            full.max.x = viewport.max.x - sc.bar_outer_margin;
            full.min.x = full.max.x - sc.bar_width;
        } else {
            full.max.y = viewport.max.y - sc.bar_outer_margin;
            full.min.y = full.max.y - sc.bar_width;
        }
        const Response bar =
            ui.interact(full, id.with(a == 0 ? "hbar" : "vbar"), Sense::click_and_drag());

        const float track_lo = along(viewport.min, a);
        const float max_offset = total - view;
        // The handle takes the same share of the track as the view does of the content. A view of
        // 200 over 800 gives a handle of 50, 150 of travel and a largest offset of 600, so an
        // offset of 300 puts the handle at 75.
        const float handle_len = std::clamp(view * view / total, sc.handle_min_length, view);
        const float room = view - handle_len;
        float& offset = axis(state.offset, a);
        const float handle_lo = track_lo + room * std::clamp(offset / max_offset, 0.0f, 1.0f);

        if (bar.pressed && bar.interact_pointer_pos) {
            const float p = along(*bar.interact_pointer_pos, a);
            const bool on_handle = p >= handle_lo && p <= handle_lo + handle_len;
            // A press on the handle keeps the grabbed point under the pointer, so the handle does
            // not jump; a press elsewhere on the track centres it there.
            state.grab[a] = on_handle ? p - handle_lo : handle_len / 2;
        }
        if (bar.interact_pointer_pos && room > 0) {
            const float lo = along(*bar.interact_pointer_pos, a) - state.grab[a];
            // Inverse of the handle position above. With a handle of 50 in a track of 200,
            // pressing the track at 100 gives a grab of 25 and a handle start of 75, hence half of
            // the largest offset.
            offset = std::clamp((lo - track_lo) / room, 0.0f, 1.0f) * max_offset;
            ui.ctx().request_repaint();
        }

        const bool interacting = bar.hovered || bar.held || bar.dragged;
        const float width = interacting || !sc.floating ? sc.bar_width : sc.floating_width;
        const float bg_opacity = interacting    ? sc.interact_background_opacity
                                 : area_hovered ? sc.active_background_opacity
                                                : sc.dormant_background_opacity;
        const float handle_opacity = interacting    ? sc.interact_handle_opacity
                                     : area_hovered ? sc.active_handle_opacity
                                                    : sc.dormant_handle_opacity;
        Rect track = full;
        if (a == 1) {
            // Moves only the inner edge, so a floating bar widens into the view while its outer
            // edge stays put.
            track.min.x = full.max.x - width;
        } else {
            track.min.y = full.max.y - width;
        }
        // Computed again because a drag may just have changed the offset; `handle_lo` still
        // describes the position before it.
        const float lo = track_lo + room * std::clamp(offset / max_offset, 0.0f, 1.0f);
        Rect handle = track;
        axis(handle.min, a) = lo;
        axis(handle.max, a) = lo + handle_len;

        const Visuals& v = ui.visuals();
        const Color handle_color =
            sc.foreground_color ? v.widgets.inactive.fg_stroke.color : v.widgets.inactive.bg_fill;
        const Color track_color = sc.foreground_color ? v.faint_bg : v.widgets.inactive.bg_fill;
        const Painter painter = ui.painter().with_clip(viewport);
        const Rounding round = Rounding::same(width / 2);
        painter.rect_filled(track, round, track_color.gamma_multiply(bg_opacity));
        painter.rect_filled(handle, round, handle_color.gamma_multiply(handle_opacity));
    }
};

ScrollOutput show_area(const ScrollArea& options, Ui& ui, Id id, FunctionRef<void(Ui&)> content) {
    Context& ctx = ui.ctx();
    ScrollState& state = ctx.memory<ScrollState>(id);
    // An offset given in the options replaces the stored one on every call that carries it. Axes
    // that do not scroll are held at zero, whatever was stored for them.
    if (options.offset) state.offset = *options.offset;
    if (!options.horizontal) state.offset.x = 0;
    if (!options.vertical) state.offset.y = 0;

    const Rect room = ui.available_rect();
    // Unbounded room has no usable limit, so the content size of the frame before stands in, which
    // is zero the first time.
    auto limit = [](float room_size, float max, float previous) {
        const float m = std::min(room_size, max);
        return std::isfinite(m) ? m : previous;
    };
    const Vec2 max_size{limit(room.width(), options.max_width, state.content_size.x),
                        limit(room.height(), options.max_height, state.content_size.y)};
    const Rect view_max = Rect::from_size(room.min, max_size);
    // Hovering is sensed over the largest view possible, since the final size is known only after
    // the content has run.
    const Response hover = ui.interact(view_max, id.with("viewport"), Sense::hover());

    // Bars that do not float take their room from the content while last frame needed them.
    const ScrollStyle& sc = ui.spacing().scroll;
    const float bar_room = sc.floating ? sc.floating_allocated_width
                                       : sc.bar_inner_margin + sc.bar_width + sc.bar_outer_margin;
    // Both sizes start at zero, so a first frame reserves no room for bars even if the content
    // then turns out to need one.
    const bool vertical_bar = options.vertical && state.content_size.y > state.view_size.y;
    const bool horizontal_bar = options.horizontal && state.content_size.x > state.view_size.x;
    // Scrolling shifts the content's start backwards: with the view at y 100 and an offset of 40,
    // the content begins at 60 and its first 40 points are clipped.
    const Vec2 origin = view_max.min - state.offset;
    constexpr float UNBOUNDED = std::numeric_limits<float>::infinity();
    // A scrolling axis gives the content endless room, so it reports its natural size; the other
    // axis is bounded by the view, less the room of the crossing bar.
    const Vec2 content_room{
        options.horizontal ? UNBOUNDED : max_size.x - (vertical_bar ? bar_room : 0),
        options.vertical ? UNBOUNDED : max_size.y - (horizontal_bar ? bar_room : 0)};
    Ui inner = ui.child_at(Rect::from_size(origin, content_room), Layout::top_down());
    inner.set_clip_rect(inner.clip_rect().intersect(view_max));
    ScrollTarget target;
    // Collects the reveal requests made by the content. The target is local to this call, so
    // `inner` must not be used beyond it.
    inner.set_scroll_target(&target);
    content(inner);

    // Measured from the shifted origin, so the size does not depend on how far the area is
    // scrolled.
    const Vec2 used = inner.min_rect().max - origin;
    const float room_below = options.vertical ? options.bottom_room : 0;
    const Vec2 content_size{std::max(0.0f, used.x), std::max(0.0f, used.y) + room_below};
    const Vec2 wanted{content_size.x + (vertical_bar ? bar_room : 0),
                      content_size.y + (horizontal_bar ? bar_room : 0)};
    const Vec2 view_size{options.shrink_width ? std::min(max_size.x, wanted.x) : max_size.x,
                         options.shrink_height ? std::min(max_size.y, wanted.y) : max_size.y};
    const Rect viewport = Rect::from_size(view_max.min, view_size);

    if (hover.hovered) scroll_with_wheel(ctx, options, state, content_size, view_size);
    const std::optional<ScrollRequest>* requests[2] = {&target.x, &target.y};
    Rect clear = viewport;
    // Leaves the extra bottom room out of the space that requests are brought into. With a view of
    // 0 to 300 and a bottom room of 40, a revealed item ends at 260 at the latest, if it fits.
    clear.max.y = std::max(clear.min.y, clear.max.y - room_below);
    for (int a = 0; a < 2; ++a) {
        const bool scrolls = a == 0 ? options.horizontal : options.vertical;
        if (!scrolls || !*requests[a]) continue;
        const float delta = reveal_delta(**requests[a], clear, a);
        if (delta == 0) continue;
        axis(state.offset, a) += delta;
        ctx.request_repaint();
    }

    // Bars come after the wheel and the requests, so a drag in the same frame has the last word on
    // the offset.
    Bar bar{ui, id, state, viewport, content_size, hover.hovered};
    if (options.vertical) bar.show(1);
    if (options.horizontal) bar.show(0);

    for (int a = 0; a < 2; ++a) {
        // The steps above may overshoot, and the content may have shrunk. With content of 500 in a
        // view of 200, an offset of 400 becomes 300; content that fits always returns to 0.
        const float max_offset = std::max(0.0f, along(content_size, a) - along(view_size, a));
        axis(state.offset, a) = std::clamp(along(state.offset, a), 0.0f, max_offset);
    }
    // In room without bounds along an axis the view takes the size the content had last frame:
    // content that changed size shows as it is only in the next frame, so ask for it (a table
    // shown for the first time would otherwise stay zero high until some input came).
    const bool follows_content = !std::isfinite(std::min(room.width(), options.max_width)) ||
                                 !std::isfinite(std::min(room.height(), options.max_height));
    if (follows_content && content_size != state.content_size) ctx.request_repaint();
    state.content_size = content_size;
    state.view_size = view_size;
    ui.advance_past(viewport);
    return {id, state.offset, content_size, viewport};
}

}  // namespace

ScrollArea& ScrollArea::salt(std::string_view s) {
    id_salt = Id::make("salt", s);
    return *this;
}

ScrollArea& ScrollArea::salt(Id id) {
    id_salt = id;
    return *this;
}

ScrollOutput ScrollArea::show(Ui& ui, FunctionRef<void(Ui&)> content) const {
    return show_area(*this, ui, area_id(ui, id_salt), content);
}

ScrollOutput ScrollArea::show_rows(Ui& ui, float row_height, std::size_t row_count,
                                   FunctionRef<void(Ui&, std::size_t, std::size_t)> rows) const {
    return show_area(*this, ui, area_id(ui, id_salt), [&](Ui& inner) {
        const float step = row_height + inner.spacing().item_spacing.y;
        const float top = inner.max_rect().min.y;
        const Rect visible = inner.clip_rect();
        const auto row_at = [&](float r) {
            // Clamped while still a float, because converting a negative or too large float to an
            // unsigned integer is undefined.
            return static_cast<std::size_t>(std::clamp(r, 0.0f, static_cast<float>(row_count)));
        };
        // With rows of 20 and a spacing of 4 the step is 24. Scrolled by 120 in a view of 200, the
        // first row is 5 and the end is 14, so rows 5 to 13 are laid out. Each row must really be
        // `row_height` high, or positions drift.
        const std::size_t first = row_at(std::floor((visible.min.y - top) / step));
        const std::size_t end = std::max(first, row_at(std::ceil((visible.max.y - top) / step)));
        inner.add_space(static_cast<float>(first) * step);
        if (first < end) rows(inner, first, end);
        // Claims the height of all rows, without the spacing after the last, so that the bar
        // reflects the full list: 100 steps of 24 give 2396.
        inner.set_min_height(static_cast<float>(row_count) * step - inner.spacing().item_spacing.y);
    });
}

ScrollOutput ScrollArea::show_rows(Ui& ui, std::span<const float> tops,
                                   FunctionRef<void(Ui&, std::size_t, std::size_t)> rows) const {
    return show_area(*this, ui, area_id(ui, id_salt), [&](Ui& inner) {
        // `tops` holds the start of each row and, as its last entry, the total height, so fewer
        // than two entries mean no rows. The values must ascend for the binary searches below.
        if (tops.size() < 2) return;
        const std::size_t count = tops.size() - 1;
        const float top = inner.max_rect().min.y;
        const Rect visible = inner.clip_rect();
        // The first row ending below the visible top, and the first starting below its bottom.
        const auto ends = tops.subspan(1);
        // For tops {0, 20, 50, 90} and a visible range of 25 to 60, the first end beyond 25 is
        // that of row 1, and no row starts at 60 or later, so the end is 3 and rows 1 and 2 are
        // shown.
        const std::size_t first = static_cast<std::size_t>(
            std::ranges::upper_bound(ends, visible.min.y - top) - ends.begin());
        const std::size_t end = std::max(
            first,
            static_cast<std::size_t>(
                std::ranges::lower_bound(tops.first(count), visible.max.y - top) - tops.begin()));
        if (first < end) {
            inner.add_space(tops[first]);
            rows(inner, first, end);
        }
        inner.set_min_height(tops.back());
    });
}

Vec2 scroll_offset(Context& ctx, Id id) {
    return ctx.memory<ScrollState>(id).offset;
}

// Stores the offset unclamped and requests no repaint; the next showing lays the content out at
// this value and only then limits it to the valid range.
void set_scroll_offset(Context& ctx, Id id, Vec2 offset) {
    ctx.memory<ScrollState>(id).offset = offset;
}

}  // namespace gui
