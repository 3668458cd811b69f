// The kept hits of a query against a fresh search over a run of changes to the vault: edits,
// new notes, renames, deletions, a rescan that reloads a changed file, paths that differ only in
// letter case, and new queries and case flags.
#include <gtest/gtest.h>

#include <filesystem>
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
