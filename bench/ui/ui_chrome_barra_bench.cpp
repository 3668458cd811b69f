// The formatting toolbar's frame over a note of 4 MiB held by the editor: unchanged (the context
// kept, the buffer's stamp read, never hashed) and after one keystroke (the context computed
// again on the new text; the keystroke itself, with the stamp the editor takes, is not timed),
// with and without the note's tables read for the new text before it.
#include <benchmark/benchmark.h>

#include <string>

#include <fmt/format.h>

#include "app_note_body.h"
#include "one_file_vault.h"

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

struct Folder : bench_vault::OneFile {
    Folder() : OneFile("barra", "Longa.md", note_of(vault::MAX_DOC_BYTES - 1024)) {}
};

struct Toolbar : bench_vault::Headless {
    explicit Toolbar(const Folder& folder)
        : Headless(folder, app::Tab{.view = app::FileView{"Longa.md"}, .id = 3}) {
        // The note's view binds the editor's buffer to the note once.
        Headless::frame("centro", [this](gui::Ui& ui) { app.ui_center(ui, {{0, 0}, size}); });
    }
    void frame() {
        Headless::frame("centro", [this](gui::Ui& ui) {
            app.ui_barra_formatacao(ui, ui_chrome::botoes_da_barra(), {14, false}, 76, 18, 3,
                                    "Longa.md", false);
        });
    }
    // A few frames over the note the editor holds; false, the run skipped, if it holds none.
    bool warmed_up(benchmark::State& state) {
        if (!app.session->note->editor.note ||
            app.session->note->editor.buffer().size() <= (1u << 21)) {
            state.SkipWithError("the note did not reach the editor");
            return false;
        }
        for (int warm_up = 0; warm_up < 3; ++warm_up) frame();
        return true;
    }
};

void BM_ToolbarFrameUnchanged(benchmark::State& state) {
    const Folder folder;
    Toolbar toolbar(folder);
    if (!toolbar.warmed_up(state)) return;
    for (auto _ : state) toolbar.frame();
}
BENCHMARK(BM_ToolbarFrameUnchanged)->Unit(benchmark::kMicrosecond);

// After one keystroke: with `tables_read`, the note's tables were read for the new text before
// the toolbar (as when the body drew first), so only the context is the toolbar's own.
void keystrokes(benchmark::State& state, bool tables_read) {
    const Folder folder;
    Toolbar toolbar(folder);
    if (!toolbar.warmed_up(state)) return;
    bool typed = false;
    for (auto _ : state) {
        state.PauseTiming();
        toolbar.app.session->note->editor.edit_buffer([&](std::string& buffer) {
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
