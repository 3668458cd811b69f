// The toolkit's context: one per window, alive across frames. It turns the frame's raw input
// into pointer and keyboard state, resolves which widget the pointer and keyboard act on
// (from the previous frame's registrations), keeps areas in their layers, per-widget memory,
// keyboard focus, the drag-and-drop payload and repaint requests, and collects the frame's
// draw lists and window commands for the runner.
#pragma once

#include <any>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "gui/core/id.h"
#include "gui/core/input.h"
#include "gui/core/painter.h"
#include "gui/core/texture.h"
#include "gui/core/window.h"

namespace gui {

// What a widget reacts to. Hover-only widgets never block clicks for what lies below; a
// click sense makes the widget focusable.
struct Sense {
    bool click = false;
    bool drag = false;

    static constexpr Sense hover() { return {}; }
    static constexpr Sense clickable() { return {true, false}; }
    static constexpr Sense draggable() { return {false, true}; }
    static constexpr Sense click_and_drag() { return {true, true}; }
    constexpr bool interactive() const { return click || drag; }
    constexpr bool focusable() const { return click; }
};

struct Response {
    Id id;
    Rect rect;
    Sense sense;
    bool enabled = true;
    bool hovered = false;
    bool pressed = false;  // the primary button went down on it in this frame
    bool held = false;     // the primary button is down and was pressed on it
    bool clicked = false;  // primary click, or keyboard activation while focused
    bool double_clicked = false;
    bool triple_clicked = false;
    bool secondary_clicked = false;
    bool middle_clicked = false;
    bool drag_started = false;
    bool dragged = false;
    bool drag_stopped = false;
    Vec2 drag_delta;
    std::optional<Vec2> interact_pointer_pos;  // while pressed or dragged
    std::optional<Vec2> hover_pos;
    bool gained_focus = false;
    bool has_focus = false;
    bool lost_focus = false;
};

enum class Order { Background, Middle, Foreground, Tooltip };
inline constexpr int ORDER_COUNT = 4;

struct AreaOptions {
    Order order = Order::Middle;
    Vec2 position;     // where the pivot point of the area goes
    Vec2 pivot{0, 0};  // (0, 0) top-left of the area, (1, 1) bottom-right
    // Without a size the area takes the size of its content in the previous frame.
    std::optional<Vec2> size;
    bool interactable = true;
    bool keep_inside_screen = true;
    // Kept directly above this area (a confirmation over a window). An area begun inside
    // another one (a popup inside the window that opens it) is kept above that one.
    std::optional<Id> above;
};

struct PointerState {
    std::optional<Vec2> position;  // last known position, also after a press
    std::optional<Vec2> hover;     // none once the pointer left the window
    std::array<bool, POINTER_BUTTON_COUNT> down{};
    std::array<bool, POINTER_BUTTON_COUNT> pressed{};   // went down in this frame
    std::array<bool, POINTER_BUTTON_COUNT> released{};  // went up in this frame
    std::optional<Vec2> press_origin;
    double press_time = 0;
    Vec2 delta;

    bool any_pressed() const;
    bool primary_pressed() const { return pressed[0]; }
    bool primary_down() const { return down[0]; }
};

struct FrameOutput {
    std::vector<ImDrawList*> draw_lists;  // bottom to top
    std::vector<WindowCommand> commands;
    CursorShape cursor = CursorShape::Default;
    bool close = false;  // a close request was made and not cancelled
    bool capture = false;
    bool wants_text_input = false;
    std::optional<Rect> ime_area;
};

// Repaint requests, which any thread may make; the runner waits until the earliest one.
class RepaintRequests {
public:
    // Once this returns, the previous waker is neither running nor called again, so what it
    // wakes may be destroyed; requests made after it are still kept for `take`.
    void set_waker(std::function<void()> wake);
    void at(double time);
    std::optional<double> take();
    std::optional<double> peek() const;

private:
    mutable std::mutex mutex_;
    std::optional<double> earliest_;
    // A lock of its own, held through each call of the waker, so that replacing it waits
    // for calls under way while the frame loop reads the requests undisturbed.
    std::mutex waker_mutex_;
    std::function<void()> wake_;
};

class Context {
public:
    explicit Context(Textures& textures);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    void begin_frame(RawInput raw);
    FrameOutput end_frame();

