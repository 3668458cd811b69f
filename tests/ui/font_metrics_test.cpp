// Text placed by the loaded faces' own measures: inline code on the baseline of the text around
// it in the live editor, its tables and headings and the reading view, at two sizes; table cells
// centred in their rows; emoji taking the room of their images.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

#include "editor_format.h"
#include "editor_live.h"
#include "editor_tabela_layout.h"
#include "gui/drawn_corners.h"
#include "gui/harness.h"
#include "gui/widgets/widgets_text.h"
#include "markdown.h"
#include "reading.h"
#include "theme.h"
#include "twemoji.h"

namespace {

// Shared by all the layouts below. The checks read positions and sizes, so no expected value
// depends on its colours.
const theme::Palette palette = theme::palette(true, 210);

// The baseline of character `index`, from the text's top.
float baseline_of(const gui::Galley& galley, std::size_t index) {
    // A row numbers its glyphs from its own first character, so the text index is made relative to
    // the row: character 12 in a row starting at 10 is glyph 2. The glyph's baseline is measured
    // from the row's top, hence the sum. Two results can be compared as a shared line only when
    // both characters are on one row.
    const gui::RowRef row = galley.row_of_char(index);
    return row.top() + row.row->glyphs.at(index - row.char_start).baseline;
}

// The galley counts characters while find counts bytes, so the offset is converted. In "| Ação |
// Atalho |" the word "Atalho" starts at byte 11 but is character 9, as ç and ã take two bytes
// each. The first occurrence is taken, so a text under test must not hold the piece earlier than
// the place meant.
std::size_t char_of(std::string_view shown, std::string_view piece) {
    const std::size_t at = shown.find(piece);
    EXPECT_NE(at, std::string_view::npos) << piece;
    return editor::chars_to(shown, at);
}

class FontMetrics : public ::testing::Test {
protected:
    // The members are built before this body runs, so the harness's context exists here, and the
    // faces are in place before a test lays out its first text.
    FontMetrics() { theme::install_fonts(h.context); }

    // Lays out `text` as the live editor does, inside one harness frame, since the layout needs a
    // context. The markup stays in the laid-out text, backticks and hashes included, so callers
    // look characters up in the source itself.
    gui::GalleyRef live(std::string_view text, float size) {
        gui::GalleyRef galley;
        h.frame([&](gui::Context& ctx) {
            const std::vector<markdown::Table> tables = markdown::tables(text);
            // The job holds the formatted text, and the table layout then takes it over and places
            // the table rows. Both get the same size, or cells and body text would be measured
            // differently.
            gui::LayoutJob job = editor::live_job(palette, text, {.size = size}).job;
            galley = editor_tabela::layout(ctx, palette, std::move(job), text, tables, size, 800,
                                           cache, std::nullopt)
                         .galley;
        });
        return galley;
    }

    // The reading view drops the markup, so indices into this galley must come from the shown text
    // and not from the source passed in.
    gui::GalleyRef reading(std::string_view text, const gui::FontId& font) {
        gui::GalleyRef galley;
        h.frame([&](gui::Context& ctx) {
            galley = reading::layout(ctx, palette, text, font, palette.text, 800).galley;
        });
        return galley;
    }

    gui::Fonts& fonts() { return gui::text_engine(h.context).fonts(); }

    gui::testing::Harness h;
    // Kept across the live() calls of one test, which go through it with different texts and
    // sizes. The test framework builds a new fixture for each test, so nothing carries over to the
    // next.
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

// The two words are set in different faces, so equal tops would not give equal baselines; that is
// why the glyph baselines themselves are compared. The cases put the pair in body text, headings,
// a task, a table header and a table body.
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
        // Each size is tried with the plain face and with a larger semi face, giving 16 and 24,
        // then 24 and 36 points, so the code has to follow the font it is placed in and not just
        // the body's.
        for (const gui::FontId& font :
             {gui::FontId{size, gui::FontFamily::proportional()}, theme::semi(size * 1.5f)}) {
            SCOPED_TRACE(::testing::Message() << "at " << font.size);
            const std::string shown = "antes codigo depois";
            const gui::GalleyRef galley = reading("antes `codigo` depois", font);
            // The indices below are counted in `shown`, so they are meaningful only if the galley
            // holds exactly that text; the test stops here otherwise.
            ASSERT_EQ(galley->text(), shown);
            EXPECT_NEAR(baseline_of(*galley, char_of(shown, "codigo")),
                        baseline_of(*galley, char_of(shown, "antes")), 1.0f);
        }
    }
}

