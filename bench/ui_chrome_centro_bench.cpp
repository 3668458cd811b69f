// The centre pane over a real vault folder: the idle frame of the pane (the new-tab page under
// its header) and a frame of the other-file view showing a 4 MiB text file read-only, warm and
// unchanged (the copy for the widget is not taken again, nothing is laid out again).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <fmt/format.h>

#include "app.h"
#include "gui/core/context.h"
#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"

namespace {

std::string text_of(std::size_t bytes) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i)
        text += fmt::format("linha {} de um registro em texto simples, sem marcação alguma\n", i);
    text.resize(bytes);
    return text;
}

// A vault folder holding "Registro.txt" just under the largest size loaded as text.
class Folder {
public:
    Folder() {
        std::random_device device;
        root_ = std::filesystem::temp_directory_path() /
                fmt::format("vellumark-bench-centro-{}", device());
        std::filesystem::create_directories(root_ / "cofre");
        std::filesystem::create_directories(root_ / "prefs");
        setenv("APPDATA", (root_ / "prefs").c_str(), 1);
        std::ofstream(root_ / "cofre" / "Registro.txt", std::ios::binary)
            << text_of(vault::MAX_DOC_BYTES - 1024);
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    std::filesystem::path vault() const { return root_ / "cofre"; }

private:
    std::filesystem::path root_;
};

struct Pane {
    Pane(const Folder& folder, app::View view) : app(context, {.vault = folder.vault()}) {
        app.splash.done = true;
        app.tabs = {app::Tab{.view = std::move(view), .id = 3}};
        app.active = 0;
    }
    void frame() {
        runner.frame([this](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("centro"),
                           {.position = {0, 0}, .size = gui::Vec2{1024, 800}}, [&](gui::Ui& ui) {
                               app.ui_center(ui, {{0, 0}, {1024, 800}});
                           });
        });
    }
    gui::FakeShell shell{{1024, 800}};
    gui::RecordingTextures textures;
    gui::Context context{textures};
    gui::Runner runner{shell, context};
    app::App app;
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
