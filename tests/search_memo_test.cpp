// The kept hits of a query against a fresh search over a run of changes to the vault: edits,
// new notes, renames, deletions, a rescan that reloads a changed file, paths that differ only in
// letter case, and new queries and case flags.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "search.h"
#include "vault_fixture.h"

namespace {

std::vector<search::Hit> values(const search::Memo::Hits& hits) {
    std::vector<search::Hit> all;
    for (const auto& hit : hits) all.push_back(*hit);
    return all;
}

class SearchMemo : public VaultFixture {
protected:
    // The memo's list, checked against a fresh search.
    std::shared_ptr<const search::Memo::Hits> check(const vault::Vault& vault,
                                                    std::string_view query, bool case_sensitive,
                                                    const char* after) {
        auto kept = memo.update(vault.docs(), query, case_sensitive, cache);
        EXPECT_EQ(values(*kept), search::search(vault, query, case_sensitive))
            << after << ", \"" << query << "\"";
        return kept;
    }
    search::Memo memo;
    search::Cache cache;
};

TEST_F(SearchMemo, FollowsTheVaultAndEqualsAFreshSearch) {
    put("a.md", "uma etapa\n");
    put("Nota.md", "etapa maiúscula\n");
    put("nota.md", "etapa minúscula\n");  // only the letter case differs
    put("b/c.md", "nada\n");
    vault::Vault vault = open();
    const auto first = check(vault, "etapa", false, "opened");
    ASSERT_EQ(first->size(), 3u);

    EXPECT_FALSE(vault.set_text("b/c.md", "agora uma etapa\n"));
    const auto edited = check(vault, "etapa", false, "an edit");
    EXPECT_EQ((*edited)[0], (*first)[0]) << "an unchanged hit is shared, not copied";
    EXPECT_FALSE(vault.set_text("a.md", "sem nada\n"));
    check(vault, "etapa", false, "a hit lost");

    put("nova.md", "a etapa nova\n");
    vault.rescan();
    check(vault, "etapa", false, "a note created");
    ASSERT_TRUE(vault.rename("nova.md", "z/renomeada.md", false));
    check(vault, "etapa", false, "a rename");
    std::filesystem::remove(dir / "Nota.md");
    vault.rescan();
    check(vault, "etapa", false, "a deletion");
    put("nota.md", "a etapa reescrita por fora\n");
    vault.rescan();
    check(vault, "etapa", false, "a rescan that reloads");

    check(vault, "Etapa", true, "the case flag");
    check(vault, "etapa OR nada", false, "another query");
    check(vault, " etapa ", false, "spaces around");
    EXPECT_TRUE(check(vault, "OR", false, "no clause")->empty());
    check(vault, "etapa", false, "the first query again");
}

}  // namespace

namespace {

// Notes to edit: accents, letters whose lower case is longer or depends on the next letter, a
// tag in the front matter and in the body, a line of other words, and a line ending that keeps
// its carriage return.
constexpr std::string_view EDITED_NOTES[][2] = {
    {"longa.md",
     "---\ntags: [projeto]\n---\n# Etapa um\numa etapa e outra ETAPA\nnada aqui\n\n"
     "AÇÃO da equipe: ação\nİstanbul e ΟΔΟΣ\n#projeto/sub etapa\r\nfim sem etapa"},
    {"pasta/Outra Etapa.md", "etapa\n\netapa\numa\netapa\n"},
    {"vazia.md", ""},
    {"b.md", "uma etapa\nnada\n"},
    {"c.md", "equipe\n"},
    {"d.md", "nada"},
};

// Queries of every kind of clause: words in both cases, accents, a phrase, "line:", negation,
// alternatives, names, paths and tags, and a phrase across a line feed, which is never looked
// for line by line.
constexpr std::string_view EDITED_QUERIES[] = {
    "etapa",
    "Etapa",
    "ação",
    "AÇÃO",
    "οδοσ",
    "ος",
    "i̇stanbul",
    "\"uma etapa\"",
    "line:(uma etapa)",
    "etapa -nada",
    "nada OR equipe",
    "file:outra etapa",
    "path:pasta uma",
    "tag:projeto etapa",
    "-tag:projeto uma",
    "\"etapa\nnada\"",
    "a",
};

// What is typed, pasted or cut in: words of the queries, line feeds that split and join
// lines, a carriage return, an accent cut in two.
constexpr std::string_view PIECES[] = {
    "x", "e", "etapa", " uma etapa ", "\n",   "\n\n# Novo\netapa\n",  "Ç",    "ÃO", "ΟΣ",
    "Σ", "İ", "\r",    "#projeto",    "nada", "ação\numa etapa\nfim", "\xC3", "",
};

class SearchMemoEdits : public VaultFixture {
protected:
    // One random edit of `path` through the vault, as the body editor makes them: a character
    // typed, a piece pasted, a stretch cut (a line feed among them joins lines), or the text
    // before the last edit put back whole (an undo).
    void edit(vault::Vault& v, const std::string& path, std::mt19937& random) {
        const vault::Doc* doc = v.doc(path);
        if (!doc) return;
        const std::string text = doc->text;
        const auto below = [&random](std::size_t n) { return random() % (n + 1); };
        const std::size_t start = below(text.size());
        const std::string_view piece = PIECES[random() % std::size(PIECES)];
        switch (random() % 5) {
            case 0:
            case 1:
                (void)v.set_text(
                    path,
                    vault::Splice{
                        .stamp = doc->stamp, .start = start, .removed = 0, .inserted = piece});
                break;
            case 2:
                (void)v.set_text(path, vault::Splice{.stamp = doc->stamp,
                                                     .start = start,
                                                     .removed = below(text.size() - start) % 40,
                                                     .inserted = random() % 2 ? piece : ""});
                break;
            case 3:
                if (auto& before = undo[path]; !before.empty()) {
                    (void)v.set_text(path, before);
                    before.clear();
                    return;
                }
                break;
            case 4: {
                // The line feed after the start removed, or one put there.
                const std::size_t feed = text.find('\n', start);
                if (feed != std::string::npos && random() % 2) {
                    (void)v.set_text(
                        path,
                        vault::Splice{
                            .stamp = doc->stamp, .start = feed, .removed = 1, .inserted = ""});
                } else {
                    (void)v.set_text(
                        path,
                        vault::Splice{
                            .stamp = doc->stamp, .start = start, .removed = 0, .inserted = "\n"});
                }
                break;
            }
        }
        undo[path] = text;
    }

