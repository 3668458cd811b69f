// The inline toggles (bold, italic, strike, highlight, code, comment, math, wikilink) and the
// removal of inline markup from a selection, line by line over the plain lines' content.
#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>
#include <utility>

#include "editor_ops.h"
#include "editor_ops_internal.h"
#include "platform/ascii.h"
#include "platform/unicode.h"

namespace editor_ops {

namespace unicode = platform::unicode;
using internal::Selection;

namespace {

// BOLD and ITALIC are separate bits because a run of three markers carries both at once, as 1 | 2
// = 3.
constexpr unsigned BOLD = 1;
constexpr unsigned ITALIC = 2;

// Counts the copies of `c` that end just before `at`. The bound on `n` keeps the index from
// dropping below zero, so `at` may be 0.
std::size_t run_before(std::string_view text, std::size_t at, char c) {
    std::size_t n = 0;
    while (n < at && text[at - 1 - n] == c) ++n;
    return n;
}

// The count stops only at the end of `text`, not at the end of a selection or line segment.
// Callers working on a segment cut the result with `std::min`.
std::size_t run_after(std::string_view text, std::size_t at, char c) {
    std::size_t n = 0;
    while (at + n < text.size() && text[at + n] == c) ++n;
    return n;
}

// How many characters of a run of `n` markers `c` belong to the toggle, when the run carries it.
std::optional<std::size_t> removable(char c, std::size_t n, unsigned style) {
    if (c == '*' || c == '_') {
        // Runs of four or more carry no style, so the toggle does not recognise them.
        const unsigned carried = n == 1 ? ITALIC : n == 2 ? BOLD : n == 3 ? (BOLD | ITALIC) : 0;
        if ((carried & style) == 0) return std::nullopt;
        if (carried == style) return n;
        // With `***x***`, italic gives 3 - 2 = 1 and leaves `**x**`; bold gives 3 - 1 = 2 and
        // leaves `*x*`.
        return style == ITALIC ? n - 2 : n - 1;  // the other style's part stays
    }
    // Backtick runs of any length count, since `code_markers` may write long ones. A dollar run
    // must be exactly one, and the remaining markers exactly two.
    if (c == '`') return n;
    if (c == '$') return n == 1 ? std::optional(n) : std::nullopt;
    return n == 2 ? std::optional(n) : std::nullopt;
}

}  // namespace

// Each entry gives the opening and closing text to write, the characters detection accepts, and a
// style number. Bold and italic are written with asterisks but also recognised with underscores.
// An operation without inline markers, including block math, gives nullopt.
std::optional<Marcas> marcas_de(const Op& op) {
    if (op.is<Op::Bold>()) return Marcas{"**", "**", "*_", BOLD};
    if (op.is<Op::Italic>()) return Marcas{"*", "*", "*_", ITALIC};
    if (op.is<Op::Strike>()) return Marcas{"~~", "~~", "~", 4};
    if (op.is<Op::Highlight>()) return Marcas{"==", "==", "=", 8};
    if (op.is<Op::Comment>()) return Marcas{"%%", "%%", "%", 16};
    if (op.is<Op::InlineCode>()) return Marcas{"`", "`", "`", 32};
    if (const auto* math = std::get_if<Op::Math>(&op); math && !math->block) {
        return Marcas{"$", "$", "$", 64};
    }
    // The empty character set sends `detecta` to its bracket comparison, because the opening and
    // closing differ and cannot be matched as equal runs of one character.
    if (op.is<Op::Wikilink>()) return Marcas{"[[", "]]", "", 0};
    return std::nullopt;
}

// Looks for markers around [start, end) first, then just inside its edges. The flag in the result
// is true when the markers lie inside the range; the two numbers are how many characters to drop
// on each side.
std::optional<Deteccao> detecta(std::string_view text, std::size_t start, std::size_t end,
                                const Marcas& marks) {
    if (marks.characters.empty()) {
        if (text.substr(0, start).ends_with("[[") && text.substr(end).starts_with("]]")) {
            return Deteccao{false, 2, 2};
        }
        const std::string_view range = text.substr(start, end - start);
        // A size over 4 demands something between the brackets, so a selected `[[]]` is not taken
        // as a link.
        if (range.size() > 4 && range.starts_with("[[") && range.ends_with("]]")) {
            return Deteccao{true, 2, 2};
        }
        return std::nullopt;
    }
    for (const char c : marks.characters) {
        // A range reaching the end of the text has nothing after it, so no closing marker can
        // stand outside.
        if (end != text.size()) {
            const std::size_t n = run_before(text, start, c);
            if (n > 0 && run_after(text, end, c) == n) {
                if (const auto k = removable(c, n, marks.style)) return Deteccao{false, *k, *k};
            }
        }
        if (start != end) {
            const std::size_t n = run_after(text, start, c);
            // Both runs must have equal length and leave at least one character between them. For
            // `**a**`, n is 2 and 4 < 5 holds; for a selected `****`, n is at least 4 and the test
            // fails, so bare markers are not read as an empty styled text.
            if (n > 0 && run_before(text, end, c) == n && 2 * n < end - start) {
                if (const auto k = removable(c, n, marks.style)) return Deteccao{true, *k, *k};
            }
        }
    }
    return std::nullopt;
}

// [SECTION] Toggles

namespace {

// One line's share of the selection, as offsets into the whole document text, with the markers
// found on it.
struct Piece {
    std::size_t start, end;
    std::optional<Deteccao> found;
};

// Gives at most one piece per line, in document order. Lines that are not plain, rules, and lines
// where only a prefix or blanks are selected give none.
std::vector<Piece> pieces_of(const Selection& selection, const Doc& doc, const Marcas& marks) {
    std::vector<Piece> pieces;
    const auto [first, last] = internal::selected_lines(doc, selection.start, selection.end);
    for (std::size_t i = first; i <= last; ++i) {
        if (doc.kinds[i] != LineKind::Plain) continue;
        const std::string_view line = doc.linha(i);
        const Descascada peeled = peel(line);
        if (peeled.is_rule) continue;
        // `peeled.content` is a view into the line, so the pointer difference is the length of the
        // prefix before it. Starting there keeps markers from being written in front of that
        // prefix.
        const std::size_t content =
            doc.lines[i].first + static_cast<std::size_t>(peeled.content.data() - line.data());
        const std::size_t from = std::max(content, selection.start);
        const std::size_t to = std::min(selection.end, doc.lines[i].second);
        if (from >= to) continue;
        // Trimming makes the markers touch the text: bold on ` word ` gives ` **word** `, with the
        // blanks outside.
        const std::string_view piece = unicode::trim(doc.text.substr(from, to - from));
        if (piece.empty()) continue;
        const auto start = static_cast<std::size_t>(piece.data() - doc.text.data());
        const std::size_t end = start + piece.size();
        // Detection receives the whole text, not the piece, so that it can see markers standing
        // just outside the selection.
        pieces.push_back(Piece{start, end, detecta(doc.text, start, end, marks)});
    }
    return pieces;
}

// The backtick markers for a code piece: longer than any run inside, spaced from an edge tick.
std::pair<std::string, std::string> code_markers(std::string_view piece) {
    std::size_t longest = 0;
    for (std::size_t at = 0; at < piece.size();) {
        const std::size_t n = run_after(piece, at, '`');
        longest = std::max(longest, n);
        // Steps over a whole backtick run at once, or by one when there is none, so the loop
        // always advances.
        at += std::max<std::size_t>(n, 1);
    }
    // For `a``b` the longest run is 2, so the marker has three ticks and no run inside can close
    // it early. Text without ticks gets one.
    std::string marker(longest + 1, '`');
    if (piece.starts_with('`') || piece.ends_with('`')) return {marker + " ", " " + marker};
    return {marker, marker};
}

// Handles an empty selection. A caret already between matching markers leaves the text as it is;
// otherwise an empty pair is inserted with the caret in the middle, so bold at offset 2 of `abcd`
// gives `ab****cd` with the caret at 4.
Transformado toggle_caret(const Marcas& marks, const Selection& selection) {
    const std::size_t p = selection.start;
    if (detecta(selection.text, p, p, marks)) return Candidato{std::string(selection.text), p, p};
    std::string text(selection.text.substr(0, p));
    text.append(marks.opening).append(marks.closing).append(selection.text.substr(p));
    return Candidato{std::move(text), p + marks.opening.size(), p + marks.opening.size()};
}

}  // namespace

namespace internal {

// Rebuilds the text in one pass, copying what lies between pieces and adding or dropping markers
// around each. The returned selection runs from the first piece's text to the last one's, without
// any markers added here.
Transformado toggle(const Marcas& marks, const Selection& selection, const Doc& doc) {
    if (selection.empty()) return toggle_caret(marks, selection);
    const std::vector<Piece> pieces = pieces_of(selection, doc, marks);
    if (pieces.empty())
        return std::unexpected(std::string("A seleção não tem texto para formatar."));
    // Markers are removed only if every piece has them. If one lacks them, the missing ones are
    // added and styled pieces stay untouched: bold over the lines `**a**` and `b` gives `**a**`
    // and `**b**`.
    const bool all_found =
        std::ranges::all_of(pieces, [](const Piece& p) { return p.found.has_value(); });
    const bool code = marks.style == 32;

    const std::string_view text = doc.text;
    std::string out;
    out.reserve(text.size() + pieces.size() * 8);
    std::size_t cursor = 0;
    std::size_t first_start = 0;
    std::size_t last_end = 0;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const Piece& piece = pieces[k];
        // `from` and `to` bound the text copied for the piece, and `resume` is where copying goes
        // on in the source. With markers inside, only the first two shrink, so the skipped markers
        // are never copied.
        std::size_t from = piece.start;
        std::size_t to = piece.end;
        std::size_t resume = piece.end;
        std::pair<std::string, std::string> wrap;
        if (all_found && piece.found->inside) {
            from += piece.found->opening;
            to -= piece.found->closing;
        } else if (all_found) {
            resume = piece.end + piece.found->closing;
        } else if (!piece.found) {
            wrap = code ? code_markers(text.substr(from, to - from))
                        : std::pair{std::string(marks.opening), std::string(marks.closing)};
        }
        // Outer opening markers are cut by ending the preceding copy before them. With `ab`
        // selected in `**ab**`, the piece is [2, 4), copying stops at 0 and resumes at 6, leaving
        // `ab`. Pieces lie on separate lines and markers hold no line break, so `copy_to` does not
        // fall behind `cursor`.
        const std::size_t copy_to =
            all_found && !piece.found->inside ? piece.start - piece.found->opening : piece.start;
        out.append(text.substr(cursor, copy_to - cursor));
        out += wrap.first;
        // Taken after the opening marker is written, as `last_end` is taken before the closing
        // one, so the selection excludes both.
        if (k == 0) first_start = out.size();
        out.append(text.substr(from, to - from));
        last_end = out.size();
        out += wrap.second;
        cursor = resume;
    }
    out.append(text.substr(cursor));
    return Candidato{std::move(out), first_start, last_end};
}

}  // namespace internal

