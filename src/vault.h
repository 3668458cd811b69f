// The vault: a folder of notes. This module defines what a vault path is and how names are
// checked and shown, and (in later sections) how notes are analysed and how the vault is held.
//
// Sections:
//   Paths and names  pure helpers over vault paths, names and link targets
//   Links            resolution of link targets, mentions of a note, rewriting of moved links
//   Note analysis    links, properties, headings and tags of a note text; the shared patterns
//   The open vault   the entry table, loaded documents, saving with conflict copies, creating,
//                    duplicating and deleting files
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "codigo.h"
#include "frontmatter.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/trash.h"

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
// The escaping beneath it: every White_Space character of `target` and each character of the
// ASCII set `also` become "%XX" byte by byte; the rest is copied.
std::string percent_escape_target(std::string_view target, std::string_view also);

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
    // As written: a wikilink's part before any "#" or "|" (and before the backslash of an
    // escaped bar), trimmed; a Markdown link's percent-decoded part before any "#".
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

// One match of the wikilink pattern taken apart as the Markdown reader reads it. Inside a
// table row the alias bar is written "\|" so that it does not end the cell: a target or
// heading part that ends with a backslash right before the bar is that part without it. A
// backslash anywhere else belongs to the text it stands in.
struct WikilinkParts {
    bool embed = false;        // written with "!" before the brackets
    std::string_view target;   // before any "#" or bar, not trimmed
    std::string_view heading;  // "#" and what follows up to the bar; empty when none
    bool escaped_bar = false;  // the alias bar was written "\|"
    std::string_view alias;    // the bar and what follows; empty when none
};
WikilinkParts wikilink_parts(std::string_view match);

// Which lines of a note are fenced code, for analysis and link rewriting. Fed every line in
// order (its line break may stay on it), it answers whether the line opens, closes or lies
// inside a block. At the top level the rule is loose: a line that begins, after white space,
// with three backquotes or three tildes opens or closes a block, whichever marker opened it.
// Inside a quote or callout a block is read as the Markdown reader reads it: it belongs to the
// quote depth of its opening fence, closes at a closing fence of its marker at that depth, and
// otherwise ends with that quote.
class FencedLines {
public:
    bool is_code(std::string_view line);

private:
    bool top_level_ = false;
    std::size_t quote_depth_ = 0;  // of the open block inside a quote; 0 when none is open
    codigo::Cercas quoted_;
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
// optional leading "!" (an embed) belongs to the match but to no group. Read a match's parts
// with `wikilink_parts`, which knows the escaped bar of table rows.
const re2::RE2& wikilink_re();
// Group 1 the link text, 2 the target (no parenthesis, no white space); an optional leading
// "!" (an image) belongs to the match but to no group.
const re2::RE2& mdlink_re();
// Group 1 the start of the line or one white-space character, 2 the tag without its "#".
const re2::RE2& tag_re();

// ---- The open vault
//
// A folder opened as a vault: the table of every visible file and folder under the root, the
// text documents loaded from it, and counters that tell views when something changed. There is
// no file-system watcher: `rescan` walks the folder again, and the vault's own writing
// operations rescan after they change the disk. Everything runs on the UI thread; a rescan
// lists folders and reads files on a few threads of its own, all joined before it returns.
//
// Nothing here ever overwrites text that another program or window wrote: a save writes only
// when the file still holds the bytes last read or written, and otherwise puts the user's text
// into a conflict copy beside the file. New files and copies are created exclusively.

// Notes and other text documents larger than this are listed but never loaded.
inline constexpr std::uint64_t max_doc_bytes = 4 * 1024 * 1024;
// The walk stops listing once the entry table holds this many entries.
inline constexpr std::size_t max_entries = 40'000;

struct Entry {
    platform::FileTime modified = 0;
    platform::FileTime created = 0;  // birth time where the file system keeps one
    std::uint64_t size = 0;          // 0 for folders
    bool is_dir = false;
    bool operator==(const Entry&) const = default;
};

// One loaded text document.
struct Doc {
    std::string text;         // UTF-8, LF line ends, without byte-order mark
    Meta meta;                // always the analysis of `text`
    std::string raw;          // the bytes last read from or written to the file
    std::uint64_t stamp = 0;  // the vault's stamp when the text was last loaded or changed
    std::uint64_t gen = 0;    // given at install: a later document for the path has a greater one
    bool crlf = false;
    bool bom = false;
    bool not_utf8 = false;  // a lossy reading, so read-only: never dirty
    bool dirty = false;     // changes not yet written
};

// A clean document made from file bytes, with `gen` 0 until it is installed.
Doc parse_doc(std::string_view bytes, std::uint64_t stamp);

// The names in an absolute folder as the system spells them, converted to text with invalid
// sequences replaced; nothing is hidden. A folder that cannot be listed gives none.
std::vector<std::string> nomes_no_diretorio(const std::filesystem::path& folder);

struct PathHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view path) const {
        return std::hash<std::string_view>{}(path);
    }
};
using DocMap = std::unordered_map<std::string, Doc, PathHash, std::equal_to<>>;
using EntryMap = std::map<std::string, Entry, std::less<>>;  // byte-wise order of vault paths

