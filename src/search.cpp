#include "search.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <iterator>
#include <limits>
#include <span>
#include <tuple>

#ifdef __x86_64__
#include <immintrin.h>
#endif

#include "platform/ascii.h"
#include "platform/threads.h"
#include "platform/unicode.h"

// Index
// [SECTION] Reading the query
// [SECTION] Texts and lines
// [SECTION] Testing a document
// [SECTION] Fuzzy score: the scan and the query's form
// [SECTION] Queries
// [SECTION] Searching
// [SECTION] Edited documents line by line
// [SECTION] Kept hits
// [SECTION] Fuzzy score

namespace search {

namespace ascii = platform::ascii;
namespace uc = platform::unicode;

namespace {

using Kind = Term::Kind;

// [SECTION] Reading the query

bool is_space_at(const uc::Decoded& decoded) {
    return decoded.valid && uc::is_white_space(decoded.value);
}

// The query cut into tokens: double quotes switch quoting and are dropped, "(" right after a
// ":" opens a group that ")" closes, and white space outside quotes and groups separates.
std::vector<std::string> tokens_of(std::string_view query) {
    std::vector<std::string> tokens;
    std::string buffer;
    bool quoted = false;
    int depth = 0;
    for (std::size_t at = 0; at < query.size();) {
        const uc::Decoded decoded = uc::decode_at(query, at);
        const std::string_view character = query.substr(at, decoded.length);
        at += static_cast<std::size_t>(decoded.length);
        if (character == "\"") {
            quoted = !quoted;
            continue;
        }
        if (!quoted) {
            if (character == "(" && !buffer.empty() && buffer.back() == ':') {
                ++depth;
                continue;
            }
            if (character == ")" && depth > 0) {
                --depth;
                continue;
            }
            if (depth == 0 && is_space_at(decoded)) {
                if (!buffer.empty()) tokens.push_back(std::move(buffer));
                buffer.clear();
                continue;
            }
        }
        buffer.append(character);
    }
    if (!buffer.empty()) tokens.push_back(std::move(buffer));
    return tokens;
}

std::vector<std::string> split_at_white_space(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (std::size_t at = 0; at < text.size();) {
        const uc::Decoded decoded = uc::decode_at(text, at);
        const std::string_view character = text.substr(at, decoded.length);
        at += static_cast<std::size_t>(decoded.length);
        if (is_space_at(decoded)) {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word.append(character);
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

std::string in_case(std::string_view text, bool case_sensitive) {
    return case_sensitive ? std::string(text) : uc::to_lower(text);
}

Term term_of(std::string_view text, bool case_sensitive) {
    const auto rest_after = [&](std::string_view prefix) {
        return uc::to_lower(text.substr(prefix.size()));
    };
    if (text.starts_with("file:")) return {Kind::File, rest_after("file:"), {}};
    if (text.starts_with("path:")) return {Kind::Path, rest_after("path:"), {}};
    if (text.starts_with("tag:")) {
        std::string_view value = text.substr(4);
        value.remove_prefix(std::min(value.find_first_not_of('#'), value.size()));
        return {Kind::Tag, uc::to_lower(value), {}};
    }
    if (text.starts_with("line:")) {
        std::vector<std::string> words = split_at_white_space(text.substr(5));
        for (std::string& word : words) word = in_case(word, case_sensitive);
        return {Kind::Line, {}, std::move(words)};
    }
    return {Kind::Word, in_case(text, case_sensitive), {}};
}

bool is_empty(const Term& term) {
    return term.kind == Kind::Line ? term.words.empty() : term.text.empty();
}

// [SECTION] Texts and lines

constexpr std::size_t NPOS = std::string_view::npos;

// How rarely a byte turns up in lower-cased Portuguese and English text, roughly: frequent
// letters and the space least, the lead byte of accented Latin letters next, then the other
// letters, digits and punctuation, and the other bytes of non-ASCII characters most.
constexpr std::array<std::uint8_t, 256> RARITIES = [] {
    std::array<std::uint8_t, 256> table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte) table[byte] = byte < 0x80 ? 2 : 3;
    table[0xC3] = 1;
    for (const char c : std::string_view(" eaosrintdmulcphvg")) {
        table[static_cast<unsigned char>(c)] = 0;
    }
    return table;
}();

int rarity(char byte) {
    return RARITIES[static_cast<unsigned char>(byte)];
}

bool is_continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Whether the bytes at `i` and `j` belong to one character of the needle.
bool one_character(std::string_view needle, std::size_t i, std::size_t j) {
    const auto [low, high] = std::minmax(i, j);
    for (std::size_t k = low + 1; k <= high; ++k) {
        if (!is_continuation(needle[k])) return false;
    }
    return true;
}

// Two positions of the needle to test before the whole needle, in ascending order: its rarest
// byte, and the rarest outside that byte's character, the farthest from it among equals. The
// bytes of one character (the two of an accented letter) and neighbours come together far more
// often than bytes apart, so a second byte nearby would let through almost every place the first
// one matches.
std::pair<std::size_t, std::size_t> anchors(std::string_view needle) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < needle.size(); ++i) {
        if (rarity(needle[i]) > rarity(needle[best])) best = i;
    }
    const auto distance = [best](std::size_t i) { return i > best ? i - best : best - i; };
    std::optional<std::size_t> second;
    for (std::size_t i = 0; i < needle.size(); ++i) {
        if (one_character(needle, i, best)) continue;
        if (!second || rarity(needle[i]) > rarity(needle[*second]) ||
            (rarity(needle[i]) == rarity(needle[*second]) && distance(i) > distance(*second))) {
            second = i;
        }
    }
    // A needle of a single character: the byte next to the best.
    if (!second) second = best == 0 ? 1 : best - 1;
    return std::minmax(best, *second);
}

// Where the needle may begin next: in `text` from `at` up to and including `last_start`, each
// position tested for the needle's bytes at the offsets `a` and `b` before the whole needle.
std::size_t find_from(const char* text, std::size_t at, std::size_t last_start,
                      std::string_view needle, std::size_t a, std::size_t b) {
    for (; at <= last_start; ++at) {
        if (text[at + a] == needle[a] && text[at + b] == needle[b] &&
            std::memcmp(text + at, needle.data(), needle.size()) == 0) {
            return at;
        }
    }
    return NPOS;
}

#ifdef __x86_64__
// Thirty-two positions at a time, on processors that have the instructions.
__attribute__((target("avx2"))) std::size_t find_wide(const char* text, std::size_t at,
                                                      std::size_t last_start,
                                                      std::string_view needle, std::size_t a,
                                                      std::size_t b) {
    const __m256i first = _mm256_set1_epi8(needle[a]);
    const __m256i second = _mm256_set1_epi8(needle[b]);
    for (; at + 32 <= last_start + 1; at += 32) {
        const __m256i at_a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at + a));
        const __m256i at_b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at + b));
        auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(at_a, first), _mm256_cmpeq_epi8(at_b, second))));
        while (mask != 0) {
            const std::size_t candidate = at + static_cast<std::size_t>(__builtin_ctz(mask));
            if (std::memcmp(text + candidate, needle.data(), needle.size()) == 0) {
                return candidate;
            }
            mask &= mask - 1;
        }
    }
    return find_from(text, at, last_start, needle, a, b);
}

#endif

