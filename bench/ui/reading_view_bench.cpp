// The reading view of a generated 1 MB note in a reading tab, scrolled to its middle: a frame when
// nothing changed (the blocks kept, only those meeting the clip drawn), and the frame after one
// of its tasks is ticked (only the blocks about the ticked line read again, the others kept
// where they are with what they had).
#include <benchmark/benchmark.h>

#include <string>

#include "app_vault_images.h"
#include "frontmatter.h"
#include "gui/widgets/scroll.h"
#include "one_file_vault.h"
#include "reading.h"

namespace {

std::string note_of(std::size_t bytes) {
    return bench_vault::repeated(bytes,
                                 {
                                     "## Seção {}\n\nTexto com **negrito**, *itálico* e um [[Link "
                                     "{}]] no meio da frase.\n\n",
                                     "- item {} da lista\n- [ ] tarefa {} por fazer\n\n",
                                     "> Citação {} de uma linha só, com `código` {}.\n\n",
                                     "```py\nx = {}  # valor\nprint(x + {})\n```\n\n",
                                     "| a | b |\n|---|---|\n| {} | {} |\n\n",
                                 },
                                 "---\ntags: [bench]\n---\n");
}

struct Folder : bench_vault::OneFile {
    explicit Folder(std::size_t bytes) : OneFile("leitura", "Nota.md", note_of(bytes)) {}
};

struct Tab : bench_vault::NoteTab {
    explicit Tab(const Folder& folder) : NoteTab(folder, "nota", true) {}
    // Scrolled to the middle of the body, once its heights are known.
    void to_the_middle() {
        frame();
        frame();
        const reading::Leitura& memo = app.session->images->leituras.lugares.begin()->second;
        float height = 0;
        for (const reading::BlocoLido& lido : memo.lidos) height += lido.altura;
        gui::set_scroll_offset(
            context,
            gui::Id::make("gui.scroll")
                .with(gui::Id::make("nota"))
                .with(gui::Id::make("scroll").with(3).with(std::string_view("Nota.md"))),
            {0, height / 2});
        for (int warm_up = 0; warm_up < 3; ++warm_up) frame();
    }
};

void BM_UnchangedReadingFrameOf1MBNote(benchmark::State& state) {
    const Folder folder(1'000'000);
    Tab tab(folder);
    tab.to_the_middle();
    for (auto _ : state) tab.frame();
    state.counters["blocks"] =
        double(tab.app.session->images->leituras.lugares.begin()->second.blocos.blocks().size());
}
BENCHMARK(BM_UnchangedReadingFrameOf1MBNote)->Unit(benchmark::kMicrosecond);

void BM_ReadingFrameAfterATickOf1MBNote(benchmark::State& state) {
    const Folder folder(1'000'000);
    Tab tab(folder);
    tab.to_the_middle();
    // The first task's body line: a tick and the frame that draws it, as a click would give.
    const std::string_view body = frontmatter::split(*tab.app.vault->text("Nota.md")).body;
    const std::size_t line =
        static_cast<std::size_t>(std::ranges::count(body.substr(0, body.find("- [ ]")), '\n'));
    for (auto _ : state) {
        auto ticked = reading::toggle_task(*tab.app.vault->text("Nota.md"), line);
        benchmark::DoNotOptimize(tab.app.vault->set_text("Nota.md", std::move(*ticked)));
        tab.frame();
    }
}
BENCHMARK(BM_ReadingFrameAfterATickOf1MBNote)->Unit(benchmark::kMillisecond);

}  // namespace
