// The Explorer-integration section at the end of the page "Arquivos e links" and its
// confirmation, drawn by the application: which buttons queue a request, what the confirmation
// queues, its Escape taken before the settings window's, the focus it gives "Cancelar" once,
// and its life beyond the settings window.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app.h"
#include "app_fixture.h"
#include "gui/core/context.h"
#include "gui/widgets/widgets.h"
#include "integracao.h"
#include "ui_modals.h"

namespace {

namespace fs = std::filesystem;
using app::acoes::Integration;
using gui::Vec2;
using integracao::Grupo;

// The section's area and the measuring area both take this width. Wrapped text and right-aligned
// buttons move with it, so points measured at another width would miss the drawn buttons.
constexpr float kWidth = 700;
const gui::Id kArea = gui::Id::make("teste.integracao");
const fs::path EXE = "/opt/vellumark/vellumark";

// The three events go into one frame, so a press and its release reach the button together, with
// the pointer already over it.
std::vector<gui::Event> click_events(Vec2 at) {
    return {gui::event::PointerMoved{at},
            gui::event::PointerButton{at, gui::PointerButton::Primary, true},
            gui::event::PointerButton{at, gui::PointerButton::Primary, false}};
}

gui::Event press(gui::Key key) {
    return gui::event::Key{.key = key, .pressed = true, .repeat = false, .modifiers = {}};
}

// Draws the section alone at the origin, so that a point measured in a separate area of the same
// width is also a point on the screen. Clicks are judged by what lies in app->actions; the frames
// drawn here don't carry the requests out.
class Section : public AppTest {
protected:
    // The screenshot mode's registry, in memory; the executable known.
    void SetUp() override {
        start({.screenshot = dir / "shot.png"});
        app->splash.done = true;
        app->executavel = EXE;
    }

