// The editor's context menu in an App over a vault: the request queue drained into the body,
// opening the menu by a right click or Shift+F10 (only where the field shows and nothing covers
// it), its keys and results, and the read-only preview with its own menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_note_body.h"
#include "editor.h"
#include "editor_ops.h"
#include "gui/core/layout.h"
#include "gui/widgets/text_edit_state.h"
#include "note_tab_fixture.h"
#include "ui_note.h"

namespace {

using editor_menu::Acao;
using editor_ops::Op;
using gui::CursorRange;
using gui::Key;

// Tests act on the body in two ways: `request` puts an action straight into the editor's queue,
// while clicks and keys go through the menu itself. Both need a drawn frame to take effect.
class NoteMenu : public NoteBodyFixture {
protected:
    // The note `path` holding `text` in the one tab, drawn in `area`.
    void open(std::string_view path, std::string_view text, gui::Rect area = {{0, 0}, {800, 600}}) {
        // Set before opening, so every frame drawn for this note from here on uses the new area.
        note_area = area;
        open_in_editor(path, text);
    }
    // What is drawn over the note, then the queued actions as the frame runs them.
    void after_note(gui::Context& ctx) override {
        // `over` is drawn after the note, so it lies in the same frame as what it covers. The
        // actions come last, so those queued while drawing run in that same frame.
        if (over) over(ctx);
        app->run_actions(ctx);
    }
    void right_click(gui::Vec2 at) { click(at, gui::PointerButton::Secondary); }
    // Bypasses the menu. The target is taken at the moment of the call, which lets the drain tell
    // whether the note changed in between. Without `sel` the request names no range, and the drain
    // has to find one.
    void request(Acao acao, std::optional<std::pair<std::size_t, std::size_t>> sel = std::nullopt) {
        app->session->note->editor.pedidos.push_back(
            {.selection = sel, .alvo = app->alvo_de(TAB, shown, false), .acao = std::move(acao)});
    }
    // Where the body's text is laid out: its first row's left and centre.
    gui::Vec2 text_origin() {
        // The column starts 31 points down.
        const ui_note::Coluna c =
            ui_note::coluna(note_area.width(), app->config.settings.readable_width, 0);
        // The left edge is rounded to the nearest 1/32 of a point: 50.02 * 32 = 1600.64 becomes
        // 1601, giving 50.03125.
        return {note_area.min.x + std::round(c.left * 32) / 32, note_area.min.y + 31};
    }
    // Gathers each copy command still in the shell's list, in order, so a test clears the commands
    // first to see only what its own step copied. Empty when nothing was copied.
    std::vector<std::string> clipboard() const {
        std::vector<std::string> copied;
        for (const gui::WindowCommand& c : shell.commands()) {
            if (const auto* copy = std::get_if<gui::command::CopyText>(&c))
                copied.push_back(copy->text);
        }
        return copied;
    }
    // A paste starts as a request to the window; the text would arrive later as a `Paste` event.
    bool asked_for_paste() const {
        for (const gui::WindowCommand& c : shell.commands()) {
            if (std::holds_alternative<gui::command::RequestPaste>(c)) return true;
        }
        return false;
    }

