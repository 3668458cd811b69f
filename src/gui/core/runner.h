// The loop that drives a window: it sleeps while nothing happens, wakes for input or the
// earliest repaint anyone asked for, runs one frame of the program's UI function, carries out
// the window commands, renders and presents.
#pragma once

#include "gui/core/context.h"
#include "gui/core/function_ref.h"
#include "gui/core/window.h"

namespace gui {

// Draws a frame's draw lists; also reads a frame back when asked.
class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void render(const FrameOutput& frame, Vec2 pixel_size, float pixels_per_point,
                        Image* capture) = 0;
};

class Runner {
public:
    using Ui = FunctionRef<void(Context&)>;
    // The program's timed work between frames (`Context::request_duties_after`); it asks for a
    // frame when what it did changes what the window shows.
    using Duties = FunctionRef<void(Context&)>;

    Runner(Shell& shell, Context& context, Renderer* renderer = nullptr);
    ~Runner();

    // Waits for input or a due repaint, then runs one frame. Returns whether a frame ran. Due
    // duties run a frame too: no one else does them.
    bool step(const Ui& ui);
    // The same, with due duties handed to `duties` instead of a frame.
    bool step(const Ui& ui, const Duties& duties);
    // Runs one frame now, with whatever input has arrived.
    void frame(const Ui& ui);
    // Steps until the window closes.
    void run(const Ui& ui);
    void run(const Ui& ui, const Duties& duties);

    bool closed() const { return closed_; }
    int frames() const { return frames_; }
    const FrameOutput& last_output() const { return last_; }

private:
    bool step_with(const Ui& ui, const Duties* duties);
    bool due(std::optional<double> time) const { return time && *time <= shell_.now(); }
    void carry_out(FrameOutput& output);
    Event to_points(Event event, float pixels_per_point) const;

    Shell& shell_;
    Context& context_;
    Renderer* renderer_;
    std::vector<Event> pending_;
    FrameOutput last_;
    CursorShape cursor_ = CursorShape::Default;
    bool text_input_ = false;
    std::optional<Rect> ime_area_;
    bool closed_ = false;
    int frames_ = 0;
};

}  // namespace gui
