// The setting rows (their layout, the switch, the choice list, the text field) and the settings
// window: its size, page list, closing, the pages "Atalhos", "Plugins nativos" and "Sobre".
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app.h"
#include "app_fixture.h"
#include "gui/core/context.h"
#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"
#include "gui/core/style.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/widgets.h"
#include "twemoji.h"
#include "ui_modals.h"

namespace {

using app::Cmd;
using gui::Key;
namespace acoes = app::acoes;
namespace modais = app::modais;

// The areas the tests draw themselves are this wide, so click points on the right-hand controls
// are counted back from it: kWidth - 20 is x = 480.
constexpr float kWidth = 500;
const gui::Id kArea = gui::Id::make("teste.linhas");

// A key press without its release. A modifier would change what the key means, so the tests that
// need one build the event themselves.
gui::Event press(Key key) {
    return gui::event::Key{.key = key, .pressed = true, .repeat = false, .modifiers = {}};
}

// The move comes first so that the pointer is already at `at` when the button goes down. The three
// events are meant for one frame, which then sees a whole click.
std::vector<gui::Event> click_events(gui::Vec2 at) {
    return {gui::event::PointerMoved{at},
            gui::event::PointerButton{at, gui::PointerButton::Primary, true},
            gui::event::PointerButton{at, gui::PointerButton::Primary, false}};
}

// Rows drawn at the top-left corner of an area kWidth wide.
class Rows : public ::testing::Test {
protected:
    // One frame of `events`, or without any the frames until the rows settle, as the user sees
    // them (a row centres on what it measured in the frame before); `used` is then the room the
    // rows took.
    void frame(const std::function<void(gui::Ui&)>& draw, std::vector<gui::Event> events = {}) {
        // The two uses of this method differ here: with events the loop stops after one pass, so a
        // test sees what exactly that frame did to its value.
        const bool settle = events.empty();
        for (const gui::Event& e : events) shell.push(e);
        for (int frame = 0; frame < 4; ++frame) {
            runner.frame([&](gui::Context& ctx) {
                gui::show_area(ctx, kArea, {.position = {0, 0}, .size = gui::Vec2{kWidth, 590}},
                               [&](gui::Ui& ui) {
                                   draw(ui);
                                   used = ui.min_rect();
                               });
            });
            // Settling goes on while a repaint is due now or earlier, for four frames at most. One
            // asked for later than the shell's time does not hold the loop, since the time does
            // not move here.
            const std::optional<double> due = context.repaint_requests()->peek();
            if (!settle || !due || *due > shell.now()) break;
        }
    }
    float interact_height() { return gui::style(context)->spacing.interact_size.y; }

    // The order of these four members matters: the context is built from the textures and the
    // runner from the shell and the context. Members are built in this order and destroyed in
    // reverse, so the runner goes before what it was given.
    gui::RecordingTextures textures;
    gui::FakeShell shell{{800, 600}};
    gui::Context context{textures};
    gui::Runner runner{shell, context};
    theme::Palette palette = theme::palette(true, 0);
    // Overwritten by each frame drawn, so after a settling call it holds the measure of the last
    // one.
    gui::Rect used;
};

TEST_F(Rows, TheControlAreaIsTheRightPartWhateverTheTextsAreAndTheTextsWrapInTheirColumn) {
    const std::string long_text(60, 'x');
    const std::string longer = "palavra " + std::string(40, 'y') + " mais palavras que não cabem";
    struct Case {
        const char* name;
        std::string label, help;
    };
    // The texts vary in length on both sides, because the control's place must not depend on them.
    // The long ones hold unbroken runs of letters as well as spaces, so wrapping at spaces alone
    // would not keep them in their column.
    const Case cases[] = {
        {"short, no help", "Rótulo", ""},
        {"short with help", "Rótulo", "Ajuda curta"},
        {"long label", std::string(12, ' ') + longer + longer, ""},
        {"long help", "Rótulo", longer + longer + longer},
    };
    float short_height = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that a case cannot pass on the rectangle left by the one
        // before it.
        gui::Rect control;
        frame([&](gui::Ui& ui) {
            // The control draws nothing and just notes max_rect, the room the row offers it, so
            // the checks below are about the row's layout and not about a widget's size.
            ui_modals::setting_row(ui, palette, c.label, c.help,
                                   [&](gui::Ui& area) { control = area.max_rect(); });
        });
        EXPECT_EQ(control.max.x, kWidth) << "the control ends at the band's right edge";
        EXPECT_GE(control.min.x, kWidth - ui_modals::LARGURA_CONTROLE);
        EXPECT_LE(used.max.x, kWidth) << "nothing runs past the row";
        // True for the first case alone: the second has a help text and the third, though without
        // one, has another label. The height kept is that of a single-line row.
        if (c.help.empty() && c.label == "Rótulo") short_height = used.height();
    }
    // No help text here, so extra height can come from nothing but the label.
    frame([&](gui::Ui& ui) {
        ui_modals::setting_row(ui, palette, longer + longer, "", [](gui::Ui&) {});
    });
    EXPECT_GT(used.height(), short_height) << "a long label wraps onto more lines";
}

