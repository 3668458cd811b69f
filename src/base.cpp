#include "base.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "frontmatter.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/unicode.h"
#include "vault.h"

namespace base {

namespace {

using Json = nlohmann::json;

// ---- Writing

std::string json_text(const std::string& text) {
    // The library escapes only what JSON requires; an invalid byte would make it throw, and
    // writing a base must not fail.
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// ---- Reading

// Takes a value that must be one JSON string, or one array of strings, and nothing else: any
// other event stops the reading at once, so a hostile value (deep nesting, a huge number) is
// refused before anything is built from it.
class TextReader {
public:
    enum class Shape { Text, List };
    explicit TextReader(Shape shape) : shape_(shape) {}

    std::vector<std::string> texts;

    bool string(std::string& text) {
        if (depth_ != (shape_ == Shape::List ? 1 : 0)) return false;
        texts.push_back(std::move(text));
        return true;
    }
    bool start_array(std::size_t) {
        if (shape_ != Shape::List || depth_ != 0) return false;
        ++depth_;
        return true;
    }
    bool end_array() {
        --depth_;
        return true;
    }
    bool null() { return false; }
    bool boolean(bool) { return false; }
    bool number_integer(Json::number_integer_t) { return false; }
    bool number_unsigned(Json::number_unsigned_t) { return false; }
    bool number_float(Json::number_float_t, const std::string&) { return false; }
    bool binary(Json::binary_t&) { return false; }
    bool start_object(std::size_t) { return false; }
    bool key(std::string&) { return false; }
    bool end_object() { return false; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

private:
    Shape shape_;
    int depth_ = 0;
};

std::optional<std::vector<std::string>> read_json(std::string_view value, TextReader::Shape shape) {
    // The library takes a NUL byte for the end of its input, which would let anything after
    // one pass unread; JSON allows none outside a string, and none unescaped inside one.
    if (value.find('\0') != std::string_view::npos) return std::nullopt;
    TextReader reader(shape);
    if (!Json::sax_parse(value.begin(), value.end(), &reader)) return std::nullopt;
    if (shape == TextReader::Shape::Text && reader.texts.size() != 1) return std::nullopt;
    return std::move(reader.texts);
}

std::optional<std::string> json_string(std::string_view value) {
    auto texts = read_json(value, TextReader::Shape::Text);
    if (!texts) return std::nullopt;
    return std::move(texts->front());
}

// The lines at line feeds, each without a carriage return that stood before its line feed.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        std::string_view line = text.substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
}

bool is_blank(std::string_view line) {
    return platform::unicode::trim(line).empty();
}

// One "key: value" line into `base`; false when the line is not one of the four keys with a
// readable value.
bool read_line(std::string_view line, Base& base) {
    const std::size_t colon = line.find(": ");
    if (colon == std::string_view::npos) return false;
    const std::string_view key = line.substr(0, colon);
    const std::string_view value = line.substr(colon + 2);
    if (key == "descending") {
        base.descending = platform::unicode::trim(value) == "true";
        return true;
    }
    if (key == "sort" || key == "filter") {
        auto text = json_string(value);
        if (!text) return false;
        (key == "sort" ? base.sort : base.filter) = std::move(*text);
        return true;
    }
    if (key == "columns") {
        auto columns = read_json(value, TextReader::Shape::List);
        if (!columns) return false;
        base.columns = std::move(*columns);
        return true;
    }
    return false;
}

// ---- Cells

std::string folder_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

std::string modified_text(const vault::Vault& vault, std::string_view path) {
    const auto entry = vault.entries().find(path);
    if (entry == vault.entries().end()) return {};
    constexpr platform::FileTime PER_SECOND = 1'000'000'000;
    const platform::FileTime time = entry->second.modified;
    // Whole seconds rounded down, also for a time before 1970.
    const platform::FileTime seconds = time / PER_SECOND - (time % PER_SECOND < 0 ? 1 : 0);
    return platform::format_local_time(seconds, "%Y-%m-%d %H:%M");
}

std::string property_text(const frontmatter::Value& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, frontmatter::Text>) {
                return v.text;
            } else if constexpr (std::is_same_v<V, frontmatter::List>) {
                return fmt::format("{}", fmt::join(v.items, ", "));
            } else if constexpr (std::is_same_v<V, frontmatter::Bool>) {
                return v.value ? "sim" : "não";
            } else {
                return "…";
            }
        },
        value);
}

// The first property of that key: a key written twice is shown as the note first gives it.
std::string property_cell(const vault::Vault& vault, std::string_view path, std::string_view key) {
    const vault::Doc* doc = vault.doc(path);
    if (!doc) return {};
    for (const auto& [name, value] : doc->meta.props) {
        if (name == key) return property_text(value);
    }
    return {};
}

}  // namespace

std::optional<Base> Base::parse(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const std::vector<std::string_view> lines = lines_of(text);
    const std::string_view header = platform::unicode::trim(lines.front());
    if (header != HEADER && header != OLD_HEADER) return std::nullopt;
    // A file without a "columns:" line shows "nome" alone.
    Base base;
    base.columns.clear();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (is_blank(lines[i])) continue;
        if (!read_line(lines[i], base)) return std::nullopt;
    }
    return base;
}

std::string Base::serialize() const {
    std::string out;
    out += HEADER;
    out += "\nfilter: ";
    out += json_text(filter);
    out += "\ncolumns: [";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) out += ", ";
        out += json_text(columns[i]);
    }
    out += "]\nsort: ";
    out += json_text(sort);
    out += "\ndescending: ";
    out += descending ? "true" : "false";
    out += '\n';
    return out;
}

std::string cell(const vault::Vault& vault, std::string_view path, std::string_view column) {
    if (column == FOLDER_COLUMN) return folder_of(path);
    if (column == NAME_COLUMN) return std::string(vault::stem(path));
    if (column == MODIFIED_COLUMN) return modified_text(vault, path);
    return property_cell(vault, path, column);
}

}  // namespace base
