// The program's dialogs: what they say (tables of cases over the state they read) and what their
// buttons, Escape and the backdrop do, driven through the modal host on a fake shell. The button
// rows are found by clicking across a freshly opened dialog every few points.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app.h"
#include "app_fixture.h"
#include "platform/fs.h"
#include "ui_modals.h"

namespace {

namespace fs = std::filesystem;
using app::Action;
using app::Cmd;
using ui_modals::Linha;
namespace acoes = app::acoes;
namespace modais = app::modais;

// ---- Texts and counts

TEST(DialogTexts, TheDeletionsQuestionAndWhereItGoes) {
    // Only the last component of the path is quoted, and the flag picks the wording: false says
    // arquivo, true says pasta.
    EXPECT_EQ(ui_modals::pergunta_de_exclusao("Projetos/Plano.md", false),
              "Excluir o arquivo \"Plano.md\"?");
    EXPECT_EQ(ui_modals::pergunta_de_exclusao("Notas", true), "Excluir a pasta \"Notas\"?");
    // A trailing slash leaves nothing after the last separator, so "a/b/" gives the same empty
    // quotes as an empty path.
    EXPECT_EQ(ui_modals::pergunta_de_exclusao("a/b/", true), "Excluir a pasta \"\"?");
    EXPECT_EQ(ui_modals::pergunta_de_exclusao("", true), "Excluir a pasta \"\"?");
    // Modes are compared exactly. "Vault" with a capital and the empty text are not known modes,
    // and both fall back to the sentence about the system's bin.
    const std::pair<const char*, const char*> modos[] = {
        {"vault", "Vai para a pasta .trash do cofre."}, {"permanent", "A exclusão é permanente."},
        {"system", "Vai para a lixeira do sistema."},   {"Vault", "Vai para a lixeira do sistema."},
        {"", "Vai para a lixeira do sistema."},
    };
    for (const auto& [modo, frase] : modos) {
        EXPECT_EQ(ui_modals::destino_da_exclusao(modo), frase) << modo;
    }
}

TEST(DialogTexts, TheLinesABlockSends) {
    // A final newline ends the last line instead of starting another, so "a\nb\nc\n" and "a\nb\nc"
    // both count 3. An inner empty line does count: "a\n\nb" is 3, "a\n\n" is 2 and "\n" alone is
    // 1.
    const std::pair<const char*, std::size_t> casos[] = {
        {"a\nb\nc\n", 3}, {"a\nb\nc", 3}, {"a", 1}, {"", 0}, {"\n", 1}, {"a\n\nb", 3}, {"a\n\n", 2},
    };
    for (const auto& [texto, linhas] : casos) {
        EXPECT_EQ(ui_modals::linhas_do_envio(texto), linhas) << texto;
    }
    EXPECT_EQ(ui_modals::nome_do_shell(std::nullopt), "nenhum");
    EXPECT_EQ(ui_modals::nome_do_shell(shells::TipoShell::PowerShell7), "PowerShell 7");
    EXPECT_EQ(ui_modals::nome_do_shell(shells::TipoShell::PromptDeComando), "Prompt de Comando");
}

TEST(DialogTexts, AGroupsFavouritesByItsExactName) {
    favoritos::Favoritos f;
    // Two groups share a name on purpose: the answer must be 2, from the first of them, and not 3
    // for both together.
    f.grupos = {{"Estudos", {"a.md"}}, {"Trabalho", {"b.md", "c.md"}}, {"Trabalho", {"d.md"}}};
    EXPECT_EQ(ui_modals::favoritos_do_grupo(f, "Trabalho"), 2u) << "the first of that name";
    // The comparison is case-sensitive, and a name that matches no group counts 0 instead of
    // failing.
    EXPECT_EQ(ui_modals::favoritos_do_grupo(f, "trabalho"), 0u);
    EXPECT_EQ(ui_modals::favoritos_do_grupo(f, "Sumido"), 0u);
}

TEST(DialogTexts, WhatBecameOfTheTextThatCouldNotBeSaved) {
    // The same message is asked about twice, so only the flag for text still pending can change
    // the sentence. With the flag set, the pending text is what gets reported, even though the
    // message speaks of a copy already saved.
    const std::string conflito = "Outro programa mudou a.md; seu texto foi salvo em a 1.md.";
    EXPECT_EQ(ui_modals::situacao_sem_salvar(conflito, true),
              "A janela continua aberta. O texto pendente segue no Vellumark até ser gravado.");
    EXPECT_EQ(ui_modals::situacao_sem_salvar(conflito, false),
              "A janela continua aberta. O texto já foi salvo na cópia de conflito indicada "
              "acima; o arquivo original foi mantido.");
    // With nothing pending and no conflict copy in the message, only the first sentence is left.
    EXPECT_EQ(ui_modals::situacao_sem_salvar("Sem espaço.", false), "A janela continua aberta.");
}

// ---- The dialogs through the host

std::string describe(const Action& action) {
    // Turns an action into a short text, so that tests can compare what was queued without needing
    // equality on the action types. Kinds without a branch come out as "other", which makes an
    // unexpected action show up as a mismatch.
    return std::visit(
        [](const auto& a) -> std::string {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, acoes::DeleteConfirmed>) {
                return "DeleteConfirmed " + a.path;
            } else if constexpr (std::is_same_v<A, acoes::Favourites>) {
                // get_if gives null when the favourites operation is of another kind, which is
                // then named only as "Favourites".
                const auto* excluir = std::get_if<favoritos::Op::ExcluirGrupo>(&a.op.acao);
                return excluir ? "ExcluirGrupo " + excluir->nome : "Favourites";
            } else if constexpr (std::is_same_v<A, acoes::OpenVault>) {
                return "OpenVault " + a.folder.string();
            } else if constexpr (std::is_same_v<A, acoes::OpenFolderAsVault>) {
                return "OpenFolderAsVault";
            } else if constexpr (std::is_same_v<A, acoes::CreateSampleVault>) {
                return "CreateSampleVault";
            } else if constexpr (std::is_same_v<A, acoes::Command>) {
                return fmt::format("Command {}", int(a.cmd));
            } else if constexpr (std::is_same_v<A, acoes::TerminalPanel>) {
                namespace t = ui_terminal::acoes;
                // The terminal's action is itself a variant, so it is opened a second time here.
                // Kinds not listed fall through to the general name.
                if (std::holds_alternative<t::Encerrar>(a.acao)) return "Encerrar";
                if (std::holds_alternative<t::BlocoConfirmar>(a.acao)) return "BlocoConfirmar";
                if (std::holds_alternative<t::BlocoCancelar>(a.acao)) return "BlocoCancelar";
                return "TerminalPanel";
            } else {
                return "other";
            }
        },
        action);
}

