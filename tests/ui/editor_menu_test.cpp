// The editor's context menu: its lines and the rules that disable them, its keys, and its
// drawing with the pointer (placement, submenus and their close timer, dismissal).
#include "editor_menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/core/layout.h"
#include "gui/harness.h"
#include "theme.h"

namespace editor_menu {
namespace {

using editor_ops::Op;
using icons::Icon;

// Every context in these tests passes false as the last argument of editor_ops::context, so only
// the text, the selection and the read-only flag vary here. Offsets a and b count bytes of the
// text; a == b is a caret with no selection.
editor_ops::Context contexto(std::string_view text, std::size_t a, std::size_t b,
                             bool read_only = false) {
    return editor_ops::context(text, a, b, read_only, false);
}

// A line as the tables below write it.
struct Esperada {
    // An empty label is what marks a separator in the tables, so a real line must have a label or
    // confere would expect a separator in its place.
    std::string_view rotulo;
    std::string_view atalho;
    Icon icone;
    // A line that acts fills acao and leaves submenu empty; a header passes std::nullopt here and
    // names its submenu in the next field.
    std::optional<Acao> acao;
    std::optional<Submenu> submenu;
};
// Value-initialised, so its label is empty; confere looks at nothing else in it.
const Esperada SEPARADOR{};

// ASSERT_EQ leaves only this helper when the sizes differ, which keeps the loop from indexing past
// the shorter list; the calling test then goes on with its next check. The enabled state and the
// reason of ordinary lines are not compared, so a disabled line with the right label passes here.
// Those states have tests of their own below.
void confere(const std::vector<Linha>& linhas, const std::vector<Esperada>& esperadas) {
    ASSERT_EQ(linhas.size(), esperadas.size());
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        const Esperada& e = esperadas[i];
        const Linha& l = linhas[i];
        if (e.rotulo.empty()) {
            // A separator is known by its state alone. The message is the index, since there is no
            // label to name it by.
            EXPECT_EQ(l.estado, EstadoLinha::Separador) << i;
            continue;
        }
        // The index names the line here because the label itself is in question; the checks after
        // it can use the expected label.
        EXPECT_EQ(l.rotulo, e.rotulo) << i;
        EXPECT_EQ(l.atalho, e.atalho) << e.rotulo;
        EXPECT_EQ(l.icone, e.icone) << e.rotulo;
        EXPECT_EQ(l.acao, e.acao) << e.rotulo;
        EXPECT_EQ(l.submenu, e.submenu) << e.rotulo;
    }
}

Acao dialogo(Dialogo d) {
    return Acao::Dialogo{d};
}
// Kinds without a level of their own, such as a quote, are expected with level 1; the headings
// pass theirs.
Acao bloco(editor_ops::BlockKind kind, std::uint8_t level = 1) {
    return Op(Op::SetBlock{kind, level});
}

// The first line break is at byte 14 and the whole text is 29 bytes. Bytes 0 to 8 are "Primeira",
// and 3 to 20 crosses the break; the tests below pick their selections from these numbers.
const std::string TEXTO = "Primeira linha\nsegunda linha\n";

TEST(EditorMenuLines, MainMenu) {
    // The selected text goes to principal_linhas as a separate argument, so it has to agree with
    // the range: bytes 0 to 8 are "Primeira", the same text that Cortar and Copiar must carry in
    // their actions.
    const auto c = contexto(TEXTO, 0, 8);
    // The order matters beyond this test, because later ones address lines by index: 2 and 6 are
    // separators, 3 to 5 the headers, 8 "Copiar" and 11 "Selecionar tudo". Adding or moving a line
    // means updating those numbers and ALTURA as well.
    confere(principal_linhas(c, "Primeira"),
            {
                {"Adicionar link", "", Icon::Link, dialogo(Dialogo::Link)},
                {"Adicionar link externo", "", Icon::LinkOut, dialogo(Dialogo::LinkExterno)},
                SEPARADOR,
                {"Formatar", "", Icon::Bold, std::nullopt, Submenu::Formatar},
                {"Parágrafo", "", Icon::Heading, std::nullopt, Submenu::Paragrafo},
                {"Inserir", "", Icon::Plus, std::nullopt, Submenu::Inserir},
                SEPARADOR,
                {"Cortar", "Ctrl+X", Icon::Scissors, Acao::Cortar{"Primeira"}},
                {"Copiar", "Ctrl+C", Icon::Copy, Acao::Copiar{"Primeira"}},
                {"Colar", "Ctrl+V", Icon::Clipboard, Acao::Colar{ModoColar::Normal}},
                {"Colar como texto simples", "", Icon::ClipboardText,
                 Acao::Colar{ModoColar::TextoSimples}},
                {"Selecionar tudo", "Ctrl+A", Icon::SelectAll, Acao::SelecionarTudo{}},
            });
}

TEST(EditorMenuLines, Submenus) {
    using editor_ops::BlockKind;
    const auto c = contexto(TEXTO, 0, 8);
    // "Equação" is expected as Math{false} because this selection stays on one line; a selection
    // with a line break gives Math{true}.
    confere(submenu_linhas(Submenu::Formatar, c),
            {
                {"Negrito", "Ctrl+B", Icon::Bold, Op(Op::Bold{})},
                {"Itálico", "Ctrl+I", Icon::Italic, Op(Op::Italic{})},
                {"Riscado", "", Icon::Strike, Op(Op::Strike{})},
                {"Realce", "", Icon::Marker, Op(Op::Highlight{})},
                SEPARADOR,
                {"Código", "", Icon::Code, Op(Op::InlineCode{})},
                {"Equação", "", Icon::Sigma, Op(Op::Math{false})},
                {"Comentário", "Ctrl+/", Icon::Comment, Op(Op::Comment{})},
                SEPARADOR,
                {"Limpar formatação", "", Icon::Eraser, Op(Op::ClearFormatting{})},
            });
    confere(submenu_linhas(Submenu::Paragrafo, c),
            {
                {"Texto normal", "", Icon::Lines, bloco(BlockKind::Paragraph)},
                SEPARADOR,
                {"Título 1", "", Icon::Heading, bloco(BlockKind::Heading, 1)},
                {"Título 2", "", Icon::Heading, bloco(BlockKind::Heading, 2)},
                {"Título 3", "", Icon::Heading, bloco(BlockKind::Heading, 3)},
                {"Título 4", "", Icon::Heading, bloco(BlockKind::Heading, 4)},
                {"Título 5", "", Icon::Heading, bloco(BlockKind::Heading, 5)},
                {"Título 6", "", Icon::Heading, bloco(BlockKind::Heading, 6)},
                SEPARADOR,
                {"Citação", "", Icon::Quote, bloco(BlockKind::Quote)},
                {"Bloco de código", "", Icon::CodeBlock, bloco(BlockKind::CodeBlock)},
            });
    // Lines that need more input from the user give a dialog action, while the others give an
    // operation directly. The quote and code block lines carry the same operations as in the
    // Paragrafo submenu.
    confere(submenu_linhas(Submenu::Inserir, c),
            {
                {"Link", "", Icon::Link, dialogo(Dialogo::Link)},
                {"Link externo", "", Icon::LinkOut, dialogo(Dialogo::LinkExterno)},
                {"Imagem", "", Icon::Image, dialogo(Dialogo::Imagem)},
                SEPARADOR,
                {"Tabela", "", Icon::Table, dialogo(Dialogo::Tabela)},
                {"Emoji", "", Icon::Smiley, dialogo(Dialogo::Emoji)},
                SEPARADOR,
                {"Lista ordenada", "", Icon::NumberedList, Op(Op::OrderedList{})},
                {"Lista não ordenada", "", Icon::BulletList, Op(Op::BulletList{})},
                {"Checklist", "Ctrl+L", Icon::CheckSquare, Op(Op::TaskList{})},
                SEPARADOR,
                {"Citação", "", Icon::Quote, bloco(BlockKind::Quote)},
                {"Bloco de código", "", Icon::CodeBlock, bloco(BlockKind::CodeBlock)},
                {"Equação em bloco", "", Icon::Sigma, Op(Op::Math{true})},
                {"Linha horizontal", "", Icon::Rule, Op(Op::Rule{})},
            });
}

TEST(EditorMenuLines, IconNumbersAreTheSetsOwn) {
    // The built-in set numbers its icons; the menu's are these.
    const std::pair<Icon, int> numeros[] = {
        {Icon::Link, 63},         {Icon::LinkOut, 42},     {Icon::Bold, 52},
        {Icon::Heading, 59},      {Icon::Plus, 29},        {Icon::Scissors, 68},
        {Icon::Copy, 10},         {Icon::Clipboard, 69},   {Icon::ClipboardText, 70},
        {Icon::SelectAll, 71},    {Icon::Italic, 53},      {Icon::Strike, 54},
        {Icon::Marker, 55},       {Icon::Code, 26},        {Icon::Sigma, 56},
        {Icon::Comment, 57},      {Icon::Eraser, 58},      {Icon::Lines, 36},
        {Icon::Quote, 60},        {Icon::CodeBlock, 61},   {Icon::Image, 64},
        {Icon::Table, 65},        {Icon::Smiley, 67},      {Icon::NumberedList, 62},
        {Icon::BulletList, 40},   {Icon::CheckSquare, 38}, {Icon::Rule, 66},
        {Icon::ChevronRight, 19},
    };
    // The cast reads the enumerator's own value, so inserting or reordering icons in a way that
    // shifts the values fails here.
    for (const auto& [icone, numero] : numeros) EXPECT_EQ(static_cast<int>(icone), numero);
}

// Returns a reference into the given vector, so a result taken from a temporary list has to be
// used or copied within the same expression. With equal labels the first one wins.
const Linha& por_rotulo(const std::vector<Linha>& linhas, std::string_view rotulo) {
    for (const Linha& l : linhas) {
        if (l.rotulo == rotulo) return l;
    }
    // There is no line to refer to when the label is missing. Throwing ends the test as a failure
    // that carries the label, where a made-up line would give misleading mismatches.
    throw std::out_of_range(std::string(rotulo));
}

TEST(EditorMenuLines, DisabledLinesCarryTheirReasons) {
    // A caret at byte 3 of a text that isn't empty: nothing to copy or cut, yet something to
    // select.
    const auto vazio = contexto(TEXTO, 3, 3);
    const std::vector<Linha> sem_selecao = principal_linhas(vazio, "");
    EXPECT_EQ(por_rotulo(sem_selecao, "Copiar").estado, EstadoLinha::Desabilitada);
    EXPECT_EQ(por_rotulo(sem_selecao, "Copiar").motivo, "Selecione o texto para copiar.");
    EXPECT_EQ(por_rotulo(sem_selecao, "Cortar").estado, EstadoLinha::Desabilitada);
    // The reason is read from the operation's own rule rather than spelled out, so the menu has to
    // pass it on unchanged. Copying has its reason written out above.
    EXPECT_EQ(por_rotulo(sem_selecao, "Cortar").motivo, editor_ops::enabled(Op::Cut{}, vazio));
    EXPECT_TRUE(por_rotulo(sem_selecao, "Selecionar tudo").habilitada());

    // With no text at all, even selecting everything is refused, and the reason differs from that
    // of a missing selection.
    const std::vector<Linha> nota_vazia = principal_linhas(contexto("", 0, 0), "");
    EXPECT_EQ(por_rotulo(nota_vazia, "Selecionar tudo").motivo, "O documento está vazio.");
    EXPECT_FALSE(por_rotulo(nota_vazia, "Selecionar tudo").habilitada());

    // Every line's state is what the operation's own rule says.
    for (const Linha& l : submenu_linhas(Submenu::Formatar, vazio)) {
        // Has to come before the next line, which dereferences the action; a separator has none.
        if (l.estado == EstadoLinha::Separador) continue;
        // std::get throws if the action is not an operation. That holds for every line of
        // Formatar, but this loop would not work as it stands for Inserir, which has dialog lines.
        // The result is a refusal: empty means that the operation is allowed.
        const auto recusa = editor_ops::enabled(std::get<Op>(*l.acao), vazio);
        EXPECT_EQ(l.habilitada(), !recusa) << l.rotulo;
        if (recusa) {
            EXPECT_EQ(l.motivo, *recusa) << l.rotulo;
        }
    }
}

TEST(EditorMenuLines, ReadOnlyOffersCopyAndSelectAllOnly) {
    const auto c = contexto(TEXTO, 0, 8, true);
    const std::vector<Linha> linhas = principal_linhas(c, "Primeira");
    for (const Linha& l : linhas) {
        // Headers are passed over because they stay enabled in a read-only note; they are checked
        // at the end of the test.
        if (l.estado == EstadoLinha::Separador || l.submenu) continue;
        const bool leitura = l.rotulo == "Copiar" || l.rotulo == "Selecionar tudo";
        EXPECT_EQ(l.habilitada(), leitura) << l.rotulo;
        if (!leitura) {
            EXPECT_EQ(l.motivo, "Somente leitura: o texto não pode ser alterado.");
        }
    }
    // Each action in the three submenus would change the text, so no exception like copying is
    // needed and every line that isn't a separator must give the read-only reason.
    for (Submenu s : {Submenu::Formatar, Submenu::Paragrafo, Submenu::Inserir}) {
        for (const Linha& l : submenu_linhas(s, c)) {
            if (l.estado == EstadoLinha::Separador) continue;
            EXPECT_EQ(l.motivo, "Somente leitura: o texto não pode ser alterado.") << l.rotulo;
        }
    }
    // Headers are never disabled, even when their whole submenu is.
    EXPECT_TRUE(linhas[3].habilitada());
    EXPECT_TRUE(linhas[4].habilitada());
    EXPECT_TRUE(linhas[5].habilitada());
}

TEST(EditorMenuLines, EquationIsABlockWhenTheSelectionHoldsALineBreak) {
    // The lambda returns the line by value. The list is a temporary that dies with the return
    // expression, so handing on the reference from por_rotulo would leave it dangling.
    const auto linha_de_equacao = [](std::size_t a, std::size_t b) {
        return por_rotulo(submenu_linhas(Submenu::Formatar, contexto(TEXTO, a, b)), "Equação");
    };
    EXPECT_EQ(linha_de_equacao(0, 8).acao, Acao(Op(Op::Math{false})));
    // Bytes 3 to 20 include the line break at byte 14, so the same menu line now asks for the
    // block form.
    EXPECT_EQ(linha_de_equacao(3, 20).acao, Acao(Op(Op::Math{true})));
    // The line in Inserir asks for the block form whatever the selection is; here the selection
    // holds no line break.
    EXPECT_EQ(
        por_rotulo(submenu_linhas(Submenu::Inserir, contexto(TEXTO, 0, 8)), "Equação em bloco")
            .acao,
        Acao(Op(Op::Math{true})));
}

TEST(EditorMenuLines, NavigableLinesAndEnabledActions) {
    const auto c = contexto(TEXTO, 3, 3);
    const std::vector<Linha> linhas = principal_linhas(c, "");
    for (std::size_t i : navegaveis(linhas)) {
        // navegaveis gives indexes into the list, not lines. A header qualifies through its
        // submenu, although it has no action of its own.
        EXPECT_TRUE(linhas[i].habilitada() || linhas[i].submenu) << i;
        EXPECT_NE(linhas[i].estado, EstadoLinha::Separador);
    }
    EXPECT_EQ(acao_habilitada(linhas, true, 11), Acao(Acao::SelecionarTudo{}));
    // The same index gave an action just above, so the flag alone withholds it.
    EXPECT_FALSE(acao_habilitada(linhas, false, 11));
    EXPECT_FALSE(acao_habilitada(linhas, true, 8));   // "Copiar" without a selection
    EXPECT_FALSE(acao_habilitada(linhas, true, 3));   // a header has no action
    EXPECT_FALSE(acao_habilitada(linhas, true, 40));  // outside the list
    // Having no highlight at all is accepted as input and gives no action, like an index outside
    // the list.
    EXPECT_FALSE(acao_habilitada(linhas, true, std::nullopt));
}

TEST(EditorMenuSaida, Numbers) {
    // Saida continues the numbering of the actions: operations start at 0, the last kind of action
    // is 27, and the two outcomes without an action follow as 28 and 29. Adding an operation or a
    // kind of action shifts the numbers after it.
    EXPECT_EQ(Saida(Acao(Op(Op::Bold{}))).numero(), 0u);
    EXPECT_EQ(Saida(Acao(Acao::Dialogo{Dialogo::Emoji})).numero(), 27u);
    EXPECT_EQ(Saida(Saida::Nada{}).numero(), 28u);
    EXPECT_EQ(Saida(Saida::Fechou{}).numero(), 29u);
    // A default-built Saida means that nothing happened, which is also where Desenho starts before
    // its first frame.
    EXPECT_TRUE(Saida().is<Saida::Nada>());
}

// [SECTION] Keys

struct Teclas {
    // A caret without a selection, so "Cortar" and "Copiar" are disabled and the arrows have lines
    // to skip. A test that needs a selection replaces this member.
    editor_ops::Context c = contexto(TEXTO, 3, 3);
    MenuAberto menu = MenuAberto::em({300, 150});

