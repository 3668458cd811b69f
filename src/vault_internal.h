// Helpers shared by the source files of `vault` (and their tests); not part of its interface:
// the path index and mention finder behind the link queries, the rewriting of moved links,
// the fenced-code reading of analysis and rewriting, and the caches of the link queries.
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

#include "codigo.h"
#include "platform/regex.h"
#include "vault.h"

namespace vault {

// ---- Link resolution and mentions
//
// Targets are matched against the vault's files through a `PathIndex`, built once per entry
// table, so that resolving many links costs map lookups rather than walks of the whole table.

// The files of an entry table (not its folders), arranged for link resolution.
class PathIndex {
public:
    PathIndex() = default;
    // `files` in ascending byte-wise order, as the entry table keeps them.
    explicit PathIndex(std::vector<std::string> files);

    // The file that `target` names when written in the note `from`, as `Vault::resolve` gives
    // it. The view lives as long as the index and `from`.
    std::optional<std::string_view> resolve(std::string_view target, std::string_view from) const;

    bool is_file(std::string_view path) const { return by_path_.contains(path); }

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    struct File {
        std::string path;
        std::string lowered;
    };

    std::optional<std::string_view> exact(std::string_view t, std::string_view folder) const;
    std::optional<std::string_view> ignoring_case(std::string_view t,
                                                  std::string_view folder) const;

    std::vector<File> files_;  // ascending, so a smaller ordinal is an earlier path
    std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> by_path_;
    // The lower-cased last component of each file, with the ordinals of the files that end so.
    std::unordered_map<std::string, std::vector<std::uint32_t>, TextHash, std::equal_to<>>
        by_lowered_name_;
};

// Finds the lines of a note body that name a note by its stem without linking it: the stem as
// literal text in any letter case, with no letter or number right before or after it, outside
// every wikilink. Markdown links, fenced code and inline code are not excluded.
class MentionFinder {
public:
    // A stem of fewer than two characters is never looked for.
    explicit MentionFinder(std::string_view stem);

