// The emulated screen fed bytes directly: text, colours and attributes, cursor moves, wide
// characters, the bounded history, the keys encoded in the modes the program asked for, the
// answers to its queries, and the selection as text; scrolls within margins, moves within a row,
// erasing in the pen's colour, the alternate screen, marks, resizing, and the picture taken
// without waiting for the reading thread.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gui/widgets/terminal_screen.h"

namespace gui::term {
namespace {

// Copies the screen's present picture into a fresh view, which is how the tests reach what
// row_text leaves out: colours, widths, cursor and selection. After a further feed or scroll they
// take a new view instead of rereading the old one.
ScreenView view_of(const Screen& screen) {
    ScreenView view;
    screen.copy_view(view);
    return view;
}

TEST(TerminalScreen, TextLandsInRowsAndLineBreaksMoveDown) {
    Screen screen({4, 20});
    screen.feed("ola mundo\r\nsegunda linha");
    EXPECT_EQ(screen.row_text(0), "ola mundo");
    EXPECT_EQ(screen.row_text(1), "segunda linha");
    EXPECT_EQ(screen.row_text(2), "");
    const ScreenView view = view_of(screen);
    // Checked before the dereference below: cursor_row is empty when the cursor is hidden or
    // scrolled out of sight.
    ASSERT_TRUE(view.cursor_row);
    EXPECT_EQ(*view.cursor_row, 1);
    EXPECT_EQ(view.cursor_col, 13);
}

TEST(TerminalScreen, ColoursAndAttributesAreKeptPerCell) {
    Screen screen({2, 20});
    // Each letter keeps the pen in force when it is written. The 0 that opens "0;1;4;7" drops the
    // RGB colour before setting the attributes, so "d" has the default foreground, and the last
    // reset leaves "f" equal to a cell that holds nothing but its character.
    screen.feed("\x1b[31ma\x1b[38;5;200mb\x1b[38;2;1;2;3mc\x1b[0;1;4;7md\x1b[0;44me\x1b[0mf");
    const ScreenView view = view_of(screen);
    EXPECT_EQ(view.at(0, 0).fg, CellColor::indexed(1));
    EXPECT_EQ(view.at(0, 1).fg, CellColor::indexed(200));
    EXPECT_EQ(view.at(0, 2).fg, CellColor::rgb(1, 2, 3));
    EXPECT_EQ(view.at(0, 3).attrs, attr::BOLD | attr::UNDERLINE | attr::INVERSE);
    EXPECT_EQ(view.at(0, 3).fg, CellColor{});
    EXPECT_EQ(view.at(0, 4).bg, CellColor::indexed(4));
    EXPECT_EQ(view.at(0, 5), (Cell{.ch = U'f'}));
}

TEST(TerminalScreen, CursorMovesAndErasesFollowTheSequences) {
    Screen screen({6, 20});
    // Positions in the sequences count from 1, the screen's from 0: "5;10H" puts X at row 4,
    // column 9, after nine blanks. "1;3H" then stands on the "c", and the erase takes that cell
    // and all to its right without moving the cursor.
    screen.feed("abcdef\x1b[5;10HX\x1b[1;3H\x1b[K");
    EXPECT_EQ(screen.row_text(0), "ab");
    EXPECT_EQ(screen.row_text(4), "         X");
    const ScreenView view = view_of(screen);
    EXPECT_EQ(*view.cursor_row, 0);
    EXPECT_EQ(view.cursor_col, 2);
    screen.feed("\x1b[?25l");  // hidden
    EXPECT_FALSE(view_of(screen).cursor_row);
}

TEST(TerminalScreen, AWideCharacterTakesTwoCells) {
    Screen screen({2, 10});
    // The literal is in two pieces because "a" is a hexadecimal digit and would be read as part of
    // the escape before it.
    screen.feed(
        "\xe7\x95\x8c"
        "a");  // 界a
    const ScreenView view = view_of(screen);
    EXPECT_EQ(view.at(0, 0).ch, U'\u754c');
    EXPECT_EQ(view.at(0, 0).width, 2);
    // Width 0 marks the second half of the wide character. It has no text of its own, so row_text
    // gives the character once, and "a" lands in column 2.
    EXPECT_EQ(view.at(0, 1).width, 0);
    EXPECT_EQ(view.at(0, 2).ch, U'a');
    EXPECT_EQ(screen.row_text(0),
              "\xe7\x95\x8c"
              "a");
    EXPECT_EQ(view.cursor_col, 3);
}

// Every line ends with a break, so the cursor is left on a blank row below the last one. On a
// screen of r rows, n lines therefore push n - r + 1 into the history: 4 lines on 3 rows push 2.
std::string numbered_lines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "linha " + std::to_string(i) + "\r\n";
    return text;
}

TEST(TerminalScreen, LinesScrolledOffTheTopGoToABoundedHistory) {
    Screen screen({3, 20}, 5);
    screen.feed(numbered_lines(4));
    EXPECT_EQ(screen.history_size(), 2u);
    EXPECT_EQ(screen.row_text(0), "linha 3");
    screen.scroll(1);
    EXPECT_EQ(screen.row_text(0), "linha 2");
    EXPECT_EQ(screen.row_text(1), "linha 3");
    EXPECT_FALSE(view_of(screen).cursor_row) << "the cursor's row is out of sight";
    // Asking for more than there is stops at the oldest line: 1 + 10 is held to the 2 lines of
    // history.
    screen.scroll(10);
    EXPECT_EQ(screen.scrolled(), 2);
    EXPECT_EQ(screen.row_text(0), "linha 1");

    // Reading the history keeps the same lines in sight while output goes on.
    screen.feed("linha 5\r\n");
    EXPECT_EQ(screen.row_text(0), "linha 1");
    screen.scroll_to_bottom();
    EXPECT_EQ(screen.row_text(0), "linha 4");

    screen.feed(numbered_lines(20));
    EXPECT_EQ(screen.history_size(), 5u);
    screen.scroll_to_top();
    EXPECT_EQ(screen.row_text(0), "linha 14");
}

TEST(TerminalScreen, GrowingTallerBringsHistoryLinesBack) {
    Screen screen({3, 20});
    screen.feed(numbered_lines(4));
    ASSERT_EQ(screen.history_size(), 2u);
    // The two added rows are filled from the two history lines, which empties the history and puts
    // the first line back on top.
    screen.resize({5, 20});
    EXPECT_EQ(screen.history_size(), 0u);
    EXPECT_EQ(screen.row_text(0), "linha 1");
    EXPECT_EQ(screen.size(), (GridSize{5, 20}));
}

struct KeyCase {
    const char* name;
    Key key;
    Modifiers modifiers;
    bool application_cursor;
    // A std::string and not a C string, because Ctrl+Space sends a single zero byte, which would
    // end a C string at length 0.
    std::string bytes;
};

TEST(TerminalScreen, KeysAreEncodedForTheProgramsMode) {
    // Ctrl with a letter sends the letter's place in the alphabet, so C gives 3 with or without
    // Shift. Alt puts an escape before the character. In "1;5C" the 5 is 1 plus 4 for Ctrl.
    const std::vector<KeyCase> cases = {
        {"up", Key::ArrowUp, {}, false, "\x1b[A"},
        {"up in application mode", Key::ArrowUp, {}, true, "\x1bOA"},
        {"left", Key::ArrowLeft, {}, false, "\x1b[D"},
        {"left in application mode", Key::ArrowLeft, {}, true, "\x1bOD"},
        {"ctrl right", Key::ArrowRight, CTRL_KEY, false, "\x1b[1;5C"},
        {"enter", Key::Enter, {}, false, "\r"},
        {"backspace", Key::Backspace, {}, false, "\x7f"},
        {"tab", Key::Tab, {}, false, "\t"},
        {"shift tab", Key::Tab, SHIFT_KEY, false, "\x1b[Z"},
        {"escape", Key::Escape, {}, false, "\x1b"},
        {"delete", Key::Delete, {}, false, "\x1b[3~"},
        {"f1", Key::F1, {}, false, "\x1bOP"},
        {"ctrl c", Key::C, CTRL_KEY, false, "\x03"},
        {"ctrl shift c", Key::C, CTRL_SHIFT_KEY, false, "\x03"},
        {"ctrl d", Key::D, CTRL_KEY, false, "\x04"},
        {"ctrl space", Key::Space, CTRL_KEY, false, std::string(1, '\0')},
        {"alt x", Key::X, {.alt = true}, false, "\x1bx"},
        {"alt shift x", Key::X, {.shift = true, .alt = true}, false, "\x1bX"},
        {"alt dot", Key::Period, {.alt = true}, false, "\x1b."},
    };
    for (const KeyCase& c : cases) {
        // A new screen for each case, so the application mode set for one does not carry over to
        // the next. Without a writer, the encoded bytes wait for take_written.
        Screen screen;
        if (c.application_cursor) screen.feed("\x1b[?1h");
        EXPECT_TRUE(screen.key(c.key, c.modifiers)) << c.name;
        EXPECT_EQ(screen.take_written(), c.bytes) << c.name;
    }
}

TEST(TerminalScreen, PlainCharacterKeysLeaveTheirTextToTextEvents) {
    Screen screen;
    // False tells the caller that the key wrote nothing. The character comes through text()
    // instead; if both wrote it, the program would receive it twice.
    EXPECT_FALSE(screen.key(Key::A, {}));
    EXPECT_FALSE(screen.key(Key::A, SHIFT_KEY));
    EXPECT_FALSE(screen.key(Key::Space, {}));
    EXPECT_EQ(screen.take_written(), "");
    screen.text("ação ok");
    EXPECT_EQ(screen.take_written(), "ação ok");
}

TEST(TerminalScreen, QueriesAreAnsweredThroughTheWriter) {
    Screen screen({5, 20});
    std::string answered;
    screen.set_writer([&](std::string_view bytes) { answered.append(bytes); });
    // After "ab" the cursor is at row 0, column 2, which the report gives counted from 1 as "1;3".
    screen.feed("ab\x1b[6n");
    EXPECT_EQ(answered, "\x1b[1;3R");
    EXPECT_EQ(screen.take_written(), "") << "the writer took it";
}

TEST(TerminalScreen, TheTitleIsTakenOnce) {
    Screen screen;
    screen.feed("\x1b]2;meu titulo\x07");
    EXPECT_EQ(screen.take_title(), "meu titulo");
    EXPECT_EQ(screen.take_title(), std::nullopt);
}

TEST(TerminalScreen, SelectedTextJoinsRowsAndDropsTrailingBlanks) {
    Screen screen({4, 20});
    screen.feed("primeira   \r\nsegunda linha\r\nterceira");
    EXPECT_FALSE(screen.has_selection());
    EXPECT_EQ(screen.selected_text(), "");
    // From the "m" of "primeira" to the "l" of "linha", in either order.
    screen.select(screen.point_at(1, 8), screen.point_at(0, 3));
    // Both end cells belong to the selection: column 3 of the first row to column 8 of the second.
    EXPECT_EQ(screen.selected_text(), "meira\nsegunda l");
    // Column 19 is far past the end of "terceira". Neither those unwritten cells nor the three
    // spaces typed after "primeira" come out in the text.
    screen.select(screen.point_at(0, 0), screen.point_at(2, 19));
    EXPECT_EQ(screen.selected_text(), "primeira\nsegunda linha\nterceira");
    screen.clear_selection();
    EXPECT_EQ(screen.selected_text(), "");
}

TEST(TerminalScreen, AWordIsSelectedUpToBlanksAndBrackets) {
    Screen screen({2, 40});
    screen.feed("ls -la /tmp/x.txt (dir) a");
    // The path fills columns 7 to 16, so column 10 is inside it; slashes and dots do not end a
    // word. Column 18 below is the bracket itself, which is selected alone.
    screen.select_word(screen.point_at(0, 10));
    EXPECT_EQ(screen.selected_text(), "/tmp/x.txt");
    screen.select_word(screen.point_at(0, 19));
    EXPECT_EQ(screen.selected_text(), "dir");
    screen.select_word(screen.point_at(0, 18));
    EXPECT_EQ(screen.selected_text(), "(");
}

TEST(TerminalScreen, OutputOverTheSelectionClearsItAndOutputElsewhereKeepsIt) {
    Screen screen({4, 20});
    screen.feed("alpha\r\nbeta\r\n");
    screen.select(screen.point_at(0, 0), screen.point_at(0, 4));
    screen.feed("gamma");  // the third row
    EXPECT_EQ(screen.selected_text(), "alpha");
    screen.feed("\x1b[1;1Hzz");
    EXPECT_FALSE(screen.has_selection());
}

TEST(TerminalScreen, TheSelectionFollowsItsTextIntoTheHistory) {
    Screen screen({3, 20});
    screen.feed("alpha\r\nbeta\r\n");
    screen.select(screen.point_at(0, 0), screen.point_at(0, 4));
    const std::uint64_t before = screen.version();
    // Two line breaks at the bottom push "alpha" and "beta" into the history. The selection must
    // stay with its line, not with screen row 0, where "gamma" now stands.
    screen.feed("gamma\r\ndelta\r\n");
    EXPECT_GT(screen.version(), before);
    EXPECT_EQ(screen.selected_text(), "alpha");
    screen.scroll_to_top();
    ScreenView view = view_of(screen);
    // A span's end is one past its last cell: the selection up to column 4 gives {0, 5}. A row
    // with nothing selected has the default span.
    EXPECT_EQ(view.selected[0], (ScreenView::Span{0, 5}));
    EXPECT_EQ(view.selected[1], ScreenView::Span{});
}

TEST(TerminalScreen, ResizingChangesTheGridAndKeepsAtLeastOneCell) {
    Screen screen({24, 80});
    screen.resize({10, 30});
    EXPECT_EQ(screen.size(), (GridSize{10, 30}));
    // 35 characters on 30 columns wrap, leaving 5 on the second row.
    screen.feed(std::string(35, 'x'));
    EXPECT_EQ(screen.row_text(1), std::string(5, 'x'));
    screen.resize({0, -3});
    EXPECT_EQ(screen.size(), (GridSize{1, 1}));
}

}  // namespace
}  // namespace gui::term

