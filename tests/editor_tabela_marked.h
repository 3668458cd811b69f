// Test texts with their selection written in: "@" is the caret, "{" and "}" the two ends of a
// selection (neither character is otherwise used by these texts).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct Marked {
    std::string text;
    std::size_t a = 0;  // the caret, or the selection's start
    std::size_t b = 0;  // the selection's end (the caret again without one)
};

inline Marked marked(std::string_view source) {
    Marked out;
    bool selection = false;
    for (const char c : source) {
        if (c == '@') {
            out.a = out.b = out.text.size();
        } else if (c == '{') {
            out.a = out.text.size();
            selection = true;
        } else if (c == '}') {
            out.b = out.text.size();
        } else {
            out.text += c;
        }
    }
    if (!selection && source.find('@') == std::string_view::npos) out.a = out.b = 0;
    return out;
}

// The text with the caret written back in as "@".
inline std::string with_caret(std::string_view text, std::size_t caret) {
    std::string out(text.substr(0, caret));
    out += '@';
    out.append(text.substr(caret));
    return out;
}
