/*
 * Runs the platform layer's text, clock and file functions against known answers and a real
 * temporary folder. The Unicode tests mostly walk tables of cases, with a trace naming the one
 * that fails, and compare several functions on the same bytes so that they must agree. The file
 * tests share a fixture that gives each test its own folder and clears the fault hook afterwards.
 * They check the error returned and then what is left on disk, since a refused operation must
 * change nothing. The time zone and the fault hook are state of the whole process, so both are put
 * back after use.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/unicode.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace uc = platform::unicode;
using platform::ErrorKind;

// ---- Unicode

TEST(Unicode, CharacterProperties) {
    struct Case {
        char32_t c;
        bool white_space, alphabetic, numeric;
    };
    // The rows sit where the properties part or overlap: the zero width space U+200B is no white
    // space, the Roman numeral twelve is both alphabetic and numeric, and ½ is numeric without
    // being a digit.
    const Case cases[] = {
        {U' ', true, false, false},       {U'\u0085', true, false, false},
        {U'\u00A0', true, false, false},  {U'\u3000', true, false, false},
        {U'\u200B', false, false, false}, {U'a', false, true, false},
        {U'é', false, true, false},       {U'中', false, true, false},
        {U'7', false, false, true},       {U'\u0663', false, false, true},  // Arabic-Indic three
        {U'Ⅻ', false, true, true},        {U'½', false, false, true},
        {U'_', false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.c));
        EXPECT_EQ(uc::is_white_space(c.c), c.white_space);
        EXPECT_EQ(uc::is_alphabetic(c.c), c.alphabetic);
        EXPECT_EQ(uc::is_numeric(c.c), c.numeric);
    }
}

TEST(Unicode, FullCaseMappings) {
    EXPECT_EQ(uc::to_lower("ÁGUA Ção"), "água ção");
    // A full mapping can change the number of characters: ß becomes two letters, and the dotted
    // capital İ becomes i with a combining dot.
    EXPECT_EQ(uc::to_upper("straße"), "STRASSE");
    EXPECT_EQ(uc::to_lower("İ"), "i\u0307");  // the same in every locale, Turkish or not
    // Case mapping also repairs its input: the stray byte comes out as the replacement character.
    EXPECT_EQ(uc::to_lower("A\xFF"), "a\uFFFD");
    EXPECT_EQ(uc::simple_lower(U'Ä'), U'ä');
}

// The example of the Unicode standard for maximal subparts, and the cases at the edges of
// the ranges of valid second bytes.
TEST(Unicode, InvalidSequencesBecomeOneReplacementPerMaximalSubpart) {
    struct Case {
        std::string bytes, decoded;
    };
    // In the first row F1 80 80, E1 80 and C2 are each the start of a sequence cut short, so each
    // gives one replacement; the later 80 and BF continue nothing and give one apiece. Its literal
    // is in pieces because a hex escape would swallow the letters b, c and d. After E0 the second
    // byte must be A0 or more, so E0 80 80 falls apart into three.
    const Case cases[] = {
        {"a\xF1\x80\x80\xE1\x80\xC2"
         "b\x80"
         "c\x80\xBF"
         "d",
         "a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
        {"\xE0\x80\x80", "\uFFFD\uFFFD\uFFFD"},            // overlong
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // surrogate
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xC0\xAF", "\uFFFD\uFFFD"},
        {"\xF0\x9F\x98", "\uFFFD"},  // truncated at the end
        {"\xEF\xBB", "\uFFFD"},
        {"ok é 😀", "ok é 😀"},
        {"sixteen ascii ok\xFF", "sixteen ascii ok\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(uc::decode_lossy(c.bytes), c.decoded);
        // Valid text decodes to itself and invalid text gains a replacement, so comparing the two
        // columns gives the expected validity without a third one.
        EXPECT_EQ(uc::is_valid_utf8(c.bytes), c.bytes == c.decoded);
        EXPECT_EQ(uc::count_chars(c.bytes), uc::count_chars(c.decoded));

        // The boundaries found going forward must be those found going back. For F0 9F 98 both
        // lists are 0 and 3: a cut sequence is stepped over whole from either side. The assignment
        // inside each call moves the position and records it at once.
        std::vector<std::size_t> forward{0}, backward{c.bytes.size()};
        for (std::size_t at = 0; at < c.bytes.size();)
            forward.push_back(at = uc::next_boundary(c.bytes, at));
        for (std::size_t at = c.bytes.size(); at > 0;)
            backward.insert(backward.begin(), at = uc::previous_boundary(c.bytes, at));
        EXPECT_EQ(forward, backward);
    }
}

TEST(Unicode, DecodeAndEncodeCharacters) {
    // The a takes byte 0, € bytes 1 to 3 and the emoji bytes 4 to 7, so offset 2 falls inside €
    // and does not decode.
    const std::string text = "a€😀";
    EXPECT_EQ(uc::decode_at(text, 1).value, U'€');
    EXPECT_EQ(uc::decode_at(text, 1).length, 3);
    EXPECT_EQ(uc::decode_at(text, 4).value, U'😀');
    EXPECT_FALSE(uc::decode_at(text, 2).valid);
    std::string out;
    // 0xD800 is a surrogate, which UTF-8 cannot encode, so the replacement character is appended
    // in its place.
    for (char32_t c : {U'a', U'€', U'😀', char32_t{0xD800}}) uc::append_utf8(out, c);
    EXPECT_EQ(out, "a€😀\uFFFD");
}

TEST(Unicode, TrimRemovesUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(uc::trim("\u3000 \tNota  final\u00A0\n"), "Nota  final");
    // U+200B is not white space in the property table above either, so it stays at both ends.
    EXPECT_EQ(uc::trim("\u200Bx\u200B"), "\u200Bx\u200B");
    EXPECT_EQ(uc::trim(" \u2003 "), "");
}

// ---- Clock and randomness

TEST(Clock, FormatsLocalTime) {
    const char* saved = std::getenv("TZ");
    // The value is copied because setenv may overwrite or free the text that getenv pointed to.
    const std::string previous = saved ? saved : "";
    setenv("TZ", "UTC", 1);
    tzset();
    // 86,400 seconds are one day and 3,723 are 1 hour, 2 minutes and 3 seconds, hence 01:02:03 on
    // 2 January.
    EXPECT_EQ(platform::format_local_time(86'400 + 3'723, "%Y-%m-%d %H%M%S"), "1970-01-02 010203");
    EXPECT_EQ(platform::format_local_time(0, "%Y%m%d-%H%M%S"), "19700101-000000");
    // An empty TZ is not the same as none: it selects UTC, so a variable that was absent is
    // removed again.
    if (saved)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(Clock, RandomNumbersDiffer) {
    EXPECT_NE(platform::random_u64(), platform::random_u64());
}

// ---- Files

class Files : public ::testing::Test {
protected:
    // The hook may hold references to a test's locals and would fail operations in later tests.
    // TearDown runs even when an ASSERT left the test early.
    void TearDown() override { platform::set_fault_hook({}); }
    TempDir dir;
};

TEST_F(Files, BoundedReadStopsOneByteAfterTheLimit) {
    const fs::path file = dir.write("n.md", std::string(100, 'x'));
    // The extra byte lets a caller tell a file that just fits from one that is too long: for 100
    // bytes, a limit of 100 gives 100, while a limit of 99 also gives 100, one more than asked.
    EXPECT_EQ(platform::read_bounded(file, 100)->size(), 100u);
    EXPECT_EQ(platform::read_bounded(file, 99)->size(), 100u);
    EXPECT_EQ(platform::read_bounded(file, 10)->size(), 11u);
    EXPECT_EQ(platform::read_bounded(file, 0)->size(), 1u);
    EXPECT_EQ(platform::read_bounded(dir / "absent", 10).error().kind, ErrorKind::NotFound);
}

TEST_F(Files, ARegularFileReadRefusesWhatIsNoRegularFileBeforeReading) {
    const fs::path file = dir.write("a.png", std::string(100, 'x'));
    using platform::Accept;
    using platform::LastLink;
    EXPECT_EQ(platform::read_bounded(file, 100, LastLink::Refuse, Accept::RegularFile)->size(),
              100u);
    fs::resize_file(dir.write("big.png", ""), 300ull << 20);   // sparse: nothing is written
    ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0600), 0);  // no writer: a blocking read waits
    fs::create_symlink("/dev/zero", dir / "zero.png");
    fs::create_directory(dir / "folder.png");
    struct Case {
        const char* name;
        LastLink last_link;
        int error;
    };
    // The sparse file has 300 MiB against a limit of 256 MiB: with `Accept::RegularFile` that is
    // an error, not a cut-off read. The link to the device fails as a link when refused, and as no
    // regular file when followed.
    const Case cases[] = {
        {"big.png", LastLink::Refuse, EFBIG},     {"fifo.png", LastLink::Refuse, EINVAL},
        {"zero.png", LastLink::Refuse, ELOOP},    {"zero.png", LastLink::Follow, EINVAL},
        {"folder.png", LastLink::Refuse, EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read =
            platform::read_bounded(dir / c.name, 256u << 20, c.last_link, Accept::RegularFile);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().code, c.error);
    }
}

TEST_F(Files, ErrorKindsFollowTheSystemError) {
    EXPECT_EQ(platform::os_error(ENOENT).kind, ErrorKind::NotFound);
    // A path that goes through a plain file names nothing, so ENOTDIR counts as not found; listing
    // a file as a folder gives the same kind below.
    EXPECT_EQ(platform::os_error(ENOTDIR).kind, ErrorKind::NotFound);
    EXPECT_EQ(platform::os_error(EACCES).kind, ErrorKind::Permission);
    EXPECT_EQ(platform::os_error(EPERM).kind, ErrorKind::Permission);
    EXPECT_EQ(platform::os_error(EEXIST).kind, ErrorKind::AlreadyExists);
    EXPECT_EQ(platform::os_error(EIO).kind, ErrorKind::Other);
    EXPECT_EQ(platform::os_error(ENOENT).code, ENOENT);
    EXPECT_FALSE(platform::os_error(ENOENT).message.empty());
}

TEST_F(Files, ExclusiveCreateRefusesAnyExistingName) {
    auto file = platform::File::create_exclusive(dir / "a", 0600);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write_all("conteúdo"));
    ASSERT_TRUE(file->sync());
    ASSERT_TRUE(file->close());
    EXPECT_EQ(dir.read("a"), "conteúdo");
    EXPECT_EQ(platform::lstat(dir / "a")->permissions, 0600u);

    // A dangling link takes its name although nothing exists behind it. A create that followed it
    // would make `nowhere`, which is checked after the loop.
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    for (const char* taken : {"a", "dangling"}) {
        SCOPED_TRACE(taken);
        EXPECT_EQ(platform::File::create_exclusive(dir / taken, 0600).error().kind,
                  ErrorKind::AlreadyExists);
    }
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST_F(Files, RenameNoReplaceNeverReplaces) {
    dir.write("from", "new");
    dir.write("taken", "old");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    for (const char* taken : {"taken", "dangling"}) {
        SCOPED_TRACE(taken);
        EXPECT_EQ(platform::rename_noreplace(dir / "from", dir / taken).error().kind,
                  ErrorKind::AlreadyExists);
        // Both ways of moving are tried on the same names, which works because a refused move
        // leaves `from` in place for the next try.
        EXPECT_EQ(platform::detail::move_by_link(dir / "from", dir / taken).error().kind,
                  ErrorKind::AlreadyExists);
    }
    EXPECT_EQ(dir.read("taken"), "old");
    EXPECT_EQ(dir.read("from"), "new");

    ASSERT_TRUE(platform::rename_noreplace(dir / "from", dir / "moved"));
    ASSERT_TRUE(platform::detail::move_by_link(dir / "moved", dir / "again"));
    EXPECT_FALSE(fs::exists(dir / "from"));
    EXPECT_FALSE(fs::exists(dir / "moved"));
    EXPECT_EQ(dir.read("again"), "new");

    ASSERT_TRUE(platform::create_dir(dir / "folder"));
    // Linux allows no hard link to a folder, so moving by link fails on one and must leave it
    // where it was; the rename takes it.
    EXPECT_FALSE(platform::detail::move_by_link(dir / "folder", dir / "other"));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_FALSE(fs::exists(dir / "other"));
    ASSERT_TRUE(platform::rename_noreplace(dir / "folder", dir / "other"));
    EXPECT_TRUE(fs::is_directory(dir / "other"));
}

TEST_F(Files, RenameOverReplacesAndLinksShareContent) {
    dir.write("a", "new");
    dir.write("b", "old");
    ASSERT_TRUE(platform::rename_over(dir / "a", dir / "b"));
    EXPECT_EQ(dir.read("b"), "new");
    EXPECT_FALSE(fs::exists(dir / "a"));

    ASSERT_TRUE(platform::hard_link(dir / "b", dir / "c"));
    EXPECT_EQ(fs::hard_link_count(dir / "b"), 2u);
    EXPECT_EQ(platform::hard_link(dir / "b", dir / "c").error().kind, ErrorKind::AlreadyExists);
    ASSERT_TRUE(platform::sync_dir(dir.path()));
}

TEST_F(Files, ListingReportsEntriesWithoutFollowingLinks) {
    dir.write("b.md", "12345");
    ASSERT_TRUE(platform::create_dir(dir / "a"));
    fs::create_symlink(dir / "b.md", dir / "c");
    // The time is in nanoseconds, 1,500,000,000 seconds and 123,456,789 more, so the exact
    // comparison below needs a file system that stores them all.
    ASSERT_TRUE(platform::set_modified(dir / "b.md", 1'500'000'000'123'456'789));

    auto entries = platform::list_dir(dir.path());
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3u);
    // The entries are expected by name, though b.md was made before a; the system itself promises
    // no order.
    EXPECT_EQ((*entries)[0].name, "a");
    EXPECT_TRUE((*entries)[0].info.is_dir());
    EXPECT_EQ((*entries)[1].name, "b.md");
    EXPECT_EQ((*entries)[1].info.type, platform::FileType::File);
    EXPECT_EQ((*entries)[1].info.size, 5u);
    EXPECT_EQ((*entries)[1].info.modified, 1'500'000'000'123'456'789);
    EXPECT_NE((*entries)[1].info.created, 0);
    EXPECT_TRUE((*entries)[2].info.is_link());

    EXPECT_TRUE(platform::lstat(dir / "c")->is_link());
    EXPECT_EQ(platform::stat(dir / "c")->size, 5u);
    EXPECT_EQ(*platform::canonical(dir / "c"), *platform::canonical(dir / "b.md"));
    EXPECT_EQ(platform::canonical(dir / "absent").error().kind, ErrorKind::NotFound);
    EXPECT_EQ(platform::list_dir(dir / "b.md").error().kind, ErrorKind::NotFound);
}

TEST_F(Files, FoldersAreCreatedAndRemoved) {
    ASSERT_TRUE(platform::create_dirs(dir / "x/y/z"));
    // Creating the whole path again succeeds, whereas `create_dir` on an existing folder is an
    // error.
    ASSERT_TRUE(platform::create_dirs(dir / "x/y/z"));
    EXPECT_EQ(platform::create_dir(dir / "x").error().kind, ErrorKind::AlreadyExists);
    dir.write("x/file", "");
    EXPECT_FALSE(platform::create_dirs(dir / "x/file/sub"));
    EXPECT_FALSE(platform::remove_dir(dir / "x/y"));  // not empty
    ASSERT_TRUE(platform::remove_dir(dir / "x/y/z"));
    ASSERT_TRUE(platform::remove_file(dir / "x/file"));
    EXPECT_EQ(platform::remove_file(dir / "x/file").error().kind, ErrorKind::NotFound);
}

TEST_F(Files, FaultHookFailsTheChosenOperationWithoutTouchingTheDisk) {
    dir.write("a", "keep");
    std::vector<platform::FsOp> asked;
    // The hook is asked with the operation and its path: an error returned becomes the operation's
    // result, and an empty optional lets it go on, as the bounded read shows.
    platform::set_fault_hook(
        [&](platform::FsOp op, const fs::path&) -> std::optional<platform::OsError> {
            asked.push_back(op);
            if (op == platform::FsOp::Rename || op == platform::FsOp::Create)
                return platform::os_error(EACCES);
            return std::nullopt;
        });
    EXPECT_EQ(platform::rename_over(dir / "a", dir / "b").error().kind, ErrorKind::Permission);
    EXPECT_EQ(platform::File::create_exclusive(dir / "c", 0600).error().kind,
              ErrorKind::Permission);
    EXPECT_EQ(*platform::read_bounded(dir / "a", 10), "keep");
    EXPECT_EQ(asked.front(), platform::FsOp::Rename);
    EXPECT_TRUE(fs::exists(dir / "a"));
    EXPECT_FALSE(fs::exists(dir / "b"));
    EXPECT_FALSE(fs::exists(dir / "c"));

    platform::set_fault_hook({});
    // The same rename now succeeds, so its earlier failure came from the hook and not from the
    // files.
    EXPECT_TRUE(platform::rename_over(dir / "a", dir / "b"));
}

}  // namespace
