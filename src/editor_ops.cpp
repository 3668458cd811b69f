/*
 * Decides whether an action is allowed at a selection and, when it is not, which message explains
 * the refusal. Lines are classed as plain, fenced code or front matter, the selection becomes byte
 * offsets, and both are boiled down with the markdown tables into a Context, which enabled() then
 * checks rule by rule. There are two routes to a Context: Doc models the whole text for one
 * question, while ProtectedBlocks keeps block offsets between questions. For the second route,
 * read must come first and read_again must follow each change, because the stored offsets describe
 * one exact text.
 */
#include "editor_ops.h"

#include <algorithm>

#include "codigo.h"
#include "editor.h"
#include "editor_ops_internal.h"
#include "platform/unicode.h"

// Index:
// [SECTION] Text helpers
// [SECTION] Line model
// [SECTION] Fenced blocks and front matter
// [SECTION] Selection context
// [SECTION] Enabling rules

namespace editor_ops {

namespace unicode = platform::unicode;

namespace {

// [SECTION] Text helpers

std::string_view without_leading_white_space(std::string_view text) {
    return text.substr(internal::leading_white_space(text));
}

bool is_blank(std::string_view text) {
    return internal::is_blank(text);
}

// Finds where the trimmed view ends inside the original, so it relies on trim returning a view
// into the same buffer. Leading white space stays, which is why an indented "---" does not pass as
// a front matter fence.
std::string_view without_trailing_white_space(std::string_view text) {
    const std::string_view trimmed = unicode::trim(text);
    const auto trimmed_end =
        static_cast<std::size_t>(trimmed.data() - text.data()) + trimmed.size();
    return trimmed.empty() ? std::string_view{} : text.substr(0, trimmed_end);
}

// Counts how many times c repeats at the very start; a text made up of c alone, or an empty one,
// gives its full size.
std::size_t run_of(std::string_view text, char c) {
    const std::size_t end = text.find_first_not_of(c);
    return end == std::string_view::npos ? text.size() : end;
}

// A closing line needs the opening's character, a run at least as long, and nothing but white
// space after it. An opening of four backticks is not closed by three, but is closed by five.
bool closes(std::string_view line, Abertura fence) {
    const std::string_view rest = without_leading_white_space(line);
    const std::size_t run = run_of(rest, fence.ch);
    return run >= fence.len && is_blank(rest.substr(run));
}

// "---" can open or close front matter, while "..." can only close it.
bool is_front_matter_fence(std::string_view line, bool opening) {
    const std::string_view text = without_trailing_white_space(line);
    return text == "---" || (!opening && text == "...");
}

bool protected_kind(LineKind kind) {
    return kind != LineKind::Plain;
}

}  // namespace

// [SECTION] Line model

std::optional<Abertura> abertura(std::string_view line) {
    // Indentation is dropped before measuring, so the returned length counts fence characters
    // alone and cannot be used as an offset into an indented line.
    const std::string_view rest = without_leading_white_space(line);
    if (rest.empty() || (rest.front() != '`' && rest.front() != '~')) return std::nullopt;
    const char ch = rest.front();
    const std::size_t run = run_of(rest, ch);
    if (run < 3) return std::nullopt;
    // A backtick after the opening run means inline code, as in "```a```", not a fence. Tilde
    // fences have no such limit.
    if (ch == '`' && rest.find('`', run) != std::string_view::npos) return std::nullopt;
    return Abertura{ch, run};
}

namespace {

// Gives half-open [start, end) ranges that leave out the line feed. Text with n line feeds yields
// n + 1 lines: "" gives (0,0), and "a\n" gives (0,1) and (2,2). There is therefore at least one
// line, which callers using front() and back() depend on.
std::vector<std::pair<std::size_t, std::size_t>> split_at_line_feeds(std::string_view text) {
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    std::size_t start = 0;
    for (std::size_t at = text.find('\n'); at != std::string_view::npos;
         at = text.find('\n', start)) {
        lines.emplace_back(start, at);
        start = at + 1;
    }
    lines.emplace_back(start, text.size());
    return lines;
}

// The front matter's closing line, when line 0 opens one and a later line closes it.
template <class LineAt>
std::optional<std::size_t> front_matter_close(std::size_t line_count, LineAt line_at) {
    if (line_count == 0 || !is_front_matter_fence(line_at(0), true)) return std::nullopt;
    for (std::size_t k = 1; k < line_count; ++k) {
        if (is_front_matter_fence(line_at(k), false)) return k;
    }
    // An opener that nothing closes is not front matter, so its lines stay open to the fence scan.
    return std::nullopt;
}

}  // namespace

// Both initialisers read the parameter rather than a member, so the order in which the members are
// declared does not matter. linha hands out views into this text, so the caller's buffer must
// outlive their use.
Doc::Doc(std::string_view text_in, bool with_front_matter)
    : lines(split_at_line_feeds(text_in)), text(text_in) {
    const std::size_t count = lines.size();
    kinds.assign(count, LineKind::Plain);
    fence_lines.assign(count, false);
    content_lines.assign(count, false);

    std::size_t i = 0;
    if (with_front_matter) {
        if (const auto close = front_matter_close(count, [&](std::size_t k) { return linha(k); })) {
            // The closing line belongs to the front matter, hence the + 1. The fence scan starts
            // after it, so backticks among the properties open nothing.
            std::fill_n(kinds.begin(), *close + 1, LineKind::FrontMatter);
            i = *close + 1;
        }
    }
    while (i < count) {
        const auto opening = abertura(linha(i));
        if (!opening) {
            ++i;
            continue;
        }
        kinds[i] = LineKind::Code;
        fence_lines[i] = true;
        std::size_t j = i + 1;
        while (j < count && !closes(linha(j), *opening)) {
            kinds[j] = LineKind::Code;
            content_lines[j] = true;
            ++j;
        }
        if (j < count) {
            kinds[j] = LineKind::Code;
            fence_lines[j] = true;
            fences.push_back(Fence{i, j});
            closed_pairs.emplace_back(i, j);
        } else {
            // Without a closing line the block runs to the end of the text. It is left out of
            // closed_pairs, so it cannot count as a whole fence later.
            fences.push_back(Fence{i, std::nullopt});
        }
        // Steps past the closing line, which would otherwise be taken as the opening of another
        // block.
        i = j + 1;
    }
}

std::string_view Doc::linha(std::size_t i) const {
    return text.substr(lines[i].first, lines[i].second - lines[i].first);
}

std::size_t Doc::linha_de(std::size_t byte) const {
    const auto after =
        std::ranges::upper_bound(lines, byte, {}, [](const auto& line) { return line.first; });
    return after == lines.begin() ? 0 : static_cast<std::size_t>(after - lines.begin()) - 1;
}

// [SECTION] Fenced blocks and front matter

namespace {

// Byte offsets of one block. start and end span the fence lines without the final line feed;
// content_end is where the closing line starts, so the content range still holds the line feed
// before it.
struct BlockBounds {
    std::size_t start, end, content_start, content_end;
};

BlockBounds bounds_of(const Doc& doc, const Fence& fence) {
    const std::size_t opening_end = doc.lines[fence.opening].second;
    // The + 1 skips the line feed after the opening line. When that line is the last one there is
    // none to skip, and the minimum keeps the offset within the text, leaving the content empty.
    const std::size_t content_start = std::min(opening_end + 1, doc.text.size());
    if (!fence.closing) {
        return {doc.lines[fence.opening].first, doc.lines.back().second, content_start,
                doc.text.size()};
    }
    const auto [closing_start, closing_end] = doc.lines[*fence.closing];
    return {doc.lines[fence.opening].first, closing_end, content_start, closing_start};
}

}  // namespace

// In "```\nx\n```" the content range is 4 to 6 and the content string is "x", one byte shorter
// than the range. A block with no lines inside and one with a single blank line both give an empty
// string; only the offsets tell them apart, 4 to 4 against 4 to 5.
std::vector<Bloco> blocos_de(const Doc& doc) {
    std::vector<Bloco> blocks;
    blocks.reserve(doc.fences.size());
    for (const Fence& fence : doc.fences) {
        const BlockBounds at = bounds_of(doc, fence);
        std::string_view content =
            doc.text.substr(at.content_start, at.content_end - at.content_start);
        // The lines between two fences end with the line feed before the closing line.
        if (fence.closing && !content.empty()) content.remove_suffix(1);
        blocks.push_back(Bloco{
            .opening = std::string(doc.linha(fence.opening)),
            .content = std::string(content),
            .closing = fence.closing ? std::optional<std::string>(doc.linha(*fence.closing))
                                     : std::nullopt,
            .start = at.start,
            .end = at.end,
            .content_start = at.content_start,
            .content_end = at.content_end,
        });
    }
    return blocks;
}

std::vector<Bloco> blocos_de(std::string_view text, bool with_front_matter) {
    return blocos_de(Doc(text, with_front_matter));
}

// The result is the end of the closing line, before its line feed: "---\na: 1\n---\nx" gives 12.
// An unclosed opener gives no value, as in Doc.
std::optional<std::size_t> fim_frontmatter(std::string_view text, bool with_front_matter) {
    if (!with_front_matter) return std::nullopt;
    const auto lines = split_at_line_feeds(text);
    const auto close = front_matter_close(lines.size(), [&](std::size_t k) {
        return text.substr(lines[k].first, lines[k].second - lines[k].first);
    });
    if (!close) return std::nullopt;
    return lines[*close].second;
}

// [SECTION] Selection context

std::pair<std::size_t, std::size_t> sel_bytes(std::string_view text, std::size_t a, std::size_t b) {
    // The two positions may come in either order. Swapping them first keeps b - a from wrapping
    // and guarantees start <= end for the code that takes substrings from the result.
    if (a > b) std::swap(a, b);
    // The selection's end is walked to from its start, not from the text's.
    const std::size_t start = editor::byte_of(text, a);
    return {start, start + editor::byte_of(text.substr(start), b - a)};
}

namespace {

bool has_front_matter_block(const Doc& doc) {
    return doc.kinds.front() == LineKind::FrontMatter;
}

// Call this only after has_front_matter_block: with no front matter line the search stops at index
// 0 and the - 1 wraps. When the whole text is front matter, the search ends past the last line and
// the - 1 lands on it.
std::size_t front_matter_end(const Doc& doc) {
    const auto last =
        std::ranges::find_if(doc.kinds, [](LineKind k) { return k != LineKind::FrontMatter; });
    return doc.lines[static_cast<std::size_t>(last - doc.kinds.begin()) - 1].second;
}

// Tells whether an edit here would hit part of a protected block without covering it. With a fence
// at bytes 4 to 11, a caret from 4 through 11 counts, as do selections 6 to 8 and 0 to 5.
// Selection 4 to 11 covers the block whole, and 0 to 4 merely touches it, so neither counts.
bool cuts_protected_block(const Doc& doc, std::size_t start, std::size_t end) {
    for (const Fence& fence : doc.fences) {
        const BlockBounds block = bounds_of(doc, fence);
        if (start == end) {
            const std::size_t c = start;
            if (block.start <= c && c <= block.end && !(block.start == c && c == block.end)) {
                return true;
            }
        } else if (start < block.end && block.start < end &&
                   (block.start < start || end < block.end)) {
            return true;
        }
    }
    if (!has_front_matter_block(doc)) return false;
    const std::size_t f = front_matter_end(doc);
    // Unlike a fence, front matter does not claim a caret at its very end, so typing after the
    // closing line is not a cut.
    if (start == end) return start < f && !doc.text.empty();
    // Covering the front matter exactly still counts as a cut; only a selection of the entire text
    // escapes. In "---\n---\nx", 0 to 7 is a cut and 0 to 9 is not.
    return end != 0 && start < f && !(start == 0 && end == doc.text.size());
}

// Takes whichever end lies further on, so the separator line counts as part of the table even if
// table.end falls before it.
std::size_t last_byte(const markdown::Table& table) {
    return std::max(table.end, table.separator.end);
}

void add_table_facts(Context& c, std::span<const markdown::Table> tables, std::size_t start,
                     std::size_t end) {
    // Flags are only ever switched on here, so facts from several touched tables add up. The
    // bounds are inclusive: a caret right at a table's edge is in the table.
    for (const markdown::Table& table : tables) {
        if (end < table.start || last_byte(table) < start) continue;
        c.in_table = true;
        const markdown::Row& header = table.rows.front();
        // Only the start of the selection is tested, so one that begins above the header and runs
        // into it does not set on_table_head.
        if ((table.separator.start <= start && start <= table.separator.end) ||
            (header.start <= start && start <= header.end)) {
            c.on_table_head = true;
        }
        // The whole selection must fit in one row and then in one cell of it. A selection spanning
        // two rows finds no row and leaves in_one_cell unset.
        const auto row = std::ranges::find_if(
            table.rows, [&](const markdown::Row& r) { return r.start <= start && end <= r.end; });
        if (row != table.rows.end() &&
            std::ranges::any_of(row->cells, [&](const markdown::Cell& cell) {
                return cell.start <= start && end <= cell.end;
            })) {
            c.in_one_cell = true;
        }
    }
}

Context context_of(const Doc& doc, std::span<const markdown::Table> tables, std::size_t start,
                   std::size_t end, bool READ_ONLY) {
    Context c;
    c.has_selection = start != end;
    c.multiline = doc.text.substr(start, end - start).find('\n') != std::string_view::npos;
    c.empty_text = doc.text.empty();
    c.read_only = READ_ONLY;

    const auto [first, r] = internal::selected_lines(doc, start, end);
    // The line holding the end offset is looked up apart from the selected range, as the two can
    // differ when a selection stops at a line start.
    const std::size_t end_line = doc.linha_de(end);

    c.touches_protected = false;
    // Starts as true so that the loop can only knock it down; touches_protected works the other
    // way round.
    c.all_protected = true;
    c.inside_code_content = true;
    for (std::size_t line = first; line <= r; ++line) {
        const bool prot = protected_kind(doc.kinds[line]);
        c.touches_protected = c.touches_protected || prot;
        c.all_protected = c.all_protected && prot;
        c.inside_code_content = c.inside_code_content && doc.content_lines[line];
    }
    c.inside_code_content = c.inside_code_content && doc.content_lines[end_line];
    c.starts_in_code = doc.kinds[first] == LineKind::Code;
    c.starts_in_front_matter = doc.kinds[first] == LineKind::FrontMatter;
    c.ends_in_protected = protected_kind(doc.kinds[end_line]);

    // Lines are compared, not bytes, so a selection from the middle of the opening line to the
    // middle of the closing line still counts as the whole fence.
    if (c.has_selection && c.starts_in_code &&
        std::ranges::find(doc.closed_pairs, std::pair{first, r}) != doc.closed_pairs.end()) {
        c.whole_fence = true;
        // The indentation has to go first, because the length from abertura is used as an offset
        // just below. "~~~ c" leaves " c" and has a language; "~~~ " leaves only white space and
        // has none.
        const std::string_view opening = without_leading_white_space(doc.linha(first));
        const auto fence = abertura(opening);
        c.fence_has_language = fence && !is_blank(opening.substr(fence->len));
    }
    c.cuts_protected_block = cuts_protected_block(doc, start, end);
    add_table_facts(c, tables, start, end);
    return c;
}

}  // namespace

Context context(std::string_view text, std::span<const markdown::Table> tables, std::size_t a,
                std::size_t b, bool READ_ONLY, bool with_front_matter) {
    const auto [start, end] = sel_bytes(text, a, b);
    // The tables carry byte offsets that are compared with start and end, so they must come from
    // this same text.
    return context_of(Doc(text, with_front_matter), tables, start, end, READ_ONLY);
}

Context context(std::string_view text, std::size_t a, std::size_t b, bool READ_ONLY,
                bool with_front_matter) {
    const std::vector<markdown::Table> tables = markdown::tables(text);
    return context(text, tables, a, b, READ_ONLY, with_front_matter);
}

// [SECTION] Protected blocks kept across edits

namespace {

// The line holding byte `at` (a line feed belongs to the line it ends), without its line feed.
std::pair<std::size_t, std::size_t> line_holding(std::string_view text, std::size_t at) {
    at = std::min(at, text.size());
    // At offset 0 there is nothing before to search, and at - 1 would wrap and make rfind search
    // the whole text. In "ab\ncd", offset 2 gives (0,2) and offset 3 gives (3,5).
    const std::size_t feed_before = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
    const std::size_t start = feed_before == std::string_view::npos ? 0 : feed_before + 1;
    return {start, std::min(text.find('\n', at), text.size())};
}

}  // namespace

// Reads lines from a line start that lies outside any block and appends the blocks it finds to
// out. It returns the line start where stop agreed to end, or the text size when it read
// everything. A block still open at the end keeps an empty closing.
template <class Stop>
std::size_t ProtectedBlocks::pair(std::string_view text, std::size_t from, std::vector<Block>& out,
                                  Stop&& stop) const {
    std::optional<Abertura> open;
    for (std::size_t at = from;;) {
        // stop is asked only between blocks, because a block cut short would lose its closing
        // line. The test on from makes sure that at least one line is read.
        if (!open && at > from && stop(at)) return at;
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        if (!open) {
            if ((open = abertura(line))) out.push_back({at, end, std::nullopt});
        } else if (closes(line, *open)) {
            out.back().closing = std::pair{at, end};
            open.reset();
        }
        if (end == text.size()) return text.size();
        at = end + 1;
    }
}

void ProtectedBlocks::read(std::string_view text, bool with_front_matter) {
    with_front_matter_ = with_front_matter;
    front_matter_opens_ = false;
    front_matter_close_.reset();
    blocks_.clear();
    // Set ahead of the early return below, since read_again checks the next change against this
    // size.
    size_ = text.size();
    std::size_t from = 0;
    if (with_front_matter) {
        const std::size_t first_end = line_holding(text, 0).second;
        front_matter_opens_ = is_front_matter_fence(text.substr(0, first_end), true);
        for (std::size_t end = first_end; front_matter_opens_ && end < text.size();) {
            const std::size_t at = end + 1;
            end = std::min(text.find('\n', at), text.size());
            if (is_front_matter_fence(text.substr(at, end - at), false)) {
                front_matter_close_ = std::pair{at, end};
                break;
            }
        }
        if (front_matter_close_) {
            // The closing line is the last one, so no fence can follow, and stepping over a line
            // feed would go past the end.
            if (front_matter_close_->second == text.size()) return;
            from = front_matter_close_->second + 1;
        }
    }
    pair(text, from, blocks_, [](std::size_t) { return false; });
}

// Expects the stored blocks to describe the text before the change and text to be the one after
// it. It pairs fences again from the changed line until the old pairing holds once more, then
// shifts the later blocks.
void ProtectedBlocks::read_again(std::string_view text, const platform::TextChange& change) {
    // The sizes must add up: 20 bytes with 3 removed and 5 inserted must now be 22. If they do
    // not, the stored offsets belong to some other text and everything is read again.
    if (change.old_end() > size_ || text.size() != size_ - change.removed + change.inserted) {
        read(text, with_front_matter_);
        return;
    }
    // The front matter stays while the edit begins after its closing line (after the first line
    // when that opens none); anything else reads the whole text again.
    if (with_front_matter_) {
        const std::size_t first_line_end = line_holding(text, 0).second;
        // If front matter was opened but never closed, any edit might supply the closing line, so
        // nothing is kept. The comparison is strict because typing right at the end of the closing
        // line changes that line.
        const bool kept = front_matter_opens_
                              ? front_matter_close_ && change.start > front_matter_close_->second
                              : change.start > first_line_end;
        if (!kept) {
            read(text, with_front_matter_);
            return;
        }
    }
    // Binary search for the last block opening before at, which needs blocks_ sorted by opening.
    // The pointer goes into blocks_, so it must not be used once blocks are erased or inserted.
    const auto opened_before = [&](std::size_t at) {
        const auto after = std::partition_point(blocks_.begin(), blocks_.end(),
                                                [&](const Block& b) { return b.opening < at; });
        return after == blocks_.begin() ? nullptr : &*(after - 1);
    };
    // A line start inside a block (past its opening line) pairs on from where that began.
    const auto inside = [](const Block* block, std::size_t at) {
        return block && (!block->closing || at <= block->closing->first);
    };
    // Everything before the change is untouched, so this line start is the same offset in the old
    // and the new text and can be looked up in the old blocks.
    const std::size_t changed_line = line_holding(text, change.start).first;
    // The + 1 lets a block that opens on the changed line itself be found.
    const Block* around = opened_before(changed_line + 1);
    const std::size_t from = inside(around, changed_line) ? around->opening : changed_line;
    // When more is removed than inserted this wraps, and later additions wrap back: removing 5 and
    // inserting 2 makes adding by the same as subtracting 3.
    const std::size_t by = change.inserted - change.removed;  // modulo
    // Collected apart from blocks_, because the stop test still looks up old offsets there.
    std::vector<Block> fresh;
    // Past the inserted text, a line start also existed in the old text, at - by bytes in. If no
    // block was open there before either, the rest pairs as it did. Inserting "b" at 1 in
    // "a\n\n```\nx\n```" re-reads "ab" and stops at 3, which was 2; the fence is kept and its
    // opening moves from 3 to 4.
    const std::size_t stop = pair(text, from, fresh, [&](std::size_t at) {
        if (at <= change.new_end()) return false;
        const std::size_t was = at - by;
        return !inside(opened_before(was), was);
    });
    const auto index_from = [&](std::size_t at) {
        return static_cast<std::size_t>(
            std::partition_point(blocks_.begin(), blocks_.end(),
                                 [&](const Block& b) { return b.opening < at; }) -
            blocks_.begin());
    };
    // Old blocks in [first, last) are the ones read again. Both indexes must be taken before the
    // shift below, while blocks_ still holds old offsets.
    const std::size_t first = index_from(from);
    // Having read to the end means that no later block survives, so the range runs to the end of
    // the list.
    const std::size_t last = stop == text.size() ? blocks_.size() : index_from(stop - by);
    // Blocks before first and the front matter lie ahead of the change and need no shift.
    for (std::size_t i = last; i < blocks_.size(); ++i) {
        Block& moved = blocks_[i];
        moved.opening += by;
        moved.opening_end += by;
        if (moved.closing) {
            moved.closing->first += by;
            moved.closing->second += by;
        }
    }
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(first),
                  blocks_.begin() + static_cast<std::ptrdiff_t>(last));
    // Inserting at the same index puts the new blocks in the gap just erased, which keeps blocks_
    // sorted for the binary searches.
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(first), fresh.begin(),
                   fresh.end());
    size_ = text.size();
}

