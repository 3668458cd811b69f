// The "[[" suggestions over a vault of 40,000 entries: a keystroke that changes the typed text
// (the list built again over every entry) and an unchanged frame (the kept list given back).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <fmt/format.h>

#include "temp_folder.h"
#include "ui_note.h"
#include "vault.h"

namespace {

// 40,000 empty files in 400 folders of 100, named from a few Portuguese words.
class ManyEntries {
public:
    // Each folder counts as an entry beside its 99 files: 400 + 400 * 99 = 40,000.
    ManyEntries() {
        const char* words[] = {"reunião", "projeto", "diário", "ideias", "leitura",
                               "tarefas", "plano",   "notas",  "viagem", "orçamento"};
        // The fixed seed gives the same sequence of draws in every run, so timings are taken over
        // comparable names.
        std::mt19937 random(47);
        for (int folder = 0; folder < 400; ++folder) {
            const std::filesystem::path dir = folder_ / fmt::format("pasta {:03}", folder);
            std::filesystem::create_directories(dir);
            for (int k = 0; k < 99; ++k) {
                // The two words may repeat within a folder; `k` keeps the names apart. The
                // temporary stream closes at once, leaving an empty file.
                std::ofstream(dir / fmt::format("{} {} {}.md", words[random() % 10],
                                                words[random() % 10], k));
            }
        }
    }
    const std::filesystem::path& root() const { return folder_.root(); }

private:
    bench_vault::TempFolder folder_{"sugestoes"};
};

const vault::Vault& large_vault() {
    // Both statics are built on the first call, before any timed loop, and shared by the
    // benchmarks. `files` comes first because the vault opens its folder, and so it is also
    // destroyed last.
    static const ManyEntries files;
    static const vault::Vault vault = *vault::Vault::open(files.root());
    return vault;
}

void BM_SuggestionsAfterAKeystroke(benchmark::State& state) {
    const vault::Vault& vault = large_vault();
    ui_note::CacheSugestoes cache;
    // Cycling through three texts (0, 1, 2, 0...) means no call repeats the text of the call
    // before it, even when "reun" wraps to "re".
    const std::string typed[] = {"re", "reu", "reun"};
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.lista(vault, typed[k++ % 3], "pasta 000/notas plano 1.md"));
    }
    state.counters["entries"] = static_cast<double>(vault.entries().size());
}
BENCHMARK(BM_SuggestionsAfterAKeystroke)->Unit(benchmark::kMillisecond);

void BM_SuggestionsAfterAnEmptyOpening(benchmark::State& state) {
    const vault::Vault& vault = large_vault();
    ui_note::CacheSugestoes cache;
    // Half of the calls have an empty text, so the reported time averages the two cases.
    const std::string typed[] = {"", "p"};
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.lista(vault, typed[k++ % 2], "pasta 000/notas plano 1.md"));
    }
}
BENCHMARK(BM_SuggestionsAfterAnEmptyOpening)->Unit(benchmark::kMillisecond);

void BM_SuggestionsOfAnUnchangedFrame(benchmark::State& state) {
    const vault::Vault& vault = large_vault();
    ui_note::CacheSugestoes cache;
    // Fills the cache untimed; otherwise the first iteration would include building the list.
    cache.lista(vault, "reun", "pasta 000/notas plano 1.md");
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.lista(vault, "reun", "pasta 000/notas plano 1.md"));
    }
}
BENCHMARK(BM_SuggestionsOfAnUnchangedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
