/*
 * Tests the recognition of fenced code blocks, first line by line and then over whole texts.
 * Opening and closing rules, language words and labels are checked alone; then Cercas carries the
 * open fence from line to line, and the last tests ask whether a position lies in a block and what
 * the block contains.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codigo.h"

namespace {

using codigo::FenceOpening;

// A result holds the text after the fence, the fence's length and its character. Leading white
// space is skipped, including the wide space U+3000, and backticks may appear in the rest of the
// line.
TEST(CodigoFences, Openings) {
    EXPECT_EQ(codigo::abertura("``"), std::nullopt);
    EXPECT_EQ(codigo::abertura("```"), (FenceOpening{"", 3, '`'}));
    EXPECT_EQ(codigo::abertura("  ~~~~ x"), (FenceOpening{" x", 4, '~'}));
    EXPECT_EQ(codigo::abertura("\t```py `x`"), (FenceOpening{"py `x`", 3, '`'}));
    EXPECT_EQ(codigo::abertura("\u3000~~~"), (FenceOpening{"", 3, '~'}));
    EXPECT_EQ(codigo::abertura("`~~"), std::nullopt);
    EXPECT_EQ(codigo::abertura("x```"), std::nullopt);
    EXPECT_EQ(codigo::abertura(""), std::nullopt);
    EXPECT_EQ(codigo::abertura("   "), std::nullopt);
}

TEST(CodigoFences, Closings) {
    struct Case {
        std::string line;
        char ch;
        std::size_t min_len;
        bool closes;
    };
    // A closing line has the same character, at least min_len times, with nothing but white space
    // around it. With a minimum of 0 an empty line closes as well.
    const Case cases[] = {
        {"```", '`', 3, true},  {"````", '`', 3, true},    {"  ```  ", '`', 3, true},
        {"``", '`', 3, false},  {"~~~", '`', 3, false},    {"``` x", '`', 3, false},
        {"```", '`', 4, false}, {"", '`', 3, false},       {"   ", '~', 3, false},
        {"", '`', 0, true},     {"~~~~~\t", '~', 4, true}, {"```x", '`', 3, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(codigo::fecha(c.line, c.ch, c.min_len), c.closes)
            << "'" << c.line << "' " << c.ch << c.min_len;
    }
}

TEST(CodigoFences, LanguageWords) {
    // Fence characters, spaces and braces before the word are dropped, and the case is kept.
    const std::pair<std::string, std::string> cases[] = {
        {"```python", "python"},    {"``` js title", "js"},
        {"```{r echo=FALSE}", "r"}, {"```", ""},
        {"```Python", "Python"},    {"~~~ {{c++}}", "c++"},
        {"````c#\u00a0x", "c#"},    {"  plain words", "plain"},
    };
    for (const auto& [line, word] : cases) EXPECT_EQ(codigo::linguagem(line), word) << line;
}

TEST(CodigoFences, Labels) {
    // The lookup ignores case, and an unknown name such as "PYTHON3" comes back unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"PY", "Python"},       {"Sh", "Bash"},   {"bash", "Bash"},     {"shell", "Shell"},
        {"pwsh", "PowerShell"}, {"CSharp", "C#"}, {"js", "JavaScript"}, {"ts", "TypeScript"},
        {"RS", "Rust"},         {"json", "JSON"}, {"yml", "YAML"},      {"YAML", "YAML"},
        {"sql", "SQL"},         {"Java", "Java"}, {"Go", "Go"},         {"", ""},
        {"PYTHON3", "PYTHON3"},
    };
    for (const auto& [lang, label] : cases) EXPECT_EQ(codigo::rotulo(lang), label) << lang;
}

TEST(CodigoFences, StateFollowsFenceLines) {
    codigo::Cercas state;
    // Four backticks open a block, so three backticks or four tildes are content and five
    // backticks close it. The last "```" lies inside the "~~~" block, which stays open.
    const std::pair<std::string, bool> lines[] = {
        {"text", false}, {"````sh", true}, {"```", false}, {"~~~~", false},
        {"`````", true}, {"after", false}, {"~~~", true},  {"```", false},
    };
    for (const auto& [line, fence_line] : lines) {
        EXPECT_EQ(state.passa(line), fence_line) << line;
    }
    EXPECT_EQ(state.fence_char, '~');
    EXPECT_EQ(state.fence_len, 3u);
}

TEST(CodigoFences, LineInBlock) {
    const std::string text = "```\ncode\n```\nafter";
    // Positions 0 and 9 are the fences themselves, which count as part of the block.
    for (std::size_t pos : {0, 4, 9}) EXPECT_TRUE(codigo::linha_em_bloco(text, pos)) << pos;
    EXPECT_FALSE(codigo::linha_em_bloco(text, 13));

    const std::string unclosed = "intro\n~~~\na\r\n\r\nb";
    EXPECT_FALSE(codigo::linha_em_bloco(unclosed, 0));
    for (std::size_t pos : {6, 10, 13, 15}) {
        EXPECT_TRUE(codigo::linha_em_bloco(unclosed, pos)) << pos;
    }
    // A carriage return before the line feed does not keep the closing fence open.
    EXPECT_FALSE(codigo::linha_em_bloco("```\r\nx\r\n```\r\nafter", 13));
    EXPECT_FALSE(codigo::linha_em_bloco("", 0));
    EXPECT_TRUE(codigo::linha_em_bloco("```", 0));
    EXPECT_FALSE(codigo::linha_em_bloco("a", 99));
}

TEST(CodigoFences, BlockContent) {
    // The line feed before the closing fence is not part of the content.
    EXPECT_EQ(codigo::conteudo("```sh\nls\n```", 0), "ls");
    EXPECT_EQ(codigo::conteudo("```\na\n", 0), "a");
    EXPECT_EQ(codigo::conteudo("```\na\n\nb", 0), "a\n\nb");
    EXPECT_EQ(codigo::conteudo("```\n```", 0), "");
    // The position counts characters: "é" is two bytes but one character.
    EXPECT_EQ(codigo::conteudo("é\n~~~~\nx\n~~~\n~~~~\ny", 2), "x\n~~~");
    EXPECT_EQ(codigo::conteudo("a\n```", 99), "");
    // A line that opens no fence takes the lines after it up to the end.
    EXPECT_EQ(codigo::conteudo("a\nb\n```\n", 0), "b\n```");
}

}  // namespace
