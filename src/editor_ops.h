// The editor's formatting and editing operations as plain values, the line model of a note text
// (front matter, fenced code blocks) that every operation shares, and the rules that allow or
// refuse an operation at a selection, with the sentence that explains each refusal.
// Pure text logic: strings and byte offsets in, values out; no files, no window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "markdown.h"
#include "platform/text_change.h"

namespace editor_ops {

// [SECTION] Operations

// The payload of `SetBlock`; the byte values are stored and compared as they stand.
enum class BlockKind : std::uint8_t { Paragraph = 0, Heading = 1, Quote = 2, CodeBlock = 3 };

namespace ops {
struct Bold {
    bool operator==(const Bold&) const = default;
};
struct Italic {
    bool operator==(const Italic&) const = default;
};
struct Strike {
    bool operator==(const Strike&) const = default;
};
struct Highlight {
    bool operator==(const Highlight&) const = default;
};
struct InlineCode {
    bool operator==(const InlineCode&) const = default;
};
struct Comment {
    bool operator==(const Comment&) const = default;
};
struct ClearFormatting {
    bool operator==(const ClearFormatting&) const = default;
};
struct Math {
    bool block = false;  // a "$$" block on lines of its own, else an inline "$" toggle
    bool operator==(const Math&) const = default;
};
struct SetBlock {
    BlockKind kind = BlockKind::Paragraph;
    std::uint8_t level = 1;  // for a heading only: 0 reads as 1, above 6 as 6
    bool operator==(const SetBlock&) const = default;
};
struct OrderedList {
    bool operator==(const OrderedList&) const = default;
};
struct BulletList {
    bool operator==(const BulletList&) const = default;
};
struct TaskList {
    bool operator==(const TaskList&) const = default;
};
// An absent `text` (or `alt`) means the selected text.
struct Link {
    std::optional<std::string> text;
    std::string target;  // a note or file of the vault
    bool operator==(const Link&) const = default;
};
struct ExternalLink {
    std::optional<std::string> text;
    std::string url;
    bool operator==(const ExternalLink&) const = default;
};
struct Image {
    std::optional<std::string> alt;
    std::string target;
    bool operator==(const Image&) const = default;
};
struct Wikilink {
    bool operator==(const Wikilink&) const = default;
};
struct InsertTable {
    unsigned rows = 0;  // the header row included
    unsigned cols = 0;
    bool operator==(const InsertTable&) const = default;
};
struct Rule {
    bool operator==(const Rule&) const = default;
};
struct InsertEmoji {
    std::string text;
    bool operator==(const InsertEmoji&) const = default;
};
struct InsertText {
    std::string text;
    bool operator==(const InsertText&) const = default;
};
struct DeleteLine {
    bool operator==(const DeleteLine&) const = default;
};
struct Paste {
    std::string text;  // the clipboard text as received
    bool operator==(const Paste&) const = default;
};
struct Cut {
    bool operator==(const Cut&) const = default;
};
}  // namespace ops

// One operation. Its index in the variant is its number, which menus and requests use to name
// it, so the order of the alternatives is fixed.
struct Op : std::variant<ops::Bold, ops::Italic, ops::Strike, ops::Highlight, ops::InlineCode,
                         ops::Comment, ops::ClearFormatting, ops::Math, ops::SetBlock,
                         ops::OrderedList, ops::BulletList, ops::TaskList, ops::Link,
                         ops::ExternalLink, ops::Image, ops::Wikilink, ops::InsertTable, ops::Rule,
                         ops::InsertEmoji, ops::InsertText, ops::DeleteLine, ops::Paste, ops::Cut> {
    using Bold = ops::Bold;
    using Italic = ops::Italic;
    using Strike = ops::Strike;
    using Highlight = ops::Highlight;
    using InlineCode = ops::InlineCode;
    using Comment = ops::Comment;
    using ClearFormatting = ops::ClearFormatting;
    using Math = ops::Math;
    using SetBlock = ops::SetBlock;
    using OrderedList = ops::OrderedList;
    using BulletList = ops::BulletList;
    using TaskList = ops::TaskList;
    using Link = ops::Link;
    using ExternalLink = ops::ExternalLink;
    using Image = ops::Image;
    using Wikilink = ops::Wikilink;
    using InsertTable = ops::InsertTable;
    using Rule = ops::Rule;
    using InsertEmoji = ops::InsertEmoji;
    using InsertText = ops::InsertText;
    using DeleteLine = ops::DeleteLine;
    using Paste = ops::Paste;
    using Cut = ops::Cut;
    using variant::variant;

    template <class Kind>
    bool is() const {
        return std::holds_alternative<Kind>(*this);
    }
    // The operation's number, 0 to 22.
    std::size_t number() const { return index(); }
};
inline constexpr std::size_t OP_COUNT = 23;
static_assert(std::variant_size_v<Op::variant> == OP_COUNT);
static_assert(std::is_same_v<std::variant_alternative_t<0, Op::variant>, ops::Bold>);
static_assert(std::is_same_v<std::variant_alternative_t<16, Op::variant>, ops::InsertTable>);
static_assert(std::is_same_v<std::variant_alternative_t<22, Op::variant>, ops::Cut>);

// [SECTION] Line model

enum class LineKind : std::uint8_t { Plain = 0, Code = 1, FrontMatter = 2 };

struct Fence {
    std::size_t opening = 0;             // line index of the opening fence
    std::optional<std::size_t> closing;  // absent: the fence runs to the last line
    bool operator==(const Fence&) const = default;
};

// The lines of one text: which belong to the front matter and to fenced code blocks. Its own
// rules, not the note reader's: the front matter needs a closing "---" or "..." line and is read
// only when the text is a whole note; an unclosed fence runs to the end of the text.
struct Doc {
    Doc(std::string_view text, bool with_front_matter);

