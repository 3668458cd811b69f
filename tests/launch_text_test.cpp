// The printable form of paths in messages, the Markdown file test and the read-failure message.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "launch.h"

namespace {

using namespace std::string_literals;

TEST(Visivel, EscapesInvisibleCharactersOnly) {
    // Code points are written with at least four hex digits, so a tab becomes 0009, while U+1BCA0
    // keeps its five. The s suffix on the NUL case matters: built from a plain literal, the string
    // would end at the NUL and be empty. The stray byte E9 is replaced by U+FFFD and not escaped.
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"", ""},
        {"C:\\Diário\\Notas ✓", "C:\\Diário\\Notas ✓"},
        {"a\u200Bb", R"(a\u{200B}b)"},
        {"\t", R"(\u{0009})"},
        {"\0"s, R"(\u{0000})"},
        {"\x7F\u0085\u009F", R"(\u{007F}\u{0085}\u{009F})"},
        {"\u00AD\u061C\u2066\uFEFF", R"(\u{00AD}\u{061C}\u{2066}\u{FEFF})"},
        {"\U0001BCA0\U0001D17A\U000E0001\U000E007F", R"(\u{1BCA0}\u{1D17A}\u{E0001}\u{E007F})"},
        // Neighbours of the refused ranges are shown as they are.
        {"\u00A0\u2065\u2010\uFFFC\U000E0080", "\u00A0\u2065\u2010\uFFFC\U000E0080"},
        {"caf\xE9", "caf\uFFFD"},
    };
    for (const auto& [texto, esperado] : casos) {
        EXPECT_EQ(launch::visivel(texto), esperado) << texto;
    }
}

TEST(EMarkdown, ExtensionMdOrMarkdownInAnyCase) {
    // Only the extension of the last component counts, so pasta.md/nota and a.md.txt are refused.
    // A name such as .md is a dot file without an extension under the std::filesystem rules, with
    // or without a folder before it.
    const std::vector<std::pair<std::string, bool>> casos = {
        {"nota.md", true},        {"Nota.MD", true},        {"x/y.Markdown", true},
        {"a.tar.mArKdOwN", true}, {"/home/ana/.md", false}, {".md", false},
        {"a.mdown", false},       {"a.md.txt", false},      {"nota.", false},
        {"nota", false},          {"pasta.md/nota", false}, {"", false},
    };
    for (const auto& [caminho, esperado] : casos) {
        EXPECT_EQ(launch::e_markdown(caminho), esperado) << caminho;
    }
}

TEST(ErroDeLeitura, WordedByTheKindOfError) {
    using platform::ErrorKind;
    // The raw string holds an escape already written out as visible characters. The messages have
    // to carry it unchanged, without escaping its backslashes again.
    const std::string caminho = R"(C:\a\u{200B}b)";
    // The kind alone picks the wording here, and the system's own text is left out.
    EXPECT_EQ(launch::erro_de_leitura({ErrorKind::NotFound, 2, "No such file"}, caminho),
              R"(Caminho não encontrado: C:\a\u{200B}b)");
    EXPECT_EQ(launch::erro_de_leitura({ErrorKind::Permission, 13, "Permission denied"}, caminho),
              R"(Sem permissão para ler: C:\a\u{200B}b)");
    // For the remaining kind the system's text is appended, as it is the only detail that tells
    // the user what happened.
    EXPECT_EQ(launch::erro_de_leitura({ErrorKind::Other, 5, "Input/output error"}, caminho),
              R"(Não foi possível ler o caminho C:\a\u{200B}b: Input/output error)");
}

}  // namespace
