// Floods for the terminal's benchmarks: files a program on the pseudo terminal writes out as fast
// as it can, and the back end started on one of them at a grid size of our choosing.
//
// The files are made once (deterministic contents) in the folder named by VELLUMARK_FLOOD_DIR,
// where they are kept so that a script can show the same bytes to another terminal, or else in a
// temporary folder removed at exit.
#pragma once

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "gui/widgets/terminal_screen.h"
#include "gui/widgets/terminal_view.h"
#include "temp_folder.h"

namespace bench_flood {

enum class Flood { MixedLines, ShortLines };

inline constexpr std::size_t MIXED_BYTES = 100u << 20;
inline constexpr int SHORT_LINES = 3'000'000;

inline std::string_view file_name(Flood flood) {
    return flood == Flood::MixedLines ? "mixed-100MB.txt" : "seq-3M.txt";
}

// Lines as builds, listings and logs print them: 0 to 150 columns of words, some coloured, some
// accented, now and then a wide character or an emoji, and blank lines.
inline std::string mixed_lines(std::size_t bytes) {
    static constexpr std::string_view WORDS[] = {
        "arquivo",  "nota",   "cofre",    "ação",
        "função",   "linha",  "terminal", "src/app.cpp:120:",
        "warning:", "OK",     "x",        "dados",
        "日本語",   "💡",      "résumé",   "configuração",
        "--",       "0x7f3a", "[ 42%]",   "build/vellumark"};
    static constexpr std::string_view COLOURS[] = {"31", "32", "33", "34", "1", "4", "7", "1;36"};
    std::mt19937 random(7);
    std::string text;
    text.reserve(bytes + 256);
    while (text.size() < bytes) {
        const auto columns = static_cast<std::size_t>(random() % 151);
        std::size_t used = 0;
        while (used < columns) {
            const std::string_view word = WORDS[random() % std::size(WORDS)];
            if (random() % 100 < 8) {
                text +=
                    fmt::format("\x1b[{}m{}\x1b[0m ", COLOURS[random() % std::size(COLOURS)], word);
            } else {
                text += word;
                text += ' ';
            }
            used += word.size() + 1;
        }
        text += '\n';
    }
    return text;
}

inline std::string short_lines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += fmt::format("{}\n", i);
    return text;
}

class Files {
public:
    Files() {
        if (const char* kept = std::getenv("VELLUMARK_FLOOD_DIR")) {
            folder_ = kept;
            std::filesystem::create_directories(folder_);
        } else {
            temporary_.emplace("terminal-flood");
            folder_ = temporary_->root();
        }
    }
    // Made on first use.
    std::filesystem::path path(Flood flood) {
        const std::filesystem::path path = folder_ / file_name(flood);
        if (!std::filesystem::exists(path)) {
            const std::string text =
                flood == Flood::MixedLines ? mixed_lines(MIXED_BYTES) : short_lines(SHORT_LINES);
            std::ofstream(path, std::ios::binary)
                .write(text.data(), static_cast<std::streamsize>(text.size()));
        }
        return path;
    }

private:
    std::optional<bench_vault::TempFolder> temporary_;
    std::filesystem::path folder_;
};

inline Files& files() {
    static Files shared;
    return shared;
}

// `cat` of a flood on the pseudo terminal, held back until `go`, so that the grid has its size
// before the first byte arrives.
struct Started {
    std::shared_ptr<gui::RepaintRequests> repaint = std::make_shared<gui::RepaintRequests>();
    gui::term::Sender sender = std::make_shared<platform::Channel<gui::term::Message>>();
    std::unique_ptr<gui::term::Backend> backend;
    std::uintmax_t bytes = 0;

    Started(Flood flood, gui::term::GridSize grid) {
        const std::filesystem::path file = files().path(flood);
        bytes = std::filesystem::file_size(file);
        auto started =
            gui::term::start({.start = 1,
                              .repaint = repaint,
                              .sender = sender,
                              .program = "/bin/sh",
                              .arguments = {"-c", "read go; exec cat \"$0\"", file.string()}});
        if (!started) throw std::runtime_error(started.error());
        backend = std::move(*started);
        constexpr gui::Vec2 CELL{10, 20};
        backend->resize(
            {CELL.x * static_cast<float>(grid.cols), CELL.y * static_cast<float>(grid.rows)}, CELL);
    }
    void go() { backend->write("\n"); }
    bool ended() {
        for (const auto& [start, event] : sender->take_all()) {
            if (std::holds_alternative<gui::term::events::Exited>(event)) return true;
        }
        return false;
    }
};

}  // namespace bench_flood
