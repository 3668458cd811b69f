// Grapheme cluster boundaries, through ICU's character break iterator over UTF-8.
#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "platform/unicode.h"

namespace platform::unicode {

namespace {

// How far from the offset the iterator looks; clusters never cross a line break, and a line
// longer than this is only cut where no real text has clusters that long.
constexpr std::size_t REACH = 1024;

struct BreakIteratorCloser {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};

UBreakIterator* character_breaks() {
    thread_local std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UBreakIterator, BreakIteratorCloser> opened(
            ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
        if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
        return opened;
    }();
    return iterator.get();
}

bool is_line_break(char c) {
    return c == '\n' || c == '\r';
}

bool is_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The stretch around `offset` that ICU is shown: from just after the last line break before it
// to the first line break at or after it, each at most `REACH` bytes away.
struct Window {
    std::size_t begin = 0;
    std::size_t end = 0;
};

Window window_around(std::string_view text, std::size_t offset) {
    const std::size_t floor = offset > REACH ? offset - REACH : 0;
    std::size_t begin = offset;
    while (begin > floor && !is_line_break(text[begin - 1])) --begin;
    while (begin < offset && is_continuation(text[begin])) ++begin;
    const std::size_t ceiling = std::min(text.size(), offset + REACH);
    std::size_t end = offset;
    while (end < ceiling && !is_line_break(text[end])) ++end;
    while (end > offset && end < text.size() && is_continuation(text[end])) --end;
    return {begin, end};
}

// Asks ICU for the boundary after (forward) or before `offset` within `window`.
std::size_t ask(std::string_view text, Window window, std::size_t offset, bool forward) {
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data() + window.begin,
                                  static_cast<int64_t>(window.end - window.begin), &status);
    if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
    UBreakIterator* iterator = character_breaks();
    ubrk_setUText(iterator, utext, &status);
    const auto local = static_cast<int32_t>(offset - window.begin);
    const int32_t found =
        forward ? ubrk_following(iterator, local) : ubrk_preceding(iterator, local);
    utext_close(utext);
    if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
    if (found == UBRK_DONE) return forward ? window.end : window.begin;
    return window.begin + static_cast<std::size_t>(found);
}

}  // namespace

std::size_t next_grapheme(std::string_view text, std::size_t offset) {
    if (offset >= text.size()) return text.size();
    if (text[offset] == '\r') {
        return offset + 1 < text.size() && text[offset + 1] == '\n' ? offset + 2 : offset + 1;
    }
    if (text[offset] == '\n') return offset + 1;
    return ask(text, window_around(text, offset), offset, true);
}

std::size_t previous_grapheme(std::string_view text, std::size_t offset) {
    if (offset == 0) return 0;
    offset = std::min(offset, text.size());
    if (text[offset - 1] == '\n') {
        return offset >= 2 && text[offset - 2] == '\r' ? offset - 2 : offset - 1;
    }
    if (text[offset - 1] == '\r') return offset - 1;
    return ask(text, window_around(text, offset), offset, false);
}

}  // namespace platform::unicode
