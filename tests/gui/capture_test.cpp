// A real borderless window under X (Xvfb in CI): a hand-drawn title bar and shapes, captured
// through the offscreen framebuffer and checked pixel by pixel.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdlib>

#include "gui/backend/native_window.h"

namespace gui {
namespace {

// The drawing and the pixel checks share these colours, so a change here reaches both.
constexpr Color background = Color::rgb(250, 250, 250);
constexpr Color title_bar = Color::rgb(32, 36, 44);
constexpr Color close_red = Color::rgb(196, 43, 28);
constexpr Color accent = Color::rgb(60, 120, 220);

// The buttons are placed from the right edge and so follow the window's width. At 560 wide the
// close button covers x 516 to 560, and its cross stays between 532 and 544, clear of the pixel
// checked at (555, 5).
void draw_title_bar(Context& ctx, Painter& p) {
    const Rect screen = ctx.screen();
    const Rect bar{screen.min, {screen.max.x, screen.min.y + 40}};
    ctx.interact(bar, Id::make("drag"), Sense::click_and_drag());
    p.rect_filled(bar, {}, title_bar);
    p.circle_filled({20, 20}, 7, accent);
    const Stroke icon{1.5f, Color::rgb(220, 220, 220)};
    const float right = screen.max.x;
    p.line_segment({right - 116, 20}, {right - 104, 20}, icon);
    p.rect_stroke(Rect::from_center({right - 66, 20}, {11, 11}), {}, icon);
    const Rect close = Rect::from_center({right - 22, 20}, {44, 40});
    p.rect_filled(close, {}, close_red);
    p.line_segment({right - 28, 14}, {right - 16, 26}, {1.5f, Color::white()});
    p.line_segment({right - 16, 14}, {right - 28, 26}, {1.5f, Color::white()});
}

void draw_shapes(Context& ctx, Painter& p, TextureId checker) {
    // The shadow goes first, so that the card covers its middle and only the soft rim outside the
    // card is left to see.
    p.shadow({{30, 70}, {190, 150}}, Rounding::same(8), 10, Color::black().gamma_multiply(0.35f));
    p.rect_filled({{30, 70}, {190, 150}}, {.nw = 16, .ne = 4, .sw = 4, .se = 16}, Color::white());
    p.rect_stroke({{30, 70}, {190, 150}}, {.nw = 16, .ne = 4, .sw = 4, .se = 16}, {2, accent});
    p.dashed_rect({{220, 70}, {380, 150}}, {1.5f, Color::rgb(120, 120, 120)}, 6, 4);
    p.circle_stroke({300, 110}, 28, {3, Color::rgb(40, 160, 90)});
    const Vec2 triangle[] = {{420, 150}, {460, 70}, {500, 150}};
    p.convex_polygon(triangle, Color::rgb(240, 180, 40), {1, Color::rgb(120, 80, 0)});
    p.cubic_bezier({30, 260}, {120, 170}, {220, 330}, {320, 220}, {3, accent});
    // Eight cells over 80 points give cells of 10 points, which the checks for the white and the
    // black cell count on.
    p.image(checker, {{360, 190}, {440, 270}}, {{0, 0}, {1, 1}}, Color::white(), 6);
    // Half-transparent red over the light background: premultiplied, so it must come out as
    // a light red, not a dark one.
    p.rect_filled({{460, 190}, {540, 270}}, {}, Color::from_straight(255, 0, 0, 128));
    (void)ctx;
}

// Starts as opaque black and whitens the three colour bytes of the cells where x + y is even,
// leaving alpha at 255. Cell (0, 0) is white and (1, 0) black.
Image checker_image() {
    Image image = Image::filled(8, 8, 0, 0, 0, 255);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            if ((x + y) % 2 == 0) std::fill_n(image.pixel(x, y), 3, std::uint8_t(255));
        }
    }
    return image;
}

struct Rgb {
    int r, g, b;
};

// Alpha is left out, so the checks compare colour only. The position is in pixels and must lie
// inside the image.
Rgb at(const Image& image, int x, int y) {
    const std::uint8_t* p = image.pixel(x, y);
    return {p[0], p[1], p[2]};
}

