// The terminal emulator: a child program on a pseudo terminal, its screen emulated, drawn as a
// grid of cells and fed the keys of the frame. The back end owns the program and the screen and
// reports what happens on a channel; the view draws a back end in a rectangle each frame.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "gui/core/color.h"
#include "gui/core/context.h"
#include "gui/core/font_id.h"
#include "gui/core/geometry.h"
#include "gui/core/input.h"
#include "gui/core/layout.h"
#include "gui/core/texture.h"
#include "platform/channel.h"

namespace gui::term {

namespace events {
struct Output {};  // the program wrote to the screen
struct Title {
    std::string title;
};
struct Exited {};  // the program ended, or the terminal was hung up
}  // namespace events
using BackendEvent = std::variant<events::Output, events::Title, events::Exited>;
// Every event paired with the number of the start whose back end sent it.
using Message = std::pair<std::uint64_t, BackendEvent>;
using Sender = platform::ChannelHandle<Message>;

struct Launch {
    std::uint64_t start = 0;
    // Output asks the window for a frame through this, from the back end's own thread.
    std::shared_ptr<RepaintRequests> repaint;
    Sender sender;
    // The head of the command line as given; one pair of double quotes around a path that
    // holds white space is taken off, since the arguments are passed as a list.
    std::string program;
    std::vector<std::string> arguments;
    std::optional<std::filesystem::path> folder;  // none: this process's current folder
};

// What a key or pointer press does instead of its default meaning.
namespace bound {
struct Ignore {
    bool operator==(const Ignore&) const = default;
};
struct SendBytes {
    std::string bytes;
    bool operator==(const SendBytes&) const = default;
};
struct ScrollPages {
    int pages = 0;  // positive: back into the history
    bool operator==(const ScrollPages&) const = default;
};
}  // namespace bound
using BoundAction = std::variant<bound::Ignore, bound::SendBytes, bound::ScrollPages>;

struct KeyTrigger {
    Key key;
    Modifiers modifiers;
    bool operator==(const KeyTrigger&) const = default;
};
struct PointerTrigger {
    PointerButton button;
    Modifiers modifiers;
    bool operator==(const PointerTrigger&) const = default;
};
using Trigger = std::variant<KeyTrigger, PointerTrigger>;

struct Binding {
    Trigger trigger;
    BoundAction action;
    bool operator==(const Binding&) const = default;
};

// The view's own bindings (scrolling the history with Shift and the page keys).
std::vector<Binding> default_bindings();
// `base` with `added` after it; an added binding replaces one of `base` with the same trigger.
std::vector<Binding> with_bindings(std::vector<Binding> base, const std::vector<Binding>& added);

// The sixteen terminal colours, then the foreground and the background.
struct Palette {
    std::array<Color, 16> ansi{};
    Color foreground;
    Color background;
    bool operator==(const Palette&) const = default;
};

class Screen;  // the emulated screen, its history and its selection

class Backend {
public:
    virtual ~Backend() = default;  // ends the program and closes the pseudo terminal
    virtual void write(std::string_view bytes) = 0;
    // The view's size in points and one character cell's; the grid is what fits.
    virtual void resize(Vec2 area, Vec2 cell) = 0;
    // Empty when nothing is selected.
    virtual std::string selected_text() const = 0;
    // What the view draws and sends keys through; none for a back end without a screen.
    virtual Screen* screen() = 0;
};

// Starts the program on a new pseudo terminal. The error is the system's own text.
std::expected<std::unique_ptr<Backend>, std::string> start(Launch launch);

// The colour image of an emoji the cell holds (its character, and U+FE0F when it follows), or
// none to draw the character from the fonts.
using EmojiImages = std::function<std::optional<TextureId>(std::string_view emoji)>;

struct ViewOptions {
    bool focused = false;  // keys and text of this frame go to the program
    FontId font;
    Palette palette;
    std::vector<Binding> bindings = default_bindings();
    EmojiImages emoji;
};

// One character cell of the view in `font`: as wide as a capital M, as high as the font's rows.
Vec2 cell_size(Ui& ui, const FontId& font);

// Draws `backend` over `area.rect`, which the caller registered for clicks and drags (it
// decides the focus from that response). With the focus the view reads this frame's key and text
// events and leaves them consumed; under the pointer, the wheel and selection drags. The wheel
// scrolls the history, or turns into arrow keys for a program on the alternate screen, or into
// wheel reports for a program that asked for mouse reports.
//
// The view draws the newest complete picture of the screen it can have without waiting for the
// reading thread. Each cell's character sits in its column: characters the monospace face lacks
// come from a fallback face at the cell's width (two cells for a wide one), a combining mark is
// drawn over its letter, and an emoji with a colour image is drawn as that image.
void view(Ui& ui, const Response& area, Backend& backend, const ViewOptions& options);

}  // namespace gui::term