    std::map<std::string, std::string> undo;
};

// A note edited with search open is tested by the lines each edit touched: after every run of
// edits (one or a few between two looks, in one note or several, more notes than are followed
// at once) the kept hits equal a fresh search, for every kind of query.
TEST_F(SearchMemoEdits, EditedNotesFollowedLineByLineEqualAFreshSearch) {
    for (const auto& [path, text] : EDITED_NOTES) put(path, text);
    put("outra.md", "uma etapa distante\n");
    for (const std::string_view query : EDITED_QUERIES) {
        for (const bool case_sensitive : {false, true}) {
            vault::Vault v = open();
            search::Memo memo;
            search::Cache cache;
            std::mt19937 random(static_cast<unsigned>(query.size() * 2 + case_sensitive));
            const std::string label = fmt::format("\"{}\"{}", query, case_sensitive ? " Aa" : "");
            for (int step = 0; step < 120; ++step) {
                const auto edits = random() % 10 == 0 ? 8 : 1 + random() % 3;
                for (unsigned e = 0; e < edits; ++e) {
                    const auto& note = EDITED_NOTES[random() % std::size(EDITED_NOTES)];
                    edit(v, std::string(note[0]), random);
                }
                if (random() % 30 == 0) {
                    put("outra.md", "escrita por fora, uma etapa\n");
                    (void)v.rescan();
                }
                const auto kept = memo.update(v, query, case_sensitive, cache);
                ASSERT_EQ(values(*kept), search::search(v, query, case_sensitive))
                    << label << ", step " << step;
            }
        }
    }
}

// An edit that leaves every hit as it was gives the list before itself, so that the panel keeps
// the rows it laid out; one that changes a hit gives a new list.
TEST_F(SearchMemoEdits, AListNoEditChangedIsTheListBefore) {
    put("a.md", "uma etapa\noutra linha\n");
    put("b.md", "nada\n");
    vault::Vault v = open();
    search::Memo memo;
    search::Cache cache;
    const auto before = memo.update(v, "etapa", false, cache);
    ASSERT_FALSE(v.set_text("b.md", "nada mesmo\n"));
    EXPECT_EQ(memo.update(v, "etapa", false, cache), before) << "a note without hits edited";
    const vault::Doc& a = *v.doc("a.md");
    ASSERT_FALSE(v.set_text("a.md", vault::Splice{.stamp = a.stamp, .start = 12, .inserted = "x"}));
    EXPECT_EQ(memo.update(v, "etapa", false, cache), before) << "a line without the word edited";
    ASSERT_FALSE(v.set_text("a.md", "uma etapa, outra etapa\n"));
    const auto after = memo.update(v, "etapa", false, cache);
    EXPECT_NE(after, before);
    EXPECT_EQ(values(*after), search::search(v, "etapa", false));
}

}  // namespace

namespace {

// The memo keeps where each document's entry lies in the cache it was given: a cache emptied,
// replaced, copied or moved from, or another cache altogether, must not be read through those
// places.
TEST_F(SearchMemo, ACacheReplacedOrSwappedIsLookedUpAgain) {
    put("a.md", "uma etapa\n");
    put("b.md", "outra etapa e nada\n");
    put("c/d.md", "nada\n");
    vault::Vault vault = open();
    check(vault, "etapa", false, "opened");
    cache = search::Cache();
    check(vault, "nada", false, "a new cache moved in");
    EXPECT_EQ(cache.size(), vault.docs().size()) << "the new cache holds the forms tested";
    search::Cache other = cache;
    EXPECT_EQ(values(*memo.update(vault.docs(), "uma", false, other)),
              search::search(vault, "uma", false))
        << "a copy";
    search::Cache moved = std::move(cache);
    check(vault, "etapa -nada", false, "the cache moved from");
    EXPECT_EQ(cache.size(), vault.docs().size()) << "the cache moved from is filled again";
    EXPECT_EQ(values(*memo.update(vault.docs(), "etapa", false, moved)),
              search::search(vault, "etapa", false))
        << "the cache moved to";
    ASSERT_FALSE(vault.set_text("a.md", "sem nada\n"));
    check(vault, "nada", false, "an edit, then the cache moved from");
}

}  // namespace
