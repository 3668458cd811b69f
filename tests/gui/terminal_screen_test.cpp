// The emulated screen fed bytes directly: text, colours and attributes, cursor moves, wide
// characters, the bounded history, the keys encoded in the modes the program asked for, the
// answers to its queries, and the selection as text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/widgets/terminal_screen.h"

namespace gui::term {
namespace {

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
    ASSERT_TRUE(view.cursor_row);
    EXPECT_EQ(*view.cursor_row, 1);
    EXPECT_EQ(view.cursor_col, 13);
}

TEST(TerminalScreen, ColoursAndAttributesAreKeptPerCell) {
    Screen screen({2, 20});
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
    screen.feed(
        "\xe7\x95\x8c"
        "a");  // 界a
    const ScreenView view = view_of(screen);
    EXPECT_EQ(view.at(0, 0).ch, U'\u754c');
    EXPECT_EQ(view.at(0, 0).width, 2);
    EXPECT_EQ(view.at(0, 1).width, 0);
    EXPECT_EQ(view.at(0, 2).ch, U'a');
    EXPECT_EQ(screen.row_text(0),
              "\xe7\x95\x8c"
              "a");
    EXPECT_EQ(view.cursor_col, 3);
}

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
    std::string bytes;
};

TEST(TerminalScreen, KeysAreEncodedForTheProgramsMode) {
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
        Screen screen;
        if (c.application_cursor) screen.feed("\x1b[?1h");
        EXPECT_TRUE(screen.key(c.key, c.modifiers)) << c.name;
        EXPECT_EQ(screen.take_written(), c.bytes) << c.name;
    }
}

TEST(TerminalScreen, PlainCharacterKeysLeaveTheirTextToTextEvents) {
    Screen screen;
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
    EXPECT_EQ(screen.selected_text(), "meira\nsegunda l");
    screen.select(screen.point_at(0, 0), screen.point_at(2, 19));
    EXPECT_EQ(screen.selected_text(), "primeira\nsegunda linha\nterceira");
    screen.clear_selection();
    EXPECT_EQ(screen.selected_text(), "");
}

TEST(TerminalScreen, AWordIsSelectedUpToBlanksAndBrackets) {
    Screen screen({2, 40});
    screen.feed("ls -la /tmp/x.txt (dir) a");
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
    screen.feed("gamma\r\ndelta\r\n");
    EXPECT_GT(screen.version(), before);
    EXPECT_EQ(screen.selected_text(), "alpha");
    screen.scroll_to_top();
    ScreenView view = view_of(screen);
    EXPECT_EQ(view.selected[0], (ScreenView::Span{0, 5}));
    EXPECT_EQ(view.selected[1], ScreenView::Span{});
}

TEST(TerminalScreen, ResizingChangesTheGridAndKeepsAtLeastOneCell) {
    Screen screen({24, 80});
    screen.resize({10, 30});
    EXPECT_EQ(screen.size(), (GridSize{10, 30}));
    screen.feed(std::string(35, 'x'));
    EXPECT_EQ(screen.row_text(1), std::string(5, 'x'));
    screen.resize({0, -3});
    EXPECT_EQ(screen.size(), (GridSize{1, 1}));
}

}  // namespace
}  // namespace gui::term