    // [Input]
    Input& input() { return input_; }
    const Input& input() const { return input_; }
    double time() const { return input_.time; }
    // Counts frames from 1; what keeps state per frame compares it.
    std::uint64_t frame_number() const { return frame_number_; }
    const PointerState& pointer() const { return pointer_; }
    Rect screen() const { return input_.screen; }

    // [Zoom] The program's zoom, 0.6 to 2.0, applied from the next frame.
    void set_zoom(float zoom);
    float zoom() const { return zoom_; }

    // [Interaction]
    Response interact(Rect rect, Id id, Sense sense, bool enabled = true);
    // Widgets are hit only inside this rectangle (a scrolled region's visible part); each
    // area starts with the whole screen. Returns the rectangle it replaces.
    Rect set_interact_clip(Rect clip);
    Rect interact_clip() const { return interact_clip_; }
    // Ids registered twice in this frame; a mark is shown on them in debug builds.
    const std::vector<Id>& duplicate_ids() const { return duplicates_; }
    bool is_dragging() const { return active_ && dragging_; }

    // [Areas]
    Painter begin_area(Id id, const AreaOptions& options);
    // Ends the innermost area; `content` is what it used, its size next frame.
    void end_area(Rect content);
    Painter painter() const;
    // A painter over the whole screen drawn above every area of `order`; not interactable.
    Painter layer_painter(Order order);
    std::optional<Rect> area_rect(Id id) const;
    // `drawing` (a list painted with this context's tables) drawn at this point of `on`'s list:
    // what is painted on that list afterwards comes in front of it. It is drawn where it lies,
    // not copied, unless `on` paints beneath something (an underlay) or on a list of its own;
    // it must stay as it is until the frame is drawn.
    void place_drawing(const Painter& on, const ImDrawList& drawing);
    // A pointer button went down outside the area in this frame.
    bool clicked_elsewhere(Id area) const;
    bool area_is_above(Id upper, Id lower) const;

    // [Focus]
    void request_focus(Id id);
    void surrender_focus(Id id);
    std::optional<Id> focused() const { return focus_; }
    bool has_focus(Id id) const { return focus_ == id; }
    // A focused text field says so each frame, before its interaction; keys then belong to
    // it, Enter and Space included. A one-line field (a name, a query) says that too.
    void set_wants_keyboard(Id id, bool one_line = false);
    bool wants_keyboard_input() const;
    // The keys belong to a one-line field: a chord meant for what lies behind it (the note a
    // name is typed beside) is not the field's user's.
    bool one_line_field_wants_keyboard() const;
    // Typed text is wanted in this frame by a widget that reads keys without the toolkit's
    // focus (a terminal whose keys the program routes to it).
    void want_text_input() { text_input_wanted_ = true; }

    // [Memory]
    // A T made only when the slot is new: what a frame asks for again costs no making.
    template <class T>
    T& memory(Id id) {
        std::any& slot = memory_[{id, std::type_index(typeid(T))}];
        if (!slot.has_value()) slot = T{};
        return std::any_cast<T&>(slot);
    }
    template <class T>
    T& memory(Id id, T initial) {
        std::any& slot = memory_[{id, std::type_index(typeid(T))}];
        if (!slot.has_value()) slot = std::move(initial);
        return std::any_cast<T&>(slot);
    }
    template <class T>
    T* find_memory(Id id) {
        auto found = memory_.find({id, std::type_index(typeid(T))});
        return found == memory_.end() ? nullptr : std::any_cast<T>(&found->second);
    }
    template <class T>
    void forget(Id id) {
        memory_.erase({id, std::type_index(typeid(T))});
    }
    // A T that only carries one frame over to the next (what a widget showed, to measure the
    // next frame's clicks on): a slot that no frame asked for goes when that frame ends, so
    // widgets shown once and never again keep nothing.
    template <class T>
    T& frame_memory(Id id) {
        DatedSlot& slot = frame_memory_[{id, std::type_index(typeid(T))}];
        if (!slot.value.has_value()) slot.value = T{};
        slot.frame = frame_number_;
        return std::any_cast<T&>(slot.value);
    }
    // A T kept while it is among the `kept` of its type asked for most lately: state made per
    // thing shown (a field of one note's properties) outlasts the frame, but a day of notes
    // does not pile up.
    template <class T>
    T& recent_memory(Id id, std::size_t kept) {
        const MemoryKey key{id, std::type_index(typeid(T))};
        auto [slot, made] = recent_memory_.try_emplace(key);
        slot->second.frame = frame_number_;
        if (made) {
            slot->second.value = T{};
            drop_least_recent(key.type, kept);
        }
        return std::any_cast<T&>(slot->second.value);
    }
    template <class T>
    T* find_recent_memory(Id id) {
        auto found = recent_memory_.find({id, std::type_index(typeid(T))});
        return found == recent_memory_.end() ? nullptr : std::any_cast<T>(&found->second.value);
    }
    template <class T>
    void forget_recent(Id id) {
        recent_memory_.erase({id, std::type_index(typeid(T))});
    }

