/*
 * Pins the text rules for stored paths: which strings are accepted, when one path lies within
 * another, and how a path is rewritten after its folder moves. It also fixes the wording used when
 * a store turns out to be a link. The tests pass in plain strings and set up no files.
 */
#include <gtest/gtest.h>

#include <string>

#include "armazenamento.h"

namespace {

using namespace std::string_literals;

TEST(ArmazenamentoCaminho, ValidStoredPaths) {
    struct Case {
        std::string caminho;
        bool valido;
    };
    // The length limit covers the whole path, separator included: 511 + 1 + 512 makes exactly 1024
    // and passes, while 1025 does not.
    const Case cases[] = {
        {"", false},
        {"a/b.md", true},
        {"Diário/nota.md", true},
        {"/a", false},
        {"a/", false},
        {"C:/x", false},
        {"a:b", false},
        {"a\tb.md", false},
        {"a\u0085b.md", false},
        {"a\x7f"
         "b.md",
         false},
        {"a//b", false},
        {"a/../b", false},
        {"a\\b", false},
        {"a\0b"s, false},
        {"a\xff.md", false},  // not UTF-8: JSON could not hold it faithfully
        {std::string(1024, 'a'), true},
        {std::string(1025, 'a'), false},
        {std::string(511, 'a') + "/" + std::string(512, 'b'), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(armazenamento::caminho_valido(c.caminho), c.valido) << c.caminho;
    }
}

TEST(ArmazenamentoCaminho, BelongingToAFolder) {
    EXPECT_TRUE(armazenamento::pertence("a/b", "a/b"));
    EXPECT_TRUE(armazenamento::pertence("a/b/c", "a/b"));
    // A shared text prefix is not enough: after "a/b" the path must end or go on with a slash.
    EXPECT_FALSE(armazenamento::pertence("a/bc", "a/b"));
    EXPECT_FALSE(armazenamento::pertence("a", "a/b"));
    EXPECT_FALSE(armazenamento::pertence("A/b", "a/b"));
}

TEST(ArmazenamentoCaminho, RekeyingAfterAMove) {
    EXPECT_EQ(armazenamento::recaminha("a/b", "a/b", "x/y"), "x/y");
    // Only the leading "a/b" is swapped for "x"; the tail "/c/d.md" is kept at any depth.
    EXPECT_EQ(armazenamento::recaminha("a/b/c/d.md", "a/b", "x"), "x/c/d.md");
    EXPECT_EQ(armazenamento::recaminha("a/b/c.md", "a/b", "x"), "x/c.md");
}

TEST(ArmazenamentoMensagens, LinkMessageNamesTheStore) {
    EXPECT_EQ(armazenamento::link_msg(armazenamento::ARQUIVO_FAVORITOS),
              "A pasta ou o arquivo de favoritos é um link ou junção. Ele não é lido nem "
              "alterado; use uma pasta e um arquivo comuns.");
    EXPECT_EQ(armazenamento::link_msg(armazenamento::ARQUIVO_CORES),
              "A pasta ou o arquivo de cores é um link ou junção. Ele não é lido nem alterado; "
              "use uma pasta e um arquivo comuns.");
}

}  // namespace
