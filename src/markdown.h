// The program's own Markdown reader: the prefix of a line, the blocks of a note text, pipe tables
// with the byte position of every row, pipe and cell, callout titles, the word count, and the
// inline spans of a line or block text (styles, markup and links).
// Every function is a pure function of its text arguments: no state, no I/O, no failure.
// Positions are byte offsets into the text passed in; line indexes count its lines from 0.
// Front matter is not handled here: callers pass the text after `frontmatter::split`.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/text_change.h"

namespace markdown {

// [SECTION] Lines

// One line of a text without its line break (nor the carriage return before it).
struct Line {
    std::string_view text;
    std::size_t start = 0;  // byte offset of the line in the text
};

// Cuts `text` at every line feed; a text that is empty or ends with a line feed has no empty line
// after its last line feed. The lines refer into `text`.
std::vector<Line> split_lines(std::string_view text);

// [SECTION] Line prefixes

namespace prefix_kinds {
struct None {
    bool operator==(const None&) const = default;
};
struct Heading {
    int level = 1;  // 1 to 6
    bool operator==(const Heading&) const = default;
};
// `indent` is the width of the line's leading white space in columns: a tab counts 4.
struct Bullet {
    std::size_t indent = 0;
    bool operator==(const Bullet&) const = default;
};
struct Ordered {
    std::size_t indent = 0;
    bool operator==(const Ordered&) const = default;
};
struct Task {
    bool checked = false;
    std::size_t indent = 0;
    bool operator==(const Task&) const = default;
};
struct Quote {
    std::size_t depth = 1;  // the number of '>' markers
    bool operator==(const Quote&) const = default;
};
struct Rule {
    bool operator==(const Rule&) const = default;
};
}  // namespace prefix_kinds

// What a line begins with.
struct PrefixKind : std::variant<prefix_kinds::None, prefix_kinds::Heading, prefix_kinds::Bullet,
                                 prefix_kinds::Ordered, prefix_kinds::Task, prefix_kinds::Quote,
                                 prefix_kinds::Rule> {
    using None = prefix_kinds::None;
    using Heading = prefix_kinds::Heading;
    using Bullet = prefix_kinds::Bullet;
    using Ordered = prefix_kinds::Ordered;
    using Task = prefix_kinds::Task;
    using Quote = prefix_kinds::Quote;
    using Rule = prefix_kinds::Rule;
    using variant::variant;

    template <class Kind>
    bool is() const {
        return std::holds_alternative<Kind>(*this);
    }
};

struct LinePrefix {
    PrefixKind kind;
    // Where the line's content begins: 0 for `None`, the line's length for `Rule`.
    std::size_t content_start = 0;
    bool operator==(const LinePrefix&) const = default;
};

// Classifies the prefix of one line, given without its line break.
LinePrefix prefix(std::string_view line);

// [SECTION] Pipe tables

struct Cell {
    std::string text;  // trimmed, with every "\|" turned into "|"
    // The trimmed content's bounds; an empty cell sits right after the pipe that opens it.
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(const Cell&) const = default;
};

struct Row {
    std::vector<std::size_t> pipes;  // every unescaped '|', ascending
    std::vector<Cell> cells;         // at least one
    std::size_t start = 0;           // the line's start
    std::size_t end = 0;             // the line's end, without its line break
    bool leading_pipe = false;       // the line's first non-blank character is a pipe
    bool operator==(const Row&) const = default;
};

enum class ColAlign { None, Left, Center, Right };

struct Table {
    std::vector<Row> rows;         // the header, then the body rows; never empty
    Row separator;                 // the table's second line; not one of `rows`
    std::vector<ColAlign> aligns;  // one per separator cell
    std::size_t start = 0;         // the header's start
    std::size_t end = 0;           // the last row's end (the separator lies after it without body)

    // The largest number of cells of any row, at least 1.
    std::size_t cols() const;
    // The (row index into `rows`, column) at byte offset `pos`; a position on a pipe belongs to
    // the cell left of it, the position right after a row's last byte to the row.
    std::optional<std::pair<std::size_t, std::size_t>> cell_at(std::size_t pos) const;

