// Notes whose names come close to the longest name a file may have: the temporary of a save and
// the conflict copies borrow from the name, so they give up its end rather than pass the limit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "docstore.h"
#include "platform/fs.h"
#include "platform/unicode.h"
#include "vault_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace uc = platform::unicode;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr std::size_t LIMIT = platform::MAX_NAME_BYTES;

// A note's name of exactly `bytes` bytes ending in ".md": `character` repeated, after as many
// "x" as it takes to reach the length exactly.
std::string name_of(std::size_t bytes, std::string_view character) {
    const std::size_t room = bytes - 3;
    std::string name(room % character.size(), 'x');
    for (std::size_t i = 0; i < room / character.size(); ++i) name += character;
    return name + ".md";
}

struct LongName {
    std::size_t bytes;
    std::string_view character;
};

// One, two and three bytes a character, from the first length whose temporary passed the limit
// to the limit itself.
const std::vector<LongName>& long_names() {
    static const std::vector<LongName> cases = {
        {224, "x"}, {225, "x"},  {255, "x"},  {224, "é"},  {225, "é"},
        {255, "é"}, {224, "中"}, {225, "中"}, {255, "中"},
    };
    return cases;
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) {
        names.push_back(item.path().filename().string());
    }
    return names;
}

class LongNames : public VaultFixture {};

TEST_F(LongNames, EveryNameTheVaultTakesIsSaved) {
    for (const LongName& c : long_names()) {
        const std::string name = name_of(c.bytes, c.character);
        SCOPED_TRACE(name);
        ASSERT_EQ(name.size(), c.bytes);
        put(name, "antes");
        vault::Vault vault = open();
        ASSERT_FALSE(vault.set_text(name, "depois"));
        EXPECT_FALSE(vault.flush());
        EXPECT_EQ(read(name), "depois");
        EXPECT_FALSE(vault.has_pending());
        // Nothing but the note is left in the folder: the temporary was renamed over it.
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{name});
        fs::remove(dir / name);
    }
}

TEST_F(LongNames, EveryNameTheVaultTakesGetsItsConflictCopies) {
    for (const LongName& c : long_names()) {
        const std::string name = name_of(c.bytes, c.character);
        SCOPED_TRACE(name);
        mkdir("Pasta");
        const std::string note = "Pasta/" + name;
        put(note, "antes");
        vault::Vault vault = open();
        // Two conflicts in the same second: the copy, then the numbered one.
        std::vector<std::string> copies;
        for (const std::string_view mine : {"meu", "meu de novo"}) {
            ASSERT_FALSE(vault.set_text(note, std::string(mine)));
            put(note, "de fora " + std::string(mine));
            const vault::Outcome answer = vault.flush();
            ASSERT_TRUE(answer);
            ASSERT_THAT(*answer, StartsWith("Conflito em " + note));
            const std::size_t quote = answer->find("salvo em \"");
            ASSERT_NE(quote, std::string::npos);
            const std::size_t begin = quote + std::string_view("salvo em \"").size();
            const std::string copy = answer->substr(begin, answer->rfind('"') - begin);
            EXPECT_EQ(read(copy), mine);
            EXPECT_TRUE(vault.exists(copy));
            copies.push_back(copy);
        }
        EXPECT_NE(copies[0], copies[1]);
        for (const std::string& copy : copies) {
            const std::string_view copy_name = vault::file_name(copy);
            EXPECT_LE(copy_name.size(), LIMIT) << copy;
            EXPECT_TRUE(uc::is_valid_utf8(copy_name)) << copy;
            EXPECT_TRUE(copy_name.ends_with(".md")) << copy;
            // What the copy keeps of the stem is its start, whole characters only.
            const std::string_view kept = copy_name.substr(0, copy_name.find(" (conflito "));
            EXPECT_TRUE(name.starts_with(kept)) << copy;
            // No more is given up than the limit asks.
            EXPECT_TRUE(kept == vault::stem(name) || copy_name.size() + c.character.size() > LIMIT)
                << copy;
        }
        EXPECT_THAT(copies[1], HasSubstr(") 2.md"));
        fs::remove_all(dir / "Pasta");
    }
}

