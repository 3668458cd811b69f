/*
 * Prepares text for the terminal's shell and offers the settings that choose that shell. The first
 * functions work on plain values: they tell which code blocks can be sent, match a block's
 * language against the shell's family, clean the text, decide whether a line needs a confirmation
 * and turn line breaks into the carriage returns a terminal expects. The App methods at the end
 * supply the shells found on the computer. That search runs once and fills both the list of kinds
 * and the login shell's name, so `terminal_shells_encontrados` has to be called before the name is
 * read.
 */
#include "ui_terminal.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "app.h"
#include "gui/widgets/widgets.h"
#include "platform/ascii.h"
#include "platform/unicode.h"
#include "ui_modals.h"

namespace ui_terminal {

namespace {

using platform::unicode::decode_at;

// Line breaks other than CR and LF that a shell would not take for Enter but a reader would.
constexpr bool e_quebra_especial(char32_t c) {
    return c == U'\u0085' || c == U'\u2028' || c == U'\u2029';
}

// Characters that change what a line does or shows without showing themselves: controls, and
// the invisible format characters that hide or reorder text (zero widths, bidirectional
// controls, the byte-order mark).
constexpr bool e_removido(char32_t c) {
    // Tab, LF and CR are below 0x20 and match as well, so a caller that wants to keep them must
    // test for them first, as `sanear_para_shell` does.
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0xad || c == 0x61c || c == 0x180e ||
           (c >= 0x200b && c <= 0x200f) || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x2069) || c == 0xfeff;
}

constexpr bool encadeia(char32_t c) {
    // One character is enough to find the doubled forms too: "&&" and "||" match at their first
    // half.
    return c == '&' || c == ';' || c == '|';
}

}  // namespace

bool linguagem_envia(std::string_view lang) {
    constexpr std::array<std::string_view, 6> PALAVRAS = {"ps1",  "cmd",   "bat",
                                                          "pwsh", "shell", "powershell"};
    // The whole word must match, whatever its case: "PowerShell" is accepted, while "powershell 7"
    // or an empty language is not.
    return std::ranges::find(PALAVRAS, platform::ascii::lowered(lang)) != PALAVRAS.end();
}

Familia familia_do_bloco(std::string_view lang) {
    const std::string palavra = platform::ascii::lowered(lang);
    if (palavra == "ps1" || palavra == "pwsh" || palavra == "powershell") {
        return Familia::PowerShell;
    }
    if (palavra == "cmd" || palavra == "bat") return Familia::PromptDeComando;
    // "shell" ends here although `linguagem_envia` accepts it: the word names no particular
    // family, so such a block is never reported as differing from the terminal.
    return Familia::Indeterminada;
}

Familia familia_do_shell(const shells::Shell& shell, const shells::Regras& regras) {
    switch (shell.tipo) {
        case shells::TipoShell::PowerShell7:
        case shells::TipoShell::WindowsPowerShell:
            return Familia::PowerShell;
        case shells::TipoShell::PromptDeComando:
            // This kind can also stand for another program where the rules make it a substitute,
            // so the kind alone does not settle the family and the checks below do.
            break;
        case shells::TipoShell::Automatico:
            // The automatic choice names no program yet, so there is nothing to judge by.
            return Familia::Indeterminada;
    }
    if (!shells::e_substituto(shell.tipo, regras)) return Familia::PromptDeComando;
    constexpr std::array<std::string_view, 9> POSIX = {"sh",   "bash", "dash", "zsh", "ksh",
                                                       "mksh", "ash",  "yash", "posh"};
    // A substitute is judged by its program's name, which must match in full: "zsh" is Posix,
    // while a shell outside the list, such as "fish", stays undetermined.
    const std::string programa = shells::nome(shell, regras);
    return std::ranges::find(POSIX, programa) != POSIX.end() ? Familia::Posix
                                                             : Familia::Indeterminada;
}

bool linguagem_envia_a(std::string_view lang, Familia shell) {
    // The general words can be sent to a shell of any family; "bash", "sh" and "zsh" need a Posix
    // one, so a "bash" block is refused for PowerShell.
    if (linguagem_envia(lang)) return true;
    constexpr std::array<std::string_view, 3> POSIX = {"bash", "sh", "zsh"};
    return shell == Familia::Posix &&
           std::ranges::find(POSIX, platform::ascii::lowered(lang)) != POSIX.end();
}

bool familias_diferem(Familia bloco, Familia shell) {
    // Not symmetric: an undetermined block never differs, but a PowerShell block does differ from
    // a shell whose family is undetermined.
    return bloco != Familia::Indeterminada && bloco != shell;
}

