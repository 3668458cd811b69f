// The centre pane: its geometry, the toolbar's fit, the breadcrumb's segments, the toggles and
// the new-tab column as tables without a window; then the pane drawn into an App over a vault:
// the side note's buttons and its closing, the header's clicks by tab kind, the body of a file
// that is gone, the new-tab page's buttons and the other-file view.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "../gui/harness.h"
#include "app_fixture.h"
#include "app_note_body.h"
#include "app_tree_panel.h"
#include "app_vault_images.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/widgets_text.h"
#include "image_fixtures.h"
#include "theme.h"
#include "ui_chrome.h"
#include "ui_note.h"

namespace {

using app::Cmd;
using app::FileView;
using app::Graph;
using app::NewTabPage;

// [SECTION] Geometry

TEST(CentreGeometry, ASideNoteTakesTheRightHalf) {
    // The odd width makes the rounding visible: half of 1001 is 500.5 and the split comes out at
    // 500. The separator takes the one point from 500 to 501, so both halves are 500 wide and the
    // main view's right edge `xr` is the split itself.
    const gui::Rect area{{0, 0}, {1001, 700}};
    const ui_chrome::Centro with = ui_chrome::centro(area, true);
    ASSERT_TRUE(with.split);
    EXPECT_EQ(*with.split, 500);
    EXPECT_EQ(with.xr, 500);
    EXPECT_EQ(with.corpo, (gui::Rect{{0, 40}, {500, 700}}));
    EXPECT_EQ(with.cy, 18) << "two points above the header's middle";
    const ui_chrome::NotaLateral lado = ui_chrome::nota_lateral(area, *with.split);
    // The side column starts 24 points after the separator, 500 + 1 + 24 = 525, and ends 24 before
    // the area's right edge.
    EXPECT_EQ(lado.conteudo.min.x, 525);
    EXPECT_EQ(lado.conteudo.max.x, 1001 - 24);
    EXPECT_EQ(lado.conteudo.min.y, 40);
    // The text width is the right half less 56: 1001 - 501 - 56 = 444. The title gets that half
    // less 100, so 500 - 100 = 400.
    EXPECT_EQ(lado.largura, 1001 - 501 - 56);
    EXPECT_EQ(lado.largura_titulo, 400);
    // Both buttons are given by their centres, 22 points in from their own side of the right half:
    // 1001 - 22 = 979 and 501 + 22 = 523. They sit at y = 20, the header's true middle, and not at
    // the 18 of `cy`.
    EXPECT_EQ(lado.fechar, (gui::Vec2{979, 20}));
    EXPECT_EQ(lado.abrir, (gui::Vec2{523, 20}));
    EXPECT_EQ(lado.x_linha, 500.5f);

    const ui_chrome::Centro without = ui_chrome::centro(area, false);
    EXPECT_FALSE(without.split);
    EXPECT_EQ(without.xr, 1001);
    EXPECT_EQ(without.cabecalho, (gui::Rect{{0, 0}, {1001, 40}}));

    // With the split at 100 in a 200-point area the right half is 99 wide. The title would get 99
    // - 100 = -1 and the text 99 - 56 = 43, so both minimums apply, even though 120 is then wider
    // than the half itself.
    const ui_chrome::NotaLateral narrow = ui_chrome::nota_lateral({{0, 0}, {200, 100}}, 100);
    EXPECT_EQ(narrow.largura_titulo, 40) << "never below 40";
    EXPECT_EQ(narrow.largura, 120) << "never below 120";
}

TEST(CentreGeometry, HeaderControlsSitOnTheLineTwoPointsAboveTheMiddle) {
    // The arguments are the left edge, the top and the right edge. A left edge and a top other
    // than zero show that positions are offsets: the arrows from the left (100 + 27, 100 + 55),
    // the buttons from the right (900 - 26, 900 - 54, 900 - 82), and the line at 50 + 18. The
    // clicks in the pane tests below use the same offsets.
    const ui_chrome::Cabecalho h = ui_chrome::cabecalho(100, 50, 900);
    EXPECT_EQ(h.voltar, gui::Rect::from_center({127, 68}, {26, 24}));
    EXPECT_EQ(h.avancar, gui::Rect::from_center({155, 68}, {26, 24}));
    EXPECT_EQ(h.mais_opcoes, (gui::Vec2{874, 68}));
    EXPECT_EQ(h.leitura, (gui::Vec2{846, 68}));
    EXPECT_EQ(h.codigo, (gui::Vec2{818, 68}));
    // The breadcrumb's clip keeps 76 points free on each side, 100 + 76 and 900 - 76. With the
    // right edge at 200 its end would be 124, left of its start at 176, so the end is raised to
    // the start.
    EXPECT_EQ(h.trilha, (gui::Rect{{176, 50}, {824, 90}}));
    EXPECT_EQ(ui_chrome::cabecalho(100, 50, 200).trilha, (gui::Rect{{176, 50}, {176, 90}}))
        << "an empty clip, never an inverted one";
}

// A slot is 28 points wide, and the room is cut down to whole slots. When the buttons outnumber
// the slots, one slot goes to the overflow button: room for 11 slots and 27 points gives 11, and
// 12 buttons then show as 10 plus the overflow. A single slot with 12 buttons holds just the
// overflow, while less than one slot shows nothing, not even that.
TEST(CentreGeometry, TheToolbarFitsItsSlotsOrGivesTheOverflowSlot) {
    struct Case {
        const char* what;
        float xr;
        std::size_t n;
        ui_chrome::VagasDaBarra want;
    };
    // x0 = 0: the slots lie between 76 and xr - 102.
    const Case cases[] = {
        {"room for every button", 76 + 102 + 28 * 20, 12, {12, false}},
        {"room for as many as there are", 76 + 102 + 28 * 12, 12, {12, false}},
        {"one slot short", 76 + 102 + 28 * 11 + 27, 12, {10, true}},
        {"exactly one slot", 76 + 102 + 28, 12, {0, true}},
        {"exactly one slot, one button", 76 + 102 + 28, 1, {1, false}},
        {"less than a slot", 76 + 102 + 27, 12, {0, false}},
        {"negative room", 50, 12, {0, false}},
        {"no buttons", 1000, 0, {0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ui_chrome::vagas_da_barra(0, c.xr, c.n), c.want);
    }
    // The left edge shifts the whole calculation: from 300 the room is still 3 slots, and 5
    // buttons do not fit, so 2 are shown beside the overflow.
    EXPECT_EQ(ui_chrome::vagas_da_barra(300, 300 + 76 + 102 + 28 * 3, 5),
              (ui_chrome::VagasDaBarra{2, true}));
}

// The segments are views into the path, so the path passed in must outlive them; the literals used
// here do. The file's segment keeps its extension and its capitals.
TEST(CentreHeader, TheBreadcrumbIsThePathWithTheFilesShownName) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(ui_chrome::segmentos_da_trilha("Projetos/Plano.canvas"),
              (V{"Projetos", "Plano.canvas"}));
    EXPECT_EQ(ui_chrome::segmentos_da_trilha("Anexos/Fotos/FOTO.PNG"),
              (V{"Anexos", "Fotos", "FOTO.PNG"}));
    EXPECT_EQ(ui_chrome::segmentos_da_trilha("relatorio.pdf"), (V{"relatorio.pdf"}));
}

// Reading wins over source. While reading, the source flag changes neither the lit state nor the
// tooltip, so the last two rows are equal; the flag counts again once reading is off.
TEST(CentreHeader, TogglesByReadingAndSourceFlags) {
    struct Case {
        bool reading, source;
        ui_chrome::Alternadores want;
    };
    using icons::Icon;
    const Case cases[] = {
        {false, false, {Icon::Book, "Modo de leitura (Ctrl+E)", false, "Modo código-fonte"}},
        {false, true, {Icon::Book, "Modo de leitura (Ctrl+E)", true, "Voltar à edição ao vivo"}},
        {true, false, {Icon::Pencil, "Voltar a editar (Ctrl+E)", false, "Modo código-fonte"}},
        {true, true, {Icon::Pencil, "Voltar a editar (Ctrl+E)", false, "Modo código-fonte"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reading << c.source);
        EXPECT_EQ(ui_chrome::alternadores(c.reading, c.source), c.want);
    }
    // The enumerators' numbers are pinned as well as their names, so an icon inserted before these
    // two, which would shift them, fails here.
    EXPECT_EQ(int(Icon::Book), 24);
    EXPECT_EQ(int(Icon::Pencil), 25);
}

TEST(CentreBody, TheViewByTheLowerCaseExtension) {
    using ui_chrome::VistaDoArquivo;
    struct Case {
        const char* path;
        VistaDoArquivo want;
    };
    // The case of the extension does not matter, and it is taken from the last segment alone: the
    // dot in the folder "a.md" does not turn "sem-extensao" into a note. Whatever has no view of
    // its own, a name without an extension included, falls to `Outro`.
    const Case cases[] = {
        {"Notas/Guia.md", VistaDoArquivo::Nota},      {"LEIA.MD", VistaDoArquivo::Nota},
        {"Mapa.CANVAS", VistaDoArquivo::Canvas},      {"a/Plano.canvas", VistaDoArquivo::Canvas},
        {"Notas.Base", VistaDoArquivo::Base},         {"FOTO.PNG", VistaDoArquivo::Outro},
        {"lista.txt", VistaDoArquivo::Outro},         {"Pasta", VistaDoArquivo::Outro},
        {"a.md/sem-extensao", VistaDoArquivo::Outro},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ui_chrome::vista_do_arquivo(c.path), c.want);
    }
    // The message names the file without its folders.
    EXPECT_EQ(ui_chrome::nao_exibivel("Docs/relatorio.pdf"),
              "relatorio.pdf não pode ser exibido aqui.");
}

TEST(NewTabPage, TheSwitchedOffFeaturesLeaveTheirEntriesOut) {
    using V = std::vector<std::size_t>;
    // The result holds indices into `entradas_da_nova_aba()`, not the entries, so what remains
    // keeps its original number. Here "bases" takes out 1, "canvas" 2 and "switcher" 3; entry 0
    // stays with all three off.
    EXPECT_EQ(ui_chrome::entradas_ligadas({}), (V{0, 1, 2, 3}));
    const std::vector<std::string> tres{"bases", "canvas", "switcher"};
    EXPECT_EQ(ui_chrome::entradas_ligadas(tres), (V{0})) << "only \"Nova nota\"";
    // "graph" has no entry on this page, so switching it off removes nothing: 1 and 2 go for
    // "bases" and "canvas", and 3 stays.
    const std::vector<std::string> duas{"canvas", "graph", "bases"};
    EXPECT_EQ(ui_chrome::entradas_ligadas(duas), (V{0, 3}));
    const auto entradas = ui_chrome::entradas_da_nova_aba();
    // The order of the entries is part of the contract, because the indices above point into it.
    // Reordering the table without changing these lines would break the pairing of button and
    // command.
    EXPECT_EQ(entradas[0].atalho, "Ctrl + N");
    EXPECT_EQ(entradas[3].atalho, "Ctrl + O");
    EXPECT_EQ(entradas[0].cmd, Cmd::CreateNote);
    EXPECT_EQ(entradas[1].cmd, Cmd::CreateBase);
    EXPECT_EQ(entradas[2].cmd, Cmd::CreateCanvas);
    EXPECT_EQ(entradas[3].cmd, Cmd::QuickSwitcher);
}

TEST(NewTabPage, ButtonsAreAColumnCentredOnTheBodyLiftedBySevenPoints) {
    const gui::Rect corpo{{100, 300}, {700, 500}};  // its middle at y = 400
    std::vector<float> tops;
    for (std::size_t i = 0; i < 4; ++i) {
        // The arguments after the body are how many buttons are shown and the position among them,
        // not the entry's index.
        const gui::Rect b = ui_chrome::botao_da_nova_aba(corpo, 4, i);
        tops.push_back(b.min.y);
        EXPECT_EQ(b.min.x, 280);
        EXPECT_EQ(b.width(), 240);
        EXPECT_EQ(b.height(), 38);
    }
    // Four buttons of 38 with gaps of 6 make 4 * 38 + 3 * 6 = 170 points. Half of that above the
    // middle, lifted by 7, gives 400 - 85 - 7 = 308, and each next top is 38 + 6 = 44 lower.
    EXPECT_EQ(tops, (std::vector<float>{308, 352, 396, 440}));
    EXPECT_EQ(ui_chrome::botao_da_nova_aba(corpo, 1, 0).min.y, 400 - 19 - 7)
        << "one button centred alone";

    // The odd height puts the middle at 50.5, so the top falls on a half: 50.5 - 19 - 7 = 24.5.
    // The mirrored body below gives -50.5 - 26 = -76.5. The pair tells rounding away from zero
    // apart from rounding up, which would give -76 for the second.
    const gui::Rect estreito{{0, 0}, {100, 101}};
    const gui::Rect b = ui_chrome::botao_da_nova_aba(estreito, 1, 0);
    EXPECT_EQ(b.min.x, -70) << "past both sides, still centred";
    EXPECT_EQ(b.max.x, 170);
    EXPECT_EQ(b.min.y, 25) << "24.5 rounded away from zero";
    EXPECT_EQ(ui_chrome::botao_da_nova_aba({{0, -101}, {100, 0}}, 1, 0).min.y, -77)
        << "-76.5 rounded away from zero";
}

TEST(NewTabPage, TheColumnGrowsUntilEveryLabelAndChipFitSideBySideWhileTheBodyHasRoom) {
    gui::testing::Harness h;
    // The theme's fonts are installed before anything is measured, so that the widths compared
    // below come from those fonts.
    theme::install_fonts(h.context);
    h.frame([&](gui::Context& ctx) {
        gui::TextEngine& engine = gui::text_engine(ctx);
        // Gives the width of a text set as one section at the given size, measured by the same
        // engine that is passed to the function under test, so both sides of the comparison use
        // the same metrics.
        const auto largura = [&](std::string_view texto, float tamanho) {
            return engine
                .layout(gui::LayoutJob::single_section(
                    std::string(texto), gui::TextFormat::simple(gui::FontId{tamanho})))
                ->rect()
                .width();
        };
        const std::vector<std::size_t> todas = ui_chrome::entradas_ligadas({});
        const float coluna = ui_chrome::largura_da_nova_aba(engine, todas, 1200);
        // Each entry is checked against the one shared column width, so the widest of them decides
        // it. The chip's width is its text at size 12 plus 20 of padding and the 6 of the gap; the
        // label is measured at size 13.
        for (const std::size_t i : todas) {
            const ui_chrome::EntradaNovaAba& e = ui_chrome::entradas_da_nova_aba()[i];
            SCOPED_TRACE(e.rotulo);
            // The label from 37 in, then, when there is one, the chip 6 after it and 8 from the
            // end.
            const float chip = e.atalho.empty() ? 0 : largura(e.atalho, 12) + 20 + 6;
            EXPECT_LE(37 + largura(e.rotulo, 13) + chip + 8, coluna);
        }
        EXPECT_GE(coluna, 240);
        // 240 is the least width even in a body of 200, where the column then overhangs both
        // sides, as the narrow case of the button test shows.
        EXPECT_EQ(ui_chrome::largura_da_nova_aba(engine, todas, 200), 240)
            << "a narrow body keeps the column's own width";
        // The width follows the entries that are shown and not the whole table, so switching off
        // the long ones can bring the column back to 240.
        const std::vector<std::size_t> curtas{1, 2};
        EXPECT_EQ(ui_chrome::largura_da_nova_aba(engine, curtas, 1200), 240)
            << "short labels keep it too";
    });
}

TEST(OtherFileView, TheCopyIsTakenAgainOnlyWhenTheStampMoves) {
    ui_chrome::TextoLido lido;
    std::string& first = lido.de("a.txt", 4, "abc");
    // The address of the characters is remembered to show that nothing was copied again. An
    // address alone would miss a short text written over the old one in place, which is why the
    // next call passes "x" and compares the content.
    const char* data = first.data();
    EXPECT_EQ(first, "abc");
    EXPECT_EQ(lido.de("a.txt", 4, "changed but same stamp").data(), data);
    EXPECT_EQ(lido.de("a.txt", 4, "x"), "abc");
    // A new stamp replaces the copy. The last call keeps stamp 5 but changes the path, so the path
    // is part of the key too: two files with equal stamps do not share a copy.
    EXPECT_EQ(lido.de("a.txt", 5, "new"), "new");
    EXPECT_EQ(lido.de("b.txt", 5, "other"), "other");
}

TEST(OtherFileView, TheLayoutIsKeptWhileTheCopyTheFontAndTheWidthStay) {
    gui::testing::Harness h;
    ui_chrome::TextoLido lido;
    const gui::FontId mono{14, gui::FontFamily::monospace()};
    h.frame([&](gui::Context& ctx) {
        const std::string& copia = lido.de("a.txt", 1, "uma linha\noutra linha");
        const gui::GalleyRef first = lido.layout(ctx, copia, mono, 300);
        EXPECT_EQ(first->text(), copia);
        // The same copy, font and width give back the very same layout object, so an unchanged
        // file is not laid out again in each frame. The comparison is of pointers because equal
        // text would prove nothing.
        EXPECT_EQ(lido.layout(ctx, copia, mono, 300).get(), first.get());
        const gui::GalleyRef narrower = lido.layout(ctx, copia, mono, 40);
        EXPECT_NE(narrower.get(), first.get());
        EXPECT_GT(narrower->row_count(), first->row_count());
        // An equal text held in another string is not taken for the kept copy. It gets a layout,
        // but that one does not replace what is kept: the request after it still returns
        // `narrower`.
        const std::string outro = copia;
        EXPECT_EQ(lido.layout(ctx, outro, mono, 40)->text(), outro) << "not the copy: laid out";
        EXPECT_EQ(lido.layout(ctx, copia, mono, 40).get(), narrower.get());
        // The font and the width stay the same here, so the new stamp alone must be enough to drop
        // the kept layout; otherwise the old text would go on showing after the file changed.
        const std::string& nova = lido.de("a.txt", 2, "mudou");
        EXPECT_EQ(lido.layout(ctx, nova, mono, 40)->text(), "mudou");
    });
}

// [SECTION] The pane in an App

class CentrePane : public AppFixture {
protected:
    // Writes the files before the vault is opened, then replaces the tabs with a single new-tab
    // page. The tab's id of 3 matters: the tests build the read-only field's id from it with
    // `preview_id(3, ...)`, so the two must change together.
    app::App& ready() {
        put("Inicio.md", "# Início\n\ntexto");
        put("Lado.md", "---\ntags: [x]\n---\ncorpo ao lado");
        put("Projetos/Plano.canvas", "{}");
        put("lista.txt", "linha um\nlinha dois\n");
        put("relatorio.pdf", "%PDF");
        app::App& a = start_in_vault();
        a.tabs = {app::Tab{.view = NewTabPage{}, .id = 3}};
        a.active = 0;
        return a;
    }
    // Sets the view of the active tab directly instead of navigating. The tab's history stays as
    // it was, so a test that needs the arrows fills `back` and `forward` itself.
    void show(const app::View& view) { app->tabs.edit(app->active).view = view; }
    // Ctrl+A then a copy in the focused field: the text the window was told to put on the
    // clipboard, none when it was told nothing.
    std::optional<std::string> select_all_and_copy() {
        // The select-all gets a frame of its own before the copy is pushed, and the commands are
        // cleared in between, so any copied text found afterwards comes from the copy event. The
        // field must already have the focus.
        shell.push(gui::event::Key{gui::Key::A, true, false, {.ctrl = true}});
        pane();
        shell.clear_commands();
        shell.push(gui::event::Copy{});
        pane();
        std::optional<std::string> copied;
        for (const gui::WindowCommand& c : shell.commands()) {
            if (const auto* copy = std::get_if<gui::command::CopyText>(&c)) copied = copy->text;
        }
        return copied;
    }
    // One frame of the centre pane alone, so that what it queued stays.
    void pane() {
        // Calls `ui_center` directly and leaves out `run_actions`, which would carry out the
        // queued actions and empty the queue that the tests read.
        runner.frame([&](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("centre-test"),
                           {.position = {0, 0}, .size = ctx.screen().size()},
                           [&](gui::Ui& ui) { app->ui_center(ui, area); });
        });
    }
    // Move, press and release each get their own frame, so one click draws the pane three times.
    // What the click queued is there to read when the last frame returns.
    void click(gui::Vec2 p) {
        shell.push(gui::event::PointerMoved{p});
        pane();
        shell.push(gui::event::PointerButton{p, gui::PointerButton::Primary, true, {}});
        pane();
        shell.push(gui::event::PointerButton{p, gui::PointerButton::Primary, false, {}});
        pane();
    }
    static constexpr gui::Rect AREA{{0, 0}, {800, 600}};
    // Separate from the constant so that a test can narrow the pane before its first frame;
    // `pane()` passes this member on, while the window keeps its size.
    gui::Rect area = AREA;
    static constexpr float CY = 18;
};

