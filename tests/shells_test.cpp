// Shell discovery: the Windows rules over a scripted file system, the Linux rules over a
// temporary tree, the trial order, the switch warning and the preference's text.
#include "shells.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using shells::Raizes;
using shells::Regras;
using shells::Shell;
using shells::TipoShell;

// Answers from a table: the listings of folders and the regular files; records what it listed.
class SondaRoteirizada final : public shells::Sonda {
public:
    // The call is recorded before the lookup, so a failed listing still leaves its trace in
    // `listadas`. A folder missing from `pastas` gives nullopt, meaning it cannot be listed, while
    // one mapped to an empty vector is listed and found empty.
    std::optional<std::vector<std::string>> listar(const fs::path& pasta) const override {
        listadas.push_back(pasta.native());
        const auto achada = pastas.find(pasta.native());
        if (achada == pastas.end()) return std::nullopt;
        return achada->second;
    }
    // Only `arquivos` decides this, independently of `pastas`: a name can be listed without being
    // a file, and a file can exist in a folder that cannot be listed. These questions are not
    // recorded.
    bool arquivo_regular(const fs::path& caminho) const override {
        return arquivos.contains(caminho.native());
    }
    std::optional<fs::path> shell_de_login() const override { return login; }

    // Keys are native path text compared character by character, so the same folder written with
    // another separator is a different entry.
    std::map<std::string, std::vector<std::string>> pastas;
    std::set<std::string> arquivos;
    std::optional<fs::path> login;
    // Mutable because `listar` is const in the interface. Order and repeats are kept, which lets a
    // test check exactly which folders were visited.
    mutable std::vector<std::string> listadas;
};

// These are scripted roots, never looked up on the disk. Expected paths are written out as text
// with backslashes, whatever separator the host uses.
const Raizes WINDOWS_RAIZES{.programas = R"(C:\Program Files)", .sistema = R"(C:\Windows)"};
const std::string PASTA_PWSH = R"(C:\Program Files\PowerShell)";
const std::string WINPS = R"(C:\Windows\System32\WindowsPowerShell\v1.0\powershell.exe)";
const std::string CMD = R"(C:\Windows\System32\cmd.exe)";

// The text is joined by hand, since the `/` operator of a path would insert the host's separator:
// "7" gives C:\Program Files\PowerShell\7\pwsh.exe.
std::string pwsh_em(std::string_view subpasta) {
    return PASTA_PWSH + "\\" + std::string(subpasta) + "\\pwsh.exe";
}

// `completas` hold "pwsh.exe"; `vazias` are listed but hold nothing.
SondaRoteirizada powershell_com(std::vector<std::string> listadas,
                                const std::set<std::string>& completas) {
    SondaRoteirizada sonda;
    for (const auto& nome : listadas) {
        // Only a name present in both arguments becomes a file; a name in `completas` that is not
        // listed has no effect.
        if (completas.contains(nome)) sonda.arquivos.insert(pwsh_em(nome));
    }
    // The move has to follow the loop, which still reads the names. Their order is preserved, and
    // the cases with equal numbers depend on it.
    sonda.pastas[PASTA_PWSH] = std::move(listadas);
    return sonda;
}

// An environment in which every variable is unset, for tests that want the default roots.
std::optional<std::string> sem_variavel(const char*) {
    return std::nullopt;
}

