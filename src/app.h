// The application: the one state object of a window process, `App`, built once when the window
// opens and driven once per frame. Everything the window knows lives here, grouped by role;
// the operations of the window's features are operations of `App`, each kept in the module of
// the feature that owns it (this file declares those of the application core).
//
// Index
//   [SECTION] Side files          the stores of favourites and folder colours
//   [SECTION] App                 the state, grouped by role, and the frame's steps
//
// The value types every part of the window shares (tabs, views, commands, actions, modals) are
// in app_types.h; what `main` decides before the window opens in app_startup.h; the screenshot
// mode's names in app_screenshot.h.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app_dono.h"
#include "app_frame.h"
#include "app_screenshot.h"
#include "app_session.h"
#include "app_startup.h"
#include "app_types.h"
#include "brand.h"
#include "config.h"
#include "editor_live.h"
#include "editor_state.h"
#include "favoritos.h"
#include "folder_colors.h"
#include "gui/core/input.h"
#include "gui/core/window.h"
#include "integracao.h"
#include "launch.h"
#include "launcher.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/process.h"
#include "reading.h"
#include "seletor_proprio.h"
#include "side_trees.h"
#include "splash.h"
#include "theme.h"
#include "ui_avulso.h"
#include "ui_chrome.h"
#include "ui_modals.h"
#include "ui_note.h"
#include "ui_panels.h"
#include "ui_terminal.h"
#include "vault.h"

namespace gui {
class Context;
class Ui;
class Underlay;
struct TextEditOutput;
}  // namespace gui

namespace app {

struct CorPastaDialogo;
struct TreeMenus;

// ---------------------------------------------------------------------------------------------
// [SECTION] Side files

// A failed write of a side file or of the preferences is tried again this long after.
inline constexpr double ESPERA_NOVA_TENTATIVA = 5.0;

// Whether the side file `arquivo` of the vault at `raiz` is gone: reading its entry (without
// following a link) fails as not found. Any other error, or an entry, is no vanishing.
bool arquivo_sumiu(const std::filesystem::path& raiz, std::string_view arquivo);

// The favourites as this window knows them. Every change is an operation; one that could not be
// written yet stays pending, already applied to what the panel shows, and is replayed on a
// fresh read of the file at the next try, only ever in the vault it was made in.
struct LojaFavoritos {
    favoritos::Favoritos mostrados;
    std::uint64_t versao = 0;   // moves whenever `mostrados` changes, also across vaults
    favoritos::Favoritos base;  // as last read or written
    std::vector<favoritos::Op> pendentes;
    std::optional<std::filesystem::path> cofre_pendente;
    bool falha_mostrada = false;      // the pending toast of this run of failures was shown
    bool arquivo_conhecido = false;   // "favoritos.json" was read at load or written since
    bool legado_absorvido = false;    // the workspace's old list is held by the file
    std::vector<std::string> legado;  // the workspace's old list, as read
    double tentar_em = 0;
};

// The folder colours, kept the same way (without the old list).
struct LojaCores {
    folder_colors::Cores mostradas;
    folder_colors::Cores base;
    std::vector<folder_colors::Op> pendentes;
    std::optional<std::filesystem::path> cofre_pendente;
    bool falha_mostrada = false;
    bool arquivo_conhecido = false;
    double tentar_em = 0;
};

// The drop overlay's state: from the input each frame, unless a scenario holds it fixed.
struct Arrasto {
    bool fixo = false;
    bool arrastando = false;
    std::optional<std::string> caminho;
    std::vector<double> soltas;  // clock values at which a dropped folder opened a window
};

// What a folder asked of a chooser is for.
enum class EscolhaDePasta { Cofre, PastaDoLauncher };

// ---------------------------------------------------------------------------------------------
// [SECTION] App

using Toast = ui_chrome::Toast;

// At most this many dropped folders open windows within the span.
inline constexpr std::size_t MAX_SOLTURAS = 5;
inline constexpr double JANELA_DE_SOLTURAS = 10.0;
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

std::uint64_t subsegundo_do_sistema();
// The file manager shows the file selected (over D-Bus), else its folder opens; a failure stays
// silent.
void reveal_in_system(const std::filesystem::path& absoluto);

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
    // What every view reads in this frame, and where it queues actions and notices.
    FrameContext frame_context();

    // [Tabs] (app_tabs.cpp) The views of the tabs and their histories.
    void push_tab(View view);
    void close_tab(std::size_t index);
    void open_view(View view, bool new_tab);
    void history(bool backwards);
    void open(std::string_view path, bool new_tab);
    void open_from_tree(std::string_view path, Clique clique);
    void remember_open(std::string_view path, bool reveal);
    void reveal_in_tree(std::string_view path);
    void toggle_collapse_all();

    // [Explorer] (app_tabs.cpp, drawn by `explorer::` of app_explorer.h) The left panel's file
    // tree in `painel`, whose bottom 43 points are the frame's strip.
    void ui_explorer(gui::Ui& ui, gui::Rect painel);
    // Queues the move of a dropped entry into `target` (the root when empty), unless it is
    // already there or is a folder dropped into itself or below itself.
    void drop_into(std::string_view dragged, std::string_view target);
    // [Tree menus] (app_tabs.cpp, drawn by `explorer::`) Among the overlays, the custom colour
    // dialog with the colour menu a scenario holds open.
    void ui_cor_pasta(gui::Context& ctx);