TEST_F(CentrePane, TheSideNotesButtonsCloseItAtOnceOrOpenItInATab) {
    app::App& a = ready();
    a.session->side_note = "Lado.md";
    pane();
    EXPECT_TRUE(a.session->side_note);
    // In an 800-point pane the split is at 400, so the button's centre is 400 + 1 + 22 = 423, as
    // in the geometry table. The click queues an action and leaves the side note alone.
    click({400 + 1 + 22, 20});  // "Editar em uma aba"
    ASSERT_EQ(a.actions.size(), 1u);
    const auto* open = std::get_if<app::acoes::Open>(&a.actions[0]);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->path, "Lado.md");
    EXPECT_TRUE(open->new_tab);
    EXPECT_EQ(a.session->side_note, "Lado.md") << "stays open";

    // The events are written out instead of using `click()`, because the frame that handles the
    // release must call `ui_side_pane` itself: its result tells whether the pane was still drawn
    // in the frame that closed it.
    shell.push(gui::event::PointerMoved{{800 - 22, 20}});
    pane();
    shell.push(gui::event::PointerButton{{778, 20}, gui::PointerButton::Primary, true, {}});
    pane();
    shell.push(gui::event::PointerButton{{778, 20}, gui::PointerButton::Primary, false, {}});
    bool drawn = false;
    runner.frame([&](gui::Context& ctx) {
        gui::show_area(ctx, gui::Id::make("centre-test"),
                       {.position = {0, 0}, .size = ctx.screen().size()},
                       [&](gui::Ui& ui) { drawn = a.ui_side_pane(ui, AREA); });
    });
    EXPECT_TRUE(drawn) << "drawn to the end of the frame of the click";
    EXPECT_FALSE(a.session->side_note);
}

