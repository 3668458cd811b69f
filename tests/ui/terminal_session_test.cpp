// The shell session over fake back ends: the working folder, the trial of candidates, the
// warnings of a start, the exit events of the current start, and the panel's bindings.
#include "terminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "launch.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using shells::Regras;
using shells::Shell;
using shells::TipoShell;
using terminal::Ambiente;
using terminal::Evento;
using terminal::Sessao;

// What happened to one fake back end.
struct Registro {
    // The area and cell size of each resize, in the order they arrived.
    std::vector<std::pair<gui::Vec2, gui::Vec2>> tamanhos;
    bool encerrado = false;
};

// Writes its destruction into the shared record, which the Mundo also holds, so a test can still
// ask whether a back end has ended after the session has dropped it.
class BackendFalso final : public gui::term::Backend {
public:
    explicit BackendFalso(std::shared_ptr<Registro> registro) : registro_(std::move(registro)) {}
    ~BackendFalso() override { registro_->encerrado = true; }
    void write(std::string_view) override {}
    void resize(gui::Vec2 area, gui::Vec2 celula) override {
        registro_->tamanhos.emplace_back(area, celula);
    }
    std::string selected_text() const override { return {}; }
    gui::term::Screen* screen() override { return nullptr; }

private:
    std::shared_ptr<Registro> registro_;
};

// Folders and regular files by path; every other path does not exist.
class DiscoRoteirizado final : public launcher::Disco {
public:
    // Paths are compared as exact text, and folders are looked up before files. With only /cofre
    // in pastas, a question about /cofre/ finds nothing, so a session has to bring the path into
    // its plain form first.
    platform::Result<launcher::Metadados> metadados(const fs::path& caminho) const override {
        if (pastas.contains(caminho.native())) return launcher::Metadados{.e_pasta = true};
        if (arquivos.contains(caminho.native())) return launcher::Metadados{.e_arquivo = true};
        return std::unexpected(platform::os_error(ENOENT));
    }
    // Listing succeeds for every path, so whether a folder counts as accessible depends here on
    // metadados alone.
    platform::Status pode_listar(const fs::path&) const override { return {}; }
    std::optional<fs::path> diretorio_atual() const override { return "/atual"; }

    std::set<std::string> pastas;
    std::set<std::string> arquivos;
};

// The world one test's sessions see: it changes between starts as the test says.
struct Mundo {
    // Read at each call and not copied into the environment, so a change made after opening is
    // seen by whatever a session reads later.
    std::map<std::string, std::string> variaveis;
    std::vector<Shell> shells;
    // The key is the program text as launched, quotes included: a path with a space must be
    // entered with quotes around it, or the failure is not found and the shell starts.
    std::map<std::string, std::string> falhas_de_criacao;  // by program text
    std::shared_ptr<DiscoRoteirizado> disco = std::make_shared<DiscoRoteirizado>();
    // Holds every creation asked for, also those that failed, while registros has an entry only
    // for each back end that was made. After a failure the same index no longer means the same
    // shell in both lists.
    std::vector<gui::term::Launch> criados;
    std::vector<std::shared_ptr<Registro>> registros;
    std::vector<std::pair<TipoShell, shells::Raizes>> buscas;
    // The back ends that existed when each creation was asked for.
    std::vector<int> vivos_ao_criar;

    // Replaces the candidates but only adds their files. A test that wants a candidate without its
    // executable erases the file afterwards.
    void com_arquivos(const std::vector<Shell>& lista) {
        shells = lista;
        for (const Shell& shell : lista) disco->arquivos.insert(shell.caminho.native());
    }

    // The functions keep a pointer to this Mundo, so it must outlive the sessions opened from it
    // and stay in place. The tests declare it first for that order of destruction.
    Ambiente ambiente(Regras regras) {
        return {
            .variavel = [this](const char* nome) -> std::optional<std::string> {
                const auto achada = variaveis.find(nome);
                if (achada == variaveis.end()) return std::nullopt;
                return achada->second;
            },
            .criar_backend = [this](gui::term::Launch launch)
                -> std::expected<std::unique_ptr<gui::term::Backend>, std::string> {
                // Counted before the new back end is made: if a restart created it while the old
                // one was still there, the number would be 1 instead of 0.
                int vivos = 0;
                for (const auto& registro : registros) vivos += registro->encerrado ? 0 : 1;
                vivos_ao_criar.push_back(vivos);
                // Recorded before the scripted failure is looked up, so that the program, folder
                // and start number of a failed attempt can be checked too.
                criados.push_back(launch);
                if (const auto falha = falhas_de_criacao.find(launch.program);
                    falha != falhas_de_criacao.end()) {
                    return std::unexpected(falha->second);
                }
                registros.push_back(std::make_shared<Registro>());
                return std::make_unique<BackendFalso>(registros.back());
            },
            .candidatos =
                [this](TipoShell preferido, const shells::Raizes& raizes) {
                    buscas.emplace_back(preferido, raizes);
                    return shells;
                },
            .regras = std::move(regras),
            .disco = disco,
        };
    }