    // [Search] (ui_panels_search.cpp) The left panel's search in `painel`, whose bottom 43
    // points are the frame's strip.
    void ui_search(gui::Ui& ui, gui::Rect painel);

    // [Right panel] (ui_panels_right.cpp) The body of the current view in `area` (from the top
    // `right_body_top` gives down to the panel's bottom), in a scroll area of its own that lays
    // out only the rows in view.
    void ui_right_sidebar(gui::Ui& ui, gui::Rect area, const std::optional<std::string>& note);
    // The backlinks view's four buttons and, while it is open, its filter field, in the panel.
    void backlinks_toolbar(gui::Ui& ui, gui::Rect painel);
    // Where the current view's body starts below the panel's top.
    float right_body_top() const;
    // [Side trees] (side_trees_panels.cpp) The tag tree's and the outline's buttons in the
    // panel's header row and, while it is open, the filter field they share, in the panel.
    void tags_toolbar(gui::Ui& ui, gui::Rect painel);
    void outline_toolbar(gui::Ui& ui, gui::Rect painel);
    // The trees' filter button centred at (x, y) and, while open, its field below the header;
    // where the tree's body starts: `body_offset` below the panel's top, lower with the field.
    float tree_filter(gui::Ui& ui, gui::Rect painel, float x, float y, float body_offset);
    // The notes linking to `note`, scanned once per (note, vault version) for every caller.
    std::shared_ptr<const std::vector<vault::Backlink>> cached_backlinks(std::string_view note);
    // Turns the first mention of `note` in `mentioning` that can safely become a link into one.
    void link_mention(std::string_view mentioning, std::string_view note);

    // [Vault] (app_cofre.cpp) Makes a folder the open vault once everything of the open one is
    // secured; nothing of the old vault survives in the window. A message when it did not.
    std::optional<std::string> tentar_abrir_cofre(std::filesystem::path pasta);
    void open_vault(std::filesystem::path pasta);

    // [Side files] (app_side_files.cpp) Favourites, folder colours and preferences, written with
    // retries.
    std::optional<std::string> gravar_favoritos(std::optional<favoritos::Op> op, bool forcar);
    // On success, the name of the copy an unusable old file was moved to.
    std::expected<std::optional<std::string>, std::string> gravar_cores(
        std::optional<folder_colors::Op> op, bool forcar);
    void tentar_favoritos_pendentes();
    void tentar_cores_pendentes();
    std::optional<std::string> recriar_favoritos_ausentes();
    std::optional<std::string> recriar_cores_ausentes();
    void mudar_estrutura(folder_colors::Op op);
    void toggle_bookmark(std::string_view path);
    void definir_cor_pasta(std::string_view path, std::optional<folder_colors::Cor> cor);
    void abrir_cor_personalizada(std::string_view pasta);
    std::optional<std::string> tentar_preferencias();
    void salvar_preferencias();
    // The next save of changed preferences `atraso` seconds from now (never in the screenshot
    // mode or the stand-alone window, which do not save them): a control that changes in every
    // frame of a drag or at every key writes the file once, after its last change.
    void adiar_preferencias(double atraso);

    // [Rename] (app_rename.cpp) The file-system change, then everything remembered by path.
    void rename_path(std::string_view from, std::string_view to);
    void delete_path(std::string_view path);

    // [Periodic] (app_periodic.cpp) The timed duties of every frame, the same between frames
    // (a frame follows only when they changed what the window shows), and the two ways the
    // state reaches the disk outside them.
    void periodic(gui::Context& ctx);
    void duties(gui::Context& ctx);
    // Nothing when everything was saved, else every problem's message, joined by a space.
    std::optional<std::string> try_close();
    // Closes the window unless something could not be saved, which the save dialog then lists.
    void tentar_fechar(gui::Context& ctx);
    void save_state();
    config::Workspace workspace_state() const;

    // ---- Preferences
    config::Prefs prefs;
    config::AppConfig config;          // as they are now; the settings window edits it
    config::Settings settings_salvas;  // as last saved, compared to notice changes
    bool prefs_mudaram = false;
    bool falha_prefs_mostrada = false;
    double prefs_tentar_em = 0;

    // ---- Vault and navigation
    std::optional<vault::Vault> vault;
    // Everything that lives and dies with the open vault, replaced whole when another opens.
    Dono<VaultSession> session = fazer_dono<VaultSession>();
    TabList tabs;
    std::size_t active = 0;
    std::uint64_t last_tab_id = 2;
    std::vector<View> closed_tabs;
    std::vector<std::string> recent;  // most recent first, at most 30
    bool auto_reveal = false;
    std::optional<RenameAba> rename_aba;
    bool search_case_sensitive = false;
    ui_chrome::ItensDaBarra barra_de_status;
    bool left_open = true;
    bool right_open = false;
    float left_width = 299;
    float right_width = 302;
    LeftPanel left_view = LeftPanel::Files;
    RightPanel right_view = RightPanel::Backlinks;

