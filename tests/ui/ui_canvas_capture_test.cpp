// Canvas boards in a real window under X (Xvfb in CI), in the dark and the light palette
// (kept under VELLUMARK_KEEP_CAPTURE): a group with its title holding a card, an arrow with its
// label and head ("canvas-grupo-*.png"); a selected card with its grip mark, side handles and
// the colour dots above the toolbar ("canvas-selecao-*.png"); and the note picker open above
// its button ("canvas-seletor-*.png").
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

#include "app_canvas_views.h"
#include "app_capture.h"
#include "gui/widgets/popup.h"

namespace {

using ui_testing::channel_distance;
using ui_testing::count_pixels;

constexpr gui::Vec2 SIZE{900, 640};
constexpr std::string_view PATH = "Quadro.canvas";
// Canvas point (x, y) lies at (450 + x, 320 + y) at zoom 1 with pan (0, 0).
constexpr std::string_view BOARD = R"({"nodes": [
    {"id": "g", "type": "group", "label": "Fase 1", "x": -400, "y": -230, "width": 380, "height": 300, "color": "5"},
    {"id": "a", "type": "text", "text": "Levantar requisitos com a equipe", "x": -370, "y": -170, "width": 200, "height": 90},
    {"id": "b", "type": "text", "text": "Protótipo", "x": 120, "y": -150, "width": 200, "height": 80, "color": "1"},
    {"id": "n", "type": "file", "file": "Notas/Plano.md", "x": 80, "y": 20, "width": 260, "height": 120}],
    "edges": [{"id": "e", "fromNode": "a", "fromSide": "right", "toNode": "b", "toSide": "left", "label": "depois"},
              {"id": "f", "fromNode": "b", "fromSide": "bottom", "toNode": "n", "toSide": "top"}]})";

// The board drawn filling the window; `prepare` changes its state before the frames.
ui_testing::Shot shoot(bool dark, const char* name,
                       const std::function<void(app::App&, gui::Context&)>& prepare) {
    ui_testing::AppWindow w;
    w.write(PATH, BOARD);
    w.write("Notas/Plano.md",
            "---\ntags: [plano]\n---\n# Plano\n\nTrês etapas, revistas às sextas.\n");
    for (int i = 0; i < 12; ++i) w.write(fmt::format("Notas/Ideia {:02}.md", i), "x");
    w.write("Imagens/Capa.png", "x");
    if (!w.open(SIZE, dark, true)) return {};
    app::App& a = *w.app;
    app::CanvasBoard& board = a.session->canvas->boards[std::string(PATH)];
    board.state.zoom = 1;
    bool prepared = false;
    ui_testing::Shot shot;
    shot.picture = w.picture(
        "canvas", std::nullopt, &theme::Palette::bg,
        [&](gui::Ui& ui) { a.ui_canvas(ui, ui.ctx().screen(), PATH); },
        [&](gui::Context& ctx) {
            if (!prepared) prepare(a, ctx);
            prepared = true;
        });
    shot.palette = a.palette;
    if (shot.picture) ui_testing::keep(*shot.picture, name);
    return shot;
}

gui::Rect scaled(const ui_testing::Shot& shot, gui::Rect r) {
    const float scale = float(shot.picture->width) / SIZE.x;
    return {r.min * scale, r.max * scale};
}

int inked(const ui_testing::Shot& shot, gui::Color colour, gui::Rect where, int tolerance = 40) {
    return shot.pixels_near(scaled(shot, where), colour, tolerance);
}

TEST(CanvasCapture, AGroupWithItsTitleAndALabelledArrow) {
    for (const bool dark : {true, false}) {
        const ui_testing::Shot shot =
            shoot(dark, dark ? "canvas-grupo-escuro.png" : "canvas-grupo-claro.png",
                  [](app::App&, gui::Context&) {});
        ASSERT_TRUE(shot.picture);
        const theme::Palette& p = shot.palette;
        // The title sits above the group's top edge at y 90, its left edge at x 50.
        EXPECT_GT(inked(shot, p.text, {{50, 70}, {110, 88}}), 20) << "the group's title";
        EXPECT_EQ(inked(shot, p.text, {{30, 70}, {48, 88}}), 0) << "nothing left of it";
        // The arrow's label at its middle, between x 280 and 570 at y 195.
        EXPECT_GT(inked(shot, p.text, {{395, 185}, {455, 205}}), 10) << "the arrow's label";
        // The head ends on b's left side, pointing right.
        EXPECT_GT(inked(shot, p.text_faint, {{558, 204}, {570, 216}}), 10) << "the head";
        EXPECT_GT(inked(shot, gui::Color::rgb(0xFB, 0x46, 0x4C), {{568, 168}, {772, 172}}), 100)
            << "b's outline in its colour";
        EXPECT_GT(inked(shot, p.text_muted, {{530, 320}, {600, 338}}), 10)
            << "the note's name above its card";
    }
}

TEST(CanvasCapture, ASelectedCardWithItsHandlesAndTheColourDots) {
    for (const bool dark : {true, false}) {
        const ui_testing::Shot shot =
            shoot(dark, dark ? "canvas-selecao-escuro.png" : "canvas-selecao-claro.png",
                  [](app::App& a, gui::Context&) {
                      a.session->canvas->boards[std::string(PATH)].state.selected = "b";
                  });
        ASSERT_TRUE(shot.picture);
        const theme::Palette& p = shot.palette;
        // b spans (570, 170) to (770, 250): handles at the sides' middles, the grip in the corner.
        for (const gui::Vec2 handle :
             {gui::Vec2{670, 170}, gui::Vec2{770, 210}, gui::Vec2{670, 250}, gui::Vec2{570, 210}}) {
            EXPECT_GT(inked(shot, p.accent, gui::Rect::from_center(handle, {14, 14})), 20)
                << handle.x << "," << handle.y;
        }
        EXPECT_GT(inked(shot, p.accent, {{759, 239}, {768, 248}}), 5) << "the grip's mark";
        // Seven dots 22 points apart, 16 points above the toolbar (top at 567).
        for (int i = 1; i <= 6; ++i) {
            const gui::Color colour = *canvas_view::colour_of(std::to_string(i));
            EXPECT_GT(inked(shot, colour, gui::Rect::from_center({384.0f + 22 * i, 551}, {10, 10})),
                      20)
                << "dot " << i;
        }
    }
}

TEST(CanvasCapture, TheNotePickerAboveItsButton) {
    for (const bool dark : {true, false}) {
        const ui_testing::Shot shot =
            shoot(dark, dark ? "canvas-seletor-escuro.png" : "canvas-seletor-claro.png",
                  [](app::App&, gui::Context& ctx) {
                      gui::open_popup(ctx, gui::Id::make("canvas-picker"));
                  });
        ASSERT_TRUE(shot.picture);
        const theme::Palette& p = shot.palette;
        // The picker's bottom-left corner on button 1's top-left corner (416, 573).
        EXPECT_GT(inked(shot, p.text, {{420, 273}, {636, 570}}), 100) << "the names";
        EXPECT_EQ(inked(shot, p.text, {{0, 273}, {410, 560}}, 10), 0) << "nothing left of it";
    }
}

}  // namespace
