#include "vault_root.h"

#include <algorithm>
#include <vector>

#include "platform/fs.h"

namespace vault {

namespace fs = std::filesystem;

namespace {

// The components of `path` other than the empty one a trailing separator leaves.
std::vector<fs::path> components(const fs::path& path) {
    std::vector<fs::path> parts;
    for (const fs::path& part : path) {
        if (!part.empty()) parts.push_back(part);
    }
    return parts;
}

}  // namespace

bool inside_root(const fs::path& root_canon, const fs::path& path) {
    fs::path existing = path;
    // A ".." in the part that does not exist yet would climb from wherever that part is later
    // made; such a path is not judged by its ancestor.
    bool climbs_from_missing = false;
    while (!platform::lstat(existing)) {
        if (existing.filename() == "..") climbs_from_missing = true;
        fs::path up = existing.parent_path();
        if (up.empty() || up == existing) return false;
        existing = std::move(up);
    }
    if (climbs_from_missing) return false;
    const auto canonical = platform::canonical(existing);
    if (!canonical) return false;
    const std::vector<fs::path> root = components(root_canon);
    const std::vector<fs::path> inside = components(*canonical);
    return inside.size() >= root.size() && std::equal(root.begin(), root.end(), inside.begin());
}

}  // namespace vault
