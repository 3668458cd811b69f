// The file menu and the formatting toolbar: the menu's groups and size, the buttons' table, their
// enabling and menu rows; then in the centre pane of an App: the file menu's placement, closing
// and choices, and the toolbar's state, clicks, menus and its one context per change.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app.h"
#include "app_fixture.h"
#include "app_note_body.h"
#include "app_tree_panel.h"
#include "gui/widgets/popup.h"
#include "launch.h"
#include "ui_chrome.h"

namespace {

using app::Cmd;
using app::FileView;
using ui_chrome::MenuDaBarra;
using Op = editor_ops::Op;

// [SECTION] The file menu's groups

std::vector<std::vector<std::string_view>> rotulos(bool nota, bool barra) {
    // The groups come from a temporary that is gone when this returns, while the views in the
    // result stay in use. The labels must therefore live in storage that outlasts the groups, as
    // string literals do.
    std::vector<std::vector<std::string_view>> grupos;
    for (const ui_chrome::GrupoArquivo& g : ui_chrome::grupos_do_menu_arquivo(nota, barra)) {
        grupos.emplace_back();
        for (const ui_chrome::ItemArquivo& item : g) grupos.back().push_back(item.rotulo);
    }
    return grupos;
}

// The heights follow from the counts: 28 points for an entry, 9 for a separator between groups and
// 8 of padding. A note gives 16 * 28 + 5 * 9 + 8 = 501, another file 8 * 28 + 3 * 9 + 8 = 259. An
// entry added to either menu changes its list and its height here, and also the entry numbers that
// later tests pass to file_line.
TEST(FileMenu, ANoteHasSixteenEntriesInSixGroupsAnyOtherFileEightInFour) {
    using G = std::vector<std::vector<std::string_view>>;
    EXPECT_EQ(rotulos(true, true),
              (G{{"Abrir ou fechar ao lado", "Alternar modo código-fonte",
                  "Ocultar barra de ferramentas", "Abrir grafo local"},
                 {"Renomear...", "Mover arquivo para...", "Duplicar", "Favoritar ou desfavoritar",
                  "Adicionar propriedade", "Inserir modelo"},
                 {"Procurar no arquivo...", "Substituir no arquivo..."},
                 {"Copiar caminho"},
                 {"Mostrar na árvore", "Mostrar no gerenciador de arquivos"},
                 {"Excluir arquivo"}}));
    EXPECT_EQ(rotulos(false, true),
              (G{{"Renomear...", "Mover arquivo para...", "Duplicar", "Favoritar ou desfavoritar"},
                 {"Copiar caminho"},
                 {"Mostrar na árvore", "Mostrar no gerenciador de arquivos"},
                 {"Excluir arquivo"}}));
    // Group 0, entry 2 is the toolbar switch. Its label depends on the second argument, whether
    // the toolbar shows now, and names what choosing it would do.
    EXPECT_EQ(rotulos(true, false)[0][2], "Mostrar barra de ferramentas");
    EXPECT_FLOAT_EQ(
        ui_chrome::altura_do_menu_arquivo(ui_chrome::grupos_do_menu_arquivo(true, true)), 501);
    EXPECT_FLOAT_EQ(
        ui_chrome::altura_do_menu_arquivo(ui_chrome::grupos_do_menu_arquivo(false, true)), 259);
}

// The commands are gathered across the groups into one flat list, so this pins their order as well
// as the pairing of label and command. The danger flag is compared both ways: a deletion without
// it fails, and so does any other entry that has it.
TEST(FileMenu, OnlyDeletingIsDangerousAndEveryEntryHasItsCommand) {
    const auto grupos = ui_chrome::grupos_do_menu_arquivo(true, true);
    std::vector<Cmd> cmds;
    for (const auto& g : grupos) {
        for (const auto& item : g) {
            cmds.push_back(item.cmd);
            EXPECT_EQ(item.perigo, item.cmd == Cmd::DeleteFile) << item.rotulo;
        }
    }
    EXPECT_EQ(cmds,
              (std::vector<Cmd>{Cmd::ToggleSideNote, Cmd::ToggleSource, Cmd::ToggleToolbar,
                                Cmd::LocalGraph, Cmd::RenameFile, Cmd::MoveFile, Cmd::DuplicateFile,
                                Cmd::BookmarkFile, Cmd::AddProperty, Cmd::InsertTemplate, Cmd::Find,
                                Cmd::FindReplace, Cmd::CopyPath, Cmd::RevealInTree,
                                Cmd::ShowInFileManager, Cmd::DeleteFile}));
    EXPECT_EQ(grupos.back().size(), 1u) << "alone at the bottom";
}

// [SECTION] The toolbar's buttons

const std::string_view SO_LEITURA = "Somente leitura: o texto não pode ser alterado.";

// An editable paragraph with the cursor at offset 0 and nothing selected, in which no toolbar
// button is disabled. The first flag is the read-only one, as the read-only context in a test
// below shows by setting it.
editor_ops::Context livre() {
    return editor_ops::context("um parágrafo\n", 0, 0, false, false);
}

// Later tests address buttons by their index in this table: 0 bold, 3 headings, 8 link, 9 image,
// 11 table, 13 emoji. A button moved or inserted has to be followed there too, and in the rows
// expected of the overflow menu.
TEST(Toolbar, FourteenButtonsInTheirOrderWithTheirIcons) {
    const auto botoes = ui_chrome::botoes_da_barra();
    const std::vector<std::pair<std::string_view, icons::Icon>> esperados = {
        {"Negrito (Ctrl+B)", icons::Icon::Bold},
        {"Itálico (Ctrl+I)", icons::Icon::Italic},
        {"Tachado", icons::Icon::Strike},
        {"Títulos", icons::Icon::Heading},
        {"Lista", icons::Icon::BulletList},
        {"Lista numerada", icons::Icon::NumberedList},
        {"Lista de tarefas (Ctrl+L)", icons::Icon::CheckSquare},
        {"Citação", icons::Icon::Quote},
        {"Link (Ctrl+K)", icons::Icon::Link},
        {"Imagem", icons::Icon::Image},
        {"Bloco de código", icons::Icon::CodeBlock},
        {"Tabela", icons::Icon::Table},
        {"Linha horizontal", icons::Icon::Rule},
        {"Emoji", icons::Icon::Smiley},
    };
    // A fatal check, because the loop below indexes the expected list by the toolbar's size and
    // would run past its end if the toolbar had grown.
    ASSERT_EQ(botoes.size(), esperados.size());
    for (std::size_t i = 0; i < botoes.size(); ++i) {
        EXPECT_EQ(botoes[i].dica, esperados[i].first) << i;
        EXPECT_EQ(botoes[i].icon, esperados[i].second) << i;
    }
    // Pins the numeric values of the first and last icons, so renumbering either one fails here
    // even when the names still match.
    EXPECT_EQ(static_cast<int>(icons::Icon::Bold), 52);
    EXPECT_EQ(static_cast<int>(icons::Icon::Smiley), 67);
}

// A button gives either an operation that the editor applies directly or a request for one of its
// dialogs. The headings button gives nullopt, since its click opens a menu and the level is known
// once a row is chosen.
TEST(Toolbar, GesturesGiveTheirActionsAndTheHeadingsNone) {
    using editor_menu::Acao;
    using editor_menu::Dialogo;
    const auto botoes = ui_chrome::botoes_da_barra();
    const std::vector<std::optional<Acao>> esperadas = {
        Acao(Op::Bold{}),
        Acao(Op::Italic{}),
        Acao(Op::Strike{}),
        std::nullopt,
        Acao(Op::BulletList{}),
        Acao(Op::OrderedList{}),
        Acao(Op::TaskList{}),
        Acao(Op::SetBlock{.kind = editor_ops::BlockKind::Quote}),
        Acao(Acao::Dialogo{Dialogo::Link}),
        Acao(Acao::Dialogo{Dialogo::Imagem}),
        Acao(Op::SetBlock{.kind = editor_ops::BlockKind::CodeBlock}),
        Acao(Acao::Dialogo{Dialogo::Tabela}),
        Acao(Op::Rule{}),
        Acao(Acao::Dialogo{Dialogo::Emoji}),
    };
    for (std::size_t i = 0; i < botoes.size(); ++i) {
        EXPECT_EQ(ui_chrome::acao_do_gesto(botoes[i].gesto), esperadas[i]) << i;
    }
}

// The buttons' state holds one of two things: a refusal text, which becomes the reason of all the
// buttons alike, or an editor context, from which each button is judged by itself. A status of
// nullopt means enabled.
TEST(Toolbar, ARefusalDisablesEveryButtonAndTheContextDecidesOtherwise) {
    const auto botoes = ui_chrome::botoes_da_barra();
    const ui_chrome::EstadoDosBotoes recusa = ui_chrome::BARRA_LENDO;
    const ui_chrome::EstadoDosBotoes so_leitura = editor_ops::context("", 0, 0, true, false);
    for (const ui_chrome::Botao& b : botoes) {
        EXPECT_EQ(ui_chrome::status(b, recusa), ui_chrome::BARRA_LENDO) << b.rotulo;
        EXPECT_EQ(ui_chrome::status(b, so_leitura), SO_LEITURA) << b.rotulo;
        EXPECT_EQ(ui_chrome::status(b, livre()), std::nullopt) << b.rotulo;
    }
    // Inside a fenced block the dialogs and the headings answer for their operations.
    const std::string codigo = "```\ncódigo\n```\n";
    // Counted in bytes, offset 5 falls after the three backticks, the line break and the "c", so
    // the cursor is inside the block and not in the middle of the two-byte "ó".
    const ui_chrome::EstadoDosBotoes no_codigo = editor_ops::context(codigo, 5, 5, false, false);
    const auto& c = std::get<editor_ops::Context>(no_codigo);
    // The expected value is whatever editor_ops::enabled answers for the matching operation, not a
    // fixed text. The toolbar and the editor's own rules thus cannot drift apart, and rewording a
    // reason does not break the test.
    EXPECT_EQ(ui_chrome::status(botoes[3], no_codigo),
              editor_ops::enabled(Op::SetBlock{.kind = editor_ops::BlockKind::Heading}, c));
    EXPECT_EQ(ui_chrome::status(botoes[8], no_codigo), editor_ops::enabled(Op::Link{}, c));
    EXPECT_EQ(ui_chrome::status(botoes[11], no_codigo),
              editor_ops::enabled(Op::InsertTable{.rows = 2, .cols = 2}, c));
    EXPECT_EQ(ui_chrome::status(botoes[13], no_codigo), editor_ops::enabled(Op::InsertEmoji{}, c));
}

// An enabled button shows its tooltip unchanged. A disabled one gets " · " and the reason
// appended, so the shortcut stays readable.
TEST(Toolbar, ADisabledButtonsTooltipEndsInItsReason) {
    const auto botoes = ui_chrome::botoes_da_barra();
    EXPECT_EQ(ui_chrome::dica_do_botao(botoes[0], std::nullopt), "Negrito (Ctrl+B)");
    EXPECT_EQ(ui_chrome::dica_do_botao(botoes[0], SO_LEITURA),
              "Negrito (Ctrl+B) · Somente leitura: o texto não pode ser alterado.");
}

// `visiveis` is the number of buttons drawn in the bar itself, so the overflow menu begins with
// the button at that index. The state defaults to the editable paragraph, as the labels are all
// that is wanted here.
std::vector<std::string> rotulos_do_menu(MenuDaBarra menu, std::size_t visiveis,
                                         const ui_chrome::EstadoDosBotoes& estado = livre()) {
    std::vector<std::string> rotulos;
    const auto botoes = ui_chrome::botoes_da_barra();
    for (const ui_chrome::ItemBarra& item :
         ui_chrome::itens_do_menu(botoes, menu, visiveis, estado))
        rotulos.push_back(item.rotulo);
    return rotulos;
}

// The first argument is the number of slots that fit, the second the number of buttons. When not
// all fit, the overflow button takes one slot itself: 13 slots for 14 buttons show 12 and hide 2.
// One slot holds just the overflow button, and with none even that is left out.
TEST(Toolbar, TheSlotsShowAllOrLeaveTheLastToTheOverflowWhichListsTheHidden) {
    using V = ui_chrome::VagasDaBarra;
    EXPECT_EQ(ui_chrome::dividir_vagas(14, 14), (V{14, false}));
    EXPECT_EQ(ui_chrome::dividir_vagas(20, 14), (V{14, false}));
    EXPECT_EQ(ui_chrome::dividir_vagas(13, 14), (V{12, true}));
    EXPECT_EQ(ui_chrome::dividir_vagas(3, 14), (V{2, true}));
    EXPECT_EQ(ui_chrome::dividir_vagas(1, 14), (V{0, true}));
    EXPECT_EQ(ui_chrome::dividir_vagas(0, 14), (V{0, false}));

    EXPECT_EQ(rotulos_do_menu(MenuDaBarra::Mais, 12),
              (std::vector<std::string>{"Linha horizontal", "Emoji"}));
    // Two visible buttons leave twelve hidden, but the headings button unfolds into its six
    // levels, which gives 11 + 6 = 17 rows. Other tests rely on that count for the menu's height
    // and for the position of its last row. Rows carry the plain label, without the shortcut that
    // the tooltip shows.
    EXPECT_EQ(rotulos_do_menu(MenuDaBarra::Mais, 2),
              (std::vector<std::string>{"Tachado", "Título 1", "Título 2", "Título 3", "Título 4",
                                        "Título 5", "Título 6", "Lista", "Lista numerada",
                                        "Lista de tarefas", "Citação", "Link", "Imagem",
                                        "Bloco de código", "Tabela", "Linha horizontal", "Emoji"}));
    EXPECT_EQ(rotulos_do_menu(MenuDaBarra::Titulos, 14),
              (std::vector<std::string>{"Título 1", "Título 2", "Título 3", "Título 4", "Título 5",
                                        "Título 6"}));
}

// A refusal is copied into the rows as their reason, so the menu can still be opened and explain
// itself. The headings button yields six rows, levels 1 to 6 from top to bottom, while an ordinary
// button such as the image one yields a single row with its own label.
TEST(Toolbar, HeadingRowsCarryTheirLevelsAndEveryRowItsReason) {
    const auto botoes = ui_chrome::botoes_da_barra();
    const auto linhas = ui_chrome::itens_do_botao(botoes[3], ui_chrome::BARRA_COM_DIALOGO);
    ASSERT_EQ(linhas.size(), 6u);
    for (std::uint8_t nivel = 1; nivel <= 6; ++nivel) {
        const ui_chrome::ItemBarra& linha = linhas[nivel - 1];
        EXPECT_EQ(linha.acao, editor_menu::Acao(Op::SetBlock{.kind = editor_ops::BlockKind::Heading,
                                                             .level = nivel}));
        EXPECT_EQ(linha.icon, icons::Icon::Heading);
        EXPECT_EQ(linha.motivo, ui_chrome::BARRA_COM_DIALOGO);
    }
    const auto imagem = ui_chrome::itens_do_botao(botoes[9], livre());
    ASSERT_EQ(imagem.size(), 1u);
    EXPECT_EQ(imagem[0].rotulo, "Imagem");
    EXPECT_EQ(imagem[0].motivo, std::nullopt);
}

// [SECTION] In the centre pane

class Barra : public AppFixture {
protected:
    // Starts the app on a small vault with two tabs, the note in front. The tab ids 3 and 4 are
    // fixed because the tests pass them to contexto_barra and body_id. A test that wants another
    // area or window size from the first frame sets it before calling this.
    app::App& ready(std::string_view texto = "# Início\n\nUm parágrafo de texto.\n") {
        put("Inicio.md", texto);
        put("Outra.md", "outra nota\n");
        put("Pasta/Funda/Nota.md", "funda\n");
        put("Quadro.canvas", "{}");
        app::App& a = start_in_vault();
        a.tabs = {app::Tab{.view = FileView{"Inicio.md"}, .id = 3},
                  app::Tab{.view = FileView{"Outra.md"}, .id = 4}};
        a.active = 0;
        pane();
        pane();
        return a;
    }
    // One frame of the centre pane alone, so that what it queued stays; `depois` runs after it
    // in the frame.
    void pane(const std::function<void(gui::Context&)>& depois = {}) {
        // Only the pane is drawn and run_actions is not called, so queued actions stay in
        // a.actions for the test to inspect. They also have no effect until a test runs them
        // itself.
        runner.frame([&](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("barra-test"),
                           {.position = {0, 0}, .size = ctx.screen().size()}, [&](gui::Ui& ui) {
                               if (desenho) {
                                   desenho(ui);
                               } else {
                                   app->ui_center(ui, area);
                               }
                           });
            // Called after the area has been drawn but inside the same frame, so it sees the input
            // as the pane left it, with the events that a menu took already gone.
            if (depois) depois(ctx);
        });
    }
    void move(gui::Vec2 p) {
        shell.push(gui::event::PointerMoved{p});
        pane();
    }
    // Pressed in one frame and released in the next.
    void click(gui::Vec2 p) {
        // The pointer gets a frame of its own first, so the widget under it has been drawn and
        // hovered before the press arrives. That frame also draws any change the test has just
        // made to the tabs or the area.
        move(p);
        shell.push(gui::event::PointerButton{p, gui::PointerButton::Primary, true, {}});
        pane();
        shell.push(gui::event::PointerButton{p, gui::PointerButton::Primary, false, {}});
        pane();
    }
    // Pressed and released within one frame.
    void quick_click(gui::Vec2 p) {
        // Both button events land in one frame. This is the hard case for a popup that closes on a
        // press outside it: the press that opens the menu must not also count as one that closes
        // it.
        move(p);
        shell.push(gui::event::PointerButton{p, gui::PointerButton::Primary, true, {}});
        shell.push(gui::event::PointerButton{p, gui::PointerButton::Primary, false, {}});
        pane();
    }
    // Escape in one frame; whether it was left for what is drawn after the pane.
    bool escape_reaches_below() {
        shell.push(gui::event::Key{gui::Key::Escape, true, false, {}});
        bool left = false;
        pane([&](gui::Context& ctx) { left = ctx.input().events.key_pressed(gui::Key::Escape); });
        return left;
    }
    // A separate frame that carries out what the earlier ones queued. Tests that check an effect,
    // not just the request, call this after the click.
    void run_actions() {
        runner.frame([&](gui::Context& ctx) { app->run_actions(ctx); });
    }
    // The body's id includes the editor's rebuild counter, so it is worked out anew at the call
    // and not kept. It needs the note to be loaded in the session.
    bool body_focused() const {
        return context.has_focus(
            ui_note::body_id(3, "Inicio.md", app->session->note->editor.rebuilds));
    }
    bool file_menu_open() { return gui::is_popup_open(context, ui_chrome::ID_MENU_DO_ARQUIVO); }
    // A toolbar state missing from memory reads as no menu. A test that must tell a removed state
    // from a closed menu has to look in the memory itself.
    MenuDaBarra toolbar_menu() {
        const auto* estado =
            context.find_memory<ui_chrome::EstadoBarra>(ui_chrome::ID_ESTADO_BARRA);
        return estado ? estado->menu : MenuDaBarra::Nenhum;
    }
    // The middle of the file menu's line `i` (separators counted) below a button at the right
    // edge of the area, the menu `altura` high.
    gui::Vec2 file_line(std::size_t entry, bool nota = true) const {
        // The button ends at CY + 13 = 31; then come a gap of 4 to the menu and 4 of padding
        // inside it. From there an entry adds 28 and a new group 9. Entry 4, the first of a note's
        // second group, starts at 39 + 4 * 28 + 9 = 160, so its middle is at 174. This holds while
        // the menu opens downwards and is not scrolled.
        float y = 31 + 4 + 4;
        std::size_t seen = 0;
        for (const auto& g : ui_chrome::grupos_do_menu_arquivo(nota, true)) {
            if (seen > 0) y += 9;
            for (std::size_t i = 0; i < g.size(); ++i, ++seen) {
                if (seen == entry) return {area.max.x - 28 - 150, y + 14};
                y += 28;
            }
        }
        return {};
    }
    // The toolbar starts 76 points after the area's left edge, with a button every 28 points and
    // its middle 13 into the slot. Button 3 is thus at x = 173. The index is that of the button
    // table as long as the button is not folded into the overflow.
    gui::Vec2 button(std::size_t k) const { return {area.min.x + 76 + 28 * float(k) + 13, CY}; }

