// The text-edit widget: one-line fields (titles, renames, paths, searches) and multi-line
// editors (a note's body) over a caller's UTF-8 text, edited in place during the frame.
//
// Its state (cursor range and undo history, `TextEditState`) lives in the context under the
// widget's id, so a caller may load it before the widget runs, set the caret or selection,
// request the focus, and store it back; a new id starts fresh. The caller's layouter decides
// every style: what it lays out is exactly what is drawn and what clicks and arrows move over.
// Copy, cut and paste come only as the window's Copy, Cut and Paste events; a key a caller
// consumed earlier in the frame never reaches the widget.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "gui/core/layout.h"
#include "gui/core/layout_frame.h"
#include "gui/text/text.h"
#include "gui/widgets/text_edit_state.h"
#include "platform/text_change.h"

namespace gui {

// Lays out `text` wrapped at `wrap_width` (unlimited in one-line fields). It must lay out
// exactly the text it is given, character for character.
using TextLayouter = std::function<GalleyRef(std::string_view text, float wrap_width)>;

struct TextEditOptions {
    bool multiline = false;
    TextLayouter layouter;               // none: the whole text in `font` and `text_color`
    std::string hint;                    // shown, faint, while the text is empty
    std::optional<FontId> font;          // the style's body font by default
    std::optional<Color> text_color;     // the style's text colour by default
    std::optional<Margin> margin;        // between the frame and the text
    std::optional<float> desired_width;  // the room left in the region by default
    std::size_t desired_rows = 0;        // the least height, in rows: 1 or 4 by default
    bool frame = true;
    bool interactive = true;  // false while a menu or modal above it takes the input
    bool editable = true;     // false: read-only, the text can still be selected and copied
    bool blinking = true;
    bool tab_inserts = false;  // multi-line: Tab types a tab character instead of moving on
    // A value the caller changes whenever it changes the text (its hash will do). While it is
    // the one of the widget's last frame and the widget changed nothing then, the text is taken
    // as that frame's, so an idle frame of a long text never walks it; none: always compared.
    std::optional<std::uint64_t> text_stamp;
    // Told, right before the widget has its text laid out again, which laid-out text it had
    // (`base`) and how the text now differs from that one's (an empty change when it does not):
    // a layouter that made `base` can go on from it without comparing the texts. Nothing is
    // told when the widget does not know (the caller changed the text since the last frame).
    std::function<void(const GalleyRef& base, const platform::TextChange& change)> relayout;
};

struct TextEditOutput {
    Response response;
    GalleyRef galley;
    Vec2 galley_pos;  // where the text's top-left corner is drawn, on the screen
    Rect text_rect;   // the room inside the margins
    std::optional<CursorRange> cursor;
    std::optional<Rect> caret_rect;  // on the screen
    bool changed = false;
    // With `changed`, what the frame's edits replaced in the text given, as one stretch with
    // the bytes it held (stamps left alone).
    std::optional<platform::TextEdit> edited;
    bool clicked = false;  // also when the click only placed the caret
    // The key that ended the editing: Enter, Escape or Tab in a one-line field (the field
    // gives up the focus; Tab passes it on), Tab in a multi-line editor that does not keep it.
    // The key press stays in the frame's input for the caller to read.
    std::optional<Key> ended_by;
};

TextEditOutput text_edit(Ui& ui, Id id, std::string& text, const TextEditOptions& options = {});

// The caller's stamp of the text the widget's last frame changed, told by a caller that holds
// that text just as the widget left it: the next frame given that stamp takes the text as
// known, as after a frame that changed nothing, instead of comparing and counting it again.
void stamp_edited_text(Context& ctx, Id id, std::uint64_t stamp);

// Where a primary press at `screen` would put the caret in the editor that gave `out` over
// `text`: the nearest place, never inside a cluster (an emoji sequence) that it would split.
std::size_t caret_at_point(const TextEditOutput& out, std::string_view text, Vec2 screen);

}  // namespace gui
