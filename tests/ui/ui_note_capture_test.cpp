// The note tab in a real window under X (Xvfb in CI): a note with front matter in editing mode
// on the dark palette ("nota-edicao.png" under VELLUMARK_KEEP_CAPTURE), the same note in source
// mode with its gutter on the light one ("nota-codigo-light.png"), and an empty note with its
// hint ("nota-vazia.png"); the find bar with both rows over a note ("nota-busca.png", and
// "nota-busca-light.png"), and a title holding an emoji ("nota-titulo-emoji.png" dark,
// "nota-titulo-emoji-light.png"); source mode with line numbers and change marks from fake
// services ("nota-codigo-margem.png", "nota-codigo-margem-light.png").
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app_capture.h"
#include "app_note_body.h"
#include "margem_fakes.h"

namespace {

using ui_testing::channel_distance;
using ui_testing::count_pixels;

const char* const note =
    "---\ntags: [plano]\n---\n# Plano do trimestre\n\nMetas com **negrito** e *itálico*.\n\n"
    "- [ ] revisar o capítulo\n- [x] enviar o rascunho\n\n> Uma citação curta.\n\n"
    "| Tarefa | Dono |\n|---|:-:|\n| Revisar | Ana |\n| Publicar | Bruno |\n";

struct Shot : ui_testing::Shot {
    gui::Rect body;  // the body editor's row on the screen, from the tab's column
};

Shot shoot(const char* file, std::string_view text, bool dark, bool source, const char* name,
           const std::function<void(app::App&)>& prepare = {}) {
    ui_testing::AppWindow w;
    w.write(file, text);
    if (!w.open({800, 520}, dark)) return {};
    app::App& a = *w.app;
    w.show(file);
    a.tabs.edit(0).source = source;
    a.session->note->editor.pending_selection = std::pair<std::size_t, std::size_t>{3, 3};
    if (prepare) prepare(a);
    Shot shot;
    shot.picture = w.note_picture(file);
    const ui_note::Coluna c = ui_note::coluna(800, true, 0);
    shot.body = {{c.left, 31}, {c.left + c.col, 200}};
    if (shot.picture) ui_testing::keep(*shot.picture, name);
    return shot;
}

bool inked(const Shot& shot, gui::Color text, gui::Rect where) {
    return shot.pixels_near(where, text, 40) > 20;
}

TEST(NoteTabCapture, EditingModeShowsTheBodyInTheCentredColumn) {
    const Shot shot = shoot("Plano.md", note, true, false, "nota-edicao.png");
    ASSERT_TRUE(shot.picture);
    const theme::Palette p = theme::palette(true, 210);
    EXPECT_TRUE(inked(shot, p.text, shot.body));
    EXPECT_FALSE(inked(shot, p.text, {{0, 0}, {shot.body.min.x - 2, 520}})) << "left of the column";
}

TEST(NoteTabCapture, SourceModeLeavesTheGutterEmptyForTheMargin) {
    const Shot shot = shoot("Plano.md", note, false, true, "nota-codigo-light.png");
    ASSERT_TRUE(shot.picture);
    const theme::Palette p = theme::palette(false, 210);
    EXPECT_FALSE(inked(shot, p.text, {{0, 0}, {shot.body.min.x + 20, 520}}))
        << "left of the text only the margin, its numbers in the faint colour";
}

TEST(NoteTabCapture, AnEmptyNoteShowsTheHint) {
    const Shot shot = shoot("Vazia.md", "", true, false, "nota-vazia.png");
    ASSERT_TRUE(shot.picture);
    const theme::Palette p = theme::palette(true, 210);
    EXPECT_TRUE(inked(shot, p.text_faint, shot.body));
}

// The bar's strip in the bar colour across the window's top, the counter of the two matches.
void find_bar(bool dark, const char* name) {
    const Shot shot = shoot("Plano.md", note, dark, false, name, [](app::App& a) {
        a.session->note->editor.open_find(editor::FindBar::Replace);
        a.session->note->editor.find->query = "revisar";
        a.session->note->editor.find->replacement = "reler";
        a.session->note->editor.find->current = 1;
    });
    ASSERT_TRUE(shot.picture);
    const theme::Palette p = theme::palette(dark, 210);
    const int strip = count_pixels(*shot.picture, {{0, 0}, {800, 72}}, [&](const std::uint8_t* px) {
        return channel_distance(px, p.bg_side) <= 2;
    });
    EXPECT_GT(strip, 800 * 72 / 2) << "the strip is the bar's colour";
    EXPECT_TRUE(inked(shot, p.text_muted, {{0, 0}, {800, 40}})) << "the counter";
}

TEST(NoteTabCapture, TheFindBarWithBothRowsOverTheNote) {
    find_bar(true, "nota-busca.png");
    find_bar(false, "nota-busca-light.png");
}

// The title's emoji painted in colour over the title's row, which is in the title colour.
void title_with_emoji(bool dark, const char* name) {
    const Shot shot = shoot("Ideias 🚀.md", "Corpo da nota.\n", dark, false, name);
    ASSERT_TRUE(shot.picture);
    const theme::Palette p = theme::palette(dark, 210);
    const gui::Color title =
        gui::Color::from_straight(p.titulos.titulo.r, p.titulos.titulo.g, p.titulos.titulo.b, 255);
    const ui_note::Coluna c = ui_note::coluna(800, true, 0);
    const gui::Rect row{{c.left, 31}, {c.left + c.col, 31 + 1.618f * 16 * 1.5f}};
    EXPECT_TRUE(inked(shot, title, row)) << "the name";
    const int coloured = count_pixels(*shot.picture, row, [](const std::uint8_t* px) {
        const int high = std::max({px[0], px[1], px[2]}), low = std::min({px[0], px[1], px[2]});
        return high - low > 60;
    });
    EXPECT_GT(coloured, 20) << "the emoji's image";
}

TEST(NoteTabCapture, ATitleHoldingAnEmoji) {
    title_with_emoji(true, "nota-titulo-emoji.png");
    title_with_emoji(false, "nota-titulo-emoji-light.png");
}

// Lines 4 modified, 6 and 8 added, two lines removed before line 11 and one after the last.
void margin_with_marks(bool dark, const char* name) {
    auto s = std::make_shared<margem_fakes::Servicos>();
    s->consulta_inicia = false;
    alteracoes::Diff diff;
    diff.marcas.resize(16);
    diff.marcas[3] = alteracoes::Marca::Modificada;
    diff.marcas[5] = diff.marcas[7] = alteracoes::Marca::Adicionada;
    diff.remocoes = {{11, 2}, {18, 1}};
    s->responde_com = diff;
    const Shot shot = shoot("Plano.md", note, dark, true, name, [&](app::App& a) {
        a.margem = margem_fakes::margem(s);
        a.margem.guardar_abertura("Plano.md", note);  // the frame's upkeep is not drawn here
    });
    ASSERT_TRUE(shot.picture);
    const theme::Palette p = theme::palette(dark, config::Settings{}.accent_hue);
    const gui::Rect gutter{{30, 0}, {120, 520}};
    const auto pixels_of = [&](gui::Color c) {
        return count_pixels(*shot.picture, gutter,
                            [&](const std::uint8_t* px) { return channel_distance(px, c) <= 8; });
    };
    EXPECT_GT(pixels_of(p.success), 3 * 2 * 15) << "two added lines' bars";
    EXPECT_GT(pixels_of(p.accent), 3 * 15) << "the modified line's bar";
    EXPECT_GT(pixels_of(p.danger), 2 * 10) << "two removal triangles";
    EXPECT_TRUE(inked(shot, p.text_faint, gutter)) << "the line numbers";
}

TEST(NoteTabCapture, SourceModeShowsLineNumbersAndChangeMarks) {
    margin_with_marks(true, "nota-codigo-margem.png");
    margin_with_marks(false, "nota-codigo-margem-light.png");
}

}  // namespace
