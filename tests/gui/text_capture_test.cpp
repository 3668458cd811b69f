// Text in a real window under X (Xvfb in CI): a paragraph with several sizes, bold, oblique and
// slanted italics, monospace, strike-through, underline and a background, captured and checked
// for pixel-aligned strokes. VELLUMARK_KEEP_CAPTURE names a PNG file to keep the picture in.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "gui/backend/native_window.h"
#include "gui/text/text_cache.h"
#include "gui/text/text_paint.h"

namespace gui {
namespace {

// The checks find text features by colour alone, so the colours they look for must stay further
// apart than the tolerances used below, at most 6 per channel.
constexpr Color paper = Color::rgb(255, 255, 255);
constexpr Color ink = Color::rgb(34, 34, 34);
constexpr Color marker = Color::rgb(255, 230, 120);
constexpr Color code_bg = Color::rgb(236, 236, 236);
constexpr Color red = Color::rgb(200, 30, 40);
constexpr Color blue = Color::rgb(20, 90, 200);

// A file that can't be opened gives an empty vector, because the stream iterator then starts at
// its end. with_system_faces() relies on that to skip a font.
std::vector<std::uint8_t> read(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

FontDefinitions with_system_faces() {
    FontDefinitions definitions = FontDefinitions::builtin();
    // Taken as a copy before any family is added, so both named families get the same built-in
    // list behind their own face.
    const auto proportional = definitions.families[FontFamily::proportional()];
    auto add = [&](const char* name, const char* path) {
        std::vector<std::uint8_t> bytes = read(path);
        if (bytes.empty()) return;
        definitions.faces[name] = FaceData::from_bytes(std::move(bytes), {1.012f, 0.0f});
        definitions.families[FontFamily::named(name)] = {name};
        // The named face stays first and the built-in faces follow as fallbacks, for characters it
        // lacks.
        auto& list = definitions.families[FontFamily::named(name)];
        list.insert(list.end(), proportional.begin(), proportional.end());
    };
    add("bold", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    add("italic", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf");
    return definitions;
}

LayoutJob paragraph() {
    auto format = [](float size, FontFamily family = FontFamily::proportional()) {
        TextFormat f = TextFormat::simple({size, std::move(family)}, ink);
        // Rounding keeps row heights whole at one pixel per point: size 15 gives 22.5, then 23,
        // and size 13 gives 19.5, then 20.
        f.line_height = std::round(size * 1.5f);
        f.valign = VAlign::center;
        return f;
    };
    LayoutJob job;
    job.append("Vellumark ", 0, format(30, FontFamily::named("bold")));
    job.append("guarda notas em Markdown, com texto ", 0, format(15));
    job.append("negrito", 0, format(15, FontFamily::named("bold")));
    job.append(", ", 0, format(15));
    job.append("itálico", 0, format(15, FontFamily::named("italic")));
    job.append(" e ", 0, format(15));
    TextFormat slanted = format(15);
    // This run keeps the proportional family and sets only the flag, unlike "itálico", which names
    // a separate oblique face.
    slanted.italics = true;
    job.append("inclinado", 0, slanted);
    job.append(", ", 0, format(15));
    TextFormat code = format(13, FontFamily::monospace());
    code.background = code_bg;
    job.append("código_mono()", 0, code);
    job.append(", ", 0, format(15));
    TextFormat struck = format(15);
    struck.strikethrough = {1.0f, red};
    job.append("riscado", 0, struck);
    job.append(", ", 0, format(15));
    TextFormat underlined = format(15);
    underlined.color = blue;
    underlined.underline = {1.0f, blue};
    job.append("sublinhado", 0, underlined);
    job.append(" e ", 0, format(15));
    TextFormat marked = format(15);
    marked.background = marker;
    job.append("marca-texto", 0, marked);
    job.append(".\n", 0, format(15));
    job.append("Pequeno 10 ", 0, format(10));
    job.append("médio 13 ", 0, format(13));
    job.append("grande 20 ", 0, format(20));
    job.append("enorme 36 ", 0, format(36));
    job.append("çãõ ÀÉÎ ñ ß → ★ ♫ ", 0, format(15));
    job.append("\xF0\x9F\x98\x80", 0, format(20));
    // With the text origin at x = 20, rows end by 620, inside the 640-wide window.
    job.wrap.max_width = 600;
    return job;
}

struct Rgb {
    int r, g, b;
};

Rgb at(const Image& image, int x, int y) {
    const std::uint8_t* p = image.pixel(x, y);
    return {p[0], p[1], p[2]};
}

// The tolerance applies to each channel separately and is inclusive: with 6, red (200, 30, 40)
// accepts 194 to 206, 24 to 36 and 34 to 46.
bool near(Rgb got, Color want, int tolerance) {
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
           std::abs(got.b - want.b) <= tolerance;
}

// The longest horizontal run of pixels of one colour in the rectangle.
int longest_run(const Image& image, Rect area, Color color) {
    int longest = 0;
    for (int y = int(area.min.y); y < int(area.max.y); ++y) {
        int run = 0;
        for (int x = int(area.min.x); x < int(area.max.x); ++x) {
            // A stroke smeared over two rows fails here: red mixed evenly with white has a green
            // of about 142, far from 30, so the run drops to zero.
            run = near(at(image, x, y), color, 6) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

TEST(TextCapture, ParagraphOfMixedFormatsIsCrisp) {
    auto window = NativeWindow::open(
        {.title = "Vellumark", .size = {640, 260}, .decorated = false, .below_others = true});
    // The window must be checked before it is dereferenced, since a failed open holds an error
    // instead.
    ASSERT_TRUE(window) << window.error();
    NativeWindow& w = **window;
    Fonts fonts(with_system_faces());
    fonts.atlas().set_textures(&w.textures());
    LayoutCache cache;
    const Vec2 origin{20, 16};

    // Both outlive the frame callback, so the checks after the loop can set the captured pixels
    // against the last layout.
    GalleyRef galley;
    std::optional<Image> picture;
    int frame = 0;
    auto ui = [&](Context& ctx) {
        fonts.begin_frame();
        const float ppp = ctx.input().pixels_per_point;
        galley = cache.layout(fonts, paragraph(), ppp);
        Painter p = ctx.painter();
        p.rect_filled(ctx.screen(), {}, paper);
        paint_text(p, fonts, *galley, {origin, ink, 1.0f, ppp});
        // Uploading follows layout and painting, so glyphs they add to the atlas go up in the same
        // frame.
        fonts.atlas().upload();
        cache.end_frame();
        // The counter equals 2 only on the third call, so one capture is requested, after two
        // earlier calls have drawn the text.
        if (frame++ == 2) ctx.request_capture();
        for (auto& shot : ctx.input().events.of_kind<event::Picture>()) picture = shot.image;
    };
    // The picture comes back as an input event, so frames go on until it arrives, ten at most.
    for (int i = 0; i < 10 && !picture; ++i) w.runner().frame(ui);
    ASSERT_TRUE(picture);

    if (const char* keep = std::getenv("VELLUMARK_KEEP_CAPTURE")) {
        Image opaque = *picture;
        // Only the saved copy is made opaque; the checks read the picture as captured.
        for (std::size_t i = 3; i < opaque.rgba.size(); i += 4) opaque.rgba[i] = 255;
        stbi_write_png(keep, opaque.width, opaque.height, 4, opaque.rgba.data(), opaque.width * 4);
    }

    // Boxes of characters in window pixels (the window is at one pixel per point here).
    auto box = [&](std::size_t first, std::size_t last) {
        // Both indices are inclusive and must lie on the same row, as the box runs from the first
        // character's top left to the last one's bottom right.
        const Rect a = galley->char_rect(first), b = galley->char_rect(last);
        return Rect{a.min, {b.max.x, b.max.y}}.translate(origin);
    };
    auto index_of = [&](std::u32string_view word) {
        std::u32string all;
        for (std::size_t r = 0; r < galley->row_count(); ++r) {
            for (const Glyph& g : galley->row(r).row->glyphs) all += g.chr;
            // Newlines have to be counted to keep later indices in step with char_rect(). Wrapped
            // rows add nothing, so a word split by wrapping is still found.
            if (galley->row(r).row->ends_with_newline) all += U'\n';
        }
        return all.find(word);
    };

    const std::size_t marked = index_of(U"marca-texto");
    // The word has 11 characters, so its last one is at marked + 10.
    const Rect marked_box = box(marked, marked + 10);
    EXPECT_TRUE(
        near(at(*picture, int(marked_box.min.x) + 2, int(marked_box.min.y) + 2), marker, 3));

    // One-pixel strokes land on one row of pixels in their exact colour.
    const std::size_t struck = index_of(U"riscado");
    const Rect struck_box = box(struck, struck + 6);
    // Two pixels of slack allow for partly covered ends: a box 52.6 wide needs a run of at least
    // 50.
    EXPECT_GE(longest_run(*picture, struck_box, red), int(struck_box.width()) - 2);
    const std::size_t underlined = index_of(U"sublinhado");
    const Rect underlined_box = box(underlined, underlined + 9);
    EXPECT_GE(longest_run(*picture, underlined_box, blue), int(underlined_box.width()) - 2);

    // Stems of the large bold title reach full ink.
    const Rect title = box(0, 8);
    // Characters 0 to 8 are the nine letters of "Vellumark"; blurred stems would leave no three
    // neighbouring pixels this close to ink.
    EXPECT_GE(longest_run(*picture, title, ink), 3);
}

}  // namespace
}  // namespace gui