// The first occurrence of `needle` in `haystack` at or after `from`. Every loaded text is
// scanned for every word of a query, so the scan tests many positions at once for the bytes at
// the offsets `a` and `b` (two of the needle's rarest, see `anchors`) and compares the whole
// needle only where both agree.
std::size_t find(std::string_view haystack, std::string_view needle, std::size_t a, std::size_t b,
                 std::size_t from) {
    const std::size_t size = needle.size();
    if (from > haystack.size() || size > haystack.size() - from) return NPOS;
    if (size == 0) return from;
    const char* const text = haystack.data();
    if (size == 1) {
        const void* at = std::memchr(text + from, needle[0], haystack.size() - from);
        return at ? static_cast<const char*>(at) - text : NPOS;
    }
    const std::size_t last_start = haystack.size() - size;
#ifdef __x86_64__
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) return find_wide(text, from, last_start, needle, a, b);
#endif
    return find_from(text, from, last_start, needle, a, b);
}

// A word prepared for scanning many texts.
class Needle {
public:
    explicit Needle(std::string_view text) : text_(text) {
        if (text.size() >= 2) std::tie(a_, b_) = anchors(text);
    }
    std::string_view text() const { return text_; }

    // The first occurrence at or after `from`.
    std::size_t find_in(std::string_view haystack, std::size_t from = 0) const {
        return find(haystack, text_, a_, b_, from);
    }
    bool in(std::string_view haystack) const { return find_in(haystack) != NPOS; }

    // Every occurrence, left to right; each search resumes after the end of the previous one.
    template <class Visit>
    void for_each_in(std::string_view haystack, Visit&& visit) const {
        for (std::size_t at = find_in(haystack); at != NPOS;
             at = find_in(haystack, at + text_.size())) {
            visit(at);
        }
    }

private:
    std::string_view text_;
    std::size_t a_ = 0;
    std::size_t b_ = 0;
};

// The lines of a text one after the other: cut at line feeds, a carriage return before a line
// feed dropped, the empty text after a final line feed not a line.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}

    bool next(std::string_view& line) {
        if (at_ >= text_.size()) return false;
        const std::size_t feed = text_.find('\n', at_);
        std::size_t end = feed == NPOS ? text_.size() : feed;
        const std::size_t next_at = feed == NPOS ? text_.size() : feed + 1;
        if (feed != NPOS && end > at_ && text_[end - 1] == '\r') --end;
        line = text_.substr(at_, end - at_);
        at_ = next_at;
        return true;
    }
    // Where the line last given ends in the text (before its carriage return and line feed).
    std::size_t end_of(std::string_view line) const {
        return static_cast<std::size_t>(line.data() - text_.data()) + line.size();
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// The line around the offset `at`, which is not on a line feed; as `Lines` gives it.
std::string_view line_around(std::string_view text, std::size_t at) {
    const std::size_t previous_feed = at == 0 ? NPOS : text.rfind('\n', at - 1);
    const std::size_t start = previous_feed == NPOS ? 0 : previous_feed + 1;
    const std::size_t feed = text.find('\n', at);
    std::size_t end = feed == NPOS ? text.size() : feed;
    if (feed != NPOS && end > start && text[end - 1] == '\r') --end;
    return text.substr(start, end - start);
}

// A word without line feeds or carriage returns never reaches across the end of a line, so its
// occurrences in the whole text are exactly its occurrences line by line.
bool stays_within_lines(std::string_view word) {
    return word.find_first_of("\r\n") == NPOS;
}

// `uc::trim`, without decoding when the line begins and ends with ASCII that is not white space.
std::string_view trimmed_line(std::string_view line) {
    const auto plain = [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && !ascii::is_space(c);
    };
    if (!line.empty() && plain(line.front()) && plain(line.back())) return line;
    return uc::trim(line);
}

// Where the first `chars` characters of `text` end. In well-formed text every byte but the
// continuation bytes begins a character, which eight bytes at a time can count; otherwise the
// characters are decoded one by one.
std::size_t end_of_first_chars(std::string_view text, std::size_t chars, bool well_formed) {
    if (text.size() <= chars) return text.size();
    if (!well_formed) {
        std::size_t end = 0;
        for (std::size_t count = 0; count < chars && end < text.size(); ++count) {
            end = uc::next_boundary(text, end);
        }
        return end;
    }
    constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ULL;
    std::size_t at = 0;
    std::size_t count = 0;
    for (std::uint64_t word; at + 8 <= text.size(); at += 8) {
        std::memcpy(&word, text.data() + at, sizeof word);
        // The top bit of each continuation byte, moved to the bottom and summed by a multiply.
        const std::uint64_t continuations = (word & ~(word << 1) & HIGH_BITS) >> 7;
        const auto starts =
            8 - static_cast<std::size_t>((continuations * 0x0101010101010101ULL) >> 56);
        if (count + starts > chars) break;
        count += starts;
    }
    for (; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
        if (count == chars) break;
        ++count;
    }
    return at;
}

std::string snippet_of(std::string_view line, bool well_formed) {
    const std::string_view trimmed = trimmed_line(line);
    return std::string(
        trimmed.substr(0, end_of_first_chars(trimmed, MAX_SNIPPET_CHARS, well_formed)));
}

// [SECTION] Testing a document

// A document as the clauses see it.
struct Subject {
    std::string_view text;  // in the search's case
    std::string_view name;  // in the search's case, for words
    const Folded& folded;
};

// A clause ready to be tested on many documents: its text, or the words of its line, prepared
// for scanning.
struct Condition {
    const Clause* clause = nullptr;
    std::vector<Needle> needles;
};
using Conditions = std::vector<Condition>;

std::vector<Conditions> prepare(const std::vector<Group>& groups) {
    std::vector<Conditions> prepared;
    for (const Group& group : groups) {
        Conditions conditions;
        for (const Clause& clause : group) {
            Condition condition{&clause, {}};
            if (clause.term.kind == Kind::Line) {
                for (const std::string& word : clause.term.words) {
                    condition.needles.emplace_back(word);
                }
            } else {
                condition.needles.emplace_back(clause.term.text);
            }
            conditions.push_back(std::move(condition));
        }
        prepared.push_back(std::move(conditions));
    }
    return prepared;
}

bool tag_holds(const std::vector<std::string>& tags, std::string_view value) {
    return std::any_of(tags.begin(), tags.end(), [value](std::string_view tag) {
        return tag.starts_with(value) && (tag.size() == value.size() || tag[value.size()] == '/');
    });
}

// The words of "line:" never hold white space, so they stay within lines: only the lines
// around occurrences of the first word need to be looked at, each once.
bool some_line_holds_all(std::string_view text, const std::vector<Needle>& words) {
    for (const Needle& word : words) {
        if (!word.in(text)) return false;
    }
    for (std::size_t at = words.front().find_in(text); at != NPOS;) {
        const std::string_view line = line_around(text, at);
        const bool all = std::all_of(words.begin() + 1, words.end(),
                                     [line](const Needle& word) { return word.in(line); });
        if (all) return true;
        const std::size_t line_end =
            static_cast<std::size_t>(line.data() - text.data()) + line.size();
        at = words.front().find_in(text, line_end);
    }
    return false;
}

bool term_holds(const Condition& condition, const Subject& subject) {
    const Term& term = condition.clause->term;
    const Needle& needle = condition.needles.front();
    switch (term.kind) {
        case Kind::Word:
            return needle.in(subject.text) || needle.in(subject.name);
        case Kind::File:
            return needle.in(subject.folded.name);
        case Kind::Path:
            return needle.in(subject.folded.path);
        case Kind::Tag:
            return tag_holds(subject.folded.tags, term.text);
        case Kind::Line:
            return some_line_holds_all(subject.text, condition.needles);
    }
    return false;
}

bool scans_text(const Condition& condition) {
    const Kind kind = condition.clause->term.kind;
    return kind == Kind::Word || kind == Kind::Line;
}

// Every clause holds. All of them have to, so the cheap ones go first: those about the names
// and tags, then those that scan the text.
bool group_holds(const Conditions& conditions, const Subject& subject) {
    const auto holds = [&subject](const Condition& condition) {
        return term_holds(condition, subject) != condition.clause->negated;
    };
    for (const Condition& condition : conditions) {
        if (!scans_text(condition) && !holds(condition)) return false;
    }
    for (const Condition& condition : conditions) {
        if (scans_text(condition) && !holds(condition)) return false;
    }
    return true;
}

// The words whose occurrences a hit counts, in clause order.
std::vector<const Needle*> highlight_words(const Conditions& conditions) {
    std::vector<const Needle*> words;
    for (const Condition& condition : conditions) {
        const Kind kind = condition.clause->term.kind;
        if (condition.clause->negated || kind == Kind::File || kind == Kind::Path) continue;
        for (const Needle& needle : condition.needles) words.push_back(&needle);
    }
    return words;
}

// A document's texts as a hit reads them.
struct HitTexts {
    std::string_view text;      // as written
    std::string_view searched;  // in the search's case
    bool lines_align;           // both have their line feeds at the same offsets
    bool well_formed;           // `text` is valid UTF-8
};

// The lines of the text that hold a highlight word, found by walking the text and its
// search-case form line by line in step (case folding never makes or removes a line feed).
void collect_lines_one_by_one(const HitTexts& texts, const std::vector<const Needle*>& words,
                              Hit& hit) {
    Lines written(texts.text);
    Lines searched(texts.searched);
    std::string_view line;
    std::string_view searched_line;
    for (std::size_t index = 0; written.next(line) && searched.next(searched_line); ++index) {
        std::size_t sum = 0;
        for (const Needle* word : words) {
            word->for_each_in(searched_line, [&sum](std::size_t) { ++sum; });
        }
        if (sum == 0) continue;
        hit.matches += sum;
        if (hit.lines.size() < MAX_HIT_LINES) {
            hit.lines.push_back({index, snippet_of(line, texts.well_formed)});
        }
    }
}

// The line feeds of a stretch of text: how many, and where the last one is.
struct Feeds {
    std::size_t count = 0;
    std::size_t last = NPOS;
};

// Occurrences are often a line or two apart, so the feeds between them are counted eight bytes
// at a time rather than looked for one by one.
Feeds feeds_in_plain(std::string_view text) {
    constexpr std::uint64_t FEEDS = 0x0A0A0A0A0A0A0A0AULL;
    constexpr std::uint64_t LOW_BITS = 0x7F7F7F7F7F7F7F7FULL;
    Feeds feeds;
    std::size_t at = 0;
    for (std::uint64_t word; at + 8 <= text.size(); at += 8) {
        std::memcpy(&word, text.data() + at, sizeof word);
        const std::uint64_t x = word ^ FEEDS;  // a zero byte for each feed
        // The top bit of each zero byte, exactly (no carry crosses from one byte to the next),
        // moved to the bottom and summed by a multiply.
        const std::uint64_t zeros = ~(((x & LOW_BITS) + LOW_BITS) | x | LOW_BITS);
        feeds.count += static_cast<std::size_t>(((zeros >> 7) * 0x0101010101010101ULL) >> 56);
    }
    for (; at < text.size(); ++at) feeds.count += text[at] == '\n' ? 1 : 0;
    if (feeds.count > 0) {
        feeds.last = static_cast<std::size_t>(
            static_cast<const char*>(memrchr(text.data(), '\n', text.size())) - text.data());
    }
    return feeds;
}

#ifdef __x86_64__
// Thirty-two bytes at a time, counting and placing the feeds in one pass.
__attribute__((target("avx2,popcnt"))) Feeds feeds_in_wide(std::string_view text) {
    const __m256i feed = _mm256_set1_epi8('\n');
    Feeds feeds;
    std::size_t at = 0;
    for (; at + 32 <= text.size(); at += 32) {
        const __m256i bytes =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text.data() + at));
        const auto mask =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, feed)));
        if (mask == 0) continue;
        feeds.count += static_cast<std::size_t>(__builtin_popcount(mask));
        feeds.last = at + 31 - static_cast<std::size_t>(__builtin_clz(mask));
    }
    const Feeds rest = feeds_in_plain(text.substr(at));
    feeds.count += rest.count;
    if (rest.count > 0) feeds.last = at + rest.last;
    return feeds;
}
#endif