// An invalid UTF-8 sequence becomes U+FFFD and counts as a change: its raw bytes never reach
// the shell, and the user is asked before what is left runs.
Saneado sanear_para_shell(std::string_view texto) {
    Saneado out;
    out.texto.reserve(texto.size());
    for (std::size_t at = 0; at < texto.size();) {
        const std::size_t inicio = at;
        const platform::unicode::Decoded d = decode_at(texto, at);
        at += static_cast<std::size_t>(d.length);
        const char32_t c = d.value;
        if (!d.valid) {
            platform::unicode::append_utf8(out.texto, U'\uFFFD');
            out.alterado = true;
        } else if (c == '\t' || c == '\n') {
            out.texto += static_cast<char>(c);
        } else if (c == '\r') {
            out.texto += '\n';
            // CR LF is one ordinary break and does not count as a change: "a\r\nb" becomes "a\nb"
            // with `alterado` still false. A lone CR gives the same text but sets it.
            if (at < texto.size() && texto[at] == '\n') {
                ++at;
            } else {
                out.alterado = true;
            }
        } else if (e_quebra_especial(c)) {
            // Has to be tested before `e_removido`, whose range from 0x7f to 0x9f includes U+0085:
            // in the other order that break would vanish and join two lines into one command.
            out.texto += '\n';
            out.alterado = true;
        } else if (e_removido(c)) {
            // Nothing takes the character's place: "a", U+200B, "b" comes out as "ab", marked as
            // changed.
            out.alterado = true;
        } else {
            // The original bytes are copied as they came, so valid text passes through without
            // being encoded again.
            out.texto.append(texto.substr(inicio, at - inicio));
        }
    }
    return out;
}

bool e_multilinha(std::string_view texto) {
    // Counts only LF, so it suits text whose breaks `sanear_para_shell` has already unified. A
    // break at the very end is enough: "dir\n" is multiline.
    return texto.find('\n') != std::string_view::npos;
}

// On this platform's POSIX shells a backquote pair runs a command however it is spaced, and
// "<(" and ">(" run one in a process substitution: any of them asks first.
bool linha_pede_confirmacao(std::string_view linha, Familia shell) {
    // Measured in characters and exceeded only from 201 on; a line of exactly 200 is not long.
    constexpr std::size_t LONGA = 200;
    const bool posix = shell == Familia::Posix;
    std::size_t caracteres = 0;
    for (std::size_t at = 0; at < linha.size();) {
        const platform::unicode::Decoded d = decode_at(linha, at);
        at += static_cast<std::size_t>(d.length);
        // Invalid bytes are counted one by one, so a damaged sequence cannot make a line look
        // shorter than it is.
        caracteres += d.valid ? 1 : static_cast<std::size_t>(d.length);
        if (encadeia(d.value) || (posix && d.value == '`')) return true;
        // The tests below look at the character after this one, and at the end of the line there
        // is none to read.
        if (at == linha.size()) break;
        // "$(" runs what it encloses, so "echo $(date)" asks whatever the family.
        if (d.value == '$' && linha[at] == '(') return true;
        if (posix && (d.value == '<' || d.value == '>') && linha[at] == '(') return true;
        // Reached only outside Posix, where the backquote was already answered above. What follows
        // it decides: "`n" goes on, while a backquote before a space or an operator asks.
        if (d.value == '`') {
            const char32_t seguinte = decode_at(linha, at).value;
            if (encadeia(seguinte) || platform::unicode::is_white_space(seguinte)) return true;
        }
    }
    return caracteres > LONGA;
}

std::string bytes_do_comando(std::string_view texto) {
    std::string out(texto);
    std::ranges::replace(out, '\n', '\r');
    // The last CR is the Enter that runs the final line: "a\nb" becomes "a\rb\r", and an empty
    // text becomes a lone Enter.
    out += '\r';
    return out;
}

// Unlike `bytes_do_comando`, adds no Enter of its own: the text arrives at the prompt with just
// the breaks it had.
std::string texto_para_shell(std::string_view texto) {
    std::string out;
    out.reserve(texto.size());
    for (std::size_t at = 0; at < texto.size(); ++at) {
        // Skips the CR of a CR LF pair and lets its LF produce the single CR: "a\r\nb" becomes
        // "a\rb", not two Enters. A lone CR is copied as it is.
        if (texto[at] == '\r' && at + 1 < texto.size() && texto[at + 1] == '\n') ++at;
        out += texto[at] == '\n' ? '\r' : texto[at];
    }
    return out;
}

