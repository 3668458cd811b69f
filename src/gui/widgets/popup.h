// Pop-ups: one slot per window holds the id of the one open pop-up (drop-down lists, menus,
// pickers), so opening one closes any other. A pop-up is shown by the code that owns it in
// every frame, placed against the widget that opened it, and closes itself on a click outside,
// on any click or on Escape, as its owner chooses. Context menus open at the pointer on a
// secondary click and may hold submenus; tooltips show once the pointer has rested on a
// widget, enabled or not.
#pragma once

#include <optional>

#include "gui/core/layout.h"
#include "gui/widgets/widgets_text.h"

namespace gui {

// [Slot]
void open_popup(Context& ctx, Id id);
void close_popup(Context& ctx);
void toggle_popup(Context& ctx, Id id);
bool is_popup_open(Context& ctx, Id id);
bool any_popup_open(Context& ctx);
// Whether `id` took the slot in this frame: the press that opened it is not a press outside it.
bool popup_opened_now(Context& ctx, Id id);

enum class PopupClose {
    OnClickOutside,  // a click anywhere but on the pop-up (or its submenus)
    OnAnyClick,      // any click, inside after its content has handled it
    OnlyByOwner,     // neither: the owner closes it
};

enum class PopupPlacement { Below, Above };

struct PopupOptions {
    PopupClose close = PopupClose::OnClickOutside;
    bool close_on_escape = true;
    PopupPlacement placement = PopupPlacement::Below;
    float min_width = 0;  // the opener's width counts as a minimum too
};

// Shows the pop-up `id` while it is open, below or above `opener`, in the pop-up frame, its
// content scrolling beyond the screen's height less 8 points. Returns whether it showed.
bool popup_for(Ui& ui, Id id, const Response& opener, const PopupOptions& options,
               FunctionRef<void(Ui&)> content);
// The same at a point: the pop-up's top-left corner at `position`, kept on the screen.
bool popup_at(Ui& ui, Id id, Vec2 position, const PopupOptions& options,
              FunctionRef<void(Ui&)> content);

// [Menus]
// Opens a menu at the pointer on a secondary click on `response` and shows it while it is
// open; it closes on a click outside or Escape, and when its owner calls `close_popup`.
bool context_menu(Ui& ui, const Response& response, FunctionRef<void(Ui&)> content);
// A line of a menu: the whole width, framed only while hovered.
Response menu_item(Ui& ui, const WidgetText& text);
// A line that opens `content` beside the menu while it is hovered or after a click; hovering
// another line of the same menu closes it. Outside a menu the line is a menu button: a click
// opens `content` beside the region's area as a pop-up, and a second click closes it.
bool submenu(Ui& ui, const WidgetText& text, FunctionRef<void(Ui&)> content);

// [Tooltips]
void tooltip_on_hover(Ui& ui, const Response& response, const WidgetText& text);
void tooltip_on_hover(Ui& ui, const Response& response, FunctionRef<void(Ui&)> content);

}  // namespace gui