    gui::Rect area{{0, 0}, {800, 600}};
    std::function<void(gui::Ui&)> desenho;  // in place of the centre pane
    static constexpr float CY = 18;
    // Fixed for an area 800 points wide. Tests that make the area narrower must not use it.
    static constexpr gui::Vec2 MAIS_OPCOES{800 - 26, CY};
};

// The menu spans x from 488 to 788 and starts 4 points under the button. file_line works out its
// click points from this same geometry, so a change here moves those too.
TEST_F(Barra, TheFileMenuOpensDownwardsWithItsRightEdgeOnTheButtons) {
    ready();
    click(MAIS_OPCOES);
    ASSERT_TRUE(file_menu_open());
    const auto rect = context.area_rect(ui_chrome::ID_MENU_DO_ARQUIVO);
    ASSERT_TRUE(rect);
    EXPECT_FLOAT_EQ(rect->max.x, 800 - 26 + 14) << "the button's right edge";
    EXPECT_FLOAT_EQ(rect->min.y, CY + 13 + 4);
    EXPECT_FLOAT_EQ(rect->width(), 300);
    EXPECT_FLOAT_EQ(rect->height(), 501);
}

// The full menu needs 501 points and the window has 400, so it is cut to 400 - 8 = 392. From its
// usual place at y = 35 it would still end at 427, which is why it moves up.
TEST_F(Barra, OnAShortWindowTheMenuIsCappedAndItsListScrollsToTheLastEntry) {
    shell.apply(gui::command::SetInnerSize{{800, 400}});
    area = {{0, 0}, {800, 400}};
    app::App& a = ready();
    click(MAIS_OPCOES);
    const auto rect = context.area_rect(ui_chrome::ID_MENU_DO_ARQUIVO);
    ASSERT_TRUE(rect);
    EXPECT_FLOAT_EQ(rect->height(), 392);
    EXPECT_FLOAT_EQ(rect->min.y, 0) << "flipped above the anchor, then kept on the screen";
    const gui::Vec2 dentro = rect->center();
    move(dentro);
    // The rows take 493 points and 384 of them show, so 109 are hidden. A scroll of 2000 is far
    // more than that and must stop at the end of the list. The sixty frames then advance the clock
    // by one second in all, enough for a scroll that is spread over time.
    shell.push(gui::event::Scroll{{0, -2000}});
    for (int i = 0; i < 60; ++i) {
        pane();
        shell.set_time(shell.now() + 1.0 / 60);
    }
    // The list ends 4 points above the menu's bottom: 384 points of it show.
    click({dentro.x, rect->max.y - 4 - 14});
    EXPECT_EQ(commands(), (std::vector<Cmd>{Cmd::DeleteFile}));
    EXPECT_FALSE(file_menu_open());
    EXPECT_EQ(a.actions.size(), 1u);
}