Context ProtectedBlocks::context(std::string_view text, std::span<const markdown::Table> tables,
                                 std::size_t a, std::size_t b, bool read_only) const {
    const auto [start, end] = sel_bytes(text, a, b);
    return context_of_bytes(text, tables, start, end, read_only);
}

// Gathers the same facts as context_of by searching the stored blocks, with no line list; lines
// are named here by their start offset. text must be the one last given to read or read_again, and
// start must not exceed end.
Context ProtectedBlocks::context_of_bytes(std::string_view text,
                                          std::span<const markdown::Table> tables,
                                          std::size_t start, std::size_t end,
                                          bool read_only) const {
    Context c;
    c.has_selection = start != end;
    c.multiline = text.substr(start, end - start).find('\n') != std::string_view::npos;
    c.empty_text = text.empty();
    c.read_only = read_only;

    const auto block_of = [&](std::size_t line_start) -> const Block* {
        const auto after =
            std::partition_point(blocks_.begin(), blocks_.end(),
                                 [&](const Block& block) { return block.opening <= line_start; });
        if (after == blocks_.begin()) return nullptr;
        const Block& block = *(after - 1);
        // Past the closing line the block no longer applies; an unclosed block holds for the rest
        // of the text.
        if (block.closing && line_start > block.closing->first) return nullptr;
        return &block;
    };
    const auto kind_of = [&](std::size_t line_start) {
        if (front_matter_close_ && line_start <= front_matter_close_->first) {
            return LineKind::FrontMatter;
        }
        return block_of(line_start) ? LineKind::Code : LineKind::Plain;
    };
    // Content means strictly between the fences, so the opening and closing lines themselves are
    // excluded.
    const auto content_line = [&](std::size_t line_start) {
        if (kind_of(line_start) != LineKind::Code) return false;
        const Block* block = block_of(line_start);
        return line_start > block->opening &&
               (!block->closing || line_start < block->closing->first);
    };

    const std::size_t first = line_holding(text, start).first;
    const std::size_t end_line = line_holding(text, end).first;
    std::size_t last = end_line;
    // A selection that stops at the start of a line does not select that line: 0 to 3 in "ab\ncd"
    // covers only the first. A caret there keeps its line, hence start < end.
    if (start < end && last > first && end == last) last = line_holding(text, end - 1).first;

    c.touches_protected = false;
    c.all_protected = true;
    c.inside_code_content = true;
    for (std::size_t line = first;;) {
        const bool prot = protected_kind(kind_of(line));
        c.touches_protected = c.touches_protected || prot;
        c.all_protected = c.all_protected && prot;
        c.inside_code_content = c.inside_code_content && content_line(line);
        // Leaving before the search guarantees a line feed is found, since a later line exists.
        // Otherwise npos + 1 would wrap to 0 and restart the walk.
        if (line >= last) break;
        line = text.find('\n', line) + 1;
    }
    // In "```\nx\n```", selecting 4 to 6 covers only the "x" line but ends on the closing fence,
    // so it is not inside the content.
    c.inside_code_content = c.inside_code_content && content_line(end_line);
    c.starts_in_code = kind_of(first) == LineKind::Code;
    c.starts_in_front_matter = kind_of(first) == LineKind::FrontMatter;
    c.ends_in_protected = protected_kind(kind_of(end_line));

    if (c.has_selection && c.starts_in_code) {
        const Block* block = block_of(first);
        // The lookup cannot be null here, because starts_in_code already means that a block holds
        // this line.
        if (block->opening == first && block->closing && block->closing->first == last) {
            c.whole_fence = true;
            const std::string_view opening = without_leading_white_space(
                text.substr(block->opening, block->opening_end - block->opening));
            const auto fence = abertura(opening);
            c.fence_has_language = fence && !is_blank(opening.substr(fence->len));
        }
    }

    // Only the blocks that reach the selection can be cut by an edit there.
    c.cuts_protected_block = false;
    // Blocks are in order and do not overlap, so their ends rise too and can be searched. A block
    // ending exactly at start is kept, as a caret there still counts as cutting it.
    const auto reaching = std::partition_point(blocks_.begin(), blocks_.end(), [&](const Block& k) {
        return (k.closing ? k.closing->second : text.size()) < start;
    });
    for (auto block = reaching; block != blocks_.end() && block->opening <= end; ++block) {
        const std::size_t from = block->opening;
        const std::size_t to = block->closing ? block->closing->second : text.size();
        const bool cut = start == end
                             ? from <= start && start <= to && !(from == start && start == to)
                             : start < to && from < end && (from < start || end < to);
        if (cut) c.cuts_protected_block = true;
    }
    if (!c.cuts_protected_block && front_matter_close_) {
        const std::size_t f = front_matter_close_->second;
        c.cuts_protected_block = start == end
                                     ? start < f && !text.empty()
                                     : end != 0 && start < f && !(start == 0 && end == text.size());
    }
    // Both searches need the tables in text order. Tables that merely touch the selection stay in
    // the range, matching the inclusive test in add_table_facts.
    const auto first_table = std::partition_point(
        tables.begin(), tables.end(),
        [&](const markdown::Table& table) { return last_byte(table) < start; });
    const auto past =
        std::partition_point(first_table, tables.end(),
                             [&](const markdown::Table& table) { return table.start <= end; });
    add_table_facts(c, {first_table, past}, start, end);
    return c;
}

