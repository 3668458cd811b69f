// The window frame's own pieces: the small icon button shared by the frame and the views, the
// drag area and window buttons of the borderless window, and the starter screen that a vault
// window shows while no vault is open.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "editor_menu.h"
#include "favoritos.h"
#include "gui/core/context.h"
#include "gui/core/function_ref.h"
#include "gui/core/layout.h"
#include "gui/text/text.h"
#include "icons.h"
#include "markdown.h"
#include "platform/text_change.h"
#include "theme.h"
#include "ui_terminal.h"

namespace app {
enum class Cmd : std::uint8_t;
}

namespace gui {
class TextEngine;
}

namespace ui_chrome {

// What makes an icon button's id unique in the window: a text, a pair of texts (a vault's
// buttons keyed by its path) or a text with an index (rows and repeated tools).
class ChaveBotao {
public:
    ChaveBotao(std::string_view texto) : id_(gui::Id::make("icon-button", texto)) {}
    ChaveBotao(std::string_view texto, std::string_view outro)
        : id_(gui::Id::make("icon-button", texto, outro)) {}
    ChaveBotao(std::string_view texto, std::size_t indice)
        : id_(gui::Id::make("icon-button", texto, indice)) {}
    gui::Id id() const { return id_; }

private:
    gui::Id id_;
};

inline constexpr gui::Vec2 ICON_BUTTON_SIZE{28, 26};
// The resize edges' width inside the window's border.
inline constexpr float RESIZE_BAND = 4;

// A built-in icon in a 28 x 26 box centred on `centre`; takes no room in the region's layout.
// `ativo` is the caller's on or open state; an empty tooltip shows none.
gui::Response icon_button(gui::Ui& ui, const theme::Palette& palette, gui::Vec2 centre,
                          icons::Icon icon, std::string_view tooltip, const ChaveBotao& chave,
                          bool ativo);

// The region that moves the window; a double click maximises or restores it. Registered before
// the strip's other widgets, which then take the pointer first.
void drag_area(gui::Ui& ui, gui::Rect rect);

struct ControlColours {
    gui::Color hover;
    gui::Color icon;
    gui::Color close_hover;
    gui::Color close_icon_hovered;
};

// Minimise, maximise or restore, and close, at the right end of `strip`, each box 44 points wide
// and as high as the strip, under ids salted with `id`. Minimising and maximising happen here;
// the close click is returned, as each window closes its own way.
bool window_buttons(gui::Ui& ui, gui::Rect strip, std::string_view id,
                    const ControlColours& colours);

// The vault window's and the starter's buttons, at the right end of a 40-point strip along the
// top of `rect`; closing asks the system to close the window.
void window_controls(gui::Ui& ui, const theme::Palette& palette, gui::Rect rect);

// The width of the starter's left column for a window `largura` wide.
float largura_da_coluna(float largura);
// The logo's height and its gap below the window band, for a main area `altura` high.
float altura_do_logo(float altura);
float folga_do_logo(float altura);
// The width of the starter's choices in a main area `largura` wide, grown where the widest text
// beside its button (`texto` wide, the button `botao` wide) needs more, as far as the area allows.
float largura_das_escolhas(float largura, float texto = 0, float botao = 110);
// The width of the starter's choice buttons: 110, or what the widest of their labels needs in the
// button text style with the button's padding, so that every label fits its button.
float largura_do_botao(gui::Ui& ui, std::span<const std::string_view> rotulos);

// One line of text laid out in `font`, its point `pivot` (0 to 1 on each axis) at `ancora`;
// returns where it went.
gui::Rect texto(gui::Ui& ui, std::string_view palavras, gui::FontId font, gui::Color cor,
                gui::Vec2 ancora, gui::Vec2 pivot);

// ---- Toasts

struct Toast {
    std::string texto;
    double expira = 0;  // the clock at which it goes
};

inline constexpr gui::Id ID_TOASTS = gui::Id::make("toasts");

// The toasts in list order, stacked from the window's top-right corner below the title bar, over
// everything and taking no input; each a menu frame filled with `fundo`.
void toasts(gui::Context& ctx, gui::Color fundo, std::span<const Toast> lista);

// ---- The vault window's frame

// What the frame's geometry reads besides the window: preferences, the panel state and the
// terminal's.
struct Paineis {
    bool show_ribbon = true;
    bool show_status_bar = true;
    bool left_open = true;
    bool right_open = false;
    float left_width = 299;
    float right_width = 302;
    bool terminal_na_vista = false;  // the right panel's view is the terminal
    bool terminal_visivel = false;
    ui_terminal::PosicaoTerminal terminal_posicao = ui_terminal::PosicaoTerminal::Direita;
    float terminal_largura = ui_terminal::LARGURA_INICIAL;
    float terminal_altura = ui_terminal::ALTURA_INICIAL;
};

// The frame's rectangles for one frame. No rectangle is ever inverted: in a window too small
// for its panels a right edge stops at its left edge and a bottom at its top.
struct Regioes {
    float ribbon_largura = 0;    // r
    float esquerda_largura = 0;  // l
    float direita_largura = 0;   // p
    float conteudo_topo = 0;     // Y, the title bar's bottom
    float conteudo_base = 0;     // D, above the status bar when it shows
    float terminal_altura = 0;   // h; 0 without a terminal below the centre
    // The right panel shows the open terminal at `Direita`: its width is the terminal's.
    bool terminal_na_direita = false;
    gui::Rect janela, titulo, ribbon, esquerda, direita, centro, terminal_abaixo;
};

Regioes regioes(gui::Rect janela, const Paineis& paineis);

// The width left to the terminal at `Direita` beside the ribbon and the left panel.
float largura_para_o_terminal(const Regioes& regioes);

// The sizes a drag writes, from the pointer's position.
float largura_esquerda_arrastada(const Regioes& regioes, float x);
float largura_direita_arrastada(const Regioes& regioes, float x);
float largura_terminal_arrastada(const Regioes& regioes, float x);
float altura_terminal_arrastada(const Regioes& regioes, float y);

// One button of the ribbon, in its table's order.
struct BotaoRibbon {
    std::string_view tooltip;
    app::Cmd cmd;
    icons::Icon icon;
    std::string_view recurso;  // the feature id that `plugins_off` may list
};
std::span<const BotaoRibbon> botoes_do_ribbon();

// A shown ribbon button: its index in the table and its centre.
struct LugarRibbon {
    std::size_t indice;
    gui::Vec2 centro;
};
// The buttons left by the switched-off features, one under the other without gaps; none
// without the ribbon.
std::vector<LugarRibbon> lugares_do_ribbon(const Regioes& regioes,
                                           std::span<const std::string> plugins_off);

// A vertical drag handle 6 points wide centred on `x`, from `topo` to `base`; draws nothing.
// The pointer's x while it is dragged.
std::optional<float> splitter(gui::Ui& ui, float x, float topo, float base, std::string_view nome);

// ---- The title bar

// Where the title bar's pieces stand in one frame, from the regions and the panels' flags as
// they were laid out.
struct BarraDeTitulo {
    float inicio = 0;            // E, where the tab strip starts
    float fim = 0;               // V, where it ends
    float toggle_direito = 0;    // a, the right toggle's centre
    float largura_aba = 0;       // w, of every tab
    std::size_t abas = 0;        // n
    std::size_t desenhadas = 0;  // the tabs drawn, from the first; the rest are in the list
    float nova_aba = 0;          // the new-tab button's centre
};
BarraDeTitulo barra_de_titulo(const Regioes& regioes, bool left_open, bool right_open,
                              std::size_t abas);

// The centre of the left panel's mode button `indice` (0 to 2). Without the ribbon they stand
// where the ribbon would leave them, clear of the left toggle.
float centro_do_modo(const Regioes& regioes, std::size_t indice);

// The spacing of the right panel's `n` view buttons in a panel `p` wide.
float passo_das_vistas(float p, std::size_t n);

// The index a tab dragged from the strip lands at when released at `x`.
std::size_t indice_de_queda(float x, const BarraDeTitulo& barra);

// What a tab shows, as offsets from its left edge.
struct EstadoAba {
    bool ativa = false;
    bool sob_ponteiro = false;
    bool fixada = false;
    int nota = 2;  // as `Tab::note_reading`: 0 a note being edited, 1 one being read, 2 no note
};
struct FormaDaAba {
    bool fechar = false;  // the close button shows
    bool pino = false;
    float conteudo = 0;    // d
    float espaco = 0;      // q, the room for the content
    float fim_titulo = 0;  // e
    float icone = 0;       // s, where the pin's successor starts
    float titulo = 0;      // t
};
FormaDaAba forma_da_aba(float largura, const EstadoAba& estado);

// The tab list's pop-up, opened and closed by its button.
inline constexpr gui::Id ID_LISTA_DE_ABAS = gui::Id::make("tab-list-popup");

// A tab's line in the tab list: a note's caption with its mode, "{} (view)" or "{} (edit)"
// (`nota` as `Tab::note_reading`), any other tab's as it is.
std::string texto_na_lista(std::string_view titulo, int nota);

// ---- The centre pane

inline constexpr float ALTURA_DO_CABECALHO = 40;

// The centre rectangle divided for one frame: the header row and the body of the active tab,
// up to `xr`, and the side note's half beyond `split` while one is shown.
struct Centro {
    float xr = 0;
    float cy = 0;  // the header's centre line, two points above its middle
    gui::Rect cabecalho, corpo;
    std::optional<float> split;  // only with a side note
};
Centro centro(gui::Rect area, bool com_nota_lateral);

// The side note's places in the half right of `split`.
struct NotaLateral {
    gui::Vec2 titulo;          // the title's centre
    float largura_titulo = 0;  // at most, before it is shortened with "…"
    gui::Vec2 abrir, fechar;   // the buttons' centres
    gui::Rect conteudo;        // the region of the scroll area
    float largura = 0;         // of the body's column inside it
    float x_linha = 0;         // the separator's
};
NotaLateral nota_lateral(gui::Rect area, float split);

// The header's fixed places for a row from `x0` to `xr` whose top is `y0`.
struct Cabecalho {
    gui::Rect voltar, avancar;               // the history boxes
    gui::Vec2 leitura, codigo, mais_opcoes;  // the toggles' and the menu button's centres
    gui::Rect trilha;                        // the breadcrumb's clip
};
Cabecalho cabecalho(float x0, float y0, float xr);

// How much of a toolbar of `n` buttons the header holds between x0 + 76 and xr - 102: no
// toolbar (0 buttons) without room for one slot; with fewer slots than buttons the last slot
// is the overflow button.
struct VagasDaBarra {
    std::size_t botoes = 0;
    bool transborda = false;
    bool operator==(const VagasDaBarra&) const = default;
};
VagasDaBarra vagas_da_barra(float x0, float xr, std::size_t n);

// A note's two toggles for its tab's reading and source flags: the reading toggle's icon and
// tooltip, and whether the source toggle shows active (never while reading) with its tooltip.
struct Alternadores {
    icons::Icon leitura;
    std::string_view dica_leitura;
    bool codigo_ativo = false;
    std::string_view dica_codigo;
    bool operator==(const Alternadores&) const = default;
};
Alternadores alternadores(bool reading, bool source);

// A file's breadcrumb: its path's segments, the last one the file's shown name.
std::vector<std::string_view> segmentos_da_trilha(std::string_view path);

// The views of a file by its extension (in any letter case).
enum class VistaDoArquivo { Nota, Canvas, Base, Outro };
VistaDoArquivo vista_do_arquivo(std::string_view path);

inline constexpr gui::Id ID_MENU_DO_ARQUIVO = gui::Id::make("file-menu");
inline constexpr std::string_view ARQUIVO_SUMIDO = "O arquivo não existe mais.";

// One button of the new-tab page, in its table's order.
struct EntradaNovaAba {
    icons::Icon icon;
    std::string_view rotulo;
    std::string_view atalho;  // a label only; empty for none
    app::Cmd cmd;
    std::string_view recurso;  // the feature id that `plugins_off` may list; empty for none
};
std::span<const EntradaNovaAba> entradas_da_nova_aba();
// The entries left by the switched-off features, in order, as indices into the table.
std::vector<std::size_t> entradas_ligadas(std::span<const std::string> plugins_off);
// The width of the new-tab buttons on a body `corpo` wide: 240, or as wide as the widest of the
// entries `ligadas` needs to show its label and its chip side by side, while the body has room.
float largura_da_nova_aba(gui::TextEngine& engine, std::span<const std::size_t> ligadas,
                          float corpo);
// Button `i` of `n`: `largura` wide centred on the body, the column lifted 7 points above its
// middle.
gui::Rect botao_da_nova_aba(gui::Rect corpo, std::size_t n, std::size_t i, float largura = 240);
inline constexpr gui::Color BORDA_DA_PILULA_ESCURA = gui::Color::rgb(0x34, 0x34, 0x34);

// The text shown when a file of the vault cannot be: "{} não pode ser exibido aqui.".
std::string nao_exibivel(std::string_view path);

// The other-file view's copy of a text document for the text-edit widget, which works on a
// string of its own, and its layout: the copy is taken again only when the path or the
// document's stamp changes, and the widget, which asks for its text's layout every frame, gets
// the kept one while the copy, the font, the width and the scale stay, so an unchanged frame
// neither copies nor hashes nor compares the text.
class TextoLido {
public:
    std::string& de(std::string_view path, std::uint64_t stamp, std::string_view texto);
    // `texto` laid out in `fonte` wrapped at `largura`; kept only when it is the copy itself.
    gui::GalleyRef layout(gui::Context& ctx, std::string_view texto, gui::FontId fonte,
                          float largura);

private:
    struct Disposto {
        gui::GalleyRef galley;
        gui::FontId fonte;
        float largura = 0;
        float escala = 0;  // pixels per point
    };
    std::string path_;
    std::uint64_t stamp_ = 0;
    std::string texto_;
    std::optional<Disposto> disposto_;
};

// ---- The side panels' contents

// Where the left panel's bottom strip starts above the panel's bottom edge.
inline constexpr float FAIXA_DO_PAINEL = 43;
// The right panel's content stops this far above the window's bottom, clear of the status bar.
inline constexpr float FOLGA_DA_BARRA = 30;

// The name a new favourites group is offered: "Novo grupo" while no group bears it, else
// "Novo grupo 2", "Novo grupo 3", ... the first that none bears, compared in any ASCII case.
std::string nome_do_grupo_novo(std::span<const favoritos::Grupo> grupos);

// ---- The status bar

enum class TipoDoItem : std::uint8_t { Simples, Modo, LinksInversos, Propriedades };

struct ItemDaBarra {
    std::string texto;                 // empty for an icon
    std::optional<icons::Icon> icone;  // an icon item
    TipoDoItem tipo = TipoDoItem::Simples;
    float largura = 0;
    bool operator==(const ItemDaBarra&) const = default;
};

inline constexpr float ALTURA_DA_BARRA = 27;
inline constexpr float LARGURA_DO_ICONE = 16;
inline constexpr float TAMANHO_DO_TEXTO_DA_BARRA = 12;
inline constexpr std::size_t MAX_ITENS_DA_BARRA = 6;
inline constexpr gui::Id ID_BARRA_DE_STATUS = gui::Id::make("status-bar");

struct Contagem {
    std::size_t caracteres = 0;  // Unicode scalar values
    std::size_t palavras = 0;
    bool operator==(const Contagem&) const = default;
};
// The counts of a note's body, or of the selection instead when, trimmed, it is not empty and
// stays on one line.
Contagem contar(std::string_view corpo, std::string_view selecao);
// The selection's counts when it counts instead of the body.
std::optional<Contagem> contagem_da_selecao(std::string_view selecao);

std::string texto_de_caracteres(std::size_t n);
std::string texto_de_palavras(std::size_t n);
std::string texto_de_propriedades(std::size_t n);
std::string texto_de_links_inversos(std::size_t n);
// The save state's tooltip.
std::string_view texto_do_salvamento(bool pendente);
// The mode item's icon for a tab's flags: reading, else source, else the live editor.
icons::Icon icone_do_modo(bool reading, bool source);

// The box of items of these widths in the window's bottom-right corner.
gui::Rect caixa_da_barra(gui::Rect janela, std::span<const ItemDaBarra> itens);
// How many of the items, from the first, keep the box right of `limite` (the left panel's edge):
// the last ones give way first; the save state always stays.
std::size_t itens_que_cabem(gui::Rect janela, std::span<const ItemDaBarra> itens, float limite);
// Item `i`'s right edge `e` and its active area: the items stand from the right, 16 apart.
struct LugarDoItem {
    float direita = 0;
    gui::Rect area;
};
LugarDoItem lugar_do_item(gui::Rect janela, std::span<const ItemDaBarra> itens, std::size_t i);

// The status bar's items kept by what they depend on: the counts by the note, its document's
// stamp, the count switch and the selection that may count; the texts and their widths by the
// counts, the mode, the numbers and the scale. An unchanged frame splits, counts and measures
// nothing.
class ItensDaBarra {
public:
    struct Nota {
        std::string_view caminho;
        const std::string* texto = nullptr;  // the loaded document's; none when not loaded
        std::uint64_t stamp = 0, gen = 0;
        // How the text differs from the document's text of stamp `mudanca->before`, when known.
        const platform::TextChange* mudanca = nullptr;
        bool contar = true;        // "wordcount" is not switched off
        std::string_view selecao;  // the editor's selected text where it may count, else empty
        icons::Icon modo = icons::Icon::Pencil;
        std::size_t propriedades = 0;
        std::size_t links = 0;
    };
    using Medida = gui::FunctionRef<float(std::string_view)>;

