/*
 * Each test hands a short note to `analyse` and compares the `Meta` it returns: links with their
 * lines, tags, headings and front-matter properties. Nothing touches the disk. The table tests run
 * one row at a time through `targets` or `tags`; the tests over whole notes also check line
 * numbers, which start at 0 on the first line after the front matter. `wikilink_parts` and the
 * shared patterns are checked directly as well, because analysis and other callers must read a
 * link the same way.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <re2/re2.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/regex.h"
#include "platform/unicode.h"
#include "vault.h"

namespace vault {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Keeps the order and the repeats of `meta.links`, so an expected list also fixes the order within
// a line: wikilinks come first, then Markdown links, as in the row that gives B, C, A.md, D.md.
std::vector<std::string> targets(const Meta& meta) {
    std::vector<std::string> out;
    for (const Link& link : meta.links) out.push_back(link.target);
    return out;
}

std::vector<std::string> tags(const Meta& meta) {
    return {meta.tags.begin(), meta.tags.end()};
}

struct LineCase {
    std::string line;
    std::vector<std::string> expected;
};

TEST(VaultAnalysis, FindsTheLinksOfABodyLine) {
    const std::vector<LineCase> cases = {
        {"[[Nota#Seção|apelido]]", {"Nota"}},
        {"![[imagem.png]]", {"imagem.png"}},
        {"[[  Nota  ]]", {"Nota"}},
        {"[[Nota|com # no apelido]]", {"Nota"}},
        {"[[a]b]]", {}},
        {"[[#Seção]]", {}},
        {"[[|apelido]]", {}},
        {"[[   ]]", {}},
        {"[texto](Minha%20Nota.md#parte)", {"Minha Nota.md"}},
        {"![alt](fotos/a.png)", {"fotos/a.png"}},
        {"[x](100%.md)", {"100%.md"}},
        {"[x](%C3%A9.md)", {"é.md"}},
        {"[texto](#parte)", {}},
        {"[x](mailto:alguem)", {}},
        {"[x](Mailto:alguem)", {"Mailto:alguem"}},
        {"[x](https://exemplo.com/a)", {}},
        {"[x](arquivo.md?a=b://c)", {}},
        {"[x](minha nota.md)", {}},
        {"[x](minha\u00A0nota.md)", {}},
        {"[x](a(b).md)", {}},
        {"`[[Nota]]`", {}},
        {"``[[Nota]]``", {"Nota"}},
        {"`código` e [[Nota]]", {"Nota"}},
        {"um ` solto [[Nota]]", {}},
        {"`ação` [[Nota]] `x`", {"Nota"}},
        {"[m](A.md) [[B]] ![[C]] [n](D.md)", {"B", "C", "A.md", "D.md"}},
        {"%% [[Comentada]] %% <!-- [[Html]] -->", {"Comentada", "Html"}},
    };
    for (const LineCase& c : cases) {
        EXPECT_EQ(targets(analyse(c.line)), c.expected) << c.line;
    }
}

TEST(VaultAnalysis, FindsTheTagsOfABodyLine) {
    // Digits alone make no tag, and the "#" needs the start of the line or white space before it,
    // so "#a#b" gives only "a". The "#" right after "[[Nota]]" still counts because the wikilink
    // is replaced by space first. Expected lists are in byte order: "a/b" comes before "a1".
    const std::vector<LineCase> cases = {
        {"#123", {}},
        {"#a1 #1a #a/b #- #_", {"-", "1a", "_", "a/b", "a1"}},
        {"x#y (#y)", {}},
        {"#a#b", {"a"}},
        {"#a #b", {"a", "b"}},
        {"#ação", {"ação"}},
        {"#Proj #proj #Proj", {"Proj", "proj"}},
        {"[[Nota]]#tag", {"tag"}},
        {"[[Nota#fora]] [t](a.md#fora)", {}},
        {"`#fora` #dentro", {"dentro"}},
        {"\t#tab", {"tab"}},
        {"a\u3000#ideográfico", {"ideográfico"}},
        {"#\tpalavra", {}},
        {"%% #comentada %%", {"comentada"}},
        {"#fim.", {"fim"}},
    };
    for (const LineCase& c : cases) EXPECT_EQ(tags(analyse(c.line)), c.expected) << c.line;
}

// Every line of up to four pieces: the tags found are exactly the pattern's own matches.
TEST(VaultAnalysis, TagsAreThePatternMatchesOfEveryShortLine) {
    const std::vector<std::string> pieces = {"#", "a", "1", " ",      "\t",     "\v", "-",   "/",
                                             "_", ".", "é", "\u00A0", "\u3000", "(",  "\x80"};
    std::vector<std::string> lines = {""};
    // Each round extends every line so far by each of the 15 pieces, so the list grows 16 times a
    // round: 1, 16, 256, 4096, 65536. Short lines are extended again in later rounds, which
    // repeats some and misses none.
    for (int length = 0; length < 4; ++length) {
        // Taken before the inner loops because they append to `lines`; a bound read from the
        // growing list would never be reached.
        const std::size_t shorter = lines.size();
        for (std::size_t i = 0; i < shorter; ++i) {
            for (const std::string& piece : pieces) lines.push_back(lines[i] + piece);
        }
    }
    for (const std::string& line : lines) {
        std::set<std::string> expected;
        platform::regex::for_each_whole_match(tag_re(), line, [&](std::string_view match) {
            // A match can begin with the white space before the "#", which is no part of the tag:
            // " #a" is cut after its "#" to give "a".
            expected.emplace(match.substr(match.find('#') + 1));
        });
        EXPECT_EQ(tags(analyse(line)), std::vector<std::string>(expected.begin(), expected.end()))
            << line;
    }
}

TEST(VaultAnalysis, SpacesOutWikilinksBeforeLookingForMarkdownLinksAroundTags) {
    // Only with the wikilink gone does the outer text read as a Markdown link, whose target
    // then hides the "#" from the tag pattern.
    const Meta meta = analyse("[a [[b]] c](x.md#t) #u");
    // "x.md" is not recorded as a link, although the tag search reads the spaced text as one and
    // so never sees "#t".
    EXPECT_THAT(targets(meta), ElementsAre("b"));
    EXPECT_THAT(tags(meta), ElementsAre("u"));
}

TEST(VaultAnalysis, ReadsHeadingsAndNumbersBodyLinesAfterTheFrontMatter) {
    const std::string note =
        "---\n"
        "title: x\n"
        "tags: [a]\n"
        "---\n"
        "[[A]]\n"               // 0
        "# Título\n"            // 1
        "####### x\n"           // 2
        "#x\n"                  // 3
        "  ## Título  \n"       // 4
        "## A ##\n"             // 5
        "#\tpalavra\n"          // 6
        "#    \n"               // 7
        "#\n"                   // 8
        "```code\n"             // 9
        "# não\n"               // 10
        "[[Dentro]] #dentro\n"  // 11
        "~~~\n"                 // 12
        "### Sobre [[B]] #b\n"  // 13
        "  ````\n"              // 14
        "[[Oculto]]\n"          // 15
        "```\n"                 // 16
        "[[C]]";                // 17
    const Meta meta = analyse(note);
    EXPECT_THAT(meta.headings,
                ElementsAre(Heading{1, 1, "Título"}, Heading{2, 4, "Título"}, Heading{2, 5, "A ##"},
                            Heading{1, 7, ""}, Heading{3, 13, "Sobre [[B]] #b"}));
    EXPECT_THAT(meta.links, ElementsAre(Link{"A", 0}, Link{"B", 13}, Link{"C", 17}));
    EXPECT_THAT(tags(meta), ElementsAre("a", "b", "x"));
}

TEST(VaultAnalysis, CountsLinesWithCarriageReturnsAndWithoutAFinalLineFeed) {
    const Meta meta = analyse("a\r\n[[B]]\r\n\n[[C]]\n");
    EXPECT_THAT(meta.links, ElementsAre(Link{"B", 1}, Link{"C", 3}));
}

// One wikilink and the parts it must split into. `heading` and `alias` keep their leading "#" and
// "|", and are empty when the link has no such part.
struct PartsCase {
    std::string match;
    std::string target;  // as analysis records it: trimmed
    std::string heading;
    std::string alias;
    bool escaped_bar;
};

// A table cell must write the alias bar as "\|"; the backslash then belongs to no part, as the
// Markdown reader reads it. Every other backslash stays where it is written.
TEST(VaultAnalysis, AnEscapedAliasBarBelongsToNeitherTheTargetNorTheHeading) {
    // Only the one backslash directly before the first bar is dropped, so two backslashes there
    // leave one in the target. With a space between backslash and bar, the bar is not escaped and
    // the backslash stays. Once the first bar has begun the alias, a later escaped bar is kept as
    // written.
    const std::vector<PartsCase> cases = {
        {R"([[Permalinks\|links]])", "Permalinks", "", "|links", true},
        {R"(![[Diagram.png\|300]])", "Diagram.png", "", "|300", true},
        {R"([[Settings#Sync\|sync]])", "Settings", "#Sync", "|sync", true},
        {R"([[Settings#^bloco-1\|ver]])", "Settings", "#^bloco-1", "|ver", true},
        {R"([[  Permalinks \|links]])", "Permalinks", "", "|links", true},
        {R"([[a\\|b]])", R"(a\)", "", "|b", true},
        {R"([[a\b|c]])", R"(a\b)", "", "|c", false},
        {R"([[a\ |c]])", R"(a\)", "", "|c", false},
        {R"([[a\]])", R"(a\)", "", "", false},
        {R"([[a#b\]])", "a", R"(#b\)", "", false},
        {R"([[a|b\|c]])", "a", "", R"(|b\|c)", false},
        {"[[Nota#Seção|apelido]]", "Nota", "#Seção", "|apelido", false},
    };
    for (const PartsCase& c : cases) {
        const WikilinkParts parts = wikilink_parts(c.match);
        EXPECT_EQ(platform::unicode::trim(parts.target), c.target) << c.match;
        EXPECT_EQ(parts.heading, c.heading) << c.match;
        EXPECT_EQ(parts.alias, c.alias) << c.match;
        EXPECT_EQ(parts.escaped_bar, c.escaped_bar) << c.match;
        EXPECT_EQ(parts.embed, c.match.starts_with('!')) << c.match;
        // Analysis takes the same reading in the body and in the front matter.
        EXPECT_THAT(targets(analyse(c.match)), ElementsAre(c.target)) << c.match;
        // The front matter must not treat a backslash inside double quotes as an escape, or the
        // row with "a\b" would lose its target.
        EXPECT_THAT(targets(analyse("---\nk: \"" + c.match + "\"\n---\n")), ElementsAre(c.target))
            << c.match;
    }
    const Meta table = analyse(
        "| Página | Ligação |\n"
        "| --- | --- |\n"
        "| a | [[Permalinks\\|links]] e [[Settings#Sync\\|sync]] |\n"
        "| b | ![[Diagram.png\\|300]] #tag\\|x |\n");
    EXPECT_THAT(table.links,
                ElementsAre(Link{"Permalinks", 2}, Link{"Settings", 2}, Link{"Diagram.png", 3}));
    EXPECT_THAT(tags(table), ElementsAre("tag"));
}

// The reader gives a quote's lines, one marker less, to its block reading again, so a fence
// written after the markers opens a code block that belongs to that quote depth.
TEST(VaultAnalysis, FencedCodeInsideQuotesAndCalloutsIsLeftOut) {
    const std::string note =
        "> [!example] Estilo\n"                   // 0
        "> ```css\n"                              // 1
        "> .a { color: #ff0000; } [[Exemplo]]\n"  // 2
        "> ```\n"                                 // 3
        "> depois [[Q1]] #q1 `[[em código]]`\n"   // 4
        ">> ~~~\n"                                // 5
        ">> [[Aninhado]] #aninhado\n"             // 6
        ">>> [[Mais fundo]]\n"                    // 7: still inside
        "> > ~~~ \n"                              // 8: closes it
        "> > [[Q2]]\n"                            // 9
        "> ````\n"                                // 10
        "> ```\n"                                 // 11: too short to close
        "> ~~~~\n"                                // 12: the other marker
        "> > ```\n"                               // 13: a deeper line inside the block
        "> [[Aberto]] #aberto\n"                  // 14
        "\n"                                      // 15: the quote ends, and the block
        "[[Depois]] #depois\n"                    // 16
        "> ```\n"                                 // 17
        "> [[Dentro]]\n"                          // 18
        "# Título [[T]]\n"                        // 19: ends the quote and its block
        "> > ```\n"                               // 20
        "> [[Raso]]\n"                            // 21: ends the inner quote
        "```\n"                                   // 22: the top-level rule
        "> [[Citado no código]]\n"                // 23
        "~~~\n"                                   // 24
        ">[[Fim]] #fim\n";                        // 25
    const Meta meta = analyse(note);
    EXPECT_THAT(meta.links, ElementsAre(Link{"Q1", 4}, Link{"Q2", 9}, Link{"Depois", 16},
                                        Link{"T", 19}, Link{"Raso", 21}, Link{"Fim", 25}));
    EXPECT_THAT(tags(meta), ElementsAre("depois", "fim", "q1"));
    EXPECT_THAT(meta.headings, ElementsAre(Heading{1, 19, "Título [[T]]"}));
}

TEST(VaultAnalysis, ReadsTagsLinksAndPropertiesFromTheFrontMatter) {
    // Both "tags" and "tag" are read, as text or as a list. Text is split at commas and spaces but
    // not at tabs, a leading "#" is removed, and entries left empty are dropped, as "##" is.
    // "Tags" differs in case, so it is only a property. The comment and the line without a key
    // give nothing.
    const std::string note =
        "---\n"
        "# comentário [[Oculto]] #oculto\n"
        "tags: a, #b c,,a\ttab\n"
        "tag:\n"
        "  - \"#x\"\n"
        "  - \"##\"\n"
        "  - y\n"
        "Tags: z\n"
        "outra: \"[[Outra|apelido]]\"\n"
        "vazio: \"[[#x]]\"\n"
        "publicado: true\n"
        "link: \"[m](Markdown.md)\"\n"
        ":sem chave [[Nada]]\n"
        "---\n"
        "[[Corpo]]\n";
    const Meta meta = analyse(note);
    EXPECT_THAT(meta.links, ElementsAre(Link{"Outra", 0}, Link{"", 0}, Link{"Corpo", 0}));
    EXPECT_THAT(tags(meta), ElementsAre("a", "a\ttab", "b", "c", "x", "y"));
    std::vector<std::string> keys;
    for (const auto& [key, value] : meta.props) keys.push_back(key);
    EXPECT_THAT(keys, ElementsAre("tags", "tag", "Tags", "outra", "vazio", "publicado", "link"));
    EXPECT_EQ(meta.props[5].second, frontmatter::Value{frontmatter::Bool{true}});
    EXPECT_THAT(analyse("---\ntags: true\n---\n").tags, IsEmpty());
}

TEST(VaultAnalysis, GivesEmptyResultsForTextsWithoutMarkup) {
    EXPECT_EQ(analyse(""), Meta{});
    EXPECT_EQ(analyse("{\"nodes\": [], \"edges\": []}"), Meta{});
    const Meta front_only = analyse("---\nk: v\n---\n");
    EXPECT_THAT(front_only.props, ElementsAre(std::pair<std::string, frontmatter::Value>{
                                      "k", frontmatter::Text{"v"}}));
    EXPECT_THAT(front_only.links, IsEmpty());
    EXPECT_THAT(front_only.headings, IsEmpty());
    EXPECT_THAT(front_only.tags, IsEmpty());
}

TEST(VaultPatterns, AreCompiledOnceAndShared) {
    // Sized before any thread starts, so each thread writes to its own slot and no slot moves. The
    // slots are read only after all threads are joined.
    std::vector<const re2::RE2*> seen(8);
    std::vector<std::thread> threads;
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = &wikilink_re(); });
    for (auto& thread : threads) thread.join();
    for (const re2::RE2* pattern : seen) EXPECT_EQ(pattern, &wikilink_re());
    EXPECT_EQ(&mdlink_re(), &mdlink_re());
    EXPECT_EQ(&tag_re(), &tag_re());
}

TEST(VaultPatterns, ExposeTheirParts) {
    std::string target, heading, alias;
    // `FullMatch` succeeds only if the pattern covers the whole string, the "!" of an embed
    // included. The "#" and "|" belong to the heading and alias groups, so callers get them with
    // the text.
    EXPECT_TRUE(
        RE2::FullMatch("![[Nota#Seção|apelido]]", wikilink_re(), &target, &heading, &alias));
    EXPECT_EQ(target, "Nota");
    EXPECT_EQ(heading, "#Seção");
    EXPECT_EQ(alias, "|apelido");
    std::string text, link;
    EXPECT_TRUE(RE2::FullMatch("![alt](fotos/a.png)", mdlink_re(), &text, &link));
    EXPECT_EQ(text, "alt");
    EXPECT_EQ(link, "fotos/a.png");
    std::string start, tag;
    EXPECT_TRUE(RE2::FullMatch("\u00A0#tag/sub", tag_re(), &start, &tag));
    EXPECT_EQ(tag, "tag/sub");
}

}  // namespace
}  // namespace vault
