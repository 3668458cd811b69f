// Edits joined one after another describe the whole run of them: the stretch they replaced in
// the first text, with its bytes, turns the first text into the last and back.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "platform/text_change.h"

namespace platform {
namespace {

// The text before `edit`, read again from the text after it.
std::string undone(std::string_view after, const TextEdit& edit) {
    std::string before(after.substr(0, edit.change.start));
    before += edit.removed;
    before += after.substr(edit.change.new_end());
    return before;
}

TEST(TextChange, RunsOfEditsJoinedTurnTheFirstTextIntoTheLast) {
    std::mt19937 random(11);
    for (int run = 0; run < 2000; ++run) {
        const std::string first = std::string(random() % 30, 'a') + "bcdefghij";
        std::string text = first;
        std::optional<TextEdit> joined;
        const int edits = 1 + static_cast<int>(random() % 5);
        for (int e = 0; e < edits; ++e) {
            const std::size_t start = random() % (text.size() + 1);
            const std::size_t removed = random() % (text.size() - start + 1);
            const std::string inserted(random() % 4, static_cast<char>('K' + e));
            TextEdit step{{.start = start, .removed = removed, .inserted = inserted.size()},
                          text.substr(start, removed)};
            text.replace(start, removed, inserted);
            joined = joined ? then(*joined, step, text) : step;
        }
        SCOPED_TRACE(first + " -> " + text);
        const TextChange& change = joined->change;
        ASSERT_EQ(first.size() - change.removed + change.inserted, text.size());
        ASSERT_EQ(first.substr(0, change.start), text.substr(0, change.start));
        ASSERT_EQ(first.substr(change.old_end()), text.substr(change.new_end()));
        ASSERT_EQ(undone(text, *joined), first);
    }
}

TEST(TextChange, TheChangeBetweenTwoTextsLeavesOutWhatTheyShare) {
    EXPECT_EQ(change_between("abc", "abc"), std::nullopt);
    EXPECT_EQ(change_between("abcdef", "abXef"),
              (TextChange{.start = 2, .removed = 2, .inserted = 1}));
    EXPECT_EQ(change_between("aaa", "aaaa"), (TextChange{.start = 3, .removed = 0, .inserted = 1}));
    EXPECT_EQ(change_between("", "x"), (TextChange{.start = 0, .removed = 0, .inserted = 1}));
    EXPECT_EQ(change_between("x", ""), (TextChange{.start = 0, .removed = 1, .inserted = 0}));
}

}  // namespace
}  // namespace platform
