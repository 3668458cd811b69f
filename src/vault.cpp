#include "vault.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_set>
#include <variant>
#include <vector>

#include "docstore.h"
#include "platform/ascii.h"
#include "platform/regex.h"
#include "platform/threads.h"
#include "platform/unicode.h"
#include "vault_internal.h"
#include "vault_root.h"

// Index
// [SECTION] Paths and names
// [SECTION] Note analysis: headings, links, tags and properties of a note's text
// [SECTION] The open vault
// [SECTION] The walk: the folders listed ahead on helper threads, the table built in walk order
// [SECTION] The open vault: creating, duplicating and deleting
// (Editing and saving, with the conflict copies, are in vault_save.cpp.)

namespace vault {

namespace fs = std::filesystem;
namespace ascii = platform::ascii;
namespace uc = platform::unicode;

// [SECTION] Paths and names

namespace {

// The path, and for any other kind the system's description of the error.
constexpr platform::WordsByKind FILE_READ_FAILURE{
    .not_found = "Arquivo não encontrado: {}",
    .permission = "Sem permissão para ler: {}",
    .other = "Não foi possível ler {}: {}",
};

}  // namespace

std::string erro_de_leitura_arquivo(const platform::OsError& error, std::string_view path) {
    return fmt::format(fmt::runtime(platform::worded(error, FILE_READ_FAILURE)), path,
                       error.message);
}

// [SECTION] Note analysis: headings, links, tags and properties of a note's text

namespace {

// Written out where RE2's ASCII-only \s would not do.
std::string_view white_space_chars() {
    const std::string_view bracketed = platform::regex::WHITE_SPACE_CLASS;
    return bracketed.substr(1, bracketed.size() - 2);
}

std::string mdlink_pattern() {
    return fmt::format(R"(!?\[([^\[\]\n]*)\]\(([^(){}]+)\))", white_space_chars());
}

std::string tag_pattern() {
    return fmt::format(R"((^|{})#([\p{{L}}\p{{N}}_\-/]*[\p{{L}}_\-/][\p{{L}}\p{{N}}_\-/]*))",
                       platform::regex::WHITE_SPACE_CLASS);
}

// A pattern compiled on first use and then kept, unchanged, for the life of the process.
struct PatternCell {
    std::once_flag once;
    const re2::RE2* compiled = nullptr;
};

// The pattern compiled in `cell`, compiling it there first when the cell is still empty; safe
// against concurrent first use. The patterns are constants: one that does not compile is a
// programming error and stops the program.
const re2::RE2& re(PatternCell& cell, std::string_view pattern) {
    std::call_once(cell.once, [&] {
        auto compiled = std::make_unique<re2::RE2>(pattern);
        if (!compiled->ok()) {
            fmt::print(stderr, "pattern {} does not compile: {}\n", pattern, compiled->error());
            std::abort();
        }
        cell.compiled = compiled.release();  // kept for the life of the process
    });
    return *cell.compiled;
}

// The groups of the three patterns follow from the shape of a whole match, which RE2 finds
// many times faster than it finds the groups.
std::string_view wikilink_target(std::string_view match) {
    return platform::unicode::trim(wikilink_parts(match).target);
}

std::string_view mdlink_target(std::string_view match) {
    const std::size_t start = match.find("](") + 2;  // the link text holds no bracket
    return match.substr(start, match.size() - 1 - start);
}

std::string_view tag_name(std::string_view match) {
    return match.substr(match.find('#') + 1);
}

struct QuoteMarkers {
    std::size_t depth = 0;
    std::string_view content;  // the line after them
};

// Up to `most` quote markers at the start of a line; white space may stand before each, as a
// quote inside a quote is read from the outer one's content.
QuoteMarkers quote_markers(std::string_view line, std::size_t most) {
    QuoteMarkers found{0, line};
    while (found.depth < most) {
        std::string_view rest = uc::trim_start(found.content);
        if (!rest.starts_with('>')) break;
        rest.remove_prefix(1);  // no bounds check, so it stays inline on a line of markers
        found.content = rest;
        ++found.depth;
    }
    return found;
}

std::optional<Heading> heading_of(std::string_view trimmed, std::size_t line) {
    const std::size_t hashes = std::min(trimmed.find_first_not_of('#'), trimmed.size());
    if (hashes < 1 || hashes > 6 || hashes == trimmed.size() || trimmed[hashes] != ' ') {
        return std::nullopt;
    }
    return Heading{static_cast<unsigned>(hashes), line,
                   std::string(platform::unicode::trim(trimmed.substr(hashes)))};
}

std::string_view without_leading_hashes(std::string_view text) {
    return text.substr(std::min(text.find_first_not_of('#'), text.size()));
}

// Where the analysis of lines puts what it finds: into a `Meta` alone, or also counting each
// tag, or counting off the tags of lines an edit replaced (whose links and headings go apart).
struct IntoMeta {
    Meta& meta;
    void link(std::string_view target, std::size_t line) {
        meta.links.push_back({std::string(target), line});
    }
    void heading(Heading heading) { meta.headings.push_back(std::move(heading)); }
    void tag(std::string_view tag) {
        if (!meta.tags.contains(tag)) meta.tags.emplace(tag);
    }
};

struct Counting {
    Meta& meta;
    TagCounts& counts;
    std::vector<Link>& links;
    std::vector<Heading>& headings;
    void link(std::string_view target, std::size_t line) {
        links.push_back({std::string(target), line});
    }
    void heading(Heading heading) { headings.push_back(std::move(heading)); }
    void tag(std::string_view tag) {
        const auto found = counts.find(tag);
        if (found != counts.end()) {
            ++found->second;
            return;
        }
        counts.emplace(tag, 1);
        meta.tags.emplace(tag);
    }
};

struct CountingOff {
    Meta& meta;
    TagCounts& counts;
    void link(std::string_view, std::size_t) {}
    void heading(const Heading&) {}
    void tag(std::string_view tag) {
        const auto found = counts.find(tag);
        if (found == counts.end() || --found->second > 0) return;
        counts.erase(found);
        meta.tags.erase(meta.tags.find(tag));
    }
};

template <class Sink>
void add_property_tags(const frontmatter::Value& value, Sink& out) {
    const auto add_piece = [&](std::string_view piece) {
        piece = without_leading_hashes(piece);
        if (!piece.empty()) out.tag(piece);
    };
    if (const auto* text = std::get_if<frontmatter::Text>(&value)) {
        std::string_view rest = text->text;
        for (std::size_t cut; (cut = rest.find_first_of(", ")) != std::string_view::npos;) {
            add_piece(rest.substr(0, cut));
            rest.remove_prefix(cut + 1);
        }
        add_piece(rest);
    } else if (const auto* list = std::get_if<frontmatter::List>(&value)) {
        for (const std::string& item : list->items) add_piece(item);
    }
}

template <class Sink>
void analyse_front_matter(std::string_view front, Meta& meta, Sink& out) {
    for (frontmatter::Prop& prop : frontmatter::parse(front)) {
        if (prop.key.empty()) continue;
        if (prop.key == "tags" || prop.key == "tag") add_property_tags(prop.value, out);
        for (const std::string& line : prop.lines) {
            if (line.find("[[") == std::string::npos) continue;
            platform::regex::for_each_whole_match(wikilink_re(), line, [&](std::string_view match) {
                out.link(wikilink_target(match), 0);
            });
        }
        meta.props.emplace_back(std::move(prop.key), std::move(prop.value));
    }
}

// Buffers reused from line to line, so that a long note costs no allocation per line.
struct LineScratch {
    std::string blanked;
    std::string without_wikilinks;
    std::string without_links;
    std::vector<std::pair<std::size_t, std::size_t>> wikilink_spans;  // offset, length
    std::vector<std::pair<std::size_t, std::size_t>> markdown_link_spans;
};

// Inline code turned to spaces, one per character. Backquote runs are not paired by length,
// so text between double backquotes stays visible.
std::string_view blank_inline_code(std::string_view line, std::string& out) {
    if (line.find('`') == std::string_view::npos) return line;
    out.clear();
    bool in_code = false;
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (c == '`') {
            out.push_back(' ');
            in_code = !in_code;
            ++i;
        } else if (in_code) {
            out.push_back(' ');
            i = static_cast<unsigned char>(c) < 0x80 ? i + 1
                                                     : platform::unicode::next_boundary(line, i);
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

std::string_view spaced_out(std::string_view text,
                            std::span<const std::pair<std::size_t, std::size_t>> spans,
                            std::string& out) {
    if (spans.empty()) return text;
    out.clear();
    std::size_t copied = 0;
    for (const auto& [offset, length] : spans) {
        out.append(text.substr(copied, offset - copied)).push_back(' ');
        copied = offset + length;
    }
    out.append(text.substr(copied));
    return out;
}

bool is_external_target(std::string_view target) {
    return target.find("://") != std::string_view::npos || target.starts_with('#') ||
           target.starts_with("mailto:");
}

template <class Sink>
void collect_wikilinks(std::string_view text, std::size_t line, Sink& out, LineScratch& scratch) {
    scratch.wikilink_spans.clear();
    if (text.find("[[") == std::string_view::npos) return;
    platform::regex::for_each_whole_match(wikilink_re(), text, [&](std::string_view match) {
        scratch.wikilink_spans.emplace_back(match.data() - text.data(), match.size());
        const std::string_view target = wikilink_target(match);
        if (!target.empty()) out.link(target, line);
    });
}

template <class Sink>
void collect_markdown_links(std::string_view text, std::size_t line, Sink& out) {
    if (text.find("](") == std::string_view::npos) return;
    platform::regex::for_each_whole_match(mdlink_re(), text, [&](std::string_view match) {
        const std::string_view raw = mdlink_target(match);
        if (is_external_target(raw)) return;
        out.link(percent_decode(raw.substr(0, raw.find('#'))), line);
    });
}

bool is_ascii_name_char(unsigned char c) {
    return ascii::is_alnum(c) || c == '_' || c == '-' || c == '/';
}

// A tag's "#" starts the line or follows a white space, and a name character follows it; a
// line without such a "#" (a heading, "##", "a#b") needs no pattern search. A byte from 0x80
// up may belong to either, so it never rules a "#" out.
bool may_hold_tag(std::string_view text) {
    for (std::size_t at = text.find('#'); at != std::string_view::npos && at + 1 < text.size();
         at = text.find('#', at + 1)) {
        const auto next = static_cast<unsigned char>(text[at + 1]);
        const auto before = static_cast<unsigned char>(at == 0 ? ' ' : text[at - 1]);
        const bool after_space = before >= 0x80 || ascii::is_space(before);
        if (after_space && (next >= 0x80 || is_ascii_name_char(next))) return true;
    }
    return false;
}

// Links are spaced out first, so that a "#" inside one is no tag and one right after it is.
template <class Sink>
void collect_tags(std::string_view text, Sink& out, LineScratch& scratch) {
    if (text.find('#') == std::string_view::npos) return;
    text = spaced_out(text, scratch.wikilink_spans, scratch.without_wikilinks);
    scratch.markdown_link_spans.clear();
    if (text.find("](") != std::string_view::npos) {
        platform::regex::for_each_whole_match(mdlink_re(), text, [&](std::string_view match) {
            scratch.markdown_link_spans.emplace_back(match.data() - text.data(), match.size());
        });
    }
    text = spaced_out(text, scratch.markdown_link_spans, scratch.without_links);
    if (!may_hold_tag(text)) return;
    platform::regex::for_each_whole_match(
        tag_re(), text, [&](std::string_view match) { out.tag(tag_name(match)); });
}

template <class Sink>
void analyse_body_line(std::string_view line, std::size_t number, Sink& out, LineScratch& scratch) {
    if (auto heading = heading_of(uc::trim_start(line), number)) out.heading(std::move(*heading));
    const std::string_view visible = blank_inline_code(line, scratch.blanked);
    collect_wikilinks(visible, number, out, scratch);
    collect_markdown_links(visible, number, out);
    collect_tags(visible, out, scratch);
}

// The body line starting at byte `at` (which is before the body's end), without its line break;
// `next` becomes the start of the line after it.
std::string_view body_line(std::string_view body, std::size_t at, std::size_t& next) {
    const std::size_t end = body.find('\n', at);
    std::string_view line = body.substr(at, end == std::string_view::npos ? body.npos : end - at);
    next = end == std::string_view::npos ? body.size() : end + 1;
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

// Analyses the body lines from byte `at` (a line start) up to byte `to` (a line's end or the
// body's), numbered from `number` on, through `fences`; gives how many there were.
template <class Sink, class EachLine>
std::size_t analyse_lines(std::string_view body, std::size_t at, std::size_t to, std::size_t number,
                          FencedLines& fences, Sink& out, LineScratch& scratch,
                          EachLine&& before_each) {
    const std::size_t first = number;
    for (std::size_t next = at; at < to; at = next, ++number) {
        before_each(at, number, fences);
        const std::string_view line = body_line(body, at, next);
        if (!fences.is_code(line)) analyse_body_line(line, number, out, scratch);
    }
    return number - first;
}

template <class Sink>
std::size_t analyse_lines(std::string_view body, std::size_t at, std::size_t to, std::size_t number,
                          FencedLines& fences, Sink& out, LineScratch& scratch) {
    return analyse_lines(body, at, to, number, fences, out, scratch,
                         [](std::size_t, std::size_t, const FencedLines&) {});
}

std::size_t body_start_of(std::string_view note) {
    return note.size() - frontmatter::split(note).body.size();
}

}  // namespace

WikilinkParts wikilink_parts(std::string_view match) {
    WikilinkParts parts;
    parts.embed = match.starts_with('!');
    if (parts.embed) match.remove_prefix(1);
    std::string_view inner = match.substr(2, match.size() - 4);  // inside "[[" and "]]"
    const std::size_t bar = std::min(inner.find('|'), inner.size());
    parts.alias = inner.substr(bar);
    inner = inner.substr(0, bar);
    const std::size_t hash = std::min(inner.find('#'), inner.size());
    parts.target = inner.substr(0, hash);
    parts.heading = inner.substr(hash);
    std::string_view& before_bar = parts.heading.empty() ? parts.target : parts.heading;
    parts.escaped_bar = !parts.alias.empty() && before_bar.ends_with('\\');
    if (parts.escaped_bar) before_bar.remove_suffix(1);
    return parts;
}

bool FencedLines::is_code(std::string_view line) {
    if (top_level_) {
        // Deliberately loose: any fence line closes it, whichever marker opened it.
        top_level_ = !codigo::abertura(line);
        return true;
    }
    if (quote_depth_ > 0) {
        const QuoteMarkers markers = quote_markers(line, quote_depth_);
        if (markers.depth == quote_depth_) {
            if (quoted_.passa(markers.content)) quote_depth_ = 0;
            return true;
        }
        // The quote that held the block ended before it closed; the line is read afresh.
        quote_depth_ = 0;
        quoted_ = {};
    }
    const std::string_view trimmed = uc::trim_start(line);
    if (codigo::abertura(trimmed)) {
        top_level_ = true;
        return true;
    }
    if (!trimmed.starts_with('>')) return false;
    const QuoteMarkers markers = quote_markers(trimmed, std::string_view::npos);
    if (!quoted_.passa(markers.content)) return false;
    quote_depth_ = markers.depth;
    return true;
}

const re2::RE2& wikilink_re() {
    static PatternCell cell;
    return re(cell, R"(!?\[\[([^\[\]\n|#]*)(#[^\[\]\n|]*)?(\|[^\[\]\n]*)?\]\])");
}

const re2::RE2& mdlink_re() {
    static PatternCell cell;
    static const std::string pattern = mdlink_pattern();
    return re(cell, pattern);
}

const re2::RE2& tag_re() {
    static PatternCell cell;
    static const std::string pattern = tag_pattern();
    return re(cell, pattern);
}

namespace {

// A record is kept for as long as its document is loaded, for every document of the vault: the
// room its vectors grew into while they were filled is given back.
void release_spare_room(Meta& meta) {
    meta.links.shrink_to_fit();
    meta.headings.shrink_to_fit();
    meta.props.shrink_to_fit();
    for (auto& [key, value] : meta.props) {
        if (auto* list = std::get_if<frontmatter::List>(&value)) list->items.shrink_to_fit();
    }
}

}  // namespace

Meta analyse(std::string_view note) {
    Meta meta;
    IntoMeta out{meta};
    const frontmatter::Split parts = frontmatter::split(note);
    if (parts.front) analyse_front_matter(*parts.front, meta, out);
    LineScratch scratch;
    FencedLines fences;
    analyse_lines(parts.body, 0, parts.body.size(), 0, fences, out, scratch);
    release_spare_room(meta);
    return meta;
}

// ---- Analysis by lines

namespace {

// What the front matter gives, into `meta` and `lines`.
void keep_front_matter(std::optional<std::string_view> front, Meta& meta, LineAnalysis& lines) {
    struct FrontTags : Counting {
        std::vector<std::string>& given;
        void tag(std::string_view tag) {
            given.emplace_back(tag);
            Counting::tag(tag);
        }
    };
    lines.front_tags.clear();
    const std::size_t before = meta.links.size();
    if (front) {
        std::vector<Heading> none;
        FrontTags out{{meta, lines.tags, meta.links, none}, lines.front_tags};
        analyse_front_matter(*front, meta, out);
    }
    lines.front_links = meta.links.size() - before;
}

// A checkpoint at every `CHECKPOINT_LINES`-th line from the last one before `line`.
struct Checkpoints {
    std::vector<LineAnalysis::Checkpoint>& out;
    std::size_t last_line;
    void operator()(std::size_t byte, std::size_t line, const FencedLines& fences) {
        if (line < last_line + CHECKPOINT_LINES) return;
        out.push_back({byte, line, fences});
        last_line = line;
    }
};

// The line holding body byte `at` (its line feed included): its start and number, and the
// fence state before it, walked to from the checkpoint before it.
LineAnalysis::Checkpoint line_holding(std::string_view body, const LineAnalysis& lines,
                                      std::size_t at) {
    const auto after = std::upper_bound(
        lines.checkpoints.begin(), lines.checkpoints.end(), at,
        [](std::size_t byte, const LineAnalysis::Checkpoint& c) { return byte < c.byte; });
    LineAnalysis::Checkpoint found = *(after - 1);
    for (std::size_t next = 0;; ++found.line) {
        const std::size_t feed = body.find('\n', found.byte);
        if (feed == std::string_view::npos || feed >= at) return found;
        found.fences.is_code(body_line(body, found.byte, next));
        found.byte = next;
    }
}

// The end of the line holding byte `at`, past its line feed.
std::size_t end_of_line_holding(std::string_view text, std::size_t at) {
    const std::size_t feed = text.find('\n', at);
    return feed == std::string_view::npos ? text.size() : feed + 1;
}

template <class Item>
void replace_lines(std::vector<Item>& items, std::size_t from_index, std::size_t first_line,
                   std::size_t old_count, std::vector<Item>& fresh, std::size_t new_count) {
    const auto by_line = [](const Item& item, std::size_t line) { return item.line < line; };
    const auto begin = items.begin() + static_cast<std::ptrdiff_t>(from_index);
    const auto first = std::lower_bound(begin, items.end(), first_line, by_line);
    const auto last = std::lower_bound(first, items.end(), first_line + old_count, by_line);
    const std::size_t at = static_cast<std::size_t>(first - items.begin());
    // The items after the lines move by the difference in lines (modulo the word size).
    for (auto moved = last; moved != items.end(); ++moved) moved->line += new_count - old_count;
    items.erase(first, last);
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at),
                 std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
}

std::size_t finish_front_matter(std::string_view note, std::size_t body_start, Meta& meta,
                                LineAnalysis& lines) {
    CountingOff off{meta, lines.tags};
    for (const std::string& tag : lines.front_tags) off.tag(tag);
    meta.links.erase(meta.links.begin(),
                     meta.links.begin() + static_cast<std::ptrdiff_t>(lines.front_links));
    std::vector<Link> body_links = std::move(meta.links);
    meta.links.clear();
    meta.props.clear();
    keep_front_matter(frontmatter::split(note).front, meta, lines);
    meta.links.insert(meta.links.end(), std::make_move_iterator(body_links.begin()),
                      std::make_move_iterator(body_links.end()));
    lines.body_start = body_start;
    return 0;
}

std::size_t finish_body(std::string_view note, const LineEdit& edit, Meta& meta,
                        LineAnalysis& lines) {
    const std::string_view body = note.substr(lines.body_start);
    const platform::TextChange& change = edit.change;
    const std::size_t body_change_end = change.new_end() - lines.body_start;
    const std::size_t new_end = end_of_line_holding(body, body_change_end);
    LineScratch scratch;
    // The lines the edit touched, as they were and as they are.
    CountingOff off{meta, lines.tags};
    FencedLines was = edit.fences;
    std::size_t old_count =
        analyse_lines(edit.old_lines, 0, edit.old_lines.size(), edit.line, was, off, scratch);
    std::vector<Link> links;
    std::vector<Heading> headings;
    Counting on{meta, lines.tags, links, headings};
    FencedLines now = edit.fences;
    std::vector<LineAnalysis::Checkpoint> fresh;
    const std::size_t kept_before = static_cast<std::size_t>(
        std::upper_bound(
            lines.checkpoints.begin(), lines.checkpoints.end(), edit.from,
            [](std::size_t byte, const LineAnalysis::Checkpoint& c) { return byte < c.byte; }) -
        lines.checkpoints.begin());
    Checkpoints checkpoints{fresh, lines.checkpoints[kept_before - 1].line};
    std::size_t new_count =
        analyse_lines(body, edit.from, new_end, edit.line, now, on, scratch, checkpoints);
    // On while the fence states differ: the lines after read alike in both texts but for that.
    std::size_t at = new_end;
    while (at < body.size() && !(was == now)) {
        const std::size_t next = end_of_line_holding(body, at);
        analyse_lines(body, at, next, edit.line + old_count, was, off, scratch);
        analyse_lines(body, at, next, edit.line + new_count, now, on, scratch, checkpoints);
        ++old_count;
        ++new_count;
        at = next;
    }
    replace_lines(meta.links, lines.front_links, edit.line, old_count, links, new_count);
    replace_lines(meta.headings, 0, edit.line, old_count, headings, new_count);

    // Checkpoints after the lines analysed move with them; those among them are made anew.
    const std::size_t old_at = at - change.inserted + change.removed;
    auto past = std::lower_bound(
        lines.checkpoints.begin() + static_cast<std::ptrdiff_t>(kept_before),
        lines.checkpoints.end(), old_at,
        [](const LineAnalysis::Checkpoint& c, std::size_t byte) { return c.byte < byte; });
    for (auto moved = past; moved != lines.checkpoints.end(); ++moved) {
        moved->byte += change.inserted - change.removed;
        moved->line += new_count - old_count;
    }
    past = lines.checkpoints.erase(
        lines.checkpoints.begin() + static_cast<std::ptrdiff_t>(kept_before), past);
    lines.checkpoints.insert(past, fresh.begin(), fresh.end());
    return new_count;
}

}  // namespace

Meta analyse_keeping(std::string_view note, LineAnalysis& lines) {
    Meta meta;
    lines.tags.clear();
    lines.checkpoints.assign(1, {});
    const frontmatter::Split parts = frontmatter::split(note);
    keep_front_matter(parts.front, meta, lines);
    lines.body_start = note.size() - parts.body.size();
    Counting out{meta, lines.tags, meta.links, meta.headings};
    LineScratch scratch;
    FencedLines fences;
    analyse_lines(parts.body, 0, parts.body.size(), 0, fences, out, scratch,
                  Checkpoints{lines.checkpoints, 0});
    return meta;
}

LineEdit prepare_edit(std::string_view note, const LineAnalysis& lines,
                      const platform::TextChange& change) {
    LineEdit edit{.change = change};
    if (change.start >= lines.body_start) {
        const std::string_view body = note.substr(lines.body_start);
        const LineAnalysis::Checkpoint first =
            line_holding(body, lines, change.start - lines.body_start);
        const std::size_t end = end_of_line_holding(body, change.old_end() - lines.body_start);
        edit.reach = LineEdit::Reach::body;
        edit.from = first.byte;
        edit.line = first.line;
        edit.fences = first.fences;
        edit.old_lines = std::string(body.substr(first.byte, end - first.byte));
    } else if (change.old_end() <= lines.body_start && lines.body_start > 0) {
        edit.reach = LineEdit::Reach::front_matter;
    }
    return edit;
}

std::optional<std::size_t> finish_edit(std::string_view note, const LineEdit& edit, Meta& meta,
                                       LineAnalysis& lines) {
    const std::size_t body_start = body_start_of(note);
    switch (edit.reach) {
        case LineEdit::Reach::body:
            if (body_start != lines.body_start) return std::nullopt;
            return finish_body(note, edit, meta, lines);
        case LineEdit::Reach::front_matter:
            if (body_start == 0 ||
                body_start != lines.body_start + edit.change.inserted - edit.change.removed) {
                return std::nullopt;
            }
            return finish_front_matter(note, body_start, meta, lines);
        case LineEdit::Reach::whole:
            break;
    }
    return std::nullopt;
}

}  // namespace vault

// [SECTION] The open vault

namespace vault {

Entry entry_of(const platform::FileInfo& info) {
    return Entry{info.modified, info.created, info.is_dir() ? 0 : info.size, info.is_dir()};
}

namespace {

constexpr std::string_view OUTSIDE_MESSAGE =
    "O caminho aponta para fora do cofre (link simbólico ou junção).";
// The vault folder, and for any other kind the system's description of the error.
constexpr platform::WordsByKind ROOT_GONE{
    .not_found = "A pasta do cofre {} não existe mais (foi apagada, movida ou renomeada).",
    .permission = "Sem permissão para acessar a pasta do cofre {}.",
    .other = "Não foi possível acessar a pasta do cofre {}: {}",
};
constexpr std::string_view ONLY_FILES_MESSAGE = "Só arquivos podem ser duplicados.";
// A copy whose every free name was taken between the check and the creation, this many times
// in a row, is given up rather than retried for ever.
constexpr int DUPLICATE_ATTEMPTS = 100;
constexpr std::size_t COPY_CHUNK = 64 * 1024;

std::string as_text(const fs::path& path) {
    return uc::decode_lossy(path.native());
}

bool loaded_kind(std::string_view path) {
    return extension_is(path, "md") || extension_is(path, "txt") || extension_is(path, "base") ||
           extension_is(path, "canvas");
}

bool same_listing(const Entry& a, const Entry& b) {
    return a.modified == b.modified && a.size == b.size;
}

// The path itself and everything below it.
bool at_or_below(std::string_view path, std::string_view top) {
    return path.starts_with(top) && (path.size() == top.size() || path[top.size()] == '/');
}

// Streams `source` into the freshly created `target`, giving it `permissions`.
platform::Status copy_contents(const fs::path& source, platform::File& target, mode_t permissions) {
    auto input = platform::File::open_read(source);
    if (!input) return std::unexpected(input.error());
    if (auto set = target.set_permissions(permissions); !set) return set;
    std::string buffer(COPY_CHUNK, '\0');
    while (true) {
        auto got = input->read_some(buffer.data(), buffer.size());
        if (!got) return std::unexpected(got.error());
        if (*got == 0) break;
        if (auto written = target.write_all(std::string_view(buffer.data(), *got)); !written) {
            return written;
        }
    }
    return target.close();
}

Doc doc_of_bytes(std::string bytes, std::uint64_t stamp) {
    docstore::Decodificado decoded = docstore::decodificar(bytes);
    Doc doc;
    doc.meta = analyse(decoded.text);
    doc.text = std::move(decoded.text);
    if (bytes != doc.text) doc.raw_apart = std::move(bytes);
    doc.stamp = stamp;
    doc.crlf = decoded.crlf;
    doc.bom = decoded.bom;
    doc.not_utf8 = !decoded.utf8_ok;
    return doc;
}

// [SECTION] The walk: the folders listed ahead on helper threads, the table built in walk order
//
// The folders the walk will enter are listed on a few threads, ahead of the moment the walk
// takes them, and each listed item is compared there with the table and documents the vault
// holds. The calling thread still takes each folder's items in exactly the order of a walk on
// one thread, so the table and where the entry limit cuts it are the same.

// What the vault holds before a rescan: only read, never changed, while the walk runs.
// Containment is judged once, at the root: a folder listed as a folder, never through a link,
// lies inside the vault when the folder listing it does, so its path need not be resolved
// again (resolving every path of a deep chain made the walk cubic in its depth).
struct Current {
    const fs::path& root;
    bool root_inside;                        // folders are entered only when it holds
    bool find_temporaries;                   // the temporaries of atomic writes are noted
    std::atomic<std::size_t>& open_folders;  // how many `KeptFolder`s there are
    const EntryMap& entries;
    const DocMap& docs;
};

// A listed folder held open while folders found in it wait to be listed from it, which spares
// resolving every path from the root again (quadratic in the depth of a chain of folders).
// Past this many at once, a folder is opened by its path, still never through a link.
constexpr std::size_t MAX_OPEN_FOLDERS = 256;

class KeptFolder {
public:
    KeptFolder(platform::OpenFolder folder, std::atomic<std::size_t>& count)
        : folder_(std::move(folder)), count_(count) {}
    KeptFolder(const KeptFolder&) = delete;
    KeptFolder& operator=(const KeptFolder&) = delete;
    ~KeptFolder() { --count_; }
    const platform::OpenFolder& folder() const { return folder_; }

private:
    platform::OpenFolder folder_;
    std::atomic<std::size_t>& count_;
};

struct WaitingFolder;

// An item of a listed folder that the walk stores, with the folder it enters if it is one, and
// what a rescan makes of it.
struct WalkItem {
    std::string path;
    Entry entry;
    std::unique_ptr<WaitingFolder> folder;
    // Its name was not valid text, so another item may have come to the same path.
    bool renamed = false;
    bool listed_before = false;   // the current table holds the path
    bool same_entry = false;      // with this very entry
    bool changes_table = false;   // new, of another kind, or a file with another time or size
    const Doc* loaded = nullptr;  // the document of a file of a loaded kind
    bool keeps_doc = false;       // that document stays as it is
    bool needs_load = false;      // a file of a loaded kind to read
    bool valid_path = false;      // one that passes `check_rel`, judged for a file to read
};

// A temporary of an atomic write found in a listed folder.
struct FoundTemporary {
    std::string name;
    platform::FileTime modified = 0;
};

struct WaitingFolder {
    std::string path;  // its vault path
    // The vault path is the folder's path on disk: no name on the way was replaced as text.
    bool path_on_disk = true;
    std::shared_ptr<const KeptFolder> parent;  // until listed, when the parent was kept open
    // Guarded by the lister's lock: some thread took it to list, and that one has finished.
    bool claimed = false;
    bool listed = false;
    std::vector<WalkItem> items;              // once listed
    std::vector<FoundTemporary> temporaries;  // once listed, when the walk notes them
};

// `next` is where the table's entry after the previous item of the folder was, so that the
// items of a folder the table holds as they are are found one after the other.
void compare(WalkItem& item, const Current& current, EntryMap::const_iterator& next) {
    auto old = next;
    if (old == current.entries.end() || old->first != item.path) {
        old = current.entries.lower_bound(item.path);
    }
    item.listed_before = old != current.entries.end() && old->first == item.path;
    next = item.listed_before ? std::next(old) : old;
    item.same_entry = item.listed_before && old->second == item.entry;
    bool file_changed = true;
    if (!item.listed_before || old->second.is_dir != item.entry.is_dir) {
        item.changes_table = true;
    } else if (item.entry.is_dir) {
        return;
    } else if (same_listing(old->second, item.entry)) {
        file_changed = false;
    } else {
        item.changes_table = true;
    }
    if (item.entry.is_dir || item.entry.size > MAX_DOC_BYTES || !loaded_kind(item.path)) return;
    const auto doc = current.docs.find(item.path);
    item.loaded = doc == current.docs.end() ? nullptr : &doc->second;
    // Unsaved edits are never replaced by a reload; the save settles the conflict.
    item.keeps_doc = item.loaded && (!file_changed || item.loaded->dirty);
    item.needs_load = !item.keeps_doc;
    item.valid_path = item.needs_load && !check_rel(item.path);
}

// The items of `folder` the walk stores, in listing order. Hidden items, links and anything
// that is neither file nor folder are left out, and so is a folder that leads out of the
// vault; build and package folders are stored but not entered.
std::vector<WalkItem> walk_items(WaitingFolder& folder, const Current& current) {
    std::vector<WalkItem> items;
    const bool keep = current.open_folders.fetch_add(1) < MAX_OPEN_FOLDERS;
    // A folder swapped for a link since its parent was listed is not followed.
    const platform::LastLink last_link =
        folder.path.empty() ? platform::LastLink::Follow : platform::LastLink::Refuse;
    auto listed = platform::list_dir_keeping(current.root, folder.path,
                                             folder.parent ? &folder.parent->folder() : nullptr,
                                             last_link, keep);
    folder.parent.reset();
    std::shared_ptr<const KeptFolder> kept;
    if (listed && listed->folder) {
        kept = std::make_shared<const KeptFolder>(std::move(*listed->folder), current.open_folders);
    } else {
        --current.open_folders;
    }
    if (!listed) return items;
    items.reserve(listed->entries.size());
    auto next = current.entries.end();
    for (platform::DirEntry& item : listed->entries) {
        const platform::FileType type = item.info.type;
        // Dot-names are hidden: ".trash", ".vellumark", temporaries of atomic writes.
        if (item.name.starts_with('.')) {
            if (current.find_temporaries && folder.path_on_disk &&
                type == platform::FileType::File && docstore::is_temporary_name(item.name)) {
                folder.temporaries.push_back({std::move(item.name), item.info.modified});
            }
            continue;
        }
        // Links are never listed or entered, wherever they point; pipes, sockets and
        // devices are no vault content and could block a reader.
        if (type != platform::FileType::File && type != platform::FileType::Directory) continue;
        const bool is_folder = type == platform::FileType::Directory;
        if (is_folder && !current.root_inside) continue;
        const bool renamed = !uc::is_valid_utf8(item.name);
        const std::string name = renamed ? uc::decode_lossy(item.name) : std::move(item.name);
        WalkItem walked{.path = join(folder.path, name), .entry = entry_of(item.info)};
        walked.renamed = renamed;
        if (is_folder && name != "target" && name != "node_modules") {
            walked.folder = std::make_unique<WaitingFolder>(
                WaitingFolder{.path = walked.path,
                              .path_on_disk = folder.path_on_disk && !renamed,
                              .parent = kept});
        }
        compare(walked, current, next);
        items.push_back(std::move(walked));
    }
    return items;
}

// Lists the folders found so far on helper threads, deepest and last found first (the order
// in which the walk will want them), while the walk consumes them. Listing stops once the
// folders listed hold as many items as the table may, and the destructor waits for the helpers.
class FolderLister {
public:
    explicit FolderLister(const Current& current) : current_(current) {}
    ~FolderLister() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        work_ready_.notify_all();
    }
    FolderLister(const FolderLister&) = delete;
    FolderLister& operator=(const FolderLister&) = delete;