Feeds feeds_in(std::string_view text) {
#ifdef __x86_64__
    static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    if (wide) return feeds_in_wide(text);
#endif
    return feeds_in_plain(text);
}

// The lines of the text that hold an occurrence starting at one of the sorted offsets `starts`,
// the texts' line feeds being at the same offsets: a line's index is the number of line feeds
// before it, counted only as far as the last line kept. The feeds are looked for in the searched
// text, which the search has just read, and the written text is read only for the lines kept.
void keep_lines_at(const HitTexts& texts, std::span<const std::size_t> starts, Hit& hit) {
    const std::string_view text = texts.text;
    const std::string_view searched = texts.searched;
    std::size_t index = 0;
    std::size_t line_start = 0;
    std::size_t counted_to = 0;
    std::size_t kept_line_end = 0;
    for (const std::size_t at : starts) {
        if (!hit.lines.empty() && at < kept_line_end) continue;
        if (hit.lines.size() == MAX_HIT_LINES) break;
        const Feeds feeds = feeds_in(searched.substr(counted_to, at - counted_to));
        if (feeds.count > 0) {
            index += feeds.count;
            line_start = counted_to + feeds.last + 1;
        }
        counted_to = at;
        const std::size_t feed = searched.find('\n', at);
        std::size_t end = feed == NPOS ? text.size() : feed;
        if (feed != NPOS && text[end - 1] == '\r') --end;
        hit.lines.push_back(
            {index, snippet_of(text.substr(line_start, end - line_start), texts.well_formed)});
        kept_line_end = feed == NPOS ? text.size() : feed;
    }
}

// The same from the occurrences in the whole text, when no word reaches across lines: every
// occurrence counts, and only the lines up to the last one kept are walked.
void collect_lines(const HitTexts& texts, const std::vector<const Needle*>& words, Hit& hit) {
    if (words.empty()) return;
    const bool within_lines = std::all_of(words.begin(), words.end(), [](const Needle* word) {
        return stays_within_lines(word->text());
    });
    if (!within_lines) {
        collect_lines_one_by_one(texts, words, hit);
        return;
    }
    thread_local std::vector<std::size_t> starts;
    starts.clear();
    for (const Needle* word : words) {
        word->for_each_in(texts.searched, [](std::size_t at) { starts.push_back(at); });
    }
    hit.matches = starts.size();
    if (words.size() > 1) std::sort(starts.begin(), starts.end());
    hit.lines.reserve(std::min(starts.size(), MAX_HIT_LINES));
    if (texts.lines_align) {
        keep_lines_at(texts, starts, hit);
        return;
    }
    Lines written(texts.text);
    Lines searched(texts.searched);
    std::string_view line;
    std::string_view searched_line;
    std::size_t index = 0;
    bool started = false;
    for (const std::size_t at : starts) {
        if (started && at < searched.end_of(searched_line)) continue;  // the line just kept
        if (hit.lines.size() == MAX_HIT_LINES) break;
        while (!started || searched.end_of(searched_line) <= at) {
            if (!written.next(line) || !searched.next(searched_line)) return;
            index += started ? 1 : 0;
            started = true;
        }
        hit.lines.push_back({index, snippet_of(line, texts.well_formed)});
    }
}

