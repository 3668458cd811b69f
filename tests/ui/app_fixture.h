// App built on a fake shell, for the tests of its operations: the preferences folder and the
// temporary folder point into the test's own folder, so nothing of the user's is read or
// written; the shell's clock is the application clock, so timers run without sleeping.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app.h"
#include "gui/core/context.h"
#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"
#include "temp_dir.h"
#include "terminal_fakes.h"

// Sets environment variables for the length of a test and puts back what was there.
class Environment {
public:
    explicit Environment(const TempDir& dir) : appdata_(save("APPDATA")), tmpdir_(save("TMPDIR")) {
        std::filesystem::create_directories(dir / "tmp");
        setenv("APPDATA", dir.path().c_str(), 1);
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    }
    ~Environment() {
        restore("APPDATA", appdata_);
        restore("TMPDIR", tmpdir_);
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    static std::optional<std::string> save(const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    std::optional<std::string> appdata_, tmpdir_;
};

class AppFixture : public ::testing::Test {
protected:
    // The preferences file, "config.json" with these settings.
    void write_config(const std::string& settings) {
        std::filesystem::create_directories(dir / "Vellumark");
        dir.write("Vellumark/config.json", "{\"settings\": " + settings + "}");
    }
    app::App& start(app::Partida partida = {}) {
        app = std::make_unique<app::App>(context, partida);
        app->ambiente_terminal = fake_terminal.ambiente();
        return *app;
    }
    // A window on the vault folder `cofre` (written with `put`), past its splash.
    app::App& start_in_vault() {
        std::filesystem::create_directories(vault_dir());
        app::App& a = start({.vault = vault_dir()});
        a.splash.done = true;
        return a;
    }
    std::filesystem::path vault_dir() const { return dir / "cofre"; }
    // Writes a file of the vault folder, making its folders.
    std::filesystem::path put(std::string_view rel, std::string_view bytes) const {
        const std::filesystem::path file = vault_dir() / rel;
        std::filesystem::create_directories(file.parent_path());
        dir.write((std::filesystem::path("cofre") / rel).string(), bytes);
        return file;
    }
    // Writes each of `files` with "texto", and makes each that ends in "/" an empty folder.
    void put_all(const std::vector<std::string>& files) const {
        for (const std::string& f : files) {
            if (f.ends_with('/')) {
                std::filesystem::create_directories(vault_dir() / f);
            } else {
                put(f, "texto");
            }
        }
    }
    std::string read(std::string_view rel) const { return TempDir::read_file(vault_dir() / rel); }
    bool on_disk(std::string_view rel) const {
        return std::filesystem::exists(std::filesystem::symlink_status(vault_dir() / rel));
    }

    // One frame of the application, with the input pushed since the last one.
    void frame() {
        runner.frame([this](gui::Context& ctx) { app->frame(ctx); });
    }
    void frame_at(double time) {
        shell.set_time(time);
        frame();
    }
    // The actions of the kind `A` queued so far, in order.
    template <class A>
    std::vector<A> queued() const {
        std::vector<A> found;
        for (const app::Action& a : app->actions) {
            if (const A* x = std::get_if<A>(&a)) found.push_back(*x);
        }
        return found;
    }
    // The commands queued so far, in order.
    std::vector<app::Cmd> commands() const {
        std::vector<app::Cmd> cmds;
        for (const auto& queued_command : queued<app::acoes::Command>()) {
            cmds.push_back(queued_command.cmd);
        }
        return cmds;
    }
    // Frames of `one_frame` until the window settles, as the user sees it: rows centre on what
    // they measured in the frame before, and a frame that moved something asks for the next.
    template <class F>
    void settled(F&& one_frame) {
        for (int frame = 0; frame < 4; ++frame) {
            one_frame();
            const std::optional<double> due = context.repaint_requests()->peek();
            if (!due || *due > shell.now()) break;
        }
    }
    // The height `draw` takes, laid out alone in a background area `width` wide and `room` high,
    // once it settled.
    float measured_height(gui::Id area, float width, float room,
                          const std::function<void(gui::Ui&)>& draw) {
        float height = 0;
        settled([&] {
            runner.frame([&](gui::Context& ctx) {
                gui::show_area(ctx, area,
                               {.order = gui::Order::Background,
                                .position = {0, 0},
                                .size = gui::Vec2{width, room}},
                               [&](gui::Ui& ui) {
                                   draw(ui);
                                   height = ui.min_rect().height();
                               });
            });
        });
        return height;
    }
    // The texts of the toasts shown so far, oldest first.
    std::vector<std::string> toasts() const {
        std::vector<std::string> texts;
        for (const app::Toast& toast : app->toasts) texts.push_back(toast.texto);
        return texts;
    }
    bool has_toast(std::string_view text) const {
        for (const app::Toast& toast : app->toasts) {
            if (toast.texto == text) return true;
        }
        return false;
    }

    TempDir dir;
    Environment environment{dir};
    gui::RecordingTextures textures;
    gui::FakeShell shell{{800, 600}};
    gui::Context context{textures};
    gui::Runner runner{shell, context};
    FakeTerminal fake_terminal;
    std::unique_ptr<app::App> app;
};

// The name the first window tests gave the fixture.
using AppTest = AppFixture;
