// What `main` decides before the window opens: the window's kind and size, the further windows,
// and the vault that may reopen.
#include "app_startup.h"

#include <fmt/format.h>

#include <algorithm>
#include <span>

#include "brand.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// The sizes of one window kind; when `redimensionavel` is false, `opcoes_da_janela` ignores a
// requested size and keeps `inicial`.
struct Tamanhos {
    gui::Vec2 inicial;
    gui::Vec2 minimo;
    bool redimensionavel;
};

Tamanhos tamanhos_de(TipoJanela tipo) {
    switch (tipo) {
        case TipoJanela::Launcher:
            return {{520, 320}, {520, 320}, false};
        case TipoJanela::Avulso:
            return {{760, 560}, {400, 300}, true};
        case TipoJanela::Cofre:
            return {{1024, 800}, {640, 400}, true};
    }
    // Reached only by a value outside the enumerators, which gets the vault window's sizes; a new
    // kind without a case above would land here too.
    return {{1024, 800}, {640, 400}, true};
}

}  // namespace

// The first window's kind weighs more than `view`: kind Cofre gives the launcher at once, and an
// Editor without a vault can become only Avulso or Launcher. An Editor with a vault and the view
// "editor-avulso" gives Avulso; with an unknown view it gives Cofre.
TipoJanela escolher_janela(const launch::Janela& primeira, bool com_vault,
                           const std::optional<std::string>& view) {
    using Tipo = launch::Janela::Tipo;
    if (primeira.tipo == Tipo::Cofre) return TipoJanela::Launcher;
    const bool arquivo_sem_vault = primeira.tipo == Tipo::Editor && !com_vault;
    // Byte-wise on the first bytes: whatever follows "launcher" still begins with it.
    if (!view || view->size() < 8)
        return arquivo_sem_vault ? TipoJanela::Avulso : TipoJanela::Cofre;
    // The view has at least 8 bytes here, the length of "launcher"; a shorter one could match
    // neither prefix and took the default above.
    const bool launcher = view->starts_with("launcher");
    if (arquivo_sem_vault) return launcher ? TipoJanela::Launcher : TipoJanela::Avulso;
    if (launcher) return TipoJanela::Launcher;
    if (view->starts_with("editor-avulso")) return TipoJanela::Avulso;
    return TipoJanela::Cofre;
}

gui::WindowOptions opcoes_da_janela(TipoJanela tipo, std::optional<launch::Tamanho> tamanho,
                                    bool captura) {
    const Tamanhos t = tamanhos_de(tipo);
    gui::Vec2 inicial = t.inicial;
    if (tamanho && t.redimensionavel) {
        // Each side is raised to its minimum on its own, with no upper limit: for Avulso a request
        // of 300 by 900 becomes 400 by 900.
        inicial = {std::max(tamanho->largura, t.minimo.x), std::max(tamanho->altura, t.minimo.y)};
    }
    return {.title = "Vellumark",
            .application_id = "vellumark",
            .icon = brand::icon_png(),
            .size = inicial,
            .min_size = t.minimo,
            .resizable = t.redimensionavel,
            .decorated = false,
            .below_others = captura};
}

bool pode_reabrir(const launch::Plano& plano) {
    // One warning is enough to refuse, even when no window and no vault was asked for.
    return plano.janelas.empty() && plano.avisos.empty() && !plano.vault;
}

std::vector<std::string> abrir_janelas_extras(const launch::Plano& plano,
                                              const platform::Result<fs::path>& executavel,
                                              const platform::ProcessStarter& iniciar) {
    std::vector<std::string> avisos = plano.avisos;
    // Also covers an empty list, so the unsigned subtraction below cannot wrap around.
    if (plano.janelas.size() <= 1) return avisos;
    const std::size_t extras = plano.janelas.size() - 1;
    // Tested before the executable, so a capture reports only the ignored windows and not a failed
    // lookup as well.
    if (plano.screenshot) {
        avisos.push_back(fmt::format(
            "A captura (--screenshot) não abre janelas extras: {} caminho(s) ignorado(s).",
            extras));
    } else if (!executavel) {
        avisos.push_back(
            fmt::format("Não foi possível localizar o executável para abrir as outras janelas: {}",
                        executavel.error().message));
    } else {
        // Skips the first window, which belongs to this process; the span borrows from `plano`.
        const auto outras = std::span(plano.janelas).subspan(1);
        for (std::string& aviso : launch::abrir_com(*executavel, outras, iniciar)) {
            avisos.push_back(std::move(aviso));
        }
    }
    return avisos;
}

std::optional<fs::path> cofre_a_reabrir(const config::AppConfig& config,
                                        const launcher::Disco& disco) {
    if (!config.last_vault) return std::nullopt;
    constexpr bool REGRAS_WINDOWS = false;  // the rules of the platform the program runs on
    const auto classificado = launch::classificar(*config.last_vault, REGRAS_WINDOWS, disco);
    // A network or long-form path is not probed at start-up: an unreachable share would hold
    // the window up.
    if (!classificado || classificado->especial) return std::nullopt;
    // A path without metadata and a path that names a file both end in no vault.
    const auto info = disco.metadados(classificado->caminho);
    if (!info || !info->e_pasta) return std::nullopt;
    return classificado->caminho;
}

}  // namespace app
