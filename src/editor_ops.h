// The editor's formatting and editing operations as plain values, the line model of a note text
// (front matter, fenced code blocks) that every operation shares, and the rules that allow or
// refuse an operation at a selection, with the sentence that explains each refusal.
// Pure text logic: strings and byte offsets in, values out; no files, no window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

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
inline constexpr std::size_t op_count = 23;
static_assert(std::variant_size_v<Op::variant> == op_count);
static_assert(std::is_same_v<std::variant_alternative_t<0, Op::variant>, ops::Bold>);
static_assert(std::is_same_v<std::variant_alternative_t<16, Op::variant>, ops::InsertTable>);
static_assert(std::is_same_v<std::variant_alternative_t<22, Op::variant>, ops::Cut>);

}  // namespace editor_ops
