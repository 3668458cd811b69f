/*
 * Runs a child program on a pseudo terminal and supplies the view's starting key bindings. `start`
 * launches the program, wraps it in a back end and then starts the reader thread, which feeds
 * output to the screen and sends events until a read returns nothing. Bytes for the program come
 * from the view directly or through the screen's writer, and both end in the same pseudo terminal.
 * The screen is therefore used from two threads.
 */
#include "gui/widgets/terminal_view.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <system_error>
#include <thread>

#include "gui/widgets/terminal_screen.h"
#include "platform/error_text.h"
#include "platform/pty.h"

namespace gui::term {

namespace {

// The program's text as given, without the one pair of quotes a path with spaces is wrapped
// in for a command line: the program goes to the system as a path of its own.
std::string unquoted(std::string program) {
    if (program.size() >= 2 && program.front() == '"' && program.back() == '"') {
        return program.substr(1, program.size() - 2);
    }
    return program;
}

// The program on its pseudo terminal, its output read by a thread of its own into the screen.
class PtyBackend final : public Backend {
public:
    PtyBackend(const Launch& launch, std::unique_ptr<platform::Pty> pty)
        : start_(launch.start),
          repaint_(launch.repaint),
          sender_(launch.sender),
          pty_(std::move(pty)) {
        screen_.set_writer([this](std::string_view bytes) { (void)pty_->write(bytes); });
    }
    ~PtyBackend() override {
        // Reading is stopped first so that the join can finish; the thread uses the members, so it
        // must end before they are destroyed. It is not joinable if `start_reading` threw.
        pty_->stop_reading();
        if (reader_.joinable()) reader_.join();
        // `pty_` is declared after `screen_` and so destroyed before it; the writer must not
        // outlive it.
        screen_.set_writer({});
    }
    PtyBackend(const PtyBackend&) = delete;
    PtyBackend& operator=(const PtyBackend&) = delete;

    void start_reading() {
        reader_ = std::thread([this] { read_until_end(); });
    }

    void write(std::string_view bytes) override { (void)pty_->write(bytes); }

    void resize(Vec2 area, Vec2 cell) override {
        auto fits = [](float room, float step) {
            // Only whole cells count: a room of 805 with a step of 8 gives 100. A zero step or a
            // tiny area still gives 1.
            return step > 0 ? std::max(1, static_cast<int>(std::floor(room / step))) : 1;
        };
        const GridSize grid{fits(area.y, cell.y), fits(area.x, cell.x)};
        // A change smaller than a cell stops here, so the pixel size is not passed on either.
        if (grid == screen_.size()) return;
        screen_.resize(grid);
        (void)pty_->resize({.rows = grid.rows,
                            .cols = grid.cols,
                            .width_pixels = static_cast<int>(std::lround(area.x)),
                            .height_pixels = static_cast<int>(std::lround(area.y))});
    }

    std::string selected_text() const override { return screen_.selected_text(); }
    Screen* screen() override { return &screen_; }

private:
    void send(BackendEvent event) {
        // The event is queued before the frame is requested, so that frame can find it.
        if (sender_) sender_->send({start_, std::move(event)});
        if (repaint_) repaint_->at(0);
    }

    void read_until_end() {
        std::array<char, 16 * 1024> buffer;
        while (const std::size_t got = pty_->read(buffer)) {
            screen_.feed(std::string_view(buffer.data(), got));
            if (auto title = screen_.take_title()) send(events::Title{std::move(*title)});
            send(events::Output{});
        }
        send(events::Exited{});
    }

    std::uint64_t start_;
    std::shared_ptr<RepaintRequests> repaint_;
    Sender sender_;
    Screen screen_;
    std::unique_ptr<platform::Pty> pty_;
    std::thread reader_;
};

}  // namespace

std::vector<Binding> default_bindings() {
    // The largest int, not the smallest, because it is also negated; `run_action` multiplies it by
    // the rows in 64 bits and clamps.
    constexpr int WHOLE_HISTORY = std::numeric_limits<int>::max();
    return {
        {KeyTrigger{Key::PageUp, SHIFT_KEY}, bound::ScrollPages{1}},
        {KeyTrigger{Key::PageDown, SHIFT_KEY}, bound::ScrollPages{-1}},
        {KeyTrigger{Key::Home, SHIFT_KEY}, bound::ScrollPages{WHOLE_HISTORY}},
        {KeyTrigger{Key::End, SHIFT_KEY}, bound::ScrollPages{-WHOLE_HISTORY}},
    };
}

std::vector<Binding> with_bindings(std::vector<Binding> base, const std::vector<Binding>& added) {
    // Only `base` is filtered: two added bindings with one trigger both stay, and `find_binding`
    // takes the first.
    std::erase_if(base, [&](const Binding& b) {
        return std::ranges::any_of(added, [&](const Binding& a) { return a.trigger == b.trigger; });
    });
    base.insert(base.end(), added.begin(), added.end());
    return base;
}

std::expected<std::unique_ptr<Backend>, std::string> start(Launch launch) {
    platform::PtyLaunch pty_launch{.program = unquoted(launch.program),
                                   .arguments = launch.arguments,
                                   .folder = launch.folder};
    auto pty = platform::Pty::start(pty_launch);
    if (!pty) return std::unexpected(platform::error_text(pty.error()));
    auto backend = std::make_unique<PtyBackend>(launch, std::move(*pty));
    try {
        backend->start_reading();
    } catch (const std::system_error& error) {
        // Returning destroys the back end, which has no thread to join here.
        return std::unexpected(error.code().message());
    }
    return backend;
}

}  // namespace gui::term
