/*
 * Builds the right-click menu's lines from the selection context, moves through them by keys or
 * pointer, and draws the main popup with at most one submenu beside it. Lines are rebuilt from the
 * context on each key and each drawing, so MenuAberto carries only indexes, rectangles and timers
 * between frames. Keys pass from consome_teclas to tecla, which hands each one to the submenu or
 * the main list; desenhar then draws both and runs the close timer. Either path yields a Saida for
 * the caller to act on. CacheContexto spares recomputing the context that both paths ask for.
 */
#include "editor_menu.h"

#include <algorithm>
#include <array>
#include <utility>

#include "gui/core/context.h"
#include "gui/core/layout.h"
#include "theme.h"

namespace editor_menu {

namespace {

using editor_ops::Op;
using icons::Icon;

// A line that carries `acao`, disabled when `enabled` refuses `regra` here.
Linha linha_da_regra(std::string_view rotulo, std::string_view atalho, Icon icone, Acao acao,
                     const Op& regra, const editor_ops::Context& c) {
    // The action and the rule are separate because they can differ: a dialog line opens a dialog
    // but is allowed or refused as the operation named in `regra`. enabled() yields a reason when
    // it refuses and nothing when it allows. `motivo` and the labels are views, so the text behind
    // them must outlive the line.
    Linha linha{.acao = std::move(acao), .rotulo = rotulo, .atalho = atalho, .icone = icone};
    if (const std::optional<std::string_view> recusa = editor_ops::enabled(regra, c)) {
        linha.estado = EstadoLinha::Desabilitada;
        linha.motivo = *recusa;
    }
    return linha;
}

// An operation's line, disabled where the operation itself is refused.
Linha linha_op(std::string_view rotulo, std::string_view atalho, Icon icone, const Op& op,
               const editor_ops::Context& c) {
    return linha_da_regra(rotulo, atalho, icone, Acao(op), op, c);
}

// `regra` is only asked whether it is allowed here; choosing the line yields the dialog to open,
// not that operation.
Linha linha_dialogo(std::string_view rotulo, Icon icone, Dialogo dialogo, const Op& regra,
                    const editor_ops::Context& c) {
    return linha_da_regra(rotulo, {}, icone, Acao(Acao::Dialogo{dialogo}), regra, c);
}

// Left enabled and without an action, so the arrows can reach it while acao_habilitada returns
// nothing for it. Enter on it opens the submenu instead.
Linha cabecalho(std::string_view rotulo, Icon icone, Submenu submenu) {
    return {.rotulo = rotulo, .submenu = submenu, .icone = icone};
}

// Disabled with `motivo` when `desabilitada`.
Linha linha_se(bool desabilitada, std::string_view motivo, Linha linha) {
    if (desabilitada) {
        linha.estado = EstadoLinha::Desabilitada;
        linha.motivo = motivo;
    }
    return linha;
}

// `level` matters for headings, which pass 1 to 6; the other callers leave it at its default.
Op bloco(editor_ops::BlockKind kind, std::uint8_t level = 1) {
    return Op::SetBlock{kind, level};
}

// These two serve as rules for the link dialogs in both the main menu and the insert submenu. They
// are never put into a line's action.
const Op LINK_VAZIO = Op::Link{std::nullopt, ""};
const Op LINK_EXTERNO_VAZIO = Op::ExternalLink{std::nullopt, ""};

// The equation line takes its flag from the context's `multiline`, while the block equation in
// inserir always passes true, so the two can yield different actions for the same selection.
std::vector<Linha> formatar(const editor_ops::Context& c) {
    return {
        linha_op("Negrito", "Ctrl+B", Icon::Bold, Op::Bold{}, c),
        linha_op("Itálico", "Ctrl+I", Icon::Italic, Op::Italic{}, c),
        linha_op("Riscado", {}, Icon::Strike, Op::Strike{}, c),
        linha_op("Realce", {}, Icon::Marker, Op::Highlight{}, c),
        Linha::separador(),
        linha_op("Código", {}, Icon::Code, Op::InlineCode{}, c),
        linha_op("Equação", {}, Icon::Sigma, Op::Math{c.multiline}, c),
        linha_op("Comentário", "Ctrl+/", Icon::Comment, Op::Comment{}, c),
        Linha::separador(),
        linha_op("Limpar formatação", {}, Icon::Eraser, Op::ClearFormatting{}, c),
    };
}

std::vector<Linha> paragrafo(const editor_ops::Context& c) {
    using editor_ops::BlockKind;
    // Indexed by level minus one, so its size and the loop's upper bound must change together.
    static constexpr std::array<std::string_view, 6> TITULOS = {"Título 1", "Título 2", "Título 3",
                                                                "Título 4", "Título 5", "Título 6"};
    std::vector<Linha> linhas{
        linha_op("Texto normal", {}, Icon::Lines, bloco(BlockKind::Paragraph), c),
        Linha::separador(),
    };
    // Level 1 takes TITULOS[0] and level 6 takes TITULOS[5]. With the plain text line and a
    // separator ahead of them, the headings sit at indexes 2 to 7 of this submenu.
    for (std::uint8_t nivel = 1; nivel <= 6; ++nivel) {
        linhas.push_back(
            linha_op(TITULOS[nivel - 1], {}, Icon::Heading, bloco(BlockKind::Heading, nivel), c));
    }
    linhas.push_back(Linha::separador());
    linhas.push_back(linha_op("Citação", {}, Icon::Quote, bloco(BlockKind::Quote), c));
    linhas.push_back(
        linha_op("Bloco de código", {}, Icon::CodeBlock, bloco(BlockKind::CodeBlock), c));
    return linhas;
}

std::vector<Linha> inserir(const editor_ops::Context& c) {
    using editor_ops::BlockKind;
    return {
        linha_dialogo("Link", Icon::Link, Dialogo::Link, LINK_VAZIO, c),
        linha_dialogo("Link externo", Icon::LinkOut, Dialogo::LinkExterno, LINK_EXTERNO_VAZIO, c),
        linha_dialogo("Imagem", Icon::Image, Dialogo::Imagem, Op::Image{std::nullopt, ""}, c),
        Linha::separador(),
        linha_dialogo("Tabela", Icon::Table, Dialogo::Tabela, Op::InsertTable{2, 2}, c),
        linha_dialogo("Emoji", Icon::Smiley, Dialogo::Emoji, Op::InsertEmoji{""}, c),
        Linha::separador(),
        linha_op("Lista ordenada", {}, Icon::NumberedList, Op::OrderedList{}, c),
        linha_op("Lista não ordenada", {}, Icon::BulletList, Op::BulletList{}, c),
        linha_op("Checklist", "Ctrl+L", Icon::CheckSquare, Op::TaskList{}, c),
        Linha::separador(),
        linha_op("Citação", {}, Icon::Quote, bloco(BlockKind::Quote), c),
        linha_op("Bloco de código", {}, Icon::CodeBlock, bloco(BlockKind::CodeBlock), c),
        linha_op("Equação em bloco", {}, Icon::Sigma, Op::Math{true}, c),
        linha_op("Linha horizontal", {}, Icon::Rule, Op::Rule{}, c),
    };
}

// The next (or previous) navigable line after `atual`, round the ends; the first (or last)
// when nothing navigable is highlighted.
std::optional<std::size_t> move_destaque(std::span<const Linha> linhas,
                                         std::optional<std::size_t> atual, bool para_baixo) {
    const std::vector<std::size_t> nav = navegaveis(linhas);
    // Also protects the front() and modulo below, which need at least one entry.
    if (nav.empty()) return std::nullopt;
    // A highlighted line that has since become disabled is not found either, and is treated like
    // no highlight.
    const auto onde = atual ? std::ranges::find(nav, *atual) : nav.end();
    if (onde == nav.end()) return para_baixo ? nav.front() : nav.back();
    const std::size_t k = static_cast<std::size_t>(onde - nav.begin());
    // Adding the size before subtracting 1 keeps the unsigned sum from wrapping below zero. With
    // 10 entries, Up from k = 0 gives 9 % 10, the last one, and Down from k = 9 gives 10 % 10, the
    // first.
    return para_baixo ? nav[(k + 1) % nav.size()] : nav[(k + nav.size() - 1) % nav.size()];
}

std::optional<std::size_t> primeira_navegavel(std::span<const Linha> linhas) {
    const std::vector<std::size_t> nav = navegaveis(linhas);
    return nav.empty() ? std::nullopt : std::optional(nav.front());
}

// Leaves `destaque_sub` as it was, since abre_submenu computes it afresh before it is used again.
// The main highlight also stays, so the keys resume on the main list where they were.
void fecha_submenu(MenuAberto& menu) {
    menu.submenu.reset();
    menu.prazo.reset();
    menu.teclado_no_submenu = false;
}

// Does not decide who gets the arrow keys: a caller sets `teclado_no_submenu` itself, true from
// the keyboard and according to the click from the pointer. Clearing the deadline keeps a timer
// armed for the previous submenu from closing this one.
void abre_submenu(MenuAberto& menu, Submenu submenu, std::size_t cabecalho,
                  const editor_ops::Context& c) {
    menu.submenu = SubmenuAberto{submenu, cabecalho};
    menu.destaque_sub = primeira_navegavel(submenu_linhas(submenu, c));
    menu.prazo.reset();
}

// Needs an open submenu, because it dereferences `menu.submenu` unchecked; tecla makes sure of
// that before calling.
Saida tecla_no_submenu(MenuAberto& menu, const editor_ops::Context& c, Codigo codigo) {
    const std::vector<Linha> linhas = submenu_linhas(menu.submenu->submenu, c);
    switch (codigo) {
        case Codigo::Baixo:
        case Codigo::Cima:
            menu.destaque_sub = move_destaque(linhas, menu.destaque_sub, codigo == Codigo::Baixo);
            return Saida::Nada{};
        case Codigo::Direita:
            return Saida::Nada{};
        // Escape steps back one level here. Only a further Escape, handled by the main list,
        // dismisses the menu.
        case Codigo::Esquerda:
        case Codigo::Escape:
            fecha_submenu(menu);
            return Saida::Nada{};
        case Codigo::Enter:
            if (auto acao = acao_habilitada(linhas, true, menu.destaque_sub)) return *acao;
            return Saida::Nada{};
    }
    return Saida::Nada{};
}

Saida tecla_no_principal(MenuAberto& menu, const editor_ops::Context& c,
                         std::string_view selecionado, Codigo codigo) {
    // `destacada` points into this local list, so it must not outlive the call. The bounds check
    // covers a highlight the caller may have set beyond the list.
    const std::vector<Linha> linhas = principal_linhas(c, selecionado);
    const Linha* destacada =
        menu.destaque && *menu.destaque < linhas.size() ? &linhas[*menu.destaque] : nullptr;
    switch (codigo) {
        case Codigo::Baixo:
        case Codigo::Cima:
            // Moving along the main list leaves the header whose submenu was open, so that submenu
            // closes at once, without the pointer's delay.
            menu.destaque = move_destaque(linhas, menu.destaque, codigo == Codigo::Baixo);
            fecha_submenu(menu);
            return Saida::Nada{};
        // Right and Enter both open a header's submenu and move the keys into it. On an ordinary
        // line Right does nothing and Enter yields the action, if the line is enabled.
        case Codigo::Direita:
        case Codigo::Enter:
            if (destacada && destacada->submenu) {
                abre_submenu(menu, *destacada->submenu, *menu.destaque, c);
                menu.teclado_no_submenu = true;
                return Saida::Nada{};
            }
            if (codigo == Codigo::Enter) {
                if (auto acao = acao_habilitada(linhas, true, menu.destaque)) return *acao;
            }
            return Saida::Nada{};
        case Codigo::Esquerda:
            return Saida::Nada{};
        case Codigo::Escape:
            return Saida::Fechou{};
    }
    return Saida::Nada{};
}

const gui::Id ID_PRINCIPAL = gui::Id::make("menu do editor");

// Each submenu gets its own id from its number, so switching submenus does not reuse another's
// popup identity.
gui::Id id_do_submenu(Submenu submenu) {
    return gui::Id::make("submenu do editor").with(static_cast<int>(submenu));
}

void pinta_icone(const gui::Painter& painter, std::span<const Linha> linhas,
                 const gui::MenuIcon& icone) {
    // The chevron is tested first because it is drawn in addition to a line's own icon and has no
    // entry in `linhas`.
    const Icon qual = icone.chevron ? Icon::ChevronRight : linhas[icone.line].icone;
    icons::paint(painter, icone.center.x, icone.center.y, icone.size, qual, icone.color);
}

// Emits exactly one entry per line, separators included, so an index reported by the gui is also
// valid in `linhas`. pinta_icone and coluna rely on this.
std::vector<gui::MenuLine> linhas_do_menu(std::span<const Linha> linhas) {
    std::vector<gui::MenuLine> out;
    out.reserve(linhas.size());
    for (const Linha& l : linhas) {
        if (l.estado == EstadoLinha::Separador) {
            out.push_back(gui::MenuLine::separator_line());
            continue;
        }
        out.push_back({.label = l.rotulo,
                       .shortcut = l.atalho,
                       .reason = l.motivo,
                       .enabled = l.habilitada(),
                       .submenu = l.submenu.has_value()});
    }
    return out;
}

// Step 6 of a frame: the pointer over the header or the open submenu keeps it; 0.3 s after
// the pointer left both it closes.
void temporizador(gui::Context& ctx, MenuAberto& menu, double agora) {
    // With no submenu there is nothing to time, and a stale flag would arm the timer as soon as
    // the next one opened.
    if (!menu.submenu) {
        menu.ponteiro_dentro = false;
        menu.prazo.reset();
        return;
    }
    const std::optional<gui::Vec2> p = ctx.pointer().hover;
    const auto dentro = [&](const std::optional<gui::Rect>& r) {
        return p && r && r->contains(*p);
    };
    // Both rectangles were refreshed by desenhar just before this call. Coming back inside before
    // the deadline cancels it, and the next exit starts a full delay.
    if (dentro(menu.ret_cabecalho) || dentro(menu.ret_submenu)) {
        menu.prazo.reset();
        menu.ponteiro_dentro = true;
        return;
    }
    // Arms only on the first frame outside after one inside, since the flag is cleared below;
    // later frames do not push the deadline back. A submenu opened by keyboard with the pointer
    // elsewhere is therefore never timed out. Leaving at 10.0 sets 10.3; a frame at 10.1 asks for
    // a repaint in 0.2 s.
    if (!menu.prazo && menu.ponteiro_dentro) menu.prazo = agora + ATRASO_DO_SUBMENU;
    if (menu.prazo && agora >= *menu.prazo) {
        fecha_submenu(menu);
        menu.ret_submenu.reset();
    } else if (menu.prazo) {
        // Without this request the closing would have to wait for some other event to cause a
        // frame.
        ctx.request_repaint_after(*menu.prazo - agora);
    }
    menu.ponteiro_dentro = false;
}

}  // namespace

// [SECTION] Lines

std::vector<Linha> principal_linhas(const editor_ops::Context& c, std::string_view selecionado) {
    // Cut and copy each own a copy of the text, because `selecionado` is only a view and the
    // action may outlast it.
    const std::string texto(selecionado);
    // The rule for both paste lines; their actions carry only the mode, not the pasted text.
    const Op colar = Op::Paste{""};
    // Lines are disabled, never left out, so the indexes stay fixed whatever the context: headers
    // at 3, 4 and 5, select all at 11. The highlight and the open submenu's header index stay
    // meaningful across rebuilds because of that.
    return {
        linha_dialogo("Adicionar link", Icon::Link, Dialogo::Link, LINK_VAZIO, c),
        linha_dialogo("Adicionar link externo", Icon::LinkOut, Dialogo::LinkExterno,
                      LINK_EXTERNO_VAZIO, c),
        Linha::separador(),
        cabecalho("Formatar", Icon::Bold, Submenu::Formatar),
        cabecalho("Parágrafo", Icon::Heading, Submenu::Paragrafo),
        cabecalho("Inserir", Icon::Plus, Submenu::Inserir),
        Linha::separador(),
        linha_da_regra("Cortar", "Ctrl+X", Icon::Scissors, Acao::Cortar{texto}, Op::Cut{}, c),
        linha_se(!c.has_selection, MSG_SELECIONE_PARA_COPIAR,
                 {.acao = Acao::Copiar{texto},
                  .rotulo = "Copiar",
                  .atalho = "Ctrl+C",
                  .icone = Icon::Copy}),
        linha_da_regra("Colar", "Ctrl+V", Icon::Clipboard, Acao::Colar{ModoColar::Normal}, colar,
                       c),
        linha_da_regra("Colar como texto simples", {}, Icon::ClipboardText,
                       Acao::Colar{ModoColar::TextoSimples}, colar, c),
        linha_se(c.empty_text, MSG_DOCUMENTO_VAZIO,
                 {.acao = Acao::SelecionarTudo{},
                  .rotulo = "Selecionar tudo",
                  .atalho = "Ctrl+A",
                  .icone = Icon::SelectAll}),
    };
}

std::vector<Linha> submenu_linhas(Submenu submenu, const editor_ops::Context& c) {
    switch (submenu) {
        case Submenu::Formatar:
            return formatar(c);
        case Submenu::Paragrafo:
            return paragrafo(c);
        case Submenu::Inserir:
            return inserir(c);
    }
    // Reached only by a value outside the enumeration; an empty list then leaves the submenu
    // without a highlight.
    return {};
}

std::optional<Acao> acao_habilitada(std::span<const Linha> linhas, bool ativo,
                                    std::optional<std::size_t> i) {
    // Short-circuits in this order so the index is read only when present and in range.
    if (!ativo || !i || *i >= linhas.size()) return std::nullopt;
    const Linha& linha = linhas[*i];
    if (!linha.habilitada() || !linha.acao) return std::nullopt;
    return linha.acao;
}

// Indexes come out in ascending order, which move_destaque takes as the on-screen order.
std::vector<std::size_t> navegaveis(std::span<const Linha> linhas) {
    std::vector<std::size_t> nav;
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        if (linhas[i].navegavel()) nav.push_back(i);
    }
    return nav;
}

