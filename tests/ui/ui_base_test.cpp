// The base table view driven by the pointer and the keyboard: what a new base shows, the header
// clicks, the filter, the columns menu and "Nova nota", each change written into the file; row
// clicks that open notes; and the files the view shows without editing them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app.h"
#include "app_base_view.h"
#include "app_fixture.h"
#include "base.h"
#include "gui/core/painter.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/widgets.h"
#include "platform/fs.h"

namespace {

using app::acoes::NewNote;
using app::acoes::Open;

// Passed both to the view and to planta_da_base, so that the positions worked out below are those
// where the parts are really drawn.
constexpr gui::Rect AREA{{0, 0}, {800, 600}};

class BaseViewTest : public AppFixture {
protected:
    // Two notes at the root and two in "Projetos", with different properties, so that sorting by
    // name, by folder or by time gives different orders. The files are written before the app
    // starts, and one tab holds the base.
    app::App& ready(std::string_view base_path = "Projetos/Notas.base",
                    std::string_view base_text = "") {
        put("Inicio.md", "# Início\n");
        put("Projetos/Plano.md", "---\nprioridade: alta\ntags: [projeto]\n---\nplano do ano");
        put("Projetos/Ata.md", "---\nprioridade: baixa\n---\nata da reunião");
        put("zeta.md", "texto solto");
        put(base_path, base_text);
        path = base_path;
        app::App& a = start_in_vault();
        a.tabs = {app::Tab{.view = app::FileView{std::string(base_path)}, .id = 3}};
        a.active = 0;
        return a;
    }
    // One frame of the view alone, over the whole window.
    void pane() {
        // Only the view is drawn, not the app's whole frame, so the actions it queues stay in
        // app->actions for the tests to read.
        runner.frame([&](gui::Context& ctx) {
            app->aplicar_aparencia(ctx);
            gui::show_area(ctx, gui::Id::make("base-test"),
                           {.position = {0, 0}, .size = ctx.screen().size()},
                           [&](gui::Ui& ui) { app->ui_base(ui, AREA, path); });
        });
    }
    // Moving, pressing and releasing get a frame each, so the view sees the pointer arrive before
    // the button goes down. The modifiers are cleared at the end, so that the next click is a
    // plain one.
    void click(gui::Vec2 p, gui::Modifiers modifiers = {}) {
        shell.set_modifiers(modifiers);
        shell.push(gui::event::PointerMoved{p});
        pane();
        shell.push(gui::event::PointerButton{p, gui::PointerButton::Primary, true, modifiers});
        pane();
        shell.push(gui::event::PointerButton{p, gui::PointerButton::Primary, false, modifiers});
        pane();
        shell.set_modifiers({});
    }
    // The text goes to whatever has the focus, so a test clicks the filter first.
    void type(std::string_view text) {
        shell.push(gui::event::Text{std::string(text)});
        pane();
    }

