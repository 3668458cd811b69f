// What the real window makes of SDL's events: clipboard keys, Ctrl+wheel zoom, text, drops
// and the close request, fed in as synthetic SDL events under X; and an answer to a window
// that went away does not end the program.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <tuple>

#include "gui/backend/sdl_shell.h"
// After the test framework and our headers: Xlib's macros (None, Bool, CursorShape) would
// break them.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace gui {
namespace {

class SdlEvents : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = SdlShell::open({.size = {300, 200}, .below_others = true});
        ASSERT_TRUE(opened) << opened.error();
        shell = std::move(*opened);
        std::vector<Event> startup;
        shell->poll(startup);
    }
    // What the pushed event became. Windows of other programs on the same X server come and go
    // above this one at any moment, taking the keyboard focus and the pointer from it; what
    // that sends is no part of the event fed in.
    std::vector<Event> feed(SDL_Event e) {
        SDL_PushEvent(&e);
        std::vector<Event> out;
        shell->poll(out);
        std::erase_if(out, [](const Event& got) {
            return std::holds_alternative<event::WindowFocus>(got) ||
                   std::holds_alternative<event::PointerMoved>(got) ||
                   std::holds_alternative<event::PointerGone>(got);
        });
        return out;
    }
    std::vector<Event> key(SDL_Keycode code, Uint16 mod) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = code;
        e.key.keysym.mod = mod;
        return feed(e);
    }
    std::vector<Event> wheel(float notches, SDL_Keymod mod) {
        SDL_SetModState(mod);
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = int(notches);
        e.wheel.preciseY = notches;
        auto out = feed(e);
        SDL_SetModState(KMOD_NONE);
        return out;
    }
    std::unique_ptr<SdlShell> shell;
};

TEST_F(SdlEvents, PlainCtrlCAndCtrlXAreClipboardEventsAndKeys) {
    auto copy = key(SDLK_c, KMOD_LCTRL);
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<event::Copy>(copy[0]));
    EXPECT_EQ(std::get<event::Key>(copy[1]).key, Key::C);
    EXPECT_EQ(std::get<event::Key>(copy[1]).modifiers, CTRL_KEY);

    auto cut = key(SDLK_x, KMOD_RCTRL);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<event::Cut>(cut[0]));

    auto paste_key = key(SDLK_v, KMOD_LCTRL);  // the text itself follows as a Paste event
    ASSERT_EQ(paste_key.size(), 1u);
    EXPECT_EQ(std::get<event::Key>(paste_key[0]).key, Key::V);
}

TEST_F(SdlEvents, WithShiftTheyStayPlainKeys) {
    for (SDL_Keycode code : {SDLK_c, SDLK_v, SDLK_x}) {
        auto events = key(code, KMOD_LCTRL | KMOD_LSHIFT);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(std::get<event::Key>(events[0]).modifiers, CTRL_SHIFT_KEY);
    }
}

TEST_F(SdlEvents, KeypadDigitsAreTheMainRowsKeysMarkedAsKeypad) {
    const std::tuple<SDL_Keycode, Key, bool> cases[] = {
        {SDLK_1, Key::Num1, false},       {SDLK_9, Key::Num9, false},
        {SDLK_KP_1, Key::Num1, true},     {SDLK_KP_9, Key::Num9, true},
        {SDLK_KP_0, Key::Num0, true},     {SDLK_KP_ENTER, Key::Enter, true},
        {SDLK_RETURN, Key::Enter, false},
    };
    for (const auto& [code, expected, keypad] : cases) {
        const auto events = key(code, KMOD_LCTRL);
        ASSERT_EQ(events.size(), 1u) << code;
        const auto& pressed = std::get<event::Key>(events[0]);
        EXPECT_EQ(pressed.key, expected) << code;
        EXPECT_EQ(pressed.keypad, keypad) << code;
    }
}

TEST_F(SdlEvents, CtrlWheelZoomsWithoutScrolling) {
    auto zoom = wheel(1, KMOD_LCTRL);
    ASSERT_EQ(zoom.size(), 1u);
    EXPECT_NEAR(std::get<event::Zoom>(zoom[0]).factor, 1.1f, 1e-5f);
    auto scroll = wheel(-2, KMOD_NONE);
    ASSERT_EQ(scroll.size(), 1u);
    EXPECT_EQ(std::get<event::Scroll>(scroll[0]).delta, (Vec2{0, -100}));
}

TEST_F(SdlEvents, TextDropsAndCloseRequest) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "ç");
    auto typed = feed(text);
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(std::get<event::Text>(typed[0]).text, "ç");

    SDL_Event drop{};
    drop.type = SDL_DROPFILE;
    drop.drop.file = SDL_strdup("/tmp/Cofre Novo");
    auto dropped = feed(drop);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(std::get<event::DroppedFile>(dropped[0]).path, "/tmp/Cofre Novo");

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    auto closing = feed(quit);
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<event::CloseRequested>(closing[0]));
}

TEST_F(SdlEvents, WakeFromAnotherThreadEndsTheWait) {
    std::thread waker([this] { shell->wake(); });
    std::vector<Event> out;
    const double before = shell->now();
    shell->wait(before + 10, out);
    waker.join();
    EXPECT_LT(shell->now() - before, 5);
}

TEST_F(SdlEvents, WaitSleepsUntilTheRequestedTimeWhenNothingArrives) {
    // Anything the X server or window manager sends ends a wait early, rightly; such waits
    // are tried again.
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::vector<Event> out;
        const double until = shell->now() + 0.1;
        const bool needs_frame = shell->wait(until, out);
        if (needs_frame || !out.empty()) continue;
        EXPECT_GE(shell->now(), until - 0.002);
        return;
    }
    FAIL() << "no wait went undisturbed";
}

TEST_F(SdlEvents, RequestsAboutAWindowThatIsGoneDoNotEndTheProgram) {
    // As when a program asks for the clipboard and quits before the answer is written to its
    // window: the answer fails, and the window carries on.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const Window gone = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(other, gone);
    XCloseDisplay(other);

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(shell->window(), &info));
    Display* display = info.info.x11.display;
    const char text[] = "nota";
    XChangeProperty(display, gone, XA_PRIMARY, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text), 4);
    XEvent notify{};
    notify.xselection.type = SelectionNotify;
    notify.xselection.requestor = gone;
    XSendEvent(display, gone, False, 0, &notify);
    XSync(display, False);

    auto typed = key(SDLK_a, KMOD_NONE);
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(std::get<event::Key>(typed[0]).key, Key::A);
}

}  // namespace
}  // namespace gui
