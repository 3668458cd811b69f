/*
 * Builds small vaults on disk and asks them where links lead, which notes link to a note, which
 * lines merely mention it, and how often each property occurs. `put` writes files behind the
 * vault's back, so a change made with it after `open` counts only once `rescan` has run.
 * `set_text` changes the loaded note at once, and `flush` brings the disk up to date. Several
 * tests ask the same question before and after a change, so that an answer kept from the first
 * call would show up as stale.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "vault.h"
#include "vault_fixture.h"

namespace vault {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

class VaultLinks : public VaultFixture {};

TEST_F(VaultLinks, ResolvesAgainstTheEntryTable) {
    put("a/x.md", "");
    put("b/x.md", "");
    put("nota.md", "");
    mkdir("pasta");
    Vault vault = open();
    // The linking note's own folder decides between equal names: from "b/" the answer is "b/x.md",
    // from "c/", which has no such file, it is "a/x.md". Case is ignored, a folder is no target,
    // and a blank target means the linking note itself.
    EXPECT_EQ(vault.resolve("x", "b/n.md"), "b/x.md");
    EXPECT_EQ(vault.resolve("x", "c/n.md"), "a/x.md");
    EXPECT_EQ(vault.resolve("NOTA", "a/x.md"), "nota.md");
    EXPECT_EQ(vault.resolve("pasta", "nota.md"), std::nullopt);
    EXPECT_EQ(vault.resolve(" ", "a/x.md"), "a/x.md");

    // A file that appears after a rescan is found: the index follows the entry table.
    put("x.md", "");
    EXPECT_TRUE(vault.rescan());
    // The new file at the top now wins over "a/x.md", which answered the same question before the
    // rescan.
    EXPECT_EQ(vault.resolve("x", "c/n.md"), "x.md");
}

TEST_F(VaultLinks, BacklinksListTheLinkingNotesWithTheLinesOfTheirLinks) {
    put("a.md", "[[a]] is not its own backlink\n");
    put("n.md",
        "---\n"
        "rel: \"[[a]]\"\n"
        "---\n"
        "zero\n"
        "um\n"
        "dois\n"
        "tres [[A]] e [[a#x|y]]\n"
        "quatro [[ab]]\n"
        "cinco\n"
        "seis\n"
        "sete [x](a.md)\n");
    put("sub/a.md", "");
    // "a.md" at the top is an exact candidate before the note's own folder.
    put("sub/m.md", "[[/a]]\n[[sub/a]]\n");
    // Only Markdown notes count as linking notes, so this link is missing from the answer.
    put("t.txt", "[[a]]\n");
    Vault vault = open();
    EXPECT_THAT(vault.backlinks("a.md"),
                ElementsAre(Backlink{"n.md", {0, 3, 3, 7}}, Backlink{"sub/m.md", {0}}));
    EXPECT_THAT(vault.backlinks("sub/a.md"), ElementsAre(Backlink{"sub/m.md", {1}}));
    EXPECT_THAT(vault.backlinks("n.md"), IsEmpty());
}

TEST_F(VaultLinks, BacklinksFollowEditsOfTheLinkingNotes) {
    put("alvo.md", "");
    put("n.md", "nada\n");
    Vault vault = open();
    EXPECT_THAT(vault.backlinks("alvo.md"), IsEmpty());
    // `set_text` returns an error message or nothing, so a false result is success. The edit is
    // not flushed: backlinks must come from the loaded text.
    ASSERT_FALSE(vault.set_text("n.md", "nada\n[[Alvo]]\n"));
    EXPECT_THAT(vault.backlinks("alvo.md"), ElementsAre(Backlink{"n.md", {1}}));
    ASSERT_FALSE(vault.set_text("n.md", "[[outro]]\n"));
    EXPECT_THAT(vault.backlinks("alvo.md"), IsEmpty());
}

TEST_F(VaultLinks, AnswersFollowEditsReloadsNewNotesAndDeletions) {
    put("alvo.md", "");
    put("n.md", "nada\n");
    Vault vault = open();
    EXPECT_THAT(vault.backlinks("alvo.md"), IsEmpty());
    EXPECT_THAT(vault.unlinked_mentions("alvo.md"), IsEmpty());

    ASSERT_FALSE(vault.set_text("n.md", "o alvo\n[[alvo]]\n"));
    EXPECT_THAT(vault.backlinks("alvo.md"), ElementsAre(Backlink{"n.md", {1}}));
    EXPECT_THAT(vault.unlinked_mentions("alvo.md"), ElementsAre(Mention{"n.md", {"o alvo"}}));
    // Saved before "n.md" is rewritten from outside; with an unsaved edit still pending, the
    // rescan would meet two versions of the note.
    ASSERT_FALSE(vault.flush());

    put("m.md", "alvo\n[[alvo]]\n");
    put("n.md", "nada\n");
    ASSERT_TRUE(vault.rescan());
    EXPECT_THAT(vault.backlinks("alvo.md"), ElementsAre(Backlink{"m.md", {1}}));
    EXPECT_THAT(vault.unlinked_mentions("alvo.md"), ElementsAre(Mention{"m.md", {"alvo"}}));

    // Takes effect without a rescan, unlike the files written with `put` above.
    ASSERT_FALSE(vault.remove("m.md", vault::Exclusao::Permanente));
    EXPECT_THAT(vault.backlinks("alvo.md"), IsEmpty());
    EXPECT_THAT(vault.unlinked_mentions("alvo.md"), IsEmpty());
}

// The answer kept between calls equals a fresh scan of the same files after every kind of
// change: edits, notes added inside and outside the program, deletions and renames, among
// them one that gives a name another candidate and one of the note asked about.
TEST_F(VaultLinks, BacklinksKeptBetweenCallsEqualAFreshScan) {
    put("alvo.md", "");
    put("m.md", "[[alvo]]\n[[sub/alvo]]\n");
    put("n.md", "nada\n");
    put("sub/p.md", "um\n[[alvo]] e [[Alvo|a]]\n");
    Vault vault = open();
    struct Step {
        std::string_view what;
        // Returns nothing because the `ASSERT` macros need a void function. A failed one leaves
        // only this lambda, and the loop below goes on to its comparisons.
        std::function<void()> make;
    };
    // The steps run in order on one vault, each from the state the previous one left. After
    // "alvo.md" becomes "outro.md" the question is about a note that is not there, until "n.md"
    // takes over its name.
    const std::vector<Step> steps = {
        {"nothing changed", [] {}},
        {"a link added", [&] { ASSERT_FALSE(vault.set_text("n.md", "nada\n[[ALVO]]\n")); }},
        {"another note edited", [&] { ASSERT_FALSE(vault.set_text("m.md", "[[alvo]]\n")); }},
        {"a link removed", [&] { ASSERT_FALSE(vault.set_text("n.md", "nada\n")); }},
        {"a note created", [&] { ASSERT_FALSE(vault.create_file("novo.md", "\n\n[[alvo]]\n")); }},
        {"a nearer candidate created",
         [&] { ASSERT_FALSE(vault.create_file("sub/alvo.md", "[[alvo]]\n")); }},
        {"a note written outside",
         [&] {
             put("fora.md", "[[alvo]]\n");
             ASSERT_TRUE(vault.rescan());
         }},
        {"a linking note edited outside",
         [&] {
             put("m.md", "x\n[[alvo]]\n");
             ASSERT_TRUE(vault.rescan());
         }},
        {"the nearer candidate deleted",
         [&] { ASSERT_FALSE(vault.remove("sub/alvo.md", vault::Exclusao::Permanente)); }},
        {"a linking note deleted",
         [&] { ASSERT_FALSE(vault.remove("novo.md", vault::Exclusao::Permanente)); }},
        {"a linking note moved", [&] { ASSERT_TRUE(vault.rename("m.md", "sub/m.md", false)); }},
        {"the note renamed with its links",
         [&] { ASSERT_TRUE(vault.rename("alvo.md", "outro.md", true)); }},
        {"a note renamed to its old name",
         [&] { ASSERT_TRUE(vault.rename("n.md", "alvo.md", false)); }},
        {"a link to it typed",
         [&] { ASSERT_FALSE(vault.set_text("fora.md", "[[alvo]]\n[[outro]]\n")); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.make();
        const std::vector<Backlink> kept = vault.backlinks("alvo.md");
        // The kept answer is taken before this flush, while the edit may exist only in memory. The
        // flush then gives the fresh vault below the same text to read, and leaves nothing unsaved
        // for a later step that writes from outside.
        ASSERT_FALSE(vault.flush());
        EXPECT_EQ(kept, open().backlinks("alvo.md"));
        // Another note asked in between is answered afresh, and then this one again.
        EXPECT_EQ(vault.backlinks("outro.md"), open().backlinks("outro.md"));
        EXPECT_EQ(vault.backlinks("alvo.md"), kept);
    }
}

TEST_F(VaultLinks, UnlinkedMentionsOfOtherMarkdownNotes) {
    put("Projeto.md", "o projeto fala de si\n");
    // The name must stand as a whole word: "projetos" and "subprojeto" do not count, but an
    // underscore ends a word, so "meu_projeto" does. The front matter and the wikilink are passed
    // over, while the text of a Markdown link is a mention.
    put("a.md",
        "---\n"
        "titulo: projeto\n"
        "---\n"
        "o projeto novo\n"
        "projetos e subprojeto\n"
        "meu_projeto\n"
        "[[Projeto]]\n"
        "[Projeto](Projeto.md)\n");
    // Six matching lines for five expected ones: a note reports no more than its first five.
    put("b.md", "projeto 1\nprojeto 2\nprojeto 3\nprojeto 4\nprojeto 5\nprojeto 6\n");
    put("c.txt", "projeto\n");
    put("A.md", "");
    put("d.md", "a b a\n");
    Vault vault = open();
    EXPECT_THAT(
        vault.unlinked_mentions("Projeto.md"),
        ElementsAre(
            Mention{"a.md", {"o projeto novo", "meu_projeto", "[Projeto](Projeto.md)"}},
            Mention{"b.md", {"projeto 1", "projeto 2", "projeto 3", "projeto 4", "projeto 5"}}));
    // "d.md" has the word "a" twice, yet a name of one letter yields no mentions.
    EXPECT_THAT(vault.unlinked_mentions("A.md"), IsEmpty());
}

// A table row writes the alias bar as "\|"; the link still names its note everywhere.
TEST_F(VaultLinks, LinksWithAnEscapedBarResolveCountAsBacklinksAndAreNoMentions) {
    put("Permalinks.md", "");
    put("Settings.md", "");
    put("img/Diagram.png", "");
    put("docs.md",
        "| Página | Ligação |\n"
        "| --- | --- |\n"
        "| a | [[Permalinks\\|links]] |\n"               // 2
        "| b | ![[Diagram.png\\|300]] |\n"               // 3
        "| c | [[Settings#Sync\\|sync]] |\n"             // 4
        "| d | [[Settings#^bloco\\|bloco]] |\n"          // 5
        "fora da tabela [[Permalinks\\|p]]\n"            // 6
        "[[Permalinks\\\\|duas]] [[Permalinks\\x|x]]\n"  // 7: no longer the note
        "Permalinks sem link\n");                        // 8
    Vault vault = open();
    std::vector<std::optional<std::string>> resolved;
    for (const Link& link : vault.doc("docs.md")->meta.links) {
        resolved.push_back(vault.resolve(link.target, "docs.md"));
    }
    EXPECT_THAT(resolved, ElementsAre("Permalinks.md", "img/Diagram.png", "Settings.md",
                                      "Settings.md", "Permalinks.md", std::nullopt, std::nullopt));
    EXPECT_THAT(vault.backlinks("Permalinks.md"), ElementsAre(Backlink{"docs.md", {2, 6}}));
    EXPECT_THAT(vault.backlinks("img/Diagram.png"), ElementsAre(Backlink{"docs.md", {3}}));
    EXPECT_THAT(vault.backlinks("Settings.md"), ElementsAre(Backlink{"docs.md", {4, 5}}));
    EXPECT_THAT(vault.unlinked_mentions("Permalinks.md"),
                ElementsAre(Mention{"docs.md", {"Permalinks sem link"}}));
}

TEST_F(VaultLinks, AllPropertiesCountEveryOccurrence) {
    put("a.md", "---\nstatus: x\ntags: [a]\n---\n");
    // The repeated key counts twice, which with "a.md" makes three for "status".
    put("b.md", "---\nstatus: y\nstatus: z\n---\n");
    put("c.canvas", "{}");
    Vault vault = open();
    EXPECT_THAT(vault.all_properties(), ElementsAre(Pair("status", 3), Pair("tags", 1)));
}

}  // namespace
}  // namespace vault
