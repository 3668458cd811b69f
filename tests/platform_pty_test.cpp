// A program on a pseudo terminal: it gets the terminal as its controlling one on the standard
// descriptors and nothing else of ours, the terminal's kind in its environment, the folder and
// the size it was given; its output is read to the end; dropping the terminal ends and reaps it.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/pty.h"
#include "temp_dir.h"
#include "terminals_available.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// What the program writes until it ends, or until `marker` shows; a program still running
// after a few seconds is cut off so that a failing test ends too.
std::string output_until_end(Pty& pty, std::string_view marker = {}) {
    // `read` can block, so the time limit has to come from another thread. The watchdog calls
    // `stop_reading` in both cases, after the deadline or once the loop is over, so callers here
    // use this function once per terminal.
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        pty.stop_reading();
    });
    std::string output;
    std::array<char, 4096> buffer;
    while (const std::size_t got = pty.read(buffer)) {
        output.append(buffer.data(), got);
        // The whole output is searched each time, not just the new bytes, since a marker may be
        // split between two reads.
        if (!marker.empty() && output.find(marker) != std::string::npos) break;
    }
    // The flag is set before the join; otherwise the join would last until the ten-second
    // deadline.
    done = true;
    watchdog.join();
    return output;
}

std::string run(const std::string& script, TerminalSize size = {}) {
    auto pty = Pty::start({.program = "/bin/sh", .arguments = {"-c", script}, .size = size});
    // The streamed message is evaluated only when the check fails, so `error()` is not called on a
    // started terminal.
    EXPECT_TRUE(pty) << pty.error().message;
    return pty ? output_until_end(**pty) : std::string();
}

bool eventually_gone(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::kill(pid, 0) == -1 && errno == ESRCH) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(Pty, TheProgramRunsOnItsControllingTerminalWithTheSizeGiven) {
    SKIP_WITHOUT_TERMINALS();
    // Opening `/dev/tty` works only for a process with a controlling terminal, and `&&` makes
    // "tty-ok" depend on it. `stty size` prints rows, then columns, of the terminal on standard
    // input.
    const std::string output =
        run("printf 'ola '; exec 3</dev/tty && echo tty-ok; stty size", {.rows = 30, .cols = 100});
    EXPECT_NE(output.find("ola tty-ok"), std::string::npos) << output;
    EXPECT_NE(output.find("30 100"), std::string::npos) << output;
}

TEST(Pty, TheChildGetsOnlyTheStandardDescriptorsAndTheTerminalsKind) {
    SKIP_WITHOUT_TERMINALS();
    // The shell waits in its own `read`, which opens nothing; its descriptors are listed from
    // here, since a program it ran to list them would hold pipes of its own meanwhile.
    auto pty = Pty::start(
        {.program = "/bin/sh", .arguments = {"-c", "echo $TERM $COLORTERM pronto; read linha"}});
    ASSERT_TRUE(pty) << pty.error().message;
    // "pronto" is the last word echoed, so once it shows the two values before it are complete,
    // and the shell stays alive in `read` while its descriptors are listed.
    const std::string output = output_until_end(**pty, "pronto");
    EXPECT_NE(output.find("xterm-256color truecolor"), std::string::npos) << output;
    std::vector<std::string> descriptors;
    const std::filesystem::path fds =
        std::filesystem::path("/proc") / std::to_string((*pty)->child()) / "fd";
    for (const auto& entry : std::filesystem::directory_iterator(fds)) {
        descriptors.push_back(entry.path().filename().string());
    }
    std::ranges::sort(descriptors);
    EXPECT_EQ(descriptors, (std::vector<std::string>{"0", "1", "2"}));
}

TEST(Pty, ArgumentsArriveAsGivenAndTheFolderIsTheWorkingOne) {
    SKIP_WITHOUT_TERMINALS();
    TempDir dir;
    // After `-c` and the script, "sh" becomes `$0` and the rest `"$@"`. printf repeats its format
    // for each argument, giving `a b|$(id)|`; an argument split at the space would give `a|b|`.
    auto pty = Pty::start({.program = "/bin/sh",
                           .arguments = {"-c", "pwd; printf '%s|' \"$@\"", "sh", "a b", "$(id)"},
                           .folder = dir.path()});
    ASSERT_TRUE(pty) << pty.error().message;
    const std::string output = output_until_end(**pty);
    EXPECT_NE(output.find(dir.path().string()), std::string::npos) << output;
    EXPECT_NE(output.find("a b|$(id)|"), std::string::npos) << output;
}

TEST(Pty, TheLastOutputOfAProgramThatEndsAtOnceIsRead) {
    SKIP_WITHOUT_TERMINALS();
    // Losing the last output is a race between the program's end and the reader, so one pass could
    // miss it; the number tells the runs apart.
    for (int i = 0; i < 20; ++i) {
        const std::string output = run("echo fim-" + std::to_string(i));
        EXPECT_NE(output.find("fim-" + std::to_string(i)), std::string::npos)
            << i << ": " << output;
    }
}

