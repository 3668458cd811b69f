// Commands, shortcuts, the modal slot and the deferred actions of the application, driven on a
// fake shell: the command table, the chord matching, the filters that hold commands and actions
// back, the shortcuts read in a frame, and the queue run at its end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app.h"
#include "app_favourites_panel.h"
#include "app_fixture.h"
#include "app_note_body.h"
#include "app_search_panel.h"
#include "app_tree_panel.h"
#include "gui/core/context.h"
#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"
#include "temp_dir.h"
#include "ui_chrome.h"

namespace {

namespace fs = std::filesystem;
using app::Action;
using app::App;
using app::Cmd;
using gui::Key;
namespace acoes = app::acoes;
namespace modais = app::modais;

// ---- Tables and matching

TEST(CommandTable, EachCommandOnceWithItsLabels) {
    // The table's length and the two sets must agree: a repeated command or label would leave its
    // set at 63 while the table still counts 64. Adding a command means raising all three numbers.
    EXPECT_EQ(app::COMANDOS.size(), 64u);
    std::set<Cmd> seen;
    std::set<std::string_view> labels;
    for (const app::ComandoInfo& row : app::COMANDOS) {
        seen.insert(row.cmd);
        labels.insert(row.rotulo);
    }
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_EQ(labels.size(), 64u);
    const app::ComandoInfo first = app::COMANDOS.front(), last = app::COMANDOS.back();
    EXPECT_EQ(first.rotulo, "Criar nova nota");
    EXPECT_EQ(first.atalho, "Ctrl+N");
    EXPECT_EQ(last.cmd, Cmd::ToggleTerminal);
    EXPECT_EQ(last.atalho, "Ctrl+J");
    EXPECT_EQ(app::COMANDOS[20].rotulo, "Nova aba");  // table order, not value order
    EXPECT_EQ(app::COMANDOS[60].cmd, Cmd::OpenSettings);
    EXPECT_EQ(app::COMANDOS[60].atalho, "Ctrl+,");
    // The values are the commands' own: the palette's rows are not in their order.
    EXPECT_EQ(static_cast<int>(Cmd::NewTab), 4);
    // ToggleTerminal is the last row, at index 63, yet its value is 52, and the value 63 belongs
    // to CloseWindow. A command's row therefore has to be searched for, as below; indexing the
    // table by the value would give another command.
    EXPECT_EQ(static_cast<int>(Cmd::ToggleTerminal), 52);
    EXPECT_EQ(static_cast<int>(Cmd::CloseWindow), 63);
    // Every shortcut of the table is labelled on its command's row.
    for (const app::Atalho& atalho : app::ATALHOS) {
        // The check goes one way, from ATALHOS to the labels: a shortcut added there needs its
        // text on the command's row too, or the failure prints that row's label.
        const auto row = std::find_if(app::COMANDOS.begin(), app::COMANDOS.end(),
                                      [&](const auto& r) { return r.cmd == atalho.cmd; });
        EXPECT_FALSE(row->atalho.empty()) << row->rotulo;
    }
}

TEST(CommandTable, FeaturesGateTheirCommands) {
    // The names returned here are the ones a user's plugins_off list is compared with. Several
    // commands may share one name, so that "graph" holds back both graph views, and a command with
    // no name, such as Find, cannot be switched off this way.
    EXPECT_EQ(app::recurso_de(Cmd::GraphView), "graph");
    EXPECT_EQ(app::recurso_de(Cmd::LocalGraph), "graph");
    EXPECT_EQ(app::recurso_de(Cmd::InsertTime), "templates");
    EXPECT_EQ(app::recurso_de(Cmd::CreateBase), "bases");
    EXPECT_EQ(app::recurso_de(Cmd::RandomNote), "random");
    EXPECT_EQ(app::recurso_de(Cmd::Find), std::nullopt);
}

gui::event::Key press(Key key, gui::Modifiers mods, bool keypad = false) {
    // Builds a first press, not a repeat, and no release ever follows it, so the tests below
    // exercise what happens on the way down only.
    return {.key = key, .pressed = true, .repeat = false, .modifiers = mods, .keypad = keypad};
}

// Ctrl is compared in both directions, while Shift is demanded only when the chord names it and is
// otherwise ignored. One press can therefore match two chords: Ctrl+Shift+F fits both Ctrl+Shift+F
// and Ctrl+F, which makes the order of the shortcut table matter.
TEST(Chords, CtrlExactlyAltAndShiftWhenNamed) {
    constexpr gui::Modifiers none{}, ctrl{.ctrl = true}, shift{.shift = true};
    constexpr gui::Modifiers ctrl_shift{.ctrl = true, .shift = true};
    constexpr gui::Modifiers ctrl_alt{.ctrl = true, .alt = true};
    struct Case {
        gui::Modifiers chord;
        Key key;
        gui::event::Key pressed;
        bool matches;
    };
    const Case cases[] = {
        {ctrl, Key::F, press(Key::F, ctrl), true},
        {ctrl, Key::F, press(Key::F, ctrl_shift), true},  // Shift may be added
        {ctrl, Key::F, press(Key::F, ctrl_alt), true},    // so may Alt
        {ctrl, Key::F, press(Key::F, none), false},       // Ctrl must be there
        {ctrl_shift, Key::F, press(Key::F, ctrl), false},
        {none, Key::F3, press(Key::F3, ctrl), false},  // nor added
        {none, Key::F3, press(Key::F3, shift), true},
        {shift, Key::F3, press(Key::F3, none), false},
        {ctrl, Key::F, press(Key::G, ctrl), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::casa(c.chord, c.key, c.pressed), c.matches)
            << int(c.key) << " ctrl " << c.pressed.modifiers.ctrl << " shift "
            << c.pressed.modifiers.shift << " alt " << c.pressed.modifiers.alt;
    }
    // Key and modifiers are those of the first case, which matches, so the refusal can come only
    // from the cleared pressed flag.
    gui::event::Key released = press(Key::F, ctrl);
    released.pressed = false;
    EXPECT_FALSE(app::casa(ctrl, Key::F, released));
}

// ---- The application

class Commands : public ::testing::Test {
protected:
    void SetUp() override {
        // The screenshot mode reads no preferences and shows no splash; the sample vault it
        // opens is closed again, so that each test starts without a vault on a new-tab page.
        app = std::make_unique<App>(context, app::Partida{.screenshot = dir / "shot.png"});
        app->vault.reset();
        // The list must not stay empty: show_file edits the tab at the active index, so a new-tab
        // page is pushed straight after the clearing and becomes tab 0 of every test.
        app->tabs.clear();
        app->push_tab(app::NewTabPage{});
        app->session->tree->expanded.clear();
        app->recent.clear();
        app->session->tree->tree_selection.reset();
        // A fixed clock makes the random note predictable; RandomNoteByTheClocksSubSecond puts its
        // own values here.
        app->relogio_subsegundo = [] { return std::uint64_t{0}; };
        // Paths to be shown in the file manager are only recorded, so a test can compare them and
        // no program is started.
        app->revelar = [this](const fs::path& path) { revealed.push_back(path); };
    }
    // The files must be on disk before Vault::open. The three notes and their folder are counted
    // on by other tests: the random note divides by three, and the rename and reveal tests use
    // Projetos.
    void open_vault() {
        fs::create_directories(dir / "cofre/Projetos");
        dir.write("cofre/a.md", "# A");
        dir.write("cofre/b.md", "# B");
        dir.write("cofre/Projetos/c.md", "# C");
        app->vault = vault::Vault::open(dir / "cofre").value();
    }
    // Swaps the view of the active tab and nothing else, so the path need not exist; some tests
    // show a "Mapa.canvas" that was never written.
    void show_file(const std::string& path) {
        app->tabs.edit(app->active).view = app::FileView{path};
    }
    // The new tab goes to the end and does not become active. Raising last_tab_id first gives it
    // an id that no earlier tab has.
    void add_tab(app::View view, bool pinned = false) {
        app->tabs.push_back({.view = std::move(view), .id = ++app->last_tab_id, .pinned = pinned});
    }
    void frame() {
        runner.frame([this](gui::Context& ctx) { app->frame(ctx); });
    }
    // All the presses are queued before the one frame runs, so a single call tests several keys
    // within one frame, and separate calls test one frame after another.
    void keys(std::initializer_list<gui::event::Key> presses) {
        for (const gui::event::Key& k : presses) shell.push(k);
        frame();
    }
    std::vector<std::string> toast_texts() const {
        std::vector<std::string> texts;
        for (const app::Toast& t : app->toasts) texts.push_back(t.texto);
        return texts;
    }
    template <class Command>
    int sent() const {
        int count = 0;
        for (const gui::WindowCommand& c : shell.commands()) {
            count += std::holds_alternative<Command>(c) ? 1 : 0;
        }
        return count;
    }