    // Builds the environment from this Mundo with Linux rules unless told otherwise. Tests that
    // must change a part of the environment call Sessao::abrir themselves.
    std::expected<Sessao, std::string> abrir(const fs::path& pasta, TipoShell preferido,
                                             Regras regras = Regras::para_linux()) {
        return Sessao::abrir(contexto, pasta, preferido, ambiente(std::move(regras)));
    }

    std::shared_ptr<gui::RepaintRequests> contexto = std::make_shared<gui::RepaintRequests>();
};

const Shell PWSH{"/opt/microsoft/powershell/7/pwsh", TipoShell::PowerShell7};
const Shell WINPS{R"(C:\Windows\System32\WindowsPowerShell\v1.0\powershell.exe)",
                  TipoShell::WindowsPowerShell};
const Shell CMD{R"(C:\Windows\System32\cmd.exe)", TipoShell::PromptDeComando};
// On Linux this kind stands for the plain shell: it gets no arguments, while cmd.exe under the
// same kind gets /D.
const Shell SH{"/bin/sh", TipoShell::PromptDeComando};
const Shell PWSH_WINDOWS{R"(C:\Program Files\PowerShell\7\pwsh.exe)", TipoShell::PowerShell7};

// Sends through the newest launch, so at least one must have been asked for. The start number is
// given apart from it, which lets a test deliver an event that carries another start's number.
void enviar(const Mundo& mundo, std::uint64_t inicio, gui::term::BackendEvent evento) {
    mundo.criados.back().sender->send({inicio, std::move(evento)});
}

using Textos = std::vector<std::string>;

TEST(Sessao, StartsTheFirstCandidateInTheVaultFolder) {
    Mundo mundo;
    mundo.disco->pastas.insert("/cofre");
    mundo.com_arquivos({PWSH, SH});
    auto sessao = mundo.abrir("/cofre", TipoShell::Automatico);
    ASSERT_TRUE(sessao) << sessao.error();
    EXPECT_TRUE(sessao->ativo());
    // Numbers begin at 1, and the launch carries the same number, which is how an event is matched
    // to its start.
    EXPECT_EQ(sessao->inicio(), 1u);
    EXPECT_EQ(sessao->shell(), PWSH);
    ASSERT_NE(sessao->backend(), nullptr);
    EXPECT_EQ(sessao->tomar_avisos(), Textos{});
    ASSERT_EQ(mundo.criados.size(), 1u);
    const gui::term::Launch& launch = mundo.criados[0];
    EXPECT_EQ(launch.start, 1u);
    EXPECT_EQ(launch.repaint, mundo.contexto);
    EXPECT_NE(launch.sender, nullptr);
    EXPECT_EQ(launch.program, PWSH.caminho.native());
    EXPECT_EQ(launch.arguments, Textos{"-NoLogo"});
    EXPECT_EQ(launch.folder, fs::path("/cofre"));
    ASSERT_EQ(mundo.buscas.size(), 1u);
    EXPECT_EQ(mundo.buscas[0].first, TipoShell::Automatico);
    // With no variables set, the Linux rules still give this folder as the root for installed
    // programs.
    EXPECT_EQ(mundo.buscas[0].second.programas, fs::path("/opt/microsoft"));
}

TEST(Sessao, TheSystemFoldersAreReadOnceAndThePreferenceKeptForRestarts) {
    Mundo mundo;
    mundo.variaveis = {{"ProgramFiles", R"(D:\Programas)"}, {"USERPROFILE", R"(C:\Users\ana)"}};
    mundo.disco->pastas.insert(R"(C:\Notas)");
    mundo.com_arquivos({WINPS});
    auto sessao = mundo.abrir(R"(C:\Notas)", TipoShell::WindowsPowerShell, Regras::para_windows());
    ASSERT_TRUE(sessao) << sessao.error();
    // Changed after the first start: the restart must search under the old D: folder, because the
    // session keeps the roots it read on opening. Only the candidate search runs again.
    mundo.variaveis["ProgramFiles"] = R"(E:\Outros)";
    ASSERT_TRUE(sessao->reiniciar());
    ASSERT_EQ(mundo.buscas.size(), 2u);
    for (const auto& [preferido, raizes] : mundo.buscas) {
        EXPECT_EQ(preferido, TipoShell::WindowsPowerShell);
        EXPECT_EQ(raizes.programas.native(), R"(D:\Programas)");
        // No variable names the system folder in this test, so the value is the one used in its
        // absence.
        EXPECT_EQ(raizes.sistema.native(), R"(C:\Windows)");
    }
    EXPECT_EQ(mundo.criados.back().folder, fs::path(R"(C:\Notas)"));
}

