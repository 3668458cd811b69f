// A sample dialog holding every widget, in a real window under X (Xvfb in CI), captured in the
// light and the dark style and checked at a few pixels. VELLUMARK_KEEP_CAPTURE names a folder
// to keep the two pictures in ("dialogo-claro.png", "dialogo-escuro.png").
#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <filesystem>

#include "gui/backend/native_window.h"
#include "gui/core/layout_frame.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/widgets.h"

namespace gui {
namespace {

// Shared by the button's fill and the pixel check at the end, so the test compares against the
// very colour it asked for.
constexpr Color destructive = Color::rgb(196, 43, 43);

// What the dialog edits, together with the places it reports back. One Sample serves both
// captures, so the rectangles hold the layout of the last frame run, which is the layout the
// pixels are checked against.
struct Sample {
    bool show_line_numbers = true;
    float zoom = 0.35f;
    Color accent = Color::rgb(200, 120, 40);
    std::string sort = "modificado";
    // Must name a texture made by the window's own store before the first frame draws it.
    TextureId picture{};

    Rect dialog;
    Rect danger_button;
    // Written while the dialog is laid out; capture() aims the pointer at its centre, so it may be
    // read only after sample_dialog() has run.
    Rect disabled_button;
    Rect swatch;
};

// The factors keep the gradient inside a byte: the last column gives 63 * 4 = 252 and the last row
// 31 * 8 = 248. Alpha stays at the 255 it was filled with.
Image gradient_image() {
    Image image = Image::filled(64, 32, 0, 0, 0, 255);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            std::uint8_t* p = image.pixel(x, y);
            p[0] = static_cast<std::uint8_t>(x * 4);
            p[1] = static_cast<std::uint8_t>(y * 8);
            p[2] = 160;
        }
    }
    return image;
}

// Lays out the whole dialog once per frame and writes back the rectangles the test needs. Widgets
// get their values from `s` and change them in place, so a choice made in one frame shows in the
// next.
void sample_dialog(Context& ctx, Sample& s) {
    const Rect screen = ctx.screen();
    // Covers the screen with one known colour, which the test looks for beside the dialog.
    show_area(ctx, Id::make("fundo"),
              {.order = Order::Background, .position = screen.min, .size = screen.size()},
              [&](Ui& ui) { ui.painter().rect_filled(screen, {}, ui.visuals().panel_fill); });
    show_area(
        ctx, Id::make("dialogo"), {.order = Order::Foreground, .position = {20, 20}}, [&](Ui& ui) {
            Frame frame = Frame::window(ui.style());
            // The wide margin leaves a strip of bare window fill along the left edge. The test
            // probes 8 points in, well inside these 20.
            frame.inner_margin = Margin::same(20);
            s.dialog = frame.show(ui, [&](Ui& d) {
                d.set_width(440);
                label(d, WidgetText("Preferências do editor")
                             .with_font(ui.style().font(TextStyle::Heading)));
                d.add_space(8);
                label(d,
                      "Ajustes que valem para todas as notas do cofre. Um texto longo quebra na "
                      "largura do diálogo, sem passar por baixo dos controles.");
                separator(d);
                // A group inside the dialog's frame: frames nest.
                Frame::group(d.style()).show(d, [&](Ui& g) {
                    g.set_width(d.available_width() - 12);
                    checkbox(g, s.show_line_numbers, "Mostrar números de linha");
                    g.horizontal([&](Ui& row) {
                        label(row, "Zoom");
                        slider(row, s.zoom, 0, 1);
                    });
                    g.horizontal([&](Ui& row) {
                        label(row, "Ordenar por");
                        const char* options[][2] = {{"nome", "Nome"},
                                                    {"modificado", "Data de modificação"},
                                                    {"criado", "Data de criação"}};
                        // Turns the stored key into its label, as "modificado" into "Data de
                        // modificação"; a key missing from the options would leave it empty.
                        std::string shown;
                        for (auto& o : options) {
                            if (s.sort == o[0]) shown = o[1];
                        }
                        // Shown open, to see its list too.
                        open_popup(ctx, combo_popup_id("ordem"));
                        // The salt must match the one given to combo_popup_id() above, or the
                        // popup opened would not be this box's.
                        combo_box(row, "ordem", shown, 200, [&](Ui& list) {
                            for (auto& o : options) {
                                if (selectable(list, s.sort == o[0], o[1]).clicked) s.sort = o[0];
                            }
                        });
                    });
                });
                d.horizontal_wrapped([&](Ui& row) {
                    label(row, "Variante:", {.style = TextStyle::Small});
                    selectable(row, true, "Tema escuro");
                    selectable(row, false, "Tema claro");
                });
                separator(d);
                d.horizontal_top([&](Ui& row) {
                    color_picker_rgb(row, s.accent);
                    row.vertical([&](Ui& col) {
                        image(col, s.picture, {128, 64}, {.rounding = 6});
                        label(col, "Anexo.png", {.style = TextStyle::Small});
                        // Twelve labels would have to be 7.5 points tall or less to fit in 90, so
                        // the list overflows and shows its scrolling.
                        ScrollArea{.max_height = 90}.salt("lista").show(col, [&](Ui& list) {
                            for (int i = 1; i <= 12; ++i) {
                                label(list, "Nota " + std::to_string(i));
                            }
                        });
                    });
                });
                separator(d);
                d.horizontal([&](Ui& row) {
                    const Response danger =
                        button(row, WidgetText("Excluir").with_color(Color::white()),
                               {.fill = destructive});
                    s.danger_button = danger.rect;
                    button(row, "Cancelar");
                    small_button(row, "Ajuda");
                    // Placed after the first three buttons and before the last, because it is the
                    // last one that should appear disabled.
                    row.disable();
                    const Response disabled = button(row, "Indisponível");
                    s.disabled_button = disabled.rect;
                    tooltip_on_hover(row, disabled, "Disponível depois de escolher uma nota.");
                });
            });
        });
}