// Each byte of an invalid sequence counts as one character, so that no text of more than the
// limit in bytes of any kind slips under it.
bool passa_do_limite(std::string_view texto) {
    // A text never has more characters than bytes, so one that fits in bytes needs no decoding.
    if (texto.size() <= LIMITE_DE_ENVIO) return false;
    std::size_t caracteres = 0;
    for (std::size_t at = 0; at < texto.size();) {
        const platform::unicode::Decoded d = decode_at(texto, at);
        at += static_cast<std::size_t>(d.length);
        caracteres += d.valid ? 1 : static_cast<std::size_t>(d.length);
        // Stops at the first character over the limit instead of decoding the rest of a huge text.
        if (caracteres > LIMITE_DE_ENVIO) return true;
    }
    return false;
}

namespace {

// The sixteen terminal colours, black to bright white, of the light and the dark mode.
constexpr std::array<std::string_view, 16> CORES_CLARAS = {
    "#383a42", "#e45649", "#50a14f", "#c18401", "#4078f2", "#a626a4", "#0184bc", "#a0a1a7",
    "#4f525e", "#ef7568", "#6bb86a", "#d9a02a", "#5b8ff7", "#b84fb7", "#199fd0", "#ffffff"};
constexpr std::array<std::string_view, 16> CORES_ESCURAS = {
    "#3b4048", "#e06c75", "#98c379", "#e5c07b", "#61afef", "#c678dd", "#56b6c2", "#abb2bf",
    "#5c6370", "#ff7b86", "#b5e890", "#ffd782", "#7ec3ff", "#e08cf5", "#7fd6e0", "#ffffff"};

std::string em_hex(gui::Color cor) {
    // Two digits for each channel, so 10 is written "0a"; alpha is left out.
    return fmt::format("#{:02x}{:02x}{:02x}", cor.r, cor.g, cor.b);
}

}  // namespace

// The position is the meaning: 0 to 15 are the terminal colours of the mode, 16 is the text and 17
// the background. Whoever reads the array depends on this order.
std::array<std::string, 18> cores_do_terminal(const theme::Palette& palette) {
    const auto& modo = palette.dark ? CORES_ESCURAS : CORES_CLARAS;
    std::array<std::string, 18> cores;
    std::ranges::copy(modo, cores.begin());
    cores[16] = em_hex(palette.text);
    cores[17] = em_hex(palette.bg);
    return cores;
}

namespace {

std::string rotulo_de(shells::TipoShell tipo, std::optional<std::string_view> shell_de_login) {
    // With a login shell known, this kind is shown by that program's name, as in "zsh (shell de
    // login)"; otherwise it keeps its own label.
    if (tipo == shells::TipoShell::PromptDeComando && shell_de_login) {
        return fmt::format("{} (shell de login)", *shell_de_login);
    }
    return std::string(shells::rotulo(tipo));
}

}  // namespace

std::string rotulo_do_shell(std::string_view preferencia,
                            std::optional<std::string_view> shell_de_login) {
    return rotulo_de(shells::tipo_da_preferencia(preferencia), shell_de_login);
}

std::array<EntradaDeShell, 4> entradas_de_shell(std::string_view preferencia,
                                                std::span<const shells::TipoShell> encontrados,
                                                std::optional<std::string_view> shell_de_login) {
    std::array<EntradaDeShell, 4> entradas;
    for (std::size_t i = 0; i < entradas.size(); ++i) {
        // The position becomes the kind, so the kinds must be numbered 0 to 3. A new one needs a
        // larger array here and in the return type.
        const auto tipo = static_cast<shells::TipoShell>(i);
        EntradaDeShell& e = entradas[i];
        e.preferencia = shells::texto_da_preferencia(tipo);
        e.selecionada = preferencia == e.preferencia;
        // Automatic is a rule and not a program, so it is never marked as not found.
        const bool falta = tipo != shells::TipoShell::Automatico &&
                           std::ranges::find(encontrados, tipo) == encontrados.end();
        // A missing kind takes its plain label, without the login shell's name.
        e.rotulo = falta ? fmt::format("{} (não encontrado)", shells::rotulo(tipo))
                         : rotulo_de(tipo, shell_de_login);
    }
    return entradas;
}

bool combo_de_shell(gui::Ui& ui, std::string& preferencia,
                    std::span<const shells::TipoShell> encontrados,
                    std::optional<std::string_view> shell_de_login) {
    bool mudou = false;
    gui::combo_box(ui, "terminal-shell", rotulo_do_shell(preferencia, shell_de_login),
                   ui_modals::LARGURA_CAMPO, [&](gui::Ui& lista) {
                       for (const EntradaDeShell& e :
                            entradas_de_shell(preferencia, encontrados, shell_de_login)) {
                           if (!gui::selectable(lista, e.selecionada, e.rotulo).clicked) continue;
                           // Clicking the entry already in use is not a change, so the result
                           // stays false.
                           if (e.preferencia == preferencia) continue;
                           // The entries were built before the loop, so the selection mark and the
                           // combo's title follow the new value only in the next frame.
                           preferencia = e.preferencia;
                           mudou = true;
                       }
                   });
    return mudou;
}