TEST(Pty, TheEndIsSeenWhileAProgramLeftBehindHoldsTheTerminal) {
    SKIP_WITHOUT_TERMINALS();
    const auto before = std::chrono::steady_clock::now();
    // The sleep keeps the terminal open for 20 seconds after the shell has ended. Finishing under
    // 5 shows that the shell's end is what counts, and that the 10-second watchdog did not cut the
    // reading off.
    const std::string output = run("sleep 20 & echo pai");
    EXPECT_NE(output.find("pai"), std::string::npos) << output;
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
}

TEST(Pty, AFailedStartGivesTheSystemsError) {
    SKIP_WITHOUT_TERMINALS();
    auto missing = Pty::start({.program = "/nao/existe/programa"});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ENOENT);
    EXPECT_FALSE(missing.error().message.empty());
    auto no_folder = Pty::start({.program = "/bin/sh", .folder = "/nao/existe/pasta"});
    ASSERT_FALSE(no_folder);
    EXPECT_EQ(no_folder.error().code, ENOENT);
}

TEST(Pty, WrittenBytesReachTheProgramAndAResizeReachesItsTerminal) {
    SKIP_WITHOUT_TERMINALS();
    auto pty =
        Pty::start({.program = "/bin/sh", .arguments = {"-c", "read x; echo \"[$x]\"; stty size"}});
    ASSERT_TRUE(pty) << pty.error().message;
    // The shell is held in `read x` until a line arrives, so resizing before writing makes sure
    // `stty size` runs with the new size already set.
    ASSERT_TRUE(
        (*pty)->resize({.rows = 12, .cols = 34, .width_pixels = 340, .height_pixels = 240}));
    ASSERT_TRUE((*pty)->write("palavra\n"));
    const std::string output = output_until_end(**pty);
    EXPECT_NE(output.find("[palavra]"), std::string::npos) << output;
    EXPECT_NE(output.find("12 34"), std::string::npos) << output;
}

TEST(Pty, AWriteLargerThanTheTerminalTakesNeverBlocks) {
    SKIP_WITHOUT_TERMINALS();
    auto pty = Pty::start({.program = "/bin/sh", .arguments = {"-c", "sleep 1; wc -c"}});
    ASSERT_TRUE(pty) << pty.error().message;
    const auto before = std::chrono::steady_clock::now();
    // Each line has 201 bytes with its newline, so 100 of them make the 20100 that wc reports.
    std::string line(200, 'x');
    line += '\n';
    for (int i = 0; i < 100; ++i) ASSERT_TRUE((*pty)->write(line));
    // The program reads nothing during its first second, and the lines are more than a Linux
    // terminal holds unread. Finishing within half a second means the writes did not wait for the
    // reader.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
    // Byte 4 is Ctrl-D: at the start of a line the terminal turns it into end of file, which lets
    // wc finish.
    ASSERT_TRUE((*pty)->write("\x04"));
    const std::string output = output_until_end(**pty);
    EXPECT_NE(output.find("20100"), std::string::npos) << output.substr(output.size() - 40);
}

TEST(Pty, DroppingTheTerminalEndsAndReapsTheProgram) {
    SKIP_WITHOUT_TERMINALS();
    auto pty = Pty::start({.program = "/bin/sh", .arguments = {"-c", "sleep 30"}});
    ASSERT_TRUE(pty) << pty.error().message;
    const pid_t child = (*pty)->child();
    const auto before = std::chrono::steady_clock::now();
    pty->reset();
    // The drop returns at once while the program is ended in the background, hence the repeated
    // check that follows.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 200ms) << "the drop waited";
    EXPECT_TRUE(eventually_gone(child)) << "the program was left running or as a zombie";
}

TEST(Pty, AProgramThatIgnoresTheHangUpIsKilledInTheEnd) {
    SKIP_WITHOUT_TERMINALS();
    auto pty = Pty::start(
        {.program = "/bin/sh", .arguments = {"-c", "trap '' HUP; echo pronto; sleep 30"}});
    ASSERT_TRUE(pty) << pty.error().message;
    const pid_t child = (*pty)->child();
    // Waiting for the word makes sure the trap is set before the hang-up comes; an earlier one
    // would end the shell the ordinary way and prove nothing.
    output_until_end(**pty, "pronto");
    const auto before = std::chrono::steady_clock::now();
    pty->reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 200ms) << "the drop waited";
    // The wait of 10 seconds is shorter than the sleep of 30, so the program cannot have ended by
    // itself.
    EXPECT_TRUE(eventually_gone(child));
}

}  // namespace
}  // namespace platform
