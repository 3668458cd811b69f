// Fenced code blocks: which lines open and close a fence, the language word of an opening line,
// the body of a block, the label shown for a language, and the colouring of code lines into
// tokens by a few language families. Pure functions of their texts; nothing here fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace codigo {

// [SECTION] Fences

struct FenceOpening {
    std::string_view rest;  // the line after the fence run (the info text), not trimmed
    std::size_t len = 0;    // length of the fence run, at least 3
    char ch = '`';          // '`' or '~'
    bool operator==(const FenceOpening&) const = default;
};

// Whether `line` (without its line break) opens a fence: after its leading white space, a run
// of three or more backquotes or tildes; `rest` refers into `line`. The one test of a fence
// line, so that note analysis and the Markdown reader never disagree on which lines are.
std::optional<FenceOpening> abertura(std::string_view line);

// Whether `line` closes a fence of `ch` whose opening run had `min_len` characters.
bool fecha(std::string_view line, char ch, std::size_t min_len);

// The language word of an opening fence line, as written (a part of `line`; possibly empty).
std::string_view linguagem(std::string_view line);

// The fence state carried from line to line; a new state is outside any fence.
struct Cercas {
    std::optional<char> fence_char;
    std::size_t fence_len = 0;

    // Feeds one line; true when it opened or closed a fence.
    bool passa(std::string_view line);
    bool operator==(const Cercas&) const = default;
};

// Whether the line at byte offset `pos` (a line start) is a fence line or lies inside a block.
bool linha_em_bloco(std::string_view text, std::size_t pos);

// The body of the block whose opening line starts at character index `at` (the editor's cursor
// counts characters, not bytes).
std::string conteudo(std::string_view text, std::size_t at);

// The label shown for a language word: "py" gives "Python"; an unknown word comes back as written.
std::string rotulo(std::string_view lang);

// [SECTION] Token colouring

// The numbers index the colour tables.
enum class TokenKind : std::uint8_t {
    Command = 0,  // shell families: the first plain word at a command position
    Keyword = 1,
    String = 2,
    Comment = 3,   // to the end of the line
    Number = 4,    // a word that begins with an ASCII digit
    Variable = 5,  // shell families: '$' and a name
};

struct CodeToken {
    std::size_t start = 0;  // byte offsets into the line
    std::size_t end = 0;
    TokenKind kind = TokenKind::Keyword;
    bool operator==(const CodeToken&) const = default;
};

// The tokens of one code line (without its line break) in a block of language `lang`, in
// increasing order and never overlapping. Lines are independent: nothing carries over. A language
// without a profile gives no tokens.
std::vector<CodeToken> trechos(std::string_view lang, std::string_view line);

}  // namespace codigo
