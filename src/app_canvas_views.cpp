#include "app_canvas_views.h"

#include <utility>

namespace app {

void CanvasBoard::read(const vault::Doc& doc) {
    const Seen now{doc.gen, doc.stamp};
    if (!state.doc.is_null() && seen == now) return;
    if (state.doc.is_null() || state.source != doc.text) {
        state.read(doc.text);
        lists_stale = true;
    }
    seen = now;
}

const canvas_view::Lists& CanvasBoard::current_lists() {
    if (lists_stale) {
        lists.refresh(state.doc);
        lists_stale = false;
    }
    return lists;
}

vault::Outcome CanvasBoard::hand_back(vault::Vault& vault, std::string_view path) {
    std::string text = canvas::serialize(state.doc);
    state.source = text;
    lists_stale = true;
    if (auto refused = vault.set_text(path, std::move(text))) {
        seen.reset();
        return refused;
    }
    const vault::Doc* written = vault.doc(path);
    seen = Seen{written->gen, written->stamp};
    return std::nullopt;
}

}  // namespace app