// What the vault needs from outside that tests replace: the wall clock (conflict-copy names),
// random numbers (temporary names of atomic writes) and the desktop's recycle bin.
struct Services {
    platform::WallClock clock = platform::system_clock();
    platform::RandomSource random = platform::system_random();
    platform::RecycleBin recycle_bin = platform::system_recycle_bin();
};

// Nothing on success, else the message to show.
using Outcome = std::optional<std::string>;

// The answer to an operation given the vault root or no path at all.
inline constexpr std::string_view empty_path_message =
    "Caminho vazio: escolha um arquivo ou pasta do cofre.";

// A note that links to another one, with the body line of each such link (0 for a link in its
// front matter), in the order of its links.
struct Backlink {
    std::string path;
    std::vector<std::size_t> lines;
    bool operator==(const Backlink&) const = default;
};

// A note whose body names another note without linking it: its first mentioning lines.
struct Mention {
    std::string path;
    std::vector<std::string> lines;  // trimmed
    bool operator==(const Mention&) const = default;
};

// At most this many lines of each mentioning note are kept.
inline constexpr std::size_t max_mention_lines = 5;

// What a rename that took place did to the notes linking to what moved.
struct RenameOutcome {
    std::size_t updated = 0;  // notes whose links were rewritten and saved
    // Notes whose links could not be rewritten, each with its message, in processing order.
    std::vector<std::pair<std::string, std::string>> failures;
};

class Vault {
public:
    // The folder opened as a vault and scanned once. Fails with a not-found error ("pasta não
    // encontrada") when the path is not an existing folder.
    static platform::Result<Vault> open(const std::filesystem::path& folder,
                                        Services services = {});

    // The one-file form for a Markdown file edited alone: the root is the file's folder and the
    // vault holds that file only. With the file's name (its vault path), or a finished message.
    static std::expected<std::pair<Vault, std::string>, std::string> open_arquivo(
        const std::filesystem::path& file, Services services = {});

    // Walks the disk again, replaces the entry table and loads, reloads or drops documents;
    // dirty documents are never replaced. True when the entry table changed.
    bool rescan();

    // Stores `doc` under `path` with a fresh generation, replacing any document there.
    void install(std::string path, Doc doc);

    // The absolute path of a vault path (the root for ""), or the message of `check_rel`.
    std::expected<std::filesystem::path, std::string> rel_to_path(std::string_view path) const;
    // Like `rel_to_path`, and the result must lie inside the vault once links are resolved.
    // Every operation that touches the disk for a vault path goes through it.
    std::expected<std::filesystem::path, std::string> abs(std::string_view path) const;
    static Outcome ensure_inside(const std::filesystem::path& root_canon,
                                 const std::filesystem::path& path);