TEST_F(FontMetrics, TheCodeBoxLeavesTheSpacesBesideTheSpanUncovered) {
    // The first text has two-byte letters before and inside its span, which would show a mix-up of
    // bytes and characters. The second has two spans of different lengths on one line.
    for (const std::string text : {"itálico, `código inline`, destaque", "a `b` c `dd` e"}) {
        SCOPED_TRACE(text);
        const float size = 16;
        // live() returns just the galley, so the job is built once more for its decorations. Text
        // and size must equal those given to live(), or the ranges would not index into that
        // galley.
        const editor::LiveLayout laid = editor::live_job(palette, text, {.size = size});
        const gui::GalleyRef galley = live(text, size);
        // The text is a single line, so its code ranges are all in the first decoration.
        const auto& ranges = laid.decos.at(0).code_ranges;
        ASSERT_FALSE(ranges.empty());
        const std::vector<gui::Shape> boxes =
            editor::fundos_codigo(fonts(), *galley, {}, ranges, size, palette.code_bg);
        // The loop pairs box and range by index, which needs one box for each range, in the same
        // order.
        ASSERT_EQ(boxes.size(), ranges.size());
        // A range covers the characters between the backticks, end exclusive. For `b` in the
        // second text it is 3 to 4, so the neighbours outside the backticks are first - 2 = 1 and
        // second + 1 = 5. In the first text the neighbour after the span is the comma.
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            const gui::Rect box = std::get<gui::FilledRect>(boxes[i]).rect;
            // The space before the opening backtick and the one after the closing one.
            const std::size_t before = ranges[i].first - 2, after = ranges[i].second + 1;
            // The box may reach over the backticks but not past them into the neighbours. The 0.01
            // only absorbs float rounding.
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
            // Called directly rather than through live(), because the row edges in the result's
            // grid are needed along with the galley.
            const editor_tabela::Resultado r = editor_tabela::layout(
                ctx, palette, std::move(job), text, tables, size, 800, cache, std::nullopt);
            galley = r.galley;
            // A failed assertion here leaves only the lambda. The edges then stay empty, and the
            // size check after the frame ends the test before they are indexed.
            ASSERT_EQ(r.grades().size(), 1u);
            linhas = r.grades()[0].linhas;
            metrics = gui::text_engine(ctx).fonts().metrics(gui::FontFamily::proportional());
        });
        // The header's top, the line under it, each body row's top, the table's bottom.
        ASSERT_EQ(linhas.size(), 6u);
        // Indexed like the edges: entry k is text lying between edge k and the one below it. The
        // null entry is the band from the line under the header to the first body row, which has
        // no text to measure.
        const char* const cells[] = {"Ação", nullptr, "Nova", "Abrir", "Grafo"};
        for (std::size_t k = 0; k < 5; ++k) {
            if (cells[k] == nullptr) continue;
            SCOPED_TRACE(cells[k]);
            const float baseline = baseline_of(*galley, char_of(text, cells[k]));
            // The middle of the text's box, between its ascent and descent.
            const float middle = baseline - (metrics.ascent_em - metrics.descent_em()) / 2 * size;
            // The header's box also holds the 2-point separator row under its text.
            const float bottom = k == 0 ? linhas[1] : linhas[k + 1];
            // One point allows for pixel rounding. The header gets one more because the 2-point
            // separator row at the bottom of its box moves the box's middle down by half of that.
            EXPECT_NEAR(middle, (linhas[k] + bottom) / 2, k == 0 ? 1.0f + 1.0f : 1.0f);
        }
        // Edges 2 to 5 bound the three body rows. The middle one holds inline code, so equal steps
        // show that the code's face does not make its row higher.
        EXPECT_FLOAT_EQ(linhas[3] - linhas[2], linhas[4] - linhas[3]);
        EXPECT_FLOAT_EQ(linhas[4] - linhas[3], linhas[5] - linhas[4]);
        EXPECT_NEAR(baseline_of(*galley, char_of(text, "Ctrl+O")),
                    baseline_of(*galley, char_of(text, "Abrir")), 1.0f);
    }
}

