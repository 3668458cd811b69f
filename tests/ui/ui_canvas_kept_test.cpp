// A board that looks as it did is not painted again: its kept drawing stands in for the grid,
// arrows and cards. What a frame draws then is exactly what painting the board afresh draws,
// after every change that alters how the board looks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app_vault_images.h"
#include "canvas_fixture.h"
#include "gui/drawn_corners.h"
#include "image_fixtures.h"
#include "theme.h"

namespace {

using Mode = gui::KeptDrawing<app::BoardLook>::Mode;
using PieceMode = gui::KeptDrawing<app::PieceLook>::Mode;

constexpr std::string_view BOARD = R"({"nodes": [
  {"id": "a", "type": "text", "text": "um cartão com texto que quebra em linhas", "x": -300, "y": -200, "width": 120, "height": 90, "color": "2"},
  {"id": "b", "type": "file", "file": "Nota.md", "x": -100, "y": -200, "width": 160, "height": 120},
  {"id": "c", "type": "file", "file": "foto.png", "x": 100, "y": -200, "width": 120, "height": 90},
  {"id": "d", "type": "link", "url": "https://exemplo.org", "x": -300, "y": 50, "width": 140, "height": 60},
  {"id": "g", "type": "group", "label": "Grupo", "x": -120, "y": 20, "width": 300, "height": 180},
  {"id": "e", "type": "text", "text": "dentro", "x": -90, "y": 60, "width": 100, "height": 60}],
 "edges": [{"id": "ab", "fromNode": "a", "toNode": "b", "label": "liga"},
           {"id": "bc", "fromNode": "b", "toNode": "c", "color": "4"}]})";

using gui::testing::Corner;

class KeptBoard : public CanvasFixture {
protected:
    void SetUp() override {
        put("Nota.md", "---\ntags: [a]\n---\nO corpo da nota.");
        dir.write("cofre/foto.png", image_fixtures::png(image_fixtures::solid(8, 6, 200, 40, 40)));
        open_board(BOARD);
        settle();
    }
    // Frames until the board is kept (a key's first frame paints, its second records).
    void settle() {
        for (int i = 0; i < 6 && mode() != Mode::Kept; ++i) draw();
    }
    Mode mode() const { return app->session->canvas->drawing.mode(); }
    std::vector<Corner> drawn_corners() const {
        return gui::testing::corners_of(runner.last_output());
    }
    // The frame as it is, then the same frame painted afresh.
    void expect_as_painted_afresh() {
        draw();
        const std::vector<Corner> kept = drawn_corners();
        app->session->canvas->drawing.forget();
        draw();
        EXPECT_EQ(mode(), Mode::Live);
        const std::vector<Corner> fresh = drawn_corners();
        ASSERT_EQ(kept.size(), fresh.size());
        EXPECT_TRUE(kept == fresh);
    }
};

TEST_F(KeptBoard, AnUnchangedBoardIsCopiedAsItWasPainted) {
    EXPECT_EQ(mode(), Mode::Kept);
    expect_as_painted_afresh();
    settle();
    click(screen(-240, -155));  // a card's body: selected, its handles drawn
    settle();
    EXPECT_EQ(mode(), Mode::Kept);
    expect_as_painted_afresh();
}

TEST_F(KeptBoard, EachChangeOfHowTheBoardLooksPaintsItAgain) {
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"a card selected", [&] { click(screen(-240, -155)); }},
        {"an arrow selected", [&] { state().selected = "bc"; }},
        {"nothing selected", [&] { click(screen(250, 200)); }},
        {"zoomed", [&] { wheel_zoom(screen(0, 0), 1.25f); }},
        {"scrolled",
         [&] {
             shell.push(gui::event::Scroll{{0, 40}, {}});
             for (int i = 0; i < 60; ++i) draw();  // the smoothed scroll spent
         }},
        {"the light palette", [&] { app->palette = theme::palette(false, 0); }},
        {"the card's note edited", [&] { ASSERT_FALSE(app->vault->set_text("Nota.md", "outro")); }},
        {"the images forgotten", [&] { app->session->images->texturas.esquece(); }},
        {"the glyphs dropped", [&] { gui::text_engine(context).fonts().atlas().clear(); }},
        {"the board's text changed",
         [&] {
             std::string changed(BOARD);
             changed.replace(changed.find("dentro"), 6, "fora!!");
             ASSERT_FALSE(app->vault->set_text(PATH, changed));
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        settle();
        ASSERT_EQ(mode(), Mode::Kept);
        change();
        expect_as_painted_afresh();
    }
}

