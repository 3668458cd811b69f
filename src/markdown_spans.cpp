// Inline spans of the Markdown reader (declared in markdown.h).
//
// Several constructs look ahead for a closing text: "]]" after "[[", "](" and ')' after '[', an
// emphasis closer after its opener. Searching afresh from every opener costs the square of the
// line's length on hostile lines ("[[[[…", "*a *a *a …"), so each of those searches remembers
// its last answer: the first match at or after a position is also the first one after any later
// position up to it. An emphasis closer is accepted or rejected by the bytes around it alone, so
// the search for one walks over the rejected ones once and remembers the accepted one. Openers
// are met in increasing order, nested scans included (a marker's next opener always lies past
// the first character after its last one), so each search walks the range only once.
// The other searches ('`', "%%", '[' inside a label) stop at the first byte that could begin the
// next attempt, so they too cost no more than one pass per scanned range.
//
// Nesting is shallow whatever the text: an emphasis can hold no emphasis of its own marker (the
// inner closer would have closed the outer one), and a link label holds no '[', so no link.

#include <algorithm>
#include <array>
#include <cstring>

#include "markdown.h"
#include "platform/ascii.h"
#include "platform/unicode.h"

// Index
// [SECTION] Characters
// [SECTION] Emphasis markers
// [SECTION] Remembered searches
// [SECTION] Scanner

namespace markdown {

namespace ascii = platform::ascii;
namespace unicode = platform::unicode;

void Builder::push(std::size_t start, std::size_t end, bool marker, SpanStyle style,
                   std::optional<LinkKind> link) {
    if (start >= end) return;
    if (!spans_.empty()) {
        Span& last = spans_.back();
        if (last.end == start && last.marker == marker && last.style == style &&
            last.link == link) {
            last.end = end;
            return;
        }
    }
    // A line of Markdown rarely gives more spans than this; growing from nothing costs more.
    if (spans_.empty()) spans_.reserve(8);
    spans_.push_back(Span{
        .link = std::move(link), .start = start, .end = end, .marker = marker, .style = style});
}

namespace {

constexpr std::size_t NONE = std::string_view::npos;

// [SECTION] Characters

// Bytes that begin no construct, stepped over without trying any rule. The bytes of non-ASCII
// characters are among them: every construct begins with an ASCII character.
constexpr std::array<bool, 256> INERT_BYTES = [] {
    std::array<bool, 256> inert{};
    inert.fill(true);
    for (const char c : std::string_view("\\`%[!h*_~=#^")) {
        inert[static_cast<unsigned char>(c)] = false;
    }
    return inert;
}();

bool is_ascii_punctuation(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
}

bool is_white_space(char32_t c) {
    if (c < 0x80) return ascii::is_space(c);
    return unicode::is_white_space(c);
}

bool is_alphanumeric(char32_t c) {
    if (c < 0x80) return ascii::is_alnum(c);
    return unicode::is_alphabetic(c) || unicode::is_numeric(c);
}

bool is_numeric(char32_t c) {
    if (c < 0x80) return ascii::is_digit(c);
    return unicode::is_numeric(c);
}

struct Character {
    char32_t value;
    std::size_t length;  // in bytes
};

// The character that begins at byte `at`, decoded in place when it is ASCII.
Character character_from(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) return {byte, 1};
    const auto decoded = unicode::decode_at(text, at);
    return {decoded.value, static_cast<std::size_t>(decoded.length)};
}

char32_t character_at(std::string_view text, std::size_t at) {
    return character_from(text, at).value;
}

// The character that ends at byte `at`; none at the start of the text.
std::optional<char32_t> character_before(std::string_view text, std::size_t at) {
    if (at == 0) return std::nullopt;
    const auto byte = static_cast<unsigned char>(text[at - 1]);
    if (byte < 0x80) return byte;
    return unicode::decode_at(text, unicode::previous_boundary(text, at)).value;
}

bool white_space_before(std::string_view text, std::size_t at) {
    const auto c = character_before(text, at);
    return c && is_white_space(*c);
}

// [SECTION] Emphasis markers

struct Marker {
    std::string_view text;
    SpanStyle flags;  // added to the content's style
};

// In the order they are tried: a longer run of a character before a shorter one.
constexpr std::array<Marker, 7> MARKERS{{
    {"***", {.bold = true, .italic = true}},
    {"**", {.bold = true}},
    {"__", {.bold = true}},
    {"~~", {.strike = true}},
    {"==", {.highlight = true}},
    {"*", {.italic = true}},
    {"_", {.italic = true}},
}};

SpanStyle with_flags(SpanStyle style, const SpanStyle& flags) {
    style.bold |= flags.bold;
    style.italic |= flags.italic;
    style.strike |= flags.strike;
    style.highlight |= flags.highlight;
    style.code |= flags.code;
    style.block_id |= flags.block_id;
    style.comment |= flags.comment;
    return style;
}

// Whether an occurrence of `marker` at `k` may close an emphasis: not after white space, and a
// one-character marker not next to another of its character.
bool accepts_closer(std::string_view text, std::size_t k, std::string_view marker) {
    if (white_space_before(text, k)) return false;
    if (marker.size() > 1) return true;
    const char c = marker.front();
    return !(k > 0 && text[k - 1] == c) && !(k + 1 < text.size() && text[k + 1] == c);
}

// [SECTION] Remembered searches

// The first occurrence of a pattern at or after a position, among those lying wholly before the
// end of the scanned range and kept by a test of the bytes around them. It remembers its last
// answer: no kept occurrence starts in [known_from_, found_), and `found_` is kept (or there is
// none at all from `known_from_` on). Positions are asked in increasing order, so each search
// starts past the last answer and the range is walked once.
template <class Keep>
class Lookahead {
public:
    Lookahead(std::string_view text, std::size_t end, std::string_view pattern, Keep keep)
        : range_(text.substr(0, end)), pattern_(pattern), keep_(keep), known_from_(end) {}

