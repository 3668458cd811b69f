/*
 * Finds the shells installed on the machine and returns them in the order they should be tried.
 * `candidatos` takes the order from `ordem_de_tentativa` and asks `executavel` for the path of
 * each kind, which is joined from a root in `Raizes` and the names in `Regras`, then checked
 * through a `Sonda`. Platform differences sit in `Regras` and disk access in `Sonda`, so the
 * search can run with another platform's rules or another probe. The remaining functions turn a
 * found shell into its arguments, its display name and the notice shown when the preferred one was
 * not used.
 */
#include "shells.h"

#include <pwd.h>
#include <unistd.h>

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <utility>

#include "platform/fs.h"
#include "platform/unicode.h"

namespace shells {

namespace fs = std::filesystem;

// `pasta_pwsh` is joined to the programs root, `windows_powershell` and `prompt` to the system
// root, so these stay relative. "/D" makes cmd.exe skip the AutoRun commands from the registry.
Regras Regras::para_windows() {
    return {
        .caminhos_windows = true,
        .variavel_programas = "ProgramFiles",
        .programas_padrao = "C:\\Program Files",
        .variavel_sistema = "SystemRoot",
        .sistema_padrao = "C:\\Windows",
        .pasta_pwsh = "PowerShell",
        .executavel_pwsh = "pwsh.exe",
        .windows_powershell = "System32\\WindowsPowerShell\\v1.0\\powershell.exe",
        .prompt = "System32\\cmd.exe",
        .argumentos_prompt = {"/D"},
        .variavel_usuario = "USERPROFILE",
        .prompt_na_pasta_do_usuario = true,
        .procurados_ou = "PowerShell 7, Windows PowerShell ou Prompt de Comando",
        .procurados_e = "PowerShell 7, Windows PowerShell e Prompt de Comando",
    };
}

// PowerShell 7 installs in numbered folders under "/opt/microsoft/powershell" here too; there is
// no Windows PowerShell, and the user's own shell stands in for the Command Prompt.
Regras Regras::para_linux() {
    // No environment variable is named for either root, so `do_sistema` uses the fixed defaults.
    // The system root "/" already ends in a separator, and `juntar` turns it and "bin/sh" into
    // "/bin/sh".
    return {
        .programas_padrao = "/opt/microsoft",
        .sistema_padrao = "/",
        .pasta_pwsh = "powershell",
        .executavel_pwsh = "pwsh",
        .prompt = "bin/sh",
        .prompt_e_shell_de_login = true,
        .variavel_usuario = "HOME",
        .procurados_ou =
            "PowerShell 7 (pwsh, em /opt/microsoft/powershell) ou o shell de login "
            "(na falta dele, /bin/sh)",
        .procurados_e = "PowerShell 7 (pwsh), o shell de login e /bin/sh",
    };
}

const Regras& Regras::da_plataforma() {
    // Built at the first call and kept until the program ends, so callers may hold the reference.
    static const Regras regras = para_linux();
    return regras;
}

std::vector<std::string> argumentos(TipoShell tipo, const Regras& regras) {
    if (tipo == TipoShell::PromptDeComando) {
        return {regras.argumentos_prompt.begin(), regras.argumentos_prompt.end()};
    }
    // Keeps PowerShell from printing its banner at startup.
    return {"-NoLogo"};
}

namespace {

bool separador(char c, const Regras& regras) {
    // Without Windows paths a backslash is an ordinary character of a file name.
    return c == '/' || (regras.caminhos_windows && c == '\\');
}

// "C:" alone names the drive's current folder, so a name joined to it takes no separator.
bool so_unidade(std::string_view texto) {
    return texto.size() == 2 && texto[1] == ':' &&
           ((texto[0] >= 'A' && texto[0] <= 'Z') || (texto[0] >= 'a' && texto[0] <= 'z'));
}

}  // namespace

// Joins as text, because `fs::path`'s own operator follows the host's separator and not `regras`.
// With Windows rules "C:\Program Files" and "PowerShell" get a backslash between them, while "C:"
// and "x" give "C:x". An empty base returns the name alone.
fs::path juntar(const fs::path& base, std::string_view nome, const Regras& regras) {
    const std::string& texto = base.native();
    if (texto.empty() || separador(texto.back(), regras) ||
        (regras.caminhos_windows && so_unidade(texto))) {
        return fs::path(texto + std::string(nome));
    }
    return fs::path(fmt::format("{}{}{}", texto, regras.caminhos_windows ? '\\' : '/', nome));
}

// A variable that is set but empty returns an empty string, distinct from one that is not set.
std::optional<std::string> variavel_do_processo(const char* nome) {
    const char* valor = std::getenv(nome);
    if (valor == nullptr) return std::nullopt;
    return std::string(valor);
}

// A folder that cannot be read gives no value, while an empty one gives an empty list.
std::optional<std::vector<std::string>> SondaReal::listar(const fs::path& pasta) const {
    auto entradas = platform::list_dir(pasta);
    if (!entradas) return std::nullopt;
    std::vector<std::string> nomes;
    nomes.reserve(entradas->size());
    for (auto& entrada : *entradas) nomes.push_back(std::move(entrada.name));
    return nomes;
}

bool SondaReal::arquivo_regular(const fs::path& caminho) const {
    // Follows links, so a "/bin/sh" that is a link to another shell's file passes.
    const auto info = platform::stat(caminho);
    return info && info->type == platform::FileType::File;
}

std::optional<fs::path> SondaReal::shell_de_login() const {
    const long sugerido = sysconf(_SC_GETPW_R_SIZE_MAX);
    // `sysconf` returns -1 when it has no suggestion, hence the fallback size.
    std::vector<char> espaco(sugerido > 0 ? static_cast<std::size_t>(sugerido) : 1024);
    passwd registro{};
    passwd* achado = nullptr;
    int erro = 0;
    // ERANGE means the record did not fit, so the buffer doubles (1024, 2048, 4096) and the lookup
    // is repeated. Other errors leave the loop.
    while ((erro = getpwuid_r(getuid(), &registro, espaco.data(), espaco.size(), &achado)) ==
           ERANGE) {
        espaco.resize(espaco.size() * 2);
    }
    // A user without an entry is reported as success with a null `achado`, so both have to be
    // tested.
    if (erro != 0 || achado == nullptr || achado->pw_shell == nullptr) return std::nullopt;
    // `pw_shell` points into `espaco`, so the text is copied into a path before that buffer goes
    // away. An empty entry is not absolute and is turned away below.
    const fs::path shell(achado->pw_shell);
    // A relative entry would be found from whatever folder the program runs in.
    if (!shell.is_absolute()) return std::nullopt;
    return shell;
}

Raizes Raizes::do_sistema() {
    return do_sistema(Regras::da_plataforma(), variavel_do_processo);
}

Raizes Raizes::do_sistema(const Regras& regras, const LeitorDeVariavel& variavel) {
    // The default applies when the rules name no variable or the variable is not set; one set to
    // an empty value is taken as it is. The name is copied into a string because the reader needs
    // a terminated one.
    const auto ler = [&](std::optional<std::string_view> nome, std::string_view padrao) {
        std::optional<std::string> valor;
        if (nome) valor = variavel(std::string(*nome).c_str());
        return fs::path(valor ? *valor : std::string(padrao));
    };
    return {
        .programas = ler(regras.variavel_programas, regras.programas_padrao),
        .sistema = ler(regras.variavel_sistema, regras.sistema_padrao),
    };
}

// The preferred kind moves to the front and is skipped in the fixed order, so none appears twice.
// Preferring `PromptDeComando` gives it first, then `PowerShell7` and `WindowsPowerShell`.
// `Automatico` leaves the fixed order and is not itself in the result.
std::vector<TipoShell> ordem_de_tentativa(TipoShell preferido) {
    constexpr std::array FIXA{TipoShell::PowerShell7, TipoShell::WindowsPowerShell,
                              TipoShell::PromptDeComando};
    std::vector<TipoShell> ordem;
    if (preferido != TipoShell::Automatico) ordem.push_back(preferido);
    for (const TipoShell tipo : FIXA) {
        if (tipo != preferido) ordem.push_back(tipo);
    }
    return ordem;
}

namespace {

// An unsigned 32-bit decimal number: ASCII digits with at most one leading plus sign.
std::optional<std::uint32_t> numero_da_pasta(std::string_view nome) {
    // `from_chars` does not accept a plus sign, so it is taken off first. "+7" gives 7, while
    // "++7" and "7-preview" fail the digit test.
    if (nome.starts_with('+')) nome.remove_prefix(1);
    if (nome.empty() || !std::ranges::all_of(nome, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint32_t numero = 0;
    const auto [fim, erro] = std::from_chars(nome.data(), nome.data() + nome.size(), numero);
    // A number past 32 bits, such as 4294967296, is an error here and the folder is ignored.
    if (erro != std::errc() || fim != nome.data() + nome.size()) return std::nullopt;
    return numero;
}

// Passes the path through if it is a regular file, so callers can chain a lookup and its check.
std::optional<fs::path> existente(fs::path caminho, const Sonda& sonda) {
    if (!sonda.arquivo_regular(caminho)) return std::nullopt;
    return caminho;
}

std::optional<fs::path> prompt(const Raizes& raizes, const Regras& regras, const Sonda& sonda) {
    if (regras.prompt_e_shell_de_login) {
        // A login shell that is unknown or whose file is missing falls through to the fixed
        // `prompt` path under the system root.
        if (auto login = sonda.shell_de_login()) {
            if (auto achado = existente(*login, sonda)) return achado;
        }
    }
    return existente(juntar(raizes.sistema, regras.prompt, regras), sonda);
}

std::optional<fs::path> executavel(TipoShell tipo, const Raizes& raizes, const Regras& regras,
                                   const Sonda& sonda) {
    switch (tipo) {
        case TipoShell::PowerShell7:
            if (auto pwsh = pwsh_mais_recente(raizes, regras, sonda)) {
                return existente(*pwsh, sonda);
            }
            return std::nullopt;
        case TipoShell::WindowsPowerShell:
            // Rules without this path make the kind unavailable, and `candidatos` goes on to the
            // next.
            if (!regras.windows_powershell) return std::nullopt;
            return existente(juntar(raizes.sistema, *regras.windows_powershell, regras), sonda);
        case TipoShell::PromptDeComando:
            return prompt(raizes, regras, sonda);
        // Stands for a choice among shells and not for a program, so it has no path.
        case TipoShell::Automatico:
            break;
    }
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> pwsh_mais_recente(const Raizes& raizes) {
    return pwsh_mais_recente(raizes, Regras::da_plataforma(), SondaReal());
}

std::optional<fs::path> pwsh_mais_recente(const Raizes& raizes, const Regras& regras,
                                          const Sonda& sonda) {
    const fs::path pasta = juntar(raizes.programas, regras.pasta_pwsh, regras);
    const auto nomes = sonda.listar(pasta);
    if (!nomes) return std::nullopt;
    // Folder numbers are compared as integers, so "10" beats "9", which a text comparison would
    // reverse.
    std::optional<std::pair<std::uint32_t, fs::path>> melhor;
    for (const std::string& nome : *nomes) {
        if (!platform::unicode::is_valid_utf8(nome)) continue;
        const auto numero = numero_da_pasta(nome);
        if (!numero) continue;
        fs::path candidato = juntar(juntar(pasta, nome, regras), regras.executavel_pwsh, regras);
        // Checked before comparing, so a higher-numbered folder without the executable cannot hide
        // a lower one that has it: an empty "8" beside a complete "7" gives 7.
        if (!sonda.arquivo_regular(candidato)) continue;
        // Among equal numbers the one listed last wins.
        if (!melhor || *numero >= melhor->first) melhor.emplace(*numero, std::move(candidato));
    }
    if (!melhor) return std::nullopt;
    return std::move(melhor->second);
}

std::vector<Shell> candidatos(TipoShell preferido, const Raizes& raizes) {
    return candidatos(preferido, raizes, Regras::da_plataforma(), SondaReal());
}

// Kinds that are not found are left out, so the first result may differ from `preferido`, and the
// list is empty when no shell exists. `aviso_de_troca` tells the user about the first case.
std::vector<Shell> candidatos(TipoShell preferido, const Raizes& raizes, const Regras& regras,
                              const Sonda& sonda) {
    std::vector<Shell> achados;
    for (const TipoShell tipo : ordem_de_tentativa(preferido)) {
        if (auto caminho = executavel(tipo, raizes, regras, sonda)) {
            achados.push_back({.caminho = std::move(*caminho), .tipo = tipo});
        }
    }
    return achados;
}

// `nome` and `nome_do_tipo` both decide through this, which keeps the label of the kind and the
// name of the shell in step.
bool e_substituto(TipoShell tipo, const Regras& regras) {
    return tipo == TipoShell::PromptDeComando && regras.prompt_e_shell_de_login;
}

std::string nome(const Shell& shell, const Regras& regras) {
    if (!e_substituto(shell.tipo, regras)) return std::string(rotulo(shell.tipo));
    std::string programa = shell.caminho.filename().string();
    return programa.empty() ? shell.caminho.string() : programa;
}

std::string_view nome_do_tipo(TipoShell tipo, const Regras& regras) {
    return e_substituto(tipo, regras) ? "shell de login" : rotulo(tipo);
}

std::optional<std::string> aviso_de_troca(TipoShell preferido, const Shell& usado,
                                          const Regras& regras) {
    // Kinds are compared, not paths: when the login shell was preferred and "/bin/sh" took its
    // place, the kind is the same and no notice is given. `Automatico` asked for nothing in
    // particular, so it gets none either.
    if (preferido == TipoShell::Automatico || preferido == usado.tipo) return std::nullopt;
    const std::string_view preferido_nome = nome_do_tipo(preferido, regras);
    // "shell de login" opens the sentence with a capital, as the labels do.
    const std::string inicio = preferido_nome == "shell de login" ? std::string("Shell de login")
                                                                  : std::string(preferido_nome);
    return fmt::format("{} indisponível; o terminal usou {}.", inicio, nome(usado, regras));
}

}  // namespace shells
