// A straightforward inline scanner that follows the rules one by one, searching afresh from
// every opener. It is quadratic on hostile lines; tests and the fuzz target compare
// `markdown::scan` with it on short texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "markdown.h"
#include "platform/unicode.h"

namespace reference {

namespace detail {

namespace unicode = platform::unicode;
using markdown::Builder;
using markdown::LinkKind;
using markdown::SpanStyle;
constexpr std::size_t npos = std::string_view::npos;

inline bool ascii_letter_or_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool white(char32_t c) {
    return unicode::is_white_space(c);
}

inline bool alphanumeric(char32_t c) {
    return unicode::is_alphabetic(c) || unicode::is_numeric(c);
}

// Decodes the whole character that ends at i. It looks at the full text, so at the start of a
// range it still sees what stands in front of the range; only at offset 0 is there none.
inline std::optional<char32_t> before(std::string_view text, std::size_t i) {
    if (i == 0) return std::nullopt;
    return unicode::decode_at(text, unicode::previous_boundary(text, i)).value;
}

inline bool starts(std::string_view text, std::size_t i, std::size_t to, std::string_view what) {
    return i + what.size() <= to && text.substr(i, what.size()) == what;
}

inline SpanStyle plus(SpanStyle s, char flag) {
    switch (flag) {
        case 'b':
            s.bold = true;
            break;
        case 'i':
            s.italic = true;
            break;
        case 's':
            s.strike = true;
            break;
        case 'h':
            s.highlight = true;
            break;
        case 'c':
            s.code = true;
            break;
        case '^':
            s.block_id = true;
            break;
        case '%':
            s.comment = true;
            break;
    }
    return s;
}

// p is where the pending plain run starts and i is the reading position. A rule that matches
// flushes [p, i), pushes its own spans and sets both past its end; one that fails falls through to
// the next, so the numbered order decides between rules. Link labels and emphasis contents are
// scanned by recursion over a narrower range, with the style and link they inherit.
inline void literal_scan(std::string_view text, std::size_t from, std::size_t to, SpanStyle style,
                         std::optional<LinkKind> link, Builder& out) {
    std::size_t p = from;
    std::size_t i = from;
    auto plain = [&] { out.push(p, i, false, style, link); };
    auto moved = [&](std::size_t end) { p = i = end; };
    while (i < to) {
        const char c = text[i];
        const std::string_view rest = text.substr(i, to - i);
        // 1. Fast skip.
        if ((ascii_letter_or_digit(c) && c != 'h') || c == ' ' || c == ',' || c == '.') {
            // The letter h is kept out of this skip because a bare address may start with it.
            ++i;
            continue;
        }
        if (static_cast<unsigned char>(c) >= 0x80) {
            const auto d = unicode::decode_at(text, i);
            if (unicode::is_alphabetic(d.value)) {
                i += d.length;
                continue;
            }
        }
        // 2. Escape.
        if (c == '\\' && i + 1 < to) {
            const char n = text[i + 1];
            if ((n >= '!' && n <= '/') || (n >= ':' && n <= '@') || (n >= '[' && n <= '`') ||
                (n >= '{' && n <= '~')) {
                plain();
                // The backslash gets no link, while the character after it keeps the inherited
                // one. That character is pushed here as ordinary text, so an escaped star cannot
                // open emphasis.
                out.push(i, i + 1, true, style, std::nullopt);
                out.push(i + 1, i + 2, false, style, link);
                moved(i + 2);
                continue;
            }
        }
        // 3. Inline code.
        if (c == '`') {
            const std::size_t k = text.find('`', i + 1);
            if (k != npos && k < to) {
                plain();
                out.push(i, i + 1, true, style, std::nullopt);
                // The content is pushed whole, so markers inside code mean nothing. Two backticks
                // side by side give an empty content, which Builder drops, and the two marks merge
                // into one span.
                out.push(i + 1, k, false, plus(style, 'c'), link);
                out.push(k, k + 1, true, style, std::nullopt);
                moved(k + 1);
                continue;
            }
        }
        // 4. Comment.
        if (rest.starts_with("%%")) {
            const std::size_t k = text.find("%%", i + 2);
            if (k != npos && k + 2 <= to) {
                plain();
                out.push(i, k + 2, true, plus(style, '%'), std::nullopt);
                moved(k + 2);
                continue;
            }
        }
        // 5. Wikilink or embed.
        if (rest.starts_with("[[") || rest.starts_with("![[")) {
            const std::size_t s = i + (c == '!' ? 3 : 2);
            const std::size_t k = text.find("]]", s);
            // A bracket inside rejects the opener, so [[[a]] first fails at offset 0, where the
            // inner text is [a, and then matches at offset 1 with target a.
            if (k != npos && k + 2 <= to && k > s && text.substr(s, k - s).find('[') == npos) {
                const std::string_view inner = text.substr(s, k - s);
                std::size_t bar = npos;
                // Looks for the first bar without a backslash in front. In a\|b|c that is the
                // second bar, so the target is a\|b and c is shown.
                for (std::size_t a = 0; a < inner.size(); ++a) {
                    if (inner[a] == '|' && (a == 0 || inner[a - 1] != '\\')) {
                        bar = a;
                        break;
                    }
                }
                std::string target(inner);
                std::size_t shown = s;
                if (bar != npos) {
                    target = inner.substr(0, bar);
                    shown = s + bar + 1;
                } else if (const std::size_t any = inner.find('|'); any != npos) {
                    // Reached when every bar is escaped: a\|b splits at its first bar, the
                    // backslash is dropped to leave the target a, and b is shown.
                    target = std::string(inner.substr(0, any));
                    if (!target.empty() && target.back() == '\\') target.pop_back();
                    shown = s + any + 1;
                }
                const std::optional<LinkKind> note = LinkKind::Note{target};
                plain();
                out.push(i, shown, true, style, note);
                out.push(shown, k, false, style, note);
                out.push(k, k + 2, true, style, note);
                moved(k + 2);
                continue;
            }
        }
        // 6. Markdown link or image.
        if (c == '[' || rest.starts_with("![")) {
            const std::size_t l = i + (c == '[' ? 1 : 2);
            const std::size_t q = text.find("](", l);
            if (q != npos && q < to) {
                const std::size_t e = text.find(')', q + 2);
                if (e != npos && e < to && text.substr(l, q - l).find('[') == npos) {
                    const std::string_view target = text.substr(q + 2, e - q - 2);
                    std::optional<LinkKind> made;
                    if (target.find("://") != npos || target.starts_with("mailto:")) {
                        made = LinkKind::Url{std::string(target)};
                    } else {
                        made = markdown::link_of_target(target);
                    }
                    plain();
                    out.push(i, l, true, style, made);
                    // The label is scanned with the link just made, so rules 7 and 9, which need
                    // no link, stay off and an address or tag in a label remains label text.
                    literal_scan(text, l, q, style, made, out);
                    out.push(q, e + 1, true, style, made);
                    moved(e + 1);
                    continue;
                }
            }
        }
        // 7. Bare address.
        if (!link && (rest.starts_with("https://") || rest.starts_with("http://"))) {
            // The address takes everything up to white space, a closing parenthesis or <, so a
            // full stop at its end belongs to it.
            std::size_t e = i;
            while (e < to) {
                const auto d = unicode::decode_at(text, e);
                if (white(d.value) || d.value == ')' || d.value == '<') break;
                e += d.length;
            }
            plain();
            out.push(i, e, false, style, LinkKind::Url{std::string(text.substr(i, e - i))});
            moved(e);
            continue;
        }
        // 8. Emphasis.
        static constexpr std::pair<std::string_view, std::string_view> kinds[] = {
            {"***", "bi"}, {"**", "b"}, {"__", "b"}, {"~~", "s"},
            {"==", "h"},   {"*", "i"},  {"_", "i"},
        };
        bool done = false;
        // Longer marks stand before their own prefixes. In this loop continue tries a shorter mark
        // at the same place, while break gives up emphasis here altogether: ***a** has no *** to
        // close it, so ** opens at 0 and closes at 4 around *a.
        for (const auto& [m, flags] : kinds) {
            if (!rest.starts_with(m)) continue;
            const auto prev = before(text, i);
            if (m[0] == '_' && prev && alphanumeric(*prev)) break;
            // A single mark is no opener when the same character follows it, so after ** finds no
            // closer its first star stays plain.
            if (m.size() == 1 && i + 1 < text.size() && text[i + 1] == m[0]) continue;
            const std::size_t o = i + m.size();
            if (o == to || white(unicode::decode_at(text, o).value)) break;
            // The search starts one character after the opening mark, so the content is never
            // empty and **** stays plain.
            std::size_t k = text.find(m, unicode::next_boundary(text, o));
            bool accepted = false;
            while (k != npos && k + m.size() <= to) {
                const auto b = before(text, k);
                bool rejected = b && white(*b);
                // A single mark closes only when it stands alone: in *a**b* the stars at 2 and 3
                // rule each other out and the one at 5 closes.
                if (m.size() == 1) {
                    rejected = rejected || text[k - 1] == m[0] ||
                               (k + 1 < text.size() && text[k + 1] == m[0]);
                }
                if (!rejected) {
                    accepted = true;
                    break;
                }
                // Moves on by one byte, not by the length of the mark, because candidates may
                // overlap: in **a *** the one at 4 follows a space and is rejected, but the one at
                // 5 is accepted.
                k = text.find(m, k + 1);
            }
            if (!accepted) continue;
            SpanStyle inner = style;
            for (const char f : flags) inner = plus(inner, f);
            plain();
            out.push(i, o, true, style, link);
            // k is the limit for the contents, so an opener in there cannot pair with a mark at or
            // beyond this closer.
            literal_scan(text, o, k, inner, link, out);
            out.push(k, k + m.size(), true, style, link);
            moved(k + m.size());
            done = true;
            break;
        }
        if (done) continue;
        // 9. Tag.
        if (!link && c == '#') {
            const auto prev = before(text, i);
            if (!prev || white(*prev)) {
                std::size_t e = i + 1;
                // Digits alone make no tag: #123 stays plain, while one letter, dash, slash or
                // underscore is enough, as in #1a.
                bool numeric_only = true;
                while (e < to) {
                    const auto d = unicode::decode_at(text, e);
                    if (!(alphanumeric(d.value) || d.value == '-' || d.value == '/' ||
                          d.value == '_')) {
                        break;
                    }
                    numeric_only = numeric_only && unicode::is_numeric(d.value);
                    e += d.length;
                }
                if (e > i + 1 && !numeric_only) {
                    plain();
                    out.push(i, e, false, style,
                             LinkKind::Tag{std::string(text.substr(i + 1, e - i - 1))});
                    moved(e);
                    continue;
                }
            }
        }
        // 10. Block id.
        if (c == '^' && to - i >= 2) {
            const auto prev = before(text, i);
            // The end is taken from the whole text and not from the range, so an id in the middle
            // of a text is refused even if the range stops right after it.
            std::size_t trimmed_end = text.size();
            while (trimmed_end > 0) {
                const std::size_t b = unicode::previous_boundary(text, trimmed_end);
                if (!white(unicode::decode_at(text, b).value)) break;
                trimmed_end = b;
            }
            bool ids = true;
            for (std::size_t a = i + 1; a < to; ++a) {
                ids = ids && (ascii_letter_or_digit(text[a]) || text[a] == '-');
            }
            if ((!prev || white(*prev)) && to == trimmed_end && ids) {
                plain();
                out.push(i, to, false, plus(style, '^'), std::nullopt);
                moved(to);
                continue;
            }
        }
        // 11. Anything else.
        i = unicode::next_boundary(text, i);
    }
    out.push(p, to, false, style, link);
}

}  // namespace detail

// The spans of [from, to) of `text` by the rules taken literally.
inline std::vector<markdown::Span> scan(std::string_view text, std::size_t from, std::size_t to,
                                        markdown::SpanStyle style = {},
                                        std::optional<markdown::LinkKind> link = std::nullopt) {
    markdown::Builder builder;
    if (from < to) detail::literal_scan(text, from, to, style, std::move(link), builder);
    return builder.take();
}

}  // namespace reference