bool needs_folded_text(const std::vector<Group>& groups) {
    return std::any_of(groups.begin(), groups.end(), [](const Group& group) {
        return std::any_of(group.begin(), group.end(), [](const Clause& clause) {
            return clause.term.kind == Kind::Word || clause.term.kind == Kind::Line ||
                   clause.term.kind == Kind::Tag;
        });
    });
}

void fold_names(Folded& folded, std::string_view path, const vault::Doc& doc) {
    folded.gen = doc.gen;
    folded.stamp = doc.stamp;
    folded.size = doc.text.size();
    folded.name = uc::to_lower(vault::file_name(path));
    folded.path = uc::to_lower(path);
    folded.tags.clear();
    for (const std::string& tag : doc.meta.tags) folded.tags.push_back(uc::to_lower(tag));
    folded.text.reset();
    folded.well_formed = uc::is_valid_utf8(doc.text);
}

// The lower-cased text, and whether each of its line feeds is where the text has one.
void fold_text(Folded& folded, std::string_view text) {
    folded.text = uc::to_lower(text);
    const std::string_view lowered = *folded.text;
    folded.lines_align = lowered.size() == text.size();
    for (std::size_t feed = text.find('\n'); folded.lines_align && feed != NPOS;
         feed = text.find('\n', feed + 1)) {
        folded.lines_align = lowered[feed] == '\n';
    }
}

bool is_current(const Folded& folded, const vault::Doc& doc) {
    return folded.gen == doc.gen && folded.stamp == doc.stamp && folded.size == doc.text.size();
}

// One loaded document to test, with its folded forms when a cache keeps them.
struct Candidate {
    std::string_view path;
    const vault::Doc* doc = nullptr;
    Folded* folded = nullptr;  // else folded afresh, and dropped after the test
};

using Found = std::vector<std::pair<std::string, Hit>>;

// The query's verdict on one document: its hit when it matches.
std::optional<Hit> test_document(std::string_view path, const vault::Doc& doc, const Folded& folded,
                                 const std::vector<Conditions>& prepared, bool case_sensitive) {
    const Subject subject{
        .text = case_sensitive || !folded.text ? std::string_view(doc.text)
                                               : std::string_view(*folded.text),
        .name = case_sensitive ? vault::file_name(path) : std::string_view(folded.name),
        .folded = folded,
    };
    const auto matching = std::find_if(
        prepared.begin(), prepared.end(),
        [&](const Conditions& conditions) { return group_holds(conditions, subject); });
    if (matching == prepared.end()) return std::nullopt;
    Hit hit{.path = std::string(path)};
    const HitTexts texts{
        .text = doc.text,
        .searched = subject.text,
        .lines_align = case_sensitive || folded.lines_align,
        .well_formed = folded.well_formed,
    };
    collect_lines(texts, highlight_words(*matching), hit);
    return hit;
}

// A query ready to test many documents, from any thread: its clauses prepared once. The groups
// it was made from must outlive it.
class Tester {
public:
    Tester(const std::vector<Group>& groups, bool case_sensitive)
        : prepared_(prepare(groups)),
          case_sensitive_(case_sensitive),
          needs_text_(!case_sensitive && needs_folded_text(groups)) {}

    // The verdict on `doc`, whose names `folded` holds; its text is folded first when the query
    // compares against it and it was not yet.
    std::optional<Hit> operator()(std::string_view path, const vault::Doc& doc,
                                  Folded& folded) const {
        if (needs_text_ && !folded.text) fold_text(folded, doc.text);
        return test_document(path, doc, folded, prepared_, case_sensitive_);
    }

private:
    std::vector<Conditions> prepared_;
    bool case_sensitive_;
    bool needs_text_;
};

// Below this many documents per thread, starting threads costs more than it saves.
constexpr std::size_t DOCUMENTS_PER_THREAD = 1024;
// Each thread's share comes in this many parts, taken as the threads get to them, so that a
// thread the machine's other work holds back leaves its parts to the others.
constexpr std::size_t PARTS_PER_THREAD = 4;

// How a run of many items is cut up: into `parts` contiguous parts, for the calling thread and
// `helpers` workers.
struct Split {
    std::size_t parts = 1;
    std::size_t helpers = 0;

    explicit Split(std::size_t items)
        : helpers(platform::helper_threads(std::max<std::size_t>(items / DOCUMENTS_PER_THREAD, 1) -
                                           1)) {
        if (helpers > 0) parts = (helpers + 1) * PARTS_PER_THREAD;
    }
    // The first item of `part`, and the end of the last part for `part == parts`.
    std::size_t begin(std::size_t part, std::size_t items) const { return items * part / parts; }

    // Runs `run(part)` for every part, spread over the threads.
    template <class Run>
    void run(const Run& run) const {
        platform::for_each_index(parts, helpers, 1, run);
    }
};

// Tests the candidates on a few threads, each taking contiguous parts of them; `verdict` gets the
// part's number, the candidate's index, its folded forms and its hit, on the thread that tested
// it, so that each candidate and its folded forms belong to exactly one thread.
template <class Verdict>
void test_candidates(std::span<const Candidate> candidates, const Tester& tester,
                     const Split& split, Verdict&& verdict) {
    split.run([&](std::size_t part) {
        Folded scratch;
        const std::size_t end = split.begin(part + 1, candidates.size());
        for (std::size_t index = split.begin(part, candidates.size()); index < end; ++index) {
            const Candidate& candidate = candidates[index];
            Folded* folded = candidate.folded;
            if (!folded) {
                fold_names(scratch, candidate.path, *candidate.doc);
                folded = &scratch;
            }
            verdict(part, index, *folded, tester(candidate.path, *candidate.doc, *folded));
        }
    });
}

// Each matching candidate's hit keyed by its lower-cased path; the parts joined in order give
// the hits in the order the documents were visited.
Found search_found(std::span<const Candidate> candidates, const std::vector<Group>& groups,
                   bool case_sensitive) {
    const Split split(candidates.size());
    std::vector<Found> found(split.parts);
    test_candidates(
        candidates, Tester(groups, case_sensitive), split,
        [&](std::size_t part, std::size_t, const Folded& folded, std::optional<Hit> hit) {
            if (hit) found[part].emplace_back(folded.path, std::move(*hit));
        });
    Found all;
    for (Found& part : found) std::move(part.begin(), part.end(), std::back_inserter(all));
    return all;
}

// The hits in the search's order: by lower-cased path, then by the path's bytes.
std::vector<Hit> search_candidates(std::span<const Candidate> candidates,
                                   const std::vector<Group>& groups, bool case_sensitive) {
    Found all = search_found(candidates, groups, case_sensitive);
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first, a.second.path) < std::tie(b.first, b.second.path);
    });
    std::vector<Hit> hits;
    hits.reserve(all.size());
    for (auto& [key, hit] : all) hits.push_back(std::move(hit));
    return hits;
}

// [SECTION] Fuzzy score: the scan and the query's form

constexpr std::int64_t CONTIGUOUS_BONUS = 20;

bool is_word_start_after(char32_t previous) {
    return previous == ' ' || previous == '-' || previous == '/' || previous == ':' ||
           previous == '_';
}

