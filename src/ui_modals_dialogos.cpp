// The program's dialogs: the confirmations of a deletion and of a favourites group's removal,
// the list of vaults, the help card, the confirmation of a code block sent to the terminal, the
// warning that the terminal still runs and the report that the window could not save. Each is
// one dialog frame of the modal host; they read everything again every frame and queue actions.
//
// Index
//   [SECTION] Texts and counts  what the dialogs say, without a window
//   [SECTION] Pieces            the button row, the destructive button, Escape
//   [SECTION] The dialogs       one App operation each
#include <fmt/format.h>

#include "app.h"
#include "codigo.h"
#include "gui/core/layout_frame.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/widgets.h"
#include "launch.h"
#include "launcher.h"
#include "platform/unicode.h"
#include "ui_modals.h"

namespace ui_modals {

// ---------------------------------------------------------------------------------------------
// [SECTION] Texts and counts

std::string pergunta_de_exclusao(std::string_view path, bool pasta) {
    // Only the part after the last slash is shown: "notas/ideias.md" gives "ideias.md". A path
    // without a slash is used whole, which is why `npos` is tested before the `+ 1`.
    const std::size_t barra = path.rfind('/');
    const std::string_view nome = barra == std::string_view::npos ? path : path.substr(barra + 1);
    return fmt::format("Excluir {} \"{}\"?", pasta ? "a pasta" : "o arquivo", nome);
}

// This only words the consequence and deletes nothing. The match is exact, so a mode other than
// "vault" or "permanent" gets the system trash sentence.
std::string_view destino_da_exclusao(std::string_view modo) {
    if (modo == "vault") return "Vai para a pasta .trash do cofre.";
    if (modo == "permanent") return "A exclusão é permanente.";
    return "Vai para a lixeira do sistema.";
}

// The first group with this exact name decides the count. A name that is not in the list gives 0,
// so the dialog can still build its sentence if the group has gone.
std::size_t favoritos_do_grupo(const favoritos::Favoritos& favoritos, std::string_view grupo) {
    for (const favoritos::Grupo& g : favoritos.grupos) {
        if (g.nome == grupo) return g.itens.size();
    }
    return 0;
}

// A final line break ends the last line and does not start another. "a\nb" has one break and
// counts 2, "a\nb\n" has two breaks and also counts 2, and "\n" alone counts 1. Empty text must
// leave first, or the `+ 1` would report one line for it.
std::size_t linhas_do_envio(std::string_view texto) {
    if (texto.empty()) return 0;
    const auto quebras = static_cast<std::size_t>(std::ranges::count(texto, '\n'));
    return texto.ends_with('\n') ? quebras : quebras + 1;
}

// No type at all reads "nenhum", so callers can pass an empty optional without testing it first.
std::string_view nome_do_shell(std::optional<shells::TipoShell> tipo) {
    return tipo ? shells::rotulo(*tipo) : std::string_view("nenhum");
}

// A shell whose type counts as a substitute under `regras` is shown by its own name, the others by
// the label of their type. The last line calls the one-argument overload, which turns a missing
// shell into "nenhum".
std::string nome_do_shell(const std::optional<shells::Shell>& shell, const shells::Regras& regras) {
    if (shell && shells::e_substituto(shell->tipo, regras)) return shells::nome(*shell, regras);
    return std::string(nome_do_shell(shell ? std::optional(shell->tipo) : std::nullopt));
}

// The order of the tests matters: pending text is reported first, even when the message also
// mentions a conflict copy, because something is still unsaved.
std::string_view situacao_sem_salvar(std::string_view mensagem, bool documento_sujo) {
    if (documento_sujo) {
        return "A janela continua aberta. O texto pendente segue no Vellumark até ser gravado.";
    }
    // The conflict case is recognised by a fragment of the message itself. Rewording that message
    // where it is written must be matched here, or the dialog falls back to the plain last
    // sentence.
    if (mensagem.find("seu texto foi salvo em") != std::string_view::npos) {
        return "A janela continua aberta. O texto já foi salvo na cópia de conflito indicada "
               "acima; o arquivo original foi mantido.";
    }
    return "A janela continua aberta.";
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Pieces

gui::Response botao_destrutivo(gui::Ui& ui, std::string_view texto) {
    // The label colour is set explicitly because the fill replaces the usual button background.
    // The caller reads `clicked` from the response and does the work.
    return gui::button(ui, gui::WidgetText(texto).with_color(gui::Color::white()),
                       {.fill = COR_DESTRUTIVA});
}

}  // namespace ui_modals

namespace app {

namespace {

using ui_modals::Linha;

// Handed to `launch::classificar` when a row of the vault list is picked, so stored paths are
// judged by the same rules on each click.
constexpr bool REGRAS_WINDOWS = false;

// Joins several lambdas into one visitor for `std::visit`. The `using` brings every base's call
// operator into one overload set; without it the call would be ambiguous. An exact parameter type
// wins over the generic lambda, which then serves as the default case.
template <class... F>
struct Casos : F... {
    using F::operator()...;
};

// Escape closes a dialog as its cancelling button does; taken only by a dialog that acts on it.
bool escape(gui::Ui& ui) {
    return ui.ctx().input().events.consume_key({}, gui::Key::Escape);
}

// One label per line, in the given order. The colours were already chosen by
// `App::texto_do_dialogo`, so this needs no palette.
void escrever(gui::Ui& ui, std::span<const Linha> texto) {
    for (const Linha& linha : texto)
        gui::label(ui, gui::WidgetText(linha.texto).with_color(linha.cor));
}

// Shared by the key column of the help card and the code block awaiting confirmation, so both
// change together.
gui::FontId monoespacada() {
    return gui::FontId{12.5f, gui::FontFamily::monospace()};
}

// The confirmations' two answers; Escape is the second.
enum class Resposta { Nenhuma, Confirma, Cancela };

// Gives at most one answer per frame, and `Nenhuma` means the dialog stays. Callers do their own
// work on `Confirma` and close on either answer.
Resposta confirmar_ou_cancelar(gui::Ui& ui, std::string_view confirmar) {
    Resposta r = Resposta::Nenhuma;
    ui.horizontal([&](gui::Ui& linha) {
        if (ui_modals::botao_destrutivo(linha, confirmar).clicked) r = Resposta::Confirma;
        if (gui::button(linha, "Cancelar").clicked) r = Resposta::Cancela;
    });
    // A clicked button goes before Escape. The key is consumed only when neither button answered,
    // because the test on the left stops the evaluation.
    if (r == Resposta::Nenhuma && escape(ui)) r = Resposta::Cancela;
    return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] The dialogs

std::vector<Linha> App::texto_do_dialogo(const Modal& qual, const theme::Palette& paleta) {
    // These three builders tie colour to role: main text, muted explanation and danger for
    // warnings. The branches below pick a role and do not touch the palette.
    const auto texto = [&](std::string t) { return Linha{std::move(t), paleta.text}; };
    const auto secundario = [&](std::string t) { return Linha{std::move(t), paleta.text_muted}; };
    const auto perigo = [&](std::string t) { return Linha{std::move(t), paleta.danger}; };
    // The host calls this each frame before drawing, so the sentences follow the current state.
    // Modals with no branch of their own, such as the vault list, reach the generic lambda and get
    // no lines.
    return std::visit(
        Casos{
            [&](const modais::ConfirmDelete& m) {
                // An empty path counts as a folder without asking the vault. With no vault open, a
                // path that is not empty is worded as a file.
                const bool pasta = m.path.empty() || (vault && vault->is_dir(m.path));
                // Backlinks are looked up for files only, so a folder's confirmation has no link
                // warning even if notes inside it are linked.
                const std::size_t links = pasta ? 0 : cached_backlinks(m.path)->size();
                std::vector<Linha> linhas{texto(ui_modals::pergunta_de_exclusao(m.path, pasta)),
                                          secundario(std::string(ui_modals::destino_da_exclusao(
                                              config.settings.delete_mode)))};
                // The warning is a third line that exists only when there are links: with 3 it
                // reads "3 nota(s) têm links para este arquivo.", with 0 the dialog has two lines.
                if (links > 0) {
                    linhas.push_back(
                        perigo(fmt::format("{} nota(s) têm links para este arquivo.", links)));
                }
                return linhas;
            },
            [&](const modais::DeleteGroup& m) {
                // The count comes from the favourites as currently shown, and is 0 if the group is
                // no longer among them.
                const std::size_t itens =
                    ui_modals::favoritos_do_grupo(favoritos.mostrados, m.group);
                return std::vector<Linha>{
                    texto(fmt::format("Excluir o grupo \"{}\"?", m.group)),
                    secundario(fmt::format("Os {} favorito(s) dele voltam a ficar soltos. Nenhum "
                                           "arquivo ou pasta é apagado.",
                                           itens))};
            },
            [&](const modais::Help&) {
                return std::vector<Linha>{
                    texto("Suas notas são arquivos Markdown comuns, dentro da pasta do cofre.")};
            },
            [&](const modais::SendToTerminal&) {
                std::vector<Linha> linhas;
                // The text is built before the host checks whether a block is still pending, so
                // this must cope with none. The host then closes the dialog without drawing it.
                if (!terminal.comando) return linhas;
                const ui_terminal::ComandoPendente& c = *terminal.comando;
                // The shell is asked of the running session. Without a session, or with one that
                // has no shell, the line ends in "nenhum".
                linhas.push_back(
                    texto(fmt::format("Bloco de {} · shell ativo: {}", codigo::rotulo(c.linguagem),
                                      ui_modals::nome_do_shell(
                                          terminal.sessao ? terminal.sessao->shell() : std::nullopt,
                                          ambiente_terminal.regras))));
                if (c.avisos) linhas.push_back(perigo(*c.avisos));
                // The number is counted from the same text the dialog shows below, so the sentence
                // and the block agree.
                linhas.push_back(secundario(
                    fmt::format("Estas {} linha(s) serão enviadas, cada uma seguida de Enter. "
                                "Nada é executado sem o clique em Executar.",
                                ui_modals::linhas_do_envio(c.texto))));
                return linhas;
            },
            [&](const modais::TerminalRunning&) {
                return std::vector<Linha>{
                    texto("O terminal ainda pode estar com comandos em execução."),
                    secundario("Encerrar o terminal para o processo do shell e os programas "
                               "dele. O que já foi gravado em disco continua gravado.")};
            },
            [&](const modais::SaveFailed& m) {
                // Without a vault there is no pending text to report, and the second sentence then
                // depends on the message alone.
                const bool sujo = vault && vault->has_pending();
                std::vector<Linha> linhas{
                    texto(m.problems),
                    secundario(std::string(ui_modals::situacao_sem_salvar(m.problems, sujo)))};
                // Either sign is enough: the flag, or settings that differ from the last saved
                // ones. The extra line tells the user that closing without saving loses these too.
                if (prefs_mudaram || config.settings != settings_salvas) {
                    linhas.push_back(
                        secundario("As preferências que ainda não foram gravadas também serão "
                                   "descartadas se você escolher Fechar sem salvar."));
                }
                return linhas;
            },
            [](const auto&) { return std::vector<Linha>(); },
        },
        qual);
}

// Either answer closes the dialog, but only the confirming one queues a deletion. Like the other
// dialogs here, it only ever sets `manter` to false, so a close already decided by a click on the
// backdrop stands.
void App::dialogo_excluir(gui::Context& ctx, const modais::ConfirmDelete& m,
                          std::span<const Linha> texto, bool& manter) {
    ui_modals::dialog(ctx, "Excluir", 420, [&](gui::Ui& ui) {
        escrever(ui, texto);
        ui.add_space(12);
        const Resposta r = confirmar_ou_cancelar(ui, "Excluir");
        if (r == Resposta::Confirma) actions.push_back(acoes::DeleteConfirmed{m.path});
        if (r != Resposta::Nenhuma) manter = false;
    });
}

// Follows the same pattern as the file deletion, except that the request is one operation on the
// favourites and touches no path.
void App::dialogo_excluir_grupo(gui::Context& ctx, const modais::DeleteGroup& m,
                                std::span<const Linha> texto, bool& manter) {
    ui_modals::dialog(ctx, "Excluir grupo", 420, [&](gui::Ui& ui) {
        escrever(ui, texto);
        ui.add_space(12);
        const Resposta r = confirmar_ou_cancelar(ui, "Excluir grupo");
        if (r == Resposta::Confirma) {
            actions.push_back(acoes::Favourites{{favoritos::Op::ExcluirGrupo{m.group}}});
        }
        if (r != Resposta::Nenhuma) manter = false;
    });
}

void App::dialogo_cofres(gui::Context& ctx, bool& manter) {
    // The root is decoded to text because it is compared with the stored strings of
    // `config.vaults`. Only a row with exactly the same text is highlighted as the open vault.
    const std::string atual = vault ? platform::unicode::decode_lossy(vault->root().string()) : "";
    ui_modals::dialog(ctx, "Cofres", 480, [&](gui::Ui& ui) {
        // The click is remembered here and handled after the list and the buttons are drawn, so
        // the loop over `config.vaults` only draws.
        std::optional<std::string> clicado;
        gui::ScrollArea{.id_salt = gui::Id::make("ui_modals.cofres"), .max_height = 300}.show(
            ui, [&](gui::Ui& lista) {
                for (const std::string& caminho : config.vaults) {
                    // The row takes the whole width of the list, so a click beside a short path
                    // still selects it.
                    const gui::Vec2 tamanho{lista.available_width(),
                                            lista.spacing().interact_size.y};
                    // The label is the path in its visible form, while the value kept on a click
                    // is the stored string.
                    if (gui::selectable(lista, caminho == atual, launch::visivel(caminho),
                                        {.size = tamanho})
                            .clicked) {
                        clicado = caminho;
                    }
                }
            });
        ui.add_space(10);
        bool fechar = false;
        ui.horizontal([&](gui::Ui& linha) {
            if (gui::button(linha, "Abrir pasta como cofre...").clicked) {
                actions.push_back(acoes::OpenFolderAsVault{});
                fechar = true;
            }
            if (gui::button(linha, "Criar cofre de exemplo").clicked) {
                actions.push_back(acoes::CreateSampleVault{});
                fechar = true;
            }
            if (gui::button(linha, "Fechar").clicked) fechar = true;
        });
        // The open vault's own row does nothing.
        if (clicado && *clicado != atual) {
            // The stored path is classified again at the click, since the disk may have changed
            // since it was saved. On success the resulting path is opened and the dialog closes;
            // on failure the reason goes to a toast and the list stays for another choice.
            auto classificado =
                launch::classificar(*clicado, REGRAS_WINDOWS, launcher::DiscoReal());
            if (classificado) {
                actions.push_back(acoes::OpenVault{std::move(classificado->caminho)});
                fechar = true;
            } else {
                toast(std::move(classificado.error()));
            }
        }
        if (fechar || escape(ui)) manter = false;
    });
}

void App::dialogo_ajuda(gui::Context& ctx, std::span<const Linha> texto,
                        const theme::Palette& paleta, bool& manter) {
    ui_modals::dialog(ctx, "Ajuda do Vellumark", 520, [&](gui::Ui& ui) {
        escrever(ui, texto);
        ui.add_space(6);
        for (const ui_modals::LinhaDaAjuda& linha : ui_modals::LINHAS_DA_AJUDA) {
            ui.horizontal([&](gui::Ui& fila) {
                // Each row reserves a cell of one fixed size for the key, so the descriptions
                // start in the same column whatever the key's length.
                const gui::Rect celula =
                    fila.allocate_response(ui_modals::CELULA_DA_TECLA, gui::Sense::hover()).rect;
                // The key is laid out first because its height is needed to centre it, then
                // painted straight into the reserved cell.
                const gui::GalleyRef tecla = gui::layout_widget_text(
                    fila, gui::WidgetText(linha.tecla).with_font(monoespacada()),
                    gui::TextStyle::Body);
                // Half the text height is taken from the middle of the cell. A cell from 100 to
                // 120 with text 14 high gives 110 - 7 = 103.
                const float y = celula.center().y - gui::text_size(*tecla).y / 2;
                gui::paint_galley(fila, *tecla, {celula.min.x, y}, paleta.text);
                gui::label(fila, gui::WidgetText(linha.descricao).with_color(paleta.text_muted),
                           {.wrap = true});
            });
        }
        ui.add_space(10);
        bool fechar = false;
        ui.horizontal([&](gui::Ui& linha) { fechar = gui::button(linha, "Fechar").clicked; });
        if (fechar || escape(ui)) manter = false;
    });
}

// Needs a pending block, since the code below dereferences `terminal.comando`; the host checks for
// it just before the call. Nothing is sent from here: the answer is queued for the terminal panel.
void App::dialogo_enviar(gui::Context& ctx, std::span<const Linha> texto,
                         const theme::Palette& paleta, bool& manter) {
    ui_modals::dialog(ctx, "Enviar ao terminal", 560, [&](gui::Ui& ui) {
        escrever(ui, texto);
        ui.add_space(6);
        const gui::Frame caixa{.inner_margin = gui::Margin::same(8),
                               .fill = paleta.code_bg,
                               .rounding = gui::Rounding::same(4)};
        caixa.show(ui, [&](gui::Ui& dentro) {
            // The block is shown in full and scrolls past the height limit, so the buttons stay in
            // reach however long the code is.
            gui::ScrollArea{.id_salt = gui::Id::make("ui_modals.envio"),
                            .max_height = 220,
                            .shrink_width = false}
                .show(dentro, [&](gui::Ui& codigo) {
                    gui::label(codigo, gui::WidgetText(terminal.comando->texto)
                                           .with_font(monoespacada())
                                           .with_color(paleta.text));
                });
        });
        ui.add_space(12);
        // Left empty while there is no answer, which keeps the dialog open for the next frame.
        std::optional<ui_terminal::AcaoTerminal> escolha;
        ui.horizontal([&](gui::Ui& linha) {
            if (gui::button(linha, "Executar").clicked) {
                escolha = ui_terminal::acoes::BlocoConfirmar{};
            }
            if (gui::button(linha, "Cancelar").clicked) {
                escolha = ui_terminal::acoes::BlocoCancelar{};
            }
        });
        if (!escolha && escape(ui)) escolha = ui_terminal::acoes::BlocoCancelar{};
        if (!escolha) return;
        // Cancelling is queued as well as confirming, unlike in the deletions, because the pending
        // block belongs to the terminal and the panel has to act on either answer.
        actions.push_back(acoes::TerminalPanel{*escolha});
        manter = false;
    });
}

// The modal is taken by mutable reference because confirming moves the held action out of it. On
// cancel the action stays inside and is dropped with the modal.
void App::dialogo_terminal(gui::Context& ctx, modais::TerminalRunning& m,
                           std::span<const Linha> texto, bool& manter) {
    ui_modals::dialog(ctx, "Terminal em execução", 460, [&](gui::Ui& ui) {
        escrever(ui, texto);
        ui.add_space(12);
        const Resposta r = confirmar_ou_cancelar(ui, "Encerrar terminal e continuar");
        // If no action is held, confirming queues nothing, not even the end of the session, and
        // the dialog just closes.
        if (r == Resposta::Confirma) {
            // In this order: the session ends before the held action runs.
            if (std::unique_ptr<Action> retida = std::move(m.action)) {
                actions.push_back(acoes::TerminalPanel{ui_terminal::acoes::Encerrar{}});
                actions.push_back(std::move(*retida));
            }
        }
        if (r != Resposta::Nenhuma) manter = false;
    });
}

// Handles a window close that was stopped by a failed save. Only a retry that fails again, or no
// answer, leaves the dialog open; the other outcomes reach the last line and close it.
void App::dialogo_sem_salvar(gui::Context& ctx, modais::SaveFailed& m, std::span<const Linha> texto,
                             bool& manter) {
    ui_modals::dialog(ctx, "Não foi possível salvar", 480, [&](gui::Ui& ui) {
        escrever(ui, texto);
        ui.add_space(12);
        enum class Botao { Nenhum, Tentar, Voltar, Descartar } botao = Botao::Nenhum;
        ui.horizontal([&](gui::Ui& linha) {
            if (gui::button(linha, "Tentar novamente").clicked) botao = Botao::Tentar;
            if (gui::button(linha, "Voltar ao app").clicked) botao = Botao::Voltar;
            if (ui_modals::botao_destrutivo(linha, "Fechar sem salvar").clicked) {
                botao = Botao::Descartar;
            }
        });
        // Escape takes the answer that loses nothing: back to the app, with the pending text kept.
        if (botao == Botao::Nenhum && escape(ui)) botao = Botao::Voltar;
        switch (botao) {
            case Botao::Nenhum:
                return;
            case Botao::Tentar:
                // The close request comes back next frame, and its own `try_close` lets it
                // through now that everything is written.
                if (auto problemas = try_close()) {
                    // The new report replaces the old one in the modal. This frame's lines are
                    // already drawn, so it shows from the next frame, when the text is built
                    // again.
                    m.problems = std::move(*problemas);
                    return;
                }
                ctx.send(gui::command::Close{});
                break;
            // Nothing is queued or sent, so the window simply stays open with its state as it was.
            case Botao::Voltar:
                break;
            case Botao::Descartar:
                // The close request's own `try_close` then reports nothing.
                descartar = true;
                ctx.send(gui::command::Close{});
                break;
        }
        manter = false;
    });
}

}  // namespace app
