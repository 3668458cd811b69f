// The application core without a display: App built on a fake shell (whose clock is the
// application's), its start-up, the frame's appearance step, the splash, the window kinds
// chosen by the entry, the scenario names and the capture root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app.h"
#include "app_fixture.h"
#include "gui/core/context.h"
#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"
#include "gui/core/style.h"
#include "launcher.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using app::App;
using app::Partida;
using app::TipoJanela;
using launch::Janela;

TEST_F(AppTest, TheScreenshotModeReadsNoPreferencesAndWritesTheSampleIntoTheCaptureRoot) {
    // Both values are the opposite of the defaults, so reading the file by mistake would show in
    // the checks below.
    write_config(R"({"dark": false, "default_reading": true})");
    App& shot = start({.screenshot = dir / "shot.png"});
    EXPECT_TRUE(shot.config.settings.dark) << "the defaults, not the file";
    EXPECT_FALSE(shot.tabs.at(0).reading);
    EXPECT_TRUE(shot.toasts.empty());
    const fs::path sample = app::raiz_da_captura() / "cofre-de-exemplo";
    // The capture root lies in the test's own temporary folder, so nothing is left in the
    // system's.
    EXPECT_EQ(app::raiz_da_captura().parent_path(), dir / "tmp");
    EXPECT_TRUE(fs::is_regular_file(sample / "Projetos/Plano.md"));
    // The mask keeps the nine permission bits; they must give everything to the owner and nothing
    // to the group or others.
    EXPECT_EQ(fs::status(app::raiz_da_captura()).permissions() & fs::perms::all,
              fs::perms::owner_all);
}

TEST_F(AppTest, AVaultGivenToTheScreenshotTakesThePlaceOfTheSample) {
    fs::create_directories(dir / "meu-cofre");
    const App& shot = start({.vault = dir / "meu-cofre", .screenshot = dir / "shot.png"});
    // The root is still prepared, since other fixtures go there; the sample vault is what is left
    // out.
    EXPECT_EQ(shot.captura.raiz, app::raiz_da_captura()) << "the fixtures' folder all the same";
    EXPECT_TRUE(fs::is_directory(app::raiz_da_captura()));
    EXPECT_FALSE(fs::exists(app::raiz_da_captura() / "cofre-de-exemplo"));
}

TEST_F(AppTest, ThePreferencesAreReadOutsideTheScreenshotMode) {
    write_config(R"({"dark": false, "default_reading": true})");
    const App& normal = start();
    EXPECT_FALSE(normal.config.settings.dark);
    // The copy last saved starts equal to the settings, so loading them does not count as a change
    // to be written.
    EXPECT_EQ(normal.settings_salvas, normal.config.settings);
    ASSERT_EQ(normal.tabs.size(), 1u);
    EXPECT_TRUE(normal.tabs[0].reading);
    EXPECT_EQ(normal.tabs[0].id, 2u);
    EXPECT_TRUE(std::holds_alternative<app::NewTabPage>(normal.tabs[0].view));
    // Outside the screenshot mode the capture root is not even created.
    EXPECT_FALSE(fs::exists(app::raiz_da_captura()));
}

// Each change is followed by one frame, as the settings take effect in the frame's appearance step
// and not when they are assigned.
TEST_F(AppTest, AppearanceIsAppliedWhenDarkHueOrZoomChange) {
    App& a = start({.screenshot = dir / "shot.png"});  // no splash
    frame();
    EXPECT_TRUE(a.palette.dark);
    const auto first_style = gui::style(context);

    a.config.settings.font_size = 20;
    frame();
    EXPECT_EQ(gui::style(context), first_style) << "the font size alone rebuilds nothing";

    a.config.settings.dark = false;
    frame();
    EXPECT_FALSE(a.palette.dark);
    // The expected colour is computed from the same hue, so the theme is the one thing that
    // differs.
    EXPECT_EQ(a.palette.bg, theme::palette(false, a.config.settings.accent_hue).bg);
    EXPECT_NE(gui::style(context), first_style);

    // The zoom is held between 0.6 and 2.0 when applied: 3.0 gives 2.0 and, below, 0.5 gives 0.6.
    a.config.settings.zoom = 3.0f;
    frame();
    EXPECT_FLOAT_EQ(context.zoom(), 2.0f);
    a.config.settings.zoom = 0.5f;
    frame();
    EXPECT_FLOAT_EQ(context.zoom(), 0.6f);
}

