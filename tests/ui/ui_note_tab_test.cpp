// The note tab and the body editor: the column's geometry, the gutter, the buffer's binding to
// the note, writing back, the undo history carried across a mode switch, and the tab drawn
// into an App over a vault.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../gui/harness.h"
#include "app_note_body.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/text_edit_state.h"
#include "note_tab_fixture.h"
#include "ui_note.h"

namespace {

using ui_note::Coluna;

// The third argument is the width taken by the gutter. Without it the text gets the area less 80:
// 300 gives 220, and 2000 gives 1920, or 700 when the readable limit applies. The offset is the
// centring margin less 7, as in (2000 - 700) / 2 - 7 = 643. An area of 150 would leave 70, so the
// floor of 200 applies instead.
TEST(NoteColumn, GeometryFollowsTheAreaWidth) {
    struct Case {
        float w;
        bool readable;
        Coluna want;
    };
    const Case cases[] = {
        {300, true, {220, 33, 220}},
        {2000, true, {700, 643, 700}},
        {2000, false, {1920, 33, 1920}},
        {150, true, {200, 16, 200}},  // wider than the view: cut at its right edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        EXPECT_EQ(ui_note::coluna(c.w, c.readable, 0), c.want);
    }
    // The gutter comes out of the text's width: 220 - 40 = 180. A gutter of 150 would leave 70,
    // which is raised to 120.
    EXPECT_EQ(ui_note::coluna(300, true, 40).content, 180);
    EXPECT_EQ(ui_note::coluna(300, true, 150).content, 120) << "never narrower than 120";
}

TEST(NoteGutter, OneDigitMoreFromTheTenthLine) {
    gui::testing::Harness h;
    float one = 0, nine = 0, ten = 0, zero_width = 0;
    h.frame([&](gui::Context& ctx) {
        one = ui_note::largura_da_margem(ctx, 1, 16);
        nine = ui_note::largura_da_margem(ctx, 9, 16);
        ten = ui_note::largura_da_margem(ctx, 10, 16);
        // Measures one "0" in the gutter's own font, monospace at 0.9 of the body size, so the
        // expected width does not depend on the metrics of the font in use. A one-digit gutter is
        // that width plus 28, rounded up.
        gui::LayoutJob job = gui::LayoutJob::single_section(
            "0", gui::TextFormat::simple({16 * 0.9f, gui::FontFamily::monospace()}));
        zero_width = gui::text_engine(ctx).layout(std::move(job))->rect().width();
    });
    EXPECT_EQ(one, std::ceil(zero_width + 28));
    EXPECT_EQ(nine, one);
    EXPECT_GT(ten, one);
    EXPECT_EQ(ui_note::linhas(""), 1u);
    // Ten line breaks make eleven lines, because the empty line after the last break counts too.
    // For the same reason an empty text has one line.
    EXPECT_EQ(ui_note::linhas("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n"), 11u);
}

TEST(NoteGutter, CountKeptByPathAndStamp) {
    ui_note::Margem margem;
    EXPECT_EQ(margem.linhas("a.md", 1, "x\ny"), 2u);
    // The text differs here but the old count comes back: only the path and the stamp are
    // compared. A caller that changes the text without changing the stamp would get a stale number
    // of lines. The checks below change one half of the key at a time.
    EXPECT_EQ(margem.linhas("a.md", 1, "x\ny\nz"), 2u) << "same stamp: kept";
    EXPECT_EQ(margem.linhas("a.md", 2, "x\ny\nz"), 3u);
    EXPECT_EQ(margem.linhas("b.md", 2, "x"), 1u);
}

TEST(CaptureReference, RewritesTheMarginLines) {
    EXPECT_EQ(ui_note::referencia_de_captura("a\nb\nc"), "a\nb\nc");
    EXPECT_EQ(ui_note::referencia_de_captura("a\nb\nc\nd\n"), "a\nb\nc\n");
    std::string text;
    // Fourteen lines, l0 to l13, are enough to reach every rewrite: l3 and l4 become one old
    // paragraph, l8 becomes the old reference, and a removed line appears between l11 and l12. The
    // shorter texts above show the limits: three lines stay as they are, and a fourth is dropped.
    for (int i = 0; i < 14; ++i) text += "l" + std::to_string(i) + "\n";
    EXPECT_EQ(ui_note::referencia_de_captura(text),
              "l0\nl1\nl2\nparágrafo antigo\nl5\nl6\nl7\nreferência antiga\nl9\nl10\nl11\n"
              "linha removida\nl12\nl13\n");
}

TEST(LineStart, BodyLinesCountedAfterThePrefix) {
    EXPECT_EQ(ui_note::inicio_da_linha("ab\ncé\nd", 0, 0), 0u);
    EXPECT_EQ(ui_note::inicio_da_linha("ab\ncé\nd", 2, 0), 6u);
    EXPECT_EQ(ui_note::inicio_da_linha("ab\ncé\nd", 0, 1), 3u);
    EXPECT_EQ(ui_note::inicio_da_linha("ab\ncé\nd", 9, 0), 7u) << "capped at the text's end";
}

TEST(GridTables, TheTableWithTheCaretOnItsSeparatorShowsAsText) {
    const std::string text = "| a | b |\n|---|---|\n| 1 | 2 |\n\n| c |\n|---|\n";
    const std::vector<markdown::Table> tables = markdown::tables(text);
    ASSERT_EQ(tables.size(), 2u);
    // Three characters into the first separator row. The text is plain ASCII, so the byte offset
    // from find is also a character position. Only that row turns its table into text: a caret at
    // 2, in the header row, leaves both as grids, and so does passing false as the last argument.
    const std::size_t on_separator = text.find("|---|---|") + 3;
    EXPECT_EQ(ui_note::tabelas_da_grade(tables, text, on_separator, true).size(), 1u);
    EXPECT_EQ(ui_note::tabelas_da_grade(tables, text, on_separator, false).size(), 2u);
    EXPECT_EQ(ui_note::tabelas_da_grade(tables, text, 2, true).size(), 2u);
}

// [SECTION] Binding

TEST(Binding, TableOfCases) {
    // The state every case is compared with: a.md outside source mode, in tab 7, at generation 3.
    // The first five cases differ from it in one thing at most. The last one switches mode and has
    // a new generation, and that alone turns carrying the history into a reload, even though the
    // text is the same.
    editor::EditorState editor;
    editor.note = editor::NoteRef{"a.md", false};
    editor.tab = 7;
    editor.doc_gen = 3;
    using L = ui_note::Ligacao;
    struct Case {
        const char* what;
        std::string path;
        bool source;
        std::uint64_t tab;
        bool same_text;
        std::uint64_t gen;
        L want;
    };
    const Case cases[] = {
        {"same note, mode, tab and text", "a.md", false, 7, true, 3, L::mantem},
        {"mode switch of an unchanged note", "a.md", true, 7, true, 3, L::leva_historico},
        {"another tab", "a.md", false, 8, true, 3, L::recarrega},
        {"another note", "b.md", false, 7, true, 3, L::recarrega},
        {"text changed elsewhere", "a.md", false, 7, false, 3, L::recarrega},
        {"switch after a reload from disk", "a.md", true, 7, true, 4, L::recarrega},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ui_note::ligacao(editor, c.path, c.source, c.tab, c.same_text, c.gen), c.want);
    }
}