class Dialogs : public AppFixture {
protected:
    // The fault hook is set through a free function and not on the fixture, so it is cleared here,
    // which also covers a test that an ASSERT ended halfway.
    void TearDown() override { platform::set_fault_hook({}); }

    // Draws the dialogs alone instead of running the whole app. Queued actions therefore stay in
    // app->actions, where outcome() can read them, and are not carried out. The events are pushed
    // first so that this same frame handles them.
    void host_frame(std::initializer_list<gui::Event> events = {}) {
        for (const gui::Event& e : events) shell.push(e);
        runner.frame([this](gui::Context& ctx) { app->ui_modals(ctx); });
    }
    static gui::Event press(gui::Key key) {
        return gui::event::Key{.key = key, .pressed = true, .repeat = false, .modifiers = {}};
    }
    // The move comes before the press so that the pointer is already over the target, and press
    // and release arrive in one frame as a full click.
    void click(gui::Vec2 at) {
        host_frame({gui::event::PointerMoved{at},
                    gui::event::PointerButton{at, gui::PointerButton::Primary, true},
                    gui::event::PointerButton{at, gui::PointerButton::Primary, false}});
    }
    // value() throws if the dialog has no area yet, so a frame must have drawn it before this is
    // called.
    gui::Rect dialog_rect() const { return context.area_rect(ui_modals::ID_DIALOGO).value(); }
    // Builds the dialog's lines without drawing them. Each line carries its colour, so comparing
    // with plain(), muted() and danger() checks the emphasis as well as the words.
    std::vector<Linha> text_of(const app::Modal& modal) {
        return app->texto_do_dialogo(modal, app->palette);
    }
    Linha plain(std::string t) const { return {std::move(t), app->palette.text}; }
    Linha muted(std::string t) const { return {std::move(t), app->palette.text_muted}; }
    Linha danger(std::string t) const { return {std::move(t), app->palette.danger}; }

