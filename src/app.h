// The application: the one state object of a window process, `App`, built once when the window
// opens and driven once per frame. Everything the window knows lives here, grouped by role;
// the operations of the window's features are operations of `App`, each kept in the module of
// the feature that owns it (this file declares those of the application core).
//
// Index
//   [SECTION] Start-up values     what `main` hands over when the window opens
//   [SECTION] Tabs and views      what the centre of the vault window shows
//   [SECTION] Stand-alone window  the slot of the window that edits one file outside a vault
//   [SECTION] Screenshot mode     the capture of one frame into a PNG
//   [SECTION] App                 the state, grouped by role, and the frame's steps
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "brand.h"
#include "config.h"
#include "launch.h"
#include "platform/process.h"
#include "splash.h"
#include "theme.h"
#include "gui/window.h"
#include "vault.h"

namespace gui {
class Context;
}

namespace app {

// ---------------------------------------------------------------------------------------------
// [SECTION] Start-up values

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

// ---------------------------------------------------------------------------------------------
// [SECTION] Tabs and views

struct NewTabPage {
    bool operator==(const NewTabPage&) const = default;
};
struct FileView {
    std::string path;  // vault path
    bool operator==(const FileView&) const = default;
};
struct Graph {
    std::optional<std::string> centre;  // none: the whole vault
    bool operator==(const Graph&) const = default;
};
using View = std::variant<NewTabPage, FileView, Graph>;

struct Tab {
    View view;
    std::vector<View> back;     // the most recent last
    std::vector<View> forward;  // the most recent last
    std::uint64_t id = 0;
    bool pinned = false;
    bool reading = false;
    bool source = false;
};

// The right panel's views, in their order.
enum class RightPanel { Backlinks, OutgoingLinks, Tags, Properties, Outline, TerminalDock };

// ---------------------------------------------------------------------------------------------
// [SECTION] Stand-alone window

}  // namespace app

namespace ui_avulso {

struct Aberto {
    std::filesystem::path caminho;  // the one-file vault's root joined with the file's name
    std::string nome;               // the file's name, its path inside the one-file vault
    std::optional<std::string> aviso;  // the last failed save's message
};
// A file on a network share, waiting for the user to confirm opening it.
struct NaRede {
    std::filesystem::path caminho;
};
struct Falhou {
    std::filesystem::path caminho;
    std::string erro;
};
using Avulso = std::variant<Aberto, NaRede, Falhou>;

enum class ModoNota { Leitura, Edicao, CodigoFonte };

struct Salvar {};
struct Modo {
    ModoNota modo;
};
struct PedirFechar {};
struct FecharSemSalvar {};
struct SalvarEFechar {};
struct CancelarFechar {};
struct AbrirNaRede {};
using AcaoAvulso = std::variant<Salvar, Modo, PedirFechar, FecharSemSalvar, SalvarEFechar,
                                CancelarFechar, AbrirNaRede>;

}  // namespace ui_avulso

namespace app {

// ---------------------------------------------------------------------------------------------
// [SECTION] Screenshot mode

// The system's temporary folder joined with "vellumark-shot-" and the process id.
std::filesystem::path raiz_da_captura();

// The capture root is a predictable name in a folder every user may write: it is made private
// to this user and without following a link. What is there already is cleared only when it is
// this user's own folder (not a link); otherwise the root is refused and nothing in it is
// written or removed.
bool preparar_raiz(const std::filesystem::path& raiz);

// The folder the capture writes: created (with its ancestors) as needed, then the PNG.
platform::Status gravar_png(const std::filesystem::path& destino, const gui::Image& imagem);

inline constexpr std::uint32_t QUADRO_DA_CAPTURA = 120;

// The groups of "--view" scenarios, in the order they are tried.
enum class Grupo { Launcher, Menu, Nota, Cores, Favoritos, Janelas, Terminal, Nomeado };

struct Cenario {
    Grupo grupo;
    std::string base;  // the name without "-light" (the whole name for the named group)
    bool claro = false;  // the light palette after the scenario
    bool operator==(const Cenario&) const = default;
};

// The group a name belongs to, by the first group whose names and conditions it meets (some
// need a screenshot path, some a vault); none for a name in no group.
std::optional<Cenario> ler_cenario(std::string_view nome, bool com_captura, bool com_cofre);

struct Captura {
    std::optional<std::filesystem::path> png;  // absent outside the mode
    std::uint32_t quadros = 0;
    bool pedida = false;
    // The capture root, once made private to this user: only then is anything written in it
    // or removed with it.
    std::optional<std::filesystem::path> raiz;
};

// The drop overlay's state: from the input each frame, unless a scenario holds it fixed.
struct Arrasto {
    bool fixo = false;
    bool arrastando = false;
    std::optional<std::string> caminho;
    std::vector<double> soltas;  // clock values at which a dropped folder opened a window
};

// ---------------------------------------------------------------------------------------------
// [SECTION] App

struct Toast {
    std::string texto;
    double expira = 0;  // the clock at which it goes
};

inline constexpr double DURACAO_TOAST = 4.0;
inline constexpr double DURACAO_SPLASH = splash::DURACAO;
inline constexpr float ZOOM_MINIMO = 0.6f;
inline constexpr float ZOOM_MAXIMO = 2.0f;

// The appearance last written into the toolkit; none before the first frame.
struct Aparencia {
    bool dark = false;
    float hue = 0;
    float zoom = 0;
    bool operator==(const Aparencia&) const = default;
};

struct App {
    App(gui::Context& ctx, const Partida& partida);
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // [Start-up] The first requested window and the start-up warnings, applied once after
    // construction.
    void aplicar_inicio(const launch::Janela& primeira, const std::vector<std::string>& avisos);
    void on_exit();

