// Whether a path lies inside a vault folder: the vault's one path check that asks the file
// system, shared with the side files that the vault keeps beside its notes.
#pragma once

#include <filesystem>

namespace vault {

// True when the absolute `path` lies inside the vault whose canonical root is `root_canon`:
// judged by its nearest existing ancestor-or-self (a dangling link exists), with links resolved.
// False on any file-system error.
bool inside_root(const std::filesystem::path& root_canon, const std::filesystem::path& path);

}  // namespace vault
