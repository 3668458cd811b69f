// Scroll areas: a viewport into content that may be taller or wider than the room given,
// moved by the wheel and by thin bars that float over the content's edge and thicken under
// the pointer. The offset lives in the context's memory under the area's id, so it survives
// from frame to frame and can be read and set from outside; the content can ask for one of
// its rectangles to be brought into view (`Ui::scroll_to_rect`).
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

#include "gui/core/layout.h"

namespace gui {

struct ScrollOutput {
    Id id;
    Vec2 offset;        // after this frame's scrolling
    Vec2 content_size;  // of what the content laid out
    Rect viewport;      // the visible rectangle, on the screen
};

struct ScrollArea {
    bool horizontal = false;
    bool vertical = true;
    // Tells areas in the same region apart; with none, the area is keyed by its place.
    std::optional<Id> id_salt;
    float max_width = std::numeric_limits<float>::infinity();
    float max_height = std::numeric_limits<float>::infinity();
    // Shrinks the viewport to the content where the content is smaller than the room.
    bool shrink_width = true;
    bool shrink_height = true;
    // Moves to this offset before laying the content out.
    std::optional<Vec2> offset;
    // Room along the viewport's bottom that something floating over the area covers (a status
    // bar): the content scrolls that much further, and what is brought into view stops above it.
    float bottom_room = 0;

    static ScrollArea vertical_only() { return {}; }
    static ScrollArea horizontal_only() { return {.horizontal = true, .vertical = false}; }
    static ScrollArea both() { return {.horizontal = true, .vertical = true}; }

    ScrollArea& salt(std::string_view s);
    ScrollArea& salt(Id id);

    ScrollOutput show(Ui& ui, FunctionRef<void(Ui&)> content) const;
    // Only the rows in view are laid out: `rows(ui, first, end)` draws rows [first, end), each
    // `row_height` high, one item spacing apart.
    ScrollOutput show_rows(Ui& ui, float row_height, std::size_t row_count,
                           FunctionRef<void(Ui&, std::size_t, std::size_t)> rows) const;
    // The same over rows of their own heights: row i lies from `tops[i]` to `tops[i + 1]`
    // below the content's top (`tops` ascending, one more entry than rows, the first 0; the
    // caller keeps it by what the heights depend on). No spacing is added between rows.
    ScrollOutput show_rows(Ui& ui, std::span<const float> tops,
                           FunctionRef<void(Ui&, std::size_t, std::size_t)> rows) const;
};

// The offset of the scroll area `id` (as `ScrollOutput::id` names it), and setting it from
// outside; the new offset is used from the area's next showing.
Vec2 scroll_offset(Context& ctx, Id id);
void set_scroll_offset(Context& ctx, Id id, Vec2 offset);

}  // namespace gui