    // tecla changes the menu in place and returns what the key led to, so presses in a row build
    // on each other. The selected text stays empty even in a test that sets a selection in c.
    Saida aperta(Codigo codigo) { return tecla(menu, c, "", codigo); }
};

TEST(EditorMenuKeys, UpAndDownFromNothingHighlighted) {
    Teclas t;
    t.aperta(Codigo::Cima);
    // With nothing highlighted, Up enters the list from its end, and 11 is the last line that can
    // be reached.
    EXPECT_EQ(t.menu.destaque, 11u);  // "Selecionar tudo"
    Teclas d;
    d.aperta(Codigo::Baixo);
    const std::vector<Linha> linhas = principal_linhas(d.c, "");
    ASSERT_TRUE(d.menu.destaque);
    // Down enters from the front. The expected index is computed, since which line comes first
    // depends on the rules for the link lines at a bare caret.
    EXPECT_EQ(*d.menu.destaque, navegaveis(linhas).front());
    EXPECT_TRUE(linhas[*d.menu.destaque].habilitada());
}

TEST(EditorMenuKeys, ArrowsSkipSeparatorsAndDisabledLinesButStopOnHeaders) {
    Teclas t;
    const std::vector<Linha> linhas = principal_linhas(t.c, "");
    std::vector<std::size_t> visitadas;
    // Twelve presses are enough to go round: of the 12 lines, 2 are separators and 2 are disabled
    // without a selection, so at most 8 can be visited. This also keeps the index nav.size() used
    // below within the visited list.
    for (int i = 0; i < 12; ++i) {
        t.aperta(Codigo::Baixo);
        visitadas.push_back(*t.menu.destaque);
    }
    for (std::size_t i : visitadas) EXPECT_TRUE(linhas[i].navegavel()) << i;
    EXPECT_NE(std::ranges::find(visitadas, 3u), visitadas.end());
    EXPECT_NE(std::ranges::find(visitadas, 4u), visitadas.end());
    EXPECT_NE(std::ranges::find(visitadas, 5u), visitadas.end());
    EXPECT_EQ(std::ranges::find(visitadas, 8u), visitadas.end());  // "Copiar", disabled
    EXPECT_EQ(std::ranges::find(visitadas, 2u), visitadas.end());  // a separator
    // Round the ends: the last navigable line then the first.
    const std::vector<std::size_t> nav = navegaveis(linhas);
    // The first press lands on the first navigable line, so press number nav.size() lands on the
    // last one and the press after it wraps.
    EXPECT_EQ(visitadas[nav.size() - 1], nav.back());
    EXPECT_EQ(visitadas[nav.size()], nav.front());
}

TEST(EditorMenuKeys, EscapeInAKeyboardSubmenuClosesOnlyIt) {
    Teclas t;
    t.menu.destaque = 3;
    // Right on a header opens its submenu and moves the keyboard into it. The menu stays open, so
    // the outcome is Nada.
    EXPECT_TRUE(t.aperta(Codigo::Direita).is<Saida::Nada>());
    ASSERT_TRUE(t.menu.submenu);
    EXPECT_EQ(t.menu.submenu->submenu, Submenu::Formatar);
    EXPECT_TRUE(t.menu.teclado_no_submenu);
    // At a bare caret every formatting line might be refused, and then nothing in the submenu can
    // be highlighted. The expectation covers both cases instead of fixing an index.
    EXPECT_EQ(t.menu.destaque_sub,
              navegaveis(submenu_linhas(Submenu::Formatar, t.c)).empty()
                  ? std::nullopt
                  : std::optional(navegaveis(submenu_linhas(Submenu::Formatar, t.c)).front()));
    EXPECT_TRUE(t.aperta(Codigo::Escape).is<Saida::Nada>());
    EXPECT_FALSE(t.menu.submenu);
    // The main highlight is kept while the submenu is open, so the user is back on the header; the
    // next Escape then closes the whole menu.
    EXPECT_EQ(t.menu.destaque, 3u);
    EXPECT_TRUE(t.aperta(Codigo::Escape).is<Saida::Fechou>());
}

TEST(EditorMenuKeys, EscapeWithAHoveredSubmenuClosesTheMenu) {
    Teclas t;
    t.menu.destaque = 5;
    t.menu.submenu = SubmenuAberto{Submenu::Inserir, 5};
    EXPECT_TRUE(t.aperta(Codigo::Escape).is<Saida::Fechou>());
}

TEST(EditorMenuKeys, EnterOnAHeaderOpensItThenEnterActs) {
    Teclas t;
    // With "Primeira" selected, "Negrito" is enabled and becomes the first highlighted line of the
    // submenu.
    t.c = contexto(TEXTO, 0, 8);
    t.menu.destaque = 3;
    EXPECT_TRUE(t.aperta(Codigo::Enter).is<Saida::Nada>());
    EXPECT_EQ(t.menu.destaque_sub, 0u);  // "Negrito"
    // tecla reports the action without closing anything: the submenu is still open afterwards,
    // which is why Left has something to close next.
    EXPECT_EQ(t.aperta(Codigo::Enter), Saida(Acao(Op(Op::Bold{}))));
    // Left closes the submenu; Down in the main list closes one opened again.
    t.aperta(Codigo::Esquerda);
    EXPECT_FALSE(t.menu.submenu);
    t.aperta(Codigo::Direita);
    ASSERT_TRUE(t.menu.submenu);
    // Clearing the flag imitates a submenu opened by the pointer. Down then belongs to the main
    // list: it closes the submenu and moves the highlight from 3 to 4.
    t.menu.teclado_no_submenu = false;
    t.aperta(Codigo::Baixo);
    EXPECT_FALSE(t.menu.submenu);
    EXPECT_EQ(t.menu.destaque, 4u);
}

TEST(EditorMenuKeys, KeyboardFlagWithoutASubmenuGoesToTheMainList) {
    Teclas t;
    t.menu.teclado_no_submenu = true;
    t.aperta(Codigo::Cima);
    EXPECT_FALSE(t.menu.teclado_no_submenu);
    EXPECT_EQ(t.menu.destaque, 11u);
}

TEST(EditorMenuKeys, EnterOnADisabledLineDoesNothing) {
    Teclas t;
    t.menu.destaque = 8;  // "Copiar" without a selection
    EXPECT_TRUE(t.aperta(Codigo::Enter).is<Saida::Nada>());
}

// Runs consome_teclas inside a frame, where the queued events are available, and then checks in
// the same frame that no key, text or clipboard event is left for a widget behind the menu.
std::vector<Codigo> consome(gui::testing::Harness& h) {
    std::vector<Codigo> codigos;
    h.frame([&](gui::Context& ctx) {
        codigos = consome_teclas(ctx);
        std::size_t sobra = 0;
        ctx.input().events.for_each([&](gui::EventRef, const gui::Event& e) {
            if (std::holds_alternative<gui::event::Key>(e) ||
                std::holds_alternative<gui::event::Text>(e) ||
                std::holds_alternative<gui::event::Paste>(e) ||
                std::holds_alternative<gui::event::Copy>(e) ||
                std::holds_alternative<gui::event::Cut>(e)) {
                ++sobra;
            }
        });
        EXPECT_EQ(sobra, 0u);
    });
    return codigos;
}

TEST(EditorMenuKeys, CodesComeGroupedAndEverythingTypedIsTaken) {
    gui::testing::Harness h;
    h.key(gui::Key::ArrowDown);
    h.key(gui::Key::ArrowDown);
    h.key(gui::Key::ArrowUp);
    // Repeated presses are counted, not merged: two Downs give two codes.
    EXPECT_EQ(consome(h), (std::vector{Codigo::Baixo, Codigo::Baixo, Codigo::Cima}));
    h.key(gui::Key::ArrowUp);
    h.key(gui::Key::ArrowDown);
    // Pressed Up then Down but returned Down then Up, so the codes follow a fixed order of keys
    // and not the order of the presses.
    EXPECT_EQ(consome(h), (std::vector{Codigo::Baixo, Codigo::Cima}));
    h.key(gui::Key::Escape);
    h.key(gui::Key::Enter);
    h.key(gui::Key::ArrowLeft);
    h.key(gui::Key::ArrowRight);
    EXPECT_EQ(consome(h),
              (std::vector{Codigo::Direita, Codigo::Esquerda, Codigo::Enter, Codigo::Escape}));
    // Presses with a modifier, letters, Backspace and clipboard events only vanish.
    h.key(gui::Key::ArrowDown, gui::SHIFT_KEY);
    h.key(gui::Key::A);
    h.text("a");
    h.key(gui::Key::Backspace);
    h.key(gui::Key::V, gui::CTRL_KEY);
    h.shell.push(gui::event::Paste{"colado"});
    h.shell.push(gui::event::Copy{});
    h.shell.push(gui::event::Cut{});
    EXPECT_TRUE(consome(h).empty());
}

// [SECTION] Drawing

struct Desenho {
    explicit Desenho(gui::Vec2 tela = {1024, 800}) : h(tela) {}
    gui::testing::Harness h;
    theme::Palette palette = theme::palette(true, 210);
    // Unlike Teclas, this starts with a selection, so "Cortar", "Copiar" and the formatting lines
    // can act.
    editor_ops::Context c = contexto(TEXTO, 0, 8);
    MenuAberto menu = MenuAberto::em({300, 150});
    Saida saida;

