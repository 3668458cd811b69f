/*
 * Drives Vault::rename from start to end: notes are put on disk, the vault opens, a file or folder
 * moves, and then the disk, the loaded documents and the links are compared. Unsaved text is
 * written first, then the move happens, then the notes whose links need it are rewritten and
 * saved. A move that fails returns an error and leaves the links alone, while a note that cannot
 * be rewritten is only listed in failures and the move stands. Several tests inject errors through
 * a fault hook matched by target name and clear it right after the rename.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "markdown.h"
#include "vault.h"
#include "vault_fixture.h"

namespace vault {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;

class VaultRename : public VaultFixture {
protected:
    // For renames that should succeed. The streamed error is evaluated only when the expectation
    // fails, and the empty outcome then spares the caller from reading a value that is not there.
    RenameOutcome rename(Vault& vault, std::string_view from, std::string_view to,
                         bool update_links = true) {
        auto outcome = vault.rename(from, to, update_links);
        EXPECT_TRUE(outcome.has_value()) << outcome.error();
        return outcome ? *outcome : RenameOutcome{};
    }
    // The counterpart for renames that should be refused, always with link updating on. An
    // unexpected success gives an empty string, so the caller's comparison of the message fails
    // too.
    std::string refusal(Vault& vault, std::string_view from, std::string_view to) {
        auto outcome = vault.rename(from, to, true);
        EXPECT_FALSE(outcome.has_value());
        return outcome ? std::string() : outcome.error();
    }
};

TEST_F(VaultRename, ANoteRenamedRewritesEveryKindOfLinkOutsideCode) {
    put("Velha.md", "corpo\n");
    // Front matter, aliases, embeds, headings and the .md form are all links to the note, while
    // [[Velhas]] only shares its beginning. A single-backtick span and a fenced block keep the old
    // name; a double-backtick span and a stray backtick do not shield a link. [[Velha.md]] comes
    // back without its extension.
    put("n.md",
        "---\n"
        "rel: \"[[Velha]]\"\n"
        "---\n"
        "[[Velha]] [[Velha|v]] ![[Velha]] ![[Velha#Parte|apelido]] [[Velha.md]]\n"
        "[x](Velha.md) ![i](Velha.md#topo) [[Velhas]]\n"
        "`[[Velha]]` e ``[[Velha]]``\n"
        "um ` solto [[Velha]]\n"
        "```\n"
        "[[Velha]] [x](Velha.md)\n"
        "```\n");
    Vault vault = open();
    const RenameOutcome outcome = rename(vault, "Velha.md", "Nova.md");
    EXPECT_EQ(outcome.updated, 1u);
    EXPECT_THAT(outcome.failures, IsEmpty());
    EXPECT_EQ(read("n.md"),
              "---\n"
              "rel: \"[[Nova]]\"\n"
              "---\n"
              "[[Nova]] [[Nova|v]] ![[Nova]] ![[Nova#Parte|apelido]] [[Nova]]\n"
              "[x](Nova.md) ![i](Nova.md#topo) [[Velhas]]\n"
              "`[[Velha]]` e ``[[Nova]]``\n"
              "um ` solto [[Nova]]\n"
              "```\n"
              "[[Velha]] [x](Velha.md)\n"
              "```\n");
    EXPECT_FALSE(on_disk("Velha.md"));
    EXPECT_EQ(read("Nova.md"), "corpo\n");
    EXPECT_EQ(vault.text("Nova.md"), "corpo\n");
    // The old path has to stop answering, or the vault would hold two documents for one file.
    EXPECT_EQ(vault.text("Velha.md"), std::nullopt);
    EXPECT_TRUE(vault.exists("Nova.md"));
    // The rewritten note is already saved, not left waiting for a flush.
    EXPECT_FALSE(vault.doc("n.md")->dirty);
    EXPECT_THAT(vault.backlinks("Nova.md"),
                ElementsAre(Backlink{"n.md", {0, 0, 0, 0, 0, 0, 1, 1, 2}}));
}

TEST_F(VaultRename, MarkdownLinksGetTheFullVaultPathEscaped) {
    put("a/sub/Velha.md", "");
    // These links are relative to the note's own folder, and rewriting turns them into paths from
    // the vault's root.
    put("a/n.md", "[x](sub/Velha.md) [y](sub/Velha.md#t)\n");
    put("m.md", "[z](a/sub/Velha.md) [[a/sub/Velha]]\n");
    Vault vault = open();
    EXPECT_EQ(rename(vault, "a/sub/Velha.md", "a/sub/Nova Nota (50%).md").updated, 2u);
    // Spaces and parentheses would break a Markdown destination and a bare % would read as an
    // escape, so "(50%)" becomes %2850%25%29. The #t after the path is kept. The wikilink in m.md
    // takes the name unescaped.
    EXPECT_EQ(
        read("a/n.md"),
        "[x](a/sub/Nova%20Nota%20%2850%25%29.md) [y](a/sub/Nova%20Nota%20%2850%25%29.md#t)\n");
    EXPECT_EQ(read("m.md"), "[z](a/sub/Nova%20Nota%20%2850%25%29.md) [[a/sub/Nova Nota (50%)]]\n");
    // Both notes count as backlinks, so the escaped paths decode to the new name again.
    EXPECT_THAT(vault.backlinks("a/sub/Nova Nota (50%).md"),
                ElementsAre(Backlink{"a/n.md", {0, 0}}, Backlink{"m.md", {0, 0}}));
}

TEST_F(VaultRename, MovingIntoAFolderWritesThePathWhereTheBareNameWouldFindAnotherFile) {
    put("Velha.md", "");
    put("outra/Velha.md", "");
    // All three links mean the note at the root. Left alone, [[Velha]] would quietly lead to the
    // other file after the move.
    put("x.md", "[[Velha]] [[/Velha]] [x](Velha.md)\n");
    Vault vault = open();
    // After the move the shorter "outra/Velha.md" would win the bare name.
    EXPECT_EQ(rename(vault, "Velha.md", "arquivo/Velha.md").updated, 1u);
    // The leading slash of [[/Velha]] is not kept; both wikilinks get the same path.
    EXPECT_EQ(read("x.md"), "[[arquivo/Velha]] [[arquivo/Velha]] [x](arquivo/Velha.md)\n");
    EXPECT_TRUE(on_disk("arquivo/Velha.md"));
}

TEST_F(VaultRename, ANoteWhoseOnlyLinkStillResolvesIsNotWritten) {
    put("Velha.md", "");
    // No other file is called Velha, so the bare name finds the note in its new folder too and
    // z.md needs no write.
    put("arquivo/z.md", "[[Velha]]\n");
    put("y.md", "[[Velha]] [x](Velha.md)\n");
    Vault vault = open();
    const RenameOutcome outcome = rename(vault, "Velha.md", "arquivo/Velha.md");
    // Only y.md counts: its Markdown link holds a path and has to change, while the wikilink
    // beside it stays.
    EXPECT_EQ(outcome.updated, 1u);
    EXPECT_EQ(read("arquivo/z.md"), "[[Velha]]\n");
    EXPECT_EQ(read("y.md"), "[[Velha]] [x](arquivo/Velha.md)\n");
}

TEST_F(VaultRename, AFolderMovesWithItsDocumentsAndItsInnerLinks) {
    put("A/x.md", "[y](y.md) [[y]]\n");
    put("A/y.md", "[[x]]\n");
    put("n.md", "[[A/x]] [[y]]\n");
    Vault vault = open();
    // Read before the move and expected unchanged after it, although the move also rewrites a link
    // inside this very note.
    const std::uint64_t gen = vault.gen("A/x.md");
    const RenameOutcome outcome = rename(vault, "A", "B");
    // x.md for its own Markdown link and n.md for [[A/x]]. y.md has just a bare name that still
    // resolves, so it is not counted.
    EXPECT_EQ(outcome.updated, 2u);
    EXPECT_EQ(read("B/x.md"), "[y](B/y.md) [[y]]\n");
    EXPECT_EQ(read("B/y.md"), "[[x]]\n");
    EXPECT_EQ(read("n.md"), "[[B/x]] [[y]]\n");
    EXPECT_EQ(vault.text("B/x.md"), "[y](B/y.md) [[y]]\n");
    EXPECT_EQ(vault.gen("B/x.md"), gen);
    EXPECT_EQ(vault.doc("A/x.md"), nullptr);
    EXPECT_FALSE(vault.exists("A"));
    EXPECT_TRUE(vault.is_dir("B"));
}

// Each cell count read as the Markdown reader reads the table.
std::vector<std::size_t> cell_counts(std::string_view text) {
    std::vector<std::size_t> counts;
    for (const markdown::Table& table : markdown::tables(text)) {
        // The header comes as a row of its own, while the line of dashes does not.
        for (const markdown::Row& row : table.rows) counts.push_back(row.cells.size());
    }
    return counts;
}

TEST_F(VaultRename, LinksWithAnEscapedBarInATableRowFollowARenameAndAFolderMove) {
    put("docs/Permalinks.md", "");
    put("docs/Settings.md", "");
    put("docs/Diagram.png", "");
    // Inside a table a wikilink's bar has to be written \| or it would end the cell; the doubled
    // backslash is C++ spelling for one in the file. Rewriting has to find the link's name in
    // front of that backslash and leave the backslash in place.
    put("indice.md",
        "| Página | Ligação |\n"
        "| --- | --- |\n"
        "| a | [[Permalinks\\|links]] |\n"
        "| b | ![[docs/Diagram.png\\|300]] |\n"
        "| c | [[docs/Settings#Sync\\|sync]] |\n"
        "| d | [[Settings#^bloco\\|bloco]] |\n");
    Vault vault = open();
    EXPECT_EQ(rename(vault, "docs/Permalinks.md", "docs/Links fixos.md").updated, 1u);
    EXPECT_EQ(read("indice.md"),
              "| Página | Ligação |\n"
              "| --- | --- |\n"
              "| a | [[Links fixos\\|links]] |\n"
              "| b | ![[docs/Diagram.png\\|300]] |\n"
              "| c | [[docs/Settings#Sync\\|sync]] |\n"
              "| d | [[Settings#^bloco\\|bloco]] |\n");

    // After the move a shorter path that ends in the same name takes the bare name, so that
    // link gets the new path; the bare "Settings" still finds its moved note and stays.
    put("docz/Links fixos.md", "");
    // The new file was written behind the vault's back; without a rescan the rename would not know
    // that it competes for the bare name.
    ASSERT_TRUE(vault.rescan());
    EXPECT_EQ(rename(vault, "docs", "arquivo/docs").updated, 1u);
    const std::string moved = read("indice.md");
    EXPECT_EQ(moved,
              "| Página | Ligação |\n"
              "| --- | --- |\n"
              "| a | [[arquivo/docs/Links fixos\\|links]] |\n"
              "| b | ![[arquivo/docs/Diagram.png\\|300]] |\n"
              "| c | [[arquivo/docs/Settings#Sync\\|sync]] |\n"
              "| d | [[Settings#^bloco\\|bloco]] |\n");
    // The header and four data rows. A bar that lost its backslash would split its cell and turn a
    // 2 into a 3.
    EXPECT_THAT(cell_counts(moved), ElementsAre(2, 2, 2, 2, 2));
    std::vector<std::optional<std::string>> resolved;
    // The right text is not enough: each link parsed from the rewritten note also has to resolve
    // to the moved file.
    for (const Link& link : vault.doc("indice.md")->meta.links) {
        resolved.push_back(vault.resolve(link.target, "indice.md"));
    }
    EXPECT_THAT(resolved, ElementsAre("arquivo/docs/Links fixos.md", "arquivo/docs/Diagram.png",
                                      "arquivo/docs/Settings.md", "arquivo/docs/Settings.md"));
}

TEST_F(VaultRename, Refusals) {
    put("Notas/a.md", "");
    put("a.md", "");
    put("b.md", "");
    Vault vault = open();
    // Refused at any depth below the folder, although Notas/Sub does not exist.
    EXPECT_EQ(refusal(vault, "Notas", "Notas/Sub"),
              "Uma pasta não pode ser movida para dentro dela mesma.");
    EXPECT_EQ(refusal(vault, "Notas", "Notas/Sub/Mais"),
              "Uma pasta não pode ser movida para dentro dela mesma.");
    // A taken name is refused whether a file or a folder holds it, and whichever of the two is
    // being moved.
    EXPECT_EQ(refusal(vault, "a.md", "b.md"), "Já existe um arquivo com esse nome.");
    EXPECT_EQ(refusal(vault, "a.md", "Notas"), "Já existe um arquivo com esse nome.");
    EXPECT_EQ(refusal(vault, "Notas", "b.md"), "Já existe um arquivo com esse nome.");
    EXPECT_EQ(refusal(vault, "", "x.md"), EMPTY_PATH_MESSAGE);
    EXPECT_EQ(refusal(vault, "a.md", ""), EMPTY_PATH_MESSAGE);
    // The new path goes through the same rules as check_rel, so only the reason inside the longer
    // message is compared.
    EXPECT_THAT(refusal(vault, "a.md", "../fora.md"), HasSubstr("componente . ou .."));
    EXPECT_THAT(refusal(vault, "a.md", "con.md"), HasSubstr("nome reservado pelo Windows"));
    // No refusal above may have moved anything first.
    EXPECT_TRUE(on_disk("a.md"));
    EXPECT_TRUE(on_disk("Notas/a.md"));

    // The target exists here as well, being the note itself, yet the answer is success with
    // nothing done and not the refusal for a taken name.
    const auto same = vault.rename("a.md", "a.md", true);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->updated, 0u);
    EXPECT_THAT(same->failures, IsEmpty());
}

TEST_F(VaultRename, OnlyTheLetterCaseChanges) {
    put("nota.md", "texto\n");
    put("n.md", "[[nota]]\n");
    Vault vault = open();
    // The link's text follows the new spelling, so n.md is rewritten although only one letter's
    // case differs.
    EXPECT_EQ(rename(vault, "nota.md", "Nota.md").updated, 1u);
    EXPECT_EQ(read("Nota.md"), "texto\n");
    EXPECT_EQ(read("n.md"), "[[Nota]]\n");
    EXPECT_EQ(vault.text("Nota.md"), "texto\n");
}

TEST_F(VaultRename, ACaseOnlyRenameNeverReplacesAFileThatAppearedMeanwhile) {
    put("nota.md", "minha\n");
    Vault vault = open();
    // Another program takes the new name between the check and the move.
    bool first = true;
    // Acts once: it puts a foreign file at the new name and reports EEXIST, as if the other
    // program had won the race. Later renames to that name reach the real file system, so a second
    // attempt that overwrites would destroy "de outro".
    platform::set_fault_hook([&](platform::FsOp op, const fs::path& path) {
        if (op != platform::FsOp::Rename || path.filename() != "Nota.md" || !first) {
            return std::optional<platform::OsError>();
        }
        first = false;
        std::ofstream(path) << "de outro\n";
        return std::optional(platform::os_error(EEXIST));
    });
    const auto outcome = vault.rename("nota.md", "Nota.md", true);
    // Cleared before the next ASSERT, which may leave the test: the hook holds a reference to
    // first, a local variable.
    platform::set_fault_hook({});
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), "Não foi possível renomear: " + platform::os_error(EEXIST).message);
    // Both texts survive, each under its own name.
    EXPECT_EQ(read("nota.md"), "minha\n");
    EXPECT_EQ(read("Nota.md"), "de outro\n");
}

// Here names keep their letter case, so "B.md" is free beside "b.md"; where the file system
// ignores case it finds "b.md" under the new name and the rename is refused.
TEST_F(VaultRename, ANameThatDiffersFromAnotherOnlyInCaseIsFreeWhereCaseCounts) {
    put("a.md", "a\n");
    put("b.md", "b\n");
    Vault vault = open();
    // No note links to a.md, so the move succeeds with nothing to update.
    EXPECT_EQ(rename(vault, "a.md", "B.md").updated, 0u);
    EXPECT_EQ(read("B.md"), "a\n");
    EXPECT_EQ(read("b.md"), "b\n");
}

TEST_F(VaultRename, WithoutUpdatingLinksOnlyTheFileAndItsDocumentMove) {
    put("Velha.md", "corpo\n");
    put("n.md", "[[Velha]]\n");
    Vault vault = open();
    // With false the link in n.md is left pointing at the old name, but the document still follows
    // its file.
    const RenameOutcome outcome = rename(vault, "Velha.md", "Nova.md", false);
    EXPECT_EQ(outcome.updated, 0u);
    EXPECT_THAT(outcome.failures, IsEmpty());
    EXPECT_EQ(read("n.md"), "[[Velha]]\n");
    EXPECT_EQ(vault.text("Nova.md"), "corpo\n");
}

TEST_F(VaultRename, NotesThatCannotBeRewrittenAreListedAndTheOthersGoOn) {
    put("Velha.md", "");
    // Makes the bare name unusable after the move: "o/Velha.md" is shorter than "C#/Velha.md" and
    // would win it, so the wikilinks need the full path.
    put("o/Velha.md", "");
    // The byte E9 alone is not valid UTF-8. The note can be searched for links but not edited, and
    // it has to stay the same byte for byte.
    put("a.md", "[[Velha]] caf\xE9\n");
    put("b.md", "[[Velha]] [x](Velha.md)\n");
    put("c.md", "[[Velha]]\n");
    Vault vault = open();
    const RenameOutcome outcome = rename(vault, "Velha.md", "C#/Velha.md");
    // b.md is written for its Markdown link, yet it does not count as updated because it is listed
    // as a failure.
    EXPECT_EQ(outcome.updated, 0u);
    // A # starts the heading part of a wikilink, so the folder C# cannot appear in one; a Markdown
    // link can carry it as %23.
    const std::string wikilink_message =
        "os wikilinks não foram atualizados: \"C#/Velha\" não pode ser escrito num wikilink";
    EXPECT_THAT(outcome.failures,
                ElementsAre(Pair("a.md", "o arquivo não é UTF-8 e não pode ser editado"),
                            Pair("b.md", wikilink_message), Pair("c.md", wikilink_message)));
    EXPECT_EQ(read("a.md"), "[[Velha]] caf\xE9\n");
    // The Markdown link can be written and is; the wikilink is left as it was.
    EXPECT_EQ(read("b.md"), "[[Velha]] [x](C%23/Velha.md)\n");
    EXPECT_EQ(read("c.md"), "[[Velha]]\n");
    EXPECT_TRUE(on_disk("C#/Velha.md"));
}

TEST_F(VaultRename, AFailedSaveIsListedAndTheTextStaysPending) {
    put("Velha.md", "");
    put("a.md", "[[Velha]]\n");
    put("b.md", "[[Velha]]\n");
    Vault vault = open();
    // A save ends by renaming onto the note's name, so this fails just the save of a.md. The move
    // to Nova.md and the save of b.md go through.
    platform::set_fault_hook([](platform::FsOp op, const fs::path& path) {
        const bool hit = op == platform::FsOp::Rename && path.filename() == "a.md";
        return hit ? std::optional(platform::os_error(ENOSPC)) : std::nullopt;
    });
    const RenameOutcome outcome = rename(vault, "Velha.md", "Nova.md");
    platform::set_fault_hook({});
    EXPECT_EQ(outcome.updated, 1u);
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].first, "a.md");
    EXPECT_THAT(outcome.failures[0].second, HasSubstr("o texto continua pendente"));
    // The disk keeps the old link whole while the document already holds the new one and stays
    // dirty, so a later save can still write it.
    EXPECT_EQ(read("a.md"), "[[Velha]]\n");
    EXPECT_EQ(vault.text("a.md"), "[[Nova]]\n");
    EXPECT_TRUE(vault.doc("a.md")->dirty);
    EXPECT_EQ(read("b.md"), "[[Nova]]\n");
}

TEST_F(VaultRename, AFailedMoveChangesNothing) {
    put("Velha.md", "corpo\n");
    put("n.md", "[[Velha]]\n");
    Vault vault = open();
    // Matches the new name, so the move itself fails before the links are touched.
    platform::set_fault_hook([](platform::FsOp op, const fs::path& path) {
        const bool hit = op == platform::FsOp::Rename && path.filename() == "Nova.md";
        return hit ? std::optional(platform::os_error(EACCES)) : std::nullopt;
    });
    const auto outcome = vault.rename("Velha.md", "Nova.md", true);
    platform::set_fault_hook({});
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), "Não foi possível renomear: " + platform::os_error(EACCES).message);
    EXPECT_TRUE(on_disk("Velha.md"));
    EXPECT_EQ(read("n.md"), "[[Velha]]\n");
    // The document also stays under the old path with its text.
    EXPECT_EQ(vault.text("Velha.md"), "corpo\n");
}

TEST_F(VaultRename, UnsavedTextIsWrittenBeforeTheMove) {
    put("Velha.md", "velho\n");
    put("n.md", "");
    Vault vault = open();
    ASSERT_FALSE(vault.set_text("Velha.md", "novo\n"));
    // The link exists only in memory, as n.md is empty on disk; the rename has to find it in the
    // unsaved text.
    ASSERT_FALSE(vault.set_text("n.md", "[[Velha]]\n"));
    EXPECT_EQ(rename(vault, "Velha.md", "Nova.md").updated, 1u);
    // The moved file holds the typed text, so it was not the old content that went to the new
    // name.
    EXPECT_EQ(read("Nova.md"), "novo\n");
    EXPECT_EQ(read("n.md"), "[[Nova]]\n");
    EXPECT_FALSE(vault.has_pending());
}

}  // namespace
}  // namespace vault
