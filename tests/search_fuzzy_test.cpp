#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "search.h"

namespace search {
namespace {

struct FuzzyCase {
    std::string query;
    std::string candidate;
    std::optional<std::int32_t> score;
};

TEST(SearchFuzzy, ScoresOrderedCharactersWithRunAndWordStartBonuses) {
    const std::vector<FuzzyCase> cases = {
        {"nt", "new-thing", 991},   // (1 + 4) for the n at the start, (1 + 4) after the dash
        {"nt", "Nota teste", 590},  // 600 points less 10 characters
        {"ab", "ab", 3198},         // 1 + 4, then 7 for the adjacent b, 20 for the whole run
        {"ba", "ab", std::nullopt},
        {"", "qualquer", 0},
        {"   ", "qualquer", 0},
        {"\t\u00A0", "", 0},  // Unicode white space trims to empty
        {"x", "", std::nullopt},
        {"NT", "new-thing", 991},
        {"n t", "new-thing", 991},  // inner space skipped and no run "n t" in the name
        {"a b", "a b", 5 * 100 + 7 * 0 + 1 * 100 + 4 * 100 + 2000 - 3},  // 1+4, 1+4, +20
        {"ab ", "ab", 1200 - 2},       // trailing space: points kept, no run bonus
        {"ab ", "ab c", 3200 - 4},     // ... unless the candidate holds that space
        {"ac", "a_c", 500 + 500 - 3},  // "_" starts a word
        {"ac", "a:c", 997},
        {"ac", "a/c", 997},
        {"ac", "a.c", 500 + 100 - 3},  // "." does not
        {"aa", "aXa", 500 + 100 - 3},  // the first occurrence after the previous match
        {"ção", "Reunião", std::nullopt},
        {"ão", "Reunião", 100 + 700 + 2000 - 7},
        {"ÃO", "reunião", 100 + 700 + 2000 - 7},
        {"são", "São Paulo", 500 + 700 + 700 + 2000 - 9},
    };
    for (const FuzzyCase& c : cases) {
        EXPECT_EQ(fuzzy(c.query, c.candidate), c.score) << c.query << " / " << c.candidate;
        EXPECT_EQ(detail::fuzzy_unicode(c.query, c.candidate), c.score)
            << c.query << " / " << c.candidate;
    }
}

TEST(SearchFuzzy, ShorterCandidatesWinAmongEqualPoints) {
    EXPECT_GT(*fuzzy("nota", "nota.md"), *fuzzy("nota", "nota-longa.md"));
    EXPECT_GT(*fuzzy("rel", "Relatório"), *fuzzy("rel", "Projetos/relatorio antigo"));
}

TEST(SearchFuzzy, FullLowerCasingCountsTheCharactersItMakes) {
    // The capital I with dot lower-cases to "i" and a combining dot: two characters.
    EXPECT_EQ(fuzzy("i", "\u0130"), 500 + 2000 - 2);
    EXPECT_EQ(fuzzy("\u0130", "i"), std::nullopt);
    EXPECT_EQ(fuzzy("\u0130", "\u0130stanbul"), 500 + 700 + 2000 - 9);
    // A final capital sigma lower-cases to the final form.
    EXPECT_EQ(fuzzy("\u03C2", "\u039F\u03A3"), 100 + 2000 - 2);
    EXPECT_EQ(fuzzy("\u03C3", "\u03A3\u039F"), 500 + 2000 - 2);
    // An invalid byte reads as U+FFFD, one character.
    EXPECT_EQ(fuzzy("a",
                    "\xFF"
                    "a"),
              100 + 2000 - 2);
}

TEST(SearchFuzzy, FastPathsScoreExactlyAsTheFullMapping) {
    const std::vector<std::string> pieces = {
        "a", "B", "n",      "T",      " ",    "-",    "/", ":", "_", ".",      "\t", "ã",
        "Ã", "ç", "É",      "ß",      "ẞ",    "Σ",    "σ", "ς", "İ", "ı",      "Ω",  "ω",
        "ǅ", "ﬀ", "\u00A0", "\u3000", "\xC3", "\xFF", "𝐀", "Å", "K", "\u212A",  // Kelvin sign
                                                                                // lower-cases to k
    };
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 6);
    const auto text = [&] {
        std::string out;
        for (int i = length(random) + (length(random) > 4 ? 6 : 0); i > 0; --i) {
            out += pieces[piece(random)];
        }
        return out;
    };
    for (int round = 0; round < 20000; ++round) {
        const std::string query = text();
        const std::string candidate = text();
        ASSERT_EQ(fuzzy(query, candidate), detail::fuzzy_unicode(query, candidate))
            << '"' << query << "\" / \"" << candidate << '"';
    }
}

}  // namespace
}  // namespace search
