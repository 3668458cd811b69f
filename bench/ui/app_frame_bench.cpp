// Cost of an idle frame of the application over the generated 10,000-note vault: nothing
// changed, the workspace frame drawn (fills, ribbon, left panel with its strip, splitters, window
// buttons) with the regions its later parts fill still empty, so what is measured is the frame
// itself, its steps (appearance, colours, close request, splash) and the periodic work (retries,
// preferences, autosave and rescan checks). An idle stand-alone window on a large note and an
// empty toolkit frame are measured beside it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "generated_vault.h"
#include "one_file_vault.h"

namespace {

void BM_IdleAppFrame(benchmark::State& state) {
    static const GeneratedVault vault("app-frame");
    const BenchPreferences preferences("app");
    bench_vault::Headless window(vault.root());
    for (int warm_up = 0; warm_up < 3; ++warm_up) window.app_frame();
    for (auto _ : state) window.app_frame();
    state.counters["entries"] = double(window.app.vault->entries().size());
}
BENCHMARK(BM_IdleAppFrame)->Unit(benchmark::kMicrosecond);

// The stand-alone window on a note of about 1 MB, idle: its title bar, tool row, status bar and
// the note view, and its periodic look at the file (not due in an idle frame).
void BM_IdleStandAloneFrame(benchmark::State& state) {
    const BenchPreferences preferences("app");
    const std::filesystem::path note = preferences.dir() / "Grande.md";
    {
        std::string text;
        while (text.size() < 1'000'000) text += "Uma linha de texto com **negrito** e [[link]].\n";
        std::ofstream(note, std::ios::binary) << text;
    }
    gui::FakeShell shell({760, 560});
    gui::RecordingTextures textures;
    gui::Context context(textures);
    gui::Runner runner(shell, context);
    app::App a(context, {});
    a.aplicar_inicio(launch::Janela::editor(note), {});
    const auto frame = [&a](gui::Context& ctx) { a.frame(ctx); };
    for (int warm_up = 0; warm_up < 3; ++warm_up) runner.frame(frame);
    for (auto _ : state) runner.frame(frame);
    state.counters["open"] = std::holds_alternative<ui_avulso::Aberto>(*a.avulso) ? 1 : 0;
}
BENCHMARK(BM_IdleStandAloneFrame)->Unit(benchmark::kMicrosecond);

void BM_EmptyToolkitFrame(benchmark::State& state) {
    gui::FakeShell shell({1024, 800});
    gui::RecordingTextures textures;
    gui::Context context(textures);
    gui::Runner runner(shell, context);
    for (auto _ : state) runner.frame([](gui::Context&) {});
}
BENCHMARK(BM_EmptyToolkitFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
