// The source-mode margin in an unchanged frame: a 4 MiB note of 100,000 lines, every tenth line
// marked, 1,000 removal points, the view in the middle of the text. The marks come from the
// test's fake services, answered before the timing starts, so only the margin's own work counts:
// the lookup of the shown marks, the rows inside the clip, their numbers, bars and triangles.
#include <benchmark/benchmark.h>

#include <string>

#include <fmt/format.h>

#include "../../tests/ui/margem_fakes.h"
#include "gui/core/context.h"
#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"
#include "gui/widgets/widgets_text.h"
#include "one_file_vault.h"

namespace {

constexpr std::size_t LINHAS = 100'000;

std::string nota() {
    std::string text;
    for (std::size_t i = 0; i < LINHAS; ++i) {
        text += fmt::format("linha {:06} de uma nota longa em modo código xx\n", i);
    }
    return text;
}

alteracoes::Diff marcas() {
    alteracoes::Diff diff;
    diff.marcas.resize(LINHAS + 1);
    for (std::size_t i = 0; i < LINHAS; i += 10) diff.marcas[i] = alteracoes::Marca::Modificada;
    for (std::size_t i = 0; i < 1000; ++i) diff.remocoes.push_back({i * 100 + 5, 2});
    return diff;
}

void BM_MarginOfUnchangedSourceFrame(benchmark::State& state) {
    const std::string text = nota();
    const bench_vault::OneFile folder("margem", "Nota.md", text);
    gui::FakeShell shell{{1024, 800}};
    gui::RecordingTextures textures;
    gui::Context context{textures};
    gui::Runner runner{shell, context};
    app::App app(context, {.vault = folder.vault()});
    auto s = std::make_shared<margem_fakes::Servicos>();
    s->consulta_inicia = false;
    app.margem = margem_fakes::margem(s);
    app.margem.guardar_abertura("Nota.md", text);
    gui::GalleyRef galley;
    float meio = 0;
    const auto frame = [&] {
        runner.frame([&](gui::Context& ctx) {
            if (!galley) {
                galley = gui::text_engine(ctx).layout(gui::LayoutJob::single_section(
                    text, gui::TextFormat::simple({16, gui::FontFamily::monospace()})));
                meio = galley->rect().height() / 2;
            }
            gui::show_area(ctx, gui::Id::make("nota"),
                           {.position = {0, 0}, .size = gui::Vec2{1024, 800}}, [&](gui::Ui& ui) {
                               app.pinta_margem(ui, *galley, {80, -meio}, "Nota.md", 60);
                           });
        });
    };
    frame();
    s->comparar(marcas());
    frame();
    frame();
    for (auto _ : state) frame();
    state.counters["jobs"] = double(s->trabalhos.size());
}
BENCHMARK(BM_MarginOfUnchangedSourceFrame)->Unit(benchmark::kMicrosecond);

// The same frame without the margin, for its share.
void BM_EmptyFrameForComparison(benchmark::State& state) {
    gui::FakeShell shell{{1024, 800}};
    gui::RecordingTextures textures;
    gui::Context context{textures};
    gui::Runner runner{shell, context};
    for (auto _ : state) {
        runner.frame([&](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("nota"),
                           {.position = {0, 0}, .size = gui::Vec2{1024, 800}}, [](gui::Ui&) {});
        });
    }
}
BENCHMARK(BM_EmptyFrameForComparison)->Unit(benchmark::kMicrosecond);

}  // namespace
