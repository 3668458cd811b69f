// The link graph's state: one for the window, shared by every graph tab. It lives in the vault's
// session, so a new vault and the stand-alone window start with a fresh one (default options,
// nothing built); the options are never saved.
#pragma once

#include "graph.h"

namespace app {

struct LinkGraph {
    graph::GraphState state;
};

}  // namespace app
