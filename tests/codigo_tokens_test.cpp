/*
 * Feeds single lines of source text to codigo::trechos and compares the pieces it returns with
 * lists written by hand. tokens() turns a piece into its kind name plus the text cut from the
 * line, so a wrong offset shows up as wrong text. expect_tokens() runs a table of cases through
 * it, one table per language family. The lists are compared whole, so a word left out of an
 * expected list is a check that it stays plain text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codigo.h"

namespace {

using codigo::TokenKind;
using Tokens = std::vector<std::string>;

std::string kind_name(TokenKind kind) {
    switch (kind) {
        case TokenKind::Command:
            return "command";
        case TokenKind::Keyword:
            return "keyword";
        case TokenKind::String:
            return "string";
        case TokenKind::Comment:
            return "comment";
        case TokenKind::Number:
            return "number";
        case TokenKind::Variable:
            return "variable";
    }
    // Reached when the value matches no enumerator; the token then fails the comparison under a
    // visible name.
    return "?";
}

// Each token as its kind and its text, checking on the way that tokens ascend without overlap.
Tokens tokens(std::string_view lang, std::string_view line) {
    Tokens out;
    std::size_t previous_end = 0;
    for (const auto& token : codigo::trechos(lang, line)) {
        // Equality is allowed, so two tokens may touch; the strict check below rules out empty
        // tokens.
        EXPECT_LE(previous_end, token.start);
        EXPECT_LT(token.start, token.end);
        EXPECT_LE(token.end, line.size());
        previous_end = token.end;
        // Offsets count bytes, not characters, so an accented letter before a token moves its
        // start by two.
        out.push_back(kind_name(token.kind) + " " +
                      std::string(line.substr(token.start, token.end - token.start)));
    }
    return out;
}

struct Case {
    std::string lang;
    std::string line;
    Tokens expected;
};

void expect_tokens(std::initializer_list<Case> cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(tokens(c.lang, c.line), c.expected) << c.lang << ": " << c.line;
    }
}

// The numbers are a contract with tables indexed by kind: inserting or reordering an enumerator
// would shift the colours without a compile error.
TEST(CodigoTokens, KindNumbersIndexColourTables) {
    EXPECT_EQ(static_cast<int>(TokenKind::Command), 0);
    EXPECT_EQ(static_cast<int>(TokenKind::Keyword), 1);
    EXPECT_EQ(static_cast<int>(TokenKind::String), 2);
    EXPECT_EQ(static_cast<int>(TokenKind::Comment), 3);
    EXPECT_EQ(static_cast<int>(TokenKind::Number), 4);
    EXPECT_EQ(static_cast<int>(TokenKind::Variable), 5);
}

// Case is folded before the lookup, but the match is exact: "python3" finds no profile, and
// without a profile even "if" and "1" yield nothing.
TEST(CodigoTokens, ProfileComesFromTheLowerCasedWord) {
    expect_tokens({
        {"Python", "def f", {"keyword def"}},
        {"PY", "def f", {"keyword def"}},
        {"go", "func main() { return 1 }", {}},
        {"", "if x", {}},
        {"python3", "def f", {}},
    });
}

// A # opens a comment at the start of the line or after white space, the no-break space included,
// so "a#b" yields nothing. A dot splits numbers here: "1.5" becomes 1 and 5. An unclosed quote
// runs to the end of the line and swallows any # on its way.
TEST(CodigoTokens, Python) {
    expect_tokens({
        {"py", "x = 1 # nota", {"number 1", "comment # nota"}},
        {"py", "a#b", {}},
        {"py", "#", {"comment #"}},
        {"py",
         "return None if x else True",
         {"keyword return", "keyword None", "keyword if", "keyword else", "keyword True"}},
        {"py", "none true", {}},
        {"py", "1.5", {"number 1", "number 5"}},
        {"py", "s = 'it''s' \"q\"", {"string 'it'", "string 's'", "string \"q\""}},
        {"py", "\"a\\\"b\" c", {"string \"a\\\"b\""}},
        {"py", "\"a\\\\\" c", {"string \"a\\\\\""}},
        {"py", "`x`", {}},
        {"py", "\"unclosed # not a comment", {"string \"unclosed # not a comment"}},
        {"py", "x\u00a0# after a wide space", {"comment # after a wide space"}},
        {"py", "café_1 = ação", {}},
    });
}

// SQL keywords match in either case while JSON's do not, and JSON has no comment marker, so its "#
// x" is plain text.
TEST(CodigoTokens, SqlAndYamlAndJson) {
    expect_tokens({
        {"sql", "SELECT * FROM t -- fim", {"keyword SELECT", "keyword FROM", "comment -- fim"}},
        {"SQL", "select a-b", {"keyword select"}},
        {"sql", "x = 'a--b'", {"string 'a--b'"}},
        {"json",
         "{\"k\": true, \"n\": 10} # x",
         {"string \"k\"", "keyword true", "string \"n\"", "number 10"}},
        {"json", "True", {}},
        {"yaml", "on: true # c", {"keyword true", "comment # c"}},
        {"yml", "url: a#b", {}},
    });
}

// The first two cases share one line: JavaScript reads a string from the apostrophe to the end,
// which in Rust would swallow the code after every lifetime. The price is that 'a' is not coloured
// in Rust either.
TEST(CodigoTokens, RustApostropheOpensNoString) {
    expect_tokens({
        {"rust", "fn f<'a>()", {"keyword fn"}},
        {"js", "fn f<'a>()", {"string 'a>()"}},
        {"rs", "let s = \"x\"; // c", {"keyword let", "string \"x\"", "comment // c"}},
        {"rs", "Self self SELF", {"keyword Self", "keyword self"}},
        {"rs", "'a' 'b'", {}},
    });
}

// A number takes the letters that follow it, as in 10px. Backticks quote in JavaScript but not in
// C#, and // needs no space before it.
TEST(CodigoTokens, JavaScriptBackticksAndComments) {
    expect_tokens({
        {"js", "const s = `a ${b} \"c\"`;", {"keyword const", "string `a ${b} \"c\"`"}},
        {"typescript", "a//b", {"comment //b"}},
        {"js", "x = 'a\\'b' // c", {"string 'a\\'b'", "comment // c"}},
        {"ts", "0x1F 10px", {"number 0x1F", "number 10px"}},
        {"javascript", "a / b", {}},
        {"cs", "`a`", {}},
        {"java", "public static void main", {"keyword public", "keyword static", "keyword void"}},
        {"csharp", "var c = 'x';", {"keyword var", "string 'x'"}},
    });
}

// A command is the first word of the line or the first after a separator such as ; | && ( or {. A
// string or keyword in that place uses it up, so y after 'x' is plain. Backslash does not escape
// here: "a\" closes at its second quote, and the last quote opens a new string up to the end.
TEST(CodigoTokens, ShellCommandsAndVariables) {
    expect_tokens({
        {"bash", "echo $HOME; ls -la", {"command echo", "variable $HOME", "command ls"}},
        {"bash", "if true; then", {"keyword if", "keyword then"}},
        {"sh", "a | b && (c) { d", {"command a", "command b", "command c", "command d"}},
        {"sh", "  echo", {"command echo"}},
        {"sh", "x=1 y", {"command x", "number 1"}},
        {"sh", "1.5", {"number 1.5"}},
        {"sh", "$ $1 $a_b:c", {"variable $", "variable $1", "variable $a_b:c"}},
        {"sh", "echo a#b # c", {"command echo", "comment # c"}},
        {"sh", "echo \"a\\\" b\" c", {"command echo", "string \"a\\\"", "string \" c"}},
        {"shell", "git-log.sh", {"command git-log.sh"}},
        {"cmd", "'x' y", {"string 'x'"}},
        {"bat", "# all", {"comment # all"}},
    });
}

// Keywords match in any case here, and a command name keeps its hyphen, so Write-Host is one
// token.
TEST(CodigoTokens, PowerShell) {
    expect_tokens({
        {"powershell", "Write-Host $env:PATH", {"command Write-Host", "variable $env:PATH"}},
        {"ps1",
         "FOREACH ($x in $y) {",
         {"keyword FOREACH", "variable $x", "keyword in", "variable $y"}},
        {"pwsh", "Get-Item x | Select-Object", {"command Get-Item", "command Select-Object"}},
    });
}

TEST(CodigoTokens, EmptyLineHasNoTokens) {
    EXPECT_TRUE(codigo::trechos("py", "").empty());
    EXPECT_TRUE(codigo::trechos("sh", "   ").empty());
}

}  // namespace
