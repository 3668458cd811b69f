// The vault a window opens with, and switching vaults: the old vault secured first, the new one
// read with its workspace, favourites and colours, nothing of the old one left in view.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app_favourites_panel.h"
#include "app_fixture.h"
#include "app_folder_colour_panel.h"
#include "app_note_body.h"
#include "app_search_panel.h"
#include "app_session.h"
#include "app_side_panels.h"
#include "app_tree_panel.h"
#include "app_vault_images.h"
#include "config.h"
#include "platform/fs.h"

namespace {

namespace fs = std::filesystem;
using app::App;
using app::FileView;
using app::NewTabPage;
using app::View;

// Adds what switching vaults needs: a second vault beside the first, the configuration as it
// stands on disk, and write failures on demand.
class AppCofre : public AppFixture {
protected:
    // The hook is set by a free function and would outlive the test. This body runs before the
    // base class is destroyed, so the fixture's own clean-up no longer meets the injected failure.
    ~AppCofre() override { platform::set_fault_hook({}); }

    // A second vault folder with a workspace file.
    fs::path other_vault(const config::Workspace& workspace = {},
                         const std::string& name = "outro") const {
        // The same name gives the same folder again, with its workspace file rewritten; a test
        // that needs a further vault passes another name.
        const fs::path other = dir / name;
        fs::create_directories(other / ".vellumark");
        dir.write(name + "/.vellumark/workspace.json", config::escrever_workspace(workspace));
        return other;
    }
    // Reads the file and not `app->config`, so it shows what was really saved. An unreadable file
    // is reported as a failure and yields the defaults, so the caller can go on without reading an
    // empty result.
    config::AppConfig saved_config() const {
        auto read = config::AppConfig::deserialize(dir.read("Vellumark/config.json"));
        EXPECT_TRUE(read.has_value());
        return read.value_or(config::AppConfig{});
    }
    // Makes every attempt to create a file whose name begins with `prefix` fail.
    static void fail_creating(std::string prefix) {
        // `prefix` is captured by value because the hook is called long after this function has
        // returned. An empty optional lets the operation go ahead; only a matching creation gets
        // the EACCES error.
        platform::set_fault_hook([prefix](platform::FsOp op, const fs::path& at) {
            return op == platform::FsOp::Create && at.filename().string().starts_with(prefix)
                       ? std::optional(platform::os_error(EACCES))
                       : std::nullopt;
        });
    }
};

// Three starts with a vault given: a normal one that remembers the folder, one for a screenshot
// that must leave no trace in the configuration, and one with a folder that doesn't exist.
TEST_F(AppCofre, TheVaultOptionOpensThatFolderAlsoInTheScreenshotMode) {
    put("a.md", "# A");
    const App& normal = start({.vault = vault_dir()});
    ASSERT_TRUE(normal.vault);
    EXPECT_EQ(normal.vault->root(), vault_dir());
    EXPECT_EQ(saved_config().last_vault, vault_dir().string());

    // The normal start has just written this file; it is removed so that its absence further down
    // shows that the screenshot mode wrote none.
    fs::remove(dir / "Vellumark/config.json");
    const App& shot = start({.vault = vault_dir(), .screenshot = dir / "x.png"});
    ASSERT_TRUE(shot.vault);
    EXPECT_EQ(shot.vault->root(), vault_dir());
    EXPECT_FALSE(fs::exists(app::raiz_da_captura() / "cofre-de-exemplo"));
    EXPECT_TRUE(shot.config.vaults.empty()) << "the screenshot mode keeps no vault";
    EXPECT_FALSE(fs::exists(dir / "Vellumark/config.json"));

    const App& missing = start({.vault = dir / "nao-existe"});
    EXPECT_FALSE(missing.vault);
    ASSERT_EQ(missing.toasts.size(), 1u);
    // Only the beginning is compared, since the reason after the colon may vary.
    EXPECT_TRUE(missing.toasts[0].texto.starts_with("Não foi possível abrir o cofre: "));
}

TEST_F(AppCofre, TheScreenshotModeOpensTheSampleOnItsPlan) {
    const App& shot = start({.screenshot = dir / "x.png"});
    ASSERT_TRUE(shot.vault);
    EXPECT_EQ(shot.vault->root(), app::raiz_da_captura() / "cofre-de-exemplo");
    EXPECT_TRUE(shot.session->tree->expanded.contains("Projetos"));
    EXPECT_EQ(shot.tabs.at(shot.active).view, View(FileView{"Projetos/Plano.md"}));
    EXPECT_TRUE(shot.toasts.empty());
    // Opening the sample saves no workspace in it, so one picture leaves no tabs or widths behind
    // for the next.
    EXPECT_FALSE(fs::exists(app::raiz_da_captura() / "cofre-de-exemplo/.vellumark/workspace.json"));
}

TEST_F(AppCofre, TheLastVaultReopensOnlyWhenNothingElseWasAsked) {
    fs::create_directories(vault_dir());
    fs::create_directories(dir / "Vellumark");
    // The path goes through the JSON library, which quotes and escapes it; joined as raw text, a
    // backslash or a quote in it would break the file.
    const std::string config_text = R"({"settings": {}, "vaults": [], "last_vault": )" +
                                    nlohmann::json(vault_dir().string()).dump() + "}";
    dir.write("Vellumark/config.json", config_text);
    EXPECT_TRUE(start({.reabrir_ultimo = true}).vault);
    EXPECT_FALSE(start({.reabrir_ultimo = false}).vault) << "a warning or a path was given";

    // Written again because the starts above may have saved the configuration, and this case needs
    // `last_vault` to name the folder that is about to vanish.
    dir.write("Vellumark/config.json", config_text);
    fs::remove_all(vault_dir());
    const App& deleted = start({.reabrir_ultimo = true});
    EXPECT_FALSE(deleted.vault);
    // A remembered vault that is gone is passed over in silence, unlike one asked for by option,
    // which shows a message.
    EXPECT_TRUE(deleted.toasts.empty());
}

// The vault of the option wins over a folder or file asked for as well; the second request is
// dropped with a message.
TEST_F(AppCofre, AVaultGivenOnTheCommandLineTellsWhatElseWasNotOpened) {
    fs::create_directories(dir / "pasta");
    dir.write("nota.md", "x");
    App& a = start_in_vault();
    // The warnings of the start come first and the message about the dropped folder after them;
    // the comparison fixes this order.
    a.aplicar_inicio(launch::Janela::cofre(dir / "pasta"), {"aviso"});
    EXPECT_EQ(
        toasts(),
        (std::vector<std::string>{
            "aviso", "O cofre informado em --vault foi aberto; a pasta pedida não foi aberta."}));
    App& b = start_in_vault();
    b.aplicar_inicio(launch::Janela::editor(dir / "nota.md"), {});
    EXPECT_EQ(toasts(),
              std::vector<std::string>{
                  "O cofre informado em --vault foi aberto; o arquivo pedido não foi aberto."});
    EXPECT_FALSE(b.avulso);
}

// Switching writes the changed documents before anything is replaced. The result is an error
// message, or empty on success, so `ASSERT_FALSE` on it means that the switch happened.
TEST_F(AppCofre, ChangedDocumentsAreWrittenFirstAndAFailureKeepsTheOldVault) {
    put("a.md", "antes");
    App& a = start_in_vault();
    ASSERT_FALSE(a.vault->set_text("a.md", "depois"));
    // Saving "a.md" first creates a file whose name begins with ".a.md."; refusing that one makes
    // the save fail, while the workspace file and the other vault can still be written.
    fail_creating(".a.md.");
    const auto refused = a.tentar_abrir_cofre(other_vault());
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->starts_with("Não foi possível trocar de cofre. ")) << *refused;
    EXPECT_EQ(a.vault->root(), vault_dir());
    // The refused switch must keep the unsaved text, or "depois" would be lost; the retry below
    // writes that same text.
    EXPECT_TRUE(a.vault->has_pending());

