#include "gui/widgets/terminal_requests.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace gui::term {

namespace {

constexpr char ESC = '\x1b';
constexpr char BEL = '\x07';
constexpr std::string_view CANCEL = "\x18";

// The settings libvterm answers itself: the text after "$q".
constexpr std::array<std::string_view, 5> KNOWN_SETTINGS = {"m", "r", "s", " q", "\"q"};
constexpr std::size_t LONGEST_REQUEST = 1 + 2 + 2;  // "P", "$q" and the longest known setting

// CAN and SUB end whatever sequence or string is under way.
bool cancels(char c) {
    return c == '\x18' || c == '\x1a';
}
// NUL and DEL are skipped everywhere; the other C0 controls are carried out where they stand,
// inside strings too, and are no part of them.
bool skipped_or_control(char c) {
    return c == '\0' || c == '\x7f' || (static_cast<unsigned char>(c) < 0x20 && c != ESC);
}
bool intermediate(char c) {
    return c >= 0x20 && c <= 0x2f;
}

bool is_request(std::string_view held) {
    return held.substr(1).starts_with("$q");
}
// Whether the string held so far can still turn out to be a request.
bool may_be_request(std::string_view held) {
    const std::string_view content = held.substr(1);
    return std::string_view("$q").starts_with(content.substr(0, 2));
}

}  // namespace

void RequestFilter::let_through(Sink pass) {
    pass(held_);
    held_.clear();
}

void RequestFilter::finish_held(std::string_view terminator, Sink pass, Sink answer) {
    const std::string_view setting =
        std::string_view(held_).substr(std::min<std::size_t>(3, held_.size()));
    const bool known =
        !too_long_ && std::ranges::find(KNOWN_SETTINGS, setting) != KNOWN_SETTINGS.end();
    if (!is_request(held_) || known) {
        let_through(pass);
        pass(terminator);
        return;
    }
    // The library still sits after the ESC that began the string; CAN takes it back to text.
    held_.clear();
    pass(CANCEL);
    answer(UNKNOWN_SETTING_REPLY);
}

void RequestFilter::feed(std::string_view bytes, Sink pass, Sink answer) {
    std::size_t from = 0;  // the first byte not yet passed on, or held
    const auto pass_up_to = [&](std::size_t to) {
        if (to > from) pass(bytes.substr(from, to - from));
        from = to;
    };
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (mode_ == Mode::Ground) {
            const void* esc = std::memchr(bytes.data() + i, ESC, bytes.size() - i);
            if (esc == nullptr) break;
            i = static_cast<std::size_t>(static_cast<const char*>(esc) - bytes.data()) + 1;
            mode_ = Mode::Escape;
            continue;
        }
        const char c = bytes[i];
        switch (mode_) {
            case Mode::Ground:
                break;
            case Mode::Escape:
                if (cancels(c)) {
                    mode_ = Mode::Ground;
                } else if (c == 'P') {
                    pass_up_to(i);
                    from = i + 1;
                    held_.assign(1, 'P');
                    too_long_ = false;
                    mode_ = Mode::Held;
                } else if (c == ']') {
                    mode_ = Mode::String;
                } else if (c != ESC && !skipped_or_control(c) && !intermediate(c)) {
                    mode_ = Mode::Ground;  // "[" begins a control sequence, others end here
                }
                break;
            case Mode::String:
                if (cancels(c) || c == BEL) {
                    mode_ = Mode::Ground;
                } else if (c == ESC) {
                    mode_ = Mode::StringEscape;
                }
                break;
            case Mode::StringEscape:
                if (c == '\\' || cancels(c)) {
                    mode_ = Mode::Ground;
                } else if (!skipped_or_control(c)) {
                    // The string is left unfinished; the byte is read as after a plain ESC.
                    mode_ = Mode::Escape;
                    if (c != ESC) continue;
                }
                break;
            case Mode::Held:
            case Mode::HeldEscape: {
                const bool after_escape = mode_ == Mode::HeldEscape;
                if (cancels(c)) {
                    // Dropped unanswered, as the library drops it: CAN or SUB goes on to it.
                    held_.clear();
                    mode_ = Mode::Ground;
                    break;
                }
                if (skipped_or_control(c) && !(c == BEL && !after_escape)) {
                    pass_up_to(i + 1);  // carried out at once, as inside the string
                    break;
                }
                from = i + 1;
                if (!after_escape && c == BEL) {
                    finish_held("\x07", pass, answer);
                    mode_ = Mode::Ground;
                } else if (!after_escape && c == ESC) {
                    mode_ = Mode::HeldEscape;
                } else if (after_escape && c == '\\') {
                    finish_held("\x1b\\", pass, answer);
                    mode_ = Mode::Ground;
                } else if (after_escape) {
                    // The string is left unfinished, unanswered; the library reads this byte
                    // after an ESC of its own.
                    held_.clear();
                    pass("\x1b");
                    from = i;
                    mode_ = Mode::Escape;
                    if (c != ESC) continue;
                    from = i + 1;
                } else if (held_.size() < LONGEST_REQUEST) {
                    held_ += c;
                    if (!may_be_request(held_)) {
                        let_through(pass);
                        mode_ = Mode::String;
                    }
                } else {
                    too_long_ = true;
                }
                break;
            }
        }
        ++i;
    }
    if (mode_ != Mode::Held && mode_ != Mode::HeldEscape) pass_up_to(bytes.size());
}

}  // namespace gui::term
