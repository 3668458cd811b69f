// The last-commit query on real repositories: the vault path and the note's file, the
// repository folder's checks, and git run on the checked folder itself.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "alteracoes_git.h"
#include "alteracoes_printing.h"
#include "git_fixture.h"
#include "vault_paths.h"

namespace alteracoes {
namespace {

namespace fs = std::filesystem;
using git_fixture::GitFalso;
using git_fixture::Repositorio;

// A repository with one committed note.
struct ComNota {
    Repositorio repositorio;
    // Each ComNota starts with one commit. "no commit\n" is the committed content of the note, not
    // a report that a commit is missing, so getting it back means the query succeeded.
    ComNota() {
        repositorio.escrever("Pasta/nota.md", "no commit\n");
        repositorio.commit();
    }
    Referencia consultar(std::string_view rel = "Pasta/nota.md") const {
        // The namespace is spelled out because the member of the same name hides the free function
        // here.
        return alteracoes::consultar(repositorio.raiz(), rel);
    }
};

// Fails every file operation on a path whose last component is `nome` with EACCES.
class Falhas {
public:
    // The hook captures both values by copy, since it outlives the constructor's parameters. Only
    // the last path component is compared, so "pack" matches objects/pack wherever the repository
    // lies, and an empty optional lets the operation go ahead.
    Falhas(platform::FsOp op, std::string nome) {
        platform::set_fault_hook([op, nome](platform::FsOp feita, const fs::path& caminho) {
            return feita == op && caminho.filename() == nome
                       ? std::optional(platform::os_error(EACCES))
                       : std::nullopt;
        });
    }
    // The hook is global state: left in place, it would go on failing operations in later cases
    // and tests.
    ~Falhas() { platform::set_fault_hook({}); }
};

TEST(Consultar, TheNoteAndItsFile) {
    ComNota comum;
    EXPECT_EQ(comum.consultar(), Referencia("no commit\n"));
    // Written after the commit and never committed, so being on disk does not make it an answer.
    comum.repositorio.escrever("Pasta/nova.md", "nova\n");
    EXPECT_EQ(comum.consultar("Pasta/nova.md"), Referencia(motivo(Motivo::Tipo::ForaDoCommit)));
    // Only the committed text matters: a note gone from the disk is still answered.
    fs::remove(comum.repositorio.raiz() / "Pasta/nota.md");
    EXPECT_EQ(comum.consultar(), Referencia("no commit\n"));

    const fs::path raiz = comum.repositorio.raiz();
    // The target is a plain file inside the vault, so the refusal rests on the entry being a link
    // and not on where it leads.
    fs::create_symlink(raiz / "Pasta/nova.md", raiz / "link.md");
    fs::create_directory(raiz / "Pasta.md");
    // The link may dangle for a moment, as its target is created on the next line. No nota.md is
    // put in that folder, so the answer depends on where the folder leads and not on the file.
    fs::create_directory_symlink(comum.repositorio.fora("pasta"), raiz / "Saida");
    fs::create_directories(comum.repositorio.fora("pasta"));
    const std::string link_ou_pasta = "o arquivo do cofre é link ou não é arquivo comum";
    struct Caso {
        std::string rel;
        Referencia esperado;
    };
    const Caso casos[] = {
        {"", falha("caminho vazio")},
        {"link.md", falha(link_ou_pasta)},
        {"Pasta.md", falha(link_ou_pasta)},
        {"Saida/nota.md", falha("o arquivo aponta para fora do cofre")},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.rel);
        EXPECT_EQ(comum.consultar(caso.rel), caso.esperado);
    }
    // A vault folder that was never created gives the system's own error text, behind a prefix
    // naming what failed.
    EXPECT_EQ(alteracoes::consultar(comum.repositorio.fora("nada"), "nota.md"),
              Referencia(falha("pasta do cofre: No such file or directory (os error 2)")));
}

TEST(Consultar, ABadVaultPathIsRefusedBeforeAnyLookUp) {
    ComNota comum;
    std::size_t operacoes = 0;
    // Counts every hooked file operation and fails none, so a count of zero at the end shows that
    // the refusals came from the text of the path alone.
    platform::set_fault_hook([&](platform::FsOp, const fs::path&) {
        ++operacoes;
        return std::nullopt;
    });
    // "Pasta/../nota.md" would still land inside the vault, yet any parent step is refused. The
    // others cover a backslash, a drive prefix and a stream suffix.
    for (const std::string rel :
         {"../fora.md", "Pasta/../nota.md", "Pasta\\nota.md", "c:nota.md", "Pasta/nota.md:fluxo"}) {
        SCOPED_TRACE(rel);
        // The expected text comes from check_rel itself, whose result is dereferenced: a path
        // added to this list must be one it refuses.
        EXPECT_EQ(comum.consultar(rel), Referencia(falha(*vault::check_rel(rel))));
    }
    // Cleared before the counter goes out of scope, because the hook holds a reference to it.
    platform::set_fault_hook({});
    EXPECT_EQ(operacoes, 0u);
}

TEST(Consultar, TheRepositoryFolderIsCheckedBeforeGitRuns) {
    struct Caso {
        std::string nome;
        std::function<void(const fs::path& git)> preparar;
        Referencia esperado;
    };
    const auto incompleto = [](std::string_view nome) {
        return falha(fmt::format("'{}' ausente: repositório incompleto", nome));
    };
    const auto nao_consultado = [](std::string_view nome) {
        return falha(fmt::format("repositório com '{}' não é consultado", nome));
    };
    // Creates parent folders first, so cases can name nested files such as info/grafts directly.
    // The text is empty by default, as for those cases the mere presence of the file must be
    // enough. An existing file is overwritten, so the "url" case replaces the whole config.
    const auto escrever = [](const fs::path& arquivo, std::string_view texto = "") {
        fs::create_directories(arquivo.parent_path());
        std::ofstream(arquivo) << texto;
    };
    // The cases go from missing or wrongly typed entries, through features refused for being
    // present, to a refused config section and finally a reduced folder that is still answered.
    const Caso casos[] = {
        {"sem .git", [](const fs::path& git) { fs::remove_all(git); },
         motivo(Motivo::Tipo::SemRepositorio)},
        {".git arquivo",
         [&](const fs::path& git) {
             // The real folder is moved aside and a pointer file takes its place. Git would follow
             // it; the query must not.
             fs::rename(git, git.parent_path() / "real");
             escrever(git, "gitdir: real\n");
         },
         falha("'.git' tem tipo inesperado")},
        {".git link",
         [](const fs::path& git) {
             // The repository behind the link is complete, so only the link can cause the refusal.
             fs::rename(git, git.parent_path() / "real");
             fs::create_directory_symlink(git.parent_path() / "real", git);
         },
         falha("'.git' é link ou junção: não consultado")},
        {"sem HEAD", [](const fs::path& git) { fs::remove(git / "HEAD"); }, incompleto("HEAD")},
        {"sem config", [](const fs::path& git) { fs::remove(git / "config"); },
         incompleto("config")},
        {"sem refs", [](const fs::path& git) { fs::remove_all(git / "refs"); }, incompleto("refs")},
        {"objects arquivo",
         [&](const fs::path& git) {
             // The folder has to go first, since a file cannot be opened for writing over a
             // directory.
             fs::remove_all(git / "objects");
             escrever(git / "objects");
         },
         falha("'objects' tem tipo inesperado")},
        {"heads arquivo",
         [&](const fs::path& git) {
             // The message names just the last component, 'heads', not refs/heads.
             fs::remove_all(git / "refs/heads");
             escrever(git / "refs/heads");
         },
         falha("'heads' tem tipo inesperado")},
        {"packed-refs link",
         [](const fs::path& git) { fs::create_symlink(git / "HEAD", git / "packed-refs"); },
         falha("'packed-refs' é link ou junção: não consultado")},
        {"promisor", [&](const fs::path& git) { escrever(git / "objects/pack/pack-1.promisor"); },
         falha("repositório com clone parcial ('.promisor') não é consultado")},
        {"worktrees", [](const fs::path& git) { fs::create_directory(git / "worktrees"); },
         nao_consultado("worktrees")},
        {"alternates", [&](const fs::path& git) { escrever(git / "objects/info/alternates"); },
         nao_consultado("objects/info/alternates")},
        {"http-alternates",
         [&](const fs::path& git) { escrever(git / "objects/info/http-alternates"); },
         nao_consultado("objects/info/http-alternates")},
        {"grafts", [&](const fs::path& git) { escrever(git / "info/grafts"); },
         nao_consultado("info/grafts")},
        {"commondir", [&](const fs::path& git) { escrever(git / "commondir", ".."); },
         nao_consultado("commondir")},
        {"config.worktree", [&](const fs::path& git) { escrever(git / "config.worktree"); },
         nao_consultado("config.worktree")},
        {"commondir link",
         [](const fs::path& git) { fs::create_symlink("/nada", git / "commondir"); },
         nao_consultado("commondir")},
        {"config fifo",
         [](const fs::path& git) {
             // mkfifo fails on an existing name, so config is removed first. Opening a fifo with
             // no writer blocks, so its type has to be found out before it is opened for reading.
             fs::remove(git / "config");
             ::mkfifo((git / "config").c_str(), 0600);
         },
         falha("'config' tem tipo inesperado")},
        {"url", [&](const fs::path& git) { escrever(git / "config", "[url \"a\"]\n"); },
         falha("seção [url] não é lida (segurança)")},
        {"sem pack, sem tags, sem info",
         [](const fs::path& git) {
             // Unlike HEAD, config and refs, these three folders are optional: the note is still
             // read without them.
             fs::remove_all(git / "objects/pack");
             fs::remove_all(git / "objects/info");
             fs::remove_all(git / "refs/tags");
         },
         Referencia("no commit\n")},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A fresh repository for each case, as each preparation damages it.
        ComNota comum;
        caso.preparar(comum.repositorio.pasta_git());
        EXPECT_EQ(comum.consultar(), caso.esperado);
    }
}

TEST(Consultar, OnlyARepositoryAtTheVaultRootCounts) {
    ComNota comum;
    // The note is committed, but in the repository one level up. Git itself would search the
    // parent folders and find it; the query looks for .git only in the folder it is given.
    comum.repositorio.escrever("Sub/nota.md", "na subpasta\n");
    comum.repositorio.commit();
    EXPECT_EQ(alteracoes::consultar(comum.repositorio.raiz() / "Sub", "nota.md"),
              Referencia(motivo(Motivo::Tipo::SemRepositorio)));
}

TEST(Consultar, WhatCannotBeLookedAtSaysWhy) {
    struct Caso {
        platform::FsOp op;
        std::string nome;
        Referencia esperado;
    };
    const std::string negada = "Permission denied (os error 13)";
    // Each case fails one operation on one name, and the message shows which step met it. A fault
    // on packed-refs or grafts, which may be absent, must be reported and not taken for absence.
    const Caso casos[] = {
        {platform::FsOp::Stat, "HEAD", falha("não foi possível ler 'HEAD': " + negada)},
        {platform::FsOp::Stat, "packed-refs",
         falha("não foi possível ler 'packed-refs': " + negada)},
        {platform::FsOp::List, "pack", falha("não foi possível listar 'objects/pack': " + negada)},
        {platform::FsOp::Stat, "grafts",
         falha("não foi possível verificar o repositório: " + negada)},
        {platform::FsOp::Canonical, ".git", falha("'.git': " + negada)},
        {platform::FsOp::Open, "config", falha("não foi possível ler a configuração: " + negada)},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ComNota comum;
        // Installed after the repository is built, so the fault cannot hit the fixture, and
        // destroyed before it.
        Falhas falhas(caso.op, caso.nome);
        EXPECT_EQ(comum.consultar(), caso.esperado);
    }
}

TEST(Consultar, EmptyAndSha256Repositories) {
    // With no commit at all the reason is SemCommit, not ForaDoCommit, even though the note is on
    // disk.
    Repositorio vazio;
    vazio.escrever("nota.md", "ainda não\n");
    EXPECT_EQ(alteracoes::consultar(vazio.raiz(), "nota.md"),
              Referencia(motivo(Motivo::Tipo::SemCommit)));

    // Object ids have 64 hex digits here instead of 40, so this fails if the query assumes the
    // shorter length.
    Repositorio sha256({"--object-format=sha256"});
    sha256.escrever("Pasta/nota.md", "em sha-256\n");
    sha256.commit();
    EXPECT_EQ(alteracoes::consultar(sha256.raiz(), "Pasta/nota.md"), Referencia("em sha-256\n"));
}

// The vault opened through a link: every check and every run of git is on the folder the link
// leads to, so a link changed after the checks cannot lead git to a repository not checked.
TEST(Consultar, GitIsGivenTheCanonicalRoot) {
    const std::string sha(40, 'a');
    // The fake git logs its arguments one per line and its working folder, then answers by command
    // name. The ls-tree record ends in a NUL, as -z asks.
    GitFalso git(
        "printf '%s\\n' \"$@\" >> \"$0.argumentos\"; pwd -P >> \"$0.pastas\"\n"
        "case \"$*\" in\n"
        "  *rev-parse*) echo " +
        sha +
        " ;;\n"
        "  *ls-tree*) printf '100644 blob " +
        sha +
        "\\tnota.md\\0' ;;\n"
        "  *cat-file*) printf 'do git falso' ;;\n"
        "esac");
    ComNota comum;
    const fs::path atalho = comum.repositorio.fora("atalho");
    fs::create_directory_symlink(comum.repositorio.raiz(), atalho);
    Ajustes ajustes = Ajustes::do_processo();
    // The fake's folder is the whole search path, so no installed git can answer instead.
    ajustes.path = git.pasta().string();

    // This text is nowhere in the repository, which proves that the fake answered while the checks
    // ran on the real folder.
    EXPECT_EQ(consultar(atalho, "nota.md", ajustes), Referencia("do git falso"));
    const fs::path canonica = fs::canonical(comum.repositorio.raiz());
    const std::string base = "--git-dir\n" + (canonica / ".git").string() +
                             "\n-c\ncore.fsmonitor=false\n-c\nprotocol.allow=never\n"
                             "--no-pager\n--literal-pathspecs\n";
    // The exact log also fixes the number and order of the runs: HEAD is resolved, its id goes to
    // ls-tree, and the blob id found there goes to cat-file.
    EXPECT_EQ(git.ler("bin/git.argumentos"),
              base + "rev-parse\n--verify\n--quiet\nHEAD\n" + base + "ls-tree\n-z\n--full-tree\n" +
                  sha + "\n--\nnota.md\n" + base + "cat-file\nblob\n" + sha + "\n");
    const std::string pasta = canonica.string() + "\n";
    EXPECT_EQ(git.ler("bin/git.pastas"), pasta + pasta + pasta);
}

}  // namespace
}  // namespace alteracoes
