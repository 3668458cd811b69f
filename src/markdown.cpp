#include "markdown.h"

#include <algorithm>
#include <iterator>
#include <type_traits>

#include "codigo.h"
#include "platform/ascii.h"
#include "platform/splice.h"
#include "platform/unicode.h"

// Index
// [SECTION] Text helpers
// [SECTION] Lines
// [SECTION] Line prefixes
// [SECTION] Pipe tables
// [SECTION] Blocks
// [SECTION] Blocks read again after an edit
// [SECTION] Callout titles and word count

namespace markdown {

namespace ascii = platform::ascii;
namespace unicode = platform::unicode;

namespace {

// [SECTION] Text helpers

bool is_white_space_at(std::string_view text, std::size_t at, int& length) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
        length = 1;
        return ascii::is_space(byte);
    }
    const auto decoded = unicode::decode_at(text, at);
    length = decoded.length;
    return unicode::is_white_space(decoded.value);
}

std::string_view trimmed(std::string_view text) {
    return unicode::trim(text);
}

// The bounds [first, last) of `text` without white space at either end; both are the text's
// length when it is blank.
std::pair<std::size_t, std::size_t> trimmed_bounds(std::string_view text) {
    const std::string_view inner = trimmed(text);
    const auto first = static_cast<std::size_t>(inner.data() - text.data());
    return {first, first + inner.size()};
}

bool contains(std::string_view text, char c) {
    return text.find(c) != std::string_view::npos;
}

std::string joined(const std::vector<std::string_view>& parts) {
    std::size_t size = parts.empty() ? 0 : parts.size() - 1;
    for (const auto part : parts) size += part.size();
    std::string out;
    out.reserve(size);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k > 0) out += '\n';
        out += parts[k];
    }
    return out;
}

}  // namespace

// [SECTION] Lines

namespace {

// Some lines of a text, with their starts in the whole text, and the byte after the last one's
// line feed (past the text's end when it has none).
struct Stretch {
    std::vector<Line> lines;
    std::size_t past = 0;
};

// The lines from the line start `from` to the one holding byte `to - 1`.
Stretch lines_from(std::string_view text, std::size_t from, std::size_t to) {
    Stretch stretch{.past = from};
    std::size_t& start = stretch.past;
    while (start < text.size() && start < to) {
        std::size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) feed = text.size();
        std::string_view line = text.substr(start, feed - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        stretch.lines.push_back(Line{.text = line, .start = start});
        start = feed + 1;
    }
    return stretch;
}

}  // namespace

std::vector<Line> split_lines(std::string_view text) {
    return lines_from(text, 0, text.size()).lines;
}

// [SECTION] Line prefixes

namespace {

struct Indentation {
    std::size_t bytes = 0;
    std::size_t columns = 0;
};

Indentation indentation_of(std::string_view line) {
    Indentation indentation;
    int length = 0;
    while (indentation.bytes < line.size() && is_white_space_at(line, indentation.bytes, length)) {
        indentation.columns += line[indentation.bytes] == '\t' ? 4 : 1;
        indentation.bytes += length;
    }
    return indentation;
}

std::optional<LinePrefix> heading_prefix(std::string_view rest, std::size_t ws) {
    std::size_t hashes = 0;
    while (hashes < rest.size() && rest[hashes] == '#') ++hashes;
    if (hashes < 1 || hashes > 6 || hashes >= rest.size() || rest[hashes] != ' ') {
        return std::nullopt;
    }
    return LinePrefix{PrefixKind::Heading{static_cast<int>(hashes)}, ws + hashes + 1};
}

// Three or more of one of '-', '*', '_', with any white space between them.
bool is_rule(std::string_view rest) {
    char mark = 0;
    std::size_t count = 0;
    std::size_t at = 0;
    int length = 0;
    while (at < rest.size()) {
        if (is_white_space_at(rest, at, length)) {
            at += length;
            continue;
        }
        const char c = rest[at];
        if (mark == 0 && (c == '-' || c == '*' || c == '_')) mark = c;
        if (c != mark) return false;
        ++count;
        ++at;
    }
    return count >= 3;
}

LinePrefix quote_prefix(std::string_view rest, std::size_t ws) {
    std::size_t depth = 0;
    std::size_t p = 0;
    while (p < rest.size() && rest[p] == '>') {
        ++depth;
        ++p;
        if (p < rest.size() && rest[p] == ' ') ++p;
    }
    return LinePrefix{PrefixKind::Quote{depth}, ws + p};
}

std::optional<LinePrefix> list_prefix(std::string_view rest, const Indentation& indentation) {
    const std::size_t ws = indentation.bytes;
    if (rest.size() < 2 || (rest[0] != '-' && rest[0] != '*' && rest[0] != '+') || rest[1] != ' ') {
        return std::nullopt;
    }
    const bool box = rest.size() >= 5 && rest[2] == '[' && rest[4] == ']' &&
                     static_cast<unsigned char>(rest[3]) < 0x80 &&
                     (rest.size() == 5 || rest[5] == ' ');
    if (box) {
        const PrefixKind::Task task{.checked = rest[3] != ' ', .indent = indentation.columns};
        return LinePrefix{task, ws + (rest.size() == 5 ? 5 : 6)};
    }
    return LinePrefix{PrefixKind::Bullet{indentation.columns}, ws + 2};
}

std::optional<LinePrefix> ordered_prefix(std::string_view rest, const Indentation& indentation) {
    std::size_t digits = 0;
    while (digits < rest.size() && ascii::is_digit(rest[digits])) ++digits;
    if (digits < 1 || digits > 9 || digits + 2 > rest.size()) return std::nullopt;
    const char mark = rest[digits];
    if ((mark != '.' && mark != ')') || rest[digits + 1] != ' ') return std::nullopt;
    return LinePrefix{PrefixKind::Ordered{indentation.columns}, indentation.bytes + digits + 2};
}

}  // namespace

