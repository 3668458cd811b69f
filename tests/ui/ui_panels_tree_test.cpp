// The file tree drawn in a rectangle of its own over a real vault folder: the header's buttons
// and sort popup, expanding everything, revealing, the rows' clicks, renaming in place and drag
// and drop, each checked by the state and the actions it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app_explorer.h"
#include "app_tree_panel.h"
#include "gui/widgets/popup.h"
#include "panel_fixture.h"
#include "ui_panels.h"

namespace {

// Placed at the origin, so that points in the panel and in the window are the same and the helpers
// below can return either.
constexpr gui::Rect PANEL{{0, 0}, {300, 560}};
constexpr float ROWS_TOP = 44;
constexpr float ROW = 27;

class Explorer : public PanelFixture {
protected:
    // A window on the vault of `files` (folders end in "/").
    void open(const std::vector<std::string>& files) {
        // The files are put before the window starts on the vault; a test that opens no folder by
        // hand begins with the tree this call leaves.
        put_all(files);
        start_in_vault();
    }
    void draw() override {
        runner.frame([this](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("painel"),
                           {.position = PANEL.min, .size = PANEL.size()},
                           [&](gui::Ui& ui) { app->ui_explorer(ui, PANEL); });
        });
    }
    // The middle of the `i`-th row.
    static gui::Vec2 row(std::size_t i, float x = 150) {
        // Row 0 is hit at 44 + 13.5 = 57.5. The index is not checked against the rows, and some
        // tests use that: `row(8)` in a tree of five rows is a point in the empty space below
        // them.
        return {x, ROWS_TOP + ROW * static_cast<float>(i) + ROW / 2};
    }
    // Drags from one point to another over a few frames and lets go there.
    void drag(gui::Vec2 from, gui::Vec2 to) {
        // The drop is given at the point where the drag ended, so the release happens over the row
        // the pointer had reached.
        drag_to(from, to);
        drop(to);
    }
    // Built from the same entries, expanded folders and sort mode as the panel uses, so a position
    // in this list is the index to give to `row`. It does not look at what was painted.
    std::vector<std::string> row_paths() const {
        std::vector<std::string> paths;
        for (const ui_panels::TreeRow& r :
             ui_panels::tree_rows(app->vault->entries(), app->session->tree->expanded,
                                  app->session->tree->tree_sort)) {
            paths.push_back(r.path);
        }
        return paths;
    }
    // The buttons lie symmetrically about the panel's middle, 32 apart, so the sort button has
    // offset 0 and the first one is at x = 86.
    static gui::Vec2 button(float offset) { return {150 + offset, 21}; }
};

using Moves = std::vector<std::pair<std::string, std::string>>;
Moves moves(const std::vector<app::acoes::RenamePath>& queued) {
    Moves all;
    // Pairs of old and new path can be compared and written as literals; the order of the queue is
    // kept, so an extra or a repeated move also fails the comparison.
    for (const auto& m : queued) all.emplace_back(m.old_path, m.new_path);
    return all;
}

TEST_F(Explorer, TheHeaderCreatesANoteAndAFolderAtTheRoot) {
    open({"a.md"});
    draw();
    click(button(-64));
    ASSERT_EQ(queued<app::acoes::Command>().size(), 1u);
    EXPECT_EQ(queued<app::acoes::Command>()[0].cmd, app::Cmd::CreateNote);
    click(button(-32));
    ASSERT_EQ(queued<app::acoes::NewFolder>().size(), 1u);
    // No parent stands for the root, as opposed to a folder with an empty name.
    EXPECT_FALSE(queued<app::acoes::NewFolder>()[0].parent) << "the vault root";
}

TEST_F(Explorer, TheFiveButtonsSitAtTheirOffsetsUnderTheirIds) {
    open({"a.md"});
    draw();
    const std::pair<float, const char*> buttons[] = {{-64, "ex-note"},
                                                     {-32, "ex-folder"},
                                                     {0, "ex-sort"},
                                                     {32, "ex-reveal"},
                                                     {64, "ex-collapse"}};
    for (const auto& [offset, id] : buttons) {
        click(button(offset));
        EXPECT_EQ(context.focused(), ui_chrome::ChaveBotao(id).id()) << id;
        // The sort button leaves its popup open, which would get in the way of the next click;
        // Escape clears it before the loop goes on.
        key(gui::Key::Escape);
    }
}

