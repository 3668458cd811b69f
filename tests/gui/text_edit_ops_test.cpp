// The text-edit widget's editing logic without a window: positions in characters and bytes,
// moving by clusters and words, selecting words and lines, replacing and deleting, all on text
// with emoji, combining marks and characters above U+FFFF.
#include <gtest/gtest.h>

#include <string>

#include "gui/widgets/text_edit_ops.h"
#include "platform/unicode.h"

namespace {

using gui::CursorRange;
using gui::DeleteUnit;

// "a", "é" (e + U+0301), "👍🏽" (two scalars), "𝄞" (U+1D11E), "b": seven characters.
const std::string mixed =
    "a"
    "e\u0301"
    "\U0001F44D\U0001F3FD"
    "\U0001D11E"
    "b";

TEST(TextEditPositions, CharactersAndBytesConvertBothWays) {
    const std::string four = "a\u00e9\u20ac\U0001F600";  // a, é, €, 😀: 1 + 2 + 3 + 4 bytes
    EXPECT_EQ(gui::char_count(four), 4u);
    EXPECT_EQ(gui::byte_of_char(four, 2), 3u);
    EXPECT_EQ(gui::byte_of_char(four, 3), 6u);
    EXPECT_EQ(gui::byte_of_char(four, 4), 10u);
    EXPECT_EQ(gui::byte_of_char(four, 99), 10u);
    EXPECT_EQ(gui::char_of_byte(four, 3), 2u);
    EXPECT_EQ(gui::char_of_byte(four, 6), 3u);
    EXPECT_EQ(gui::char_of_byte(four, 500), 4u);

    // Long texts take the word-at-a-time path; every character start must still be found.
    std::string long_text;
    for (int i = 0; i < 40; ++i) long_text += four + "xyz";
    std::size_t index = 0;
    for (std::size_t byte = 0; byte < long_text.size();
         byte = platform::unicode::next_boundary(long_text, byte), ++index) {
        ASSERT_EQ(gui::byte_of_char(long_text, index), byte) << index;
        ASSERT_EQ(gui::char_of_byte(long_text, byte), index) << byte;
    }
    EXPECT_EQ(gui::char_count(long_text), index);
}

TEST(TextEditMoving, ClustersKeepEmojiAndMarksWhole) {
    EXPECT_EQ(gui::char_count(mixed), 7u);
    const std::size_t stops[] = {0, 1, 3, 5, 6, 7};
    for (std::size_t i = 0; i + 1 < std::size(stops); ++i) {
        EXPECT_EQ(gui::next_cluster(mixed, stops[i]), stops[i + 1]) << i;
        EXPECT_EQ(gui::previous_cluster(mixed, stops[i + 1]), stops[i]) << i;
    }
    EXPECT_EQ(gui::next_cluster(mixed, 7), 7u);
    EXPECT_EQ(gui::previous_cluster(mixed, 0), 0u);
    // A family emoji joined by zero-width joiners is one cluster of five scalars.
    const std::string family = "x\U0001F468\u200D\U0001F469\u200D\U0001F467y";
    EXPECT_EQ(gui::next_cluster(family, 1), 6u);
    EXPECT_EQ(gui::previous_cluster(family, 6), 1u);
    // CR LF is one step; a line feed alone is one.
    EXPECT_EQ(gui::next_cluster("a\r\nb", 1), 3u);
    EXPECT_EQ(gui::previous_cluster("a\r\nb", 3), 1u);
}

TEST(TextEditMoving, PositionsInsideAClusterBelongToIt) {
    EXPECT_EQ(gui::cluster_around(mixed, 4), CursorRange::select(3, 5));  // inside the thumbs
    EXPECT_EQ(gui::cluster_around(mixed, 2), CursorRange::select(1, 3));  // before the accent
    EXPECT_EQ(gui::cluster_around(mixed, 3), CursorRange::caret(3));
    EXPECT_EQ(gui::cluster_around(mixed, 0), CursorRange::caret(0));
    EXPECT_EQ(gui::cluster_around(mixed, 7), CursorRange::caret(7));
}

TEST(TextEditMoving, WordsSkipPunctuationAndTakeMarksAlong) {
    const std::string text = "olá, cafe\u0301 _x1 👍 fim";
    // Characters: o l á , ␠ c a f e ◌́ ␠ _ x 1 ␠ 👍 ␠ f i m
    EXPECT_EQ(gui::next_word_end(text, 0), 3u);
    EXPECT_EQ(gui::next_word_end(text, 3), 10u);  // "café" with its combining accent
    EXPECT_EQ(gui::next_word_end(text, 10), 14u);
    EXPECT_EQ(gui::next_word_end(text, 14), 20u);  // the emoji is not a word
    EXPECT_EQ(gui::previous_word_start(text, 20), 17u);
    EXPECT_EQ(gui::previous_word_start(text, 17), 11u);
    EXPECT_EQ(gui::previous_word_start(text, 11), 5u);
    EXPECT_EQ(gui::previous_word_start(text, 5), 0u);
    EXPECT_EQ(gui::previous_word_start(text, 0), 0u);
}

TEST(TextEditMoving, DoubleAndTripleClickRanges) {
    // u m ␠ ␠ d o i s , ␠ 👍 🏽 ⏎ t r ê s CR LF f i m
    const std::string text = "um  dois, 👍🏽\ntrês\r\nfim";
    struct Case {
        std::size_t index;
        std::size_t start, end;
    };
    const Case words[] = {
        {0, 0, 2},     // a word
        {2, 2, 4},     // a run of spaces
        {5, 4, 8},     // inside "dois"
        {8, 8, 9},     // the comma alone
        {10, 10, 12},  // the emoji with its skin tone
        {99, 19, 22},  // past the end: the last word
    };
    for (const Case& c : words) {
        EXPECT_EQ(gui::word_at(text, c.index), CursorRange::select(c.start, c.end)) << c.index;
    }
    EXPECT_EQ(gui::line_at(text, 3), CursorRange::select(0, 12));
    EXPECT_EQ(gui::line_at(text, 13), CursorRange::select(13, 17));  // without the CR
    EXPECT_EQ(gui::line_at(text, 21), CursorRange::select(19, 22));
    EXPECT_EQ(gui::word_at("", 0), CursorRange::caret(0));
}

TEST(TextEditEditing, ReplacingAndDeletingKeepEveryOtherByte) {
    std::string text = mixed;
    // Typing an emoji above U+FFFF between the accent cluster and the thumbs-up.
    CursorRange caret = gui::replace_selection(text, CursorRange::caret(3), "\U0001F600");
    EXPECT_EQ(text,
              "a"
              "e\u0301"
              "\U0001F600"
              "\U0001F44D\U0001F3FD"
              "\U0001D11E"
              "b");
    EXPECT_EQ(caret, CursorRange::caret(4));

    // Backspace takes the whole cluster before the caret, here the typed emoji, then "é".
    caret = gui::delete_backward(text, caret, DeleteUnit::Cluster);
    EXPECT_EQ(text, mixed);
    caret = gui::delete_backward(text, caret, DeleteUnit::Cluster);
    EXPECT_EQ(text,
              "a"
              "\U0001F44D\U0001F3FD"
              "\U0001D11E"
              "b");
    EXPECT_EQ(caret, CursorRange::caret(1));

    // Delete takes the skin-toned thumbs-up at once.
    caret = gui::delete_forward(text, caret, DeleteUnit::Cluster);
    EXPECT_EQ(text,
              "a"
              "\U0001D11E"
              "b");

    // A selection in either direction is replaced whole.
    caret = gui::replace_selection(text, CursorRange{1, 3}, "e\u0301\u0302");
    EXPECT_EQ(text, "ae\u0301\u0302");
    EXPECT_EQ(caret, CursorRange::caret(4));
    EXPECT_EQ(gui::selected_text(text, CursorRange{4, 1}), "e\u0301\u0302");
}

// Backspace takes back a script's own mark alone (a vowel sign, a virama), as its writers type
// and correct them; accents and emoji sequences go with their cluster.
TEST(TextEditEditing, BackspaceTakesAScriptsMarkAloneAndOtherClustersWhole) {
    struct Case {
        const char* text;
        const char* left;
    };
    const Case cases[] = {
        {"कि", "क"},         // कि: the vowel sign
        {"स्", "स"},          // स्: the virama
        {"กิ", "ก"},          // กิ: a Thai vowel
        {"aé", "a"},         // é: the accent with its letter
        {"a👍🏽", "a"},  // a skin-toned emoji
        {"a❤️", "a"},    // an emoji with its selector
        {"1️⃣", ""},     // a keycap
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        SCOPED_TRACE(text);
        const CursorRange at = CursorRange::caret(platform::unicode::count_chars(text));
        const CursorRange caret = gui::delete_backward(text, at, DeleteUnit::Cluster);
        EXPECT_EQ(text, c.left);
        EXPECT_EQ(caret, CursorRange::caret(platform::unicode::count_chars(text)));
    }
}

TEST(TextEditEditing, WordDeletion) {
    std::string text = "abre a porta";
    CursorRange caret = gui::delete_backward(text, CursorRange::caret(12), DeleteUnit::Word);
    EXPECT_EQ(text, "abre a ");
    caret = gui::delete_forward(text, CursorRange::caret(0), DeleteUnit::Word);
    EXPECT_EQ(text, " a ");
    EXPECT_EQ(caret, CursorRange::caret(0));
}

TEST(TextEditEditing, OneLineFieldsTurnLineBreaksIntoSpaces) {
    EXPECT_EQ(gui::without_line_breaks("a\r\nb\nc\rd"), "a b c d");
    EXPECT_EQ(gui::without_line_breaks("👍\n"), "👍 ");
}

}  // namespace