    // Draws one frame and returns its outcome. The area covers the window from its origin, so
    // positions in the menu and in the window are the same. Pointer events queued on h take effect
    // only at the next call.
    Saida quadro() {
        h.frame([&](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("janela"),
                           {.position = {0, 0}, .size = ctx.screen().size()}, [&](gui::Ui& ui) {
                               saida = desenhar(ui, palette, menu, c, "Primeira", ctx.time());
                           });
        });
        return saida;
    }
    // The rectangle of line `i` of the main popup as drawn.
    gui::Rect linha(std::size_t i) const {
        const std::vector<Linha> linhas = principal_linhas(c, "Primeira");
        float y = menu.ret_principal->min.y + 4;
        for (std::size_t k = 0; k < i; ++k) {
            y += linhas[k].estado == EstadoLinha::Separador ? 9 : 28;
        }
        return gui::Rect::from_size({menu.ret_principal->min.x + 4, y}, {244, 28});
    }
};

// Margins of 4 above and below, ten lines and two separators: 8 + 280 + 18 = 306.
constexpr float ALTURA = 8 + 10 * 28 + 2 * 9;

TEST(EditorMenuDrawing, PlacedFromThePointInsideTheWindow) {
    struct Caso {
        gui::Vec2 tela;
        gui::Vec2 ponto;
        gui::Vec2 canto;
    };
    // From x = 900 the 252 wide popup would end at 1152, past 1024, so it moves to 648. From y =
    // 700 it would end at 1006, past 800, so it moves up to 394. When neither side has room, the
    // corner is held at 0.
    const Caso casos[] = {
        {{1024, 800}, {300, 150}, {300, 150}},
        {{1024, 800}, {900, 150}, {900 - 252, 150}},     // near the right edge: to the left
        {{1024, 800}, {300, 700}, {300, 700 - ALTURA}},  // near the bottom: above
        {{200, 250}, {100, 100}, {0, 0}},                // a window smaller than the menu
    };
    for (const Caso& caso : casos) {
        Desenho d(caso.tela);
        d.menu = MenuAberto::em(caso.ponto);
        d.quadro();
        ASSERT_TRUE(d.menu.ret_principal);
        EXPECT_EQ(*d.menu.ret_principal, gui::Rect::from_size(caso.canto, {252, ALTURA}))
            << caso.ponto.x << "," << caso.ponto.y;
        // Drawing clears the flag, after which a press outside counts as a dismissal.
        EXPECT_FALSE(d.menu.primeiro_quadro);
    }
}