namespace gui::term {
namespace {

// Reads the rows in view, so after a scroll into the history these are the history's lines. Blank
// rows come out as empty strings and still count.
std::vector<std::string> rows_of(const Screen& screen) {
    std::vector<std::string> rows;
    for (int row = 0; row < screen.size().rows; ++row) rows.push_back(screen.row_text(row));
    return rows;
}

// `rows` lists the entire screen, so a case also fails when a row outside the margins moves.
struct ScrollCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> rows;
    std::size_t history = 0;
};

// Five rows "1" to "5" with the cursor on the last, then `bytes`.
TEST(TerminalScreen, ScrollsMoveWholeRowsWithinTheirMargins) {
    // No break after the "5": nothing has scrolled yet, and any history found later comes from the
    // case's own bytes.
    const std::string filled = "1\r\n2\r\n3\r\n4\r\n5";
    // Only lines leaving through the top of the screen can reach the history. With margins 2 to 4,
    // a line feed on row 4 drops "2" for good; with margins 1 to 3, "1" is kept. Scrolling by 3
    // keeps three lines, while scrolling by 9, more than the five rows, blanks the screen and
    // keeps none.
    const std::vector<ScrollCase> cases = {
        {"a line feed at the bottom", "\r\n6", {"2", "3", "4", "5", "6"}, 1},
        {"many at once", "\x1b[3S", {"4", "5", "", "", ""}, 3},
        {"more than the screen holds", "\x1b[9S", {"", "", "", "", ""}, 0},
        {"a region below the top keeps its lines out of the history",
         "\x1b[2;4r\x1b[4;1H\r\nx",
         {"1", "3", "4", "x", "5"},
         0},
        {"a region from the top gives its lines to the history",
         "\x1b[1;3r\x1b[3;1H\r\nx",
         {"2", "3", "x", "4", "5"},
         1},
        {"scrolling down inserts at the region's top",
         "\x1b[2;4r\x1b[2T",
         {"1", "", "", "2", "5"},
         0},
        {"inserting lines under the cursor", "\x1b[2;1H\x1b[2L", {"1", "", "", "2", "3"}, 0},
        {"deleting lines under the cursor", "\x1b[2;1H\x1b[2M", {"1", "4", "5", "", ""}, 0},
        {"a reverse index at the top", "\x1b[1;1H\x1bM", {"", "1", "2", "3", "4"}, 0},
    };
    for (const ScrollCase& c : cases) {
        Screen screen({5, 10});
        screen.feed(filled + c.bytes);
        EXPECT_EQ(rows_of(screen), c.rows) << c.name;
        EXPECT_EQ(screen.history_size(), c.history) << c.name;
    }
}

TEST(TerminalScreen, ColumnsMoveWithinTheirRow) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string row;
    };
    // "1;2H" stands on the "b". Deleting 2 pulls "def" left, whereas erasing 3 blanks "bcd" and
    // leaves "ef" in place. Erasing to the start includes the cursor's own cell, so from column 3
    // it takes "abc".
    const std::vector<Case> cases = {
        {"deleting characters", "\x1b[1;2H\x1b[2P", "adef"},
        {"inserting blanks", "\x1b[1;2H\x1b[2@", "a  bcdef"},
        {"inserting mode", "\x1b[1;2H\x1b[4hXY", "aXYbcdef"},
        {"erasing characters", "\x1b[1;2H\x1b[3X", "a   ef"},
        {"erasing to the start", "\x1b[1;3H\x1b[1K", "   def"},
    };
    for (const Case& c : cases) {
        Screen screen({2, 10});
        screen.feed("abcdef" + c.bytes);
        EXPECT_EQ(screen.row_text(0), c.row) << c.name;
    }
}

