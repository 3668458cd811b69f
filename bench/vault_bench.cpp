// The data layer on a large vault (10,000 notes of about 2 KB, see generated_vault.h), each
// figure beside the time this machine takes, in the same run, to read the same files' bytes
// (counter "read_ms", and "x_read" = the operation's time over it). The aims: opening within
// twice the reading; an unchanged rescan under 20 ms; the fuzzy score over 40,000 names under
// 5 ms; a query under 50 ms; backlinks under 5 ms once warm.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "generated_vault.h"
#include "mixed_note.h"
#include "platform/fs.h"
#include "search.h"
#include "temp_folder.h"
#include "vault.h"

namespace {

using Clock = std::chrono::steady_clock;

const GeneratedVault& shared_vault() {
    static const GeneratedVault generated("leitura");
    return generated;
}

void fail(std::string_view what) {
    fmt::print(stderr, "{}\n", what);
    std::abort();
}

std::size_t read_every_file(const GeneratedVault& generated) {
    std::size_t total = 0;
    for (const std::filesystem::path& file : generated.files()) {
        auto bytes = platform::read_bounded(file, vault::MAX_DOC_BYTES);
        if (!bytes) fail("could not read a generated file");
        total += bytes->size();
    }
    return total;
}

// The best of a few rounds of reading every file of the shared vault, in seconds.
double read_seconds() {
    static const double best = [] {
        double fastest = 1e9;
        for (int round = 0; round < 5; ++round) {
            const auto start = Clock::now();
            benchmark::DoNotOptimize(read_every_file(shared_vault()));
            fastest =
                std::min(fastest, std::chrono::duration<double>(Clock::now() - start).count());
        }
        return fastest;
    }();
    return best;
}

template <class Body>
void against_reading(benchmark::State& state, Body&& body) {
    const double reading = read_seconds();
    const auto start = Clock::now();
    for (auto _ : state) body();
    const double each = std::chrono::duration<double>(Clock::now() - start).count() /
                        static_cast<double>(state.iterations());
    state.counters["read_ms"] = reading * 1e3;
    state.counters["x_read"] = each / reading;
}

vault::Vault open_vault(const std::filesystem::path& root) {
    auto opened = vault::Vault::open(root);
    if (!opened) fail("could not open the generated vault");
    return std::move(*opened);
}

vault::Vault& shared_open_vault() {
    static vault::Vault opened = open_vault(shared_vault().root());
    return opened;
}

void BM_ReadTheFiles(benchmark::State& state) {
    const GeneratedVault& generated = shared_vault();
    against_reading(state, [&] { benchmark::DoNotOptimize(read_every_file(generated)); });
    state.counters["files"] = static_cast<double>(generated.files().size());
    state.counters["MB"] = static_cast<double>(generated.bytes()) / 1e6;
}
BENCHMARK(BM_ReadTheFiles)->Unit(benchmark::kMillisecond);

// What a rescan cannot avoid: listing every folder with the details of each entry.
void BM_ListTheFolders(benchmark::State& state) {
    const GeneratedVault& generated = shared_vault();
    std::set<std::filesystem::path> folders{generated.root()};
    for (const auto& file : generated.files()) folders.insert(file.parent_path());
    against_reading(state, [&] {
        for (const auto& folder : folders) benchmark::DoNotOptimize(platform::list_dir(folder));
    });
}
BENCHMARK(BM_ListTheFolders)->Unit(benchmark::kMillisecond);

// Walk, load and analyse.
void BM_VaultOpen(benchmark::State& state) {
    const GeneratedVault& generated = shared_vault();
    std::size_t docs = 0;
    against_reading(state, [&] { docs = open_vault(generated.root()).docs().size(); });
    if (docs != generated.files().size()) fail("the vault did not load every note");
}
BENCHMARK(BM_VaultOpen)->Unit(benchmark::kMillisecond);

void BM_VaultRescanUnchanged(benchmark::State& state) {
    vault::Vault& opened = shared_open_vault();
    against_reading(state, [&] {
        if (opened.rescan()) fail("an unchanged vault changed");
    });
}
BENCHMARK(BM_VaultRescanUnchanged)->Unit(benchmark::kMillisecond);

// A query typed in the search panel, its documents folded by earlier queries.
void BM_SearchQuery(benchmark::State& state, std::string_view query) {
    const vault::Vault& opened = shared_open_vault();
    search::Cache cache;
    (void)search::search(opened, "aquecimento", false, cache);
    std::size_t hits = 0;
    against_reading(state, [&] { hits = search::search(opened, query, false, cache).size(); });
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK_CAPTURE(BM_SearchQuery, two_words, "orçamento cliente")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchQuery, word_in_every_note, "reunião")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchQuery, rare_word, "Lisboa -orçamento")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchQuery, operators, "line:(prazo cliente) tag:projeto path:reuniões")
    ->Unit(benchmark::kMillisecond);

