// Cost of a toolkit frame without a window: registering and painting many widgets, and the
// colour conversion the renderer runs over every vertex.
#include <benchmark/benchmark.h>

#include "gui/context.h"
#include "gui/fake_shell.h"
#include "gui/gl_renderer.h"
#include "gui/runner.h"

namespace {

using namespace gui;

void widgets(Context& ctx, int count) {
    Painter p = ctx.painter();
    for (int i = 0; i < count; ++i) {
        const Rect r = Rect::from_size({float(i % 40) * 20, float(i / 40) * 12}, {18, 10});
        const Response response = ctx.interact(r, Id::make("row", i), Sense::clickable());
        p.rect_filled(r, Rounding::same(3),
                      response.hovered ? Color::rgb(200, 200, 200) : Color::rgb(240, 240, 240));
    }
}

void BM_FrameOfWidgets(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    FakeShell shell({1600, 1200});
    RecordingTextures textures;
    Context context(textures);
    Runner runner(shell, context);
    float x = 0;
    for (auto _ : state) {
        shell.push(event::PointerMoved{{x, 100}});
        x = x > 700 ? 0 : x + 3;
        runner.frame([&](Context& ctx) { widgets(ctx, count); });
    }
    state.counters["widgets/s"] =
        benchmark::Counter(double(count) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameOfWidgets)->Arg(100)->Arg(2000);

// The body draws nothing, which leaves the fixed cost of a frame, a baseline for the figures with
// widgets.
void BM_IdleFrame(benchmark::State& state) {
    FakeShell shell;
    RecordingTextures textures;
    Context context(textures);
    Runner runner(shell, context);
    for (auto _ : state) runner.frame([](Context&) {});
}
BENCHMARK(BM_IdleFrame);

// The rectangles are painted once, before timing, so the loop measures the conversion alone. They
// form 100 columns by 50 lines and end at (1598, 798), inside the clip.
void BM_PremultipliedToStraight(benchmark::State& state) {
    DrawShared shared;
    DrawList list(shared);
    list.reset({{0, 0}, {1600, 1200}});
    Painter p(&list.list(), {{0, 0}, {1600, 1200}});
    for (int i = 0; i < 5000; ++i) {
        p.rect_filled(Rect::from_size({float(i % 100) * 16, float(i / 100) * 16}, {14, 14}),
                      Rounding::same(4), Color::from_straight(200, 100, 50, 160));
    }
    // Read after the painting, when the list holds the vertices that each pass goes over.
    const auto vertices = list.list().VtxBuffer.Size;
    for (auto _ : state) {
        premultiplied_to_straight(list.list());
        benchmark::DoNotOptimize(list.list().VtxBuffer.Data);
    }
    state.counters["vertices/s"] =
        benchmark::Counter(double(vertices) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PremultipliedToStraight);

}  // namespace
