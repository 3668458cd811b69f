// Strings held back from libvterm until whole: what the library is given and what the program is
// answered, for titles and status requests it knows (given whole, however the writes cut them),
// settings it does not know (answered here, never given), strings cut off, left unfinished or
// too long, and every other byte (given untouched); the same through the screen, and through a
// real program on the pseudo terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gui/widgets/terminal_screen.h"
#include "gui/widgets/terminal_strings.h"
#include "gui/widgets/terminal_view.h"
#include "terminals_available.h"

namespace gui::term {
namespace {

using namespace std::string_literals;
// What an unknown setting is answered with. The last test spells it out in hexadecimal, 1b 50 30
// 24 72 1b 5c: ESC P 0 $ r ESC and a backslash, seven bytes.
const std::string REPLY(UNKNOWN_SETTING_REPLY);

// The two directions are gathered apart, so a case checks what each side received but not how the
// two were interleaved.
struct Filtered {
    std::string passed;
    std::string answered;
};

// One filter takes all the pieces, so a string left open by one piece goes on in the next. Nothing
// is flushed at the end: bytes still held after the last piece appear in neither result. The
// callbacks append, so it doesn't matter in how many calls the bytes come.
Filtered filtered(const std::vector<std::string>& pieces) {
    StringFilter filter;
    Filtered out;
    for (const std::string& piece : pieces) {
        filter.feed(
            piece, [&](std::string_view b) { out.passed.append(b); },
            [&](std::string_view b) { out.answered.append(b); });
    }
    return out;
}

// The byte fields are std::string and not char pointers because one case holds a NUL, which would
// end a C string early.
struct FilterCase {
    const char* name;
    std::string bytes;
    std::string passed;
    std::string answered;
};

TEST(TerminalStrings, StringsReachTheLibraryWholeAndUnknownSettingsNever) {
    // Literals are split where a hex escape comes before a letter such as b, since "\x18b" would
    // be read as one longer escape.
    const std::vector<FilterCase> cases = {
        {"text and sequences", "ola \x1b[31mmundo\x1b[0m\r\n\x1b]2;t\x07",
         "ola \x1b[31mmundo\x1b[0m\r\n\x1b]2;t\x07", ""},
        {"the pen", "\x1bP$qm\x1b\\", "\x1bP$qm\x1b\\", ""},
        {"the margins, ended by BEL", "\x1bP$qr\x07", "\x1bP$qr\x07", ""},
        {"the cursor's shape", "\x1bP$q q\x1b\\", "\x1bP$q q\x1b\\", ""},
        {"the protection", "\x1bP$q\"q\x1b\\", "\x1bP$q\"q\x1b\\", ""},
        {"the conformance level", "\x1bP$q\"p\x1b\\x", "\x1b\x18x", REPLY},
        {"two letters", "a\x1bP$qzz\x1b\\b",
         "a\x1b\x18"
         "b",
         REPLY},
        {"ended by BEL", "\x1bP$qzz\x07", "\x1b\x18", REPLY},
        {"no setting at all", "\x1bP$q\x1b\\", "\x1b\x18", REPLY},
        {"a known one with more after it", "\x1bP$qmm\x1b\\", "\x1b\x18", REPLY},
        {"a long one", "\x1bP$q" + std::string(500, 'z') + "\x1b\\", "\x1b\x18", REPLY},
        {"intermediates before the P", "\x1b P$qzz\x1b\\", "\x1b \x18", REPLY},
        {"controls inside run where they stand", "\x1bP$\nq\tzz\x1b\\", "\x1b\n\t\x18", REPLY},
        {"NUL and DEL inside are no part of it", "\x1bP$q\0m\x7f\x1b\\"s, "\x1b\0\x7fP$qm\x1b\\"s,
         ""},
        {"cancelled by CAN", "\x1bP$qzz\x18ok", "\x1b\x18ok", ""},
        {"cancelled by SUB", "\x1bP$qz\x1aok", "\x1b\x1aok", ""},
        {"left by another sequence", "\x1bP$qzz\x1b[1mok", "\x1b\x1b[1mok", ""},
        {"left by a second request", "\x1bP$qzz\x1bP$qm\x1b\\", "\x1b\x1bP$qm\x1b\\", ""},
        {"after an unfinished title", "\x1b]2;t\x1bP$qzz\x1b\\", "\x1b\x1b\x18", REPLY},
        {"a title too long to keep", "\x1b]2;" + std::string(5000, 't') + "\x07ok", "\x1b\x18ok",
         ""},
        {"other strings go whole", "\x1bPq#0;2;0;0;0~-\x1b\\", "\x1bPq#0;2;0;0;0~-\x1b\\", ""},
        {"a P inside a title is text", "\x1b]2;P$qzz\x07", "\x1b]2;P$qzz\x07", ""},
        {"a P in a control sequence is its final", "\x1b[2P$qzz", "\x1b[2P$qzz", ""},
    };
    for (const FilterCase& c : cases) {
        const Filtered whole = filtered({c.bytes});
        EXPECT_EQ(whole.passed, c.passed) << c.name;
        EXPECT_EQ(whole.answered, c.answered) << c.name;
        // Cut anywhere, the stream gives the same.
        for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
            // The cut runs from 1 to size - 1, so neither piece is empty and each boundary is
            // tried once, also those between ESC and P and inside the two-byte terminator.
            const Filtered two = filtered({c.bytes.substr(0, cut), c.bytes.substr(cut)});
            EXPECT_EQ(two.passed, c.passed) << c.name << ", cut at " << cut;
            EXPECT_EQ(two.answered, c.answered) << c.name << ", cut at " << cut;
        }
    }
}

// The answers made here and the library's own come out of the same take_written(). The margins
// come back as 1;5 because the screen has five rows, and the pen as 1 because bold was set just
// before.
TEST(TerminalStrings, TheScreenAnswersUnknownSettingsAndGoesOn) {
    struct Case {
        const char* name;
        std::string request;
        std::string answer;
    };
    const std::vector<Case> cases = {
        {"conformance level", "\x1bP$q\"p\x1b\\", REPLY},
        {"two letters", "\x1bP$qzz\x1b\\", REPLY},
        {"empty", "\x1bP$q\x07", REPLY},
        {"the margins, answered by the library", "\x1bP$qr\x1b\\", "\x1bP1$r1;5r\x1b\\"},
        {"the pen, answered by the library", "\x1b[1mx\x1bP$qm\x1b\\", "\x1bP1$r1m\x1b\\"},
    };
    for (const Case& c : cases) {
        Screen screen({5, 20});
        screen.feed("ab" + c.request + "cd");
        // Equality also shows that the library added no answer of its own to an unknown request.
        EXPECT_EQ(screen.take_written(), c.answer) << c.name;
        // Only the end is compared, because the pen's case prints an x of its own and its row
        // reads "abxcd". A library still inside the string would have swallowed the "cd".
        EXPECT_TRUE(screen.row_text(0).ends_with("cd")) << c.name << ": " << screen.row_text(0);
    }
    // Fed a byte at a time, as a slow program writes it.
    Screen screen({5, 20});
    for (char c : std::string("\x1bP$q\"p\x1b\\ok")) screen.feed(std::string(1, c));
    EXPECT_EQ(screen.take_written(), REPLY);
    EXPECT_EQ(screen.row_text(0), "ok");
}

TEST(TerminalStrings, ATitleCutByTheWritesArrivesWhole) {
    const std::vector<std::vector<std::string>> writes = {
        {"\x1b]2;meu ti", "tulo\x07"},
        {"\x1b]2;meu titulo\x1b", "\\"},  // the terminator's two bytes apart
        {"\x1b", "]2;meu titulo\x1b\\"},
        {std::string("\x1b]2;meu titulo\x1b\\").substr(0, Screen::FEED_STEP - 4) + "x"},
    };
    for (const auto& pieces : writes) {
        Screen screen;
        for (const std::string& piece : pieces) screen.feed(piece);
        EXPECT_EQ(screen.take_title(), "meu titulo") << ::testing::PrintToString(pieces);
    }
    // A title across the screen's own steps.
    Screen screen;
    // The padding leaves five bytes of the first step for the title, ESC ] 2 ; m, and the other
    // ten fall in the next step.
    screen.feed(std::string(Screen::FEED_STEP - 5, 'x') + "\x1b]2;meu titulo\x07");
    EXPECT_EQ(screen.take_title(), "meu titulo");
}

using namespace std::chrono_literals;

// The terminal is set raw and without echo first: otherwise the answers, which hold no line feed,
// would wait in the line buffer and be echoed onto the row being read. Two requests bring two
// answers of seven bytes, hence the 14 that head waits for.
TEST(TerminalStrings, AProgramAskingForAnUnknownSettingReadsTheAnswer) {
    SKIP_WITHOUT_TERMINALS();
    auto sender = std::make_shared<platform::Channel<Message>>();
    // The program asks, then reads the seven bytes of the answer and shows them in hexadecimal.
    auto backend = start({.start = 1,
                          .repaint = std::make_shared<RepaintRequests>(),
                          .sender = sender,
                          .program = "/bin/sh",
                          .arguments = {"-c",
                                        "stty raw -echo; printf '\\033P$q\"p\\033\\\\'; "
                                        "printf '\\033P$qzz\\033\\\\'; "
                                        "head -c 14 | od -An -tx1 | tr -d ' \\n'"}});
    ASSERT_TRUE(backend) << backend.error();
    std::string shown;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The screen is polled, since the program runs on its own time. On a timeout the last row read
    // goes on to the comparison, which then shows how far it got.
    while (std::chrono::steady_clock::now() < deadline) {
        shown = (*backend)->screen()->row_text(0);
        // One answer alone already ends in 1b5c, so the seam between the two, 1b5c1b50, must be
        // there as well.
        if (shown.find("1b5c1b50") != std::string::npos && shown.ends_with("1b5c")) break;
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(shown, "1b503024721b5c1b503024721b5c");
}

}  // namespace
}  // namespace gui::term