// In each case the bad candidate comes first and /bin/sh second. A missing file or an unusable
// path is refused before any creation, while in the last case the creation itself fails. All of
// them leave one text and go on to the next candidate.
TEST(Sessao, EachFailedCandidateLeavesItsTextAndTheNextOneIsTried) {
    struct Caso {
        Shell shell;
        bool no_disco;
        std::optional<std::string> erro_de_criacao;
        std::string falha;
    };
    // The length is needed because a plain literal would end at the null byte: nine characters of
    // folder, then p, the null, s and h make 13.
    const std::string nul("/usr/bin/p\0sh", 13);
    const std::vector<Caso> casos = {
        {PWSH, false, std::nullopt, "PowerShell 7 não abriu (arquivo não encontrado)."},
        {{"/usr/bin/\xff", TipoShell::PowerShell7},
         true,
         std::nullopt,
         "PowerShell 7 não abriu (o caminho do shell não é texto e não pode ser usado)."},
        {{"/usr/bin/p\"sh", TipoShell::WindowsPowerShell},
         true,
         std::nullopt,
         "Windows PowerShell não abriu (o caminho do shell contém aspas ou byte nulo)."},
        {{nul, TipoShell::WindowsPowerShell},
         true,
         std::nullopt,
         "Windows PowerShell não abriu (o caminho do shell contém aspas ou byte nulo)."},
        {PWSH, true, "Permission denied (os error 13)",
         "PowerShell 7 não abriu (Permission denied (os error 13))."},
    };
    for (const auto& caso : casos) {
        Mundo mundo;
        mundo.disco->pastas.insert("/cofre");
        mundo.com_arquivos({caso.shell, SH});
        if (!caso.no_disco) mundo.disco->arquivos.erase(caso.shell.caminho.native());
        if (caso.erro_de_criacao) {
            // The key has no quotes because none of these paths contains white space.
            mundo.falhas_de_criacao[caso.shell.caminho.native()] = *caso.erro_de_criacao;
        }
        auto sessao = mundo.abrir("/cofre", TipoShell::Automatico);
        ASSERT_TRUE(sessao) << sessao.error();
        EXPECT_EQ(sessao->shell(), SH);
        // Automatic: no switch warning, only the failure.
        EXPECT_EQ(sessao->tomar_avisos(), Textos{caso.falha});
        // The failed attempt before it belongs to the same start and does not use up a number.
        EXPECT_EQ(mundo.criados.back().start, 1u);
        EXPECT_EQ(mundo.criados.back().program, "/bin/sh");
        EXPECT_EQ(mundo.criados.back().arguments, Textos{});
    }
}

TEST(Sessao, AFallbackFromThePreferredKindAddsTheSwitchWarningAfterTheFailure) {
    Mundo mundo;
    mundo.variaveis = {{"USERPROFILE", R"(C:\Users\ana)"}};
    mundo.disco->pastas.insert(R"(C:\Notas)");
    mundo.com_arquivos({PWSH_WINDOWS, WINPS});
    // The path has a space in Program Files, so the launch names the program in quotes and the
    // failure has to be entered the same way.
    mundo.falhas_de_criacao["\"" + PWSH_WINDOWS.caminho.native() + "\""] = "Acesso negado.";
    auto sessao = mundo.abrir(R"(C:\Notas)", TipoShell::PowerShell7, Regras::para_windows());
    ASSERT_TRUE(sessao) << sessao.error();
    EXPECT_EQ(sessao->shell(), WINPS);
    // The order matters to the reader: first why PowerShell 7 did not open, then what was used in
    // its place. The second text appears because the preferred kind was named; an automatic choice
    // would not add it.
    EXPECT_EQ(sessao->tomar_avisos(),
              (Textos{"PowerShell 7 não abriu (Acesso negado.).",
                      "PowerShell 7 indisponível; o terminal usou Windows PowerShell."}));
    // Taking the warnings empties the list, so each is shown once.
    EXPECT_EQ(sessao->tomar_avisos(), Textos{});
    // Both attempts carried the number of this one start.
    ASSERT_EQ(mundo.criados.size(), 2u);
    EXPECT_EQ(mundo.criados[0].start, 1u);
    EXPECT_EQ(mundo.criados[1].start, 1u);
}

