// The file tree's views: the explorer with its rows, their context menus and the folder-colour
// dialog. They read the frame, the favourites and folder colours as shown, change the tree's
// state, and reach anything else through the frame's actions.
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
class Context;
class Ui;
struct Rect;
}  // namespace gui

namespace app {

struct CorPastaDialogo;
struct FolderColourPanel;
struct TreePanel;

struct TreeMenus {
    const FrameContext& frame;
    TreePanel& tree;
    const favoritos::Favoritos& favoritos;
    const folder_colors::Cores& cores;
};

namespace explorer {

// The explorer in `painel`: its header of five buttons (`auto_reveal` is the reveal button's
// state, `ativo` the current file), the rows, and the empty area below them, which is the root's.
void show(gui::Ui& ui, const TreeMenus& m, bool& auto_reveal,
          const std::optional<std::string>& ativo, gui::Rect painel);
// One row of the tree; `ativo` is the current file, whose row is highlighted.
void row(gui::Ui& ui, const TreeMenus& m, const ui_panels::TreeRow& row,
         const std::optional<std::string>& ativo);
// Queues the move of a dropped entry into `target` (the root when empty), unless it is already
// there or is a folder dropped into itself or below itself.
void drop_into(std::vector<Action>& actions, std::string_view dragged, std::string_view target);

// The lines of the menu of the folder `folder` (the root's when empty), as the empty area's.
void folder_menu(gui::Ui& menu, const TreeMenus& m, std::string_view folder);
// The menu of a row, in a scroll area as high as the window allows; the row stays selected.
void row_menu(gui::Ui& menu, const TreeMenus& m, std::string_view path, bool is_dir);
// The colour menu of a folder: the preset colours, "Cor personalizada…" and "Remover cor".
void colour_menu(gui::Ui& menu, const TreeMenus& m, std::string_view folder);

// The colour menu a scenario holds open, and the custom colour dialog over the window.
void colour_overlays(gui::Context& ctx, const TreeMenus& m, FolderColourPanel& colours);

// The offset of the rows that centres `selecao`, none when it is fully visible within `visivel`
// at `offset` or is no row.
std::optional<float> rolagem_para_revelar(const std::optional<std::string>& selecao,
                                          const std::vector<ui_panels::TreeRow>& rows, float offset,
                                          float visivel);

}  // namespace explorer

}  // namespace app