TEST(EditorMenuDrawing, HoveringAHeaderOpensItsSubmenuBeside) {
    Desenho d;
    // This frame sets ret_principal, without which d.linha could not tell where to point.
    d.quadro();
    d.h.move(d.linha(3).center());
    d.quadro();
    ASSERT_TRUE(d.menu.submenu);
    EXPECT_EQ(d.menu.submenu->submenu, Submenu::Formatar);
    EXPECT_FALSE(d.menu.teclado_no_submenu);
    EXPECT_EQ(d.menu.destaque, 3u);
    ASSERT_TRUE(d.menu.ret_submenu);
    // The submenu overlaps the header's right end by 4, so the pointer crosses no gap on its way.
    // Here the header ends at 548 and the submenu starts at 544, level with the header's top.
    EXPECT_EQ(d.menu.ret_submenu->min, (gui::Vec2{d.linha(3).max.x - 4, d.linha(3).min.y}));
    EXPECT_EQ(d.menu.ret_cabecalho, d.linha(3));
    // Another header replaces it.
    d.h.move(d.linha(5).center());
    // Moving to another header swaps the submenu within one frame, without waiting for the close
    // timer.
    d.quadro();
    EXPECT_EQ(d.menu.submenu->submenu, Submenu::Inserir);
}

TEST(EditorMenuDrawing, ADiagonalMoveWithinTheDelayKeepsTheSubmenu) {
    Desenho d;
    d.quadro();
    d.h.move(d.linha(5).center());  // "Inserir"
    d.quadro();
    ASSERT_TRUE(d.menu.submenu);
    d.h.move(d.linha(8).center());  // across "Copiar" on the way
    d.quadro();
    // Leaving the header for an ordinary line only sets a deadline; the submenu stays until it
    // passes.
    EXPECT_TRUE(d.menu.prazo);
    d.h.advance(0.2);
    // Reaching the submenu in time cancels the deadline, so it can't close later under the
    // pointer.
    d.h.move(d.menu.ret_submenu->center());
    d.quadro();
    EXPECT_TRUE(d.menu.submenu);
    EXPECT_FALSE(d.menu.prazo);

    d.h.move(d.linha(9).center());
    d.quadro();
    d.h.advance(0.31);
    // The deadline is looked at only while drawing, so time passing is not enough and another
    // frame is needed. 0.31 outlasts the delay, while the 0.2 above did not.
    d.quadro();
    EXPECT_FALSE(d.menu.submenu);
    EXPECT_FALSE(d.menu.ret_submenu);
}

