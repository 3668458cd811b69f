/*
 * Checks the inline toggles and the clearing of formatting, on marked texts run through check_ops.
 * A toggle looks for its marks just outside or just inside the selection, removes them if found
 * and adds them otherwise, line by line when the selection spans several. The last test calls
 * detecta directly, the step that decides between adding and removing.
 */
#include <gtest/gtest.h>

#include "editor_ops.h"
#include "editor_ops_run.h"

namespace {

using editor_ops::Op;

TEST(EditorToggles, CaretsAndMatchesOutsideOrInside) {
    // A run of three marks is bold and italic together, so Italic takes one from each side and
    // Bold two. Marks of the wrong length do not match: Strike on ~p~ adds its own pair and makes
    // three. Inline code picks a delimiter longer than the runs inside, and pads with spaces when
    // the text begins with a backtick, which would otherwise merge with it.
    const OpCase cases[] = {
        {Op::Bold{}, "pal@avra", "pal**@**avra"},
        {Op::Bold{}, "**@**", "**@**"},
        {Op::Bold{}, "a **{palavra}** b", "a {palavra} b"},
        {Op::Bold{}, "a {**palavra**} b", "a {palavra} b"},
        {Op::Bold{}, "{é}", "**{é}**"},
        {Op::Bold{}, "ção {é} ü", "ção **{é}** ü"},
        {Op::Italic{}, "***{p}***", "**{p}**"},
        {Op::Bold{}, "***{p}***", "*{p}*"},
        {Op::Bold{}, "x __{p}__ y", "x {p} y"},
        {Op::Italic{}, "x _{p}_ y", "x {p} y"},
        {Op::Bold{}, "x _{p}_ y", "x _**{p}**_ y"},
        {Op::Strike{}, "x ~{p}~ y", "x ~~~{p}~~~ y"},
        {Op::Strike{}, "x ~~{p}~~ y", "x {p} y"},
        {Op::Highlight{}, "{p}", "=={p}=="},
        {Op::Comment{}, "x {%%p%%}", "x {p}"},
        {Op::Math{.block = false}, "{x}", "${x}$"},
        {Op::Math{.block = false}, "${x}$ y", "{x} y"},
        {Op::Wikilink{}, "{nota}", "[[{nota}]]"},
        {Op::Wikilink{}, "[[{nota}]] y", "{nota} y"},
        {Op::Wikilink{}, "{[[nota]]}", "{nota}"},
        {Op::InlineCode{}, "{a`b}", "``{a`b}``"},
        {Op::InlineCode{}, "{`a}", "`` {`a} ``"},
        {Op::InlineCode{}, "x `{a}` y", "x {a} y"},
        {Op::Bold{}, "{   }", "! A seleção não tem texto para formatar."},
        {Op::Bold{}, "x\n{---}\ny", "! A seleção não tem texto para formatar."},
    };
    check_ops(cases);
}

TEST(EditorToggles, LinesAndPrefixes) {
    // Marks go after the list, quote or heading prefix and before trailing spaces, since they
    // would not work as markup elsewhere. They come off only if every line with text has them.
    // Code lines are left out, and the selection shrinks to the part that was formatted.
    const OpCase cases[] = {
        // one of three lines bold: the others are wrapped, the bold one stays
        {Op::Bold{}, "{a\n**b**\nc}", "**{a**\n**b**\n**c}**"},
        {Op::Bold{}, "{**a**\n**b**\n**c**}", "{a\nb\nc}"},
        {Op::Bold{}, "{- a\n- b}", "- **{a**\n- **b}**"},
        {Op::Bold{}, "{> # t\n\n1. u }", "> # **{t**\n\n1. **u}** "},
        {Op::Italic{}, "{a\n```\nx}\n```", "*{a}*\n```\nx\n```"},
    };
    check_ops(cases);
}

TEST(EditorClearFormatting, RemovesMarkupButNotLinksAddressesOrCode) {
    // Backticks stay where the bare content could turn into markup, as with `+a` or `a*b`, and go
    // from `codigo`. In "*a _b* c_" the second * closes the first and drops the _ between them, so
    // the last _ finds no partner and both stay.
    const OpCase cases[] = {
        {Op::ClearFormatting{},
         "{**negrito** `codigo` [[a*b*c]] http://x_y_z.com ~~r~~ ==h== %%c%%}",
         "{negrito codigo [[a*b*c]] http://x_y_z.com r h c}"},
        {Op::ClearFormatting{}, "x {`1a` `+a` `-a` `>a` `a*b` `a|b`} y",
         "x {`1a` `+a` `-a` `>a` `a*b` `a|b`} y"},
        {Op::ClearFormatting{}, "{` `}", "{ }"},
        {Op::ClearFormatting{}, "**{palavra}**", "**{palavra}**"},
        {Op::ClearFormatting{}, "{snake_case_name e _x_}", "{snake_case_name e x}"},
        {Op::ClearFormatting{}, "{\\*a\\* [t](u_v_) *b*}", "{\\*a\\* [t](u_v_) b}"},
        {Op::ClearFormatting{}, "{**a *b* c**}\n**d**", "{a b c}\n**d**"},
        {Op::ClearFormatting{}, "- {*a*\n```\n*x*\n```\n*b*}", "- {a\n```\n*x*\n```\nb}"},
        // a closer discards the openers recorded after its own; runs pair by character and length
        {Op::ClearFormatting{}, "{*a _b* c_}", "{a _b c_}"},
        {Op::ClearFormatting{}, "{_a *b _c* _d_ e_}", "{a b _c d e}"},
        {Op::ClearFormatting{}, "{***a* b***}", "{a* b}"},
        {Op::ClearFormatting{}, "{`a ``b`` c` ``d``}", "{`a ``b`` c` d}"},
        {Op::ClearFormatting{}, "@x", "! Selecione o texto para limpar a formatação."},
    };
    check_ops(cases);
}

TEST(EditorToggles, DetectRuns) {
    using editor_ops::Deteccao;
    const auto bold = *editor_ops::marcas_de(Op::Bold{});
    const auto italic = *editor_ops::marcas_de(Op::Italic{});
    // Positions are byte offsets around the selected a. The result says whether the marks lie
    // inside the selection, then how many bytes to take at each end.
    EXPECT_EQ(editor_ops::detecta("***a***", 3, 4, italic), (Deteccao{false, 1, 1}));
    EXPECT_EQ(editor_ops::detecta("***a***", 3, 4, bold), (Deteccao{false, 2, 2}));
    // A run of four is not read as bold, so nothing is detected and a toggle would add marks.
    EXPECT_EQ(editor_ops::detecta("****a****", 4, 5, bold), std::nullopt);
    EXPECT_EQ(editor_ops::detecta("**a**", 0, 5, bold), (Deteccao{true, 2, 2}));
    EXPECT_EQ(editor_ops::detecta("****", 0, 4, bold), std::nullopt);  // 2n must be shorter
    EXPECT_EQ(editor_ops::detecta("**a", 2, 3, bold), std::nullopt);   // ends the text
}

}  // namespace
