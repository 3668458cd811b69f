/*
 * Follows a note's front matter through its whole cycle: split separates the block from the body,
 * parse turns the block into properties, and compose joins properties and body again. Each
 * property keeps its raw lines beside its parsed value, and the modified flag decides which of the
 * two compose writes, so unedited text survives exactly. The tests check each step alone,
 * including the quoting of scalars, and then chain them over a shared sample note. compose can
 * fail, and its error text is checked too.
 */
#include "frontmatter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace frontmatter {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// front separates two outcomes: nullopt means the note has no block, while an empty string means a
// block with nothing in it. Without a block, body is the entire note.
struct SplitCase {
    std::string note;
    std::optional<std::string> front;
    std::string body;
};

// The opening must be exactly three dashes and a line feed at the very start, so a trailing space,
// a carriage return or an earlier blank line rules it out. The closing line is looser: blanks and
// a carriage return may follow the dashes, and the note may end there. An indented or four-dash
// line does not close the block.
TEST(FrontmatterSplit, FindsTheBlockOnlyWhenItOpensAndCloses) {
    const std::vector<SplitCase> cases = {
        {"---\na: 1\n---\ncorpo\n", "a: 1\n", "corpo\n"},
        {"---\na: 1\n---", "a: 1\n", ""},
        {"---\na: 1\n---\n", "a: 1\n", ""},
        {"---\n---\ncorpo", "", "corpo"},
        {"---\na\n---  \t\r\ncorpo", "a\n", "corpo"},
        {"---\na\n ---\nb\n---\nc", "a\n ---\nb\n", "c"},
        {"---\na\n----\n---\nz", "a\n----\n", "z"},
        {"--- \na: 1\n---\ncorpo", std::nullopt, "--- \na: 1\n---\ncorpo"},
        {"---\r\na: 1\n---\n", std::nullopt, "---\r\na: 1\n---\n"},
        {"\n---\na: 1\n---\n", std::nullopt, "\n---\na: 1\n---\n"},
        {"---\na: 1\nnunca fecha\n", std::nullopt, "---\na: 1\nnunca fecha\n"},
        {"---\n", std::nullopt, "---\n"},
        {"", std::nullopt, ""},
    };
    for (const SplitCase& c : cases) {
        const Split parts = split(c.note);
        EXPECT_EQ(parts.front, c.front) << c.note;
        EXPECT_EQ(parts.body, c.body) << c.note;
        // The body is a suffix of the note, so callers find its offset from the lengths.
        EXPECT_EQ(parts.body.data() + parts.body.size(), c.note.data() + c.note.size());
    }
}

// lines holds the source lines without their terminators, including those that contribute nothing
// to value.
struct ParseCase {
    std::string front;
    std::string key;
    Value value;
    std::vector<std::string> lines;
};