    // The first vault path in `folder` named `base`, then "base 1", "base 2" and so on (each
    // with "." and the extension unless it is empty) that nothing on disk has taken.
    std::expected<std::string, std::string> available(std::string_view folder,
                                                      std::string_view base,
                                                      std::string_view extension) const;

    std::uint64_t gen(std::string_view path) const;   // 0 when not loaded
    std::string name() const;                         // the root folder's name, or "cofre"
    bool exists(std::string_view path) const;         // in the entry table; false for the root
    bool is_dir(std::string_view path) const;         // true for the root
    std::vector<std::string> markdown_files() const;  // entry-table order

    // ---- Editing and saving

    std::optional<std::string_view> text(std::string_view path) const;
    const Doc* doc(std::string_view path) const;

    // Replaces a document's text in memory and marks it dirty when it differs.
    Outcome set_text(std::string_view path, std::string text);
    // Like `set_text` when the document still has the generation `base_gen` the caller's text
    // was built from; otherwise the text goes to a conflict copy and the document is kept.
    Outcome set_text_based(std::string_view path, std::string text, std::uint64_t base_gen);

    // Writes every dirty document (those whose path satisfies `which`); the messages of the
    // saves that did not end cleanly, one per line.
    Outcome flush();
    Outcome flush_where(const std::function<bool(std::string_view)>& which);
    Outcome flush_one(std::string_view path);

    // A new conflict copy of `path` holding `bytes`, beside it (or in the root); its vault path.
    std::expected<std::string, std::string> write_copy(std::string_view path,
                                                       std::string_view bytes);
    // Records that `bytes` are now what the file at `absolute` holds.
    void mark_saved(std::string_view path, std::string bytes,
                    const std::filesystem::path& absolute);

    bool has_pending() const;
    // In the one-file form: a rescan found the file gone.
    bool arquivo_sumiu() const;

    // ---- Creating, duplicating and deleting

    // A new file with `contents` (missing folders made), never replacing an existing one.
    Outcome create_file(std::string_view path, std::string_view contents);
    // The folder and its missing parents; an existing folder is fine.
    Outcome create_folder(std::string_view path);
    // A copy beside the file under the next free name ("Ideia 1.md"); its vault path.
    std::expected<std::string, std::string> duplicate(std::string_view path);
    // `mode` "vault" moves the item into the vault's ".trash" folder, "permanent" deletes it
    // for good, anything else moves it to the desktop's recycle bin. Unsaved text of the
    // documents concerned is written first; when that does not end cleanly nothing is deleted.
    Outcome remove(std::string_view path, std::string_view mode);

    // ---- Links
    //
    // Read-only queries that give written link targets their meaning. Views cache their
    // answers by the vault's counters; underneath, the path index is rebuilt only when the
    // entry table changes, and each note's lower-cased targets only when its text does.

    // The file `target` names when written in the note `from` (see `PathIndex::resolve`).
    std::optional<std::string> resolve(std::string_view target, std::string_view from) const;
    // Every other Markdown note with a link that resolves to `note`, in path order.
    std::vector<Backlink> backlinks(std::string_view note) const;
    // Every other Markdown note whose body names the stem of `note` outside a wikilink.
    std::vector<Mention> unlinked_mentions(std::string_view note) const;
    // How often each front-matter key occurs across the loaded documents.
    std::map<std::string, std::size_t, std::less<>> all_properties() const;

    // ---- Renaming and moving

    // Renames or moves the file or folder `from` to the full vault path `to`, never replacing
    // anything, and carries loaded documents along. With `update_links`, the links of other
    // notes that named moved files are rewritten and saved one note at a time. A message when
    // nothing was renamed; once the move is made, failures of single notes are only listed.
    std::expected<RenameOutcome, std::string> rename(std::string_view from, std::string_view to,
                                                     bool update_links);

