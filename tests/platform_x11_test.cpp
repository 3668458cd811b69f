// The program's X error handling, against requests that fail on purpose.
#include "platform/x11_errors.h"

#include <gtest/gtest.h>
// After the test framework: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>

namespace platform {
namespace {

// A window of our own, already destroyed when a request names it.
void ask_about_a_window_gone(Display* display) {
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(display, window);
    XMapWindow(display, window);
    XSync(display, False);
}

TEST(X11Errors, AWindowGoneEndsNothingWhileOtherErrorsStillEndTheProgram) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X server";
    survive_x11_windows_gone();
    survive_x11_windows_gone();  // twice, as a second window would
    ask_about_a_window_gone(display);
    EXPECT_EXIT(
        {
            Display* own = XOpenDisplay(nullptr);
            XGetAtomName(own, 0xFFFFFF);
            XSync(own, False);
        },
        testing::ExitedWithCode(1), "BadAtom");
    XCloseDisplay(display);
}

}  // namespace
}  // namespace platform
