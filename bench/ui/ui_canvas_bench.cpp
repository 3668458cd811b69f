// The canvas view over generated boards in a 1920 × 1080 fake window: the unchanged frame of a
// fitted 1,000-card board (nothing read, compared, copied or written), and at 2,000 cards and
// 3,000 arrows a frame with everything in view, one mostly culled, a wheel zoom, the densest
// grid, a card being dragged (each frame writes the moved node back: serialising and the
// vault's `set_text` are measured apart, for the whole board and for one node), a background
// click that tests every drawn arrow, and the unchanged frame with a card selected and the note
// picker open over 350 notes.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <fstream>
#include <string>

#include "app_canvas_views.h"
#include "generated_canvas.h"
#include "gui/widgets/popup.h"
#include "one_file_vault.h"

namespace {

constexpr gui::Vec2 WINDOW{1920, 1080};
constexpr std::string_view PATH = "Quadro.canvas";

void write_notes(const std::filesystem::path& vault, std::size_t notes) {
    std::filesystem::create_directories(vault / "Notas");
    for (std::size_t i = 0; i < notes; ++i) {
        std::ofstream(vault / fmt::format("Notas/Nota {}.md", i)) << fmt::format(
            "---\ntags: [nota]\n---\n# Nota {}\n\nUm parágrafo curto da nota {}, "
            "com palavras suficientes para quebrar a linha no cartão.\n",
            i, i);
    }
}

struct Board : bench_vault::Headless {
    explicit Board(const std::filesystem::path& vault) : Headless(vault, WINDOW) {}
    app::CanvasBoard& board() { return app.session->canvas->boards[std::string(PATH)]; }
    canvas::CanvasState& state() { return board().state; }
    void frame() {
        Headless::frame("canvas", [this](gui::Ui& ui) {
            app.ui_canvas(ui, {{0, 0}, WINDOW}, PATH);
        });
    }
    void warm() {
        for (int i = 0; i < 3; ++i) frame();
    }
    // The frames the benchmarks time, apart from the warming ones for callgrind's
    // `--toggle-collect='*measured_frame*'`.
    [[gnu::noinline]] void measured_frame() { frame(); }
    gui::Vec2 screen(canvas::Point p) {
        return gui::Vec2{WINDOW.x / 2, WINDOW.y / 2} + canvas_view::to_vec(state().pan) +
               canvas_view::to_vec(p) * state().zoom;
    }
};

// A vault of the board and `notes` notes, the file cards naming the first hundred.
struct Vault {
    Vault(std::size_t cards, std::size_t arrows, std::size_t notes = 100)
        : folder("canvas", PATH, generated_canvas(cards, arrows)) {
        write_notes(folder.vault(), notes);
    }
    bench_vault::OneFile folder;
};

bool loaded(benchmark::State& state, Board& b) {
    if (b.app.vault && b.app.vault->doc(PATH)) return true;
    state.SkipWithError("the board was not loaded");
    return false;
}

void BM_UnchangedFrameOfAFitted1000CardBoard(benchmark::State& state) {
    const Vault v(1000, 1500);
    Board b(v.folder.vault());
    if (!loaded(state, b)) return;
    b.warm();
    for (auto _ : state) b.measured_frame();
    state.counters["zoom"] = b.state().zoom;
}
BENCHMARK(BM_UnchangedFrameOfAFitted1000CardBoard)->Unit(benchmark::kMicrosecond);

// The whole 2,000-card board in view, below the fit's least zoom.
void BM_FrameOf2000CardsAllInView(benchmark::State& state) {
    const Vault v(2000, 3000);
    Board b(v.folder.vault());
    if (!loaded(state, b)) return;
    b.warm();
    b.state().zoom = 0.09f;
    b.state().pan = {-5600 * 0.09f, -5200 * 0.09f};
    b.warm();
    for (auto _ : state) b.measured_frame();
}
BENCHMARK(BM_FrameOf2000CardsAllInView)->Unit(benchmark::kMillisecond);

void BM_FrameOf2000CardsMostlyCulled(benchmark::State& state) {
    const Vault v(2000, 3000);
    Board b(v.folder.vault());
    if (!loaded(state, b)) return;
    b.warm();
    b.state().zoom = 1;
    b.state().pan = {-3000, -2000};
    b.warm();
    for (auto _ : state) b.measured_frame();
}
BENCHMARK(BM_FrameOf2000CardsMostlyCulled)->Unit(benchmark::kMillisecond);

void BM_WheelZoomFrameOf2000Cards(benchmark::State& state) {
    const Vault v(2000, 3000);
    Board b(v.folder.vault());
    if (!loaded(state, b)) return;
    b.warm();
    b.shell.push(gui::event::PointerMoved{{900, 500}});
    b.warm();
    bool in = true;
    for (auto _ : state) {
        b.shell.push(gui::event::Zoom{in ? 1.1f : 1 / 1.1f});
        in = !in;
        b.measured_frame();
    }
}
BENCHMARK(BM_WheelZoomFrameOf2000Cards)->Unit(benchmark::kMillisecond);

// 20 × 0.401 points apart: the most dots a grid draws.
void BM_DensestGridFrameOf2000Cards(benchmark::State& state) {
    const Vault v(2000, 3000);
    Board b(v.folder.vault());
    if (!loaded(state, b)) return;
    b.warm();
    b.state().zoom = 0.401f;
    b.state().pan = {-2000, -1500};
    b.warm();
    for (auto _ : state) b.measured_frame();
}
BENCHMARK(BM_DensestGridFrameOf2000Cards)->Unit(benchmark::kMillisecond);

// A card moved by a point and back, frame after frame: each frame writes the whole board.
void BM_FrameWhileACardIsDragged(benchmark::State& state) {
    const Vault v(2000, 3000);
    Board b(v.folder.vault());
    if (!loaded(state, b)) return;
    b.warm();
    b.state().zoom = 0.09f;
    b.state().pan = {-5600 * 0.09f, -5200 * 0.09f};
    b.warm();
    const gui::Vec2 grab = b.screen({100, 60});  // inside the first card
    b.shell.push(gui::event::PointerMoved{grab});
    b.frame();
    b.shell.push(gui::event::PointerButton{grab, gui::PointerButton::Primary, true, {}});
    b.frame();
    b.shell.push(gui::event::PointerMoved{grab + gui::Vec2{20, 0}});
    b.frame();
    if (!b.app.vault->doc(PATH)->dirty) {
        state.SkipWithError("the drag did not start");
        return;
    }
    float dx = 1;
    for (auto _ : state) {
        b.shell.push(gui::event::PointerMoved{grab + gui::Vec2{20 + dx, 0}});
        dx = -dx;
        b.measured_frame();
    }
}
BENCHMARK(BM_FrameWhileACardIsDragged)->Unit(benchmark::kMillisecond);

void BM_SerialiseThe2000CardBoard(benchmark::State& state) {
    const canvas::Json doc = canvas::parse(generated_canvas(2000, 3000)).doc;
    for (auto _ : state) benchmark::DoNotOptimize(canvas::serialize(doc));
}
BENCHMARK(BM_SerialiseThe2000CardBoard)->Unit(benchmark::kMillisecond);

// The vault's side of a write-back: the text replaced and analysed again.
void BM_SetTextOfThe2000CardBoard(benchmark::State& state) {
    const Vault v(2000, 3000);
    Board b(v.folder.vault());
    if (!loaded(state, b)) return;
    const std::string text = canvas::serialize(canvas::parse(generated_canvas(2000, 3000)).doc);
    const std::string moved = text + " ";
    bool flip = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.app.vault->set_text(PATH, flip ? text : moved));
        flip = !flip;
    }
}
BENCHMARK(BM_SetTextOfThe2000CardBoard)->Unit(benchmark::kMillisecond);