// While a drag moves a card, what does not move is kept in pieces around it: each frame of the
// drag draws what painting the board afresh draws, and the vault holds what writing the whole
// document gives, although only the moved node's bytes are handed to it.
TEST_F(KeptBoard, ADraggedCardIsPaintedAmongTheBoardKeptAroundIt) {
    struct Case {
        std::string name;
        gui::Vec2 grab;
        gui::Vec2 by;
    };
    const std::vector<Case> cases = {
        {"the first card resized by its grip", screen(-185, -115), {40, 25.5f}},
        {"the first card, an arrow leaving it", screen(-240, -155), {37.3f, 12.6f}},
        {"a card between its two arrows", screen(-20, -140), {-55.5f, 80}},
        {"the last card, over the group", screen(-40, 90), {120, -200}},
        {"the group by its title strip", screen(150, 25), {30.25f, 30}},
    };
    auto& views = *app->session->canvas;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settle();
        shell.set_time(shell.now() + 1);
        move(c.grab);
        press(c.grab);
        for (int step = 1; step <= 3; ++step) {
            move(c.grab + c.by * (float(step) / 3));
            for (int i = 0; i < 4; ++i) draw();  // still held: the pieces settle
            ASSERT_FALSE(views.pieces.empty()) << "the board is kept in pieces";
            for (const auto& piece : views.pieces) EXPECT_EQ(piece.mode(), PieceMode::Kept);
            const std::vector<Corner> kept = drawn_corners();
            for (auto& piece : views.pieces) piece.forget();
            draw();
            EXPECT_EQ(views.pieces.front().mode(), PieceMode::Live);
            const std::vector<Corner> fresh = drawn_corners();
            ASSERT_EQ(kept.size(), fresh.size());
            EXPECT_TRUE(kept == fresh);
            EXPECT_EQ(text(), canvas::serialize(state().doc));
        }
        release(c.grab + c.by);
        draw();
        EXPECT_TRUE(views.pieces.empty()) << "the board is whole again";
        EXPECT_EQ(text(), canvas::serialize(state().doc));
        expect_as_painted_afresh();
    }
    EXPECT_TRUE(doc()["nodes"][0]["width"].is_number_integer());
    EXPECT_EQ(doc()["nodes"][0]["width"], 160) << "resized by 40";
    EXPECT_EQ(doc()["nodes"][0]["x"], -300 + 37) << "then moved by 37.3";
}

// The node a drag writes alone is written where it stands in the text the vault now holds: a
// text changed outside during the drag (a node grown before the dragged one) is read again and
// the drag goes on over it.
TEST_F(KeptBoard, ADragOverATextChangedOutsideWritesWhatTheDocumentHolds) {
    const gui::Vec2 grab = screen(-40, 90);  // "e", the last card
    shell.set_time(shell.now() + 1);
    move(grab);
    press(grab);
    move(grab + gui::Vec2{10.5f, 0});
    std::string changed(BOARD);
    const std::string longer = "um cartão com texto bem mais longo do que era antes";
    const std::string_view before = "um cartão com texto que quebra em linhas";
    changed.replace(changed.find(before), before.size(), longer);
    ASSERT_FALSE(app->vault->set_text(PATH, changed));
    for (const gui::Vec2 by : {gui::Vec2{20.25f, 5}, gui::Vec2{30, 7.5f}, gui::Vec2{31, 7.5f}}) {
        move(grab + by);
        EXPECT_EQ(text(), canvas::serialize(state().doc));
    }
    release(grab + gui::Vec2{31, 7.5f});
    EXPECT_EQ(text(), canvas::serialize(state().doc));
    EXPECT_EQ(doc()["nodes"][0]["text"], longer);
    EXPECT_EQ(doc()["nodes"][5]["x"], -70) << "-90 moved by the 20.5 that followed, rounded";
}