    platform::set_fault_hook({});
    EXPECT_FALSE(a.tentar_abrir_cofre(other_vault()));
    EXPECT_EQ(read("a.md"), "depois");
    EXPECT_EQ(a.vault->root(), dir / "outro");
    EXPECT_TRUE(fs::exists(vault_dir() / ".vellumark/workspace.json")) << "the old state saved";
}

// The byte 0xff never occurs in valid UTF-8, so this path can't be taken as text.
TEST_F(AppCofre, ANameThatIsNotTextIsRefusedBeforeAnythingHappens) {
    App& a = start_in_vault();
    EXPECT_EQ(a.tentar_abrir_cofre(dir / "nome\xff"),
              "O nome contém caracteres que não podem ser verificados com segurança; renomeie a "
              "pasta ou o arquivo.");
    EXPECT_EQ(a.vault->root(), vault_dir());
    // A switch that goes ahead saves the old vault's workspace; its absence shows that the refusal
    // came before that step.
    EXPECT_FALSE(fs::exists(vault_dir() / ".vellumark/workspace.json"));
}

// Opens a workspace full of values out of range, too short or out of date, and checks that each is
// brought to something usable without shifting the others.
TEST_F(AppCofre, TheWorkspaceComesBackWithinItsLimits) {
    App& a = start_in_vault();
    config::Workspace w;
    w.tabs = {"", "Nota.md", "Apagada.md", "::graph", "Pasta"};
    // Two values for five tabs: those without one count as not reading.
    w.reading = {false, true};
    // Past the end, so it becomes the last tab: 17 with five tabs gives 4.
    w.active = 17;
    w.expanded = {"Pasta", "Pasta", "Outra"};
    w.sort = 9;
    // The sizes are clamped at the bound they cross: left 50 to 200, right 6000 to 600, terminal
    // height 2000 to 900 and terminal width 100 to 240.
    w.left_width = 50;
    w.right_width = 6000;
    w.recent = {"Nota.md", "Apagada.md"};
    w.terminal_altura = 2000;
    w.terminal_largura = 100;
    const fs::path other = other_vault(w);
    // "Nota.md" and the folder "Pasta" are made before the switch, because the tabs are checked
    // against what exists at that moment; "Apagada.md" is left out on purpose.
    dir.write("outro/Nota.md", "# Nota");
    fs::create_directories(other / "Pasta");
    ASSERT_FALSE(a.tentar_abrir_cofre(other));

    ASSERT_EQ(a.tabs.size(), 5u);
    EXPECT_EQ(a.tabs[0].view, View(NewTabPage{}));
    EXPECT_EQ(a.tabs[1].view, View(FileView{"Nota.md"}));
    EXPECT_TRUE(a.tabs[1].reading);
    // A tab that can't be shown turns into a blank page and isn't removed, so the positions that
    // `active` and `reading` refer to stay right.
    EXPECT_EQ(a.tabs[2].view, View(NewTabPage{})) << "a deleted file, in its place";
    EXPECT_EQ(a.tabs[3].view, View(app::Graph{}));
    EXPECT_EQ(a.tabs[4].view, View(NewTabPage{})) << "a folder is no file to show";
    EXPECT_FALSE(a.tabs[3].reading);
    EXPECT_EQ(a.active, 4u);
    // The duplicate disappears in the set, while "Outra" is kept although the vault has no such
    // folder.
    EXPECT_EQ(a.session->tree->expanded, (std::set<std::string>{"Outra", "Pasta"}));
    EXPECT_EQ(a.session->tree->tree_sort, ui_panels::OrdemArvore::CriadoAntigo);
    EXPECT_FLOAT_EQ(a.left_width, 200);
    EXPECT_FLOAT_EQ(a.right_width, 600);
    EXPECT_FLOAT_EQ(a.terminal.altura, 900);
    EXPECT_FLOAT_EQ(a.terminal.largura, 240);
    EXPECT_EQ(a.recent, w.recent) << "taken as they are";
    // Ids must only grow from tab to tab; gaps are allowed.
    for (std::size_t i = 1; i < a.tabs.size(); ++i) EXPECT_GT(a.tabs[i].id, a.tabs[i - 1].id);

    // An empty workspace still gives one blank tab, so `active` has something to point to. The
    // five tabs of the vault left behind don't count as closed ones that could be reopened.
    ASSERT_FALSE(a.tentar_abrir_cofre(other_vault({}, "terceiro")));
    ASSERT_EQ(a.tabs.size(), 1u);
    EXPECT_EQ(a.tabs[0].view, View(NewTabPage{}));
    EXPECT_TRUE(a.closed_tabs.empty());
}

