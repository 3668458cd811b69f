// What the window holds over a day of notes: resident memory after opening 100 and then 1,000
// distinct notes of the generated vault one after another in one tab, as the quick switcher
// does; and what opening a note costs the first time against opening it again after a
// thousand others pushed what it left behind out of the caches.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "generated_vault.h"
#include "one_file_vault.h"

namespace {

double resident_mb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

const GeneratedVault& vault() {
    static const GeneratedVault generated("app-memory");
    return generated;
}

void show(bench_vault::Headless& window, std::size_t note) {
    window.app.open(GeneratedVault::note_path(note), false);
    window.app_frame();
    window.app_frame();
}

void BM_ResidentMemoryOverDistinctNotes(benchmark::State& state) {
    const BenchPreferences preferences("app");
    for (auto _ : state) {
        bench_vault::Headless window(vault().root());
        for (int warm_up = 0; warm_up < 3; ++warm_up) window.app_frame();
        const double opened = resident_mb();
        for (std::size_t note = 0; note < 100; ++note) show(window, note);
        const double after_100 = resident_mb();
        for (std::size_t note = 100; note < 1000; ++note) show(window, note);
        const double after_1000 = resident_mb();
        state.counters["rss_open_mb"] = opened;
        state.counters["rss_100_mb"] = after_100;
        state.counters["rss_1000_mb"] = after_1000;
        state.counters["growth_100_to_1000_mb"] = after_1000 - after_100;
    }
}
BENCHMARK(BM_ResidentMemoryOverDistinctNotes)->Iterations(1)->Unit(benchmark::kSecond);

// The vault's share of resident memory: a window over the generated vault against one over an
// empty vault, which it replaces, so that what any window holds (fonts, glyph atlas, textures)
// counts on both sides as it would in two processes; with what the files hold for comparison.
void BM_ResidentMemoryOfTheOpenVault(benchmark::State& state) {
    const BenchPreferences preferences("app");
    const bench_vault::TempFolder empty("app-memory-empty");
    const std::filesystem::path& root = vault().root();
    for (auto _ : state) {
        std::optional<bench_vault::Headless> window;
        window.emplace(empty.root());
        for (int warm_up = 0; warm_up < 3; ++warm_up) window->app_frame();
        const double before = resident_mb();
        window.emplace(root);
        for (int warm_up = 0; warm_up < 3; ++warm_up) window->app_frame();
        const double share = resident_mb() - before;
        const double bytes = double(vault().bytes()) / (1024.0 * 1024.0);
        state.counters["vault_share_mb"] = share;
        state.counters["file_bytes_mb"] = bytes;
        state.counters["share_x_bytes"] = share / bytes;
    }
}
BENCHMARK(BM_ResidentMemoryOfTheOpenVault)->Iterations(1)->Unit(benchmark::kSecond);

// Each iteration opens a note never shown before.
void BM_OpenANoteTheFirstTime(benchmark::State& state) {
    const BenchPreferences preferences("app");
    bench_vault::Headless window(vault().root());
    for (int warm_up = 0; warm_up < 3; ++warm_up) window.app_frame();
    std::size_t note = 0;
    for (auto _ : state) show(window, note++ % GeneratedVault::note_count);
}
BENCHMARK(BM_OpenANoteTheFirstTime)->Iterations(500)->Unit(benchmark::kMicrosecond);

// Each iteration opens again a note shown a thousand notes earlier.
void BM_OpenANoteAgainAfterAThousandOthers(benchmark::State& state) {
    const BenchPreferences preferences("app");
    bench_vault::Headless window(vault().root());
    for (int warm_up = 0; warm_up < 3; ++warm_up) window.app_frame();
    constexpr std::size_t LATER = 1000;
    for (std::size_t note = 0; note < LATER; ++note) show(window, note);
    std::size_t again = 0;
    for (auto _ : state) {
        show(window, again);
        state.PauseTiming();
        show(window, LATER + again);
        state.ResumeTiming();
        ++again;
    }
}
BENCHMARK(BM_OpenANoteAgainAfterAThousandOthers)->Iterations(500)->Unit(benchmark::kMicrosecond);

}  // namespace
