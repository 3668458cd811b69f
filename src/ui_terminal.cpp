#include "ui_terminal.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "app.h"
#include "platform/ascii.h"
#include "platform/unicode.h"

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
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0xad || c == 0x61c || c == 0x180e ||
           (c >= 0x200b && c <= 0x200f) || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x2069) || c == 0xfeff;
}

constexpr bool encadeia(char32_t c) {
    return c == '&' || c == ';' || c == '|';
}

}  // namespace

bool linguagem_envia(std::string_view lang) {
    constexpr std::array<std::string_view, 6> PALAVRAS = {"ps1",  "cmd",   "bat",
                                                          "pwsh", "shell", "powershell"};
    return std::ranges::find(PALAVRAS, platform::ascii::lowered(lang)) != PALAVRAS.end();
}

Familia familia_do_bloco(std::string_view lang) {
    const std::string palavra = platform::ascii::lowered(lang);
    if (palavra == "ps1" || palavra == "pwsh" || palavra == "powershell") {
        return Familia::PowerShell;
    }
    if (palavra == "cmd" || palavra == "bat") return Familia::PromptDeComando;
    return Familia::Indeterminada;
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
            if (at < texto.size() && texto[at] == '\n') {
                ++at;
            } else {
                out.alterado = true;
            }
        } else if (e_quebra_especial(c)) {
            out.texto += '\n';
            out.alterado = true;
        } else if (e_removido(c)) {
            out.alterado = true;
        } else {
            out.texto.append(texto.substr(inicio, at - inicio));
        }
    }
    return out;
}

bool e_multilinha(std::string_view texto) {
    return texto.find('\n') != std::string_view::npos;
}

bool linha_pede_confirmacao(std::string_view linha) {
    constexpr std::size_t LONGA = 200;
    std::size_t caracteres = 0;
    for (std::size_t at = 0; at < linha.size();) {
        const platform::unicode::Decoded d = decode_at(linha, at);
        at += static_cast<std::size_t>(d.length);
        caracteres += d.valid ? 1 : static_cast<std::size_t>(d.length);
        if (encadeia(d.value)) return true;
        if (at == linha.size()) break;
        if (d.value == '$' && linha[at] == '(') return true;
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
    out += '\r';
    return out;
}

std::string texto_para_shell(std::string_view texto) {
    std::string out;
    out.reserve(texto.size());
    for (std::size_t at = 0; at < texto.size(); ++at) {
        if (texto[at] == '\r' && at + 1 < texto.size() && texto[at + 1] == '\n') ++at;
        out += texto[at] == '\n' ? '\r' : texto[at];
    }
    return out;
}

// Each byte of an invalid sequence counts as one character, so that no text of more than the
// limit in bytes of any kind slips under it.
bool passa_do_limite(std::string_view texto) {
    if (texto.size() <= LIMITE_DE_ENVIO) return false;
    std::size_t caracteres = 0;
    for (std::size_t at = 0; at < texto.size();) {
        const platform::unicode::Decoded d = decode_at(texto, at);
        at += static_cast<std::size_t>(d.length);
        caracteres += d.valid ? 1 : static_cast<std::size_t>(d.length);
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
    return fmt::format("#{:02x}{:02x}{:02x}", cor.r, cor.g, cor.b);
}

}  // namespace

std::array<std::string, 18> cores_do_terminal(const theme::Palette& palette) {
    const auto& modo = palette.dark ? CORES_ESCURAS : CORES_CLARAS;
    std::array<std::string, 18> cores;
    std::ranges::copy(modo, cores.begin());
    cores[16] = em_hex(palette.text);
    cores[17] = em_hex(palette.bg);
    return cores;
}

}  // namespace ui_terminal
