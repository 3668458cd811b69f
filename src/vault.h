// The vault: a folder of notes opened as a whole. This module reads the notes into an entry
// table and documents, analyses each note, answers link queries, saves with conflict copies,
// and creates, duplicates, deletes and renames files with their links rewritten.
//
// Sections:
//   Paths and names  the read-failure message (the pure path and name functions are in
//                    vault_paths.h, the containment check in vault_root.h)
//   Note analysis    links, properties, headings and tags of a note text; the shared patterns
//   The open vault   the entry table, loaded documents, saving with conflict copies, creating,
//                    duplicating and deleting files, link queries, renaming
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "frontmatter.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/regex.h"
#include "platform/text_change.h"
#include "platform/trash.h"
#include "vault_journal.h"
#include "vault_paths.h"

namespace vault {

// ---- Paths and names

// The message for a failed read of the file shown as `path`.
std::string erro_de_leitura_arquivo(const platform::OsError& error, std::string_view path);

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

// The `Meta` of a whole note text (front matter included). Any text gives one, usually empty
// for a document that is not Markdown. Linear in the length of the text.
Meta analyse(std::string_view note);

// What a document keeps beside its `Meta` so that an edit is analysed by the lines it touches:
// the tags counted, where the body begins, and the fence state at every so many lines
// (vault_internal.h). Made at the first edit of the document.
struct LineAnalysis;

// The shared patterns, each compiled on first use and then kept, unchanged, for the life of
// the process; safe against concurrent first use.

// Group 1 the target, 2 the optional "#heading" part, 3 the optional "|alias" part; an
// optional leading "!" (an embed) belongs to the match but to no group. Read a match's parts
// with `wikilink_parts`, which knows the escaped bar of table rows.
const RE2& wikilink_re();
// Group 1 the link text, 2 the target (no parenthesis, no white space); an optional leading
// "!" (an image) belongs to the match but to no group.
const RE2& mdlink_re();
// Group 1 the start of the line or one white-space character, 2 the tag without its "#".
const RE2& tag_re();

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
inline constexpr std::uint64_t MAX_DOC_BYTES = 4 * 1024 * 1024;
// The walk stops listing once the entry table holds this many entries.
inline constexpr std::size_t MAX_ENTRIES = 40'000;

struct Entry {
    platform::FileTime modified = 0;
    platform::FileTime created = 0;  // birth time where the file system keeps one
    std::uint64_t size = 0;          // 0 for folders
    bool is_dir = false;
    bool operator==(const Entry&) const = default;
};

// What the table keeps of a file or folder the system describes.
Entry entry_of(const platform::FileInfo& info);

// One loaded text document.
struct Doc {
    std::string text;  // UTF-8, LF line ends, without byte-order mark
    Meta meta;         // always the analysis of `text`
    // How `text` differs from the text the document had at stamp `change->before`: its last
    // edit, none while it has not been edited since it was loaded.
    std::optional<platform::TextChange> change;
    std::shared_ptr<LineAnalysis> lines;  // none until the first edit
    // The bytes last read from or written to the file, when they are not `text` itself: most
    // notes are valid UTF-8 with line feeds and no byte-order mark, and until they are edited
    // their text stands for their bytes rather than being kept twice.
    std::optional<std::string> raw_apart;
    std::uint64_t stamp = 0;  // the vault's stamp when the text was last loaded or changed
    std::uint64_t gen = 0;    // given at install: a later document for the path has a greater one
    bool crlf = false;
    bool bom = false;
    bool not_utf8 = false;  // a lossy reading, so read-only: never dirty
    bool dirty = false;     // changes not yet written

