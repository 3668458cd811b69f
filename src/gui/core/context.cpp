/*
 * Runs an immediate-mode interface one frame at a time. `begin_frame` makes the last frame's
 * registrations the ones to hit-test, replays the raw events against them and opens the root area;
 * widgets then call `interact`, which reads the outcome and registers them for the next frame;
 * `end_frame` settles focus and stacking and gathers the draw lists from bottom to top. Pointer
 * and hit state therefore lags the drawn layout by one frame, so a widget can be hit only from the
 * frame after it first appears. The repaint requests have locks of their own and may come from
 * other threads, while the rest of the state is unguarded and belongs to the thread that runs the
 * frames.
 */
#include "gui/core/context.h"

#include <algorithm>
#include <utility>

#include "gui/core/kept_drawing.h"

namespace gui {

namespace {

// How far the pointer moves, or how long it is held, before a press becomes a drag.
constexpr float DRAG_DISTANCE = 6;
constexpr double DRAG_HOLD_SECONDS = 0.8;
// Presses closer than this in time and space count as one double or triple click.
constexpr double MULTI_CLICK_SECONDS = 0.3;
constexpr float MULTI_CLICK_DISTANCE = 6;
// Smoothed scrolling lets through this share of what is left per 1/60 s.
constexpr float SCROLL_SHARE_PER_TICK = 0.2f;

// The enum values index the per-button arrays directly. The code below relies on 0 being the
// primary button and 1 the secondary one.
int button_index(PointerButton b) {
    return static_cast<int>(b);
}

}  // namespace

bool PointerState::any_pressed() const {
    return std::ranges::any_of(pressed, [](bool b) { return b; });
}

// [SECTION] Repaint requests

void RepaintRequests::set_waker(std::function<void()> wake) {
    // Swapping leaves the old waker in the parameter, which is destroyed after the lock is
    // released, so whatever its captures do on destruction does not run under the lock. The mutex
    // is not recursive, so a waker must not call `set_waker` itself.
    std::lock_guard lock(waker_mutex_);
    wake_.swap(wake);
}

void RepaintRequests::at(double time) {
    {
        // With 5.0 waiting, a request for 7.0 returns here without waking, while one for 0
        // replaces it and wakes. The inner scope releases `mutex_` before the waker runs, so a
        // slow waker does not hold up `take` or `peek`.
        std::lock_guard lock(mutex_);
        // A request no later than one still waiting to be taken was already woken for.
        if (earliest_ && *earliest_ <= time) return;
        earliest_ = time;
    }
    std::lock_guard lock(waker_mutex_);
    if (wake_) wake_();
}

std::optional<double> RepaintRequests::take() {
    std::lock_guard lock(mutex_);
    // Emptying the slot also re-arms the waker: the next `at` finds nothing waiting and wakes
    // whatever its time is.
    return std::exchange(earliest_, std::nullopt);
}

std::optional<double> RepaintRequests::peek() const {
    std::lock_guard lock(mutex_);
    return earliest_;
}

// [SECTION] Frame

Context::Context(Textures& textures)
    : textures_(textures),
      repaint_ptr_(std::make_shared<RepaintRequests>()),
      repaint_(*repaint_ptr_),
      root_(Id::make("gui.root")) {}

// Must run while `views_` still exists: an ImVector frees its data when destroyed, and the views
// point into buffers that belong to other lists.
Context::~Context() {
    release_views();
}

void Context::set_zoom(float zoom) {
    zoom_ = std::clamp(zoom, 0.6f, 2.0f);
}

void Context::begin_frame(RawInput raw) {
    ++frame_number_;
    // Comes before any list is reset or painted on, since the views point into those lists'
    // buffers. The output of the previous frame must therefore be drawn before a new frame begins.
    release_views();
    // A clock that steps back gives a delta of 0 rather than a negative one.
    input_.delta_time = std::max(0.0, raw.time - last_time_);
    last_time_ = raw.time;
    input_.time = raw.time;
    input_.screen = raw.screen;
    input_.pixels_per_point = raw.pixels_per_point;
    input_.focused = raw.focused;
    input_.events = Events(std::move(raw.events));
    input_.raw_scroll = {};
    input_.zoom_factor = 1;
    shared_.set_screen(raw.screen);

    pointer_.pressed = {};
    pointer_.released = {};
    pointer_.delta = {};
    // Only the one-frame results are cleared. `active_` and `dragging_` stay, which is how a press
    // or a drag lasts over several frames.
    pressed_ = clicked_ = drag_started_ = drag_stopped_ = std::nullopt;
    secondary_clicked_ = middle_clicked_ = std::nullopt;
    presses_.clear();
    focus_prev_ = focus_;
    focus_set_now_ = false;
    // Last frame's owner is kept because a field claims the keyboard anew in each frame: until it
    // has done so, the previous claim answers for it.
    keyboard_owner_prev_ = std::exchange(keyboard_owner_now_, std::nullopt);
    keyboard_owner_one_line_prev_ = std::exchange(keyboard_owner_one_line_now_, false);
    close_requested_ = close_cancelled_ = false;
    text_input_wanted_ = false;

    // Has to precede `read_events`, whose hit tests search `regs_prev_`. The same holds for the
    // areas' `shown_prev` below.
    std::swap(regs_prev_, regs_now_);
    regs_now_.clear();
    seen_now_.clear();
    duplicates_.clear();
    focus_order_.clear();
    activation_keys_.clear();
    for (auto& [id, area] : areas_) {
        area.shown_prev = area.shown_now;
        area.shown_now = false;
    }
    layer_used_ = {};
    area_stack_.clear();
    saved_clips_.clear();
    interact_clip_ = raw.screen;
    // Empty, in the room of an earlier frame's output.
    output_.draw_lists.clear();
    output_.commands.clear();
    output_ = {.draw_lists = std::move(output_.draw_lists),
               .commands = std::move(output_.commands)};

    read_events();
    // Replaying the events left the modifiers of the last key or button event here; the frame's
    // own value takes over for the widgets.
    input_.modifiers = raw.modifiers;
    // Runs after the events, so a release in this frame has already cleared `active_` and a long
    // press that just ended does not turn into a drag.
    update_drag_start();
    hover_area_ = pointer_.hover ? top_area_at(*pointer_.hover) : std::nullopt;
    auto hit = pointer_.hover ? hit_at(*pointer_.hover) : std::nullopt;
    hover_hit_ = hit ? std::optional(hit->id) : std::nullopt;

    // With 100 left, a frame of 1/60 s or shorter passes on 20 and keeps 80; one of 1/20 s counts
    // 3 ticks and passes on 60; from 5 ticks up everything goes at once. A remainder shorter than
    // 1 is passed on whole, so the scroll reaches zero and `end_frame` stops asking for more
    // frames.
    unprocessed_scroll_ += input_.raw_scroll;
    const float ticks = static_cast<float>(std::min(input_.delta_time, 0.25) * 60);
    const float share = std::min(1.0f, SCROLL_SHARE_PER_TICK * std::max(ticks, 1.0f));
    input_.smooth_scroll =
        unprocessed_scroll_.length() < 1 ? unprocessed_scroll_ : unprocessed_scroll_ * share;
    unprocessed_scroll_ -= input_.smooth_scroll;

    // The root area stays at the bottom of the stack until `end_frame`, so `interact` and
    // `painter` find an area even when the caller has begun none.
    begin_area(root_, {.order = Order::Background,
                       .position = raw.screen.min,
                       .size = raw.screen.size(),
                       .keep_inside_screen = false});
}

// Called by `recent_memory` just after it made a slot dated with this frame. Slots of this frame
// are not erased, so the reference about to be returned stays valid; the count may exceed `kept`
// for that reason.
void Context::drop_least_recent(std::type_index type, std::size_t kept) {
    const auto all_of_frame = recent_all_of_frame_.find(type);
    if (all_of_frame != recent_all_of_frame_.end() && all_of_frame->second == frame_number_) return;
    std::vector<std::pair<std::uint64_t, Id>> dated;
    for (const auto& [key, slot] : recent_memory_) {
        if (key.type == type) dated.emplace_back(slot.frame, key.id);
    }
    if (dated.size() <= kept) return;
    // Five slots last asked for in frames 4, 9, 7, 9 and 2 with `kept` 3 give a split at 2:
    // `nth_element` moves 2 and 4 to the front, and those are dropped. In frame 9 with `kept` 1,
    // the front four are 2, 4, 7 and one 9; the 9 is spared, so two slots stay and the type is
    // marked as done for this frame.
    const auto oldest_end = dated.begin() + std::ptrdiff_t(dated.size() - kept);
    std::nth_element(dated.begin(), oldest_end, dated.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // A slot of this frame among the oldest means every older one is among them too: what stays
    // is this frame's alone.
    bool kept_this_frames = false;
    for (auto at = dated.begin(); at != oldest_end; ++at) {
        if (at->first != frame_number_) {
            recent_memory_.erase({at->second, type});
        } else {
            kept_this_frames = true;
        }
    }
    if (kept_this_frames) recent_all_of_frame_[type] = frame_number_;
}

FrameOutput Context::end_frame() {
    while (!area_stack_.empty()) end_area(areas_[area_stack_.back()].rect);
    // Waits until the widgets have registered, as only then is `focus_order_` complete.
    move_focus_by_tab();
    // A focused widget that was not registered in this frame loses the focus. A focus given during
    // this frame is spared, so that it can go to a widget that first appears in the next one.
    if (focus_ && !focus_set_now_ && !seen_now_.contains(*focus_)) focus_ = std::nullopt;
    // Settles the stacking before the loop below turns `order_` into the drawing order.
    keep_constraints();
    // The payload outlives the release by the rest of that frame, which is when `dropped_payload`
    // can read it.
    if (pointer_.released[0] || !pointer_.down[0]) payload_.reset();
    if (unprocessed_scroll_.length() > 0) request_repaint();
    std::erase_if(frame_memory_,
                  [&](const auto& slot) { return slot.second.frame != frame_number_; });

    // Within each order the areas go out from bottom to top and that order's layer list follows,
    // so a layer painter covers its own areas but lies under those of higher orders.
    for (int o = 0; o < ORDER_COUNT; ++o) {
        for (Id id : order_[o]) {
            AreaState& area = areas_[id];
            if (area.shown_now) push_output(area.list->list());
        }
        if (layer_used_[o]) push_output(layer_lists_[o]->list());
    }
    // Cancelling wins whether it came before or after the close event was read.
    output_.close = close_requested_ && !close_cancelled_;
    output_.wants_text_input = text_input_wanted_ || (focus_ && keyboard_owner_now_ == focus_);
    // The spare output supplies vectors with room already allocated. `begin_frame` empties them,
    // so window commands, the cursor and the like count only when set between `begin_frame` and
    // `end_frame`.
    return std::exchange(output_, std::move(spare_output_));
}

bool Context::close_requested() const {
    return close_requested_;
}

// [SECTION] Pointer

void Context::read_events() {
    input_.events.for_each([&](EventRef ref, const Event& e) {
        if (auto* k = std::get_if<event::Key>(&e)) {
            input_.modifiers = k->modifiers;
            if (k->pressed && k->modifiers == Modifiers{} &&
                (k->key == Key::Enter || k->key == Key::Space)) {
                activation_keys_.push_back({ref, focus_});
            }
        } else if (auto* m = std::get_if<event::PointerMoved>(&e)) {
            on_move(m->position);
        } else if (auto* b = std::get_if<event::PointerButton>(&e)) {
            input_.modifiers = b->modifiers;
            // A button event carries its own position, so the move is applied first: the travel up
            // to a release can still start a drag, and `delta` includes it.
            on_move(b->position);
            b->pressed ? on_press(*b) : on_release(*b);
        } else if (std::holds_alternative<event::PointerGone>(e)) {
            // Only `hover` is dropped. `position` stays, so movement after the pointer returns is
            // measured from where it was last seen.
            pointer_.hover = std::nullopt;
        } else if (auto* s = std::get_if<event::Scroll>(&e)) {
            input_.raw_scroll += s->delta;
        } else if (auto* z = std::get_if<event::Zoom>(&e)) {
            input_.zoom_factor *= z->factor;
        } else if (auto* f = std::get_if<event::WindowFocus>(&e)) {
            input_.focused = f->focused;
        } else if (std::holds_alternative<event::CloseRequested>(e)) {
            close_requested_ = true;
        }
    });
}

void Context::on_move(Vec2 to) {
    // Adds up over all moves of the frame; the very first position known has nothing to be
    // measured from and adds nothing.
    if (pointer_.position) pointer_.delta += to - *pointer_.position;
    pointer_.position = to;
    pointer_.hover = to;
    // The distance is the straight line from the press: from (10, 10), a move to (13, 14) is 5
    // long and starts nothing, while (16, 10) is 6 and starts the drag.
    if (active_ && pointer_.down[0] && !dragging_ && active_can_drag_ && pointer_.press_origin &&
        (to - *pointer_.press_origin).length() >= DRAG_DISTANCE) {
        dragging_ = true;
        drag_started_ = active_;
    }
}

void Context::update_drag_start() {
    if (!active_ || !pointer_.down[0] || dragging_ || !active_can_drag_) return;
    const double start_at = pointer_.press_time + DRAG_HOLD_SECONDS;
    if (input_.time >= start_at) {
        dragging_ = true;
        drag_started_ = active_;
    } else {
        // A pointer held still brings no events, so a frame is requested for the moment the hold
        // is long enough.
        repaint_.at(start_at);
    }
}

void Context::on_press(const event::PointerButton& e) {
    const int b = button_index(e.button);
    pointer_.down[b] = true;
    pointer_.pressed[b] = true;
    presses_.push_back(e.position);
    // Brings the area to the front of its own order only; areas that must stay above it are put
    // back by `keep_constraints` at the end of the frame.
    if (auto area = top_area_at(e.position)) raise(*area);
    auto hit = hit_at(e.position);
    // A disabled widget swallows the press: nothing beneath it is tried instead, and a primary
    // press on it clears the focus like one on empty space.
    if (hit && !hit->enabled) hit = std::nullopt;
    if (b != 0) {
        // Other buttons remember their own target and leave `active_`, the focus and the click
        // count alone.
        other_press_target_[b] = hit ? std::optional(hit->id) : std::nullopt;
        return;
    }
    active_ = hit ? std::optional(hit->id) : std::nullopt;
    active_can_drag_ = hit && hit->sense.drag;
    active_can_click_ = hit && hit->sense.click;
    dragging_ = false;
    pressed_ = active_;
    pointer_.press_origin = e.position;
    pointer_.press_time = input_.time;
    focus_ = hit && hit->sense.focusable() ? std::optional(hit->id) : std::nullopt;
    focus_set_now_ = true;

    const bool close_in_time = input_.time - last_click_time_ <= MULTI_CLICK_SECONDS;
    const bool close_by = (e.position - last_click_pos_).length() <= MULTI_CLICK_DISTANCE;
    // Each press is compared with the one before it, not with the first: presses at 1.0, 1.2 and
    // 1.45 on one spot count 1, 2 and 3, and one at 2.0 starts again at 1. The count runs on past
    // 3, and a fourth click is then neither double nor triple.
    click_count_ = close_in_time && close_by ? click_count_ + 1 : 1;
    last_click_time_ = input_.time;
    last_click_pos_ = e.position;
}

void Context::on_release(const event::PointerButton& e) {
    const int b = button_index(e.button);
    pointer_.down[b] = false;
    pointer_.released[b] = true;
    auto hit = hit_at(e.position);
    if (b != 0) {
        if (hit && other_press_target_[b] == hit->id) {
            (b == 1 ? secondary_clicked_ : middle_clicked_) = hit->id;
        }
        other_press_target_[b] = std::nullopt;
        return;
    }
    // Recorded even without an active widget, because the drop tests ask where the button came up
    // and not where it went down.
    release_pos_ = e.position;
    release_hit_ = hit ? std::optional(hit->id) : std::nullopt;
    if (!active_) return;
    // A press that became a drag does not also click, even if it ends on the widget it began on.
    if (dragging_) {
        drag_stopped_ = active_;
    } else if (active_can_click_ && hit && hit->id == *active_) {
        clicked_ = active_;
        // Copied because another press later in the same frame would change `click_count_` before
        // the widgets read it.
        clicked_count_ = click_count_;
    }
    active_ = std::nullopt;
    dragging_ = false;
}

// Searches from the topmost order down and from the back of each list, which is its top. Areas
// that are not interactable are passed over, so a click goes through them to what lies below.
std::optional<Id> Context::top_area_at(Vec2 p) const {
    for (int o = ORDER_COUNT - 1; o >= 0; --o) {
        for (auto it = order_[o].rbegin(); it != order_[o].rend(); ++it) {
            const AreaState& area = areas_.at(*it);
            if (area.shown_prev && area.interactable && area.rect.contains(p)) return *it;
        }
    }
    return std::nullopt;
}

std::optional<Context::Registration> Context::hit_at(Vec2 p) const {
    const auto area = top_area_at(p);
    if (!area) return std::nullopt;
    // The widget registered last is taken as the topmost, hence the search from the back. Only the
    // top area is considered, so a popup shields the widgets under it even where it has none of
    // its own. Disabled widgets are returned too; the caller decides about them.
    for (auto it = regs_prev_.rbegin(); it != regs_prev_.rend(); ++it) {
        if (it->area == *area && it->sense.interactive() && it->rect.contains(p)) return *it;
    }
    return std::nullopt;
}

// [SECTION] Interaction

Response Context::interact(Rect rect, Id id, Sense sense, bool enabled) {
    const Id area = area_stack_.back();
    rect = rect.intersect(interact_clip_);
    // A repeated id is noted but still registered and answered, so both widgets share one set of
    // clicks, focus and drags.
    if (!seen_now_.insert(id)) {
        duplicates_.push_back(id);
        mark_duplicate(rect);
    }
    // Disabled widgets are registered too, which lets them block the pointer from what lies
    // beneath. The rectangle is already clipped, so the scrolled-away part cannot be hit.
    regs_now_.push_back({id, rect, sense, enabled, area});
    if (enabled && sense.focusable()) focus_order_.push_back(id);

    Response r{.id = id, .rect = rect, .sense = sense, .enabled = enabled};
    const auto& hover = pointer_.hover;
    const bool someone_else_dragged = active_ && dragging_ && *active_ != id;
    // A widget that reacts to clicks or drags must also be the topmost hit; a hover-only one needs
    // just the pointer over it in the right area, so a label and the button under it can be
    // hovered together.
    r.hovered = hover && rect.contains(*hover) && hover_area_ == area && !someone_else_dragged &&
                (!sense.interactive() || hover_hit_ == id);
    if (r.hovered) r.hover_pos = hover;
    if (!enabled) {
        surrender_focus(id);
        return r;
    }

    r.pressed = pressed_ == id;
    r.held = active_ == id && pointer_.down[0];
    r.clicked = clicked_ == id;
    r.double_clicked = r.clicked && clicked_count_ == 2;
    r.triple_clicked = r.clicked && clicked_count_ == 3;
    r.secondary_clicked = secondary_clicked_ == id;
    r.middle_clicked = middle_clicked_ == id;
    r.drag_started = drag_started_ == id;
    r.drag_stopped = drag_stopped_ == id;
    // The release has already cleared `active_`, so the stopping frame is added here for the last
    // stretch of movement to reach the widget.
    r.dragged = (active_ == id && dragging_) || r.drag_stopped;
    if (r.dragged) {
        // The first delta covers the whole way from the press, so what was travelled below the
        // threshold is not lost: pressed at x = 100, at 103 in one frame and 108 in the next, the
        // drag starts with 8, not 5.
        r.drag_delta = r.drag_started && pointer_.press_origin && pointer_.position
                           ? *pointer_.position - *pointer_.press_origin
                           : pointer_.delta;
    }
    if (r.pressed || r.held || r.dragged || r.clicked) r.interact_pointer_pos = pointer_.position;

    r.has_focus = focus_ == id;
    const bool wants_keys = keyboard_owner_now_ == id || keyboard_owner_prev_ == id;
    // Comes after the double and triple flags are set, so a keyboard activation counts as a plain
    // click. A widget that claims the keyboard keeps its Enter and Space as input.
    if (r.has_focus && sense.click && !wants_keys && take_activation_key(id)) r.clicked = true;
    r.gained_focus = r.has_focus && focus_prev_ != id;
    r.lost_focus = focus_prev_ == id && !r.has_focus;
    return r;
}

Rect Context::set_interact_clip(Rect clip) {
    // The new clip is cut only by the screen, not by the clip it replaces. A region nested in
    // another must intersect the two itself and put the returned rectangle back when done.
    return std::exchange(interact_clip_, clip.intersect(input_.screen));
}

void Context::mark_duplicate([[maybe_unused]] const Rect& rect) {
#ifndef NDEBUG
    layer_painter(Order::Tooltip).rect_stroke(rect.expand(1), {}, {2, Color::rgb(255, 0, 0)});
#endif
}

// [SECTION] Focus

void Context::request_focus(Id id) {
    // A widget given the focus after it was drawn in this frame takes the keyboard only in the
    // next one: that frame comes at once, so text input is on before the user's next key.
    if (focus_ != id && seen_now_.contains(id)) request_repaint();
    focus_ = id;
    focus_set_now_ = true;
}

void Context::surrender_focus(Id id) {
    if (focus_ == id) focus_ = std::nullopt;
}

void Context::set_wants_keyboard(Id id, bool one_line) {
    if (focus_ != id) return;
    keyboard_owner_now_ = id;
    keyboard_owner_one_line_now_ = one_line;
}

bool Context::wants_keyboard_input() const {
    // Comparing with `focus_` voids a claim the moment the focus moves elsewhere, without anyone
    // having to withdraw it.
    return focus_ && (keyboard_owner_now_ == focus_ || keyboard_owner_prev_ == focus_);
}

bool Context::one_line_field_wants_keyboard() const {
    if (!focus_) return false;
    return (keyboard_owner_now_ == focus_ && keyboard_owner_one_line_now_) ||
           (keyboard_owner_prev_ == focus_ && keyboard_owner_one_line_prev_);
}

bool Context::take_activation_key(Id id) {
    for (const ActivationKey& key : activation_keys_) {
        if (key.focus != id || input_.events.is_consumed(key.event)) continue;
        // Consumes one press per call, so a press activates at most one widget.
        input_.events.consume(key.event);
        return true;
    }
    return false;
}

void Context::move_focus_by_tab() {
    bool backwards = false;
    bool found = false;
    input_.events.for_each([&](EventRef ref, const Event& e) {
        auto* k = std::get_if<event::Key>(&e);
        // The loop cannot be left early, so `found` makes it skip everything after the first
        // usable Tab: several in one frame move the focus a single step.
        if (found || k == nullptr || !k->pressed || k->key != Key::Tab || k->modifiers.ctrl ||
            k->modifiers.alt)
            return;
        found = true;
        backwards = k->modifiers.shift;
        input_.events.consume(ref);
    });
    if (!found || focus_order_.empty()) return;
    const auto at = focus_ ? std::ranges::find(focus_order_, *focus_) : focus_order_.end();
    const auto n = static_cast<std::ptrdiff_t>(focus_order_.size());
    std::ptrdiff_t next = 0;
    // Reached without a focus, or when the focused widget is not in this frame's order: Tab then
    // goes to the first widget and Shift+Tab to the last.
    if (at == focus_order_.end()) {
        next = backwards ? n - 1 : 0;
    } else {
        // Stepping back adds n - 1 rather than subtracting 1, which keeps the remainder from going
        // negative: with 4 widgets, back from 0 gives 3 % 4 = 3, and forward from 3 gives 4 % 4 =
        // 0.
        next = ((at - focus_order_.begin()) + (backwards ? n - 1 : 1)) % n;
    }
    focus_ = focus_order_[static_cast<std::size_t>(next)];
    focus_set_now_ = true;
}

// [SECTION] Areas

Context::AreaState& Context::area_state(Id id) {
    // Entries stay in the map once made, so an area hidden for a while still has its last content
    // size and its draw list. References into an unordered_map survive later insertions.
    auto [it, created] = areas_.try_emplace(id);
    if (created) it->second.list = std::make_unique<DrawList>(shared_);
    return it->second;
}

Painter Context::begin_area(Id id, const AreaOptions& options) {
    AreaState& area = area_state(id);
    auto& list = order_[static_cast<int>(options.order)];
    const bool placed = std::ranges::find(list, id) != list.end();
    // Covers a new id as well as one that changed its order; the erase does nothing for an id not
    // yet listed.
    if (!placed || area.order != options.order) {
        std::erase(order_[static_cast<int>(area.order)], id);
        area.order = options.order;
        list.push_back(id);
    } else if (!area.shown_prev && !area.shown_now) {
        raise(id);  // shown again: on top
    }
    area.shown_now = true;
    area.interactable = options.interactable;
    area.above = options.above;
    // An explicit `above` takes precedence over nesting, and the root area does not count as a
    // parent.
    if (!area.above && !area_stack_.empty() && area_stack_.back() != root_) {
        area.above = area_stack_.back();
    }
    area.sized_by_content = !options.size;
    // Without a given size this is what the last `end_area` stored, so placement by pivot follows
    // a change of content one frame later. With position (100, 50), pivot (1, 1) and size 30 by 20
    // the origin is (70, 30).
    const Vec2 size = options.size.value_or(area.content_size);
    Vec2 origin = options.position - Vec2{options.pivot.x * size.x, options.pivot.y * size.y};
    if (options.keep_inside_screen) {
        const Rect screen = input_.screen;
        // The outer max makes the top-left edge win when the area is larger than the screen: 900
        // wide on a screen from 0 to 800, the min gives at most -100 and the max brings it back to
        // 0.
        origin.x = std::max(screen.min.x, std::min(origin.x, screen.max.x - size.x));
        origin.y = std::max(screen.min.y, std::min(origin.y, screen.max.y - size.y));
    }
    area.rect = Rect::from_size(origin, size);
    area.list->reset(input_.screen);
    area_stack_.push_back(id);
    // Pushed together with the area id and popped together in `end_area`, so both stacks keep the
    // same depth.
    saved_clips_.push_back(std::exchange(interact_clip_, input_.screen));
    return Painter(&area.list->list(), input_.screen);
}

void Context::end_area(Rect content) {
    if (area_stack_.empty()) return;
    AreaState& area = areas_[area_stack_.back()];
    area_stack_.pop_back();
    interact_clip_ = saved_clips_.back();
    saved_clips_.pop_back();
    area.content_size = content.size();
    // Keeps the corner chosen at the beginning and corrects only the size, so the next frame's hit
    // tests use what was really drawn.
    if (area.sized_by_content) area.rect = Rect::from_size(area.rect.min, content.size());
}

Painter Context::painter() const {
    const AreaState& area = areas_.at(area_stack_.back());
    return Painter(&area.list->list(), input_.screen);
}

Painter Context::layer_painter(Order order) {
    const int o = static_cast<int>(order);
    if (!layer_lists_[o]) layer_lists_[o] = std::make_unique<DrawList>(shared_);
    // Only the first use in a frame resets the list; later painters for the same order add to what
    // is there.
    if (!layer_used_[o]) {
        layer_lists_[o]->reset(input_.screen);
        layer_used_[o] = true;
    }
    return Painter(&layer_lists_[o]->list(), input_.screen);
}

// ---- Drawings placed on a list

void Context::place_drawing(const Painter& on, const ImDrawList& drawing) {
    ImDrawList& list = *on.draw_list();
    // Only lists of areas and layers pass through `push_output`, where placements take effect, so
    // on any other list the drawing has to be copied in at once.
    if (underlay_open(list) || !owns(list)) {
        append_drawing(list, drawing);
        return;
    }
    // The open command, while nothing went into it, would only stand between.
    if (list.CmdBuffer.back().ElemCount == 0) list.CmdBuffer.pop_back();
    // Counts are stored rather than pointers because the list's buffers may move as more is
    // painted on it.
    placements_.push_back(
        {&list, list.CmdBuffer.Size, list.VtxBuffer.Size, list.IdxBuffer.Size, &drawing});
    // What follows goes in a command of its own, whose indices count from its first vertex.
    list._VtxCurrentIdx = 0;
    list._CmdHeader.VtxOffset = static_cast<unsigned>(list.VtxBuffer.Size);
    list.AddDrawCmd();
}

bool Context::owns(const ImDrawList& list) const {
    for (const auto& layer : layer_lists_) {
        if (layer && &layer->list() == &list) return true;
    }
    return std::ranges::any_of(
        areas_, [&](const auto& entry) { return &entry.second.list->list() == &list; });
}

void Context::push_output(ImDrawList& list) {
    // With drawings A and B placed on a list, the output becomes the list, A, the view from A to
    // B, B, and the view from B to the end. The list is pushed by pointer, so the cut made at the
    // end still applies to it.
    output_.draw_lists.push_back(&list);
    std::optional<Placement> first;
    std::optional<Placement> last;
    for (const Placement& placed : placements_) {
        if (placed.on != &list) continue;
        if (last) output_.draw_lists.push_back(&view_of(list, *last, placed));
        output_.draw_lists.push_back(const_cast<ImDrawList*>(placed.drawing));
        if (!first) first = placed;
        last = placed;
    }
    if (!first) return;
    const Placement end{&list, list.CmdBuffer.Size, list.VtxBuffer.Size, list.IdxBuffer.Size,
                        nullptr};
    output_.draw_lists.push_back(&view_of(list, *last, end));
    // The list itself keeps what came before its first placement.
    list.CmdBuffer.Size = first->command;
    list.VtxBuffer.Size = first->vertex;
    list.IdxBuffer.Size = first->index;
}

ImDrawList& Context::view_of(const ImDrawList& list, const Placement& from, const Placement& to) {
    if (views_used_ == views_.size())
        views_.push_back(std::make_unique<ImDrawList>(shared_.data()));
    // Views are reused from frame to frame. Each is held by pointer, so those already in the
    // output stay put when the pool grows.
    ImDrawList& view = *views_[views_used_++];
    view.CmdBuffer.resize(0);
    for (int c = from.command; c < to.command; ++c) {
        ImDrawCmd command = list.CmdBuffer[c];
        // Offsets become relative to the start of the view: with a placement at vertex 120 and
        // index 300, a command at 120 and 300 becomes 0 and 0. `place_drawing` began a new command
        // at that vertex, so the subtraction does not go below zero.
        command.VtxOffset -= static_cast<unsigned>(from.vertex);
        command.IdxOffset -= static_cast<unsigned>(from.index);
        view.CmdBuffer.push_back(command);
    }
    view.VtxBuffer.Data = list.VtxBuffer.Data + from.vertex;
    view.VtxBuffer.Size = view.VtxBuffer.Capacity = to.vertex - from.vertex;
    view.IdxBuffer.Data = list.IdxBuffer.Data + from.index;
    view.IdxBuffer.Size = view.IdxBuffer.Capacity = to.index - from.index;
    return view;
}

// The views own none of the memory they show.
void Context::release_views() {
    for (const auto& view : views_) {
        view->VtxBuffer.Data = nullptr;
        view->VtxBuffer.Size = view->VtxBuffer.Capacity = 0;
        view->IdxBuffer.Data = nullptr;
        view->IdxBuffer.Size = view->IdxBuffer.Capacity = 0;
    }
    views_used_ = 0;
    placements_.clear();
}

std::optional<Rect> Context::area_rect(Id id) const {
    auto found = areas_.find(id);
    // An area not yet begun in this frame still answers with its rectangle from the previous one.
    if (found == areas_.end() || !(found->second.shown_now || found->second.shown_prev))
        return std::nullopt;
    return found->second.rect;
}

bool Context::clicked_elsewhere(Id id) const {
    const auto rect = area_rect(id);
    return rect && std::ranges::any_of(presses_, [&](Vec2 p) { return !rect->contains(p); });
}

bool Context::area_is_above(Id upper, Id lower) const {
    // Pairs compare by order first and by place in the list second; an id that was never begun
    // gets -1 and so lies below every known area.
    auto place = [&](Id id) -> std::pair<int, std::ptrdiff_t> {
        auto found = areas_.find(id);
        if (found == areas_.end()) return {-1, -1};
        const int o = static_cast<int>(found->second.order);
        const auto& list = order_[o];
        return {o, std::ranges::find(list, id) - list.begin()};
    };
    return place(upper) > place(lower);
}

void Context::raise(Id id) {
    auto& list = order_[static_cast<int>(areas_[id].order)];
    std::erase(list, id);
    list.push_back(id);
}

void Context::keep_constraints() {
    for (auto& list : order_) {
        // Each pass settles at least one area; chains of popups need a few.
        for (std::size_t pass = 0; pass < list.size(); ++pass) {
            bool moved = false;
            for (std::size_t i = 0; i < list.size(); ++i) {
                const auto& above = areas_[list[i]].above;
                if (!above) continue;
                auto lower = std::ranges::find(list, *above);
                // Skips areas whose lower partner is in another order or already beneath them.
                // Otherwise the area moves to just after it: [P, W] with P above W becomes [W, P].
                // The indices shift then, so the scan starts over; the limit on passes also ends
                // it when two areas each ask to be above the other.
                if (lower == list.end() || lower - list.begin() < std::ptrdiff_t(i)) continue;
                const Id id = list[i];
                list.erase(list.begin() + std::ptrdiff_t(i));
                lower = std::ranges::find(list, *above);
                list.insert(lower + 1, id);
                moved = true;
                break;
            }
            if (!moved) break;
        }
    }
}

}  // namespace gui
