/*
 * Keeps the editor's text together with its stamp and a short history of changes, and runs the
 * find bar. A write stamps the new text first and records the change afterwards, because `record`
 * takes the current stamp as the change's end. `change_since` then joins recorded changes into
 * one, which works because each starts at the stamp where the one before it ended.
 */
#include "editor_state.h"

#include "platform/unicode.h"

namespace editor {

namespace {

// Changes kept: a reader a few edits behind still reads only what they touched.
constexpr std::size_t KEPT_CHANGES = 32;

}  // namespace

void EditorState::set_buffer(std::string text) {
    const std::uint64_t before = buffer_hash_;
    // The comparison needs both texts, so it must come before the move.
    std::optional<platform::TextChange> change = platform::change_between(buffer_, text);
    buffer_ = std::move(text);
    take_stamp();
    if (change) record(change, before);
}

void EditorState::take_stamp(std::optional<std::uint64_t> known) {
    buffer_hash_ = known ? *known : hash_de(buffer_);
    ++stamps_taken_;
}

void EditorState::record(std::optional<platform::TextChange> change, std::uint64_t before) {
    if (!change) {
        // An unknown change breaks the chain of stamps, so older changes could no longer be joined
        // up to the current text.
        changes_.clear();
        return;
    }
    change->before = before;
    change->after = buffer_hash_;
    if (changes_.size() == KEPT_CHANGES) changes_.erase(changes_.begin());
    changes_.push_back(*change);
}

std::optional<platform::TextChange> EditorState::change_since(std::uint64_t stamp) const {
    if (stamp == buffer_hash_) {
        return platform::TextChange{.before = stamp, .after = stamp};
    }
    // The search runs from the newest change, so a text that occurred twice, as after an undo,
    // gives the shorter chain.
    for (std::size_t from = changes_.size(); from-- > 0;) {
        if (changes_[from].before != stamp) continue;
        platform::TextChange since = changes_[from];
        for (std::size_t i = from + 1; i < changes_.size(); ++i) {
            since = platform::then(since, changes_[i]);
        }
        return since;
    }
    return std::nullopt;
}

std::optional<std::size_t> EditorState::cursor_byte(std::string_view path) const {
    if (!last_caret || last_caret->note != path) return std::nullopt;
    return byte_of(buffer_, last_caret->caret);
}

std::optional<std::string> EditorState::selected_text() const {
    const std::string_view trimmed = platform::unicode::trim(selection_text);
    if (trimmed.empty() || trimmed.find('\n') != std::string_view::npos) return std::nullopt;
    return std::string(trimmed);
}

void EditorState::open_find(FindBar bar) {
    if (!find) find.emplace();
    // Without a usable selection the query already in the bar stays.
    if (std::optional<std::string> selected = selected_text()) find->query = std::move(*selected);
    if (bar == FindBar::Replace) find->show_replace = true;
    find->focus_query = true;
    find->reveal = true;
}

void EditorState::find_step(std::int32_t delta) {
    if (!find || find->query.empty()) {
        // `delta` is not applied here, even when the selection fills the query.
        open_find(FindBar::Find);
        return;
    }
    // Wraps like the two's-complement sum, without the undefined signed overflow.
    find->step = static_cast<std::int32_t>(static_cast<std::uint32_t>(find->step) +
                                           static_cast<std::uint32_t>(delta));
}

}  // namespace editor
