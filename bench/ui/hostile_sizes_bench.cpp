// Whole frames of the window over hostile sizes, each a vault the program must keep responsive:
// a tag tree of 400,000 tags, 900,000 tabs restored from the workspace, a table of 300,000 rows
// and one of 200,000 columns (in the editor and in the reading view), 20,000 joined family emoji,
// 500,000 fence lines (and one block of 500,000 lines) in the reading view, and front matter of
// 2,000, 16,000 and 200,000 properties. Writing the vault's files is reported as "write_ms",
// opening the vault as "open_ms", the first frame (parsing, the first layout) as "first_ms", and
// the worst of the ten frames after it as "after_first_ms"; the timed frames are the steady ones
// after those, a fixed number of them so that each case is set up once. Frames are either idle or
// each with a turn of the wheel over the view (which brings new rows into it); each should cost
// what is in view rather than what exists.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app.h"
#include "one_file_vault.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

template <class F>
double timed(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Files written under a vault folder of the benchmark's own, the preferences beside it.
class HostileVault {
public:
    HostileVault(std::string_view label,
                 const std::vector<std::pair<std::string, std::string>>& files)
        : folder_(label) {
        write_ms_ = timed([&] {
            fs::create_directories(folder_ / "cofre");
            fs::create_directories(folder_ / "prefs");
            setenv("APPDATA", (folder_ / "prefs").c_str(), 1);
            for (const auto& [name, text] : files) {
                const fs::path file = folder_ / "cofre" / fs::path(name);
                fs::create_directories(file.parent_path());
                std::ofstream(file, std::ios::binary) << text;
            }
        });
    }
    fs::path vault() const { return folder_ / "cofre"; }
    double write_ms() const { return write_ms_; }

private:
    bench_vault::TempFolder folder_;
    double write_ms_ = 0;
};

enum class Mode { Live, Reading };
enum class Motion { Idle, Scrolling };

std::string tags_note(std::size_t first, std::size_t count) {
    std::string text;
    for (std::size_t i = first; i < first + count; ++i) {
        text += fmt::format("#g{}/t{} ", i % 64, i);
        if (i % 16 == 15) text += '\n';
    }
    return text;
}

std::string rows_table(std::size_t rows) {
    std::string text = "|a|b|\n|-|-|\n";
    for (std::size_t i = 0; i < rows; ++i) text += fmt::format("|{}|x|\n", i);
    return text;
}

std::string columns_table(std::size_t columns) {
    std::string header, separator, row;
    for (std::size_t i = 0; i < columns; ++i) {
        header += "|c";
        separator += "|-";
        row += "|x";
    }
    return header + "|\n" + separator + "|\n" + row + "|\n";
}

// One paragraph of them, joined without a space.
std::string family_emoji(std::size_t count) {
    const std::string family =
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F"
        "\x91\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6";  // man, woman, girl, boy
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += family;
    return text + '\n';
}

// Fence lines and nothing else: a run of empty code blocks.
std::string fence_lines(std::size_t lines) {
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) text += "```\n";
    return text;
}

// One block of many lines.
std::string long_fence(std::size_t lines) {
    std::string text = "```\n";
    for (std::size_t i = 0; i < lines; ++i) text += "x\n";
    return text + "```\n";
}

std::string properties(std::size_t count) {
    std::string text = "---\n";
    for (std::size_t i = 0; i < count; ++i) text += fmt::format("k{}: v{}\n", i, i);
    return text + "---\nCorpo.\n";
}

// The window over `vault`, `note` its active tab in `mode`, after `setup` and one first frame.
class Window {
public:
    Window(const HostileVault& vault, std::string note, Mode mode,
           const std::function<void(app::App&)>& setup = {}) {
        open_ms_ =
            timed([&] { headless_ = std::make_unique<bench_vault::Headless>(vault.vault()); });
        app::App& a = headless_->app;
        if (!note.empty()) {
            a.tabs = {app::Tab{
                .view = app::FileView{std::move(note)}, .id = 7, .reading = mode == Mode::Reading}};
            a.active = 0;
        }
        if (setup) setup(a);
        first_ms_ = timed([this] { headless_->app_frame(); });
    }
    // The worst of the `count` frames after the first: what settles over a few frames (a width
    // found in the second, a cache filled in the third) counts as much as the steady frame.
    void settle(Motion motion, gui::Vec2 at, int count) {
        for (int i = 0; i < count; ++i) {
            worst_ms_ = std::max(worst_ms_, timed([&] { frame(motion, at); }));
        }
    }
    // With `Motion::Scrolling` the wheel turns over `at` before the frame.
    void frame(Motion motion, gui::Vec2 at) {
        if (motion == Motion::Scrolling) {
            headless_->shell.push(gui::event::PointerMoved{at});
            headless_->shell.push(gui::event::Scroll{{0, 120}});
        }
        headless_->app_frame();
    }
    double open_ms() const { return open_ms_; }
    double first_ms() const { return first_ms_; }
    double worst_ms() const { return worst_ms_; }
    app::App& app() { return headless_->app; }

private:
    std::unique_ptr<bench_vault::Headless> headless_;
    double open_ms_ = 0;
    double first_ms_ = 0;
    double worst_ms_ = 0;
};

