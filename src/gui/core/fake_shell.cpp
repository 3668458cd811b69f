/*
 * Keeps events in a queue sorted by due time, which `wait` and `poll` empty from the front as the
 * clock reaches them. Commands are logged in order, and the latest state they set is what `info`
 * and the getters report.
 */
#include "gui/core/fake_shell.h"

#include <algorithm>

namespace gui {

void FakeShell::schedule(double at, Event event) {
    // Goes after events already due at the same time, so ties are delivered in the order they were
    // scheduled.
    auto later = std::ranges::upper_bound(scheduled_, at, {}, &Scheduled::at);
    scheduled_.insert(later, {at, std::move(event)});
}

bool FakeShell::wait(std::optional<double> until, std::vector<Event>& out) {
    ++waits_;
    if (!scheduled_.empty() && (!until || scheduled_.front().at <= *until)) {
        // An event scheduled in the past is due at once, but must not turn the clock back.
        time_ = std::max(time_, scheduled_.front().at);
    } else if (until) {
        time_ = std::max(time_, *until);
    }
    return poll(out);
}

bool FakeShell::poll(std::vector<Event>& out) {
    while (!scheduled_.empty() && scheduled_.front().at <= time_) {
        out.push_back(std::move(scheduled_.front().event));
        scheduled_.pop_front();
    }
    return false;
}

void FakeShell::apply(const WindowCommand& command) {
    commands_.push_back(command);
    if (auto* m = std::get_if<command::SetMaximized>(&command)) maximized_ = m->maximized;
    if (auto* t = std::get_if<command::SetTitle>(&command)) title_ = t->title;
    if (auto* c = std::get_if<command::SetCursor>(&command)) cursor_ = c->shape;
    // The command's size is in points, `size_` in pixels: 400 by 300 at scale 2 is kept as 800 by
    // 600.
    if (auto* s = std::get_if<command::SetInnerSize>(&command)) size_ = s->size * scale_;
}

WindowInfo FakeShell::info(float pixels_per_point) const {
    return {.inner = Rect::from_size({0, 0}, size_ / pixels_per_point),
            .maximized = maximized_,
            .focused = focused_,
            .pixels_per_point = pixels_per_point};
}

}  // namespace gui
