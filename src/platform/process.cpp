#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <system_error>
#include <thread>

extern char** environ;

namespace platform {

namespace {

// posix_spawn's attributes and file actions, released however the start ends.
struct SpawnSetup {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;

    SpawnSetup() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Every signal back to its default and none blocked: the child must not inherit what this
// process ignores or blocks (a terminal's SIGPIPE, the UI's masks).
int reset_signals(posix_spawnattr_t& attributes) {
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    if (int e = posix_spawnattr_setsigdefault(&attributes, &all)) return e;
    if (int e = posix_spawnattr_setsigmask(&attributes, &none)) return e;
    return posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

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

}  // namespace

Result<pid_t> start_process(const std::filesystem::path& program,
                            const std::vector<std::string>& arguments, ProgramLookup lookup) {
    std::vector<std::string> owned;
    owned.reserve(arguments.size() + 1);
    owned.push_back(program.native());
    owned.insert(owned.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(owned.size() + 1);
    for (std::string& argument : owned) argv.push_back(argument.data());
    argv.push_back(nullptr);

    SpawnSetup setup;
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
    reap_in_background(child);
    return child;
}

Result<std::filesystem::path> current_executable() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::unexpected(os_error(error.value()));
    return path;
}

}  // namespace platform
