// Pictures of a real window under X (Xvfb in CI). VELLUMARK_KEEP_CAPTURE names a folder to keep
// them in, as PNG files.
#pragma once

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "gui/backend/native_window.h"
#include "theme.h"
#include "window_input.h"

namespace ui_testing {

// An undecorated window of `size` kept below the others and seeing only the test's pointer, with
// the app's fonts if `fonts`; none, with the failure reported to the test, when it does not open.
inline std::unique_ptr<gui::NativeWindow> open_window(gui::Vec2 size, bool fonts) {
    auto opened = gui::NativeWindow::open(
        {.title = "Vellumark", .size = size, .decorated = false, .below_others = true});
    EXPECT_TRUE(opened) << opened.error();
    if (!opened) return nullptr;
    keep_only_the_tests_pointer();
    if (fonts) theme::install_fonts((*opened)->context());
    return std::move(*opened);
}

// The picture of the window once `paint` has drawn a few frames.
inline std::optional<gui::Image> capture(gui::NativeWindow& window,
                                         const std::function<void(gui::Context&)>& paint) {
    std::optional<gui::Image> picture;
    int frame = 0;
    auto ui = [&](gui::Context& ctx) {
        paint(ctx);
        if (++frame == 3) ctx.request_capture();
        for (auto& shot : ctx.input().events.of_kind<gui::event::Picture>()) picture = shot.image;
    };
    for (int i = 0; i < 12 && !picture; ++i) window.runner().frame(ui);
    return picture;
}

inline void keep(const gui::Image& picture, const char* name) {
    const char* folder = std::getenv("VELLUMARK_KEEP_CAPTURE");
    if (folder == nullptr) return;
    std::filesystem::create_directories(folder);
    gui::Image opaque = picture;
    for (std::size_t i = 3; i < opaque.rgba.size(); i += 4) opaque.rgba[i] = 255;
    const std::string path = (std::filesystem::path(folder) / name).string();
    stbi_write_png(path.c_str(), opaque.width, opaque.height, 4, opaque.rgba.data(),
                   opaque.width * 4);
}

inline int channel_distance(const std::uint8_t* pixel, gui::Color color) {
    return std::max(
        {std::abs(pixel[0] - color.r), std::abs(pixel[1] - color.g), std::abs(pixel[2] - color.b)});
}

// Pixels of the rectangle (in window pixels) that pass the test.
template <class Test>
int count_pixels(const gui::Image& image, gui::Rect area, Test&& test) {
    int count = 0;
    for (int y = std::max(0, int(area.min.y)); y < std::min(image.height, int(area.max.y)); ++y) {
        for (int x = std::max(0, int(area.min.x)); x < std::min(image.width, int(area.max.x));
             ++x) {
            count += test(image.pixel(x, y)) ? 1 : 0;
        }
    }
    return count;
}

}  // namespace ui_testing
