// A number changed by dragging across it: each point the pointer moves right adds `speed`, each
// point left takes it away. The exact sum is kept between the frames of one drag, so a slow
// speed moves a whole number once enough points have gathered instead of never.
#pragma once

#include <algorithm>
#include <concepts>
#include <limits>

#include "gui/widgets/widgets.h"

namespace gui {

struct DragValueOptions {
    double speed = 1;  // change per point of horizontal drag
    // A drag never takes the value outside these; a value set elsewhere stays as it is.
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
    int decimals = 0;  // shown, and what a dragged value is rounded to
    Vec2 min_size;
};

ValueResponse drag_value(Ui& ui, double& value, const DragValueOptions& options = {});

// The same for a whole number, held within its type's range as well.
template <std::integral T>
ValueResponse drag_value(Ui& ui, T& value, DragValueOptions options = {}) {
    options.decimals = 0;
    options.min = std::max(options.min, static_cast<double>(std::numeric_limits<T>::lowest()));
    options.max = std::min(options.max, static_cast<double>(std::numeric_limits<T>::max()));
    double exact = static_cast<double>(value);
    const ValueResponse r = drag_value(ui, exact, options);
    if (r.changed) value = static_cast<T>(exact);
    return r;
}

}  // namespace gui