TEST_F(AppTest, TheUsersColoursReachThePaletteAndSurviveAThemeChange) {
    App& a = start({.screenshot = dir / "shot.png"});
    // The keys name the theme as well: "escuro" colours count while the dark theme is on, which is
    // the default here.
    a.config.settings.cores_titulos = {{"escuro.h1", "#123456"}};
    a.config.settings.realce_ajustes = {{"padrao.escuro", {{"link", "#abcdef"}}}};
    frame();
    // A six-digit colour has no alpha and is read as opaque, hence the 255.
    const realce::Color h1{0x12, 0x34, 0x56, 255};
    const realce::Color link{0xab, 0xcd, 0xef, 255};
    EXPECT_EQ(a.palette.titulos.h1, h1);
    EXPECT_EQ(a.palette.realce.link, link);
    // A new hue rebuilds the palette from the theme. The user's colours must be laid over it again
    // each time, or they would last until the first change.
    a.config.settings.accent_hue = 10;
    frame();
    EXPECT_EQ(a.palette.titulos.h1, h1);
    EXPECT_EQ(a.palette.realce.link, link);
}

TEST_F(AppTest, WithoutAVaultAndWithoutInputNoFrameRuns) {
    start({.screenshot = std::nullopt});
    // A running splash asks for frames of its own and would hide what is tested here.
    app->splash.done = true;
    // One frame settles the first appearance; the steps after it have neither input nor a repaint
    // request and must return false.
    frame();
    const auto ui = [this](gui::Context& ctx) { app->frame(ctx); };
    EXPECT_FALSE(runner.step(ui));
    EXPECT_FALSE(runner.step(ui));
}

TEST_F(AppTest, TheSplashFadesOutAndEnds) {
    App& a = start();
    frame_at(0);
    // The splash counts from the first frame's time, not from the building of the application.
    ASSERT_EQ(a.splash.start, 0.0);
    // Full until 0.9 s, then a straight fade over 0.3 s: at 1.05 the rest is 0.15 / 0.3 = 0.5, and
    // at 1.2 nothing is left.
    EXPECT_FLOAT_EQ(a.splash.alpha(0.9), 1.0f);
    EXPECT_FLOAT_EQ(a.splash.alpha(1.05), 0.5f);
    EXPECT_FLOAT_EQ(a.splash.alpha(1.2), 0.0f);
    frame_at(1.0);
    EXPECT_TRUE(context.repaint_requests()->peek()) << "the fade asks for frames";
    frame_at(1.2);
    (void)context.repaint_requests()->take();
    // The request pending after the frame at 1.2 was taken above, so what peek() finds now could
    // come from this frame alone.
    frame_at(1.3);
    EXPECT_FALSE(context.repaint_requests()->peek()) << "gone: nothing asks for frames";
}

TEST_F(AppTest, AKeyEndsTheSplashAndReachesNothingElse) {
    App& a = start();
    frame_at(0);
    // Ctrl+N, a key press that would otherwise be open to the rest of the interface.
    shell.push(gui::event::Key{gui::Key::N, true, false, gui::CTRL_KEY});
    // Well before the fade at 0.9 s, so it is the key and not the time that ends the splash.
    shell.set_time(0.2);
    // Starts as true so that a callback that did not run would fail the test.
    bool seen_after = true;
    runner.frame([&](gui::Context& ctx) {
        a.frame(ctx);
        // Asked in the same frame, after the application has had its turn: the splash must have
        // consumed the key by then.
        seen_after = ctx.input().events.key_pressed(gui::Key::N);
    });
    EXPECT_TRUE(a.splash.done);
    EXPECT_FALSE(seen_after);
}

