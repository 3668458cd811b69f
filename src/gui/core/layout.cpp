/*
 * Hands out rectangles from a region by moving a cursor along the layout's main direction, growing
 * min_rect_ by what was used. An allocation asks for a frame, aligns the item in it, notes the
 * item and moves past the frame. A child region is built over the room left and changes nothing
 * but the child count here until allocate_child folds its extent back in. Rows and columns that
 * centre on their own content keep last frame's measure in the context and ask for a repaint when
 * it changes.
 */
#include "gui/core/layout.h"

#include <algorithm>
#include <cmath>

namespace gui {

namespace {

// An item larger than the room gives a negative offset: centring 30 in 20 yields -5, so it
// overhangs both sides equally.
float align_offset(Align align, float room, float size) {
    switch (align) {
        case Align::Min:
            return 0;
        case Align::Center:
            return (room - size) / 2;
        case Align::Max:
            return room - size;
    }
    return 0;
}

}  // namespace

Rect align_rect(Rect frame, Vec2 size, Align x, Align y) {
    const Vec2 origin{frame.min.x + align_offset(x, frame.width(), size.x),
                      frame.min.y + align_offset(y, frame.height(), size.y)};
    return Rect::from_size(origin, size);
}

Ui::Ui(Context& ctx, Id area, Id id, Painter painter, Rect max_rect, Layout layout)
    : Ui(ctx, area, id, painter, max_rect, layout, gui::style(ctx)) {}

Ui::Ui(Context& ctx, Id area, Id id, Painter painter, Rect max_rect, Layout layout,
       std::shared_ptr<const Style> style)
    : ctx_(&ctx),
      area_(area),
      id_(id),
      painter_(painter),
      style_(std::move(style)),
      layout_(layout),
      max_rect_(max_rect),
      room_bottom_(max_rect.max.y) {
    const float start_x = layout.main == Direction::RightToLeft ? max_rect.max.x : max_rect.min.x;
    cursor_ = {start_x, max_rect.min.y};
    row_top_ = max_rect.min.y;
    // Starts as a point at the cursor, so an unused region measures zero and later unions include
    // the starting corner.
    min_rect_ = Rect::from_size(cursor_, {0, 0});
}

Style& Ui::style_mut() {
    // A child shares its parent's style but starts without an owned copy, so its first change
    // copies and leaves the parent's style alone.
    if (!owned_style_ || owned_style_ != style_) {
        owned_style_ = std::make_shared<Style>(*style_);
        style_ = owned_style_;
    }
    return *owned_style_;
}

void Ui::set_clip_rect(Rect clip) {
    painter_ = Painter(painter_.draw_list(), clip);
}

// [SECTION] Room

float Ui::row_frame_height() const {
    // The first row takes the region's whole height so that items can centre in it; later rows
    // fall back to one widget's height, as does a region of infinite height, where centring would
    // have no finite result.
    if (row_ > 0) return spacing().interact_size.y;
    const float h = max_rect_.height();
    return std::isfinite(h) ? std::max(h, 0.0f) : spacing().interact_size.y;
}

Rect Ui::available_rect() const {
    switch (layout_.main) {
        case Direction::TopDown:
            // The clamps keep the rectangle from turning inside out once the cursor has passed the
            // far edge: the room left is then zero, not negative.
            return {
                {max_rect_.min.x, cursor_.y},
                {std::max(max_rect_.max.x, max_rect_.min.x), std::max(max_rect_.max.y, cursor_.y)}};
        case Direction::LeftToRight:
            return {{cursor_.x, row_top_},
                    {std::max(max_rect_.max.x, cursor_.x), row_top_ + row_frame_height()}};
        case Direction::RightToLeft:
            return {{std::min(max_rect_.min.x, cursor_.x), row_top_},
                    {cursor_.x, row_top_ + row_frame_height()}};
    }
    return max_rect_;
}

void Ui::set_min_width(float width) {
    // A right-to-left region grows leftwards, since its items are anchored to the right edge.
    if (layout_.main == Direction::RightToLeft) {
        min_rect_.min.x = std::min(min_rect_.min.x, min_rect_.max.x - width);
        max_rect_.min.x = std::min(max_rect_.min.x, max_rect_.max.x - width);
    } else {
        min_rect_.max.x = std::max(min_rect_.max.x, min_rect_.min.x + width);
        max_rect_.max.x = std::max(max_rect_.max.x, max_rect_.min.x + width);
    }
}

void Ui::set_max_width(float width) {
    if (layout_.main == Direction::RightToLeft) {
        max_rect_.min.x = max_rect_.max.x - width;
    } else {
        max_rect_.max.x = max_rect_.min.x + width;
    }
}

void Ui::set_width(float width) {
    set_max_width(width);
    set_min_width(width);
}

void Ui::set_min_height(float height) {
    min_rect_.max.y = std::max(min_rect_.max.y, min_rect_.min.y + height);
    max_rect_.max.y = std::max(max_rect_.max.y, max_rect_.min.y + height);
}

void Ui::set_max_height(float height) {
    max_rect_.max.y = max_rect_.min.y + height;
}

void Ui::set_height(float height) {
    set_max_height(height);
    set_min_height(height);
}

// [SECTION] Allocation

Layout Ui::row_layout(bool wrap) const {
    Layout l =
        layout_.main == Direction::RightToLeft ? Layout::right_to_left() : Layout::left_to_right();
    return l.with_wrap(wrap);
}

void Ui::new_row() {
    // The frame height has to be read before row_ goes up, because it differs between the first
    // row and the rest. With a row 30 high and a gap of 4, a top of 10 becomes 44.
    row_top_ += std::max(row_height_, row_frame_height()) + spacing().item_spacing.y;
    row_height_ = 0;
    ++row_;
    row_empty_ = true;
    cursor_ = {layout_.main == Direction::RightToLeft ? max_rect_.max.x : max_rect_.min.x,
               row_top_};
}

Rect Ui::next_frame(Vec2 size) {
    switch (layout_.main) {
        case Direction::TopDown:
            return {{max_rect_.min.x, cursor_.y},
                    {std::max(max_rect_.max.x, max_rect_.min.x + size.x), cursor_.y + size.y}};
        case Direction::LeftToRight:
            // Wrapping comes before the frame is built, as it moves the cursor. With the edge at
            // 200 and the cursor at 150, an item 60 wide wraps. An item too wide for an empty row
            // stays there, since another row would offer no more room.
            if (layout_.wrap && !row_empty_ && cursor_.x + size.x > max_rect_.max.x) new_row();
            return {{cursor_.x, row_top_},
                    {cursor_.x + size.x, row_top_ + std::max(row_frame_height(), size.y)}};
        case Direction::RightToLeft:
            if (layout_.wrap && !row_empty_ && cursor_.x - size.x < max_rect_.min.x) new_row();
            return {{cursor_.x - size.x, row_top_},
                    {cursor_.x, row_top_ + std::max(row_frame_height(), size.y)}};
    }
    return Rect::from_size(cursor_, size);
}

Rect Ui::align_in_frame(Rect frame, Vec2 size) const {
    if (layout_.horizontal()) {
        if (layout_.cross_justify) size.y = frame.height();
        return align_rect(frame, size, Align::Min, layout_.cross);
    }
    if (layout_.cross_justify) size.x = frame.width();
    return align_rect(frame, size, layout_.cross, Align::Min);
}

void Ui::note_item(Rect item) {
    // Only real items count here, not row frames or added space, which keeps the measure for the
    // next frame free of the room it was itself given.
    placed_ = placed_.union_with(item);
    if (row_ == 0) first_row_tallest_ = std::max(first_row_tallest_, item.height());
}

void Ui::advance_past(Rect used) {
    note_item(used);
    move_past(used);
}

void Ui::move_past(Rect used) {
    const Vec2 gap = spacing().item_spacing;
    switch (layout_.main) {
        case Direction::TopDown:
            // Taking the maximum keeps the cursor from going back when a caller marks a rectangle
            // that lies behind it.
            cursor_.y = std::max(cursor_.y, used.max.y + gap.y);
            break;
        case Direction::LeftToRight:
            cursor_.x = std::max(cursor_.x, used.max.x + gap.x);
            row_height_ = std::max(row_height_, used.max.y - row_top_);
            break;
        case Direction::RightToLeft:
            cursor_.x = std::min(cursor_.x, used.min.x - gap.x);
            row_height_ = std::max(row_height_, used.max.y - row_top_);
            break;
    }
    row_empty_ = false;
    min_rect_ = min_rect_.union_with(used);
}

Rect Ui::allocate_space(Vec2 size) {
    const Rect frame = next_frame(size);
    const Rect rect = align_in_frame(frame, size);
    note_item(rect);
    // A row is as high as its frame even where its items are smaller and centred.
    move_past(layout_.horizontal() ? Rect{{rect.min.x, frame.min.y}, {rect.max.x, frame.max.y}}
                                   : rect);
    return rect;
}

Response Ui::allocate_response(Vec2 size, Sense sense) {
    // The id comes from a counter, so a widget keeps it between frames only while the same
    // automatic ids are drawn before it.
    return allocate_response(size, sense, next_auto_id());
}

Response Ui::allocate_response(Vec2 size, Sense sense, Id id) {
    return interact(allocate_space(size), id, sense);
}

Response Ui::allocate_rect(Rect rect, Sense sense) {
    return allocate_rect(rect, sense, next_auto_id());
}

Response Ui::allocate_rect(Rect rect, Sense sense, Id id) {
    advance_past(rect);
    return interact(rect, id, sense);
}

void Ui::add_space(float amount) {
    switch (layout_.main) {
        case Direction::TopDown:
            cursor_.y += amount;
            min_rect_.max.y = std::max(min_rect_.max.y, cursor_.y);
            break;
        case Direction::LeftToRight:
            cursor_.x += amount;
            min_rect_.max.x = std::max(min_rect_.max.x, cursor_.x);
            break;
        case Direction::RightToLeft:
            cursor_.x -= amount;
            min_rect_.min.x = std::min(min_rect_.min.x, cursor_.x);
            break;
    }
}

Response Ui::interact(Rect rect, Id id, Sense sense) {
    // The context gets only the visible part, so a clipped-off portion takes no input; the
    // response still carries the full rectangle for painting. A wholly hidden widget is registered
    // with an empty one.
    const Rect seen = rect.intersect(clip_rect());
    Response r = ctx_->interact(seen.is_positive() ? seen : Rect::nothing(), id, sense, enabled_);
    r.rect = rect;
    return r;
}

// [SECTION] Children

Id Ui::next_child_id() const {
    return id_.with("child").with(child_count_);
}

Ui Ui::make_child(Rect max_rect, Layout layout, Rect clip) {
    Ui child(*ctx_, area_, next_child_id(), Painter(painter_.draw_list(), clip), max_rect, layout,
             style_);
    ++child_count_;
    // These are copied at creation, so disabling the parent afterwards does not reach a child that
    // already exists.
    child.enabled_ = enabled_;
    child.wrap_text_ = wrap_text_;
    child.scroll_target_ = scroll_target_;
    return child;
}

Ui Ui::child_at(Rect max_rect, Layout layout) {
    return make_child(max_rect, layout, clip_rect().intersect(max_rect));
}

Ui Ui::child_in_available(Layout layout, float initial_height) {
    Rect room = available_rect();
    if (layout_.main == Direction::TopDown && initial_height > 0) {
        room.max.y = room.min.y + initial_height;
    }
    // A column opened in a row may outgrow it: in a row 24 high within a region reaching down to
    // 600, it gets room to 600. The next lines hand the same limit on to its own children.
    if (layout_.horizontal() && !layout.horizontal())
        room.max.y = std::max(room.max.y, room_bottom_);
    Ui child = make_child(room, layout, clip_rect());
    child.room_bottom_ = std::max(room.max.y, room_bottom_);
    return child;
}

Ui Ui::kept_row(Id key, Layout layout) {
    KeptHeight& kept = ctx_->frame_memory<KeptHeight>(key);
    // With nothing kept yet the height is 0, so the first frame uses one widget's height.
    Ui row = child_in_available(layout, std::max(spacing().interact_size.y, kept.height));
    row.id_ = key;
    row.kept_ = &kept;
    return row;
}

Ui Ui::centred_column() {
    // The id is taken before child_in_available raises child_count_, so the memory is keyed by the
    // id the column itself will get.
    KeptHeight& kept = ctx_->frame_memory<KeptHeight>(next_child_id());
    // A row 40 high and a column measured at 24 give an offset of 8. The first frame has no
    // measure and starts at the top.
    const float offset =
        kept.height > 0 ? std::max(0.0f, (row_frame_height() - kept.height) / 2) : 0;
    Ui column = child_in_available(Layout::top_down());
    // add_space notes no item, so the offset stays out of the measured height; otherwise it would
    // feed back into the next frame's centring.
    column.add_space(offset);
    column.kept_ = &kept;
    return column;
}

float Ui::measured_height() const {
    if (layout_.horizontal()) return first_row_tallest_;
    return placed_anything() ? placed_.height() : 0;
}

// A measure that changed places this frame's items where the next frame will not: that frame
// comes at once, so the window settles without waiting for input.
void Ui::keep_measured_height() const {
    const float height = measured_height();
    // Without this return every frame would request another, even with the layout settled.
    if (kept_->height == height) return;
    kept_->height = height;
    ctx_->request_repaint();
}

void Ui::allocate_child(const Ui& child) {
    // The measure is stored through the child's pointer, so a kept row or column that is not
    // passed here remembers nothing.
    if (child.kept_ != nullptr) child.keep_measured_height();
    // What the child placed counts as one item here, its frames not: a row kept as tall as
    // its tallest item stays no taller once that item goes.
    if (child.placed_anything()) note_item(child.placed_);
    move_past(child.min_rect());
}

void Ui::scroll_to_rect(Rect rect, std::optional<Align> align) {
    // Outside a scroll area the request is dropped; inside one, a later request replaces an
    // earlier one on both axes.
    if (scroll_target_ == nullptr) return;
    scroll_target_->x = ScrollRequest{rect, align};
    scroll_target_->y = ScrollRequest{rect, align};
}

// The content runs between begin_area and end_area, because the region paints and registers its
// widgets in the open area. With a fixed size the result is that size whatever the content used;
// otherwise it is the extent the content reached.
Rect show_area(Context& ctx, Id id, const AreaOptions& options, FunctionRef<void(Ui&)> content) {
    const Painter painter = ctx.begin_area(id, options);
    const Rect placed = ctx.area_rect(id).value_or(Rect::from_size(options.position, {}));
    const Rect room = options.size ? Rect::from_size(placed.min, *options.size)
                                   : Rect{placed.min, ctx.screen().max};
    Ui ui(ctx, id, id.with("ui"), painter.with_clip(room), room);
    content(ui);
    const Rect used = options.size ? room : ui.min_rect();
    ctx.end_area(used);
    return used;
}

}  // namespace gui
