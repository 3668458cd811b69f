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
              std::string("MMM.") + "FFFFFFMFFFFFFFFFFFF." + "FFFFFFFFFFFFFFF." + "MMMMM." + "HHH");
    EXPECT_EQ(letters("---\na: 1\n"), "MMM......");  // unclosed: a rule, then text
}

TEST(RealceRoles, RunsCoverTheTextInOrder) {
    const std::vector<realce::Trecho> runs = realce::trechos("# T\ntexto **b**");
    using realce::Classe;
    const std::vector<realce::Trecho> expected = {
        {0, 3, Classe::Titulo},    {3, 10, Classe::Texto},     {10, 12, Classe::Marcacao},
        {12, 13, Classe::Negrito}, {13, 15, Classe::Marcacao},
    };
    EXPECT_EQ(runs, expected);
    EXPECT_TRUE(realce::trechos("").empty());
}

}  // namespace

namespace {

// Edits of every kind a keystroke or a paste makes, at random places: each later version's
// runs must be those of a classification from scratch.
TEST(RealceIncremental, EveryVersionGivesTheRunsOfAFullClassification) {
    const std::string pieces[] = {"x",  "\n",     "```", "````\n", "~~~\n", "---\n", "# ", "**",
                                  "*",  "`",      "%%",  "<!--",   "-->",   "> [!",  "]",  "[[",
                                  "]]", "- [ ] ", "é",   "\n\n",   "#tag ", ": ",    "---"};
    std::string text =
        "---\ntitulo: a\n---\n# Título\n\ntexto **b** e *i* `c` %%k%%\n```\ncódigo\n```\n"
        "> [!nota] x\n- [ ] t [[n]]\n~~~~\n~~~\n~~~~\nfim";
    realce::Classificacao classes;
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    // The next character boundary at or after `at`, as the editor only changes whole characters.
    const auto boundary = [&text](std::size_t at) {
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
        return std::min(at, text.size());
    };
    for (int step = 0; step < 3000; ++step) {
        // Half the edits near the start, where the front matter is made, moved and unmade.
        const std::uint32_t reach = next(2) == 0 ? 40 : static_cast<std::uint32_t>(text.size());
        const std::size_t at = boundary(next(std::min<std::uint32_t>(reach, text.size()) + 1));
        if (next(3) == 0) {
            text.erase(at, boundary(at + 1 + next(12)) - at);
        } else {
            text.insert(at, pieces[next(std::size(pieces))]);
        }
        if (text.size() > 400) {
            const std::size_t cut = boundary(next(200));
            text.erase(cut, boundary(cut + 100) - cut);
        }
        ASSERT_EQ(classes.atualiza(text), realce::trechos(text)) << step << ": " << text;
    }
    EXPECT_EQ(classes.atualiza(""), realce::trechos(""));
    EXPECT_EQ(classes.atualiza("a\n"), realce::trechos("a\n"));
}

// Changes that move the front matter's end over lines outside the change: those lines change
// side, so their kept roles would be wrong.
TEST(RealceIncremental, LinesThatChangeSideOfTheFrontMatterAreClassifiedAgain) {
    struct Case {
        std::string before, after;
    };
    const Case cases[] = {
        // The end moves by the change's length, but over a line before the change.
        {"---\n*x*\nZ", "---\n*x*\n---\nabcdefghZ"},
        {"---\n*x*\n---\nabcdefghZ", "---\n*x*\nZ"},
        // Typing inside the front matter, and closing it on its last line.
        {"---\ntitulo: a\n---\n**b**", "---\ntitulo: ab\n---\n**b**"},
        {"---\na: *b*\n---", "---\na: *b*\n---\n"},
        // A closing line unmade: the body becomes a rule and text.
        {"---\na: 1\n---\n# T\n", "---\na: 1\n--\n# T\n"},
        {"---\na: 1\n--\n# T\n", "---\na: 1\n---\n# T\n"},
    };
    for (const Case& c : cases) {
        realce::Classificacao classes;
        classes.atualiza(c.before);
        EXPECT_EQ(classes.atualiza(c.after), realce::trechos(c.after))
            << c.before << " -> " << c.after;
    }
}

}  // namespace
