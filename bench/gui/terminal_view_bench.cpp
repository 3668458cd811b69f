// Cost of a frame of the terminal's view over a full 120 by 40 screen of coloured text: an idle
// frame (nothing changed since the last one), a frame after one line of output (the rows are
// built again), and a frame after a long history, which must cost the same as without one.
#include <benchmark/benchmark.h>

#include <string>

#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"
#include "gui/widgets/terminal_screen.h"
#include "gui/widgets/terminal_view.h"

namespace {

using namespace gui;
using namespace gui::term;

const Id AREA = Id::make("bench-area");
const Id VIEW = Id::make("bench-terminal");

class FedBackend final : public Backend {
public:
    FedBackend() : screen_({40, 120}) {}
    void write(std::string_view) override {}
    void resize(Vec2, Vec2) override {}
    std::string selected_text() const override { return screen_.selected_text(); }
    Screen* screen() override { return &screen_; }

private:
    Screen screen_;
};

// A line as a listing in colour writes it: a few coloured words and plain text to the end.
std::string coloured_line(int n) {
    std::string line = "\x1b[1;34mdrwxr-xr-x\x1b[0m \x1b[32m" + std::to_string(n) +
                       "\x1b[0m usuario grupo \x1b[33m4096\x1b[0m dez 27 14:00 ";
    while (line.size() < 160) line += "arquivo_" + std::to_string(n % 97) + ".md ";
    return line.substr(0, 150) + "\r\n";
}

struct Bench {
    FakeShell shell{{1400, 900}};
    RecordingTextures textures;
    Context context{textures};
    Runner runner{shell, context};
    FedBackend backend;
    ViewOptions options{.focused = true, .font = FontId{13, FontFamily::monospace()}};

    Bench() {
        for (std::size_t i = 0; i < options.palette.ansi.size(); ++i) {
            options.palette.ansi[i] = Color::rgb(static_cast<std::uint8_t>(15 * i), 120, 200);
        }
        options.palette.foreground = Color::rgb(220, 220, 220);
        options.palette.background = Color::rgb(25, 25, 30);
    }
    void feed(int lines, int from = 0) {
        for (int i = 0; i < lines; ++i) backend.screen()->feed(coloured_line(from + i));
    }
    void frame() {
        runner.frame([&](Context& ctx) {
            show_area(ctx, AREA, {.position = {0, 0}, .size = Vec2{1400, 900}}, [&](Ui& ui) {
                const Response r =
                    ui.allocate_rect({{10, 10}, {1390, 890}}, Sense::click_and_drag(), VIEW);
                view(ui, r, backend, options);
            });
        });
    }
};

void BM_TerminalIdleFrame(benchmark::State& state) {
    Bench b;
    b.feed(static_cast<int>(state.range(0)));
    b.frame();
    for (auto _ : state) b.frame();
}
BENCHMARK(BM_TerminalIdleFrame)->Arg(40)->Arg(5000);

void BM_TerminalFrameAfterOutput(benchmark::State& state) {
    Bench b;
    b.feed(static_cast<int>(state.range(0)));
    b.frame();
    int n = 0;
    for (auto _ : state) {
        b.feed(1, ++n);
        b.frame();
    }
}
BENCHMARK(BM_TerminalFrameAfterOutput)->Arg(40)->Arg(5000);

}  // namespace
