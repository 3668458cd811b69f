// Names with colour emoji (flags, skin tones, keycaps, a joined family, a heart with its
// selector), cut to a width, at 13 and 20 points on a dark and a light panel, in one picture
// ("emoji.png" under VELLUMARK_KEEP_CAPTURE).
#include <gtest/gtest.h>

#include "capture.h"
#include "twemoji.h"

namespace twemoji {
namespace {

using ui_testing::count_pixels;

// The order matters: the last name is the one too long for max_width, and the test finds it by its
// position, at index 5 of each group of six.
const char* const names[] = {
    "Viagem \U0001F1E7\U0001F1F7 \U0001F1F5\U0001F1F9 \U0001F1EF\U0001F1F5",
    "Equipe \U0001F44D\U0001F3FD \U0001F44B\U0001F3FF \U0001F469\U0001F3FB\u200D\U0001F4BB",
    "Passos 1\uFE0F\u20E3 2\uFE0F\u20E3 #\uFE0F\u20E3",
    "Fam\u00EDlia \U0001F468\u200D\U0001F469\u200D\U0001F467 reunida",
    "Amor \u2764\uFE0F sempre",
    "Planos \U0001F680 para o ano inteiro \U0001F389 com muitas ideias novas",
};
// With the left margin of 20 a name ends at 260 at most, inside its panel of 300.
constexpr float max_width = 240;
constexpr float sizes[] = {13, 20};

struct Panel {
    gui::Color background, ink;
    float left;
};
// The two left edges and the width of 300 fill the 600 points of the window exactly.
constexpr Panel panels[] = {{gui::Color::rgb(30, 30, 30), gui::Color::rgb(218, 218, 218), 0},
                            {gui::Color::rgb(255, 255, 255), gui::Color::rgb(40, 40, 40), 300}};

// What the checks need after the frame: the laid-out name with its marks, and where and how large
// it was painted.
struct Shown {
    Nome name;
    gui::Vec2 at;
    float size;
};

std::vector<Shown> paint_names(gui::Context& ctx) {
    std::vector<Shown> shown;
    const gui::Painter painter = ctx.painter();
    for (const Panel& panel : panels) {
        painter.rect_filled({{panel.left, 0}, {panel.left + 300, 420}}, {}, panel.background);
        float y = 14;
        for (float size : sizes) {
            for (const char* text : names) {
                const Nome name =
                    nome(ctx, text, {size, gui::FontFamily::proportional()}, panel.ink, max_width);
                const gui::Vec2 at{panel.left + 20, y};
                pinta_nome(painter, ctx, name, {}, at, panel.ink, size);
                shown.push_back({name, at, size});
                // The rows fit the height of 420: six at 13 points take 148.2, six at 20 points
                // take 228, and with the top margin of 14 and the gap of 12 the last one ends near
                // 402.
                y += size * 1.9f;
            }
            y += 12;
        }
    }
    return shown;
}

// Text and panels are grey, with three equal channels, so a spread above 50 can come only from an
// emoji image.
bool coloured(const std::uint8_t* p) {
    return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 50;
}

TEST(TwemojiCapture, NamesWithEmojiOnDarkAndLight) {
    const auto window = ui_testing::open_window({600, 420}, false);
    ASSERT_TRUE(window);
    std::vector<Shown> shown;
    // The list is assigned, not appended to, so it holds a single pass even if the frame is run
    // more than once.
    const auto picture =
        ui_testing::capture(*window, [&](gui::Context& ctx) { shown = paint_names(ctx); });
    ASSERT_TRUE(picture);
    ui_testing::keep(*picture, "emoji.png");

    // Two panels, two sizes and six names make 24. A fatal check, because fixed indexes are used
    // below.
    ASSERT_EQ(shown.size(), 24u);
    for (const Shown& s : shown) {
        EXPECT_LE(s.name.galley->rect().width(), max_width);
        for (const Marca& mark : s.name.marcas) {
            const gui::Rect start = s.name.galley->caret_rect(mark.inicio);
            const gui::Rect end = s.name.galley->caret_rect(mark.fim);
            const gui::Vec2 centre{s.at.x + (start.min.x + end.min.x) / 2,
                                   s.at.y + start.center().y};
            // An image is 1.15 times the font size: 23 points wide at size 20, where more than 529
            // / 12 = 44 coloured pixels are required.
            const float half = s.size * 1.15f / 2;
            const gui::Rect square{centre - gui::Vec2{half, half}, centre + gui::Vec2{half, half}};
            const int area = int(square.width() * square.height());
            EXPECT_GT(count_pixels(*picture, square, coloured), area / 12) << mark.emoji;
            if (mark.emoji != "\u2764\uFE0F") continue;
            // The heart is symmetric: its colour is centred on the room of its glyph.
            float left = 1e9, right = -1e9;
            for (int y = int(square.min.y); y < int(square.max.y); ++y) {
                // Four extra pixels on each side let an image that is off centre show its real
                // edges instead of being clipped by the search.
                for (int x = int(square.min.x) - 4; x < int(square.max.x) + 4; ++x) {
                    if (!coloured(picture->pixel(x, y))) continue;
                    left = std::min(left, float(x));
                    right = std::max(right, float(x + 1));
                }
            }
            EXPECT_NEAR((left + right) / 2, centre.x, 1.5f);
        }
    }
    // The long name was cut at both sizes, keeping the emoji before the cut.
    for (const Shown* cut : {&shown[5], &shown[11]}) {
        EXPECT_TRUE(cut->name.galley->text().ends_with("…"));
        EXPECT_FALSE(cut->name.marcas.empty());
    }
}

}  // namespace
}  // namespace twemoji
