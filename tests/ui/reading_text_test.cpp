// The reading view's rich text and tables: what a text shows of its Markdown, its link and code
// ranges, the hit test of links, and the measures, placement, scrolling and clicks of tables.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "gui/harness.h"
#include "gui/widgets/scroll.h"
#include "reading.h"

namespace reading {
namespace {

using markdown::LinkKind;

// Lays out and draws rich text and tables in a test harness and compares what they show, measure
// and report. Layout needs a gui::Context, so even a plain measurement runs inside a frame. The
// click tests first find where a character or cell lies, then queue pointer input there and draw
// the frame that receives it. RichFrame and TableFrame draw the same content again on each call
// and keep that frame's results for the test to read.
const theme::Palette palette = theme::palette(true, 210);
const gui::FontId body{14, gui::FontFamily::proportional()};

class ReadingText : public ::testing::Test {
protected:
    // The fonts go in before any text is laid out, as the measures depend on them; `h` is already
    // built when this body runs, although it is declared further down.
    ReadingText() { theme::install_fonts(h.context); }

    // With the default width nothing wraps, so a line ends only where the source breaks it.
    Texto lay(std::string_view text, float width = gui::UNLIMITED_WIDTH) {
        Texto texto;
        h.frame([&](gui::Context& ctx) {
            texto = layout(ctx, palette, text, body, palette.text, width);
        });
        return texto;
    }

    // The format of the section that holds byte `at` of the shown text.
    static const gui::TextFormat& format_at(const Texto& texto, std::size_t at) {
        // Sections cover half-open ranges of bytes, not characters. The reference returned points
        // into the galley, so `texto` must outlive it.
        for (const gui::LayoutSection& s : texto.galley->job().sections) {
            if (s.byte_range.start <= at && at < s.byte_range.end) return s.format;
        }
        // Static because the function returns a reference; it is given back after the failure is
        // recorded, so the caller can go on.
        static const gui::TextFormat none;
        ADD_FAILURE() << "no section holds byte " << at;
        return none;
    }

