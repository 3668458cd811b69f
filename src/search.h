// Full-text search over the vault's loaded documents, and the fuzzy score that ranks the rows of
// the pickers and the link suggestions.
//
// There is no index: a query scans the text of every loaded document (notes, plain texts, bases
// and canvases alike), so callers run it only when the query, the case flag or the vault's
// documents change. A `Cache` keeps each document's lower-cased forms by the document's version,
// so that a new query does not lower-case an unchanged vault again.
//
// The query language: words (all required), phrases in double quotes, "-" before a token to
// exclude it, "OR" between alternatives, and the operators "file:", "path:", "tag:" and "line:"
// (with "line:(a b)" for several words on one line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vault.h"

namespace search {

// ---- Queries

// What one condition looks for.
struct Term {
    enum class Kind {
        Word,  // in the text, or else in the file name (both in the search's case)
        File,  // in the lower-cased file name
        Path,  // in the lower-cased vault path
        Tag,   // a lower-cased tag equal to it, or beginning with it and "/"
        Line,  // every word on one single line of the text
    };
    Kind kind = Kind::Word;
    std::string text;                // Word, File, Path, Tag (lower case but for a
                                     // case-sensitive Word)
    std::vector<std::string> words;  // Line
    bool operator==(const Term&) const = default;
};

// A negated clause holds exactly when its term does not.
struct Clause {
    Term term;
    bool negated = false;
    bool operator==(const Clause&) const = default;
};

// A document matches a group when all its clauses hold, and the query when any group matches.
using Group = std::vector<Clause>;

// The query's groups in order, none of them empty; none at all for a query without conditions.
// With `case_sensitive` the words (also those of "line:") are kept as written.
std::vector<Group> parse(std::string_view query, bool case_sensitive);

// ---- Searching

inline constexpr std::size_t MAX_HIT_LINES = 8;
inline constexpr std::size_t MAX_SNIPPET_CHARS = 160;

struct HitLine {
    std::size_t index = 0;  // 0-based over the whole text, front matter included
    std::string snippet;    // the line as written, trimmed, cut to its first 160 characters
    bool operator==(const HitLine&) const = default;
};

struct Hit {
    std::string path;
    std::vector<HitLine> lines;  // the first matching lines, at most `MAX_HIT_LINES`
    // Occurrences of the highlight words over every line of the document, also beyond the
    // lines kept.
    std::size_t matches = 0;
    bool operator==(const Hit&) const = default;
};

// The lower-cased forms of one document that queries compare against.
struct Folded {
    std::uint64_t gen = 0;  // the version of the document they were made from
    std::uint64_t stamp = 0;
    std::size_t size = 0;
    std::string name;                 // lower-cased file name
    std::string path;                 // lower-cased vault path
    std::vector<std::string> tags;    // lower-cased tags
    bool well_formed = true;          // the document's text is valid UTF-8
    std::optional<std::string> text;  // lower-cased text, made on the first case-blind query
    bool lines_align = false;         // `text` has its line feeds where the document has them
};

// The folded forms of one vault's documents by vault path. A document whose generation or stamp
// moved is folded again; documents no longer loaded are dropped at the next search.
class Cache {
public:
    // The forms of `doc`, loaded under `path`; with `need_text` also its lower-cased text.
    const Folded& of(std::string_view path, const vault::Doc& doc, bool need_text);
    // Drops the forms of every path not loaded in `docs`.
    void keep_only(const vault::DocMap& docs);
    std::size_t size() const { return folded_.size(); }

private:
    friend std::vector<Hit> search(const vault::DocMap& docs, std::string_view query,
                                   bool case_sensitive, Cache& cache);
    friend class Memo;
    // The entry of `doc` with its names and tags folded, its text not yet.
    Folded& entry(std::string_view path, const vault::Doc& doc);

    std::unordered_map<std::string, Folded, vault::PathHash, std::equal_to<>> folded_;
};

// The hits of one query kept from search to search: each loaded document's outcome by its
// `Doc::stamp` and `Doc::gen` (new at each load and each change of its text), so that after the
// vault changed only the documents that moved are tested again, and the others' hits are shared
// with the previous list rather than copied. A new query or case flag tests every document
// again; the table of outcomes and their order stay, changing only as documents come and go.
//
// A document the journal reports edited is kept line by line besides: each word's occurrences on
// every line, so that the next edits re-read only the lines they touch.
class Memo {
public:
    using Hits = std::vector<std::shared_ptr<const Hit>>;

