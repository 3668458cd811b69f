#include <gtest/gtest.h>

#include <string>

#include "realce.h"

namespace {

// One letter a byte: . text, H heading, B bold, I italic, C code, M markup, L link, G tag,
// F front matter, K comment.
std::string letters(std::string_view text) {
    static constexpr char codes[] = ".HBICMLGFK";
    std::string out;
    for (const realce::Classe classe : realce::classifica(text)) {
        out += codes[static_cast<int>(classe)];
    }
    return out;
}

TEST(RealceRoles, EveryByteByTheFirstRuleThatApplies) {
    struct Case {
        std::string text, roles;
    };
    const Case cases[] = {
        {"texto", "....."},
        {"# Título **forte**\n", "HHHHHHHHHHHHHHHHHHH."},
        {"---\n", "MMM."},
        {"- item", "MM...."},
        {"  1. um", "MMMMM.."},
        {"- [x] feita", "MMMMMM....."},
        {"> > citação", "MMMM........."},
        {"> [!nota] Título", "MMMMMMMMM........"},
        {"**forte**", "MMBBBBBMM"},
        {"*ênfase*", "MIIIIIIIM"},
        {"***ambos***", "MMMBBBBBMMM"},
        {"~~riscado~~ ==real==", "MM.......MM.MM....MM"},
        {"a `co%%de` b", "..MCCCCCCM.."},
        {"#tag", "GGGG"},
        {"[[nota]]", "MMLLLLMM"},
        {"[[nota|apelido]]", "MMLLLLMLLLLLLLMM"},
        {"[rótulo](http://x.y)", "MLLLLLLLMMLLLLLLLLLLM"},
        {"![img](a.png)", "MMLLLMMLLLLLM"},
        {"veja https://x.y", ".....LLLLLLLLLLL"},
        {"texto ^bloco", "......MMMMMM"},
        {"a %%nota%% b", "..KKKKKKKK.."},
        {"a %%sem fim", "..KKKKKKKKK"},
        {"a <!-- c --> b", "..KKKKKKKKKK.."},
        {"a <!-- sem", "..KKKKKKKK"},
        {"%% a <!-- b %% c", "KKKKKKKKKKKKKK.."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(letters(c.text), c.roles) << c.text;
    }
}

TEST(RealceRoles, FencesOpenUntilARunAsLong) {
    EXPECT_EQ(letters("```\n**a**\n```\nb"), "CCC.CCCCC.CCC..");
    EXPECT_EQ(letters("````\nx\n```\ny\n````\nz"), "CCCC.C.CCC.C.CCCC..");
    EXPECT_EQ(letters("  ~~~ py\n%% x\n  ~~~\n%%"), "CCCCCCCC.CCCC.CCCCC.KK");
    EXPECT_EQ(letters("```\n~~~\n```\n"), "CCC.CCC.CCC.");
    EXPECT_EQ(letters("``\n*a*"), "MM.MIM");
}

TEST(RealceRoles, FrontMatterLinesAreNotScanned) {
    EXPECT_EQ(letters("---\ntitulo: **a** [[b]]\nsem dois pontos\n---  \n# H"),
              std::string("MMM.") + "FFFFFFMFFFFFFFFFFFF." + "FFFFFFFFFFFFFFF." + "MMMMM." +
                  "HHH");
    EXPECT_EQ(letters("---\na: 1\n"), "MMM......");  // unclosed: a rule, then text
}

TEST(RealceRoles, RunsCoverTheTextInOrder) {
    const std::vector<realce::Trecho> runs = realce::trechos("# T\ntexto **b**");
    using realce::Classe;
    const std::vector<realce::Trecho> expected = {
        {0, 3, Classe::Titulo},  {3, 10, Classe::Texto},   {10, 12, Classe::Marcacao},
        {12, 13, Classe::Negrito}, {13, 15, Classe::Marcacao},
    };
    EXPECT_EQ(runs, expected);
    EXPECT_TRUE(realce::trechos("").empty());
}

}  // namespace