TEST_F(CentrePane, ASideNoteWhoseFileIsGoneClosesSilently) {
    app::App& a = ready();
    a.session->side_note = "Lado.md";
    pane();
    // The file goes from the disk first and the vault learns of it through the rescan; the next
    // frame of the pane then drops the side note, with no toast.
    std::filesystem::remove(vault_dir() / "Lado.md");
    a.vault->rescan();
    pane();
    EXPECT_FALSE(a.session->side_note);
    EXPECT_TRUE(a.toasts.empty());
    a.session->side_note = "lado.md";
    pane();
    EXPECT_FALSE(a.session->side_note) << "the entry is matched exactly";
}

TEST_F(CentrePane, MoreOptionsOfATabWithoutAFileOpensThePalette) {
    app::App& a = ready();
    // A graph centred on a note holds a path, yet it is not a file's tab, so it gets the palette
    // like the other two and not the file's menu.
    for (const app::View& view : {app::View{NewTabPage{}}, app::View{Graph{}},
                                  app::View{Graph{std::string("Inicio.md")}}}) {
        show(view);
        // Nothing empties the queue between the rounds, so it is cleared for the comparison with
        // exactly one command to hold.
        a.actions.clear();
        click({800 - 26, CY});
        EXPECT_EQ(commands(), (std::vector<Cmd>{Cmd::CommandPalette}));
        EXPECT_FALSE(gui::is_popup_open(context, ui_chrome::ID_MENU_DO_ARQUIVO));
    }
}

