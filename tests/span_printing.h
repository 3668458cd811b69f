// Readable forms of inline spans for test expectations and failure messages.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "markdown.h"

namespace markdown {

// A span as [start, end) followed by its attributes: m for markup, b i s h c ^ % for the style
// flags, and →N:, →U: or →T: with the target for a note, address or tag link.
inline std::string attributes(const Span& span) {
    std::string out;
    if (span.marker) out += 'm';
    const SpanStyle& s = span.style;
    if (s.bold) out += 'b';
    if (s.italic) out += 'i';
    if (s.strike) out += 's';
    if (s.highlight) out += 'h';
    if (s.code) out += 'c';
    if (s.block_id) out += '^';
    if (s.comment) out += '%';
    if (span.link) {
        out += span.link->is<LinkKind::Note>()  ? "→N:"
               : span.link->is<LinkKind::Url>() ? "→U:"
                                                : "→T:";
        out += span.link->target();
    }
    return out;
}

inline void PrintTo(const Span& span, std::ostream* out) {
    *out << '[' << span.start << ", " << span.end << ")" << attributes(span);
}

}  // namespace markdown

// The spans of `text` as «text» followed by their attributes, separated by spaces.
inline std::string describe(std::string_view text, const std::vector<markdown::Span>& spans) {
    std::string out;
    for (const markdown::Span& span : spans) {
        if (!out.empty()) out += ' ';
        out += "«" + std::string(text.substr(span.start, span.end - span.start)) + "»";
        out += markdown::attributes(span);
    }
    return out;
}