    // What one click did: the actions queued, whether the dialog closed, a close of the window
    // asked for, the flag of closing without saving, the toasts shown.
    std::string outcome(std::size_t toasts_before) {
        // The parts are joined in a fixed order: actions, close request, discard flag, toasts and
        // finally "fecha" when the dialog is gone. "pede fechar · descartar · fecha" therefore
        // means that the window was asked to close, the flag was set and the dialog closed.
        std::vector<std::string> parts;
        for (const Action& a : app->actions) parts.push_back(describe(a));
        host_frame();  // a close asked for comes back here as the close request
        if (runner.closed()) parts.push_back("pede fechar");
        if (app->descartar) parts.push_back("descartar");
        // The toast list is not cleared between clicks, so only the entries past the count taken
        // before the click belong to it.
        for (std::size_t i = toasts_before; i < app->toasts.size(); ++i) {
            parts.push_back("toast " + app->toasts[i].texto);
        }
        // An empty result means that the click hit nothing: no action, no flag, no toast, and the
        // dialog still open. scan() skips such points.
        if (parts.empty() && app->modal) return "";
        if (!app->modal) parts.push_back("fecha");
        return fmt::format("{}", fmt::join(parts, " · "));
    }

    // One run of neighbouring scan points that gave the same outcome, roughly the extent of a
    // button along the scan. `from` and `to` are the first and last points that hit it.
    struct Hit {
        std::string what;
        float from, to;  // along the scan
    };
    // Opens the dialog afresh for every click along a line across it (the button row, or down
    // its middle), keeping the distinct outcomes in the order met, with where each was met.
    std::vector<Hit> scan(const std::function<void()>& open, bool down = false) {
        std::vector<Hit> hits;
        // Clears what the previous click may have left, so each point is tried on an equal, newly
        // opened dialog.
        const auto reopen = [&] {
            app->actions.clear();
            app->modal.reset();
            app->descartar = false;
            open();
            host_frame();
        };
        reopen();
        host_frame();  // placed by its own size from its second frame on
        const gui::Rect r = dialog_rect();
        // Staying 20 points inside both edges keeps the clicks off the backdrop, which also closes
        // the dialog and would add a false "fecha".
        const float start = down ? r.min.y + 20 : r.min.x + 20;
        const float end = down ? r.max.y - 20 : r.max.x - 20;
        // The step of 3 points sets the resolution: something clickable that is narrower than that
        // could be stepped over.
        for (float t = start; t < end; t += 3) {
            reopen();
            const std::size_t toasts_before = app->toasts.size();
            // A scan across stays 26 points above the bottom edge, where the button row is. A scan
            // down stays 40 points in from the left edge.
            click(down ? gui::Vec2{r.min.x + 40, t} : gui::Vec2{t, r.max.y - 26});
            const std::string what = outcome(toasts_before);
            if (what.empty()) continue;
            // Neighbouring points are 3 apart, below the limit of 4, so they extend the run. One
            // silent point between them makes the distance 6 and starts a new hit, which is how
            // two buttons with the same outcome stay two entries.
            if (!hits.empty() && hits.back().what == what && t - hits.back().to < 4) {
                hits.back().to = t;
            } else {
                hits.push_back({what, t, t});
            }
        }
        app->actions.clear();
        app->modal.reset();
        return hits;
    }
    static std::vector<std::string> whats(const std::vector<Hit>& hits) {
        std::vector<std::string> out;
        for (const Hit& h : hits) out.push_back(h.what);
        return out;
    }
    // Escape in a later frame: what it did.
    std::string escape(const std::function<void()>& open) {
        // The dialog is drawn once before the key arrives, so Escape meets a dialog already on
        // screen and not one opened in the same frame.
        app->actions.clear();
        open();
        host_frame();
        host_frame({press(gui::Key::Escape)});
        return outcome(app->toasts.size());
    }

    // Three notes link to "Plano.md" (one of them twice), one only mentions it.
    void plan_vault() {
        // The files are written before the vault is opened, so they are there when it starts. The
        // links take three forms: by bare name, as a Markdown link with a path, and by path with
        // an alias.
        put("Projetos/Plano.md", "# Plano");
        put("a.md", "[[Plano]] e [[Plano]]");
        put("b.md", "[ver](Projetos/Plano.md)");
        put("Notas/c.md", "[[Projetos/Plano|o plano]]");
        put("Notas/d.md", "Plano sem link");
        start_in_vault();
    }
};