TEST_F(CentrePane, AFileThatIsGoneKeepsItsHeaderAndItsMenu) {
    app::App& a = ready();
    // This path was not written by `ready()`, so the tab points at a file the vault does not have.
    // The history is given by hand so that the back arrow has somewhere to go.
    show(FileView{"Sumiu.md"});
    a.tabs.edit(0).back = {NewTabPage{}};
    click({800 - 26, CY});
    EXPECT_TRUE(a.actions.empty());
    EXPECT_TRUE(gui::is_popup_open(context, ui_chrome::ID_MENU_DO_ARQUIVO));
    // The same point closes the menu again. The menu must be shut before the click on the arrow,
    // which is then tested on the header alone.
    click({800 - 26, CY});
    EXPECT_FALSE(gui::is_popup_open(context, ui_chrome::ID_MENU_DO_ARQUIVO)) << "toggled";
    click({27, CY});
    EXPECT_EQ(commands(), (std::vector<Cmd>{Cmd::Back})) << "its history still works";
}

TEST_F(CentrePane, HistoryArrowsQueueTheirCommandsOnlyWhenThereIsHistory) {
    app::App& a = ready();
    show(FileView{"Inicio.md"});
    // 27 and 55 are the centres of the back and forward arrows from the header geometry, with the
    // left edge at 0.
    click({27, CY});
    click({55, CY});
    EXPECT_TRUE(a.actions.empty()) << "a fresh tab ignores both";
    a.tabs.edit(0).back = {NewTabPage{}};
    a.tabs.edit(0).forward = {FileView{"lista.txt"}};
    click({27, CY});
    click({55, CY});
    EXPECT_EQ(commands(), (std::vector<Cmd>{Cmd::Back, Cmd::Forward}));
}

