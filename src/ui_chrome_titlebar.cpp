// The vault window's title bar: the panel toggles and mode buttons, the tab strip with its
// menus and the list of every tab, and the field that renames a tab's file in place.
//
// Index
//   [SECTION] Geometry      where the strip, its tabs and buttons stand, without a window
//   [SECTION] Captions      what a tab is called
//   [SECTION] The bar       the buttons on either side, the tabs, the tab list
//   [SECTION] Rename        the field over the active tab
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app.h"
#include "app_search_panel.h"
#include "app_tree_panel.h"
#include "gui/text/text.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/widgets.h"
#include "twemoji.h"
#include "ui_chrome.h"
#include "ui_panels.h"

// ---------------------------------------------------------------------------------------------
// [SECTION] Geometry

namespace ui_chrome {

namespace {

// Used by centro_do_modo in place of a ribbon width of zero.
constexpr float RIBBON = 44;
// Tabs stop shrinking here; those that then find no room are left out of the strip and stay
// reachable through the tab list.
constexpr float ABA_MINIMA = 36;
constexpr float ABA_MAXIMA = 200;

}  // namespace

// Works on the layout alone, so it needs no window. The room between `inicio` and `fim` is shared
// evenly among the tabs, within the two width limits. Example: a window from 0 to 1000 with both
// panels closed gives inicio 48, toggle 851 and fim 765, so 717 of room. Three tabs would get 239
// each and are held to 200, which puts the plus at 48 + 600 + 19 = 667.
BarraDeTitulo barra_de_titulo(const Regioes& regioes, bool left_open, bool right_open,
                              std::size_t abas) {
    const float L = regioes.janela.min.x, R = regioes.janela.max.x;
    BarraDeTitulo barra;
    // An empty tab list counts as one tab. That keeps the division below off zero and lets
    // indice_de_queda subtract one without wrapping round.
    barra.abas = std::max<std::size_t>(abas, 1);
    barra.inicio = left_open ? L + regioes.ribbon_largura + regioes.esquerda_largura + 18 : L + 48;
    barra.toggle_direito = right_open ? R - regioes.direita_largura - 31 : R - 149;
    // The 86 is room for two buttons: the plus, at most 19 past `fim` and so 67 before the toggle,
    // and the tab list's button, 32 before the toggle.
    barra.fim = barra.toggle_direito - 86;
    const float n = float(barra.abas);
    const float w = std::clamp((barra.fim - barra.inicio) / n, ABA_MINIMA, ABA_MAXIMA);
    barra.largura_aba = w;
    // A tab is drawn when at least half of it lies before `fim`; the slack also saves the last tab
    // from a rounding error when the tabs fill the room exactly. With 30 tabs in 717 of room, 23.9
    // each is raised to 36: the 20th ends at 768, within 765 + 18, while the 21st would end at 804
    // and is left out.
    while (barra.desenhadas < barra.abas &&
           barra.inicio + float(barra.desenhadas + 1) * w <= barra.fim + w / 2) {
        ++barra.desenhadas;
    }
    // Follows the last tab while the tabs fit, then stays at `fim`, so a crowded strip cannot push
    // it onto the tab list's button.
    barra.nova_aba = std::min(barra.inicio + n * w, barra.fim) + 19;
    return barra;
}

// With the window's left edge at 0 and a ribbon of 44, the three modes stand at 69, 106 and 143.
float centro_do_modo(const Regioes& regioes, std::size_t indice) {
    const float r = regioes.ribbon_largura > 0 ? regioes.ribbon_largura : RIBBON;
    return regioes.janela.min.x + r + 25 + 37 * float(indice);
}

// Spreads `n` buttons over a panel of width `p`. A width of 300 gives 148 / 5 = 29.6 for six
// buttons, and 148 / 4 = 37, held to 31, for five. Fewer than two need no step, and the early
// return avoids dividing by zero.
float passo_das_vistas(float p, std::size_t n) {
    if (n < 2) return 0;
    return std::clamp((p - 152) / float(n - 1), 22.0f, 31.0f);
}

// Turns the x where a drag ended into a tab index. With inicio 48, three tabs and a width of 200,
// x = 500 gives 2.26 and so index 2; anything further right also ends at 2.
std::size_t indice_de_queda(float x, const BarraDeTitulo& barra) {
    const float k = std::floor((x - barra.inicio) / barra.largura_aba);
    // Written as a negation so that NaN lands here as well as zero and negative values. Converting
    // a negative float to size_t below would be undefined.
    if (!(k > 0)) return 0;
    return std::min(std::size_t(k), barra.abas - 1);
}

// Lays out one tab from left to right as pin, mode icon, title and close button, all as offsets
// from the tab's left edge. An active, pinned tab 200 wide with a mode icon gets the pin at 9, the
// icon at 25, the title at 41 and the title's end at 180.
FormaDaAba forma_da_aba(float largura, const EstadoAba& estado) {
    const float w = largura;
    const float c0 = w >= 80 ? 9 : 4;
    FormaDaAba forma;
    // The active tab can be closed at any width. An inactive one must be hovered and wider than
    // 70, so that a click meant to select a narrow tab does not close it.
    forma.fechar = estado.ativa || (estado.sob_ponteiro && w > 70);
    forma.conteudo = !estado.ativa && w <= 70 ? 4 : c0;
    forma.espaco = forma.fechar ? w - 18 : w - 6;
    forma.fim_titulo = forma.fechar ? w - 20 : w - 6;
    const bool nota = estado.nota != 2;
    // The pin is the first thing given up: it needs 12 for itself, or 28 when the mode icon
    // follows. An active tab 36 wide with an icon has 18 of space and would need 32, so it shows
    // no pin and the icon moves to the left.
    forma.pino = estado.fixada && forma.espaco >= forma.conteudo + (nota ? 28 : 12);
    forma.icone = forma.pino ? forma.conteudo + 16 : forma.conteudo;
    forma.titulo = nota ? forma.icone + 16 : forma.icone;
    return forma;
}

std::string texto_na_lista(std::string_view titulo, int nota) {
    // The value 2 marks a tab without a mode, which gets no suffix; 1 reads as view and other
    // values as edit.
    if (nota == 2) return std::string(titulo);
    return fmt::format("{} ({})", titulo, nota == 1 ? "view" : "edit");
}

}  // namespace ui_chrome

