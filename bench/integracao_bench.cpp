// While the settings page "Arquivos e links" shows, the state of both integration groups is read
// again every frame. Reports the cost of one frame's two readings for the registry the program
// holds on this system (none) and for the in-memory one of the screenshot mode, empty and with
// both groups written.
#include <benchmark/benchmark.h>

#include "integracao.h"

namespace {

constexpr bool POSIX = false;
const std::filesystem::path EXE = "/opt/vellumark/vellumark";

void ambos_os_grupos(benchmark::State& state, const integracao::Registro& registro) {
    for (auto _ : state) {
        for (const auto grupo : {integracao::Grupo::Pastas, integracao::Grupo::Markdown}) {
            benchmark::DoNotOptimize(integracao::estado(registro, grupo, EXE, POSIX));
        }
    }
}

void BM_EstadoSemRegistro(benchmark::State& state) {
    ambos_os_grupos(state, integracao::RegistroIndisponivel());
}
BENCHMARK(BM_EstadoSemRegistro);

void BM_EstadoMemoriaVazia(benchmark::State& state) {
    ambos_os_grupos(state, integracao::RegistroMemoria());
}
BENCHMARK(BM_EstadoMemoriaVazia);

void BM_EstadoMemoriaAtiva(benchmark::State& state) {
    integracao::RegistroMemoria registro;
    for (const auto grupo : {integracao::Grupo::Pastas, integracao::Grupo::Markdown}) {
        if (!integracao::ativar(registro, grupo, EXE, POSIX)) state.SkipWithError("ativar");
    }
    ambos_os_grupos(state, registro);
}
BENCHMARK(BM_EstadoMemoriaAtiva);

}  // namespace
