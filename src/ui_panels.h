// The side panels' small pieces, shared by the file tree, the tag tree and the base tables: the
// natural order of names.
#pragma once

#include <compare>
#include <string_view>

namespace ui_panels {

// Names compared as people read them: letters without regard to case, runs of digits by their
// value ("img2" before "img12"), and the bytes as the last word, so the order is total ("File"
// before "file", "a01" before "a1").
std::strong_ordering natural(std::string_view a, std::string_view b);

}  // namespace ui_panels