void expect_near(Rgb got, Color want, int tolerance, const char* what) {
    EXPECT_NEAR(got.r, want.r, tolerance) << what;
    EXPECT_NEAR(got.g, want.g, tolerance) << what;
    EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

TEST(Capture, BorderlessWindowWithTitleBarAndShapes) {
    auto window = NativeWindow::open(
        {.title = "Vellumark", .size = {560, 320}, .decorated = false, .below_others = true});
    // Stops the test here on failure, since the next line dereferences the window.
    ASSERT_TRUE(window) << window.error();
    NativeWindow& w = **window;
    // Nearest filtering keeps the cells flat when 8 pixels are stretched over 80; blending would
    // grey the colours towards the cell edges.
    const TextureId checker =
        w.textures().create(checker_image(), {.filter = TextureFilter::Nearest});

    std::optional<Image> picture;
    int frame = 0;
    auto ui = [&](Context& ctx) {
        Painter p = ctx.painter();
        p.rect_filled(ctx.screen(), {}, background);
        draw_title_bar(ctx, p);
        draw_shapes(ctx, p, checker);
        // True in the third call only. The picture cannot be ready in the frame that asks for it,
        // as that frame is still being built, so it is looked for among the events of each frame.
        if (frame++ == 2) ctx.request_capture();
        for (auto& shot : ctx.input().events.of_kind<event::Picture>()) picture = shot.image;
    };
    // Ends as soon as the picture has come, and after ten frames at most, so a capture that never
    // arrives fails the test instead of hanging it.
    for (int i = 0; i < 10 && !picture; ++i) w.runner().frame(ui);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, int(w.shell().pixel_size().x));
    // The height in points is also 320, so this holds the test to one pixel per point, which the
    // positions below rely on.
    ASSERT_EQ(picture->height, 320);

    expect_near(at(*picture, 100, 30), title_bar, 2, "title bar");
    expect_near(at(*picture, 560 - 5, 5), close_red, 2, "close button");
    expect_near(at(*picture, 20, 20), accent, 3, "window icon");
    expect_near(at(*picture, 100, 300), background, 2, "body");
    expect_near(at(*picture, 110, 110), Color::white(), 2, "card");
    // The tolerance is wide because the smoothed edge of a border 2 points thick may mix with the
    // white card here.
    expect_near(at(*picture, 31, 110), accent, 30, "card border, inside the card");
    expect_near(at(*picture, 460, 140), Color::rgb(240, 180, 40), 3, "triangle");
    // Five points below the card's edge at y 150. The bare background is 250, so a value under 245
    // shows that there is a shadow, and one over 150 that it is not a hard dark shape.
    const Rgb shadow = at(*picture, 110, 155);
    EXPECT_LT(shadow.r, 245) << "shadow below the card";
    EXPECT_GT(shadow.r, 150) << "shadow is soft";
    // Red at alpha 128 adds 128 to the red channel, and the background keeps 127/255 of its 250,
    // about 125. That makes red about 253 and green about 125.
    const Rgb light_red = at(*picture, 500, 230);
    EXPECT_GE(light_red.r, 250);
    EXPECT_NEAR(light_red.g, 125, 4);
    // Cells of 10 pixels, sampled without filtering: the first is white, its neighbour black.
    expect_near(at(*picture, 360 + 5, 190 + 5), Color::white(), 2, "white cell");
    expect_near(at(*picture, 360 + 15, 190 + 5), Color::black(), 2, "black cell");

    // When the variable is set, its value is the path the picture is written to as a PNG, for
    // looking at by eye.
    if (const char* keep = std::getenv("VELLUMARK_KEEP_CAPTURE")) {
        Image opaque = *picture;
        // Every fourth byte is alpha. It is made opaque in a copy, so that a viewer shows the
        // colours as they were checked.
        for (std::size_t i = 3; i < opaque.rgba.size(); i += 4) opaque.rgba[i] = 255;
        stbi_write_png(keep, opaque.width, opaque.height, 4, opaque.rgba.data(), opaque.width * 4);
    }
}

// A clip that starts or ends inside a pixel holds the pixels whose centres it holds, as the
// shapes it clips are rasterised: a one-pixel line at the top of a clip at y 10.3 shows.
TEST(Capture, AClipHoldsThePixelsWhoseCentresItHolds) {
    auto window = NativeWindow::open({.size = {400, 300}, .below_others = true});
    ASSERT_TRUE(window) << window.error();
    NativeWindow& w = **window;
    std::optional<Image> picture;
    bool asked = false;
    const Color ink = Color::rgb(0, 200, 0);
    auto ui = [&](Context& ctx) {
        Painter p = ctx.painter();
        p.rect_filled(ctx.screen(), {}, Color::black());
        // Pixel centres lie at .5. From y 10.3 to 30.3 the clip holds centres 10.5 to 29.5, rows
        // 10 to 29; from x 20.6 to 60.4 it holds 21.5 to 59.5, columns 21 to 59.
        const Painter clipped = p.with_clip({{20.6f, 10.3f}, {60.4f, 30.3f}});
        clipped.rect_filled({{0, 10.3f}, {200, 11.3f}}, {}, ink);  // a line along its top
        // Reaches past the clip at the left, right and bottom, so the edges checked there are the
        // clip's and not the shape's.
        clipped.rect_filled({{0, 20}, {200, 40}}, {}, ink);
        if (!asked) ctx.request_capture();
        asked = true;
        for (auto& shot : ctx.input().events.of_kind<event::Picture>()) picture = shot.image;
    };
    for (int i = 0; i < 4 && !picture; ++i) w.runner().frame(ui);
    ASSERT_TRUE(picture);
    ASSERT_EQ(w.shell().pixel_size(), (Vec2{400, 300})) << "a test at one pixel per point";
    expect_near(at(*picture, 40, 10), ink, 2, "the line on the clip's first row");
    expect_near(at(*picture, 40, 9), Color::black(), 2, "above the clip");
    expect_near(at(*picture, 40, 29), ink, 2, "the clip's last row");
    expect_near(at(*picture, 40, 30), Color::black(), 2, "below the clip");
    expect_near(at(*picture, 21, 25), ink, 2, "the clip's first column");
    expect_near(at(*picture, 20, 25), Color::black(), 2, "left of the clip");
    expect_near(at(*picture, 59, 25), ink, 2, "the clip's last column");
    expect_near(at(*picture, 60, 25), Color::black(), 2, "right of the clip");
}