// White space here is more than the plain space: a tab, a no-break space and an ideographic space
// lead to quotes too. A path without any of them is passed on unchanged, and the arguments stay in
// their own list and are not quoted with it.
TEST(Sessao, AProgramPathWithWhiteSpaceIsQuoted) {
    const std::vector<std::pair<std::string, std::string>> casos = {
        {R"(C:\Program Files\PowerShell\7\pwsh.exe)",
         R"("C:\Program Files\PowerShell\7\pwsh.exe")"},
        {"C:\\Programas\u00A0novos\\pwsh.exe", "\"C:\\Programas\u00A0novos\\pwsh.exe\""},
        {"C:\\Programas\u3000novos\\pwsh.exe", "\"C:\\Programas\u3000novos\\pwsh.exe\""},
        {"C:\\Programas\tnovos\\pwsh.exe", "\"C:\\Programas\tnovos\\pwsh.exe\""},
        {R"(C:\Programas\pwsh.exe)", R"(C:\Programas\pwsh.exe)"},
    };
    for (const auto& [caminho, programa] : casos) {
        Mundo mundo;
        mundo.disco->pastas.insert(R"(C:\Notas)");
        mundo.com_arquivos({{caminho, TipoShell::PowerShell7}});
        auto sessao = mundo.abrir(R"(C:\Notas)", TipoShell::PowerShell7, Regras::para_windows());
        ASSERT_TRUE(sessao) << sessao.error();
        EXPECT_EQ(mundo.criados.back().program, programa);
        EXPECT_EQ(mundo.criados.back().arguments, Textos{"-NoLogo"});
    }
}

TEST(Sessao, NoShellFoundFailsAndChangesNothing) {
    // Each platform names the shells it looks for.
    Mundo windows;
    windows.disco->pastas.insert(R"(C:\Notas)");
    EXPECT_EQ(windows.abrir(R"(C:\Notas)", TipoShell::Automatico, Regras::para_windows()).error(),
              "Nenhum shell foi encontrado: PowerShell 7, Windows PowerShell e Prompt de Comando "
              "estão ausentes ou inacessíveis.");
    constexpr std::string_view NENHUM =
        "Nenhum shell foi encontrado: PowerShell 7 (pwsh), o shell de login e /bin/sh estão "
        "ausentes ou inacessíveis.";
    Mundo mundo;
    mundo.disco->pastas.insert("/cofre");
    EXPECT_EQ(mundo.abrir("/cofre", TipoShell::Automatico).error(), NENHUM);
    EXPECT_TRUE(mundo.criados.empty());

    mundo.falhas_de_criacao[PWSH.caminho.native()] = "primeira";
    // With the vault folder gone and the first shell failing, this start leaves two warnings,
    // which the failed start below must not remove.
    mundo.disco->pastas.clear();
    mundo.variaveis["HOME"] = "/home/ana";
    mundo.com_arquivos({PWSH, SH});
    auto sessao = mundo.abrir("/cofre", TipoShell::Automatico);
    ASSERT_TRUE(sessao) << sessao.error();
    // With no candidates left, iniciar stops before it touches the running shell. The back end,
    // the shell, the number and the waiting warnings therefore all stay as the first start left
    // them.
    mundo.shells.clear();
    EXPECT_EQ(sessao->iniciar().error(), NENHUM);
    EXPECT_TRUE(sessao->ativo());
    EXPECT_NE(sessao->backend(), nullptr);
    EXPECT_EQ(sessao->shell(), SH);
    EXPECT_EQ(sessao->inicio(), 1u);
    EXPECT_EQ(
        sessao->tomar_avisos(),
        (Textos{"A pasta do cofre não está acessível. O terminal começou na pasta do usuário.",
                "PowerShell 7 não abriu (primeira)."}));
}

// The three candidates fail for their own reasons: creation, a missing file, creation again. The
// error gives their texts in the order they were tried, behind one opening sentence.
TEST(Sessao, EveryCandidateFailedJoinsTheFailureTexts) {
    Mundo mundo;
    mundo.disco->pastas.insert(R"(C:\Notas)");
    mundo.com_arquivos({PWSH_WINDOWS, WINPS, CMD});
    mundo.disco->arquivos.erase(WINPS.caminho.native());
    mundo.falhas_de_criacao["\"" + PWSH_WINDOWS.caminho.native() + "\""] = "um";
    mundo.falhas_de_criacao[CMD.caminho.native()] = "dois";
    EXPECT_EQ(mundo.abrir(R"(C:\Notas)", TipoShell::Automatico, Regras::para_windows()).error(),
              "Nenhum shell abriu. PowerShell 7 não abriu (um). Windows PowerShell não abriu "
              "(arquivo não encontrado). Prompt de Comando não abriu (dois).");
}

