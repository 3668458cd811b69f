// The preference pages of the settings window and its two colour editors: every row edits its
// key, the folder row follows its choice in the same frame, the zoom labels, the source and
// heading colours stored as overrides of their presets per variant, the two-click reset, and the
// save that waits 0.4 s after the last change of a slider, a text row or a colour.
#include <gtest/gtest.h>

#include <imgui.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app.h"
#include "app_fixture.h"
#include "gui/core/context.h"
#include "gui/core/painter.h"
#include "gui/core/style.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/widgets.h"
#include "realce.h"
#include "ui_modals.h"

namespace {

using gui::Vec2;
using ui_modals::VistaDeCores;

// Shared by the page and the measuring area, so that rows wrap alike in both and a measured x is
// valid on the page.
constexpr float kWidth = 500;
const gui::Id kArea = gui::Id::make("teste.paginas");

std::vector<gui::Event> click_events(Vec2 at) {
    return {gui::event::PointerMoved{at},
            gui::event::PointerButton{at, gui::PointerButton::Primary, true},
            gui::event::PointerButton{at, gui::PointerButton::Primary, false}};
}

// ---------------------------------------------------------------------------------------------
// Pure parts

TEST(ZoomLabels, ReadFromLeftToRightAndHighlightWithinAHundredth) {
    // ZOOMS is stored from the largest to the smallest, because the control's first label ends at
    // the right edge. Walking it backwards gives the order seen on the screen.
    std::vector<std::string> left_to_right;
    for (auto f = ui_modals::ZOOMS.rbegin(); f != ui_modals::ZOOMS.rend(); ++f) {
        left_to_right.push_back(ui_modals::rotulo_zoom(*f));
    }
    EXPECT_EQ(left_to_right,
              (std::vector<std::string>{"80%", "90%", "100%", "110%", "125%", "150%"}));
    struct Case {
        float zoom;
        std::vector<float> highlighted;
    };
    // 1.259 is 0.009 away from 1.25 and lights it, while 1.3 is 0.05 away and lights nothing. 2.0
    // lies beyond the largest choice.
    const Case cases[] = {{1.0f, {1.0f}}, {1.005f, {1.0f}},  {1.3f, {}},
                          {0.8f, {0.8f}}, {1.259f, {1.25f}}, {2.0f, {}}};
    for (const Case& c : cases) {
        // All matches are gathered rather than the first, so a zoom that lit two labels would fail
        // too.
        std::vector<float> lit;
        for (const float f : ui_modals::ZOOMS) {
            if (ui_modals::zoom_escolhido(c.zoom, f)) lit.push_back(f);
        }
        EXPECT_EQ(lit, c.highlighted) << c.zoom;
    }
}

TEST(SourceOverrides, APresetsOwnColourRemovesTheOverrideAndTheVariantsLastOneItsKey) {
    // The dark variant's own colour for "link"; setting exactly this value later must count as
    // having no override.
    const realce::Color padrao = *realce::Cores::modelo("padrao", true).campo("link");
    const realce::Color other{1, 2, 3, 255};
    // An override of another preset and variant is there from the start and must come through
    // every call below unchanged.
    realce::Ajustes ajustes{{"suave.claro", {{"tag", "#101010"}}}};

    // The flag picks the variant part of the key: true gives "padrao.escuro", false
    // "padrao.claro". The colour {1, 2, 3, 255} is stored as "#010203", without its alpha.
    ui_modals::ajusta_codigo(ajustes, "padrao", true, "link", other);
    ui_modals::ajusta_codigo(ajustes, "padrao", true, "tag", other);
    EXPECT_EQ(ajustes.at("padrao.escuro"),
              (std::map<std::string, std::string>{{"link", "#010203"}, {"tag", "#010203"}}));

    ui_modals::ajusta_codigo(ajustes, "padrao", true, "link", padrao);
    EXPECT_EQ(ajustes.at("padrao.escuro"),
              (std::map<std::string, std::string>{{"tag", "#010203"}}));
    const realce::Color tag = *realce::Cores::modelo("padrao", true).campo("tag");
    ui_modals::ajusta_codigo(ajustes, "padrao", true, "tag", tag);
    EXPECT_FALSE(ajustes.contains("padrao.escuro")) << "the variant's last override";
    // The dark default is handed to the light variant, where it counts as an ordinary override
    // because the comparison is with the light preset. An entry under "padrao.claro" is thus
    // expected.
    ui_modals::ajusta_codigo(ajustes, "padrao", false, "tag", tag == other ? padrao : tag);
    EXPECT_EQ(ajustes, (realce::Ajustes{{"suave.claro", {{"tag", "#101010"}}},
                                        {"padrao.claro", {{"tag", realce::hex(tag)}}}}))
        << "the light variant's default is its own";
}

TEST(ColourView, AnAbsentStateReadsAsNoneZeroOffAndTheElementIsHeldToTheLast) {
    gui::RecordingTextures textures;
    gui::Context ctx{textures};
    // Nothing has been written under this id yet, so the reader has to supply the default state
    // itself.
    EXPECT_EQ(ui_modals::ler_vista(ctx, ui_modals::ID_VISTA_CODIGO, 9), VistaDeCores{});
    // The 12 is stored as given; the limit applies on reading, where the last argument is the
    // highest index allowed. With 9 the element comes back as 9, and the variant and the armed
    // flag are kept.
    ui_modals::gravar_vista(ctx, ui_modals::ID_VISTA_CODIGO, {true, 12, true});
    EXPECT_EQ(ui_modals::ler_vista(ctx, ui_modals::ID_VISTA_CODIGO, 9),
              (VistaDeCores{true, 9, true}));
    EXPECT_EQ(ui_modals::ler_vista(ctx, ui_modals::ID_VISTA_TITULOS, 6), VistaDeCores{})
        << "each editor its own";
}

TEST(SourceSample, SevenLinesOf130BytesWithoutAFinalLineFeed) {
    EXPECT_EQ(ui_modals::AMOSTRA_DE_CODIGO.size(), 130u);
    // Six line feeds and none at the end make seven lines; a final one would add an empty eighth
    // line.
    EXPECT_EQ(std::ranges::count(ui_modals::AMOSTRA_DE_CODIGO, '\n'), 6);
    EXPECT_FALSE(ui_modals::AMOSTRA_DE_CODIGO.ends_with('\n'));
}

// ---------------------------------------------------------------------------------------------
// The pages through App, each drawn alone at the top-left corner, kWidth wide, followed by the
// periodic work that saves the preferences.

class Pages : public AppTest {
protected:
    // Started without the screenshot option, so the preferences really are written to the test's
    // directory.
    void SetUp() override { start(); }

