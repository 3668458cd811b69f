/*
 * Checks creating, duplicating and removing files and folders of an open vault, against both the
 * disk and the vault's loaded notes, version and entry table. A typical test lays files out with
 * put, opens the vault, acts, then compares. Files wanted in the vault's table are written before
 * open; a write after it plays another program. Creating and removing give back an empty optional
 * on success and a message on failure, hence the ASSERT_FALSE around calls that should work, while
 * duplicate gives the copy's path or an error. Disk failures come from a fault hook, which the
 * fixture's destructor clears.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vault_fixture.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The desktop trash of this test program, on the same file system as the fixtures (both under
// the temporary folder), so that trashing is a rename as it is for a vault in the home folder.
class TrashHome : public ::testing::Environment {
public:
    // Runs before the first test, so a deletion never reaches the user's real trash; the final 1
    // makes setenv replace a value already set. The process id in the folder name keeps test
    // programs running at the same time apart.
    void SetUp() override {
        home_ = fs::temp_directory_path() / ("vellumark-trash-" + std::to_string(::getpid()));
        fs::create_directories(home_);
        setenv("XDG_DATA_HOME", home_.c_str(), 1);
    }
    // Runs once after the last test, not between tests: names in this trash add up, and a further
    // test that trashes an "a.md" would meet the one left by OtherModesUseTheDesktopTrash.
    void TearDown() override { fs::remove_all(home_); }
    // Trashed items lie under Trash/files in the XDG data folder by the desktop trash convention.
    // `name` is the last component alone, without the item's folders.
    static fs::path trashed(std::string_view name) { return home_ / "Trash/files" / name; }

private:
    static inline fs::path home_;
};
// Initialising this variable registers the environment before main runs the tests. GoogleTest owns
// the object and deletes it, so nothing here may.
const auto* const trash_home = ::testing::AddGlobalTestEnvironment(new TrashHome);

using VaultFiles = VaultFixture;

TEST_F(VaultFiles, CreateFileMakesItsFoldersAndLoadsTheNote) {
    vault::Vault vault = open();
    const std::uint64_t version = vault.version();
    ASSERT_FALSE(vault.create_file("Novo/Sub/Nota.md", "# Nova\n"));
    EXPECT_EQ(read("Novo/Sub/Nota.md"), "# Nova\n");
    EXPECT_TRUE(vault.is_dir("Novo/Sub"));
    EXPECT_EQ(*vault.text("Novo/Sub/Nota.md"), "# Nova\n");
    // Two folders and a note come into being, yet the version moves by one: it counts the
    // operation, not the entries it adds.
    EXPECT_EQ(vault.version(), version + 1);
}

TEST_F(VaultFiles, CreateFileNeverReplacesAnything) {
    put("a.md", "antigo");
    vault::Vault vault = open();
    EXPECT_EQ(vault.create_file("a.md", "novo"),
              "Não foi possível criar o arquivo: " + platform::os_error(EEXIST).message);
    EXPECT_EQ(read("a.md"), "antigo");
    EXPECT_EQ(vault.create_file("", "x"), "Caminho vazio: escolha um arquivo ou pasta do cofre.");
    // This would normalise to "b.md", inside the vault, but the path is refused for its ".."
    // component.
    EXPECT_EQ(vault.create_file("a/../b.md", "x"),
              "Caminho inválido (componente . ou ..): a/../b.md");
}

TEST_F(VaultFiles, AFileWhoseContentsFailIsRemovedAgain) {
    vault::Vault vault = open();
    // Only writes fail, so the file is created first and exists empty when its contents cannot be
    // stored. Returning nullopt lets the other operations go ahead.
    platform::set_fault_hook([](platform::FsOp op, const fs::path&) {
        return op == platform::FsOp::Write ? std::optional(platform::os_error(ENOSPC))
                                           : std::nullopt;
    });
    EXPECT_EQ(vault.create_file("a.md", "x"), platform::os_error(ENOSPC).message);
    EXPECT_FALSE(on_disk("a.md"));
}

TEST_F(VaultFiles, CreateFolderAcceptsAnExistingOne) {
    mkdir("Pasta");
    vault::Vault vault = open();
    EXPECT_FALSE(vault.create_folder("Pasta"));
    EXPECT_FALSE(vault.create_folder("Nova/Funda"));
    EXPECT_TRUE(vault.is_dir("Nova/Funda"));
    EXPECT_EQ(vault.create_folder(""), "Caminho vazio: escolha um arquivo ou pasta do cofre.");
}

TEST_F(VaultFiles, NothingIsCreatedThroughALinkOutOfTheVault) {
    TempDir outside;
    fs::create_directory_symlink(outside.path(), dir / "fora");
    vault::Vault vault = open();
    const std::string refused = "O caminho aponta para fora do cofre (link simbólico ou junção).";
    EXPECT_EQ(vault.create_file("fora/x.md", "x"), refused);
    EXPECT_EQ(vault.create_folder("fora/p"), refused);
    // The link's own name lies inside the vault, yet removing it is refused like writing through
    // it.
    EXPECT_EQ(vault.remove("fora", vault::Exclusao::Permanente), refused);
    EXPECT_TRUE(fs::is_empty(outside.path()));
}

TEST_F(VaultFiles, DuplicateWritesTheNoteFirstAndCopiesBeside) {
    put("Notas/Ideia.md", "antigo");
    vault::Vault vault = open();
    // The edit is in memory while the disk still holds "antigo". A copy taken straight from disk
    // would carry the old text, so both files are compared with the new one below.
    ASSERT_FALSE(vault.set_text("Notas/Ideia.md", "salvo antes"));
    EXPECT_EQ(vault.duplicate("Notas/Ideia.md"), "Notas/Ideia 1.md");
    EXPECT_EQ(read("Notas/Ideia.md"), "salvo antes");
    EXPECT_EQ(read("Notas/Ideia 1.md"), "salvo antes");
    EXPECT_EQ(*vault.text("Notas/Ideia 1.md"), "salvo antes");
    // The number is the first free one: "Ideia 1.md" is taken by the copy above.
    EXPECT_EQ(vault.duplicate("Notas/Ideia.md"), "Notas/Ideia 2.md");
}

TEST_F(VaultFiles, DuplicateNamesTheCopyByItsExtension) {
    put("Foto.PNG", "png");
    put("LICENSE", "texto");
    put("grande.bin", std::string(300 * 1024, 'z'));
    vault::Vault vault = open();
    // Not "Foto.png": beside "Foto.PNG" that would be one file on a case-insensitive disk.
    EXPECT_EQ(vault.duplicate("Foto.PNG"), "Foto 1.png");
    EXPECT_EQ(vault.duplicate("LICENSE"), "LICENSE 1");
    EXPECT_EQ(vault.duplicate("grande.bin"), "grande 1.bin");
    EXPECT_EQ(read("grande 1.bin"), read("grande.bin"));
}

TEST_F(VaultFiles, DuplicateKeepsPermissionBits) {
    put("script.sh", "#!/bin/sh\n");
    // The execute bits matter here: a file created with the usual 0666 mode has none whatever the
    // umask, so the copy must be given its bits from the original.
    fs::permissions(dir / "script.sh", fs::perms(0750));
    vault::Vault vault = open();
    ASSERT_EQ(vault.duplicate("script.sh"), "script 1.sh");
    EXPECT_EQ(platform::stat(dir / "script 1.sh")->permissions, 0750u);
}

TEST_F(VaultFiles, DuplicateTakesTheNextNameWhenOneAppearsMeanwhile) {
    put("a.md", "original");
    vault::Vault vault = open();
    // Another program creates "a 1.md" between the check for a free name and the creation.
    bool raced = false;
    // Called before the real creation. The temporary stream closes at the end of its statement, so
    // the rival file is complete on disk when creation goes ahead, and `raced` keeps this to the
    // first attempt. The stream does not pass through the platform layer, so the hook is not
    // entered again.
    platform::set_fault_hook([&](platform::FsOp op, const fs::path& path) {
        if (op == platform::FsOp::Create && path.filename() == "a 1.md" && !raced) {
            raced = true;
            std::ofstream(path) << "do outro programa";
        }
        return std::optional<platform::OsError>();
    });
    EXPECT_EQ(vault.duplicate("a.md"), "a 2.md");
    EXPECT_EQ(read("a 1.md"), "do outro programa");
    EXPECT_EQ(read("a 2.md"), "original");
}

TEST_F(VaultFiles, AFailedDuplicateLeavesNoPartialCopy) {
    put("a.md", "original");
    vault::Vault vault = open();
    platform::set_fault_hook([](platform::FsOp op, const fs::path&) {
        return op == platform::FsOp::Write ? std::optional(platform::os_error(ENOSPC))
                                           : std::nullopt;
    });
    EXPECT_EQ(vault.duplicate("a.md").error(), platform::os_error(ENOSPC).message);
    EXPECT_FALSE(on_disk("a 1.md"));
}

TEST_F(VaultFiles, OnlyFilesAreDuplicated) {
    put("Pasta/x.md", "x");
    put("alvo.md", "x");
    fs::create_symlink(dir / "alvo.md", dir / "link.md");
    vault::Vault vault = open();
    EXPECT_EQ(vault.duplicate("Pasta").error(), "Só arquivos podem ser duplicados.");
    EXPECT_EQ(vault.duplicate("").error(), "Só arquivos podem ser duplicados.");
    // The link leads to a regular file in the vault and is still refused: the link itself is
    // judged, not its target.
    EXPECT_EQ(vault.duplicate("link.md").error(), "Só arquivos podem ser duplicados.");
    EXPECT_EQ(vault.duplicate("falta.md").error(), platform::os_error(ENOENT).message);
}

TEST_F(VaultFiles, DuplicateStopsWhenTheSaveDidNotEndCleanly) {
    put("a.md", "um");
    put("b.md", "b");
    vault::Vault vault = open();
    ASSERT_FALSE(vault.set_text("a.md", "meu"));
    // Now "a.md" has unsaved text in memory and a newer version on disk. Duplicating the unrelated
    // "b.md" saves pending notes first, meets this conflict and stops before any copy is made.
    put("a.md", "de fora");
    EXPECT_THAT(vault.duplicate("b.md").error(), HasSubstr("Conflito em a.md"));
    EXPECT_FALSE(on_disk("b 1.md"));
}

// The trash keeps the last component alone, dropping "Pasta", and puts the number in front, unlike
// duplicate: rounds 0, 1 and 2 give "Ideia.md", "1 Ideia.md" and "2 Ideia.md".
TEST_F(VaultFiles, DeleteIntoTheVaultTrashNumbersRepeatedNames) {
    vault::Vault vault = open();
    for (int round = 0; round < 3; ++round) {
        ASSERT_FALSE(vault.create_file("Pasta/Ideia.md", std::to_string(round)));
        ASSERT_FALSE(vault.remove("Pasta/Ideia.md", vault::Exclusao::LixeiraDoCofre));
    }
    EXPECT_EQ(read(".trash/Ideia.md"), "0");
    EXPECT_EQ(read(".trash/1 Ideia.md"), "1");
    EXPECT_EQ(read(".trash/2 Ideia.md"), "2");
    EXPECT_FALSE(vault.exists("Pasta/Ideia.md"));
    EXPECT_FALSE(vault.doc("Pasta/Ideia.md"));
    // The folder is on disk, but the vault does not list it among its entries.
    EXPECT_FALSE(vault.exists(".trash"));
}

TEST_F(VaultFiles, TheVaultTrashNeverReplacesADanglingLink) {
    put("Ideia.md", "x");
    mkdir(".trash");
    // An existence check that follows links would call this name free, and a rename would then
    // replace the link. The name counts as taken only if the link itself is looked at.
    fs::create_symlink(dir / "sumiu", dir / ".trash/Ideia.md");
    vault::Vault vault = open();
    ASSERT_FALSE(vault.remove("Ideia.md", vault::Exclusao::LixeiraDoCofre));
    EXPECT_TRUE(fs::is_symlink(dir / ".trash/Ideia.md"));
    EXPECT_EQ(read(".trash/1 Ideia.md"), "x");
}

TEST_F(VaultFiles, AFolderGoesToTheTrashWithItsDocuments) {
    put("Notas/a.md", "a");
    put("Notas/Sub/b.md", "b");
    put("Notas.md", "ao lado");
    put("Notas Velhas/c.md", "c");
    // An empty folder of the same name needs its own case, since a POSIX rename may replace an
    // empty folder without an error.
    mkdir(".trash/Notas");
    vault::Vault vault = open();
    ASSERT_FALSE(vault.set_text("Notas/a.md", "a editado"));
    ASSERT_FALSE(vault.remove("Notas", vault::Exclusao::LixeiraDoCofre));
    EXPECT_EQ(read(".trash/1 Notas/a.md"), "a editado");
    EXPECT_EQ(read(".trash/1 Notas/Sub/b.md"), "b");
    EXPECT_FALSE(vault.doc("Notas/a.md"));
    EXPECT_FALSE(vault.doc("Notas/Sub/b.md"));
    // "Notas.md" and "Notas Velhas/c.md" begin with "Notas" but not with "Notas/", so dropping
    // documents by the bare prefix would lose them.
    EXPECT_TRUE(vault.doc("Notas.md"));
    EXPECT_TRUE(vault.doc("Notas Velhas/c.md"));
}

TEST_F(VaultFiles, DeletingAPathLeavesSimilarNamesAlone) {
    put("Ideia", "sem extensão");
    put("Ideia.md", "nota");
    put("Ideias/x.md", "x");
    vault::Vault vault = open();
    ASSERT_FALSE(vault.remove("Ideia", vault::Exclusao::Permanente));
    EXPECT_FALSE(on_disk("Ideia"));
    EXPECT_TRUE(vault.doc("Ideia.md"));
    EXPECT_TRUE(vault.doc("Ideias/x.md"));
}

TEST_F(VaultFiles, PermanentDeletionRemovesForGoodWithoutFollowingLinks) {
    TempDir outside;
    std::ofstream(outside / "precioso.md") << "fica";
    put("Pasta/a.md", "a");
    // A recursive deletion must remove this link as an entry and not descend into it, or
    // "precioso.md" would go too.
    fs::create_directory_symlink(outside.path(), dir / "Pasta/link");
    put("solto.md", "x");
    vault::Vault vault = open();
    const std::uint64_t version = vault.version();
    ASSERT_FALSE(vault.remove("Pasta", vault::Exclusao::Permanente));
    ASSERT_FALSE(vault.remove("solto.md", vault::Exclusao::Permanente));
    EXPECT_FALSE(on_disk("Pasta"));
    EXPECT_FALSE(on_disk("solto.md"));
    EXPECT_EQ(outside.read("precioso.md"), "fica");
    EXPECT_TRUE(vault.entries().empty());
    EXPECT_TRUE(vault.docs().empty());
    // One step for each of the two removals, however many entries "Pasta" held.
    EXPECT_EQ(vault.version(), version + 2);
}

TEST_F(VaultFiles, AFolderMissingFromTheTableIsAttemptedAsAFile) {
    vault::Vault vault = open();
    // Made after open and with no rescan, so the vault does not know it as a folder. The removal
    // is tried as for a file, and the system's error for that comes back with the folder left in
    // place.
    mkdir("Nova");
    EXPECT_EQ(vault.remove("Nova", vault::Exclusao::Permanente),
              platform::os_error(EISDIR).message);
    EXPECT_TRUE(on_disk("Nova"));
}

TEST_F(VaultFiles, OtherModesUseTheDesktopTrash) {
    put("a.md", "a");
    put("b.md", "b");
    vault::Vault vault = open();
    ASSERT_FALSE(vault.remove("a.md", vault::exclusao_da_preferencia("system")));
    // A word that names no mode falls back to the desktop trash, so a mistyped preference never
    // deletes for good.
    ASSERT_FALSE(vault.remove("b.md", vault::exclusao_da_preferencia("qualquer")));
    EXPECT_FALSE(on_disk("a.md"));
    EXPECT_FALSE(vault.doc("a.md"));
    EXPECT_EQ(TempDir::read_file(TrashHome::trashed("a.md")), "a");
    EXPECT_EQ(TempDir::read_file(TrashHome::trashed("b.md")), "b");
}

// The match is exact: a capital letter or a trailing space already makes the word unknown.
TEST(DeletePreference, NamesTheVaultsTrashOrForGoodElseTheDesktopTrash) {
    const std::vector<std::pair<std::string_view, vault::Exclusao>> cases = {
        {"vault", vault::Exclusao::LixeiraDoCofre},
        {"permanent", vault::Exclusao::Permanente},
        {"system", vault::Exclusao::LixeiraDoSistema},
        {"", vault::Exclusao::LixeiraDoSistema},
        {"Permanent", vault::Exclusao::LixeiraDoSistema},
        {"vault ", vault::Exclusao::LixeiraDoSistema},
    };
    for (const auto& [mode, expected] : cases) {
        EXPECT_EQ(vault::exclusao_da_preferencia(mode), expected) << '"' << mode << '"';
    }
}

TEST_F(VaultFiles, AFailedMoveToTheDesktopTrashIsReported) {
    put("a.md", "a");
    // `this->` is needed because the new variable hides the fixture's method of the same name,
    // even in its own initialiser.
    vault::Services services = this->services();
    services.recycle_bin = [](const fs::path&) -> std::expected<void, std::string> {
        return std::unexpected("sem lixeira neste volume");
    };
    // The fixture's open() builds its own services, so the vault is opened directly to take the
    // replaced one. The variable hides the namespace only as a plain name; `vault::` still finds
    // the namespace.
    auto vault = vault::Vault::open(dir.path(), services);
    ASSERT_TRUE(vault);
    EXPECT_EQ(vault->remove("a.md", vault::Exclusao::LixeiraDoSistema),
              "Não foi possível mover para a lixeira: sem lixeira neste volume");
    EXPECT_TRUE(on_disk("a.md"));
    EXPECT_TRUE(vault->doc("a.md"));
}

TEST_F(VaultFiles, DeleteStopsWhenUnsavedTextConflicts) {
    put("a.md", "um");
    vault::Vault vault = open();
    ASSERT_FALSE(vault.set_text("a.md", "meu"));
    put("a.md", "de fora");
    // Even a permanent deletion saves pending text first, so the conflict stops it with the
    // outside version on disk and the note still loaded.
    EXPECT_THAT(*vault.remove("a.md", vault::Exclusao::Permanente), HasSubstr("Conflito em a.md"));
    EXPECT_EQ(read("a.md"), "de fora");
    EXPECT_TRUE(vault.doc("a.md"));
}

TEST_F(VaultFiles, TheRootIsNeverDeleted) {
    put("a.md", "a");
    vault::Vault vault = open();
    for (const char* mode : {"vault", "permanent", "system"}) {
        EXPECT_EQ(vault.remove("", vault::exclusao_da_preferencia(mode)), "Nada para excluir.");
    }
    EXPECT_TRUE(on_disk("a.md"));
}

}  // namespace
