// The window's one link graph: fresh when the app is made, and again in another vault and in the
// stand-alone window, whatever the old one had built, set or opened.
#include <gtest/gtest.h>

#include <optional>

#include "app_fixture.h"
#include "app_link_graph.h"
#include "graph.h"

namespace {

void expect_fresh(const graph::GraphState& g) {
    EXPECT_FALSE(g.key);
    EXPECT_TRUE(g.nodes.empty());
    EXPECT_TRUE(g.edges.empty());
    EXPECT_EQ(g.options, graph::Options{});
    EXPECT_EQ(g.alpha, 0);
    EXPECT_EQ(g.zoom, 0);
    EXPECT_FALSE(g.panel_open);
}

// Built, warmed, zoomed and set as a user leaves it.
void use(graph::GraphState& g, const vault::Vault& vault) {
    g.options.tags = true;
    g.options.filter = "a.";
    g.refresh(vault, std::nullopt);
    g.zoom = 2;
    g.panel_open = true;
}

TEST_F(AppTest, TheGraphStartsAfreshWithEachVaultAndInTheStandAloneWindow) {
    put("a.md", "[[b]] #ideia");
    put("b.md", "");
    app::App& a = start_in_vault();
    expect_fresh(a.session->graph->state);

    use(a.session->graph->state, *a.vault);
    ASSERT_EQ(a.session->graph->state.nodes.size(), 1u);
    std::filesystem::create_directories(dir / "outro");
    dir.write("outro/c.md", "");
    ASSERT_FALSE(a.tentar_abrir_cofre(dir / "outro"));
    expect_fresh(a.session->graph->state);

    use(a.session->graph->state, *a.vault);
    dir.write("solta.md", "# Solta\n");
    ASSERT_FALSE(a.abrir_avulso(dir / "solta.md"));
    expect_fresh(a.session->graph->state);
}

}  // namespace
