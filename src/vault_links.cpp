// Links of the vault: resolution of written targets, mentions of a note in other notes, and the
// rewriting of links when the file they name moves.
#include <fmt/format.h>

#include <string.h>

#include <algorithm>
#include <span>
#include <unordered_set>

#include "platform/ascii.h"
#include "platform/regex.h"
#include "platform/unicode.h"
#include "vault_internal.h"

// Index
// [SECTION] Resolution
// [SECTION] Mentions
// [SECTION] Rewriting
// [SECTION] Queries of the open vault
// [SECTION] Renaming and moving

namespace vault {

namespace ascii = platform::ascii;
namespace uc = platform::unicode;

namespace {

// Full lower-casing; nearly every path and target is ASCII, which needs no case tables.
std::string lower(std::string_view text) {
    // Lower-casing beyond ASCII can change the byte length, so offsets into the result need not
    // fit `text`. Callers compare lower-cased text only with lower-cased text.
    return ascii::is_ascii(text) ? ascii::lowered(text) : uc::to_lower(text);
}

// The two ways of splitting text into lines here keep different things: mentions look at the
// line without its line feed, rewriting copies every byte through.
template <class Visit>
void for_each_line(std::string_view text, bool keep_line_feed, Visit&& visit) {
    // An empty text has no lines, and a final line feed starts no further one: "a\nb" and "a\nb\n"
    // both give two lines.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view line = text.substr(0, length);
        text.remove_prefix(length);
        if (!keep_line_feed && line.ends_with('\n')) line.remove_suffix(1);
        // The visitor stops the walk by answering false; `MentionFinder::lines` does so at its
        // limit, while rewriting must answer true or the rest of the text would be lost.
        if (!visit(line)) return;
    }
}

// glibc's search beats `std::string::find` when the needle's first letter is common.
bool contains(std::string_view haystack, std::string_view needle) {
    // An empty needle counts as found, so an empty stem rules out no target and leaves the
    // decision to resolution.
    return ::memmem(haystack.data(), haystack.size(), needle.data(), needle.size()) != nullptr;
}

std::string_view view(const re2::StringPiece& piece) {
    return std::string_view(piece.data(), piece.size());
}

}  // namespace

// [SECTION] Resolution

PathIndex::PathIndex(std::vector<std::string> files) {
    // Each file's ordinal is its position in `files_`, so the ascending input order is what lets
    // `ignoring_case` compare ordinals in place of paths.
    files_.reserve(files.size());
    by_path_.reserve(files.size());
    for (std::string& path : files) {
        const auto ordinal = static_cast<std::uint32_t>(files_.size());
        std::string lowered = lower(path);
        // "Notes/Ideas.md" is listed under "ideas.md". Both maps take their own copies of the text
        // here, which has to happen before `path` and `lowered` are moved into `files_`.
        by_lowered_name_[std::string(file_name(lowered))].push_back(ordinal);
        by_path_.emplace(path, ordinal);
        files_.push_back({std::move(path), std::move(lowered)});
    }
}

// Tries the spelling as written across the whole vault before any other letter case, so an exact
// match wins even over a differently cased file in the note's own folder. The result views a path
// in `files_` or `from` itself, not the local `t`.
std::optional<std::string_view> PathIndex::resolve(std::string_view target,
                                                   std::string_view from) const {
    std::string_view trimmed = uc::trim(target);
    while (trimmed.starts_with('/')) trimmed.remove_prefix(1);
    // A target with nothing left after trimming names the note it is written in, whether or not
    // `from` is a file of the index.
    if (trimmed.empty()) return from;
    std::string t(trimmed);
    std::replace(t.begin(), t.end(), '\\', '/');
    const std::string_view folder = parent(from);
    if (auto found = exact(t, folder)) return found;
    return ignoring_case(t, folder);
}

// Looks up at most four paths, the vault root before the note's folder. For "plan" written in
// "a/b.md" they are "plan", "plan.md", "a/plan" and "a/plan.md", and the first that exists wins.
std::optional<std::string_view> PathIndex::exact(std::string_view t,
                                                 std::string_view folder) const {
    std::string candidate;
    const auto lookup = [&]() -> std::optional<std::string_view> {
        const auto found = by_path_.find(candidate);
        if (found == by_path_.end()) return std::nullopt;
        return files_[found->second].path;
    };
    // The name as written goes before the one with ".md" added, so a file without an extension
    // hides a note of the same name in that folder.
    const auto in = [&](std::string_view prefix) -> std::optional<std::string_view> {
        candidate.assign(prefix).append(t);
        if (auto found = lookup()) return found;
        candidate.append(".md");
        return lookup();
    };
    if (auto found = in("")) return found;
    // A note at the root has no second place to look; going on would only prefix the target with a
    // slash.
    if (folder.empty()) return std::nullopt;
    return in(std::string(folder) + "/");
}