TEST_F(Explorer, TheSortPopupSetsTheModeAndClosesEveryWay) {
    open({"a.md"});
    const gui::Id popup = gui::Id::make("explorer-sort-popup");
    const auto is_open = [&] { return gui::is_popup_open(context, popup); };
    draw();
    click(button(0));
    draw();
    ASSERT_TRUE(is_open());
    // The popup's rectangle is known only once it has been drawn, hence the frame before this.
    const std::optional<gui::Rect> area = context.area_rect(popup);
    ASSERT_TRUE(area);
    EXPECT_GE(area->width(), 250);
    // The six lines share the popup's height below its frame; the fourth is mode 3.
    const float line = (area->height() - 12) / 6;
    // The frame takes 6 at the top and 6 at the bottom. Three and a half lines below the top frame
    // is the middle of the fourth line, whatever height the lines have.
    click({area->center().x, area->min.y + 6 + line * 3.5f});
    EXPECT_EQ(app->session->tree->tree_sort, ui_panels::OrdemArvore::ModificadoAntigo);
    EXPECT_FALSE(is_open()) << "closed by a line";

    click(button(0));
    ASSERT_TRUE(is_open());
    key(gui::Key::Escape);
    EXPECT_FALSE(is_open()) << "closed by Escape";

    click(button(0));
    ASSERT_TRUE(is_open());
    click(button(0));
    // The press on the button also counts as a click outside the popup. This further frame would
    // show the popup again if the button had reopened it.
    draw();
    EXPECT_FALSE(is_open()) << "a second click on the button closes it, for good";

    click(button(0));
    ASSERT_TRUE(is_open());
    click({150, 500});
    EXPECT_FALSE(is_open()) << "closed by a click elsewhere";
    // Closing by Escape, by the button or by a click elsewhere must not touch the mode chosen
    // earlier.
    EXPECT_EQ(app->session->tree->tree_sort, ui_panels::OrdemArvore::ModificadoAntigo);
}

TEST_F(Explorer, ExpandAllSkipsNodeModulesAndCollapseThenExpandOpensEveryFolder) {
    // The expected set leaves out more than the exact name at the root: "node_modules_old" and the
    // folder nested in "src" are missing too, along with what they hold.
    open({"node_modules/pkg/", "node_modules_old/", "src/node_modules/x/", "src/lib/", "target/",
          "target/a.md"});
    draw();
    click(button(64));
    EXPECT_EQ(app->session->tree->expanded, (std::set<std::string>{"src", "src/lib", "target"}));
    // The button folds when anything is expanded and unfolds when nothing is, so this second click
    // empties the set.
    click(button(64));
    EXPECT_TRUE(app->session->tree->expanded.empty());
    // One open folder is enough to make the next click a collapse. The click after it opens all
    // folders, which shows that {"src"} was not remembered.
    app->session->tree->expanded = {"src"};
    click(button(64));
    click(button(64));
    EXPECT_EQ(app->session->tree->expanded, (std::set<std::string>{"src", "src/lib", "target"}))
        << "every folder, not the set before";
}

TEST_F(Explorer, TurningAutoRevealOnRevealsTheActiveFile) {
    open({"p/q/n.md"});
    // The tab is set directly, without opening the file through the tree, so nothing has been
    // expanded or selected before the button is clicked.
    app->tabs = {app::Tab{.view = app::FileView{"p/q/n.md"}, .id = 3}};
    app->active = 0;
    draw();
    click(button(32));
    EXPECT_TRUE(app->auto_reveal);
    // Only the ancestors are expanded; the file itself becomes the selection.
    EXPECT_EQ(app->session->tree->expanded, (std::set<std::string>{"p", "p/q"}));
    EXPECT_EQ(app->session->tree->tree_selection, "p/q/n.md");
    click(button(32));
    EXPECT_FALSE(app->auto_reveal);
}

