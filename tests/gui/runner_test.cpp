#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "gui/core/duties.h"
#include "harness.h"

namespace gui {
namespace {

using testing::Harness;

TEST(IdleLoop, NoFrameUntilAnEventOrARequestedTime) {
    Harness h;
    int frames = 0;
    bool ask_for_later = true;
    auto ui = [&](Context& ctx) {
        ++frames;
        if (ask_for_later) ctx.request_repaint_after(2.0);
        ask_for_later = false;
    };
    EXPECT_TRUE(h.runner.step(ui));  // the first frame is always drawn
    EXPECT_EQ(frames, 1);
    h.shell.schedule(5.0, event::Key{Key::A});

    EXPECT_TRUE(h.runner.step(ui));
    EXPECT_EQ(frames, 2);
    EXPECT_DOUBLE_EQ(h.shell.now(), 2.0);  // woke for the requested time, not before

    EXPECT_TRUE(h.runner.step(ui));
    EXPECT_EQ(frames, 3);
    EXPECT_DOUBLE_EQ(h.shell.now(), 5.0);  // then for the key

    EXPECT_FALSE(h.runner.step(ui));  // nothing left: no frame
    EXPECT_FALSE(h.runner.step(ui));
    EXPECT_EQ(frames, 3);
}

TEST(IdleLoop, AnotherThreadWakesTheLoop) {
    Harness h;
    int frames = 0;
    auto ui = [&](Context&) { ++frames; };
    h.runner.step(ui);
    EXPECT_FALSE(h.runner.step(ui));
    auto requests = h.context.repaint_requests();
    std::thread worker([requests] { requests->at(0); });
    worker.join();
    EXPECT_GE(h.shell.wakes(), 1);
    EXPECT_TRUE(h.runner.step(ui));
    EXPECT_EQ(frames, 2);
}

// Duties every second, and a key at 2.5 s: the loop wakes for each, and draws only for the key
// and for what a duty asked to show.
TEST(IdleLoop, DutiesRunBetweenFramesWithoutDrawingOne) {
    Harness h;
    std::vector<double> frames, duties;
    auto ui = [&](Context& ctx) {
        frames.push_back(ctx.time());
        request_duties_after(ctx, 1.0);
    };
    auto work = [&](Context& ctx) {
        duties.push_back(ctx.time());
        request_duties_after(ctx, 1.0);
        if (duties.size() == 3) ctx.request_repaint();  // this one found something to show
    };
    h.shell.schedule(2.5, event::Key{Key::A});
    for (int i = 0; i < 8; ++i) h.runner.step(ui, work);
    EXPECT_EQ(frames, (std::vector<double>{0, 2.5, 3}))
        << "the key's frame, then at once the one the third duty asked for";
    EXPECT_EQ(duties, (std::vector<double>{1, 2, 3, 4, 5}))
        << "the earliest time asked for stands: the frame at 2.5 asked for 3.5, later";
}

TEST(IdleLoop, WithoutADutiesFunctionDueDutiesRunAFrame) {
    Harness h;
    int frames = 0;
    auto ui = [&](Context& ctx) {
        if (++frames == 1) request_duties_after(ctx, 1.0);
    };
    EXPECT_TRUE(h.runner.step(ui));
    EXPECT_TRUE(h.runner.step(ui));
    EXPECT_DOUBLE_EQ(h.shell.now(), 1.0);
    EXPECT_FALSE(h.runner.step(ui));
    EXPECT_EQ(frames, 2);
}

// A window that counts its wake-ups and flags any that arrives while or after it is destroyed.
class WatchedShell final : public Shell {
public:
    explicit WatchedShell(std::atomic<int>& faults) : faults_(faults) {}
    ~WatchedShell() override {
        alive_ = false;
        if (wakes_running_ != 0) ++faults_;
    }

    double now() const override { return inner_.now(); }
    bool wait(std::optional<double> until, std::vector<Event>& out) override {
        return inner_.wait(until, out);
    }
    bool poll(std::vector<Event>& out) override { return inner_.poll(out); }
    void wake() override {
        ++wakes_running_;
        if (!alive_) ++faults_;
        ++wakes_;
        --wakes_running_;
    }
    void apply(const WindowCommand& command) override { inner_.apply(command); }
    Modifiers modifiers() const override { return inner_.modifiers(); }
    float display_scale() const override { return inner_.display_scale(); }
    Vec2 pixel_size() const override { return inner_.pixel_size(); }
    WindowInfo info(float pixels_per_point) const override { return inner_.info(pixels_per_point); }
    void present() override { inner_.present(); }

