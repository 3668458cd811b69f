// The formatting toolbar's frame over a note of 4 MiB held by the editor: unchanged (the context
// kept, the buffer's stamp read, never hashed) and after one keystroke (the context computed
// again on the new text; the keystroke itself, with the stamp the editor takes, is not timed),
// with and without the note's tables read for the new text before it.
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
    std::string text;
    for (int i = 0; text.size() < bytes; ++i) {
        text += fmt::format(
            "## Seção {}\n\nUm parágrafo com **negrito**, *itálico* e um [[link]].\n"
            "- item de lista\n- [ ] tarefa\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n",
            i);
    }
    text.resize(bytes);
    return text;
}

class Folder {
public:
    Folder() {
        std::random_device device;
        root_ = std::filesystem::temp_directory_path() /
                fmt::format("vellumark-bench-barra-{}", device());
        std::filesystem::create_directories(root_ / "cofre");
        std::filesystem::create_directories(root_ / "prefs");
        setenv("APPDATA", (root_ / "prefs").c_str(), 1);
        std::ofstream(root_ / "cofre" / "Longa.md", std::ios::binary)
            << note_of(vault::MAX_DOC_BYTES - 1024);
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    std::filesystem::path vault() const { return root_ / "cofre"; }

private:
    std::filesystem::path root_;
};

struct Toolbar {
    explicit Toolbar(const Folder& folder) : app(context, {.vault = folder.vault()}) {
        app.splash.done = true;
        app.tabs = {app::Tab{.view = app::FileView{"Longa.md"}, .id = 3}};
        app.active = 0;
        // The note's view binds the editor's buffer to the note once.
        runner.frame([this](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("centro"),
                           {.position = {0, 0}, .size = gui::Vec2{1024, 800}}, [&](gui::Ui& ui) {
                               app.ui_center(ui, {{0, 0}, {1024, 800}});
                           });
        });
    }
    void frame() {
        runner.frame([this](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("centro"),
                           {.position = {0, 0}, .size = gui::Vec2{1024, 800}}, [&](gui::Ui& ui) {
                               app.ui_barra_formatacao(ui, ui_chrome::botoes_da_barra(),
                                                       {14, false}, 76, 18, 3, "Longa.md", false);
                           });
        });
    }
    bool bound() const { return app.editor.note && app.editor.buffer().size() > (1u << 21); }

    gui::FakeShell shell{{1024, 800}};
    gui::RecordingTextures textures;
    gui::Context context{textures};
    gui::Runner runner{shell, context};
    app::App app;
};

void BM_ToolbarFrameUnchanged(benchmark::State& state) {
    const Folder folder;
    Toolbar toolbar(folder);
    if (!toolbar.bound()) {
        state.SkipWithError("the note did not reach the editor");
        return;
    }
    for (int warm_up = 0; warm_up < 3; ++warm_up) toolbar.frame();
    for (auto _ : state) toolbar.frame();
}
BENCHMARK(BM_ToolbarFrameUnchanged)->Unit(benchmark::kMicrosecond);

// After one keystroke: with `tables_read`, the note's tables were read for the new text before
// the toolbar (as when the body drew first), so only the context is the toolbar's own.
void keystrokes(benchmark::State& state, bool tables_read) {
    const Folder folder;
    Toolbar toolbar(folder);
    if (!toolbar.bound()) {
        state.SkipWithError("the note did not reach the editor");
        return;
    }
    for (int warm_up = 0; warm_up < 3; ++warm_up) toolbar.frame();
    bool typed = false;
    for (auto _ : state) {
        state.PauseTiming();
        toolbar.app.editor.edit_buffer([&](std::string& buffer) {
            if (typed) {
                buffer.pop_back();
            } else {
                buffer.push_back('x');
            }
            return true;
        });
        typed = !typed;
        if (tables_read) toolbar.app.tabelas_da_nota();
        state.ResumeTiming();
        toolbar.frame();
    }
}

void BM_ToolbarFrameAfterAKeystroke(benchmark::State& state) {
    keystrokes(state, false);
}
BENCHMARK(BM_ToolbarFrameAfterAKeystroke)->Unit(benchmark::kMillisecond);

void BM_ToolbarFrameAfterAKeystrokeTablesRead(benchmark::State& state) {
    keystrokes(state, true);
}
BENCHMARK(BM_ToolbarFrameAfterAKeystrokeTablesRead)->Unit(benchmark::kMillisecond);

}  // namespace