    // The order of these members matters, since C++ builds them from the top and destroys them
    // from the bottom. The environment needs the directory, the context its textures, and the
    // runner both shell and context; the App, built with the context, is destroyed before it.
    TempDir dir;
    Environment environment{dir};
    gui::RecordingTextures textures;
    // StrayMenu works out where a tab lies from the same 800 by 600, so a change of size has to be
    // made in both places.
    gui::FakeShell shell{{800, 600}};
    gui::Context context{textures};
    gui::Runner runner{shell, context};
    std::unique_ptr<App> app;
    std::vector<fs::path> revealed;
};

constexpr gui::Modifiers ctrl{.ctrl = true};
constexpr gui::Modifiers ctrl_shift{.ctrl = true, .shift = true};

TEST_F(Commands, SetModalReplacesTheOneModalAndSaysOneOpened) {
    app->set_modal(modais::Switcher{{"plano", 3}});
    EXPECT_TRUE(app->modal_aberto);
    // Cleared by hand so that the check further down shows the flag being raised again when one
    // modal takes the place of another, and not just left over from the first.
    app->modal_aberto = false;
    app->set_modal(
        modais::TerminalRunning{std::make_unique<Action>(acoes::Command{Cmd::CloseWindow})});
    app->set_modal(modais::CommandPicker{});
    EXPECT_TRUE(app->modal_aberto);
    ASSERT_TRUE(std::holds_alternative<modais::CommandPicker>(*app->modal));
    // The picker starts with its own empty query; the "plano" typed in the switcher does not carry
    // over.
    EXPECT_EQ(std::get<modais::CommandPicker>(*app->modal).picker.query, "");
}

TEST_F(Commands, WithoutAVaultOnlyFiveCommandsRun) {
    keys({press(Key::N, ctrl)});
    EXPECT_FALSE(app->modal);
    EXPECT_TRUE(app->actions.empty());
    // Called directly, with no key involved: the vault is asked for by run_cmd as well, not only
    // on the way from a shortcut.
    app->run_cmd(context, Cmd::CreateFolder);
    EXPECT_TRUE(app->actions.empty());
    keys({press(Key::Comma, ctrl)});
    ASSERT_TRUE(app->modal);
    EXPECT_TRUE(std::holds_alternative<modais::SettingsWindow>(*app->modal));
    app->modal.reset();
    // The value is remembered and compared, so the test holds whichever theme the settings start
    // with.
    const bool dark = app->config.settings.dark;
    app->run_cmd(context, Cmd::ToggleTheme);
    EXPECT_NE(app->config.settings.dark, dark);
    app->run_cmd(context, Cmd::OpenOtherVault);
    EXPECT_TRUE(std::holds_alternative<modais::Vaults>(*app->modal));
}

TEST_F(Commands, ASwitchedOffFeatureSaysSo) {
    open_vault();
    app->config.settings.plugins_off = {"graph", "palette"};
    keys({press(Key::G, ctrl), press(Key::P, ctrl)});
    // The parentheses choose the vector's count-and-value constructor, giving two equal strings:
    // each of the two presses reports its own refusal, even within one frame.
    EXPECT_EQ(toast_texts(),
              (std::vector<std::string>(
                  2, "Esse recurso está desligado em Configurações → Plugins nativos.")));
    EXPECT_FALSE(app->modal);
    // The assignment replaces the whole list, so "graph" is on again too. "Palette" differs from
    // "palette" in its first letter and therefore switches nothing off.
    app->config.settings.plugins_off = {"Palette"};  // byte-wise
    keys({press(Key::P, ctrl)});
    EXPECT_TRUE(app->modal);
}

TEST_F(Commands, ShortcutsRunInTableOrderAndAreConsumed) {
    open_vault();
    show_file("a.md");
    // Ctrl+Shift+F is the vault search, not the note's find: the chord with Shift comes first.
    keys({press(Key::F, ctrl_shift)});
    EXPECT_EQ(app->left_view, app::LeftPanel::Search);
    // The search field, drawn in the same frame, took the focus the shortcut asked for.
    EXPECT_FALSE(app->session->search->search_focus_request);
    EXPECT_TRUE(context.has_focus(gui::Id::make("search-query")));
    // Ctrl+F would also accept this press, because an added Shift is allowed. The find bar stays
    // closed only because the vault search has already consumed the key.
    EXPECT_FALSE(app->session->note->editor.find);
    // Ctrl+F3 is no F3.
    keys({press(Key::F3, ctrl)});
    EXPECT_FALSE(app->session->note->editor.find);
    keys({press(Key::F3, {})});
    ASSERT_TRUE(app->session->note->editor.find) << "with an empty query F3 opens the bar";
    // Both presses of one frame run, in the table's order: F1 last.
    keys({press(Key::F1, {}), press(Key::E, ctrl)});
    EXPECT_TRUE(app->tabs[0].reading);
    EXPECT_TRUE(std::holds_alternative<modais::Help>(*app->modal));
}

TEST_F(Commands, NoShortcutWhileAModalIsOpen) {
    open_vault();
    app->set_modal(modais::CommandPicker{});
    keys({press(Key::Comma, ctrl), press(Key::Tab, ctrl)});
    // There is one modal slot, so a Ctrl+, that got through would have put the settings window in
    // the picker's place.
    EXPECT_TRUE(std::holds_alternative<modais::CommandPicker>(*app->modal));
}

TEST_F(Commands, CtrlAndADigitChooseATab) {
    open_vault();
    add_tab(app::FileView{"a.md"});
    // Each case starts from the tab the one before it left. With two tabs, 5 and 9 both end on the
    // last, index 1; the Num1 before each puts the index back to 0, so that a digit that did
    // nothing would be noticed.
    const std::pair<Key, std::size_t> cases[] = {
        {Key::Num2, 1}, {Key::Num1, 0}, {Key::Num5, 1}, {Key::Num1, 0}, {Key::Num9, 1}};
    for (const auto& [key, tab] : cases) {
        keys({press(key, ctrl)});
        EXPECT_EQ(app->active, tab) << int(key);
    }
    // The last case left tab 1 active. Were the keypad's 1 taken for the digit, the index would
    // drop to 0.
    keys({press(Key::Num1, ctrl, /*keypad=*/true)});
    EXPECT_EQ(app->active, 1u) << "the keypad's digits choose no tab";
}

TEST_F(Commands, CtrlTabAndCtrlWOnAPinnedTab) {
    open_vault();
    // The tabs are now the new-tab page at 0, the pinned a.md at 1 and b.md at 2, with 0 still
    // active.
    add_tab(app::FileView{"a.md"}, /*pinned=*/true);
    add_tab(app::FileView{"b.md"});
    keys({press(Key::Tab, ctrl)});
    EXPECT_EQ(app->active, 1u);
    // On a pinned tab the first Ctrl+W only takes the pin off, so closing it needs a second one.
    keys({press(Key::W, ctrl)});
    EXPECT_FALSE(app->tabs[1].pinned) << "unpinned, and still open";
    EXPECT_EQ(app->tabs.size(), 3u);
    // Two presses in one frame count as two steps: from 1 back to 0, then around the start to the
    // last tab, 2.
    keys({press(Key::Tab, ctrl_shift), press(Key::Tab, ctrl_shift)});
    EXPECT_EQ(app->active, 2u) << "back twice from the second of three";
}

TEST_F(Commands, TheStandAloneWindowKeepsItsCommands) {
    open_vault();
    // The vault stays open, so the refusals below come from the stand-alone mode and not from the
    // lack of a vault.
    app->avulso = ui_avulso::Aberto{dir / "cofre/a.md", "a.md", std::nullopt};
    keys({press(Key::T, ctrl)});
    EXPECT_TRUE(app->toasts.empty()) << "dropped without a message";
    keys({press(Key::W, ctrl)});
    frame();  // the window's close comes back as the frame's close request
    EXPECT_TRUE(context.close_requested()) << "Ctrl+W closes the window there";
    // The same kind of refusal does speak when the command comes through run_cmd. Since the
    // dropped Ctrl+T left no toast, the list holds exactly this one.
    app->run_cmd(context, Cmd::QuickSwitcher);
    EXPECT_EQ(toast_texts(),
              std::vector<std::string>{
                  "Esta janela edita só este arquivo: a ação não está disponível aqui."});
    EXPECT_FALSE(app->modal);
}

TEST_F(Commands, SearchAllQuotesASelectionWithASpace) {
    open_vault();
    app->session->search->search_query = "antes";
    app->run_cmd(context, Cmd::SearchAll);
    EXPECT_EQ(app->session->search->search_query, "antes") << "without a selection the query stays";
    app->session->note->editor.selection_text = "  duas palavras ";
    app->run_cmd(context, Cmd::SearchAll);
    // The outer spaces are trimmed first, and the space left between the words is what calls for
    // the quotes: "  duas palavras " becomes a quoted phrase, while the single word below goes in
    // bare.
    EXPECT_EQ(app->session->search->search_query, "\"duas palavras\"");
    app->session->note->editor.selection_text = "uma";
    app->run_cmd(context, Cmd::SearchAll);
    EXPECT_EQ(app->session->search->search_query, "uma");
    EXPECT_TRUE(app->left_open);
    EXPECT_EQ(app->left_view, app::LeftPanel::Search);
}

// One command has three outcomes, chosen by two flags: hidden, it opens; visible without the
// keyboard, it asks for focus; visible with it, it hides.
TEST_F(Commands, ToggleTerminalOpensRefocusesAndHides) {
    open_vault();
    // An open panel on Tags gives the command something to put aside when the terminal takes its
    // place, and to bring back when it hides.
    app->right_open = true;
    app->right_view = app::RightPanel::Tags;
    app->run_cmd(context, Cmd::ToggleTerminal);
    EXPECT_TRUE(app->terminal.visivel);
    EXPECT_TRUE(app->terminal.pedir_foco);
    EXPECT_TRUE(app->terminal.sessao) << "started at once";
    EXPECT_EQ(app->right_view, app::RightPanel::TerminalDock);
    // The terminal took the keyboard, then lost it to a click elsewhere.
    app->terminal.pedir_foco = false;
    // No frame runs in this test, so the flags that drawing would change are set by hand between
    // the calls.
    app->terminal.focado = false;
    app->run_cmd(context, Cmd::ToggleTerminal);
    EXPECT_TRUE(app->terminal.visivel);
    EXPECT_TRUE(app->terminal.pedir_foco) << "refocused";
    app->terminal.focado = true;
    app->run_cmd(context, Cmd::ToggleTerminal);
    EXPECT_FALSE(app->terminal.visivel);
    EXPECT_FALSE(app->terminal.focado);
    EXPECT_TRUE(app->right_open);
    EXPECT_EQ(app->right_view, app::RightPanel::Tags) << "the right panel as it was";
    // The remembered panel is emptied once it has been restored, so it cannot be applied a second
    // time.
    EXPECT_FALSE(app->terminal.painel_salvo);
}

TEST_F(Commands, RandomNoteByTheClocksSubSecond) {
    EXPECT_EQ(app->nota_aleatoria(), std::nullopt) << "no vault";
    open_vault();
    // The notes in the vault's order: Projetos/c.md, a.md, b.md.
    const std::vector<std::string> notes = app->vault->markdown_files();
    ASSERT_EQ(notes.size(), 3u);
    // The index is the nanoseconds divided by 100, modulo the number of notes. Integer division
    // drops the last two digits, so 99 still gives 0 and 100 gives 1; 300 gives 3, which wraps to
    // 0. The last case is the largest: 9,999,999 is a multiple of 3, so it gives 0 as well.
    const std::pair<std::uint64_t, std::size_t> cases[] = {
        {0, 0}, {99, 0}, {100, 1}, {200, 2}, {300, 0}, {999'999'900, 999'999'900 / 100 % 3}};
    for (const auto& [nanos, index] : cases) {
        app->relogio_subsegundo = [nanos] { return nanos; };
        EXPECT_EQ(app->nota_aleatoria(), notes[index]) << nanos;
    }
}

TEST_F(Commands, CommandsThatNeedAFileDoNothingWithoutOne) {
    open_vault();
    // The new-tab page is in front and the tree has no selection, so none of these commands finds
    // a path to work on; they must return without queueing an action or opening a field.
    for (Cmd cmd : {Cmd::MoveFile, Cmd::DuplicateFile, Cmd::DeleteFile, Cmd::CopyPath,
                    Cmd::ShowInFileManager, Cmd::RenameFile, Cmd::Find, Cmd::AddProperty}) {
        app->run_cmd(context, cmd);
    }
    EXPECT_TRUE(app->actions.empty());
    EXPECT_FALSE(app->session->note->editor.find);
    EXPECT_FALSE(app->session->note->editor.new_property);
    app->run_cmd(context, Cmd::LocalGraph);
    // LocalGraph is the one that answers with a message. Finding a single toast also proves that
    // the commands of the loop were silent.
    EXPECT_EQ(toast_texts(), std::vector<std::string>{"Abra uma nota para ver o grafo local."});
}

TEST_F(Commands, RenameFilePrefersALiveTreeSelection) {
    open_vault();
    show_file("a.md");
    // No such file is in the vault, so this selection is passed over and the note in front, a.md,
    // is renamed instead. The folder selected next does exist and wins over the note.
    app->session->tree->tree_selection = "gone.md";
    app->run_cmd(context, Cmd::RenameFile);
    app->session->tree->tree_selection = "Projetos";
    app->run_cmd(context, Cmd::RenameFile);
    // Both requests are still queued because no frame has run in between.
    ASSERT_EQ(app->actions.size(), 2u);
    EXPECT_EQ(std::get<acoes::StartRename>(app->actions[0]).path, "a.md");
    EXPECT_EQ(std::get<acoes::StartRename>(app->actions[1]).path, "Projetos");
}

TEST_F(Commands, DeleteAsksForTheTreeSelectionUnlessACanvasIsInFront) {
    open_vault();
    app->session->tree->tree_selection = "b.md";
    // The tree's selection is the same in both halves of the test; only the view in front changes,
    // and a canvas keeps the Delete key for itself.
    show_file("Mapa.canvas");
    keys({gui::event::Key{Key::Delete}});
    EXPECT_FALSE(app->modal);
    show_file("a.md");
    keys({gui::event::Key{Key::Delete}});
    ASSERT_TRUE(app->modal);
    // The question is about the tree's b.md, not about the a.md on show.
    EXPECT_EQ(std::get<modais::ConfirmDelete>(*app->modal).path, "b.md");
}

// ---- A one-line field with the keys

// A name or query typed in a field of the window (not the note's body) keeps the chords that
// would edit the note behind it or rename a file; the others go where they go from anywhere.
class FieldKeys : public Commands {
protected:
    // Two paragraphs with an empty line between them, so that deleting one changes the text
    // visibly.
    static constexpr std::string_view NOTE = "um\n\ndois\n";
    // One field to test: start brings the application to a state in which the field is drawn and
    // focused, and text reads what it holds. The id has to be the one the panel draws the field
    // with, which show checks through the focus.
    struct Field {
        std::string_view name;
        gui::Id id;
        std::function<void(App&)> start;
        std::function<std::string(const App&)> text;
    };
    // The test parameter is an index into this list, so a field added here also needs the range of
    // the test suite widened.
    static std::vector<Field> fields() {
        return {
            {"group name", gui::Id::make("fav-campo-grupo"),
             [](App& a) {
                 a.left_view = app::LeftPanel::Favourites;
                 a.session->favourites->edicao_grupo = app::EdicaoGrupo{.text = "Grupo"};
             },
             [](const App& a) {
                 // The marker tells a field that has closed from one that is open and empty, so a
                 // chord that closed it would not pass unnoticed.
                 return a.session->favourites->edicao_grupo
                            ? a.session->favourites->edicao_grupo->text
                            : "<closed>";
             }},
            {"tree rename", gui::Id::make("explorer-rename-field"),
             [](App& a) {
                 a.left_view = app::LeftPanel::Files;
                 a.session->tree->rename = app::Rename{.path = "b.md", .text = "b"};
             },
             [](const App& a) {
                 return a.session->tree->rename ? a.session->tree->rename->text : "<closed>";
             }},
            {"search", gui::Id::make("search-query"),
             [](App& a) {
                 a.left_view = app::LeftPanel::Search;
                 a.session->search->search_focus_request = true;
             },
             [](const App& a) { return a.session->search->search_query; }},
        };
    }
    // The note "a.md" shown, the field drawn with the keys.
    void show(const Field& field) {
        open_vault();
        dir.write("cofre/a.md", std::string(NOTE));
        // open_vault wrote and read a plain a.md; the vault is opened again so that it holds the
        // text of NOTE.
        app->vault = vault::Vault::open(dir / "cofre").value();
        show_file("a.md");
        app->left_open = true;
        // Gives F2 and Delete something to act on: if the field let one of them through, a rename
        // or a question about b.md would appear.
        app->session->tree->tree_selection = "b.md";
        field.start(*app);
        frame();
        frame();
        ASSERT_TRUE(context.has_focus(field.id)) << field.name;
    }
    std::string note() const { return std::string(app->vault->text("a.md").value_or("<none>")); }
};

class OneLineField : public FieldKeys, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(OneLineField, ChordsOnTheNoteAndF2AndDeleteAreTheFields) {
    const Field field = fields()[GetParam()];
    show(field);
    const std::string before = field.text(*app);
    // For the tree's own field a rename is already under way, so the test compares before and
    // after instead of expecting none.
    const bool renaming = app->session->tree->rename.has_value();
    // F2 renames nothing else; bold, italic, link, task, comment and delete paragraph leave
    // the note alone.
    keys({press(Key::F2, {})});
    EXPECT_EQ(app->session->tree->rename.has_value(), renaming) << field.name;
    keys({press(Key::D, ctrl), press(Key::B, ctrl), press(Key::I, ctrl), press(Key::K, ctrl),
          press(Key::L, ctrl), press(Key::Slash, ctrl)});
    // One more frame lets anything the chords queued take effect before the note is compared.
    frame();
    EXPECT_EQ(note(), NOTE) << field.name;
    EXPECT_FALSE(app->modal) << field.name;
    EXPECT_TRUE(app->toasts.empty()) << field.name;
    EXPECT_TRUE(context.has_focus(field.id)) << field.name;
    EXPECT_EQ(field.text(*app), before) << field.name;
    // Delete is the field's, not a deletion of the tree's selection.
    keys({press(Key::Delete, {})});
    EXPECT_FALSE(app->modal) << field.name;
    // Select all and type: the field's own keys edit it.
    keys({press(Key::A, ctrl)});
    // The text comes a frame after Ctrl+A and replaces the selection. Without it, "Grupo" would
    // keep its letters next to the new ones.
    shell.push(gui::event::Text{"novo"});
    frame();
    EXPECT_EQ(field.text(*app), "novo") << field.name;
    // A chord that goes elsewhere still runs.
    keys({press(Key::P, ctrl)});
    ASSERT_TRUE(app->modal) << field.name;
    EXPECT_TRUE(std::holds_alternative<modais::CommandPicker>(*app->modal)) << field.name;
}

// The range leaves out its end, so the indexes are 0, 1 and 2. The uz suffix makes them
// std::size_t, the parameter type of the suite.
INSTANTIATE_TEST_SUITE_P(GroupNameTreeRenameAndSearch, OneLineField, ::testing::Range(0uz, 3uz));

TEST_F(FieldKeys, TheNotesBodyKeepsTheEditorsChords) {
    show(fields()[0]);
    // Removing the edit takes the field away, and the request on the next line moves the keyboard
    // to the note's body.
    app->session->favourites->edicao_grupo.reset();
    app->session->note->editor.focus_editor = true;
    frame();
    frame();
    ASSERT_FALSE(context.has_focus(gui::Id::make("fav-campo-grupo")));
    ASSERT_TRUE(context.wants_keyboard_input()) << "the body has the keys";
    keys({press(Key::D, ctrl)});
    frame();
    // The counterpart of OneLineField: the same Ctrl+D that left the note alone there has to
    // change it here.
    EXPECT_NE(note(), NOTE) << "a paragraph deleted";
    keys({press(Key::F2, {})});
    ASSERT_TRUE(app->session->tree->rename);
    // F2 takes the tree's selection, set by show, before the a.md being edited.
    EXPECT_EQ(app->session->tree->rename->path, "b.md");
}

// ---- The editor's menu

// A middle click closes a tab without dismissing the menu its note holds open; the menu closes
// with its note's view (none left to draw it, or another note's), and the shortcuts it held
// back work again.
class StrayMenu : public Commands, public ::testing::WithParamInterface<int> {
protected:
    // The view of the tab left once the note's closes.
    app::View next() const {
        // The three cases differ in what could still draw the menu: no note at all, a canvas, or
        // the body of a different note.
        switch (GetParam()) {
            case 0:
                return app::NewTabPage{};
            case 1:
                return app::FileView{"Mapa.canvas"};
            default:
                return app::FileView{"b.md"};
        }
    }
    void middle_click_first_tab() {
        const auto g = ui_chrome::regioes({{0, 0}, {800, 600}}, app->paineis());
        // The position comes from the layout functions of the window, with the number of tabs
        // before the click, so the test follows a change of their widths.
        const auto barra =
            ui_chrome::barra_de_titulo(g, app->left_open, app->right_open, app->tabs.size());
        // Half a tab's width past the start of the strip is the middle of the first tab.
        const gui::Vec2 at{barra.inicio + 0.5f * barra.largura_aba, 22.5f};
        shell.push(gui::event::PointerMoved{at});
        shell.push(gui::event::PointerButton{at, gui::PointerButton::Middle, true, {}});
        shell.push(gui::event::PointerButton{at, gui::PointerButton::Middle, false, {}});
        frame();
    }
};

TEST_P(StrayMenu, AMenuNoLongerDrawnClosesAndTheShortcutsWorkAgain) {
    open_vault();
    dir.write("cofre/Mapa.canvas", "{}");
    show_file("a.md");
    add_tab(next());
    // The body must have the keyboard before Shift+F10, which opens the menu of the focused
    // editor.
    app->session->note->editor.focus_editor = true;
    frame();
    frame();
    keys({press(Key::F10, {.shift = true})});
    ASSERT_TRUE(app->session->note->editor.menu);
    keys({press(Key::P, ctrl)});
    EXPECT_FALSE(app->modal) << "held back while the menu shows";

    middle_click_first_tab();
    frame();
    ASSERT_EQ(app->tabs.size(), 1u);
    EXPECT_FALSE(app->session->note->editor.menu);
    // The same chord as before the click: it was ignored then, so its working now shows that the
    // closed menu no longer holds it back.
    keys({press(Key::P, ctrl)});
    ASSERT_TRUE(app->modal);
    EXPECT_TRUE(std::holds_alternative<modais::CommandPicker>(*app->modal));
}

INSTANTIATE_TEST_SUITE_P(NewTabPageCanvasOrAnotherNote, StrayMenu, ::testing::Range(0, 3));

// ---- Actions

TEST_F(Commands, ActionsRunInOrderAndThoseQueuedMeanwhileWait) {
    open_vault();
    app->actions.push_back(acoes::ShowSearch{"um"});
    app->actions.push_back(acoes::Command{Cmd::CreateFolder});  // queues NewFolder
    app->actions.push_back(acoes::ActivateTab{7});              // out of range: nothing
    frame();
    EXPECT_EQ(app->session->search->search_query, "um");
    // The frame runs the three actions it found. The NewFolder that CreateFolder added while they
    // ran is left for the next frame, which is why the folder does not exist yet.
    ASSERT_EQ(app->actions.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<acoes::NewFolder>(app->actions[0]));
    EXPECT_FALSE(fs::exists(dir / "cofre/Nova pasta"));
    frame();
    EXPECT_TRUE(fs::is_directory(dir / "cofre/Nova pasta"));
    EXPECT_TRUE(app->actions.empty());
    // With a single tab, index 7 names nothing and the active one stays.
    EXPECT_EQ(app->active, 0u);
}

TEST_F(Commands, NewFolderTwiceAtTheRootTakesTheNextFreeName) {
    open_vault();
    // Starts on another panel, so that the switch to the file tree checked at the end is the
    // action's doing.
    app->left_view = app::LeftPanel::Favourites;
    app->run_action(context, acoes::NewFolder{});
    app->run_action(context, acoes::NewFolder{});
    EXPECT_TRUE(fs::is_directory(dir / "cofre/Nova pasta"));
    const auto second = app->vault->available("", "Nova pasta", "");
    // Counting the entries by their beginning shows that two folders were made without fixing how
    // the second name is formed.
    EXPECT_EQ(std::count_if(fs::directory_iterator(dir / "cofre"), fs::directory_iterator(),
                            [](const auto& e) {
                                return e.path().filename().string().starts_with("Nova pasta");
                            }),
              2);
    EXPECT_NE(second.value(), "Nova pasta");
    EXPECT_EQ(app->left_view, app::LeftPanel::Files) << "the file tree shows";
}

TEST_F(Commands, TheStandAloneWindowRefusesMostActions) {
    open_vault();
    app->avulso = ui_avulso::Aberto{dir / "cofre/a.md", "a.md", std::nullopt};
    // A deletion gets the general refusal and a link has a message of its own, while the copy
    // queued after them is carried out. The order of the toasts is the order of the three.
    app->run_action(context, acoes::Delete{"a.md"});
    app->run_action(context, acoes::OpenLink{"b", "a.md", false});
    app->actions.push_back(acoes::CopyText{"a.md"});
    frame();
    EXPECT_EQ(
        toast_texts(),
        (std::vector<std::string>{
            "Esta janela edita só este arquivo: a ação não está disponível aqui.",
            "Links para outras notas não abrem nem criam arquivos nesta janela.", "Copiado."}));
    EXPECT_FALSE(app->modal);
    EXPECT_TRUE(fs::exists(dir / "cofre/a.md"));
    EXPECT_EQ(sent<gui::command::CopyText>(), 1);
}

TEST_F(Commands, MoveOpensThePickerAndRevealGoesToTheFileManager) {
    open_vault();
    app->run_action(context, acoes::Move{"a.md"});
    ASSERT_TRUE(app->modal);
    // This reference points into the modal slot, so it must not be used once another modal has
    // been set.
    const auto& move = std::get<modais::MoveToFolder>(*app->modal);
    EXPECT_EQ(move.path, "a.md");
    EXPECT_EQ(move.picker.query, "");
    EXPECT_EQ(move.picker.row, 0u);
    app->run_action(context, acoes::RevealInSystem{"Projetos/c.md"});
    ASSERT_EQ(revealed.size(), 1u);
    // The action carries a path relative to the vault; what reaches the file manager is the full
    // one.
    EXPECT_EQ(revealed[0], dir / "cofre/Projetos/c.md");
    // The path climbs out of the vault, so it is refused before anything is revealed: the list
    // keeps its one entry and a toast explains.
    app->run_action(context, acoes::RevealInSystem{"../fora.md"});
    EXPECT_EQ(revealed.size(), 1u);
    EXPECT_EQ(app->toasts.size(), 1u) << "the vault's refusal";
}

}  // namespace
