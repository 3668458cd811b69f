// Answers about the whole vault that views ask for every frame, kept by the vault's change
// journal: after a change only the documents the journal names since the last question are
// looked at again, so a keystroke costs what it changed, not what the vault holds. A cursor that
// is none, from another vault or behind the entries kept, and for the per-note answers a change
// of the entry table (which moves what links resolve to) or another note, computes afresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vault.h"
#include "vault_journal.h"

namespace vault {

// The entries since `cursor`, or none when they must be computed afresh; the cursor then stands
// at the journal's end.
std::optional<std::span<const Change>> take_since(const Journal& journal,
                                                  std::optional<std::uint64_t>& cursor);

// What one note's query finds over the vault, note by note: `Item` is a source path with the
// lines found in it, `Query` gives the whole answer and the lines of one source.
template <class Item, class Query>
class NoteQueryMemo {
public:
    // The answer for `note` as the vault stands.
    const std::vector<Item>& update(const Vault& v, std::string_view note) {
        const auto changes = take_since(v.journal(), cursor_);
        return follow(v, note, changes);
    }
    // The answer brought up to date with `changes`, the journal's entries since the last answer
    // (none: afresh).
    const std::vector<Item>& follow(const Vault& v, std::string_view note,
                                    std::optional<std::span<const Change>> changes) {
        cursor_ = v.journal().end();
        if (!changes || note != note_ || changes_table(*changes)) {
            note_ = note;
            list_ = Query::whole(v, note);
            by_source_.clear();
            for (const Item& item : list_) by_source_.emplace(item.path, item.lines);
            return list_;
        }
        bool moved = false;
        for (const Change& change : *changes) {
            const auto kept = by_source_.find(change.path);
            auto lines = Query::one(v, change.path, note);
            if (kept != by_source_.end() && kept->second == lines) continue;
            moved = true;
            if (kept != by_source_.end()) by_source_.erase(kept);
            if (!lines.empty()) by_source_.emplace(change.path, std::move(lines));
        }
        if (moved) {
            list_.clear();
            for (const auto& [path, lines] : by_source_) list_.push_back({path, lines});
        }
        return list_;
    }

private:
    static bool changes_table(std::span<const Change> changes) {
        for (const Change& change : changes) {
            if (change.kind == Change::Kind::Table) return true;
        }
        return false;
    }

    std::optional<std::uint64_t> cursor_;
    std::string note_;
    std::map<std::string, decltype(Item::lines), std::less<>> by_source_;  // in path order
    std::vector<Item> list_;
};

struct BacklinkQuery {
    static std::vector<Backlink> whole(const Vault& v, std::string_view note) {
        return v.backlinks(note);
    }
    static std::vector<std::size_t> one(const Vault& v, std::string_view source,
                                        std::string_view note) {
        return v.lines_linking(source, note);
    }
};
struct MentionQuery {
    static std::vector<Mention> whole(const Vault& v, std::string_view note) {
        return v.unlinked_mentions(note);
    }
    static std::vector<std::string> one(const Vault& v, std::string_view source,
                                        std::string_view note) {
        return v.lines_mentioning(source, note);
    }
};

// `Vault::backlinks` and `Vault::unlinked_mentions` of one note at a time.
using BacklinksMemo = NoteQueryMemo<Backlink, BacklinkQuery>;
using MentionsMemo = NoteQueryMemo<Mention, MentionQuery>;

// `Vault::all_properties`, by each document's keys.
class PropertyCountsMemo {
public:
    using Counts = std::map<std::string, std::size_t, std::less<>>;
    const Counts& update(const Vault& v) { return follow(v, take_since(v.journal(), cursor_)); }
    const Counts& follow(const Vault& v, std::optional<std::span<const Change>> changes);
    // The counts as of the last update.
    const Counts& counts() const { return counts_; }

private:
    void count(const std::string& path, const Doc* doc);

    std::optional<std::uint64_t> cursor_;
    std::unordered_map<std::string, std::vector<std::string>, PathHash, std::equal_to<>> keys_;
    Counts counts_;
};

}  // namespace vault
