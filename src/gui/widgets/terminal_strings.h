// The strings of a program's output (OSC: titles; DCS: requests and device data) held back from
// libvterm until they are whole, and given to it in one piece. libvterm 0.1.4 loses the start of
// a string that two writes split, and a string terminator split from its ESC makes it read a
// length of -1; and asked for the value of a setting it does not know ("DCS $ q Pt ST"), it
// formats its reply from an argument of the wrong type. So here a string reaches it whole or not
// at all, and a status request for any setting but the five it answers is answered here, "not
// recognised", and never reaches it. Every other byte goes through untouched and in order.
//
// The filter follows the library's own parser where a string can begin and end (the escape
// state, the string's terminators, cancellations, an ESC that leaves it), so that it holds back
// exactly what the library would have taken for a string. The controls inside a string are given
// at once: the library carries them out where they stand and keeps them out of the string.
#pragma once

#include <string>
#include <string_view>

#include "gui/core/function_ref.h"

namespace gui::term {

// The reply to a request for a setting the terminal does not recognise.
inline constexpr std::string_view UNKNOWN_SETTING_REPLY = "\x1bP0$r\x1b\\";
// Longer strings are dropped whole: the library would only show a title that long cut.
inline constexpr std::size_t LONGEST_STRING = 4096;

class StringFilter {
public:
    using Sink = FunctionRef<void(std::string_view)>;

    // `pass` gets the bytes for the library, `answer` the replies for the program.
    void feed(std::string_view bytes, Sink pass, Sink answer);

private:
    enum class Mode {
        Ground,      // text and control sequences
        Escape,      // after ESC
        Held,        // inside a string, held back
        HeldEscape,  // after ESC inside that string
    };
    void finish(std::string_view terminator, Sink pass, Sink answer);

    Mode mode_ = Mode::Ground;
    std::string held_;       // "P" or "]" and the string's characters so far, controls left out
    bool too_long_ = false;  // the string grew past `LONGEST_STRING`; the rest is not kept
};

}  // namespace gui::term
