/*
 * Checks what a search returns as whole hits: path, count of matches, and the kept lines with
 * their index and snippet. Some tests write files, load them as a vault and query that; others
 * build a document map by hand, so that carriage returns and malformed bytes reach the search
 * exactly as given. The same questions are put with and without a cache, which must not change an
 * answer. Random texts are measured against a second, slower reading of the line rules, and a map
 * of 6000 documents checks order and a filled cache.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/unicode.h"

#include "search.h"
#include "vault_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each hit as "path (matches)" followed by " | index: snippet" for every line it keeps.
std::vector<std::string> describe(const std::vector<search::Hit>& hits) {
    std::vector<std::string> out;
    for (const search::Hit& hit : hits) {
        // A hit found by its name, its path or a negated clause keeps no lines and ends here, as
        // in "Reunião antiga.md (0)". Indexes are printed as stored, counted from 0.
        std::string text = hit.path + " (" + std::to_string(hit.matches) + ")";
        for (const search::HitLine& line : hit.lines) {
            text += " | " + std::to_string(line.index) + ": " + line.snippet;
        }
        out.push_back(text);
    }
    return out;
}

class SearchVault : public VaultFixture {
protected:
    SearchVault() {
        put("Projetos/Alpha.md",
            "---\n"
            "tags: [proj/alpha]\n"
            "---\n"
            "# Alpha\n"
            "Reunião com a equipe sobre o orçamento.\n"
            "  A reunião terminou cedo; reunião boa.  \n");
        // The tag #project starts with the letters of #Proj without lying under it, so "tag:proj"
        // has to find this note through #Proj, and "tag:pro" must find nothing.
        put("Projetos/Beta.md", "#project e #Proj\nPlano: reunião de segunda.\n");
        put("diario/2025-03-07.md", "Hoje: café e bolo.\nCafé forte.\n");
        // The two words stand on different lines here, so "café bolo" finds this file and
        // "line:(café bolo)" does not.
        put("Notas/Receita.txt", "Bolo de cenoura\ncom café");
        put("quadro.canvas", "{\"nodes\":[{\"text\":\"reunião\"}]}");
        put("Reunião antiga.md", "nada aqui\n");
        put("Caixa.md", "Palavra Maiúscula\npalavra minúscula\n");
        // This holds the word and has "png" in its name, yet no query may list it: images are not
        // among the searched documents.
        put("imagem.png", "reunião");
    }
};

// The hits are written as describe gives them and compared as a whole list, so their order is part
// of each case: by path, with capitals ignored.
struct QueryCase {
    std::string query;
    bool case_sensitive;
    std::vector<std::string> hits;
};

TEST_F(SearchVault, AnswersQueriesOverTheLoadedDocuments) {
    const std::vector<QueryCase> cases = {
        {"", false, {}},
        {"  \t ", false, {}},
        {"OR OR", false, {}},
        {"-file:", false, {}},
        {"reunião",
         false,
         {"Projetos/Alpha.md (3) | 4: Reunião com a equipe sobre o orçamento. | 5: A reunião "
          "terminou cedo; reunião boa.",
          "Projetos/Beta.md (1) | 1: Plano: reunião de segunda.",
          "quadro.canvas (1) | 0: {\"nodes\":[{\"text\":\"reunião\"}]}", "Reunião antiga.md (0)"}},
        {"Reunião",
         true,
         {"Projetos/Alpha.md (1) | 4: Reunião com a equipe sobre o orçamento.",
          "Reunião antiga.md (0)"}},
        {"café bolo",
         false,
         {"diario/2025-03-07.md (3) | 0: Hoje: café e bolo. | 1: Café forte.",
          "Notas/Receita.txt (2) | 0: Bolo de cenoura | 1: com café"}},
        {"café OR orçamento",
         false,
         {"diario/2025-03-07.md (2) | 0: Hoje: café e bolo. | 1: Café forte.",
          "Notas/Receita.txt (1) | 1: com café",
          "Projetos/Alpha.md (1) | 4: Reunião com a equipe sobre o orçamento."}},
        {"café \"OR\" orçamento",
         false,
         {"diario/2025-03-07.md (2) | 0: Hoje: café e bolo. | 1: Café forte.",
          "Notas/Receita.txt (1) | 1: com café",
          "Projetos/Alpha.md (1) | 4: Reunião com a equipe sobre o orçamento."}},
        {"\"e bolo\"", false, {"diario/2025-03-07.md (1) | 0: Hoje: café e bolo."}},
        {"-café",
         false,
         {"Caixa.md (0)", "Projetos/Alpha.md (0)", "Projetos/Beta.md (0)", "quadro.canvas (0)",
          "Reunião antiga.md (0)"}},
        {"\"-café\"",
         false,
         {"Caixa.md (0)", "Projetos/Alpha.md (0)", "Projetos/Beta.md (0)", "quadro.canvas (0)",
          "Reunião antiga.md (0)"}},
        {"line:(reunião boa)",
         false,
         {"Projetos/Alpha.md (4) | 4: Reunião com a equipe sobre o orçamento. | 5: A reunião "
          "terminou cedo; reunião boa."}},
        {"line:(café bolo)",
         false,
         {"diario/2025-03-07.md (3) | 0: Hoje: café e bolo. | 1: Café forte."}},
        {"line:Plano:", false, {"Projetos/Beta.md (1) | 1: Plano: reunião de segunda."}},
        {"tag:proj",
         false,
         {"Projetos/Alpha.md (1) | 1: tags: [proj/alpha]",
          "Projetos/Beta.md (2) | 0: #project e #Proj"}},
        {"tag:#PROJ",
         true,
         {"Projetos/Alpha.md (1) | 1: tags: [proj/alpha]",
          "Projetos/Beta.md (1) | 0: #project e #Proj"}},
        {"tag:project", false, {"Projetos/Beta.md (1) | 0: #project e #Proj"}},
        {"tag:pro", false, {}},
        {"tag:proj/alpha", false, {"Projetos/Alpha.md (1) | 1: tags: [proj/alpha]"}},
        {"file:ALPHA", true, {"Projetos/Alpha.md (0)"}},
        {"file:\"reunião antiga\"", false, {"Reunião antiga.md (0)"}},
        {"file:.txt", false, {"Notas/Receita.txt (0)"}},
        {"path:PROJETOS/", true, {"Projetos/Alpha.md (0)", "Projetos/Beta.md (0)"}},
        {"path:projetos -tag:project", false, {"Projetos/Alpha.md (0)"}},
        {"palavra", true, {"Caixa.md (1) | 1: palavra minúscula"}},
        {"Palavra", true, {"Caixa.md (1) | 0: Palavra Maiúscula"}},
        {"PALAVRA", false, {"Caixa.md (2) | 0: Palavra Maiúscula | 1: palavra minúscula"}},
        {"-", false, {"diario/2025-03-07.md (0)", "Projetos/Alpha.md (6) | 0: --- | 2: ---"}},
        {"File:x", false, {}},
        {"png", false, {}},
    };
    vault::Vault vault = open();
    // One cache serves all the cases, so text folded for an earlier query, with or without case,
    // must not leak into a later answer.
    search::Cache cache;
    for (const QueryCase& c : cases) {
        const std::vector<search::Hit> hits = search::search(vault, c.query, c.case_sensitive);
        EXPECT_EQ(describe(hits), c.hits) << c.query << (c.case_sensitive ? " (case)" : "");
        EXPECT_EQ(search::search(vault, c.query, c.case_sensitive, cache), hits) << c.query;
    }
}

TEST_F(SearchVault, KeepsTheFirstEightLinesAndCountsEveryOccurrence) {
    std::string text = "sem nada\n";
    for (int i = 1; i <= 12; ++i) text += "eco " + std::to_string(i) + " eco\n";
    put("Doze.md", text);
    const auto hits = search::search(open(), "eco", false);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].matches, 24u);
    ASSERT_EQ(hits[0].lines.size(), 8u);
    EXPECT_EQ(hits[0].lines.front(), (search::HitLine{1, "eco 1 eco"}));
    EXPECT_EQ(hits[0].lines.back(), (search::HitLine{8, "eco 8 eco"}));
}

TEST_F(SearchVault, CutsSnippetsToTheirFirstCharactersAfterTrimming) {
    // The three leading bytes are trimmed before the cut, so they take none of the snippet's 160
    // characters.
    std::string long_line = "\t  ";
    for (int i = 0; i < 200; ++i) long_line += "ç";
    put("Longa.md", long_line + "  \n");
    const auto hits = search::search(open(), "çç", false);
    ASSERT_EQ(hits.size(), 1u);
    // Occurrences do not overlap, so 200 letters hold the pair 100 times. The count covers the
    // whole line, including what the snippet leaves out.
    EXPECT_EQ(hits[0].matches, 100u);
    ASSERT_EQ(hits[0].lines.size(), 1u);
    // The cut is made in characters, not bytes: each "ç" takes two bytes in UTF-8, so 160 of them
    // are 320 bytes, starting after the three trimmed ones.
    EXPECT_EQ(hits[0].lines[0].snippet, long_line.substr(3, 160 * 2));
}

TEST(SearchLines, EndAtLineFeedsAndDropACarriageReturnBeforeOne) {
    vault::DocMap docs;
    vault::Doc doc;
    doc.text = "x um\r\n\r\nx\rx\n\nfim x";  // as a reader keeping CR LF pairs would give it
    docs.emplace("a.md", doc);
    search::Cache cache;
    const auto hits = search::search(docs, "x", false, cache);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].matches, 4u);
    EXPECT_THAT(hits[0].lines, ElementsAre(search::HitLine{0, "x um"}, search::HitLine{2, "x\rx"},
                                           search::HitLine{4, "fim x"}));
    // The text holds the word, its lines do not: a hit without lines.
    EXPECT_THAT(search::search(docs, "\"um\r\"", false, cache),
                ElementsAre(search::Hit{"a.md", {}, 0}));
}

TEST_F(SearchVault, CacheFoldsAChangedDocumentAgainAndForgetsDroppedOnes) {
    vault::Vault vault = open();
    search::Cache cache;
    EXPECT_EQ(search::search(vault, "bolo", false, cache).size(), 2u);
    // The first query folds every document, also those that do not match, so the cache has one
    // entry for each.
    EXPECT_EQ(cache.size(), vault.docs().size());
    ASSERT_FALSE(vault.set_text("Caixa.md", "Um BOLO de milho\n"));
    EXPECT_EQ(describe(search::search(vault, "bolo", false, cache)),
              (std::vector<std::string>{"Caixa.md (1) | 0: Um BOLO de milho",
                                        "diario/2025-03-07.md (1) | 0: Hoje: café e bolo.",
                                        "Notas/Receita.txt (1) | 0: Bolo de cenoura"}));
    // The entry is read straight from the cache, to show that both the folded text and the stamp
    // follow the new version. An old stamp beside new text would make later checks of freshness
    // wrong.
    const search::Folded& changed = cache.of("Caixa.md", *vault.doc("Caixa.md"), true);
    EXPECT_EQ(*changed.text, "um bolo de milho\n");
    EXPECT_EQ(changed.stamp, vault.doc("Caixa.md")->stamp);

    // An unchanged document keeps the text folded by the first query.
    const vault::Doc& diario = *vault.doc("diario/2025-03-07.md");
    // Folding again would give equal text, so comparing the words would prove nothing. The address
    // of the buffer is kept and compared after another query.
    const char* folded_once = cache.of("diario/2025-03-07.md", diario, true).text->data();
    (void)search::search(vault, "milho", false, cache);
    EXPECT_EQ(cache.of("diario/2025-03-07.md", diario, true).text->data(), folded_once);

    // The edit is written out before the file is removed, so no change to Caixa.md is pending when
    // the vault looks at the folder again.
    ASSERT_FALSE(vault.flush());
    std::filesystem::remove(dir / "Caixa.md");
    vault.rescan();
    EXPECT_THAT(search::search(vault, "milho", false, cache), IsEmpty());
    // The size is compared after a query because rescan is not given the cache; the search is what
    // drops the entry of a document that has gone.
    EXPECT_EQ(cache.size(), vault.docs().size());
}

// Gives one element for each decoded character, so that a cut by index is a cut by characters. "É"
// is two bytes but one element.
std::u32string to_u32(std::string_view utf8) {
    std::u32string out;
    for (std::size_t at = 0; at < utf8.size(); at = platform::unicode::next_boundary(utf8, at)) {
        out.push_back(platform::unicode::decode_at(utf8, at).value);
    }
    return out;
}

// The way back from to_u32, used once the characters have been cut to the snippet's length.
std::string to_utf8(std::u32string_view text) {
    std::string out;
    for (const char32_t c : text) platform::unicode::append_utf8(out, c);
    return out;
}

TEST(SearchLines, CutSnippetsOfMalformedTextByDecodedCharacters) {
    // A stray continuation byte is one character of its own.
    std::string line;
    for (int i = 0; i < 100; ++i) line += "a\x82";
    vault::DocMap docs;
    vault::Doc doc;
    doc.text = line + "\n";
    docs.emplace("n.md", doc);
    search::Cache cache;
    const auto hits = search::search(docs, "a", true, cache);
    ASSERT_EQ(hits.size(), 1u);
    ASSERT_EQ(hits[0].lines.size(), 1u);
    // Each pair is two characters of one byte, so the line has 200 characters and the first 160
    // are also 160 bytes, or 80 pairs.
    EXPECT_EQ(hits[0].lines[0].snippet, line.substr(0, 160));
    EXPECT_EQ(hits[0].matches, 100u);
}

// The lines and count of a one-word hit straight from their definition: the lines cut at line
// feeds (a carriage return before one dropped), the occurrences counted line by line.
search::Hit expected_hit(const std::string& path, std::string_view text, std::string_view word) {
    search::Hit hit{path, {}, 0};
    const std::string lowered = platform::unicode::to_lower(text);
    // Lowering can change the length of a letter in bytes, so the two texts are walked with
    // separate offsets and paired by line. Matches come from the lowered line, the snippet from
    // the written one.
    std::size_t written_at = 0;
    std::size_t lowered_at = 0;
    for (std::size_t index = 0; written_at < text.size(); ++index) {
        // Moves the offset past the feed. For "ab\n" it becomes 3, the size, so the loop ends
        // without an empty last line. Without a final feed it goes one beyond the size, which ends
        // the loop as well.
        const auto next_line = [](std::string_view all, std::size_t& at) {
            const std::size_t feed = std::min(all.find('\n', at), all.size());
            std::string_view line = all.substr(at, feed - at);
            // At the end of the text no feed follows, so a last carriage return stays in its line
            // and a word such as "b\r" can match there.
            if (feed < all.size() && line.ends_with('\r')) line.remove_suffix(1);
            at = feed + 1;
            return line;
        };
        const std::string_view line = next_line(text, written_at);
        const std::string_view searched = next_line(lowered, lowered_at);
        std::size_t count = 0;
        // A word that contains a feed is never found here, because lines are cut at feeds. Its hit
        // ends up with no lines and a count of 0.
        for (std::size_t at = searched.find(word); at != std::string_view::npos;
             at = searched.find(word, at + word.size())) {
            ++count;
        }
        if (count == 0) continue;
        hit.matches += count;
        if (hit.lines.size() < search::MAX_HIT_LINES) {
            const std::u32string trimmed = to_u32(platform::unicode::trim(line));
            hit.lines.push_back({index, to_utf8(trimmed.substr(0, search::MAX_SNIPPET_CHARS))});
        }
    }
    return hit;
}

TEST(SearchLines, AgreeWithTheLineByLineDefinitionOnRandomTexts) {
    // The pieces form words across their joins as well as inside them: "a" then "b" makes "ab",
    // and "xyzxyzxyz" holds "zxy" twice. "É" has to be lowered before "é" finds it.
    const std::vector<std::string> pieces = {"ab", "a", "b", "ba", " ",         "\n",   "\r\n",
                                             "\r", "é", "É", "x",  "xyzxyzxyz", "\n\n", "aab"};
    const std::vector<std::string> words = {"a",   "ab",  "b",    "ba",  "é",    "aa",
                                            "xyz", "b\r", "a\nb", "zxy", "abab", "\n"};
    // The seed is fixed, so a text that fails comes up again on the next run with the same
    // standard library.
    std::mt19937 random(11);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<std::size_t> length(0, 80);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (std::size_t i = length(random); i > 0; --i) text += pieces[piece(random)];
        vault::DocMap docs;
        vault::Doc doc;
        doc.text = text;
        docs.emplace("n.md", doc);
        search::Cache cache;
        // The words take turns, so each of the 12 is tried on 250 of the 3000 texts.
        const std::string& word = words[static_cast<std::size_t>(round) % words.size()];
        const search::Hit expected = expected_hit("n.md", text, word);
        // The quotes keep a feed or a carriage return inside the word as part of what is looked
        // for.
        const auto hits = search::search(docs, "\"" + word + "\"", false, cache);
        // Whether there is a hit is decided on the whole text, not line by line: "a\nb" across two
        // lines gives a hit without lines. The name "n.md" contains none of the words, so it
        // cannot cause a hit by itself.
        if (platform::unicode::to_lower(text).find(word) == std::string::npos) {
            EXPECT_THAT(hits, IsEmpty()) << testing::PrintToString(text);
        } else {
            EXPECT_THAT(hits, ElementsAre(expected))
                << testing::PrintToString(text) << " / " << testing::PrintToString(word);
        }
    }
}

}  // namespace

namespace {

TEST(SearchLarge, ManyDocumentsGiveTheSameHitsInPathOrder) {
    vault::DocMap docs;
    std::vector<search::Hit> expected;
    for (int i = 0; i < 6000; ++i) {
        const std::string path = fmt::format("Pasta {}/N{:05}.md", i % 7, i);
        vault::Doc doc;
        doc.gen = static_cast<std::uint64_t>(i + 1);
        doc.text = i % 3 == 0 ? fmt::format("linha\nÉ a Palavra {} e palavra\n", i) : "nada\n";
        docs.emplace(path, doc);
        if (i % 3 == 0) {
            expected.push_back({path, {{1, fmt::format("É a Palavra {} e palavra", i)}}, 2});
        }
    }
    // The loop goes from folder to folder as i grows (matches at 0, 3, 6 and 9 fall in folders 0,
    // 3, 6 and 2), so the expected hits must be put in path order. The five-digit names make that
    // order agree with the numbers.
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        return platform::unicode::to_lower(a.path) < platform::unicode::to_lower(b.path);
    });
    search::Cache cache;
    EXPECT_EQ(search::search(docs, "palavra", false, cache), expected);
    // The first call fills the cache and this one starts from it full; both must give the same
    // hits.
    EXPECT_EQ(search::search(docs, "palavra", false, cache), expected);
    EXPECT_EQ(cache.size(), docs.size());
}

}  // namespace
