// The vault: a folder of notes. This module defines what a vault path is and how names are
// checked and shown, and (in later sections) how notes are analysed and how the vault is held.
//
// Sections:
//   Paths and names  pure helpers over vault paths, names and link targets
//   Links            resolution of link targets, mentions of a note, rewriting of moved links
//   Note analysis    links, properties, headings and tags of a note text; the shared patterns
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "frontmatter.h"
#include "platform/fs.h"

namespace re2 {
class RE2;
}

namespace vault {

// ---- Paths and names
//
// A vault path is relative to the vault root, with "/" as the only separator: no leading or
// trailing "/", no empty, "." or ".." component, no backslash. The empty path is the root.
// Two vault paths are equal only when their bytes are. All texts are UTF-8.

// Nothing when `path` is a valid vault path, else the message "Caminho inválido (reason): path".
std::optional<std::string> check_rel(std::string_view path);

// Nothing when `name` (trimmed of white space first, as callers also trim it) may name a new
// or renamed file or folder, else the message to show.
std::optional<std::string> valid_name(std::string_view name);

// A device name that Windows reserves, such as "con.txt", "Con .md", "lpt0" or "COM¹.md".
bool reserved_name(std::string_view name);

// The last component / everything before it ("" for the root). Both view into `path`.
std::string_view file_name(std::string_view path);
std::string_view parent(std::string_view path);
std::string join(std::string_view parent, std::string_view name);

// The lower-cased text after the last "." of the last component; "" for a dot-name such as
// ".trash" or a name without ".".
std::string extension(std::string_view path);
// The last component without its extension; a dot-name is its own stem. Views into `path`.
std::string_view stem(std::string_view path);

// The name shown for a path: the stem of a note ("md") unless `full`, else the last component.
std::string_view display_name(std::string_view path, bool full);
bool is_image(std::string_view path);  // png, jpg, jpeg, gif, bmp, webp in any case

// A Markdown link target with its %XX escapes decoded; invalid UTF-8 becomes U+FFFD.
std::string percent_decode(std::string_view text);

// The message for a failed read of the file shown as `path`.
std::string erro_de_leitura_arquivo(const platform::OsError& error, std::string_view path);

// True when the absolute `path` lies inside the vault whose canonical root is `root_canon`:
// judged by its nearest existing ancestor-or-self (a dangling link exists), with links resolved.
// False on any file-system error.
bool inside_root(const std::filesystem::path& root_canon, const std::filesystem::path& path);

// ---- Links
//
// What a written link target names, how other notes mention a note, and how links are
// rewritten when the file they name moves. Targets are matched against the vault's files
// through a `PathIndex`, built once per entry table, so that resolving many links costs map
// lookups rather than walks of the whole table.

// A vault path written as a Markdown link target: percent-escapes "%", "(", ")", the
// backslash, "#" and every White_Space character (each byte of it), so that the link reads
// back as the same target. Every Markdown link the program writes to a vault file uses it.
std::string escape_markdown_target(std::string_view path);

// The files of an entry table (not its folders), arranged for link resolution.
class PathIndex {
public:
    PathIndex() = default;
    // `files` in ascending byte-wise order, as the entry table keeps them.
    explicit PathIndex(std::vector<std::string> files);

    // The file that `target` names when written in the note `from`: first an exact match of
    // the target or the target with ".md", at the top or in the note's folder; else a match of
    // a whole path or a path's ending, ignoring letter case, preferring the note's folder, then
    // the shorter path, then the earlier one. A target left empty once trimmed of white space
    // and leading slashes names `from` itself. The view lives as long as the index and `from`.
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
    ~MentionFinder();
    MentionFinder(MentionFinder&&) noexcept;
    MentionFinder& operator=(MentionFinder&&) noexcept;

