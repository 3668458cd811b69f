// How fast the terminal absorbs a program's output: `cat` of 100 MB of mixed lines and of 3
// million short lines on the pseudo terminal, read by the back end into the screen, at 200 by 60
// and at 40 by 60 cells; the time runs from the first byte asked for to the program's end. The
// view is not drawn (its own benchmark covers frames during a flood). tools/terminal_vs_xterm.sh
// runs this with xterm over the same files.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "terminal_flood.h"

namespace {

using bench_flood::Flood;

void BM_TerminalAbsorbs(benchmark::State& state) {
    const auto flood = static_cast<Flood>(state.range(0));
    const gui::term::GridSize grid{60, static_cast<int>(state.range(1))};
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        bench_flood::Started started(flood, grid);
        bytes = started.bytes;
        const auto begin = std::chrono::steady_clock::now();
        started.go();
        while (!started.ended()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        benchmark::DoNotOptimize(started.backend->screen()->version());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.SetLabel(fmt::format("{} {}x{}", bench_flood::file_name(flood), grid.cols, grid.rows));
}
BENCHMARK(BM_TerminalAbsorbs)
    ->ArgsProduct({{static_cast<int>(Flood::MixedLines), static_cast<int>(Flood::ShortLines)},
                   {200, 40}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
