/*
 * Checks how note files are turned into editable text and back, and how they are replaced on disk
 * without a half-written state. Decoding yields text with plain line feeds plus flags for line
 * ending, byte order mark and valid UTF-8; encoding takes the first two flags back to rebuild the
 * bytes. The write tests run in a fresh temporary folder and use a fault hook that sees each file
 * operation, either to record it or to make it fail. That hook outlives the call that sets it, so
 * it has to be cleared before work that should run undisturbed.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "docstore.h"
#include "platform/fs.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::ErrorKind;
using platform::FsOp;

// ---- Text form

TEST(DocstoreText, Decoding) {
    struct Case {
        std::string bytes, text;
        bool crlf, bom, utf8_ok;
    };
    // The rows fix the edges of decoding. Only the pair "\r\n" becomes a line feed, so a lone "\r"
    // survives and "a\r\r\nb" keeps its first one. One pair is enough to set `crlf`, even in a
    // mixed file. Only the first byte order mark is removed; a second stays as a character. Two of
    // its three bytes are no mark but broken UTF-8, giving one replacement character and `utf8_ok`
    // false.
    const Case cases[] = {
        {"", "", false, false, true},
        {"\xEF\xBB\xBF", "", false, true, true},
        {"\xEF\xBB", "\uFFFD", false, false, false},
        {"\xEF\xBB\xBF# Título\r\n", "# Título\n", true, true, true},
        {"a\r\nb\n", "a\nb\n", true, false, true},
        {"a\rb", "a\rb", false, false, true},
        {"a\r\r\nb", "a\r\nb", true, false, true},
        {"\r\n\r\n", "\n\n", true, false, true},
        {"caf\xE9\r\n", "caf\uFFFD\n", true, false, false},  // a single-byte code page
        {"\xEF\xBB\xBF\xEF\xBB\xBF", "\uFEFF", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const docstore::Decodificado decoded = docstore::decodificar(c.bytes);
        EXPECT_EQ(decoded.text, c.text);
        EXPECT_EQ(decoded.crlf, c.crlf);
        EXPECT_EQ(decoded.bom, c.bom);
        EXPECT_EQ(decoded.utf8_ok, c.utf8_ok);
    }
}

TEST(DocstoreText, Encoding) {
    EXPECT_EQ(docstore::codificar("", false, true), "\xEF\xBB\xBF");
    EXPECT_EQ(docstore::codificar("a\nb\n", true, false), "a\r\nb\r\n");
    // Each line feed gains a "\r" without a look at what precedes it. That is what lets
    // "a\r\r\nb", decoded to "a\r\nb", return to its original bytes.
    EXPECT_EQ(docstore::codificar("a\r\nb", true, false), "a\r\r\nb");
    EXPECT_EQ(docstore::codificar("a\r\nb", false, false), "a\r\nb");
    EXPECT_EQ(docstore::codificar("x\n", true, true), "\xEF\xBB\xBFx\r\n");
}

TEST(DocstoreText, ConsistentFilesRoundTripByteForByte) {
    for (const std::string bytes : {
             "\xEF\xBB\xBF---\r\ntags: [a]\r\n---\r\n# Nota\r\n\r\nLinha com é\r\n",
             "\xEF\xBB\xBFsem fim de linha",
             "a\r\r\nb\r\n",
             "lf\nonly\n",
         }) {
        SCOPED_TRACE(bytes);
        const docstore::Decodificado decoded = docstore::decodificar(bytes);
        EXPECT_EQ(docstore::codificar(decoded.text, decoded.crlf, decoded.bom), bytes);
    }
    // Mixed endings are the exception to the round trip: one flag covers the whole file, so the
    // bare line feed between b and c comes back as "\r\n".
    const docstore::Decodificado mixed = docstore::decodificar("a\r\nb\nc");
    EXPECT_EQ(docstore::codificar(mixed.text, mixed.crlf, mixed.bom), "a\r\nb\r\nc");
}

// ---- Atomic writes

class AtomicWrite : public ::testing::Test {
protected:
    // Runs even when an ASSERT leaves the test early, and before `dir` is destroyed. Hooks here
    // capture locals of the test by reference, so none may stay installed once the body has ended.
    void TearDown() override { platform::set_fault_hook({}); }

    // Lists hidden names too, so a leftover temporary shows up. Sorting is needed because
    // directory iteration has no defined order.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    // Makes one kind of operation fail with EIO and lets the others through, since nullopt means
    // no fault. The kind is captured by value, as the hook runs after this method has returned.
    void fail(FsOp failing) {
        platform::set_fault_hook([failing](FsOp op, const fs::path&) {
            return op == failing ? std::optional(platform::os_error(EIO)) : std::nullopt;
        });
    }

    TempDir dir;
};

TEST_F(AtomicWrite, ReplacesTheTargetWithExactlyTheBytes) {
    // The old content is longer than the new, so overwriting in place without truncation would
    // leave a visible tail.
    dir.write("Nota.md", "antigo e mais longo");
    ASSERT_TRUE(docstore::atomic_write(dir / "Nota.md", "novo"));
    EXPECT_EQ(dir.read("Nota.md"), "novo");
    ASSERT_TRUE(docstore::atomic_write(dir / "Nova.md", ""));
    EXPECT_EQ(names(), (std::vector<std::string>{"Nota.md", "Nova.md"}));
}

TEST_F(AtomicWrite, TemporaryIsHiddenBesideTheTarget) {
    std::vector<fs::path> created;
    platform::set_fault_hook(
        [&](FsOp op, const fs::path& path) -> std::optional<platform::OsError> {
            if (op == FsOp::Create) created.push_back(path);
            return std::nullopt;
        });
    ASSERT_TRUE(docstore::atomic_write(dir / "Nota.md", "x"));
    // A fixed draw makes the name predictable: 0x1f is padded to sixteen hex digits,
    // 000000000000001f. The call before it uses the default source, so only the pattern of its
    // name can be checked.
    ASSERT_TRUE(docstore::atomic_write(dir / "Nota.md", "y", [] { return 0x1fULL; }));
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0].parent_path(), dir.path());
    EXPECT_TRUE(std::regex_match(created[0].filename().string(),
                                 std::regex(R"(\.Nota\.md\.[0-9a-f]{16}\.vellumark-tmp)")));
    EXPECT_EQ(created[1], dir / ".Nota.md.000000000000001f.vellumark-tmp");
    EXPECT_EQ(names(), std::vector<std::string>{"Nota.md"});
}

TEST_F(AtomicWrite, NameClashesTryAgainUpToSixteenTimes) {
    std::uint64_t next = 0;
    auto counting = [&next] { return next++; };
    // Names 0 to 14 are taken, so draws 0 to 14 clash and the sixteenth, value 15, succeeds and
    // leaves `next` at 16.
    for (std::uint64_t taken = 0; taken < 15; ++taken) {
        dir.write(docstore::temporary_name("a.md", taken), "alheio");
    }
    ASSERT_TRUE(docstore::atomic_write(dir / "a.md", "meu", counting));
    EXPECT_EQ(next, 16u);
    EXPECT_EQ(dir.read("a.md"), "meu");
    EXPECT_EQ(dir.read(docstore::temporary_name("a.md", 0)), "alheio");

    next = 0;
    // Taking name 15 as well uses up all sixteen attempts, and the call gives up without creating
    // the target.
    dir.write(docstore::temporary_name("b.md", 15), "alheio");
    for (std::uint64_t taken = 0; taken < 15; ++taken) {
        dir.write(docstore::temporary_name("b.md", taken), "alheio");
    }
    const platform::Status clash = docstore::atomic_write(dir / "b.md", "meu", counting);
    EXPECT_EQ(next, 16u);
    ASSERT_FALSE(clash);
    EXPECT_EQ(clash.error().kind, ErrorKind::AlreadyExists);
    EXPECT_EQ(clash.error().message, "não foi possível criar o temporário");
    EXPECT_FALSE(fs::exists(dir / "b.md"));
}

TEST_F(AtomicWrite, OtherCreationErrorsAreReturnedAtOnce) {
    int draws = 0;
    fail(FsOp::Create);
    const platform::Status failed =
        docstore::atomic_write(dir / "a.md", "x", [&draws] { return ++draws; });
    // Only a name clash is worth another draw; an I/O error ends the call after the first one.
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(failed.error().code, EIO);

    platform::set_fault_hook({});
    const platform::Status missing = docstore::atomic_write(dir / "sem/pasta.md", "x");
    EXPECT_EQ(missing.error().kind, ErrorKind::NotFound);
    EXPECT_TRUE(names().empty());
}

TEST_F(AtomicWrite, FailedStepLeavesTargetAndNoTemporary) {
    for (FsOp failing : {FsOp::SetPermissions, FsOp::Write, FsOp::Sync, FsOp::Rename}) {
        SCOPED_TRACE(static_cast<int>(failing));
        dir.write("Nota.md", "anterior");
        fail(failing);
        const platform::Status failed = docstore::atomic_write(dir / "Nota.md", "novo");
        // Cleared inside the loop, because TearDown runs only once and the next round must write
        // its starting file without a fault.
        platform::set_fault_hook({});
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().code, EIO);
        EXPECT_EQ(dir.read("Nota.md"), "anterior");
        EXPECT_EQ(names(), std::vector<std::string>{"Nota.md"});
    }
}

TEST_F(AtomicWrite, ReplacedFileKeepsItsPermissionsFromTheStart) {
    const fs::path note = dir.write("Privada.md", "segredo");
    ::chmod(note.c_str(), 0640);
    std::vector<mode_t> while_writing;
    platform::set_fault_hook(
        [&](FsOp op, const fs::path& path) -> std::optional<platform::OsError> {
            // Reads the mode at the moment of writing, which shows that the bytes are never
            // exposed under wider permissions than the 0640 of the file being replaced.
            if (op == FsOp::Write) while_writing.push_back(platform::lstat(path)->permissions);
            return std::nullopt;
        });
    ASSERT_TRUE(docstore::atomic_write(note, "segredo novo"));
    EXPECT_EQ(while_writing, std::vector<mode_t>{0640});
    EXPECT_EQ(platform::lstat(note)->permissions, 0640u);

    // The umask belongs to the whole process, so it is pinned for this call and then restored. A
    // new file has no mode to inherit and gets 0666 without the 022 bits, which is 0644.
    const mode_t previous = ::umask(022);
    ASSERT_TRUE(docstore::atomic_write(dir / "Nova.md", "x"));
    ::umask(previous);
    EXPECT_EQ(platform::lstat(dir / "Nova.md")->permissions, 0644u);
}

}  // namespace
