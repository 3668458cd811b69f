// The title bar: the tabs' captions; where the strip, its tabs and buttons stand, as tables
// without a window; then the bar in the window: the toggles and mode buttons, the clicks, drags
// and menus of the tabs, the list of tabs, the right panel's views.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "app_search_panel.h"
#include "gui/core/layout_frame.h"
#include "gui/core/style.h"
#include "gui/widgets/popup.h"
#include "ui_chrome.h"

namespace {

using app::FileView;
using app::Graph;
using app::NewTabPage;
using app::RightPanel;
using app::View;
using gui::Rect;
using gui::Vec2;
using ui_chrome::Paineis;

// ---- Captions

class TitleBar : public AppFixture {};

// The expected captions fix these rules: the folder is dropped, and ".md" is dropped whatever its
// case, so "Notas.MD" gives "Notas". Other files keep their extension, as "Mapa.canvas" does. A
// graph with a path is named after that note, and one without a path gets a general title.
TEST_F(TitleBar, ATabIsCaptionedByWhatItShows) {
    struct Caso {
        View view;
        std::string titulo;
    };
    const std::vector<Caso> casos = {
        {NewTabPage{}, "Nova aba"},
        {FileView{"Projetos/Plano.md"}, "Plano"},
        {FileView{"Anexos/Mapa.canvas"}, "Mapa.canvas"},
        {FileView{"Notas.MD"}, "Notas"},
        {FileView{"foto.png"}, "foto.png"},
        {Graph{"Projetos/Plano.md"}, "Grafo de Plano"},
        {Graph{}, "Visão em grafo"},
    };
    app::App& a = start_in_vault();
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.titulo);
        // The whole strip is replaced by a single tab, so index 0 is the row under test and
        // nothing carries over from the row before.
        a.tabs = {app::Tab{.view = caso.view, .id = 7}};
        a.active = 0;
        EXPECT_EQ(a.tab_title(0), caso.titulo);
    }
}

// The second argument selects the suffix: 0 adds "(edit)", 1 adds "(view)", and 2 leaves the title
// as it stands, for a tab that is not a note.
TEST(TabList, ANoteIsListedWithItsMode) {
    EXPECT_EQ(ui_chrome::texto_na_lista("Plano", 1), "Plano (view)");
    EXPECT_EQ(ui_chrome::texto_na_lista("Plano", 0), "Plano (edit)");
    EXPECT_EQ(ui_chrome::texto_na_lista("Mapa.canvas", 2), "Mapa.canvas");
}

// ---- Geometry

Rect caixa(float l, float t, float r, float b) {
    return {{l, t}, {r, b}};
}

// Fields not set here keep the defaults of Paineis, so the panel widths in the tables below (299
// on the left, 302 on the right) are those defaults. A change to them moves the expected numbers.
ui_chrome::Regioes regioes_de(Rect janela, bool esquerda, bool direita, bool ribbon = true) {
    Paineis p;
    p.left_open = esquerda;
    p.right_open = direita;
    p.show_ribbon = ribbon;
    return ui_chrome::regioes(janela, p);
}

// A tab's width is the room from E to V divided by the number of tabs, held between 36 and 200.
// Three tabs in the narrow window get (565 - 361) / 3 = 68, while forty would get about 5 and so
// stay at 36. One tab in the wide window has 1004 to itself and stops at 200.
TEST(TitleBarGeometry, TheStripLiesBetweenTheLeftPanelAndTheRightToggle) {
    struct Caso {
        const char* nome;
        Rect janela;
        bool esquerda, direita;
        std::size_t abas;
        float E, a, w;
        std::size_t desenhadas;
        float nova_aba;
    };
    const Rect larga = caixa(0, 0, 1600, 800), estreita = caixa(0, 0, 800, 600);
    // The tabs drawn are those that fit before V + 18 = 583 in the narrow window: (583 - 361) / 36
    // gives 6 with the left panel open, (583 - 48) / 36 gives 14 with it closed. The new-tab
    // button stands 19 past the last tab, but never further than V + 19, so it stays in reach when
    // the tabs overflow.
    const std::vector<Caso> casos = {
        // E = 44 + 299 + 18; a = 1600 - 149; V = a - 86 = 1365.
        {"left panel open, right closed", larga, true, false, 1, 361, 1451, 200, 1, 361 + 200 + 19},
        {"left panel closed", larga, false, false, 1, 48, 1451, 200, 1, 48 + 200 + 19},
        // The right panel is 0.35 of 1600 = 560 wide, capped by its stored 302: x_p = 1298.
        {"right panel open", larga, true, true, 3, 361, 1298 - 31, 200, 3, 361 + 600 + 19},
        // V = 651 - 86 = 565: forty tabs of 36, drawn while their right edge stays within V + 18.
        {"forty tabs in a narrow window", estreita, true, false, 40, 361, 651, 36, 6, 565 + 19},
        {"forty tabs, left panel closed", estreita, false, false, 40, 48, 651, 36, 14, 565 + 19},
        {"three tabs share the room", estreita, true, false, 3, 361, 651, 68, 3, 361 + 204 + 19},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const auto g = regioes_de(caso.janela, caso.esquerda, caso.direita);
        const auto barra = ui_chrome::barra_de_titulo(g, caso.esquerda, caso.direita, caso.abas);
        EXPECT_EQ(barra.inicio, caso.E);
        EXPECT_EQ(barra.toggle_direito, caso.a);
        EXPECT_EQ(barra.fim, caso.a - 86);
        EXPECT_EQ(barra.largura_aba, caso.w);
        EXPECT_EQ(barra.desenhadas, caso.desenhadas);
        EXPECT_EQ(barra.nova_aba, caso.nova_aba);
    }
}

