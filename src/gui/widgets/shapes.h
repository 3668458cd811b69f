// Shapes as values: what a builder hands to whoever paints later (line decorations of laid-out
// text, boxes behind blocks), painted in order through a painter.
#pragma once

#include <span>
#include <variant>

#include "gui/core/color.h"
#include "gui/core/geometry.h"
#include "gui/core/painter.h"
#include "gui/text/text.h"

namespace gui {

class TextEngine;

struct FilledRect {
    Rect rect;
    Rounding rounding;
    Color fill;
    bool operator==(const FilledRect&) const = default;
};

struct LineShape {
    Vec2 from, to;
    Stroke stroke;
    bool operator==(const LineShape&) const = default;
};

// Laid-out text with its top-left corner at `position`; sections without a colour of their own
// take `fallback`.
struct TextShape {
    Vec2 position;
    GalleyRef galley;
    Color fallback;
    bool operator==(const TextShape&) const = default;
};

using Shape = std::variant<FilledRect, LineShape, TextShape>;

void paint_shapes(const Painter& painter, TextEngine& text, std::span<const Shape> shapes);

}  // namespace gui
