// A save cut short leaves its temporary behind, a whole copy of the note under a hidden name:
// opening the vault removes those of this program's own pattern that are over an hour old, and
// never any other file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "docstore.h"
#include "vault_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t HOUR = 60 * 60;

class StaleTemporaries : public VaultFixture {
protected:
    // A file at `rel` last written `age` seconds before the fixture's clock.
    void put_aged(std::string_view rel, std::int64_t age) {
        put(rel, "um texto antigo da nota");
        set_age(rel, age);
    }
    // Sets the time of the item at `rel` itself, a link's own time included.
    void set_age(std::string_view rel, std::int64_t age) {
        const timespec time{.tv_sec = fixed_now - age, .tv_nsec = 0};
        const timespec times[2] = {time, time};
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir / rel).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
};

TEST_F(StaleTemporaries, OnlyThisProgramsOldTemporariesGoAtOpening) {
    put("Nota.md", "texto");
    put("Pasta/Sub/Funda.md", "texto");
    mkdir(".vellumark");
    put(".vellumark/workspace.json", "{}");
    struct Case {
        std::string rel;
        std::int64_t age;
        bool removed;
    };
    const std::vector<Case> cases = {
        {".Nota.md.0123456789abcdef.vellumark-tmp", HOUR + 1, true},
        {".Nota.md.00000000000000ff.vellumark-tmp", 30 * 24 * HOUR, true},
        {"Pasta/Sub/.Funda.md.fedcba9876543210.vellumark-tmp", 2 * HOUR, true},
        {".vellumark/.workspace.json.1111111111111111.vellumark-tmp", 2 * HOUR, true},
        // A save that may still be running.
        {".Nota.md.2222222222222222.vellumark-tmp", HOUR - 1, false},
        {".Nota.md.3333333333333333.vellumark-tmp", HOUR, false},
        // Other programs' files, however old.
        {".Nota.md.swp", 2 * HOUR, false},
        {".Nota.md.0123456789ABCDEF.vellumark-tmp", 2 * HOUR, false},
        {".Nota.md.0123456789abcdef.tmp", 2 * HOUR, false},
        {".Nota.md.0123456789abcdef.vellumark-tmp.bak", 2 * HOUR, false},
        {"Nota.md.0123456789abcdef.vellumark-tmp", 2 * HOUR, false},
        {".vellumark/favoritos.json", 2 * HOUR, false},
        // Not looked into: the trash keeps what was put there.
        {".trash/.Velha.md.4444444444444444.vellumark-tmp", 2 * HOUR, false},
    };
    for (const Case& c : cases) put_aged(c.rel, c.age);
    // A folder and a link with the pattern's name are never ours to remove.
    mkdir(".Pasta.md.5555555555555555.vellumark-tmp");
    set_age(".Pasta.md.5555555555555555.vellumark-tmp", 2 * HOUR);
    fs::create_symlink(dir / "Nota.md", dir / ".Nota.md.6666666666666666.vellumark-tmp");
    set_age(".Nota.md.6666666666666666.vellumark-tmp", 2 * HOUR);

    vault::Vault vault = open();
    for (const Case& c : cases) EXPECT_NE(on_disk(c.rel), c.removed) << c.rel;
    EXPECT_TRUE(on_disk(".Pasta.md.5555555555555555.vellumark-tmp"));
    EXPECT_TRUE(on_disk(".Nota.md.6666666666666666.vellumark-tmp"));
    EXPECT_EQ(read("Nota.md"), "texto");
    EXPECT_EQ(read(".vellumark/workspace.json"), "{}");
    EXPECT_TRUE(vault.doc("Nota.md"));
    EXPECT_TRUE(vault.doc("Pasta/Sub/Funda.md"));
}

TEST_F(StaleTemporaries, OnlyTheOpeningRemovesThem) {
    put("Nota.md", "texto");
    vault::Vault vault = open();
    put_aged(".Nota.md.0123456789abcdef.vellumark-tmp", 2 * HOUR);
    put("Nova.md", "outra");
    EXPECT_TRUE(vault.rescan());
    EXPECT_TRUE(on_disk(".Nota.md.0123456789abcdef.vellumark-tmp"));
}

TEST_F(StaleTemporaries, AFolderOutsideTheVaultIsNotLookedInto) {
    TempDir outside;
    outside.write(".Nota.md.0123456789abcdef.vellumark-tmp", "de fora");
    const timespec old{.tv_sec = fixed_now - 2 * HOUR, .tv_nsec = 0};
    const timespec times[2] = {old, old};
    ASSERT_EQ(::utimensat(AT_FDCWD, (outside / ".Nota.md.0123456789abcdef.vellumark-tmp").c_str(),
                          times, 0),
              0);
    fs::create_directory_symlink(outside.path(), dir / "Ligada");
    fs::create_directory_symlink(outside.path(), dir / ".vellumark");
    vault::Vault vault = open();
    EXPECT_TRUE(fs::exists(outside / ".Nota.md.0123456789abcdef.vellumark-tmp"));
}

TEST(TemporaryName, ThisProgramsPatternAndNoOther) {
    struct Case {
        std::string_view name;
        bool ours;
    };
    const std::vector<Case> cases = {
        {".Nota.md.0123456789abcdef.vellumark-tmp", true},
        {".a.0000000000000000.vellumark-tmp", true},
        {"..0000000000000000.vellumark-tmp", false},  // nothing borrowed from a name
        {"Nota.md.0123456789abcdef.vellumark-tmp", false},
        {".Nota.md.0123456789ABCDEF.vellumark-tmp", false},
        {".Nota.md.0123456789abcde.vellumark-tmp", false},
        {".Nota.md.0123456789abcdef0.vellumark-tmp", false},
        {".Nota.md-0123456789abcdef.vellumark-tmp", false},
        {".Nota.md.0123456789abcdef.vellumark-tmp~", false},
        {".Nota.md.0123456789abcdef.tmp", false},
        {".Nota.md.swp", false},
        {"~$Nota.md", false},
        {".vellumark-tmp", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(docstore::is_temporary_name(c.name), c.ours) << c.name;
    }
}

}  // namespace