// [SECTION] Clear formatting

namespace {

bool is_ascii_punctuation(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
}

// Both the backslash and the punctuation after it must lie before `end`. Callers then step over
// the two together, so an escaped marker never starts a run.
bool escapes_at(std::string_view text, std::size_t at, std::size_t end) {
    return text[at] == '\\' && at + 1 < end && is_ascii_punctuation(text[at + 1]);
}

struct Run {
    std::size_t at, length;
};

struct CodeSpan {
    Run opening, closing;
};

// The code spans of [from, to): backtick runs paired left to right by equal length.
std::vector<CodeSpan> code_spans(std::string_view text, std::size_t from, std::size_t to) {
    std::vector<Run> runs;
    for (std::size_t at = from; at < to;) {
        if (escapes_at(text, at, to)) {
            at += 2;
        } else if (text[at] == '`') {
            // The run is cut at `to`, so ticks beyond the selection do not count towards its
            // length.
            const std::size_t n = std::min(run_after(text, at, '`'), to - at);
            runs.push_back({at, n});
            at += n;
        } else {
            ++at;
        }
    }
    // Each run's next run of the same length, found from the end, so that a line of many
    // unpaired runs is not searched again for each of them.
    constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> next_same(runs.size(), NONE);
    std::unordered_map<std::size_t, std::size_t> nearest_of_length;
    for (std::size_t k = runs.size(); k-- > 0;) {
        const auto [nearest, fresh] = nearest_of_length.try_emplace(runs[k].length, k);
        // The map holds the nearest later run of each length; the exchange reads it and puts `k`
        // in its place. For lengths 1, 2, 1, 1, run 0 gets run 2 and run 2 gets run 3, while runs
        // 1 and 3 get none.
        if (!fresh) next_same[k] = std::exchange(nearest->second, k);
    }
    std::vector<CodeSpan> spans;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        if (next_same[k] == NONE) continue;
        spans.push_back({runs[k], runs[next_same[k]]});
        // Jumping to the closer skips the runs within the span, and the loop's increment then
        // passes the closer, so no run serves two spans. In the example above, only runs 0 and 2
        // pair.
        k = next_same[k];
    }
    return spans;
}