// Finds files whose path ends in the target on a folder boundary, in any letter case. Only files
// that share the last component are compared, so the cost follows the number of namesakes and not
// the size of the vault.
std::optional<std::string_view> PathIndex::ignoring_case(std::string_view t,
                                                         std::string_view folder) const {
    std::optional<std::uint32_t> best;
    // Preference: in the note's folder, then shorter, then earlier in path order.
    const auto better = [&](std::uint32_t a, std::uint32_t b) {
        // Ordinals are distinct, so two candidates never tie and the winner does not depend on the
        // order in which they are considered.
        const bool a_in = parent(files_[a].path) == folder;
        const bool b_in = parent(files_[b].path) == folder;
        if (a_in != b_in) return a_in;
        if (files_[a].path.size() != files_[b].path.size()) {
            return files_[a].path.size() < files_[b].path.size();
        }
        return a < b;
    };
    const auto consider = [&](const std::string& wanted) {
        const auto named = by_lowered_name_.find(file_name(wanted));
        if (named == by_lowered_name_.end()) return;
        for (const std::uint32_t ordinal : named->second) {
            // The byte before the suffix must be a slash. For "b/plan.md" (9 bytes), "a/b/plan.md"
            // (11) has one at index 1 and matches, while "ab/plan.md" (10) has "a" at index 0 and
            // does not.
            const std::string& lowered = files_[ordinal].lowered;
            const bool matches =
                lowered == wanted || (lowered.size() > wanted.size() && lowered.ends_with(wanted) &&
                                      lowered[lowered.size() - wanted.size() - 1] == '/');
            if (matches && (!best || better(ordinal, *best))) best = ordinal;
        }
    };
    // Unlike in `exact`, both spellings compete for the same `best`: a "plan.md" in the note's
    // folder beats a "plan" elsewhere, although the latter is tried first.
    consider(lower(t));
    consider(lower(std::string(t) + ".md"));
    if (!best) return std::nullopt;
    return files_[*best].path;
}

// [SECTION] Mentions

MentionFinder::MentionFinder(std::string_view stem) {
    // Returning early leaves `pattern_` null, which `lines` reads as nothing to find.
    if (uc::count_chars(stem) < 2) return;
    // The doubled braces are `fmt` escapes for single ones. RE2 has no lookaround, so the
    // neighbouring character is matched as part of the mention; that does no harm, as only the
    // presence of a match is asked for. For the stem "Ana", "(Ana)" matches and "Anabela" does
    // not.
    const std::string pattern = fmt::format(R"((?i)(^|[^\p{{L}}\p{{N}}]){}($|[^\p{{L}}\p{{N}}]))",
                                            platform::regex::quote(stem));
    auto compiled = std::make_unique<re2::RE2>(pattern, re2::RE2::Quiet);
    if (!compiled->ok()) return;
    pattern_ = std::move(compiled);
    // With the stem "foo bar", the line "foo[[x]]bar" matches only once its wikilink has become a
    // space, so a search of the raw body would miss it.
    body_search_decides_ = stem.find(' ') == std::string_view::npos;
}

std::vector<std::string> MentionFinder::lines(std::string_view body, std::size_t limit) const {
    std::vector<std::string> found;
    if (!pattern_ || limit == 0) return found;
    // A line feed is neither letter nor number, so a mention on any line also matches here.
    if (body_search_decides_ && !re2::RE2::PartialMatch(body, *pattern_)) return found;
    std::string without_wikilinks;
    for_each_line(body, false, [&](std::string_view line) {
        std::string_view visible = line;
        // Only a line that may hold a wikilink pays for a copy; others are searched in place.
        if (line.find("[[") != std::string_view::npos) {
            without_wikilinks.clear();
            std::size_t copied = 0;
            platform::regex::for_each_whole_match(wikilink_re(), line, [&](std::string_view match) {
                const auto offset = static_cast<std::size_t>(match.data() - line.data());
                // The space stands in for the link so that the text around it does not join up:
                // "Ma[[x]]ria" becomes "Ma ria" and is no mention of "Maria".
                without_wikilinks.append(line.substr(copied, offset - copied)).push_back(' ');
                copied = offset + match.size();
            });
            without_wikilinks.append(line.substr(copied));
            visible = without_wikilinks;
        }
        // The search reads the text without wikilinks, but the line reported is the original one.
        // A line counts once, however many mentions it holds.
        if (re2::RE2::PartialMatch(visible, *pattern_)) found.emplace_back(uc::trim(line));
        return found.size() < limit;
    });
    return found;
}

