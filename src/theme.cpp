/*
 * Computes the colour palette, assembles the font families and writes the toolkit's style from the
 * palette. `palette` takes the fixed colours of the theme first, then derives the accent ones from
 * the hue. `font_definitions` starts from the built-in faces, puts the files found in front of
 * them and then aligns inline code with the body text. The style's heading font and the font
 * helpers at the end refer to families by name, so `install_fonts` has to run before text is laid
 * out with them.
 */
#include "theme.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "gui/core/context.h"
#include "gui/widgets/widgets_text.h"

namespace theme {

namespace {

// Takes 0xRRGGBB; each cast keeps the low byte, so 0xfb464c gives 251, 70, 76.
constexpr gui::Color hex(std::uint32_t value) {
    return gui::Color::rgb(static_cast<std::uint8_t>(value >> 16),
                           static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value));
}

// The channels are already multiplied by `a` and must not exceed it: (70, 57, 0, 70) is a strong
// yellow of about (255, 208, 0) at alpha 70.
constexpr gui::Color premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return {r, g, b, a};
}

gui::Color with_alpha(gui::Color c, std::uint8_t alpha) {
    using gui::Color;
    return {Color::multiply(c.r, alpha), Color::multiply(c.g, alpha), Color::multiply(c.b, alpha),
            Color::multiply(c.a, alpha)};
}

// Clamps before the cast, since converting a float outside the byte's range is undefined. Halves
// round up: 0.5 gives 127.5, then 128.
std::uint8_t channel(float value) {
    return static_cast<std::uint8_t>(std::clamp(std::round(value * 255.0f), 0.0f, 255.0f));
}

// An opaque colour from hue (degrees, any finite value), saturation and lightness, in single
// precision.
gui::Color hsl(float hue, float s, float l) {
    // `c` is the spread between the strongest and weakest channel and `m` the weakest one's level.
    // For hue 0, s 0.88 and l 0.66, `c` is 0.5984 and `m` is 0.3608, so the result is (245, 92,
    // 92).
    const float c = (1 - std::fabs(2 * l - 1)) * s;
    const float m = l - c / 2;
    // `fmod` keeps the sign of its first argument, so -1 stays -1 and is then lifted to 359.
    float h = std::fmod(hue, 360.0f);
    if (h < 0) h += 360;
    const float sector_position = h / 60;
    const float x = c * (1 - std::fabs(std::fmod(sector_position, 2.0f) - 1));
    struct Rgb {
        float r, g, b;
    };
    const Rgb sectors[] = {{c, x, 0}, {x, c, 0}, {0, c, x}, {0, x, c}, {x, 0, c}, {c, 0, x}};
    // A hue just below zero comes back as 360 itself, past the last sector.
    const auto [r, g, b] = sectors[std::min(static_cast<int>(sector_position), 5)];
    return gui::Color::rgb(channel(r + m), channel(g + m), channel(b + m));
}

Palette fixed_colours(bool dark) {
    Palette p;
    p.dark = dark;
    if (dark) {
        p.bg = hex(0x1e1e1e), p.bg_side = hex(0x262626), p.bg_title = hex(0x363636);
        p.hover_fill = hex(0x434343), p.border = hex(0x363636);
        p.hover_tint = premultiplied(14, 14, 14, 14), p.active_tint = premultiplied(20, 20, 20, 20);
        p.text = hex(0xdadada), p.text_muted = hex(0xb3b3b3), p.text_faint = hex(0x707070);
        p.code_bg = hex(0x262626), p.window_bg = hex(0x1e1e1e), p.field_bg = hex(0x2a2a2a);
        p.danger = hex(0xfb464c), p.success = hex(0x44cf6e);
        p.highlight_bg = premultiplied(70, 57, 0, 70);
    } else {
        p.bg = hex(0xffffff), p.bg_side = hex(0xf6f6f6), p.bg_title = hex(0xe4e4e4);
        p.hover_fill = hex(0xd4d4d4), p.border = hex(0xe0e0e0);
        p.hover_tint = premultiplied(0, 0, 0, 12), p.active_tint = premultiplied(0, 0, 0, 20);
        p.text = hex(0x222222), p.text_muted = hex(0x5c5c5c), p.text_faint = hex(0xababab);
        p.code_bg = hex(0xf4f4f4), p.window_bg = hex(0xffffff), p.field_bg = hex(0xffffff);
        p.danger = hex(0xe93147), p.success = hex(0x08b94e);
        p.highlight_bg = premultiplied(100, 82, 0, 100);
    }
    return p;
}

