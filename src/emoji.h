// The emoji the picker offers, each with a Portuguese name and search keywords, and the search
// over them.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace emoji {

struct Emoji {
    std::string_view emoji;     // one code point, without a variation selector
    std::string_view nome;      // lower case, unaccented but for "boca de zíper"
    std::string_view palavras;  // one to four lower-case unaccented words, single spaces
};

// In the picker's order: faces, hands, eyes, office and writing, time, money, communication,
// devices, tools, places, marks and symbols, celebrations, hearts, nature, weather, food,
// animals, transport.
extern const std::array<Emoji, 208> EMOJIS;

// Lower case (full mappings), without the common Portuguese and Latin-1 accents.
std::string dobra(std::string_view texto);

// The entries whose name and keywords hold every word of `consulta` (folded) as a substring, in
// table order; a query without words matches every entry.
std::vector<const Emoji*> buscar(std::string_view consulta);

}  // namespace emoji
