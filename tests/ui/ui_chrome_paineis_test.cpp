// The side panels' content areas in the vault window: the left panel's body by its mode with
// its header's buttons, the search field focused from the title bar, the favourites' header;
// the right panel's content starting where its toolbar leaves it and ending above the status
// bar's room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_favourites_panel.h"
#include "app_fixture.h"
#include "app_side_panels.h"
#include "favoritos.h"
#include "ui_chrome.h"

namespace {

using gui::Vec2;

// Heights in the window are measured from Y: the header's buttons sit near Y + 21 and the lists
// begin at Y + 44. B is the bottom of the 800 x 600 window.
constexpr float Y = 40, B = 600;
constexpr float X0 = 44, X1 = 44 + 299;  // the left panel's edges with the ribbon
constexpr float XP = 800 - 280;          // the right panel's left edge: 0.35 of 800

class Panels : public AppFixture {
protected:
    // The move gets a frame of its own, so the pointer already rests on the target when the press
    // arrives. Press and release then share one frame, and since only body() runs, a test can read
    // what the click queued.
    void press_release(Vec2 p) {
        shell.push(gui::event::PointerMoved{p});
        body();
        shell.push(gui::event::PointerButton{p, gui::PointerButton::Primary, true, {}});
        shell.push(gui::event::PointerButton{p, gui::PointerButton::Primary, false, {}});
        body();
    }
    // One frame of the window body alone, so that what it queued stays queued.
    void body() {
        runner.frame([&](gui::Context& ctx) {
            app->clock = ctx.time();
            app->corpo(ctx);
        });
    }
    // Replaces all the tabs with one on `path`. This runs a full frame rather than body(), so set
    // whatever that first frame must already show, such as right_open, before calling it.
    void open(std::string_view path) {
        app->tabs = {app::Tab{.view = app::FileView{std::string(path)}, .id = 5}};
        app->active = 0;
        frame();
    }
};

TEST_F(Panels, EachLeftModeDrawsItsBodyWithItsHeadersButtons) {
    put("Nota.md", "corpo");
    start_in_vault();
    frame();
    // The middle of the left panel, 193.5, from which the new note button lies 64 to the left. The
    // favourites' button is measured from the right edge instead.
    const float m = (X0 + X1) / 2;
    struct Caso {
        app::LeftPanel modo;
        Vec2 botao;
        app::Cmd cmd;
    };
    for (const Caso& c :
         {Caso{app::LeftPanel::Files, {m - 64, Y + 21}, app::Cmd::CreateNote},
          Caso{app::LeftPanel::Favourites, {X1 - 22, Y + 21}, app::Cmd::BookmarkFile}}) {
        SCOPED_TRACE(int(c.modo));
        app->left_view = c.modo;
        // commands() is compared as a whole list, so anything left from the mode before would fail
        // the check.
        app->actions.clear();
        press_release(c.botao);
        EXPECT_EQ(commands(), std::vector<app::Cmd>{c.cmd});
    }
    // The case button flips a field of the app instead of queueing a command, so it is checked
    // apart from the table.
    app->left_view = app::LeftPanel::Search;
    app->search_case_sensitive = false;
    press_release({X1 - 22, Y + 23});
    EXPECT_TRUE(app->search_case_sensitive) << "the search's case button";
}

// ---- The favourites

class FavouritesPanel : public Panels {
protected:
    // Puts the list straight into what the panel shows, without going through the session's
    // operations, and raises the version with it so that the change can be noticed. The frame
    // draws the rows before a test aims at them.
    void show(favoritos::Favoritos favs) {
        app->favoritos.mostrados = std::move(favs);
        ++app->favoritos.versao;
        app->left_view = app::LeftPanel::Favourites;
        body();
    }
    // Row `i` of the list, from Y + 44, 26 high.
    static Vec2 row(std::size_t i) { return {150, Y + 44 + 26 * float(i) + 13}; }
    // Each event has its own frame. The first 10 points start the drag while the pointer is still
    // inside the row it left, whose half height is 13; the target then gets a frame under the
    // pointer before the release.
    void drag_and_drop(Vec2 from, Vec2 to) {
        shell.push(gui::event::PointerMoved{from});
        body();
        shell.push(gui::event::PointerButton{from, gui::PointerButton::Primary, true, {}});
        body();
        shell.push(gui::event::PointerMoved{{from.x, from.y + 10}});
        body();
        shell.push(gui::event::PointerMoved{to});
        body();
        shell.push(gui::event::PointerButton{to, gui::PointerButton::Primary, false, {}});
        body();
    }
    std::vector<favoritos::Op> ops() const {
        std::vector<favoritos::Op> found;
        for (const auto& f : queued<app::acoes::Favourites>()) found.push_back(f.op);
        return found;
    }
    // The favourites as the queued operations leave them.
    favoritos::Favoritos applied() const {
        // Works on a copy, so the shown list stays as it was and a second drag in the same test
        // starts from the same rows. An operation that cannot be applied fails the test here.
        favoritos::Favoritos favs = app->favoritos.mostrados;
        for (const favoritos::Op& op : ops()) EXPECT_TRUE(op.aplicar(favs).has_value());
        return favs;
    }
};

TEST_F(FavouritesPanel, NewGroupProposesAFreeNameAndReplacesARenameInProgress) {
    start_in_vault();
    frame();
    const Vec2 novo{X1 - 52, Y + 21};
    for (const auto& [nomes, esperado] :
         std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{}, "Novo grupo"}, {{"Novo grupo", "novo grupo 2"}, "Novo grupo 3"}}) {
        favoritos::Favoritos favs;
        for (const std::string& n : nomes) favs.grupos.push_back({n, {}, false});
        show(favs);
        // A rename already under way, told from a new group by `atual` holding the group's present
        // name. The click must leave `atual` empty and put its own proposal in `text`.
        app->session->favourites->edicao_grupo =
            app::EdicaoGrupo{.text = "Trabalho", .atual = "Trabalho", .focus = false};
        press_release(novo);
        ASSERT_TRUE(app->session->favourites->edicao_grupo);
        EXPECT_EQ(app->session->favourites->edicao_grupo->text, esperado);
        EXPECT_FALSE(app->session->favourites->edicao_grupo->atual)
            << "a new group, not the rename";
    }
    // `focus` is a request that the field uses up when drawn, so one more frame must clear it.
    body();
    EXPECT_FALSE(app->session->favourites->edicao_grupo->focus)
        << "the field took the focus it asked for";
}

