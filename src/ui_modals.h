// The modal layer: the dimmed backdrop under the one open modal, the centred dialog frame every
// dialog is drawn in, the one keyboard-driven picker that serves as quick switcher, command
// palette, move-to-folder and template chooser with the rows of its four modes, and the rules of
// the Explorer integration's section. The host that draws the open modal each frame and turns
// its answer into actions is `App::ui_modals` (ui_modals_host.cpp); the picker lives in
// ui_modals_picker.cpp.
//
// Besides the frame and the picker: the Explorer integration's rules as the settings page sees
// them (each group's state, its text and colour, which of the two buttons is enabled) and the
// requests that its section and its confirmation queue, carried out on the pending
// confirmation; the setting rows every settings page is made of, and the settings window's
// tables. The window itself is `App::ui_settings` (ui_modals_settings.cpp).
//
// Index
//   [SECTION] Frame and backdrop  `backdrop`, `dialog`
//   [SECTION] Dialogs             the texts and rules of the program's confirmations and cards
//   [SECTION] Picker              rows, results, keys and drawing
//   [SECTION] Rows of the modes   the four builders and the memo that keeps their rows
//   [SECTION] The Explorer integration
//   [SECTION] Setting rows        `setting_row`, `toggle`, `combo`, `text_setting`
//   [SECTION] Settings window     its size, its pages and the built-in features' switches
//   [SECTION] Preference pages    their choices and the zoom labels
//   [SECTION] Colour editors      source and heading colours: roles, sample, view state
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "favoritos.h"
#include "gui/core/color.h"
#include "gui/core/function_ref.h"
#include "gui/core/layout.h"
#include "integracao.h"
#include "realce.h"
#include "shells.h"
#include "theme.h"
#include "vault.h"

namespace app {
enum class IntegrationKind : std::uint8_t;
}

