// Cost of an idle frame of the vault window by the number of tabs in its strip: one tab, and
// forty in a 1920-point window (36 points each, as many drawn as fit), their titles alternating
// a plain name and one with an emoji, so that what grows with the tabs is the strip's drawing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "one_file_vault.h"
#include "temp_folder.h"

namespace {

// A vault of two notes and the preferences, in a folder of the benchmark's own.
struct Folder {
    Folder() {
        std::filesystem::create_directories(dir / "cofre");
        std::ofstream(dir / "cofre/Inicio.md") << "# Início\n";
        std::ofstream(dir / "cofre/Plano \xF0\x9F\x93\x85 semanal.md") << "# Plano\n";
        setenv("APPDATA", dir.root().c_str(), 1);
    }
    bench_vault::TempFolder dir{"titlebar"};
};

void BM_IdleFrameWithTabs(benchmark::State& state) {
    const Folder folder;
    bench_vault::Headless window(folder.dir / "cofre", {1920, 800});
    app::App& a = window.app;
    a.tabs.clear();
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        a.push_tab(app::FileView{i % 2 == 0 ? "Inicio.md" : "Plano \xF0\x9F\x93\x85 semanal.md"});
        a.tabs.edit_back().reading = i % 3 != 0;
    }
    a.active = 0;
    for (int warm_up = 0; warm_up < 3; ++warm_up) window.app_frame();
    for (auto _ : state) window.app_frame();
    state.counters["tabs"] = double(a.tabs.size());
}
BENCHMARK(BM_IdleFrameWithTabs)->Arg(1)->Arg(40)->Unit(benchmark::kMicrosecond);

}  // namespace