    gui::testing::Harness h;
};

TEST_F(ReadingText, MarkupCommentsAndBlockIdsAreNotShown) {
    struct Case {
        const char* source;
        const char* shown;
    };
    // Only the markup goes: removing a comment leaves the spaces on both its sides, and a block id
    // leaves the space before it. The " > " replaces `#` in a wiki link without an alias, but not
    // in a written label or in code.
    const Case cases[] = {
        {"**a** b", "a b"},
        {"um %%segredo%% dois", "um  dois"},
        {"fim do parágrafo ^id-123", "fim do parágrafo "},
        {"[[Note#Part]]", "Note > Part"},
        {"[[Note#Part#Sub]]", "Note > Part > Sub"},
        {"[[Note#Part|see]]", "see"},
        {"[a#b](Other#x) e `x#y`", "a#b e x#y"},
        {"~~riscado~~ ==marcado== *it*", "riscado marcado it"},
        {"a\n\nb\n", "a\n\nb\n"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(lay(c.source).galley->text(), c.shown);
    }
}

TEST_F(ReadingText, SpansTakeTheFormatsOfTheirStyles) {
    // The shown text is "a b c", so byte 0 is the bold letter, byte 1 plain text and byte 4 the
    // code. The line height of 21 is 1.5 × 14.
    const Texto texto = lay("**a** b `c`");
    EXPECT_EQ(format_at(texto, 0).font, theme::bold(14));
    EXPECT_EQ(format_at(texto, 1).font, body);
    EXPECT_EQ(format_at(texto, 1).color, palette.text);
    EXPECT_EQ(format_at(texto, 1).line_height, 21.0f);
    EXPECT_EQ(format_at(texto, 4).font, theme::mono_inline(14 * 0.9f));
    EXPECT_FLOAT_EQ(texto.tamanho, 14);
}

TEST_F(ReadingText, LinkAndCodeRangesCountCharactersOfTheShownText) {
    const Texto texto = lay("é [[Nota#Parte]]\n`código` #tag [x](https://e.com)");
    // "é Nota > Parte\ncódigo #tag x"
    ASSERT_EQ(texto.links.size(), 3u);
    // "é" counts as one character although it takes two bytes, so the link starts at 2 and not 3.
    // "Nota > Parte" is 12 characters long and ends at 14, the line break is 14, and the code runs
    // from 15 up to but not including 21.
    EXPECT_EQ(texto.links[0], (Ligacao{2, 14, LinkKind::Note{"Nota#Parte"}}));
    EXPECT_EQ(texto.links[1], (Ligacao{22, 26, LinkKind::Tag{"tag"}}));
    EXPECT_EQ(texto.links[2], (Ligacao{27, 28, LinkKind::Url{"https://e.com"}}));
    ASSERT_EQ(texto.codigo.size(), 1u);
    EXPECT_EQ(texto.codigo[0], (std::pair<std::size_t, std::size_t>{15, 21}));
}

TEST_F(ReadingText, EmojiAreMarkedAndEveryLineIsAsHighAsTheOthers) {
    const Texto texto = lay("ok \U0001F600 fim");
    ASSERT_EQ(texto.marcas.size(), 1u);
    // One character, even though the emoji takes four bytes in UTF-8.
    EXPECT_EQ(texto.marcas[0].inicio, 3u);
    EXPECT_EQ(texto.marcas[0].fim, 4u);
    EXPECT_FLOAT_EQ(lay("a").size().y, 21);
    // A final line break opens a second line, an empty text still has one, and a line holding
    // nothing but a comment keeps its height: 2 × 21 = 42.
    EXPECT_FLOAT_EQ(lay("a\n").size().y, 42);
    EXPECT_FLOAT_EQ(lay("").size().y, 21);
    EXPECT_FLOAT_EQ(lay("**a**\n%%x%%").size().y, 42);
}

TEST_F(ReadingText, ALinkHoldsBothItsEndsAndNothingPastTheLine) {
    const Texto texto = lay("veja [[Nota]]\nsegunda linha bem mais longa");
    // "veja Nota": the link covers characters 5 to 9.
    const auto centre_of = [&](std::size_t index) {
        const gui::Rect box = texto.galley->char_rect(index);
        return box.center();
    };
    EXPECT_EQ(texto.link_em(centre_of(2)), nullptr);
    ASSERT_NE(texto.link_em(centre_of(5)), nullptr);
    EXPECT_EQ(*texto.link_em(centre_of(8)), (LinkKind::Note{"Nota"}));
    const gui::Rect after = texto.galley->caret_rect(9);
    // One point past the last letter still counts as the link, so its end can be hit; 20 points
    // past it is empty space and does not.
    ASSERT_NE(texto.link_em({after.min.x + 1, after.center().y}), nullptr);
    EXPECT_EQ(texto.link_em({after.min.x + 20, after.center().y}), nullptr);
    EXPECT_EQ(lay("sem links").link_em({1, 5}), nullptr);
}

// Rich text at (0, 0), 400 wide, drawn each frame; the link clicked in the last frame.
struct RichFrame {
    gui::testing::Harness& h;
    std::string text;
    std::optional<LinkKind> clicked;
    gui::Rect used;

    void frame() {
        h.frame([&](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("texto"), {.position = {0, 0}}, [&](gui::Ui& ui) {
                // Assigned on every frame, so a click shows in the frame that handled it and is
                // gone in the next.
                clicked = rich(ui, palette, text, body, palette.text, 400);
                used = ui.min_rect();
            });
        });
    }
};

TEST_F(ReadingText, RichTextShowsTheHandOverALinkAndReportsItsClick) {
    RichFrame f{h, "curta [[Nota#Parte]]"};
    f.frame();
    EXPECT_FLOAT_EQ(f.used.width(), 400);  // at least the width it was given
    EXPECT_FLOAT_EQ(f.used.height(), 21);
    // Laid out without a width limit, yet its positions hold for the drawn text: it is short
    // enough for one line of 400, and the area starts at (0, 0), so galley and window coordinates
    // agree.
    const Texto texto = lay(f.text);
    const gui::Rect end = texto.galley->caret_rect(texto.galley->char_count());

    // Still inside the 400 points the text occupies, but beyond the link that ends it.
    h.move({end.max.x + 20, 10});
    f.frame();
    EXPECT_EQ(h.shell.cursor(), gui::CursorShape::Default);
    h.click({end.max.x + 20, 10});
    f.frame();
    EXPECT_EQ(f.clicked, std::nullopt);

    const gui::Vec2 last = texto.galley->char_rect(texto.galley->char_count() - 1).center();
    h.move(last);
    f.frame();
    EXPECT_EQ(h.shell.cursor(), gui::CursorShape::PointingHand);
    EXPECT_EQ(f.clicked, std::nullopt);
    h.click(last);
    f.frame();
    EXPECT_EQ(f.clicked, (LinkKind::Note{"Nota#Parte"}));
    // A frame without new input must not report the click again.
    f.frame();
    EXPECT_EQ(f.clicked, std::nullopt);
}

// ---- Tables

markdown::Table table_of(std::string_view text) {
    const std::vector<markdown::Table> tables = markdown::tables(text);
    EXPECT_EQ(tables.size(), 1u);
    // at() throws when no table was parsed, so the test fails there instead of reading past the
    // end.
    return tables.at(0);
}

TEST_F(ReadingText, TablesTakeTheWidestRowAndTheirMinimumSizes) {
    // The rows have two, three and one cells: the widest sets three columns, and the missing cells
    // are filled with empty texts, giving 3 × 3 = 9.
    const markdown::Table table = table_of("| a | b |\n|---|---|\n| 1 | 2 | 3 |\n| x |\n");
    MedidaDaTabela medida;
    h.frame([&](gui::Context& ctx) { medida = mede_tabela(ctx, palette, table, 14); });
    ASSERT_EQ(medida.colunas, 3u);
    ASSERT_EQ(medida.celulas.size(), 9u);
    EXPECT_EQ(medida.celula(0, 2).galley->text(), "");
    EXPECT_EQ(medida.celula(2, 1).galley->text(), "");
    EXPECT_EQ(medida.celula(1, 2).galley->text(), "3");
    EXPECT_EQ(medida.celula(0, 0).galley->job().sections[0].format.font, theme::bold(13.3f));
    EXPECT_EQ(medida.celula(1, 0).galley->job().sections[0].format.font,
              (gui::FontId{13.3f, gui::FontFamily::proportional()}));
    for (float width : medida.larguras) EXPECT_FLOAT_EQ(width, 28);
    for (float height : medida.alturas) EXPECT_FLOAT_EQ(height, 31);
    // One point more than the sum each way: 85 by 94.
    EXPECT_EQ(medida.grade(), (gui::Vec2{3 * 28 + 1, 3 * 31 + 1}));
}

TEST_F(ReadingText, ColumnsAndRowsGrowToTheirTexts) {
    const markdown::Table table = table_of(
        "| cabeçalho bem largo | b |\n|---|---|\n| ![[imagem.png]] e texto longo demais | y |\n");
    MedidaDaTabela medida;
    h.frame([&](gui::Context& ctx) { medida = mede_tabela(ctx, palette, table, 20); });
    const float widest = std::max(medida.celula(0, 0).size().x, medida.celula(1, 0).size().x);
    // The 16 are 8 points of padding on each side of the text.
    EXPECT_FLOAT_EQ(medida.larguras[0], widest + 16);
    EXPECT_EQ(medida.celula(1, 0).galley->row_count(), 1u);  // never wrapped
    EXPECT_FLOAT_EQ(medida.alturas[0], 40);  // round(1.5 × 20) + 10 over a text 29 high
}

TEST_F(ReadingText, CellTextsAreAlignedByTheirColumns) {
    const gui::Rect cell{{100, 50}, {200, 81}};
    const gui::Vec2 text{30, 21};
    struct Case {
        markdown::ColAlign align;
        float x;
    };
    // The cell is 100 by 31 with 8 points of padding at its sides. Left is 100 + 8, centre 100 +
    // (100 − 30) / 2 = 135, right 200 − 8 − 30 = 162; vertically the text is centred, 50 + (31 −
    // 21) / 2 = 55.
    const Case cases[] = {{markdown::ColAlign::None, 108},
                          {markdown::ColAlign::Left, 108},
                          {markdown::ColAlign::Center, 135},
                          {markdown::ColAlign::Right, 162}};
    for (const Case& c : cases) {
        EXPECT_EQ(posicao_na_celula(cell, text, c.align), (gui::Vec2{c.x, 55})) << int(c.align);
    }
}

TEST_F(ReadingText, AlignmentsComeFromTheSeparatorRowAndColumnsBeyondItAreUnaligned) {
    const markdown::Table table =
        table_of("| a | b | c | d |\n|:-:|--:|:--|\n| 1 | 2 | 3 | 4 | 5 |\n");
    using markdown::ColAlign;
    // The separator has three columns, the header four and the body five, so the last two have no
    // alignment to take.
    const ColAlign expected[] = {ColAlign::Center, ColAlign::Right, ColAlign::Left, ColAlign::None,
                                 ColAlign::None};
    for (std::size_t c = 0; c < std::size(expected); ++c) {
        EXPECT_EQ(alinhamento_da_coluna(table, c), expected[c]) << c;
    }
}

TEST_F(ReadingText, EveryCellHasItsOwnStableId) {
    std::set<std::uint64_t> ids;
    for (gui::Id table : {gui::Id::make("tabela", 1), gui::Id::make("tabela", 2)}) {
        for (std::size_t r = 0; r < 12; ++r) {
            for (std::size_t c = 0; c < 12; ++c) {
                // Twelve rows and columns reach two-digit indices, where joining the digits would
                // confuse row 1, column 11 with row 11, column 1. Any clash makes the set smaller
                // than 288.
                ids.insert(id_da_celula(table, r, c).value());
                EXPECT_EQ(id_da_celula(table, r, c), id_da_celula(table, r, c));
            }
        }
    }
    EXPECT_EQ(ids.size(), 2u * 12 * 12);
}

// A table drawn at (0, 0) with at most 200 points of width; the link clicked in the last frame.
struct TableFrame {
    gui::testing::Harness& h;
    markdown::Table table;
    MedidaDaTabela medida;
    std::optional<LinkKind> clicked;
    gui::Rect used;

