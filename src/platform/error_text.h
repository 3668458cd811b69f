// How a system error reads inside a message: the system's description of the code followed by
// " (os error ", the code and ")".
#pragma once

#include <fmt/format.h>

#include <string>

#include "platform/fs.h"

namespace platform {

inline std::string error_text(const OsError& error) {
    return fmt::format("{} (os error {})", error.message, error.code);
}

}  // namespace platform
