// The tag tree and the outline of the right panel in an App over a vault folder, their toolbars
// in a rectangle of their own beside the note's tab: the shared filter, nesting, sorting and
// folding of tags and the searches their rows start, the outline's filter, folds, colours and
// current heading, and a click on a heading, which scrolls the note and keeps its editor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "app_note_body.h"
#include "app_side_panels.h"
#include "editor_format.h"
#include "gui/core/layout.h"
#include "gui/core/painter.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/text_edit_state.h"
#include "side_trees.h"
#include "ui_note.h"

namespace {

using gui::CursorRange;

// The note and the panel share the edge x = 500 without overlapping, so a pointer position or a
// vertex inside one rectangle belongs to that side alone.
constexpr gui::Rect NOTE{{0, 0}, {500, 600}};
constexpr gui::Rect PANEL{{500, 0}, {800, 600}};
// 650 here. The button positions are reckoned from it, so tag buttons sit at x = 605, 635, 665 and
// 695 and outline buttons at 620, 650 and 680.
constexpr float MIDDLE = (PANEL.min.x + PANEL.max.x) / 2;
// One fixed tab id, because the body editor's id, the scroll area's id and the jump request are
// all checked against it.
constexpr std::uint64_t TAB = 5;

// Tests change the panel state directly or by pointer, call `draw()`, then read the memos the
// frame left behind. `tag_rows()`, `heading_rows()` and the geometry helpers describe the last
// drawn frame, so a changed filter or fold needs a `draw()` before it can be read.
class Trees : public AppFixture {
protected:
    // Without `current` the tab is an empty new-tab page, which suits tests of the tag tree alone.
    // The last step draws once, so rows can be read or clicked as soon as this returns.
    void open(const std::vector<std::pair<std::string, std::string>>& files, app::RightPanel view,
              std::optional<std::string> current = std::nullopt) {
        // The files go to disk before the vault is opened over them.
        for (const auto& [path, text] : files) put(path, text);
        start_in_vault();
        app->config.settings.inline_title = false;
        app->right_view = view;
        if (current) {
            app->tabs = {app::Tab{.view = app::FileView{*current}, .id = TAB}};
        } else {
            app->tabs = {app::Tab{.view = app::NewTabPage{}, .id = TAB}};
        }
        app->active = 0;
        draw();
    }
    // Asks for the top afresh at each call, since it depends on the view and the filter field: 50
    // for tags and 42 for the outline, 76 for either with the field open. Row positions follow it.
    gui::Rect body() const {
        return {{PANEL.min.x, PANEL.min.y + app->right_body_top()}, PANEL.max};
    }
    // The right panel as the window frame draws it, then the note's tab when there is a note.
    void draw() {
        // The toolbar runs before the rows and the panel before the note. A toolbar click
        // therefore shows in the rows of the same frame, and a heading click can reach the note in
        // that frame as well.
        runner.frame([this](gui::Context& ctx) {
            app->clock = ctx.time();
            // Read once, so the panel and the note area work on the same note throughout the
            // frame.
            const std::optional<std::string> note = app->current_note();
            gui::show_area(ctx, gui::Id::make("painel"),
                           {.position = PANEL.min, .size = PANEL.size()}, [&](gui::Ui& ui) {
                               if (app->right_view == app::RightPanel::Tags) {
                                   app->tags_toolbar(ui, PANEL);
                               } else {
                                   app->outline_toolbar(ui, PANEL);
                               }
                               app->ui_right_sidebar(ui, body(), note);
                           });
            if (!note) return;
            gui::show_area(ctx, gui::Id::make("tab"), {.position = NOTE.min, .size = NOTE.size()},
                           [&](gui::Ui& ui) { app->ui_note(ui, NOTE, *note); });
        });
        // Checked after every drawn frame, so each test also guards against rows or buttons
        // sharing an id.
        EXPECT_TRUE(context.duplicate_ids().empty()) << "a widget id was used twice";
    }
    // Move, press and release all arrive in one frame. A click that changes something below the
    // toolbar may need another `draw()` before the rows show it.
    void click(gui::Vec2 p) {
        shell.push(gui::event::PointerMoved{p});
        shell.push(gui::event::PointerButton{p, gui::PointerButton::Primary, true, {}});
        shell.push(gui::event::PointerButton{p, gui::PointerButton::Primary, false, {}});
        draw();
    }
    // Puts the pointer over the note's lower half, off the panel, so that the colour checks see
    // buttons and rows without a hover.
    void away() {
        shell.push(gui::event::PointerMoved{{250, 590}});
        draw();
    }
    // The toolbar's buttons: the tags' at `MIDDLE` - 45 + 30 k, the outline's at - 30 + 30 k.
    static gui::Vec2 tag_button(int k) { return {MIDDLE - 45 + 30 * k, 21}; }
    static gui::Vec2 outline_button(int k) { return {MIDDLE - 30 + 30 * k, 21}; }