// Decides whether the ticks must stay because the content would be read as markup without them.
// `a*b` keeps its ticks and `abc` loses them; a leading sign, `>` or digit also keeps them, since
// it could start a list or quote at the head of a line.
bool keeps_code_span(std::string_view content) {
    if (content.find_first_of("*_~=%`[]<>#|\\$!&") != std::string_view::npos) return true;
    if (content.empty()) return false;
    const char first = content.front();
    return first == '+' || first == '-' || first == '>' || platform::ascii::is_digit(first);
}

struct Delimiter {
    std::size_t at, length;
    char c;
};

// Gives nullopt at the start of the text, which `pair_delimiters` treats as no neighbour rather
// than as a space.
std::optional<char32_t> character_before(std::string_view text, std::size_t at) {
    if (at == 0) return std::nullopt;
    return unicode::decode_at(text, unicode::previous_boundary(text, at)).value;
}

std::optional<char32_t> character_at(std::string_view text, std::size_t at) {
    if (at >= text.size()) return std::nullopt;
    return unicode::decode_at(text, at).value;
}

bool is_space(char32_t c) {
    return unicode::is_white_space(c);
}

bool is_alphanumeric(char32_t c) {
    return unicode::is_alphabetic(c) || unicode::is_numeric(c);
}

using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

