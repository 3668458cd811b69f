// The body editor's decorations over a 4 MB note's last layout, its middle in view: the line
// decorations met by the clip, the grids and the emoji of the visible lines, in a frame where
// nothing changed.
#include <benchmark/benchmark.h>

#include <string>

#include "app_note_body.h"
#include "gui/widgets/text_edit.h"
#include "one_file_vault.h"

namespace {

std::string note_of(std::size_t bytes) {
    return bench_vault::repeated(
        bytes,
        {
            "## Seção {}\n\nTexto com **negrito**, `código` e um emoji 🎉 no meio da frase {}.\n\n",
            "- item {} da lista\n\t- recuado {}\n- [ ] tarefa por fazer\n- [x] feita\n\n",
            "> [!tip] Dica {}\n> corpo da dica {}\n\n> citação\n\n---\n\n",
            "```ps1\nGet-Date {}\nGet-ChildItem {}\n```\n\n",
            "| a | b |\n|---|---|\n| {} 😀 | {} |\n\n",
        });
}

constexpr float WIDTH = 700;

void BM_DecorationsOfAnUnchangedFrameOf4MBNote(benchmark::State& state) {
    const bench_vault::OneFile folder("enfeites", "Nota.md", note_of(4'000'000));
    bench_vault::Headless tab(folder, app::Tab{.view = app::FileView{"Nota.md"}, .id = 3});
    app::App& app = tab.app;
    const auto body = [&](gui::Ui& ui) {
        app.ui_body_editor(ui, "Nota.md", WIDTH, false, 3, {{0, 0}, bench_vault::WINDOW}, 0);
    };
    for (int warm_up = 0; warm_up < 3; ++warm_up) tab.frame("nota", body);
    // The body's last layout, placed so that its middle fills the screen.
    gui::TextEditOutput out;
    out.galley = app.session->note->corpo_layout.layout(tab.context,
                                                        app.session->note->editor.buffer(), WIDTH);
    out.galley_pos = {0, -gui::text_size(*out.galley).y / 2};
    const gui::Id id = gui::Id::make("corpo");
    for (auto _ : state) {
        tab.frame("enfeites", [&](gui::Ui& ui) {
            gui::Underlay fundo = ui.painter().underlay();
            benchmark::DoNotOptimize(app.decora_corpo(ui, fundo, out, id, WIDTH));
        });
    }
    state.counters["lines"] = double(app.session->note->corpo_layout.decos().size());
}
BENCHMARK(BM_DecorationsOfAnUnchangedFrameOf4MBNote)->Unit(benchmark::kMicrosecond);

}  // namespace
