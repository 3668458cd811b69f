// The text-edit widget told the caller's stamp of its text: undo, redo and the caret come out
// exactly as without a stamp, through typing, pauses, selections, texts replaced by the caller
// and the same text stamped anew; a new stamp always makes the widget count the text again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/widgets/text_edit.h"
#include "harness.h"

namespace gui {
namespace {

using testing::Harness;

const Id area_id = Id::make("stamp-area");

// One step of a session: typing, a key, time passing with a frame after it, the caller
// replacing the text (or stamping the same text anew), or the caller setting the selection
// from outside, as the note's editor does.
struct Step {
    enum Kind { Type, Press, Wait, Replace, Restamp, Select } kind;
    std::string text;
    Key key = Key::A;
    Modifiers modifiers = {};
    double seconds = 0;
    CursorRange range;
};

Step typing(std::string text) {
    return {.kind = Step::Type, .text = std::move(text)};
}
Step press(Key key, Modifiers m = {}) {
    return {.kind = Step::Press, .key = key, .modifiers = m};
}
Step wait(double seconds) {
    return {.kind = Step::Wait, .seconds = seconds};
}
Step replaced(std::string text) {
    return {.kind = Step::Replace, .text = std::move(text)};
}
Step restamped() {
    return {.kind = Step::Restamp};
}
Step selected(std::size_t from, std::size_t to) {
    return {.kind = Step::Select, .range = CursorRange::select(from, to)};
}
const Step undo = press(Key::Z, CTRL_KEY);
const Step redo = press(Key::Y, CTRL_KEY);
const Step redo_shifted = press(Key::Z, CTRL_SHIFT_KEY);

// What a user can see of the widget after a step, and what undo would give them.
struct Seen {
    std::string text;
    std::optional<CursorRange> cursor;
    std::vector<UndoState> states;
    std::size_t redos = 0;
    std::optional<double> next_point;
    bool operator==(const Seen&) const = default;
};

// A caller with its own stamp of the text: a counter it moves whenever the text changes,
// the widget's edits included, or, stamping the same text anew, without a change.
struct Session {
    explicit Session(bool with_stamp, bool telling_edits = false)
        : stamped(with_stamp), tells_edits(telling_edits) {}

    Harness h;
    bool stamped;
    bool tells_edits;  // the new stamp of a text the widget changed is told to it at once
    std::string text;
    std::uint64_t stamp = 1;
    std::optional<CursorRange> selection;  // set from outside before the next frame
    TextEditOutput out;
    Id id = Id::make("stamped-edit");

