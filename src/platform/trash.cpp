/*
 * Hands the path to GIO's trash call and turns a GError into the returned text.
 */
#include "platform/trash.h"

#include <gio/gio.h>

#include <memory>

namespace platform {

std::expected<void, std::string> move_to_trash(const std::filesystem::path& path) {
    std::unique_ptr<GFile, decltype(&g_object_unref)> file(g_file_new_for_path(path.c_str()),
                                                           &g_object_unref);
    GError* error = nullptr;
    if (g_file_trash(file.get(), nullptr, &error)) return {};
    // The message is copied out before g_clear_error frees the error that owns it.
    std::string description = error ? error->message : "erro desconhecido";
    g_clear_error(&error);
    return std::unexpected(std::move(description));
}

}  // namespace platform
