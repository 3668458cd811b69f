// The theme in a real window under X (Xvfb in CI): the program's fonts and a dialog of widgets in
// the light and the dark palette, captured and checked at a few pixels. VELLUMARK_KEEP_CAPTURE
// names a folder to keep the two pictures in ("tema-claro.png", "tema-escuro.png").
#include <gtest/gtest.h>

#include <cstdlib>

#include "capture.h"
#include "gui/core/layout_frame.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/widgets.h"
#include "theme.h"

namespace {

using gui::Color;
using gui::Rect;
using gui::Ui;
using gui::WidgetText;

// Carries data both ways between the test and the dialog: the widgets edit the first three fields,
// and drawing fills the three rects, which the test then reads to know where to sample. The rects
// mean nothing until a frame has been drawn.
struct Sample {
    bool wrap = true;
    float zoom = 0.6f;
    std::string field = "Diário de bordo";
    Rect dialog;
    Rect selected;
    Rect field_rect;
};

// Positions come from the layout, not from constants, so a change of font or spacing moves the
// sampled points along with the widgets. Each call overwrites the rects in the sample.
void sample_dialog(gui::Context& ctx, Sample& s, const theme::Palette& p) {
    const Rect screen = ctx.screen();
    // Covers the whole screen behind the dialog, so a pixel outside the dialog shows the panel
    // fill that the test compares with the palette's background.
    gui::show_area(ctx, gui::Id::make("fundo"),
                   {.order = gui::Order::Background, .position = screen.min, .size = screen.size()},
                   [&](Ui& ui) { ui.painter().rect_filled(screen, {}, ui.visuals().panel_fill); });
    gui::show_area(
        ctx, gui::Id::make("dialogo"), {.order = gui::Order::Foreground, .position = {20, 20}},
        [&](Ui& ui) {
            gui::Frame frame = gui::Frame::window(ui.style());
            // This margin leaves a band of bare window fill around the widgets. The test samples 6
            // pixels in from the left edge, inside the 20 pixel band, where no text can fall.
            frame.inner_margin = gui::Margin::same(20);
            s.dialog = frame.show(ui, [&](Ui& d) {
                // With the two margins the dialog is about 460 + 2 * 20 = 500 wide. Starting at x
                // = 20 it ends near 520, inside the 540 wide window.
                d.set_width(460);
                gui::label(
                    d, WidgetText("Aparência").with_font(d.style().font(gui::TextStyle::Heading)));
                // No pixel of these text lines is checked; they show the font faces in the kept
                // pictures.
                gui::label(d, "Texto do corpo em \"regular\": ação, coração, pão; 0123456789.");
                gui::label(d, WidgetText("Semi: títulos de seção").with_font(theme::semi(14)));
                gui::label(d, WidgetText("Negrito e itálico").with_font(theme::bold(14)));
                gui::label(d, WidgetText("Itálico: ênfase").with_font(theme::italic(14)));
                gui::label(d, WidgetText("Negrito itálico").with_font(theme::bold_italic(14)));
                d.horizontal([&](Ui& row) {
                    gui::label(row,
                               WidgetText("mono()").with_size(13, gui::FontFamily::monospace()));
                    gui::label(row,
                               WidgetText("código em linha").with_font(theme::mono_inline(13)));
                });
                gui::label(d,
                           WidgetText("Legenda pequena, em tom apagado").with_color(p.text_muted),
                           {.style = gui::TextStyle::Small});
                gui::separator(d);
                gui::checkbox(d, s.wrap, "Quebrar linhas longas");
                d.horizontal([&](Ui& row) {
                    gui::label(row, "Zoom");
                    gui::slider(row, s.zoom, 0, 1);
                });
                s.field_rect = gui::text_edit(d, gui::Id::make("campo"), s.field).response.rect;
                d.horizontal([&](Ui& row) {
                    // Passing a constant true keeps this row drawn as selected in every frame,
                    // which the check of its fill needs.
                    s.selected = gui::selectable(row, true, "Selecionado").rect;
                    gui::selectable(row, false, "Outro");
                });
                gui::separator(d);
                d.horizontal([&](Ui& row) {
                    gui::button(row, "Salvar");
                    gui::button(row, WidgetText("Excluir").with_color(p.danger));
                    gui::label(row, WidgetText("Concluído").with_color(p.success));
                });
            });
        });
}

// Compares red, green and blue separately and ignores alpha. With the default tolerance a wanted
// 30 accepts 27 to 33. Fractional coordinates are truncated to a whole pixel.
bool near(const gui::Image& image, gui::Vec2 p, Color want, int tolerance = 3) {
    const std::uint8_t* got = image.pixel(static_cast<int>(p.x), static_cast<int>(p.y));
    return std::abs(got[0] - want.r) <= tolerance && std::abs(got[1] - want.g) <= tolerance &&
           std::abs(got[2] - want.b) <= tolerance;
}

TEST(ThemeCapture, TheDialogTakesThePaletteInBothModes) {
    const auto window = ui_testing::open_window({540, 520}, true);
    ASSERT_TRUE(window);
    gui::NativeWindow& w = *window;

    for (bool dark : {false, true}) {
        const theme::Palette p = theme::palette(dark, 210);
        // Has to come before the capture, because the dialog reads its fills and fonts from the
        // context's style; the palette argument supplies only the muted, danger and success text
        // colours.
        theme::apply_style(w.context(), p);
        Sample sample;
        const auto picture =
            ui_testing::capture(w, [&](gui::Context& ctx) { sample_dialog(ctx, sample, p); });
        const char* name = dark ? "tema-escuro.png" : "tema-claro.png";
        // Stops the test before the picture is dereferenced, so a failure in the light pass also
        // skips the dark one.
        ASSERT_TRUE(picture) << name;
        ui_testing::keep(*picture, name);
        EXPECT_TRUE(
            near(*picture, {sample.dialog.min.x + 6, sample.dialog.center().y}, p.window_bg))
            << name;
        // x = 8 is left of the dialog, which starts at 20, so this point stays on the background
        // however tall the dialog grows.
        EXPECT_TRUE(near(*picture, {8, 510}, p.bg)) << name;
        // The selected row's fill is the translucent accent over the window's fill.
        const std::uint8_t* selected = picture->pixel(static_cast<int>(sample.selected.min.x + 2),
                                                      static_cast<int>(sample.selected.center().y));
        // The bytes are promoted to int, so a redder pixel gives a negative number: 60 - 90 is -30
        // and fails, with no wrap-around.
        const int blue_over_red = selected[2] - selected[0];
        EXPECT_GT(blue_over_red, 10) << name;
        EXPECT_TRUE(near(*picture, sample.field_rect.min + gui::Vec2{4, 4}, p.field_bg)) << name;
    }
}

}  // namespace