TEST_F(Rows, AnEmptyHelpDrawsNoSecondLineAndSpacesAndASeparatorFollowEveryRow) {
    // Draws `rows` equal rows one below the other and gives the height they took together, the
    // space after the last one included.
    const auto height_of = [&](std::string_view help, int rows) {
        frame([&](gui::Ui& ui) {
            for (int i = 0; i < rows; ++i) {
                ui_modals::setting_row(ui, palette, "Rótulo", help, [](gui::Ui&) {});
            }
        });
        return used.height();
    };
    const float one = height_of("", 1);
    EXPECT_GT(height_of("Ajuda", 1), one);
    // The band, then 6, the separator's 6 and 6: the last row's spaces are there too.
    EXPECT_GE(one, interact_height() + 18);
    // With a band b, one row takes b + 18 and two take 2b + 36. If the space after the last row
    // were not counted, two rows would be taller than twice one.
    EXPECT_NEAR(height_of("", 2), 2 * one, 0.01f) << "the next row starts after the last space";
}

TEST_F(Rows, TheSwitchFlipsOncePerClickAnywhereOnItAndWithSpaceButNotOnTheLabel) {
    // The switch writes straight into this variable through the reference `draw` captures, so its
    // value can be read after any frame.
    bool value = false;
    const auto draw = [&](gui::Ui& ui) { ui_modals::toggle(ui, palette, "Ligar", "", value); };
    // Settles the row before the first click, so that the switch is already at its final height
    // when the pointer comes.
    frame(draw);
    // The row is as high as the taller of a normal control and the switch, and the switch is
    // centred in it, so half of this is the height to click at.
    const float band = std::max(interact_height(), ui_modals::TAMANHO_CHAVE.y);
    const float middle = band / 2;
    // Near the edges of the switch: x = 499 and x = 461 on its middle line, then x = 480 ten above
    // and ten below that line.
    const gui::Vec2 points[] = {{kWidth - 1, middle},
                                {kWidth - 39, middle},
                                {kWidth - 20, middle - 10},
                                {kWidth - 20, middle + 10}};
    bool expected = false;
    for (const gui::Vec2 at : points) {
        frame(draw, click_events(at));
        expected = !expected;
        EXPECT_EQ(value, expected) << at.x << ", " << at.y;
        // The frames after the click must leave the value alone. A switch that acted on both the
        // press and a later frame would be back where it started.
        frame(draw);
        EXPECT_EQ(value, expected) << "once per click";
    }
    frame(draw, click_events({20, middle}));
    EXPECT_EQ(value, expected) << "the label does nothing";
    // Four clicks took the value from false to true, false, true and false again. This fifth one
    // makes it true and gives the switch the focus, without which Space would have no switch to
    // act on; Space then brings it back to false.
    frame(draw, click_events({kWidth - 20, middle}));
    ASSERT_EQ(value, !expected);
    frame(draw, {press(Key::Space)});
    EXPECT_EQ(value, expected) << "Space flips the focused switch";
}

