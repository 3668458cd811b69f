// The file tree panel's state: the open folders, the order, the selected row, the inline rename
// and the rows laid out for the open folders; and the two changes every part of the window asks
// of it, revealing a file and opening or closing every folder.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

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
    ui_panels::OrdemArvore tree_sort = ui_panels::OrdemArvore::NomeAZ;
    std::optional<std::string> tree_selection;
    bool tree_scroll_request = false;
    std::optional<Rename> rename;
    ui_panels::TreeCache tree_cache;

    // Opens every folder above `path`, selects its row and asks the rows to bring it into view.
    void reveal(std::string_view path);
    // Closes every folder when one is open; else opens every folder of `entries` (none inside a
    // "node_modules"), none without a vault.
    void toggle_collapse_all(const vault::EntryMap* entries);
};

}  // namespace app
