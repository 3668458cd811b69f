// The timed duties of the window, run at the end of every frame: retries of the side files,
// the preferences saved once they changed, the autosave of notes 2 s after a change is first
// seen, and the rescans of the vault while the window has the focus. Nothing watches the disk
// and nothing runs on a timer of its own: the duties ask to run again 0.7 s ahead, which keeps
// them going while the user is idle without drawing the window again; only duties that changed
// what it shows (a file changed on disk, a note saved, a failure to tell) ask for a frame.
// Closing (`try_close`) and exiting (`save_state`) write what is left.
//
// Index
//   [SECTION] Periodic work  the duties in order
//   [SECTION] Closing        what must be written before the window closes
//   [SECTION] Saving state   the vault's documents, side files, workspace and preferences
#include <limits>
#include <string>
#include <vector>

#include "app.h"
#include "app_tree_panel.h"
#include "gui/core/context.h"
#include "gui/core/duties.h"

namespace app {

namespace {

inline constexpr double AUTOSAVE = 2.0;
inline constexpr double RESCAN = 3.0;
inline constexpr double RESCAN_GRANDE = 15.0;
inline constexpr std::size_t ENTRADAS_DE_COFRE_GRANDE = 5000;
inline constexpr double PROXIMA_VEZ = 0.7;
inline constexpr double TOAST_DE_FALHA = 6.0;

// What the duties may change of what the window shows.
struct Visto {
    std::uint64_t versao = 0;
    std::uint64_t versao_das_entradas = 0;
    bool pendente = false;
    std::size_t avisos = 0;
    bool mudou_no_disco = false;
    std::size_t janela_avulsa = 0;

