// The canvas document on generated boards: reading the file's text, writing it back (what every
// changed frame does), an undo snapshot that finds nothing changed and one that copies, and the
// operations that add and delete a node.
#include <benchmark/benchmark.h>

#include <string>

#include "canvas.h"
#include "generated_canvas.h"

namespace {

void BM_CanvasParse(benchmark::State& state) {
    const std::string text = generated_canvas(state.range(0), state.range(1));
    for (auto _ : state) benchmark::DoNotOptimize(canvas::parse(text));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CanvasParse)->Args({1000, 1500})->Args({2000, 3000})->Unit(benchmark::kMillisecond);

void BM_CanvasSerialize(benchmark::State& state) {
    const canvas::Json doc = canvas::parse(generated_canvas(state.range(0), state.range(1))).doc;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = canvas::serialize(doc);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_CanvasSerialize)
    ->Args({1000, 1500})
    ->Args({2000, 3000})
    ->Unit(benchmark::kMillisecond);

// A drag start right after another operation: the newest snapshot equals the document.
void BM_CanvasSnapshotUnchanged(benchmark::State& state) {
    canvas::CanvasState canvas_state;
    canvas_state.read(generated_canvas(2000, 3000));
    canvas_state.snapshot();
    for (auto _ : state) canvas_state.snapshot();
}
BENCHMARK(BM_CanvasSnapshotUnchanged)->Unit(benchmark::kMillisecond);

// A drag start after the last drag moved a card: compared, then copied.
void BM_CanvasSnapshotChanged(benchmark::State& state) {
    canvas::CanvasState canvas_state;
    canvas_state.read(generated_canvas(2000, 3000));
    double x = 0;
    for (auto _ : state) {
        canvas_state.doc["nodes"][1000]["x"] = (x += 0.5);
        canvas_state.snapshot();
    }
}
BENCHMARK(BM_CanvasSnapshotChanged)->Unit(benchmark::kMillisecond);

void BM_CanvasAddAndDelete(benchmark::State& state) {
    canvas::CanvasState canvas_state;
    canvas_state.read(generated_canvas(2000, 3000));
    for (auto _ : state) {
        canvas_state.add_node("text", {0, 0}, "text", "", {260, 100});
        canvas_state.delete_selected();
    }
}
BENCHMARK(BM_CanvasAddAndDelete)->Unit(benchmark::kMillisecond);

}  // namespace