TEST_F(AppTest, OnlyTheVaultWindowShowsTheSplash) {
    EXPECT_FALSE(start().splash.done);
    EXPECT_TRUE(start({.screenshot = dir / "a.png"}).splash.done);
    // The "splash" view holds the splash for a capture: it stays opaque however late the frame,
    // even at 100 s.
    App& held = start({.screenshot = dir / "a.png", .view = "splash"});
    EXPECT_TRUE(held.splash.fixed);
    EXPECT_FALSE(held.splash.done);
    EXPECT_FLOAT_EQ(held.splash.alpha(100), 1.0f);

    fs::create_directories(dir / "cofre");
    App& launcher = start();
    // start() alone leaves the splash running, as checked above; it is the first window handed
    // over here that ends it, for a launched vault and for a standalone note alike.
    launcher.aplicar_inicio(Janela::cofre(dir / "cofre"), {});
    EXPECT_TRUE(launcher.splash.done);
    App& standalone = start();
    standalone.aplicar_inicio(Janela::editor(dir / "nota.md"), {"um aviso"});
    EXPECT_TRUE(standalone.splash.done);
    ASSERT_EQ(standalone.toasts.size(), 1u);
    // The warnings passed with the first window are shown as toasts.
    EXPECT_EQ(standalone.toasts[0].texto, "um aviso");
    EXPECT_DOUBLE_EQ(standalone.toasts[0].expira, 4.0);
}

TEST_F(AppTest, TheLogoKeepsItsProportionsAndABrokenOneLeavesTheNameAlone) {
    const brand::Brand logo = brand::Brand::load(context);
    ASSERT_TRUE(logo.logo);
    EXPECT_EQ(logo.logo->size, (gui::Vec2{512, 354}));
    // The width for a height of 120: 120 * 512 / 354 = 173.56.
    EXPECT_NEAR(brand::logo_size(*logo.logo, 120), 173.6f, 0.05f);
    EXPECT_EQ(textures.entries().at(logo.logo->texture).options,
              (gui::TextureOptions{.filter = gui::TextureFilter::Linear, .mipmaps = true}));
    // With a height of 0 the proportion would be a division by zero, so the given height is
    // returned as the width.
    EXPECT_FLOAT_EQ(brand::logo_size({gui::TextureId{}, {512, 0}}, 120), 120.0f);

    // Three bytes that are no image: loading gives a brand without a logo instead of failing.
    const std::uint8_t broken[] = {1, 2, 3};
    App& a = start();
    a.brand = brand::Brand::load(context, broken);
    EXPECT_FALSE(a.brand.logo);
    frame_at(0);  // the name alone, drawn without a logo
    EXPECT_FALSE(a.splash.done);
}

// The light theme goes into the settings, the saved copy and the preferences' base together. With
// the three equal there is no difference to write, so a scenario cannot change the user's file.
TEST_F(AppTest, ALightScenarioIsNeverSaved) {
    App& a = start({.view = "light"});
    EXPECT_FALSE(a.config.settings.dark);
    EXPECT_FALSE(a.settings_salvas.dark);
    EXPECT_FALSE(a.prefs.base.settings.dark);
    EXPECT_FALSE(start({.view = "launcher-light"}).config.settings.dark);
    // The "-light" ending is not enough: this name belongs to no scenario, so the default theme
    // stays.
    EXPECT_TRUE(start({.view = "about-light"}).config.settings.dark);
}

TEST_F(AppTest, AppStartsWithoutModalActionsOrTerminal) {
    const App& a = start();
    EXPECT_FALSE(a.modal);
    EXPECT_FALSE(a.modal_aberto);
    EXPECT_TRUE(a.actions.empty());
    EXPECT_FALSE(a.terminal.visivel);
    EXPECT_EQ(a.terminal.posicao, ui_terminal::PosicaoTerminal::Direita);
    EXPECT_FLOAT_EQ(a.terminal.largura, 360);
    EXPECT_FLOAT_EQ(a.terminal.altura, 240);
    EXPECT_FALSE(a.terminal.comando);
    EXPECT_FALSE(a.terminal.painel_salvo);
}