// [SECTION] Rewriting

namespace {

// `replace(groups, out)` appends the replacement of one match and answers true, or answers
// false to keep the match as written.
template <class Replace>
void rewrite_segment(std::string_view segment, const re2::RE2& pattern, Replace& replace,
                     Rewritten& result) {
    // `copied` marks how much of the segment has reached the output. Each match first brings over
    // the text before it, and the tail follows at the end, so all that is not replaced comes
    // through byte for byte.
    std::size_t copied = 0;
    platform::regex::for_each_match(
        pattern, segment, [&](std::span<const re2::StringPiece> groups) {
            const auto offset = static_cast<std::size_t>(groups[0].data() - segment.data());
            result.text.append(segment.substr(copied, offset - copied));
            copied = offset + groups[0].size();
            // A `replace` that answers false must have appended nothing, since the match is then
            // written out as it was.
            if (replace(groups, result.text)) {
                ++result.replaced;
            } else {
                result.text.append(view(groups[0]));
            }
        });
    result.text.append(segment.substr(copied));
}

// Segments between backquotes alternate between text and inline code; the last segment of a
// line with an odd number of backquotes is an unclosed span and counts as text.
template <class Replace>
void rewrite_line(std::string_view line, std::string_view needle, const re2::RE2& pattern,
                  Replace& replace, Rewritten& result) {
    // A line without the needle cannot hold a link of this kind and is copied without being split
    // or matched.
    if (line.find(needle) == std::string_view::npos) {
        result.text.append(line);
        return;
    }
    const auto backquotes = static_cast<std::size_t>(std::count(line.begin(), line.end(), '`'));
    std::size_t index = 0;
    for (std::size_t start = 0;; ++index) {
        const std::size_t end = std::min(line.find('`', start), line.size());
        const std::string_view segment = line.substr(start, end - start);
        // Odd segments are code, except the last one when the backquotes are odd in number. In "a
        // `b` c ` [[d]]" there are three: segment 1 is code, while segment 3 equals the count and
        // so is text, and its link can be rewritten.
        const bool code = index % 2 == 1 && !(backquotes % 2 == 1 && index == backquotes);
        if (code || segment.find(needle) == std::string_view::npos) {
            result.text.append(segment);
        } else {
            rewrite_segment(segment, pattern, replace, result);
        }
        // The last segment runs to the end of the line. When the line ends in a backquote that
        // segment is empty, and the loop still reaches this exit after putting the backquote back.
        if (end == line.size()) break;
        result.text.push_back('`');
        start = end + 1;
    }
}

// Shared by both kinds of link, which differ only in needle, pattern and `replace`. The needle
// must be text that each match of the pattern contains, or links would be passed over.
template <class Replace>
Rewritten rewrite_outside_code(std::string_view text, std::string_view needle,
                               const re2::RE2& pattern, Replace&& replace) {
    Rewritten result;
    result.text.reserve(text.size());
    FencedLines fences;
    for_each_line(text, true, [&](std::string_view line) {
        // The fence state builds up from line to line, so each line has to go through `is_code`,
        // even one without a link.
        if (fences.is_code(line)) {
            result.text.append(line);
        } else {
            rewrite_line(line, needle, pattern, replace, result);
        }
        return true;
    });
    return result;
}

}  // namespace

Rewritten rewrite_wikilinks(std::string_view text, std::string_view old_target,
                            std::string_view new_target) {
    // Wikilink targets are compared as written, so a text that lacks the old target holds no link
    // to rewrite. `rewrite_markdown_links` cannot take this shortcut, because its targets may be
    // percent-encoded.
    if (text.find(old_target) == std::string_view::npos) return {std::string(text), 0};
    return rewrite_outside_code(text, "[[", wikilink_re(),
                                [&](std::span<const re2::StringPiece> groups, std::string& out) {
                                    const WikilinkParts parts = wikilink_parts(view(groups[0]));
                                    if (uc::trim(parts.target) != old_target) return false;
                                    if (parts.embed) out.push_back('!');
                                    // The heading and alias bring their own "#" and "|", so
                                    // nothing is added between the parts: with the new target
                                    // "New", "![[Old#Part|x]]" becomes "![[New#Part|x]]".
                                    out.append("[[").append(new_target).append(parts.heading);
                                    // A table row keeps its cells only with the bar escaped.
                                    if (parts.escaped_bar) out.push_back('\\');
                                    out.append(parts.alias).append("]]");
                                    return true;
                                });
}

