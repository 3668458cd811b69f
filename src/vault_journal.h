// The vault's change journal: every change of the entry table and of a loaded document (its
// text and the record made of it: an edit, a load or reload, a save that met a conflict, a
// rename, a creation or deletion) appends an entry naming what changed. A view that keeps
// results by document holds a cursor into the journal and applies only the entries since it,
// instead of visiting every document to find the few that moved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_change.h"

namespace vault {

struct Change {
    enum class Kind : std::uint8_t {
        Text,   // the document at `path` is new or its text and record changed
        Gone,   // the document at `path` is no longer loaded
        Table,  // the entry table changed (`path` empty)
    };
    Kind kind = Kind::Text;
    std::string path;
    // For an edit, the stretch of the text before that it replaced.
    std::optional<platform::TextChange> edit;
    bool operator==(const Change&) const = default;
};

class Journal {
public:
    // Entries beyond this many are let go, oldest first; a cursor behind them starts over.
    static constexpr std::size_t KEPT = 4096;

    Journal();

    // The cursor just after the last entry. Cursors of different journals never meet: they
    // are numbered from one sequence for the whole process.
    std::uint64_t end() const { return first_ + entries_.size(); }
    // The entries from `cursor` to the end; nothing when `cursor` is not one of this journal's
    // (from another vault, or behind the entries kept), and the reader must compute afresh.
    std::optional<std::span<const Change>> since(std::uint64_t cursor) const;

    void record(Change::Kind kind, std::string_view path,
                std::optional<platform::TextChange> edit = std::nullopt);
    // Every entry let go: readers compute afresh once, as after a vault's opening.
    void restart();

private:
    std::uint64_t first_ = 0;  // the number of `entries_.front()`
    std::vector<Change> entries_;
};

}  // namespace vault
