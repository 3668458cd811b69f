/*
 * Opens the window with its GL context, turns SDL events into toolkit events and carries out
 * window commands. wait() blocks for one event, then poll() empties the queue; both go through
 * translate(), whose result says that a redraw is needed. Text from the clipboard worker is queued
 * under a mutex, and wake() posts an event so that a blocked wait() returns and poll() hands the
 * text over. Sizes exist in window units, drawable pixels and points; info() records the points
 * scale that apply() converts with. The direct Xlib requests do nothing when SDL is not running on
 * X11.
 */
#include "gui/backend/sdl_shell.h"

// Before Xlib, which defines `Status` as a macro.
#include "platform/process.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef CursorShape  // an X11 macro, and the name of our cursor enum

#include <cmath>

#include "gui/core/image_codec.h"
#include "platform/x11_errors.h"

namespace gui {

namespace {

// SDL reports wheel notches; one notch scrolls this many pixels, and with Ctrl zooms by this.
constexpr float PIXELS_PER_NOTCH = 50;
// Notches are an exponent: two give 1.1 * 1.1 = 1.21, and one back gives about 0.91, so equal
// turns both ways cancel out.
constexpr float ZOOM_PER_NOTCH = 1.1f;

constexpr const char* CANNOT_OPEN = "Não foi possível abrir a janela: ";
constexpr int VIDEO_TRIES = 3;

// Each KMOD mask covers the left and the right key, so a test against zero accepts either one.
Modifiers modifiers_of(Uint16 mod) {
    return {.ctrl = (mod & KMOD_CTRL) != 0,
            .shift = (mod & KMOD_SHIFT) != 0,
            .alt = (mod & KMOD_ALT) != 0};
}

// The range checks rely on Key listing its letters, digits and function keys consecutively: SDLK_c
// is 2 past SDLK_a and becomes Key::A + 2. Keypad keys fold into their ordinary counterparts, and
// is_keypad() keeps the difference. A key without a counterpart gives nullopt, and translate()
// drops it.
std::optional<Key> key_of(SDL_Keycode code) {
    if (code >= SDLK_a && code <= SDLK_z) return Key(int(Key::A) + (code - SDLK_a));
    if (code >= SDLK_0 && code <= SDLK_9) return Key(int(Key::Num0) + (code - SDLK_0));
    if (code >= SDLK_F1 && code <= SDLK_F12) return Key(int(Key::F1) + (code - SDLK_F1));
    if (code >= SDLK_KP_1 && code <= SDLK_KP_9) return Key(int(Key::Num1) + (code - SDLK_KP_1));
    switch (code) {
        // SDL places keypad 0 after keypad 9, so the range above cannot cover it.
        case SDLK_KP_0:
            return Key::Num0;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Enter;
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_DELETE:
            return Key::Delete;
        case SDLK_INSERT:
            return Key::Insert;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_HOME:
            return Key::Home;
        case SDLK_END:
            return Key::End;
        case SDLK_PAGEUP:
            return Key::PageUp;
        case SDLK_PAGEDOWN:
            return Key::PageDown;
        case SDLK_LEFT:
            return Key::ArrowLeft;
        case SDLK_RIGHT:
            return Key::ArrowRight;
        case SDLK_UP:
            return Key::ArrowUp;
        case SDLK_DOWN:
            return Key::ArrowDown;
        case SDLK_MINUS:
        case SDLK_KP_MINUS:
            return Key::Minus;
        case SDLK_PLUS:
        case SDLK_KP_PLUS:
            return Key::Plus;
        case SDLK_EQUALS:
            return Key::Equals;
        case SDLK_COMMA:
            return Key::Comma;
        case SDLK_PERIOD:
            return Key::Period;
        case SDLK_SLASH:
            return Key::Slash;
        case SDLK_BACKSLASH:
            return Key::Backslash;
        case SDLK_SEMICOLON:
            return Key::Semicolon;
        case SDLK_QUOTE:
            return Key::Quote;
        case SDLK_BACKQUOTE:
            return Key::Backtick;
        case SDLK_LEFTBRACKET:
            return Key::OpenBracket;
        case SDLK_RIGHTBRACKET:
            return Key::CloseBracket;
        default:
            return std::nullopt;
    }
}

// SDL numbers the main keypad keys in one run from divide to period, with the operators, Enter and
// the digits between them.
bool is_keypad(SDL_Keycode code) {
    return code >= SDLK_KP_DIVIDE && code <= SDLK_KP_PERIOD;
}

std::optional<PointerButton> button_of(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return PointerButton::Primary;
        case SDL_BUTTON_RIGHT:
            return PointerButton::Secondary;
        case SDL_BUTTON_MIDDLE:
            return PointerButton::Middle;
        case SDL_BUTTON_X1:
            return PointerButton::Extra1;
        case SDL_BUTTON_X2:
            return PointerButton::Extra2;
        default:
            return std::nullopt;
    }
}

// SDL has no open or closed grabbing hand among its system cursors, so both grab shapes share the
// pointing hand.
SDL_SystemCursor system_cursor(CursorShape shape) {
    switch (shape) {
        case CursorShape::Default:
            return SDL_SYSTEM_CURSOR_ARROW;
        case CursorShape::PointingHand:
        case CursorShape::Grab:
        case CursorShape::Grabbing:
            return SDL_SYSTEM_CURSOR_HAND;
        case CursorShape::Text:
            return SDL_SYSTEM_CURSOR_IBEAM;
        case CursorShape::Move:
            return SDL_SYSTEM_CURSOR_SIZEALL;
        case CursorShape::NotAllowed:
            return SDL_SYSTEM_CURSOR_NO;
        case CursorShape::Crosshair:
            return SDL_SYSTEM_CURSOR_CROSSHAIR;
        case CursorShape::ResizeHorizontal:
            return SDL_SYSTEM_CURSOR_SIZEWE;
        case CursorShape::ResizeVertical:
            return SDL_SYSTEM_CURSOR_SIZENS;
        case CursorShape::ResizeNwSe:
            return SDL_SYSTEM_CURSOR_SIZENWSE;
        case CursorShape::ResizeNeSw:
            return SDL_SYSTEM_CURSOR_SIZENESW;
        case CursorShape::Wait:
            return SDL_SYSTEM_CURSOR_WAIT;
    }
    // Reached only by a value outside the enumerators; the switch has no default, which lets the
    // compiler warn when a new shape is left out.
    return SDL_SYSTEM_CURSOR_ARROW;
}

// The window manager's codes for _NET_WM_MOVERESIZE.
int move_resize_code(ResizeDirection direction) {
    // The codes run clockwise from the top left corner, so East is 3 and West is 7.
    switch (direction) {
        case ResizeDirection::NorthWest:
            return 0;
        case ResizeDirection::North:
            return 1;
        case ResizeDirection::NorthEast:
            return 2;
        case ResizeDirection::East:
            return 3;
        case ResizeDirection::SouthEast:
            return 4;
        case ResizeDirection::South:
            return 5;
        case ResizeDirection::SouthWest:
            return 6;
        case ResizeDirection::West:
            return 7;
    }
    return 8;
}
// Shares the number space of the resize codes: 0 to 7 name an edge or corner, 8 moves the whole
// window.
constexpr int MOVE_CODE = 8;

struct X11Window {
    Display* display = nullptr;
    Window window = 0;
};

// Gives SDL's own X connection and window, which stay SDL's property and must not be closed here.
// Under Wayland the result is nullopt, and the callers then return without doing anything.
std::optional<X11Window> x11_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL compares this version with its own before filling the struct, so it must be set before
    // the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    return X11Window{info.info.x11.display, info.info.x11.window};
}