namespace app {

// ---------------------------------------------------------------------------------------------
// [SECTION] Captions

std::string App::tab_title(std::size_t index) const {
    const View& view = tabs.at(index).view;
    if (const auto* file = std::get_if<FileView>(&view)) {
        constexpr bool FULL = false;
        return std::string(vault::display_name(file->path, FULL));
    }
    if (const auto* graph = std::get_if<Graph>(&view)) {
        // A graph with a centre is named after that note; the one without a centre has a fixed
        // name.
        if (graph->centre) return fmt::format("Grafo de {}", vault::stem(*graph->centre));
        return "Visão em grafo";
    }
    // Reached by whatever view is neither a file nor a graph.
    return "Nova aba";
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The bar

namespace {

using icons::Icon;

// Every button of the bar stands on this line below the window's top.
constexpr float LINHA_DOS_BOTOES = 20;
// Also used backwards: ui_campo_aba subtracts it from the tab's top to find the window's top
// again.
constexpr float TOPO_DA_ABA = 7;
constexpr float MEIO_DA_ABA = 22.5f;
constexpr float TITULO = 13;
constexpr float LINHA_DA_LISTA = 24;
constexpr float TITULO_DA_LISTA = 13.5f;
constexpr float LARGURA_DA_LISTA = 220;
// Centred 10 before the tab's right edge, it covers the last 18 to 2 points, which is why
// forma_da_aba ends the content at w - 18 when the button shows.
constexpr gui::Vec2 FECHAR_ABA{16, 16};
constexpr gui::Vec2 CAIXA_DE_DESTAQUE{34, 26};

const gui::Id ID_CAMPO_ABA = gui::Id::make("tab-rename");
const gui::Id ID_CAMPO_ABA_TEXTO = gui::Id::make("tab-rename-field");

struct BotaoModo {
    Icon icon;
    std::string_view tooltip;
};
// The order matters: botoes_da_esquerda casts the index straight to LeftPanel, so an entry may
// move only together with its enumerator.
constexpr std::array<BotaoModo, 3> MODOS{{
    {Icon::Folder, "Explorador de arquivos"},
    {Icon::Search, "Busca"},
    {Icon::Bookmark, "Favoritos"},
}};

struct BotaoVista {
    RightPanel vista;
    Icon icon;
    std::string_view tooltip;
};
// The terminal must stay last, because botoes_da_direita leaves it out by shortening the count by
// one. The other entries carry their own RightPanel value and may change places freely.
constexpr std::array<BotaoVista, 6> VISTAS{{
    {RightPanel::Backlinks, Icon::LinkIn, "Links inversos"},
    {RightPanel::OutgoingLinks, Icon::LinkOut, "Links de saída"},
    {RightPanel::Tags, Icon::Tag, "Etiquetas"},
    {RightPanel::Properties, Icon::Archive, "Todas as propriedades"},
    {RightPanel::Outline, Icon::Lines, "Estrutura"},
    {RightPanel::TerminalDock, Icon::Terminal, "Terminal (Ctrl+J)"},
}};

// Null for a tab that shows no file. The pointer leads into the tab's own view, so it must not be
// kept past a change to that tab or to the list.
const std::string* caminho_da_aba(const Tab& tab) {
    const auto* file = std::get_if<FileView>(&tab.view);
    return file ? &file->path : nullptr;
}

std::optional<std::size_t> aba(App& app, gui::Ui& ui, const ui_chrome::Regioes& regioes,
                               const ui_chrome::BarraDeTitulo& barra, std::size_t i);
void botoes_da_direita(App& app, gui::Ui& ui, const ui_chrome::Regioes& regioes,
                       const ui_chrome::BarraDeTitulo& barra);
void botoes_da_esquerda(App& app, gui::Ui& ui, const ui_chrome::Regioes& regioes);
void faixa_de_abas(App& app, gui::Ui& ui, const ui_chrome::Regioes& regioes,
                   const ui_chrome::BarraDeTitulo& barra);
void lista_de_abas(App& app, gui::Ui& ui);
void menu_da_aba(App& app, gui::Ui& ui, const gui::Response& aba, std::size_t i);
void mover_aba(App& app, std::size_t de, std::size_t para);
void titulo_da_aba(App& app, gui::Ui& ui, std::size_t i, gui::Rect clip, gui::Vec2 inicio,
                   gui::Color cor);

}  // namespace

// One BarraDeTitulo serves both the right-hand buttons and the strip, so they agree on where the
// room ends. Panel toggles and view choices change the app at once, while opening, closing and
// activating tabs only queue actions, which keeps the indices steady while the tabs are drawn.
void App::ui_titlebar(gui::Ui& ui, const ui_chrome::Regioes& regioes) {
    // The strip follows the panels as this frame laid them out; a toggle shows from the next.
    const ui_chrome::BarraDeTitulo barra =
        ui_chrome::barra_de_titulo(regioes, left_open, right_open, tabs.size());
    botoes_da_esquerda(*this, ui, regioes);
    botoes_da_direita(*this, ui, regioes, barra);
    faixa_de_abas(*this, ui, regioes, barra);
}

namespace {

void botoes_da_esquerda(App& app, gui::Ui& ui, const ui_chrome::Regioes& regioes) {
    const float L = regioes.janela.min.x, y = regioes.janela.min.y + LINHA_DOS_BOTOES;
    if (ui_chrome::icon_button(ui, app.palette, {L + 22, y}, Icon::SidebarLeft,
                               "Mostrar ou esconder a barra lateral", {"left-toggle"}, false)
            .clicked) {
        app.left_open = !app.left_open;
    }
    // Tests the value the toggle may just have changed, so on the opening click the modes are
    // drawn in the same frame, over a layout made while the panel was closed.
    if (!app.left_open) return;
    for (std::size_t i = 0; i < MODOS.size(); ++i) {
        const gui::Vec2 centro{ui_chrome::centro_do_modo(regioes, i), y};
        if (app.left_view == LeftPanel(i)) {
            // Painted before the button so that the icon lies on top of it.
            ui.painter().rect_filled(gui::Rect::from_center(centro, CAIXA_DE_DESTAQUE),
                                     gui::Rounding::same(5), app.palette.hover_fill);
        }
        if (!ui_chrome::icon_button(ui, app.palette, centro, MODOS[i].icon, MODOS[i].tooltip,
                                    {"left-panel", i}, false)
                 .clicked) {
            continue;
        }
        app.left_view = LeftPanel(i);
        // Set on each click of the search button, also when that panel is already showing.
        if (app.left_view == LeftPanel::Search) app.session->search->search_focus_request = true;
    }
}

void botoes_da_direita(App& app, gui::Ui& ui, const ui_chrome::Regioes& regioes,
                       const ui_chrome::BarraDeTitulo& barra) {
    const float y = regioes.janela.min.y + LINHA_DOS_BOTOES;
    if (app.right_open) {
        const float x_p = regioes.direita.min.x;
        // With the terminal docked at the bottom its button is dropped, and the five left are
        // spaced anew.
        const std::size_t n = app.terminal.posicao == ui_terminal::PosicaoTerminal::Embaixo
                                  ? VISTAS.size() - 1
                                  : VISTAS.size();
        const float s = ui_chrome::passo_das_vistas(regioes.direita_largura, n);
        for (std::size_t i = 0; i < n; ++i) {
            const BotaoVista& vista = VISTAS[i];
            if (ui_chrome::icon_button(ui, app.palette, {x_p + 20 + float(i) * s, y}, vista.icon,
                                       vista.tooltip, {"right-panel", i},
                                       app.right_view == vista.vista)
                    .clicked) {
                app.right_view = vista.vista;
            }
        }
    }
    const float a = barra.toggle_direito;
    if (ui_chrome::icon_button(ui, app.palette, {a, y}, Icon::SidebarRight,
                               "Mostrar ou esconder a barra direita", {"right-toggle"}, false)
            .clicked) {
        app.right_open = !app.right_open;
    }
    const gui::Response lista = ui_chrome::icon_button(
        ui, app.palette, {a - 32, y}, Icon::ChevronDown, "Lista de abas", {"tab-list"}, false);
    // Toggled before popup_for runs, so the list responds in the frame of the click.
    if (lista.clicked) gui::toggle_popup(ui.ctx(), ui_chrome::ID_LISTA_DE_ABAS);
    gui::popup_for(ui, ui_chrome::ID_LISTA_DE_ABAS, lista,
                   {.close = gui::PopupClose::OnAnyClick, .min_width = LARGURA_DA_LISTA},
                   [&](gui::Ui& dentro) { lista_de_abas(app, dentro); });
}

// Covers all tabs, also those the strip had no room for. A row is identified by the tab's id
// rather than its position, so its state stays with the tab when tabs move or close.
void lista_de_abas(App& app, gui::Ui& ui) {
    gui::Context& ctx = ui.ctx();
    for (std::size_t i = 0; i < app.tabs.size(); ++i) {
        const Tab& tab = app.tabs[i];
        const gui::Response linha =
            ui.allocate_response({ui.available_width(), LINHA_DA_LISTA}, gui::Sense::clickable(),
                                 gui::Id::make("tab-list-row", tab.id));
        const gui::Rect r = linha.rect;
        const bool ativa = i == app.active;
        if (ativa || linha.hovered) {
            ui.painter().rect_filled(r, gui::Rounding::same(6),
                                     ativa ? app.palette.active_tint : app.palette.hover_tint);
        }
        const std::string texto = ui_chrome::texto_na_lista(app.tab_title(i), tab.note_reading());
        const gui::Color cor = ativa || linha.hovered ? app.palette.text : app.palette.text_muted;
        // Leaves 8 on either side of the row; the floor of 10 keeps the width positive in a very
        // narrow popup.
        const twemoji::Nome nome = twemoji::nome(ctx, texto, gui::FontId{TITULO_DA_LISTA}, cor,
                                                 std::max(r.width() - 16, 10.0f));
        twemoji::pinta_nome(ui.painter().with_clip(r), ctx, nome, {.vertical = gui::Align::Center},
                            {r.min.x + 8, r.center().y}, cor, TITULO_DA_LISTA);
        if (linha.clicked) app.actions.push_back(acoes::ActivateTab{i});
    }
    gui::separator(ui, 6);
    // Keeps the active tab, unlike the entry in a tab's own menu, which keeps the tab that was
    // right-clicked.
    if (gui::menu_item(ui, "Fechar as outras abas").clicked) {
        app.actions.push_back(acoes::CloseOtherTabs{app.active});
    }
    if (gui::menu_item(ui, "Reabrir aba fechada").clicked) {
        app.actions.push_back(acoes::Command{Cmd::ReopenClosedTab});
    }
}

void faixa_de_abas(App& app, gui::Ui& ui, const ui_chrome::Regioes& regioes,
                   const ui_chrome::BarraDeTitulo& barra) {
    // The geometry counts an empty list as one tab, so the real count has to limit the loop.
    const std::size_t desenhadas = std::min(barra.desenhadas, app.tabs.size());
    // A rename is ended by its field, drawn with its tab; one whose tab was closed or lies past
    // the strip's end would otherwise hold the keyboard shortcuts back for good.
    if (app.rename_aba &&
        std::ranges::none_of(app.tabs.begin(), app.tabs.begin() + std::ptrdiff_t(desenhadas),
                             [&](const Tab& tab) { return tab.id == app.rename_aba->tab; })) {
        app.rename_aba.reset();
    }
    // A move is only noted while the tabs are drawn. Carried out inside the loop, it would shift
    // the indices of the tabs still to come.
    std::optional<std::pair<std::size_t, std::size_t>> movida;
    for (std::size_t i = 0; i < desenhadas; ++i) {
        if (const auto destino = aba(app, ui, regioes, barra, i)) movida = {{i, *destino}};
    }
    if (movida) mover_aba(app, movida->first, movida->second);
    const float y = regioes.janela.min.y + LINHA_DOS_BOTOES;
    if (ui_chrome::icon_button(ui, app.palette, {barra.nova_aba, y}, Icon::Plus,
                               "Nova aba (Ctrl+T)", {"new-tab"}, false)
            .clicked) {
        app.actions.push_back(acoes::Command{Cmd::NewTab});
    }
}

// The activation queued when the drag began would select a tab by its old index.
void mover_aba(App& app, std::size_t de, std::size_t para) {
    // `para` is the final index, since the tab is taken out before it goes back in. Moving 0 to 2
    // in A B C D leaves B C D and then gives B C A D. As `para` is at most the last index, it is
    // still a valid place in the shortened list.
    app.tabs.insert(para, app.tabs.take(de));
    app.active = para;
    remover_da_fila<acoes::ActivateTab>(app.actions);
}

// One tab of the strip; where it lands when its drag ended away from its place.
std::optional<std::size_t> aba(App& app, gui::Ui& ui, const ui_chrome::Regioes& regioes,
                               const ui_chrome::BarraDeTitulo& barra, std::size_t i) {
    gui::Context& ctx = ui.ctx();
    const gui::Painter painter = ui.painter();
    const float T = regioes.janela.min.y, w = barra.largura_aba;
    const float x = barra.inicio + float(i) * w, y_m = T + MEIO_DA_ABA;
    // The box reaches down to the content's top, so the active tab's fill runs into the page below
    // without a gap.
    const gui::Rect caixa{{x, T + TOPO_DA_ABA}, {x + w, regioes.conteudo_topo}};
    const Tab& tab = app.tabs[i];
    const std::uint64_t id = tab.id;
    // The id comes from the tab and not from its index, so hover and drag stay with the tab when
    // the order changes.
    const gui::Response r =
        ui.interact(caixa, gui::Id::make("tab", id), gui::Sense::click_and_drag());
    const gui::Rect caixa_fechar = gui::Rect::from_center({x + w - 10, y_m}, FECHAR_ABA);
    // The pointer on the close button is still over its tab, which keeps the button shown.
    const std::optional<gui::Vec2> ponteiro = ctx.pointer().hover;
    const bool sob_ponteiro = r.hovered || (ponteiro && caixa_fechar.contains(*ponteiro));
    const int nota = tab.note_reading();
    const bool ativa = i == app.active;
    const ui_chrome::FormaDaAba forma = ui_chrome::forma_da_aba(
        w, {.ativa = ativa, .sob_ponteiro = sob_ponteiro, .fixada = tab.pinned, .nota = nota});
    if (nota != 2) gui::tooltip_on_hover(ui, r, nota == 1 ? "Modo view" : "Modo edit");

    if (ativa) {
        // Only the upper corners are rounded; the lower edge stays flush with the content.
        painter.rect_filled(caixa, {.nw = 10, .ne = 10}, app.palette.bg);
    } else {
        if (sob_ponteiro) {
            painter.rect_filled({{x + 4, T + 11}, {x + w - 4, T + 36}}, gui::Rounding::same(6),
                                app.palette.hover_tint);
        }
        painter.line_segment({x + w, T + 14}, {x + w, T + 31}, {1, app.palette.text_faint});
    }
    // Edit mode is marked by an accent line along the tab's top, besides the pencil.
    if (nota == 0) {
        painter.rect_filled({{x + 8, T + 7}, {x + w - 8, T + 9}}, {}, app.palette.accent);
    }
    if (forma.pino) {
        icons::paint(painter, x + forma.conteudo + 6, y_m, 12, Icon::Pin, app.palette.accent);
    }
    const gui::Color cor_titulo = ativa ? app.palette.text : app.palette.text_muted;
    if (nota != 2) {
        icons::paint(painter, x + forma.icone + 6, y_m, 12, nota == 1 ? Icon::Book : Icon::Pencil,
                     nota == 1 ? cor_titulo : app.palette.accent);
    }
    // The field takes the place of the title. The call may clear app.rename_aba, which is why the
    // double click further down tests it again.
    if (app.rename_aba && app.rename_aba->tab == id) {
        app.ui_campo_aba(ui, i, caixa);
    } else {
        titulo_da_aba(app, ui, i, {{x, caixa.min.y}, {x + forma.fim_titulo, caixa.max.y}},
                      {x + forma.titulo, y_m}, cor_titulo);
    }

    bool fechou = false;
    // The button is sensed only when it is drawn, so a hidden one cannot catch a click.
    if (forma.fechar) {
        const gui::Response fechar =
            ui.interact(caixa_fechar, gui::Id::make("tab-close", id), gui::Sense::clickable());
        if (fechar.hovered) {
            painter.rect_filled(caixa_fechar, gui::Rounding::same(4), app.palette.hover_tint);
        }
        icons::paint(painter, caixa_fechar.center().x, y_m, 12, Icon::Cross, app.palette.text);
        fechou = fechar.clicked;
    }
    menu_da_aba(app, ui, r, i);
    // Returns before the activation and the drop are looked at, so a tab being closed is neither
    // selected nor moved. The middle button also closes narrow tabs that show no close button.
    if (fechou || r.middle_clicked) {
        app.actions.push_back(acoes::CloseTab{i});
        return std::nullopt;
    }
    // A drag selects its tab as soon as it starts; mover_aba discards that request if the tab ends
    // up elsewhere.
    if (r.clicked || r.drag_started) app.actions.push_back(acoes::ActivateTab{i});
    const std::string* caminho = caminho_da_aba(app.tabs[i]);
    // Only a tab with a file has a name to edit, and a rename already under way is not replaced.
    if (r.double_clicked && caminho && !app.rename_aba) {
        app.actions.push_back(acoes::RenameTab{*caminho, id});
    }
    // The drop counts once, in the frame the drag ends, and only if the pointer's position is
    // known.
    if (!r.drag_stopped || !r.interact_pointer_pos) return std::nullopt;
    const std::size_t destino = ui_chrome::indice_de_queda(r.interact_pointer_pos->x, barra);
    if (destino == i) return std::nullopt;
    return destino;
}

// The caption on one line from `inicio` (its left end, on its middle line), cut to the room
// before `clip`'s right edge, its emoji over it.
void titulo_da_aba(App& app, gui::Ui& ui, std::size_t i, gui::Rect clip, gui::Vec2 inicio,
                   gui::Color cor) {
    gui::Context& ctx = ui.ctx();
    // Tabs in view mode are set in italics.
    const bool lendo = app.tabs[i].note_reading() == 1;
    const gui::FontId fonte = lendo ? theme::italic(TITULO) : gui::FontId{TITULO};
    // On a very narrow tab the title can start after its end, as at 20 and 16 on an active tab 36
    // wide. The width is then raised from -4 to 10, and the clip keeps the text from showing.
    const twemoji::Nome nome =
        twemoji::nome(ctx, app.tab_title(i), fonte, cor, std::max(clip.max.x - inicio.x, 10.0f));
    twemoji::pinta_nome(ui.painter().with_clip(clip), ctx, nome, {.vertical = gui::Align::Center},
                        inicio, cor, TITULO);
}

// Runs for each tab drawn, but the entries come from the callback given to context_menu. Closing
// and opening are queued; the pin is flipped on the spot, since that leaves the order of the tabs
// alone.
void menu_da_aba(App& app, gui::Ui& ui, const gui::Response& aba, std::size_t i) {
    gui::context_menu(ui, aba, [&](gui::Ui& menu) {
        gui::Context& ctx = menu.ctx();
        // Draws the entry as well as testing it, so it must be called for each entry that should
        // appear.
        const auto escolhido = [&](std::string_view texto) {
            if (!gui::menu_item(menu, texto).clicked) return false;
            gui::close_popup(ctx);
            return true;
        };
        if (escolhido("Fechar")) app.actions.push_back(acoes::CloseTab{i});
        if (escolhido("Fechar as outras")) app.actions.push_back(acoes::CloseOtherTabs{i});
        if (escolhido(app.tabs[i].pinned ? "Soltar aba" : "Fixar aba"))
            app.tabs.edit(i).pinned = !app.tabs[i].pinned;
        const std::string* caminho = caminho_da_aba(app.tabs[i]);
        // The path is tested first, so a tab without a file does not get this entry at all.
        if (caminho && escolhido("Abrir ao lado"))
            app.actions.push_back(acoes::OpenSideNote{*caminho});
    });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Rename

void App::ui_campo_aba(gui::Ui& ui, std::size_t index, gui::Rect aba) {
    // Needs a rename under way, which aba checks before calling. The state is taken out at the
    // start, so each plain return ends the rename; it goes on only where it is put back, below.
    RenameAba rename = *std::exchange(rename_aba, std::nullopt);
    const Tab& tab = tabs[index];
    const std::string* caminho = caminho_da_aba(tab);
    // The rename is dropped if its tab is no longer active or now shows another file, as the typed
    // name belonged to the old path.
    if (index != active || tab.id != rename.tab || !caminho || *caminho != rename.path) return;
    gui::Context& ctx = ui.ctx();
    if (ctx.input().events.key_pressed(gui::Key::Escape)) return;

    const bool primeiro = std::exchange(rename.focus, false);
    const float T = aba.min.y - TOPO_DA_ABA;
    // At least 200 wide, so over a narrow tab the field reaches across its neighbours. It is drawn
    // in a foreground area of its own for that reason.
    const gui::Rect caixa =
        gui::Rect::from_size({aba.min.x + 6, T + 13}, {std::max(aba.width() - 12, 200.0f), 24});
    bool perdeu_foco = false;
    gui::show_area(
        ctx, ID_CAMPO_ABA,
        {.order = gui::Order::Foreground, .position = caixa.min, .size = caixa.size()},
        [&](gui::Ui& area) {
            const gui::Rect dentro = area.max_rect();
            const gui::Rounding rounding = gui::Rounding::same(6);
            area.painter().rect_filled(dentro, rounding, palette.bg);
            // Inside the area's clip, which would take the stroke's outer half.
            area.painter().rect_stroke(dentro.shrink(0.75f), rounding, {1.5f, palette.accent});
            const gui::Rect campo{{dentro.min.x + 8, dentro.min.y},
                                  {dentro.max.x - 8, dentro.max.y}};
            perdeu_foco = ui_panels::campo_nome(area, campo, ID_CAMPO_ABA_TEXTO, rename.text,
                                                primeiro, palette.text)
                              .response.lost_focus;
        });
    const bool enter = ctx.input().events.key_pressed(gui::Key::Enter);
    // The first frame cannot finish the rename, because the field is only now asking for the
    // focus. Later frames store the text typed so far until Enter or a loss of focus.
    if (primeiro || !(perdeu_foco || enter)) {
        rename_aba = std::move(rename);
        return;
    }
    // The field shows a note without ".md", as its caption does; the name gets it back.
    constexpr bool MANTER_EXTENSAO = false;
    // Three outcomes: an error, an empty result that closes the field without an action, or a new
    // path that is queued for renaming.
    auto novo = ui_panels::novo_caminho_renomear(rename.path, rename.text, MANTER_EXTENSAO);
    if (novo) {
        if (*novo) actions.push_back(acoes::RenamePath{rename.path, std::move(**novo)});
        return;
    }
    toast_por(std::move(novo.error()), DURACAO_TOAST);
    // After a mere loss of focus the message is shown and the old name stays, rather than pulling
    // the user back into the field.
    if (!enter) return;
    // Enter took the focus from the field: it comes back so the name can be mended.
    rename.focus = true;
    rename_aba = std::move(rename);
}

}  // namespace app