void BM_SearchQueryCaseSensitive(benchmark::State& state) {
    const vault::Vault& opened = shared_open_vault();
    search::Cache cache;
    std::size_t hits = 0;
    against_reading(state, [&] { hits = search::search(opened, "Reunião", true, cache).size(); });
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_SearchQueryCaseSensitive)->Unit(benchmark::kMillisecond);

// The first query after opening, which folds every document.
void BM_SearchQueryWithoutCache(benchmark::State& state) {
    const vault::Vault& opened = shared_open_vault();
    std::size_t hits = 0;
    against_reading(state,
                    [&] { hits = search::search(opened, "orçamento cliente", false).size(); });
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_SearchQueryWithoutCache)->Unit(benchmark::kMillisecond);

// The search panel's kept hits as the query is typed: each iteration changes the query by its
// last letter, and every note matches both.
void BM_SearchMemoQueryChange(benchmark::State& state) {
    const vault::Vault& opened = shared_open_vault();
    search::Cache cache;
    search::Memo memo;
    (void)memo.update(opened.docs(), "reunião", false, cache);
    bool flip = false;
    std::size_t hits = 0;
    against_reading(state, [&] {
        flip = !flip;
        hits = memo.update(opened.docs(), flip ? "reuniã" : "reunião", false, cache)->size();
    });
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_SearchMemoQueryChange)->Unit(benchmark::kMillisecond);

// The kept hits after one note's text changed, as while typing in it with the panel open.
void BM_SearchMemoAfterAnEdit(benchmark::State& state) {
    vault::Vault& opened = shared_open_vault();
    const std::string& edited = shared_vault().note_paths()[5];
    const std::string original(*opened.text(edited));
    search::Cache cache;
    search::Memo memo;
    (void)memo.update(opened.docs(), "reunião", false, cache);
    bool flip = false;
    against_reading(state, [&] {
        flip = !flip;
        if (opened.set_text(edited, flip ? original + " " : original)) fail("edit refused");
        benchmark::DoNotOptimize(memo.update(opened.docs(), "reunião", false, cache));
    });
    (void)opened.set_text(edited, original);
}
BENCHMARK(BM_SearchMemoAfterAnEdit)->Unit(benchmark::kMillisecond);

