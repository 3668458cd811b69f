// Vault paths and names: what a vault path is, which names Windows would refuse or misread,
// how a path is shown, its extension and stem, and how a link target is decoded and escaped.
// Pure functions of their texts: nothing here touches the file system or compiles a pattern,
// so any module can use them without the vault itself.
//
// A vault path is relative to the vault root, with "/" as the only separator: no leading or
// trailing "/", no empty, "." or ".." component, no backslash. The empty path is the root.
// Two vault paths are equal only when their bytes are. All texts are UTF-8.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ascii.h"

namespace vault {

// Nothing when `path` is a valid vault path, else the message "Caminho inválido (reason): path".
std::optional<std::string> check_rel(std::string_view path);

// Nothing when `name` (trimmed of white space first, as callers also trim it) may name a new
// or renamed file or folder, else the message to show.
std::optional<std::string> valid_name(std::string_view name);

// A device name that Windows reserves, such as "con.txt", "Con .md", "lpt0" or "COM¹.md".
bool reserved_name(std::string_view name);

// The last component / everything before it ("" for the root). Both view into `path`.
// Defined here, with `extension_is`, because a rescan asks them of every file it lists.
inline std::string_view file_name(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}
inline std::string_view parent(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}
std::string join(std::string_view parent, std::string_view name);

// The lower-cased text after the last "." of the last component; "" for a dot-name such as
// ".trash" or a name without ".".
std::string extension(std::string_view path);

namespace detail {
// The text after the last "." of the last component; none for a dot-name or a name without ".".
inline std::optional<std::string_view> raw_extension(std::string_view path) {
    const std::string_view name = file_name(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}
// A raw extension that is not ASCII, lower-cased in full, against `wanted`.
bool lowered_is(std::string_view raw, std::string_view wanted);
}  // namespace detail

// Whether `extension` of `path` is `wanted` (lower-case ASCII), without building the
// lower-cased extension of an ASCII name. `extension_is(path, "md")` is the test of a note.
inline bool extension_is(std::string_view path, std::string_view wanted) {
    const auto raw = detail::raw_extension(path);
    if (!raw) return wanted.empty();
    if (!platform::ascii::is_ascii(*raw)) return detail::lowered_is(*raw, wanted);
    return std::equal(raw->begin(), raw->end(), wanted.begin(), wanted.end(), [](char a, char b) {
        return platform::ascii::to_upper(a) == platform::ascii::to_upper(b);
    });
}

// The last component without its extension; a dot-name is its own stem. Views into `path`.
std::string_view stem(std::string_view path);

// The name shown for a path: the stem of a note ("md") unless `full`, else the last component.
std::string_view display_name(std::string_view path, bool full);
bool is_image(std::string_view path);  // png, jpg, jpeg, gif, bmp, webp in any case

// The name of conflict copy `number` (1 the first, from 2 on numbered) of the file `name`, made
// at the local `time` ("%Y-%m-%d %H%M%S"): "stem (conflito time)ext", then "stem (conflito
// time) number ext". A long name gives up the end of its stem (and of its extension when the
// stem would keep no character), never cutting a character, so that the copy's name stays
// within the longest name a file may have.
std::string conflict_copy_name(std::string_view name, std::string_view time, int number);

// Whether a file name (as the system spells it, in any encoding) names a Markdown file to edit
// alone: its extension is "md" or "markdown" in any ASCII letter case.
bool markdown_file_name(std::string_view name);

// A Markdown link target with its %XX escapes decoded; invalid UTF-8 becomes U+FFFD.
std::string percent_decode(std::string_view text);

// A vault path written as a Markdown link target: percent-escapes "%", "(", ")", the
// backslash, "#" and every White_Space character (each byte of it), so that the link reads
// back as the same target. Every Markdown link the program writes to a vault file uses it.
std::string escape_markdown_target(std::string_view path);
// The escaping beneath it: every White_Space character of `target` and each character of the
// ASCII set `also` become "%XX" byte by byte; the rest is copied.
std::string percent_escape_target(std::string_view target, std::string_view also);

// True when `target` written inside "[[" and "]]" reads back as itself: no "#", "|", square
// bracket or line feed, and no white space at either end.
bool writable_in_wikilink(std::string_view target);

}  // namespace vault
