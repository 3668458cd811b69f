// The vault's change journal against the vault itself over random runs of changes (edits whole
// and by splices, notes written, changed and deleted on disk, renames, saves): a reader that
// applies every entry since its cursor keeps what a fresh look at the vault finds, and one that
// skips a single entry does not. The search panel's kept hits, and the right panel's backlinks,
// mentions and property counts, read the journal and equal a fresh look after every step.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "search.h"
#include "vault_fixture.h"
#include "vault_memos.h"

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

namespace {

// The journal's entries since a cursor of its own, with every seventh entry about a document
// left out: what a consumer that skips an entry would be given.
class SkippingFeed {
public:
    std::optional<std::vector<Change>> since(const vault::Vault& v) {
        const auto changes = vault::take_since(v.journal(), cursor_);
        if (!changes) return std::nullopt;
        std::vector<Change> given;
        for (const Change& change : *changes) {
            if (change.kind != Change::Kind::Table && ++seen_ % 7 == 0) continue;
            given.push_back(change);
        }
        return given;
    }

private:
    std::optional<std::uint64_t> cursor_;
    std::size_t seen_ = 0;
};

std::optional<std::span<const Change>> as_span(const std::optional<std::vector<Change>>& given) {
    if (!given) return std::nullopt;
    return std::span<const Change>(*given);
}

}  // namespace

// The backlinks, unlinked mentions and property counts that the panels keep by the journal equal
// the vault's own answers after every random change; the same memos given the entries with some
// left out drift from them.
TEST_F(VaultJournal, PanelMemosEqualTheVaultsAnswersAndASkippedEntryIsMissed) {
    bool backlinks_missed = false, mentions_missed = false, properties_missed = false;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        put("a.md", "uma etapa #tag [[a]]\n");
        put("pasta/c.md", "---\nchave: 1\n---\nnada aqui, só etapa\n");
        put("etapa.md", "---\nchave: 2\n---\nreferida\n");
        vault::Vault v = open();
        std::mt19937 random(seed);
        vault::BacklinksMemo backlinks, skipping_backlinks;
        vault::MentionsMemo mentions, skipping_mentions;
        vault::PropertyCountsMemo properties, skipping_properties;
        SkippingFeed feed;
        for (int step = 0; step < 60; ++step) {
            change_something(v, random);
            // Front matter written on top of a note now and then.
            if (random() % 3 == 0) {
                const std::string path = random() % 2 == 0 ? "a.md" : "pasta/d.md";
                if (const vault::Doc* doc = v.doc(path)) {
                    const std::string key = random() % 2 == 0 ? "chave" : "outra";
                    (void)v.set_text(path, "---\n" + key + ": v\n---\n" + doc->text);
                }
            }
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", step " << step);
            ASSERT_EQ(backlinks.update(v, "a.md"), v.backlinks("a.md"));
            ASSERT_EQ(mentions.update(v, "etapa.md"), v.unlinked_mentions("etapa.md"));
            ASSERT_EQ(properties.update(v), v.all_properties());
            const auto given = feed.since(v);
            backlinks_missed =
                backlinks_missed ||
                skipping_backlinks.follow(v, "a.md", as_span(given)) != v.backlinks("a.md");
            mentions_missed =
                mentions_missed || skipping_mentions.follow(v, "etapa.md", as_span(given)) !=
                                       v.unlinked_mentions("etapa.md");
            properties_missed = properties_missed ||
                                skipping_properties.follow(v, as_span(given)) != v.all_properties();
        }
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
    }
    EXPECT_TRUE(backlinks_missed) << "a skipped entry went unnoticed by the backlinks";
    EXPECT_TRUE(mentions_missed) << "a skipped entry went unnoticed by the mentions";
    EXPECT_TRUE(properties_missed) << "a skipped entry went unnoticed by the property counts";
}

// A memo asked about another note, or after the entry table changed, computes afresh.
TEST_F(VaultJournal, PanelMemosStartOverForAnotherNoteOrACursorOfAnotherVault) {
    put("a.md", "[[b]]\n");
    put("c.md", "[[b]] e [[d]]\n");
    put("b.md", "b\n");
    put("d.md", "d\n");
    vault::Vault v = open();
    vault::Vault other = open();
    vault::BacklinksMemo memo;
    EXPECT_EQ(memo.update(v, "b.md"), v.backlinks("b.md"));
    EXPECT_EQ(memo.update(v, "d.md"), v.backlinks("d.md"));
    ASSERT_FALSE(other.set_text("a.md", "[[d]]\n"));
    EXPECT_EQ(memo.update(other, "d.md"), other.backlinks("d.md"));
    ASSERT_EQ(memo.update(other, "d.md").size(), 2u);
    std::filesystem::rename(dir / "c.md", dir / "e.md");
    (void)other.rescan();
    EXPECT_EQ(memo.update(other, "d.md"), other.backlinks("d.md"));
}