TEST_F(Rows, AValueNoOptionHasStaysUntilAPickAndAPickStoresTheOptionsValue) {
    // Each option is the stored value and then the text shown. The starting value "acima" is
    // neither of the two, and the list must not replace it with the first option on its own.
    const ui_modals::Opcao options[] = {{"direita", "Direita"}, {"embaixo", "Embaixo"}};
    std::string value = "acima";
    gui::Rect control;
    const auto draw = [&](gui::Ui& ui) {
        // Read after the combo is drawn, min_rect is the room the combo really took. Its centre is
        // therefore a point on the button, wherever the row placed it.
        ui_modals::setting_row(ui, palette, "Posição", "", [&](gui::Ui& area) {
            ui_modals::combo(area, "teste-posicao", value, options);
            control = area.min_rect();
        });
    };
    frame(draw);
    EXPECT_NEAR(control.width(), ui_modals::LARGURA_CAMPO, 0.01f);
    frame(draw, click_events(control.center()));
    // Lets the opened list be laid out before its rectangle is asked for below.
    frame(draw);
    EXPECT_EQ(value, "acima") << "opening the list changes nothing";
    // The popup's id comes from the same text that was given to the combo; with another text the
    // lookup would find no open list.
    const gui::Id list = gui::combo_popup_id("teste-posicao");
    ASSERT_TRUE(gui::is_popup_open(context, list));
    // The click goes a quarter of the list's height above its bottom edge. In a list from y = 30
    // to y = 90 that is y = 75, well inside the second of two equal rows.
    const std::optional<gui::Rect> popup = context.area_rect(list);
    ASSERT_TRUE(popup);
    // The second option lies in the lower half of the list.
    frame(draw, click_events({popup->center().x, popup->max.y - popup->height() / 4}));
    EXPECT_EQ(value, "embaixo");
    // Runs the frames after the pick, in which the list must be gone; the value was already stored
    // in the frame of the click.
    frame(draw);
    EXPECT_FALSE(gui::is_popup_open(context, list));
}

TEST_F(Rows, TheTextFieldWritesEveryKeystrokeUnchecked) {
    std::string value;
    gui::Rect control;
    const auto draw = [&](gui::Ui& ui) {
        ui_modals::text_setting(ui, palette, "Pasta", "", value, "Modelos");
        // text_setting does not hand out its control area, so the rectangle is worked out:
        // LARGURA_CAMPO wide against the right edge and as high as a normal control.
        control = {{kWidth - ui_modals::LARGURA_CAMPO, 0}, {kWidth, interact_height()}};
    };
    frame(draw);
    // The click gives the field the focus; the text events below go to whatever has it.
    frame(draw, click_events(control.center()));
    // The leading space and the closing slash would be lost if the field tidied its text while the
    // user types. A half-typed folder such as " a/" has to stay as it is, so that the next key,
    // here a dot, can be added to it.
    frame(draw, {gui::event::Text{" a/"}});
    EXPECT_EQ(value, " a/");
    frame(draw, {gui::event::Text{"."}});
    EXPECT_EQ(value, " a/.");
}

TEST(FeatureSwitch, OnRemovesEveryCopyAndOffLeavesItOnceAtTheEnd) {
    // "graph" stands twice and "desconhecido" names no known feature. Switching on removes both
    // copies of "graph" and keeps the unknown name, so a hand-edited list loses nothing else.
    std::vector<std::string> off{"graph", "desconhecido", "graph", "canvas"};
    ui_modals::alternar_recurso(off, "graph", true);
    EXPECT_EQ(off, (std::vector<std::string>{"desconhecido", "canvas"}));
    // "canvas" is already in the list of what is off, so switching it off again must not add a
    // second copy.
    ui_modals::alternar_recurso(off, "canvas", false);
    EXPECT_EQ(off, (std::vector<std::string>{"desconhecido", "canvas"}));
    // Off, on and off again: the name is added at the end, removed, and added once more, so one
    // copy is left after "canvas".
    ui_modals::alternar_recurso(off, "graph", false);
    ui_modals::alternar_recurso(off, "graph", true);
    ui_modals::alternar_recurso(off, "graph", false);
    EXPECT_EQ(off, (std::vector<std::string>{"desconhecido", "canvas", "graph"}));
}