Rewritten rewrite_markdown_links(std::string_view text, std::string_view old_target,
                                 std::string_view new_path) {
    const std::string escaped = escape_markdown_target(new_path);
    return rewrite_outside_code(
        text, "](", mdlink_re(), [&](std::span<const re2::StringPiece> groups, std::string& out) {
            const std::string_view target = view(groups[2]);
            // Without a "#" this is the length of the target, which makes the fragment appended
            // below empty.
            const std::size_t hash = std::min(target.find('#'), target.size());
            // The fragment is cut off before decoding, so an encoded "%23" stays part of the file
            // name. For the old target "a b.md" and the new path "c.md", "a%20b.md#top" becomes
            // "c.md#top".
            if (percent_decode(target.substr(0, hash)) != old_target) return false;
            if (view(groups[0]).starts_with('!')) out.push_back('!');
            out.append("[").append(view(groups[1])).append("](").append(escaped);
            out.append(target.substr(hash)).append(")");
            return true;
        });
}

// [SECTION] Queries of the open vault

Vault::Vault(Vault&&) noexcept = default;
// The move operations and the destructor are defaulted here, where `LinkCache` is a complete type,
// because destroying the cache that `link_cache_` owns requires that.
Vault& Vault::operator=(Vault&&) noexcept = default;
Vault::~Vault() = default;

// Made on first use, from const queries too. Those queries therefore write to state shared by the
// whole vault, and nothing here locks it.
Vault::LinkCache& Vault::link_cache() const {
    if (!link_cache_) link_cache_ = std::make_unique<LinkCache>();
    return *link_cache_;
}

// A rebuild replaces the index, so references to it and views of its paths must not be kept across
// a change of the entry table.
const PathIndex& Vault::path_index() const {
    LinkCache& cache = link_cache();
    if (!cache.path_index || cache.path_index_version != table_version_) {
        std::vector<std::string> files;
        for (const auto& [path, entry] : entries_) {
            if (!entry.is_dir) files.push_back(path);
        }
        cache.path_index.emplace(std::move(files));
        cache.path_index_version = table_version_;
    }
    return *cache.path_index;
}

namespace {

// Gives each link one entry in `ends`, even for an empty target, so that `ends[i]` belongs to
// `links[i]`. The targets "A" and "bc" give "a\nbc\n" with the ends 1 and 4, the line feeds left
// out.
template <class Record>
void fill_targets(Record& record, const Doc& doc) {
    record.gen = doc.gen;
    record.stamp = doc.stamp;
    record.joined.clear();
    record.ends.clear();
    for (const Link& link : doc.meta.links) {
        record.joined.append(lower(link.target));
        record.ends.push_back(record.joined.size());
        record.joined.push_back('\n');
    }
}

}  // namespace

// A document's text changes in place only through `set_text`, which reports it here; every
// other change of the documents installs, drops or renames one, which the table's key sees.
void Vault::text_changed(std::string_view path) {
    // While there is no table there is nothing to bring up to date: the next one built reads the
    // texts as they then are.
    if (!link_cache_ || !link_cache_->note_table) return;
    std::vector<std::string>& edited = link_cache_->edited;
    // Bounds the list when edits pile up with no query between them. With 100 notes the limit is
    // 66 entries; the next change drops the table, and the following query builds it anew.
    if (edited.size() >= link_cache_->note_table->notes.size() / 2 + 16) {
        link_cache_->note_table.reset();
        edited.clear();
        return;
    }
    // A run of edits to one note leaves a single entry. Notes edited in turn may be listed several
    // times, which only repeats a refill.
    if (edited.empty() || edited.back() != path) edited.emplace_back(path);
}

const Vault::NoteTable& Vault::note_table() const {
    LinkCache& cache = link_cache();
    // The three keys together notice a changed entry table, a newly installed document and a
    // dropped one. Edits in place alter none of them, which is why `edited` exists.
    if (!cache.note_table || cache.note_table->table_version != table_version_ ||
        cache.note_table->last_gen != last_gen_ || cache.note_table->docs != docs_.size()) {
        NoteTable table{table_version_, last_gen_, docs_.size(), {}, {}};
        for (const auto& [path, entry] : entries_) {
            if (entry.is_dir || !extension_is(path, "md")) continue;
            const auto doc = docs_.find(path);
            if (doc == docs_.end()) continue;
            // The position is taken before the record is appended, while the size still equals the
            // index it will get.
            table.position.emplace(path, table.notes.size());
            fill_targets(table.notes.emplace_back(NoteTargets{path, 0, 0, {}, {}}), doc->second);
        }
        cache.note_table = std::move(table);
        // The new table has just read the current texts, so edits noted earlier are already in it.
        cache.edited.clear();
    }
    for (const std::string& path : cache.edited) {
        const auto position = cache.note_table->position.find(path);
        const auto doc = docs_.find(path);
        // An edited document may have no record here, as when it is not Markdown; it is then
        // skipped.
        if (position != cache.note_table->position.end() && doc != docs_.end()) {
            fill_targets(cache.note_table->notes[position->second], doc->second);
        }
    }
    cache.edited.clear();
    return *cache.note_table;
}