// What a drag frame writes: the moved node alone, as it stands among the nodes.
void BM_SerialiseOneNodeOfThe2000CardBoard(benchmark::State& state) {
    const canvas::Json doc = canvas::parse(generated_canvas(2000, 3000)).doc;
    const canvas::Json& node = doc["nodes"][1000];
    for (auto _ : state) benchmark::DoNotOptimize(canvas::serialize_node(node));
}
BENCHMARK(BM_SerialiseOneNodeOfThe2000CardBoard)->Unit(benchmark::kMicrosecond);

// The vault's side of a drag frame's write-back: one node's bytes replaced in the middle of the
// text and the lines they touch analysed again.
void BM_SetTextOfOneNodeOfThe2000CardBoard(benchmark::State& state) {
    const Vault v(2000, 3000);
    Board b(v.folder.vault());
    if (!loaded(state, b)) return;
    canvas::Json doc = canvas::parse(generated_canvas(2000, 3000)).doc;
    const canvas::Written written = canvas::serialize_with_nodes(doc);
    if (b.app.vault->set_text(PATH, written.text)) {
        state.SkipWithError("the board was not taken");
        return;
    }
    const canvas::ByteSpan span = written.nodes[1000];
    canvas::Json& node = doc["nodes"][1000];
    std::string bytes[2];
    node["x"] = 100.5;
    bytes[0] = canvas::serialize_node(node);
    node["x"] = 101.5;
    bytes[1] = canvas::serialize_node(node);
    std::size_t size = span.size;
    bool flip = false;
    for (auto _ : state) {
        const std::string& now = bytes[flip ? 1 : 0];
        const vault::Splice splice{.stamp = b.app.vault->doc(PATH)->stamp,
                                   .start = span.start,
                                   .removed = size,
                                   .inserted = now};
        benchmark::DoNotOptimize(b.app.vault->set_text(PATH, splice));
        size = now.size();
        flip = !flip;
    }
}
BENCHMARK(BM_SetTextOfOneNodeOfThe2000CardBoard)->Unit(benchmark::kMicrosecond);

