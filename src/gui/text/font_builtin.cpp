// The fallback faces built into the program. The font files are assembled into the binary as
// they are; the build passes their paths (Debian's fonts-dejavu-core and fonts-symbola).
#include <cstdint>

#include "gui/text/font.h"

// Pastes the file's raw bytes into read-only data between the labels `symbol` and `symbol_end`.
// `.previous` returns to the section that was current, so the code that follows is not emitted
// into the font data.
#define VELLUMARK_EMBED_FONT(symbol, path)                                                 \
    asm(".section .rodata\n.balign 16\n.global " #symbol                                   \
        "\n"                                                                               \
        ".type " #symbol ", @object\n" #symbol ":\n.incbin \"" path "\"\n.global " #symbol \
        "_end\n" #symbol "_end:\n.previous\n")

VELLUMARK_EMBED_FONT(vellumark_font_sans, VELLUMARK_FONT_SANS);
VELLUMARK_EMBED_FONT(vellumark_font_mono, VELLUMARK_FONT_MONO);
VELLUMARK_EMBED_FONT(vellumark_font_symbols, VELLUMARK_FONT_SYMBOLS);

extern "C" {
// Declared as arrays because the labels mark the bytes themselves; a pointer would read the first
// font bytes as an address.
extern const std::uint8_t vellumark_font_sans[], vellumark_font_sans_end[];
extern const std::uint8_t vellumark_font_mono[], vellumark_font_mono_end[];
extern const std::uint8_t vellumark_font_symbols[], vellumark_font_symbols_end[];
}

namespace gui {

namespace {

// `end` is one past the last byte, so the difference is the file's length.
std::span<const std::uint8_t> embedded(const std::uint8_t* begin, const std::uint8_t* end) {
    return {begin, static_cast<std::size_t>(end - begin)};
}

}  // namespace

FontDefinitions FontDefinitions::builtin() {
    FontDefinitions definitions;
    definitions.faces["DejaVuSans"] =
        FaceData::from_static(embedded(vellumark_font_sans, vellumark_font_sans_end));
    definitions.faces["DejaVuSansMono"] =
        FaceData::from_static(embedded(vellumark_font_mono, vellumark_font_mono_end));
    definitions.faces["Symbola"] =
        FaceData::from_static(embedded(vellumark_font_symbols, vellumark_font_symbols_end));
    // These names must match the keys above, since `family_id` skips names it has no face for.
    // Order matters: the first face sets the family's metrics, and later ones only supply
    // characters it lacks.
    definitions.families[FontFamily::proportional()] = {"DejaVuSans", "Symbola"};
    definitions.families[FontFamily::monospace()] = {"DejaVuSansMono", "DejaVuSans", "Symbola"};
    return definitions;
}

}  // namespace gui