    std::string_view linha(std::size_t i) const;   // line i without its line feed
    std::size_t linha_de(std::size_t byte) const;  // the last line starting at or before `byte`

    std::vector<std::pair<std::size_t, std::size_t>> lines;  // (start, end), line feed excluded
    std::vector<LineKind> kinds;
    std::vector<bool> fence_lines;    // an opening or closing fence
    std::vector<bool> content_lines;  // strictly inside a fence
    std::vector<Fence> fences;
    std::vector<std::pair<std::size_t, std::size_t>> closed_pairs;
    std::string_view text;
};

// One fenced block as a comparable value.
struct Bloco {
    std::string opening;  // the opening line's text
    std::string content;  // the lines between the fences joined by "\n" (to the end when unclosed)
    std::optional<std::string> closing;
    std::size_t start = 0;          // where the opening line begins
    std::size_t end = 0;            // where the closing line ends (the last line when unclosed)
    std::size_t content_start = 0;  // after the opening line's line feed
    std::size_t content_end = 0;    // where the closing line begins (the text's end when unclosed)
    bool operator==(const Bloco&) const = default;
};

// The fence a line opens: its character and run length.
struct Abertura {
    char ch = '`';
    std::size_t len = 0;
    bool operator==(const Abertura&) const = default;
};
std::optional<Abertura> abertura(std::string_view line);

std::vector<Bloco> blocos_de(const Doc& doc);
std::vector<Bloco> blocos_de(std::string_view text, bool with_front_matter);

// The end (before its line feed) of the front matter's closing line.
std::optional<std::size_t> fim_frontmatter(std::string_view text, bool with_front_matter);

// Two character indices in either order as ordered byte offsets; an index past the last
// character stands for the text's end.
std::pair<std::size_t, std::size_t> sel_bytes(std::string_view text, std::size_t a, std::size_t b);

// [SECTION] Selection context and enabling rules

struct Context {
    bool has_selection = false;
    bool multiline = false;  // the selected bytes hold a line feed
    bool empty_text = false;
    bool read_only = false;
    bool touches_protected = false;  // some line of the selection is code or front matter
    bool all_protected = false;      // every line of it is
    bool starts_in_code = false;
    bool starts_in_front_matter = false;
    bool whole_fence = false;  // exactly one closed block, opening to closing fence line
    bool ends_in_protected = false;
    bool inside_code_content = false;
    bool fence_has_language = false;
    bool cuts_protected_block = false;  // an edit here would cut into a block or the front matter
    bool in_table = false;
    bool in_one_cell = false;
    bool on_table_head = false;
    bool operator==(const Context&) const = default;
};

// `a` and `b` are character indices in either order. The form taking `tables` is for callers
// that keep the tables read from exactly `text`; its answer is the same.
Context context(std::string_view text, std::size_t a, std::size_t b, bool read_only,
                bool with_front_matter);
Context context(std::string_view text, std::span<const markdown::Table> tables, std::size_t a,
                std::size_t b, bool read_only, bool with_front_matter);

// The front matter and fenced blocks of a text as `Doc` finds them, kept across the edits of the
// text: an edit pairs the fences again from the block it begins in, on while they pair
// differently than before, and the context of a selection is read from the lines it touches and
// the blocks around them. A long note's context then costs what the selection holds.
class ProtectedBlocks {
public:
    void read(std::string_view text, bool with_front_matter);
    // `text`, which `change` made of the text read last.
    void read_again(std::string_view text, const platform::TextChange& change);
    // `context(text, tables, a, b, read_only, with_front_matter)`, `text` being the one read
    // last and `tables` those read from it.
    Context context(std::string_view text, std::span<const markdown::Table> tables, std::size_t a,
                    std::size_t b, bool read_only) const;
    // The same with the selection in bytes of `text`, `start` not after `end`.
    Context context_of_bytes(std::string_view text, std::span<const markdown::Table> tables,
                             std::size_t start, std::size_t end, bool read_only) const;

