// The side panels' content areas: the left panel's body by its mode (the file tree, the search,
// the favourites with the header drawn here), and the right panel's toolbar by its view with the
// content region under it, which stops above the status bar. The bodies are the side panels'.
//
//   [SECTION] The favourites   title, new group, star, the free area and the list's place
//   [SECTION] The left panel
//   [SECTION] The right panel
#include <algorithm>

#include "app.h"
#include "app_favourites_panel.h"
#include "gui/core/context.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/scroll.h"
#include "icons.h"
#include "theme.h"
#include "ui_chrome.h"
#include "ui_panels.h"

namespace app {

namespace {

constexpr float TOPO_DA_LISTA = 44;  // below the favourites' header
constexpr std::string_view TITULO_FAVORITOS = "FAVORITOS";

constexpr gui::Id ID_FAVORITOS_LIVRE = gui::Id::make("favourites-free-area");
constexpr gui::Id ID_FAVORITOS_ROLAGEM = gui::Id::make("favourites-scroll");

// Edges kept in order: a bottom never above its top.
gui::Rect caixa(float esquerda, float topo, float direita, float base) {
    return {{esquerda, topo}, {std::max(direita, esquerda), std::max(base, topo)}};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] The favourites

namespace {

// The favourites' header, the free area that takes a favourite dropped on no row, and the
// list's scroll area.
void ui_favoritos(App& app, gui::Ui& ui, gui::Rect painel) {
    const float x0 = painel.min.x, x1 = painel.max.x, Y = painel.min.y;
    const float S = painel.max.y - ui_chrome::FAIXA_DO_PAINEL;
    ui_chrome::texto(ui, TITULO_FAVORITOS, theme::semi(12), app.palette.text_faint,
                     {x0 + 19, Y + 21}, {0, 0.5f});
    if (ui_chrome::icon_button(ui, app.palette, {x1 - 52, Y + 21}, icons::Icon::FolderPlus,
                               "Novo grupo", {"fav-novo-grupo"}, false)
            .clicked) {
        // Replaces a rename in progress: at most one group name is typed at a time.
        app.session->favourites->edicao_grupo = EdicaoGrupo{
            .text = ui_chrome::nome_do_grupo_novo(app.favoritos.mostrados.grupos), .focus = true};
    }
    if (ui_chrome::icon_button(ui, app.palette, {x1 - 22, Y + 21}, icons::Icon::Bookmark,
                               "Favoritar ou desfavoritar o arquivo atual", {"bookmark-current"},
                               false)
            .clicked) {
        app.actions.push_back(acoes::Command{Cmd::BookmarkFile});
    }

    // Under the rows: a favourite released where no row lies joins the end of the loose list.
    const gui::Rect area = caixa(x0, Y + TOPO_DA_LISTA, x1, S);
    const gui::Response livre = ui.interact(area, ID_FAVORITOS_LIVRE, gui::Sense::clickable());
    if (const auto solto = ui.ctx().dropped_payload_on_top<ui_panels::ArrastoFavorito>(livre)) {
        if (const auto* item = std::get_if<ui_panels::ArrastoFavorito::Item>(&solto->arrastado)) {
            app.actions.push_back(acoes::Favourites{favoritos::Op{
                favoritos::Op::Mover{item->caminho, {favoritos::Destino::Soltos{}}}}});
        }
    }

    gui::Ui lista = ui.child_at(area, gui::Layout::top_down());
    lista.style_mut().spacing.item_spacing.y = 0;
    gui::ScrollArea{.id_salt = ID_FAVORITOS_ROLAGEM, .shrink_width = false, .shrink_height = false}
        .show(lista, [&](gui::Ui& dentro) { app.ui_bookmarks(dentro, area); });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] The left panel

void App::ui_left_panel(gui::Ui& ui, gui::Rect painel) {
    switch (left_view) {
        case LeftPanel::Files:
            ui_explorer(ui, painel);
            break;
        case LeftPanel::Search:
            ui_search(ui, painel);
            break;
        case LeftPanel::Favourites:
            ui_favoritos(*this, ui, painel);
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The right panel

void App::ui_right_panel(gui::Ui& ui, gui::Rect painel) {
    switch (right_view) {
        case RightPanel::Backlinks:
            backlinks_toolbar(ui, painel);
            break;
        case RightPanel::Tags:
            tags_toolbar(ui, painel);
            break;
        case RightPanel::Outline:
            outline_toolbar(ui, painel);
            break;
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
