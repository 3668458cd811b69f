/*
 * Checks the operations that write links, images and inserted or pasted text into Markdown. The
 * test tables pair an operation and a marked text with the outcome it must give; check_ops applies
 * the operation and compares, so caret and selection are tested along with the text. Refusals are
 * expected outcomes too, written as "! " and the message.
 */
#include <gtest/gtest.h>

#include "editor_ops.h"
#include "editor_ops_run.h"

namespace {

using editor_ops::Op;

// Without a text, the selection becomes the link's text: {word} turns into [word](...). With one,
// the selection stays as it is and the link goes in after it.
Op link(std::optional<std::string> text, std::string target) {
    return Op::Link{.text = std::move(text), .target = std::move(target)};
}
Op external(std::optional<std::string> text, std::string url) {
    return Op::ExternalLink{.text = std::move(text), .url = std::move(url)};
}
Op image(std::optional<std::string> alt, std::string target) {
    return Op::Image{.alt = std::move(alt), .target = std::move(target)};
}

const std::string bad_address = "! Endereço inválido: use http://, https:// ou mailto:.";

TEST(EditorLinks, LinksToNotes) {
    // The target is percent-escaped, % included: 50% (a) becomes 50%25%20%28a%29, since a bare
    // space or parenthesis could end it early. Selected text may already be Markdown, so \[c\] is
    // kept, while a lone backslash at its end is doubled or it would escape the closing bracket.
    const OpCase cases[] = {
        {link(std::nullopt, "minha nota"), "a {word} b", "a [word](minha%20nota)@ b"},
        {link(std::nullopt, ""), "@", "[@]()"},
        {link(std::nullopt, "  "), "a {word}", "a [{word}]()"},
        {link("texto", "n"), "a {word} b", "a {word}[texto](n) b"},
        {link("texto", ""), "a {word} b", "a {word}[texto]() b"},
        {link("a [b] \\c", "n"), "@", "[a \\[b\\] \\\\c](n)@"},
        {link(std::nullopt, "n"), "{a [b] \\[c\\] d\\}", "[a \\[b\\] \\[c\\] d\\\\](n)@"},
        {link(std::nullopt, "50% (a)\\b#x"), "{t}", "[t](50%25%20%28a%29%5Cb#x)@"},
        {link(std::nullopt, "a\nb"), "{t}", "! O destino não pode ter quebra de linha."},
        {link("a\nb", "n"), "@", "! A descrição do link precisa caber em uma linha."},
        // every kind of white space is escaped, so the vault's link reading takes the target
        {link("t", "a\tb\u00a0c\u3000d"), "@", "[t](a%09b%C2%A0c%E3%80%80d)@"},
    };
    check_ops(cases);
}

TEST(EditorLinks, AddressesAndImages) {
    // An address is trimmed, its scheme may be in capitals, and something must follow the scheme.
    // Escapes it already has stay: %20x(y) becomes %20x%28y%29, not %2520x.
    const OpCase cases[] = {
        {external(std::nullopt, "http://a b"), "@", bad_address},
        {external(std::nullopt, "mailto:"), "@", bad_address},
        {external(std::nullopt, "ftp://x"), "@", bad_address},
        {external(std::nullopt, " HTTPS://X.COM "), "@", "[HTTPS://X.COM](HTTPS://X.COM)@"},
        {external(std::nullopt, "mailto:a@b.c"), "{mail}", "[mail](mailto:a@b.c)@"},
        {external("t", "https://a.b/%20x(y)"), "@", "[t](https://a.b/%20x%28y%29)@"},
        {external("t", "https://a.b"), "{w}", "{w}[t](https://a.b)"},
        {image(std::nullopt, ""), "@", "! Informe o endereço ou o arquivo da imagem."},
        {image(std::nullopt, "a\rb"), "@", "! O destino não pode ter quebra de linha."},
        {image("i", "https://x/a%20b.png"), "@", "![i](https://x/a%20b.png)@"},
        {image(std::nullopt, "pasta/a%.png"), "{alt}", "![alt](pasta/a%25.png)@"},
    };
    check_ops(cases);
}

TEST(EditorLinks, InACellTheLinkCarriesNoPipeOrLineBreak) {
    // The pipe's own escape must not be escaped again: a%|b gives a%25%7Cb, where a second pass
    // would turn %7C into %257C.
    const OpCase cases[] = {
        // the pipe of the text is escaped for the cell, then the backslash for the link text;
        // the target's pipe is escaped once
        {link("a|b", "x|y"), "| c@ | d |\n| - | - |", "| c[a\\\\|b](x%7Cy)@ | d |\n| - | - |"},
        {link(std::nullopt, "a%|b"), "| {c} | d |\n| - | - |", "| [c](a%25%7Cb)@ | d |\n| - | - |"},
        {external("t", " https://x/a|b"), "| c@ | d |\n| - | - |",
         "| c[t](https://x/a%7Cb)@ | d |\n| - | - |"},
        {Op::InsertText{.text = "p|q"}, "| c@ | d |\n| - | - |", "| cp\\|q@ | d |\n| - | - |"},
    };
    check_ops(cases);
}

TEST(EditorLinks, PastedAndInsertedText) {
    // Paste turns CRLF and a lone CR into one LF and drops U+FEFF, the bell and U+0085, but keeps
    // the tab. The direction override U+202E survives a paste, while InsertText removes it.
    const OpCase cases[] = {
        {Op::Paste{.text = "a\r\nb\rc\ufeffd\a\te\u0085"}, "@", "a\nb\ncd\te@"},
        {Op::Paste{.text = "x\u202ey"}, "@", "x\u202ey@"},
        {Op::InsertText{.text = "x\u202ey\u2066"}, "@", "xy@"},
    };
    check_ops(cases);
    EXPECT_TRUE(editor_ops::is_external_url("https://x"));
    EXPECT_FALSE(editor_ops::is_external_url("https://x\u0085y"));
    EXPECT_FALSE(editor_ops::is_external_url("https://"));
    // CR and LF each become a space here, so a CRLF leaves two.
    EXPECT_EQ(editor_ops::escapa_na_celula("a\r\nb|c"), "a  b%7Cc");
    EXPECT_EQ(editor_ops::esc_selecao("\\"), "\\\\");
}

}  // namespace
