// App built on a fake shell for a test, with the preferences folder and the temporary folder
// pointed into a folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app.h"
#include "gui/core/context.h"
#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"
#include "temp_dir.h"

// Points the preferences folder and the temporary folder into a test folder for the length of a
// test, so that nothing of the user's is read or written.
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

class AppTest : public ::testing::Test {
protected:
    void write_config(const std::string& settings) {
        std::filesystem::create_directories(dir / "Vellumark");
        dir.write("Vellumark/config.json", "{\"settings\": " + settings + "}");
    }
    app::App& start(app::Partida partida = {}) {
        app = std::make_unique<app::App>(context, partida);
        return *app;
    }
    // One frame of the application, with the input pushed since the last one.
    void frame() {
        runner.frame([this](gui::Context& ctx) { app->frame(ctx); });
    }
    void frame_at(double time) {
        shell.set_time(time);
        frame();
    }

    TempDir dir;
    Environment environment{dir};
    gui::RecordingTextures textures;
    gui::FakeShell shell{{800, 600}};
    gui::Context context{textures};
    gui::Runner runner{shell, context};
    std::unique_ptr<app::App> app;
};
