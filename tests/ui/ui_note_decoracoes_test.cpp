// The body editor's decorations: a list marker's indent, a task box toggled in the buffer, and
// the body drawn in an App over a vault (task boxes clicked beside them, the code buttons).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "../gui/harness.h"
#include "app_fixture.h"
#include "app_note_body.h"
#include "codigo.h"
#include "editor_format.h"
#include "editor_tabela_layout.h"
#include "gui/widgets/text_edit_state.h"
#include "gui/widgets/widgets_text.h"
#include "ui_note.h"

namespace {

TEST(LineIndent, SpacesCountOneAndTabsFour) {
    gui::testing::Harness h;
    const std::string text = "- a\n\t- b\n - c\n  - d\n\t  - e\n";
    gui::GalleyRef galley;
    h.frame([&](gui::Context& ctx) {
        galley = gui::text_engine(ctx).layout_text(
            text, gui::TextFormat::simple({16, gui::FontFamily::proportional()}, {}), {});
    });
    const float step = std::round(1.5f * 16);
    const struct {
        std::size_t first_char;
        float want;
    } cases[] = {{0, 0}, {4, 2 * step}, {9, 0}, {14, step}, {20, 3 * step}};
    for (const auto& c : cases) {
        EXPECT_EQ(ui_note::recuo_da_linha(*galley, c.first_char, 16), c.want) << c.first_char;
    }
}

TEST(TaskToggle, TheCharacterAfterTheLinesFirstBracket) {
    const struct {
        std::string text;
        std::size_t first_char;
        std::optional<std::string> want;
    } cases[] = {
        {"- [ ] a", 0, "- [x] a"},
        {"- [x] a", 0, "- [ ] a"},
        {"- [X] a", 0, "- [ ] a"},
        {"é\n- [ü] a", 2, "é\n- [ ] a"},  // characters, not bytes
        {"a [\nb", 0, std::nullopt},      // the "[" ends its line: the line feed stays
        {"a [", 0, std::nullopt},
        {"sem\n- [ ] a", 0, std::nullopt},  // the line's own "[", not the next line's
        {"- [ ] a", 30, std::nullopt},      // the buffer moved since the layout
    };
    for (const auto& c : cases) {
        std::string buffer = c.text;
        const bool changed = ui_note::alterna_tarefa(buffer, c.first_char);
        EXPECT_EQ(changed, c.want.has_value()) << c.text;
        EXPECT_EQ(buffer, c.want.value_or(c.text)) << c.text;
    }
}

// [SECTION] The body in an App

using app::acoes::SendBlock;

class Decorations : public AppFixture {
protected:
    void open(std::string_view path) {
        app->tabs = {app::Tab{.view = app::FileView{std::string(path)}, .id = 5}};
        app->active = 0;
        shown = std::string(path);
    }
    void draw() {
        runner.frame([this](gui::Context& ctx) {
            gui::show_area(
                ctx, gui::Id::make("tab"), {.position = {0, 0}, .size = gui::Vec2{800, 600}},
                [&](gui::Ui& ui) {
                    app->ui_body_editor(ui, shown, WIDTH, false, 5, {{0, 0}, {800, 600}}, 0);
                });
        });
        EXPECT_TRUE(context.duplicate_ids().empty());
    }
    // Where line `n`'s row lies in the body's last layout.
    gui::Rect row(std::size_t n) {
        const gui::GalleyRef galley = app->session->note->corpo_layout.layout(
            context, app->session->note->editor.buffer(), WIDTH);
        std::size_t at = 0;
        for (std::size_t k = 0; k < n; ++k)
            at = app->session->note->editor.buffer().find('\n', at) + 1;
        return galley->row_of_char(editor::chars_to(app->session->note->editor.buffer(), at))
            .rect();
    }
    void click(gui::Vec2 at) {
        shell.push(gui::event::PointerMoved{at});
        shell.push(gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}});
        shell.push(gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}});
    }
    std::string text_of(std::string_view path) const { return app->vault->doc(path)->text; }

    static constexpr float WIDTH = 600;
    std::string shown;
};

