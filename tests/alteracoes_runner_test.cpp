// One git run, against fake git programs: the deadline, the output cap, the environment, the
// reader threads that a git leaving its output open keeps blocked, and no child left behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "alteracoes_git.h"
#include "alteracoes_printing.h"
#include "child_processes.h"
#include "git_fixture.h"

namespace alteracoes {
namespace {

using namespace std::chrono_literals;
using git_fixture::GitFalso;

template <class Done>
bool eventually(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

std::expected<SaidaGit, Motivo> rodar(const GitFalso& git, const Ajustes& ajustes,
                                      std::chrono::milliseconds prazo = 10s,
                                      std::size_t limite = LIMITE_ID,
                                      std::vector<std::string> argumentos = {}) {
    return executar(git.programa(), git.pasta(), argumentos, ajustes.relogio() + prazo, limite,
                    ajustes);
}

const Motivo DEMOROU{.tipo = Motivo::Tipo::Demorou};

// Every case leaves no child of ours, running or zombie, and no reader alive.
class Execucao : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(children_of_this_process(), std::vector<pid_t>{});
        EXPECT_TRUE(eventually([] { return LEITORES_VIVOS.load() == 0; }))
            << LEITORES_VIVOS.load() << " readers alive";
    }
};

TEST_F(Execucao, WhatGitWroteAndHowItEnded) {
    struct Caso {
        std::string corpo;
        std::expected<SaidaGit, Motivo> esperado;
    };
    const Caso casos[] = {
        {"printf 'abc\\n'", SaidaGit{.bytes = "abc\n", .codigo = 0}},
        {"printf parcial; exit 128", SaidaGit{.bytes = "parcial", .codigo = 128}},
        {"exit 1", SaidaGit{.bytes = "", .codigo = 1}},
        {"kill -9 $$", SaidaGit{.bytes = "", .codigo = std::nullopt}},
        // Standard input is the null device, so a git reading it sees its end at once.
        {"cat", SaidaGit{.bytes = "", .codigo = 0}},
        // Standard error is not read.
        {"echo erro >&2; printf ok", SaidaGit{.bytes = "ok", .codigo = 0}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.corpo);
        GitFalso git(caso.corpo);
        EXPECT_EQ(rodar(git, Ajustes::do_processo()), caso.esperado);
    }
}

TEST_F(Execucao, TheArgumentsAndTheFolderReachGitAsGiven) {
    GitFalso git("printf '%s|' \"$@\"; pwd -P");
    const Ajustes ajustes = Ajustes::do_processo();
    const auto saida = rodar(git, ajustes, 10s, LIMITE_ID, {"a b", "$(id)", "; rm x", ""});
    ASSERT_TRUE(saida);
    EXPECT_EQ(saida->bytes,
              "a b|$(id)|; rm x||" + std::filesystem::canonical(git.pasta()).string() + "\n");
}

TEST_F(Execucao, TheEnvironmentHasNoVariableOfTheCallersGitButTheEightSet) {
    // The program itself prints its environment: no shell in between adds to it.
    TempDir pasta;
    std::filesystem::create_symlink("/usr/bin/env", pasta / "git");
    Ajustes ajustes = Ajustes::do_processo();
    ajustes.ambiente = {"PATH=/usr/bin:/bin",  "GIT_DIR=/x",       "git_dir=/y",
                        "Git_Dir=/z",          "GIT_=1",           "GIT=mantida",
                        "GITX=mantida",        "NOTGIT_X=mantida", "GIT_TRACE=1",
                        "GIT_OPTIONAL_LOCKS=1"};
    const auto saida =
        executar(pasta / "git", pasta.path(), {}, ajustes.relogio() + 10s, LIMITE_ID, ajustes);
    ASSERT_TRUE(saida);
    EXPECT_EQ(saida->bytes,
              "PATH=/usr/bin:/bin\nGIT=mantida\nGITX=mantida\nNOTGIT_X=mantida\n"
              "GIT_OPTIONAL_LOCKS=0\nGIT_NO_REPLACE_OBJECTS=1\nGIT_NO_LAZY_FETCH=1\n"
              "GIT_TERMINAL_PROMPT=0\nGIT_TRACE=0\nGIT_TRACE2=0\nGIT_TRACE2_EVENT=0\n"
              "GIT_TRACE2_PERF=0\n");
}

TEST_F(Execucao, APastDeadlineStartsNothing) {
    GitFalso git("touch \"$0.rodou\"");
    const Ajustes ajustes = Ajustes::do_processo();
    EXPECT_EQ(executar(git.programa(), git.pasta(), {}, ajustes.relogio(), LIMITE_ID, ajustes),
              std::unexpected(DEMOROU));
    EXPECT_FALSE(std::filesystem::exists(git.programa().string() + ".rodou"));
}

TEST_F(Execucao, AGitThatNeverEndsIsKilledAtTheDeadlineWithWhatItStarted) {
    GitFalso git("sleep 60 & echo $! > \"$0.filho\"; exec sleep 60");
    EXPECT_EQ(rodar(git, Ajustes::do_processo(), 300ms), std::unexpected(DEMOROU));
    const pid_t deixado = std::stoi(git.ler("bin/git.filho"));
    EXPECT_TRUE(eventually([&] { return not_running(deixado); }))
        << "the process it left holding the output went with its group";
}

TEST_F(Execucao, TheOutputCapIsTheLimitExactly) {
    const std::size_t limite = LIMITE_CONTEUDO;
    GitFalso exata("head -c 4194304 /dev/zero");
    const auto cabe = rodar(exata, Ajustes::do_processo(), 10s, limite);
    ASSERT_TRUE(cabe);
    EXPECT_EQ(cabe->bytes.size(), limite);
    EXPECT_FALSE(cabe->excedeu);
    EXPECT_EQ(cabe->codigo, 0);

    GitFalso um_a_mais("head -c 4194305 /dev/zero");
    const auto passa = rodar(um_a_mais, Ajustes::do_processo(), 10s, limite);
    ASSERT_TRUE(passa);
    EXPECT_TRUE(passa->excedeu);
    EXPECT_EQ(passa->bytes, "") << "what came is dropped";

    // Seen while git still runs: git is ended and no exit code is known.
    GitFalso sem_fim("head -c 70000 /dev/zero; exec sleep 60");
    EXPECT_EQ(rodar(sem_fim, Ajustes::do_processo(), 10s, LIMITE_ID),
              (SaidaGit{.bytes = "", .codigo = std::nullopt, .excedeu = true}));
}

TEST_F(Execucao, AGitThatCannotStartSaysWhy) {
    const Ajustes ajustes = Ajustes::do_processo();
    TempDir pasta;
    EXPECT_EQ(
        executar(pasta / "git", pasta.path(), {}, ajustes.relogio() + 10s, LIMITE_ID, ajustes),
        std::unexpected(
            falha("não foi possível iniciar o Git: No such file or directory (os error 2)")));
}

// A git that leaves its output open in a process of its own: the run gives up waiting for the
// output, its reader stays blocked, and from the eighth such reader on no git is started.
TEST_F(Execucao, StuckReadersAreBoundedAndTheirHoldersEndThem) {
    GitFalso git("sleep 60 & echo $$ >> \"$0.grupos\"; printf 'x'; exit 0");
    Ajustes ajustes = Ajustes::do_processo();
    ajustes.espera_saida = 100ms;
    for (std::size_t i = 0; i < MAX_LEITORES; ++i) {
        EXPECT_EQ(rodar(git, ajustes), std::unexpected(falha("saída do Git não concluída")));
    }
    EXPECT_EQ(LEITORES_VIVOS.load(), MAX_LEITORES);
    EXPECT_EQ(std::ranges::count(thread_names(), "git-leitura"), std::ptrdiff_t{MAX_LEITORES});

    GitFalso nono("touch \"$0.rodou\"; exec sleep 60");
    EXPECT_EQ(rodar(nono, ajustes),
              std::unexpected(falha("leituras do Git presas: consulta recusada")));
    EXPECT_EQ(LEITORES_VIVOS.load(), MAX_LEITORES) << "the refused run's place given back";

    // The holders are ended; every reader then sees its output close and gives its place back.
    std::istringstream grupos(git.ler("bin/git.grupos"));
    std::size_t mortos = 0;
    for (pid_t grupo; grupos >> grupo; ++mortos) ::kill(-grupo, SIGKILL);
    EXPECT_EQ(mortos, MAX_LEITORES);
}

TEST(Ambiente, ItIsAFunctionOfTheProgramsAlone) {
    EXPECT_EQ(
        ambiente_do_git({"A=1", "git_x=2", "GIT", "GIT_"}),
        (std::vector<std::string>{"A=1", "GIT", "GIT_OPTIONAL_LOCKS=0", "GIT_NO_REPLACE_OBJECTS=1",
                                  "GIT_NO_LAZY_FETCH=1", "GIT_TERMINAL_PROMPT=0", "GIT_TRACE=0",
                                  "GIT_TRACE2=0", "GIT_TRACE2_EVENT=0", "GIT_TRACE2_PERF=0"}));
}

}  // namespace
}  // namespace alteracoes
