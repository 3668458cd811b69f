/*
 * Draws shape values in list order, later ones over earlier: boxes and lines through the painter,
 * laid-out text through the text engine.
 */
#include "gui/widgets/shapes.h"

#include "gui/widgets/widgets_text.h"

namespace gui {

void paint_shapes(const Painter& painter, TextEngine& text, std::span<const Shape> shapes) {
    for (const Shape& shape : shapes) {
        if (const auto* rect = std::get_if<FilledRect>(&shape)) {
            painter.rect_filled(rect->rect, rect->rounding, rect->fill);
        } else if (const auto* line = std::get_if<LineShape>(&shape)) {
            painter.line_segment(line->from, line->to, line->stroke);
        } else if (const auto& laid = std::get<TextShape>(shape); laid.galley) {
            // Text whose galley is null is skipped, since `paint` takes a reference.
            text.paint(painter, *laid.galley, laid.position, laid.fallback);
        }
    }
}

}  // namespace gui
