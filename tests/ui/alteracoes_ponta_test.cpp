// The change marks end to end, in an app on a fake shell with the real services: a vault that is
// a repository made with the system git, one that is not, and the windows that never start git.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "app.h"
#include "app_fixture.h"
#include "git_fixture.h"
#include "launch.h"
#include "ui_note.h"

namespace {

namespace fs = std::filesystem;
using alteracoes::Marca;
using namespace std::chrono_literals;
constexpr std::optional<Marca> _ = std::nullopt;

// "PATH" for the length of a test.
class Path {
public:
    explicit Path(const std::string& valor) : antes_(std::getenv("PATH")) {
        setenv("PATH", valor.c_str(), 1);
    }
    ~Path() { setenv("PATH", antes_.c_str(), 1); }

private:
    std::string antes_;
};

class MarcasDoGit : public AppFixture {
protected:
    void repositorio() const { git_fixture::git(vault_dir(), {"init", "-q"}); }
    void commit() const {
        git_fixture::git(vault_dir(), {"add", "-A"});
        git_fixture::git(vault_dir(), {"commit", "-q", "-m", "outro commit"});
    }
    // The vault open with `path` in source mode in its only tab.
    void abrir_em_codigo(const std::string& path) {
        start_in_vault();
        app->tabs = {app::Tab{.view = app::FileView{path}, .id = 5}};
        app->tabs.edit(0).source = true;
        app->active = 0;
    }
    void editar(const std::string& path, std::string texto) {
        ASSERT_FALSE(app->vault->set_text(path, std::move(texto)));
    }
    std::optional<ui_note::Marcas> marcas(const std::string& path) const {
        const vault::Doc* doc = app->vault->doc(path);
        return doc ? app->margem.mostrado_do_texto(path, doc->stamp) : std::nullopt;
    }
    // Frames until `pronto`, the services answering on their threads meanwhile.
    template <class Pronto>
    bool ate(Pronto pronto) {
        const auto prazo = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < prazo) {
            frame();
            if (pronto()) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    bool mostra(const std::string& path, const alteracoes::Diff& diff, ui_note::Base::Tipo tipo) {
        return ate([&] {
            const auto m = marcas(path);
            return m && m->base.tipo == tipo && *m->diff == diff;
        });
    }
};

TEST_F(MarcasDoGit, ACommittedNoteEditedInSourceModeIsComparedWithTheLastCommit) {
    put("Nota.md", "um\ndois\ntrês\n");
    repositorio();
    commit();
    abrir_em_codigo("Nota.md");
    editar("Nota.md", "um\nDOIS\ntrês\nquatro\n");
    ASSERT_TRUE(mostra("Nota.md", {{_, Marca::Modificada, _, Marca::Adicionada}, {}, false},
                       ui_note::Base::Tipo::Commit));
    const ui_note::Base base = marcas("Nota.md")->base;
    EXPECT_EQ(ui_note::texto_da_marca(true, base, false),
              "Linha modificada, comparado com o último commit");

    // The text saved and committed outside, then a focus gain: the old marks stay until git's
    // new answer.
    (void)app->vault->flush();
    commit();
    shell.set_focused(false);
    frame();
    shell.set_focused(true);
    frame();
    EXPECT_EQ(*marcas("Nota.md")->diff,
              (alteracoes::Diff{{_, Marca::Modificada, _, Marca::Adicionada}, {}, false}));
    EXPECT_TRUE(mostra("Nota.md", {{_, _, _, _}, {}, false}, ui_note::Base::Tipo::Commit))
        << "compared with the new commit";
}

TEST_F(MarcasDoGit, AVaultThatIsNoRepositoryComparesWithTheOpeningSnapshotAndSaysWhy) {
    put("Nota.md", "um\ndois\n");
    abrir_em_codigo("Nota.md");
    frame();
    editar("Nota.md", "um\n");
    ASSERT_TRUE(mostra("Nota.md", {{_}, {{2, 1}}, false}, ui_note::Base::Tipo::AberturaSemGit));
    const ui_note::Base base = marcas("Nota.md")->base;
    EXPECT_EQ(ui_note::descreve_base(base, false),
              "desde a abertura da nota (Git não usado: a pasta não é um repositório Git)");
}

// A git on "PATH" that records each start before it runs the system's.
class GitQueRegistra {
public:
    GitQueRegistra()
        : git_("registro=\"$0.inicios\"; echo \"$*\" >> \"$registro\"; exec /usr/bin/git \"$@\""),
          path_(git_.pasta().string() + ":" + std::getenv("PATH")) {}
    bool iniciado() const { return fs::exists(git_.programa().string() + ".inicios"); }

private:
    git_fixture::GitFalso git_;
    Path path_;
};

TEST_F(MarcasDoGit, TheStandAloneWindowAndTheScreenshotModeStartNoGit) {
    put("Nota.md", "um\n");
    repositorio();
    commit();
    const GitQueRegistra git;

    // The stand-alone window, on a committed note, in source mode.
    start().aplicar_inicio(launch::Janela::editor(vault_dir() / "Nota.md"), {});
    ASSERT_TRUE(app->avulso);
    app->tabs.edit(app->active).source = true;
    frame();
    editar("Nota.md", "dois\n");
    ASSERT_TRUE(mostra("Nota.md", {{Marca::Modificada}, {}, false}, ui_note::Base::Tipo::Abertura))
        << "the opening snapshot is compared";
    EXPECT_FALSE(git.iniciado());

    // The screenshot of the margin's scenario.
    start({.screenshot = dir / "captura.png", .view = "nota+codigo+margem:Projetos/Plano.md"});
    ASSERT_TRUE(ate([&] {
        const auto m = marcas("Projetos/Plano.md");
        return m && m->diff && !m->diff->remocoes.empty();
    })) << "the scenario's marks, against its snapshot";
    EXPECT_EQ(marcas("Projetos/Plano.md")->base.tipo, ui_note::Base::Tipo::Abertura);
    EXPECT_FALSE(git.iniciado());

    // The vault window does start it: the recording would have seen a start.
    abrir_em_codigo("Nota.md");
    editar("Nota.md", "três\n");
    ASSERT_TRUE(mostra("Nota.md", {{Marca::Modificada}, {}, false}, ui_note::Base::Tipo::Commit));
    EXPECT_TRUE(git.iniciado());
    app.reset();  // its worker gone before "PATH" is put back
}

}  // namespace