TEST_F(Barra, APressOutsideClosesTheFileMenuAndReachesNothingUnderIt) {
    app::App& a = ready();
    // Gives the tab a page to go back to, so the back arrow is enabled. Without it the empty queue
    // below would prove nothing about the press having been held back.
    a.tabs.edit(0).back = {app::NewTabPage{}};
    click(MAIS_OPCOES);
    ASSERT_TRUE(file_menu_open());
    click({27, CY});  // the back arrow
    EXPECT_FALSE(file_menu_open());
    EXPECT_TRUE(a.actions.empty()) << "the arrow did not see the press";
    click({27, CY});
    EXPECT_EQ(commands(), (std::vector<Cmd>{Cmd::Back})) << "once closed it works again";
}

TEST_F(Barra, EscapeClosesTheFileMenuAndIsTakenFromWhatLiesBelow) {
    ready();
    click(MAIS_OPCOES);
    EXPECT_FALSE(escape_reaches_below());
    EXPECT_FALSE(file_menu_open());
    EXPECT_TRUE(escape_reaches_below()) << "with the menu closed Escape goes on";
}

TEST_F(Barra, ASecondPressOnTheButtonClosesTheFileMenu) {
    app::App& a = ready();
    click(MAIS_OPCOES);
    click(MAIS_OPCOES);
    EXPECT_FALSE(file_menu_open());
    // After the toggle with separate press and release comes the one-frame click. The two extra
    // frames check that the menu is not closed later by the press that opened it.
    quick_click(MAIS_OPCOES);
    EXPECT_TRUE(file_menu_open()) << "a press and release in one frame open it";
    pane();
    pane();
    EXPECT_TRUE(file_menu_open()) << "and it stays open";
    EXPECT_TRUE(a.actions.empty());
}

