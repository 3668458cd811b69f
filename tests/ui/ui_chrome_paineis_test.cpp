// The side panels' content areas in the vault window: the left panel's body by its mode with
// its header's buttons, the search field focused from the title bar, the favourites' header;
// the right panel's content starting where its toolbar leaves it and ending above the status
// bar's room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "ui_chrome.h"

namespace {

using gui::Vec2;

constexpr float Y = 40, B = 600;
constexpr float X0 = 44, X1 = 44 + 299;  // the left panel's edges with the ribbon
constexpr float XP = 800 - 280;          // the right panel's left edge: 0.35 of 800

class Panels : public AppFixture {
protected:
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
    std::vector<app::Cmd> commands() const {
        std::vector<app::Cmd> cmds;
        for (const app::Action& a : app->actions) {
            if (const auto* c = std::get_if<app::acoes::Command>(&a)) cmds.push_back(c->cmd);
        }
        return cmds;
    }
    template <class A>
    std::vector<A> queued() const {
        std::vector<A> found;
        for (const app::Action& a : app->actions) {
            if (const A* x = std::get_if<A>(&a)) found.push_back(*x);
        }
        return found;
    }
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
    const float m = (X0 + X1) / 2;
    struct Caso {
        int modo;
        Vec2 botao;
        app::Cmd cmd;
    };
    for (const Caso& c : {Caso{0, {m - 64, Y + 21}, app::Cmd::CreateNote},
                          Caso{2, {X1 - 22, Y + 21}, app::Cmd::BookmarkFile}}) {
        SCOPED_TRACE(c.modo);
        app->left_view = c.modo;
        app->actions.clear();
        press_release(c.botao);
        EXPECT_EQ(commands(), std::vector<app::Cmd>{c.cmd});
    }
    app->left_view = 1;
    app->search_case_sensitive = false;
    press_release({X1 - 22, Y + 23});
    EXPECT_TRUE(app->search_case_sensitive) << "the search's case button";
}

TEST_F(Panels, TheSearchModeButtonOfTheTitleBarPutsTheFocusInTheField) {
    start_in_vault();
    frame();
    const ui_chrome::Regioes g = ui_chrome::regioes({{0, 0}, {800, 600}}, app->paineis());
    press_release({ui_chrome::centro_do_modo(g, 1), 20});
    body();
    EXPECT_EQ(app->left_view, 1);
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
    app->panel_cache.backlinks_filter_open = true;
    body();
    press_release(fonte);
    EXPECT_TRUE(queued<app::acoes::Open>().empty()) << "the label row now lies there";
    press_release(fonte + Vec2{0, 32});
    EXPECT_EQ(queued<app::acoes::Open>().size(), 1u);
}

TEST_F(Panels, TheRightContentEndsThirtyPointsAboveTheBottomEvenWithoutTheStatusBar) {
    put("Alvo.md", "");
    for (int i = 0; i < 40; ++i) put("n" + std::to_string(i) + ".md", "[[Alvo]]");
    write_config(R"({"show_status_bar": false})");
    start_in_vault();
    app->right_open = true;
    open("Alvo.md");
    press_release({XP + 100, B - 15});
    EXPECT_TRUE(app->actions.empty());
    for (float y = B - 57; y < B - 30 && app->actions.empty(); y += 4) {
        press_release({XP + 100, y});
    }
    EXPECT_FALSE(app->actions.empty()) << "rows reach down to B - 30";
}

}  // namespace
