// The open vault's session, built empty: what a new vault brings is read into it afterwards.
#include "app_session.h"

#include "app_base_view.h"
#include "app_canvas_views.h"
#include "app_favourites_panel.h"
#include "app_folder_colour_panel.h"
#include "app_link_graph.h"
#include "app_note_body.h"
#include "app_search_panel.h"
#include "app_side_panels.h"
#include "app_tree_panel.h"
#include "app_vault_images.h"

namespace app {

VaultSession::VaultSession()
    : tree(fazer_dono<TreePanel>()),
      search(fazer_dono<SearchPanel>()),
      note(fazer_dono<NoteBody>()),
      panels(fazer_dono<SidePanels>()),
      images(fazer_dono<VaultImages>()),
      favourites(fazer_dono<FavouritesPanel>()),
      colours(fazer_dono<FolderColourPanel>()),
      bases(fazer_dono<BaseView>()),
      graph(fazer_dono<LinkGraph>()),
      canvas(fazer_dono<CanvasViews>()) {}

}  // namespace app
