// The vault's change journal against the vault itself over random runs of changes (edits whole
// and by splices, notes written, changed and deleted on disk, renames, saves): a reader that
// applies every entry since its cursor keeps what a fresh look at the vault finds, and one that
// skips a single entry does not. The search panel's kept hits read the journal and equal a
// fresh search after every step.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "search.h"
#include "vault_fixture.h"

namespace {

using vault::Change;

// Each loaded document's stamp and generation, as a reader of the journal keeps them.
using Seen = std::map<std::string, std::pair<std::uint64_t, std::uint64_t>, std::less<>>;

Seen fresh_look(const vault::Vault& v) {
    Seen seen;
    for (const auto& [path, doc] : v.docs()) seen[path] = {doc.stamp, doc.gen};
    return seen;
}

// Follows the journal from its cursor; with `skip_from`, it passes over the first entry about a
// document from that number on.
class Reader {
public:
    explicit Reader(std::optional<std::uint64_t> skip_from = std::nullopt) : skip_(skip_from) {}

    void follow(const vault::Vault& v) {
        const auto changes = cursor_ ? v.journal().since(*cursor_) : std::nullopt;
        if (!changes) {
            seen_ = fresh_look(v);
        } else {
            for (std::size_t i = 0; i < changes->size(); ++i) {
                const Change& change = (*changes)[i];
                if (skip_ && *cursor_ + i >= *skip_ && change.kind != Change::Kind::Table) {
                    skip_.reset();
                    continue;
                }
                apply(v, change);
            }
        }
        cursor_ = v.journal().end();
    }
    const Seen& seen() const { return seen_; }
    std::optional<std::uint64_t> cursor() const { return cursor_; }

private:
    void apply(const vault::Vault& v, const Change& change) {
        if (change.kind == Change::Kind::Table) return;
        if (const vault::Doc* doc = v.doc(change.path)) {
            seen_[change.path] = {doc->stamp, doc->gen};
        } else {
            seen_.erase(change.path);
        }
    }

    std::optional<std::uint64_t> skip_;
    std::optional<std::uint64_t> cursor_;
    Seen seen_;
};

class VaultJournal : public VaultFixture {
protected:
    // One random change of the vault, in memory or on disk.
    void change_something(vault::Vault& v, std::mt19937& random) {
        static const std::vector<std::string> paths = {"a.md",       "b.md", "pasta/c.md",
                                                       "pasta/d.md", "E.md", "e.md"};
        static const std::vector<std::string> words = {"etapa", " #tag",       "nada", "\n",
                                                       "[[a]]", "Etapa maior", ""};
        const auto pick = [&](const auto& from) { return from[random() % from.size()]; };
        const std::string path = pick(paths);
        const vault::Doc* doc = v.doc(path);
        switch (random() % 7) {
            case 0:
                if (doc) (void)v.set_text(path, doc->text + pick(words));
                break;
            case 1:
                if (doc) {
                    const std::size_t start = random() % (doc->text.size() + 1);
                    const std::size_t removed = random() % (doc->text.size() - start + 1);
                    const std::string inserted = pick(words);
                    (void)v.set_text(path, vault::Splice{.stamp = doc->stamp,
                                                         .start = start,
                                                         .removed = removed,
                                                         .inserted = inserted});
                }
                break;
            case 2:
            case 3:
                put(path, pick(words) + " escrito fora " + pick(words) + "\n");
                (void)v.rescan();
                break;
            case 4:
                std::filesystem::remove(dir / path);
                (void)v.rescan();
                break;
            case 5:
                if (doc) (void)v.rename(path, pick(paths), random() % 2 == 0);
                break;
            case 6:
                (void)v.flush();
                break;
        }
    }
};

TEST_F(VaultJournal, ReadersOfEveryEntryKeepWhatAFreshLookFindsAndASkippedEntryIsMissed) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        put("a.md", "uma etapa #tag\n");
        put("pasta/c.md", "nada aqui\n");
        vault::Vault v = open();
        std::mt19937 random(seed);
        Reader reader;
        reader.follow(v);
        // The skipping reader passes over the first entry about a document after it starts.
        Reader skipping(v.journal().end());
        skipping.follow(v);
        bool skipping_differed = false;
        search::Memo memo;
        search::Cache cache;
        for (int step = 0; step < 60; ++step) {
            change_something(v, random);
            reader.follow(v);
            skipping.follow(v);
            ASSERT_EQ(reader.seen(), fresh_look(v)) << "seed " << seed << ", step " << step;
            skipping_differed = skipping_differed || skipping.seen() != fresh_look(v);
            std::vector<search::Hit> kept;
            const auto hits = memo.update(v, "etapa", false, cache);
            for (const auto& hit : *hits) kept.push_back(*hit);
            ASSERT_EQ(kept, search::search(v, "etapa", false))
                << "seed " << seed << ", step " << step;
        }
        EXPECT_TRUE(skipping_differed) << "seed " << seed << ": a skipped entry went unnoticed";
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
    }
}

TEST_F(VaultJournal, ACursorOfAnotherVaultOrBehindTheKeptEntriesStartsOver) {
    put("a.md", "texto\n");
    vault::Vault v = open();
    vault::Vault other = open();
    ASSERT_TRUE(v.journal().since(v.journal().end()));
    EXPECT_TRUE(v.journal().since(v.journal().end())->empty()) << "nothing since the end";
    EXPECT_FALSE(other.journal().since(v.journal().end())) << "another vault's cursor";
    EXPECT_FALSE(v.journal().since(v.journal().end() + 1)) << "a cursor beyond the end";

    const std::uint64_t start = v.journal().end();
    ASSERT_FALSE(v.set_text("a.md", "texto 1\n"));
    const auto one = v.journal().since(start);
    ASSERT_TRUE(one);
    ASSERT_EQ(one->size(), 1u);
    EXPECT_EQ((*one)[0].kind, Change::Kind::Text);
    EXPECT_EQ((*one)[0].path, "a.md");
    ASSERT_TRUE((*one)[0].edit) << "an edit carries the stretch it replaced";
    EXPECT_EQ((*one)[0].edit->start, 5u);

    for (std::size_t i = 0; i < vault::Journal::KEPT; ++i) {
        ASSERT_FALSE(v.set_text("a.md", "texto " + std::to_string(i) + "\n"));
    }
    EXPECT_FALSE(v.journal().since(start)) << "its entries were let go";
}

}  // namespace
