// The vault window's title bar: the panel toggles and mode buttons, the tab strip with its
// menus and the list of every tab, and the field that renames a tab's file in place.
#include <string>

#include <fmt/format.h>

#include "app.h"

namespace app {

std::string App::tab_title(std::size_t index) const {
    const View& view = tabs.at(index).view;
    if (const auto* file = std::get_if<FileView>(&view)) {
        constexpr bool FULL = false;
        return std::string(vault::display_name(file->path, FULL));
    }
    if (const auto* graph = std::get_if<Graph>(&view)) {
        if (graph->centre) return fmt::format("Grafo de {}", vault::stem(*graph->centre));
        return "Visão em grafo";
    }
    return "Nova aba";
}

}  // namespace app