    // [Frame] The whole life of the window, one call per frame.
    void frame(gui::Context& ctx);

    void toast(std::string texto);
    void toast_por(std::string texto, double segundos);

    // ---- Preferences
    config::Prefs prefs;
    config::AppConfig config;                 // as they are now; the settings window edits it
    config::Settings settings_salvas;         // as last saved, compared to notice changes
    bool prefs_mudaram = false;
    bool falha_prefs_mostrada = false;
    double prefs_tentar_em = 0;

    // ---- Vault and navigation
    std::optional<vault::Vault> vault;
    std::vector<Tab> tabs;
    std::size_t active = 0;
    std::uint64_t last_tab_id = 2;
    std::vector<View> closed_tabs;
    std::vector<std::string> recent;     // most recent first, at most 30
    std::set<std::string> expanded;      // folders open in the file tree
    int tree_sort = 0;
    std::optional<std::string> tree_selection;
    bool tree_scroll_request = false;
    bool auto_reveal = false;
    std::optional<std::string> side_note;
    std::string search_query;
    bool search_focus_request = false;
    bool left_open = true;
    bool right_open = false;
    float left_width = 299;
    float right_width = 302;
    int left_view = 0;  // 0 file tree, 1 search, 2 favourites
    RightPanel right_view = RightPanel::Backlinks;

    // ---- Dialogs and messages
    bool modal_aberto = false;  // a modal dialog was opened in this frame
    std::vector<Toast> toasts;

    // ---- Window kinds, time and look
    std::optional<ui_avulso::Avulso> avulso;
    bool dialogo_fechar = false;
    bool fechar_autorizado = false;
    bool mudou_no_disco = false;
    double clock = 0;
    double ultima_verificacao = 0;
    bool focado = true;
    std::optional<double> autosave_desde;
    bool descartar = false;  // "Fechar sem salvar" was chosen
    bool modo_captura = false;
    Captura captura;
    Arrasto arrasto;
    theme::Palette palette;
    std::optional<Aparencia> aparencia;
    splash::Splash splash;
    brand::Brand brand;
    std::string ultimo_titulo;

    // ---- Replaceable services
    std::optional<std::filesystem::path> executavel;
    platform::ProcessStarter iniciar_processo;

    // ---- Steps of the frame, in order (the empty ones belong to later parts of the window)
    void aplicar_aparencia(gui::Context& ctx);
    void resolver_cores();
    void tratar_fechamento(gui::Context& ctx);
    // Draws the splash while it lasts; false when it drew and the frame ends here.
    bool splash_step(gui::Context& ctx);
    void corpo(gui::Context& ctx);
    void sobreposicoes(gui::Context& ctx);
    void ui_toasts(gui::Context& ctx);
    void screenshot_step(gui::Context& ctx);

    // The scenario named by "--view".
    void show_view_arg(std::string_view nome);

  private:
    void escrever_cofre_de_exemplo();
    void aplicar_cenario_claro();
};

}  // namespace app
