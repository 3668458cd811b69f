// The vault is rescanned every few seconds while its window has focus, so a rescan of an
// unchanged vault must stay cheap: it walks the folders and compares listed times and sizes,
// reading no file. Reports the time of opening (which loads every note) and of rescanning a
// vault of 10,000 notes in 100 folders, unchanged and with one note rewritten.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "temp_folder.h"
#include "vault.h"

namespace {

namespace fs = std::filesystem;

constexpr int folders = 100;
constexpr int notes_per_folder = 100;

class Fixture {
public:
    Fixture() {
        const std::string body =
            "---\ntags: [projeto]\n---\n# Título\nTexto com [[Outra nota]] e #tag.\n"
            "Mais uma linha de prosa para dar corpo à nota, com [um link](Pasta/x.md).\n";
        for (int folder = 0; folder < folders; ++folder) {
            const fs::path path = folder_ / ("Pasta " + std::to_string(folder));
            fs::create_directories(path);
            for (int note = 0; note < notes_per_folder; ++note) {
                std::ofstream(path / ("Nota " + std::to_string(note) + ".md")) << body;
            }
        }
    }
    const fs::path& root() const { return folder_.root(); }

private:
    bench_vault::TempFolder folder_{"rescan"};
};

Fixture& fixture() {
    static Fixture shared;
    return shared;
}

void BM_OpenTenThousandNotes(benchmark::State& state) {
    const fs::path& root = fixture().root();  // made before the clock runs
    for (auto _ : state) {
        auto vault = vault::Vault::open(root);
        benchmark::DoNotOptimize(vault->docs().size());
    }
}
BENCHMARK(BM_OpenTenThousandNotes)->Unit(benchmark::kMillisecond);

void BM_RescanUnchanged(benchmark::State& state) {
    auto vault = vault::Vault::open(fixture().root());
    for (auto _ : state) benchmark::DoNotOptimize(vault->rescan());
    state.counters["entries"] = static_cast<double>(vault->entries().size());
}
BENCHMARK(BM_RescanUnchanged)->Unit(benchmark::kMillisecond);

void BM_RescanOneNoteRewritten(benchmark::State& state) {
    auto vault = vault::Vault::open(fixture().root());
    const fs::path note = fixture().root() / "Pasta 7/Nota 7.md";
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(note, std::ios::trunc) << "# Reescrita " << ++round << "\n";
        state.ResumeTiming();
        benchmark::DoNotOptimize(vault->rescan());
    }
}
BENCHMARK(BM_RescanOneNoteRewritten)->Unit(benchmark::kMillisecond);

}  // namespace
