// The window's own chooser where the desktop offers none: no session bus, and neither zenity
// nor kdialog on the path. A vault is opened through it from the starter screen with the keys
// alone, the launcher's folder is chosen through it, and the outside pickers' failures are not
// shown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app_fixture.h"

namespace {

namespace fs = std::filesystem;
using gui::Key;

// Sets one environment variable for the test's length and puts back what was there.
class Variavel {
public:
    Variavel(const char* nome, const std::string& valor) : nome_(nome) {
        if (const char* antes = std::getenv(nome)) antes_ = antes;
        setenv(nome, valor.c_str(), 1);
    }
    ~Variavel() {
        if (antes_) {
            setenv(nome_, antes_->c_str(), 1);
        } else {
            unsetenv(nome_);
        }
    }
    Variavel(const Variavel&) = delete;
    Variavel& operator=(const Variavel&) = delete;

private:
    const char* nome_;
    std::optional<std::string> antes_;
};

class OwnChooserInTheWindow : public AppFixture {
protected:
    void SetUp() override {
        fs::create_directories(dir / "sem-programas");
        put("Inicio.md", "# Início\n");
    }
    void press(Key key) {
        shell.push(gui::event::Key{key, true, false, {}, false});
        shell.push(gui::event::Key{key, false, false, {}, false});
        frame();
    }
    void type(const std::string& text) {
        shell.push(gui::event::Text{text});
        frame();
    }

    Variavel path{"PATH", (dir / "sem-programas").string()};
    Variavel bus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "sem-barramento").string()};
    Variavel home{"HOME", dir.path().string()};
};

TEST_F(OwnChooserInTheWindow, OpensAVaultFromTheStarterWithTheKeysAlone) {
    app::App& a = start();
    a.splash.done = true;
    frame();
    ASSERT_FALSE(a.vault);
    a.actions.push_back(app::acoes::OpenFolderAsVault{});
    frame();
    ASSERT_TRUE(a.seletor_da_janela->aberto()) << "no outside picker started: ours opened";
    EXPECT_EQ(a.seletor_da_janela->pedido().title, "Abrir pasta como cofre");
    EXPECT_TRUE(toasts().empty()) << "the outside pickers' failures stay unsaid";
    frame();
    EXPECT_EQ(a.seletor_da_janela->texto, dir.path().string() + "/") << "the user's folder";
    type("co");
    press(Key::Tab);
    EXPECT_EQ(a.seletor_da_janela->texto, vault_dir().string() + "/") << "completed";
    press(Key::Enter);
    frame();
    EXPECT_FALSE(a.seletor_da_janela->aberto());
    ASSERT_TRUE(a.vault);
    EXPECT_EQ(a.vault->root(), vault_dir());
    EXPECT_TRUE(a.vault->exists("Inicio.md"));
}

TEST_F(OwnChooserInTheWindow, ChoosesTheLaunchersFolderAndEscapeChangesNothing) {
    app::App& a = start();
    a.splash.done = true;
    a.lancador = launcher::Lancador::com_caminho("/digitado", launcher::DiscoReal(), false);
    for (const bool escolhe : {false, true}) {
        SCOPED_TRACE(escolhe);
        a.actions.push_back(app::acoes::PickLauncherFolder{});
        frame();
        ASSERT_TRUE(a.seletor_da_janela->aberto());
        frame();
        if (escolhe) {
            type("cofre");
            press(Key::Enter);
        } else {
            type("cof");
            press(Key::Escape);
        }
        frame();
        EXPECT_FALSE(a.seletor_da_janela->aberto());
        ASSERT_TRUE(a.lancador);
        EXPECT_EQ(a.lancador->texto, escolhe ? vault_dir().string() : "/digitado");
    }
    EXPECT_FALSE(a.vault) << "the launcher only fills its form";
}

}  // namespace
