// The per-vault side files at their caps: reading and writing a full favourites file, one
// operation on 2,000 favourites in 200 groups (a copy, the change and the comparison), and the
// tint of one folder row, which the file tree computes for every coloured row in every frame.
#include <benchmark/benchmark.h>

#include <string>

#include "favoritos.h"
#include "folder_colors.h"

namespace {

favoritos::Favoritos cheios() {
    favoritos::Favoritos f;
    for (int g = 0; g < 200; ++g) {
        favoritos::Grupo grupo{"Grupo " + std::to_string(g), {}, false};
        for (int i = 0; i < 9; ++i) {
            grupo.itens.push_back("Pasta " + std::to_string(g) + "/nota " + std::to_string(i) +
                                  ".md");
        }
        f.grupos.push_back(std::move(grupo));
    }
    for (int i = 0; i < 200; ++i) f.soltos.push_back("Solta " + std::to_string(i) + ".md");
    return f;
}

void BM_FavoritosInterpretar(benchmark::State& state) {
    const std::string bytes = *cheios().serializar();
    for (auto _ : state) benchmark::DoNotOptimize(favoritos::Favoritos::interpretar(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_FavoritosInterpretar);

void BM_FavoritosSerializar(benchmark::State& state) {
    const favoritos::Favoritos f = cheios();
    for (auto _ : state) benchmark::DoNotOptimize(f.serializar());
}
BENCHMARK(BM_FavoritosSerializar);

void BM_FavoritosOpAtFullSize(benchmark::State& state) {
    favoritos::Favoritos f = cheios();
    const favoritos::Op op{favoritos::Op::Recaminhar{"Pasta 199", "Outra"}};
    const favoritos::Op volta{favoritos::Op::Recaminhar{"Outra", "Pasta 199"}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(op.aplicar(f));
        benchmark::DoNotOptimize(volta.aplicar(f));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_FavoritosOpAtFullSize);

void BM_Legivel(benchmark::State& state) {
    const folder_colors::Cor fundo{250, 250, 250};
    folder_colors::Cor cor{229, 165, 0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(folder_colors::legivel(cor, fundo, 3.0f));
        cor.r = static_cast<std::uint8_t>(cor.r + 1);
    }
}
BENCHMARK(BM_Legivel);

}  // namespace
