// The terminal's page of the settings window: the shell list with the kinds this computer lacks
// marked, the default position, the font size slider, and the shells looked for once.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app.h"
#include "app_fixture.h"
#include "gui/core/context.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/widgets.h"
#include "shells.h"
#include "ui_modals.h"
#include "ui_terminal.h"

namespace {

using gui::Vec2;
using shells::TipoShell;

// The page, the lone rows and the shell combo are all laid out at this width. The measured rows
// must wrap their help text as the page does, or the heights added up in controls() would point at
// the wrong places.
constexpr float kWidth = 500;
const gui::Id kArea = gui::Id::make("teste.terminal");
// Compared whole with the help given for the Windows rules, so any change of wording there has to
// be made here too.
constexpr const char* kShellHelp =
    "Automático usa o primeiro que existir: PowerShell 7, Windows PowerShell ou Prompt de "
    "Comando. Vale no próximo terminal aberto.";
// Only its height matters: controls() measures the position row with it to find where the font row
// begins. A text that wraps to another number of lines would shift the slider's expected place.
constexpr const char* kPositionHelp =
    "Usada em cofres que ainda não guardam a posição do terminal.";

// A whole click as one batch of events, meant for a single frame. The move comes first so that the
// press already finds the pointer at the point.
std::vector<gui::Event> click_events(Vec2 at) {
    return {gui::event::PointerMoved{at},
            gui::event::PointerButton{at, gui::PointerButton::Primary, true},
            gui::event::PointerButton{at, gui::PointerButton::Primary, false}};
}

TEST(ShellList, TheClosedLabelAndTheEntriesMarkTheKindsNotFound) {
    // The three label arrays follow the order of the list's entries, which is also the numeric
    // order of TipoShell: the loop below uses one index for the label and for the kind.
    const std::array<std::string, 4> plain = {"Automático", "PowerShell 7", "Windows PowerShell",
                                              "Prompt de Comando"};
    // "Automático" is a choice and not a kind of shell, so it carries no mark even when nothing
    // was found.
    const std::array<std::string, 4> none_found = {"Automático", "PowerShell 7 (não encontrado)",
                                                   "Windows PowerShell (não encontrado)",
                                                   "Prompt de Comando (não encontrado)"};
    const std::array<std::string, 4> without_7 = {"Automático", "PowerShell 7 (não encontrado)",
                                                  "Windows PowerShell", "Prompt de Comando"};
    struct Case {
        std::string preference;
        std::vector<TipoShell> found;
        std::string closed;
        const std::array<std::string, 4>& labels;
        // Index of the entry marked as chosen; nullopt when the stored text matches none of the
        // four.
        std::optional<std::size_t> selected;
    };
    const std::vector<TipoShell> all = {TipoShell::PowerShell7, TipoShell::WindowsPowerShell,
                                        TipoShell::PromptDeComando};
    // The stored text must match exactly. "CMD" and "cmd " are unknown: the closed label falls
    // back to "Automático" while no entry is selected. A known but missing shell stays selected:
    // "powershell7" without PowerShell 7 closes as plain "PowerShell 7", and its entry 1 is the
    // one with the mark.
    const Case cases[] = {
        {"powershell7",
         {TipoShell::WindowsPowerShell, TipoShell::PromptDeComando},
         "PowerShell 7",
         without_7,
         1},
        {"automatico", {}, "Automático", none_found, 0},
        {"windows_powershell", all, "Windows PowerShell", plain, 2},
        {"cmd", all, "Prompt de Comando", plain, 3},
        {"xyz", all, "Automático", plain, std::nullopt},
        {"", all, "Automático", plain, std::nullopt},
        {"CMD", all, "Automático", plain, std::nullopt},
        {"cmd ", {}, "Automático", none_found, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE('"' + c.preference + '"');
        EXPECT_EQ(ui_terminal::rotulo_do_shell(c.preference), c.closed);
        const auto entries = ui_terminal::entradas_de_shell(c.preference, c.found);
        std::optional<std::size_t> selected;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].rotulo, c.labels[i]);
            // Casting the index to the kind ties the entries' order to the enumerators: a kind
            // added or moved in one of them only would fail here.
            EXPECT_EQ(entries[i].preferencia,
                      shells::texto_da_preferencia(static_cast<TipoShell>(i)));
            if (entries[i].selecionada) {
                EXPECT_FALSE(selected) << "one at most";
                selected = i;
            }
        }
        EXPECT_EQ(selected, c.selected);
    }
}