TEST_F(Dialogs, DeleteSaysWhatGoesWhereAndHowManyNotesLinkToIt) {
    plan_vault();
    // a.md links twice but is one note, so with b.md and Notas/c.md the count is 3, not 4.
    app->config.settings.delete_mode = "vault";
    EXPECT_EQ(text_of(modais::ConfirmDelete{"Projetos/Plano.md"}),
              (std::vector<Linha>{plain("Excluir o arquivo \"Plano.md\"?"),
                                  muted("Vai para a pasta .trash do cofre."),
                                  danger("3 nota(s) têm links para este arquivo.")}));
    app->config.settings.delete_mode = "permanent";
    EXPECT_EQ(text_of(modais::ConfirmDelete{"Notas"}),
              (std::vector<Linha>{plain("Excluir a pasta \"Notas\"?"),
                                  muted("A exclusão é permanente.")}))
        << "a folder never counts links";
    // An unknown mode reads as the system's bin. Nothing links to d.md, and the line about links
    // is then left out instead of saying 0.
    app->config.settings.delete_mode = "lixo";
    EXPECT_EQ(text_of(modais::ConfirmDelete{"Notas/d.md"}),
              (std::vector<Linha>{plain("Excluir o arquivo \"d.md\"?"),
                                  muted("Vai para a lixeira do sistema.")}));
    EXPECT_EQ(text_of(modais::ConfirmDelete{"sumido.md"})[0].texto,
              "Excluir o arquivo \"sumido.md\"?")
        << "no entry: a file";
    // The count follows the vault: read again, through the panel's memo.
    ASSERT_FALSE(app->vault->set_text("b.md", "sem link"));
    // b.md has lost its link, leaving a.md and Notas/c.md: the count drops from 3 to 2.
    EXPECT_EQ(text_of(modais::ConfirmDelete{"Projetos/Plano.md"}).back(),
              danger("2 nota(s) têm links para este arquivo."));
    EXPECT_EQ(app->cached_backlinks("Projetos/Plano.md")->size(), 2u);
}

TEST_F(Dialogs, DeleteQueuesTheDeletionOnlyFromItsButton) {
    plan_vault();
    const auto open = [&] { app->set_modal(modais::ConfirmDelete{"Projetos/Plano.md"}); };
    // The scan runs from left to right, so this list also fixes the order of the buttons: first
    // the one that deletes, then the one that just closes. The action carries the full path
    // although the question shows only the file's name.
    EXPECT_EQ(whats(scan(open)),
              (std::vector<std::string>{"DeleteConfirmed Projetos/Plano.md · fecha", "fecha"}));
    EXPECT_EQ(escape(open), "fecha");
    // The backdrop, in a later frame.
    open();
    host_frame();
    // This point lies outside the dialog, near the lower left corner.
    click({10, 590});
    EXPECT_FALSE(app->modal);
    EXPECT_TRUE(app->actions.empty());
    // The scan above clicked the delete button repeatedly, yet the file is still there: the dialog
    // only queues the deletion, and host_frame() does not run the queue.
    EXPECT_TRUE(on_disk("Projetos/Plano.md"));
}

TEST_F(Dialogs, DeleteGroupCountsItsFavouritesAndRemovesEvenAGoneOne) {
    start_in_vault();
    app->favoritos.mostrados.grupos = {{"Trabalho", {"a.md", "b.md"}}};
    EXPECT_EQ(text_of(modais::DeleteGroup{"Trabalho"}),
              (std::vector<Linha>{plain("Excluir o grupo \"Trabalho\"?"),
                                  muted("Os 2 favorito(s) dele voltam a ficar soltos. Nenhum "
                                        "arquivo ou pasta é apagado.")}));
    EXPECT_EQ(text_of(modais::DeleteGroup{"Sumido"})[1].texto,
              "Os 0 favorito(s) dele voltam a ficar soltos. Nenhum arquivo ou pasta é apagado.");
    // The favourites hold no group "Sumido", yet the button still queues the operation. The dialog
    // goes by the name it was given.
    const auto open = [&] { app->set_modal(modais::DeleteGroup{"Sumido"}); };
    EXPECT_EQ(whats(scan(open)),
              (std::vector<std::string>{"ExcluirGrupo Sumido · fecha", "fecha"}));
    EXPECT_EQ(escape(open), "fecha");
    // The removal of a group that is gone changes nothing.
    const favoritos::Favoritos before = app->favoritos.mostrados;
    // Run directly, because the frames of this fixture leave queued actions where they are.
    app->run_action(context, acoes::Favourites{{favoritos::Op::ExcluirGrupo{"Sumido"}}});
    EXPECT_EQ(app->favoritos.mostrados, before);
}