// Absent and empty are different answers: a missing "ProgramFiles" takes the default folder, but
// one set to "" leaves `programas` empty. Each variable is settled on its own, so setting one does
// not disturb the default of the other.
TEST(Raizes, WindowsReadsTheTwoVariablesAndOnlyAnAbsentOneTakesTheDefault) {
    struct Caso {
        std::map<std::string, std::string> ambiente;
        std::string programas;
        std::string sistema;
    };
    const std::vector<Caso> casos = {
        {{}, R"(C:\Program Files)", R"(C:\Windows)"},
        {{{"ProgramFiles", R"(D:\Programas)"}, {"SystemRoot", R"(E:\Win)"}},
         R"(D:\Programas)",
         R"(E:\Win)"},
        {{{"ProgramFiles", ""}}, "", R"(C:\Windows)"},
        {{{"SystemRoot", ""}}, R"(C:\Program Files)", ""},
    };
    for (const auto& caso : casos) {
        std::vector<std::string> lidas;
        // Returns nullopt for a name missing from the case's map and the stored text, even if
        // empty, otherwise. Each request is noted first, so absent variables are counted too.
        const auto ler = [&](const char* nome) -> std::optional<std::string> {
            lidas.emplace_back(nome);
            const auto achada = caso.ambiente.find(nome);
            if (achada == caso.ambiente.end()) return std::nullopt;
            return achada->second;
        };
        const Raizes raizes = Raizes::do_sistema(Regras::para_windows(), ler);
        EXPECT_EQ(raizes.programas.native(), caso.programas);
        EXPECT_EQ(raizes.sistema.native(), caso.sistema);
        // Comparing the whole vector fixes the names, their order and a single read of each, even
        // when the value is absent or empty.
        EXPECT_EQ(lidas, (std::vector<std::string>{"ProgramFiles", "SystemRoot"}));
    }
}

TEST(Raizes, LinuxHasFixedFoldersWhateverTheEnvironmentSays) {
    // Answers every name with a value, so any variable that influenced the Linux roots would show
    // up in the result.
    const auto tudo = [](const char*) -> std::optional<std::string> { return "X:\\outro"; };
    const Raizes raizes = Raizes::do_sistema(Regras::para_linux(), tudo);
    EXPECT_EQ(raizes.programas, fs::path("/opt/microsoft"));
    EXPECT_EQ(raizes.sistema, fs::path("/"));
}

// The scripted system is empty, so the search finds nothing; what matters is the recorded visit.
// Exactly one folder is listed, the default root joined with "PowerShell".
TEST(PwshMaisRecente, SearchesTheDefaultProgramFilesWhenTheVariableIsUnset) {
    SondaRoteirizada sonda;
    const Raizes raizes = Raizes::do_sistema(Regras::para_windows(), sem_variavel);
    EXPECT_EQ(shells::pwsh_mais_recente(raizes, Regras::para_windows(), sonda), std::nullopt);
    EXPECT_EQ(sonda.listadas, std::vector<std::string>{PASTA_PWSH});
}

// A folder qualifies when its whole name is a number, optionally after one plus sign, and it holds
// the executable. With "7" and "8" listed but only "7" complete, "7" wins in either order. The
// number must fit in 32 unsigned bits: 4294967295 is accepted and beats 7, while 4294967296 is
// passed over and 7 is chosen.
TEST(PwshMaisRecente, TakesTheLargestNumberedFolderHoldingTheExecutable) {
    struct Caso {
        std::vector<std::string> listadas;
        std::set<std::string> completas;
        std::optional<std::string> escolhida;
    };
    const std::vector<Caso> casos = {
        {{"6", "7", "7-preview"}, {"6", "7", "7-preview"}, "7"},
        {{"7", "8"}, {"7"}, "7"},
        {{"8", "7"}, {"7"}, "7"},
        // Equal numbers: the one listed last.
        {{"7", "07"}, {"7", "07"}, "07"},
        {{"07", "7"}, {"7", "07"}, "7"},
        {{"+7", "6"}, {"+7", "6"}, "+7"},
        {{"7", "99999999999"}, {"7", "99999999999"}, "7"},
        {{"7", "4294967296"}, {"7", "4294967296"}, "7"},
        {{"7", "4294967295"}, {"7", "4294967295"}, "4294967295"},
        {{"7.4", "-7", "+", "++7", "", " 7", "7 ", "\xff"},
         {"7.4", "-7", "+", "++7", "", " 7", "7 ", "\xff"},
         std::nullopt},
        {{"0"}, {"0"}, "0"},
        {{}, {}, std::nullopt},
        {{"7"}, {}, std::nullopt},
    };
    for (const auto& caso : casos) {
        const auto sonda = powershell_com(caso.listadas, caso.completas);
        const auto achado =
            shells::pwsh_mais_recente(WINDOWS_RAIZES, Regras::para_windows(), sonda);
        // The expected path uses the folder's name as listed, not its number, so choosing "07"
        // must give a path through "07" and not "7".
        const std::optional<fs::path> esperado =
            caso.escolhida ? std::optional<fs::path>(pwsh_em(*caso.escolhida)) : std::nullopt;
        EXPECT_EQ(achado, esperado) << testing::PrintToString(caso.listadas);
    }
}