TEST_F(CentrePane, ANotesTogglesQueueTheirCommands) {
    app::App& a = ready();
    show(FileView{"Inicio.md"});
    // 54 and 82 from the right edge are the reading and source toggles. The same two points are
    // clicked again over a text file, where nothing lies under them.
    click({800 - 54, CY});
    click({800 - 82, CY});
    EXPECT_EQ(commands(), (std::vector<Cmd>{Cmd::ToggleReading, Cmd::ToggleSource}));
    a.actions.clear();
    show(FileView{"lista.txt"});
    click({800 - 54, CY});
    click({800 - 82, CY});
    EXPECT_TRUE(a.actions.empty()) << "no toggles for a file that is not a note";
}

TEST_F(CentrePane, AFolderOfTheBreadcrumbShowsItInTheTreeAndTheLastSegmentDoesNothing) {
    app::App& a = ready();
    show(FileView{"Projetos/Plano.canvas"});
    // The panel is closed and set to another view first, so the click has to open it, switch it to
    // the files, expand the folder and ask for the scroll; none of these can pass by already being
    // so.
    a.left_open = false;
    a.left_view = app::LeftPanel::Search;
    click({76 + 5, CY});
    EXPECT_TRUE(a.left_open);
    EXPECT_EQ(a.left_view, app::LeftPanel::Files);
    EXPECT_TRUE(a.session->tree->expanded.contains("Projetos"));
    EXPECT_EQ(a.session->tree->tree_selection, "Projetos");
    EXPECT_TRUE(a.session->tree->tree_scroll_request);

    a.left_open = false;
    a.session->tree->expanded.clear();
    a.session->tree->tree_scroll_request = false;
    // Where the last segment falls depends on the font, so the clicks sweep from x = 166 to 271 in
    // steps of 15. The sweep starts past the folder's segment, since a hit there would open the
    // panel.
    for (float x = 76 + 90; x < 76 + 200; x += 15) click({x, CY});
    EXPECT_FALSE(a.left_open) << "the file's own segment";
    EXPECT_TRUE(a.session->tree->expanded.empty());
    EXPECT_TRUE(a.actions.empty());
}

