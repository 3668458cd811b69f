// Text placed by the loaded faces' own measures: inline code on the baseline of the text around
// it in the live editor, its tables and headings and the reading view, at two sizes; table cells
// centred in their rows; emoji taking the room of their images.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "editor_format.h"
#include "editor_live.h"
#include "editor_tabela_layout.h"
#include "gui/harness.h"
#include "gui/widgets/widgets_text.h"
#include "markdown.h"
#include "reading.h"
#include "theme.h"
#include "twemoji.h"

namespace {

const theme::Palette palette = theme::palette(true, 210);

// The baseline of character `index`, from the text's top.
float baseline_of(const gui::Galley& galley, std::size_t index) {
    const gui::RowRef row = galley.row_of_char(index);
    return row.top() + row.row->glyphs.at(index - row.char_start).baseline;
}

std::size_t char_of(std::string_view shown, std::string_view piece) {
    const std::size_t at = shown.find(piece);
    EXPECT_NE(at, std::string_view::npos) << piece;
    return editor::chars_to(shown, at);
}

class FontMetrics : public ::testing::Test {
protected:
    FontMetrics() { theme::install_fonts(h.context); }

    gui::GalleyRef live(std::string_view text, float size) {
        gui::GalleyRef galley;
        h.frame([&](gui::Context& ctx) {
            const std::vector<markdown::Table> tables = markdown::tables(text);
            gui::LayoutJob job = editor::live_job(palette, text, {.size = size}).job;
            galley = editor_tabela::layout(ctx, palette, std::move(job), text, tables, size, 800,
                                           cache, std::nullopt)
                         .galley;
        });
        return galley;
    }

    gui::GalleyRef reading(std::string_view text, const gui::FontId& font) {
        gui::GalleyRef galley;
        h.frame([&](gui::Context& ctx) {
            galley = reading::layout(ctx, palette, text, font, palette.text, 800).galley;
        });
        return galley;
    }

    gui::testing::Harness h;
    editor_tabela::CachePlano cache;
};

// Each text holds the word "antes" in the body's face and "codigo" in inline code on one row.
const char* const with_code[] = {
    "antes `codigo` depois",
    "# antes `codigo` depois",
    "### antes `codigo`",
    "- [ ] antes `codigo`",
    "| antes | `codigo` |\n|---|---|\n| x | y |\n",
    "| a | b |\n|---|---|\n| antes | `codigo` |\n",
};

TEST_F(FontMetrics, InlineCodeSharesTheBaselineOfTheTextAroundItInTheLiveEditor) {
    for (const float size : {16.0f, 24.0f}) {
        for (const char* text : with_code) {
            SCOPED_TRACE(::testing::Message() << text << " at " << size);
            const gui::GalleyRef galley = live(text, size);
            // Each baseline lies on a whole pixel: they may differ by the rounding alone.
            const float text_line = baseline_of(*galley, char_of(text, "antes"));
            EXPECT_NEAR(baseline_of(*galley, char_of(text, "codigo")), text_line, 1.0f);
        }
    }
}

TEST_F(FontMetrics, InlineCodeSharesTheBaselineOfTheTextAroundItInTheReadingView) {
    for (const float size : {16.0f, 24.0f}) {
        for (const gui::FontId& font :
             {gui::FontId{size, gui::FontFamily::proportional()}, theme::semi(size * 1.5f)}) {
            SCOPED_TRACE(::testing::Message() << "at " << font.size);
            const std::string shown = "antes codigo depois";
            const gui::GalleyRef galley = reading("antes `codigo` depois", font);
            ASSERT_EQ(galley->text(), shown);
            EXPECT_NEAR(baseline_of(*galley, char_of(shown, "codigo")),
                        baseline_of(*galley, char_of(shown, "antes")), 1.0f);
        }
    }
}

TEST_F(FontMetrics, TheCodeBoxLeavesTheSpacesBesideTheSpanUncovered) {
    for (const std::string text : {"itálico, `código inline`, destaque", "a `b` c `dd` e"}) {
        SCOPED_TRACE(text);
        const float size = 16;
        const editor::LiveLayout laid = editor::live_job(palette, text, {.size = size});
        const gui::GalleyRef galley = live(text, size);
        const auto& ranges = laid.decos.at(0).code_ranges;
        ASSERT_FALSE(ranges.empty());
        const std::vector<gui::Shape> boxes =
            editor::fundos_codigo(*galley, {}, ranges, size, palette.code_bg);
        ASSERT_EQ(boxes.size(), ranges.size());
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            const gui::Rect box = std::get<gui::FilledRect>(boxes[i]).rect;
            // The space before the opening backtick and the one after the closing one.
            const std::size_t before = ranges[i].first - 2, after = ranges[i].second + 1;
            EXPECT_GE(box.min.x + 0.01f, galley->char_rect(before).max.x);
            EXPECT_LE(box.max.x - 0.01f, galley->char_rect(after).min.x);
        }
    }
}