// The executable of folder "7" exists in the script, but its parent has no listing. The search
// discovers versions by listing alone, so it must return none and not try a likely folder name.
TEST(PwshMaisRecente, AFolderThatCannotBeListedMeansNone) {
    SondaRoteirizada sonda;
    sonda.arquivos.insert(pwsh_em("7"));
    EXPECT_EQ(shells::pwsh_mais_recente(WINDOWS_RAIZES, Regras::para_windows(), sonda),
              std::nullopt);
}

// Under the Windows rules a separator is added unless the base is empty, already ends in either
// slash, or is a bare drive: "C:" stays drive-relative as "C:PowerShell". Under the Linux rules
// only "/" counts as a separator, so "C:" becomes "C:/x" and a trailing backslash still gets a
// slash after it. Separators inside the second part are left as they are.
TEST(Juntar, JoinsWithOneSeparatorOfTheRules) {
    struct Caso {
        bool windows;
        std::string base;
        std::string nome;
        std::string junto;
    };
    const std::vector<Caso> casos = {
        {true, R"(C:\Program Files)", "PowerShell", R"(C:\Program Files\PowerShell)"},
        {true, R"(C:\)", "PowerShell", R"(C:\PowerShell)"},
        {true, "D:/Apps/", "PowerShell", "D:/Apps/PowerShell"},
        {true, "C:", "PowerShell", "C:PowerShell"},
        {true, "", "PowerShell", "PowerShell"},
        {true, R"(\\srv\apps)", R"(System32\cmd.exe)", R"(\\srv\apps\System32\cmd.exe)"},
        {false, "/opt/microsoft", "powershell", "/opt/microsoft/powershell"},
        {false, "/", "bin/sh", "/bin/sh"},
        {false, "C:", "x", "C:/x"},
        {false, "a\\", "x", "a\\/x"},
    };
    for (const auto& caso : casos) {
        const Regras regras = caso.windows ? Regras::para_windows() : Regras::para_linux();
        EXPECT_EQ(shells::juntar(caso.base, caso.nome, regras).native(), caso.junto);
    }
}

// The preferred kind moves to the front and the other two keep their relative order. The automatic
// preference gives the same order as preferring PowerShell 7.
TEST(OrdemDeTentativa, ThePreferredKindFirstThenTheFixedOrder) {
    using enum TipoShell;
    const std::vector<std::pair<TipoShell, std::vector<TipoShell>>> casos = {
        {Automatico, {PowerShell7, WindowsPowerShell, PromptDeComando}},
        {PowerShell7, {PowerShell7, WindowsPowerShell, PromptDeComando}},
        {WindowsPowerShell, {WindowsPowerShell, PowerShell7, PromptDeComando}},
        {PromptDeComando, {PromptDeComando, PowerShell7, WindowsPowerShell}},
    };
    for (const auto& [preferido, ordem] : casos) {
        EXPECT_EQ(shells::ordem_de_tentativa(preferido), ordem);
    }
}

