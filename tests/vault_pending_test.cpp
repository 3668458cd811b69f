// A text whose own file can no longer be written is moved into a conflict copy on request: the
// copy holds every byte, the document lets go, and nothing else on disk is touched.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "vault_fixture.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class VaultPending : public VaultFixture {
protected:
    // The fixture's fixed stamp makes the name predictable, so a copy can be compared by its exact
    // path. The stem comes without its extension: "Nota" gives "Nota (conflito ...).md".
    static std::string copy_name(std::string_view stem) {
        return std::string(stem) + " (conflito " + std::string(fixed_stamp) + ").md";
    }
};

TEST_F(VaultPending, TheTextOfAFileThatCannotBeWrittenGoesToACopy) {
    TempDir outside;
    std::ofstream(outside / "alvo.md") << "de fora";
    // Each swap makes the note's path unwritable in its own way after the text was typed. The copy
    // is expected beside the note, or at the vault's root when the note's folder is gone too.
    const struct {
        const char* what;
        std::function<void(const fs::path&)> swap;
        std::string copy;
    } cases[] = {
        {"deleted", [](const fs::path& note) { fs::remove(note); }, "Pasta/" + copy_name("Nota")},
        {"its folder deleted", [](const fs::path& note) { fs::remove_all(note.parent_path()); },
         copy_name("Nota")},
        {"a pipe in its place",
         [](const fs::path& note) {
             fs::remove(note);
             // ASSERT leaves only this lambda, which it may do because the lambda returns void.
             ASSERT_EQ(mkfifo(note.c_str(), 0600), 0);
         },
         "Pasta/" + copy_name("Nota")},
        {"a link out of the vault in its place",
         [&](const fs::path& note) {
             fs::remove(note);
             fs::create_symlink(outside / "alvo.md", note);
         },
         "Pasta/" + copy_name("Nota")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the pipe, link or copy of the case before. remove_all deletes a link and not its
        // target, so the file outside survives.
        fs::remove_all(dir / "Pasta");
        put("Pasta/Nota.md", "antes");
        vault::Vault vault = open();
        // An empty answer means no complaint; the new text is so far only in memory.
        ASSERT_FALSE(vault.set_text("Pasta/Nota.md", "não salvo"));
        c.swap(dir / "Pasta/Nota.md");
        (void)vault.rescan();
        ASSERT_TRUE(vault.has_pending()) << "a rescan never drops unsaved text";

        EXPECT_EQ(vault.pending_to_copy("Pasta/Nota.md"), c.copy);
        EXPECT_EQ(read(c.copy), "não salvo");
        EXPECT_FALSE(vault.has_pending());
        EXPECT_TRUE(vault.exists(c.copy)) << "the copy is listed";
        // The path may have no document or a clean one, depending on what now stands there; it may
        // not still hold unsaved text.
        EXPECT_FALSE(vault.doc("Pasta/Nota.md") && vault.doc("Pasta/Nota.md")->dirty);
        // Neither the rescan nor the copy may write through the link.
        EXPECT_EQ(TempDir::read_file(outside / "alvo.md"), "de fora");
        // The stamp is fixed, so cases share copy names and none may leave its copy behind.
        fs::remove(dir / c.copy);
    }
}

TEST_F(VaultPending, AFailedCopyKeepsTheTextPendingAndAnythingElseIsRefused) {
    TempDir home;
    // The vault sits one level below the temporary folder, so the whole root can be deleted while
    // its parent stays.
    const fs::path root = home / "Cofre";
    fs::create_directories(root);
    std::ofstream(root / "Nota.md") << "antes";
    std::ofstream(root / "Limpa.md") << "salva";
    auto opened = vault::Vault::open(root, services());
    ASSERT_TRUE(opened);
    vault::Vault& vault = *opened;
    ASSERT_FALSE(vault.set_text("Nota.md", "não salvo"));

    // A clean note and a path the vault does not know get the same refusal.
    EXPECT_EQ(vault.pending_to_copy("Limpa.md").error(),
              "Limpa.md não tem texto pendente para salvar.");
    EXPECT_EQ(vault.pending_to_copy("Outra.md").error(),
              "Outra.md não tem texto pendente para salvar.");
    // Nota.md and Limpa.md, the two files written above.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2)
        << "no copy was written";

    // Without a root there is no place for a copy, neither beside the note nor at the top.
    fs::remove_all(root);
    (void)vault.rescan();
    const auto failed = vault.pending_to_copy("Nota.md");
    ASSERT_FALSE(failed);
    EXPECT_THAT(failed.error(), HasSubstr("Não foi possível criar a cópia de conflito de Nota.md; "
                                          "o texto continua pendente"));
    // The document outlives both the rescan and the failed copy, so the text can still be saved
    // later.
    ASSERT_TRUE(vault.doc("Nota.md"));
    EXPECT_EQ(vault.doc("Nota.md")->text, "não salvo");
    EXPECT_TRUE(vault.has_pending());
}

}  // namespace
