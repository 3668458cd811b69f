// The quick switcher over a vault of 40,000 entries (400 folders of 99 files, a quarter of
// them notes), in whole frames of the application: a keystroke's frame, which scores and ranks
// every file again (aim: under 8 ms), and a frame in which nothing changed (aim: under 0.5 ms).
// The rows builder alone is measured beside them.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app.h"
#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"
#include "temp_folder.h"
#include "ui_modals.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kinds[] = {"Reunião de equipe", "Plano do projeto", "Notas de leitura",
                                 "Orçamento anual",   "Revisão semanal",  "Viagem a Lisboa",
                                 "Receita de pão",    "Relatório"};
constexpr const char* extensions[] = {"md", "png", "pdf", "jpg"};

// A vault of exactly 40,000 entries in a fresh temporary folder, with the preferences and the
// temporary folder of the program inside it.
class BigVault {
public:
    BigVault() {
        for (int folder = 0; folder < 400; ++folder) {
            const fs::path dir = folder_ / "cofre" / fmt::format("Pasta {:03}", folder);
            fs::create_directories(dir);
            for (int file = 0; file < 99; ++file) {
                const int n = folder * 99 + file;
                std::ofstream(dir / fmt::format("{} {:05}.{}", kinds[n % 8], n, extensions[n % 4]));
            }
        }
        fs::create_directories(folder_ / "tmp");
        setenv("APPDATA", folder_.root().c_str(), 1);
        setenv("TMPDIR", (folder_ / "tmp").c_str(), 1);
    }
    fs::path cofre() const { return folder_ / "cofre"; }

private:
    bench_vault::TempFolder folder_{"switcher"};
};

struct Switcher {
    Switcher() {
        app = std::make_unique<app::App>(context, app::Partida{});
        app->splash.done = true;
        app->vault = vault::Vault::open(big.cofre()).value();
        for (int i = 0; i < 30; ++i) {
            app->recent.push_back(fmt::format("Pasta {:03}/{} {:05}.md", i * 13,
                                              kinds[(i * 13 * 99) % 8], i * 13 * 99));
        }
        app->run_cmd(context, app::Cmd::QuickSwitcher);
        frame();
        shell.push(gui::event::Text{"reuniao 1"});
        frame();
        frame();
    }
    // The query as typed, which tells that the switcher is open and has the keyboard.
    const std::string& query() const {
        return std::get<app::modais::Switcher>(*app->modal).picker.query;
    }
    void frame() {
        runner.frame([this](gui::Context& ctx) { app->frame(ctx); });
    }

    BigVault big;
    gui::RecordingTextures textures;
    gui::FakeShell shell{{1024, 800}};
    gui::Context context{textures};
    gui::Runner runner{shell, context};
    std::unique_ptr<app::App> app;
};

Switcher& switcher() {
    static Switcher shared;
    return shared;
}

void BM_SwitcherKeystrokeFrame(benchmark::State& state) {
    Switcher& s = switcher();
    bool typed = false;
    for (auto _ : state) {
        // A digit typed, then taken back: each frame scores every file for a new query.
        if (typed) {
            s.shell.push(gui::event::Key{.key = gui::Key::Backspace});
        } else {
            s.shell.push(gui::event::Text{"2"});
        }
        typed = !typed;
        s.frame();
    }
    state.counters["entries"] = static_cast<double>(s.app->vault->entries().size());
    if (!s.query().starts_with("reuniao 1")) state.SkipWithError("the switcher lost the keys");
}
BENCHMARK(BM_SwitcherKeystrokeFrame)->Unit(benchmark::kMillisecond);

void BM_SwitcherUnchangedFrame(benchmark::State& state) {
    Switcher& s = switcher();
    s.frame();
    for (auto _ : state) s.frame();
    if (!s.query().starts_with("reuniao 1")) state.SkipWithError("the switcher lost the keys");
}
BENCHMARK(BM_SwitcherUnchangedFrame)->Unit(benchmark::kMicrosecond);

void BM_SwitcherRowsOf40000Entries(benchmark::State& state) {
    Switcher& s = switcher();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ui_modals::switcher_rows(s.app->vault->entries(), s.app->recent, "reuniao 12"));
    }
}
BENCHMARK(BM_SwitcherRowsOf40000Entries)->Unit(benchmark::kMillisecond);

void BM_SwitcherRowsEmptyQuery(benchmark::State& state) {
    Switcher& s = switcher();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ui_modals::switcher_rows(s.app->vault->entries(), s.app->recent, ""));
    }
}
BENCHMARK(BM_SwitcherRowsEmptyQuery)->Unit(benchmark::kMillisecond);

}  // namespace