// Kinds whose executable is missing are dropped without disturbing the order of the rest.
// Preferring PowerShell 7 with only the other two present gives Windows PowerShell and then the
// command prompt; with no files at all the list is empty.
TEST(CandidatosWindows, TheKindsThatExistInTrialOrder) {
    using enum TipoShell;
    struct Caso {
        TipoShell preferido;
        std::set<std::string> arquivos;
        std::vector<Shell> esperados;
    };
    const Shell pwsh{pwsh_em("7"), PowerShell7};
    const Shell winps{WINPS, WindowsPowerShell};
    const Shell cmd{CMD, PromptDeComando};
    const std::set<std::string> tres{pwsh_em("7"), WINPS, CMD};
    const std::vector<Caso> casos = {
        {Automatico, tres, {pwsh, winps, cmd}},
        {PromptDeComando, tres, {cmd, pwsh, winps}},
        {WindowsPowerShell, tres, {winps, pwsh, cmd}},
        {PowerShell7, {WINPS, CMD}, {winps, cmd}},
        {Automatico, {CMD}, {cmd}},
        {Automatico, {}, {}},
    };
    for (const auto& caso : casos) {
        // Folder "7" is listed in every case but starts without files. The next line installs the
        // case's own set, so whether PowerShell 7 is found depends only on its executable being
        // there.
        auto sonda = powershell_com({"7"}, {});
        sonda.arquivos = caso.arquivos;
        // The login shell is the Linux stand-in's: the Windows rules never ask for it.
        sonda.login = "/bin/bash";
        EXPECT_EQ(shells::candidatos(caso.preferido, WINDOWS_RAIZES, Regras::para_windows(), sonda),
                  caso.esperados)
            << static_cast<int>(caso.preferido);
    }
}

TEST(CandidatosWindows, ADirectoryNamedLikeTheCommandPromptIsNotFound) {
    // The probe answers only regular files; a folder "cmd.exe" is listed, never a file.
    SondaRoteirizada sonda;
    sonda.pastas[R"(C:\Windows\System32)"] = {"cmd.exe"};
    sonda.pastas[R"(C:\Windows\System32\cmd.exe)"] = {};
    EXPECT_TRUE(shells::candidatos(TipoShell::PromptDeComando, WINDOWS_RAIZES,
                                   Regras::para_windows(), sonda)
                    .empty());
}

TEST(AvisoDeTroca, NamesThePreferredKindAndTheOneUsed) {
    using enum TipoShell;
    const Regras windows = Regras::para_windows();
    EXPECT_EQ(shells::aviso_de_troca(PowerShell7, {WINPS, WindowsPowerShell}, windows),
              "PowerShell 7 indisponível; o terminal usou Windows PowerShell.");
    EXPECT_EQ(shells::aviso_de_troca(PromptDeComando, {pwsh_em("7"), PowerShell7}, windows),
              "Prompt de Comando indisponível; o terminal usou PowerShell 7.");
    // The path is the command prompt's for every kind on purpose: the warning depends on comparing
    // kinds, not paths. An automatic preference promises no particular shell, so nothing it ends
    // up with counts as a switch.
    for (const TipoShell usado : {PowerShell7, WindowsPowerShell, PromptDeComando}) {
        EXPECT_EQ(shells::aviso_de_troca(Automatico, {CMD, usado}, windows), std::nullopt);
        EXPECT_EQ(shells::aviso_de_troca(usado, {CMD, usado}, windows), std::nullopt);
    }
}

TEST(NomeDoShell, AStandInIsNamedAfterItsProgramAndTheKindsKeepTheirLabels) {
    using enum TipoShell;
    const Regras windows = Regras::para_windows();
    // The trailing underscore is needed: the GNU dialects of C++ predefine `linux` as a macro, and
    // the plain name would not compile there.
    const Regras linux_ = Regras::para_linux();
    struct Caso {
        shells::Shell shell;
        // A reference, so the two rule objects must outlive the table; they are declared before it
        // in the same scope.
        const Regras& regras;
        std::string nome;
    };
    const Caso casos[] = {
        {{CMD, PromptDeComando}, windows, "Prompt de Comando"},
        {{WINPS, WindowsPowerShell}, windows, "Windows PowerShell"},
        {{"/usr/bin/bash", PromptDeComando}, linux_, "bash"},
        {{"/bin/sh", PromptDeComando}, linux_, "sh"},
        {{"/opt/microsoft/powershell/7/pwsh", PowerShell7}, linux_, "PowerShell 7"},
    };
    for (const Caso& caso : casos) {
        EXPECT_EQ(shells::nome(caso.shell, caso.regras), caso.nome) << caso.shell.caminho;
    }
    EXPECT_EQ(shells::nome_do_tipo(PromptDeComando, linux_), "shell de login");
    EXPECT_EQ(shells::nome_do_tipo(PromptDeComando, windows), "Prompt de Comando");
    EXPECT_EQ(shells::aviso_de_troca(PowerShell7, {"/usr/bin/zsh", PromptDeComando}, linux_),
              "PowerShell 7 indisponível; o terminal usou zsh.");
    EXPECT_EQ(shells::aviso_de_troca(PromptDeComando,
                                     {"/opt/microsoft/powershell/7/pwsh", PowerShell7}, linux_),
              "Shell de login indisponível; o terminal usou PowerShell 7.");
}

