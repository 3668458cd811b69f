// What reaches the shell besides the view: the keys, texts and pastes of a frame while the
// terminal has the keyboard, and the code blocks that notes send.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app.h"
#include "platform/unicode.h"

namespace app {

namespace {

// The number is written out in the text, so it has to change together with LIMITE_DE_ENVIO.
constexpr std::string_view LONGO_DEMAIS =
    "O texto tem mais de 100.000 caracteres e não foi enviado ao terminal.";

// Matches with or without Shift, and for a release as well as a press; terminal_tecla tells these
// apart.
bool de_copia_ou_colagem(const gui::event::Key& tecla) {
    return tecla.modifiers.ctrl && (tecla.key == gui::Key::C || tecla.key == gui::Key::V);
}

// Pointer events are not listed and so stay in the input, where the view's own clicks and drags
// still find them.
bool vai_ao_terminal(const gui::Event& e) {
    return std::holds_alternative<gui::event::Key>(e) ||
           std::holds_alternative<gui::event::Text>(e) ||
           std::holds_alternative<gui::event::Paste>(e) ||
           std::holds_alternative<gui::event::Copy>(e) ||
           std::holds_alternative<gui::event::Cut>(e);
}

// The family of a block, which is never the POSIX one: those blocks go only to their shells.
std::string_view nome_da_familia(ui_terminal::Familia familia) {
    return familia == ui_terminal::Familia::PowerShell ? "PowerShell" : "Prompt de Comando";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Keys

namespace {

// Copies the view's selection; without one it interrupts the shell, unless Shift is held.
void terminal_ctrl_c(ui_terminal::Terminal& t, gui::Context& ctx, bool shift) {
    gui::term::Backend* backend = t.sessao ? t.sessao->backend() : nullptr;
    if (backend) {
        std::string selecao = backend->selected_text();
        // A selection wins over the interrupt: with text selected the shell receives nothing.
        // Without one, byte 0x03, the control code of Ctrl+C, is written.
        if (!selecao.empty()) {
            ctx.send(gui::command::CopyText{std::move(selecao)});
            return;
        }
    }
    if (shift) return;
    if (backend) backend->write("\x03");
    t.usado = true;
}

// A paste that reached the terminal: written at once when it is one clean line.
void colar_no_terminal(App& app, std::string_view recebido) {
    ui_terminal::Terminal& t = app.terminal;
    // Tested on the text as received, before any work on it. A refused paste leaves one already
    // held for confirmation as it was.
    if (ui_terminal::passa_do_limite(recebido)) {
        app.toast(std::string(LONGO_DEMAIS));
        return;
    }
    ui_terminal::Saneado saneado = ui_terminal::sanear_para_shell(recebido);
    if (saneado.texto.empty()) {
        if (saneado.alterado)
            app.toast("A colagem só tinha caracteres de controle; nada foi enviado.");
        return;
    }
    // Written without a line break, so it waits at the prompt for the user's Enter. A single line
    // that sanitising changed is held instead, because it no longer matches what was copied.
    if (!saneado.alterado && !ui_terminal::e_multilinha(saneado.texto)) {
        gui::term::Backend* backend = t.sessao ? t.sessao->backend() : nullptr;
        if (backend) {
            backend->write(saneado.texto);
            t.usado = true;
        }
        return;
    }
    // Takes the place of a paste still waiting; nothing reaches the shell until ColarConfirmar
    // runs.
    t.colagem = std::move(saneado.texto);
    t.colagem_alterada = saneado.alterado;
}

void terminal_tecla(App& app, gui::Context& ctx, gui::Event e) {
    ui_terminal::Terminal& t = app.terminal;
    // Copying is decided on the Ctrl+C key event below, so acting here as well would handle one
    // keystroke twice.
    if (std::holds_alternative<gui::event::Copy>(e) || std::holds_alternative<gui::event::Cut>(e)) {
        return;
    }
    if (const auto* colagem = std::get_if<gui::event::Paste>(&e)) {
        colar_no_terminal(app, colagem->text);
        return;
    }
    if (const auto* tecla = std::get_if<gui::event::Key>(&e);
        tecla && de_copia_ou_colagem(*tecla)) {
        // The release is swallowed along with the press, so the shell does not get half of a
        // shortcut.
        if (!tecla->pressed) return;
        if (tecla->key == gui::Key::C) {
            terminal_ctrl_c(app.terminal, ctx, tecla->modifiers.shift);
        } else if (tecla->modifiers.shift) {
            // The text comes back later as a Paste event and goes through colar_no_terminal.
            // Ctrl+V without Shift asks for nothing here and is dropped, so the shell does not see
            // the bare key.
            ctx.send(gui::command::RequestPaste{});
        }
        return;
    }
    // Held until terminal_vista puts it back into the input for the emulator, which turns keys
    // into bytes.
    t.eventos.push_back(std::move(e));
    t.usado = true;
}

}  // namespace

void App::terminal_teclas(gui::Context& ctx) {
    if (avulso || !terminal.focado || !terminal_na_tela()) return;
    gui::Events& events = ctx.input().events;
    // Events are collected first and handled after the loop, so the handlers do not run while the
    // input is being walked. Consuming them keeps the note's widgets from reacting to the same
    // keys.
    std::vector<gui::Event> tomados;
    events.for_each([&](gui::EventRef ref, const gui::Event& e) {
        if (!vai_ao_terminal(e)) return;
        events.consume(ref);
        tomados.push_back(e);
    });
    for (gui::Event& e : tomados) terminal_tecla(*this, ctx, std::move(e));
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Code blocks

void App::enviar_bloco(gui::Context& ctx, std::string codigo, std::string linguagem) {
    ui_terminal::Terminal& t = terminal;
    if (ui_terminal::passa_do_limite(codigo)) {
        toast(std::string(LONGO_DEMAIS));
        return;
    }
    ui_terminal::Saneado saneado = ui_terminal::sanear_para_shell(codigo);
    std::string& texto = saneado.texto;
    while (texto.ends_with('\n')) texto.pop_back();
    // Trailing line feeds are already gone, so "ls" followed by two of them counts as one line
    // below. A block of nothing but spaces stops here, before the panel is opened.
    if (platform::unicode::trim(texto).empty()) {
        toast("O bloco está vazio.");
        return;
    }
    // An ended session is not restarted on the block's behalf; this returns before the panel or
    // focus changes.
    if (t.sessao && !terminal_roda()) {
        toast("O processo do terminal terminou. Use Reiniciar antes de enviar o bloco.");
        return;
    }
    if (!(terminal_na_tela() && t.sessao)) {
        t.visivel = true;
        if (t.posicao == ui_terminal::PosicaoTerminal::Direita) tomar_painel_direito();
        if (!t.sessao) terminal_iniciar(ctx);
        // terminal_iniciar reports its own failure, so the block is simply not sent. Past this
        // point `t.sessao` is set, which the direct write below relies on.
        if (!t.sessao) return;
    }

    std::vector<std::string> avisos;
    if (saneado.alterado) {
        avisos.emplace_back(
            "Caracteres invisíveis ou de controle foram removidos. Confira o texto exato abaixo.");
    }
    const ui_terminal::Familia familia = ui_terminal::familia_do_bloco(linguagem);
    const std::optional<std::string> shell = nome_do_shell_da_sessao();
    const ui_terminal::Familia do_shell = familia_do_terminal();
    // Without a known shell name there is nothing to compare or to show in the message, so no
    // family warning is given.
    if (shell && ui_terminal::familias_diferem(familia, do_shell)) {
        avisos.push_back(
            fmt::format("O bloco é de {} e o terminal usa {}. Os comandos podem não funcionar.",
                        nome_da_familia(familia), *shell));
    }
    const bool uma_linha = !ui_terminal::e_multilinha(texto);
    if (uma_linha && ui_terminal::linha_pede_confirmacao(texto, do_shell)) {
        avisos.emplace_back(
            "A linha encadeia comandos ou é longa. Confira o texto exato antes de executar.");
    }

    // One line without warnings runs at once. A block of several lines is confirmed even when
    // there are no warnings, and `avisos` is then left empty.
    if (avisos.empty() && uma_linha) {
        if (gui::term::Backend* backend = t.sessao->backend()) {
            backend->write(ui_terminal::bytes_do_comando(texto));
            t.usado = true;
        }
        t.pedir_foco = true;
        return;
    }
    // With the keyboard released, terminal_teclas stops capturing, so keys pressed while the
    // question is open do not go to the shell.
    t.focado = false;
    t.comando = ui_terminal::ComandoPendente{
        .texto = std::move(texto),
        .linguagem = std::move(linguagem),
        .avisos = avisos.empty() ? std::nullopt
                                 : std::optional(fmt::format("{}", fmt::join(avisos, "\n")))};
    set_modal(modais::SendToTerminal{});
}

}  // namespace app