// [SECTION] Keys

std::vector<Codigo> consome_teclas(gui::Context& ctx) {
    // The order of this table, not the order of the presses, decides the order of the codes. Enter
    // and Down pressed within one frame give Down then Enter, so Enter acts on the line the arrow
    // reached.
    static constexpr std::array<std::pair<gui::Key, Codigo>, 6> TECLAS = {{
        {gui::Key::ArrowDown, Codigo::Baixo},
        {gui::Key::ArrowUp, Codigo::Cima},
        {gui::Key::ArrowRight, Codigo::Direita},
        {gui::Key::ArrowLeft, Codigo::Esquerda},
        {gui::Key::Enter, Codigo::Enter},
        {gui::Key::Escape, Codigo::Escape},
    }};
    gui::Events& events = ctx.input().events;
    std::vector<Codigo> codigos;
    for (const auto& [key, codigo] : TECLAS) {
        while (events.consume_key({}, key)) codigos.push_back(codigo);
    }
    // Must follow the loop above: it removes the remaining key events, and would take the menu's
    // own keys with them.
    events.take<gui::event::Copy, gui::event::Cut, gui::event::Paste, gui::event::Text,
                gui::event::Key>();
    return codigos;
}

Saida tecla(MenuAberto& menu, const editor_ops::Context& c, std::string_view selecionado,
            Codigo codigo) {
    // Keeps tecla_no_submenu from dereferencing an absent submenu if the flag was left set without
    // one.
    if (menu.teclado_no_submenu && !menu.submenu) menu.teclado_no_submenu = false;
    if (menu.teclado_no_submenu) return tecla_no_submenu(menu, c, codigo);
    return tecla_no_principal(menu, c, selecionado, codigo);
}

