// A text's characters and words kept by blocks and moved by each edit count as the whole text
// counts, whatever block an edit reaches: within one, across the line break that ends one, at
// the text's ends, or all of it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "markdown.h"

namespace markdown {
namespace {

// Offsets and lengths are in bytes. Only the length of the inserted text is given, since the
// edited text already holds its bytes at `start`.
platform::TextChange replacing(std::size_t start, std::size_t removed, std::size_t inserted) {
    return {.start = start, .removed = removed, .inserted = inserted};
}

// `text` with [start, start + removed) replaced, counted both ways.
void expect_counted_alike(BlockCounts& counts, std::string& text, std::size_t start,
                          std::size_t removed, std::string_view inserted, std::string_view step) {
    // The text is edited first because change() takes the text as it is after the edit. `counts`
    // must already hold the count of the text before it, so one object has to follow the same
    // string through every step, and an error in one step would carry into the next.
    text.replace(start, removed, inserted);
    counts.change(text, replacing(start, removed, inserted.size()));
    EXPECT_EQ(counts.total(), counts_of(text)) << step;
}

// More than 100,000 bytes, so that edits of thousands of bytes fit inside it. Each line mixes
// accented letters, numbers with a point and a comma, and Chinese characters, whose words are
// counted by different rules.
std::string long_text() {
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        text += "Linha " + std::to_string(i) + " com ação, números 3.14 e 1,000 e 漢字.\n";
    }
    return text;
}

TEST(BlockCounts, EditsAtEveryKindOfPlaceCountAsTheWholeText) {
    std::string text = long_text();
    BlockCounts counts;
    counts.count(text);
    ASSERT_EQ(counts.total(), counts_of(text));
    struct Edit {
        std::string_view name;
        std::size_t start, removed;
        std::string_view inserted;
    };
    const std::size_t middle = text.find('\n', text.size() / 2);
    const std::vector<Edit> edits = {
        {"a letter typed in a word", 10, 0, "x"},
        {"a space that splits a word", 3, 0, " "},
        {"the line break between two lines erased", middle, 1, ""},
        {"a line break typed back", middle, 0, "\n"},
        {"digits joined across an erased point", text.find("3.14"), 0, "9"},
        {"a paste of many lines", 4000, 0, long_text().substr(0, 9000)},
        {"a cut across many blocks", 100, 20000, ""},
        {"typed at the very end", std::string::npos, 0, " fim"},
        {"the first byte erased", 0, 1, ""},
    };
    // Each edit works on the text the one before it left. npos stands for the end of the text: the
    // start is clamped to the size, which leaves 0 bytes to remove.
    for (const Edit& edit : edits) {
        expect_counted_alike(
            counts, text, std::min(edit.start, text.size()),
            std::min(edit.removed, text.size() - std::min(edit.start, text.size())), edit.inserted,
            edit.name);
    }
    // With everything cut the counts must come down to those of an empty text, and must then grow
    // again from nothing.
    expect_counted_alike(counts, text, 0, text.size(), "", "everything cut");
    expect_counted_alike(counts, text, 0, 0, "a b\nc", "typed into the empty text");
}

TEST(BlockCounts, RandomEditsCountAsTheWholeText) {
    // Pieces whose word count depends on their neighbours: "3." followed by "14" is one number,
    // while "3." before a space is a word of its own.
    const std::vector<std::string_view> pieces = {"palavra ", "\n", "3.",   "14",  ",",   "ção",
                                                  "漢",       " ",  "\n\n", "a-b", "\xff"};
    // The fixed seed gives the same generator output on each run, so a failing edit can be
    // reproduced with the same standard library.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::string text;
    for (int i = 0; i < 6000; ++i) text += pieces[pick(random)];
    BlockCounts counts;
    counts.count(text);
    for (int edit = 0; edit < 400; ++edit) {
        // Any byte offset may be picked, the end included, so an edit can cut a multibyte
        // character in two, and both ways of counting must agree on the broken bytes as well.
        std::uniform_int_distribution<std::size_t> place(0, text.size());
        const std::size_t start = place(random);
        // Every seventh edit, the first included, may remove up to 9000 bytes; the others remove
        // at most 8.
        std::uniform_int_distribution<std::size_t> length(
            0, std::min<std::size_t>(edit % 7 == 0 ? 9000 : 8, text.size() - start));
        std::string inserted;
        for (int i = edit % 3; i > 0; --i) inserted += pieces[pick(random)];
        expect_counted_alike(counts, text, start, length(random), inserted,
                             "edit " + std::to_string(edit));
        // Later edits build on these counts, so going on after a mismatch would mostly repeat it.
        if (HasFailure()) return;
    }
}

TEST(BlockCounts, AChangeThatDoesNotFitTheTextCountedCountsAfresh) {
    BlockCounts counts;
    // This text is 14 bytes long, so a change that removes 40 cannot have been made to it. The
    // total must then be that of the new text alone.
    counts.count("um dois\ntrês\n");
    const std::string other = "outro texto inteiro";
    counts.change(other, replacing(0, 40, 3));
    EXPECT_EQ(counts.total(), counts_of(other));
}

}  // namespace
}  // namespace markdown
