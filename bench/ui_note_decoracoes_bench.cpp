// The body editor's decorations over a 4 MB note's last layout, its middle in view: the line
// decorations met by the clip, the grids and the emoji of the visible lines, in a frame where
// nothing changed.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app.h"
#include "gui/core/context.h"
#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"
#include "gui/widgets/text_edit.h"

namespace {

// Cycles through five Markdown pieces, giving the same number to both placeholders of a piece.
// Pieces are added whole, so the text ends on a complete block and passes `bytes` by less than one
// piece; 0 gives an empty text.
std::string note_of(std::size_t bytes) {
    const char* pieces[] = {
        "## Seção {}\n\nTexto com **negrito**, `código` e um emoji 🎉 no meio da frase {}.\n\n",
        "- item {} da lista\n\t- recuado {}\n- [ ] tarefa por fazer\n- [x] feita\n\n",
        "> [!tip] Dica {}\n> corpo da dica {}\n\n> citação\n\n---\n\n",
        "```ps1\nGet-Date {}\nGet-ChildItem {}\n```\n\n",
        "| a | b |\n|---|---|\n| {} 😀 | {} |\n\n",
    };
    std::string text;
    for (int i = 0; text.size() < bytes; ++i) {
        // The format is picked at run time, hence `fmt::runtime`: a wrong piece throws here
        // instead of failing to compile, so a literal brace in a piece must be doubled.
        text += fmt::format(fmt::runtime(pieces[i % 5]), i, i);
    }
    return text;
}

// A temporary vault with one note, deleted with the object; it has to outlive the App that opens
// it.
class Folder {
public:
    explicit Folder(std::size_t bytes) {
        std::random_device device;
        root_ = std::filesystem::temp_directory_path() /
                fmt::format("vellumark-bench-enfeites-{}", device());
        std::filesystem::create_directories(root_ / "cofre");
        std::filesystem::create_directories(root_ / "prefs");
        // Process-wide, so it has to be set before the App is built.
        setenv("APPDATA", (root_ / "prefs").c_str(), 1);
        // The unnamed stream closes at the end of this statement, so the whole note is on disk
        // before a vault opens the folder.
        std::ofstream(root_ / "cofre" / "Nota.md", std::ios::binary) << note_of(bytes);
    }
    ~Folder() {
        // The overload taking an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    std::filesystem::path vault() const { return root_ / "cofre"; }

private:
    std::filesystem::path root_;
};

// Shared by the warm-up, the layout and the decorations, which must agree on where lines wrap.
constexpr float WIDTH = 700;

void BM_DecorationsOfAnUnchangedFrameOf4MBNote(benchmark::State& state) {
    const Folder folder(4'000'000);
    gui::FakeShell shell{{1024, 800}};
    gui::RecordingTextures textures;
    gui::Context context{textures};
    gui::Runner runner{shell, context};
    app::App app(context, {.vault = folder.vault()});
    app.splash.done = true;
    app.tabs = {app::Tab{.view = app::FileView{"Nota.md"}, .id = 3}};
    app.active = 0;
    const auto body = [&](gui::Context& ctx) {
        gui::show_area(
            ctx, gui::Id::make("nota"), {.position = {0, 0}, .size = gui::Vec2{1024, 800}},
            [&](gui::Ui& ui) {
                app.ui_body_editor(ui, "Nota.md", WIDTH, false, 3, {{0, 0}, {1024, 800}}, 0);
            });
    };
    // These frames run the real editor, which loads the note into the buffer read just below.
    for (int warm_up = 0; warm_up < 3; ++warm_up) runner.frame(body);
    // The body's last layout, placed so that its middle fills the screen.
    gui::TextEditOutput out;
    out.galley = app.corpo_layout.layout(context, app.editor.buffer(), WIDTH);
    // A galley 100,000 high starts at y = -50,000, which puts its middle at the top edge of the
    // screen.
    out.galley_pos = {0, -gui::text_size(*out.galley).y / 2};
    const gui::Id id = gui::Id::make("corpo");
    for (auto _ : state) {
        // The editor itself is not drawn here; the time covers the decorations plus an otherwise
        // empty frame and area.
        runner.frame([&](gui::Context& ctx) {
            gui::show_area(
                ctx, gui::Id::make("enfeites"), {.position = {0, 0}, .size = gui::Vec2{1024, 800}},
                [&](gui::Ui& ui) {
                    gui::Underlay fundo = ui.painter().underlay();
                    benchmark::DoNotOptimize(app.decora_corpo(ui, fundo, out, id, WIDTH));
                });
        });
    }
    state.counters["lines"] = double(app.corpo_layout.decos().size());
}
BENCHMARK(BM_DecorationsOfAnUnchangedFrameOf4MBNote)->Unit(benchmark::kMicrosecond);

}  // namespace