// [SECTION] Drawing

gui::MenuLook moldura(const theme::Palette& palette) {
    gui::MenuLook look;  // its sizes are the menu's: 252 wide, lines of 28, separators of 9
    look.fill = palette.window_bg;
    look.border = palette.border;
    look.hover = palette.hover_tint;
    look.strong = palette.active_tint;
    look.text = palette.text;
    look.secondary = palette.text_muted;
    look.faint = palette.text_faint;
    return look;
}

// The callbacks index `linhas` with the gui's line numbers, which works because the converted list
// keeps its positions.
gui::Rect coluna(gui::Ui& ui, const theme::Palette& palette, std::span<const Linha> linhas,
                 std::optional<std::size_t> destaque, std::optional<std::size_t> marcada,
                 AoDaLinha ao_da_linha) {
    const std::vector<gui::MenuLine> gui_linhas = linhas_do_menu(linhas);
    return gui::menu_column(
        ui, moldura(palette), gui_linhas, {.highlight = destaque, .marked = marcada},
        [&](const gui::Painter& painter, const gui::MenuIcon& icone) {
            pinta_icone(painter, linhas, icone);
        },
        [&](const gui::MenuLineResponse& r) {
            ao_da_linha(r.line, linhas[r.line], r.rect, r.clicked, r.hovered);
        });
}

