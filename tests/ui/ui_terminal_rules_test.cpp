// What may reach the shell from a note's code block or a paste: the language words, the
// sanitising of control and invisible characters and of line breaks, the lines that must be
// confirmed (also for a POSIX shell), the shells' families, the byte conversions, the length limit;
// and the emulator's colours.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/unicode.h"
#include "shells.h"
#include "theme.h"
#include "ui_terminal.h"

namespace {

using ui_terminal::Familia;

// `n` copies of `piece`.
std::string times(std::size_t n, std::string_view piece) {
    // The full size is reserved first, so that a text of 100,001 copies is built in one
    // allocation. The count is of pieces, not bytes: `times(200, "é")` gives 200 characters in 400
    // bytes.
    std::string out;
    out.reserve(n * piece.size());
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

// The whole word must match apart from case, so " ps1" and "cmd\n" are refused. `Indeterminada`
// alone does not mean refused: "shell" has that family and is sendable, while "bash" has it and is
// not. That is why each row checks both functions.
TEST(LanguageWords, SendableWordsAndTheirFamiliesInAnyAsciiCaseAndNothingTrimmed) {
    struct Case {
        std::string_view word;
        bool sendable;
        Familia family;
    };
    const Case cases[] = {
        {"ps1", true, Familia::PowerShell},       {"PS1", true, Familia::PowerShell},
        {"pwsh", true, Familia::PowerShell},      {"PowerShell", true, Familia::PowerShell},
        {"cmd", true, Familia::PromptDeComando},  {"CMD", true, Familia::PromptDeComando},
        {"bat", true, Familia::PromptDeComando},  {"Bat", true, Familia::PromptDeComando},
        {"shell", true, Familia::Indeterminada},  {"SHELL", true, Familia::Indeterminada},
        {"", false, Familia::Indeterminada},      {" ps1", false, Familia::Indeterminada},
        {"ps1 ", false, Familia::Indeterminada},  {"bash", false, Familia::Indeterminada},
        {"sh", false, Familia::Indeterminada},    {"powershell7", false, Familia::Indeterminada},
        {"batch", false, Familia::Indeterminada}, {"cmd\n", false, Familia::Indeterminada},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui_terminal::linguagem_envia(c.word), c.sendable) << '"' << c.word << '"';
        EXPECT_EQ(ui_terminal::familia_do_bloco(c.word), c.family) << '"' << c.word << '"';
    }
}

// CR LF counts as one break, in that order only, and does not set `alterado`. In "a\r\r\nb" the
// first CR stands alone and becomes a flagged line feed, then the pair becomes the second one. In
// "\n\r" the CR comes after the line feed, so it is a lone one and both breaks stay.
TEST(Sanitising, KeepsTabAndLineFeedNormalisesCrLfQuietlyAndFlagsEveryOtherBreak) {
    struct Case {
        std::string_view in;
        std::string_view out;
        bool changed;
    };
    const Case cases[] = {
        {"", "", false},
        {"dir", "dir", false},
        {"a\tb\nc\n", "a\tb\nc\n", false},
        {"a\r\nb\r\n", "a\nb\n", false},
        {"\r\n\n", "\n\n", false},
        {"a\rb", "a\nb", true},
        {"a\r", "a\n", true},  // a lone CR at the very end
        {"a\r\r\nb", "a\n\nb", true},
        {"\n\r", "\n\n", true},
        {"a\u2028b", "a\nb", true},
        {"a\u2029b", "a\nb", true},
        {"a\u0085b", "a\nb", true},
        {"a\r\u2028", "a\n\n", true},
    };
    for (const Case& c : cases) {
        const ui_terminal::Saneado s = ui_terminal::sanear_para_shell(c.in);
        EXPECT_EQ(s.texto, c.out) << '"' << c.in << '"';
        EXPECT_EQ(s.alterado, c.changed) << '"' << c.in << '"';
    }
}

// The rows sit on both sides of the edges of the removed ranges, so that a range widened or
// narrowed by one fails here: 0x200a stays and 0x200b goes, 0x2064 goes, 0x2065 stays and 0x2066
// goes. The characters that turn into line feeds, such as 0x0085 and 0x2028, are left to the test
// of line breaks, since they are replaced and not removed.
TEST(Sanitising, RemovesControlsAndInvisibleFormatCharactersAndNothingNextToThem) {
    struct Case {
        char32_t ch;
        bool removed;
    };
    const Case cases[] = {
        {0x0000, true},  {0x0001, true},   {0x0007, true},  {0x0008, true},  {0x000b, true},
        {0x000c, true},  {0x001b, true},   {0x001f, true},  {U' ', false},   {U'~', false},
        {0x007f, true},  {0x0080, true},   {0x009f, true},  {0x00a0, false}, {0x00ac, false},
        {0x00ad, true},  {0x00ae, false},  {0x061b, false}, {0x061c, true},  {0x061d, false},
        {0x180d, false}, {0x180e, true},   {0x180f, false}, {0x200a, false}, {0x200b, true},
        {0x200c, true},  {0x200d, true},   {0x200e, true},  {0x200f, true},  {0x2010, false},
        {0x202a, true},  {0x202d, true},   {0x202e, true},  {0x202f, false}, {0x205f, false},
        {0x2060, true},  {0x2063, true},   {0x2064, true},  {0x2065, false}, {0x2066, true},
        {0x2069, true},  {0x206a, false},  {0xfefe, false}, {0xfeff, true},  {0xfffd, false},
        {U'é', false},   {0x1f600, false},
    };
    for (const Case& c : cases) {
        // The character is put between two letters, so that a removal that takes a neighbour with
        // it shows. A `std::string` carries its own length, so the row for 0x0000 keeps its "b"
        // after the zero byte.
        std::string ch;
        platform::unicode::append_utf8(ch, c.ch);
        const std::string in = "a" + ch + "b";
        const ui_terminal::Saneado s = ui_terminal::sanear_para_shell(in);
        // The code point is traced as a number, because most of the removed characters would show
        // nothing in a failure message.
        SCOPED_TRACE(static_cast<std::uint32_t>(c.ch));
        EXPECT_EQ(s.texto, c.removed ? "ab" : in);
        EXPECT_EQ(s.alterado, c.removed);
    }
}

TEST(Sanitising, PastesAndBlocksOfTheEdgeCases) {
    struct Case {
        std::string_view in;
        std::string_view out;
        bool changed;
    };
    // Of a colour escape only the ESC byte goes: the printable "[31m" stays as plain text, which
    // without its ESC no longer starts a sequence. A text can also end up empty and still count as
    // changed, as "\a\b" does, so an empty result does not mean that nothing was removed.
    const Case cases[] = {
        {"\x1b[31mvermelho\x1b[0m", "[31mvermelho[0m", true},  // a colour escape
        {"\a\b", "", true},                                    // BEL and backspace only
        {"echo\u200b oi", "echo oi", true},                    // a zero-width space
        {"\ufeffdir", "dir", true},                            // a byte-order mark
        {"um\r\ndois", "um\ndois", false},
    };
    for (const Case& c : cases) {
        const ui_terminal::Saneado s = ui_terminal::sanear_para_shell(c.in);
        EXPECT_EQ(s.texto, c.out) << '"' << c.in << '"';
        EXPECT_EQ(s.alterado, c.changed) << '"' << c.in << '"';
    }
}

// Raw invalid bytes never reach a shell: each invalid sequence is one replacement character,
// and the text counts as changed, so it is confirmed before it runs.
TEST(Sanitising, InvalidUtf8BecomesReplacementCharactersAndCountsAsAChange) {
    struct Case {
        std::string_view in;
        std::string_view out;
    };
    // How many replacement characters come out depends on how far the bytes could still begin a
    // valid character. E2 82 is a good start, so the cut-short pair gives one. ED cannot be
    // followed by A0, so the three bytes of the surrogate give one each, and so do C0 and AF, as
    // C0 begins no valid character. The first literal is split in two because "\xffb" would be
    // read as one longer hexadecimal escape.
    const Case cases[] = {
        {"a\xff"
         "b",
         "a\ufffd"
         "b"},
        {"\x80", "\ufffd"},
        {"a\xe2\x82", "a\ufffd"},                // cut short at the end
        {"\xe2\x82z", "\ufffdz"},                // cut short before a letter
        {"\xf0\x9f\x98", "\ufffd"},              // a four-byte character cut short
        {"\xed\xa0\x80", "\ufffd\ufffd\ufffd"},  // an encoded surrogate
        {"\xc0\xaf", "\ufffd\ufffd"},            // an overlong form
    };
    for (const Case& c : cases) {
        const ui_terminal::Saneado s = ui_terminal::sanear_para_shell(c.in);
        EXPECT_EQ(s.texto, c.out) << testing::PrintToString(std::string(c.in));
        EXPECT_TRUE(s.alterado);
        // The result must be valid UTF-8 in itself, whatever the bytes that came in, since later
        // steps read it as characters.
        EXPECT_TRUE(platform::unicode::is_valid_utf8(s.texto));
    }
}

// A lone CR does not count here, so the text has to be sanitised first, which turns it into a line
// feed. One trailing line feed is already enough for several lines, so a caller that wants "dir\n"
// taken as a single line removes it beforehand.
TEST(Lines, OnlyALineFeedMakesSeveralLines) {
    EXPECT_FALSE(ui_terminal::e_multilinha(""));
    EXPECT_FALSE(ui_terminal::e_multilinha("dir"));
    EXPECT_FALSE(ui_terminal::e_multilinha("a\rb"));
    EXPECT_TRUE(ui_terminal::e_multilinha("\n"));
    EXPECT_TRUE(ui_terminal::e_multilinha("dir\n"));
    EXPECT_TRUE(ui_terminal::e_multilinha("a\nb"));
}

TEST(Lines, ChainedCommandsSubstitutionsGraveAccentsAndLongLinesAreConfirmed) {
    struct Case {
        // The row owns its text: `times` returns a temporary, and a `string_view` of it would
        // dangle once the table is built.
        std::string line;
        bool confirm;
    };
    // A pipe, an ampersand, a semicolon or "$(" asks wherever it stands, but "$ (" with a space
    // does not. A grave accent asks only when white space follows it. Accents are not paired off
    // as escapes: in "a`` b" the second one is followed by a space, so the line asks. "a`;" asks
    // because of its semicolon. Length asks from 201 characters on, so the last row, of exactly
    // 200, asks because of its pipe.
    const Case cases[] = {
        {"", false},
        {"dir", false},
        {"Get-Process | Sort-Object CPU", true},
        {"a & b", true},
        {"a&&b", true},
        {"cd x; ls", true},
        {"echo $(date)", true},
        {"$(", true},
        {"echo $ (x)", false},
        {"echo $x (y)", false},
        {"echo $", false},
        {"echo (x)", false},
        {"a ` b", true},  // grave accent, space
        {"a`\tb", true},
        {"a`\rb", true},
        {"a`\u00a0b", true},  // Unicode white space
        {"a`\u3000b", true},
        {"a`\u2028b", true},
        {"a`\u200bb", false},  // a zero-width space is not white space
        {"Write-Host `n", false},
        {"a`b", false},
        {"a`", false},  // at the very end
        {"`", false},
        {"a`;", true},
        {"a``", false},
        {"a`` b", true},
        {times(200, "a"), false},
        {times(201, "a"), true},
        {times(200, "é"), false},  // characters, not bytes
        {times(201, "é"), true},
        {times(199, "a") + "|", true},
    };
    for (const Case& c : cases) {
        // Only the first 40 bytes and the full size are printed, so that a failing long line stays
        // readable.
        EXPECT_EQ(ui_terminal::linha_pede_confirmacao(c.line), c.confirm)
            << testing::PrintToString(c.line.substr(0, 40)) << " of " << c.line.size();
    }
}

TEST(ConfirmingLines, APosixShellAlsoAsksForAnyBackquoteAndProcessSubstitution) {
    struct Case {
        std::string_view line;
        bool posix;  // whether a POSIX shell asks first
        bool other;  // whether any other shell does
    };
    // For a POSIX shell the accent asks by itself, even unpaired or at the end of the line, where
    // the other families want white space after it. "<(" and ">(" ask only when the two characters
    // touch: "a < (b)" passes. The rows with "$(" and ";" show that the common rules hold for a
    // POSIX shell too.
    const Case cases[] = {
        {"echo `touch M`", true, false},
        {"echo `", true, false},
        {"a`b", true, false},
        {"cat <(touch M)", true, false},
        {"tee >(wc -l)", true, false},
        {"echo $(date)", true, true},
        {"a < (b)", false, false},
        {"x > y", false, false},
        {"ls -la", false, false},
        {"a;b", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui_terminal::linha_pede_confirmacao(c.line, Familia::Posix), c.posix) << c.line;
        // The three other families must agree on each row; this fails if a POSIX rule leaks into
        // one of them.
        for (const Familia f :
             {Familia::PowerShell, Familia::PromptDeComando, Familia::Indeterminada}) {
            EXPECT_EQ(ui_terminal::linha_pede_confirmacao(c.line, f), c.other) << c.line;
        }
    }
}

TEST(ShellFamilies, TheLoginShellStandingInIsPosixAndItsBlocksMaySeeTheirOwnShell) {
    using shells::TipoShell;
    // The rows below hold references to these two objects, so both must outlive the table. GCC
    // predefines `linux` as a macro on Linux unless a strict ISO mode is chosen, which is what the
    // trailing underscore steers clear of.
    const shells::Regras windows = shells::Regras::para_windows();
    const shells::Regras linux_ = shells::Regras::para_linux();
    struct Case {
        shells::Shell shell;
        const shells::Regras& regras;
        Familia family;
    };
    // The type alone does not settle the family. `PromptDeComando` under the Windows rules is the
    // command prompt, but under the Linux rules the path decides: bash, sh and zsh are POSIX, and
    // fish stays `Indeterminada`, so it gets none of the POSIX rules.
    const Case shells_[] = {
        {{"/usr/bin/bash", TipoShell::PromptDeComando}, linux_, Familia::Posix},
        {{"/bin/sh", TipoShell::PromptDeComando}, linux_, Familia::Posix},
        {{"/usr/bin/zsh", TipoShell::PromptDeComando}, linux_, Familia::Posix},
        {{"/usr/bin/fish", TipoShell::PromptDeComando}, linux_, Familia::Indeterminada},
        {{"/opt/microsoft/powershell/7/pwsh", TipoShell::PowerShell7}, linux_, Familia::PowerShell},
        {{R"(C:\Windows\System32\cmd.exe)", TipoShell::PromptDeComando},
         windows,
         Familia::PromptDeComando},
        {{R"(C:\Windows\System32\WindowsPowerShell\v1.0\powershell.exe)",
          TipoShell::WindowsPowerShell},
         windows,
         Familia::PowerShell},
    };
    for (const Case& c : shells_) {
        EXPECT_EQ(ui_terminal::familia_do_shell(c.shell, c.regras), c.family) << c.shell.caminho;
    }

    struct Word {
        std::string_view word;
        bool to_posix;
        bool to_powershell;
    };
    // "bash", "sh" and "zsh" are sendable only to a POSIX shell, although `linguagem_envia`
    // refuses "bash" and "sh" when no shell is given. "cmd" and "ps1" may go to either shell even
    // when the family is another one; that mismatch is what `familias_diferem` reports below.
    const Word words[] = {
        {"bash", true, false}, {"sh", true, false},    {"zsh", true, false},
        {"ZSH", true, false},  {"shell", true, true},  {"cmd", true, true},
        {"ps1", true, true},   {"fish", false, false}, {" bash", false, false},
    };
    for (const Word& w : words) {
        EXPECT_EQ(ui_terminal::linguagem_envia_a(w.word, Familia::Posix), w.to_posix) << w.word;
        EXPECT_EQ(ui_terminal::linguagem_envia_a(w.word, Familia::PowerShell), w.to_powershell)
            << w.word;
    }

    // A block of another family than its shell's is warned about; a "shell" block never.
    EXPECT_TRUE(ui_terminal::familias_diferem(Familia::PromptDeComando, Familia::Posix));
    EXPECT_TRUE(ui_terminal::familias_diferem(Familia::PowerShell, Familia::Posix));
    EXPECT_TRUE(ui_terminal::familias_diferem(Familia::PowerShell, Familia::PromptDeComando));
    EXPECT_TRUE(ui_terminal::familias_diferem(Familia::PromptDeComando, Familia::PowerShell));
    EXPECT_FALSE(ui_terminal::familias_diferem(Familia::PowerShell, Familia::PowerShell));
    EXPECT_FALSE(ui_terminal::familias_diferem(Familia::PromptDeComando, Familia::PromptDeComando));
    // The block's family is the first argument and the shell's the second. `Indeterminada` is what
    // `familia_do_bloco` gives for "shell", so such a block matches whichever of these shells it
    // goes to.
    EXPECT_FALSE(ui_terminal::familias_diferem(Familia::Indeterminada, Familia::Posix));
    EXPECT_FALSE(ui_terminal::familias_diferem(Familia::Indeterminada, Familia::PowerShell));
}

TEST(Conversions, ABlockRunsEveryLineAndAPasteOnlyItsBreaks) {
    struct Case {
        std::string_view in;
        std::string_view block;
        std::string_view paste;
    };
    // For a block each line feed becomes a CR and one more CR is added at the end, so an empty
    // text still gives "\r" and "a\nb\n" ends in two. A CR already there is kept, so CR LF would
    // press Enter twice: a block needs sanitising before this call. A paste folds CR LF into one
    // CR and adds none, so its last line waits for the user.
    const Case cases[] = {
        {"", "\r", ""},
        {"dir", "dir\r", "dir"},
        {"a\nb", "a\rb\r", "a\rb"},
        {"a\nb\n", "a\rb\r\r", "a\rb\r"},
        {"a\r\nb", "a\r\rb\r", "a\rb"},
        {"\n\r\n", "\r\r\r\r", "\r\r"},
        {"é\n€", "é\r€\r", "é\r€"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui_terminal::bytes_do_comando(c.in), c.block)
            << testing::PrintToString(std::string(c.in));
        EXPECT_EQ(ui_terminal::texto_para_shell(c.in), c.paste)
            << testing::PrintToString(std::string(c.in));
    }
}

// Invalid bytes count one each: the cautious reading, so that no text longer in bytes than the
// limit passes for shorter than it is.
TEST(Limit, MoreThanAHundredThousandScalarValuesOfTheTextAsReceived) {
    constexpr std::size_t L = ui_terminal::LIMITE_DE_ENVIO;
    // An assertion that stops the test: the rows are built from `L`, so they would go on passing
    // if the limit were changed by mistake.
    ASSERT_EQ(L, 100'000u);
    struct Case {
        const char* name;
        std::string text;
        bool over;
    };
    // Characters are counted, so 100,000 four-byte ones pass although they take 400,000 bytes.
    // Control characters count even though sanitising would remove them. A cut-short character
    // counts once per byte, unlike in sanitising, where it becomes one replacement: 99,999 letters
    // and two such bytes make 100,001, which is over, while 99,998 and two make exactly the limit.
    const Case cases[] = {
        {"empty", "", false},
        {"exactly the limit", times(L, "a"), false},
        {"one more", times(L + 1, "a"), true},
        {"the limit in two-byte characters", times(L, "é"), false},
        {"one more two-byte character", times(L, "é") + "a", true},
        {"the limit in four-byte characters", times(L, "\U0001f600"), false},
        {"the limit of control characters", times(L, "\a"), false},
        {"one control character more", times(L + 1, "\a"), true},
        {"stray bytes over the limit", times(L + 1, "\xff"), true},
        {"one cut-short character of two bytes ending the limit", times(L - 1, "a") + "\xe2\x82",
         true},
        {"a cut-short character of two bytes within the limit", times(L - 2, "a") + "\xe2\x82",
         false},
    };
    for (const Case& c : cases) {
        // The row's name is printed in place of its text, which can run to hundreds of thousands
        // of bytes.
        EXPECT_EQ(ui_terminal::passa_do_limite(c.text), c.over) << c.name;
    }
}

// Where a block goes by the rules alone: sanitised, trailing line feeds removed, then sent at
// once when it is one line that needs no confirmation.
TEST(Blocks, TheEdgeCasesThroughTheRules) {
    struct Case {
        std::string_view text;
        std::string_view sent;  // empty when it must be confirmed
    };
    const Case cases[] = {
        {"dir\n\n", "dir\r"},
        {"Get-ChildItem | Select-Object Name", ""},
        {"echo\u200b oi", ""},  // changed by sanitising
        {"a\r\nb\r\n", ""},     // several lines
    };
    for (const Case& c : cases) {
        // The order matters. Sanitising first turns a final CR LF into a line feed that the loop
        // can remove, and the removal must come before the test for several lines, or "dir\n\n"
        // would have to be confirmed. "a\r\nb\r\n" becomes "a\nb\n" and then "a\nb", which still
        // has two lines.
        ui_terminal::Saneado s = ui_terminal::sanear_para_shell(c.text);
        while (s.texto.ends_with('\n')) s.texto.pop_back();
        const bool direct = !s.alterado && !ui_terminal::e_multilinha(s.texto) &&
                            !ui_terminal::linha_pede_confirmacao(s.texto);
        // An empty string can stand for "must be confirmed" because `bytes_do_comando` ends its
        // result with a CR even for an empty text, so what is sent is never empty.
        EXPECT_EQ(direct ? ui_terminal::bytes_do_comando(s.texto) : "", c.sent)
            << testing::PrintToString(std::string(c.text));
    }
    // This shows that the last row is held back for its two lines and not for a change made by
    // sanitising.
    EXPECT_FALSE(ui_terminal::sanear_para_shell("a\r\nb\r\n").alterado)
        << "CR LF normalised without the warning about removed characters";
}

TEST(TerminalColours, SixteenFixedColoursPerModeThenTheStrongTextAndTheWindowBackground) {
    const std::array<std::string, 16> light = {
        "#383a42", "#e45649", "#50a14f", "#c18401", "#4078f2", "#a626a4", "#0184bc", "#a0a1a7",
        "#4f525e", "#ef7568", "#6bb86a", "#d9a02a", "#5b8ff7", "#b84fb7", "#199fd0", "#ffffff"};
    const std::array<std::string, 16> dark = {
        "#3b4048", "#e06c75", "#98c379", "#e5c07b", "#61afef", "#c678dd", "#56b6c2", "#abb2bf",
        "#5c6370", "#ff7b86", "#b5e890", "#ffd782", "#7ec3ff", "#e08cf5", "#7fd6e0", "#ffffff"};
    struct Case {
        bool dark;
        const std::array<std::string, 16>& fixed;
        std::string foreground, background;
    };
    const Case cases[] = {{false, light, "#222222", "#ffffff"}, {true, dark, "#dadada", "#1e1e1e"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dark ? "dark" : "light");
        // Two hues with the same expected values: neither the sixteen fixed colours nor the text
        // and background may shift when the user's hue does.
        for (const float hue : {0.0f, 210.0f}) {
            const std::array<std::string, 18> cores =
                ui_terminal::cores_do_terminal(theme::palette(c.dark, hue));
            // The comparison runs over the 16 fixed entries and so stays inside the 18 of `cores`;
            // entries 16 and 17 are checked on their own.
            EXPECT_TRUE(std::equal(c.fixed.begin(), c.fixed.end(), cores.begin()));
            EXPECT_EQ(cores[16], c.foreground);
            EXPECT_EQ(cores[17], c.background);
        }
    }
}

TEST(TerminalColours, ForegroundAndBackgroundFollowThePaletteInLowerCaseHex) {
    theme::Palette p = theme::palette(true, 0);
    // The values include 0x0c and 0x01, which must keep their leading zero: without it "#ab0cff"
    // would come out one digit short. The letters check the lower case.
    p.text = gui::Color::rgb(0xab, 0x0c, 0xff);
    p.bg = gui::Color::rgb(0x01, 0xf0, 0x9e);
    const std::array<std::string, 18> cores = ui_terminal::cores_do_terminal(p);
    EXPECT_EQ(cores[16], "#ab0cff");
    EXPECT_EQ(cores[17], "#01f09e");
    for (const std::string& cor : cores) {
        // A wrong length ends the test here, before `cor[0]` is read. The search then starts at
        // index 1 to skip the '#', so seven characters in all means exactly six hexadecimal
        // digits.
        ASSERT_EQ(cor.size(), 7u) << cor;
        EXPECT_EQ(cor[0], '#');
        EXPECT_EQ(cor.find_first_not_of("0123456789abcdef", 1), std::string::npos) << cor;
    }
}

}  // namespace