struct FamilyFile {
    const char* name;
    const std::vector<std::filesystem::path>* candidates;
    gui::FaceTweak tweak;
};

constexpr gui::FaceTweak TEXT_TWEAK{1.012f, 0.0f};
constexpr gui::FaceTweak MONO_TWEAK{1.0f, 0.17f};
// Stays when the faces' measures cannot be read.
constexpr gui::FaceTweak MONO_INLINE_TWEAK{1.0f, 0.41f};

std::optional<gui::FaceData> first_readable(const std::vector<std::filesystem::path>& candidates,
                                            gui::FaceTweak tweak) {
    for (const std::filesystem::path& path : candidates) {
        // On POSIX systems "C:/Windows/..." is a relative path and would otherwise be looked up
        // under the working directory.
        if (!path.is_absolute()) continue;
        if (auto face = gui::FaceData::from_file(path, tweak)) return face;
    }
    return std::nullopt;
}

// The inline-code face's shift from the measures of the face that heads the text and of the
// monospace face, whatever files they came from.
void fit_inline_code(gui::FontDefinitions& definitions) {
    const auto& text_faces = definitions.families[gui::FontFamily::proportional()];
    if (text_faces.empty() || !definitions.faces.contains(text_faces.front())) return;
    const std::optional<gui::FamilyMetrics> text =
        gui::face_metrics(definitions.faces.at(text_faces.front()));
    // `at` throws for a missing face, so this may run only once "mono" is stored;
    // `font_definitions` calls it only in that case.
    const std::optional<gui::FamilyMetrics> code = gui::face_metrics(definitions.faces.at("mono"));
    if (text && code)
        definitions.faces["monoin"].tweak.shift_down = inline_code_shift(*text, *code);
}

}  // namespace

float inline_code_shift(gui::FamilyMetrics text, gui::FamilyMetrics code) {
    // Centred in a row, a baseline lies (ascent - descent) / 2 below the row's middle.
    const float text_baseline = (text.ascent_em - text.descent_em()) / 2;
    // The code's measures are in its own smaller em; scaling puts both baselines in the text's
    // units, and the division below turns the result back. With ascent and descent of 0.9 and 0.2
    // for the text and 0.8 and 0.2 for the code, the baselines are 0.35 and 0.27 and the shift is
    // about 0.089.
    const float code_baseline = (code.ascent_em - code.descent_em()) / 2 * INLINE_CODE_SCALE;
    return (text_baseline - code_baseline) / INLINE_CODE_SCALE;
}

Palette palette(bool dark, float hue) {
    // A hue that is no number (a hand-edited preference) would reach an undefined conversion.
    if (!std::isfinite(hue)) hue = 0;
    Palette p = fixed_colours(dark);
    p.accent = hsl(hue, 0.88f, 0.66f);
    p.accent_text = dark ? hsl(hue - 1, 0.90f, 0.76f) : hsl(hue, 0.80f, 0.56f);
    p.accent_faint = with_alpha(p.accent, 26);
    p.selection = with_alpha(p.accent, dark ? 84 : 60);
    // These are presets: the user's own colours have to be written again after each call.
    p.realce = realce::Cores::padrao(dark);
    p.titulos = titulos::predefinidas(dark);
    return p;
}