    void frame() {
        h.frame([&](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("tabela"), {.position = {0, 0}}, [&](gui::Ui& ui) {
                // Measured before drawing, which takes the measures as input; they are kept so
                // that the test can work out where a cell lies.
                medida = mede_tabela(ctx, palette, table, 14);
                clicked = desenha_tabela(ui, palette, table, medida, 200, gui::Id::make("t", 7));
                used = ui.min_rect();
            });
        });
    }
};

TEST_F(ReadingText, AWideTableScrollsAndReportsClicksOnItsLinks) {
    TableFrame f{h, table_of("| um | dois | três |\n|---|:-:|---|\n| texto bem comprido aqui | "
                             "`x` | [[Longe]] |\n")};
    f.frame();
    f.frame();
    EXPECT_GT(f.medida.grade().x, 200);
    EXPECT_LE(f.used.width(), 200);

    // The link in the last cell lies beyond the view: it cannot be reached until scrolled.
    const float link_left = f.medida.larguras[0] + f.medida.larguras[1] + 8;
    const float row_middle = f.medida.alturas[0] + f.medida.alturas[1] / 2;
    ASSERT_GT(link_left, 200);
    h.move({150, row_middle});
    h.shell.push(gui::event::Scroll{{0, -400}, {}});  // the wheel moves a horizontal area across
    // Half a second of frames, with the clock moved by hand, for the scrolling to reach its end.
    for (int i = 0; i < 30; ++i) {
        f.frame();
        h.advance(1.0 / 60);
    }
    // The furthest the table can scroll: the grid's width less the 200 in view. Subtracting it
    // turns a place in the grid into one in the window.
    const float offset = f.medida.grade().x - 200;
    const gui::Vec2 on_link{link_left - offset + 10, row_middle};
    ASSERT_LT(on_link.x, 200);
    h.move(on_link);
    f.frame();
    EXPECT_EQ(h.shell.cursor(), gui::CursorShape::PointingHand);
    h.click(on_link);
    f.frame();
    EXPECT_EQ(f.clicked, (LinkKind::Note{"Longe"}));
    // Inline code in a cell keeps its range, as in running text.
    ASSERT_EQ(f.medida.celula(1, 1).codigo.size(), 1u);
}

// A long table is drawn only where it shows: the rows and columns in view are found from their
// edges, and a cell far down takes its clicks where the whole grid would put it.
TEST_F(ReadingText, ALongTableIsDrawnWhereItShows) {
    std::string text = "| a | b |\n|---|---|\n";
    for (int i = 0; i < 300; ++i) {
        text += i == 150 ? "| 150 | [[Longe]] |\n" : "| " + std::to_string(i) + " | x |\n";
    }
    const markdown::Table table = table_of(text);
    MedidaDaTabela medida;
    std::optional<LinkKind> clicked;
    gui::ScrollOutput scrolled;
    const auto frame = [&] {
        h.frame([&](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("tabela"),
                           {.position = {0, 0}, .size = gui::Vec2{600, 600}}, [&](gui::Ui& ui) {
                               // The table sits in a vertical scroll area 200 high, so most of its
                               // 301 rows are out of view in any frame.
                               scrolled =
                                   gui::ScrollArea{.max_height = 200}.show(ui, [&](gui::Ui& inner) {
                                       medida = mede_tabela(ctx, palette, table, 14);
                                       clicked = desenha_tabela(inner, palette, table, medida, 600,
                                                                gui::Id::make("t", 8));
                                   });
                           });
        });
    };
    frame();
    // One edge more than there are rows or columns: the last closes the final one.
    ASSERT_EQ(medida.topos.size(), medida.alturas.size() + 1);
    ASSERT_EQ(medida.esquerdas.size(), medida.larguras.size() + 1);
    float y = 0;
    for (std::size_t r = 0; r < medida.alturas.size(); ++r) {
        // The edges are the running sum of the heights, starting at 0.
        EXPECT_EQ(medida.topos[r], y);
        y += medida.alturas[r];
    }
    EXPECT_EQ(medida.grade().y, y + 1);

    // Down to row 151 (the header is row 0), whose link is then clicked at its own place.
    const float target = medida.topos[151];
    // The pointer has to be over the area for the wheel to reach it.
    h.move({100, 100});
    // Stops with the row 50 points below the top of the view. With rows 31 high its top is at 151
    // × 31 = 4681, so the offset becomes 4631.
    h.shell.push(gui::event::Scroll{{0, -(target - 50)}, {}});
    for (int i = 0; i < 60; ++i) {
        frame();
        h.advance(1.0 / 60);
    }
    ASSERT_NEAR(scrolled.offset.y, target - 50, 0.5);
    // In window coordinates: 12 points into the second column, past the padding of 8, and halfway
    // down the row that now starts at 50. If the drawing placed visible rows differently from the
    // full grid, this click would miss.
    const gui::Vec2 on_link{medida.esquerdas[1] + 12, 50 + medida.alturas[151] / 2};
    h.click(on_link);
    frame();
    EXPECT_EQ(clicked, (LinkKind::Note{"Longe"}));
}

}  // namespace
}  // namespace reading
