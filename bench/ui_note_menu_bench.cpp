// The editor's context menu open over a 4 MiB note, nothing changing: each frame builds its
// lines and draws the main menu and a submenu, but the selection context (a pass over the note)
// is kept from the frame it was first asked for.
#include <benchmark/benchmark.h>

#include <string>

#include "one_file_vault.h"

namespace {

std::string note_of(std::size_t bytes) {
    return bench_vault::repeated(bytes,
                                 {
                                     "## Seção {}\n\nTexto com **negrito**, *itálico* e um [[Link "
                                     "{}]] no meio da frase.\n\n",
                                     "- item {} da lista\n- [ ] tarefa {} por fazer\n\n",
                                     "> Citação {} de uma linha só, com `código` {}.\n\n",
                                 },
                                 "---\ntags: [bench]\n---\n");
}

struct Folder : bench_vault::OneFile {
    Folder() : OneFile("menu", "Nota.md", note_of(4 * 1024 * 1024 - 4096)) {}
};

struct Tab : bench_vault::Headless {
    explicit Tab(const Folder& folder)
        : Headless(folder, app::Tab{.view = app::FileView{"Nota.md"}, .id = 3}) {
        app.editor.focus_editor = true;
    }
    void frame() {
        Headless::frame("menu", [this](gui::Ui& ui) {
            app.ui_note(ui, {{0, 0}, bench_vault::WINDOW}, "Nota.md");
        });
    }
};

void BM_MenuOpenOver4MiBNote(benchmark::State& state) {
    const Folder folder;
    Tab tab(folder);
    for (int warm_up = 0; warm_up < 3; ++warm_up) tab.frame();
    editor_menu::MenuAberto menu = editor_menu::MenuAberto::em({300, 150});
    menu.destaque = 3;
    menu.submenu = editor_menu::SubmenuAberto{editor_menu::Submenu::Formatar, 3};
    tab.app.editor.menu = menu;
    for (int warm_up = 0; warm_up < 3; ++warm_up) tab.frame();
    const std::uint64_t contexts = tab.app.editor.menu_contexto.calculos();
    for (auto _ : state) tab.frame();
    state.counters["contexts"] = double(tab.app.editor.menu_contexto.calculos() - contexts);
    state.counters["open"] = tab.app.editor.menu.has_value() ? 1 : 0;
}
BENCHMARK(BM_MenuOpenOver4MiBNote)->Unit(benchmark::kMicrosecond);

}  // namespace
