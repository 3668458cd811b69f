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

// A picture of the app and the palette it was drawn in.
struct Shot {
    std::optional<gui::Image> picture;
    theme::Palette palette;

    // The pixels of `where` within `tolerance` of `colour` in every channel.
    int pixels_near(gui::Rect where, gui::Color colour, int tolerance) const {
        return count_pixels(*picture, where, [&](const std::uint8_t* px) {
            return channel_distance(px, colour) <= tolerance;
        });
    }
};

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
        window = open_window(size, fonts);
        if (!window) return false;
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

    // The picture asked at the frame `capture_at` of `paint`, which is given each frame's number
    // from 1, over the palette's `background`; every frame asks for the next, so that events
    // pushed to the window arrive, for at most 16 frames.
    std::optional<gui::Image> scripted_picture(
        gui::Color theme::Palette::*background, int capture_at,
        const std::function<void(gui::Context&, int frame)>& paint) {
        std::optional<gui::Image> picture;
        int frame = 0;
        const auto ui = [&](gui::Context& ctx) {
            app->aplicar_aparencia(ctx);
            ctx.layer_painter(gui::Order::Background)
                .rect_filled(ctx.screen(), {}, app->palette.*background);
            paint(ctx, ++frame);
            if (frame == capture_at) ctx.request_capture();
            for (auto& taken : ctx.input().events.of_kind<gui::event::Picture>()) {
                picture = taken.image;
            }
            ctx.request_repaint();
        };
        for (int i = 0; i < 16 && !picture; ++i) window->runner().frame(ui);
        return picture;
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
