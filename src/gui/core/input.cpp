/*
 * Marks events as consumed in their slots instead of erasing them, so the index in an `EventRef`
 * stays valid.
 */
#include "gui/core/input.h"

namespace gui {

Events::Events(std::vector<Event> events) {
    slots_.reserve(events.size());
    for (Event& e : events) slots_.push_back({std::move(e), false});
}

bool Events::consume_key(Modifiers modifiers, Key key) {
    for (Slot& slot : slots_) {
        auto* k = std::get_if<event::Key>(&slot.event);
        if (slot.consumed || k == nullptr || !k->pressed || k->key != key ||
            k->modifiers != modifiers)
            continue;
        // One press per call: two presses of a shortcut in a frame take two calls.
        slot.consumed = true;
        return true;
    }
    return false;
}

bool Events::key_pressed(Key key) const {
    return count_presses(key) > 0;
}

// Ignores modifiers, and `for_each` leaves out presses that `consume_key` has taken.
std::size_t Events::count_presses(Key key) const {
    std::size_t n = 0;
    for_each([&](EventRef, const Event& e) {
        auto* k = std::get_if<event::Key>(&e);
        if (k != nullptr && k->pressed && k->key == key) ++n;
    });
    return n;
}

}  // namespace gui
