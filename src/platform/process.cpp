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

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts the child with `setup`'s attributes and file actions, `flags` of the caller's own and
// `environment` (none: ours), and the default signal handling and descriptors of every child of
// ours added.
Result<pid_t> spawn_child(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments, ProgramLookup lookup,
                          SpawnSetup& setup, short flags = 0,
                          const std::optional<std::vector<std::string>>& environment = {}) {
    std::vector<std::string> owned;
    owned.reserve(arguments.size() + 1);
    owned.push_back(program.native());
    owned.insert(owned.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = pointers_to(owned);
    std::vector<std::string> variables = environment.value_or(std::vector<std::string>{});
    std::vector<char*> envp = pointers_to(variables);

    if (int e = reset_signals(setup.attributes, flags)) return std::unexpected(os_error(e));
    // Descriptors opened without close-on-exec by any library stay with this process.
    if (int e = posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1)) {
        return std::unexpected(os_error(e));
    }
    pid_t child = 0;
    const auto spawn = lookup == ProgramLookup::SearchPath ? posix_spawnp : posix_spawn;
    if (int e = spawn(&child, program.c_str(), &setup.actions, &setup.attributes, argv.data(),
                      environment ? envp.data() : environ)) {
        return std::unexpected(os_error(e));
    }
    return child;
}

// The file actions of what `options` ask; `pipe_write` is the output pipe's write end, when
// there is one. Gives the error.
int add_file_actions(posix_spawn_file_actions_t& actions, const StartOptions& options,
                     int pipe_write) {
    if (options.input_and_errors == InputAndErrors::Null) {
        if (int e = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY,
                                                     0)) {
            return e;
        }
        if (int e = posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY,
                                                     0)) {
            return e;
        }
    }
    // The copy made onto standard output loses close-on-exec; the pipe's own ends close.
    if (pipe_write >= 0) {
        if (int e = posix_spawn_file_actions_adddup2(&actions, pipe_write, STDOUT_FILENO)) return e;
    }
    if (options.folder) {
        return posix_spawn_file_actions_addchdir_np(&actions, options.folder->c_str());
    }
    return 0;
}

Child::Exit exit_of(int status) {
    if (WIFEXITED(status)) return {.code = WEXITSTATUS(status)};
    return {};
}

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

Child::Child(pid_t pid, ProcessGroup group, Descriptor output)
    : pid_(pid), group_(group), output_(std::move(output)) {}

Child::Child(Child&& other) noexcept
    : pid_(other.pid_),
      group_(other.group_),
      output_(std::move(other.output_)),
      exit_(other.exit_),
      reaped_(std::exchange(other.reaped_, true)) {}

Child::~Child() {
    end();
}

Result<std::optional<Child::Exit>> Child::ended() {
    if (reaped_) return exit_;
    int status = 0;
    pid_t done = 0;
    do {
        done = waitpid(pid_, &status, WNOHANG);
    } while (done == -1 && errno == EINTR);
    if (done == 0) return std::nullopt;
    if (done == -1) {
        const int error = errno;
        // Someone else reaped it: its id may be another process's by now.
        if (error == ECHILD) reaped_ = true;
        return std::unexpected(os_error(error));
    }
    reaped_ = true;
    exit_ = exit_of(status);
    return exit_;
}

void Child::end() {
    if (reaped_) return;
    // Not reaped yet, so its id, and its group's, still name it and nobody else.
    (void)::kill(group_ == ProcessGroup::Own ? -pid_ : pid_, SIGKILL);
    int status = 0;
    pid_t done = 0;
    do {
        done = waitpid(pid_, &status, 0);
    } while (done == -1 && errno == EINTR);
    reaped_ = true;
    if (done == pid_) exit_ = exit_of(status);
}

Result<Child> start_child(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments, const StartOptions& options) {
    Descriptor read_end;
    Descriptor write_end;
    if (options.output == Output::Pipe) {
        std::array<int, 2> ends{};
        if (::pipe2(ends.data(), O_CLOEXEC) != 0) return std::unexpected(os_error(errno));
        read_end = Descriptor(ends[0]);
        write_end = Descriptor(ends[1]);
    }
    SpawnSetup setup;
    if (int e = add_file_actions(setup.actions, options, write_end.get())) {
        return std::unexpected(os_error(e));
    }
    short flags = 0;
    if (options.group == ProcessGroup::Own) {
        flags = POSIX_SPAWN_SETPGROUP;
        if (int e = posix_spawnattr_setpgroup(&setup.attributes, 0)) {
            return std::unexpected(os_error(e));
        }
    }
    auto pid =
        spawn_child(program, arguments, ProgramLookup::Exact, setup, flags, options.environment);
    if (!pid) return std::unexpected(pid.error());
    write_end.reset();  // the child's end alone keeps the pipe open, so its exit ends the output
    return Child(*pid, options.group, std::move(read_end));
}

Result<std::filesystem::path> current_executable() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::unexpected(os_error(error.value()));
    return path;
}

}  // namespace platform
