#include "gui/core/font_id.h"

#include <deque>
#include <mutex>
#include <unordered_map>

namespace gui {

namespace {

// Every family name met by the program, for its whole life: a handful of distinct names. Formats
// may be made on any thread, so the table is locked; a deque keeps given names in place.
struct FamilyNames {
    std::mutex mutex;
    std::deque<std::string> names{std::string()};
    std::unordered_map<std::string_view, std::uint32_t> numbers{{names.front(), 0}};
};

FamilyNames& family_names() {
    static FamilyNames table;
    return table;
}

}  // namespace

std::uint32_t FontFamily::intern(std::string_view name) {
    FamilyNames& table = family_names();
    const std::lock_guard lock(table.mutex);
    const auto known = table.numbers.find(name);
    if (known != table.numbers.end()) return known->second;
    const auto number = static_cast<std::uint32_t>(table.names.size());
    table.numbers.emplace(table.names.emplace_back(name), number);
    return number;
}

const std::string& FontFamily::name() const {
    FamilyNames& table = family_names();
    const std::lock_guard lock(table.mutex);
    return table.names[name_id];
}

}  // namespace gui