TEST_F(LongNames, AVanishedNoteWithALongNameGoesToACopy) {
    const std::string name = name_of(LIMIT, "é");
    put(name, "antes");
    vault::Vault vault = open();
    ASSERT_FALSE(vault.set_text(name, "não salvo"));
    fs::remove(dir / name);
    const vault::Outcome answer = vault.flush();
    ASSERT_TRUE(answer);
    EXPECT_THAT(*answer, HasSubstr("foi apagado ou movido fora do Vellumark"));
    const std::vector<std::string> left = names_in(dir.path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_LE(left[0].size(), LIMIT);
    EXPECT_EQ(read(left[0]), "não salvo");
}

// The names themselves, without the disk.

TEST(ConflictCopyName, ShortNamesKeepEverything) {
    const std::string_view time = "2025-03-07 142233";
    EXPECT_EQ(vault::conflict_copy_name("Ideia.md", time, 1),
              "Ideia (conflito 2025-03-07 142233).md");
    EXPECT_EQ(vault::conflict_copy_name("Ideia.md", time, 2),
              "Ideia (conflito 2025-03-07 142233) 2.md");
    EXPECT_EQ(vault::conflict_copy_name(".env", time, 1000),
              ".env (conflito 2025-03-07 142233) 1000");
    EXPECT_EQ(vault::conflict_copy_name("a.tar.GZ", time, 1),
              "a.tar (conflito 2025-03-07 142233).GZ");
}

TEST(ConflictCopyName, LongNamesGiveUpTheEndOfTheStem) {
    const std::string_view time = "2025-03-07 142233";
    struct Case {
        std::string name;
        int number;
    };
    const std::vector<Case> cases = {
        {name_of(LIMIT, "x"), 1},
        {name_of(LIMIT, "x"), 1000},
        {name_of(LIMIT, "é"), 7},
        {name_of(LIMIT, "中"), 1000},
        {name_of(LIMIT, "🙂"), 1},
        {name_of(LIMIT, "🙂"), 999},
        // An extension that leaves the stem no room is cut too, after the stem's first character.
        {"中." + std::string(LIMIT - 4, 'e'), 1},
        {"x." + std::string(LIMIT - 2, 'e'), 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.number));
        const std::string copy = vault::conflict_copy_name(c.name, time, c.number);
        EXPECT_LE(copy.size(), LIMIT);
        EXPECT_GT(copy.size(), LIMIT - 4);  // no more is given up than one character
        EXPECT_TRUE(uc::is_valid_utf8(copy));
        const std::size_t mark = copy.find(" (conflito ");
        ASSERT_NE(mark, std::string::npos);
        EXPECT_GT(mark, 0u);
        EXPECT_TRUE(c.name.starts_with(copy.substr(0, mark)));
    }
}

TEST(ConflictCopyName, NumbersKeepCopiesApart) {
    const std::string name = name_of(LIMIT, "é");
    std::vector<std::string> names;
    for (int number = 1; number <= 1000; ++number) {
        names.push_back(vault::conflict_copy_name(name, "2025-03-07 142233", number));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

TEST(TemporaryName, KeepsWithinTheLimitAtACharacterBoundary) {
    for (const std::string_view character : {"x", "é", "中", "🙂"}) {
        for (const std::size_t bytes :
             {std::size_t{4}, std::size_t{223}, std::size_t{224}, std::size_t{225}, LIMIT}) {
            std::string name;
            while (name.size() + character.size() <= bytes) name += character;
            SCOPED_TRACE(name);
            const std::string temporary = docstore::temporary_name(name, 0xabcULL);
            EXPECT_LE(temporary.size(), LIMIT);
            EXPECT_TRUE(uc::is_valid_utf8(temporary));
            EXPECT_TRUE(temporary.ends_with(".0000000000000abc.vellumark-tmp"));
            const std::string_view kept =
                std::string_view(temporary).substr(1, temporary.size() - 32);
            EXPECT_TRUE(name.starts_with(kept));
            if (name.size() + 32 <= LIMIT) {
                EXPECT_EQ(kept, name);
            }
            EXPECT_TRUE(docstore::is_temporary_name(temporary));
        }
    }
}

TEST(PrefixWithin, NeverCutsACharacter) {
    struct Case {
        std::string_view text;
        std::size_t bytes;
        std::string_view kept;
    };
    const std::vector<Case> cases = {
        {"abc", 5, "abc"},
        {"abc", 2, "ab"},
        {"abc", 0, ""},
        {"aé", 2, "a"},
        {"aé", 3, "aé"},
        {"中文", 5, "中"},
        {"中文", 3, "中"},
        {"中文", 2, ""},
        {"🙂a", 3, ""},
        {"🙂a", 4, "🙂"},
        {"a\x80\x80z", 2, "a\x80"},  // a stray byte stands alone
    };
    for (const Case& c : cases) {
        EXPECT_EQ(uc::prefix_within(c.text, c.bytes), c.kept) << c.text << " " << c.bytes;
    }
}

}  // namespace
