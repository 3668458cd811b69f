// Frames: a child region inside margins with a fill, an outline, rounded corners and a
// shadow painted behind whatever the content turned out to need. The background is painted
// after the content (its size is known only then) into a draw channel below it.
#pragma once

#include "gui/core/layout.h"

namespace gui {

struct Margin {
    float left = 0;
    float right = 0;
    float top = 0;
    float bottom = 0;

    static constexpr Margin same(float m) { return {m, m, m, m}; }
    static constexpr Margin symmetric(float x, float y) { return {x, x, y, y}; }
    constexpr Vec2 sum() const { return {left + right, top + bottom}; }
    constexpr Vec2 left_top() const { return {left, top}; }
};

struct Frame {
    Margin inner_margin;
    Margin outer_margin;
    Color fill;
    Stroke stroke;
    Rounding rounding;
    Shadow shadow;

    // The look of floating windows and dialogs, and of menus and pop-ups.
    static Frame window(const Style& style);
    static Frame popup(const Style& style);
    // A plain rounded box with the widgets' outline, for groups of widgets.
    static Frame group(const Style& style);

    // Lays `content` out in a child region inside the margins, then paints the frame around
    // what it used, and allocates the whole in `ui`. Returns the frame's outer rectangle.
    Rect show(Ui& ui, FunctionRef<void(Ui&)> content) const;
    // The same at a fixed place: the frame's outer top-left corner at `origin`.
    Rect show_at(Ui& ui, Vec2 origin, FunctionRef<void(Ui&)> content) const;
    void paint(const Painter& painter, Rect rect) const;
};

}  // namespace gui
