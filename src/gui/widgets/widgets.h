// The toolkit's widgets: each call allocates its room from the current region, registers it
// with the context, paints it with the style's visuals for its state and returns the
// interaction. Widgets that edit a value change it in place during the frame of the user's
// action and say so in `changed`. Every text is laid out by the text engine.
#pragma once

#include <optional>
#include <string_view>

#include "gui/core/layout.h"
#include "gui/widgets/widgets_text.h"

namespace gui {

struct ValueResponse : Response {
    bool changed = false;
};

struct LabelOptions {
    TextStyle style = TextStyle::Body;
    // Wrapping at the room left; by default in top-down regions and not in rows.
    std::optional<bool> wrap;
    std::size_t max_rows = SIZE_MAX;
    Sense sense = Sense::hover();
};
Response label(Ui& ui, const WidgetText& text, const LabelOptions& options = {});

struct ButtonOptions {
    std::optional<Color> fill;  // replaces the state's button fill
    std::optional<Stroke> stroke;
    bool small = false;  // no vertical padding, no minimum height
    bool selected = false;
    bool frame = true;  // false: only the hovered and pressed states show a fill
    Vec2 min_size;
};
Response button(Ui& ui, const WidgetText& text, const ButtonOptions& options = {});
inline Response small_button(Ui& ui, const WidgetText& text) {
    return button(ui, text, {.small = true});
}
// A button whose content is an image of `image_size` (an emoji, a picture), padded as a text
// button is; a disabled one shows the image faded.
Response image_button(Ui& ui, TextureId texture, Vec2 image_size,
                      const ButtonOptions& options = {});

// A label that shows whether it is the chosen one; a click is the caller's to act on.
struct SelectableOptions {
    // The room taken, the text kept at its left; by default the text's size with the padding.
    std::optional<Vec2> size;
};
Response selectable(Ui& ui, bool selected, const WidgetText& text,
                    const SelectableOptions& options = {});

ValueResponse checkbox(Ui& ui, bool& checked, const WidgetText& text);

// A line across the region (a horizontal line in a column, a vertical one in a row), with
// `spacing` of room, the line in its middle.
Response separator(Ui& ui, float spacing = 6);

// A rail with a handle, and the value written at its right when asked; arrows move it by one
// step, or by a hundredth of the range without steps, while it has the keyboard focus.
struct SliderOptions {
    std::optional<float> width;  // the whole widget's; the style's slider width by default
    // The values the user can reach: the minimum plus whole steps, and the maximum. None: any.
    std::optional<float> step;
    // The number beside the rail, with no decimals for whole steps and two otherwise. Its room
    // is that of the widest value, so that the rail never moves as the number changes.
    bool show_value = false;
};
ValueResponse slider(Ui& ui, float& value, float min, float max, const SliderOptions& options = {});

// A box showing `selected` that opens a list below it, closed by any click. `id_salt` keys
// the list among the window's widgets. The content usually holds selectables.
Response combo_box(Ui& ui, std::string_view id_salt, const WidgetText& selected, float width,
                   FunctionRef<void(Ui&)> content);
// The pop-up id of the list of the drop-down `id_salt`.
Id combo_popup_id(std::string_view id_salt);

// An opaque colour chosen on a saturation and value square and a hue bar, with a sample.
ValueResponse color_picker_rgb(Ui& ui, Color& color);

struct ImageOptions {
    Rect uv{{0, 0}, {1, 1}};
    Color tint = Color::white();
    float rounding = 0;
    Sense sense = Sense::hover();
};
Response image(Ui& ui, TextureId texture, Vec2 size, const ImageOptions& options = {});

// [Colour conversions] Hue in degrees [0, 360), saturation and value in [0, 1].
struct Hsv {
    float h = 0;
    float s = 0;
    float v = 0;
};
Hsv to_hsv(Color rgb);
Color from_hsv(Hsv hsv);

}  // namespace gui