TEST(TitleBarGeometry, ModeButtonsStandClearOfTheLeftToggleWithOrWithoutTheRibbon) {
    // The window starts at x = 10 rather than 0, so a position that forgot to add the window's
    // left edge would fail here. The mode buttons are 37 apart and do not move with the ribbon,
    // whereas the strip's start depends on the ribbon's width.
    const Rect janela = caixa(10, 0, 1010, 600);
    for (bool ribbon : {true, false}) {
        SCOPED_TRACE(ribbon);
        const auto g = regioes_de(janela, true, false, ribbon);
        EXPECT_EQ(ui_chrome::centro_do_modo(g, 0), 10 + 69);
        EXPECT_EQ(ui_chrome::centro_do_modo(g, 1), 10 + 106);
        EXPECT_EQ(ui_chrome::centro_do_modo(g, 2), 10 + 143);
        // The strip's start keeps the panel's edge.
        EXPECT_EQ(ui_chrome::barra_de_titulo(g, true, false, 1).inicio,
                  10 + g.ribbon_largura + 299 + 18);
    }
}

TEST(TitleBarGeometry, TheRightPanelsViewButtonsAreSpacedWithinTheirBounds) {
    struct Caso {
        float p;
        std::size_t n;
        float passo;
    };
    for (const Caso& c :
         std::vector<Caso>{{302, 6, 30}, {302, 5, 31}, {220, 6, 22}, {260, 5, 27}, {600, 6, 31}}) {
        SCOPED_TRACE(testing::Message() << c.p << " / " << c.n);
        EXPECT_EQ(ui_chrome::passo_das_vistas(c.p, c.n), c.passo);
    }
}