    std::size_t first_from(std::size_t at) {
        if (at < known_from_ || (found_ != NONE && at > found_)) {
            found_ = search(at);
            known_from_ = at;
        }
        return found_;
    }

private:
    std::size_t search(std::size_t from) const {
        for (std::size_t at = range_.find(pattern_, from); at != NONE;
             at = range_.find(pattern_, at + 1)) {
            if (keep_(at)) return at;
        }
        return NONE;
    }

    std::string_view range_;
    std::string_view pattern_;
    Keep keep_;
    std::size_t known_from_;
    std::size_t found_ = NONE;
};

struct KeepAll {
    bool operator()(std::size_t) const { return true; }
};

// Keeps the occurrences of a marker that may close an emphasis.
struct KeepCloser {
    std::string_view text;
    std::string_view marker;
    bool operator()(std::size_t k) const { return accepts_closer(text, k, marker); }
};

// [SECTION] Scanner

// One top-level scan: the text and the remembered searches, shared by the nested scans of
// emphasis contents and link labels.
class Scanner {
public:
    Scanner(std::string_view text, std::size_t to, Builder& builder)
        : text_(text),
          builder_(builder),
          closing_brackets_(text, to, "]]", {}),
          link_middles_(text, to, "](", {}),
          closing_parens_(text, to, ")", {}),
          closers_{closer(to, 0), closer(to, 1), closer(to, 2), closer(to, 3),
                   closer(to, 4), closer(to, 5), closer(to, 6)} {}

    void scan(std::size_t from, std::size_t to, SpanStyle style,
              const std::optional<LinkKind>& link) {
        Level level{.to = to, .style = style, .link = link, .plain = from};
        std::size_t i = from;
        while (i < to) {
            if (INERT_BYTES[static_cast<unsigned char>(text_[i])]) {
                ++i;
                continue;
            }
            const std::size_t end = construct_at(level, i);
            if (end == NONE) {
                ++i;
            } else {
                i = end;
                level.plain = end;
            }
        }
        push_plain(level, to);
    }

private:
    // One scan call: its range's end, the inherited attributes and the start of the pending
    // plain text.
    struct Level {
        std::size_t to;
        SpanStyle style;
        const std::optional<LinkKind>& link;
        std::size_t plain;
    };

    // The end of the construct that begins at `i` after pushing its spans, or `NONE`.
    std::size_t construct_at(Level& level, std::size_t i) {
        switch (text_[i]) {
            case '\\':
                return escape(level, i);
            case '`':
                return code(level, i);
            case '%':
                return comment(level, i);
            case '[':
            case '!': {
                const std::size_t end = wikilink(level, i);
                return end != NONE ? end : markdown_link(level, i);
            }
            case 'h':
                return address(level, i);
            case '#':
                return tag(level, i);
            case '^':
                return block_id(level, i);
            default:
                return emphasis(level, i);
        }
    }

