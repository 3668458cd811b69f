// Launching Vellumark: how user-supplied paths are judged before anything is opened, the
// command line read into a launch plan, and further windows started as new processes of the
// same executable (every process shows one window).
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/fs.h"
#include "platform/process.h"

namespace launcher {
class Disco;
}

namespace launch {

// ---------------------------------------------------------------------------------------------
// Classification of user-supplied paths
//
// Every path the user gives (command line, launcher, last vault, known vaults, the terminal's
// folder) passes through `classificar` first. Refusals are finished Portuguese messages that
// callers show unchanged. The Windows rules are pure text logic, so they are the same on every
// platform; callers pass the rules of the platform they run on.
// ---------------------------------------------------------------------------------------------

struct Classificado {
    // Absolute and lexically normal. Under the Windows rules: backslashes only, a long form
    // reduced to its plain form.
    std::filesystem::path caminho;
    // Not an ordinary local path (a network path or a long-form one): callers do not probe it.
    bool especial = false;
    bool rede = false;  // a network path: server and share
};

// Never touches the disk except for the current folder, and only for a relative path.
std::expected<Classificado, std::string> classificar(const std::filesystem::path& caminho,
                                                     bool regras_windows,
                                                     const launcher::Disco& disco);

// The printable form of a text for messages: control and invisible formatting characters (and
// NUL) become "\u{XXXX}"; an invalid UTF-8 sequence becomes U+FFFD.
std::string visivel(std::string_view texto);

// The last component's extension is "md" or "markdown", in any ASCII letter case.
bool e_markdown(const std::filesystem::path& caminho);

// The message for a path whose reading failed; `caminho_visivel` has been through `visivel`.
std::string erro_de_leitura(const platform::OsError& erro, std::string_view caminho_visivel);

// ---------------------------------------------------------------------------------------------
// Command line and launch plan
//
// "--abrir-cofre PASTA", "--editar ARQUIVO.md" and bare paths ask for windows; "--vault",
// "--view", "--screenshot" and "--size" are values the application acts on. Reading never
// fails: everything wrong becomes a finished warning, shown as a toast once the window is up.
// ---------------------------------------------------------------------------------------------

// The kind of one path request, as the command line gave it.
enum class Pedido { AbrirCofre, Editar, Automatico };

// One requested window. `Padrao` (the ordinary vault window) carries no path and is never
// stored in a plan; the others carry a classified path.
struct Janela {
    enum class Tipo { Padrao, Cofre, Editor };
    Tipo tipo = Tipo::Padrao;
    std::filesystem::path caminho;

    static Janela padrao() { return {}; }
    static Janela cofre(std::filesystem::path caminho) { return {Tipo::Cofre, std::move(caminho)}; }
    static Janela editor(std::filesystem::path caminho) {
        return {Tipo::Editor, std::move(caminho)};
    }
    bool operator==(const Janela&) const = default;
};

inline constexpr std::size_t MAX_JANELAS = 16;
// A "--size" side beyond this is no window size at all.
inline constexpr float MAIOR_LADO = 32767.0f;

struct Tamanho {
    float largura = 0;
    float altura = 0;
    bool operator==(const Tamanho&) const = default;
};

struct Plano {
    std::vector<Janela> janelas;  // in the arguments' order, no two alike, at most 16
    std::vector<std::string> avisos;
    std::optional<std::filesystem::path> vault;
    std::optional<std::filesystem::path> screenshot;
    std::optional<std::string> view;  // invalid UTF-8 replaced by U+FFFD
    std::optional<Tamanho> size;

    // The window this process opens: the first requested, or the ordinary vault window.
    Janela principal() const;
};

// Reads the arguments after the program path; `disco` answers the file-system questions and
// `regras_windows` chooses the path rules (see `classificar`). The one-argument form is the
// program's: the real disk and the rules of the platform it runs on.
Plano interpretar(std::span<const std::string> argumentos, const launcher::Disco& disco,
                  bool regras_windows);
Plano interpretar(std::span<const std::string> argumentos);

// "1024x800": the sides split at the first lower-case "x", each trimmed and read as a decimal
// number. None when a side does not read, is not finite, is not above 0 or is above 32,767.
std::optional<Tamanho> ler_tamanho(std::string_view texto);

// Starts one process of `executavel` per window, with "--abrir-cofre" or "--editar" and the
// path, without waiting; one warning per window that did not start.
std::vector<std::string> abrir_com(const std::filesystem::path& executavel,
                                   std::span<const Janela> janelas,
                                   const platform::ProcessStarter& iniciar);
std::vector<std::string> abrir_em_novos_processos(const std::filesystem::path& executavel,
                                                  std::span<const Janela> janelas);

// The default process starter: the program with exactly these arguments, never waited for.
platform::Status criar_processo(const std::filesystem::path& programa,
                                const std::vector<std::string>& argumentos);

}  // namespace launch
