// Finding the git program on "PATH": the rules of both platforms over a probe that answers from
// a table, and this platform's rules on the real file system.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "alteracoes_git.h"
#include "alteracoes_printing.h"
#include "git_fixture.h"
#include "temp_dir.h"

namespace alteracoes {
namespace {

namespace fs = std::filesystem;

// Canonical forms and runnable files, as a table.
class SondaDeTabela final : public SondaGit {
public:
    SondaDeTabela(std::map<std::string, std::string> canonicos, std::set<std::string> executaveis)
        : canonicos_(std::move(canonicos)), executaveis_(std::move(executaveis)) {}
    std::optional<std::string> canonico(const std::string& caminho) const override {
        const auto achado = canonicos_.find(caminho);
        if (achado == canonicos_.end()) return std::nullopt;
        return achado->second;
    }
    bool executavel(const std::string& caminho) const override {
        return executaveis_.contains(caminho);
    }

private:
    std::map<std::string, std::string> canonicos_;
    std::set<std::string> executaveis_;
};

struct Caso {
    std::optional<std::string> path;
    std::optional<std::string> esperado;
};

TEST(LocalizarGit, TheLinuxRules) {
    const SondaDeTabela sonda(
        {
            {"/cofre", "/cofre"},
            {"/usr/bin/git", "/usr/bin/git"},
            {"/opt/link/git", "/opt/real/git"},
            {"/cofre/bin/git", "/cofre/bin/git"},
            {"/atalho/git", "/cofre/bin/git"},
            {"/cofre-2/bin/git", "/cofre-2/bin/git"},
            {"/naoexec/git", "/naoexec/git"},
            {"/scripts/git", "/scripts/git.bat"},
        },
        {"/usr/bin/git", "/opt/real/git", "/cofre/bin/git", "/cofre-2/bin/git",
         "/scripts/git.bat"});
    const Caso casos[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"::", std::nullopt},
        {"bin:./bin:usr/bin", std::nullopt},
        {"/usr/bin", "/usr/bin/git"},
        {"/usr/bin/", "/usr/bin/git"},
        {":bin:/usr/bin", "/usr/bin/git"},
        {"/nada:/usr/bin", "/usr/bin/git"},
        {"/naoexec:/opt/link", "/opt/real/git"},
        // Inside the vault, also through a link: never.
        {"/cofre/bin", std::nullopt},
        {"/atalho:/cofre/bin", std::nullopt},
        {"/cofre/bin:/usr/bin", "/usr/bin/git"},
        // Component by component: a folder beside the vault with a longer name is outside.
        {"/cofre-2/bin", "/cofre-2/bin/git"},
        // Quotes are part of a name here, and a script's name is no reason to refuse it.
        {"\"/usr/bin\"", std::nullopt},
        {"/scripts", "/scripts/git.bat"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.path.value_or("(sem PATH)"));
        EXPECT_EQ(localizar_git("/cofre", caso.path, RegrasGit::para_linux(), sonda),
                  caso.esperado);
    }
    const SondaDeTabela sem_raiz({{"/usr/bin/git", "/usr/bin/git"}}, {"/usr/bin/git"});
    EXPECT_EQ(localizar_git("/cofre", "/usr/bin", RegrasGit::para_linux(), sem_raiz), std::nullopt)
        << "a root that cannot be resolved";
}

TEST(LocalizarGit, TheWindowsRules) {
    const std::string git_c = R"(C:\Program Files\Git)";
    // The replacements of a "cmd" folder are looked up beside the canonical, long-form path.
    const std::string longo = R"(\\?\)";
    const std::vector<std::pair<std::string, std::string>> tabela{
        {R"(C:\Cofre)", longo + R"(C:\Cofre)"},
        {git_c + R"(\cmd\git.exe)", longo + git_c + R"(\cmd\git.exe)"},
        {longo + git_c + R"(\mingw64\bin\git.exe)", longo + git_c + R"(\mingw64\bin\git.exe)"},
        {longo + git_c + R"(\bin\git.exe)", longo + git_c + R"(\bin\git.exe)"},
        {R"(D:\Git\cmd\git.exe)", longo + R"(D:\Git\cmd\git.exe)"},
        {longo + R"(D:\Git\bin\git.exe)", longo + R"(D:\Git\bin\git.exe)"},
        {R"(E:\Git\CMD\git.exe)", longo + R"(E:\Git\CMD\git.exe)"},
        {R"(F:\a;b\cmd\git.exe)", longo + R"(F:\a;b\cmd\git.exe)"},
        {R"(G:\Git\cmd\git.exe)", longo + R"(G:\Git\cmd\git.exe)"},
        {longo + R"(G:\Git\mingw64\bin\git.exe)", longo + R"(C:\Cofre\git.exe)"},
        {longo + R"(G:\Git\bin\git.exe)", longo + R"(G:\Git\bin\git.exe)"},
        {R"(C:\Scripts\git.exe)", longo + R"(C:\Scripts\git.cmd)"},
        {R"(C:\Scripts2\git.exe)", longo + R"(C:\Scripts2\GIT.BAT)"},
        {R"(C:\Cofre\bin\git.exe)", longo + R"(C:\Cofre\bin\git.exe)"},
        {R"(C:\Cofre2\git.exe)", longo + R"(C:\Cofre2\git.exe)"},
        {R"(\\srv\share\git.exe)", longo + R"(UNC\srv\share\git.exe)"},
        {R"(C:\Tools\git.exe)", longo + R"(C:\Tools\git.exe)"},
        {R"(Git\cmd\git.exe)", longo + R"(C:\Git\cmd\git.exe)"},
        {R"(\Git\cmd\git.exe)", longo + R"(C:\Git\cmd\git.exe)"},
        {R"(C:Git\git.exe)", longo + R"(C:\Git\git.exe)"},
    };
    std::map<std::string, std::string> canonicos(tabela.begin(), tabela.end());
    std::set<std::string> executaveis;
    for (const auto& [caminho, canonico] : tabela) {
        if (canonico != longo + R"(C:\Cofre)") executaveis.insert(canonico);
    }
    const SondaDeTabela sonda(std::move(canonicos), std::move(executaveis));
    const Caso casos[] = {
        // An installation's "cmd" folder leads to its "mingw64\bin", else its "bin", else stays.
        {git_c + R"(\cmd)", git_c + R"(\mingw64\bin\git.exe)"},
        {"\"" + git_c + R"(\cmd")", git_c + R"(\mingw64\bin\git.exe)"},
        {R"(D:\Git\cmd)", R"(D:\Git\bin\git.exe)"},
        {R"(E:\Git\CMD)", R"(E:\Git\CMD\git.exe)"},
        // A replacement inside the vault is passed over.
        {R"(G:\Git\cmd)", R"(G:\Git\bin\git.exe)"},
        // A separator inside quotes belongs to the entry.
        {R"(x;"F:\a;b\cmd")", R"(F:\a;b\cmd\git.exe)"},
        // A "git.exe" that resolves to a batch file, in any case, is refused.
        {R"(C:\Scripts;C:\Scripts2;C:\Tools)", R"(C:\Tools\git.exe)"},
        {R"(C:\Tools\)", R"(C:\Tools\git.exe)"},
        {R"(C:\Cofre\bin;C:\Cofre2)", R"(C:\Cofre2\git.exe)"},
        // Relative, drive-relative and rootless entries are skipped; a share is absolute and its
        // long form stays, as only a drive path loses the prefix.
        {R"(Git\cmd;C:Git;\Git\cmd;;\\srv\share)", R"(\\?\UNC\srv\share\git.exe)"},
        {R"(Git\cmd;C:Git;\Git\cmd)", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.path.value_or("(sem PATH)"));
        EXPECT_EQ(localizar_git(R"(C:\Cofre)", caso.path, RegrasGit::para_windows(), sonda),
                  caso.esperado);
    }
}

// ---- On the real file system

struct Pastas {
    TempDir dir;
    fs::path cofre = dir / "cofre";
    fs::path fora = dir / "fora";

