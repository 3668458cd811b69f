// The shells the terminal can run, as the user chooses them in the terminal's settings.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shells {

// The automatic kind is a choice, never a shell that runs.
enum class TipoShell : std::uint8_t { Automatico, PowerShell7, WindowsPowerShell, PromptDeComando };

inline constexpr std::array<std::string_view, 4> ROTULOS{"Automático", "PowerShell 7",
                                                         "Windows PowerShell", "Prompt de Comando"};

// The name shown to the user.
constexpr std::string_view rotulo(TipoShell tipo) {
    return ROTULOS[static_cast<std::size_t>(tipo)];
}

inline constexpr std::array<std::string_view, 4> TEXTOS_DA_PREFERENCIA{"automatico", "powershell7",
                                                                       "windows_powershell", "cmd"};

// The text the preference "terminal_shell" stores for a kind.
constexpr std::string_view texto_da_preferencia(TipoShell tipo) {
    return TEXTOS_DA_PREFERENCIA[static_cast<std::size_t>(tipo)];
}
// The whole text compared exactly: any other text, the empty one too, is the automatic kind.
constexpr TipoShell tipo_da_preferencia(std::string_view texto) {
    for (std::size_t i = 1; i < TEXTOS_DA_PREFERENCIA.size(); ++i) {
        if (TEXTOS_DA_PREFERENCIA[i] == texto) return static_cast<TipoShell>(i);
    }
    return TipoShell::Automatico;
}

// What discovery and a start do differently on each platform: where each kind lives, how its
// paths are joined and how it runs. The program uses the rules of the platform it runs on; the
// other set is pure logic, tested like the first.
struct Regras {
    bool caminhos_windows = false;  // paths joined with "\\" and judged by the Windows rules
    // The variable naming `Raizes::programas` (none: always the default) and its default.
    std::optional<std::string_view> variavel_programas;
    std::string_view programas_padrao;
    std::optional<std::string_view> variavel_sistema;  // likewise for `Raizes::sistema`
    std::string_view sistema_padrao;
    // PowerShell 7 lives in a numbered folder under `programas` joined with `pasta_pwsh`.
    std::string_view pasta_pwsh;
    std::string_view executavel_pwsh;
    // Under `sistema`; none where Windows PowerShell cannot exist.
    std::optional<std::string_view> windows_powershell;
    std::string_view prompt;  // under `sistema`
    // The Command Prompt's stand-in is the user's login shell, `prompt` only failing that.
    bool prompt_e_shell_de_login = false;
    std::vector<std::string_view> argumentos_prompt;
    // The user's folder, where a start goes when the vault folder cannot be used.
    std::string_view variavel_usuario;
    // The Command Prompt cannot start in a network folder, so it always starts in the user's.
    bool prompt_na_pasta_do_usuario = false;
    // The shells a start looks for, as the settings' help lists them ("…, … ou …") and as the
    // message for a computer without any names them ("…, … e …").
    std::string_view procurados_ou;
    std::string_view procurados_e;

    static Regras para_windows();
    static Regras para_linux();
    static const Regras& da_plataforma();
};

// The arguments a kind of shell is started with.
std::vector<std::string> argumentos(TipoShell tipo, const Regras& regras);
// `base` and `nome` with one separator between them, as the rules join paths.
std::filesystem::path juntar(const std::filesystem::path& base, std::string_view nome,
                             const Regras& regras);

// A variable of the process environment; none when it is not set.
using LeitorDeVariavel = std::function<std::optional<std::string>(const char* nome)>;
std::optional<std::string> variavel_do_processo(const char* nome);

// The file-system questions discovery asks; tests answer from a script.
class Sonda {
public:
    virtual ~Sonda() = default;
    // The names of a folder's entries as the listing delivers them, leaving out the entries
    // that could not be read; none when the folder cannot be listed.
    virtual std::optional<std::vector<std::string>> listar(
        const std::filesystem::path& pasta) const = 0;
    // The path names an existing regular file, links followed.
    virtual bool arquivo_regular(const std::filesystem::path& caminho) const = 0;
    // The current user's shell in the password database; none when there is none.
    virtual std::optional<std::filesystem::path> shell_de_login() const = 0;
};

class SondaReal final : public Sonda {
public:
    std::optional<std::vector<std::string>> listar(
        const std::filesystem::path& pasta) const override;
    bool arquivo_regular(const std::filesystem::path& caminho) const override;
    std::optional<std::filesystem::path> shell_de_login() const override;
};

// The two system folders under which shells are looked for.
struct Raizes {
    std::filesystem::path programas;
    std::filesystem::path sistema;
    // The folders of the platform this runs on.
    static Raizes do_sistema();
    // Only an absent variable takes the default: a variable set but empty gives the empty path.
    static Raizes do_sistema(const Regras& regras, const LeitorDeVariavel& variavel);
};

// One shell found on this computer; never of the automatic kind.
struct Shell {
    std::filesystem::path caminho;
    TipoShell tipo = TipoShell::PromptDeComando;
    bool operator==(const Shell&) const = default;
};

// The kinds in the order a start tries them: the preferred one first.
std::vector<TipoShell> ordem_de_tentativa(TipoShell preferido);
// The newest PowerShell 7 executable under `raizes.programas`; none when there is none.
std::optional<std::filesystem::path> pwsh_mais_recente(const Raizes& raizes);
std::optional<std::filesystem::path> pwsh_mais_recente(const Raizes& raizes, const Regras& regras,
                                                       const Sonda& sonda);
// The shells that exist, in trial order, each kind at most once.
std::vector<Shell> candidatos(TipoShell preferido, const Raizes& raizes);
std::vector<Shell> candidatos(TipoShell preferido, const Raizes& raizes, const Regras& regras,
                              const Sonda& sonda);
// Where a kind stands for another program on this platform (the Command Prompt's kind for the
// user's login shell).
bool e_substituto(TipoShell tipo, const Regras& regras);
// The name the user reads for a shell found: the program's own for a stand-in ("bash", the last
// part of its path), the kind's label otherwise.
std::string nome(const Shell& shell, const Regras& regras);
// The name of a kind that may be missing: the stand-in's as "shell de login".
std::string_view nome_do_tipo(TipoShell tipo, const Regras& regras);
// Said when the preferred shell was not the one that started; none otherwise.
std::optional<std::string> aviso_de_troca(TipoShell preferido, const Shell& usado,
                                          const Regras& regras);

}  // namespace shells