namespace ui_modals {

// ---------------------------------------------------------------------------------------------
// [SECTION] Frame and backdrop

// Black at alpha 110, premultiplied.
inline constexpr gui::Color COR_FUNDO{0, 0, 0, 110};

// The overlay areas of the modal layer.
inline constexpr gui::Id ID_FUNDO = gui::Id::make("ui_modals.fundo");
inline constexpr gui::Id ID_DIALOGO = gui::Id::make("ui_modals.dialogo");
inline constexpr gui::Id ID_PICKER = gui::Id::make("ui_modals.picker");

// Dims the whole window under the modal, title bar and panels included, and keeps the pointer
// from reaching them; whether it was clicked in this frame.
bool backdrop(gui::Context& ctx);

// The frame of a dialog: in front of everything, its centre 40 points above the window's, sized
// by its content; the title, then `body` at the given content width.
void dialog(gui::Context& ctx, std::string_view title, float width,
            gui::FunctionRef<void(gui::Ui&)> body);

// ---------------------------------------------------------------------------------------------
// [SECTION] Dialogs
//
// The dialogs' bodies are App's (ui_modals_dialogos.cpp); what they say and count is here.

// One line of a dialog's text, in its colour.
struct Linha {
    std::string texto;
    gui::Color cor;
    bool operator==(const Linha&) const = default;
};

// The fill of a button whose action cannot be undone; its text is white.
inline constexpr gui::Color COR_DESTRUTIVA = gui::Color::rgb(196, 43, 43);
gui::Response botao_destrutivo(gui::Ui& ui, std::string_view texto);

// "Excluir o arquivo "Plano.md"?" or "Excluir a pasta "Notas"?", with the path's last component.
std::string pergunta_de_exclusao(std::string_view path, bool pasta);
// Where a deletion sends the item, by the preference `delete_mode` (an unknown value is the
// system's recycle bin, as the deletion itself treats it).
std::string_view destino_da_exclusao(std::string_view modo);

// The items of the first group named exactly `grupo`; 0 when there is none.
std::size_t favoritos_do_grupo(const favoritos::Favoritos& favoritos, std::string_view grupo);

// The lines a block sends, each followed by Enter: a final line feed starts no further line.
std::size_t linhas_do_envio(std::string_view texto);
// The running session's shell as the confirmation names it; "nenhum" without one.
std::string_view nome_do_shell(std::optional<shells::TipoShell> tipo);
// The same for a shell found, named after its program where it stands in for a kind ("bash").
std::string nome_do_shell(const std::optional<shells::Shell>& shell, const shells::Regras& regras);

// What "Não foi possível salvar" says after the message: what became of the unsaved text.
std::string_view situacao_sem_salvar(std::string_view mensagem, bool documento_sujo);

// The help card's rows: what to type, and what it does.
struct LinhaDaAjuda {
    std::string_view tecla;
    std::string_view descricao;
};
inline constexpr std::array<LinhaDaAjuda, 9> LINHAS_DA_AJUDA{{
    {"[[Nome da nota]]", "link entre notas (digite [[ para ver sugestões)"},
    {"#etiqueta", "etiqueta"},
    {"- [ ] item", "tarefa"},
    {"> [!tip] Título", "bloco de destaque"},
    {"![[imagem.png]]", "incorporar imagem ou nota (no modo de leitura)"},
    {"Ctrl+P", "todos os comandos"},
    {"Ctrl+O", "abrir ou criar nota"},
    {"Ctrl+E", "alternar leitura e edição"},
    {"Ctrl+clique", "abrir link em nova aba"},
}};
// The cell every key of the card takes, so that the descriptions line up.
inline constexpr gui::Vec2 CELULA_DA_TECLA{160, 18};

// ---------------------------------------------------------------------------------------------
// [SECTION] Picker

// One row: the main line, a second line (a folder or a shortcut; empty for none) and what the
// row hands back when chosen (a vault path, a folder, or a command-table position in decimal).
struct Pick {
    std::string label;
    std::string detail;
    std::string value;
    bool operator==(const Pick&) const = default;
};

// What one frame of the picker decided.
struct PickResult {
    struct Nothing {
        bool operator==(const Nothing&) const = default;
    };
    struct Cancel {
        bool operator==(const Cancel&) const = default;
    };
    struct Pick {
        std::string value;
        bool new_tab = false;
        bool operator==(const Pick&) const = default;
    };
    // The query as it was before this frame's typing, trimmed.
    struct Create {
        std::string name;
        bool operator==(const Create&) const = default;
    };
    std::variant<Nothing, Cancel, Pick, Create> kind;
    bool operator==(const PickResult&) const = default;
};

// The keys of one frame, taken out of `events` before the picker draws anything, so that the
// query field never sees them: the arrows move `selected` round the rows, Enter picks or
// creates, Escape cancels. `scroll` asks for the selected row to be scrolled into view.
struct PickKeys {
    PickResult result;
    bool scroll = false;
};
PickKeys pick_keys(gui::Events& events, std::string_view query, std::size_t& selected,
                   std::span<const Pick> rows);

// The picker for one frame: the query field (focused), the rows and the footer, under the top
// of the window. `query` and `selected` are kept by the caller; `just_opened` is true only in
// the first frame the modal is drawn, when a click outside it does not cancel it.
PickResult picker(gui::Context& ctx, const theme::Palette& palette, std::string_view hint,
                  std::string_view footer, std::string& query, std::size_t& selected,
                  std::span<const Pick> rows, bool just_opened);

struct Modo {
    std::string_view hint;
    std::string_view footer;
};
inline constexpr Modo ALTERNADOR{
    "Encontrar ou criar uma nota...",
    "↑↓ navegar    Enter abrir    Ctrl+Enter nova aba    Shift+Enter criar    Esc fechar"};
inline constexpr Modo PALETA{"Digite um comando...", "↑↓ navegar    Enter executar    Esc fechar"};
inline constexpr Modo MOVER{"Mover para qual pasta?", "Enter mover    Esc fechar"};
inline constexpr Modo MODELOS{"Escolha um modelo...", "Enter inserir    Esc fechar"};

// ---------------------------------------------------------------------------------------------
// [SECTION] Rows of the modes

inline constexpr std::size_t MAX_ALTERNADOR = 60;
inline constexpr std::size_t MAX_MOVER = 100;

// Every file of the table matched against its path without a final ".md": the best score
// first, then the most recent, then by path; at most 60.
std::vector<Pick> switcher_rows(const vault::EntryMap& entries, std::span<const std::string> recent,
                                std::string_view query);
// The command table's rows that match, the best score first, then in the table's order.
std::vector<Pick> palette_rows(std::string_view query);
// The command-table position a palette row's value names; none unless it is 0 to 63 written
// in decimal.
std::optional<std::size_t> palette_position(std::string_view value);
// The vault root, then every folder in the table's order but `moved` and what lies inside it;
// at most 100.
std::vector<Pick> move_rows(const vault::EntryMap* entries, std::string_view moved,
                            std::string_view query);
// The templates whose stem matches, in their order.
std::vector<Pick> template_rows(std::span<const std::string> templates, std::string_view query);

// What a mode's rows are built from: a picker's rows are the same while none of it changed.
struct Dependencias {
    std::size_t modo = 0;  // the modal's kind
    std::string_view query;
    const vault::Vault* cofre = nullptr;
    std::span<const std::string> recentes;  // the switcher's
    std::string_view extra;                 // the moved path, or the templates' folder
};

// The rows of the open picker, kept across frames by what they were built from, so that a
// frame in which nothing changed scores nothing; identical to a fresh build.
class MemoLinhas {
public:
    const std::vector<Pick>& linhas(const Dependencias& deps,
                                    gui::FunctionRef<std::vector<Pick>()> construir);
    void esquecer() { valida_ = false; }

private:
    bool iguais(const Dependencias& deps) const;

