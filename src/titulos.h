// The colours of a note's title and its six heading levels: the light ("claro") and dark
// ("escuro") presets, the user's overrides kept in the preferences, and the palette in force.
//
// Overrides are entries "tema.campo" -> "#rrggbb" of a text map that may hold anything else the
// preferences carried along; entries that name no field or hold no colour are ignored.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "realce.h"

namespace titulos {

using Cor = realce::Color;  // always opaque
using Substituicoes = std::map<std::string, std::string>;

struct Cores {
    Cor titulo;
    Cor h1;
    Cor h2;
    Cor h3;
    Cor h4;
    Cor h5;
    Cor h6;

    // The colour of "titulo" or "h1" to "h6" (case matters); nothing for any other name.
    std::optional<Cor> campo(std::string_view nome) const;
    // The colour of a heading level held to 1..6: 0 gives `h1`, 7 and above `h6`.
    Cor nivel(std::size_t nivel) const;

    bool operator==(const Cores&) const = default;
};

// The presets of the dark theme when `escuro`, else of the light one.
Cores predefinidas(bool escuro);

// The palette in force: the theme's presets, each field replaced by a valid override.
Cores resolve(bool escuro, const Substituicoes& substituicoes);

// Records the user's colour for one field of the theme, or removes the override when the colour
// is the preset. A field name other than the seven changes nothing.
void ajusta(Substituicoes& substituicoes, bool escuro, std::string_view campo, Cor cor);

// Removes the override of one field of the theme or, without a field, every override of it.
void restaura(Substituicoes& substituicoes, bool escuro, std::optional<std::string_view> campo);

}  // namespace titulos
