// The vault window's frame: its geometry, fills, ribbon, side panel frames with the left panel's
// bottom strip, splitters and the terminal's place; and the toasts over every window kind.
#include <algorithm>
#include <array>
#include <string>

#include "app.h"
#include "gui/core/layout_frame.h"
#include "gui/text/text.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/widgets.h"
#include "ui_chrome.h"

namespace ui_chrome {

namespace {

// Divides the window into rectangles and draws its frame from them. App::ui_workspace takes the
// panels' state from App::paineis, has regioes turn it into one Regioes, and hands that result to
// the fills, panels, ribbon, terminal and splitters, so they agree on the edges within a frame. A
// drag goes the other way: the pointer's position becomes a width or height through the largura_
// and altura_ functions and is stored in App, to be read by the next call of regioes. Toasts are
// drawn apart from this, in an area placed on the screen.
constexpr float RIBBON = 44;
constexpr float TITULO = 40;
constexpr float STATUS = 27;
// Width left to the centre when the terminal on the right is dragged wider. The drags of the left
// and right panels don't consult it.
constexpr float CENTRO_MINIMO = 260;
constexpr float TOAST_LARGURA = 320;
constexpr float TOAST_INTERVALO = 4;
// Taken from the screen's top-right corner, so the stack's right edge lies 14 inside the screen
// and its top 52 down.
constexpr gui::Vec2 TOAST_DESLOCAMENTO{-14, 52};

// Edges kept in order: a right edge never left of its left edge, a bottom never above its top.
gui::Rect caixa(float esquerda, float topo, float direita, float base) {
    // With a left edge of 300 and a right edge of 260 the box is empty at x = 300, not 40 wide
    // backwards.
    return {{esquerda, topo}, {std::max(direita, esquerda), std::max(base, topo)}};
}

using app::Cmd;
using icons::Icon;
// The order here is the order down the ribbon. The last field is compared with the names of the
// plugins turned off; an empty one keeps its button shown.
constexpr std::array<BotaoRibbon, 8> RIBBON_BOTOES{{
    {"Abrir alternador rápido (Ctrl+O)", Cmd::QuickSwitcher, Icon::FileSearch, "switcher"},
    {"Abrir visão em grafo (Ctrl+G)", Cmd::GraphView, Icon::Fork, "graph"},
    {"Criar novo canvas", Cmd::CreateCanvas, Icon::Boards, "canvas"},
    {"Abrir nota diária de hoje", Cmd::DailyNote, Icon::Calendar, "daily"},
    {"Inserir modelo", Cmd::InsertTemplate, Icon::Copy, "templates"},
    {"Mostrar ou esconder o terminal (Ctrl+J)", Cmd::ToggleTerminal, Icon::Terminal, ""},
    {"Abrir paleta de comandos (Ctrl+P)", Cmd::CommandPalette, Icon::Keyboard, "palette"},
    {"Criar nova base", Cmd::CreateBase, Icon::BoxList, "bases"},
}};

}  // namespace

// Fills the widths first, then the heights, then the boxes, because each step reads fields of g
// set before it.
Regioes regioes(gui::Rect janela, const Paineis& paineis) {
    const float L = janela.min.x, T = janela.min.y, R = janela.max.x, B = janela.max.y;
    const float W = R - L;
    Regioes g;
    g.janela = janela;
    g.ribbon_largura = paineis.show_ribbon ? RIBBON : 0;
    // The cap applies to the shown width only: a stored 500 shows as 400 in a window 1000 wide and
    // is back at 500 once the window is 1250 wide.
    g.esquerda_largura = paineis.left_open ? std::min(paineis.left_width, 0.4f * W) : 0;
    g.terminal_na_direita = paineis.right_open && paineis.terminal_visivel &&
                            paineis.terminal_posicao == ui_terminal::PosicaoTerminal::Direita &&
                            paineis.terminal_na_vista;
    if (g.terminal_na_direita) {
        // Reads the window, ribbon and left panel widths out of the half-filled g, so those must
        // be set before this call.
        g.direita_largura =
            ui_terminal::largura_terminal_com(paineis.terminal_largura, largura_para_o_terminal(g));
    } else if (paineis.right_open) {
        // The floor wins over the share of the window: at a width of 500 the cap gives 175 and the
        // panel still takes 220.
        g.direita_largura = std::max(std::min(paineis.right_width, 0.35f * W), 220.0f);
    }
    g.conteudo_topo = T + TITULO;
    g.conteudo_base = paineis.show_status_bar ? B - STATUS : B;
    if (paineis.terminal_visivel &&
        paineis.terminal_posicao == ui_terminal::PosicaoTerminal::Embaixo) {
        g.terminal_altura =
            ui_terminal::altura_embaixo(paineis.terminal_altura, g.conteudo_base - g.conteudo_topo);
    }
    const float Y = g.conteudo_topo, D = g.conteudo_base, h = g.terminal_altura;
    const float r = g.ribbon_largura, l = g.esquerda_largura, p = g.direita_largura;
    g.titulo = caixa(L, T, R, Y);
    g.ribbon = caixa(L, Y, L + r, B);
    g.esquerda = caixa(L + r, Y, L + r + l, B);
    g.direita = caixa(R - p, Y, R, B);
    // Without a terminal below, the centre runs to the window's bottom like the side columns. With
    // one it stops at the terminal's top, and the terminal ends above the status bar: in a window
    // 800 high with the bar shown and h = 200, the centre ends at 573 and the terminal at 773.
    g.centro = caixa(L + r + l, Y, R - p, h > 0 ? D - h : B);
    g.terminal_abaixo = h > 0 ? caixa(L + r + l, D - h, R - p, D) : gui::Rect{};
    return g;
}

// The room that the centre and a terminal on the right share.
float largura_para_o_terminal(const Regioes& regioes) {
    return regioes.janela.width() - regioes.ribbon_largura - regioes.esquerda_largura;
}

// With the window at 0 and a ribbon of 44, a pointer at 350 gives 306. The result is a stored
// width, which regioes may still show narrower.
float largura_esquerda_arrastada(const Regioes& regioes, float x) {
    return std::clamp(x - regioes.janela.min.x - regioes.ribbon_largura, 200.0f, 600.0f);
}

float largura_direita_arrastada(const Regioes& regioes, float x) {
    return std::clamp(regioes.janela.max.x - x, 220.0f, 600.0f);
}

float largura_terminal_arrastada(const Regioes& regioes, float x) {
    // With 1000 to share the terminal can reach 740. With 400 the rest would be 140, so the limit
    // rises to 240: the terminal's minimum goes before the centre's.
    const float m = std::max(largura_para_o_terminal(regioes) - CENTRO_MINIMO, 240.0f);
    return std::min(std::clamp(regioes.janela.max.x - x, 240.0f, 900.0f), m);
}

float altura_terminal_arrastada(const Regioes& regioes, float y) {
    // Measured from the content's bottom, so the status bar's height isn't counted as terminal.
    return std::clamp(regioes.conteudo_base - y, 120.0f, 900.0f);
}

std::span<const BotaoRibbon> botoes_do_ribbon() {
    return RIBBON_BOTOES;
}

// Places the centres of the buttons whose plugin is on. A place keeps the button's index in the
// full table, since App::ui_workspace uses it both to find the button and to form its id;
// numbering only the shown ones would pair places with the wrong commands.
std::vector<LugarRibbon> lugares_do_ribbon(const Regioes& regioes,
                                           std::span<const std::string> plugins_off) {
    std::vector<LugarRibbon> lugares;
    if (regioes.ribbon_largura <= 0) return lugares;
    const float x = regioes.janela.min.x + RIBBON / 2;
    float y = regioes.conteudo_topo + 21;
    for (std::size_t i = 0; i < RIBBON_BOTOES.size(); ++i) {
        const std::string_view recurso = RIBBON_BOTOES[i].recurso;
        if (!recurso.empty() && std::ranges::find(plugins_off, recurso) != plugins_off.end())
            continue;
        lugares.push_back({i, {x, y}});
        // Reached only for a placed button, so a hidden one leaves no gap: the centres stay 32
        // apart.
        y += 32;
    }
    return lugares;
}

void toasts(gui::Context& ctx, gui::Color fundo, std::span<const Toast> lista) {
    const gui::Rect tela = ctx.screen();
    gui::show_area(ctx, ID_TOASTS,
                   {.order = gui::Order::Tooltip,
                    .position = gui::Vec2{tela.max.x, tela.min.y} + TOAST_DESLOCAMENTO,
                    .pivot = {1, 0},
                    .interactable = false},
                   [&](gui::Ui& ui) {
                       gui::Frame moldura = gui::Frame::popup(ui.style());
                       moldura.fill = fundo;
                       const float x = ui.max_rect().min.x;
                       float y = ui.max_rect().min.y;
                       for (const Toast& t : lista) {
                           const gui::Rect feito =
                               moldura.show_at(ui, {x, y}, [&](gui::Ui& dentro) {
                                   dentro.set_max_width(TOAST_LARGURA);
                                   gui::label(dentro, t.texto, {.wrap = true});
                               });
                           // The next toast starts from the height this one really took, so a text
                           // that wraps pushes the later ones down.
                           y = feito.max.y + TOAST_INTERVALO;
                       }
                   });
}

// Gives the pointer's x while the handle is dragged and nothing otherwise; turning it into a width
// and storing it is the caller's work. The name becomes the handle's id, so two splitters in the
// same window need different names.
std::optional<float> splitter(gui::Ui& ui, float x, float topo, float base, std::string_view nome) {
    const gui::Rect alca = caixa(x - 3, topo, x + 3, base);
    const gui::Response response = ui.interact(alca, gui::Id::make(nome), gui::Sense::draggable());
    if (response.hovered || response.dragged)
        ui.ctx().set_cursor(gui::CursorShape::ResizeHorizontal);
    if (!response.dragged || !response.interact_pointer_pos) return std::nullopt;
    return response.interact_pointer_pos->x;
}

}  // namespace ui_chrome