TEST(FrontmatterParse, ReadsEachKindOfValue) {
    // A list ends at the first line that is not an item, so an empty line leaves "b" in lines but
    // out of the value; a line of spaces counts as indented content instead and makes the property
    // Opaque. In [a,,b,] the inner gap is an empty item but the final comma adds none. The first
    // colon ends the key, with or without a space after it, which keeps 10:30 whole. Only unquoted
    // lower-case true and false are booleans.
    const std::vector<ParseCase> cases = {
        {"tags:\n  - um\n  - \"dois três\"\n",
         "tags",
         List{{"um", "dois três"}},
         {"tags:", "  - um", "  - \"dois três\""}},
        {"k: [a, 'b, c', \"d\"]\n", "k", List{{"a", "b, c", "d"}}, {"k: [a, 'b, c', \"d\"]"}},
        {"k: [a,,b,]\n", "k", List{{"a", "", "b"}}, {"k: [a,,b,]"}},
        {"k: []\n", "k", List{}, {"k: []"}},
        {"k: [  ]\n", "k", List{}, {"k: [  ]"}},
        {"k:\n  - a\n\n  - b\n", "k", List{{"a"}}, {"k:", "  - a", "", "  - b"}},
        {"k:\n  - a\n-b\n", "k", List{{"a"}}, {"k:", "  - a", "-b"}},
        {"k:\n- a\n-\n", "k", List{{"a", ""}}, {"k:", "- a", "-"}},
        {"k: >\n  texto dobrado\n", "k", Opaque{}, {"k: >", "  texto dobrado"}},
        {"k:\n  x: 1\n  - y\n", "k", Opaque{}, {"k:", "  x: 1", "  - y"}},
        {"k:\n  - a\n   \n", "k", Opaque{}, {"k:", "  - a", "   "}},
        {"k: true\n", "k", Bool{true}, {"k: true"}},
        {"k: false\n", "k", Bool{false}, {"k: false"}},
        {"k: True\n", "k", Text{"True"}, {"k: True"}},
        {"k: \"true\"\n", "k", Text{"true"}, {"k: \"true\""}},
        {"k:\n", "k", Text{""}, {"k:"}},
        {"k:   \n", "k", Text{""}, {"k:   "}},
        {"hora: 10:30\n", "hora", Text{"10:30"}, {"hora: 10:30"}},
        {"a:b\n", "a", Text{"b"}, {"a:b"}},
        {":x\n", "", Text{"x"}, {":x"}},
        {"\"meu nome\": 'it''s'\n", "meu nome", Text{"it's"}, {"\"meu nome\": 'it''s'"}},
        {"k: v\r\n", "k", Text{"v"}, {"k: v"}},
        {"k: v", "k", Text{"v"}, {"k: v"}},
    };
    for (const ParseCase& c : cases) {
        const std::vector<Prop> props = parse(c.front);
        ASSERT_EQ(props.size(), 1u) << c.front;
        EXPECT_EQ(props[0].key, c.key) << c.front;
        EXPECT_EQ(props[0].value, c.value) << c.front;
        EXPECT_EQ(props[0].lines, c.lines) << c.front;
        // parse leaves the flag clear, and compose relies on that to copy lines instead of
        // rewriting them.
        EXPECT_FALSE(props[0].modified);
    }
}

TEST(FrontmatterParse, AttachesStrayLinesToTheProperty) {
    const std::vector<Prop> props = parse("# antes\n\na: 1\n# depois\n  solto\nb: 2\n");
    ASSERT_EQ(props.size(), 3u);
    // Lines before the first key have no owner, so they form a property of their own with an empty
    // key and an Opaque value. That is how a leading comment survives being written back.
    EXPECT_EQ(props[0].key, "");
    EXPECT_EQ(props[0].value, Value{Opaque{}});
    EXPECT_THAT(props[0].lines, ElementsAre("# antes", ""));
    EXPECT_EQ(props[1].key, "a");
    // "  solto" follows a comment, not the key line, so it is no continuation of "a".
    EXPECT_THAT(props[1].lines, ElementsAre("a: 1", "# depois", "  solto"));
    EXPECT_EQ(props[1].value, Value{Text{"1"}});
    EXPECT_EQ(props[2].key, "b");
    EXPECT_TRUE(parse("").empty());
}

TEST(FrontmatterQuote, QuotesOnlyWhatWouldReadBackDifferently) {
    // Quotes are added for empty text, blanks at either end, a leading character with special
    // meaning, a colon followed by a space or ending the text, and a number sign after a space.
    // Inside the quotes only the double quote and the backslash are escaped. "true" stays bare, so
    // it loses its text type when parsed again.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"palavra", "palavra"},
        {"duas palavras", "duas palavras"},
        {"true", "true"},
        {"a\tb", "a\tb"},
        {"10:30", "10:30"},
        {"", "\"\""},
        {"- item", "\"- item\""},
        {"#x", "\"#x\""},
        {"[x]", "\"[x]\""},
        {"'x'", "\"'x'\""},
        {" x", "\" x\""},
        {"a: b", "\"a: b\""},
        {"a #b", "\"a #b\""},
        {"fim:", "\"fim:\""},
        {"fim ", "\"fim \""},
        {"@a \"b\" \\c", "\"@a \\\"b\\\" \\\\c\""},
        {"#\\\"", "\"#\\\\\\\"\""},
        // A backslash and an "n" are two characters, never a line feed.
        {"a\\nb", "a\\nb"},
        {"#a\\nb", "\"#a\\\\nb\""},
    };
    for (const auto& [text, written] : cases) {
        EXPECT_EQ(quote(text), written) << text;
        EXPECT_EQ(unquote(quote(text)), text) << text;
    }
}