// The desktop's opener with the URL as its one argument; a failure to start it shows nothing.
void open_url(const std::string& url) {
    (void)platform::start_process("xdg-open", {url}, platform::ProgramLookup::SearchPath);
}

// A busy display refuses SDL's connection now and then though it is there (about one start in
// ten under load); a display that is missing fails every try at once.
bool start_video() {
    // There is no pause between tries, so a missing display costs little time. After the last
    // failure SDL_GetError() still holds the reason, which open() adds to its message.
    for (int attempt = 0; attempt < VIDEO_TRIES; ++attempt) {
        if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
    }
    return false;
}

}  // namespace

std::expected<std::unique_ptr<SdlShell>, std::string> SdlShell::open(const WindowOptions& options) {
    // The clipboard worker talks to X from its own thread.
    XInitThreads();
    platform::survive_x11_windows_gone();
    // Only a display the user sees: without one SDL would fall back to drawing off screen, and
    // the program would run on with nobody able to reach it. SDL_VIDEODRIVER still overrides.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    // The driver hint above is read during this call, so it has to be set earlier.
    if (!start_video()) {
        return std::unexpected(std::string(CANNOT_OPEN) + SDL_GetError());
    }
    // Without this hint SDL swallows the click that gives the window the focus, and the user would
    // have to press a button twice.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // SDL otherwise asks the window manager to switch compositing off for this window.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The GL attributes must be set before the window is created, because SDL chooses the window's
    // pixel format from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    // The shell exists before its window, so every early return below runs the destructor, which
    // releases whatever has been made so far and shuts SDL down. Plain new is used because
    // make_unique cannot reach the private constructor.
    std::unique_ptr<SdlShell> shell(new SdlShell());
    // With high DPI allowed, the drawable can have more pixels than the window has units, which is
    // why window_to_pixels() measures the ratio.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (!options.decorated) flags |= SDL_WINDOW_BORDERLESS;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    // A window kept below the others must not flash on top first: it is shown only after
    // its state is set.
    if (options.below_others || !options.visible) flags |= SDL_WINDOW_HIDDEN;
    shell->window_ =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         int(options.size.x), int(options.size.y), flags);
    if (shell->window_ == nullptr) {
        return std::unexpected(std::string(CANNOT_OPEN) + SDL_GetError());
    }
    SDL_SetWindowMinimumSize(shell->window_, int(options.min_size.x), int(options.min_size.y));
    shell->gl_ = SDL_GL_CreateContext(shell->window_);
    if (shell->gl_ == nullptr) {
        return std::unexpected(std::string("Não foi possível criar o contexto OpenGL 3.3: ") +
                               SDL_GetError());
    }
    SDL_GL_MakeCurrent(shell->window_, shell->gl_);
    // An interval of 1 makes the buffer swap wait for the display's refresh, which paces drawing
    // and avoids tearing.
    SDL_GL_SetSwapInterval(1);
    // SDL starts with text input on; it is turned on while a text field has the keyboard.
    SDL_StopTextInput();
    // The zero point of now(); deadlines given to wait() are seconds counted from here.
    shell->start_ = SDL_GetPerformanceCounter();
    // Must come before the clipboard reader is made, since its callback calls wake(), which posts
    // this event type.
    shell->wake_event_ = SDL_RegisterEvents(1);
    // The callback may hold a plain pointer because the shell owns the reader, and the destructor
    // joins the reader's threads before anything else goes.
    SdlShell* raw = shell.get();
    shell->clipboard_ = std::make_unique<X11ClipboardReader>([raw](std::string text) {
        {
            // This runs on a clipboard worker thread. The inner block releases the lock before
            // wake(), and the text is queued first so that the woken loop finds it.
            std::lock_guard lock(raw->pastes_mutex_);
            raw->pastes_.push_back(std::move(text));
        }
        raw->wake();
    });
    if (!options.application_id.empty()) shell->set_application_id(options.application_id);
    shell->set_icon(options.icon);
    if (options.below_others) {
        // The window manager reads these properties when the window is mapped, so they are written
        // while it is still hidden.
        shell->keep_below_others();
        SDL_ShowWindow(shell->window_);
    }
    return shell;
}