LinePrefix prefix(std::string_view line) {
    const Indentation indentation = indentation_of(line);
    const std::size_t ws = indentation.bytes;
    const std::string_view rest = line.substr(ws);
    if (rest.empty()) return LinePrefix{};
    if (auto heading = heading_prefix(rest, ws)) return *heading;
    if (is_rule(rest)) return LinePrefix{PrefixKind::Rule{}, line.size()};
    if (rest.front() == '>') return quote_prefix(rest, ws);
    if (auto item = list_prefix(rest, indentation)) return *item;
    if (auto item = ordered_prefix(rest, indentation)) return *item;
    return LinePrefix{};
}

// [SECTION] Pipe tables

namespace {

std::string unescaped_pipes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\\' && k + 1 < text.size() && text[k + 1] == '|') continue;
        out += text[k];
    }
    return out;
}

Cell cell_of(std::string_view line, std::size_t from, std::size_t to, std::size_t base) {
    const std::string_view segment = line.substr(from, to - from);
    const auto [first, last] = trimmed_bounds(segment);
    if (first == last) return Cell{.text = {}, .start = base + from, .end = base + from};
    return Cell{.text = unescaped_pipes(segment.substr(first, last - first)),
                .start = base + from + first,
                .end = base + from + last};
}

// A body row: a line with a pipe that does not open fenced code.
bool continues_table(std::string_view line) {
    return contains(line, '|') && !codigo::abertura(line);
}

}  // namespace

Row parse_row(std::string_view line, std::size_t base) {
    const auto [a, b] = trimmed_bounds(line);
    Row row{.start = base, .end = base + line.size()};
    row.pipes.reserve(static_cast<std::size_t>(std::ranges::count(line, '|')));
    row.cells.reserve(row.pipes.capacity() + 1);
    for (std::size_t k = line.find('|'); k != std::string_view::npos; k = line.find('|', k + 1)) {
        if (k == 0 || line[k - 1] != '\\') row.pipes.push_back(k);
    }
    const std::size_t count = row.pipes.size();
    row.leading_pipe = count > 0 && row.pipes.front() == a;
    const bool trailing_pipe =
        count > 0 && row.pipes.back() + 1 == b && !(count == 1 && row.leading_pipe);

    const std::size_t first_inner = row.leading_pipe ? 1 : 0;
    const std::size_t inner_end = trailing_pipe ? count - 1 : count;
    std::size_t s = row.leading_pipe ? a + 1 : a;
    for (std::size_t k = first_inner; k < inner_end; ++k) {
        row.cells.push_back(cell_of(line, s, row.pipes[k], base));
        s = row.pipes[k] + 1;
    }
    row.cells.push_back(cell_of(line, s, trailing_pipe ? b - 1 : b, base));

    for (auto& pipe : row.pipes) pipe += base;
    return row;
}

bool is_separator(std::string_view line) {
    const std::string_view text = trimmed(line);
    const bool allowed = std::ranges::all_of(
        text, [](char c) { return c == ' ' || c == '-' || c == ':' || c == '|'; });
    return allowed && contains(text, '-') && contains(text, '|');
}

ColAlign align_of(std::string_view cell_text) {
    if (cell_text.empty()) return ColAlign::None;
    const bool left = cell_text.starts_with(':');
    const bool right = cell_text.ends_with(':');
    if (left && right) return ColAlign::Center;
    if (left) return ColAlign::Left;
    if (right) return ColAlign::Right;
    return ColAlign::None;
}

