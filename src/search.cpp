#include "search.h"

#include <algorithm>
#include <limits>
#include <span>

#include "platform/unicode.h"

namespace search {

namespace uc = platform::unicode;

namespace {

using Kind = Term::Kind;

// ---- Reading the query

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

// ---- Texts and lines

bool contains(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

std::size_t count_occurrences(std::string_view line, std::string_view word) {
    std::size_t count = 0;
    for (std::size_t at = line.find(word); at != std::string_view::npos;
         at = line.find(word, at + word.size())) {
        ++count;
    }
    return count;
}

// The lines of a text one after the other: cut at line feeds, a carriage return before a line
// feed dropped, the empty text after a final line feed not a line.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}

    bool next(std::string_view& line) {
        if (at_ >= text_.size()) return false;
        const std::size_t feed = text_.find('\n', at_);
        std::size_t end = feed == std::string_view::npos ? text_.size() : feed;
        const std::size_t next_at = feed == std::string_view::npos ? text_.size() : feed + 1;
        if (feed != std::string_view::npos && end > at_ && text_[end - 1] == '\r') --end;
        line = text_.substr(at_, end - at_);
        at_ = next_at;
        return true;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

std::string snippet_of(std::string_view line) {
    const std::string_view trimmed = uc::trim(line);
    std::size_t end = 0;
    for (std::size_t count = 0; count < max_snippet_chars && end < trimmed.size(); ++count) {
        end = uc::next_boundary(trimmed, end);
    }
    return std::string(trimmed.substr(0, end));
}

// ---- Testing a document

// A document as the clauses see it.
struct Subject {
    std::string_view text;  // in the search's case
    std::string_view name;  // in the search's case, for words
    const Folded& folded;
};

bool tag_holds(const std::vector<std::string>& tags, std::string_view value) {
    return std::any_of(tags.begin(), tags.end(), [value](std::string_view tag) {
        return tag.starts_with(value) && (tag.size() == value.size() || tag[value.size()] == '/');
    });
}

bool some_line_holds_all(std::string_view text, const std::vector<std::string>& words) {
    // A word missing from the whole text is on no line.
    for (const std::string& word : words) {
        if (!contains(text, word)) return false;
    }
    Lines lines(text);
    for (std::string_view line; lines.next(line);) {
        const bool all = std::all_of(words.begin(), words.end(), [line](const std::string& word) {
            return contains(line, word);
        });
        if (all) return true;
    }
    return false;
}

bool term_holds(const Term& term, const Subject& subject) {
    switch (term.kind) {
        case Kind::Word:
            return contains(subject.text, term.text) || contains(subject.name, term.text);
        case Kind::File:
            return contains(subject.folded.name, term.text);
        case Kind::Path:
            return contains(subject.folded.path, term.text);
        case Kind::Tag:
            return tag_holds(subject.folded.tags, term.text);
        case Kind::Line:
            return some_line_holds_all(subject.text, term.words);
    }
    return false;
}

bool group_holds(const Group& group, const Subject& subject) {
    return std::all_of(group.begin(), group.end(), [&subject](const Clause& clause) {
        return term_holds(clause.term, subject) != clause.negated;
    });
}

std::vector<std::string_view> highlight_words(const Group& group) {
    std::vector<std::string_view> words;
    for (const Clause& clause : group) {
        if (clause.negated) continue;
        switch (clause.term.kind) {
            case Kind::Word:
            case Kind::Tag:
                words.push_back(clause.term.text);
                break;
            case Kind::Line:
                words.insert(words.end(), clause.term.words.begin(), clause.term.words.end());
                break;
            case Kind::File:
            case Kind::Path:
                break;
        }
    }
    return words;
}

// Walks the text and its search-case form line by line in step (case folding never makes or
// removes a line feed), counting every occurrence and keeping the first matching lines.
void collect_lines(std::string_view text, std::string_view searched_text,
                   const std::vector<std::string_view>& words, Hit& hit) {
    if (words.empty()) return;
    Lines written(text);
    Lines searched(searched_text);
    std::string_view line;
    std::string_view searched_line;
    for (std::size_t index = 0; written.next(line) && searched.next(searched_line); ++index) {
        std::size_t sum = 0;
        for (std::string_view word : words) sum += count_occurrences(searched_line, word);
        if (sum == 0) continue;
        hit.matches += sum;
        if (hit.lines.size() < max_hit_lines) hit.lines.push_back({index, snippet_of(line)});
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
}

bool is_current(const Folded& folded, const vault::Doc& doc) {
    return folded.gen == doc.gen && folded.stamp == doc.stamp && folded.size == doc.text.size();
}

template <class Fold>
std::vector<Hit> search_with(const vault::DocMap& docs, std::string_view query, bool case_sensitive,
                             Fold&& fold) {
    const std::vector<Group> groups = parse(query, case_sensitive);
    if (groups.empty()) return {};
    const bool need_text = !case_sensitive && needs_folded_text(groups);
    std::vector<std::pair<std::string, Hit>> found;
    for (const auto& [path, doc] : docs) {
        const Folded& folded = fold(path, doc, need_text);
        const Subject subject{
            .text = case_sensitive || !folded.text ? std::string_view(doc.text)
                                                   : std::string_view(*folded.text),
            .name = case_sensitive ? vault::file_name(path) : std::string_view(folded.name),
            .folded = folded,
        };
        const auto matching = std::find_if(groups.begin(), groups.end(), [&](const Group& group) {
            return group_holds(group, subject);
        });
        if (matching == groups.end()) continue;
        Hit hit{.path = path};
        collect_lines(doc.text, subject.text, highlight_words(*matching), hit);
        found.emplace_back(folded.path, std::move(hit));
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Hit> hits;
    hits.reserve(found.size());
    for (auto& [key, hit] : found) hits.push_back(std::move(hit));
    return hits;
}

// ---- Fuzzy score

constexpr std::int64_t contiguous_bonus = 20;

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_ascii_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_word_start_after(char32_t previous) {
    return previous == ' ' || previous == '-' || previous == '/' || previous == ':' ||
           previous == '_';
}

std::int32_t final_score(std::int64_t points, std::size_t candidate_length) {
    const std::int64_t score = points * 100 - static_cast<std::int64_t>(candidate_length);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        score, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The points of the query's characters found in order in the candidate, both already
// lower-cased (`lower` maps one unit of either to its lower-cased form); nothing when one is
// missing.
template <class Unit, class Lower, class IsSpace>
std::optional<std::int64_t> ordered_points(std::span<const Unit> query,
                                           std::span<const Unit> candidate, Lower lower,
                                           IsSpace is_space) {
    std::int64_t points = 0;
    std::size_t from = 0;
    std::optional<std::size_t> previous;
    for (const Unit unit : query) {
        if (is_space(unit)) continue;
        const Unit wanted = lower(unit);
        std::size_t at = from;
        while (at < candidate.size() && lower(candidate[at]) != wanted) ++at;
        if (at == candidate.size()) return std::nullopt;
        points += previous && at == *previous + 1 ? 7 : 1;
        if (at == 0 || is_word_start_after(static_cast<char32_t>(lower(candidate[at - 1])))) {
            points += 4;
        }
        previous = at;
        from = at + 1;
    }
    return points;
}

template <class Unit, class Lower>
bool contains_run(std::span<const Unit> candidate, std::span<const Unit> query, Lower lower) {
    const auto found = std::search(candidate.begin(), candidate.end(), query.begin(), query.end(),
                                   [&lower](Unit a, Unit b) { return lower(a) == lower(b); });
    return found != candidate.end() || query.empty();
}

std::optional<std::int32_t> fuzzy_ascii(std::string_view query, std::string_view candidate) {
    const std::span<const char> q(query.data(), query.size());
    const std::span<const char> c(candidate.data(), candidate.size());
    auto points = ordered_points(q, c, ascii_lower, is_ascii_space);
    if (!points) return std::nullopt;
    if (contains_run(c, q, ascii_lower)) *points += contiguous_bonus;
    return final_score(*points, candidate.size());
}

bool is_white_space_unit(char32_t c) {
    return uc::is_white_space(c);
}

char32_t same(char32_t c) {
    return c;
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
    out.clear();
    for (std::size_t at = 0; at < utf8.size();) {
        const uc::Decoded decoded = uc::decode_at(utf8, at);
        if (!lowers_one_to_one(decoded.value)) return false;
        out.push_back(decoded.value < 0x80
                          ? static_cast<char32_t>(ascii_lower(static_cast<char>(decoded.value)))
                          : uc::simple_lower(decoded.value));
        at += static_cast<std::size_t>(decoded.length);
    }
    return true;
}

std::optional<std::int32_t> fuzzy_lowered(const std::u32string& query,
                                          const std::u32string& candidate) {
    const std::span<const char32_t> q(query);
    const std::span<const char32_t> c(candidate);
    auto points = ordered_points(q, c, same, is_white_space_unit);
    if (!points) return std::nullopt;
    if (contains_run(c, q, same)) *points += contiguous_bonus;
    return final_score(*points, candidate.size());
}

}  // namespace

// ---- Queries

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

// ---- Searching

const Folded& Cache::of(std::string_view path, const vault::Doc& doc, bool need_text) {
    auto found = folded_.find(path);
    const bool fresh = found == folded_.end();
    if (fresh) found = folded_.emplace(std::string(path), Folded{}).first;
    Folded& folded = found->second;
    if (fresh || !is_current(folded, doc)) fold_names(folded, path, doc);
    if (need_text && !folded.text) folded.text = uc::to_lower(doc.text);
    return folded;
}

void Cache::keep_only(const vault::DocMap& docs) {
    std::erase_if(folded_, [&docs](const auto& item) { return !docs.contains(item.first); });
}

std::vector<Hit> search(const vault::DocMap& docs, std::string_view query, bool case_sensitive,
                        Cache& cache) {
    std::vector<Hit> hits = search_with(
        docs, query, case_sensitive,
        [&cache](std::string_view path, const vault::Doc& doc, bool need_text) -> const Folded& {
            return cache.of(path, doc, need_text);
        });
    if (cache.size() > docs.size()) cache.keep_only(docs);
    return hits;
}

std::vector<Hit> search(const vault::Vault& vault, std::string_view query, bool case_sensitive,
                        Cache& cache) {
    return search(vault.docs(), query, case_sensitive, cache);
}

std::vector<Hit> search(const vault::Vault& vault, std::string_view query, bool case_sensitive) {
    // One document's forms at a time: nothing is kept beyond the call.
    Folded scratch;
    return search_with(
        vault.docs(), query, case_sensitive,
        [&scratch](std::string_view path, const vault::Doc& doc, bool need_text) -> const Folded& {
            fold_names(scratch, path, doc);
            if (need_text) scratch.text = uc::to_lower(doc.text);
            return scratch;
        });
}

// ---- Fuzzy score

std::optional<std::int32_t> fuzzy(std::string_view query, std::string_view candidate) {
    if (uc::trim(query).empty()) return 0;
    if (is_ascii(query) && is_ascii(candidate)) return fuzzy_ascii(query, candidate);
    thread_local std::u32string lowered_query;
    thread_local std::u32string lowered_candidate;
    if (simple_lowered(query, lowered_query) && simple_lowered(candidate, lowered_candidate)) {
        return fuzzy_lowered(lowered_query, lowered_candidate);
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