TEST_F(Dialogs, VaultsOpensAnotherButNotTheOpenOneAndAnEmptyTextIsAToast) {
    start_in_vault();
    fs::create_directories(dir / "outro");
    const std::string aberto = vault_dir().string();
    // The order matters to the scan going down: another vault first, then the open one, then an
    // entry with an empty text.
    app->config.vaults = {(dir / "outro").string(), aberto, ""};
    const auto open = [&] { app->set_modal(modais::Vaults{}); };
    // The toast comes without "fecha" because an empty path leaves the dialog open. The last hit
    // is already the row of buttons at the bottom.
    const std::vector<Hit> hits = scan(open, true);
    EXPECT_EQ(whats(hits), (std::vector<std::string>{
                               "OpenVault " + (dir / "outro").string() + " · fecha",
                               "toast Informe o caminho de uma pasta.",
                               "OpenFolderAsVault · fecha",
                           }));
    // Between the first and the third rows lies the open vault's, which did nothing.
    ASSERT_GE(hits.size(), 2u);
    // With points 3 apart, a distance of 12 means at least three silent points in a row, more than
    // the space that a single missed point would leave.
    EXPECT_GE(hits[1].from - hits[0].to, 12);
    EXPECT_EQ(whats(scan(open)), (std::vector<std::string>{"OpenFolderAsVault · fecha",
                                                           "CreateSampleVault · fecha", "fecha"}));
    EXPECT_EQ(escape(open), "fecha");
}

TEST_F(Dialogs, HelpClosesFromItsButtonAndEscape) {
    start();
    EXPECT_EQ(text_of(modais::Help{}),
              std::vector<Linha>{
                  plain("Suas notas são arquivos Markdown comuns, dentro da pasta do cofre.")});
    const auto open = [&] { app->set_modal(modais::Help{}); };
    // A single outcome along the whole row: there is no second button.
    EXPECT_EQ(whats(scan(open)), std::vector<std::string>{"fecha"});
    EXPECT_EQ(escape(open), "fecha");
}

TEST_F(Dialogs, SendToTerminalNamesTheBlockAndCountsItsLines) {
    start_in_vault();
    // The block ends in a newline, which adds no line, so its three commands are announced as 3.
    // The language tag "powershell" is shown as PowerShell, and no session is active, hence
    // "nenhum".
    app->terminal.comando = ui_terminal::ComandoPendente{"Get-Date\nls\necho oi\n", "powershell"};
    const std::string linhas =
        "Estas 3 linha(s) serão enviadas, cada uma seguida de Enter. Nada é executado sem o "
        "clique em Executar.";
    EXPECT_EQ(
        text_of(modais::SendToTerminal{}),
        (std::vector<Linha>{plain("Bloco de PowerShell · shell ativo: nenhum"), muted(linhas)}));
    // Warnings go between the heading and the count, in the danger colour. Without warnings, as
    // above, that line is absent.
    app->terminal.comando->avisos = "Um caractere de controle foi removido.";
    EXPECT_EQ(
        text_of(modais::SendToTerminal{}),
        (std::vector<Linha>{plain("Bloco de PowerShell · shell ativo: nenhum"),
                            danger("Um caractere de controle foi removido."), muted(linhas)}));
    const auto open = [&] { app->set_modal(modais::SendToTerminal{}); };
    EXPECT_EQ(whats(scan(open)),
              (std::vector<std::string>{"BlocoConfirmar · fecha", "BlocoCancelar · fecha"}));
    // Escape queues the same cancel action as the second button, where the other dialogs simply
    // close.
    EXPECT_EQ(escape(open), "BlocoCancelar · fecha");
}