// The actions are queued but not run, so the toolbar is not hidden and the file is not deleted
// between rounds, and the menu keeps the same entries for the whole loop. The queue is cleared
// each time so that exactly one action can be expected.
TEST_F(Barra, EveryEntryButRenamingQueuesItsCommand) {
    app::App& a = ready();
    const auto grupos = ui_chrome::grupos_do_menu_arquivo(true, true);
    std::size_t entrada = 0;
    for (const auto& g : grupos) {
        for (const auto& item : g) {
            a.actions.clear();
            click(MAIS_OPCOES);
            click(file_line(entrada++));
            EXPECT_FALSE(file_menu_open()) << item.rotulo;
            ASSERT_EQ(a.actions.size(), 1u) << item.rotulo;
            // Renaming is the exception: it queues an action of its own that carries the file's
            // path, in place of a plain command.
            if (item.cmd == Cmd::RenameFile) {
                const auto* r = std::get_if<app::acoes::StartRename>(&a.actions[0]);
                ASSERT_TRUE(r);
                EXPECT_EQ(r->path, "Inicio.md");
            } else {
                EXPECT_EQ(commands(), (std::vector<Cmd>{item.cmd})) << item.rotulo;
            }
        }
    }
}

// The tree must be made visible before a name can be edited in it. The test starts from the worst
// case, with the side panel closed, showing the search, and the file two folders deep, and expects
// both folders to be expanded. The text offered for editing is the name without its extension.
TEST_F(Barra, RenamingAFileInACollapsedFolderOpensTheTreeThereAndStartsTheRename) {
    app::App& a = ready();
    a.tabs.edit(0).view = FileView{"Pasta/Funda/Nota.md"};
    a.left_open = false;
    a.left_view = app::LeftPanel::Search;
    pane();
    click(MAIS_OPCOES);
    // Entry 4 is the renaming one, the first after the four of group 0.
    click(file_line(4));
    run_actions();
    EXPECT_TRUE(a.left_open);
    EXPECT_EQ(a.left_view, app::LeftPanel::Files);
    EXPECT_TRUE(a.session->tree->expanded.contains("Pasta"));
    EXPECT_TRUE(a.session->tree->expanded.contains("Pasta/Funda"));
    ASSERT_TRUE(a.session->tree->rename);
    EXPECT_EQ(a.session->tree->rename->path, "Pasta/Funda/Nota.md");
    EXPECT_EQ(a.session->tree->rename->text, "Nota");
}

