// The tree's context menus and the folder colours: the menus' lines as tables, then the real
// menus opened by a secondary click and clicked line by line (each line's action, in order, and
// the menu closed by it), the colour menu in its submenu, and the custom colour dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app_folder_colour_panel.h"
#include "app_search_panel.h"
#include "app_tree_panel.h"
#include "gui/widgets/popup.h"
#include "panel_fixture.h"
#include "ui_modals.h"
#include "ui_panels.h"

namespace {

using ui_panels::Entrada;

// ---------------------------------------------------------------------------------------------
// Tables

std::vector<std::string_view> labels(const std::vector<Entrada>& entradas, bool favorito = false) {
    // The vector holds views rather than copies, so the comparisons below rely on the label texts
    // outliving this call.
    std::vector<std::string_view> out;
    for (Entrada e : entradas) out.push_back(ui_panels::rotulo_da_entrada(e, favorito));
    return out;
}

TEST(TreeMenus, TheRowMenusLinesInOrder) {
    using L = std::vector<std::string_view>;
    const L nota = {"Abrir em nova aba",
                    "Abrir ao lado",
                    "",
                    "Fazer uma cópia",
                    "Mover para...",
                    "Adicionar aos favoritos",
                    "Copiar caminho",
                    "Mostrar no gerenciador de arquivos",
                    "",
                    "Renomear (F2)",
                    "Excluir"};
    // A file that is not a note loses only "Abrir ao lado", at index 1, which leaves 10 of the
    // note's 11 entries in the same order. Adding a line to `nota` above that index would make the
    // erase drop the wrong one.
    L texto = nota;
    texto.erase(texto.begin() + 1);
    const L pasta = {"Nova nota",
                     "Nova pasta",
                     "Novo canvas",
                     "Nova base",
                     "",
                     "Cor da pasta",
                     "",
                     "Mover para...",
                     "Adicionar aos favoritos",
                     "Pesquisar na pasta",
                     "Copiar caminho",
                     "Mostrar no gerenciador de arquivos",
                     "",
                     "Renomear (F2)",
                     "Excluir"};
    // The extension decides between the two file menus: "a/Nota.MD" gets the note's menu although
    // its extension is in capitals, while "quadro.canvas" gets the same lines as "notas.txt". The
    // path is streamed into the failure message to tell the cases apart.
    const struct {
        const char* path;
        bool is_dir;
        L expected;
    } cases[] = {
        {"a/Nota.md", false, nota},      {"a/Nota.MD", false, nota}, {"notas.txt", false, texto},
        {"quadro.canvas", false, texto}, {"a/b", true, pasta},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(labels(ui_panels::entradas_da_linha(c.path, c.is_dir)), c.expected) << c.path;
    }
    // The array is also the first four lines of `pasta`, so a creation line added to both menus
    // changes this expectation and that table together.
    EXPECT_EQ(
        labels({std::begin(ui_panels::ENTRADAS_DA_PASTA), std::end(ui_panels::ENTRADAS_DA_PASTA)}),
        (L{"Nova nota", "Nova pasta", "Novo canvas", "Nova base"}));
    EXPECT_EQ(ui_panels::rotulo_da_entrada(Entrada::Favorito, true), "Remover dos favoritos");
}

// The query takes the folder's path with a slash added inside the quotes and ends in a space after
// the closing one; both are compared exactly. A quote in the path would end the quoted part early,
// and it counts wherever it stands: in the last name, as in `Livro "X"`, or in a parent, as in
// `a"/b`.
TEST(TreeMenus, AFolderIsSearchedByItsPathInQuotesUnlessItHoldsAQuote) {
    EXPECT_EQ(ui_panels::consulta_da_pasta("a/b"), "path:\"a/b/\" ");
    EXPECT_EQ(ui_panels::consulta_da_pasta("Notas"), "path:\"Notas/\" ");
    EXPECT_TRUE(ui_panels::pasta_pesquisavel("a/b c"));
    EXPECT_FALSE(ui_panels::pasta_pesquisavel("Livro \"X\""));
    EXPECT_FALSE(ui_panels::pasta_pesquisavel("a\"/b"));
}

TEST(FolderColours, TheMenusLinesCheckOnlyTheExactPreset) {
    using ui_panels::LinhaCor;
    const auto linhas = ui_panels::linhas_de_cor(folder_colors::Cor{0xE5, 0x48, 0x4D});
    ASSERT_EQ(linhas.size(), 11u);
    const char* names[] = {"Vermelho", "Laranja", "Amarelo", "Verde", "Turquesa",
                           "Azul",     "Roxo",    "Rosa",    "Cinza"};
    const char* tips[] = {"#E5484D", "#F76B15", "#E5A500", "#30A46C", "#059AB0",
                          "#3E63DD", "#8E4EC6", "#D6409F", "#8B8D98"};
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(linhas[i].rotulo, names[i]);
        EXPECT_EQ(linhas[i].dica, tips[i]);
        // The dot's colour is turned back into text and held against the tip, so a preset whose
        // shown code and painted colour disagree fails here.
        EXPECT_EQ(folder_colors::hex(*linhas[i].ponto), tips[i]);
        EXPECT_EQ(linhas[i].marcada, i == 0) << names[i];
        EXPECT_TRUE(linhas[i].habilitada);
        EXPECT_EQ(linhas[i].acao, LinhaCor::Definir);
    }
    // Whole lines are compared: fields not named in the initialiser take their defaults, and those
    // defaults are part of what is expected.
    EXPECT_EQ(linhas[9],
              (LinhaCor{.rotulo = "Cor personalizada…", .acao = LinhaCor::Personalizada}));
    EXPECT_EQ(linhas[10], (LinhaCor{.rotulo = "Remover cor", .acao = LinhaCor::Remover}));