// A zoom lays the cards' texts out at the new size from the shaping they kept: each notch draws
// what laying every text out afresh at that size draws.
TEST_F(KeptBoard, AZoomDrawsWhatLayingTheTextsOutAfreshDraws) {
    auto& views = *app->session->canvas;
    for (const float factor : {1.1f, 1.1f, 1.25f, 1 / 1.1f, 0.8f, 0.5f, 0.9f, 3.0f}) {
        SCOPED_TRACE(factor);
        wheel_zoom(screen(30, -40), factor);
        const std::vector<Corner> zoomed = drawn_corners();
        views.texts = app::BoardTexts{};
        views.drawing.forget();
        draw();
        const std::vector<Corner> fresh = drawn_corners();
        ASSERT_EQ(zoomed.size(), fresh.size());
        EXPECT_TRUE(zoomed == fresh);
    }
}

// Through many notches each text is laid out again in the memory of its last size, never afresh:
// every notch still draws what laying every text out afresh draws, with one text shown at two
// widths (the left card cut by the view's edge), one shown twice at one width, and cards leaving
// the view and coming back.
TEST_F(CanvasFixture, ZoomingOnDrawsWhatLayingTheTextsOutAfreshDraws) {
    open_board(R"({"nodes": [
      {"id": "a", "type": "text", "text": "o mesmo texto em dois cartões", "x": -460, "y": -100, "width": 200, "height": 90},
      {"id": "b", "type": "text", "text": "o mesmo texto em dois cartões", "x": 0, "y": -100, "width": 200, "height": 90},
      {"id": "c", "type": "text", "text": "o mesmo texto em dois cartões", "x": 0, "y": 100, "width": 200, "height": 90},
      {"id": "d", "type": "text", "text": "outro\ncom duas linhas e mais palavras", "x": 250, "y": 0, "width": 120, "height": 90},
      {"id": "g", "type": "group", "label": "Grupo", "x": -20, "y": -140, "width": 480, "height": 360}],
     "edges": [{"id": "ab", "fromNode": "a", "toNode": "b", "label": "liga"}]})");
    draw();
    auto& views = *app->session->canvas;
    for (const float factor : {1.1f, 1.1f, 3.0f, 1 / 3.0f, 0.5f, 0.9f, 2.0f, 1.25f, 0.8f}) {
        SCOPED_TRACE(factor);
        wheel_zoom(screen(-20, 10), factor);
        const std::vector<gui::testing::Corner> zoomed =
            gui::testing::corners_of(runner.last_output());
        app::BoardTexts kept = std::move(views.texts);
        views.texts = app::BoardTexts{};
        views.drawing.forget();
        draw();
        const std::vector<gui::testing::Corner> fresh =
            gui::testing::corners_of(runner.last_output());
        ASSERT_EQ(zoomed.size(), fresh.size());
        EXPECT_TRUE(zoomed == fresh);
        views.texts = std::move(kept);
        views.drawing.forget();
    }
}

TEST_F(KeptBoard, AnOpenEditorPaintsTheBoardEveryFrame) {
    click(screen(-240, -155));
    settle();
    ASSERT_EQ(mode(), Mode::Kept) << "the card selected, and its board kept";
    double_click(screen(-240, -155));
    for (int i = 0; i < 3; ++i) draw();
    EXPECT_TRUE(state().editing);
    EXPECT_EQ(mode(), Mode::Live);
}

}  // namespace
