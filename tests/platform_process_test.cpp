// Starting programs: arguments reach the child exactly, nothing goes through a shell, the child
// inherits no stray descriptor or ignored signal, and no zombie is left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "child_processes.h"
#include "platform/process.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Waits, a short step at a time, up to a few seconds, for `done`.
template <class Done>
bool eventually(Done done) {
    // 500 tries of 10 ms make about five seconds, and the check after the loop catches a condition
    // that turned true during the last sleep. `done` runs in the calling thread, so it may assign
    // to the caller's variables.
    for (int i = 0; i < 500; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// A process that is gone or a zombie no longer shows in /proc as running.
bool reaped(pid_t pid) {
    // Signal 0 delivers nothing and only asks whether the pid exists. A child that has ended keeps
    // its pid as a zombie until its parent waits for it, and kill still succeeds on it. ESRCH
    // therefore comes only after the reap, not merely after the end.
    return kill(pid, 0) == -1 && errno == ESRCH;
}

TEST(Process, ArgumentsArriveAsGivenWithoutAShell) {
    TempDir dir;
    // Semicolon, spaces, `$(id)` and backquotes would each be split or run by a shell. cp finds
    // its source and makes the right copy only if both names arrive as two whole arguments.
    const fs::path origem = dir.write("origem; rm -rf x $(id)", "conteúdo");
    const fs::path destino = dir / "destino `x` && y";
    auto pid = platform::start_process("/bin/cp", {origem.string(), destino.string()});
    ASSERT_TRUE(pid) << pid.error().message;
    // The destination exists as soon as cp opens it, before the content is in it, so the test also
    // waits for cp to be gone before it reads the copy.
    ASSERT_TRUE(eventually([&] { return fs::exists(destino) && reaped(*pid); }));
    EXPECT_EQ(TempDir::read_file(destino), "conteúdo");
}

TEST(Process, TheChildIsReapedAndNoOtherWaitIsDisturbed) {
    auto started = platform::start_process("/bin/true", {});
    ASSERT_TRUE(started);
    EXPECT_TRUE(eventually([&] { return reaped(*started); })) << "a zombie stayed";

    // A child of someone else in this process keeps its status for its own wait.
    const pid_t own = fork();
    // `_exit` ends the forked copy at once, without running the exit handlers and buffered output
    // it shares with the test program.
    if (own == 0) _exit(7);
    int status = 0;
    // Had a reaper in this process waited for any child instead of its own pid, the status would
    // be taken already and this waitpid would fail with ECHILD.
    ASSERT_EQ(waitpid(own, &status, 0), own);
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(Process, TheChildGetsDefaultSignalsAndNoStrayDescriptor) {
    TempDir dir;
    const int opened = open(dir.path().c_str(), O_RDONLY);
    ASSERT_GE(opened, 0);
    // The copy gets a fixed number to look for later. dup2 clears close-on-exec on it, so a plain
    // fork and exec would pass it on to the child.
    const int stray = dup2(opened, 57);  // no close-on-exec
    close(opened);
    ASSERT_EQ(stray, 57);
    // An ignored signal stays ignored across exec, unlike one with a handler, so the child would
    // inherit this unless the start resets it.
    signal(SIGUSR1, SIG_IGN);
    const fs::path report = dir / "report";
    // `/proc/self` is that of ls and grep, not of the shell, but both inherit the shell's
    // descriptors and ignored signals, so their reports show what the shell was given.
    const std::string script = "ls /proc/self/fd > '" + report.string() +
                               ".fd'; grep SigIgn /proc/self/status > '" + report.string() + "'";
    // The shell here is the program under test's child, started by name like any other.
    auto pid = platform::start_process("/bin/sh", {"-c", script});
    ASSERT_TRUE(pid);
    ASSERT_TRUE(eventually([&] { return reaped(*pid); }));
    signal(SIGUSR1, SIG_DFL);
    close(stray);
    const std::string fds = TempDir::read_file(report.string() + ".fd");
    EXPECT_EQ(fds.find(std::to_string(stray) + "\n"), std::string::npos) << fds;
    const std::string ignored = TempDir::read_file(report);
    ASSERT_TRUE(ignored.starts_with("SigIgn:\t")) << ignored;
    // The line is "SigIgn:", a tab and a hexadecimal mask, so the digits begin at index 8. Signal
    // n is bit n - 1: where SIGUSR1 is 10, the bit tested is 0x200.
    const unsigned long long mask = std::stoull(ignored.substr(8), nullptr, 16);
    EXPECT_EQ(mask & (1ull << (SIGUSR1 - 1)), 0u) << ignored;
}

TEST(Process, AProgramThatCannotStartIsAnError) {
    // The failure comes back from the start itself, not as an exit status to be found later, both
    // for a path and for a name looked up in PATH.
    const auto missing = platform::start_process("/nao/existe", {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, platform::ErrorKind::NotFound);
    EXPECT_FALSE(
        platform::start_process("nao-existe-no-path", {}, platform::ProgramLookup::SearchPath));
}

// ---- Programs whose output is read

platform::ProgramEnd run_reading(const std::string& program, const std::vector<std::string>& args,
                                 std::size_t max_output = 64 * 1024) {
    auto running =
        platform::start_reading(program, args, platform::ProgramLookup::SearchPath, max_output);
    EXPECT_TRUE(running) << (running ? "" : running.error().message);
    // GoogleTest's ASSERT macros need a function returning void, so a failed start is recorded by
    // EXPECT and a default end is returned for the caller to compare.
    if (!running) return {};
    return (*running)->wait();
}

TEST(ProcessOutput, WhatTheProgramWroteAndHowItEnded) {
    struct Case {
        std::string program;
        std::vector<std::string> args;
        int exit_code;
        std::string output;
    };
    // An exit code of -1 stands for a program killed by a signal: the last shell kills itself, and
    // what it wrote before that is still delivered.
    const Case cases[] = {
        {"printf", {"%s|%s", "a $(id) b; rm x", "`y` && z"}, 0, "a $(id) b; rm x|`y` && z"},
        {"false", {}, 1, ""},
        // Standard input is empty, so a program reading it ends at once.
        {"cat", {}, 0, ""},
        // A shell as the child under test, started by name like any other program.
        {"/bin/sh", {"-c", "echo parcial; exit 3"}, 3, "parcial\n"},
        {"/bin/sh", {"-c", "echo antes; kill -9 $$"}, -1, "antes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const platform::ProgramEnd end = run_reading(c.program, c.args);
        EXPECT_EQ(end.exit_code, c.exit_code);
        EXPECT_EQ(end.output, c.output);
    }
}

TEST(ProcessOutput, OutputBeyondTheLimitIsDroppedAndTheProgramStillEnds) {
    // head writes 1,000,000 bytes, more than a Linux pipe holds by default, and 1000 are kept. A
    // reader that stopped at the limit would leave head blocked, and one that closed the pipe
    // would have it killed by SIGPIPE; exit code 0 rules out both.
    const platform::ProgramEnd end = run_reading("head", {"-c", "1000000", "/dev/zero"}, 1000);
    EXPECT_EQ(end.exit_code, 0) << "never stalled on a full pipe";
    EXPECT_EQ(end.output, std::string(1000, '\0'));
}

TEST(ProcessOutput, PollingSeesTheEndWithoutWaiting) {
    auto running =
        platform::start_reading("printf", {"pronto"}, platform::ProgramLookup::SearchPath);
    ASSERT_TRUE(running);
    std::optional<platform::ProgramEnd> end;
    // The assignment inside the condition keeps the result of the successful poll, since `poll`
    // gives an empty optional while the program runs.
    ASSERT_TRUE(eventually([&] { return (end = (*running)->poll()).has_value(); }));
    EXPECT_EQ(end->output, "pronto");
    EXPECT_EQ((*running)->poll()->exit_code, 0) << "the end stays";

    // A program that never stops writing: a poll still returns, with nothing yet; once
    // dropped, the program loses its pipe, ends and is reaped in the background.
    auto endless =
        platform::start_reading("cat", {"/dev/zero"}, platform::ProgramLookup::SearchPath, 10);
    ASSERT_TRUE(endless);
    EXPECT_FALSE((*endless)->poll());
    EXPECT_FALSE((*endless)->poll());
    endless->reset();
}

TEST(ProcessOutput, AProgramThatIsNotThereDoesNotStart) {
    const auto missing =
        platform::start_reading("nao-existe-no-path", {}, platform::ProgramLookup::SearchPath);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, platform::ErrorKind::NotFound);
}

TEST(Process, TheRunningExecutableIsFound) {
    const auto self = platform::current_executable();
    ASSERT_TRUE(self);
    // The name expected is that of the test binary, so renaming the build target means changing it
    // here too.
    EXPECT_EQ(self->filename(), "core_tests");
}

// ---- Children the caller owns

namespace child_tests {

using platform::Child;
using platform::StartOptions;

std::string read_to_end(platform::Descriptor output) {
    std::string text;
    char buffer[4096];
    // A read gives 0 only once every write end is closed, including copies held by processes the
    // child started. An interrupted read is tried again; another error ends the loop with the text
    // so far.
    for (ssize_t got; (got = ::read(output.get(), buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

std::optional<Child::Exit> end_of(Child& child) {
    std::optional<Child::Exit> exit;
    // `ended` has two layers: an error, or an optional that is empty while the child runs. If the
    // time runs out, the empty result differs from every `Exit` a caller compares it with.
    EXPECT_TRUE(eventually([&] {
        auto ended = child.ended();
        EXPECT_TRUE(ended) << (ended ? "" : ended.error().message);
        return ended && (exit = *ended).has_value();
    }));
    return exit;
}

// What the child wrote and how it ended, started with its output piped.
std::pair<std::string, std::optional<Child::Exit>> run(const fs::path& program,
                                                       const std::vector<std::string>& arguments,
                                                       StartOptions options) {
    options.output = platform::Output::Pipe;
    auto child = platform::start_child(program, arguments, options);
    EXPECT_TRUE(child) << (child ? "" : child.error().message);
    if (!child) return {};
    // The output is read to its end before the wait, because a child writing more than the pipe
    // holds would block and never end.
    std::string output = read_to_end(child->take_output());
    return {output, end_of(*child)};
}

TEST(StartedChild, TheOptionsReachTheChild) {
    TempDir dir;
    // pwd prints the path with links resolved, so a temporary folder reached through a link has to
    // be resolved the same way first.
    const fs::path folder = fs::canonical(dir.path());
    EXPECT_EQ(run("/bin/pwd", {}, {.folder = folder}).first, folder.string() + "\n");
    EXPECT_EQ(
        run("/usr/bin/env", {}, {.environment = std::vector<std::string>{"A=1", "b=dois"}}).first,
        "A=1\nb=dois\n")
        << "only the given variables";
    EXPECT_EQ(run("/bin/readlink", {"/proc/self/fd/0", "/proc/self/fd/2"},
                  {.input_and_errors = platform::InputAndErrors::Null})
                  .first,
              "/dev/null\n/dev/null\n");
    // Without the option, the output is ours: nothing to take.
    auto quiet = platform::start_child("/bin/true", {}, {});
    ASSERT_TRUE(quiet);
    EXPECT_FALSE(quiet->take_output().valid());
    EXPECT_EQ(end_of(*quiet), Child::Exit{.code = 0});
}

TEST(StartedChild, ThePipeIsHandedOverOnceBlockingAndClosedOnExec) {
    auto child = platform::start_child("/bin/echo", {"pronto"}, {.output = platform::Output::Pipe});
    ASSERT_TRUE(child);
    platform::Descriptor output = child->take_output();
    ASSERT_TRUE(output.valid());
    EXPECT_FALSE(child->take_output().valid()) << "handed over once";
    // Without close-on-exec a program started later would inherit the read end. With O_NONBLOCK
    // set, `read_to_end` would take an empty pipe's EAGAIN for an error and stop early.
    EXPECT_NE(fcntl(output.get(), F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(fcntl(output.get(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(read_to_end(std::move(output)), "pronto\n");
    EXPECT_EQ(end_of(*child), Child::Exit{.code = 0});
}

TEST(StartedChild, HowItEndedStaysOnceSeen) {
    struct Case {
        std::string script;
        std::optional<int> code;
    };
    const Case cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"kill -9 $$", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto child = platform::start_child("/bin/sh", {"-c", c.script}, {});
        ASSERT_TRUE(child);
        EXPECT_EQ(end_of(*child), Child::Exit{.code = c.code});
        EXPECT_EQ(child->ended().value(), Child::Exit{.code = c.code}) << "the end stays";
        // Once the child is reaped the system may give its pid to another process, which is why
        // `end` has to leave that number alone here.
        child->end();  // nothing to kill, nothing to wait for
        EXPECT_TRUE(no_longer_ours(child->pid()));
    }
}

TEST(StartedChild, EndingItKillsItsOwnGroupAndReapsIt) {
    auto child = platform::start_child(
        "/bin/sh", {"-c", "sleep 60 & echo $!; sleep 60"},
        {.output = platform::Output::Pipe, .group = platform::ProcessGroup::Own});
    ASSERT_TRUE(child);
    platform::Descriptor output = child->take_output();
    std::string line;
    // The line is read byte by byte up to its newline: both sleeps hold the pipe's write end, so
    // reading to the end would last a minute.
    char c = 0;
    while (::read(output.get(), &c, 1) == 1 && c != '\n') line += c;
    const pid_t left_behind = std::stoi(line);
    EXPECT_EQ(proc_stat(child->pid())->group, child->pid()) << "it leads its own group";
    // A shell without job control leaves its background jobs in its own group, so one signal to
    // the group reaches the second sleep too.
    EXPECT_EQ(proc_stat(left_behind)->group, child->pid());
    EXPECT_FALSE(child->ended().value()) << "still running";

    child->end();
    EXPECT_EQ(child->ended().value(), Child::Exit{}) << "killed: no exit code";
    EXPECT_TRUE(no_longer_ours(child->pid()));
    // The sleep is no child of ours: whoever adopts it reaps it in its own time, so this check is
    // repeated while the one for our child is made once.
    EXPECT_TRUE(eventually([&] { return not_running(left_behind); }))
        << "what it started in its group was killed with it";
    EXPECT_EQ(read_to_end(std::move(output)), "") << "nobody holds the pipe any more";
}

TEST(StartedChild, AChildStaysInOurGroupUnlessAskedAndADroppedOneIsEnded) {
    pid_t pid = 0;
    {
        auto child = platform::start_child("/bin/sleep", {"60"}, {});
        ASSERT_TRUE(child);
        pid = child->pid();
        EXPECT_EQ(proc_stat(pid)->group, getpgrp());
        // Locals are destroyed in reverse order, so `moved` ends the sleep first and the emptied
        // `child` goes after it.
        Child moved(std::move(*child));  // the handle moves; the child is ended once
    }
    EXPECT_TRUE(no_longer_ours(pid)) << "neither running nor a zombie";
}

TEST(StartedChild, TheProgramIsThePathGivenNeverSearchedInPath) {
    // `true` would be found by a search in PATH, so NotFound here shows that none was made.
    const auto by_name = platform::start_child("true", {}, {});
    ASSERT_FALSE(by_name);
    EXPECT_EQ(by_name.error().kind, platform::ErrorKind::NotFound);
    const auto missing =
        platform::start_child("/nao/existe", {}, {.output = platform::Output::Pipe});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, platform::ErrorKind::NotFound);
    TempDir dir;
    const auto no_folder = platform::start_child("/bin/true", {}, {.folder = dir / "nao-existe"});
    EXPECT_FALSE(no_folder) << "a folder that cannot be entered fails the start";
}

}  // namespace child_tests

}  // namespace
