// The insert dialogs: opening them, their answers and messages, the path a chosen image gets
// over a fixture vault, and the dialogs drawn by the modal host through App: Escape, Enter, the
// focus, the emoji grid, the table's bounds and the image picker asked without blocking.
#include "editor_dialogs.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "app.h"
#include "app_fixture.h"
#include "app_note_body.h"
#include "emoji.h"
#include "gui/harness.h"
#include "gui/widgets/text_edit_state.h"
#include "platform/desktop.h"
#include "platform/unicode.h"
#include "temp_dir.h"
#include "twemoji.h"
#include "ui_modals.h"
#include "ui_note.h"
#include "vault.h"

namespace {

namespace fs = std::filesystem;
using editor_dialogs::Dialogo;
using editor_dialogs::Tipo;
using editor_ops::Op;

// Stands in for the note under edit. A dialog has to carry it through unchanged, so the tests
// below compare both `d.alvo` and the request's `alvo` with it.
const editor::Alvo ALVO{.note = "Nota.md", .tab = 1, .doc_gen = 1, .hash = 7};

// The range and the selected string are independent here: nothing cuts `sel` out of a text, so a
// case may pass a string whose length does not match `fim - inicio`.
Dialogo aberto(Tipo tipo, std::size_t inicio = 0, std::size_t fim = 0, std::string sel = "") {
    return Dialogo::novo(tipo, ALVO, inicio, fim, std::move(sel));
}

// ---- Opening

TEST(Opening, EachKindStartsFromTheSelection) {
    // `selected` goes in; `texto` and `destino` are what the two fields must hold right after
    // opening.
    struct Case {
        const char* why;
        Tipo tipo;
        std::string selected;
        std::string texto, destino;
    };
    // For an external link the selection is sorted by its content: an address goes to `destino`
    // with the white space around it trimmed, anything else goes to `texto`. A plain link fills
    // neither field, because the selection itself will be the link's text.
    const Case cases[] = {
        {"an address selected", Tipo::LinkExterno, "  https://exemplo.org/a  ", "",
         "https://exemplo.org/a"},
        {"mail", Tipo::LinkExterno, "mailto:ana@exemplo.org", "", "mailto:ana@exemplo.org"},
        {"ordinary text", Tipo::LinkExterno, "veja isto", "veja isto", ""},
        {"image: the selection describes it", Tipo::Imagem, "um gato", "um gato", ""},
        {"link: the selection is shown, not typed", Tipo::Link, "Plano", "", ""},
        {"table", Tipo::Tabela, "x", "", ""},
        {"emoji", Tipo::Emoji, "x", "", ""},
    };
    for (const Case& c : cases) {
        const Dialogo d = aberto(c.tipo, 0, 3, c.selected);
        EXPECT_EQ(d.texto, c.texto) << c.why;
        EXPECT_EQ(d.destino, c.destino) << c.why;
        // The selection is kept exactly as it was, even where the field got a trimmed copy: the
        // first case still has its two spaces on each side here.
        EXPECT_EQ(d.selecionado, c.selected) << c.why;
        EXPECT_EQ(d.busca, "") << c.why;
        EXPECT_FALSE(d.erro) << c.why;
        // The table's starting size is set whatever the kind, so these checks need no condition on
        // `c.tipo`.
        EXPECT_EQ(d.linhas, 2u);
        EXPECT_EQ(d.colunas, 2u);
        EXPECT_TRUE(d.focar);
        EXPECT_EQ(d.alvo, ALVO);
    }
}

// Positions count characters, not bytes: "café" is 0 to 4 although its é takes two bytes in UTF-8,
// and the emoji is one character of four bytes.
TEST(Opening, TheSelectedCharactersWhicheverEndComesFirst) {
    struct Case {
        std::string_view texto;
        std::size_t a, b;
        std::string_view trecho;
    };
    // Ends given as 9 and 5 are read as 5 to 9, which is "com " with its space. An end past the
    // text is cut to its length, so 2 to 50 in "curto" gives "rto", and a start past it gives an
    // empty string.
    const Case cases[] = {
        {"café com leite", 0, 4, "café"},
        {"café com leite", 9, 5, "com "},
        {"ação", 1, 3, "çã"},
        {"🙂 sorriso", 0, 1, "🙂"},
        {"curto", 3, 3, ""},
        {"curto", 2, 50, "rto"},
        {"curto", 40, 50, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(editor_dialogs::trecho(c.texto, c.a, c.b), c.trecho) << c.texto << c.a << c.b;
    }
}

// ---- Answers

TEST(Answers, EachKindsOperationOrItsMessage) {
    // The alternative held by `expected` says which outcome is due: an `Op` means the dialog must
    // answer with that operation, a string means it must refuse with that message.
    struct Case {
        const char* why;
        Dialogo dialogo;
        std::variant<Op, std::string> expected;
    };
    // Works on its own copy of the dialog and returns it, so each row of the table starts from a
    // freshly opened one.
    const auto com = [](Dialogo d, std::string texto, std::string destino) {
        d.texto = std::move(texto);
        d.destino = std::move(destino);
        return d;
    };
    // `com` sets just the two text fields, so the table's size is filled in here. Rows and columns
    // differ, which makes a swap of the two visible in `InsertTable{5, 3}`.
    Dialogo tabela = aberto(Tipo::Tabela);
    tabela.linhas = 5;
    tabela.colunas = 3;
    // Destinations are trimmed and texts are not. A text of white space alone is treated by kind:
    // a link without a selection refuses it, an external link takes it as no text, and an image
    // keeps it as the description. `std::nullopt` in a link over a selection means that the
    // selected text stays as the link's text.
    const Case cases[] = {
        {"link: no destination", com(aberto(Tipo::Link), "Texto", "  "),
         "Informe o destino do link."},
        {"link: no text without a selection", com(aberto(Tipo::Link), " \t", "Plano"),
         "Informe o texto do link."},
        {"link: the text as typed, the destination trimmed",
         com(aberto(Tipo::Link), " o plano ", " Projetos/Plano "),
         Op{Op::Link{" o plano ", "Projetos/Plano"}}},
        {"link: a selection is the text", com(aberto(Tipo::Link, 2, 7, "Plano"), "", "Plano"),
         Op{Op::Link{std::nullopt, "Plano"}}},
        {"external: not an address", com(aberto(Tipo::LinkExterno), "", "exemplo.org"),
         "Endereço inválido: use http://, https:// ou mailto:."},
        {"external: blank text is none", com(aberto(Tipo::LinkExterno), "  ", " https://a.org "),
         Op{Op::ExternalLink{std::nullopt, "https://a.org"}}},
        {"external: text as typed", com(aberto(Tipo::LinkExterno), " A ", "mailto:a@b.org"),
         Op{Op::ExternalLink{" A ", "mailto:a@b.org"}}},
        {"image: no address", com(aberto(Tipo::Imagem), "gato", " "),
         "Informe o endereço ou escolha um arquivo da imagem."},
        {"image: white space is a description", com(aberto(Tipo::Imagem), " ", "a.png"),
         Op{Op::Image{" ", "a.png"}}},
        {"image: no description", com(aberto(Tipo::Imagem), "", " Anexos/a.png "),
         Op{Op::Image{std::nullopt, "Anexos/a.png"}}},
        {"table", tabela, Op{Op::InsertTable{5, 3}}},
    };
    for (const Case& c : cases) {
        const std::expected<Op, std::string> got = c.dialogo.resultado();
        if (const auto* op = std::get_if<Op>(&c.expected)) {
            // `got.error()` may be read only when there is no value. That holds here because the
            // streamed part of a gtest assertion is evaluated only when the assertion fails.
            ASSERT_TRUE(got) << c.why << ": " << got.error();
            EXPECT_EQ(*got, *op) << c.why;
        } else {
            ASSERT_FALSE(got) << c.why;
            EXPECT_EQ(got.error(), std::get<std::string>(c.expected)) << c.why;
        }
    }
}

// The dialog is opened with its ends reversed, 9 and 4, and the request must hold them as 4 and 9,
// since whoever applies it gets a plain start and end.
TEST(Answers, TheRequestCarriesTheSelectionStartFirstAndTheTarget) {
    const Dialogo d = aberto(Tipo::Tabela, 9, 4);
    const app::acoes::Editor pedido = d.pedido(Op{Op::InsertTable{2, 2}});
    EXPECT_EQ(pedido.pedido.selection, (std::pair<std::size_t, std::size_t>{4, 9}));
    EXPECT_EQ(pedido.pedido.alvo, ALVO);
    EXPECT_EQ(pedido.pedido.acao, editor_menu::Acao(Op{Op::InsertTable{2, 2}}));
}

// ---- The image's path

class ImagePath : public ::testing::Test {
protected:
    // Builds a vault in `cofre` and a folder `fora` beside it. The order matters: folders first,
    // then the files in them, then the links to those files, and the vault is opened once all of
    // it is on disk.
    void SetUp() override {
        // `Fotos.png` is made as a folder, so a check that looked at the extension alone would
        // wrongly take it for an image.
        for (const char* pasta : {"cofre/Anexos/Notas", "cofre/Fotos.png", "fora"}) {
            fs::create_directories(dir / pasta);
        }
        // Each file holds just "x", so an accepted image is accepted by its name and not by its
        // content. `dupla.gif` exists both at the root and in `Anexos`, which makes its bare name
        // ambiguous.
        for (const char* arquivo :
             {"cofre/Anexos/foto.png", "cofre/Anexos/n.md", "cofre/Anexos/Notas/n.md",
              "cofre/Anexos/Notas/perto.jpg", "cofre/raiz.md", "cofre/Anexos/dupla.gif",
              "cofre/dupla.gif", "cofre/ espaco.png", "fora/solta.png"}) {
            dir.write(arquivo, "x");
        }
        // The two links cross the vault's border in opposite directions: one lies inside and leads
        // out, the other lies outside and leads in. A choice is judged by where it leads, so the
        // first is refused and the second accepted.
        fs::create_symlink(dir / "fora/solta.png", dir / "cofre/para-fora.png");
        fs::create_symlink(dir / "cofre/Anexos/foto.png", dir / "fora/atalho.png");
        cofre.emplace(vault::Vault::open(dir / "cofre").value());
    }

    // Declared before `cofre` and therefore destroyed after it: the vault is gone before the
    // folder object it was opened from.
    TempDir dir;
    std::optional<vault::Vault> cofre;
};

// The path is shortened only for an image in or below the note's own folder, and only if the short
// form still finds that same file. From `Anexos/n.md`, `Anexos/Notas/perto.jpg` becomes
// `Notas/perto.jpg`, but `Anexos/dupla.gif` stays whole, because `dupla.gif` would find the one at
// the root.
TEST_F(ImagePath, WhatEachChoiceGives) {
    struct Case {
        const char* why;
        std::string nota;
        fs::path escolhido;    // below the test's folder
        std::string expected;  // the path, or the message
        bool ok;
    };
    const Case cases[] = {
        {"not under the note's folder: the full path", "Anexos/Notas/n.md", "cofre/Anexos/foto.png",
         "Anexos/foto.png", true},
        {"in the note's folder: the name", "Anexos/n.md", "cofre/Anexos/foto.png", "foto.png",
         true},
        {"below the note's folder", "Anexos/n.md", "cofre/Anexos/Notas/perto.jpg",
         "Notas/perto.jpg", true},
        {"a note at the root: the full path", "raiz.md", "cofre/Anexos/foto.png", "Anexos/foto.png",
         true},
        {"the name would find the root's file: the full path", "Anexos/n.md",
         "cofre/Anexos/dupla.gif", "Anexos/dupla.gif", true},
        {"a link from outside counts where it points", "raiz.md", "fora/atalho.png",
         "Anexos/foto.png", true},
        {"a path with dots is read where it leads", "raiz.md", "cofre/Anexos/Notas/../foto.png",
         "Anexos/foto.png", true},
        {"outside the vault", "raiz.md", "fora/solta.png", "Escolha um arquivo dentro do cofre.",
         false},
        {"a link in the vault pointing out", "raiz.md", "cofre/para-fora.png",
         "Escolha um arquivo dentro do cofre.", false},
        {"the vault itself", "raiz.md", "cofre", "Escolha um arquivo dentro do cofre.", false},
        {"a note is no image", "raiz.md", "cofre/Anexos/n.md",
         "Escolha uma imagem dentro do cofre.", false},
        {"a folder", "raiz.md", "cofre/Anexos", "Escolha uma imagem dentro do cofre.", false},
        {"a folder named like an image", "raiz.md", "cofre/Fotos.png",
         "Escolha uma imagem dentro do cofre.", false},
        {"gone", "raiz.md", "cofre/sumiu.png", "Não foi possível ler o arquivo escolhido.", false},
        {"no path the reading finds", "raiz.md", "cofre/ espaco.png",
         "Não foi possível gerar um caminho que a leitura encontre.", false},
    };
    for (const Case& c : cases) {
        // `escolhido` has to stay relative, since joining an absolute path would replace the
        // test's folder. The join does not resolve dots either, so the `..` case reaches the
        // function as written.
        const auto got =
            editor_dialogs::caminho_da_imagem(*cofre, c.nota, dir.path() / c.escolhido);
        const std::string& want = c.expected;
        // Both outcomes are strings, so a flag is needed to tell an expected path from an expected
        // message.
        if (c.ok) {
            ASSERT_TRUE(got) << c.why << ": " << got.error();
            EXPECT_EQ(*got, want) << c.why;
            // A path built by climbing from the note's folder would contain dots; an image above
            // the note has to come out as a path from the vault's root instead.
            EXPECT_EQ(got->find(".."), std::string::npos) << c.why;
        } else {
            ASSERT_FALSE(got) << c.why << ": " << *got;
            EXPECT_EQ(got.error(), want) << c.why;
        }
    }
}

// The open vault still remembers its old folder while the chosen file does exist under the new
// name, so the failure can come only from resolving the root. The file is also a note, not an
// image, which shows that the root is resolved before the kind of file is judged.
TEST_F(ImagePath, AVaultRootThatIsGoneGivesTheSystemsText) {
    fs::rename(dir / "cofre", dir / "outro");
    const auto got = editor_dialogs::caminho_da_imagem(*cofre, "raiz.md", dir / "outro/raiz.md");
    ASSERT_FALSE(got);
    // The expected text is obtained by making the same lookup fail here, so the test does not
    // depend on the system's wording or language.
    EXPECT_EQ(got.error(), platform::canonical(dir / "cofre").error().message);
}

// ---- Drawn by the modal host

// Answers only when told to, as the desktop's chooser does some frames after it was asked.
class LaterChooser final : public platform::Chooser {
public:
    // The request is recorded even when it is refused. A refusal leaves `open` false, so a later
    // `poll` has nothing to hand over.
    std::expected<void, std::string> start(const platform::ChooserRequest& request) override {
        requests.push_back(request);
        if (refusal) return std::unexpected(*refusal);
        open = true;
        return {};
    }
    // There are two levels of "nothing": an empty outer optional means the user is still choosing,
    // while an answer that itself holds nothing means the chooser was closed without a choice.
    std::optional<platform::ChooserAnswer> poll() override {
        ++polls;
        if (!open || !answer) return std::nullopt;
        open = false;
        // Takes the answer out while returning it, so one answer is delivered once and the next
        // request does not receive an old one.
        return std::exchange(answer, std::nullopt);
    }
    // The interface demands this method, but a frame that called it would block, so any call fails
    // the test. The return value is there just to let the test go on to its end.
    platform::ChooserAnswer wait() override {
        ADD_FAILURE() << "the frame waited for the chooser";
        return std::nullopt;
    }

    std::vector<platform::ChooserRequest> requests;
    // While set, each `start` fails with this text. It stays set until a test clears it.
    std::optional<std::string> refusal;
    std::optional<platform::ChooserAnswer> answer;  // none while the user is still choosing
    bool open = false;
    // Counts each call, also those with no request open; the picker test uses it to show that
    // frames kept asking.
    int polls = 0;
};

constexpr gui::Modifiers NONE{};
constexpr gui::Vec2 CORNER{10, 590};  // on the backdrop, far from the dialog

// Sends the press alone, with no release after it: the dialogs have to act on the press itself.
gui::Event press(gui::Key key) {
    return gui::event::Key{.key = key, .pressed = true, .repeat = false, .modifiers = NONE};
}
// Typed text arrives as a text event, not as key presses, so it goes to whichever field has the
// focus in that frame.
gui::Event letters(std::string text) {
    return gui::event::Text{std::move(text)};
}

// Runs the modal host of an `App` without the rest of the application. Actions the dialogs queue
// are therefore not carried out and stay in `app->actions`, where the tests read them.
class EditorDialogHost : public AppTest {
protected:
    // The files are written before the vault is opened, and the vault is in place before the note
    // is opened, because a dialog's target comes from the open note.
    void SetUp() override {
        start_in_vault();
        put("Nota.md", "# Nota\ncorpo da nota\n");
        put("Anexos/foto.png", "x");
        put("Anexos/texto.md", "x");
        app->vault = vault::Vault::open(vault_dir()).value();
        auto fake = std::make_unique<LaterChooser>();
        // The raw pointer is taken before ownership moves to the app. It stays valid as long as
        // `app->seletor` is not replaced.
        chooser = fake.get();
        app->seletor = std::move(fake);
        app->open("Nota.md", false);
    }
    // Takes the positions in characters and in either order. `value()` throws if the app has no
    // note that can be edited, which ends the test.
    void open_dialog(Tipo tipo, std::size_t a = 0, std::size_t b = 0) {
        app->abrir_dialogo(tipo, app->alvo_editavel().value(), a, b);
    }
    // Call it only while `open()` is true: it reads the modal without checking that there is one.
    // It refers to the object the host draws, so a field changed through it shows in the next
    // frame, and the reference ends with the modal.
    Dialogo& dialogo() { return *std::get<app::modais::EditorDialog>(*app->modal).dialogo; }
    bool open() const {
        return app->modal && std::holds_alternative<app::modais::EditorDialog>(*app->modal);
    }
    // All the events are queued first and then seen together by a single frame. Where a step needs
    // the result of the one before, such as a focus change, give it a frame of its own.
    void host_frame(std::initializer_list<gui::Event> events = {}) {
        for (const gui::Event& e : events) shell.push(e);
        runner.frame([this](gui::Context& ctx) { app->ui_modals(ctx); });
    }
    // The move, the press and the release fall in the same frame, so a click costs one frame.
    void click(gui::Vec2 at) {
        host_frame({gui::event::PointerMoved{at},
                    gui::event::PointerButton{at, gui::PointerButton::Primary, true},
                    gui::event::PointerButton{at, gui::PointerButton::Primary, false}});
    }
    // Uses three frames, press, move and release, so that the field sees the button held at one
    // position and then at another. The target may lie far outside the window.
    void drag(gui::Vec2 from, float dx) {
        host_frame({gui::event::PointerMoved{from},
                    gui::event::PointerButton{from, gui::PointerButton::Primary, true}});
        const gui::Vec2 to{from.x + dx, from.y};
        host_frame({gui::event::PointerMoved{to}});
        host_frame({gui::event::PointerButton{to, gui::PointerButton::Primary, false}});
    }
    // Reads without consuming. Other kinds of action, and editor requests that carry something
    // other than an `Op`, are skipped, so check `app->actions` as well to show that nothing else
    // was queued.
    std::vector<Op> queued_ops() const {
        std::vector<Op> ops;
        for (const app::Action& a : app->actions) {
            if (const auto* e = std::get_if<app::acoes::Editor>(&a)) {
                if (const auto* op = std::get_if<Op>(&e->pedido.acao)) ops.push_back(*op);
            }
        }
        return ops;
    }
    // Collects the colour of each vertex of the last frame. It tells that a colour was used, not
    // where, and it counts shapes that clipping would hide.
    std::set<ImU32> colours_drawn() const {
        std::set<ImU32> found;
        for (const ImDrawList* list : runner.last_output().draw_lists) {
            for (const ImDrawVert& v : list->VtxBuffer) found.insert(v.col);
        }
        return found;
    }
    // Where the last frame drew with the texture.
    std::optional<gui::Rect> drawn_with(gui::TextureId texture) const {
        return gui::testing::drawn_with(runner.last_output(), texture);
    }
    // Must be built from the same parent name and field name as in the dialog's own code, or the
    // focus checks compare against an id that nothing has.
    gui::Id field(std::string_view id) const { return gui::Id::make("editor-dialogo", id); }
    // The image dialog's file button is reached with the keyboard: the two fields, then it.
    void press_the_file_button() {
        // This first frame gives the focus to the first field. Each key then gets its own frame,
        // since a Tab moves the focus from where the previous frame left it.
        host_frame();
        host_frame({press(gui::Key::Tab)});
        host_frame({press(gui::Key::Tab)});
        host_frame({press(gui::Key::Space)});
    }

    // Owned by `app->seletor`; this is a second, non-owning way to reach it.
    LaterChooser* chooser = nullptr;
};

TEST_F(EditorDialogHost, EscapeCancelsBeforeAnythingIsDrawnAndTheBodyTakesTheFocus) {
    open_dialog(Tipo::Link);
    // Escape arrives in the very first frame, so the host has to handle it before drawing. If it
    // drew first, the dialog's area would be known to the context.
    host_frame({press(gui::Key::Escape)});
    EXPECT_FALSE(app->modal);
    EXPECT_FALSE(context.area_rect(ui_modals::ID_DIALOGO)) << "not even one frame drawn";
    EXPECT_TRUE(app->session->note->editor.focus_editor);
    EXPECT_TRUE(app->actions.empty());
}

TEST_F(EditorDialogHost, EnterInsertsInEveryDialogButTheEmojiOne) {
    struct Case {
        Tipo tipo;
        std::string texto, destino;
        std::optional<Op> inserted;
    };
    const Case cases[] = {
        {Tipo::Link, "o plano", "Plano", Op{Op::Link{"o plano", "Plano"}}},
        {Tipo::LinkExterno, "", "https://exemplo.org",
         Op{Op::ExternalLink{std::nullopt, "https://exemplo.org"}}},
        {Tipo::Imagem, "gato", "Anexos/foto.png", Op{Op::Image{"gato", "Anexos/foto.png"}}},
        {Tipo::Tabela, "", "", Op{Op::InsertTable{2, 2}}},
        {Tipo::Emoji, "", "", std::nullopt},
    };
    for (const Case& c : cases) {
        // The host frames carry no action out, so the previous case's operation would still be in
        // the queue and break the count of one.
        app->actions.clear();
        // An insertion sets this flag; without the reset, a later case would pass on the earlier
        // one's value.
        app->session->note->editor.focus_editor = false;
        // An empty selection away from 0, so that a request which lost its position would differ
        // from the expected pair {3, 3}.
        open_dialog(c.tipo, 3, 3);
        dialogo().texto = c.texto;
        dialogo().destino = c.destino;
        host_frame();
        host_frame({press(gui::Key::Enter)});
        if (c.inserted) {
            EXPECT_FALSE(app->modal);
            EXPECT_EQ(queued_ops(), (std::vector<Op>{*c.inserted}));
            EXPECT_TRUE(app->session->note->editor.focus_editor);
            ASSERT_EQ(app->actions.size(), 1u);
            const auto& pedido = std::get<app::acoes::Editor>(app->actions[0]).pedido;
            EXPECT_EQ(pedido.selection, (std::pair<std::size_t, std::size_t>{3, 3}));
            // The target still matches because the queued insertion has not run and the note is
            // unchanged.
            EXPECT_EQ(pedido.alvo, app->alvo_editavel().value());
        } else {
            EXPECT_TRUE(open()) << "Enter means nothing to the emoji dialog";
            EXPECT_TRUE(app->actions.empty());
            app->modal.reset();
        }
    }
}

TEST_F(EditorDialogHost, AMessageKeepsTheDialogOpenWithTheFieldsAsTypedInTheDangerColour) {
    open_dialog(Tipo::Link);
    host_frame();
    // Without a selection the link needs a text, so typing starts there; over a selection it
    // starts at the destination.
    EXPECT_EQ(context.focused(), field("link-texto")) << "the first field";
    host_frame({letters("meu texto")});
    host_frame({press(gui::Key::Enter)});
    ASSERT_TRUE(open());
    EXPECT_EQ(dialogo().erro, "Informe o destino do link.");
    EXPECT_EQ(dialogo().texto, "meu texto");
    // The frame that handles Enter sets the message too late to draw it, so the colour appears one
    // frame later.
    EXPECT_FALSE(colours_drawn().contains(gui::to_im(app->palette.danger)));
    host_frame();
    EXPECT_TRUE(colours_drawn().contains(gui::to_im(app->palette.danger)));
    EXPECT_TRUE(app->actions.empty());
    EXPECT_FALSE(app->session->note->editor.focus_editor);
}

TEST_F(EditorDialogHost, ALinkOverASelectionGoesStraightToTheDestination) {
    open_dialog(Tipo::Link, 2, 6);
    // The body begins "# Nota", where "#" is character 0 and the space is 1, so 2 to 6 is the word
    // "Nota".
    EXPECT_EQ(dialogo().selecionado, "Nota") << "the body's characters 2 to 6";
    host_frame();
    EXPECT_EQ(context.focused(), field("link-destino"));
    host_frame({letters("Outra")});
    host_frame({press(gui::Key::Enter)});
    EXPECT_EQ(queued_ops(), (std::vector<Op>{Op{Op::Link{std::nullopt, "Outra"}}}));
}

TEST_F(EditorDialogHost, ABackdropClickClosesTheDialogAfterItsFirstFrame) {
    open_dialog(Tipo::Imagem);
    // This click lands in the frame in which the dialog first appears, and it must not close it.
    // The same click one frame later does.
    click(CORNER);
    ASSERT_TRUE(open());
    EXPECT_FALSE(app->session->note->editor.focus_editor);
    click(CORNER);
    EXPECT_FALSE(app->modal);
    EXPECT_TRUE(app->actions.empty());
    EXPECT_TRUE(app->session->note->editor.focus_editor);
    EXPECT_FALSE(context.focused()) << "the dialog's field let go of the keys";
}

TEST_F(EditorDialogHost, TheEmojiGridInsertsTheClickedOneAndShowsNothingForNoMatch) {
    const emoji::Emoji& first = emoji::EMOJIS[0];
    // The texture serves as the emoji's fingerprint: finding where the last frame drew with it
    // tells both whether the emoji is shown and where to click.
    const std::optional<gui::TextureId> image = twemoji::textura(context, first.emoji);
    ASSERT_TRUE(image) << "the embedded set draws the first emoji";
    open_dialog(Tipo::Emoji);
    host_frame();
    host_frame();
    const std::optional<gui::Rect> drawn = drawn_with(*image);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->size(), (gui::Vec2{24, 24}));

    // No click is needed before typing, because the dialog opens with the focus in its search
    // field.
    host_frame({letters("zzzz nada disso")});
    host_frame();
    EXPECT_TRUE(dialogo().listados.empty());
    EXPECT_FALSE(drawn_with(*image)) << "an empty grid";
    EXPECT_TRUE(colours_drawn().contains(gui::to_im(app->palette.text_muted)));

    // The search is emptied directly in the dialog's state. The frames that follow rebuild the
    // grid, and the click position must be read after them.
    dialogo().busca.clear();
    host_frame();
    host_frame();
    click(drawn_with(*image).value().center());
    EXPECT_FALSE(app->modal);
    EXPECT_EQ(queued_ops(), (std::vector<Op>{Op{Op::InsertEmoji{std::string(first.emoji)}}}));
}

TEST_F(EditorDialogHost, TheTableFieldsKeepTheirBoundsUnderAnyDrag) {
    open_dialog(Tipo::Tabela);
    host_frame();
    host_frame();  // placed by its size, known from the first frame
    const gui::Rect caixa = context.area_rect(ui_modals::ID_DIALOGO).value();
    // The two drag fields are where the pointer turns into the horizontal resize arrows.
    const auto arrows_at = [&](gui::Vec2 p) {
        // Each probe costs one frame, since the cursor shape is decided while the frame under that
        // pointer position is drawn.
        host_frame({gui::event::PointerMoved{p}});
        return runner.last_output().cursor == gui::CursorShape::ResizeHorizontal;
    };
    std::vector<gui::Vec2> hits;
    // The outer loop stops after the first row with a hit. All hits thus share one y and run from
    // left to right, which puts the first in the rows field and the last in the columns field.
    for (float y = caixa.min.y; y < caixa.max.y && hits.empty(); y += 4) {
        for (float x = caixa.min.x; x < caixa.max.x; x += 4) {
            if (arrows_at({x, y})) hits.push_back({x, y});
        }
    }
    ASSERT_GE(hits.size(), 2u);
    const gui::Vec2 linhas = hits.front();
    const gui::Vec2 colunas = hits.back();
    ASSERT_GT(colunas.x - linhas.x, 40) << "two fields apart";
    struct Step {
        gui::Vec2 at;
        float dx;
        unsigned linhas, colunas;
    };
    // The steps build on each other, starting from 2 by 2. Rows stay within 1 to 100 and columns
    // within 1 to 20, also when a drag goes on at a limit. The last step shows the rate: 40 pixels
    // take the columns from 1 to 11, a quarter of a column per pixel.
    const Step steps[] = {
        {linhas, 3000, 100, 2}, {linhas, 3000, 100, 2}, {colunas, 3000, 100, 20},
        {linhas, -3000, 1, 20}, {colunas, -3000, 1, 1}, {colunas, 40, 1, 11},
    };
    for (const Step& s : steps) {
        drag(s.at, s.dx);
        EXPECT_EQ(dialogo().linhas, s.linhas);
        EXPECT_EQ(dialogo().colunas, s.colunas);
    }
}

TEST_F(EditorDialogHost, TheImagePickerIsAskedWithoutWaitingAndItsAnswerFillsTheAddress) {
    open_dialog(Tipo::Imagem);
    press_the_file_button();
    // One press makes one request; a second would mean that the button asked again in a later
    // frame.
    ASSERT_EQ(chooser->requests.size(), 1u);
    EXPECT_EQ(chooser->requests[0].title, "Escolha uma imagem do cofre");
    ASSERT_TRUE(chooser->requests[0].filter);
    EXPECT_EQ(chooser->requests[0].filter->name, "Imagens");
    EXPECT_EQ(chooser->requests[0].filter->extensions,
              (std::vector<std::string>{"png", "jpg", "jpeg", "gif", "webp", "bmp"}));
    EXPECT_FALSE(chooser->requests[0].folder);
    ASSERT_TRUE(dialogo().escolhendo);

    // The frames go on, the dialog drawn, and nothing the user does reaches it.
    dialogo().texto = "antes";
    // Text and Enter come together while the chooser is open. If either got through, `texto` would
    // change or an insertion would be queued.
    for (int i = 0; i < 3; ++i) host_frame({letters("x"), press(gui::Key::Enter)});
    host_frame({press(gui::Key::Escape)});
    click(CORNER);
    click(CORNER);
    ASSERT_TRUE(open());
    EXPECT_EQ(dialogo().texto, "antes");
    EXPECT_TRUE(app->actions.empty());
    EXPECT_TRUE(context.area_rect(ui_modals::ID_DIALOGO));
    // Three frames with text, one with Escape and two clicks make six frames, and each must have
    // polled. It is a lower bound, as the frame that started the chooser may poll too.
    EXPECT_GE(chooser->polls, 6);

    // The explicit `ChooserAnswer` marks this as a finished answer holding a path, as opposed to
    // an empty `answer`, which means still choosing.
    chooser->answer = platform::ChooserAnswer(vault_dir() / "Anexos/foto.png");
    host_frame();
    EXPECT_FALSE(dialogo().escolhendo);
    EXPECT_EQ(dialogo().destino, "Anexos/foto.png");
    EXPECT_FALSE(dialogo().erro);
    host_frame({press(gui::Key::Escape)});
    EXPECT_FALSE(app->modal) << "it takes input again";
}

// A notice already in the dialog survives both a cancelled choice and a successful one; only a new
// failure replaces it. The address changes only on success.
TEST_F(EditorDialogHost, ThePickersAnswersAndRefusals) {
    struct Case {
        const char* why;
        std::optional<std::string> refusal;
        platform::ChooserAnswer answer;
        std::string destino;
        std::optional<std::string> erro;
    };
    const fs::path fora = dir / "fora.png";
    dir.write("fora.png", "x");
    const Case cases[] = {
        {"nothing chosen", std::nullopt, std::nullopt, "antes", "um aviso anterior"},
        {"an image", std::nullopt, vault_dir() / "Anexos/foto.png", "Anexos/foto.png",
         "um aviso anterior"},
        {"outside", std::nullopt, fora, "antes", "Escolha um arquivo dentro do cofre."},
        {"not an image", std::nullopt, vault_dir() / "Anexos/texto.md", "antes",
         "Escolha uma imagem dentro do cofre."},
        {"no chooser starts", "zenity: não encontrado", std::nullopt, "antes",
         "Não foi possível abrir o seletor de arquivos: zenity: não encontrado"},
    };
    for (const Case& c : cases) {
        // Each case leaves its dialog open, so the old one is dropped before the next opens with
        // fresh state.
        app->modal.reset();
        chooser->refusal = c.refusal;
        open_dialog(Tipo::Imagem);
        dialogo().destino = "antes";
        dialogo().erro = "um aviso anterior";
        press_the_file_button();
        // Set after the button was pressed, so the next frame's poll delivers it. In the refused
        // case the chooser is not open and this answer is not handed over.
        chooser->answer = c.answer;
        host_frame();
        ASSERT_TRUE(open()) << c.why;
        EXPECT_FALSE(dialogo().escolhendo) << c.why;
        EXPECT_EQ(dialogo().destino, c.destino) << c.why;
        EXPECT_EQ(dialogo().erro, c.erro) << c.why;
    }
}

TEST_F(EditorDialogHost, TheFileButtonNeedsAVault) {
    open_dialog(Tipo::Imagem);
    // Taken away with the dialog already open, so it is the button that must notice, before any
    // request reaches the chooser.
    app->vault.reset();
    press_the_file_button();
    ASSERT_TRUE(open());
    EXPECT_EQ(dialogo().erro, "Abra um cofre para escolher um arquivo.");
    EXPECT_TRUE(chooser->requests.empty());
}

// ---- Opening from the editor and the command

TEST_F(EditorDialogHost, TheEditorsActionOpensTheDialogOverItsSelection) {
    // The selection is given backwards. The dialog keeps the ends as they came, 9 and 2, while the
    // text is cut from 2 to 9. "Nota", the line break and "co" make those seven characters, and as
    // they are no address they fill `texto`.
    app->run_editor(context, editor::Pedido{.selection = std::pair<std::size_t, std::size_t>{9, 2},
                                            .alvo = app->alvo_editavel().value(),
                                            .acao = editor_menu::Acao::Dialogo{Tipo::LinkExterno}});
    ASSERT_TRUE(open());
    EXPECT_TRUE(app->modal_aberto);
    EXPECT_EQ(dialogo().tipo, Tipo::LinkExterno);
    EXPECT_EQ(dialogo().inicio, 9u);
    EXPECT_EQ(dialogo().fim, 2u);
    EXPECT_EQ(dialogo().texto, "Nota\nco") << "the body's characters 2 to 9";
    EXPECT_TRUE(app->session->note->editor.pedidos.empty());

    // The first dialog is still open here, and the new request replaces it.
    app->run_editor(context, editor::Pedido{.alvo = app->alvo_editavel().value(),
                                            .acao = editor_menu::Acao::Dialogo{Tipo::Tabela}});
    EXPECT_EQ(dialogo().tipo, Tipo::Tabela) << "no selection: both ends 0";
    EXPECT_EQ(dialogo().inicio, 0u);
    EXPECT_EQ(dialogo().fim, 0u);
}

TEST_F(EditorDialogHost, TheInsertLinkCommandOpensTheLinkDialogOverTheEditorsSelection) {
    const app::Tab& tab = app->tabs[app->active];
    // The modal host does not draw the body editor, so its selection is stored by hand under the
    // id the command will look up. That id includes the rebuild count and must be computed from
    // the current value.
    gui::TextEditState estado;
    estado.cursor = gui::CursorRange::select(6, 2);
    estado.store(context, ui_note::body_id(tab.id, "Nota.md", app->session->note->editor.rebuilds));
    app->run_cmd(context, app::Cmd::InsertLink);
    ASSERT_TRUE(open());
    EXPECT_EQ(dialogo().tipo, Tipo::Link);
    // Unlike the editor's request above, the command hands over the ends in order: a selection
    // made from 6 to 2 arrives as 2 and 6.
    EXPECT_EQ(dialogo().inicio, 2u);
    EXPECT_EQ(dialogo().fim, 6u);
    EXPECT_EQ(dialogo().selecionado, "Nota");
    EXPECT_EQ(dialogo().alvo, app->alvo_editavel().value());

    // Closed first, so that the check below tells whether the command opened a dialog in reading
    // mode.
    app->modal.reset();
    app->tabs.edit(app->active).reading = true;
    app->run_cmd(context, app::Cmd::InsertLink);
    EXPECT_FALSE(app->modal);
    EXPECT_EQ(toasts(), std::vector<std::string>{"Saia do modo de leitura para editar."});
}

// End to end, in whole frames of the application: the request reaches the body editor.

class EndToEnd : public AppTest {
protected:
    // A properties block of 13 characters comes before the body, so a position counted from the
    // wrong start would put the link in the wrong place.
    static constexpr std::string_view TEXTO = "---\na: 1\n---\nveja o plano aqui\n";
    void SetUp() override {
        start_in_vault();
        put("Nota.md", TEXTO);
        put("Plano.md", "# Plano\n");
        app->vault = vault::Vault::open(vault_dir()).value();
        app->open("Nota.md", false);
        // The body editor must have been drawn before a test stores a selection under its id or
        // expects it to have the focus.
        frame();
        frame();
    }
    app::Tab& tab() { return app->tabs.edit(app->active); }
    // Computed anew at each call, because the rebuild count is part of the id and an id kept from
    // earlier could belong to an editor that is gone.
    gui::Id body() {
        return ui_note::body_id(tab().id, "Nota.md", app->session->note->editor.rebuilds);
    }
    // Selects the characters of `word` in the text the editor holds.
    void select(std::string_view word) {
        // `word` must occur in the text, and its first occurrence is taken. The byte offset is
        // turned into a character position, the unit the cursor uses. In "veja o plano aqui"
        // alone, "plano" is 7 to 12; with the 13 characters of the block before it, 20 to 25.
        const std::string_view texto = app->corpo_da_nota("Nota.md", tab().source);
        const std::size_t a = platform::unicode::char_of_byte(texto, texto.find(word));
        gui::TextEditState s =
            gui::TextEditState::load(context, body()).value_or(gui::TextEditState{});
        s.cursor = gui::CursorRange::select(a, a + platform::unicode::count_chars(word));
        s.store(context, body());
    }
    // Unlike the host's frames, these are whole application frames, so queued actions are carried
    // out and the body is drawn.
    void frame_with(std::initializer_list<gui::Event> events) {
        for (const gui::Event& e : events) shell.push(e);
        frame();
    }
    // Reads the vault's text, so an insertion counts only once it has reached the note and not
    // merely the editor. The note must exist, as the result is not checked.
    std::string note() const { return std::string(*app->vault->text("Nota.md")); }
    Dialogo& dialogo() { return *std::get<app::modais::EditorDialog>(*app->modal).dialogo; }
    bool dialog_open() const {
        return app->modal && std::holds_alternative<app::modais::EditorDialog>(*app->modal);
    }
};

TEST_F(EndToEnd, ALinkLandsAtTheSelectionTheDialogOpenedWithInEitherMode) {
    for (const bool source : {false, true}) {
        // Puts the original text back, since the first pass leaves its link in the note. The
        // frames after the change of mode let the editor take up the new text before `select`
        // reads positions in it.
        app->vault->set_text("Nota.md", std::string(TEXTO));
        tab().source = source;
        frame();
        frame();
        select("plano");
        app->run_cmd(context, app::Cmd::InsertLink);
        ASSERT_TRUE(dialog_open());
        frame();
        // With a selection, the focus is in the destination, so the typed word becomes the link's
        // target and "plano" stays as its text.
        frame_with({letters("Plano")});
        frame_with({press(gui::Key::Enter)});
        EXPECT_FALSE(app->modal);
        frame();
        EXPECT_EQ(note(), "---\na: 1\n---\nveja o [plano](Plano) aqui\n") << source;
        frame();
        EXPECT_EQ(context.focused(), body()) << "the body has the keys again";
    }
}

TEST_F(EndToEnd, AnEditWhileTheDialogIsOpenDropsTheInsertion) {
    select("plano");
    app->run_cmd(context, app::Cmd::InsertLink);
    frame();
    frame_with({letters("Plano")});
    // The note changes after the dialog took its target, so the positions it holds no longer
    // describe this text. The request must be dropped whole instead of landing at an old position.
    app->vault->set_text("Nota.md", "---\na: 1\n---\noutro texto\n");
    frame_with({press(gui::Key::Enter)});
    frame();
    EXPECT_EQ(note(), "---\na: 1\n---\noutro texto\n");
    EXPECT_TRUE(has_toast("A nota mudou antes da ação; nada foi alterado."));
}

TEST_F(EndToEnd, AfterAnyCloseTheBodyHasTheFocus) {
    const gui::Vec2 corner{10, 590};
    struct Case {
        const char* why;
        std::function<void()> close;
    };
    // The insertion comes last because it changes the note. It needs nothing typed, as a table has
    // a valid size from the start.
    const Case cases[] = {
        {"Escape", [&] { frame_with({press(gui::Key::Escape)}); }},
        {"the backdrop",
         [&] {
             frame_with({gui::event::PointerMoved{corner},
                         gui::event::PointerButton{corner, gui::PointerButton::Primary, true},
                         gui::event::PointerButton{corner, gui::PointerButton::Primary, false}});
         }},
        {"an insertion",
         [&] {
             dialogo().linhas = 3;
             frame_with({press(gui::Key::Enter)});
         }},
    };
    for (const Case& c : cases) {
        // The target is asked for again in each pass, so it describes the note as it is then.
        app->abrir_dialogo(Tipo::Tabela, app->alvo_editavel().value(), 0, 0);
        // Draws the dialog once before closing it; without this frame the backdrop click would
        // fall in the dialog's first frame and be ignored.
        frame();
        ASSERT_TRUE(dialog_open()) << c.why;
        EXPECT_NE(context.focused(), body()) << c.why;
        c.close();
        EXPECT_FALSE(app->modal) << c.why;
        // Closing only asks for the focus; the body takes it while it is drawn in the frames that
        // follow.
        frame();
        frame();
        EXPECT_EQ(context.focused(), body()) << c.why;
    }
}

}  // namespace
