// The search against a plain reading of its query language: each text lower-cased whole, each
// clause looked for with `std::string_view::find`, a hit's lines read one by one. The notes put
// the words where the scans are likeliest to slip: at the very start and end of a text, across
// the blocks a scan takes at once, after runs of line feeds, in accented and other multi-byte
// letters whose bytes repeat throughout the text.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/unicode.h"
#include "search.h"
#include "vault_fixture.h"

namespace {

namespace uc = platform::unicode;
using Kind = search::Term::Kind;

// The lines of a text as the search numbers them: cut at line feeds, a carriage return before a
// feed dropped, nothing after a final feed.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t feed = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, feed - at);
        if (feed < text.size() && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        at = feed + 1;
    }
    return lines;
}

std::size_t occurrences(std::string_view text, std::string_view word) {
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string_view::npos;
         at = text.find(word, at + word.size())) {
        ++count;
    }
    return count;
}

std::string first_characters(std::string_view text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t taken = 0; taken < count && end < text.size(); ++taken) {
        end = uc::next_boundary(text, end);
    }
    return std::string(text.substr(0, end));
}

struct Subject {
    std::string_view path;
    const vault::Doc& doc;
    std::string searched;  // the text in the search's case
    std::string name;      // the file name in the search's case
    std::string lower_name;
    std::string lower_path;
    std::vector<std::string> lower_tags;
};

bool holds(const search::Term& term, const Subject& s) {
    const auto within = [](std::string_view text, std::string_view word) {
        return text.find(word) != std::string_view::npos;
    };
    switch (term.kind) {
        case Kind::Word:
            return within(s.searched, term.text) || within(s.name, term.text);
        case Kind::File:
            return within(s.lower_name, term.text);
        case Kind::Path:
            return within(s.lower_path, term.text);
        case Kind::Tag:
            return std::ranges::any_of(s.lower_tags, [&](const std::string& tag) {
                return tag == term.text || tag.starts_with(term.text + "/");
            });
        case Kind::Line:
            return std::ranges::any_of(lines_of(s.searched), [&](std::string_view line) {
                return std::ranges::all_of(term.words,
                                           [&](const std::string& w) { return within(line, w); });
            });
    }
    return false;
}

search::Hit hit_of(const Subject& s, const search::Group& group) {
    std::vector<std::string> words;
    for (const search::Clause& clause : group) {
        if (clause.negated || clause.term.kind == Kind::File || clause.term.kind == Kind::Path) {
            continue;
        }
        if (clause.term.kind == Kind::Line) {
            words.insert(words.end(), clause.term.words.begin(), clause.term.words.end());
        } else {
            words.push_back(clause.term.text);
        }
    }
    search::Hit hit{std::string(s.path), {}, 0};
    const std::vector<std::string_view> written = lines_of(s.doc.text);
    const std::vector<std::string_view> searched = lines_of(s.searched);
    for (std::size_t index = 0; index < std::min(written.size(), searched.size()); ++index) {
        std::size_t here = 0;
        for (const std::string& word : words) here += occurrences(searched[index], word);
        if (here == 0) continue;
        hit.matches += here;
        if (hit.lines.size() < search::MAX_HIT_LINES) {
            hit.lines.push_back(
                {index, first_characters(uc::trim(written[index]), search::MAX_SNIPPET_CHARS)});
        }
    }
    return hit;
}

std::vector<search::Hit> reference(const vault::DocMap& docs, std::string_view query,
                                   bool case_sensitive) {
    const std::vector<search::Group> groups = search::parse(query, case_sensitive);
    std::vector<std::pair<std::string, search::Hit>> found;
    for (const auto& [path, doc] : docs) {
        const std::string_view name = vault::file_name(path);
        Subject s{.path = path,
                  .doc = doc,
                  .searched = case_sensitive ? doc.text : uc::to_lower(doc.text),
                  .name = case_sensitive ? std::string(name) : uc::to_lower(name),
                  .lower_name = uc::to_lower(name),
                  .lower_path = uc::to_lower(path),
                  .lower_tags = {}};
        for (const std::string& tag : doc.meta.tags) s.lower_tags.push_back(uc::to_lower(tag));
        for (const search::Group& group : groups) {
            const bool all = std::ranges::all_of(group, [&](const search::Clause& clause) {
                return holds(clause.term, s) != clause.negated;
            });
            if (!all) continue;
            found.emplace_back(s.lower_path, hit_of(s, group));
            break;
        }
    }
    std::ranges::sort(found, [](const auto& a, const auto& b) {
        return std::tie(a.first, a.second.path) < std::tie(b.first, b.second.path);
    });
    std::vector<search::Hit> hits;
    for (auto& [key, hit] : found) hits.push_back(std::move(hit));
    return hits;
}

// A line of `length` bytes of filler with `word` at its end.
std::string ending_with(std::string_view word, std::size_t length) {
    return std::string(length - word.size(), '.') + std::string(word);
}

