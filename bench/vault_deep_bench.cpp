// A vault someone else prepared may hold a chain of folders "d/d/.../d" thousands of levels
// deep. Opening and rescanning it must stay proportional to the number of folders, not to a
// power of the depth: the aim is a 2,000-level chain opened in under 50 ms. Reported for bare
// chains and for chains with a note in every folder, which are also read and analysed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "temp_folder.h"
#include "vault.h"

namespace {

namespace fs = std::filesystem;

class Chain {
public:
    Chain(int levels, bool notes) {
        fs::path folder = folder_.root();
        for (int level = 0; level < levels; ++level) {
            folder /= "d";
            fs::create_directory(folder);
            if (notes) std::ofstream(folder / "n.md") << "# Nível\n[[n]] #fundo\n";
        }
    }
    const fs::path& root() const { return folder_.root(); }

private:
    bench_vault::TempFolder folder_{"deep"};
};

// Made once per shape, before any clock runs.
const Chain& chain(int levels, bool notes) {
    static std::map<std::pair<int, bool>, std::unique_ptr<Chain>> made;
    auto& slot = made[{levels, notes}];
    if (!slot) slot = std::make_unique<Chain>(levels, notes);
    return *slot;
}

void BM_OpenDeepChain(benchmark::State& state) {
    const fs::path& root = chain(static_cast<int>(state.range(0)), state.range(1) != 0).root();
    for (auto _ : state) {
        auto vault = vault::Vault::open(root);
        benchmark::DoNotOptimize(vault->entries().size());
    }
}
BENCHMARK(BM_OpenDeepChain)
    ->ArgNames({"levels", "notes"})
    ->ArgsProduct({{500, 1000, 2000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_RescanDeepChainUnchanged(benchmark::State& state) {
    auto vault =
        vault::Vault::open(chain(static_cast<int>(state.range(0)), state.range(1) != 0).root());
    for (auto _ : state) benchmark::DoNotOptimize(vault->rescan());
}
BENCHMARK(BM_RescanDeepChainUnchanged)
    ->ArgNames({"levels", "notes"})
    ->ArgsProduct({{500, 1000, 2000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
