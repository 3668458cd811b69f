// The side panels' content areas: the left panel's body by its mode (the file tree, the search,
// the favourites with the header drawn here), and the right panel's toolbar by its view with the
// content region under it, which stops above the status bar. The bodies are the side panels'.
//
//   [SECTION] The left panel
//   [SECTION] The favourites   title, new group, star, the free area and the list's place
//   [SECTION] The right panel
#include <algorithm>

#include "app.h"
#include "gui/core/context.h"
#include "gui/widgets/popup.h"
#include "icons.h"
#include "theme.h"
#include "ui_chrome.h"

namespace app {

namespace {

constexpr float TOPO_DA_LISTA = 44;  // below the favourites' header
constexpr std::string_view TITULO_FAVORITOS = "FAVORITOS";

constexpr gui::Id ID_FAVORITOS_LIVRE = gui::Id::make("favourites-free-area");

// Edges kept in order: a bottom never above its top.
gui::Rect caixa(float esquerda, float topo, float direita, float base) {
    return {{esquerda, topo}, {std::max(direita, esquerda), std::max(base, topo)}};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] The left panel

void App::ui_left_panel(gui::Ui& ui, gui::Rect painel) {
    switch (left_view) {
        case 0:
            ui_explorer(ui, painel);
            break;
        case 1:
            ui_search(ui, painel);
            break;
        case 2:
            ui_favoritos(ui, painel);
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The favourites

void App::ui_favoritos(gui::Ui& ui, gui::Rect painel) {
    const float x0 = painel.min.x, x1 = painel.max.x, Y = painel.min.y;
    const float S = painel.max.y - ui_chrome::FAIXA_DO_PAINEL;
    ui_chrome::texto(ui, TITULO_FAVORITOS, theme::semi(12), palette.text_faint, {x0 + 19, Y + 21},
                     {0, 0.5f});
    // The new group's button starts the group-name editor, which comes with the favourites
    // list.
    if (ui_chrome::icon_button(ui, palette, {x1 - 22, Y + 21}, icons::Icon::Bookmark,
                               "Favoritar ou desfavoritar o arquivo atual", {"bookmark-current"},
                               false)
            .clicked) {
        actions.push_back(acoes::Command{Cmd::BookmarkFile});
    }
    const gui::Rect area = caixa(x0, Y + TOPO_DA_LISTA, x1, S);
    // Under the rows: what no row takes is the free area's. A favourite dropped there and the
    // list itself come with the favourites list.
    ui.interact(area, ID_FAVORITOS_LIVRE, gui::Sense::clickable());
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The right panel

void App::ui_right_panel(gui::Ui& ui, gui::Rect painel) {
    switch (right_view) {
        case RightPanel::Backlinks:
            backlinks_toolbar(ui, painel);
            break;
        // The tag tree's and the outline's toolbars come with their trees.
        case RightPanel::Tags:
        case RightPanel::Outline:
        // Outgoing links and all properties have no toolbar; the terminal is the frame's.
        case RightPanel::OutgoingLinks:
        case RightPanel::Properties:
        case RightPanel::TerminalDock:
            break;
    }
    // The bodies scroll themselves, laying out only the rows in view: a scroll area around
    // them would lay out every row in every frame.
    const gui::Rect conteudo = caixa(painel.min.x, painel.min.y + right_body_top(), painel.max.x,
                                     painel.max.y - ui_chrome::FOLGA_DA_BARRA);
    ui_right_sidebar(ui, conteudo, current_note());
}

}  // namespace app