class SearchReference : public VaultFixture {
protected:
    SearchReference() {
        put("Ações/Reunião Geral.md",
            "---\ntags: [Projeto/Ação, equipe]\n---\n"
            "# REUNIÃO de equipe\n"
            "A informação da ação não veio; a reunião ficou para depois da revisão.\n"
            "\tReunião\r\n"
            "nada a ver aqui\n");
        // The word opens the text and closes it, with no line feed after it.
        put("fim.md", "reunião no início\nmeio sem nada\numa reunião");
        // Lines of 31 to 65 bytes ending in the word, so that it ends on either side of the
        // scans' 32-byte blocks; runs of feeds between; more matching lines than are kept.
        std::string longas;
        for (std::size_t length = 31; length <= 65; length += 3) {
            longas += ending_with("reunião", length) + std::string(length % 5, '\n') + "\r\n";
        }
        put("longas.md", longas);
        // Forty lines of filler, the word only on the last, in the middle of a long line.
        std::string funda;
        for (int line = 0; line < 40; ++line) funda += fmt::format("linha {} sem ela\n", line);
        put("funda.md", funda + std::string(70, ' ') + "a reunião" + std::string(50, '-'));
        put("grego.md", "ΟΔΟΣ em İstanbul: ação\nΟΣ e ος\n");
        put("Caixa/ALTA.txt", "PALAVRA Palavra palavra\ncom çç e ãã\n");
        put("Reunião só no nome.md", "texto qualquer\n");
        put("sem.md", "nada a ver\n");
        put("ã.md", "ã");
    }
};

struct Query {
    std::string_view text;
    bool case_sensitive = false;
};

TEST_F(SearchReference, EveryKindOfQueryAgreesWithThePlainReading) {
    const Query queries[] = {
        {"reunião"},
        {"Reunião", true},
        {"REUNIÃO", true},
        {"ão"},
        {"ã"},
        {"ç"},
        {"a"},
        {"ãã"},
        {"ção"},
        {"\"uma reunião\""},
        {"\"reunião no\""},
        {"reunião -nada"},
        {"-reunião"},
        {"nada OR informação"},
        {"sem OR ος OR palavra"},
        {"line:(reunião equipe)"},
        {"line:(a reunião)"},
        {"line:(informação revisão)"},
        {"file:geral reunião"},
        {"file:reunião"},
        {"path:ações"},
        {"path:caixa/ palavra", true},
        {"tag:projeto"},
        {"tag:projeto/ação"},
        {"tag:equipe equipe"},
        {"-tag:equipe reunião"},
        {"οδοσ"},
        {"ΟΣ", true},
        {"i̇stanbul"},
        {"Palavra", true},
        {"palavra"},
        {"\"ação\nο\""},
        {"\"sem ela\nlinha\""},
        {"-----"},
        {"reunião---"},
        {"xyz"},
        {"início fim"},
    };
    const vault::Vault v = open();
    search::Cache cache;
    search::Memo memo;
    for (const Query& q : queries) {
        const std::vector<search::Hit> expected = reference(v.docs(), q.text, q.case_sensitive);
        const std::string label = fmt::format("\"{}\"{}", q.text, q.case_sensitive ? " Aa" : "");
        EXPECT_EQ(search::search(v, q.text, q.case_sensitive), expected) << label;
        EXPECT_EQ(search::search(v, q.text, q.case_sensitive, cache), expected) << label;
        std::vector<search::Hit> kept;
        for (const auto& hit : *memo.update(v, q.text, q.case_sensitive, cache)) {
            kept.push_back(*hit);
        }
        EXPECT_EQ(kept, expected) << label << " (memo)";
    }
}

// Enough documents for the work to be spread over threads: the memo, asked one query after
// another and after some documents changed, gives what the plain reading gives.
TEST(SearchReferenceLarge, TheMemoOverManyDocumentsAgreesAfterEachNewQuery) {
    vault::DocMap docs;
    for (int i = 0; i < 5000; ++i) {
        vault::Doc doc;
        doc.gen = static_cast<std::uint64_t>(i + 1);
        doc.text = i % 3 == 0   ? fmt::format("Reunião {}\numa ação\n", i)
                   : i % 3 == 1 ? fmt::format("a ação {} sem a outra", i)
                                : "nada\n";
        docs.emplace(fmt::format("Pasta {}/N{:05}.md", i % 7, i), std::move(doc));
    }
    search::Cache cache;
    search::Memo memo;
    const auto check = [&](std::string_view query, const char* after) {
        std::vector<search::Hit> kept;
        for (const auto& hit : *memo.update(docs, query, false, cache)) kept.push_back(*hit);
        EXPECT_EQ(kept, reference(docs, query, false)) << query << ", " << after;
    };
    check("reunião", "the first query");
    check("ação", "a new query");
    check("ação -reunião", "another");
    std::uint64_t gen = 100'000;
    for (auto& [path, doc] : docs) {
        if (++gen % 11 != 0) continue;
        doc.gen = gen;
        doc.text = "Reunião trocada\n";
    }
    check("ação -reunião", "some documents changed");
    check("reunião", "a query asked before");
}

}  // namespace