// Copied out, since the view may point into an index that a later query replaces.
std::optional<std::string> Vault::resolve(std::string_view target, std::string_view from) const {
    const auto found = path_index().resolve(target, from);
    if (!found) return std::nullopt;
    return std::string(*found);
}

namespace {

// The lines of `record`'s note whose links name `note`; `wanted` is the note's lower-cased stem.
std::vector<std::size_t> linking_lines(const NoteTargets& record, const Doc& doc,
                                       std::string_view note, std::string_view wanted,
                                       const PathIndex& index) {
    // `record` must have been filled from `doc` as it stands, because the loop pairs `ends` with
    // the document's links by position.
    std::vector<std::size_t> lines;
    // Only a target that holds the note's stem can name it; most are never resolved.
    if (record.path == note || !contains(record.joined, wanted)) return lines;
    const std::vector<Link>& links = doc.meta.links;
    std::size_t start = 0;
    // `start` steps over the line feed after each target. The stem is looked for again target by
    // target, so that only those holding it are resolved.
    for (std::size_t i = 0; i < links.size(); ++i) {
        const std::string_view target(record.joined.data() + start, record.ends[i] - start);
        start = record.ends[i] + 1;
        // Resolution gets the target as written, not the lower-cased copy, since exact spelling
        // takes precedence there. A line with two links to the note is listed twice.
        if (contains(target, wanted) && index.resolve(links[i].target, record.path) == note) {
            lines.push_back(links[i].line);
        }
    }
    return lines;
}

}  // namespace

// Goes through the notes in path order and resolves again only those whose stamp differs from the
// cached one, so after an edit to one note the others are answered from `by_gen`.
std::vector<Backlink> Vault::backlinks(std::string_view note) const {
    const std::string wanted = lower(stem(note));
    const PathIndex& index = path_index();
    const NoteTable& table = note_table();
    BacklinkCache& cache = link_cache().backlinks;
    // Results of generations that have left the table stay in `by_gen` until it holds more than
    // twice as many entries as there are notes; then all are dropped and found again.
    if (cache.note != note || cache.table_version != table_version_ ||
        cache.by_gen.size() > 2 * table.notes.size()) {
        cache = BacklinkCache{std::string(note), table_version_, {}};
    }
    std::vector<Backlink> found;
    for (const NoteTargets& record : table.notes) {
        // `fresh` is checked along with the stamp because a new entry starts at stamp 0 with no
        // lines, which must not pass for an answer.
        auto [cached, fresh] = cache.by_gen.try_emplace(record.gen);
        if (fresh || cached->second.stamp != record.stamp) {
            const Doc* doc = this->doc(record.path);
            if (!doc) {
                // The entry just added holds no result, so it is taken out again rather than left
                // to be read as a note without links.
                cache.by_gen.erase(cached);
                continue;
            }
            // A text changed behind the table's back is read afresh rather than trusted, and
            // not kept.
            if (record.gen != doc->gen || record.stamp != doc->stamp) {
                NoteTargets afresh{record.path, 0, 0, {}, {}};
                fill_targets(afresh, *doc);
                cache.by_gen.erase(cached);
                auto lines = linking_lines(afresh, *doc, note, wanted, index);
                if (!lines.empty()) found.push_back({record.path, std::move(lines)});
                continue;
            }
            cached->second = {record.stamp, linking_lines(record, *doc, note, wanted, index)};
        }
        if (!cached->second.lines.empty()) found.push_back({record.path, cached->second.lines});
    }
    return found;
}

