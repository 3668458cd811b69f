// The undo history of the text-edit widget, fed with an injected clock: states after a second
// of stillness and at least every 30 seconds of typing, at most 100, undo and redo, and the
// history read and rebuilt from outside.
#include <gtest/gtest.h>

#include <string>

#include "gui/widgets/text_edit_state.h"

namespace {

using gui::CursorRange;
using gui::UndoHistory;
using gui::UndoState;

UndoState typed(std::string text) {
    const std::size_t end = text.size();  // ASCII: characters are bytes
    return {CursorRange::caret(end), std::move(text)};
}

std::vector<std::string> texts(const UndoHistory& history) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < history.size(); ++i) out.push_back(history.state(i).text);
    return out;
}

TEST(TextEditUndo, AStateAfterOneSecondOfStillness) {
    UndoHistory history;
    history.feed(0.0, typed(""));
    history.feed(0.1, typed("a"));
    history.feed(0.2, typed("ab"));
    history.feed(1.1, typed("ab"));  // 0.9 s still: not yet
    EXPECT_EQ(texts(history), (std::vector<std::string>{""}));
    ASSERT_TRUE(history.next_point_time());
    EXPECT_DOUBLE_EQ(*history.next_point_time(), 1.2);
    history.feed(1.2, typed("ab"));
    EXPECT_EQ(texts(history), (std::vector<std::string>{"", "ab"}));
    EXPECT_FALSE(history.next_point_time());
}

// A feed said to carry the text of the previous one is spared the comparison only while that
// one found the newest state and nothing changed the states since: after an undo, an add, a
// state made by stillness or a moved caret, the text is looked at again.
TEST(TextEditUndo, AFeedOfTheLastFedTextIsTrustedOnlyWhileTheStatesStayAsTheyWere) {
    UndoHistory history = UndoHistory::holding(typed("a"));
    history.feed(0.0, typed("a"));
    history.feed(0.5, typed("a").range, "a", true);
    EXPECT_EQ(texts(history), (std::vector<std::string>{"a"}));
    EXPECT_FALSE(history.next_point_time());
    history.add(typed("ab"));
    // Claimed wrongly (the text changed since), which the add makes harmless.
    history.feed(1.0, typed("ab").range, "ab", true);
    history.feed(1.1, typed("ab").range, "ab", true);
    EXPECT_EQ(texts(history), (std::vector<std::string>{"a", "ab"}));
    ASSERT_TRUE(history.undo(typed("ab")));
    history.feed(1.2, typed("a").range, "a", true);
    EXPECT_EQ(texts(history), (std::vector<std::string>{"a"}));
    EXPECT_EQ(history.redo_size(), 1u) << "the undone state is the newest again, not a change";
    // The same text with the caret elsewhere is a change not yet kept.
    history.feed(1.3, CursorRange::caret(0), "a", true);
    ASSERT_TRUE(history.next_point_time());
    history.feed(3.0, CursorRange::caret(0), "a", true);
    EXPECT_EQ(history.size(), 2u);
    EXPECT_EQ(history.newest().range, CursorRange::caret(0));
}

TEST(TextEditUndo, AtLeastEveryThirtySecondsWhileTyping) {
    UndoHistory history;
    history.feed(0.0, typed(""));
    std::string text;
    double t = 0.0;
    // A key every half second for 70 seconds: never still for a second.
    while (t < 70.0) {
        t += 0.5;
        text += 'x';
        history.feed(t, typed(text));
    }
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history.state(1).text.size(), 61u);   // 30 s after the first change, at 0.5 s
    EXPECT_EQ(history.state(2).text.size(), 122u);  // 30 s after the next one, at 31 s
}

TEST(TextEditUndo, AtMostAHundredStatesAndNoDuplicateOfTheNewest) {
    UndoHistory history;
    for (int i = 0; i < 150; ++i) history.add(typed(std::to_string(i)));
    history.add(typed("149"));
    ASSERT_EQ(history.size(), 100u);
    EXPECT_EQ(history.state(0).text, "50");
    EXPECT_EQ(history.newest().text, "149");
}

TEST(TextEditUndo, UndoStepsBackAndRedoComesForward) {
    UndoHistory history;
    history.add(typed(""));
    history.add(typed("one"));
    // Typed on, not a state yet: the first undo goes back to the newest state.
    const UndoState current = typed("one two");
    auto back = history.undo(current);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text, "one");
    back = history.undo(*back);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text, "");
    EXPECT_FALSE(history.undo(*back));  // nothing older

    auto forward = history.redo(*back);
    ASSERT_TRUE(forward);
    EXPECT_EQ(forward->text, "one");
    forward = history.redo(*forward);
    ASSERT_TRUE(forward);
    EXPECT_EQ(forward->text, "one two");
    EXPECT_FALSE(history.redo(*forward));

    // A change after an undo drops what could be redone.
    back = history.undo(*forward);
    history.feed(10.0, typed("other"));
    EXPECT_FALSE(history.can_redo(typed("other")));
    EXPECT_FALSE(history.redo(typed("other")));
}

TEST(TextEditUndo, RebuiltFromOutside) {
    UndoHistory history;
    history.add(typed("a"));
    history.add(typed("ab"));
    history.add(typed("abc"));

    // Read newest first by stepping back, as a caller converting a history does, on a copy.
    UndoHistory reading = history;
    std::vector<std::string> newest_first;
    std::optional<UndoState> step = UndoState{CursorRange::caret(0), "abcd"};
    while ((step = reading.undo(*step))) newest_first.push_back(step->text);
    EXPECT_EQ(newest_first, (std::vector<std::string>{"abc", "ab", "a"}));
    EXPECT_EQ(history.size(), 3u);  // the copy's steps left the original alone

    UndoHistory rebuilt;
    for (auto it = newest_first.rbegin(); it != newest_first.rend(); ++it) {
        rebuilt.add({CursorRange{0, 1}, "---\n" + *it});
    }
    EXPECT_EQ(texts(rebuilt), (std::vector<std::string>{"---\na", "---\nab", "---\nabc"}));
    EXPECT_EQ(rebuilt.newest().range, (CursorRange{0, 1}));

    const UndoHistory single = UndoHistory::holding(typed("kept"));
    EXPECT_EQ(texts(single), (std::vector<std::string>{"kept"}));
    EXPECT_FALSE(single.can_undo(typed("kept")));
    EXPECT_TRUE(single.can_undo(typed("kept!")));
}

}  // namespace
