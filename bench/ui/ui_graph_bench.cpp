// The graph view at the node limit: 1,500 notes joined by about 5,000 links, drawn in a fake
// window. Frames of a warm layout with every label shown, with the three steps a frame may take
// and with one; a wheel frame, which lays the labels out at a new size; and a frame of a cooled
// layout, which only paints (it comes only when something else asks for a frame).
#include <benchmark/benchmark.h>

#include <random>
#include <set>
#include <string>

#include <fmt/format.h>

#include "app_link_graph.h"
#include "gui/core/input.h"
#include "one_file_vault.h"
#include "temp_folder.h"

namespace {

constexpr int NOTES = 1500;

std::string note_name(int i) {
    return fmt::format("Nota {:04}", i);
}

// 1,500 notes, each linking three others chosen at random and every third a fourth: 5,000
// edges.
class Folder {
public:
    Folder() : folder_("grafo") {
        std::filesystem::create_directories(folder_ / "cofre");
        std::filesystem::create_directories(folder_ / "prefs");
        setenv("APPDATA", (folder_ / "prefs").c_str(), 1);
        std::mt19937 random(1500);
        std::uniform_int_distribution<int> pick(0, NOTES - 1);
        for (int i = 0; i < NOTES; ++i) {
            std::string text = "# " + note_name(i) + "\n\n";
            std::set<int> linked;
            const std::size_t links = i % 3 == 0 ? 4 : 3;
            while (linked.size() < links) {
                const int other = pick(random);
                if (other != i) linked.insert(other);
            }
            for (const int other : linked) text += "Ver [[" + note_name(other) + "]].\n";
            std::ofstream(folder_ / "cofre" / (note_name(i) + ".md")) << text;
        }
    }
    std::filesystem::path vault() const { return folder_ / "cofre"; }

private:
    bench_vault::TempFolder folder_;
};

struct View : bench_vault::Headless {
    explicit View(const Folder& folder) : Headless(folder.vault()) {
        app.tabs = {app::Tab{.view = app::Graph{}, .id = 3}};
        app.active = 0;
        frame();
    }
    void frame() {
        Headless::frame("grafo", [this](gui::Ui& ui) {
            app.ui_graph(ui, {{0, 0}, bench_vault::WINDOW}, std::nullopt);
        });
    }
    // Labels shown at any zoom the fit gives.
    void show_every_label() {
        state().options.text_fade = -3;
        frame();
    }
    void advance(double seconds) { shell.set_time(shell.now() + seconds); }
    graph::GraphState& state() { return app.session->graph->state; }
    const graph::GraphState& state() const { return app.session->graph->state; }
};

const Folder& folder() {
    static const Folder shared;
    return shared;
}

void report(benchmark::State& state, const View& view) {
    state.counters["nodes"] = static_cast<double>(view.state().nodes.size());
    state.counters["edges"] = static_cast<double>(view.state().edges.size());
}

void warm_frames(benchmark::State& state, double seconds) {
    View view(folder());
    view.show_every_label();
    for (auto _ : state) {
        view.state().alpha = 0.5f;
        view.advance(seconds);
        view.frame();
    }
    report(state, view);
}

void BM_WarmFrameWithThreeSteps(benchmark::State& state) {
    warm_frames(state, 3.0 / 60);
}
BENCHMARK(BM_WarmFrameWithThreeSteps)->Unit(benchmark::kMillisecond);

void BM_WarmFrameWithOneStep(benchmark::State& state) {
    warm_frames(state, 1.0 / 60);
}
BENCHMARK(BM_WarmFrameWithOneStep)->Unit(benchmark::kMillisecond);

// Each frame's scroll of one point gives every label a size it has not had yet: between zoom
// 0.5625 and 2.25 the size follows the zoom.
void BM_WheelFrame(benchmark::State& state) {
    View view(folder());
    view.show_every_label();
    view.state().alpha = 0;
    view.state().zoom = 0.6f;
    view.shell.push(gui::event::PointerMoved{{400, 400}});
    view.frame();
    int round = 0;
    for (auto _ : state) {
        if (view.state().zoom > 2) view.state().zoom = 0.6f + 1e-4f * float(++round);
        view.shell.push(gui::event::Scroll{{0, 1}, {}});
        view.frame();
    }
    report(state, view);
    state.counters["zoom"] = view.state().zoom;
}
BENCHMARK(BM_WheelFrame)->Unit(benchmark::kMillisecond);

void BM_CooledFrame(benchmark::State& state) {
    View view(folder());
    view.state().alpha = 0;
    view.frame();
    for (auto _ : state) view.frame();
    report(state, view);
}
BENCHMARK(BM_CooledFrame)->Unit(benchmark::kMillisecond);

}  // namespace
