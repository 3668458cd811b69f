// The thin file-system layer under every read and write of notes and settings files.
// Each call maps to one POSIX facility; failures come back as values with a kind the
// callers word their messages by. Tests can inject failures (see `FaultHook`), because
// permission bits cannot make an operation fail for root.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// `NotRegular`: a read opened something that is not a plain file (a folder, a pipe, a socket,
// a device). `Link`: the last component is a link where the call refused links.
enum class ErrorKind { NotFound, Permission, AlreadyExists, NotRegular, Link, Other };

struct OsError {
    ErrorKind kind = ErrorKind::Other;
    int code = 0;         // errno
    std::string message;  // the system's description of `code`
};

OsError os_error(int code);
OsError not_a_file();  // kind `NotRegular`, for a read that met anything but a plain file

// How one family of messages words each kind of error.
struct WordsByKind {
    std::string_view not_found;
    std::string_view permission;
    std::string_view already_exists;  // empty: worded as any other error
    std::string_view not_regular;     // likewise
    std::string_view other;
};
// The words `words` give for the kind of `error`: the one place that maps kinds to sentences.
std::string_view worded(const OsError& error, const WordsByKind& words);

template <class T>
using Result = std::expected<T, OsError>;
using Status = std::expected<void, OsError>;

// Nanoseconds since the Unix epoch.
using FileTime = std::int64_t;

// The longest name one file or folder may have, in bytes (NAME_MAX of the file systems in use).
inline constexpr std::size_t MAX_NAME_BYTES = 255;

enum class FileType { File, Directory, Link, Other };

struct FileInfo {
    FileType type = FileType::Other;
    std::uint64_t size = 0;
    FileTime modified = 0;
    FileTime created = 0;    // birth time where the file system keeps one, else `modified`
    mode_t permissions = 0;  // the read, write and execute bits (mode & 0777)
    uid_t owner = 0;
    // Together, which file this is: two names with the same pair name the same file.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool is_dir() const { return type == FileType::Directory; }
    bool is_link() const { return type == FileType::Link; }
};

struct DirEntry {
    std::string name;
    FileInfo info;  // of the entry itself, links not followed
};

// Whether a link as the last component of a path is opened through or makes the opening fail.
enum class LastLink { Follow, Refuse };

// What a bounded read accepts at the path. `RegularFile` opens without waiting and reads only a
// regular file: a FIFO, a device or a folder fails before any byte is read (EINVAL, EISDIR),
// and so does a file whose size already passes the limit (EFBIG).
enum class Accept { Anything, RegularFile };

// Reads at most `limit` + 1 bytes, so that a caller can tell "exactly at the limit" from "over it".
// Like `File::open_read`, it never blocks and reads nothing but a plain file.
Result<std::string> read_bounded(const std::filesystem::path& path, std::size_t limit,
                                 LastLink last_link = LastLink::Follow,
                                 Accept accept = Accept::Anything);

Result<FileInfo> lstat(const std::filesystem::path& path);  // a link is reported as a link
Result<FileInfo> stat(const std::filesystem::path& path);   // links followed
Result<std::filesystem::path> canonical(const std::filesystem::path& path);  // realpath
// Without "." and "..", sorted by name (bytes); an entry removed while listing is left out.
// With `LastLink::Refuse`, a folder that is a link is not listed (kind `Link`).
Result<std::vector<DirEntry>> list_dir(const std::filesystem::path& path,
                                       LastLink last_link = LastLink::Follow);
