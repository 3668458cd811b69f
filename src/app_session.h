// The open vault's session: every state of the window that lives and dies with one vault, in one
// object. A vault switch replaces it whole, so nothing of the old vault's panels, note views,
// caches or textures can survive into the new one; a feature whose state belongs to one vault
// adds it here, and it is forgotten with the rest.
#pragma once

#include <optional>
#include <string>

#include "app_dono.h"

namespace app {

struct TreePanel;
struct SearchPanel;
struct NoteBody;
struct SidePanels;
struct VaultImages;
struct FavouritesPanel;
struct FolderColourPanel;
struct BaseView;
struct LinkGraph;
struct CanvasViews;

struct VaultSession {
    VaultSession();

    Dono<TreePanel> tree;
    Dono<SearchPanel> search;
    Dono<NoteBody> note;
    Dono<SidePanels> panels;
    Dono<VaultImages> images;
    Dono<FavouritesPanel> favourites;
    Dono<FolderColourPanel> colours;
    Dono<BaseView> bases;
    Dono<LinkGraph> graph;
    Dono<CanvasViews> canvas;
    std::optional<std::string> side_note;
};

}  // namespace app
