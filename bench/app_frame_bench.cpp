// Cost of an idle frame of the application over the generated 10,000-note vault: nothing
// changed, the workspace frame drawn (fills, ribbon, left panel with its strip, splitters, window
// buttons) with the regions its later parts fill still empty, so what is measured is the frame
// itself, its steps (appearance, colours, close request, splash) and the periodic work (retries,
// preferences, autosave and rescan checks). An empty toolkit frame is measured beside it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app.h"
#include "generated_vault.h"
#include "gui/core/context.h"
#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"

namespace {

// The preferences of the benchmark go to a folder of its own.
struct Preferences {
    Preferences() : dir(std::filesystem::temp_directory_path() / "vellumark-bench-app-prefs") {
        std::filesystem::create_directories(dir);
        setenv("APPDATA", dir.c_str(), 1);
    }
    ~Preferences() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::filesystem::path dir;
};

void BM_IdleAppFrame(benchmark::State& state) {
    static const GeneratedVault vault("app-frame");
    const Preferences preferences;
    gui::FakeShell shell({1024, 800});
    gui::RecordingTextures textures;
    gui::Context context(textures);
    gui::Runner runner(shell, context);
    app::App a(context, {.vault = vault.root()});
    a.splash.done = true;
    const auto frame = [&a](gui::Context& ctx) { a.frame(ctx); };
    for (int warm_up = 0; warm_up < 3; ++warm_up) runner.frame(frame);
    for (auto _ : state) runner.frame(frame);
    state.counters["entries"] = double(a.vault->entries().size());
}
BENCHMARK(BM_IdleAppFrame)->Unit(benchmark::kMicrosecond);

void BM_EmptyToolkitFrame(benchmark::State& state) {
    gui::FakeShell shell({1024, 800});
    gui::RecordingTextures textures;
    gui::Context context(textures);
    gui::Runner runner(shell, context);
    for (auto _ : state) runner.frame([](gui::Context&) {});
}
BENCHMARK(BM_EmptyToolkitFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
