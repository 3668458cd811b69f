#include "editor_state.h"

#include "platform/unicode.h"

namespace editor {

void EditorState::set_buffer(std::string text) {
    buffer_ = std::move(text);
    take_stamp();
}

void EditorState::take_stamp(std::optional<std::uint64_t> known) {
    buffer_hash_ = known ? *known : hash_de(buffer_);
    ++stamps_taken_;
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
    if (std::optional<std::string> selected = selected_text()) find->query = std::move(*selected);
    if (bar == FindBar::Replace) find->show_replace = true;
    find->focus_query = true;
    find->reveal = true;
}

void EditorState::find_step(std::int32_t delta) {
    if (!find || find->query.empty()) {
        open_find(FindBar::Find);
        return;
    }
    // Wraps like the two's-complement sum, without the undefined signed overflow.
    find->step = static_cast<std::int32_t>(static_cast<std::uint32_t>(find->step) +
                                           static_cast<std::uint32_t>(delta));
}

}  // namespace editor