    // ---- Dialogs and messages
    std::optional<Modal> modal;
    bool modal_aberto = false;    // a modal dialog was opened in this frame
    std::vector<Action> actions;  // run at the end of the frame, in order
    std::vector<Toast> toasts;
    std::optional<ui_modals::ConfirmaIntegracao> confirma_integracao;
    // Held by the scenarios "settings-titulos" and "settings-integracao": the page scrolled to
    // the section that ends it (the heading colours, the Explorer integration), which lies
    // below the first screen.
    bool rolar_ate_a_secao = false;

    // ---- Side files
    LojaFavoritos favoritos;
    LojaCores cores;

    // ---- The favourites panel (ui_panels_favoritos.cpp)
    // The list under the panel's header, laid out in `ui` from its next item down; `area` is
    // the part of the panel the list is seen in (the scroll area's view): rows outside it only
    // take their room.
    void ui_bookmarks(gui::Ui& ui, gui::Rect area);
    // One favourite's row: `grupo` none for a loose one, `recuo` 0 loose and 14 in a group.
    void fav_item(gui::Ui& ui, const std::string& path, const std::optional<std::string>& grupo,
                  float recuo);
    // A group's header row with its menu; the group-name field over it while it is renamed.
    void fav_grupo(gui::Ui& ui, const std::string& nome, bool recolhido, std::size_t contagem);
    // The group-name field of `edicao_grupo` over `linha`, or in a row of its own.
    void fav_campo_grupo(gui::Ui& ui, std::optional<gui::Rect> linha);
    // A favourite's menu lines, for its row's context menu and for the preview.
    void menu_favorito(gui::Ui& menu, const std::string& path,
                       const std::optional<std::string>& grupo);
    // Among the overlays: the menu of `favorito_menu_aberto` held open by a scenario.
    void ui_previa_favorito(gui::Context& ctx);

    // ---- Editor and views (ui_note_tab.cpp)
    // The source-mode margin (ui_note_margem.cpp): line counts, opening snapshots, change marks.
    ui_note::Margem margem;
    // One note tab into `rect`: the find bar's strip, then a scroll area with a centred column
    // holding the title, the properties and one body view.
    void ui_note(gui::Ui& ui, gui::Rect rect, std::string_view path);
    // The body of `path` in the text editor, bound to the one editor buffer; every change
    // written back into the vault's document in the same frame.
    void ui_body_editor(gui::Ui& ui, std::string_view path, float width, bool source,
                        std::uint64_t tab, gui::Rect area, float gutter);
    // The find bar in its strip above the note (ui_note_find.cpp): the query and its matches in
    // the note as the vault holds it (`whole_text`: the whole file, else the body), the replace
    // row outside reading mode; Escape or "Fechar" closes it and gives the body the focus.
    void ui_find_bar(gui::Ui& ui, gui::Rect strip, std::string_view path, bool whole_text,
                     bool reading, std::uint64_t tab);
    // The note's name as its large title; leaving an editable one with a new name renames the
    // note.
    void ui_title(gui::Ui& ui, std::string_view path, float width, ui_note::Titulo titulo);
    // The note's front-matter properties above its body (ui_note_props_panel.cpp), `text` being
    // the document's text; read-only in reading mode. Clicks are written at once, typed edits
    // after the rows.
    void ui_properties(gui::Ui& ui, std::string_view path, std::string_view text, float width,
                       bool read_only);
    // The decorations around and over the body's laid-out text (ui_note_decoracoes.cpp): the
    // shapes behind the text into `fundo`, begun before the text editor; the first character of
    // the line whose task box was clicked.
    std::optional<std::size_t> decora_corpo(gui::Ui& ui, gui::Underlay& fundo,
                                            const gui::TextEditOutput& out, gui::Id id,
                                            float width);
    // Before the window body: the margin cleared without a vault, the snapshots of the shown
    // notes kept, and git asked again for the note in source mode after a switch or a focus gain.
    void margem_atualizar(gui::Context& ctx);
    // The line numbers, change marks and their tooltips in the gutter left of the body's text
    // (laid out as `galley` with its top-left corner at `origem`), `gutter` points wide.
    void pinta_margem(gui::Ui& ui, const gui::Galley& galley, gui::Vec2 origem,
                      std::string_view path, float gutter);
    // The buffer's pipe tables, read again only when its stamp changed.
    std::shared_ptr<const std::vector<markdown::Table>> tabelas_da_nota();
    std::shared_ptr<const std::vector<markdown::Table>> tabelas_da_grade(
        const std::optional<editor::Selection>& caret);

