// The vault: a folder of notes. This module defines what a vault path is and how names are
// checked and shown, and (in later sections) how notes are analysed and how the vault is held.
//
// Sections:
//   Paths and names  pure helpers over vault paths, names and link targets
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs.h"

namespace vault {

// ---- Paths and names
//
// A vault path is relative to the vault root, with "/" as the only separator: no leading or
// trailing "/", no empty, "." or ".." component, no backslash. The empty path is the root.
// Two vault paths are equal only when their bytes are. All texts are UTF-8.

// Nothing when `path` is a valid vault path, else the message "Caminho inválido (reason): path".
std::optional<std::string> check_rel(std::string_view path);

// Nothing when `name` (trimmed of white space first, as callers also trim it) may name a new
// or renamed file or folder, else the message to show.
std::optional<std::string> valid_name(std::string_view name);

// A device name that Windows reserves, such as "con.txt", "Con .md", "lpt0" or "COM¹.md".
bool reserved_name(std::string_view name);

// The last component / everything before it ("" for the root). Both view into `path`.
std::string_view file_name(std::string_view path);
std::string_view parent(std::string_view path);
std::string join(std::string_view parent, std::string_view name);

// The lower-cased text after the last "." of the last component; "" for a dot-name such as
// ".trash" or a name without ".".
std::string extension(std::string_view path);
// The last component without its extension; a dot-name is its own stem. Views into `path`.
std::string_view stem(std::string_view path);

// The name shown for a path: the stem of a note ("md") unless `full`, else the last component.
std::string_view display_name(std::string_view path, bool full);
bool is_image(std::string_view path);  // png, jpg, jpeg, gif, bmp, webp in any case

// A Markdown link target with its %XX escapes decoded; invalid UTF-8 becomes U+FFFD.
std::string percent_decode(std::string_view text);

// The message for a failed read of the file shown as `path`.
std::string erro_de_leitura_arquivo(const platform::OsError& error, std::string_view path);

// True when the absolute `path` lies inside the vault whose canonical root is `root_canon`:
// judged by its nearest existing ancestor-or-self (a dangling link exists), with links resolved.
// False on any file-system error.
bool inside_root(const std::filesystem::path& root_canon, const std::filesystem::path& path);

}  // namespace vault