    Memo();
    ~Memo();
    Memo(Memo&&) noexcept;
    Memo& operator=(Memo&&) noexcept;

    // The same hits, in the same order, as `search(docs, query, case_sensitive, cache)`.
    std::shared_ptr<const Hits> update(const vault::DocMap& docs, std::string_view query,
                                       bool case_sensitive, Cache& cache);
    // The same over the vault's documents, of which only those its journal names since the
    // last update are looked at (all of them for a new query, or when the journal no longer
    // reaches back that far).
    std::shared_ptr<const Hits> update(const vault::Vault& vault, std::string_view query,
                                       bool case_sensitive, Cache& cache);

private:
    struct Outcome {
        std::string key;  // the lower-cased path, which places the hit in the search's order
        std::uint64_t stamp = 0;
        std::uint64_t gen = 0;
        std::uint64_t asked = 0;         // the query it was tested for, by `asked_number_`
        std::shared_ptr<const Hit> hit;  // when it matched
        bool is_current(const vault::Doc& doc, std::uint64_t query) const {
            return asked == query && stamp == doc.stamp && gen == doc.gen;
        }
        // The hit of a new test, the one before kept when they are equal; true when it changed.
        bool take(std::optional<Hit> now);
    };
    using Outcomes = std::unordered_map<std::string, Outcome, vault::PathHash, std::equal_to<>>;
    struct Moved;  // the documents to test again, each with its outcome
    bool asks(std::string_view query, bool case_sensitive) const;
    void ask(std::string_view query, bool case_sensitive);
    // Tests again, on a few threads, each document of `docs` whose outcome is not for the query
    // asked and its text now; gives those the memo or the cache has no entry for yet, which
    // `consider` makes.
    std::vector<std::pair<std::string_view, const vault::Doc*>> retest_known(
        const vault::DocMap& docs, std::string_view query, bool case_sensitive, Cache& cache,
        Moved& moved);
    // Puts `doc` among the moved unless its outcome is up to date; true when it had none.
    bool consider(std::string_view path, const vault::Doc& doc, Cache& cache, Moved& moved);
    // The outcomes of documents no longer loaded dropped; true when some were.
    bool drop_gone(const vault::DocMap& docs);
    // Tests the moved documents and lists the hits; the list before when none of them moved.
    std::shared_ptr<const Hits> finish(const vault::DocMap& docs, std::string_view query,
                                       bool case_sensitive, Cache& cache, Moved& moved,
                                       bool order_moved);
    void sort_order();

    std::optional<std::pair<std::string, bool>> asked_;  // the query and case flag
    // Counts the queries asked, so that a new one dates every outcome at once: 0 is none.
    std::uint64_t asked_number_ = 0;
    Outcomes outcomes_;
    // Every outcome in the search's order: by its key, then by its path's bytes.
    std::vector<const Outcomes::value_type*> order_;
    std::optional<std::uint64_t> cursor_;  // the vault journal's end at the last update
    std::shared_ptr<const Hits> listed_;   // the last list, given again while no hit moves
    class Tallies;                         // the edited documents line by line
    std::unique_ptr<Tallies> tallies_;     // for the query asked
};

// The documents matching `query`, sorted by their lower-cased vault paths (byte-wise), paths
// that differ only in letter case by their bytes.
// Only reads the vault; never fails. The overload without a cache folds every document anew.
std::vector<Hit> search(const vault::Vault& vault, std::string_view query, bool case_sensitive);
std::vector<Hit> search(const vault::Vault& vault, std::string_view query, bool case_sensitive,
                        Cache& cache);
std::vector<Hit> search(const vault::DocMap& docs, std::string_view query, bool case_sensitive,
                        Cache& cache);

// ---- Fuzzy score

// The score of `query` against `candidate`, higher for a better match; nothing when the
// query's characters (white space aside) do not all occur in order. An empty query scores 0.
std::optional<std::int32_t> fuzzy(std::string_view query, std::string_view candidate);

namespace detail {
// `fuzzy` computed through the full Unicode lower-casing of both texts, without fast paths.
std::optional<std::int32_t> fuzzy_unicode(std::string_view query, std::string_view candidate);
}  // namespace detail

}  // namespace search