// A folder held open after its listing, so that the folders inside it are listed from it:
// without resolving their whole path again, and never through a link put in their place.
class OpenFolder {
public:
    explicit OpenFolder(int fd) : fd_(fd) {}
    OpenFolder(OpenFolder&& other) noexcept;
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    ~OpenFolder();
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

struct KeptListing {
    std::vector<DirEntry> entries;     // as `list_dir` gives them
    std::optional<OpenFolder> folder;  // when it was asked to be kept
};
// Lists the folder `root`/`below` (`below` being "/"-separated names, or empty for `root`
// itself) as `list_dir` does. With `parent`, the folder lies directly inside it and is opened
// from it by its last name, never through a link, and its whole path is not even built (a
// chain of folders thousands deep would make every listing cost its depth); without, the
// path is opened and `last_link` applies to it. With `keep`, the folder stays open in the
// result.
Result<KeptListing> list_dir_keeping(const std::filesystem::path& root, std::string_view below,
                                     const OpenFolder* parent, LastLink last_link, bool keep);

// Opens the folder for listing and closes it at once: whether it could be listed, cheaply.
Status can_list(const std::filesystem::path& path);

// An open file descriptor, closed on destruction.
class File {
public:
    // O_CREAT|O_EXCL|O_CLOEXEC: fails with AlreadyExists when anything has the name.
    static Result<File> create_exclusive(const std::filesystem::path& path, mode_t mode);
    // Never waits (for the writer of a pipe, say) and gives only a plain file: anything else,
    // judged on the opened descriptor so that a swap after a check by name is caught too, is
    // refused with kind `NotRegular`; a refused link gives kind `Link`.
    static Result<File> open_read(const std::filesystem::path& path,
                                  LastLink last_link = LastLink::Follow);
    // Opens without blocking (a FIFO with no writer does not hold the caller) and succeeds only
    // for a regular file whose size is at most `limit`.
    static Result<File> open_regular(const std::filesystem::path& path, LastLink last_link,
                                     std::uint64_t limit);

    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    ~File();

    const FileInfo& info() const { return info_; }  // of the opened file, for reading ones
    Status write_all(std::string_view bytes);
    Result<std::size_t> read_some(char* buffer, std::size_t size);  // 0 at the end
    Status set_permissions(mode_t mode);
    Status sync();   // fsync
    Status close();  // the descriptor is released even when this reports an error

private:
    File(int fd, std::filesystem::path path, FileInfo info = {})
        : fd_(fd), path_(std::move(path)), info_(info) {}
    int fd_ = -1;
    std::filesystem::path path_;
    FileInfo info_;
};

Status sync_dir(const std::filesystem::path& dir);
Status rename_over(const std::filesystem::path& from, const std::filesystem::path& to);
// Never replaces anything at `to` (a dangling link counts as taken). Where the file system
// lacks RENAME_NOREPLACE, files move by link + unlink; folders then fail safe.
Status rename_noreplace(const std::filesystem::path& from, const std::filesystem::path& to);
Status hard_link(const std::filesystem::path& existing, const std::filesystem::path& link);
namespace detail {
// The fallback of `rename_noreplace`: link + unlink for anything but a folder.
Status move_by_link(const std::filesystem::path& from, const std::filesystem::path& to);
}  // namespace detail
Status remove_file(const std::filesystem::path& path);
Status remove_dir(const std::filesystem::path& path);  // empty folders only
// A folder with everything in it, or a single file; links inside are removed, never followed.
Status remove_tree(const std::filesystem::path& path);
Status create_dir(const std::filesystem::path& path);  // one level; AlreadyExists when present
// One level that only this user may enter (mode 0700); a link at the path is never followed.
Status create_private_dir(const std::filesystem::path& path);
Status create_dirs(const std::filesystem::path& path);  // every missing level
Status set_modified(const std::filesystem::path& path, FileTime time);

// Failure injection for tests: the hook is asked before each operation and, when it returns
// an error, the operation fails with it without touching the disk. Renames and links pass the
// hook their destination. File::close is never failed. Calls of the hook never overlap, also
// when operations run on several threads.
enum class FsOp {
    Read,
    Stat,
    Canonical,
    List,
    Create,
    Open,
    Write,
    Sync,
    Rename,
    Link,
    Remove,
    CreateDir,
    SetPermissions,
    SetTime
};
using FaultHook = std::function<std::optional<OsError>(FsOp, const std::filesystem::path&)>;
void set_fault_hook(FaultHook hook);  // an empty hook removes it

}  // namespace platform