    // One step away in the last byte, 4E instead of 4D, is enough for no preset to be checked:
    // there is no nearest match. Removal depends on having a colour at all, so it is enabled here
    // and disabled for nullopt.
    const auto quase = ui_panels::linhas_de_cor(folder_colors::Cor{0xE5, 0x48, 0x4E});
    for (const LinhaCor& l : quase) EXPECT_FALSE(l.marcada) << l.rotulo;
    EXPECT_TRUE(quase[10].habilitada) << "a colour of its own can be removed";
    EXPECT_FALSE(ui_panels::linhas_de_cor(std::nullopt)[10].habilitada);
}

TEST(FolderColours, TheDialogsFirstLineNamesTheFoldersLastName) {
    EXPECT_EQ(ui_panels::linha_da_pasta("a/b"), "Cor da pasta \"b\"");
    EXPECT_EQ(ui_panels::linha_da_pasta("a"), "Cor da pasta \"a\"");
}

// ---------------------------------------------------------------------------------------------
// The menus in the explorer

constexpr gui::Rect PANEL{{0, 0}, {300, 560}};
// Where the explorer lays out its rows inside PANEL. The clicks are aimed with these two numbers,
// so a change of row height or of the header above the rows has to be repeated here.
constexpr float ROWS_TOP = 44;
constexpr float ROW = 27;

