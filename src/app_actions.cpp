// The deferred actions: the queue run at the end of the frame, the filters that hold an action
// back (the stand-alone window, a running terminal), and each action's effect.
#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "app.h"
#include "app_note_body.h"
#include "app_search_panel.h"
#include "app_tree_panel.h"
#include "base.h"
#include "demo.h"
#include "gui/core/context.h"
#include "launcher.h"
#include "platform/desktop.h"
#include "ui_seletor.h"
#include "vault_paths.h"

namespace app {

// Nanoseconds past the start of the current second, from 0 to 999,999,999: a clock at 12.345 s
// after 1970 gives 345,000,000. A clock set before 1970 gives 0, since the remainder of a negative
// count could be negative and would become a huge number once cast to unsigned.
std::uint64_t subsegundo_do_sistema() {
    const auto desde_1970 = std::chrono::system_clock::now().time_since_epoch();
    if (desde_1970.count() < 0) return 0;
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(desde_1970).count();
    return static_cast<std::uint64_t>(nanos % 1'000'000'000);
}

namespace {

// The unsaved text of a note whose file is gone, into a new conflict copy opened in its place.
void pendente_em_copia(App& app, const std::string& path) {
    if (!app.vault) return;
    auto copia = app.vault->pending_to_copy(path);
    if (!copia) {
        app.toast(copia.error());
        return;
    }
    app.toast(fmt::format("O texto não salvo de {} foi salvo em \"{}\".", path, *copia));
    app.open(*copia, false);
}

}  // namespace

void App::run_actions(gui::Context& ctx) {
    // The request is emptied as it is taken, so it is handled once even when the copy fails. It
    // goes before the queue, so the queued actions already find the conflict copy open.
    if (auto pedido = std::exchange(session->note->copia_do_pendente, std::nullopt)) {
        pendente_em_copia(*this, *pedido);
        ctx.request_repaint();
    }
    // The queue is moved out before the loop. An action that queues another then appends to the
    // emptied `actions`, not to the vector being walked, whose references would break if it grew;
    // the new action waits for the next run.
    std::vector<Action> fila = std::exchange(actions, {});
    for (Action& action : fila) {
        run_action(ctx, std::move(action));
        // The effect comes after this frame was laid out, so another frame is needed to show it.
        ctx.request_repaint();
    }
}

namespace {

// A list of what is allowed, not of what is refused: an action type added later is turned away in
// the stand-alone window until it is named here.
bool roda_no_avulso(const Action& action) {
    return std::holds_alternative<acoes::Command>(action) ||
           std::holds_alternative<acoes::CopyText>(action) ||
           std::holds_alternative<acoes::Editor>(action) ||
           std::holds_alternative<acoes::StandAlone>(action);
}

// The actions that would end the terminal's session: they switch vaults.
bool troca_de_cofre(const Action& action) {
    // An action that switches vaults and is missing from this list would go past the terminal
    // question in `run_action` and switch at once.
    return std::holds_alternative<acoes::OpenVault>(action) ||
           std::holds_alternative<acoes::OpenFolderAsVault>(action) ||
           std::holds_alternative<acoes::NewVault>(action) ||
           std::holds_alternative<acoes::CreateSampleVault>(action);
}

// The editor brings the line into view only for this note in this tab, so a later switch of
// either drops the request.
void abrir_na_linha(App& app, const std::string& path, std::uint64_t line) {
    app.open(path, false);
    // When the open did not bring `path` to the front, the active tab belongs to another file, and
    // the jump would be tied to the wrong tab id.
    if (app.current_file() != path) return;
    app.session->note->editor.jump_line = editor::JumpLine{
        .line = static_cast<std::size_t>(line), .tab = app.tabs[app.active].id, .note = path};
}

void fechar_outras_abas(App& app, std::size_t index) {
    // The tab to keep is remembered by id, because its index shifts as tabs before it close. An
    // index past the end keeps none: an empty optional equals no id, so each unpinned tab is
    // closed.
    const std::optional<std::uint64_t> mantida =
        index < app.tabs.size() ? std::optional(app.tabs[index].id) : std::nullopt;
    // Walks from the last tab to the first, so that closing one does not shift those still to be
    // visited: three tabs are visited as 2, 1, 0. The size is tested again at each step, whatever
    // `close_tab` did to the list.
    for (std::size_t i = app.tabs.size(); i-- > 0;) {
        if (i < app.tabs.size() && app.tabs[i].id != mantida && !app.tabs[i].pinned)
            app.close_tab(i);
    }
    if (!mantida) return;
    const auto ficou = std::ranges::find(app.tabs, *mantida, &Tab::id);
    // The kept tab is looked up again by id, since the closings may have moved it: with tabs 0 to
    // 3, none pinned, keeping index 2 leaves it at index 0.
    if (ficou != app.tabs.end()) app.active = std::size_t(ficou - app.tabs.begin());
}

// Declared ahead because the calls form a ring: `executar_acao` reaches `usar_pasta` through
// `escolher_cofre`, and `usar_pasta` hands a chosen folder back to `executar_acao`.
void executar_acao(App& app, gui::Context& ctx, Action action);

// A chosen folder put to the use it was asked for; nothing for a cancelled chooser.
void usar_pasta(App& app, gui::Context& ctx, EscolhaDePasta uso, platform::ChooserAnswer pasta) {
    if (!pasta) return;
    switch (uso) {
        case EscolhaDePasta::Cofre:
            executar_acao(app, ctx, acoes::OpenVault{std::move(*pasta)});
            break;
        case EscolhaDePasta::PastaDoLauncher:
            // The answer may come frames after the question, so the launcher is tested again;
            // without it the folder is dropped.
            if (!app.lancador) return;
            if (auto recusa = app.lancador->depois_do_seletor(*pasta, launcher::DiscoReal());
                !recusa) {
                app.lancador->erro = std::move(recusa.error());
            }
            break;
    }
}

// A chooser outside the window holds the frame until the user answers, as a native dialog
// would; the window's own answers in a later frame. A chosen folder switches vaults (the
// terminal guard was already passed).
void escolher_cofre(App& app, gui::Context& ctx, std::string titulo) {
    if (!app.seletor) return;
    const auto aberto = app.seletor->start({.title = std::move(titulo), .folder = true});
    if (!aberto) {
        app.toast(fmt::format("Não foi possível abrir o seletor de arquivos: {}", aberto.error()));
        return;
    }
    // An in-window chooser needs further frames to be drawn and answered, which could not run
    // while this call waited. So just the purpose is noted here, and `ui_seletor_da_janela` picks
    // the answer up later.
    if (app.seletor->answers_in_window()) {
        app.escolha_pendente = EscolhaDePasta::Cofre;
        return;
    }
    usar_pasta(app, ctx, EscolhaDePasta::Cofre, app.seletor->wait());
}

void criar_cofre_de_exemplo(App& app) {
    const std::filesystem::path pasta = demo::pasta_padrao();
    // The sample is written before any switch, so a failure here leaves the open vault as it was.
    if (const platform::Status escrito = demo::create(pasta); !escrito) {
        app.toast(fmt::format("Não foi possível criar o exemplo: {}", escrito.error().message));
        return;
    }
    // A switch that failed leaves the old vault open, where the sample's notes are not.
    if (auto falha = app.tentar_abrir_cofre(pasta)) {
        app.toast(std::move(*falha));
        return;
    }
    app.session->tree->expanded.insert("Projetos");
    app.open("Inicio.md", false);
}

void comecar_renomear(App& app, const std::string& path) {
    // One rename at a time: starting one in the tree drops the one in a tab, and `renomear_aba`
    // does the reverse. The panel is then opened on the files and the row revealed, so that the
    // field being edited can be seen.
    app.rename_aba.reset();
    app.left_open = true;
    app.left_view = LeftPanel::Files;
    app.reveal_in_tree(path);
    const bool pasta = app.vault && app.vault->is_dir(path);
    app.session->tree->rename =
        Rename{.path = path, .text = std::string(vault::display_name(path, pasta))};
}

void nova_pasta(App& app, const std::optional<std::string>& parent) {
    if (!app.vault) return;
    // With no parent the empty text is passed, which stands for the vault's root.
    auto caminho = app.vault->available(parent.value_or(""), "Nova pasta", "");
    if (!caminho) {
        app.toast(caminho.error());
        return;
    }
    // An `Outcome` holds the refusal's message and is empty on success, so the test is true on
    // failure, the reverse of the `expected`-like results tested with `!` nearby.
    if (const vault::Outcome falha = app.vault->create_folder(*caminho)) {
        app.toast(*falha);
        return;
    }
    // A colour left behind by a folder of that name earlier must not dress the new one.
    app.mudar_estrutura({folder_colors::Op::Remover{*caminho}});
    app.left_open = true;
    app.left_view = LeftPanel::Files;
    app.reveal_in_tree(*caminho);
    comecar_renomear(app, *caminho);
}

// Runs the one branch that matches the action's type, with none of the filters of `run_action`.
// The action is taken by value and visited by reference, so branches may move its members out. A
// type with no branch compiles and does nothing. A `return` inside a branch leaves just the
// lambda, which here ends the action too.
void executar_acao(App& app, gui::Context& ctx, Action action) {
    std::visit(
        [&]<class A>(A& a) {
            if constexpr (std::is_same_v<A, acoes::Open>) {
                app.open(a.path, a.new_tab);
            } else if constexpr (std::is_same_v<A, acoes::OpenFromTree>) {
                app.open_from_tree(a.path, a.clique);
            } else if constexpr (std::is_same_v<A, acoes::OpenAtLine>) {
                abrir_na_linha(app, a.path, a.line);
            } else if constexpr (std::is_same_v<A, acoes::OpenSideNote>) {
                app.session->side_note = std::move(a.path);
            } else if constexpr (std::is_same_v<A, acoes::NewFolder>) {
                nova_pasta(app, a.parent);
            } else if constexpr (std::is_same_v<A, acoes::StartRename>) {
                comecar_renomear(app, a.path);
            } else if constexpr (std::is_same_v<A, acoes::RenamePath>) {
                app.rename_path(a.old_path, a.new_path);
            } else if constexpr (std::is_same_v<A, acoes::Delete>) {
                const config::Settings& s = app.config.settings;
                // A permanent deletion is asked about even with `confirm_delete` off; without a
                // question go just the deletions that are not permanent, and those only when the
                // setting is off.
                if (s.confirm_delete ||
                    vault::exclusao_da_preferencia(s.delete_mode) == vault::Exclusao::Permanente) {
                    app.set_modal(modais::ConfirmDelete{std::move(a.path)});
                } else {
                    app.delete_path(a.path);
                }
            } else if constexpr (std::is_same_v<A, acoes::DeleteConfirmed>) {
                // Deletes directly: going through `Delete` again would open the same dialog
                // instead of deleting.
                app.delete_path(a.path);
            } else if constexpr (std::is_same_v<A, acoes::Duplicate>) {
                if (!app.vault) return;
                auto copia = app.vault->duplicate(a.path);
                if (!copia) {
                    app.toast(copia.error());
                    return;
                }
                app.open(*copia, false);
            } else if constexpr (std::is_same_v<A, acoes::Move>) {
                app.set_modal(modais::MoveToFolder{std::move(a.path), {}});
            } else if constexpr (std::is_same_v<A, acoes::ToggleBookmark>) {
                app.toggle_bookmark(a.path);
            } else if constexpr (std::is_same_v<A, acoes::ShowSearch>) {
                app.session->search->search_query = std::move(a.query);
                app.left_open = true;
                app.left_view = LeftPanel::Search;
            } else if constexpr (std::is_same_v<A, acoes::ActivateTab>) {
                // The index was taken when the action was queued, and an earlier action of the
                // same run may have closed tabs since; one now past the end is ignored.
                if (a.index < app.tabs.size()) app.active = a.index;
            } else if constexpr (std::is_same_v<A, acoes::CloseTab>) {
                app.close_tab(a.index);
            } else if constexpr (std::is_same_v<A, acoes::CloseOtherTabs>) {
                fechar_outras_abas(app, a.index);
            } else if constexpr (std::is_same_v<A, acoes::Command>) {
                app.run_cmd(ctx, a.cmd);
            } else if constexpr (std::is_same_v<A, acoes::OpenVault>) {
                app.open_vault(std::move(a.folder));
            } else if constexpr (std::is_same_v<A, acoes::ConfirmLauncher>) {
                app.confirmar_launcher(ctx);
            } else if constexpr (std::is_same_v<A, acoes::PickLauncherFolder>) {
                app.escolher_pasta_launcher(ctx);
            } else if constexpr (std::is_same_v<A, acoes::OpenFolderAsVault>) {
                escolher_cofre(app, ctx, "Abrir pasta como cofre");
            } else if constexpr (std::is_same_v<A, acoes::NewVault>) {
                escolher_cofre(app, ctx, "Escolha ou crie a pasta do novo cofre");
            } else if constexpr (std::is_same_v<A, acoes::TryCloseWindow>) {
                app.tentar_fechar(ctx);
            } else if constexpr (std::is_same_v<A, acoes::CreateSampleVault>) {
                criar_cofre_de_exemplo(app);
            } else if constexpr (std::is_same_v<A, acoes::CopyText>) {
                ctx.send(gui::command::CopyText{std::move(a.text)});
                app.toast("Copiado.");
            } else if constexpr (std::is_same_v<A, acoes::RevealInSystem>) {
                if (!app.vault) return;
                auto absoluto = app.vault->abs(a.path);
                if (!absoluto) {
                    app.toast(absoluto.error());
                    return;
                }
                // `revelar` may be unset, and then the action ends without effect or message.
                if (app.revelar) app.revelar(*absoluto);
            } else if constexpr (std::is_same_v<A, acoes::OpenLink>) {
                app.open_link(a.target, a.from, a.new_tab);
            } else if constexpr (std::is_same_v<A, acoes::NewNote>) {
                app.create_and_open(a.folder ? *a.folder : app.new_note_dir(), "md", "", true);
            } else if constexpr (std::is_same_v<A, acoes::NewCanvas>) {
                // The file starts as a board with empty node and edge lists, so it is valid JSON
                // from its first reading.
                app.create_and_open(a.folder ? *a.folder : app.new_note_dir(), "canvas",
                                    R"({"nodes":[],"edges":[]})", false);
            } else if constexpr (std::is_same_v<A, acoes::NewBase>) {
                // Writes out the same defaults that `ler_base` returns for a blank text, so the
                // new file shows them explicitly.
                app.create_and_open(a.folder ? *a.folder : app.new_note_dir(), "base",
                                    base::Base::defaults().serialize(), false);
            } else if constexpr (std::is_same_v<A, acoes::Editor>) {
                app.run_editor(ctx, std::move(a.pedido));
            } else if constexpr (std::is_same_v<A, acoes::SetFolderColour>) {
                app.definir_cor_pasta(a.folder, a.colour);
            } else if constexpr (std::is_same_v<A, acoes::CustomFolderColour>) {
                app.abrir_cor_personalizada(a.folder);
            } else if constexpr (std::is_same_v<A, acoes::Favourites>) {
                // The refusal is shown as a toast; success says nothing.
                if (auto recusa = app.gravar_favoritos(std::move(a.op), false)) {
                    app.toast(std::move(*recusa));
                }
            } else if constexpr (std::is_same_v<A, acoes::RenameTab>) {
                app.renomear_aba(a.path, a.tab_id);
            } else if constexpr (std::is_same_v<A, acoes::Integration>) {
                app.run_integracao(a);
            } else if constexpr (std::is_same_v<A, acoes::StandAlone>) {
                app.run_avulso(ctx, a.acao);
            } else if constexpr (std::is_same_v<A, acoes::TerminalPanel>) {
                app.run_terminal(ctx, a.acao);
            } else if constexpr (std::is_same_v<A, acoes::SendBlock>) {
                app.enviar_bloco(ctx, std::move(a.code), std::move(a.language));
            }
        },
        action);
}

}  // namespace

// The gate each queued action passes. The stand-alone window is tested first, so a vault switch
// asked for there gets the toast and never reaches the terminal question.
void App::run_action(gui::Context& ctx, Action action) {
    if (avulso && !roda_no_avulso(action)) {
        toast(std::holds_alternative<acoes::OpenLink>(action)
                  ? "Links para outras notas não abrem nem criam arquivos nesta janela."
                  : "Esta janela edita só este arquivo: a ação não está disponível aqui.");
        return;
    }
    if (troca_de_cofre(action) && terminal_em_uso()) {
        // The action moves into the dialog without having run, so the dialog holds all that is
        // needed to carry it out later. Nothing has been switched or closed at this point.
        set_modal(modais::TerminalRunning{std::make_unique<Action>(std::move(action))});
        return;
    }
    executar_acao(*this, ctx, std::move(action));
}

void App::tentar_fechar(gui::Context& ctx) {
    // The window closes only when `try_close` reports no problem. Otherwise the problems go to a
    // dialog and no close command is sent, which keeps the window and its unsaved text.
    if (auto problemas = try_close()) {
        set_modal(modais::SaveFailed{std::move(*problemas)});
        return;
    }
    ctx.send(gui::command::Close{});
}

// The launcher's picker as the vault pickers; the chosen folder replaces the typed text, and a
// name that cannot be checked becomes the form's message.
void App::escolher_pasta_launcher(gui::Context& ctx) {
    // Both are needed: the launcher receives the folder and the chooser asks for it. If either is
    // missing the request is dropped.
    if (!lancador || !seletor) return;
    const auto aberto = seletor->start({.title = "Escolha a pasta do cofre", .folder = true});
    if (!aberto) {
        toast(fmt::format("Não foi possível abrir o seletor de arquivos: {}", aberto.error()));
        return;
    }
    if (seletor->answers_in_window()) {
        escolha_pendente = EscolhaDePasta::PastaDoLauncher;
        return;
    }
    usar_pasta(*this, ctx, EscolhaDePasta::PastaDoLauncher, seletor->wait());
}

// Draws the window's own chooser, then looks for the answer that `escolher_cofre` or
// `escolher_pasta_launcher` left pending. `seletor_da_janela` has to be set before the call, since
// it is dereferenced at once.
void App::ui_seletor_da_janela(gui::Context& ctx) {
    ui_seletor::desenhar(ctx, palette, *seletor_da_janela, !modo_captura);
    if (!escolha_pendente || !seletor) return;
    // Two layers of absence: an empty `resposta` means no answer yet, so the request stays
    // pending; a present answer without a folder means the user cancelled, which ends the request.
    if (std::optional<platform::ChooserAnswer> resposta = seletor->poll()) {
        // The purpose is cleared before `usar_pasta` runs, so a new request made while the folder
        // is used is not wiped afterwards, and a cancelled one does not linger.
        usar_pasta(*this, ctx, *std::exchange(escolha_pendente, std::nullopt),
                   std::move(*resposta));
    }
}

std::vector<seletor_proprio::Lugar> App::lugares_do_seletor() const {
    std::vector<seletor_proprio::Lugar> lugares{
        {"Pasta pessoal", seletor_proprio::pasta_pessoal()}};
    // A window on a single file has no vault folder worth offering, so it lists just the personal
    // folder.
    if (vault && !vault->single_file()) lugares.push_back({"Cofre atual", vault->root()});
    return lugares;
}

void App::renomear_aba(const std::string& path, std::uint64_t tab_id) {
    const auto aba = std::ranges::find(tabs, tab_id, &Tab::id);
    // The tab may have closed or moved to another file since the rename was asked for; both the id
    // and the file shown must still match, or the name typed would apply to something else.
    if (aba == tabs.end() || aba->view != View{FileView{path}}) return;
    session->tree->rename.reset();
    rename_aba = RenameAba{
        .path = path, .text = std::string(vault::display_name(path, false)), .tab = tab_id};
}

void reveal_in_system(const std::filesystem::path& absoluto) {
    // Tries to show the file itself first, and falls back to opening its folder.
    if (platform::show_in_file_manager(absoluto)) return;
    // A failure stays silent: the folder simply does not show.
    platform::open_containing_folder(
        absoluto, [](const std::string& programa, const std::vector<std::string>& args) {
            // Tells whether the program could be started, not whether it went on to show the
            // folder.
            return platform::start_process(programa, args, platform::ProgramLookup::SearchPath)
                .has_value();
        });
}

}  // namespace app
