// The right panel's memory of the open vault: the views' caches (backlinks, mentions, outgoing
// links, property counts, search results), the tag and outline trees and their memo.
#pragma once

#include "side_trees.h"
#include "ui_panels.h"

namespace app {

struct SidePanels {
    ui_panels::Cache panel_cache;
    side_trees::TreeState trees;
    side_trees::Memo trees_memo;
};

}  // namespace app
