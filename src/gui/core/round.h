// Rounding to whole numbers where it is paid for each glyph or vertex.
#pragma once

#include <cmath>

namespace gui {

// `std::round` without the library call it becomes on processors that lack a rounding
// instruction: the nearest whole number, halves away from zero, the sign of a zero kept. Text
// painting snaps every glyph with it, so the call's cost would be paid per glyph.
inline float round_to_whole(float x) {
    // From 2^23 on every float is whole; NaN and the infinities come back as they are.
    if (!(x < 8388608.0f && x > -8388608.0f)) return x;
    const float truncated = static_cast<float>(static_cast<int>(x));
    const float fraction = x - truncated;  // exact
    if (fraction >= 0.5f) return truncated + 1.0f;
    if (fraction <= -0.5f) return truncated - 1.0f;
    return std::copysign(truncated, x);
}

}  // namespace gui
