// The desktop's recycle bin: items moved there can be restored by the user from the file manager.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace platform {

// Moves a file or folder (a link itself, never its target) to the user's trash, the way the
// desktop's file manager does. On failure, the description of what went wrong.
std::expected<void, std::string> move_to_trash(const std::filesystem::path& path);

// Where deleted items go; tests pass their own.
using RecycleBin = std::function<std::expected<void, std::string>(const std::filesystem::path&)>;
inline RecycleBin system_recycle_bin() {
    return &move_to_trash;
}

}  // namespace platform