    // Where the view's parts are, as the toolkit lays them out in the app's style.
    const app::PlantaDaBase planta = app::planta_da_base(AREA);
    // The widths of the header row's buttons and the style's spacing, as the app's style gives
    // them.
    struct Measures {
        float colunas = 0;
        float nova_nota = 0;
        gui::Spacing spacing;
    };
    // Draws both buttons in a separate frame to read their real widths, which depend on the font.
    // The base view is absent from that frame, so an open columns menu would shut.
    Measures measure() {
        Measures m;
        runner.frame([&](gui::Context& ctx) {
            app->aplicar_aparencia(ctx);
            gui::show_area(ctx, gui::Id::make("base-measure"), {.position = {0, 0}},
                           [&](gui::Ui& ui) {
                               m.spacing = ui.spacing();
                               m.colunas = gui::button(ui, "Colunas").rect.width();
                               m.nova_nota = gui::button(ui, "Nova nota").rect.width();
                           });
        });
        return m;
    }
    // The filter takes the first 240 points of the header row; after one gap comes "Colunas", and
    // half its width gives the middle.
    gui::Vec2 colunas_button() {
        const Measures m = measure();
        const float x = planta.cabecalho.min.x + 240 + m.spacing.item_spacing.x;
        return {x + m.colunas / 2, planta.cabecalho.center().y};
    }
    // One button further on, so there are two gaps. With a gap of 8 and "Colunas" 70 wide, for
    // example, it would begin 240 + 70 + 16 = 326 points into the row.
    gui::Vec2 nova_nota_button() {
        const Measures m = measure();
        const float x = planta.cabecalho.min.x + 240 + m.colunas + 2 * m.spacing.item_spacing.x;
        return {x + m.nova_nota / 2, planta.cabecalho.center().y};
    }
    float column_width() const {
        // One more than the listed columns, because the name column is always there and is not in
        // the list.
        return app::largura_da_coluna(AREA.width(), base().columns.size() + 1);
    }
    // Header 0 is the name column, and header k is column k - 1 of the base. The half added to k
    // lands in the middle of the cell.
    gui::Vec2 header(std::size_t k) const {
        return {planta.tabela.min.x + column_width() * (float(k) + 0.5f),
                planta.tabela.min.y + app::ALTURA_DA_LINHA_DA_BASE / 2};
    }
    // The table's header takes the first line, so row 0 is centred 1.5 lines down and row 2 is
    // centred 3.5 lines down. The point is 20 across, inside the name column.
    gui::Vec2 row(std::size_t i) const {
        return {planta.tabela.min.x + 20,
                planta.tabela.min.y + app::ALTURA_DA_LINHA_DA_BASE * (float(i) + 1.5f)};
    }
    // The path each row opens when clicked, top to bottom, for `n` rows.
    std::vector<std::string> rows_opened(std::size_t n) {
        // The actions are cleared before each click, so a note is counted once. A click below the
        // last row opens nothing, which lets a test ask for more rows than it expects and catch
        // extra ones.
        std::vector<std::string> opened;
        for (std::size_t i = 0; i < n; ++i) {
            app->actions.clear();
            click(row(i));
            for (const Open& o : queued<Open>()) opened.push_back(o.path);
        }
        app->actions.clear();
        return opened;
    }
    // Counts the vertices of exactly this colour in the last frame; zero means that nothing was
    // drawn in it.
    int drawn(gui::Color colour) const {
        int n = 0;
        for (const ImDrawList* list : runner.last_output().draw_lists) {
            for (const ImDrawVert& v : list->VtxBuffer) n += v.col == gui::to_im(colour);
        }
        return n;
    }
    // The base as the vault holds it now (written to disk by the autosave).
    std::string text() const { return std::string(*app->vault->text(path)); }
    // Works only while the text reads as a base, since the result is used unchecked. header()
    // depends on it too, even for a new base whose text is still empty.
    base::Base base() const { return *app::ler_base(text()); }
    bool dirty() const { return app->vault->doc(path)->dirty; }

