/*
 * Builds the light and dark palettes, chooses a widget's look from its interaction state, and
 * keeps the current style in the context's memory. The stored style is const behind a shared
 * pointer, so a change swaps in a new object instead of editing the old one. A pointer obtained
 * from `style` earlier therefore keeps showing the old values until the caller asks again.
 */
#include "gui/core/style.h"

#include "gui/core/context.h"

namespace gui {

namespace {

constexpr Color grey(std::uint8_t v) {
    return Color::rgb(v, v, v);
}

const Id STYLE_ID = Id::make("gui.style");

struct StyleSlot {
    // A new slot already holds a default style with the light visuals, so `set_visuals` can
    // dereference the pointer before any `set_style`.
    std::shared_ptr<const Style> style = std::make_shared<const Style>();
};

}  // namespace

Visuals Visuals::light() {
    Visuals v;
    v.dark = false;
    // Values follow the field order of `WidgetVisuals`; swapping two fields of the same type there
    // would still compile and silently exchange their values here.
    v.widgets.noninteractive = {grey(248), grey(248), {1, grey(190)}, {1, grey(80)}, 2, 0};
    v.widgets.inactive = {grey(230), grey(230), {0, {}}, {1, grey(60)}, 2, 0};
    v.widgets.hovered = {grey(220), grey(220), {1, grey(105)}, {1.5f, grey(0)}, 3, 1};
    v.widgets.active = {grey(165), grey(165), {1, grey(0)}, {2, grey(0)}, 2, 1};
    v.widgets.open = {grey(220), grey(220), {1, grey(160)}, {1, grey(0)}, 2, 0};
    v.selection = {Color::rgb(144, 209, 255), {1, Color::rgb(0, 83, 125)}};
    v.hyperlink = Color::rgb(0, 155, 255);
    v.text_edit_bg = grey(255);
    v.faint_bg = grey(245);
    v.code_bg = grey(230);
    v.warn = Color::rgb(255, 100, 0);
    v.error = Color::rgb(255, 0, 0);
    v.window_fill = grey(248);
    v.window_stroke = {1, grey(190)};
    v.window_rounding = 6;
    v.window_shadow = {{10, 20}, 15, Color::from_straight(0, 0, 0, 25)};
    v.menu_rounding = 6;
    v.popup_shadow = {{6, 10}, 8, Color::from_straight(0, 0, 0, 25)};
    v.panel_fill = grey(248);
    v.caret_width = 2;
    v.caret_color = Color::rgb(0, 83, 125);
    return v;
}

Visuals Visuals::dark_mode() {
    Visuals v;
    v.dark = true;
    v.widgets.noninteractive = {grey(27), grey(27), {1, grey(60)}, {1, grey(140)}, 2, 0};
    v.widgets.inactive = {grey(60), grey(60), {0, {}}, {1, grey(180)}, 2, 0};
    v.widgets.hovered = {grey(70), grey(70), {1, grey(150)}, {1.5f, grey(240)}, 3, 1};
    v.widgets.active = {grey(55), grey(55), {1, grey(255)}, {2, grey(255)}, 2, 1};
    // The one state whose two fills differ: frames get grey 45, buttons grey 27.
    v.widgets.open = {grey(45), grey(27), {1, grey(60)}, {1, grey(210)}, 2, 0};
    v.selection = {Color::rgb(0, 92, 128), {1, Color::rgb(192, 222, 255)}};
    v.hyperlink = Color::rgb(90, 170, 255);
    v.text_edit_bg = grey(10);
    v.faint_bg = grey(5);
    v.code_bg = grey(64);
    v.warn = Color::rgb(255, 143, 0);
    v.error = Color::rgb(255, 0, 0);
    v.window_fill = grey(27);
    v.window_stroke = {1, grey(60)};
    v.window_rounding = 6;
    v.window_shadow = {{10, 20}, 15, Color::from_straight(0, 0, 0, 96)};
    v.menu_rounding = 6;
    v.popup_shadow = {{6, 10}, 8, Color::from_straight(0, 0, 0, 96)};
    v.panel_fill = grey(27);
    v.caret_width = 2;
    v.caret_color = Color::rgb(192, 222, 255);
    return v;
}

std::array<FontId, TEXT_STYLE_COUNT> Style::default_text_styles() {
    // Indexed by `TextStyle`, so the order must match the enum: `Heading` is 3 and gets size 18.
    return {FontId{9, FontFamily::proportional()}, FontId{12.5f, FontFamily::proportional()},
            FontId{12.5f, FontFamily::proportional()}, FontId{18, FontFamily::proportional()},
            FontId{12, FontFamily::monospace()}};
}

const WidgetVisuals& Style::interact(bool enabled, bool hovered, bool active) const {
    // The order sets the priority: disabled beats everything, and a pressed widget that is also
    // hovered looks pressed. `open` is not chosen here. The reference points into this style,
    // which must outlive it.
    if (!enabled) return visuals.widgets.noninteractive;
    if (active) return visuals.widgets.active;
    if (hovered) return visuals.widgets.hovered;
    return visuals.widgets.inactive;
}

std::shared_ptr<const Style> style(Context& ctx) {
    return ctx.memory<StyleSlot>(STYLE_ID).style;
}

void set_style(Context& ctx, Style style) {
    ctx.memory<StyleSlot>(STYLE_ID).style = std::make_shared<const Style>(std::move(style));
}

void set_visuals(Context& ctx, Visuals visuals) {
    Style copy = *gui::style(ctx);
    copy.visuals = std::move(visuals);
    set_style(ctx, std::move(copy));
}

}  // namespace gui
