// A program on a new pseudo terminal: it is started with an argument list (never through a
// shell) as the leader of a new session, the terminal's other end as its controlling terminal and
// its three standard descriptors. Our end is read by one thread that blocks in `read`; writes
// never block the caller (what the terminal cannot take yet waits and goes out from that read).
// Dropping the terminal hangs it up, sends the program's process group a hang-up and reaps the
// program without waiting for it.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs.h"

namespace platform {

struct TerminalSize {
    int rows = 24;
    int cols = 80;
    int width_pixels = 0;
    int height_pixels = 0;
    bool operator==(const TerminalSize&) const = default;
};

struct PtyLaunch {
    // A name without a slash is looked up in "PATH".
    std::filesystem::path program;
    std::vector<std::string> arguments;           // after the program's own name
    std::optional<std::filesystem::path> folder;  // none: this process's current folder
    TerminalSize size;
};

class Pty {
public:
    // The error is the system's, also when the folder or the program does not exist.
    static Result<std::unique_ptr<Pty>> start(const PtyLaunch& launch);
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // Any thread. Never blocks: bytes the terminal cannot take yet go out from `read`.
    Status write(std::string_view bytes);
    Status resize(const TerminalSize& size);
    // For the one reading thread: waits for output and gives its size; 0 once the program has
    // ended (its output read to the end) or `stop_reading` was called.
    std::size_t read(std::span<char> into);
    // Makes a `read` under way, and every later one, return 0.
    void stop_reading();
    pid_t child() const { return child_; }

private:
    Pty(int master, int wake_read, int wake_write, int child_exit, pid_t child);
    void flush_pending();
    std::size_t drain_after_exit(std::span<char> into);

    int master_;
    int wake_read_;
    int wake_write_;
    int child_exit_;  // readable once the child has ended; -1 where the system has none
    pid_t child_;
    std::atomic<bool> stopped_{false};
    bool child_ended_ = false;  // reader thread only
    std::mutex pending_mutex_;
    std::string pending_;
};

}  // namespace platform
