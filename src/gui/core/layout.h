// Layout regions: a `Ui` is a rectangle of room in an area into which widgets are placed one
// after the other, top to bottom, left to right or right to left, optionally wrapping onto
// further rows. Each widget asks the region for space, gets its rectangle, registers it with
// the context and paints it; the region remembers what was used (`min_rect`), which is what a
// parent region allocates for a child and what an area sized by its content measures.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "gui/core/context.h"
#include "gui/core/function_ref.h"
#include "gui/core/style.h"

namespace gui {

enum class Align { Min, Center, Max };

enum class Direction { TopDown, LeftToRight, RightToLeft };

struct Layout {
    Direction main = Direction::TopDown;
    Align cross = Align::Min;    // where an item sits across the main direction
    bool cross_justify = false;  // items take the whole extent across the main direction
    bool wrap = false;           // rows continue below when the width runs out

    static constexpr Layout top_down(Align cross = Align::Min) {
        return {Direction::TopDown, cross};
    }
    static constexpr Layout left_to_right(Align cross = Align::Center) {
        return {Direction::LeftToRight, cross};
    }
    static constexpr Layout right_to_left(Align cross = Align::Center) {
        return {Direction::RightToLeft, cross};
    }
    constexpr Layout with_wrap(bool on = true) const {
        Layout l = *this;
        l.wrap = on;
        return l;
    }
    constexpr Layout with_cross_justify(bool on = true) const {
        Layout l = *this;
        l.cross_justify = on;
        return l;
    }
    constexpr bool horizontal() const { return main != Direction::TopDown; }
};

// Where an enclosing scroll area collects the requests of its content to show a rectangle.
struct ScrollRequest {
    Rect rect;
    std::optional<Align> align;  // none: scroll as little as makes it visible
};
struct ScrollTarget {
    std::optional<ScrollRequest> x;
    std::optional<ScrollRequest> y;
};

class Ui {
public:
    // A region at `max_rect` in the area `area` (the one open in the context), painting with
    // `painter`, whose clip it keeps.
    Ui(Context& ctx, Id area, Id id, Painter painter, Rect max_rect, Layout layout = {});

    Context& ctx() const { return *ctx_; }
    Id id() const { return id_; }
    Id area() const { return area_; }
    // An id unique to this region for a caller's key.
    template <class Key>
    Id make_id(const Key& key) const {
        return id_.with(key);
    }
    Id next_auto_id() { return id_.with("auto").with(auto_count_++); }

    const Style& style() const { return *style_; }
    const std::shared_ptr<const Style>& style_ptr() const { return style_; }
    // This region's own copy, shared with nothing else from now on.
    Style& style_mut();
    void set_style(std::shared_ptr<const Style> style) {
        style_ = std::move(style);
        owned_style_.reset();
    }
    const Visuals& visuals() const { return style_->visuals; }
    const Spacing& spacing() const { return style_->spacing; }

    Painter painter() const { return painter_; }
    Rect clip_rect() const { return painter_.clip_rect(); }
    void set_clip_rect(Rect clip);

    const Layout& layout() const { return layout_; }
    Rect max_rect() const { return max_rect_; }
    Rect min_rect() const { return min_rect_; }
    // The room left for the next item: the rest of the column, or the rest of the row.
    Rect available_rect() const;
    Vec2 available_size() const { return available_rect().size(); }
    float available_width() const { return available_rect().width(); }
    float available_height() const { return available_rect().height(); }

    void set_min_width(float width);
    void set_max_width(float width);
    void set_width(float width);
    void set_min_height(float height);
    void set_max_height(float height);
    void set_height(float height);

    // Whether labels wrap at the room left by default (not in pop-ups sized by their content).
    bool wrap_text() const { return wrap_text_; }
    void set_wrap_text(bool wrap) { wrap_text_ = wrap; }

    bool enabled() const { return enabled_; }
    // Disabling is for the rest of this region and its children; it cannot be undone here.
    void disable() { enabled_ = false; }

    // [Allocation]
    // Space for an item of `size`; wraps first in a wrapping row that has no room.
    Rect allocate_space(Vec2 size);
    Response allocate_response(Vec2 size, Sense sense);
    Response allocate_response(Vec2 size, Sense sense, Id id);
    // Marks `rect` as used and moves past it.
    Response allocate_rect(Rect rect, Sense sense);
    Response allocate_rect(Rect rect, Sense sense, Id id);
    void advance_past(Rect used);
    void add_space(float amount);
    // Registers a widget's rectangle as seen through this region's clip.
    Response interact(Rect rect, Id id, Sense sense);
    bool is_visible(Rect rect) const { return clip_rect().intersects(rect); }

    // [Child regions]
    // A child at `max_rect`, clipped to it and to this region's clip; it uses no room here.
    Ui child_at(Rect max_rect, Layout layout);
    // A child over the room left for the next item; `allocate_child` then moves past it.
    Ui child_in_available(Layout layout, float initial_height = 0);
    void allocate_child(const Ui& child);

