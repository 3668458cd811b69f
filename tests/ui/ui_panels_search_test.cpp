// The search panel drawn in a rectangle of its own over a real vault folder: the help and its
// operators, when a search runs again, the results' header, rows and clicks, and the cut at 200
// files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "app_search_panel.h"
#include "app_side_panels.h"
#include "gui/core/context.h"
#include "panel_fixture.h"
#include "ui_panels.h"

namespace {

// The rectangle starts at the origin, so a point in the panel is the same point in the window. The
// click positions in the tests rely on that.
constexpr gui::Rect PANEL{{0, 0}, {300, 560}};
constexpr float CONTENT_TOP = 46;
constexpr float ROW = 26;

class Search : public PanelFixture {
protected:
    void open(const std::vector<std::pair<std::string, std::string>>& files) {
        for (const auto& [path, text] : files) put(path, text);
        start_in_vault();
    }
    void draw() override {
        runner.frame([this](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("painel"),
                           {.position = PANEL.min, .size = PANEL.size()},
                           [&](gui::Ui& ui) { app->ui_search(ui, PANEL); });
        });
    }
    // The middle of row `i` below a paragraph of `text` at the content's top.
    gui::Vec2 row_below(std::string_view text, std::size_t i, float extra = 0) {
        // The paragraph wraps at the panel's width, so its height is measured with the live
        // context instead of being a constant. A caller must pass the very text that is shown, or
        // the click lands on another row.
        const float paragraph = ui_panels::altura_do_paragrafo(context, text, PANEL.width());
        // `extra` is the gap between paragraph and rows: none under the help, 4 under the results'
        // header. Row 0 is hit at 46 + paragraph + extra + 13.
        return {150, CONTENT_TOP + paragraph + extra + ROW * static_cast<float>(i) + ROW / 2};
    }
    // The query the shown results were searched for; none while no search ran.
    std::optional<std::string> searched() const {
        const auto& busca = app->session->panels->panel_cache.busca;
        return busca ? std::optional(busca->query) : std::nullopt;
    }
    // Hands out the shared pointer itself, so comparing two results tells whether the list is the
    // same object and not merely an equal one.
    std::shared_ptr<const search::Memo::Hits> hits() const {
        return app->session->panels->panel_cache.busca
                   ? app->session->panels->panel_cache.busca->hits
                   : nullptr;
    }
};

TEST_F(Search, TheOperatorsThatEndInAColonStartTheQuery) {
    open({{"a.md", "texto"}});
    draw();
    // Seven help rows, of which the first three fill the query; a click on the other four must
    // leave it empty.
    const char* const expected[] = {"path:", "file:", "tag:", "", "", "", ""};
    for (std::size_t i = 0; i < 7; ++i) {
        // The query must be empty before the click, because a filled one puts results where the
        // help rows were.
        app->session->search->search_query.clear();
        app->session->search->search_focus_request = false;
        click(row_below("Opções de pesquisa", i));
        EXPECT_EQ(app->session->search->search_query, expected[i]) << i;
        EXPECT_EQ(app->session->search->search_focus_request,
                  !app->session->search->search_query.empty())
            << i;
        // The help has to be on screen again before the next row is clicked, hence the draw after
        // clearing.
        app->session->search->search_query.clear();
        draw();
    }
    EXPECT_FALSE(searched()) << "the help searches nothing";
}

TEST_F(Search, SearchesAgainOnlyWhenTheQueryTheCaseOrTheVaultChanged) {
    open({{"a.md", "uma Etapa\n"}, {"b.md", "outra etapa\n"}});
    app->session->search->search_query = "   ";
    draw();
    EXPECT_FALSE(searched()) << "spaces only: the help";
    app->session->search->search_query = " etapa";
    draw();
    EXPECT_EQ(searched(), " etapa") << "searched as typed";
    // Holding this pointer keeps the first list alive, so a new list cannot take its address and
    // pass for the old one.
    const auto first = hits();
    ASSERT_EQ(first->size(), 2u);
    draw();
    EXPECT_EQ(hits(), first) << "nothing changed: the same list";
    app->session->search->search_query = " etapa ";
    draw();
    EXPECT_EQ(searched(), " etapa ") << "only the spaces changed";
    click({300 - 22, 23});
    EXPECT_TRUE(app->search_case_sensitive);
    // With the case respected, "uma Etapa" in a.md drops out and b.md alone remains.
    ASSERT_EQ(hits()->size(), 1u) << "\"etapa\" in its own case";
    // Query and case setting stay as they were, so the second hit can come only from noticing the
    // changed text.
    EXPECT_FALSE(app->vault->set_text("a.md", "uma etapa\n"));
    draw();
    EXPECT_EQ(hits()->size(), 2u) << "a note typed into";
    app->vault.reset();
    app->session->search->search_query = "outra";
    draw();
    // The earlier result stays in the cache; the new query "outra" does not replace it.
    EXPECT_EQ(searched(), " etapa ") << "no search without a vault";
}

