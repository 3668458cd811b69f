// Starting other programs: the one place in the program that does. A program is started with
// an argument list, never through a shell, so no argument can change what runs; the child gets
// no descriptor of ours but the standard three and the default signal handling, and is reaped
// by a thread that waits for it alone, so no zombie stays and no other wait is disturbed.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs.h"

namespace platform {

// How the program's name is found: as the path given, or through "PATH" like a shell would
// (only for a name without a slash).
enum class ProgramLookup { Exact, SearchPath };

// Starts `program` with `arguments` after its own name, in the current folder and environment,
// and does not wait for it. Gives the child's id, or the system's error when it did not start.
Result<pid_t> start_process(const std::filesystem::path& program,
                            const std::vector<std::string>& arguments,
                            ProgramLookup lookup = ProgramLookup::Exact);

// A program that was started with its standard output read; what it wrote and how it ended.
struct ProgramEnd {
    int exit_code = -1;  // -1 when it did not exit normally
    std::string output;
};
class RunningProgram {
public:
    virtual ~RunningProgram() = default;
    virtual std::optional<ProgramEnd> poll() = 0;  // none while it runs
    virtual ProgramEnd wait() = 0;
};

// Starts `program` as `start_process` does, its standard input from "/dev/null" and its
// standard output into a pipe that the returned object reads, without ever blocking in `poll`.
// That object reaps the child; dropped before the end, it leaves the child to a background
// reaper. Only the first `max_output` bytes are kept, the rest is read and dropped, so the
// child never stalls on a full pipe.
Result<std::unique_ptr<RunningProgram>> start_reading(const std::filesystem::path& program,
                                                      const std::vector<std::string>& arguments,
                                                      ProgramLookup lookup = ProgramLookup::Exact,
                                                      std::size_t max_output = 64 * 1024);

// What callers hold so that tests can replace the real starter.
using ProcessStarter =
    std::function<Status(const std::filesystem::path& program, const std::vector<std::string>&)>;

// The path of the running executable ("/proc/self/exe" resolved).
Result<std::filesystem::path> current_executable();

}  // namespace platform
