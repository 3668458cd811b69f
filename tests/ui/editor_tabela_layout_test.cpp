// Pipe tables in the live editor: the plan of a table (column widths, alignment, the aligned,
// grid and plain forms, grid cells), the adjustments and how they rewrite a job, the layout with
// its grids, decorations and cache, the grid lines and the marks kept apart.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "editor_live.h"
#include "editor_tabela.h"
#include "editor_tabela_layout.h"
#include "gui/harness.h"
#include "gui/widgets/widgets_text.h"
#include "markdown.h"
#include "theme.h"

namespace editor_tabela {
namespace {

using editor::Selection;

const theme::Palette palette = theme::palette(true, 210);
constexpr float size = 16;

// Selection offsets count characters, not bytes. The job comes back without a wrap width set here:
// lay() sets one, while plan() lays it out as it is to measure it.
gui::LayoutJob live(std::string_view text, std::optional<Selection> selection = std::nullopt) {
    return editor::live_job(palette, text, {.size = size, .selection = selection}).job;
}

// Two ways into the code under test. lay() runs the whole layout with the shared cache; plan()
// skips the cache, measures the text itself and calls planeja on the first table. Googletest
// builds a new fixture for each test, so the cache starts empty and carries plans only between
// lay() calls of one test.
class Tables : public ::testing::Test {
protected:
    // The caret interval is in characters and goes to both the live job, as its selection, and to
    // layout. {n, n} is a bare caret; nullopt means no cursor at all.
    Resultado lay(std::string_view text, float wrap,
                  std::optional<Intervalo> caret = std::nullopt) {
        const std::vector<markdown::Table> tables = markdown::tables(text);
        Resultado out;
        h.frame([&](gui::Context& ctx) {
            gui::LayoutJob job = live(
                text, caret ? std::optional(Selection{caret->first, caret->second}) : std::nullopt);
            // The width is given twice, in the job and as layout's own argument, and both must
            // agree.
            job.wrap.max_width = wrap;
            out = layout(ctx, palette, std::move(job), text, tables, size, wrap, cache, caret);
        });
        return out;
    }
    // The plan of the text's first table.
    Plano plan(std::string_view text, float wrap, bool caret = false) {
        // The text must hold a table, as the plan is made for tables[0].
        const std::vector<markdown::Table> tables = markdown::tables(text);
        EXPECT_FALSE(tables.empty());
        Plano out;
        h.frame([&](gui::Context& ctx) {
            gui::LayoutJob job = live(text);
            // The adjustments of all tables, not just the first, go into the job before it is laid
            // out, so that the measured widths are those with the markup hidden. nullopt stands
            // for no row heights: the rows are not being replaced by grid cells.
            std::vector<Ajustado> list;
            for (const markdown::Table& t : tables)
                ajustes_da_tabela(text, t, size, std::nullopt, list);
            aplica(job, list);
            const gui::GalleyRef measuring = gui::text_engine(ctx).layout(std::move(job));
            out = planeja(*measuring, ctx, palette, tables[0], size, wrap, caret);
            // Kept so that measured() can read the same galley the plan was made from.
            medida = measuring;
        });
        return out;
    }
    // Width of the first occurrence of the cell's text, taken as the distance between the caret
    // positions at its two ends. Call plan() with the same text first, since the galley read here
    // is the one it left behind. Byte offsets are turned into characters because caret_rect counts
    // in characters.
    float measured(std::string_view text, std::string_view cell) {
        const std::size_t at = text.find(cell);
        const float x0 = medida->caret_rect(editor::chars_to(text, at)).min.x;
        const float x1 = medida->caret_rect(editor::chars_to(text, at + cell.size())).min.x;
        return x1 - x0;
    }