// Turns a queued action into one line of text, so that a whole menu can be compared as a list of
// strings. An action type without a branch becomes "other", which no expected list contains; a new
// menu line therefore needs its branch here.
std::string describe(const app::Action& action) {
    namespace a = app::acoes;
    // The branches are `if constexpr` because the lambda is instantiated for each alternative of
    // the variant, and a member such as `x.folder` exists only in some of them.
    return std::visit(
        []<class A>(const A& x) -> std::string {
            // "-" stands for an optional that is not set. A folder that is set but empty gives
            // "NewNote " with nothing after the space, so the two cases stay distinct in the
            // expected lists.
            if constexpr (std::is_same_v<A, a::NewNote>) return "NewNote " + x.folder.value_or("-");
            if constexpr (std::is_same_v<A, a::NewFolder>)
                return "NewFolder " + x.parent.value_or("-");
            if constexpr (std::is_same_v<A, a::NewCanvas>)
                return "NewCanvas " + x.folder.value_or("-");
            if constexpr (std::is_same_v<A, a::NewBase>) return "NewBase " + x.folder.value_or("-");
            // The click kind is printed as its number, so a line that opens the right file in the
            // wrong way still fails the comparison.
            if constexpr (std::is_same_v<A, a::OpenFromTree>) {
                return fmt::format("OpenFromTree {} {}", x.path, int(x.clique));
            }
            if constexpr (std::is_same_v<A, a::OpenSideNote>) return "OpenSideNote " + x.path;
            if constexpr (std::is_same_v<A, a::Duplicate>) return "Duplicate " + x.path;
            if constexpr (std::is_same_v<A, a::Move>) return "Move " + x.path;
            if constexpr (std::is_same_v<A, a::ToggleBookmark>) return "ToggleBookmark " + x.path;
            if constexpr (std::is_same_v<A, a::ShowSearch>) return "ShowSearch " + x.query;
            if constexpr (std::is_same_v<A, a::CopyText>) return "CopyText " + x.text;
            if constexpr (std::is_same_v<A, a::RevealInSystem>) return "RevealInSystem " + x.path;
            if constexpr (std::is_same_v<A, a::StartRename>) return "StartRename " + x.path;
            if constexpr (std::is_same_v<A, a::Delete>) return "Delete " + x.path;
            // Setting and removing a colour are the same action: with no colour the text ends in
            // "-", as in "SetFolderColour a -".
            if constexpr (std::is_same_v<A, a::SetFolderColour>) {
                return "SetFolderColour " + x.folder + " " +
                       (x.colour ? folder_colors::hex(*x.colour) : std::string("-"));
            }
            if constexpr (std::is_same_v<A, a::CustomFolderColour>) {
                return "CustomFolderColour " + x.folder;
            }
            return "other";
        },
        action);
}

// Drives the explorer with simulated pointer input and reads what its menus leave in
// `app->actions`. The usual path is open(), then scan(), which calls open_menu() before each click
// and describe() after it.
class Menus : public PanelFixture {
protected:
    // The files are put in place before the vault is started, and the closing draw gives the first
    // click something to hit. A path ending in "/" stands for a folder.
    void open(const std::vector<std::string>& files) {
        put_all(files);
        start_in_vault();
        draw();
    }
    // Draws the explorer alone and does not run the queued actions. They stay in `app->actions`
    // for a test to inspect until it clears them or calls run_actions itself.
    void draw() override {
        runner.frame([this](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("painel"),
                           {.position = PANEL.min, .size = PANEL.size()},
                           [&](gui::Ui& ui) { app->ui_explorer(ui, PANEL); });
        });
    }
    // The middle of visible row `i`, counted from 0 over the rows as expanded: row 1 is at 44 + 27
    // + 13.5 = 84.5. Expanding a folder shifts the index of the rows after it.
    static gui::Vec2 row(std::size_t i) {
        return {60, ROWS_TOP + ROW * static_cast<float>(i) + ROW / 2};
    }
    // Two frames follow the move, so that what the first one changes in answer to the pointer is
    // in place by the second.
    void hover(gui::Vec2 p) {
        shell.push(gui::event::PointerMoved{p});
        draw();
        draw();
    }
    void escape() { key(gui::Key::Escape); }
    // Rebuilds the id the explorer gives this row's menu. The parts and their order must match the
    // widget code exactly, or the popup is reported as closed although it is on screen.
    static gui::Id row_menu(std::string_view path) {
        return gui::Id::make("tree-row", path).with("gui.context_menu");
    }
    static gui::Id root_menu() {
        return gui::Id::make("explorer-rows-area").with("gui.context_menu");
    }
    // The submenu's id comes from its parent menu's id and its own label, so renaming "Cor da
    // pasta" breaks this lookup as well as the label table.
    static gui::Id colour_menu(gui::Id menu) {
        return gui::Id::make("gui.submenu").with(menu).with("Cor da pasta");
    }
    // Opens the menu with a secondary click at `at` and, when given, its colour submenu.
    void open_menu(gui::Vec2 at, gui::Id menu, bool colours) {
        // An open menu lies under the pointer, where it opened.
        if (gui::any_popup_open(context)) escape();
        // Gone from the hit test only once a frame has been drawn without it.
        draw();
        click(at, gui::PointerButton::Secondary);
        draw();
        // A fatal assertion in a helper returns from the helper only. The caller goes on, and a
        // later `area_rect(...).value()` then throws if the area is not there.
        ASSERT_TRUE(gui::is_popup_open(context, menu));
        if (!colours) return;
        const gui::Rect r = context.area_rect(menu).value();
        // Shown means that the context has a rectangle for the submenu's area, which is the same
        // lookup the callers make next.
        const auto shown = [&] { return context.area_rect(colour_menu(menu)).has_value(); };
        // Tries the height that worked last time, which spares a search through the menu on each
        // reopening in scan(). If the submenu does not appear there, the loop below finds it
        // afresh.
        if (colour_line_) hover({r.center().x, *colour_line_});
        // "Cor da pasta" follows the four creation lines and a separator: hovered down the
        // menu until the submenu shows.
        for (float y = r.min.y + 4; y < r.max.y && !shown(); y += 3) {
            hover({r.center().x, y});
            // Overwritten on each step, so when the loop stops it holds the height at which the
            // submenu appeared. It belongs to the fixture object and is not carried into another
            // test.
            colour_line_ = y;
        }
        ASSERT_TRUE(shown());
    }
    std::optional<float> colour_line_;
    // Clicks the menu `target` (the menu itself or its colour submenu) every few points down,
    // opening it again for each click; the actions the clicks queued, in order, each once, and
    // whether every click that queued one also closed the menu.
    std::vector<std::string> scan(gui::Vec2 at, gui::Id menu, bool colours, bool& closed) {
        closed = true;
        std::vector<std::string> seen;
        // This first opening only measures the menu; the loop opens it again before each click.
        // The heights are reused, so the menu has to come up in the same place every time.
        open_menu(at, menu, colours);
        const gui::Id target = colours ? colour_menu(menu) : menu;
        const gui::Rect r = context.area_rect(target).value();
        for (float y = r.min.y + 2; y < r.max.y - 1; y += 3) {
            open_menu(at, menu, colours);
            app->actions.clear();
            click({r.center().x, y});
            // The click fell on a separator, a gap, a disabled line or one that only opens a
            // submenu. The menu may still be open, so it is dismissed before the next height.
            if (app->actions.empty()) {
                escape();
                continue;
            }
            // Once false it stays false: one line that leaves the menu open is enough. It is the
            // parent `menu` that is checked, even when the click was in the colour submenu.
            closed = closed && !gui::is_popup_open(context, menu);
            EXPECT_EQ(app->actions.size(), 1u);
            const std::string d = describe(app->actions.front());
            // The step of 3 is smaller than a line, so one line is hit several times in a row and
            // only neighbouring repeats are folded. An action that came back further down would be
            // listed twice and fail the comparison.
            if (seen.empty() || seen.back() != d) seen.push_back(d);
            app->actions.clear();
        }
        return seen;
    }
};