TEST(TerminalScreen, ErasedCellsTakeThePensBackground) {
    Screen screen({3, 6});
    // The green erase covers the blue end of the first row too, and leaves the cursor on the
    // second row, since erasing does not move it.
    screen.feed("abc\x1b[44m\x1b[K\r\n\x1b[42m\x1b[2J");
    const ScreenView view = view_of(screen);
    EXPECT_EQ(view.at(2, 0).bg, CellColor::indexed(2)) << "the whole screen erased in green";
    // The first row gets a yellow end, then the last of the three breaks scrolls it into the
    // history and moves the green second row to the top. The pen is reset before that break
    // because the row scrolled in is expected with the default background.
    screen.feed("\x1b[0m\x1b[1;1Habc\x1b[43m\x1b[K\r\n\x1b[0m\r\n\r\n");
    const ScreenView scrolled = view_of(screen);
    EXPECT_EQ(scrolled.at(0, 3).bg, CellColor::indexed(2)) << "the second row, still green";
    EXPECT_EQ(scrolled.at(2, 0).bg, CellColor{}) << "a row scrolled in with the default pen";
    screen.scroll_to_top();
    const ScreenView history = view_of(screen);
    EXPECT_EQ(history.at(0, 0).ch, U'a');
    EXPECT_EQ(history.at(0, 4).bg, CellColor::indexed(3)) << "the yellow end kept in the history";
}

