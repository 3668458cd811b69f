// The status requests a program may send its terminal ("DCS $ q Pt ST", which setting is in
// force) held back from libvterm until they are whole: the library answers the few settings it
// knows, but for any other it formats its reply from an argument of the wrong type (undefined
// behaviour, a crash under the sanitizers), so those are answered here, "not recognised", and
// never reach it. Everything else goes through untouched and in order.
//
// The filter follows the library's own parser where a request can begin and end (the escape
// state, strings, their terminators and cancellations), so that it holds back exactly what the
// library would have taken for a request.
#pragma once

#include <string>
#include <string_view>

#include "gui/core/function_ref.h"

namespace gui::term {

// The reply to a request for a setting the terminal does not recognise.
inline constexpr std::string_view UNKNOWN_SETTING_REPLY = "\x1bP0$r\x1b\\";

class RequestFilter {
public:
    using Sink = FunctionRef<void(std::string_view)>;

    // `pass` gets the bytes for the library, `answer` the replies for the program.
    void feed(std::string_view bytes, Sink pass, Sink answer);

private:
    enum class Mode {
        Ground,        // text and control sequences
        Escape,        // after ESC outside a string
        String,        // inside a string the library takes whole (OSC, or DCS we let through)
        StringEscape,  // after ESC inside such a string
        Held,          // inside a DCS held back while it may still be a request
        HeldEscape,    // after ESC inside that DCS
    };
    // The library may see a held string from its beginning ("P" and what followed).
    void let_through(Sink pass);
    void finish_held(std::string_view terminator, Sink pass, Sink answer);

    Mode mode_ = Mode::Ground;
    std::string held_;       // "P" and the string's characters so far, controls left out
    bool too_long_ = false;  // the string grew past every request the library knows
};

}  // namespace gui::term
