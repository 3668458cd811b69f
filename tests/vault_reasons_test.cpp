// Each outcome names its own cause: a vault folder gone while open is not a link pointing out,
// and a file the rescan could not load keeps the reason the read gave.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vault_fixture.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using Cause = vault::LoadFailure::Cause;

class VaultReasons : public VaultFixture {};

TEST_F(VaultReasons, ASaveAfterTheVaultFolderWentNamesTheFolder) {
    // Deleting and renaming both leave nothing at the root's path, and the vault gives one message
    // for the two.
    for (const bool renamed : {false, true}) {
        SCOPED_TRACE(renamed ? "renamed" : "deleted");
        TempDir home;
        const fs::path root = home / "Cofre";
        fs::create_directories(root / "Pasta");
        std::ofstream(root / "Pasta/Nota.md") << "antes";
        auto opened = vault::Vault::open(root, services());
        ASSERT_TRUE(opened);
        vault::Vault& vault = *opened;
        ASSERT_FALSE(vault.set_text("Pasta/Nota.md", "não salvo"));
        if (renamed) {
            fs::rename(root, home / "Outro nome");
        } else {
            fs::remove_all(root);
        }
        const vault::Outcome answer = vault.flush();
        // flush answers with a message on failure and with nothing on success, so a value here is
        // the expected failure.
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer,
                  "Não foi possível salvar Pasta/Nota.md; o texto continua pendente: A pasta "
                  "do cofre " +
                      root.string() + " não existe mais (foi apagada, movida ou renomeada).");
        // A missing root could pass for a path that leaves the vault; the two causes have to keep
        // separate messages.
        EXPECT_THAT(*answer, Not(HasSubstr("link simbólico")));
        EXPECT_TRUE(vault.has_pending());
        EXPECT_EQ(vault.doc("Pasta/Nota.md")->text, "não salvo");
        // The folder back where it was: the text reaches the note.
        if (renamed) {
            fs::rename(home / "Outro nome", root);
        } else {
            fs::create_directories(root / "Pasta");
            // The content is what the vault loaded at the start, so the disk holds no foreign
            // change when the text is saved.
            std::ofstream(root / "Pasta/Nota.md") << "antes";
        }
        // No new set_text is needed: the text kept from the failed flush is what gets written.
        EXPECT_FALSE(vault.flush());
        EXPECT_EQ(TempDir::read_file(root / "Pasta/Nota.md"), "não salvo");
    }
}

TEST_F(VaultReasons, ALinkOutOfTheVaultStillSaysLink) {
    TempDir outside;
    put("Nota.md", "x");
    // The target folder exists and a.md in it does not, so the refusal has to come from the link
    // on the way.
    fs::create_directory_symlink(outside.path(), dir / "Fora");
    vault::Vault vault = open();
    EXPECT_EQ(vault.abs("Fora/a.md").error(),
              "O caminho aponta para fora do cofre (link simbólico ou junção).");
}

TEST_F(VaultReasons, AFailedLoadKeepsItsReasonUntilTheFileLoads) {
    put("Sem acesso.md", "segredo");
    put("Cano.md", "x");
    put("Erro.md", "x");
    put("Boa.md", "x");
    // Set before open so that the first load already meets the errors. Only Open and Read fail,
    // which leaves the listing intact: the files exist for the vault but get no document.
    platform::set_fault_hook([&](platform::FsOp op, const fs::path& path) {
        // The type is spelled out because the returns of a lambda without a declared type must all
        // agree; a bare nullopt would not compile.
        if (op != platform::FsOp::Open && op != platform::FsOp::Read)
            return std::optional<platform::OsError>();
        const std::string name = path.filename().string();
        if (name == "Sem acesso.md") return std::optional(platform::os_error(EACCES));
        // Cano.md is an ordinary file on disk; this error makes it look like something that is
        // not, with the NotRegular kind and EINVAL expected below.
        if (name == "Cano.md") return std::optional(platform::not_a_file());
        if (name == "Erro.md") return std::optional(platform::os_error(EIO));
        return std::optional<platform::OsError>();
    });
    vault::Vault vault = open();
    struct Case {
        std::string path;
        platform::ErrorKind kind;
        int code;
    };
    const std::vector<Case> cases = {
        {"Sem acesso.md", platform::ErrorKind::Permission, EACCES},
        {"Cano.md", platform::ErrorKind::NotRegular, EINVAL},
        {"Erro.md", platform::ErrorKind::Other, EIO},
    };
    // Being listed and being loaded are separate: exists is true, doc is null, and load_failure
    // carries the kind and code the read returned.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_TRUE(vault.exists(c.path));
        EXPECT_FALSE(vault.doc(c.path));
        const vault::LoadFailure* failure = vault.load_failure(c.path);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->cause, Cause::Unreadable);
        EXPECT_EQ(failure->error.kind, c.kind);
        EXPECT_EQ(failure->error.code, c.code);
    }
    // A file that loaded has no failure on record.
    EXPECT_FALSE(vault.load_failure("Boa.md"));

    platform::set_fault_hook({});
    // Of the two files left, only this one is touched; Cano.md has to load as well, so a retry may
    // not depend on the file having changed.
    touch("Sem acesso.md");
    fs::remove(dir / "Erro.md");
    vault.rescan();
    // A file without a document is read again at every rescan.
    for (const std::string path : {"Sem acesso.md", "Cano.md"}) {
        EXPECT_TRUE(vault.doc(path)) << path;
        EXPECT_FALSE(vault.load_failure(path)) << path;
    }
    // A deleted file takes its recorded failure with it.
    EXPECT_FALSE(vault.load_failure("Erro.md"));
}

TEST_F(VaultReasons, ANameTheVaultRefusesIsRecordedAsSuch) {
    // An ordinary name on Linux but a reserved device name on Windows. The file is listed, yet the
    // recorded cause is the name and not a read error.
    put("aux.md", "x");
    vault::Vault vault = open();
    EXPECT_TRUE(vault.exists("aux.md"));
    ASSERT_TRUE(vault.load_failure("aux.md"));
    EXPECT_EQ(vault.load_failure("aux.md")->cause, Cause::NameRefused);
}

}  // namespace
