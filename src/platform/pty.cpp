/*
 * Runs a program on a pseudo terminal and carries bytes both ways. `Pty::start` opens the
 * terminal, sets its size and spawns the child; one thread then sits in `read`, polling the
 * terminal, a wake pipe and, where there is one, a descriptor for the child's exit. `write` sends
 * directly while the terminal takes it; the rest goes into `pending_`, under `pending_mutex_`, and
 * a byte in the wake pipe makes the reader poll again and flush it. `stop_reading` wakes the
 * reader through the same pipe. The destructor hangs up and hands the child to
 * `reap_in_background`.
 */
#include "platform/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/descriptor.h"
#include "platform/spawn_setup.h"

extern char** environ;

namespace platform {

namespace {

// The terminal on the three standard descriptors, opened without O_NOCTTY so that it becomes
// the new session's controlling terminal; nothing else of ours stays open in the child.
int prepare_actions(posix_spawn_file_actions_t& actions, const char* terminal,
                    const std::optional<std::filesystem::path>& folder) {
    if (int e = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, terminal, O_RDWR, 0)) {
        return e;
    }
    // The actions run in the order they are added: the terminal must be open as standard input
    // before it can be copied, and the closing starts above the three copies.
    if (int e = posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO)) return e;
    if (int e = posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO)) return e;
    if (int e = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1)) return e;
    if (folder) return posix_spawn_file_actions_addchdir_np(&actions, folder->c_str());
    return 0;
}

// The "=" must follow the name directly: "TERM=xterm" names "TERM", but "TERMINFO=/x" does not,
// having "I" there. The size test comes first so that the index stays inside the entry.
bool names_variable(std::string_view entry, std::string_view name) {
    return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
}

// Ours, with the terminal's kind in place of what we were started with; the size variables
// are left out, since the program asks the terminal itself.
std::vector<std::string> child_environment() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (names_variable(text, "TERM") || names_variable(text, "COLORTERM") ||
            names_variable(text, "LINES") || names_variable(text, "COLUMNS")) {
            continue;
        }
        entries.emplace_back(text);
    }
    entries.emplace_back("TERM=xterm-256color");
    entries.emplace_back("COLORTERM=truecolor");
    return entries;
}

// The pointers lead into `texts`, which must outlive them and not change afterwards. The closing
// null is how the started program finds the end of the list.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The fields are unsigned shorts, so a plain cast would wrap: 70000 would become 4464. Clamped, it
// becomes 65535, and -1 becomes 0.
winsize to_winsize(const TerminalSize& size) {
    auto clamp = [](int value) {
        return static_cast<unsigned short>(std::clamp(value, 0, 0xffff));
    };
    return {.ws_row = clamp(size.rows),
            .ws_col = clamp(size.cols),
            .ws_xpixel = clamp(size.width_pixels),
            .ws_ypixel = clamp(size.height_pixels)};
}

// A kernel without this call also gives -1, so callers treat both cases alike and learn of the end
// from the terminal alone.
int open_child_exit(pid_t child) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
#else
    (void)child;
    return -1;
#endif
}

bool reap_now(pid_t child) {
    pid_t done = 0;
    do {
        done = ::waitpid(child, nullptr, WNOHANG);
    } while (done == -1 && errno == EINTR);
    // A child still running gives 0, hence false. ECHILD counts as done because there is nothing
    // left to wait for, and going on would end in signalling an id that is no longer ours.
    return done == child || (done == -1 && errno == ECHILD);
}