TEST(FrontmatterUnquote, RemovesOneLevelOfQuoting) {
    // Outer blanks are trimmed before the quotes are examined, while blanks inside them are kept.
    // Quotes come off only as a matching pair, so a lone quote or two different ones stay as
    // ordinary text.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  x  ", "x"},
        {"\"a \\\"b\\\" \\\\c\"", "a \"b\" \\c"},
        {"'it''s'", "it's"},
        {"\"\"", ""},
        {"\"", "\""},
        {"'", "'"},
        {"\"a'", "\"a'"},
        {"'a\"", "'a\""},
        {"\" dentro \"", " dentro "},
    };
    for (const auto& [written, text] : cases) EXPECT_EQ(unquote(written), text) << written;
}

std::string composed(const std::vector<Prop>& props, std::string_view body) {
    auto note = compose(props, body);
    // The streamed message is evaluated only when the check fails, so error() is not read from a
    // successful result. The empty fallback then lets the calling test go on to its own
    // comparison.
    EXPECT_TRUE(note.has_value()) << note.error();
    return note.value_or("");
}

std::string round_trip(std::string_view note) {
    const Split parts = split(note);
    // A note without a block is returned as it is, without passing through compose.
    if (!parts.front) return std::string(note);
    return composed(parse(*parts.front), parts.body);
}

// Brings together comments, quoted and flow lists, folded text, a malformed nested value and stray
// lines. Its own delimiters are already in the form compose writes, which the byte-for-byte test
// needs. The edit test searches for the tags lines literally, so a change here must be repeated
// there.
const std::string corpus =
    "---\n"
    "# comentário inicial\n"
    "\n"
    "title: \"Minha: nota\"\n"
    "aliases: [um, 'dois, três', \"quatro\"]\n"
    "tags:\n"
    "  - projeto\n"
    "  - \"com espaço\"\n"
    "# comentário de tags\n"
    "publicado: true\n"
    "rascunho: False\n"
    "resumo: >\n"
    "  texto dobrado\n"
    "  em duas linhas\n"
    "autor:\n"
    "  nome: Ana\n"
    "  - estranho\n"
    "hora: 10:30\n"
    "vazio:\n"
    "lista_vazia: []\n"
    "  recuado solto\n"
    "-sem espaço\n"
    ":sem chave\n"
    "---\n"
    "# Corpo\n"
    "texto\n";

TEST(FrontmatterCompose, WritesAnUntouchedBlockBackByteForByte) {
    EXPECT_EQ(round_trip(corpus), corpus);
}

TEST(FrontmatterCompose, NormalisesOnlyTheDelimiterLineEndsAndEmptyBlocks) {
    // Carriage returns disappear inside the block but stay in the body, which is copied as it is.
    // A closing line gains its line feed when the note ended without one, and a block with no
    // properties vanishes along with its delimiters.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"---\na: 1\n---   \ncorpo", "---\na: 1\n---\ncorpo"},
        {"---\na: 1\n---", "---\na: 1\n---\n"},
        {"---\na: 1\r\nb:\r\n  - x\r\n---\r\ncorpo\r\n", "---\na: 1\nb:\n  - x\n---\ncorpo\r\n"},
        {"---\n---\ncorpo", "corpo"},
    };
    for (const auto& [note, written] : cases) EXPECT_EQ(round_trip(note), written) << note;
}