TEST_F(Dialogs, TerminalRunningEndsTheSessionBeforeTheHeldAction) {
    start_in_vault();
    EXPECT_EQ(text_of(modais::TerminalRunning{}),
              (std::vector<Linha>{
                  plain("O terminal ainda pode estar com comandos em execução."),
                  muted("Encerrar o terminal para o processo do shell e os programas dele. O que "
                        "já foi gravado em disco continua gravado.")}));
    // The held action sits in a unique_ptr, which cannot be copied, so every opening builds a new
    // one.
    const auto held = [&] {
        app->set_modal(
            modais::TerminalRunning{std::make_unique<Action>(acoes::Command{Cmd::CloseWindow})});
    };
    // The order inside the first outcome matters: ending the terminal is queued ahead of the held
    // command, so the command finds the session already told to stop.
    EXPECT_EQ(whats(scan(held)),
              (std::vector<std::string>{
                  fmt::format("Encerrar · Command {} · fecha", int(Cmd::CloseWindow)), "fecha"}));
    EXPECT_EQ(escape(held), "fecha") << "the held action dropped";
    const auto nothing_held = [&] { app->set_modal(modais::TerminalRunning{}); };
    // With no action held, the first button queues nothing at all, not even the end of the
    // session. Both buttons then read "fecha", and the gap between them keeps the two entries
    // apart.
    EXPECT_EQ(whats(scan(nothing_held)), (std::vector<std::string>{"fecha", "fecha"}));
}

class CouldNotSave : public Dialogs {
protected:
    // Starts with a.md holding "0" on disk. Tests then set "1" in memory, so reading the file back
    // tells whether a save took place.
    void SetUp() override {
        put("a.md", "0");
        start_in_vault();
    }
    void fail_writing_a() {
        // Only creating a file whose name starts with ".a.md." fails, which is enough to stop the
        // save of a.md. Other operations get an empty optional and go ahead, so the workspace can
        // still be written.
        platform::set_fault_hook([](platform::FsOp op, const fs::path& at) {
            if (op == platform::FsOp::Create && at.filename().string().starts_with(".a.md.")) {
                return std::optional(platform::os_error(EACCES));
            }
            // The type is spelled out because both returns of the lambda must deduce the same one,
            // which a bare std::nullopt would not.
            return std::optional<platform::OsError>();
        });
    }
    // The window's own close request, answered by the frame.
    void close_window() {
        shell.push(gui::event::CloseRequested{});
        frame();
    }
    // Clicks the button whose middle is at `x`, on the row of the dialog as it is now drawn.
    void full_click(float x) {
        // The height is read again for each click, since a longer message makes the dialog taller
        // and moves the row. The 26 points are the same as in scan().
        const gui::Vec2 at{x, dialog_rect().max.y - 26};
        shell.push(gui::event::PointerMoved{at});
        shell.push(gui::event::PointerButton{at, gui::PointerButton::Primary, true});
        shell.push(gui::event::PointerButton{at, gui::PointerButton::Primary, false});
        frame();
    }
    // The middle of each button of the row, found with nothing failing (the buttons do not move
    // sideways with the text above them).
    std::vector<float> buttons() {
        std::vector<float> at;
        // The scan opens the dialog directly with a dummy message, so no save has to fail. Call
        // this before fail_writing_a() and before changing the text, so that its clicks act on a
        // vault with nothing pending.
        for (const Hit& h : scan([&] { app->set_modal(modais::SaveFailed{"x"}); })) {
            at.push_back((h.from + h.to) / 2);
        }
        return at;
    }
};

TEST_F(CouldNotSave, TheSecondSentenceByCaseAndThePreferencesLine) {
    const std::string pendente =
        "A janela continua aberta. O texto pendente segue no Vellumark até ser gravado.";
    const std::string preferencias =
        "As preferências que ainda não foram gravadas também serão descartadas se você escolher "
        "Fechar sem salvar.";
    EXPECT_EQ(text_of(modais::SaveFailed{"Sem espaço."}),
              (std::vector<Linha>{plain("Sem espaço."), muted("A janela continua aberta.")}));
    // Either of two conditions brings the line about preferences, and they are tried one at a
    // time. This is the first: the settings differ from the saved copy while the flag is
    // untouched.
    app->config.settings.dark = !app->settings_salvas.dark;
    EXPECT_EQ(text_of(modais::SaveFailed{"Sem espaço."}).back(), muted(preferencias))
        << "settings that differ from the copy saved";
    app->config.settings = app->settings_salvas;
    app->prefs_mudaram = true;
    EXPECT_EQ(text_of(modais::SaveFailed{"Sem espaço."}).back(), muted(preferencias))
        << "the changed flag";
    app->prefs_mudaram = false;
    // Now a.md has text not yet written. That outweighs the message's mention of a saved copy, and
    // with both preference conditions cleared, their line is gone.
    ASSERT_FALSE(app->vault->set_text("a.md", "1"));
    EXPECT_EQ(text_of(modais::SaveFailed{"a.md: seu texto foi salvo em a 1.md"}),
              (std::vector<Linha>{plain("a.md: seu texto foi salvo em a 1.md"), muted(pendente)}));
}

