// Helpers over RE2 (linear time, leftmost-first matches).
// RE2's \s is ASCII-only: patterns that mean Unicode white space write the class out.
#pragma once

#include <re2/re2.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::regex {

// The Unicode White_Space class for use inside RE2 patterns.
inline constexpr std::string_view WHITE_SPACE_CLASS = "[\\t-\\r\\x{85}\\p{Z}]";

std::string quote(std::string_view literal);  // RE2::QuoteMeta

// Calls `visit(groups)` for every non-overlapping match in `text`, leftmost-first, searching the
// whole text from a start position so that "^" keeps meaning the start of the text.
// groups[0] is the whole match; groups has 1 + the pattern's group count entries.
template <class Visit>
void for_each_match(const RE2& re, std::string_view text, Visit&& visit) {
    const int group_count = 1 + re.NumberOfCapturingGroups();
    std::vector<re2::StringPiece> groups(group_count);
    std::size_t start = 0;
    while (start <= text.size() &&
           re.Match(text, start, text.size(), RE2::UNANCHORED, groups.data(), group_count)) {
        visit(std::span<const re2::StringPiece>(groups));
        const std::size_t end = groups[0].data() - text.data() + groups[0].size();
        start = groups[0].empty() ? end + 1 : end;
    }
}

// As `for_each_match`, but gives only the whole match of each: many times faster than asking
// RE2 for the groups too, for callers whose groups follow from the shape of the match.
template <class Visit>
void for_each_whole_match(const RE2& re, std::string_view text, Visit&& visit) {
    re2::StringPiece match;
    std::size_t start = 0;
    while (start <= text.size() && re.Match(text, start, text.size(), RE2::UNANCHORED, &match, 1)) {
        visit(std::string_view(match.data(), match.size()));
        const std::size_t end = match.data() - text.data() + match.size();
        start = match.empty() ? end + 1 : end;
    }
}

}  // namespace platform::regex