TEST_F(Barra, TheToolbarEntrySwitchesTheToolbarAndTheMenuShowsTheOtherLabel) {
    app::App& a = ready();
    click(MAIS_OPCOES);
    click(file_line(2));
    run_actions();
    EXPECT_FALSE(a.config.settings.show_toolbar);
    EXPECT_EQ(rotulos(true, a.config.settings.show_toolbar)[0][2], "Mostrar barra de ferramentas");
}

// The menu does not filter by plugin: the entry stays and its command is queued as usual. The
// refusal comes when the action runs, as a toast, and the tab count shows that no graph was
// opened.
TEST_F(Barra, ASwitchedOffGraphKeepsItsEntryWhoseChoiceIsRefused) {
    app::App& a = ready();
    a.config.settings.plugins_off = {"graph"};
    click(MAIS_OPCOES);
    click(file_line(3));
    EXPECT_EQ(commands(), (std::vector<Cmd>{Cmd::LocalGraph}));
    const std::size_t abas = a.tabs.size();
    run_actions();
    EXPECT_TRUE(has_toast("Esse recurso está desligado em Configurações → Plugins nativos."));
    EXPECT_EQ(a.tabs.size(), abas) << "opens nothing";
}

TEST_F(Barra, OtherFilesListTheirFourGroups) {
    app::App& a = ready();
    // No extra frame is needed here, because the click begins with one that moves the pointer and
    // draws the canvas file's header. Its menu starts with renaming, so that is entry 0 and not 4.
    a.tabs.edit(0).view = FileView{"Quadro.canvas"};
    click(MAIS_OPCOES);
    const auto rect = context.area_rect(ui_chrome::ID_MENU_DO_ARQUIVO);
    ASSERT_TRUE(rect);
    EXPECT_FLOAT_EQ(rect->height(), 259);
    click(file_line(0, false));
    ASSERT_EQ(a.actions.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<app::acoes::StartRename>(a.actions[0]));
}

// [SECTION] The toolbar in the header

