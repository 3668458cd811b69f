/*
 * Reads a selection by asking its owner to write the text into a property of a private window.
 * Each request() starts a thread with its own X connection, where read_once() sends the request,
 * waits for the answer and collects it whole or in pieces. The text goes to the callback on that
 * thread; a refusal, a silence or a stop delivers nothing.
 */
#include "gui/backend/x11_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>

namespace gui {

namespace {

// A read that has heard nothing for this long is given up; the program stopped waiting
// long before.
constexpr auto SILENCE_LIMIT = std::chrono::seconds(30);

// Owns one display connection and a hidden window on it. The display can be null when opening
// failed, so callers check display() before using the rest.
class Connection {
public:
    Connection() : display_(XOpenDisplay(nullptr)) {}
    ~Connection() {
        if (display_ == nullptr) return;
        if (window_ != 0) XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* display() const { return display_; }
    Window window() {
        if (window_ == 0) {
            window_ =
                XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
            // Needed for piecewise transfers, whose pieces are announced only as property changes.
            XSelectInput(display_, window_, PropertyChangeMask);
        }
        return window_;
    }
    Atom atom(const char* name) const { return XInternAtom(display_, name, False); }

    // Waits for the next event up to the silence limit or a stop request.
    bool next_event(XEvent& event, std::stop_token& stop) {
        // The limit starts anew with each call, so a long transfer may exceed it in total as long
        // as events keep coming.
        const auto give_up = std::chrono::steady_clock::now() + SILENCE_LIMIT;
        while (!stop.stop_requested() && std::chrono::steady_clock::now() < give_up) {
            if (XPending(display_) > 0) {
                XNextEvent(display_, &event);
                return true;
            }
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            // Sleeps in short steps, so a stop request is noticed within about 50 ms and the
            // destructor's join stays short.
            poll(&fd, 1, 50);
        }
        return false;
    }

private:
    Display* display_;
    Window window_ = 0;
};

struct Property {
    Atom type = None;
    std::string bytes;
};

// Reads the property to its end, then deletes it, which tells the owner that it was received.
Property take_property(Display* d, Window w, Atom property) {
    Property result;
    long offset = 0;
    while (true) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, w, property, offset, 1 << 16, False, AnyPropertyType, &type,
                               &format, &count, &remaining, &data) != Success) {
            break;
        }
        result.type = type;
        // Xlib returns format 32 items as longs, which take 8 bytes each on 64-bit Linux.
        const std::size_t unit = format == 32 ? sizeof(long) : format / 8;
        if (data != nullptr) {
            result.bytes.append(reinterpret_cast<const char*>(data), count * unit);
            XFree(data);
        }
        offset += static_cast<long>(count * unit / 4);
        if (remaining == 0) break;
    }
    XDeleteProperty(d, w, property);
    return result;
}

}  // namespace

X11ClipboardReader::X11ClipboardReader(std::function<void(std::string)> deliver,
                                       std::string selection)
    : deliver_(std::move(deliver)), selection_(std::move(selection)) {}

X11ClipboardReader::~X11ClipboardReader() {
    // Workers never take this mutex, so joining them while holding it cannot deadlock.
    std::lock_guard lock(mutex_);
    workers_.clear();  // each jthread is asked to stop and joined
}

void X11ClipboardReader::request() {
    std::lock_guard lock(mutex_);
    // Erasing joins the thread, which is quick because done is set as its last step.
    std::erase_if(workers_, [](const Worker& w) { return w.done->load(); });
    // Shared with the thread, so the flag stays put when the vector moves its workers.
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back({done, std::jthread([this, done](std::stop_token stop) {
                            read_once(stop);
                            done->store(true);
                        })});
}

void X11ClipboardReader::read_once(std::stop_token stop) {
    Connection x;
    if (x.display() == nullptr) return;
    Display* d = x.display();
    const Window w = x.window();
    const Atom clipboard = x.atom(selection_.c_str());
    const Atom utf8 = x.atom("UTF8_STRING");
    const Atom incr = x.atom("INCR");
    // Reads running side by side can use the same property name, as each has its own window.
    const Atom target = x.atom("VELLUMARK_PASTE");
    XConvertSelection(d, clipboard, utf8, target, w, CurrentTime);
    XFlush(d);

    XEvent event;
    while (true) {
        if (!x.next_event(event, stop)) return;
        if (event.type == SelectionNotify) break;
    }
    if (event.xselection.property == None) return;  // no owner, or no text
    Property first = take_property(d, w, target);
    if (first.type != incr) {
        // An answer of another type is dropped, while an empty text is still delivered.
        if (first.type == utf8) deliver_(std::move(first.bytes));
        return;
    }
    // INCR: the owner sends pieces, each announced by a new value of the property, and ends
    // with an empty one. Deleting the property (done by take_property) asks for the next.
    std::string text;
    while (x.next_event(event, stop)) {
        // Our own deletions raise PropertyNotify too, so only new values count.
        if (event.type != PropertyNotify || event.xproperty.atom != target ||
            event.xproperty.state != PropertyNewValue)
            continue;
        Property piece = take_property(d, w, target);
        if (piece.bytes.empty()) {
            deliver_(std::move(text));
            return;
        }
        text += piece.bytes;
    }
}

}  // namespace gui