    // The first `limit` mentioning lines of `body`, each trimmed of white space.
    std::vector<std::string> lines(std::string_view body, std::size_t limit) const;

private:
    std::unique_ptr<re2::RE2> pattern_;
    // With no space in the stem, removing wikilinks cannot make a mention, so a body in which
    // the pattern finds nothing at all can be passed over whole.
    bool body_search_decides_ = false;
};

// How the links to a moved file are rewritten in a note text. Links inside fenced code and
// inside closed inline code spans stay as written; text after an unclosed backquote does not
// count as code here. Front-matter lines are rewritten like the body.
struct Rewritten {
    std::string text;
    std::size_t replaced = 0;  // links rewritten
};

// Wikilinks and embeds whose trimmed target is exactly `old_target` get `new_target`,
// keeping their "!", "#heading" and "|alias" parts.
Rewritten rewrite_wikilinks(std::string_view text, std::string_view old_target,
                            std::string_view new_target);
// Markdown links and images whose percent-decoded target (before any "#") is exactly
// `old_target` get `new_path`, escaped by `escape_markdown_target`, keeping the fragment.
Rewritten rewrite_markdown_links(std::string_view text, std::string_view old_target,
                                 std::string_view new_path);

// True when `target` written inside "[[" and "]]" reads back as itself: no "#", "|", square
// bracket or line feed, and no white space at either end.
bool writable_in_wikilink(std::string_view target);

// ---- Note analysis
//
// Every text document is analysed into a `Meta` when it is loaded and again whenever its text
// changes; nothing else is indexed. The recognition is line-based: fixed patterns for
// wikilinks, Markdown links and tags applied to each line of the body, with fenced code and
// inline code left out, plus the properties of the front matter. Link rewriting, unlinked
// mentions and the backlinks panel read links through the same compiled patterns, so that
// every part of the program agrees on what a link is.

// One outgoing link. Whether it was a wikilink, an embed, a Markdown link or an image, and its
// heading or alias part, are not kept: callers that need them read the line again with the
// shared patterns.
struct Link {
    // As written: a wikilink's part before any "#" or "|", trimmed; a Markdown link's
    // percent-decoded part before any "#".
    std::string target;
    // 0-based line within the body (the text after the front-matter block); 0 for a link in
    // a front-matter property. The line in the whole note adds the block's line count.
    std::size_t line = 0;
    bool operator==(const Link&) const = default;
};

struct Heading {
    unsigned level = 1;    // the number of "#", 1 to 6
    std::size_t line = 0;  // 0-based line within the body
    std::string text;      // after the "#" run, trimmed; may be empty
    bool operator==(const Heading&) const = default;
};

struct Meta {
    std::vector<Link> links;  // front matter first, then body lines in order
    // The properties in note order (keys may repeat), without those with an empty key.
    std::vector<std::pair<std::string, frontmatter::Value>> props;
    std::vector<Heading> headings;
    std::set<std::string, std::less<>> tags;  // without "#", case as written
    bool operator==(const Meta&) const = default;
};

// The `Meta` of a whole note text (front matter included). Any text gives one, usually empty
// for a document that is not Markdown. Linear in the length of the text.
Meta analyse(std::string_view note);

// A pattern compiled on first use and then kept, unchanged, for the life of the process.
struct PatternCell {
    std::once_flag once;
    const re2::RE2* compiled = nullptr;
};

// The pattern compiled in `cell`, compiling it there first when the cell is still empty; safe
// against concurrent first use. The patterns are constants: one that does not compile is a
// programming error and stops the program.
const re2::RE2& re(PatternCell& cell, std::string_view pattern);

// Group 1 the target, 2 the optional "#heading" part, 3 the optional "|alias" part; an
// optional leading "!" (an embed) belongs to the match but to no group.
const re2::RE2& wikilink_re();
// Group 1 the link text, 2 the target (no parenthesis, no white space); an optional leading
// "!" (an image) belongs to the match but to no group.
const re2::RE2& mdlink_re();
// Group 1 the start of the line or one white-space character, 2 the tag without its "#".
const re2::RE2& tag_re();

}  // namespace vault
