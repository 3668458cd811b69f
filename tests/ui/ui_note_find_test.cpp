// The note's find and replace bar and its inline title: the matching and stepping rules, the
// shared match cache, and both drawn in a note tab of an App over a vault, driven by keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_note_body.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/text_edit_state.h"
#include "note_tab_fixture.h"
#include "ui_note.h"

namespace {

using editor::Match;

// Called with 2,500 pieces to build texts with more matches than the 2,000 that editor::find_all
// returns.
std::string repeated(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// [SECTION] Matching, stepping and replacing

TEST(FindMatching, LiteralAndCaseFolded) {
    // Ranges are half-open offsets in text order, and the query's own case doesn't matter: "ABC"
    // finds all three spellings.
    EXPECT_EQ(ui_note::find_all_unbounded("Abc abc ABC", "ABC"),
              (std::vector<Match>{{0, 3}, {4, 7}, {8, 11}}));
    // The query is literal text: as a pattern ".*" would match far more than the two characters at
    // 1 to 3.
    EXPECT_EQ(ui_note::find_all_unbounded("a.*b ab", ".*"), (std::vector<Match>{{1, 3}}));
    EXPECT_TRUE(ui_note::find_all_unbounded("texto", "").empty());
    EXPECT_TRUE(ui_note::find_all_unbounded("texto", "\xff").empty()) << "no pattern to build";
    const std::string many = repeated("ab ", 2500);
    // The two searches differ in their limit alone. The capped one stops at 2,000 ranges and the
    // unbounded one returns all 2,500, so an index into the capped list names the same match in
    // the full one.
    EXPECT_EQ(ui_note::find_all_unbounded(many, "AB").size(), 2500u);
    EXPECT_EQ(editor::find_all(many, "AB").size(), 2000u);
    const auto capped = editor::find_all(many, "AB");
    const auto all = ui_note::find_all_unbounded(many, "AB");
    EXPECT_TRUE(std::equal(capped.begin(), capped.end(), all.begin())) << "the same first ranges";
}

// The index is first brought within the count, then moved and wrapped. With 7 of 3 matches it
// becomes 2, so +1 gives 0 and -1 gives 1. For 2 and -7 the sum is -5, which wraps to 1; the plain
// remainder of a negative number would not do here.
TEST(FindStepping, RoundTheEndsFromTheClampedIndex) {
    // `current` may lie beyond `count`, since matches can vanish while the index stays. `want` is
    // empty when there is no match to land on, which callers must tell apart from index 0.
    struct Case {
        std::size_t current;
        std::int64_t step;
        std::size_t count;
        std::optional<std::size_t> want;
    };
    const Case cases[] = {
        {0, +1, 0, std::nullopt},  // nothing to move through
        {0, -1, 0, std::nullopt},
        {0, +1, 5, 1},
        {4, +1, 5, 0},
        {0, -1, 5, 4},
        {1999, +1, 2000, 0},  // from the 2,000th back to the first
        {7, +1, 3, 0},        // beyond the count: from the last
        {7, -1, 3, 1},
        {2, -7, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.current << " " << c.step << " " << c.count);
        EXPECT_EQ(ui_note::passo_de_busca(c.current, c.step, c.count), c.want);
    }
}

// The index counts from zero and the label from one, so index 0 of 12 reads "1/12". Without
// matches the label is a bare "0", whatever the index.
TEST(FindCounter, ZeroOrPlaceOfCount) {
    EXPECT_EQ(ui_note::contador_de_busca(0, 0), "0");
    EXPECT_EQ(ui_note::contador_de_busca(4, 0), "0");
    EXPECT_EQ(ui_note::contador_de_busca(0, 12), "1/12");
    EXPECT_EQ(ui_note::contador_de_busca(40, 12), "12/12") << "an index beyond the count";
    EXPECT_EQ(ui_note::contador_de_busca(1999, 2000), "2000/2000");
}

// The ranges are offsets into the original text, here 3 to 7 and 14 to 18. Going from the last
// back keeps the earlier ones valid when lengths change: putting the eight letters of "gatogato"
// at 3 first would move the second match to 18.
TEST(FindReplacing, FromTheLastRangeBack) {
    const std::string text = "um gato, dois gatos";
    const auto ranges = ui_note::find_all_unbounded(text, "gato");
    EXPECT_EQ(ui_note::substitui(text, ranges, "cão"), "um cão, dois cãos");
    EXPECT_EQ(ui_note::substitui(text, ranges, "gatogato"), "um gatogato, dois gatogatos")
        << "a replacement holding the query replaces each occurrence once";
    EXPECT_EQ(ui_note::substitui(text, {}, "x"), text);
}

// The field shrinks with the width it is given. The strip is 40 high with one row, and the
// replacement row adds 32.
TEST(FindBarGeometry, FieldWidthAndStripHeight) {
    EXPECT_EQ(ui_note::largura_do_campo(800), 260);
    EXPECT_EQ(ui_note::largura_do_campo(500), 170);
    EXPECT_EQ(ui_note::largura_do_campo(300), 100);
    EXPECT_EQ(ui_note::altura_da_barra(true, false), 72);
    EXPECT_EQ(ui_note::altura_da_barra(false, false), 40);
    EXPECT_EQ(ui_note::altura_da_barra(true, true), 40) << "no replacement row in reading mode";
}

TEST(TitleRename, NewPathInTheNotesFolderOrTheRefusal) {
    // `want` has three outcomes: a new path, an empty optional when the name is unchanged and
    // there is nothing to do, and an error holding the message to show. The folder and the
    // extension come from the old path; the title gives just the name between them.
    struct Case {
        std::string_view path, title;
        std::expected<std::optional<std::string>, std::string> want;
    };
    const Case cases[] = {
        {"Nota.md", "Nota", std::nullopt},
        {"Nota.md", "  Nota \t", std::nullopt},  // only spaces around it
        {"Nota.md", "Nova", "Nova.md"},
        {"Pasta/Sub/Nota.md", " Nova ", "Pasta/Sub/Nova.md"},
        {"Nota.md", "a/b", std::unexpected("O nome não pode conter o caractere /")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(ui_note::renomeio_do_titulo(c.path, c.title), c.want);
    }
}

// [SECTION] The shared matches

TEST(FindCache, OneSearchServesTheBarAndTheBodyOverTheSameText) {
    // The cache is asked in two ways, by document for the bar and by buffer for the body. buscas()
    // counts the searches really run, so an unchanged count after a call proves that a result was
    // shared.
    ui_note::CacheBusca cache;
    const std::string body = "alfa beta alfa";
    const std::uint64_t hash = editor::hash_de(body);
    int texts_asked = 0;
    const auto text = [&] {
        ++texts_asked;
        return std::string_view(body);
    };
    // The first call runs the search. The buffer call has the same text hash and query and reuses
    // it, and the repeated document call matches on its key, so the text callback isn't called
    // again.
    EXPECT_EQ(cache.do_documento("a.md", 7, false, "alfa", text, body, hash).size(), 2u);
    EXPECT_EQ(cache.do_buffer(body, hash, "alfa").size(), 2u);
    EXPECT_EQ(cache.do_documento("a.md", 7, false, "alfa", text, body, hash).size(), 2u);
    EXPECT_EQ(cache.buscas(), 1u);
    EXPECT_EQ(texts_asked, 1) << "an unchanged document is not even looked at";

    // The body searched first (a query typed), the bar then finds its text is the buffer's.
    EXPECT_EQ(cache.do_buffer(body, hash, "beta").size(), 1u);
    EXPECT_EQ(cache.do_documento("a.md", 7, false, "beta", text, body, hash).size(), 1u);
    EXPECT_EQ(cache.buscas(), 2u);

    // Another text: its own search, identical to a fresh one.
    const std::string whole = "---\nx: alfa\n---\nalfa beta alfa";
    // With the flag set the callback gives the whole text, front matter included. It differs from
    // the buffer, so sharing would return ranges shifted by the front matter's length and one
    // match too few.
    EXPECT_EQ(cache.do_documento(
                  "a.md", 7, true, "alfa", [&] { return std::string_view(whole); }, body, hash),
              editor::find_all(whole, "alfa"));
    EXPECT_EQ(cache.buscas(), 3u);
    // "alfa" was searched over this body at the start, but the search for "beta" has since taken
    // its place, so it runs again.
    EXPECT_EQ(cache.do_buffer(body, hash, "alfa"), editor::find_all(body, "alfa"));
    EXPECT_EQ(cache.buscas(), 4u) << "the whole text is not the buffer";
}

// [SECTION] The bar and the title in a note tab

class FindBar : public NoteTabFixture {
protected:
    // The bar opened on `query` with the replacement row, its query field focused.
    void find(std::string query, std::string replacement = {}) {
        // open_find must come first, as it fills the optional `find` that the next lines write
        // through. The fields are set directly, without the typing that would reset the current
        // match.
        app->session->note->editor.open_find(editor::FindBar::Replace);
        app->session->note->editor.find->query = std::move(query);
        app->session->note->editor.find->replacement = std::move(replacement);
        draw();
    }
    // The bar's controls in their order after the query field, reached with Tab and pressed.
    enum Control { Anterior = 1, Proximo, Fechar, Substituicao, Substituir, SubstituirTudo };
    // The frame after the focus request lets it take effect before the first Tab; otherwise the
    // count would start from wherever the focus was. Space then presses the button reached.
    void press(Control control) {
        context.request_focus(ID_QUERY);
        draw();
        for (int i = 0; i < control; ++i) key(gui::Key::Tab);
        key(gui::Key::Space);
    }
    std::size_t current() const { return app->session->note->editor.find->current; }
    // The id depends on the title's generation, which changes with the note, so it is worked out
    // at each call and not kept.
    gui::Id title() const { return ui_note::title_id(app->session->note->editor.title_gen); }

    const gui::Id ID_QUERY = gui::Id::make("find-query");
};

TEST_F(FindBar, NextAndPreviousWrapAndTheCounterStopsAt2000) {
    put("Muitos.md", repeated("ab ", 2500));
    start_in_vault();
    open("Muitos.md");
    find("AB");
    // Index 1999 is the last one the capped list can hold, though the note has 2,500 matches.
    app->session->note->editor.find->current = 1999;
    press(Proximo);
    EXPECT_EQ(current(), 0u) << "from the 2,000th to the first";
    press(Anterior);
    EXPECT_EQ(current(), 1999u);
    // The replacement is empty, so each "ab " leaves its space. Replacing all goes past the 2,000
    // that stepping and the counter stop at.
    press(SubstituirTudo);
    EXPECT_EQ(text_of("Muitos.md"), repeated(" ", 2500)) << "all 2,500 replaced";
}

TEST_F(FindBar, AnIndexBeyondTheCountReplacesTheLastMatch) {
    put("N.md", "x1 x2 x3");
    start_in_vault();
    open("N.md");
    find("x", "y");
    // Index 40 of 3 matches counts as the last, "x3". After that replacement two are left, and the
    // same 40 now means "x2".
    app->session->note->editor.find->current = 40;
    press(Substituir);
    EXPECT_EQ(text_of("N.md"), "x1 x2 y3");
    EXPECT_EQ(current(), 40u) << "the index stays";
    press(Substituir);
    EXPECT_EQ(text_of("N.md"), "x1 y2 y3") << "the next match takes the replaced one's place";
}

TEST_F(FindBar, TheFrontMatterIsSearchedOnlyInSourceMode) {
    const std::string note = "---\ntag: alvo\n---\nalvo aqui\n";
    put("F.md", note);
    start_in_vault();
    open("F.md");
    find("alvo", "novo");
    press(SubstituirTudo);
    EXPECT_EQ(text_of("F.md"), "---\ntag: alvo\n---\nnovo aqui\n");
    // Switching modes with the bar open changes what is searched but keeps the query. The one
    // "alvo" left is in the front matter, which the body's search passed over.
    app->tabs.edit(0).source = true;
    press(SubstituirTudo);
    EXPECT_EQ(text_of("F.md"), "---\ntag: novo\n---\nnovo aqui\n");
}

TEST_F(FindBar, NothingFoundMovesAndWritesNothing) {
    put("N.md", "texto");
    start_in_vault();
    open("N.md");
    find("ausente", "x");
    // The odd index shows that stepping without matches leaves it alone, neither clamping it nor
    // setting it to zero.
    app->session->note->editor.find->current = 3;
    press(Proximo);
    press(Anterior);
    press(SubstituirTudo);
    press(Substituir);
    EXPECT_EQ(current(), 3u);
    EXPECT_EQ(text_of("N.md"), "texto");
    EXPECT_TRUE(app->toasts.empty());
}

TEST_F(FindBar, AReplacementHoldingTheQueryReplacesOnce) {
    put("N.md", "ab ab");
    start_in_vault();
    open("N.md");
    find("ab", "abab");
    press(SubstituirTudo);
    EXPECT_EQ(text_of("N.md"), "abab abab");
}

TEST_F(FindBar, ARefusedWriteToastsAndTheBarStays) {
    // A lossy reading of a file that is not UTF-8: found in, never written.
    put("Bin.md", std::string("ab \xff", 4));
    start_in_vault();
    open("Bin.md");
    find("ab", "x");
    // The clock is read before the press, and the exact comparison below relies on its standing
    // still over the frames that the press draws.
    const double now = app->clock;
    press(SubstituirTudo);
    ASSERT_EQ(toasts().size(), 1u);
    EXPECT_EQ(app->toasts[0].expira, now + app::DURACAO_TOAST);
    EXPECT_TRUE(app->session->note->editor.find) << "the bar stays";
    EXPECT_EQ(read("Bin.md"), std::string("ab \xff", 4));
}

TEST_F(FindBar, WithoutAVaultNothingIsWritten) {
    start();
    app->splash.done = true;
    open("N.md");
    find("ab", "x");
    press(SubstituirTudo);
    EXPECT_TRUE(app->toasts.empty());
    EXPECT_TRUE(app->session->note->editor.find);
}

TEST_F(FindBar, EnterStepsForwardShiftEnterBackKeepingTheFocus) {
    put("N.md", "a a a");
    start_in_vault();
    open("N.md");
    find("a");
    draw();
    ASSERT_TRUE(context.has_focus(ID_QUERY));
    key(gui::Key::Enter);
    EXPECT_EQ(current(), 1u);
    draw();
    EXPECT_TRUE(context.has_focus(ID_QUERY));
    // From index 1 the two steps back go to 0 and then round to 2, the last of three.
    key(gui::Key::Enter, {.shift = true});
    key(gui::Key::Enter, {.shift = true});
    EXPECT_EQ(current(), 2u);
    draw();
    EXPECT_TRUE(context.has_focus(ID_QUERY));
}

TEST_F(FindBar, TypingAQueryStartsAtTheFirstMatch) {
    put("N.md", "ab ab");
    start_in_vault();
    open("N.md");
    find("a");
    // Both "a" matches exist, so index 1 is valid here; it is the change of query that must send
    // it back to 0.
    app->session->note->editor.find->current = 1;
    draw();
    shell.push(gui::event::Text{"b"});
    draw();
    EXPECT_EQ(app->session->note->editor.find->query, "ab");
    EXPECT_EQ(current(), 0u);
}

TEST_F(FindBar, F3StepsMoveTheCurrentMatchAndBringItIntoView) {
    std::string longa;
    for (int i = 0; i < 300; ++i) longa += i == 250 ? "alvo\n" : "linha\n";
    longa += "alvo\n";
    put("Longa.md", longa);
    start_in_vault();
    open("Longa.md");
    find("alvo");
    draw();
    // This chain must repeat the ids under which the note's scroll area is built, down to the
    // path. With a different link the offset read would not be this area's.
    const auto scroll = gui::Id::make("gui.scroll")
                            .with(gui::Id::make("tab"))
                            .with(gui::Id::make("scroll").with(5).with(std::string_view(shown)));
    const float first = gui::scroll_offset(context, scroll).y;
    EXPECT_GT(first, 0) << "opening brings the first match into view";
    app->session->note->editor.find_step(+1);
    draw();
    draw();
    EXPECT_EQ(current(), 1u);
    EXPECT_GT(gui::scroll_offset(context, scroll).y, first);
    // Steps asked for between two frames add up and are applied together at the next draw: 1 - 2 =
    // -1, which wraps to 1 of two matches. The pending step is then zero, so a later frame doesn't
    // move again.
    app->session->note->editor.find_step(-1);
    app->session->note->editor.find_step(-1);
    draw();
    EXPECT_EQ(current(), 1u) << "-2 from the second of two";
    EXPECT_EQ(app->session->note->editor.find->step, 0);
}

TEST_F(FindBar, EscapeClosesAndTheBodyTakesTheFocus) {
    put("N.md", "texto");
    start_in_vault();
    open("N.md");
    find("t");
    key(gui::Key::Escape);
    EXPECT_FALSE(app->session->note->editor.find);
    draw();
    draw();
    EXPECT_TRUE(context.has_focus(body()));
}

TEST_F(FindBar, FecharClosesAsEscapeDoes) {
    put("N.md", "texto");
    start_in_vault();
    open("N.md");
    find("t");
    press(Fechar);
    EXPECT_FALSE(app->session->note->editor.find);
    draw();
    EXPECT_TRUE(context.has_focus(body()));
}

TEST_F(FindBar, EscapeOfAModalLeavesTheBarOpen) {
    put("N.md", "texto");
    start_in_vault();
    open("N.md");
    find("t");
    // While a modal is set, Escape belongs to it. The test removes the modal by hand, so the
    // second Escape reaches the bar.
    app->modal = app::modais::Switcher{};
    key(gui::Key::Escape);
    EXPECT_TRUE(app->session->note->editor.find);
    app->modal.reset();
    key(gui::Key::Escape);
    EXPECT_FALSE(app->session->note->editor.find);
}

TEST_F(FindBar, EscapeThatCancelsATitleEditLeavesTheBarOpen) {
    put("Nota.md", "texto");
    start_in_vault();
    open("Nota.md");
    find("t");
    // The flag is a request that drawing carries out, hence the two frames before the focus is
    // checked. The name comes up selected, so the typed text replaces it.
    app->session->note->editor.focus_title = true;
    draw();
    draw();
    ASSERT_TRUE(context.has_focus(title()));
    shell.push(gui::event::Text{"Outra"});
    draw();
    EXPECT_EQ(app->session->note->editor.title_text, "Outra");
    // One Escape must undo one thing: the title edit takes it, and the bar would need another. The
    // old name returns on the next draw.
    key(gui::Key::Escape);
    EXPECT_TRUE(app->session->note->editor.find) << "the bar stays";
    draw();
    EXPECT_EQ(app->session->note->editor.title_text, "Nota") << "the name is back";
    EXPECT_TRUE(app->actions.empty()) << "nothing renamed";
}

// [SECTION] The title

TEST_F(FindBar, EnterRenamesTheNoteInItsFolderAndGoesOnIntoTheBody) {
    put("Pasta/Nota.md", "texto");
    start_in_vault();
    open("Pasta/Nota.md");
    app->session->note->editor.focus_title = true;
    draw();
    draw();
    shell.push(gui::event::Text{"Nova"});  // replaces the selected name
    draw();
    key(gui::Key::Enter);
    // Enter queues an action and doesn't rename the file itself, so the test reads the queue. The
    // new path keeps the folder and the extension.
    ASSERT_EQ(app->actions.size(), 1u);
    const auto* rename = std::get_if<app::acoes::RenamePath>(&app->actions[0]);
    ASSERT_TRUE(rename);
    EXPECT_EQ(rename->old_path, "Pasta/Nota.md");
    EXPECT_EQ(rename->new_path, "Pasta/Nova.md");
    EXPECT_TRUE(app->session->note->editor.focus_editor);
}

TEST_F(FindBar, SpacesAroundTheNameRenameNothing) {
    put("Nota.md", "texto");
    start_in_vault();
    open("Nota.md");
    app->session->note->editor.focus_title = true;
    draw();
    draw();
    // End drops the selection, so the spaces are added after the name instead of replacing it.
    // Trimmed, "Nota  " is the old name again, which is neither a rename nor an error.
    key(gui::Key::End);
    shell.push(gui::event::Text{"  "});
    draw();
    key(gui::Key::Enter);
    EXPECT_TRUE(app->actions.empty());
    EXPECT_TRUE(app->toasts.empty());
}

TEST_F(FindBar, ARefusedNameToastsAndTheTitleShowsTheFileAgain) {
    put("Nota.md", "texto");
    start_in_vault();
    open("Nota.md");
    app->session->note->editor.focus_title = true;
    draw();
    draw();
    shell.push(gui::event::Text{"a/b"});
    draw();
    key(gui::Key::Enter);
    EXPECT_TRUE(app->actions.empty());
    EXPECT_TRUE(has_toast("O nome não pode conter o caractere /"));
    // The refused text is dropped at the next draw, when the field is filled from the file's name
    // again.
    draw();
    EXPECT_EQ(app->session->note->editor.title_text, "Nota");
}

TEST_F(FindBar, ReadingModeShowsTheTitleWithoutEditing) {
    put("Nota.md", "texto");
    start_in_vault();
    open("Nota.md", false, true);
    // Reading mode has no title field to focus, so the request leads nowhere and the typed letter
    // is lost.
    app->session->note->editor.focus_title = true;
    draw();
    draw();
    shell.push(gui::event::Text{"x"});
    draw();
    EXPECT_EQ(app->session->note->editor.title_text, "Nota");
}

TEST_F(FindBar, AnotherNoteStartsAFreshField) {
    put("A.md", "a");
    put("B.md", "b");
    start_in_vault();
    open("A.md");
    draw();
    const std::uint64_t gen = app->session->note->editor.title_gen;
    EXPECT_EQ(app->session->note->editor.title_text, "A");
    open("B.md");
    draw();
    // A new generation gives the field a new id, so state kept under the old one, such as the
    // caret, doesn't pass to the next note. Drawing the same note again must not raise it, or the
    // field would lose its focus and edit.
    EXPECT_EQ(app->session->note->editor.title_gen, gen + 1);
    EXPECT_EQ(app->session->note->editor.title_text, "B");
    draw();
    EXPECT_EQ(app->session->note->editor.title_gen, gen + 1);
}

TEST_F(FindBar, ANewNoteTitleIsFocusedWholeSoTypingReplacesIt) {
    start_in_vault();
    app->create_and_open("", "md", "", true);
    ASSERT_TRUE(app->current_note());
    // The new note's path is chosen by the App, so the fixture has to be told which note to draw.
    shown = *app->current_note();
    draw();
    draw();
    ASSERT_TRUE(context.has_focus(title()));
    shell.push(gui::event::Text{"Ideias"});
    draw();
    // Had the name not been wholly selected, part of the default one would remain beside "Ideias".
    EXPECT_EQ(app->session->note->editor.title_text, "Ideias");
}

}  // namespace
