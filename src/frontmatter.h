// Front matter: the block of properties between two "---" lines at the top of a note.
// Reading keeps every source line, so that writing the properties back reproduces each one the
// user did not touch exactly as it was, whatever it holds; only a small subset of YAML is
// understood (plain, quoted and boolean scalars, inline and dash lists), the rest is carried
// through as opaque lines. Plain functions on text: no state, no input or output.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace frontmatter {

// A scalar on the key line, or nothing after the colon (the empty text).
struct Text {
    std::string text;
    bool operator==(const Text&) const = default;
};

// An inline list between square brackets, or indented dash items under the key line.
struct List {
    std::vector<std::string> items;
    bool operator==(const List&) const = default;
};

// Exactly "true" or "false" after the colon.
struct Bool {
    bool value = false;
    bool operator==(const Bool&) const = default;
};

// Anything else: the content is the `lines` of its property.
struct Opaque {
    bool operator==(const Opaque&) const = default;
};

using Value = std::variant<Text, List, Bool, Opaque>;

struct Prop {
    std::string key;  // unquoted; empty for the leading block of comment or stray lines
    // The source lines, without line ends: the key line, its continuation lines, then every
    // line attached afterwards (comments, blank lines, stray indented lines).
    std::vector<std::string> lines;
    Value value;
    // Set by a caller that changes `value`, so that `compose` writes the property anew instead
    // of copying its `lines`.
    bool modified = false;
};

struct Split {
    std::optional<std::string_view> front;  // the lines between the delimiters, line feeds kept
    std::string_view body;                  // always a suffix of the note text
};

// Separates the optional block from the body; both are views into `note`.
Split split(std::string_view note);

// Reads the front text that `split` gives into properties, in note order.
std::vector<Prop> parse(std::string_view front);

// Writes the properties and the body back into a note text; with no property, the body alone.
// Refuses, with a message for the user, a property to be written anew whose key, text or list
// item holds a line feed: written raw it would end the block early or smuggle in other keys.
std::expected<std::string, std::string> compose(const std::vector<Prop>& props,
                                                std::string_view body);

// The written form of a scalar: bare where that reads back unchanged, else double-quoted.
std::string quote(std::string_view text);

// The plain value of a written scalar: trimmed, one level of quoting removed, escapes undone.
std::string unquote(std::string_view text);

}  // namespace frontmatter
