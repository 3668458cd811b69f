// The note tab over a real vault folder: a frame of a 4 MB note when nothing changed (no copy,
// comparison or hash of the text, no new layout), and a keystroke in a 1 MB note (the widget,
// the write back with `Vault::set_text` and its analysis, the layout). The analysis's share is
// `Vault::set_text` of the same note alone. With the find bar open over the 4 MB note and a query
// found once: an unchanged frame (no search at all) and one character typed into the query (one
// search, shared by the bar's counter and the body's highlighting).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <fmt/format.h>

#include "app.h"
#include "gui/core/context.h"
#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"

namespace {

std::string note_of(std::size_t bytes) {
    const char* paragraphs[] = {
        "## Seção {}\n\nTexto com **negrito**, *itálico* e um [[Link {}]] no meio da frase.\n\n",
        "- item {} da lista\n- [ ] tarefa {} por fazer\n\n",
        "> Citação {} de uma linha só, com `código` {}.\n\n",
    };
    std::string text = "---\ntags: [bench]\n---\n";
    for (int i = 0; text.size() < bytes; ++i)
        text += fmt::format(fmt::runtime(paragraphs[i % 3]), i, i);
    return text;
}

// A vault folder holding "Nota.md" of `bytes`, and the preferences in a folder of their own.
class Folder {
public:
    explicit Folder(std::size_t bytes, std::string_view tail = {}) {
        std::random_device device;
        root_ = std::filesystem::temp_directory_path() /
                fmt::format("vellumark-bench-nota-{}", device());
        std::filesystem::create_directories(root_ / "cofre");
        std::filesystem::create_directories(root_ / "prefs");
        setenv("APPDATA", (root_ / "prefs").c_str(), 1);
        std::ofstream(root_ / "cofre" / "Nota.md", std::ios::binary) << note_of(bytes) << tail;
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    std::filesystem::path vault() const { return root_ / "cofre"; }

private:
    std::filesystem::path root_;
};

struct Tab {
    explicit Tab(const Folder& folder) : app(context, {.vault = folder.vault()}) {
        app.splash.done = true;
        app.tabs = {app::Tab{.view = app::FileView{"Nota.md"}, .id = 3}};
        app.active = 0;
        app.editor.focus_editor = true;
    }
    void frame() {
        runner.frame([this](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("nota"),
                           {.position = {0, 0}, .size = gui::Vec2{1024, 800}}, [&](gui::Ui& ui) {
                               app.ui_note(ui, {{0, 0}, {1024, 800}}, "Nota.md");
                           });
        });
    }
    gui::FakeShell shell{{1024, 800}};
    gui::RecordingTextures textures;
    gui::Context context{textures};
    gui::Runner runner{shell, context};
    app::App app;
};

void BM_UnchangedFrameOf4MBNote(benchmark::State& state) {
    const Folder folder(4'000'000);
    Tab tab(folder);
    for (int warm_up = 0; warm_up < 3; ++warm_up) tab.frame();
    const auto layouts = tab.app.corpo_layout.counts().layouts;
    for (auto _ : state) tab.frame();
    state.counters["new_layouts"] = double(tab.app.corpo_layout.counts().layouts - layouts);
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
    tab.app.editor.focus_editor = false;
    tab.app.editor.open_find(false);
    tab.app.editor.find->query = "raríssima";
    for (int warm_up = 0; warm_up < 3; ++warm_up) tab.frame();
}

void BM_FindBarUnchangedFrameOf4MBNote(benchmark::State& state) {
    const Folder folder(4'000'000, "Uma palavra raríssima.\n");
    Tab tab(folder);
    open_find(tab);
    const std::uint64_t searches = tab.app.busca_da_nota.buscas();
    for (auto _ : state) tab.frame();
    state.counters["searches"] = double(tab.app.busca_da_nota.buscas() - searches);
}
BENCHMARK(BM_FindBarUnchangedFrameOf4MBNote)->Unit(benchmark::kMicrosecond);

void BM_FindBarCharacterTypedIntoTheQueryOf4MBNote(benchmark::State& state) {
    const Folder folder(4'000'000, "Uma palavra raríssima.\n");
    Tab tab(folder);
    open_find(tab);
    const std::uint64_t searches = tab.app.busca_da_nota.buscas();
    double time = 0;
    for (auto _ : state) {
        tab.shell.set_time(time += 0.05);
        tab.shell.push(gui::event::Text{"a"});
        tab.frame();
    }
    state.counters["searches_per_key"] =
        double(tab.app.busca_da_nota.buscas() - searches) / double(state.iterations());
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