// A click on the board between cards, in every frame, with all 3,000 arrows in view.
void BM_FrameWithABackgroundClick(benchmark::State& state) {
    const Vault v(2000, 3000);
    Board b(v.folder.vault());
    if (!loaded(state, b)) return;
    b.warm();
    b.state().zoom = 0.09f;
    b.state().pan = {-5600 * 0.09f, -5200 * 0.09f};
    b.warm();
    // Between the columns of the grid, below a row.
    const gui::Vec2 gap =
        b.screen({GENERATED_CARD_STEP_X * 10 + 290, GENERATED_CARD_STEP_Y * 10 + 165});
    double time = 0;
    for (auto _ : state) {
        b.shell.set_time(time += 1);
        b.shell.push(gui::event::PointerMoved{gap});
        b.shell.push(gui::event::PointerButton{gap, gui::PointerButton::Primary, true, {}});
        b.shell.push(gui::event::PointerButton{gap, gui::PointerButton::Primary, false, {}});
        b.measured_frame();
    }
}
BENCHMARK(BM_FrameWithABackgroundClick)->Unit(benchmark::kMillisecond);

void BM_UnchangedFrameWithASelectionAndThePickerOpen(benchmark::State& state) {
    const Vault v(1000, 1500, 350);
    Board b(v.folder.vault());
    if (!loaded(state, b)) return;
    b.warm();
    b.state().selected = "n500";
    gui::open_popup(b.context, gui::Id::make("canvas-picker"));
    b.warm();
    if (!gui::is_popup_open(b.context, gui::Id::make("canvas-picker"))) {
        state.SkipWithError("the picker did not stay open");
        return;
    }
    for (auto _ : state) b.measured_frame();
}
BENCHMARK(BM_UnchangedFrameWithASelectionAndThePickerOpen)->Unit(benchmark::kMicrosecond);

}  // namespace
