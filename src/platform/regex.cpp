/*
 * Escapes literal text through RE2, so that a pattern matches it verbatim.
 */
#include "platform/regex.h"

namespace platform::regex {

std::string quote(std::string_view literal) {
    return RE2::QuoteMeta(literal);
}

}  // namespace platform::regex
