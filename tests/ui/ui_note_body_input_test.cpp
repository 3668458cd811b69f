// The body editor's own input in an App over a vault: pasting (with the wait for the clipboard
// on the application clock), the size limit, list indentation, the table guard, the caret kept
// off separator rows, list continuation and pairing, links under the pointer, and the "[[" list.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_note_body.h"
#include "gui/core/layout.h"
#include "gui/widgets/text_edit_state.h"
#include "note_tab_fixture.h"
#include "ui_note.h"

namespace {

using gui::CursorRange;
using gui::Key;

// Base of the fixtures here. A test opens a note, sets the caret, pushes input events into the
// shell and draws, since an event takes effect in the frame drawn after it; then it compares the
// note's text and the caret. Positions count characters (code points), not bytes: an emoji with
// its skin tone takes two. What the editor holds and what the note holds are separate, and an edit
// can reach the second a frame later, so some tests look at both.
class BodyInput : public NoteBodyFixture {
protected:
    void open(std::string_view path, std::string_view text, bool source = false) {
        open_in_editor(path, text, source);
    }
    void paste(std::string text) {
        shell.push(gui::event::Paste{std::move(text)});
        draw();
    }
};

// [SECTION] Pasting

TEST_F(BodyInput, APasteWaitsForTheClipboardOnTheApplicationClock) {
    // The wait's deadline is 3 on the shell's clock. An answer at 3.5 comes too late, and silence
    // gives up at 3.1 with a different message. The answer at 1 is in time but finds the note
    // changed, and the one at 2 goes in.
    struct Case {
        const char* name;
        double answered_at;              // when the clipboard's text arrives
        std::optional<std::string> got;  // none: the clipboard stays silent
        bool note_changed;
        bool plain;
        std::string want_text;
        std::vector<std::string> want_toasts;
    };
    const Case cases[] = {
        {"silent",
         3.1,
         std::nullopt,
         false,
         false,
         "abc def",
         {"A área de transferência não respondeu. Tente de novo."}},
        {"late", 3.5, "X", false, false, "abc def", {"A colagem expirou; tente de novo."}},
        {"changed", 1, "X", true, false, "outro", {"A colagem foi cancelada: a nota mudou."}},
        {"plain, caret moved", 2, "X\u202Ey", false, true, "Xy def", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before leaves the clock as late as 3.5, already past the deadline of 3, so it
        // has to go back before the next wait is set up.
        shell.set_time(0);
        open(std::string(c.name) + ".md", "abc def");
        app->toasts.clear();
        // The wait is put in place by hand, as if a paste over characters 0 to 3 ("abc") had been
        // asked for at time 0. Its target and range are fixed here and don't follow the caret.
        app->session->note->editor.pending_paste =
            editor::PendingPaste{.alvo = app->alvo_de(5, shown, false),
                                 .start = 0,
                                 .end = 3,
                                 .deadline = 3,
                                 .plain = c.plain};
        // The caret goes to the end, away from the stored range. In the last case a paste at the
        // caret would give "abc defXy"; "Xy def" proves the stored range was replaced, and that
        // the plain paste dropped the direction override U+202E.
        place(CursorRange::caret(7));
        if (c.note_changed) {
            // The text changes through the vault, behind the editor's back, so the range 0 to 3 no
            // longer stands for what was there when the paste was asked for.
            ASSERT_FALSE(app->vault->set_text(shown, "outro"));
        }
        shell.set_time(c.answered_at);
        if (c.got) {
            paste(*c.got);
        } else {
            // With no answer, drawing a frame past the deadline is enough to end the wait and show
            // the message; no event is needed.
            draw();
        }
        EXPECT_EQ(text(), c.want_text);
        EXPECT_EQ(toasts(), c.want_toasts);
        // Inserted, expired or cancelled, the wait has to be gone afterwards.
        EXPECT_FALSE(app->session->note->editor.pending_paste);
    }
}

// With no wait pending the text goes in at the caret, and CRLF becomes a single line feed: "Z\r\n"
// counts as two characters, so the caret moves from 1 to 3.
TEST_F(BodyInput, APasteWithoutAWaitGoesToTheCaret) {
    open("a.md", "abc");
    place(CursorRange::caret(1));
    paste("Z\r\n");
    EXPECT_EQ(text(), "aZ\nbc");
    EXPECT_EQ(caret(), CursorRange::caret(3));
}

TEST_F(BodyInput, APastePastTheSizeLimitChangesNothing) {
    std::string big;
    while (big.size() + 100 < ui_note::LIMITE_DA_NOTA) big += std::string(99, 'a') + "\n";
    // Whatever length the loop stopped at, the note ends up exactly two bytes under the limit, so
    // the three pasted bytes would pass it by one. The paste is refused whole, not cut to fit.
    big.resize(ui_note::LIMITE_DA_NOTA - 2, 'b');
    open("a.md", big);
    place(CursorRange::caret(0));
    paste("xyz");
    EXPECT_EQ(text(), big);
    EXPECT_EQ(toasts(),
              (std::vector<std::string>{"A nota passaria do limite de 4 MiB do app; nada foi "
                                        "alterado."}));
}

TEST_F(BodyInput, APipePastedIntoACellIsEscapedButNotBeforeTheTable) {
    const std::string table = "| a | b |\n|---|---|\n| 1 | 2 |\n";
    open("t.md", table);
    // Character 2 is just before the "a", inside the first cell, where a raw pipe would start a
    // new column. Character 0, used further down, is before the table's opening pipe, so there the
    // pasted pipe stays as it is.
    place(CursorRange::caret(2));
    paste("x|y");
    EXPECT_EQ(text(), "| x\\|ya | b |\n|---|---|\n| 1 | 2 |\n");
    place(CursorRange::caret(0));
    paste("p|q\n");
    EXPECT_EQ(text().substr(0, 4), "p|q\n");
}

// [SECTION] List indentation

TEST_F(BodyInput, TabAndShiftTabIndentListLines) {
    // The caret moves by what is added or removed before it on its line. In the first case
    // Shift+Tab takes four of the six spaces, so 9 becomes 5; a removed tab takes 4 to 3. A line
    // with no indentation is left alone.
    struct Case {
        const char* text;
        std::size_t caret;
        bool back;
        const char* want;
        std::size_t want_caret;
    };
    const Case cases[] = {
        {"      - a", 9, true, "  - a", 5},
        {"\t- a", 4, true, "- a", 3},
        {"- a", 3, true, "- a", 3},
        {"- a", 3, false, "\t- a", 4},
        {"x\n\t- a", 2, true, "x\n- a", 2},  // the caret at the line's start stays on it
        {"```\n- a\n```", 7, false, "```\n- a\t\n```", 8},  // inside fenced code: the editor's
        {"plain", 5, false, "plain\t", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The reference's offset in the array is the case's index, which gives each case a note of
        // its own. The loop variable must stay a reference, as a copy would have no place in the
        // array.
        open(fmt::format("l{}.md", &c - cases), c.text);
        place(CursorRange::caret(c.caret));
        key(Key::Tab, c.back ? gui::SHIFT_KEY : gui::Modifiers{});
        EXPECT_EQ(text(), c.want);
        EXPECT_EQ(caret(), CursorRange::caret(c.want_caret));
    }
}

// [SECTION] Tables

TEST_F(BodyInput, TheGuardUndoesAnEditBreakingATable) {
    const std::string note = "a\n\n| x | y |\n|---|---|\n| 1 | 2 |\n";
    open("t.md", note);
    // Characters 0 to 5 run from the "a" to the space after the header's first pipe, so replacing
    // them would take away the table's opening pipe.
    place(CursorRange::select(0, 5));
    key(Key::Tab);  // the text editor's own: a tab in place of the selection
    EXPECT_EQ(app->session->note->editor.buffer(), note);
    EXPECT_EQ(text(), note);
    EXPECT_EQ(caret(), CursorRange::select(0, 5));
    // If the refused edit stayed in the history, an undo or redo could bring the broken table
    // back.
    ASSERT_EQ(state()->history.size(), 1u) << "the history holds only the restored text";
    EXPECT_EQ(state()->history.newest().text, note);
    EXPECT_EQ(toasts(), (std::vector<std::string>{"A edição mudaria a estrutura de uma tabela; "
                                                  "nada foi alterado."}));
}

// Going back to "antes" removes the whole table, a change of structure like those the guard
// refuses for an ordinary edit. Undo has to be exempt, or a table could not be undone.
TEST_F(BodyInput, TheGuardLetsUndoAndRedoThrough) {
    const std::string note = "| x | y |\n|---|---|\n| 1 | 2 |\n";
    open("t.md", note);
    // This is a copy of the editor's state, so the made-up history only counts once it is stored
    // again under the body's id, before the key is pressed.
    gui::TextEditState s = *state();
    s.history = gui::UndoHistory::holding({CursorRange::caret(0), "antes"});
    s.cursor = CursorRange::caret(0);
    s.store(context, body());
    key(Key::Z, gui::CTRL_KEY);
    EXPECT_EQ(text(), "antes");
    EXPECT_TRUE(app->toasts.empty());
}

TEST_F(BodyInput, TheCaretLeavesASeparatorRow) {
    const std::string both = "| a | b |\n|---|---|\n| 1 | 2 |\n";
    const std::string header_only = "| a | b |\n|---|---|\n";
    struct Case {
        const std::string* text;
        std::size_t from;  // the caret's character in the frame before
        std::size_t want;
    };
    const Case cases[] = {
        {&both, 3, 22},        // from above: the first body cell's start
        {&both, 24, 7},        // from below: the end of the header's last cell
        {&header_only, 3, 7},  // no body row: the header's end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        open(fmt::format("t{}.md", &c - cases), *c.text);
        // The first placement sets where the caret was in the frame before, which decides the side
        // it leaves on. The second puts it at 14, inside the separator (characters 10 to 18).
        // Coming from 3 it goes on down to 22, the "1"; coming from 24 it goes up to 7, after the
        // "b".
        place(CursorRange::caret(c.from));
        place(CursorRange::caret(14));
        EXPECT_EQ(caret(), CursorRange::caret(c.want));
    }
}

// [SECTION] After an edit

TEST_F(BodyInput, EnterContinuesListsOnlyWithSmartListsOutsideSourceMode) {
    struct Case {
        bool smart;
        bool source;
        const char* want;
    };
    const Case cases[] = {{true, false, "- a\n- "}, {false, false, "- a\n"}, {true, true, "- a\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        open(fmt::format("l{}.md", &c - cases), "- a", c.source);
        app->config.settings.smart_lists = c.smart;
        place(CursorRange::caret(3));
        key(Key::Enter);
        EXPECT_EQ(text(), c.want);
        // The expected caret is the end of the text. The size in bytes serves as a character
        // position only because these strings are ASCII.
        EXPECT_EQ(caret(), CursorRange::caret(std::string_view(c.want).size()));
    }
}

TEST_F(BodyInput, OneTypedCharacterIsPairedInBothModesTheCaretUnmoved) {
    for (bool source : {false, true}) {
        for (bool pair : {true, false}) {
            SCOPED_TRACE(source);
            open(fmt::format("p{}{}.md", source, pair), "", source);
            app->config.settings.auto_pair = pair;
            type("(");
            EXPECT_EQ(text(), pair ? "()" : "(");
            EXPECT_EQ(caret(), CursorRange::caret(1));
        }
    }
}

// Keys coming faster than frames put two characters into one frame: nothing is paired then, so
// no closer lands after the second character.
TEST_F(BodyInput, TwoCharactersTypedInOneFrameAreNotPaired) {
    const char* cases[][3] = {{"(", "x", "(x"}, {"[", "[", "[["}, {"\"", "a", "\"a"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[2]);
        open(fmt::format("q{}.md", &c - cases), "");
        // Both events wait in the queue for a single draw. Typing the same brackets with a frame
        // for each, as the suggestion tests do, does get them paired.
        shell.push(gui::event::Text{c[0]});
        shell.push(gui::event::Text{c[1]});
        draw();
        EXPECT_EQ(text(), c[2]);
        EXPECT_EQ(caret(), CursorRange::caret(2));
    }
}

// [SECTION] Links

class BodyLinks : public BodyInput {
protected:
    // The first x of the body's first row where the pointer shows the pointing hand.
    std::optional<float> hand_at(float y) {
        // Sweeps the row in steps of 2, drawing a frame at each one because the cursor shape is
        // settled by the frame. The pointer stays where the hand was found, and modifiers set
        // before the call hold during the whole sweep.
        for (float x = 0; x < 800; x += 2) {
            shell.push(gui::event::PointerMoved{{x, y}});
            draw();
            if (shell.cursor() == gui::CursorShape::PointingHand) return x;
        }
        return std::nullopt;
    }
    // The modifiers go both into the shell's state and into the events, so the two agree. Press
    // and release share one frame, and the modifiers are cleared afterwards so that they don't
    // leak into the next step.
    void click(gui::Vec2 at, gui::Modifiers m = {}) {
        shell.set_modifiers(m);
        shell.push(gui::event::PointerButton{at, gui::PointerButton::Primary, true, m});
        shell.push(gui::event::PointerButton{at, gui::PointerButton::Primary, false, m});
        draw();
        shell.set_modifiers({});
    }
    // Looks only at the newest action and gives null when it is of another kind, so tests assert
    // it before reading. The pointer goes into the action list and is good only until that list
    // changes.
    const app::acoes::OpenLink* opened() const {
        if (app->actions.empty()) return nullptr;
        return std::get_if<app::acoes::OpenLink>(&app->actions.back());
    }
    static constexpr float ROW = 43;  // the middle of the body's first row
};

TEST_F(BodyLinks, ARenderedLineFollowsAPlainClick) {
    open("a.md", "Veja [[b]] e mais\n\noutra linha");
    place(CursorRange::caret(28));  // on the last line: the first one is rendered
    const std::optional<float> x = hand_at(ROW);
    ASSERT_TRUE(x);
    shell.push(gui::event::PointerMoved{{790, ROW}});
    draw();
    EXPECT_NE(shell.cursor(), gui::CursorShape::PointingHand) << "far from every character";
    // The sweep stops at the first x that shows the hand, the link's left edge; 2 further on the
    // click is no longer on the boundary.
    click({*x + 2, ROW});
    ASSERT_TRUE(opened());
    EXPECT_EQ(opened()->target, "b");
    EXPECT_EQ(opened()->from, "a.md");
    EXPECT_FALSE(opened()->new_tab);
    EXPECT_FALSE(context.has_focus(body())) << "the body gives up the focus";
}

TEST_F(BodyLinks, OnALineShowingItsMarkupOnlyCtrlClickFollows) {
    open("a.md", "Veja [[b]] e mais");
    // The caret on the link's own line makes it show its markup, where a plain click has to be
    // free to place the caret.
    place(CursorRange::caret(0));
    EXPECT_FALSE(hand_at(ROW)) << "no hand without Ctrl on the caret's line";
    shell.set_modifiers(gui::CTRL_KEY);
    const std::optional<float> x = hand_at(ROW);
    ASSERT_TRUE(x);
    click({*x + 2, ROW}, gui::CTRL_KEY);
    ASSERT_TRUE(opened());
    EXPECT_TRUE(opened()->new_tab) << "Ctrl passed on";
}

// [SECTION] Suggestions

class Suggestions : public BodyInput {
protected:
    // The files are added out of order, so the order of the list has to come from sorting. The
    // list goes by file name and not by folder, which puts d/b between b and c, and the open note
    // n is in it too.
    void SetUp() override {
        for (const char* name : {"c.md", "a.md", "b.md", "d/b.md", "img.png"}) put(name, "");
    }
    std::optional<gui::Rect> popup() { return context.area_rect(ui_note::ID_SUGESTOES); }
};

TEST_F(Suggestions, EnterInsertsTheHighlightedFileAndArrowUpWraps) {
    open("n.md", "");
    type("[");
    type("[");
    draw();
    ASSERT_TRUE(popup());
    // The highlight starts on the first row, so one step up wraps round to the last of the six.
    // Enter then fills the link and ends after the closing brackets that pairing had already put
    // there, without doubling them.
    key(Key::ArrowUp);
    key(Key::Enter);
    EXPECT_EQ(text(), "[[n]]") << "the last of a, b, d/b, c, img.png, n";
    EXPECT_EQ(caret(), CursorRange::caret(5));
}

TEST_F(Suggestions, AClosingPairAfterTheCaretIsReplaced) {
    open("n.md", "[[b]]");
    place(CursorRange::caret(3));
    // At 2 the caret is right after "[[", with "b]]" following. The name is inserted with its own
    // closing pair, and since the next character is "b", the old pair stays.
    place(CursorRange::caret(2));
    key(Key::Tab);
    EXPECT_EQ(text(), "[[a]]b]]") << "only the pair right after the caret is replaced";
}

TEST_F(Suggestions, EscapeKeepsTheListClosedForThatLink) {
    open("n.md", "");
    type("[");
    type("[");
    key(Key::Escape);
    type("b");
    draw();
    draw();
    EXPECT_FALSE(popup());
    key(Key::Enter);
    EXPECT_EQ(text(), "[[b\n]]") << "Enter is the editor's again (the brackets were paired)";
    // A second "[[" is a new link, so the list opens again although Escape closed it for the first
    // one. The new link sits inside the first one's leftover pair, hence the four closing brackets
    // at the end.
    type("[");
    type("[");
    draw();
    key(Key::Enter);
    EXPECT_EQ(text(), "[[b\n[[a]]]]");
}

TEST_F(Suggestions, APressOnARowInsertsBeforeTheRelease) {
    open("n.md", "");
    type("[");
    type("[");
    draw();
    const std::optional<gui::Rect> list = popup();
    ASSERT_TRUE(list);
    // Six files make six rows, so one and a half row heights from the top is the middle of the
    // second row, "b".
    const gui::Vec2 second{list->min.x + 40, list->min.y + list->height() * 1.5f / 6};
    shell.push(gui::event::PointerMoved{second});
    // Only the press is sent. A press outside the body could take its focus, so the insertion must
    // not depend on the release, and the focus has to come back.
    shell.push(gui::event::PointerButton{second, gui::PointerButton::Primary, true, {}});
    draw();
    EXPECT_EQ(app->session->note->editor.buffer(), "[[b]]") << "inserted before the release";
    draw();
    EXPECT_EQ(text(), "[[b]]") << "written back in the next frame";
    EXPECT_TRUE(context.has_focus(body())) << "the body has the focus back";
}

TEST_F(Suggestions, NoListAfterAHeadingMarkAnAliasOrACompleteLink) {
    for (const char* typed : {"[[a#", "[[a|", "[[a]] "}) {
        SCOPED_TRACE(typed);
        open(fmt::format("n{}.md", std::string_view(typed).size()), "");
        type(typed);
        draw();
        draw();
        EXPECT_FALSE(popup());
    }
}

// [SECTION] Table editing

const std::string TABELA = "| ab | cd |\n|----|----|\n| 1 | 2 |\n";

// In TABELA the header starts at 0 ("ab" at 2 to 4, "cd" at 7 to 9), the separator at 12 and the
// body row at 24 ("1" at 26, "2" at 30). Keys stop at the ends of a cell's content, passing over
// pipes, padding and the separator.
TEST_F(BodyInput, KeysInsideATableFollowTheCells) {
    const std::string t = TABELA;
    // The empty row starts at 20 and its last cell is entered at 24. Tab there leaves the table:
    // the row is replaced by a blank line, with the caret on it at 20.
    const std::string empty_last = "| a | b |\n|---|---|\n|  |  |\n";
    struct Case {
        const char* name;
        std::string text;
        std::size_t caret;
        Key key;
        gui::Modifiers modifiers;
        std::string want;
        CursorRange want_caret;
    };
    const gui::Modifiers none{};
    const auto at = [](std::size_t c) { return CursorRange::caret(c); };
    // Next to a pipe the deleting keys only move: Backspace at 6 goes to 4, the end of "ab", and
    // Delete at 4 goes to 7, the start of "cd". The blank line after a table is kept when a
    // paragraph follows, because without it the "x" would be read as another table row; with two
    // blank lines one can go. Home and End go to the first and last cell of the row, not to the
    // ends of the current cell.
    const Case cases[] = {
        {"tab to the next cell", t, 2, Key::Tab, none, t, at(7)},
        {"tab in the last cell: a new row", t, 30, Key::Tab, none, t + "|  |  |\n", at(38)},
        {"tab in an empty last row: the row goes", empty_last, 24, Key::Tab, none,
         "| a | b |\n|---|---|\n\n", at(20)},
        {"shift+tab in the first cell: nothing", t, 2, Key::Tab, gui::SHIFT_KEY, t, at(2)},
        {"backspace after a pipe", t, 6, Key::Backspace, none, t, at(4)},
        {"backspace with only empty cells before", "| | x |\n|---|---|\n", 3, Key::Backspace, none,
         "| | x |\n|---|---|\n", at(3)},
        {"delete before a pipe", t, 4, Key::Delete, none, t, at(7)},
        {"left over the structure", t, 7, Key::ArrowLeft, none, t, at(4)},
        {"right over the structure", t, 4, Key::ArrowRight, none, t, at(7)},
        {"ctrl+backspace stops at the cell's word", "| ab cd | x |\n|---|---|\n", 7, Key::Backspace,
         gui::CTRL_KEY, "| ab  | x |\n|---|---|\n", at(5)},
        {"enter in the header: the row below", t, 2, Key::Enter, none, t, at(26)},
        {"up at the top edge: a line above", t, 2, Key::ArrowUp, none, "\n" + t, at(0)},
        {"backspace on the blank line before a paragraph", "| a |\n|---|\n\nx", 12, Key::Backspace,
         none, "| a |\n|---|\n\nx", at(12)},
        {"backspace on the blank line before another", "| a |\n|---|\n\n\nx", 12, Key::Backspace,
         none, "| a |\n|---|\n\nx", at(12)},
        {"home in a cell row", t, 8, Key::Home, none, t, at(2)},
        {"end in a cell row", t, 2, Key::End, none, t, at(9)},
        // Ctrl and Shift leave moving and selecting to the text editor.
        {"ctrl+home: the note's start", "x\n" + t, 4, Key::Home, gui::CTRL_KEY, "x\n" + t, at(0)},
        {"shift+end selects", t, 2, Key::End, gui::SHIFT_KEY, t, CursorRange::select(2, 11)},
        {"shift+left next to a pipe selects", t, 7, Key::ArrowLeft, gui::SHIFT_KEY, t,
         CursorRange::select(7, 6)},
        {"shift+up at the top edge selects", t, 2, Key::ArrowUp, gui::SHIFT_KEY, t,
         CursorRange::select(2, 0)},
        // Cells are edited by clusters as the rest of the note is.
        {"delete takes a letter with its accent", "| e\u0301x | b |\n|---|---|\n", 2, Key::Delete,
         none, "| x | b |\n|---|---|\n", at(2)},
        {"backspace takes a vowel sign alone", "| \u0915\u093F | b |\n|---|---|\n", 4,
         Key::Backspace, none, "| \u0915 | b |\n|---|---|\n", at(3)},
        {"backspace takes an emoji sequence whole", "| a\U0001F44D\U0001F3FD | b |\n|---|---|\n", 5,
         Key::Backspace, none, "| a | b |\n|---|---|\n", at(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(fmt::format("k{}.md", &c - cases), c.text);
        place(CursorRange::caret(c.caret));
        key(c.key, c.modifiers);
        EXPECT_EQ(text(), c.want);
        EXPECT_EQ(caret(), c.want_caret);
    }
}

TEST_F(BodyInput, TypingInACellGoesThroughTheCellsOneStepAfterAnother) {
    open("t.md", TABELA);
    place(CursorRange::caret(3));
    // Two events in one frame are still two edits. Each pipe becomes two characters, so the second
    // must start from the caret the first one left: 3, then 5, then 7. Each also gets its own undo
    // step.
    shell.push(gui::event::Text{"|"});
    shell.push(gui::event::Text{"|"});
    draw();
    EXPECT_EQ(text(), "| a\\|\\|b | cd |\n|----|----|\n| 1 | 2 |\n")
        << "each pipe escaped, the second after the first";
    EXPECT_EQ(caret(), CursorRange::caret(7));
    key(Key::Z, gui::CTRL_KEY);
    EXPECT_EQ(text(), "| a\\|b | cd |\n|----|----|\n| 1 | 2 |\n") << "one step each";
    key(Key::Z, gui::CTRL_KEY);
    EXPECT_EQ(text(), TABELA);
    EXPECT_EQ(caret(), CursorRange::caret(3));
}

TEST_F(BodyInput, ACutInsideACellCopiesExactlyWhatItTakes) {
    open("t.md", TABELA);
    place(CursorRange::select(2, 4));
    // Drops the commands of the frames drawn so far, so that those collected below come from the
    // cut alone. All the copies are gathered, so a second one from the text editor itself would
    // show up as well.
    shell.clear_commands();
    shell.push(gui::event::Cut{});
    draw();
    EXPECT_EQ(text(), "|  | cd |\n|----|----|\n| 1 | 2 |\n");
    std::vector<std::string> copied;
    for (const gui::WindowCommand& c : shell.commands()) {
        if (const auto* copy = std::get_if<gui::command::CopyText>(&c))
            copied.push_back(copy->text);
    }
    EXPECT_EQ(copied, (std::vector<std::string>{"ab"}));
}

TEST_F(BodyInput, EnterOverHalfACellDoesNothing) {
    open("t.md", TABELA);
    // The selection covers the "a" of "ab" only. Enter neither deletes it nor moves to the row
    // below, and the selection survives.
    place(CursorRange::select(2, 3));
    key(Key::Enter);
    EXPECT_EQ(text(), TABELA);
    EXPECT_EQ(caret(), CursorRange::select(2, 3));
}

TEST_F(BodyInput, InSourceModeTheKeysEditTheRawText) {
    open("t.md", TABELA, true);
    // Character 6 is just after the pipe between the cells. In source mode Backspace really
    // deletes that pipe, and the guard doesn't restore the table; Tab then inserts a tab at 5.
    place(CursorRange::caret(6));
    key(Key::Backspace);
    EXPECT_EQ(text(), "| ab  cd |\n|----|----|\n| 1 | 2 |\n");
    key(Key::Tab);
    EXPECT_EQ(text(), "| ab \t cd |\n|----|----|\n| 1 | 2 |\n");
}

TEST_F(BodyInput, ATableTypedByHandShowsAsTextWhileTheCaretIsOnItsSeparator) {
    open("t.md", "| x | y |\n|---|---|\n| 1 | 2 |\n\n| a | b |\n\n| 3 | 4 |\n");
    // Character 41 is the empty line under the second header. The nine characters typed there one
    // by one complete a separator, and the caret ends on it at 50, where it may stay because it
    // was typed there and not moved there.
    place(CursorRange::caret(41));
    for (const char* typed : {"|", "-", "-", "-", "|", "-", "-", "-", "|"}) type(typed);
    ASSERT_EQ(text(), "| x | y |\n|---|---|\n| 1 | 2 |\n\n| a | b |\n|---|---|\n| 3 | 4 |\n");
    draw();
    EXPECT_EQ(app->session->note->corpo_layout.grades().size(), 1u)
        << "the other table stays a grid";
    EXPECT_EQ(caret(), CursorRange::caret(50)) << "a caret already on the separator stays";
    place(CursorRange::caret(0));
    draw();
    EXPECT_EQ(app->session->note->corpo_layout.grades().size(), 2u)
        << "a grid once the caret leaves";
}

}  // namespace

// The fixture and TABELA can be named here, after the unnamed namespace has closed, because its
// names stay visible in the rest of the file.
TEST_F(BodyInput, WordsTypedInACellKeepTheirSpaces) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t caret;
        std::string want;
    };
    const Case cases[] = {
        {"a filled cell", TABELA, 4, "| ab x y | cd |\n|----|----|\n| 1 | 2 |\n"},
        {"a new empty row", "| a | b |\n|---|---|\n|  |  |\n", 21,
         "| a | b |\n|---|---|\n| x y  |  |\n"},
        {"the last cell of the table", TABELA, 31, "| ab | cd |\n|----|----|\n| 1 | 2 x y |\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(fmt::format("w{}.md", &c - cases), c.text);
        place(CursorRange::caret(c.caret));
        // Each character gets its own step, so for a moment the typed space is the last thing in
        // the cell and looks just like padding. If it were trimmed then, the words would run
        // together as "xy".
        for (const char* typed : {" ", "x", " ", "y"}) type(typed);
        EXPECT_EQ(text(), c.want);
    }
}
