// The backlinks panel asks again after every change of the vault, a keystroke included, so
// backlinks and mentions must stay fast on a large vault; a rename rewrites every linking note.
// Reports, on 10,000 notes in 100 folders of which 1,000 link to one note: backlinks warm and
// right after an edit of another note, unlinked mentions, resolution of targets that need the
// case-insensitive step, and a rename that rewrites and saves the 1,000 linking notes.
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
constexpr int linking_every = 10;  // one note in ten links to "Alvo.md"

std::string note_body(int folder, int note) {
    std::string body = "---\ntags: [projeto]\nrel: \"[[Índice]]\"\n---\n# Nota\n";
    for (int link = 1; link <= 4; ++link) {
        const int other = (note + link * 7) % notes_per_folder;
        const int elsewhere = (folder + link * 13) % folders;
        body += "Texto corrido com [[Nota " + std::to_string(other) + "]] e também [[Pasta " +
                std::to_string(elsewhere) + "/Nota " + std::to_string(other) + "|apelido]].\n";
        body += "Um link [assim](Pasta%20" + std::to_string(elsewhere) + "/Nota%20" +
                std::to_string(other) + ".md) no meio de uma linha de prosa comum.\n";
    }
    if (note % linking_every == 0) body += "Ver [[Alvo]] e [o alvo](Alvo.md); o alvo de novo.\n";
    return body;
}

class Fixture {
public:
    Fixture() {
        std::ofstream(folder_ / "Alvo.md") << "# Alvo\n";
        for (int folder = 0; folder < folders; ++folder) {
            const fs::path path = folder_ / ("Pasta " + std::to_string(folder));
            fs::create_directories(path);
            for (int note = 0; note < notes_per_folder; ++note) {
                std::ofstream(path / ("Nota " + std::to_string(note) + ".md"))
                    << note_body(folder, note);
            }
        }
    }
    const fs::path& root() const { return folder_.root(); }

private:
    bench_vault::TempFolder folder_{"links"};
};

vault::Vault open_fresh_vault() {
    static Fixture shared;
    return std::move(*vault::Vault::open(shared.root()));
}

vault::Vault& shared_vault() {
    static vault::Vault vault = open_fresh_vault();
    return vault;
}

void BM_BacklinksWarm(benchmark::State& state) {
    vault::Vault& vault = shared_vault();
    std::size_t found = vault.backlinks("Alvo.md").size();
    for (auto _ : state) benchmark::DoNotOptimize(vault.backlinks("Alvo.md"));
    state.counters["linking notes"] = static_cast<double>(found);
}
BENCHMARK(BM_BacklinksWarm)->Unit(benchmark::kMillisecond);

// An edit advances the vault's version, as a keystroke does; only that note is read again.
void BM_BacklinksAfterAnEditThatLinks(benchmark::State& state) {
    vault::Vault& vault = shared_vault();
    const std::string note = "Pasta 3/Nota 5.md";
    const std::string original(*vault.text(note));
    int round = 0;
    for (auto _ : state) {
        (void)vault.set_text(note, original + "[[Alvo]] " + std::to_string(++round) + "\n");
        benchmark::DoNotOptimize(vault.backlinks("Alvo.md"));
    }
    (void)vault.set_text(note, original);
}
BENCHMARK(BM_BacklinksAfterAnEditThatLinks)->Unit(benchmark::kMillisecond);

// Asked again for the same note after an edit of that note, as the panel does while one types.
void BM_UnlinkedMentionsAfterAnEditOfTheNote(benchmark::State& state) {
    vault::Vault& vault = shared_vault();
    int round = 0;
    for (auto _ : state) {
        (void)vault.set_text("Alvo.md", "# Alvo " + std::to_string(++round) + "\n");
        benchmark::DoNotOptimize(vault.unlinked_mentions("Alvo.md"));
    }
}
BENCHMARK(BM_UnlinkedMentionsAfterAnEditOfTheNote)->Unit(benchmark::kMillisecond);

// Every body searched: a note whose mentions were not asked for just before.
void BM_UnlinkedMentionsOfAnotherNote(benchmark::State& state) {
    vault::Vault& vault = shared_vault();
    bool other = false;
    for (auto _ : state) {
        other = !other;
        benchmark::DoNotOptimize(vault.unlinked_mentions(other ? "Pasta 1/Nota 2.md" : "Alvo.md"));
    }
}
BENCHMARK(BM_UnlinkedMentionsOfAnotherNote)->Unit(benchmark::kMillisecond);

void BM_ResolveIgnoringCase(benchmark::State& state) {
    vault::Vault& vault = shared_vault();
    for (auto _ : state) benchmark::DoNotOptimize(vault.resolve("pasta 42/NOTA 17", "x.md"));
}
BENCHMARK(BM_ResolveIgnoringCase);

// Each rename moves the note back or forth and rewrites and saves the 1,000 linking notes.
void BM_RenameRewritingAThousandNotes(benchmark::State& state) {
    vault::Vault& vault = shared_vault();
    bool there = false;
    std::size_t updated = 0;
    for (auto _ : state) {
        auto outcome = there ? vault.rename("Alvo 2.md", "Alvo.md", true)
                             : vault.rename("Alvo.md", "Alvo 2.md", true);
        there = !there;
        updated = outcome ? outcome->updated : 0;
    }
    state.counters["notes updated"] = static_cast<double>(updated);
}
BENCHMARK(BM_RenameRewritingAThousandNotes)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace
