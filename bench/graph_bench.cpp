// The link graph's model: a step of the force simulation at the node limit, against the plain
// loops it must match, and the builds a session asks for on the generated 10,000-note vault:
// the first one with its warm-up, the rebuild after a keystroke in one note, a filter keystroke
// and a slider move.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "../tests/graph_reference.h"
#include "generated_vault.h"
#include "graph.h"
#include "vault.h"

namespace {

// 1,500 nodes spread as a first build spreads them, 5,000 random edges.
graph::GraphState limit_graph() {
    graph::GraphState g;
    std::mt19937 random(77);
    for (std::size_t i = 0; i < graph::MAX_NODES; ++i) {
        const float angle = static_cast<float>(i) * 2.399963f;
        const float radius = 30.0f * std::sqrt(static_cast<float>(i + 1));
        g.nodes.push_back(graph::Node{.id = std::to_string(i),
                                      .pos = {radius * std::cos(angle), radius * std::sin(angle)}});
    }
    std::uniform_int_distribution<std::size_t> pick(0, graph::MAX_NODES - 1);
    while (g.edges.size() < 5000) {
        const std::size_t s = pick(random);
        const std::size_t t = pick(random);
        if (s == t) continue;
        g.edges.push_back({s, t});
        ++g.nodes[s].link_count;
        ++g.nodes[t].link_count;
    }
    // A few steps in, so that the pairs collide as in a layout on its way to rest.
    g.alpha = 1;
    for (int i = 0; i < 20; ++i) g.step();
    return g;
}

void BM_StepAtTheNodeLimit(benchmark::State& state) {
    graph::GraphState g = limit_graph();
    for (auto _ : state) {
        g.alpha = 0.5f;
        g.step();
    }
    benchmark::DoNotOptimize(g.nodes.data());
}
BENCHMARK(BM_StepAtTheNodeLimit)->Unit(benchmark::kMillisecond);

void BM_StepPlainLoops(benchmark::State& state) {
    graph::GraphState g = limit_graph();
    for (auto _ : state) {
        g.alpha = 0.5f;
        graph_reference::step(g);
    }
    benchmark::DoNotOptimize(g.nodes.data());
}
BENCHMARK(BM_StepPlainLoops)->Unit(benchmark::kMillisecond);

vault::Vault& generated_vault() {
    static GeneratedVault files("graph");
    static vault::Vault vault = std::move(*vault::Vault::open(files.root()));
    return vault;
}

void BM_FirstBuildWithWarmUp(benchmark::State& state) {
    vault::Vault& vault = generated_vault();
    std::size_t nodes = 0;
    for (auto _ : state) {
        graph::GraphState g;
        g.refresh(vault, std::nullopt);
        nodes = g.nodes.size();
        benchmark::DoNotOptimize(g.nodes.data());
    }
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_FirstBuildWithWarmUp)->Unit(benchmark::kMillisecond);

graph::GraphState built_graph(vault::Vault& vault) {
    graph::GraphState g;
    g.refresh(vault, std::nullopt);
    return g;
}

// Each keystroke changes the vault's version, as typing does; only that note's links are
// resolved again. With 1, only existing files are shown: the 20,000 missing targets of the
// vault make no node, and must not make the memo forget what it resolved.
void BM_RebuildAfterAKeystrokeInOneNote(benchmark::State& state) {
    vault::Vault& vault = generated_vault();
    graph::GraphState g = built_graph(vault);
    g.options.existing_only = state.range(0) == 1;
    g.refresh(vault, std::nullopt);
    const std::string note = GeneratedVault::note_path(4321);
    std::string text(*vault.text(note));
    for (auto _ : state) {
        text += 'a';
        (void)vault.set_text(note, text);
        g.refresh(vault, std::nullopt);
    }
    benchmark::DoNotOptimize(g.nodes.data());
}
BENCHMARK(BM_RebuildAfterAKeystrokeInOneNote)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FilterKeystroke(benchmark::State& state) {
    vault::Vault& vault = generated_vault();
    graph::GraphState g = built_graph(vault);
    const std::string filters[] = {"reuni", "reuniã"};
    std::size_t round = 0;
    for (auto _ : state) {
        g.options.filter = filters[round++ % 2];
        g.refresh(vault, std::nullopt);
    }
    state.counters["nodes"] = static_cast<double>(g.nodes.size());
}
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond);

// A drag of the "Nós" slider changes an option each frame: nothing is built.
void BM_SliderMove(benchmark::State& state) {
    vault::Vault& vault = generated_vault();
    graph::GraphState g = built_graph(vault);
    float size = 1;
    for (auto _ : state) {
        size = size > 4 ? 1 : size + 0.01f;
        g.options.node_size = size;
        g.refresh(vault, std::nullopt);
    }
    benchmark::DoNotOptimize(g.nodes.data());
}
BENCHMARK(BM_SliderMove)->Unit(benchmark::kMicrosecond);

}  // namespace