// The hung-up program gets a moment to end; one that ignores the hang-up is killed with its
// group, so that no zombie and no orphan of ours stays. The wait is on a thread of its own.
void reap_in_background(pid_t child) {
    if (reap_now(child)) return;
    // Starting a thread can throw, and this runs inside a destructor, which an exception must not
    // leave.
    try {
        std::thread([child] {
            using namespace std::chrono_literals;
            const auto deadline = std::chrono::steady_clock::now() + 3s;
            while (std::chrono::steady_clock::now() < deadline) {
                if (reap_now(child)) return;
                std::this_thread::sleep_for(20ms);
            }
            ::kill(-child, SIGKILL);
            ::kill(child, SIGKILL);
            // Until this wait returns, the unreaped child keeps its id reserved, so the two
            // signals before it cannot hit an unrelated process.
            while (::waitpid(child, nullptr, 0) == -1 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
    }
}

}  // namespace

Result<std::unique_ptr<Pty>> Pty::start(const PtyLaunch& launch) {
    Descriptor master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (master.get() < 0) return std::unexpected(os_error(errno));
    if (::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) {
        return std::unexpected(os_error(errno));
    }
    std::array<char, 128> terminal{};
    if (int e = ::ptsname_r(master.get(), terminal.data(), terminal.size())) {
        return std::unexpected(os_error(e));
    }
    const winsize size = to_winsize(launch.size);
    // Set before the program starts, so that its first question about the size already gets the
    // right answer.
    if (::ioctl(master.get(), TIOCSWINSZ, &size) != 0) return std::unexpected(os_error(errno));
    // `read`, `write` and `flush_pending` rely on EAGAIN to notice that the terminal has nothing
    // to give or no room.
    if (::fcntl(master.get(), F_SETFL, O_NONBLOCK) != 0) return std::unexpected(os_error(errno));
    std::array<int, 2> wake{};
    // Both ends are non-blocking: a full pipe must not stall a writer, and the reader empties the
    // pipe until a read fails.
    if (::pipe2(wake.data(), O_CLOEXEC | O_NONBLOCK) != 0) return std::unexpected(os_error(errno));
    Descriptor wake_read(wake[0]);
    Descriptor wake_write(wake[1]);

    SpawnSetup setup;
    // A new session, so that the terminal opened first becomes the controlling one.
    if (int e = reset_signals(setup.attributes, POSIX_SPAWN_SETSID))
        return std::unexpected(os_error(e));
    if (int e = prepare_actions(setup.actions, terminal.data(), launch.folder)) {
        return std::unexpected(os_error(e));
    }
    std::vector<std::string> argument_texts;
    argument_texts.reserve(launch.arguments.size() + 1);
    argument_texts.push_back(launch.program.native());
    argument_texts.insert(argument_texts.end(), launch.arguments.begin(), launch.arguments.end());
    // Taken only after the last insertion, since a growing vector would move the strings away from
    // under the pointers.
    std::vector<char*> argv = pointers_to(argument_texts);
    std::vector<std::string> environment = child_environment();
    std::vector<char*> envp = pointers_to(environment);
    pid_t child = 0;
    if (int e = ::posix_spawnp(&child, launch.program.c_str(), &setup.actions, &setup.attributes,
                               argv.data(), envp.data())) {
        return std::unexpected(os_error(e));
    }
    const int child_exit = open_child_exit(child);
    // Until here an early return closes the descriptors through their `Descriptor` owners; from
    // here on the new object's destructor closes them.
    return std::unique_ptr<Pty>(
        new Pty(master.release(), wake_read.release(), wake_write.release(), child_exit, child));
}

Pty::Pty(int master, int wake_read, int wake_write, int child_exit, pid_t child)
    : master_(master),
      wake_read_(wake_read),
      wake_write_(wake_write),
      child_exit_(child_exit),
      child_(child) {}

// No other thread may still be in `read` or `write`: the descriptors they use are closed here. A
// reader has to be stopped and joined first.
Pty::~Pty() {
    // The child is not reaped before this, so its id still names its group here.
    ::kill(-child_, SIGHUP);
    ::close(master_);
    ::close(wake_read_);
    ::close(wake_write_);
    if (child_exit_ >= 0) ::close(child_exit_);
    reap_in_background(child_);
}

Status Pty::write(std::string_view bytes) {
    std::lock_guard lock(pending_mutex_);
    // Bytes already waiting must go out first, so new ones queue behind them. No wake is needed:
    // the reader was woken when the queue began, and it asks for room while the queue is not
    // empty.
    if (!pending_.empty()) {
        pending_.append(bytes);
        return {};
    }
    while (!bytes.empty()) {
        const ssize_t done = ::write(master_, bytes.data(), bytes.size());
        if (done > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(done));
        } else if (done < 0 && errno == EINTR) {
            continue;
        } else if (done < 0 && errno == EAGAIN) {
            // Only the unsent rest is queued: of 10 bytes with 4 accepted, 6 wait here. A failed
            // wake write does no harm when the pipe is full, since it is then readable anyway.
            pending_.append(bytes);
            const char wake = 1;
            (void)!::write(wake_write_, &wake, 1);
            return {};
        } else {
            return std::unexpected(os_error(errno));
        }
    }
    return {};
}

Status Pty::resize(const TerminalSize& size) {
    const winsize wanted = to_winsize(size);
    if (::ioctl(master_, TIOCSWINSZ, &wanted) != 0) return std::unexpected(os_error(errno));
    return {};
}

void Pty::stop_reading() {
    // Set before the wake byte: a reader that woke first would swallow the byte, see no stop and
    // block again.
    stopped_ = true;
    const char wake = 1;
    (void)!::write(wake_write_, &wake, 1);
}

void Pty::flush_pending() {
    std::lock_guard lock(pending_mutex_);
    std::size_t sent = 0;
    while (sent < pending_.size()) {
        const ssize_t done = ::write(master_, pending_.data() + sent, pending_.size() - sent);
        if (done > 0) {
            sent += static_cast<std::size_t>(done);
        } else if (done < 0 && errno == EINTR) {
            continue;
        } else if (done < 0 && errno == EAGAIN) {
            // No room again: the unsent part stays queued and the next round of `read` asks for
            // POLLOUT once more.
            break;
        } else {
            sent = pending_.size();  // the terminal is gone: nobody will read the rest
        }
    }
    pending_.erase(0, sent);
}

// What the program wrote just before it ended may still be on its way to our end; once every
// holder of the other end has closed it, the read fails. A program it left behind that keeps the
// terminal open is waited for only a moment.
std::size_t Pty::drain_after_exit(std::span<char> into) {
    // The limit holds for each call, so every piece of late output that arrives gives the next one
    // a fresh wait.
    constexpr int LAST_OUTPUT_MS = 200;
    std::array<pollfd, 2> watched{{
        {.fd = master_, .events = POLLIN, .revents = 0},
        {.fd = wake_read_, .events = POLLIN, .revents = 0},
    }};
    int ready = 0;
    do {
        ready = ::poll(watched.data(), watched.size(), LAST_OUTPUT_MS);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0 || watched[1].revents != 0) return 0;
    ssize_t got = 0;
    do {
        got = ::read(master_, into.data(), into.size());
    } while (got < 0 && errno == EINTR);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

std::size_t Pty::read(std::span<char> into) {
    while (!stopped_) {
        if (child_ended_) return drain_after_exit(into);
        bool has_pending = false;
        {
            std::lock_guard lock(pending_mutex_);
            has_pending = !pending_.empty();
        }
        // POLLOUT is asked for only with bytes waiting; a terminal with room would otherwise make
        // each poll return at once and the loop spin.
        std::array<pollfd, 3> watched{{
            {.fd = master_, .events = short(POLLIN | (has_pending ? POLLOUT : 0)), .revents = 0},
            {.fd = wake_read_, .events = POLLIN, .revents = 0},
            {.fd = child_exit_, .events = POLLIN, .revents = 0},
        }};
        const nfds_t count = child_exit_ >= 0 ? 3 : 2;
        if (::poll(watched.data(), count, -1) < 0) {
            if (errno == EINTR) continue;
            return 0;
        }
        if (watched[1].revents != 0) {
            // Emptied completely, or the leftover bytes would make every later poll return
            // immediately.
            std::array<char, 64> drained;
            while (::read(wake_read_, drained.data(), drained.size()) > 0) {
            }
            if (stopped_) return 0;
        }
        if ((watched[0].revents & POLLOUT) != 0) flush_pending();
        // A hang-up or error is also answered with a read, which still fetches output left in the
        // terminal before it reports the end.
        if ((watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t got = ::read(master_, into.data(), into.size());
            if (got > 0) return static_cast<std::size_t>(got);
            // EIO: every holder of the terminal's other end has closed it.
            if (got == 0 || (errno != EAGAIN && errno != EINTR)) return 0;
        }
        // Looked at last, so output found in the same round is returned first. The next round then
        // goes to `drain_after_exit` instead of waiting without limit.
        if (count == 3 && (watched[2].revents & POLLIN) != 0) child_ended_ = true;
    }
    return 0;
}

}  // namespace platform
