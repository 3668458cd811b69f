// Templates: the notes of the templates folder, which the template chooser lists.
#include <algorithm>

#include "app.h"
#include "platform/unicode.h"
#include "vault_paths.h"

namespace app {

std::string clean_folder(std::string_view folder) {
    std::string slashes(folder);
    std::ranges::replace(slashes, '\\', '/');
    std::string clean;
    std::string_view rest = slashes;
    while (true) {
        const std::size_t end = rest.find('/');
        const std::string_view piece = platform::unicode::trim(rest.substr(0, end));
        if (!piece.empty() && piece != "." && piece != "..") {
            if (!clean.empty()) clean += '/';
            clean += piece;
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return clean;
}

std::vector<std::string> App::templates() const {
    if (!vault) return {};
    const std::string folder = clean_folder(config.settings.templates_folder);
    std::vector<std::string> notes = vault->markdown_files();
    if (!folder.empty()) {
        std::erase_if(notes, [&](const std::string& path) {
            return !(path.size() > folder.size() && path.starts_with(folder) &&
                     path[folder.size()] == '/');
        });
    }
    return notes;
}

}  // namespace app
