// Timed work of the program that draws nothing by itself (a look at the disk, an autosave).
// Asked for with `request_duties_after`, the window's loop (`Runner::step` given the duties)
// wakes for it and runs the program's duties without drawing a frame; a frame that comes first
// does them instead, as the program does its duties at the end of every frame. UI thread only.
#pragma once

#include <algorithm>
#include <optional>

#include "gui/core/context.h"

namespace gui {

struct DutiesDue {
    std::optional<double> at;
};

inline constexpr Id DUTIES_ID = Id::make("gui.duties");

// The duties `seconds` after the context's time (a frame's, or the duties' own).
inline void request_duties_after(Context& ctx, double seconds) {
    std::optional<double>& at = ctx.memory<DutiesDue>(DUTIES_ID).at;
    const double when = ctx.time() + seconds;
    at = at ? std::min(*at, when) : when;
}

inline std::optional<double> duties_due(Context& ctx) {
    const DutiesDue* due = ctx.find_memory<DutiesDue>(DUTIES_ID);
    return due ? due->at : std::nullopt;
}

// The duties due by `time` are done (a frame at that time did them).
inline void duties_done_by(Context& ctx, double time) {
    std::optional<double>& at = ctx.memory<DutiesDue>(DUTIES_ID).at;
    if (at && *at <= time) at.reset();
}

// The duties run now, at `time`: what they ask for next counts from then.
inline void begin_duties(Context& ctx, double time) {
    duties_done_by(ctx, time);
    ctx.input().time = time;
}

}  // namespace gui
