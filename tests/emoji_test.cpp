// The picker's emoji table and its search: folding, substring matching of every query word,
// and the results of the searches a user makes.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "emoji.h"
#include "platform/unicode.h"

namespace {

// The emoji of the results, in their order.
std::string found(std::string_view query) {
    // Joining the results into one string checks both which emoji came back and their order in a
    // single comparison.
    std::string emojis;
    for (const emoji::Emoji* e : emoji::buscar(query)) emojis += e->emoji;
    return emojis;
}

TEST(EmojiFold, LowersAndDropsTheCommonAccentsOnly) {
    EXPECT_EQ(emoji::dobra("CORAÇÃO"), "coracao");
    EXPECT_EQ(emoji::dobra("ÀÁÂÃÄ àáâãä Ç ÈÉÊË ÌÍÎÏ Ñ ÒÓÔÕÖ ÙÚÛÜ"),
              "aaaaa aaaaa c eeee iiii n ooooo uuuu");
    // These letters are only lowered: their marks are outside the set that folding strips, so "Å"
    // becomes "å" and not "a".
    EXPECT_EQ(emoji::dobra("Åæðøýÿ"), "åæðøýÿ");
    EXPECT_EQ(emoji::dobra("Straße ΣΑΣ"), "straße σας") << "full lower case";
    EXPECT_EQ(emoji::dobra("İ"), "i\u0307") << "one character may lower to several";
    EXPECT_EQ(emoji::dobra("🚀 x"), "🚀 x");
    EXPECT_EQ(emoji::dobra(""), "");
}

TEST(EmojiTable, EveryRowIsOneCodePointWithANameAndOneToFourPlainKeywords) {
    // One word plus up to three more, in unaccented lower case, so that folded query words can
    // match the keywords as stored.
    const std::regex keywords("[a-z]+( [a-z]+){0,3}");
    std::set<std::string_view> seen;
    for (const emoji::Emoji& e : emoji::EMOJIS) {
        EXPECT_EQ(platform::unicode::count_chars(e.emoji), 1u) << e.nome;
        EXPECT_TRUE(platform::unicode::is_emoji(platform::unicode::decode_at(e.emoji, 0).value))
            << e.nome;
        EXPECT_TRUE(seen.insert(e.emoji).second) << "twice: " << e.emoji;
        EXPECT_TRUE(std::regex_match(std::string(e.palavras), keywords)) << e.nome;
        // Names must already be in folded form, with one accented exception. A new accented name
        // fails here until it is allowed for as well.
        EXPECT_EQ(emoji::dobra(e.nome), e.nome == "boca de zíper" ? "boca de ziper" : e.nome);
    }
    // A few rows by their place, as the picker shows them.
    const std::pair<std::size_t, std::string_view> rows[] = {
        {0, "😀"},   {11, "😍"},  {47, "🤐"}, {52, "👋"},     {55, "👌"}, {66, "📝"},
        {108, "🔎"}, {118, "🏠"}, {125, "❌"},   {200, "🦉"}, {207, "🚢"}};
    for (const auto& [row, emoji] : rows) EXPECT_EQ(emoji::EMOJIS[row].emoji, emoji) << row;
    EXPECT_EQ(emoji::EMOJIS[47].nome, "boca de zíper");
    EXPECT_EQ(emoji::EMOJIS[118].palavras, "inicio home residencia");
}

TEST(EmojiSearch, AQueryWithoutWordsGivesTheWholeTableInOrder) {
    // The no-break space counts as a separator too, so that query holds no words, just like the
    // empty one.
    for (std::string_view query : {"", "   ", " \t\n ", "\u00a0"}) {
        const std::vector<const emoji::Emoji*> all = emoji::buscar(query);
        ASSERT_EQ(all.size(), 208u) << query;
        // Compares addresses, not contents: results must point into the table itself rather than
        // at copies.
        for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], &emoji::EMOJIS[i]);
    }
}

TEST(EmojiSearch, EveryWordMustOccurSomewhereInTheNameOrKeywords) {
    // Words match as substrings, in any order and with repeated spaces ignored. "cora" therefore
    // finds the nine emoji of "coracao" and three more, while "sorriso ziper" finds none because
    // no single row holds both words.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"coracao", "😍😘💖💗💘💙💚💛💜"},
        {"CORAÇÃO", "😍😘💖💗💘💙💚💛💜"},
        {"cora", "😊😍😘😳💖💗💘💕💙💚💛💜"},
        {"zíper", "🤐"},
        {"ziper", "🤐"},
        {"sol nuvem", "⛅"},
        {"  nuvem   SOL ", "⛅"},
        {"ok", "🙂👍👌💻✅🆗"},
        {"viagem", "🛫🚂🚢"},
        {"lupa buscar", "🔍🔎"},
        {"tchau", "👋"},
        {"animal sabedoria", "🦉"},
        {"sorriso fechados", "😊"},
        {"sorriso ziper", ""},
        {"xyzzy", ""},
    };
    for (const auto& [query, emojis] : cases) EXPECT_EQ(found(query), emojis) << query;
}

}  // namespace
