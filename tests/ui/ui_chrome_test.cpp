// The window without a vault: the resize edges, window buttons, drag area and icon button; the
// starter screen's geometry, list and choices; the launcher's keys, buttons and focus; dropped
// folders opening new windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "app_tree_panel.h"
#include "gui/core/layout.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/widgets_text.h"
#include "launcher.h"
#include "platform/desktop.h"
#include "ui_chrome.h"
#include "ui_launcher.h"

namespace {

namespace fs = std::filesystem;
using gui::Vec2;

// An unopened file gives an empty string, not an error, so a check that some text is missing
// proves nothing until another check has found text in the same file.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pointer and key helpers just queue events in the shell. Nothing reacts to them until the
// next frame, which a test runs with in_area() for one widget, body() for the window body or
// frame() for the whole app. Where a test draws, what it sends and when it draws again is
// therefore part of what it checks.
class ChromeTest : public AppTest {
protected:
    // Ends the splash by hand, so that tests need not wait for it. It returns the app so that the
    // call can be nested, as in with_launcher(ready(), "").
    app::App& ready() {
        app::App& a = start();
        a.splash.done = true;
        return a;
    }
    // One frame of `content` in an area over the whole window.
    void in_area(const std::function<void(gui::Ui&)>& content) {
        // The area keeps the same id from call to call, so successive frames count as the same
        // area, and it starts at (0, 0), so positions inside it equal window positions.
        runner.frame([&](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("test-area"),
                           {.position = {0, 0}, .size = Vec2{800, 600}}, content);
        });
    }
    // One frame of the window body alone, so that what it queued stays queued.
    void body() {
        runner.frame([&](gui::Context& ctx) { app->corpo(ctx); });
    }
    void move(Vec2 p) { shell.push(gui::event::PointerMoved{p}); }
    // The event carries its own position but does not move the pointer. Tests that depend on hover
    // queue a move() first.
    void press(Vec2 p, gui::PointerButton b = gui::PointerButton::Primary) {
        shell.push(gui::event::PointerButton{p, b, true, {}});
    }
    void release(Vec2 p, gui::PointerButton b = gui::PointerButton::Primary) {
        shell.push(gui::event::PointerButton{p, b, false, {}});
    }
    // Move, press and release all reach the same frame. A drag needs press() and release() with
    // frames in between.
    void click(Vec2 p, gui::PointerButton b = gui::PointerButton::Primary) {
        move(p);
        press(p, b);
        release(p, b);
    }
    void key(gui::Key k, bool pressed, bool repeat = false, gui::Modifiers m = {}) {
        shell.push(gui::event::Key{k, pressed, repeat, m});
    }
    // Counts what the shell has recorded since the last clear_commands(), so the number adds up
    // over several frames of a test.
    template <class C>
    int count_commands() const {
        return int(std::ranges::count_if(shell.commands(), [](const gui::WindowCommand& c) {
            return std::holds_alternative<C>(c);
        }));
    }
    // Meant for use after body(), because frame() also carries out the queued actions.
    template <class A>
    int count_actions() const {
        return int(std::ranges::count_if(
            app->actions, [](const app::Action& a) { return std::holds_alternative<A>(a); }));
    }
    bool has_toast(std::string_view text) const {
        return std::ranges::any_of(app->toasts,
                                   [&](const app::Toast& t) { return t.texto == text; });
    }
};

// ---- Resize edges

TEST_F(ChromeTest, ResizeBandsGiveTheirDirectionAndPointerAndAPressStartsTheResize) {
    using D = gui::ResizeDirection;
    using C = gui::CursorShape;
    // An empty direcao means that the press must start no resize at all.
    struct Caso {
        Vec2 ponteiro;
        std::optional<D> direcao;
        C cursor;
    };
    // The window is 800 x 600. A point 3.5 from an edge is still in the band and one exactly 4
    // away is not: x 4 on the left and y 596 at the bottom both give the default pointer. Where
    // two bands meet, the corner's diagonal direction wins over either side.
    const std::vector<Caso> casos = {
        {{2, 300}, D::West, C::ResizeHorizontal},  {{797, 300}, D::East, C::ResizeHorizontal},
        {{400, 3}, D::North, C::ResizeVertical},   {{400, 597}, D::South, C::ResizeVertical},
        {{0, 0}, D::NorthWest, C::ResizeNwSe},     {{3.5f, 3.5f}, D::NorthWest, C::ResizeNwSe},
        {{799, 1}, D::NorthEast, C::ResizeNeSw},   {{1, 599}, D::SouthWest, C::ResizeNeSw},
        {{798, 598}, D::SouthEast, C::ResizeNwSe}, {{400, 300}, std::nullopt, C::Default},
        {{4, 300}, std::nullopt, C::Default},      {{400, 596}, std::nullopt, C::Default},
    };
    ready();
    double agora = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(testing::Message() << caso.ponteiro.x << "," << caso.ponteiro.y);
        // Apart in time, so that two presses on the drag area make no double click.
        shell.set_time(agora += 2);
        // Without this, the StartResize of an earlier case would still be found for a point that
        // must start none.
        shell.clear_commands();
        // Hovering gets a frame of its own, so the pointer's shape is checked before any button
        // goes down.
        move(caso.ponteiro);
        frame();
        EXPECT_EQ(shell.cursor(), caso.cursor);
        press(caso.ponteiro);
        frame();
        release(caso.ponteiro);
        frame();
        const auto& cmds = shell.commands();
        const auto started = std::ranges::find_if(cmds, [](const gui::WindowCommand& c) {
            return std::holds_alternative<gui::command::StartResize>(c);
        });
        // The ASSERT stops the test before the iterator is read when no resize was recorded.
        if (caso.direcao) {
            ASSERT_NE(started, cmds.end());
            EXPECT_EQ(std::get<gui::command::StartResize>(*started).direction, *caso.direcao);
        } else {
            EXPECT_EQ(started, cmds.end());
        }
    }
}