    // One frame of `page` at `time`; the room it took.
    gui::Rect page_frame(std::size_t page, const std::vector<gui::Event>& events = {}) {
        for (const gui::Event& e : events) shell.push(e);
        gui::Rect used;
        runner.frame([&](gui::Context& ctx) {
            // The page is drawn without the application's whole frame, so its clock is set here,
            // before the page can record the time of a change.
            app->clock = ctx.time();
            // The area is far taller than the screen and may leave it, so a negative offset can
            // pull the lower part of a long page into view.
            gui::show_area(
                ctx, kArea,
                {.position = {0, offset}, .size = Vec2{kWidth, 3000}, .keep_inside_screen = false},
                [&](gui::Ui& ui) {
                    app->settings_page(ui, page);
                    // Turned back into page coordinates, so the result doesn't depend on how far
                    // the page is scrolled.
                    used = ui.min_rect().translate({0, -offset});
                });
            // Runs after the page, so a change that is to be saved at once is written in the frame
            // that made it.
            app->periodic(ctx);
        });
        return used;
    }
    // Takes an absolute time in seconds for the frames that follow. Time is set by hand, which
    // makes the 0.4 s wait exact to test.
    void at(double time) { shell.set_time(time); }
    // A click on the page as it was last drawn: frames of it first, until it settled, as a
    // measuring frame in between leaves its widgets unknown to the click.
    gui::Rect click(std::size_t page, Vec2 point) {
        settled([&] { page_frame(page); });
        // The point is given in page coordinates and moved by the offset to its place on the
        // screen. No frame follows the click, so callers see the state right after it.
        return page_frame(page, click_events(point + Vec2{0, offset}));
    }
    // The page's bottom, the page then drawn high enough for it to be on the 600-point screen.
    float show_bottom(std::size_t page) {
        // A page ending at 900 gets the offset -310, which puts its bottom at 590; one ending at
        // 400 keeps 0. The offset stays for later frames, so a test that goes back to the top of
        // the page must reset it. The result remains in page coordinates.
        const float bottom = page_frame(page).max.y;
        offset = std::min(0.0f, 590 - bottom);
        return bottom;
    }
    // Where the page is drawn, and so what a point of the page is on the screen.
    float offset = 0;

    // What `draw` takes and the rectangles it records, measured alone in an area as wide as
    // the page's.
    float measure(const std::function<void(gui::Ui&)>& draw) {
        return measured_height(kArea.with("medida"), kWidth, 3000, draw);
    }
    // A row's height; `control` draws its stand-in and says where it lies.
    float row(std::string_view label, std::string_view help,
              const std::function<void(gui::Ui&)>& control) {
        return measure(
            [&](gui::Ui& ui) { ui_modals::setting_row(ui, app->palette, label, help, control); });
    }
    // The centre of a switch of a row, and the row's height.
    std::pair<Vec2, float> knob(std::string_view label, std::string_view help) {
        // An empty space of the switch's size stands in for the switch. The centre is relative to
        // the row's top, so callers add the heights of the rows above.
        gui::Rect rect;
        const float h = row(label, help, [&](gui::Ui& area) {
            rect = area.allocate_response(ui_modals::TAMANHO_CHAVE, gui::Sense::hover()).rect;
        });
        return {rect.center(), h};
    }

