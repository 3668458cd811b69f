#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search.h"
#include "vault_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each hit as "path (matches)" followed by " | index: snippet" for every line it keeps.
std::vector<std::string> describe(const std::vector<search::Hit>& hits) {
    std::vector<std::string> out;
    for (const search::Hit& hit : hits) {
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
        put("Projetos/Beta.md", "#project e #Proj\nPlano: reunião de segunda.\n");
        put("diario/2025-03-07.md", "Hoje: café e bolo.\nCafé forte.\n");
        put("Notas/Receita.txt", "Bolo de cenoura\ncom café");
        put("quadro.canvas", "{\"nodes\":[{\"text\":\"reunião\"}]}");
        put("Reunião antiga.md", "nada aqui\n");
        put("Caixa.md", "Palavra Maiúscula\npalavra minúscula\n");
        put("imagem.png", "reunião");
    }
};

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
    std::string long_line = "\t  ";
    for (int i = 0; i < 200; ++i) long_line += "ç";
    put("Longa.md", long_line + "  \n");
    const auto hits = search::search(open(), "çç", false);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].matches, 100u);
    ASSERT_EQ(hits[0].lines.size(), 1u);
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
    EXPECT_EQ(cache.size(), vault.docs().size());
    ASSERT_FALSE(vault.set_text("Caixa.md", "Um BOLO de milho\n"));
    EXPECT_EQ(describe(search::search(vault, "bolo", false, cache)),
              (std::vector<std::string>{"Caixa.md (1) | 0: Um BOLO de milho",
                                        "diario/2025-03-07.md (1) | 0: Hoje: café e bolo.",
                                        "Notas/Receita.txt (1) | 0: Bolo de cenoura"}));
    const search::Folded& changed = cache.of("Caixa.md", *vault.doc("Caixa.md"), true);
    EXPECT_EQ(*changed.text, "um bolo de milho\n");
    EXPECT_EQ(changed.stamp, vault.doc("Caixa.md")->stamp);

    // An unchanged document keeps the text folded by the first query.
    const vault::Doc& diario = *vault.doc("diario/2025-03-07.md");
    const char* folded_once = cache.of("diario/2025-03-07.md", diario, true).text->data();
    (void)search::search(vault, "milho", false, cache);
    EXPECT_EQ(cache.of("diario/2025-03-07.md", diario, true).text->data(), folded_once);

    ASSERT_FALSE(vault.flush());
    std::filesystem::remove(dir / "Caixa.md");
    vault.rescan();
    EXPECT_THAT(search::search(vault, "milho", false, cache), IsEmpty());
    EXPECT_EQ(cache.size(), vault.docs().size());
}

}  // namespace
