#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/spawn_setup.h"

extern char** environ;

namespace platform {

namespace {

// The reaper waits for this one child only, so a wait elsewhere in the program never loses its
// own child's status to it. When no thread can start, the child is reaped in the background by
// nobody; it still runs, and the start is reported as a success.
void reap_in_background(pid_t child) {
    try {
        std::thread([child] {
            while (waitpid(child, nullptr, 0) == -1 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
    }
}

// Starts the child with `setup`'s attributes and file actions, and the default signal handling
// and descriptors of every child of ours added.
Result<pid_t> spawn_child(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments, ProgramLookup lookup,
                          SpawnSetup& setup) {
    std::vector<std::string> owned;
    owned.reserve(arguments.size() + 1);
    owned.push_back(program.native());
    owned.insert(owned.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(owned.size() + 1);
    for (std::string& argument : owned) argv.push_back(argument.data());
    argv.push_back(nullptr);

    if (int e = reset_signals(setup.attributes)) return std::unexpected(os_error(e));
    // Descriptors opened without close-on-exec by any library stay with this process.
    if (int e = posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1)) {
        return std::unexpected(os_error(e));
    }
    pid_t child = 0;
    const auto spawn = lookup == ProgramLookup::SearchPath ? posix_spawnp : posix_spawn;
    if (int e = spawn(&child, program.c_str(), &setup.actions, &setup.attributes, argv.data(),
                      environ)) {
        return std::unexpected(os_error(e));
    }
    return child;
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// The child's output read as it comes; the child reaped here once it exits.
class PipedProgram final : public RunningProgram {
public:
    PipedProgram(pid_t child, Descriptor output, std::size_t max_output)
        : child_(child), output_(std::move(output)), max_output_(max_output) {}
    ~PipedProgram() override {
        if (!end_) reap_in_background(child_);
    }
    PipedProgram(const PipedProgram&) = delete;
    PipedProgram& operator=(const PipedProgram&) = delete;

    std::optional<ProgramEnd> poll() override {
        if (end_) return end_;
        read_available();
        int status = 0;
        pid_t done = 0;
        do {
            done = waitpid(child_, &status, WNOHANG);
        } while (done == -1 && errno == EINTR);
        if (done == 0) return std::nullopt;
        // What the child wrote before it exited is still in the pipe; what a program it left
        // behind writes later is not waited for.
        read_available();
        finish(done == child_ ? status : -1);
        return end_;
    }

    ProgramEnd wait() override {
        // The pipe is watched in short steps, so that a program it left behind holding the
        // pipe open does not keep the wait from ever seeing the exit.
        constexpr int STEP_MS = 100;
        while (!poll()) {
            if (output_.get() < 0) {
                // The output has ended: only the exit is left to wait for.
                int status = 0;
                pid_t done = 0;
                do {
                    done = waitpid(child_, &status, 0);
                } while (done == -1 && errno == EINTR);
                finish(done == child_ ? status : -1);
                break;
            }
            pollfd watched{.fd = output_.get(), .events = POLLIN, .revents = 0};
            (void)::poll(&watched, 1, STEP_MS);
        }
        return *end_;
    }

private:
    // Reads what is there, up to a bound, so that a program that never stops writing cannot
    // keep a poll from returning; the bound is above any pipe's buffer, so a program that has
    // exited is read to its end.
    void read_available() {
        constexpr int MAX_READS = 256;
        std::array<char, 4096> buffer;
        for (int reads = 0; output_.get() >= 0 && reads < MAX_READS; ++reads) {
            const ssize_t got = ::read(output_.get(), buffer.data(), buffer.size());
            if (got > 0) {
                const std::size_t room = max_output_ - std::min(max_output_, text_.size());
                text_.append(buffer.data(), std::min(room, static_cast<std::size_t>(got)));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                output_.reset();  // the end of the output, or a pipe that cannot be read
            } else if (errno == EAGAIN) {
                return;
            }
        }
    }

    void finish(int status) {
        output_.reset();
        end_ = ProgramEnd{.exit_code = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                          .output = std::move(text_)};
    }

    pid_t child_;
    Descriptor output_;
    std::size_t max_output_;
    std::string text_;
    std::optional<ProgramEnd> end_;
};

}  // namespace

Result<pid_t> start_process(const std::filesystem::path& program,
                            const std::vector<std::string>& arguments, ProgramLookup lookup) {
    SpawnSetup setup;
    auto child = spawn_child(program, arguments, lookup, setup);
    if (child) reap_in_background(*child);
    return child;
}

Result<std::unique_ptr<RunningProgram>> start_reading(const std::filesystem::path& program,
                                                      const std::vector<std::string>& arguments,
                                                      ProgramLookup lookup,
                                                      std::size_t max_output) {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) return std::unexpected(os_error(errno));
    Descriptor read_end(ends[0]);
    Descriptor write_end(ends[1]);
    if (::fcntl(read_end.get(), F_SETFL, O_NONBLOCK) != 0) return std::unexpected(os_error(errno));
    SpawnSetup setup;
    if (int e = posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null",
                                                 O_RDONLY, 0)) {
        return std::unexpected(os_error(e));
    }
    // The copy made onto standard output loses close-on-exec; the pipe's own ends close.
    if (int e = posix_spawn_file_actions_adddup2(&setup.actions, write_end.get(), STDOUT_FILENO)) {
        return std::unexpected(os_error(e));
    }
    auto child = spawn_child(program, arguments, lookup, setup);
    if (!child) return std::unexpected(child.error());
    write_end.reset();  // the child's end alone keeps the pipe open, so its exit ends the output
    return std::make_unique<PipedProgram>(*child, std::move(read_end), max_output);
}

Result<std::filesystem::path> current_executable() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::unexpected(os_error(error.value()));
    return path;
}

}  // namespace platform
