/*
 * Puts an error handler into Xlib that swallows BadWindow and hands other errors to Xlib's default
 * handler.
 */
#include "platform/x11_errors.h"

#include <X11/Xlib.h>

namespace platform {

namespace {

int (*xlib_handler)(Display*, XErrorEvent*) = nullptr;

int ignore_windows_gone(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow) return 0;
    return xlib_handler(display, error);
}

}  // namespace

void survive_x11_windows_gone() {
    if (xlib_handler == nullptr) {
        // Null installs the default handler; putting the current one back returns that default.
        const auto current = XSetErrorHandler(nullptr);
        xlib_handler = XSetErrorHandler(current);
    }
    XSetErrorHandler(ignore_windows_gone);
}

}  // namespace platform