TEST_F(FontMetrics, TableCellTextIsCentredInItsRowAndBodyRowsAreEquallyHigh) {
    const std::string text =
        "| Ação | Atalho |\n|---|---|\n| Nova nota | Ctrl+N |\n"
        "| Abrir | `Ctrl+O` |\n| Grafo | Ctrl+G |\n\nfim";
    for (const float size : {16.0f, 24.0f}) {
        SCOPED_TRACE(size);
        const std::vector<markdown::Table> tables = markdown::tables(text);
        gui::GalleyRef galley;
        std::vector<float> linhas;
        gui::FamilyMetrics metrics;
        h.frame([&](gui::Context& ctx) {
            gui::LayoutJob job = editor::live_job(palette, text, {.size = size}).job;
            const editor_tabela::Resultado r = editor_tabela::layout(
                ctx, palette, std::move(job), text, tables, size, 800, cache, std::nullopt);
            galley = r.galley;
            ASSERT_EQ(r.grades().size(), 1u);
            linhas = r.grades()[0].linhas;
            metrics = gui::text_engine(ctx).fonts().metrics(gui::FontFamily::proportional());
        });
        // The header's top, the line under it, each body row's top, the table's bottom.
        ASSERT_EQ(linhas.size(), 6u);
        const char* const cells[] = {"Ação", nullptr, "Nova", "Abrir", "Grafo"};
        for (std::size_t k = 0; k < 5; ++k) {
            if (cells[k] == nullptr) continue;
            SCOPED_TRACE(cells[k]);
            const float baseline = baseline_of(*galley, char_of(text, cells[k]));
            // The middle of the text's box, between its ascent and descent.
            const float middle = baseline - (metrics.ascent_em - metrics.descent_em()) / 2 * size;
            // The header's box also holds the 2-point separator row under its text.
            const float bottom = k == 0 ? linhas[1] : linhas[k + 1];
            EXPECT_NEAR(middle, (linhas[k] + bottom) / 2, k == 0 ? 1.0f + 1.0f : 1.0f);
        }
        EXPECT_FLOAT_EQ(linhas[3] - linhas[2], linhas[4] - linhas[3]);
        EXPECT_FLOAT_EQ(linhas[4] - linhas[3], linhas[5] - linhas[4]);
        EXPECT_NEAR(baseline_of(*galley, char_of(text, "Ctrl+O")),
                    baseline_of(*galley, char_of(text, "Abrir")), 1.0f);
    }
}

// The x extent of a character's room in a laid-out text.
std::pair<float, float> room_of(const gui::Galley& galley, std::size_t index) {
    return {galley.caret_rect(index).min.x, galley.caret_rect(index + 1).min.x};
}

TEST_F(FontMetrics, AnEmojiTakesTheRoomOfItsImageAndItsNeighboursKeepTheirs) {
    struct Case {
        const char* text;
        float size;
    };
    // 🎉 has no glyph in the faces; ✅ and ⭐ may have narrow ones; the last is a joined sequence.
    const Case cases[] = {{"emoji\U0001F389no", 16},
                          {"subitem\u2705 mais", 16},
                          {"a\u2b50b", 24},
                          {"x\U0001F44D\U0001F3FDy", 16},
                          {"um \U0001F468\u200D\U0001F469\u200D\U0001F467 dois", 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        twemoji::Montado montado = twemoji::monta(c.text, gui::FontId{c.size}, palette.text);
        ASSERT_EQ(montado.marcas.size(), 1u);
        const twemoji::Marca& mark = montado.marcas[0];
        gui::GalleyRef galley;
        h.frame([&](gui::Context& ctx) {
            galley = gui::text_engine(ctx).layout(std::move(montado.job));
        });
        const float image = twemoji::IMAGEM * c.size;
        const float left = galley->caret_rect(mark.inicio).min.x;
        const float right = galley->caret_rect(mark.fim).min.x;
        EXPECT_GE(right - left + 0.01f, image);
        // The letters beside it end before and start after its room.
        EXPECT_LE(room_of(*galley, mark.inicio - 1).second, left);
        EXPECT_GE(room_of(*galley, mark.fim).first, left + image - 0.01f);
    }
}

TEST_F(FontMetrics, AHeadingsEmojiTakesTheRoomOfAnImageAtTheHeadingsSize) {
    const std::string text = "# Um \U0001F389 dois\ncorpo \U0001F389 fim";
    const float size = 16;
    const editor::LiveLayout laid = editor::live_job(palette, text, {.size = size});
    ASSERT_EQ(laid.marks.size(), 2u);
    const gui::GalleyRef galley = live(text, size);
    const auto width = [&](const twemoji::Marca& m) {
        return galley->caret_rect(m.fim).min.x - galley->caret_rect(m.inicio).min.x;
    };
    float heading = 0;
    for (const gui::LayoutSection& section : laid.job.sections) {
        if (section.byte_range.start <= text.find("Um") &&
            text.find("Um") < section.byte_range.end) {
            heading = section.format.font.size;
        }
    }
    ASSERT_GT(heading, size);
    EXPECT_NEAR(width(laid.marks[0]), twemoji::IMAGEM * heading, 0.01f);
    EXPECT_NEAR(width(laid.marks[1]), twemoji::IMAGEM * size, 0.01f);
}

}  // namespace
