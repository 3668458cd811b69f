// The text-edit widget driven by scripted input in the headless harness: typing, pasting and
// deleting keep the bytes exact; carets and selections move right over emoji and wrapped rows;
// one-line fields report Enter, Escape and Tab; undo follows the clock; the state and history
// are set from outside; the layouter's laid-out text is what is drawn and clicked; the caret
// blinks from the last input.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "gui/widgets/scroll.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/widgets_text.h"
#include "harness.h"

namespace gui {
namespace {

using testing::Harness;

const Id area_id = Id::make("test-area");

// One widget (or more) in an area at the window's top-left corner.
struct Fixture {
    Harness h;
    std::string text;
    TextEditOptions options;
    TextEditOutput out;
    Id id = Id::make("edit");
    std::function<void(Context&)> before;  // runs first in each frame
    std::function<void(Ui&)> after;        // more widgets after the edit

    void frame() {
        h.frame([&](Context& ctx) {
            if (before) before(ctx);
            show_area(ctx, area_id, {.position = {0, 0}, .size = Vec2{400, 600}}, [&](Ui& ui) {
                out = text_edit(ui, id, text, options);
                if (after) after(ui);
            });
        });
    }
    void focus() {
        before = [this](Context& ctx) { ctx.request_focus(id); };
        frame();
        before = nullptr;
    }
    void key(Key k, Modifiers m = {}) {
        h.key(k, m);
        frame();
    }
    void type(std::string t) {
        h.text(std::move(t));
        frame();
    }
    std::optional<CursorRange> cursor() {
        auto state = TextEditState::load(h.context, id);
        return state ? state->cursor : std::nullopt;
    }
    // Where the caret in front of character `index` is, on the screen, in the middle of its row.
    Vec2 point_of(std::size_t index) const {
        const Rect caret = out.galley->caret_rect(index);
        return out.galley_pos + Vec2{caret.min.x, caret.center().y};
    }
    std::vector<std::string> copied() const {
        std::vector<std::string> texts;
        for (const WindowCommand& c : h.shell.commands()) {
            if (auto* copy = std::get_if<command::CopyText>(&c)) texts.push_back(copy->text);
        }
        return texts;
    }
};

// "a", "é" as e + U+0301, "👍🏽" (two scalars), "𝄞" (U+1D11E).
const std::string accent = "e\u0301";
const std::string thumbs = "\U0001F44D\U0001F3FD";
const std::string clef = "\U0001D11E";

TEST(TextEdit, TypingPastingAndDeletingKeepTheBytesExact) {
    Fixture f;
    f.frame();
    f.focus();
    f.type("a");
    f.type(accent);
    f.type(thumbs);
    f.type(clef);
    EXPECT_EQ(f.text, "a" + accent + thumbs + clef);
    EXPECT_EQ(f.cursor(), CursorRange::caret(6));
    EXPECT_TRUE(f.out.changed);

    f.h.shell.push(event::Paste{"|" + thumbs + "\U0001F600|"});
    f.frame();
    EXPECT_EQ(f.text, "a" + accent + thumbs + clef + "|" + thumbs + "\U0001F600|");
    EXPECT_EQ(f.cursor(), CursorRange::caret(11));

    // Backspace removes whole clusters: "|", "😀", then the skin-toned thumbs at once.
    for (int i = 0; i < 3; ++i) f.key(Key::Backspace);
    EXPECT_EQ(f.text, "a" + accent + thumbs + clef + "|");
    // Delete in front of "é" takes the letter with its mark.
    f.key(Key::Home);
    f.key(Key::ArrowRight);
    f.key(Key::Delete);
    EXPECT_EQ(f.text, "a" + thumbs + clef + "|");
    EXPECT_EQ(f.cursor(), CursorRange::caret(1));

    // Selecting the emoji with Shift+Right, copying and cutting give its exact bytes.
    f.key(Key::ArrowRight, SHIFT_KEY);
    EXPECT_EQ(f.cursor(), (CursorRange{3, 1}));
    f.h.shell.push(event::Copy{});
    f.frame();
    f.h.shell.push(event::Cut{});
    f.frame();
    EXPECT_EQ(f.copied(), (std::vector<std::string>{thumbs, thumbs}));
    EXPECT_EQ(f.text, "a" + clef + "|");
    f.frame();
    EXPECT_FALSE(f.out.changed);  // a frame without input changes nothing
}

// Each frame's edits come out as the one stretch they replaced in the text the frame was given,
// with its bytes: enough to turn the text given into the one given back and back again, however
// many edits of whatever kind the frame held.
TEST(TextEdit, AFramesEditsAreReportedAsTheStretchTheyReplaced) {
    Fixture f;
    f.text = "um dois " + thumbs + " três";
    f.frame();
    f.focus();
    struct Step {
        std::string_view name;
        std::function<void()> input;
    };
    const std::vector<Step> steps = {
        {"a letter typed", [&] { f.h.text("x"); }},
        {"a cluster erased", [&] { f.h.key(Key::Backspace); }},
        {"a word erased", [&] { f.h.key(Key::Backspace, CTRL_KEY); }},
        {"a paste", [&] { f.h.shell.push(event::Paste{"colado\nem duas"}); }},
        {"typing, a move and typing in one frame",
         [&] {
             f.h.text("a");
             f.h.key(Key::Home);
             f.h.text("b");
             f.h.key(Key::End);
             f.h.key(Key::Backspace);
         }},
        {"a selection cut",
         [&] {
             f.h.key(Key::Home, CTRL_KEY);
             f.h.key(Key::ArrowRight, SHIFT_KEY);
             f.h.key(Key::ArrowRight, SHIFT_KEY);
             f.h.shell.push(event::Cut{});
         }},
        {"undone", [&] { f.h.key(Key::Z, CTRL_KEY); }},
    };
    for (const Step& step : steps) {
        const std::string before = f.text;
        step.input();
        f.frame();
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(f.out.changed);
        ASSERT_TRUE(f.out.edited);
        const platform::TextChange& change = f.out.edited->change;
        EXPECT_EQ(before.size() - change.removed + change.inserted, f.text.size());
        EXPECT_EQ(before.substr(0, change.start) + f.out.edited->removed +
                      before.substr(change.old_end()),
                  before);
        EXPECT_EQ(before.substr(0, change.start) + f.text.substr(change.start, change.inserted) +
                      before.substr(change.old_end()),
                  f.text);
    }
    f.frame();
    EXPECT_FALSE(f.out.edited) << "a frame without input";
}

TEST(TextEdit, ClipboardKeysAreLeftToTheWindowAndConsumedKeysNeverArrive) {
    Fixture f;
    f.text = "abc";
    f.frame();
    f.focus();
    // Ctrl+V and Ctrl+X as keys do nothing here: the window turns them into events.
    f.key(Key::A, CTRL_KEY);
    f.key(Key::X, CTRL_KEY);
    f.key(Key::V, CTRL_KEY);
    EXPECT_EQ(f.text, "abc");
    EXPECT_TRUE(f.copied().empty());

    // A caller that takes Backspace and the typed text first leaves the widget nothing.
    f.before = [](Context& ctx) {
        ctx.input().events.consume_key({}, Key::Backspace);
        ctx.input().events.take<event::Text>();
    };
    f.h.key(Key::Backspace);
    f.h.text("z");
    f.frame();
    EXPECT_EQ(f.text, "abc");
    EXPECT_EQ(f.cursor(), (CursorRange{3, 0}));
}

TEST(TextEdit, OneLineFieldsTurnPastedLineBreaksIntoSpaces) {
    Fixture f;
    f.frame();
    f.focus();
    f.h.shell.push(event::Paste{"um\r\ndois\ntrês"});
    f.frame();
    EXPECT_EQ(f.text, "um dois três");
}

TEST(TextEdit, CaretMovesOverEmojiAndWords) {
    Fixture f;
    f.text = "ab " + thumbs + " cd" + accent;  // a b ␠ 👍 🏽 ␠ c d e ◌́
    f.frame();
    f.focus();
    EXPECT_EQ(f.cursor(), CursorRange::caret(10));  // focus puts the caret at the end
    f.key(Key::ArrowLeft);
    EXPECT_EQ(f.cursor(), CursorRange::caret(8));  // over "é" at once
    f.key(Key::ArrowLeft, CTRL_KEY);
    EXPECT_EQ(f.cursor(), CursorRange::caret(6));
    f.key(Key::ArrowLeft);
    f.key(Key::ArrowLeft);
    EXPECT_EQ(f.cursor(), CursorRange::caret(3));  // before the thumbs, never inside it
    f.key(Key::ArrowRight, SHIFT_KEY);
    EXPECT_EQ(f.cursor(), (CursorRange{5, 3}));
    f.key(Key::ArrowLeft);  // a selection collapses to its start
    EXPECT_EQ(f.cursor(), CursorRange::caret(3));
    f.key(Key::End, SHIFT_KEY);
    f.key(Key::Home, SHIFT_KEY);
    EXPECT_EQ(f.cursor(), (CursorRange{0, 3}));
    f.key(Key::ArrowRight, CTRL_KEY);
    EXPECT_EQ(f.cursor(), CursorRange::caret(2));
}

// Over a word that reads right to left, the arrows step over every edge of the row, the word's
// two edges included, and a click just inside the word's left edge puts the caret after its last
// letter, standing there.
TEST(TextEdit, ArrowsAndClicksReachBothEdgesOfARightToLeftWord) {
    Fixture f;
    f.text = "ab \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 cd";  // ab مرحبا cd
    f.frame();
    f.focus();
    const auto& glyphs = f.out.galley->row(0).row->glyphs;
    ASSERT_EQ(glyphs.size(), 11u);
    const float word_left = f.out.galley_pos.x + glyphs[7].x;
    const float word_right = f.out.galley_pos.x + glyphs[3].x + glyphs[3].advance;
    f.key(Key::Home);
    std::vector<float> xs{f.out.caret_rect->min.x};
    for (int press = 0; press < 20 && f.cursor()->primary != 11; ++press) {
        f.key(Key::ArrowRight);
        xs.push_back(f.out.caret_rect->min.x);
    }
    EXPECT_TRUE(std::ranges::is_sorted(xs)) << "always further right";
    EXPECT_EQ(std::ranges::adjacent_find(xs), xs.end()) << "every press moves the caret";
    EXPECT_TRUE(std::ranges::any_of(xs, [&](float x) { return std::abs(x - word_left) < 0.01f; }));
    EXPECT_TRUE(std::ranges::any_of(xs, [&](float x) { return std::abs(x - word_right) < 0.01f; }));
    EXPECT_EQ(xs.size(), 12u) << "one press per edge";

    f.h.click({word_left + 0.5f, f.out.caret_rect->center().y});
    f.frame();
    EXPECT_EQ(f.cursor()->primary, 8u);
    EXPECT_NEAR(f.out.caret_rect->min.x, word_left, 0.01f);
    // Typing there goes on with the text after the word: the caret stands in front of it again.
    f.type("x");
    EXPECT_EQ(f.text, "ab \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7x cd");
    EXPECT_EQ(f.cursor(), CursorRange::caret(9));
}

// A multi-line editor narrow enough that each line of words wraps.
struct Wrapped : Fixture {
    Wrapped() {
        options.multiline = true;
        options.desired_width = 120;
        options.margin = Margin{};
        text = "alpha beta gamma delta epsilon zeta\n" + thumbs + " eta theta iota kappa";
        frame();
        focus();
    }
    std::size_t row_of(std::size_t index) const { return out.galley->row_of_char(index).index; }
};

TEST(TextEdit, RowsOfWrappedTextMoveTheCaret) {
    Wrapped f;
    ASSERT_GE(f.out.galley->row_count(), 4u);
    f.key(Key::Home, CTRL_KEY);
    EXPECT_EQ(f.cursor(), CursorRange::caret(0));

    // End stays on the wrapped row, before the space it broke at; Home comes back.
    f.key(Key::End);
    const std::size_t end_of_first = f.cursor()->primary;
    EXPECT_EQ(f.row_of(end_of_first), 0u);
    EXPECT_EQ(f.text[end_of_first], ' ');
    EXPECT_EQ(f.out.caret_rect->min.y, f.point_of(0).y - f.out.caret_rect->height() / 2);
    f.key(Key::Home);
    EXPECT_EQ(f.cursor(), CursorRange::caret(0));

    // Down keeps the horizontal place across rows, also past a shorter row.
    f.key(Key::ArrowRight);
    f.key(Key::ArrowRight);
    const float x = f.out.caret_rect->min.x;
    std::size_t row = 0;
    while (f.row_of(f.cursor()->primary) + 1 < f.out.galley->row_count()) {
        f.key(Key::ArrowDown);
        EXPECT_EQ(f.row_of(f.cursor()->primary), ++row);
    }
    f.key(Key::ArrowDown);
    EXPECT_EQ(f.cursor(), CursorRange::caret(gui::char_count(f.text)));
    f.key(Key::ArrowUp);
    f.key(Key::ArrowUp, SHIFT_KEY);
    EXPECT_NEAR(f.out.caret_rect->min.x, x, 12);
    EXPECT_LT(f.cursor()->primary, f.cursor()->secondary);
}

TEST(TextEdit, ClicksDragsAndMultipleClicksSelectOnWrappedRows) {
    Wrapped f;
    // The emoji of two scalars starts the second line: a click anywhere on it puts the caret
    // before or after it, never between its scalars.
    const std::size_t emoji = 36;
    const float left = f.point_of(emoji).x, right = f.point_of(emoji + 2).x;
    const float y = f.point_of(emoji).y;
    f.h.click({right - 1, y});
    f.frame();
    EXPECT_EQ(f.cursor(), CursorRange::caret(emoji + 2));
    f.h.advance(1);
    f.h.click({f.point_of(emoji + 1).x + 1, y});
    f.frame();
    EXPECT_NE(f.cursor(), CursorRange::caret(emoji + 1));
    f.h.advance(1);
    f.h.click({left + 1, y});
    f.frame();
    EXPECT_EQ(f.cursor(), CursorRange::caret(emoji));

    // Dragging from the first row's start to the middle of the third row selects across rows.
    f.h.advance(1);
    f.h.press(f.point_of(0));
    f.frame();
    const std::size_t target = f.out.galley->row(2).char_start + 2;
    f.h.move(f.point_of(target));
    f.frame();
    f.h.release(f.point_of(target));
    f.frame();
    EXPECT_EQ(f.cursor(), (CursorRange{target, 0}));

    // Shift+click extends from the anchor.
    f.h.advance(1);
    f.h.press(f.point_of(3), PointerButton::Primary, SHIFT_KEY);
    f.h.release(f.point_of(3), PointerButton::Primary, SHIFT_KEY);
    f.frame();
    EXPECT_EQ(f.cursor(), (CursorRange{3, 0}));

    // A double click selects the word, a third click its whole line.
    f.h.advance(1);
    const Vec2 in_beta = f.point_of(7);
    f.h.click(in_beta);
    f.frame();
    f.h.click(in_beta);
    f.frame();
    EXPECT_EQ(f.cursor(), CursorRange::select(6, 10));
    f.h.click(in_beta);
    f.frame();
    EXPECT_EQ(f.cursor(), CursorRange::select(0, 35));
    EXPECT_TRUE(f.out.clicked);
}

TEST(TextEdit, PagesAndEndsOfTheTextAndTheSizeAsked) {
    Fixture f;
    f.options.multiline = true;
    f.options.desired_width = 300;
    f.options.desired_rows = 3;
    f.options.margin = Margin::symmetric(5, 7);
    f.frame();
    const float row = f.out.galley->rect().height();  // one empty row
    EXPECT_FLOAT_EQ(f.out.response.rect.height(), 3 * row + 14);
    EXPECT_FLOAT_EQ(f.out.response.rect.width(), 300);
    EXPECT_EQ(f.out.galley_pos, (f.out.response.rect.min + Vec2{5, 7}));

    for (int i = 0; i < 40; ++i) f.text += "linha\n";
    f.frame();
    f.focus();
    f.key(Key::Home, CTRL_KEY);
    EXPECT_EQ(f.cursor(), CursorRange::caret(0));
    // A page is the height shown: here the whole tall editor, so one page reaches the end.
    f.key(Key::PageDown, SHIFT_KEY);
    EXPECT_EQ(f.cursor(), (CursorRange{gui::char_count(f.text), 0}));
    f.key(Key::PageUp);
    EXPECT_EQ(f.cursor(), CursorRange::caret(0));
    f.key(Key::End, CTRL_KEY);
    EXPECT_EQ(f.cursor(), CursorRange::caret(gui::char_count(f.text)));
}

TEST(TextEdit, OneLineFieldsReportEnterEscapeAndTab) {
    for (Key end : {Key::Enter, Key::Escape, Key::Tab}) {
        Fixture f;
        const Id next = Id::make("next");
        std::string other;
        f.after = [&](Ui& ui) { text_edit(ui, next, other); };
        f.frame();
        f.focus();
        bool seen_by_caller = false;
        f.h.key(end);
        f.h.text("x");  // typed after the key: no longer the field's
        f.h.frame([&](Context& ctx) {
            show_area(ctx, area_id, {.position = {0, 0}, .size = Vec2{400, 600}}, [&](Ui& ui) {
                f.out = text_edit(ui, f.id, f.text, f.options);
                f.after(ui);
            });
            seen_by_caller = ctx.input().events.key_pressed(end);
        });
        EXPECT_EQ(f.out.ended_by, end);
        EXPECT_TRUE(f.out.response.lost_focus);
        EXPECT_TRUE(seen_by_caller);
        EXPECT_EQ(f.text, "");
        // Tab hands the focus on to the next field; Enter and Escape leave it with nobody.
        EXPECT_EQ(f.h.context.focused(), end == Key::Tab ? std::optional(next) : std::nullopt);
    }
}

// Read before anything is drawn (as a window's shortcuts are), the keys are still known to be
// a one-line field's, a multi-line editor's, or nobody's.
TEST(TextEdit, AFocusedFieldSaysWhetherItIsOneLine) {
    struct Case {
        bool multiline;
        bool focused;
        bool wants_keys;
        bool one_line;
    };
    const Case cases[] = {
        {false, true, true, true},
        {true, true, true, false},
        {false, false, false, false},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.options.multiline = c.multiline;
        f.frame();
        if (c.focused) f.focus();
        f.frame();
        bool wants_keys = false, one_line = false;
        f.h.frame([&](Context& ctx) {
            wants_keys = ctx.wants_keyboard_input();
            one_line = ctx.one_line_field_wants_keyboard();
        });
        EXPECT_EQ(wants_keys, c.wants_keys) << c.multiline << c.focused;
        EXPECT_EQ(one_line, c.one_line) << c.multiline << c.focused;
    }
}

TEST(TextEdit, MultiLineEditorsTypeEnterAndTabWhenAsked) {
    Fixture f;
    f.options.multiline = true;
    f.options.tab_inserts = true;
    f.frame();
    f.focus();
    f.type("a");
    f.key(Key::Enter);
    f.key(Key::Tab);
    f.type("b");
    f.key(Key::Escape);
    EXPECT_EQ(f.text, "a\n\tb");
    EXPECT_FALSE(f.out.ended_by);
    EXPECT_EQ(f.h.context.focused(), f.id);

    f.options.tab_inserts = false;
    f.key(Key::Tab);
    EXPECT_EQ(f.out.ended_by, Key::Tab);
    EXPECT_EQ(f.text, "a\n\tb");
}

TEST(TextEdit, EnterInTheFirstFrameOfFocusIsTypedAndAFocusedButtonIsStillActivated) {
    const Id button_id = Id::make("salvar");
    const Rect button_rect = Rect::from_size({0, 300}, {80, 24});
    struct Case {
        const char* focused_by;
        std::function<void(Fixture&)> focus_and_press_enter;
    };
    const Case cases[] = {
        {"the program, in the frame of the key",
         [](Fixture& f) {
             f.before = [&f](Context& ctx) { ctx.request_focus(f.id); };
             f.key(Key::Enter);
         }},
        {"Tab from the button, in the frame before",
         [&](Fixture& f) {
             f.before = [&](Context& ctx) { ctx.request_focus(button_id); };
             f.frame();
             f.before = nullptr;
             f.key(Key::Tab);
             f.key(Key::Enter);
         }},
        {"a click just before the key",
         [](Fixture& f) {
             f.h.click(f.point_of(0));
             f.key(Key::Enter);
         }},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.options.multiline = true;
        Response button;
        f.after = [&](Ui& ui) { button = ui.interact(button_rect, button_id, Sense::clickable()); };
        f.frame();
        c.focus_and_press_enter(f);
        EXPECT_EQ(f.text, "\n") << c.focused_by;
        EXPECT_FALSE(button.clicked) << c.focused_by;
        EXPECT_EQ(f.h.context.focused(), f.id) << c.focused_by;

        // The button takes Enter and Space once it holds the focus, and only keys that
        // arrived while it did.
        f.before = [&](Context& ctx) { ctx.request_focus(button_id); };
        f.key(Key::Enter);
        EXPECT_FALSE(button.clicked) << c.focused_by;
        f.before = nullptr;
        for (Key activation : {Key::Enter, Key::Space}) {
            f.key(activation);
            EXPECT_TRUE(button.clicked) << c.focused_by;
        }
        EXPECT_EQ(f.text, "\n") << c.focused_by;
    }
}

// The program moves the focus to a field after the field was drawn (as a note's body takes it
// when Enter leaves the title): the idle loop draws the next frame at once, so text input is on
// before the user's next key, whose text would otherwise never be sent.
TEST(TextEdit, AFieldFocusedAfterItWasDrawnTurnsTextInputOnWithoutWaitingForAKey) {
    Fixture f;
    bool ask = false;
    f.after = [&](Ui& ui) {
        if (ask) ui.ctx().request_focus(f.id);
        ask = false;
    };
    const auto window = [&](Context& ctx) {
        show_area(ctx, area_id, {.position = {0, 0}, .size = Vec2{400, 600}}, [&](Ui& ui) {
            f.out = text_edit(ui, f.id, f.text, f.options);
            f.after(ui);
        });
    };
    f.frame();
    while (f.h.runner.step(window)) {
    }
    f.h.shell.schedule(5.0, event::Text{"Q"});
    ask = true;
    f.frame();
    f.h.shell.clear_commands();
    ASSERT_TRUE(f.h.runner.step(window));
    EXPECT_LT(f.h.shell.now(), 5.0) << "a frame of its own, before the key";
    bool on = false;
    for (const WindowCommand& c : f.h.shell.commands()) {
        if (const auto* t = std::get_if<command::SetTextInput>(&c)) on = t->enabled;
    }
    EXPECT_TRUE(on);
    f.frame();
    ask = true;
    f.frame();
    const auto due = f.h.context.repaint_requests()->peek();
    EXPECT_TRUE(!due || *due > f.h.shell.now()) << "asked again for the focused field: no frame";
}

TEST(TextEdit, UndoPointsFollowTheClock) {
    Fixture f;
    f.frame();
    f.focus();
    f.type("a");
    f.h.advance(0.5);
    f.type("b");
    // Still for a second: the widget asked for a frame then, which makes "ab" a state.
    const auto due = f.h.context.repaint_requests()->peek();
    ASSERT_TRUE(due);
    EXPECT_LE(*due, f.h.shell.now() + 1.0);
    f.h.advance(1.0);
    f.frame();
    f.type("c");
    f.h.advance(0.2);
    f.type("d");
    EXPECT_EQ(f.text, "abcd");

    f.key(Key::Z, CTRL_KEY);
    EXPECT_EQ(f.text, "ab");
    EXPECT_EQ(f.cursor(), CursorRange::caret(2));
    f.key(Key::Z, CTRL_KEY);
    EXPECT_EQ(f.text, "");
    f.key(Key::Z, CTRL_KEY);
    EXPECT_EQ(f.text, "");
    f.key(Key::Y, CTRL_KEY);
    EXPECT_EQ(f.text, "ab");
    f.key(Key::Z, CTRL_SHIFT_KEY);
    EXPECT_EQ(f.text, "abcd");
    EXPECT_TRUE(f.out.changed);
}

TEST(TextEdit, StateSetFromOutsideBeforeTheWidgetRuns) {
    Fixture f;
    f.text = "um dois";
    f.frame();
    auto fresh = TextEditState::load(f.h.context, f.id);
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->cursor);  // never focused: no caret yet