TEST_F(Menus, EveryLineOfANotesMenuQueuesItsActionAndClosesTheMenu) {
    open({"a/Nota.md", "b.txt"});
    // With "a" expanded the rows are "a", "a/Nota.md" and "b.txt", hence rows 1 and 2 below.
    app->session->tree->expanded = {"a"};
    draw();
    bool closed = false;
    EXPECT_EQ(scan(row(1), row_menu("a/Nota.md"), false, closed),
              (std::vector<std::string>{
                  "OpenFromTree a/Nota.md 2", "OpenSideNote a/Nota.md", "Duplicate a/Nota.md",
                  "Move a/Nota.md", "ToggleBookmark a/Nota.md", "CopyText a/Nota.md",
                  "RevealInSystem a/Nota.md", "StartRename a/Nota.md", "Delete a/Nota.md"}));
    EXPECT_TRUE(closed);
    EXPECT_EQ(scan(row(2), row_menu("b.txt"), false, closed),
              (std::vector<std::string>{
                  "OpenFromTree b.txt 2", "Duplicate b.txt", "Move b.txt", "ToggleBookmark b.txt",
                  "CopyText b.txt", "RevealInSystem b.txt", "StartRename b.txt", "Delete b.txt"}));
    EXPECT_TRUE(closed);
}