// The x extent of a character's room in a laid-out text.
std::pair<float, float> room_of(const gui::Galley& galley, std::size_t index) {
    // Measured from the caret before the character to the caret after it, so the next caret has to
    // be on the same row for the pair to be an extent.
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
        // A joined sequence or an emoji with a skin tone is several characters but one image, so
        // it too must give a single mark.
        ASSERT_EQ(montado.marcas.size(), 1u);
        const twemoji::Marca& mark = montado.marcas[0];
        gui::GalleyRef galley;
        h.frame([&](gui::Context& ctx) {
            // Only the job is moved out; `mark` refers into the marks, which stay in `montado`.
            galley = gui::text_engine(ctx).layout(std::move(montado.job));
        });
        // The image's side is a multiple of the font size, so the room has to grow with it. The
        // room may be wider than the image, but not narrower.
        const float image = twemoji::IMAGEM * c.size;
        const float left = galley->caret_rect(mark.inicio).min.x;
        const float right = galley->caret_rect(mark.fim).min.x;
        EXPECT_GE(right - left + 0.01f, image);
        // The letters beside it end before and start after its room.
        EXPECT_LE(room_of(*galley, mark.inicio - 1).second, left);
        // Measured from the image's right edge, so the character after the emoji has to clear the
        // image itself.
        EXPECT_GE(room_of(*galley, mark.fim).first, left + image - 0.01f);
    }
}

