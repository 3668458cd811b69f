/*
 * Stateless helpers that find which border a pointer is near, which cursor shows that direction,
 * and whether a URL starts with an accepted scheme.
 */
#include "gui/core/window.h"

namespace gui {

std::optional<ResizeDirection> resize_direction_at(Rect window, Vec2 p, float band) {
    // Comparisons are strict: with the edge at 0 and a band of 5, x = 4 counts and x = 5 does not.
    // Points outside the window count as well.
    const bool left = p.x < window.min.x + band;
    const bool right = p.x > window.max.x - band;
    const bool top = p.y < window.min.y + band;
    const bool bottom = p.y > window.max.y - band;
    using enum ResizeDirection;
    // Corners come first, since a single-edge test would also match there.
    if (left && top) return NorthWest;
    if (left && bottom) return SouthWest;
    if (right && top) return NorthEast;
    if (right && bottom) return SouthEast;
    if (left) return West;
    if (right) return East;
    if (top) return North;
    if (bottom) return South;
    return std::nullopt;
}

CursorShape resize_cursor(ResizeDirection direction) {
    switch (direction) {
        case ResizeDirection::West:
        case ResizeDirection::East:
            return CursorShape::ResizeHorizontal;
        case ResizeDirection::North:
        case ResizeDirection::South:
            return CursorShape::ResizeVertical;
        case ResizeDirection::NorthWest:
        case ResizeDirection::SouthEast:
            return CursorShape::ResizeNwSe;
        case ResizeDirection::NorthEast:
        case ResizeDirection::SouthWest:
            return CursorShape::ResizeNeSw;
    }
    // Reached only by a value outside the enumerators.
    return CursorShape::Default;
}

bool openable_url(std::string_view url) {
    const auto begins = [url](std::string_view scheme) {
        if (url.size() < scheme.size()) return false;
        for (std::size_t i = 0; i < scheme.size(); ++i) {
            const char c = url[i];
            // Only the URL's letters are lowered, so schemes must be passed in lower case.
            if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != scheme[i]) return false;
        }
        return true;
    };
    return begins("http://") || begins("https://") || begins("mailto:");
}

}  // namespace gui