TEST_F(Menus, AFoldersMenuCreatesInsideItSearchesItAndOffersNoOpening) {
    open({"a/b/", "a/Nota.md"});
    app->session->tree->expanded = {"a"};
    draw();
    bool closed = false;
    // "Cor da pasta" is missing between NewBase and Move because clicking it queues nothing: it
    // leads to the submenu, which has its own test.
    EXPECT_EQ(scan(row(1), row_menu("a/b"), false, closed),
              (std::vector<std::string>{"NewNote a/b", "NewFolder a/b", "NewCanvas a/b",
                                        "NewBase a/b", "Move a/b", "ToggleBookmark a/b",
                                        "ShowSearch path:\"a/b/\" ", "CopyText a/b",
                                        "RevealInSystem a/b", "StartRename a/b", "Delete a/b"}));
    EXPECT_TRUE(closed);
}

TEST_F(Menus, TheEmptyAreasMenuCreatesAtTheRoot) {
    open({"a.md"});
    bool closed = false;
    // One file fills the rows only from 44 to 71, so a click at height 400 lands below them but
    // still inside the panel. The texts end after the space: the folder is given and is the root,
    // not left unset, which would show as "-".
    EXPECT_EQ(scan({150, 400}, root_menu(), false, closed),
              (std::vector<std::string>{"NewNote ", "NewFolder ", "NewCanvas ", "NewBase "}));
    EXPECT_TRUE(closed);
}

TEST_F(Menus, AFolderWithAQuoteInItsPathCannotBeSearched) {
    open({"Livro \"X\"/"});
    bool closed = false;
    // The closing flag is not looked at here; the scan only has to show that no click yields a
    // search while a neighbouring line still answers.
    const std::vector<std::string> seen = scan(row(0), row_menu("Livro \"X\""), false, closed);
    EXPECT_EQ(std::ranges::count_if(
                  seen, [](const std::string& d) { return d.starts_with("ShowSearch"); }),
              0);
    EXPECT_EQ(std::ranges::count(seen, "CopyText Livro \"X\""), 1) << "the other lines work";
}

TEST_F(Menus, SearchingAFolderShowsTheSearchPanelWithItsQuery) {
    open({"a/b/"});
    app->session->tree->expanded = {"a"};
    draw();
    app->actions.push_back(app::acoes::ShowSearch{ui_panels::consulta_da_pasta("a/b")});
    // Set to another panel first, so that the check for Search below can only pass if the action
    // switched it.
    app->left_view = app::LeftPanel::Files;
    app->run_actions(context);
    EXPECT_EQ(app->session->search->search_query, "path:\"a/b/\" ");
    EXPECT_EQ(app->left_view, app::LeftPanel::Search);
    EXPECT_TRUE(app->left_open);
}

TEST_F(Menus, TheRowStaysSelectedWhileItsMenuIsOpen) {
    open({"a.md", "b.md"});
    click(row(1), gui::PointerButton::Secondary);
    ASSERT_TRUE(gui::is_popup_open(context, row_menu("b.md")));
    // Moves the selection away behind the open menu's back; the next frame has to bring it back to
    // the row the menu belongs to.
    app->session->tree->tree_selection = "a.md";
    draw();
    EXPECT_EQ(app->session->tree->tree_selection, "b.md");
}

TEST_F(Menus, NewFolderExpandsACollapsedFolderButNotTheRoot) {
    open({"a/", "z.md"});
    ASSERT_TRUE(app->session->tree->expanded.empty());
    open_menu({150, 400}, root_menu(), false);
    // With four lines of equal height the second one's middle is at 1/4 + 1/8 = 3/8 of the menu.
    const gui::Rect root = context.area_rect(root_menu()).value();
    // The second of four lines.
    click({root.center().x, root.min.y + root.height() * 3 / 8});
    ASSERT_EQ(app->actions.size(), 1u);
    EXPECT_EQ(describe(app->actions[0]), "NewFolder ");
    EXPECT_TRUE(app->session->tree->expanded.empty());

    app->actions.clear();
    open_menu(row(0), row_menu("a"), false);
    const gui::Rect menu = context.area_rect(row_menu("a")).value();
    // Stops at the first click that queues something, which is the top line, "NewNote a".
    for (float y = menu.min.y + 2; app->actions.empty() && y < menu.max.y; y += 3) {
        open_menu(row(0), row_menu("a"), false);
        click({menu.center().x, y});
    }
    ASSERT_EQ(app->actions.size(), 1u);
    EXPECT_EQ(describe(app->actions[0]), "NewNote a");
    app->actions.clear();
    EXPECT_TRUE(app->session->tree->expanded.empty()) << "only the new folder expands it";
    // Starts from the top again and discards what comes before "NewFolder a". Clearing the list
    // also keeps the loop going, since it runs only while nothing is queued.
    for (float y = menu.min.y + 2; app->actions.empty() && y < menu.max.y; y += 3) {
        open_menu(row(0), row_menu("a"), false);
        click({menu.center().x, y});
        if (!app->actions.empty() && describe(app->actions[0]) != "NewFolder a") {
            app->actions.clear();
        }
    }
    ASSERT_EQ(app->actions.size(), 1u);
    // The action is still waiting in the queue, so the expansion comes from the click itself and
    // not from creating the folder.
    EXPECT_EQ(app->session->tree->expanded, (std::set<std::string>{"a"}));
}

