/*
 * Finds the middle of a glyph's font box within its row: text_middle gathers the heights the
 * alignment needs, and font_box_top turns them into the box's offset from the row's top.
 */
#include "gui/text/line_box.h"

#include <algorithm>

namespace gui {

float font_box_top(VAlign valign, float row_height, float top_line, float font_height) {
    switch (valign) {
        case VAlign::top:
            return (top_line - font_height) * 0.5f;
        case VAlign::center:
            return (row_height - font_height) * 0.5f;
        case VAlign::bottom:
            break;
    }
    return row_height - font_height;
}

float text_middle(Fonts& fonts, const Galley& galley, const Galley::Placed& placed,
                  const RowRef& row, const Glyph& glyph) {
    const float row_height = row.bottom() - row.top();
    const TextFormat& format = galley.format(placed, glyph);
    // A centred box's middle is the row's whatever its font: no need to ask the fonts.
    if (format.valign == VAlign::center) return row.top() + row_height * 0.5f;
    const float font_height = fonts.row_height(format.font);
    float top_line = 0.0f;
    // Only a top-aligned box depends on its neighbours. With fonts 20 and 14 high aligned there,
    // top_line is 20, the smaller box starts at 3 and its middle is 3 + 7 = 10, the same as the
    // larger one's.
    if (format.valign == VAlign::top) {
        for (const Glyph& other : row.row->glyphs) {
            const TextFormat& other_format = galley.format(placed, other);
            if (other_format.valign == VAlign::top) {
                top_line = std::max(top_line, fonts.row_height(other_format.font));
            }
        }
    }
    return row.top() + font_box_top(format.valign, row_height, top_line, font_height) +
           font_height * 0.5f;
}

}  // namespace gui
