#include "gui/widgets/terminal_strings.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace gui::term {

namespace {

constexpr char ESC = '\x1b';
constexpr char BEL = '\x07';
// The library sits after the ESC that began a string we drop; CAN takes it back to text.
constexpr std::string_view CANCEL = "\x18";

// The settings libvterm answers itself: the text after "$q".
constexpr std::array<std::string_view, 5> KNOWN_SETTINGS = {"m", "r", "s", " q", "\"q"};

// CAN and SUB end whatever sequence or string is under way.
bool cancels(char c) {
    return c == '\x18' || c == '\x1a';
}
// NUL and DEL are skipped everywhere; the other C0 controls are carried out where they stand,
// inside strings too, and are no part of them.
bool skipped_or_control(char c) {
    return c == '\0' || c == '\x7f' || (static_cast<unsigned char>(c) < 0x20 && c != ESC);
}
bool opens_string(char c) {
    return c == 'P' || c == ']';
}
bool intermediate(char c) {
    return c >= 0x20 && c <= 0x2f;
}

}  // namespace

// The string with its terminator goes in one write: the library keeps nothing of a string
// between two writes.
void StringFilter::finish(std::string_view terminator, Sink pass, Sink answer) {
    const std::string_view string = held_;
    const bool request = string.starts_with("P$q");
    const std::string_view setting = string.substr(std::min<std::size_t>(3, string.size()));
    const bool known = std::ranges::find(KNOWN_SETTINGS, setting) != KNOWN_SETTINGS.end();
    if (too_long_ || (request && !known)) {
        pass(CANCEL);
        if (request) answer(UNKNOWN_SETTING_REPLY);
    } else {
        held_ += terminator;
        pass(held_);
    }
    held_.clear();
}

void StringFilter::feed(std::string_view bytes, Sink pass, Sink answer) {
    std::size_t from = 0;  // the first byte neither passed on nor held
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
        if (mode_ == Mode::Escape) {
            if (cancels(c)) {
                mode_ = Mode::Ground;
            } else if (opens_string(c)) {
                pass_up_to(i);
                from = i + 1;
                held_.assign(1, c);
                too_long_ = false;
                mode_ = Mode::Held;
            } else if (c != ESC && !skipped_or_control(c) && !intermediate(c)) {
                mode_ = Mode::Ground;  // "[" begins a control sequence, others end here
            }
            ++i;
            continue;
        }
        const bool after_escape = mode_ == Mode::HeldEscape;
        if (cancels(c)) {
            // Dropped unanswered, as the library drops it: CAN or SUB goes on to it.
            held_.clear();
            mode_ = Mode::Ground;
        } else if (skipped_or_control(c) && (after_escape || c != BEL)) {
            pass_up_to(i + 1);
        } else if (!after_escape && c == BEL) {
            from = i + 1;
            finish("\x07", pass, answer);
            mode_ = Mode::Ground;
        } else if (!after_escape && c == ESC) {
            from = i + 1;
            mode_ = Mode::HeldEscape;
        } else if (after_escape && c == '\\') {
            from = i + 1;
            finish("\x1b\\", pass, answer);
            mode_ = Mode::Ground;
        } else if (after_escape) {
            // The string is left unfinished, unanswered; the library reads this byte after an
            // ESC of its own.
            held_.clear();
            pass("\x1b");
            from = i + (c == ESC ? 1 : 0);
            mode_ = Mode::Escape;
            if (c != ESC) continue;
        } else {
            from = i + 1;
            if (held_.size() <= LONGEST_STRING) {
                held_ += c;
            } else {
                too_long_ = true;
            }
        }
        ++i;
    }
    if (mode_ != Mode::Held && mode_ != Mode::HeldEscape) pass_up_to(bytes.size());
}

}  // namespace gui::term
