// Emoji and ignorable-character properties, through ICU.
#include <unicode/uchar.h>

#include "platform/unicode.h"

namespace platform::unicode {

// The digits, # and * carry the Emoji property too, so a plain "7" gives true.
bool is_emoji(char32_t c) {
    const auto code = static_cast<UChar32>(c);
    return u_hasBinaryProperty(code, UCHAR_EMOJI) ||
           u_hasBinaryProperty(code, UCHAR_EXTENDED_PICTOGRAPHIC);
}

// True for the zero-width joiner U+200D and the variation selector U+FE0F, for example.
bool is_default_ignorable(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

}  // namespace platform::unicode