// [SECTION] Undo across modes

gui::TextEditState with_history(std::vector<gui::UndoState> states) {
    // The states are added in the order given, oldest first, so the last one in the list is the
    // newest.
    gui::TextEditState state;
    for (gui::UndoState& s : states) state.history.add(std::move(s));
    return state;
}

// Copies the undo states out, oldest first, so that a whole history can be compared with ==, both
// texts and carets.
std::vector<gui::UndoState> states_of(const gui::UndoHistory& history) {
    std::vector<gui::UndoState> out;
    for (std::size_t i = 0; i < history.size(); ++i) out.push_back(history.state(i));
    return out;
}

TEST(UndoAcrossModes, ToSourceEveryTextGainsThePrefix) {
    gui::TextEditState state =
        with_history({{gui::CursorRange::caret(0), "a"}, {gui::CursorRange::caret(2), "ab"}});
    state.cursor = gui::CursorRange::caret(3);
    // The block is 4 + 5 + 4 = 13 characters long, so every position moves by 13: the cursor from
    // 3 to 16, the stored carets from 0 and 2 to 13 and 15. The stored texts need the block as
    // well, or an undo in source mode would delete the front matter from the file.
    ui_note::converte_historico(state, true, "---\nx: 1\n---\n", "---\nx: 1\n---\nabc");
    EXPECT_EQ(state.cursor, gui::CursorRange::caret(16));
    EXPECT_EQ(states_of(state.history),
              (std::vector<gui::UndoState>{{gui::CursorRange::caret(13), "---\nx: 1\n---\na"},
                                           {gui::CursorRange::caret(15), "---\nx: 1\n---\nab"}}));
    EXPECT_EQ(state.history.redo_size(), 0u);
}

