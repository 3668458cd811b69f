// Reading the preferences at the 8 MiB read limit, the merge of a typical save, a whole save
// under the lock (disk flushes included) and writing the workspace file.
#include <benchmark/benchmark.h>

#include <string>

#include "config.h"
#include "temp_folder.h"

namespace {

// One sample set of preferences feeds the reading, merging and saving runs, and is also the seed
// that is grown into a file near the read limit. Inputs are built before each timing loop, so the
// reading and merging loops time a single call on fixed data. The save loop instead changes its
// input on every pass, and the workspace run builds its own lists.
config::AppConfig tipica() {
    config::AppConfig c;
    for (int i = 0; i < 20; ++i)
        c.vaults.push_back("/home/usuario/Cofres/Projeto " + std::to_string(i));
    c.last_vault = c.vaults.front();
    c.settings.plugins_off = {"graph", "canvas"};
    c.settings.realce_ajustes["padrao.escuro"] = {{"link", "#aabbcc"}, {"tag", "#112233"}};
    c.settings.cores_titulos = {{"escuro.h1", "#ffffff"}, {"claro.h2", "#000000"}};
    return c;
}

// A file just under the limit: a long vault list, as an old or hostile file might hold.
std::string arquivo_no_limite() {
    config::AppConfig c = tipica();
    const std::string vault = "/home/usuario/Cofres/Um cofre com um nome bem comprido ";
    std::string texto;
    for (int i = 0;; ++i) {
        c.vaults.push_back(vault + std::to_string(i));
        // Serialising the whole list is costly, so the size is measured once per 4096 paths. Each
        // step adds over 220 KB, more than the 64 KiB window below the limit, so where the text
        // stops depends on the path length and on this step.
        if (i % 4096 == 0) {
            texto = c.serialize().dump(2);
            if (texto.size() > config::LIMITE_LEITURA - 64 * 1024) return texto;
        }
    }
}

void BM_ReadPreferencesAtLimit(benchmark::State& state) {
    const std::string texto = arquivo_no_limite();
    for (auto _ : state) benchmark::DoNotOptimize(config::AppConfig::deserialize(texto));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(texto.size()));
}
BENCHMARK(BM_ReadPreferencesAtLimit)->Unit(benchmark::kMillisecond);

void BM_ReadTypicalPreferences(benchmark::State& state) {
    const std::string texto = tipica().serialize().dump(2);
    for (auto _ : state) benchmark::DoNotOptimize(config::AppConfig::deserialize(texto));
}
BENCHMARK(BM_ReadTypicalPreferences)->Unit(benchmark::kMicrosecond);

void BM_MergeTypicalSave(benchmark::State& state) {
    const config::AppConfig base = tipica();
    config::AppConfig atual = base;
    // The two sides change different fields from the shared base: theme and first vault here, zoom
    // in the file's copy.
    atual.settings.dark = false;
    atual.vaults.insert(atual.vaults.begin(), "/novo");
    config::AppConfig arquivo = base;
    arquivo.settings.zoom = 1.25f;
    const config::Json bruto = arquivo.serialize();
    for (auto _ : state) benchmark::DoNotOptimize(config::mesclar(base, atual, arquivo, bruto));
}
BENCHMARK(BM_MergeTypicalSave)->Unit(benchmark::kMicrosecond);

void BM_SaveUnderLock(benchmark::State& state) {
    const bench_vault::TempFolder dir("config");
    auto aberto = config::Prefs::abrir(dir.root());
    config::AppConfig atual = tipica();
    bool escuro = false;
    for (auto _ : state) {
        // Flipping the theme makes each save differ from the one before.
        atual.settings.dark = escuro = !escuro;
        benchmark::DoNotOptimize(aberto.prefs.salvar(atual));
    }
}
BENCHMARK(BM_SaveUnderLock)->Unit(benchmark::kMicrosecond);

void BM_WriteWorkspace(benchmark::State& state) {
    config::Workspace w;
    for (int i = 0; i < 30; ++i)
        w.tabs.push_back("Notas/Projeto/nota " + std::to_string(i) + ".md");
    w.recent = w.expanded = w.tabs;
    // One flag per tab, so this count must follow the loop above.
    w.reading.assign(30, false);
    for (auto _ : state) benchmark::DoNotOptimize(config::escrever_workspace(w));
}
BENCHMARK(BM_WriteWorkspace)->Unit(benchmark::kMicrosecond);

}  // namespace