    bool valida_ = false;
    std::size_t modo_ = 0;
    std::string query_;
    std::filesystem::path raiz_;
    std::uint64_t versao_ = 0;
    bool com_cofre_ = false;
    std::vector<std::string> recentes_;
    std::string extra_;
    std::vector<Pick> linhas_;
};

// ---------------------------------------------------------------------------------------------
// [SECTION] The Explorer integration

// The reason shown on both rows when the running executable could not be found.
inline constexpr std::string_view SEM_EXECUTAVEL =
    "não foi possível localizar o executável deste programa.";

// A group's state as its row shows it: unavailable when the executable is unknown, else read
// from the registry.
integracao::Situacao estado_integracao(const integracao::Registro& registro,
                                       integracao::Grupo grupo,
                                       const std::optional<std::filesystem::path>& executavel,
                                       bool regras_windows);

std::string texto_estado(const integracao::Situacao& estado);
gui::Color cor_estado(const integracao::Situacao& estado, const theme::Palette& palette);

// Which of the row's buttons the state enables: "Ativar…" and "Desativar…".
bool pode_ativar(const integracao::Situacao& estado);
bool pode_desativar(const integracao::Situacao& estado);

// The change waiting for the user's confirmation; at most one exists.
struct ConfirmaIntegracao {
    std::filesystem::path programa;   // the executable when it was asked, used for every retry
    std::optional<std::string> erro;  // of the last confirmed attempt that failed
    integracao::Grupo grupo = integracao::Grupo::Pastas;
    bool ativar = true;         // false: remove the group
    bool foco_pendente = true;  // "Cancelar" takes the keyboard focus once
    bool operator==(const ConfirmaIntegracao&) const = default;
};

namespace pedidos_integracao {
struct Pedir {  // "Ativar…" or "Desativar…" on a row
    integracao::Grupo grupo;
    bool ativar;
    bool operator==(const Pedir&) const = default;
};
struct Confirmar {
    bool operator==(const Confirmar&) const = default;
};
struct Cancelar {
    bool operator==(const Cancelar&) const = default;
};
struct AbrirAplicativosPadrao {
    bool operator==(const AbrirAplicativosPadrao&) const = default;
};
}  // namespace pedidos_integracao

// One request of the section or the confirmation, carried out when the action queue runs.
struct PedidoIntegracao
    : std::variant<pedidos_integracao::Pedir, pedidos_integracao::Confirmar,
                   pedidos_integracao::Cancelar, pedidos_integracao::AbrirAplicativosPadrao> {
    using Pedir = pedidos_integracao::Pedir;
    using Confirmar = pedidos_integracao::Confirmar;
    using Cancelar = pedidos_integracao::Cancelar;
    using AbrirAplicativosPadrao = pedidos_integracao::AbrirAplicativosPadrao;
    using variant::variant;
    bool operator==(const PedidoIntegracao&) const = default;
};

// The request an `Integration` action carries (its kind and flag); none for a value no kind has.
std::optional<PedidoIntegracao> pedido_integracao(app::IntegrationKind tipo, std::uint8_t flag);

// What the requests work with, all of it the application's.
struct ServicosIntegracao {
    integracao::Registro& registro;
    const std::optional<std::filesystem::path>& executavel;  // absent: unknown
    bool regras_windows;
    // Starts the system's default-apps settings, or gives the message to show.
    std::function<std::expected<void, std::string>()> abrir_aplicativos_padrao;
};

// The section's rows, in its order.
struct LinhaDaIntegracao {
    integracao::Grupo grupo;
    std::string_view rotulo;
    std::string_view ajuda;
};
inline constexpr std::array<LinhaDaIntegracao, 2> LINHAS_DA_INTEGRACAO{{
    {integracao::Grupo::Pastas, "Menu de contexto de pastas",
     "Botão direito numa pasta ou numa área vazia dela mostra \"Abrir com Vellumark\"."},
    {integracao::Grupo::Markdown, "Abrir arquivos .md e .markdown",
     "Registra o Vellumark como opção de abertura. O Windows não permite que o aplicativo se "
     "torne o padrão sozinho; depois de ativar, escolha o Vellumark em \"Abrir com\" > "
     "\"Sempre usar este aplicativo\" ou nos aplicativos padrão."},
}};

// The floating confirmation, in front of the settings window.
inline constexpr gui::Id ID_CONFIRMA_INTEGRACAO = gui::Id::make("ui_modals.confirma_integracao");

// Carries out one request on the pending confirmation; gives the toast to show, if any.
std::optional<std::string> executar_integracao(const PedidoIntegracao& pedido,
                                               std::optional<ConfirmaIntegracao>& pendente,
                                               const ServicosIntegracao& servicos);

// ---------------------------------------------------------------------------------------------
// [SECTION] Setting rows
//
// A row: on the left a column with the label (14 points) and, unless it is empty, the help
// (12 points, secondary colour), both wrapping inside the column; on the right the control's
// area, laid out right to left; then 6 points, a separator and 6 points. The controls write
// into the borrowed value during the frame of the user's action and report nothing: whoever
// owns the value compares it.

// The room the control area takes from a row, the column getting the rest.
inline constexpr float LARGURA_CONTROLE = 230;
// The on/off switch.
inline constexpr gui::Vec2 TAMANHO_CHAVE{40, 22};
// Choice lists and text fields.
inline constexpr float LARGURA_CAMPO = 200;

void setting_row(gui::Ui& ui, const theme::Palette& palette, std::string_view label,
                 std::string_view help, gui::FunctionRef<void(gui::Ui&)> control);
// A third line of the left column, 12 points in its own colour (the integration's state).
struct TerceiraLinha {
    std::string_view texto;
    gui::Color cor;
};
void setting_row(gui::Ui& ui, const theme::Palette& palette, std::string_view label,
                 std::string_view help, const TerceiraLinha& terceira,
                 gui::FunctionRef<void(gui::Ui&)> control);
// The band of a row alone, without the spaces and the separator that follow a row.
void setting_band(gui::Ui& ui, const theme::Palette& palette, std::string_view label,
                  std::string_view help, gui::FunctionRef<void(gui::Ui&)> control);
// A row whose control is the on/off switch over `value`.
void toggle(gui::Ui& ui, const theme::Palette& palette, std::string_view label,
            std::string_view help, bool& value);
// A row whose control is a one-line field over `value`, showing `hint` while it is empty.
void text_setting(gui::Ui& ui, const theme::Palette& palette, std::string_view label,
                  std::string_view help, std::string& value, std::string_view hint);

// One choice of a list: what the setting stores and what the user sees.
struct Opcao {
    std::string_view valor;
    std::string_view rotulo;
};
// Only the control, for a caller's `setting_row`: a drop-down list keyed by `id_salt`, closed
// on the label of the first option storing exactly `value` (empty for none; the value then
// stays until a pick).
void combo(gui::Ui& ui, std::string_view id_salt, std::string& value,
           std::span<const Opcao> options);

// ---------------------------------------------------------------------------------------------
// [SECTION] Settings window

inline constexpr gui::Id ID_CONFIGURACOES = gui::Id::make("ui_modals.configuracoes");

// The window's names of its pages, in the list's order; a page is its index here.
inline constexpr std::array<std::string_view, 10> PAGINAS{
    "Editor",          "Arquivos e links", "Aparência", "Modo código", "Atalhos",
    "Plugins nativos", "Notas diárias",    "Modelos",   "Terminal",    "Sobre"};
enum Pagina : std::size_t {
    PAGINA_EDITOR = 0,
    PAGINA_ARQUIVOS = 1,
    PAGINA_APARENCIA = 2,
    PAGINA_CODIGO = 3,
    PAGINA_ATALHOS = 4,
    PAGINA_PLUGINS = 5,
    PAGINA_DIARIAS = 6,
    PAGINA_MODELOS = 7,
    PAGINA_TERMINAL = 8,
    PAGINA_SOBRE = 9,
};

// The built-in features the page "Plugins nativos" switches, in its order.
struct Recurso {
    std::string_view rotulo;
    std::string_view id;
};
inline constexpr std::array<Recurso, 9> RECURSOS{{
    {"Alternador rápido", "switcher"},
    {"Visão em grafo", "graph"},
    {"Canvas", "canvas"},
    {"Notas diárias", "daily"},
    {"Modelos", "templates"},
    {"Paleta de comandos", "palette"},
    {"Bases", "bases"},
    {"Contador de palavras", "wordcount"},
    {"Nota aleatória", "random"},
}};

// The window's fixed size on a screen of `screen`: at most 900 x 660, else 90 % by 85 %.
gui::Vec2 tamanho_configuracoes(gui::Vec2 screen);

// A feature switched: every `id` removed from `desligados`, then appended once when off.
void alternar_recurso(std::vector<std::string>& desligados, std::string_view id, bool ligado);

// The credit of the embedded emoji set, its version and repository as the build found them.
std::string credito_emojis(std::string_view versao, std::string_view repositorio);

// ---------------------------------------------------------------------------------------------
// [SECTION] Preference pages

inline constexpr std::array<Opcao, 3> MODOS_DE_EXCLUSAO{{
    {"system", "Lixeira do sistema"},
    {"vault", "Pasta .trash do cofre"},
    {"permanent", "Excluir de vez"},
}};
inline constexpr std::array<Opcao, 3> LOCAIS_DAS_NOTAS{{
    {"root", "Raiz do cofre"},
    {"current", "Pasta do arquivo atual"},
    {"folder", "Pasta escolhida"},
}};

// The interface's zoom factors in the order the row adds them, right to left.
inline constexpr std::array<float, 6> ZOOMS{1.5f, 1.25f, 1.1f, 1.0f, 0.9f, 0.8f};
// "150%": the factor times 100 in single precision, without decimals.
std::string rotulo_zoom(float fator);
// Whether the zoom is that factor's, within a hundredth.
bool zoom_escolhido(float zoom, float fator);

// Sliders and text rows change at every frame of a drag or at every key: the save waits this
// long after the last change, and so does the one after a colour change.
inline constexpr double ATRASO_DA_GRAVACAO = 0.4;

// ---------------------------------------------------------------------------------------------
// [SECTION] Colour editors

// One colour an editor offers: its key and what the user sees.
struct Elemento {
    std::string_view chave;
    std::string_view rotulo;
};
// The roles of source colouring, in the order of `realce::Cores`.
inline constexpr std::array<Elemento, 10> PAPEIS{{
    {"titulo", "Título"},
    {"texto", "Texto"},
    {"negrito", "Negrito"},
    {"italico", "Itálico"},
    {"codigo", "Código"},
    {"marcacao", "Marcações"},
    {"link", "Links"},
    {"tag", "Tags"},
    {"frontmatter", "Propriedades"},
    {"comentario", "Comentários"},
}};
// The note's title and the six heading levels.
inline constexpr std::array<Elemento, 7> ELEMENTOS_DOS_TITULOS{{
    {"titulo", "Título da nota"},
    {"h1", "Título 1 (#)"},
    {"h2", "Título 2 (##)"},
    {"h3", "Título 3 (###)"},
    {"h4", "Título 4 (####)"},
    {"h5", "Título 5 (#####)"},
    {"h6", "Título 6 (######)"},
}};

// The source shown in the preview of "Modo código": one run of every role.
inline constexpr std::string_view AMOSTRA_DE_CODIGO =
    "---\nstatus: ativo\n---\n# Título\nTexto com **negrito**, *itálico* e `código`.\n"
    "> [!note] Marcações\n[[Link]] #tag %%comentário%%";

// What an editor shows, kept in the toolkit's memory while the process runs, never saved.
struct VistaDeCores {
    std::optional<bool> escuro;  // the variant edited; none: the one the program shows
    std::size_t elemento = 0;
    bool armado = false;  // "Restaurar tudo" waits for its confirming click
    bool operator==(const VistaDeCores&) const = default;
};
inline constexpr gui::Id ID_VISTA_CODIGO = gui::Id::make("ui_modals.cores.codigo");
inline constexpr gui::Id ID_VISTA_TITULOS = gui::Id::make("ui_modals.cores.titulos");

// The view under `id`, (none, 0, off) when there is none, its element held to `ultimo`.
VistaDeCores ler_vista(gui::Context& ctx, gui::Id id, std::size_t ultimo);
void gravar_vista(gui::Context& ctx, gui::Id id, const VistaDeCores& vista);

// A role's colour picked for a preset and variant: kept as its colour text, unless it is the
// preset's own, which removes the override (and the variant's key with its last one).
void ajusta_codigo(realce::Ajustes& ajustes, std::string_view modelo, bool escuro,
                   std::string_view papel, realce::Color cor);

}  // namespace ui_modals