TEST(SettingsWindowSize, NinetyByEightyFivePercentUpTo900By660) {
    // 90% of 800 is 720 and 85% of 600 is 510. At 1920 x 1080 the shares are 1728 and 918, so both
    // limits apply. At 1000 x 600 the width just reaches 900 while the height stays at 510: each
    // side is limited on its own.
    EXPECT_EQ(ui_modals::tamanho_configuracoes({800, 600}), (gui::Vec2{720, 510}));
    EXPECT_EQ(ui_modals::tamanho_configuracoes({1920, 1080}), (gui::Vec2{900, 660}));
    EXPECT_EQ(ui_modals::tamanho_configuracoes({1000, 600}), (gui::Vec2{900, 510}));
}

TEST(AboutPage, TheEmojiCreditNamesTheEmbeddedPackage) {
    const twemoji::Pacote pacote = twemoji::pacote();
    // Pins the embedded package, so a change of package has to pass through this test. The
    // sentence itself is checked below with a made-up repository name, because credito_emojis
    // takes both texts as arguments.
    EXPECT_EQ(pacote.versao, "16.0.1");
    EXPECT_NE(pacote.repositorio.find('/'), std::string_view::npos);
    EXPECT_EQ(ui_modals::credito_emojis("16.0.1", "dono/nome"),
              "Emojis coloridos: Twemoji 16.0.1 (dono/nome), gráficos sob a licença CC BY 4.0, "
              "convertidos de SVG para PNG, sem outras alterações.");
}

TEST(ShortcutsPage, TheCommandsWithAShortcutInTheTablesOrder) {
    // The positions in this list, counted from 0, are the row numbers the tests below click on:
    // "Paleta de comandos: abrir" is row 2 and "Abrir configurações" is row 25. Moving a command
    // in the table moves those rows too.
    const std::vector<std::pair<std::string_view, std::string_view>> expected{
        {"Criar nova nota", "Ctrl+N"},
        {"Alternador rápido: abrir arquivo", "Ctrl+O"},
        {"Paleta de comandos: abrir", "Ctrl+P"},
        {"Busca: pesquisar em todos os arquivos", "Ctrl+Shift+F"},
        {"Procurar no arquivo atual", "Ctrl+F"},
        {"Procurar próximo no arquivo atual", "F3"},
        {"Procurar anterior no arquivo atual", "Shift+F3"},
        {"Procurar e substituir no arquivo atual", "Ctrl+H"},
        {"Grafo: abrir visão em grafo", "Ctrl+G"},
        {"Alternar entre leitura e edição", "Ctrl+E"},
        {"Nova aba", "Ctrl+T"},
        {"Fechar a aba atual", "Ctrl+W"},
        {"Reabrir aba fechada", "Ctrl+Shift+T"},
        {"Ir para a próxima aba", "Ctrl+Tab"},
        {"Ir para a aba anterior", "Ctrl+Shift+Tab"},
        {"Voltar", "Ctrl+Alt+←"},
        {"Avançar", "Ctrl+Alt+→"},
        {"Renomear arquivo", "F2"},
        {"Adicionar propriedade ao arquivo", "Ctrl+;"},
        {"Editor: negrito", "Ctrl+B"},
        {"Editor: itálico", "Ctrl+I"},
        {"Editor: inserir link", "Ctrl+K"},
        {"Editor: alternar caixa de tarefa", "Ctrl+L"},
        {"Editor: alternar comentário", "Ctrl+/"},
        {"Editor: excluir parágrafo", "Ctrl+D"},
        {"Abrir configurações", "Ctrl+,"},
        {"Abrir ajuda", "F1"},
        {"Fechar a janela", "Ctrl+Shift+W"},
        {"Terminal: mostrar, focar ou esconder", "Ctrl+J"},
    };
    std::vector<std::pair<std::string_view, std::string_view>> listed;
    // Filters the command table itself and draws no page, so what is pinned is the table's order
    // and texts. Commands without a shortcut are skipped.
    for (const app::ComandoInfo& c : app::COMANDOS) {
        if (!c.atalho.empty()) listed.emplace_back(c.rotulo, c.atalho);
    }
    EXPECT_EQ(listed, expected);
}