// Unknown text is not an error: it falls back to the automatic choice. Case, a trailing space and
// a shortened name all count as unknown, so "cmd " does not select the command prompt.
TEST(Preferencia, TheWholeTextComparedExactly) {
    using enum TipoShell;
    const std::vector<std::pair<std::string, TipoShell>> casos = {
        {"automatico", Automatico},
        {"powershell7", PowerShell7},
        {"windows_powershell", WindowsPowerShell},
        {"cmd", PromptDeComando},
        {"PowerShell7", Automatico},
        {"POWERSHELL7", Automatico},
        {"cmd ", Automatico},
        {"", Automatico},
        {"powershell", Automatico},
    };
    for (const auto& [texto, tipo] : casos)
        EXPECT_EQ(shells::tipo_da_preferencia(texto), tipo) << texto;
    // Writing a kind and reading it back must give the same kind. Because unknown text reads as
    // automatic, a spelling changed on one side only would silently lose the user's choice.
    for (const TipoShell tipo : {Automatico, PowerShell7, WindowsPowerShell, PromptDeComando}) {
        EXPECT_EQ(shells::tipo_da_preferencia(shells::texto_da_preferencia(tipo)), tipo);
    }
}

TEST(Argumentos, EachPlatformsArgumentsForEachKind) {
    using enum TipoShell;
    using Lista = std::vector<std::string>;
    const Regras windows = Regras::para_windows();
    const Regras linux_ = Regras::para_linux();
    EXPECT_EQ(shells::argumentos(PowerShell7, windows), Lista{"-NoLogo"});
    EXPECT_EQ(shells::argumentos(WindowsPowerShell, windows), Lista{"-NoLogo"});
    // With /D, cmd.exe skips the AutoRun commands set in the registry.
    EXPECT_EQ(shells::argumentos(PromptDeComando, windows), Lista{"/D"});
    EXPECT_EQ(shells::argumentos(PowerShell7, linux_), Lista{"-NoLogo"});
    EXPECT_EQ(shells::argumentos(PromptDeComando, linux_), Lista{});
}

// ---------------------------------------------------------------------------------------------
// The Linux rules over a real tree
// ---------------------------------------------------------------------------------------------

// The real disk, with the login shell given by the test.
class SondaComLogin final : public shells::Sonda {
public:
    explicit SondaComLogin(std::optional<fs::path> login) : login_(std::move(login)) {}
    // Listings and file checks go to the real probe, so links and directories behave as they do on
    // disk.
    std::optional<std::vector<std::string>> listar(const fs::path& pasta) const override {
        return real_.listar(pasta);
    }
    bool arquivo_regular(const fs::path& caminho) const override {
        return real_.arquivo_regular(caminho);
    }
    // Only this answer is replaced, which keeps the results independent of the account that runs
    // the tests.
    std::optional<fs::path> shell_de_login() const override { return login_; }

private:
    shells::SondaReal real_;
    std::optional<fs::path> login_;
};

// Both roots point inside the temporary folder, so "bin/sh" is looked up as a file of the test's
// tree and never as the machine's own shell. Each test starts with an empty tree and creates just
// what it needs.
class LinuxTest : public testing::Test {
protected:
    // Creates the parent folders and a small file, and returns its full path. No execute
    // permission is set, and the tests still expect these files to be found, so the search goes by
    // file type and not by permission.
    fs::path arquivo(const fs::path& relativo) const {
        const fs::path caminho = temp.path() / relativo;
        fs::create_directories(caminho.parent_path());
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(caminho) << "#!/bin/sh\n";
        return caminho;
    }
    Raizes raizes() const { return {.programas = temp / "opt", .sistema = temp.path()}; }
    // Runs the whole search with the automatic preference; the login shell is the only input that
    // varies beyond the tree itself.
    std::vector<Shell> candidatos(std::optional<fs::path> login) const {
        return shells::candidatos(TipoShell::Automatico, raizes(), Regras::para_linux(),
                                  SondaComLogin(std::move(login)));
    }