TEST_F(Barra, TheStateSaysWhyTheToolbarCannotAct) {
    app::App& a = ready();
    // contexto_barra needs the frame's context, so it is called inside a frame and its answer
    // carried out of it.
    auto estado = [&] {
        ui_chrome::EstadoDosBotoes e;
        runner.frame([&](gui::Context& ctx) { e = a.contexto_barra(ctx, 3, "Inicio.md", false); });
        return e;
    };
    EXPECT_TRUE(std::holds_alternative<editor_ops::Context>(estado()));
    a.tabs.edit(0).reading = true;
    EXPECT_EQ(estado(), ui_chrome::EstadoDosBotoes(ui_chrome::BARRA_LENDO));
    // Reading mode is still on here, so this shows the order of the reasons: an open dialog is
    // reported before the reading mode.
    a.set_modal(app::modais::Help{});
    EXPECT_EQ(estado(), ui_chrome::EstadoDosBotoes(ui_chrome::BARRA_COM_DIALOGO)) << "wins";
    a.modal.reset();
    a.tabs.edit(0).reading = false;
    a.session->note->editor.menu = editor_menu::MenuAberto::em({100, 100});
    EXPECT_EQ(estado(), ui_chrome::EstadoDosBotoes(ui_chrome::BARRA_COM_MENU));
    a.session->note->editor.menu.reset();
    EXPECT_TRUE(std::holds_alternative<editor_ops::Context>(estado())) << "the menu closed";
    ui_chrome::EstadoDosBotoes outra;
    // Same path but tab id 4, while the loaded buffer belongs to tab 3. The path alone is not
    // enough to match, and the toolbar reports that it is still loading instead of acting on the
    // wrong tab's text.
    runner.frame([&](gui::Context& ctx) { outra = a.contexto_barra(ctx, 4, "Inicio.md", false); });
    EXPECT_EQ(outra, ui_chrome::EstadoDosBotoes(ui_chrome::BARRA_CARREGANDO))
        << "the buffer belongs to another tab";
}

TEST_F(Barra, ANoteThatIsNotUtf8DisablesEveryButtonAsReadOnly) {
    // The bytes ff and fe cannot occur in UTF-8. The space after them also ends the hexadecimal
    // escape, which would otherwise take in any hex digits that followed.
    app::App& a = ready("texto \xff\xfe quebrado\n");
    ui_chrome::EstadoDosBotoes e;
    runner.frame([&](gui::Context& ctx) { e = a.contexto_barra(ctx, 3, "Inicio.md", false); });
    for (const ui_chrome::Botao& b : ui_chrome::botoes_da_barra()) {
        EXPECT_EQ(ui_chrome::status(b, e), SO_LEITURA) << b.rotulo;
    }
}

// The request carries all that the editor needs to act later: the action, the target it was meant
// for, and the selection, here empty at the start of a freshly opened note. The click moves the
// pointer off the text, so the focus has to go back to the body for typing to continue.
TEST_F(Barra, AClickOnAnEnabledButtonQueuesOneEditorActionAndAsksForTheFocus) {
    app::App& a = ready();
    click(button(0));
    ASSERT_EQ(a.actions.size(), 1u);
    const auto* pedido = std::get_if<app::acoes::Editor>(&a.actions[0]);
    ASSERT_TRUE(pedido);
    EXPECT_EQ(pedido->pedido.acao, editor_menu::Acao(Op::Bold{}));
    EXPECT_EQ(pedido->pedido.alvo, a.alvo_de(3, "Inicio.md", false));
    EXPECT_EQ(pedido->pedido.selection, (std::pair<std::size_t, std::size_t>{0, 0}));
    EXPECT_TRUE(body_focused()) << "the body took the focus the toolbar asked for";

    a.actions.clear();
    click(button(8));
    ASSERT_EQ(a.actions.size(), 1u);
    EXPECT_EQ(std::get<app::acoes::Editor>(a.actions[0]).pedido.acao,
              editor_menu::Acao(editor_menu::Acao::Dialogo{editor_menu::Dialogo::Link}))
        << "the insert dialog is asked of the editor, as its menu does";
}

// The toasts are checked too: a disabled button explains itself in its tooltip, so clicking it
// must not raise a message as a refused target does.
TEST_F(Barra, ADisabledButtonQueuesNothing) {
    app::App& a = ready("texto \xff\xfe quebrado\n");
    click(button(0));
    EXPECT_TRUE(a.actions.empty());
    EXPECT_TRUE(a.toasts.empty());
}

// Unlike the other buttons, this one reacts while disabled, so that its rows can show the reason.
// The menu's left edge is on the button's, at 76 + 3 * 28 = 160, and its height is six rows and 8
// of padding, 176. A click on a disabled row neither queues anything nor closes the menu.
TEST_F(Barra, TheDisabledHeadingsButtonStillOpensItsMenuOfDisabledRows) {
    app::App& a = ready("texto \xff\xfe quebrado\n");
    click(button(3));
    EXPECT_EQ(toolbar_menu(), MenuDaBarra::Titulos);
    const auto rect = context.area_rect(gui::Id::make("barra-formatacao-menu"));
    ASSERT_TRUE(rect);
    EXPECT_FLOAT_EQ(rect->min.x, 76 + 84);
    EXPECT_FLOAT_EQ(rect->height(), 6 * 28 + 8);
    click({rect->min.x + 100, rect->min.y + 4 + 14});
    EXPECT_TRUE(a.actions.empty()) << "its rows ignore clicks";
    EXPECT_EQ(toolbar_menu(), MenuDaBarra::Titulos);
}

TEST_F(Barra, AChosenHeadingQueuesItsLevelAndClosesTheMenu) {
    app::App& a = ready();
    click(button(3));
    const auto rect = context.area_rect(gui::Id::make("barra-formatacao-menu"));
    ASSERT_TRUE(rect);
    // The middle of the second row: 4 of padding, one row of 28 and half a row. It must therefore
    // give level 2.
    click({rect->min.x + 100, rect->min.y + 4 + 28 + 14});
    ASSERT_EQ(a.actions.size(), 1u);
    EXPECT_EQ(std::get<app::acoes::Editor>(a.actions[0]).pedido.acao,
              editor_menu::Acao(Op::SetBlock{.kind = editor_ops::BlockKind::Heading, .level = 2}));
    EXPECT_EQ(toolbar_menu(), MenuDaBarra::Nenhum);
}