    std::filesystem::path config_file() const { return dir / "Vellumark" / "config.json"; }
    // True from the first save onwards, so it can only time that one; later saves are checked
    // through settings_salvas or the file's text.
    bool saved() const { return std::filesystem::exists(config_file()); }
    std::string file() const { return TempDir::read_file(config_file()); }
    config::Settings& settings() { return app->config.settings; }
};

TEST_F(Pages, EveryEditorSwitchFlipsItsOwnKey) {
    struct Case {
        const char* label;
        const char* help;
        // A pointer to the member lets one loop toggle and check each key without a branch per
        // row.
        bool config::Settings::*key;
    };
    const Case cases[] = {
        {"Abrir notas no modo de leitura", "Vale para as abas novas.",
         &config::Settings::default_reading},
        {"Abrir no modo código-fonte", "Mostra todo o Markdown e as propriedades em texto.",
         &config::Settings::source_mode},
        {"Margens de tamanho confortável", "Limita a largura das linhas.",
         &config::Settings::readable_width},
        {"Título embutido", "Mostra o nome do arquivo como título editável.",
         &config::Settings::inline_title},
        {"Fechar parênteses e aspas automaticamente", "", &config::Settings::auto_pair},
        {"Continuar listas ao apertar Enter", "", &config::Settings::smart_lists},
    };
    // The running top of the current row. The cases must stand in the page's order with no row
    // left out, as each click is placed by the heights summed so far.
    float top = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto [centre, height] = knob(c.label, c.help);
        const config::Settings before = settings();
        click(ui_modals::PAGINA_EDITOR, {centre.x, top + centre.y});
        // The whole settings are compared, not just the one key, so a switch that also touched
        // another key would fail.
        config::Settings expected = before;
        expected.*c.key = !(before.*c.key);
        EXPECT_EQ(settings(), expected);
        top += height;
    }
}

TEST_F(Pages, TheChosenFolderRowComesAndGoesWithItsChoiceInTheSameFrameAndKeepsItsText) {
    // A value that is none of the choices; the page is drawn and clicked many times below and must
    // not replace it.
    settings().delete_mode = "xyz";
    const char* const links = "Ao renomear ou mover, corrige os links das outras notas.";
    const float above = knob("Atualizar links automaticamente", links).second +
                        knob("Confirmar antes de excluir", "").second;
    std::string probe = "root";
    // Measured with the real combo, as its height may set the row's. Its id differs from the
    // page's, and probe takes the place of the setting.
    const float delete_row = row("Arquivos excluídos", "", [&](gui::Ui& area) {
        ui_modals::combo(area, "medida-exclusao", probe, ui_modals::MODOS_DE_EXCLUSAO);
    });
    gui::Rect combo;
    const float location_row = row("Local das notas novas", "", [&](gui::Ui& area) {
        ui_modals::combo(area, "medida-local", probe, ui_modals::LOCAIS_DAS_NOTAS);
        // The combo is alone in the control area, so the area's used rectangle is the combo's.
        combo = area.min_rect();
    });
    gui::Rect field;
    row("Pasta das notas novas", "", [&](gui::Ui& area) {
        std::string v;
        field = gui::text_edit(area, area.make_id("medida"), v,
                               {.desired_width = ui_modals::LARGURA_CAMPO})
                    .response.rect;
    });
    // Where the location combo lies on the page: below the two switch rows and the row for deleted
    // files.
    const Vec2 opener{combo.center().x, above + delete_row + combo.center().y};

    float without = 0;
    settled([&] { without = page_frame(ui_modals::PAGINA_ARQUIVOS).height(); });
    page_frame(ui_modals::PAGINA_ARQUIVOS, click_events(opener));
    const gui::Id popup = gui::combo_popup_id("new-location");
    ASSERT_TRUE(gui::is_popup_open(context, popup));
    // The click only opened the popup; a further frame draws it, so that its rectangle can be
    // read.
    page_frame(ui_modals::PAGINA_ARQUIVOS);
    const gui::Rect options = context.area_rect(popup).value();
    // The popup is cut into three equal parts and the middle of one is taken: option 0 lies at 1/6
    // of the height and option 2 at 5/6.
    const auto option = [&](int i) {  // of three
        return Vec2{options.center().x, options.min.y + options.height() * (2 * i + 1) / 6};
    };
    // The height comes from the very frame that carries the click, so a row that appeared one
    // frame late would fail the comparison.
    const float with = page_frame(ui_modals::PAGINA_ARQUIVOS, click_events(option(2))).height();
    EXPECT_EQ(settings().new_note_location, "folder");
    EXPECT_GT(with, without) << "the folder row, in the frame of the choice";

    click(ui_modals::PAGINA_ARQUIVOS,
          {field.center().x, above + delete_row + location_row + field.center().y});
    // Typed in pieces so that the text passes through "Notas/". A field that tidied its value on
    // each change would lose that slash and end with "NotasNovas".
    for (const char* typed : {"Notas", "/", "Novas"}) {
        page_frame(ui_modals::PAGINA_ARQUIVOS, {gui::event::Text{typed}});
    }
    EXPECT_EQ(settings().new_note_folder, "Notas/Novas");

    page_frame(ui_modals::PAGINA_ARQUIVOS, click_events(opener));
    page_frame(ui_modals::PAGINA_ARQUIVOS);
    // The popup's rectangle from the first opening is used again, as the combo hasn't moved: the
    // folder row lies below it.
    const float gone = page_frame(ui_modals::PAGINA_ARQUIVOS, click_events(option(0))).height();
    EXPECT_EQ(settings().new_note_location, "root");
    EXPECT_FLOAT_EQ(gone, without);
    EXPECT_EQ(settings().new_note_folder, "Notas/Novas") << "kept while hidden";
    EXPECT_EQ(settings().delete_mode, "xyz") << "an unknown value stays until a pick";
}

