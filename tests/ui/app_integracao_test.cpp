// The application's side of the Explorer integration: the registry it holds and its requests
// carried out with its executable path, process starter, toasts and the system's "PATH".
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "app.h"
#include "app_fixture.h"
#include "integracao.h"

namespace {

namespace fs = std::filesystem;
using app::acoes::Integration;
using integracao::Grupo;
using integracao::RegistroIndisponivel;
using integracao::RegistroMemoria;

// Given to the app by iniciar, then expected back in the pending confirmation and used to query
// the registry's state, so both sides must use this one constant.
const fs::path EXE = "/opt/vellumark/vellumark";
const std::string INDISPONIVEL = "O registro do Windows não está disponível neste sistema.";

// One call of the process starter, recorded before its result is chosen, so a start that fails is
// listed too.
struct Inicio {
    fs::path programa;
    std::vector<std::string> argumentos;
};

// The base fixture guards APPDATA and TMPDIR but not "PATH", which these tests replace or unset.
// This class saves it before the test body and puts it back afterwards, so a test may change it
// freely.
class AppIntegracaoTest : public AppTest {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        // Copied into a string because a later setenv may invalidate the pointer from getenv. An
        // unset variable stays nullopt, distinct from one set to an empty value.
        path_ = path ? std::optional<std::string>(path) : std::nullopt;
    }
    void TearDown() override {
        // GoogleTest runs this even after a failed ASSERT, so a test that stops halfway does not
        // leave its "PATH" to the next one.
        if (path_) {
            setenv("PATH", path_->c_str(), 1);
        } else {
            unsetenv("PATH");
        }
    }

    // The application with a known executable and a starter that only records.
    app::App& iniciar(app::Partida partida = {}) {
        // start builds a new App, so the executable and the starter have to be set after it, and
        // again for a second app in the same test.
        app::App& a = start(std::move(partida));
        a.executavel = EXE;
        a.iniciar_processo = [this](const fs::path& programa,
                                    const std::vector<std::string>& argumentos) {
            inicios.push_back({programa, argumentos});
            // Read at the moment of the call, so a test can let one start succeed and make the
            // next fail on the same app.
            return falha_ao_iniciar ? platform::Status(std::unexpected(*falha_ao_iniciar))
                                    : platform::Status();
        };
        return a;
    }
    std::vector<std::string> toasts() const {
        std::vector<std::string> textos;
        for (const auto& toast : app->toasts) textos.push_back(toast.texto);
        return textos;
    }
    // A folder on "PATH" holding an executable settings program.
    fs::path programa_no_path(std::string_view nome) {
        const fs::path pasta = dir / "bin";
        fs::create_directories(pasta);
        const fs::path programa = dir.write("bin/" + std::string(nome), "#!/bin/sh\n");
        ::chmod(programa.c_str(), 0755);
        // Replaces the whole of "PATH", so a settings program installed on the machine cannot be
        // found instead. The relative entry comes first, so the search must get past it to reach
        // the absolute folder.
        setenv("PATH", ("relativo:" + pasta.native()).c_str(), 1);
        return programa;
    }

    std::vector<Inicio> inicios;
    // The error the starter returns; while it is empty, starts succeed.
    std::optional<platform::OsError> falha_ao_iniciar;

private:
    // What "PATH" held before the test, or nullopt if it was not set.
    std::optional<std::string> path_;
};

TEST_F(AppIntegracaoTest, ThisSystemHasNoRegistryAndTheScreenshotModeAnEmptyOneInMemory) {
    start();
    EXPECT_NE(dynamic_cast<RegistroIndisponivel*>(app->registro.get()), nullptr);
    EXPECT_EQ(app->confirma_integracao, std::nullopt);

    // This start replaces the first app and its registry, so the pointer below is taken from the
    // new one.
    start({.screenshot = dir / "shot.png"});
    const auto* memoria = dynamic_cast<RegistroMemoria*>(app->registro.get());
    ASSERT_NE(memoria, nullptr);
    EXPECT_TRUE(memoria->disponivel());
    EXPECT_TRUE(memoria->valores.empty());
    // Counted apart from the values: an entry written and then removed would leave the map empty
    // but not this count at zero.
    EXPECT_EQ(memoria->gravacoes, 0u);
}

TEST_F(AppIntegracaoTest, OutsideTheScreenshotModeAConfirmedChangeEndsWithTheUnavailableMessage) {
    app::App& a = iniciar();
    // Kinds 0 and 1 are the folder and Markdown groups; with on and off that makes four rounds. No
    // round cancels, so the next ask has to replace a confirmation that still shows an error.
    for (const std::uint8_t tipo : {0, 1}) {
        for (const std::uint8_t ativar : {1, 0}) {
            a.run_integracao(Integration{app::IntegrationKind(tipo), ativar});
            a.run_integracao(Integration{app::IntegrationKind::Confirm});
            ASSERT_TRUE(a.confirma_integracao);
            EXPECT_EQ(a.confirma_integracao->erro, INDISPONIVEL);
            EXPECT_EQ(a.confirma_integracao->ativar, ativar == 1);
            EXPECT_EQ(a.confirma_integracao->grupo, tipo == 0 ? Grupo::Pastas : Grupo::Markdown);
        }
    }
    // The failure is told inside the confirmation, which stays open until it is cancelled, and not
    // by a toast.
    EXPECT_TRUE(toasts().empty());
    a.run_integracao(Integration{app::IntegrationKind::Cancel});
    EXPECT_EQ(a.confirma_integracao, std::nullopt);
}