    // The items of `folder`, listed here unless a helper has taken it already.
    std::vector<WalkItem>& items_of(WaitingFolder& folder) {
        std::unique_lock lock(mutex_);
        if (folder.claimed) {
            listed_.wait(lock, [&] { return folder.listed; });
            return folder.items;
        }
        folder.claimed = true;
        // Usually the folder found last: left waiting, it would count as work for helpers,
        // which a chain of single folders would then hand back and forth at every level.
        if (!waiting_.empty() && waiting_.back() == &folder) waiting_.pop_back();
        lock.unlock();
        list(folder);
        add_helpers();
        return folder.items;
    }

private:
    void list(WaitingFolder& folder) {
        std::vector<WalkItem> items = walk_items(folder, current_);
        std::lock_guard lock(mutex_);
        bool found_folders = false;
        for (const WalkItem& item : items) {
            if (!item.folder) continue;
            waiting_.push_back(item.folder.get());
            found_folders = true;
        }
        listed_items_ += items.size();
        folder.items = std::move(items);
        folder.listed = true;
        listed_.notify_one();
        if (found_folders) work_ready_.notify_all();
    }

    bool work_for_helpers() const { return listed_items_ < MAX_ENTRIES && !waiting_.empty(); }

    void help() {
        std::unique_lock lock(mutex_);
        while (true) {
            work_ready_.wait(lock, [&] { return stopping_ || work_for_helpers(); });
            if (stopping_) return;
            WaitingFolder* folder = waiting_.back();
            waiting_.pop_back();
            if (folder->claimed) continue;  // the walk got to it first
            folder->claimed = true;
            lock.unlock();
            list(*folder);
            lock.lock();
        }
    }

