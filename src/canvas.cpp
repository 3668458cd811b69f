/*
 * Turns canvas text into a JSON document, edits that document in place and writes it back in one
 * fixed layout. Text enters through the parser, and the same recursive writers produce the whole
 * document and a single node, so the bytes of both agree. The readers of members answer with a
 * default when a member is missing or of the wrong type. Edits that add or delete take an undo
 * snapshot before they touch the document. The id counter is shared by every canvas in the
 * process.
 */
#include "canvas.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>

#include "config.h"
#include "platform/unicode.h"

// Index
// [SECTION] Reading and writing
// [SECTION] Reading members leniently
// [SECTION] Ids
// [SECTION] CanvasState

namespace canvas {

namespace {

Json empty_canvas() {
    return Json{{"nodes", Json::array()}, {"edges", Json::array()}};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Reading and writing

Parsed parse(std::string_view text) {
    // Blank text is not valid JSON, so it has to be caught before the reader would refuse it.
    if (platform::unicode::trim(text).empty()) return {empty_canvas(), false};
    auto read = config::ler_json(text);
    // A readable array or a bare number is refused too, because everything after this looks
    // members up by name.
    if (!read || !read->is_object()) return {Json::object(), true};
    return {std::move(*read), false};
}

namespace {

bool needs_escape(char c) {
    // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would pass
    // for control characters without the cast.
    return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
}

void write_escape(char c, std::string& out) {
    constexpr std::string_view HEX = "0123456789abcdef";
    switch (c) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\b':
            out += "\\b";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default: {
            const auto byte = static_cast<unsigned char>(c);
            out += "\\u00";
            out += HEX[byte >> 4];
            out += HEX[byte & 0xF];
        }
    }
}

// Runs of bytes that need no escape are copied whole.
void write_string(std::string_view text, std::string& out) {
    out += '"';
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!needs_escape(text[i])) continue;
        // For a"b the quotation mark at index 1 first copies "a", then writes the escape and moves
        // start to 2; the append after the loop adds "b".
        out.append(text, start, i - start);
        write_escape(text[i], out);
        start = i + 1;
    }
    out.append(text, start, text.size() - start);
    out += '"';
}

// No operation makes a not-a-number; should one appear it is written as a zero, which is what
// reading it would give anyway, rather than text that no reader accepts.
void write_float(double value, std::string& out) {
    // Must come before to_chars, which would write "inf", a word JSON does not have.
    if (std::isinf(value)) {
        out += value > 0 ? "1e999" : "-1e999";
        return;
    }
    if (std::isnan(value)) value = 0;
    // The shortest form of a double takes at most 24 characters, so the conversion fits.
    std::array<char, 32> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    const std::string_view digits(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    out += digits;
    // 300 comes out as "300" and would be read back as an integer, which `same` counts as a
    // different value; "1e+39" already reads as a float.
    if (digits.find_first_of(".e") == std::string_view::npos) out += ".0";
}

// Kept generic so that an unsigned value above 2^63 - 1 is never squeezed into a signed type. The
// longest results, 20 digits or a sign with 19, fit the buffer.
template <class Integer>
void write_integer(Integer value, std::string& out) {
    std::array<char, 24> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    out.append(buffer.data(), end);
}

// The depth of the elements of the document's "nodes".
constexpr std::size_t NODE_LEVEL = 2;

void write_indent(std::size_t level, std::string& out) {
    out.append(2 * level, ' ');
}

void write_value(const Json& value, std::size_t level, std::string& out);

// `write_element(element, out)` writes each element in its place.
template <class WriteElement>
void write_array(const Json& array, std::size_t level, std::string& out,
                 WriteElement&& write_element) {
    // Without this an empty array would be spread over several lines with a blank one between the
    // brackets.
    if (array.empty()) {
        out += "[]";
        return;
    }
    out += "[\n";
    for (auto element = array.begin(); element != array.end(); ++element) {
        if (element != array.begin()) out += ",\n";
        // The indentation is written before the callback runs, so whatever the callback appends
        // starts at the element's own first byte. The spans recorded by `serialize_with_nodes`
        // depend on this order.
        write_indent(level + 1, out);
        write_element(*element, out);
    }
    out += '\n';
    write_indent(level, out);
    out += ']';
}

// `write_member(key, value, out)` writes each member's value in its place.
template <class WriteMember>
void write_object(const Json& object, std::size_t level, std::string& out,
                  WriteMember&& write_member) {
    if (object.empty()) {
        out += "{}";
        return;
    }
    out += "{\n";
    for (auto member = object.begin(); member != object.end(); ++member) {
        if (member != object.begin()) out += ",\n";
        write_indent(level + 1, out);
        // Keys go through the same escaping as text values, since a key may hold quotation marks
        // or line feeds too.
        write_string(member.key(), out);
        out += ": ";
        write_member(member.key(), *member, out);
    }
    out += '\n';
    write_indent(level, out);
    out += '}';
}

// `level` is the depth of the line the value starts on. The value's first byte is never indented
// here, only the lines that follow it, so the result can stand directly after a key. The recursion
// goes as deep as the document is nested.
void write_value(const Json& value, std::size_t level, std::string& out) {
    switch (value.type()) {
        case Json::value_t::object:
            write_object(value, level, out,
                         [&](const std::string&, const Json& member, std::string& o) {
                             write_value(member, level + 1, o);
                         });
            return;
        case Json::value_t::array:
            write_array(value, level, out, [&](const Json& element, std::string& o) {
                write_value(element, level + 1, o);
            });
            return;
        case Json::value_t::string:
            write_string(value.get_ref<const std::string&>(), out);
            return;
        case Json::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            return;
        case Json::value_t::number_integer:
            write_integer(value.get<std::int64_t>(), out);
            return;
        case Json::value_t::number_unsigned:
            write_integer(value.get<std::uint64_t>(), out);
            return;
        case Json::value_t::number_float:
            write_float(value.get<double>(), out);
            return;
        // Null itself, and the library's binary and discarded values, which have no JSON text.
        default:
            out += "null";
            return;
    }
}

bool is_integer(const Json& value) {
    return value.is_number_integer();  // signed or unsigned
}

// Both values must be integers. Signs are settled first because -1 read as unsigned would equal
// 2^64 - 1.
bool same_integer(const Json& a, const Json& b) {
    const bool a_negative = a.is_number_unsigned() ? false : a.get<std::int64_t>() < 0;
    const bool b_negative = b.is_number_unsigned() ? false : b.get<std::int64_t>() < 0;
    if (a_negative || b_negative) {
        // Once the signs agree both are negative, hence both stored signed, and the signed reading
        // loses nothing.
        return a_negative == b_negative && a.get<std::int64_t>() == b.get<std::int64_t>();
    }
    return a.get<std::uint64_t>() == b.get<std::uint64_t>();
}

}  // namespace

std::string serialize(const Json& doc) {
    std::string out;
    write_value(doc, 0, out);
    return out;
}

Written serialize_with_nodes(const Json& doc) {
    Written written;
    // Only an object has members to walk; any other value is written plainly and has no node
    // spans.
    if (!doc.is_object()) {
        written.text = serialize(doc);
        return written;
    }
    std::string& out = written.text;
    write_object(doc, 0, out, [&](const std::string& key, const Json& member, std::string& o) {
        // This callback sees the document's own members alone, so a "nodes" member nested deeper
        // is written like any other and leaves no spans.
        if (key != "nodes" || !member.is_array()) {
            write_value(member, 1, o);
            return;
        }
        write_array(member, 1, o, [&](const Json& node, std::string& into) {
            // `into` is `written.text` itself, handed down through the callbacks, so its size is
            // an offset from the start of the whole text. A document whose only member is "nodes"
            // with one empty object gives start 19 and size 2.
            const std::size_t start = into.size();
            write_value(node, NODE_LEVEL, into);
            written.nodes.push_back({start, into.size() - start});
        });
    });
    return written;
}

std::string serialize_node(const Json& node) {
    std::string out;
    // Starting at the node's depth in the document indents its members by 6 spaces and its closing
    // brace by 4, while the first brace has none. Another level would break replacing the node's
    // bytes in place.
    write_value(node, NODE_LEVEL, out);
    return out;
}

bool same(const Json& a, const Json& b) {
    // Tested before the types, because the library stores signed and unsigned integers as
    // different types: a 5 set by an operation and a 5 read from a file must still be equal.
    if (is_integer(a) || is_integer(b)) return is_integer(a) && is_integer(b) && same_integer(a, b);
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case Json::value_t::object: {
            if (a.size() != b.size()) return false;
            // Objects keep their keys sorted, so equal objects list the same keys in the same
            // order and can be walked in step. The size check above keeps `other` from running
            // past the end.
            auto other = b.begin();
            for (auto member = a.begin(); member != a.end(); ++member, ++other) {
                if (member.key() != other.key() || !same(*member, *other)) return false;
            }
            return true;
        }
        case Json::value_t::array:
            return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                              [](const Json& x, const Json& y) { return same(x, y); });
        case Json::value_t::number_float:
            return a.get<double>() == b.get<double>();
        default:
            return a == b;
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Reading members leniently

namespace {

const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

}  // namespace

std::string_view s(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    if (value == nullptr || !value->is_string()) return {};
    // A missing member, a non-text member and an empty text all look the same to the caller.
    return value->get_ref<const std::string&>();
}

float num(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    if (value == nullptr || !value->is_number()) return 0;
    // Half a unit in the last place above the largest float: from there on the nearest float
    // is an infinity (and converting such a double is undefined).
    constexpr double OVERFLOW = static_cast<double>(FLT_MAX) + 0x1p103;
    const double wide = value->get<double>();
    // Written as a negated "less than" so that not-a-number, for which every such comparison is
    // false, also gives 0. The bound itself is excluded because it rounds to infinity.
    if (!(std::abs(wide) < OVERFLOW)) return 0;
    return static_cast<float>(wide);
}

Rect node_rect(const Json& node) {
    const float left = num(node, "x");
    const float top = num(node, "y");
    // The top left corner stays put and a small or negative size grows right and down: x 100, y
    // 50, width 10, height 200 gives 100, 50, 160, 250.
    const float width = std::max(num(node, "width"), MIN_NODE_SIZE.width);
    const float height = std::max(num(node, "height"), MIN_NODE_SIZE.height);
    return {left, top, left + width, top + height};
}

namespace {

std::optional<int> hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

constexpr std::array<Rgb, 6> PRESETS{{
    {0xFB, 0x46, 0x4C},
    {0xE9, 0x97, 0x3F},
    {0xE0, 0xDE, 0x71},
    {0x44, 0xCF, 0x6E},
    {0x53, 0xDF, 0xDD},
    {0xA8, 0x82, 0xFF},
}};

}  // namespace

std::optional<Rgb> node_color(std::string_view text) {
    // The digit's distance from '1' is the index, so "1" takes entry 0 and "6" entry 5.
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '6') return PRESETS[text[0] - '1'];
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    std::array<std::uint8_t, 3> channels{};
    for (std::size_t i = 0; i < channels.size(); ++i) {
        // Channel i takes characters 1 + 2i and 2 + 2i, so "#0a80FF" gives 10, 128 and 255.
        const auto high = hex_digit(text[1 + 2 * i]);
        const auto low = hex_digit(text[2 + 2 * i]);
        if (!high || !low) return std::nullopt;
        channels[i] = static_cast<std::uint8_t>(*high * 16 + *low);
    }
    return Rgb{channels[0], channels[1], channels[2]};
}

