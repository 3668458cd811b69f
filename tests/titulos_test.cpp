/*
 * Checks how the title and heading colours of a theme are worked out from its presets and a map of
 * textual overrides. The map's keys join a theme and a field, as in "claro.h1"; false selects the
 * "claro" theme and true the "escuro" one. Some tests resolve a prepared map into colours, while
 * others edit a map and examine the keys left in it.
 */
#include <gtest/gtest.h>

#include <string>

#include "titulos.h"

namespace {

using titulos::Cor;
using titulos::Substituicoes;

constexpr Cor rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return Cor{r, g, b, 255};
}

TEST(Titulos, EmptyOverridesGiveThePresets) {
    const titulos::Cores claro = titulos::resolve(false, {});
    EXPECT_EQ(claro.titulo, rgb(138, 90, 0));
    EXPECT_EQ(claro.h1, rgb(201, 42, 42));
    EXPECT_EQ(claro.h2, rgb(194, 65, 12));
    EXPECT_EQ(claro.h3, rgb(156, 107, 0));
    EXPECT_EQ(claro.h4, rgb(36, 122, 54));
    EXPECT_EQ(claro.h5, rgb(24, 100, 171));
    EXPECT_EQ(claro.h6, rgb(103, 65, 217));
    const titulos::Cores escuro = titulos::resolve(true, {});
    EXPECT_EQ(escuro.titulo, rgb(255, 224, 138));
    EXPECT_EQ(escuro.h1, rgb(255, 107, 107));
    EXPECT_EQ(escuro.h2, rgb(255, 169, 77));
    EXPECT_EQ(escuro.h3, rgb(255, 212, 59));
    EXPECT_EQ(escuro.h4, rgb(105, 219, 124));
    EXPECT_EQ(escuro.h5, rgb(77, 171, 247));
    EXPECT_EQ(escuro.h6, rgb(177, 151, 252));
}

TEST(Titulos, OverridesApplyToTheirThemeOnly) {
    for (const char* vermelho : {"#ff0000", "#FF0000"}) {
        const Substituicoes s = {{"claro.h1", vermelho}, {"claro.extra", "#00ff00"}};
        EXPECT_EQ(titulos::resolve(false, s).h1, rgb(255, 0, 0));
        // Comparing the whole set shows that no field of the dark theme is touched by keys of the
        // light one.
        EXPECT_EQ(titulos::resolve(true, s), titulos::predefinidas(true));
    }
    // An override needs "#" and exactly six digits. Anything else leaves the preset in place,
    // including the three-digit short form and a leading space.
    for (const char* ruim : {"ff0000", " #ff0000", "#f00", "#ff00000", "vermelho"}) {
        EXPECT_EQ(titulos::resolve(false, {{"claro.h1", ruim}}), titulos::predefinidas(false))
            << ruim;
    }
}

TEST(Titulos, FieldsAndLevels) {
    const titulos::Cores c = titulos::predefinidas(false);
    EXPECT_EQ(c.campo("titulo"), c.titulo);
    EXPECT_EQ(c.campo("h6"), c.h6);
    EXPECT_EQ(c.campo("Titulo"), std::nullopt);
    EXPECT_EQ(c.campo("h7"), std::nullopt);
    // Levels outside 1 to 6 are clamped to the nearest heading: 0 gives h1 and 9 gives h6.
    EXPECT_EQ(c.nivel(0), c.h1);
    EXPECT_EQ(c.nivel(1), c.h1);
    EXPECT_EQ(c.nivel(3), c.h3);
    EXPECT_EQ(c.nivel(6), c.h6);
    EXPECT_EQ(c.nivel(9), c.h6);
}

TEST(Titulos, RecordingAColour) {
    Substituicoes s = {{"escuro.h2", "#123456"}};
    // The stored text is lower case with two digits per channel, so 0x0F becomes "0f". It replaces
    // the earlier value of the key.
    titulos::ajusta(s, true, "h2", rgb(0xAB, 0xCD, 0x0F));
    EXPECT_EQ(s, (Substituicoes{{"escuro.h2", "#abcd0f"}}));
    // Recording the preset itself removes the key, so the map holds only real differences.
    titulos::ajusta(s, true, "h2", titulos::predefinidas(true).h2);
    EXPECT_TRUE(s.empty());
    // Unknown fields are ignored, and names are case-sensitive: neither call may add a key.
    titulos::ajusta(s, false, "h7", rgb(1, 2, 3));
    titulos::ajusta(s, false, "Titulo", rgb(1, 2, 3));
    EXPECT_TRUE(s.empty());
    titulos::ajusta(s, false, "titulo", rgb(1, 2, 3));
    EXPECT_EQ(titulos::resolve(false, s).titulo, rgb(1, 2, 3));
}

TEST(Titulos, Clearing) {
    const Substituicoes todas = {{"claro.h1", "#000000"},  {"claro.titulo", "#000000"},
                                 {"claro.extra", "x"},     {"escuro.h1", "#000000"},
                                 {"clarox.h1", "#000000"}, {"outra", "y"}};
    Substituicoes s = todas;
    // Without a field, every key starting with "claro." goes, known or not. The dot is part of the
    // match, so "clarox.h1" survives.
    titulos::restaura(s, false, std::nullopt);
    EXPECT_EQ(s,
              (Substituicoes{{"clarox.h1", "#000000"}, {"escuro.h1", "#000000"}, {"outra", "y"}}));

    s = todas;
    titulos::restaura(s, true, "h1");
    EXPECT_FALSE(s.contains("escuro.h1"));
    EXPECT_EQ(s.size(), todas.size() - 1);
    titulos::restaura(s, false, "extra");  // not a field, but the key is cleared
    EXPECT_FALSE(s.contains("claro.extra"));
}

}  // namespace
