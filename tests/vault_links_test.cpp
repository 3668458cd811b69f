/*
 * Pins down the vault's text-level link functions with plain strings: resolving a link target to a
 * path, escaping a path for a Markdown link, finding lines that mention a note's stem, and
 * rewriting links from one target to another. PathIndex and MentionFinder are built from their
 * data first and then queried, while the escape and rewrite functions take a string and return a
 * new one. Escaped targets are also fed back through analyse, which ties what is written to what
 * is read. The rewrite tests share one table runner, and wikilinks and Markdown links are held to
 * the same rules about code.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vault_internal.h"

namespace vault {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A target is resolved relative to the note that holds the link, so "from" is a note's path and
// its folder breaks ties. An expected value of nullopt means that nothing may be found, which is
// not the same as an empty path.
struct ResolveCase {
    std::vector<std::string> files;
    std::string target;
    std::string from;
    std::optional<std::string> expected;
};

// Blanks are trimmed before leading slashes are dropped, and not again afterwards. So "  //  "
// comes down to the empty target and names the linking note, while "/ /" still holds a blank
// between its slashes, counts as a real target and finds nothing.
TEST(VaultResolve, ExactCandidatesThenCaseInsensitiveMatchesWithTheirPreferences) {
    const std::vector<std::string> twins = {"a/x.md", "b/x.md"};
    const std::vector<std::string> twins_and_top = {"a/x.md", "b/x.md", "x.md"};
    const std::vector<std::string> nested = {"proj/a.md", "proj/sub/a.md"};
    const std::vector<ResolveCase> cases = {
        // The note's folder is an exact candidate.
        {twins, "x", "b/n.md", "b/x.md"},
        // Neither lies in "c", both have the same length: the earlier path.
        {twins, "x", "c/n.md", "a/x.md"},
        // The target with ".md" at the top comes before the case-insensitive step.
        {twins_and_top, "x", "c/n.md", "x.md"},
        {twins_and_top, "x.md", "b/n.md", "x.md"},
        {nested, "a", "proj/sub/n.md", "proj/sub/a.md"},
        {nested, "a", "outro/n.md", "proj/a.md"},
        // A match in the note's folder beats a shorter one elsewhere.
        {{"A.md", "sub/a.md"}, "a", "sub/n.md", "sub/a.md"},
        {{"A.md", "sub/a.md"}, "a", "n.md", "A.md"},
        {{"nota.md"}, "NOTA", "x.md", "nota.md"},
        {{"pasta/nota.md"}, "Pasta/Nota", "x.md", "pasta/nota.md"},
        {{"Ação.md"}, "AÇÃO", "x.md", "Ação.md"},
        {{"Nota.md"}, "/Nota", "x.md", "Nota.md"},
        {{"Nota.md"}, "//Nota", "x.md", "Nota.md"},
        {{"Nota.md"}, "  Nota  ", "x.md", "Nota.md"},
        {{"Nota.md"}, "\u00A0Nota\u3000", "x.md", "Nota.md"},
        {{"a/b/c.md"}, "a\\b\\c", "x.md", "a/b/c.md"},
        // Only whole components of a path's ending match.
        {{"ab/c.md"}, "b/c", "x.md", std::nullopt},
        {{"xnota.md"}, "nota", "x.md", std::nullopt},
        // Files of any kind resolve, with or without ".md" added.
        {{"img/foto.png"}, "foto.png", "x.md", "img/foto.png"},
        {{"img/foto.png"}, "FOTO.PNG", "x.md", "img/foto.png"},
        // Folders, "..", and missing files resolve to nothing.
        {{"pasta/n.md"}, "pasta", "x.md", std::nullopt},
        {{"a.md"}, "../a", "sub/n.md", std::nullopt},
        {{"a.md"}, "sub/../a", "x.md", std::nullopt},
        {{"a.md"}, "b", "x.md", std::nullopt},
        // No percent decoding here.
        {{"Minha Nota.md"}, "Minha%20Nota", "x.md", std::nullopt},
        // The empty target names the linking note itself.
        {{"a.md"}, "", "pasta/n.md", "pasta/n.md"},
        {{"a.md"}, "  //  ", "n.md", "n.md"},
        {{"a.md"}, "/ /", "n.md", std::nullopt},
        {{"a.md"}, "///", "n.md", "n.md"},
    };
    for (const ResolveCase& c : cases) {
        const PathIndex index(c.files);
        const std::optional<std::string_view> got = index.resolve(c.target, c.from);
        // The result is a view, so it is copied into a string to give both sides one type. The
        // streamed target and note tell which row failed, since the loop goes on after a mismatch.
        EXPECT_EQ(got ? std::optional<std::string>(std::string(*got)) : std::nullopt, c.expected)
            << "target '" << c.target << "' from '" << c.from << "'";
    }
}

TEST(VaultResolve, ACaseInsensitiveMatchPrefersTheFolderThenTheShorterThenTheEarlierPath) {
    // No file is spelled "NoTa", so the exact candidates cannot answer and the preferences among
    // case-insensitive matches decide alone.
    const PathIndex index({"c/long/Nota.md", "c/nota.md", "d/NOTA.md", "z/nota.md"});
    EXPECT_EQ(index.resolve("NoTa", "z/n.md"), "z/nota.md");
    // The folder outranks length: "c/long/Nota.md" has 14 bytes and still beats "c/nota.md" with
    // 9, because the linking note lies in "c/long".
    EXPECT_EQ(index.resolve("NoTa", "c/long/n.md"), "c/long/Nota.md");
    // "c/nota.md", "d/NOTA.md" and "z/nota.md" are equally short: the earliest wins.
    EXPECT_EQ(index.resolve("NoTa", "q/n.md"), "c/nota.md");
}

TEST(VaultEscapeMarkdownTarget, EscapesWhatWouldEndOrChangeTheTarget) {
    EXPECT_EQ(escape_markdown_target("Pasta A/Nova Nota.md"), "Pasta%20A/Nova%20Nota.md");
    // The percent sign must be escaped as well: left alone, a name that happens to contain
    // something like "%20" would read back as another path.
    EXPECT_EQ(escape_markdown_target("100%.md"), "100%25.md");
    EXPECT_EQ(escape_markdown_target("a (b).md"), "a%20%28b%29.md");
    EXPECT_EQ(escape_markdown_target("a\\b.md"), "a%5Cb.md");
    EXPECT_EQ(escape_markdown_target("C#/x.md"), "C%23/x.md");
    // Escapes are per UTF-8 byte, so one character may give several: U+00A0 becomes %C2%A0, U+3000
    // becomes %E3%80%80 and the tab %09. Letters such as "ç" stay as they are, because they do not
    // end a target.
    EXPECT_EQ(escape_markdown_target("a\u00A0b\u3000c\td.md"), "a%C2%A0b%E3%80%80c%09d.md");
    EXPECT_EQ(escape_markdown_target("Ação [x].md"), "Ação%20[x].md");
}

// Guards the pair of escaping and parsing: a character that one side treats as special and the
// other does not would split the link or change its target. A change to either side has to keep
// this round trip.
TEST(VaultEscapeMarkdownTarget, EveryEscapedTargetReadsBackAsTheSamePath) {
    const std::vector<std::string> paths = {
        "Nova Nota.md",       "C#/a.md",      "50% (rascunho).md", "a\u00A0b.md",
        "x\u2028y\u3000z.md", "tab\there.md", "a\\b.md",           "é [1].md",
    };
    for (const std::string& path : paths) {
        const Meta meta = analyse("[x](" + escape_markdown_target(path) + ")");
        // Stops the test before links[0] is touched when the target broke the link and nothing was
        // parsed.
        ASSERT_EQ(meta.links.size(), 1u) << path;
        EXPECT_EQ(meta.links[0].target, path);
    }
}

// Case is ignored, and a letter or digit touching the stem rules a match out: "projetos",
// "subprojeto" and "projeto2" are no mentions. An underscore does not, so "meu_projeto" is one.
// Wikilinks are left out of the search, but Markdown links and code are searched like other text.
TEST(VaultMentions, TheStemAsAWholeWordOutsideWikilinks) {
    const MentionFinder finder("Projeto");
    const std::string body =
        "o projeto novo\n"
        "projetos\n"
        "subprojeto\n"
        "meu_projeto\n"
        "[[Projeto]]\n"
        "[Projeto](Projeto.md)\n"
        "`PROJETO` em código\n"
        "projeto2\n"
        "(Projeto)\n";
    // Exactly five of the nine lines match and five is also the cap, so one false match earlier in
    // the body would push "(Projeto)" out and fail the test.
    EXPECT_THAT(finder.lines(body, 5),
                ElementsAre("o projeto novo", "meu_projeto", "[Projeto](Projeto.md)",
                            "`PROJETO` em código", "(Projeto)"));
}

TEST(VaultMentions, KeepsTheFirstLinesTrimmed) {
    const MentionFinder finder("Ideia");
    std::string body;
    // Eight lines match and five are asked for, so the cap keeps the earliest. The blanks in front
    // and the tab behind are there to be trimmed from the lines handed back.
    for (int i = 1; i <= 8; ++i) body += "  ideia " + std::to_string(i) + "\t\n";
    EXPECT_THAT(finder.lines(body, 5),
                ElementsAre("ideia 1", "ideia 2", "ideia 3", "ideia 4", "ideia 5"));
}

TEST(VaultMentions, AStemWithSpacesOrPatternCharacters) {
    // Removing the wikilink leaves a space that joins the two words.
    EXPECT_THAT(MentionFinder("Minha Nota").lines("Minha[[x]]Nota\nminha nota\nminhanota", 5),
                ElementsAre("Minha[[x]]Nota", "minha nota"));
    // The stem is searched for literally: "+", "(" and "." have no pattern meaning. "c++ v2" lacks
    // the parentheses and does not match, just as "axb" is no match for "a.b" below.
    EXPECT_THAT(MentionFinder("c++ (v2)").lines("uso C++ (V2) aqui\nc++ v2", 5),
                ElementsAre("uso C++ (V2) aqui"));
    EXPECT_THAT(MentionFinder("a.b").lines("axb\na.b", 5), ElementsAre("a.b"));
}

// The length is counted in characters, not bytes: "é" takes two bytes and is still refused, while
// "éé" is long enough.
TEST(VaultMentions, AOneCharacterStemIsNeverLookedFor) {
    EXPECT_THAT(MentionFinder("A").lines("a\nA b", 5), IsEmpty());
    EXPECT_THAT(MentionFinder("é").lines("é", 5), IsEmpty());
    EXPECT_THAT(MentionFinder("éé").lines("éé", 5), ElementsAre("éé"));
}

struct RewriteCase {
    std::string text;
    std::string expected;
};

// Compares the resulting text alone; the number of replacements has its own test. Any callable
// fits whose result has a "text" member, so wikilink and Markdown rewrites can share it.
void expect_rewrites(const std::vector<RewriteCase>& cases, auto rewrite) {
    for (const RewriteCase& c : cases) {
        EXPECT_EQ(rewrite(c.text).text, c.expected) << c.text;
    }
}

// The old target is compared exactly, including case, once the blanks around it are trimmed. Those
// blanks are not written back: "[[  Velha  ]]" becomes "[[Nova]]". A heading or alias after the
// target is carried over untouched.
TEST(VaultRewrite, WikilinksKeepTheirEmbedHeadingAndAlias) {
    expect_rewrites(
        {
            {"[[Velha]]", "[[Nova]]"},
            {"[[Velha|v]]", "[[Nova|v]]"},
            {"![[Velha]]", "![[Nova]]"},
            {"![[Velha#Parte|apelido]]", "![[Nova#Parte|apelido]]"},
            {"[[  Velha  ]] e [[Velha#x]]", "[[Nova]] e [[Nova#x]]"},
            {"[[velha]] [[Velhas]] [[Outra]]", "[[velha]] [[Velhas]] [[Outra]]"},
            {"[x](Velha.md)", "[x](Velha.md)"},
        },
        [](const std::string& text) { return rewrite_wikilinks(text, "Velha", "Nova"); });
}

TEST(VaultRewrite, MarkdownLinksGetTheEscapedPathAndKeepTheirFragment) {
    expect_rewrites(
        {
            {"[ver](Pasta%20A/Velha.md#x)", "[ver](Pasta%20B/Nova%20Nota.md#x)"},
            {"![img](Pasta A/Velha.md)", "![img](Pasta A/Velha.md)"},
            {"![img](Pasta%20A/Velha.md)", "![img](Pasta%20B/Nova%20Nota.md)"},
            {"[a](Pasta%20a/Velha.md)", "[a](Pasta%20a/Velha.md)"},
            {"[[Pasta A/Velha.md]]", "[[Pasta A/Velha.md]]"},
        },
        [](const std::string& text) {
            // Both paths are passed in plain form. A link's target is decoded before it is
            // compared, and the new path is escaped when written, so "Pasta%20A/Velha.md" matches
            // "Pasta A/Velha.md". With a raw space the text is no link and stays.
            return rewrite_markdown_links(text, "Pasta A/Velha.md", "Pasta B/Nova Nota.md");
        });
    EXPECT_EQ(rewrite_markdown_links("[x](Velha.md)", "Velha.md", "50% (a).md").text,
              "[x](50%25%20%28a%29.md)");
}

// Backquotes shield a link when they close on the same line; a lone one is ordinary text. Front
// matter between "---" lines gets no shelter, so links in properties follow the rename too.
TEST(VaultRewrite, FencesAndClosedCodeSpansStayButAnUnclosedBackquoteDoesNot) {
    expect_rewrites(
        {
            {"```\n[[Velha]]\n```\n[[Velha]]\n", "```\n[[Velha]]\n```\n[[Nova]]\n"},
            {"`[[Velha]]` [[Velha]]", "`[[Velha]]` [[Nova]]"},
            {"um ` solto [[Velha]]", "um ` solto [[Nova]]"},
            {"`a` b ` [[Velha]]", "`a` b ` [[Nova]]"},
            {"``[[Velha]]``", "``[[Nova]]``"},
            {"  ~~~\n[[Velha]]\n```\n[[Velha]]", "  ~~~\n[[Velha]]\n```\n[[Nova]]"},
            {"---\nrel: \"[[Velha]]\"\n---\n", "---\nrel: \"[[Nova]]\"\n---\n"},
        },
        [](const std::string& text) { return rewrite_wikilinks(text, "Velha", "Nova"); });
    // A closed span keeps its link on a line that ends in an unclosed one.
    EXPECT_EQ(rewrite_wikilinks("`[[Velha]]` x ` [[Velha]]", "Velha", "Nova").text,
              "`[[Velha]]` x ` [[Nova]]");
}

// In a table cell the alias bar is written "\|", and that backslash belongs to the separator, not
// to the target. So "Velha\|v" has the target "Velha" and keeps "\|" when rewritten. A backslash
// anywhere else is part of the target, which is why "Velha\b" is a different note.
TEST(VaultRewrite, AnEscapedAliasBarStaysEscapedSoTheTableKeepsItsCells) {
    expect_rewrites(
        {
            {R"(| [[Velha\|v]] | ![[Velha\|300]] | [[Velha#Parte\|p]] | [[Velha#^b\|b]] |)",
             R"(| [[Nova\|v]] | ![[Nova\|300]] | [[Nova#Parte\|p]] | [[Nova#^b\|b]] |)"},
            {R"([[ Velha \|v]] [[Velha|a\|b]])", R"([[Nova\|v]] [[Nova|a\|b]])"},
            {R"([[Velha\b|x]] [[Velha\\|x]] [[Velha\]])",
             R"([[Velha\b|x]] [[Velha\\|x]] [[Velha\]])"},
        },
        [](const std::string& text) { return rewrite_wikilinks(text, "Velha", "Nova"); });
    // Just the backslash directly before the bar is split off: "a\b\|x" leaves the target "a\b",
    // which matches the old name.
    EXPECT_EQ(rewrite_wikilinks(R"([[a\b\|x]])", R"(a\b)", "c").text, R"([[c\|x]])");
}

// A fence belongs to the quote level it was opened at. It ends when the lines leave that level,
// even with no closing fence, and a fence line at a deeper level does not close it: "> ```" inside
// a plain "```" block is content.
TEST(VaultRewrite, FencesInsideQuotesAndCalloutsStay) {
    expect_rewrites(
        {
            {"> [!example]\n> ```\n> [[Velha]]\n> ```\n> [[Velha]]\n",
             "> [!example]\n> ```\n> [[Velha]]\n> ```\n> [[Nova]]\n"},
            {"> ~~~\r\n> [[Velha]]\r\n\r\n[[Velha]]\r\n",
             "> ~~~\r\n> [[Velha]]\r\n\r\n[[Nova]]\r\n"},
            {"> > ```\n> > [[Velha]]\n> [[Velha]]", "> > ```\n> > [[Velha]]\n> [[Nova]]"},
            {"```\n> ```\n[[Velha]]\n```\n[[Velha]]", "```\n> ```\n[[Velha]]\n```\n[[Nova]]"},
        },
        [](const std::string& text) { return rewrite_wikilinks(text, "Velha", "Nova"); });
    EXPECT_EQ(rewrite_markdown_links("> ```\n> [x](Velha.md)\n> ```\n> [x](Velha.md)\n", "Velha.md",
                                     "Nova.md")
                  .text,
              "> ```\n> [x](Velha.md)\n> ```\n> [x](Nova.md)\n");
}

TEST(VaultRewrite, KeepsEveryOtherByteAndCountsTheReplacements) {
    // Mixes "\r\n" with "\n" and has no final line break, so a rewrite that split the text and
    // joined it again with one kind of line end would show up here.
    const std::string text = "a\r\n[[Velha]] [[Velha|x]]\r\n\n  fim sem quebra [[Velha]]";
    const Rewritten result = rewrite_wikilinks(text, "Velha", "N");
    EXPECT_EQ(result.text, "a\r\n[[N]] [[N|x]]\r\n\n  fim sem quebra [[N]]");
    EXPECT_EQ(result.replaced, 3u);
    EXPECT_EQ(rewrite_markdown_links(text, "Velha", "N").replaced, 0u);
}

TEST(VaultRewrite, WhichTargetsAWikilinkCanHold) {
    EXPECT_TRUE(writable_in_wikilink("arquivo/Nova Nota"));
    EXPECT_TRUE(writable_in_wikilink("C++ (v2)"));
    // These would be read back as something else: "#" starts a heading, "|" an alias, brackets and
    // a line break spoil the link, and blanks at either end, U+00A0 included, are trimmed away on
    // reading.
    for (const char* target : {"C#/Nova", "a|b", "a[b", "a]b", "a\nb", " a", "a\u00A0"}) {
        EXPECT_FALSE(writable_in_wikilink(target)) << target;
    }
}

}  // namespace
}  // namespace vault