SdlShell::~SdlShell() {
    // The workers go first: one that is still delivering calls wake(), which needs SDL running and
    // the paste queue alive. Waiting for the member's own destruction would be too late, as that
    // happens after SDL_Quit().
    clipboard_.reset();
    for (SDL_Cursor* c : cursors_) {
        if (c != nullptr) SDL_FreeCursor(c);
    }
    // The GL context is deleted before the window it was made for, and SDL_Quit() comes after
    // everything that belongs to SDL. The null checks serve an open() that stopped halfway.
    if (gl_ != nullptr) SDL_GL_DeleteContext(gl_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
}

void SdlShell::keep_below_others() {
    auto x = x11_of(window_);
    if (!x) return;
    const Atom state = XInternAtom(x->display, "_NET_WM_STATE", False);
    const Atom below = XInternAtom(x->display, "_NET_WM_STATE_BELOW", False);
    // Replaces the whole list of states with this single one. Format 32 means an array of C longs
    // to Xlib, and Atom has that size.
    XChangeProperty(x->display, x->window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&below), 1);
    // A user time of 0 tells the window manager not to give the new window the focus.
    const Atom user_time = XInternAtom(x->display, "_NET_WM_USER_TIME", False);
    // It has to be a long: Xlib reads a format 32 item as a long even where that is 8 bytes wide,
    // so an int would be read past its end.
    const long zero = 0;
    XChangeProperty(x->display, x->window, user_time, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&zero), 1);
    // Xlib only buffers requests; the flush sends them now instead of at some later call.
    XFlush(x->display);
}