// The window and its pages through App, in an 800 x 600 window.
class Settings : public AppTest {
protected:
    void SetUp() override { start({.screenshot = dir / "shot.png"}); }
    // Queues the events and runs one whole frame of the app, at whose end the queued actions are
    // carried out. page_frame differs in this: it draws a page and leaves app->actions to be
    // looked at.
    void frame_with(const std::vector<gui::Event>& events) {
        for (const gui::Event& e : events) shell.push(e);
        frame();
    }
    void click(gui::Vec2 at) { frame_with(click_events(at)); }
    // One page drawn alone at the top-left corner, kWidth wide.
    void page_frame(std::size_t page, const std::vector<gui::Event>& events = {}) {
        for (const gui::Event& e : events) shell.push(e);
        runner.frame([&](gui::Context& ctx) {
            // The area is 2000 high so that even row 25 of the shortcuts lies at its unscrolled
            // place and can be clicked.
            gui::show_area(ctx, kArea, {.position = {0, 0}, .size = gui::Vec2{kWidth, 2000}},
                           [&](gui::Ui& ui) { app->settings_page(ui, page); });
        });
    }
    // The distance from one row to the next, for rows with `control`.
    float row_step(const std::function<void(gui::Ui&)>& control) {
        // Measured from a real row instead of being written as a number, so a change of font or
        // spacing does not break the click points. The height holds the space after the row, so
        // row n starts n steps below row 0.
        float step = 0;
        runner.frame([&](gui::Context& ctx) {
            // An id of its own keeps this measuring area apart from the one the pages are drawn
            // in.
            gui::show_area(ctx, kArea.with("medida"),
                           {.position = {0, 0}, .size = gui::Vec2{kWidth, 600}}, [&](gui::Ui& ui) {
                               ui_modals::setting_row(ui, app->palette, "Linha", "", control);
                               step = ui.min_rect().height();
                           });
        });
        return step;
    }
    float band() {
        return std::max(gui::style(context)->spacing.interact_size.y, ui_modals::TAMANHO_CHAVE.y);
    }
    // Gives nothing both when no modal is open and when another kind is, so comparing it with a
    // page number also checks that the settings window is the open modal.
    std::optional<std::size_t> page() const {
        if (!app->modal) return std::nullopt;
        const auto* w = std::get_if<modais::SettingsWindow>(&*app->modal);
        return w ? std::optional(w->page) : std::nullopt;
    }
    // The rectangle comes from a frame already drawn; value() throws when the window has not been
    // drawn yet, so a frame must run after set_modal.
    gui::Rect window() const { return context.area_rect(ui_modals::ID_CONFIGURACOES).value(); }
};

TEST_F(Settings, TheCommandOpensThePageZeroCentredAtItsSize) {
    frame();
    app->run_cmd(context, Cmd::OpenSettings);
    frame();
    EXPECT_EQ(page(), 0u);
    // In 800 x 600 the size is 720 x 510, which leaves (800 - 720) / 2 = 40 at each side and (600
    // - 510) / 2 = 45 above and below.
    EXPECT_EQ(window(), (gui::Rect{{40, 45}, {760, 555}}));
}