// The workspace decides when it holds "direita" or "embaixo"; an empty or unknown value falls back
// to the preference. The terminal takes over the right panel only when it is both open and on the
// right.
TEST_F(AppCofre, TheTerminalSitsWhereTheWorkspaceSaysElseWhereThePreferenceSays) {
    struct Caso {
        const char* workspace;
        const char* preferencia;
        bool aberto, right_open, embaixo, tomou_painel;
    };
    // In the third row "outra" is unknown, so the preference "direita" holds and the open terminal
    // takes the panel. In the last two the terminal is closed: its position is still restored, but
    // the right panel is left as the workspace says.
    const Caso casos[] = {
        {"direita", "embaixo", true, false, false, true},
        {"", "embaixo", true, false, true, false},
        {"outra", "direita", true, false, false, true},
        {"embaixo", "direita", false, false, true, false},
        {"direita", "direita", false, false, false, false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(std::string(caso.workspace) + " / " + caso.preferencia);
        App& a = start_in_vault();
        // Set before the switch, since the preference is read while the new workspace is applied.
        a.config.settings.terminal_posicao = caso.preferencia;
        config::Workspace w;
        w.terminal_posicao = caso.workspace;
        w.terminal_aberto = caso.aberto;
        w.right_open = caso.right_open;
        ASSERT_FALSE(a.tentar_abrir_cofre(other_vault(w)));
        EXPECT_EQ(a.terminal.visivel, caso.aberto);
        EXPECT_EQ(a.terminal.posicao == ui_terminal::PosicaoTerminal::Embaixo, caso.embaixo);
        if (caso.tomou_painel) {
            EXPECT_TRUE(a.right_open) << "opened for the terminal even when it was closed";
            EXPECT_EQ(a.right_view, app::RightPanel::TerminalDock);
            // What the terminal displaced is kept as a pair, whether the panel was open and which
            // view it had.
            EXPECT_EQ(a.terminal.painel_salvo,
                      std::pair(caso.right_open, app::RightPanel::Backlinks));
        } else {
            EXPECT_EQ(a.right_open, caso.right_open);
            EXPECT_FALSE(a.terminal.painel_salvo);
        }
    }
}

// All earlier entries of the vault are removed before it is put in front: {"/x", outro, "/y",
// outro} becomes {outro, "/x", "/y"}, with the others in their old order.
TEST_F(AppCofre, TheNewVaultGoesOnceToTheFrontOfTheKnownVaults) {
    App& a = start_in_vault();
    const fs::path other = other_vault();
    a.config.vaults = {"/x", other.string(), "/y", other.string()};
    ASSERT_FALSE(a.tentar_abrir_cofre(other));
    const std::vector<std::string> expected{other.string(), "/x", "/y"};
    EXPECT_EQ(a.config.vaults, expected);
    EXPECT_EQ(a.config.last_vault, other.string());
    EXPECT_EQ(saved_config().vaults, expected) << "saved at once";
    // The list is already on disk, so no change of the preferences may be left waiting to be
    // saved.
    EXPECT_FALSE(a.prefs_mudaram);
}

// Fills fields by hand, without drawing, and expects each to be empty after the switch.
TEST_F(AppCofre, NothingOfTheOldVaultStaysInView) {
    put("a.md", "# A");
    // The content can't be decoded; the failed load still leaves an entry in `texturas`, and that
    // entry must go too, or a good image of the same name in the next vault would be taken for a
    // failed one.
    put("foto.png", "não é uma imagem");
    App& a = start_in_vault();
    (void)a.texture(context, "foto.png");
    ASSERT_EQ(a.session->images->texturas.size(), 1u) << "a failure remembered";
    a.open("a.md", false);
    a.close_tab(0);
    a.session->side_note = "a.md";
    a.set_modal(app::modais::Help{});
    a.session->tree->rename = app::Rename{"a.md", "a"};
    a.rename_aba = app::RenameAba{"a.md", "a", 2};
    a.session->colours->cor_dialogo = app::CorPastaDialogo{.pasta = "x"};
    a.session->colours->cor_menu_aberto = "x";
    a.session->favourites->favorito_menu_aberto = "a.md";
    a.session->search->search_query = "busca";
    a.session->note->editor.open_find(editor::FindBar::Find);
    a.terminal.colagem = "colado";
    a.terminal.usado = true;
    // The modal, the tab rename, the closed tabs and the terminal's fields belong to `App` and not
    // to the session, so a new session alone would not clear them; the switch has to reset them
    // itself.
    ASSERT_FALSE(a.tentar_abrir_cofre(other_vault()));
    EXPECT_FALSE(a.session->side_note);
    EXPECT_FALSE(a.modal);
    EXPECT_FALSE(a.session->tree->rename);
    EXPECT_FALSE(a.rename_aba);
    EXPECT_FALSE(a.session->colours->cor_dialogo);
    EXPECT_FALSE(a.session->colours->cor_menu_aberto);
    EXPECT_FALSE(a.session->favourites->favorito_menu_aberto);
    EXPECT_FALSE(a.session->tree->tree_selection);
    EXPECT_TRUE(a.session->search->search_query.empty());
    EXPECT_FALSE(a.session->note->editor.find);
    EXPECT_TRUE(a.closed_tabs.empty());
    EXPECT_FALSE(a.terminal.colagem);
    EXPECT_FALSE(a.terminal.usado);
    EXPECT_EQ(a.session->images->texturas.size(), 0u);
}

// The first vault's window is used until every panel holds something of it: the tree, the
// search, the right panel's memos and trees, the note's editor, find bar and margin, the side
// note's reading view, the images, the favourites' and folder colours' fields, the modal. The
// second vault's window starts from a session of its own: none of it is there.
TEST_F(AppCofre, EveryPanelOfTheNewVaultStartsWithNothingOfTheOldOne) {
    // The two notes refer to each other, by a link and by a plain mention, and one has a tag, so
    // the right panel has something to show.
    put("a.md", "# A\n\nVer [[b]] e #tarefa.\n");
    put("b.md", "# B\n\nMenciona a.\n");
    put("pasta/c.md", "# C");
    put("foto.png", "não é uma imagem");
    App& a = start_in_vault();
    a.open("a.md", false);
    // Source mode is needed for the margin to record the note's opening text, which is checked
    // below.
    a.tabs.edit(a.active).source = true;
    a.session->side_note = "b.md";
    a.right_open = true;
    a.right_view = app::RightPanel::Backlinks;
    a.left_view = app::LeftPanel::Search;
    a.session->search->search_query = "menciona";
    // Everything the panels draw from is set before these frames, which fill the memos; the fields
    // after them are set by hand, so no drawing can use them up before the switch.
    frame();
    frame();
    (void)a.texture(context, "foto.png");
    a.session->tree->expanded.insert("pasta");
    a.session->tree->tree_selection = "a.md";
    a.session->tree->rename = app::Rename{"b.md", "b"};
    a.session->search->search_focus_request = true;
    a.session->panels->panel_cache.backlinks_filter = "filtro";
    a.session->panels->trees.collapsed_tags.insert("tarefa");
    a.session->note->editor.open_find(editor::FindBar::Find);
    a.session->favourites->edicao_grupo = app::EdicaoGrupo{.text = "Grupo"};
    a.session->colours->cor_menu_aberto = "pasta";
    a.set_modal(app::modais::Help{});
    // These conditions keep the test meaningful: a memo that had never been filled would also be
    // empty after the switch and prove nothing.
    ASSERT_TRUE(a.session->panels->panel_cache.backlinks_memo) << "the backlinks were drawn";
    ASSERT_TRUE(a.session->panels->panel_cache.busca) << "the search was drawn";
    ASSERT_FALSE(a.session->images->leituras.lugares.empty()) << "the side note was drawn";
    ASSERT_FALSE(a.margem.aberturas().empty()) << "the note in source mode was drawn";
    ASSERT_EQ(a.session->images->texturas.size(), 1u);
    ASSERT_TRUE(a.session->note->editor.note) << "the note is in the editor";

    // Kept only to compare addresses; it must not be dereferenced after the switch, as the old
    // session may be gone by then.
    const app::VaultSession* antiga = a.session.get();
    ASSERT_FALSE(a.tentar_abrir_cofre(other_vault()));
    EXPECT_NE(a.session.get(), antiga);
    const app::VaultSession& nova = *a.session;
    EXPECT_TRUE(nova.tree->expanded.empty());
    EXPECT_FALSE(nova.tree->tree_selection);
    EXPECT_FALSE(nova.tree->rename);
    EXPECT_TRUE(nova.search->search_query.empty());
    EXPECT_FALSE(nova.search->search_focus_request);
    EXPECT_FALSE(nova.panels->panel_cache.backlinks_memo);
    EXPECT_FALSE(nova.panels->panel_cache.busca);
    EXPECT_TRUE(nova.panels->panel_cache.backlinks_filter.empty());
    EXPECT_TRUE(nova.panels->trees.collapsed_tags.empty());
    EXPECT_FALSE(nova.note->editor.find);
    EXPECT_FALSE(nova.note->editor.note);
    EXPECT_TRUE(nova.images->leituras.lugares.empty());
    EXPECT_EQ(nova.images->texturas.size(), 0u);
    EXPECT_FALSE(nova.favourites->edicao_grupo);
    EXPECT_FALSE(nova.colours->cor_menu_aberto);
    EXPECT_FALSE(nova.side_note);
    // The margin's texts and the modal sit outside the session, so they are checked on the app
    // itself.
    EXPECT_TRUE(a.margem.aberturas().empty());
    EXPECT_FALSE(a.modal);
}

// Favourites follow two rules at a switch: a file that vanished is written again in its own vault,
// and a change that can't be written is dropped with a message instead of following the user.
TEST_F(AppCofre, SideFilesAreSecuredBeforeTheSwitchAndPendingOnesOfTheOldVaultDiscarded) {
    put("a.md", "# A");
    App& a = start_in_vault();
    a.toggle_bookmark("a.md");
    ASSERT_TRUE(fs::exists(vault_dir() / ".vellumark/favoritos.json"));
    fs::remove(vault_dir() / ".vellumark/favoritos.json");
    ASSERT_FALSE(a.tentar_abrir_cofre(other_vault()));
    EXPECT_TRUE(fs::exists(vault_dir() / ".vellumark/favoritos.json")) << "recreated first";
    EXPECT_TRUE(
        has_toast("O arquivo de favoritos havia sumido com o app aberto; ele foi "
                  "recriado com a última lista conhecida."));

    // A change that could not be written in one vault is never written into another.
    ASSERT_FALSE(a.tentar_abrir_cofre(vault_dir()));
    // Refuses the file created on the way to "favoritos.json", so the toggle stays in `pendentes`.
    fail_creating(".favoritos.json.");
    a.toggle_bookmark("b.md");
    ASSERT_EQ(a.favoritos.pendentes.size(), 1u);
    // Unlike an unsaved document, a pending favourite doesn't stop the switch.
    ASSERT_FALSE(a.tentar_abrir_cofre(dir / "outro"));
    platform::set_fault_hook({});
    EXPECT_TRUE(
        has_toast("As mudanças de favoritos que não puderam ser gravadas no cofre "
                  "anterior foram descartadas."));
    EXPECT_TRUE(a.favoritos.pendentes.empty());
    EXPECT_FALSE(fs::exists(dir / "outro/.vellumark/favoritos.json"));
}

}  // namespace