TEST_F(Menus, NewNoteFromTheEmptyAreaGoesToTheRootWhateverTheSettingSays) {
    // Written before open(), because the settings are read when the application starts; the
    // assertion after it makes sure they were. Otherwise the test would pass without the setting
    // having any effect.
    write_config(R"({"new_note_location": "folder", "new_note_folder": "Notas"})");
    open({"Notas/", "a.md"});
    ASSERT_EQ(app->config.settings.new_note_location, "folder");
    open_menu({150, 400}, root_menu(), false);
    const gui::Rect root = context.area_rect(root_menu()).value();
    // An eighth of the height is the middle of the first of four lines, the new note.
    click({root.center().x, root.min.y + root.height() / 8});
    ASSERT_EQ(app->actions.size(), 1u);
    app->run_actions(context);
    EXPECT_TRUE(on_disk("Sem título.md"));
    EXPECT_FALSE(on_disk("Notas/Sem título.md"));
}

TEST_F(Menus, AFavouriteInAGroupIsOfferedForRemoval) {
    open({"a.md", "b.md"});
    // The favourite is placed inside a group and not at the top level, so the lookup has to go
    // into the groups. It compares whole paths: "a" is not found although "a.md" is.
    app->favoritos.mostrados.grupos.push_back({.nome = "Trabalho", .itens = {"a.md"}});
    EXPECT_TRUE(app->favoritos.mostrados.contem("a.md"));
    EXPECT_FALSE(app->favoritos.mostrados.contem("b.md"));
    EXPECT_FALSE(app->favoritos.mostrados.contem("a"));
}

TEST_F(Menus, TheColourSubmenuQueuesEachPresetTheCustomColourAndTheRemoval) {
    open({"a/"});
    // The folder needs a colour for "Remover cor" to be enabled; without it the last expected
    // entry would never be queued.
    app->definir_cor_pasta("a", folder_colors::Cor{0xE5, 0x48, 0x4D});
    bool closed = false;
    const std::vector<std::string> seen = scan(row(0), row_menu("a"), true, closed);
    std::vector<std::string> expected;
    for (const ui_panels::CorPredefinida& p : ui_panels::CORES_PREDEFINIDAS) {
        expected.push_back("SetFolderColour a " + folder_colors::hex(p.cor));
    }
    expected.push_back("CustomFolderColour a");
    expected.push_back("SetFolderColour a -");
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(closed);
    const gui::Rect sub = context.area_rect(colour_menu(row_menu("a"))).value();
    EXPECT_GE(sub.width(), 190);

    app->definir_cor_pasta("a", std::nullopt);
    // Without a colour the removal line is disabled and its clicks queue nothing, so the expected
    // list is the same less its last entry.
    expected.pop_back();
    EXPECT_EQ(scan(row(0), row_menu("a"), true, closed), expected) << "nothing to remove";
}

// ---------------------------------------------------------------------------------------------
// The custom colour dialog

