// The theme: font families built from whichever font files exist, the palette's computed accent
// colours and fixed defaults, and the style written from a palette.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "gui/harness.h"
#include "gui/widgets/widgets_text.h"
#include "temp_dir.h"
#include "theme.h"

namespace {

using gui::Color;
using gui::FontFamily;
using Names = std::vector<std::string>;

// Source folder for the font copies. copy() uses the throwing form of copy_file, so on a machine
// without these faces the tests that copy them fail with an exception instead of being skipped.
const std::filesystem::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

// The built-in faces' proportional and monospace lists, which every family builds on.
Names builtin(FontFamily family) {
    // The list is returned by value, so it stays valid after the definitions it was read from are
    // gone. at() throws for a family the built-in definitions lack, which fails the calling test.
    return gui::FontDefinitions::builtin().families.at(family);
}

// Takes the head by value and appends to that copy, so expected lists read in lookup order:
// joined({"monoin", "mono"}, monospace) is the two file faces first, then the built-in ones as
// fallback.
Names joined(Names head, const Names& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Folders with copies of the system's faces under the Windows names, so that the test shows
// which candidate was taken.
class FontFixture : public ::testing::Test {
protected:
    // Each target name can be used once per test, because copy_file throws when the target already
    // exists. The returned path goes straight into a candidate list.
    std::filesystem::path copy(const char* from, const char* to) {
        const std::filesystem::path target = dir / to;
        std::filesystem::copy_file(kDejaVu / from, target);
        return target;
    }
    // The "absent" subfolder is never created, so this path cannot collide with a copied file of
    // the same name directly under the folder. A test can therefore list a missing and a present
    // "segoeui.ttf" side by side.
    std::filesystem::path missing(const char* name) { return dir / "absent" / name; }

    // Gives each family one candidate that does not exist, so the faces installed on the machine
    // play no part. Tests start from this and replace the lists of the families they are about.
    theme::FontFiles nothing_present() {
        return {{missing("segoeui.ttf")},  {missing("seguisb.ttf")},  {missing("segoeuib.ttf")},
                {missing("segoeuii.ttf")}, {missing("segoeuiz.ttf")}, {missing("consola.ttf")}};
    }

    // GoogleTest builds a new fixture object for each test, so copies made by one test are not
    // seen by the next.
    TempDir dir;
};

// The named families must exist even when no file was found, since at() would throw otherwise.
// They then hold exactly the built-in proportional list, with no entry for a face that was not
// loaded.
TEST_F(FontFixture, WithoutAnyFileEveryFamilyIsTheBuiltInFaces) {
    const gui::FontDefinitions d = theme::font_definitions(nothing_present());
    const Names proportional = builtin(FontFamily::proportional());
    EXPECT_EQ(d.families.at(FontFamily::proportional()), proportional);
    for (const char* family : {"semi", "bold", "italic", "bolditalic"}) {
        EXPECT_EQ(d.families.at(FontFamily::named(family)), proportional) << family;
    }
    EXPECT_EQ(d.families.at(FontFamily::monospace()), builtin(FontFamily::monospace()));
    EXPECT_EQ(d.families.at(FontFamily::named("monoin")), builtin(FontFamily::monospace()));
    // An unchanged face count shows that a missing file leaves no empty face behind. The inline
    // code face is derived from the monospace file, so it is absent as well.
    EXPECT_EQ(d.faces.size(), gui::FontDefinitions::builtin().faces.size());
    EXPECT_FALSE(d.faces.contains("monoin"));
}

TEST_F(FontFixture, TheFirstReadableFileOfEachFamilyHeadsItWithItsTweak) {
    theme::FontFiles files = nothing_present();
    // The missing path stands first, so this list passes only if the search goes on to the next
    // candidate after a failure.
    files.regular = {missing("segoeui.ttf"), copy("DejaVuSans.ttf", "segoeui.ttf")};
    files.semi = {copy("DejaVuSans-Bold.ttf", "seguisb.ttf")};
    files.bold = {copy("DejaVuSans-Bold.ttf", "segoeuib.ttf")};
    files.italic = {copy("DejaVuSans-Oblique.ttf", "segoeuii.ttf")};
    // Both candidates exist here, the reverse of the regular list: the search has to stop at the
    // first. The byte count compared further down tells which file was loaded.
    files.bold_italic = {copy("DejaVuSans-BoldOblique.ttf", "segoeuiz.ttf"),
                         kDejaVu / "DejaVuSans.ttf"};
    files.mono = {copy("DejaVuSansMono.ttf", "consola.ttf")};

    const gui::FontDefinitions d = theme::font_definitions(files);
    const Names proportional = builtin(FontFamily::proportional());
    const Names monospace = builtin(FontFamily::monospace());
    EXPECT_EQ(d.families.at(FontFamily::proportional()), joined({"regular"}, proportional));
    EXPECT_EQ(d.families.at(FontFamily::named("semi")), joined({"semi"}, proportional));
    EXPECT_EQ(d.families.at(FontFamily::named("bolditalic")), joined({"bolditalic"}, proportional));
    EXPECT_EQ(d.families.at(FontFamily::monospace()), joined({"mono"}, monospace));
    // Inline code has two file faces at its head: its own shifted one, then the plain monospace
    // face, and the built-in list last.
    EXPECT_EQ(d.families.at(FontFamily::named("monoin")), joined({"monoin", "mono"}, monospace));

    // file_size is found without a namespace because its argument is a std::filesystem::path.
    const auto size_of = [](const std::filesystem::path& p) { return file_size(p); };
    // The loaded bytes are compared by length with the file expected to have been chosen, which
    // identifies the candidate without comparing contents.
    EXPECT_EQ(d.faces.at("regular").bytes.size(), size_of(dir / "segoeui.ttf"));
    EXPECT_EQ(d.faces.at("bolditalic").bytes.size(), size_of(dir / "segoeuiz.ttf"));
    for (const char* face : {"regular", "semi", "bold", "italic", "bolditalic"}) {
        // The five proportional faces share one tweak, so text keeps the same size and baseline
        // when it changes between regular, semi, bold and italic.
        EXPECT_EQ(d.faces.at(face).tweak, (gui::FaceTweak{1.012f, 0})) << face;
        EXPECT_EQ(d.faces.at(face).index, 0) << face;
    }
    EXPECT_EQ(d.faces.at("mono").tweak, (gui::FaceTweak{1.0f, 0.17f}));
    // Inline code's shift comes from the two faces' own measures, whichever files they are.
    const float shift = theme::inline_code_shift(*gui::face_metrics(d.faces.at("regular")),
                                                 *gui::face_metrics(d.faces.at("mono")));
    // The expected shift is computed from the loaded faces with the theme's own function instead
    // of being written as a number, so the test does not depend on the version of the fonts.
    // Dereferencing the metrics above needs both faces to be readable, which real font files are.
    EXPECT_EQ(d.faces.at("monoin").tweak, (gui::FaceTweak{1.0f, shift}));
    // Equal data pointers mean that the inline face shares the monospace face's buffer: the file
    // is held once, under two names with different tweaks.
    EXPECT_EQ(d.faces.at("monoin").bytes.data(), d.faces.at("mono").bytes.data());
}

// Having bytes is enough for a file to be taken as a face; whether they form a font shows only
// when the measures are read. The regular face is readable here, so the monospace file alone
// causes the fixed shift of 0.41.
TEST_F(FontFixture, InlineCodeKeepsItsFixedShiftWhenAFacesMeasuresCannotBeRead) {
    theme::FontFiles files = nothing_present();
    files.regular = {copy("DejaVuSans.ttf", "segoeui.ttf")};
    const std::filesystem::path broken = dir / "consola.ttf";
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before font_definitions reads it.
    std::ofstream(broken) << "no font at all";
    files.mono = {broken};
    const gui::FontDefinitions d = theme::font_definitions(files);
    EXPECT_EQ(d.faces.at("monoin").tweak, (gui::FaceTweak{1.0f, 0.41f}));
}

// Regular is present on purpose: if semi borrowed it, its list would begin with "regular". Bold
// has a file of its own and shows that one missing family does not affect another.
TEST_F(FontFixture, AFamilyWithoutAFileFallsBackOnTheBuiltInFacesNotOnRegular) {
    theme::FontFiles files = nothing_present();
    files.regular = {copy("DejaVuSans.ttf", "segoeui.ttf")};
    files.bold = {copy("DejaVuSans-Bold.ttf", "segoeuib.ttf")};
    const gui::FontDefinitions d = theme::font_definitions(files);
    EXPECT_EQ(d.families.at(FontFamily::named("semi")), builtin(FontFamily::proportional()));
    EXPECT_EQ(d.families.at(FontFamily::named("bold")),
              joined({"bold"}, builtin(FontFamily::proportional())));
}

TEST_F(FontFixture, RelativeCandidatesAreNeverTried) {
    // A real face is placed in the folder that becomes the current one, so the bare name
    // "segoeui.ttf" would open if it were tried. Without this copy the test would pass merely
    // because the file was missing.
    copy("DejaVuSans.ttf", "segoeui.ttf");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    theme::FontFiles files = nothing_present();
    files.regular = {"segoeui.ttf"};
    const gui::FontDefinitions d = theme::font_definitions(files);
    // The current directory belongs to the whole process, so it is put back before the check and
    // before the fixture removes the folder.
    std::filesystem::current_path(before);
    EXPECT_FALSE(d.faces.contains("regular"));
}

// Needs a machine with the fonts that FontFiles::system() lists, since it uses no copies. It then
// follows the faces one step further, from the definitions into the text engine of a context.
TEST(ThemeFonts, TheSystemCandidatesFindDebiansFacesAndTheWindowIsGivenThem) {
    const gui::FontDefinitions d = theme::font_definitions(theme::FontFiles::system());
    for (const char* face : {"regular", "semi", "bold", "italic", "bolditalic", "mono", "monoin"}) {
        EXPECT_TRUE(d.faces.contains(face)) << face;
    }
    gui::testing::Harness h;
    theme::install_fonts(h.context);
    gui::Fonts& fonts = gui::text_engine(h.context).fonts();
    EXPECT_TRUE(fonts.has_glyph(theme::italic(14).family, U'ã'));
    EXPECT_TRUE(fonts.has_glyph(theme::mono_inline(14).family, U'x'));
    // The shift has to reach the glyph itself, not just the definitions. The comparison with the
    // plain monospace glyph below shows that the shift belongs to the inline family and was not
    // applied to both.
    EXPECT_FLOAT_EQ(fonts.glyph(theme::mono_inline(14).family, U'x').shift_down_em,
                    d.faces.at("monoin").tweak.shift_down);
    EXPECT_NE(fonts.glyph(theme::mono_inline(14).family, U'x').shift_down_em,
              fonts.glyph(FontFamily::monospace(), U'x').shift_down_em);
}

// Most checks compare two hues that must reduce to the same angle: 360 to 0, -30 to 330, and 720 +
// 200 to 200. The remaining ones pin the colours that the reduced hue gives.
TEST(ThemePalette, AccentColoursFollowTheHueReducedModulo360) {
    const theme::Palette light = theme::palette(false, 0);
    EXPECT_EQ(light.accent, Color::rgb(245, 92, 92));
    EXPECT_EQ(light.accent_text, Color::rgb(233, 53, 53));
    EXPECT_EQ(theme::palette(true, 0).accent, Color::rgb(245, 92, 92));
    // The dark text accent is one degree below the hue.
    EXPECT_EQ(theme::palette(true, 0).accent_text, Color::rgb(249, 139, 141));
    // With hue 1 the dark text accent is computed at 0, so green and blue are equal at 139. With
    // hue 0 it is computed at 359, one degree towards magenta, which lifts blue by 110 / 60, about
    // 2, to 141.
    EXPECT_EQ(theme::palette(true, 1).accent_text, Color::rgb(249, 139, 139));
    for (bool dark : {false, true}) {
        EXPECT_EQ(theme::palette(dark, 360), theme::palette(dark, 0));
        EXPECT_EQ(theme::palette(dark, -30), theme::palette(dark, 330));
        EXPECT_EQ(theme::palette(dark, 720 + 200), theme::palette(dark, 200));
        // Adding 360 to -1e-6 rounds to exactly 360 in a float, whose neighbouring values there
        // are about 3e-5 apart. A reduction that stops after that addition would leave 360 instead
        // of 0.
        EXPECT_EQ(theme::palette(dark, -1e-6f), theme::palette(dark, 0)) << "lands on 360";
    }
    // One hue per sector of the colour wheel.
    EXPECT_EQ(theme::palette(false, 60).accent, Color::rgb(245, 245, 92));
    EXPECT_EQ(theme::palette(false, 120).accent, Color::rgb(92, 245, 92));
    EXPECT_EQ(theme::palette(false, 180).accent, Color::rgb(92, 245, 245));
    EXPECT_EQ(theme::palette(false, 240).accent, Color::rgb(92, 92, 245));
    EXPECT_EQ(theme::palette(false, 300).accent, Color::rgb(245, 92, 245));
    // A hue inside a sector, where one channel is on its way: green stands halfway between 92 and
    // 245, while red and blue stay at their ends.
    EXPECT_EQ(theme::palette(false, 30).accent, Color::rgb(245, 168, 92));
}

TEST(ThemePalette, FaintAccentAndSelectionAreTheAccentAtFixedAlphas) {
    // The hues include a fraction, one just below the full turn, and a negative one several turns
    // away: -1000 reduces to 80.
    for (float hue : {0.0f, 45.5f, 210.0f, 359.9f, -1000.0f}) {
        const theme::Palette light = theme::palette(false, hue);
        const theme::Palette dark = theme::palette(true, hue);
        EXPECT_EQ(light.accent_faint.a, 26);
        EXPECT_EQ(dark.accent_faint.a, 26);
        EXPECT_EQ(light.selection.a, 60);
        EXPECT_EQ(dark.selection.a, 84);
        // Colour channels are stored already multiplied by alpha, and adding 127 before dividing
        // by 255 rounds to the nearest value. At hue 0 red is (245 * 60 + 127) / 255 = 58.
        EXPECT_EQ(light.selection.r, (light.accent.r * 60 + 127) / 255);
        EXPECT_EQ(dark.accent_faint.g, (dark.accent.g * 26 + 127) / 255);
    }
}

// Neither NaN nor infinity has a remainder by 360, so both need a case of their own. Comparing
// whole palettes works because they hold finished colours; a NaN kept in one would not equal
// itself.
TEST(ThemePalette, AHueThatIsNoNumberGivesTheColoursOfHueZero) {
    EXPECT_EQ(theme::palette(false, std::numeric_limits<float>::quiet_NaN()),
              theme::palette(false, 0));
    EXPECT_EQ(theme::palette(true, std::numeric_limits<float>::infinity()),
              theme::palette(true, 0));
}

TEST(ThemePalette, FixedColoursAndColourBlocksAreTheDefaultsOfTheMode) {
    const theme::Palette light = theme::palette(false, 120);
    const theme::Palette dark = theme::palette(true, 120);
    EXPECT_FALSE(light.dark);
    EXPECT_TRUE(dark.dark);
    EXPECT_EQ(light.bg, Color::rgb(255, 255, 255));
    EXPECT_EQ(dark.bg_title, Color::rgb(0x36, 0x36, 0x36));
    // The tints are premultiplied too: alpha 12 with zero channels is a thin black, and four equal
    // values of 14 are white at alpha 14.
    EXPECT_EQ(light.hover_tint, (Color{0, 0, 0, 12}));
    EXPECT_EQ(dark.hover_tint, (Color{14, 14, 14, 14}));
    EXPECT_EQ(dark.active_tint, (Color{20, 20, 20, 20}));
    // Both highlights are one colour at two strengths: 255, 208, 0 multiplied by 100 / 255 gives
    // 100, 82, 0, and by 70 / 255 gives 70, 57, 0.
    EXPECT_EQ(light.highlight_bg, (Color{100, 82, 0, 100}));
    EXPECT_EQ(dark.highlight_bg, (Color{70, 57, 0, 70}));
    EXPECT_EQ(dark.danger, Color::rgb(0xfb, 0x46, 0x4c));
    EXPECT_EQ(light.success, Color::rgb(0x08, 0xb9, 0x4e));

    EXPECT_EQ(light.realce.titulo, (realce::Color{0xb3, 0x59, 0x00, 255}));
    EXPECT_EQ(light.realce.comentario, (realce::Color{0x4f, 0x6b, 0x3f, 255}));
    EXPECT_EQ(dark.realce.texto, (realce::Color{0xd4, 0xd4, 0xd4, 255}));
    EXPECT_EQ(dark.realce.frontmatter, (realce::Color{0x7e, 0xc9, 0xb8, 255}));
    // The single colours above pin a few values by number; comparing the whole block covers the
    // remaining fields against the defaults of the same mode.
    EXPECT_EQ(light.realce, realce::Cores::padrao(false));
    EXPECT_EQ(dark.realce, realce::Cores::padrao(true));
    EXPECT_EQ(light.titulos.titulo, (realce::Color{0x8a, 0x5a, 0x00, 255}));
    EXPECT_EQ(dark.titulos.h6, (realce::Color{0xb1, 0x97, 0xfc, 255}));
    // Whatever colours the user chose elsewhere, the palette starts from the defaults.
    EXPECT_EQ(dark.titulos, titulos::predefinidas(true));
}

TEST(ThemeStyle, ThePaletteIsWrittenIntoTheStyleTheWindowUses) {
    // Each mode gets a new harness, so nothing written for the light style can satisfy a check on
    // the dark one.
    for (bool dark : {false, true}) {
        const theme::Palette p = theme::palette(dark, 200);
        gui::testing::Harness h;
        theme::apply_style(h.context, p);
        const gui::Style& s = *gui::style(h.context);
        const gui::Visuals& v = s.visuals;
        const gui::WidgetStates& w = v.widgets;
        EXPECT_EQ(v.dark, dark);
        EXPECT_EQ(v.caret_width, 1.5f);
        EXPECT_EQ(v.caret_color, p.text);
        // Text colour and rounding are the same in all five widget states, so moving the pointer
        // over a widget changes its border and fill but not its label or shape.
        for (const gui::WidgetVisuals* state :
             {&w.noninteractive, &w.inactive, &w.hovered, &w.active, &w.open}) {
            EXPECT_EQ(state->fg_stroke.color, p.text);
            EXPECT_EQ(state->rounding, 5);
        }
        EXPECT_EQ(w.noninteractive.bg_stroke, (gui::Stroke{1, p.border}));
        EXPECT_EQ(w.inactive.bg_stroke, (gui::Stroke{1, p.border}));
        EXPECT_EQ(w.inactive.bg_fill, p.field_bg);
        EXPECT_EQ(w.inactive.button_fill, p.field_bg);
        // Hovering changes the border from p.border to p.text_faint and the button from the field
        // colour to p.hover_fill.
        EXPECT_EQ(w.hovered.bg_stroke, (gui::Stroke{1, p.text_faint}));
        EXPECT_EQ(w.hovered.button_fill, p.hover_fill);
        EXPECT_EQ(w.active.button_fill, p.hover_fill);
        EXPECT_EQ(v.selection.bg_fill, p.selection);
        EXPECT_EQ(v.selection.stroke, (gui::Stroke{1, p.accent}));
        EXPECT_EQ(v.hyperlink, p.accent_text);
        EXPECT_EQ(v.text_edit_bg, p.field_bg);
        EXPECT_EQ(v.window_fill, p.window_bg);
        EXPECT_EQ(v.window_stroke, (gui::Stroke{1, p.border}));
        EXPECT_EQ(v.window_rounding, 10);
        EXPECT_EQ(v.menu_rounding, 8);
        EXPECT_EQ(v.panel_fill, p.bg);
        // What the palette does not name stays the toolkit's own.
        const gui::Visuals toolkit = dark ? gui::Visuals::dark_mode() : gui::Visuals::light();
        EXPECT_EQ(w.hovered.expansion, toolkit.widgets.hovered.expansion);
        EXPECT_EQ(v.error, toolkit.error);

        EXPECT_EQ(s.spacing.item_spacing, (gui::Vec2{6, 4}));
        EXPECT_EQ(s.spacing.button_padding, (gui::Vec2{10, 4}));
        EXPECT_FALSE(s.selectable_labels);
        using gui::TextStyle;
        EXPECT_EQ(s.font(TextStyle::Small), (gui::FontId{12, FontFamily::proportional()}));
        EXPECT_EQ(s.font(TextStyle::Body), (gui::FontId{14, FontFamily::proportional()}));
        EXPECT_EQ(s.font(TextStyle::Button), (gui::FontId{13.5f, FontFamily::proportional()}));
        EXPECT_EQ(s.font(TextStyle::Heading), theme::semi(19));
        // The one text style compared with a default-constructed Style: the theme sets the other
        // four sizes and leaves this one as it was.
        EXPECT_EQ(s.font(TextStyle::Monospace), gui::Style{}.font(TextStyle::Monospace));

        // The floating bar reserves no width in the layout and is fully transparent while dormant.
        // Opacity then rises in steps, 0, 0.4, 0.7 for the background and 0, 0.6, 1 for the
        // handle. Exact float comparison works because these values are stored, not computed.
        const gui::ScrollStyle& bar = s.spacing.scroll;
        EXPECT_TRUE(bar.floating);
        EXPECT_EQ(bar.bar_width, 10);
        EXPECT_EQ(bar.handle_min_length, 12);
        EXPECT_EQ(bar.bar_inner_margin, 4);
        EXPECT_EQ(bar.bar_outer_margin, 0);
        EXPECT_EQ(bar.floating_width, 2);
        EXPECT_EQ(bar.floating_allocated_width, 0);
        EXPECT_EQ(bar.dormant_background_opacity, 0);
        EXPECT_EQ(bar.active_background_opacity, 0.4f);
        EXPECT_EQ(bar.interact_background_opacity, 0.7f);
        EXPECT_EQ(bar.dormant_handle_opacity, 0);
        EXPECT_EQ(bar.active_handle_opacity, 0.6f);
        EXPECT_EQ(bar.interact_handle_opacity, 1.0f);
        EXPECT_TRUE(bar.foreground_color);
    }
}

}  // namespace