// The kept hits while typing in the middle of one long note (1 or 4 MiB, argument in MiB) whose
// every piece of 17 lines holds the word asked on two lines, followed by the vault's journal:
// each iteration types a character or erases it. Counter "lines" is the note's lines.
void BM_SearchMemoTypingInALongNote(benchmark::State& state) {
    const bench_vault::TempFolder folder("search-typing");
    const auto size = static_cast<std::size_t>(state.range(0)) * 1024 * 1024;
    std::ofstream(folder / "Longa.md", std::ios::binary) << mixed_note(size - 4096);
    vault::Vault opened = open_vault(folder.root());
    search::Cache cache;
    search::Memo memo;
    const std::string_view query = "parágrafo";
    (void)memo.update(opened, query, false, cache);
    const std::size_t middle = opened.text("Longa.md")->size() / 2;
    bool typed = false;
    for (auto _ : state) {
        typed = !typed;
        const vault::Doc& doc = *opened.doc("Longa.md");
        const vault::Splice splice{.stamp = doc.stamp,
                                   .start = middle,
                                   .removed = typed ? 0u : 1u,
                                   .inserted = typed ? "x" : ""};
        if (opened.set_text("Longa.md", splice)) fail("edit refused");
        benchmark::DoNotOptimize(memo.update(opened, query, false, cache));
    }
    state.counters["lines"] =
        static_cast<double>(std::ranges::count(*opened.text("Longa.md"), '\n'));
}
BENCHMARK(BM_SearchMemoTypingInALongNote)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// The names a quick switcher ranks: the notes' paths and names, their attachments and more.
std::vector<std::string> forty_thousand_names() {
    std::vector<std::string> names;
    for (std::size_t index = 0; index < GeneratedVault::note_count; ++index) {
        names.push_back(GeneratedVault::note_path(index));
        names.push_back(GeneratedVault::note_name(index));
        names.push_back(fmt::format("figura {}.png", index));
        names.push_back(fmt::format("Anexos/{}.pdf", index));
    }
    return names;
}

void BM_Fuzzy40000Names(benchmark::State& state, std::string_view query) {
    const std::vector<std::string> names = forty_thousand_names();
    std::size_t matching = 0;
    against_reading(state, [&] {
        matching = 0;
        for (const std::string& name : names) matching += search::fuzzy(query, name).has_value();
    });
    state.counters["names"] = static_cast<double>(names.size());
    state.counters["matching"] = static_cast<double>(matching);
}
BENCHMARK_CAPTURE(BM_Fuzzy40000Names, accented, "reuniao eq")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Fuzzy40000Names, plain, "plano 12")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Fuzzy40000Names, with_accent, "reunião")->Unit(benchmark::kMillisecond);

void BM_BacklinksWarm(benchmark::State& state, std::string_view note) {
    const vault::Vault& opened = shared_open_vault();
    (void)opened.backlinks(note);
    std::size_t linking = 0;
    against_reading(state, [&] { linking = opened.backlinks(note).size(); });
    if (linking != 1000) fail("the much-linked note lost its backlinks");
    state.counters["notes"] = static_cast<double>(linking);
}
BENCHMARK_CAPTURE(BM_BacklinksWarm, indice, "Índice.md")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BacklinksWarm, mapa, "Mapa.md")->Unit(benchmark::kMillisecond);

// Backlinks right after one note's text changed, as while typing in it.
void BM_BacklinksAfterAnEdit(benchmark::State& state) {
    vault::Vault& opened = shared_open_vault();
    const std::string& edited = shared_vault().note_paths()[5];
    const std::string original(*opened.text(edited));
    bool flip = false;
    against_reading(state, [&] {
        flip = !flip;
        if (opened.set_text(edited, flip ? original + " " : original)) fail("edit refused");
        benchmark::DoNotOptimize(opened.backlinks("Mapa.md"));
    });
    (void)opened.set_text(edited, original);
}
BENCHMARK(BM_BacklinksAfterAnEdit)->Unit(benchmark::kMillisecond);

// Each rename rewrites and saves the 1,000 notes linking to "Mapa.md"; the next one renames it
// back. A vault of its own, so that the shared one stays as written.
void BM_RenameRewriting1000Notes(benchmark::State& state) {
    static const GeneratedVault generated("renomear");
    vault::Vault opened = open_vault(generated.root());
    bool there = false;
    std::size_t updated = 0;
    against_reading(state, [&] {
        auto outcome = there ? opened.rename("Mapa geral.md", "Mapa.md", true)
                             : opened.rename("Mapa.md", "Mapa geral.md", true);
        there = !there;
        if (!outcome || !outcome->failures.empty()) fail("the rename failed");
        updated = outcome->updated;
    });
    if (updated != 1000) fail("the rename did not rewrite the 1,000 linking notes");
    state.counters["updated"] = static_cast<double>(updated);
}
BENCHMARK(BM_RenameRewriting1000Notes)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace
