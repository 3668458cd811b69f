// The emulated screen of a terminal: the grid of cells a program draws with its escape
// sequences, the lines that scrolled off its top (a bounded history), the cursor, the selection,
// and the keys turned into bytes the program expects in the modes it asked for. libvterm parses
// the output and keeps the terminal's state (modes, pen, cursor, margins); the cells are ours: a
// ring of rows, so that a scroll moves rows rather than cells and a row leaving the grid becomes
// a history line as it is.
//
// It is fed from the back end's reading thread and read by the view on the UI thread. The
// reading thread holds the lock for one small step of output at a time and steps aside for a
// waiting caller; the view takes the newest complete picture without ever waiting (`snapshot`).
// Made without a program, it is fed directly and keeps what it would write back.
#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/core/input.h"

namespace gui::term {

// A colour as the program chose it; the view's palette gives the defaults and the sixteen.
struct CellColor {
    enum class Kind : std::uint8_t { Default, Indexed, Rgb };
    Kind kind = Kind::Default;
    std::uint8_t index = 0;
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const CellColor&) const = default;

    static CellColor indexed(std::uint8_t index) { return {Kind::Indexed, index}; }
    static CellColor rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return {Kind::Rgb, 0, r, g, b};
    }
};

namespace attr {
inline constexpr std::uint8_t BOLD = 1;
inline constexpr std::uint8_t UNDERLINE = 2;
inline constexpr std::uint8_t ITALIC = 4;
inline constexpr std::uint8_t INVERSE = 8;
inline constexpr std::uint8_t STRIKE = 16;
// Guarded by the program against selective erasing; not drawn.
inline constexpr std::uint8_t PROTECTED = 32;
}  // namespace attr

struct Cell {
    char32_t ch = 0;    // 0: nothing was written here
    char32_t mark = 0;  // a combining character written over it, if any
    CellColor fg;
    CellColor bg;
    // 2 for a wide character, whose second cell has width 0.
    std::uint8_t width = 1;
    std::uint8_t attrs = 0;
    bool operator==(const Cell&) const = default;
    bool blank() const { return (ch == 0 || ch == U' ') && mark == 0; }
};

struct GridSize {
    int rows = 24;
    int cols = 80;
    bool operator==(const GridSize&) const = default;
};

// A place in the whole text: lines are numbered from the first line the history ever held, so
// a place keeps naming the same text while lines scroll into the history.
struct TextPoint {
    std::int64_t line = 0;
    int col = 0;
    auto operator<=>(const TextPoint&) const = default;
};

// The rows in sight, as the view draws them.
struct ScreenView {
    struct Span {
        int begin = 0;  // selected columns of one row, `end` excluded
        int end = 0;
        bool operator==(const Span&) const = default;
    };
    std::uint64_t version = 0;
    GridSize size;
    std::vector<Cell> cells;     // row after row
    std::vector<Span> selected;  // one a row
    // Where the cursor is, when it is shown and its row is in sight.
    std::optional<int> cursor_row;
    int cursor_col = 0;
    int scrolled = 0;            // lines back into the history
    bool alternate = false;      // the program's alternate screen is shown
    bool mouse_reports = false;  // the program asked for mouse reports

    const Cell& at(int row, int col) const {
        return cells[static_cast<std::size_t>(row * size.cols + col)];
    }
};

inline constexpr std::size_t HISTORY_LINES = 5000;

// The character a key of the main block types without Shift (a letter in lower case), for
// chords with Ctrl or Alt; none for keys that type nothing.
std::optional<char32_t> key_character(Key key);

class Screen {
public:
    using Writer = std::function<void(std::string_view)>;

    explicit Screen(GridSize size = {}, std::size_t history_limit = HISTORY_LINES);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // What the program wrote, taken in steps of `FEED_STEP` bytes.
    void feed(std::string_view bytes);
    static constexpr std::size_t FEED_STEP = 4096;
    // Where the answers to the program's queries and the encoded keys go. Without a writer
    // they are kept for `take_written`.
    void set_writer(Writer writer);
    std::string take_written();
    // The title the program set since the last call.
    std::optional<std::string> take_title();

    void resize(GridSize size);
    GridSize size() const;

    // A key press for the program; false when the key means nothing without its text (a
    // plain letter, whose text event carries it).
    bool key(Key key, Modifiers modifiers);
    // Typed text, as Unicode characters.
    void text(std::string_view utf8);
    // The wheel turned over the cell at `row`, `col` of the view, reported to a program that
    // asked for mouse reports; positive steps turn it away from the user (up).
    void report_wheel(int row, int col, int steps_up, Modifiers modifiers);

    std::size_t history_size() const;
    int scrolled() const;
    // Positive: further back into the history; kept within it.
    void scroll(int lines);
    void scroll_to_top();
    void scroll_to_bottom();

    // The place of a cell in sight (row and column clamped to the grid).
    TextPoint point_at(int row, int col) const;
    // The cells from `anchor` to `head`, both included, in either order.
    void select(TextPoint anchor, TextPoint head);
    // The word around `at` (characters up to white space or brackets and quotes).
    void select_word(TextPoint at);
    void clear_selection();
    bool has_selection() const;
    // Row after row joined by "\n", the blanks ending each row left out; empty without one.
    std::string selected_text() const;

    // Grows whenever anything in sight may have changed (output, scrolling, the selection).
    // Never waits.
    std::uint64_t version() const;
    void copy_view(ScreenView& into) const;
    // Brings `into` to the newest complete picture that can be had without waiting: the last one
    // the reading thread made, or one made now when the lock is free. True when `into` changed;
    // a caller left behind is brought up to date at a later call (the reading thread makes a new
    // picture after its next step).
    bool snapshot(ScreenView& into);
    // The text of a row in sight without its trailing blanks.
    std::string row_text(int row) const;

private:
    struct State;
    class Lock;
    void publish();

    mutable std::mutex mutex_;
    std::unique_ptr<State> state_;
    // Callers other than the reading thread waiting for the lock, which it then lets go.
    mutable std::atomic<int> waiting_{0};
    std::atomic<std::uint64_t> latest_{1};  // the state's version when the lock was last let go
    std::atomic<bool> wanted_{false};       // a picture newer than the last one is wanted
    std::mutex exchange_mutex_;             // held only to swap pictures
    ScreenView published_;                  // the newest picture the reading thread made
    bool fresh_ = false;                    // `published_` was not taken yet
};

}  // namespace gui::term
