// The change marks' two services on the 1 MiB note of a 10,000-note repository: a baseline
// request through the service until its answer can be read, and the comparison of the committed
// text with an edited one (one line, 400 lines throughout, every line). Then one line edited in a
// 4 MiB note of 100,000 lines.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "alteracoes_comparacao.h"
#include "alteracoes_consulta.h"
#include "git_repository.h"

namespace {

const bench_vault::GitRepository& repository() {
    static const bench_vault::GitRepository shared;
    return shared;
}

void BM_BaselineRequestUntilReadable(benchmark::State& state) {
    const auto& repo = repository();  // made and committed before the clock runs
    auto consulta = alteracoes::iniciar_consulta([] {});
    if (!consulta) {
        state.SkipWithError(consulta.error().c_str());
        return;
    }
    const std::string rel(bench_vault::GitRepository::large_note);
    std::uint64_t versao = 0;
    for (auto _ : state) {
        (*consulta)->pedir(repo.root(), rel, ++versao, true);
        while ((*consulta)->versao(repo.root(), rel) < versao) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    const auto* lida = (*consulta)->ler(repo.root(), rel);
    if (!lida || !std::holds_alternative<std::string>(*lida)) {
        state.SkipWithError("no committed text");
    }
}
BENCHMARK(BM_BaselineRequestUntilReadable)->Unit(benchmark::kMillisecond)->UseRealTime();

// The text with every `passo`-th line rewritten (the middle one of each run of `passo`).
std::string editado(const std::string& texto, std::size_t passo) {
    std::string saida;
    std::size_t linha = 0;
    for (std::size_t inicio = 0; inicio < texto.size(); ++linha) {
        const std::size_t fim = texto.find('\n', inicio);
        const std::size_t corte = fim == std::string::npos ? texto.size() : fim + 1;
        if (passo != 0 && linha % passo == passo / 2) {
            saida += fmt::format("linha reescrita {}\n", linha);
        } else {
            saida.append(texto, inicio, corte - inicio);
        }
        inicio = corte;
    }
    return saida;
}

void comparar(benchmark::State& state, const std::string& base, const std::string& atual) {
    bool aproximado = false;
    std::size_t marcadas = 0;
    for (auto _ : state) {
        const alteracoes::Diff diff = alteracoes::comparar(base, atual);
        aproximado = diff.aproximado;
        marcadas = static_cast<std::size_t>(
            std::ranges::count_if(diff.marcas, [](const auto& m) { return m.has_value(); }));
        benchmark::DoNotOptimize(diff);
    }
    state.counters["aproximado"] = aproximado ? 1 : 0;
    state.counters["marcadas"] = static_cast<double>(marcadas);
}

const std::string& grande() {
    static const std::string texto = bench_vault::GitRepository::large_text();
    return texto;
}

void BM_CompareLargeNoteOneLineEdited(benchmark::State& state) {
    std::string atual = grande();
    atual.insert(grande().size() / 2, "uma palavra nova ");
    comparar(state, grande(), atual);
}
BENCHMARK(BM_CompareLargeNoteOneLineEdited)->Unit(benchmark::kMicrosecond);

// About 10,500 lines, one in 26 rewritten: 400 modified, 800 steps of the search.
void BM_CompareLargeNote400LinesModified(benchmark::State& state) {
    comparar(state, grande(), editado(grande(), 26));
}
BENCHMARK(BM_CompareLargeNote400LinesModified)->Unit(benchmark::kMillisecond);

// Every line rewritten: the search gives up at d = 1,000, its snapshots at their largest
// (1,000² diagonals of 8 bytes, 8 MB).
void BM_CompareLargeNoteRewritten(benchmark::State& state) {
    comparar(state, grande(), editado(grande(), 1));
    state.counters["fotos_MB"] =
        double(alteracoes::MAX_DISTANCIA * alteracoes::MAX_DISTANCIA * 8) / 1e6;
}
BENCHMARK(BM_CompareLargeNoteRewritten)->Unit(benchmark::kMillisecond);

void BM_Compare4MiBNoteOneLineEdited(benchmark::State& state) {
    std::string base;
    for (std::size_t i = 0; i < 100'000; ++i) base += fmt::format("linha {:06} {:x<28}\n", i, "");
    std::string atual = base;
    atual.insert(base.size() / 2, "mudança ");
    state.counters["MiB"] = double(base.size()) / (1 << 20);
    comparar(state, base, atual);
}
BENCHMARK(BM_Compare4MiBNoteOneLineEdited)->Unit(benchmark::kMillisecond);

}  // namespace