TEST(Capture, DrawListBeyondSixteenBitIndicesIsDrawnWhole) {
    auto window = NativeWindow::open({.size = {300, 200}, .below_others = true});
    ASSERT_TRUE(window) << window.error();
    NativeWindow& w = **window;
    std::optional<Image> picture;
    bool asked = false;
    int vertices = 0;
    auto ui = [&](Context& ctx) {
        Painter p = ctx.painter();
        p.rect_filled(ctx.screen(), {}, Color::black());
        // 150 shapes in a row and 200 rows, half a point apart, so they end just above y 100. Even
        // at four vertices each they make 120000, well past the 65536 that a 16-bit index can tell
        // apart.
        for (int i = 0; i < 30000; ++i) {
            const float x = float(i % 150) * 2, y = float(i / 150) / 2;
            p.rect_filled(Rect::from_size({x, y}, {1.5f, 0.4f}), Rounding::same(0.2f),
                          Color::rgb(0, 200, 0));
        }
        p.rect_filled({{280, 180}, {300, 200}}, {}, Color::rgb(255, 0, 255));  // painted last
        // Read after the last shape, so the count is that of the whole list.
        vertices = p.draw_list()->VtxBuffer.Size;
        if (!asked) ctx.request_capture();
        asked = true;
        for (auto& shot : ctx.input().events.of_kind<event::Picture>()) picture = shot.image;
    };
    for (int i = 0; i < 4 && !picture; ++i) w.runner().frame(ui);
    ASSERT_TRUE(picture);
    EXPECT_GT(vertices, 65536);
    // This shape's vertices are the last in the list. If their indices wrapped round, it would be
    // drawn from the vertices of earlier shapes and the magenta would be missing here.
    expect_near(at(*picture, 290, 190), Color::rgb(255, 0, 255), 2, "last shape");
    expect_near(at(*picture, 1, 150), Color::black(), 2, "below the rows");
    // Row 198 starts at y 99 and its shape 74 spans x 148 to 149.5. Shapes 0.4 high cover the
    // pixel only in part, so some green is enough.
    EXPECT_GT(at(*picture, 149, 99).g, 20) << "the rows reach down to here";
}

TEST(Capture, WindowCommandsReachTheRealWindow) {
    auto window = NativeWindow::open({.size = {400, 300}, .below_others = true});
    ASSERT_TRUE(window) << window.error();
    NativeWindow& w = **window;
    // A single frame is run and SDL is asked straight after it, so the commands must have been
    // carried out by the time the frame returns.
    w.runner().frame([](Context& ctx) {
        ctx.send(command::SetTitle{"nota.md - Vellumark"});
        ctx.send(command::SetInnerSize{{500, 350}});
        ctx.send(command::SetMinInnerSize{{300, 200}});
        ctx.set_cursor(CursorShape::ResizeNwSe);
    });
    EXPECT_STREQ(SDL_GetWindowTitle(w.shell().window()), "nota.md - Vellumark");
    int width = 0, height = 0;
    SDL_GetWindowSize(w.shell().window(), &width, &height);
    EXPECT_EQ(width, 500);
    EXPECT_EQ(height, 350);
    SDL_GetWindowMinimumSize(w.shell().window(), &width, &height);
    EXPECT_EQ(width, 300);
}

TEST(Capture, ClipboardTextComesBackAsAPasteEvent) {
    auto window = NativeWindow::open({.size = {200, 100}, .below_others = true});
    ASSERT_TRUE(window) << window.error();
    NativeWindow& w = **window;
    // The accented letter and the line break show that the text survives the round trip byte for
    // byte.
    const std::string text = "olá, cofre\nsegunda linha";
    bool asked = false;
    std::optional<std::string> pasted;
    auto ui = [&](Context& ctx) {
        // Sent once, and in this order, so that the paste finds the text just copied.
        if (!asked) {
            ctx.send(command::CopyText{text});
            ctx.send(command::RequestPaste{});
            ctx.request_repaint_after(10);  // only a guard: the arriving text wakes the loop
            asked = true;
        }
        for (auto& p : ctx.input().events.of_kind<event::Paste>()) pasted = p.text;
    };
    w.runner().frame(ui);
    // The start of a ten-second limit on the wait, after which a paste that never came fails the
    // test.
    const double asked_at = w.shell().now();
    while (!pasted && w.shell().now() < asked_at + 10) w.runner().step(ui);
    ASSERT_TRUE(pasted);
    // The guard repaint is due only after 10 seconds, so a paste within 5 shows that the text
    // itself woke the loop.
    EXPECT_LT(w.shell().now(), asked_at + 5);
    EXPECT_EQ(*pasted, text);
}

}  // namespace
}  // namespace gui
