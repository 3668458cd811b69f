// The status bar and the whole vault window over the generated 10,000-note vault. The bar of a
// 4 MiB note: unchanged (the memo's keys compared, nothing counted or measured) and after one
// keystroke (the body counted again). A whole frame of the window with the backlinks view and
// the status bar showing: with the explorer, nothing changed; and with the search panel's
// results for "equipe" after one keystroke in the open note.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "app_note_body.h"
#include "app_search_panel.h"
#include "app_side_panels.h"
#include "generated_vault.h"
#include "one_file_vault.h"

namespace {

constexpr std::string_view GRANDE = "Grande.md";

// A note just under the largest size loaded, with front matter and words in every line.
std::string nota_grande() {
    std::string text = "---\ntags: [bench]\n---\n";
    for (int i = 0; text.size() < vault::MAX_DOC_BYTES - 4096; ++i) {
        text += fmt::format("Linha {} da equipe com **negrito**, [[Mapa]] e ação.\n", i);
    }
    return text;
}

struct Window : bench_vault::Headless {
    explicit Window(const GeneratedVault& vault) : Headless(with_the_large_note(vault)) {
        app.right_open = true;
        app.right_view = app::RightPanel::Backlinks;
        app.config.settings.show_status_bar = true;
    }
    static std::filesystem::path with_the_large_note(const GeneratedVault& vault) {
        std::ofstream(vault.root() / std::string(GRANDE), std::ios::binary) << nota_grande();
        return vault.root();
    }
    void open(std::string_view path) {
        app.tabs = {app::Tab{.view = app::FileView{std::string(path)}, .id = 9}};
        app.active = 0;
    }
    // The status bar alone, as the frame draws it last.
    void status_bar() {
        frame("barra", [this](gui::Ui& ui) {
            app.ui_status_bar(ui, ui_chrome::regioes(ui.max_rect(), app.paineis()));
        });
    }
};

const GeneratedVault& generated() {
    static const GeneratedVault vault("status");
    return vault;
}

// 0 unchanged, 1 after one keystroke in the note, 2 the keystroke's `set_text` alone (the part
// of 1 that is not the bar's), 3 that and the backlinks memo brought up to date (the part of
// the bar's share that is not its counting).
void StatusBarOfA4MiBNote(benchmark::State& state) {
    const BenchPreferences preferences("status");
    Window w(generated());
    w.open(GRANDE);
    if (!w.app.vault->doc(GRANDE)) {
        state.SkipWithError("the note was not loaded");
        return;
    }
    const int kind = static_cast<int>(state.range(0));
    for (int warm_up = 0; warm_up < 3; ++warm_up) w.status_bar();
    if (kind == 0) {
        for (auto _ : state) w.status_bar();
        state.SetLabel(fmt::format("counted {} times", w.app.barra_de_status.contagens()));
        return;
    }
    std::string text = std::string(*w.app.vault->text(GRANDE));
    const std::uint64_t antes = w.app.barra_de_status.contagens();
    for (auto _ : state) {
        text += "a";
        w.app.vault->set_text(GRANDE, text);
        if (kind == 1) w.status_bar();
        if (kind == 3) benchmark::DoNotOptimize(w.app.cached_backlinks(GRANDE));
    }
    state.SetLabel(fmt::format("{} bytes, counted {} times", text.size(),
                               w.app.barra_de_status.contagens() - antes));
}
BENCHMARK(StatusBarOfA4MiBNote)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// The whole frame: 0 the explorer, nothing changed; 1 the search panel's results for "equipe"
// after one keystroke in the open note.
void WholeWindowFrame(benchmark::State& state) {
    const BenchPreferences preferences("status");
    Window w(generated());
    const bool search = state.range(0) != 0;
    const std::string note = GeneratedVault::note_path(0);
    w.open(note);
    if (search) {
        w.app.left_view = app::LeftPanel::Search;
        w.app.session->search->search_query = "equipe";
        w.app.session->note->editor.focus_editor = true;
    }
    for (int warm_up = 0; warm_up < 3; ++warm_up) w.app_frame();
    const std::size_t antes = w.app.vault->text(note)->size();
    for (auto _ : state) {
        if (search) w.shell.push(gui::event::Text{"a"});
        w.app_frame();
    }
    if (search && w.app.vault->text(note)->size() == antes) {
        state.SkipWithError("the keystrokes did not reach the note");
    }
    state.SetLabel(
        fmt::format("{} entries{}", w.app.vault->entries().size(),
                    search ? fmt::format(", {} files found",
                                         w.app.session->panels->panel_cache.busca->hits->size())
                           : ""));
}
BENCHMARK(WholeWindowFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