TEST(UndoAcrossModes, BackAStateWithAnotherFrontMatterEndsTheHistory) {
    gui::TextEditState state = with_history({{gui::CursorRange::caret(0), "---\nold\n---\nz"},
                                             {gui::CursorRange::caret(12), "---\nx\n---\na"},
                                             {gui::CursorRange::caret(13), "---\nx\n---\nab"}});
    state.cursor = gui::CursorRange::select(2, 13);
    // The block taken off is 10 characters long. The oldest state starts with another block, so it
    // can't be expressed as a body and is left out. The caret at 12 becomes 2, and the one at 13
    // would be 3 but is held at 2, the length of "ab". The selection's start, 2, would fall to -8
    // and stops at 0.
    ui_note::converte_historico(state, false, "---\nx\n---\n", "ab");
    EXPECT_EQ(state.cursor, gui::CursorRange::select(0, 2)) << "moved back, not below 0";
    EXPECT_EQ(states_of(state.history),
              (std::vector<gui::UndoState>{{gui::CursorRange::caret(2), "a"},
                                           {gui::CursorRange::caret(2), "ab"}}))
        << "carets moved back, capped at the new buffer";
}

TEST(UndoAcrossModes, WithoutFrontMatterAllCarriesUnchanged) {
    const std::vector<gui::UndoState> states{{gui::CursorRange::caret(1), "a"},
                                             {gui::CursorRange::select(0, 2), "ab"}};
    // With an empty block there is nothing to add or strip, so both directions must give the same
    // cursor and the same states.
    for (bool to_source : {true, false}) {
        gui::TextEditState state = with_history(states);
        state.cursor = gui::CursorRange::caret(2);
        ui_note::converte_historico(state, to_source, "", "ab");
        EXPECT_EQ(state.cursor, gui::CursorRange::caret(2));
        EXPECT_EQ(states_of(state.history), states);
    }
}

TEST(UndoAcrossModes, OnlyTheNewestStatesThatFitStay) {
    const std::string big(10, 'x');
    gui::TextEditState state = with_history({{{}, big + "1"}, {{}, big + "2"}, {{}, big + "3"}});
    // Each state holds 11 bytes and the limit is 25: the two newest take 22, and a third would
    // make 33. The oldest is the one given up, so the most recent steps can still be undone.
    ui_note::converte_historico(state, true, "", big, 25);
    EXPECT_EQ(states_of(state.history),
              (std::vector<gui::UndoState>{{{}, big + "2"}, {{}, big + "3"}}));
}

TEST(UndoAcrossModes, NothingToRedoAfterASwitch) {
    gui::TextEditState state = with_history({{{}, "a"}, {{}, "ab"}});
    const gui::UndoState current{gui::CursorRange::caret(2), "ab"};
    // Undoing first leaves a state to redo, and the assertion below confirms it. The final check
    // therefore shows that the conversion itself dropped it, not that there was nothing to redo
    // from the start.
    const auto back = state.history.undo(current);
    ASSERT_TRUE(back);
    ASSERT_TRUE(state.history.can_redo(*back));
    ui_note::converte_historico(state, true, "", "a");
    EXPECT_FALSE(state.history.can_redo(*back));
}

TEST(UndoAcrossModes, UndoPointAddsOnceAndKeepsTheLimit) {
    gui::TextEditState state;
    ui_note::ponto_de_desfazer(state, "ab", 0, 2);
    // The same text and range again: nothing is added, so one undo step can't turn into two
    // identical ones.
    ui_note::ponto_de_desfazer(state, "ab", 0, 2);
    ASSERT_EQ(state.history.size(), 1u);
    EXPECT_EQ(state.history.newest().range, gui::CursorRange::select(0, 2));
    // Each text differs from the one before, so all 120 are accepted as new states, yet the
    // history stays at 100.
    for (int i = 0; i < 120; ++i) ui_note::ponto_de_desfazer(state, std::to_string(i), 0, 0);
    EXPECT_EQ(state.history.size(), 100u);
}

