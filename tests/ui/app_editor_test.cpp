// Editor requests: the target of the active note and its refusals, the checks that drop a
// request whose note, tab, mode, generation or text changed, cut and copy through the
// clipboard, and the selection read back from the body editor's widget state.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app_dates.h"
#include "app_fixture.h"
#include "app_note_body.h"
#include "gui/widgets/text_edit_state.h"
#include "ui_note.h"

namespace {

namespace fs = std::filesystem;
using app::Cmd;
using editor_ops::Op;
namespace acoes = app::acoes;

// Sets up a vault with one note and one canvas and leaves the new-tab page in front. Most tests
// then call App methods directly and look at the queued requests, without running a frame that
// could use them up.
class Requests : public AppTest {
protected:
    void SetUp() override {
        start({.screenshot = dir / "shot.png"});
        // The screenshot mode opens its sample vault on a note: start from none.
        app->vault.reset();
        app->tabs.edit(app->active).view = app::NewTabPage{};
        fs::create_directories(dir / "cofre");
        // The note has front matter and a body because the two modes see different text: source
        // mode takes the whole file, the other only "corpo da nota".
        dir.write("cofre/Nota.md", "---\na: 1\n---\ncorpo da nota\n");
        dir.write("cofre/Quadro.canvas", "{}");
        app->vault = vault::Vault::open(dir / "cofre").value();
    }
    app::Tab& tab() { return app->tabs.edit(app->active); }
    // Changes only what the tab shows. The path is not looked up here, so a test can show a note
    // the vault does not have.
    void show(const std::string& path) { tab().view = app::FileView{path}; }
    std::vector<std::string> toast_texts() const {
        std::vector<std::string> texts;
        for (const app::Toast& t : app->toasts) texts.push_back(t.texto);
        return texts;
    }
    std::vector<std::string> copied() const {
        std::vector<std::string> texts;
        for (const gui::WindowCommand& c : shell.commands()) {
            if (const auto* copy = std::get_if<gui::command::CopyText>(&c)) {
                texts.push_back(copy->text);
            }
        }
        return texts;
    }
};

TEST_F(Requests, RefusalsOfTheActiveNote) {
    struct Case {
        std::string_view why;
        std::function<void()> setup;
        std::string_view refusal;
    };
    const Case cases[] = {
        {"the new-tab page", [] {}, "Abra uma nota para editar."},
        {"a canvas", [this] { show("Quadro.canvas"); }, "Abra uma nota para editar."},
        {"reading mode",
         [this] {
             show("Nota.md");
             tab().reading = true;
         },
         "Saia do modo de leitura para editar."},
        {"a note the vault has not loaded", [this] { show("Ausente.md"); },
         "Este arquivo não pode ser editado."},
        {"a note read from bytes that are not UTF-8",
         [this] {
             // The byte E9 would begin a longer UTF-8 sequence, but nothing follows it, so the
             // text is not valid. The document takes the place of the Nota.md read from disk.
             app->vault->install("Nota.md", vault::parse_doc("caf\xe9", 1));
             show("Nota.md");
         },
         "Este arquivo não pode ser editado."},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh application; otherwise the toasts of earlier cases would
        // pile up and the single-toast check would fail.
        SetUp();
        c.setup();
        // The refusal is the error value of alvo_editavel, and run_cmd shows that same text as a
        // toast and queues nothing.
        EXPECT_EQ(app->alvo_editavel().error(), c.refusal) << c.why;
        app->run_cmd(context, Cmd::FormatBold);
        EXPECT_EQ(toast_texts(), std::vector<std::string>{std::string(c.refusal)}) << c.why;
        EXPECT_TRUE(app->session->note->editor.pedidos.empty()) << c.why;
    }
}

TEST_F(Requests, ACommandQueuesItsOperationForTheNoteAsShown) {
    show("Nota.md");
    app->run_cmd(context, Cmd::FormatBold);
    tab().source = true;
    // A fixed clock, so that the date expected below, formatted from the same clock, cannot differ
    // from the one queued.
    app->relogio = [] { return std::int64_t{0}; };
    app->run_cmd(context, Cmd::InsertDate);
    ASSERT_EQ(app->session->note->editor.pedidos.size(), 2u);
    const editor::Pedido& bold = app->session->note->editor.pedidos[0];
    EXPECT_EQ(bold.selection, std::nullopt);
    EXPECT_EQ(bold.acao, editor_menu::Acao(Op::Bold{}));
    // The target records everything the request depends on: note, tab, generation, text and mode.
    // Here the hash covers only the body; once source is on, as in the second request, it covers
    // the front matter too.
    EXPECT_EQ(bold.alvo, (editor::Alvo{.note = "Nota.md",
                                       .tab = tab().id,
                                       .doc_gen = app->vault->gen("Nota.md"),
                                       .hash = editor::hash_de("corpo da nota\n"),
                                       .source = false}));
    const editor::Pedido& date = app->session->note->editor.pedidos[1];
    EXPECT_EQ(date.alvo.hash, editor::hash_de("---\na: 1\n---\ncorpo da nota\n")) << "source";
    EXPECT_TRUE(date.alvo.source);
    EXPECT_EQ(date.acao,
              editor_menu::Acao(Op::InsertText{app::format_date("YYYY-MM-DD", app->relogio)}));
    EXPECT_TRUE(toast_texts().empty());
}

TEST_F(Requests, ARequestRunsOnlyWhileNothingItWasMadeForChanged) {
    show("Nota.md");
    const editor::Alvo alvo = app->alvo_editavel().value();
    // The hash of the text at the moment of the check, which alvo_vale compares with the one kept
    // in the target.
    const std::uint64_t stamp = editor::hash_de("corpo da nota\n");
    EXPECT_TRUE(app->alvo_vale(alvo, stamp)) << "nothing changed";
    EXPECT_FALSE(app->alvo_vale(alvo, editor::hash_de("corpo da nota!\n"))) << "the text";
    tab().source = true;
    EXPECT_FALSE(app->alvo_vale(alvo, stamp)) << "the mode";
    // Each change is undone before the next one, so that every refusal has a single cause.
    tab().source = false;
    tab().reading = true;
    EXPECT_FALSE(app->alvo_vale(alvo, stamp)) << "reading";
    tab().reading = false;
    // The same note in a tab with another id: a request made in the first tab must not run in this
    // one.
    app->tabs.push_back({.view = app::FileView{"Nota.md"}, .id = ++app->last_tab_id});
    app->active = 1;
    EXPECT_FALSE(app->alvo_vale(alvo, stamp)) << "another tab on the same note";
    app->active = 0;
    show("Quadro.canvas");
    EXPECT_FALSE(app->alvo_vale(alvo, stamp)) << "the note";
    show("Nota.md");
    // Text and hash stay the same, but installing the document again moves its generation on, and
    // that alone makes the old target stale. A target taken afterwards is accepted.
    app->vault->install("Nota.md", vault::parse_doc("---\na: 1\n---\ncorpo da nota\n", 9));
    EXPECT_FALSE(app->alvo_vale(alvo, stamp)) << "a new generation of the same text";
    EXPECT_TRUE(app->alvo_vale(app->alvo_editavel().value(), stamp));
}

TEST_F(Requests, CutCopiesAndQueuesTheDeletionOfThatSelection) {
    show("Nota.md");
    const editor::Alvo alvo = app->alvo_editavel().value();
    // The end is exclusive: in "corpo da nota" the d is at 6 and the a at 7, so 6 to 8 covers
    // "da".
    const std::pair<std::size_t, std::size_t> selection{6, 8};
    using Acao = editor_menu::Acao;
    app->actions.push_back(acoes::Editor{{selection, alvo, Acao::Cortar{"da"}}});
    app->actions.push_back(acoes::Editor{{selection, alvo, Acao::Copiar{"da"}}});
    app->actions.push_back(acoes::Editor{{std::nullopt, alvo, Acao::Colar{}}});
    frame();
    EXPECT_EQ(copied(), (std::vector<std::string>{"da", "da"}));
    // The cut copies its text and leaves an Op::Cut for the same selection; the copy leaves
    // nothing, and the paste is passed on as it came. The target travels unchanged, so it can
    // still be checked when the request runs.
    EXPECT_EQ(app->session->note->editor.pedidos,
              (std::vector<editor::Pedido>{{selection, alvo, Acao(Op::Cut{})},
                                           {std::nullopt, alvo, Acao::Colar{}}}));
    EXPECT_TRUE(app->toasts.empty()) << "the clipboard says nothing";
}

TEST_F(Requests, TheSelectionOfTheBodyEditorsWidget) {
    // No state has been stored under this id yet, which reads as an empty selection at the start.
    EXPECT_EQ(app->sel_do_editor(0, context, 7, "Nota.md"),
              (std::pair<std::size_t, std::size_t>{0, 0}));
    gui::TextEditState estado;
    // Selected backwards, from 9 to 3; the pair comes back in ascending order.
    estado.cursor = gui::CursorRange::select(9, 3);
    estado.store(context, ui_note::body_id(7, "Nota.md", 2));
    EXPECT_EQ(app->sel_do_editor(2, context, 7, "Nota.md"),
              (std::pair<std::size_t, std::size_t>{3, 9}));
    EXPECT_EQ(app->sel_do_editor(3, context, 7, "Nota.md"),
              (std::pair<std::size_t, std::size_t>{0, 0}))
        << "a rebuilt buffer is a fresh widget";
    // The tab is part of the widget's id as well, so tab 8 does not see the selection made in tab
    // 7.
    EXPECT_EQ(app->sel_do_editor(2, context, 8, "Nota.md"),
              (std::pair<std::size_t, std::size_t>{0, 0}));
    // A stored state without a cursor gives the same empty selection as no state at all.
    estado.cursor.reset();
    estado.store(context, ui_note::body_id(7, "Nota.md", 2));
    EXPECT_EQ(app->sel_do_editor(2, context, 7, "Nota.md"),
              (std::pair<std::size_t, std::size_t>{0, 0}));
}

TEST_F(Requests, TheBodyOfTheNoteInEachMode) {
    EXPECT_EQ(app->corpo_da_nota("Nota.md", false), "corpo da nota\n");
    EXPECT_EQ(app->corpo_da_nota("Nota.md", true), "---\na: 1\n---\ncorpo da nota\n");
    // A note that is missing, or a vault that is closed, gives an empty text and not an error.
    EXPECT_EQ(app->corpo_da_nota("Ausente.md", true), "");
    app->vault.reset();
    EXPECT_EQ(app->corpo_da_nota("Nota.md", true), "");
    // Without a vault a target can still be built: its generation is 0 and its hash that of the
    // empty text.
    EXPECT_EQ(
        app->alvo_de(3, "Nota.md", false),
        (editor::Alvo{.note = "Nota.md", .tab = 3, .doc_gen = 0, .hash = editor::hash_de("")}));
}

TEST_F(Requests, OnlyACanvasInFrontKeepsTheDeleteKey) {
    const struct {
        // What the function must return: true lets the Delete key reach the tree's selection,
        // false leaves it to the canvas.
        app::View view;
        bool tree_deletes;
    } cases[] = {
        {app::NewTabPage{}, true},
        {app::FileView{"Nota.md"}, true},
        {app::FileView{"Quadro.canvas"}, false},
        {app::FileView{"Pasta/Outro.canvas"}, false},
        {app::FileView{"Tabela.base"}, true},
        {app::Graph{}, true},
        {app::Graph{"Nota.md"}, true},
    };
    for (const auto& c : cases) {
        tab().view = c.view;
        EXPECT_EQ(app->canvas_has_no_selection(), c.tree_deletes) << c.view.index();
    }
    // With no tabs there is no view to look at, and the answer must still be that the tree may
    // delete.
    app->tabs.clear();
    EXPECT_TRUE(app->canvas_has_no_selection()) << "no tab";
}

}  // namespace