    // One frame of the section alone at the top-left corner.
    void section_frame(const std::vector<gui::Event>& events = {}) {
        // Pushed before the frame runs, so the widgets of this very frame see them.
        for (const gui::Event& e : events) shell.push(e);
        runner.frame([&](gui::Context& ctx) {
            gui::show_area(ctx, kArea, {.position = {0, 0}, .size = Vec2{kWidth, 590}},
                           [&](gui::Ui& ui) { app->ui_integracao(ui); });
        });
    }
    float measure(const std::function<void(gui::Ui&)>& draw) {
        return measured_height(kArea.with("medida"), kWidth, 590, draw);
    }
    // "Desativar…" and "Ativar…" of both rows, measured with the rows' own texts.
    struct Buttons {
        Vec2 desativar[2];
        Vec2 ativar[2];
    };
    // Repeats by hand what the section draws above and in its rows: 18 of space, the heading, the
    // wrapped note, 8 of space, then two rows. A change to those texts or spaces in ui_integracao
    // has to be made here as well, or the clicks land elsewhere.
    Buttons buttons() {
        const theme::Palette& p = app->palette;
        Buttons out;
        measure([&](gui::Ui& ui) {
            ui.add_space(18);
            gui::label(
                ui,
                gui::WidgetText("Integração com o Windows Explorer").with_font(theme::semi(15)));
            gui::label(ui,
                       gui::WidgetText("Tudo fica na sua conta do Windows (HKCU); não precisa de "
                                       "administrador. Desativar remove só o que este programa "
                                       "criou.")
                           .with_size(12),
                       {.wrap = true});
            ui.add_space(8);
            for (int g = 0; g < 2; ++g) {
                const ui_modals::LinhaDaIntegracao& linha = ui_modals::LINHAS_DA_INTEGRACAO[g];
                ui_modals::setting_row(
                    ui, p, linha.rotulo, linha.ajuda, {"Não ativada", p.text_muted},
                    [&](gui::Ui& area) {
                        // The order of these two calls fixes which button lies where in the row,
                        // so it has to match the section's own order.
                        out.desativar[g] = gui::button(area, "Desativar…").rect.center();
                        out.ativar[g] = gui::button(area, "Ativar…").rect.center();
                    });
            }
        });
        return out;
    }
    // The integration requests queued, as (kind, flag).
    std::vector<std::pair<int, int>> queued() const {
        // Actions of other kinds are skipped. The kind is turned into a number so that tests can
        // compare it with a row's index: row 0 must queue kind 0 and row 1 kind 1.
        std::vector<std::pair<int, int>> out;
        for (const app::Action& a : app->actions) {
            if (const auto* i = std::get_if<Integration>(&a))
                out.emplace_back(int(i->kind), i->flag);
        }
        return out;
    }
    // The frame without events draws the section first; after a measuring frame its widgets would
    // otherwise be unknown to the click.
    void click_section(Vec2 at) {
        section_frame();
        section_frame(click_events(at));
    }
};

TEST_F(Section, FreshGroupsAskForActivationOnlyAndActiveOnesForRemovalOnly) {
    const Buttons b = buttons();
    for (int g = 0; g < 2; ++g) {
        SCOPED_TRACE(g);
        // Nothing empties the queue between clicks here. Clearing it once per row makes the second
        // check exact: for row 1 the list must be {1, 1} alone, which also shows that the disabled
        // button added nothing.
        app->actions.clear();
        click_section(b.desativar[g]);
        EXPECT_TRUE(queued().empty()) << "\"Desativar…\" is disabled while not active";
        click_section(b.ativar[g]);
        EXPECT_EQ(queued(), (std::vector<std::pair<int, int>>{{g, 1}}));
    }
    // Activated straight in the registry, since the requests queued by the clicks above were never
    // run. The next frames must therefore find the groups active by themselves.
    for (const Grupo g : {Grupo::Pastas, Grupo::Markdown}) {
        ASSERT_TRUE(integracao::ativar(*app->registro, g, EXE, false));
    }
    for (int g = 0; g < 2; ++g) {
        SCOPED_TRACE(g);
        app->actions.clear();
        click_section(b.ativar[g]);
        EXPECT_TRUE(queued().empty()) << "\"Ativar…\" is disabled while active";
        click_section(b.desativar[g]);
        EXPECT_EQ(queued(), (std::vector<std::pair<int, int>>{{g, 0}}));
    }
}

TEST_F(Section, AnUnknownExecutableOrNoRegistryDisablesEveryRowButTheDefaultApps) {
    const Buttons b = buttons();
    // Clicks all four buttons and looks at the queue once at the end. Both buttons of a row are
    // tried because which one is enabled normally depends on whether the group is active.
    const auto nothing_queues = [&] {
        app->actions.clear();
        for (int g = 0; g < 2; ++g) {
            click_section(b.ativar[g]);
            click_section(b.desativar[g]);
        }
        return queued().empty();
    };
    app->executavel.reset();
    EXPECT_TRUE(nothing_queues()) << "unknown executable";
    // The executable is put back before the registry is swapped, so the second check rests on the
    // registry alone.
    app->executavel = EXE;
    app->registro = std::make_unique<integracao::RegistroIndisponivel>();
    EXPECT_TRUE(nothing_queues()) << "no registry";
}

// The confirmation through the whole frame, over the settings window.
class Confirmation : public Section {
protected:
    // Calls run_integracao directly, past the queue and the section's buttons. That is how a test
    // can open the confirmation with no settings window, or with a registry that would have
    // disabled the buttons.
    void ask(Grupo grupo, bool ativar) {
        app->run_integracao(Integration{grupo == Grupo::Pastas
                                            ? app::IntegrationKind::FolderMenu
                                            : app::IntegrationKind::MarkdownAssociation,
                                        std::uint8_t(ativar ? 1 : 0)});
        ASSERT_TRUE(app->confirma_integracao);
    }
    bool settings_open() const {
        return app->modal && std::holds_alternative<app::modais::SettingsWindow>(*app->modal);
    }
    // The rectangle exists only once the confirmation has been drawn, so a frame must come between
    // ask() and this call; value() throws otherwise.
    gui::Rect window() const {
        return context.area_rect(ui_modals::ID_CONFIRMA_INTEGRACAO).value();
    }
    void frame_with_escape() {
        shell.push(press(gui::Key::Escape));
        frame();
    }
};

TEST_F(Confirmation, EscapeCancelsItBeforeTheSettingsWindowWhichASecondEscapeCloses) {
    app->set_modal(app::modais::SettingsWindow{ui_modals::PAGINA_ARQUIVOS});
    frame();
    ask(Grupo::Pastas, true);
    // Both windows are now open and drawn, so a single Escape could reach either of them.
    frame();
    frame_with_escape();
    EXPECT_FALSE(app->confirma_integracao);
    EXPECT_TRUE(settings_open());
    frame_with_escape();
    EXPECT_FALSE(settings_open());
}

TEST_F(Confirmation, CancelarTakesTheFocusOnceAndItsButtonsQueueTheirRequests) {
    ask(Grupo::Markdown, false);
    frame();
    EXPECT_FALSE(app->confirma_integracao->foco_pendente);
    // The pending flag went out in the first frame; this one lets the focus settle before Space
    // arrives. Only the press is sent, so the button must act without a release.
    frame();
    shell.push(press(gui::Key::Space));
    frame();
    EXPECT_FALSE(app->confirma_integracao) << "Space on the focused \"Cancelar\"";

    ask(Grupo::Markdown, false);
    frame();
    frame();
    // "Desativar" is the rightmost button, inside the frame's margin of 20.
    const gui::Rect w = window();
    // Only the button's size is needed, as its place follows from the window's corner. With the
    // window ending at x = 500 and a button 80 wide, the centre is at 500 - 20 - 40 = 440.
    float width = 0, height = 0;
    measure([&](gui::Ui& ui) {
        const gui::Rect r = gui::button(ui, "Desativar").rect;
        width = r.width();
        height = r.height();
    });
    // The measuring frame came in between, so the confirmation is drawn once more before it is
    // clicked.
    frame();
    shell.push(gui::event::PointerMoved{{w.max.x - 20 - width / 2, w.max.y - 20 - height / 2}});
    for (const gui::Event& e : click_events({w.max.x - 20 - width / 2, w.max.y - 20 - height / 2}))
        shell.push(e);
    frame();
    EXPECT_FALSE(app->confirma_integracao) << "removing nothing succeeds";
    EXPECT_TRUE(has_toast("Integração removida."));
}

TEST_F(Confirmation, ItOutlivesTheSettingsWindowAndItsFailureShowsInIt) {
    app->registro = std::make_unique<integracao::RegistroIndisponivel>();
    app->set_modal(app::modais::SettingsWindow{ui_modals::PAGINA_ARQUIVOS});
    frame();
    ask(Grupo::Pastas, true);
    frame();
    // Taken before the failure, as the height without a message that the later one is compared
    // with.
    const float before = window().height();
    app->run_integracao(Integration{app::IntegrationKind::Confirm});
    frame();
    ASSERT_TRUE(app->confirma_integracao);
    EXPECT_EQ(app->confirma_integracao->erro,
              "O registro do Windows não está disponível neste sistema.");
    // The frame before drew the message for the first time; this one gives the window's rectangle
    // time to grow around it.
    frame();
    EXPECT_GT(window().height(), before) << "the message, inside";
    frame_with_escape();
    ASSERT_FALSE(app->confirma_integracao) << "Escape cancels the confirmation first";
    EXPECT_TRUE(settings_open());

    ask(Grupo::Pastas, true);
    // No frame is drawn between ask() and Escape this time: the confirmation has to take the key
    // before the settings window even in its first frame.
    frame_with_escape();
    EXPECT_FALSE(app->confirma_integracao);
    EXPECT_TRUE(settings_open());
    frame_with_escape();
    ASSERT_FALSE(settings_open());
    ask(Grupo::Markdown, true);
    frame();
    EXPECT_TRUE(app->confirma_integracao) << "without the settings window";
    frame_with_escape();
    EXPECT_FALSE(app->confirma_integracao);
}

}  // namespace