std::optional<Table> table_at_line(std::span<const Line> lines, std::size_t i) {
    if (i + 1 >= lines.size()) return std::nullopt;
    const Line& header = lines[i];
    const Line& separator = lines[i + 1];
    if (!contains(header.text, '|') || !is_separator(separator.text) ||
        !prefix(header.text).kind.is<PrefixKind::None>()) {
        return std::nullopt;
    }
    std::size_t past = i + 2;
    while (past < lines.size() && continues_table(lines[past].text)) ++past;
    Table table;
    table.rows.reserve(past - i - 1);
    table.rows.push_back(parse_row(header.text, header.start));
    table.separator = parse_row(separator.text, separator.start);
    table.aligns.reserve(table.separator.cells.size());
    for (const Cell& cell : table.separator.cells) table.aligns.push_back(align_of(cell.text));
    for (std::size_t j = i + 2; j < past; ++j)
        table.rows.push_back(parse_row(lines[j].text, lines[j].start));
    table.start = table.rows.front().start;
    table.end = table.rows.back().end;
    return table;
}

std::size_t Table::cols() const {
    std::size_t most = 1;
    for (const Row& row : rows) most = std::max(most, row.cells.size());
    return most;
}

std::optional<std::pair<std::size_t, std::size_t>> Table::cell_at(std::size_t pos) const {
    // Rows are in text order and never overlap, so the only candidate is the last row starting
    // at or before `pos`.
    const auto after = std::ranges::upper_bound(rows, pos, {}, &Row::start);
    if (after == rows.begin()) return std::nullopt;
    const Row& row = *std::prev(after);
    if (pos > row.end) return std::nullopt;
    std::size_t column = std::ranges::lower_bound(row.pipes, pos) - row.pipes.begin();
    if (row.leading_pipe && column > 0) --column;
    column = std::min(column, row.cells.size() - 1);
    return std::pair{static_cast<std::size_t>(std::prev(after) - rows.begin()), column};
}

// [SECTION] Blocks

namespace {

bool begins_block_marks(std::string_view trimmed_line) {
    return trimmed_line.size() >= 3 &&
           (codigo::abertura(trimmed_line) || trimmed_line.starts_with("![["));
}

std::size_t occurrences(std::string_view text, std::string_view needle) {
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string_view::npos;
         at = text.find(needle, at + needle.size())) {
        ++count;
    }
    return count;
}

std::optional<Block::Embed> embed_of(std::string_view t) {
    if (t.size() < 3 || !t.starts_with("![[") || !t.ends_with("]]") || occurrences(t, "[[") != 1) {
        return std::nullopt;
    }
    return Block::Embed{std::string(t.substr(3, t.size() - 5))};
}

// Reads the blocks of a line list into `out`; each `read_*` takes the block at line `i_` and
// moves past it. The list may be a stretch of a longer text whose first line is `first_line`.
class BlockReader {
public:
    BlockReader(std::span<const Line> lines, std::size_t first_line, std::vector<Block>& out)
        : lines_(lines), first_line_(first_line), blocks_(out) {}

    void read() {
        while (at_block()) read_block();
    }

    // Steps over blank lines; whether a block begins at the line reached.
    bool at_block() {
        while (i_ < lines_.size() && trimmed(lines_[i_].text).empty()) ++i_;
        return i_ < lines_.size();
    }
    // Reads the block that begins at the current line.
    void read_block() {
        const std::string_view line = lines_[i_].text;
        const std::string_view t = trimmed(line);
        if (const auto opening = codigo::abertura(line)) {
            read_code(*opening);
        } else if (auto embed = embed_of(t)) {
            blocks_.emplace_back(std::move(*embed));
            ++i_;
        } else if (auto table = table_at_line(lines_, i_)) {
            i_ += 1 + table->rows.size();
            blocks_.emplace_back(std::move(*table));
        } else {
            read_by_prefix(line, t);
        }
    }
    // The current line, counted in the list.
    std::size_t at() const { return i_; }

private:
    std::size_t line_number() const { return first_line_ + i_; }

    void read_code(const codigo::FenceOpening& opening) {
        const std::string lang(codigo::linguagem(lines_[i_].text));
        std::vector<std::string_view> body;
        ++i_;
        while (i_ < lines_.size() && !codigo::fecha(lines_[i_].text, opening.ch, opening.len)) {
            body.push_back(lines_[i_].text);
            ++i_;
        }
        if (i_ < lines_.size()) ++i_;  // the closing fence
        blocks_.emplace_back(Block::Code{.lang = lang, .content = joined(body)});
    }

    void read_by_prefix(std::string_view line, std::string_view t) {
        const LinePrefix found = prefix(line);
        const std::size_t content = std::min(found.content_start, line.size());
        if (found.kind.is<PrefixKind::None>()) {
            read_paragraph(t);
        } else if (const auto* heading = std::get_if<PrefixKind::Heading>(&found.kind)) {
            blocks_.emplace_back(Block::Heading{.text = std::string(trimmed(line.substr(content))),
                                                .level = heading->level,
                                                .line = line_number()});
            ++i_;
        } else if (found.kind.is<PrefixKind::Quote>()) {
            read_quote();
        } else if (found.kind.is<PrefixKind::Rule>()) {
            blocks_.emplace_back(Block::Rule{});
            ++i_;
        } else {
            blocks_.emplace_back(
                Block::ListItem{.marker = std::string(trimmed(line.substr(0, content))),
                                .text = std::string(line.substr(content)),
                                .kind = found.kind,
                                .line = line_number()});
            ++i_;
        }
    }