TEST(TerminalScreen, TheAlternateScreenKeepsThePrimaryAndItsHistory) {
    Screen screen({3, 10});
    screen.feed("um\r\ndois\r\ntres\r\nquatro");
    ASSERT_EQ(screen.history_size(), 1u);
    screen.feed("\x1b[?1049h");
    EXPECT_TRUE(view_of(screen).alternate);
    EXPECT_EQ(rows_of(screen), (std::vector<std::string>{"", "", ""}));
    // Five lines on three rows scroll "a" and "b" off. They are dropped, and the history still
    // holds just "um" from the primary screen.
    screen.feed("a\r\nb\r\nc\r\nd\r\ne");
    EXPECT_EQ(rows_of(screen), (std::vector<std::string>{"c", "d", "e"}));
    EXPECT_EQ(screen.history_size(), 1u) << "nothing of the alternate screen is kept";
    screen.feed("\x1b[?1049l");
    EXPECT_FALSE(view_of(screen).alternate);
    EXPECT_EQ(rows_of(screen), (std::vector<std::string>{"dois", "tres", "quatro"}));
}

TEST(TerminalScreen, AWideCharacterWrittenOverShowsNarrow) {
    Screen screen({2, 10});
    screen.feed("\xe7\x95\x8c\xe7\x95\x8c");  // 界界
    // Column 2 is index 1, the second half of the first character. A half left without its partner
    // must not go on claiming two cells, so the first half falls to width 1.
    screen.feed("\x1b[1;2Hx");                // over the first one's second half
    ScreenView view = view_of(screen);
    EXPECT_EQ(view.at(0, 0).width, 1);
    EXPECT_EQ(view.at(0, 1).ch, U'x');
    EXPECT_EQ(view.at(0, 2).width, 2);
    screen.feed("\x1b[1;4H\x1b[K");  // the second one's second half erased
    view = view_of(screen);
    EXPECT_EQ(view.at(0, 2).width, 1);
}

