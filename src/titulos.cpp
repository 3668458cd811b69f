/*
 * Works out title and heading colours from a theme's presets and the user's overrides, a text map
 * keyed by theme and field. `resolve` lays valid overrides over the presets, while `ajusta` and
 * `restaura` edit the map only, so a palette already made does not change until it is resolved
 * again.
 */
#include "titulos.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

namespace titulos {

namespace {

// Same order as the pointers in `campo_de`, which pairs name and field by index.
constexpr std::array<std::string_view, 7> CAMPOS = {"titulo", "h1", "h2", "h3", "h4", "h5", "h6"};

constexpr Cor rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return Cor{r, g, b, 255};
}

constexpr Cores CLARO{rgb(138, 90, 0),  rgb(201, 42, 42),  rgb(194, 65, 12), rgb(156, 107, 0),
                      rgb(36, 122, 54), rgb(24, 100, 171), rgb(103, 65, 217)};
constexpr Cores ESCURO{rgb(255, 224, 138), rgb(255, 107, 107), rgb(255, 169, 77), rgb(255, 212, 59),
                       rgb(105, 219, 124), rgb(77, 171, 247),  rgb(177, 151, 252)};

std::string_view tema(bool escuro) {
    return escuro ? "escuro" : "claro";
}

// Gives "escuro.h2" for the dark theme's h2; an empty field gives the prefix "escuro." with its
// dot.
std::string chave(bool escuro, std::string_view campo) {
    return fmt::format("{}.{}", tema(escuro), campo);
}

// The field named `nome` of a palette, const or not; null for any other name.
template <class Paleta>
auto campo_de(Paleta& cores, std::string_view nome) -> decltype(&cores.titulo) {
    decltype(&cores.titulo) campos[] = {&cores.titulo, &cores.h1, &cores.h2, &cores.h3,
                                        &cores.h4,     &cores.h5, &cores.h6};
    for (std::size_t i = 0; i < CAMPOS.size(); ++i) {
        if (CAMPOS[i] == nome) return campos[i];
    }
    return nullptr;
}

// Lower-case hex without alpha: (138, 90, 0) becomes "#8a5a00".
std::string texto(Cor cor) {
    return fmt::format("#{:02x}{:02x}{:02x}", cor.r, cor.g, cor.b);
}

}  // namespace

std::optional<Cor> Cores::campo(std::string_view nome) const {
    if (const Cor* cor = campo_de(*this, nome)) return *cor;
    return std::nullopt;
}

Cor Cores::nivel(std::size_t nivel) const {
    const Cor niveis[] = {h1, h2, h3, h4, h5, h6};
    // Clamping comes before the subtraction, where 0 would wrap round.
    return niveis[std::clamp<std::size_t>(nivel, 1, 6) - 1];
}

Cores predefinidas(bool escuro) {
    return escuro ? ESCURO : CLARO;
}

Cores resolve(bool escuro, const Substituicoes& substituicoes) {
    Cores cores = predefinidas(escuro);
    for (std::string_view nome : CAMPOS) {
        const auto it = substituicoes.find(chave(escuro, nome));
        if (it == substituicoes.end()) continue;
        // The pointer is never null here, as the names come from CAMPOS; text that does not parse
        // leaves the preset.
        if (const auto cor = realce::parse_hex(it->second)) *campo_de(cores, nome) = *cor;
    }
    return cores;
}

void ajusta(Substituicoes& substituicoes, bool escuro, std::string_view campo, Cor cor) {
    const std::optional<Cor> predefinida = predefinidas(escuro).campo(campo);
    if (!predefinida) return;
    const std::string nova = texto(cor);
    // Compared as text, so alpha plays no part: setting (138, 90, 0) for the light title erases
    // its entry.
    if (nova == texto(*predefinida)) {
        substituicoes.erase(chave(escuro, campo));
    } else {
        substituicoes.insert_or_assign(chave(escuro, campo), nova);
    }
}

void restaura(Substituicoes& substituicoes, bool escuro, std::optional<std::string_view> campo) {
    if (campo) {
        substituicoes.erase(chave(escuro, *campo));
        return;
    }
    // Entries of the other theme and unrelated preferences lack this prefix and stay.
    const std::string prefixo = chave(escuro, "");
    std::erase_if(substituicoes,
                  [&](const auto& entrada) { return entrada.first.starts_with(prefixo); });
}

}  // namespace titulos
