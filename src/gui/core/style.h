// The look of the toolkit's widgets: text styles mapped to fonts, spacing, paddings, the
// colours and strokes of each interaction state, selection and hyperlink colours, window and
// menu shapes, shadows, the text caret and the floating scroll bars. A style is a plain value;
// the program writes its palette into one and hands it to the context (`set_style`), and a
// region may change its own copy (`Ui::style_mut`) without touching its parent's.
#pragma once

#include <array>
#include <memory>

#include "gui/core/color.h"
#include "gui/core/font_id.h"
#include "gui/core/geometry.h"
#include "gui/core/painter.h"

namespace gui {

class Context;

enum class TextStyle { Small, Body, Button, Heading, Monospace };
inline constexpr int TEXT_STYLE_COUNT = 5;

// How a widget looks in one interaction state.
struct WidgetVisuals {
    Color bg_fill;      // fill of frames such as check boxes and slider rails
    Color button_fill;  // fill of buttons and drop-down boxes
    Stroke bg_stroke;   // outline
    Stroke fg_stroke;   // text and marks
    float rounding = 0;
    float expansion = 0;  // how far the frame grows beyond the widget's rectangle
};

struct WidgetStates {
    WidgetVisuals noninteractive;  // labels, separators, frames
    WidgetVisuals inactive;        // interactive, not hovered
    WidgetVisuals hovered;
    WidgetVisuals active;  // pressed or dragged
    WidgetVisuals open;    // a drop-down whose list is showing
};

struct Selection {
    Color bg_fill;  // behind selected text and selected items
    Stroke stroke;  // text and icons of selected items
};

struct Shadow {
    Vec2 offset;
    float blur = 0;
    Color color;
};

struct Visuals {
    bool dark = false;
    WidgetStates widgets;
    Selection selection;
    Color hyperlink;
    Color text_edit_bg;
    Color faint_bg;  // zebra rows, the track of a scroll bar
    Color code_bg;
    Color warn;
    Color error;

    Color window_fill;
    Stroke window_stroke;
    float window_rounding = 0;
    Shadow window_shadow;
    float menu_rounding = 0;
    Shadow popup_shadow;
    Color panel_fill;

    float caret_width = 1;
    Color caret_color;

    static Visuals light();
    static Visuals dark_mode();

    // The colour of text that no widget state tints, and its faded form for disabled widgets.
    Color text() const { return widgets.noninteractive.fg_stroke.color; }
    Color weak_text() const { return text().gamma_multiply(0.5f); }
};

// Scroll bars that float over the content and thicken under the pointer.
struct ScrollStyle {
    bool floating = true;
    float bar_width = 10;
    float handle_min_length = 12;
    float bar_inner_margin = 4;          // between the content and the bar
    float bar_outer_margin = 0;          // between the bar and the edge of the scroll area
    float floating_width = 2;            // width while the pointer is not over the bar
    float floating_allocated_width = 0;  // room taken from the content
    // Opacity at rest, while the pointer is over the scroll area, and while the bar is
    // hovered or dragged.
    float dormant_background_opacity = 0;
    float active_background_opacity = 0.4f;
    float interact_background_opacity = 0.7f;
    float dormant_handle_opacity = 0;
    float active_handle_opacity = 0.6f;
    float interact_handle_opacity = 1.0f;
    bool foreground_color = true;  // bars in the text colour rather than the widget fill
};

struct Spacing {
    Vec2 item_spacing{8, 3};
    Vec2 button_padding{4, 1};
    Vec2 window_margin{6, 6};
    Vec2 menu_margin{6, 6};
    float indent = 18;
    Vec2 interact_size{40, 18};  // the smallest interactive widget; the height of a row
    float slider_width = 100;
    float combo_width = 100;
    float icon_width = 14;  // the box of a check box
    float icon_spacing = 4;
    float tooltip_width = 500;
    float combo_height = 200;
    ScrollStyle scroll;
};

struct Style {
    std::array<FontId, TEXT_STYLE_COUNT> text_styles = default_text_styles();
    Spacing spacing;
    Visuals visuals = Visuals::light();
    bool selectable_labels = false;
    float tooltip_delay = 0.5f;  // seconds the pointer rests before a tooltip shows

    const FontId& font(TextStyle s) const { return text_styles[static_cast<int>(s)]; }
    FontId& font(TextStyle s) { return text_styles[static_cast<int>(s)]; }
    // The state a widget shows for a response.
    const WidgetVisuals& interact(bool enabled, bool hovered, bool active) const;

    static std::array<FontId, TEXT_STYLE_COUNT> default_text_styles();
};

// The style the context's regions start from.
std::shared_ptr<const Style> style(Context& ctx);
void set_style(Context& ctx, Style style);
void set_visuals(Context& ctx, Visuals visuals);

}  // namespace gui