std::int32_t final_score(std::int64_t points, std::size_t candidate_length) {
    const std::int64_t score = points * 100 - static_cast<std::int64_t>(candidate_length);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        score, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The score of a lower-cased query against a candidate whose units `lower` lower-cases one by
// one; nothing when a character of the query is missing. `lower` and `is_space` are function
// objects rather than pointers, so that they are inlined into the scans.
template <class Unit, class Lower, class IsSpace>
std::optional<std::int32_t> score_of(std::span<const Unit> query, std::span<const Unit> candidate,
                                     Lower lower, IsSpace is_space) {
    std::int64_t points = 0;
    std::size_t from = 0;  // just after the previous match; 0 before the first
    for (const Unit wanted : query) {
        if (is_space(wanted)) continue;
        std::size_t at = from;
        while (at < candidate.size() && lower(candidate[at]) != wanted) ++at;
        if (at == candidate.size()) return std::nullopt;
        points += from > 0 && at == from ? 7 : 1;
        if (at == 0 || is_word_start_after(static_cast<char32_t>(lower(candidate[at - 1])))) {
            points += 4;
        }
        from = at + 1;
    }
    const auto run = std::search(candidate.begin(), candidate.end(), query.begin(), query.end(),
                                 [&lower](Unit a, Unit b) { return lower(a) == b; });
    if (run != candidate.end()) points += CONTIGUOUS_BONUS;
    return final_score(points, candidate.size());
}

std::u32string code_points(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const uc::Decoded decoded = uc::decode_at(utf8, at);
        out.push_back(decoded.value);
        at += static_cast<std::size_t>(decoded.length);
    }
    return out;
}

// Outside these two characters the full lower-case mapping (in the root locale) is the simple
// one-to-one mapping of each character: the capital I with dot becomes two characters, and the
// capital sigma depends on its neighbours.
bool lowers_one_to_one(char32_t c) {
    return c != U'\u0130' && c != U'\u03A3';
}

// The characters of `utf8`, each lower-cased on its own, into `out`; false when a character
// needs the full mapping of the whole text.
bool simple_lowered(std::string_view utf8, std::u32string& out) {
    out.resize(utf8.size());  // a character takes at least one byte
    std::size_t written = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        if (byte < 0x80) {
            out[written++] = static_cast<char32_t>(ascii::to_lower(static_cast<char>(byte)));
            ++at;
            continue;
        }
        const uc::Decoded decoded = uc::decode_at(utf8, at);
        if (!lowers_one_to_one(decoded.value)) return false;
        out[written++] = uc::simple_lower(decoded.value);
        at += static_cast<std::size_t>(decoded.length);
    }
    out.resize(written);
    return true;
}

std::optional<std::int32_t> fuzzy_lowered(std::u32string_view query,
                                          std::u32string_view candidate) {
    return score_of(
        std::span(query), std::span(candidate), [](char32_t c) { return c; },
        [](char32_t c) { return uc::is_white_space(c); });
}

// A picker scores one query against every name in a row, so what the query alone decides is
// worked out once and kept until another query comes.
struct QueryForm {
    std::string query;
    bool blank = true;   // empty once trimmed: every candidate scores 0
    bool ascii = false;  // then `ascii_lowered` holds it lower-cased
    std::string ascii_lowered;
    bool one_to_one = false;  // then `lowered` holds its characters lower-cased one by one
    std::u32string lowered;
    // Some character to look for is not ASCII, so no ASCII candidate can match.
    bool wants_non_ascii = false;
};

const QueryForm& query_form(std::string_view query) {
    thread_local QueryForm form;
    thread_local bool filled = false;
    if (filled && form.query == query) return form;
    form.query.assign(query);
    form.blank = uc::trim(query).empty();
    form.ascii = ascii::is_ascii(query);
    form.ascii_lowered.clear();
    if (form.ascii) {
        for (const char c : query) form.ascii_lowered.push_back(ascii::to_lower(c));
    }
    form.one_to_one = simple_lowered(query, form.lowered);
    form.wants_non_ascii =
        form.one_to_one && std::any_of(form.lowered.begin(), form.lowered.end(), [](char32_t c) {
            return c >= 0x80 && !uc::is_white_space(c);
        });
    filled = true;
    return form;
}

}  // namespace

// [SECTION] Queries

std::vector<Group> parse(std::string_view query, bool case_sensitive) {
    std::vector<Group> groups(1);
    for (const std::string& token : tokens_of(query)) {
        if (token == "OR") {
            groups.emplace_back();
            continue;
        }
        const bool negated = token.size() > 1 && token.front() == '-';
        Term term = term_of(std::string_view(token).substr(negated ? 1 : 0), case_sensitive);
        if (is_empty(term)) continue;
        groups.back().push_back({std::move(term), negated});
    }
    std::erase_if(groups, [](const Group& group) { return group.empty(); });
    return groups;
}

// [SECTION] Searching

Folded& Cache::entry(std::string_view path, const vault::Doc& doc) {
    auto found = folded_.find(path);
    const bool fresh = found == folded_.end();
    if (fresh) found = folded_.emplace(std::string(path), Folded{}).first;
    Folded& folded = found->second;
    if (fresh || !is_current(folded, doc)) fold_names(folded, path, doc);
    return folded;
}

const Folded& Cache::of(std::string_view path, const vault::Doc& doc, bool need_text) {
    Folded& folded = entry(path, doc);
    if (need_text && !folded.text) fold_text(folded, doc.text);
    return folded;
}

void Cache::keep_only(const vault::DocMap& docs) {
    std::erase_if(folded_, [&docs](const auto& item) { return !docs.contains(item.first); });
}

std::vector<Hit> search(const vault::DocMap& docs, std::string_view query, bool case_sensitive,
                        Cache& cache) {
    const std::vector<Group> groups = parse(query, case_sensitive);
    if (groups.empty()) return {};
    // The cache's table changes only here, before any thread reads it.
    std::vector<Candidate> candidates;
    candidates.reserve(docs.size());
    for (const auto& [path, doc] : docs)
        candidates.push_back({path, &doc, &cache.entry(path, doc)});
    std::vector<Hit> hits = search_candidates(candidates, groups, case_sensitive);
    if (cache.size() > docs.size()) cache.keep_only(docs);
    return hits;
}

std::vector<Hit> search(const vault::Vault& vault, std::string_view query, bool case_sensitive,
                        Cache& cache) {
    return search(vault.docs(), query, case_sensitive, cache);
}

std::vector<Hit> search(const vault::Vault& vault, std::string_view query, bool case_sensitive) {
    const std::vector<Group> groups = parse(query, case_sensitive);
    if (groups.empty()) return {};
    // Each document's forms are made for its test and dropped: nothing is kept beyond the call.
    std::vector<Candidate> candidates;
    candidates.reserve(vault.docs().size());
    for (const auto& [path, doc] : vault.docs()) candidates.push_back({path, &doc, nullptr});
    return search_candidates(candidates, groups, case_sensitive);
}

// [SECTION] Edited documents line by line