TEST_F(ChromeTest, NoResizeEdgesWhenMaximisedOrInTheLauncher) {
    ready();
    // Sets the shell's state directly. The point (1, 1) would otherwise lie in the north-west
    // corner's band.
    shell.apply(gui::command::SetMaximized{true});
    move({1, 1});
    press({1, 1});
    frame();
    EXPECT_EQ(shell.cursor(), gui::CursorShape::Default);
    EXPECT_EQ(count_commands<gui::command::StartResize>(), 0);
    // Lets the button go before the second half, so that the next press is a new one and not the
    // old one still held.
    release({1, 1});
    frame();

    shell.apply(gui::command::SetMaximized{false});
    app->lancador = launcher::Lancador::com_caminho("", launcher::DiscoReal(), false);
    // The same point starts a resize to the west in a normal window, so it is the launcher that
    // makes the difference here.
    move({2, 300});
    press({2, 300});
    frame();
    EXPECT_EQ(count_commands<gui::command::StartResize>(), 0);
}

// ---- Window buttons and drag area

TEST_F(ChromeTest, WindowButtonsSendTheirCommands) {
    ready();
    const auto controls = [&](gui::Ui& ui) {
        ui_chrome::window_controls(ui, app->palette, {{0, 0}, {800, 600}});
    };
    in_area(controls);
    // The click points lie 44 apart, counted from the right edge: close at 22, maximise at 66,
    // minimise at 110. The frame before has already drawn the buttons.
    click({800 - 110, 20});
    in_area(controls);
    EXPECT_EQ(count_commands<gui::command::Minimize>(), 1);

    click({800 - 66, 20});
    in_area(controls);
    ASSERT_EQ(count_commands<gui::command::SetMaximized>(), 1);
    // std::get throws if the last command is of another kind, so this also checks that nothing was
    // sent after SetMaximized.
    EXPECT_TRUE(std::get<gui::command::SetMaximized>(shell.commands().back()).maximized);
    in_area(controls);  // the window reports itself maximised
    // The same button now has to ask for the opposite, because it goes by the state the window
    // reports.
    click({800 - 66, 20});
    in_area(controls);
    EXPECT_FALSE(std::get<gui::command::SetMaximized>(shell.commands().back()).maximized);

    click({800 - 22, 20});
    in_area(controls);
    bool pedido = false;
    // The request is read in a frame after the one that handled the click, since it has to go
    // through the shell and back.
    runner.frame([&](gui::Context& ctx) { pedido = ctx.close_requested(); });
    EXPECT_TRUE(pedido) << "the close comes back as the frame's close request";
}

TEST_F(ChromeTest, TheDragAreaMovesAndMaximisesAndAWidgetOverItTakesItsClick) {
    ready();
    gui::Response over;
    // The widget is added after the drag area and overlaps it from x 500 to 540, so it lies on top
    // there and takes the pointer.
    const auto strip = [&](gui::Ui& ui) {
        ui_chrome::drag_area(ui, {{0, 0}, {800, 40}});
        over = ui.interact({{500, 0}, {540, 40}}, gui::Id::make("tab"), gui::Sense::clickable());
    };
    in_area(strip);
    // Two clicks with no time passing between them make a double click. It must maximise once, and
    // a press without movement must not start a window move.
    click({300, 20});
    in_area(strip);
    click({300, 20});
    in_area(strip);
    ASSERT_EQ(count_commands<gui::command::SetMaximized>(), 1);
    EXPECT_TRUE(std::get<gui::command::SetMaximized>(shell.commands().back()).maximized);
    EXPECT_EQ(count_commands<gui::command::StartMove>(), 0);

    // Far enough from the clicks before that this press is not taken as part of another double
    // click.
    shell.set_time(5);
    press({200, 20});
    in_area(strip);
    // The button is still down and the pointer has gone 60 points sideways, which is what turns
    // the press into a move of the window.
    move({260, 25});
    in_area(strip);
    EXPECT_EQ(count_commands<gui::command::StartMove>(), 1);
    release({260, 25});
    in_area(strip);

    // The time jump separates these clicks from the drag, and clearing drops the earlier
    // SetMaximized, so the count of 0 below speaks for this double click alone.
    shell.set_time(10);
    shell.clear_commands();
    click({520, 20});
    in_area(strip);
    click({520, 20});
    in_area(strip);
    EXPECT_TRUE(over.clicked);
    EXPECT_EQ(count_commands<gui::command::SetMaximized>(), 0);
}