// The index is the number of whole tab widths between the strip's start and the pointer, held to 0
// and the last tab. At x = 299, 199 / 50 gives 3; at x = 900 the 16 becomes 4. A boundary belongs
// to the tab on its right: 149.9 is still tab 0, 150 is tab 1. Points left of the strip give 0.
TEST(TitleBarGeometry, ADroppedTabLandsByThePointersPlaceWithinTheStrip) {
    ui_chrome::BarraDeTitulo barra;
    barra.inicio = 100;
    barra.largura_aba = 50;
    barra.abas = 5;
    struct Caso {
        float x;
        std::size_t indice;
    };
    for (const Caso& c : std::vector<Caso>{
             {100, 0}, {149.9f, 0}, {150, 1}, {299, 3}, {349, 4}, {900, 4}, {99, 0}, {-500, 0}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(ui_chrome::indice_de_queda(c.x, barra), c.indice);
    }
}

// An active tab can be closed at any width tested, a hovered one only when wide enough: 71 is, 60
// is not. The pin gives way when the note's icon leaves it no room, which is why a pinned note at
// 36 shows none while a pinned canvas of the same width does.
TEST(TabShape, TheCloseButtonPinAndTitleMakeRoomForEachOther) {
    using ui_chrome::EstadoAba;
    struct Caso {
        const char* nome;
        float w;
        EstadoAba estado;
        bool fechar, pino;
        float d, q, e, s, t;
    };
    const EstadoAba nota_fixada{.fixada = true, .nota = 0};
    // The offsets run from the tab's left edge. Content starts at 4 in narrow tabs and 9 in wide
    // ones; the pin and the note's icon each push what follows by 16. The pinned note at 80 thus
    // has its icon at 9 + 16 = 25 and its title at 41. Content ends 6 before the right edge, or 18
    // with a close button, and then the title stops 2 earlier still: 200 gives 182 and 180.
    const std::vector<Caso> casos = {
        {"60 wide, hovered, not active: no close button",
         60,
         {.sob_ponteiro = true},
         false,
         false,
         4,
         54,
         54,
         4,
         4},
        {"71 wide, hovered, not active", 71, {.sob_ponteiro = true}, true, false, 4, 53, 51, 4, 4},
        {"active at 36: always closable", 36, {.ativa = true}, true, false, 4, 18, 16, 4, 4},
        {"active at 200", 200, {.ativa = true, .nota = 1}, true, false, 9, 182, 180, 9, 25},
        {"pinned note, 36, not active: no room for the pin", 36, nota_fixada, false, false, 4, 30,
         30, 4, 20},
        {"pinned note, 80, not hovered", 80, nota_fixada, false, true, 9, 74, 74, 25, 41},
        {"pinned canvas, 36: the pin fits", 36, {.fixada = true}, false, true, 4, 30, 30, 20, 20},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const ui_chrome::FormaDaAba f = ui_chrome::forma_da_aba(c.w, c.estado);
        EXPECT_EQ(f.fechar, c.fechar);
        EXPECT_EQ(f.pino, c.pino);
        EXPECT_EQ(f.conteudo, c.d);
        EXPECT_EQ(f.espaco, c.q);
        EXPECT_EQ(f.fim_titulo, c.e);
        EXPECT_EQ(f.icone, c.s);
        EXPECT_EQ(f.titulo, c.t);
    }
}

// ---- The bar in the window

class TitleBarTest : public AppFixture {
protected:
    // A window 800 x 600 on a vault of five notes, one tab for each, the first active.
    app::App& ready(std::size_t abas = 5) {
        // The files are written before the vault is opened. Asking for more than five tabs repeats
        // the notes in order, and the final full frame lays the strip out before a test sends any
        // pointer event.
        for (const char* nota : {"a.md", "b.md", "c.md", "d.md", "e.md"}) put(nota, "# nota");
        put("Mapa.canvas", "{}");
        app::App& a = start_in_vault();
        a.tabs.clear();
        const char* notas[] = {"a.md", "b.md", "c.md", "d.md", "e.md"};
        for (std::size_t i = 0; i < abas; ++i) a.push_tab(FileView{notas[i % 5]});
        a.active = 0;
        frame();
        return a;
    }
    void move(Vec2 p) { shell.push(gui::event::PointerMoved{p}); }
    void button(Vec2 p, gui::PointerButton b, bool down) {
        shell.push(gui::event::PointerButton{p, b, down, {}});
    }
    // One frame of the window body alone, so that what it queued stays queued.
    void body() {
        runner.frame([&](gui::Context& ctx) {
            // The clock is set before corpo is called, so the body works with this frame's time.
            // The queue is not run here, and a test can therefore inspect the actions a gesture
            // produced and must clear them itself before the next one.
            app->clock = ctx.time();
            app->corpo(ctx);
        });
        // This check runs in every frame made through this helper, so the gesture tests also guard
        // against two widgets sharing an id.
        EXPECT_TRUE(context.duplicate_ids().empty()) << "a widget id was used twice";
    }
    // Moving, pressing and releasing each get their own frame. The bar must see the pointer over a
    // tab before the press, since an inactive tab has its close button only while hovered. The
    // release frame is the one after which the click's effect is checked.
    void click(Vec2 p, gui::PointerButton b = gui::PointerButton::Primary) {
        move(p);
        body();
        button(p, b, true);
        body();
        button(p, b, false);
        body();
    }
    // The pointer stays put and the time is not advanced by hand between the two clicks, so they
    // count as one double click. Each half still gets its own frame, otherwise a press and its
    // release would reach the bar together.
    void double_click(Vec2 p) {
        move(p);
        body();
        for (int i = 0; i < 2; ++i) {
            button(p, gui::PointerButton::Primary, true);
            body();
            button(p, gui::PointerButton::Primary, false);
            body();
        }
    }
    // The pointer jumps to the target in one step, but a frame runs there with the button still
    // held, so the bar sees a drag over the target before it sees the drop.
    void drag(Vec2 from, Vec2 to) {
        move(from);
        body();
        button(from, gui::PointerButton::Primary, true);
        body();
        move(to);
        body();
        button(to, gui::PointerButton::Primary, false);
        body();
    }
    // The geometry is worked out anew from the app's present panels and tab count, using the same
    // functions as the tables above. A result kept from before a panel or tab changed is stale.
    // The rectangle must match the size of the fixture's window.
    ui_chrome::BarraDeTitulo barra() const {
        const auto g = ui_chrome::regioes(caixa(0, 0, 800, 600), app->paineis());
        return ui_chrome::barra_de_titulo(g, app->left_open, app->right_open, app->tabs.size());
    }
    // The centre is found without asking whether the tab is drawn, so the index must be one that
    // fits in the strip. With a start of 361 and tabs of 68, tab 1 is clicked at 361 + 1.5 * 68 =
    // 463.
    Vec2 centro_da_aba(std::size_t i) const {
        const auto b = barra();
        return {b.inicio + (float(i) + 0.5f) * b.largura_aba, 22.5f};
    }
    Vec2 fechar_da_aba(std::size_t i) const {
        // Ten units in from the right edge falls within the 18 that forma_da_aba keeps free for a
        // close button. With a start of 361 and tabs of 68, tab 1's button is clicked at 361 + 136
        // - 10 = 487.
        const auto b = barra();
        return {b.inicio + float(i + 1) * b.largura_aba - 10, 22.5f};
    }
    // The centre of line `k` of `linhas` in the open pop-up or menu `id`.
    Vec2 linha_do_menu(gui::Id id, std::size_t k, std::size_t linhas) {
        const auto area = context.area_rect(id);
        // A fatal assertion cannot be used in a function that returns a value, so a missing area
        // is recorded as a failure and the origin is returned instead of reading an empty
        // optional.
        EXPECT_TRUE(area.has_value());
        if (!area) return {};
        const gui::Margin m = gui::Frame::popup(*gui::style(context)).inner_margin;
        const float topo = area->min.y + m.top, altura = area->height() - m.top - m.bottom;
        return {area->center().x, topo + (float(k) + 0.5f) * altura / float(linhas)};
    }
    std::vector<std::string> caminhos() const {
        std::vector<std::string> paths;
        // std::get throws if a tab shows anything but a file, so this is for strips made of file
        // tabs alone.
        for (const app::Tab& tab : app->tabs) paths.push_back(std::get<FileView>(tab.view).path);
        return paths;
    }
};

TEST_F(TitleBarTest, TheTogglesFlipThePanelsAtOnce) {
    app::App& a = ready();
    click({22, 20});
    EXPECT_FALSE(a.left_open);
    click({22, 20});
    EXPECT_TRUE(a.left_open);
    click({800 - 149, 20});
    EXPECT_TRUE(a.right_open);
    // The right toggle moves with its panel, from 800 - 149 = 651 when closed to 31 left of the
    // panel's edge when open. This extra frame lays it out in its new place before the next click.
    // The left toggle stays at 22 in both states.
    body();
    const float x_p = 800 - 280;  // 0.35 of the window
    click({x_p - 31, 20});
    EXPECT_FALSE(a.right_open);
    // The toggles change the app directly and do not go through the action queue.
    EXPECT_TRUE(a.actions.empty());
}

TEST_F(TitleBarTest, TheModeButtonsSwitchTheLeftPanelAndSearchAsksForTheFocus) {
    app::App& a = ready();
    click({69 + 37, 20});
    EXPECT_EQ(a.left_view, app::LeftPanel::Search);
    EXPECT_TRUE(a.session->search->search_focus_request);
    // The request is cleared by hand so that the next check can tell whether Favourites raises it
    // again.
    a.session->search->search_focus_request = false;
    click({69 + 74, 20});
    EXPECT_EQ(a.left_view, app::LeftPanel::Favourites);
    EXPECT_FALSE(a.session->search->search_focus_request);
    click({69, 20});
    EXPECT_EQ(a.left_view, app::LeftPanel::Files);
    // Without the ribbon both the toggle and the first mode button still take their clicks.
    a.config.settings.show_ribbon = false;
    body();
    click({69 + 37, 20});
    EXPECT_EQ(a.left_view, app::LeftPanel::Search);
    click({22, 20});
    EXPECT_FALSE(a.left_open);
    body();
    click({69 + 74, 20});
    EXPECT_EQ(a.left_view, app::LeftPanel::Search) << "no mode buttons while the panel is closed";
}

TEST_F(TitleBarTest, AClickActivatesAMiddleClickClosesAndTheCloseButtonOnlyCloses) {
    app::App& a = ready(3);
    click(centro_da_aba(1));
    ASSERT_EQ(queued<app::acoes::ActivateTab>().size(), 1u);
    EXPECT_EQ(queued<app::acoes::ActivateTab>()[0].index, 1u);
    a.actions.clear();

    click(centro_da_aba(2), gui::PointerButton::Middle);
    ASSERT_EQ(queued<app::acoes::CloseTab>().size(), 1u);
    EXPECT_EQ(queued<app::acoes::CloseTab>()[0].index, 2u);
    EXPECT_EQ(a.actions.size(), 1u);
    a.actions.clear();

    // The queue is not run between the two clicks, so the tab is still there for the second and
    // two closings are queued. Tab 0 is active, which gives it a close button however narrow it
    // is.
    double_click(fechar_da_aba(0));
    EXPECT_EQ(queued<app::acoes::CloseTab>().size(), 2u);
    EXPECT_EQ(a.actions.size(), 2u) << "neither an activation nor a rename";
}

TEST_F(TitleBarTest, ADoubleClickRenamesAFileTabAndIsNotTheDragAreas) {
    app::App& a = ready(3);
    a.tabs.edit(1).view = Graph{};
    a.tabs.edit(2).view = NewTabPage{};
    body();
    // Commands left from setting up are dropped, so a SetMaximized found below could come only
    // from this double click reaching the title bar's drag area.
    shell.clear_commands();
    double_click(centro_da_aba(0));
    const auto renames = queued<app::acoes::RenameTab>();
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_EQ(renames[0].path, "a.md");
    EXPECT_EQ(renames[0].tab_id, a.tabs[0].id);
    EXPECT_TRUE(std::ranges::none_of(shell.commands(), [](const gui::WindowCommand& c) {
        return std::holds_alternative<gui::command::SetMaximized>(c);
    }));

    for (std::size_t i : {1u, 2u}) {
        a.actions.clear();
        double_click(centro_da_aba(i));
        EXPECT_TRUE(queued<app::acoes::RenameTab>().empty()) << "graph and empty page: " << i;
    }
    // A rename of another tab begins between the two clicks.
    a.actions.clear();
    a.tabs.edit(2).view = FileView{"c.md"};
    // The tab being renamed must be the active one, because a rename ends when another tab becomes
    // active. The first click below does queue an activation of tab 0, but body leaves it unrun
    // and tab 2 stays active.
    a.active = 2;
    body();
    const Vec2 p = centro_da_aba(0);
    // Five seconds are skipped so that the double clicks above cannot pair with the first click
    // here.
    shell.set_time(shell.now() + 5);
    move(p);
    body();
    button(p, gui::PointerButton::Primary, true);
    body();
    button(p, gui::PointerButton::Primary, false);
    body();
    a.rename_aba = app::RenameAba{.path = "c.md", .text = "c", .tab = a.tabs[2].id};
    button(p, gui::PointerButton::Primary, true);
    body();
    button(p, gui::PointerButton::Primary, false);
    body();
    EXPECT_TRUE(queued<app::acoes::RenameTab>().empty()) << "another rename runs";
    EXPECT_TRUE(a.rename_aba.has_value());
}

TEST_F(TitleBarTest, DraggingATabReordersTheStripAndDropsTheQueuedActivations) {
    app::App& a = ready(5);
    // The id is remembered because indices change with the order, and it shows that the tab itself
    // moved rather than its path alone.
    const std::uint64_t terceira = a.tabs[2].id;
    drag(centro_da_aba(2), centro_da_aba(0));
    EXPECT_EQ(caminhos(), (std::vector<std::string>{"c.md", "a.md", "b.md", "d.md", "e.md"}));
    EXPECT_EQ(a.tabs[0].id, terceira);
    EXPECT_EQ(a.active, 0u);
    EXPECT_TRUE(queued<app::acoes::ActivateTab>().empty());

    // A drop past the strip's end goes to the last place and one before its start to the first.
    // Here "a.md" leaves index 1 and lands at 4, then "e.md" goes from 3 to 0. The dragged tab
    // becomes the active one each time, with no activation left queued that could select another
    // tab by its old index.
    drag(centro_da_aba(1), {790, 22});
    EXPECT_EQ(caminhos(), (std::vector<std::string>{"c.md", "b.md", "d.md", "e.md", "a.md"}));
    EXPECT_EQ(a.active, 4u);
    drag(centro_da_aba(3), {barra().inicio - 20, 22});
    EXPECT_EQ(caminhos(), (std::vector<std::string>{"e.md", "c.md", "b.md", "d.md", "a.md"}));
    EXPECT_EQ(a.active, 0u);
}

TEST_F(TitleBarTest, TheTabMenuClosesPinsAndOpensBesideForFilesOnly) {
    app::App& a = ready(3);
    const auto menu = [&](std::size_t i) {
        // The menu's id comes from the tab's own id, not its index, so it has to be built from the
        // tab that was clicked.
        return gui::Id::make("tab", a.tabs[i].id).with("gui.context_menu");
    };
    const auto escolher = [&](std::size_t aba, std::size_t linha, std::size_t linhas) {
        click(centro_da_aba(aba), gui::PointerButton::Secondary);
        // The menu needs a frame of its own before linha_do_menu can read its area.
        body();
        click(linha_do_menu(menu(aba), linha, linhas));
        EXPECT_FALSE(gui::any_popup_open(context));
    };
    escolher(1, 0, 4);
    ASSERT_EQ(queued<app::acoes::CloseTab>().size(), 1u);
    EXPECT_EQ(queued<app::acoes::CloseTab>()[0].index, 1u);
    a.actions.clear();
    escolher(1, 1, 4);
    ASSERT_EQ(queued<app::acoes::CloseOtherTabs>().size(), 1u);
    EXPECT_EQ(queued<app::acoes::CloseOtherTabs>()[0].index, 1u);
    a.actions.clear();
    escolher(2, 2, 4);
    // Pinning changes the tab directly, while the other three entries queue an action. Choosing
    // the same line again unpins it.
    EXPECT_TRUE(a.tabs[2].pinned) << "at once";
    escolher(2, 2, 4);
    EXPECT_FALSE(a.tabs[2].pinned);
    escolher(1, 3, 4);
    ASSERT_EQ(queued<app::acoes::OpenSideNote>().size(), 1u);
    EXPECT_EQ(queued<app::acoes::OpenSideNote>()[0].path, "b.md");
    a.actions.clear();

    a.tabs.edit(1).view = Graph{};
    body();
    escolher(1, 2, 3);
    EXPECT_TRUE(a.tabs[1].pinned) << "three lines: no \"Abrir ao lado\"";
    EXPECT_TRUE(queued<app::acoes::OpenSideNote>().empty());
}

TEST_F(TitleBarTest, TheTabListActivatesARowAndClosesOnAClickInside) {
    app::App& a = ready(3);
    const Vec2 botao{800 - 149 - 32, 20};
    click(botao);
    body();
    const gui::Id lista = ui_chrome::ID_LISTA_DE_ABAS;
    ASSERT_TRUE(gui::is_popup_open(context, lista));
    const auto area = context.area_rect(lista);
    ASSERT_TRUE(area.has_value());
    EXPECT_GE(area->width(), 220);
    EXPECT_GE(area->min.y, 20 + 13) << "below its button";
    const gui::Margin m = gui::Frame::popup(*gui::style(context)).inner_margin;
    const float sp = gui::style(context)->spacing.item_spacing.y;
    const float topo = area->min.y + m.top, fundo = area->max.y - m.bottom;
    // The rows are 24 high with the style's spacing between them, so the second row's centre is
    // one row, one gap and half a row below the top.
    click({area->center().x, topo + 24 + sp + 12});
    EXPECT_FALSE(gui::is_popup_open(context, lista));
    ASSERT_EQ(queued<app::acoes::ActivateTab>().size(), 1u);
    EXPECT_EQ(queued<app::acoes::ActivateTab>()[0].index, 1u);
    a.actions.clear();

    // Under the three rows: a separator and two lines of the same height.
    const float linhas = 3 * 24 + 2 * sp;
    // Three gaps and a separator of 6 lie between the rows and the two lines. With a spacing of 4
    // and an inner height of 146, the rows take 80, and (146 - 80 - 12 - 6) / 2 leaves 24 for each
    // line. The last line is then hit at 134 and the one above it at 106. The area measured at the
    // first opening serves the later ones because the tabs do not change.
    const float h = (fundo - topo - linhas - 3 * sp - 6) / 2;
    const Vec2 reabrir{area->center().x, fundo - h / 2};
    const Vec2 fechar_outras{area->center().x, fundo - h - sp - h / 2};
    a.active = 2;
    click(botao);
    body();
    click(reabrir);
    EXPECT_FALSE(gui::is_popup_open(context, lista));
    ASSERT_EQ(a.actions.size(), 1u);
    EXPECT_EQ(std::get<app::acoes::Command>(a.actions[0]).cmd, app::Cmd::ReopenClosedTab);
    a.actions.clear();
    click(botao);
    body();
    click(fechar_outras);
    ASSERT_EQ(a.actions.size(), 1u);
    ASSERT_EQ(queued<app::acoes::CloseOtherTabs>().size(), 1u);
    EXPECT_EQ(queued<app::acoes::CloseOtherTabs>()[0].index, 2u) << "for the active tab";
}

TEST_F(TitleBarTest, TheNewTabButtonFollowsTheLastTab) {
    app::App& a = ready(2);
    const auto b = barra();
    EXPECT_EQ(b.nova_aba, b.inicio + 2 * b.largura_aba + 19);
    click({b.nova_aba, 20});
    ASSERT_EQ(a.actions.size(), 1u);
    EXPECT_EQ(std::get<app::acoes::Command>(a.actions[0]).cmd, app::Cmd::NewTab);
}

TEST_F(TitleBarTest, TheRightPanelsViewButtonsMakeTheirViewCurrent) {
    app::App& a = ready(1);
    a.right_open = true;
    body();
    const float x_p = 800 - 280;  // 0.35 of the window
    const RightPanel vistas[] = {RightPanel::Backlinks, RightPanel::OutgoingLinks,
                                 RightPanel::Tags,      RightPanel::Properties,
                                 RightPanel::Outline,   RightPanel::TerminalDock};
    // Six buttons in a panel of 280 are (280 - 152) / 5 = 25.6 apart, between the two bounds, so
    // this width shows the step that is neither raised nor cut.
    const float seis = ui_chrome::passo_das_vistas(280, 6);
    EXPECT_NEAR(seis, 25.6f, 1e-4f);
    // Left of each centre: the last button's right half lies under the window's buttons.
    for (std::size_t i : {4u, 2u, 5u, 0u}) {
        SCOPED_TRACE(i);
        click({x_p + 20 + float(i) * seis - 6, 20});
        EXPECT_EQ(a.right_view, vistas[i]);
    }
    // Docked below, the terminal has no view here: five buttons, 31 apart.
    a.terminal.posicao = ui_terminal::PosicaoTerminal::Embaixo;
    // A frame is needed for the bar to lay out five buttons instead of six. The terminal was the
    // last view, so the indices of the others stay the same and only their spacing changes.
    body();
    click({x_p + 20 + 3 * 31, 20});
    EXPECT_EQ(a.right_view, RightPanel::Properties);
    click({x_p + 20 + 4 * 31, 20});
    EXPECT_EQ(a.right_view, RightPanel::Outline);
    EXPECT_TRUE(a.actions.empty());
}

// ---- Renaming a tab in place

class TabRename : public TitleBarTest {
protected:
    // Press and release are queued together and take effect in the next frame, which the caller
    // has to run.
    void key(gui::Key k) {
        shell.push(gui::event::Key{k, true, false, {}});
        shell.push(gui::event::Key{k, false, false, {}});
    }
    void type(std::string text) { shell.push(gui::event::Text{std::move(text)}); }
    // Three notes, the first being renamed from a double click on its tab, its field focused.
    app::App& renaming() {
        app::App& a = ready(3);
        shell.set_time(shell.now() + 5);  // no click of an earlier window counts towards this one
        // The double click runs through body and only queues the rename; the full frame after it
        // opens the field. The field's text is the file's name without ".md". Two frames are
        // therefore needed before typing reaches the field.
        double_click(centro_da_aba(0));
        frame();  // runs the queued rename
        EXPECT_TRUE(a.rename_aba.has_value());
        if (a.rename_aba) {
            EXPECT_EQ(a.rename_aba->text, "a");
        }
        frame();  // the field takes the keyboard, its text selected
        return a;
    }
};

TEST_F(TabRename, TheFieldLiesOverTheTabAndAValidNameRenamesTheFile) {
    app::App& a = renaming();
    const auto area = context.area_rect(gui::Id::make("tab-rename"));
    ASSERT_TRUE(area.has_value());
    const auto b = barra();
    EXPECT_EQ(area->min, (Vec2{b.inicio + 6, 13}));
    // The field is never narrower than 200. A tab of 68 would leave 56, so the field reaches over
    // its neighbours. It starts 6 inside the tab's left edge.
    EXPECT_EQ(area->size(), (Vec2{std::max(b.largura_aba - 12, 200.0f), 24}));
    ASSERT_TRUE(a.rename_aba.has_value());
    EXPECT_FALSE(a.rename_aba->focus) << "asked once";

    // The typed text replaces the old name because that was selected. The extension is not part of
    // the field, yet the file keeps it, and the tab's path follows the file.
    type("Plano novo");
    frame();
    EXPECT_EQ(a.rename_aba->text, "Plano novo");
    key(gui::Key::Enter);
    frame();
    EXPECT_FALSE(a.rename_aba.has_value());
    EXPECT_TRUE(on_disk("Plano novo.md"));
    EXPECT_FALSE(on_disk("a.md"));
    EXPECT_EQ(std::get<FileView>(a.tabs[0].view).path, "Plano novo.md");
}

TEST_F(TabRename, EscapeOrTheSameNameEndsItChangingNothing) {
    for (const char* como : {"escape", "same name"}) {
        SCOPED_TRACE(como);
        app::App& a = renaming();
        // The spaces around "a" are ignored, so Enter on this text counts as the unchanged name
        // and gives neither a rename nor a message.
        type(std::string(como) == "escape" ? "outro" : "  a ");
        frame();
        key(std::string(como) == "escape" ? gui::Key::Escape : gui::Key::Enter);
        frame();
        EXPECT_FALSE(a.rename_aba.has_value());
        EXPECT_TRUE(on_disk("a.md"));
        EXPECT_FALSE(on_disk("outro.md"));
        EXPECT_TRUE(a.toasts.empty());
    }
}

TEST_F(TabRename, AnInvalidNameKeepsTheFieldOnEnterAndClosesItWhenTheFocusGoes) {
    app::App& a = renaming();
    type("con");
    frame();
    key(gui::Key::Enter);
    frame();
    ASSERT_TRUE(a.rename_aba.has_value()) << "kept open to be mended";
    EXPECT_EQ(a.rename_aba->text, "con");
    ASSERT_EQ(toasts(), std::vector<std::string>{"Esse nome é reservado pelo sistema."});
    EXPECT_EQ(a.toasts[0].expira, a.clock + 4);
    // Enter took the keyboard from the field, and this frame gives it back before the next text is
    // sent.
    frame();
    type("x");
    frame();
    EXPECT_EQ(a.rename_aba->text, "x") << "the field has the keyboard again, its text selected";

    // The invalid name is put back directly, so that losing the focus has something to refuse. The
    // click elsewhere then closes the field with a second message and leaves the file alone, where
    // Enter had kept the field open.
    a.rename_aba->text = "con";
    const Vec2 fora{600, 300};
    move(fora);
    frame();
    button(fora, gui::PointerButton::Primary, true);
    frame();
    button(fora, gui::PointerButton::Primary, false);
    frame();
    EXPECT_FALSE(a.rename_aba.has_value());
    EXPECT_EQ(toasts().size(), 2u);
    EXPECT_TRUE(on_disk("a.md"));
}

TEST_F(TabRename, SwitchingToAnotherTabEndsItWithoutRenaming) {
    app::App& a = renaming();
    type("outro");
    frame();
    // The first frame runs the queued activation and the second lets the field notice that its tab
    // is no longer active. The typed name is discarded, unlike a loss of focus, which tries to
    // apply it.
    a.actions.push_back(app::acoes::ActivateTab{1});
    frame();
    frame();
    EXPECT_FALSE(a.rename_aba.has_value());
    EXPECT_TRUE(on_disk("a.md"));
    EXPECT_FALSE(on_disk("outro.md"));
    EXPECT_TRUE(a.toasts.empty());
}

TEST_F(TabRename, ClosingTheTabEndsItAndTheShortcutsComeBack) {
    app::App& a = renaming();
    const auto ctrl_t = [&] {
        shell.push(gui::event::Key{gui::Key::T, true, false, gui::CTRL_KEY});
        shell.push(gui::event::Key{gui::Key::T, false, false, gui::CTRL_KEY});
        frame();
    };
    ctrl_t();
    EXPECT_EQ(a.tabs.size(), 3u) << "no shortcuts while renaming";
    // Above the field, which covers the tab's middle.
    click({centro_da_aba(0).x, 10}, gui::PointerButton::Middle);
    frame();  // closes the tab
    frame();
    EXPECT_FALSE(a.rename_aba.has_value());
    EXPECT_EQ(a.tabs.size(), 2u);
    EXPECT_TRUE(on_disk("a.md"));
    // The same keys that did nothing during the rename now open a tab, taking the count from 2
    // back to 3, so the ended rename no longer holds the shortcuts.
    ctrl_t();
    EXPECT_EQ(a.tabs.size(), 3u);
}

}  // namespace