    // A paragraph ends before anything that would begin another block; a line with a pipe ends it
    // only when a separator follows, so that the line can become a table header.
    bool ends_paragraph(std::size_t j) const {
        const std::string_view tj = trimmed(lines_[j].text);
        if (tj.empty() || begins_block_marks(tj)) return true;
        if (!prefix(lines_[j].text).kind.is<PrefixKind::None>()) return true;
        return contains(tj, '|') && j + 1 < lines_.size() && is_separator(lines_[j + 1].text);
    }

    void read_paragraph(std::string_view t) {
        const std::size_t first = line_number();
        std::vector<std::string_view> parts{t};
        for (++i_; i_ < lines_.size() && !ends_paragraph(i_); ++i_) {
            parts.push_back(trimmed(lines_[i_].text));
        }
        blocks_.emplace_back(Block::Paragraph{.text = joined(parts), .line = first});
    }

    // Quote lines run while each begins with '>' after its indentation: there is no lazy
    // continuation, so an unmarked line after a quote starts a paragraph of its own.
    void read_quote() {
        Block::Quote quote{.line = line_number()};
        for (; i_ < lines_.size(); ++i_) {
            std::string_view text = unicode::trim_start(lines_[i_].text);
            if (!text.starts_with('>')) break;
            text.remove_prefix(1);
            if (text.starts_with(' ')) text.remove_prefix(1);
            quote.lines.emplace_back(text);
        }
        take_callout(quote);
        blocks_.emplace_back(std::move(quote));
    }

    static void take_callout(Block::Quote& quote) {
        if (quote.lines.empty()) return;
        const std::string_view first = quote.lines.front();
        if (first.size() < 2 || !first.starts_with("[!")) return;
        const std::size_t close = first.find(']', 2);
        if (close == std::string_view::npos) return;
        quote.callout = Callout{.type = unicode::to_lower(first.substr(2, close - 2)),
                                .title = titulo_do_callout(first.substr(close + 1))};
        quote.lines.erase(quote.lines.begin());
    }

    std::span<const Line> lines_;
    std::size_t first_line_ = 0;
    std::vector<Block>& blocks_;
    std::size_t i_ = 0;
};

}  // namespace

std::vector<Block> blocks(std::string_view text) {
    const std::vector<Line> lines = split_lines(text);
    std::vector<Block> out;
    BlockReader(lines, 0, out).read();
    return out;
}

namespace {

// The lines of a text one at a time, as `split_lines` cuts them.
class LineCursor {
public:
    LineCursor(std::string_view text, std::size_t start) : text_(text), start_(start) { read(); }

    const std::optional<Line>& current() const { return line_; }
    // Where the current line starts, the text's end after the last one.
    std::size_t at() const { return std::min(start_, text_.size()); }
    void advance() {
        start_ = next_;
        read();
    }

private:
    void read() {
        if (start_ >= text_.size()) {
            line_.reset();
            return;
        }
        const std::size_t feed = std::min(text_.find('\n', start_), text_.size());
        std::string_view line = text_.substr(start_, feed - start_);
        if (line.ends_with('\r')) line.remove_suffix(1);
        line_ = Line{.text = line, .start = start_};
        next_ = feed + 1;
    }

