// Vault paths as the window's upkeep compares and rewrites them.
#include "app_paths.h"

#include <algorithm>

#include "platform/unicode.h"

namespace app {

bool refere(std::string_view q, std::string_view p) {
    // The size test comes before `q[p.size()]`, which keeps that index inside `q`.
    return q == p || (q.size() > p.size() && q.starts_with(p) && q[p.size()] == '/');
}

std::string remap_path(std::string_view q, std::string_view p, std::string_view n) {
    if (!refere(q, p)) return std::string(q);
    // The rest keeps its leading "/": "a/x" with "a" renamed to "b" is "b" plus "/x".
    return std::string(n) + std::string(q.substr(p.size()));
}

std::string clean_folder(std::string_view folder) {
    std::string slashes(folder);
    std::ranges::replace(slashes, '\\', '/');
    std::string clean;
    std::string_view rest = slashes;
    while (true) {
        const std::size_t end = rest.find('/');
        const std::string_view piece = platform::unicode::trim(rest.substr(0, end));
        // A ".." is dropped, not resolved: "a/../b" becomes "a/b".
        if (!piece.empty() && piece != "." && piece != "..") {
            // The separator goes in only between kept pieces, so the result has no "/" at either
            // end and is empty when no piece is kept.
            if (!clean.empty()) clean += '/';
            clean += piece;
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return clean;
}

}  // namespace app