    // [Drag and drop]
    template <class T>
    void set_drag_payload(T payload) {
        payload_ = std::move(payload);
    }
    template <class T>
    const T* drag_payload() const {
        return std::any_cast<T>(&payload_);
    }
    // The payload when the pointer was released over `target` in this frame.
    template <class T>
    std::optional<T> dropped_payload(const Response& target) const {
        const T* p = drag_payload<T>();
        if (p == nullptr || !pointer_.released[0] || !target.rect.contains(release_pos_))
            return std::nullopt;
        return *p;
    }
    // The same for a target that lies over others (a row over its list's empty area): only the
    // topmost widget at the release point gets the drop, so a release over a row is that row's
    // alone.
    template <class T>
    std::optional<T> dropped_payload_on_top(const Response& target) const {
        if (release_hit_ != target.id) return std::nullopt;
        return dropped_payload<T>(target);
    }
    void clear_drag_payload() { payload_.reset(); }

    // [Repaint] A frame as soon as possible; safe from any thread.
    void request_repaint() { repaint_.at(0); }
    // A frame `seconds` after this frame's time (a caret blink, a tooltip delay); UI thread
    // only. Other threads use `repaint_requests()->at(time)`.
    void request_repaint_after(double seconds) { repaint_.at(input_.time + seconds); }
    const std::shared_ptr<RepaintRequests>& repaint_requests() const { return repaint_ptr_; }

    // [Window]
    void send(WindowCommand command) { output_.commands.push_back(std::move(command)); }
    void set_window_info(WindowInfo info) { window_ = info; }
    const WindowInfo& window() const { return window_; }
    void set_cursor(CursorShape shape) { output_.cursor = shape; }
    void set_ime_area(Rect area) { output_.ime_area = area; }
    void cancel_close() { close_cancelled_ = true; }
    bool close_requested() const;
    // The next frame drawn is read back and delivered as a Picture event later.
    void request_capture() { output_.capture = true; }
    // A frame's output once drawn, handed back so that the next frames fill its room.
    void give_back(FrameOutput drawn) { spare_output_ = std::move(drawn); }

    Textures& textures() { return textures_; }
    DrawShared& draw_shared() { return shared_; }

private:
    struct Registration {
        Id id;
        Rect rect;
        Sense sense;
        bool enabled;
        Id area;
    };
    struct AreaState {
        Order order = Order::Middle;
        Rect rect;
        Vec2 content_size;
        bool interactable = true;
        bool shown_now = false;
        bool shown_prev = false;
        bool sized_by_content = true;
        std::optional<Id> above;
        std::unique_ptr<DrawList> list;
    };
    struct MemoryKey {
        Id id;
        std::type_index type;
        bool operator==(const MemoryKey&) const = default;
    };
    struct MemoryKeyHash {
        std::size_t operator()(const MemoryKey& k) const {
            return k.id.value() ^ (k.type.hash_code() * 0x9e3779b97f4a7c15ull);
        }
    };

    void read_events();
    void on_press(const event::PointerButton& e);
    void on_release(const event::PointerButton& e);
    void on_move(Vec2 to);
    void update_drag_start();
    std::optional<Id> top_area_at(Vec2 p) const;
    std::optional<Registration> hit_at(Vec2 p) const;
    void raise(Id area);
    void keep_constraints();
    void move_focus_by_tab();
    bool take_activation_key(Id id);
    void mark_duplicate(const Rect& rect);
    AreaState& area_state(Id id);

