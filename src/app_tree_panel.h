// The file tree panel's state: the open folders, the order, the selected row, the inline rename
// and the rows laid out for the open folders.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "ui_panels.h"

namespace app {

// The file tree's inline rename; the focus request is one-shot.
struct Rename {
    std::string path;
    std::string text;
    bool focus = true;
};

struct TreePanel {
    std::set<std::string> expanded;  // folders open in the file tree
    int tree_sort = 0;
    std::optional<std::string> tree_selection;
    bool tree_scroll_request = false;
    std::optional<Rename> rename;
    ui_panels::TreeCache tree_cache;

    void reset() { *this = TreePanel{}; }
};

}  // namespace app