TEST_F(CentrePane, SegmentsPastTheClipAreCutAndTakeNoClicksThere) {
    app::App& a = ready();
    put("Uma pasta com um nome bem comprido/Plano.canvas", "{}");
    a.vault->rescan();
    show(FileView{"Uma pasta com um nome bem comprido/Plano.canvas"});
    // The long folder name runs past x = 224, where the clip ends (300 - 76). A canvas has no
    // toggles, so at 240 there is no button that could take the click instead of the cut segment.
    area = {{0, 0}, {300, 600}};  // the clip ends at 224, "Mais opções" is at 274
    a.left_open = false;
    click({240, CY});
    EXPECT_FALSE(a.left_open) << "the folder's segment runs on past the clip";
    click({200, CY});
    EXPECT_TRUE(a.left_open) << "inside the clip it is the folder";
    click({274, CY});
    EXPECT_TRUE(gui::is_popup_open(context, ui_chrome::ID_MENU_DO_ARQUIVO));
}

TEST_F(CentrePane, NewTabButtonsQueueTheirCommandsUnderThePointingHand) {
    app::App& a = ready();
    // With these two off, entries 0 and 3 remain. The column therefore holds two buttons, and the
    // one at position 1 is entry 3, the quick switcher.
    a.config.settings.plugins_off = {"bases", "canvas"};
    const gui::Rect corpo{{0, 40}, {800, 600}};
    const gui::Rect first = ui_chrome::botao_da_nova_aba(corpo, 2, 0);
    const gui::Rect second = ui_chrome::botao_da_nova_aba(corpo, 2, 1);
    EXPECT_EQ(second.min.y - first.min.y, 44);
    click(first.center());
    EXPECT_EQ(shell.cursor(), gui::CursorShape::PointingHand);
    click(second.center());
    EXPECT_EQ(commands(), (std::vector<Cmd>{Cmd::CreateNote, Cmd::QuickSwitcher}));
    // The corner lies outside the column, so the cursor has to fall back to the default and not
    // keep the hand of the last button.
    shell.push(gui::event::PointerMoved{{5, 590}});
    pane();
    EXPECT_EQ(shell.cursor(), gui::CursorShape::Default);
}