// Works like `backlinks`, but needs no table version in its key: whether a line mentions the stem
// depends only on that line's text, not on which files exist.
std::vector<Mention> Vault::unlinked_mentions(std::string_view note) const {
    const std::string_view wanted = stem(note);
    const NoteTable& table = note_table();
    MentionCache& mentions = link_cache().mentions;
    // The key is the stem and not the path, so "a/Plan.md" and "b/Plan.md" share results. The note
    // asked about is skipped in the loop, before the cache is consulted.
    if (mentions.stem != wanted || mentions.by_gen.size() > 2 * table.notes.size()) {
        mentions = MentionCache{std::string(wanted), std::nullopt, {}};
    }
    std::vector<Mention> found;
    for (const NoteTargets& record : table.notes) {
        if (record.path == note) continue;
        auto [cached, fresh] = mentions.by_gen.try_emplace(record.gen);
        if (fresh || cached->second.stamp != record.stamp) {
            const Doc* doc = this->doc(record.path);
            if (!doc) continue;
            // Compiling the pattern costs more than searching the one note typed in.
            if (!mentions.finder) mentions.finder.emplace(wanted);
            // Front matter is left out, so a name that stands only among the properties is no
            // mention.
            const std::string_view body = frontmatter::split(doc->text).body;
            // An empty result is kept as well, which spares notes without mentions a new search.
            cached->second = {record.stamp, mentions.finder->lines(body, MAX_MENTION_LINES)};
        }
        if (!cached->second.lines.empty()) found.push_back({record.path, cached->second.lines});
    }
    return found;
}

// A source either query looks in: a loaded Markdown note of the entry table other than `note`.
const Doc* Vault::source_of(std::string_view source, std::string_view note) const {
    // The same filter as in `note_table`, so that the queries about one source agree with those
    // over the whole vault on which notes count.
    if (source == note || !extension_is(source, "md")) return nullptr;
    const auto entry = entries_.find(source);
    if (entry == entries_.end() || entry->second.is_dir) return nullptr;
    return doc(source);
}

std::vector<std::size_t> Vault::lines_linking(std::string_view source,
                                              std::string_view note) const {
    const Doc* doc = source_of(source, note);
    if (!doc) return {};
    // Built from the document as it is now and then thrown away; the backlink cache is neither
    // read nor changed.
    NoteTargets record{std::string(source), 0, 0, {}, {}};
    fill_targets(record, *doc);
    return linking_lines(record, *doc, note, lower(stem(note)), path_index());
}

std::vector<std::string> Vault::lines_mentioning(std::string_view source,
                                                 std::string_view note) const {
    const Doc* doc = source_of(source, note);
    if (!doc) return {};
    MentionCache& mentions = link_cache().mentions;
    const std::string_view wanted = stem(note);
    // Shares the compiled pattern with `unlinked_mentions`. Asking for another stem drops that
    // query's cached lines, as they belong to the old stem; the lines found here are not cached.
    if (mentions.stem != wanted) mentions = MentionCache{std::string(wanted), std::nullopt, {}};
    if (!mentions.finder) mentions.finder.emplace(wanted);
    return mentions.finder->lines(frontmatter::split(doc->text).body, MAX_MENTION_LINES);
}

std::map<std::string, std::size_t, std::less<>> Vault::all_properties() const {
    std::map<std::string, std::size_t, std::less<>> counts;
    for (const auto& [path, doc] : docs_) {
        for (const auto& [key, value] : doc.meta.props) {
            // A new key starts at 0 and is counted just below, so a property found in two
            // documents ends at 2.
            auto [found, fresh] = counts.try_emplace(key, 0);
            ++found->second;
        }
    }
    return counts;
}

// [SECTION] Renaming and moving

namespace {

constexpr std::string_view NOT_UTF8_MESSAGE = "o arquivo não é UTF-8 e não pode ser editado";

// The target a rewritten wikilink gets: the bare name when it still finds the file from the
// note and the link was not written with a folder, else the vault path; without ".md" either
// way.
std::string new_wikilink_target(const Vault& vault, std::string_view old_target,
                                std::string_view new_path, std::string_view note) {
    std::string_view without_md = new_path;
    if (without_md.size() > 2 && without_md.ends_with(".md")) without_md.remove_suffix(3);
    const std::string_view name = file_name(without_md);
    // Resolves against the table as rescanned after the move. For a file now at "work/Plan.md" the
    // link becomes "Plan", unless a "Plan.md" at the root is found first; then it becomes
    // "work/Plan".
    if (old_target.find('/') == std::string_view::npos && vault.resolve(name, note) == new_path) {
        return std::string(name);
    }
    return std::string(without_md);
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
    // Device and inode together identify a file. If either name cannot be examined the answer is
    // false, and no replacing rename follows.
    const auto first = platform::lstat(a);
    const auto second = platform::lstat(b);
    return first && second && first->device == second->device && first->inode == second->inode;
}

// Where names ignore letter case the new spelling already names the item itself, and only a
// plain rename can change the case; it is made only while that name still finds the same file,
// so nothing that appeared there meanwhile is replaced.
platform::Status move_without_replacing(const std::filesystem::path& from,
                                        const std::filesystem::path& to, bool case_only) {
    auto moved = platform::rename_noreplace(from, to);
    if (!moved && case_only && moved.error().kind == platform::ErrorKind::AlreadyExists &&
        same_file(from, to)) {
        return platform::rename_over(from, to);
    }
    return moved;
}

}  // namespace

