// The file tree's rows over 40,000 entries (400 folders of 99 files), every folder expanded,
// built from nothing on each call, in the name order and in a time order.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <set>
#include <string>

#include "ui_panels.h"
#include "vault.h"

namespace {

struct Tree {
    vault::EntryMap entries;
    std::set<std::string> expanded;
};

// Each folder adds itself and 99 files, so 400 × 100 = 40,000 entries, keyed by path as in "Pasta
// 7/Arquivo 0.md".
Tree forty_thousand() {
    Tree tree;
    std::uint64_t seed = 1'700'000'000;
    for (int folder = 0; folder < 400; ++folder) {
        const std::string name = fmt::format("Pasta {}", folder);
        tree.entries.emplace(name, vault::Entry{.is_dir = true});
        tree.expanded.insert(name);
        for (int file = 0; file < 99; ++file) {
            // Of the 99 files, 25 are md, 25 png and the other 49 pdf.
            const char* extension = file % 4 == 0 ? "md" : file % 4 == 1 ? "png" : "pdf";
            // Unsigned arithmetic wraps at 64 bits, and the fixed seed gives the same times on
            // every run, keeping results comparable.
            seed = seed * 6364136223846793005u + 1442695040888963407u;
            const auto modified = static_cast<platform::FileTime>(seed % 1'000'000);
            // Only 777 values for 39,600 files, so many share a creation time.
            const auto created = static_cast<platform::FileTime>(seed % 777);
            tree.entries.emplace(fmt::format("{}/Arquivo {}.{}", name, file, extension),
                                 vault::Entry{.modified = modified, .created = created});
        }
    }
    return tree;
}

void TreeRowsFresh(benchmark::State& state) {
    const Tree tree = forty_thousand();
    const int sort = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // The tree is built once, outside the timing; each iteration pays for making the rows and
        // freeing them.
        benchmark::DoNotOptimize(ui_panels::tree_rows(tree.entries, tree.expanded, sort));
    }
    state.SetLabel(fmt::format("{} entries, mode {}", tree.entries.size(), sort));
}
BENCHMARK(TreeRowsFresh)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