    std::size_t escape(Level& level, std::size_t i) {
        if (i + 1 >= level.to || !is_ascii_punctuation(text_[i + 1])) return NONE;
        push_plain(level, i);
        builder_.push(i, i + 1, true, level.style, std::nullopt);
        builder_.push(i + 1, i + 2, false, level.style, level.link);
        return i + 2;
    }

    std::size_t code(Level& level, std::size_t i) {
        const void* found = std::memchr(text_.data() + i + 1, '`', level.to - i - 1);
        if (found == nullptr) return NONE;
        const auto k = static_cast<std::size_t>(static_cast<const char*>(found) - text_.data());
        push_plain(level, i);
        builder_.push(i, i + 1, true, level.style, std::nullopt);
        builder_.push(i + 1, k, false, with_flags(level.style, {.code = true}), level.link);
        builder_.push(k, k + 1, true, level.style, std::nullopt);
        return k + 1;
    }

    std::size_t comment(Level& level, std::size_t i) {
        if (!begins_with(level, i, "%%")) return NONE;
        const std::size_t k = text_.substr(0, level.to).find("%%", i + 2);
        if (k == NONE) return NONE;
        push_plain(level, i);
        builder_.push(i, k + 2, true, with_flags(level.style, {.comment = true}), std::nullopt);
        return k + 2;
    }

    std::size_t wikilink(Level& level, std::size_t i) {
        const std::string_view opener = text_[i] == '!' ? "![[" : "[[";
        if (!begins_with(level, i, opener)) return NONE;
        const std::size_t inner = i + opener.size();
        const std::size_t k = closing_brackets_.first_from(inner);
        if (k == NONE || k + 2 > level.to || k == inner) return NONE;
        if (std::memchr(text_.data() + inner, '[', k - inner) != nullptr) return NONE;

        // The target ends at the first '|' not after a backslash; failing that at the first '|',
        // without its backslash (a pipe inside a table cell is written "\|").
        const std::string_view inside = text_.substr(inner, k - inner);
        std::size_t pipe = NONE;
        for (std::size_t at = inside.find('|'); at != NONE; at = inside.find('|', at + 1)) {
            if (at == 0 || inside[at - 1] != '\\') {
                pipe = at;
                break;
            }
        }
        std::string_view target = inside;
        std::size_t shown = inner;
        if (pipe != NONE) {
            target = inside.substr(0, pipe);
        } else if (const std::size_t any = inside.find('|'); any != NONE) {
            pipe = any;
            target = inside.substr(0, any - 1);
        }
        if (pipe != NONE) shown = inner + pipe + 1;

        const std::optional<LinkKind> link = LinkKind::Note{std::string(target)};
        push_plain(level, i);
        builder_.push(i, shown, true, level.style, link);
        builder_.push(shown, k, false, level.style, link);
        builder_.push(k, k + 2, true, level.style, link);
        return k + 2;
    }

    std::size_t markdown_link(Level& level, std::size_t i) {
        if (text_[i] == '!' && !begins_with(level, i, "![")) return NONE;
        const std::size_t label = text_[i] == '!' ? i + 2 : i + 1;
        const std::size_t middle = link_middles_.first_from(label);
        if (middle == NONE || middle >= level.to) return NONE;
        if (std::memchr(text_.data() + label, '[', middle - label) != nullptr) return NONE;
        const std::size_t close = closing_parens_.first_from(middle + 2);
        if (close == NONE || close >= level.to) return NONE;

        const std::optional<LinkKind> link =
            link_of_target(text_.substr(middle + 2, close - middle - 2));
        push_plain(level, i);
        builder_.push(i, label, true, level.style, link);
        scan(label, middle, level.style, link);
        builder_.push(middle, close + 1, true, level.style, link);
        return close + 1;
    }

    std::size_t address(Level& level, std::size_t i) {
        if (level.link ||
            !(begins_with(level, i, "https://") || begins_with(level, i, "http://"))) {
            return NONE;
        }
        std::size_t end = i;
        while (end < level.to) {
            const Character c = character_from(text_, end);
            if (c.value == ')' || c.value == '<' || is_white_space(c.value)) break;
            end = std::min(end + c.length, level.to);
        }
        push_plain(level, i);
        builder_.push(i, end, false, level.style,
                      LinkKind::Url{std::string(text_.substr(i, end - i))});
        return end;
    }