namespace {

// The line that begins at `start`, as `Lines` gives it.
std::string_view line_from(std::string_view text, std::size_t start) {
    const std::size_t feed = text.find('\n', start);
    if (feed == NPOS) return text.substr(start);
    const std::size_t end = feed > start && text[feed - 1] == '\r' ? feed - 1 : feed;
    return text.substr(start, end - start);
}

// `line` in the search's case; in `buffer` when it had to be lower-cased. Case mapping looks at
// no character across a line feed, so the lines of a lower-cased text are its lines lower-cased.
std::string_view in_search_case(std::string_view line, bool case_sensitive, std::string& buffer) {
    if (case_sensitive) return line;
    if (ascii::is_ascii(line)) {
        buffer.resize(line.size());
        std::transform(line.begin(), line.end(), buffer.begin(),
                       [](char c) { return ascii::to_lower(c); });
    } else {
        buffer = uc::to_lower(line);
    }
    return buffer;
}

std::uint32_t occurrences(const Needle& needle, std::string_view line) {
    std::uint32_t count = 0;
    needle.for_each_in(line, [&count](std::size_t) { ++count; });
    return count;
}

// Replaces `v[first, last)` by `with`, moving the elements after only when the lengths differ.
template <class T>
void replace_range(std::vector<T>& v, std::size_t first, std::size_t last,
                   const std::vector<T>& with) {
    const std::size_t common = std::min(last - first, with.size());
    std::copy_n(with.begin(), common, v.begin() + static_cast<std::ptrdiff_t>(first));
    const auto end_of_common = v.begin() + static_cast<std::ptrdiff_t>(first + common);
    if (with.size() > common) {
        v.insert(end_of_common, with.begin() + static_cast<std::ptrdiff_t>(common), with.end());
    } else {
        v.erase(end_of_common, v.begin() + static_cast<std::ptrdiff_t>(last));
    }
}

// One document's lines as a query sees them.
struct Tally {
    std::uint64_t gen = 0;
    std::uint64_t stamp = 0;
    std::size_t size = 0;             // of the text
    std::vector<std::size_t> starts;  // where each line begins
    // Each needle's occurrences on each line, and over the whole text.
    std::vector<std::vector<std::uint32_t>> counts;
    std::vector<std::size_t> totals;
    std::vector<std::size_t> holding;  // each "line:" condition's lines holding all its words
};

// Lines read again, to take the place of those an edit touched.
struct ReadLines {
    std::vector<std::size_t> starts;
    std::vector<std::vector<std::uint32_t>> counts;
};

// The line holding byte `byte` of a text whose lines begin at `starts` (not empty).
std::size_t line_at(const std::vector<std::size_t>& starts, std::size_t byte) {
    return static_cast<std::size_t>(std::ranges::upper_bound(starts, byte) - starts.begin()) - 1;
}

}  // namespace

// The documents being edited, each with its `Tally` for the query asked, the last used kept
// last; past `KEPT` the least recently used is let go. The query's needles are numbered in the
// order of its groups and clauses.
class Memo::Tallies {
public:
    static constexpr std::size_t KEPT = 4;

    Tallies(std::string_view query, bool case_sensitive)
        : groups_(parse(query, case_sensitive)),
          prepared_(prepare(groups_)),
          case_sensitive_(case_sensitive) {
        follows_ = !groups_.empty();
        for (const Conditions& conditions : prepared_) {
            std::vector<Place>& places = places_.emplace_back();
            for (const Condition& condition : conditions) {
                Place place{.first = needles_.size(), .count = condition.needles.size()};
                for (const Needle& needle : condition.needles) {
                    needles_.push_back(&needle);
                    follows_ = follows_ && stays_within_lines(needle.text());
                }
                if (condition.clause->term.kind == Kind::Line) {
                    place.line = line_conditions_.size();
                    line_conditions_.push_back(place);
                }
                places.push_back(place);
            }
        }
        read_.counts.resize(needles_.size());
    }

    // A query whose every word stays within lines can follow a document line by line.
    bool follows() const { return follows_; }

    // The query's verdict on `doc`, as `test_document` gives it, from its kept lines brought up
    // to date by `change` (made to the text they were kept for), or read anew.
    std::optional<Hit> hit(std::string_view path, const vault::Doc& doc,
                           const std::optional<platform::TextChange>& change) {
        Tally& tally = tally_of(path);
        const bool current =
            tally.gen == doc.gen && tally.stamp == doc.stamp && tally.size == doc.text.size();
        if (!current && !(tally.gen == doc.gen && change && follow(tally, doc, *change))) {
            tally = Tally{.counts = std::vector<std::vector<std::uint32_t>>(needles_.size()),
                          .totals = std::vector<std::size_t>(needles_.size()),
                          .holding = std::vector<std::size_t>(line_conditions_.size())};
            replace_lines(tally, doc.text, 0, 0, doc.text.size());
        }
        tally.gen = doc.gen;
        tally.stamp = doc.stamp;
        return hit_of(tally, path, doc);
    }

    void forget(std::string_view path) {
        std::erase_if(kept_, [path](const auto& item) { return item.first == path; });
    }

private:
    // Where a condition's needles are among the query's, and which "line:" condition it is.
    struct Place {
        std::size_t first = 0;
        std::size_t count = 0;
        std::size_t line = NPOS;
    };

    Tally& tally_of(std::string_view path) {
        auto found = std::ranges::find(kept_, path, &std::pair<std::string, Tally>::first);
        if (found == kept_.end()) {
            if (kept_.size() == KEPT) kept_.erase(kept_.begin());
            kept_.emplace_back(std::string(path), Tally{});
        } else {
            std::rotate(found, found + 1, kept_.end());
        }
        return kept_.back().second;
    }

    // The lines `change` touched read again; false when it does not fit the text kept.
    bool follow(Tally& tally, const vault::Doc& doc, const platform::TextChange& change) {
        if (tally.stamp != change.before || doc.stamp != change.after || tally.starts.empty() ||
            change.old_end() > tally.size ||
            tally.size - change.removed + change.inserted != doc.text.size()) {
            return false;
        }
        // From the start of the line of the first byte replaced to the end of the line of the
        // last, its line feed included: the bytes around are the same before and after.
        const std::size_t first = line_at(tally.starts, change.start);
        const std::size_t last = line_at(tally.starts, change.old_end()) + 1;
        const std::size_t old_to = last < tally.starts.size() ? tally.starts[last] : tally.size;
        replace_lines(tally, doc.text, first, last, old_to - change.removed + change.inserted);
        return true;
    }

    // Lines `[first, last)` of the tally, which ended at `old_to` in the text before, replaced by
    // the lines of `text` from where line `first` begins to `new_to`; the lines after move.
    void replace_lines(Tally& tally, std::string_view text, std::size_t first, std::size_t last,
                       std::size_t new_to) {
        const std::size_t from = first < tally.starts.size() ? tally.starts[first] : 0;
        const std::size_t old_to = last < tally.starts.size() ? tally.starts[last] : tally.size;
        for (std::size_t line = first; line < last; ++line) {
            count_line(tally, tally.counts, line, Count::Out);
        }
        read(text, from, new_to);
        for (std::size_t line = 0; line < read_.starts.size(); ++line) {
            count_line(tally, read_.counts, line, Count::In);
        }
        replace_range(tally.starts, first, last, read_.starts);
        for (std::size_t k = 0; k < needles_.size(); ++k) {
            replace_range(tally.counts[k], first, last, read_.counts[k]);
        }
        for (std::size_t line = first + read_.starts.size(); line < tally.starts.size(); ++line) {
            tally.starts[line] = tally.starts[line] - old_to + new_to;
        }
        tally.size = text.size();
    }

    enum class Count { In, Out };
    // The counts of one line added to the tally's sums, or taken out of them.
    void count_line(Tally& tally, const std::vector<std::vector<std::uint32_t>>& counts,
                    std::size_t line, Count count) const {
        const auto add = [count](std::size_t& sum, std::size_t amount) {
            sum = count == Count::In ? sum + amount : sum - amount;
        };
        for (std::size_t k = 0; k < needles_.size(); ++k) add(tally.totals[k], counts[k][line]);
        for (std::size_t c = 0; c < line_conditions_.size(); ++c) {
            const Place& place = line_conditions_[c];
            bool all = true;
            for (std::size_t k = place.first; all && k < place.first + place.count; ++k) {
                all = counts[k][line] > 0;
            }
            if (all) add(tally.holding[c], 1);
        }
    }

