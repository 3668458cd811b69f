// Starting other programs: the one place in the program that does. A program is started with
// an argument list, never through a shell, so no argument can change what runs; the child gets
// no descriptor of ours but the standard three and the default signal handling, and is reaped
// by a thread that waits for it alone, so no zombie stays and no other wait is disturbed.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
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

// What callers hold so that tests can replace the real starter.
using ProcessStarter =
    std::function<Status(const std::filesystem::path& program, const std::vector<std::string>&)>;

// The path of the running executable ("/proc/self/exe" resolved).
Result<std::filesystem::path> current_executable();

}  // namespace platform
