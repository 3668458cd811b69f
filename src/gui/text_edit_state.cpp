/*
 * Converts between character and byte positions in UTF-8 text, keeps the undo history of an edited
 * text, and loads and stores a text field's state in the context's memory. The history is a list
 * of states with the newest last, a list of undone states, and one pending change. `feed` takes
 * the current text over time and turns the pending change into a state once it rests or has gone
 * on too long; `undo` and `redo` move states between the two lists.
 */
#include "gui/text_edit_state.h"

#include <cstdint>
#include <cstring>

#include "gui/context.h"

namespace gui {

// [SECTION] Positions

namespace {

bool is_continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Characters that begin within eight bytes: every byte that is not 10xxxxxx starts one.
std::size_t starts_in_word(const char* bytes) {
    std::uint64_t word;
    // Shifting left by one puts each byte's bit 6 under its bit 7, so the mask keeps the top bit
    // of just the bytes that start with 10.
    std::memcpy(&word, bytes, sizeof word);
    // One bit per continuation byte at the bottom of its byte, summed into the top byte.
    const std::uint64_t continuation = (word & ~(word << 1) & 0x8080808080808080ull) >> 7;
    // The multiplication adds all eight bytes into the top one. For "é" and six ASCII letters the
    // sum is 1, giving 7 characters.
    return 8 - static_cast<std::size_t>((continuation * 0x0101010101010101ull) >> 56);
}

// The same over 32 bytes, four words summed byte by byte before the one multiplication.
std::size_t starts_in_block(const char* bytes) {
    std::uint64_t continuation = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint64_t word;
        std::memcpy(&word, bytes + 8 * i, sizeof word);
        continuation += (word & ~(word << 1) & 0x8080808080808080ull) >> 7;
    }
    // Each byte holds at most 4 here, so the sum is at most 32 and cannot overflow the top byte.
    return 32 - static_cast<std::size_t>((continuation * 0x0101010101010101ull) >> 56);
}

}  // namespace

std::size_t char_count(std::string_view text) {
    return char_of_byte(text, text.size());
}

// Gives the byte where character `index` starts, or the text's size when there is no such
// character. In "aé€b", index 3 gives byte 6.
std::size_t byte_of_char(std::string_view text, std::size_t index) {
    std::size_t pos = 0, counted = 0;
    // Whole blocks, then words, whose characters all come before `index` are skipped at once.
    while (pos + 32 <= text.size()) {
        const std::size_t starts = starts_in_block(text.data() + pos);
        // A block that ends exactly at `index` characters can still be skipped, since the wanted
        // one starts after it. The next position may then fall inside a character, whose remaining
        // bytes the last loop passes over.
        if (counted + starts > index) break;
        counted += starts;
        pos += 32;
    }
    while (pos + 8 <= text.size()) {
        const std::size_t starts = starts_in_word(text.data() + pos);
        if (counted + starts > index) break;
        counted += starts;
        pos += 8;
    }
    for (; pos < text.size(); ++pos) {
        if (is_continuation(text[pos])) continue;
        if (counted == index) return pos;
        ++counted;
    }
    return text.size();
}

// Counts the characters that start before `byte`, so a position inside a character counts that
// character too. Positions past the end count as the end.
std::size_t char_of_byte(std::string_view text, std::size_t byte) {
    const std::size_t end = byte < text.size() ? byte : text.size();
    std::size_t pos = 0, counted = 0;
    for (; pos + 32 <= end; pos += 32) counted += starts_in_block(text.data() + pos);
    for (; pos + 8 <= end; pos += 8) counted += starts_in_word(text.data() + pos);
    for (; pos < end; ++pos) counted += is_continuation(text[pos]) ? 0 : 1;
    return counted;
}

// [SECTION] Undo

UndoHistory UndoHistory::holding(UndoState state, UndoSettings settings) {
    UndoHistory history(settings);
    history.add(std::move(state));
    return history;
}

// A single state can be undone to only when the current one differs from it; otherwise nothing
// older is left.
bool UndoHistory::can_undo(const UndoState& current) const {
    if (states_.empty()) return false;
    return states_.size() > 1 || newest() != current;
}

bool UndoHistory::can_redo(const UndoState& current) const {
    return !redos_.empty() && !states_.empty() && newest() == current;
}

// With states A and B and B current, B moves to the redo list and A is returned. With an unsaved C
// current, C goes to the redo list and B is returned but stays in place. `can_undo` ensures that a
// state remains after the pop.
std::optional<UndoState> UndoHistory::undo(const UndoState& current) {
    if (!can_undo(current)) return std::nullopt;
    change_.reset();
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

// Takes the pointer by value because `feed` passes the pending change's own state, which the reset
// would otherwise release before it is stored.
void UndoHistory::push(Shared state) {
    change_.reset();
    states_.push_back(std::move(state));
    while (states_.size() > settings_.max_states) states_.pop_front();
}

void UndoHistory::feed(double time, CursorRange range, std::string_view text) {
    const auto is_current = [&](const UndoState& s) { return s.range == range && s.text == text; };
    if (states_.empty()) {
        add({range, std::string(text)});
        return;
    }
    if (is_current(newest())) {
        change_.reset();
        return;
    }
    // The text has left the newest state, so the undone states no longer follow from it. Applying
    // what `undo` returned does not get here, as it equals the newest state.
    redos_.clear();
    if (!change_) {
        change_ = Change{time, time, std::make_shared<UndoState>(range, std::string(text))};
        return;
    }
    // Unchanged since the last feed: once it has rested long enough it becomes a state without
    // copying the text, and `push` ends the pending change, so nothing writes to it afterwards.
    if (is_current(*change_->latest)) {
        if (time - change_->last_change >= settings_.stable_seconds) push(change_->latest);
        return;
    }
    // Gives typing without a pause its undo points too: with an interval of 30 seconds, one is
    // made by the first differing feed at least 30 seconds after the change began.
    if (time - change_->started >= settings_.change_interval_seconds) {
        add({range, std::string(text)});
        return;
    }
    change_->last_change = time;
    change_->latest->range = range;
    change_->latest->text.assign(text);
}

// When the pending change becomes a state if nothing more is typed. The history has no clock of
// its own, so `feed` must be called again at that time.
std::optional<double> UndoHistory::next_point_time() const {
    if (!change_) return std::nullopt;
    return change_->last_change + settings_.stable_seconds;
}

// [SECTION] Widget state

std::optional<TextEditState> TextEditState::load(Context& ctx, Id id) {
    const TextEditState* stored = ctx.find_memory<TextEditState>(id);
    if (stored == nullptr) return std::nullopt;
    // The caller gets a copy, so its changes last only if it calls `store`.
    return *stored;
}

void TextEditState::store(Context& ctx, Id id) const {
    ctx.memory<TextEditState>(id) = *this;
}

void TextEditState::forget(Context& ctx, Id id) {
    ctx.forget<TextEditState>(id);
}

}  // namespace gui
