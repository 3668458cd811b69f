// Vault paths as the window's upkeep compares and rewrites them: whether a remembered path lies
// under another, where it goes after a rename, and a typed folder name made a vault path.
#pragma once

#include <string>
#include <string_view>

namespace app {

// Whether the stored vault path `q` refers to `p`: it is `p` or lies under it ("a/x" refers to
// "a", "ab" does not). Byte-wise, as every upkeep after a rename or deletion compares.
bool refere(std::string_view q, std::string_view p);
// `q` after `p` was renamed to `n`: unchanged unless it refers to `p`.
std::string remap_path(std::string_view q, std::string_view p, std::string_view n);

// A folder name as the user typed it, as a vault path: backslashes made "/", each piece
// trimmed, and the empty, "." and ".." pieces dropped.
std::string clean_folder(std::string_view folder);

}  // namespace app