    gui::testing::Harness h;
    CachePlano cache;
    // The measuring galley of the last plan() call; unset until then.
    gui::GalleyRef medida;
};

// Finds the section whose half-open byte range holds the byte: with sections {0, 2} and {2, 4},
// byte 2 belongs to the second. The reference points into the job, which has to outlive it. A miss
// records a failure and returns the first section so that the caller still has something to read.
const gui::LayoutSection& section_at(const gui::LayoutJob& job, std::size_t byte) {
    for (const gui::LayoutSection& s : job.sections) {
        if (s.byte_range.start <= byte && byte < s.byte_range.end) return s;
    }
    ADD_FAILURE() << "no section at " << byte;
    return job.sections.front();
}

// Hidden text stays in the job, so byte and character offsets keep matching the note; it is shrunk
// to a size of 0.1 and made transparent instead of being removed. Both conditions have to hold.
bool hidden(const gui::TextFormat& f) {
    return f.font.size == 0.1f && f.color == gui::Color::transparent();
}

// [SECTION] Plans

TEST_F(Tables, AllCellsEmptyMakeColumnsOf24ThatFitAt24EachWide) {
    // Two empty columns of 24 give the boundaries 0, 24 and 48, so a width of exactly 48 still
    // fits. At 47 the table neither fits nor can be a grid, which asks for 64 per column.
    const std::string text = "| | |\n|---|---|\n| | |\n";
    const Plano fits = plan(text, 48);
    EXPECT_EQ(fits.colunas, (std::vector<float>{0, 24, 48}));
    EXPECT_TRUE(fits.cabe);
    EXPECT_TRUE(fits.espacos.empty());
    const Plano narrow = plan(text, 47);
    EXPECT_FALSE(narrow.cabe);
    EXPECT_TRUE(narrow.larga_demais);  // 2 x 64 > 47
}

// The 16 are the 8 points of padding on each side of the text. The body cell "x" is narrower than
// the header, so the header decides the first column.
TEST_F(Tables, AColumnIsItsWidestTextAnd16Wide) {
    const std::string text = "| palavra comprida | |\n|---|---|\n| x | |\n";
    const Plano p = plan(text, 1000);
    const float w = measured(text, "palavra comprida");
    EXPECT_GT(w, 50);
    EXPECT_FLOAT_EQ(p.colunas[1], w + 16);
    EXPECT_FLOAT_EQ(p.colunas[2] - p.colunas[1], 24);  // the empty column
}

// Both sides of the grid limit: three columns need 3 x 64 = 192 points, so 192 gives a grid, whose
// last boundary is the full width, and 191 gives plain text with the flag raised.
TEST_F(Tables, ColumnsTimes64EqualToTheWidthGiveAGrid) {
    const std::string text =
        "| uma coluna bem larga | outra coluna bem larga | mais uma bem larga |\n"
        "|---|---|---|\n| a | b | c |\n";
    const Plano grid = plan(text, 192);
    EXPECT_FALSE(grid.cabe);
    EXPECT_TRUE(grid.quebra);
    EXPECT_FALSE(grid.larga_demais);
    EXPECT_FLOAT_EQ(grid.colunas.back(), 192);
    const Plano plain = plan(text, 191);
    EXPECT_FALSE(plain.quebra);
    EXPECT_TRUE(plain.larga_demais);
    // The caret in a table too wide makes it plain text without the flag.
    const Plano editing = plan(text, 192, true);
    // The flag tells of a lack of room. Here the width would do for a grid and the caret is the
    // reason for the text form, so it stays down.
    EXPECT_FALSE(editing.quebra);
    EXPECT_FALSE(editing.larga_demais);
}

// An equal share of 200 among three columns is about 66.7. The two columns of 30 are below it and
// keep their width, and the last one gets the 200 - 60 = 140 left. Two columns of 300 are both
// above their share and get 100 each.
TEST(Encolhe, NarrowColumnsKeepTheirWidthAndTheRestShare) {
    const std::vector<float> w = encolhe({30, 30, 500}, 200);
    EXPECT_FLOAT_EQ(w[0], 30);
    EXPECT_FLOAT_EQ(w[1], 30);
    EXPECT_FLOAT_EQ(w[2], 140);
    const std::vector<float> even = encolhe({300, 300}, 200);
    EXPECT_FLOAT_EQ(even[0], 100);
    EXPECT_FLOAT_EQ(even[1], 100);
}

TEST_F(Tables, RightAndCentredTextInAnAlignedTable) {
    const std::string text =
        "| nome | valor | meio |\n|---|---:|:---:|\n| a | 12 | x |\n| bbbbbbbb | 3 | yyyyyy |\n";
    Resultado r = lay(text, 1000);
    ASSERT_EQ(r.grades().size(), 1u);
    const std::vector<float>& cols = r.grades()[0].colunas;
    // The trailing space tells the cell's text apart from other matches and is then left out: for
    // "12 " the end is at + 3 - 1, right after the 2. That position has to be 8 points short of
    // the column's right boundary.
    for (std::string_view cell : {"12 ", "3 "}) {
        const std::size_t at = text.find(std::string("| ") + std::string(cell)) + 2;
        const std::size_t end = at + cell.size() - 1;
        const float right = r.galley->caret_rect(editor::chars_to(text, end)).min.x;
        EXPECT_NEAR(right, cols[2] - 8, 0.5f) << cell;
    }
    // For centred text the middle of the glyph is compared with the middle of the column, which
    // "yyyyyy" in the next row makes wider than "x" needs.
    const std::size_t x = text.find("| x |") + 2;
    const float left = r.galley->caret_rect(editor::chars_to(text, x)).min.x;
    const float right = r.galley->caret_rect(editor::chars_to(text, x + 1)).min.x;
    EXPECT_NEAR((left + right) / 2, (cols[2] + cols[3]) / 2, 0.5f);
    // Left-aligned text starts 8 points into its column.
    const std::size_t b = text.find("bbbb");
    EXPECT_NEAR(r.galley->caret_rect(editor::chars_to(text, b)).min.x, cols[0] + 8, 0.5f);
}

// Centring or right-aligning a text wider than its column would put its start to the left of the
// column, over its neighbour; the start is held at the left edge instead.
TEST_F(Tables, GridCellsWiderThanTheirColumnStartAtItsLeftEdge) {
    const std::string text =
        "| a | b |\n|:---:|---:|\n| palavra muito comprida que quebra | curto |\n";
    // 130 is just over the 2 x 64 = 128 that two columns need, so the plan is a grid with narrow
    // columns.
    const Plano p = plan(text, 130);
    ASSERT_TRUE(p.quebra);
    for (const Celula& cell : p.quebra->celulas) {
        // A cell carries its row but not its column here, so the column is worked out from where
        // the cell starts.
        const std::size_t column = cell.x >= p.colunas[1] ? 1 : 0;
        EXPECT_GE(cell.x, p.colunas[column]);
        // Row 0 is the header, so row 1 is the first body row, and "curto" is its right-aligned
        // cell.
        if (cell.linha == 1 && column == 1) {
            // Right-aligned: 8 points from the right boundary.
            EXPECT_NEAR(cell.x + cell.texto->rect().width(), p.colunas[2] - 8, 0.5f);
        }
    }
}

// Checked in both forms because the bold font sits in different places: in the note's own job for
// an aligned table, in each cell's separate job for a grid.
TEST_F(Tables, HeaderCellsAreBold) {
    const std::string text = "| Nome | Valor |\n|---|---|\n| a | b |\n";
    const Resultado r = lay(text, 1000);
    EXPECT_EQ(section_at(r.galley->job(), text.find("Nome")).format.font.family,
              theme::bold(size).family);
    EXPECT_EQ(section_at(r.galley->job(), text.find("| a") + 2).format.font.family,
              gui::FontFamily::proportional());
    const Plano grid = plan("| Nome comprido demais | x |\n|---|---|\n| a | b |\n", 140);
    ASSERT_TRUE(grid.quebra);
    for (const Celula& cell : grid.quebra->celulas) {
        const auto family = cell.texto->job().sections.front().format.font.family;
        EXPECT_EQ(family,
                  cell.linha == 0 ? theme::bold(size).family : gui::FontFamily::proportional());
    }
}

// A grid cell has a job of its own holding just the visible text: the asterisks are gone from
// "forte", which keeps the bold font, and the %% comment leaves an empty string. That empty cell
// is still listed, so the row has two entries.
TEST_F(Tables, GridCellsShowNoMarkup) {
    const std::string text =
        "| coluna larga o bastante para quebrar | b |\n|---|---|\n| **forte** | %%nada%% |\n"
        "|  |  |\n";
    const Plano p = plan(text, 160);
    ASSERT_TRUE(p.quebra);
    std::vector<std::string> row1;
    for (const Celula& cell : p.quebra->celulas) {
        if (cell.linha == 1) row1.push_back(cell.texto->job().text);
    }
    EXPECT_EQ(row1, (std::vector<std::string>{"forte", ""}));
    const Celula& forte = *std::find_if(p.quebra->celulas.begin(), p.quebra->celulas.end(),
                                        [](const Celula& c) { return c.linha == 1; });
    EXPECT_EQ(forte.texto->job().sections.front().format.font.family, theme::bold(size).family);
    // A row of empty cells keeps the default height.
    ASSERT_EQ(p.quebra->alturas.size(), 3u);
    EXPECT_EQ(p.quebra->alturas[2], 24 + 10);
}

// [SECTION] Adjustments

TEST(Ajustes, TheLastRowOfANoteWithoutALineFeedEndsAtItsEnd) {
    // Without a line feed the last row is bytes 20 to 29, the end of the text. The header, by
    // contrast, is 0 to 10, its line feed included.
    const std::string text = "| a | b |\n|---|---|\n| c | d |";
    const std::vector<markdown::Table> tables = markdown::tables(text);
    std::vector<Ajustado> list;
    const std::vector<float> heights{40, 50};
    // Given heights mean the grid form: each row is hidden whole and made as tall as its cells, 40
    // for the header and 50 for the body row. The separator takes no entry from the heights.
    ajustes_da_tabela(text, tables[0], size, std::span<const float>(heights), list);
    const std::size_t last = text.rfind("| c");
    // The order in the list is hide then height for each row, with the separator's pair after all
    // the rows, hence indices 2 and 3 for the second row and 4 and 5 for the separator.
    EXPECT_EQ(list[2], (Ajustado{last, text.size(), ajustes::Oculta{}}));
    EXPECT_EQ(list[3], (Ajustado{last, text.size(), ajustes::Altura{50}}));
    EXPECT_EQ(list[0], (Ajustado{0, 10, ajustes::Oculta{}}));
    // The separator hidden at 2.0.
    EXPECT_EQ(list[4], (Ajustado{10, 20, ajustes::Oculta{}}));
    EXPECT_EQ(list[5], (Ajustado{10, 20, ajustes::Altura{2.0f}}));
}

// The backslash at byte 4 is hidden by a one-byte adjustment of its own, while the pipe after it
// is cell text and not a column border.
TEST(Ajustes, AnEscapedPipeHidesItsBackslash) {
    const std::string text = "| a \\| b | c |\n|---|---|\n";
    const std::vector<markdown::Table> tables = markdown::tables(text);
    std::vector<Ajustado> list;
    ajustes_da_tabela(text, tables[0], size, std::nullopt, list);
    const std::size_t backslash = text.find('\\');
    EXPECT_NE(
        std::find(list.begin(), list.end(), Ajustado{backslash, backslash + 1, ajustes::Oculta{}}),
        list.end());
    gui::LayoutJob job = live(text);
    aplica(job, list);
    EXPECT_TRUE(hidden(section_at(job, backslash).format));
    EXPECT_FALSE(hidden(section_at(job, backslash + 1).format));  // the pipe shows
    EXPECT_TRUE(hidden(section_at(job, 0).format));               // the border does not
}

// One section of eight bytes is cut at 2, 4 and 6. Bytes 2 to 4 take height 30; bytes 4 to 6 are
// covered by both heights and the later 40 wins; bytes 6 to 8 have no height. An interval with
// equal ends, such as {6, 6}, puts space before that byte.
TEST(Aplica, CutsKeepTheLeadingSpaceOnTheFirstPieceAndLaterAdjustmentsWin) {
    gui::LayoutJob job;
    job.text = "abcdefgh";
    job.sections.push_back({5, {0, 8}, gui::TextFormat::simple({16, {}})});
    const std::vector<Ajustado> list = {{2, 6, ajustes::Altura{30}},
                                        {4, 6, ajustes::Altura{40}},
                                        {4, 4, ajustes::Espaco{-3}},
                                        {6, 6, ajustes::Espaco{7}}};
    aplica(job, list);
    ASSERT_EQ(job.sections.size(), 4u);
    EXPECT_EQ(job.sections[0].byte_range, (gui::ByteRange{0, 2}));
    // The original space of 5 belongs before the first piece alone; repeated on the others it
    // would push the text apart at each cut.
    EXPECT_EQ(job.sections[0].leading_space, 5);
    EXPECT_EQ(job.sections[1].leading_space, 0);
    EXPECT_EQ(job.sections[1].format.line_height, 30);
    EXPECT_EQ(job.sections[2].format.line_height, 40);
    EXPECT_EQ(job.sections[2].leading_space, 0);  // a negative space adds nothing
    EXPECT_EQ(job.sections[3].leading_space, 7);
    EXPECT_EQ(job.sections[3].format.line_height, std::nullopt);
    gui::LayoutJob same = job;
    // An empty list must leave the job equal to what it was, cuts included.
    aplica(same, {});
    EXPECT_EQ(same, job);
}

// Characters of 1, 2, 3, 4 and 1 bytes, 11 in all. Byte 3 follows "a" and "é", so it is character
// 2; byte 10 is where "b" starts, character 4. An offset past the end gives the full count, 5.
TEST(Caracteres, AscendingQueriesAndARestart) {
    Caracteres chars("aé€😀b");
    EXPECT_EQ(chars.em(0), 0u);
    EXPECT_EQ(chars.em(3), 2u);
    EXPECT_EQ(chars.em(10), 4u);
    EXPECT_EQ(chars.em(1), 1u);  // below the last offset: counted from the start again
    EXPECT_EQ(chars.em(99), 5u);
}

// [SECTION] Layout

TEST_F(Tables, ANoteWithoutTablesIsLaidOutUnchanged) {
    // The line "um | dois" has a pipe but no separator row under it, so it is not a table. The
    // galley's job must equal the live job exactly, with no section cut.
    const std::string text = "# T\n\num | dois\n";
    const Resultado r = lay(text, 500);
    gui::LayoutJob job = live(text);
    job.wrap.max_width = 500;
    EXPECT_EQ(r.galley->job(), job);
    EXPECT_TRUE(r.grades().empty());
    EXPECT_TRUE(r.enfeites().textos.empty() && r.enfeites().sublinhados.empty() &&
                r.enfeites().alinhadas.empty() && r.enfeites().em_grade.empty());
    EXPECT_FALSE(r.larga_demais);
}

// Three columns, so the grid needs 192 points. The lines before and after leave room for a caret
// outside the table.
const std::string wide =
    "antes\n"
    "| uma coluna bem larga | outra coluna bem larga | mais uma bem larga |\n"
    "|---|---|---|\n"
    "| a | b | c |\n"
    "depois";

// Touching includes both ends: a caret right before the first pipe or right after the last one
// shows the text. One character further, at the start of "depois", the grid is back.
TEST_F(Tables, AWideTableIsAGridUntilTheCaretTouchesIt) {
    const std::size_t start = editor::chars_to(wide, wide.find('|'));
    const std::size_t end = editor::chars_to(wide, wide.find("\ndepois"));
    const Resultado grid = lay(wide, 300, Intervalo{0, 0});
    ASSERT_EQ(grid.grades().size(), 1u);
    EXPECT_EQ(grid.enfeites().em_grade, (std::vector<Intervalo>{{start, end}}));
    EXPECT_FALSE(grid.enfeites().textos.empty());
    // In the grid form the source row stays in the galley but hidden, and the cells are painted
    // from the decorations' own texts.
    EXPECT_TRUE(hidden(section_at(grid.galley->job(), wide.find("uma")).format));
    for (std::size_t at : {start, end}) {
        const Resultado text = lay(wide, 300, Intervalo{at, at});
        EXPECT_TRUE(text.grades().empty()) << at;
        EXPECT_FALSE(hidden(section_at(text.galley->job(), wide.find("uma")).format));
        EXPECT_FALSE(text.larga_demais);
    }
    const Resultado after = lay(wide, 300, Intervalo{end + 1, end + 1});
    EXPECT_EQ(after.grades().size(), 1u);
}

// The same limit of 192 as in the plans, now through the whole layout with the caret outside the
// table.
TEST_F(Tables, TooManyColumnsForTheWidthShowAsTextWithTheFlag) {
    const Resultado narrow = lay(wide, 191, Intervalo{0, 0});
    EXPECT_TRUE(narrow.larga_demais);
    EXPECT_TRUE(narrow.grades().empty());
    const Resultado enough = lay(wide, 192, Intervalo{0, 0});
    EXPECT_FALSE(enough.larga_demais);
    EXPECT_EQ(enough.grades().size(), 1u);
}

// Character 3 is right after the "a" of the header, inside the table. Unlike a grid, an aligned
// table still shows its own text, so the caret needs no change of form.
TEST_F(Tables, AFittingTableStaysAlignedWithTheCaretInIt) {
    const std::string text = "| a | b |\n|---|---|\n| [link](http://x.y) | d |\n";
    const Resultado r = lay(text, 500, Intervalo{3, 3});
    ASSERT_EQ(r.grades().size(), 1u);
    EXPECT_EQ(r.enfeites().alinhadas.size(), 1u);
    // The link's underline became a segment.
    ASSERT_EQ(r.enfeites().sublinhados.size(), 1u);
    EXPECT_FALSE(section_at(r.galley->job(), text.find("link")).format.underline.is_visible());
    // The grid: a line over the header, one under it, one under the body row.
    std::size_t horizontal = 0;
    // Lines with the same y at both ends are the horizontal ones; the column lines are left out of
    // the count.
    for (const gui::Shape& s : formas(r.grades()[0], {0, 0}, palette.border)) {
        const auto& line = std::get<gui::LineShape>(s);
        horizontal += line.from.y == line.to.y ? 1 : 0;
    }
    EXPECT_EQ(horizontal, 3u);
}

// The separator row keeps its place in the galley at a height of 2, and with no body rows the
// lines left are the one over the header and the one under it.
TEST_F(Tables, AHeaderOnlyTableHidesItsSeparatorAndHasTwoGridLines) {
    const std::string text = "| a | b |\n|---|---|\n\nfim";
    const Resultado r = lay(text, 500);
    ASSERT_EQ(r.grades().size(), 1u);
    const gui::LayoutSection& separator = section_at(r.galley->job(), text.find("---"));
    EXPECT_TRUE(hidden(separator.format));
    EXPECT_EQ(separator.format.line_height, 2.0f);
    std::size_t horizontal = 0;
    for (const gui::Shape& s : formas(r.grades()[0], {0, 0}, palette.border)) {
        const auto& line = std::get<gui::LineShape>(s);
        horizontal += line.from.y == line.to.y ? 1 : 0;
    }
    EXPECT_EQ(horizontal, 2u);
}

TEST(Formas, ALineWithin3OfTheLastIsSkippedAndPointsMoveByTheOffset) {
    // Row lines at 10, 40, 42 and 70: 42 is 2 from the line at 40 and is dropped. That leaves
    // three column lines, which come first, and three row lines.
    const Grade grade{{0, 50, 100}, {10, 40, 42, 70}};
    const std::vector<gui::Shape> shapes = formas(grade, {5, 6}, gui::Color::white());
    ASSERT_EQ(shapes.size(), 3u + 3u);
    const auto& first = std::get<gui::LineShape>(shapes[0]);
    // The first column line runs the full height, from 10 + 6 to 70 + 6, at x = 0 + 5.
    EXPECT_EQ(first.from, (gui::Vec2{5, 16}));
    EXPECT_EQ(first.to, (gui::Vec2{5, 76}));
    // Index 4 is the second row line, 40 + 6, and index 5 is 70 + 6: nothing is drawn at 48.
    EXPECT_EQ(std::get<gui::LineShape>(shapes[4]).from.y, 46);
    EXPECT_EQ(std::get<gui::LineShape>(shapes[5]).from.y, 76);
    EXPECT_TRUE(formas(Grade{}, {}, gui::Color::white()).empty());
}

// Within a band the lines are those of the whole grid that meet it, the vertical ones cut to it,
// also where a skipped line near the band's edge decides what follows.
TEST(Formas, ABandGivesTheWholeGridsLinesThatMeetIt) {
    // The close rows from 40 to 45 and the pair at 100 and 101 are there for the skipping: a band
    // that starts among them must skip the same lines as the whole grid does, not begin again from
    // its own first line.
    const Grade grade{{0, 50, 100}, {10, 40, 42, 43.5f, 45, 70, 100, 101, 130}};
    const gui::Vec2 offset{5, 6};
    const auto horizontal = [](const std::vector<gui::Shape>& shapes) {
        std::vector<float> ys;
        for (const gui::Shape& s : shapes) {
            const auto& line = std::get<gui::LineShape>(s);
            if (line.from.y == line.to.y) ys.push_back(line.from.y);
        }
        return ys;
    };
    // The expected lines come from formas without a band, so the two functions are held to each
    // other rather than to fixed numbers.
    const std::vector<float> all = horizontal(formas(grade, offset, gui::Color::white()));
    // Bands are in painted coordinates, after the offset: the grid spans 10 + 6 = 16 to 130 + 6 =
    // 136. Some edges fall exactly on a line, such as 76 for the row at 70, and the last two bands
    // lie wholly below and above the grid.
    const struct {
        float y_min, y_max;
    } bands[] = {{0, 1000},  {47, 60},   {49.5f, 76}, {50, 51}, {52, 75},
                 {100, 110}, {107, 136}, {140, 200},  {-50, 15}};
    for (const auto& band : bands) {
        SCOPED_TRACE(std::to_string(band.y_min) + " " + std::to_string(band.y_max));
        const std::vector<gui::Shape> shapes =
            formas_entre(grade, offset, gui::Color::white(), band.y_min, band.y_max);
        std::vector<float> want;
        for (float y : all) {
            // Both edges of the band are inclusive.
            if (y >= band.y_min && y <= band.y_max) want.push_back(y);
        }
        EXPECT_EQ(horizontal(shapes), want);
        // A band that misses the grid gets no column lines either, not ones of zero or negative
        // length.
        const bool meets = band.y_max >= 16 && band.y_min <= 136;
        std::size_t vertical = 0;
        for (const gui::Shape& s : shapes) {
            const auto& line = std::get<gui::LineShape>(s);
            if (line.from.x != line.to.x) continue;
            ++vertical;
            EXPECT_EQ(line.from.y, std::max(16.0f, band.y_min));
            EXPECT_EQ(line.to.y, std::min(136.0f, band.y_max));
        }
        EXPECT_EQ(vertical, meets ? 3u : 0u);
    }
}

// Table intervals are half-open for marks: "b" at 10 is inside {10, 20} while "c" at 20 is
// outside, and likewise "e" at 40 is outside {30, 40}. "d" is in a grid and appears in neither
// list, as the grid's cells carry marks of their own.
TEST(Separa, MarksInGridsGoAndThoseInAlignedTablesAreApart) {
    Enfeites e;
    e.alinhadas = {{10, 20}};
    e.em_grade = {{30, 40}};
    const std::vector<twemoji::Marca> marks = {
        {"a", 1, 2}, {"b", 10, 11}, {"c", 20, 21}, {"d", 35, 36}, {"e", 40, 41}};
    const auto [outside, aligned] = e.separa(marks);
    std::vector<std::string> out, in;
    for (const auto& m : outside) out.push_back(m.emoji);
    for (const auto& m : aligned) in.push_back(m.emoji);
    EXPECT_EQ(out, (std::vector<std::string>{"a", "c", "e"}));
    EXPECT_EQ(in, (std::vector<std::string>{"b"}));
}

// Both carets, 0 and 1, stand in "antes" outside the table, so the form does not change; the key
// still does, because the selection is part of it.
TEST_F(Tables, TheCacheHitsOnTheSameKeyAndACaretMoveMisses) {
    lay(wide, 300, Intervalo{0, 0});
    // A copy, since the next lay() works on the same cache.
    const Plano first = cache.planos.at(0);
    const Resultado again = lay(wide, 300, Intervalo{0, 0});
    ASSERT_TRUE(cache.chave);
    EXPECT_EQ(cache.chave->selecao, (Intervalo{0, 0}));
    EXPECT_EQ(again.enfeites().textos.front().texto, first.quebra->celulas.front().texto);
    lay(wide, 300, Intervalo{1, 1});
    EXPECT_EQ(cache.chave->selecao, (Intervalo{1, 1}));
}

}  // namespace
}  // namespace editor_tabela