TEST(TerminalScreen, ACombiningMarkJoinsItsLetter) {
    Screen screen({2, 10});
    screen.feed("e\xcc\x81z");  // e, combining acute, z
    const ScreenView view = view_of(screen);
    EXPECT_EQ(view.at(0, 0).ch, U'e');
    // The mark is stored in its letter's cell and takes no column, so "z" follows in column 1;
    // row_text writes it back after the letter.
    EXPECT_EQ(view.at(0, 0).mark, U'\u0301');
    EXPECT_EQ(view.at(0, 1).ch, U'z');
    EXPECT_EQ(screen.row_text(0), "e\xcc\x81z");
}

TEST(TerminalScreen, FewerRowsPushTheLinesAboveTheCursorIntoTheHistory) {
    Screen screen({5, 10});
    screen.feed("1\r\n2\r\n3\r\n4\r\n5");
    // The cursor is on the last row with nothing blank below it, so the two rows to lose come off
    // the top and are kept as history.
    screen.resize({3, 10});
    EXPECT_EQ(rows_of(screen), (std::vector<std::string>{"3", "4", "5"}));
    EXPECT_EQ(screen.history_size(), 2u);
    // With blank rows under the cursor, those go first.
    Screen short_text({5, 10});
    short_text.feed("1\r\n2");
    short_text.resize({3, 10});
    EXPECT_EQ(rows_of(short_text), (std::vector<std::string>{"1", "2", ""}));
    EXPECT_EQ(short_text.history_size(), 0u);
    // Narrower, the rows are cut; the history keeps its lines whole.
    screen.feed("\r\nabcdefghij");
    // The ten letters filled the row exactly without wrapping, and their line break sent "3" to
    // the history. Cutting to 4 columns leaves "abcd".
    screen.resize({3, 4});
    EXPECT_EQ(screen.row_text(2), "abcd");
    screen.scroll_to_top();
    EXPECT_EQ(screen.row_text(0), "1");
}