TEST_F(Pages, ThemeZoomAndTheFontSizeOfTheAppearancePage) {
    std::vector<gui::Rect> theme_labels;
    const float theme_row = row("Tema", "", [&](gui::Ui& area) {
        // Emptied at the start of each run, so that drawing the row again while measuring doesn't
        // leave its labels in the list twice.
        theme_labels.clear();
        theme_labels.push_back(gui::selectable(area, false, "Claro").rect);
        theme_labels.push_back(gui::selectable(area, false, "Escuro").rect);
    });
    gui::Rect font_slider;
    // Only the height of this row matters here, so a blank of the control's width is enough.
    const float hue_row =
        row("Cor de destaque", "Matiz usado em links e seleções.", [&](gui::Ui& area) {
            area.allocate_space({ui_modals::LARGURA_CAMPO, 1});
        });
    const float font_row = row("Tamanho da fonte do texto", "", [&](gui::Ui& area) {
        float v = 16;
        font_slider =
            gui::slider(area, v, 10, 30,
                        {.width = ui_modals::LARGURA_CAMPO, .step = 1, .show_value = true})
                .rect;
    });
    std::vector<gui::Rect> zooms;
    row("Zoom da interface", "", [&](gui::Ui& area) {
        zooms.clear();
        for (const float f : ui_modals::ZOOMS) {
            zooms.push_back(gui::selectable(area, false, ui_modals::rotulo_zoom(f)).rect);
        }
    });

    page_frame(ui_modals::PAGINA_APARENCIA);
    ASSERT_TRUE(settings().dark);
    click(ui_modals::PAGINA_APARENCIA, theme_labels[0].center());
    EXPECT_FALSE(settings().dark) << "\"Claro\" ends at the right edge";
    EXPECT_GT(theme_labels[0].min.x, theme_labels[1].max.x);
    click(ui_modals::PAGINA_APARENCIA, theme_labels[1].center());
    EXPECT_TRUE(settings().dark);

    // The zoom row is the fourth, so its top is the sum of the three rows above it.
    const float zoom_top = theme_row + hue_row + font_row;
    std::vector<float> left_to_right;
    // The labels were recorded in the order of ZOOMS, from right to left; going backwards clicks
    // them from left to right, and each click must store its own zoom.
    for (auto z = zooms.rbegin(); z != zooms.rend(); ++z) {
        click(ui_modals::PAGINA_APARENCIA, Vec2{z->center().x, zoom_top + z->center().y});
        left_to_right.push_back(settings().zoom);
    }
    EXPECT_EQ(left_to_right, (std::vector<float>{0.8f, 0.9f, 1.0f, 1.1f, 1.25f, 1.5f}));

    const float y = theme_row + hue_row + font_slider.center().y;
    for (const float t : {0.13f, 0.5f, 0.77f}) {
        // The points stay inside the slider's rectangle: 8 from its left edge at t = 0 and 32 from
        // its right edge at t = 1. The clicks needn't hit a whole number, as the step of 1 has to
        // round the value.
        click(ui_modals::PAGINA_APARENCIA,
              Vec2{font_slider.min.x + 8 + (font_slider.width() - 40) * t, y});
        EXPECT_EQ(settings().font_size, std::round(settings().font_size)) << t;
        EXPECT_GE(settings().font_size, 10);
        EXPECT_LE(settings().font_size, 30);
    }
    // 16 is the size the page started with; without this check the ranges above would hold even if
    // no click had reached the slider.
    EXPECT_NE(settings().font_size, 16);
}