TEST(Sessao, AFailedRestartLeavesNoBackEndAndKeepsTheLastStart) {
    Mundo mundo;
    mundo.disco->pastas.insert("/cofre");
    // /bin/sh fails on the first start, so the session runs PowerShell 7, and registros[0] belongs
    // to that one although it was the second attempt.
    mundo.falhas_de_criacao["/bin/sh"] = "anterior";
    mundo.com_arquivos({SH, PWSH});
    auto sessao = mundo.abrir("/cofre", TipoShell::Automatico);
    ASSERT_TRUE(sessao) << sessao.error();
    mundo.falhas_de_criacao[PWSH.caminho.native()] = "agora";
    // The login shell's stand-in is named after its program.
    EXPECT_EQ(sessao->reiniciar().error(),
              "Nenhum shell abriu. sh não abriu (anterior). PowerShell 7 não abriu (agora).");
    // A restart ends the running shell before it tries the candidates, so when they all fail
    // nothing is left to go back to. A start that finds no candidate at all differs: it leaves the
    // shell running.
    EXPECT_TRUE(mundo.registros[0]->encerrado);
    EXPECT_EQ(sessao->backend(), nullptr);
    EXPECT_FALSE(sessao->ativo());
    EXPECT_EQ(sessao->shell(), PWSH);
    EXPECT_EQ(sessao->inicio(), 1u);
    // The texts of the failed restart are in its error alone. Only the warning from the first
    // start is still waiting here.
    EXPECT_EQ(sessao->tomar_avisos(), Textos{"sh não abriu (anterior)."});
    // The next start takes the following number.
    mundo.falhas_de_criacao.clear();
    // A start that failed as a whole takes no number, so this one is 2 and not 3.
    ASSERT_TRUE(sessao->iniciar());
    EXPECT_EQ(sessao->inicio(), 2u);
}

struct CasoDePasta {
    std::string nome;
    Regras regras;
    std::string cofre;
    std::map<std::string, std::string> variaveis;
    Shell shell;
    // The folder the launch must carry. Empty means that it names none and the shell begins in the
    // default folder.
    std::optional<std::string> pasta;
    Textos avisos;
};

// The vault folder of `caso` is a folder unless the case says otherwise by its path.
void verificar(const CasoDePasta& caso) {
    SCOPED_TRACE(caso.nome);
    Mundo mundo;
    mundo.variaveis = caso.variaveis;
    // The folders of both platforms exist in every case, so a case makes its vault missing only by
    // naming another path.
    for (const char* pasta : {R"(C:\Notas)", "/cofre"}) mundo.disco->pastas.insert(pasta);
    mundo.disco->arquivos.insert("/cofre-arquivo");
    mundo.com_arquivos({caso.shell});
    // The single candidate is also of the preferred kind, so no switch warning can mix with the
    // folder's warnings.
    auto sessao = mundo.abrir(caso.cofre, caso.shell.tipo, caso.regras);
    ASSERT_TRUE(sessao) << sessao.error();
    // The user's folder is compared as the variable gives it. It is not on the scripted disk, so
    // the session takes it without looking whether it exists.
    EXPECT_EQ(mundo.criados.back().folder,
              caso.pasta ? std::optional<fs::path>(*caso.pasta) : std::nullopt);
    EXPECT_EQ(sessao->tomar_avisos(), caso.avisos);
}

