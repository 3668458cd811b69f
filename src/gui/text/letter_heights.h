// Where a family's lowercase letters stand on their baseline, read from its own face for "x": what
// a mark set before running text (a list's bullet, a task's box) centres on, so that it sits in
// the middle of the letters whatever the typeface's proportions.
#pragma once

#include <optional>

#include "gui/core/font_id.h"
#include "gui/text/font.h"

namespace gui {

// How far above the baseline the middle of the lowercase letters lies at `font`'s size; none when
// the family draws no "x" of its own outline.
std::optional<float> lowercase_middle(Fonts& fonts, const FontId& font);

}  // namespace gui