// [SECTION] The tab in the App

class NoteTab : public NoteTabFixture {
protected:
    // The body editor alone, as for a path the tab itself would show as not editable.
    void draw_body() {
        // Calls the body editor directly, without the tab around it, which would put a notice in
        // its place. The 5 is the id of the fixture's tab, and the rectangle covers the same 800
        // by 600 as the area.
        runner.frame([this](gui::Context& ctx) {
            gui::show_area(
                ctx, gui::Id::make("tab"), {.position = {0, 0}, .size = gui::Vec2{800, 600}},
                [&](gui::Ui& ui) {
                    app->ui_body_editor(ui, shown, 600, false, 5, {{0, 0}, {800, 600}}, 0);
                });
        });
    }
    // Two frames are needed: the first takes up the request and clears the flag, and the widget
    // holds the keyboard focus by the end of the second. Text typed after a single frame could
    // miss the editor.
    void focus() {
        app->session->note->editor.focus_editor = true;
        draw();
        draw();
    }
    // Empty in two cases: no state is stored for the body widget, or one is stored without a
    // cursor. Tests that read a position assert on it first.
    std::optional<gui::CursorRange> caret() {
        auto state = gui::TextEditState::load(context, body());
        return state ? state->cursor : std::nullopt;
    }
};

TEST_F(NoteTab, TypingIntoAnEmptyNoteReachesTheDocumentInTheSameFrame) {
    put("Vazia.md", "");
    start_in_vault();
    open("Vazia.md");
    focus();
    EXPECT_TRUE(app->session->note->editor.buffer().empty());
    type("O");
    EXPECT_EQ(text_of("Vazia.md"), "O");
    EXPECT_EQ(app->session->note->editor.synced, "O");
    EXPECT_TRUE(app->toasts.empty());
}

TEST_F(NoteTab, TheFrontMatterIsWrittenBackByteForByte) {
    put("Nota.md", "---\ntags: [a]\n---\ncorpo");
    start_in_vault();
    open("Nota.md");
    focus();
    EXPECT_EQ(app->session->note->editor.buffer(), "corpo");
    EXPECT_EQ(app->session->note->editor.front_matter, "---\ntags: [a]\n---\n");
    type("X");
    // The expected file is built from the buffer, so the test does not depend on where in the body
    // the "X" landed. What it fixes is that the block comes first, unchanged, and is not part of
    // the buffer.
    EXPECT_EQ(text_of("Nota.md"), "---\ntags: [a]\n---\n" + app->session->note->editor.buffer());
    EXPECT_NE(app->session->note->editor.buffer().find('X'), std::string::npos);
}

TEST_F(NoteTab, ARefusedWriteToastsOnceAndTheNextChangeIsTriedAgain) {
    start_in_vault();
    open("Ausente.md");
    // focus() can't be used here because it draws the whole tab, and Ausente.md was never put in
    // the vault. The flag is set by hand and the body alone is drawn twice.
    app->session->note->editor.focus_editor = true;
    draw_body();
    draw_body();
    shell.push(gui::event::Text{"a"});
    draw_body();
    EXPECT_EQ(toasts(), std::vector<std::string>{
                            "Ausente.md não está carregado no cofre e não pode ser editado."});
    EXPECT_EQ(app->session->note->editor.buffer(), "a") << "the buffer keeps the change";
    draw_body();
    EXPECT_EQ(app->toasts.size(), 1u) << "not repeated every frame";
    // A new change leads to a new attempt and so to a second toast. A frame without a change, like
    // the one just before, makes no attempt.
    shell.push(gui::event::Text{"b"});
    draw_body();
    EXPECT_EQ(app->toasts.size(), 2u);
}