// [SECTION] Enabling rules

namespace {

namespace message {
// These messages are string literals, so the views that enabled returns stay valid for the life of
// the program.
constexpr std::string_view READ_ONLY = "Somente leitura: o texto não pode ser alterado.";
constexpr std::string_view TABLE_BLOCK =
    "Dentro de tabela, esta ação mudaria a estrutura da tabela (bloco de linha); nada foi "
    "alterado.";
constexpr std::string_view TABLE_HEAD =
    "A linha de cabeçalho e a linha separadora da tabela não podem ser apagadas.";
constexpr std::string_view ONE_CELL =
    "Dentro de tabela, esta ação só vale para um trecho de texto dentro de uma única célula; "
    "nada foi alterado.";
constexpr std::string_view FENCE_LANGUAGE =
    "Este bloco tem linguagem; apague as cercas manualmente.";
constexpr std::string_view PASTED_FENCE =
    "O texto colado tem marcas de cerca; cole fora do bloco de código.";
constexpr std::string_view SELECT_TO_CUT = "Selecione o texto para recortar.";
constexpr std::string_view INSIDE_CODE =
    "Dentro de bloco de código: esta ação não altera o conteúdo da cerca.";
constexpr std::string_view SELECT_TO_CLEAR = "Selecione o texto para limpar a formatação.";
constexpr std::string_view ONE_LINE_TEXT =
    "A descrição do link ou da imagem precisa caber em uma linha.";
constexpr std::string_view TABLE_SIZE = "A tabela precisa de 1 a 100 linhas e de 1 a 20 colunas.";
constexpr std::string_view IN_FRONT_MATTER =
    "Dentro do frontmatter: esta ação não altera as propriedades.";
constexpr std::string_view SELECTION_PROTECTED = "A seleção inclui bloco de código ou frontmatter.";
constexpr std::string_view CARET_PROTECTED =
    "O ponto de inserção está em bloco de código ou frontmatter.";
}  // namespace message

std::string_view position_message(const Context& c) {
    if (c.starts_in_front_matter) return message::IN_FRONT_MATTER;
    return c.has_selection ? message::SELECTION_PROTECTED : message::CARET_PROTECTED;
}

// Used for cutting, where a selection is already certain, so no caret wording is needed.
std::string_view selection_message(const Context& c) {
    return c.starts_in_front_matter ? message::IN_FRONT_MATTER : message::SELECTION_PROTECTED;
}

bool has_line_feed(std::string_view text) {
    return text.find('\n') != std::string_view::npos;
}

bool has_fence_line(std::string_view pasted) {
    std::size_t start = 0;
    // The <= lets the empty line after a final line feed be examined; start then becomes size + 1
    // and ends the loop.
    while (start <= pasted.size()) {
        const std::size_t end = std::min(pasted.find('\n', start), pasted.size());
        if (codigo::abertura(pasted.substr(start, end - start))) return true;
        start = end + 1;
    }
    return false;
}

bool is_block_math(const Op& op) {
    const auto* math = std::get_if<Op::Math>(&op);
    return math && math->block;
}

bool is_code_block(const Op& op) {
    const auto* set = std::get_if<Op::SetBlock>(&op);
    return set && set->kind == BlockKind::CodeBlock;
}

bool is_link_like(const Op& op) {
    return op.is<Op::Link>() || op.is<Op::ExternalLink>() || op.is<Op::Image>();
}

// The given description of a link or image, and its target.
std::pair<const std::optional<std::string>*, std::string_view> link_parts(const Op& op) {
    if (const auto* link = std::get_if<Op::Link>(&op)) return {&link->text, link->target};
    if (const auto* link = std::get_if<Op::ExternalLink>(&op)) return {&link->text, link->url};
    // Anything other than the three link-like kinds makes std::get throw, so callers check
    // is_link_like first. The returned pointer and view point into op.
    const auto& image = std::get<Op::Image>(op);
    return {&image.alt, image.target};
}

// These are refused anywhere in a table, whatever is selected. SetBlock counts for every kind,
// while inline math is left to the one-cell rule.
bool breaks_table_rows(const Op& op) {
    return is_block_math(op) || op.is<Op::SetBlock>() || op.is<Op::OrderedList>() ||
           op.is<Op::BulletList>() || op.is<Op::TaskList>() || op.is<Op::InsertTable>() ||
           op.is<Op::Rule>();
}

// The table rules; absent lets the general rules decide.
std::optional<std::optional<std::string_view>> table_rule(const Op& op, const Context& c) {
    // A plain nullopt empties the outer optional, meaning no verdict; a returned message fills
    // both layers.
    if (!c.in_table) return std::nullopt;
    if (breaks_table_rows(op)) return message::TABLE_BLOCK;
    if (op.is<Op::DeleteLine>() && c.on_table_head) return message::TABLE_HEAD;
    // These three skip the one-cell rule and go on to the later checks. Deleting a header line has
    // to be refused before this point.
    if (op.is<Op::DeleteLine>() || op.is<Op::Paste>() || op.is<Op::Cut>()) return std::nullopt;
    if (is_link_like(op)) {
        const auto [text, target] = link_parts(op);
        // A table row is a single line of text, so a line feed in either part would split it.
        if ((*text && has_line_feed(**text)) || has_line_feed(target)) return message::TABLE_BLOCK;
    }
    if (const auto* insert = std::get_if<Op::InsertText>(&op);
        insert && has_line_feed(insert->text)) {
        return message::TABLE_BLOCK;
    }
    if (!c.in_one_cell) return message::ONE_CELL;
    return std::nullopt;
}

std::optional<std::string_view> paste_rule(const Op::Paste& paste, const Context& c) {
    // Must come before the cut test: a caret in a code line also counts as cutting its block, so
    // the other order would refuse every paste into code.
    if (c.inside_code_content) {
        if (has_fence_line(paste.text)) return message::PASTED_FENCE;
        return std::nullopt;
    }
    if (c.cuts_protected_block) return position_message(c);
    return std::nullopt;
}

std::optional<std::string_view> cut_rule(const Context& c) {
    if (!c.has_selection) return message::SELECT_TO_CUT;
    // Cutting text within the content leaves both fences in place, so it is allowed even though
    // the block is partly covered.
    if (c.inside_code_content || !c.cuts_protected_block) return std::nullopt;
    return selection_message(c);
}

std::optional<std::string_view> general_rule(const Op& op, const Context& c) {
    // ends_in_protected adds the case where a selection stops right at the start of a protected
    // line that it does not include.
    const bool near_protected = c.touches_protected || c.ends_in_protected;
    if (op.is<Op::ClearFormatting>()) {
        return c.has_selection ? std::nullopt : std::optional(message::SELECT_TO_CLEAR);
    }
    if (op.is<Op::Math>() && !is_block_math(op)) return std::nullopt;
    if (op.is<Op::SetBlock>()) {
        // Fully protected selections were answered in enabled, so this one mixes protected and
        // plain lines.
        if (c.touches_protected && is_code_block(op)) return message::SELECTION_PROTECTED;
        return std::nullopt;
    }
    if (is_link_like(op)) {
        if (near_protected) return position_message(c);
        // A description given with the action passes here even when several lines are selected;
        // only a missing one makes the line count matter.
        if (!*link_parts(op).first && c.multiline) return message::ONE_LINE_TEXT;
        return std::nullopt;
    }
    if (const auto* table = std::get_if<Op::InsertTable>(&op)) {
        if (near_protected) return position_message(c);
        const bool fits =
            table->rows >= 1 && table->rows <= 100 && table->cols >= 1 && table->cols <= 20;
        return fits ? std::nullopt : std::optional(message::TABLE_SIZE);
    }
    if (is_block_math(op) || op.is<Op::Rule>() || op.is<Op::InsertEmoji>() ||
        op.is<Op::InsertText>()) {
        return near_protected ? std::optional(position_message(c)) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

// Returns nothing when the action is allowed and the reason when it is not. The order of the
// checks decides which message wins.
std::optional<std::string_view> enabled(const Op& op, const Context& c) {
    if (c.read_only) return message::READ_ONLY;
    if (auto verdict = table_rule(op, c)) return *verdict;
    // Has to precede the all_protected test, since a fully selected fence consists of protected
    // lines and would be refused there. A bare "```" fence is allowed through, while "```c" gets
    // the language message.
    if (is_code_block(op) && c.whole_fence) {
        return c.fence_has_language ? std::optional(message::FENCE_LANGUAGE) : std::nullopt;
    }
    if (const auto* paste = std::get_if<Op::Paste>(&op)) return paste_rule(*paste, c);
    if (op.is<Op::Cut>()) return cut_rule(c);
    // Paste and cut were settled above by their own rules, so this does not block them inside
    // code.
    if (c.all_protected) {
        return c.starts_in_front_matter ? message::IN_FRONT_MATTER : message::INSIDE_CODE;
    }
    return general_rule(op, c);
}

}  // namespace editor_ops
