// The graph state's refresh: when it builds, where nodes go, how warm the layout gets, and that
// what it keeps between builds gives what a rebuild from nothing gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "graph.h"
#include "graph_printing.h"
#include "vault_fixture.h"

namespace {

using graph::GraphState;
using graph::Vec2;

// `alpha` after `steps` steps from 1 towards 0.
float cooled(int steps) {
    float alpha = 1;
    // The expression has the same form and float type as the step's own, with a target of 0,
    // because the tests compare `alpha` for exact equality.
    for (int i = 0; i < steps; ++i) alpha += (0 - alpha) * 0.022762775f;
    return alpha;
}

class GraphRefresh : public VaultFixture {
protected:
    // The vault has six notes and one missing target, which a.md and e.md spell differently but
    // share. "sem links.md" is the only orphan, so switching orphans off removes exactly one node.
    GraphRefresh() {
        put("a.md", "[[b]] [[c]] [[falta]] #ideia");
        put("b.md", "[[a]] #ideia #casa");
        put("c.md", "[[d]]");
        put("d.md", "");
        put("e.md", "[[a]] [[Falta]]");
        put("sem links.md", "");
        // The member initialiser opened the vault before this body ran, when the files did not
        // exist yet, so it is opened again here.
        v = open();
    }

    // The state after a refresh, beside what a rebuild that keeps nothing from earlier builds
    // makes of the same state.
    void expect_as_full_rebuild(GraphState& state, const std::optional<std::string>& centre) {
        // The copy is taken before either refresh, so both start from the same layout, options and
        // drag.
        GraphState full = state;
        full.memo = {};
        // Only the version is altered. The centre and options in the key stay as they were, so
        // both states see the same change of inputs and must react alike in warmth and placement.
        if (full.key) full.key->version = UINT64_MAX;  // a version the vault never had: builds
        state.refresh(v, centre);
        full.refresh(v, centre);
        EXPECT_EQ(state.nodes, full.nodes);
        EXPECT_EQ(state.edges, full.edges);
        EXPECT_EQ(state.alpha, full.alpha);
        EXPECT_EQ(state.alpha_target, full.alpha_target);
        EXPECT_EQ(state.truncated, full.truncated);
        EXPECT_EQ(state.drag, full.drag);
        EXPECT_EQ(state.key, full.key);
    }

    // A state built and left to move for a while, so that positions, velocities and `alpha`
    // are those of a layout in motion.
    GraphState moving(const std::optional<std::string>& centre = std::nullopt) {
        GraphState state;
        state.options.tags = true;
        state.refresh(v, centre);
        for (int i = 0; i < 7; ++i) state.step();
        // The first build asked for a fit. Clearing the request lets a test see whether a later
        // refresh makes one.
        state.fit_pending = false;
        return state;
    }