TEST_F(FavouritesPanel, AFavouriteDroppedWhereNoRowLiesJoinsTheLooseListsEnd) {
    put("a.md", "");
    put("g.md", "");
    start_in_vault();
    frame();
    // Rows: a.md, the group G, g.md in it.
    show({{"a.md"}, {{"G", {"g.md"}, false}}});
    const Vec2 livre{150, B - 100};

    // Row 2 is g.md, centred at y 149. The three rows end at 40 + 44 + 3 x 26 = 162, so y 500 is
    // well below them all.
    drag_and_drop(row(2), livre);
    ASSERT_EQ(ops().size(), 1u);
    EXPECT_EQ(applied(), (favoritos::Favoritos{{"a.md", "g.md"}, {{"G", {}, false}}}));

    app->actions.clear();
    // Row 0 runs from y 84 to 110 with its centre at 97, so 89 is in its upper half. The drop is
    // handled by the row, and the free area must not queue a second move to the end.
    drag_and_drop(row(2), row(0) - Vec2{0, 8});  // the upper half: before a.md
    ASSERT_EQ(ops().size(), 1u) << "the row's move alone";
    EXPECT_EQ(applied(), (favoritos::Favoritos{{"g.md", "a.md"}, {{"G", {}, false}}}));

    app->actions.clear();
    drag_and_drop(row(1), livre);
    EXPECT_TRUE(ops().empty()) << "a dragged group does nothing there";
}

TEST_F(Panels, TheSearchModeButtonOfTheTitleBarPutsTheFocusInTheField) {
    start_in_vault();
    frame();
    const ui_chrome::Regioes g = ui_chrome::regioes({{0, 0}, {800, 600}}, app->paineis());
    press_release({ui_chrome::centro_do_modo(g, 1), 20});
    // One more frame after the click, so the search field is drawn in the new mode and holds the
    // focus before it is asked for.
    body();
    EXPECT_EQ(app->left_view, app::LeftPanel::Search);
    EXPECT_TRUE(context.has_focus(gui::Id::make("search-query")));
}

TEST_F(Panels, TheRightContentStartsWhereTheToolbarLeavesIt) {
    put("Alvo.md", "");
    put("a.md", "[[Alvo]]");
    start_in_vault();
    app->right_open = true;
    open("Alvo.md");
    // Below the section's label, 30 high, the source row, 26 high.
    const Vec2 fonte{XP + 100, Y + 44 + 30 + 13};
    press_release(fonte);
    ASSERT_EQ(queued<app::acoes::Open>().size(), 1u);
    EXPECT_EQ(queued<app::acoes::Open>()[0].path, "a.md");

    app->actions.clear();
    // The open filter pushes the content down by 32: the label now covers y 116 to 146, which
    // takes in the old point at 127, and the source row is centred at 159.
    app->session->panels->panel_cache.backlinks_filter_open = true;
    body();
    press_release(fonte);
    EXPECT_TRUE(queued<app::acoes::Open>().empty()) << "the label row now lies there";
    press_release(fonte + Vec2{0, 32});
    EXPECT_EQ(queued<app::acoes::Open>().size(), 1u);
}

TEST_F(Panels, TheRightContentEndsThirtyPointsAboveTheBottomEvenWithoutTheStatusBar) {
    put("Alvo.md", "");
    // Forty rows of 26 are 1040 high, more than the window, so the list is cut by the panel's end
    // and not by running out of rows.
    for (int i = 0; i < 40; ++i) put("n" + std::to_string(i) + ".md", "[[Alvo]]");
    write_config(R"({"show_status_bar": false})");
    start_in_vault();
    app->right_open = true;
    open("Alvo.md");
    press_release({XP + 100, B - 15});
    EXPECT_TRUE(app->actions.empty());
    // Scans from y 543 to 567 and stops at the first click that queues something. Steps of 4
    // cannot jump over a row 26 high, wherever the rows happen to fall.
    for (float y = B - 57; y < B - 30 && app->actions.empty(); y += 4) {
        press_release({XP + 100, y});
    }
    EXPECT_FALSE(app->actions.empty()) << "rows reach down to B - 30";
}

}  // namespace