TEST_F(NoteTab, BindingKeepsRebuildsOrCarriesTheCaret) {
    put("Nota.md", "---\nx: 1\n---\ncorpo\n");
    put("Outra.md", "outra");
    start_in_vault();
    open("Nota.md");
    focus();
    // The starting point for the whole test. Keeping the binding and switching modes leave the
    // counter alone, while an outside change, another note and another tab each add one.
    const std::uint64_t rebuilds = app->session->note->editor.rebuilds;
    draw();
    EXPECT_EQ(app->session->note->editor.rebuilds, rebuilds) << "same note, mode, tab and text";
    type("a");  // typing, then a switch: the history still carries
    ASSERT_TRUE(caret());
    const std::size_t before = caret()->primary;

    app->tabs.edit(0).source = true;
    draw();
    EXPECT_EQ(app->session->note->editor.rebuilds, rebuilds);
    EXPECT_EQ(app->session->note->editor.buffer(), text_of("Nota.md"));
    ASSERT_TRUE(caret());
    // The block "---\nx: 1\n---\n" is 13 characters long, and the source buffer has it in front of
    // the body. Switching back takes the 13 off again.
    EXPECT_EQ(caret()->primary, before + 13) << "the same character";

    app->tabs.edit(0).source = false;
    draw();
    EXPECT_EQ(caret()->primary, before);

    // set_text returns an error, so false means the write worked. It changes the document behind
    // the editor's back, and the next frame has to load the new text and drop the caret and the
    // history, which belong to the old one.
    ASSERT_FALSE(app->vault->set_text("Nota.md", "mudado fora"));
    draw();
    EXPECT_EQ(app->session->note->editor.rebuilds, rebuilds + 1) << "a text changed elsewhere";
    EXPECT_FALSE(caret());
    EXPECT_TRUE(
        gui::TextEditState::load(context, body()).value_or(gui::TextEditState{}).history.empty());

    open("Outra.md");
    draw();
    EXPECT_EQ(app->session->note->editor.rebuilds, rebuilds + 2) << "another note";
    // A new id on the same entry is enough to stand for another tab: the note, mode and text stay
    // as they were, so only the id can cause this rebuild.
    app->tabs.edit(0).id = 6;
    draw();
    EXPECT_EQ(app->session->note->editor.rebuilds, rebuilds + 3) << "another tab";
}

// A note without a front-matter block, whose body gets one completed by typing: the block goes
// to the properties and the buffer holds the body alone, as it does for the note opened afresh,
// so that toolbar and menu requests aimed at the body still match it.
TEST_F(NoteTab, ABlockCompletedInTheBodyBecomesTheFrontMatter) {
    put("Nota.md", "---\nx: 1\ncorpo\n");
    start_in_vault();
    open("Nota.md");
    focus();
    ASSERT_EQ(app->session->note->editor.buffer(), "---\nx: 1\ncorpo\n")
        << "no closing line: all body";
    gui::TextEditState state = *gui::TextEditState::load(context, body());
    // Position 9 is the start of "corpo": "---\n" takes 4 characters and "x: 1\n" takes 5. Typing
    // "---\n" there closes the block and leaves the caret at 13, exactly the block's length, so it
    // becomes 0 once the block leaves the buffer.
    state.cursor = gui::CursorRange::caret(9);
    state.store(context, body());
    type("---\n");
    ASSERT_EQ(text_of("Nota.md"), "---\nx: 1\n---\ncorpo\n");
    const std::uint64_t rebuilds = app->session->note->editor.rebuilds;
    draw();
    EXPECT_EQ(app->session->note->editor.buffer(), "corpo\n");
    EXPECT_EQ(app->session->note->editor.front_matter, "---\nx: 1\n---\n");
    EXPECT_EQ(app->session->note->editor.rebuilds, rebuilds) << "the same widget, still focused";
    EXPECT_EQ(caret(), gui::CursorRange::caret(0)) << "where the body now begins";
    // A target made now for tab 5 must hold against the hash of the shortened buffer. If the block
    // were still in one of the two, requests aimed at the body would be turned down.
    EXPECT_TRUE(app->alvo_vale(app->alvo_de(5, "Nota.md", false),
                               app->session->note->editor.buffer_hash()));
    type("a");
    EXPECT_EQ(text_of("Nota.md"), "---\nx: 1\n---\nacorpo\n");
}