void SdlShell::set_application_id(const std::string& id) {
    auto x = x11_of(window_);
    if (!x) return;
    // XClassHint takes pointers to non-const characters, so the instance and class names get
    // writable copies, both holding the same id.
    std::string name = id;
    std::string klass = id;
    XClassHint hint{name.data(), klass.data()};
    XSetClassHint(x->display, x->window, &hint);
    XFlush(x->display);
}

void SdlShell::set_icon(std::span<const std::uint8_t> png) {
    const std::optional<Image> image = decode_image(png);
    if (!image) return;
    // The surface borrows the decoded pixels instead of copying them, so image must outlive it.
    // Rows are packed at 4 bytes a pixel: a 64 pixel wide icon has a pitch of 256.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(image->rgba.data()), image->width, image->height, 32,
        image->width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return;
    SDL_SetWindowIcon(window_, surface);
    // SDL keeps its own copy of the icon, so the surface can go at once.
    SDL_FreeSurface(surface);
}

double SdlShell::now() const {
    // The subtraction is done on whole ticks before converting to double, which keeps small
    // differences exact even when the counter itself is huge.
    return double(SDL_GetPerformanceCounter() - start_) / double(SDL_GetPerformanceFrequency());
}

// Without a deadline this blocks until an event comes, so work from another thread must call
// wake() to be noticed. A deadline already past still collects what is queued.
bool SdlShell::wait(std::optional<double> until, std::vector<Event>& out) {
    SDL_Event e;
    int got = 0;
    if (until) {
        const double seconds = *until - now();
        // Rounded up, so that 0.4 ms left waits 1 ms; rounding down to 0 would return before the
        // deadline and make the caller spin.
        const int ms = seconds <= 0 ? 0 : int(std::ceil(seconds * 1000));
        got = SDL_WaitEventTimeout(&e, ms);
    } else {
        got = SDL_WaitEvent(&e);
    }
    const bool needs_frame = got && translate(e, out);
    // poll() stands first because || would skip it when a frame is already needed, leaving queued
    // events and pastes behind.
    return poll(out) || needs_frame;
}

bool SdlShell::poll(std::vector<Event>& out) {
    SDL_Event e;
    // Here too translate() is the left operand, so that each event is translated even after one
    // has asked for a frame.
    bool needs_frame = false;
    while (SDL_PollEvent(&e)) needs_frame = translate(e, out) || needs_frame;
    // Comes after the queue is drained: translate() has by then cleared wake_pending_, so a text
    // queued before that is taken here, and a later one posts a new wake event.
    take_arrived_pastes(out);
    return needs_frame;
}

