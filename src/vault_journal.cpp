#include "vault_journal.h"

#include <atomic>

namespace vault {

namespace {

// Each journal takes a range of numbers of its own from here as it starts and restarts; a
// journal never records this many entries between two restarts.
constexpr std::uint64_t RANGE = std::uint64_t{1} << 40;

std::uint64_t fresh_start() {
    static std::atomic<std::uint64_t> next{RANGE};
    return next.fetch_add(RANGE);
}

}  // namespace

Journal::Journal() : first_(fresh_start()) {}

std::optional<std::span<const Change>> Journal::since(std::uint64_t cursor) const {
    if (cursor < first_ || cursor > end()) return std::nullopt;
    return std::span<const Change>(entries_).subspan(cursor - first_);
}

void Journal::record(Change::Kind kind, std::string_view path,
                     std::optional<platform::TextChange> edit) {
    if (entries_.size() >= KEPT) {
        // Half at a time, so that letting go costs little per entry.
        const std::size_t dropped = entries_.size() / 2;
        entries_.erase(entries_.begin(), entries_.begin() + dropped);
        first_ += dropped;
    }
    entries_.push_back({kind, std::string(path), edit});
}

void Journal::restart() {
    entries_.clear();
    first_ = fresh_start();
}

}  // namespace vault