// The nine kinds of run that pair: "*" and "_" of one to three, "~", "=" and "%" of two.
std::optional<std::size_t> pairing_kind(const Delimiter& run) {
    if (run.c == '*' || run.c == '_') {
        if (run.length > 3) return std::nullopt;
        // Asterisk runs take 0 to 2 and underscore runs 3 to 5, so `__` is 3 + 2 - 1 = 4. These
        // index `by_kind`, and pairing needs the same character and the same length.
        return (run.c == '*' ? 0 : 3) + run.length - 1;
    }
    if (run.length != 2) return std::nullopt;
    return run.c == '~' ? 6 : run.c == '=' ? 7 : 8;
}

// A closer takes the most recent pending opener of its kind and discards every opener recorded
// after that one. The openers are one stack; each kind keeps where its own openers stand in it
// and drops, when it meets them, those a closer of another kind has discarded, so that no closer
// searches through the openers of other kinds.
void pair_delimiters(std::string_view text, const std::vector<Delimiter>& runs, Ranges& marked) {
    struct Pending {
        std::size_t place;  // in `openers`
        std::size_t run;
    };
    std::vector<std::size_t> openers;  // the pending openers' runs, in order
    std::array<std::vector<Pending>, 9> by_kind;
    // The place alone is not enough: after a closer shortens the stack, a later opener may occupy
    // the same place, so the run stored there is compared too.
    const auto still_pending = [&](const Pending& p) {
        return p.place < openers.size() && openers[p.place] == p.run;
    };
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const Delimiter& run = runs[k];
        const auto kind = pairing_kind(run);
        if (!kind) continue;
        const bool emphasis = run.c == '*' || run.c == '_';
        const auto before = character_before(text, run.at);
        const auto after = character_at(text, run.at + run.length);
        // An opener needs a non-space after it, a closer a non-space before it. Asterisks and
        // underscores must also not touch a letter or digit on their outer side, which leaves
        // `snake_case_name` and `2*3*4` alone. The neighbours come from the whole text, even
        // beyond the selection.
        const bool can_open =
            after && !is_space(*after) && (!emphasis || !before || !is_alphanumeric(*before));
        const bool can_close =
            before && !is_space(*before) && (!emphasis || !after || !is_alphanumeric(*after));
        std::vector<Pending>& same = by_kind[*kind];
        if (can_close) {
            while (!same.empty() && !still_pending(same.back())) same.pop_back();
            if (!same.empty()) {
                const Delimiter& opener = runs[same.back().run];
                marked.emplace_back(opener.at, opener.length);
                marked.emplace_back(run.at, run.length);
                // Cuts the stack at the opener, discarding it and all later ones. In `*a ~~b* c~~`
                // the second asterisk drops the pending `~~`, so the last `~~` finds no partner
                // and both stay in the text.
                openers.resize(same.back().place);
                same.pop_back();
                continue;
            }
        }
        // Reached by a run that closed nothing, so one able to do both closes when it can and
        // opens otherwise.
        if (can_open) {
            same.push_back({openers.size(), k});
            openers.push_back(k);
        }
    }
}

// Finds where a web or mail address ends, so that underscores and other markers within it are not
// taken as delimiters. Without a stopping character it runs to `to`.
std::size_t skip_address(std::string_view text, std::size_t at, std::size_t to) {
    const std::size_t stop = text.substr(0, to).find_first_of(" \t\n\f\r)<>", at + 1);
    return stop == std::string_view::npos ? to : stop;
}