    std::string_view text_;
    std::size_t start_ = 0;
    std::size_t next_ = 0;
    std::optional<Line> line_;
};

using Bytes = std::pair<std::size_t, std::size_t>;

// The blocks' rules reduced to what decides where a table begins: fenced code hides its lines,
// a table takes the pipe lines after it, and no other block can hold a line that would begin a
// table (a paragraph ends before it, a quote line has a quote prefix). So a line opens a table
// exactly when it lies outside fenced code and outside an earlier table and would open one at
// a block's start, where the fence opening and the embed come first.
//
// Reads from the line start `from`, where no fence is open and no table goes on, to the end of
// the text or to the first later such line start that `stop` takes (returned).
template <class Stop>
std::size_t read_from(std::string_view text, std::size_t from, TablesRead& out, Stop&& stop) {
    std::vector<Line> window;
    std::optional<codigo::FenceOpening> fence;
    LineCursor cursor(text, from);
    while (cursor.current()) {
        const Line line = *cursor.current();
        if (!fence && line.start > from && stop(line.start)) return line.start;
        cursor.advance();
        if (fence) {
            if (codigo::fecha(line.text, fence->ch, fence->len)) {
                fence.reset();
                out.fences.back().second = cursor.at();
            }
            continue;
        }
        if ((fence = codigo::abertura(line.text))) {
            out.fences.emplace_back(line.start, text.size());
            continue;
        }
        if (!contains(line.text, '|')) continue;
        const std::optional<Line>& separator = cursor.current();
        if (!separator || !is_separator(separator->text) || embed_of(trimmed(line.text)) ||
            !prefix(line.text).kind.is<PrefixKind::None>()) {
            continue;
        }
        window.assign({line, *separator});
        cursor.advance();
        for (; cursor.current() && continues_table(cursor.current()->text); cursor.advance()) {
            window.push_back(*cursor.current());
        }
        out.tables.push_back(std::move(*table_at_line(window, 0)));
    }
    return text.size();
}

// The start of the line holding byte `at` (the line a line feed ends is the one before it).
std::size_t line_start(std::string_view text, std::size_t at) {
    if (at == 0) return 0;
    const std::size_t feed = text.rfind('\n', at - 1);
    return feed == std::string_view::npos ? 0 : feed + 1;
}

// The last table and the last fence that begin before `at`.
const Table* table_before(std::span<const Table> tables, std::size_t at) {
    const auto after = std::partition_point(tables.begin(), tables.end(),
                                            [&](const Table& t) { return t.start < at; });
    return after == tables.begin() ? nullptr : &*(after - 1);
}

const Bytes* fence_before(std::span<const Bytes> fences, std::size_t at) {
    const auto after = std::partition_point(fences.begin(), fences.end(),
                                            [&](const Bytes& f) { return f.first < at; });
    return after == fences.begin() ? nullptr : &*(after - 1);
}

// A line start inside a table (past its header) or inside fenced code (past its opening line)
// is read on from where that began; any other is a place to read from.
std::size_t reading_start(std::span<const Table> tables, std::span<const Bytes> fences,
                          std::size_t at) {
    if (const Table* table = table_before(tables, at);
        table && at <= std::max(table->end, table->separator.end)) {
        return table->start;
    }
    if (const Bytes* fence = fence_before(fences, at); fence && at < fence->second) {
        return fence->first;
    }
    return at;
}

Row moved_row(const Row& row, std::size_t by) {
    Row out = row;
    for (std::size_t& pipe : out.pipes) pipe += by;
    for (Cell& cell : out.cells) {
        cell.start += by;
        cell.end += by;
    }
    out.start += by;
    out.end += by;
    return out;
}

Table moved_table(const Table& table, std::size_t by) {
    Table out;
    out.rows.reserve(table.rows.size());
    for (const Row& row : table.rows) out.rows.push_back(moved_row(row, by));
    out.separator = moved_row(table.separator, by);
    out.aligns = table.aligns;
    out.start = table.start + by;
    out.end = table.end + by;
    return out;
}

}  // namespace

TablesRead read_tables(std::string_view text) {
    TablesRead out;
    read_from(text, 0, out, [](std::size_t) { return false; });
    return out;
}

std::vector<Table> tables(std::string_view text) {
    return read_tables(text).tables;
}

namespace {

// How the reading of an edited text differs from the earlier one: the earlier tables and fences
// [kept, ends) gave way to `fresh`, those from `ends` on moved `by` (modulo).
struct ReadAgain {
    TablesRead fresh;
    std::size_t kept_tables = 0, kept_fences = 0;
    std::size_t tables_end = 0, fences_end = 0;
    std::size_t by = 0;
};

ReadAgain read_around(std::string_view text, std::span<const Table> tables,
                      std::span<const Bytes> fences, std::size_t before_size,
                      std::size_t same_start, std::size_t same_end) {
    // The line before the first one that changed is read again: its table may now go on, or
    // begin, with the changed line.
    const std::size_t changed_line = line_start(text, same_start);
    const std::size_t before = changed_line == 0 ? 0 : line_start(text, changed_line - 1);
    const std::size_t from = reading_start(tables, fences, before);
    ReadAgain again;
    const auto starts_before = [](std::size_t at) {
        return [at](const auto& item) {
            if constexpr (std::is_same_v<std::decay_t<decltype(item)>, Table>) {
                return item.start < at;
            } else {
                return item.first < at;
            }
        };
    };
    again.kept_tables = static_cast<std::size_t>(
        std::partition_point(tables.begin(), tables.end(), starts_before(from)) - tables.begin());
    again.kept_fences = static_cast<std::size_t>(
        std::partition_point(fences.begin(), fences.end(), starts_before(from)) - fences.begin());
    // Past the change, the reading stops at the first line start that the old reading also
    // read from: from there on both texts and both readings are the same, moved.
    again.by = text.size() - before_size;
    const std::size_t shared_end = text.size() - same_end;
    const std::size_t stop = read_from(text, from, again.fresh, [&](std::size_t at) {
        return at > shared_end && reading_start(tables, fences, at - again.by) == at - again.by;
    });
    again.tables_end = tables.size();
    again.fences_end = fences.size();
    if (stop < text.size()) {
        const std::size_t was_at = stop - again.by;
        again.tables_end = static_cast<std::size_t>(
            std::partition_point(tables.begin(), tables.end(), starts_before(was_at)) -
            tables.begin());
        again.fences_end = static_cast<std::size_t>(
            std::partition_point(fences.begin(), fences.end(), starts_before(was_at)) -
            fences.begin());
    }
    return again;
}

void move_row(Row& row, std::size_t by) {
    for (std::size_t& pipe : row.pipes) pipe += by;
    for (Cell& cell : row.cells) {
        cell.start += by;
        cell.end += by;
    }
    row.start += by;
    row.end += by;
}

void move_table(Table& table, std::size_t by) {
    for (Row& row : table.rows) move_row(row, by);
    move_row(table.separator, by);
    table.start += by;
    table.end += by;
}

std::string separator_of(std::string_view text, const Table& table) {
    return std::string(
        text.substr(table.separator.start, table.separator.end - table.separator.start));
}

}  // namespace

