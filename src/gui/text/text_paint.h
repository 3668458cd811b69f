// Painting laid-out text into a draw list: section backgrounds, then the glyphs (italics as a
// skew, colours without one of their own taking the fallback colour), then underlines and
// strike-through strokes. Glyphs are placed on whole pixels so that text stays crisp at every
// scale. Only the rows inside the painter's clip rectangle cost anything.
#pragma once

#include "gui/core/painter.h"
#include "gui/text/text.h"

namespace gui {

struct TextPaint {
    Vec2 position;         // where the text's top-left corner goes
    Color fallback;        // for sections whose colour is left to the painter
    float opacity = 1.0f;  // multiplies every colour
    float pixels_per_point = 1.0f;
};

void paint_text(const Painter& painter, Fonts& fonts, const Galley& galley, const TextPaint& paint);

}  // namespace gui