    int wakes() const { return wakes_; }

private:
    FakeShell inner_;
    std::atomic<int>& faults_;
    std::atomic<bool> alive_{true};
    std::atomic<int> wakes_running_{0};
    std::atomic<int> wakes_{0};
};

TEST(IdleLoop, NoWakeUpReachesAShellThatIsGone) {
    RecordingTextures textures;
    Context context(textures);
    const auto requests = context.repaint_requests();
    std::atomic<bool> stop{false};
    std::atomic<int> faults{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i) {
        workers.emplace_back([&] {
            while (!stop) requests->at(0);
        });
    }
    // A round's own first-frame request may fold into a worker's whose wake-up is still on its
    // way (and lands on the next waker, or none): wake-ups are counted over all rounds.
    int wakes = 0;
    for (int round = 0; round < 2000; ++round) {
        auto shell = std::make_unique<WatchedShell>(faults);
        {
            Runner runner(*shell, context);
            runner.frame([](Context&) {});
        }
        wakes += shell->wakes();
        shell.reset();
    }
    stop = true;
    for (std::thread& worker : workers) worker.join();
    EXPECT_GE(wakes, 1);
    EXPECT_EQ(faults, 0);

    // With no window to wake, a request is still kept for the next loop.
    (void)requests->take();
    requests->at(5);
    EXPECT_EQ(requests->take(), 5.0);
}

// The loop sleeps until the earliest request it has taken, so only a request that moves the
// pending one earlier, or comes when none is pending, needs to wake it.
TEST(IdleLoop, ABurstOfRequestsWakesOnceUntilTaken) {
    RepaintRequests requests;
    int wakes = 0;
    requests.set_waker([&] { ++wakes; });
    requests.at(5);
    requests.at(7);
    requests.at(5);
    EXPECT_EQ(wakes, 1);
    requests.at(3);
    EXPECT_EQ(wakes, 2);
    EXPECT_EQ(requests.take(), 3.0);
    requests.at(7);
    EXPECT_EQ(wakes, 3);
    EXPECT_EQ(requests.take(), 7.0);
    requests.set_waker(nullptr);
}

TEST(IdleLoop, CaretBlinkAsksForItsOwnFrames) {
    Harness h;
    std::vector<double> times;
    auto ui = [&](Context& ctx) {
        times.push_back(ctx.time());
        ctx.request_repaint_after(0.5);
    };
    for (int i = 0; i < 4; ++i) h.runner.step(ui);
    EXPECT_EQ(times, (std::vector<double>{0, 0.5, 1.0, 1.5}));
}

TEST(Close, ProgramCloseGoesThroughTheCancellableRequest) {
    Harness h;
    bool cancel = true;
    int requests = 0;
    auto ui = [&](Context& ctx) {
        if (ctx.close_requested()) {
            ++requests;
            if (cancel) ctx.cancel_close();
        }
    };
    h.frame([](Context& ctx) { ctx.send(command::Close{}); });
    EXPECT_FALSE(h.runner.closed());
    EXPECT_TRUE(h.runner.step(ui));
    EXPECT_EQ(requests, 1);
    EXPECT_FALSE(h.runner.closed());

    cancel = false;
    h.shell.push(event::CloseRequested{});  // the system's close button
    EXPECT_TRUE(h.runner.step(ui));
    EXPECT_TRUE(h.runner.closed());
    EXPECT_FALSE(h.runner.step(ui));
}

TEST(Commands, SentToTheShellWithCursorAndTextInputOnlyOnChange) {
    Harness h;
    auto ui = [](Context& ctx) {
        ctx.send(command::SetTitle{"nota - Vellumark"});
        ctx.set_cursor(CursorShape::Crosshair);
    };
    h.frame(ui);
    h.frame(ui);
    int cursors = 0;
    for (const auto& c : h.shell.commands())
        cursors += std::holds_alternative<command::SetCursor>(c);
    EXPECT_EQ(cursors, 1);
    EXPECT_EQ(h.shell.cursor(), CursorShape::Crosshair);
    EXPECT_EQ(h.shell.title(), "nota - Vellumark");
}

TEST(Zoom, ScalesPointsAndIsClamped) {
    Harness h({800, 600});
    h.shell.set_display_scale(1.5f);
    h.context.set_zoom(3.0f);
    EXPECT_FLOAT_EQ(h.context.zoom(), 2.0f);
    h.context.set_zoom(0.5f);
    EXPECT_FLOAT_EQ(h.context.zoom(), 0.6f);
    h.context.set_zoom(2.0f);
    h.shell.push(event::PointerMoved{{300, 300}});
    h.frame([](Context& ctx) {
        EXPECT_FLOAT_EQ(ctx.input().pixels_per_point, 3.0f);
        EXPECT_FLOAT_EQ(ctx.screen().width(), 800.0f / 3);
        EXPECT_EQ(ctx.pointer().hover, (Vec2{100, 100}));
    });
}

}  // namespace
}  // namespace gui
