// A window that exists only in memory: it records the commands sent to it, delivers events
// scheduled at times of its own clock, and never blocks, so tests drive frames exactly.
#pragma once

#include <deque>

#include "gui/core/window.h"

namespace gui {

class FakeShell final : public Shell {
public:
    explicit FakeShell(Vec2 size = {800, 600}) : size_(size) {}

    double now() const override { return time_; }
    // Moves the clock to the next scheduled event or to `until`, whichever is first, and
    // hands over the events due by then. With neither, it returns at once with nothing, where
    // a real window would sleep.
    bool wait(std::optional<double> until, std::vector<Event>& out) override;
    bool poll(std::vector<Event>& out) override;
    void wake() override { ++wakes_; }
    void apply(const WindowCommand& command) override;
    Modifiers modifiers() const override { return modifiers_; }
    float display_scale() const override { return scale_; }
    Vec2 pixel_size() const override { return size_; }
    WindowInfo info(float pixels_per_point) const override;
    void present() override { ++presents_; }

    void schedule(double at, Event event);
    void push(Event event) { schedule(time_, std::move(event)); }
    void set_time(double time) { time_ = time; }
    void set_display_scale(float scale) { scale_ = scale; }
    void set_focused(bool focused) { focused_ = focused; }
    void set_modifiers(Modifiers modifiers) { modifiers_ = modifiers; }

    const std::vector<WindowCommand>& commands() const { return commands_; }
    void clear_commands() { commands_.clear(); }
    int waits() const { return waits_; }
    int wakes() const { return wakes_; }
    bool maximized() const { return maximized_; }
    const std::string& title() const { return title_; }
    CursorShape cursor() const { return cursor_; }

private:
    struct Scheduled {
        double at;
        Event event;
    };
    Vec2 size_;
    float scale_ = 1;
    double time_ = 0;
    bool focused_ = true;
    Modifiers modifiers_;
    bool maximized_ = false;
    std::string title_;
    CursorShape cursor_ = CursorShape::Default;
    std::deque<Scheduled> scheduled_;
    std::vector<WindowCommand> commands_;
    int waits_ = 0;
    int wakes_ = 0;
    int presents_ = 0;
};

}  // namespace gui
