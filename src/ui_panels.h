// The side panels' small pieces, shared by the file tree, the tag tree and the base tables: the
// natural order of names, and where a dragged row would drop.
#pragma once

#include <compare>
#include <string_view>

#include "gui/core/geometry.h"

namespace gui {
class Ui;
}

namespace ui_panels {

// Whether the pointer's latest position lies above the row's middle, so a drop goes before the
// row; false when the pointer's position is not known (it left the window): after the row.
bool pointer_acima(const gui::Ui& ui, gui::Rect linha);

// Names compared as people read them: letters without regard to case, runs of digits by their
// value ("img2" before "img12"), and the bytes as the last word, so the order is total ("File"
// before "file", "a01" before "a1").
std::strong_ordering natural(std::string_view a, std::string_view b);

}  // namespace ui_panels