// ---- Icon button

TEST_F(ChromeTest, TheIconButtonIsA28By26BoxKeyedByItsKey) {
    ready();
    gui::Response r;
    in_area([&](gui::Ui& ui) {
        r = ui_chrome::icon_button(ui, app->palette, {100, 50}, icons::Icon::Gear, "",
                                   {"settings-close"}, false);
    });
    // A box 28 wide and 26 high around (100, 50) runs from (86, 37) to (114, 63).
    EXPECT_EQ(r.rect, gui::Rect::from_center({100, 50}, {28, 26}));
    EXPECT_EQ(r.id, gui::Id::make("icon-button", "settings-close"));
    using ui_chrome::ChaveBotao;
    // Equal keys must give equal ids from one frame to the next, while buttons that share a name,
    // such as one per row or per vault, are told apart by the second part.
    EXPECT_EQ(ChaveBotao("vault-menu", "/a").id(), ChaveBotao("vault-menu", "/a").id());
    EXPECT_EQ(ChaveBotao("row", 3).id(), gui::Id::make("icon-button", "row", std::size_t(3)));
    EXPECT_NE(ChaveBotao("vault-menu", "/a").id(), ChaveBotao("vault-menu", "/b").id());
    EXPECT_NE(ChaveBotao("row", 3).id(), ChaveBotao("row", 4).id());
}

// The colours of every vertex the last frame drew.
std::set<ImU32> colours_drawn(const gui::Runner& runner) {
    std::set<ImU32> found;
    for (const ImDrawList* list : runner.last_output().draw_lists) {
        for (const ImDrawVert& v : list->VtxBuffer) found.insert(v.col);
    }
    return found;
}

