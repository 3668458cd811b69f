// The clipboard reader against clipboard owners written here with Xlib: one that sends a large
// text in INCR pieces, and one that never answers.
#include "gui/backend/x11_clipboard.h"

#include <gtest/gtest.h>
// After the test framework: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <unistd.h>

#include <future>
#include <thread>

namespace gui {
namespace {

// A selection of this test process alone, so that tests running at the same time on the
// same X server do not take it from each other.
std::string private_selection() {
    // The process id is the same on every call, so the owner and the reader of a test agree on the
    // name while other running processes have theirs.
    return "VELLUMARK_TEST_" + std::to_string(getpid());
}

// Owns the selection through its own display connection, served by its own thread. For a large
// text, answer() announces an incremental transfer; from then on each deletion of the property by
// the requestor brings one call of send_piece(), until an empty piece closes the transfer.
class Owner {
public:
    enum class Mode { Incremental, Silent };

    // Without a display no thread is started, and the test must check connected() before going on.
    Owner(std::string text, Mode mode) : text_(std::move(text)), mode_(mode) {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        clipboard_ = XInternAtom(display_, private_selection().c_str(), False);
        utf8_ = XInternAtom(display_, "UTF8_STRING", False);
        incr_ = XInternAtom(display_, "INCR", False);
        XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
        // Waits until the server has handled the claim. The reader uses another connection, and
        // its request could otherwise arrive before the selection has an owner.
        XSync(display_, False);
        // Started last, when the window and atoms the thread uses are set.
        thread_ = std::jthread([this](std::stop_token stop) { serve(stop); });
    }
    ~Owner() {
        if (display_ == nullptr) return;
        // The thread must have ended before the window and the connection it uses are destroyed.
        thread_.request_stop();
        thread_.join();
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    bool connected() const { return display_ != nullptr; }
    // To be called once at most: a promise gives out its future a single time.
    std::future<void> asked() { return asked_.get_future(); }
    int pieces() const { return pieces_; }

private:
    void serve(std::stop_token stop) {
        while (!stop.stop_requested()) {
            // XNextEvent would block without looking at the stop request, so it is called only
            // when an event is waiting. XPending also finds events that Xlib has already read from
            // the socket, which poll would not report.
            if (XPending(display_) == 0) {
                pollfd fd{ConnectionNumber(display_), POLLIN, 0};
                // Waits 20 milliseconds at most, which bounds how long the destructor waits for
                // the thread.
                poll(&fd, 1, 20);
                continue;
            }
            XEvent e;
            XNextEvent(display_, &e);
            if (e.type == SelectionRequest) answer(e.xselectionrequest);
            // A deletion says that the requestor has read the last piece. The state is checked
            // because this owner's own writes to the property raise PropertyNotify too.
            if (e.type == PropertyNotify && e.xproperty.state == PropertyDelete &&
                e.xproperty.window == requestor_ && e.xproperty.atom == property_) {
                send_piece();
            }
        }
    }
    void answer(const XSelectionRequestEvent& request) {
        // Only the first request fulfils the promise: setting it twice would throw.
        if (!asked_once_.exchange(true)) asked_.set_value();
        if (mode_ == Mode::Silent) return;
        requestor_ = request.requestor;
        property_ = request.property;
        // Must come before the property is written, or the requestor's first deletion could pass
        // unseen and the transfer would never begin.
        XSelectInput(display_, requestor_, PropertyChangeMask);
        // Xlib takes data of format 32 as an array of long, even where a long has 64 bits.
        const long size = static_cast<long>(text_.size());
        XChangeProperty(display_, requestor_, property_, incr_, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        XEvent notify{};
        notify.xselection.type = SelectionNotify;
        notify.xselection.requestor = requestor_;
        notify.xselection.selection = request.selection;
        notify.xselection.target = request.target;
        notify.xselection.property = property_;
        notify.xselection.time = request.time;
        // With an empty event mask the event goes to the client that created the requestor window.
        XSendEvent(display_, requestor_, False, 0, &notify);
        XFlush(display_);
    }
    void send_piece() {
        constexpr std::size_t piece = 4096;
        // Once the closing piece is out, sent_ is one past the size and this subtraction wraps, so
        // n has a meaning only after the check below.
        const std::size_t n = std::min(piece, text_.size() - sent_);
        if (sent_ > text_.size()) return;  // the empty closing piece went out already
        XChangeProperty(display_, requestor_, property_, utf8_, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text_.data() + sent_), int(n));
        // The empty piece counts as one, which marks the transfer as closed. A text of 10000 bytes
        // goes out as 4096, 4096, 1808 and 0: four pieces, with sent_ ending at 10001.
        sent_ += n == 0 ? 1 : n;
        ++pieces_;
        XFlush(display_);
    }

    std::string text_;
    Mode mode_;
    Display* display_ = nullptr;
    Window window_ = 0;
    Atom clipboard_, utf8_, incr_;
    Window requestor_ = 0;
    Atom property_ = 0;
    // Used by the serving thread alone and never set back, so an Owner sends its text once.
    std::size_t sent_ = 0;
    std::atomic<int> pieces_ = 0;
    std::promise<void> asked_;
    std::atomic<bool> asked_once_ = false;
    std::jthread thread_;
};

class X11Clipboard : public ::testing::Test {
protected:
    // Xlib is used from several threads here, and this has to run before any other Xlib call.
    static void SetUpTestSuite() { XInitThreads(); }
};

TEST_F(X11Clipboard, LargeTextArrivesWholeThroughIncrementalTransfer) {
    std::string text;
    while (text.size() < 1'000'000) text += "linha de uma nota com acentuação: ção, ü, €\n";
    Owner owner(text, Owner::Mode::Incremental);
    ASSERT_TRUE(owner.connected()) << "needs an X display";
    // Declared before the reader, whose callback refers to it, so it is destroyed after the
    // reader.
    std::promise<std::string> got;
    X11ClipboardReader reader([&](std::string t) { got.set_value(std::move(t)); },
                              private_selection());
    reader.request();
    auto result = got.get_future();
    // A stalled transfer fails here after a while instead of hanging the test.
    ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(result.get(), text);
    // At least 1000000 bytes in pieces of 4096 make 245 or more, plus the closing one: the text
    // did go in pieces.
    EXPECT_GT(owner.pieces(), 200);
}

TEST_F(X11Clipboard, OwnerThatNeverAnswersGivesNothingAndDoesNotHoldUpClosing) {
    Owner owner("nunca", Owner::Mode::Silent);
    ASSERT_TRUE(owner.connected()) << "needs an X display";
    auto asked = owner.asked();
    bool delivered = false;
    {
        X11ClipboardReader reader([&](std::string) { delivered = true; }, private_selection());
        reader.request();
        // Makes sure the request has reached the owner, so that the reader is closed while an
        // answer is still due and not before it asked.
        ASSERT_EQ(asked.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }  // the reader stops its worker here instead of waiting for the owner
    EXPECT_FALSE(delivered);
}

}  // namespace
}  // namespace gui
