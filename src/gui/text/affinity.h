// Where a caret stands between two characters that the row does not show side by side (where
// the text changes direction): against the character after it, as everywhere else, or against
// the one before it. Both places belong to the same position in the text.
#pragma once

#include <cstdint>

namespace gui {

enum class Affinity : std::uint8_t { next, previous };

}  // namespace gui