    // ---- Reading view (reading_view.cpp)
    // The body of the note `path` as formatted, read-only blocks in the current top-down
    // region, `width` wide; `depth` 0 for a tab's or the side pane's note, one more for each
    // embedded level. The clicked link is followed and the clicked task ticked after the last
    // block. `aba` is the tab whose pending line this drawing may bring into view: none for the
    // side pane and for embedded notes.
    void render_markdown(gui::Ui& ui, std::string_view path, std::string_view body, float width,
                         std::size_t depth, std::optional<std::uint64_t> aba = std::nullopt);
    // ---- The body's own input (ui_note_input.cpp), each at its step of the body's frame
    // The paste event taken from the input and the paste waiting for the clipboard, applied.
    void corpo_colagem(gui::Context& ctx, const ui_note::EntradaDoCorpo& e,
                       std::optional<gui::TextEditState>& state);
    // The "[[" suggestions and their keys; without a list, Tab and Shift+Tab on a list line.
    void corpo_sugestoes(gui::Context& ctx, ui_note::EntradaDoCorpo& e,
                         std::optional<gui::TextEditState>& state);
    // The keys and typed text that edit inside the note's tables, one step after another.
    void corpo_tabelas(gui::Context& ctx, const ui_note::EntradaDoCorpo& e,
                       std::optional<gui::TextEditState>& state);
    // A table step on the buffer and the caret; the selection (characters) it leaves. A text
    // step reads the tables and the stamp again.
    std::pair<std::size_t, std::size_t> aplica_passo_tabela(
        const ui_note::PassoTabela& passo, gui::TextEditState& state, gui::Context& ctx, gui::Id id,
        std::shared_ptr<const std::vector<markdown::Table>>& tables, std::uint64_t& stamp,
        std::pair<std::size_t, std::size_t> selection);
    // The table guard's copy, kept in frames whose input can change text.
    void corpo_guarda(gui::Context& ctx, ui_note::EntradaDoCorpo& e,
                      const std::optional<gui::TextEditState>& state);
    // After the text editor: the guard's veto, the caret off a separator row, list
    // continuation, pairing and a suggestion accepted with a key.
    void corpo_depois_da_edicao(gui::Context& ctx, const ui_note::EntradaDoCorpo& e,
                                gui::TextEditOutput& out);
    // The pointing hand over a link and its click.
    void corpo_links(gui::Context& ctx, const ui_note::EntradaDoCorpo& e,
                     const gui::TextEditOutput& out);
    // The suggestion list under the caret; a press on a row inserts it.
    void corpo_popup(gui::Ui& ui, const ui_note::EntradaDoCorpo& e, gui::TextEditOutput& out);
    // ---- Requests and the context menu (ui_note_menu.cpp)
    // The queued requests, each checked against the buffer as the drain began.
    void corpo_pedidos(gui::Context& ctx, const ui_note::EntradaDoCorpo& e,
                       std::optional<gui::TextEditState>& state);
    // The open menu's keys, before the text editor.
    void corpo_teclas_do_menu(gui::Context& ctx, const ui_note::EntradaDoCorpo& e,
                              const std::optional<gui::TextEditState>& state);
    // A right click on the shown text, or Shift+F10, opens the menu.
    void corpo_abre_menu(gui::Context& ctx, const ui_note::EntradaDoCorpo& e,
                         const gui::TextEditOutput& out);
    // The open menu drawn at the end of the body's frame, and its result.
    void corpo_menu(gui::Ui& ui, const ui_note::EntradaDoCorpo& e);
    // What the menu yielded for the note: nothing; closed (the body gets the focus back); or an
    // action queued as an editor request with the selection, then closed.
    void menu_resultado(const editor_menu::Saida& saida, std::uint64_t tab, std::string_view path,
                        bool source, std::size_t a, std::size_t b);
    // A file that cannot be edited (ui_note_preview.cpp): the start of its text read-only and
    // selectable, with the editor's menu; select all and copy act on the whole text.
    void ui_preview(gui::Ui& ui, std::uint64_t tab, std::string_view path, std::string_view text,
                    std::uint64_t stamp, float width);

    // ---- Images (reading.cpp)
    // The vault image's texture, read and decoded on first use; none when it cannot be shown
    // (remembered, unless the vault refused the path or does not list it as a file).
    std::optional<gui::TextureId> texture(gui::Context& ctx, std::string_view path);
    // The image scaled down to `width` (never enlarged), or the message in its place.
    void show_image(gui::Ui& ui, std::string_view path, float width);