std::int64_t to_integer(double value) {
    // Not-a-number would fail both range tests below and reach the cast.
    if (std::isnan(value)) return 0;
    const double rounded = std::round(value);
    // 2^63 is exactly representable; every double below it and at least -2^63 fits.
    constexpr double LIMIT = 9223372036854775808.0;
    // The two tests differ on purpose: 2^63 is one too large for the type, while -2^63 is its
    // lowest value. Infinities end here as well.
    if (rounded >= LIMIT) return std::numeric_limits<std::int64_t>::max();
    if (rounded < -LIMIT) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(rounded);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Ids

namespace {

std::atomic<std::uint64_t> ID_COUNTER{0};

}  // namespace

std::string new_id(std::chrono::system_clock::time_point now) {
    const auto since_epoch =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    const std::uint64_t nanos = since_epoch < 0 ? 0 : static_cast<std::uint64_t>(since_epoch);
    // Relaxed order is enough: each call needs its own number, and no other data is published
    // through the counter.
    const std::uint64_t count = ID_COUNTER.fetch_add(1, std::memory_order_relaxed);
    // Only the low 16 bits of the count survive the shift, so the pattern repeats after 65536 ids.
    // Nanosecond 1 with count 1 gives 0001000000000001.
    return fmt::format("{:016x}", nanos ^ (count << 48));
}

std::string new_id() {
    return new_id(std::chrono::system_clock::now());
}

Json* list_mut(Json& doc, std::string_view key) {
    if (!doc.is_object()) return nullptr;
    auto found = doc.find(key);
    // Asking for a missing list therefore changes the document, even if the caller adds nothing. A
    // member of another type is left as it is.
    if (found == doc.end()) found = doc.emplace(std::string(key), Json::array()).first;
    return found->is_array() ? &*found : nullptr;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] CanvasState

void CanvasState::read(std::string_view text) {
    Parsed parsed = parse(text);
    doc = std::move(parsed.doc);
    invalid = parsed.invalid;
    source = text;
    // The snapshots belong to the previous text; undoing into one would bring back a document
    // unrelated to `source`.
    undo.clear();
    editing.reset();
}

Json* CanvasState::node_mut(std::string_view id) {
    Json* nodes = list_mut(doc, "nodes");
    if (nodes == nullptr) return nullptr;
    for (Json& node : *nodes) {
        // The first match decides, even when it is no object. An empty `id` matches any element
        // without a text id, including a bare number, and the object test keeps such an element
        // from being handed out. The pointer holds only until "nodes" gains or loses elements.
        if (s(node, "id") == id) return node.is_object() ? &node : nullptr;
    }
    return nullptr;
}

void CanvasState::snapshot() {
    // Compares with `same`, so a change from 1 to 1.0 still counts as one.
    if (!undo.empty() && same(undo.back(), doc)) return;
    undo.push_back(doc);
    // The 101st snapshot pushes out the oldest. Each one is a full copy of the document.
    if (undo.size() > MAX_SNAPSHOTS) undo.pop_front();
}

std::string CanvasState::add_node(std::string_view type, Point centre, std::string_view key,
                                  std::string_view value, Size size) {
    // Taken before the node exists, so that undoing returns to the document without it.
    snapshot();
    std::string id = new_id();
    Json node = Json::object();
    node["id"] = id;
    node["type"] = type;
    // The corner is worked out as a double and rounded once: centre 100 with width 61 gives 69.5,
    // stored as 70.
    node["x"] = to_integer(static_cast<double>(centre.x) - 0.5 * size.width);
    node["y"] = to_integer(static_cast<double>(centre.y) - 0.5 * size.height);
    node["width"] = to_integer(size.width);
    node["height"] = to_integer(size.height);
    // Set last, so a `key` equal to one of the members above replaces it.
    node[std::string(key)] = value;
    if (Json* nodes = list_mut(doc, "nodes")) {
        if (type == "group") {
            // Inserting at the front shifts every other node, so indexes and pointers into "nodes"
            // taken earlier no longer hold.
            nodes->insert(nodes->begin(), std::move(node));
        } else {
            nodes->push_back(std::move(node));
        }
    }
    selected = id;
    return id;
}

void CanvasState::delete_selected() {
    // The id is moved out because the selection is cleared at once, while the filters below still
    // need it.
    const std::optional<std::string> taken = std::exchange(selected, std::nullopt);
    if (!taken) return;
    // Comes after the early return, so a call with nothing selected adds no undo step.
    snapshot();
    const auto is_taken = [&](const Json& node) { return s(node, "id") == *taken; };
    const auto touches_taken = [&](const Json& edge) {
        // An id does not tell whether it names a node or an edge, so both lists are filtered.
        // Matching the two ends as well leaves no arrow attached to a deleted node.
        return s(edge, "id") == *taken || s(edge, "fromNode") == *taken ||
               s(edge, "toNode") == *taken;
    };
    if (Json* nodes = list_mut(doc, "nodes"))
        std::erase_if(nodes->get_ref<Json::array_t&>(), is_taken);
    if (Json* edges = list_mut(doc, "edges"))
        std::erase_if(edges->get_ref<Json::array_t&>(), touches_taken);
    editing.reset();
}

}  // namespace canvas
