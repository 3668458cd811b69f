// Colouring of Markdown source in the editor, and the colour values it reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace realce {

struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Color&) const = default;
};

// The colours of the ten roles of source text, in role order.
struct Cores {
    Color titulo;       // headings
    Color texto;        // plain text
    Color negrito;      // bold
    Color italico;      // italic
    Color codigo;       // code
    Color marcacao;     // markup
    Color link;         // links and addresses
    Color tag;          // tags
    Color frontmatter;  // front matter
    Color comentario;   // comments

    // The built-in "padrao" preset of the dark mode when `escuro`, else of the light one.
    static Cores padrao(bool escuro);

    bool operator==(const Cores&) const = default;
};

// "#" and exactly six hexadecimal digits (either case), nothing around them: an opaque colour.
std::optional<Color> parse_hex(std::string_view text);

}  // namespace realce