TEST_F(NoteTab, CtrlZAfterSwitchingToSourceUndoesInTheWholeFile) {
    put("Nota.md", "---\nx: 1\n---\ncorpo");
    start_in_vault();
    open("Nota.md");
    focus();
    shell.set_time(10);
    type("A");
    shell.set_time(20);
    draw();  // the change becomes an undo state once it stood still
    ASSERT_NE(text_of("Nota.md").find('A'), std::string::npos);
    app->tabs.edit(0).source = true;
    // The two frames drawn here already show source mode, so the history has been converted before
    // Ctrl+Z arrives. The undone text must then be the whole file, block included, and not the
    // bare body that was recorded.
    focus();
    shell.push(gui::event::Key{gui::Key::Z, true, false, gui::Modifiers{.ctrl = true}});
    draw();
    EXPECT_EQ(text_of("Nota.md"), "---\nx: 1\n---\ncorpo");
}

TEST_F(NoteTab, SelectionAndLastCaretFollowTheCaret) {
    put("Nota.md", "um dois");
    start_in_vault();
    open("Nota.md");
    focus();
    gui::TextEditState state = *gui::TextEditState::load(context, body());
    // Characters 3 to 7 of "um dois" are "dois". The second argument is the end that moves, so it
    // is reported as the caret (7) and the first as the other end (3). The frame drawn after the
    // store copies both into the editor's fields.
    state.cursor = gui::CursorRange::select(3, 7);
    state.store(context, body());
    draw();
    EXPECT_EQ(app->session->note->editor.selection_text, "dois");
    ASSERT_TRUE(app->session->note->editor.last_caret);
    EXPECT_EQ(app->session->note->editor.last_caret->note, "Nota.md");
    EXPECT_EQ(app->session->note->editor.last_caret->caret, 7u);
    EXPECT_EQ(app->session->note->editor.last_caret->other, 3u);
}

TEST_F(NoteTab, FocusWaitsWhileARenameIsQueued) {
    put("Nota.md", "x");
    start_in_vault();
    open("Nota.md");
    draw();
    app->session->note->editor.focus_editor = true;
    // With a rename of this note in the queue, drawing must leave the focus request standing
    // instead of using it up. Clearing the queue below only removes the obstacle; the rename is
    // never carried out. The request is then taken in one frame and the focus is there in the
    // next.
    app->actions.push_back(app::acoes::RenamePath{"Nota.md", "Nova.md"});
    draw();
    EXPECT_TRUE(app->session->note->editor.focus_editor);
    app->actions.clear();
    draw();
    EXPECT_FALSE(app->session->note->editor.focus_editor);
    draw();
    EXPECT_TRUE(context.has_focus(body()));
}

TEST_F(NoteTab, JumpLineOnlyForItsOwnTabAndNote) {
    put("Nota.md", "a\nb");
    start_in_vault();
    open("Nota.md");
    draw();
    // The fields are the line, the tab's id and the note. No tab has the id 99, so the request is
    // thrown away; left standing, it could fire later. The second one names the open tab, 5, and
    // is used up by a single frame.
    app->session->note->editor.jump_line = editor::JumpLine{0, 99, "Nota.md"};
    draw();
    EXPECT_FALSE(app->session->note->editor.jump_line) << "its tab is gone";
    app->session->note->editor.jump_line = editor::JumpLine{1, 5, "Nota.md"};
    draw();
    EXPECT_FALSE(app->session->note->editor.jump_line) << "done";
    EXPECT_FALSE(caret()) << "the caret does not move";
}

TEST_F(NoteTab, ANoteNotUtf8ShowsTheNoticeAndNoEditor) {
    // The bytes 0xFF and 0xFE never occur in UTF-8. The space also ends the second escape, since a
    // "b" right after it would be read as another hex digit. With no note bound, the table list is
    // empty but can still be dereferenced.
    put("Bin.md", std::string("a\xff\xfe b", 5));
    start_in_vault();
    open("Bin.md");
    draw();
    EXPECT_FALSE(app->session->note->editor.note) << "the buffer is not bound";
    EXPECT_EQ(app->tabelas_da_nota()->size(), 0u);
}

