// The start-up splash of the vault window: the logo and the product's name on the dark
// background for 1.2 s, the last 0.3 s fading out; input ends it early and reaches nothing
// else. The step itself is `App::splash_step`, kept in splash.cpp.
#pragma once

#include <optional>

namespace splash {

inline constexpr double DURACAO = 1.2;
inline constexpr double ESMAECER = 0.3;  // the last part of it, fading

struct Splash {
    std::optional<double> start;  // the clock of the first frame that showed it
    bool fixed = false;           // held at full opacity without end (the "splash" scenario)
    bool done = false;

    // 1 while held, not started or over; else 1 until 0.9 s after the start, then falling
    // linearly to 0 at 1.2 s.
    float alpha(double now) const;
};

}  // namespace splash