// An accessible vault is used with its trailing separator removed. Otherwise the user's folder is
// taken, or none if its variable is missing or empty, and the warning joins the reason with the
// result. On Windows a path that begins with two backslashes counts as a network path, even the
// long form of a local folder that exists.
TEST(Sessao, TheWorkingFolderAndItsWarning) {
    const Regras windows = Regras::para_windows();
    const Regras linux_ = Regras::para_linux();
    const std::map<std::string, std::string> perfil{{"USERPROFILE", R"(C:\Users\ana)"}};
    const std::map<std::string, std::string> home{{"HOME", "/home/ana"}};
    const std::string rede = "O cofre está em um caminho de rede.";
    const std::string inacessivel = "A pasta do cofre não está acessível.";
    const std::string usuario = " O terminal começou na pasta do usuário.";
    const std::string padrao = " O terminal começou no diretório padrão.";
    // The Command Prompt starts in the user's folder even when the vault is accessible, with this
    // warning of its own. On a network share it comes after the vault's warning, and without
    // USERPROFILE it is left out, since there is no such folder to start in.
    const std::string prompt = "O Prompt de Comando começou na pasta do usuário.";
    // Taken from the function that refuses the empty path, so the expected warning follows its
    // wording.
    const std::string recusa = launch::classificar("", false, launcher::DiscoReal()).error();
    const std::vector<CasoDePasta> casos = {
        {"network share",
         windows,
         R"(\\srv\notas)",
         perfil,
         PWSH_WINDOWS,
         R"(C:\Users\ana)",
         {rede + usuario}},
        {"long form",
         windows,
         R"(\\?\C:\Notas)",
         perfil,
         PWSH_WINDOWS,
         R"(C:\Users\ana)",
         {rede + usuario}},
        {"network without USERPROFILE",
         windows,
         R"(\\srv\notas)",
         {},
         PWSH_WINDOWS,
         std::nullopt,
         {rede + padrao}},
        {"accessible", windows, R"(C:\Notas\)", perfil, PWSH_WINDOWS, R"(C:\Notas)", {}},
        {"missing",
         windows,
         R"(C:\Sumiu)",
         perfil,
         WINPS,
         R"(C:\Users\ana)",
         {inacessivel + usuario}},
        {"Command Prompt in an accessible vault",
         windows,
         R"(C:\Notas)",
         perfil,
         CMD,
         R"(C:\Users\ana)",
         {prompt}},
        {"Command Prompt without USERPROFILE", windows, R"(C:\Notas)", {}, CMD, std::nullopt, {}},
        {"Command Prompt on a network share",
         windows,
         R"(\\srv\notas)",
         perfil,
         CMD,
         R"(C:\Users\ana)",
         {rede + usuario, prompt}},
        {"Linux accessible", linux_, "/cofre/", home, PWSH, "/cofre", {}},
        {"Linux stand-in in the vault folder", linux_, "/cofre", home, SH, "/cofre", {}},
        {"Linux missing", linux_, "/sumiu", home, SH, "/home/ana", {inacessivel + usuario}},
        {"Linux a file",
         linux_,
         "/cofre-arquivo",
         home,
         PWSH,
         "/home/ana",
         {inacessivel + usuario}},
        {"Linux missing without HOME",
         linux_,
         "/sumiu",
         {},
         PWSH,
         std::nullopt,
         {inacessivel + padrao}},
        {"Linux HOME set but empty",
         linux_,
         "/sumiu",
         {{"HOME", ""}},
         PWSH,
         std::nullopt,
         {inacessivel + padrao}},
        {"Linux relative vault",
         linux_,
         "relativo",
         home,
         PWSH,
         "/home/ana",
         {inacessivel + usuario}},
        {"Linux refused",
         linux_,
         "",
         home,
         PWSH,
         "/home/ana",
         {"O caminho do cofre não é aceito pelo terminal (" + recusa + ")." + usuario}},
        {"Linux USERPROFILE is not the user's folder",
         linux_,
         "/sumiu",
         perfil,
         PWSH,
         std::nullopt,
         {inacessivel + padrao}},
    };
    for (const auto& caso : casos) verificar(caso);
}

TEST(Sessao, TheCommandPromptReadsTheUsersFolderAgainWhenItsTurnComes) {
    Mundo mundo;
    mundo.com_arquivos({PWSH_WINDOWS, CMD});
    // Changed here before opening, because mundo.abrir would build an environment of its own with
    // the plain variable lookup.
    Ambiente ambiente = mundo.ambiente(Regras::para_windows());
    int leituras = 0;
    ambiente.variavel = [&](const char* nome) -> std::optional<std::string> {
        if (std::string_view(nome) != "USERPROFILE") return std::nullopt;
        // The first reading serves the whole start, since the vault is on a network share.
        // PowerShell 7 is launched there and fails. The Command Prompt asks again, so it gets the
        // second answer.
        return ++leituras == 1 ? R"(C:\Users\antes)" : R"(C:\Users\depois)";
    };
    mundo.falhas_de_criacao["\"" + PWSH_WINDOWS.caminho.native() + "\""] = "falhou";
    auto sessao = Sessao::abrir(mundo.contexto, R"(\\srv\notas)", TipoShell::Automatico, ambiente);
    ASSERT_TRUE(sessao) << sessao.error();
    ASSERT_EQ(mundo.criados.size(), 2u);
    EXPECT_EQ(mundo.criados[0].folder, fs::path(R"(C:\Users\antes)"));
    EXPECT_EQ(mundo.criados[1].folder, fs::path(R"(C:\Users\depois)"));
}