Saida desenhar(gui::Ui& ui, const theme::Palette& palette, MenuAberto& menu,
               const editor_ops::Context& c, std::string_view selecionado, double agora) {
    gui::Context& ctx = ui.ctx();
    menu.desenhado_no_quadro = ctx.frame_number();
    const gui::Rect tela = ctx.screen();
    // The same look measures the popups and frames them, and coluna builds an equal one from the
    // same palette, so measured and drawn sizes agree.
    const gui::MenuLook look = moldura(palette);
    Saida saida = Saida::Nada{};

    // The main popup, placed from the menu's point.
    const std::vector<Linha> principal = principal_linhas(c, selecionado);
    const gui::Vec2 tamanho = gui::menu_size(look, linhas_do_menu(principal));
    const gui::Rect onde =
        gui::Rect::from_size(gui::place_menu(tela, menu.posicao, tamanho), tamanho);
    // Only one column shows a keyboard highlight at a time. The main one is hidden, not lost, so
    // it reappears on the header when Left closes the submenu.
    const std::optional<std::size_t> destaque =
        menu.teclado_no_submenu ? std::nullopt : menu.destaque;
    const std::optional<std::size_t> marcada =
        menu.submenu ? std::optional(menu.submenu->cabecalho) : std::nullopt;
    // The line callback changes `menu` and `saida`, which the code below reads. A submenu opened
    // by hovering is therefore drawn in this same frame, while its header's mark, taken above,
    // shows from the next one.
    menu.ret_principal = gui::menu_popup(ui, ID_PRINCIPAL, onde, look, [&](gui::Ui& dentro) {
        coluna(dentro, palette, principal, destaque, marcada,
               [&](std::size_t i, const Item& linha, gui::Rect rect, bool clicada, bool sob) {
                   if (linha.submenu) {
                       if (sob || clicada) {
                           menu.destaque = i;
                           // Reopening the same submenu on every hovered frame would reset its
                           // highlight to the first line.
                           if (!menu.submenu || menu.submenu->submenu != *linha.submenu) {
                               abre_submenu(menu, *linha.submenu, i, c);
                           }
                           menu.prazo.reset();
                           // A click moves the arrow keys into the submenu; mere hovering over the
                           // header brings them back to the main list, even if they were in the
                           // submenu.
                           menu.teclado_no_submenu = clicada;
                       }
                       // Comes after the opening above so that a header opened just now already
                       // supplies the rectangle its submenu is placed against.
                       if (menu.submenu && menu.submenu->cabecalho == i) menu.ret_cabecalho = rect;
                       return;
                   }
                   // Takes the highlight and the keys back but leaves an open submenu in place;
                   // the timer closes it, which gives the pointer time to cross other lines on its
                   // way there.
                   if (sob && linha.habilitada()) {
                       menu.destaque = i;
                       menu.teclado_no_submenu = false;
                   }
                   if (clicada && linha.habilitada() && linha.acao) saida = *linha.acao;
               });
    });

    // The open submenu beside its header.
    if (menu.submenu) {
        const std::vector<Linha> sub = submenu_linhas(menu.submenu->submenu, c);
        const gui::Vec2 tamanho_sub = gui::menu_size(look, linhas_do_menu(sub));
        // Falls back to the whole main popup when the header's rectangle has not been recorded.
        const gui::Rect cabecalho = menu.ret_cabecalho.value_or(*menu.ret_principal);
        const gui::Rect onde_sub = gui::Rect::from_size(
            gui::place_submenu(tela, cabecalho, tamanho_sub, look.margin), tamanho_sub);
        const std::optional<std::size_t> destaque_sub =
            menu.teclado_no_submenu ? menu.destaque_sub : std::nullopt;
        menu.ret_submenu = gui::menu_popup(
            ui, id_do_submenu(menu.submenu->submenu), onde_sub, look, {.above = ID_PRINCIPAL},
            [&](gui::Ui& dentro) {
                coluna(dentro, palette, sub, destaque_sub, std::nullopt,
                       [&](std::size_t i, const Item& linha, gui::Rect, bool clicada, bool sob) {
                           // Hovering an enabled line also gives the submenu the arrow keys, so
                           // they continue from the line under the pointer.
                           if (sob && linha.habilitada()) {
                               menu.destaque_sub = i;
                               menu.teclado_no_submenu = true;
                           }
                           if (clicada && linha.habilitada() && linha.acao) saida = *linha.acao;
                       });
            });
    } else {
        // Old rectangles would otherwise make the area of a closed submenu count as part of the
        // menu in the outside-press test.
        menu.ret_submenu.reset();
        menu.ret_cabecalho.reset();
    }

    // Runs after both popups so that it judges the pointer against this frame's rectangles.
    temporizador(ctx, menu, agora);

    // Cleared before any return, so a first frame that yields an action still counts as the first.
    const bool primeiro = std::exchange(menu.primeiro_quadro, false);
    // An action wins over a dismissal when both would arise in one frame.
    if (!saida.is<Saida::Nada>()) return saida;
    std::vector<gui::Rect> dentro{*menu.ret_principal};
    if (menu.ret_submenu) dentro.push_back(*menu.ret_submenu);
    if (gui::pressed_outside_menu(ctx, dentro, primeiro)) return Saida::Fechou{};
    return saida;
}