// Other parts name actions, commands, modals and shells by their number.
TEST(Declarations, ActionsCommandsModalsAndShellsKeepTheirNumbers) {
    // A variant's index is the position of its alternative, so one inserted in the middle shifts
    // those after it. The sizes catch additions at the end, and the indexes and enum values below
    // catch a new order.
    EXPECT_EQ(std::variant_size_v<app::Action>, 39u);
    EXPECT_EQ(app::Action(app::acoes::Command{}).index(), 20u);
    EXPECT_EQ(app::Action(app::acoes::CreateSampleVault{}).index(), 27u);
    EXPECT_EQ(app::Action(app::acoes::SendBlock{}).index(), 38u);
    // The count is one more than the last command, CloseWindow, which is 63.
    EXPECT_EQ(app::CMD_COUNT, 64u);
    EXPECT_EQ(int(app::Cmd::NewTab), 4);
    EXPECT_EQ(int(app::Cmd::QuickSwitcher), 10);
    EXPECT_EQ(int(app::Cmd::ToggleSideNote), 30);
    EXPECT_EQ(int(app::Cmd::ToggleTerminal), 52);
    EXPECT_EQ(int(app::Cmd::FormatBold), 53);
    EXPECT_EQ(int(app::Cmd::CloseWindow), 63);
    EXPECT_EQ(std::variant_size_v<app::Modal>, 13u);
    EXPECT_EQ(app::Modal(app::modais::SaveFailed{}).index(), 8u);
    EXPECT_EQ(app::Modal(app::modais::SendToTerminal{}).index(), 12u);
    EXPECT_EQ(int(app::RightPanel::TerminalDock), 5);
    EXPECT_EQ(std::variant_size_v<ui_terminal::AcaoTerminal>, 9u);
    EXPECT_EQ(ui_terminal::AcaoTerminal(ui_terminal::acoes::Posicao{}).index(), 4u);
    EXPECT_EQ(std::variant_size_v<ui_avulso::AcaoAvulso>, 7u);
    EXPECT_EQ(shells::rotulo(shells::TipoShell::Automatico), "Automático");
    EXPECT_EQ(shells::rotulo(shells::TipoShell::PowerShell7), "PowerShell 7");
    EXPECT_EQ(shells::rotulo(shells::TipoShell::WindowsPowerShell), "Windows PowerShell");
    EXPECT_EQ(shells::rotulo(shells::TipoShell::PromptDeComando), "Prompt de Comando");
}

TEST(Declarations, AHeldActionGoesWithItsModal) {
    int destroyed = 0;
    struct Counted {
        int* count;
        // Counts destructions, so a leak would leave 0 and a copy would give more than 1.
        ~Counted() { ++*count; }
    };
    {
        // The modal owns the action through a pointer, and the action must still be readable
        // through it.
        app::Modal modal = app::modais::TerminalRunning{
            std::make_unique<app::Action>(app::acoes::OpenVault{"/cofre"})};
        const auto& held = std::get<app::modais::TerminalRunning>(modal).action;
        ASSERT_TRUE(held);
        EXPECT_EQ(std::get<app::acoes::OpenVault>(*held).folder, fs::path("/cofre"));
        const app::Dono<Counted> owned = app::fazer_dono<Counted>(&destroyed);
        // A Counted built apart and then copied in would already have been destroyed once here.
        EXPECT_EQ(destroyed, 0);
    }
    // The owner left its scope and destroyed its object exactly once.
    EXPECT_EQ(destroyed, 1);
}

TEST(ScenarioLookup, NamesFindTheirGroupInOrder) {
    using app::Cenario;
    using app::Grupo;
    struct Caso {
        const char* nome;
        bool captura, cofre;
        std::optional<Cenario> cenario;
    };
    // The groups drop the "-light" ending and turn it into the flag, while a `Nomeado` name keeps
    // it: "starter-light" stays whole. Text after a colon stays in the name. A bare "menu" or
    // "cores" is not enough where the group's names go on after "menu-" or "cor-".
    const Caso casos[] = {
        {"drop", false, false, Cenario{Grupo::Launcher, "drop", false}},
        {"launcher-rede-light", false, false, Cenario{Grupo::Launcher, "launcher-rede", true}},
        {"menu-formatar", true, false, Cenario{Grupo::Menu, "menu-formatar", false}},
        {"menu", false, false, std::nullopt},
        {"nota-codigo:Inicio.md", true, false,
         Cenario{Grupo::Nota, "nota-codigo:Inicio.md", false}},
        {"cor-menu-light", true, true, Cenario{Grupo::Cores, "cor-menu", true}},
        {"cores", true, false, std::nullopt},
        {"tabs-renomear", true, true, Cenario{Grupo::Favoritos, "tabs-renomear", false}},
        {"settings-integracao-light", false, false,
         Cenario{Grupo::Janelas, "settings-integracao", true}},
        {"editor-avulso", false, false, std::nullopt},
        {"terminal-baixo", true, true, Cenario{Grupo::Terminal, "terminal-baixo", false}},
        {"home", false, false, Cenario{Grupo::Nomeado, "home", false}},
        {"starter-light", false, false, Cenario{Grupo::Nomeado, "starter-light", true}},
        {"about-light", true, true, std::nullopt},
        {"splash", true, false, Cenario{Grupo::Nomeado, "splash", false}},
        {"desconhecido", true, true, std::nullopt},
    };
    for (const Caso& caso : casos) {
        EXPECT_EQ(app::ler_cenario(caso.nome, caso.captura, caso.cofre), caso.cenario) << caso.nome;
    }
}