TEST_F(AppIntegracaoTest, InTheScreenshotModeAConfirmedChangeIsWrittenAndToasted) {
    app::App& a = iniciar({.screenshot = dir / "shot.png"});
    // A toast's expiry counts from this clock, so it is fixed before the change is confirmed;
    // below, the expiry must be 10 plus the toast's duration.
    a.clock = 10;
    a.run_integracao(Integration{app::IntegrationKind::MarkdownAssociation, 1});
    EXPECT_EQ(a.confirma_integracao->programa, EXE);
    a.run_integracao(Integration{app::IntegrationKind::Confirm});
    EXPECT_EQ(a.confirma_integracao, std::nullopt);
    ASSERT_EQ(toasts(), std::vector<std::string>{"Integração ativada."});
    EXPECT_EQ(a.toasts[0].expira, 10 + app::DURACAO_TOAST);
    // Reads the state back from the registry itself, so the toast alone does not pass for a
    // written change.
    EXPECT_EQ(integracao::estado(*a.registro, Grupo::Markdown, EXE, false),
              integracao::Situacao(integracao::Situacao::Ativa{}));

    // Turning it off must take out all that turning it on wrote: the in-memory registry ends with
    // no values, as it started.
    a.run_integracao(Integration{app::IntegrationKind::MarkdownAssociation, 0});
    a.run_integracao(Integration{app::IntegrationKind::Confirm});
    EXPECT_EQ(toasts(), (std::vector<std::string>{"Integração ativada.", "Integração removida."}));
    EXPECT_TRUE(dynamic_cast<RegistroMemoria&>(*a.registro).valores.empty());
}

TEST_F(AppIntegracaoTest, TheQueuedActionReachesTheIntegration) {
    app::App& a = iniciar({.screenshot = dir / "shot.png"});
    // Goes through the general action dispatcher where the other tests call run_integracao
    // directly, so this covers the route between the two.
    a.run_action(context, Integration{app::IntegrationKind::FolderMenu, 1});
    ASSERT_TRUE(a.confirma_integracao);
    EXPECT_EQ(a.confirma_integracao->grupo, Grupo::Pastas);
    a.run_action(context, Integration{app::IntegrationKind::Confirm});
    EXPECT_EQ(a.confirma_integracao, std::nullopt);
    EXPECT_EQ(toasts(), std::vector<std::string>{"Integração ativada."});
}

TEST_F(AppIntegracaoTest, WithoutAnExecutableAnAskIsRefusedWithAToast) {
    app::App& a = iniciar({.screenshot = dir / "shot.png"});
    // Cleared after iniciar, which sets it. The ask is refused before a confirmation exists, so
    // the Confirm that follows has nothing to carry out and adds no second toast.
    a.executavel = std::nullopt;
    a.run_integracao(Integration{app::IntegrationKind::FolderMenu, 1});
    a.run_integracao(Integration{app::IntegrationKind::Confirm});
    EXPECT_EQ(a.confirma_integracao, std::nullopt);
    EXPECT_EQ(toasts(),
              std::vector<std::string>{"Não foi possível localizar o executável deste programa; a "
                                       "integração não foi alterada."});
    EXPECT_EQ(dynamic_cast<RegistroMemoria&>(*a.registro).gravacoes, 0u);
}

TEST_F(AppIntegracaoTest, AnUnknownKindDoesNothing) {
    app::App& a = iniciar();
    a.run_integracao(Integration{app::IntegrationKind::FolderMenu, 1});
    // Kept for comparison: a kind outside the known ones must leave a pending request as it was,
    // neither confirming nor cancelling it.
    const auto pendente = a.confirma_integracao;
    a.run_integracao(Integration{app::IntegrationKind(5), 1});
    a.run_integracao(Integration{app::IntegrationKind(255)});
    EXPECT_EQ(a.confirma_integracao, pendente);
    EXPECT_TRUE(toasts().empty());
    EXPECT_TRUE(inicios.empty());
}

TEST_F(AppIntegracaoTest, TheDefaultAppsSettingsStartThroughTheProcessStarter) {
    app::App& a = iniciar();
    const fs::path programa = programa_no_path("systemsettings");
    a.run_integracao(Integration{app::IntegrationKind::OpenDefaultApps});
    ASSERT_EQ(inicios.size(), 1u);
    // The starter gets the full path found through "PATH", not the bare program name.
    EXPECT_EQ(inicios[0].programa, programa);
    EXPECT_EQ(inicios[0].argumentos, std::vector<std::string>{"kcm_componentchooser"});
    EXPECT_TRUE(toasts().empty());

    // The second start fails, and the toast joins a fixed text with the system's message for the
    // error. The successful start before it gave no toast, so this one stands alone in the list.
    falha_ao_iniciar = platform::os_error(ENOEXEC);
    a.run_integracao(Integration{app::IntegrationKind::OpenDefaultApps});
    EXPECT_EQ(toasts(), std::vector<std::string>{
                            "Não foi possível abrir as configurações de aplicativos padrão: " +
                            platform::os_error(ENOEXEC).message});
}

TEST_F(AppIntegracaoTest, NoSettingsProgramOnPathGivesItsToast) {
    app::App& a = iniciar();
    fs::create_directories(dir / "vazia");
    setenv("PATH", (dir / "vazia").c_str(), 1);
    a.run_integracao(Integration{app::IntegrationKind::OpenDefaultApps});
    // The second case: no "PATH" at all, after one that names an empty folder. Both give the same
    // message, and the two equal toasts are kept side by side. TearDown restores the variable.
    unsetenv("PATH");
    a.run_integracao(Integration{app::IntegrationKind::OpenDefaultApps});
    const std::string mensagem =
        "Não foi possível abrir as configurações de aplicativos padrão: nenhum programa de "
        "configurações foi encontrado neste sistema";
    EXPECT_EQ(toasts(), (std::vector<std::string>{mensagem, mensagem}));
    EXPECT_TRUE(inicios.empty());
}

}  // namespace