    bool operator==(const Table&) const = default;
};

// Parses one table line (without its line break) that starts at `base` in the note text.
Row parse_row(std::string_view line, std::size_t base);
bool is_separator(std::string_view line);
ColAlign align_of(std::string_view cell_text);
// The table whose header is line `i` of `lines` (from `split_lines`), if one begins there.
std::optional<Table> table_at_line(std::span<const Line> lines, std::size_t i);

// [SECTION] Blocks

struct Callout {
    std::string type;  // lower-cased
    std::string title;
    bool operator==(const Callout&) const = default;
};

namespace block_kinds {
struct Heading {
    std::string text;  // trimmed; closing '#' characters stay
    int level = 1;
    std::size_t line = 0;
    bool operator==(const Heading&) const = default;
};
struct Paragraph {
    std::string text;      // its lines, each trimmed, joined by a line feed
    std::size_t line = 0;  // its first line
    bool operator==(const Paragraph&) const = default;
};
struct ListItem {
    std::string marker;  // the prefix trimmed: "-", "1.", "- [x]"
    std::string text;    // the rest of the line, unchanged
    PrefixKind kind;     // bullet, ordered or task
    std::size_t line = 0;
    bool operator==(const ListItem&) const = default;
};
struct Quote {
    std::vector<std::string> lines;  // each with one '>' level removed
    std::optional<Callout> callout;  // when the first line names one with "[!type]"
    std::size_t line = 0;            // its first line
    bool operator==(const Quote&) const = default;
};
struct Code {
    std::string lang;     // the opening fence's language word, as written
    std::string content;  // the body lines joined by a line feed
    bool operator==(const Code&) const = default;
};
struct Embed {
    std::string target;  // the text between "![[" and "]]"
    bool operator==(const Embed&) const = default;
};
struct Rule {
    bool operator==(const Rule&) const = default;
};
}  // namespace block_kinds

// One block of a note. Blocks own their texts; only a table's positions refer to the note text.
struct Block : std::variant<block_kinds::Heading, block_kinds::Paragraph, block_kinds::ListItem,
                            block_kinds::Quote, block_kinds::Code, Table, block_kinds::Embed,
                            block_kinds::Rule> {
    using Heading = block_kinds::Heading;
    using Paragraph = block_kinds::Paragraph;
    using ListItem = block_kinds::ListItem;
    using Quote = block_kinds::Quote;
    using Code = block_kinds::Code;
    using Table = markdown::Table;
    using Embed = block_kinds::Embed;
    using Rule = block_kinds::Rule;
    using variant::variant;

    template <class Kind>
    bool is() const {
        return std::holds_alternative<Kind>(*this);
    }
};

// The blocks of `text`, in text order.
std::vector<Block> blocks(std::string_view text);

// The blocks of a text, read again after each edit around the change alone. The reader carries
// nothing from one block to the next but the line it stands on, and a block looks at no line
// beyond the two after its last: so the blocks that end well before the change stand, and past
// the change, once the reading stands where the earlier one also stood between blocks, the
// earlier blocks from there on are the new ones, moved. Blocks are kept in place in memory
// where they stand; those after the change only have their lines and bytes moved.
class BlockReading {
public:
    // What the last reading replaced: the earlier blocks [first, first + removed) became
    // [first, first + added).
    struct Replaced {
        std::size_t first = 0, removed = 0, added = 0;
        bool operator==(const Replaced&) const = default;
    };

    // Reads `text` whole: every block is new.
    void read(std::string_view text);
    // Reads `text`, which `change` made of the text read last, from the reading of that one. A
    // change that does not fit the text read last reads `text` whole.
    void read_again(std::string_view text, const platform::TextChange& change);

    const std::vector<Block>& blocks() const { return blocks_; }
    // Its texts may be lent to a read-only text widget, which takes them by reference.
    std::vector<Block>& blocks() { return blocks_; }
    const Replaced& replaced() const { return replaced_; }

    // Where a block stands: its first line and byte, and the line and byte the reader went on
    // from after it (the text's end after the last line).
    struct Extent {
        std::size_t line = 0, start = 0;
        std::size_t end_line = 0, end = 0;
        bool operator==(const Extent&) const = default;
    };

private:
    std::vector<Block> blocks_;
    std::vector<Extent> extents_;
    std::size_t size_ = 0;  // of the text read last
    Replaced replaced_;
};
// The table of every table block of `text`, in text order (a table inside fenced code is none).
std::vector<Table> tables(std::string_view text);

// A text's tables with its fenced code blocks, which a reading of an edited copy of the text
// goes on from: each fence from its opening line's start to the start of the line after its
// closing one (the text's end when it stays open).
struct TablesRead {
    std::vector<Table> tables;
    std::vector<std::pair<std::size_t, std::size_t>> fences;
    bool operator==(const TablesRead&) const = default;
};
TablesRead read_tables(std::string_view text);
// `read_tables(text)` from the reading of an earlier text of `before_size` bytes that `text`
// shares its first `same_start` and last `same_end` bytes with (apart): only the lines around
// the change are read again, the tables and fences after it are the earlier ones moved.
TablesRead read_tables_again(std::string_view text, std::span<const Table> tables,
                             std::span<const std::pair<std::size_t, std::size_t>> fences,
                             std::size_t before_size, std::size_t same_start, std::size_t same_end);

// The pipe tables of a text being edited, read again after each edit around the change alone.
// The tables the change did not reach stay where they are in memory (those after it moved by
// the change in length), so an edit of a long note costs what it touched, not what it holds.
class TableReading {
public:
    // What the last reading replaced: the earlier reading's tables [first, first + removed),
    // kept here as they were with their separator lines, became [first, first + added).
    struct Replaced {
        std::size_t first = 0, removed = 0, added = 0;
        std::vector<Table> old;
        std::vector<std::string> old_separators;
    };

    // Reads `text` whole: every table is new.
    void read(std::string_view text);
    // Reads `text`, which `change` made of the text read last, from the reading of that one.
    void read_again(std::string_view text, const platform::TextChange& change);

