/*
 * Parses query texts and compares the result with a compact text form, so that a table row can
 * hold a whole parse as one string. The form shows negation, the kind of each clause and the order
 * of groups, and a difference in any of them fails the row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search.h"

namespace search {
namespace {

// Groups as "clause clause OR clause", each clause "kind:text" with "-" for a negated one and
// "line:[a|b]" for the words of a line.
std::string describe(const std::vector<Group>& groups) {
    std::string out;
    for (const Group& group : groups) {
        // The separator is written before a group's clauses, so an empty group after "a" in "OR OR
        // a OR" would show as a trailing " OR ".
        if (!out.empty()) out += " OR ";
        for (std::size_t i = 0; i < group.size(); ++i) {
            const Clause& clause = group[i];
            if (i > 0) out += ' ';
            if (clause.negated) out += '-';
            switch (clause.term.kind) {
                case Term::Kind::Word:
                    out += "word:" + clause.term.text;
                    break;
                case Term::Kind::File:
                    out += "file:" + clause.term.text;
                    break;
                case Term::Kind::Path:
                    out += "path:" + clause.term.text;
                    break;
                case Term::Kind::Tag:
                    out += "tag:" + clause.term.text;
                    break;
                // A line clause is read from its list of words, the other kinds from their single
                // text.
                case Term::Kind::Line: {
                    out += "line:[";
                    for (std::size_t w = 0; w < clause.term.words.size(); ++w) {
                        out += (w > 0 ? "|" : "") + clause.term.words[w];
                    }
                    out += ']';
                    break;
                }
            }
        }
    }
    return out;
}

// An empty groups text stands for a query that leaves no clause to look for.
struct ParseCase {
    std::string query;
    bool case_sensitive;
    std::string groups;
};

TEST(SearchQuery, ReadsTokensIntoGroupsOfClauses) {
    // Quotes join text to the token around them and are dropped, so x"a b"y is the one word "xa
    // by", and a quoted OR still separates groups. A lone "-" is a word, while "--" negates the
    // word "-". Prefixes match in lower case only, and one with nothing after it gives no clause.
    // The case flag keeps capitals in words and line groups, but file, path and tag texts are
    // lower-cased either way. Parentheses hold spaces together only after a colon: "(a b)" splits
    // into two words that keep them.
    const std::vector<ParseCase> cases = {
        {"", false, ""},
        {" \t\n\u00A0\u3000 ", false, ""},
        {"OR", false, ""},
        {"OR OR a OR", false, "word:a"},
        {"Reunião Café", false, "word:reunião word:café"},
        {"Reunião Café", true, "word:Reunião word:Café"},
        {"a OR b c", false, "word:a OR word:b word:c"},
        {"or", false, "word:or"},
        {"\"OR\" a", false, "word:a"},
        {"\"a b\"", false, "word:a b"},
        {"x\"a b\"y", false, "word:xa by"},
        {"\"a\"\"b\"", false, "word:ab"},
        {"\"a b", false, "word:a b"},  // an unclosed quote ends with the query
        {"-a", false, "-word:a"},
        {"\"-a b\"", false, "-word:a b"},
        {"-", false, "word:-"},
        {"--", false, "-word:-"},
        {"-file:", false, ""},
        {"file:", false, ""},
        {"file:Nota.MD", false, "file:nota.md"},
        {"file:\"Minha Nota\"", true, "file:minha nota"},
        {"File:x", false, "word:file:x"},
        {"FILE:X", true, "word:FILE:X"},
        {"path:Projetos/A", true, "path:projetos/a"},
        {"tag:proj", false, "tag:proj"},
        {"tag:##Proj/Alpha", true, "tag:proj/alpha"},
        {"tag:###", false, ""},
        {"-tag:x", false, "-tag:x"},
        {"line:Um", false, "line:[um]"},
        {"line:(A b)", false, "line:[a|b]"},
        {"line:(A b)", true, "line:[A|b]"},
        {"line:( )", false, ""},
        {"line:(a b", false, "line:[a|b]"},  // an unclosed group ends with the query
        {"line:(a \"b c\")", false, "line:[a|b|c]"},
        {"-line:(a b) c", false, "-line:[a|b] word:c"},
        {"x:(a b)", false, "word:x:a b"},
        {"(a b)", false, "word:(a word:b)"},
        {"a) b", false, "word:a) word:b"},
        {"\"line:(a\" b)", false, "line:[(a] word:b)"},  // no group opens inside quotes
        {"file:(a b) c", false, "file:a b word:c"},
    };
    // The flag is part of the message because some queries appear in the table under both
    // settings.
    for (const ParseCase& c : cases) {
        EXPECT_EQ(describe(parse(c.query, c.case_sensitive)), c.groups)
            << c.query << (c.case_sensitive ? " (case)" : "");
    }
}

}  // namespace
}  // namespace search