    // ---- The centre pane (ui_chrome_centro.cpp)
    // The side note (taking the right half while it shows), the view header and the body of the
    // active tab, in the centre rectangle.
    // The side note read-only beside the active tab; false when none showed (one whose file is
    // no longer an entry of the vault is closed here). Its close button clears `side_note` at
    // once, the note still drawn to the end of the frame.
    bool ui_side_pane(gui::Ui& ui, gui::Rect area);
    // History arrows, the breadcrumb or the note's mode toggles, and "Mais opções".
    void ui_view_header(gui::Ui& ui, const ui_chrome::Centro& centro);
    void ui_new_tab(gui::Ui& ui, gui::Rect corpo);
    // An image, a text document read-only, or the way to the system's file manager.
    void ui_other_file(gui::Ui& ui, gui::Rect corpo, std::string_view path);
    // The views of the other tabs, handed the body rectangle.
    void ui_canvas(gui::Ui& ui, gui::Rect rect, std::string_view path);
    void ui_base(gui::Ui& ui, gui::Rect rect, std::string_view path);
    void ui_graph(gui::Ui& ui, gui::Rect rect, const std::optional<std::string>& centre);
    // [File menu and toolbar] (ui_chrome_barra.cpp) The file menu of `path` below its button
    // `botao` while its pop-up is open: a choice is queued and closes it, as do Escape and a
    // press outside it, which reaches nothing else.
    void menu_do_arquivo(gui::Ui& ui, std::string_view path, bool nota, gui::Rect botao,
                         const theme::Palette& paleta);
    // The formatting toolbar: `vagas.botoes` of `botoes` from `x0` on the line `meio`, then the
    // overflow button when `vagas` says so, and their menus; a click queues at most one editor
    // action for the note `path` of tab `tab` in its mode.
    void ui_barra_formatacao(gui::Ui& ui, std::span<const ui_chrome::Botao> botoes,
                             ui_chrome::VagasDaBarra vagas, float x0, float meio, std::uint64_t tab,
                             std::string_view path, bool source);
    // What the toolbar's buttons can do: the context of the buffer's selection, kept in
    // `ui_chrome::CacheCtx` while note, tab, stamp, selection and mode stay, or the refusal of
    // an open dialog, reading mode or the editor's menu, which wins over it.
    ui_chrome::EstadoDosBotoes contexto_barra(gui::Context& ctx, std::uint64_t tab,
                                              std::string_view path, bool source);

    // ---- Terminal
    ui_terminal::Terminal terminal;

    // ---- Window kinds, time and look
    std::optional<ui_avulso::Avulso> avulso;
    // The launcher's form while it is shown; dropped once it opened its vault.
    std::optional<launcher::Lancador> lancador;
    bool dialogo_fechar = false;
    bool fechar_autorizado = false;
    bool mudou_no_disco = false;
    double clock = 0;
    double ultima_verificacao = 0;  // of the last rescan; minus infinity asks for one at once
    bool focado = true;             // in the last periodic run
    std::optional<double> autosave_desde;
    bool descartar = false;  // "Fechar sem salvar" was chosen
    bool modo_captura = false;
    Captura captura;
    Arrasto arrasto;
    theme::Palette palette;
    std::optional<Aparencia> aparencia;
    splash::Splash splash;
    // The vault asked for at start-up while it waits for the first frame (`Partida::abertura`).
    struct CofreAdiado {
        Partida partida;
        std::optional<std::uint64_t> primeiro_quadro;  // the frame that showed the window first
    };
    std::optional<CofreAdiado> cofre_adiado;
    brand::Brand brand;
    std::string ultimo_titulo;

    // ---- The stand-alone window (ui_avulso.cpp)
    // Makes the file the window's one-file vault, shown alone in one editing tab with the body
    // editor focused; the complete message when it cannot be opened, and then nothing changed.
    std::optional<std::string> abrir_avulso(const std::filesystem::path& caminho);
    // What the window shows of its open file; none unless the slot holds `Aberto`.
    std::optional<ui_avulso::Situacao> situacao_avulso() const;
    // Writes what changed; false when something failed, its message kept for the banner.
    bool avulso_salvar();
    void run_avulso(gui::Context& ctx, const ui_avulso::AcaoAvulso& acao);
    // Before drawing: the title sent when it changed, then the close dialog's Enter and Escape
    // (nothing else typed gets through while it shows) or Ctrl+S.
    void avulso_quadro(gui::Context& ctx);
    // The file looked at again on focus gain and every 3 s while focused; nothing is written.
    void periodico_avulso(gui::Context& ctx);
    // Its own title bar, then the open file or the network path and failure.
    void ui_avulso(gui::Ui& ui);
    void ui_avulso_aberto(gui::Ui& ui, const ui_avulso::Situacao& situacao,
                          std::vector<ui_avulso::AcaoAvulso>& pedidas);
    void ui_avulso_sem_arquivo(gui::Ui& ui, std::vector<ui_avulso::AcaoAvulso>& pedidas);

    // ---- Replaceable services
    std::optional<std::filesystem::path> executavel;
    platform::ProcessStarter iniciar_processo;
    // None on this system; in the screenshot mode an empty one in memory, so that a capture
    // never touches a real registry.
    std::unique_ptr<integracao::Registro> registro;

    // [Explorer integration] One request of the settings section or its confirmation.
    void run_integracao(const acoes::Integration& pedido);
    // The section that ends the page "Arquivos e links" (ui_modals_integracao.cpp): both
    // groups' states, read every frame, and their buttons; at most one request a frame.
    void ui_integracao(gui::Ui& ui);
    // The pending change's confirmation, over the settings window (which may be closed), drawn
    // before the modal host so that it takes Escape first.
    void ui_confirma_integracao(gui::Context& ctx);

    // ---- The right panel's views (ui_panels_right.cpp)
    const std::map<std::string, std::size_t, std::less<>>& contagem_de_propriedades();

