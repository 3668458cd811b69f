// Dates: the one pattern language of dates written into notes and names, over the local time.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"

namespace app {

// The local time of `relogio` written by a pattern: the tokens "YYYY", "YY", "MMMM", "MM",
// "dddd", "DD", "HH", "mm", "ss", "D" and "M" (tried in that order, so the longer wins), text
// between "[" and a later "]" copied as it is, anything else copied. Month and weekday names
// are Portuguese, in lower case. Never fails.
std::string format_date(std::string_view pattern,
                        const platform::WallClock& relogio = platform::system_clock());

}  // namespace app
