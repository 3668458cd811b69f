// What is checked before git may run, and the query that runs it.
//
// Index:
//   [SECTION] Finding git
//   [SECTION] Entries of the repository
//   [SECTION] The repository folder
//   [SECTION] The configuration
//   [SECTION] Query
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "alteracoes_git.h"
#include "platform/ascii.h"
#include "platform/error_text.h"
#include "platform/unicode.h"
#include "vault_paths.h"
#include "vault_root.h"

namespace alteracoes {

namespace fs = std::filesystem;

// [SECTION] Finding git

RegrasGit RegrasGit::para_windows() {
    // The string views point at literals, so a copy of the rules stays valid for the life of the
    // process. Looking for "git.exe" already skips a plain "git.cmd"; the refused extensions
    // matter once a link named "git.exe" has been resolved to the script behind it.
    return {.separador = ';',
            .aspas = true,
            .caminhos_windows = true,
            .programa = "git.exe",
            .extensoes_recusadas = {"cmd", "bat"},
            .pasta_cmd = true};
}

RegrasGit RegrasGit::para_linux() {
    // With no refused extensions the search in `localizar_git` passes every name, and with
    // `pasta_cmd` off it takes the resolved candidate as it is.
    return {.separador = ':',
            .aspas = false,
            .caminhos_windows = false,
            .programa = "git",
            .extensoes_recusadas = {},
            .pasta_cmd = false};
}

// Built on the first call and kept until the process ends, so callers may hold the reference.
// Initialisation of a local static is thread-safe, which lets a worker thread be the first to ask.
const RegrasGit& RegrasGit::da_plataforma() {
#ifdef _WIN32
    static const RegrasGit regras = para_windows();
#else
    static const RegrasGit regras = para_linux();
#endif
    return regras;
}

std::optional<std::string> SondaGitReal::canonico(const std::string& caminho) const {
    auto resolvido = platform::canonical(caminho);
    // A path that does not exist and one that cannot be resolved look the same from here: the
    // search skips a candidate in both cases, and gives up when it is the vault root.
    if (!resolvido) return std::nullopt;
    return resolvido->string();
}

bool SondaGitReal::executavel(const std::string& caminho) const {
    auto info = platform::stat(caminho);
    // The type is tested first because `access` with X_OK also succeeds on a folder that may be
    // entered, and a folder named "git" in "PATH" must not pass for the program.
    return info && info->type == platform::FileType::File && ::access(caminho.c_str(), X_OK) == 0;
}

namespace {

bool separa(char c, const RegrasGit& regras) {
    return c == '/' || (regras.caminhos_windows && c == '\\');
}

// The entries of "PATH" in order, empty ones included.
std::vector<std::string> entradas_do_path(std::string_view path, const RegrasGit& regras) {
    // Starts with one empty entry that the characters are appended to, so `back()` is valid from
    // the first character on. With ':' as separator, "/a::/b" gives "/a", "" and "/b", and an
    // empty text gives one empty entry.
    std::vector<std::string> entradas(1);
    bool entre_aspas = false;
    for (const char c : path) {
        if (regras.aspas && c == '"') {
            // The quote itself is dropped and may stand anywhere in an entry: `"C:\a;b";C:\c`
            // gives `C:\a;b` and `C:\c`. A quote that is never closed keeps the rest of the text
            // in one entry.
            entre_aspas = !entre_aspas;
        } else if (c == regras.separador && !entre_aspas) {
            entradas.emplace_back();
        } else {
            entradas.back() += c;
        }
    }
    return entradas;
}

// A path from a root: "/..." here; on Windows a drive with its root ("C:\...") or a share or
// device ("\\server\share", "\\?\...").
bool absoluto(std::string_view caminho, const RegrasGit& regras) {
    if (!regras.caminhos_windows) return caminho.starts_with('/');
    // The separator after the colon is required: "C:git" is relative to the current folder of
    // drive C, so it does not count as a path from a root.
    const bool unidade = caminho.size() >= 3 && platform::ascii::is_alpha(caminho[0]) &&
                         caminho[1] == ':' && separa(caminho[2], regras);
    const bool compartilhamento =
        caminho.size() >= 2 && separa(caminho[0], regras) && separa(caminho[1], regras);
    return unidade || compartilhamento;
}

// Adds a separator only where `base` does not end in one, so it takes both a "PATH" entry such as
// "/usr/bin" and the result of `pai`, which keeps its trailing separator.
std::string juntar(std::string_view base, std::string_view nome, const RegrasGit& regras) {
    std::string caminho(base);
    if (caminho.empty() || !separa(caminho.back(), regras)) {
        caminho += regras.caminhos_windows ? '\\' : '/';
    }
    caminho += nome;
    return caminho;
}

// The non-empty pieces between separators; "/usr//bin/" gives "usr" and "bin". The root leaves no
// piece of its own, though a drive does ("C:"). The views point into `caminho`, which must outlive
// them.
std::vector<std::string_view> componentes(std::string_view caminho, const RegrasGit& regras) {
    std::vector<std::string_view> achados;
    std::size_t inicio = 0;
    // Runs one step past the last character, so the end of the text closes the last component as a
    // separator would.
    for (std::size_t i = 0; i <= caminho.size(); ++i) {
        if (i == caminho.size() || separa(caminho[i], regras)) {
            if (i > inicio) achados.push_back(caminho.substr(inicio, i - inicio));
            inicio = i + 1;
        }
    }
    return achados;
}

// Component by component, so that "/cofre-2" is not inside "/cofre".
bool dentro(std::string_view caminho, std::string_view raiz, const RegrasGit& regras) {
    const auto de_caminho = componentes(caminho, regras);
    const auto de_raiz = componentes(raiz, regras);
    // The size test comes first because `std::equal` reads as many components from the path as the
    // root has. A path equal to the root counts as inside, and a root of "/" has no components, so
    // everything is inside it. Both paths must be canonical for the comparison to mean anything.
    return de_caminho.size() >= de_raiz.size() &&
           std::equal(de_raiz.begin(), de_raiz.end(), de_caminho.begin());
}

std::string_view nome_final(std::string_view caminho, const RegrasGit& regras) {
    const auto partes = componentes(caminho, regras);
    return partes.empty() ? std::string_view() : partes.back();
}

// Everything before the last component; none when nothing is left but a root.
std::optional<std::string> pai(std::string_view caminho, const RegrasGit& regras) {
    // The first loop drops trailing separators, the second the last component, and the separator
    // before it stays: "/opt/git/bin/git" gives "/opt/git/bin/". For "/git" only "/" is left,
    // which has no components, so there is no parent; for "C:\git.exe" the drive "C:\" still
    // counts as one.
    std::size_t fim = caminho.size();
    while (fim > 0 && separa(caminho[fim - 1], regras)) --fim;
    while (fim > 0 && !separa(caminho[fim - 1], regras)) --fim;
    if (fim == 0) return std::nullopt;
    const std::string_view resto = caminho.substr(0, fim);
    if (componentes(resto, regras).empty()) return std::nullopt;
    return std::string(resto);
}

// The text after the last "." of the last component, ASCII lower-cased; empty without one, for a
// name whose only "." comes first, and for a name that is not UTF-8.
std::string extensao(std::string_view caminho, const RegrasGit& regras) {
    const std::string_view nome = nome_final(caminho, regras);
    const std::size_t ponto = nome.rfind('.');
    if (ponto == std::string_view::npos || ponto == 0 || !platform::unicode::is_valid_utf8(nome)) {
        return {};
    }
    // Lower-casing lets "git.CMD" match the refused "cmd", since the extensions in `RegrasGit` are
    // written in lower case.
    return platform::ascii::lowered(nome.substr(ponto + 1));
}

// An accepted git: a file this user may run, outside the vault.
bool aceitavel(const std::string& caminho, const std::string& raiz, const RegrasGit& regras,
               const SondaGit& sonda) {
    // `caminho` and `raiz` must both come from `SondaGit::canonico`. An unresolved link outside
    // the vault could lead to a program inside it, and the comparison by components would not
    // notice.
    return sonda.executavel(caminho) && !dentro(caminho, raiz, regras);
}

// An installation's "cmd" folder holds a launcher; the program it launches lies beside it.
std::string programa_real(const std::string& aceito, const std::string& raiz,
                          const RegrasGit& regras, const SondaGit& sonda) {
    // For "C:\Git\cmd\git.exe" the folder is "C:\Git\cmd\" and the installation "C:\Git\", so the
    // candidates are "C:\Git\mingw64\bin\git.exe" and then "C:\Git\bin\git.exe". A git in a folder
    // of any other name is returned unchanged.
    const auto pasta = pai(aceito, regras);
    if (!pasta || platform::ascii::lowered(nome_final(*pasta, regras)) != "cmd") return aceito;
    const auto instalacao = pai(*pasta, regras);
    if (!instalacao) return aceito;
    const std::string_view nome = nome_final(aceito, regras);
    const std::array candidatos{
        juntar(juntar(juntar(*instalacao, "mingw64", regras), "bin", regras), nome, regras),
        juntar(juntar(*instalacao, "bin", regras), nome, regras),
    };
    for (const std::string& candidato : candidatos) {
        // The candidate is a new path, so it is resolved and held to the same rule as the
        // launcher: it may be a link, and it may lead into the vault. When neither candidate
        // passes, the launcher, already accepted, is used.
        const auto canonico = sonda.canonico(candidato);
        if (canonico && aceitavel(*canonico, raiz, regras, sonda)) return *canonico;
    }
    return aceito;
}

// Windows gives canonical paths in the long form "\\?\C:\..."; a drive path goes without it.
std::string sem_prefixo_longo(std::string caminho, const RegrasGit& regras) {
    constexpr std::string_view PREFIXO = "\\\\?\\";
    // The prefix takes indices 0 to 3, so the drive letter is at 4, the colon at 5 and the root at
    // 6; the size test guarantees all seven characters. A share in the long form,
    // "\\?\UNC\server\...", has no colon at 5 and keeps its prefix.
    if (regras.caminhos_windows && platform::unicode::is_valid_utf8(caminho) &&
        caminho.starts_with(PREFIXO) && caminho.size() >= PREFIXO.size() + 3 &&
        platform::ascii::is_alpha(caminho[4]) && caminho[5] == ':' && caminho[6] == '\\') {
        caminho.erase(0, PREFIXO.size());
    }
    return caminho;
}

}  // namespace

std::optional<std::string> localizar_git(const std::string& raiz,
                                         const std::optional<std::string>& path,
                                         const RegrasGit& regras, const SondaGit& sonda) {
    // The root is resolved before any entry is looked at, because each candidate is compared with
    // it in canonical form. Without a canonical root nothing could be shown to lie outside the
    // vault, so no git is found at all.
    const auto raiz_canonica = sonda.canonico(raiz);
    if (!raiz_canonica || !path) return std::nullopt;
    for (const std::string& entrada : entradas_do_path(*path, regras)) {
        // An empty or relative entry would be looked up from the process's current folder, which
        // might be the vault or anything else, so it is passed over.
        if (entrada.empty() || !absoluto(entrada, regras)) continue;
        const auto candidato = sonda.canonico(juntar(entrada, regras.programa, regras));
        if (!candidato) continue;
        // Taken from the resolved path, so it is the file behind a link that is judged. A refused
        // candidate does not end the search: the next entry of "PATH" gets its turn.
        const std::string tipo = extensao(*candidato, regras);
        if (std::ranges::find(regras.extensoes_recusadas, tipo) !=
                regras.extensoes_recusadas.end() ||
            !aceitavel(*candidato, *raiz_canonica, regras, sonda)) {
            continue;
        }
        std::string aceito = regras.pasta_cmd
                                 ? programa_real(*candidato, *raiz_canonica, regras, sonda)
                                 : *candidato;
        // The prefix goes only now, after the last comparison with the vault root. Removed
        // earlier, the git would lose the "?" component that a root in the long form still has,
        // and `dentro` would take a git in the vault for one outside it.
        return sem_prefixo_longo(std::move(aceito), regras);
    }
    return std::nullopt;
}

// [SECTION] Entries of the repository

namespace {

// Only the last component, so a problem with "objects/info" is reported under the name "info".
std::string nome_de(const fs::path& caminho) {
    return platform::unicode::decode_lossy(caminho.filename().native());
}

}  // namespace

// Three outcomes, kept apart because callers differ on the second: the entry's information,
// `Ausente`, or a message. Absence fails in `exigidas`, passes in `opcionais`, and for ".git"
// itself means that there is no repository.
Achado entrada(const fs::path& caminho, Esperado esperado) {
    const std::string nome = nome_de(caminho);
    auto info = platform::lstat(caminho);
    if (!info) {
        if (info.error().kind == platform::ErrorKind::NotFound) return Ausente{};
        return fmt::format("não foi possível ler '{}': {}", nome,
                           platform::error_text(info.error()));
    }
    // Tested before the type, so that a link gets its own message and not the one for an
    // unexpected type.
    if (info->is_link()) return fmt::format("'{}' é link ou junção: não consultado", nome);
    // A pipe, a socket or a device is neither: nothing reads from one.
    const auto tipo =
        esperado == Esperado::Pasta ? platform::FileType::Directory : platform::FileType::File;
    if (info->type != tipo) return fmt::format("'{}' tem tipo inesperado", nome);
    return *info;
}

// [SECTION] The repository folder

namespace {

// One entry to look at, its name relative to the ".git" folder. Both tables below use it; what
// absence means is decided by the function that walks the table.
struct Exigida {
    std::string_view nome;
    Esperado tipo;
};
constexpr std::array<Exigida, 4> EXIGIDAS{{
    {"config", Esperado::Arquivo},
    {"HEAD", Esperado::Arquivo},
    {"objects", Esperado::Pasta},
    {"refs", Esperado::Pasta},
}};
// These may be absent, but when present they must have the right type and not be links. A parent
// comes before anything looked up beneath it: `proibidas` later asks for
// "objects/info/alternates", and `lstat` follows links in every component but the last.
constexpr std::array<Exigida, 5> OPCIONAIS{{
    {"objects/info", Esperado::Pasta},
    {"objects/pack", Esperado::Pasta},
    {"refs/heads", Esperado::Pasta},
    {"refs/tags", Esperado::Pasta},
    {"packed-refs", Esperado::Arquivo},
}};
// Each makes git read objects, references or a worktree from somewhere other than this folder.
constexpr std::array<std::string_view, 6> PROIBIDAS{
    "commondir",
    "config.worktree",
    "worktrees",
    "objects/info/alternates",
    "objects/info/http-alternates",
    "info/grafts",
};

std::optional<Motivo> exigidas(const fs::path& pasta_git) {
    for (const Exigida& exigida : EXIGIDAS) {
        const Achado achado = entrada(pasta_git / exigida.nome, exigida.tipo);
        if (const auto* erro = std::get_if<std::string>(&achado)) return falha(*erro);
        if (std::holds_alternative<Ausente>(achado)) {
            return falha(fmt::format("'{}' ausente: repositório incompleto", exigida.nome));
        }
    }
    return std::nullopt;
}

// Neither an absent entry nor a good one needs an answer, so only the message is looked at.
std::optional<Motivo> opcionais(const fs::path& pasta_git) {
    for (const Exigida& opcional : OPCIONAIS) {
        const Achado achado = entrada(pasta_git / opcional.nome, opcional.tipo);
        if (const auto* erro = std::get_if<std::string>(&achado)) return falha(*erro);
    }
    return std::nullopt;
}

std::optional<Motivo> clone_parcial(const fs::path& pasta_git) {
    const fs::path pack = pasta_git / "objects" / "pack";
    // Only absence ends the check here. Any other trouble goes on to `list_dir`, which refuses a
    // link in the last component and whose errors become the answer, so a folder that cannot be
    // listed is never taken for one without ".promisor" files.
    if (std::holds_alternative<Ausente>(entrada(pack, Esperado::Pasta))) return std::nullopt;
    auto lista = platform::list_dir(pack, platform::LastLink::Refuse);
    if (!lista) {
        return falha(fmt::format("não foi possível listar 'objects/pack': {}",
                                 platform::error_text(lista.error())));
    }
    for (const platform::DirEntry& item : *lista) {
        if (item.name.ends_with(".promisor")) {
            return falha("repositório com clone parcial ('.promisor') não é consultado");
        }
    }
    return std::nullopt;
}

std::optional<Motivo> proibidas(const fs::path& pasta_git) {
    for (const std::string_view nome : PROIBIDAS) {
        // Being there is enough to refuse, whatever the type: an empty "worktrees" folder or a
        // link to nothing counts too, as `lstat` looks at the link itself. Absence must be
        // certain, so any error other than `NotFound` refuses as well.
        auto info = platform::lstat(pasta_git / nome);
        if (info) return falha(fmt::format("repositório com '{}' não é consultado", nome));
        if (info.error().kind != platform::ErrorKind::NotFound) {
            return falha(fmt::format("não foi possível verificar o repositório: {}",
                                     platform::error_text(info.error())));
        }
    }
    return std::nullopt;
}

}  // namespace

// `raiz_canonica` must really be canonical. Given "/home/a/link" that leads to "/dados/cofre", the
// canonical ".git" would have the parent "/dados/cofre", and the comparison below would refuse a
// good repository.
std::optional<Motivo> repositorio(const fs::path& raiz_canonica) {
    const fs::path pasta_git = raiz_canonica / ".git";
    const Achado achado = entrada(pasta_git, Esperado::Pasta);
    // The one outcome here that is not a failure: a vault without ".git" simply has no repository.
    // A ".git" that is a file, as linked worktrees and submodules have, is refused by `entrada`
    // for its type.
    if (std::holds_alternative<Ausente>(achado)) return motivo(Motivo::Tipo::SemRepositorio);
    if (const auto* erro = std::get_if<std::string>(&achado)) return falha(*erro);
    auto canonica = platform::canonical(pasta_git);
    if (!canonica) {
        return falha(fmt::format("'.git': {}", platform::error_text(canonica.error())));
    }
    if (canonica->parent_path() != raiz_canonica) return falha("'.git' aponta para fora do cofre");
    // The order matters: the folders are known to be real ones before `clone_parcial` lists one of
    // them and `proibidas` looks inside them. The configuration, the only file whose content is
    // read, comes last.
    if (auto motivo = exigidas(pasta_git)) return motivo;
    if (auto motivo = opcionais(pasta_git)) return motivo;
    if (auto motivo = clone_parcial(pasta_git)) return motivo;
    if (auto motivo = proibidas(pasta_git)) return motivo;
    if (auto mensagem = verificar_config(pasta_git / "config")) return falha(std::move(*mensagem));
    return std::nullopt;
}

// [SECTION] The configuration

namespace {

// In bytes, 1 MiB. A file of exactly this size passes; one byte more is refused.
constexpr std::size_t LIMITE_CONFIG = 1'048'576;

// Sections whose every line may run a program, pull in another file, rewrite addresses, trace
// or open a transport.
constexpr std::array<std::string_view, 6> SECOES_RECUSADAS{"url",     "trace",     "trace2",
                                                           "include", "includeif", "protocol"};

// One row of the table. A key is refused when the section matches, the key matches and `exceto`
// does not name it; `motivo` is the text shown to the user.
struct Recusa {
    std::string_view secao;                // empty: any section
    std::vector<std::string_view> chaves;  // empty: any key
    std::vector<std::string_view> exceto;
    std::string_view motivo;
};

// Names are written in lower case because `cabecalho` and `chave` lower-case what they read before
// it is compared. Subsections are not part of a row: "program" under gpg covers both [gpg] and
// [gpg "ssh"].
const std::vector<Recusa>& recusas() {
    static const std::vector<Recusa> tabela{
        {"gpg", {"program"}, {}, "programa de assinatura"},
        {"core",
         {"pager", "editor", "askpass", "gitproxy", "worktree", "fsmonitor", "hookspath",
          "commondir", "sshcommand", "alternaterefscommand"},
         {},
         "chave de core que executa comando ou muda o worktree"},
        {"diff", {"command", "textconv", "external"}, {}, "conversor de diff"},
        {"filter", {}, {}, "filtro de conteúdo"},
        {"credential", {"helper"}, {}, "auxiliar de credencial"},
        {"extensions",
         {},
         {"objectformat", "compatobjectformat"},
         "extensão do repositório não lida"},
        {"", {"promisor", "partialclone"}, {}, "clone parcial"},
    };
    return tabela;
}

bool contem(const std::vector<std::string_view>& lista, std::string_view item) {
    return std::ranges::find(lista, item) != lista.end();
}

// The first matching row gives the reason, so the order of the rows changes the message but not
// whether a key is refused. "promisor" in [remote "origin"] matches only the last row;
// "objectformat" in [extensions] matches its row, is excepted there, matches no later one and is
// accepted.
std::optional<std::string_view> recusa(std::string_view secao, std::string_view chave) {
    for (const Recusa& linha : recusas()) {
        if (!linha.secao.empty() && linha.secao != secao) continue;
        if (!linha.chaves.empty() && !contem(linha.chaves, chave)) continue;
        if (contem(linha.exceto, chave)) continue;
        return linha.motivo;
    }
    return std::nullopt;
}

bool nome_valido(std::string_view nome) {
    return !nome.empty() && std::ranges::all_of(nome, [](char c) {
        return platform::ascii::is_alnum(c) || c == '-';
    });
}

// Where the first white-space character or double quote begins; the end without one.
std::size_t fim_do_nome(std::string_view texto) {
    // Steps by whole characters, so that white space outside ASCII is recognised too.
    // `verificar_config` has refused invalid UTF-8 before this runs. For `remote "origin"` the
    // result is 6.
    for (std::size_t i = 0; i < texto.size();) {
        const auto c = platform::unicode::decode_at(texto, i);
        if (c.value == '"' || platform::unicode::is_white_space(c.value)) return i;
        i += static_cast<std::size_t>(c.length);
    }
    return texto.size();
}

// The lower-cased name of the section a header opens, or why it is refused.
std::expected<std::string, std::string> cabecalho(std::string_view linha) {
    // The first ']' closes the header even inside quotes, so `[remote "a]b"]` is refused for the
    // text that follows it. Such a name is legal to git; here the doubtful case ends in a refusal.
    const std::size_t fecha = linha.find(']', 1);
    if (fecha == std::string_view::npos) return std::unexpected("cabeçalho de seção sem ']'");
    const std::string_view depois = platform::unicode::trim(linha.substr(fecha + 1));
    // Git accepts a key on the same line as the header. It would never reach `chave`, so anything
    // after ']' other than a comment refuses the file.
    if (!depois.empty() && depois.front() != '#' && depois.front() != ';') {
        return std::unexpected("cabeçalho de seção inválido");
    }
    const std::string_view dentro = platform::unicode::trim(linha.substr(1, fecha - 1));
    const std::size_t fim = fim_do_nome(dentro);
    std::string_view nome = dentro.substr(0, fim);
    const std::string_view subsecao = platform::unicode::trim(dentro.substr(fim));
    nome = nome.substr(0, nome.find('.'));  // "[section.sub]", the old way of naming one
    if (!nome_valido(nome)) return std::unexpected("nome de seção inválido");
    if (!subsecao.empty() &&
        (subsecao.size() < 2 || subsecao.front() != '"' || subsecao.back() != '"')) {
        return std::unexpected("subseção mal formada");
    }
    std::string secao = platform::ascii::lowered(nome);
    // The whole section is refused at its header, even when it has no lines, and so none of its
    // keys need a row in `recusas`.
    if (std::ranges::find(SECOES_RECUSADAS, secao) != SECOES_RECUSADAS.end()) {
        return std::unexpected(fmt::format("seção [{}] não é lida (segurança)", secao));
    }
    return secao;
}

// None when the line is accepted, else the message. The section is the one opened last; a key
// before the first header belongs to none and is refused.
std::optional<std::string> chave(std::string_view linha, const std::optional<std::string>& secao) {
    if (!secao) return "chave fora de seção";
    // Without "=" `find` gives npos and the whole line is the name, which suits a bare key such as
    // "bare". With a comment after it, "bare ; x", the space and the ";" make the name invalid and
    // the line is refused.
    const std::string nome =
        platform::ascii::lowered(platform::unicode::trim(linha.substr(0, linha.find('='))));
    if (!nome_valido(nome)) return "linha não reconhecida";
    if (auto motivo = recusa(*secao, nome)) return fmt::format("{} (segurança)", *motivo);
    return std::nullopt;
}

}  // namespace

// Reads line by line and stops at the first refusal. The only state carried from one line to the
// next is the open section, which each accepted header replaces.
std::optional<std::string> verificar_texto_da_config(std::string_view texto) {
    std::optional<std::string> secao;
    std::size_t inicio = 0;
    while (inicio < texto.size()) {
        // A last line without "\n" ends at the end of the text; `inicio` then becomes one more
        // than the size, and the loop stops.
        const std::size_t fim = std::min(texto.find('\n', inicio), texto.size());
        std::string_view linha = texto.substr(inicio, fim - inicio);
        inicio = fim + 1;
        if (linha.ends_with('\r')) linha.remove_suffix(1);
        linha = platform::unicode::trim(linha);
        if (linha.empty() || linha.front() == '#' || linha.front() == ';') continue;
        // A continued value could hide a key on its next line: refused before anything else.
        if (linha.ends_with('\\')) return "valor com continuação de linha não é lido";
        if (linha.front() == '[') {
            auto aberta = cabecalho(linha);
            if (!aberta) return std::move(aberta.error());
            secao = std::move(*aberta);
        } else if (auto motivo = chave(linha, secao)) {
            return motivo;
        }
    }
    return std::nullopt;
}

std::optional<std::string> verificar_config(const fs::path& config) {
    const Achado achado = entrada(config, Esperado::Arquivo);
    if (const auto* erro = std::get_if<std::string>(&achado)) return *erro;
    if (std::holds_alternative<Ausente>(achado)) return "configuração ausente";
    constexpr std::string_view GRANDE = "configuração do repositório grande demais";
    // The size seen by `lstat` spares reading a file that is plainly too large. It settles nothing
    // else, as the file may change before it is read.
    if (std::get<platform::FileInfo>(achado).size > LIMITE_CONFIG) return std::string(GRANDE);
    // Read once, bounded and never through a link, so one swapped or grown since is refused too.
    auto bytes = platform::read_bounded(config, LIMITE_CONFIG, platform::LastLink::Refuse,
                                        platform::Accept::RegularFile);
    // `EFBIG` is told apart so that a file found too large during the read gets the same message
    // as one caught by its size above.
    if (!bytes && bytes.error().code == EFBIG) return std::string(GRANDE);
    if (!bytes) {
        return fmt::format("não foi possível ler a configuração: {}",
                           platform::error_text(bytes.error()));
    }
    if (bytes->size() > LIMITE_CONFIG) return std::string(GRANDE);
    if (!platform::unicode::is_valid_utf8(*bytes)) return "configuração do repositório não é UTF-8";
    std::string_view texto = *bytes;
    // The mark is not white space, so trimming would leave it. A first line "[core]" would then
    // not start with '[' and would be refused as a key outside any section.
    if (texto.starts_with("\xEF\xBB\xBF")) texto.remove_prefix(3);
    return verificar_texto_da_config(texto);
}

// [SECTION] Query

namespace {

// The note's file under the canonical root, one vault-path component at a time.
fs::path arquivo_da_nota(const fs::path& raiz_canonica, std::string_view rel) {
    fs::path arquivo = raiz_canonica;
    // For "notas/a.md" the first round takes "notas" and the second, from index 6, "a.md";
    // `inicio` is then 11, past the size of 10, and the loop ends. Since the text is cut at every
    // "/", no piece starts with one, which would make `/=` throw away the root.
    for (std::size_t inicio = 0; inicio <= rel.size();) {
        const std::size_t fim = std::min(rel.find('/', inicio), rel.size());
        arquivo /= rel.substr(inicio, fim - inicio);
        inicio = fim + 1;
    }
    return arquivo;
}

}  // namespace

std::expected<Verificado, Motivo> verificar(const fs::path& raiz, std::string_view rel,
                                            const std::optional<std::string>& path) {
    if (rel.empty()) return std::unexpected(falha("caminho vazio"));
    // Checked before `rel` is joined to the root: `arquivo_da_nota` only splits the text and
    // judges none of its components.
    if (auto mensagem = vault::check_rel(rel)) return std::unexpected(falha(std::move(*mensagem)));
    auto canonica = platform::canonical(raiz);
    if (!canonica) {
        return std::unexpected(
            falha(fmt::format("pasta do cofre: {}", platform::error_text(canonica.error()))));
    }
    const fs::path raiz_canonica = std::move(*canonica);
    const fs::path arquivo = arquivo_da_nota(raiz_canonica, rel);
    // Looks at the joined path under the canonical root, where the check of `rel` saw only its
    // text.
    if (!vault::inside_root(raiz_canonica, arquivo)) {
        return std::unexpected(falha("o arquivo aponta para fora do cofre"));
    }
    // Only the committed text matters: a note not on disk (yet) is still asked for.
    if (auto info = platform::lstat(arquivo); info && (info->is_link() || info->is_dir())) {
        return std::unexpected(falha("o arquivo do cofre é link ou não é arquivo comum"));
    }
    // Git is looked for before the repository is examined, so without a git the answer is
    // `GitAusente` even when the vault has no ".git" either.
    const auto git =
        localizar_git(raiz_canonica.string(), path, RegrasGit::da_plataforma(), SondaGitReal{});
    if (!git) return std::unexpected(motivo(Motivo::Tipo::GitAusente));
    if (auto motivo = repositorio(raiz_canonica)) return std::unexpected(std::move(*motivo));
    return Verificado{.git = fs::path(*git), .raiz_canonica = raiz_canonica};
}

Referencia consultar(const fs::path& raiz, std::string_view rel, const Ajustes& ajustes) {
    // Fixed before the checks, so their time counts too: with the default of 10 s, checks that
    // take 300 ms leave 9.7 s for the three commands. The deadline does not interrupt the checks
    // themselves.
    const Instante prazo = ajustes.relogio() + ajustes.prazo;
    auto verificado = verificar(raiz, rel, ajustes.path);
    if (!verificado) return std::move(verificado.error());
    // Git is given the checked folder itself: a link on the way to the vault that changes after
    // the checks cannot lead it to another repository.
    const fs::path& raiz_canonica = verificado->raiz_canonica;
    // Only the `git` member is moved out of `verificado`, so the reference to its `raiz_canonica`
    // stays good. `Execucao` keeps a reference to `ajustes`, which must therefore live until the
    // last command returns.
    const Execucao execucao{.git = std::move(verificado->git),
                            .pasta = raiz_canonica,
                            .base = base_git(raiz_canonica / ".git"),
                            .prazo = prazo,
                            .ajustes = ajustes};
    // Each command feeds the next: the commit's id, then the id of the note's blob in it, then the
    // blob's text. HEAD is read once and everything after goes by id, so a commit made in between
    // cannot mix two versions. The first failure ends the query with its own reason.
    auto commit = commit_head(execucao);
    if (!commit) return std::move(commit.error());
    auto blob = entrada_no_commit(execucao, *commit, rel);
    if (!blob) return std::move(blob.error());
    auto texto = conteudo_do_blob(execucao, *blob);
    if (!texto) return std::move(texto.error());
    return std::move(*texto);
}

Referencia consultar(const fs::path& raiz, std::string_view rel) {
    // The temporary settings live until the call returns, long enough for the reference kept in
    // `Execucao`. "PATH" and the environment are read anew for every query made this way.
    return consultar(raiz, rel, Ajustes::do_processo());
}

}  // namespace alteracoes