TEST_F(Decorations, AClickTwoPointsBesideATaskBoxTogglesItFourPointsDoesNot) {
    put("T.md", "intro\n\n- [ ] a\n");
    start_in_vault();
    open("T.md");
    draw();
    draw();
    const float f = app->config.settings.font_size;
    const gui::Rect line = row(2);
    const gui::Vec2 centre{std::round(1.5f * f) / 2, line.center().y};
    click({centre.x, centre.y + 7.5f + 4});
    draw();
    draw();
    EXPECT_EQ(text_of("T.md"), "intro\n\n- [ ] a\n") << "4 points below the box";
    // Away from the line the box is painted again (the click put the caret on it).
    click({300, row(0).center().y});
    draw();
    draw();
    click({centre.x, centre.y + 7.5f + 2});
    draw();
    draw();
    EXPECT_EQ(text_of("T.md"), "intro\n\n- [x] a\n");
}

TEST_F(Decorations, CodeButtonsCopyAndSendTheBlock) {
    put("C.md", "intro\n\n```ps1\nGet-Date\n```\n\nfim\n");
    start_in_vault();
    open("C.md");
    draw();
    draw();
    const float m = row(2).center().y;
    click({WIDTH - 10, m});
    draw();
    EXPECT_TRUE(has_toast("Código copiado."));
    click({WIDTH - 36, m});
    draw();
    ASSERT_EQ(app->actions.size(), 1u);
    const auto* send = std::get_if<SendBlock>(&app->actions[0]);
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->language, "ps1");
    EXPECT_EQ(send->code, "Get-Date");
    // The stand-alone window has no send button.
    app->actions.clear();
    app->avulso = ui_avulso::Avulso{};
    click({WIDTH - 36, m});
    draw();
    EXPECT_TRUE(app->actions.empty());
}

// The bounds of what the last frame filled in `color`; none when nothing was.
std::optional<gui::Rect> filled_in(const gui::FrameOutput& out, gui::Color color) {
    std::optional<gui::Rect> bounds;
    for (const ImDrawList* list : out.draw_lists) {
        for (const ImDrawVert& vertex : list->VtxBuffer) {
            if (vertex.col != gui::to_im(color)) continue;
            const gui::Rect point{gui::from_im(vertex.pos), gui::from_im(vertex.pos)};
            bounds = bounds ? bounds->union_with(point) : point;
        }
    }
    return bounds;
}

// A grid table's text is hidden under its wrapped cells, each laid out on its own: a code span
// gets its box around the cell's own text, and none where the hidden text lies.
TEST_F(Decorations, InlineCodeInAWrappedCellHasItsBoxAroundTheCellsText) {
    const std::string longa =
        "uma célula com texto bastante longo, que não cabe na largura da nota e por isso quebra "
        "em várias linhas antes de chegar ao";
    put("G.md", "| Item | Nota |\n|---|---|\n| " + longa + " `codigo` | b |\n\nfim\n");
    start_in_vault();
    open("G.md");
    draw();
    draw();
    const auto& cells = app->session->note->corpo_layout.enfeites().textos;
    const auto cell = std::ranges::find_if(cells, [](const editor_tabela::TextoCelula& c) {
        return c.texto && c.texto->text().find("codigo") != std::string_view::npos;
    });
    ASSERT_NE(cell, cells.end()) << "the table is a grid of wrapped cells";
    const std::string_view text = cell->texto->text();
    const std::size_t first = editor::chars_to(text, text.find("codigo"));
    const gui::Rect start = cell->texto->char_rect(first);
    const gui::Rect end = cell->texto->char_rect(first + 5);
    ASSERT_EQ(start.min.y, end.min.y) << "the code stands on one row";
    const std::optional<gui::Rect> box = filled_in(runner.last_output(), app->palette.code_bg);
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->min.x, cell->posicao.x + start.min.x - editor::CODE_PADDING, 1.0f);
    EXPECT_NEAR(box->max.x, cell->posicao.x + end.max.x + editor::CODE_PADDING, 1.0f);
    EXPECT_NEAR(box->center().y, cell->posicao.y + start.center().y, 1.0f);
}

}  // namespace