TEST_F(Pages, HueDraggedForSixtyFramesIsSavedOnce0point4sAfterTheLastChange) {
    const float theme_row = row("Tema", "", [&](gui::Ui& area) {
        gui::selectable(area, false, "Claro");
        gui::selectable(area, false, "Escuro");
    });
    gui::Rect slider;
    row("Cor de destaque", "Matiz usado em links e seleções.", [&](gui::Ui& area) {
        float v = 0;
        slider = gui::slider(area, v, 0, 359, {.width = ui_modals::LARGURA_CAMPO}).rect;
    });
    const float y = theme_row + slider.center().y;
    double t = 1;
    at(t);
    page_frame(ui_modals::PAGINA_APARENCIA);
    // The button goes down here and is held through the loop, so the moves that follow are one
    // drag.
    page_frame(
        ui_modals::PAGINA_APARENCIA,
        {gui::event::PointerMoved{{slider.min.x + 10, y}},
         gui::event::PointerButton{{slider.min.x + 10, y}, gui::PointerButton::Primary, true}});
    // The drag lasts a whole second, longer than the 0.4 s wait, so a wait counted from the first
    // change would save midway. Each move comes 1/60 s after the last and has to start the wait
    // again.
    for (int i = 0; i < 60; ++i) {
        at(t += 1.0 / 60);
        page_frame(ui_modals::PAGINA_APARENCIA,
                   {gui::event::PointerMoved{{slider.min.x + 10 + 2.5f * i, y}}});
        ASSERT_FALSE(saved()) << "frame " << i;
    }
    const float hue = settings().accent_hue;
    EXPECT_GT(hue, 100);
    // Released where the last move ended, 2.5 * 59 = 147.5 from the start, and at the same time,
    // so the release brings no new value and t is still the time of the last change.
    page_frame(ui_modals::PAGINA_APARENCIA,
               {gui::event::PointerButton{
                   {slider.min.x + 10 + 147.5f, y}, gui::PointerButton::Primary, false}});
    // 0.39 and 0.41 lie on either side of the 0.4 s wait, counted from the last move.
    at(t + 0.39);
    page_frame(ui_modals::PAGINA_APARENCIA);
    EXPECT_FALSE(saved());
    at(t + 0.41);
    page_frame(ui_modals::PAGINA_APARENCIA);
    ASSERT_TRUE(saved());
    EXPECT_EQ(app->settings_salvas, settings());
    EXPECT_EQ(settings().accent_hue, hue);
}

TEST_F(Pages, TheTwoDateFormatsEditTheirOwnKeysAndAWordIsSavedOnceAfterIt) {
    gui::Rect field;
    row("Formato da data", "Usado como nome do arquivo. Ex.: YYYY-MM-DD", [&](gui::Ui& area) {
        std::string v;
        field = gui::text_edit(area, area.make_id("medida"), v,
                               {.desired_width = ui_modals::LARGURA_CAMPO})
                    .response.rect;
    });
    double t = 1;
    at(t);
    settled([&] { page_frame(ui_modals::PAGINA_DIARIAS); });
    page_frame(ui_modals::PAGINA_DIARIAS, click_events(field.center()));
    for (const char* key : {"[", "D", "]"}) {
        // The keys arrive at 1.2, 1.4 and 1.6. The check at 1.99 is 0.79 s after the first and
        // 0.39 s after the last, so only a wait counted from the last key leaves the file
        // unwritten.
        at(t += 0.2);
        page_frame(ui_modals::PAGINA_DIARIAS, {gui::event::Text{key}});
        EXPECT_FALSE(saved());
    }
    // The click put the cursor in the field and the text went in after the existing format; the
    // other date format must not follow it.
    EXPECT_EQ(settings().daily_format, "YYYY-MM-DD[D]");
    EXPECT_EQ(settings().date_format, "YYYY-MM-DD");
    at(t + 0.39);
    page_frame(ui_modals::PAGINA_DIARIAS);
    EXPECT_FALSE(saved());
    at(t + 0.41);
    page_frame(ui_modals::PAGINA_DIARIAS);
    EXPECT_TRUE(saved());

    const auto field_of = [&](std::string_view label, std::string_view help) {
        gui::Rect f;
        const float h = row(label, help, [&](gui::Ui& area) {
            std::string v;
            f = gui::text_edit(area, area.make_id("medida"), v,
                               {.desired_width = ui_modals::LARGURA_CAMPO})
                    .response.rect;
        });
        return std::pair{f, h};
    };
    // The date row is the second on the templates page, so its field lies one row height further
    // down than measured.
    const float first = field_of("Pasta dos modelos", "").second;
    const gui::Rect date = field_of("Formato da data", "{{date}} no modelo.").first;
    settled([&] { page_frame(ui_modals::PAGINA_MODELOS); });
    page_frame(ui_modals::PAGINA_MODELOS, click_events({date.center().x, first + date.center().y}));
    page_frame(ui_modals::PAGINA_MODELOS, {gui::event::Text{"x"}});
    EXPECT_EQ(settings().date_format, "YYYY-MM-DDx");
    EXPECT_EQ(settings().daily_format, "YYYY-MM-DD[D]");
}