TEST(Sessao, AVaultThatIsALinkToAMissingFolderIsNotAccessible) {
    TempDir temp;
    // The link itself exists but its target does not. A check that looked only at the link would
    // take the vault for accessible and start the shell in a folder it cannot enter.
    fs::create_symlink(temp / "sumiu", temp / "cofre");
    fs::create_directories(temp / "real");
    fs::create_symlink(temp / "real", temp / "ligado");
    Mundo mundo;
    mundo.variaveis = {{"HOME", "/home/ana"}};
    Ambiente ambiente = mundo.ambiente(Regras::para_linux());
    // Links need a real file system, which the scripted disk cannot show. Back ends are still the
    // fake ones, so no shell runs.
    ambiente.disco = std::make_shared<launcher::DiscoReal>();
    // The candidate's executable is checked on the real disk too.
    mundo.shells = {{temp.write("sh", "#!/bin/sh\n"), TipoShell::PromptDeComando}};
    auto quebrado = Sessao::abrir(mundo.contexto, temp / "cofre", TipoShell::Automatico, ambiente);
    ASSERT_TRUE(quebrado) << quebrado.error();
    EXPECT_EQ(
        quebrado->tomar_avisos(),
        Textos{"A pasta do cofre não está acessível. O terminal começou na pasta do usuário."});
    auto ligado = Sessao::abrir(mundo.contexto, temp / "ligado", TipoShell::Automatico, ambiente);
    ASSERT_TRUE(ligado) << ligado.error();
    EXPECT_EQ(ligado->tomar_avisos(), Textos{});
    // The launch keeps the link's own path and does not replace it with the folder it leads to.
    EXPECT_EQ(mundo.criados.back().folder, temp / "ligado");
}

// An exit of start 1 still waits when the session moves on to start 2. If it were taken for the
// new shell's, a terminal that had just opened would be shown as ended.
TEST(Sessao, ARestartIgnoresTheOldStartsQueuedExit) {
    Mundo mundo;
    mundo.disco->pastas.insert("/cofre");
    mundo.com_arquivos({PWSH});
    auto sessao = mundo.abrir("/cofre", TipoShell::Automatico);
    ASSERT_TRUE(sessao) << sessao.error();
    enviar(mundo, 1, gui::term::events::Exited{});
    ASSERT_TRUE(sessao->reiniciar());
    // The old back end was gone before the new one was created.
    EXPECT_EQ(mundo.vivos_ao_criar, (std::vector<int>{0, 0}));
    EXPECT_EQ(sessao->inicio(), 2u);
    EXPECT_EQ(mundo.criados.back().start, 2u);
    EXPECT_EQ(sessao->drenar(), std::vector<Evento>{});
    EXPECT_TRUE(sessao->ativo());
    enviar(mundo, 2, gui::term::events::Exited{});
    // The same event with number 2 does count: it is reported once and makes the session inactive.
    EXPECT_EQ(sessao->drenar(), std::vector<Evento>{Evento{}});
    EXPECT_FALSE(sessao->ativo());
    // The back end stays until a restart, an end or the drop.
    EXPECT_NE(sessao->backend(), nullptr);
}

TEST(Sessao, TwoExitsInOneDrainGiveOneEvent) {
    Mundo mundo;
    mundo.disco->pastas.insert("/cofre");
    mundo.com_arquivos({PWSH});
    auto sessao = mundo.abrir("/cofre", TipoShell::Automatico);
    ASSERT_TRUE(sessao) << sessao.error();
    EXPECT_EQ(sessao->drenar(), std::vector<Evento>{});
    // Output and title changes are read from the queue but are not events for the session's user,
    // and the shell stays active.
    enviar(mundo, 1, gui::term::events::Output{});
    enviar(mundo, 1, gui::term::events::Title{"pwsh"});
    EXPECT_EQ(sessao->drenar(), std::vector<Evento>{});
    EXPECT_TRUE(sessao->ativo());
    enviar(mundo, 1, gui::term::events::Exited{});
    // Number 0 belongs to no start of this session and is passed over. The two exits around it are
    // for the current one, and the second finds the shell already ended.
    enviar(mundo, 0, gui::term::events::Exited{});
    enviar(mundo, 1, gui::term::events::Exited{});
    EXPECT_EQ(sessao->drenar(), std::vector<Evento>{Evento{}});
    // The same holds across drains: once the end was reported, a further exit of that start gives
    // nothing.
    enviar(mundo, 1, gui::term::events::Exited{});
    EXPECT_EQ(sessao->drenar(), std::vector<Evento>{});
}

TEST(Sessao, EndingDropsTheBackEndAndKeepsWhatTheStartLeft) {
    Mundo mundo;
    mundo.disco->pastas.insert(R"(C:\Notas)");
    mundo.variaveis = {{"USERPROFILE", R"(C:\Users\ana)"}};
    mundo.com_arquivos({CMD});
    auto sessao = mundo.abrir(R"(C:\Notas)", TipoShell::Automatico, Regras::para_windows());
    ASSERT_TRUE(sessao) << sessao.error();
    EXPECT_EQ(mundo.criados.back().arguments, Textos{"/D"});
    sessao->redimensionar({640, 480}, {8, 16});
    EXPECT_EQ(mundo.registros[0]->tamanhos,
              (std::vector<std::pair<gui::Vec2, gui::Vec2>>{{{640, 480}, {8, 16}}}));
    // Ending drops the back end at once but leaves the shell, the start number and the untaken
    // warnings, so a panel can still say what had been running.
    sessao->encerrar();
    EXPECT_TRUE(mundo.registros[0]->encerrado);
    EXPECT_EQ(sessao->backend(), nullptr);
    EXPECT_FALSE(sessao->ativo());
    EXPECT_EQ(sessao->shell(), CMD);
    EXPECT_EQ(sessao->inicio(), 1u);
    // Without a back end a resize has nowhere to go. The old record stays at one entry, and the
    // call must not fail on the missing back end.
    sessao->redimensionar({100, 100}, {8, 16});
    EXPECT_EQ(mundo.registros[0]->tamanhos.size(), 1u);
    EXPECT_EQ(sessao->tomar_avisos(), Textos{"O Prompt de Comando começou na pasta do usuário."});
}