TEST_F(ChromeTest, TheIconButtonsFillAndIconFollowActiveHoverAndTheDarkFlag) {
    ready();
    // With forte set the icon takes the palette's text colour, otherwise the muted one.
    struct Caso {
        bool dark;
        bool ativo;
        bool sobre;
        std::optional<gui::Color> fill;  // none: no fill at all
        bool forte;
    };
    // Active wins over hover: in the dark theme the pair gives the fill of 18, not the hover's 14,
    // and in the light theme alpha 20, not 12.
    const std::vector<Caso> casos = {
        {true, false, false, std::nullopt, false},
        {true, false, true, gui::Color{14, 14, 14, 14}, true},
        {true, true, false, gui::Color{18, 18, 18, 18}, true},
        {true, true, true, gui::Color{18, 18, 18, 18}, true},
        {false, true, true, gui::Color{0, 0, 0, 20}, true},
        {false, false, true, gui::Color{0, 0, 0, 12}, true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(testing::Message() << caso.dark << caso.ativo << caso.sobre);
        const theme::Palette palette = theme::palette(caso.dark, 258);
        // The second point is far outside the button's box, so the pointer left over from the case
        // before cannot count as hover.
        move(caso.sobre ? Vec2{100, 50} : Vec2{400, 400});
        const auto button = [&](gui::Ui& ui) {
            ui_chrome::icon_button(ui, palette, {100, 50}, icons::Icon::Gear, "", {"b"},
                                   caso.ativo);
        };
        // Drawn twice, and colours_drawn reads the second frame, so the first one can take in the
        // button and the pointer's new place.
        in_area(button);
        in_area(button);
        const std::set<ImU32> drawn = colours_drawn(runner);
        const gui::Color forte = palette.text, fraco = palette.text_muted;
        // Checking that the other tone is absent matters as much as finding the right one, since
        // an icon drawn in both would pass a single check.
        EXPECT_EQ(drawn.contains(gui::to_im(caso.forte ? forte : fraco)), true);
        EXPECT_EQ(drawn.contains(gui::to_im(caso.forte ? fraco : forte)), false);
        // Every fill in the list is checked in every case. An empty optional equals none of them,
        // so the idle button must show no fill at all, and a hovered dark one must show just the
        // 14s.
        for (const gui::Color fill : {gui::Color{14, 14, 14, 14}, gui::Color{18, 18, 18, 18},
                                      gui::Color{0, 0, 0, 20}, gui::Color{0, 0, 0, 12}}) {
            EXPECT_EQ(drawn.contains(gui::to_im(fill)), caso.fill == fill);
        }
    }
}

TEST_F(ChromeTest, TheCloseButtonsHoverIsRedWithAWhiteIconTheOthersUseTheHoverFill) {
    ready();
    const auto controls = [&](gui::Ui& ui) {
        ui_chrome::window_controls(ui, app->palette, {{0, 0}, {800, 600}});
    };
    // The centre of the close button. Its red must replace the ordinary hover tint, not lie on top
    // of it.
    move({800 - 22, 20});
    in_area(controls);
    in_area(controls);
    std::set<ImU32> drawn = colours_drawn(runner);
    EXPECT_TRUE(drawn.contains(gui::to_im(gui::Color::rgb(0xC4, 0x2B, 0x1C))));
    EXPECT_TRUE(drawn.contains(gui::to_im(gui::Color::white())));
    EXPECT_FALSE(drawn.contains(gui::to_im(app->palette.hover_tint)));

    // Over the minimise button neither the red nor the white may be left over from the close
    // button's hover.
    move({800 - 110, 20});
    in_area(controls);
    in_area(controls);
    drawn = colours_drawn(runner);
    EXPECT_FALSE(drawn.contains(gui::to_im(gui::Color::rgb(0xC4, 0x2B, 0x1C))));
    EXPECT_FALSE(drawn.contains(gui::to_im(gui::Color::white())));
    EXPECT_TRUE(drawn.contains(gui::to_im(app->palette.hover_tint)));
}

// ---- Starter screen

TEST(Starter, ColumnLogoAndChoicesFollowTheWindowsSize) {
    // Below 760 the column is 30% of the window, rounded: 759 x 0.3 = 227.7 gives 228. From 760 on
    // it is fixed at 280, so it jumps by 52 at that width.
    EXPECT_EQ(ui_chrome::largura_da_coluna(700), 210);
    EXPECT_EQ(ui_chrome::largura_da_coluna(759), 228);
    EXPECT_EQ(ui_chrome::largura_da_coluna(760), 280);
    EXPECT_EQ(ui_chrome::largura_da_coluna(2000), 280);
    // The height follows the given size between two limits: 400 gives 72, which is 18%, while 100
    // would give 18 and is raised to 48, and 1000 would give 180 and is cut to 84.
    EXPECT_EQ(ui_chrome::altura_do_logo(100), 48);
    EXPECT_EQ(ui_chrome::altura_do_logo(1000), 84);
    EXPECT_FLOAT_EQ(ui_chrome::altura_do_logo(400), 72);
    EXPECT_EQ(ui_chrome::folga_do_logo(100), 8);
    EXPECT_EQ(ui_chrome::folga_do_logo(1000), 30);
    // The choices take the area less 48, up to 408, a limit reached at exactly 456.
    EXPECT_FLOAT_EQ(ui_chrome::largura_das_escolhas(400), 352);
    EXPECT_FLOAT_EQ(ui_chrome::largura_das_escolhas(456), 408);
    EXPECT_FLOAT_EQ(ui_chrome::largura_das_escolhas(900), 408);
    // Text wider than the drawn layout assumed keeps clear of the buttons, within the area.
    EXPECT_FLOAT_EQ(ui_chrome::largura_das_escolhas(900, 300), 426);
    // 300 of text would ask for 426, but an area of 400 leaves 352, and the area's limit comes
    // first.
    EXPECT_FLOAT_EQ(ui_chrome::largura_das_escolhas(400, 300), 352);
}

TEST_F(ChromeTest, EveryChoiceLabelFitsItsButtonWithinTheChoicesAtEveryWidth) {
    ready();
    in_area([&](gui::Ui& ui) {
        const std::string_view rotulos[] = {"Criar", "Abrir", "Experimentar"};
        // One width serves all three buttons, so it has to hold the widest label with padding on
        // both sides and never fall below 110.
        const float botao = ui_chrome::largura_do_botao(ui, rotulos);
        EXPECT_GE(botao, 110);
        for (std::string_view rotulo : rotulos) {
            const gui::GalleyRef texto = gui::layout_widget_text(
                ui, gui::WidgetText(std::string(rotulo)), gui::TextStyle::Button);
            EXPECT_LE(gui::text_size(*texto).x + 2 * ui.spacing().button_padding.x, botao)
                << rotulo;
        }
        // The widths include both sides of the column's jump: at 759 the area is 759 - 228 = 531,
        // at 760 it is only 480. The narrowest, 420, has a column of 126 and an area of 294, which
        // leaves 246 for the choices.
        for (const float janela : {420.0f, 600.0f, 759.0f, 760.0f, 1024.0f, 1920.0f}) {
            const float area = janela - ui_chrome::largura_da_coluna(janela);
            EXPECT_LE(botao, ui_chrome::largura_das_escolhas(area, 0, botao)) << janela;
        }
    });
}

// At 800 x 600: the column is 280 wide, the logo 84 high at 62.4, the choices 408 wide from
// x 336, the first row at y 248.4.
constexpr float kLinhaDaEscolha = 248.4f;
Vec2 botao_da_escolha(int k) {
    // The choices end at 336 + 408 = 744, and 55 is half of a 110-wide button, so x is 689. Rows
    // are 56 apart, which puts the three points at y 278.4, 334.4 and 390.4. These numbers hold
    // for an 800 x 600 window and must change with the layout.
    return {336 + 408 - 55, kLinhaDaEscolha + 56 * float(k) + 30};
}

TEST_F(ChromeTest, TheStartersChoicesQueueTheirActions) {
    ready();
    body();
    // One click per frame, so the order of the queue is the order of the rows from the top.
    click(botao_da_escolha(0));
    body();
    click(botao_da_escolha(1));
    body();
    click(botao_da_escolha(2));
    body();
    ASSERT_EQ(app->actions.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<app::acoes::NewVault>(app->actions[0]));
    EXPECT_TRUE(std::holds_alternative<app::acoes::OpenFolderAsVault>(app->actions[1]));
    EXPECT_TRUE(std::holds_alternative<app::acoes::CreateSampleVault>(app->actions[2]));
}

// The one row of the list: below the heading, inside the column's 14-point margin.
constexpr Vec2 kLinha{60, 108};
// The column's 280 less the margin of 14 is the row's right edge, and the button's centre lies 12
// inside it, at x 254. It shares the row's height, so a click there could also hit the row.
constexpr Vec2 kMenuDaLinha{280 - 14 - 12, 108};

TEST_F(ChromeTest, ARecentVaultOpensOnAClickButNotFromItsMenuButton) {
    ready();
    const fs::path pasta = dir / "Notas";
    fs::create_directories(pasta);
    app->config.vaults = {pasta.string()};
    body();
    click(kMenuDaLinha);
    body();
    EXPECT_TRUE(app->actions.empty());
    // The popup's id contains the vault's full path, so each vault in the list has a popup of its
    // own.
    EXPECT_TRUE(gui::is_popup_open(context, gui::Id::make("vault-menu-popup", pasta.string())));
    click(kMenuDaLinha);  // closes it again
    body();
    click(kLinha);
    body();
    ASSERT_EQ(app->actions.size(), 1u);
    EXPECT_EQ(std::get<app::acoes::OpenVault>(app->actions[0]).folder, pasta);
}

TEST_F(ChromeTest, ARefusedRecentPathGivesItsToastAndStaysListed) {
    ready();
    // The name ends in a zero-width space, which nobody could see in the list.
    const std::string invisivel = (dir / "cofre\u200B").string();
    app->config.vaults = {invisivel};
    body();
    click(kLinha);
    body();
    EXPECT_TRUE(app->actions.empty());
    ASSERT_EQ(app->toasts.size(), 1u);
    // The toast's end is set on the app's own clock, 4 after the moment of the refusal.
    EXPECT_EQ(app->toasts[0].expira, app->clock + 4);
    EXPECT_EQ(app->config.vaults, std::vector<std::string>{invisivel});
}

TEST_F(ChromeTest, RemoveFromTheListThroughTheContextMenuAndThePopup) {
    ready();
    // Neither path needs to exist, because removing touches the list and the saved settings, not
    // the disk.
    app->config.vaults = {"/primeiro", "/segundo"};
    body();
    click(kLinha, gui::PointerButton::Secondary);
    body();
    // A second frame after the right click, so that the menu is on screen before its line is
    // clicked.
    body();
    click(kLinha + Vec2{30, 14});  // the menu's one line, just below the pointer
    body();
    EXPECT_EQ(app->config.vaults, std::vector<std::string>{"/segundo"});
    const std::string salvo = read_file(dir / "Vellumark/config.json");
    // Finding the vault that stays shows that the file was really read. Only then does the missing
    // /primeiro below mean something.
    EXPECT_NE(salvo.find("/segundo"), std::string::npos) << "saved at once";
    EXPECT_EQ(salvo.find("/primeiro"), std::string::npos);
    EXPECT_TRUE(app->actions.empty());

    body();
    // /segundo has moved up into the first row, so the same points now hit its row and its button.
    click(kMenuDaLinha);
    body();
    body();
    click(kMenuDaLinha + Vec2{20, 28});  // the popup's line below the button
    body();
    EXPECT_TRUE(app->config.vaults.empty());
    EXPECT_TRUE(app->actions.empty());
}

// ---- Launcher

app::App& with_launcher(app::App& a, const std::string& texto) {
    // The text is looked up on the real disk, so a test that wants a form ready to confirm creates
    // the folder first. An earlier launcher in the app is replaced, state and all.
    a.lancador = launcher::Lancador::com_caminho(texto, launcher::DiscoReal(), false);
    return a;
}

TEST(FiltraEnter, EnterEventsLeaveTheInputAndOnlyAFreshPressCounts) {
    using G = launcher::GuardaEnter;
    using gui::event::Key;
    // antes and depois are the guard's state before and after one frame's worth of keys.
    struct Caso {
        G antes;
        std::vector<Key> teclas;
        bool fresca;
        G depois;
    };
    const Key press{gui::Key::Enter, true, false, {}};
    const Key repeat{gui::Key::Enter, true, true, {}};
    const Key solta{gui::Key::Enter, false, false, {}};
    // While the guard waits for the release, presses and repeats do not count and leave it
    // waiting. A release followed by a press within the same frame does count, so order inside the
    // frame matters. Repeats never count, and a frame without Enter leaves the state alone.
    const std::vector<Caso> casos = {
        {G::Inicial, {solta}, false, G::Pronto},
        {G::Inicial, {press}, true, G::Pronto},
        {G::Pronto, {press, solta}, true, G::Pronto},
        {G::Pronto, {repeat, repeat}, false, G::Pronto},
        {G::EsperandoSoltar, {press}, false, G::EsperandoSoltar},
        {G::EsperandoSoltar, {repeat}, false, G::EsperandoSoltar},
        {G::EsperandoSoltar, {solta, press}, true, G::Pronto},
        {G::Inicial, {}, false, G::Inicial},
    };
    for (const Caso& caso : casos) {
        // The text goes before the Enter events and the A key after them. Both must survive, which
        // is why 2 events are expected to remain whatever the case holds.
        std::vector<gui::Event> eventos{gui::event::Text{"a"}};
        for (const Key& k : caso.teclas) eventos.emplace_back(k);
        eventos.emplace_back(Key{gui::Key::A, true, false, {}});
        gui::Events events(std::move(eventos));
        // A copy, because filtra_enter changes the guard it is given.
        G guarda = caso.antes;
        EXPECT_EQ(ui_launcher::filtra_enter(guarda, events), caso.fresca);
        EXPECT_EQ(guarda, caso.depois);
        int restantes = 0;
        events.for_each([&](gui::EventRef, const gui::Event& e) {
            ++restantes;
            if (const auto* k = std::get_if<Key>(&e)) {
                EXPECT_NE(k->key, gui::Key::Enter);
            }
        });
        EXPECT_EQ(restantes, 2);
    }
}

TEST_F(ChromeTest, EnterConfirmsAReadyLauncherOnceAndNeverReachesTheField) {
    const fs::path pasta = dir / "Cofre";
    fs::create_directories(pasta);
    with_launcher(ready(), pasta.string());
    body();
    // A form that is ready from the start puts the focus on its open button. The focused button
    // and the form's own handling could both answer Enter, so the count of 1 below also rules out
    // a double confirmation.
    EXPECT_EQ(context.focused(), std::optional(gui::Id::make("launcher-abrir")));
    key(gui::Key::Enter, true);
    body();
    // The last argument marks a key held down. Repeats in later frames must not confirm again.
    key(gui::Key::Enter, true, true);
    body();
    key(gui::Key::Enter, true, true);
    key(gui::Key::Enter, false);
    body();
    EXPECT_EQ(count_actions<app::acoes::ConfirmLauncher>(), 1);
    EXPECT_EQ(app->lancador->texto, pasta.string());
}

TEST_F(ChromeTest, TheFieldKeepsTheFocusThroughEnterWhichNeverReachesIt) {
    with_launcher(ready(), "");
    body();
    const gui::Id campo = gui::Id::make("launcher-caminho");
    // With no text there is nothing to confirm yet, so the focus starts in the field.
    ASSERT_EQ(context.focused(), std::optional(campo));
    shell.push(gui::event::Text{"/x"});
    body();
    EXPECT_EQ(app->lancador->texto, "/x");
    key(gui::Key::Enter, true);
    key(gui::Key::Enter, false);
    // Enter has to be taken out of the input before the field is drawn. Otherwise the field would
    // drop the focus.
    body();
    EXPECT_EQ(context.focused(), std::optional(campo)) << "a one-line field gives up on Enter";
    EXPECT_EQ(app->lancador->texto, "/x");
    EXPECT_EQ(count_actions<app::acoes::ConfirmLauncher>(), 0);
}

TEST_F(ChromeTest, TheEnterThatClosedThePickerDoesNotConfirmTheNextDoes) {
    const fs::path pasta = dir / "Cofre";
    fs::create_directories(pasta);
    with_launcher(ready(), "");
    // Coming back from the picker sets the guard to wait for a release, since the Enter that chose
    // the folder may still be down.
    ASSERT_TRUE(app->lancador->depois_do_seletor(pasta, launcher::DiscoReal()));
    key(gui::Key::Enter, true);
    body();
    EXPECT_EQ(count_actions<app::acoes::ConfirmLauncher>(), 0);
    // The release makes the guard ready again and confirms nothing by itself. The next press is
    // the one that counts.
    key(gui::Key::Enter, false);
    body();
    key(gui::Key::Enter, true);
    body();
    EXPECT_EQ(count_actions<app::acoes::ConfirmLauncher>(), 1);
}

TEST_F(ChromeTest, EscapeWinsOverEnterAndABlankTextCannotBeConfirmed) {
    const fs::path pasta = dir / "Cofre";
    fs::create_directories(pasta);
    with_launcher(ready(), pasta.string());
    body();
    // Both keys arrive in one frame with Enter first, so Escape must win by rule and not by order.
    key(gui::Key::Enter, true);
    key(gui::Key::Escape, true);
    body();
    ASSERT_EQ(app->actions.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<app::acoes::TryCloseWindow>(app->actions[0]));

    // body() leaves its actions queued, so the close request from above has to be removed by hand.
    app->actions.clear();
    with_launcher(*app, "   ");
    body();
    EXPECT_NE(context.focused(), std::optional(gui::Id::make("launcher-abrir")));
    // Click and Enter are both tried in the same frame. Neither may confirm a text made of spaces.
    click({800 - 85, 600 - 32});  // "Abrir cofre"
    key(gui::Key::Enter, true);
    body();
    EXPECT_TRUE(app->actions.empty());
}

TEST_F(ChromeTest, TheLaunchersButtonsQueueThePickerAndTheClose) {
    with_launcher(ready(), "");
    body();
    // body() queues the actions without carrying them out, so the form is still there for the next
    // two clicks. Cancelling and closing the window must ask for the same thing.
    click({800 - 70, 96});  // "Pasta"
    body();
    click({800 - 210, 600 - 32});  // "Cancelar"
    body();
    click({800 - 22, 20});  // the close button
    body();
    ASSERT_EQ(app->actions.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<app::acoes::PickLauncherFolder>(app->actions[0]));
    EXPECT_TRUE(std::holds_alternative<app::acoes::TryCloseWindow>(app->actions[1]));
    EXPECT_TRUE(std::holds_alternative<app::acoes::TryCloseWindow>(app->actions[2]));
}

TEST_F(ChromeTest, AConfirmedLauncherOpensTheVaultAndTheWindowBecomesAVaultWindow) {
    const fs::path pasta = dir / "Cofre";
    fs::create_directories(pasta);
    dir.write("Cofre/Nota.md", "# Nota\n");
    with_launcher(ready(), pasta.string());
    app->actions.push_back(app::acoes::ConfirmLauncher{});
    // The full frame() is needed here, because it carries out the queued action.
    frame();
    ASSERT_TRUE(app->vault);
    EXPECT_FALSE(app->lancador);
    // Keeps the three commands that shape the window, in the order they were sent, and passes over
    // any others. The order is checked too: resizable first, then the smallest size, then the size
    // itself.
    std::vector<gui::WindowCommand> janela;
    for (const gui::WindowCommand& c : shell.commands()) {
        if (std::holds_alternative<gui::command::SetResizable>(c) ||
            std::holds_alternative<gui::command::SetMinInnerSize>(c) ||
            std::holds_alternative<gui::command::SetInnerSize>(c)) {
            janela.push_back(c);
        }
    }
    ASSERT_EQ(janela.size(), 3u);
    EXPECT_TRUE(std::get<gui::command::SetResizable>(janela[0]).resizable);
    EXPECT_EQ(std::get<gui::command::SetMinInnerSize>(janela[1]).size, (Vec2{640, 400}));
    EXPECT_EQ(std::get<gui::command::SetInnerSize>(janela[2]).size, (Vec2{1024, 800}));
}

TEST_F(ChromeTest, AFolderGoneBeforeTheConfirmationKeepsTheFormWithItsState) {
    const fs::path pasta = dir / "Cofre";
    fs::create_directories(pasta);
    with_launcher(ready(), pasta.string());
    // The form was built while the folder existed and still takes it as good, so the confirmation
    // has to look at the disk again.
    fs::remove(pasta);
    app->actions.push_back(app::acoes::ConfirmLauncher{});
    frame();
    EXPECT_FALSE(app->vault);
    ASSERT_TRUE(app->lancador);
    EXPECT_EQ(app->lancador->estado.mensagem(), "A pasta não foi encontrada. Confira o caminho.");
    // No new size was sent, so the window keeps the launcher's form.
    EXPECT_EQ(count_commands<gui::command::SetInnerSize>(), 0);
}

// Stands in for the system's folder dialog. start() notes the title and reports success, and
// poll() has its answer at once, so a single frame is enough. An answer left at its default acts
// as a cancelled choice.
class FakeChooser final : public platform::Chooser {
public:
    std::expected<void, std::string> start(const platform::ChooserRequest& request) override {
        titles.push_back(request.title);
        return {};
    }
    std::optional<platform::ChooserAnswer> poll() override { return answer; }
    platform::ChooserAnswer wait() override { return answer; }
    std::vector<std::string> titles;
    platform::ChooserAnswer answer;
};

TEST_F(ChromeTest, ThePickedFolderFillsTheLauncherAndACancelChangesNothing) {
    const fs::path pasta = dir / "Cofre";
    fs::create_directories(pasta);
    with_launcher(ready(), "/digitado");
    auto fake = std::make_unique<FakeChooser>();
    // Taken before the pointer is moved into the app, which owns the chooser from then on. The
    // reference is good as long as app->seletor keeps this object.
    FakeChooser& chooser = *fake;
    app->seletor = std::move(fake);
    app->actions.push_back(app::acoes::PickLauncherFolder{});
    frame();
    // This first round runs with the default answer, so the dialog was opened but the typed text
    // must stay.
    EXPECT_EQ(chooser.titles, std::vector<std::string>{"Escolha a pasta do cofre"});
    EXPECT_EQ(app->lancador->texto, "/digitado");

    chooser.answer = pasta;
    app->actions.push_back(app::acoes::PickLauncherFolder{});
    frame();
    EXPECT_EQ(app->lancador->texto, pasta.string());
    // The same state that makes the launcher ignore an Enter still held from the dialog.
    EXPECT_EQ(app->lancador->enter, launcher::GuardaEnter::EsperandoSoltar);
    EXPECT_TRUE(app->lancador->estado.abrivel());
}

TEST_F(ChromeTest, TheStartersVaultActionsOpenAVault) {
    const char* antes = std::getenv("USERPROFILE");
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::optional<std::string> guardado =
        antes ? std::optional<std::string>(antes) : std::nullopt;
    // Points the user's folder at the test's own directory, so that the sample vault is written
    // there and not in the real documents.
    setenv("USERPROFILE", dir.path().c_str(), 1);
    ready();
    app->actions.push_back(app::acoes::CreateSampleVault{});
    frame();
    // Put back before the ASSERT below. A failed ASSERT leaves the test at once, and the changed
    // variable would then reach the tests that follow.
    if (guardado) {
        setenv("USERPROFILE", guardado->c_str(), 1);
    } else {
        unsetenv("USERPROFILE");
    }
    ASSERT_TRUE(app->vault);
    EXPECT_TRUE(fs::exists(dir / "Documents/Vellumark Exemplo/Inicio.md"));
    EXPECT_EQ(app->current_file(), std::optional<std::string>("Inicio.md"));
    EXPECT_TRUE(app->session->tree->expanded.contains("Projetos"));

    const fs::path outro = dir / "Outro";
    fs::create_directories(outro);
    // Opened from a window that already has a vault. The folder must move to the front of the
    // recent list.
    app->actions.push_back(app::acoes::OpenVault{outro});
    frame();
    ASSERT_TRUE(app->vault);
    EXPECT_EQ(app->config.vaults.front(), outro.string());
}

// ---- Drops

class DropTest : public ChromeTest {
protected:
    void SetUp() override {
        ready();
        // The path is never run, because the launch function below is replaced by one that only
        // records.
        app->executavel = "/opt/vellumark/vellumark";
        app->iniciar_processo = [this](const fs::path& programa,
                                       const std::vector<std::string>& args) -> platform::Status {
            // Starts the entry with the program and then appends its arguments, so one comparison
            // covers the whole command line.
            started.push_back({programa.string()});
            started.back().insert(started.back().end(), args.begin(), args.end());
            return {};
        };
        fs::create_directories(dir / "A");
        fs::create_directories(dir / "B");
        dir.write("a.md", "a");
        dir.write("b.md", "b");
    }
    // Queues every name before running one frame, so the paths arrive together as a single drop.
    // Names are relative to the test's directory.
    void drop(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            shell.push(gui::event::DroppedFile{(dir / name).string()});
        }
        frame();
    }
    // One entry for each window that would have opened: the program first, then its arguments.
    std::vector<std::vector<std::string>> started;
};

