// The editor's context menu open over a 4 MiB note, nothing changing: each frame builds its
// lines and draws the main menu and a submenu, but the selection context (a pass over the note)
// is kept from the frame it was first asked for.
#include <benchmark/benchmark.h>

#include "app_note_body.h"
#include "one_file_vault.h"

namespace {

struct Folder : bench_vault::OneFile {
    Folder() : OneFile("menu", "Nota.md", bench_vault::sections_note(4 * 1024 * 1024 - 4096)) {}
};

struct Tab : bench_vault::NoteTab {
    explicit Tab(const Folder& folder) : NoteTab(folder, "menu") {}
};

void BM_MenuOpenOver4MiBNote(benchmark::State& state) {
    const Folder folder;
    Tab tab(folder);
    for (int warm_up = 0; warm_up < 3; ++warm_up) tab.frame();
    editor_menu::MenuAberto menu = editor_menu::MenuAberto::em({300, 150});
    menu.destaque = 3;
    menu.submenu = editor_menu::SubmenuAberto{editor_menu::Submenu::Formatar, 3};
    tab.app.session->note->editor.menu = menu;
    for (int warm_up = 0; warm_up < 3; ++warm_up) tab.frame();
    const std::uint64_t contexts = tab.app.session->note->editor.menu_contexto.calculos();
    for (auto _ : state) tab.frame();
    state.counters["contexts"] =
        double(tab.app.session->note->editor.menu_contexto.calculos() - contexts);
    state.counters["open"] = tab.app.session->note->editor.menu.has_value() ? 1 : 0;
}
BENCHMARK(BM_MenuOpenOver4MiBNote)->Unit(benchmark::kMicrosecond);

}  // namespace