TEST(Sessao, DroppingTheSessionEndsTheShellAndAMoveKeepsIt) {
    Mundo mundo;
    mundo.disco->pastas.insert("/cofre");
    mundo.com_arquivos({PWSH});
    {
        // The inner scope lets both sessions be destroyed before the records are read.
        auto sessao = mundo.abrir("/cofre", TipoShell::Automatico);
        ASSERT_TRUE(sessao) << sessao.error();
        Sessao movida = std::move(*sessao);
        // The moved-from session still exists here. It must hold no claim on the back end, neither
        // now nor when it is destroyed.
        EXPECT_FALSE(mundo.registros[0]->encerrado);
        EXPECT_TRUE(movida.ativo());
        // A restart after the move shows that the environment and the queue came along too, not
        // only the running shell.
        ASSERT_TRUE(movida.reiniciar());
    }
    EXPECT_TRUE(mundo.registros[0]->encerrado);
    // The first back end ended with the restart, this one with the end of the scope, without a
    // call to encerrar.
    EXPECT_TRUE(mundo.registros[1]->encerrado);
}

// The real back end: a program under a path with a space starts in the vault folder, and its
// exit reaches the session as the current start's.
TEST(SessaoReal, AShellUnderAPathWithASpaceRunsInTheVaultAndItsExitIsSeen) {
    TempDir temp;
    fs::create_directories(temp / "meus shells");
    fs::create_directories(temp / "cofre");
    // The script writes its folder to a relative path, so the file lands in the vault only if the
    // shell was really started there. It then ends by itself, which produces the exit that is
    // waited for.
    const fs::path script = temp.write("meus shells/sh", "#!/bin/sh\npwd -P > onde.txt\n");
    // Without the right to execute, the script could not be started as a program.
    fs::permissions(script, fs::perms::owner_all);
    Ambiente ambiente = Ambiente::real();
    // Only the search for candidates is replaced; disk, variables and back end are the real ones.
    // A shell installed on the machine therefore has no part in the result.
    ambiente.candidatos = [&](TipoShell, const shells::Raizes&) {
        return std::vector<Shell>{{script, TipoShell::PromptDeComando}};
    };
    auto sessao = Sessao::abrir(std::make_shared<gui::RepaintRequests>(), temp / "cofre",
                                TipoShell::Automatico, ambiente);
    ASSERT_TRUE(sessao) << sessao.error();
    EXPECT_EQ(sessao->tomar_avisos(), Textos{});
    bool saiu = false;
    // The exit comes from another process at a time the test cannot know, so it asks every 5
    // milliseconds. The limit turns an exit that does not arrive into a failure instead of an
    // endless wait.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!saiu && std::chrono::steady_clock::now() < limite) {
        saiu = !sessao->drenar().empty();
        if (!saiu) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(saiu);
    EXPECT_FALSE(sessao->ativo());
    // pwd -P prints the path with links resolved, so the expected folder must be resolved as well,
    // or a temporary folder reached through a link would not match.
    EXPECT_EQ(TempDir::read_file(temp / "cofre/onde.txt"),
              fs::canonical(temp / "cofre").string() + "\n");
}

TEST(Atalhos, CtrlAndCommandClicksOpenNothingAndCtrlUSendsNak) {
    using gui::term::Binding;
    using gui::term::KeyTrigger;
    using gui::term::PointerTrigger;
    // The click entry stands twice because both the Ctrl and the Command binding come out as Ctrl
    // here. The lists are compared whole, so an added, missing or moved binding fails the test.
    const std::vector<Binding> esperados = {
        {PointerTrigger{gui::PointerButton::Primary, gui::CTRL_KEY}, gui::term::bound::Ignore{}},
        {PointerTrigger{gui::PointerButton::Primary, gui::CTRL_KEY}, gui::term::bound::Ignore{}},
        {KeyTrigger{gui::Key::U, gui::CTRL_KEY}, gui::term::bound::SendBytes{"\x15"}},
    };
    EXPECT_EQ(terminal::atalhos(), esperados);
}

}  // namespace
