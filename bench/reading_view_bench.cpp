// The reading view of a generated 1 MB note in a reading tab, scrolled to its middle: a frame when
// nothing changed (the blocks kept, only those meeting the clip drawn), and the frame after one
// of its tasks is ticked (the body read again into blocks, the unchanged ones taking over what
// they had).
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app.h"
#include "frontmatter.h"
#include "gui/core/context.h"
#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"
#include "gui/widgets/scroll.h"
#include "reading.h"

namespace {

std::string note_of(std::size_t bytes) {
    const char* pieces[] = {
        "## Seção {}\n\nTexto com **negrito**, *itálico* e um [[Link {}]] no meio da frase.\n\n",
        "- item {} da lista\n- [ ] tarefa {} por fazer\n\n",
        "> Citação {} de uma linha só, com `código` {}.\n\n",
        "```py\nx = {}  # valor\nprint(x + {})\n```\n\n",
        "| a | b |\n|---|---|\n| {} | {} |\n\n",
    };
    std::string text = "---\ntags: [bench]\n---\n";
    for (int i = 0; text.size() < bytes; ++i) {
        text += fmt::format(fmt::runtime(pieces[i % 5]), i, i);
    }
    return text;
}

class Folder {
public:
    explicit Folder(std::size_t bytes) {
        std::random_device device;
        root_ = std::filesystem::temp_directory_path() /
                fmt::format("vellumark-bench-leitura-{}", device());
        std::filesystem::create_directories(root_ / "cofre");
        std::filesystem::create_directories(root_ / "prefs");
        setenv("APPDATA", (root_ / "prefs").c_str(), 1);
        std::ofstream(root_ / "cofre" / "Nota.md", std::ios::binary) << note_of(bytes);
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    std::filesystem::path vault() const { return root_ / "cofre"; }

private:
    std::filesystem::path root_;
};

struct Tab {
    explicit Tab(const Folder& folder) : app(context, {.vault = folder.vault()}) {
        app.splash.done = true;
        app.tabs = {app::Tab{.view = app::FileView{"Nota.md"}, .id = 3, .reading = true}};
        app.active = 0;
    }
    void frame() {
        runner.frame([this](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("nota"),
                           {.position = {0, 0}, .size = gui::Vec2{1024, 800}}, [&](gui::Ui& ui) {
                               app.ui_note(ui, {{0, 0}, {1024, 800}}, "Nota.md");
                           });
        });
    }
    // Scrolled to the middle of the body, once its heights are known.
    void to_the_middle() {
        frame();
        frame();
        const reading::Leitura& memo = app.leituras.lugares.begin()->second;
        float height = 0;
        for (const reading::BlocoLido& lido : memo.lidos) height += lido.altura;
        gui::set_scroll_offset(
            context,
            gui::Id::make("gui.scroll")
                .with(gui::Id::make("nota"))
                .with(gui::Id::make("scroll").with(3).with(std::string_view("Nota.md"))),
            {0, height / 2});
        for (int warm_up = 0; warm_up < 3; ++warm_up) frame();
    }
    gui::FakeShell shell{{1024, 800}};
    gui::RecordingTextures textures;
    gui::Context context{textures};
    gui::Runner runner{shell, context};
    app::App app;
};

void BM_UnchangedReadingFrameOf1MBNote(benchmark::State& state) {
    const Folder folder(1'000'000);
    Tab tab(folder);
    tab.to_the_middle();
    for (auto _ : state) tab.frame();
    state.counters["blocks"] = double(tab.app.leituras.lugares.begin()->second.blocos.size());
}
BENCHMARK(BM_UnchangedReadingFrameOf1MBNote)->Unit(benchmark::kMicrosecond);

void BM_ReadingFrameAfterATickOf1MBNote(benchmark::State& state) {
    const Folder folder(1'000'000);
    Tab tab(folder);
    tab.to_the_middle();
    // The first task's body line: a tick and the frame that draws it, as a click would give.
    const std::string_view body = frontmatter::split(*tab.app.vault->text("Nota.md")).body;
    const std::size_t line =
        static_cast<std::size_t>(std::ranges::count(body.substr(0, body.find("- [ ]")), '\n'));
    for (auto _ : state) {
        auto ticked = reading::toggle_task(*tab.app.vault->text("Nota.md"), line);
        benchmark::DoNotOptimize(tab.app.vault->set_text("Nota.md", std::move(*ticked)));
        tab.frame();
    }
}
BENCHMARK(BM_ReadingFrameAfterATickOf1MBNote)->Unit(benchmark::kMillisecond);

}  // namespace