TablesRead read_tables_again(std::string_view text, std::span<const Table> tables,
                             std::span<const Bytes> fences, std::size_t before_size,
                             std::size_t same_start, std::size_t same_end) {
    ReadAgain again = read_around(text, tables, fences, before_size, same_start, same_end);
    TablesRead out;
    out.tables.reserve(tables.size() + again.fresh.tables.size());
    out.tables.assign(tables.begin(),
                      tables.begin() + static_cast<std::ptrdiff_t>(again.kept_tables));
    std::ranges::move(again.fresh.tables, std::back_inserter(out.tables));
    for (std::size_t i = again.tables_end; i < tables.size(); ++i) {
        out.tables.push_back(moved_table(tables[i], again.by));
    }
    out.fences.assign(fences.begin(),
                      fences.begin() + static_cast<std::ptrdiff_t>(again.kept_fences));
    std::ranges::copy(again.fresh.fences, std::back_inserter(out.fences));
    for (std::size_t i = again.fences_end; i < fences.size(); ++i) {
        out.fences.emplace_back(fences[i].first + again.by, fences[i].second + again.by);
    }
    return out;
}

void TableReading::read(std::string_view text) {
    read_ = read_tables(text);
    separators_.clear();
    for (const Table& table : read_.tables) separators_.push_back(separator_of(text, table));
    replaced_ = {.first = 0, .removed = 0, .added = read_.tables.size()};
}

void TableReading::read_again(std::string_view text, const platform::TextChange& change) {
    const std::size_t before_size = text.size() - change.inserted + change.removed;
    ReadAgain again = read_around(text, read_.tables, read_.fences, before_size, change.start,
                                  text.size() - change.new_end());
    std::vector<Table>& tables = read_.tables;
    const auto first = tables.begin() + static_cast<std::ptrdiff_t>(again.kept_tables);
    const auto last = tables.begin() + static_cast<std::ptrdiff_t>(again.tables_end);
    const auto first_separator =
        separators_.begin() + static_cast<std::ptrdiff_t>(again.kept_tables);
    const auto last_separator = separators_.begin() + static_cast<std::ptrdiff_t>(again.tables_end);
    replaced_.first = again.kept_tables;
    replaced_.removed = again.tables_end - again.kept_tables;
    replaced_.added = again.fresh.tables.size();
    replaced_.old.assign(std::make_move_iterator(first), std::make_move_iterator(last));
    replaced_.old_separators.assign(std::make_move_iterator(first_separator),
                                    std::make_move_iterator(last_separator));
    for (auto moved = last; moved != tables.end(); ++moved) move_table(*moved, again.by);
    std::vector<std::string> fresh_separators;
    for (const Table& table : again.fresh.tables)
        fresh_separators.push_back(separator_of(text, table));
    separators_.erase(first_separator, last_separator);
    separators_.insert(separators_.begin() + static_cast<std::ptrdiff_t>(again.kept_tables),
                       std::make_move_iterator(fresh_separators.begin()),
                       std::make_move_iterator(fresh_separators.end()));
    tables.erase(tables.begin() + static_cast<std::ptrdiff_t>(again.kept_tables),
                 tables.begin() + static_cast<std::ptrdiff_t>(again.tables_end));
    tables.insert(tables.begin() + static_cast<std::ptrdiff_t>(again.kept_tables),
                  std::make_move_iterator(again.fresh.tables.begin()),
                  std::make_move_iterator(again.fresh.tables.end()));
    std::vector<Bytes>& fences = read_.fences;
    for (std::size_t i = again.fences_end; i < fences.size(); ++i) {
        fences[i].first += again.by;
        fences[i].second += again.by;
    }
    fences.erase(fences.begin() + static_cast<std::ptrdiff_t>(again.kept_fences),
                 fences.begin() + static_cast<std::ptrdiff_t>(again.fences_end));
    fences.insert(fences.begin() + static_cast<std::ptrdiff_t>(again.kept_fences),
                  again.fresh.fences.begin(), again.fresh.fences.end());
}

// [SECTION] Blocks read again after an edit