// Runs the dialog in the given style until a picture arrives, and returns none if twelve frames
// bring none. The frame count is local, so the second style goes through the same steps as the
// first.
std::optional<Image> capture(NativeWindow& w, Sample& s, Visuals visuals) {
    Style style;
    style.visuals = std::move(visuals);
    style.tooltip_delay = 0;  // the pointer is moved once, and the test does not wait
    std::optional<Image> picture;
    int frame = 0;
    auto ui = [&](Context& ctx) {
        set_style(ctx, style);
        sample_dialog(ctx, s);
        // The dialog was laid out just above, so the button's rectangle is current. The motion
        // goes through SDL's queue and reaches the interface as real input would.
        if (++frame == 2) {
            // Over the disabled button, for its tooltip.
            SDL_Event motion{};
            motion.type = SDL_MOUSEMOTION;
            motion.motion.x = static_cast<int>(s.disabled_button.center().x);
            motion.motion.y = static_cast<int>(s.disabled_button.center().y);
            SDL_PushEvent(&motion);
        }
        // Three frames after the motion was queued, which leaves time for the hover and its
        // tooltip to be drawn. The picture comes back as an event, picked up by the loop below.
        if (frame == 5) ctx.request_capture();
        for (auto& shot : ctx.input().events.of_kind<event::Picture>()) picture = shot.image;
    };
    // The limit makes a capture that does not arrive a failed assertion instead of an endless
    // loop.
    for (int i = 0; i < 12 && !picture; ++i) w.runner().frame(ui);
    return picture;
}

// Does nothing unless the variable is set, so ordinary runs write no files.
void keep(const Image& picture, const char* name) {
    const char* folder = std::getenv("VELLUMARK_KEEP_CAPTURE");
    if (folder == nullptr) return;
    std::filesystem::create_directories(folder);
    // A copy, because the caller still checks pixels of the picture it passed.
    Image opaque = picture;
    // Alpha is the fourth byte of a pixel, hence the start at 3 and the step of 4.
    for (std::size_t i = 3; i < opaque.rgba.size(); i += 4) opaque.rgba[i] = 255;
    const std::string path = (std::filesystem::path(folder) / name).string();
    stbi_write_png(path.c_str(), opaque.width, opaque.height, 4, opaque.rgba.data(),
                   opaque.width * 4);
}

// Compares channel by channel and ignores alpha. With the default tolerance a red of 196 accepts
// 192 to 200. The point is cut down to a whole pixel and has to lie inside the image.
bool near(const Image& image, Vec2 p, Color want, int tolerance = 4) {
    const std::uint8_t* got = image.pixel(static_cast<int>(p.x), static_cast<int>(p.y));
    return std::abs(got[0] - want.r) <= tolerance && std::abs(got[1] - want.g) <= tolerance &&
           std::abs(got[2] - want.b) <= tolerance;
}

TEST(DialogCapture, EveryWidgetInTheLightAndTheDarkStyle) {
    auto window = NativeWindow::open(
        {.title = "Vellumark", .size = {760, 640}, .decorated = false, .below_others = true});
    ASSERT_TRUE(window) << window.error();
    NativeWindow& w = **window;
    Sample sample;
    sample.picture = w.textures().create(gradient_image(), {});

    // The visuals are copied into capture() and used again afterwards as the source of the
    // expected colours.
    for (const auto& [visuals, name] : {std::pair{Visuals::light(), "dialogo-claro.png"},
                                        std::pair{Visuals::dark_mode(), "dialogo-escuro.png"}}) {
        const auto picture = capture(w, sample, visuals);
        ASSERT_TRUE(picture) << name;
        keep(*picture, name);
        // Halfway down the left margin, where no widget draws.
        const Vec2 inside_dialog{sample.dialog.min.x + 8, sample.dialog.center().y};
        EXPECT_TRUE(near(*picture, inside_dialog, visuals.window_fill)) << name;
        // The dialog starts at x = 20, so x = 10 is background, and y = 630 is still inside the
        // 640 high window.
        EXPECT_TRUE(near(*picture, {10, 630}, visuals.panel_fill)) << name;
        // Close to the corner to keep off the label, whose white letters would not match the fill.
        EXPECT_TRUE(near(*picture, sample.danger_button.min + Vec2{3, 3}, destructive)) << name;
    }
}

}  // namespace
}  // namespace gui
