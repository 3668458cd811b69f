#include "gui/core/runner.h"

namespace gui {

Runner::Runner(Shell& shell, Context& context, Renderer* renderer)
    : shell_(shell), context_(context), renderer_(renderer) {
    context_.repaint_requests()->set_waker([&shell] { shell.wake(); });
    context_.request_repaint();  // the first frame
}

Runner::~Runner() {
    context_.repaint_requests()->set_waker(nullptr);
}

bool Runner::step(const Ui& ui) {
    if (closed_) return false;
    auto due = context_.repaint_requests()->peek();
    bool needs_frame =
        pending_.empty() && !(due && *due <= shell_.now()) ? shell_.wait(due, pending_) : true;
    due = context_.repaint_requests()->peek();
    needs_frame = needs_frame || !pending_.empty() || (due && *due <= shell_.now());
    if (!needs_frame) return false;
    frame(ui);
    return true;
}

void Runner::run(const Ui& ui) {
    while (!closed_) step(ui);
}

Event Runner::to_points(Event event, float ppp) const {
    if (auto* m = std::get_if<event::PointerMoved>(&event)) m->position = m->position / ppp;
    if (auto* b = std::get_if<event::PointerButton>(&event)) b->position = b->position / ppp;
    if (auto* s = std::get_if<event::Scroll>(&event)) s->delta = s->delta / ppp;
    return event;
}

void Runner::frame(const Ui& ui) {
    (void)shell_.poll(pending_);
    const auto due = context_.repaint_requests()->peek();
    if (due && *due <= shell_.now()) context_.repaint_requests()->take();
    const float ppp = shell_.display_scale() * context_.zoom();
    RawInput raw{.time = shell_.now(),
                 .screen = Rect::from_size({0, 0}, shell_.pixel_size() / ppp),
                 .pixels_per_point = ppp};
    raw.events.reserve(pending_.size());
    for (Event& e : pending_) raw.events.push_back(to_points(std::move(e), ppp));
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
    ime_area_ = output.ime_area;
}

}  // namespace gui