    // The lines of `text[from, to)` into `read_`: `from` begins a line, and `to` ends one after
    // its line feed or is the text's end.
    void read(std::string_view text, std::size_t from, std::size_t to) {
        read_.starts.clear();
        for (auto& counts : read_.counts) counts.clear();
        const std::string_view range = text.substr(0, to);
        for (std::size_t at = from; at < to;) {
            const std::string_view line = line_from(range, at);
            const std::string_view searched = in_search_case(line, case_sensitive_, buffer_);
            read_.starts.push_back(at);
            for (std::size_t k = 0; k < needles_.size(); ++k) {
                read_.counts[k].push_back(occurrences(*needles_[k], searched));
            }
            const std::size_t feed = range.find('\n', at);
            at = feed == NPOS ? to : feed + 1;
        }
    }

    // What the clauses other than those on the text compare against, as `fold_names` has it.
    struct Names {
        std::string_view name;  // as written
        std::string lower_name;
        std::string lower_path;
        std::vector<std::string> lower_tags;
    };

    bool holds(const Tally& tally, const Condition& condition, const Place& place,
               const Names& names) const {
        const Term& term = condition.clause->term;
        const Needle& needle = condition.needles.front();
        switch (term.kind) {
            case Kind::Word:
                return tally.totals[place.first] > 0 ||
                       needle.in(case_sensitive_ ? names.name : names.lower_name);
            case Kind::File:
                return needle.in(names.lower_name);
            case Kind::Path:
                return needle.in(names.lower_path);
            case Kind::Tag:
                return tag_holds(names.lower_tags, term.text);
            case Kind::Line:
                return tally.holding[place.line] > 0;
        }
        return false;
    }

    std::optional<Hit> hit_of(const Tally& tally, std::string_view path,
                              const vault::Doc& doc) const {
        Names names{.name = vault::file_name(path),
                    .lower_name = uc::to_lower(vault::file_name(path)),
                    .lower_path = uc::to_lower(path)};
        for (const std::string& tag : doc.meta.tags) names.lower_tags.push_back(uc::to_lower(tag));
        for (std::size_t g = 0; g < prepared_.size(); ++g) {
            const Conditions& conditions = prepared_[g];
            bool all = true;
            for (std::size_t c = 0; all && c < conditions.size(); ++c) {
                all = holds(tally, conditions[c], places_[g][c], names) !=
                      conditions[c].clause->negated;
            }
            if (all) return hit_in_group(tally, path, doc.text, g);
        }
        return std::nullopt;
    }

    // The hit of the group that matched: its highlight words counted, the first lines holding
    // any kept.
    Hit hit_in_group(const Tally& tally, std::string_view path, std::string_view text,
                     std::size_t group) const {
        std::vector<std::size_t> highlighted;
        for (std::size_t c = 0; c < prepared_[group].size(); ++c) {
            const Clause& clause = *prepared_[group][c].clause;
            if (clause.negated || clause.term.kind == Kind::File ||
                clause.term.kind == Kind::Path) {
                continue;
            }
            const Place& place = places_[group][c];
            for (std::size_t k = place.first; k < place.first + place.count; ++k) {
                highlighted.push_back(k);
            }
        }
        Hit hit{.path = std::string(path)};
        for (const std::size_t k : highlighted) hit.matches += tally.totals[k];
        // Past the line that holds the last occurrence no line holds one.
        std::size_t unseen = hit.matches;
        for (std::size_t line = 0;
             unseen > 0 && line < tally.starts.size() && hit.lines.size() < MAX_HIT_LINES; ++line) {
            std::size_t here = 0;
            for (const std::size_t k : highlighted) here += tally.counts[k][line];
            if (here == 0) continue;
            unseen -= here;
            const std::string_view written = line_from(text, tally.starts[line]);
            hit.lines.push_back({line, snippet_of(written, uc::is_valid_utf8(written))});
        }
        return hit;
    }

    std::vector<Group> groups_;
    std::vector<Conditions> prepared_;  // over `groups_`
    bool case_sensitive_ = false;
    bool follows_ = false;
    std::vector<const Needle*> needles_;
    std::vector<std::vector<Place>> places_;  // by group and clause
    std::vector<Place> line_conditions_;
    std::vector<std::pair<std::string, Tally>> kept_;
    ReadLines read_;
    std::string buffer_;
};

// [SECTION] Kept hits

Memo::Memo() = default;
Memo::~Memo() = default;
Memo::Memo(Memo&&) noexcept = default;
Memo& Memo::operator=(Memo&&) noexcept = default;

bool Memo::drop_gone(const vault::DocMap& docs) {
    return std::erase_if(outcomes_,
                         [&docs](const auto& item) { return !docs.contains(item.first); }) > 0;
}

void Memo::sort_order() {
    order_.clear();
    order_.reserve(outcomes_.size());
    for (const auto& item : outcomes_) order_.push_back(&item);
    std::sort(order_.begin(), order_.end(), [](const auto* a, const auto* b) {
        return std::tie(a->second.key, a->first) < std::tie(b->second.key, b->first);
    });
}

struct Memo::Moved {
    std::vector<Candidate> candidates;
    std::vector<Outcome*> outcomes;
    bool hits_moved = false;  // some hit already tested changed
};

bool Memo::Outcome::take(std::optional<Hit> now) {
    if (!now) return std::exchange(hit, nullptr) != nullptr;
    if (hit && *hit == *now) return false;
    hit = std::make_shared<const Hit>(std::move(*now));
    return true;
}

bool Memo::asks(std::string_view query, bool case_sensitive) const {
    return asked_ && asked_->first == query && asked_->second == case_sensitive;
}

void Memo::ask(std::string_view query, bool case_sensitive) {
    if (asks(query, case_sensitive)) return;
    asked_ = {std::string(query), case_sensitive};
    ++asked_number_;
    tallies_ = std::make_unique<Tallies>(query, case_sensitive);
    // Every hit is tested again: without the list holding them, the old hits are let go on
    // the threads that replace them rather than all on this one afterwards.
    listed_.reset();
}

bool Memo::consider(std::string_view path, const vault::Doc& doc, Cache& cache, Moved& moved) {
    auto known = outcomes_.find(path);
    if (known != outcomes_.end() && known->second.is_current(doc, asked_number_)) return false;
    Folded& folded = cache.entry(path, doc);
    const bool fresh = known == outcomes_.end();
    if (fresh) known = outcomes_.emplace(path, Outcome{.key = folded.path}).first;
    Outcome& outcome = known->second;
    outcome.stamp = doc.stamp;
    outcome.gen = doc.gen;
    outcome.asked = asked_number_;
    moved.candidates.push_back({path, &doc, &folded});
    moved.outcomes.push_back(&outcome);
    return fresh;
}

std::shared_ptr<const Memo::Hits> Memo::update(const vault::DocMap& docs, std::string_view query,
                                               bool case_sensitive, Cache& cache) {
    ask(query, case_sensitive);
    cursor_.reset();
    Moved moved;
    bool order_moved = false;
    for (const auto& [path, doc] : retest_known(docs, query, case_sensitive, cache, moved)) {
        order_moved = consider(path, *doc, cache, moved) || order_moved;
    }
    // Every loaded document has its outcome now: any beyond them belong to documents gone.
    if (outcomes_.size() > docs.size()) order_moved = drop_gone(docs) || order_moved;
    return finish(docs, query, case_sensitive, cache, moved, order_moved);
}

