/*
 * Checks how a preset id and a dark flag become a set of colours, and how colour texts are read
 * and written. An id that is not known falls back to padrao, both when the set is chosen and when
 * the key of its overrides is built. The override tests start from the preset itself and change
 * single fields, so they hold whatever colours the preset has.
 */
#include <gtest/gtest.h>

#include <string>

#include "realce.h"

namespace {

using realce::Color;
using realce::Cores;

TEST(RealcePresets, EachPresetAndModeHasItsColours) {
    EXPECT_EQ(Cores::modelo("padrao", true), Cores::padrao(true));
    EXPECT_EQ(Cores::modelo("padrao", false), Cores::padrao(false));
    EXPECT_EQ(Cores::modelo("alto_contraste", false).titulo, (Color{0x7a, 0x30, 0x00, 255}));
    EXPECT_EQ(Cores::modelo("alto_contraste", true).comentario, (Color{0xb5, 0xe8, 0x9a, 255}));
    EXPECT_EQ(Cores::modelo("suave", false).link, (Color{0x2a, 0x5d, 0x8f, 255}));
    EXPECT_EQ(Cores::modelo("suave", true).texto, (Color{0xc9, 0xc9, 0xc9, 255}));
    // An unknown id and one in the wrong letter case both fall back to padrao, in the mode asked
    // for.
    EXPECT_EQ(Cores::modelo("desconhecido", true), Cores::padrao(true));
    EXPECT_EQ(Cores::modelo("Suave", false), Cores::padrao(false));

    // Each preset's ten colours are distinct in each mode, so none is a copy of a neighbour.
    for (const realce::Modelo& modelo : realce::MODELOS) {
        for (bool escuro : {false, true}) {
            const Cores cores = Cores::modelo(modelo.id, escuro);
            // Starting j after i compares each pair once, 45 for ten keys. Two keys that campo did
            // not know would both give no value and fail here as equal.
            for (std::size_t i = 0; i < realce::CHAVES.size(); ++i) {
                for (std::size_t j = i + 1; j < realce::CHAVES.size(); ++j) {
                    EXPECT_NE(cores.campo(realce::CHAVES[i]), cores.campo(realce::CHAVES[j]))
                        << modelo.id << escuro << i << j;
                }
            }
        }
    }
}

TEST(RealcePresets, UnreadableTextsBecomeGrey) {
    // The order is that of the fields checked below, titulo first and comentario last. "#é0000" is
    // seven bytes, since é takes two in UTF-8, so its length passes and only the digit check can
    // refuse it.
    const std::string_view textos[10] = {"#ffffff", "fff",    "",        "#GGGGGG", "#000000",
                                         "#00000",  "#é0000", "#123456", "#abcdef", "x"};
    const Cores cores = Cores::de_hex(textos);
    const Color grey{0xa0, 0xa0, 0xa0, 255};
    EXPECT_EQ(cores.titulo, (Color{255, 255, 255, 255}));
    EXPECT_EQ(cores.texto, grey);
    EXPECT_EQ(cores.negrito, grey);
    EXPECT_EQ(cores.italico, grey);
    EXPECT_EQ(cores.codigo, (Color{0, 0, 0, 255}));
    EXPECT_EQ(cores.marcacao, grey);
    EXPECT_EQ(cores.link, grey);
    EXPECT_EQ(cores.tag, (Color{0x12, 0x34, 0x56, 255}));
    EXPECT_EQ(cores.frontmatter, (Color{0xab, 0xcd, 0xef, 255}));
    EXPECT_EQ(cores.comentario, grey);
}

TEST(RealcePresets, CanonicalIdsAndOverrideKeys) {
    EXPECT_EQ(realce::modelo_valido("suave"), "suave");
    EXPECT_EQ(realce::modelo_valido("alto_contraste"), "alto_contraste");
    EXPECT_EQ(realce::modelo_valido("padrao"), "padrao");
    EXPECT_EQ(realce::modelo_valido(""), "padrao");
    EXPECT_EQ(realce::modelo_valido("alto contraste"), "padrao");
    // The key is the canonical id, a dot and the mode, so overrides looked up for an unknown id
    // are those of padrao.
    EXPECT_EQ(realce::chave_ajustes("suave", false), "suave.claro");
    EXPECT_EQ(realce::chave_ajustes("alto_contraste", true), "alto_contraste.escuro");
    EXPECT_EQ(realce::chave_ajustes("qualquer", true), "padrao.escuro");
    EXPECT_EQ(realce::chave_ajustes("qualquer", false), "padrao.claro");
}

TEST(RealceResolve, AppliesValidPairsOfItsKeyOnly) {
    // Under suave.escuro only titulo and link take effect: "azul" is no colour, "cor" is no key,
    // and "Tag" differs in case. A refused text leaves the preset's colour, where de_hex would
    // give grey.
    const realce::Ajustes ajustes = {
        {"suave.escuro",
         {{"titulo", "#010203"},
          {"texto", "azul"},
          {"cor", "#040506"},
          {"link", "#0A0B0C"},
          {"Tag", "#111111"}}},
        {"suave.claro", {{"titulo", "#ffffff"}}},
        {"padrao.escuro", {{"codigo", "#123456"}}},
    };
    Cores expected = Cores::modelo("suave", true);
    expected.titulo = {1, 2, 3, 255};
    expected.link = {0x0a, 0x0b, 0x0c, 255};
    EXPECT_EQ(realce::resolve("suave", true, ajustes), expected);

    // The unknown id picks up the codigo of padrao.escuro, while alto_contraste has no entry and
    // stays as its preset.
    Cores padrao = Cores::padrao(true);
    padrao.codigo = {0x12, 0x34, 0x56, 255};
    EXPECT_EQ(realce::resolve("desconhecido", true, ajustes), padrao);
    EXPECT_EQ(realce::resolve("alto_contraste", true, ajustes),
              Cores::modelo("alto_contraste", true));
    EXPECT_EQ(realce::resolve("padrao", false, {}), Cores::padrao(false));
}

TEST(RealceFields, RolesByKey) {
    const Cores cores = Cores::modelo("alto_contraste", true);
    EXPECT_EQ(cores.campo("titulo"), cores.titulo);
    EXPECT_EQ(cores.campo("frontmatter"), cores.frontmatter);
    EXPECT_EQ(cores.campo("comentario"), cores.comentario);
    // Keys match by exact case, and an unknown one gives no value instead of a default colour.
    EXPECT_EQ(cores.campo("Titulo"), std::nullopt);
    EXPECT_EQ(cores.campo(""), std::nullopt);
    EXPECT_EQ(cores.de(realce::Classe::Texto), cores.texto);
    EXPECT_EQ(cores.de(realce::Classe::Titulo), cores.titulo);
    EXPECT_EQ(cores.de(realce::Classe::Comentario), cores.comentario);
}

TEST(RealceHex, WritesLowerCaseAndReadsBack) {
    EXPECT_EQ(realce::hex({0xAB, 0x0C, 0xff, 255}), "#ab0cff");
    EXPECT_EQ(realce::hex({0, 0, 0, 255}), "#000000");
    for (const realce::Modelo& modelo : realce::MODELOS) {
        const Cores cores = Cores::modelo(modelo.id, false);
        for (std::string_view chave : realce::CHAVES) {
            // The text carries no alpha and parse_hex fills in 255, so the round trip also needs
            // every preset colour to be opaque.
            EXPECT_EQ(realce::parse_hex(realce::hex(*cores.campo(chave))), cores.campo(chave));
        }
    }
}

}  // namespace
