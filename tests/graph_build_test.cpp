// The graph's nodes and edges as built from a vault: kinds of node, edges, counts, the local
// graph's neighbourhood, the orphans, the filter and the node limit.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "graph.h"
#include "graph_printing.h"
#include "vault_fixture.h"

namespace {

using graph::Built;
using graph::Edge;
using graph::NodeKind;
using graph::Options;

class GraphBuild : public VaultFixture {
protected:
    // Each call opens the vault and starts with an empty memo, so files put before it are seen and
    // nothing carries over from an earlier build. Without a centre the graph is the global one.
    Built build(const Options& options = {}, std::optional<std::string> centre = std::nullopt) {
        vault::Vault v = open();
        graph::Memo memo;
        return graph::build(v, centre, options, memo);
    }

    // The ids keep the order of the nodes, so the comparisons in these tests check the order as
    // well as the content.
    static std::vector<std::string> ids(const Built& built) {
        std::vector<std::string> out;
        for (const graph::Node& node : built.nodes) out.push_back(node.id);
        return out;
    }
    // Edges by the ids of their ends, "a.md>b.md".
    static std::vector<std::string> edges(const Built& built) {
        std::vector<std::string> out;
        for (const Edge& edge : built.edges) {
            // An edge holds indices into the node list, which are turned into ids here so that
            // expectations stay readable.
            out.push_back(built.nodes[edge.source].id + ">" + built.nodes[edge.target].id);
        }
        return out;
    }
};

using Ids = std::vector<std::string>;

TEST_F(GraphBuild, NoNotesOrACentreThatIsNoNoteGiveNoNodes) {
    // This build runs before any file exists; the ones below find two notes and an image.
    EXPECT_TRUE(build().nodes.empty());
    put("a.md", "[[b]]");
    put("b.md", "");
    put("imagem.png", "png");
    // The centre must be the exact path of a note: a missing file, an image and a path differing
    // only in case all give an empty graph, with no fallback to the global one.
    for (const char* centre : {"c.md", "imagem.png", "", "A.md"}) {
        SCOPED_TRACE(centre);
        EXPECT_TRUE(build({}, centre).nodes.empty());
    }
    EXPECT_EQ(ids(build({}, "a.md")), (Ids{"a.md", "b.md"}));
}

TEST_F(GraphBuild, NotesComeFirstInPathOrderThenOtherNodesAsFirstMet) {
    put("b.md", "[[zeta]] [[alfa]] ![[foto.png]] #ideia");
    put("a.md", "[[alfa]] [[b]] #casa #arquivo");
    put("Z.md", "");
    put("foto.png", "png");
    Options options;
    options.tags = true;
    options.attachments = true;
    const Built built = build(options);
    // Paths sort by bytes, so "Z.md" precedes "a.md". Then a.md adds its missing link and its
    // tags, sorted although #casa was written first, and b.md adds only what a.md had not, so
    // ?alfa is not repeated.
    EXPECT_EQ(ids(built), (Ids{"Z.md", "a.md", "b.md", "?alfa", "#arquivo", "#casa", "?zeta",
                               "foto.png", "#ideia"}));
    // Edges are grouped by source note, links as written and then tags. b.md reaches ?zeta before
    // ?alfa, although ?alfa has the lower index.
    EXPECT_EQ(edges(built), (Ids{"a.md>?alfa", "a.md>b.md", "a.md>#arquivo", "a.md>#casa",
                                 "b.md>?zeta", "b.md>?alfa", "b.md>foto.png", "b.md>#ideia"}));
    const std::pair<std::string, NodeKind> kinds[] = {
        {"b", NodeKind::Note},
        {"alfa", NodeKind::Unresolved},
        {"#casa", NodeKind::Tag},
        {"foto.png", NodeKind::Attachment},
    };
    for (const auto& [label, kind] : kinds) {
        // Labels differ from ids: a note loses its extension and a missing target its "?", while a
        // tag keeps its "#".
        const auto node = std::ranges::find(built.nodes, label, &graph::Node::label);
        // This has to be an ASSERT, as the next line dereferences the iterator.
        ASSERT_NE(node, built.nodes.end()) << label;
        EXPECT_EQ(node->kind, kind) << label;
    }
}

TEST_F(GraphBuild, MissingTargetsDifferingInCaseMeetInOneNodeLabelledAsFirstMet) {
    put("b.md", "[[PLANO Novo]]");
    put("a.md", "[[Plano novo]] e [[plano NOVO]]");
    const Built built = build();
    EXPECT_EQ(ids(built), (Ids{"a.md", "b.md", "?plano novo"}));
    // Notes are read in path order, so the first spelling in a.md gives the label even though b.md
    // was written to disk first. The id is in lower case, which is how the three spellings meet.
    EXPECT_EQ(built.nodes[2].label, "Plano novo");
    EXPECT_EQ(built.nodes[2].kind, NodeKind::Unresolved);
    EXPECT_EQ(edges(built), (Ids{"a.md>?plano novo", "b.md>?plano novo"}));
    // The two links in a.md make one edge and the link in b.md makes the other.
    EXPECT_EQ(built.nodes[2].link_count, 2u);
}

TEST_F(GraphBuild, AMissingTargetSpeltLikeANotesPathIsThatNote) {
    // "?falta.md" is the id a missing "Falta.md" gets, and also the path of a note here.
    put("?falta.md", "");
    put("a.md", "[[Falta.md]]");
    const Built built = build();
    // There are two nodes and not three: the link lands on the note that already owns the id,
    // which keeps its kind and label.
    EXPECT_EQ(ids(built), (Ids{"?falta.md", "a.md"}));
    EXPECT_EQ(built.nodes[0].kind, NodeKind::Note);
    EXPECT_EQ(built.nodes[0].label, "?falta");
    EXPECT_EQ(edges(built), (Ids{"a.md>?falta.md"}));
}

TEST_F(GraphBuild, SelfLinksAndRepeatedLinksAddNoEdgeAndLinksBothWaysAddTwo) {
    // Of these, [[a]] points at its own note, [[]] names nothing, and the three links to b, one in
    // Markdown form, count once. In b.md, [[#Título]] is a heading of the same note and so a self
    // link.
    put("a.md", "[[a]] [[b]] [[b]] [b](b.md) [[]]");
    put("b.md", "[[a]] [[#Título]]");
    const Built built = build();
    EXPECT_EQ(edges(built), (Ids{"a.md>b.md", "b.md>a.md"}));
    for (const graph::Node& node : built.nodes) {
        // Each note is one end of both edges, hence 2 links, but has only the other note as
        // neighbour, hence degree 1.
        EXPECT_EQ(node.link_count, 2u) << node.id;
        EXPECT_EQ(node.degree, 1u) << node.id;
    }
}

TEST_F(GraphBuild, CountsEdgesAtBothEndsAndNeighboursOnce) {
    put("a.md", "[[b]] [[c]]");
    put("b.md", "[[a]]");
    put("c.md", "");
    const Built built = build();
    // The edges are a>b, a>c and b>a. Note a is an end of all three with two neighbours; b is an
    // end of two, both shared with a; c has one.
    const std::pair<std::uint64_t, std::uint64_t> counts[] = {{3, 2}, {2, 1}, {1, 1}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(built.nodes[i].link_count, counts[i].first) << built.nodes[i].id;
        EXPECT_EQ(built.nodes[i].degree, counts[i].second) << built.nodes[i].id;
    }
}

TEST_F(GraphBuild, TheKindsOfNodeFollowTheirOptions) {
    put("a.md", "[[nada]] ![[foto.png]] [[b]] #ideia");
    put("b.md", "#ideia");
    put("foto.png", "png");
    struct Case {
        bool tags, attachments, existing_only;
        Ids ids;
    };
    const Case cases[] = {
        {false, false, false, {"a.md", "b.md", "?nada"}},
        {true, false, false, {"a.md", "b.md", "?nada", "#ideia"}},
        {false, true, false, {"a.md", "b.md", "?nada", "foto.png"}},
        {false, false, true, {"a.md", "b.md"}},
        {true, true, true, {"a.md", "b.md", "foto.png", "#ideia"}},  // tags stay
    };
    for (const Case& c : cases) {
        Options options;
        options.tags = c.tags;
        options.attachments = c.attachments;
        options.existing_only = c.existing_only;
        // The three flags are printed side by side, so a failure marked 110 is the case with tags
        // and attachments on.
        EXPECT_EQ(ids(build(options)), c.ids) << c.tags << c.attachments << c.existing_only;
    }
}

TEST_F(GraphBuild, OrphansLeaveTheGlobalGraphOnlyWhenAskedAndNeverTheLocalOne) {
    put("a.md", "[[b]]");
    put("b.md", "");
    put("só.md", "");
    Options options;
    EXPECT_EQ(ids(build(options)), (Ids{"a.md", "b.md", "só.md"}));
    options.orphans = false;
    EXPECT_EQ(ids(build(options)), (Ids{"a.md", "b.md"}));
    // The centre has no links and orphans are off, yet the local graph still shows it.
    EXPECT_EQ(ids(build(options, "só.md")), (Ids{"só.md"}));
}

TEST_F(GraphBuild, DepthWidensTheLocalGraphByLinksInEitherDirection) {
    // e → a → b → c → d, with b the centre; f stands apart.
    put("a.md", "[[b]]");
    put("b.md", "[[c]]");
    put("c.md", "[[d]]");
    put("d.md", "");
    put("e.md", "[[a]]");
    put("f.md", "");
    // Depth 2 adds d, which c links to, and e, which links to a: a step may go against the
    // direction of a link. f is never reached.
    const std::pair<unsigned, Ids> cases[] = {
        {0, {"a.md", "b.md", "c.md"}},  // taken as 1
        {1, {"a.md", "b.md", "c.md"}},
        {2, {"a.md", "b.md", "c.md", "d.md", "e.md"}},
        {5, {"a.md", "b.md", "c.md", "d.md", "e.md"}},
        {4'000'000'000u, {"a.md", "b.md", "c.md", "d.md", "e.md"}},  // nothing more to reach
    };
    for (const auto& [depth, expected] : cases) {
        Options options;
        options.depth = depth;
        EXPECT_EQ(ids(build(options, "b.md")), expected) << depth;
    }
    Options options;
    options.depth = 1;
    // An edge needs both ends selected, so e>a and c>d are absent at depth 1.
    EXPECT_EQ(edges(build(options, "b.md")), (Ids{"a.md>b.md", "b.md>c.md"}));
}

TEST_F(GraphBuild, TheFilterKeepsIdsContainingItInAnyCase) {
    put("Projetos/plano.md", "[[projetos/rascunho]] ![[PROJETOS/capa.png]] #projetos/ano");
    put("projetos/lista.md", "");
    put("Outros/nota.md", "[[Projetos/plano]] #outros");
    put("PROJETOS/capa.png", "png");
    Options options;
    options.tags = true;
    options.attachments = true;
    // The filter is trimmed and compared without case against the id, so a folder name, a "?" or a
    // "#" can match. A filter of blanks alone keeps everything.
    const std::pair<std::string, Ids> cases[] = {
        {"projetos/",
         {"Projetos/plano.md", "projetos/lista.md", "?projetos/rascunho", "PROJETOS/capa.png",
          "#projetos/ano"}},
        {"  PROJETOS/lista \t", {"projetos/lista.md"}},
        {"   ",
         {"Outros/nota.md", "Projetos/plano.md", "projetos/lista.md", "#outros",
          "?projetos/rascunho", "PROJETOS/capa.png", "#projetos/ano"}},
        {"#", {"#outros", "#projetos/ano"}},
        {"nada disso", {}},
    };
    for (const auto& [filter, expected] : cases) {
        options.filter = filter;
        EXPECT_EQ(ids(build(options)), expected) << '"' << filter << '"';
    }
    options.filter = "projetos/";
    // The link from Outros/nota.md to Projetos/plano.md is gone because its source was filtered
    // out.
    EXPECT_EQ(edges(build(options)),
              (Ids{"Projetos/plano.md>?projetos/rascunho", "Projetos/plano.md>PROJETOS/capa.png",
                   "Projetos/plano.md>#projetos/ano"}));
}

TEST_F(GraphBuild, AnUnloadedNoteIsANodeWithoutLinks) {
    put("a.md", "[[grande]]");
    // The six bytes of the link push the file over the size limit. Its text is not read, so the
    // link back to a.md never appears, while a.md can still point at it.
    put("grande.md", "[[a]] " + std::string(vault::MAX_DOC_BYTES, 'x'));
    const Built built = build();
    EXPECT_EQ(ids(built), (Ids{"a.md", "grande.md"}));
    EXPECT_EQ(edges(built), (Ids{"a.md>grande.md"}));
}

// One note linking `missing` targets that name no file: a graph of that many nodes plus the
// notes, all selected.
std::string links_to_missing(std::size_t missing) {
    std::string text;
    // The padding to four digits matters to the filter "falta 15" used below: number 15 is written
    // "falta 0015" and does not match.
    for (std::size_t i = 0; i < missing; ++i) text += fmt::format("[[falta {:04}]]\n", i);
    return text;
}

TEST_F(GraphBuild, KeepsTheFirst1500NodesByIndexAndSaysItLeftSomeOut) {
    put("a.md", links_to_missing(1597));
    put("b.md", "[[c]]");
    put("c.md", "[[falta 1596]]");
    const Built built = build();  // 1,600 nodes
    // Three notes and 1,597 missing targets make 1,600 nodes. The notes take indices 0 to 2, so
    // target k sits at k + 3 and the last one kept, at index 1499, is 1496.
    ASSERT_EQ(built.nodes.size(), graph::MAX_NODES);
    EXPECT_TRUE(built.truncated);
    EXPECT_EQ(ids(built)[2], "c.md");
    EXPECT_EQ(ids(built).back(), "?falta 1496");
    // The edges to nodes left out went with them.
    EXPECT_EQ(built.edges.size(), 1497u + 1u);
    EXPECT_EQ(edges(built).back(), "b.md>c.md");
    // Only b>c counts for c.md. Its link to target 1596 was cut, so the counts describe the graph
    // that is shown.
    EXPECT_EQ(built.nodes[2].link_count, 1u);

    Options options;
    options.filter = "falta 15";  // the filter reaches what the limit left out
    const Built filtered = build(options);
    // Targets 1500 to 1596 match, which is 97. The filter runs before the limit, so the result is
    // not marked as truncated.
    EXPECT_EQ(filtered.nodes.size(), 97u);
    EXPECT_FALSE(filtered.truncated);
}

TEST_F(GraphBuild, ExactlyTheLimitIsNotTruncated) {
    // The note itself takes one place, so one target fewer than the limit fills it exactly.
    put("a.md", links_to_missing(graph::MAX_NODES - 1));
    const Built built = build();
    EXPECT_EQ(built.nodes.size(), graph::MAX_NODES);
    EXPECT_FALSE(built.truncated);
}

}  // namespace
