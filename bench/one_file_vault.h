// Fixtures of the benchmarks that run the app over a real folder: a vault of one file in a
// temporary folder of the benchmark's own, with the preferences beside it so that no run reads or
// writes the user's; long notes made of repeated pieces; and the app in a fake window showing one
// tab.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "app.h"
#include "gui/core/context.h"
#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"

namespace bench_vault {

// `head`, then `pieces` in turn until the text holds at least `bytes`; each piece is given its
// index twice, so that no two are alike.
inline std::string repeated(std::size_t bytes, std::initializer_list<const char*> pieces,
                            std::string head = {}) {
    std::string text = std::move(head);
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        text += fmt::format(fmt::runtime(pieces.begin()[i % pieces.size()]), i, i);
    }
    return text;
}

class OneFile {
public:
    OneFile(std::string_view label, std::string_view name, std::string_view text) {
        std::random_device device;
        root_ = std::filesystem::temp_directory_path() /
                fmt::format("vellumark-bench-{}-{}", label, device());
        std::filesystem::create_directories(root_ / "cofre");
        std::filesystem::create_directories(root_ / "prefs");
        setenv("APPDATA", (root_ / "prefs").c_str(), 1);
        std::ofstream(root_ / "cofre" / std::filesystem::path(name), std::ios::binary) << text;
    }
    ~OneFile() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    OneFile(const OneFile&) = delete;
    OneFile& operator=(const OneFile&) = delete;

    std::filesystem::path vault() const { return root_ / "cofre"; }

private:
    std::filesystem::path root_;
};

inline constexpr gui::Vec2 WINDOW{1024, 800};

// The app over the folder in a fake window, `tab` its only and active tab.
struct Headless {
    Headless(const OneFile& folder, app::Tab tab) : app(context, {.vault = folder.vault()}) {
        app.splash.done = true;
        app.tabs = {std::move(tab)};
        app.active = 0;
    }
    // One frame drawing `body` in an area named `area` over the whole window.
    void frame(std::string_view area, const std::function<void(gui::Ui&)>& body) {
        runner.frame([&](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make(area), {.position = {0, 0}, .size = WINDOW}, body);
        });
    }

    gui::FakeShell shell{WINDOW};
    gui::RecordingTextures textures;
    gui::Context context{textures};
    gui::Runner runner{shell, context};
    app::App app;
};

}  // namespace bench_vault