TEST_F(Settings, ThePageListChangesThePageAndTheCloseButtonTheEscapeAndTheBackdropClose) {
    const float spacing = gui::style(context)->spacing.item_spacing.y;
    // The page names are 28 high under the title; the last one, "Sobre", from the bottom up.
    float list_top = 0;
    // Draws the title and the space under it once, with the same font as the list, to learn where
    // the first page name starts.
    runner.frame([&](gui::Context& ctx) {
        gui::show_area(ctx, kArea, {.position = {0, 0}}, [&](gui::Ui& ui) {
            gui::label(ui, gui::WidgetText("Configurações").with_font(theme::semi(12)));
            ui.add_space(6);
            list_top = ui.min_rect().height();
        });
    });
    app->set_modal(modais::SettingsWindow{0});
    frame();
    const gui::Rect w = window();
    // The middle of page name i: 12 for the margin, the title, i names with their spacing, then
    // half of 28. Name 0 is thus at list_top + 14 below the margin.
    const auto item = [&](std::size_t i) {
        return gui::Vec2{w.min.x + 12 + 83,
                         w.min.y + 12 + list_top + static_cast<float>(i) * (28 + spacing) + 14};
    };
    // Goes to the far end, to two neighbours, and back to 0. The neighbours 4 and 5 would show an
    // error of one row in the click points or in the list.
    for (const std::size_t i : {9u, 4u, 5u, 0u}) {
        click(item(i));
        EXPECT_EQ(page(), i);
    }
    click({w.min.x + 300, w.min.y + 300});
    EXPECT_EQ(page(), 0u) << "only the list changes the page";

    click({w.max.x - 20, w.min.y + 20});
    EXPECT_FALSE(app->modal) << "the close button";

    // No frame runs between opening and clicking, so the click at (5, 5), which is outside the
    // window, arrives in the opening frame and has to be ignored. Otherwise the click that opens
    // the window could also close it.
    app->set_modal(modais::SettingsWindow{3});
    click({5, 5});
    EXPECT_EQ(page(), 3u) << "the backdrop in the opening frame";
    frame_with(
        {gui::event::Key{.key = Key::Escape, .pressed = true, .modifiers = {.shift = true}}});
    EXPECT_EQ(page(), 3u) << "Escape with a modifier";
    frame_with({press(Key::Escape)});
    EXPECT_FALSE(app->modal) << "Escape";

    app->set_modal(modais::SettingsWindow{3});
    // This frame uses up the opening one, so the same click at (5, 5) now closes the window.
    frame();
    click({5, 5});
    EXPECT_FALSE(app->modal) << "the backdrop";
    // Closing is done directly in each of these ways and leaves no action behind.
    EXPECT_TRUE(app->actions.empty());
}

TEST_F(Settings, APagesScrollOffsetOutlivesTheWindow) {
    // The same button and text as a row of the shortcuts page, so that the measured step matches
    // that page's rows.
    const float step = row_step([](gui::Ui& area) {
        gui::small_button(area, "Executar");
        gui::label(area, gui::WidgetText("Ctrl+N").with_size(12.5f));
    });
    // The page's title and the space below it, measured in the same way, because the rows start
    // under them.
    float heading = 0;
    runner.frame([&](gui::Context& ctx) {
        gui::show_area(ctx, kArea, {.position = {0, 0}}, [&](gui::Ui& ui) {
            gui::label(ui, gui::WidgetText("Atalhos").with_font(theme::semi(19)));
            ui.add_space(14);
            heading = ui.min_rect().height();
        });
    });
    // "Executar" of the third row, "Paleta de comandos: abrir", while the page is not scrolled.
    const auto open_and_click_the_third_row = [&] {
        app->set_modal(modais::SettingsWindow{ui_modals::PAGINA_ATALHOS});
        frame();
        const gui::Rect w = window();
        // The right edge of the rows. With the window 720 wide this is 190 + 28 + 462 = 680 from
        // its left side, so x = 720 on the screen, and the click goes 30 further in.
        const float right = w.min.x + 190 + 28 + (w.width() - 190 - 28 - 28 - 12);
        click(gui::Vec2{right - 30, w.min.y + 40 + heading + 2 * step +
                                        gui::style(context)->spacing.interact_size.y / 2});
        // The click queues the row's command, which runs at the end of the same frame. If it was
        // the palette's row, the command picker has replaced the window by now.
        return app->modal && std::holds_alternative<modais::CommandPicker>(*app->modal);
    };
    // Shows first that the point does hit the button while nothing is scrolled; without this the
    // negative check at the end would prove nothing.
    ASSERT_TRUE(open_and_click_the_third_row());

    app->set_modal(modais::SettingsWindow{ui_modals::PAGINA_ATALHOS});
    double t = 1;
    frame_at(t);
    // The pointer has to be over the page for the wheel to scroll it. The offset asked for is four
    // rows, so the point that was on row 2 comes to lie about row 6.
    frame_with({gui::event::PointerMoved{window().center()}, gui::event::Scroll{{0, -4 * step}}});
    // Sixty frames of 0.05 s, from second 1 to second 4, let the scroll come to rest before the
    // window is closed.
    for (int i = 0; i < 60; ++i) frame_at(t += 0.05);
    frame_with({press(Key::Escape)});
    ASSERT_FALSE(app->modal);
    EXPECT_FALSE(open_and_click_the_third_row()) << "the page opened as it was left, scrolled";
}

