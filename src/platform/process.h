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

#include "platform/descriptor.h"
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

// How one start of a child differs from starting it as `start_process` does.
// Whether its standard input and standard error are ours or the null device.
enum class InputAndErrors { Inherited, Null };
// Whether its standard output is ours or a pipe whose read end the caller is handed.
enum class Output { Inherited, Pipe };
// Whether it stays in our process group or leads one of its own, so that ending it ends what it
// started in that group too.
enum class ProcessGroup { Inherited, Own };
struct StartOptions {
    std::optional<std::filesystem::path> folder;          // none: our current folder
    std::optional<std::vector<std::string>> environment;  // "NAME=value" each; none: ours
    InputAndErrors input_and_errors = InputAndErrors::Inherited;
    Output output = Output::Inherited;
    ProcessGroup group = ProcessGroup::Inherited;
};

// A started child that the caller owns: it is reaped only through this handle, by the waits
// below on its own id (never a wait for any child), so no other wait in the program is
// disturbed and nothing is ever signalled after its id was given back to the system.
class Child {
public:
    // How it ended: the exit code, or none when a signal ended it.
    struct Exit {
        std::optional<int> code;
        bool operator==(const Exit&) const = default;
    };

    Child(pid_t pid, ProcessGroup group, Descriptor output);
    Child(Child&& other) noexcept;
    Child& operator=(Child&&) = delete;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    // A child not yet seen to end is ended, so that none outlives its handle.
    ~Child();

    pid_t pid() const { return pid_; }
    // The read end of the output pipe (close-on-exec, blocking), handed over once; an invalid
    // descriptor without a pipe or after it was taken.
    Descriptor take_output() { return std::move(output_); }
    // Whether it has ended, without waiting: none while it runs. The end stays once seen.
    Result<std::optional<Exit>> ended();
    // Kills it (its whole group when it leads one) and waits for it; nothing once it was reaped.
    // Errors of either step are ignored: the child has then ended already.
    void end();

private:
    pid_t pid_;
    ProcessGroup group_;
    Descriptor output_;
    std::optional<Exit> exit_;
    bool reaped_ = false;
};

// Starts `program`, a path used as given (never looked up in "PATH"), with `arguments` after its
// own name, as `options` say, with the default signals and mask and no descriptor of ours but
// the standard three. Gives the child, or the system's error when it did not start.
Result<Child> start_child(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments, const StartOptions& options);

// What callers hold so that tests can replace the real starter.
using ProcessStarter =
    std::function<Status(const std::filesystem::path& program, const std::vector<std::string>&)>;

// The path of the running executable ("/proc/self/exe" resolved).
Result<std::filesystem::path> current_executable();

}  // namespace platform