TEST_F(CentrePane, ATextFileIsShownReadOnlyAndCanBeCopied) {
    app::App& a = ready();
    show(FileView{"lista.txt"});
    // A copy and not a reference, so that a change to the document would be noticed when the two
    // are compared.
    const std::string before = a.vault->doc("lista.txt")->text;
    // 40 is the header, 24 the margin above the text, and 8 more lands in the first row, which
    // gives the field the focus. Without it the typed events below would prove nothing.
    click({60, 40 + 24 + 8});
    shell.push(gui::event::Text{"xyz"});
    shell.push(gui::event::Key{gui::Key::Backspace, true, false, {}});
    pane();
    pane();
    EXPECT_EQ(a.vault->doc("lista.txt")->text, before);
    // The pane's own copy of the text is asked for with the document's current stamp, which gives
    // back what is kept. Typing that had reached the field's buffer would show here even with the
    // document unchanged.
    EXPECT_EQ(a.session->images->texto_lido.de("lista.txt", a.vault->doc("lista.txt")->stamp, ""),
              before)
        << "typing changed nothing";
    EXPECT_EQ(select_all_and_copy(), before);
}

TEST_F(CentrePane, AnImageWhoseExtensionIsInCapitalsIsShown) {
    app::App& a = ready();
    put("FOTO.PNG", image_fixtures::png(image_fixtures::solid(40, 30, 200, 10, 10)));
    a.vault->rescan();
    show(FileView{"FOTO.PNG"});
    pane();
    pane();
    // The picture's size serves as its mark: among the textures handed to the window, exactly one
    // may be 40 x 30.
    const auto shown = std::ranges::count_if(textures.entries(), [](const auto& entry) {
        return entry.second.image.width == 40 && entry.second.image.height == 30;
    });
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(a.actions.empty());
}

TEST_F(CentrePane, AFileThatCannotBeShownOffersTheFileManager) {
    app::App& a = ready();
    show(FileView{"relatorio.pdf"});
    pane();
    // The button lies below the explanation; its exact row is the toolkit's.
    for (float y = 40 + 24; y < 40 + 24 + 90 && a.actions.empty(); y += 4) click({60, y});
    // The sweep stops at the first click that queues something, so one action means the button was
    // hit once; none means it was not found in the 90 points searched.
    ASSERT_EQ(a.actions.size(), 1u);
    const auto* reveal = std::get_if<app::acoes::RevealInSystem>(&a.actions[0]);
    ASSERT_TRUE(reveal);
    EXPECT_EQ(reveal->path, "relatorio.pdf");
}

