// The editor's context menu: the actions it and the formatting toolbar name (an editing
// operation, or cut, copy, paste, select all, or an insert dialog), the lines of its main menu
// and its three submenus with the rules that disable them, the open menu's state, its keys and
// its drawing. The menu's state is its caller's (the body editor or the read-only preview),
// which feeds it the frame's keys, then draws it, and turns each result into an application
// action.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "editor_ops.h"
#include "gui/core/function_ref.h"
#include "gui/core/geometry.h"
#include "gui/widgets/menu.h"
#include "icons.h"

namespace gui {
class Context;
class Ui;
}  // namespace gui
namespace theme {
struct Palette;
}

namespace editor_menu {

enum class ModoColar : std::uint8_t { Normal = 0, TextoSimples = 1 };
enum class Dialogo : std::uint8_t { Link = 0, LinkExterno = 1, Imagem = 2, Tabela = 3, Emoji = 4 };

namespace acoes {
struct Cortar {
    std::string texto;  // the selected text
    bool operator==(const Cortar&) const = default;
};
struct Copiar {
    std::string texto;  // the selected text
    bool operator==(const Copiar&) const = default;
};
struct Colar {
    ModoColar modo = ModoColar::Normal;
    bool operator==(const Colar&) const = default;
};
struct SelecionarTudo {
    bool operator==(const SelecionarTudo&) const = default;
};
struct AbrirDialogo {
    Dialogo dialogo = Dialogo::Link;
    bool operator==(const AbrirDialogo&) const = default;
};
}  // namespace acoes

// One editor action. Its number is the operation's own for an operation (0 to 22), then 23 cut,
// 24 copy, 25 paste, 26 select all and 27 an insert dialog.
struct Acao : std::variant<editor_ops::Op, acoes::Cortar, acoes::Copiar, acoes::Colar,
                           acoes::SelecionarTudo, acoes::AbrirDialogo> {
    using Op = editor_ops::Op;
    using Cortar = acoes::Cortar;
    using Copiar = acoes::Copiar;
    using Colar = acoes::Colar;
    using SelecionarTudo = acoes::SelecionarTudo;
    using Dialogo = acoes::AbrirDialogo;
    using variant::variant;

    template <class Kind>
    bool is() const {
        return std::holds_alternative<Kind>(*this);
    }
    std::size_t numero() const {
        if (const auto* op = std::get_if<Op>(this)) return op->number();
        return editor_ops::OP_COUNT - 1 + index();
    }
};

// [SECTION] Lines

namespace saidas {
struct Nada {
    bool operator==(const Nada&) const = default;
};
struct Fechou {
    bool operator==(const Fechou&) const = default;
};
}  // namespace saidas

// What the menu yields in one frame: an action (0 to 27), nothing (28: it stays open) or its
// dismissal (29).
struct Saida : std::variant<Acao, saidas::Nada, saidas::Fechou> {
    using Nada = saidas::Nada;
    using Fechou = saidas::Fechou;
    using variant::variant;
    Saida() : variant(Nada{}) {}

    template <class Kind>
    bool is() const {
        return std::holds_alternative<Kind>(*this);
    }
    std::size_t numero() const {
        if (const auto* acao = std::get_if<Acao>(this)) return acao->numero();
        return 27 + index();
    }
};

enum class EstadoLinha : std::uint8_t { Habilitada, Desabilitada, Separador };

// The submenus, by number.
enum class Submenu : std::uint8_t { Formatar = 0, Paragrafo = 1, Inserir = 2 };

// One line of a menu. A submenu header has no action.
struct Linha {
    EstadoLinha estado = EstadoLinha::Habilitada;
    std::string_view motivo;  // a disabled line's reason, a whole sentence
    std::optional<Acao> acao;
    std::string_view rotulo;
    std::string_view atalho;  // shown only; empty for none
    std::optional<Submenu> submenu;
    icons::Icon icone = icons::Icon::File;

