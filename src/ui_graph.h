// The graph view: a graph tab drawn from `graph::GraphState`, with pan, zoom, dragging of nodes,
// the neighbourhood of the node under the pointer lit, and the settings panel behind the gear.
// All graph tabs share the one state; the view refreshes and steps it every frame it is shown,
// and says which node was clicked, for the caller to open what it stands for.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "graph.h"
#include "gui/core/layout.h"
#include "theme.h"

namespace vault {
class Vault;
}

namespace ui_graph {

// What the view is shown with besides its state.
struct Scene {
    const theme::Palette& palette;
    const vault::Vault& vault;
    const std::optional<std::string>& centre;  // the tab's note, in a local graph
    std::optional<std::string_view> current;   // the note drawn in the accent colour
};

// A primary click on a node, with Ctrl held to ask for a new tab.
struct NodeClick {
    std::size_t node = 0;
    bool new_tab = false;
};

// The notice over a graph with more nodes than the build keeps.
inline constexpr std::string_view TRUNCATED =
    "Mostrando os primeiros {} itens. Use a pesquisa para filtrar.";
inline constexpr std::string_view EMPTY = "Nenhuma nota para mostrar.";

std::optional<NodeClick> show(gui::Ui& ui, gui::Rect rect, graph::GraphState& g,
                              const Scene& scene);

// The settings panel's body, editing `options` in place; the depth only in a local graph. True
// when any option changed.
bool settings(gui::Ui& ui, graph::Options& options, bool local);

}  // namespace ui_graph