// Lists Windows, macOS and Linux paths together, without a platform test, because `first_readable`
// passes over those that do not apply. DejaVu's bold file serves both `semi` and `bold`.
FontFiles FontFiles::system() {
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
    const std::string windows = "C:/Windows/Fonts/";
    FontFiles files;
    files.regular = {windows + "segoeui.ttf", "/System/Library/Fonts/SFNS.ttf",
                     dejavu + "DejaVuSans.ttf"};
    files.semi = {windows + "seguisb.ttf", dejavu + "DejaVuSans-Bold.ttf"};
    files.bold = {windows + "segoeuib.ttf", dejavu + "DejaVuSans-Bold.ttf"};
    files.italic = {windows + "segoeuii.ttf", dejavu + "DejaVuSans-Oblique.ttf"};
    files.bold_italic = {windows + "segoeuiz.ttf", dejavu + "DejaVuSans-BoldOblique.ttf"};
    files.mono = {windows + "consola.ttf", "/System/Library/Fonts/Menlo.ttc",
                  dejavu + "DejaVuSansMono.ttf"};
    return files;
}

gui::FontDefinitions font_definitions(const FontFiles& files) {
    using gui::FontFamily;
    gui::FontDefinitions definitions = gui::FontDefinitions::builtin();
    // Every family falls back on the built-in proportional faces as they were before any
    // family replaced them.
    const std::vector<std::string> fallback = definitions.families[FontFamily::proportional()];
    const FamilyFile families[] = {
        {"regular", &files.regular, TEXT_TWEAK},
        {"semi", &files.semi, TEXT_TWEAK},
        {"bold", &files.bold, TEXT_TWEAK},
        {"italic", &files.italic, TEXT_TWEAK},
        {"bolditalic", &files.bold_italic, TEXT_TWEAK},
        {"mono", &files.mono, MONO_TWEAK},
    };
    bool has_mono_inline = false;
    for (const FamilyFile& family : families) {
        const std::string name = family.name;
        std::vector<std::string> list;
        if (std::optional<gui::FaceData> face = first_readable(*family.candidates, family.tweak)) {
            // The shift belongs to the face, so inline code needs a second face over the same
            // file. It is copied here, before `face` is moved away below.
            if (name == "mono") {
                gui::FaceData inline_face = *face;  // shares the bytes
                inline_face.tweak = MONO_INLINE_TWEAK;
                definitions.faces["monoin"] = std::move(inline_face);
                has_mono_inline = true;
            }
            definitions.faces[name] = std::move(*face);
            list.push_back(name);
        }
        // With no file read the list is the fallback alone, so the named families still exist and
        // their fonts resolve.
        list.insert(list.end(), fallback.begin(), fallback.end());

        if (name == "regular") {
            definitions.families[FontFamily::proportional()] = std::move(list);
        } else if (name == "mono") {
            // A longer list means the file was read. The face goes in front of the built-in
            // monospace ones, and the proportional fallback in `list` is left unused.
            if (list.size() > fallback.size()) {
                auto& monospace = definitions.families[FontFamily::monospace()];
                monospace.insert(monospace.begin(), name);
            }
        } else {
            definitions.families[FontFamily::named(name)] = std::move(list);
        }
    }
    std::vector<std::string> mono_inline;
    if (has_mono_inline) {
        mono_inline.push_back("monoin");
        fit_inline_code(definitions);
    }
    // Read after the loop, so the new family becomes "monoin", "mono" and the built-in faces, or
    // just the monospace family when no file was found.
    const auto& monospace = definitions.families[FontFamily::monospace()];
    mono_inline.insert(mono_inline.end(), monospace.begin(), monospace.end());
    definitions.families[FontFamily::named("monoin")] = std::move(mono_inline);
    // The system's faces lend what these lack in the same style.
    using Style = gui::FaceStyle;
    definitions.styles[FontFamily::named("monoin")] = {.kind = Style::Kind::Mono};
    definitions.styles[FontFamily::named("semi")] = {.bold = true};
    definitions.styles[FontFamily::named("bold")] = {.bold = true};
    definitions.styles[FontFamily::named("italic")] = {.italic = true};
    definitions.styles[FontFamily::named("bolditalic")] = {.bold = true, .italic = true};
    return definitions;
}

