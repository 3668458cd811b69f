// What a text-edit widget remembers between frames, kept in the context under the widget's id:
// the cursor range (absent until the widget was first focused) and the undo history. Callers
// load it before the widget runs to read or set the caret and selection, and store it back.
//
// Positions count Unicode scalar values (characters), as laid-out text does; the byte-offset
// helpers here convert to and from the UTF-8 offsets that text models use.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/core/id.h"
#include "gui/text/affinity.h"

namespace gui {

class Context;

// [SECTION] Positions

std::size_t char_count(std::string_view text);
// The byte where character `index` begins; the text's length when it has `index` characters or
// fewer.
std::size_t byte_of_char(std::string_view text, std::size_t index);
// The characters before `byte` (the whole text's count past its end). `byte` must lie on a
// character boundary.
std::size_t char_of_byte(std::string_view text, std::size_t byte);

// A caret and the other end of the selection, as character indices in either order; both
// equal for a bare caret.
struct CursorRange {
    std::size_t primary = 0;             // where the caret is, the end that moves
    std::size_t secondary = 0;           // where the selection began
    Affinity affinity = Affinity::next;  // where the caret stands (affinity.h)

    static constexpr CursorRange caret(std::size_t at) { return {at, at}; }
    static constexpr CursorRange select(std::size_t from, std::size_t to) { return {to, from}; }
    constexpr bool is_empty() const { return primary == secondary; }
    constexpr std::size_t start() const { return primary < secondary ? primary : secondary; }
    constexpr std::size_t end() const { return primary < secondary ? secondary : primary; }
    constexpr CursorRange clamped(std::size_t count) const {
        return {primary < count ? primary : count, secondary < count ? secondary : count, affinity};
    }
    constexpr bool operator==(const CursorRange&) const = default;
};

// [SECTION] Undo

struct UndoState {
    CursorRange range;
    std::string text;
    bool operator==(const UndoState&) const = default;
};

struct UndoSettings {
    std::size_t max_states = 100;
    // A changed text becomes a state once it has stayed the same this long...
    double stable_seconds = 1.0;
    // ...and at the latest this long after it began to change, while typing goes on.
    double change_interval_seconds = 30.0;
};

// States oldest first, with a redo list. `feed` is told the widget's state every frame and
// decides when it becomes a state; `add` makes one at once (before a whole operation). Kept
// states are shared, never changed, so copying a history (loading a widget's state) is cheap.
class UndoHistory {
public:
    UndoHistory() = default;
    explicit UndoHistory(UndoSettings settings) : settings_(settings) {}
    static UndoHistory holding(UndoState state, UndoSettings settings = {});

    std::size_t size() const { return states_.size(); }
    bool empty() const { return states_.empty(); }
    const UndoState& state(std::size_t index) const { return *states_.at(index); }  // 0: oldest
    const UndoState& newest() const { return *states_.back(); }
    std::size_t redo_size() const { return redos_.size(); }
    const UndoSettings& settings() const { return settings_; }

    bool can_undo(const UndoState& current) const;
    bool can_redo(const UndoState& current) const;
    // The state to go back to from `current`: the newest state when `current` differs from it
    // (changes not yet kept), else the one before. `current` can then be redone.
    std::optional<UndoState> undo(const UndoState& current);
    std::optional<UndoState> redo(const UndoState& current);

    // Adds `state` unless it equals the newest; beyond the limit the oldest go.
    void add(UndoState state);
    // The text is copied only when it becomes, or replaces, the change not yet kept: a long
    // text fed every frame costs a comparison, and a copy into memory already held per edit.
    // `as_last_fed` tells that the text is the one of the previous call (the caller knows it
    // by a stamp): then, while that call found the newest state and nothing changed the states
    // since, or left the text as the change not yet kept, not even the comparison is made.
    void feed(double time, CursorRange range, std::string_view text, bool as_last_fed = false);
    void feed(double time, const UndoState& current) { feed(time, current.range, current.text); }
    // When `feed` would next make a state if nothing changes: a widget asks for a frame then.
    std::optional<double> next_point_time() const;

private:
    using Shared = std::shared_ptr<const UndoState>;
    // A text that changed and is not a state yet, held here alone until it becomes one.
    struct Change {
        double started = 0;
        double last_change = 0;
        std::shared_ptr<UndoState> latest;
    };
    void push(Shared state);
    // Sets the change's state, made its own first when a copy of the history shares it.
    void set_latest(CursorRange range, std::string_view text);

    UndoSettings settings_;
    std::deque<Shared> states_;
    std::vector<Shared> redos_;
    std::optional<Change> change_;
    bool fed_newest_ = false;  // the last feed found the newest state, unchanged since
};

// [SECTION] Widget state

// The input method's text being composed at the caret, shown but not yet part of the text.
struct Composition {
    std::string text;
};

struct TextEditState {
    std::optional<CursorRange> cursor;
    UndoHistory history;

    // The widget's own bookkeeping between frames.
    std::optional<float> preferred_x;  // kept by vertical moves, in points
    std::optional<std::size_t> revealed_caret;
    std::optional<Composition> composition;
    float scroll_x = 0;        // how far a one-line field's text is moved left to show the caret
    double last_activity = 0;  // the caret shows solid for a while after it moved

    // How many widgets keep their state while they are not shown: each note shown makes fields
    // of its own (its title, its properties), which must not pile up over a day of notes.
    static constexpr std::size_t KEPT = 256;

    // The state stored under `id`, none for an id never stored (a fresh widget).
    static std::optional<TextEditState> load(Context& ctx, Id id);
    void store(Context& ctx, Id id) const;
    // Drops the stored state: the next frame starts fresh.
    static void forget(Context& ctx, Id id);
};

}  // namespace gui
