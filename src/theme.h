// The look of the whole window: the system font files loaded into seven named families, the
// colour set computed from the two appearance preferences (dark mode and accent hue), and the
// toolkit style written from it. Nothing here keeps state: the caller holds the palette.
#pragma once

#include <filesystem>
#include <vector>

#include "gui/core/color.h"
#include "gui/core/style.h"
#include "gui/text/font.h"
#include "realce.h"
#include "titulos.h"

namespace gui {
class Context;
}

namespace theme {

// Every colour has its channels multiplied by alpha, as the toolkit's are.
struct Palette {
    bool dark = false;
    gui::Color bg;            // main background, panels, note area
    gui::Color bg_side;       // ribbon, side panels, status bars
    gui::Color bg_title;      // title bar with the tab strip
    gui::Color hover_fill;    // hovered and pressed buttons
    gui::Color border;        // separators, window outline, inactive widgets' outline
    gui::Color hover_tint;    // translucent fill under the pointer
    gui::Color active_tint;   // translucent fill of a selected or active row
    gui::Color text;          // body and widget text, the caret
    gui::Color text_muted;    // secondary text
    gui::Color text_faint;    // faint text and icons; hovered widgets' outline
    gui::Color accent;        // text and icons of selected items
    gui::Color accent_text;   // accent for text on the background; hyperlinks
    gui::Color accent_faint;  // faint accent fills (tags)
    gui::Color selection;     // selected-text background
    gui::Color code_bg;       // code blocks and inline code
    gui::Color window_bg;     // floating windows, menus, pop-ups
    gui::Color field_bg;      // text fields, inactive widgets
    gui::Color danger;        // errors, destructive actions
    gui::Color success;       // confirmations
    gui::Color highlight_bg;  // highlighted text; the unsaved-changes note
    realce::Cores realce;     // source colouring; the frame writes the user's colours here
    titulos::Cores titulos;   // title and headings; likewise

    bool operator==(const Palette&) const = default;
};

// `hue` is in degrees, any value: it is reduced modulo 360.
Palette palette(bool dark, float hue);

// Where each family's font file may be, tried in order; only absolute paths are tried, so the
// Windows drive paths are passed over on other systems.
struct FontFiles {
    std::vector<std::filesystem::path> regular, semi, bold, italic, bold_italic, mono;

    static FontFiles system();
};

// Inline code is set at this fraction of the size of the text around it.
inline constexpr float INLINE_CODE_SCALE = 0.9f;

// How far the inline-code face moves its glyphs down, in its own font size, so that inline code
// at INLINE_CODE_SCALE of the text around it sits on that text's baseline when both are centred
// in one row: the difference of their baselines' heights above the row's middle.
float inline_code_shift(gui::FamilyMetrics text, gui::FamilyMetrics code);

// The toolkit's built-in faces plus the families read from the first readable file of each.
gui::FontDefinitions font_definitions(const FontFiles& files);
// Once per window, before the first frame; never fails (a family with no file keeps the
// built-in faces).
void install_fonts(gui::Context& ctx, const FontFiles& files = FontFiles::system());

// `base` with the palette's visuals, text styles, spacing and scroll bars.
gui::Style style(gui::Style base, const Palette& palette);
void apply_style(gui::Context& ctx, const Palette& palette);

// Fonts of the named families; the proportional family (beginning with "regular") and the
// monospace one (beginning with "mono") are the toolkit's own.
gui::FontId semi(float size);
gui::FontId bold(float size);
gui::FontId italic(float size);
gui::FontId bold_italic(float size);
gui::FontId mono_inline(float size);

}  // namespace theme