namespace editor_tabela {
namespace {

// Compares without tolerance: a cached plan has to give the very same floats. Cell texts are
// compared by their jobs, as each run may have laid out its own galleys. The size checks are
// ASSERTs because the loop indexes both sides; a failure leaves this function, not the calling
// test.
void expect_same_plan(const Plano& a, const Plano& b, const std::string& where) {
    EXPECT_EQ(a.colunas, b.colunas) << where;
    EXPECT_EQ(a.espacos, b.espacos) << where;
    EXPECT_EQ(a.cabe, b.cabe) << where;
    EXPECT_EQ(a.larga_demais, b.larga_demais) << where;
    ASSERT_EQ(a.quebra.has_value(), b.quebra.has_value()) << where;
    // Both sides agree here on having a grid or not, so without one there is nothing more to
    // compare.
    if (!a.quebra) return;
    EXPECT_EQ(a.quebra->alturas, b.quebra->alturas) << where;
    ASSERT_EQ(a.quebra->celulas.size(), b.quebra->celulas.size()) << where;
    for (std::size_t i = 0; i < a.quebra->celulas.size(); ++i) {
        const Celula& x = a.quebra->celulas[i];
        const Celula& y = b.quebra->celulas[i];
        EXPECT_EQ(x.linha, y.linha) << where;
        EXPECT_EQ(x.x, y.x) << where;
        EXPECT_EQ(x.texto->job(), y.texto->job()) << where;
        EXPECT_EQ(x.marcas, y.marcas) << where;
    }
}

// Covers everything a run gives out for painting: grid lines, cell texts and their places,
// underline segments, table intervals, the flag and the note's own job. The step's name goes into
// each message, as many steps share this function.
void expect_same_decorations(const Resultado& a, const Resultado& b, const std::string& where) {
    ASSERT_EQ(a.grades().size(), b.grades().size()) << where;
    for (std::size_t i = 0; i < a.grades().size(); ++i) {
        EXPECT_EQ(a.grades()[i].colunas, b.grades()[i].colunas) << where;
        EXPECT_EQ(a.grades()[i].linhas, b.grades()[i].linhas) << where;
    }
    ASSERT_EQ(a.enfeites().textos.size(), b.enfeites().textos.size()) << where;
    for (std::size_t i = 0; i < a.enfeites().textos.size(); ++i) {
        EXPECT_EQ(a.enfeites().textos[i].posicao, b.enfeites().textos[i].posicao) << where;
        EXPECT_EQ(a.enfeites().textos[i].texto->job(), b.enfeites().textos[i].texto->job())
            << where;
    }
    ASSERT_EQ(a.enfeites().sublinhados.size(), b.enfeites().sublinhados.size()) << where;
    for (std::size_t i = 0; i < a.enfeites().sublinhados.size(); ++i) {
        EXPECT_EQ(a.enfeites().sublinhados[i].de, b.enfeites().sublinhados[i].de) << where;
        EXPECT_EQ(a.enfeites().sublinhados[i].ate, b.enfeites().sublinhados[i].ate) << where;
    }
    EXPECT_EQ(a.enfeites().alinhadas, b.enfeites().alinhadas) << where;
    EXPECT_EQ(a.enfeites().em_grade, b.enfeites().em_grade) << where;
    EXPECT_EQ(a.larga_demais, b.larga_demais) << where;
    EXPECT_EQ(a.galley->job(), b.galley->job()) << where;
}

// Plans taken over table by table, each measured from its own lines, are those of the whole
// note measured at once with no cache; grids and decorations are those of a run without one.
TEST(PlanCache, TakenOverPlansAreThoseOfARunWithoutACache) {
    gui::testing::Harness h;
    // Three kinds of table: one with a link and a right-aligned column, a wide one with an emoji,
    // bold and code, and one with a header alone. Plain lines between them give the caret places
    // outside.
    std::string text =
        "# Notas\n\n"
        "| Ação | Atalho |\n|---|---:|\n| Nova nota | Ctrl+N |\n| [Abrir](http://a.b) | Ctrl+O "
        "|\n\n"
        "Um parágrafo **entre** tabelas.\n\n"
        "| uma coluna bem larga | outra coluna bem larga | mais uma bem larga |\n"
        "|:---:|---|---|\n| a 😀 | **b** | `c` |\n\n"
        "| só | cabeçalho |\n|---|---|\n\nfim";
    // Lives through all the steps, so each one starts from the plans the step before left.
    CachePlano cache;
    std::optional<Intervalo> caret = Intervalo{0, 0};
    float wrap = 300;
    // Reads text, caret and wrap as they stand at the call, so change them first. It checks two
    // things: the layout with the old cache against one with an empty cache, and then the cached
    // plans against plans made from the whole note.
    auto step = [&](const std::string& where) {
        const std::vector<markdown::Table> tables = markdown::tables(text);
        const std::optional<Selection> selection =
            caret ? std::optional(Selection{caret->first, caret->second}) : std::nullopt;
        h.frame([&](gui::Context& ctx) {
            gui::LayoutJob job =
                editor::live_job(palette, text, {.size = size, .selection = selection}).job;
            job.wrap.max_width = wrap;
            // The job is copied into both layouts and is used again for the measuring below, so it
            // must not be moved here.
            const Resultado cached =
                layout(ctx, palette, job, text, tables, size, wrap, cache, caret);
            CachePlano none;
            const Resultado fresh =
                layout(ctx, palette, job, text, tables, size, wrap, none, caret);
            expect_same_decorations(cached, fresh, where);

            gui::LayoutJob measuring = job;
            // The reference measuring must not wrap, or the column widths would depend on the
            // editor's width.
            measuring.wrap.max_width = gui::UNLIMITED_WIDTH;
            std::vector<Ajustado> list;
            for (const markdown::Table& t : tables)
                ajustes_da_tabela(text, t, size, std::nullopt, list);
            aplica(measuring, list);
            const gui::GalleyRef medida = gui::text_engine(ctx).layout(std::move(measuring));
            // Queried in ascending order, each table's start and then its end, which lets the
            // counter go on from its last offset.
            Caracteres chars(text);
            ASSERT_EQ(cache.planos.size(), tables.size()) << where;
            for (std::size_t t = 0; t < tables.size(); ++t) {
                const std::size_t start = chars.em(tables[t].start);
                const std::size_t end = chars.em(ultimo_byte(tables[t]));
                // The caret touches a table at either end too, the same rule as for the wide table
                // above: a caret equal to start or end counts as in.
                const bool in = caret && caret->first <= end && caret->second >= start;
                expect_same_plan(cache.planos[t],
                                 planeja(*medida, ctx, palette, tables[t], size, wrap, in),
                                 where + " table " + std::to_string(t));
            }
        });
    };
    // Puts a bare caret before the first occurrence of the piece. Call it after an edit, not
    // before, since inserted text shifts the character offsets.
    auto caret_at = [&](std::string_view piece) {
        const std::size_t at = editor::chars_to(text, text.find(piece));
        caret = Intervalo{at, at};
    };
    step("first");
    caret_at("Nova");
    step("the caret in the aligned table");
    caret_at("parágrafo");
    step("the caret between tables");
    // Nothing inside a table changes, but the tables after this point move by one byte, so their
    // plans have to hold at the new offsets.
    text.insert(text.find("parágrafo"), "x");
    step("a keystroke outside the tables");
    text.insert(text.find("Nova nota") + 4, "s");
    caret_at("Novas");
    step("a keystroke in an aligned cell");
    caret_at("a 😀");
    step("the caret in the grid table");
    text.insert(text.find("a 😀") + 1, " mais texto");
    step("a keystroke in the wide table");
    caret_at("fim");
    step("the caret at the end");
    wrap = 700;
    step("a wider editor");
    // The three-column table needs 192 and becomes text with the flag, while a grid of two columns
    // would need just 128.
    wrap = 150;
    step("a narrow editor");
    caret = std::nullopt;
    step("no cursor");
    // The wide table is now the first, where the cache still has the plan of another table from
    // the step before; plans must not be taken over by position alone.
    text.erase(0, text.find("| uma"));
    step("the first tables deleted");
}

}  // namespace
}  // namespace editor_tabela