    std::string path;
};

TEST_F(BaseViewTest, ANewBaseListsEveryNoteByNameAndStaysEmptyUntilItsFirstChange) {
    ready();
    pane();
    pane();
    EXPECT_EQ(text(), "") << "shown as the default table, not written";
    // Sorted by file name, not by path: "Ata" comes before "Inicio" although its folder would put
    // it later. Five rows are asked for and four come back.
    EXPECT_EQ(rows_opened(5), (std::vector<std::string>{"Projetos/Ata.md", "Inicio.md",
                                                        "Projetos/Plano.md", "zeta.md"}));
    EXPECT_EQ(text(), "") << "opening rows changes nothing";
    EXPECT_FALSE(dirty());
    // The first of the default columns. The click sets one field, but the file was empty, so the
    // default columns have to be written along with it.
    click(header(1));
    EXPECT_EQ(base().sort, "pasta") << "the first change writes the whole base";
    EXPECT_EQ(base().columns, base::Base::defaults().columns);
}

TEST_F(BaseViewTest, ARowClickOpensItsNoteAndANewTabWithCtrl) {
    ready();
    pane();
    for (const bool ctrl : {false, true}) {
        app->actions.clear();
        click(row(2), {.ctrl = ctrl});
        const std::vector<Open> opened = queued<Open>();
        ASSERT_EQ(opened.size(), 1u) << ctrl;
        EXPECT_EQ(opened[0].path, "Projetos/Plano.md");
        EXPECT_EQ(opened[0].new_tab, ctrl);
    }
}

TEST_F(BaseViewTest, HeaderClicksFlipTheOrderThenSortByAnotherColumnStillDescending) {
    ready();
    pane();
    // The table is already sorted by name, so clicking that header only turns the order round.
    click(header(0));  // "nome ↑"
    EXPECT_EQ(base().sort, "nome");
    EXPECT_TRUE(base().descending);
    EXPECT_EQ(rows_opened(4), (std::vector<std::string>{"zeta.md", "Projetos/Plano.md", "Inicio.md",
                                                        "Projetos/Ata.md"}));
    // Another column becomes the sort key, but the direction is kept and does not go back to
    // ascending.
    click(header(1));  // "pasta"
    EXPECT_EQ(base().sort, "pasta");
    EXPECT_TRUE(base().descending);
    // Equal folders keep the paths' order, reversed as the table is.
    EXPECT_EQ(rows_opened(4), (std::vector<std::string>{"Projetos/Plano.md", "Projetos/Ata.md",
                                                        "zeta.md", "Inicio.md"}));
    EXPECT_EQ(base().serialize(), text()) << "written as the format writes it";
}

TEST_F(BaseViewTest, TypingInTheFilterNarrowsTheRowsAndRewritesTheBase) {
    ready();
    pane();
    click({planta.cabecalho.min.x + 100, planta.cabecalho.center().y});
    // Typed in two parts, because the first already rewrites the base: the field must keep its
    // focus and its text through that for the second to be added.
    type("reuni");
    type("ão");
    EXPECT_EQ(base().filter, "reunião");
    // The word is only in the body of "Ata.md", so the filter searches the text of the notes as
    // well as their names.
    EXPECT_EQ(rows_opened(3), (std::vector<std::string>{"Projetos/Ata.md"}));
}

TEST_F(BaseViewTest, EachHeaderOfARepeatedColumnFlipsTheOrderOnce) {
    struct Case {
        std::string_view text;
        std::size_t header;
        std::string sort;
        bool descending;
    };
    const Case cases[] = {
        // "pasta" twice: either header flips the sort column once.
        {"# Vellumark base\ncolumns: [\"pasta\", \"pasta\"]\nsort: \"pasta\"\n", 1, "pasta", true},
        {"# Vellumark base\ncolumns: [\"pasta\", \"pasta\"]\nsort: \"pasta\"\n", 2, "pasta", true},
        // A hand-written "nome" beside the name column.
        {"# Vellumark base\ncolumns: [\"nome\"]\nsort: \"nome\"\ndescending: true\n", 1, "nome",
         false},
        {"# Vellumark base\ncolumns: [\"nome\"]\nsort: \"nome\"\ndescending: true\n", 0, "nome",
         false},
        {"# Vellumark base\ncolumns: [\"pasta\", \"pasta\"]\n", 2, "pasta", false},
    };
    // If both headers of a repeated column answered one click, the order would flip twice and end
    // as it began. The first case goes from ascending to descending, the third from descending to
    // ascending; the last only changes the sort column, so it stays ascending.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " header " << c.header);
        // The app goes before its folder is deleted, so that no running vault is left over a
        // folder being emptied and refilled.
        app.reset();
        std::filesystem::remove_all(vault_dir());
        ready("Notas.base", c.text);
        pane();
        click(header(c.header));
        EXPECT_EQ(base().sort, c.sort);
        EXPECT_EQ(base().descending, c.descending);
    }
}

TEST_F(BaseViewTest, NovaNotaCreatesInTheBasesFolderOrAtTheRoot) {
    for (const std::string_view base_path : {"Projetos/Notas.base", "Notas.base"}) {
        app.reset();
        std::filesystem::remove_all(vault_dir());
        ready(base_path);
        pane();
        click(nova_nota_button());
        const std::vector<NewNote> queued_notes = queued<NewNote>();
        // The size is checked before the element is read, and the optional before its value, so a
        // missed click fails here and not on an invalid access.
        ASSERT_EQ(queued_notes.size(), 1u) << base_path;
        ASSERT_TRUE(queued_notes[0].folder) << "the root is asked for, not the new notes' folder";
        EXPECT_EQ(*queued_notes[0].folder, app::pasta_da_base(base_path));
    }
}