// The red line names the file's own cause, as the vault found it when it tried to load it.
TEST_F(NoteTab, TheNoticeOfAFileThatCannotBeEditedNamesItsCause) {
    put("Bin.md", std::string("a\xff\xfe b", 5));
    // One byte over the limit, the smallest size that is refused.
    put("Grande.md", std::string(vault::MAX_DOC_BYTES + 1, 'a'));
    put("Sem acesso.md", "segredo");
    put("Erro.md", "x");
    put("aux.md", "x");
    platform::set_fault_hook([](platform::FsOp op, const std::filesystem::path& path) {
        const std::string name = path.filename().string();
        // Only opening and reading can fail, so every other operation works on these files as
        // usual. An empty optional lets the real operation go ahead.
        if (op != platform::FsOp::Open && op != platform::FsOp::Read)
            return std::optional<platform::OsError>();
        if (name == "Sem acesso.md") return std::optional(platform::os_error(EACCES));
        if (name == "Erro.md") return std::optional(platform::os_error(EIO));
        return std::optional<platform::OsError>();
    });
    start_in_vault();
    // Cleared as soon as the vault has loaded. The notices below must therefore come from the
    // cause kept at load time, and the rescan at the end can read the files. A hook left in place
    // would also reach the tests that run after this one.
    platform::set_fault_hook({});
    const struct {
        std::string path;
        std::string notice;
    } cases[] = {
        {"Bin.md", "Este arquivo não é texto UTF-8 e não pode ser editado."},
        {"Grande.md", "Este arquivo é grande demais (limite de 4 MiB) e não pode ser editado."},
        {"Sem acesso.md", "Sem permissão para ler este arquivo; ele não pode ser editado."},
        {"Erro.md", "Não foi possível ler este arquivo (" + platform::os_error(EIO).message +
                        "); ele não pode ser editado."},
        {"aux.md",
         "Este arquivo não pode ser editado: Caminho inválido (nome reservado pelo Windows): "
         "aux.md"},
        {"Ausente.md", "Este arquivo não está carregado e não pode ser editado."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui_note::aviso_nao_editavel(&*app->vault, c.path), c.notice) << c.path;
    }
    // Once the file can be read, the note loads and is edited as any other.
    (void)app->vault->rescan();
    EXPECT_TRUE(app->vault->doc("Sem acesso.md"));
}

TEST_F(NoteTab, TablesReadAgainOnlyWhenTheBufferChanged) {
    put("T.md", "| a |\n|---|\n| 1 |\n");
    start_in_vault();
    open("T.md");
    draw();
    const auto first = app->tabelas_da_nota();
    EXPECT_EQ(first->size(), 1u);
    // Compares the pointers, not the tables: an unchanged buffer must give back the very same
    // list, where an equal but newly read one would fail.
    EXPECT_EQ(app->tabelas_da_nota(), first);
    app->session->note->editor.set_buffer("nada");
    EXPECT_TRUE(app->tabelas_da_nota()->empty());
}

// With the caret on a table's separator row that table is left as text; the answer is kept while
// the caret and the buffer stay, and worked out again when either moves.
TEST_F(NoteTab, TheTablesAsGridsFollowTheCaretAndTheBuffer) {
    const std::string text = "| a |\n|---|\n| 1 |\n\n| b |\n|---|\n| 2 |\n";
    put("T.md", text);
    start_in_vault();
    open("T.md");
    draw();
    const std::size_t on_first = text.find("|---|") + 2;
    const std::size_t on_second = text.rfind("|---|") + 2;
    // A caret is passed as a selection whose two ends are equal.
    const auto grids = [&](std::size_t caret) {
        return app->tabelas_da_grade(editor::Selection{caret, caret});
    };
    EXPECT_EQ(grids(0)->size(), 2u);
    EXPECT_EQ(grids(0), grids(0)) << "kept while the caret stays";
    const auto first_as_text = grids(on_first);
    ASSERT_EQ(first_as_text->size(), 1u);
    const auto all = app->tabelas_da_nota();
    // With the caret in the first separator, the one grid left is the second table, recognised by
    // where its separator starts. The caret in the second separator leaves the first table.
    EXPECT_EQ(first_as_text->front().separator.start, (*all)[1].separator.start);
    EXPECT_EQ(grids(on_first), first_as_text);
    EXPECT_EQ(grids(on_second)->front().separator.start, (*all)[0].separator.start);
    EXPECT_EQ(grids(0)->size(), 2u);
    EXPECT_EQ(app->tabelas_da_grade(editor::Selection{on_first, on_first + 1})->size(), 2u)
        << "a selection leaves every table a grid";
    // The added row is 6 characters long. Position 8 was inside the first separator and now falls
    // in the header "| a |", so both tables are grids. An answer kept by caret alone would still
    // give one.
    app->session->note->editor.set_buffer("|---|\n" + text);
    EXPECT_EQ(grids(on_first)->size(), 2u) << "the same caret over another buffer";
    EXPECT_EQ(grids(2)->size(), 2u) << "no table begins at the first line";
}