    // ---- The tag tree and the outline (side_trees_panels.cpp)
    float tree_body_top() const;
    void panel_tags(gui::Ui& ui);
    void panel_outline(gui::Ui& ui, const std::optional<std::string>& note);
    // The index of the heading the outline marks as current.
    std::size_t outline_current(const side_trees::Outline& o);

    // ---- Steps of the frame, in order (the empty ones belong to later parts of the window)
    void aplicar_aparencia(gui::Context& ctx);
    void resolver_cores();
    // Draws the splash while it lasts; false when it drew and the frame ends here.
    bool splash_step(gui::Context& ctx);
    // Dropped folders open in new windows; the drag-over state for the overlay.
    void tratar_arrasto(gui::Context& ctx);
    void corpo(gui::Context& ctx);
    // The editor's menu closes when no note view drew it in this frame (its tab was closed or
    // now shows another view): nothing else would close it, and it holds the shortcuts back.
    void fechar_menu_sem_nota(gui::Context& ctx);
    // It closes too when a view other than the one it opened in comes to it (its tab was closed
    // and the next shows another note): that view neither reads its keys nor draws it.
    void fechar_menu_de_outra_vista(gui::Id vista);
    // The resize edges along the border (not in the launcher, not while maximised).
    void window_resize(gui::Context& ctx);

    // ---- The window without a vault
    // The starter screen (ui_chrome.cpp): recent vaults and the ways to get one.
    void ui_starter(gui::Ui& ui);
    // The launcher's form (ui_launcher.cpp).
    void ui_launcher(gui::Ui& ui);
    // The launcher's folder picker; the chosen folder replaces the typed text.
    void escolher_pasta_launcher(gui::Context& ctx);
    // Opens the launcher's folder as the vault; the window then becomes a vault window.
    void confirmar_launcher(gui::Context& ctx);
    // The one open modal over its dimmed backdrop: taken out while it draws, then put back,
    // dropped, or left replaced by one its body opened.
    void ui_modals(gui::Context& ctx);
    // [Dialogs] (ui_modals_dialogos.cpp) What a dialog says above its buttons (its code, its
    // rows), read from the state as it is now; nothing for a kind that is no such dialog.
    std::vector<ui_modals::Linha> texto_do_dialogo(const Modal& qual, const theme::Palette& paleta);
    // The dialogs in their frames, each drawn by the host once per frame while its modal is
    // open, `texto` worked out before; one clears `manter` when it closes. They queue actions
    // and change nothing structural themselves.
    void dialogo_excluir(gui::Context& ctx, const modais::ConfirmDelete& m,
                         std::span<const ui_modals::Linha> texto, bool& manter);
    void dialogo_excluir_grupo(gui::Context& ctx, const modais::DeleteGroup& m,
                               std::span<const ui_modals::Linha> texto, bool& manter);
    void dialogo_cofres(gui::Context& ctx, bool& manter);
    void dialogo_ajuda(gui::Context& ctx, std::span<const ui_modals::Linha> texto,
                       const theme::Palette& paleta, bool& manter);
    void dialogo_enviar(gui::Context& ctx, std::span<const ui_modals::Linha> texto,
                        const theme::Palette& paleta, bool& manter);
    void dialogo_terminal(gui::Context& ctx, modais::TerminalRunning& m,
                          std::span<const ui_modals::Linha> texto, bool& manter);
    void dialogo_sem_salvar(gui::Context& ctx, modais::SaveFailed& m,
                            std::span<const ui_modals::Linha> texto, bool& manter);
    // The settings window over the backdrop (ui_modals_settings.cpp): the page list changes
    // `page`, the close button clears `open`; every control edits `config.settings` in place.
    void ui_settings(gui::Context& ctx, std::size_t& page, bool& open);
    // The body of one page of the settings window, under its heading.
    void settings_page(gui::Ui& ui, std::size_t page);
    // The pages that list preferences (ui_modals_pages.cpp): "Editor", "Arquivos e links",
    // "Aparência", "Notas diárias" and "Modelos".
    void ui_preferencias(gui::Ui& ui, std::size_t page);
    // The colour editors (ui_modals_cores.cpp): the page "Modo código", and the heading colours
    // that end "Aparência".
    void ui_cores_codigo(gui::Ui& ui);
    void ui_cores_titulos(gui::Ui& ui);
    // The terminal page's rows (ui_terminal.cpp): the preferred shell, the default position,
    // the font size.
    void ui_config_terminal(gui::Ui& ui);
    // The kinds of shell this computer has, in trial order, looked for once per process.
    const std::vector<shells::TipoShell>& terminal_shells_encontrados();
    // Removes the source-colour overrides of a preset's variant: one role's, or all of them.
    void restaura_codigo(std::string_view modelo, bool escuro,
                         std::optional<std::string_view> papel);
    // The notices at the top-right corner over every window kind; the expired ones dropped.
    void ui_toasts(gui::Context& ctx);

