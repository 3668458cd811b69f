// A template's placeholders filled: the one text a template becomes in a note.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"

namespace app {

// The template text with its placeholders "{{title}}", "{{date}}" and "{{time}}" filled (any
// letter case, white space inside the braces, an optional ":" and a date pattern of their own;
// the title ignores one); everything else as it was.
std::string apply_template(std::string_view text, std::string_view title,
                           std::string_view date_pattern, std::string_view time_pattern,
                           const platform::WallClock& relogio = platform::system_clock());

}  // namespace app