TEST(TerminalScreen, TheHistoryReusesTheLinesItLetsGo) {
    Screen screen({2, 8}, 3);
    for (int i = 0; i < 50; ++i) screen.feed(numbered_lines(7));
    EXPECT_EQ(screen.history_size(), 3u);
    screen.scroll_to_top();
    EXPECT_EQ(rows_of(screen), (std::vector<std::string>{"linha 4", "linha 5"}));
}

TEST(TerminalScreen, ThePictureIsHadWithoutWaitingForTheReadingThread) {
    Screen screen({4, 20});
    ScreenView picture;
    EXPECT_TRUE(screen.snapshot(picture));
    // False means the picture is already current and was left as it is.
    EXPECT_FALSE(screen.snapshot(picture)) << "nothing new";
    screen.feed("antes");
    EXPECT_TRUE(screen.snapshot(picture));
    EXPECT_EQ(picture.at(0, 0).ch, U'a');

    // The reading thread in the middle of a step: its answer to the program waits for the test.
    std::mutex gate;
    // Locked before the reader starts, so that its feed is sure to stop inside the writer below.
    gate.lock();
    std::atomic<bool> writing{false};
    screen.set_writer([&](std::string_view) {
        writing = true;
        std::lock_guard wait(gate);
    });
    // "depois" comes before the query, so the screen has already changed when the answer calls the
    // writer and the feed is held there.
    std::thread reader([&] { screen.feed("\r\ndepois\x1b[6n"); });
    while (!writing) std::this_thread::yield();
    EXPECT_FALSE(screen.snapshot(picture)) << "the last complete picture stays";
    EXPECT_EQ(picture.at(1, 0).ch, 0u);
    // The version too must be readable while the feed is held: a wait here would never end, as the
    // gate opens on the next line.
    EXPECT_NE(screen.version(), 0u);
    // Must come before the join, since the reader cannot finish its feed while the gate is shut.
    gate.unlock();
    reader.join();
    EXPECT_TRUE(screen.snapshot(picture));
    EXPECT_EQ(picture.at(1, 0).ch, U'd');
    EXPECT_EQ(picture.version, screen.version());
    // The writer refers to `gate` and `writing`, which are destroyed before the screen, so it is
    // taken away first.
    screen.set_writer({});
}

TEST(TerminalScreen, WheelReportsGoToAProgramThatAskedForThem) {
    Screen screen({10, 40});
    // Mode 1000 asks for mouse reports and 1006 chooses their form; turning off 1000 alone ends
    // them below.
    screen.feed("\x1b[?1000h\x1b[?1006h");
    EXPECT_TRUE(view_of(screen).mouse_reports);
    screen.report_wheel(2, 5, 2, {});
    screen.report_wheel(2, 5, -1, {});
    // One report per notch: two of 64 for the turn of 2, one of 65 for the turn of -1. Row 2,
    // column 5 is sent column first and counted from 1, as "6;3".
    EXPECT_EQ(screen.take_written(), "\x1b[<64;6;3M\x1b[<64;6;3M\x1b[<65;6;3M");
    screen.feed("\x1b[?1000l");
    EXPECT_FALSE(view_of(screen).mouse_reports);
}

}  // namespace
}  // namespace gui::term