namespace {

using Extent = BlockReading::Extent;

// Reads the blocks of `text` from the line start `from`, line `line`, where the reader stands
// between blocks, into `blocks` and `extents`. After each block `rest`, given the byte and line
// the reader goes on from, may end the reading there. The text is cut into lines `stretch`
// bytes at a time; a block that may have looked past its stretch is read again from a longer
// one.
template <class Rest>
void read_blocks(std::string_view text, std::size_t from, std::size_t line, std::size_t stretch,
                 std::vector<Block>& blocks, std::vector<Extent>& extents, Rest&& rest) {
    while (from < text.size()) {
        const Stretch cut = lines_from(text, from, from + std::min(stretch, text.size() - from));
        const std::vector<Line>& lines = cut.lines;
        const bool whole = cut.past >= text.size();
        BlockReader reader(lines, line, blocks);
        std::size_t next = lines.size();  // the line to go on from
        while (reader.at_block()) {
            const std::size_t first = reader.at();
            reader.read_block();
            const std::size_t after = reader.at();
            if (!whole && after + 1 >= lines.size()) {
                blocks.pop_back();
                next = first;
                stretch *= 2;
                break;
            }
            const std::size_t end = after < lines.size() ? lines[after].start : text.size();
            extents.push_back({.line = line + first,
                               .start = lines[first].start,
                               .end_line = line + after,
                               .end = end});
            if (rest(end, line + after)) return;
        }
        if (whole) return;
        from = next < lines.size() ? lines[next].start : cut.past;
        line += next;
    }
}

// Whether a block that the reader left at the line start `end` looked only at bytes before
// `at`: the line there and the one after it end before it.
bool looked_before(std::string_view text, std::size_t end, std::size_t at) {
    const std::size_t feed = text.find('\n', end);
    if (feed == std::string_view::npos || feed >= at) return false;
    const std::size_t next = text.find('\n', feed + 1);
    return next != std::string_view::npos && next < at;
}

void move_block(Block& block, std::size_t lines, std::size_t bytes) {
    std::visit(
        [&](auto& kind) {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, Table>) {
                move_table(kind, bytes);
            } else if constexpr (requires { kind.line; }) {
                kind.line += lines;
            }
        },
        static_cast<Block::variant&>(block));
}

}  // namespace

void BlockReading::read(std::string_view text) {
    const std::size_t was = blocks_.size();
    blocks_.clear();
    extents_.clear();
    read_blocks(text, 0, 0, text.size(), blocks_, extents_,
                [](std::size_t, std::size_t) { return false; });
    size_ = text.size();
    replaced_ = {.first = 0, .removed = was, .added = blocks_.size()};
}

void BlockReading::read_again(std::string_view text, const platform::TextChange& change) {
    if (change.old_end() > size_ || size_ - change.removed + change.inserted != text.size()) {
        read(text);
        return;
    }
    // The blocks that end, with the lines they may have looked at after them, before the
    // change stand.
    std::size_t kept = static_cast<std::size_t>(
        std::partition_point(extents_.begin(), extents_.end(),
                             [&](const Extent& e) { return e.end < change.start; }) -
        extents_.begin());
    while (kept > 0 && !looked_before(text, extents_[kept - 1].end, change.start)) --kept;
    const std::size_t from = kept == 0 ? 0 : extents_[kept - 1].end;
    const std::size_t line = kept == 0 ? 0 : extents_[kept - 1].end_line;
    const std::size_t bytes_by = text.size() - size_;  // modulo
    std::size_t lines_by = 0;
    std::size_t resumed = blocks_.size();  // the first earlier block that is a new one moved
    std::vector<Block> fresh;
    std::vector<Extent> fresh_extents;
    const auto rest = [&](std::size_t at, std::size_t at_line) {
        // Past the change, the lines from `at` on are those from `was` on in the earlier text:
        // where the change ends at a line start, from its end on.
        const bool line_after =
            at > change.new_end() || (at == change.new_end() && change.removed == 0 &&
                                      (change.start == 0 || text[change.start - 1] == '\n'));
        if (!line_after || at >= text.size()) return false;
        const std::size_t was = at - bytes_by;
        const auto next =
            std::partition_point(extents_.begin() + static_cast<std::ptrdiff_t>(kept),
                                 extents_.end(), [&](const Extent& e) { return e.start < was; });
        if (next != extents_.begin() + static_cast<std::ptrdiff_t>(kept) && (next - 1)->end > was) {
            return false;
        }
        resumed = static_cast<std::size_t>(next - extents_.begin());
        if (next != extents_.end()) {
            // Only blank lines lie between `at` and where that block begins now.
            const std::string_view blank = text.substr(at, next->start + bytes_by - at);
            lines_by =
                at_line + static_cast<std::size_t>(std::ranges::count(blank, '\n')) - next->line;
        }
        return true;
    };
    read_blocks(text, from, line, change.new_end() - std::min(from, change.new_end()) + 4096, fresh,
                fresh_extents, rest);
    for (std::size_t i = resumed; i < blocks_.size(); ++i) {
        move_block(blocks_[i], lines_by, bytes_by);
        Extent& e = extents_[i];
        e.line += lines_by;
        e.end_line += lines_by;
        e.start += bytes_by;
        e.end += bytes_by;
    }
    replaced_ = {.first = kept, .removed = resumed - kept, .added = fresh.size()};
    platform::replace_run(blocks_, kept, resumed - kept, std::move(fresh));
    platform::replace_run(extents_, kept, resumed - kept, std::move(fresh_extents));
    size_ = text.size();
}