TEST_F(Barra, ARefusedTargetIsAToastAndQueuesNothing) {
    app::App& a = ready();
    // The toolbar still stands for the note whose buffer the editor holds, but the active tab
    // shows a canvas by the time of the click: the target refuses.
    a.tabs.edit(1).view = FileView{"Quadro.canvas"};
    a.active = 1;
    // Draws the toolbar alone, still bound to tab 3 and its note, since the centre pane would
    // follow the active tab. The left edge of 76 and the fourteen slots keep the button positions
    // that button() expects.
    desenho = [&](gui::Ui& ui) {
        a.ui_barra_formatacao(ui, ui_chrome::botoes_da_barra(), {14, false}, 76, CY, 3, "Inicio.md",
                              false);
    };
    click(button(0));
    EXPECT_TRUE(a.actions.empty());
    EXPECT_EQ(toasts(), (std::vector<std::string>{"Abra uma nota para editar."}));
    ASSERT_EQ(a.toasts.size(), 1u);
    // The message stays for four seconds of the app's clock.
    EXPECT_DOUBLE_EQ(a.toasts[0].expira, a.clock + 4);
}

TEST_F(Barra, ToolbarMenusCloseOnAPressOutsideEscapeOrASecondPress) {
    app::App& a = ready();
    // Enables the back arrow, so that the empty queue further down shows the press was kept from
    // it.
    a.tabs.edit(0).back = {app::NewTabPage{}};
    click(button(3));
    ASSERT_EQ(toolbar_menu(), MenuDaBarra::Titulos);
    click({27, CY});
    EXPECT_EQ(toolbar_menu(), MenuDaBarra::Nenhum);
    EXPECT_TRUE(a.actions.empty()) << "the arrow under the press did not react";
    EXPECT_TRUE(body_focused());

    click(button(3));
    EXPECT_FALSE(escape_reaches_below());
    EXPECT_EQ(toolbar_menu(), MenuDaBarra::Nenhum);

    click(button(3));
    click(button(3));
    EXPECT_EQ(toolbar_menu(), MenuDaBarra::Nenhum) << "a second press closes it";
    quick_click(button(3));
    pane();
    pane();
    EXPECT_EQ(toolbar_menu(), MenuDaBarra::Titulos) << "a click within one frame opens it";
}

TEST_F(Barra, TheOverflowMenuAtThreeSlotsListsTheHiddenButtons) {
    app::App& a = ready();
    // The width is 76 before the buttons, 102 kept free after them, three slots of 28, and 5 to
    // spare, which is too little for a fourth. Two buttons and the overflow fit, and the
    // overflow's middle is at 76 + 2 * 28 + 13 = 145.
    area = {{0, 0}, {76 + 102 + 3 * 28 + 5, 600}};
    pane();
    const gui::Vec2 mais{76 + 2 * 28 + 13, CY};
    quick_click(mais);
    pane();
    EXPECT_EQ(toolbar_menu(), MenuDaBarra::Mais);
    const auto rect = context.area_rect(gui::Id::make("barra-formatacao-menu"));
    ASSERT_TRUE(rect);
    EXPECT_FLOAT_EQ(rect->min.x, 0) << "its right edge on the button's, kept on the screen";
    EXPECT_FLOAT_EQ(rect->height(), 17 * 28 + 8);
    // Row 16 counted from zero is the last of the seventeen. The whole menu is 484 points high and
    // fits the window, so no scrolling is needed to reach it.
    click({rect->min.x + 100, rect->min.y + 4 + 28 * 16 + 14});  // "Emoji"
    ASSERT_EQ(a.actions.size(), 1u);
    EXPECT_EQ(std::get<app::acoes::Editor>(a.actions[0]).pedido.acao,
              editor_menu::Acao(editor_menu::Acao::Dialogo{editor_menu::Dialogo::Emoji}));
}

// The menu is left open and the toolbar's tab, then its note, then its visibility changes. Each
// time the original state is restored before the check, because a menu that was merely not drawn
// meanwhile would show up again.
TEST_F(Barra, AMenuClosesWithAnotherTabOrNoteAndWithTheToolbarSwitchedOff) {
    app::App& a = ready();
    click(button(3));
    a.active = 1;
    pane();
    a.active = 0;
    pane();
    EXPECT_EQ(toolbar_menu(), MenuDaBarra::Nenhum) << "another tab closed it";

    click(button(3));
    // The tab keeps its id here and only its file changes, so the toolbar has to compare the path
    // as well as the tab.
    a.tabs.edit(0).view = FileView{"Outra.md"};
    pane();
    a.tabs.edit(0).view = FileView{"Inicio.md"};
    pane();
    EXPECT_EQ(toolbar_menu(), MenuDaBarra::Nenhum) << "another note closed it";

    click(button(3));
    a.config.settings.show_toolbar = false;
    pane();
    // Looked up directly, since toolbar_menu() would give the same answer for a removed state as
    // for a closed menu.
    EXPECT_EQ(context.find_memory<ui_chrome::EstadoBarra>(ui_chrome::ID_ESTADO_BARRA), nullptr);
    a.config.settings.show_toolbar = true;
    pane();
    EXPECT_EQ(toolbar_menu(), MenuDaBarra::Nenhum);
}

TEST_F(Barra, TheHeadingsMenuCountsAsClosedWhileItsButtonIsHidden) {
    ready();
    click(button(3));
    // Four slots show three buttons, 0 to 2, and the overflow. The headings button has index 3 and
    // is the first one folded away, so its open menu has lost its anchor.
    area = {{0, 0}, {76 + 102 + 4 * 28 + 5, 600}};  // three buttons and the overflow
    pane();
    pane();
    EXPECT_EQ(toolbar_menu(), MenuDaBarra::Nenhum);
    EXPECT_FALSE(context.area_rect(gui::Id::make("barra-formatacao-menu")));
}

TEST_F(Barra, AnOverflowMenuCountsAsClosedOnceEveryButtonFits) {
    ready();
    area = {{0, 0}, {76 + 102 + 3 * 28 + 5, 600}};
    pane();
    click({76 + 2 * 28 + 13, CY});
    EXPECT_EQ(toolbar_menu(), MenuDaBarra::Mais);
    // The wide area has (800 - 76 - 102) / 28 = 22 whole slots for 14 buttons, so the overflow
    // button that the menu hangs from disappears.
    area = {{0, 0}, {800, 600}};
    pane();
    EXPECT_EQ(toolbar_menu(), MenuDaBarra::Nenhum);
}

