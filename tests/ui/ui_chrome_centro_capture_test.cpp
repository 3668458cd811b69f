// The centre pane in a real window under X (Xvfb in CI): a note under its header with a second
// note beside it ("centro-nota-lateral.png" under VELLUMARK_KEEP_CAPTURE): the main view ends at
// the split, the separator lies on it, the side note's title sits centred over its half and its
// body, without the front matter, is drawn by the reading view in its column. A note whose file
// went while it held unsaved text, its notice and its text in the tab.
#include <gtest/gtest.h>

#include <filesystem>

#include "app_capture.h"

namespace {

using ui_testing::channel_distance;
using ui_testing::count_pixels;

TEST(CentreCapture, ASideNoteTakesTheRightHalfBesideTheNote) {
    ui_testing::AppWindow w;
    w.write("Inicio.md", "# Início\n\nA nota principal, com um parágrafo de texto.\n");
    w.write("Lado.md",
            "---\ntags: [lado]\n---\n# Ao lado\n\nLida sem ser editada, sem as propriedades.\n");
    constexpr gui::Vec2 SIZE{1000, 560};
    ASSERT_TRUE(w.open(SIZE, true));
    app::App& a = *w.app;
    w.show("Inicio.md");
    a.session->side_note = "Lado.md";
    const auto picture = w.picture("centro", std::nullopt, &theme::Palette::bg,
                                   [&](gui::Ui& ui) { a.ui_center(ui, ui.ctx().screen()); });
    ASSERT_TRUE(picture);
    ui_testing::keep(*picture, "centro-nota-lateral.png");
    const theme::Palette& p = a.palette;
    const float scale = float(picture->width) / SIZE.x;
    auto pixels = [&](gui::Rect r) { return gui::Rect{r.min * scale, r.max * scale}; };
    auto inked = [&](gui::Color colour, gui::Rect where) {
        return count_pixels(*picture, pixels(where), [&](const std::uint8_t* px) {
            return channel_distance(px, colour) <= 40;
        });
    };
    EXPECT_TRUE(a.session->side_note) << "its file is in the vault";
    EXPECT_GT(inked(p.border, {{500, 100}, {501, 500}}), 300) << "the separator at split + 0.5";
    EXPECT_GT(inked(p.text_muted, {{700, 10}, {800, 30}}), 20) << "the title over its half";
    EXPECT_GT(inked(p.text, {{0, 40}, {500, 300}}), 20) << "the note in the left half";
    EXPECT_GT(inked(p.text, {{525, 90}, {1000, 300}}), 20) << "the side note's body, read";
    EXPECT_EQ(inked(p.text, {{501, 40}, {524, 560}}), 0) << "its column starts at split + 25";
}

// A note whose file went while it held unsaved text ("centro-nota-pendente.png" and
// "centro-nota-pendente-light.png"): the red notice over the text, the button under it, and the
// text itself below, each inside the column.
TEST(CentreCapture, UnsavedTextWhoseFileWentShowsUnderItsNotice) {
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        ui_testing::AppWindow w;
        w.write("Inicio.md", "# Início\n\ntexto salvo\n");
        constexpr gui::Vec2 SIZE{800, 500};
        ASSERT_TRUE(w.open(SIZE, dark));
        app::App& a = *w.app;
        w.show("Inicio.md");
        ASSERT_FALSE(a.vault->set_text("Inicio.md", "# Início\n\nUm parágrafo ainda não salvo.\n"));
        std::filesystem::remove(w.dir / "cofre" / "Inicio.md");
        (void)a.vault->rescan();
        const auto picture = w.picture("centro", std::nullopt, &theme::Palette::bg,
                                       [&](gui::Ui& ui) { a.ui_center(ui, ui.ctx().screen()); });
        ASSERT_TRUE(picture);
        ui_testing::keep(*picture,
                         dark ? "centro-nota-pendente.png" : "centro-nota-pendente-light.png");
        const theme::Palette& p = a.palette;
        const float scale = float(picture->width) / SIZE.x;
        auto inked = [&](gui::Color colour, gui::Rect where) {
            return count_pixels(
                *picture, {where.min * scale, where.max * scale},
                [&](const std::uint8_t* px) { return channel_distance(px, colour) <= 40; });
        };
        EXPECT_GT(inked(p.danger, {{0, 40}, {800, 200}}), 50) << "the notice in red";
        EXPECT_GT(inked(p.text, {{0, 120}, {800, 500}}), 50) << "the text below it";
    }
}

}  // namespace
