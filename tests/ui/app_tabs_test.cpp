// Tabs, views and their histories: which tab a click in the tree reuses, opening with and
// without a new tab, back and forward, closing, the recent files and the tree's folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "app_tree_panel.h"

namespace {

using app::App;
using app::Clique;
using app::FileView;
using app::Graph;
using app::NewTabPage;
using app::View;

// Fixture for tabs and their histories. The vault it builds holds Markdown notes, a canvas, an
// image and a note in a folder, because reuse and reading mode depend on the kind of view.
class AppTabs : public AppFixture {
protected:
    App& start_with_notes() {
        put("a.md", "# A");
        put("b.md", "# B");
        put("c.md", "# C");
        put("Mapa.canvas", "{}");
        put("foto.png", "png");
        put("Pasta/d.md", "# D");
        return start_in_vault();
    }
    // Reads the tab afresh at each call, since the active index and the tabs change between
    // checks.
    const app::Tab& active_tab() const { return app->tabs.at(app->active); }
};

TEST_F(AppTabs, AClickInTheTreeReusesTheActiveTabOnlyWhenItShowsNothingBeingEdited) {
    // One row is a state of the active tab, a click on b.md, and what the click must lead to.
    struct Caso {
        const char* label;
        View shown;    // by the active tab before the click
        bool reading;  // its reading flag
        bool pinned;
        Clique clique;
        bool reused;
        bool reading_after;  // of the tab that shows "b.md"
    };
    // A pinned tab is never reused, and neither is a note being edited. Ctrl reuses just the
    // new-tab page, where the other clicks also take a note in reading mode, a canvas, an image or
    // a graph. A double click ends in editing, the others in reading mode.
    const Caso casos[] = {
        {"new-tab page, single", NewTabPage{}, false, false, Clique::Simples, true, true},
        {"new-tab page, Ctrl", NewTabPage{}, false, false, Clique::ComCtrl, true, true},
        {"new-tab page, double", NewTabPage{}, true, false, Clique::Duplo, true, false},
        {"note being edited, single", FileView{"a.md"}, false, false, Clique::Simples, false, true},
        {"note in reading mode, single", FileView{"a.md"}, true, false, Clique::Simples, true,
         true},
        {"note in reading mode, Ctrl", FileView{"a.md"}, true, false, Clique::ComCtrl, false, true},
        {"canvas, single", FileView{"Mapa.canvas"}, false, false, Clique::Simples, true, true},
        {"image, double", FileView{"foto.png"}, false, false, Clique::Duplo, true, false},
        {"graph, single", Graph{}, false, false, Clique::Simples, true, true},
        {"pinned new-tab page", NewTabPage{}, false, true, Clique::Simples, false, true},
        {"pinned note in reading mode", FileView{"a.md"}, true, true, Clique::Simples, false, true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.label);
        App& a = start_with_notes();
        // The state is written into the tab directly, without opening anything, so its history is
        // empty before the click.
        a.tabs.edit(0).view = caso.shown;
        a.tabs.edit(0).reading = caso.reading;
        a.tabs.edit(0).pinned = caso.pinned;
        a.open_from_tree("b.md", caso.clique);
        EXPECT_EQ(a.tabs.size(), caso.reused ? 1u : 2u);
        EXPECT_EQ(active_tab().view, View(FileView{"b.md"}));
        EXPECT_EQ(active_tab().reading, caso.reading_after);
        // A reused tab keeps its former view in back, unless that was the new-tab page. The canvas
        // row ends with one entry; a row that opens a new tab ends with none.
        const bool went_back = caso.reused && !std::holds_alternative<NewTabPage>(caso.shown);
        EXPECT_EQ(active_tab().back.size(), went_back ? 1u : 0u);
        EXPECT_EQ(a.session->tree->tree_selection, "b.md");
        EXPECT_EQ(a.recent.front(), "b.md");
    }
}

TEST_F(AppTabs, ADoubleClickOnANoteShownInReadingModeSwitchesItsTabToEditing) {
    App& a = start_with_notes();
    a.open_from_tree("a.md", Clique::Simples);
    a.push_tab(NewTabPage{});
    ASSERT_TRUE(a.tabs[0].reading);
    // The note is already shown in the first tab, so the click goes there and no third tab
    // appears. The double click then turns its reading flag off.
    a.open_from_tree("a.md", Clique::Duplo);
    EXPECT_EQ(a.active, 0u);
    EXPECT_FALSE(a.tabs[0].reading);
    EXPECT_EQ(a.tabs.size(), 2u);
    a.open_from_tree("Mapa.canvas", Clique::Duplo);
    // Set by hand so that the next double click has a flag it could wrongly clear.
    a.tabs.edit(a.active).reading = true;
    a.open_from_tree("Mapa.canvas", Clique::Duplo);
    EXPECT_TRUE(a.tabs[a.active].reading) << "only a Markdown note has an editing mode";
}

TEST_F(AppTabs, OpeningANoteShownElsewhereReplacesTheActiveViewUnlessANewTabIsAsked) {
    App& a = start_with_notes();
    a.open("a.md", false);
    a.push_tab(NewTabPage{});
    a.open("b.md", false);
    a.open("a.md", false);
    EXPECT_EQ(a.tabs.size(), 2u);
    // Without a new tab asked for, the first tab showing a.md is not looked for. The active tab
    // goes from b.md to a.md and remembers b.md.
    EXPECT_EQ(a.tabs[1].view, View(FileView{"a.md"})) << "the note shows in two tabs";
    EXPECT_EQ(a.tabs[1].back, std::vector<View>{FileView{"b.md"}});

    // b.md is just in the second tab's history by now, and a view in a history does not count as
    // shown.
    a.open("b.md", true);
    EXPECT_EQ(a.tabs.size(), 3u) << "no tab shows b.md, and the active one is not empty";
    // Two tabs show a.md at this point, so the choice between them is tested as well.
    a.open("a.md", true);
    EXPECT_EQ(a.active, 0u) << "the first tab that shows it";
    EXPECT_EQ(a.tabs.size(), 3u);

    a.push_tab(NewTabPage{});
    a.open("c.md", true);
    EXPECT_EQ(a.tabs.size(), 4u) << "the empty active tab is reused";
    EXPECT_TRUE(active_tab().back.empty());

    a.tabs.edit(a.active).pinned = true;
    // The pin wins over the request to stay in the tab, so d.md gets a fifth one and c.md remains
    // in the fourth.
    a.open("Pasta/d.md", false);
    EXPECT_EQ(a.tabs.size(), 5u) << "a pinned tab keeps its view";
    EXPECT_EQ(a.tabs[3].view, View(FileView{"c.md"}));

    // A folder cannot be opened as a file and gives the same message as a path that does not
    // exist.
    a.open("Pasta", false);
    a.open("nada.md", false);
    EXPECT_EQ(toasts(),
              (std::vector<std::string>{"Arquivo não encontrado.", "Arquivo não encontrado."}));
}

TEST_F(AppTabs, BackAndForwardWalkTheActiveTabsHistory) {
    App& a = start_with_notes();
    a.open("a.md", false);
    a.open("b.md", false);
    a.open("c.md", false);
    // From c.md with a.md and b.md behind it, two steps back show a.md and leave forward as c.md,
    // b.md. The last entry is the next one forward, so a step forward shows b.md and leaves c.md.
    a.history(true);
    a.history(true);
    EXPECT_EQ(active_tab().view, View(FileView{"a.md"}));
    a.history(true);
    EXPECT_EQ(active_tab().view, View(FileView{"a.md"})) << "the new-tab page is not history";
    a.history(false);
    EXPECT_EQ(active_tab().view, View(FileView{"b.md"}));
    EXPECT_EQ(active_tab().forward, std::vector<View>{FileView{"c.md"}});
    a.open("Pasta/d.md", false);
    EXPECT_TRUE(active_tab().forward.empty()) << "opening after Back empties Forward";
    EXPECT_EQ(active_tab().back, (std::vector<View>{FileView{"a.md"}, FileView{"b.md"}}));
}

TEST_F(AppTabs, ClosingKeepsATabAndTheClosedViewsButNeverTheNewTabPage) {
    App& a = start_with_notes();
    // Copied before the close, which replaces this tab with a fresh new-tab page. The higher id
    // shows that it is another tab and not the old one emptied.
    const std::uint64_t first = a.tabs[0].id;
    a.close_tab(0);
    ASSERT_EQ(a.tabs.size(), 1u);
    EXPECT_GT(a.tabs[0].id, first) << "a new id";
    EXPECT_TRUE(a.closed_tabs.empty()) << "a new-tab page is not kept";

    a.open("a.md", false);
    a.close_tab(0);
    EXPECT_EQ(a.closed_tabs, std::vector<View>{FileView{"a.md"}});
    EXPECT_TRUE(std::holds_alternative<NewTabPage>(a.tabs[0].view));

    a.open("a.md", false);
    a.push_tab(FileView{"b.md"});
    a.push_tab(FileView{"c.md"});
    // With a.md, b.md and c.md open, closing index 0 moves b.md from 1 to 0. The active index must
    // move with it, or c.md would become active.
    a.active = 1;
    a.close_tab(0);
    EXPECT_EQ(active_tab().view, View(FileView{"b.md"})) << "closing left of it keeps the tab";
    a.close_tab(a.active);
    EXPECT_EQ(active_tab().view, View(FileView{"c.md"})) << "its right neighbour";
    a.push_tab(FileView{"Pasta/d.md"});
    a.close_tab(a.active);
    EXPECT_EQ(active_tab().view, View(FileView{"c.md"})) << "the new last tab";
    // An index past the end is ignored.
    a.close_tab(7);
    EXPECT_EQ(a.tabs.size(), 1u);
}

TEST_F(AppTabs, RecentFilesKeepThirtyWithoutDuplicates) {
    // One file more than the list can hold, so opening them in order pushes out n0.md.
    for (int i = 0; i < 31; ++i) put("n" + std::to_string(i) + ".md", "x");
    App& a = start_in_vault();
    for (int i = 0; i < 31; ++i) a.open("n" + std::to_string(i) + ".md", false);
    ASSERT_EQ(a.recent.size(), 30u);
    EXPECT_EQ(a.recent.front(), "n30.md");
    EXPECT_EQ(a.recent.back(), "n1.md") << "the oldest went";
    // A file already in the list moves to the front, and the length stays at 30.
    a.open("n10.md", false);
    EXPECT_EQ(a.recent.size(), 30u);
    EXPECT_EQ(a.recent.front(), "n10.md");
    EXPECT_EQ(std::count(a.recent.begin(), a.recent.end(), "n10.md"), 1);
}

TEST_F(AppTabs, TheCurrentFileAndNoteFollowTheActiveView) {
    App& a = start_with_notes();
    EXPECT_FALSE(a.current_file());
    a.open("Mapa.canvas", false);
    EXPECT_EQ(a.current_file(), "Mapa.canvas");
    EXPECT_FALSE(a.current_note());
    a.open("a.md", false);
    EXPECT_EQ(a.current_note(), "a.md");
    // A graph with a path counts as having a current file, but it is not the note itself. Without
    // a path it has neither.
    a.open_view(Graph{"b.md"}, false);
    EXPECT_EQ(a.current_file(), "b.md");
    EXPECT_FALSE(a.current_note());
    a.open_view(Graph{}, false);
    EXPECT_FALSE(a.current_file());
}

TEST_F(AppTabs, RevealingExpandsEveryAncestorAndExpandingAllSkipsNodeModules) {
    put("a/b/c.md", "x");
    put("app/node_modules/x/y.md", "x");
    put("app/src/z.md", "x");
    App& a = start_in_vault();
    a.reveal_in_tree("a/b/c.md");
    // The folders on the way are expanded. The file is selected and gets no entry of its own.
    EXPECT_EQ(a.session->tree->expanded, (std::set<std::string>{"a", "a/b"}));
    EXPECT_EQ(a.session->tree->tree_selection, "a/b/c.md");
    EXPECT_TRUE(a.session->tree->tree_scroll_request);

    // One call does both jobs: with folders expanded it collapses them all, and with none it
    // expands them all. The second result leaves out app/node_modules and what lies under it.
    a.toggle_collapse_all();
    EXPECT_TRUE(a.session->tree->expanded.empty());
    a.toggle_collapse_all();
    EXPECT_EQ(a.session->tree->expanded, (std::set<std::string>{"a", "a/b", "app", "app/src"}));
}

TEST_F(AppTabs, OpeningWithAutoRevealShowsTheFileInTheTree) {
    App& a = start_with_notes();
    a.open("Pasta/d.md", false);
    EXPECT_FALSE(a.session->tree->expanded.contains("Pasta"));
    a.auto_reveal = true;
    // The file is already the active view, and opening it again still reveals it.
    a.open("Pasta/d.md", false);
    EXPECT_TRUE(a.session->tree->expanded.contains("Pasta"));
}

}  // namespace