TEST(WindowKinds, TheKindAndItsSizeFollowTheFirstWindowAndTheView) {
    struct Caso {
        Janela primeira;
        bool vault;
        std::optional<std::string> view;
        TipoJanela tipo;
    };
    const Janela pasta = Janela::cofre("/p");
    const Janela nota = Janela::editor("/n.md");
    // A folder as first window gives the launcher whatever the view, and so does a view that
    // starts with "launcher", even over a note; "launche" is too short. A note gives the
    // standalone editor unless a vault was given as well. "editor-avulso" must match in full, as
    // "editor-a" falls back to the vault window.
    const Caso casos[] = {
        {Janela::padrao(), false, std::nullopt, TipoJanela::Cofre},
        {pasta, false, "editor-avulso", TipoJanela::Launcher},
        {nota, false, std::nullopt, TipoJanela::Avulso},
        {nota, true, std::nullopt, TipoJanela::Cofre},
        {nota, false, "launcher-x", TipoJanela::Launcher},
        {nota, false, "settings", TipoJanela::Avulso},
        {Janela::padrao(), false, "launcher", TipoJanela::Launcher},
        {Janela::padrao(), false, "launcherzzz", TipoJanela::Launcher},
        {Janela::padrao(), false, "editor-avulso", TipoJanela::Avulso},
        {Janela::padrao(), false, "editor-a", TipoJanela::Cofre},
        {Janela::padrao(), false, "settings", TipoJanela::Cofre},
        {Janela::padrao(), false, "launche", TipoJanela::Cofre},
    };
    for (const Caso& caso : casos) {
        EXPECT_EQ(app::escolher_janela(caso.primeira, caso.vault, caso.view), caso.tipo)
            << caso.view.value_or("(none)");
    }

    using launch::Tamanho;
    struct Tamanhos {
        TipoJanela tipo;
        std::optional<Tamanho> pedido;
        gui::Vec2 inicial, minimo;
        bool redimensionavel;
    };
    // A requested size is raised to the minimum on each axis by itself: 100 x 900 becomes 640 x
    // 900, and 500 x 10 becomes 500 x 300. The launcher has one fixed size and ignores the
    // request.
    const Tamanhos tamanhos[] = {
        {TipoJanela::Cofre, std::nullopt, {1024, 800}, {640, 400}, true},
        {TipoJanela::Cofre, Tamanho{1280, 900}, {1280, 900}, {640, 400}, true},
        {TipoJanela::Cofre, Tamanho{100, 900}, {640, 900}, {640, 400}, true},
        {TipoJanela::Avulso, std::nullopt, {760, 560}, {400, 300}, true},
        {TipoJanela::Avulso, Tamanho{500, 10}, {500, 300}, {400, 300}, true},
        {TipoJanela::Launcher, Tamanho{1280, 900}, {520, 320}, {520, 320}, false},
    };
    for (const Tamanhos& t : tamanhos) {
        const gui::WindowOptions options = app::opcoes_da_janela(t.tipo, t.pedido, false);
        EXPECT_EQ(options.size, t.inicial);
        EXPECT_EQ(options.min_size, t.minimo);
        EXPECT_EQ(options.resizable, t.redimensionavel);
        EXPECT_EQ(options.title, "Vellumark");
        EXPECT_EQ(options.application_id, "vellumark");
        EXPECT_FALSE(options.decorated);
        EXPECT_FALSE(options.below_others);
        EXPECT_FALSE(options.icon.empty());
    }
    // The last argument alone decides whether the window stays below the others.
    EXPECT_TRUE(app::opcoes_da_janela(TipoJanela::Cofre, std::nullopt, true).below_others);
}