// Refusals come first, then the saving of pending edits, the plan, the move on disk, the new keys
// of the loaded documents, a rescan, and last the rewriting of links. The order matters: the plan
// needs the old entry table, the rewriting the new one. Once the file has moved, trouble with a
// single note goes into the outcome and does not undo the move.
std::expected<RenameOutcome, std::string> Vault::rename(std::string_view from, std::string_view to,
                                                        bool update_links) {
    if (from == to) return RenameOutcome{};
    // The slash is checked so that only true descendants are refused: "a" cannot move to "a/b" but
    // can become "ab".
    if (to.size() > from.size() && to.starts_with(from) && to[from.size()] == '/') {
        return std::unexpected("Uma pasta não pode ser movida para dentro dela mesma.");
    }
    if (from.empty()) return std::unexpected(std::string(EMPTY_PATH_MESSAGE));
    auto source = abs(from);
    if (!source) return std::unexpected(std::move(source.error()));
    if (to.empty()) return std::unexpected(std::string(EMPTY_PATH_MESSAGE));
    auto target = abs(to);
    if (!target) return std::unexpected(std::move(target.error()));
    if (auto clash = rename_clash(from, to, *target)) return std::unexpected(std::move(*clash));
    // Pending edits are saved while the documents still go by their old paths; if that fails,
    // nothing has been moved yet.
    if (auto failed = flush()) return std::unexpected(std::move(*failed));

    // Both lists read the entry table, which after the rescan no longer knows the old paths.
    const std::vector<std::pair<std::string, std::string>> moves = move_list(from, to);
    const std::vector<NoteRewrite> plan =
        update_links ? plan_rewrites(moves) : std::vector<NoteRewrite>{};

    if (auto made = platform::create_dirs(target->parent_path()); !made) {
        return std::unexpected(std::move(made.error().message));
    }
    const bool case_only = uc::to_lower(from) == uc::to_lower(to);
    if (auto moved = move_without_replacing(*source, *target, case_only); !moved) {
        return std::unexpected(fmt::format("Não foi possível renomear: {}", moved.error().message));
    }
    for (const auto& [old_path, new_path] : moves) {
        auto node = docs_.extract(old_path);
        // Files without a loaded document need nothing here; the rescan picks up their new paths.
        if (node.empty()) continue;
        journal_.record(Change::Kind::Gone, old_path);
        // A document already held under the new path is let go before the moved one takes its
        // place.
        if (const auto replaced = docs_.find(new_path); replaced != docs_.end()) {
            forget_doc(replaced->second);
        }
        journal_.record(Change::Kind::Text, new_path);
        docs_.insert_or_assign(new_path, std::move(node.mapped()));
    }
    (void)rescan();

    RenameOutcome outcome;
    // By now the documents are keyed by their new paths, which is how `rewrite_note` looks them
    // up.
    for (const NoteRewrite& rewrite : plan) rewrite_note(rewrite, outcome);
    return outcome;
}

// A case-only rename passes although the file system may find the old item under the new name.
Outcome Vault::rename_clash(std::string_view from, std::string_view to,
                            const std::filesystem::path& target) const {
    const bool case_only = uc::to_lower(from) == uc::to_lower(to);
    const std::vector<std::string> names = nomes_no_diretorio(target.parent_path());
    // The directory listing shows names as they are really spelled. Renaming "a.md" to "A.md" is
    // thus still refused when both exist as separate entries, and allowed when only "a.md" is
    // listed.
    const bool spelled = std::find(names.begin(), names.end(), file_name(to)) != names.end();
    if (spelled || (!case_only && platform::lstat(target))) {
        return "Já existe um arquivo com esse nome.";
    }
    return std::nullopt;
}