    bool operator==(const Visto&) const = default;
};

Visto visto(const App& app) {
    Visto v{.avisos = app.toasts.size(), .mudou_no_disco = app.mudou_no_disco};
    if (app.vault) {
        v.versao = app.vault->version();
        v.versao_das_entradas = app.vault->entries_version();
        v.pendente = app.vault->has_pending();
    }
    if (app.avulso) v.janela_avulsa = app.avulso->index() + 1;
    return v;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Periodic work

void App::duties(gui::Context& ctx) {
    clock = ctx.time();
    const Visto antes = visto(*this);
    periodic(ctx);
    if (visto(*this) != antes) ctx.request_repaint();
}

namespace {

// A rescan walks the whole vault folder, so it comes only to a focused window: at once on a
// focus gain, then every 3 s (15 s above 5,000 entries).
void rescan_com_foco(App& app, gui::Context& ctx) {
    if (!ctx.input().focused) {
        app.focado = false;
        return;
    }
    if (!app.focado) {
        app.ultima_verificacao = -std::numeric_limits<double>::infinity();
        // A commit made in another program meanwhile: the change marks ask git again.
        ++app.margem.geracao;
    }
    app.focado = true;
    const double intervalo =
        app.vault->entries().size() > ENTRADAS_DE_COFRE_GRANDE ? RESCAN_GRANDE : RESCAN;
    if (app.clock - app.ultima_verificacao <= intervalo) return;
    app.ultima_verificacao = app.clock;
    (void)app.vault->rescan();
}

// Counted from the frame that first saw a change: a note edited without pause is written every
// 2 s, not 2 s after the last key.
void autosave(App& app) {
    if (app.descartar || !app.vault->has_pending()) {
        app.autosave_desde.reset();
        return;
    }
    if (!app.autosave_desde) app.autosave_desde = app.clock;
    if (app.clock - *app.autosave_desde < AUTOSAVE) return;
    app.autosave_desde.reset();
    if (auto falha = app.vault->flush()) app.toast_por(std::move(*falha), TOAST_DE_FALHA);
}

}  // namespace

void App::periodic(gui::Context& ctx) {
    if (!cores.pendentes.empty() && clock >= cores.tentar_em) tentar_cores_pendentes();
    if (!favoritos.pendentes.empty() && clock >= favoritos.tentar_em) {
        tentar_favoritos_pendentes();
    }
    // The stand-alone window checks its file instead; it never autosaves and never saves
    // preferences.
    if (avulso) {
        periodico_avulso(ctx);
        return;
    }
    if (config.settings != settings_salvas) prefs_mudaram = true;
    // The launcher saves its preferences only when it closes; its state comes with it.
    if (prefs_mudaram && clock >= prefs_tentar_em) (void)tentar_preferencias();
    // A save put off by a control comes when due even if no input arrives meanwhile.
    if (prefs_mudaram && clock < prefs_tentar_em) {
        gui::request_duties_after(ctx, prefs_tentar_em - clock);
    }
    // A window without a vault asks for nothing: without input it stays idle.
    if (!vault) return;
    autosave(*this);
    rescan_com_foco(*this, ctx);
    gui::request_duties_after(ctx, PROXIMA_VEZ);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Closing

std::optional<std::string> App::try_close() {
    // A dialog raised by the close must not stay hidden behind the splash.
    splash.done = true;
    if (modo_captura || descartar) return std::nullopt;
    std::vector<std::string> problemas;
    tentar_cores_pendentes();
    if (!cores.pendentes.empty()) {
        problemas.emplace_back(
            "As mudanças de cores de pastas não foram gravadas. Elas serão descartadas se você "
            "escolher Fechar sem salvar.");
    }
    tentar_favoritos_pendentes();
    if (!favoritos.pendentes.empty()) {
        problemas.emplace_back(
            "As mudanças de favoritos não foram gravadas. Elas serão descartadas se você "
            "escolher Fechar sem salvar.");
    }
    if (auto falha = recriar_cores_ausentes()) problemas.push_back(std::move(*falha));
    if (auto falha = recriar_favoritos_ausentes()) problemas.push_back(std::move(*falha));
    if (auto falha = tentar_preferencias()) problemas.push_back(std::move(*falha));
    if (vault && vault->has_pending()) {
        if (auto falha = vault->flush()) problemas.push_back(std::move(*falha));
    }
    if (problemas.empty()) return std::nullopt;
    std::string juntos = std::move(problemas.front());
    for (std::size_t i = 1; i < problemas.size(); ++i) juntos += " " + problemas[i];
    return juntos;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Saving state

void App::save_state() {
    if (!vault || avulso) return;
    if (!descartar) {
        if (auto falha = vault->flush()) toast_por(std::move(*falha), TOAST_DE_FALHA);
        if (auto falha = recriar_cores_ausentes()) toast_por(std::move(*falha), TOAST_DE_FALHA);
        if (auto falha = recriar_favoritos_ausentes()) {
            toast_por(std::move(*falha), TOAST_DE_FALHA);
        }
    }
    // The workspace is written also after "Fechar sem salvar"; never in the screenshot mode.
    if (!modo_captura) {
        if (auto gravado = config::save_workspace(vault->root(), workspace_state()); !gravado) {
            toast_por(std::move(gravado.error()), TOAST_DE_FALHA);
        }
    }
    if (!descartar) salvar_preferencias();
}

config::Workspace App::workspace_state() const {
    config::Workspace w;
    for (const Tab& tab : tabs) {
        if (const auto* file = std::get_if<FileView>(&tab.view)) {
            w.tabs.push_back(file->path);
        } else if (std::holds_alternative<Graph>(tab.view)) {
            w.tabs.emplace_back(GRAFO_NO_WORKSPACE);  // a local graph's centre is not kept
        } else {
            w.tabs.emplace_back();
        }
        w.reading.push_back(tab.reading);
    }
    w.active = active;
    w.expanded.assign(session->tree->expanded.begin(), session->tree->expanded.end());
    // The old flat list stays until a usable favourites file has taken over.
    if (!favoritos.arquivo_conhecido) {
        w.bookmarks = favoritos.mostrados.todos();
    } else if (!favoritos.legado_absorvido) {
        w.bookmarks = favoritos.legado;
    }
    w.sort = std::uint64_t(session->tree->tree_sort);
    w.left_open = left_open;
    w.right_open = right_open;
    w.left_width = left_width;
    w.right_width = right_width;
    w.recent = recent;
    w.terminal_aberto = terminal.visivel;
    w.terminal_posicao =
        terminal.posicao == ui_terminal::PosicaoTerminal::Embaixo ? "embaixo" : "direita";
    w.terminal_largura = terminal.largura;
    w.terminal_altura = terminal.altura;
    return w;
}

}  // namespace app