    static Linha separador() { return {.estado = EstadoLinha::Separador}; }
    bool habilitada() const { return estado == EstadoLinha::Habilitada; }
    // Reached with the arrow keys: an enabled line or a submenu header.
    bool navegavel() const {
        return estado != EstadoLinha::Separador && (habilitada() || submenu.has_value());
    }
};
// A line as the drawing callbacks get it.
using Item = Linha;

inline constexpr std::string_view MSG_SELECIONE_PARA_COPIAR = "Selecione o texto para copiar.";
inline constexpr std::string_view MSG_DOCUMENTO_VAZIO = "O documento está vazio.";

// The 12 lines of the main menu for the selection context and the selected text.
std::vector<Linha> principal_linhas(const editor_ops::Context& c, std::string_view selecionado);
std::vector<Linha> submenu_linhas(Submenu submenu, const editor_ops::Context& c);
// The line's action when `ativo`, `i` lies in the list and the line is enabled with an action.
std::optional<Acao> acao_habilitada(std::span<const Linha> linhas, bool ativo,
                                    std::optional<std::size_t> i);
std::vector<std::size_t> navegaveis(std::span<const Linha> linhas);

// [SECTION] The open menu

struct SubmenuAberto {
    Submenu submenu = Submenu::Formatar;
    std::size_t cabecalho = 0;  // its header's index in the main list
    bool operator==(const SubmenuAberto&) const = default;
};

struct MenuAberto {
    std::optional<std::size_t> destaque;      // in the main list
    std::optional<std::size_t> destaque_sub;  // in the open submenu
    std::optional<double> prazo;              // the armed close timer's deadline (app clock)
    std::optional<SubmenuAberto> submenu;
    gui::Vec2 posicao;                                                   // where it was opened
    std::optional<gui::Rect> ret_principal, ret_submenu, ret_cabecalho;  // as last drawn
    bool teclado_no_submenu = false;        // the arrow keys act on the submenu
    bool primeiro_quadro = true;            // cleared by the first drawing
    bool ponteiro_dentro = false;           // the pointer was over the header or the submenu
    std::uint64_t desenhado_no_quadro = 0;  // the context's frame that drew it last
    std::optional<gui::Id> vista;           // the view it opened in; none: whichever draws it

    static MenuAberto em(gui::Vec2 posicao, std::optional<gui::Id> vista = std::nullopt) {
        return {.posicao = posicao, .vista = vista};
    }
};

// [SECTION] Keys

enum class Codigo : std::uint8_t {
    Baixo = 0,
    Cima = 1,
    Direita = 2,
    Esquerda = 3,
    Enter = 4,
    Escape = 5
};

// Takes the menu's keys (presses without modifiers) out of the frame's input, every Down first,
// then Up, Right, Left, Enter and Escape; then every copy, cut, paste, text and key event, so
// that nothing typed while the menu is open reaches the text.
std::vector<Codigo> consome_teclas(gui::Context& ctx);
// One key on the open menu; its lists are built from the context first.
Saida tecla(MenuAberto& menu, const editor_ops::Context& c, std::string_view selecionado,
            Codigo codigo);

// [SECTION] Drawing

// The popups' frame, sizes and colours from the palette.
gui::MenuLook moldura(const theme::Palette& palette);

using AoDaLinha = gui::FunctionRef<void(std::size_t i, const Item& linha, gui::Rect rect,
                                        bool clicada, bool sob_o_ponteiro)>;
// One column of lines in `ui`, the keyboard highlight and the open submenu's header (`marcada`)
// shown; `ao_da_linha` hears of every line that is not a separator.
gui::Rect coluna(gui::Ui& ui, const theme::Palette& palette, std::span<const Linha> linhas,
                 std::optional<std::size_t> destaque, std::optional<std::size_t> marcada,
                 AoDaLinha ao_da_linha);

inline constexpr double ATRASO_DO_SUBMENU = 0.3;  // seconds before a left submenu closes

// The menu and its open submenu for this frame at `agora` (app clock), with the pointer.
Saida desenhar(gui::Ui& ui, const theme::Palette& palette, MenuAberto& menu,
               const editor_ops::Context& c, std::string_view selecionado, double agora);

// [SECTION] The selection context, kept

// `editor_ops::context` of the last text (by its stamp), selection and flags asked for: the menu
// asks for it for every key and again to draw, over a text that rarely changed.
class CacheContexto {
public:
    // The context of the selection [a, b] of `text` (of stamp `stamp`), kept while they stay.
    // The text's blocks are kept too: read again around `change` (how `text` differs from the
    // text of `change->before`) when that is the text they were read from; and `tables`, the
    // tables read from `text`, spare reading them (a text without a pipe holds none).
    const editor_ops::Context& de(std::string_view text, std::uint64_t stamp, std::size_t a,
                                  std::size_t b, bool read_only, bool source,
                                  std::optional<platform::TextChange> change = std::nullopt,
                                  const std::vector<markdown::Table>* tables = nullptr);
    std::uint64_t calculos() const { return calculos_; }
    // The stamp of the text the blocks were read from.
    std::optional<std::uint64_t> stamp_dos_blocos() const {
        return blocos_de_ ? std::optional(blocos_de_->first) : std::nullopt;
    }

private:
    editor_ops::ProtectedBlocks blocos_;
    std::optional<std::pair<std::uint64_t, bool>> blocos_de_;
    struct Chave {
        std::uint64_t stamp = 0;
        std::size_t a = 0, b = 0;
        bool read_only = false, source = false;
        bool operator==(const Chave&) const = default;
    };
    std::optional<Chave> chave_;
    editor_ops::Context valor_;
    std::uint64_t calculos_ = 0;
};

}  // namespace editor_menu
