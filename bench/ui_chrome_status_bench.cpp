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

#include "app.h"
#include "generated_vault.h"
#include "gui/core/context.h"
#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"

namespace {

// The preferences of the benchmark go to a folder of its own.
struct Preferences {
    Preferences() : dir(std::filesystem::temp_directory_path() / "vellumark-bench-status-prefs") {
        std::filesystem::create_directories(dir);
        setenv("APPDATA", dir.c_str(), 1);
    }
    ~Preferences() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::filesystem::path dir;
};

constexpr std::string_view GRANDE = "Grande.md";

// A note just under the largest size loaded, with front matter and words in every line.
std::string nota_grande() {
    std::string text = "---\ntags: [bench]\n---\n";
    for (int i = 0; text.size() < vault::MAX_DOC_BYTES - 4096; ++i) {
        text += fmt::format("Linha {} da equipe com **negrito**, [[Mapa]] e ação.\n", i);
    }
    return text;
}

struct Window {
    explicit Window(const GeneratedVault& vault) {
        std::ofstream(vault.root() / std::string(GRANDE), std::ios::binary) << nota_grande();
        app = std::make_unique<app::App>(context, app::Partida{.vault = vault.root()});
        app->splash.done = true;
        app->right_open = true;
        app->right_view = app::RightPanel::Backlinks;
        app->config.settings.show_status_bar = true;
    }
    void open(std::string_view path) {
        app->tabs = {app::Tab{.view = app::FileView{std::string(path)}, .id = 9}};
        app->active = 0;
    }
    void frame() {
        runner.frame([this](gui::Context& ctx) { app->frame(ctx); });
    }
    // The status bar alone, as the frame draws it last.
    void status_bar() {
        runner.frame([this](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("barra"),
                           {.position = {0, 0}, .size = gui::Vec2{1024, 800}}, [&](gui::Ui& ui) {
                               app->ui_status_bar(
                                   ui, ui_chrome::regioes(ui.max_rect(), app->paineis()));
                           });
        });
    }
    gui::FakeShell shell{{1024, 800}};
    gui::RecordingTextures textures;
    gui::Context context{textures};
    gui::Runner runner{shell, context};
    std::unique_ptr<app::App> app;
};

const GeneratedVault& generated() {
    static const GeneratedVault vault("status");
    return vault;
}

// 0 unchanged, 1 after one keystroke in the note, 2 the keystroke's `set_text` alone (the part
// of 1 that is not the bar's), 3 that and the backlinks memo brought up to date (the part of
// the bar's share that is not its counting).
void StatusBarOfA4MiBNote(benchmark::State& state) {
    const Preferences preferences;
    Window w(generated());
    w.open(GRANDE);
    if (!w.app->vault->doc(GRANDE)) {
        state.SkipWithError("the note was not loaded");
        return;
    }
    const int kind = static_cast<int>(state.range(0));
    for (int warm_up = 0; warm_up < 3; ++warm_up) w.status_bar();
    if (kind == 0) {
        for (auto _ : state) w.status_bar();
        state.SetLabel(fmt::format("counted {} times", w.app->barra_de_status.contagens()));
        return;
    }
    std::string text = std::string(*w.app->vault->text(GRANDE));
    const std::uint64_t antes = w.app->barra_de_status.contagens();
    for (auto _ : state) {
        text += "a";
        w.app->vault->set_text(GRANDE, text);
        if (kind == 1) w.status_bar();
        if (kind == 3) benchmark::DoNotOptimize(w.app->cached_backlinks(GRANDE));
    }
    state.SetLabel(fmt::format("{} bytes, counted {} times", text.size(),
                               w.app->barra_de_status.contagens() - antes));
}
BENCHMARK(StatusBarOfA4MiBNote)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// The whole frame: 0 the explorer, nothing changed; 1 the search panel's results for "equipe"
// after one keystroke in the open note.
void WholeWindowFrame(benchmark::State& state) {
    const Preferences preferences;
    Window w(generated());
    const bool search = state.range(0) != 0;
    const std::string note = GeneratedVault::note_path(0);
    w.open(note);
    if (search) {
        w.app->left_view = 1;
        w.app->search_query = "equipe";
        w.app->editor.focus_editor = true;
    }
    for (int warm_up = 0; warm_up < 3; ++warm_up) w.frame();
    const std::size_t antes = w.app->vault->text(note)->size();
    for (auto _ : state) {
        if (search) w.shell.push(gui::event::Text{"a"});
        w.frame();
    }
    if (search && w.app->vault->text(note)->size() == antes) {
        state.SkipWithError("the keystrokes did not reach the note");
    }
    state.SetLabel(fmt::format(
        "{} entries{}", w.app->vault->entries().size(),
        search ? fmt::format(", {} files found", w.app->panel_cache.busca->hits->size()) : ""));
}
BENCHMARK(WholeWindowFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