// May be called from any thread, as the clipboard callback does. The exchange lets only the first
// of several calls post an event; the rest rely on the one still queued, so the SDL queue does not
// fill up with wakes.
void SdlShell::wake() {
    if (wake_pending_.exchange(true)) return;
    SDL_Event e{};
    e.type = wake_event_;
    SDL_PushEvent(&e);
}

// Moves the texts out in order of arrival. Holding the lock throughout keeps a worker from adding
// a text between the loop and the clear, which would lose it.
void SdlShell::take_arrived_pastes(std::vector<Event>& out) {
    std::lock_guard lock(pastes_mutex_);
    for (std::string& text : pastes_) out.push_back(event::Paste{std::move(text)});
    pastes_.clear();
}

// Drawable pixels per window unit, for example 1600 / 800 = 2 on a doubled display. Only the width
// is measured, so both axes share the ratio; a width of zero gives 1 and avoids the division.
float SdlShell::window_to_pixels() const {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GL_GetDrawableSize(window_, &pw, &ph);
    return w > 0 ? float(pw) / float(w) : 1.0f;
}

// Appends the toolkit's events to out and returns true only for window changes that have no event
// of their own but call for a new frame. False therefore does not mean that nothing was appended.
bool SdlShell::translate(const SDL_Event& e, std::vector<Event>& out) {
    const float scale = window_to_pixels();
    // SDL reports the pointer in window units, while the toolkit's events carry drawable pixels.
    auto at = [scale](int x, int y) { return Vec2{float(x), float(y)} * scale; };
    // The type is handed out at run time by SDL_RegisterEvents(), so it cannot be a case label in
    // the switch below.
    if (e.type == wake_event_) {
        // Only ends the wait: the runner looks at the repaint requests again.
        wake_pending_ = false;
        return false;
    }
    switch (e.type) {
        case SDL_QUIT:
            out.push_back(event::CloseRequested{});
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    out.push_back(event::CloseRequested{});
                    break;
                case SDL_WINDOWEVENT_LEAVE:
                    out.push_back(event::PointerGone{});
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    out.push_back(event::WindowFocus{true});
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    out.push_back(event::WindowFocus{false});
                    break;
                default:
                    return true;  // shown, uncovered, resized, maximised...
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const auto key = key_of(e.key.keysym.sym);
            // Keys without a counterpart are dropped here; text typed with them still arrives
            // through SDL_TEXTINPUT.
            if (!key) break;
            const Modifiers mods = modifiers_of(e.key.keysym.mod);
            const bool pressed = e.type == SDL_KEYDOWN;
            // Only plain Ctrl+C, Ctrl+X and Ctrl+V are also clipboard commands; with Shift
            // they stay keys (a terminal uses them).
            if (pressed && mods == CTRL_KEY) {
                // Copy and Cut go out at once, ahead of the key event itself. Paste only starts a
                // read on a worker, and its text follows in a later poll() as event::Paste.
                if (*key == Key::C) out.push_back(event::Copy{});
                if (*key == Key::X) out.push_back(event::Cut{});
                if (*key == Key::V) clipboard_->request();
            }
            out.push_back(
                event::Key{*key, pressed, e.key.repeat != 0, mods, is_keypad(e.key.keysym.sym)});
            break;
        }
        case SDL_TEXTINPUT:
            out.push_back(event::Text{e.text.text});
            break;
        case SDL_TEXTEDITING:
            out.push_back(event::Composition{e.edit.text});
            break;
        case SDL_MOUSEMOTION:
            out.push_back(event::PointerMoved{at(e.motion.x, e.motion.y)});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const auto button = button_of(e.button.button);
            if (!button) break;
            // SDL's button event carries no modifiers, so the keyboard state is asked for at the
            // time of translation.
            out.push_back(event::PointerButton{at(e.button.x, e.button.y), *button,
                                               e.type == SDL_MOUSEBUTTONDOWN,
                                               modifiers_of(SDL_GetModState())});
            break;
        }
        case SDL_MOUSEWHEEL: {
            const Modifiers mods = modifiers_of(SDL_GetModState());
            // SDL counts x positive to the right and y positive away from the user. Only x is
            // negated, so a turn to the right comes out negative while one upwards stays positive.
            // The precise values keep fractions of a notch.
            const Vec2 notches{-e.wheel.preciseX, e.wheel.preciseY};
            if (mods.ctrl) {
                // With Ctrl held a purely sideways turn produces nothing, as its factor would be
                // 1.
                if (notches.y != 0) out.push_back(event::Zoom{std::pow(ZOOM_PER_NOTCH, notches.y)});
            } else {
                // Half a notch on a display with scale 2 scrolls 0.5 * 50 * 2 = 50 pixels.
                out.push_back(event::Scroll{notches * (PIXELS_PER_NOTCH * scale), mods});
            }
            break;
        }
        case SDL_DROPFILE:
            // SDL leaves the file name to the receiver of the event, so it is freed here, after
            // the event has been built from it.
            if (e.drop.file != nullptr) {
                out.push_back(event::DroppedFile{e.drop.file});
                SDL_free(e.drop.file);
            }
            break;
        default:
            break;
    }
    return false;
}

