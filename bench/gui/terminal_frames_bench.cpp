// Frames of the terminal's view while a program floods it: `cat` of 100 MB of mixed lines and of
// 3 million short lines on the pseudo terminal at 200 by 60 cells, the view drawn at 60 Hz for up
// to 8 s. Reported: the frames drawn, the median and longest frame, the longest gap between two
// frames' starts and the gaps over 50 ms, the processor time of the longest frame after the first
// few (those lay out and rasterise the glyphs for the first time) and of the first few; and, for
// the frame's one call into the screen (taking its newest picture), made again beside every frame
// under the same load, its longest time and how often it blocked (gave up the processor for a lock,
// counted by the system's voluntary context switches) — a loaded machine can stretch any call by
// taking the processor away.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"
#include "terminal_flood.h"

namespace {

using namespace gui;
using bench_flood::Flood;
using Clock = std::chrono::steady_clock;

const Id AREA = Id::make("bench-area");
const Id VIEW = Id::make("bench-terminal");
constexpr Rect VIEW_RECT{{10, 10}, {1590, 990}};

double milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The processor time this thread has used.
double thread_milliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The times this thread gave up the processor waiting for something.
long voluntary_switches() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

struct Drawing {
    FakeShell shell{{1600, 1000}};
    RecordingTextures textures;
    Context context{textures};
    Runner runner{shell, context};
    term::ViewOptions options{.focused = false, .font = FontId{13, FontFamily::monospace()}};

    Drawing() {
        for (std::size_t i = 0; i < options.palette.ansi.size(); ++i) {
            options.palette.ansi[i] = Color::rgb(static_cast<std::uint8_t>(15 * i), 120, 200);
        }
        options.palette.foreground = Color::rgb(220, 220, 220);
        options.palette.background = Color::rgb(25, 25, 30);
    }
    void frame(term::Backend& backend) {
        runner.frame([&](Context& ctx) {
            show_area(ctx, AREA, {.position = {0, 0}, .size = Vec2{1600, 1000}}, [&](Ui& ui) {
                const Response r = ui.allocate_rect(VIEW_RECT, Sense::click_and_drag(), VIEW);
                term::view(ui, r, backend, options);
            });
        });
    }
};

void BM_TerminalFramesDuringFlood(benchmark::State& state) {
    const auto flood = static_cast<Flood>(state.range(0));
    constexpr auto PERIOD = std::chrono::microseconds(16'667);
    constexpr auto LONGEST_RUN = std::chrono::seconds(8);
    constexpr int FIRST_FRAMES = 3;
    double longest_gap = 0, gaps_over_50 = 0, longest_wait = 0, blocked = 0, longest_cpu = 0,
           first_cpu = 0;
    std::vector<double> frames;
    for (auto _ : state) {
        bench_flood::Started started(flood, {60, 200});
        Drawing drawing;
        term::Screen& screen = *started.backend->screen();
        term::ScreenView probe;
        started.go();
        const Clock::time_point begin = Clock::now();
        Clock::time_point last_start = begin;
        for (int n = 0; !started.ended() && Clock::now() - begin < LONGEST_RUN; ++n) {
            const Clock::time_point start = Clock::now();
            const double cpu = thread_milliseconds();
            drawing.frame(*started.backend);
            double& kept = n < FIRST_FRAMES ? first_cpu : longest_cpu;
            kept = std::max(kept, thread_milliseconds() - cpu);
            const Clock::time_point drawn = Clock::now();
            const long switches = voluntary_switches();
            (void)screen.snapshot(probe);
            if (voluntary_switches() != switches) blocked += 1;
            const Clock::time_point probed = Clock::now();
            frames.push_back(milliseconds(drawn - start));
            longest_wait = std::max(longest_wait, milliseconds(probed - drawn));
            if (n > 0) {
                const double gap = milliseconds(start - last_start);
                longest_gap = std::max(longest_gap, gap);
                if (gap > 50) gaps_over_50 += 1;
            }
            last_start = start;
            std::this_thread::sleep_until(begin + (n + 1) * PERIOD);
        }
    }
    std::ranges::sort(frames);
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["median_frame_ms"] = frames.empty() ? 0 : frames[frames.size() / 2];
    state.counters["longest_frame_ms"] = frames.empty() ? 0 : frames.back();
    state.counters["longest_frame_cpu_ms"] = longest_cpu;
    state.counters["first_frames_cpu_ms"] = first_cpu;
    state.counters["longest_gap_ms"] = longest_gap;
    state.counters["gaps_over_50ms"] = gaps_over_50;
    state.counters["longest_wait_ms"] = longest_wait;
    state.counters["waits_blocked"] = blocked;
    state.SetLabel(std::string(bench_flood::file_name(flood)));
}
BENCHMARK(BM_TerminalFramesDuringFlood)
    ->Arg(static_cast<int>(Flood::ShortLines))
    ->Arg(static_cast<int>(Flood::MixedLines))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