// ---------------------------------------------------------------------------------------------
// The colour editors, located from the bottom of their pages: the colour picker, the "{}: {}"
// line and the row of buttons.

class Editors : public Pages {
protected:
    struct Tail {
        gui::Rect square;                // the picker's square
        std::vector<gui::Rect> buttons;  // of the last row
    };
    // Where the picker and the buttons of an editor that ends at `bottom` lie.
    Tail tail(float bottom, std::vector<std::string_view> buttons) {
        Tail out;
        const float height = measure([&](gui::Ui& ui) {
            // Any colour will do; only the room the picker takes counts.
            gui::Color c = gui::Color::rgb(10, 20, 30);
            gui::color_picker_rgb(ui, c);
            gui::label(ui, "Título: #000000");
            ui.add_space(6);
            ui.horizontal_wrapped([&](gui::Ui& linha) {
                out.buttons.clear();
                for (const std::string_view b : buttons) {
                    out.buttons.push_back(gui::button(linha, b).rect);
                }
            });
        });
        const float shift = bottom - height;
        // The picker gives no rectangle for its square, so the side is worked out from the style:
        // twice the slider width, at the picker's top left.
        const float side = gui::style(context)->spacing.slider_width * 2;
        out.square = gui::Rect::from_size({0, shift}, {side, side});
        for (gui::Rect& b : out.buttons) b = b.translate({0, shift});
        return out;
    }
    // Arming changes the third button to a much longer text, which can change how the row wraps,
    // so the caller has to say which text is drawn.
    Tail code_tail(float bottom, bool armed) {
        return tail(bottom,
                    {"Restaurar este elemento", "Restaurar a variante",
                     armed ? "Confirmar: apagar todas as cores personalizadas" : "Restaurar tudo"});
    }
    Tail heading_tail(float bottom) {
        return tail(bottom, {"Restaurar este elemento", "Restaurar a variante"});
    }
    VistaDeCores view(gui::Id id) { return ui_modals::ler_vista(context, id, 9); }
    // Gathers every vertex colour of the last frame. A colour counts as drawn whichever shape
    // carries it, so this suits colours that nothing else on the page would share.
    std::set<ImU32> colours_drawn() const {
        std::set<ImU32> found;
        for (const ImDrawList* list : runner.last_output().draw_lists) {
            for (const ImDrawVert& v : list->VtxBuffer) found.insert(v.col);
        }
        return found;
    }
};

TEST_F(Editors, AnUnknownPresetEditsTheDefaultsOverridesAndStaysUntilAPresetIsClicked) {
    settings().realce_modelo = "xyz";
    const float bottom = show_bottom(ui_modals::PAGINA_CODIGO);
    const Tail t = code_tail(bottom, false);
    // The middle of the square is a colour other than the preset's, so the click leaves an
    // override behind.
    click(ui_modals::PAGINA_CODIGO, t.square.center());
    // The override goes under "padrao", the preset used in place of an unknown name, and not under
    // "xyz.escuro".
    ASSERT_TRUE(settings().realce_ajustes.contains("padrao.escuro"));
    EXPECT_TRUE(settings().realce_ajustes.at("padrao.escuro").contains("titulo"))
        << "the first role, selected by default";
    EXPECT_EQ(settings().realce_modelo, "xyz");

    // "Suave", the third preset, right of the label "Modelo".
    std::vector<gui::Rect> presets;
    // The presets lie at the top of the page, so their places are measured downwards from there,
    // unlike those of the tail.
    measure([&](gui::Ui& ui) {
        gui::label(ui, gui::WidgetText("Modelo").with_font(theme::semi(14)));
        ui.horizontal_wrapped([&](gui::Ui& linha) {
            presets.clear();
            for (const realce::Modelo& m : realce::MODELOS) {
                presets.push_back(gui::selectable(linha, false, m.rotulo).rect);
            }
        });
    });
    // show_bottom left the page scrolled, and the presets must be on the screen to be clicked.
    offset = 0;
    click(ui_modals::PAGINA_CODIGO, presets[2].center());
    EXPECT_EQ(settings().realce_modelo, "suave");
    // The offset was reset for the presets, so the bottom is brought into view and located again
    // before the picker is clicked.
    const float after = show_bottom(ui_modals::PAGINA_CODIGO);
    click(ui_modals::PAGINA_CODIGO, code_tail(after, false).square.center());
    EXPECT_TRUE(settings().realce_ajustes.contains("suave.escuro"));
}

