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

#include "platform/process.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Waits, a short step at a time, up to a few seconds, for `done`.
template <class Done>
bool eventually(Done done) {
    for (int i = 0; i < 500; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// A process that is gone or a zombie no longer shows in /proc as running.
bool reaped(pid_t pid) {
    return kill(pid, 0) == -1 && errno == ESRCH;
}

TEST(Process, ArgumentsArriveAsGivenWithoutAShell) {
    TempDir dir;
    const fs::path origem = dir.write("origem; rm -rf x $(id)", "conteúdo");
    const fs::path destino = dir / "destino `x` && y";
    auto pid = platform::start_process("/bin/cp", {origem.string(), destino.string()});
    ASSERT_TRUE(pid) << pid.error().message;
    ASSERT_TRUE(eventually([&] { return fs::exists(destino) && reaped(*pid); }));
    EXPECT_EQ(TempDir::read_file(destino), "conteúdo");
}

TEST(Process, TheChildIsReapedAndNoOtherWaitIsDisturbed) {
    auto started = platform::start_process("/bin/true", {});
    ASSERT_TRUE(started);
    EXPECT_TRUE(eventually([&] { return reaped(*started); })) << "a zombie stayed";

    // A child of someone else in this process keeps its status for its own wait.
    const pid_t own = fork();
    if (own == 0) _exit(7);
    int status = 0;
    ASSERT_EQ(waitpid(own, &status, 0), own);
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(Process, TheChildGetsDefaultSignalsAndNoStrayDescriptor) {
    TempDir dir;
    const int opened = open(dir.path().c_str(), O_RDONLY);
    ASSERT_GE(opened, 0);
    const int stray = dup2(opened, 57);  // no close-on-exec
    close(opened);
    ASSERT_EQ(stray, 57);
    signal(SIGUSR1, SIG_IGN);
    const fs::path report = dir / "report";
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
    const unsigned long long mask = std::stoull(ignored.substr(8), nullptr, 16);
    EXPECT_EQ(mask & (1ull << (SIGUSR1 - 1)), 0u) << ignored;
}

TEST(Process, AProgramThatCannotStartIsAnError) {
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
    const platform::ProgramEnd end = run_reading("head", {"-c", "1000000", "/dev/zero"}, 1000);
    EXPECT_EQ(end.exit_code, 0) << "never stalled on a full pipe";
    EXPECT_EQ(end.output, std::string(1000, '\0'));
}

TEST(ProcessOutput, PollingSeesTheEndWithoutWaiting) {
    auto running =
        platform::start_reading("printf", {"pronto"}, platform::ProgramLookup::SearchPath);
    ASSERT_TRUE(running);
    std::optional<platform::ProgramEnd> end;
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
    EXPECT_EQ(self->filename(), "core_tests");
}

}  // namespace