TEST_F(NoteTab, NotaEmCodigo) {
    put("a.md", "x");
    put("b.txt", "x");
    start_in_vault();
    std::vector<app::Tab> tabs{{.view = app::FileView{"a.md"}, .id = 1},
                               {.view = app::FileView{"b.txt"}, .id = 2},
                               {.view = app::FileView{"c.md"}, .id = 3}};
    // All three tabs are in source mode, so each refusal below has a cause of its own: the
    // extension, a file that was never put in the vault, or an index past the last tab.
    for (app::Tab& t : tabs) t.source = true;
    EXPECT_EQ(ui_note::nota_em_codigo(tabs, 0, app->vault), "a.md");
    EXPECT_EQ(ui_note::nota_em_codigo(tabs, 1, app->vault), std::nullopt) << ".txt";
    EXPECT_EQ(ui_note::nota_em_codigo(tabs, 2, app->vault), std::nullopt) << "not loaded";
    EXPECT_EQ(ui_note::nota_em_codigo(tabs, 3, app->vault), std::nullopt) << "no such tab";
    tabs[0].reading = true;
    EXPECT_EQ(ui_note::nota_em_codigo(tabs, 0, app->vault), std::nullopt) << "reading mode";
    EXPECT_EQ(ui_note::nota_em_codigo(tabs, 0, std::nullopt), std::nullopt);
}

TEST_F(NoteTab, TwoTabsOfOneNoteKeepTheirOwnScrollPositions) {
    std::string longa;
    for (int i = 0; i < 200; ++i) longa += "linha " + std::to_string(i) + "\n";
    put("Longa.md", longa);
    start_in_vault();
    open("Longa.md");
    // Rebuilds the id under which the scroll area stores its offset. It has to follow the same
    // steps in the same order as the drawing code, or the test would read another entry. The tab's
    // id is part of it, which is what keeps two tabs of one note apart.
    const auto scroll_of = [](std::uint64_t tab) {
        return gui::Id::make("gui.scroll")
            .with(gui::Id::make("tab"))
            .with(gui::Id::make("scroll").with(tab).with(std::string_view("Longa.md")));
    };
    draw();
    // Set after a first frame has laid the note out. The 200 lines are much taller than the view,
    // so the next frame has no reason to cut 300 back.
    gui::set_scroll_offset(context, scroll_of(5), {0, 300});
    draw();
    EXPECT_EQ(gui::scroll_offset(context, scroll_of(5)).y, 300);
    app->tabs.edit(0).id = 6;
    draw();
    EXPECT_EQ(gui::scroll_offset(context, scroll_of(6)).y, 0);
    // Going back to the first id finds the old offset, so drawing the other tab did not overwrite
    // it.
    app->tabs.edit(0).id = 5;
    draw();
    EXPECT_EQ(gui::scroll_offset(context, scroll_of(5)).y, 300);
}

TEST_F(NoteTab, ATableTooWideSetsTheFlagWhichSourceModeClears) {
    std::string header = "|", separator = "|";
    // Eighty columns can't fit the view. A header and a separator row are enough to make a table,
    // so no body rows are needed.
    for (int i = 0; i < 80; ++i) {
        header += " coluna |";
        separator += "---|";
    }
    put("T.md", header + "\n" + separator + "\n");
    put("U.md", "| a |\n|---|\n| 1 |\n");
    start_in_vault();
    open("U.md");
    draw();
    EXPECT_FALSE(app->session->note->editor.table_too_wide);
    open("T.md");
    draw();
    EXPECT_TRUE(app->session->note->editor.table_too_wide);
    // The table is as wide as before, but source mode shows it as text, so the flag must not
    // survive from the last frame that drew it as a grid.
    app->tabs.edit(0).source = true;
    draw();
    EXPECT_FALSE(app->session->note->editor.table_too_wide);
}

}  // namespace