TEST_F(Editors, RestoreAllTakesTwoClicksAndAPresetOrTheVariantsRestoreDisarmsIt) {
    const realce::Ajustes overrides{{"padrao.escuro", {{"link", "#010203"}}},
                                    {"suave.claro", {{"tag", "#040506"}}}};
    settings().realce_ajustes = overrides;
    settings().cores_titulos = {{"escuro.h1", "#112233"}};
    // Worked out afresh for each click, as the button's text and perhaps its row change with the
    // armed state. It also scrolls the page, and being an argument it runs before click() uses the
    // offset.
    const auto third_button = [&] {
        const float bottom = show_bottom(ui_modals::PAGINA_CODIGO);
        return code_tail(bottom, view(ui_modals::ID_VISTA_CODIGO).armado).buttons[2].center();
    };
    click(ui_modals::PAGINA_CODIGO, third_button());
    EXPECT_TRUE(view(ui_modals::ID_VISTA_CODIGO).armado);
    EXPECT_EQ(settings().realce_ajustes, overrides) << "the first click only arms it";

    // "Restaurar a variante" of "padrao.escuro", the second button, disarms it.
    const float bottom = show_bottom(ui_modals::PAGINA_CODIGO);
    click(ui_modals::PAGINA_CODIGO, code_tail(bottom, true).buttons[1].center());
    EXPECT_FALSE(view(ui_modals::ID_VISTA_CODIGO).armado);
    // Only the entry of the preset and variant being edited goes; the one of "suave.claro" stays.
    EXPECT_EQ(settings().realce_ajustes, (realce::Ajustes{{"suave.claro", {{"tag", "#040506"}}}}));

    // The restore in between disarmed the button, so it takes two new clicks to erase everything.
    click(ui_modals::PAGINA_CODIGO, third_button());
    ASSERT_TRUE(view(ui_modals::ID_VISTA_CODIGO).armado);
    click(ui_modals::PAGINA_CODIGO, third_button());
    EXPECT_FALSE(view(ui_modals::ID_VISTA_CODIGO).armado);
    EXPECT_TRUE(settings().realce_ajustes.empty());
    EXPECT_EQ(settings().cores_titulos, (titulos::Substituicoes{{"escuro.h1", "#112233"}}))
        << "the heading colours are not the source's";

    // A preset click disarms it too.
    click(ui_modals::PAGINA_CODIGO, third_button());
    ASSERT_TRUE(view(ui_modals::ID_VISTA_CODIGO).armado);
    std::vector<gui::Rect> presets;
    measure([&](gui::Ui& ui) {
        gui::label(ui, gui::WidgetText("Modelo").with_font(theme::semi(14)));
        ui.horizontal_wrapped([&](gui::Ui& linha) {
            presets.clear();
            for (const realce::Modelo& m : realce::MODELOS) {
                presets.push_back(gui::selectable(linha, false, m.rotulo).rect);
            }
        });
    });
    offset = 0;
    click(ui_modals::PAGINA_CODIGO, presets[1].center());
    EXPECT_FALSE(view(ui_modals::ID_VISTA_CODIGO).armado);
    EXPECT_EQ(settings().realce_modelo, "alto_contraste");
}

TEST_F(Editors, ALightProgramEditsTheDarkVariantOnItsBackgroundWhenAskedAndStaysLight) {
    settings().dark = false;
    // Both backgrounds are computed with the same accent hue as the page, so they differ only by
    // variant and can be looked up among the drawn colours.
    const ImU32 dark_bg = gui::to_im(theme::palette(true, settings().accent_hue).bg);
    const ImU32 light_bg = gui::to_im(theme::palette(false, settings().accent_hue).bg);
    // No variant has been chosen in the editor yet, so the preview follows the light program.
    page_frame(ui_modals::PAGINA_CODIGO);
    EXPECT_FALSE(colours_drawn().contains(dark_bg));
    EXPECT_TRUE(colours_drawn().contains(light_bg));

    // Written straight into the editor's state: the dark variant, element 6 and not armed. Element
    // 6 is "link", as the key checked below shows.
    ui_modals::gravar_vista(context, ui_modals::ID_VISTA_CODIGO, {true, 6, false});
    const float bottom = show_bottom(ui_modals::PAGINA_CODIGO);
    EXPECT_TRUE(colours_drawn().contains(dark_bg)) << "the preview on the dark background";
    click(ui_modals::PAGINA_CODIGO, code_tail(bottom, false).square.center());
    // Exactly one variant was touched, so the edit didn't also land in the light one that the
    // program is using.
    EXPECT_EQ(settings().realce_ajustes.size(), 1u);
    EXPECT_TRUE(settings().realce_ajustes.at("padrao.escuro").contains("link"));
    EXPECT_FALSE(settings().dark);
}

