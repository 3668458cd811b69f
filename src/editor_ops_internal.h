// Helpers shared by the source files of `editor_ops`; not part of its interface.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include "editor_ops.h"
#include "platform/ascii.h"
#include "platform/unicode.h"

namespace editor_ops::internal {

// Whether the character at `at` is White_Space; `length` is set to its length in bytes.
inline bool white_space_at(std::string_view text, std::size_t at, int& length) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
        length = 1;
        return platform::ascii::is_space(byte);
    }
    const platform::unicode::Decoded decoded = platform::unicode::decode_at(text, at);
    length = decoded.length;
    return decoded.valid && platform::unicode::is_white_space(decoded.value);
}

inline std::size_t leading_white_space(std::string_view text) {
    std::size_t at = 0;
    int length = 0;
    while (at < text.size() && white_space_at(text, at, length)) at += length;
    return at;
}

inline bool is_blank(std::string_view text) {
    return leading_white_space(text) == text.size();
}

// The largest offset at or before `at` on a character boundary of `text`, within it.
inline std::size_t boundary_at_or_before(std::string_view text, std::size_t at) {
    at = std::min(at, text.size());
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
        --at;
    }
    return at;
}

// The lines a selection involves: a selection ending at a line's start leaves that line out.
inline std::pair<std::size_t, std::size_t> selected_lines(const Doc& doc, std::size_t start,
                                                          std::size_t end) {
    const std::size_t first = doc.linha_de(start);
    std::size_t last = doc.linha_de(end);
    if (start < end && last > first && end == doc.lines[last].first) --last;
    return {first, std::max(first, last)};
}

// The text an operation works on and its ordered selection in bytes.
struct Selection {
    std::string_view text;
    std::size_t start = 0;
    std::size_t end = 0;
    bool in_cell = false;  // inside one table cell: no pipe and no line break may reach the row
    bool empty() const { return start == end; }
    std::string_view selected() const { return text.substr(start, end - start); }
};

// The transformations of each kind of operation.
Transformado transform(const Op& op, const Selection& selection, bool with_front_matter);
Transformado link(const Op::Link& op, const Selection& selection);
Transformado external_link(const Op::ExternalLink& op, const Selection& selection);
Transformado image(const Op::Image& op, const Selection& selection);
Transformado toggle(const Marcas& marks, const Selection& selection, const Doc& doc);
Transformado clear_formatting(const Selection& selection, const Doc& doc);
Transformado set_block(const Op::SetBlock& op, const Selection& selection, const Doc& doc);
Transformado list(const Op& op, const Selection& selection, const Doc& doc);
Transformado insert(const Op& op, const Selection& selection);

}  // namespace editor_ops::internal