TEST(ShellList, TheLoginShellStandingInForTheCommandPromptShowsAsItsProgram) {
    using shells::TipoShell;
    const std::vector<TipoShell> found = {TipoShell::PromptDeComando};
    // The third argument is the login shell's program. It replaces the label of the command
    // prompt's kind alone; the two PowerShell kinds keep their names and their marks.
    const auto entries = ui_terminal::entradas_de_shell("cmd", found, "bash");
    EXPECT_EQ(entries[0].rotulo, "Automático");
    EXPECT_EQ(entries[1].rotulo, "PowerShell 7 (não encontrado)");
    EXPECT_EQ(entries[2].rotulo, "Windows PowerShell (não encontrado)");
    EXPECT_EQ(entries[3].rotulo, "bash (shell de login)");
    EXPECT_TRUE(entries[3].selecionada);
    EXPECT_EQ(ui_terminal::rotulo_do_shell("cmd", "bash"), "bash (shell de login)");
    EXPECT_EQ(ui_terminal::rotulo_do_shell("powershell7", "bash"), "PowerShell 7");
    // Where it is missing, the kind keeps the label it has everywhere.
    EXPECT_EQ(ui_terminal::entradas_de_shell("cmd", {}, "bash")[3].rotulo,
              "Prompt de Comando (não encontrado)");
    EXPECT_EQ(ui_terminal::ajuda_do_shell(shells::Regras::para_windows()), kShellHelp);
    // For Linux only the mention of the login shell is required, so the rest of that help may be
    // reworded freely.
    EXPECT_NE(ui_terminal::ajuda_do_shell(shells::Regras::para_linux()).find("shell de login"),
              std::string::npos);
}

// The page drawn alone at the top-left corner, kWidth wide, followed by the periodic work that
// saves the preferences.
class TerminalPage : public AppTest {
protected:
    void SetUp() override { start(); }

    // The events are queued before the frame, so this same frame handles them. periodic() runs
    // after the page is drawn, which lets a choice made in the frame be saved in it too.
    void page_frame(const std::vector<gui::Event>& events = {}) {
        for (const gui::Event& e : events) shell.push(e);
        runner.frame([&](gui::Context& ctx) {
            // The app's clock takes the frame's time, so a test that moves the time with
            // shell.set_time also moves the wait before a slider's value is saved.
            app->clock = ctx.time();
            // At the origin, the page's coordinates are the window's, and the rectangles from
            // controls() serve as pointer positions without conversion.
            gui::show_area(
                ctx, kArea, {.position = {0, 0}, .size = Vec2{kWidth, 590}},
                [&](gui::Ui& ui) { app->settings_page(ui, ui_modals::PAGINA_TERMINAL); });
            app->periodic(ctx);
        });
    }
    void click(Vec2 point) {
        settled([&] { page_frame(); });
        page_frame(click_events(point));
    }
    // The height of a row drawn alone; `control` draws a stand-in of its control.
    float row(std::string_view label, std::string_view help,
              const std::function<void(gui::Ui&)>& control) {
        // Measured under an id derived from the page's, so that the trial row and the real page do
        // not share one area.
        return measured_height(kArea.with("medida"), kWidth, 3000, [&](gui::Ui& ui) {
            ui_modals::setting_row(ui, app->palette, label, help, control);
        });
    }
    // Where the three controls lie on the page.
    struct Controls {
        gui::Rect shell, position, font;
    };
    Controls controls() {
        Controls c;
        // The help differs by platform, so it comes from the rules the app holds; kShellHelp would
        // give the wrong height outside Windows.
        const std::string help = ui_terminal::ajuda_do_shell(app->ambiente_terminal.regras);
        const float first = row("Shell do terminal", help, [&](gui::Ui& area) {
            c.shell = gui::combo_box(area, "medida-shell", "Automático", ui_modals::LARGURA_CAMPO,
                                     [](gui::Ui&) {})
                          .rect;
        });
        const float second = row("Posição padrão", kPositionHelp, [&](gui::Ui& area) {
            std::string v = "direita";
            ui_modals::combo(area, "medida-posicao", v, kPositions);
            c.position = area.min_rect();
        });
        // The last row's height is not needed, as nothing measured lies under it; the call is made
        // for the slider's rectangle.
        row("Tamanho da fonte do terminal", "", [&](gui::Ui& area) {
            float v = 13;
            c.font =
                gui::slider(area, v, 9, 24, {.width = ui_modals::LARGURA_CAMPO, .step = 1}).rect;
        });
        c.position = c.position.translate({0, first});
        c.font = c.font.translate({0, first + second});
        return c;
    }
    // The centre of entry `i` of `count` of the open list `id`.
    Vec2 entry(std::string_view id, int i, int count) {
        // The list has a rectangle only once it has been drawn, which is why the tests run a frame
        // between opening it and choosing. The list is cut into equal slots: entry 1 of 4 has its
        // centre at 3/8 of the height, 30 down in a list 80 high.
        const std::optional<gui::Rect> list = context.area_rect(gui::combo_popup_id(id));
        EXPECT_TRUE(list);
        if (!list) return {};
        return {list->center().x, list->min.y + list->height() * (2 * i + 1) / (2 * count)};
    }

