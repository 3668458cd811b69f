// The deferred actions and the commands that reach the tabs, the vault switch, the side files,
// renames and deletions, and closing: each run in a window on a real vault folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "app_folder_colour_panel.h"
#include "app_note_body.h"
#include "app_tree_panel.h"
#include "base.h"
#include "platform/fs.h"

namespace {

namespace fs = std::filesystem;
using app::App;
using app::Cmd;
namespace acoes = app::acoes;
namespace modais = app::modais;

// HOME for the length of a test, without USERPROFILE, which would come first.
class Home {
public:
    // The initialisers read both old values before the body overwrites them, which is what lets
    // the destructor put them back. The change is to the whole process, so the object has to live
    // until the last call that looks at HOME.
    explicit Home(const fs::path& home) : home_(keep("HOME")), profile_(keep("USERPROFILE")) {
        setenv("HOME", home.c_str(), 1);
        unsetenv("USERPROFILE");
    }
    ~Home() {
        put_back("HOME", home_);
        put_back("USERPROFILE", profile_);
    }
    // A copy would restore the environment a second time, perhaps while another instance still
    // relies on its own values.
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;

private:
    // The value is copied into a string because the pointer from getenv may stop being valid after
    // a later setenv. An unset variable gives nullopt, which stays distinct from one set to
    // nothing, so put_back can unset it again.
    static std::optional<std::string> keep(const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void put_back(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    std::optional<std::string> home_, profile_;
};

// Tests either hand an action straight to the app through run, or push it to the app's queue and
// let frame() carry it out. They then look at the state left in tabs, session, vault and toasts.
class Actions : public AppFixture {
protected:
    // The hook belongs to the platform layer and not to this object, so it would outlast a test
    // that an ASSERT ended early and make saves fail in the next one. This body runs before the
    // base fixture's destructor, whose work therefore meets no injected errors.
    ~Actions() override { platform::set_fault_hook({}); }

    // The notes go to disk before the vault opens, so its first reading finds them. The two
    // settings are the pair under which Delete acts at once; DeleteAsksWhenThePreferencesSaySo
    // shows that either other choice brings up a modal.
    App& start_with_notes() {
        put("a.md", "# A");
        put("b.md", "# B");
        put("Projetos/c.md", "# C");
        App& a = start_in_vault();
        a.config.settings.confirm_delete = false;
        a.config.settings.delete_mode = "vault";
        return a;
    }
    // Pushes a tab without going through the app's own opening, so nothing else changes: the
    // active index stays where it was. The id still comes from the app's counter, so it cannot
    // clash with one handed out later.
    void add_tab(app::View view, bool pinned = false) {
        app->tabs.push_back({.view = std::move(view), .id = ++app->last_tab_id, .pinned = pinned});
    }
    std::vector<app::View> views() const {
        std::vector<app::View> all;
        for (const app::Tab& tab : app->tabs) all.push_back(tab.view);
        return all;
    }
    // Acts before returning, with no frame needed. A command may instead leave an action in the
    // queue, as CreateBase does, and then its effect is seen after the next frame().
    void run(app::Action action) { app->run_action(context, std::move(action)); }
    void cmd(Cmd command) { app->run_cmd(context, command); }
};

// Returning View rather than FileView lets a braced vector of these deduce the element type that
// views() and the tab histories use.
app::View file(std::string path) {
    return app::FileView{std::move(path)};
}

// ---- Opening

TEST_F(Actions, OpenAndOpenFromTreeGoThroughTheTabs) {
    App& a = start_with_notes();
    ASSERT_EQ(a.tabs.size(), 1u);
    run(acoes::Open{"a.md", false});
    // The flag asks for a new tab. The first Open, without it, took over the single starting tab,
    // so there are two tabs now and not three.
    run(acoes::Open{"b.md", true});
    EXPECT_EQ(views(), (std::vector{file("a.md"), file("b.md")}));
    EXPECT_EQ(a.active, 1u);
    // The active tab shows b.md, so a plain click that merely navigated would replace it. Moving
    // to index 0 shows that a tab already showing the note is preferred.
    run(acoes::OpenFromTree{"a.md", app::Clique::Simples});
    EXPECT_EQ(a.active, 0u) << "the tab that shows it";
    run(acoes::Open{"falta.md", false});
    // Comparing the whole list also shows that the three openings before left no toast.
    EXPECT_EQ(toasts(), std::vector<std::string>{"Arquivo não encontrado."});
}

TEST_F(Actions, OpenAtLineOfTheOpenNoteKeepsTheTabAndAsksForTheLine) {
    App& a = start_with_notes();
    run(acoes::Open{"b.md", false});
    // Opening b.md first puts it in this tab's back history, so an extra history entry made by
    // OpenAtLine would show in the comparison below.
    run(acoes::Open{"a.md", false});
    // a.md is put last on purpose. Finding it in front afterwards shows that the note counts as
    // just opened even though the tab's view did not change.
    a.recent = {"b.md", "a.md"};
    const app::Tab before = a.tabs[0];
    run(acoes::OpenAtLine{"a.md", 12});
    ASSERT_EQ(a.tabs.size(), 1u);
    EXPECT_EQ(a.tabs[0].view, before.view);
    EXPECT_EQ(a.tabs[0].back, before.back) << "its history as it was";
    EXPECT_TRUE(a.tabs[0].forward.empty());
    EXPECT_EQ(a.recent.front(), "a.md");
    ASSERT_TRUE(a.session->note->editor.jump_line);
    EXPECT_EQ(a.session->note->editor.jump_line->line, 12u);
    // The request names the tab and the note besides the line, so it is tied to this editor and
    // not to whichever one draws next.
    EXPECT_EQ(a.session->note->editor.jump_line->tab, a.tabs[0].id);
    EXPECT_EQ(a.session->note->editor.jump_line->note, "a.md");

    a.session->note->editor.jump_line.reset();
    run(acoes::OpenAtLine{"falta.md", 3});
    EXPECT_FALSE(a.session->note->editor.jump_line) << "no line for a note that did not open";
}

TEST_F(Actions, DuplicateOpensTheCopyInTheActiveTab) {
    App& a = start_with_notes();
    run(acoes::Open{"a.md", false});
    run(acoes::Duplicate{"a.md"});
    ASSERT_EQ(a.tabs.size(), 1u);
    // The copy's name is read from the tab, so the test holds no naming rule: the name must differ
    // from the source and exist on disk.
    const auto copy = a.current_file();
    ASSERT_TRUE(copy);
    EXPECT_NE(*copy, "a.md");
    EXPECT_TRUE(on_disk(*copy));
    // The copy was reached by navigating in the same tab, so Back leads to the source note.
    EXPECT_EQ(a.tabs[0].back, std::vector{file("a.md")});
}

// ---- New files

TEST_F(Actions, NewBaseWritesTheDefaultBaseAndOpensIt) {
    App& a = start_with_notes();
    // Cleared first so that the check after creation can tell whether making the base turned it
    // on.
    a.session->note->editor.focus_title = false;
    const std::string text = base::Base::defaults().serialize();
    cmd(Cmd::CreateBase);
    ASSERT_EQ(a.actions.size(), 1u) << "the command queues the action";
    frame();
    EXPECT_EQ(a.current_file(), "Sem título.base");
    EXPECT_EQ(read("Sem título.base"), text);
    // The vault's own text must match the disk without a rescan in between.
    EXPECT_EQ(a.vault->text("Sem título.base"), text);
    EXPECT_EQ(base::Base::parse(text), base::Base::defaults());
    EXPECT_EQ(a.session->tree->tree_selection, "Sem título.base");
    EXPECT_FALSE(a.session->note->editor.focus_title) << "a base has no title to type";

    // The root already has a base of this name, yet no number is added here: names are compared
    // within one folder.
    run(acoes::NewBase{"Projetos"});
    EXPECT_EQ(a.current_file(), "Projetos/Sem título.base");
    EXPECT_EQ(read("Projetos/Sem título.base"), text);
    // No folder means the vault's root, where "Sem título.base" is taken, so the result gets the
    // number 1.
    run(acoes::NewBase{});
    EXPECT_EQ(a.current_file(), "Sem título 1.base") << "the next free name";
    EXPECT_EQ(a.tabs.size(), 1u);
    EXPECT_TRUE(toasts().empty());

    // With the plugin off the command stops before queueing anything and leaves a toast. The frame
    // that follows would carry out a queued action, and "Sem título 2.base" is the name it would
    // have used.
    a.config.settings.plugins_off = {"bases"};
    cmd(Cmd::CreateBase);
    EXPECT_TRUE(a.actions.empty());
    EXPECT_EQ(toasts(), std::vector<std::string>{
                            "Esse recurso está desligado em Configurações → Plugins nativos."});
    frame();
    EXPECT_FALSE(on_disk("Sem título 2.base"));
    EXPECT_EQ(a.current_file(), "Sem título 1.base") << "the base tab draws";
}

// ---- Tabs

TEST_F(Actions, CloseOtherTabsKeepsThePinnedAndTheChosen) {
    App& a = start_with_notes();
    a.tabs.edit(0).view = file("a.md");
    add_tab(file("b.md"), /*pinned=*/true);
    add_tab(file("Projetos/c.md"));
    add_tab(app::Graph{}, /*pinned=*/true);
    add_tab(app::NewTabPage{});
    // The tabs are now a.md, b.md pinned, c.md, the graph pinned and the new-tab page, with the
    // last one active. Keeping index 2 removes indexes 0 and 4, so c.md slides from 2 to 1 and the
    // active index has to follow it there.
    a.active = 4;
    run(acoes::CloseOtherTabs{2});
    EXPECT_EQ(views(), (std::vector{file("b.md"), file("Projetos/c.md"), app::View{app::Graph{}}}));
    EXPECT_EQ(a.active, 1u) << "the chosen one";
    EXPECT_EQ(a.closed_tabs, std::vector{file("a.md")}) << "the new-tab page is not remembered";

    run(acoes::CloseOtherTabs{9});  // no such tab: every unpinned one closes
    EXPECT_EQ(views(), (std::vector{file("b.md"), app::View{app::Graph{}}}));
    // The index given named no tab, so which one becomes active is left open; it just has to be a
    // valid index.
    EXPECT_LT(a.active, a.tabs.size());
}

TEST_F(Actions, CloseTabAndTheTabCommands) {
    App& a = start_with_notes();
    run(acoes::Open{"a.md", false});
    run(acoes::Open{"b.md", false});
    // Both notes were opened in the same tab, so Back and Forward walk its history and the tab
    // count stays at one.
    cmd(Cmd::Back);
    EXPECT_EQ(a.current_file(), "a.md");
    cmd(Cmd::Forward);
    EXPECT_EQ(a.current_file(), "b.md");
    cmd(Cmd::NewTab);
    ASSERT_EQ(a.tabs.size(), 2u);
    EXPECT_EQ(a.active, 1u);
    EXPECT_EQ(a.tabs[1].view, app::View{app::NewTabPage{}});
    run(acoes::CloseTab{7});  // out of range
    EXPECT_EQ(a.tabs.size(), 2u);
    // This tab shows b.md, where Forward left it. That is why b.md is what reopening brings back,
    // placed after the new-tab page instead of at its old index 0.
    run(acoes::CloseTab{0});
    EXPECT_EQ(views(), std::vector{app::View{app::NewTabPage{}}});
    cmd(Cmd::ReopenClosedTab);
    EXPECT_EQ(views(), (std::vector{app::View{app::NewTabPage{}}, file("b.md")}));
    EXPECT_TRUE(a.closed_tabs.empty());
    cmd(Cmd::ReopenClosedTab);  // nothing left to reopen
    EXPECT_EQ(a.tabs.size(), 2u);

    // Closing a pinned tab takes two commands: the first removes the pin and the second closes it.
    // The checks rely on the reopened tab, index 1, being the active one.
    a.tabs.edit(1).pinned = true;
    cmd(Cmd::CloseActiveTab);
    EXPECT_EQ(a.tabs.size(), 2u) << "unpinned first";
    EXPECT_FALSE(a.tabs[1].pinned);
    cmd(Cmd::CloseActiveTab);
    EXPECT_EQ(views(), std::vector{app::View{app::NewTabPage{}}});
}

TEST_F(Actions, TheGraphCommandsOpenTheirViewInANewTab) {
    App& a = start_with_notes();
    run(acoes::Open{"a.md", false});
    // The local graph takes its note from the current file, so a.md must be showing when the
    // command runs. The full graph carries no path, and so is a different view that gets a third
    // tab instead of reusing the second.
    cmd(Cmd::LocalGraph);
    EXPECT_EQ(views(), (std::vector{file("a.md"), app::View{app::Graph{"a.md"}}}));
    cmd(Cmd::GraphView);
    EXPECT_EQ(a.tabs.back().view, app::View{app::Graph{}});
    EXPECT_EQ(a.active, 2u);
    EXPECT_TRUE(toasts().empty());
}

TEST_F(Actions, RenameTabStartsOnlyForTheTabStillShowingTheFile) {
    App& a = start_with_notes();
    run(acoes::Open{"Projetos/c.md", false});
    const std::uint64_t id = a.tabs[0].id;
    // A rename under way in the tree serves as a marker: the refused requests must leave it alone
    // and the accepted one must end it.
    a.session->tree->rename = app::Rename{"b.md", "b"};
    // Each of these two requests has one half right: the path with another tab's id, then the id
    // with another path. Both must match, since a tab may have moved to another file before a
    // deferred action runs.
    run(acoes::RenameTab{"Projetos/c.md", id + 1});
    run(acoes::RenameTab{"a.md", id});
    EXPECT_FALSE(a.rename_aba);
    EXPECT_TRUE(a.session->tree->rename) << "nothing changed";
    run(acoes::RenameTab{"Projetos/c.md", id});
    ASSERT_TRUE(a.rename_aba);
    EXPECT_EQ(a.rename_aba->path, "Projetos/c.md");
    // The text to edit leaves out folder and extension: "Projetos/c.md" gives "c".
    EXPECT_EQ(a.rename_aba->text, "c");
    EXPECT_EQ(a.rename_aba->tab, id);
    EXPECT_TRUE(a.rename_aba->focus);
    EXPECT_FALSE(a.session->tree->rename) << "the tree's rename ends";
}

// ---- The tree: renames, new folders, deletions

TEST_F(Actions, StartRenameRevealsThePathAndNamesFoldersInFull) {
    App& a = start_with_notes();
    // The folder is made directly on disk, so the vault does not know it until the rescan. Its dot
    // is the point of the case: cutting an extension would offer "Fase 1" instead of "Fase 1.0".
    fs::create_directories(vault_dir() / "Projetos/Fase 1.0");
    (void)a.vault->rescan();
    // A tab rename and another left panel are set up so that the checks after the loop show both
    // being replaced.
    a.rename_aba = app::RenameAba{"a.md", "a", a.tabs[0].id};
    a.left_view = app::LeftPanel::Favourites;
    struct Case {
        std::string path, text;
    };
    const Case cases[] = {{"Projetos/c.md", "c"}, {"Projetos/Fase 1.0", "Fase 1.0"}};
    for (const Case& c : cases) {
        run(acoes::StartRename{c.path});
        ASSERT_TRUE(a.session->tree->rename) << c.path;
        EXPECT_EQ(a.session->tree->rename->path, c.path);
        EXPECT_EQ(a.session->tree->rename->text, c.text);
        EXPECT_TRUE(a.session->tree->rename->focus);
    }
    EXPECT_FALSE(a.rename_aba);
    EXPECT_EQ(a.left_view, app::LeftPanel::Files);
    EXPECT_TRUE(a.session->tree->expanded.contains("Projetos"));
    EXPECT_EQ(a.session->tree->tree_selection, "Projetos/Fase 1.0");
}

TEST_F(Actions, NewFolderTwiceIsInInlineRenameEachTime) {
    App& a = start_with_notes();
    run(acoes::NewFolder{});
    ASSERT_TRUE(a.session->tree->rename);
    EXPECT_EQ(a.session->tree->rename->path, "Nova pasta");
    EXPECT_EQ(a.session->tree->rename->text, "Nova pasta");
    // The expected name has to be asked for before the second folder exists; afterwards the vault
    // would answer with the one after it. The first folder's rename is still open, so the second
    // action must also replace that.
    const auto next = a.vault->available("", "Nova pasta", "");
    ASSERT_TRUE(next);
    run(acoes::NewFolder{});
    EXPECT_EQ(a.session->tree->rename->path, *next);
    EXPECT_EQ(a.session->tree->rename->text, *next);
    EXPECT_TRUE(fs::is_directory(vault_dir() / *next));
    EXPECT_EQ(a.session->tree->tree_selection, *next);

    // The name is free inside Projetos, so it gets no number. The parent is expanded because the
    // row being renamed would otherwise stay hidden.
    run(acoes::NewFolder{"Projetos"});
    EXPECT_EQ(a.session->tree->rename->path, "Projetos/Nova pasta");
    EXPECT_TRUE(a.session->tree->expanded.contains("Projetos"));
}

TEST_F(Actions, ANewFolderDoesNotTakeTheColourOfAnOldOneOfItsName) {
    App& a = start_with_notes();
    // Left behind by a folder of that name deleted outside the program.
    a.mudar_estrutura({folder_colors::Op::Definir{"Nova pasta", folder_colors::Cor{1, 2, 3}}});
    // Without this check the last expectation would also pass if the colour had never been set.
    ASSERT_TRUE(a.cores.mostradas.get("Nova pasta"));
    run(acoes::NewFolder{});
    EXPECT_FALSE(a.cores.mostradas.get("Nova pasta"));
}

TEST_F(Actions, RenamePathAndDeleteUpkeepTheTabs) {
    App& a = start_with_notes();
    run(acoes::Open{"a.md", false});
    // The file changes both folder and name while open, and the tab must follow to the new path
    // instead of keeping one that no longer exists.
    run(acoes::RenamePath{"a.md", "Projetos/z.md"});
    EXPECT_TRUE(on_disk("Projetos/z.md"));
    EXPECT_EQ(a.current_file(), "Projetos/z.md");
    run(acoes::Delete{"Projetos/z.md"});  // no confirmation asked: at once
    EXPECT_FALSE(a.modal);
    EXPECT_FALSE(on_disk("Projetos/z.md"));
    // Deleting the note of the last tab leaves one new-tab page, not an empty list of tabs.
    EXPECT_EQ(views(), std::vector{app::View{app::NewTabPage{}}});
    // This is the step after the question, so it removes the file without looking for a modal. The
    // note has no tab open this time.
    run(acoes::DeleteConfirmed{"b.md"});
    EXPECT_FALSE(on_disk("b.md"));
}

TEST_F(Actions, DeleteAsksWhenThePreferencesSaySo) {
    App& a = start_with_notes();
    // The order matters: the first two cases ask and so leave a.md in place, and the one that
    // deletes it comes last. A deleting case placed earlier would leave the next without its file.
    const std::tuple<bool, std::string, bool> cases[] = {
        {true, "vault", true}, {false, "permanent", true}, {false, "vault", false}};
    for (const auto& [confirm, mode, asks] : cases) {
        SCOPED_TRACE(mode);
        // A modal left by the case before would count as this one's question.
        a.modal.reset();
        a.config.settings.confirm_delete = confirm;
        a.config.settings.delete_mode = mode;
        run(acoes::Delete{"a.md"});
        EXPECT_EQ(a.modal.has_value(), asks);
        EXPECT_EQ(on_disk("a.md"), asks);
    }
}

// ---- Side files

TEST_F(Actions, BookmarksFromTheActionAndTheCommand) {
    App& a = start_with_notes();
    // The action carries its path, while the command further down works on the current file; that
    // is why a.md is opened in between. The second run of the command undoes the first.
    run(acoes::ToggleBookmark{"b.md"});
    EXPECT_TRUE(a.favoritos.mostrados.contem("b.md"));
    run(acoes::Open{"a.md", false});
    cmd(Cmd::BookmarkFile);
    EXPECT_TRUE(a.favoritos.mostrados.contem("a.md"));
    cmd(Cmd::BookmarkFile);
    EXPECT_FALSE(a.favoritos.mostrados.contem("a.md"));
    EXPECT_EQ(toasts(),
              (std::vector<std::string>{"Adicionado aos favoritos.", "Adicionado aos favoritos.",
                                        "Removido dos favoritos."}));
    // Remover takes the path out and is no toggle. It runs after the toast list was compared, so
    // any toast of its own is not covered here.
    run(acoes::Favourites{favoritos::Op{favoritos::Op::Remover{"b.md"}}});
    EXPECT_FALSE(a.favoritos.mostrados.contem("b.md"));
}

TEST_F(Actions, FolderColoursFromTheActions) {
    App& a = start_with_notes();
    run(acoes::SetFolderColour{"Projetos", folder_colors::Cor{10, 20, 30}});
    EXPECT_EQ(a.cores.mostradas.get("Projetos"), (folder_colors::Cor{10, 20, 30}));
    // No colour in the action means that the folder's colour is removed.
    run(acoes::SetFolderColour{"Projetos", std::nullopt});
    EXPECT_FALSE(a.cores.mostradas.get("Projetos"));
    // This one opens the dialog for the folder, and the colour itself would come from there.
    run(acoes::CustomFolderColour{"Projetos"});
    ASSERT_TRUE(a.session->colours->cor_dialogo);
    EXPECT_EQ(a.session->colours->cor_dialogo->pasta, "Projetos");
}

// ---- Commands on the tree

TEST_F(Actions, RevealCollapseAndRandomNote) {
    App& a = start_with_notes();
    run(acoes::Open{"Projetos/c.md", false});
    // Opening the note may already have expanded its folder, so the tree is emptied and the panel
    // hidden to give the command something to do.
    a.session->tree->expanded.clear();
    a.left_open = false;
    cmd(Cmd::RevealInTree);
    EXPECT_TRUE(a.left_open);
    EXPECT_TRUE(a.session->tree->expanded.contains("Projetos"));
    // The toggle looks at the tree's state: with a folder expanded it collapses them, and with
    // none expanded it opens them again.
    cmd(Cmd::ToggleCollapseAll);
    EXPECT_TRUE(a.session->tree->expanded.empty());
    cmd(Cmd::ToggleCollapseAll);
    EXPECT_TRUE(a.session->tree->expanded.contains("Projetos"));

    // The notes in the vault's order: Projetos/c.md, a.md, b.md; 200 ns picks the third.
    a.relogio_subsegundo = [] { return std::uint64_t{200}; };
    // 200 leaves 2 when divided by 3, the index of b.md in that order. The open note is
    // Projetos/c.md, so the check cannot pass without a real move.
    cmd(Cmd::RandomNote);
    EXPECT_EQ(a.current_file(), "b.md");
    EXPECT_EQ(a.tabs.size(), 1u) << "not in a new tab";
}

// ---- Vaults

TEST_F(Actions, OpenVaultSwitchesAndAFailureIsAToast) {
    App& a = start_with_notes();
    fs::create_directories(dir / "outro");
    dir.write("outro/x.md", "x");
    // x.md exists in this second folder alone, so finding it tells the two vaults apart.
    run(acoes::OpenVault{dir / "outro"});
    ASSERT_TRUE(a.vault);
    EXPECT_TRUE(a.vault->exists("x.md"));
    // This folder was never created, so opening it fails. The single toast belongs to this
    // attempt, which also shows that the successful switch made none.
    run(acoes::OpenVault{dir / "nenhum"});
    EXPECT_EQ(toasts().size(), 1u);
    EXPECT_TRUE(a.vault->exists("x.md")) << "the open vault stays";
}

TEST_F(Actions, CreateSampleVaultWritesAndOpensIt) {
    // The sample goes under HOME's Documents, so this keeps it inside the test's own folder.
    // "casa" does not exist yet, so the action has to create the folders above the sample as well.
    Home home(dir / "casa");
    App& a = start_with_notes();
    run(acoes::CreateSampleVault{});
    const fs::path sample = dir / "casa/Documents/Vellumark Exemplo";
    EXPECT_TRUE(fs::exists(sample / "Inicio.md"));
    ASSERT_TRUE(a.vault);
    EXPECT_EQ(a.vault->root(), sample);
    EXPECT_TRUE(a.session->tree->expanded.contains("Projetos"));
    EXPECT_EQ(a.current_file(), "Inicio.md");
    EXPECT_TRUE(toasts().empty());
}

TEST_F(Actions, ASampleThatCannotBeWrittenSaysWhy) {
    Home home(dir / "casa");
    fs::create_directories(dir / "casa");
    // A plain file in the place of a parent folder makes creating the sample fail whatever rights
    // the user has, which a read-only folder would not do for root.
    dir.write("casa/Documents", "a file where the folder would go");
    App& a = start_with_notes();
    run(acoes::CreateSampleVault{});
    ASSERT_EQ(toasts().size(), 1u);
    EXPECT_TRUE(toasts()[0].starts_with("Não foi possível criar o exemplo: ")) << toasts()[0];
    // Some reason must follow the prefix, but its wording is left open.
    EXPECT_GT(toasts()[0].size(), std::string("Não foi possível criar o exemplo: ").size());
    EXPECT_EQ(a.vault->root(), vault_dir()) << "the open vault stays";
}

// ---- Closing

TEST_F(Actions, TryCloseWindowClosesOrShowsWhatCouldNotBeSaved) {
    put("a.md", "0");
    App& a = start_in_vault();
    // set_text returns an error if there is one, so false means the edit was accepted. The note
    // now has text to save that differs from the "0" on disk.
    ASSERT_FALSE(a.vault->set_text("a.md", "1"));
    // Refuses just the creation of the dot-prefixed file that goes with saving a.md. An empty
    // result lets every other operation go on as usual, so the save is the one thing that fails.
    platform::set_fault_hook([](platform::FsOp op, const fs::path& at) {
        if (op == platform::FsOp::Create && at.filename().string().starts_with(".a.md.")) {
            return std::optional(platform::os_error(EACCES));
        }
        return std::optional<platform::OsError>();
    });
    for (const app::Action& action :
         {app::Action{acoes::TryCloseWindow{}}, app::Action{acoes::Command{Cmd::CloseWindow}}}) {
        // Cleared between the two rounds, or the command would pass on the modal that the action
        // left behind.
        a.modal.reset();
        a.modal_aberto = false;
        // Queued instead of run directly, so that the frame handles the close as it does in a live
        // window.
        a.actions.push_back(action);
        frame();
        ASSERT_TRUE(a.modal);
        // std::get throws if the modal is of another kind, which fails the test too.
        EXPECT_NE(std::get<modais::SaveFailed>(*a.modal).problems.find("a.md"), std::string::npos);
        EXPECT_TRUE(a.modal_aberto);
        frame();  // a close asked for would come back here as the close request
        EXPECT_FALSE(runner.closed());
    }
    // The edit was kept through both failed closes, so with creation working again the same action
    // can save it, and "1" reaches the disk. The second frame is needed because the window closes
    // after the request has come round.
    platform::set_fault_hook({});
    a.modal.reset();
    a.actions.push_back(acoes::TryCloseWindow{});
    frame();
    EXPECT_FALSE(a.modal);
    frame();
    EXPECT_TRUE(runner.closed());
    EXPECT_EQ(read("a.md"), "1");
}

}  // namespace
