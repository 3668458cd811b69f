/*
 * Wraps POSIX file calls so that each failure comes back as an `OsError` value instead of an
 * exception or a bare errno. Operations first ask the installed fault hook through `injected`,
 * then make the system call, and turn errno into a kind and a message through `last_error` or
 * `check`. Opening goes mostly through `open_fd`, and metadata through `statx_at`, whether by path
 * or on an open descriptor. Descriptors are owned by `File`, `OpenFolder` or a `DIR` handle, or
 * closed by hand where they live only briefly. The hook and its lock are the only state shared
 * between calls.
 */
#include "platform/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Operations may run on several threads at once (a walk lists folders in parallel), so the
// hook is called under a lock: a test's hook keeps its state without locking it itself. The
// lock is recursive because a hook may itself touch files through this layer.
struct InstalledHook {
    std::recursive_mutex mutex;
    FaultHook hook;
    std::atomic<bool> present = false;  // read without the lock on every operation
};

// A function-local static is initialised once even when several threads arrive together, and
// exists before its first use from another file's static initialisation.
InstalledHook& fault_hook() {
    static InstalledHook installed;
    return installed;
}

// Gives the error the hook wants for this operation, or nothing. Without a hook the cost is one
// atomic load. The hook is tested again under the lock because it may have been removed after
// `present` was read.
std::optional<OsError> injected(FsOp op, const fs::path& path) {
    InstalledHook& installed = fault_hook();
    if (!installed.present.load(std::memory_order_acquire)) return std::nullopt;
    std::lock_guard lock(installed.mutex);
    if (!installed.hook) return std::nullopt;
    return installed.hook(op, path);
}

// Must be called straight after the failed call: any library or system call in between may
// overwrite errno.
std::unexpected<OsError> last_error() {
    return std::unexpected(os_error(errno));
}

FileType type_of(mode_t mode) {
    if (S_ISREG(mode)) return FileType::File;
    if (S_ISDIR(mode)) return FileType::Directory;
    if (S_ISLNK(mode)) return FileType::Link;
    return FileType::Other;
}

