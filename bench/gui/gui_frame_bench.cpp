// Cost of a toolkit frame without a window: registering and painting many widgets, a repaint
// request from worker threads, and the colour conversion the renderer runs over every vertex.
// Frames report how many allocations each made ("allocs/frame"), counted in every `new` of the
// program and every allocation of the draw lists.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "gui/backend/gl_renderer.h"
#include "gui/core/context.h"
#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"
#include "gui/widgets/widgets.h"

namespace {

std::atomic<std::uint64_t> allocations{0};

void* counted_malloc(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}

void* imgui_alloc(std::size_t size, void*) {
    return counted_malloc(size);
}
void imgui_free(void* p, void*) {
    std::free(p);
}
// Before any draw list exists.
const bool imgui_counted = (ImGui::SetAllocatorFunctions(imgui_alloc, imgui_free), true);

}  // namespace

void* operator new(std::size_t size) {
    if (void* p = counted_malloc(size)) return p;
    throw std::bad_alloc();
}
// The compiler sees `free` meet a pointer from `operator new` and warns, not knowing that this
// file's own `operator new` is what took it from `malloc`.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

using namespace gui;

// Allocations made from its making to `report`, per iteration.
class AllocationCount {
public:
    AllocationCount() : start_(allocations.load()) {}
    void report(benchmark::State& state) const {
        state.counters["allocs/frame"] =
            double(allocations.load() - start_) / double(state.iterations());
    }

private:
    std::uint64_t start_;
};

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
    for (int warm_up = 0; warm_up < 3; ++warm_up) {
        runner.frame([&](Context& ctx) { widgets(ctx, count); });
    }
    const AllocationCount counted;
    for (auto _ : state) {
        shell.push(event::PointerMoved{{x, 100}});
        x = x > 700 ? 0 : x + 3;
        runner.frame([&](Context& ctx) { widgets(ctx, count); });
    }
    counted.report(state);
    state.counters["widgets/s"] =
        benchmark::Counter(double(count) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameOfWidgets)->Arg(100)->Arg(2000);

void BM_IdleFrame(benchmark::State& state) {
    FakeShell shell;
    RecordingTextures textures;
    Context context(textures);
    Runner runner(shell, context);
    for (int warm_up = 0; warm_up < 3; ++warm_up) runner.frame([](Context&) {});
    const AllocationCount counted;
    for (auto _ : state) runner.frame([](Context&) {});
    counted.report(state);
}
BENCHMARK(BM_IdleFrame);

// The same widgets frame after frame, nothing changing: labels, buttons and a check box, drawn
// by functions that capture what they show, as a program's are.
struct SteadyPage {
    std::vector<std::string> labels;
    bool checked = true;
    int clicks = 0;
};

void steady_widgets(Context& ctx, SteadyPage& page, const Id& id) {
    const std::array<std::string_view, 5> actions = {"Abrir", "Salvar", "Restaurar o padrão",
                                                     "Fechar", "Ok"};
    const std::string_view hidden = "Mostrar arquivos ocultos na lista";
    show_area(ctx, id, {.position = {0, 0}, .size = Vec2{800, 600}}, [&](Ui& ui) {
        for (const std::string& text : page.labels) label(ui, text);
        ui.horizontal([&](Ui& row) {
            for (std::string_view name : actions) {
                if (button(row, name).clicked) ++page.clicks;
            }
        });
        checkbox(ui, page.checked, hidden);
    });
}

void BM_SteadyFrameOfWidgets(benchmark::State& state) {
    FakeShell shell;
    RecordingTextures textures;
    Context context(textures);
    Runner runner(shell, context);
    SteadyPage page;
    for (int i = 0; i < 20; ++i) page.labels.push_back(i % 2 ? "Sincronização da pasta" : "Notas");
    const Id id = Id::make("steady");
    const auto ui = [&](Context& ctx) { steady_widgets(ctx, page, id); };
    for (int warm_up = 0; warm_up < 3; ++warm_up) runner.frame(ui);
    const AllocationCount counted;
    for (auto _ : state) runner.frame(ui);
    counted.report(state);
}
BENCHMARK(BM_SteadyFrameOfWidgets);

// A repaint asked for by worker threads, waking a shell that, like the real one, lets only
// the first of a burst of wake-ups through until its loop has seen it.
void BM_RepaintRequestFromThreads(benchmark::State& state) {
    static RepaintRequests requests;
    static std::atomic<bool> wake_pending{false};
    if (state.thread_index() == 0) {
        requests.set_waker([] { (void)wake_pending.exchange(true); });
    }
    for (auto _ : state) requests.at(1.0);
    if (state.thread_index() == 0) {
        requests.set_waker(nullptr);
        (void)requests.take();
    }
    state.counters["requests/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RepaintRequestFromThreads)->Threads(1)->Threads(4)->UseRealTime();

// The whole path of a request that wakes: each one is taken before the next, as when the
// loop has seen every earlier request, so none is answered by a pending one.
void BM_RepaintRequestThatWakes(benchmark::State& state) {
    RepaintRequests requests;
    std::atomic<int> wakes{0};
    requests.set_waker([&] { wakes.fetch_add(1, std::memory_order_relaxed); });
    for (auto _ : state) {
        requests.at(1.0);
        benchmark::DoNotOptimize(requests.take());
    }
    requests.set_waker(nullptr);
    state.counters["wakes/s"] =
        benchmark::Counter(double(wakes.load()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RepaintRequestThatWakes);

void BM_PremultipliedToStraight(benchmark::State& state) {
    DrawShared shared;
    DrawList list(shared);
    list.reset({{0, 0}, {1600, 1200}});
    Painter p(&list.list(), {{0, 0}, {1600, 1200}});
    for (int i = 0; i < 5000; ++i) {
        p.rect_filled(Rect::from_size({float(i % 100) * 16, float(i / 100) * 16}, {14, 14}),
                      Rounding::same(4), Color::from_straight(200, 100, 50, 160));
    }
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