    // The first `limit` mentioning lines of `body`, each trimmed of white space.
    std::vector<std::string> lines(std::string_view body, std::size_t limit) const;

private:
    std::unique_ptr<RE2> pattern_;
    // With no space in the stem, removing wikilinks cannot make a mention, so a body in which
    // the pattern finds nothing at all can be passed over whole.
    bool body_search_decides_ = false;
};

// ---- Rewriting moved links
//
// How the links to a moved file are rewritten in a note text. Links inside fenced code (as
// `FencedLines` finds it) and inside closed inline code spans stay as written; text after an
// unclosed backquote does not count as code here. Front-matter lines are rewritten like the
// body.
struct Rewritten {
    std::string text;
    std::size_t replaced = 0;  // links rewritten
};

// Wikilinks and embeds whose trimmed target (`wikilink_parts`) is exactly `old_target` get
// `new_target`, keeping their "!", "#heading" and "|alias" parts and a bar's escape.
Rewritten rewrite_wikilinks(std::string_view text, std::string_view old_target,
                            std::string_view new_target);
// Markdown links and images whose percent-decoded target (before any "#") is exactly
// `old_target` get `new_path`, escaped by `escape_markdown_target`, keeping the fragment.
Rewritten rewrite_markdown_links(std::string_view text, std::string_view old_target,
                                 std::string_view new_path);

// ---- Fenced code

// Which lines of a note are fenced code, for analysis and link rewriting. Fed every line in
// order (its line break may stay on it), it answers whether the line opens, closes or lies
// inside a block. At the top level the rule is loose: any fence line (`codigo::abertura`)
// opens or closes a block, whichever marker opened it. Inside a quote or callout a block is
// read as the Markdown reader reads it: it belongs to the quote depth of its opening fence,
// closes at a closing fence of its marker at that depth, and otherwise ends with that quote.
class FencedLines {
public:
    bool is_code(std::string_view line);
    // Equal states answer alike for every line that follows.
    bool operator==(const FencedLines&) const = default;

private:
    bool top_level_ = false;
    std::size_t quote_depth_ = 0;  // of the open block inside a quote; 0 when none is open
    codigo::Cercas quoted_;
};

// ---- Analysis by lines
//
// A line's links, heading and tags depend on its own bytes and on whether it is fenced code,
// which the fence state before it says. An edit is analysed from the line it begins in (whose
// state a nearby checkpoint gives) through the line it ends in, and on while the states the
// text before and after the edit give the next line differ: from the first line where they
// agree on, both texts read alike. The lines analysed take the old ones' place in the `Meta`,
// the tags they held are counted off, and the links and headings after them move.
using TagCounts = std::map<std::string, std::size_t, std::less<>>;

struct LineAnalysis {
    // The fence state before one body line.
    struct Checkpoint {
        std::size_t byte = 0;  // of the line's start in the body
        std::size_t line = 0;
        FencedLines fences;
    };
    std::size_t body_start = 0;           // in the note text
    std::size_t front_links = 0;          // the links of the front matter, first in `Meta::links`
    std::vector<std::string> front_tags;  // those it gives, once for each time
    TagCounts tags;                       // how often each tag of `Meta::tags` is found
    std::vector<Checkpoint> checkpoints;  // in line order, the first before line 0
};

// Body lines between two checkpoints, at most.
inline constexpr std::size_t CHECKPOINT_LINES = 128;

// `analyse(note)`, and what an edit of `note` will need into `lines`.
Meta analyse_keeping(std::string_view note, LineAnalysis& lines);

// An edit of a note about to be made, prepared from the text before it: where the lines it
// touches begin and what the text held there.
struct LineEdit {
    enum class Reach : std::uint8_t { body, front_matter, whole };
    Reach reach = Reach::whole;
    platform::TextChange change;
    std::size_t from = 0;   // body: the start of the first line the edit touches
    std::size_t line = 0;   // its number
    FencedLines fences;     // the state before it
    std::string old_lines;  // the lines the edit touched, as they were
};

LineEdit prepare_edit(std::string_view note, const LineAnalysis& lines,
                      const platform::TextChange& change);
// Brings `meta` and `lines` from the text before `edit` to `note`, the text after it; the lines
// analysed, or none when the edit changed where the front matter ends (the caller then analyses
// the whole text again).
std::optional<std::size_t> finish_edit(std::string_view note, const LineEdit& edit, Meta& meta,
                                       LineAnalysis& lines);

// ---- The caches of the link queries

// A Markdown note of the entry table with a loaded document: its link targets lower-cased,
// each followed by a line feed, as of the text the document had at `stamp`.
struct NoteTargets {
    std::string path;
    std::uint64_t gen = 0;
    std::uint64_t stamp = 0;
    std::string joined;
    std::vector<std::size_t> ends;  // where each target ends in `joined`
};

// The Markdown notes in path order, kept in one array so that a query over the whole vault
// reads memory in sequence. Rebuilt when the entry table or the set of documents changes;
// a note's record alone when its text is edited.
struct Vault::NoteTable {
    std::uint64_t table_version = 0;
    std::uint64_t last_gen = 0;
    std::size_t docs = 0;
    std::vector<NoteTargets> notes;
    std::unordered_map<std::string, std::size_t, PathHash, std::equal_to<>> position;
};

struct Vault::NoteRewrite {
    std::string note;                                          // its path after the move
    std::vector<std::pair<std::string, std::string>> targets;  // as written, new file path
};

// The mentioning lines of each note found for the stem last asked about, by the note's
// generation, as of its text at `stamp`: typing in the note whose mentions are shown changes no
// other note, so asking again searches nothing.
struct FoundMentions {
    std::uint64_t stamp = 0;
    std::vector<std::string> lines;
};
struct MentionCache {
    std::string stem;
    std::optional<MentionFinder> finder;  // compiled on the first note searched for the stem
    std::unordered_map<std::uint64_t, FoundMentions> by_gen;
};

// The lines of each note that link to the note last asked about, by the note's generation, as of
// its text at `stamp`. Resolution reads only the path index, so the lines hold while the entry
// table is unchanged: typing in one note resolves that note's links alone again.
struct FoundLinks {
    std::uint64_t stamp = 0;
    std::vector<std::size_t> lines;
};
struct BacklinkCache {
    std::string note;
    std::uint64_t table_version = 0;
    std::unordered_map<std::uint64_t, FoundLinks> by_gen;
};

struct Vault::LinkCache {
    std::optional<PathIndex> path_index;
    std::uint64_t path_index_version = 0;
    std::optional<NoteTable> note_table;
    MentionCache mentions;
    BacklinkCache backlinks;
    std::vector<std::string> edited;  // texts changed since the note table last looked
};

}  // namespace vault
