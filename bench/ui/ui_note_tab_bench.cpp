// The note tab over a real vault folder: a frame of a 4 MB note when nothing changed (no copy,
// comparison or hash of the text, no new layout), and a keystroke in a 1 MB note (the widget,
// the write back with `Vault::set_text` and its analysis, the layout). The analysis's share is
// `Vault::set_text` of the same note alone. With the find bar open over the 4 MB note and a query
// found once: an unchanged frame (no search at all) and one character typed into the query (one
// search, shared by the bar's counter and the body's highlighting).
#include <benchmark/benchmark.h>

#include <string>

#include "app_note_body.h"
#include "one_file_vault.h"

namespace {

// A vault folder holding "Nota.md" of `bytes` followed by `tail`.
struct Folder : bench_vault::OneFile {
    explicit Folder(std::size_t bytes, std::string_view tail = {})
        : OneFile("nota", "Nota.md", bench_vault::sections_note(bytes).append(tail)) {}
};

struct Tab : bench_vault::NoteTab {
    explicit Tab(const Folder& folder) : NoteTab(folder, "nota") {}
};

void BM_UnchangedFrameOf4MBNote(benchmark::State& state) {
    const Folder folder(4'000'000);
    Tab tab(folder);
    for (int warm_up = 0; warm_up < 3; ++warm_up) tab.frame();
    const auto layouts = tab.app.session->note->corpo_layout.counts().layouts;
    for (auto _ : state) tab.frame();
    state.counters["new_layouts"] =
        double(tab.app.session->note->corpo_layout.counts().layouts - layouts);
}
BENCHMARK(BM_UnchangedFrameOf4MBNote)->Unit(benchmark::kMicrosecond);

void BM_KeystrokeIn1MBNote(benchmark::State& state) {
    const Folder folder(1'000'000);
    Tab tab(folder);
    for (int warm_up = 0; warm_up < 3; ++warm_up) tab.frame();
    double time = 0;
    const std::size_t before = tab.app.vault->doc("Nota.md")->text.size();
    for (auto _ : state) {
        tab.shell.set_time(time += 0.05);
        tab.shell.push(gui::event::Text{"a"});
        tab.frame();
    }
    state.counters["typed"] = double(tab.app.vault->doc("Nota.md")->text.size() - before);
}
BENCHMARK(BM_KeystrokeIn1MBNote)->Unit(benchmark::kMillisecond);

// The bar open on a word the note holds once, its query field focused.
void open_find(Tab& tab) {
    tab.app.session->note->editor.focus_editor = false;
    tab.app.session->note->editor.open_find(editor::FindBar::Find);
    tab.app.session->note->editor.find->query = "raríssima";
    for (int warm_up = 0; warm_up < 3; ++warm_up) tab.frame();
}

void BM_FindBarUnchangedFrameOf4MBNote(benchmark::State& state) {
    const Folder folder(4'000'000, "Uma palavra raríssima.\n");
    Tab tab(folder);
    open_find(tab);
    const std::uint64_t searches = tab.app.session->note->busca_da_nota.buscas();
    for (auto _ : state) tab.frame();
    state.counters["searches"] = double(tab.app.session->note->busca_da_nota.buscas() - searches);
}
BENCHMARK(BM_FindBarUnchangedFrameOf4MBNote)->Unit(benchmark::kMicrosecond);

void BM_FindBarCharacterTypedIntoTheQueryOf4MBNote(benchmark::State& state) {
    const Folder folder(4'000'000, "Uma palavra raríssima.\n");
    Tab tab(folder);
    open_find(tab);
    const std::uint64_t searches = tab.app.session->note->busca_da_nota.buscas();
    double time = 0;
    for (auto _ : state) {
        tab.shell.set_time(time += 0.05);
        tab.shell.push(gui::event::Text{"a"});
        tab.frame();
    }
    state.counters["searches_per_key"] =
        double(tab.app.session->note->busca_da_nota.buscas() - searches) /
        double(state.iterations());
}
BENCHMARK(BM_FindBarCharacterTypedIntoTheQueryOf4MBNote)->Unit(benchmark::kMillisecond);

void BM_SetTextOf1MBNote(benchmark::State& state) {
    const Folder folder(1'000'000);
    auto vault = vault::Vault::open(folder.vault());
    std::string text = vault->doc("Nota.md")->text;
    for (auto _ : state) {
        text += 'a';
        benchmark::DoNotOptimize(vault->set_text("Nota.md", text));
    }
}
BENCHMARK(BM_SetTextOf1MBNote)->Unit(benchmark::kMillisecond);

}  // namespace
