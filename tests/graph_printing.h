// Failures of the graph's tests show nodes and edges by their fields, positions to the bit.
#pragma once

#include <fmt/format.h>

#include <ostream>

#include "graph.h"

namespace graph {

inline void PrintTo(const Node& node, std::ostream* os) {
    *os << fmt::format("{{{} \"{}\" kind {} pos ({:a}, {:a}) vel ({:a}, {:a}) links {} degree {}}}",
                       node.id, node.label, static_cast<int>(node.kind), node.pos.x, node.pos.y,
                       node.vel.x, node.vel.y, node.link_count, node.degree);
}

inline void PrintTo(const Edge& edge, std::ostream* os) {
    *os << edge.source << ">" << edge.target;
}

}  // namespace graph
