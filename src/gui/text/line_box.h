// Where a section's text stands in a row taller than it. Layout places a section's font box (its
// ascent over its descent) at the row's top, middle or bottom by the section's alignment; what is
// painted with the text (the box behind inline code, an emoji's image) centres on that box, which
// is the row's middle only where the text is centred in it.
//
// Text aligned to the top stands on one line at the row's top, as high as the tallest font
// aligned there; a smaller font on that line (inline code, a hidden marker) is centred on it as
// it would be in a centred row, so that the faces' own shifts put it on the same baseline in
// both.
#pragma once

#include "gui/text/font.h"
#include "gui/text/text.h"

namespace gui {

// The top of a font box `font_height` high in a row `row_height` high, from the row's top;
// `top_line` is the height of the tallest font of the row aligned to its top.
float font_box_top(VAlign valign, float row_height, float top_line, float font_height);

// The middle of the font box of `glyph`, one of `row`'s, from the text's top.
float text_middle(Fonts& fonts, const Galley& galley, const Galley::Placed& placed,
                  const RowRef& row, const Glyph& glyph);

}  // namespace gui