    const std::vector<Table>& tables() const { return read_.tables; }
    const std::vector<std::pair<std::size_t, std::size_t>>& fences() const { return read_.fences; }
    // Each table's separator line as written.
    const std::vector<std::string>& separators() const { return separators_; }
    const Replaced& replaced() const { return replaced_; }

private:
    TablesRead read_;
    std::vector<std::string> separators_;
    Replaced replaced_;
};

// [SECTION] Callout titles and word count

// The title shown on a callout box: its title, else its type with only the first letter capital.
std::string titulo_exibido(std::string_view type, std::string_view title);
// The title written after the ']' that closes a callout's type (`rest` is all after that ']').
std::string titulo_do_callout(std::string_view rest);
// The word count shown in the status bar; each CJK character counts as a word.
std::size_t word_count(std::string_view text);

// [SECTION] Counts kept by blocks

// The characters (Unicode scalar values) and the words (`word_count`) of a text.
struct TextCounts {
    std::size_t chars = 0;
    std::size_t words = 0;
    bool operator==(const TextCounts&) const = default;
};
TextCounts counts_of(std::string_view text);

// A long text's counts kept by blocks of whole lines. A line break ends every word and every
// character, so the blocks count alone as they count inside the text: an edit recounts only the
// blocks it touches and the total moves by their difference.
class BlockCounts {
public:
    // The counts of `text` made afresh.
    void count(std::string_view text);
    // The counts of `text`, which `change` made of the text counted last.
    void change(std::string_view text, const platform::TextChange& change);
    const TextCounts& total() const { return total_; }

private:
    struct Block {
        std::size_t bytes = 0;
        TextCounts counts;
    };
    void count_blocks(std::string_view text, std::size_t from, std::size_t to,
                      std::vector<Block>& out);

    std::vector<Block> blocks_;
    TextCounts total_;
    std::size_t size_ = 0;  // of the text counted
};

// [SECTION] Inline spans

// The style of a span's bytes; the empty style has every flag false.
struct SpanStyle {
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool highlight = false;
    bool code = false;
    bool block_id = false;
    bool comment = false;
    bool operator==(const SpanStyle&) const = default;
};

namespace link_kinds {
// A wikilink or embed (target as written, up to the alias), or a Markdown link or image whose
// target is no address (target percent-decoded).
struct Note {
    std::string target;
    bool operator==(const Note&) const = default;
};
// A bare "http://" or "https://" address, or a Markdown link or image whose target contains
// "://" or begins with "mailto:" (target as written).
struct Url {
    std::string target;
    bool operator==(const Url&) const = default;
};
// A tag; the target is its name without the '#'.
struct Tag {
    std::string target;
    bool operator==(const Tag&) const = default;
};
}  // namespace link_kinds

// The link that a span's text belongs to. Equal when the kind and the target bytes are equal.
struct LinkKind : std::variant<link_kinds::Note, link_kinds::Url, link_kinds::Tag> {
    using Note = link_kinds::Note;
    using Url = link_kinds::Url;
    using Tag = link_kinds::Tag;
    using variant::variant;

    template <class Kind>
    bool is() const {
        return std::holds_alternative<Kind>(*this);
    }
    const std::string& target() const {
        return std::visit([](const auto& kind) -> const std::string& { return kind.target; },
                          static_cast<const variant&>(*this));
    }
    bool operator==(const LinkKind&) const = default;
};

// The link written as the target of a Markdown link or image "[label](target)".
LinkKind link_of_target(std::string_view target);

// A run of bytes [start, end) of a scanned text with one style and one link.
struct Span {
    std::optional<LinkKind> link;
    std::size_t start = 0;
    std::size_t end = 0;  // always greater than `start`
    bool marker = false;  // the bytes are markup: delimiters, brackets, link syntax, a comment
    SpanStyle style;
    bool operator==(const Span&) const = default;
};

// The spans of a scan in order of position. A span that continues the last one with the same
// attributes extends it, so a run of plain text always comes out as one span.
class Builder {
public:
    // Adds [start, end); nothing when `start` is not below `end`.
    void push(std::size_t start, std::size_t end, bool marker, SpanStyle style,
              std::optional<LinkKind> link);
    const std::vector<Span>& spans() const { return spans_; }
    std::vector<Span> take() { return std::move(spans_); }

private:
    std::vector<Span> spans_;
};

// Appends to `builder` the spans that partition the bytes [from, to) of `text`: emphasis, strike,
// highlight, comments, code, wikilinks and embeds, Markdown links and images, bare addresses,
// tags and block ids, inside which `style` and `link` are inherited (the empty style and no link
// at the top level). `from` and `to` lie on character boundaries of valid UTF-8, `to` at most at
// the end of `text`; nothing is appended unless `from` is below `to`. Takes time linear in the
// length of the range whatever the text.
void scan(std::string_view text, std::size_t from, std::size_t to, SpanStyle style,
          std::optional<LinkKind> link, Builder& builder);
// The spans of `text` from `from` to its end, with the empty style and no link.
std::vector<Span> inline_spans(std::string_view text, std::size_t from = 0);

}  // namespace markdown
