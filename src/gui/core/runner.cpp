/*
 * Drives one window by deciding when to sleep, when to run a frame and when to do timed work.
 * Input gathers in `pending_`, which a frame converts to points and hands to the context; the UI
 * function then runs, and its output is carried out, rendered and presented. What a frame itself
 * queues, such as a close request or a captured picture, waits there for the next frame.
 */
#include "gui/core/runner.h"

#include <algorithm>

#include "gui/core/duties.h"

namespace gui {

Runner::Runner(Shell& shell, Context& context, Renderer* renderer)
    : shell_(shell), context_(context), renderer_(renderer) {
    // The waker holds a reference to the shell, so the destructor takes it out again.
    context_.repaint_requests()->set_waker([&shell] { shell.wake(); });
    context_.request_repaint();  // the first frame
}

Runner::~Runner() {
    context_.repaint_requests()->set_waker(nullptr);
}

bool Runner::step(const Ui& ui) {
    return step_with(ui, nullptr);
}

bool Runner::step(const Ui& ui, const Duties& duties) {
    return step_with(ui, &duties);
}

bool Runner::step_with(const Ui& ui, const Duties* duties) {
    if (closed_) return false;
    const auto repaint = [this] { return context_.repaint_requests()->peek(); };
    std::optional<double> wake = repaint();
    if (const std::optional<double> duty = duties_due(context_)) {
        // Sleeps until the earlier of the two times: a repaint at 5.0 and a duty at 3.2 give 3.2.
        wake = wake ? std::min(*wake, *duty) : *duty;
    }
    bool needs_frame = !pending_.empty();
    if (!needs_frame && !due(wake)) needs_frame = shell_.wait(wake, pending_);
    // The times are read afresh, since they may have changed during the wait. Without a `duties`
    // callback, a due duty counts as a reason for a frame.
    needs_frame = needs_frame || !pending_.empty() || due(repaint()) ||
                  (!duties && due(duties_due(context_)));
    if (needs_frame) {
        frame(ui);
        return true;
    }
    if (duties && due(duties_due(context_))) {
        begin_duties(context_, shell_.now());
        (*duties)(context_);
    }
    return false;
}

void Runner::run(const Ui& ui) {
    while (!closed_) step(ui);
}

void Runner::run(const Ui& ui, const Duties& duties) {
    while (!closed_) step_with(ui, &duties);
}

Event Runner::to_points(Event event, float ppp) const {
    // At 2 pixels per point, a pointer at pixel 300 is at point 150.
    if (auto* m = std::get_if<event::PointerMoved>(&event)) m->position = m->position / ppp;
    if (auto* b = std::get_if<event::PointerButton>(&event)) b->position = b->position / ppp;
    if (auto* s = std::get_if<event::Scroll>(&event)) s->delta = s->delta / ppp;
    return event;
}

void Runner::frame(const Ui& ui) {
    (void)shell_.poll(pending_);
    const auto due = context_.repaint_requests()->peek();
    // Only a request that is due is taken; a later one stays to wake the loop in its time.
    if (due && *due <= shell_.now()) context_.repaint_requests()->take();
    const float ppp = shell_.display_scale() * context_.zoom();
    // The program does its duties at the end of every frame.
    duties_done_by(context_, shell_.now());
    RawInput raw{.time = shell_.now(),
                 .screen = Rect::from_size({0, 0}, shell_.pixel_size() / ppp),
                 .pixels_per_point = ppp};
    raw.events.reserve(pending_.size());
    for (Event& e : pending_) raw.events.push_back(to_points(std::move(e), ppp));
    // Emptied before the UI runs, so that events queued further down survive into the next frame.
    pending_.clear();
    const WindowInfo info = shell_.info(ppp);
    raw.focused = info.focused;
    raw.modifiers = shell_.modifiers();
    context_.set_window_info(info);

    context_.begin_frame(std::move(raw));
    ui(context_);
    FrameOutput output = context_.end_frame();
    carry_out(output);
    if (renderer_) {
        Image picture;
        renderer_->render(output, shell_.pixel_size(), ppp, output.capture ? &picture : nullptr);
        if (output.capture) {
            pending_.push_back(event::Picture{std::move(picture)});
            context_.request_repaint();
        }
    }
    shell_.present();
    ++frames_;
    closed_ = output.close;
    // After the swap `output` holds the previous frame's data, which goes back to the context, so
    // `closed_` has to be read first.
    std::swap(last_, output);
    context_.give_back(std::move(output));
}

void Runner::carry_out(FrameOutput& output) {
    for (const WindowCommand& command : output.commands) {
        if (std::holds_alternative<command::Close>(command)) {
            // The program's own close takes the path of the system's, so it can be cancelled.
            pending_.push_back(event::CloseRequested{});
            context_.request_repaint();
        } else {
            shell_.apply(command);
        }
    }
    if (output.cursor != cursor_) {
        cursor_ = output.cursor;
        shell_.apply(command::SetCursor{cursor_});
    }
    if (output.wants_text_input != text_input_) {
        text_input_ = output.wants_text_input;
        shell_.apply(command::SetTextInput{text_input_});
    }
    if (output.ime_area && output.ime_area != ime_area_) {
        shell_.apply(command::SetImeArea{*output.ime_area});
    }
    // Stored even when there is none, so that an area that goes away and returns unchanged is sent
    // to the shell again.
    ime_area_ = output.ime_area;
}

}  // namespace gui
