/*
 * Recognises fenced code blocks in text and splits single lines of code into coloured spans.
 * `abertura` and `fecha` judge one line; `Cercas` remembers the open fence between lines, so lines
 * must reach it in order from the start of the text. `linha_em_bloco` and `conteudo` walk a whole
 * text with their help. For colouring, `trechos` looks up a language profile in a table built once
 * and runs a `Tokenizer` over one line. Nothing carries over to the next line, so a comment or
 * string spanning lines is judged afresh on each.
 */
#include "codigo.h"

#include <algorithm>
#include <array>

#include "platform/ascii.h"
#include "platform/unicode.h"

namespace codigo {

namespace ascii = platform::ascii;
namespace unicode = platform::unicode;

namespace {

// [SECTION] Text helpers

bool is_space(char32_t c) {
    return c < 0x80 ? ascii::is_space(c) : unicode::is_white_space(c);
}

// The length in bytes of the white space that begins `text`.
std::size_t leading_white_space(std::string_view text) {
    return text.size() - unicode::trim_start(text).size();
}

bool is_blank(std::string_view text) {
    return leading_white_space(text) == text.size();
}

// The line of `text` that starts at `from`: up to the next line feed or the end.
std::string_view line_from(std::string_view text, std::size_t from) {
    const std::size_t feed = text.find('\n', from);
    return text.substr(from, feed == std::string_view::npos ? std::string_view::npos : feed - from);
}

std::size_t run_of(std::string_view text, std::size_t from, char ch) {
    std::size_t at = from;
    while (at < text.size() && text[at] == ch) ++at;
    return at - from;
}

}  // namespace

// [SECTION] Fences

std::optional<FenceOpening> abertura(std::string_view line) {
    // Indentation of whatever depth is skipped, and a blank line is turned away before
    // `line[start]` is read. Three backticks followed by "rust" give len 3 and rest "rust", which
    // views into `line`; two backticks give none.
    const std::size_t start = leading_white_space(line);
    if (start == line.size()) return std::nullopt;
    const char ch = line[start];
    if (ch != '`' && ch != '~') return std::nullopt;
    const std::size_t len = run_of(line, start, ch);
    if (len < 3) return std::nullopt;
    return FenceOpening{.rest = line.substr(start + len), .len = len, .ch = ch};
}

// A closing fence may be longer than the opening one but not shorter, and only white space may
// follow it. After an opening of four, a run of three is content and a run of five closes; a run
// followed by a language word does not close.
bool fecha(std::string_view line, char ch, std::size_t min_len) {
    const std::size_t start = leading_white_space(line);
    const std::size_t len = run_of(line, start, ch);
    return len >= min_len && is_blank(line.substr(start + len));
}

std::string_view linguagem(std::string_view line) {
    const auto opening = abertura(line);
    // Accepts a whole fence line or the text after the fence alone. Leading braces are dropped and
    // the word ends at a brace or white space, so "{python} x" gives "python", while "rust,ignore"
    // stays whole.
    std::string_view info = opening ? opening->rest : line;
    info.remove_prefix(leading_white_space(info));
    info.remove_prefix(run_of(info, 0, '{'));
    std::size_t end = 0;
    while (end < info.size() && info[end] != '{' && info[end] != '}') {
        const auto decoded = unicode::decode_at(info, end);
        if (is_space(decoded.value)) break;
        end += decoded.length;
    }
    return info.substr(0, end);
}

// Returns true for the fence lines themselves and false both for content and for text outside a
// block; `fence_char` tells those two apart. Inside a block a line is tested just for closing, so
// a tilde fence within a backtick block counts as content.
bool Cercas::passa(std::string_view line) {
    if (!fence_char) {
        const auto opening = abertura(line);
        if (!opening) return false;
        fence_char = opening->ch;
        fence_len = opening->len;
        return true;
    }
    if (!fecha(line, *fence_char, fence_len)) return false;
    *this = Cercas{};
    return true;
}

bool linha_em_bloco(std::string_view text, std::size_t pos) {
    pos = std::min(pos, text.size());
    Cercas state;
    std::size_t start = 0;
    while (start < pos) {
        const std::size_t feed = text.find('\n', start);
        // The line holding `pos` is judged by the part before `pos` alone, so a closing fence that
        // starts at `pos` has not yet ended the block. When `pos` is at a line start the loop ends
        // without coming here.
        if (feed == std::string_view::npos || feed >= pos) {
            state.passa(text.substr(start, pos - start));
            break;
        }
        std::string_view line = text.substr(start, feed - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        state.passa(line);
        start = feed + 1;
    }
    if (state.fence_char) return true;
    // Outside a block, a fence that opens at `pos` already counts as being in one: position 0 of a
    // text that begins with a fence gives true.
    return abertura(line_from(text, pos)).has_value();
}

std::string conteudo(std::string_view text, std::size_t at) {
    std::size_t start = 0;
    // `at` counts steps of `next_boundary`, not bytes, and must lead to the start of the opening
    // line. Past the end, `start` stops at the text's size and the result is empty.
    for (std::size_t index = 0; index < at && start < text.size(); ++index) {
        start = unicode::next_boundary(text, start);
    }
    const std::string_view opening_line = line_from(text, start);
    const auto opening = abertura(opening_line);

    std::string body;
    // A flag rather than a test for an empty `body`: a blank first line leaves `body` empty, yet
    // its line feed must still be written before the second line.
    bool first = true;
    std::size_t next = start + opening_line.size();
    while (next < text.size()) {
        ++next;  // past the line feed
        const std::string_view line = line_from(text, next);
        // A text that ends in a line feed has an empty piece after it, which is not a line of the
        // block. An unclosed block with the lines "a" and "b" thus gives "a\nb", with or without
        // that last feed. Without an opening fence the body runs to the end of the text.
        const bool empty_last_piece = next == text.size();
        if (empty_last_piece || (opening && fecha(line, opening->ch, opening->len))) break;
        if (!first) body += '\n';
        body += line;
        first = false;
        next += line.size();
    }
    return body;
}

std::string rotulo(std::string_view lang) {
    struct Label {
        std::string_view word;
        std::string_view label;
    };
    // The words must be lower case, because the lowered language is compared with them. Adding a
    // pair means raising the size as well.
    static constexpr std::array<Label, 20> LABELS{{
        {"sh", "Bash"},         {"bash", "Bash"},
        {"shell", "Shell"},     {"ps1", "PowerShell"},
        {"pwsh", "PowerShell"}, {"powershell", "PowerShell"},
        {"cs", "C#"},           {"csharp", "C#"},
        {"js", "JavaScript"},   {"javascript", "JavaScript"},
        {"ts", "TypeScript"},   {"typescript", "TypeScript"},
        {"py", "Python"},       {"python", "Python"},
        {"rs", "Rust"},         {"rust", "Rust"},
        {"json", "JSON"},       {"yml", "YAML"},
        {"yaml", "YAML"},       {"sql", "SQL"},
    }};
    const std::string word = ascii::lowered(lang);
    for (const auto& entry : LABELS) {
        if (entry.word == word) return std::string(entry.label);
    }
    return std::string(lang);
}

// [SECTION] Token colouring

namespace {

// A keyword list given as one text of words separated by single spaces, looked up by binary
// search so that long lines of words cost no more than a few comparisons per word.
class KeywordSet {
public:
    // Words are lowered here when case does not count, and `contains` lowers its argument to
    // match. The separators must be single spaces, since two in a row would store an empty word.
    // The final sort is what binary search depends on.
    KeywordSet(std::string_view words, bool case_insensitive)
        : case_insensitive_(case_insensitive) {
        std::size_t start = 0;
        while (start < words.size()) {
            std::size_t space = words.find(' ', start);
            if (space == std::string_view::npos) space = words.size();
            const std::string_view word = words.substr(start, space - start);
            words_.push_back(case_insensitive ? ascii::lowered(word) : std::string(word));
            longest_ = std::max(longest_, word.size());
            start = space + 1;
        }
        std::ranges::sort(words_);
    }

    bool contains(std::string_view word) const {
        // Turns away words longer than the longest keyword before a lowered copy is made of them.
        if (word.size() > longest_) return false;
        if (!case_insensitive_) return std::ranges::binary_search(words_, word, std::less<>{});
        return std::ranges::binary_search(words_, ascii::lowered(word));
    }

private:
    std::vector<std::string> words_;
    std::size_t longest_ = 0;
    bool case_insensitive_;
};

struct LangProfile {
    std::string_view comment_opener;  // empty: the family has no comments
    bool hash_needs_space;            // a '#' opener needs the line start or white space before it
    KeywordSet keywords;
    // Turns on '$' variables, commands, and '-' and '.' inside words, and makes a backslash in a
    // string an ordinary character.
    bool shell;
    std::string_view quotes;  // the characters that open a string
};

struct Family {
    std::vector<std::string_view> words;  // the language words, lower-cased
    LangProfile profile;
};

constexpr std::string_view SHELL_WORDS =
    "if then else elif fi for while do done case esac function return in export local";
// Adjacent literals are joined as they stand, so a piece that is followed by another must end in a
// space; without it "in" and "break" would fuse into one word.
constexpr std::string_view POWERSHELL_WORDS =
    "if else elseif foreach for while function param return switch try catch finally throw in "
    "break continue";
constexpr std::string_view PYTHON_WORDS =
    "def class return if elif else for while import from as try except finally raise with lambda "
    "yield async await in not and or is None True False pass break continue";
constexpr std::string_view LITERAL_WORDS = "true false null";
constexpr std::string_view SQL_WORDS =
    "select from where insert into values update set delete create table alter drop index join "
    "left right inner outer on group by order having limit and or not null as distinct union "
    "primary key foreign references";
constexpr std::string_view RUST_WORDS =
    "fn let mut pub struct enum impl trait use mod match if else for while loop return self Self "
    "const static ref move async await where type as in break continue true false";
constexpr std::string_view JAVASCRIPT_WORDS =
    "const let var function return if else for while class extends new import export from async "
    "await try catch finally throw this typeof interface type true false null undefined";
constexpr std::string_view CSHARP_WORDS =
    "using namespace class struct interface enum public private protected internal static "
    "readonly const var new return if else for foreach while switch case break continue try catch "
    "finally throw async await void int string bool true false null this";

enum class Case { Sensitive, Insensitive };

LangProfile profile(std::string_view opener, std::string_view keywords, Case keyword_case,
                    std::string_view quotes) {
    const bool hash = opener == "#";
    return LangProfile{.comment_opener = opener,
                       .hash_needs_space = hash,
                       .keywords = KeywordSet(keywords, keyword_case == Case::Insensitive),
                       .shell = false,
                       .quotes = quotes};
}

LangProfile shell_profile(std::string_view keywords, Case keyword_case) {
    LangProfile shell = profile("#", keywords, keyword_case, "\"'");
    shell.shell = true;
    return shell;
}

const std::vector<Family>& families() {
    // Built on the first call and not changed afterwards, so the pointers `profile_for` returns
    // stay valid and the keyword lists are sorted once.
    static const std::vector<Family> all = [] {
        std::vector<Family> list;
        list.push_back(
            {{"sh", "bash", "shell", "cmd", "bat"}, shell_profile(SHELL_WORDS, Case::Sensitive)});
        list.push_back(
            {{"ps1", "pwsh", "powershell"}, shell_profile(POWERSHELL_WORDS, Case::Insensitive)});
        list.push_back({{"py", "python"}, profile("#", PYTHON_WORDS, Case::Sensitive, "\"'")});
        list.push_back({{"yml", "yaml"}, profile("#", LITERAL_WORDS, Case::Sensitive, "\"'")});
        list.push_back({{"json"}, profile("", LITERAL_WORDS, Case::Sensitive, "\"'")});
        list.push_back({{"sql"}, profile("--", SQL_WORDS, Case::Insensitive, "\"'")});
        // The apostrophe also marks lifetimes and labels, so it opens no string in Rust.
        list.push_back({{"rs", "rust"}, profile("//", RUST_WORDS, Case::Sensitive, "\"")});
        list.push_back({{"js", "ts", "javascript", "typescript"},
                        profile("//", JAVASCRIPT_WORDS, Case::Sensitive, "\"'`")});
        list.push_back(
            {{"cs", "csharp", "java"}, profile("//", CSHARP_WORDS, Case::Sensitive, "\"'")});
        return list;
    }();
    return all;
}

const LangProfile* profile_for(std::string_view lang) {
    const std::string word = ascii::lowered(lang);
    for (const Family& family : families()) {
        if (std::ranges::find(family.words, word) != family.words.end()) return &family.profile;
    }
    return nullptr;
}

bool is_alphanumeric(char32_t c) {
    if (c < 0x80) return ascii::is_alnum(c);
    return unicode::is_alphabetic(c) || unicode::is_numeric(c);
}

// The line start counts as white space. In a shell line "a #b" has a comment, while the '#' in
// "a#b" belongs to the text.
bool white_space_before(std::string_view line, std::size_t at) {
    if (at == 0) return true;
    const std::size_t previous = unicode::previous_boundary(line, at);
    return is_space(unicode::decode_at(line, previous).value);
}

// The end of the run of characters from `from` that `belongs` accepts.
template <class Belongs>
std::size_t run_end(std::string_view line, std::size_t from, Belongs&& belongs) {
    // Moves by whole decoded characters, so the end does not split a multi-byte one. When the
    // first character is refused, the result is `from` itself.
    std::size_t at = from;
    while (at < line.size()) {
        const auto decoded = unicode::decode_at(line, at);
        if (!belongs(decoded.value)) break;
        at += decoded.length;
    }
    return at;
}

// The end of a string opened at `open`: past the next unescaped closing quote, or the line's end.
std::size_t string_end(std::string_view line, std::size_t open, bool backslash_escapes) {
    const char quote = line[open];
    std::size_t at = open + 1;
    while (at < line.size()) {
        if (backslash_escapes && line[at] == '\\') {
            // Skips the escaped character too, so an escaped quote does not close the string.
            // After a backslash at the line's end this goes one past it, and the return below
            // brings the end back to the line's size.
            at += 2;
            continue;
        }
        if (line[at] == quote) return at + 1;
        ++at;
    }
    return line.size();
}

// Good for one `run`, which moves the tokens out. It keeps a reference to the profile and a view
// of the line, so both must outlive it. `command_position_` is true while the next word would be a
// shell command, as at the start of a line.
class Tokenizer {
public:
    Tokenizer(const LangProfile& profile, std::string_view line)
        : profile_(profile), line_(line), command_position_(profile.shell) {}

    std::vector<CodeToken> run() {
        std::size_t x = 0;
        while (x < line_.size()) {
            // Tested where a construct begins, not at every byte: `step` takes a string whole, so
            // a comment opener inside quotes is not seen here.
            if (starts_comment(x)) {
                add(x, line_.size(), TokenKind::Comment);
                break;
            }
            x = step(x);
        }
        return std::move(tokens_);
    }

private:
    bool starts_comment(std::size_t x) const {
        const std::string_view opener = profile_.comment_opener;
        if (opener.empty() || !line_.substr(x).starts_with(opener)) return false;
        return opener != "#" || !profile_.hash_needs_space || white_space_before(line_, x);
    }

    // Takes the construct at `x` and returns where the next one begins.
    std::size_t step(std::size_t x) {
        const char byte = line_[x];
        if (profile_.quotes.find(byte) != std::string_view::npos) {
            // Shell strings end at the first matching quote even after a backslash. A '$' inside a
            // string gets no token of its own, as the string is taken whole.
            const std::size_t end = string_end(line_, x, !profile_.shell);
            add(x, end, TokenKind::String);
            command_position_ = false;
            return end;
        }
        if (profile_.shell && byte == '$') {
            // The colon keeps "$env:PATH" in one token. A '$' followed by none of these characters
            // is a token of one byte.
            const std::size_t end = std::max(x + 1, run_end(line_, x + 1, [](char32_t c) {
                                                 return is_alphanumeric(c) || c == '_' || c == ':';
                                             }));
            add(x, end, TokenKind::Variable);
            command_position_ = false;
            return end;
        }
        const auto decoded = unicode::decode_at(line_, x);
        if (is_alphanumeric(decoded.value) || decoded.value == '_') {
            const std::size_t end = word_end(x);
            classify_word(x, end);
            command_position_ = false;
            return end;
        }
        if (profile_.shell) note_shell_separator(decoded.value);
        return x + decoded.length;
    }

    // In a shell "git-lfs" and "run.sh" are single words. Elsewhere '.' ends a word, so "3.14"
    // becomes two numbers with an uncoloured point between them.
    std::size_t word_end(std::size_t x) const {
        const bool shell = profile_.shell;
        return run_end(line_, x, [shell](char32_t c) {
            return is_alphanumeric(c) || c == '_' || (shell && (c == '-' || c == '.'));
        });
    }

    // The order decides: a keyword at a command position is coloured as a keyword, and a word
    // starting with a digit as a number, as "7z" is. Other words get no token, so the tokens leave
    // gaps in the line.
    void classify_word(std::size_t start, std::size_t end) {
        const std::string_view word = line_.substr(start, end - start);
        if (profile_.keywords.contains(word)) {
            add(start, end, TokenKind::Keyword);
        } else if (ascii::is_digit(word.front())) {
            add(start, end, TokenKind::Number);
        } else if (command_position_) {
            add(start, end, TokenKind::Command);
        }
    }

    // White space leaves the flag as it is, so the space after a pipe does not lose it. In "ls -la
    // | grep x", "ls" is a command, '-' keeps the flag off for "la", '|' sets it again, "grep" is
    // a command and "x" is plain.
    void note_shell_separator(char32_t c) {
        if (c == '&' || c == '(' || c == ';' || c == '{' || c == '|') {
            command_position_ = true;
        } else if (!is_space(c)) {
            command_position_ = false;
        }
    }

    void add(std::size_t start, std::size_t end, TokenKind kind) {
        tokens_.push_back(CodeToken{.start = start, .end = end, .kind = kind});
    }

    const LangProfile& profile_;
    std::string_view line_;
    bool command_position_;
    std::vector<CodeToken> tokens_;
};

}  // namespace

// An unknown language gives no tokens, the same result as a line with nothing to colour. The
// tokens are in line order and do not overlap, as byte offsets with `end` exclusive.
std::vector<CodeToken> trechos(std::string_view lang, std::string_view line) {
    const LangProfile* profile = profile_for(lang);
    if (profile == nullptr) return {};
    return Tokenizer(*profile, line).run();
}

}  // namespace codigo
