// The "--view" scenarios as the state they build in the screenshot mode's sample vault: the
// notes and tabs they open, the panels, the dialogs, the side files written to the sample
// vault only, the "nota" options, and the light suffix by group.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app.h"
#include "app_favourites_panel.h"
#include "app_fixture.h"
#include "app_folder_colour_panel.h"
#include "app_note_body.h"
#include "app_search_panel.h"
#include "app_tree_panel.h"
#include "favoritos.h"

namespace {

namespace fs = std::filesystem;
using app::App;
using app::OpcoesNota;

// Parses scenario names as plain text, with no app started. Each row compares two optionals, so a
// name that must be refused matches only a refusal, and default options don't pass for one.
TEST(NoteScenario, OptionsAreReadFromTheName) {
    // An empty `opcoes` means that the name is no note scenario at all, which differs from a note
    // scenario with nothing set.
    struct Caso {
        std::string_view nome;
        std::optional<OpcoesNota> opcoes;
    };
    // The first colon ends the options and the rest is the path, so "b:c.md" keeps its own colon.
    // A malformed range ("5-x", "7", "3-") leaves `sel` unset without refusing the name. "nota:"
    // is accepted with default options, "nota+sel=5-12" is refused for its lack of a colon, and
    // "codigo:nota" because it doesn't begin with "nota".
    const Caso casos[] = {
        {"nota+sel=5-12:Inicio.md", OpcoesNota{.caminho = "Inicio.md", .sel = std::pair{5, 12}}},
        {"nota+codigo+margem:Projetos/Plano.md",
         OpcoesNota{.caminho = "Projetos/Plano.md", .codigo = true, .margem = true}},
        {"nota+sel=5-x+sel=7:a.md", OpcoesNota{.caminho = "a.md"}},
        {"nota+sel=3-:a.md", OpcoesNota{.caminho = "a.md"}},
        {"notaleitura+foco+light+sembarra+realce=noturno:b:c.md", OpcoesNota{.caminho = "b:c.md",
                                                                             .leitura = true,
                                                                             .foco = true,
                                                                             .claro = true,
                                                                             .sem_barra = true,
                                                                             .realce = "noturno"}},
        {"nota:", OpcoesNota{}},
        {"nota+sel=5-12", std::nullopt},
        {"codigo:nota", std::nullopt},
    };
    for (const Caso& caso : casos) {
        EXPECT_EQ(app::ler_opcoes_nota(caso.nome), caso.opcoes) << caso.nome;
    }
}

// Starts the app once for each scenario name; the helpers read `app`, the one started last, so a
// check on them belongs right after its own `shot`.
class Scenarios : public AppFixture {
protected:
    // No vault is given, so the app opens the sample vault, and the scenario named by `view` may
    // write its side files there.
    App& shot(std::string view) {
        return start({.screenshot = dir / "shot.png", .view = std::move(view)});
    }
    fs::path sample() const { return app::raiz_da_captura() / "cofre-de-exemplo"; }
    // Copies the views in tab order, so that one comparison covers the number of tabs, their order
    // and their content.
    std::vector<app::View> views() const {
        std::vector<app::View> v;
        for (const app::Tab& tab : app->tabs) v.push_back(tab.view);
        return v;
    }
    app::View file(std::string path) const { return app::FileView{std::move(path)}; }
    // `at` throws when `active` points past the tabs, which fails the test instead of reading out
    // of bounds.
    const app::View& active_view() const { return app->tabs.at(app->active).view; }
};

// The chained lines rely on `shot(...)` being evaluated before the argument of `at`, which C++17
// guarantees; `app->active` therefore belongs to the app just started.
TEST_F(Scenarios, NotesAndPanels) {
    EXPECT_EQ(shot("home").tabs.at(app->active).view, file("Inicio.md"));
    EXPECT_EQ(shot("base").tabs.at(app->active).view, file("Anexos/Notas.base"));
    EXPECT_EQ(shot("canvas").tabs.at(app->active).view, file("Anexos/Mapa.canvas"));
    App& reading = shot("reading");
    EXPECT_EQ(active_view(), file("Notas/Guia rápido.md"));
    EXPECT_TRUE(reading.tabs[reading.active].reading);
    shot("graph");
    EXPECT_EQ(active_view(), app::View(app::Graph{}));
    EXPECT_EQ(shot("tags").right_view, app::RightPanel::Tags);
    EXPECT_TRUE(app->right_open);
    EXPECT_EQ(shot("outline").right_view, app::RightPanel::Outline);
    App& search = shot("search");
    EXPECT_EQ(search.left_view, app::LeftPanel::Search);
    // The scenario types the query too, so the picture has a search to show and not just an empty
    // field.
    EXPECT_EQ(search.session->search->search_query, "etapa");
    App& newtab = shot("newtab");
    EXPECT_EQ(views(), std::vector<app::View>{app::NewTabPage{}});
    EXPECT_TRUE(newtab.right_open);
}

// Tabs are opened as clicks would open them: a double click gives a tab for editing, and a single
// click a reading tab whose place the next single click takes.
TEST_F(Scenarios, TabsAndNarrowTabs) {
    App& a = shot("tabs");
    EXPECT_EQ(views(), (std::vector<app::View>{file("Inicio.md"), file("Projetos/Plano.md"),
                                               file("Anexos/Mapa.canvas")}));
    EXPECT_EQ(a.active, 0u);
    EXPECT_FALSE(a.tabs[0].reading) << "a double click opens for editing";
    EXPECT_TRUE(a.tabs[1].reading);

    // The notes alternate by `i % 2` and editing comes at each third tab, so the pattern repeats
    // every six: tab 0 is "Inicio.md" in editing, 1 "Projetos/Plano.md" in reading, 2 "Inicio.md"
    // in reading, 3 "Projetos/Plano.md" in editing. Both notes thus appear in both modes.
    for (const bool fixada : {false, true}) {
        App& b = shot(fixada ? "tabs-estreitas-fixada" : "tabs-estreitas");
        ASSERT_EQ(b.tabs.size(), 24u);
        EXPECT_EQ(b.active, 0u);
        for (std::size_t i = 0; i < b.tabs.size(); ++i) {
            EXPECT_EQ(b.tabs[i].view, file(i % 2 == 0 ? "Inicio.md" : "Projetos/Plano.md"));
            EXPECT_EQ(b.tabs[i].reading, i % 3 != 0) << i;
            // Only the first tab is pinned, and only in the "-fixada" variant; the rest of the
            // state must be equal in both.
            EXPECT_EQ(b.tabs[i].pinned, fixada && i == 0);
            // Tab 0 has no predecessor, and `i - 1` would wrap around in an unsigned index.
            if (i > 0) {
                EXPECT_EQ(b.tabs[i].id, b.tabs[i - 1].id + 1);
            }
        }
    }

    App& renomear = shot("tabs-renomear");
    EXPECT_EQ(views(), (std::vector<app::View>{file("Projetos/Plano.md")}))
        << "the second single click took the place of the first";
    ASSERT_TRUE(renomear.rename_aba);
    EXPECT_EQ(renomear.rename_aba->path, "Projetos/Plano.md");
    EXPECT_EQ(renomear.rename_aba->text, "Plano");
    // The rename refers to its tab by id, not by position; the text offered is the file name
    // without folder or extension.
    EXPECT_EQ(renomear.rename_aba->tab, renomear.tabs[renomear.active].id);
}

// Compares the favourites on disk with those in memory, which differ by one entry on purpose, and
// then repeats the scenario over a vault given by the caller.
TEST_F(Scenarios, FavouritesAreWrittenToTheSampleOnly) {
    App& a = shot("favoritos");
    favoritos::Favoritos esperados;
    esperados.soltos = {"Inicio.md", "Notas"};
    esperados.grupos = {{"Trabalho", {"Projetos/Plano.md", "Projetos"}, false},
                        {"Estudos", {}, true}};
    // Read back from the disk through the app's own parser, so the file has to be valid as well as
    // equal. This comparison must come before the missing file is added to `esperados`.
    const auto lidos = favoritos::Favoritos::interpretar(
        TempDir::read_file(sample() / ".vellumark/favoritos.json"));
    ASSERT_TRUE(lidos);
    EXPECT_EQ(lidos->dados, esperados);
    esperados.soltos.push_back("Arquivo sumido.md");
    EXPECT_EQ(a.favoritos.mostrados, esperados) << "the missing file only in memory";
    EXPECT_TRUE(a.left_open);
    EXPECT_EQ(a.left_view, app::LeftPanel::Favourites);
    EXPECT_EQ(active_view(), file("Projetos/Plano.md"));
    // The plain scenario leaves the menu and the group field closed; the "-menu" and "-editar"
    // variants below each open one of them.
    EXPECT_FALSE(a.session->favourites->favorito_menu_aberto);
    EXPECT_FALSE(a.session->favourites->edicao_grupo);
    EXPECT_EQ(shot("favoritos-menu").session->favourites->favorito_menu_aberto,
              "Projetos/Plano.md");
    const App& editar = shot("favoritos-editar");
    ASSERT_TRUE(editar.session->favourites->edicao_grupo) << "the group \"Trabalho\" being renamed";
    EXPECT_EQ(editar.session->favourites->edicao_grupo->text, "Trabalho");
    EXPECT_EQ(editar.session->favourites->edicao_grupo->atual, "Trabalho");

    // Given a vault of the user's, nothing is written into it.
    fs::create_directories(dir / "meu");
    dir.write("meu/Inicio.md", "x");
    // With `.vault` set, the screenshot mode opens that folder in place of the sample, and the
    // scenario must then leave out its writing.
    App& meu = start({.vault = dir / "meu", .screenshot = dir / "s.png", .view = "favoritos"});
    EXPECT_FALSE(fs::exists(dir / "meu/.vellumark/favoritos.json"));
    EXPECT_TRUE(meu.favoritos.mostrados.soltos.empty());
}

// The colours go through the side file of the sample vault, and the coloured folders "Projetos"
// and "Notas" are expanded in the tree.
TEST_F(Scenarios, FolderColoursAreWrittenToTheSampleOnly) {
    App& a = shot("cores");
    EXPECT_EQ(a.cores.mostradas.get("Projetos"), (folder_colors::Cor{0x3e, 0x63, 0xdd}));
    EXPECT_EQ(a.cores.mostradas.get("Notas"), (folder_colors::Cor{0xe5, 0x48, 0x4d}));
    EXPECT_EQ(a.cores.mostradas.get("Rascunhos"), (folder_colors::Cor{0xe5, 0xa5, 0x00}));
    EXPECT_TRUE(fs::exists(sample() / ".vellumark/pastas-cores.json"));
    EXPECT_TRUE(a.session->tree->expanded.contains("Projetos"));
    EXPECT_TRUE(a.session->tree->expanded.contains("Notas"));
    EXPECT_EQ(active_view(), file("Projetos/Plano.md"));
    EXPECT_FALSE(a.session->colours->cor_menu_aberto);
    EXPECT_FALSE(a.session->colours->cor_dialogo);
    EXPECT_EQ(shot("cor-menu").session->colours->cor_menu_aberto, "Projetos");
    App& pasta = shot("cor-pasta-light");
    ASSERT_TRUE(pasta.session->colours->cor_dialogo);
    EXPECT_EQ(pasta.session->colours->cor_dialogo->pasta, "Projetos");
    EXPECT_FALSE(pasta.config.settings.dark);

    // "Projetos" exists in this vault, so the absence of the colour file can't be explained by a
    // missing folder.
    fs::create_directories(dir / "meu/Projetos");
    start({.vault = dir / "meu", .screenshot = dir / "s.png", .view = "cores"});
    EXPECT_FALSE(fs::exists(dir / "meu/.vellumark/pastas-cores.json"));
}

TEST_F(Scenarios, NoteOptionsReachTheEditorAndTheTab) {
    App& a = shot("nota+sel=5-12:Inicio.md");
    EXPECT_EQ(active_view(), file("Inicio.md"));
    // The selection is still pending after the start: the scenario hands it to the editor, which
    // has not consumed it yet.
    EXPECT_EQ(a.session->note->editor.pending_selection,
              (std::pair<std::size_t, std::size_t>{5, 12}));
    EXPECT_FALSE(a.tabs[a.active].source);

    // Here "light" is one option among others, not a suffix of the name. The options end in three
    // places: the tab (`source`), the editor (`focus_editor`) and the settings (toolbar, palette,
    // highlight model).
    App& b = shot("nota+codigo+foco+sembarra+light+realce=noturno:Projetos/Plano.md");
    EXPECT_TRUE(b.tabs[b.active].source);
    EXPECT_TRUE(b.session->note->editor.focus_editor);
    EXPECT_FALSE(b.config.settings.show_toolbar);
    EXPECT_FALSE(b.config.settings.dark);
    EXPECT_EQ(b.config.settings.realce_modelo, "noturno");
    EXPECT_TRUE(shot("nota+leitura:Inicio.md").tabs[app->active].reading);

    // "margem" replaces the text recorded for the note at its opening by one derived from the
    // current text, so that the margin has differences to mark without any edit.
    App& c = shot("nota+codigo+margem:Projetos/Plano.md");
    const auto texto = c.vault->text("Projetos/Plano.md");
    ASSERT_TRUE(texto);
    EXPECT_EQ(c.margem.aberturas().at("Projetos/Plano.md"), ui_note::referencia_de_captura(*texto))
        << "the marks compare with the reference, as if it were the note when opened";
}

// "-light" counts for the "settings-" names and for "tabs", while "about-light" and "home-light"
// stay dark. An empty `pagina` stands for no settings window, whether another dialog is open or
// none.
TEST_F(Scenarios, DialogsAndTheLightSuffixByGroup) {
    struct Caso {
        std::string_view nome;
        std::optional<std::size_t> pagina;
        bool escuro;
    };
    const Caso casos[] = {
        {"settings-integracao", ui_modals::PAGINA_ARQUIVOS, true},
        {"settings-integracao-light", ui_modals::PAGINA_ARQUIVOS, false},
        {"settings-codigo-light", ui_modals::PAGINA_CODIGO, false},
        {"settings-titulos", ui_modals::PAGINA_APARENCIA, true},
        {"settings-terminal-light", ui_modals::PAGINA_TERMINAL, false},
        {"about-light", std::nullopt, true},
        {"home-light", std::nullopt, true},
        {"tabs-light", std::nullopt, false},
    };
    for (const Caso& caso : casos) {
        App& a = shot(std::string(caso.nome));
        // The modal is an optional holding a variant: the first test avoids reading an empty
        // optional, and `get_if` gives null for another kind of dialog.
        const auto* pagina =
            a.modal ? std::get_if<app::modais::SettingsWindow>(&*a.modal) : nullptr;
        EXPECT_EQ(pagina ? std::optional(pagina->page) : std::nullopt, caso.pagina) << caso.nome;
        EXPECT_EQ(a.config.settings.dark, caso.escuro) << caso.nome;
    }
}

TEST_F(Scenarios, TheStandAloneFileIsWrittenAndOpened) {
    App& a = shot("editor-avulso-light");
    ASSERT_TRUE(a.avulso);
    const auto& aberto = std::get<ui_avulso::Aberto>(*a.avulso);
    EXPECT_EQ(aberto.nome, "Reunião.md");
    // The size proves the format on disk: the text below has 110 bytes in UTF-8, its 6 line ends
    // take one more byte each as CRLF, and the BOM takes 3, so 110 + 6 + 3 = 119.
    EXPECT_EQ(fs::file_size(app::raiz_da_captura() / "avulso/Reunião.md"), 119u);
    const ui_avulso::Situacao s = *a.situacao_avulso();
    EXPECT_TRUE(s.bom);
    EXPECT_TRUE(s.crlf);
    EXPECT_FALSE(s.sujo);
    EXPECT_FALSE(a.config.settings.dark);
    // The text in memory has neither the BOM nor the carriage returns; those live on only as flags
    // in `Situacao`. The file is looked up in the vault by its bare name.
    EXPECT_EQ(a.vault->text("Reunião.md"),
              "# Reunião\n\n- [ ] revisar a pauta\n- [x] confirmar a data\n\nTexto com "
              "**negrito**, *itálico* e [[Outra nota]].\n");
}

// Neither reading nor source mode: the menu needs the note in its ordinary editing view.
TEST_F(Scenarios, MenusOpenTheirNoteForEditing) {
    App& a = shot("menu-formatar");
    EXPECT_EQ(active_view(), file("Projetos/Plano.md"));
    EXPECT_FALSE(a.tabs[a.active].reading);
    EXPECT_FALSE(a.tabs[a.active].source);
}

// Without `.screenshot` these names must have no effect: no vault, no stand-alone file, no
// terminal, and just the one tab of a plain start.
TEST_F(Scenarios, ThoseThatNeedAScreenshotDoNothingWithoutOne) {
    for (const char* nome : {"editor-avulso", "cores", "favoritos", "nota+codigo:Inicio.md", "menu",
                             "terminal-baixo"}) {
        App& a = start({.view = nome});
        EXPECT_FALSE(a.avulso) << nome;
        EXPECT_FALSE(a.vault) << nome;
        EXPECT_EQ(a.tabs.size(), 1u) << nome;
        EXPECT_FALSE(a.terminal.visivel) << nome;
        // The whole capture root has to be missing, so even an empty folder left by a scenario
        // would fail here.
        EXPECT_FALSE(fs::exists(app::raiz_da_captura())) << nome;
    }
}

}  // namespace