TEST_F(Explorer, RevealScrollsOnlyWhenTheRowIsNotFullyVisible) {
    std::vector<std::string> files;
    // Padded to three digits, so a file's number is also its row index, and the offsets below can
    // be worked out from the name.
    for (int i = 0; i < 100; ++i) files.push_back(fmt::format("n{:03}.md", i));
    open(files);
    std::vector<ui_panels::TreeRow> rows =
        ui_panels::tree_rows(app->vault->entries(), {}, ui_panels::OrdemArvore::NomeAZ);
    const float visible = 270;  // ten rows
    const auto scroll = [&](const char* path, float offset) {
        app->session->tree->tree_selection = path;
        // A row at index i has its top at 27i. n009 ends at 270 and just fits, while n010 starts
        // there and does not. The new offset puts the row's top at the middle of the view: 270 -
        // 135 = 135. For n002 that would be 54 - 135 = -81, so it is held at 0.
        return app::explorer::rolagem_para_revelar(app->session->tree->tree_selection, rows, offset,
                                                   visible);
    };
    EXPECT_EQ(scroll("n003.md", 0), std::nullopt) << "fully visible";
    EXPECT_EQ(scroll("n009.md", 0), std::nullopt) << "the last fully visible row";
    EXPECT_EQ(scroll("n010.md", 0), 270 - 135) << "centred";
    EXPECT_EQ(scroll("n002.md", 100), 0) << "above: centred, not below 0";
    EXPECT_EQ(scroll("n050.md", 0), 50 * 27 - 135);
    EXPECT_EQ(scroll(".hidden", 0), std::nullopt) << "not a row";

    // In the panel: the reveal moves the rows once, and the offset is remembered.
    draw();
    app->reveal_in_tree("n080.md");
    draw();
    draw();
    EXPECT_FALSE(app->session->tree->tree_scroll_request);
    // What is left for the rows: 560 - 44 - 43 = 473, the 43 being taken below them.
    const float area = PANEL.height() - ROWS_TOP - 43;
    const auto* kept =
        context.find_memory<std::optional<float>>(gui::Id::make("explorer-scroll-memory"));
    // Two things can be absent here, the remembered entry and the value in it, so both are tested
    // before the double dereference.
    ASSERT_TRUE(kept && *kept);
    // 2160 - 236.5 = 1923.5. The hundred rows are 2700 high, so the list can scroll up to 2227 and
    // its end does not cut this offset short.
    EXPECT_FLOAT_EQ(**kept, 80 * 27 - area / 2);
}

TEST_F(Explorer, RevealingAPathThatIsNoRowOnlyExpandsItsAncestors) {
    open({"a/b/.oculto", "a/b/c.md"});
    draw();
    app->reveal_in_tree("a/b/.oculto");
    draw();
    EXPECT_EQ(app->session->tree->expanded, (std::set<std::string>{"a", "a/b"}));
    const auto* kept =
        context.find_memory<std::optional<float>>(gui::Id::make("explorer-scroll-memory"));
    ASSERT_TRUE(kept && *kept);
    // The hidden file has no row to go to, so the offset stays at the top, though its folders were
    // opened.
    EXPECT_FLOAT_EQ(**kept, 0);
}

TEST_F(Explorer, TheRowsNameAndGuidesMoveInByLevel) {
    struct Case {
        std::size_t depth;
        bool folder;
        float name;
    };
    // A level adds 17 and a folder 22 more, over a start of 36. At level 2 a file's name is at 36
    // + 34 = 70, and a folder's at level 3 is at 109. The guides move by the same 17: 23.5 + 34 =
    // 57.5.
    for (const Case& c :
         {Case{0, false, 36}, Case{0, true, 58}, Case{2, false, 70}, Case{3, true, 36 + 51 + 22}}) {
        EXPECT_FLOAT_EQ(ui_panels::recuo_do_nome(c.depth, c.folder), c.name) << c.depth;
    }
    EXPECT_FLOAT_EQ(ui_panels::x_da_guia(0), 23.5f);
    EXPECT_FLOAT_EQ(ui_panels::x_da_guia(2), 57.5f);
}

// The badge is the fill at a row's right end, in the hover tint, under the extension's
// capitals: there for a file of another kind, absent for a note, a folder and a name with no
// extension at all.
TEST_F(Explorer, OnlyAnExtensionOtherThanANotesGetsABadge) {
    // "arquivo.tar.gz" has two dots and "CNAME" none, the two ends of what may count as an
    // extension.
    open({"CNAME", "Gemfile", "Modelos/", "a.md", "arquivo.tar.gz", "mapa.canvas"});
    draw();
    const std::vector<std::string> paths = row_paths();
    const std::pair<const char*, bool> rows[] = {
        {"CNAME", false}, {"Gemfile", false},       {"Modelos", false},
        {"a.md", false},  {"arquivo.tar.gz", true}, {"mapa.canvas", true},
    };
    for (const auto& [path, badge] : rows) {
        const auto at = std::ranges::find(paths, path);
        ASSERT_NE(at, paths.end()) << path;
        const gui::Vec2 middle = row(std::size_t(at - paths.begin()));
        // Kept narrower than the row in both directions, 15 high in a row of 27, to look at the
        // badge's place and not at the row's edges.
        const gui::Rect right_end{{PANEL.max.x - 80, middle.y - 8},
                                  {PANEL.max.x - 13, middle.y + 7}};
        std::size_t filled = 0;
        // Searches the shapes of the last frame for corners in the badge's exact colour, so no
        // pixels have to be rendered. One such corner in the region is enough.
        for (const ImDrawList* list : runner.last_output().draw_lists) {
            for (const ImDrawVert& v : list->VtxBuffer) {
                filled += v.col == gui::to_im(app->palette.hover_tint) &&
                          right_end.contains({v.pos.x, v.pos.y});
            }
        }
        EXPECT_EQ(filled > 0, badge) << path;
    }
}