// Hands a drag over to the window manager: release the pointer, find where it is, send the
// request, then tell SDL that the button is up. direction is a code from move_resize_code() or
// MOVE_CODE.
void SdlShell::start_window_manager_drag(int direction) {
    auto x = x11_of(window_);
    if (!x) return;
    // The window manager takes the pointer from here; SDL must let go of it first.
    SDL_CaptureMouse(SDL_FALSE);
    // While this client holds the pointer grab that came with the button press, the window manager
    // cannot take one of its own.
    XUngrabPointer(x->display, CurrentTime);
    Window root = 0, child = 0;
    int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
    unsigned mask = 0;
    // The request needs the position relative to the root window, and the made-up release below
    // also uses the one relative to this window.
    XQueryPointer(x->display, x->window, &root, &child, &root_x, &root_y, &win_x, &win_y, &mask);

    XEvent request{};
    request.xclient.type = ClientMessage;
    // The event is sent to the root window, where the window manager listens, so this field is
    // what names the window to be dragged.
    request.xclient.window = x->window;
    request.xclient.message_type = XInternAtom(x->display, "_NET_WM_MOVERESIZE", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = root_x;
    request.xclient.data.l[1] = root_y;
    request.xclient.data.l[2] = direction;
    // The drag is tied to the primary button, and the release below names the same one.
    request.xclient.data.l[3] = Button1;
    request.xclient.data.l[4] = 1;  // a normal application asks
    XSendEvent(x->display, DefaultRootWindow(x->display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);

    // The real release goes to the window manager; without one of its own SDL would think the
    // button still down and drop the next press.
    XEvent release{};
    release.xbutton.type = ButtonRelease;
    release.xbutton.display = x->display;
    release.xbutton.window = x->window;
    release.xbutton.root = root;
    release.xbutton.x = win_x;
    release.xbutton.y = win_y;
    release.xbutton.x_root = root_x;
    release.xbutton.y_root = root_y;
    release.xbutton.button = Button1;
    release.xbutton.same_screen = True;
    // Goes to our own window, so SDL reads it back from its connection like a real release.
    XSendEvent(x->display, x->window, False, ButtonReleaseMask, &release);
    XFlush(x->display);
}

// The branches are chosen by type at compile time and there is no final else, so a new command
// without a branch compiles and is silently ignored.
void SdlShell::apply(const WindowCommand& command) {
    // Turns points into window units: at 3 pixels a point and 2 pixels a window unit the factor is
    // 1.5, and a width of 400 points becomes 600. The points scale is the one last given to
    // info(), or 1 before its first call.
    const float to_window = last_pixels_per_point_ / window_to_pixels();
    std::visit(
        [&](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, command::StartMove>) {
                start_window_manager_drag(MOVE_CODE);
            } else if constexpr (std::is_same_v<C, command::StartResize>) {
                start_window_manager_drag(move_resize_code(c.direction));
            } else if constexpr (std::is_same_v<C, command::Minimize>) {
                SDL_MinimizeWindow(window_);
            } else if constexpr (std::is_same_v<C, command::SetMaximized>) {
                c.maximized ? SDL_MaximizeWindow(window_) : SDL_RestoreWindow(window_);
            } else if constexpr (std::is_same_v<C, command::Close>) {
                // The runner turns a close into a close request; nothing reaches here.
            } else if constexpr (std::is_same_v<C, command::SetTitle>) {
                SDL_SetWindowTitle(window_, c.title.c_str());
            } else if constexpr (std::is_same_v<C, command::SetInnerSize>) {
                SDL_SetWindowSize(window_, int(c.size.x * to_window), int(c.size.y * to_window));
            } else if constexpr (std::is_same_v<C, command::SetMinInnerSize>) {
                SDL_SetWindowMinimumSize(window_, int(c.size.x * to_window),
                                         int(c.size.y * to_window));
            } else if constexpr (std::is_same_v<C, command::SetResizable>) {
                SDL_SetWindowResizable(window_, c.resizable ? SDL_TRUE : SDL_FALSE);
            } else if constexpr (std::is_same_v<C, command::SetCursor>) {
                // Cursors are made on first use and kept until the destructor. The slot is the
                // shape's enum value, so the array needs as many places as CursorShape has values.
                // A failed creation leaves the slot null and is tried again next time.
                SDL_Cursor*& cursor = cursors_[std::size_t(c.shape)];
                if (cursor == nullptr) cursor = SDL_CreateSystemCursor(system_cursor(c.shape));
                if (cursor != nullptr) SDL_SetCursor(cursor);
            } else if constexpr (std::is_same_v<C, command::CopyText>) {
                SDL_SetClipboardText(c.text.c_str());
            } else if constexpr (std::is_same_v<C, command::RequestPaste>) {
                clipboard_->request();
            } else if constexpr (std::is_same_v<C, command::OpenUrl>) {
                // openable_url() decides which addresses may reach the desktop's opener; others
                // are dropped without a message.
                if (openable_url(c.url)) open_url(c.url);
            } else if constexpr (std::is_same_v<C, command::SetImeArea>) {
                // The input method places its candidate window by this rectangle, which SDL
                // expects in window units.
                SDL_Rect r{int(c.area.min.x * to_window), int(c.area.min.y * to_window),
                           int(c.area.width() * to_window), int(c.area.height() * to_window)};
                SDL_SetTextInputRect(&r);
            } else if constexpr (std::is_same_v<C, command::SetTextInput>) {
                c.enabled ? SDL_StartTextInput() : SDL_StopTextInput();
            }
        },
        command);
}

Modifiers SdlShell::modifiers() const {
    return modifiers_of(SDL_GetModState());
}

float SdlShell::display_scale() const {
    return window_to_pixels();
}

// The drawable's size rather than the window's, which is smaller on a high DPI display.
Vec2 SdlShell::pixel_size() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {float(w), float(h)};
}

// Besides reporting, this stores the scale for apply(), which is why the field is mutable.
// pixels_per_point is a divisor and must not be zero.
WindowInfo SdlShell::info(float pixels_per_point) const {
    last_pixels_per_point_ = pixels_per_point;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &w, &h);
    // The inverse of the factor in apply(): with 2 pixels a window unit and 3 pixels a point, 600
    // units give 400 points.
    const float to_points = window_to_pixels() / pixels_per_point;
    const Uint32 flags = SDL_GetWindowFlags(window_);
    return {.inner = Rect::from_size(Vec2{float(x), float(y)} * to_points,
                                     Vec2{float(w), float(h)} * to_points),
            .maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0,
            .focused = (flags & SDL_WINDOW_INPUT_FOCUS) != 0,
            .pixels_per_point = pixels_per_point};
}

void SdlShell::present() {
    // Can block until the next refresh, because open() set a swap interval of 1.
    SDL_GL_SwapWindow(window_);
}

}  // namespace gui