    // The rows the last frame showed, as "label@depth".
    std::vector<std::string> tag_rows() const {
        // Each entry also ends in the note count: a tag "proj/a" found in one note gives
        // "proj@0:1" and "a@1:1". The label is the last part of the path when nested and the whole
        // tag when flat.
        std::vector<std::string> out;
        const auto& rows = app->session->panels->trees_memo.tags.last_rows();
        for (std::size_t i : app->session->panels->trees_memo.tags.last_shown().rows) {
            out.push_back(rows[i].label + "@" + std::to_string(rows[i].depth) + ":" +
                          std::to_string(rows[i].count));
        }
        return out;
    }
    // `last_shown()` holds indices into the full outline, so folded or filtered headings are
    // skipped while labels and depths still come from the unfiltered lists. Empty without a
    // current note.
    std::vector<std::string> heading_rows() {
        std::vector<std::string> out;
        const side_trees::Outline* o = outline();
        if (!o) return out;
        for (std::size_t i : app->session->panels->trees_memo.outline.last_shown().rows) {
            out.push_back(o->labels[i] + "@" + std::to_string(o->depths[i]));
        }
        return out;
    }
    // Null without a current note. The result belongs to the memo, which is asked again on each
    // call, so callers get the outline of the text as it stands.
    const side_trees::Outline* outline() {
        const auto note = app->current_note();
        return note ? app->session->panels->trees_memo.outline.outline(*app->vault, *note)
                    : nullptr;
    }
    // The middle of shown row `k`, tags or headings.
    gui::Vec2 row(std::size_t k) const {
        // `tops` holds one more entry than there are rows, the last being the bottom of the last
        // row; `k` counts shown rows, not all tags or headings, and must be below their number.
        const std::vector<float>& tops =
            app->right_view == app::RightPanel::Tags
                ? app->session->panels->trees_memo.tags.last_shown().tops
                : app->session->panels->trees_memo.outline.last_shown().tops;
        // Forty points right of the middle, x = 690, well clear of the chevrons at the panel's
        // left edge, so the click lands on the row itself.
        return {MIDDLE + 40, body().min.y + (tops[k] + tops[k + 1]) / 2};
    }
    // Shown row `k` across the panel.
    gui::Rect row_rect(std::size_t k) const {
        // Reads the outline's rows only, so it is of no use while the tags are shown.
        const std::vector<float>& tops = app->session->panels->trees_memo.outline.last_shown().tops;
        // Starts a hair above the row, so vertices lying on its top edge count, and stops half a
        // point short of the next row, so that row's fill does not.
        return {{PANEL.min.x, body().min.y + tops[k] - 0.1f},
                {PANEL.max.x, body().min.y + tops[k + 1] - 0.5f}};
    }
    // Counts vertices, not pixels, whose colour equals `colour` exactly. Zero means nothing was
    // drawn in that colour there; a positive number is no measure of area.
    int drawn_in(gui::Rect where, gui::Color colour) const {
        int n = 0;
        for (const ImDrawList* list : runner.last_output().draw_lists) {
            for (const ImDrawVert& v : list->VtxBuffer) {
                if (v.col == gui::to_im(colour) && where.contains({v.pos.x, v.pos.y})) ++n;
            }
        }
        return n;
    }
    // Looks at the queued actions. `draw()` does not carry them out, so the searches of earlier
    // clicks stay in the list in click order.
    std::vector<std::string> searches() const {
        std::vector<std::string> found;
        for (const app::Action& a : app->actions) {
            if (const auto* s = std::get_if<app::acoes::ShowSearch>(&a)) found.push_back(s->query);
        }
        return found;
    }
    // The body editor as the note's tab shows it.
    gui::Id body_id() const {
        // The rebuild count is part of the id, so once the editor is rebuilt the state is looked
        // up under a new id. Needs a current note.
        return ui_note::body_id(TAB, *app->current_note(), app->session->note->editor.rebuilds);
    }
    // Empty when the editor has stored no state yet or the state has no cursor.
    std::optional<CursorRange> caret() {
        const auto s = gui::TextEditState::load(context, body_id());
        return s ? s->cursor : std::nullopt;
    }
    // Starts from the stored state so that only the cursor changes, then gives the editor the
    // focus and draws, which lets the app learn of the new caret and sends later text events
    // there.
    void place(CursorRange range) {
        gui::TextEditState s =
            gui::TextEditState::load(context, body_id()).value_or(gui::TextEditState{});
        s.cursor = range;
        s.store(context, body_id());
        context.request_focus(body_id());
        draw();
    }
};

// ---- The filter

TEST_F(Trees, TheFilterButtonTogglesTheFieldEmptiesTheTextAndTheTextIsShared) {
    open({{"n.md", "#proj/a #outra\n# Projeto\n# Resumo\n"}}, app::RightPanel::Tags, "n.md");
    EXPECT_EQ(app->right_body_top(), 50);
    // Text left over from before, while the field is closed: opening must start from an empty
    // filter.
    app->session->panels->trees.filter = "resto";
    click(tag_button(3));
    EXPECT_TRUE(app->session->panels->trees.filter_open);
    EXPECT_EQ(app->session->panels->trees.filter, "");
    EXPECT_EQ(app->right_body_top(), 76);
    click({MIDDLE, 55});  // into the field
    shell.push(gui::event::Text{"proj"});
    draw();
    EXPECT_EQ(app->session->panels->trees.filter, "proj");
    EXPECT_EQ(tag_rows(), (std::vector<std::string>{"proj@0:1", "a@1:1"}));

    // The same "proj" now filters headings: "Projeto" matches whatever its case, "Resumo" does
    // not. The open field also carries over, hence 76 again.
    app->right_view = app::RightPanel::Outline;
    draw();
    EXPECT_EQ(app->right_body_top(), 76);
    EXPECT_EQ(heading_rows(), (std::vector<std::string>{"Projeto@0"}));
    click(outline_button(0));
    EXPECT_FALSE(app->session->panels->trees.filter_open);
    EXPECT_EQ(app->session->panels->trees.filter, "");
    EXPECT_EQ(app->right_body_top(), 42);
    EXPECT_EQ(heading_rows(), (std::vector<std::string>{"Projeto@0", "Resumo@0"}));
}

// ---- Tags

TEST_F(Trees, NestedTagsCountANoteOnceForTheirPrefixFlatOnesAreTopLevel) {
    // "proj" counts 1, not 2, because both its tags are in one note. "#a//b/" nests as a, then b,
    // its empty parts dropped, while the flat list keeps it as written.
    open({{"n.md", "#proj/a e #proj/b\n"}, {"m.md", "#a//b/\n"}}, app::RightPanel::Tags);
    away();
    EXPECT_EQ(tag_rows(),
              (std::vector<std::string>{"a@0:1", "b@1:1", "proj@0:1", "a@1:1", "b@1:1"}));
    const gui::Rect nest = gui::Rect::from_center(tag_button(1), ui_chrome::ICON_BUTTON_SIZE);
    EXPECT_GT(drawn_in(nest, app->palette.text), 0) << "\"tag-nest\" shows active";
    click(tag_button(1));
    away();
    EXPECT_TRUE(app->session->panels->trees.tags_flat);
    EXPECT_EQ(drawn_in(nest, app->palette.text), 0);
    EXPECT_EQ(tag_rows(), (std::vector<std::string>{"a//b/@0:1", "proj/a@0:1", "proj/b@0:1"}));
}

TEST_F(Trees, ByFrequencyEqualCountsGoInNaturalOrderAndTheSortTooltipNamesTheNextOrder) {
    // "z" is in two notes and leads by frequency. The other two tie at 1, and natural order
    // compares 2 with 10 as numbers, where plain text order would put "t10" first.
    open({{"1.md", "#t10 #t2 #z\n"}, {"2.md", "#z\n"}}, app::RightPanel::Tags);
    EXPECT_EQ(tag_rows(), (std::vector<std::string>{"z@0:2", "t2@0:1", "t10@0:1"}));
    EXPECT_EQ(side_trees::sort_tooltip(false), "Ordenar por nome");
    click(tag_button(0));
    EXPECT_TRUE(app->session->panels->trees.tags_by_name);
    EXPECT_EQ(side_trees::sort_tooltip(true), "Ordenar por frequência");
    EXPECT_EQ(tag_rows(), (std::vector<std::string>{"t2@0:1", "t10@0:1", "z@0:2"}));
}

TEST_F(Trees, CollapseAllFoldsEveryParentEvenWhileFlatAndTheNextClickExpands) {
    // Five rows when nested and open: proj, a, x, b and solta. Only proj and proj/a have children,
    // so only they can be folded.
    open({{"n.md", "#proj/a/x #proj/b #solta\n"}}, app::RightPanel::Tags);
    click(tag_button(1));  // flat
    const std::vector<std::string> flat = tag_rows();
    EXPECT_EQ(side_trees::fold_button(false),
              (side_trees::FoldButton{icons::Icon::ChevronsIn, "Recolher tudo"}));
    // The folds are recorded although the flat list cannot show them; they take effect when
    // nesting returns, leaving proj and solta.
    click(tag_button(2));
    EXPECT_EQ(app->session->panels->trees.collapsed_tags,
              (std::set<std::string, std::less<>>{"proj", "proj/a"}));
    EXPECT_EQ(tag_rows(), flat) << "no visible change while flat";
    EXPECT_EQ(side_trees::fold_button(true),
              (side_trees::FoldButton{icons::Icon::ChevronsOut, "Expandir tudo"}));
    click(tag_button(1));  // nested again
    EXPECT_EQ(tag_rows(), (std::vector<std::string>{"proj@0:1", "solta@0:1"}));
    click(tag_button(2));
    EXPECT_TRUE(app->session->panels->trees.collapsed_tags.empty());
    EXPECT_EQ(tag_rows().size(), 5u);
}

TEST_F(Trees, TheFilterIgnoresCaseAndNumberSignsShowsMatchingChildrenAndIgnoresFolds) {
    // The two folds must stay without effect while a filter is set. The first listing also shows
    // that names sort without regard to case: casa, outro, Proj.
    open({{"n.md", "#Proj/a #casa/projeto #outro\n"}}, app::RightPanel::Tags);
    app->session->panels->trees.collapsed_tags = {"casa", "Proj"};
    draw();
    EXPECT_EQ(tag_rows(), (std::vector<std::string>{"casa@0:1", "outro@0:1", "Proj@0:1"}));
    // Spaces and the number sign are dropped and case is ignored, leaving "proj". "projeto"
    // appears at depth 1 without its parent casa, which does not match; "a" appears because its
    // whole path "Proj/a" does.
    app->session->panels->trees.filter = "  #Proj ";
    draw();
    EXPECT_EQ(tag_rows(), (std::vector<std::string>{"projeto@1:1", "Proj@0:1", "a@1:1"}));
    app->session->panels->trees.filter = "nada";
    away();
    EXPECT_TRUE(tag_rows().empty());
    EXPECT_EQ(drawn_in(body(), app->palette.text_faint), 0) << "no message: the vault has tags";
}

TEST_F(Trees, AVaultWithoutTagsSaysSo) {
    open({{"n.md", "sem etiquetas\n"}}, app::RightPanel::Tags);
    away();
    EXPECT_GT(drawn_in(body(), app->palette.text_faint), 0);
    EXPECT_TRUE(tag_rows().empty());
}

TEST_F(Trees, ARowClickSearchesForItsWholePathAndTheChevronFolds) {
    open({{"n.md", "#proj/a\n"}}, app::RightPanel::Tags);
    // The child is clicked first, then the parent; each searches for its full path rather than its
    // label.
    click(row(1));
    click(row(0));
    EXPECT_EQ(searches(), (std::vector<std::string>{"tag:#proj/a", "tag:#proj"}));
    // x = 523: labels begin 35 points into the panel and the chevron is centred 12 points before
    // them.
    click({PANEL.min.x + 35 - 12, row(0).y});
    EXPECT_EQ(app->session->panels->trees.collapsed_tags,
              (std::set<std::string, std::less<>>{"proj"}));
    EXPECT_EQ(searches().size(), 2u) << "the chevron is no row click";
    // The chevron is clicked while the rows are being drawn, so one more frame is given before
    // reading the fold's effect.
    draw();
    EXPECT_EQ(tag_rows(), (std::vector<std::string>{"proj@0:1"}));
}

TEST_F(Trees, AKeystrokeThatTouchesNoTagRebuildsNoRows) {
    open({{"n.md", "#proj/a\ntexto\n"}, {"m.md", "#b\n"}}, app::RightPanel::Tags);
    // The revision stands for the tag counts, not the text: editing "texto" leaves it alone,
    // adding "#novo" changes it.
    const std::uint64_t revision = app->session->panels->trees_memo.tag_counts.revision();
    ASSERT_FALSE(app->vault->set_text("n.md", "#proj/a\ntexto mais\n"));
    draw();
    EXPECT_EQ(app->session->panels->trees_memo.tag_counts.revision(), revision)
        << "the rows are kept by it";
    ASSERT_FALSE(app->vault->set_text("n.md", "#proj/a #novo\ntexto mais\n"));
    draw();
    EXPECT_NE(app->session->panels->trees_memo.tag_counts.revision(), revision);
    EXPECT_EQ(tag_rows(), (std::vector<std::string>{"b@0:1", "novo@0:1", "proj@0:1", "a@1:1"}));
}

// ---- Outline

const std::string PLANO = "## **Plano** de [[Projeto|obra]]";

TEST_F(Trees, TheFilterReadsTheRawTextAndKeepsAncestorsAtTheirDepthDespiteFolds) {
    // PLANO shows as "Plano de obra" but its raw text is "**Plano** de [[Projeto|obra]]". So
    // "plano de" finds nothing, the asterisks being in between, while "[[projeto" finds it. A
    // matching heading brings its ancestors, as "etapa" does, but not its children.
    open({{"n.md", "# Topo\n" + PLANO + "\n### Etapa\n# Outro\n"}}, app::RightPanel::Outline,
         "n.md");
    EXPECT_EQ(heading_rows(),
              (std::vector<std::string>{"Topo@0", "Plano de obra@1", "Etapa@2", "Outro@0"}));
    const struct {
        const char* filter;
        std::vector<std::string> rows;
    } cases[] = {
        {"plano", {"Topo@0", "Plano de obra@1"}},
        {" PLANO ", {"Topo@0", "Plano de obra@1"}},
        {"plano de", {}},
        {"etapa", {"Topo@0", "Plano de obra@1", "Etapa@2"}},
        {"[[projeto", {"Topo@0", "Plano de obra@1"}},
    };
    // The number in each key is the heading's index in the note: 0 is Topo, 1 is PLANO. Both folds
    // are ignored until the filter is cleared, then hide everything under Topo.
    app->session->panels->trees.collapsed_headings = {{"n.md", 0}, {"n.md", 1}};
    for (const auto& c : cases) {
        app->session->panels->trees.filter = c.filter;
        draw();
        EXPECT_EQ(heading_rows(), c.rows) << c.filter;
    }
    app->session->panels->trees.filter.clear();
    draw();
    EXPECT_EQ(heading_rows(), (std::vector<std::string>{"Topo@0", "Outro@0"}));
}

TEST_F(Trees, TheCurrentHeadingFollowsTheCaretElseTheClickedHeadingElseTheFirst) {
    open({{"n.md", "intro\n# A\ntexto\n## B\nmais\n"}}, app::RightPanel::Outline, "n.md");
    const side_trees::Outline& o = *outline();
    const struct {
        const char* name;
        std::size_t caret;  // characters into the body
        bool source, no_follow;
        std::optional<std::size_t> clicked;
        std::size_t want;
    } cases[] = {
        {"caret on B", 20, false, false, 1, 1},
        {"caret on A's text", 12, false, false, {}, 0},
        {"above the first, clicked", 0, false, false, 3, 1},
        {"above the first", 0, false, false, {}, 0},
        {"source mode, clicked", 20, true, false, 1, 0},
        {"source mode", 20, true, false, {}, 0},
        {"no following, clicked", 20, false, true, 3, 1},
        {"no following, clicked line gone", 20, false, true, 2, 0},
    };
    for (const auto& c : cases) {
        app->tabs.edit(0).source = c.source;
        app->session->panels->trees.outline_no_follow = c.no_follow;
        app->session->panels->trees.outline_clicked.reset();
        if (c.clicked)
            app->session->panels->trees.outline_clicked =
                side_trees::OutlineClick{"n.md", *c.clicked};
        app->session->note->editor.last_caret = editor::LastCaret{"n.md", c.caret, c.caret};
        EXPECT_EQ(app->outline_current(o), c.want) << c.name;
    }
}

TEST_F(Trees, HeadingsTakeTheirLevelsColoursAndTheCurrentRowItsFill) {
    open({{"n.md", "# 1\n## 2\n### 3\n#### 4\n##### 5\n###### 6\n"}}, app::RightPanel::Outline,
         "n.md");
    away();
    const titulos::Cores& t = app->palette.titulos;
    // Each level is looked for in its own colour, made opaque by the same function the check on
    // the drawn vertices relies on.
    for (const realce::Color c : {t.h1, t.h2, t.h3, t.h4, t.h5, t.h6}) {
        EXPECT_GT(drawn_in(body(), editor::opaca(c)), 0);
    }
    EXPECT_GT(drawn_in(row_rect(0), app->palette.active_tint), 0);
    EXPECT_EQ(drawn_in(row_rect(1), app->palette.active_tint), 0);
}

TEST_F(Trees, CollapseAllLeavesTheTopLevelAndExpandAllTouchesOnlyThisNote) {
    // Indices 0 to 5 are A, A1, A2, B, B1 and C. Those with children are 0, 1 and 3, the keys
    // expected once all are folded.
    open({{"n.md", "# A\n## A1\n### A2\n# B\n## B1\n# C\n"}, {"o.md", "# X\n## Y\n"}},
         app::RightPanel::Outline, "n.md");
    // A fold in another note, which neither collapsing nor expanding this one may remove.
    app->session->panels->trees.collapsed_headings = {{"o.md", 0}};
    click(outline_button(2));
    EXPECT_EQ(app->session->panels->trees.collapsed_headings,
              (std::set<side_trees::HeadingKey, std::less<>>{
                  {"n.md", 0}, {"n.md", 1}, {"n.md", 3}, {"o.md", 0}}));
    EXPECT_EQ(heading_rows(), (std::vector<std::string>{"A@0", "B@0", "C@0"}));
    click(outline_button(2));
    EXPECT_EQ(app->session->panels->trees.collapsed_headings,
              (std::set<side_trees::HeadingKey, std::less<>>{{"o.md", 0}}));
    EXPECT_EQ(heading_rows().size(), 6u);
    // Folds A alone, by its chevron, so B's child stays visible in the listing below.
    click({PANEL.min.x + 35 - 12, row(0).y});
    EXPECT_TRUE(app->session->panels->trees.collapsed_headings.contains({"n.md", 0}));
    draw();
    EXPECT_EQ(heading_rows(), (std::vector<std::string>{"A@0", "B@0", "B1@1", "C@0"}));
    click(outline_button(1));
    EXPECT_TRUE(app->session->panels->trees.outline_no_follow);
}

TEST_F(Trees, WithoutHeadingsOrANoteTheOutlineSaysSoAndWithoutANoteHasNoCollapseButton) {
    const gui::Rect collapse =
        gui::Rect::from_center(outline_button(2), ui_chrome::ICON_BUTTON_SIZE);
    open({{"n.md", "sem títulos\n"}}, app::RightPanel::Outline, "n.md");
    away();
    EXPECT_GT(drawn_in(body(), app->palette.text_faint), 0);
    EXPECT_GT(drawn_in(collapse, app->palette.text_muted), 0);
    // The same tab now shows no note. The message remains, but the collapse button disappears
    // while the follow button keeps its place.
    app->tabs.edit(0).view = app::NewTabPage{};
    away();
    EXPECT_GT(drawn_in(body(), app->palette.text_faint), 0);
    EXPECT_EQ(drawn_in(collapse, app->palette.text_muted), 0);
    EXPECT_GT(drawn_in(gui::Rect::from_center(outline_button(1), ui_chrome::ICON_BUTTON_SIZE),
                       app->palette.text),
              0)
        << "following is on";
}

TEST_F(Trees, AClickScrollsTheNotesBodyToTheHeadingAndAsksTheReadingViewToo) {
    std::string longa = "# Topo\n";
    for (int i = 0; i < 200; ++i) longa += "linha\n";
    longa += "## Fundo\n";
    open({{"n.md", longa}}, app::RightPanel::Outline, "n.md");
    draw();
    // Rebuilds the id of the note's scroll area step by step from the area, tab and note. It must
    // match how the note builds it, or the offset read would not be the note's.
    const gui::Id scroll =
        gui::Id::make("gui.scroll")
            .with(gui::Id::make("tab"))
            .with(gui::Id::make("scroll").with(TAB).with(std::string_view("n.md")));
    EXPECT_EQ(gui::scroll_offset(context, scroll).y, 0);
    // The row is clicked before the note draws in the frame: the request waits for it.
    shell.push(gui::event::PointerMoved{row(1)});
    shell.push(gui::event::PointerButton{row(1), gui::PointerButton::Primary, true, {}});
    shell.push(gui::event::PointerButton{row(1), gui::PointerButton::Primary, false, {}});
    // Draws the panel without the note, so the jump request can be inspected before anything takes
    // it. A plain `draw()` would run the note in the same frame.
    runner.frame([this](gui::Context& ctx) {
        gui::show_area(ctx, gui::Id::make("painel"), {.position = PANEL.min, .size = PANEL.size()},
                       [&](gui::Ui& ui) { app->ui_right_sidebar(ui, body(), "n.md"); });
    });
    ASSERT_TRUE(app->session->note->editor.jump_line);
    EXPECT_EQ(app->session->note->editor.jump_line->line, 201u);
    EXPECT_EQ(app->session->note->editor.jump_line->tab, TAB);
    EXPECT_EQ(app->session->note->editor.jump_line->note, "n.md");
    EXPECT_EQ(app->session->panels->trees.outline_clicked->line, 201u);
    // Now the note is drawn too: it takes the request, leaving `jump_line` empty, and scrolls down
    // past the filler lines.
    draw();
    draw();
    EXPECT_FALSE(app->session->note->editor.jump_line);
    EXPECT_GT(gui::scroll_offset(context, scroll).y, 1000);
}

// ---- A click keeps the body editor

TEST_F(Trees, AfterAClickUndoStillWorksTheCaretStaysAndTheClickedHeadingStaysCurrent) {
    open({{"n.md", "# A\ntexto\n## B\nfim\n"}}, app::RightPanel::Outline, "n.md");
    // An unchanged count after the click means the same editor id, and with it the same caret and
    // undo history.
    const std::uint64_t rebuilds = app->session->note->editor.rebuilds;
    place(CursorRange::caret(9));  // after "texto"
    shell.push(gui::event::Text{"!"});
    draw();
    ASSERT_EQ(app->vault->text("n.md"), "# A\ntexto!\n## B\nfim\n");
    EXPECT_EQ(app->outline_current(*outline()), 0u);

    // The caret stays at 10, inside A's text, yet B becomes current: the click outranks the caret
    // until the caret next moves.
    click(row(1));
    draw();
    EXPECT_EQ(app->session->note->editor.rebuilds, rebuilds) << "the buffer was not loaded again";
    EXPECT_EQ(caret(), CursorRange::caret(10));
    EXPECT_EQ(app->outline_current(*outline()), 1u) << "the clicked heading";
    EXPECT_GT(drawn_in(row_rect(1), app->palette.active_tint), 0);
    EXPECT_EQ(drawn_in(row_rect(0), app->palette.active_tint), 0);

    // Focus is handed back to the editor and given a frame to settle, so that the undo keys reach
    // it.
    app->session->note->editor.focus_editor = true;
    draw();
    shell.push(gui::event::Key{gui::Key::Z, true, false, gui::CTRL_KEY});
    shell.push(gui::event::Key{gui::Key::Z, false, false, gui::CTRL_KEY});
    draw();
    EXPECT_EQ(app->vault->text("n.md"), "# A\ntexto\n## B\nfim\n");

    // Character 2 is the letter in "# A", so following the caret again makes heading 0 current, in
    // place of the clicked B.
    place(CursorRange::caret(2));
    EXPECT_EQ(app->outline_current(*outline()), 0u) << "the caret moved: followed again";
}

}  // namespace