std::string ajuda_do_shell(const shells::Regras& regras) {
    return fmt::format(
        "Automático usa o primeiro que existir: {}. Vale no próximo terminal aberto.",
        regras.procurados_ou);
}

}  // namespace ui_terminal

namespace app {

namespace {

constexpr ui_modals::Opcao POSICOES[] = {{"direita", "Direita"}, {"embaixo", "Embaixo"}};

}  // namespace

const std::vector<shells::TipoShell>& App::terminal_shells_encontrados() {
    // Tests whether the search was made, not whether it found something: an empty result is kept
    // too and the search is not repeated. A shell installed later goes unseen while this list is
    // kept.
    if (!terminal.shells_encontrados) {
        std::vector<shells::TipoShell> tipos;
        // The session's own way of finding shells, so that both agree on this computer.
        const terminal::Ambiente& a = ambiente_terminal;
        const shells::Raizes raizes = shells::Raizes::do_sistema(a.regras, a.variavel);
        for (const shells::Shell& s : a.candidatos(shells::TipoShell::Automatico, raizes)) {
            tipos.push_back(s.tipo);
            if (shells::e_substituto(s.tipo, a.regras)) {
                // The name is noted during the same search because the list keeps only the kinds,
                // and a kind does not tell which program stands in for it.
                terminal.shell_de_login = shells::nome(s, a.regras);
            }
        }
        terminal.shells_encontrados = std::move(tipos);
    }
    return *terminal.shells_encontrados;
}

ui_terminal::Familia App::familia_do_terminal() {
    const shells::Regras& regras = ambiente_terminal.regras;
    // A session that knows its shell settles the matter, even if the preference was changed after
    // it opened. Without one, the code below predicts which shell would be opened.
    if (terminal.sessao && terminal.sessao->shell()) {
        return ui_terminal::familia_do_shell(*terminal.sessao->shell(), regras);
    }
    // Called before the loop because it also fills `shell_de_login`, which the loop reads.
    const std::vector<shells::TipoShell>& encontrados = terminal_shells_encontrados();
    const shells::TipoShell preferido = shells::tipo_da_preferencia(config.settings.terminal_shell);
    for (const shells::TipoShell tipo : shells::ordem_de_tentativa(preferido)) {
        // A preferred shell that was not found is passed over and the next in the order of
        // attempts is tried, so the answer is the first one present.
        if (std::ranges::find(encontrados, tipo) == encontrados.end()) continue;
        // Only the stand-in's program matters to its family; the others go by their kind.
        const std::string programa =
            shells::e_substituto(tipo, regras) ? terminal.shell_de_login.value_or("") : "";
        return ui_terminal::familia_do_shell({programa, tipo}, regras);
    }
    return ui_terminal::Familia::Indeterminada;
}

void App::ui_config_terminal(gui::Ui& ui) {
    const theme::Palette copia = palette;
    config::Settings& s = config.settings;
    // Must come before the combo is drawn: this call also fills the login shell's name passed to
    // it below.
    const std::vector<shells::TipoShell>& encontrados = terminal_shells_encontrados();
    const std::string ajuda = ui_terminal::ajuda_do_shell(ambiente_terminal.regras);
    ui_modals::setting_row(ui, copia, "Shell do terminal", ajuda, [&](gui::Ui& area) {
        ui_terminal::combo_de_shell(area, s.terminal_shell, encontrados, terminal.shell_de_login);
    });
    ui_modals::setting_row(
        ui, copia, "Posição padrão", "Usada em cofres que ainda não guardam a posição do terminal.",
        [&](gui::Ui& area) {
            ui_modals::combo(area, "terminal-posicao", s.terminal_posicao, POSICOES);
        });
    ui_modals::setting_row(ui, copia, "Tamanho da fonte do terminal", "", [&](gui::Ui& area) {
        // Dragging can change the value in many frames in a row, so each change passes a delay to
        // `adiar_preferencias` instead of writing the settings on the spot.
        if (gui::slider(area, s.terminal_fonte, 9, 24,
                        {.width = ui_modals::LARGURA_CAMPO, .step = 1})
                .changed) {
            adiar_preferencias(ui_modals::ATRASO_DA_GRAVACAO);
        }
    });
}

}  // namespace app