    const std::filesystem::path& root() const { return root_; }
    const std::filesystem::path& root_canon() const { return root_canon_; }
    const std::optional<std::string>& single_file() const { return single_file_; }
    const DocMap& docs() const { return docs_; }
    const EntryMap& entries() const { return entries_; }
    std::uint64_t stamp() const { return stamp_; }
    std::uint64_t version() const { return version_; }
    std::uint64_t last_gen() const { return last_gen_; }

private:
    Vault(std::filesystem::path root, Services services);

    bool rescan_vault();
    bool rescan_single_file();
    // Whether each folder a rescan loads files from lies inside the vault, judged once per
    // folder; keys are views of the paths of the files being loaded.
    using FolderVerdicts = std::unordered_map<std::string_view, bool>;
    bool folder_inside(std::string_view folder, FolderVerdicts& verdicts) const;
    // A file a rescan (re)loads, in the fresh table's order, with the stamp it was given.
    struct PendingLoad {
        const std::string* path = nullptr;
        const Doc* loaded = nullptr;  // the document loaded for the path before, if any
        std::uint64_t stamp = 0;
        bool readable = false;   // a valid path, and then also in a folder inside the vault
        std::optional<Doc> doc;  // the new document, unless the read failed or met the same bytes
    };
    // Reads the readable files (on a few threads when they are many) once their folders are
    // judged, and installs the new documents in order; the number of loads that end with a
    // document for their path.
    std::size_t load_all(std::vector<PendingLoad>& loads);
    std::expected<std::string, std::string> first_free(
        std::string_view folder, std::string_view base, std::string_view extension,
        const std::function<bool(std::string_view)>& also_taken) const;
    std::string conflict_folder(std::string_view path) const;
    std::expected<std::string, std::string> copy_file(const std::filesystem::path& source,
                                                      std::string_view source_path);
    Outcome move_to_vault_trash(std::string_view path, const std::filesystem::path& absolute);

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
    struct NoteTable {
        std::uint64_t table_version = 0;
        std::uint64_t last_gen = 0;
        std::size_t docs = 0;
        std::vector<NoteTargets> notes;
        std::unordered_map<std::string, std::size_t, PathHash, std::equal_to<>> position;
    };
    struct NoteRewrite {
        std::string note;                                          // its path after the move
        std::vector<std::pair<std::string, std::string>> targets;  // as written, new file path
    };
    const PathIndex& path_index() const;
    // The mentioning lines of each note found for the stem last asked about, by the note's
    // generation, as of its text at `stamp`: typing in the note whose mentions are shown
    // changes no other note, so asking again searches nothing.
    struct FoundMentions {
        std::uint64_t stamp = 0;
        std::vector<std::string> lines;
    };
    struct MentionCache {
        std::string stem;
        std::unordered_map<std::uint64_t, FoundMentions> by_gen;
    };
    const NoteTable& note_table() const;
    void text_changed(std::string_view path);
    Outcome rename_clash(std::string_view from, std::string_view to,
                         const std::filesystem::path& target) const;
    std::vector<std::pair<std::string, std::string>> move_list(std::string_view from,
                                                               std::string_view to) const;
    std::vector<NoteRewrite> plan_rewrites(
        const std::vector<std::pair<std::string, std::string>>& moves) const;
    void rewrite_note(const NoteRewrite& rewrite, RenameOutcome& outcome);

    std::filesystem::path root_;
    std::filesystem::path root_canon_;
    std::optional<std::string> single_file_;
    DocMap docs_;
    EntryMap entries_;
    std::uint64_t stamp_ = 0;
    std::uint64_t version_ = 0;
    std::uint64_t last_gen_ = 0;
    Services services_;

    std::uint64_t table_version_ = 0;  // advanced whenever a rescan changes the entry table
    mutable std::optional<PathIndex> path_index_;
    mutable std::uint64_t path_index_version_ = 0;
    mutable std::optional<NoteTable> note_table_;
    mutable MentionCache mention_cache_;
    mutable std::vector<std::string> edited_;  // texts changed since the note table last looked
};

}  // namespace vault