namespace app {

namespace {

constexpr float FAIXA_INFERIOR = ui_chrome::FAIXA_DO_PAINEL;

void linha(const gui::Painter& painter, gui::Vec2 a, gui::Vec2 b, gui::Color cor) {
    painter.line_segment(a, b, gui::Stroke{1, cor});
}

}  // namespace

// A copy of the values that the geometry depends on, so that regioes can work without the App.
ui_chrome::Paineis App::paineis() const {
    const config::Settings& s = config.settings;
    return {.show_ribbon = s.show_ribbon,
            .show_status_bar = s.show_status_bar,
            .left_open = left_open,
            .right_open = right_open,
            .left_width = left_width,
            .right_width = right_width,
            .terminal_na_vista = right_view == RightPanel::TerminalDock,
            .terminal_visivel = terminal.visivel,
            .terminal_posicao = terminal.posicao,
            .terminal_largura = terminal.largura,
            .terminal_altura = terminal.altura};
}

namespace {

// The line over the strip, the vault button, help and settings.
void faixa_inferior(App& app, gui::Ui& ui, gui::Rect painel) {
    const float x0 = painel.min.x, x1 = painel.max.x, B = painel.max.y;
    const float S = B - FAIXA_INFERIOR, c = (S + B) / 2;
    const gui::Painter painter = ui.painter();
    linha(painter, {x0, S + 0.5f}, {x1, S + 0.5f}, app.palette.border);

    // Stops 74 short of the panel's right edge to leave room for the two icons centred 52 and 22
    // from it. In a very narrow panel the button shrinks to no width.
    const gui::Rect botao{{x0 + 12, S + 6}, {std::max(x1 - 74, x0 + 12), B - 6}};
    const gui::Response r =
        ui.interact(botao, gui::Id::make("vault-button"), gui::Sense::clickable());
    if (r.hovered) painter.rect_filled(botao, gui::Rounding::same(6), app.palette.hover_tint);
    icons::paint(painter, x0 + 24, c, 15, icons::Icon::ChevronsOutAlt, app.palette.text_muted);
    if (app.vault) {
        gui::TextEngine& engine = gui::text_engine(ui.ctx());
        const auto galley = engine.layout(gui::LayoutJob::single_section(
            app.vault->name(), gui::TextFormat::simple(theme::semi(13))));
        const float altura = galley->rect().height();
        // Clipped to the button, so a long vault name is cut off before the help icon.
        engine.paint(painter.with_clip(botao), *galley, {x0 + 40, c - altura / 2},
                     app.palette.text);
    }
    gui::tooltip_on_hover(ui, r, "Trocar de cofre");
    if (r.clicked) app.set_modal(modais::Vaults{});

    if (ui_chrome::icon_button(ui, app.palette, {x1 - 52, c}, icons::Icon::QuestionCircle,
                               "Ajuda (F1)", {"help"}, false)
            .clicked) {
        app.actions.push_back(acoes::Command{Cmd::OpenHelp});
    }
    if (ui_chrome::icon_button(ui, app.palette, {x1 - 22, c}, icons::Icon::Gear,
                               "Configurações (Ctrl+,)", {"settings"}, false)
            .clicked) {
        app.actions.push_back(acoes::Command{Cmd::OpenSettings});
    }
}

// The strip that resizes the terminal below the centre, its line and the terminal's body.
void terminal_abaixo(App& app, gui::Ui& ui, const ui_chrome::Regioes& g) {
    const float x0 = g.terminal_abaixo.min.x, x1 = g.terminal_abaixo.max.x;
    const float t = g.terminal_abaixo.min.y, D = g.conteudo_base;
    // Reaches 3 to each side of the terminal's top edge, so part of the handle lies over the
    // centre.
    const gui::Rect faixa{{x0, t - 3}, {x1, t + 3}};
    const gui::Response r =
        ui.interact(faixa, gui::Id::make("terminal-strip"), gui::Sense::draggable());
    if (r.hovered || r.dragged) ui.ctx().set_cursor(gui::CursorShape::ResizeVertical);
    linha(ui.painter(), {x0, t}, {x1, t}, app.palette.border);
    if (r.dragged && r.interact_pointer_pos) {
        // The boxes in g are already computed, so the new height shows from the next frame.
        app.terminal.altura = ui_chrome::altura_terminal_arrastada(g, r.interact_pointer_pos->y);
    }
    app.ui_terminal_corpo(ui, {{x0, std::min(t + 1, D)}, {x1, D}}, true);
}

void separadores(App& app, gui::Ui& ui, const ui_chrome::Regioes& g) {
    const gui::Painter painter = ui.painter();
    const float L = g.janela.min.x, R = g.janela.max.x;
    const float Y = g.conteudo_topo, B = g.janela.max.y;
    const float r = g.ribbon_largura, l = g.esquerda_largura, p = g.direita_largura;
    if (r > 0) linha(painter, {L + r - 0.5f, Y}, {L + r - 0.5f, B}, app.palette.border);
    if (app.left_open) {
        const float x = L + r + l;
        // Drawn just inside the left panel, and the right panel's line just inside the right one,
        // so neither takes a pixel column from the centre.
        linha(painter, {x - 0.5f, Y}, {x - 0.5f, B}, app.palette.border);
        if (const auto px = ui_chrome::splitter(ui, x, Y, B, "split-left")) {
            app.left_width = ui_chrome::largura_esquerda_arrastada(g, *px);
        }
    }
    if (app.right_open) {
        const float x = R - p;
        linha(painter, {x + 0.5f, Y}, {x + 0.5f, B}, app.palette.border);
        if (const auto px = ui_chrome::splitter(ui, x, Y, B, "split-right")) {
            // One handle serves two stored widths: which one it changes depends on what fills the
            // right side, so resizing the terminal leaves the other views' width alone.
            if (g.terminal_na_direita) {
                app.terminal.largura = ui_chrome::largura_terminal_arrastada(g, *px);
            } else {
                app.right_width = ui_chrome::largura_direita_arrastada(g, *px);
            }
        }
    }
}

}  // namespace

// The order of calls is the order of layers: fills come first, then the panels and the centre, and
// the splitters after them because half of each handle lies over a neighbour. The status bar comes
// last, over the bottom of the columns.
void App::ui_workspace(gui::Ui& ui) {
    const ui_chrome::Regioes g = ui_chrome::regioes(ui.max_rect(), paineis());
    const gui::Painter painter = ui.painter();
    painter.rect_filled(g.titulo, {}, palette.bg_title);
    painter.rect_filled(g.ribbon, {}, palette.bg_side);
    painter.rect_filled(g.centro, {}, palette.bg);
    // Registered ahead of the title bar's contents and the window controls, which are laid over
    // it.
    ui_chrome::drag_area(ui, g.titulo);

    if (left_open) {
        painter.rect_filled(g.esquerda, {}, palette.bg_side);
        ui_left_panel(ui, g.esquerda);
        faixa_inferior(*this, ui, g.esquerda);
    }
    if (right_open) {
        painter.rect_filled(g.direita, {}, palette.bg_side);
        if (right_view == RightPanel::TerminalDock) {
            // The terminal's body stops above the status bar, while the fill behind it goes on to
            // the window's bottom.
            ui_terminal_corpo(ui, {g.direita.min, {g.direita.max.x, g.conteudo_base}}, false);
        } else {
            ui_right_panel(ui, g.direita);
        }
    }
    for (const ui_chrome::LugarRibbon& lugar :
         ui_chrome::lugares_do_ribbon(g, config.settings.plugins_off)) {
        const ui_chrome::BotaoRibbon& botao = ui_chrome::botoes_do_ribbon()[lugar.indice];
        if (ui_chrome::icon_button(ui, palette, lugar.centro, botao.icon, botao.tooltip,
                                   {"ribbon", lugar.indice}, false)
                .clicked) {
            actions.push_back(acoes::Command{botao.cmd});
        }
    }
    ui_center(ui, g.centro);
    if (g.terminal_altura > 0) terminal_abaixo(*this, ui, g);
    ui_titlebar(ui, g);
    ui_chrome::window_controls(ui, palette, g.janela);
    separadores(*this, ui, g);
    if (config.settings.show_status_bar) ui_status_bar(ui, g);
}

void App::ui_toasts(gui::Context& ctx) {
    // Expired toasts go before the drawing, so one whose time equals the clock is no longer shown.
    std::erase_if(toasts, [&](const Toast& t) { return t.expira <= clock; });
    if (toasts.empty()) return;
    ui_chrome::toasts(ctx, palette.bg_side, toasts);
    // Brings another frame without any input, so that a toast can expire in an idle window. With
    // no toasts left the early return ends these requests.
    ctx.request_repaint_after(0.5);
}

}  // namespace app
