// Canvas boards: a vault file of cards joined by arrows, in the JSON Canvas format, as an
// editable document. The document stays the whole JSON value read from the file, so every member
// the program does not know survives a write; the operations here are the ones the canvas view
// applies to it (adding and deleting nodes, finding a node, undo snapshots, new ids, colours and
// node rectangles), and the writer gives the text handed back to the vault.
//
// Numbers are read as 32-bit floats whether the file holds them as integers or not; the writer
// keeps the difference, writing integers as integers and every other number as the shortest
// decimal that reads back as the same double.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace canvas {

using Json = nlohmann::json;

// A point or a movement in canvas units (the file's units) or in screen points.
struct Point {
    float x = 0;
    float y = 0;
    constexpr bool operator==(const Point&) const = default;
};

struct Size {
    float width = 0;
    float height = 0;
};

struct Rect {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    constexpr bool operator==(const Rect&) const = default;
};

// An opaque colour.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    constexpr bool operator==(const Rgb&) const = default;
};

// A card's size is never shown below this, whatever the file holds.
inline constexpr Size MIN_NODE_SIZE{60, 40};
// The undo history keeps this many snapshots, the newest ones.
inline constexpr std::size_t MAX_SNAPSHOTS = 100;

// The text of a new canvas file, and the document an empty file reads as.
inline constexpr std::string_view EMPTY_CANVAS = R"({"nodes":[],"edges":[]})";

// ---------------------------------------------------------------------------------------------
// Reading and writing

struct Parsed {
    Json doc;              // always an object
    bool invalid = false;  // the text was not a JSON object: it must never be overwritten
};

// A text that is empty or only white space reads as an empty canvas; otherwise the text must be
// one JSON object (at most 127 levels of arrays and objects, nothing but white space after it).
// Anything else gives an empty object flagged invalid.
Parsed parse(std::string_view text);

// The document as the file's text: two spaces of indentation, one member or element a line,
// object keys in byte order at every level, integers as integers, other numbers in their
// shortest form with a "." or an exponent ("300.0", "1e+39"), an infinity as "1e999" or
// "-1e999" so that it reads back the same. Strings escape only the quotation mark, the
// backslash and control characters. No line feed at the end.
std::string serialize(const Json& doc);

// Where something stands in a text: its first byte and its size in bytes.
struct ByteSpan {
    std::size_t start = 0;
    std::size_t size = 0;
    constexpr bool operator==(const ByteSpan&) const = default;
};

// A document's text with where each element of its "nodes" stands in it, so that a change to
// one node can rewrite that node's bytes alone.
struct Written {
    std::string text;
    std::vector<ByteSpan> nodes;  // none when "nodes" is missing or not an array
};
// `serialize`, with the places of the nodes.
Written serialize_with_nodes(const Json& doc);
// An element of "nodes" as `serialize` writes it there: the document's text with a node's old
// bytes replaced by these is the text of the document with that node changed.
std::string serialize_node(const Json& node);

// Deep equality in which an integer never equals a float (the library's own `==` finds 1 equal
// to 1.0): integers compare by value, signed or unsigned alike, floats by `==`.
bool same(const Json& a, const Json& b);

// ---------------------------------------------------------------------------------------------
// Reading members leniently

// The member as text when it is a string, else the empty text; never inserts. The view lives as
// long as the member.
std::string_view s(const Json& object, std::string_view key);
// The member as a 32-bit float when it is a number, else 0. A number that is not finite as a
// 32-bit float (1e39, an infinity) reads as 0 too, so no rectangle or view derived from it is
// ever infinite; the file keeps it unless an operation overwrites the member.
float num(const Json& object, std::string_view key);

// The node's rectangle in canvas units: at "x", "y", at least 60 wide and 40 high.
Rect node_rect(const Json& node);

// "#" and six hexadecimal digits, or one of the presets "1" to "6"; anything else is no colour.
std::optional<Rgb> node_color(std::string_view text);

// The whole number nearest to `value`, halves away from zero; not-a-number gives 0 and values
// beyond the 64-bit range give its bound. Every number the canvas turns into an integer goes
// through here (a plain cast of an out-of-range float is undefined).
std::int64_t to_integer(double value);

// 16 lower-case hexadecimal digits: the nanoseconds since the Unix epoch (0 before it) XOR a
// process-wide counter shifted into the top 16 bits, so that two ids made in one nanosecond
// still differ.
std::string new_id();
std::string new_id(std::chrono::system_clock::time_point now);

// The document's "nodes" or "edges" as an array to change, inserted empty when missing; nothing
// when the document is not an object or the member is not an array.
Json* list_mut(Json& doc, std::string_view key);

// ---------------------------------------------------------------------------------------------
// The state of one open canvas

// Where an arrow being dragged starts.
struct Connecting {
    std::string node;
    std::string side;  // "top", "right", "bottom" or "left"
    bool operator==(const Connecting&) const = default;
};

struct CanvasState {
    std::string source;  // the vault text `doc` was last read from or written as
    std::deque<Json> undo;
    std::optional<std::string> selected;  // a node's or an edge's id
    std::optional<std::string> editing;   // the card whose text editor is open
    std::optional<Connecting> connecting;
    Json doc;  // null until first read, an object afterwards
    Point pan;
    float zoom = 0;  // exactly 0: the next frame fits the view to the nodes
    bool invalid = false;
    bool focus_editor = false;
    bool resizing = false;

    // Replaces the document with a fresh reading of `text`; the undo history and the open
    // editor go, the selection and the view stay.
    void read(std::string_view text);

    // The first node of "nodes" whose "id" is `id`, when that node is an object.
    Json* node_mut(std::string_view id);
    // Records `doc` for undo, unless the newest snapshot already equals it.
    void snapshot();
    // A node centred on `centre` with `key` set to `value`, appended to "nodes" (a group goes
    // first, behind everything) and selected; its id, also when "nodes" could not take it.
    std::string add_node(std::string_view type, Point centre, std::string_view key,
                         std::string_view value, Size size);
    // The selected node or edge; a node takes every arrow that starts or ends at it along.
    void delete_selected();
};

}  // namespace canvas
