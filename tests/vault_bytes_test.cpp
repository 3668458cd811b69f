// What a loaded document keeps of its file's bytes: nothing beside its text while the text is
// those bytes exactly, a copy of its own otherwise, and after an edit the bytes last read or
// written, which a save compares with the disk before it writes.
#include <gtest/gtest.h>

#include <string>

#include "vault_fixture.h"

namespace {

class VaultBytes : public VaultFixture {};

TEST_F(VaultBytes, ATextThatIsItsFileKeepsNoSecondCopy) {
    struct Case {
        const char* name;
        std::string bytes;
        bool apart;
    };
    const Case cases[] = {
        {"plain.md", "# Título\nlinha\n", false}, {"empty.md", "", false},
        {"crlf.md", "um\r\ndois\r\n", true},      {"bom.md", "\xEF\xBB\xBFtexto\n", true},
        {"latin1.md", "ol\xE1\n", true},
    };
    for (const Case& c : cases) put(c.name, c.bytes);
    vault::Vault vault = open();
    for (const Case& c : cases) {
        const vault::Doc* doc = vault.doc(c.name);
        ASSERT_TRUE(doc) << c.name;
        EXPECT_EQ(doc->raw_apart.has_value(), c.apart) << c.name;
        EXPECT_EQ(doc->raw(), c.bytes) << c.name;
    }
}

TEST_F(VaultBytes, AnEditKeepsTheBytesReadAndASaveMakesOneCopyAgain) {
    put("a.md", "um\n");
    vault::Vault vault = open();
    ASSERT_FALSE(vault.set_text("a.md", "um e dois\n"));
    EXPECT_EQ(vault.doc("a.md")->raw(), "um\n") << "the bytes the disk should still hold";
    ASSERT_FALSE(vault.set_text("a.md", "um e três\n"));
    EXPECT_EQ(vault.doc("a.md")->raw(), "um\n");
    ASSERT_FALSE(vault.flush());
    EXPECT_EQ(read("a.md"), "um e três\n");
    EXPECT_FALSE(vault.doc("a.md")->raw_apart) << "saved: the text is the file again";
    EXPECT_EQ(vault.doc("a.md")->raw(), "um e três\n");

    // Written by someone else after that save: the next save keeps their bytes.
    ASSERT_FALSE(vault.set_text("a.md", "meu texto\n"));
    put("a.md", "texto de fora\n");
    EXPECT_TRUE(vault.flush()) << "a conflict is reported";
    EXPECT_EQ(read("a.md"), "texto de fora\n");
}

}  // namespace
