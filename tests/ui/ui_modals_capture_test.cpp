// The picker over its backdrop in a real window under X (Xvfb in CI): the quick switcher with
// folders as details and the move-to-folder picker, in the dark and the light palette, checked
// at a few pixels. VELLUMARK_KEEP_CAPTURE names a folder to keep the four pictures in
// ("alternador-escuro.png", "alternador-claro.png", "mover-escuro.png", "mover-claro.png").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture.h"
#include "ui_modals.h"

namespace {

using gui::Color;
using gui::Rect;
using ui_testing::channel_distance;
using ui_testing::count_pixels;

constexpr gui::Vec2 window_size{900, 640};
constexpr float title_bar_height = 40;

const char* const long_name =
    "Projetos/Relatório trimestral de acompanhamento das metas do projeto de reforma da sede "
    "com anexos e atas de todas as reuniões.md";

vault::EntryMap sample_table() {
    vault::EntryMap entries;
    for (const char* folder : {"Anexos", "Diário", "Projetos", "Projetos/Velhos", "Viagens 🌍"}) {
        entries.emplace(folder, vault::Entry{.is_dir = true});
    }
    for (const char* file :
         {"Inicio.md", "Projetos/Plano.md", "Diário/2024-03-05.md", "Anexos/foto da obra.png",
          "Viagens 🌍/Lisboa ✈️.md", long_name}) {
        entries.emplace(file, vault::Entry{});
    }
    return entries;
}

// The window as the picker covers it: a title bar and a panel, the backdrop, the picker.
void paint(gui::Context& ctx, const theme::Palette& p, const ui_modals::Modo& modo,
           std::span<const ui_modals::Pick> rows, std::size_t& selected) {
    const Rect screen = ctx.screen();
    const gui::Painter below = ctx.layer_painter(gui::Order::Background);
    below.rect_filled(screen, {}, p.bg);
    below.rect_filled({screen.min, {screen.max.x, title_bar_height}}, {}, p.bg_title);
    ui_modals::backdrop(ctx);
    std::string query;
    ui_modals::picker(ctx, p, modo.hint, modo.footer, query, selected, rows, true);
}

// What a colour looks like under the backdrop.
Color dimmed(Color c) {
    const auto scale = [](std::uint8_t v) {
        return static_cast<std::uint8_t>((v * (255 - ui_modals::COR_FUNDO.a) + 127) / 255);
    };
    return Color::rgb(scale(c.r), scale(c.g), scale(c.b));
}

struct Picture {
    gui::Image image;
    Rect picker;
};

std::optional<Picture> capture(gui::NativeWindow& window, const theme::Palette& p,
                               const ui_modals::Modo& modo, std::span<const ui_modals::Pick> rows,
                               std::size_t selected) {
    auto image = ui_testing::capture(
        window, [&](gui::Context& ctx) { paint(ctx, p, modo, rows, selected); });
    const auto area = window.context().area_rect(ui_modals::ID_PICKER);
    if (!image || !area) return std::nullopt;
    return Picture{std::move(*image), *area};
}

void check(const Picture& shot, const theme::Palette& p, const char* name) {
    const gui::Image& image = shot.image;
    const Rect picker = shot.picker;
    // The backdrop darkens the title bar and the panels alike.
    EXPECT_LE(channel_distance(image.pixel(6, 20), dimmed(p.bg_title)), 2) << name;
    EXPECT_LE(channel_distance(image.pixel(6, 630), dimmed(p.bg)), 2) << name;
    // The selected row's fill is inset by 8 from the picker's sides: the first rows below the
    // query field, scanned 12 in from the left, meet it; 4 in from the left never does.
    const Color fill_over_window = [&] {
        const std::uint8_t* inside = nullptr;
        for (int y = int(picker.min.y) + 60; y < int(picker.max.y) - 40 && !inside; ++y) {
            const std::uint8_t* px = image.pixel(int(picker.min.x) + 12, y);
            if (channel_distance(px, p.window_bg) > 2) inside = px;
        }
        return inside ? Color::rgb(inside[0], inside[1], inside[2]) : p.window_bg;
    }();
    EXPECT_NE(fill_over_window, p.window_bg) << name << ": no selected row found";
    const Rect left_margin{{picker.min.x + 3, picker.min.y + 60},
                           {picker.min.x + 6, picker.max.y - 40}};
    EXPECT_EQ(
        count_pixels(image, left_margin,
                     [&](const std::uint8_t* px) { return channel_distance(px, p.window_bg) > 2; }),
        0)
        << name;
    // Rows are clipped 14 from the right side: the long name reaches that line and leaves no
    // ink beyond it (the fill's rounded corners there are faint, the text is not).
    const auto ink = [&](const std::uint8_t* px) {
        return channel_distance(px, p.window_bg) > 40 &&
               channel_distance(px, fill_over_window) > 40;
    };
    const Rect right_margin{{picker.max.x - 13, picker.min.y + 60},
                            {picker.max.x - 3, picker.max.y - 40}};
    EXPECT_EQ(count_pixels(image, right_margin, ink), 0) << name;
    const Rect before_margin{{picker.max.x - 40, picker.min.y + 60},
                             {picker.max.x - 14, picker.max.y - 40}};
    EXPECT_GT(count_pixels(image, before_margin, ink), 0) << name << ": the long name is cut short";
}

class PickerCapture : public ::testing::Test {
protected:
    void SetUp() override {
        window = ui_testing::open_window(window_size, true);
        ASSERT_TRUE(window);
    }
    std::unique_ptr<gui::NativeWindow> window;
};

TEST_F(PickerCapture, TheSwitcherWithFoldersAsDetails) {
    const vault::EntryMap entries = sample_table();
    const std::vector<std::string> recent = {long_name, "Projetos/Plano.md"};
    const std::vector<ui_modals::Pick> rows = ui_modals::switcher_rows(entries, recent, "");
    for (bool dark : {true, false}) {
        const theme::Palette p = theme::palette(dark, 210);
        theme::apply_style(window->context(), p);
        const char* name = dark ? "alternador-escuro.png" : "alternador-claro.png";
        const auto shot = capture(*window, p, ui_modals::ALTERNADOR, rows, 1);
        ASSERT_TRUE(shot) << name;
        ui_testing::keep(shot->image, name);
        check(*shot, p, name);
    }
}

TEST_F(PickerCapture, TheMovePicker) {
    const vault::EntryMap entries = sample_table();
    std::vector<ui_modals::Pick> rows = ui_modals::move_rows(&entries, "Inicio.md", "");
    rows.push_back({long_name, "", ""});  // a folder name too long for the row
    for (bool dark : {true, false}) {
        const theme::Palette p = theme::palette(dark, 210);
        theme::apply_style(window->context(), p);
        const char* name = dark ? "mover-escuro.png" : "mover-claro.png";
        const auto shot = capture(*window, p, ui_modals::MOVER, rows, 0);
        ASSERT_TRUE(shot) << name;
        ui_testing::keep(shot->image, name);
        check(*shot, p, name);
    }
}

}  // namespace