TEST(FrontmatterCompose, RewritesOnlyTheLinesOfAnEditedProperty) {
    const Split parts = split(corpus);
    std::vector<Prop> props = parse(*parts.front);
    auto tags = std::ranges::find(props, "tags", &Prop::key);
    ASSERT_NE(tags, props.end());
    tags->value = List{{"novo", "#marcado"}};
    // Changing value is not enough: without the flag, compose would write the old lines and the
    // edit would be lost.
    tags->modified = true;

    std::string expected = corpus;
    // The comment below the list belongs to the lines of tags, so rewriting that property drops it
    // as well. "#marcado" gains quotes because a leading number sign would start a comment.
    const std::string old_lines = "tags:\n  - projeto\n  - \"com espaço\"\n# comentário de tags\n";
    expected.replace(expected.find(old_lines), old_lines.size(),
                     "tags:\n  - novo\n  - \"#marcado\"\n");
    EXPECT_EQ(composed(props, parts.body), expected);
}

TEST(FrontmatterCompose, WritesModifiedValuesAnew) {
    const std::vector<std::pair<Value, std::string>> cases = {
        {Text{"olá"}, "k: olá\n"},
        {Text{""}, "k:\n"},
        {Text{"a: b"}, "k: \"a: b\"\n"},
        {Bool{false}, "k: false\n"},
        {List{}, "k: []\n"},
        {List{{"a", ""}}, "k:\n  - a\n  - \"\"\n"},
        {Opaque{}, "k: antigo\n"},
    };
    for (const auto& [value, lines] : cases) {
        // The old line differs from every new value, so its appearance shows when compose fell
        // back to it. That happens only for Opaque, which has no value to write and keeps its
        // lines even when marked as modified.
        const Prop prop{.key = "k", .lines = {"k: antigo"}, .value = value, .modified = true};
        EXPECT_EQ(composed({prop}, "corpo"), "---\n" + lines + "---\ncorpo");
        // The preserved line reads back as the text "antigo", not as Opaque, so this case cannot
        // be compared with its original value.
        if (std::holds_alternative<Opaque>(value)) continue;
        const std::vector<Prop> reread = parse(lines);
        ASSERT_EQ(reread.size(), 1u);
        EXPECT_EQ(reread[0].value, value);
    }
    // No properties means no delimiters either: the result is the body alone.
    EXPECT_EQ(composed({}, "só o corpo"), "só o corpo");
}

TEST(FrontmatterCompose, TheWordTrueWrittenAsTextReadsBackAsBoolean) {
    // The one case here where writing and reading change the kind of a value: quote leaves the
    // word bare, and a bare true is a boolean to parse.
    const Prop prop{.key = "k", .value = Text{"true"}, .modified = true};
    const std::string note = composed({prop}, "");
    EXPECT_EQ(note, "---\nk: true\n---\n");
    EXPECT_EQ(parse(*split(note).front)[0].value, Value{Bool{true}});
}

TEST(FrontmatterCompose, RefusesALineFeedInsideAKeyOrScalar) {
    // Written as they are, these would change the structure of the note: the first would add a
    // property, the second would close the block early and push text into the body, and the third
    // would split the key line.
    const std::vector<Prop> refused = {
        {.key = "k", .value = Text{"a\nintrusa: sim"}, .modified = true},
        {.key = "k", .value = List{{"ok", "a\n---\ncorpo falso"}}, .modified = true},
        {.key = "nome\nintrusa", .value = Text{"x"}, .modified = true},
    };
    // A valid property comes first in each attempt, so the test shows that one bad property
    // refuses the whole note instead of returning the part already composed.
    const Prop untouched = parse("a: 1\n")[0];
    for (const Prop& prop : refused) {
        const auto note = compose({untouched, prop}, "corpo");
        ASSERT_FALSE(note.has_value()) << prop.key;
        EXPECT_THAT(note.error(), HasSubstr("quebra de linha"));
    }
    // An error about a value names its property, while an error about a name leaves the name out,
    // since it holds the line break itself.
    EXPECT_EQ(compose({refused[0]}, "").error(),
              "O valor da propriedade \"k\" não pode conter quebra de linha.");
    EXPECT_EQ(compose({refused[2]}, "").error(),
              "O nome de uma propriedade não pode conter quebra de linha.");
}

}  // namespace
}  // namespace frontmatter