TEST_F(Barra, TheContextIsComputedOncePerChangeAndTheStampOncePerEdit) {
    app::App& a = ready();
    auto calculos = [&] {
        // The cache entry exists once the toolbar has been drawn, which ready() has done by now.
        // The pointer is not checked, so this must not be called earlier.
        return context.find_memory<ui_chrome::CacheCtx>(ui_chrome::ID_CACHE_CTX)->calculos;
    };
    const std::uint64_t antes = calculos();
    const std::uint64_t carimbos = a.session->note->editor.stamps_taken();
    for (int i = 0; i < 5; ++i) pane();
    EXPECT_EQ(calculos(), antes) << "an unchanged frame computes no context";
    EXPECT_EQ(a.session->note->editor.stamps_taken(), carimbos) << "nor a stamp";

    a.session->note->editor.set_buffer(a.session->note->editor.buffer() + "x");
    // Read after the edit, because setting the buffer may itself take a stamp. What is pinned is
    // that the frames which follow add none.
    const std::uint64_t depois_da_edicao = a.session->note->editor.stamps_taken();
    pane();
    pane();
    EXPECT_EQ(calculos(), antes + 1) << "once for the new text";
    EXPECT_EQ(a.session->note->editor.stamps_taken(), depois_da_edicao)
        << "the toolbar took no stamp";

    a.tabs.edit(0).source = true;
    pane();
    pane();
    // Greater than, not an exact count: the change of mode must lead to a new context, but how
    // many are computed on the way is left open.
    EXPECT_GT(calculos(), antes + 1) << "another mode, another context";
}

// At three slots the overflow menu has seventeen rows and needs 17 * 28 + 8 = 484 points. The
// window is 400 high, so it is cut to 392. The sizes are set before ready(), so the app's first
// frames already use them.
TEST_F(Barra, AToolbarMenuTallerThanTheWindowIsCutToItsHeightLessEight) {
    shell.apply(gui::command::SetInnerSize{{800, 400}});
    area = {{0, 0}, {76 + 102 + 3 * 28 + 5, 400}};
    ready();
    quick_click({76 + 2 * 28 + 13, CY});
    pane();
    const auto rect = context.area_rect(gui::Id::make("barra-formatacao-menu"));
    ASSERT_TRUE(rect);
    EXPECT_FLOAT_EQ(rect->height(), 392);
    EXPECT_FLOAT_EQ(rect->min.y, 0) << "flipped above its anchor, then kept on the screen";
}

// [SECTION] In the stand-alone window's tool row

class BarraAvulsa : public AppFixture {
protected:
    // Opens a note through the launch request for a single-file editor window, with no tabs set by
    // hand. This fixture uses frame(), which runs queued actions as part of the frame, so its
    // tests look at the editor's requests where the pane tests look at a.actions.
    app::App& open_file() {
        std::filesystem::create_directories(dir / "solto");
        dir.write("solto/Nota.md", "Um parágrafo.\n");
        app::App& a = start();
        a.aplicar_inicio(launch::Janela::editor(dir / "solto" / "Nota.md"), {});
        frame();
        return a;
    }
    void click(gui::Vec2 p) {
        shell.push(gui::event::PointerMoved{p});
        frame();
        shell.push(gui::event::PointerButton{p, gui::PointerButton::Primary, true, {}});
        frame();
        shell.push(gui::event::PointerButton{p, gui::PointerButton::Primary, false, {}});
        frame();
    }
    // Button `k` of the row under the 40-point title bar: from 12 after the left edge, on the
    // row's middle line less 2.
    static gui::Vec2 button(std::size_t k) { return {12 + 28 * float(k) + 13, 40 + 20 - 2}; }
};

TEST_F(BarraAvulsa, TheToolbarInTheToolRowAsksTheEditorForItsOperation) {
    app::App& a = open_file();
    click(button(1));
    ASSERT_EQ(a.session->note->editor.pedidos.size(), 1u)
        << "the queued action ran at the frame's end";
    EXPECT_EQ(a.session->note->editor.pedidos[0].acao, editor_menu::Acao(Op::Italic{}));
    // The target names the note by its file name alone, without the folder "solto" that it was
    // opened from.
    EXPECT_EQ(a.session->note->editor.pedidos[0].alvo.note, "Nota.md");
}

TEST_F(BarraAvulsa, InReadingModeEveryButtonRefusesAsTheModeSays) {
    app::App& a = open_file();
    a.tabs.edit(0).reading = true;
    frame();
    ui_chrome::EstadoDosBotoes e;
    runner.frame(
        [&](gui::Context& ctx) { e = a.contexto_barra(ctx, a.tabs[0].id, "Nota.md", false); });
    EXPECT_EQ(e, ui_chrome::EstadoDosBotoes(ui_chrome::BARRA_LENDO));
    click(button(1));
    // Neither a request nor a toast: reading mode disables the button before the click, so the
    // target is not even tried.
    EXPECT_TRUE(a.session->note->editor.pedidos.empty());
    EXPECT_TRUE(a.toasts.empty());
}

TEST_F(BarraAvulsa, ANarrowWindowFoldsTheRestIntoTheOverflowBeforeTheToggle) {
    shell.apply(gui::command::SetInnerSize{{400, 300}});
    app::App& a = open_file();
    // Index 2 is the overflow here, so two buttons are left in the row and twelve are folded away.
    // Their seventeen rows need 484 points, more than the window's 300, hence the cut height
    // below.
    click(button(2));  // the third slot: the overflow button
    const auto* estado = context.find_memory<ui_chrome::EstadoBarra>(ui_chrome::ID_ESTADO_BARRA);
    ASSERT_TRUE(estado);
    EXPECT_EQ(estado->menu, MenuDaBarra::Mais);
    const auto rect = context.area_rect(gui::Id::make("barra-formatacao-menu"));
    ASSERT_TRUE(rect);
    EXPECT_FLOAT_EQ(rect->height(), 292) << "seventeen rows cut to the window's height less 8";
    (void)a;
}

}  // namespace
