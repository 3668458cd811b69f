// The last-commit query of a note in a repository of 10,000 notes: every check of the vault path,
// the git program, the repository folder and its configuration, then three git runs. Reported
// for a small note and for a 1 MiB one, and for the checks alone.
#include <benchmark/benchmark.h>

#include <string>
#include <variant>

#include "alteracoes_git.h"
#include "git_repository.h"

namespace {

const bench_vault::GitRepository& repository() {
    static const bench_vault::GitRepository shared;
    return shared;
}

void query(benchmark::State& state, const std::string& rel) {
    const auto& repo = repository();  // made and committed before the clock runs
    const alteracoes::Ajustes ajustes = alteracoes::Ajustes::do_processo();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const alteracoes::Referencia referencia = alteracoes::consultar(repo.root(), rel, ajustes);
        const auto* texto = std::get_if<std::string>(&referencia);
        if (texto == nullptr) {
            state.SkipWithError(std::get<alteracoes::Motivo>(referencia).exibicao().c_str());
            return;
        }
        bytes = texto->size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_QuerySmallNote(benchmark::State& state) {
    query(state, repository().small_note());
}
BENCHMARK(BM_QuerySmallNote)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QueryLargeNote(benchmark::State& state) {
    query(state, std::string(bench_vault::GitRepository::large_note));
}
BENCHMARK(BM_QueryLargeNote)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChecksAlone(benchmark::State& state) {
    const auto& repo = repository();
    const alteracoes::Ajustes ajustes = alteracoes::Ajustes::do_processo();
    const std::string rel = repo.small_note();
    for (auto _ : state) {
        auto verificado = alteracoes::verificar(repo.root(), rel, ajustes.path);
        if (!verificado) {
            state.SkipWithError(verificado.error().exibicao().c_str());
            return;
        }
        benchmark::DoNotOptimize(verificado);
    }
}
BENCHMARK(BM_ChecksAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
