// The favourites panel's state: the list as this frame began with its rows, the group name being
// typed, and the menu a screenshot scenario holds open.
#pragma once

#include <optional>
#include <string>

#include "app_types.h"
#include "ui_panels.h"

namespace app {

struct FavouritesPanel {
    ui_panels::ListaFavoritos ui_favoritos_lista;
    std::optional<EdicaoGrupo> edicao_grupo;
    std::optional<std::string> favorito_menu_aberto;  // held open by a screenshot scenario
};

}  // namespace app