// The files whose documents and links follow the move: the file itself, or every file below
// the folder, each with its new path.
std::vector<std::pair<std::string, std::string>> Vault::move_list(std::string_view from,
                                                                  std::string_view to) const {
    const auto entry = entries_.find(from);
    // A path missing from the table is treated like a file and gives a single pair.
    if (entry == entries_.end() || !entry->second.is_dir) {
        return {{std::string(from), std::string(to)}};
    }
    std::vector<std::pair<std::string, std::string>> moves;
    // The slash keeps siblings out: for "notes", the file "notes2/x.md" does not match.
    const std::string prefix = std::string(from) + "/";
    for (auto it = entries_.lower_bound(prefix); it != entries_.end(); ++it) {
        // Paths with a common prefix are neighbours in the ordered table, so the first one without
        // it ends the search.
        if (!it->first.starts_with(prefix)) break;
        if (it->second.is_dir) continue;
        // Moving "a" to "b/c" takes "a/x/y.md" to "b/c/x/y.md".
        moves.emplace_back(it->first, join(to, std::string_view(it->first).substr(prefix.size())));
    }
    return moves;
}

// Against the entry table as it stands before the move: which notes name a moved file, and by
// which written targets.
std::vector<Vault::NoteRewrite> Vault::plan_rewrites(
    const std::vector<std::pair<std::string, std::string>>& moves) const {
    // The keys and values are views into `moves`, which outlives this map.
    std::unordered_map<std::string_view, std::string_view> moved;
    moved.reserve(moves.size());
    for (const auto& [old_path, new_path] : moves) moved.emplace(old_path, new_path);
    const PathIndex& index = path_index();
    std::vector<NoteRewrite> plan;
    for (const NoteTargets& record : note_table().notes) {
        const std::string& path = record.path;
        const Doc* doc = this->doc(path);
        if (!doc) continue;
        std::unordered_set<std::string_view> seen;
        NoteRewrite rewrite;
        for (const Link& link : doc->meta.links) {
            // Each distinct spelling is resolved once per note, as rewriting replaces all its
            // occurrences together.
            if (link.target.empty() || !seen.insert(link.target).second) continue;
            const auto resolved = index.resolve(link.target, path);
            if (!resolved) continue;
            const auto destination = moved.find(*resolved);
            if (destination == moved.end()) continue;
            rewrite.targets.emplace_back(link.target, destination->second);
        }
        if (rewrite.targets.empty()) continue;
        const auto itself = moved.find(path);
        // The plan is carried out after the move, so a note that moves as well is listed under its
        // new path.
        rewrite.note = itself == moved.end() ? path : std::string(itself->second);
        plan.push_back(std::move(rewrite));
    }
    return plan;
}

// Works on a copy of the text, one old target after another, then sets and saves it once, so a
// note with many links is written a single time.
void Vault::rewrite_note(const NoteRewrite& rewrite, RenameOutcome& outcome) {
    const auto found = docs_.find(rewrite.note);
    if (found == docs_.end()) return;
    if (found->second.not_utf8) {
        outcome.failures.emplace_back(rewrite.note, NOT_UTF8_MESSAGE);
        return;
    }
    std::string text = found->second.text;
    std::optional<std::string> unwritable;
    for (const auto& [old_target, new_path] : rewrite.targets) {
        const std::string wikilink = new_wikilink_target(*this, old_target, new_path, rewrite.note);
        // Done even when the new name turns out to be unwritable, since `replaced` tells whether
        // the note has such wikilinks at all and a failure is worth reporting.
        Rewritten wikilinks = rewrite_wikilinks(text, old_target, wikilink);
        if (!writable_in_wikilink(wikilink)) {
            // Written out, such a link would no longer name the file: it is left as it was.
            if (wikilinks.replaced > 0) unwritable = wikilink;
        } else {
            text = std::move(wikilinks.text);
        }
        // Markdown links are updated independently of the wikilinks, so they follow the file even
        // when those had to stay.
        text = rewrite_markdown_links(text, old_target, new_path).text;
    }
    // The text may come out the same, as when "[[Plan]]" still finds the file in its new folder.
    // The note is then neither saved nor counted as updated.
    const bool changed = text != found->second.text;
    if (changed) {
        if (auto refused = set_text(rewrite.note, std::move(text))) {
            outcome.failures.emplace_back(rewrite.note, std::move(*refused));
            return;
        }
        if (auto failed = flush_one(rewrite.note)) {
            outcome.failures.emplace_back(rewrite.note, std::move(*failed));
            return;
        }
    }
    // A note with wikilinks left behind is reported as a failure, not counted as updated, even if
    // its Markdown links were rewritten and saved. With several unwritable names, the last one is
    // given.
    if (unwritable) {
        outcome.failures.emplace_back(
            rewrite.note,
            fmt::format("os wikilinks não foram atualizados: \"{}\" não pode ser escrito num "
                        "wikilink",
                        *unwritable));
    } else if (changed) {
        ++outcome.updated;
    }
}

}  // namespace vault
