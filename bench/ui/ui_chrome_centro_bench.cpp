// The centre pane over a real vault folder: the idle frame of the pane (the new-tab page under
// its header) and a frame of the other-file view showing a 4 MiB text file read-only, warm and
// unchanged (the copy for the widget is not taken again, nothing is laid out again).
#include <benchmark/benchmark.h>

#include <string>

#include <fmt/format.h>

#include "one_file_vault.h"

namespace {

std::string text_of(std::size_t bytes) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i)
        text += fmt::format("linha {} de um registro em texto simples, sem marcação alguma\n", i);
    text.resize(bytes);
    return text;
}

// A vault folder holding "Registro.txt" just under the largest size loaded as text.
struct Folder : bench_vault::OneFile {
    Folder() : OneFile("centro", "Registro.txt", text_of(vault::MAX_DOC_BYTES - 1024)) {}
};

struct Pane : bench_vault::Headless {
    Pane(const Folder& folder, app::View view)
        : Headless(folder, app::Tab{.view = std::move(view), .id = 3}) {}
    void frame() {
        Headless::frame("centro", [this](gui::Ui& ui) {
            app.ui_center(ui, {{0, 0}, bench_vault::WINDOW});
        });
    }
};

void BM_IdleFrameOfTheNewTabPage(benchmark::State& state) {
    const Folder folder;
    Pane pane(folder, app::NewTabPage{});
    for (int warm_up = 0; warm_up < 3; ++warm_up) pane.frame();
    for (auto _ : state) pane.frame();
}
BENCHMARK(BM_IdleFrameOfTheNewTabPage)->Unit(benchmark::kMicrosecond);

void BM_UnchangedFrameOfA4MiBTextFile(benchmark::State& state) {
    const Folder folder;
    Pane pane(folder, app::FileView{"Registro.txt"});
    if (!pane.app.vault || !pane.app.vault->doc("Registro.txt")) {
        state.SkipWithError("the text file was not loaded");
        return;
    }
    for (int warm_up = 0; warm_up < 3; ++warm_up) pane.frame();
    for (auto _ : state) pane.frame();
}
BENCHMARK(BM_UnchangedFrameOfA4MiBTextFile)->Unit(benchmark::kMicrosecond);

}  // namespace
