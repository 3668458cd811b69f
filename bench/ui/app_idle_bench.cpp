// Cost of an idle frame of the whole application (nothing typed, nothing on disk changed) in each
// main state of the window: the new-tab page; a long note open in live, source and reading mode;
// that note's editor with the keyboard and the caret in it; each view of the left panel (files,
// search with results, favourites) and of the right panel (backlinks, outgoing links, tags,
// outline, properties) beside that note; the settings window, the quick switcher and the command
// palette open over it; and the stand-alone window on the note. Each is measured over two vault
// sizes (the generated vault trimmed to its first 5 folders, 1,000 notes, or whole, 10,000) and two
// note lengths (0.4 and 4 MiB of every kind of block, with properties, tags and links in front), so
// that a cost growing with either shows as a difference between rows that should be alike.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "app.h"
#include "app_note_body.h"
#include "app_search_panel.h"
#include "generated_vault.h"
#include "gui/core/context.h"
#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"
#include "mixed_note.h"

namespace {

enum Estado : int {
    Inicio,
    Vivo,
    Codigo,
    Leitura,
    Arquivos,
    Busca,
    Favoritos,
    Backlinks,
    Saidas,
    Etiquetas,
    Sumario,
    Propriedades,
    Preferencias,
    Seletor,
    Comandos,
    Foco,  // last of the vault window's: the focus stays with the editor after it
    Avulso,
    ESTADOS,
};

constexpr const char* NOMES[ESTADOS] = {
    "inicio",       "vivo",      "codigo",   "leitura",   "arquivos", "busca",
    "favoritos",    "backlinks", "saidas",   "etiquetas", "sumario",  "propriedades",
    "preferencias", "seletor",   "comandos", "foco",      "avulso"};

constexpr std::size_t MIB = 1024 * 1024;
constexpr std::size_t FOLHAS_PEQUENAS = 5;  // folders kept of the generated vault's 50
const std::string NOTA = "Grande.md";

// Front matter with properties and tags, then links to notes of the first folder (present in
// both sizes) and the blocks of every kind.
std::string nota_longa(std::size_t bytes) {
    std::string text =
        "---\ntitle: Grande\ntags: [projeto, longa/nota]\nstatus: aberta\nprioridade: 2\n---\n";
    for (std::size_t i = 0; i < 40; ++i) {
        text += fmt::format("Ver [[{}]] e #tema/{}.\n", GeneratedVault::note_name(i), i % 7);
    }
    return text + mixed_note(bytes - text.size() - 1024);
}

// The generated vault (of `pastas` folders), the long note at its root, and the preferences in
// a folder of their own; all removed at the end.
struct Cofre {
    Cofre(std::size_t pastas, std::size_t bytes)
        : gerado(fmt::format("idle-{}-{}", pastas, bytes)), preferencias("idle") {
        for (std::size_t folder = pastas; folder < GeneratedVault::folder_count; ++folder) {
            std::filesystem::remove_all(gerado.root() / GeneratedVault::folder_name(folder));
        }
        std::ofstream(gerado.root() / NOTA, std::ios::binary) << nota_longa(bytes);
    }
    GeneratedVault gerado;
    BenchPreferences preferencias;
};

// The window over a vault, the long note its active tab (the editor with the keyboard only in
// the focused state, as the stand-alone window always has it); `colocar` puts it in a state.
struct Janela {
    Janela(const Cofre& cofre, bool avulsa)
        : app(context, avulsa ? app::Partida{} : app::Partida{.vault = cofre.gerado.root()}) {
        app.splash.done = true;
        if (avulsa) app.aplicar_inicio(launch::Janela::editor(cofre.gerado.root() / NOTA), {});
    }