TEST_F(Explorer, ClicksOpenFilesByTheirKindAndFoldersFoldWhenClicked) {
    open({"pasta/x.md", "a.md"});
    draw();
    // Fixes which index is which for the clicks below: 0 is the folder and 1 the file.
    ASSERT_EQ(row_paths(), (std::vector<std::string>{"pasta", "a.md"}));
    struct Case {
        const char* what;
        gui::PointerButton button;
        gui::Modifiers modifiers;
        int clicks;
        std::vector<app::Clique> expected;
    };
    // A double click opens twice: the first press acts at once as a single click, since it cannot
    // know that another follows. The middle button is reported in the same way as Ctrl.
    const Case cases[] = {
        {"single", gui::PointerButton::Primary, {}, 1, {app::Clique::Simples}},
        {"double", gui::PointerButton::Primary, {}, 2, {app::Clique::Simples, app::Clique::Duplo}},
        {"ctrl", gui::PointerButton::Primary, gui::CTRL_KEY, 1, {app::Clique::ComCtrl}},
        {"middle", gui::PointerButton::Middle, {}, 1, {app::Clique::ComCtrl}},
    };
    for (const Case& c : cases) {
        // The queue is emptied for each case, or the openings of earlier cases would be counted
        // again.
        app->actions.clear();
        shell.set_time(shell.now() + 5);  // no double click across cases
        for (int i = 0; i < c.clicks; ++i) click(row(1), c.button, c.modifiers);
        std::vector<app::Clique> kinds;
        for (const auto& open : queued<app::acoes::OpenFromTree>()) {
            EXPECT_EQ(open.path, "a.md");
            kinds.push_back(open.clique);
        }
        EXPECT_EQ(kinds, c.expected) << c.what;
    }
    EXPECT_EQ(app->session->tree->tree_selection, "a.md");

    app->actions.clear();
    shell.set_time(shell.now() + 5);
    click(row(0), gui::PointerButton::Middle);
    EXPECT_TRUE(app->actions.empty()) << "a middle click on a folder does nothing";
    click(row(0));
    EXPECT_EQ(app->session->tree->tree_selection, "pasta");
    EXPECT_TRUE(app->session->tree->expanded.contains("pasta"));
    EXPECT_TRUE(app->actions.empty());
    // Enough time passes for this to be a second single click on the folder, which folds it again.
    shell.set_time(shell.now() + 5);
    click(row(0));
    EXPECT_FALSE(app->session->tree->expanded.contains("pasta"));
}

class Rename : public Explorer {
protected:
    // Opens the field on `path`, types `typed` over the selected name and ends with `end`.
    void rename(const std::string& path, const std::string& typed, gui::Key end) {
        // The field starts with the name as displayed: a note's without ".md", a folder's in full.
        // Whether the path is a folder has to be asked of the vault, as "Nova.md" may be either.
        app->session->tree->rename = app::Rename{
            .path = path, .text = std::string(vault::display_name(path, app->vault->is_dir(path)))};
        draw();
        // The first frame uses up the request for the focus; the second shows that the field stays
        // open without it.
        draw();
        // A failed ASSERT leaves this helper only; the test that called it goes on to its own
        // checks.
        ASSERT_TRUE(app->session->tree->rename) << "kept while editing";
        EXPECT_FALSE(app->session->tree->rename->focus) << "the focus was asked for once";
        if (typed.empty()) {
            // The whole name is selected, so one Backspace empties the field. Typed text replaces
            // the selection in the same way.
            key(gui::Key::Backspace);
        } else {
            shell.push(gui::event::Text{typed});
            draw();
        }
        key(end);
    }
};

