// The search panel's state: the query and the one-shot focus request of its field.
#pragma once

#include <string>

namespace app {

struct SearchPanel {
    std::string search_query;
    bool search_focus_request = false;
};

}  // namespace app
