/*
 * Opens and closes folders by editing the shared `expanded` set, which holds full folder paths.
 */
#include "app_tree_panel.h"

namespace app {

void TreePanel::reveal(std::string_view path) {
    // For "a/b/c.md" this adds "a/b", then "a"; a slash at index 0 stops it before `slash - 1`
    // could wrap.
    for (std::size_t slash = path.rfind('/'); slash != std::string_view::npos && slash > 0;
         slash = path.rfind('/', slash - 1)) {
        expanded.insert(std::string(path.substr(0, slash)));
    }
    tree_selection = std::string(path);
    tree_scroll_request = true;
}

void TreePanel::toggle_collapse_all(const vault::EntryMap* entries) {
    if (!expanded.empty()) {
        expanded.clear();
        return;
    }
    if (entries == nullptr) return;
    for (const auto& [path, entry] : *entries) {
        if (entry.is_dir && path.find("node_modules") == std::string::npos) expanded.insert(path);
    }
}

}  // namespace app