    Textures& textures_;
    DrawShared shared_;
    Input input_;
    PointerState pointer_;
    WindowInfo window_;
    FrameOutput output_;
    FrameOutput spare_output_;
    float zoom_ = 1;
    std::uint64_t frame_number_ = 0;
    double last_time_ = 0;
    Vec2 unprocessed_scroll_;

    std::shared_ptr<RepaintRequests> repaint_ptr_;
    RepaintRequests& repaint_;

    std::unordered_map<Id, AreaState, IdHash> areas_;
    std::array<std::vector<Id>, ORDER_COUNT> order_;
    std::vector<Id> area_stack_;
    std::vector<Rect> saved_clips_;
    Rect interact_clip_;
    std::array<std::unique_ptr<DrawList>, ORDER_COUNT> layer_lists_;
    std::array<bool, ORDER_COUNT> layer_used_{};

    // Where a drawing was placed on an area's or a layer's list: the list's command, vertex and
    // index counts at that point. The frame's output cuts the list there, the drawing between
    // the pieces; each later piece is a view over the list's own vertices and indices.
    struct Placement {
        const ImDrawList* on;
        int command, vertex, index;
        const ImDrawList* drawing;
    };
    bool owns(const ImDrawList& list) const;
    void push_output(ImDrawList& list);
    ImDrawList& view_of(const ImDrawList& list, const Placement& from, const Placement& to);
    void release_views();
    std::vector<Placement> placements_;
    std::vector<std::unique_ptr<ImDrawList>> views_;
    std::size_t views_used_ = 0;

    std::vector<Registration> regs_now_;
    std::vector<Registration> regs_prev_;
    IdSet seen_now_;
    std::vector<Id> duplicates_;
    std::vector<Id> focus_order_;

    // The widget the primary button went down on, and what happened to it this frame.
    std::optional<Id> active_;
    bool dragging_ = false;
    bool active_can_drag_ = false;
    bool active_can_click_ = false;
    std::optional<Id> pressed_;
    std::optional<Id> clicked_;
    std::optional<Id> drag_started_;
    std::optional<Id> drag_stopped_;
    std::optional<Id> secondary_clicked_;
    std::optional<Id> middle_clicked_;
    std::optional<Id> other_press_target_[POINTER_BUTTON_COUNT];
    int click_count_ = 0;
    double last_click_time_ = -1e9;
    Vec2 last_click_pos_;
    Vec2 release_pos_;
    std::optional<Id> release_hit_;  // the topmost widget at the primary release point
    std::optional<Id> hover_hit_;
    std::optional<Id> hover_area_;
    std::vector<Vec2> presses_;  // positions of every button press this frame

    std::optional<Id> focus_;
    std::optional<Id> focus_prev_;
    bool focus_set_now_ = false;
    std::optional<Id> keyboard_owner_now_;
    std::optional<Id> keyboard_owner_prev_;
    bool keyboard_owner_one_line_now_ = false;
    bool keyboard_owner_one_line_prev_ = false;
    // Each plain Enter or Space press of the frame, with the widget that had the focus when
    // it arrived: only that one may take it as an activation.
    struct ActivationKey {
        EventRef event;
        std::optional<Id> focus;
    };
    std::vector<ActivationKey> activation_keys_;
    bool close_requested_ = false;
    bool close_cancelled_ = false;
    bool text_input_wanted_ = false;
    int clicked_count_ = 0;
    Id root_;

    std::unordered_map<MemoryKey, std::any, MemoryKeyHash> memory_;
    struct DatedSlot {
        std::any value;
        std::uint64_t frame = 0;  // the last that asked for it
    };
    // Drops the slots of `type` asked for least lately, none of this frame's, until `kept` stay.
    void drop_least_recent(std::type_index type, std::size_t kept);
    std::unordered_map<MemoryKey, DatedSlot, MemoryKeyHash> frame_memory_;
    std::unordered_map<MemoryKey, DatedSlot, MemoryKeyHash> recent_memory_;
    // The frame in which every slot of a type left was that frame's: until it ends, nothing of
    // the type can be dropped, so a frame making many slots (a long note's code blocks) walks the
    // memory once rather than once per slot.
    std::unordered_map<std::type_index, std::uint64_t> recent_all_of_frame_;
    std::any payload_;
};

}  // namespace gui