void install_fonts(gui::Context& ctx, const FontFiles& files) {
    gui::install_fonts(ctx, font_definitions(files));
}

// The visuals of `base` are replaced whole by the toolkit's preset for the theme plus these
// changes; its spacing and fonts keep whatever is not set here.
gui::Style style(gui::Style base, const Palette& p) {
    gui::Visuals v = p.dark ? gui::Visuals::dark_mode() : gui::Visuals::light();
    v.caret_width = 1.5f;
    v.caret_color = p.text;
    gui::WidgetStates& w = v.widgets;
    for (gui::WidgetVisuals* state :
         {&w.noninteractive, &w.inactive, &w.hovered, &w.active, &w.open}) {
        state->fg_stroke.color = p.text;
        state->rounding = 5;
    }
    w.noninteractive.bg_stroke = {1, p.border};
    w.inactive.bg_stroke = {1, p.border};
    w.inactive.bg_fill = p.field_bg;
    w.inactive.button_fill = p.field_bg;
    w.hovered.bg_stroke = {1, p.text_faint};
    w.hovered.button_fill = p.hover_fill;
    w.active.button_fill = p.hover_fill;
    v.selection = {p.selection, {1, p.accent}};
    v.hyperlink = p.accent_text;
    v.text_edit_bg = p.field_bg;
    v.window_fill = p.window_bg;
    v.window_stroke = {1, p.border};
    v.window_rounding = 10;
    v.menu_rounding = 8;
    v.panel_fill = p.bg;
    // `v` is a separate copy and `w` refers into it, so changes made through them after this line
    // would be lost.
    base.visuals = v;

    base.spacing.item_spacing = {6, 4};
    base.spacing.button_padding = {10, 4};
    base.selectable_labels = false;
    using gui::TextStyle;
    base.font(TextStyle::Small) = {12, gui::FontFamily::proportional()};
    base.font(TextStyle::Body) = {14, gui::FontFamily::proportional()};
    base.font(TextStyle::Button) = {13.5f, gui::FontFamily::proportional()};
    base.font(TextStyle::Heading) = semi(19);

    gui::ScrollStyle& scroll = base.spacing.scroll;
    // Floating with no allocated width, the bar lies over the content and takes no room from it;
    // with both dormant opacities at 0 it shows nothing at rest.
    scroll.floating = true;
    scroll.bar_width = 10;
    scroll.handle_min_length = 12;
    scroll.bar_inner_margin = 4;
    scroll.bar_outer_margin = 0;
    scroll.floating_width = 2;
    scroll.floating_allocated_width = 0;
    scroll.dormant_background_opacity = 0;
    scroll.active_background_opacity = 0.4f;
    scroll.interact_background_opacity = 0.7f;
    scroll.dormant_handle_opacity = 0;
    scroll.active_handle_opacity = 0.6f;
    scroll.interact_handle_opacity = 1.0f;
    scroll.foreground_color = true;
    return base;
}

// Starts from the context's present style, so settings that `style` does not write survive and
// repeated calls with one palette give the same result.
void apply_style(gui::Context& ctx, const Palette& palette) {
    gui::set_style(ctx, style(*gui::style(ctx), palette));
}

gui::FontId semi(float size) {
    return {size, gui::FontFamily::named("semi")};
}
gui::FontId bold(float size) {
    return {size, gui::FontFamily::named("bold")};
}
gui::FontId italic(float size) {
    return {size, gui::FontFamily::named("italic")};
}
gui::FontId bold_italic(float size) {
    return {size, gui::FontFamily::named("bolditalic")};
}
// Uses `size` as given; INLINE_CODE_SCALE is not applied here.
gui::FontId mono_inline(float size) {
    return {size, gui::FontFamily::named("monoin")};
}

}  // namespace theme
