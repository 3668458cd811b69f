// What `main` decides before the window opens: the values `App` is built from, the window's
// kind and size, the further windows of the command line, and the vault that may reopen.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config.h"
#include "gui/core/window.h"
#include "launch.h"
#include "launcher.h"
#include "platform/process.h"

namespace app {

// What `App` is built from: the plan's values the application acts on, and whether the last
// vault of the preferences may open (only when the command line asked for nothing else).
struct Partida {
    std::optional<std::filesystem::path> vault;
    std::optional<std::filesystem::path> screenshot;
    std::optional<std::string> view;
    bool reabrir_ultimo = false;
};

// The window kinds; the kind `main` chooses only sizes the native window, what it shows is
// decided each frame from `App`.
enum class TipoJanela { Launcher, Avulso, Cofre };

TipoJanela escolher_janela(const launch::Janela& primeira, bool com_vault,
                           const std::optional<std::string>& view);

// The native window of a kind: "--size" replaces the first size of the resizable kinds (never
// below their minimum); with a screenshot the window takes no focus and stays below the others.
gui::WindowOptions opcoes_da_janela(TipoJanela tipo, std::optional<launch::Tamanho> tamanho,
                                    bool captura);

// Every requested window after the first opens in a process of its own, never with a screenshot;
// gives the plan's warnings followed by those of starting them.
std::vector<std::string> abrir_janelas_extras(
    const launch::Plano& plano, const platform::Result<std::filesystem::path>& executavel,
    const platform::ProcessStarter& iniciar);

// Whether the last vault may reopen: the command line asked for nothing and warned of nothing.
bool pode_reabrir(const launch::Plano& plano);

// The last vault of the preferences when it may reopen at start-up: an ordinary local path
// (not a network or long-form one, which is never probed at start) naming an existing folder.
std::optional<std::filesystem::path> cofre_a_reabrir(const config::AppConfig& config,
                                                     const launcher::Disco& disco);

}  // namespace app