    // One helper per waiting folder beyond the one the walk takes next, up to the limit.
    void add_helpers() {
        std::size_t wanted = 0;
        {
            std::lock_guard lock(mutex_);
            if (work_for_helpers()) wanted = platform::helper_threads(waiting_.size() - 1);
        }
        for (; helpers_ < wanted; ++helpers_) {
            if (!group_.start([this] { help(); })) return;  // the walk lists what no helper takes
        }
    }

    const Current& current_;
    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable listed_;
    std::vector<WaitingFolder*> waiting_;  // found, perhaps claimed since by the walk
    std::size_t listed_items_ = 0;
    bool stopping_ = false;
    std::size_t helpers_ = 0;
    platform::TaskGroup group_;  // last, so that the helpers finish first
};

// The items a walk took for the table, in the order it took them, each path once; they stay
// owned by the listings under `top`.
struct Walked {
    WaitingFolder top;
    std::vector<WalkItem*> items;
    std::vector<std::pair<const WaitingFolder*, std::size_t>> runs;  // how many of each folder
};

// Folders are taken from a stack, the last found first, and their items in listing order
// until the table is full.
void walk(const Current& current, Walked& walked) {
    FolderLister lister(current);
    // Until an item with a renamed name comes, every path is the one on disk and so unique.
    bool ambiguous = false;
    std::unordered_set<std::string_view> taken;
    std::vector<WaitingFolder*> folders{&walked.top};
    while (!folders.empty()) {
        WaitingFolder& folder = *folders.back();
        folders.pop_back();
        std::size_t run = 0;
        for (WalkItem& item : lister.items_of(folder)) {
            if (walked.items.size() >= MAX_ENTRIES) {
                walked.runs.emplace_back(&folder, run);
                return;
            }
            if (item.renamed && !ambiguous) {
                ambiguous = true;
                for (const WalkItem* before : walked.items) taken.insert(before->path);
            }
            if (item.folder) folders.push_back(item.folder.get());
            // The first item of a path is the one the table keeps.
            if (ambiguous && !taken.insert(item.path).second) continue;
            walked.items.push_back(&item);
            ++run;
        }
        walked.runs.emplace_back(&folder, run);
    }
}

// A save cut short (the program killed between creating its temporary and renaming it over the
// note) leaves the temporary behind: a whole copy of the note under a hidden name. One this old
// belongs to no save still running.
constexpr std::int64_t STALE_TEMPORARY_SECONDS = 60 * 60;
constexpr platform::FileTime NANOSECONDS = 1'000'000'000;

bool stale(platform::FileTime modified, std::int64_t now) {
    return modified < (now - STALE_TEMPORARY_SECONDS) * NANOSECONDS;
}

// Removes the file at `path` when it is still a regular file last written before the limit.
void remove_if_stale(const fs::path& path, std::int64_t now) {
    const auto info = platform::lstat(path);
    if (info && info->type == platform::FileType::File && stale(info->modified, now)) {
        (void)platform::remove_file(path);
    }
}

// The stale temporaries the walk found in the folders it took, and those in the vault's own
// folder of settings, which the walk does not enter.
void remove_stale_temporaries(const fs::path& root, const Walked& walked, std::int64_t now) {
    for (const auto& [folder, count] : walked.runs) {
        for (const FoundTemporary& found : folder->temporaries) {
            if (stale(found.modified, now)) remove_if_stale(root / folder->path / found.name, now);
        }
    }
    const fs::path settings = root / ".vellumark";
    auto listed = platform::list_dir(settings, platform::LastLink::Refuse);
    if (!listed) return;
    for (const platform::DirEntry& item : *listed) {
        if (item.info.type == platform::FileType::File && docstore::is_temporary_name(item.name) &&
            stale(item.info.modified, now)) {
            remove_if_stale(settings / item.name, now);
        }
    }
}

// The table of what the walk took; the paths move into it.
EntryMap table_of(Walked& walked) {
    EntryMap table;
    auto item = walked.items.begin();
    for (const auto& [folder, count] : walked.runs) {
        // A folder's items come sorted and nothing of it is in the table yet, so each one
        // belongs right after the one before: the hint makes every insertion constant time.
        auto position =
            folder->path.empty() ? table.begin() : table.lower_bound(folder->path + '/');
        for (std::size_t i = 0; i < count; ++i, ++item) {
            position =
                std::next(table.emplace_hint(position, std::move((*item)->path), (*item)->entry));
        }
    }
    return table;
}

}  // namespace

Doc parse_doc(std::string_view bytes, std::uint64_t stamp) {
    return doc_of_bytes(std::string(bytes), stamp);
}

std::vector<std::string> nomes_no_diretorio(const fs::path& folder) {
    std::vector<std::string> names;
    auto listed = platform::list_dir(folder);
    if (!listed) return names;
    names.reserve(listed->size());
    for (const platform::DirEntry& item : *listed) names.push_back(uc::decode_lossy(item.name));
    return names;
}

namespace {

std::string link_message(std::string_view shown) {
    return fmt::format("O arquivo é um link simbólico e não é aberto: {}", shown);
}

std::string not_a_file_message(std::string_view shown) {
    return fmt::format("Não é um arquivo: {}", shown);
}

std::string refused_read_message(const platform::OsError& error, std::string_view shown) {
    if (error.kind == platform::ErrorKind::Link) return link_message(shown);
    if (error.kind == platform::ErrorKind::NotRegular) return not_a_file_message(shown);
    return erro_de_leitura_arquivo(error, shown);
}

}  // namespace

Vault::Vault(fs::path root, Services services)
    : root_(std::move(root)), services_(std::move(services)) {
    auto canonical = platform::canonical(root_);
    root_canon_ = canonical ? *canonical : root_;
    entries_changed();
}

void Vault::entries_changed() {
    // One sequence for the whole process, so a vault opened after another never repeats a
    // number the other had.
    static std::atomic<std::uint64_t> sequence = 0;
    entries_version_ = ++sequence;
    journal_.record(Change::Kind::Table, "");
}

platform::Result<Vault> Vault::open(const fs::path& folder, Services services) {
    auto info = platform::stat(folder);
    if (!info || !info->is_dir()) {
        platform::OsError error = platform::os_error(ENOENT);
        error.message = "pasta não encontrada";
        return std::unexpected(std::move(error));
    }
    Vault vault(folder, std::move(services));
    (void)vault.rescan(StaleTemporaries::Remove);
    // Whoever reads the journal of a vault just opened computes afresh anyway.
    vault.journal_.restart();
    return vault;
}

std::expected<std::pair<Vault, std::string>, std::string> Vault::open_arquivo(const fs::path& file,
                                                                              Services services) {
    std::error_code error;
    const fs::path absolute = file.empty() ? fs::path() : fs::absolute(file, error);
    if (file.empty()) error = std::make_error_code(std::errc::invalid_argument);
    if (error) {
        return std::unexpected(
            fmt::format("Caminho inválido: {} ({})", as_text(file), error.message()));
    }
    const std::string shown = as_text(absolute);
    const std::string name = absolute.filename().native();
    if (name.empty() || !uc::is_valid_utf8(name)) {
        return std::unexpected(fmt::format("O nome do arquivo não é texto válido: {}", shown));
    }
    if (!absolute.has_parent_path()) {
        return std::unexpected(fmt::format("Caminho sem pasta: {}", shown));
    }
    if (!markdown_file_name(name)) {
        return std::unexpected(
            fmt::format("O Quick Editor só abre arquivos .md e .markdown: {}", shown));
    }
    if (auto refused = check_rel(name)) {
        return std::unexpected(
            fmt::format("Nome de arquivo recusado pelas regras do cofre: {}. {}", shown, *refused));
    }
    auto info = platform::lstat(absolute);
    if (!info) return std::unexpected(erro_de_leitura_arquivo(info.error(), shown));
    if (info->is_link()) return std::unexpected(link_message(shown));
    // Anything but a regular file (a folder, a pipe, a device) could not be read as a note,
    // and opening a pipe would wait for a writer for ever.
    if (info->type != platform::FileType::File) return std::unexpected(not_a_file_message(shown));
    const std::string too_large =
        fmt::format("Arquivo grande demais para o Quick Editor (limite de {} MiB): {}",
                    MAX_DOC_BYTES / (1024 * 1024), shown);
    if (info->size > MAX_DOC_BYTES) return std::unexpected(too_large);
    // What was refused by name above is refused again on what the opening finds, should the
    // file have been swapped for a link or a pipe meanwhile.
    auto bytes = platform::read_bounded(absolute, MAX_DOC_BYTES, platform::LastLink::Refuse);
    if (!bytes) return std::unexpected(refused_read_message(bytes.error(), shown));
    if (bytes->size() > MAX_DOC_BYTES) return std::unexpected(too_large);

    Vault vault(absolute.parent_path(), std::move(services));
    vault.single_file_ = name;
    vault.entries_.emplace(name, entry_of(*info));
    vault.stamp_ = 1;
    vault.install(name, parse_doc(*bytes, vault.stamp_));
    return std::pair{std::move(vault), name};
}

bool Vault::rescan() {
    return rescan(StaleTemporaries::Keep);
}

bool Vault::rescan(StaleTemporaries temporaries) {
    const bool changed = single_file_ ? rescan_single_file() : rescan_vault(temporaries);
    if (changed) ++table_version_;
    return changed;
}

bool Vault::rescan_vault(StaleTemporaries temporaries) {
    std::atomic<std::size_t> open_folders = 0;  // outlives every folder kept open by the walk
    Walked walked{.top = {.path = {}}};
    const bool root_inside = inside_root(root_canon_, root_);
    const bool remove_temporaries = temporaries == StaleTemporaries::Remove && root_inside;
    walk(Current{root_, root_inside, remove_temporaries, open_folders, entries_, docs_}, walked);
    if (remove_temporaries) remove_stale_temporaries(root_, walked, services_.clock());
    const auto& items = walked.items;
    const bool same_paths = items.size() == entries_.size() &&
                            std::all_of(items.begin(), items.end(),
                                        [](const WalkItem* item) { return item->listed_before; });
    const bool changed = items.size() != entries_.size() ||
                         std::any_of(items.begin(), items.end(),
                                     [](const WalkItem* item) { return item->changes_table; });
    std::size_t docs_listed = 0;
    std::vector<const WalkItem*> to_load;
    for (const WalkItem* item : items) {
        if (item->keeps_doc) ++docs_listed;
        if (item->needs_load) to_load.push_back(item);
    }
    // Files are loaded in the table's order, which gives their stamps and generations.
    std::sort(to_load.begin(), to_load.end(),
              [](const WalkItem* a, const WalkItem* b) { return a->path < b->path; });
    std::vector<PendingLoad> loads(to_load.size());
    for (std::size_t i = 0; i < loads.size(); ++i) {
        const WalkItem& item = *to_load[i];
        loads[i] = {.path = &item.path,
                    .loaded = item.loaded,
                    .stamp = ++stamp_,
                    .readable = item.valid_path};
    }
    docs_listed += load_all(loads);
    // With the same paths as before, the table is brought up to date where it stands.
    if (same_paths) {
        for (const WalkItem* item : items) {
            if (item->same_entry) continue;
            entries_.find(item->path)->second = item->entry;
            entries_changed();
        }
    } else {
        entries_ = table_of(walked);
        entries_changed();
    }
    // A file that left the table, or is now too large to be loaded, has no failure to tell.
    std::erase_if(load_failures_, [this](const auto& item) {
        const auto entry = entries_.find(item.first);
        return entry == entries_.end() || entry->second.size > MAX_DOC_BYTES;
    });
    // Loads add only listed documents, so when every document was met above none is gone.
    // Only clean documents go, so the count of dirty ones stays.
    if (docs_listed != docs_.size()) {
        std::erase_if(docs_, [this](const auto& item) {
            const bool gone = !item.second.dirty && !entries_.contains(item.first);
            if (gone) journal_.record(Change::Kind::Gone, item.first);
            return gone;
        });
    }
    if (changed) ++version_;
    return changed;
}

bool Vault::folder_inside(std::string_view folder, FolderVerdicts& verdicts) const {
    // The folders from `folder` up to the nearest one already judged, deepest first.
    std::vector<std::string_view> unjudged;
    std::string_view up = folder;
    while (!verdicts.contains(up)) {
        unjudged.push_back(up);
        if (up.empty()) break;
        up = parent(up);
    }
    // The root is resolved once; below it, a folder is inside when its parent is and it is
    // still a folder, not a link put in its place since the walk listed it.
    for (auto below = unjudged.rbegin(); below != unjudged.rend(); ++below) {
        bool inside;
        if (below->empty()) {
            inside = inside_root(root_canon_, root_);
        } else {
            const auto info = platform::lstat(root_ / *below);
            inside = verdicts.at(parent(*below)) && info && info->is_dir();
        }
        verdicts.emplace(*below, inside);
    }
    return verdicts.at(folder);
}

namespace {

// Below this many files per thread, starting a thread costs more than it saves.
constexpr std::size_t LOADS_PER_THREAD = 64;

}  // namespace

std::size_t Vault::load_all(std::vector<PendingLoad>& loads) {
    FolderVerdicts verdicts;
    // The walk listed each file itself as no link; one that became a link since is refused by
    // the read, so the file lies inside the vault exactly when its folder does.
    for (PendingLoad& load : loads) {
        load.readable = load.readable && folder_inside(parent(*load.path), verdicts);
    }
    // A file that grew past the limit since it was listed is too large, not loaded in part; a
    // failed read is tried again at the next rescan; the same bytes keep the loaded document.
    using Cause = LoadFailure::Cause;
    const auto read = [&](PendingLoad& load) {
        if (!load.readable) {
            load.failure = {check_rel(*load.path) ? Cause::NameRefused : Cause::Outside, {}};
            return;
        }
        auto bytes =
            platform::read_bounded(root_ / *load.path, MAX_DOC_BYTES, platform::LastLink::Refuse);
        if (!bytes) {
            load.failure = {Cause::Unreadable, std::move(bytes.error())};
            return;
        }
        if (bytes->size() > MAX_DOC_BYTES) {
            load.failure = {Cause::TooLarge, {}};
            return;
        }
        if (load.loaded && load.loaded->raw() == *bytes) return;
        load.doc = doc_of_bytes(std::move(*bytes), load.stamp);
    };
    // Reading and analysing touch nothing of the vault, so the files may go to any thread;
    // the documents are installed here, in order, so generations follow the table.
    constexpr std::size_t FILES_PER_TURN = 8;
    platform::for_each_index(loads.size(),
                             platform::helper_threads(loads.size() / LOADS_PER_THREAD),
                             FILES_PER_TURN, [&](std::size_t i) { read(loads[i]); });
    docs_.reserve(docs_.size() + static_cast<std::size_t>(std::count_if(
                                     loads.begin(), loads.end(), [](const PendingLoad& load) {
                                         return load.doc && !load.loaded;
                                     })));
    record_failures(loads);
    std::size_t with_document = 0;
    for (PendingLoad& load : loads) {
        if (load.doc) {
            install(*load.path, std::move(*load.doc));
            ++with_document;
        } else if (load.loaded) {
            ++with_document;
        }
    }
    return with_document;
}

void Vault::record_failures(const std::vector<PendingLoad>& loads) {
    for (const PendingLoad& load : loads) {
        if (load.failure) {
            load_failures_.insert_or_assign(*load.path, *load.failure);
        } else if (!load_failures_.empty()) {
            if (const auto found = load_failures_.find(*load.path); found != load_failures_.end()) {
                load_failures_.erase(found);
            }
        }
    }
}

const LoadFailure* Vault::load_failure(std::string_view path) const {
    const auto found = load_failures_.find(path);
    return found == load_failures_.end() ? nullptr : &found->second;
}

bool Vault::rescan_single_file() {
    const std::string& name = *single_file_;
    const fs::path absolute = root_ / name;
    auto info = platform::lstat(absolute);
    if (!info || info->type != platform::FileType::File || info->size > MAX_DOC_BYTES) {
        // The document stays loaded: the window tells the user the file is gone.
        if (entries_.erase(name) == 0) return false;
        entries_changed();
        ++version_;
        return true;
    }
    const Entry entry = entry_of(*info);
    const auto old = entries_.find(name);
    const bool unchanged = old != entries_.end() && same_listing(old->second, entry);
    if (old == entries_.end() || !(old->second == entry)) entries_changed();
    entries_.insert_or_assign(name, entry);
    const auto doc = docs_.find(name);
    const Doc* loaded = doc == docs_.end() ? nullptr : &doc->second;
    if (unchanged && loaded) return false;
    if (!loaded || !loaded->dirty) {
        auto bytes = platform::read_bounded(absolute, MAX_DOC_BYTES, platform::LastLink::Refuse);
        if (bytes && bytes->size() <= MAX_DOC_BYTES) {
            ++stamp_;
            if (!loaded || loaded->raw() != *bytes) install(name, parse_doc(*bytes, stamp_));
        }
    }
    if (unchanged) return false;
    ++version_;
    return true;
}

void Vault::install(std::string path, Doc doc) {
    doc.gen = ++last_gen_;
    if (const auto replaced = docs_.find(path); replaced != docs_.end()) {
        forget_doc(replaced->second);
    }
    if (doc.dirty) ++dirty_docs_;
    journal_.record(Change::Kind::Text, path);
    docs_.insert_or_assign(std::move(path), std::move(doc));
}

void Vault::drop_doc(DocMap::iterator doc) {
    forget_doc(doc->second);
    journal_.record(Change::Kind::Gone, doc->first);
    docs_.erase(doc);
}

void Vault::set_dirty(Doc& doc, bool dirty) {
    if (doc.dirty == dirty) return;
    doc.dirty = dirty;
    if (dirty) {
        ++dirty_docs_;
    } else {
        --dirty_docs_;
    }
}

void Vault::forget_doc(const Doc& doc) {
    if (doc.dirty) --dirty_docs_;
}

std::expected<fs::path, std::string> Vault::rel_to_path(std::string_view path) const {
    if (auto refused = check_rel(path)) return std::unexpected(std::move(*refused));
    if (path.empty()) return root_;
    return root_ / fs::path(path);
}

std::expected<fs::path, std::string> Vault::abs(std::string_view path) const {
    auto absolute = rel_to_path(path);
    if (!absolute) return absolute;
    if (inside_root(root_canon_, *absolute)) return absolute;
    // A vault folder deleted or renamed while open leaves every path without a way in; that,
    // not a link, is then the reason.
    const auto root = platform::stat(root_);
    if (!root) {
        return std::unexpected(fmt::format(fmt::runtime(platform::worded(root.error(), ROOT_GONE)),
                                           as_text(root_), root.error().message));
    }
    return std::unexpected(std::string(OUTSIDE_MESSAGE));
}

Outcome Vault::ensure_inside(const fs::path& root_canon, const fs::path& path) {
    if (inside_root(root_canon, path)) return std::nullopt;
    return std::string(OUTSIDE_MESSAGE);
}

std::expected<std::string, std::string> Vault::available(std::string_view folder,
                                                         std::string_view base,
                                                         std::string_view extension) const {
    return first_free(folder, base, extension, {});
}

std::expected<std::string, std::string> Vault::first_free(
    std::string_view folder, std::string_view base, std::string_view extension,
    const std::function<bool(std::string_view)>& also_taken) const {
    for (std::uint64_t number = 0;; ++number) {
        std::string name = number == 0 ? std::string(base) : fmt::format("{} {}", base, number);
        if (!extension.empty()) {
            name += '.';
            name += extension;
        }
        std::string candidate = join(folder, name);
        if (candidate.empty()) return std::unexpected(std::string(EMPTY_PATH_MESSAGE));
        auto absolute = abs(candidate);
        if (!absolute) return std::unexpected(std::move(absolute.error()));
        if (also_taken && also_taken(candidate)) continue;
        // Judged on the disk: hidden and not yet scanned files count as taken.
        if (!platform::lstat(*absolute)) return candidate;
    }
}

std::uint64_t Vault::gen(std::string_view path) const {
    const auto found = docs_.find(path);
    return found == docs_.end() ? 0 : found->second.gen;
}

std::string Vault::name() const {
    fs::path last;
    for (const fs::path& part : root_.relative_path()) {
        if (!part.empty() && part != ".") last = part;
    }
    return last.empty() ? std::string("cofre") : as_text(last);
}

bool Vault::exists(std::string_view path) const {
    return entries_.find(path) != entries_.end();
}

bool Vault::is_dir(std::string_view path) const {
    if (path.empty()) return true;
    const auto found = entries_.find(path);
    return found != entries_.end() && found->second.is_dir;
}

std::vector<std::string> Vault::markdown_files() const {
    std::vector<std::string> paths;
    for (const auto& [path, entry] : entries_) {
        if (!entry.is_dir && extension_is(path, "md")) paths.push_back(path);
    }
    return paths;
}

std::optional<std::string_view> Vault::text(std::string_view path) const {
    const Doc* found = doc(path);
    if (!found) return std::nullopt;
    return std::string_view(found->text);
}

const Doc* Vault::doc(std::string_view path) const {
    const auto found = docs_.find(path);
    return found == docs_.end() ? nullptr : &found->second;
}

bool Vault::arquivo_sumiu() const {
    return single_file_ && !exists(*single_file_);
}

// [SECTION] The open vault: creating, duplicating and deleting

Outcome Vault::create_file(std::string_view path, std::string_view contents) {
    if (path.empty()) return std::string(EMPTY_PATH_MESSAGE);
    auto absolute = abs(path);
    if (!absolute) return absolute.error();
    if (auto made = platform::create_dirs(absolute->parent_path()); !made) {
        return made.error().message;
    }
    auto file = platform::File::create_exclusive(*absolute, 0666);
    if (!file) return fmt::format("Não foi possível criar o arquivo: {}", file.error().message);
    platform::Status written = file->write_all(contents);
    if (written) written = file->close();
    if (!written) {
        (void)file->close();
        (void)platform::remove_file(*absolute);
        return written.error().message;
    }
    (void)rescan();
    return std::nullopt;
}

Outcome Vault::create_folder(std::string_view path) {
    if (path.empty()) return std::string(EMPTY_PATH_MESSAGE);
    auto absolute = abs(path);
    if (!absolute) return absolute.error();
    if (auto made = platform::create_dirs(*absolute); !made) return made.error().message;
    (void)rescan();
    return std::nullopt;
}

std::expected<std::string, std::string> Vault::duplicate(std::string_view source_path) {
    const std::string path(source_path);  // the saves below may drop the key it views into
    // The copy must hold the latest text.
    if (auto failed = flush()) return std::unexpected(std::move(*failed));
    if (path.empty() || (exists(path) && is_dir(path))) {
        return std::unexpected(std::string(ONLY_FILES_MESSAGE));
    }
    auto source = abs(path);
    if (!source) return std::unexpected(std::move(source.error()));
    auto copy = copy_file(*source, path);
    if (!copy) return copy;
    (void)rescan();
    return copy;
}

std::expected<std::string, std::string> Vault::copy_file(const fs::path& source,
                                                         std::string_view source_path) {
    auto info = platform::lstat(source);
    if (!info) return std::unexpected(info.error().message);
    if (info->type != platform::FileType::File) {
        return std::unexpected(std::string(ONLY_FILES_MESSAGE));
    }
    const std::string extension_part = extension(source_path);
    const std::string_view base =
        extension_part.empty() ? file_name(source_path) : stem(source_path);
    // Where names differ only by case, a copy named like its source in another case would be
    // one file on a case-insensitive disk, so it takes a number like any copy.
    const std::string source_folded = uc::to_lower(file_name(source_path));
    const auto case_twin = [&source_folded](std::string_view candidate) {
        return uc::to_lower(file_name(candidate)) == source_folded;
    };
    platform::OsError clash = platform::os_error(EEXIST);
    for (int attempt = 0; attempt < DUPLICATE_ATTEMPTS; ++attempt) {
        auto copy = first_free(parent(source_path), base, extension_part, case_twin);
        if (!copy) return copy;
        auto target = abs(*copy);
        if (!target) return std::unexpected(std::move(target.error()));
        // Created exclusively: a file that appeared under this name meanwhile is never replaced.
        auto file = platform::File::create_exclusive(*target, 0600);
        if (!file) {
            if (file.error().kind == platform::ErrorKind::AlreadyExists) continue;
            return std::unexpected(file.error().message);
        }
        if (auto copied = copy_contents(source, *file, info->permissions); !copied) {
            (void)file->close();
            (void)platform::remove_file(*target);
            return std::unexpected(copied.error().message);
        }
        return copy;
    }
    return std::unexpected(clash.message);
}

Exclusao exclusao_da_preferencia(std::string_view modo) {
    if (modo == "vault") return Exclusao::LixeiraDoCofre;
    if (modo == "permanent") return Exclusao::Permanente;
    return Exclusao::LixeiraDoSistema;
}

Outcome Vault::remove(std::string_view path, Exclusao destino) {
    if (path.empty()) return std::string("Nada para excluir.");
    auto absolute = abs(path);
    if (!absolute) return absolute.error();
    const std::string top(path);
    const auto concerned = [&top](std::string_view candidate) {
        return at_or_below(candidate, top);
    };
    // Unsaved text reaches the file before it goes; a save that did not end cleanly (a failure
    // or a conflict copy) stops the deletion so that the user can see what happened.
    if (auto failed = flush_where(concerned)) return failed;
    switch (destino) {
        case Exclusao::LixeiraDoCofre:
            if (auto failed = move_to_vault_trash(top, *absolute)) return failed;
            break;
        case Exclusao::Permanente:
            if (const platform::Status removed = is_dir(top) ? platform::remove_tree(*absolute)
                                                             : platform::remove_file(*absolute);
                !removed) {
                return removed.error().message;
            }
            break;
        case Exclusao::LixeiraDoSistema:
            if (auto moved = services_.recycle_bin(*absolute); !moved) {
                return fmt::format("Não foi possível mover para a lixeira: {}", moved.error());
            }
            break;
    }
    std::erase_if(docs_, [&](const auto& item) {
        if (!concerned(item.first)) return false;
        forget_doc(item.second);
        return true;
    });
    (void)rescan();
    return std::nullopt;
}

Outcome Vault::move_to_vault_trash(std::string_view path, const fs::path& absolute) {
    const fs::path trash = root_ / ".trash";
    if (auto outside = ensure_inside(root_canon_, trash)) return outside;
    if (auto made = platform::create_dirs(trash); !made) return made.error().message;
    const std::string name(file_name(path));
    // Flat, and nothing in it is ever replaced: a taken name (a dangling link included) moves
    // on to the next number.
    for (std::uint64_t number = 0;; ++number) {
        const fs::path target = trash / (number == 0 ? name : fmt::format("{} {}", number, name));
        if (platform::lstat(target)) continue;
        auto moved = platform::rename_noreplace(absolute, target);
        if (moved) return std::nullopt;
        if (moved.error().kind != platform::ErrorKind::AlreadyExists) {
            return moved.error().message;
        }
    }
}

}  // namespace vault