class Dialog : public Menus {
protected:
    // Runs one frame with the dialog alone, after feeding it the given events. The explorer is not
    // drawn, so the clicks and keys sent here can reach only the dialog.
    void frame_with(std::vector<gui::Event> events = {}) {
        for (gui::Event& e : events) shell.push(std::move(e));
        runner.frame([this](gui::Context& ctx) { app->ui_cor_pasta(ctx); });
    }
    // Ctrl+A selects the present code and the text then replaces it. They go in separate frames so
    // that the selection is made before the text arrives; otherwise it could be added to the old
    // code. No click is needed first, as the field takes the keys as soon as the dialog is open.
    void type(std::string_view text) {
        frame_with({gui::event::Key{gui::Key::A, true, false, {.ctrl = true}},
                    gui::event::Key{gui::Key::A, false, false, {.ctrl = true}}});
        frame_with({gui::event::Text{std::string(text)}});
    }
    void key(gui::Key k) {
        frame_with({gui::event::Key{k, true, false, {}}, gui::event::Key{k, false, false, {}}});
    }
    // Move, press and release in a single frame: a whole click for frame_with().
    std::vector<gui::Event> click_at(gui::Vec2 p) {
        return {gui::event::PointerMoved{p},
                gui::event::PointerButton{p, gui::PointerButton::Primary, true, {}},
                gui::event::PointerButton{p, gui::PointerButton::Primary, false, {}}};
    }
    // Throws if the dialog has not been drawn yet, so it is called only after a frame with the
    // dialog open.
    gui::Rect dialog() const { return context.area_rect(ui_modals::ID_DIALOGO).value(); }
    std::vector<std::string> queued() const {
        std::vector<std::string> all;
        for (const app::Action& a : app->actions) all.push_back(describe(a));
        return all;
    }
    // The two frames let the dialog be laid out and take its input before a test uses it. A test
    // concerned with the very first frame must call abrir_cor_personalizada itself.
    void open_dialog(std::string_view folder) {
        app->abrir_cor_personalizada(folder);
        frame_with();
        frame_with();
    }
};

TEST_F(Dialog, AValidCodeOfEitherFormIsAppliedByEnterAndClosesTheDialog) {
    // The code is accepted without "#", with spaces around it and in mixed case; all three come
    // out as #3E63DD.
    for (const char* typed : {"3e63dd", " #3E63DD ", "#3e63DD"}) {
        SCOPED_TRACE(typed);
        open({"a/"});
        open_dialog("a");
        type(typed);
        EXPECT_FALSE(app->session->colours->cor_dialogo->erro);
        // The colour follows the text as it is typed, before Enter is pressed.
        EXPECT_EQ(app->session->colours->cor_dialogo->cor, (folder_colors::Cor{0x3E, 0x63, 0xDD}));
        key(gui::Key::Enter);
        EXPECT_EQ(queued(), std::vector<std::string>{"SetFolderColour a #3E63DD"});
        EXPECT_FALSE(app->session->colours->cor_dialogo);
    }
}

TEST_F(Dialog, AnInvalidCodeShowsItsErrorWhileTypingAndOnEnterAndTheDialogStays) {
    open({"a/"});
    open_dialog("a");
    // Five digits are too few and the seven typed further down too many; the six between them
    // clear the error.
    type("#3E63D");
    ASSERT_TRUE(app->session->colours->cor_dialogo);
    EXPECT_EQ(app->session->colours->cor_dialogo->erro, std::string(ui_panels::CODIGO_INVALIDO));
    type("#3E63DA");
    EXPECT_FALSE(app->session->colours->cor_dialogo->erro) << "a valid code clears it";
    type("3E63DAB");
    EXPECT_EQ(app->session->colours->cor_dialogo->erro, std::string(ui_panels::CODIGO_INVALIDO));
    // Enter on an invalid code must neither close the dialog nor queue an action, and the error
    // stays.
    key(gui::Key::Enter);
    ASSERT_TRUE(app->session->colours->cor_dialogo);
    EXPECT_EQ(app->session->colours->cor_dialogo->erro, std::string(ui_panels::CODIGO_INVALIDO));
    EXPECT_TRUE(app->actions.empty());
}

TEST_F(Dialog, EnterWithoutTypingAppliesTheCodeTheDialogOpenedWith) {
    open({"a/"});
    // The dialog opens with the folder's own colour as its code, and Enter applies it even though
    // nothing was edited.
    app->definir_cor_pasta("a", folder_colors::Cor{0x11, 0x22, 0x33});
    open_dialog("a");
    EXPECT_EQ(app->session->colours->cor_dialogo->text, "#112233");
    key(gui::Key::Enter);
    EXPECT_EQ(queued(), std::vector<std::string>{"SetFolderColour a #112233"});
}

