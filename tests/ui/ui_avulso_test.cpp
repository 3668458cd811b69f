// The stand-alone file window on a fake shell: opening a file (and the refusals), saving with
// Ctrl+S and the status bar's button, the close dialog and its keys, the periodic look at the
// file changed or removed by another program, the title sent once per change, and the pure
// pieces of its drawing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app.h"
#include "app_fixture.h"
#include "app_note_body.h"
#include "gui/core/context.h"
#include "launch.h"
#include "ui_avulso.h"

namespace {

namespace fs = std::filesystem;
using app::App;
using launch::Janela;
using ui_avulso::ModoNota;
using ui_avulso::Situacao;

TEST(StandAlonePieces, TitleNameAndMode) {
    EXPECT_EQ(ui_avulso::titulo(ui_avulso::Aberto{"/n/Reunião.md", "Reunião.md", std::nullopt}),
              "Reunião.md - Vellumark");
    EXPECT_EQ(ui_avulso::titulo(ui_avulso::NaRede{"//srv/share/x.md"}), "x.md - Vellumark");
    EXPECT_EQ(ui_avulso::titulo(ui_avulso::Falhou{"/a/b.txt", "erro"}), "b.txt - Vellumark");
    // A path that ends in a slash has an empty last component, so the name falls back to the whole
    // path and is never blank.
    EXPECT_EQ(ui_avulso::nome_do_caminho("/a/pasta/"), "/a/pasta/") << "no last component";
    // The byte 0xFF cannot occur in UTF-8, so it is replaced by U+FFFD, the three bytes EF BF BD,
    // and the name stays valid text.
    EXPECT_EQ(ui_avulso::nome_do_caminho(std::string("/a/x\xff.md")), "x\xEF\xBF\xBD.md");

    // Reading is looked at before source: with both flags set the mode is Leitura, and CodigoFonte
    // needs reading off.
    EXPECT_EQ(ui_avulso::modo_de(true, true), ModoNota::Leitura);
    EXPECT_EQ(ui_avulso::modo_de(false, true), ModoNota::CodigoFonte);
    EXPECT_EQ(ui_avulso::modo_de(false, false), ModoNota::Edicao);
}

TEST(StandAlonePieces, ToolbarSlotsLeftOfTheModeToggle) {
    struct Caso {
        float largura;
        std::size_t vagas;
    };
    // 270 + 8 + 12 + 28 = 318 is the narrowest window with a slot.
    const Caso casos[] = {{400, 3}, {317, 0}, {318, 1}, {200, 0}, {760, 16}};
    // The figures fit one slot for each whole 28 points past 290, never below zero: 400 leaves
    // 110, so 3 slots; 760 leaves 470, so 16; 200 falls short and gives 0.
    for (const Caso& caso : casos) {
        EXPECT_EQ(ui_avulso::vagas_da_barra(0, caso.largura), caso.vagas) << caso.largura;
        // The same width moved 100 points to the right gives the same count, so only the distance
        // between the two edges matters.
        EXPECT_EQ(ui_avulso::vagas_da_barra(100, 100 + caso.largura), caso.vagas);
    }
}

TEST(StandAlonePieces, BannerAndStatusTexts) {
    const auto faixa = [](Situacao s) { return ui_avulso::faixa_de(s); };
    EXPECT_FALSE(faixa({}));
    // Several conditions can hold together but one banner is shown. The order of precedence is the
    // message of a failed action, then the removed file, then the file changed on disk, then the
    // read-only notice. Each check below drops the winner of the one before it.
    EXPECT_EQ(faixa({.aviso = "falhou", .ilegivel = true, .sumiu = true}),
              (ui_avulso::Faixa{"falhou", true}));
    EXPECT_EQ(faixa({.ilegivel = true, .sumiu = true, .mudou_no_disco = true})->texto,
              "O arquivo foi removido do disco. Seu texto continua aqui.");
    EXPECT_EQ(faixa({.ilegivel = true, .mudou_no_disco = true})->texto,
              "O arquivo mudou no disco e você tem alterações não salvas. Ao salvar, o texto vai "
              "para uma cópia de conflito.");
    EXPECT_EQ(
        faixa({.ilegivel = true}),
        (ui_avulso::Faixa{"Aberto somente leitura; o texto exibido pode estar incorreto.", false}));

    EXPECT_EQ(ui_avulso::codificacao({.bom = true, .crlf = true}), "UTF-8 com BOM · CRLF");
    EXPECT_EQ(ui_avulso::codificacao({}), "UTF-8 · LF");
    // An unreadable file hides the byte order mark and the line ends, since they say little about
    // text whose encoding is unknown.
    EXPECT_EQ(ui_avulso::codificacao({.ilegivel = true, .bom = true}),
              "Codificação não reconhecida");
    // Read-only wins over unsaved, so the status never suggests that such a file could be saved.
    EXPECT_EQ(ui_avulso::estado_de({.sujo = true, .ilegivel = true}),
              ui_avulso::Estado::SomenteLeitura);
    EXPECT_EQ(ui_avulso::estado_de({.sujo = true}), ui_avulso::Estado::NaoSalvo);
    EXPECT_EQ(ui_avulso::estado_de({}), ui_avulso::Estado::TudoSalvo);
}

class StandAlone : public AppFixture {
protected:
    // A window started on the file `nome` written with `bytes` outside any vault.
    App& open_file(std::string_view nome, std::string_view bytes) {
        // The file has to be on disk before aplicar_inicio, which opens it straight away. It sits
        // in a folder of its own, so a test can list that folder and find just what the window
        // wrote there.
        fs::create_directories(dir / "solto");
        dir.write((fs::path("solto") / nome).string(), bytes);
        App& a = start();
        a.aplicar_inicio(Janela::editor(file(nome)), {});
        return a;
    }
    fs::path file(std::string_view nome) const { return dir / "solto" / nome; }
    // Valid only while a file is open: std::get throws if the window is in the NaRede or Falhou
    // state.
    const ui_avulso::Aberto& aberto() const { return std::get<ui_avulso::Aberto>(*app->avulso); }
    // Asked anew at each call, so a check made after an action or a frame sees the state as it is
    // then.
    Situacao situacao() const { return *app->situacao_avulso(); }
    // A false result from set_text means the text was accepted. A fatal failure here leaves only
    // this helper, and the test that called it goes on.
    void edit(std::string text) { ASSERT_FALSE(app->vault->set_text(aberto().nome, text)); }
    // The key is only queued; the tests run a frame afterwards for it to take effect.
    void press(gui::Key key, gui::Modifiers mods = {}) {
        shell.push(gui::event::Key{key, true, false, mods});
    }
    void request_close() { shell.push(gui::event::CloseRequested{}); }
    // A few frames, for an action's close to come back as a later frame's request; stops
    // once the window closed.
    void settle() {
        // The limit of three frames makes a window that stays open end the loop and fail the
        // caller's check, where an open-ended wait would hang.
        for (int i = 0; i < 3 && !runner.closed(); ++i) frame();
    }
    std::size_t titles_sent() const {
        std::size_t n = 0;
        // The shell's list of commands keeps growing, so the result is a total since the shell
        // began, not a count for the last frame.
        for (const gui::WindowCommand& c : shell.commands()) {
            n += std::holds_alternative<gui::command::SetTitle>(c);
        }
        return n;
    }
};

TEST_F(StandAlone, AFileOpensAloneInOneEditingTabWithTheEditorFocused) {
    App& a = open_file("Reunião.md", "# Oi\n");
    ASSERT_TRUE(a.avulso);
    EXPECT_EQ(aberto().nome, "Reunião.md");
    // Both sides are made canonical because the temporary folder may be reached through a link;
    // the check is that they name the same file, not that they are spelled alike.
    EXPECT_EQ(fs::canonical(aberto().caminho), fs::canonical(file("Reunião.md")));
    EXPECT_FALSE(aberto().aviso);
    ASSERT_EQ(a.tabs.size(), 1u);
    EXPECT_EQ(a.tabs[0].view, app::View(app::FileView{"Reunião.md"}));
    EXPECT_FALSE(a.tabs[0].reading);
    EXPECT_FALSE(a.tabs[0].source);
    // A one-time request: opening sets it, and the first frame hands the focus to the editor and
    // clears it.
    EXPECT_TRUE(a.session->note->editor.focus_editor);
    EXPECT_TRUE(a.splash.done) << "no splash";
    EXPECT_TRUE(a.margem.desligado) << "the stand-alone window never asks git";
    frame();
    EXPECT_EQ(shell.title(), "Reunião.md - Vellumark");
    EXPECT_FALSE(a.session->note->editor.focus_editor) << "the body editor took the focus";
    // The whole struct is compared, so each field not named here must keep its default: nothing
    // dirty, missing, changed or unreadable.
    EXPECT_EQ(situacao(), (Situacao{.nome = "Reunião.md", .carregado = true}));
}

TEST_F(StandAlone, ARefusedPathShowsItsMessage) {
    struct Caso {
        std::string nome;
        std::string inicio;
    };
    const Caso casos[] = {
        {"notas.txt", "O Quick Editor só abre arquivos .md e .markdown: "},
        {"ausente.md", ""},
    };
    for (const Caso& caso : casos) {
        App& a = start();
        // "ausente.md" is never written, so its case meets a path with no file behind it, while
        // "notas.txt" exists and is refused for its extension.
        if (caso.nome != "ausente.md") dir.write(caso.nome, "x");
        a.aplicar_inicio(Janela::editor(dir / caso.nome), {});
        ASSERT_TRUE(a.avulso);
        const auto* falhou = std::get_if<ui_avulso::Falhou>(&*a.avulso);
        ASSERT_TRUE(falhou) << caso.nome;
        EXPECT_TRUE(falhou->erro.starts_with(caso.inicio)) << falhou->erro;
        EXPECT_FALSE(falhou->erro.empty());
        // A refusal must not leave a vault behind, as later code takes its presence to mean there
        // is a document.
        EXPECT_FALSE(a.vault);
        frame();
        EXPECT_EQ(shell.title(), caso.nome + " - Vellumark");
    }
    App& a = start();
    dir.write("notas.txt", "x");
    a.aplicar_inicio(Janela::editor(dir / "notas.txt"), {});
    EXPECT_EQ(std::get<ui_avulso::Falhou>(*a.avulso).erro,
              "O Quick Editor só abre arquivos .md e .markdown: " + (dir / "notas.txt").string());
    // The action does not close the window within its own frame; the close comes back as a request
    // in a later one, which is why settle() follows.
    a.actions.push_back(app::acoes::StandAlone{ui_avulso::acoes::PedirFechar{}});
    settle();
    EXPECT_TRUE(runner.closed()) << "\"Fechar\" closes: nothing is dirty";
}

TEST_F(StandAlone, ANetworkFileOpensOnlyOnceConfirmed) {
    dir.write("rede.md", "texto\n");
    App& a = start();
    // The state is set by hand on a local file, so the confirmation is exercised without a network
    // share. The splash is also ended by hand, because aplicar_inicio, which does that for an
    // ordinary file, is not called here.
    a.avulso = ui_avulso::NaRede{dir / "rede.md"};
    a.splash.done = true;
    a.run_avulso(context, ui_avulso::acoes::AbrirNaRede{});
    ASSERT_TRUE(std::holds_alternative<ui_avulso::Aberto>(*a.avulso));
    EXPECT_EQ(a.vault->text("rede.md"), "texto\n");

    a.avulso = ui_avulso::NaRede{dir / "sumiu.md"};
    a.run_avulso(context, ui_avulso::acoes::AbrirNaRede{});
    const auto* falhou = std::get_if<ui_avulso::Falhou>(&*a.avulso);
    ASSERT_TRUE(falhou);
    EXPECT_EQ(falhou->caminho, dir / "sumiu.md");
    a.run_avulso(context, ui_avulso::acoes::AbrirNaRede{});
    EXPECT_TRUE(std::holds_alternative<ui_avulso::Falhou>(*a.avulso)) << "only from NaRede";
}

TEST_F(StandAlone, CtrlSAndTheButtonWriteTheFileWithItsMarkAndLineEnds) {
    // The file starts with EF BB BF, the UTF-8 byte order mark, and its lines end in CRLF. The
    // save has to restore both, because the text edited below has neither: its three plain line
    // feeds become three CRLF pairs after the mark.
    open_file("a.md", "\xEF\xBB\xBFum\r\ndois\r\n");
    EXPECT_EQ(situacao(), (Situacao{.nome = "a.md", .bom = true, .crlf = true, .carregado = true}));
    frame();
    edit("um\ndois\ntrês\n");
    EXPECT_TRUE(situacao().sujo);
    press(gui::Key::S, gui::CTRL_KEY);
    frame();
    EXPECT_EQ(TempDir::read_file(file("a.md")), "\xEF\xBB\xBFum\r\ndois\r\ntrês\r\n");
    EXPECT_FALSE(situacao().sujo);

    edit("outro\n");
    // The second save goes through the action queue instead of the key, and shows that the mark
    // and line ends are still remembered after the first save.
    app->actions.push_back(app::acoes::StandAlone{ui_avulso::acoes::Salvar{}});
    frame();
    EXPECT_EQ(TempDir::read_file(file("a.md")), "\xEF\xBB\xBFoutro\r\n");
}

TEST_F(StandAlone, AFailedSaveKeepsTheChangesAndShowsWhyInTheDialogThatStays) {
    App& a = open_file("a.md", "um\n");
    frame();
    edit("dois\n");
    // The file has to go first, so that a folder can take its name. The text survives in memory,
    // in the vault.
    fs::remove(file("a.md"));
    fs::create_directory(file("a.md"));  // unreadable as a file: the save fails
    request_close();
    frame();
    EXPECT_FALSE(runner.closed());
    EXPECT_TRUE(a.dialogo_fechar) << "unsaved changes ask first";
    // Enter in the dialog means save and then close. The save fails, so the close must not go on,
    // or the only copy of "dois" would be lost.
    press(gui::Key::Enter);
    settle();
    EXPECT_FALSE(runner.closed());
    EXPECT_TRUE(a.dialogo_fechar) << "the dialog stays";
    ASSERT_TRUE(aberto().aviso);
    EXPECT_TRUE(aberto().aviso->starts_with("Não foi possível ler a.md antes de salvar"));
    EXPECT_TRUE(situacao().sujo);
    EXPECT_EQ(ui_avulso::faixa_de(situacao())->texto, *aberto().aviso);

    // With the folder gone the path is free, and the same key now works: the file is written
    // again, the old message is cleared and the window closes.
    fs::remove(file("a.md"));
    press(gui::Key::Enter);
    settle();
    EXPECT_TRUE(runner.closed()) << "saved, then closed";
    EXPECT_EQ(TempDir::read_file(file("a.md")), "dois\n");
    EXPECT_FALSE(aberto().aviso);
}

TEST_F(StandAlone, TheCloseDialogKeepsTypingAwayAndEscapeHidesIt) {
    App& a = open_file("a.md", "um\n");
    frame();
    edit("dois\n");
    a.actions.push_back(app::acoes::StandAlone{ui_avulso::acoes::PedirFechar{}});
    frame();
    ASSERT_TRUE(a.dialogo_fechar);
    // Text, a deletion and a save arrive in a single frame with the dialog up. Any that got
    // through would show, the first two in the note and the third on disk.
    shell.push(gui::event::Text{"xyz"});
    press(gui::Key::Backspace);
    press(gui::Key::S, gui::CTRL_KEY);
    frame();
    EXPECT_EQ(a.vault->text("a.md"), "dois\n") << "nothing reached the note";
    EXPECT_EQ(TempDir::read_file(file("a.md")), "um\n") << "nor Ctrl+S";
    // Escape only withdraws the question: the window stays open and the unsaved text is neither
    // written nor dropped.
    press(gui::Key::Escape);
    frame();
    EXPECT_FALSE(a.dialogo_fechar);
    EXPECT_FALSE(runner.closed());
    EXPECT_EQ(TempDir::read_file(file("a.md")), "um\n");
}

TEST_F(StandAlone, CloseWithoutSavingClosesAtOnceAndWritesNothing) {
    App& a = open_file("a.md", "um\n");
    frame();
    edit("dois\n");
    // A changed preference gives on_exit something it could write; without it, the missing
    // config.json below would prove little.
    a.config.settings.dark = !a.config.settings.dark;
    a.actions.push_back(app::acoes::StandAlone{ui_avulso::acoes::FecharSemSalvar{}});
    settle();
    EXPECT_TRUE(runner.closed());
    // The note is still dirty at this point, so this flag is what lets the window close without
    // asking again.
    EXPECT_TRUE(a.fechar_autorizado);
    a.on_exit();
    EXPECT_EQ(TempDir::read_file(file("a.md")), "um\n");
    EXPECT_FALSE(fs::exists(dir / "Vellumark" / "config.json")) << "no preferences at exit";
    EXPECT_FALSE(fs::exists(dir / "solto" / ".vellumark")) << "no workspace";
}

TEST_F(StandAlone, NothingDirtyClosesAtOnce) {
    open_file("a.md", "um\n");
    frame();
    request_close();
    frame();
    EXPECT_TRUE(runner.closed());
    EXPECT_FALSE(app->dialogo_fechar);
}

TEST_F(StandAlone, AFileRewrittenOutsideIsReloadedWhenCleanAndFlaggedWhenDirty) {
    App& a = open_file("a.md", "um\n");
    frame_at(0.5);
    dir.write("solto/a.md", "de fora, mais longo\n");
    // The file is looked at every 3 seconds. At 2.0 it is too early; at 3.6 the time is up, and a
    // note with no unsaved changes takes the new text.
    frame_at(2.0);
    EXPECT_EQ(a.vault->text("a.md"), "um\n") << "not before 3 s";
    frame_at(3.6);
    EXPECT_EQ(a.vault->text("a.md"), "de fora, mais longo\n");
    EXPECT_TRUE(has_toast("O arquivo foi atualizado por outro programa."));

    // Cleared so that the second toast check cannot be met by the first toast.
    a.toasts.clear();
    shell.set_focused(false);
    // A frame has to run unfocused, so that the app sees the focus leave and then return. The look
    // at 4.1 comes only half a second after the one at 3.6, so the timer cannot explain it.
    frame_at(4.0);
    dir.write("solto/a.md", "outra vez\n");
    shell.set_focused(true);
    frame_at(4.1);
    EXPECT_EQ(a.vault->text("a.md"), "outra vez\n") << "a focus gain looks at once";
    EXPECT_TRUE(has_toast("O arquivo foi atualizado por outro programa."));

    edit("meu texto\n");
    dir.write("solto/a.md", "mudou de novo, bem mais longo\n");
    frame_at(8.0);
    EXPECT_TRUE(situacao().mudou_no_disco);
    EXPECT_EQ(a.vault->text("a.md"), "meu texto\n") << "unsaved text is never replaced";
    // The file on disk is no longer the one that was opened, so saving leaves it alone and puts
    // this text in a conflict copy beside it. The text is then stored, and the note stops being
    // dirty.
    a.run_avulso(context, ui_avulso::acoes::Salvar{});
    EXPECT_EQ(TempDir::read_file(file("a.md")), "mudou de novo, bem mais longo\n");
    ASSERT_TRUE(aberto().aviso) << "the conflict is told";
    EXPECT_FALSE(situacao().sujo);
    // The flag is dropped by the next periodic look, 3.5 seconds after the one at 8.0, and not by
    // the save itself.
    frame_at(11.5);
    EXPECT_FALSE(a.mudou_no_disco) << "nothing unsaved is left";
    std::size_t copias = 0;
    for (const auto& item : fs::directory_iterator(dir / "solto")) {
        if (item.path().filename().string().find("conflito") != std::string::npos) {
            ++copias;
            EXPECT_EQ(TempDir::read_file(item.path()), "meu texto\n");
        }
    }
    EXPECT_EQ(copias, 1u);
}

TEST_F(StandAlone, ARemovedFileKeepsItsTextAndSavingWritesItAgain) {
    App& a = open_file("a.md", "um\n");
    frame_at(0.5);
    edit("dois\n");
    fs::remove(file("a.md"));
    frame_at(3.6);
    EXPECT_TRUE(situacao().sumiu);
    EXPECT_TRUE(situacao().carregado);
    EXPECT_EQ(ui_avulso::faixa_de(situacao())->texto,
              "O arquivo foi removido do disco. Seu texto continua aqui.");
    // Nothing on disk competes with the text, so the save writes the original path again, with no
    // conflict copy and no message.
    a.run_avulso(context, ui_avulso::acoes::Salvar{});
    EXPECT_FALSE(aberto().aviso);
    EXPECT_EQ(TempDir::read_file(file("a.md")), "dois\n");
    EXPECT_FALSE(situacao().sumiu);
    EXPECT_FALSE(situacao().sujo);

    // A document the vault no longer holds leaves only the notice in the body.
    a.avulso = ui_avulso::Aberto{file("outro.md"), "outro.md", std::nullopt};
    // The vault holds "a.md" and not this name, so the document counts as not loaded; the frame
    // below must still draw.
    EXPECT_FALSE(situacao().carregado);
    frame_at(4.0);
}

TEST_F(StandAlone, AFileThatIsNotUtf8IsReadOnly) {
    // In UTF-8 the byte E9 opens a three-byte sequence, but a line feed follows it, so the text is
    // invalid and the file opens read-only.
    open_file("a.md", "caf\xe9\n");
    EXPECT_TRUE(situacao().ilegivel);
    EXPECT_EQ(ui_avulso::estado_de(situacao()), ui_avulso::Estado::SomenteLeitura);
    frame();
    press(gui::Key::S, gui::CTRL_KEY);
    frame();
    EXPECT_EQ(TempDir::read_file(file("a.md")), "caf\xe9\n") << "nothing dirty to write";
    EXPECT_FALSE(aberto().aviso);
}

TEST_F(StandAlone, TheTitleIsSentOncePerChangeAndTheToggleSetsTheMode) {
    App& a = open_file("a.md", "um\n");
    frame();
    frame();
    frame();
    EXPECT_EQ(titles_sent(), 1u);
    a.avulso = ui_avulso::Falhou{dir / "b.md", "erro"};
    frame();
    frame();
    EXPECT_EQ(titles_sent(), 2u);
    EXPECT_EQ(shell.title(), "b.md - Vellumark");

    open_file("a.md", "um\n");
    struct Caso {
        ModoNota modo;
        bool reading, source;
    };
    // The order matters: CodigoFonte comes after Leitura and must clear reading, and Edicao comes
    // after CodigoFonte and must clear source.
    for (const Caso caso :
         {Caso{ModoNota::Leitura, true, false}, Caso{ModoNota::CodigoFonte, false, true},
          Caso{ModoNota::Edicao, false, false}}) {
        app->run_avulso(context, ui_avulso::acoes::Modo{caso.modo});
        EXPECT_EQ(app->tabs[0].reading, caso.reading);
        EXPECT_EQ(app->tabs[0].source, caso.source);
        frame();
    }
}

TEST_F(StandAlone, EveryStateDraws) {
    open_file("😀 nota.md", "um\n");
    frame();
    EXPECT_EQ(shell.title(), "😀 nota.md - Vellumark");
    edit("dois\n");
    app->dialogo_fechar = true;
    frame();
    // The dialog flag is still set when the state changes, so this frame draws the network
    // question with the flag left over from the open file.
    app->avulso = ui_avulso::NaRede{"//srv/x.md"};
    frame();
}

}  // namespace
