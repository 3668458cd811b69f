/*
 * Keeps property totals current from journal entries instead of full scans. take_since hands over
 * the pending entries and moves the cursor, then follow passes the documents they name to count,
 * which must change keys_ and counts_ together.
 */
#include "vault_memos.h"

namespace vault {

std::optional<std::span<const Change>> take_since(const Journal& journal,
                                                  std::optional<std::uint64_t>& cursor) {
    const auto changes = cursor ? journal.since(*cursor) : std::nullopt;
    // Moved only after the read above, and even when the result is none, so the next call starts
    // from here.
    cursor = journal.end();
    return changes;
}

// The document's keys taken out of the counts, and those of its text now put in.
void PropertyCountsMemo::count(const std::string& path, const Doc* doc) {
    auto kept = keys_.find(path);
    std::vector<std::string> keys;
    if (doc) {
        for (const auto& [key, value] : doc->meta.props) keys.push_back(key);
    }
    if (kept != keys_.end() && kept->second == keys) return;
    if (kept != keys_.end()) {
        for (const std::string& key : kept->second) {
            const auto counted = counts_.find(key);
            // keys_ lists exactly what was added to counts_, so the key is found; at zero it goes,
            // leaving no empty totals.
            if (--counted->second == 0) counts_.erase(counted);
        }
        keys_.erase(kept);
    }
    if (!doc) return;
    for (const std::string& key : keys) ++counts_[key];
    keys_.emplace(path, std::move(keys));
}

const PropertyCountsMemo::Counts& PropertyCountsMemo::follow(
    const Vault& v, std::optional<std::span<const Change>> changes) {
    cursor_ = v.journal().end();
    if (!changes) {
        keys_.clear();
        counts_.clear();
        for (const auto& [path, doc] : v.docs()) count(path, &doc);
        return counts_;
    }
    for (const Change& change : *changes) {
        // A null document only withdraws the keys kept for its path.
        if (change.kind != Change::Kind::Table) count(change.path, v.doc(change.path));
    }
    return counts_;
}

}  // namespace vault