    // The bytes last read from or written to the file.
    std::string_view raw() const { return raw_apart ? std::string_view(*raw_apart) : text; }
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

// Why the last load of a listed file of a loaded kind left it without a document.
struct LoadFailure {
    enum class Cause : std::uint8_t {
        NameRefused,  // the path is no valid vault path (`check_rel`)
        Outside,      // its folder no longer lies inside the vault
        TooLarge,     // it grew past `MAX_DOC_BYTES` since it was listed
        Unreadable,   // the read failed with `error`
    };
    Cause cause = Cause::Unreadable;
    platform::OsError error;
};

// What the vault needs from outside that tests replace: the wall clock (conflict-copy names),
// random numbers (temporary names of atomic writes) and the desktop's recycle bin.
struct Services {
    platform::WallClock clock = platform::system_clock();
    platform::RandomSource random = platform::system_random();
    platform::RecycleBin recycle_bin = platform::system_recycle_bin();
};

// Nothing on success, else the message to show.
using Outcome = std::optional<std::string>;

// A stretch of a document's text replaced, as the editor that made the edit knows it.
struct Splice {
    std::uint64_t stamp = 0;    // the document's stamp the edit was made to
    std::size_t start = 0;      // the first byte replaced
    std::size_t removed = 0;    // bytes replaced
    std::string_view inserted;  // what replaces them
};

// The answer to an operation given the vault root or no path at all.
inline constexpr std::string_view EMPTY_PATH_MESSAGE =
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
inline constexpr std::size_t MAX_MENTION_LINES = 5;

// What a rename that took place did to the notes linking to what moved.
struct RenameOutcome {
    std::size_t updated = 0;  // notes whose links were rewritten and saved
    // Notes whose links could not be rewritten, each with its message, in processing order.
    std::vector<std::pair<std::string, std::string>> failures;
};

// Where a deleted item goes: the desktop's recycle bin, the vault's ".trash" folder, or nowhere.
enum class Exclusao : std::uint8_t { LixeiraDoSistema, LixeiraDoCofre, Permanente };
// The destination the preference `delete_mode` names: "vault" the vault's ".trash", "permanent"
// for good, any other value the desktop's recycle bin.
Exclusao exclusao_da_preferencia(std::string_view modo);

// The files of an entry table arranged for link resolution (vault_internal.h).
class PathIndex;

class Vault {
public:
    Vault(Vault&&) noexcept;
    Vault& operator=(Vault&&) noexcept;
    ~Vault();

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

    // Replaces a document's text in memory and marks it dirty when it differs. Either form
    // analyses again only the lines the edit touched (and those whose fenced code it opened or
    // closed), or the whole text when it reached into the front matter's bounds.
    Outcome set_text(std::string_view path, std::string text);
    // The same, the new text made in place from the document's: without a copy of the text or a
    // comparison. Refused, with nothing changed, when the document is no longer at the stamp the
    // splice was made to or the stretch does not lie in its text.
    Outcome set_text(std::string_view path, const Splice& splice);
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
    // Moves a document's unsaved text into a new conflict copy (as `write_copy`) and lets the
    // document go: the way out for a text whose own file can no longer be written. The copy's
    // vault path; on failure the document stays as it was.
    std::expected<std::string, std::string> pending_to_copy(std::string_view path);
    // Records that `bytes` are now what the file at `absolute` holds.
    void mark_saved(std::string_view path, std::string bytes,
                    const std::filesystem::path& absolute);

    bool has_pending() const;
    // In the one-file form: a rescan found the file gone.
    bool arquivo_sumiu() const;
    // Why a listed file of a loaded kind, at most 4 MiB by its listing, has no document: as the
    // last rescan found it, or nothing when its last load met no failure.
    const LoadFailure* load_failure(std::string_view path) const;

    // ---- Creating, duplicating and deleting

    // A new file with `contents` (missing folders made), never replacing an existing one.
    Outcome create_file(std::string_view path, std::string_view contents);
    // The folder and its missing parents; an existing folder is fine.
    Outcome create_folder(std::string_view path);
    // A copy beside the file under the next free name ("Ideia 1.md"); its vault path.
    std::expected<std::string, std::string> duplicate(std::string_view path);
    // The item goes where `destino` says. Unsaved text of the documents concerned is written
    // first; when that does not end cleanly nothing is deleted.
    Outcome remove(std::string_view path, Exclusao destino);

    // ---- Links
    //
    // Read-only queries that give written link targets their meaning. Views cache their
    // answers by the vault's counters; underneath, the path index is rebuilt only when the
    // entry table changes, and each note's lower-cased targets only when its text does.