TEST_F(Search, TheHeaderCountsAFileWithoutMatchesAsOne) {
    struct Case {
        std::vector<std::size_t> matches;
        std::string expected;
    };
    // The second case adds 3 + 1 + 2 = 6: the file with 0 matches counts as one result, and all
    // three files are counted.
    const Case cases[] = {
        {{}, "0 resultado(s) em 0 arquivo(s)"},
        {{3, 0, 2}, "6 resultado(s) em 3 arquivo(s)"},
    };
    for (const Case& c : cases) {
        search::Memo::Hits hits;
        for (std::size_t m : c.matches) {
            hits.push_back(std::make_shared<const search::Hit>(search::Hit{.matches = m}));
        }
        EXPECT_EQ(ui_panels::resumo_da_busca(hits), c.expected);
    }
}

TEST_F(Search, AFileRowOpensTheFileAndALineRowTheNoteAtItsBodyLine) {
    open({{"Plano.md", "---\ntags: [x]\netapa: 1\n---\nsem nada\numa etapa aqui\n"}});
    app->session->search->search_query = "etapa";
    draw();
    ASSERT_EQ(hits()->size(), 1u);
    // Built from the same hits as the panel's header, since its height decides where the rows
    // begin.
    const std::string header = ui_panels::resumo_da_busca(*hits());
    click(row_below(header, 0, 4));
    ASSERT_EQ(queued<app::acoes::Open>().size(), 1u);
    EXPECT_EQ(queued<app::acoes::Open>()[0].path, "Plano.md");
    EXPECT_FALSE(queued<app::acoes::Open>()[0].new_tab);
    // Line 2 lies in the front matter (lines 0 to 3), line 5 is the body's second.
    const std::vector<search::HitLine>& lines = (*hits())[0]->lines;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].index, 2u);
    // Row 0 is the file, rows 1 and 2 are its two matching lines. Both clicks stay queued in
    // order, as nothing runs the actions.
    click(row_below(header, 1, 4));
    click(row_below(header, 2, 4));
    const auto at = queued<app::acoes::OpenAtLine>();
    ASSERT_EQ(at.size(), 2u);
    EXPECT_EQ(at[0].line, 0u) << "inside the front matter";
    EXPECT_EQ(at[1].line, 1u);
}

TEST_F(Search, BodyLinesCountFromTheBody) {
    struct Case {
        const char* text;
        std::uint64_t line, expected;
    };
    const Case cases[] = {
        {"sem propriedades\nlinha\n", 1, 1},
        {"---\na: 1\nb: 2\nc: 3\n---\ncorpo\n", 3, 0},  // lines 0 to 4 are the front matter
        {"---\na: 1\nb: 2\nc: 3\n---\ncorpo\n", 5, 0},
        {"---\na: 1\nb: 2\nc: 3\n---\ncorpo\nmais\n", 6, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui_panels::linha_no_corpo(c.text, c.line), c.expected) << c.text << c.line;
    }
}

TEST_F(Search, TwoHundredFilesAreShownThenTheRefineParagraph) {
    std::vector<std::pair<std::string, std::string>> files;
    // 201 files, one more than the cut.
    for (int i = 0; i < 201; ++i) files.emplace_back(fmt::format("n{:03}.md", i), "etapa\n");
    open(files);
    app->session->search->search_query = "etapa";
    draw();
    // The search itself keeps every hit; the cut applies to the rows alone.
    ASSERT_EQ(hits()->size(), 201u);
    const auto& rows = app->session->panels->panel_cache.linhas->linhas;
    // Counted by kind, because the matching lines have rows of their own in the same list.
    EXPECT_EQ(
        std::ranges::count(rows, ui_panels::Cache::Linha::Arquivo, &ui_panels::Cache::Linha::tipo),
        200);
    EXPECT_EQ(rows.back().tipo, ui_panels::Cache::Linha::Fim);
}

}  // namespace