TEST_F(BaseViewTest, TheColumnsMenuTicksAndUnticksColumns) {
    ready("Notas.base", "# Vellumark base\ncolumns: [\"tags\", \"prioridade\"]\n");
    pane();
    // Measured before it opens: a frame that does not show the menu shuts it.
    const gui::Spacing sp = measure().spacing;
    click(colunas_button());
    const auto menu = context.area_rect(gui::Id::make("base-columns"));
    ASSERT_TRUE(menu) << "opened by \"Colunas\"";
    // "pasta", "modificado", "prioridade", "tags": equal lines, the frame's margin around them.
    const float line = std::max(sp.interact_size.y, sp.icon_width);
    const float margin = (menu->height() - (4 * line + 3 * sp.item_spacing.y)) / 2;
    const auto box = [&](std::size_t k) {
        return gui::Vec2{menu->min.x + margin + sp.icon_width / 2,
                         menu->min.y + margin + float(k) * (line + sp.item_spacing.y) + line / 2};
    };
    // A ticked column goes to the end of the base's list, whatever its place in the menu.
    click(box(1));
    EXPECT_EQ(base().columns, (std::vector<std::string>{"tags", "prioridade", "modificado"}));
    ASSERT_TRUE(gui::is_popup_open(context, gui::Id::make("base-columns"))) << "stays open";
    // Unticking removes "tags" and keeps the others in order. The menu's own lines do not move, so
    // the positions worked out at the start still hold.
    click(box(3));
    EXPECT_EQ(base().columns, (std::vector<std::string>{"prioridade", "modificado"}));
    click(box(0));
    EXPECT_EQ(base().columns, (std::vector<std::string>{"prioridade", "modificado", "pasta"}));
    // Low in the view, away from the menu and the rows, so the click can only dismiss the menu.
    click({AREA.center().x, AREA.max.y - 10});
    pane();
    EXPECT_FALSE(gui::is_popup_open(context, gui::Id::make("base-columns")))
        << "closed by a click outside";
}

TEST_F(BaseViewTest, ModifiedCellsSortByTime) {
    ready("Notas.base", "# Vellumark base\ncolumns: [\"modificado\"]\nsort: \"modificado\"\n");
    const platform::FileTime minuto = 60'000'000'000;
    const platform::FileTime t0 = 1'700'000'000'000'000'000;
    // Exactly the reverse of the order by name, so a table that ignored the times would fail.
    const char* by_time[] = {"zeta.md", "Projetos/Plano.md", "Inicio.md", "Projetos/Ata.md"};
    for (std::size_t i = 0; i < 4; ++i) {
        // A minute apart, far enough for file systems that keep coarse times.
        ASSERT_TRUE(platform::set_modified(vault_dir() / by_time[i], t0 + minuto * i));
    }
    // The times were changed after the vault had read the files, so it has to look at them again
    // before the table can sort by them.
    ASSERT_TRUE(app->vault->rescan());
    pane();
    EXPECT_EQ(rows_opened(4), std::vector<std::string>(std::begin(by_time), std::end(by_time)));
}

TEST_F(BaseViewTest, FilesItDoesNotEditAreShownAndNeverWritten) {
    struct Case {
        std::string_view text;
        bool in_red;  // the message of a file that is not text
    };
    const Case cases[] = {
        {"# Vellumark base\nlimite: 3\n", false},  // a key of no base
        {"# Vellumark base\nfilter: \"\xe9\"\n", true},
    };
    for (const auto& [text, in_red] : cases) {
        SCOPED_TRACE(text);
        app.reset();
        std::filesystem::remove_all(vault_dir());
        ready("Notas.base", text);
        pane();
        EXPECT_EQ(drawn(app->palette.danger) > 0, in_red);
        // Where the first header, the first row and the filter would be.
        click({planta.tabela.min.x + 20, planta.tabela.min.y + 15});
        // Fixed distances replace header() here, because that helper needs a base that can be
        // read, and neither of these files gives one.
        click({planta.tabela.min.x + 20, planta.tabela.min.y + 45});
        click({planta.cabecalho.min.x + 100, planta.cabecalho.center().y});
        type("x");
        EXPECT_FALSE(dirty());
        // Compared with the bytes on disk, while the check above covers a change still waiting in
        // memory for the autosave.
        EXPECT_EQ(read(path), text);
        EXPECT_TRUE(queued<Open>().empty());
        EXPECT_TRUE(app->toasts.empty());
    }
}

}  // namespace