// [SECTION] The selection context, kept

const editor_ops::Context& CacheContexto::de(std::string_view text, std::uint64_t stamp,
                                             std::size_t a, std::size_t b, bool read_only,
                                             bool source,
                                             std::optional<platform::TextChange> change,
                                             const std::vector<markdown::Table>* tables) {
    // The text itself is not compared, so a changed text must come with a new stamp. On a hit
    // `change` and `tables` are ignored. The returned reference is to the kept value, which the
    // next miss overwrites.
    const Chave chave{stamp, a, b, read_only, source};
    if (chave_ == chave) return valor_;
    const std::pair<std::uint64_t, bool> lidos{stamp, source};
    // Separate from the key above: moving the selection alone recomputes the context but keeps the
    // blocks.
    if (blocos_de_ != lidos) {
        // The partial read is valid only from the very text the change starts at, in the same
        // source mode. With blocks from stamp 7 and a change whose `before` is 7, they are
        // updated; had they come from stamp 6, the whole text would be read.
        if (change && blocos_de_ && blocos_de_->second == source &&
            change->before == blocos_de_->first) {
            blocos_.read_again(text, *change);
        } else {
            blocos_.read(text, source);
        }
        blocos_de_ = lidos;
    }
    // Declared out here because the span passed to context() may point into it. A non-null
    // `tables` is used as given, even when empty.
    std::vector<markdown::Table> read;
    if (!tables && text.find('|') != std::string_view::npos) read = markdown::tables(text);
    // as_const makes both branches a span of const tables, which the conditional needs to have a
    // single type.
    valor_ = blocos_.context(text, tables ? std::span(*tables) : std::span(std::as_const(read)), a,
                             b, read_only);
    // Stored after the value, so if computing the context throws, the old key still matches the
    // old value.
    chave_ = chave;
    ++calculos_;
    return valor_;
}

}  // namespace editor_menu