TEST(EditorMenuDrawing, ClicksOnLinesAndPressesOutside) {
    Desenho d;
    // Pressed before the menu was ever drawn, so the press arrives in its first frame and is
    // ignored. The same point closes the menu at the end of the test.
    d.h.press({900, 700});  // the press that opened it is not a dismissal
    EXPECT_TRUE(d.quadro().is<Saida::Nada>());
    d.h.release({900, 700});
    d.quadro();
    d.h.click(d.linha(2).center());  // a separator
    EXPECT_TRUE(d.quadro().is<Saida::Nada>());
    d.c = contexto(TEXTO, 3, 3);
    // The context is passed in for each frame, so this one already draws "Copiar" as disabled
    // before the click.
    d.quadro();
    d.h.click(d.linha(8).center());  // "Copiar", disabled without a selection
    EXPECT_TRUE(d.quadro().is<Saida::Nada>());
    d.h.click({900, 700});
    EXPECT_TRUE(d.quadro().is<Saida::Fechou>());
}

TEST(EditorMenuDrawing, AClickedLineGivesItsAction) {
    Desenho d;
    d.quadro();
    d.h.click(d.linha(11).center());
    EXPECT_EQ(d.quadro(), Saida(Acao(Acao::SelecionarTudo{})));
    // In the submenu, opened by a click on its header.
    Desenho s;
    s.quadro();
    // A click on a header opens its submenu and hands it the keyboard, whereas hovering leaves the
    // keyboard in the main list.
    s.h.click(s.linha(3).center());
    s.quadro();
    EXPECT_TRUE(s.menu.teclado_no_submenu);
    // The first submenu line, worked out from the drawn rectangle with the same margin and line
    // size as in the main popup.
    const gui::Rect negrito =
        gui::Rect::from_size(s.menu.ret_submenu->min + gui::Vec2{4, 4}, {244, 28});
    s.h.click(negrito.center());
    EXPECT_EQ(s.quadro(), Saida(Acao(Op(Op::Bold{}))));
}