TEST_F(Settings, ExecutarQueuesTheRowsCommandButNotForTheSettingsThemselves) {
    const float step = row_step([](gui::Ui& area) {
        gui::small_button(area, "Executar");
        gui::label(area, gui::WidgetText("Ctrl+N").with_size(12.5f));
    });
    // The button is the outermost control of its row: 8 in from the right edge, at half the height
    // of a normal control.
    const auto executar = [&](std::size_t row) {
        return gui::Vec2{kWidth - 8, static_cast<float>(row) * step +
                                         gui::style(context)->spacing.interact_size.y / 2};
    };
    // A frame without events lays the page out before the first click.
    page_frame(ui_modals::PAGINA_ATALHOS);
    page_frame(ui_modals::PAGINA_ATALHOS, click_events(executar(25)));
    EXPECT_TRUE(app->actions.empty()) << "\"Abrir configurações\"";
    page_frame(ui_modals::PAGINA_ATALHOS, click_events(executar(2)));
    ASSERT_EQ(app->actions.size(), 1u);
    const auto* queued = std::get_if<acoes::Command>(&app->actions.front());
    ASSERT_TRUE(queued);
    EXPECT_EQ(queued->cmd, Cmd::CommandPalette);

    // The command from the click above is still in the queue, since page_frame does not run it.
    // The whole frame below draws the window and then carries the command out.
    app->set_modal(modais::SettingsWindow{ui_modals::PAGINA_ATALHOS});
    frame();
    EXPECT_TRUE(app->modal && std::holds_alternative<modais::CommandPicker>(*app->modal))
        << "the queued command ran at the end of the frame and its modal replaced the window";
}

TEST_F(Settings, TheFeatureSwitchesEditPluginsOffAndASwitchedOffFeatureRefuses) {
    const float step =
        row_step([](gui::Ui& area) { area.allocate_space(ui_modals::TAMANHO_CHAVE); });
    // A point on the switch of a row, at the middle of the band. The step is measured with a
    // control as big as the switch, because a taller control gives a taller row.
    const auto knob = [&](std::size_t row) {
        return gui::Vec2{kWidth - 20, static_cast<float>(row) * step + band() / 2};
    };
    // "graph" starts switched off, and the unknown name must survive each edit the page makes.
    app->config.settings.plugins_off = {"graph", "desconhecido"};
    page_frame(ui_modals::PAGINA_PLUGINS);
    // Row 0 starts switched on, so the click turns it off and adds "switcher" at the end of the
    // list.
    page_frame(ui_modals::PAGINA_PLUGINS, click_events(knob(0)));
    EXPECT_EQ(app->config.settings.plugins_off,
              (std::vector<std::string>{"graph", "desconhecido", "switcher"}));
    // Row 1 was off, so its click removes "graph". Row 8 is then clicked three times, off, on and
    // off, and ends as a single "random" at the end.
    page_frame(ui_modals::PAGINA_PLUGINS, click_events(knob(1)));
    page_frame(ui_modals::PAGINA_PLUGINS, click_events(knob(8)));
    page_frame(ui_modals::PAGINA_PLUGINS, click_events(knob(8)));
    page_frame(ui_modals::PAGINA_PLUGINS, click_events(knob(8)));
    EXPECT_EQ(app->config.settings.plugins_off,
              (std::vector<std::string>{"desconhecido", "switcher", "random"}));

    put("a.md", "# A");
    // With a vault open, the refusal below can come from nothing but "switcher" being in the list.
    // The command then opens no picker and says why in a toast.
    app->vault = vault::Vault::open(vault_dir()).value();
    app->run_cmd(context, Cmd::QuickSwitcher);
    EXPECT_FALSE(app->modal);
    EXPECT_TRUE(has_toast("Esse recurso está desligado em Configurações → Plugins nativos."));
}

}  // namespace