// The kernel keeps the nanosecond part positive also before 1970, so -1 s and 999,999,999 ns give
// -1. `set_modified` does the reverse split.
FileTime nanoseconds(const struct statx_timestamp& t) {
    return static_cast<FileTime>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

FileInfo info_of(const struct statx& sx) {
    FileInfo info;
    info.type = type_of(sx.stx_mode);
    info.size = sx.stx_size;
    info.modified = nanoseconds(sx.stx_mtime);
    // The mask tells which fields the file system really filled in; without a birth time the
    // modification time stands in, so `created` is never left at zero for lack of one.
    info.created = (sx.stx_mask & STATX_BTIME) ? nanoseconds(sx.stx_btime) : info.modified;
    info.permissions = sx.stx_mode & 0777;
    info.owner = sx.stx_uid;
    info.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    info.inode = sx.stx_ino;
    return info;
}

// With AT_FDCWD a relative path starts at the working directory; with a folder's descriptor it
// starts there; with an empty path and AT_EMPTY_PATH the descriptor itself is described. It does
// not ask the hook, so callers that want a fault to be injectable do so first.
Result<FileInfo> statx_at(int dir_fd, const char* path, int flags) {
    struct statx sx {};
    if (::statx(dir_fd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        return last_error();
    }
    return info_of(sx);
}

Result<FileInfo> query(FsOp op, const fs::path& path, int flags) {
    if (auto fault = injected(op, path)) return std::unexpected(*fault);
    return statx_at(AT_FDCWD, path.c_str(), flags);
}

// Gives a descriptor that the caller must close or hand to an owner. O_CLOEXEC is added here so
// that programs started later do not inherit it. `mode` counts only with O_CREAT, and the umask
// still takes bits away from it.
Result<int> open_fd(FsOp op, const fs::path& path, int flags, mode_t mode = 0) {
    if (auto fault = injected(op, path)) return std::unexpected(*fault);
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    // Zero is a valid descriptor, so only negative values mean failure.
    if (fd < 0) return last_error();
    return fd;
}

// With O_NOFOLLOW, a link as the last component fails the opening with ELOOP.
OsError refused_link_or(OsError error, bool refuse_link) {
    if (refuse_link && error.code == ELOOP) error.kind = ErrorKind::Link;
    return error;
}

// For calls that return 0 on success. The call has to be the argument itself, so that nothing runs
// between it and the reading of errno.
Status check(int rc) {
    if (rc != 0) return last_error();
    return {};
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

OsError os_error(int code) {
    OsError error;
    error.code = code;
    error.message = std::system_category().message(code);
    // ENOTDIR counts as not found because a path that runs through a plain file, such as
    // "note.md/x", names nothing that exists. Codes without a case keep their number and message
    // under `Other`.
    switch (code) {
        case ENOENT:
        case ENOTDIR:
            error.kind = ErrorKind::NotFound;
            break;
        case EACCES:
        case EPERM:
            error.kind = ErrorKind::Permission;
            break;
        case EEXIST:
            error.kind = ErrorKind::AlreadyExists;
            break;
        default:
            error.kind = ErrorKind::Other;
    }
    return error;
}

// `os_error` files EINVAL under `Other` with the system's text, so both kind and message are
// replaced afterwards, while the code stays EINVAL.
OsError not_a_file() {
    OsError error = os_error(EINVAL);
    error.kind = ErrorKind::NotRegular;
    error.message = "não é um arquivo comum";
    return error;
}

// An optional wording left empty breaks out of the switch and ends at `other`, as links and
// unclassified errors do. `not_found` and `permission` have no such fallback, so they are returned
// even when empty.
std::string_view worded(const OsError& error, const WordsByKind& words) {
    switch (error.kind) {
        case ErrorKind::NotFound:
            return words.not_found;
        case ErrorKind::Permission:
            return words.permission;
        case ErrorKind::AlreadyExists:
            if (!words.already_exists.empty()) return words.already_exists;
            break;
        case ErrorKind::NotRegular:
            if (!words.not_regular.empty()) return words.not_regular;
            break;
        case ErrorKind::Link:
        case ErrorKind::Other:
            break;
    }
    return words.other;
}

void set_fault_hook(FaultHook hook) {
    InstalledHook& installed = fault_hook();
    std::lock_guard lock(installed.mutex);
    // Flag and hook change under the same lock. A thread that sees the flag early waits in
    // `injected` until the hook is in place. The flag is set before the move, since a moved-from
    // hook can no longer tell whether it was empty.
    installed.present.store(static_cast<bool>(hook), std::memory_order_release);
    installed.hook = std::move(hook);
}

// With `RegularFile`, a file already over the limit fails at opening; with `Anything`, its first
// `limit` + 1 bytes come back and the caller judges the length.
Result<std::string> read_bounded(const fs::path& path, std::size_t limit, LastLink last_link,
                                 Accept accept) {
    auto file = accept == Accept::RegularFile ? File::open_regular(path, last_link, limit)
                                              : File::open_read(path, last_link);
    if (!file) return std::unexpected(file.error());
    std::string bytes;
    const std::size_t wanted = limit + 1;
    std::size_t filled = 0;
    // Small first: most files are notes of a few KiB, and every byte of the buffer is zeroed.
    bytes.resize(std::min<std::size_t>(wanted, 4 * 1024));
    while (filled < wanted) {
        // Doubles up to the bound: for a limit of 10,000 the buffer goes 4096, 8192, 10,001. It
        // grows only when full, so the size passed to `read_some` is never zero and a result of 0
        // really means the end of the file.
        if (filled == bytes.size()) bytes.resize(std::min(wanted, bytes.size() * 2));
        auto got = file->read_some(bytes.data() + filled, bytes.size() - filled);
        if (!got) return std::unexpected(got.error());
        if (*got == 0) break;
        filled += *got;
    }
    bytes.resize(filled);
    return bytes;
}

Result<FileInfo> lstat(const fs::path& path) {
    return query(FsOp::Stat, path, AT_SYMLINK_NOFOLLOW);
}

Result<FileInfo> stat(const fs::path& path) {
    return query(FsOp::Stat, path, 0);
}

Result<fs::path> canonical(const fs::path& path) {
    if (auto fault = injected(FsOp::Canonical, path)) return std::unexpected(*fault);
    // Given a null buffer, realpath allocates the result with malloc, so it has to be released
    // with free, also if building the path throws.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (!resolved) return last_error();
    return fs::path(resolved.get());
}

namespace {

// Lists the open folder `fd`, which it takes over.
Result<std::vector<DirEntry>> list_open(int fd) {
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
    if (!dir) {
        // Read before the close below, which may change errno. A failed fdopendir has not taken
        // the descriptor, so it is closed here; after success closedir does it.
        OsError error = os_error(errno);
        ::close(fd);
        return std::unexpected(error);
    }
    std::vector<DirEntry> entries;
    while (true) {
        // readdir returns null both at the end and on failure; only an errno cleared beforehand
        // tells the two apart.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0) return last_error();
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        // Asked relative to the open folder, so the details belong to the folder being read even
        // if its path is renamed meanwhile.
        auto info = statx_at(::dirfd(dir.get()), entry->d_name, AT_SYMLINK_NOFOLLOW);
        if (!info) {
            // Removed between reading the name and asking for its details: no longer listed.
            if (info.error().kind == ErrorKind::NotFound) continue;
            return std::unexpected(info.error());
        }
        entries.push_back(DirEntry{std::string(name), *info});
    }
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return entries;
}

Result<int> open_folder(const fs::path& path, LastLink last_link) {
    const bool refuse_link = last_link == LastLink::Refuse;
    auto fd = open_fd(FsOp::List, path, O_RDONLY | O_DIRECTORY | (refuse_link ? O_NOFOLLOW : 0));
    if (!fd) return std::unexpected(refused_link_or(fd.error(), refuse_link));
    return fd;
}

// Appending an empty name would leave a trailing slash, as in "notes/", and such a path is
// resolved through a link even when O_NOFOLLOW is given.
fs::path joined(const fs::path& root, std::string_view below) {
    return below.empty() ? root : root / below;
}

Result<int> open_folder_in(const OpenFolder& parent, const fs::path& root, std::string_view below) {
    // `injected` makes the same test, but its argument would be built first; checking here avoids
    // joining the long path when no hook is installed.
    if (fault_hook().present.load(std::memory_order_acquire)) {
        if (auto fault = injected(FsOp::List, joined(root, below))) return std::unexpected(*fault);
    }
    // The last name of "a/b/c": the slash is at 3, so the name starts at 4 and is "c". Without a
    // slash, `rfind` gives npos, and npos + 1 wraps to 0, which keeps the whole string.
    const std::string name(below.substr(below.rfind('/') + 1));
    int fd;
    do {
        fd = ::openat(parent.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(refused_link_or(os_error(errno), true));
    return fd;
}

}  // namespace

Result<std::vector<DirEntry>> list_dir(const fs::path& path, LastLink last_link) {
    auto fd = open_folder(path, last_link);
    if (!fd) return std::unexpected(fd.error());
    return list_open(*fd);
}

// `last_link` matters only without `parent`.
Result<KeptListing> list_dir_keeping(const fs::path& root, std::string_view below,
                                     const OpenFolder* parent, LastLink last_link, bool keep) {
    auto fd =
        parent ? open_folder_in(*parent, root, below) : open_folder(joined(root, below), last_link);
    if (!fd) return std::unexpected(fd.error());
    KeptListing listing;
    if (keep) {
        // The listing consumes its descriptor; the one kept only ever serves `openat`.
        const int kept = ::fcntl(*fd, F_DUPFD_CLOEXEC, 0);
        // A failed duplication, for instance with no descriptors left, does not fail the listing:
        // `folder` stays empty, so a caller that asked for `keep` must still check it.
        if (kept >= 0) listing.folder.emplace(kept);
    }
    auto entries = list_open(*fd);
    if (!entries) return std::unexpected(entries.error());
    listing.entries = std::move(*entries);
    return listing;
}

// The source is left at -1, which marks "owns nothing", so only one object closes the descriptor.
OpenFolder::OpenFolder(OpenFolder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    // Without this test, assigning an object to itself would close the descriptor and then keep
    // its number.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

OpenFolder::~OpenFolder() {
    if (fd_ >= 0) ::close(fd_);
}

Status can_list(const fs::path& path) {
    auto fd = open_fd(FsOp::List, path, O_RDONLY | O_DIRECTORY);
    if (!fd) return std::unexpected(fd.error());
    ::close(*fd);
    return {};
}

// O_EXCL makes the check and the creation one step, so two processes cannot both succeed with one
// name.
Result<File> File::create_exclusive(const fs::path& path, mode_t mode) {
    auto fd = open_fd(FsOp::Create, path, O_WRONLY | O_CREAT | O_EXCL, mode);
    if (!fd) return std::unexpected(fd.error());
    return File(*fd, path);
}

Result<File> File::open_read(const fs::path& path, LastLink last_link) {
    const bool refuse_link = last_link == LastLink::Refuse;
    // Opening a pipe without O_NONBLOCK waits for a writer, and a device may wait as well; a
    // plain file reads the same either way. A terminal must never become this process's own.
    auto fd = open_fd(FsOp::Open, path,
                      O_RDONLY | O_NONBLOCK | O_NOCTTY | (refuse_link ? O_NOFOLLOW : 0));
    if (!fd) {
        // A socket, or a device without a driver, cannot be opened at all.
        const int code = fd.error().code;
        if (code == ENXIO || code == ENODEV) return std::unexpected(not_a_file());
        return std::unexpected(refused_link_or(fd.error(), refuse_link));
    }
    auto info = statx_at(*fd, "", AT_EMPTY_PATH);
    if (!info || info->type != FileType::File) {
        ::close(*fd);
        // The error was stored in `info` before the close, so a changed errno cannot alter it.
        return std::unexpected(info ? not_a_file() : info.error());
    }
    return File(*fd, path, *info);
}

Result<File> File::open_regular(const fs::path& path, LastLink last_link, std::uint64_t limit) {
    const int no_follow = last_link == LastLink::Refuse ? O_NOFOLLOW : 0;
    auto fd = open_fd(FsOp::Open, path, O_RDONLY | O_NONBLOCK | no_follow);
    if (!fd) return std::unexpected(fd.error());
    // Owned from here on, so each early return below closes the descriptor.
    File file(*fd, path);
    auto info = statx_at(*fd, "", AT_EMPTY_PATH);
    if (!info) return std::unexpected(info.error());
    if (info->type == FileType::Directory) return std::unexpected(os_error(EISDIR));
    if (info->type != FileType::File) return std::unexpected(os_error(EINVAL));
    // A size equal to the limit passes. The file may still grow afterwards, which is why
    // `read_bounded` counts bytes as well.
    if (info->size > limit) return std::unexpected(os_error(EFBIG));
    return file;
}

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), info_(other.info_) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        info_ = other.info_;
    }
    return *this;
}

File::~File() {
    if (fd_ >= 0) ::close(fd_);
}

// The hook is asked once per call, even for empty input, not once per chunk. After an error, part
// of the bytes may already be in the file.
Status File::write_all(std::string_view bytes) {
    if (auto fault = injected(FsOp::Write, path_)) return std::unexpected(*fault);
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        // A write may take fewer bytes than offered: if 4 of 10 are taken, the loop goes on with
        // the other 6.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// May return fewer bytes than asked before the end is reached, so callers loop until they get 0.
Result<std::size_t> File::read_some(char* buffer, std::size_t size) {
    if (auto fault = injected(FsOp::Read, path_)) return std::unexpected(*fault);
    ssize_t got;
    do {
        got = ::read(fd_, buffer, size);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return last_error();
    return static_cast<std::size_t>(got);
}

// Works on the descriptor, so it reaches the opened file even if its name now belongs to another;
// `path_` only serves the hook.
Status File::set_permissions(mode_t mode) {
    if (auto fault = injected(FsOp::SetPermissions, path_)) return std::unexpected(*fault);
    return check(::fchmod(fd_, mode));
}

Status File::sync() {
    if (auto fault = injected(FsOp::Sync, path_)) return std::unexpected(*fault);
    return check(::fsync(fd_));
}

Status File::close() {
    // Cleared before closing, so the destructor, or a second `close`, does nothing; the second
    // call reports success.
    const int fd = std::exchange(fd_, -1);
    if (fd < 0) return {};
    // Linux releases the descriptor even when close reports an error, so it is never retried.
    return check(::close(fd));
}

// Syncing a file does not ensure that its name in the folder reaches the disk; after a creation or
// a rename, the folder needs its own fsync.
Status sync_dir(const fs::path& dir) {
    auto fd = open_fd(FsOp::Sync, dir, O_RDONLY | O_DIRECTORY);
    if (!fd) return std::unexpected(fd.error());
    // The result is stored before the close, which could overwrite errno.
    Status synced = check(::fsync(*fd));
    ::close(*fd);
    return synced;
}

// Replaces `to` in one step, so others see the old file or the new one. Across file systems it
// fails with EXDEV; nothing is copied.
Status rename_over(const fs::path& from, const fs::path& to) {
    if (auto fault = injected(FsOp::Rename, to)) return std::unexpected(*fault);
    return check(::rename(from.c_str(), to.c_str()));
}

namespace detail {

// Not one step: for a moment both names exist. Linking fails when `to` is taken, which keeps the
// promise not to replace anything.
Status move_by_link(const fs::path& from, const fs::path& to) {
    auto info = lstat(from);
    if (!info) return std::unexpected(info.error());
    // A folder cannot be hard-linked, and moving it by copying could replace nothing safely.
    if (info->is_dir()) return std::unexpected(os_error(EXDEV));
    if (auto linked = hard_link(from, to); !linked) return linked;
    if (auto removed = remove_file(from); !removed) {
        (void)::unlink(to.c_str());
        return removed;
    }
    return {};
}

}  // namespace detail

Status rename_noreplace(const fs::path& from, const fs::path& to) {
    if (auto fault = injected(FsOp::Rename, to)) return std::unexpected(*fault);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return {};
    }
    // These two codes can mean that the kernel or file system lacks the flag. Others, such as
    // EEXIST, are final answers, and falling back on them would gain nothing.
    if (errno != EINVAL && errno != ENOSYS) return last_error();
    return detail::move_by_link(from, to);
}

Status hard_link(const fs::path& existing, const fs::path& link) {
    if (auto fault = injected(FsOp::Link, link)) return std::unexpected(*fault);
    return check(::link(existing.c_str(), link.c_str()));
}

Status remove_file(const fs::path& path) {
    if (auto fault = injected(FsOp::Remove, path)) return std::unexpected(*fault);
    return check(::unlink(path.c_str()));
}

Status remove_dir(const fs::path& path) {
    if (auto fault = injected(FsOp::Remove, path)) return std::unexpected(*fault);
    return check(::rmdir(path.c_str()));
}

// `lstat` makes a link to a folder count as a single entry, so the link goes and its target stays.
// Children go first because rmdir needs an empty folder. The first failure stops the walk, with
// what was removed before it already gone.
Status remove_tree(const fs::path& path) {
    auto info = lstat(path);
    if (!info) return std::unexpected(info.error());
    if (!info->is_dir()) return remove_file(path);
    auto entries = list_dir(path);
    if (!entries) return std::unexpected(entries.error());
    for (const DirEntry& entry : *entries) {
        if (auto removed = remove_tree(path / entry.name); !removed) return removed;
    }
    return remove_dir(path);
}

Status create_dir(const fs::path& path) {
    if (auto fault = injected(FsOp::CreateDir, path)) return std::unexpected(*fault);
    return check(::mkdir(path.c_str(), 0777));
}

Status create_private_dir(const fs::path& path) {
    if (auto fault = injected(FsOp::CreateDir, path)) return std::unexpected(*fault);
    return check(::mkdir(path.c_str(), 0700));
}

// Goes up until a folder exists, then creates downwards on the way back. The recursion also stops
// at an empty parent (a relative name) and at the root, which is its own parent. For "a/b/" the
// parent is "a/b", so the last mkdir finds the folder present and the check below turns that into
// success.
Status create_dirs(const fs::path& path) {
    if (auto existing = stat(path); existing && existing->is_dir()) return {};
    const fs::path parent = path.parent_path();
    if (!parent.empty() && parent != path) {
        if (auto made = create_dirs(parent); !made) return made;
    }
    Status made = create_dir(path);
    if (!made && made.error().kind == ErrorKind::AlreadyExists) {
        // Another process may have made it meanwhile; anything else by that name is an error.
        if (auto existing = stat(path); existing && existing->is_dir()) return {};
    }
    return made;
}

Status set_modified(const fs::path& path, FileTime time) {
    if (auto fault = injected(FsOp::SetTime, path)) return std::unexpected(*fault);
    constexpr FileTime PER_SECOND = 1'000'000'000;
    // Division rounds towards zero, but the nanosecond field must lie in 0 to 999,999,999, so
    // times before 1970 are rounded down. For -1: 0 - 1 gives -1 second, and -1 + 1,000,000,000
    // leaves 999,999,999 ns.
    const FileTime seconds = time / PER_SECOND - (time % PER_SECOND < 0 ? 1 : 0);
    // The first entry is the access time, which UTIME_OMIT leaves as it is; the second is the
    // modification time.
    const struct timespec times[2] = {
        {0, UTIME_OMIT},
        {static_cast<time_t>(seconds), static_cast<long>(time - seconds * PER_SECOND)},
    };
    return check(::utimensat(AT_FDCWD, path.c_str(), times, 0));
}

}  // namespace platform