TEST_F(Editors, HeadingColoursAreTheirOwnAndTheirRestoresPutThePresetsBack) {
    settings().realce_ajustes = {{"padrao.escuro", {{"link", "#010203"}}}};
    const realce::Ajustes source = settings().realce_ajustes;
    // With no variant chosen the editor follows the program, which is dark here; element 2 is
    // stored as "escuro.h2".
    ui_modals::gravar_vista(context, ui_modals::ID_VISTA_TITULOS, {std::nullopt, 2, false});
    const auto frame_bottom = [&] { return show_bottom(ui_modals::PAGINA_APARENCIA); };
    click(ui_modals::PAGINA_APARENCIA, heading_tail(frame_bottom()).square.center());
    ASSERT_TRUE(settings().cores_titulos.contains("escuro.h2"));
    EXPECT_EQ(settings().realce_ajustes, source);

    // A second element is edited so that restoring one can be told apart from restoring the
    // variant: the first leaves "escuro.h2", the second leaves nothing.
    ui_modals::gravar_vista(context, ui_modals::ID_VISTA_TITULOS, {std::nullopt, 0, false});
    click(ui_modals::PAGINA_APARENCIA, heading_tail(frame_bottom()).square.center());
    EXPECT_EQ(settings().cores_titulos.size(), 2u);
    click(ui_modals::PAGINA_APARENCIA, heading_tail(frame_bottom()).buttons[0].center());
    EXPECT_EQ(settings().cores_titulos.size(), 1u) << "\"Restaurar este elemento\"";
    EXPECT_TRUE(settings().cores_titulos.contains("escuro.h2"));
    click(ui_modals::PAGINA_APARENCIA, heading_tail(frame_bottom()).buttons[1].center());
    EXPECT_TRUE(settings().cores_titulos.empty()) << "\"Restaurar a variante\"";
    EXPECT_EQ(settings().realce_ajustes, source);
}

TEST_F(Editors, ColourChangesAreSavedOnce0point4sAfterTheLastAndARestoreAtOnce) {
    double t = 1;
    at(t);
    const float bottom = show_bottom(ui_modals::PAGINA_CODIGO);
    const Tail tl = code_tail(bottom, false);
    // Three different places in the square give three different colours, so each click is a real
    // change and starts the wait again.
    for (const float f : {0.2f, 0.5f, 0.8f}) {
        at(t += 0.1);
        click(ui_modals::PAGINA_CODIGO,
              Vec2{tl.square.min.x + tl.square.width() * f, tl.square.center().y});
        EXPECT_FALSE(saved());
    }
    // Kept from before the wait, to show that what reaches the saved settings is the last colour
    // and not an earlier one.
    const realce::Ajustes last = settings().realce_ajustes;
    ASSERT_FALSE(last.empty());
    at(t + 0.39);
    page_frame(ui_modals::PAGINA_CODIGO);
    EXPECT_FALSE(saved());
    at(t + 0.41);
    page_frame(ui_modals::PAGINA_CODIGO);
    ASSERT_TRUE(saved());
    EXPECT_EQ(app->settings_salvas.realce_ajustes, last);

    at(t += 1);
    // All three clicks edited the same element, so restoring it alone empties the overrides. The
    // places in tl still hold, as neither the offset nor the buttons' texts have changed.
    click(ui_modals::PAGINA_CODIGO, tl.buttons[0].center());
    EXPECT_TRUE(settings().realce_ajustes.empty());
    EXPECT_EQ(app->settings_salvas, settings()) << "a restore is saved in its own frame";
    // Overrides are written as "#rrggbb", so no "#" may be left in the file once they are gone.
    EXPECT_EQ(file().find("#"), std::string::npos);
}

class ScreenshotPages : public Editors {
protected:
    void SetUp() override { start({.screenshot = dir / "shot.png"}); }
};

TEST_F(ScreenshotPages, ChangesAreNeverSaved) {
    double t = 1;
    at(t);
    const float bottom = show_bottom(ui_modals::PAGINA_CODIGO);
    const Tail tl = code_tail(bottom, false);
    click(ui_modals::PAGINA_CODIGO, tl.square.center());
    ASSERT_FALSE(settings().realce_ajustes.empty());
    // Restoring the variant is tried as well as the colour, since a restore is saved at once in
    // the normal mode and not after the wait.
    click(ui_modals::PAGINA_CODIGO, tl.buttons[1].center());
    // Ten steps of half a second, each longer than the 0.4 s wait, give a delayed save plenty of
    // chances to happen.
    for (int i = 0; i < 10; ++i) {
        at(t += 0.5);
        page_frame(ui_modals::PAGINA_CODIGO);
    }
    // Checks the directory rather than the file, so that not even an empty folder is created.
    EXPECT_FALSE(std::filesystem::exists(dir / "Vellumark"));
}

}  // namespace