    // Tells only that the file exists, so it shows the first save and no later one. Later saves
    // are seen by comparing settings_salvas with the settings.
    bool saved() const { return std::filesystem::exists(dir / "Vellumark" / "config.json"); }
    config::Settings& settings() { return app->config.settings; }

    static constexpr ui_modals::Opcao kPositions[] = {{"direita", "Direita"},
                                                      {"embaixo", "Embaixo"}};
};

TEST_F(TerminalPage, TheShellListIsTwoHundredPointsAtTheRightAndAChoiceIsSavedAtOnce) {
    // A list set beforehand stands for a search already made. It holds only the command prompt, so
    // the entry chosen first below is one marked as missing.
    app->terminal.shells_encontrados = {{TipoShell::PromptDeComando}};
    const Controls at = controls();
    EXPECT_NEAR(at.shell.width(), ui_modals::LARGURA_CAMPO, 0.01f);
    EXPECT_NEAR(at.shell.max.x, kWidth, 0.01f);

    click(at.shell.center());
    ASSERT_TRUE(gui::is_popup_open(context, gui::combo_popup_id("terminal-shell")));
    EXPECT_EQ(settings().terminal_shell, "automatico") << "opening the list changes nothing";
    // This frame draws the open list for entry() to measure, and gives periodic() a chance to
    // save, which it must not take.
    page_frame();
    EXPECT_FALSE(saved());
    page_frame(click_events(entry("terminal-shell", 1, 4)));
    EXPECT_EQ(settings().terminal_shell, "powershell7") << "a missing shell can be chosen";
    EXPECT_TRUE(saved());
    EXPECT_EQ(app->settings_salvas, settings());

    // Each choice differs from the one before, starting from "powershell7", so every pass has to
    // write a new text.
    for (const auto& [i, text] :
         {std::pair{3, "cmd"}, std::pair{2, "windows_powershell"}, std::pair{0, "automatico"}}) {
        click(at.shell.center());
        page_frame();
        page_frame(click_events(entry("terminal-shell", i, 4)));
        EXPECT_EQ(settings().terminal_shell, text) << i;
    }
    EXPECT_EQ(app->terminal.shells_encontrados, (std::vector{TipoShell::PromptDeComando}))
        << "a given list is not looked for again";
}

TEST_F(TerminalPage, ThePositionListStoresItsTwoTexts) {
    // Neither of the two stored texts, so the first choice replaces a value the list does not
    // offer.
    settings().terminal_posicao = "acima";
    // An empty list that is present still counts as looked for, so drawing the page does not
    // search this computer for shells.
    app->terminal.shells_encontrados.emplace();
    const Controls at = controls();
    for (const auto& [i, text] : {std::pair{1, "embaixo"}, std::pair{0, "direita"}}) {
        click(at.position.center());
        ASSERT_TRUE(gui::is_popup_open(context, gui::combo_popup_id("terminal-posicao")));
        page_frame();
        page_frame(click_events(entry("terminal-posicao", i, 2)));
        EXPECT_EQ(settings().terminal_posicao, text);
        EXPECT_EQ(settings().terminal_shell, "automatico");
    }
}

TEST_F(TerminalPage, TheFontSliderReachesNineToTwentyFourInWholePointsAndSavesAfterTheLastChange) {
    // SetUp has already started the app, so it is started again to read this file. The 30 lies
    // above the slider's 24 on purpose.
    write_config(R"({"terminal_fonte": 30})");
    start();
    app->terminal.shells_encontrados.emplace();
    const Controls at = controls();
    const float y = at.font.center().y;
    page_frame();
    page_frame();
    EXPECT_EQ(settings().terminal_fonte, 30) << "a stored value stays until the user moves it";

    double t = 1;
    shell.set_time(t);
    struct Case {
        const char* name;
        float x;
        float low, high;  // where the value ends
    };
    // The cases share the setting and depend on their order: the press left of the slider must
    // leave the 24 set by the case before it. The middle of 9 to 24 is 16.5, between two steps, so
    // 16 and 17 are both accepted.
    const Case cases[] = {{"the left end", at.font.min.x + 1, 9, 9},
                          {"the right end", at.font.max.x - 1, 24, 24},
                          {"left of the slider", at.font.min.x - 30, 24, 24},
                          {"the middle", at.font.center().x, 16, 17}};
    for (const Case& c : cases) {
        click({c.x, y});
        const float v = settings().terminal_fonte;
        EXPECT_GE(v, c.low) << c.name;
        EXPECT_LE(v, c.high) << c.name;
        EXPECT_EQ(v, std::round(v)) << c.name;
    }
    EXPECT_EQ(app->settings_salvas.terminal_fonte, 30) << "a slider's save waits";
    // Moves the time from 1 to 1.41, past the wait. The frame after it is needed because only
    // periodic() saves.
    shell.set_time(t + 0.41);
    page_frame();
    EXPECT_EQ(app->settings_salvas, settings());
}

