// Switching vaults: the one routine behind every way a vault opens in a running window. What
// belongs to the open vault is secured first (documents, pending side-file writes, vanished side
// files, workspace and preferences); only then is the new folder opened, and every per-vault
// part of `App` is rebuilt from its side files, so that nothing of the old vault stays in view.
//
// Index
//   [SECTION] Start-up       the vault the window opens with
//   [SECTION] The workspace  tabs, panels and terminal as the new vault left them
//   [SECTION] Switching      securing the old vault, opening the new one
//   [SECTION] Per-vault state  everything of the old vault forgotten by replacing its session
#include <algorithm>

#include <fmt/format.h>

#include "app.h"
#include "app_favourites_panel.h"
#include "app_folder_colour_panel.h"
#include "app_note_body.h"
#include "app_search_panel.h"
#include "app_side_panels.h"
#include "app_tree_panel.h"
#include "app_vault_images.h"
#include "demo.h"
#include "gui/core/context.h"
#include "launcher.h"
#include "platform/unicode.h"

namespace app {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// [SECTION] Start-up

namespace {

// The screenshot mode's sample vault, written under the capture folder, opened on one note.
void abrir_cofre_de_exemplo(App& app) {
    if (!app.captura.raiz) return;
    const fs::path pasta = *app.captura.raiz / "cofre-de-exemplo";
    // A sample that cannot be written leaves the window without a vault and without a message.
    if (!demo::create(pasta)) return;
    if (auto falha = app.tentar_abrir_cofre(pasta)) {
        app.toast(std::move(*falha));
        return;
    }
    app.session->tree->expanded.insert("Projetos");
    app.open("Projetos/Plano.md", false);
}

}  // namespace

void App::abrir_cofre_inicial(const Partida& partida) {
    if (partida.vault) {
        if (auto falha = tentar_abrir_cofre(*partida.vault)) toast(std::move(*falha));
    } else if (modo_captura) {
        abrir_cofre_de_exemplo(*this);
    } else if (partida.reabrir_ultimo) {
        if (auto ultimo = cofre_a_reabrir(config, launcher::DiscoReal())) open_vault(*ultimo);
    }
}

// The frame that first shows the window asks for the next at once, which opens the vault.
void App::abrir_cofre_adiado(gui::Context& ctx) {
    if (!cofre_adiado) return;
    if (!cofre_adiado->primeiro_quadro) {
        cofre_adiado->primeiro_quadro = ctx.frame_number();
        ctx.request_repaint();
        return;
    }
    if (ctx.frame_number() == *cofre_adiado->primeiro_quadro) return;
    const Partida partida = std::move(cofre_adiado->partida);
    cofre_adiado.reset();
    abrir_cofre_inicial(partida);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The workspace

namespace {

constexpr float PAINEL_MIN = 200, kPainelMax = 600;
constexpr float TERMINAL_LARGURA_MIN = 240, kTerminalLarguraMax = 900;
constexpr float TERMINAL_ALTURA_MIN = 120, kTerminalAlturaMax = 900;

void restaurar_terminal(App& app, const config::Workspace& workspace) {
    using ui_terminal::PosicaoTerminal;
    const std::string& posicao = workspace.terminal_posicao;
    const bool embaixo =
        posicao == "embaixo" ||
        (posicao != "direita" && app.config.settings.terminal_posicao == "embaixo");
    // The transient state of the panel goes; what the terminal found on this computer stays.
    ui_terminal::Terminal novo;
    novo.shells_encontrados = std::move(app.terminal.shells_encontrados);
    novo.shell_de_login = std::move(app.terminal.shell_de_login);
    novo.visivel = workspace.terminal_aberto;
    novo.posicao = embaixo ? PosicaoTerminal::Embaixo : PosicaoTerminal::Direita;
    novo.largura =
        std::clamp(workspace.terminal_largura, TERMINAL_LARGURA_MIN, kTerminalLarguraMax);
    novo.altura = std::clamp(workspace.terminal_altura, TERMINAL_ALTURA_MIN, kTerminalAlturaMax);
    app.terminal = std::move(novo);
    if (!app.terminal.visivel || embaixo) return;
    // The terminal takes the right panel over, remembering how it was.
    if (!(app.right_open && app.right_view == RightPanel::TerminalDock)) {
        app.terminal.painel_salvo = std::pair(app.right_open, app.right_view);
    }
    app.right_open = true;
    app.right_view = RightPanel::TerminalDock;
}

// A tab whose file is gone, and a folder, come back as the new-tab page in their place.
void restaurar_abas(App& app, const config::Workspace& workspace, const vault::Vault& novo) {
    app.tabs.clear();
    app.closed_tabs.clear();
    for (std::size_t i = 0; i < workspace.tabs.size(); ++i) {
        const std::string& entrada = workspace.tabs[i];
        View view = NewTabPage{};
        if (entrada == GRAFO_NO_WORKSPACE) {
            view = Graph{};
        } else if (!entrada.empty() && novo.exists(entrada) && !novo.is_dir(entrada)) {
            view = FileView{entrada};
        }
        app.push_tab(std::move(view));
        if (i < workspace.reading.size()) app.tabs.edit_back().reading = workspace.reading[i];
    }
    if (app.tabs.empty()) app.push_tab(NewTabPage{});
    app.active = std::min<std::size_t>(workspace.active, app.tabs.size() - 1);
}

void restaurar_workspace(App& app, const config::Workspace& workspace, const vault::Vault& novo) {
    app.recent = workspace.recent;
    app.session->tree->tree_sort = ui_panels::ordem_do_workspace(workspace.sort);
    app.left_open = workspace.left_open;
    app.right_open = workspace.right_open;
    app.left_width = std::clamp(workspace.left_width, PAINEL_MIN, kPainelMax);
    app.right_width = std::clamp(workspace.right_width, PAINEL_MIN, kPainelMax);
    restaurar_terminal(app, workspace);
    restaurar_abas(app, workspace, novo);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Switching

void App::open_vault(fs::path pasta) {
    if (auto falha = tentar_abrir_cofre(std::move(pasta))) toast(std::move(*falha));
}

// A confirmed launcher opens its folder in this window, which becomes a vault window; a failure
// stays in the form.
void App::confirmar_launcher(gui::Context& ctx) {
    if (!lancador) return;
    std::optional<fs::path> pasta = lancador->confirmar(launcher::DiscoReal());
    if (!pasta) return;
    if (auto falha = tentar_abrir_cofre(std::move(*pasta))) {
        lancador->erro = std::move(*falha);
        return;
    }
    lancador.reset();
    ctx.send(gui::command::SetResizable{true});
    ctx.send(gui::command::SetMinInnerSize{{640, 400}});
    ctx.send(gui::command::SetInnerSize{{1024, 800}});
}

namespace {

// The vault goes to the front of the known vaults, once, and becomes the last one.
void lembrar_cofre(App& app, const fs::path& pasta) {
    const std::string texto = pasta.string();
    std::erase(app.config.vaults, texto);
    app.config.vaults.insert(app.config.vaults.begin(), texto);
    app.config.last_vault = texto;
    app.salvar_preferencias();
}

}  // namespace

std::optional<std::string> App::tentar_abrir_cofre(fs::path pasta) {
    if (!platform::unicode::is_valid_utf8(pasta.native())) {
        return "O nome contém caracteres que não podem ser verificados com segurança; renomeie a "
               "pasta ou o arquivo.";
    }
    if (vault && vault->has_pending()) {
        if (auto falha = vault->flush()) {
            return fmt::format("Não foi possível trocar de cofre. {}", *falha);
        }
    }
    // What still fails here is discarded with a toast once the new vault is read.
    tentar_cores_pendentes();
    tentar_favoritos_pendentes();
    if (auto falha = recriar_cores_ausentes()) return falha;
    if (auto falha = recriar_favoritos_ausentes()) return falha;
    save_state();
    auto aberto = vault::Vault::open(pasta);
    if (!aberto) return fmt::format("Não foi possível abrir o cofre: {}", aberto.error().message);

    // From here on the switch cannot fail. The side files are read from the path as given.
    esquecer_estado_do_cofre();
    config::WorkspaceCarregado lido = config::carregar_workspace(pasta);
    if (lido.mensagem) toast(std::move(*lido.mensagem));
    const config::Workspace& workspace = lido.workspace;
    session->tree->expanded =
        std::set<std::string>(workspace.expanded.begin(), workspace.expanded.end());

    favoritos::Carga favs = favoritos::carregar(pasta, workspace.bookmarks);
    if (favs.aviso) toast(std::move(*favs.aviso));
    if (!favoritos.pendentes.empty()) {
        toast(
            "As mudanças de favoritos que não puderam ser gravadas no cofre anterior foram "
            "descartadas.");
    }
    favoritos = LojaFavoritos{.mostrados = std::move(favs.atuais),
                              .versao = favoritos.versao + 1,
                              .base = std::move(favs.base),
                              .arquivo_conhecido = favs.existe,
                              .legado_absorvido = favs.leitura_ok,
                              .legado = std::move(favs.legado)};
    rename_aba.reset();

    restaurar_workspace(*this, workspace, *aberto);

    folder_colors::Carga carga_cores = folder_colors::carregar(pasta);
    if (carga_cores.aviso) toast(std::move(*carga_cores.aviso));
    if (!cores.pendentes.empty()) {
        toast(
            "As cores de pastas que não puderam ser gravadas no cofre anterior foram "
            "descartadas.");
    }
    cores = LojaCores{.mostradas = carga_cores.cores,
                      .base = std::move(carga_cores.cores),
                      .arquivo_conhecido = carga_cores.existe};

    terminal_encerrar_sessao();
    vault = std::move(*aberto);
    if (!modo_captura) lembrar_cofre(*this, pasta);
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Per-vault state

// Everything of the old vault goes with its session, replaced whole; a later part of the window
// that keeps per-vault state puts it into `VaultSession` and is forgotten with it. The margin's
// git services belong to the process: only what they knew of the old vault goes. The one modal
// dialog of the window closes.
void App::esquecer_estado_do_cofre() {
    session = fazer_dono<VaultSession>();
    margem.limpar();
    modal.reset();
}

}  // namespace app