    // Empty by default, which `after_note` tests before calling. Once set, it is drawn again in
    // every frame until it is set back to null.
    std::function<void(gui::Context&)> over;
};

// What `op` does to `text` at (a, b), as the engine does it.
std::string applied(std::string text, const Op& op, std::size_t a, std::size_t b) {
    // `op` edits the local copy in place, so the caller's string is untouched. A refused op fails
    // the test here instead of passing as unchanged text.
    EXPECT_TRUE(editor_ops::apply(op, text, a, b, false, false));
    return text;
}

// [SECTION] The request queue

TEST_F(NoteMenu, TwoRequestsAgainstOneTextPassInOneDrain) {
    // `second_sel` is given in positions of the text as it was before `first` ran.
    struct Case {
        const char* name;
        Op first;
        std::pair<std::size_t, std::size_t> first_sel;
        std::pair<std::size_t, std::size_t> second_sel;
    };
    // In the first case Bold turns "abc def" into "**abc** def", and Italic still gets 4 to 7
    // unshifted, which now covers "c**". In the second, Cut leaves "def", three characters, while
    // the second range was measured against seven.
    const Case cases[] = {
        {"lengthens", Op::Bold{}, {0, 3}, {4, 7}},
        {"shortens", Op::Cut{}, {0, 4}, {1, 40}},  // 40 is capped at the length, 7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(std::string(c.name) + ".md", "abc def");
        // Both requests are queued before any frame, so they hold the same target. The edit made
        // by the first must not cause the second to be refused as stale.
        request(Acao(c.first), c.first_sel);
        request(Acao(Op(Op::Italic{})), c.second_sel);
        draw();
        const std::string after_first =
            applied("abc def", c.first, c.first_sel.first, c.first_sel.second);
        // The cap is the length of "abc def", the text both requests were made against, not that
        // of the text left by the first one: {1, 40} becomes {1, 7}.
        const std::size_t capped = std::min<std::size_t>(c.second_sel.second, 7);
        EXPECT_EQ(text(), applied(after_first, Op::Italic{}, c.second_sel.first, capped));
        // A refusal would leave a toast, as in the stale request test, so an empty list shows that
        // both were accepted.
        EXPECT_TRUE(app->toasts.empty());
        EXPECT_TRUE(app->session->note->editor.pedidos.empty());
        EXPECT_TRUE(context.has_focus(body()));
    }
}

TEST_F(NoteMenu, ARequestMadeBeforeAnEditWrittenBackIsRefused) {
    open("nota.md", "abc def");
    // Taken before the typing below, so it describes "abc def" and no longer fits once "!" is
    // written back.
    const editor::Alvo stale = app->alvo_de(TAB, shown, false);
    place(CursorRange::caret(7));
    shell.push(gui::event::Text{"!"});
    draw();
    ASSERT_EQ(text(), "abc def!");
    // Pushed by hand because `request` would take a fresh target. The range 0 to 3 is still valid
    // in the new text, so only the old target can cause the refusal.
    app->session->note->editor.pedidos.push_back(
        {.selection = std::pair{0, 3}, .alvo = stale, .acao = Acao(Op(Op::Bold{}))});
    draw();
    EXPECT_EQ(text(), "abc def!");
    EXPECT_TRUE(has_toast("A nota mudou antes da ação; nada foi alterado."));
}

TEST_F(NoteMenu, WithoutSelectionOrCaretARequestActsAtTheEnd) {
    put("nota.md", "abc");
    start_in_vault();
    app->config.settings.inline_title = false;
    // The tab is built by hand and the request queued before the body is first drawn, so there is
    // no caret to act on. "!" then lands at 3, the end of "abc".
    app->tabs = {app::Tab{.view = app::FileView{"nota.md"}, .id = TAB}};
    app->active = 0;
    shown = "nota.md";
    note_area = {{0, 0}, {800, 600}};
    request(Acao(Op(Op::InsertText{"!"})));
    draw();
    EXPECT_EQ(text(), "abc!");
}

TEST_F(NoteMenu, SelectAllPasteAndTheLimit) {
    open("nota.md", "abc def");
    request(Acao(Acao::SelecionarTudo{}));
    draw();
    EXPECT_EQ(caret(), CursorRange::select(0, 7));

    place(CursorRange::select(4, 7));
    shell.clear_commands();
    // No text is inserted yet. The drain records the range to replace, 4 to 7, with the plain
    // flag, and asks the window for the clipboard.
    request(Acao(Acao::Colar{editor_menu::ModoColar::TextoSimples}));
    draw();
    ASSERT_TRUE(app->session->note->editor.pending_paste);
    EXPECT_EQ(app->session->note->editor.pending_paste->start, 4u);
    EXPECT_EQ(app->session->note->editor.pending_paste->end, 7u);
    EXPECT_TRUE(app->session->note->editor.pending_paste->plain);
    // The wait for the clipboard ends three seconds after the app's clock at the time of the
    // request.
    EXPECT_NEAR(app->session->note->editor.pending_paste->deadline, app->clock + 3, 1e-9);
    EXPECT_TRUE(asked_for_paste());
    // No `Paste` event will come in this test, so the wait is dropped before the next step.
    app->session->note->editor.pending_paste.reset();

    // The empty range at 0 replaces nothing, so the result would be the limit plus the 7
    // characters already there. The insertion is refused whole, not shortened to fit.
    request(Acao(Op(Op::InsertText{std::string(ui_note::LIMITE_DA_NOTA, 'x')})), std::pair{0, 0});
    draw();
    EXPECT_EQ(text(), "abc def");
    EXPECT_TRUE(has_toast("A nota passaria do limite de 4 MiB do app; nada foi alterado."));
}

// [SECTION] The menu on the body

TEST_F(NoteMenu, BoldFromTheMenuAndCtrlZTakesItBack) {
    open("nota.md", "palavra outra");
    place(CursorRange::select(0, 7));
    // Ten points right of the text's left edge falls within the selected "palavra".
    right_click(text_origin() + gui::Vec2{10, 10});
    ASSERT_TRUE(app->session->note->editor.menu);
    EXPECT_EQ(caret(), CursorRange::select(0, 7));  // inside the selection: kept
    const gui::Rect main = *app->session->note->editor.menu->ret_principal;
    // From the menu's top: 4 of padding, two rows of 28, a 9 point separator, then 14 to the
    // middle of the next row, 83 in all. A change in the menu's lines or row height moves this
    // point.
    click({main.min.x + 40, main.min.y + 4 + 2 * 28 + 9 + 14});  // "Formatar"
    ASSERT_TRUE(app->session->note->editor.menu && app->session->note->editor.menu->submenu);
    const gui::Rect sub = *app->session->note->editor.menu->ret_submenu;
    // The middle of the submenu's first row, 4 of padding plus half of 28.
    click({sub.min.x + 40, sub.min.y + 4 + 14});  // "Negrito"
    // The menu closes in the click itself; one more frame is drawn before the text is checked, so
    // the edit can run on the body.
    EXPECT_FALSE(app->session->note->editor.menu);
    draw();
    EXPECT_EQ(text(), "**palavra** outra");
    EXPECT_TRUE(context.has_focus(body()));
    // A single undo must remove both pairs of asterisks, so the menu's edit counts as one step.
    key(Key::Z, gui::CTRL_KEY);
    EXPECT_EQ(text(), "palavra outra");
}

TEST_F(NoteMenu, CutCopiesAndDeletes) {
    open("nota.md", "palavra outra");
    // Eight characters, so the space after "palavra" is cut too and "outra" is left with no
    // leading space.
    place(CursorRange::select(0, 8));
    shell.clear_commands();
    key(Key::F10, gui::SHIFT_KEY);
    ASSERT_TRUE(app->session->note->editor.menu);
    key(Key::ArrowDown);  // "Adicionar link" ... down to "Cortar"
    while (app->session->note->editor.menu->destaque != 7u) key(Key::ArrowDown);
    key(Key::Enter);
    EXPECT_FALSE(app->session->note->editor.menu);
    draw();
    EXPECT_EQ(clipboard(), std::vector<std::string>{"palavra "});
    EXPECT_EQ(text(), "outra");
}

TEST_F(NoteMenu, ARightClickOutsideTheSelectionMovesTheCaretFirst) {
    open("nota.md", "palavra outra coisa");
    place(CursorRange::select(0, 3));
    // Far enough right to pass the three selected letters. The exact position depends on glyph
    // widths, so the checks only ask for a collapsed caret beyond 3.
    right_click(text_origin() + gui::Vec2{100, 10});
    ASSERT_TRUE(app->session->note->editor.menu);
    ASSERT_TRUE(caret());
    EXPECT_TRUE(caret()->is_empty());
    EXPECT_GT(caret()->primary, 3u);
    EXPECT_EQ(app->session->note->editor.menu->posicao, (text_origin() + gui::Vec2{100, 10}));
}

TEST_F(NoteMenu, ARightClickNeverPutsTheCaretInsideAnEmojiSequence) {
    // Three emoji held together by two zero-width joiners. After the "a" they fill positions 1 to
    // 6, so 2, 3, 4 and 5 would split the sequence.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // 5 characters
    open("nota.md", "a" + family + "b");
    // Steps of 1.5 points give 40 presses, from 0 to 58.5, so many fall at different places within
    // the wide glyph.
    for (float x = 0; x < 60; x += 1.5f) {
        right_click(text_origin() + gui::Vec2{x, 10});
        ASSERT_TRUE(app->session->note->editor.menu) << x;
        const std::size_t at = caret()->primary;
        EXPECT_TRUE(at <= 1 || at >= 6) << x << " put the caret at " << at;
        // Closes the menu, so the next press opens a new one instead of meeting the one already
        // open.
        key(Key::Escape);
    }
}

TEST_F(NoteMenu, ShiftF10OpensAtTheCaret) {
    open("nota.md", "linha um\nlinha dois");
    // "linha um" and its line break take 9 characters, so 12 is three into the second row.
    place(CursorRange::caret(12));
    key(Key::F10, gui::SHIFT_KEY);
    ASSERT_TRUE(app->session->note->editor.menu);
    const gui::Vec2 at = app->session->note->editor.menu->posicao;
    // The second row: its bottom is two rows down; the caret's left edge past "lin".
    EXPECT_GT(at.x, text_origin().x + 5);
    // The bounds are loose because a row is taller than the font size; they only have to tell the
    // second row from its neighbours.
    EXPECT_GT(at.y, text_origin().y + 2 * app->config.settings.font_size);
    EXPECT_LT(at.y, text_origin().y + 4 * app->config.settings.font_size);
}

TEST_F(NoteMenu, WhileOpenTypingDoesNothingAndDismissalGivesTheFocusBack) {
    open("nota.md", "abc");
    place(CursorRange::caret(3));
    key(Key::F10, gui::SHIFT_KEY);
    ASSERT_TRUE(app->session->note->editor.menu);
    // Text, plain keys, a shortcut and a paste arriving from the window are separate ways into the
    // field, and the open menu has to hold back each of them.
    shell.push(gui::event::Text{"x"});
    key(Key::X);
    key(Key::Backspace);
    key(Key::V, gui::CTRL_KEY);
    shell.push(gui::event::Paste{"colado"});
    draw();
    EXPECT_EQ(text(), "abc");
    EXPECT_TRUE(app->session->note->editor.menu);
    key(Key::Escape);
    EXPECT_FALSE(app->session->note->editor.menu);
    draw();
    EXPECT_TRUE(context.has_focus(body()));
    // A press elsewhere dismisses it too, not in its first frame.
    key(Key::F10, gui::SHIFT_KEY);
    click({780, 580});
    EXPECT_FALSE(app->session->note->editor.menu);
}

TEST_F(NoteMenu, ASelectionChangeWhileOpenChangesTheLinesInTheNextFrame) {
    open("nota.md", "palavra outra");
    place(CursorRange::caret(3));
    key(Key::F10, gui::SHIFT_KEY);
    ASSERT_TRUE(app->session->note->editor.menu);
    // The highlight is set directly to put it on a disabled line. Enter there must neither act nor
    // close the menu.
    app->session->note->editor.menu->destaque = 8;  // "Copiar", disabled without a selection
    key(Key::Enter);
    EXPECT_TRUE(app->session->note->editor.menu);
    // The menu stays open while the selection changes under it. The same Enter on the same line
    // now copies, so whether a line is enabled is worked out again from the current selection.
    place(CursorRange::select(0, 7));
    shell.clear_commands();
    key(Key::Enter);
    EXPECT_FALSE(app->session->note->editor.menu);
    EXPECT_EQ(clipboard(), std::vector<std::string>{"palavra"});
}

// The fault: the field runs on under what covers it; a press there is not the editor's.
TEST_F(NoteMenu, APressWhereTheFieldDoesNotShowOpensNoMenu) {
    std::string longa;
    for (int i = 0; i < 200; ++i) longa += "linha " + std::to_string(i) + "\n";
    // The view runs from y 40 to 560, and 200 lines are far taller than that. The presses at 580
    // and 20 therefore miss the view on either side.
    open("longa.md", longa, {{0, 40}, {800, 560}});
    // Below the view, where a status bar sits: the field's rectangle holds the point.
    right_click({300, 580});
    EXPECT_FALSE(app->session->note->editor.menu);
    // Scrolled, the field runs up under the strip above the view.
    for (int i = 0; i < 20; ++i) {
        // The pointer is put over the note in each round, so that the scroll goes to it.
        shell.push(gui::event::PointerMoved{{300, 300}});
        shell.push(gui::event::Scroll{{0, -200}, {}});
        draw();
    }
    right_click({300, 20});
    EXPECT_FALSE(app->session->note->editor.menu);
    // A backdrop over the note.
    over = [](gui::Context& ctx) {
        gui::show_area(
            ctx, gui::Id::make("fundo"),
            {.order = gui::Order::Middle, .position = {0, 0}, .size = gui::Vec2{800, 600}},
            [](gui::Ui& ui) {
                // The clickable sense makes the backdrop take the press; it covers the whole 800
                // by 600.
                ui.interact(ui.max_rect(), ui.make_id("fundo"), gui::Sense::clickable());
            });
    };
    // One frame with the backdrop in place before the press is made.
    draw();
    right_click({300, 300});
    EXPECT_FALSE(app->session->note->editor.menu);
    // Without it, the same press opens the menu.
    over = nullptr;
    draw();
    // The control for the presses above: the note is still scrolled and the point is the same, so
    // the backdrop alone had kept the menu shut.
    right_click({300, 300});
    EXPECT_TRUE(app->session->note->editor.menu);
}

TEST_F(NoteMenu, NoMenuWhileAModalIsOpen) {
    open("nota.md", "abc def");
    // The modal is set directly. The press is at an offset that opens the menu when no modal is
    // there.
    app->modal = app::modais::Help{};
    right_click(text_origin() + gui::Vec2{10, 10});
    EXPECT_FALSE(app->session->note->editor.menu);
}

// [SECTION] The read-only preview

class Preview : public NoteMenu {
protected:
    // A file the vault cannot edit: `text` is what the preview is handed.
    void open_preview(std::string text) {
        // Kept in a member because each `preview_frame` hands the full text over again.
        full = std::move(text);
        start_in_vault();
        shown = "arquivo.bin";
        note_area = {{0, 0}, {800, 600}};
        preview_frame();
        // Focus is asked for once a first frame has drawn the field, and the second frame lets it
        // settle. Keys and copies sent later depend on it.
        context.request_focus(field());
        preview_frame();
        ASSERT_TRUE(context.has_focus(field()));
    }
    void preview_frame() {
        // Draws only the preview, in an area of its own, in place of the note's frame. Actions
        // queued by the preview run before the frame ends.
        runner.frame([this](gui::Context& ctx) {
            app->clock = ctx.time();
            gui::show_area(ctx, gui::Id::make("tab"),
                           {.position = {0, 0}, .size = gui::Vec2{800, 600}},
                           [&](gui::Ui& ui) { app->ui_preview(ui, TAB, shown, full, 77, 700); });
            app->run_actions(ctx);
        });
    }
    // Press and release go into one frame, and that frame has to be the preview's.
    void press_key(Key k, gui::Modifiers m = {}) {
        shell.push(gui::event::Key{k, true, false, m});
        shell.push(gui::event::Key{k, false, false, m});
        preview_frame();
    }
    void copy() {
        shell.push(gui::event::Copy{});
        preview_frame();
    }
    gui::Id field() const { return ui_note::preview_id(TAB, shown); }
    void select(CursorRange range) {
        // Only the cursor is replaced; the rest of the field's stored state is kept, or a blank
        // one is used if there is none. The frame afterwards lets the preview see the new
        // selection.
        gui::TextEditState s =
            gui::TextEditState::load(context, field()).value_or(gui::TextEditState{});
        s.cursor = range;
        s.store(context, field());
        preview_frame();
    }
    std::string full;
};

TEST(PreviewText, CutAtItsTwentyThousandthCharacter) {
    const ui_note::Previa longa = ui_note::previa_de(std::string(50000, 'a'));
    EXPECT_EQ(longa.t, 20000u);
    EXPECT_EQ(longa.u, 50000u);
    EXPECT_TRUE(longa.cortada());
    EXPECT_EQ(ui_note::aviso_da_previa(longa.t, longa.u),
              "Mostrando só o começo do arquivo (20000 de 50000 caracteres). Selecionar tudo e "
              "copiar valem para o arquivo inteiro.");
    // The 20,000th character two bytes long: cut after it.
    const std::string multi = std::string(19999, 'a') + "é" + "bcd";
    // 19999 letters and "é" are 20000 characters but 20001 bytes, so a cut counted in bytes would
    // split the "é". With "bcd" the total is 20003 characters.
    const ui_note::Previa p = ui_note::previa_de(multi);
    EXPECT_EQ(p.mostrado, std::string(19999, 'a') + "é");
    EXPECT_EQ(p.t, 20000u);
    EXPECT_EQ(p.u, 20003u);
    // Exactly 20000 characters still fit; the text is cut only from 20001 on.
    const ui_note::Previa curta = ui_note::previa_de(std::string(20000, 'a'));
    EXPECT_FALSE(curta.cortada());
    EXPECT_FALSE(ui_note::previa_de("").cortada());
}

TEST(PreviewText, CountedOncePerStamp) {
    ui_note::CachePrevia cache;
    const std::string text(30000, 'x');
    // The text is the same throughout, so only the path and the stamp decide. The repeated call
    // reuses the first count; a new stamp and then a new path each add one, giving 3.
    cache.de("a.bin", 1, text);
    cache.de("a.bin", 1, text);
    EXPECT_EQ(cache.contagens(), 1u);
    cache.de("a.bin", 2, text);
    cache.de("b.bin", 2, text);
    EXPECT_EQ(cache.contagens(), 3u);
}

TEST_F(Preview, CtrlACtrlCCopiesTheWholeFile) {
    open_preview(std::string(50000, 'a'));
    shell.clear_commands();
    // The field holds just the first 20000 characters, so the 50000 copied have to come from the
    // full text.
    press_key(Key::A, gui::CTRL_KEY);
    copy();
    ASSERT_EQ(clipboard().size(), 1u);
    EXPECT_EQ(clipboard()[0].size(), 50000u);
    EXPECT_TRUE(has_toast("Copiado."));
}

TEST_F(Preview, APointerSelectionCopiesItsCharactersAndAFullOneTheFile) {
    open_preview(std::string(50000, 'a'));
    select(CursorRange::select(0, 10));
    shell.clear_commands();
    copy();
    EXPECT_EQ(clipboard(), std::vector<std::string>{std::string(10, 'a')});
    // The whole shown text selected again after a Ctrl+A: the whole file.
    press_key(Key::A, gui::CTRL_KEY);
    // A narrower selection comes in between, so the one that reaches both ends of the shown text
    // has to count as the whole file again.
    select(CursorRange::select(0, 5));
    select(CursorRange::select(0, 20000));
    shell.clear_commands();
    copy();
    ASSERT_EQ(clipboard().size(), 1u);
    EXPECT_EQ(clipboard()[0].size(), 50000u);
}

TEST_F(Preview, AShortFileLeavesCtrlAToTheField) {
    open_preview("curto");
    // Five characters are under the limit, so nothing is cut, and the field's own selection
    // already covers the file.
    press_key(Key::A, gui::CTRL_KEY);
    const auto state = gui::TextEditState::load(context, field());
    ASSERT_TRUE(state && state->cursor);
    EXPECT_EQ(state->cursor->end() - state->cursor->start(), 5u);
    shell.clear_commands();
    copy();
    EXPECT_EQ(clipboard(), std::vector<std::string>{"curto"});
}

TEST_F(Preview, ItsMenuSelectsAllAndCopiesTheWholeFile) {
    open_preview(std::string(50000, 'a'));
    // The events are pushed by hand so that the frame that handles them is the preview's.
    shell.push(gui::event::PointerButton{{100, 50}, gui::PointerButton::Secondary, true, {}});
    shell.push(gui::event::PointerButton{{100, 50}, gui::PointerButton::Secondary, false, {}});
    preview_frame();
    ASSERT_TRUE(app->session->note->editor.menu);
    // From a newly opened menu, one step up reaches the last line, index 11.
    press_key(Key::ArrowUp);  // "Selecionar tudo"
    EXPECT_EQ(app->session->note->editor.menu->destaque, 11u);
    press_key(Key::Enter);
    EXPECT_FALSE(app->session->note->editor.menu);
    const auto state = gui::TextEditState::load(context, field());
    // The selection covers the 20000 characters in the field, not the 50000 of the file, so the
    // copy below has to recognise it as everything.
    EXPECT_EQ(state->cursor, CursorRange::select(0, 20000));

    // The menu's copy, on the whole shown text: the whole file.
    preview_frame();
    shell.push(gui::event::PointerButton{{100, 50}, gui::PointerButton::Secondary, true, {}});
    shell.push(gui::event::PointerButton{{100, 50}, gui::PointerButton::Secondary, false, {}});
    preview_frame();
    ASSERT_TRUE(app->session->note->editor.menu);
    app->session->note->editor.menu->destaque = 8;  // "Copiar"
    shell.clear_commands();
    press_key(Key::Enter);
    ASSERT_EQ(clipboard().size(), 1u);
    EXPECT_EQ(clipboard()[0].size(), 50000u);
    preview_frame();
    EXPECT_TRUE(context.has_focus(field()));
}

TEST_F(Preview, ItsEditingLinesDoNothing) {
    open_preview("texto só de leitura");
    // With text selected, "Cortar" would be enabled in the editor, so here it is disabled because
    // the preview is read-only.
    select(CursorRange::select(0, 5));
    press_key(Key::F10, gui::SHIFT_KEY);
    ASSERT_TRUE(app->session->note->editor.menu);
    app->session->note->editor.menu->destaque = 7;  // "Cortar", disabled
    press_key(Key::Enter);
    EXPECT_TRUE(app->session->note->editor.menu);
    // Neither the app's actions nor the editor's requests received anything, so no edit is left
    // waiting for a later frame.
    EXPECT_TRUE(app->actions.empty());
    EXPECT_TRUE(app->session->note->editor.pedidos.empty());
}

}  // namespace