// A note whose file went (here a pipe put in its place, so no save can reach it) while it held
// unsaved text: the text stays in the tab, read-only and copyable, and the button under the
// notice moves it into a conflict copy that the tab then shows.
TEST_F(CentrePane, UnsavedTextWhoseFileWentStaysInItsTabAndGoesToACopy) {
    app::App& a = ready();
    show(FileView{"Inicio.md"});
    const std::string pending = "# Início\n\nnão salvo";
    // `set_text` gives a false result when it took the text. From here the document holds text
    // that is not yet on the disk.
    ASSERT_FALSE(a.vault->set_text("Inicio.md", pending));
    std::filesystem::remove(vault_dir() / "Inicio.md");
    // The pipe takes the file's name without being a regular file. After the rescan the path no
    // longer exists for the vault, and the flush reports that the text is still unsaved, which is
    // the state the pane has to show.
    ASSERT_EQ(mkfifo((vault_dir() / "Inicio.md").c_str(), 0600), 0);
    (void)a.vault->rescan();
    ASSERT_FALSE(a.vault->exists("Inicio.md"));
    EXPECT_TRUE(a.vault->flush()) << "its own file cannot take it";
    pane();

    float y = 40 + 24;
    // A reference to the request that the button sets, so the loop below sees it as soon as a
    // click lands. It has to be reset after the check, as no `run_actions` consumes it here.
    std::optional<std::string>& pedido = a.session->note->copia_do_pendente;
    for (; y < 600 && !pedido; y += 4) click({60, y});
    ASSERT_TRUE(pedido) << "the button under the notice";
    EXPECT_EQ(*pedido, "Inicio.md");
    EXPECT_TRUE(a.actions.empty());
    pedido.reset();
    const gui::Id preview = ui_note::preview_id(3, "Inicio.md");
    // `y` goes on from where the button was found, so the field is looked for below the notice and
    // the button. The focus on the id made from the tab and the path tells that it was hit.
    for (; y < 600 && !context.has_focus(preview); y += 4) click({60, y});
    ASSERT_TRUE(context.has_focus(preview)) << "the text shows in the read-only field";
    shell.push(gui::event::Text{"xyz"});
    pane();
    EXPECT_EQ(a.vault->doc("Inicio.md")->text, pending) << "typing changed nothing";
    EXPECT_EQ(select_all_and_copy(), pending);

    // Makes the same request as the button, this time followed by `run_actions`, which writes the
    // copy, moves the tab to it and leaves nothing pending.
    pedido = "Inicio.md";
    runner.frame([&](gui::Context& ctx) { a.run_actions(ctx); });
    const auto* shown = std::get_if<FileView>(&a.tabs[a.active].view);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->path.starts_with("Inicio (conflito ")) << shown->path;
    EXPECT_EQ(read(shown->path), pending);
    EXPECT_TRUE(has_toast("O texto não salvo de Inicio.md foi salvo em \"" + shown->path + "\"."));
    EXPECT_FALSE(a.vault->has_pending());
    EXPECT_EQ(std::filesystem::status(vault_dir() / "Inicio.md").type(),
              std::filesystem::file_type::fifo)
        << "nothing is written in the old place";
}

// A board is a file of text like a note: its unsaved text whose file went shows the same way,
// read-only under the notice; and a title over a file that is gone takes no new name, since the
// rename could only fail.
TEST_F(CentrePane, ABoardsUnsavedTextWhoseFileWentShowsReadOnlyUnderItsTitle) {
    app::App& a = ready();
    const std::string board = "Projetos/Plano.canvas";
    show(FileView{board});
    const std::string pending = R"({"nodes":[{"id":"a","type":"text","text":"não salvo"}]})";
    ASSERT_FALSE(a.vault->set_text(board, pending));
    std::filesystem::remove(vault_dir() / board);
    ASSERT_EQ(mkfifo((vault_dir() / board).c_str(), 0600), 0);
    (void)a.vault->rescan();
    ASSERT_FALSE(a.vault->exists(board));
    EXPECT_TRUE(a.vault->flush()) << "its own file cannot take it";
    pane();

    // The id holds the title editor's generation, so it is read after the frame above, which has
    // prepared the editor for this board.
    const gui::Id title = ui_note::title_id(a.session->note->editor.title_gen);
    float y = 40;
    for (; y < 200 && !context.has_focus(title); y += 4) click({60, y});
    ASSERT_TRUE(context.has_focus(title)) << "the title is shown";
    // The title can take the focus but not the text: it still reads "Plano", the file's name
    // without folder and extension.
    shell.push(gui::event::Text{"xyz"});
    pane();
    EXPECT_EQ(a.session->note->editor.title_text, "Plano");
    const gui::Id preview = ui_note::preview_id(3, board);
    // The click that reaches the field also takes the focus from the title, the moment at which a
    // rename would be queued. The empty queue checked next shows that none was.
    for (; y < 600 && !context.has_focus(preview); y += 4) click({60, y});
    ASSERT_TRUE(context.has_focus(preview)) << "the text shows in the read-only field";
    EXPECT_TRUE(a.actions.empty()) << "no rename when the title lost the focus";
    EXPECT_EQ(select_all_and_copy(), pending);

    a.session->note->copia_do_pendente = board;
    runner.frame([&](gui::Context& ctx) { a.run_actions(ctx); });
    const auto* shown = std::get_if<FileView>(&a.tabs[a.active].view);
    ASSERT_TRUE(shown);
    // The copy stays in the board's folder and keeps its extension after the added part of the
    // name, so it opens as a board again.
    EXPECT_TRUE(shown->path.starts_with("Projetos/Plano (conflito ")) << shown->path;
    EXPECT_TRUE(shown->path.ends_with(".canvas")) << shown->path;
    EXPECT_EQ(read(shown->path), pending);
}

}  // namespace
