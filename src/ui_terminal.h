// The terminal panel: the vault window's view of the one shell session, its state in `App` and
// the actions its controls queue. The session itself and the drawing come with the terminal.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "gui/core/geometry.h"
#include "gui/core/input.h"
#include "shells.h"
#include "terminal.h"
#include "theme.h"

namespace app {
enum class RightPanel : std::uint8_t;
}
namespace gui {
class Ui;
}

namespace ui_terminal {

// Where the panel sits: as the right side panel's view, or in an area below the centre pane.
enum class PosicaoTerminal : std::uint8_t { Direita, Embaixo };

// Whether code blocks of a language word can be sent to the terminal: one of the shell words,
// ASCII letters in any case.
bool linguagem_envia(std::string_view lang);

// The family of shells a code block's language word is written for, or a shell belongs to.
enum class Familia : std::uint8_t { PowerShell, PromptDeComando, Indeterminada, Posix };
Familia familia_do_bloco(std::string_view lang);
// The shell's family: a stand-in for the Command Prompt is of the POSIX family when its program
// is one of the POSIX shells ("bash", "sh", "zsh"…).
Familia familia_do_shell(const shells::Shell& shell, const shells::Regras& regras);
// Whether a block may be sent to a shell of the family: the sendable words, and for a POSIX
// shell also "bash", "sh" and "zsh".
bool linguagem_envia_a(std::string_view lang, Familia shell);
// A block of a family other than the shell's may not run there as written.
bool familias_diferem(Familia bloco, Familia shell);

// A text without what the shell must not see, and whether anything was changed.
struct Saneado {
    std::string texto;
    bool alterado = false;
};
Saneado sanear_para_shell(std::string_view texto);
bool e_multilinha(std::string_view texto);
// One line that could run more than it shows (chained commands, a long line). A POSIX shell
// also runs what any backquote or a process substitution ("<(", ">(") holds.
bool linha_pede_confirmacao(std::string_view linha, Familia shell = Familia::Indeterminada);
// The bytes that type `texto` into the shell and run every line of it.
std::string bytes_do_comando(std::string_view texto);
// A confirmed paste: every line break as a carriage return, nothing added at the end.
std::string texto_para_shell(std::string_view texto);
// Longer texts are neither sent nor held.
inline constexpr std::size_t LIMITE_DE_ENVIO = 100'000;
// Whether `texto` holds more than `LIMITE_DE_ENVIO` Unicode scalar values.
bool passa_do_limite(std::string_view texto);

// The emulator's colours: the sixteen terminal colours of the mode, then the foreground and the
// background of the application palette, each "#rrggbb".
std::array<std::string, 18> cores_do_terminal(const theme::Palette& palette);

// The settings page's list of shells: what the closed list shows for the preference's text (the
// automatic kind's label for any text not of a shell), and its four entries, the automatic one
// first, a kind missing from `encontrados` marked as not found. Where the Command Prompt's kind
// stands for the user's login shell, `shell_de_login` names that program, and the kind shows as
// it: "bash (shell de login)".
std::string rotulo_do_shell(std::string_view preferencia,
                            std::optional<std::string_view> shell_de_login = std::nullopt);
struct EntradaDeShell {
    std::string_view preferencia;  // what choosing it stores
    std::string rotulo;
    bool selecionada = false;  // the preference's text is exactly its own
};
std::array<EntradaDeShell, 4> entradas_de_shell(
    std::string_view preferencia, std::span<const shells::TipoShell> encontrados,
    std::optional<std::string_view> shell_de_login = std::nullopt);
// The list over `preferencia`; true in the frame a choice changed it.
bool combo_de_shell(gui::Ui& ui, std::string& preferencia,
                    std::span<const shells::TipoShell> encontrados,
                    std::optional<std::string_view> shell_de_login = std::nullopt);
// The help of the shell row: which shells the automatic choice tries on this platform.
std::string ajuda_do_shell(const shells::Regras& regras);

// A code block of a note waiting for the user's confirmation before it reaches the shell.
struct ComandoPendente {
    std::string texto;                  // sanitised, without trailing line feeds
    std::string linguagem;              // the block's language word as the note gave it
    std::optional<std::string> avisos;  // joined with "\n"; none without warnings
};

// The panel's drawn width at `Direita` from its stored `largura`, with `disponivel` the width the
// ribbon and the left panel leave: the centre keeps 260 points, the panel at least 240.
inline float largura_terminal_com(float largura, float disponivel) {
    return std::clamp(largura, 240.0f, std::max(disponivel - 260, 240.0f));
}
// The panel's drawn height at `Embaixo` from its stored `altura`, with `disponivel` the content
// height under the title bar: the note keeps 200 points, the panel at least 120.
inline float altura_embaixo(float altura, float disponivel) {
    return std::clamp(altura, 120.0f, std::max(std::max(disponivel, 0.0f) - 200, 120.0f));
}

inline constexpr float LARGURA_INICIAL = 360;
inline constexpr float ALTURA_INICIAL = 240;

struct Terminal {
    std::optional<terminal::Sessao> sessao;  // none before a start, after an end
    std::optional<std::string> colagem;      // a sanitised paste held for confirmation
    bool colagem_alterada = false;           // sanitising changed the held paste
    std::vector<gui::Event> eventos;         // keys captured for the terminal in this frame
    std::optional<std::vector<shells::TipoShell>> shells_encontrados;  // once per process
    // The program the Command Prompt's kind stands for here, found with them ("bash").
    std::optional<std::string> shell_de_login;
    std::optional<ComandoPendente> comando;
    std::optional<gui::Rect> area;  // where the terminal was drawn last
    // The area's width and height and the cell's, as last passed to the session.
    std::optional<std::array<float, 4>> tamanho_enviado;
    float largura = LARGURA_INICIAL;  // in the right panel
    float altura = ALTURA_INICIAL;    // below the centre pane
    // The right panel's open flag and view before the terminal took it over.
    std::optional<std::pair<bool, app::RightPanel>> painel_salvo;
    bool visivel = false;
    PosicaoTerminal posicao = PosicaoTerminal::Direita;
    bool focado = false;            // the terminal has the keyboard
    bool pedir_foco = false;        // give it the keyboard when it is next drawn
    bool iniciar_pendente = false;  // start a session next frame when shown without one
    bool usado = false;             // the user has sent anything to the session's shell
};

namespace acoes {
struct Abrir {
    bool operator==(const Abrir&) const = default;
};
struct Reiniciar {
    bool operator==(const Reiniciar&) const = default;
};
struct Encerrar {
    bool operator==(const Encerrar&) const = default;
};
struct Esconder {
    bool operator==(const Esconder&) const = default;
};
struct Posicao {
    PosicaoTerminal posicao = PosicaoTerminal::Direita;
    bool operator==(const Posicao&) const = default;
};
struct ColarConfirmar {
    bool operator==(const ColarConfirmar&) const = default;
};
struct ColarCancelar {
    bool operator==(const ColarCancelar&) const = default;
};
struct BlocoConfirmar {
    bool operator==(const BlocoConfirmar&) const = default;
};
struct BlocoCancelar {
    bool operator==(const BlocoCancelar&) const = default;
};
}  // namespace acoes

// One request of the panel's controls, run at the end of the frame.
using AcaoTerminal = std::variant<acoes::Abrir, acoes::Reiniciar, acoes::Encerrar, acoes::Esconder,
                                  acoes::Posicao, acoes::ColarConfirmar, acoes::ColarCancelar,
                                  acoes::BlocoConfirmar, acoes::BlocoCancelar>;

}  // namespace ui_terminal
