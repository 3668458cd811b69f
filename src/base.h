// Bases: a saved table of notes kept in a small text file with the extension "base". This
// module is the file's record and its text form, and the text a note shows in one column of the
// table. Plain functions of texts and the vault's tables: no window, no writing.
//
// The text form is five "key: value" lines under a header line, the texts as JSON strings:
//
//   # Vellumark base
//   filter: ""
//   columns: ["pasta", "tags"]
//   sort: "nome"
//   descending: false
//
// Reading is strict and all-or-nothing: a file that is not exactly in this form reads as
// nothing, and the table view then leaves it alone instead of rewriting it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vault {
class Vault;
}

namespace base {

// The header written, and the older one that is still read.
inline constexpr std::string_view HEADER = "# Vellumark base";
inline constexpr std::string_view OLD_HEADER = "# Inkmarrowvale base";

// The columns every note has; any other column name is a front-matter property key.
inline constexpr std::string_view NAME_COLUMN = "nome";
inline constexpr std::string_view FOLDER_COLUMN = "pasta";
inline constexpr std::string_view MODIFIED_COLUMN = "modificado";

struct Base {
    std::string filter;  // search query; empty or blank shows every note
    // Shown after the fixed first column "nome", in order; a name may repeat.
    std::vector<std::string> columns{std::string(FOLDER_COLUMN), "tags"};
    std::string sort{NAME_COLUMN};  // orders the rows; need not be among `columns`
    bool descending = false;

    // What a new base file holds.
    static Base defaults() { return {}; }

    // The record a file's text holds, or nothing when the text is not a base in this format.
    static std::optional<Base> parse(std::string_view text);

    // The text form above; reading it back gives the same record. Invalid UTF-8 in a text
    // (JSON can carry none) is written as U+FFFD.
    std::string serialize() const;

    bool operator==(const Base&) const = default;
};

// The text of the note at `path` in `column`: its folder, its stem, its modification time in
// local time ("%Y-%m-%d %H:%M"), or the front-matter property of that key; the empty text when
// the vault knows nothing of it. Never shortened.
std::string cell(const vault::Vault& vault, std::string_view path, std::string_view column);

}  // namespace base