// Returns the position just past `needle`, which must end by `to`, or `otherwise` when it is
// absent.
std::size_t after_next(std::string_view text, std::size_t from, std::size_t to,
                       std::string_view needle, std::size_t otherwise) {
    const std::size_t found = text.substr(0, to).find(needle, from);
    return found == std::string_view::npos ? otherwise : found + needle.size();
}

// The markup of one line's segment [from, to) that clearing removes, as (start, length) ranges.
void clear_segment(std::string_view text, std::size_t from, std::size_t to, Ranges& marked) {
    const std::vector<CodeSpan> spans = code_spans(text, from, to);
    auto next_span = spans.begin();
    std::vector<Delimiter> delimiters;
    bool unclosed_wikilinks = false;
    const std::string_view segment = text.substr(0, to);
    for (std::size_t at = from; at < to;) {
        while (next_span != spans.end() && next_span->opening.at < at) ++next_span;
        const std::string_view rest = segment.substr(at);
        const char c = text[at];
        if (escapes_at(text, at, to)) {
            at += 2;
        } else if (next_span != spans.end() && next_span->opening.at == at) {
            const std::size_t content = at + next_span->opening.length;
            if (!keeps_code_span(text.substr(content, next_span->closing.at - content))) {
                marked.emplace_back(next_span->opening.at, next_span->opening.length);
                marked.emplace_back(next_span->closing.at, next_span->closing.length);
            }
            // The content is skipped whether or not the ticks go, so markers inside code are never
            // paired with those outside.
            at = next_span->closing.at + next_span->closing.length;
        } else if (c == '`') {
            at += std::min(run_after(text, at, '`'), to - at);
        } else if (rest.starts_with("http://") || rest.starts_with("https://") ||
                   rest.starts_with("mailto:")) {
            at = skip_address(text, at, to);
        } else if (rest.starts_with("[[")) {
            // Once no "]]" follows, none follows a later "[[" either: the segment is not searched
            // again for each of them.
            const std::size_t opened = at;
            at = unclosed_wikilinks ? at + 2 : after_next(text, at + 2, to, "]]", at + 2);
            // A found `]]` puts `at` at least four past `opened`, so a distance of exactly two
            // means the search failed.
            unclosed_wikilinks = at == opened + 2;
        } else if (rest.starts_with("](")) {
            // Only the target is skipped; the link's text was scanned before this point, so its
            // markup can still be removed. Without a closing parenthesis the rest of the segment
            // is left alone.
            at = after_next(text, at + 2, to, ")", to);
        } else if (c == '*' || c == '_' || c == '~' || c == '=' || c == '%') {
            const std::size_t n = std::min(run_after(text, at, c), to - at);
            delimiters.push_back({at, n, c});
            at += n;
        } else {
            ++at;
        }
    }
    pair_delimiters(text, delimiters, marked);
}

// Counts the removed characters before `at`, to move an offset into the new text. The ranges must
// be sorted for the early break to hold, and one that straddles `at` counts only up to it.
std::size_t removed_before(const Ranges& ranges, std::size_t at) {
    std::size_t removed = 0;
    for (const auto& [start, length] : ranges) {
        if (start >= at) break;
        removed += std::min(length, at - start);
    }
    return removed;
}

}  // namespace

namespace internal {

// Collects ranges line by line over the selected part of plain lines, then copies everything
// between them. An empty selection marks nothing, so the text comes back unchanged.
Transformado clear_formatting(const Selection& selection, const Doc& doc) {
    Ranges marked;
    const auto [first, last] = internal::selected_lines(doc, selection.start, selection.end);
    for (std::size_t i = first; i <= last; ++i) {
        if (doc.kinds[i] != LineKind::Plain) continue;
        const std::size_t from = std::max(doc.lines[i].first, selection.start);
        const std::size_t to = std::min(selection.end, doc.lines[i].second);
        if (from < to) clear_segment(doc.text, from, to, marked);
    }
    // Pairs are recorded when their closer is met, so an inner pair comes before the outer one,
    // and code ticks come before both. The copy loop and `removed_before` need ascending order.
    std::ranges::sort(marked);
    std::string out;
    out.reserve(doc.text.size());
    std::size_t cursor = 0;
    for (const auto& [start, length] : marked) {
        out.append(doc.text.substr(cursor, start - cursor));
        cursor = start + length;
    }
    out.append(doc.text.substr(cursor));
    // Both ends shift by what was removed before them: for `**ab**` selected from 0 to 6, the
    // ranges (0, 2) and (4, 2) give a selection from 0 to 6 - 4 = 2.
    return Candidato{std::move(out), selection.start - removed_before(marked, selection.start),
                     selection.end - removed_before(marked, selection.end)};
}

}  // namespace internal

}  // namespace editor_ops