    Pastas() {
        fs::create_directories(cofre / "bin");
        fs::create_directories(fora);
    }
    fs::path programa(const fs::path& pasta, fs::perms permissoes = fs::perms::owner_all) const {
        fs::create_directories(pasta);
        const fs::path git = pasta / "git";
        std::ofstream(git) << "#!/bin/sh\n";
        fs::permissions(git, permissoes);
        return git;
    }
    std::optional<std::string> localizar(const std::string& path) const {
        return localizar_git(cofre.string(), path, RegrasGit::para_linux(), SondaGitReal{});
    }
};

TEST(LocalizarGitNoDisco, OnlyARunnableFileOutsideTheVaultOnAnAbsoluteEntry) {
    Pastas pastas;
    pastas.programa(pastas.cofre / "bin");
    pastas.programa(pastas.fora / "leitura", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(pastas.fora / "pasta" / "git");
    EXPECT_EQ(pastas.localizar((pastas.cofre / "bin").string()), std::nullopt);
    EXPECT_EQ(pastas.localizar((pastas.fora / "leitura").string()), std::nullopt)
        << "a git this user may not run";
    EXPECT_EQ(pastas.localizar((pastas.fora / "pasta").string()), std::nullopt)
        << "a folder named git";

    // A git in the working folder is reached only by empty or relative entries: never.
    const fs::path atual = fs::current_path();
    pastas.programa(pastas.fora / "atual");
    fs::current_path(pastas.fora / "atual");
    EXPECT_EQ(pastas.localizar("::.:bin"), std::nullopt);
    fs::current_path(atual);

    // Through a link, the git found is the file it leads to.
    const fs::path real = pastas.programa(pastas.fora / "real");
    fs::create_directory_symlink(pastas.fora / "real", pastas.fora / "atalho");
    EXPECT_EQ(pastas.localizar((pastas.fora / "atalho").string()), fs::canonical(real).string());
    // A link from outside that leads into the vault is inside it.
    fs::create_directory_symlink(pastas.cofre / "bin", pastas.fora / "para-dentro");
    EXPECT_EQ(pastas.localizar((pastas.fora / "para-dentro").string()), std::nullopt);
}

TEST(LocalizarGitNoDisco, WithoutAUsableGitTheQueryGivesGitAbsent) {
    Pastas pastas;
    pastas.programa(pastas.cofre / "bin");
    Ajustes ajustes = Ajustes::do_processo();
    const Motivo ausente{.tipo = Motivo::Tipo::GitAusente};
    for (const std::optional<std::string>& path :
         {std::optional<std::string>(), std::optional<std::string>("bin:."),
          std::optional<std::string>((pastas.cofre / "bin").string())}) {
        ajustes.path = path;
        EXPECT_EQ(consultar(pastas.cofre, "nota.md", ajustes), Referencia(ausente))
            << path.value_or("(sem PATH)");
    }
}

}  // namespace
}  // namespace alteracoes