TEST_F(FontMetrics, AHeadingsEmojiTakesTheRoomOfAnImageAtTheHeadingsSize) {
    const std::string text = "# Um \U0001F389 dois\ncorpo \U0001F389 fim";
    const float size = 16;
    const editor::LiveLayout laid = editor::live_job(palette, text, {.size = size});
    // The marks follow the text's order: the first is the heading's emoji, the second the body's.
    ASSERT_EQ(laid.marks.size(), 2u);
    const gui::GalleyRef galley = live(text, size);
    const auto width = [&](const twemoji::Marca& m) {
        return galley->caret_rect(m.fim).min.x - galley->caret_rect(m.inicio).min.x;
    };
    float heading = 0;
    // Section ranges and find() both count bytes, so no conversion to characters is needed here.
    // The section covering "Um" gives the heading's real font size; if none did, `heading` would
    // stay 0 and the assertion after the loop would stop the test.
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

// On rows taller than their text: the box behind inline code and the image of an emoji centre on
// their text's own line, wherever a row is taller than its text and whatever its alignment.

// The format character `index` was laid out in.
const gui::TextFormat& format_of(const gui::Galley& galley, std::size_t index) {
    const gui::RowRef row = galley.row_of_char(index);
    const auto& placed = galley.paragraphs();
    // upper_bound finds the first paragraph starting after the character, and the one before it
    // holds the character. With paragraphs starting at 0, 5 and 12, index 7 lands on 12 and steps
    // back to 5. The step back needs a first paragraph that starts at or before the index.
    const auto paragraph =
        std::ranges::upper_bound(placed, index, {}, &gui::Galley::Placed::char_start) - 1;
    return galley.format(*paragraph, row.row->glyphs.at(index - row.char_start));
}

// The middle of the line of character `index`: its font's box, ascent over descent, around its
// baseline.
float line_middle(gui::Fonts& fonts, const gui::Galley& galley, std::size_t index) {
    const gui::FontId& font = format_of(galley, index).font;
    const gui::FamilyMetrics metrics = fonts.metrics(font.family);
    // The box runs from baseline - ascent to baseline + descent, whose mean is this value. With an
    // ascent of 0.9 em and a descent of 0.3 em at 16 points, the middle is 4.8 points above the
    // baseline.
    return baseline_of(galley, index) - (metrics.ascent_em - metrics.descent_em()) / 2 * font.size;
}

// The vertical middle of the code box over character `index`.
float code_box_middle(std::span<const gui::Shape> boxes, const gui::Galley& galley,
                      std::size_t index) {
    const float x = galley.char_rect(index).center().x;
    for (const gui::Shape& shape : boxes) {
        const gui::Rect box = std::get<gui::FilledRect>(shape).rect;
        // Boxes from several rows can share an x, so the box must also meet the character's
        // rectangle vertically. Overlap is enough, as the box need not be as high as the
        // character's rectangle.
        if (box.min.x <= x && x <= box.max.x && box.min.y <= galley.char_rect(index).max.y &&
            box.max.y >= galley.char_rect(index).min.y) {
            return box.center().y;
        }
    }
    // Recording a failure does not leave the function, so a value still has to be returned; the
    // test is already marked as failed by then.
    ADD_FAILURE() << "no code box over character " << index;
    return 0;
}

// The rectangle of the image painted for `mark` over a text at the origin.
gui::Rect emoji_image(gui::Context& ctx, const gui::Galley& galley, const twemoji::Marca& mark,
                      float size) {
    // A draw list of its own holds nothing but this mark's painting, so the corners read back
    // cannot belong to other shapes. The offset of 0, 0 keeps them in the galley's own
    // coordinates.
    gui::DrawShared shared;
    gui::DrawList list(shared);
    list.reset({{0, 0}, {1600, 1600}});
    const gui::Painter painter(&list.list(), {{0, 0}, {1600, 1600}});
    twemoji::pinta_marcas(painter, ctx, galley, 0, 0, std::span(&mark, 1), size);
    // The empty rectangle is the start of the union: it stays non-positive if no textured corner
    // is found, which the check at the end reports.
    gui::Rect image = gui::Rect::nothing();
    for (const gui::testing::Corner& corner : gui::testing::corners_of(list.list())) {
        // Plain fills are drawn with the white texture; skipping their corners leaves those of the
        // emoji's image.
        if (corner.texture == shared.white_texture()) continue;
        image =
            image.union_with({gui::from_im(corner.vertex.pos), gui::from_im(corner.vertex.pos)});
    }
    EXPECT_TRUE(image.is_positive()) << "no image painted";
    return image;
}

// Each text holds, on one row, the word "antes", inline code "codigo" and the emoji U+1F389.
struct OnItsLine {
    // Names the case in failure messages only.
    const char* block;
    std::string text;
};
// Quotes and callouts are tried at different rows, as extra height need not fall alike on a
// header, a middle row and a last row. The surrounding rows avoid the three looked-up pieces,
// because the first occurrence is the one measured.
const OnItsLine live_blocks[] = {
    {"plain paragraph", "antes `codigo` e \U0001F389 depois"},
    {"heading", "## antes `codigo` e \U0001F389\n\ncorpo"},
    {"list item", "- antes `codigo` e \U0001F389\n- outro"},
    {"task", "- [ ] antes `codigo` e \U0001F389\n- [x] feita"},
    {"quote, last row", "> primeira\n> antes `codigo` e \U0001F389\n\nfora"},
    {"callout header", "> [!note] antes `codigo` e \U0001F389\n> corpo\n\nfora"},
    {"callout, middle row", "> [!note] Nota\n> antes `codigo` e \U0001F389\n> fim\n\nfora"},
    {"callout, last row", "> [!note] Nota\n> antes `codigo` e \U0001F389\n\nfora"},
    {"table cell", "| a | b |\n|---|---|\n| antes `codigo` \U0001F389 | y |\n"},
};

TEST_F(FontMetrics, CodeBoxesAndEmojiSitOnTheirTextsLineInTheLiveEditor) {
    for (const float size : {16.0f, 24.0f}) {
        for (const OnItsLine& c : live_blocks) {
            SCOPED_TRACE(::testing::Message() << c.block << " at " << size);
            const editor::LiveLayout laid = editor::live_job(palette, c.text, {.size = size});
            const gui::GalleyRef galley = live(c.text, size);
            const std::size_t antes = char_of(c.text, "antes");
            const std::size_t codigo = char_of(c.text, "codigo");
            // The middle of the body word's line is the one reference for both the code box and
            // the emoji.
            const float middle = line_middle(fonts(), *galley, antes);
            EXPECT_NEAR(baseline_of(*galley, codigo), baseline_of(*galley, antes), 1.0f);

            std::vector<gui::Shape> boxes;
            // Which decoration holds the span depends on the block, so the boxes of all of them
            // are gathered and the right one is then found by its position.
            for (const editor::LineDeco& deco : laid.decos) {
                std::ranges::move(
                    editor::fundos_codigo(fonts(), *galley, {}, deco.code_ranges, size, {}),
                    std::back_inserter(boxes));
            }
            EXPECT_NEAR(code_box_middle(boxes, *galley, codigo), middle, 1.0f) << "code box";

            const std::size_t emoji = char_of(c.text, "\U0001F389");
            const auto mark = std::ranges::find(laid.marks, emoji, &twemoji::Marca::inicio);
            // The mark is dereferenced below, so the test cannot go on without one.
            ASSERT_NE(mark, laid.marks.end());
            h.frame([&](gui::Context& ctx) {
                EXPECT_NEAR(emoji_image(ctx, *galley, *mark, size).center().y, middle, 1.0f)
                    << "emoji";
            });
        }
    }
}

TEST_F(FontMetrics, CodeBoxesAndEmojiSitOnTheirTextsLineInTheReadingView) {
    const std::string source = "antes `codigo` e \U0001F389 depois";
    const std::string shown = "antes codigo e \U0001F389 depois";
    for (const float size : {16.0f, 24.0f}) {
        struct Block {
            const char* name;
            reading::Texto texto;
        };
        std::vector<Block> blocks;
        h.frame([&](gui::Context& ctx) {
            // All three blocks show the same text, so one set of character indices serves for each
            // of them.
            const auto text_in = [&](const gui::FontId& font) {
                return reading::layout(ctx, palette, source, font, palette.text, 800);
            };
            blocks.push_back({"paragraph", text_in({size, gui::FontFamily::proportional()})});
            blocks.push_back({"heading", text_in(editor::heading_font(size, 2))});
            const std::string table_text = "| a | b |\n|---|---|\n| " + source + " | y |\n";
            const std::vector<markdown::Table> tables = markdown::tables(table_text);
            // Row 0 is the header, so row 1, column 0 is the body cell that holds the source.
            blocks.push_back({"table cell",
                              reading::mede_tabela(ctx, palette, tables.at(0), size).celula(1, 0)});
        });
        for (const Block& block : blocks) {
            SCOPED_TRACE(::testing::Message() << block.name << " at " << size);
            const reading::Texto& texto = block.texto;
            ASSERT_EQ(texto.galley->text(), shown);
            const float middle = line_middle(fonts(), *texto.galley, char_of(shown, "antes"));
            // The block's own text size is used instead of the loop's, since a heading's font
            // differs from the body's and its box and emoji must be scaled to it.
            const std::vector<gui::Shape> boxes =
                editor::fundos_codigo(fonts(), *texto.galley, {}, texto.codigo, texto.tamanho, {});
            EXPECT_NEAR(code_box_middle(boxes, *texto.galley, char_of(shown, "codigo")), middle,
                        1.0f)
                << "code box";
            ASSERT_EQ(texto.marcas.size(), 1u);
            h.frame([&](gui::Context& ctx) {
                EXPECT_NEAR(
                    emoji_image(ctx, *texto.galley, texto.marcas[0], texto.tamanho).center().y,
                    middle, 1.0f)
                    << "emoji";
            });
        }
    }
}

}  // namespace
