// The app in a real window under X (Xvfb in CI) for pictures of its views: a temporary folder
// with the test's own environment and the vault "cofre" in it, an undecorated window kept below
// the others, and the app in capture mode with the splash done, in the palette asked for.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app.h"
#include "app_fixture.h"
#include "capture.h"
#include "demo.h"
#include "gui/backend/native_window.h"
#include "theme.h"

namespace ui_testing {

class AppWindow {
public:
    AppWindow() { std::filesystem::create_directories(dir / "cofre"); }

    // A file of the vault, its folders made first.
    void write(std::string_view path, std::string_view text) const {
        const std::filesystem::path file = dir / "cofre" / std::filesystem::path(path);
        std::filesystem::create_directories(file.parent_path());
        dir.write("cofre/" + std::string(path), text);
    }
    void write_sample() const {
        for (const demo::Arquivo& arquivo : demo::arquivos())
            write(arquivo.caminho, arquivo.conteudo);
    }

    // The window and the app over the vault as written so far; false, with the failure
    // reported to the test, when no window opens.
    bool open(gui::Vec2 size, bool dark, bool fonts = false) {
        auto opened = gui::NativeWindow::open(
            {.title = "Vellumark", .size = size, .decorated = false, .below_others = true});
        EXPECT_TRUE(opened) << opened.error();
        if (!opened) return false;
        window = std::move(*opened);
        if (fonts) theme::install_fonts(window->context());
        app = std::make_unique<app::App>(window->context(), app::Partida{.vault = dir / "cofre"});
        app->splash.done = true;
        app->modo_captura = true;
        app->config.settings.dark = dark;
        return true;
    }

    // `file` in the only tab, which is active.
    void show(std::string_view file, bool reading = false) const {
        app->tabs = {
            app::Tab{.view = app::FileView{std::string(file)}, .id = 3, .reading = reading}};
        app->active = 0;
    }

    // The picture once `body` has drawn a few frames in the area `area` over `rect` (the whole
    // window without one), on the palette's `background`; `before` runs first in every frame.
    std::optional<gui::Image> picture(std::string_view area, std::optional<gui::Rect> rect,
                                      gui::Color theme::Palette::*background,
                                      const std::function<void(gui::Ui&)>& body,
                                      const std::function<void(gui::Context&)>& before = {}) {
        return capture(*window, [&](gui::Context& ctx) {
            if (before) before(ctx);
            app->aplicar_aparencia(ctx);
            ctx.layer_painter(gui::Order::Background)
                .rect_filled(ctx.screen(), {}, app->palette.*background);
            const gui::Rect where = rect.value_or(ctx.screen());
            gui::show_area(ctx, gui::Id::make(area), {.position = where.min, .size = where.size()},
                           body);
        });
    }

    // The note view of `file` filling the window.
    std::optional<gui::Image> note_picture(std::string_view file,
                                           const std::function<void(gui::Context&)>& before = {}) {
        return picture(
            "nota", std::nullopt, &theme::Palette::bg,
            [&](gui::Ui& ui) { app->ui_note(ui, ui.ctx().screen(), file); }, before);
    }

    TempDir dir;
    Environment environment{dir};
    std::unique_ptr<gui::NativeWindow> window;
    std::unique_ptr<app::App> app;
};

}  // namespace ui_testing