    std::size_t emphasis(Level& level, std::size_t i) {
        for (std::size_t index = 0; index < MARKERS.size(); ++index) {
            const std::string_view marker = MARKERS[index].text;
            if (!begins_with(level, i, marker)) continue;
            // No emphasis inside words with underscores.
            if (marker.front() == '_' && alphanumeric_before(i)) return NONE;
            if (marker.size() == 1 && i + 1 < text_.size() && text_[i + 1] == marker.front()) {
                continue;
            }
            const std::size_t content = i + marker.size();
            if (content == level.to || white_space_at(content)) return NONE;
            const std::size_t after_first = content + character_from(text_, content).length;
            const std::size_t k = closers_[index].first_from(after_first);
            if (k == NONE || k + marker.size() > level.to) continue;

            push_plain(level, i);
            builder_.push(i, content, true, level.style, level.link);
            scan(content, k, with_flags(level.style, MARKERS[index].flags), level.link);
            builder_.push(k, k + marker.size(), true, level.style, level.link);
            return k + marker.size();
        }
        return NONE;
    }

    std::size_t tag(Level& level, std::size_t i) {
        if (level.link || (i > 0 && !white_space_before(text_, i))) return NONE;
        std::size_t end = i + 1;
        bool only_numeric = true;
        while (end < level.to) {
            const Character c = character_from(text_, end);
            if (!(is_alphanumeric(c.value) || c.value == '-' || c.value == '/' || c.value == '_')) {
                break;
            }
            only_numeric = only_numeric && is_numeric(c.value);
            end = std::min(end + c.length, level.to);
        }
        if (only_numeric) return NONE;  // also an empty name
        push_plain(level, i);
        builder_.push(i, end, false, level.style,
                      LinkKind::Tag{std::string(text_.substr(i + 1, end - i - 1))});
        return end;
    }

    std::size_t block_id(Level& level, std::size_t i) {
        if (level.to - i < 2 || (i > 0 && !white_space_before(text_, i))) return NONE;
        if (level.to != text_end_without_white_space()) return NONE;
        for (std::size_t at = i + 1; at < level.to; ++at) {
            if (!ascii::is_alnum(text_[at]) && text_[at] != '-') return NONE;
        }
        push_plain(level, i);
        builder_.push(i, level.to, false, with_flags(level.style, {.block_id = true}),
                      std::nullopt);
        return level.to;
    }

    void push_plain(const Level& level, std::size_t end) {
        builder_.push(level.plain, end, false, level.style, level.link);
    }

    bool begins_with(const Level& level, std::size_t i, std::string_view pattern) const {
        return i + pattern.size() <= level.to && text_.compare(i, pattern.size(), pattern) == 0;
    }

    bool white_space_at(std::size_t at) const { return is_white_space(character_at(text_, at)); }

    bool alphanumeric_before(std::size_t at) const {
        const auto c = character_before(text_, at);
        return c && is_alphanumeric(*c);
    }

    std::size_t text_end_without_white_space() {
        if (!text_end_) {
            std::size_t end = text_.size();
            while (end > 0) {
                const std::size_t start = unicode::previous_boundary(text_, end);
                if (!white_space_at(start)) break;
                end = start;
            }
            text_end_ = end;
        }
        return *text_end_;
    }

    Lookahead<KeepCloser> closer(std::size_t to, std::size_t index) const {
        const std::string_view marker = MARKERS[index].text;
        return Lookahead<KeepCloser>(text_, to, marker, KeepCloser{text_, marker});
    }

    std::string_view text_;
    Builder& builder_;
    std::optional<std::size_t> text_end_;
    Lookahead<KeepAll> closing_brackets_;
    Lookahead<KeepAll> link_middles_;
    Lookahead<KeepAll> closing_parens_;
    std::array<Lookahead<KeepCloser>, MARKERS.size()> closers_;
};

}  // namespace

void scan(std::string_view text, std::size_t from, std::size_t to, SpanStyle style,
          std::optional<LinkKind> link, Builder& builder) {
    to = std::min(to, text.size());
    if (from >= to) return;
    Scanner(text, to, builder).scan(from, to, style, link);
}

std::vector<Span> inline_spans(std::string_view text, std::size_t from) {
    Builder builder;
    scan(text, from, text.size(), {}, std::nullopt, builder);
    return builder.take();
}

}  // namespace markdown