    vault::Vault v = vault::Vault::open(dir.path()).value();
};

TEST_F(GraphRefresh, TheFirstBuildWarmsUpAndAsksForAFit) {
    GraphState state;
    EXPECT_FALSE(state.key);
    EXPECT_EQ(state.zoom, 0);
    // Pan and drag get values first, so that the checks below show the build resetting them.
    state.pan = {3, 4};
    state.drag = 2;
    state.refresh(v, std::nullopt);
    // Tags are off by default, leaving the six notes and the one missing target.
    EXPECT_EQ(state.nodes.size(), 7u);
    EXPECT_EQ(state.alpha, cooled(graph::WARM_UP));
    EXPECT_EQ(state.alpha_target, 0);
    EXPECT_TRUE(state.fit_pending);
    EXPECT_EQ(state.pan, Vec2{});
    EXPECT_EQ(state.drag, std::nullopt);
    ASSERT_TRUE(state.key);
    EXPECT_EQ(state.key->version, v.version());
    EXPECT_EQ(state.key->centre, std::nullopt);
    EXPECT_EQ(state.key->options, graph::Options{});
}

TEST_F(GraphRefresh, From300NodesTheWarmUpIsShorter) {
    // The two sizes lie on either side of the threshold, which itself counts as large.
    for (const std::size_t nodes : {graph::LARGE_GRAPH - 1, graph::LARGE_GRAPH}) {
        std::string links;
        // The note is a node too, so the loop writes one link fewer than the nodes wanted.
        for (std::size_t i = 0; i + 1 < nodes; ++i) links += fmt::format("[[falta {}]] ", i);
        TempDir other;
        other.write("muitos.md", links);
        const vault::Vault big = vault::Vault::open(other.path()).value();
        GraphState state;
        state.refresh(big, std::nullopt);
        ASSERT_EQ(state.nodes.size(), nodes);
        EXPECT_EQ(state.alpha,
                  cooled(nodes < graph::LARGE_GRAPH ? graph::WARM_UP : graph::LARGE_WARM_UP));
    }
}

TEST_F(GraphRefresh, UnchangedInputsChangeNothing) {
    GraphState state = moving();
    const GraphState before = state;
    // Version, centre and options all match the key, so this refresh must leave even the moving
    // layout alone.
    state.refresh(v, std::nullopt);
    EXPECT_EQ(state.nodes, before.nodes);
    EXPECT_EQ(state.alpha, before.alpha);
    EXPECT_FALSE(state.fit_pending);
}

TEST_F(GraphRefresh, ANewCentreReseedsAndWarmsUpWhileTheSameCentreKeepsTheLayout) {
    GraphState state = moving();
    state.pan = {40, -12};
    state.zoom = 0.5f;
    state.refresh(v, "a.md");
    GraphState fresh;
    fresh.options.tags = true;
    fresh.refresh(v, "a.md");
    // Equality with a state that never had a layout shows that no position was carried over from
    // the global graph.
    EXPECT_EQ(state.nodes, fresh.nodes);
    EXPECT_EQ(state.alpha, fresh.alpha);
    EXPECT_TRUE(state.fit_pending);
    EXPECT_EQ(state.pan, Vec2{});

    // Another tab on the same note: nothing is built, moved or fitted.
    state.fit_pending = false;
    // A step after the build moves the nodes and cools `alpha`, so a needless rebuild or warm-up
    // would show in the comparison.
    state.step();
    const GraphState before = state;
    state.refresh(v, "a.md");
    EXPECT_EQ(state.nodes, before.nodes);
    EXPECT_EQ(state.alpha, before.alpha);
    EXPECT_FALSE(state.fit_pending);

    // Back to the global graph: a change of centre too.
    state.refresh(v, std::nullopt);
    EXPECT_TRUE(state.fit_pending);
    EXPECT_EQ(state.alpha, cooled(graph::WARM_UP));
}

TEST_F(GraphRefresh, AnOptionChangeKeepsPositionsStopsNodesAndReheats) {
    GraphState state = moving();
    // The change heats the layout up to 0.3 only if it is cooler, so it has to start below that
    // for the effect to be seen.
    ASSERT_LT(state.alpha, 0.3f);
    const GraphState before = state;
    state.drag = 1;
    state.options.orphans = false;
    state.refresh(v, std::nullopt);
    ASSERT_EQ(state.nodes.size(), before.nodes.size() - 1);  // "sem links" left
    for (const graph::Node& node : state.nodes) {
        // Nodes are matched by id because indices shift once the orphan has left.
        const auto old = std::ranges::find(before.nodes, node.id, &graph::Node::id);
        ASSERT_NE(old, before.nodes.end());
        EXPECT_EQ(node.pos, old->pos) << node.id;
        EXPECT_EQ(node.vel, Vec2{}) << node.id;
    }
    EXPECT_EQ(state.alpha, 0.3f);
    EXPECT_EQ(state.drag, std::nullopt);
    EXPECT_FALSE(state.fit_pending);

    // A warmer layout keeps its temperature.
    state.alpha = 0.8f;
    state.options.orphans = true;
    state.refresh(v, std::nullopt);
    EXPECT_EQ(state.alpha, 0.8f);
}

TEST_F(GraphRefresh, AnEditReheatsAndPlacesOnlyTheNewNodes) {
    GraphState state = moving();
    const GraphState before = state;
    // set_text gives an error on failure, so false here means the edit was taken.
    ASSERT_FALSE(v.set_text("d.md", "[[novo alvo]]"));
    state.refresh(v, std::nullopt);
    ASSERT_EQ(state.nodes.size(), before.nodes.size() + 1);
    // Comparing by index works because the new target is first met in d.md, after the other nodes
    // have been added, and so comes last.
    for (std::size_t i = 0; i + 1 < state.nodes.size(); ++i) {
        EXPECT_EQ(state.nodes[i].pos, before.nodes[i].pos) << state.nodes[i].id;
    }
    EXPECT_EQ(state.nodes.back().id, "?novo alvo");
    // A new node gets a place of its own and is not left at the origin.
    EXPECT_NE(state.nodes.back().pos, Vec2{});
    EXPECT_EQ(state.alpha, 0.3f);
}

TEST_F(GraphRefresh, WhatBuildsKeepGivesWhatARebuildFromNothingGives) {
    // One state runs through all the blocks, each starting from what the last one left, so what is
    // kept between builds has to survive a mixed series of changes.
    GraphState state = moving();
    {
        SCOPED_TRACE("filter keystrokes");
        // The filter narrows and is then cleared, so nodes that were dropped have to come back.
        for (const char* filter : {"a", "a.", ""}) {
            state.options.filter = filter;
            expect_as_full_rebuild(state, std::nullopt);
        }
    }
    {
        SCOPED_TRACE("a slider of how the graph is drawn, and one of its forces");
        for (int i = 0; i < 3; ++i) state.step();
        // A drag is set so that both paths must also agree on whether it survives the refresh.
        state.drag = 0;
        state.options.node_size = 1.7f;
        expect_as_full_rebuild(state, std::nullopt);
        state.options.repel = 4;
        expect_as_full_rebuild(state, std::nullopt);
    }
    {
        SCOPED_TRACE("a keystroke in one note, one that adds a link, one that removes them");
        // The first edit leaves the links as they were, the second ties in the orphan, and the
        // third empties a.md, taking its links and its tag away.
        const std::pair<const char*, const char*> edits[] = {
            {"c.md", "[[d]] texto"}, {"c.md", "[[d]] [[sem links]]"}, {"a.md", ""}};
        for (const auto& [path, text] : edits) {
            // Stepping between edits gives the nodes new positions and velocities, so stale ones
            // kept from an earlier build would differ.
            state.step();
            ASSERT_FALSE(v.set_text(path, text));
            expect_as_full_rebuild(state, std::nullopt);
        }
    }
    {
        SCOPED_TRACE("kinds of node");
        state.options.tags = false;
        expect_as_full_rebuild(state, std::nullopt);
        state.options.existing_only = true;
        expect_as_full_rebuild(state, std::nullopt);
    }
    {
        SCOPED_TRACE("a file added on disk");
        put("f.md", "[[e]]");
        // The file was written straight to disk, so the vault learns of it only by scanning again.
        ASSERT_TRUE(v.rescan());
        expect_as_full_rebuild(state, std::nullopt);
    }
}

TEST_F(GraphRefresh, ADepthChangeInALocalGraphGivesWhatARebuildGives) {
    GraphState state = moving("c.md");
    // The depth grows and then shrinks, so nodes are both added to the neighbourhood and taken out
    // of it.
    for (unsigned depth : {2u, 3u, 1u}) {
        state.options.depth = depth;
        expect_as_full_rebuild(state, "c.md");
    }
    EXPECT_EQ(state.nodes.size(), 3u);  // back to c.md with a.md and d.md
}

}  // namespace