    // The save-state icon alone without a note; else the note's items. `medir` gives a text's
    // width at the status bar's size.
    std::span<const ItemDaBarra> itens(const std::optional<Nota>& nota, float escala, Medida medir);
    // How many times a text was counted, for the tests of the memo.
    std::uint64_t contagens() const { return contagens_; }

private:
    struct ChaveDaContagem {
        std::string caminho;
        std::uint64_t stamp = 0, gen = 0;
        bool carregada = false;
        std::string selecao;
    };
    struct ChaveDosItens {
        std::optional<Contagem> contagem;
        icons::Icon modo = icons::Icon::Pencil;
        std::size_t propriedades = 0, links = 0;
        float escala = 0;
        bool operator==(const ChaveDosItens&) const = default;
    };
    // The body's counts, kept by blocks: after an edit only the blocks it touched are counted.
    struct ChaveDoCorpo {
        std::string caminho;
        std::uint64_t stamp = 0, gen = 0;
        std::size_t inicio = 0;  // where the body begins in the text
    };
    std::optional<Contagem> contagem_da(const Nota& nota);
    Contagem contagem_do_corpo(const Nota& nota);

    std::optional<ChaveDaContagem> chave_contagem_;
    Contagem contagem_;
    std::optional<ChaveDoCorpo> chave_corpo_;
    markdown::BlockCounts corpo_;
    std::optional<ChaveDosItens> chave_itens_;
    std::vector<ItemDaBarra> itens_;
    std::uint64_t contagens_ = 0;
};

// ---- The file menu and the formatting toolbar (ui_chrome_barra.cpp)

// One entry of the file menu; a dangerous one is drawn in the danger colour.
struct ItemArquivo {
    std::string_view rotulo;
    icons::Icon icon;
    app::Cmd cmd;
    bool perigo = false;
    bool operator==(const ItemArquivo&) const = default;
};
using GrupoArquivo = std::vector<ItemArquivo>;

// The file menu's groups, none empty: a note's (`nota`) six, any other file's four; `barra`,
// the preference `show_toolbar`, chooses the toolbar entry's label.
std::vector<GrupoArquivo> grupos_do_menu_arquivo(bool nota, bool barra);

// The file menu's height before the screen caps it: 28 a row, 9 a separator, 8 of frame.
float altura_do_menu_arquivo(std::span<const GrupoArquivo> grupos);

// What a toolbar button does: one operation, an insert dialog, or the headings' menu.
namespace gestos {
struct Titulos {
    bool operator==(const Titulos&) const = default;
};
}  // namespace gestos
using Gesto = std::variant<editor_ops::Op, editor_menu::Dialogo, gestos::Titulos>;

struct Botao {
    Gesto gesto;
    std::string_view rotulo;  // in menus
    std::string_view dica;
    icons::Icon icon;
};

inline constexpr std::size_t BOTOES_DA_BARRA = 14;
inline constexpr std::size_t BOTAO_DOS_TITULOS = 3;

// The fourteen buttons from the left, each index its slot and part of its id.
std::array<Botao, BOTOES_DA_BARRA> botoes_da_barra();

// The toolbar's state for one drawing: the editing context, or the refusal that disables every
// button.
using EstadoDosBotoes = std::variant<editor_ops::Context, std::string_view>;

// Why `op` cannot apply under `estado`; none when it can.
std::optional<std::string_view> habilitado(const editor_ops::Op& op, const EstadoDosBotoes& estado);
// Why `botao` is disabled: its operation's reason, or that of the operation its dialog or its
// menu stands for.
std::optional<std::string_view> status(const Botao& botao, const EstadoDosBotoes& estado);
// What choosing the gesture asks of the editor; none for the headings, which open their menu.
std::optional<editor_menu::Acao> acao_do_gesto(const Gesto& gesto);

// One row of a toolbar menu; `motivo` says why it is disabled.
struct ItemBarra {
    std::string rotulo;
    std::optional<std::string_view> motivo;
    editor_menu::Acao acao;
    icons::Icon icon;
};
// The headings' six levels, or the button itself as one row.
std::vector<ItemBarra> itens_do_botao(const Botao& botao, const EstadoDosBotoes& estado);

enum class MenuDaBarra : std::uint8_t { Nenhum, Titulos, Mais };

// The rows of a toolbar menu: the headings' six, or, for the overflow menu, those of every
// button from the first hidden one (`visiveis` show) to the last.
std::vector<ItemBarra> itens_do_menu(std::span<const Botao> botoes, MenuDaBarra menu,
                                     std::size_t visiveis, const EstadoDosBotoes& estado);

// A button's tooltip, followed by " · " and the reason when it is disabled.
std::string dica_do_botao(const Botao& botao, std::optional<std::string_view> motivo);

// The slots `vagas` split among `n` buttons: all of them when they fit, else one slot fewer
// and the overflow button in the last.
VagasDaBarra dividir_vagas(std::size_t vagas, std::size_t n);

// What the toolbar remembers between drawings, one per window: the menu open for that note in
// that tab; another note or tab finds it closed.
struct EstadoBarra {
    std::string nota;
    std::uint64_t aba = 0;
    MenuDaBarra menu = MenuDaBarra::Nenhum;
    std::uint64_t aberto_no_quadro = 0;  // the frame the menu opened in
};
// What became of an open toolbar menu in one frame: closed by a press outside it, or by the
// chosen row's action.
struct DesfechoDoMenu {
    bool fechado = false;
    std::optional<editor_menu::Acao> acao;
};

inline constexpr gui::Id ID_ESTADO_BARRA = gui::Id::make("barra-formatacao-estado");

// The toolbar's one editing context, kept while its key stays: the note, the tab, the buffer's
// stamp, the selection and the mode. `calculos` counts the contexts computed.
struct CacheCtx {
    std::string nota;
    std::uint64_t aba = 0;
    std::uint64_t stamp = 0;
    std::size_t inicio = 0, fim = 0;
    bool source = false;
    editor_ops::Context contexto;
    std::uint64_t calculos = 0;
    // The buffer's fenced blocks and front matter, kept across its edits, and the stamp and mode
    // of the text they were read from.
    editor_ops::ProtectedBlocks blocos;
    std::optional<std::pair<std::uint64_t, bool>> blocos_de;
};
inline constexpr gui::Id ID_CACHE_CTX = gui::Id::make("barra-formatacao-contexto");

// The refusals that disable the whole toolbar.
inline constexpr std::string_view BARRA_COM_DIALOGO = "Feche o diálogo aberto para usar a barra.";
inline constexpr std::string_view BARRA_LENDO = "Saia do modo de leitura para editar.";
inline constexpr std::string_view BARRA_COM_MENU = "Feche o menu de contexto para usar a barra.";
inline constexpr std::string_view BARRA_CARREGANDO = "O texto da nota ainda está carregando.";

}  // namespace ui_chrome
