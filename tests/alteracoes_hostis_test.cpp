// Repositories whose configuration or hooks would run a program: each fixture is armed with a
// script that leaves a marker, shown to fire under a plain git command, and then neither the
// query nor the three commands run on their own (the checks bypassed) ever leave the marker.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "alteracoes_git.h"
#include "alteracoes_printing.h"
#include "git_fixture.h"
#include "platform/pty.h"
#include "terminals_available.h"

namespace alteracoes {
namespace {

namespace fs = std::filesystem;
using git_fixture::Repositorio;

const std::string CORE = "chave de core que executa comando ou muda o worktree (segurança)";

// Hooks that git runs around commits, checkouts, index writes and reference changes.
constexpr std::string_view GANCHOS[] = {
    "post-index-change", "reference-transaction", "post-checkout",
    "pre-commit",        "post-commit",           "pre-auto-gc",
    "post-merge",        "post-rewrite",          "fsmonitor-watchman"};

class Armado {
public:
    Armado() {
        repositorio_.escrever("nota.md", "texto commitado\n");
        repositorio_.commit();
        const fs::path script = repositorio_.fora("marcador.sh");
        std::ofstream(script) << "#!/bin/sh\necho \"$0 $*\" >> '" << marcador().string() << "'\n";
        git_fixture::make_executable(script);
    }
    const Repositorio& repositorio() const { return repositorio_; }
    fs::path script() const { return repositorio_.fora("marcador.sh"); }
    fs::path marcador() const { return repositorio_.fora("marcador"); }
    bool disparou() const { return fs::exists(marcador()); }
    void limpar() const { fs::remove(marcador()); }

    // A plain status after a note's times changed, so that git rewrites its index.
    void status() const {
        fs::last_write_time(repositorio_.raiz() / "nota.md",
                            fs::file_time_type::clock::now() + std::chrono::seconds(5));
        repositorio_.git({"status"});
    }
    void ganchos_em(const fs::path& pasta) const {
        fs::create_directories(pasta);
        for (const std::string_view gancho : GANCHOS) {
            fs::copy_file(script(), pasta / gancho, fs::copy_options::overwrite_existing);
            git_fixture::make_executable(pasta / gancho);
        }
    }

private:
    Repositorio repositorio_;
};

// "git log" on a terminal, where git pages its output.
void log_num_terminal(const Repositorio& repositorio) {
    auto pty = platform::Pty::start(
        {.program = "git", .arguments = {"-C", repositorio.raiz().string(), "log"}, .folder = {}});
    ASSERT_TRUE(pty) << pty.error().message;
    char buffer[4096];
    while ((*pty)->read(buffer) > 0) {
    }
}

struct Fixture {
    std::string nome;
    std::function<void(const Armado&)> armar;
    // How a plain git command shows the arming; none where git itself never runs it.
    std::function<void(const Armado&)> mostrar;
    Referencia esperado;
};

std::vector<Fixture> fixtures() {
    const auto config = [](std::string chave, std::function<std::string(const Armado&)> valor) {
        return [chave, valor](const Armado& armado) {
            armado.repositorio().git({"config", chave, valor(armado)});
        };
    };
    const auto script = [](const Armado& armado) { return armado.script().string(); };
    const Referencia recusada = Motivo{.tipo = Motivo::Tipo::Falha, .texto = CORE};
    return {
        {"core.fsmonitor", config("core.fsmonitor", script), &Armado::status, recusada},
        {"core.pager", config("core.pager", script),
         [](const Armado& armado) { log_num_terminal(armado.repositorio()); }, recusada},
        {"core.hooksPath",
         [config](const Armado& armado) {
             armado.ganchos_em(armado.repositorio().fora("ganchos"));
             config("core.hooksPath", [](const Armado& a) {
                 return a.repositorio().fora("ganchos").string();
             })(armado);
         },
         &Armado::status, recusada},
        // Git never runs an alias named as one of its commands; the query goes past it.
        {"alias rev-parse",
         [](const Armado& armado) {
             for (const std::string comando : {"rev-parse", "ls-tree", "cat-file"}) {
                 armado.repositorio().git(
                     {"config", "alias." + comando, "!" + armado.script().string()});
             }
         },
         {},
         Referencia("texto commitado\n")},
        {".git/hooks",
         [](const Armado& armado) {
             armado.ganchos_em(armado.repositorio().pasta_git() / "hooks");
         },
         &Armado::status, Referencia("texto commitado\n")},
    };
}

TEST(RepositoriosHostis, TheQueryRefusesWhatWouldRunAndReadsPastTheRest) {
    for (const Fixture& fixture : fixtures()) {
        SCOPED_TRACE(fixture.nome);
        if (fixture.nome == "core.pager" && !can_open_terminals()) continue;
        Armado armado;
        fixture.armar(armado);
        if (fixture.mostrar) {
            fixture.mostrar(armado);
            EXPECT_TRUE(armado.disparou()) << "the fixture is armed";
            armado.limpar();
        }
        EXPECT_EQ(consultar(armado.repositorio().raiz(), "nota.md"), fixture.esperado);
        EXPECT_FALSE(armado.disparou());
    }
}

TEST(RepositoriosHostis, TheCommandsAloneRunNothingTheRepositoryNames) {
    for (const Fixture& fixture : fixtures()) {
        SCOPED_TRACE(fixture.nome);
        Armado armado;
        fixture.armar(armado);
        const Ajustes ajustes = Ajustes::do_processo();
        const Execucao execucao{.git = "/usr/bin/git",
                                .pasta = armado.repositorio().raiz(),
                                .base = base_git(armado.repositorio().pasta_git()),
                                .prazo = ajustes.relogio() + std::chrono::seconds(30),
                                .ajustes = ajustes};
        const auto commit = commit_head(execucao);
        ASSERT_TRUE(commit);
        const auto blob = entrada_no_commit(execucao, *commit, "nota.md");
        ASSERT_TRUE(blob);
        EXPECT_EQ(conteudo_do_blob(execucao, *blob), "texto commitado\n");
        EXPECT_FALSE(armado.disparou());
    }
}

}  // namespace
}  // namespace alteracoes