    // ---- The vault window (ui_chrome_frame.cpp)
    // The whole frame: fills, ribbon, side panels, splitters and the terminal's place, with the
    // regions handed to the parts that fill them, in the order that decides who takes a click.
    void ui_workspace(gui::Ui& ui);
    ui_chrome::Paineis paineis() const;
    // The regions' fillers. Until their parts come each shows its region's fill alone.
    void ui_titlebar(gui::Ui& ui, const ui_chrome::Regioes& regioes);
    // [Title bar] (ui_chrome_titlebar.cpp) The caption of the tab at `index` (in range): "Nova
    // aba", a file's shown name, "Grafo de {}" with the centre note's stem, or "Visão em grafo".
    std::string tab_title(std::size_t index) const;
    // The rename field over the tab at `index` (its rectangle `aba`) while it is renamed: ends
    // the rename on Escape, when the tab is no longer the active one showing the file, or once
    // the name is taken or given up.
    void ui_campo_aba(gui::Ui& ui, std::size_t index, gui::Rect aba);
    // [Panels] (ui_chrome_paineis.cpp) The left panel's body by its mode in the whole panel,
    // whose bottom 43 points are the frame's strip; the right panel's toolbar by its view and
    // its content from where the toolbar leaves it down to 30 points above the window's bottom.
    void ui_left_panel(gui::Ui& ui, gui::Rect painel);
    void ui_right_panel(gui::Ui& ui, gui::Rect painel);
    void ui_center(gui::Ui& ui, gui::Rect area);
    // [Status bar] (ui_chrome_status.cpp) Drawn last, over whatever lies under the box.
    void ui_status_bar(gui::Ui& ui, const ui_chrome::Regioes& regioes);
    // What the status bar counts and numbers for the current note; none without one.
    std::optional<ui_chrome::ItensDaBarra::Nota> nota_da_barra(
        const std::optional<std::string>& caminho);
    // ---- Terminal (ui_terminal_painel.cpp, ui_terminal_teclas.cpp)
    // The terminal's body; `abaixo` when it sits below the centre pane.
    void ui_terminal_corpo(gui::Ui& ui, gui::Rect area, bool abaixo);
    // A message over a button that queues `acao`, centred in `corpo`.
    void terminal_aviso_com_botao(gui::Ui& ui, gui::Rect corpo, std::string_view mensagem,
                                  std::string_view botao, ui_terminal::AcaoTerminal acao);
    // Starts a session for the open vault with the preferred shell; a failure is a toast.
    void terminal_iniciar(gui::Context& ctx);
    // Ends and drops the session, with whatever waited for confirmation.
    void terminal_encerrar_sessao();
    void alternar_terminal(gui::Context& ctx);
    void run_terminal(gui::Context& ctx, const ui_terminal::AcaoTerminal& acao);
    // The frame's upkeep: a requested start, the right panel, the focus, the session's news.
    void terminal_quadro(gui::Context& ctx);
    // While the terminal has the keyboard, this frame's keys, text and pastes become its own.
    void terminal_teclas(gui::Context& ctx);
    // A note's code block for the shell: sent at once when it is one plain line, else held for
    // the send-to-terminal dialog.
    void enviar_bloco(gui::Context& ctx, std::string codigo, std::string linguagem);
    void screenshot_step(gui::Context& ctx);

    // The scenario named by "--view".
    void show_view_arg(std::string_view nome);
    // The launcher's form over `pasta`, classified by the Windows rules or the platform's.
    void mostrar_launcher(const std::filesystem::path& pasta, bool regras_windows);
    // Starts the inline rename of the tab `tab_id` showing `path`.
    void renomear_aba(const std::string& path, std::uint64_t tab_id);

    // ---- Commands, actions and modals
    // Replaces the open modal (a held action is dropped with it) and notes that one opened.
    void set_modal(Modal novo);
    // Runs a command at once, unless the window kind, a missing vault or a switched-off feature
    // holds it back.
    void run_cmd(gui::Context& ctx, Cmd cmd);
    // Runs one deferred action; in the stand-alone window only some run, and a vault switch
    // waits for the user while a typed-into terminal session runs.
    void run_action(gui::Context& ctx, Action action);
    // Whether the built-in feature `id` is on (not listed in `plugins_off`).
    bool plugin_on(std::string_view id) const;
    // The keyboard shortcuts of the frame, read before anything is drawn (vault and stand-alone
    // windows; none while a modal, the editor's menu, the colour dialog or a tab rename is open).
    void shortcuts(gui::Context& ctx);
    // The queue taken out and run in order, a repaint asked for after each; actions queued
    // meanwhile wait for the next frame.
    void run_actions(gui::Context& ctx);
    // Whether a terminal session runs that the user typed into: closing or switching vaults
    // then asks first.
    bool terminal_em_uso() const;
    // Whether the session's shell runs: a back end of the current start that has not ended.
    bool terminal_roda() const;
    // The shell kind of the running terminal session; none without a session or a shell.
    std::optional<shells::TipoShell> shell_da_sessao() const;
    // The session's shell as the user reads its name ("bash", "PowerShell 7").
    std::optional<std::string> nome_do_shell_da_sessao() const;
    // The family of the shell code blocks go to: the session's, or before any start the one a
    // start would choose among the shells found for the settings.
    ui_terminal::Familia familia_do_terminal();
    // The vault path of the active tab's file (a graph's centre note); none for the new-tab page.
    std::optional<std::string> current_file() const;
    // The current file when it is a Markdown note.
    std::optional<std::string> current_note() const;
    // A Markdown note of the vault picked by the clock's sub-second part; none without notes.
    std::optional<std::string> nota_aleatoria() const;
    // The notes of the templates folder (every note when it is empty), in path order.
    std::vector<std::string> templates() const;
    // Whether the active tab leaves Delete to the file tree (it shows no canvas).
    bool canvas_has_no_selection() const;

