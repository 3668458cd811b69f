// The file tree's context menus as the tree's rows and the folder-colour dialog call them: what
// their lines read (the frame, the favourites and folder colours as shown) and the tree state
// their lines change.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_frame.h"
#include "favoritos.h"
#include "folder_colors.h"
#include "ui_panels.h"

namespace gui {
class Ui;
}

namespace app {

struct TreePanel;

struct TreeMenus {
    const FrameContext& frame;
    TreePanel& tree;
    const favoritos::Favoritos& favoritos;
    const folder_colors::Cores& cores;
};

namespace explorer {

// The lines of the menu of the folder `folder` (the root's when empty), as the empty area's.
void folder_menu(gui::Ui& menu, const TreeMenus& m, std::string_view folder);
// The menu of a row, in a scroll area as high as the window allows; the row stays selected.
void row_menu(gui::Ui& menu, const TreeMenus& m, std::string_view path, bool is_dir);
// The colour menu of a folder: the preset colours, "Cor personalizada…" and "Remover cor".
void colour_menu(gui::Ui& menu, const TreeMenus& m, std::string_view folder);

// The offset of the rows that centres `selecao`, none when it is fully visible within `visivel`
// at `offset` or is no row.
std::optional<float> rolagem_para_revelar(const std::optional<std::string>& selecao,
                                          const std::vector<ui_panels::TreeRow>& rows, float offset,
                                          float visivel);

}  // namespace explorer

}  // namespace app