    void frame() {
        h.frame([&](Context& ctx) {
            if (selection) {
                TextEditState state = TextEditState::load(ctx, id).value_or(TextEditState{});
                state.cursor = *std::exchange(selection, std::nullopt);
                state.store(ctx, id);
            }
            show_area(ctx, area_id, {.position = {0, 0}, .size = Vec2{400, 600}}, [&](Ui& ui) {
                TextEditOptions options;
                options.multiline = true;
                if (stamped) options.text_stamp = stamp;
                out = text_edit(ui, id, text, options);
            });
        });
        if (out.changed) {
            ++stamp;
            if (tells_edits) stamp_edited_text(h.context, id, stamp);
        }
    }
    void start(std::string initial) {
        text = std::move(initial);
        frame();
        h.frame([&](Context& ctx) { ctx.request_focus(id); });
        frame();
    }
    void run(const Step& s) {
        switch (s.kind) {
            case Step::Type:
                h.text(s.text);
                break;
            case Step::Press:
                h.key(s.key, s.modifiers);
                break;
            case Step::Wait:
                h.advance(s.seconds);
                break;
            case Step::Replace:
                text = s.text;
                ++stamp;
                break;
            case Step::Restamp:
                ++stamp;
                break;
            case Step::Select:
                selection = s.range;
                break;
        }
        frame();
        // A key or text takes a tenth of a second.
        if (s.kind == Step::Type || s.kind == Step::Press) h.advance(0.1);
    }
    Seen seen() {
        Seen s{.text = text};
        const std::optional<TextEditState> state = TextEditState::load(h.context, id);
        if (!state) return s;
        s.cursor = state->cursor;
        for (std::size_t i = 0; i < state->history.size(); ++i) {
            s.states.push_back(state->history.state(i));
        }
        s.redos = state->history.redo_size();
        s.next_point = state->history.next_point_time();
        return s;
    }
};

std::vector<Step> long_typing() {
    std::vector<Step> steps;
    for (int i = 0; i < 70; ++i) {
        steps.push_back(typing("x"));
        steps.push_back(wait(0.4));
    }
    steps.insert(steps.end(), {undo, undo, redo, wait(1.5)});
    return steps;
}

struct Sequence {
    const char* name;
    std::string initial;
    std::vector<Step> steps;
    std::string final_text;  // anchors the run, so the comparison is never of two no-ops
};

const std::vector<Sequence> sequences = {
    {"typing with pauses",
     "",
     {typing("a"), wait(0.3), typing("b"), wait(1.5), typing("c"), undo, undo, redo, redo_shifted,
      typing("d"), wait(2.0), wait(0.1), undo, undo},
     "ab"},
    {"selection changes without edits",
     "one two",
     {typing("!"), wait(1.5), press(Key::ArrowLeft, SHIFT_KEY), press(Key::ArrowLeft, SHIFT_KEY),
      wait(1.5), press(Key::ArrowLeft), press(Key::Home), wait(0.4), selected(1, 3), wait(1.2),
      typing("X"), wait(1.2), selected(0, 0), wait(1.5), undo, undo, undo, redo},
     "one two!"},
    {"text replaced by the caller",
     "",
     {typing("abc"), wait(1.5), replaced("outside text"), wait(0.5), press(Key::End, CTRL_KEY),
      undo, redo, typing("!"), undo, wait(1.5), replaced("ab"), press(Key::End, CTRL_KEY),
      typing("c"), wait(1.2), undo, undo},
     "abc"},
    {"the same text stamped anew",
     "",
     {typing("abc"), wait(1.5), typing("d"), restamped(), wait(0.5), restamped(), wait(1.0), undo,
      restamped(), redo, replaced("abcd"), wait(1.5), restamped(), undo, restamped(), wait(1.5),
      redo},
     "abcd"},
    {"typing past the longest change", "", long_typing(), std::string(61, 'x')},
};

TEST(TextEditStamp, UndoRedoAndTheCaretComeOutAsWithoutAStamp) {
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        Session plain(false), stamped(true);
        plain.start(sequence.initial);
        stamped.start(sequence.initial);
        for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            plain.run(sequence.steps[i]);
            stamped.run(sequence.steps[i]);
            const Seen a = plain.seen(), b = stamped.seen();
            ASSERT_EQ(a.text, b.text);
            ASSERT_EQ(a.cursor, b.cursor);
            ASSERT_EQ(a.states, b.states);
            ASSERT_EQ(a.redos, b.redos);
            ASSERT_EQ(a.next_point, b.next_point);
        }
        EXPECT_EQ(stamped.text, sequence.final_text);
    }
}

// Told the stamp of the text it changed, the widget takes that text as known in the next
// frame: its character count follows the edit and undo still comes out as without a stamp.
TEST(TextEditStamp, AStampToldAfterAnEditComesOutAsWithoutAStamp) {
    std::vector<Sequence> all = sequences;
    all.push_back(
        {"characters of several bytes typed, deleted and undone",
         "\u00e9",
         {press(Key::End, CTRL_KEY), typing("\u20ac\U0001F600"), typing("a"), press(Key::Backspace),
          wait(1.5), press(Key::Home, CTRL_KEY), press(Key::Delete), press(Key::End, CTRL_KEY),
          typing("z"), wait(0.3), undo, press(Key::End, CTRL_KEY), press(Key::ArrowLeft, SHIFT_KEY),
          typing("b"), wait(1.5), redo},
         "\u00e9\u20acb"});
    for (const Sequence& sequence : all) {
        SCOPED_TRACE(sequence.name);
        Session plain(false), told(true, true);
        plain.start(sequence.initial);
        told.start(sequence.initial);
        for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            plain.run(sequence.steps[i]);
            told.run(sequence.steps[i]);
            const Seen a = plain.seen(), b = told.seen();
            ASSERT_EQ(a.text, b.text);
            ASSERT_EQ(a.cursor, b.cursor);
            ASSERT_EQ(a.states, b.states);
            ASSERT_EQ(a.redos, b.redos);
            ASSERT_EQ(a.next_point, b.next_point);
        }
        EXPECT_EQ(told.text, sequence.final_text);
    }
}

