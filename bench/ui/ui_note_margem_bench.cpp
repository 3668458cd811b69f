// The source-mode margin in an unchanged frame: a 4 MiB note of 100,000 lines, every tenth line
// marked, 1,000 removal points, the view in the middle of the text. The marks come from the
// test's fake services, answered before the timing starts, so only the margin's own work counts:
// the lookup of the shown marks, the rows inside the clip, their numbers, bars and triangles.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "../../tests/ui/margem_fakes.h"
#include "alteracoes_comparacao.h"
#include "alteracoes_consulta.h"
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

// The reference of the real services' frames: the note with one line in 250 rewritten, so that
// the exact comparison marks 400 lines.
std::string referencia(const std::string& text) {
    std::string out;
    std::size_t linha = 0;
    for (std::size_t inicio = 0; inicio < text.size(); ++linha) {
        const std::size_t fim = text.find('\n', inicio) + 1;
        out += linha % 250 == 125 ? fmt::format("linha antiga {}\n", linha)
                                  : text.substr(inicio, fim - inicio);
        inicio = fim;
    }
    return out;
}

// A gate the services' workers pass through in each query and comparison; closed, it holds them.
class Trava {
public:
    void passar() {
        std::unique_lock lock(mutex_);
        if (!fechada_) return;
        ++presos_;
        mudou_.notify_all();
        mudou_.wait(lock, [&] { return !fechada_; });
        --presos_;
    }
    void fechar() {
        std::lock_guard lock(mutex_);
        fechada_ = true;
    }
    void abrir() {
        std::lock_guard lock(mutex_);
        fechada_ = false;
        mudou_.notify_all();
    }
    void esperar_presos(int n) {
        std::unique_lock lock(mutex_);
        mudou_.wait(lock, [&] { return presos_ >= n; });
    }

private:
    std::mutex mutex_;
    std::condition_variable mudou_;
    bool fechada_ = false;
    int presos_ = 0;
};

// The margin's frame over the real services, the note's marks shown.
class ComServicos {
public:
    // `commit`: the baseline's answer, or none for a vault that is no repository, where the
    // opening snapshot `abertura` is compared.
    ComServicos(std::optional<std::string> commit, std::string abertura)
        : text_(nota()), folder_("margem-servicos", "Nota.md", text_) {
        app_.margem = ui_note::Margem(
            false,
            [trava = trava_, commit](alteracoes::Repintar repintar) {
                return alteracoes::iniciar_consulta(
                    std::move(repintar),
                    [trava, commit](const std::filesystem::path& raiz, std::string_view rel) {
                        trava->passar();
                        return commit ? alteracoes::Referencia(*commit)
                                      : alteracoes::consultar(raiz, rel);
                    },
                    [] { return std::chrono::steady_clock::now(); });
            },
            [trava = trava_](alteracoes::Repintar repintar) {
                return alteracoes::iniciar_comparador(
                    std::move(repintar), [trava](std::string_view base, std::string_view atual) {
                        trava->passar();
                        return alteracoes::comparar(base, atual);
                    });
            });
        app_.margem.guardar_abertura("Nota.md", abertura);
        while (!app_.margem.mostrado_do_texto("Nota.md", stamp())) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~ComServicos() { trava_->abrir(); }

    void frame() {
        runner_.frame([&](gui::Context& ctx) {
            if (!galley_) {
                galley_ = gui::text_engine(ctx).layout(gui::LayoutJob::single_section(
                    text_, gui::TextFormat::simple({16, gui::FontFamily::monospace()})));
                meio_ = galley_->rect().height() / 2;
            }
            gui::show_area(ctx, gui::Id::make("nota"),
                           {.position = {0, 0}, .size = gui::Vec2{1024, 800}}, [&](gui::Ui& ui) {
                               app_.pinta_margem(ui, *galley_, {80, -meio_}, "Nota.md", 60);
                           });
        });
    }
    // A forced baseline request held in its query, and 51 jobs given to the comparison: one held
    // in it, 50 waiting behind.
    void segurar() {
        trava_->fechar();
        ++app_.margem.geracao;
        app_.margem.pedir(context_, folder_.vault(), "Nota.md");
        alteracoes::Comparador* comparador = app_.margem.comparador(context_);
        const auto texto = std::make_shared<const std::string>(text_);
        comparador->pedir({"outra.md", 0, 0}, texto, texto);
        trava_->esperar_presos(2);
        for (std::uint64_t i = 1; i <= 50; ++i) comparador->pedir({"outra.md", i, 0}, texto, texto);
    }
    std::size_t marcadas() const {
        const auto marcas = app_.margem.mostrado_do_texto("Nota.md", stamp());
        return marcas ? static_cast<std::size_t>(std::ranges::count_if(
                            marcas->diff->marcas, [](const auto& m) { return m.has_value(); }))
                      : 0;
    }
    bool pendente() {
        return app_.margem.consulta_mut(context_)->pendente(folder_.vault(), "Nota.md");
    }

private:
    std::uint64_t stamp() const {
        const vault::Doc* doc = app_.vault->doc("Nota.md");
        return doc ? doc->stamp : 0;
    }

    std::string text_;
    bench_vault::OneFile folder_;
    gui::FakeShell shell_{{1024, 800}};
    gui::RecordingTextures textures_;
    gui::Context context_{textures_};
    gui::Runner runner_{shell_, context_};
    app::App app_{context_, {.vault = folder_.vault()}};
    std::shared_ptr<Trava> trava_ = std::make_shared<Trava>();
    gui::GalleyRef galley_;
    float meio_ = 0;
};

// The frame never waits: git's answer held in its query and 50 comparisons queued.
void BM_MarginWhileAQueryIsHeldAndFiftyJobsWait(benchmark::State& state) {
    const std::string text = nota();
    ComServicos servicos(referencia(text), text);
    servicos.segurar();
    servicos.frame();
    for (auto _ : state) servicos.frame();
    state.counters["marcadas"] = double(servicos.marcadas());
    state.counters["pendente"] = servicos.pendente() ? 1 : 0;
}
BENCHMARK(BM_MarginWhileAQueryIsHeldAndFiftyJobsWait)->Unit(benchmark::kMicrosecond);

// The unchanged frame above with the real services: a vault that is no repository, its marks
// against the opening snapshot.
void BM_MarginOfUnchangedSourceFrameRealServices(benchmark::State& state) {
    const std::string text = nota();
    ComServicos servicos(std::nullopt, referencia(text));
    servicos.frame();
    for (auto _ : state) servicos.frame();
    state.counters["marcadas"] = double(servicos.marcadas());
}
BENCHMARK(BM_MarginOfUnchangedSourceFrameRealServices)->Unit(benchmark::kMicrosecond);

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
