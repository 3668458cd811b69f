// The native window behind an interface: the commands the program sends it (move, resize,
// minimise, title, cursor, clipboard, ...), what it reports about itself, and how the loop
// waits on it. `SdlShell` is the real one; `FakeShell` records commands for tests.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "gui/core/geometry.h"
#include "gui/core/input.h"

namespace gui {

enum class ResizeDirection { North, South, East, West, NorthEast, NorthWest, SouthEast, SouthWest };

enum class CursorShape {
    Default,
    PointingHand,
    Text,
    Move,
    Grab,
    Grabbing,
    NotAllowed,
    Crosshair,
    ResizeHorizontal,
    ResizeVertical,
    ResizeNwSe,  // diagonal, north-west to south-east
    ResizeNeSw,  // diagonal, north-east to south-west
    Wait,
};

namespace command {
struct StartMove {};
struct StartResize {
    ResizeDirection direction;
};
struct Minimize {};
struct SetMaximized {
    bool maximized = true;
};
// Asks for the same cancellable close request the system's close button makes.
struct Close {};
struct SetTitle {
    std::string title;
};
struct SetInnerSize {
    Vec2 size;
};
struct SetMinInnerSize {
    Vec2 size;
};
struct SetResizable {
    bool resizable = true;
};
struct SetCursor {
    CursorShape shape;
};
struct CopyText {
    std::string text;
};
// The clipboard's text arrives later as a Paste event; an owner that never answers gives none.
struct RequestPaste {};
// Opened only when `openable_url` accepts it.
struct OpenUrl {
    std::string url;
};
// Where the input method shows its candidates, in points.
struct SetImeArea {
    Rect area;
};
struct SetTextInput {
    bool enabled = true;
};
}  // namespace command

using WindowCommand =
    std::variant<command::StartMove, command::StartResize, command::Minimize, command::SetMaximized,
                 command::Close, command::SetTitle, command::SetInnerSize, command::SetMinInnerSize,
                 command::SetResizable, command::SetCursor, command::CopyText,
                 command::RequestPaste, command::OpenUrl, command::SetImeArea,
                 command::SetTextInput>;

// The resize direction for a pointer within `band` points of the window's border (a corner
// wins when two edges are near), and the pointer shape that shows it.
std::optional<ResizeDirection> resize_direction_at(Rect window, Vec2 pointer, float band);
CursorShape resize_cursor(ResizeDirection direction);

// Whether a URL's scheme is one the desktop's opener is handed: "http://", "https://" or
// "mailto:" in any letter case.
bool openable_url(std::string_view url);

struct WindowInfo {
    Rect inner;  // inner rectangle on the screen, in points
    bool maximized = false;
    bool focused = true;
    float pixels_per_point = 1;
};

struct WindowOptions {
    std::string title = "Vellumark";
    // The X11 class (WM_CLASS) by which desktops group the windows and find their entry.
    std::string application_id;
    // An image file (PNG) for the window's icon; bytes that do not decode give no icon.
    std::span<const std::uint8_t> icon;
    Vec2 size{1280, 800};
    Vec2 min_size{400, 300};
    bool resizable = true;
    bool decorated = false;
    // For captures: kept below other windows and never activated.
    bool below_others = false;
    bool visible = true;
};

class Shell {
public:
    virtual ~Shell() = default;

    // Seconds since the shell started; the frame time.
    virtual double now() const = 0;
    // Waits until an event arrives, `until` (a time of `now`) passes, or `wake` is called, and
    // appends the events that arrived, positions in pixels of the window. True when the
    // window needs drawing even without an event (it was uncovered or resized).
    virtual bool wait(std::optional<double> until, std::vector<Event>& out) = 0;
    // Appends the events that have arrived, without waiting; true as for `wait`.
    virtual bool poll(std::vector<Event>& out) = 0;
    // Safe from any thread: ends a wait early.
    virtual void wake() = 0;
    virtual void apply(const WindowCommand& command) = 0;
    // The modifier keys held now.
    virtual Modifiers modifiers() const = 0;
    // The scale of the display; the program's zoom multiplies it.
    virtual float display_scale() const = 0;
    // Window size in pixels of the drawable area.
    virtual Vec2 pixel_size() const = 0;
    virtual WindowInfo info(float pixels_per_point) const = 0;
    virtual void present() = 0;
};

}  // namespace gui
