// Pipe tables in the text-edit widget through the body layouter, in a real window under X (Xvfb
// in CI): the sample vault's "Notas/Guia rápido.md" with its table aligned; the same at a narrow
// width as a grid with the caret elsewhere and as text with the caret in it; a table with emoji,
// bold and code in its cells (aligned, and as a grid); one with too many columns; on the dark and
// the light palette ("tabelas-escuro.png" and "tabelas-claro.png" under VELLUMARK_KEEP_CAPTURE).
// Grid lines, wrapped cells, underlines and emoji are painted as the note view paints them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "capture.h"
#include "editor_live.h"
#include "gui/widgets/shapes.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/widgets_text.h"
#include "guia_note.h"
#include "markdown.h"
#include "theme.h"
#include "twemoji.h"

namespace {

using ui_testing::GUIA;

constexpr std::string_view ricas =
    "Células ricas:\n"
    "\n"
    "| Item | Estado | Nota |\n"
    "|:---|:---:|---:|\n"
    "| **Plano** 😀 | `feito` | [link](http://a.b) |\n"
    "| Revisão 🎉 | *aberto* | 12 |\n"
    "\n"
    "fim";

constexpr std::string_view largas =
    "Colunas demais:\n"
    "\n"
    "| alfa | beta | gama | delta | épsilon | zeta | eta |\n"
    "|---|---|---|---|---|---|---|\n"
    "| 1 | 2 | 3 | 4 | 5 | 6 | 7 |\n"
    "\n"
    "fim";

struct Case {
    std::string_view text;
    std::string_view caret;  // the caret stands before this
    float width;
};
constexpr Case cases[] = {
    {GUIA, "Volte", 440}, {GUIA, "Volte", 150}, {GUIA, "Nova nota", 150},
    {ricas, "fim", 440},  {ricas, "fim", 200},  {largas, "fim", 300},
};
constexpr gui::Vec2 panel{470, 400};
constexpr float size = 16;

struct Panel {
    std::string text;
    std::size_t caret = 0;
    float width = 0;
    gui::Vec2 origin;
    editor::BodyLayouter layouter;
    realce::Cache colouring;
    editor_tabela::CachePlano plans;
    gui::Id id;
    gui::TextEditOutput out;
};

void draw(gui::Context& ctx, const theme::Palette& palette, Panel& p) {
    const gui::Painter painter = ctx.painter();
    painter.rect_filled(gui::Rect::from_size(p.origin, panel), {}, palette.bg);
    painter.rect_filled(gui::Rect::from_size(p.origin + gui::Vec2{p.width + 16, 0}, {2, panel.y}),
                        {}, palette.border);
    gui::TextEditState state = gui::TextEditState::load(ctx, p.id).value_or(gui::TextEditState{});
    state.cursor = gui::CursorRange::caret(p.caret);
    state.store(ctx, p.id);
    p.layouter.prepare(palette, size, false, editor::Selection{p.caret, p.caret}, {}, 0,
                       p.colouring);
    p.layouter.prepare_tables(nullptr, 0, p.plans);
    gui::TextEditOptions options;
    options.multiline = true;
    options.frame = false;
    options.margin = gui::Margin{};
    options.desired_width = p.width;
    options.layouter = p.layouter.for_widget(ctx);
    gui::show_area(ctx, p.id.with("area"),
                   {.position = p.origin + gui::Vec2{16, 12}, .size = panel - gui::Vec2{32, 24}},
                   [&](gui::Ui& ui) { p.out = gui::text_edit(ui, p.id, p.text, options); });
    const gui::Vec2 at = p.out.galley_pos;
    gui::TextEngine& engine = gui::text_engine(ctx);
    for (const editor_tabela::Grade& grade : p.layouter.grades()) {
        gui::paint_shapes(
            painter, engine,
            editor_tabela::formas(grade, at, palette.border, ctx.input().pixels_per_point));
    }
    gui::paint_shapes(painter, engine,
                      editor_tabela::formas_dos_enfeites(p.layouter.enfeites(), at, palette.text));
    const auto [outside, aligned] = p.layouter.enfeites().separa(p.layouter.marks());
    twemoji::pinta_marcas(painter, ctx, *p.out.galley, at.x, at.y, outside, size);
    twemoji::pinta_marcas(painter, ctx, *p.out.galley, at.x, at.y, aligned, size);
    for (const editor_tabela::TextoCelula& cell : p.layouter.enfeites().textos) {
        twemoji::pinta_marcas(painter, ctx, *cell.texto, at.x + cell.posicao.x,
                              at.y + cell.posicao.y, cell.marcas, size);
    }
}

void capture(bool dark, const char* name) {
    const theme::Palette palette = theme::palette(dark, 210);
    const auto window = ui_testing::open_window({3 * panel.x, 2 * panel.y}, true);
    ASSERT_TRUE(window);
    theme::apply_style(window->context(), palette);
    std::vector<std::unique_ptr<Panel>> panels;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto p = std::make_unique<Panel>();
        p->text = std::string(cases[i].text);
        p->caret = editor::chars_to(p->text, p->text.find(cases[i].caret));
        p->width = cases[i].width;
        p->origin = {static_cast<float>(i % 3) * panel.x, static_cast<float>(i / 3) * panel.y};
        p->id = gui::Id::make("tabela").with(static_cast<std::uint64_t>(i));
        panels.push_back(std::move(p));
    }
    const auto picture = ui_testing::capture(*window, [&](gui::Context& ctx) {
        for (auto& p : panels) draw(ctx, palette, *p);
    });
    ASSERT_TRUE(picture);
    ui_testing::keep(*picture, name);

    // The forms each case asks for.
    EXPECT_EQ(panels[0]->layouter.enfeites().alinhadas.size(), 1u);
    EXPECT_EQ(panels[1]->layouter.enfeites().em_grade.size(), 1u);
    EXPECT_TRUE(panels[2]->layouter.grades().empty());
    EXPECT_EQ(panels[3]->layouter.enfeites().alinhadas.size(), 1u);
    EXPECT_EQ(panels[3]->layouter.enfeites().sublinhados.size(), 1u);
    EXPECT_EQ(panels[4]->layouter.enfeites().em_grade.size(), 1u);
    EXPECT_TRUE(panels[5]->layouter.larga_demais());
    // Grid lines drawn in the border colour inside the aligned table's panel.
    EXPECT_GT(ui_testing::count_pixels(*picture, gui::Rect::from_size(panels[0]->origin, panel),
                                       [&](const std::uint8_t* px) {
                                           return ui_testing::channel_distance(px,
                                                                               palette.border) <= 8;
                                       }),
              400);
}

TEST(EditorTabelaCapture, TablesInTheDarkPalette) {
    capture(true, "tabelas-escuro.png");
}

TEST(EditorTabelaCapture, TablesInTheLightPalette) {
    capture(false, "tabelas-claro.png");
}

}  // namespace