    void colocar(Estado estado) {
        if (estado != Avulso) colocar_cofre(estado);
        for (int warm_up = 0; warm_up < 4; ++warm_up) quadro();
    }
    void colocar_cofre(Estado estado) {
        app.modal.reset();
        app.tabs = {app::Tab{.view = app::FileView{NOTA}, .id = 3}};
        app.active = 0;
        app.left_open = true;
        app.left_view = app::LeftPanel::Files;
        app.right_open = false;
        app.session->search->search_query.clear();
        switch (estado) {
            case Inicio:
                app.tabs.edit(0).view = app::NewTabPage{};
                break;
            case Codigo:
                app.tabs.edit(0).source = true;
                break;
            case Leitura:
                app.tabs.edit(0).reading = true;
                break;
            case Foco:
                app.session->note->editor.focus_editor = true;
                break;
            case Busca:
                app.left_view = app::LeftPanel::Search;
                app.session->search->search_query = "equipe";
                break;
            case Favoritos:
                favoritar();
                break;
            case Backlinks:
                direita(app::RightPanel::Backlinks);
                break;
            case Saidas:
                direita(app::RightPanel::OutgoingLinks);
                break;
            case Etiquetas:
                direita(app::RightPanel::Tags);
                break;
            case Sumario:
                direita(app::RightPanel::Outline);
                break;
            case Propriedades:
                direita(app::RightPanel::Properties);
                break;
            case Preferencias:
                app.run_cmd(context, app::Cmd::OpenSettings);
                break;
            case Seletor:
                app.run_cmd(context, app::Cmd::QuickSwitcher);
                break;
            case Comandos:
                app.run_cmd(context, app::Cmd::CommandPalette);
                break;
            default:
                break;
        }
    }
    void favoritar() {
        app.left_view = app::LeftPanel::Favourites;
        favoritos::Favoritos favs;
        favs.soltos.push_back(NOTA);
        favoritos::Grupo grupo{"Leituras", {}, false};
        for (std::size_t i = 0; i < 20; ++i) grupo.itens.push_back(GeneratedVault::note_path(i));
        favs.grupos.push_back(std::move(grupo));
        app.favoritos.mostrados = std::move(favs);
        ++app.favoritos.versao;
    }
    void direita(app::RightPanel vista) {
        app.right_open = true;
        app.right_view = vista;
    }
    void quadro() {
        runner.frame([this](gui::Context& ctx) { app.frame(ctx); });
    }

    gui::FakeShell shell{{1024, 800}};
    gui::RecordingTextures textures;
    gui::Context context{textures};
    gui::Runner runner{shell, context};
    app::App app;
};

// One window per vault size, note length and kind, kept across the states so that the vaults are
// written and read once.
Janela& janela(std::size_t pastas, std::size_t bytes, bool avulsa) {
    struct Chave {
        std::size_t pastas, bytes;
        bool avulsa;
        auto operator<=>(const Chave&) const = default;
    };
    static std::map<std::pair<std::size_t, std::size_t>, std::unique_ptr<Cofre>> cofres;
    static std::map<Chave, std::unique_ptr<Janela>> janelas;
    auto& cofre = cofres[{pastas, bytes}];
    if (!cofre) cofre = std::make_unique<Cofre>(pastas, bytes);
    auto& feita = janelas[{pastas, bytes, avulsa}];
    if (!feita) feita = std::make_unique<Janela>(*cofre, avulsa);
    return *feita;
}

void BM_IdleWindowFrame(benchmark::State& state) {
    const auto estado = static_cast<Estado>(state.range(0));
    const auto pastas = static_cast<std::size_t>(state.range(1));
    const std::size_t bytes = static_cast<std::size_t>(state.range(2)) * MIB / 10;
    Janela& j = janela(pastas, bytes, estado == Avulso);
    j.colocar(estado);
    for (auto _ : state) j.quadro();
    state.SetLabel(fmt::format("{}, {} entries, note {:.1f} MiB", NOMES[estado],
                               j.app.vault ? j.app.vault->entries().size() : 0,
                               double(bytes) / MIB));
}

void estados(benchmark::internal::Benchmark* b) {
    const std::pair<long, long> tamanhos[] = {
        {FOLHAS_PEQUENAS, 4}, {GeneratedVault::folder_count, 4}, {FOLHAS_PEQUENAS, 40}};
    for (int estado = 0; estado < ESTADOS; ++estado) {
        for (const auto& [pastas, decimos] : tamanhos) b->Args({estado, pastas, decimos});
    }
}
BENCHMARK(BM_IdleWindowFrame)->Apply(estados)->Unit(benchmark::kMicrosecond);

}  // namespace
