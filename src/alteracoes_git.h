// The note's text in the last commit, fetched from git without letting git run anything the
// repository names: the checks of the vault path, the git program, the repository folder and its
// configuration come first, then three read-only git commands, each a child process with an
// explicit argument list, a cleaned environment, closed standard input and error, and a deadline
// shared by the three. Everything here blocks: it runs on the baseline service's worker thread,
// never on the UI thread.
//
// Index:
//   [SECTION] Settings      the timings, clock and environment a query reads
//   [SECTION] Runner        one git run: `executar`, its reader thread, `LEITORES_VIVOS`
//   [SECTION] Commands      the three commands and the reading of their outputs
//   [SECTION] Finding git   `localizar_git` and its platform rules
//   [SECTION] Checks        `entrada`, `repositorio`, `verificar_config`
//   [SECTION] Query         `consultar`
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "alteracoes.h"
#include "platform/channel.h"
#include "platform/descriptor.h"
#include "platform/fs.h"
#include "platform/process.h"

namespace alteracoes {

inline Motivo falha(std::string texto) {
    return Motivo{.tipo = Motivo::Tipo::Falha, .texto = std::move(texto)};
}
inline Motivo motivo(Motivo::Tipo tipo) {
    return Motivo{.tipo = tipo, .texto = {}};
}

// [SECTION] Settings

using Instante = std::chrono::steady_clock::time_point;
using Relogio = std::function<Instante()>;

// What a query reads besides its arguments. The defaults are the program's; tests shorten the
// waits and bring their own "PATH" and environment instead of changing the process's.
struct Ajustes {
    std::chrono::milliseconds intervalo{5};         // between two looks at a running git
    std::chrono::milliseconds espera_saida{2'000};  // for the output once git has ended
    std::chrono::milliseconds prazo{10'000};        // for the three runs of a query together
    Relogio relogio = [] { return std::chrono::steady_clock::now(); };
    std::optional<std::string> path;    // the variable "PATH"; none when it is not set
    std::vector<std::string> ambiente;  // the program's environment, "NAME=value" each

    // The defaults with "PATH" and the environment as the process has them now.
    static Ajustes do_processo();
};

// [SECTION] Runner

// What one git run gave: its standard output, its exit code (none when a signal ended it), and
// whether more than the limit arrived (the bytes are then dropped).
struct SaidaGit {
    std::string bytes;
    std::optional<int> codigo;
    bool excedeu = false;
    bool operator==(const SaidaGit&) const = default;
};

// The reader thread's one message to its run.
struct Leitura {
    std::string bytes;     // at most the limit + 1
    bool excedeu = false;  // more than the limit arrived
    bool ok = false;       // the read ended without an error
};

// Reader threads alive in the process. A git that leaves its output open in a process of its own
// keeps its reader blocked; at most `MAX_LEITORES` may be, then queries are refused.
inline std::atomic<std::size_t> LEITORES_VIVOS{0};
inline constexpr std::size_t MAX_LEITORES = 8;

// One unit of `LEITORES_VIVOS`, held by a reader from its admission until it ends, and given
// back however that happens (also when its thread never starts).
class VagaDeLeitor {
public:
    // None when `MAX_LEITORES` are alive already.
    static std::optional<VagaDeLeitor> admitir();
    VagaDeLeitor(VagaDeLeitor&& other) noexcept : ocupada_(std::exchange(other.ocupada_, false)) {}
    VagaDeLeitor& operator=(VagaDeLeitor&&) = delete;
    ~VagaDeLeitor();

private:
    VagaDeLeitor() = default;
    bool ocupada_ = true;
};

// The environment of every git run: the program's without any variable whose name begins with
// "GIT_" in any letter case, then the variables that keep git from taking locks, replacing
// objects, fetching, prompting and tracing.
std::vector<std::string> ambiente_do_git(const std::vector<std::string>& do_programa);

// Runs git once: `git` with `argumentos` in `pasta`, its output read up to `limite` bytes until
// `prazo`. Every way out but git's own end kills git's whole process group first.
std::expected<SaidaGit, Motivo> executar(const std::filesystem::path& git,
                                         const std::filesystem::path& pasta,
                                         const std::vector<std::string>& argumentos, Instante prazo,
                                         std::size_t limite, const Ajustes& ajustes);
// Kills the child and reaps it; errors of either step mean it had ended already.
void encerrar(platform::Child& filho);
// The body of the reader thread "git-leitura": reads `saida` to its end, but at most `limite` + 1
// bytes, sends what it read (a send that finds nobody is ignored) and gives back its unit.
void leitor(platform::Descriptor saida, std::size_t limite, platform::Sender<Leitura> canal,
            VagaDeLeitor vaga);

// [SECTION] Commands

inline constexpr std::size_t LIMITE_ID = 65'536;
inline constexpr std::size_t LIMITE_CONTEUDO = 4'194'304;

// The eight arguments before every command: the repository named, the file-system monitor and
// every transport off, no pager, paths taken literally.
std::vector<std::string> base_git(const std::filesystem::path& pasta_git);
std::vector<std::string> comando(const std::vector<std::string>& base,
                                 const std::vector<std::string>& proprios);
// An object id: exactly 40 or 64 hexadecimal digits of either case.
bool sha_valido(std::string_view texto);

// What each command's output means, on its own.
std::expected<std::string, Motivo> id_do_head(const SaidaGit& saida);
std::expected<std::string, Motivo> id_da_entrada(const SaidaGit& saida, std::string_view rel);
std::expected<std::string, Motivo> texto_do_blob(SaidaGit saida);

// Where and how the three commands run.
struct Execucao {
    std::filesystem::path git;
    std::filesystem::path pasta;
    std::vector<std::string> base;
    Instante prazo;
    const Ajustes& ajustes;
};
std::expected<std::string, Motivo> commit_head(const Execucao& execucao);
std::expected<std::string, Motivo> entrada_no_commit(const Execucao& execucao,
                                                     std::string_view commit, std::string_view rel);
std::expected<std::string, Motivo> conteudo_do_blob(const Execucao& execucao,
                                                    std::string_view blob);

// [SECTION] Finding git

// How paths and "PATH" are read on each platform. The program uses its own platform's rules; the
// other set is pure logic, tested like the first.
struct RegrasGit {
    char separador = ':';           // between the entries of "PATH"
    bool aspas = false;             // double quotes keep separators inside an entry, and go
    bool caminhos_windows = false;  // "\\" and "/" separate; a drive or share is the root
    std::string_view programa;      // the file name looked for in each entry
    std::vector<std::string_view> extensoes_recusadas;  // a program that is a script
    bool pasta_cmd = false;  // an installation's "cmd" folder leads to its real program

    static RegrasGit para_windows();
    static RegrasGit para_linux();
    static const RegrasGit& da_plataforma();
};

// The file-system questions the search asks; tests answer from a table.
class SondaGit {
public:
    virtual ~SondaGit() = default;
    // The path with every link resolved; none when it cannot be (it does not exist).
    virtual std::optional<std::string> canonico(const std::string& caminho) const = 0;
    // A regular file this user may run.
    virtual bool executavel(const std::string& caminho) const = 0;
};
class SondaGitReal final : public SondaGit {
public:
    std::optional<std::string> canonico(const std::string& caminho) const override;
    bool executavel(const std::string& caminho) const override;
};

// The first git on `path` that lies outside the vault `raiz`; none without one.
std::optional<std::string> localizar_git(const std::string& raiz,
                                         const std::optional<std::string>& path,
                                         const RegrasGit& regras, const SondaGit& sonda);

// [SECTION] Checks

// What a look at one entry of the repository found, links never followed.
struct Ausente {};
using Achado = std::variant<platform::FileInfo, Ausente, std::string>;  // std::string: why not
enum class Esperado { Arquivo, Pasta };
Achado entrada(const std::filesystem::path& caminho, Esperado esperado);

// The ".git" folder at the canonical root is a whole, ordinary repository whose configuration
// runs nothing; none when it is, else why not.
std::optional<Motivo> repositorio(const std::filesystem::path& raiz_canonica);
// The configuration file holds no section or key that is refused for safety; none when it
// does not, else the message.
std::optional<std::string> verificar_config(const std::filesystem::path& config);
// The same for the file's text, read whole, UTF-8 and without its byte-order mark.
std::optional<std::string> verificar_texto_da_config(std::string_view texto);

// [SECTION] Query

// What the checks give git: the program found and the canonical root, the folder of every run.
struct Verificado {
    std::filesystem::path git;
    std::filesystem::path raiz_canonica;
};
// Every check before git may run, in order; the first that fails gives the answer.
std::expected<Verificado, Motivo> verificar(const std::filesystem::path& raiz, std::string_view rel,
                                            const std::optional<std::string>& path);

// The note's text in the last commit of the repository at the vault root, or why there is none.
Referencia consultar(const std::filesystem::path& raiz, std::string_view rel,
                     const Ajustes& ajustes);
Referencia consultar(const std::filesystem::path& raiz, std::string_view rel);

}  // namespace alteracoes