    TempDir temp;
};

// Numbers decide, not text order, in which "7" would come after "10". The higher folders are
// decoys: 11 holds only the Windows file name, and in 12 "pwsh" is a directory.
TEST_F(LinuxTest, PowerShellSevenIsTheNewestNumberedFolderHoldingPwsh) {
    arquivo("opt/powershell/7/pwsh");
    const fs::path dez = arquivo("opt/powershell/10/pwsh");
    arquivo("opt/powershell/7-preview/pwsh");
    arquivo("opt/powershell/11/pwsh.exe");
    fs::create_directories(temp / "opt/powershell/12/pwsh");
    const auto achados = candidatos(std::nullopt);
    ASSERT_FALSE(achados.empty());
    EXPECT_EQ(achados.front(), (Shell{dez, TipoShell::PowerShell7}));
}

// The link is followed to decide that it is a regular file, but the result is the link's own path,
// not that of its target.
TEST_F(LinuxTest, ALinkToTheExecutableCounts) {
    const fs::path alvo = arquivo("real/pwsh");
    fs::create_directories(temp / "opt/powershell/7");
    fs::create_symlink(alvo, temp / "opt/powershell/7/pwsh");
    EXPECT_EQ(
        shells::pwsh_mais_recente(raizes(), Regras::para_linux(), SondaComLogin(std::nullopt)),
        temp / "opt/powershell/7/pwsh");
}

// The executable is scripted under both separators, so its absence from the result comes from the
// rules and not from a path that failed to match.
TEST(CandidatosLinux, WindowsPowerShellIsNeverFound) {
    SondaRoteirizada sonda;
    sonda.arquivos = {"/System32/WindowsPowerShell/v1.0/powershell.exe",
                      "/System32\\WindowsPowerShell\\v1.0\\powershell.exe", "/bin/sh"};
    const Raizes raizes = Raizes::do_sistema(Regras::para_linux(), sem_variavel);
    EXPECT_EQ(shells::candidatos(TipoShell::WindowsPowerShell, raizes, Regras::para_linux(), sonda),
              (std::vector<Shell>{{"/bin/sh", TipoShell::PromptDeComando}}));
    // PowerShell 7 is still tried after the preferred kind yields nothing, and that costs a single
    // listing.
    EXPECT_EQ(sonda.listadas, std::vector<std::string>{"/opt/microsoft/powershell"});
}

// A usable login shell replaces bin/sh, so the two are never offered together. A path that does
// not exist, a directory and no login shell at all each fall back to bin/sh.
TEST_F(LinuxTest, TheStandInIsTheLoginShellElseBinSh) {
    const fs::path login = arquivo("usr/bin/zsh");
    const fs::path sh = arquivo("bin/sh");
    fs::create_directories(temp / "pasta-shell");
    const std::vector<std::pair<std::optional<fs::path>, fs::path>> casos = {
        {login, login},
        {temp / "usr/bin/fish", sh},
        {temp / "pasta-shell", sh},
        {std::nullopt, sh},
    };
    for (const auto& [entrada, esperado] : casos) {
        EXPECT_EQ(candidatos(entrada), (std::vector<Shell>{{esperado, TipoShell::PromptDeComando}}))
            << testing::PrintToString(entrada);
    }
}

TEST_F(LinuxTest, NoStandInWithoutLoginShellOrBinSh) {
    // A directory in the place of the fallback shell must not count, just as for the login shell.
    fs::create_directories(temp / "bin/sh");
    EXPECT_TRUE(candidatos(temp / "nada").empty());
}

// The answer depends on the account running the test, so having no login shell passes without a
// check.
TEST(SondaReal, TheLoginShellIsAnAbsolutePathWhenThereIsOne) {
    if (const auto login = shells::SondaReal().shell_de_login()) {
        EXPECT_TRUE(login->is_absolute()) << *login;
    }
}

}  // namespace