    // ---- Opening links and creating notes (app_links.cpp)
    // Follows a link written in the note `from`: opens the note it names (at the heading or
    // block of its fragment), creating a missing one where the link says.
    void open_link(std::string_view target, std::string_view from, bool new_tab);
    // A file with a free name "Sem título" in the folder, opened; a new note opens for editing,
    // its title focused when asked and shown.
    void create_and_open(std::string_view folder, std::string_view extension, std::string_view text,
                         bool focus_title);
    // The vault folder of new notes, by the preference `new_note_location` ("" the root).
    std::string new_note_dir() const;

    // ---- Editor requests (app_editor.cpp)
    // What a request made now for that note in that tab and mode is aimed at.
    editor::Alvo alvo_de(std::uint64_t tab, std::string_view note, bool source) const;
    // Whether the target still designates what is on screen, given the stamp of the editor's
    // current text.
    bool alvo_vale(const editor::Alvo& alvo, std::uint64_t stamp) const;
    // The target of the active note, or why it cannot be edited.
    std::expected<editor::Alvo, std::string> alvo_editavel() const;
    // The text the editor holds for the note: the whole note in source mode, else its body.
    std::string_view corpo_da_nota(std::string_view path, bool source) const;
    // The body editor's selection as characters, start first; (0, 0) without one.
    std::pair<std::size_t, std::size_t> sel_do_editor(std::uint64_t rebuilds, gui::Context& ctx,
                                                      std::uint64_t tab,
                                                      std::string_view note) const;
    // Queues an operation on the active note, or says why it cannot be edited.
    void enfileira_op(editor_ops::Op op);
    // `op` on the editor's buffer for the note (selection `a`, `b` in characters), refused whole
    // when the note would pass the size limit on disk; the new selection, or why nothing changed.
    std::expected<std::pair<std::size_t, std::size_t>, std::string> aplica_no_editor(
        std::string_view path, bool source, const editor_ops::Op& op, std::size_t a, std::size_t b,
        bool not_editable);
    // The `Editor` action: cut and copy reach the clipboard here, an insert dialog opens, the
    // rest waits in the queue for the body editor.
    void run_editor(gui::Context& ctx, editor::Pedido pedido);
    // Opens the insert dialog `tipo` over the selection `a`, `b` (characters) of the target's
    // text as the editor holds it.
    void abrir_dialogo(editor_menu::Dialogo tipo, editor::Alvo alvo, std::size_t a, std::size_t b);

    // ---- Daily notes and templates (app_templates.cpp)
    // Opens today's note, creating it (from its template, when one is named) the first time.
    void daily_note();
    // Inserts the template's body at the editor's caret in the open note and merges its
    // properties into the note's, the note's own values first.
    void insert_template(std::string_view path);

    // The nanoseconds of the system clock's current second (0 before 1970).
    std::function<std::uint64_t()> relogio_subsegundo = &subsegundo_do_sistema;
    // Shows a file selected in the desktop's file manager.
    std::function<void(const std::filesystem::path&)> revelar = &reveal_in_system;
    // The wall clock of dates written into notes and of the daily note's name.
    platform::WallClock relogio = platform::system_clock();
    // What a terminal start asks of the computer: shells, environment, pseudo terminal.
    terminal::Ambiente ambiente_terminal = terminal::Ambiente::real();
    // This program's own folder and file chooser, drawn in the window, starting from the user's
    // folder and the open vault; and the chooser every request goes to: the desktop's, else ours.
    std::shared_ptr<seletor_proprio::Seletor> seletor_da_janela =
        std::make_shared<seletor_proprio::Seletor>([this] { return lugares_do_seletor(); });
    std::unique_ptr<platform::Chooser> seletor = seletor_proprio::com_o_proprio(seletor_da_janela);
    // What the folder being chosen in the window is for, until it is chosen or the chooser
    // closes.
    std::optional<EscolhaDePasta> escolha_pendente;

private:
    bool terminal_mostrado() const;
    void tomar_painel_direito();
    bool terminal_na_tela() const;
    bool editor_menu_aberto() const;
    // The window's own chooser, drawn over everything, and the answer it gave in this frame.
    void ui_seletor_da_janela(gui::Context& ctx);
    std::vector<seletor_proprio::Lugar> lugares_do_seletor() const;

    void abrir_cofre_inicial(const Partida& partida);
    void abrir_cofre_adiado(gui::Context& ctx);
    void esquecer_estado_do_cofre();
};

}  // namespace app