TEST_F(CouldNotSave, TheButtonsInTheirOrder) {
    // From left to right: try again, which asks the window to close once more; back to the app,
    // which only closes the dialog; and close without saving, which also sets the discard flag.
    EXPECT_EQ(whats(scan([&] { app->set_modal(modais::SaveFailed{"x"}); })),
              (std::vector<std::string>{"pede fechar · fecha", "fecha",
                                        "pede fechar · descartar · fecha"}));
    EXPECT_EQ(escape([&] { app->set_modal(modais::SaveFailed{"x"}); }), "fecha");
}

TEST_F(CouldNotSave, ARetryThatFailsAgainShowsTheNewMessageAndOneThatSucceedsCloses) {
    const std::vector<float> at = buttons();
    // An ASSERT and not an EXPECT, because the indexes used below rely on there being three
    // buttons.
    ASSERT_EQ(at.size(), 3u);
    ASSERT_FALSE(app->vault->set_text("a.md", "1"));
    fail_writing_a();
    close_window();
    ASSERT_TRUE(app->modal);
    // The old message is replaced by a marker, so finding "a.md" in it later proves that the retry
    // wrote a new message and that this is not the first dialog left open.
    std::get<modais::SaveFailed>(*app->modal).problems = "velho";
    frame();
    full_click(at[0]);
    ASSERT_TRUE(app->modal) << "it failed again";
    const std::string problems = std::get<modais::SaveFailed>(*app->modal).problems;
    EXPECT_NE(problems.find("a.md"), std::string::npos) << problems;
    // A close request may only take effect in the next frame, so one more is run before checking
    // that the window stayed.
    frame();
    EXPECT_FALSE(runner.closed());

    // With the fault gone, the same button now saves the text and lets the window close.
    platform::set_fault_hook({});
    full_click(at[0]);
    EXPECT_FALSE(app->modal);
    frame();
    EXPECT_TRUE(runner.closed());
    EXPECT_EQ(read("a.md"), "1");
}

TEST_F(CouldNotSave, BackToTheAppAndEscapeKeepTheWindow) {
    const std::vector<float> at = buttons();
    ASSERT_EQ(at.size(), 3u);
    ASSERT_FALSE(app->vault->set_text("a.md", "1"));
    fail_writing_a();
    close_window();
    ASSERT_TRUE(app->modal);
    // The dialog needs this further frame to settle at its own size before its rectangle is used
    // for the click.
    frame();
    full_click(at[1]);
    EXPECT_FALSE(app->modal);
    frame();
    EXPECT_FALSE(runner.closed());
    // The text is still pending and the fault still active, so the second request must bring the
    // dialog back. Returning to the app discarded nothing.
    close_window();
    ASSERT_TRUE(app->modal);
    frame();
    shell.push(gui::event::Key{gui::Key::Escape, true, false, {}});
    frame();
    EXPECT_FALSE(app->modal);
    frame();
    EXPECT_FALSE(runner.closed());
}

TEST_F(CouldNotSave, CloseWithoutSavingClosesAndWritesOnlyTheWorkspace) {
    const std::vector<float> at = buttons();
    ASSERT_EQ(at.size(), 3u);
    app->open("a.md", false);
    ASSERT_FALSE(app->vault->set_text("a.md", "1"));
    fail_writing_a();
    close_window();
    ASSERT_TRUE(app->modal);
    frame();
    full_click(at[2]);
    // The flag outlives the dialog, and the later steps of closing go by it.
    EXPECT_TRUE(app->descartar);
    EXPECT_FALSE(app->modal);
    frame();
    EXPECT_TRUE(runner.closed());
    // The fault is lifted before on_exit(), so writing a.md would now succeed. Finding "0"
    // afterwards shows that the text was left out by choice and not because of an error.
    platform::set_fault_hook({});
    app->on_exit();
    EXPECT_EQ(read("a.md"), "0");
    EXPECT_TRUE(on_disk(".vellumark/workspace.json"));
}

}  // namespace