TEST_F(Rename, TheTypedNameBecomesAMoveOrAToast) {
    open({"a.md", "pasta/", "z.md"});
    rename("a.md", "b", gui::Key::Enter);
    EXPECT_FALSE(app->session->tree->rename);
    // The move is queued but not run, so the files on disk stay as they were and the later renames
    // start from the same vault.
    EXPECT_EQ(moves(queued<app::acoes::RenamePath>()), (Moves{{"a.md", "b.md"}}));

    app->actions.clear();
    rename("pasta", "Nova.md", gui::Key::Enter);
    // A folder's name is taken as typed, with no extension added or removed.
    EXPECT_EQ(moves(queued<app::acoes::RenamePath>()), (Moves{{"pasta", "Nova.md"}}));

    app->actions.clear();
    rename("z.md", "", gui::Key::Enter);
    EXPECT_TRUE(app->actions.empty());
    // The refused name ends the editing as well: the field closes, and the toast is all that
    // remains.
    EXPECT_TRUE(has_toast("O nome não pode ficar vazio."));
    EXPECT_FALSE(app->session->tree->rename);
}

TEST_F(Rename, EscapeLeavesTheEntryUntouched) {
    open({"a.md"});
    rename("a.md", "b", gui::Key::Escape);
    EXPECT_FALSE(app->session->tree->rename) << "the rename ended";
    EXPECT_TRUE(app->actions.empty());
    EXPECT_TRUE(app->toasts.empty());
}

TEST_F(Explorer, DropsMoveIntoTheTargetFolderOrDoNothing) {
    open({"a/b/c.md", "a/x.md", "d/"});
    struct Case {
        const char* dragged;
        const char* target;
        Moves expected;
    };
    // The new path is the target, a slash and the last part of the dragged path; for the root it
    // is that last part alone, so "a/b" becomes "b". The descendant test has to compare up to a
    // slash, or "ab" would pass for something within "a". No entry "ab" exists here, and the move
    // is queued all the same.
    const Case cases[] = {
        {"a", "a", {}},       // a folder on itself
        {"a", "a/b", {}},     // into its own descendant
        {"a/x.md", "a", {}},  // already there (a file of the same folder)
        {"a/x.md", "d", {{"a/x.md", "d/x.md"}}},
        {"a/b", "", {{"a/b", "b"}}},    // to the root
        {"a", "", {}},                  // a root entry to the root
        {"ab", "a", {{"ab", "a/ab"}}},  // a prefix of the name is no descendant
    };
    for (const Case& c : cases) {
        app->actions.clear();
        app->drop_into(c.dragged, c.target);
        EXPECT_EQ(moves(queued<app::acoes::RenamePath>()), c.expected)
            << c.dragged << " on " << c.target;
    }
}

TEST_F(Explorer, AReleaseOverARowIsThatRowsDropAloneAndBelowTheRowsTheRoots) {
    open({"a/x.md", "b/y.md", "z.md"});
    app->session->tree->expanded = {"a", "b"};
    draw();
    ASSERT_EQ(row_paths(), (std::vector<std::string>{"a", "a/x.md", "b", "b/y.md", "z.md"}));
    drag(row(1), row(3));  // a/x.md on the file b/y.md: into b
    // Exactly one move: the row took the release, and the root area around it did not take it a
    // second time.
    EXPECT_EQ(moves(queued<app::acoes::RenamePath>()), (Moves{{"a/x.md", "b/x.md"}}));

    app->actions.clear();
    // The first move was never run, so the rows are still where they were. Five rows end at 44 +
    // 135 = 179, and this release is at 273.5.
    drag(row(3), row(8));  // below the last row
    EXPECT_EQ(moves(queued<app::acoes::RenamePath>()), (Moves{{"b/y.md", "y.md"}}));

    app->actions.clear();
    drag(row(4), row(8));
    EXPECT_TRUE(app->actions.empty()) << "a root entry dropped at the root";
}

TEST_F(Explorer, AMoveTheVaultRefusesEndsAsItsToast) {
    open({"a/x.md", "x.md"});
    app->session->tree->expanded = {"a"};
    draw();
    // The rows are "a", "a/x.md" and "x.md", ending at 125. Index 5 is at 192.5, below them, so
    // the target is the root.
    drag(row(1), row(5));
    ASSERT_EQ(moves(queued<app::acoes::RenamePath>()), (Moves{{"a/x.md", "x.md"}}));
    // The clash with the existing "x.md" comes to light here and not at the drop, which queued the
    // move without looking at the target.
    app->run_actions(context);
    EXPECT_FALSE(app->toasts.empty()) << "the name is taken";
    EXPECT_TRUE(on_disk("a/x.md"));
}

}  // namespace