TEST_F(Dialog, ThePickerRewritesTheCodeInCapitalsAndClearsTheError) {
    open({"a/"});
    open_dialog("a");
    type("zz");
    ASSERT_TRUE(app->session->colours->cor_dialogo->erro);
    // The picker's square lies below the title and the folder's line, at the frame's left.
    const gui::Rect d = dialog();
    // The first frame receives the click and the second shows the result, by which time the code
    // has been rewritten from the picked colour.
    frame_with(click_at({d.min.x + 40, d.min.y + 110}));
    frame_with();
    ASSERT_TRUE(app->session->colours->cor_dialogo);
    EXPECT_FALSE(app->session->colours->cor_dialogo->erro);
    EXPECT_EQ(app->session->colours->cor_dialogo->text,
              folder_colors::hex(app->session->colours->cor_dialogo->cor));
    EXPECT_NE(app->session->colours->cor_dialogo->text, "zz");
}

TEST_F(Dialog, EscapeCancelAndALaterBackdropClickCloseWithoutAChange) {
    open({"a/"});
    open_dialog("a");
    key(gui::Key::Escape);
    EXPECT_FALSE(app->session->colours->cor_dialogo);

    open_dialog("a");
    // Measured after the dialog is opened again, since the button is aimed at from its bottom
    // edge.
    const gui::Rect d = dialog();
    // "Cancelar" is the first button of the last row.
    frame_with(click_at({d.min.x + 40, d.max.y - 32}));
    EXPECT_FALSE(app->session->colours->cor_dialogo);

    // Opened without open_dialog(), whose two frames would already have passed the one under test.
    // The point (5, 5) is outside the dialog: the same click is ignored in the opening frame and
    // closes it in the next.
    app->abrir_cor_personalizada("a");
    frame_with(click_at({5, 5}));
    EXPECT_TRUE(app->session->colours->cor_dialogo) << "the click of the frame it opened in";
    frame_with(click_at({5, 5}));
    EXPECT_FALSE(app->session->colours->cor_dialogo);
    // Checked once for all three ways of closing, since nothing clears the queue in between.
    EXPECT_TRUE(app->actions.empty());
    EXPECT_FALSE(app->cores.mostradas.get("a"));
}

TEST_F(Dialog, TheClickOnCustomColourDoesNotCloseTheDialogItOpens) {
    open({"a/"});
    open_menu(row(0), row_menu("a"), true);
    const gui::Rect sub = context.area_rect(colour_menu(row_menu("a"))).value();
    // Goes from the bottom up: "a" has no colour, so the removal line at the end is disabled and
    // queues nothing, and the first action to appear is the custom colour's, just above it.
    for (float y = sub.max.y - 2; app->actions.empty() && y > sub.min.y; y -= 3) {
        open_menu(row(0), row_menu("a"), true);
        click({sub.center().x, y});
    }
    ASSERT_EQ(queued(), std::vector<std::string>{"CustomFolderColour a"});
    // The frame as the application runs it: the overlays, then the actions.
    frame();
    // The first frame runs the action after its overlays, so the dialog is drawn for the first
    // time in this one, where a click left over from the menu would close it.
    frame();
    EXPECT_TRUE(app->session->colours->cor_dialogo);
}

TEST_F(Dialog, AFolderGoneWhileTheDialogIsOpenIsRefusedAndNothingIsWritten) {
    open({"a/", "b/"});
    open_dialog("a");
    // The folder goes from the disk and the rescan tells the vault, while the dialog still holds
    // the name "a".
    std::filesystem::remove(vault_dir() / "a");
    app->vault->rescan();
    // Enter only queues the change; the refusal comes when run_actions carries it out, so both
    // steps are needed to see the toast.
    key(gui::Key::Enter);
    app->run_actions(context);
    EXPECT_TRUE(has_toast("Só pastas do cofre podem ter cor."));
    EXPECT_FALSE(app->cores.mostradas.get("a"));
    // No colour was set before, so the file must not exist at all: a refused change may not even
    // create it.
    EXPECT_FALSE(on_disk(".vellumark/pastas-cores.json"));
}

}  // namespace