TEST(FurtherWindows, AScreenshotOpensOneWindowAndWarnsOfTheOthers) {
    launch::Plano plano;
    // The first window belongs to this process, so two of the three are left to be opened by
    // others.
    plano.janelas = {Janela::cofre("/a"), Janela::cofre("/b"), Janela::editor("/c.md")};
    plano.avisos = {"antes"};
    int starts = 0;
    // Counts the calls and reports success without starting a process.
    const platform::ProcessStarter starter = [&](const fs::path&, const std::vector<std::string>&) {
        ++starts;
        return platform::Status{};
    };
    plano.screenshot = "/tmp/x.png";
    // Earlier warnings are kept, in front, and the new one counts the two windows left out.
    EXPECT_EQ(app::abrir_janelas_extras(plano, fs::path("/bin/vellumark"), starter),
              (std::vector<std::string>{
                  "antes",
                  "A captura (--screenshot) não abre janelas extras: 2 caminho(s) ignorado(s)."}));
    EXPECT_EQ(starts, 0);
    EXPECT_FALSE(app::pode_reabrir(plano));

    plano.screenshot.reset();
    // Without the screenshot both windows are started, and "antes" is the one warning left.
    EXPECT_EQ(app::abrir_janelas_extras(plano, fs::path("/bin/vellumark"), starter).size(), 1u);
    EXPECT_EQ(starts, 2);
    // The path of the executable comes as a result that may hold an error. Then nothing can be
    // started, and the reason is added after the earlier warnings.
    const auto sem_executavel =
        app::abrir_janelas_extras(plano, std::unexpected(platform::os_error(ENOENT)), starter);
    EXPECT_EQ(sem_executavel.back(),
              "Não foi possível localizar o executável para abrir as outras janelas: " +
                  platform::os_error(ENOENT).message);
    EXPECT_EQ(starts, 2);

    // An empty plan may reopen the last vault; a screenshot or a vault given on the command line
    // rules it out.
    EXPECT_TRUE(app::pode_reabrir(launch::Plano{}));
    launch::Plano com_vault;
    com_vault.vault = "/v";
    EXPECT_FALSE(app::pode_reabrir(com_vault));
}

TEST(CaptureRoot, IsPrivateAndNothingOfAnotherOwnerOrBehindALinkIsTouched) {
    TempDir dir;
    const fs::path raiz = dir / "vellumark-shot-1";
    ASSERT_TRUE(app::preparar_raiz(raiz));
    dir.write("vellumark-shot-1/velho", "x");
    // The second call finds a folder with a file in it and must leave it empty, so that nothing of
    // an earlier capture gets into the next.
    ASSERT_TRUE(app::preparar_raiz(raiz)) << "this user's own folder is cleared";
    EXPECT_TRUE(fs::is_empty(raiz));

    const fs::path alvo = dir / "alvo";
    fs::create_directories(alvo);
    dir.write("alvo/importante", "x");
    fs::create_directory_symlink(alvo, dir / "vellumark-shot-2");
    // The link's target belongs to this same user, so it is the link itself that is refused.
    // Clearing through it would delete files outside the capture root.
    EXPECT_FALSE(app::preparar_raiz(dir / "vellumark-shot-2"));
    EXPECT_TRUE(fs::exists(alvo / "importante"));

    const fs::path alheia = dir / "vellumark-shot-3";
    fs::create_directories(alheia);
    dir.write("vellumark-shot-3/dela", "x");
    // Giving a folder to another user takes root's rights, so this part runs for root and is
    // passed over otherwise.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(alheia.c_str(), 12345, 12345), 0);
        // Refused before anything is removed: the other user's file must still be there.
        EXPECT_FALSE(app::preparar_raiz(alheia));
        EXPECT_TRUE(fs::exists(alheia / "dela"));
    }
}

TEST(LastVault, OnlyAnExistingLocalFolderReopens) {
    TempDir dir;
    fs::create_directories(dir / "cofre");
    dir.write("arquivo.md", "x");
    const launcher::DiscoReal disco;
    config::AppConfig config;
    // No vault has been remembered yet, as on a first start.
    EXPECT_FALSE(app::cofre_a_reabrir(config, disco));
    config.last_vault = (dir / "cofre").string();
    EXPECT_EQ(app::cofre_a_reabrir(config, disco), dir / "cofre");
    config.last_vault = (dir / "apagado").string();
    EXPECT_FALSE(app::cofre_a_reabrir(config, disco));
    // The path exists but is a file, and a vault has to be a folder.
    config.last_vault = (dir / "arquivo.md").string();
    EXPECT_FALSE(app::cofre_a_reabrir(config, disco));
    // A relative name, ending in a control character, must not be looked up from the current
    // directory.
    config.last_vault = "relativo\x01";
    EXPECT_FALSE(app::cofre_a_reabrir(config, disco));
}

}  // namespace
