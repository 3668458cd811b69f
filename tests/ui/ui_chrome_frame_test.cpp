// The vault window's frame: its geometry as a table without a window, the ribbon's places, the
// splitters and the terminal strip dragged, the clicks of the frame's buttons; the toasts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "gui/core/layout.h"
#include "ui_chrome.h"

namespace {

using gui::Rect;
using gui::Vec2;
using ui_chrome::Paineis;
using ui_terminal::PosicaoTerminal;

// Left, top, right and bottom, in that order, so that the expected regions read as edges and not
// as sizes.
Rect caixa(float l, float t, float r, float b) {
    return {{l, t}, {r, b}};
}

// ---- Geometry

struct CasoGeometria {
    const char* nome;
    Rect janela;
    Paineis paineis;
    // The expected numbers, in the order the loop compares them: the widths of the ribbon, the
    // left panel and the right panel, the bottom of the content, and the height of the terminal
    // below, 0 when it is not there.
    float r, l, p, D, h;
    Rect centro;
};

// Starts from the default preferences and applies the change, so each case states just what
// differs from them.
Paineis com(auto&& muda) {
    Paineis p;
    muda(p);
    return p;
}

TEST(FrameGeometry, RegionsFollowTheWindowPreferencesAndPanels) {
    // The panels are capped by the window's width: in 640 points the left one gets 0.4 of it, 256,
    // and the right one 0.35, 224, whatever is stored. The status bar takes 27 at the bottom, 800
    // - 27 = 773. Without a terminal below, the centre still runs down to the window's edge at
    // 800.
    const Rect grande = caixa(0, 0, 1200, 800);
    const std::vector<CasoGeometria> casos = {
        {"defaults", grande, {}, 44, 299, 0, 773, 0, caixa(343, 40, 1200, 800)},
        {"ribbon off: the left panel at the window's edge", grande,
         com([](Paineis& p) { p.show_ribbon = false; }), 0, 299, 0, 773, 0,
         caixa(299, 40, 1200, 800)},
        {"640 wide, both open, large widths", caixa(0, 0, 640, 800),
         com([](Paineis& p) { p.right_open = true, p.left_width = 600, p.right_width = 600; }), 44,
         256, 224, 773, 0, caixa(300, 40, 416, 800)},
        {"right panel never under 220", caixa(0, 0, 600, 800),
         com([](Paineis& p) { p.right_open = true, p.left_open = false, p.right_width = 100; }), 44,
         0, 220, 773, 0, caixa(44, 40, 380, 800)},
        {"a stored left width of 150 drawn as 150", grande,
         com([](Paineis& p) { p.left_width = 150; }), 44, 150, 0, 773, 0,
         caixa(194, 40, 1200, 800)},
        {"terminal at the right while another view shows", grande, com([](Paineis& p) {
             // The terminal is visible but its view is not the one shown, so its 500 is ignored
             // and the panel keeps its own default of 302.
             p.right_open = true, p.terminal_visivel = true, p.terminal_largura = 500;
         }),
         44, 299, 302, 773, 0, caixa(343, 40, 898, 800)},
        {"terminal at the right in its view", grande, com([](Paineis& p) {
             // In its own view the terminal's width rules. 500 is more than the 420 that 0.35 of
             // the window would allow, so that cap does not hold for the terminal.
             p.right_open = true, p.terminal_visivel = true, p.terminal_na_vista = true,
             p.terminal_largura = 500;
         }),
         44, 299, 500, 773, 0, caixa(343, 40, 700, 800)},
        {"terminal at the right lowered to what the centre leaves", grande, com([](Paineis& p) {
             // The limit for the terminal is what leaves the centre 260 points: 1200 - 44 - 299 -
             // 260 = 597, and the centre then runs from 343 to 603.
             p.right_open = true, p.terminal_visivel = true, p.terminal_na_vista = true,
             p.terminal_largura = 900;
         }),
         44, 299, 1200 - 44 - 299 - 260, 773, 0, caixa(343, 40, 603, 800)},
        {"terminal below in a content height of 250", caixa(0, 0, 1200, 317), com([](Paineis& p) {
             // The content runs from 40 to 290. Keeping 200 for the centre would leave the
             // terminal 50, below its minimum of 120, so the minimum wins and the centre ends at
             // 290 - 120 = 170.
             p.terminal_visivel = true, p.terminal_posicao = PosicaoTerminal::Embaixo;
         }),
         44, 299, 0, 290, 120, caixa(343, 40, 1200, 170)},
        {"terminal below at its stored height", grande, com([](Paineis& p) {
             // The centre ends where the terminal begins, 773 - 240 = 533, and no longer reaches
             // the window's bottom as it does without one.
             p.terminal_visivel = true, p.terminal_posicao = PosicaoTerminal::Embaixo;
         }),
         44, 299, 0, 773, 240, caixa(343, 40, 1200, 533)},
        {"status bar off: the terminal below reaches the bottom", grande, com([](Paineis& p) {
             // Without the status bar the content ends at 800, so the same 240 points now start at
             // 560.
             p.show_status_bar = false, p.terminal_visivel = true,
             p.terminal_posicao = PosicaoTerminal::Embaixo;
         }),
         44, 299, 0, 800, 240, caixa(343, 40, 1200, 560)},
        {"320 x 200 with both panels open: nothing inverted", caixa(0, 0, 320, 200),
         com([](Paineis& p) { p.right_open = true; }), 44, 128, 220, 173, 0,
         caixa(172, 40, 172, 200)},
    };
    // In the last case 0.4 of 320 gives the left panel 128, while the right one keeps its minimum
    // of 220 although they no longer fit together. The centre's right edge would be 100, left of
    // its start at 172, so it collapses to a width of zero instead of turning over.
    for (const CasoGeometria& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const ui_chrome::Regioes g = ui_chrome::regioes(caso.janela, caso.paineis);
        EXPECT_EQ(g.ribbon_largura, caso.r);
        EXPECT_EQ(g.esquerda_largura, caso.l);
        EXPECT_EQ(g.direita_largura, caso.p);
        EXPECT_EQ(g.conteudo_topo, caso.janela.min.y + 40);
        EXPECT_EQ(g.conteudo_base, caso.D);
        EXPECT_EQ(g.terminal_altura, caso.h);
        EXPECT_EQ(g.centro, caso.centro);
        const float B = caso.janela.max.y;
        EXPECT_EQ(g.titulo, caixa(caso.janela.min.x, caso.janela.min.y, caso.janela.max.x,
                                  caso.janela.min.y + 40));
        // The ribbon and both side panels go down to the window's bottom, not to the content's.
        // The literal 0 and 40 hold because each window in the table starts at the origin.
        EXPECT_EQ(g.ribbon, caixa(0, 40, caso.r, B));
        EXPECT_EQ(g.esquerda, caixa(caso.r, 40, caso.r + caso.l, B));
        EXPECT_EQ(g.direita, caixa(caso.janela.max.x - caso.p, 40, caso.janela.max.x, B));
        if (caso.h > 0) {
            // The terminal below spans the centre alone, between the side panels, and is checked
            // in the cases that have one.
            EXPECT_EQ(g.terminal_abaixo,
                      caixa(g.centro.min.x, caso.D - caso.h, g.centro.max.x, caso.D));
        }
        for (const Rect& rect : {g.titulo, g.ribbon, g.esquerda, g.direita, g.centro}) {
            EXPECT_LE(rect.min.x, rect.max.x);
            EXPECT_LE(rect.min.y, rect.max.y);
        }
    }
}

TEST(FrameGeometry, TheRightPanelStaysBetween220And224InA640PointWindow) {
    // The cap is 0.35 * 640 = 224 and the minimum 220, so just four points are left to choose
    // from: 0 is drawn as 220, 221 as it is, 300 and 10000 as 224.
    for (float stored : {0.0f, 221.0f, 300.0f, 10000.0f}) {
        SCOPED_TRACE(stored);
        const auto g = ui_chrome::regioes(caixa(0, 0, 640, 400), com([&](Paineis& p) {
                                              p.right_open = true, p.right_width = stored;
                                          }));
        EXPECT_GE(g.direita_largura, 220);
        EXPECT_LE(g.direita_largura, 224);
    }
}

TEST(FrameGeometry, TheTerminalsSizesAreClampedWithoutTouchingTheStoredValues) {
    struct Caso {
        float valor, disponivel, largura, altura;
    };
    // The width may use the available space less 260 and the height the same less 200, and the
    // minimums of 240 and 120 come last. So 900 in 700 gives 440 and 500. In 300 there is 40 and
    // 100 left, so both minimums apply, and a negative space ends the same way.
    for (const Caso& c : std::vector<Caso>{{100, 1000, 240, 120},
                                           {500, 1000, 500, 500},
                                           {900, 700, 440, 500},
                                           {900, 300, 240, 120},
                                           {300, -50, 240, 120}}) {
        SCOPED_TRACE(testing::Message() << c.valor << " in " << c.disponivel);
        EXPECT_EQ(ui_terminal::largura_terminal_com(c.valor, c.disponivel), c.largura);
        EXPECT_EQ(ui_terminal::altura_embaixo(c.valor, c.disponivel), c.altura);
    }
}

TEST(FrameRibbon, SwitchedOffFeaturesLeaveNoGapsAndTheButtonsKeepTheirIndex) {
    const auto g = ui_chrome::regioes(caixa(0, 0, 1200, 800), {});
    const std::vector<std::string> off = {"canvas", "daily"};
    const auto lugares = ui_chrome::lugares_do_ribbon(g, off);
    // Entries 2 and 3 are left out and the rest move up, 32 points apart, while `indice` still
    // points into the full list of buttons. Drawing or queuing by position instead would pair the
    // wrong icon or command with the place.
    const std::vector<std::size_t> esperados = {0, 1, 4, 5, 6, 7};
    ASSERT_EQ(lugares.size(), esperados.size());
    for (std::size_t i = 0; i < lugares.size(); ++i) {
        EXPECT_EQ(lugares[i].indice, esperados[i]);
        EXPECT_EQ(lugares[i].centro, (Vec2{22, 40 + 21 + 32.0f * float(i)}));
    }
    // "terminal" is no feature id: its button always shows.
    EXPECT_EQ(ui_chrome::lugares_do_ribbon(g, std::vector<std::string>{"terminal"}).size(), 8u);
    // A hidden ribbon has a width of 0 and yields no places at all, so nothing of it can be drawn
    // or clicked.
    const auto sem =
        ui_chrome::regioes(caixa(0, 0, 1200, 800), com([](Paineis& p) { p.show_ribbon = false; }));
    EXPECT_TRUE(ui_chrome::lugares_do_ribbon(sem, {}).empty());
}

// ---- The frame in the window

class FrameTest : public AppFixture {
protected:
    // One frame is run after the start, so the tests begin with the window already laid out once.
    app::App& ready() {
        app::App& a = start_in_vault();
        frame();
        return a;
    }
    // These helpers only push the event; nothing reacts until the test runs a frame.
    void move(Vec2 p) { shell.push(gui::event::PointerMoved{p}); }
    void press(Vec2 p) {
        shell.push(gui::event::PointerButton{p, gui::PointerButton::Primary, true, {}});
    }
    void release(Vec2 p) {
        shell.push(gui::event::PointerButton{p, gui::PointerButton::Primary, false, {}});
    }
    void click(Vec2 p) {
        move(p);
        frame();
        press(p);
        frame();
        release(p);
        frame();
    }
    // Pressed at `from`, held and moved to `to`, and released: the frames of a drag.
    void drag(Vec2 from, Vec2 to) {
        // The pointer rests on the start for a frame before the press, and reaches the target in a
        // frame of its own before the release, so the movement is seen while the button is held.
        move(from);
        frame();
        press(from);
        frame();
        move(to);
        frame();
        release(to);
        frame();
    }
    // Computed afresh from the app's current panels for the 800 x 600 window of these tests, so it
    // follows each change a drag has stored.
    ui_chrome::Regioes regioes() const {
        return ui_chrome::regioes(caixa(0, 0, 800, 600), app->paineis());
    }
    // One frame of the window body alone, so that what it queued stays queued.
    void body() {
        // Draws through `corpo` and leaves out the step that carries out the queue. The clock is
        // set by hand, since the code drawn here may read it.
        runner.frame([&](gui::Context& ctx) {
            app->clock = ctx.time();
            app->corpo(ctx);
        });
    }
};

TEST_F(FrameTest, TheLeftSplitterStoresItsWidthClampedWithTheHorizontalCursor) {
    app::App& a = ready();
    // The splitter is at the ribbon's 44 plus the stored 300, which fits under the drawn cap of
    // 0.4 * 800 = 320. The dragged value is the pointer's x less 44: 500 gives 456, 60 gives 16
    // and is raised to 200, 790 gives 746 and is lowered to 600.
    const float x = 44 + 300;
    for (const auto& [para, esperado] :
         std::vector<std::pair<float, float>>{{500, 456}, {60, 200}, {790, 600}}) {
        SCOPED_TRACE(para);
        // Puts the splitter back at `x` for each target; after the round before, it would lie
        // somewhere else and the press would miss it.
        a.left_width = 300;
        frame();
        move({x, 300});
        frame();
        // Checked before the press, so the cursor has to change on hovering alone.
        EXPECT_EQ(shell.cursor(), gui::CursorShape::ResizeHorizontal);
        press({x, 300});
        frame();
        move({para, 300});
        frame();
        release({para, 300});
        frame();
        // The stored width follows the drag's own limits, 200 to 600, and not the drawn cap of
        // 320, so 456 is kept for a wider window.
        EXPECT_EQ(a.left_width, esperado);
    }
}

TEST_F(FrameTest, TheRightSplitterChangesTheTerminalsWidthOnlyWhileTheTerminalShows) {
    app::App& a = ready();
    a.right_open = true;
    a.right_width = 250;
    a.left_width = 200;
    frame();
    // The panel's width is measured from the right edge, so a pointer at 300 stores 800 - 300 =
    // 500, while 0.35 * 800 = 280 is what is drawn.
    drag({800 - 250, 300}, {800 - 500, 300});
    EXPECT_EQ(a.right_width, 500) << "stored as dragged; drawn at 0.35 of the window";
    EXPECT_EQ(regioes().direita_largura, 280);
    EXPECT_EQ(a.terminal.largura, ui_terminal::LARGURA_INICIAL);

    a.terminal.visivel = true;
    a.right_view = app::RightPanel::TerminalDock;
    frame();
    // The edge is read back from the layout because the terminal's width, not the panel's stored
    // 500, now places it.
    const float x = 800 - regioes().direita_largura;
    EXPECT_EQ(x, 800 - 296) << "m = 800 - 44 - 200 - 260";
    drag({x, 300}, {100, 300});
    EXPECT_EQ(a.terminal.largura, 296) << "clamped to 900, then lowered to m";
    EXPECT_EQ(a.right_width, 500);
    // The terminal's edge is still at 504 after the last drag. Released at 790 the width would be
    // 10, so the minimum of 240 is stored.
    drag({800 - 296, 300}, {790, 300});
    EXPECT_EQ(a.terminal.largura, 240);
}

TEST_F(FrameTest, TheBottomStripStoresAtMost900WhileTheDrawnHeightKeepsItsClamp) {
    app::App& a = ready();
    a.terminal.visivel = true;
    a.terminal.posicao = PosicaoTerminal::Embaixo;
    frame();
    // The content ends at 600 - 27 = 573 and the terminal starts with 240 points, so its upper
    // edge, where the drag takes hold, is at 333.
    const float t = regioes().terminal_abaixo.min.y;
    EXPECT_EQ(t, 573 - 240);
    move({500, t});
    frame();
    EXPECT_EQ(shell.cursor(), gui::CursorShape::ResizeVertical);
    press({500, t});
    frame();
    // Far above the window: the pointer's y is negative.
    move({500, -1000});
    frame();
    release({500, -1000});
    frame();
    // The pointer at -1000 asks for 573 + 1000 = 1573 points, stored as 900. The drawn height is
    // limited apart from that: the content's 533 less the 200 kept for the centre, 333.
    EXPECT_EQ(a.terminal.altura, 900);
    EXPECT_EQ(regioes().terminal_altura, 573 - 40 - 200);
}

TEST_F(FrameTest, AWidgetOverTheDragAreaTakesTheClickAndTheDragAreaTheRest) {
    ready();
    shell.clear_commands();
    click({800 - 110, 20});
    // A reference to the live list, so the later count also sees the commands of the drag. A copy
    // taken here would miss them.
    const auto& cmds = shell.commands();
    // The argument only carries the command's type for `C` to be deduced from; its value is not
    // used.
    const auto conta = [&]<class C>(C) {
        return std::ranges::count_if(
            cmds, [](const gui::WindowCommand& c) { return std::holds_alternative<C>(c); });
    };
    EXPECT_EQ(conta(gui::command::Minimize{}), 1);
    EXPECT_EQ(conta(gui::command::StartMove{}), 0);
    shell.set_time(5);
    // Between the left panel's mode buttons and the first tab only the drag area lies.
    drag({250, 20}, {270, 24});
    EXPECT_EQ(conta(gui::command::StartMove{}), 1);
}

TEST_F(FrameTest, TheVaultButtonOpensTheVaultsDialogAndTheStripsButtonsQueueTheirCommands) {
    app::App& a = ready();
    // The strip at the foot of the left panel is 43 points high, so the clicks go to its middle,
    // 578.5.
    const float S = 600 - 43, c = (S + 600) / 2;
    move({100, c});
    body();
    body();
    press({100, c});
    body();
    release({100, c});
    body();
    // The dialog opens during the frames of the body themselves, without `run_actions`. It is
    // closed again before the strip's other buttons are clicked, so that they are not under it.
    ASSERT_TRUE(a.modal.has_value());
    EXPECT_TRUE(std::holds_alternative<app::modais::Vaults>(*a.modal));
    a.modal.reset();

    // The left panel's right edge at its default width of 299. The two buttons are placed from
    // this edge, 52 and 22 points in, so a change of that default moves the clicks too.
    const float x1 = 44 + 299;
    for (const auto& [x, cmd] : std::vector<std::pair<float, app::Cmd>>{
             {x1 - 52, app::Cmd::OpenHelp}, {x1 - 22, app::Cmd::OpenSettings}}) {
        a.actions.clear();
        move({x, c});
        body();
        press({x, c});
        body();
        release({x, c});
        body();
        EXPECT_EQ(commands(), std::vector<app::Cmd>{cmd});
    }
}

TEST_F(FrameTest, EachRibbonButtonQueuesItsCommand) {
    app::App& a = ready();
    const auto lugares = ui_chrome::lugares_do_ribbon(regioes(), a.config.settings.plugins_off);
    // No feature is off here, so there must be as many places as buttons; otherwise the loop could
    // skip one unnoticed.
    ASSERT_EQ(lugares.size(), ui_chrome::botoes_do_ribbon().size());
    for (const ui_chrome::LugarRibbon& lugar : lugares) {
        SCOPED_TRACE(lugar.indice);
        a.actions.clear();
        move(lugar.centro);
        body();
        press(lugar.centro);
        body();
        release(lugar.centro);
        body();
        // The expected command is looked up with the place's own index, as the positions alone
        // need not match the list.
        EXPECT_EQ(commands(),
                  std::vector<app::Cmd>{ui_chrome::botoes_do_ribbon()[lugar.indice].cmd});
    }
}

// ---- Toasts

class ToastTest : public AppFixture {
protected:
    // The time is given to the shell and reaches the app through the context, so the toasts'
    // expiry is compared with a clock the test controls.
    void toasts_frame(double time) {
        shell.set_time(time);
        runner.frame([&](gui::Context& ctx) {
            app->clock = ctx.time();
            app->ui_toasts(ctx);
        });
    }
    std::optional<Rect> area() const { return context.area_rect(ui_chrome::ID_TOASTS); }
    // The area of the toasts after two frames, the first of which measures its content.
    Rect shown(const std::vector<std::string>& textos) {
        // The list is replaced on each call, and an expiry of 100 lies far past the time of 1 used
        // here. If there is no area the result is an empty rectangle, which fails the comparisons
        // that follow.
        app->toasts.clear();
        for (const std::string& t : textos) app->toasts.push_back({t, 100});
        toasts_frame(1);
        toasts_frame(1);
        return area().value_or(Rect{});
    }
};

TEST_F(ToastTest, ToastsStackFromTheTopRightFirstOnTopFourPointsApart) {
    start();
    // The margin is 14 on the right, and the top is 52, which is 12 below the title bar's 40.
    const Rect um = shown({"Primeiro aviso"});
    EXPECT_EQ(um.max.x, 800 - 14);
    EXPECT_EQ(um.min.y, 52);
    const Rect dois = shown({"Segundo"});
    const Rect tres = shown({"Terceiro aviso, mais longo"});
    const Rect todos = shown({"Primeiro aviso", "Segundo", "Terceiro aviso, mais longo"});
    EXPECT_EQ(todos.max.x, 800 - 14);
    EXPECT_EQ(todos.min.y, 52);
    // Each toast is measured alone first, so the sum needs no knowledge of the font: three heights
    // and the two gaps of 4 between them.
    EXPECT_FLOAT_EQ(todos.height(), um.height() + dois.height() + tres.height() + 2 * 4);
}

TEST_F(ToastTest, ALongMessageWrapsAt320PointsAndIsNeverCut) {
    start();
    const Rect curto = shown({"Curto"});
    std::string longo;
    for (int i = 0; i < 40; ++i) longo += "palavra ";
    const Rect comprido = shown({longo});
    // The text wraps at 320 and has 14 of padding on either side, so 348 is the most the toast may
    // take. The lower bound shows that the width was really used before wrapping.
    EXPECT_LE(comprido.width(), 320 + 2 * 14.0f);
    EXPECT_GT(comprido.width(), 300);
    EXPECT_GT(comprido.height(), 3 * curto.height()) << "every line of the message shows";
}

TEST_F(ToastTest, AToastExpiringAtTheFramesClockGoesInThatFrameAndTheRepaintsStopWithTheLast) {
    start();
    app->toasts = {{"um", 2.0}, {"dois", 3.0}};
    // Taking a request also clears it, so each check sees what its own frame asked for. The first
    // take throws away what the start had left.
    const auto& pedidos = context.repaint_requests();
    (void)pedidos->take();
    toasts_frame(1.0);
    // While a toast remains, the next frame is asked for half a second later: 1.0 gives 1.5, and
    // 1.5 gives 2.0. At 2.0 "um" has reached its expiry and goes, and "dois" keeps the requests
    // coming until 3.0.
    EXPECT_EQ(pedidos->take(), 1.5);
    toasts_frame(1.5);
    EXPECT_EQ(pedidos->take(), 2.0);
    toasts_frame(2.0);
    ASSERT_EQ(app->toasts.size(), 1u);
    EXPECT_EQ(app->toasts[0].texto, "dois");
    EXPECT_EQ(pedidos->take(), 2.5);
    toasts_frame(3.0);
    EXPECT_TRUE(app->toasts.empty());
    // With the list empty no frame is requested; a request left here would keep an idle window
    // redrawing.
    EXPECT_EQ(pedidos->take(), std::nullopt);
}

TEST_F(ToastTest, AClickOnAToastReachesTheWidgetUnderIt) {
    start();
    app->toasts = {{"Um aviso por cima do botão", 100}};
    bool clicado = false;
    // Draws the clickable area first and the toasts after it, in the same frame. `clicado` gathers
    // the result over the frames, because a click is reported in just one of them.
    const auto quadro = [&](double time) {
        shell.set_time(time);
        runner.frame([&](gui::Context& ctx) {
            app->clock = ctx.time();
            gui::show_area(ctx, gui::Id::make("baixo"),
                           {.position = {0, 0}, .size = Vec2{800, 600}}, [&](gui::Ui& ui) {
                               clicado |= ui.interact(caixa(600, 40, 800, 120),
                                                      gui::Id::make("sob"), gui::Sense::clickable())
                                              .clicked;
                           });
            app->ui_toasts(ctx);
        });
    };
    quadro(1);
    // The second frame comes before the click so that the toasts' area has been measured and has
    // its final place.
    quadro(1.05);
    const Vec2 ponto{800 - 30, 62};
    // Guards the test itself: if the toast did not cover the point, the click would reach the
    // button for that reason alone. The point also lies inside the button's own rectangle.
    ASSERT_TRUE(area()->contains(ponto));
    shell.push(gui::event::PointerMoved{ponto});
    quadro(1.1);
    shell.push(gui::event::PointerButton{ponto, gui::PointerButton::Primary, true, {}});
    quadro(1.2);
    shell.push(gui::event::PointerButton{ponto, gui::PointerButton::Primary, false, {}});
    quadro(1.3);
    EXPECT_TRUE(clicado);
    // The toast stays after the click, so it neither takes the click nor is dismissed by it.
    EXPECT_EQ(app->toasts.size(), 1u);
}

TEST_F(ToastTest, ToastsShowInEveryWindowKind) {
    struct Caso {
        const char* nome;
        std::function<void(app::App&)> prepara;
    };
    // Each case starts with an open vault and then changes the app into the kind of window it
    // names, so the last one has nothing to change.
    const std::vector<Caso> casos = {
        {"starter", [](app::App& a) { a.vault.reset(); }},
        {"launcher",
         [](app::App& a) {
             a.vault.reset();
             a.lancador = launcher::Lancador::com_caminho("", launcher::DiscoReal(), false);
         }},
        {"stand-alone", [](app::App& a) { a.avulso = ui_avulso::NaRede{"//servidor/nota.md"}; }},
        {"vault", [](app::App&) {}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        app::App& a = start_in_vault();
        caso.prepara(a);
        // The message goes through the app's own `toast`, unlike in the tests above, which fill
        // the list and its expiry times themselves.
        a.toast("Um aviso");
        shell.set_time(0.1);
        frame();
        frame();
        EXPECT_TRUE(area().has_value());
    }
}

}  // namespace