    // One fenced block: the bytes of its opening line and of its closing line, line feeds
    // excluded; an unclosed one runs to the text's end.
    struct Block {
        std::size_t opening = 0, opening_end = 0;
        std::optional<std::pair<std::size_t, std::size_t>> closing;
        bool operator==(const Block&) const = default;
    };
    const std::vector<Block>& blocks() const { return blocks_; }

private:
    // Pairs the fences of the lines from `from` (a line start outside every block) on; stops at
    // the first line start outside every block that `stop` takes, which it gives.
    template <class Stop>
    std::size_t pair(std::string_view text, std::size_t from, std::vector<Block>& out,
                     Stop&& stop) const;

    bool with_front_matter_ = false;
    bool front_matter_opens_ = false;  // the first line opens a front matter
    // The front matter's closing line, when it has one.
    std::optional<std::pair<std::size_t, std::size_t>> front_matter_close_;
    std::vector<Block> blocks_;
    std::size_t size_ = 0;
};

// Absent when `op` is allowed; else the sentence that refuses it.
std::optional<std::string_view> enabled(const Op& op, const Context& c);

// [SECTION] Transformations

// A transformation's result before the checks: the new text and selection, in bytes.
struct Candidato {
    std::string text;
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(const Candidato&) const = default;
};
using Transformado = std::expected<Candidato, std::string>;

// The new text of `op` on the selection [start, end) (bytes, ordered), or the sentence refusing
// it; nothing is checked here.
Transformado transforma(const Op& op, std::string_view text, std::size_t start, std::size_t end,
                        bool with_front_matter);

// Applies `op` to `text` at the selection `a`, `b` (character indices, either order): the text is
// replaced and the new selection returned in characters, or the text is left as it was and the
// sentence explaining why is returned. An operation never changes a pipe table, a fenced block
// or the front matter outside what the selection holds.
std::expected<std::pair<std::size_t, std::size_t>, std::string> apply(const Op& op,
                                                                      std::string& text,
                                                                      std::size_t a, std::size_t b,
                                                                      bool read_only,
                                                                      bool with_front_matter);

// [SECTION] Inline toggles

// What a toggle writes and recognises.
struct Marcas {
    std::string_view opening;
    std::string_view closing;
    std::string_view characters;  // the marker characters recognised; none for wikilinks
    unsigned style = 0;           // 1 bold, 2 italic: which part of a "*" or "_" run is this one's
};
// The markers of a toggle operation; absent for every other operation.
std::optional<Marcas> marcas_de(const Op& op);

struct Deteccao {
    bool inside = false;  // the markers lie within the range, else just outside it
    std::size_t opening = 0;
    std::size_t closing = 0;
    bool operator==(const Deteccao&) const = default;
};
std::optional<Deteccao> detecta(std::string_view text, std::size_t start, std::size_t end,
                                const Marcas& marks);

// [SECTION] Line prefixes and blocks

namespace camadas {
struct Heading {
    unsigned level = 1;
    bool operator==(const Heading&) const = default;
};
struct Quote {
    bool operator==(const Quote&) const = default;
};
struct Bullet {
    bool operator==(const Bullet&) const = default;
};
struct Ordered {
    unsigned number = 1;
    bool operator==(const Ordered&) const = default;
};
struct Task {
    bool checked = false;
    bool operator==(const Task&) const = default;
};
}  // namespace camadas
// One prefix layer of a line, in the order written.
using Camada = std::variant<camadas::Heading, camadas::Quote, camadas::Bullet, camadas::Ordered,
                            camadas::Task>;

struct Descascada {
    std::string_view indent;
    std::vector<Camada> layers;
    std::string_view content;
    bool is_rule = false;
};
Descascada peel(std::string_view line);
// The rebuilt line and where its content begins; markers come out normalised ("- ", "1. ").
std::pair<std::string, std::size_t> monta(std::string_view indent, std::span<const Camada> layers,
                                          std::string_view content);

// `block` inserted at `position` on lines of its own, a blank line from any neighbouring text;
// gives the new text and where the block begins.
std::pair<std::string, std::size_t> insere_bloco(std::string_view text, std::size_t position,
                                                 std::string_view block);

// [SECTION] Links and pasted text

std::string esc_destino(std::string_view target, bool keep_percent);
std::string esc_texto(std::string_view text);
std::string esc_selecao(std::string_view text);
std::string escapa_na_celula(std::string_view target);
bool is_external_url(std::string_view text);
// Line breaks made line feeds; control characters and the byte-order mark dropped.
std::string texto_colado(std::string_view text);
// As pasted text, without bidirectional formatting characters either.
std::string plain_text(std::string_view text);
Candidato encaixa_link(std::string_view document, std::size_t start, std::size_t end,
                       std::string_view link, bool after);

}  // namespace editor_ops