// The note's area, and the right panel's.
constexpr gui::Vec2 NOTE_AREA{500, 400};
constexpr gui::Vec2 RIGHT_PANEL{900, 400};

// The frames after the first: the worst of the ten that follow it ("after_first_ms"), then the
// steady frame, which the benchmark times.
void run(benchmark::State& state, const HostileVault& vault, Window& window,
         gui::Vec2 at = NOTE_AREA) {
    const auto motion = static_cast<Motion>(state.range(0));
    window.settle(motion, at, 10);
    for (auto _ : state) window.frame(motion, at);
    state.counters["write_ms"] = vault.write_ms();
    state.counters["open_ms"] = window.open_ms();
    state.counters["first_ms"] = window.first_ms();
    state.counters["after_first_ms"] = window.worst_ms();
}

void idle_and_scrolling(benchmark::internal::Benchmark* b) {
    b->ArgName("scrolling")->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);
}

void BM_TagTree(benchmark::State& state) {
    constexpr std::size_t tags = 400'000;
    std::vector<std::pair<std::string, std::string>> files{{"Nota.md", "Uma nota.\n"}};
    constexpr std::size_t PER_NOTE = 100'000;
    for (std::size_t first = 0; first < tags; first += PER_NOTE) {
        files.emplace_back(fmt::format("Etiquetas {}.md", first / PER_NOTE),
                           tags_note(first, std::min(PER_NOTE, tags - first)));
    }
    const HostileVault vault("hostile-tags", files);
    Window window(vault, "Nota.md", Mode::Live, [](app::App& a) {
        a.right_open = true;
        a.right_view = app::RightPanel::Tags;
    });
    run(state, vault, window, RIGHT_PANEL);
}
BENCHMARK(BM_TagTree)->Apply(idle_and_scrolling);

void BM_RestoredTabs(benchmark::State& state) {
    constexpr std::size_t count = 900'000;
    std::string tabs;
    for (std::size_t i = 0; i < count; ++i) tabs += i == 0 ? "\"a.md\"" : ",\"a.md\"";
    const HostileVault vault(
        "hostile-tabs",
        {{"a.md", "Uma nota.\n"},
         {".vellumark/workspace.json", fmt::format("{{\"tabs\": [{}], \"active\": 0}}", tabs)}});
    Window window(vault, "", Mode::Live);
    state.SetLabel(fmt::format("{} tabs", window.app().tabs.size()));
    run(state, vault, window);
}
BENCHMARK(BM_RestoredTabs)->Apply(idle_and_scrolling);

using Maker = std::string (*)(std::size_t);

void BM_NoteOfHostileSize(benchmark::State& state, Maker make, std::size_t size, Mode mode) {
    const HostileVault vault("hostile-note", {{"Nota.md", make(size)}});
    Window window(vault, "Nota.md", mode);
    run(state, vault, window);
}
BENCHMARK_CAPTURE(BM_NoteOfHostileSize, rows_300k_live, rows_table, 300'000, Mode::Live)
    ->Apply(idle_and_scrolling);
BENCHMARK_CAPTURE(BM_NoteOfHostileSize, rows_300k_reading, rows_table, 300'000, Mode::Reading)
    ->Apply(idle_and_scrolling);
BENCHMARK_CAPTURE(BM_NoteOfHostileSize, columns_200k_live, columns_table, 200'000, Mode::Live)
    ->Apply(idle_and_scrolling);
BENCHMARK_CAPTURE(BM_NoteOfHostileSize, columns_200k_reading, columns_table, 200'000, Mode::Reading)
    ->Apply(idle_and_scrolling);
BENCHMARK_CAPTURE(BM_NoteOfHostileSize, family_emoji_20k_live, family_emoji, 20'000, Mode::Live)
    ->Apply(idle_and_scrolling);
BENCHMARK_CAPTURE(BM_NoteOfHostileSize, family_emoji_20k_reading, family_emoji, 20'000,
                  Mode::Reading)
    ->Apply(idle_and_scrolling);
BENCHMARK_CAPTURE(BM_NoteOfHostileSize, fence_lines_500k_reading, fence_lines, 500'000,
                  Mode::Reading)
    ->Apply(idle_and_scrolling);
BENCHMARK_CAPTURE(BM_NoteOfHostileSize, fence_lines_500k_live, fence_lines, 500'000, Mode::Live)
    ->Apply(idle_and_scrolling);
BENCHMARK_CAPTURE(BM_NoteOfHostileSize, long_fence_500k_reading, long_fence, 500'000, Mode::Reading)
    ->Apply(idle_and_scrolling);
BENCHMARK_CAPTURE(BM_NoteOfHostileSize, properties_2k_live, properties, 2'000, Mode::Live)
    ->Apply(idle_and_scrolling);
BENCHMARK_CAPTURE(BM_NoteOfHostileSize, properties_16k_live, properties, 16'000, Mode::Live)
    ->Apply(idle_and_scrolling);
BENCHMARK_CAPTURE(BM_NoteOfHostileSize, properties_200k_live, properties, 200'000, Mode::Live)
    ->Apply(idle_and_scrolling);
BENCHMARK_CAPTURE(BM_NoteOfHostileSize, properties_200k_reading, properties, 200'000, Mode::Reading)
    ->Apply(idle_and_scrolling);

}  // namespace
