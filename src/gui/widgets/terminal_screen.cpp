// Index:
//   [SECTION] Keys          the toolkit's keys as libvterm's
//   [SECTION] Rows          a row of cells, the ring of rows in sight
//   [SECTION] State         the screen as libvterm's state layer draws on it
//   [SECTION] Screen        feeding, pictures, keys, history and selection
#include "gui/widgets/terminal_screen.h"

#include <vterm.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>
#include <utility>

#include "gui/widgets/terminal_strings.h"
#include "platform/unicode.h"

namespace gui::term {

// ---------------------------------------------------------------------------------------------
// [SECTION] Keys

namespace {

// Keys libvterm has its own codes for. F1 to F12 are found by their distance from `Key::F1`, so
// the enum must keep them in a row: F5 lies 4 after F1 and becomes function key 5. None for other
// keys, which `Screen::key` then tries as characters.
std::optional<VTermKey> special_key(Key key) {
    switch (key) {
        case Key::Enter:
            return VTERM_KEY_ENTER;
        case Key::Tab:
            return VTERM_KEY_TAB;
        case Key::Backspace:
            return VTERM_KEY_BACKSPACE;
        case Key::Escape:
            return VTERM_KEY_ESCAPE;
        case Key::ArrowUp:
            return VTERM_KEY_UP;
        case Key::ArrowDown:
            return VTERM_KEY_DOWN;
        case Key::ArrowLeft:
            return VTERM_KEY_LEFT;
        case Key::ArrowRight:
            return VTERM_KEY_RIGHT;
        case Key::Insert:
            return VTERM_KEY_INS;
        case Key::Delete:
            return VTERM_KEY_DEL;
        case Key::Home:
            return VTERM_KEY_HOME;
        case Key::End:
            return VTERM_KEY_END;
        case Key::PageUp:
            return VTERM_KEY_PAGEUP;
        case Key::PageDown:
            return VTERM_KEY_PAGEDOWN;
        default:
            break;
    }
    if (key >= Key::F1 && key <= Key::F12) {
        return static_cast<VTermKey>(
            VTERM_KEY_FUNCTION(static_cast<int>(key) - static_cast<int>(Key::F1) + 1));
    }
    return std::nullopt;
}

VTermModifier to_vterm(Modifiers modifiers) {
    return static_cast<VTermModifier>((modifiers.shift ? VTERM_MOD_SHIFT : 0) |
                                      (modifiers.alt ? VTERM_MOD_ALT : 0) |
                                      (modifiers.ctrl ? VTERM_MOD_CTRL : 0));
}

}  // namespace

// The character a key gives without Shift, so letters come out small. Letters and digits are
// counted from `Key::A` and `Key::Num0`, and both runs must stay unbroken in the enum: `Key::C`
// lies 2 after A and gives 'c'.
std::optional<char32_t> key_character(Key key) {
    if (key >= Key::A && key <= Key::Z) {
        return U'a' + static_cast<char32_t>(static_cast<int>(key) - static_cast<int>(Key::A));
    }
    if (key >= Key::Num0 && key <= Key::Num9) {
        return U'0' + static_cast<char32_t>(static_cast<int>(key) - static_cast<int>(Key::Num0));
    }
    switch (key) {
        case Key::Space:
            return U' ';
        case Key::Minus:
            return U'-';
        case Key::Plus:
            return U'+';
        case Key::Equals:
            return U'=';
        case Key::Comma:
            return U',';
        case Key::Period:
            return U'.';
        case Key::Slash:
            return U'/';
        case Key::Backslash:
            return U'\\';
        case Key::Semicolon:
            return U';';
        case Key::Quote:
            return U'\'';
        case Key::Backtick:
            return U'`';
        case Key::OpenBracket:
            return U'[';
        case Key::CloseBracket:
            return U']';
        default:
            return std::nullopt;
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Rows

namespace {

// One row of cells: the first `used` as written, every later one `fill`, the blank an erase or
// a scroll left there in the pen of that moment. A row moves between the grid and the history
// whole; its cells are never copied for it.
struct Line {
    std::vector<Cell> cells;  // at least as many as the grid was wide while the row was in it
    int used = 0;
    Cell fill;

    const Cell& at(int col) const { return col < used ? cells[col] : fill; }
    // Cells up to `to` made real, so that each can be written.
    void extend(int to) {
        if (to <= used) return;
        // `to` must lie within `cells`, as nothing grows here. With `used` 3 and a glyph bound for
        // column 10, columns 3 to 10 become copies of `fill` and `used` ends at 11.
        std::fill(cells.begin() + used, cells.begin() + to, fill);
        used = to;
    }
    void clear(const Cell& blank) {
        // The cells stay allocated but are no longer read, so clearing costs the same whatever the
        // row's width.
        used = 0;
        fill = blank;
    }
    // Room for `cols` cells, and nothing written beyond them.
    void fit(int cols) {
        // `cells` never shrinks but `used` is cut: a row narrowed from 80 columns to 40 and
        // widened again shows `fill` from column 40 on, not its old text. The last column is
        // settled because a wide character there has lost its second half.
        if (static_cast<int>(cells.size()) < cols) cells.resize(static_cast<std::size_t>(cols));
        if (used > cols) used = cols;
        settle(cols - 1);
    }
    // A wide character whose second cell was written over or erased shows as narrow.
    void settle(int col) {
        if (col < 0 || col >= used || cells[col].width != 2) return;
        if (col + 1 >= used || cells[col + 1].width != 0) cells[col].width = 1;
    }
    // Nothing but erased cells.
    bool empty() const {
        // Colours do not count, so a row erased in a coloured pen is still empty. The second half
        // of a wide character has no `ch` either, hence the look at its width.
        return std::all_of(cells.begin(), cells.begin() + used,
                           [](const Cell& c) { return c.ch == 0 && c.width != 0; });
    }
};

// The rows in sight of one screen (the primary or the alternate), kept as a ring: scrolling the
// whole screen turns the ring and touches no cell.
class Grid {
public:
    int rows() const { return static_cast<int>(lines_.size()); }
    Line& row(int r) {
        // `r` must be in [0, rows()); the sum is then under twice the size and one subtraction
        // brings it round. With 24 rows and `top_` 20, row 6 is slot 26 - 24 = 2.
        std::size_t i = top_ + static_cast<std::size_t>(r);
        if (i >= lines_.size()) i -= lines_.size();
        return lines_[i];
    }
    const Line& row(int r) const { return const_cast<Grid&>(*this).row(r); }
    // The first row becomes the last.
    void turn_up() { top_ = top_ + 1 == lines_.size() ? 0 : top_ + 1; }
    // The last row becomes the first.
    void turn_down() { top_ = top_ == 0 ? lines_.size() - 1 : top_ - 1; }
    // `rows` rows of room for `cols` cells; rows are kept from the top, new ones are blank.
    void resize(int rows, int cols, const Cell& blank) {
        // Row 0 goes to slot 0 before the vector changes length. Otherwise rows would be added or
        // cut at the end of the storage, which may be the middle of the screen.
        std::rotate(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(top_),
                    lines_.end());
        top_ = 0;
        const std::size_t kept = lines_.size();
        lines_.resize(static_cast<std::size_t>(rows));
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            // New rows are fitted too: `clear` makes no room for cells, and `extend` counts on it
            // being there.
            lines_[i].fit(cols);
            if (i >= kept) lines_[i].clear(blank);
        }
    }

private:
    std::vector<Line> lines_;
    std::size_t top_ = 0;
};

CellColor from_vterm(const VTermColor& color, bool background) {
    // The default flag is tested first because libvterm sets it on top of an RGB or indexed value,
    // which would otherwise pass for a colour the program chose.
    if (background ? VTERM_COLOR_IS_DEFAULT_BG(&color) : VTERM_COLOR_IS_DEFAULT_FG(&color)) {
        return {};
    }
    if (VTERM_COLOR_IS_INDEXED(&color)) return CellColor::indexed(color.indexed.idx);
    return CellColor::rgb(color.rgb.red, color.rgb.green, color.rgb.blue);
}

std::uint8_t with_attr(std::uint8_t attrs, std::uint8_t bit, bool on) {
    return static_cast<std::uint8_t>(on ? (attrs | bit) : (attrs & ~bit));
}

enum class CharClass { Blank, Word, Delimiter };

// Sorts cells for `select_word`. Slashes, dots, colons and dashes are not delimiters, so a path
// such as src/a.cpp:12 is picked as one word.
CharClass char_class(const Cell& cell) {
    if (cell.blank()) return CharClass::Blank;
    constexpr std::u32string_view DELIMITERS = U"\"'`()[]{}<>|;,";
    return DELIMITERS.find(cell.ch) == std::u32string_view::npos ? CharClass::Word
                                                                 : CharClass::Delimiter;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] State

struct Screen::State {
    // Owned here and freed by the screen's destructor; `vstate` is a part of it and goes with it.
    VTerm* vt = nullptr;
    VTermState* vstate = nullptr;
    GridSize size;
    std::size_t history_limit = HISTORY_LINES;
    std::deque<Line> history;     // oldest first
    std::int64_t first_line = 0;  // the number of history.front()
    Grid primary;
    Grid alternate_grid;
    bool alternate = false;
    Cell pen;  // what a glyph is written with, its character aside
    // How many lines the view stands above the live grid: 0 shows the grid itself, and
    // history.size() is the most. Whatever shortens the history must clamp it again.
    int scrolled = 0;
    // The two ends are set and reset together, so testing the start is enough. The start is never
    // after the end, and the end's own cell is selected. They hold line numbers, not rows, so
    // scrolling the view does not move them.
    std::optional<TextPoint> selection_start;
    std::optional<TextPoint> selection_end;
    // Goes up with whatever may change the picture, and never down; `snapshot` compares it to tell
    // whether a view is out of date.
    std::uint64_t version = 1;
    Writer writer;
    std::string written;
    // Set when the program names a title, empty again once `take_title` has handed it out.
    std::optional<std::string> title;
    bool cursor_visible = true;
    bool reverse = false;  // the whole screen in reverse video
    int mouse = VTERM_PROP_MOUSE_NONE;
    VTermPos cursor{0, 0};
    StringFilter strings;
    std::vector<Line> moving;  // rows on their way from one end of a scrolled region to the other
    ScreenView picture;        // the reading thread's next picture

    Grid& grid() { return alternate ? alternate_grid : primary; }
    const Grid& grid() const { return alternate ? alternate_grid : primary; }
    Cell blank() const {
        // Erased cells keep the pen's colours and attributes. Protection is dropped, or a later
        // selective erase would pass over cells that hold nothing.
        Cell cell = pen;
        cell.ch = 0;
        cell.mark = 0;
        cell.width = 1;
        cell.attrs = with_attr(cell.attrs, attr::PROTECTED, false);
        return cell;
    }

    // ---- lines by number

    // The number of the grid's first row.
    std::int64_t grid_line() const {
        return first_line + static_cast<std::int64_t>(history.size());
    }
    std::int64_t line_in_sight(int row) const { return grid_line() - scrolled + row; }
    // None for numbers before the history's first line or past the grid.
    const Line* line(std::int64_t number) const {
        if (number < first_line) return nullptr;
        if (number < grid_line()) return &history[static_cast<std::size_t>(number - first_line)];
        const std::int64_t row = number - grid_line();
        return row < size.rows ? &grid().row(static_cast<int>(row)) : nullptr;
    }
    // Returns a copy because a line outside the history and the grid has no cell to refer to. Such
    // a line reads as default cells, so callers need not check whether the history has let it go.
    Cell cell_at(std::int64_t number, int col) const {
        const Line* l = line(number);
        return l != nullptr ? l->at(col) : Cell{};
    }

    // ---- selection

    // The selected columns of a line, `end` excluded; empty when none is.
    ScreenView::Span selected_in(std::int64_t line) const {
        if (!selection_start || line < selection_start->line || line > selection_end->line) {
            return {};
        }
        const int begin = line == selection_start->line ? selection_start->col : 0;
        const int end = line == selection_end->line ? selection_end->col + 1 : size.cols;
        return {begin, std::max(begin, end)};
    }

    bool selection_touches(VTermRect rect) const {
        if (!selection_start) return false;
        for (int row = rect.start_row; row < rect.end_row; ++row) {
            const ScreenView::Span span = selected_in(grid_line() + row);
            // Both ranges exclude their ends, so neighbours do not touch: the span {5, 10} is
            // clear of a rectangle starting at column 10.
            if (span.begin < span.end && rect.start_col < span.end && rect.end_col > span.begin) {
                return true;
            }
        }
        return false;
    }

    void clear_selection() {
        if (selection_start) ++version;
        selection_start.reset();
        selection_end.reset();
    }

    void changed(VTermRect rect) {
        ++version;
        // A selection whose cells were drawn over would name text that is no longer there, so it
        // is dropped.
        if (selection_start && selection_touches(rect)) clear_selection();
    }

    void emit(std::string_view bytes) {
        // Replies go straight to the writer when there is one, otherwise they wait for
        // `take_written`. The writer runs under the screen's lock, so the time it takes is time
        // other callers wait.
        if (writer) {
            writer(bytes);
        } else {
            written.append(bytes);
        }
    }

    // ---- drawing on the grid

    void erase(VTermRect rect, bool selective) {
        const Cell cleared = blank();
        const int end_col = std::min(rect.end_col, size.cols);
        for (int row = std::max(0, rect.start_row); row < rect.end_row && row < size.rows; ++row) {
            Line& l = grid().row(row);
            if (selective) {
                // Protection is kept per cell, so columns still covered by `fill` are made real
                // before each can be judged alone.
                l.extend(end_col);
                for (int col = rect.start_col; col < end_col; ++col) {
                    if ((l.cells[col].attrs & attr::PROTECTED) == 0) l.cells[col] = cleared;
                }
            } else if (end_col >= size.cols) {
                // An erase up to the right edge only shortens the row and changes its blank.
                // `extend` comes first because `used` may be left of the erased part: with `used`
                // 3 and an erase from column 10, columns 3 to 9 must keep the old blank and only
                // the rest take the new one.
                l.extend(rect.start_col);
                l.used = rect.start_col;
                l.fill = cleared;
            } else {
                l.extend(end_col);
                std::fill(l.cells.begin() + rect.start_col, l.cells.begin() + end_col, cleared);
            }
            // The character left of the erased part may have been wide, with its second half
            // inside it.
            l.settle(rect.start_col - 1);
        }
        changed(rect);
    }

    // The line that leaves the grid's top joins the history; `line` becomes a line to reuse
    // (the one the history let go, when it is full).
    void keep_in_history(Line& line) {
        if (history_limit == 0) return;
        // When the history is full, its oldest line leaves and `first_line` moves on, so numbers
        // go on naming the same lines. With a limit of 1000 and first_line 0, the 1001st line
        // makes first_line 1, and the grid then begins at 1001.
        history.push_back(std::move(line));
        if (history.size() > history_limit) {
            line = std::move(history.front());
            history.pop_front();
            ++first_line;
        } else {
            line = Line{};
        }
        // A reused line may date from a narrower grid and a new one has no cells at all; either
        // needs the full width before it returns to the grid.
        line.fit(size.cols);
        // Someone reading the history keeps seeing the same lines while output goes on.
        if (scrolled > 0) scrolled = std::min(scrolled + 1, static_cast<int>(history.size()));
    }

    // Whole rows of [top, bottom) moved up by `count` (down when negative); the rows leaving a
    // primary screen's top join the history. The rows that come in are erased afterwards.
    void move_rows(int top, int bottom, int count) {
        Grid& g = grid();
        const bool into_history = !alternate && top == 0 && count > 0;
        if (top == 0 && bottom == size.rows) {
            // The whole screen moves by turning the ring. The top row is handed to the history
            // first, while it is still row 0; what `keep_in_history` leaves in its slot then
            // becomes the bottom row. With a negative count only the second loop runs.
            for (int i = 0; i < count; ++i) {
                if (into_history) keep_in_history(g.row(0));
                g.turn_up();
            }
            for (int i = 0; i < -count; ++i) g.turn_down();
            return;
        }
        // Part of the screen cannot turn the ring, so rows are moved one by one. For rows [2, 10)
        // and a count of 3, rows 2 to 4 are set aside, 5 to 9 go to 2 to 6, and the three set
        // aside fill 7 to 9. They must go back: a moved-from row has no cells, and later writing
        // expects a full row of them.
        const int n = std::abs(count);
        moving.resize(static_cast<std::size_t>(n));
        if (count > 0) {
            for (int i = 0; i < n; ++i) {
                moving[i] = std::move(g.row(top + i));
                if (into_history) keep_in_history(moving[i]);
            }
            for (int row = top; row < bottom - n; ++row) g.row(row) = std::move(g.row(row + n));
            for (int i = 0; i < n; ++i) g.row(bottom - n + i) = std::move(moving[i]);
        } else {
            // The mirror case runs from the bottom up, so that each row is read before another is
            // moved onto it.
            for (int i = 0; i < n; ++i) moving[i] = std::move(g.row(bottom - n + i));
            for (int row = bottom - 1; row >= top + n; --row)
                g.row(row) = std::move(g.row(row - n));
            for (int i = 0; i < n; ++i) g.row(top + i) = std::move(moving[i]);
        }
    }

    // Cells of `src` copied onto `dest` (of the same size), rows taken in the order that leaves
    // every source row unread until it is copied.
    void move_cells(VTermRect dest, VTermRect src) {
        Grid& g = grid();
        const int cols = src.end_col - src.start_col;
        // Content moving down is copied from the bottom row up. With source rows [0, 8) and
        // destination [1, 9), `downward` is -1, so row 8 takes row 7 first; going from the top,
        // row 1 would be overwritten before row 2 had read it.
        const int downward = src.start_row - dest.start_row;
        const int first = downward < 0 ? dest.end_row - 1 : dest.start_row;
        const int last = downward < 0 ? dest.start_row - 1 : dest.end_row;
        const int step = downward < 0 ? -1 : 1;
        for (int row = first; row != last; row += step) {
            Line& to = g.row(row);
            Line& from = g.row(row + downward);
            from.extend(src.end_col);
            to.extend(dest.end_col);
            // In a sideways move `to` and `from` are the same row and the ranges overlap, hence
            // memmove. Both rows were extended just above, since cells covered by `fill` are not
            // there to copy.
            std::memmove(&to.cells[dest.start_col], &from.cells[src.start_col],
                         static_cast<std::size_t>(cols) * sizeof(Cell));
            // Either edge of the copied block may have parted a wide character from its second
            // half.
            to.settle(dest.start_col - 1);
            to.settle(dest.end_col - 1);
        }
    }

    // ---- libvterm's state layer calls these

    static State& of(void* user) { return *static_cast<State*>(user); }

    static int on_putglyph(VTermGlyphInfo* info, VTermPos pos, void* user) {
        State& s = of(user);
        if (pos.row < 0 || pos.row >= s.size.rows || pos.col < 0 || pos.col >= s.size.cols) {
            return 1;
        }
        // A wide character in the last column has no room for its second cell and is kept as
        // narrow.
        const int width = info->width == 2 && pos.col + 1 < s.size.cols ? 2 : 1;
        Line& l = s.grid().row(pos.row);
        l.extend(pos.col + width);
        Cell& cell = l.cells[pos.col];
        cell = s.pen;
        cell.ch = info->chars[0];
        // A cell holds one combining mark, so further ones are dropped. The list ends at its first
        // zero, so the second entry is read only when the first is not zero.
        cell.mark = info->chars[0] != 0 ? info->chars[1] : 0;
        cell.width = static_cast<std::uint8_t>(width);
        cell.attrs = with_attr(cell.attrs, attr::PROTECTED, info->protected_cell != 0);
        if (width == 2) {
            Cell& second = l.cells[pos.col + 1];
            // The second half shares the pen, so the background runs under both columns. Width 0
            // marks it as no character of its own, for `text_of` and `select_word` to pass over.
            second = cell;
            second.ch = 0;
            second.mark = 0;
            second.width = 0;
        }
        // This glyph may have landed on the second half of a wide character to its left.
        l.settle(pos.col - 1);
        s.changed({pos.row, pos.row + 1, pos.col, pos.col + width});
        return 1;
    }

    static int on_movecursor(VTermPos pos, VTermPos, int, void* user) {
        State& s = of(user);
        s.cursor = pos;
        ++s.version;
        return 1;
    }

    // A scroll of whole primary rows from the top moves them into the history, where their
    // numbers still name them, so the selection stays on its text; any other move clears a
    // selection it touches.
    static int on_scrollrect(VTermRect rect, int downward, int rightward, void* user) {
        State& s = of(user);
        // Nothing in the rectangle would survive such a move, so it is simply erased. This also
        // keeps the count given to `move_rows` below the height of its region.
        if (std::abs(downward) >= rect.end_row - rect.start_row ||
            std::abs(rightward) >= rect.end_col - rect.start_col) {
            s.erase(rect, false);
            return 1;
        }
        // Positive `downward` moves content up and positive `rightward` moves it left. For rows
        // [0, 24) and `downward` 1, the source becomes [1, 24) and the destination [0, 23).
        VTermRect src = rect;
        VTermRect dest = rect;
        (rightward >= 0 ? src.start_col : dest.start_col) += std::abs(rightward);
        (rightward >= 0 ? dest.end_col : src.end_col) -= std::abs(rightward);
        (downward >= 0 ? src.start_row : dest.start_row) += std::abs(downward);
        (downward >= 0 ? dest.end_row : src.end_row) -= std::abs(downward);
        const bool whole_rows =
            rect.start_col == 0 && rect.end_col == s.size.cols && rightward == 0;
        const bool into_history = !s.alternate && whole_rows && dest.start_row == 0 &&
                                  src.start_row > 0 && src.end_row == s.size.rows;
        if (!into_history && (s.selection_touches(dest) || s.selection_touches(src))) {
            s.clear_selection();
        }
        if (whole_rows) {
            s.move_rows(rect.start_row, rect.end_row, downward);
        } else {
            s.move_cells(dest, src);
        }
        ++s.version;
        // The strip the move uncovers still holds old or reused cells and is erased last. Rows [0,
        // 24) moved up by 1 expose [23, 24); rows [5, 10) moved down by 2 expose [5, 7).
        VTermRect exposed = rect;
        if (downward > 0) exposed.start_row = rect.end_row - downward;
        if (downward < 0) exposed.end_row = rect.start_row - downward;
        if (rightward > 0) exposed.start_col = rect.end_col - rightward;
        if (rightward < 0) exposed.end_col = rect.start_col - rightward;
        s.erase(exposed, false);
        // Returning 1 tells libvterm the scroll is done; on 0 it would go on to do it through
        // `moverect` and `erase`.
        return 1;
    }

    static int on_erase(VTermRect rect, int selective, void* user) {
        of(user).erase(rect, selective != 0);
        return 1;
    }

    static int on_initpen(void* user) {
        of(user).pen = Cell{};
        return 1;
    }

    static int on_setpenattr(VTermAttr attribute, VTermValue* value, void* user) {
        Cell& pen = of(user).pen;
        switch (attribute) {
            case VTERM_ATTR_BOLD:
                pen.attrs = with_attr(pen.attrs, attr::BOLD, value->boolean != 0);
                break;
            case VTERM_ATTR_UNDERLINE:
                // The value is a style number rather than a flag, so every kind of underline is
                // drawn as the one this cell can hold.
                pen.attrs = with_attr(pen.attrs, attr::UNDERLINE, value->number != 0);
                break;
            case VTERM_ATTR_ITALIC:
                pen.attrs = with_attr(pen.attrs, attr::ITALIC, value->boolean != 0);
                break;
            case VTERM_ATTR_REVERSE:
                pen.attrs = with_attr(pen.attrs, attr::INVERSE, value->boolean != 0);
                break;
            case VTERM_ATTR_STRIKE:
                pen.attrs = with_attr(pen.attrs, attr::STRIKE, value->boolean != 0);
                break;
            case VTERM_ATTR_FOREGROUND:
                pen.fg = from_vterm(value->color, false);
                break;
            case VTERM_ATTR_BACKGROUND:
                pen.bg = from_vterm(value->color, true);
                break;
            default:
                break;
        }
        return 1;
    }

    static int on_settermprop(VTermProp property, VTermValue* value, void* user) {
        State& s = of(user);
        ++s.version;
        switch (property) {
            case VTERM_PROP_CURSORVISIBLE:
                s.cursor_visible = value->boolean != 0;
                break;
            case VTERM_PROP_ALTSCREEN:
                // Only the answer of `grid()` changes. Neither grid is copied or cleared here, so
                // the primary rows are still there when the program leaves the alternate screen.
                s.alternate = value->boolean != 0;
                s.changed({0, s.size.rows, 0, s.size.cols});
                break;
            case VTERM_PROP_TITLE:
                s.title = value->string != nullptr ? std::string(value->string) : std::string();
                break;
            case VTERM_PROP_REVERSE:
                s.reverse = value->boolean != 0;
                break;
            case VTERM_PROP_MOUSE:
                s.mouse = value->number;
                break;
            default:
                break;
        }
        return 1;
    }

    // As the grid's rows change, the lines under the cursor stay where the program left them:
    // fewer rows push the lines above the cursor into the history, more rows bring the newest
    // history lines back.
    static int on_resize(int rows, int cols, VTermPos* delta, void* user) {
        State& s = of(user);
        const int old_rows = s.size.rows;
        if (!s.alternate && rows < old_rows) {
            // Blank rows below the cursor are given up before any text is. Going from 24 rows to
            // 20 with the cursor on row 21 and rows 22 and 23 empty, `first_blank` stops at 22, so
            // just two rows enter the history.
            int first_blank = old_rows;
            while (first_blank > rows && first_blank - 1 != s.cursor.row &&
                   s.primary.row(first_blank - 1).empty()) {
                --first_blank;
            }
            if (first_blank > rows) {
                const int count = first_blank - rows;
                s.move_rows(0, old_rows, count);
                s.erase({old_rows - count, old_rows, 0, s.size.cols}, false);
                // libvterm adds `delta` to its own cursor, which has to follow its line: in that
                // example it goes from row 21 to 19.
                delta->row -= count;
            }
        }
        const Cell blank = s.blank();
        s.primary.resize(rows, cols, blank);
        s.alternate_grid.resize(rows, cols, blank);
        s.size = {rows, cols};
        if (!s.alternate) {
            // `resize` has put the new blank rows at the bottom. Each turn brings one of them to
            // the top, where the newest history line replaces it. Growing from 20 rows to 24 with
            // two lines of history brings back both, moves the cursor down by 2 and leaves two
            // blank rows below.
            for (int added = rows - old_rows; added > 0 && !s.history.empty(); --added) {
                Line returning = std::move(s.history.back());
                s.history.pop_back();
                // The line may have entered the history at another width.
                returning.fit(cols);
                s.primary.turn_down();
                s.primary.row(0) = std::move(returning);
                ++delta->row;
            }
        }
        // Lines taken back have shortened the history, and the view must not stand above its first
        // line.
        s.scrolled = std::min(s.scrolled, static_cast<int>(s.history.size()));
        ++s.version;
        return 1;
    }

    static int on_setlineinfo(int row, const VTermLineInfo* now, const VTermLineInfo* before,
                              void* user) {
        // The cells right of the middle of a row made double width can no longer be seen.
        if (now->doublewidth && !before->doublewidth) {
            State& s = of(user);
            s.erase({row, row + 1, s.size.cols / 2, s.size.cols}, false);
        }
        return 1;
    }

    static int on_bell(void*) { return 1; }

    static void on_output(const char* bytes, size_t length, void* user) {
        of(user).emit(std::string_view(bytes, length));
    }

    static const VTermStateCallbacks& callbacks() {
        // Static because libvterm keeps the pointer rather than a copy. `moverect` can stay null
        // since `on_scrollrect` handles every scroll itself.
        static const VTermStateCallbacks CALLBACKS = {
            .putglyph = &on_putglyph,
            .movecursor = &on_movecursor,
            .scrollrect = &on_scrollrect,
            .moverect = nullptr,
            .erase = &on_erase,
            .initpen = &on_initpen,
            .setpenattr = &on_setpenattr,
            .settermprop = &on_settermprop,
            .bell = &on_bell,
            .resize = &on_resize,
            .setlineinfo = &on_setlineinfo,
        };
        return CALLBACKS;
    }

    // ---- reading

    // The text of a line's cells from `begin` to `end`, the blanks ending it left out.
    std::string text_of(std::int64_t number, int begin, int end) const {
        std::string text;
        for (int col = begin; col < end; ++col) {
            const Cell cell = cell_at(number, col);
            // The second half of a wide character adds nothing. A cell never written counts as a
            // space, so gaps between words keep their width; a row holding "ls" and 78 blanks
            // gives "ls".
            if (cell.width == 0) continue;
            platform::unicode::append_utf8(text, cell.ch == 0 ? U' ' : cell.ch);
            if (cell.mark != 0) platform::unicode::append_utf8(text, cell.mark);
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }

    void picture_into(ScreenView& into) const {
        into.version = version;
        into.size = size;
        into.scrolled = scrolled;
        into.alternate = alternate;
        into.mouse_reports = mouse != VTERM_PROP_MOUSE_NONE;
        const auto cols = static_cast<std::size_t>(size.cols);
        // The view's buffers are resized in place, so a view used again at the same size needs no
        // new memory.
        into.cells.resize(static_cast<std::size_t>(size.rows) * cols);
        into.selected.resize(static_cast<std::size_t>(size.rows));
        for (int row = 0; row < size.rows; ++row) {
            const std::int64_t number = line_in_sight(row);
            const auto out = into.cells.begin() + static_cast<std::ptrdiff_t>(row * cols);
            if (const Line* l = line(number)) {
                // A history line keeps the width it was written at, so it may be wider or narrower
                // than the grid: the surplus is cut and the rest filled with the line's own blank.
                const int copied = std::min(l->used, size.cols);
                std::copy_n(l->cells.begin(), copied, out);
                std::fill(out + copied, out + static_cast<std::ptrdiff_t>(cols), l->fill);
                // A wide character cut by a narrower grid shows as narrow.
                if (copied == size.cols && out[size.cols - 1].width == 2)
                    out[size.cols - 1].width = 1;
            } else {
                std::fill(out, out + static_cast<std::ptrdiff_t>(cols), Cell{});
            }
            if (reverse) {
                for (auto c = out; c != out + static_cast<std::ptrdiff_t>(cols); ++c) {
                    // Flipped rather than set, so that text already inverse stands out as normal
                    // on a reversed screen.
                    c->attrs ^= attr::INVERSE;
                }
            }
            ScreenView::Span span = selected_in(number);
            span.end = std::min(span.end, size.cols);
            into.selected[static_cast<std::size_t>(row)] = span;
        }
        // Scrolling up pushes the cursor down the view: on row 22 of 24 and scrolled by 3 it would
        // be at 25, out of sight, and the view gets none.
        const int cursor_row = cursor.row + scrolled;
        into.cursor_row.reset();
        if (cursor_visible && cursor_row < size.rows) into.cursor_row = cursor_row;
        into.cursor_col = std::clamp(cursor.col, 0, size.cols - 1);
    }
};

// ---------------------------------------------------------------------------------------------
// [SECTION] Screen

// The lock as taken by any caller but the reading thread: counted while waiting, so that the
// reading thread steps aside after its step; the version it leaves is published on release.
class Screen::Lock {
public:
    explicit Lock(const Screen& screen) : screen_(const_cast<Screen&>(screen)) {
        // Counted before locking, so that `feed` sees the waiter after its step and does not take
        // the mutex straight back.
        screen_.waiting_.fetch_add(1, std::memory_order_acq_rel);
        screen_.mutex_.lock();
        screen_.waiting_.fetch_sub(1, std::memory_order_acq_rel);
    }
    ~Lock() {
        // Read and stored while the lock is still held, so no other thread can be changing the
        // version meanwhile.
        screen_.latest_.store(screen_.state_->version, std::memory_order_release);
        screen_.mutex_.unlock();
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    State& state() const { return *screen_.state_; }

private:
    Screen& screen_;
};

Screen::Screen(GridSize size, std::size_t history_limit) : state_(std::make_unique<State>()) {
    State& s = *state_;
    // At least one row and column, as the clamps to `rows - 1` and `cols - 1` elsewhere need a
    // range that is not empty.
    s.size = {std::max(1, size.rows), std::max(1, size.cols)};
    s.history_limit = history_limit;
    // The grids get their rows before the reset below, which already erases the screen through the
    // callbacks.
    s.primary.resize(s.size.rows, s.size.cols, Cell{});
    s.alternate_grid.resize(s.size.rows, s.size.cols, Cell{});
    s.vt = vterm_new(s.size.rows, s.size.cols);
    vterm_set_utf8(s.vt, 1);
    // libvterm is given the state's address, which holds because the state lives on the heap and
    // is not replaced.
    vterm_output_set_callback(s.vt, &State::on_output, &s);
    s.vstate = vterm_obtain_state(s.vt);
    vterm_state_set_callbacks(s.vstate, &State::callbacks(), &s);
    vterm_state_reset(s.vstate, 1);
    latest_.store(s.version, std::memory_order_release);
}

Screen::~Screen() {
    // This frees `vstate` as well. The state itself outlives the body, so the pointer is still
    // good here.
    vterm_free(state_->vt);
}

void Screen::feed(std::string_view bytes) {
    // The lock is held for at most FEED_STEP bytes at a time, so long output does not shut out
    // keys and drawing. Between steps this thread yields until nobody is counted as waiting.
    for (std::size_t at = 0; at < bytes.size(); at += FEED_STEP) {
        {
            std::lock_guard lock(mutex_);
            State& s = *state_;
            s.strings.feed(
                bytes.substr(at, FEED_STEP),
                [&](std::string_view b) { vterm_input_write(s.vt, b.data(), b.size()); },
                [&](std::string_view reply) { s.emit(reply); });
            latest_.store(s.version, std::memory_order_release);
            // A snapshot that found the lock taken asked for a picture; it is made once, after
            // this step.
            if (wanted_.exchange(false, std::memory_order_acq_rel)) publish();
        }
        while (waiting_.load(std::memory_order_acquire) > 0) std::this_thread::yield();
    }
}

// Under the lock: the next picture made and swapped with the published one.
void Screen::publish() {
    State& s = *state_;
    s.picture_into(s.picture);
    // The picture is built before this second lock is taken, which then covers only a swap, so
    // `snapshot` hardly ever waits on it. The swap also gives back the old buffers for the next
    // picture.
    std::lock_guard lock(exchange_mutex_);
    std::swap(s.picture, published_);
    fresh_ = true;
}

bool Screen::snapshot(ScreenView& into) {
    bool changed = false;
    {
        std::lock_guard lock(exchange_mutex_);
        // A published picture is used once, and only if newer than what the caller has: a snapshot
        // that read the state itself may have overtaken it. It is marked as used either way.
        if (std::exchange(fresh_, false) && published_.version > into.version) {
            std::swap(into, published_);
            changed = true;
        }
    }
    // If the view already matches the last published version, there is no need to go near the
    // screen's lock.
    if (latest_.load(std::memory_order_acquire) == into.version) return changed;
    // The drawing thread does not wait for parsing. It keeps the view it has and leaves a request,
    // which `feed` answers after its current or next step; failing that, a later call reads the
    // state itself.
    if (!mutex_.try_lock()) {
        wanted_.store(true, std::memory_order_release);
        return changed;
    }
    state_->picture_into(into);
    mutex_.unlock();
    return true;
}

void Screen::set_writer(Writer writer) {
    Lock lock(*this);
    // Replies gathered before there was a writer are not sent to it; they stay for `take_written`.
    lock.state().writer = std::move(writer);
}

std::string Screen::take_written() {
    Lock lock(*this);
    return std::exchange(lock.state().written, {});
}

std::optional<std::string> Screen::take_title() {
    Lock lock(*this);
    return std::exchange(lock.state().title, std::nullopt);
}

void Screen::resize(GridSize size) {
    Lock lock(*this);
    State& s = lock.state();
    size = {std::max(1, size.rows), std::max(1, size.cols)};
    if (size == s.size) return;
    // Resizing cuts columns and passes rows between grid and history, so the selected points might
    // no longer hold the same text. `size` itself is updated in `on_resize`, called from
    // `vterm_set_size`.
    s.clear_selection();
    vterm_set_size(s.vt, size.rows, size.cols);
    ++s.version;
}

GridSize Screen::size() const {
    Lock lock(*this);
    return lock.state().size;
}

bool Screen::key(Key key, Modifiers modifiers) {
    Lock lock(*this);
    VTerm* vt = lock.state().vt;
    const VTermModifier mod = to_vterm(modifiers);
    if (auto special = special_key(key)) {
        vterm_keyboard_key(vt, *special, mod);
        return true;
    }
    // False means the key was not used: a plain character is left to arrive through `text`, and
    // sending it here as well would type it twice.
    auto character = key_character(key);
    if (!character || !(modifiers.ctrl || modifiers.alt)) return false;
    // libvterm ignores Shift on characters, so Alt with Shift sends the capital itself.
    char32_t c = *character;
    if (modifiers.shift && !modifiers.ctrl && c >= U'a' && c <= U'z') c = c - U'a' + U'A';
    vterm_keyboard_unichar(vt, c, mod);
    return true;
}

void Screen::text(std::string_view utf8) {
    Lock lock(*this);
    for (std::size_t at = 0; at < utf8.size();) {
        // Steps by the decoded length, so a character of several bytes is sent as one key.
        const platform::unicode::Decoded c = platform::unicode::decode_at(utf8, at);
        vterm_keyboard_unichar(lock.state().vt, c.value, VTERM_MOD_NONE);
        at += static_cast<std::size_t>(c.length);
    }
}

void Screen::report_wheel(int row, int col, int steps_up, Modifiers modifiers) {
    Lock lock(*this);
    const State& s = lock.state();
    const VTermModifier mod = to_vterm(modifiers);
    // The position is sent first because a button press carries none of its own. Each step is one
    // press, so `steps_up` of -3 presses button 5 three times.
    vterm_mouse_move(s.vt, std::clamp(row, 0, s.size.rows - 1), std::clamp(col, 0, s.size.cols - 1),
                     mod);
    // Buttons 4 and 5 are the wheel turned up and down; they report presses only.
    for (int i = 0; i < std::abs(steps_up); ++i) {
        vterm_mouse_button(s.vt, steps_up > 0 ? 4 : 5, true, mod);
    }
}

std::size_t Screen::history_size() const {
    Lock lock(*this);
    return lock.state().history.size();
}

int Screen::scrolled() const {
    Lock lock(*this);
    return lock.state().scrolled;
}

void Screen::scroll(int lines) {
    Lock lock(*this);
    State& s = lock.state();
    const int wanted = std::clamp(s.scrolled + lines, 0, static_cast<int>(s.history.size()));
    if (wanted != s.scrolled) ++s.version;
    s.scrolled = wanted;
}

void Screen::scroll_to_top() {
    // Half of INT_MAX is beyond any history that fits in memory, yet leaves room to add `scrolled`
    // without overflow. With 100 lines of history the sum is clamped to 100.
    scroll(INT_MAX / 2);
}

void Screen::scroll_to_bottom() {
    scroll(-INT_MAX / 2);
}

TextPoint Screen::point_at(int row, int col) const {
    Lock lock(*this);
    const State& s = lock.state();
    // Places outside the view give its nearest cell, so a drag past an edge still yields a valid
    // point.
    return {s.line_in_sight(std::clamp(row, 0, s.size.rows - 1)),
            std::clamp(col, 0, s.size.cols - 1)};
}

void Screen::select(TextPoint anchor, TextPoint head) {
    Lock lock(*this);
    State& s = lock.state();
    // A drag may run backwards, so the points are put in order; `selected_in` relies on it.
    s.selection_start = std::min(anchor, head);
    s.selection_end = std::max(anchor, head);
    ++s.version;
}

void Screen::select_word(TextPoint at) {
    Lock lock(*this);
    State& s = lock.state();
    const auto cell = [&](int c) { return s.cell_at(at.line, c); };
    int col = std::clamp(at.col, 0, s.size.cols - 1);
    while (col > 0 && cell(col).width == 0) --col;
    const CharClass kind = char_class(cell(col));
    int begin = col;
    // The end includes the second cell of a wide character: at column 4, width 2 ends at 5 and
    // width 1 at 4.
    int end = col + std::max(1, int(cell(col).width)) - 1;
    // A delimiter is selected alone, while blanks and word characters grow over their neighbours
    // of the same class. Second halves count as the same, or a word of wide characters would break
    // at each of them. The search stays within the line.
    if (kind != CharClass::Delimiter) {
        auto same = [&](int c) { return cell(c).width == 0 || char_class(cell(c)) == kind; };
        while (begin > 0 && same(begin - 1)) --begin;
        while (end + 1 < s.size.cols && same(end + 1)) ++end;
    }
    s.selection_start = TextPoint{at.line, begin};
    s.selection_end = TextPoint{at.line, end};
    ++s.version;
}

void Screen::clear_selection() {
    Lock lock(*this);
    lock.state().clear_selection();
}

bool Screen::has_selection() const {
    Lock lock(*this);
    return lock.state().selection_start.has_value();
}

std::string Screen::selected_text() const {
    Lock lock(*this);
    const State& s = lock.state();
    if (!s.selection_start) return {};
    std::string text;
    for (std::int64_t line = s.selection_start->line; line <= s.selection_end->line; ++line) {
        const ScreenView::Span span = s.selected_in(line);
        if (line != s.selection_start->line) text += '\n';
        // Each row loses its trailing blanks before the next line break is added, so short lines
        // come out without padding.
        text += s.text_of(line, span.begin, std::min(span.end, s.size.cols));
    }
    return text;
}

std::uint64_t Screen::version() const {
    // Takes no lock, so it can be asked at any time; changes made within a step of `feed` show
    // once that step ends.
    return latest_.load(std::memory_order_acquire);
}

void Screen::copy_view(ScreenView& into) const {
    // Unlike `snapshot`, this waits for the lock and always fills the view with the present state.
    Lock lock(*this);
    lock.state().picture_into(into);
}

std::string Screen::row_text(int row) const {
    Lock lock(*this);
    const State& s = lock.state();
    if (row < 0 || row >= s.size.rows) return {};
    // Counts rows as the view shows them, so a scrolled view gives text from the history.
    return s.text_of(s.line_in_sight(row), 0, s.size.cols);
}

}  // namespace gui::term