// A stamp told for a frame that changed nothing, or told twice, is not taken: the widget
// counts the text again when the caller then changes it.
TEST(TextEditStamp, AStampToldWithoutAnEditIsNotTaken) {
    Session s(true);
    s.start("abc");
    s.run(press(Key::End, CTRL_KEY));
    ASSERT_EQ(s.out.cursor, CursorRange::caret(3));
    // The caller replaces the text, then tells a stamp as if the widget had changed it.
    s.text = "abcdef";
    stamp_edited_text(s.h.context, s.id, s.stamp);
    s.frame();
    s.run(press(Key::End, CTRL_KEY));
    EXPECT_EQ(s.out.cursor, CursorRange::caret(6));
    EXPECT_EQ(s.out.galley->text(), "abcdef");

    s.run(typing("g"));
    stamp_edited_text(s.h.context, s.id, s.stamp);
    s.text = "xy";
    stamp_edited_text(s.h.context, s.id, s.stamp);
    s.run(press(Key::End, CTRL_KEY));
    EXPECT_EQ(s.out.cursor, CursorRange::caret(2));
    EXPECT_EQ(s.out.galley->text(), "xy");
}

TEST(TextEditStamp, ANewStampMakesTheWidgetCountTheTextAgain) {
    Session s(true);
    s.start("abcdef");
    s.run(press(Key::End, CTRL_KEY));
    s.run(wait(0.5));
    ASSERT_EQ(s.out.cursor, CursorRange::caret(6));

    // Shorter text from the caller: the caret comes back inside it.
    s.run(replaced("ab"));
    EXPECT_EQ(s.out.cursor, CursorRange::caret(2));
    s.run(replaced("ab" + std::string("\u00e9\u00e9\u00e9\u00e9")));  // eight bytes, six chars
    s.run(press(Key::A, CTRL_KEY));
    EXPECT_EQ(s.out.cursor, CursorRange::select(0, 6));
    s.run(press(Key::End, CTRL_KEY));
    EXPECT_EQ(s.out.cursor, CursorRange::caret(6));

    // Edits of the widget's own, in the same frame as a count: the stamp it was given is
    // stale by then.
    s.run(press(Key::Home, CTRL_KEY));
    s.h.text("xyz");
    s.h.key(Key::A, CTRL_KEY);
    s.frame();
    EXPECT_EQ(s.text, "xyzab\u00e9\u00e9\u00e9\u00e9");
    EXPECT_EQ(s.out.cursor, CursorRange::select(0, 9));
    s.h.key(Key::Backspace);
    s.h.key(Key::End, CTRL_KEY);
    s.frame();
    EXPECT_EQ(s.text, "");
    EXPECT_EQ(s.out.cursor, CursorRange::caret(0));
    // And the galley drawn is of the text as the caller now has it.
    s.run(replaced("new"));
    EXPECT_EQ(s.out.galley->text(), "new");
}

// A copy of a history shares the change not yet kept with the original; fed on its own the
// text it was last fed, it must not keep what the original went on to change that change to.
TEST(TextEditStamp, ACopyOfAHistoryKeepsItsOwnText) {
    auto run = [](bool as_last_fed) {
        UndoHistory original;
        original.add({CursorRange::caret(0), ""});
        original.feed(0.0, CursorRange::caret(1), "a");
        UndoHistory copy = original;
        original.feed(0.5, CursorRange::caret(2), "ab");
        copy.feed(2.0, CursorRange::caret(1), "a", as_last_fed);
        copy.feed(3.5, CursorRange::caret(1), "a", as_last_fed);
        std::vector<UndoState> states;
        for (std::size_t i = 0; i < copy.size(); ++i) states.push_back(copy.state(i));
        return states;
    };
    const std::vector<UndoState> expected = {{CursorRange::caret(0), ""},
                                             {CursorRange::caret(1), "a"}};
    EXPECT_EQ(run(false), expected);
    EXPECT_EQ(run(true), expected);
}

}  // namespace
}  // namespace gui
