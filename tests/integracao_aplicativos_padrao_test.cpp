// The desktop's settings program that stands in for the Windows default-apps page: where it is
// looked for on "PATH", and how it is started.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "integracao.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using integracao::ProgramaDeConfiguracoes;

// Checks three things: a search that takes the text of PATH and a probe and gives the first known
// settings program with its arguments, a call that runs that search and starts what it finds, and
// the rule for what counts as executable. The first two get substitutes, a set of path strings in
// place of the disk and a lambda in place of the real start, so the desktop's programs need not be
// installed and none is launched. Only the last case touches real files, in a temporary folder.
const ProgramaDeConfiguracoes GNOME_EM_USR_BIN{"/usr/bin/gnome-control-center", {"default-apps"}};

// The probe owns its set, so it may be built from a temporary list. It compares exact text:
// "/usr/bin//gnome-control-center" would not match, which makes the entry "/usr/bin/" also pin how
// the path is joined.
integracao::Sondagem existem(std::set<std::string> programas) {
    return [programas = std::move(programas)](const fs::path& caminho) {
        return programas.contains(caminho.native());
    };
}

TEST(AplicativosPadrao, TheFirstKnownProgramOnAnAbsoluteEntryOfPath) {
    struct Caso {
        std::string path;
        std::set<std::string> programas;
        std::optional<ProgramaDeConfiguracoes> esperado;
    };
    // Where an entry must be skipped, the set still holds the path it would lead to,
    // "/gnome-control-center" for an empty PATH included. A search that tried such an entry would
    // find a program and fail the case.
    const std::vector<Caso> casos = {
        {"/usr/local/bin:/usr/bin", {"/usr/bin/gnome-control-center"}, GNOME_EM_USR_BIN},
        {"/usr/bin",
         {"/usr/bin/systemsettings"},
         ProgramaDeConfiguracoes{"/usr/bin/systemsettings", {"kcm_componentchooser"}}},
        // In one folder the known programs in their order; across folders the entries' order.
        {"/usr/bin",
         {"/usr/bin/systemsettings", "/usr/bin/gnome-control-center"},
         GNOME_EM_USR_BIN},
        {"/opt/kde/bin:/usr/bin",
         {"/usr/bin/gnome-control-center", "/opt/kde/bin/systemsettings"},
         ProgramaDeConfiguracoes{"/opt/kde/bin/systemsettings", {"kcm_componentchooser"}}},
        {"/usr/bin/", {"/usr/bin/gnome-control-center"}, GNOME_EM_USR_BIN},
        // Empty and relative entries name the current folder or one under it: never looked in.
        {":.:bin::/usr/bin:",
         {"gnome-control-center", "./gnome-control-center", "bin/gnome-control-center",
          "/usr/bin/gnome-control-center"},
         GNOME_EM_USR_BIN},
        {"", {"gnome-control-center", "/gnome-control-center"}, std::nullopt},
        {".:bin", {"./systemsettings", "bin/systemsettings"}, std::nullopt},
        {"/usr/bin:/bin", {}, std::nullopt},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(integracao::programa_de_aplicativos_padrao(caso.path, existem(caso.programas)),
                  caso.esperado)
            << caso.path;
    }
}

// One recorded start, held by value so it can be checked after the call has returned.
struct Inicio {
    fs::path programa;
    std::vector<std::string> argumentos;
};

TEST(AplicativosPadrao, TheProgramFoundIsStartedWithItsArgument) {
    std::vector<Inicio> inicios;
    const auto iniciar = [&](const fs::path& programa, const std::vector<std::string>& argumentos) {
        inicios.push_back({programa, argumentos});
        return platform::Status();
    };
    EXPECT_TRUE(integracao::abrir_aplicativos_padrao(
        "/usr/bin", existem({"/usr/bin/gnome-control-center"}), iniciar));
    ASSERT_EQ(inicios.size(), 1u);
    EXPECT_EQ(inicios[0].programa, "/usr/bin/gnome-control-center");
    EXPECT_EQ(inicios[0].argumentos, std::vector<std::string>{"default-apps"});
}

TEST(AplicativosPadrao, NoProgramAndAFailedStartGiveTheirMessages) {
    int inicios = 0;
    // The return type is spelled out because the body returns only an unexpected, from which
    // Status could not be deduced.
    const auto iniciar = [&](const fs::path&, const std::vector<std::string>&) -> platform::Status {
        ++inicios;
        return std::unexpected(platform::os_error(EACCES));
    };
    EXPECT_EQ(integracao::abrir_aplicativos_padrao("/usr/bin", existem({}), iniciar),
              std::unexpected(std::string(
                  "Não foi possível abrir as configurações de aplicativos padrão: nenhum programa "
                  "de configurações foi encontrado neste sistema")));
    // Still 0: with no program found, the starter is not called at all.
    EXPECT_EQ(inicios, 0);

    EXPECT_EQ(integracao::abrir_aplicativos_padrao("/usr/bin", existem({"/usr/bin/systemsettings"}),
                                                   iniciar),
              std::unexpected("Não foi possível abrir as configurações de aplicativos padrão: " +
                              platform::os_error(EACCES).message));
    // From 0 to 1: the refused start was tried once and not repeated.
    EXPECT_EQ(inicios, 1);
}

TEST(AplicativosPadrao, OnlyAnExecutableFileCountsAsAProgram) {
    TempDir pasta;
    // The mode is set by chmod after the file exists, so the umask cannot take bits away from it.
    const auto com_modo = [&](std::string_view nome, mode_t modo) {
        const fs::path arquivo = pasta.write(nome, "#!/bin/sh\n");
        ::chmod(arquivo.c_str(), modo);
        return arquivo;
    };
    const fs::path executavel = com_modo("executavel", 0755);
    const fs::path so_do_dono = com_modo("so-do-dono", 0700);
    const fs::path comum = com_modo("comum", 0644);
    fs::create_directory(pasta / "pasta");
    // A link is judged by what it leads to: this one counts as a program, while the dangling one
    // leads to nothing and does not.
    fs::create_symlink(executavel, pasta / "ligacao");
    fs::create_symlink(pasta / "nada", pasta / "ligacao-quebrada");

    EXPECT_TRUE(integracao::e_executavel(executavel));
    EXPECT_TRUE(integracao::e_executavel(so_do_dono));
    EXPECT_TRUE(integracao::e_executavel(pasta / "ligacao"));
    EXPECT_FALSE(integracao::e_executavel(comum));
    // A folder normally carries execute bits too, so the mode alone would not be enough to refuse
    // it.
    EXPECT_FALSE(integracao::e_executavel(pasta / "pasta"));
    EXPECT_FALSE(integracao::e_executavel(pasta / "ligacao-quebrada"));
    EXPECT_FALSE(integracao::e_executavel(pasta / "nada"));
}

}  // namespace