    // Caret placed and focus asked for in the same frame, before the widget.
    f.before = [&](Context& ctx) {
        TextEditState state = *TextEditState::load(ctx, f.id);
        state.cursor = CursorRange::select(3, 7);
        state.history = UndoHistory::holding({CursorRange::caret(0), "antes"});
        state.store(ctx, f.id);
        ctx.request_focus(f.id);
    };
    f.frame();
    f.before = nullptr;
    EXPECT_EQ(f.out.cursor, CursorRange::select(3, 7));
    f.type("três");
    EXPECT_EQ(f.text, "um três");

    // The history rebuilt from outside is where undo goes.
    f.key(Key::Z, CTRL_KEY);
    EXPECT_EQ(f.text, "antes");
    EXPECT_EQ(f.cursor(), CursorRange::caret(0));

    // Unfocused, the cursor is still there to read; a new id is a fresh widget.
    f.before = [&](Context& ctx) { ctx.surrender_focus(f.id); };
    f.frame();
    EXPECT_EQ(f.out.cursor, CursorRange::caret(0));
    f.id = Id::make("edit", 2);
    f.frame();
    EXPECT_FALSE(f.out.cursor);
}

TEST(TextEdit, TheLayoutersTextIsWhatIsDrawnAndClicked) {
    Fixture f;
    const Color red = Color::rgb(255, 0, 0);
    GalleyRef laid_out;
    int calls = 0;
    f.text = "grande\npequeno";
    f.options.multiline = true;
    f.options.layouter = [&](std::string_view text, float wrap_width) {
        ++calls;
        LayoutJob job;
        job.wrap.max_width = wrap_width;
        const std::size_t first_line = std::min(text.find('\n'), text.size());
        job.append(text.substr(0, first_line), 0,
                   TextFormat::simple(FontId{40, FontFamily::proportional()}, red));
        job.append(text.substr(first_line), 0,
                   TextFormat::simple(FontId{10, FontFamily::monospace()}, red));
        laid_out = text_engine(f.h.context).layout(std::move(job));
        return laid_out;
    };
    f.frame();
    EXPECT_EQ(f.out.galley, laid_out);
    EXPECT_GE(calls, 1);

    // Its glyphs are the red ones painted.
    bool red_vertex = false;
    for (const ImDrawList* list : f.h.runner.last_output().draw_lists) {
        for (const ImDrawVert& v : list->VtxBuffer) red_vertex |= v.col == to_im(red);
    }
    EXPECT_TRUE(red_vertex);

    // A click lands by the layouter's geometry: the big first row is tall, the small one low.
    f.h.click(f.point_of(10));
    f.frame();
    EXPECT_EQ(f.cursor(), CursorRange::caret(10));
    f.h.advance(1);
    f.key(Key::ArrowUp);
    EXPECT_EQ(f.out.galley->row_of_char(f.cursor()->primary).index, 0u);
    EXPECT_EQ(f.out.galley, laid_out);
}

// A one-line field without the focus shows a text wider than its room cut with "…" within the
// room, the cut kept while nothing changes; with the focus the whole text shows, moved sideways
// to the caret. Multi-line editors wrap instead.
TEST(TextEdit, AFieldWithoutTheFocusCutsTextWiderThanItsRoomWithAnEllipsis) {
    const std::string longer = "um título bem mais comprido do que o campo";
    struct Case {
        std::string_view name;
        std::string text;
        bool multiline;
        bool focused;
        bool cut;
    };
    const Case cases[] = {
        {"fits", "curto", false, false, false},
        {"wider, no focus", longer, false, false, true},
        {"wider, focused", longer, false, true, false},
        {"multi-line", longer, true, false, false},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.text = c.text;
        f.options.multiline = c.multiline;
        f.options.desired_width = 120;
        f.options.margin = Margin::same(0);
        if (c.focused) {
            f.focus();
        } else {
            f.frame();
        }
        f.frame();
        ASSERT_TRUE(f.out.galley) << c.name;
        const Galley& g = *f.out.galley;
        EXPECT_EQ(g.elided(), c.cut) << c.name;
        EXPECT_EQ(f.text, c.text) << c.name << ": the text itself is whole";
        if (!c.cut) continue;
        const auto& glyphs = g.row(0).row->glyphs;
        EXPECT_EQ(glyphs.back().chr, U'\u2026') << c.name;
        EXPECT_LE(g.rect().width(), f.out.text_rect.width()) << c.name;
        const GalleyRef first = f.out.galley;
        f.frame();
        EXPECT_EQ(f.out.galley, first) << c.name << ": kept while nothing changes";
    }

    // Focus shows it whole, losing the focus cuts it again, and a room that grows uncuts it.
    Fixture f;
    f.text = longer;
    f.options.desired_width = 120;
    f.frame();
    EXPECT_TRUE(f.out.galley->elided());
    f.focus();
    f.frame();
    EXPECT_FALSE(f.out.galley->elided());
    f.key(Key::Escape);
    f.frame();
    EXPECT_TRUE(f.out.galley->elided());
    f.options.desired_width = 1000;
    f.frame();
    EXPECT_FALSE(f.out.galley->elided());
}

// With the caller's stamp of the text, an unchanged stamp spares the walks of the text; a new
// stamp, or an edit of the widget's own in the last frame (whatever stamp comes next), makes it
// read the text again: the caret stays within the text and the galley shows it.
TEST(TextEdit, TheCallersStampTellsWhenTheTextMustBeReadAgain) {
    Fixture f;
    f.text = "uma linha\noutra";
    f.options.multiline = true;
    f.options.text_stamp = 1;
    f.focus();
    f.frame();
    f.frame();
    ASSERT_EQ(f.cursor(), CursorRange::caret(15));
    f.text = "curta";
    f.options.text_stamp = 2;
    f.frame();
    EXPECT_EQ(f.out.galley->text(), "curta");
    EXPECT_EQ(f.cursor(), CursorRange::caret(5)) << "the caret kept within the new text";
    f.type("s");
    EXPECT_EQ(f.text, "curtas");
    f.text = "ab";
    f.frame();
    EXPECT_EQ(f.out.galley->text(), "ab");
    EXPECT_EQ(f.cursor(), CursorRange::caret(2)) << "the stamp of before the typing proves nothing";
    f.options.text_stamp.reset();
    f.text = "a";
    f.frame();
    EXPECT_EQ(f.cursor(), CursorRange::caret(1)) << "without a stamp the text is always read";
}

TEST(TextEdit, ReadOnlySelectsAndCopiesButNeverEdits) {
    Fixture f;
    f.text = "fixo";
    f.options.editable = false;
    f.frame();
    f.focus();
    f.type("x");
    f.key(Key::Backspace);
    f.h.shell.push(event::Paste{"y"});
    f.frame();
    f.key(Key::A, CTRL_KEY);
    f.h.shell.push(event::Cut{});
    f.frame();
    EXPECT_EQ(f.text, "fixo");
    EXPECT_EQ(f.copied(), (std::vector<std::string>{"fixo"}));

    f.options.interactive = false;
    f.frame();
    EXPECT_FALSE(f.h.context.has_focus(f.id));
}

TEST(TextEdit, CompositionShowsAtTheCaretUntilCommitted) {
    Fixture f;
    f.text = "ab";
    f.frame();
    f.focus();
    f.h.shell.push(event::Composition{"ka"});
    f.frame();
    EXPECT_EQ(f.text, "ab");  // shown, not typed
    EXPECT_TRUE(TextEditState::load(f.h.context, f.id)->composition);
    ASSERT_TRUE(f.h.runner.last_output().ime_area);
    EXPECT_EQ(*f.h.runner.last_output().ime_area, *f.out.caret_rect);

    f.h.shell.push(event::Composition{""});
    f.h.text("か");
    f.frame();
    EXPECT_EQ(f.text, "abか");
    EXPECT_FALSE(TextEditState::load(f.h.context, f.id)->composition);
}

TEST(TextEdit, TheEnclosingScrollAreaFollowsTheCaretOnlyWhenItMoves) {
    Fixture f;
    for (int i = 0; i < 60; ++i) f.text += "linha " + std::to_string(i) + "\n";
    f.options.multiline = true;
    ScrollOutput scrolled;
    auto frame = [&] {
        f.h.frame([&](Context& ctx) {
            if (f.before) f.before(ctx);
            show_area(ctx, area_id, {.position = {0, 0}, .size = Vec2{400, 600}}, [&](Ui& ui) {
                scrolled = ScrollArea{.max_height = 150}.salt("s").show(
                    ui, [&](Ui& inner) { f.out = text_edit(inner, f.id, f.text, f.options); });
            });
        });
    };
    frame();
    f.before = [&](Context& ctx) { ctx.request_focus(f.id); };
    frame();  // focus alone puts the caret at the end and leaves the view where it is
    f.before = nullptr;
    frame();
    EXPECT_EQ(scrolled.offset.y, 0);
    EXPECT_EQ(f.cursor(), CursorRange::caret(gui::char_count(f.text)));

    f.h.key(Key::ArrowLeft);  // a move brings the caret into view
    frame();
    frame();
    EXPECT_GT(scrolled.offset.y, 0);

    set_scroll_offset(f.h.context, scrolled.id, {0, 0});
    frame();
    frame();
    EXPECT_EQ(scrolled.offset.y, 0);  // the caret did not move: the view stays where it was put

    f.h.key(Key::ArrowUp);
    frame();
    frame();
    EXPECT_GT(scrolled.offset.y, 0);
    const Rect caret = *f.out.caret_rect;
    EXPECT_GE(caret.min.y, scrolled.viewport.min.y);
    EXPECT_LE(caret.max.y, scrolled.viewport.max.y);
}

// Focus puts the caret at the end out of view; Ctrl+End, which leaves it there, still shows it.
TEST(TextEdit, AKeyThatLeavesTheCaretWhereItWasBringsItIntoView) {
    Fixture f;
    for (int i = 0; i < 60; ++i) f.text += "linha " + std::to_string(i) + "\n";
    f.options.multiline = true;
    ScrollOutput scrolled;
    auto frame = [&] {
        f.h.frame([&](Context& ctx) {
            if (f.before) f.before(ctx);
            show_area(ctx, area_id, {.position = {0, 0}, .size = Vec2{400, 600}}, [&](Ui& ui) {
                scrolled = ScrollArea{.max_height = 150}.salt("s").show(
                    ui, [&](Ui& inner) { f.out = text_edit(inner, f.id, f.text, f.options); });
            });
        });
    };
    frame();
    f.before = [&](Context& ctx) { ctx.request_focus(f.id); };
    frame();
    f.before = nullptr;
    frame();
    ASSERT_EQ(scrolled.offset.y, 0);
    f.h.key(Key::End, gui::CTRL_KEY);
    frame();
    frame();
    EXPECT_EQ(f.cursor(), CursorRange::caret(gui::char_count(f.text)));
    const Rect caret = *f.out.caret_rect;
    EXPECT_GE(caret.min.y, scrolled.viewport.min.y);
    EXPECT_LE(caret.max.y, scrolled.viewport.max.y);
}

// The x extent of what was drawn in `color`; none when nothing was.
std::optional<std::pair<float, float>> drawn_in(const FrameOutput& out, Color color) {
    std::optional<std::pair<float, float>> span;
    for (const ImDrawList* list : out.draw_lists) {
        for (const ImDrawVert& v : list->VtxBuffer) {
            if (v.col != to_im(color)) continue;
            span = span ? std::pair{std::min(span->first, v.pos.x), std::max(span->second, v.pos.x)}
                        : std::pair{v.pos.x, v.pos.x};
        }
    }
    return span;
}

TEST(TextEdit, ACaretAfterTheLastGlyphStandsRightOfItsRoomAlsoInAScrolledField) {
    struct Case {
        const char* text;
        float width;  // of the field; narrow ones scroll to the caret
    };
    const Case cases[] = {{"Plano", 200}, {"Plano", 0}, {"pasta-inexistente/mais-longe", 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Fixture f;
        Visuals visuals = Visuals::light();
        visuals.caret_color = Color::rgb(255, 0, 255);
        visuals.caret_width = 1.5f;
        set_visuals(f.h.context, visuals);
        f.text = c.text;
        if (c.width > 0) f.options.desired_width = c.width;
        f.options.blinking = false;
        f.focus();
        f.key(Key::End);
        const std::size_t end = f.out.galley->char_count();
        const float glyph_end = f.out.galley_pos.x + f.out.galley->caret_rect(end).min.x;
        const auto bar = drawn_in(f.h.runner.last_output(), visuals.caret_color);
        ASSERT_TRUE(bar);
        EXPECT_GE(bar->first, glyph_end);
        EXPECT_LE(bar->second, f.out.response.rect.max.x - 4) << "inside the field's padding";
        // Between two glyphs the bar straddles the caret.
        f.key(Key::ArrowLeft);
        const float between = f.out.galley_pos.x + f.out.galley->caret_rect(end - 1).min.x;
        const auto inner = drawn_in(f.h.runner.last_output(), visuals.caret_color);
        ASSERT_TRUE(inner);
        EXPECT_FLOAT_EQ((inner->first + inner->second) / 2, between);
    }
}

TEST(TextEdit, TheCaretBlinksFromTheLastInputAndStaysWhenBlinkingIsOff) {
    Fixture f;
    Visuals visuals = Visuals::light();
    visuals.caret_color = Color::rgb(255, 0, 255);
    set_visuals(f.h.context, visuals);
    f.text = "abc";
    f.frame();
    auto caret_shown = [&] {
        for (const ImDrawList* list : f.h.runner.last_output().draw_lists) {
            for (const ImDrawVert& v : list->VtxBuffer) {
                if (v.col == to_im(visuals.caret_color)) return true;
            }
        }
        return false;
    };
    double start = 0;
    auto shown_at = [&](double seconds) {
        f.h.shell.set_time(start + seconds);
        f.frame();
        return caret_shown();
    };
    auto next_frame_asked = [&] { return f.h.context.repaint_requests()->peek(); };

    f.h.advance(10.7);  // long after any input, in what would be a hidden half
    f.focus();
    start = f.h.shell.now();
    EXPECT_TRUE(caret_shown());
    ASSERT_TRUE(next_frame_asked());
    EXPECT_DOUBLE_EQ(*next_frame_asked(), start + 0.5);  // to hide it
    EXPECT_TRUE(shown_at(0.49));
    EXPECT_FALSE(shown_at(0.5));
    EXPECT_DOUBLE_EQ(*next_frame_asked(), start + 1.0);  // to show it again
    EXPECT_FALSE(shown_at(0.99));
    EXPECT_TRUE(shown_at(1.0));
    EXPECT_FALSE(shown_at(1.6));

    // A caret move, a keystroke and a click each start the period again.
    f.key(Key::ArrowLeft);
    EXPECT_TRUE(caret_shown());
    start = f.h.shell.now();
    EXPECT_TRUE(shown_at(0.4));
    EXPECT_FALSE(shown_at(0.7));
    f.type("x");
    EXPECT_TRUE(caret_shown());
    start = f.h.shell.now();
    EXPECT_FALSE(shown_at(0.6));
    f.h.click(f.point_of(1));
    f.frame();
    EXPECT_TRUE(caret_shown());
    EXPECT_EQ(f.text, "abxc");

    // Off, the caret shows at every moment and no frame is asked for it.
    f.options.blinking = false;
    start = f.h.shell.now();
    for (double at : {0.5, 0.75, 1.6, 2.2, 5.0}) EXPECT_TRUE(shown_at(at)) << at;
    EXPECT_FALSE(next_frame_asked());
}

}  // namespace
}  // namespace gui