TEST_F(DropTest, OneFolderAndTwoFilesOpenTheFolderWithAWarning) {
    // The folder stands between the files, so it must be found wherever it comes in the drop.
    drop({"a.md", "A", "b.md"});
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (std::vector<std::string>{"/opt/vellumark/vellumark", "--abrir-cofre",
                                                    (dir / "A").string()}));
    EXPECT_TRUE(has_toast("Os arquivos soltos foram ignorados; a pasta foi aberta como cofre."));
}

TEST_F(DropTest, RefusedDropsGiveTheirToasts) {
    drop({"A", "B"});
    EXPECT_TRUE(has_toast("Solte uma pasta por vez."));
    drop({"a.md", "b.md"});
    EXPECT_TRUE(has_toast("Solte uma pasta para abrir como cofre."));
    EXPECT_TRUE(started.empty());
}

TEST_F(DropTest, AtMostFiveWindowsWithinTenSeconds) {
    for (int i = 0; i < 5; ++i) {
        // The five drops fall at 1, 2, 3, 4 and 5 seconds.
        shell.set_time(1 + i);
        drop({"A"});
    }
    EXPECT_EQ(started.size(), 5u);
    // The first drop is 9.5 s old, so all five still count and the sixth is refused.
    shell.set_time(10.5);
    drop({"A"});
    EXPECT_EQ(started.size(), 5u);
    EXPECT_TRUE(
        has_toast("Muitas janelas abertas em pouco tempo. Aguarde alguns segundos e solte "
                  "a pasta de novo."));
    shell.set_time(11);  // the first drop is 10 s old
    // Exactly 10 s is old enough to drop out, leaving four. The refused try at 10.5 does not count
    // either: with it there would still be five, and this drop would be refused too.
    drop({"A"});
    EXPECT_EQ(started.size(), 6u);
}

TEST_F(DropTest, WithoutTheExecutablesPathOrInTheScreenshotModeNothingOpens) {
    app->executavel.reset();
    drop({"A"});
    EXPECT_TRUE(
        has_toast("Não foi possível localizar o executável para abrir a pasta em outra "
                  "janela."));
    // Removes the warning from the first half, so that the empty list below shows that the
    // screenshot mode refuses in silence.
    app->toasts.clear();
    app->executavel = "/opt/vellumark/vellumark";
    app->modo_captura = true;
    drop({"A"});
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(app->toasts.empty());
}

}  // namespace