    // The file that `target` names when written in the note `from`: first an exact match of
    // the target or the target with ".md", at the top or in the note's folder; else a match of
    // a whole path or a path's ending, ignoring letter case, preferring the note's folder, then
    // the shorter path, then the earlier one. A target left empty once trimmed of white space
    // and leading slashes names `from` itself.
    std::optional<std::string> resolve(std::string_view target, std::string_view from) const;
    // Every other Markdown note with a link that resolves to `note`, in path order.
    std::vector<Backlink> backlinks(std::string_view note) const;
    // Every other Markdown note whose body names the stem of `note` outside a wikilink.
    std::vector<Mention> unlinked_mentions(std::string_view note) const;
    // What `backlinks` and `unlinked_mentions` find in the one note `source`: nothing when it is
    // `note` itself or no loaded Markdown note of the entry table.
    std::vector<std::size_t> lines_linking(std::string_view source, std::string_view note) const;
    std::vector<std::string> lines_mentioning(std::string_view source, std::string_view note) const;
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
    // Moves on any change of the entry table, a file's times changed in place included, and is
    // never the same for two vaults: what is worked out from the table (the file tree's rows)
    // is kept by it.
    std::uint64_t entries_version() const { return entries_version_; }
    // Every change of the entry table and of the loaded documents since the vault was opened.
    const Journal& journal() const { return journal_; }
    // Lines analysed again by edits since the vault was opened.
    std::size_t lines_analysed() const { return lines_analysed_; }

private:
    Vault(std::filesystem::path root, Services services);

    // At the vault's opening the walk also removes what saves cut short left behind.
    enum class StaleTemporaries : std::uint8_t { Keep, Remove };
    bool rescan(StaleTemporaries temporaries);
    bool rescan_vault(StaleTemporaries temporaries);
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
        std::optional<LoadFailure> failure;
    };
    // The failures of this rescan's loads recorded, and those of files gone from the table or
    // loaded since dropped.
    void record_failures(const std::vector<PendingLoad>& loads);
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

    // The link queries' caches and what they hold, kept apart with the queries themselves:
    // the path index, rebuilt only when the entry table changes, each note's lower-cased
    // targets, and the mentions last found.
    struct LinkCache;
    struct NoteTable;
    struct NoteRewrite;
    LinkCache& link_cache() const;
    const PathIndex& path_index() const;
    const Doc* source_of(std::string_view source, std::string_view note) const;
    const NoteTable& note_table() const;
    void text_changed(std::string_view path);
    // The document's text made the new one by `apply`, which makes the edit `change` (stamps
    // aside), and its analysis brought up to date; then everything a change of text moves.
    template <class Apply>
    void change_text(std::string_view path, Doc& doc, platform::TextChange change, Apply&& apply);
    Outcome rename_clash(std::string_view from, std::string_view to,
                         const std::filesystem::path& target) const;
    std::vector<std::pair<std::string, std::string>> move_list(std::string_view from,
                                                               std::string_view to) const;
    std::vector<NoteRewrite> plan_rewrites(
        const std::vector<std::pair<std::string, std::string>>& moves) const;
    void rewrite_note(const NoteRewrite& rewrite, RenameOutcome& outcome);
    // Every change of a document's dirty flag and every document dropped or replaced goes
    // through these, so that `has_pending` needs no walk of the documents.
    void set_dirty(Doc& doc, bool dirty);
    void forget_doc(const Doc& doc);

    std::filesystem::path root_;
    std::filesystem::path root_canon_;
    std::optional<std::string> single_file_;
    DocMap docs_;
    EntryMap entries_;
    std::unordered_map<std::string, LoadFailure, PathHash, std::equal_to<>> load_failures_;
    std::uint64_t stamp_ = 0;
    std::uint64_t version_ = 0;
    std::uint64_t last_gen_ = 0;
    std::size_t dirty_docs_ = 0;  // documents with changes not yet written
    std::size_t lines_analysed_ = 0;
    Services services_;

    std::uint64_t table_version_ = 0;  // advanced whenever a rescan changes the entry table
    std::uint64_t entries_version_ = 0;
    void entries_changed();
    mutable std::unique_ptr<LinkCache> link_cache_;  // made on first need
    Journal journal_;
    // A loaded document let go, with its entry in the journal.
    void drop_doc(DocMap::iterator doc);
};

}  // namespace vault
