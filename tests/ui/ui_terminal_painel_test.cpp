// The terminal panel in a window on a fake shell: starting and ending the session, the panel's
// actions, the frame's upkeep, the header and the paste bar, the keyboard while the terminal has
// it, and the code blocks sent from notes. No real shell runs: the session's back end is fake.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "app_note_body.h"
#include "ui_chrome.h"

namespace {

using app::RightPanel;
using gui::Key;
using ui_terminal::PosicaoTerminal;
namespace acao = ui_terminal::acoes;
namespace acoes = app::acoes;

// The full text of the toast. The tests look for the whole message, so it must change together
// with the app's wording.
constexpr std::string_view TERMINOU =
    "O processo do terminal terminou. Use Reiniciar para abrir outro.";

// The tests here prepare the app with ready(), act through requests, clicks or keys, and then read
// the app's state and the fake's log of launches, resizes and written text. Much of the state is
// also set directly, to reach a situation without the steps that lead to it.
class TerminalPanel : public AppFixture {
protected:
    // Leaves a vault open with one note and the terminal at the given place, hidden and without a
    // session. The place is set after the start, so it wins over the one the app started with.
    app::App& ready(PosicaoTerminal posicao = PosicaoTerminal::Embaixo) {
        put("a.md", "# A\n\ntexto\n");
        app::App& a = start_in_vault();
        a.terminal.posicao = posicao;
        frame();
        return a;
    }
    // Carries the request out at once, past the queue of actions, so its effects can be checked
    // without a frame. What depends on drawing, such as the focus, still needs one.
    void run(ui_terminal::AcaoTerminal pedido) { app->run_terminal(context, pedido); }
    void show_started() {
        run(acao::Abrir{});
        app->terminal.visivel = true;
        // At the right, the terminal shows only while the right panel is open on its dock;
        // otherwise the frame below would take the panel back. Set by hand like this, nothing is
        // kept in painel_salvo.
        if (app->terminal.posicao == PosicaoTerminal::Direita) {
            app->right_open = true;
            app->right_view = RightPanel::TerminalDock;
        }
        frame();
    }
    // The panel's rectangle below the centre pane.
    gui::Rect panel() const {
        // Computed from the app's current panels in a window of 800 by 600, so it is meaningful
        // only while the terminal is visible and below. A copy taken earlier goes stale when the
        // terminal moves.
        const gui::Rect abaixo =
            ui_chrome::regioes(gui::Rect{{0, 0}, {800, 600}}, app->paineis()).terminal_abaixo;
        return {{abaixo.min.x, abaixo.min.y + 1}, abaixo.max};
    }
    // The move, the press and the release get a frame each, so a button meets the pointer before
    // it is pressed. When this returns, the action the click queued has already run.
    void click(gui::Vec2 p, gui::Modifiers m = {}) {
        shell.push(gui::event::PointerMoved{p});
        frame();
        shell.push(gui::event::PointerButton{p, gui::PointerButton::Primary, true, m});
        frame();
        shell.push(gui::event::PointerButton{p, gui::PointerButton::Primary, false, m});
        frame();
    }
    void key(Key k, gui::Modifiers m = {}) {
        shell.push(gui::event::Key{k, true, false, m});
        shell.push(gui::event::Key{k, false, false, m});
        frame();
    }
    // Grows through the whole test and is not cleared here, so a test expects all that was sent so
    // far and not only its last text.
    const std::string& written() const { return fake_terminal.log->written; }
};

// ---- Session

TEST_F(TerminalPanel, OpeningStartsOneSessionInTheVaultWithThePreferredShell) {
    app::App& a = ready();
    // Set after the app started and before the session does: the preference is read when the shell
    // is launched.
    a.config.settings.terminal_shell = "cmd";
    run(acao::Abrir{});
    ASSERT_TRUE(a.terminal.sessao);
    EXPECT_TRUE(a.terminal.pedir_foco);
    ASSERT_EQ(fake_terminal.log->launches.size(), 1u);
    EXPECT_EQ(a.shell_da_sessao(), shells::TipoShell::PromptDeComando);
    run(acao::Abrir{});
    EXPECT_EQ(fake_terminal.log->launches.size(), 1u) << "a session runs already";

    // A start that fails leaves the panel without a session and says why.
    run(acao::Encerrar{});
    // The session has to end first, because opening does nothing while there is one and the
    // failing start would not be tried.
    EXPECT_FALSE(a.terminal.sessao);
    *fake_terminal.fails = true;
    run(acao::Abrir{});
    EXPECT_FALSE(a.terminal.sessao);
    ASSERT_FALSE(toasts().empty());
    EXPECT_NE(toasts().back().find("sem pseudo terminal"), std::string::npos) << toasts().back();
}

TEST_F(TerminalPanel, EndingDropsWhatWaitedAndARestartKeepsTheSession) {
    app::App& a = ready();
    run(acao::Abrir{});
    a.terminal.usado = true;
    a.terminal.colagem = "a\nb";
    a.terminal.comando = ui_terminal::ComandoPendente{.texto = "dir"};
    // Any size will do: the test only checks that the restart forgets it. The size is passed on
    // only when it changes, so a remembered one would leave the new shell without it.
    a.terminal.tamanho_enviado = std::array<float, 4>{1, 2, 3, 4};
    run(acao::Reiniciar{});
    EXPECT_EQ(fake_terminal.log->launches.size(), 2u);
    EXPECT_FALSE(a.terminal.usado);
    EXPECT_FALSE(a.terminal.tamanho_enviado) << "the next frame passes the size again";
    EXPECT_TRUE(a.terminal.colagem) << "a restart keeps the held paste";

    // Ending, unlike restarting, also drops the held paste and the waiting block, as no session is
    // left to receive them.
    run(acao::Encerrar{});
    EXPECT_FALSE(a.terminal.sessao);
    EXPECT_FALSE(a.terminal.colagem);
    EXPECT_FALSE(a.terminal.comando);
}

TEST_F(TerminalPanel, OnlyAShellTypedIntoHoldsTheWindowsClose) {
    app::App& a = ready();
    run(acao::Abrir{});
    EXPECT_FALSE(a.terminal_em_uso()) << "started, never typed into";
    a.terminal.usado = true;
    EXPECT_TRUE(a.terminal_em_uso());
    // The fake only sends the event; the frame after it is what reads the event and shows the
    // toast. `usado` was set, so the shell's end alone is what makes it no longer in use.
    fake_terminal.exit_last();
    frame();
    EXPECT_FALSE(a.terminal_em_uso()) << "the shell ended by itself";
    EXPECT_TRUE(has_toast(TERMINOU));
}

// ---- Upkeep

TEST_F(TerminalPanel, TheShellsEndIsToldOnceAndAnOldStartsEndIsIgnored) {
    app::App& a = ready();
    show_started();
    // A copy and not a reference, because the restart adds to the list and may move its elements.
    // It keeps the first start's number and sender, to send a late end from a shell that was
    // already replaced.
    const gui::term::Launch first = fake_terminal.log->launches.back();
    run(acao::Reiniciar{});
    first.sender->send({first.start, gui::term::events::Exited{}});
    frame();
    EXPECT_FALSE(has_toast(TERMINOU)) << "the restarted shell still runs";
    // The current shell's end is sent twice before a frame and followed by two frames, so neither
    // a repeated event nor a later frame may tell it again.
    fake_terminal.exit_last();
    fake_terminal.exit_last();
    frame();
    frame();
    EXPECT_EQ(std::ranges::count(toasts(), std::string(TERMINOU)), 1);
    EXPECT_TRUE(a.terminal.sessao) << "the session stays and offers a restart";
}

TEST_F(TerminalPanel, TheRightPanelGoesBackWhenTheTerminalDoesNotShowThere) {
    app::App& a = ready(PosicaoTerminal::Direita);
    // Two ways for the right panel to be left on the dock without a terminal in it: hidden with
    // its place at the right, then visible but placed below. Both must bring back the saved pair,
    // which holds whether the panel was open and what it showed.
    for (const bool visivel : {false, true}) {
        SCOPED_TRACE(visivel);
        a.terminal.visivel = visivel;
        a.terminal.posicao = visivel ? PosicaoTerminal::Embaixo : PosicaoTerminal::Direita;
        a.terminal.painel_salvo = std::pair(true, RightPanel::Outline);
        a.right_open = true;
        a.right_view = RightPanel::TerminalDock;
        frame();
        EXPECT_TRUE(a.right_open);
        EXPECT_EQ(a.right_view, RightPanel::Outline);
        EXPECT_FALSE(a.terminal.painel_salvo);
    }
    // With nothing saved: closed, on the backlinks.
    a.terminal.visivel = false;
    // The last pass used up the saved pair, so this frame has nothing to bring back and must take
    // the default.
    a.right_open = true;
    a.right_view = RightPanel::TerminalDock;
    frame();
    EXPECT_FALSE(a.right_open);
    EXPECT_EQ(a.right_view, RightPanel::Backlinks);
}

TEST_F(TerminalPanel, HidingAndMovingKeepTheRightPanelAsTheUserLeftIt) {
    app::App& a = ready(PosicaoTerminal::Embaixo);
    a.right_open = false;
    run(acao::Posicao{PosicaoTerminal::Direita});
    EXPECT_EQ(a.terminal.posicao, PosicaoTerminal::Direita);
    EXPECT_FALSE(a.right_open) << "hidden: only the place changes";
    EXPECT_FALSE(a.terminal.pedir_foco);

    a.right_open = true;
    a.right_view = RightPanel::Tags;
    a.terminal.visivel = true;
    // The place is already the right, but the terminal is now visible, so the same request docks
    // it. What the panel showed must be kept at this moment, since hiding brings Tags back.
    run(acao::Posicao{PosicaoTerminal::Direita});
    EXPECT_EQ(a.right_view, RightPanel::TerminalDock);
    EXPECT_TRUE(a.terminal.pedir_foco);
    run(acao::Esconder{});
    EXPECT_FALSE(a.terminal.visivel);
    EXPECT_TRUE(a.right_open);
    EXPECT_EQ(a.right_view, RightPanel::Tags);
}

TEST_F(TerminalPanel, ToggleShowsThenFocusesThenHides) {
    app::App& a = ready(PosicaoTerminal::Direita);
    a.right_open = false;
    // The command has three outcomes: a hidden terminal is shown and started, a visible one
    // without the keyboard gets it, and one with the keyboard is hidden. The test goes through
    // them in that order.
    a.run_cmd(context, app::Cmd::ToggleTerminal);
    EXPECT_TRUE(a.terminal.visivel);
    EXPECT_TRUE(a.terminal.sessao) << "started at once";
    EXPECT_EQ(a.right_view, RightPanel::TerminalDock);
    frame();
    EXPECT_TRUE(a.terminal.focado) << "drawn with the focus asked for";
    // The middle of the window lies over the note, away from the panel docked at the right.
    click({400, 300});
    EXPECT_FALSE(a.terminal.focado) << "a press in the note takes the keyboard";
    a.run_cmd(context, app::Cmd::ToggleTerminal);
    frame();
    EXPECT_TRUE(a.terminal.visivel);
    EXPECT_TRUE(a.terminal.focado);
    // The shortcut must work while the terminal has the keyboard; passed on to the shell as a key,
    // it could not hide the panel.
    key(Key::J, gui::CTRL_KEY);
    EXPECT_FALSE(a.terminal.visivel);
    EXPECT_FALSE(a.right_open) << "the right panel closed as it was";
}

// ---- Drawing

// The frame runs what a click queued, so each button is known by what it did.
TEST_F(TerminalPanel, TheHeadersButtonsSitFromTheRightWithAndWithoutASession) {
    app::App& a = ready(PosicaoTerminal::Embaixo);
    a.terminal.visivel = true;
    frame();
    const gui::Rect r = panel();
    // Half of the header's height of 36. The buttons' centres lie 30 apart, starting 22 from the
    // right edge.
    const float meio = r.min.y + 18;
    const std::vector<gui::term::Launch>& starts = fake_terminal.log->launches;

    // From the right, the buttons are hide, restart and position without a session, and hide, end,
    // restart and position with one. The same point therefore changes its meaning: 52 from the
    // edge restarts at first and ends the session afterwards.
    click({r.max.x - 82, meio});
    EXPECT_EQ(a.terminal.posicao, PosicaoTerminal::Direita) << "without a session: position";
    // Back below, because `r` describes the panel there and the next clicks rely on it.
    run(acao::Posicao{PosicaoTerminal::Embaixo});
    frame();
    click({r.max.x - 52, meio});
    EXPECT_EQ(starts.size(), 1u) << "without a session: restart starts one";

    click({r.max.x - 52, meio});
    EXPECT_FALSE(a.terminal.sessao) << "with a session: end";
    // The second launch: the first came from the restart button, and the click below makes the
    // third.
    run(acao::Abrir{});
    frame();
    click({r.max.x - 82, meio});
    EXPECT_EQ(starts.size(), 3u) << "with a session: restart";
    click({r.max.x - 112, meio});
    EXPECT_EQ(a.terminal.posicao, PosicaoTerminal::Direita) << "with a session: position";
    run(acao::Posicao{PosicaoTerminal::Embaixo});
    frame();
    click({r.max.x - 22, meio});
    EXPECT_FALSE(a.terminal.visivel) << "hide";
    EXPECT_TRUE(a.terminal.sessao) << "the shell keeps running";
}

TEST_F(TerminalPanel, TheBodysButtonStartsOrRestarts) {
    app::App& a = ready(PosicaoTerminal::Embaixo);
    a.terminal.visivel = true;
    frame();
    // The body is what remains under the header of 36. Its button lies 14 under the body's centre,
    // and at the same point whether it starts a first session or restarts an ended one.
    const gui::Vec2 c = gui::Rect{{panel().min.x, panel().min.y + 36}, panel().max}.center();
    click({c.x, c.y + 14});
    EXPECT_TRUE(a.terminal_roda()) << "Iniciar";
    fake_terminal.exit_last();
    frame();
    EXPECT_FALSE(a.terminal_roda());
    click({c.x, c.y + 14});
    EXPECT_TRUE(a.terminal_roda()) << "Reiniciar";
    EXPECT_EQ(fake_terminal.log->launches.size(), 2u);
}

TEST_F(TerminalPanel, TheViewIsResizedOnlyWhenItsSizeOrTheFontChanges) {
    app::App& a = ready(PosicaoTerminal::Embaixo);
    show_started();
    frame();
    ASSERT_EQ(fake_terminal.log->resizes.size(), 1u);
    // Copied, since later resizes add to the list and could leave a reference dangling.
    const auto [area, cell] = fake_terminal.log->resizes.front();
    const gui::Rect r = panel();
    // The header takes 36 of the height and the margins 8, so a panel 300 high gives a view 256
    // high.
    EXPECT_EQ(area, gui::Vec2(r.width() - 16, r.height() - 36 - 8));
    ASSERT_TRUE(a.terminal.area);
    EXPECT_EQ(a.terminal.area->size(), area);

    // Pairs of the stored size and the size drawn, which is kept between 9 and 24: 30 is drawn as
    // 24, and 4 as 9. The last pair changes the setting from 4 to 9 but not the drawing, so no
    // resize may follow.
    for (const auto& [fonte, desenhada] : {std::pair{30.0f, 24.0f}, {4.0f, 9.0f}, {9.0f, 9.0f}}) {
        SCOPED_TRACE(fonte);
        a.config.settings.terminal_fonte = fonte;
        frame();
        // A second frame with the same font, which must not resize again; the total at the end
        // would show it.
        frame();
        const gui::Vec2 agora = fake_terminal.log->resizes.back().second;
        const gui::FontId esperada{desenhada, gui::FontFamily::monospace()};
        EXPECT_FLOAT_EQ(agora.y, gui::text_engine(context).fonts().row_height(esperada));
    }
    EXPECT_EQ(fake_terminal.log->resizes.size(), 3u) << "24, then 9; the second 9 changes nothing";
}

TEST_F(TerminalPanel, APasteBarTakesItsShareOfTheBodyAndAsksWithTheLineCount) {
    app::App& a = ready(PosicaoTerminal::Embaixo);
    show_started();
    a.terminal.colagem = "um\ndois\ntrês\n";
    const float corpo = panel().height() - 36;
    frame();
    // The bar takes 60% of the body, at least 150 and at most 260, but never more than the body. A
    // body of 200 gives 120, raised to 150; one of 500 gives 300, cut to 260; one of 100 is filled
    // whole.
    const float barra = std::min(std::clamp(0.6f * corpo, 150.0f, 260.0f), corpo);
    ASSERT_TRUE(a.terminal.area);
    EXPECT_FLOAT_EQ(a.terminal.area->max.y, panel().max.y - barra - 4);

    // "Colar" is the bar's first button, under the question.
    const gui::Rect r = panel();
    const float topo = r.max.y - barra;
    // The button's height on the bar is not computed: the clicks go down in steps of 4 until
    // something is written. The loop stops there, so no further click falls on the view that takes
    // the bar's place.
    for (float y = topo + 8; y < topo + 80 && written().empty(); y += 4) click({r.min.x + 24, y});
    // Each line break becomes a carriage return, the last one included, so all three lines are
    // entered.
    EXPECT_EQ(written(), "um\rdois\rtrês\r");
    EXPECT_TRUE(a.terminal.usado);
    EXPECT_FALSE(a.terminal.colagem);
}

TEST_F(TerminalPanel, ThePasteBarLeavesTheShellsSizeAndScreenAsTheShellLeftThem) {
    app::App& a = ready(PosicaoTerminal::Embaixo);
    // Set before the session starts, so that the fake has a screen to feed and read below.
    fake_terminal.log->with_screen = true;
    show_started();
    frame();
    gui::term::Screen& screen = *fake_terminal.log->screen;
    // Forty lines, then the screen cleared as Ctrl+L clears it: they are in the history.
    std::string saida;
    for (int i = 1; i <= 40; ++i) saida += "linha " + std::to_string(i) + "\r\n";
    // The first sequence takes the cursor to the top left corner and the second clears the screen,
    // so the prompt lands on the first row with the forty lines above it in the history.
    screen.feed(saida + "\x1b[H\x1b[2J$ ");
    frame();
    const auto rows = [&] {
        std::vector<std::string> out;
        for (int row = 0; row < screen.size().rows; ++row) out.push_back(screen.row_text(row));
        return out;
    };
    const std::vector<std::string> antes = rows();
    const std::size_t historia = screen.history_size();
    ASSERT_EQ(fake_terminal.log->resizes.size(), 1u);
    ASSERT_TRUE(a.terminal.area);
    // A copy, to compare with once the bar is gone; the app's own rectangle changes while the bar
    // is up.
    const gui::Rect inteira = *a.terminal.area;

    a.terminal.colagem = "um\ndois";
    frame();
    frame();
    ASSERT_TRUE(a.terminal.area);
    EXPECT_LT(a.terminal.area->max.y, inteira.max.y) << "the bar covers the view's bottom";
    run(acao::ColarCancelar{});
    frame();
    frame();
    EXPECT_EQ(*a.terminal.area, inteira);

    EXPECT_EQ(fake_terminal.log->resizes.size(), 1u) << "the shell was never resized";
    // A resize to fewer rows and back could move lines between the screen and the history and
    // leave the prompt on another row. Comparing the rows and the history catches that even where
    // the sizes match again.
    EXPECT_EQ(rows(), antes);
    // The prompt was fed as "$ ", but the row's text comes without the trailing blank.
    EXPECT_EQ(rows().front(), "$");
    EXPECT_EQ(screen.history_size(), historia);
}

// ---- Keyboard

TEST_F(TerminalPanel, KeysGoToTheShellAndNotToTheNoteWhileTheTerminalHasThem) {
    app::App& a = ready(PosicaoTerminal::Embaixo);
    // An open note gives the keys somewhere else to go; without an editor the test could not tell
    // that they were kept from it.
    a.open("a.md", false);
    frame();
    show_started();
    a.terminal.pedir_foco = true;
    frame();
    ASSERT_TRUE(a.terminal.focado);
    const std::string antes(a.session->note->editor.buffer());
    // The text and the Enter are queued together and reach the app in one frame, as with fast
    // typing.
    shell.push(gui::event::Text{"ls"});
    key(Key::Enter);
    EXPECT_EQ(std::string(a.session->note->editor.buffer()), antes);
    EXPECT_TRUE(a.terminal.usado);
    EXPECT_TRUE(a.terminal.eventos.empty()) << "handed to the view in the same frame";
}

TEST_F(TerminalPanel, CtrlCCopiesTheSelectionOrInterruptsAndCtrlShiftVAsksForAPaste) {
    app::App& a = ready(PosicaoTerminal::Embaixo);
    show_started();
    a.terminal.pedir_foco = true;
    frame();
    fake_terminal.log->selection = "saída";
    // Empties the window's commands, so that a copy found below can only come from this key.
    shell.clear_commands();
    key(Key::C, gui::CTRL_KEY);
    EXPECT_EQ(written(), "");
    bool copiou = false;
    for (const gui::WindowCommand& c : shell.commands()) {
        const auto* copia = std::get_if<gui::command::CopyText>(&c);
        copiou = copiou || (copia && copia->text == "saída");
    }
    EXPECT_TRUE(copiou);

    fake_terminal.log->selection.clear();
    key(Key::C, gui::CTRL_SHIFT_KEY);
    EXPECT_EQ(written(), "") << "Ctrl+Shift+C without a selection sends nothing";
    // Without a selection, Ctrl+C is the interrupt: the single byte 3. With one, above, it copied
    // and wrote nothing.
    key(Key::C, gui::CTRL_KEY);
    EXPECT_EQ(written(), "\x03");
    shell.clear_commands();
    // The key only asks the window for the clipboard. The text arrives later as a Paste event,
    // which the next test sends directly.
    key(Key::V, gui::CTRL_SHIFT_KEY);
    bool pediu = false;
    for (const gui::WindowCommand& c : shell.commands()) {
        pediu = pediu || std::holds_alternative<gui::command::RequestPaste>(c);
    }
    EXPECT_TRUE(pediu);
}

TEST_F(TerminalPanel, PastesGoAtOnceOnlyWhenTheyAreOneCleanLine) {
    app::App& a = ready(PosicaoTerminal::Embaixo);
    show_started();
    a.terminal.pedir_foco = true;
    frame();
    const auto paste = [&](std::string texto) {
        shell.push(gui::event::Paste{std::move(texto)});
        frame();
    };
    paste("palavra");
    EXPECT_EQ(written(), "palavra") << "no Enter added";
    EXPECT_FALSE(a.terminal.colagem);
    paste("um\r\ndois");
    // Windows line ends become plain ones, and this alone does not mark the paste as altered. Two
    // lines are enough to hold it for an answer.
    EXPECT_EQ(a.terminal.colagem, "um\ndois");
    EXPECT_FALSE(a.terminal.colagem_alterada);
    // One line, but with a control character: the escape is taken out, the visible rest stays, and
    // the paste is held and marked as altered instead of being sent.
    paste("\x1b[31mvermelho");
    EXPECT_EQ(a.terminal.colagem, "[31mvermelho");
    EXPECT_TRUE(a.terminal.colagem_alterada);
    paste("\a\b");
    EXPECT_TRUE(has_toast("A colagem só tinha caracteres de controle; nada foi enviado."));
    // One character over the limit of 100,000, so the paste is refused whole and not cut.
    paste(std::string(100'001, 'x'));
    EXPECT_TRUE(has_toast("O texto tem mais de 100.000 caracteres e não foi enviado ao terminal."));
    EXPECT_EQ(written(), "palavra");
}

// A press on the paste bar's buttons takes the keyboard from the view; either answer gives it back,
// so that the Enter typed next reaches the shell and not the note.
TEST_F(TerminalPanel, AnsweringThePasteBarGivesTheKeyboardBackToTheTerminal) {
    app::App& a = ready(PosicaoTerminal::Embaixo);
    show_started();
    for (const ui_terminal::AcaoTerminal resposta :
         {ui_terminal::AcaoTerminal{acao::ColarConfirmar{}},
          ui_terminal::AcaoTerminal{acao::ColarCancelar{}}}) {
        a.terminal.pedir_foco = true;
        frame();
        shell.push(gui::event::Paste{"um\ndois"});
        frame();
        ASSERT_TRUE(a.terminal.colagem);
        // Stands for the press on the bar's button, which run() skips. Without it, the focus
        // checked below could be left over from before the answer.
        a.terminal.focado = false;
        run(resposta);
        frame();
        EXPECT_FALSE(a.terminal.colagem);
        EXPECT_TRUE(a.terminal.focado);
    }
    // Only the confirmed paste was written, since cancelling sends nothing. The text had no final
    // line break, so none is added and the second line waits for the user's Enter.
    EXPECT_EQ(written(), "um\rdois");
}

// The terminal on the screen without the keyboard leaves the keys to the note, wherever it sits.
TEST_F(TerminalPanel, TextTypedIntoTheNoteReachesItWhileTheTerminalShowsUnfocused) {
    app::App& a = ready(PosicaoTerminal::Embaixo);
    a.open("a.md", false);
    frame();
    show_started();
    const std::string antes(a.session->note->editor.buffer());
    int digitados = 0;
    for (const PosicaoTerminal posicao : {PosicaoTerminal::Embaixo, PosicaoTerminal::Direita}) {
        SCOPED_TRACE(posicao == PosicaoTerminal::Embaixo ? "below" : "right");
        run(acao::Posicao{posicao});
        // Moving a visible terminal asks for the focus. That request has to be cleared too, or the
        // next frame would give the keyboard back to the terminal.
        a.terminal.focado = a.terminal.pedir_foco = false;
        a.session->note->editor.focus_editor = true;
        frame();
        frame();
        // If the view were not drawn, the text would reach the note anyway and the test would
        // prove nothing.
        ASSERT_TRUE(a.terminal.visivel && a.terminal.area) << "the view is drawn";
        shell.push(gui::event::Text{"q"});
        frame();
        ++digitados;
        const std::string agora(a.session->note->editor.buffer());
        EXPECT_EQ(agora.size(), antes.size() + digitados);
        // The note had no "q" to begin with, so the count tells that each typed letter arrived
        // exactly once, after one pass and after two.
        EXPECT_EQ(std::ranges::count(agora, 'q'), digitados);
    }
    EXPECT_TRUE(written().empty());
}

TEST_F(TerminalPanel, AModalTakesTheKeyboardFromTheTerminal) {
    app::App& a = ready(PosicaoTerminal::Embaixo);
    show_started();
    a.terminal.pedir_foco = true;
    frame();
    ASSERT_TRUE(a.terminal.focado);
    a.set_modal(app::modais::Help{});
    frame();
    EXPECT_FALSE(a.terminal.focado);
    // The modal is removed directly. The terminal is not given the keyboard back on its own; it
    // has to be asked for again.
    a.modal.reset();
    frame();
    EXPECT_FALSE(a.terminal.focado) << "it stays unfocused once the dialog closed";
}

// ---- Code blocks

TEST_F(TerminalPanel, APlainOneLineBlockRunsAtOnceAndOthersWaitForTheDialog) {
    app::App& a = ready(PosicaoTerminal::Embaixo);
    a.enviar_bloco(context, "dir\n\n", "shell");
    EXPECT_TRUE(a.terminal.visivel) << "shown and started";
    ASSERT_TRUE(a.terminal.sessao);
    // The trailing line breaks are dropped and one carriage return is added: "dir\n\n" is sent as
    // "dir" and a single Enter. The session did not exist before, so the same call also started
    // it.
    EXPECT_EQ(written(), "dir\r");
    EXPECT_TRUE(a.terminal.pedir_foco);
    EXPECT_FALSE(a.modal);

    // Two reasons to wait at once: a PowerShell block for a shell of another family, and a pipe
    // that chains commands. The warnings come in that order, one to a line.
    a.enviar_bloco(context, "echo a | sort", "ps1");
    ASSERT_TRUE(a.terminal.comando);
    EXPECT_TRUE(std::holds_alternative<app::modais::SendToTerminal>(*a.modal));
    // The login shell's stand-in, "/bin/sh", is named after its program.
    EXPECT_EQ(a.terminal.comando->avisos,
              "O bloco é de PowerShell e o terminal usa sh. Os comandos podem não "
              "funcionar.\nA linha encadeia comandos ou é longa. Confira o texto exato antes de "
              "executar.");
    run(acao::BlocoConfirmar{});
    EXPECT_EQ(written(), "dir\recho a | sort\r");
}

TEST_F(TerminalPanel, APosixShellTakesItsOwnBlocksAndWarnsAboutTheCommandPrompts) {
    app::App& a = ready(PosicaoTerminal::Embaixo);
    // The family is known without a session, so a block can be judged before the shell that will
    // take it is started.
    EXPECT_EQ(a.familia_do_terminal(), ui_terminal::Familia::Posix) << "before any start";
    a.enviar_bloco(context, "ls -la", "bash");
    ASSERT_TRUE(a.terminal.sessao);
    EXPECT_EQ(written(), "ls -la\r") << "a bash block in sh runs at once";
    EXPECT_EQ(a.familia_do_terminal(), ui_terminal::Familia::Posix);

    a.enviar_bloco(context, "dir", "cmd");
    ASSERT_TRUE(a.terminal.comando);
    EXPECT_EQ(a.terminal.comando->avisos,
              "O bloco é de Prompt de Comando e o terminal usa sh. Os comandos podem não "
              "funcionar.");
    run(acao::BlocoCancelar{});

    // Each is a single line without a pipe or semicolon, yet the shell runs the command inside the
    // backquotes or the parentheses. They must therefore count as chained commands, even though
    // the language fits.
    for (const std::string_view linha : {"echo `touch M`", "cat <(touch M)", "tee >(wc)"}) {
        a.enviar_bloco(context, std::string(linha), "sh");
        ASSERT_TRUE(a.terminal.comando) << linha;
        EXPECT_EQ(a.terminal.comando->avisos,
                  "A linha encadeia comandos ou é longa. Confira o texto exato antes de "
                  "executar.")
            << linha;
        run(acao::BlocoCancelar{});
    }
    // Cancelled blocks leave no trace in the shell; only the first one was written.
    EXPECT_EQ(written(), "ls -la\r");
}

TEST_F(TerminalPanel, BlocksThatCannotBeSentSayWhy) {
    app::App& a = ready(PosicaoTerminal::Embaixo);
    a.enviar_bloco(context, std::string(100'001, 'x'), "shell");
    EXPECT_TRUE(has_toast("O texto tem mais de 100.000 caracteres e não foi enviado ao terminal."));
    // A space, a zero-width space and a line break: nothing visible is left, so the block counts
    // as empty and no session is started for it.
    a.enviar_bloco(context, " \u200b\n", "shell");
    EXPECT_TRUE(has_toast("O bloco está vazio."));
    EXPECT_FALSE(a.terminal.sessao);

    *fake_terminal.fails = true;
    a.enviar_bloco(context, "dir", "shell");
    EXPECT_FALSE(a.terminal.sessao);
    EXPECT_TRUE(a.terminal.visivel) << "shown with the body for a terminal that is not running";

    *fake_terminal.fails = false;
    run(acao::Abrir{});
    // The session stays after its shell ends, so its presence is not enough to send a block. The
    // user is told to restart, and nothing is written or started in its place.
    fake_terminal.exit_last();
    frame();
    a.enviar_bloco(context, "dir", "shell");
    EXPECT_TRUE(
        has_toast("O processo do terminal terminou. Use Reiniciar antes de enviar o bloco."));
    EXPECT_EQ(written(), "");
}

}  // namespace

namespace {

// ---- What a shell in use holds back

TEST_F(TerminalPanel, AShellInUseHoldsAVaultSwitchAndTheCloseUntilTheUserEndsIt) {
    app::App& a = ready(PosicaoTerminal::Embaixo);
    std::filesystem::create_directories(dir / "outro");
    run(acao::Abrir{});
    a.terminal.usado = true;
    a.run_action(context, acoes::OpenVault{dir / "outro"});
    ASSERT_TRUE(a.modal);
    // The dialog carries the action it held back, so that the switch can be carried out after the
    // user agrees.
    auto* held = std::get_if<app::modais::TerminalRunning>(&*a.modal);
    ASSERT_TRUE(held && held->action);
    EXPECT_TRUE(std::holds_alternative<acoes::OpenVault>(*held->action));
    EXPECT_EQ(a.vault->root(), vault_dir()) << "not switched yet";

    // Only queued here; the frame below handles it. The first dialog is taken away before that, so
    // the one found afterwards comes from the request to close.
    shell.push(gui::event::CloseRequested{});
    a.modal.reset();
    frame();
    ASSERT_TRUE(a.modal);
    EXPECT_TRUE(std::holds_alternative<app::modais::TerminalRunning>(*a.modal));

    // Confirming ends the session first, then switches.
    a.modal.reset();
    a.actions.push_back(acoes::TerminalPanel{acao::Encerrar{}});
    // Queued after the end of the session on purpose: with the shell still in use, the switch
    // would be held again and the vault would stay the same.
    a.actions.push_back(acoes::OpenVault{dir / "outro"});
    a.run_actions(context);
    EXPECT_FALSE(a.terminal.sessao);
    EXPECT_EQ(a.vault->root(), dir / "outro");
}

}  // namespace