    template <class F>
    decltype(auto) with_layout(Layout layout, F&& f) {
        return run_child(child_in_available(layout), std::forward<F>(f));
    }
    // A row one interactive widget high, items centred; right to left in a right-to-left region.
    template <class F>
    decltype(auto) horizontal(F&& f) {
        return run_child(child_in_available(row_layout(false), spacing().interact_size.y),
                         std::forward<F>(f));
    }
    template <class F>
    decltype(auto) horizontal_wrapped(F&& f) {
        return run_child(child_in_available(row_layout(true), spacing().interact_size.y),
                         std::forward<F>(f));
    }
    // A row as tall as its tallest item was in the frame before (one interactive widget high at
    // least), so that a label placed before a taller field centres on the field too; clicks,
    // too, land where the frame before put each item. The row keeps what it measured under
    // `key`, which rows coming and going before it leave alone, and gives it its own ids.
    template <class F>
    decltype(auto) horizontal_centred(Id key, F&& f) {
        return run_child(kept_row(key, row_layout(false)), std::forward<F>(f));
    }
    template <class F>
    decltype(auto) horizontal_wrapped_centred(Id key, F&& f) {
        return run_child(kept_row(key, row_layout(true)), std::forward<F>(f));
    }
    template <class F>
    decltype(auto) horizontal_top(F&& f) {
        Layout l = row_layout(false);
        l.cross = Align::Min;
        return run_child(child_in_available(l, spacing().interact_size.y), std::forward<F>(f));
    }
    template <class F>
    decltype(auto) vertical(F&& f) {
        return run_child(child_in_available(Layout::top_down()), std::forward<F>(f));
    }
    // A column in a centred row, centred across it by the heights both had in the frame before.
    template <class F>
    decltype(auto) vertical_centred(F&& f) {
        return run_child(centred_column(), std::forward<F>(f));
    }
    // A top-down child whose ids come from `id` alone, not from the children before it: what
    // it holds keeps its ids when content above it is skipped in some frames.
    template <class F>
    decltype(auto) with_id(Id id, F&& f) {
        Ui child = child_in_available(Layout::top_down());
        child.id_ = id;
        return run_child(std::move(child), std::forward<F>(f));
    }
    // A child with the same layout, for style or enabled changes that end with it.
    template <class F>
    decltype(auto) scope(F&& f) {
        Layout l = layout_;
        l.wrap = false;
        return run_child(child_in_available(l), std::forward<F>(f));
    }

    // [Scrolling] Asks the enclosing scroll area to bring `rect` into view.
    void scroll_to_rect(Rect rect, std::optional<Align> align = std::nullopt);
    void set_scroll_target(ScrollTarget* target) { scroll_target_ = target; }
    ScrollTarget* scroll_target() const { return scroll_target_; }

private:
    Ui(Context& ctx, Id area, Id id, Painter painter, Rect max_rect, Layout layout,
       std::shared_ptr<const Style> style);
    // The rectangle an item of `size` is placed in, before alignment across the direction.
    Rect next_frame(Vec2 size);
    Rect align_in_frame(Rect frame, Vec2 size) const;
    void new_row();
    float row_frame_height() const;
    Layout row_layout(bool wrap) const;
    Ui make_child(Rect max_rect, Layout layout, Rect clip);

    // What a row or a centred column measured of its items, for the next frame to place by.
    struct KeptHeight {
        float height = 0;
    };
    Id next_child_id() const;
    Ui kept_row(Id key, Layout layout);
    Ui centred_column();
    // The height this region keeps for the next frame: a row's tallest first-row item, a
    // column's items from the first to the last.
    float measured_height() const;
    void keep_measured_height() const;
    void note_item(Rect item);
    bool placed_anything() const { return placed_.min.y <= placed_.max.y; }
    void move_past(Rect used);
    template <class F>
    decltype(auto) run_child(Ui child, F&& f) {
        if constexpr (std::is_void_v<std::invoke_result_t<F, Ui&>>) {
            f(child);
            allocate_child(child);
        } else {
            decltype(auto) result = f(child);
            allocate_child(child);
            return result;
        }
    }

    Context* ctx_;
    Id area_;
    Id id_;
    Painter painter_;
    std::shared_ptr<const Style> style_;
    std::shared_ptr<Style> owned_style_;  // this region's own copy, once it changed its style
    Layout layout_;
    Rect max_rect_;
    Rect min_rect_;
    // How far down the room reaches, beyond the height of a row: where a column opened in a
    // row may grow to.
    float room_bottom_ = 0;
    Vec2 cursor_;           // top-left (left to right, top down) or top-right (right to left)
    float row_top_ = 0;     // top of the current row of a horizontal region
    float row_height_ = 0;  // tallest item of the current row, with its frame
    // The items as they were placed, without the frames a row gives them; a row's tallest
    // item of its first row.
    Rect placed_ = Rect::nothing();
    float first_row_tallest_ = 0;
    KeptHeight* kept_ = nullptr;  // where this region keeps its measure for the next frame
    int row_ = 0;
    bool row_empty_ = true;
    bool enabled_ = true;
    bool wrap_text_ = true;
    int auto_count_ = 0;
    int child_count_ = 0;
    ScrollTarget* scroll_target_ = nullptr;
};

// An area of the context holding one top-down region; the region's room reaches from the
// area's corner to the screen's far corner unless the options give the area a size. Returns
// the area's rectangle as its content made it.
Rect show_area(Context& ctx, Id id, const AreaOptions& options, FunctionRef<void(Ui&)> content);

// The rectangle of `size` placed inside `frame` by alignment on both axes.
Rect align_rect(Rect frame, Vec2 size, Align x, Align y);

}  // namespace gui