// [SECTION] Callout titles and word count

std::string titulo_exibido(std::string_view type, std::string_view title) {
    if (!title.empty()) return std::string(title);
    const std::string lower = unicode::to_lower(type);
    if (lower.empty()) return lower;
    const std::size_t first_end = unicode::next_boundary(lower, 0);
    return unicode::to_upper(std::string_view(lower).substr(0, first_end)) +
           lower.substr(first_end);
}

std::string titulo_do_callout(std::string_view rest) {
    const std::size_t marks = rest.find_first_not_of("-+");
    rest.remove_prefix(marks == std::string_view::npos ? rest.size() : marks);
    return std::string(trimmed(rest));
}

namespace {

bool is_cjk(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

bool is_word_character(char32_t c) {
    if (c < 0x80) {
        return ascii::is_alnum(c) || c == '\'' || c == '-';
    }
    return c == U'\u2019' || unicode::is_alphabetic(c);
}

}  // namespace

std::size_t word_count(std::string_view text) {
    std::size_t count = 0;
    bool in_word = false;
    char previous = 0;  // the previous character when it is ASCII
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = unicode::decode_at(text, at);
        const char32_t c = decoded.value;
        const std::size_t next = at + decoded.length;
        if (is_cjk(c)) {
            ++count;
            in_word = false;
        } else {
            // "3.14" and "1,000" stay one word.
            const bool number_separator = (c == '.' || c == ',') && in_word &&
                                          ascii::is_digit(previous) && next < text.size() &&
                                          ascii::is_digit(text[next]);
            if (number_separator || is_word_character(c)) {
                if (!in_word) ++count;
                in_word = true;
            } else {
                in_word = false;
            }
        }
        previous = c < 0x80 ? static_cast<char>(c) : 0;
        at = next;
    }
    return count;
}

// [SECTION] Counts kept by blocks

TextCounts counts_of(std::string_view text) {
    return {unicode::count_chars(text), word_count(text)};
}

namespace {

// A block ends with the line of its 4096th byte.
constexpr std::size_t BLOCK_BYTES = 4096;

}  // namespace

void BlockCounts::count_blocks(std::string_view text, std::size_t from, std::size_t to,
                               std::vector<Block>& out) {
    while (from < to) {
        const std::size_t feed = text.find('\n', std::min(from + BLOCK_BYTES, to) - 1);
        const std::size_t end = feed == std::string_view::npos ? to : std::min(feed + 1, to);
        out.push_back({end - from, counts_of(text.substr(from, end - from))});
        from = end;
    }
}

void BlockCounts::count(std::string_view text) {
    blocks_.clear();
    count_blocks(text, 0, text.size(), blocks_);
    total_ = {};
    for (const Block& block : blocks_) {
        total_.chars += block.counts.chars;
        total_.words += block.counts.words;
    }
    size_ = text.size();
}

void BlockCounts::change(std::string_view text, const platform::TextChange& change) {
    if (blocks_.empty() || change.old_end() > size_ ||
        text.size() != size_ - change.removed + change.inserted) {
        count(text);
        return;
    }
    // The blocks holding the first byte replaced and the byte after the last (the last block
    // when that is the text's end): the bytes before the first and after the last stay.
    std::size_t first = 0, first_start = 0;
    while (first + 1 < blocks_.size() && first_start + blocks_[first].bytes <= change.start) {
        first_start += blocks_[first].bytes;
        ++first;
    }
    std::size_t last = first, last_end = first_start + blocks_[first].bytes;
    while (last + 1 < blocks_.size() && last_end <= change.old_end()) {
        ++last;
        last_end += blocks_[last].bytes;
    }
    std::vector<Block> fresh;
    count_blocks(text, first_start, change.moved(last_end), fresh);
    for (std::size_t i = first; i <= last; ++i) {
        total_.chars -= blocks_[i].counts.chars;
        total_.words -= blocks_[i].counts.words;
    }
    for (const Block& block : fresh) {
        total_.chars += block.counts.chars;
        total_.words += block.counts.words;
    }
    const auto at = blocks_.begin() + static_cast<std::ptrdiff_t>(first);
    blocks_.erase(at, at + static_cast<std::ptrdiff_t>(last - first + 1));
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(first), fresh.begin(),
                   fresh.end());
    size_ = text.size();
}

}  // namespace markdown