namespace {

// The documents edited in a run of the journal's entries, each with one change from its text
// before the first of them to its text now; none when some entry about it carried no stretch or
// the stretches do not follow on.
using Edits = std::unordered_map<std::string_view, std::optional<platform::TextChange>>;

Edits edits_in(std::span<const vault::Change> changes) {
    Edits edits;
    for (const vault::Change& change : changes) {
        if (change.kind == vault::Change::Kind::Table) continue;
        const auto known = edits.find(change.path);
        if (known == edits.end()) {
            if (change.edit && change.kind == vault::Change::Kind::Text) {
                edits.emplace(change.path, change.edit);
            }
            continue;
        }
        std::optional<platform::TextChange>& joined = known->second;
        if (change.edit && joined && joined->after == change.edit->before) {
            joined = platform::then(*joined, *change.edit);
        } else {
            joined.reset();
        }
    }
    return edits;
}

}  // namespace

std::shared_ptr<const Memo::Hits> Memo::update(const vault::Vault& vault, std::string_view query,
                                               bool case_sensitive, Cache& cache) {
    const vault::Journal& journal = vault.journal();
    const auto changes = cursor_ && asks(query, case_sensitive)
                             ? journal.since(*cursor_)
                             : std::optional<std::span<const vault::Change>>();
    if (!changes) {
        auto hits = update(vault.docs(), query, case_sensitive, cache);
        cursor_ = journal.end();
        return hits;
    }
    cursor_ = journal.end();
    const Edits edits = edits_in(*changes);
    // A few documents edited since are tested by the lines the edits touched, when the memo knew
    // their outcome before; many at once (a replacement over the vault) are tested whole.
    const bool by_lines = tallies_->follows() && edits.size() <= Tallies::KEPT;
    Moved moved;
    const auto follow_edit = [&](std::string_view path, const vault::Doc& doc) {
        const auto edited = edits.find(path);
        const auto known = outcomes_.find(path);
        if (!by_lines || edited == edits.end() || known == outcomes_.end()) return false;
        Outcome& outcome = known->second;
        if (outcome.is_current(doc, asked_number_)) return true;
        outcome.stamp = doc.stamp;
        outcome.gen = doc.gen;
        outcome.asked = asked_number_;
        if (outcome.take(tallies_->hit(path, doc, edited->second))) moved.hits_moved = true;
        // Its folded forms are of a text gone; a search of another query folds it again.
        if (const auto folded = cache.folded_.find(path); folded != cache.folded_.end()) {
            cache.folded_.erase(folded);
        }
        return true;
    };
    bool order_moved = false;
    const vault::DocMap& docs = vault.docs();
    for (const vault::Change& change : *changes) {
        if (change.kind == vault::Change::Kind::Table) continue;
        // The document as it is now: a later entry may have dropped or replaced it since.
        const auto doc = docs.find(change.path);
        if (doc == docs.end()) {
            order_moved = outcomes_.erase(change.path) > 0 || order_moved;
            tallies_->forget(change.path);
            continue;
        }
        if (follow_edit(doc->first, doc->second)) continue;
        order_moved = consider(doc->first, doc->second, cache, moved) || order_moved;
    }
    return finish(docs, query, case_sensitive, cache, moved, order_moved);
}

std::vector<std::pair<std::string_view, const vault::Doc*>> Memo::retest_known(
    const vault::DocMap& docs, std::string_view query, bool case_sensitive, Cache& cache,
    Moved& moved) {
    const std::vector<Group> groups = parse(query, case_sensitive);
    const Tester tester(groups, case_sensitive);
    // The threads take the map's buckets in parts, each document in exactly one, and only read
    // the tables: a document's outcome and folded forms are written by its own thread alone.
    const std::size_t buckets = docs.bucket_count();
    const Split split(docs.size());
    std::vector<std::vector<std::pair<std::string_view, const vault::Doc*>>> fresh(split.parts);
    std::atomic<bool> hits_moved = false;
    split.run([&](std::size_t part) {
        const std::size_t end = split.begin(part + 1, buckets);
        for (std::size_t bucket = split.begin(part, buckets); bucket < end; ++bucket) {
            for (auto item = docs.begin(bucket); item != docs.end(bucket); ++item) {
                const auto& [path, doc] = *item;
                const auto known = outcomes_.find(path);
                const auto folded = cache.folded_.find(path);
                if (known == outcomes_.end() || folded == cache.folded_.end()) {
                    fresh[part].emplace_back(path, &doc);
                    continue;
                }
                Outcome& outcome = known->second;
                if (outcome.is_current(doc, asked_number_)) continue;
                if (!is_current(folded->second, doc)) fold_names(folded->second, path, doc);
                outcome.stamp = doc.stamp;
                outcome.gen = doc.gen;
                outcome.asked = asked_number_;
                // The old hit goes on this thread too, unless a list still holds it.
                if (outcome.take(tester(path, doc, folded->second))) hits_moved = true;
            }
        }
    });
    moved.hits_moved = moved.hits_moved || hits_moved;
    std::vector<std::pair<std::string_view, const vault::Doc*>> all;
    for (auto& part : fresh) all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::shared_ptr<const Memo::Hits> Memo::finish(const vault::DocMap& docs, std::string_view query,
                                               bool case_sensitive, Cache& cache, Moved& moved,
                                               bool order_moved) {
    const std::vector<Group> groups = parse(query, case_sensitive);
    std::atomic<bool> hits_moved{moved.hits_moved};
    if (!groups.empty() && !moved.candidates.empty()) {
        test_candidates(moved.candidates, Tester(groups, case_sensitive),
                        Split(moved.candidates.size()),
                        [&](std::size_t, std::size_t index, const Folded&, std::optional<Hit> hit) {
                            // The old hit goes on this thread too, unless a list still holds it.
                            if (moved.outcomes[index]->take(std::move(hit))) hits_moved = true;
                        });
    } else {
        for (Outcome* outcome : moved.outcomes) {
            if (outcome->take(std::nullopt)) hits_moved = true;
        }
    }
    if (cache.size() > docs.size()) cache.keep_only(docs);
    if (order_moved) sort_order();
    if (listed_ && !order_moved && !hits_moved) return listed_;
    auto hits = std::make_shared<Hits>();
    for (const auto* item : order_) {
        if (item->second.hit) hits->push_back(item->second.hit);
    }
    listed_ = hits;
    return hits;
}

// [SECTION] Fuzzy score

std::optional<std::int32_t> fuzzy(std::string_view query, std::string_view candidate) {
    const QueryForm& form = query_form(query);
    if (form.blank) return 0;
    const bool ascii_candidate = ascii::is_ascii(candidate);
    if (form.wants_non_ascii && ascii_candidate) return std::nullopt;
    if (form.ascii && ascii_candidate) {
        return score_of(
            std::span(std::string_view(form.ascii_lowered)), std::span(candidate),
            [](char c) { return ascii::to_lower(c); }, [](char c) { return ascii::is_space(c); });
    }
    thread_local std::u32string lowered_candidate;
    if (form.one_to_one && simple_lowered(candidate, lowered_candidate)) {
        return fuzzy_lowered(form.lowered, lowered_candidate);
    }
    return detail::fuzzy_unicode(query, candidate);
}

namespace detail {

std::optional<std::int32_t> fuzzy_unicode(std::string_view query, std::string_view candidate) {
    if (uc::trim(query).empty()) return 0;
    return fuzzy_lowered(code_points(uc::to_lower(query)), code_points(uc::to_lower(candidate)));
}

}  // namespace detail

}  // namespace search
