/*
 * Undo works on two lists of shared states, with at most one pending change beside them. Text fed
 * from frame to frame that differs from the newest state becomes the pending change, and is kept
 * as a state once it has rested or gone on long enough. Undo and redo move states between the
 * lists and drop the pending change; both compare the caller's current state with the newest one
 * to tell whether there are edits not yet kept. The widget's state as a whole is copied out of the
 * context and has to be stored back to take effect.
 */
#include "gui/widgets/text_edit_state.h"

#include "gui/core/context.h"
#include "platform/unicode.h"

namespace gui {

// [SECTION] Positions

std::size_t char_count(std::string_view text) {
    return platform::unicode::char_of_byte(text, text.size());
}

std::size_t byte_of_char(std::string_view text, std::size_t index) {
    return platform::unicode::byte_of_char(text, index);
}

std::size_t char_of_byte(std::string_view text, std::size_t byte) {
    return platform::unicode::char_of_byte(text, byte);
}

// [SECTION] Undo

UndoHistory UndoHistory::holding(UndoState state, UndoSettings settings) {
    UndoHistory history(settings);
    history.add(std::move(state));
    return history;
}

bool UndoHistory::can_undo(const UndoState& current) const {
    if (states_.empty()) return false;
    // A single state equal to `current` leaves nowhere to go back to.
    return states_.size() > 1 || newest() != current;
}

bool UndoHistory::can_redo(const UndoState& current) const {
    return !redos_.empty() && !states_.empty() && newest() == current;
}

std::optional<UndoState> UndoHistory::undo(const UndoState& current) {
    if (!can_undo(current)) return std::nullopt;
    fed_newest_ = false;
    change_.reset();
    // With states A and B and B current, B moves to the redo list and A is returned. With an
    // unkept C current, C goes to the redo list and B is returned but stays. `can_undo` has made
    // sure that a state is left after the pop.
    if (newest() == current) {
        redos_.push_back(std::move(states_.back()));
        states_.pop_back();
    } else {
        redos_.push_back(std::make_shared<const UndoState>(current));
    }
    return newest();
}

std::optional<UndoState> UndoHistory::redo(const UndoState& current) {
    if (!states_.empty() && newest() != current) {
        // Changed since the last undo: what was undone cannot come back.
        redos_.clear();
        return std::nullopt;
    }
    if (redos_.empty()) return std::nullopt;
    fed_newest_ = false;
    states_.push_back(std::move(redos_.back()));
    redos_.pop_back();
    change_.reset();
    return newest();
}

void UndoHistory::add(UndoState state) {
    change_.reset();
    if (!states_.empty() && newest() == state) return;
    push(std::make_shared<const UndoState>(std::move(state)));
}

void UndoHistory::push(Shared state) {
    change_.reset();
    fed_newest_ = false;
    states_.push_back(std::move(state));
    while (states_.size() > settings_.max_states) states_.pop_front();
}

void UndoHistory::feed(double time, CursorRange range, std::string_view text, bool as_last_fed) {
    // `fed_newest_` implies that there is a newest state. The range is still compared, since the
    // caret can move while the text stays the same.
    if (as_last_fed && fed_newest_ && newest().range == range) return;
    fed_newest_ = false;
    const auto is_current = [&](const UndoState& s) { return s.range == range && s.text == text; };
    // The first text fed is kept at once, as the state that later edits can be undone to.
    if (states_.empty()) {
        add({range, std::string(text)});
        return;
    }
    // Comes before the redo list is cleared, so feeding the state that an undo just returned keeps
    // the redo list.
    if (is_current(newest())) {
        change_.reset();
        fed_newest_ = true;
        return;
    }
    redos_.clear();
    if (!change_) {
        change_ = Change{time, time, std::make_shared<UndoState>(range, std::string(text))};
        return;
    }
    // Every call that leaves a change not yet kept leaves the text it was fed as the change's.
    const bool same = as_last_fed ? change_->latest->range == range : is_current(*change_->latest);
    if (same) {
        // `push` drops the pending change but holds its own pointer to the state, which nothing
        // modifies from then on. With the default settings, a last edit at 10.0 is kept by a feed
        // at 11.0.
        if (time - change_->last_change >= settings_.stable_seconds) push(change_->latest);
        return;
    }
    // Steady typing would keep putting off the rest time, so a change begun at 0 is kept by the
    // first differing feed at 30 or later.
    if (time - change_->started >= settings_.change_interval_seconds) {
        add({range, std::string(text)});
        return;
    }
    change_->last_change = time;
    set_latest(range, text);
}

// A copy of the history shares the change's state with the original: the one that changes it
// first takes a state of its own, so that the other still holds the text it was last fed.
void UndoHistory::set_latest(CursorRange range, std::string_view text) {
    std::shared_ptr<UndoState>& latest = change_->latest;
    if (latest.use_count() > 1) {
        latest = std::make_shared<UndoState>(range, std::string(text));
        return;
    }
    latest->range = range;
    latest->text.assign(text);
}

std::optional<double> UndoHistory::next_point_time() const {
    if (!change_) return std::nullopt;
    // The longer interval plays no part, as it is tested when a further edit arrives and not when
    // nothing changes.
    return change_->last_change + settings_.stable_seconds;
}

// [SECTION] Widget state

std::optional<TextEditState> TextEditState::load(Context& ctx, Id id) {
    const TextEditState* stored = ctx.find_recent_memory<TextEditState>(id);
    if (stored == nullptr) return std::nullopt;
    // Gives a copy: changes to it reach the widget through `store`.
    return *stored;
}

void TextEditState::store(Context& ctx, Id id) const {
    ctx.recent_memory<TextEditState>(id, KEPT) = *this;
}

void TextEditState::forget(Context& ctx, Id id) {
    ctx.forget_recent<TextEditState>(id);
}

}  // namespace gui