TEST(EditorMenuDrawing, SubmenuNearTheCornerStaysInside) {
    Desenho d;
    d.menu = MenuAberto::em({612, 384});
    d.menu.destaque = 5;
    d.menu.submenu = SubmenuAberto{Submenu::Inserir, 5};
    d.h.move({10, 10});
    // An empty frame takes in the pointer move before the menu is first drawn.
    d.h.frame([](gui::Context&) {});
    d.quadro();
    const gui::Rect tela{{0, 0}, {1024, 800}};
    ASSERT_TRUE(d.menu.ret_submenu);
    // A rectangle equals its intersection with the window only when it lies wholly inside.
    EXPECT_EQ(d.menu.ret_submenu->intersect(tela), *d.menu.ret_submenu);
    EXPECT_EQ(d.menu.ret_principal->intersect(tela), *d.menu.ret_principal);
}

TEST(EditorMenuContext, KeptWhileTextSelectionAndFlagsStay) {
    CacheContexto cache;
    // The second argument stands for the text's version. The result is a reference into the cache,
    // so it is compared before the next call can replace it.
    const auto& um = cache.de(TEXTO, 7, 0, 3, false, false);
    EXPECT_EQ(um, editor_ops::context(TEXTO, 0, 3, false, false));
    cache.de(TEXTO, 7, 0, 3, false, false);
    EXPECT_EQ(cache.calculos(), 1u);
    // Each of these calls changes one thing from the call before: the selection's end, a flag,
    // then the version number. With the first calculation that makes 4. The last call recalculates
    // for an unchanged text, so a new number alone is enough.
    cache.de(TEXTO, 7, 0, 4, false, false);
    cache.de(TEXTO, 7, 0, 4, true, false);
    cache.de(TEXTO, 8, 0, 4, true, false);
    EXPECT_EQ(cache.calculos(), 4u);
}

}  // namespace
}  // namespace editor_menu