TEST_F(TerminalPage, TheShellsAreLookedForTheFirstTimeThePageIsDrawnAndNeverAgain) {
    std::vector<TipoShell> asked;
    // Replaces the search for shells with one that notes each call, so that the number of searches
    // can be checked.
    app->ambiente_terminal.candidatos = [&](TipoShell preferido, const shells::Raizes&) {
        asked.push_back(preferido);
        return std::vector<shells::Shell>{{"/usr/bin/pwsh", TipoShell::PowerShell7},
                                          {"/bin/sh", TipoShell::PromptDeComando}};
    };
    ASSERT_FALSE(app->terminal.shells_encontrados);
    page_frame();
    EXPECT_EQ(asked, std::vector{TipoShell::Automatico});
    EXPECT_EQ(app->terminal.shells_encontrados,
              (std::vector{TipoShell::PowerShell7, TipoShell::PromptDeComando}))
        << "the kinds in trial order";

    // A shell installed or removed since changes nothing while the program runs.
    for (int i = 0; i < 3; ++i) page_frame();
    EXPECT_EQ(app->terminal_shells_encontrados(),
              (std::vector{TipoShell::PowerShell7, TipoShell::PromptDeComando}));
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(TerminalPage, NoShellFoundIsAListToo) {
    // The count is behind a shared pointer because the lambda's own captures are const, and so
    // that copies of the callable go on counting together.
    app->ambiente_terminal.candidatos = [calls = std::make_shared<int>(0)](TipoShell,
                                                                           const shells::Raizes&) {
        EXPECT_EQ(++*calls, 1);
        return std::vector<shells::Shell>{};
    };
    page_frame();
    page_frame();
    // An empty list is not the same as no list. If the empty result were kept as "not looked for
    // yet", every frame would search again.
    EXPECT_EQ(app->terminal.shells_encontrados, std::vector<TipoShell>{});
}

// The list drawn alone, so that what it reports in the frame of a choice can be read.
class ShellCombo : public AppTest {
protected:
    void SetUp() override { start(); }
    // Returns what the list reported in this one frame and notes its rectangle in `box`, so a
    // first frame must run before anything can be clicked.
    bool frame(const std::vector<gui::Event>& events = {}) {
        for (const gui::Event& e : events) shell.push(e);
        bool changed = false;
        runner.frame([&](gui::Context& ctx) {
            gui::show_area(ctx, kArea, {.position = {0, 0}, .size = Vec2{kWidth, 590}},
                           [&](gui::Ui& ui) {
                               changed = ui_terminal::combo_de_shell(ui, preference, found);
                               box = ui.min_rect();
                           });
        });
        return changed;
    }
    Vec2 entry(int i) {
        // value() throws when the list is not open, which ends the test at once instead of
        // clicking at a wrong point.
        const gui::Rect list = context.area_rect(gui::combo_popup_id("terminal-shell")).value();
        return {list.center().x, list.min.y + list.height() * (2 * i + 1) / 8};
    }
    std::string preference = "cmd";
    std::vector<TipoShell> found = {TipoShell::PowerShell7};
    gui::Rect box;
};

TEST_F(ShellCombo, ChoosingTheSelectedEntryChangesNothingAndAnotherReportsTheChangeOnce) {
    frame();
    EXPECT_FALSE(frame(click_events(box.center())));
    EXPECT_FALSE(frame());
    // Entry 3 is "cmd", the one already stored: the click is a choice but not a change.
    EXPECT_FALSE(frame(click_events(entry(3))));
    EXPECT_EQ(preference, "cmd");

    frame(click_events(box.center()));
    frame();
    EXPECT_TRUE(frame(click_events(entry(2))));
    EXPECT_EQ(preference, "windows_powershell");
    EXPECT_FALSE(frame());
    EXPECT_FALSE(gui::is_popup_open(context, gui::combo_popup_id("terminal-shell")));

    // The closed label for an unknown text already reads "Automático", yet choosing that entry
    // must still count as a change, since the stored text is replaced.
    preference = "desconhecido";
    frame(click_events(box.center()));
    frame();
    EXPECT_TRUE(frame(click_events(entry(0))));
    EXPECT_EQ(preference, "automatico") << "no entry was selected";
}

}  // namespace
