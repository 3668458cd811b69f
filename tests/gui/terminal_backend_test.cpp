// The back end with a real shell on a pseudo terminal: what it writes reaches the screen, the
// events arrive paired with the start's number, a resize reaches the shell's terminal, and the
// shell's end is reported once.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gui/widgets/terminal_screen.h"
#include "gui/widgets/terminal_view.h"
#include "terminals_available.h"

namespace gui::term {
namespace {

using namespace std::chrono_literals;

struct Started {
    std::shared_ptr<RepaintRequests> repaint = std::make_shared<RepaintRequests>();
    Sender sender = std::make_shared<platform::Channel<Message>>();
    std::vector<Message> received;
    std::unique_ptr<Backend> backend;

    Launch launch(std::uint64_t start, std::string program) const {
        return {.start = start,
                .repaint = repaint,
                .sender = sender,
                .program = std::move(program),
                .arguments = {}};
    }
    // Waits, a short step at a time and a few seconds at most, for the shell.
    bool eventually(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            for (Message& m : sender->take_all()) received.push_back(std::move(m));
            if (done()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    // A row that ends with `text` and is not the command typed: input typed before the shell
    // reads it is echoed before the prompt, so the output may follow a prompt on its row.
    bool shows_output(const std::string& text, const std::string& command) {
        Screen& screen = *backend->screen();
        for (int row = 0; row < screen.size().rows; ++row) {
            const std::string shown = screen.row_text(row);
            if (shown.ends_with(text) && shown.find(command) == std::string::npos) return true;
        }
        return false;
    }
    std::string rows() const {
        std::string text;
        Screen& screen = *backend->screen();
        for (int row = 0; row < screen.size().rows; ++row) text += screen.row_text(row) + "|\n";
        return text;
    }
    template <class Kind>
    std::size_t count() const {
        std::size_t n = 0;
        for (const Message& m : received) n += std::holds_alternative<Kind>(m.second) ? 1 : 0;
        return n;
    }
};

TEST(TerminalBackend, AShellsOutputReachesTheScreenAndItsEndIsReportedOnce) {
    SKIP_WITHOUT_TERMINALS();
    Started s;
    auto backend = start(s.launch(7, "\"/bin/sh\""));  // the quotes of a command line come off
    ASSERT_TRUE(backend) << backend.error();
    s.backend = std::move(*backend);

    // The echoed command differs from its output, so only the output matches.
    s.backend->write("echo pal''avra\n");
    EXPECT_TRUE(s.eventually([&] { return s.shows_output("palavra", "echo"); })) << s.rows();
    EXPECT_GE(s.count<events::Output>(), 1u);
    EXPECT_TRUE(s.repaint->take()) << "output asks for a frame";

    s.backend->resize({400, 250}, {10, 20});
    EXPECT_EQ(s.backend->screen()->size(), (GridSize{12, 40}));
    s.backend->write("stty size\n");
    EXPECT_TRUE(s.eventually([&] { return s.shows_output("12 40", "stty"); }));

    s.backend->write("printf '\\033]2;titulo\\007'\n");
    EXPECT_TRUE(s.eventually([&] {
        for (const Message& m : s.received) {
            const auto* title = std::get_if<events::Title>(&m.second);
            if (title != nullptr && title->title == "titulo") return true;
        }
        return false;
    }));

    s.backend->write("exit\n");
    EXPECT_TRUE(s.eventually([&] { return s.count<events::Exited>() == 1; }));
    for (const Message& m : s.received) EXPECT_EQ(m.first, 7u);
    s.backend.reset();
    for (Message& m : s.sender->take_all()) s.received.push_back(std::move(m));
    EXPECT_EQ(s.count<events::Exited>(), 1u);
}

TEST(TerminalBackend, DroppingTheBackEndHangsTheShellUp) {
    SKIP_WITHOUT_TERMINALS();
    Started s;
    auto backend = start(s.launch(3, "/bin/sh"));
    ASSERT_TRUE(backend) << backend.error();
    const auto before = std::chrono::steady_clock::now();
    backend->reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
    EXPECT_TRUE(s.eventually([&] { return s.count<events::Exited>() == 1; }));
}

TEST(TerminalBackend, AProgramThatCannotStartGivesTheSystemsText) {
    Started s;
    auto backend = start(s.launch(1, "/nao/existe/shell"));
    ASSERT_FALSE(backend);
    EXPECT_TRUE(backend.error().ends_with(" (os error 2)")) << backend.error();
    EXPECT_GT(backend.error().size(), std::string(" (os error 2)").size());
}

}  // namespace
}  // namespace gui::term
