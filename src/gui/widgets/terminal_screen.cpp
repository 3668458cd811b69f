#include "gui/widgets/terminal_screen.h"

#include <vterm.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <utility>

#include "gui/text/text.h"
#include "platform/unicode.h"

namespace gui::term {

namespace {

// What libvterm puts in the cell that follows a wide character.
constexpr std::uint32_t WIDE_CONTINUATION = 0xffffffff;

CellColor from_vterm(const VTermColor& color, bool background) {
    if (background ? VTERM_COLOR_IS_DEFAULT_BG(&color) : VTERM_COLOR_IS_DEFAULT_FG(&color)) {
        return {};
    }
    if (VTERM_COLOR_IS_INDEXED(&color)) return CellColor::indexed(color.indexed.idx);
    return CellColor::rgb(color.rgb.red, color.rgb.green, color.rgb.blue);
}

VTermColor to_vterm(const CellColor& color, const VTermColor& default_color) {
    VTermColor out = default_color;
    if (color.kind == CellColor::Kind::Indexed) vterm_color_indexed(&out, color.index);
    if (color.kind == CellColor::Kind::Rgb) vterm_color_rgb(&out, color.r, color.g, color.b);
    return out;
}

Cell from_vterm(const VTermScreenCell& cell) {
    Cell out;
    if (cell.chars[0] == WIDE_CONTINUATION) {
        out.width = 0;
    } else {
        out.ch = cell.chars[0];
        out.mark = cell.chars[0] != 0 ? cell.chars[1] : 0;
        out.width = cell.width == 2 ? 2 : 1;
    }
    out.fg = from_vterm(cell.fg, false);
    out.bg = from_vterm(cell.bg, true);
    out.attrs = static_cast<std::uint8_t>(
        (cell.attrs.bold ? attr::BOLD : 0) | (cell.attrs.underline ? attr::UNDERLINE : 0) |
        (cell.attrs.italic ? attr::ITALIC : 0) | (cell.attrs.reverse ? attr::INVERSE : 0) |
        (cell.attrs.strike ? attr::STRIKE : 0));
    return out;
}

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

}  // namespace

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

namespace {

VTermModifier to_vterm(Modifiers modifiers) {
    return static_cast<VTermModifier>((modifiers.shift ? VTERM_MOD_SHIFT : 0) |
                                      (modifiers.alt ? VTERM_MOD_ALT : 0) |
                                      (modifiers.ctrl ? VTERM_MOD_CTRL : 0));
}

enum class CharClass { Blank, Word, Delimiter };

CharClass char_class(const Cell& cell) {
    if (cell.blank()) return CharClass::Blank;
    constexpr std::u32string_view DELIMITERS = U"\"'`()[]{}<>|;,";
    return DELIMITERS.find(cell.ch) == std::u32string_view::npos ? CharClass::Word
                                                                 : CharClass::Delimiter;
}

}  // namespace

struct Screen::State {
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    GridSize size;
    std::size_t history_limit = HISTORY_LINES;
    std::deque<std::vector<Cell>> history;  // oldest first, each without its trailing blanks
    std::int64_t first_line = 0;            // the number of history.front()
    int scrolled = 0;
    std::optional<TextPoint> selection_start;
    std::optional<TextPoint> selection_end;
    std::uint64_t version = 1;
    Writer writer;
    std::string written;
    std::optional<std::string> title;
    bool alternate = false;
    bool cursor_visible = true;
    VTermPos cursor{0, 0};

    // The number of the grid's first row.
    std::int64_t grid_line() const {
        return first_line + static_cast<std::int64_t>(history.size());
    }
    std::int64_t line_in_sight(int row) const { return grid_line() - scrolled + row; }

    std::vector<Cell> line_cells(std::int64_t line) const {
        std::vector<Cell> cells(static_cast<std::size_t>(size.cols));
        if (line < first_line) return cells;
        if (line < grid_line()) {
            const auto& kept = history[static_cast<std::size_t>(line - first_line)];
            std::copy_n(kept.begin(), std::min(kept.size(), cells.size()), cells.begin());
            return cells;
        }
        const int row = static_cast<int>(line - grid_line());
        if (row >= size.rows) return cells;
        for (int col = 0; col < size.cols; ++col) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen, {row, col}, &cell);
            cells[static_cast<std::size_t>(col)] = from_vterm(cell);
        }
        return cells;
    }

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

    void emit(std::string_view bytes) {
        if (writer) {
            writer(bytes);
        } else {
            written.append(bytes);
        }
    }

    static int on_damage(VTermRect rect, void* user) {
        auto& s = *static_cast<State*>(user);
        ++s.version;
        if (s.selection_touches(rect)) s.clear_selection();
        return 1;
    }

    // A scroll of the whole primary screen moves its top lines into the history, where their
    // numbers still name them, so the selection stays on its text; any other move clears a
    // selection it touches.
    static int on_moverect(VTermRect dest, VTermRect src, void* user) {
        auto& s = *static_cast<State*>(user);
        ++s.version;
        const bool scrolled_into_history = !s.alternate && dest.start_row == 0 &&
                                           src.start_row > 0 && src.end_row == s.size.rows &&
                                           dest.start_col == 0 && dest.end_col == s.size.cols;
        if (!scrolled_into_history && (s.selection_touches(dest) || s.selection_touches(src))) {
            s.clear_selection();
        }
        return 1;
    }

    static int on_movecursor(VTermPos pos, VTermPos, int, void* user) {
        auto& s = *static_cast<State*>(user);
        s.cursor = pos;
        ++s.version;
        return 1;
    }

    static int on_property(VTermProp property, VTermValue* value, void* user) {
        auto& s = *static_cast<State*>(user);
        ++s.version;
        switch (property) {
            case VTERM_PROP_CURSORVISIBLE:
                s.cursor_visible = value->boolean != 0;
                break;
            case VTERM_PROP_ALTSCREEN:
                s.alternate = value->boolean != 0;
                break;
            case VTERM_PROP_TITLE:
                s.title = value->string != nullptr ? std::string(value->string) : std::string();
                break;
            default:
                break;
        }
        return 1;
    }

    static int on_push_line(int cols, const VTermScreenCell* cells, void* user) {
        auto& s = *static_cast<State*>(user);
        std::vector<Cell> line;
        line.reserve(static_cast<std::size_t>(cols));
        for (int col = 0; col < cols; ++col) line.push_back(from_vterm(cells[col]));
        while (!line.empty() && line.back() == Cell{}) line.pop_back();
        line.shrink_to_fit();
        s.history.push_back(std::move(line));
        if (s.history.size() > s.history_limit) {
            s.history.pop_front();
            ++s.first_line;
        }
        // Someone reading the history keeps seeing the same lines while output goes on.
        if (s.scrolled > 0) s.scrolled = std::min(s.scrolled + 1, int(s.history.size()));
        ++s.version;
        return 1;
    }

    static int on_pop_line(int cols, VTermScreenCell* cells, void* user) {
        auto& s = *static_cast<State*>(user);
        if (s.history.empty()) return 0;
        VTermColor default_fg;
        VTermColor default_bg;
        vterm_state_get_default_colors(vterm_obtain_state(s.vt), &default_fg, &default_bg);
        const std::vector<Cell>& line = s.history.back();
        for (int col = 0; col < cols; ++col) {
            const Cell cell = static_cast<std::size_t>(col) < line.size() ? line[col] : Cell{};
            VTermScreenCell& out = cells[col];
            std::memset(&out, 0, sizeof out);
            out.chars[0] = cell.width == 0 ? 0 : cell.ch;
            out.chars[1] = cell.width == 0 ? 0 : cell.mark;
            out.width = static_cast<char>(cell.width == 2 ? 2 : 1);
            out.attrs.bold = (cell.attrs & attr::BOLD) != 0;
            out.attrs.underline = (cell.attrs & attr::UNDERLINE) != 0 ? 1 : 0;
            out.attrs.italic = (cell.attrs & attr::ITALIC) != 0;
            out.attrs.reverse = (cell.attrs & attr::INVERSE) != 0;
            out.attrs.strike = (cell.attrs & attr::STRIKE) != 0;
            out.fg = to_vterm(cell.fg, default_fg);
            out.bg = to_vterm(cell.bg, default_bg);
        }
        s.history.pop_back();
        s.scrolled = std::min(s.scrolled, int(s.history.size()));
        ++s.version;
        return 1;
    }

    static void on_output(const char* bytes, size_t length, void* user) {
        static_cast<State*>(user)->emit(std::string_view(bytes, length));
    }
};

Screen::Screen(GridSize size, std::size_t history_limit) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.size = {std::max(1, size.rows), std::max(1, size.cols)};
    s.history_limit = history_limit;
    s.vt = vterm_new(s.size.rows, s.size.cols);
    vterm_set_utf8(s.vt, 1);
    vterm_output_set_callback(s.vt, &State::on_output, &s);
    s.screen = vterm_obtain_screen(s.vt);
    static const VTermScreenCallbacks CALLBACKS = {
        .damage = &State::on_damage,
        .moverect = &State::on_moverect,
        .movecursor = &State::on_movecursor,
        .settermprop = &State::on_property,
        .bell = nullptr,
        .resize = nullptr,
        .sb_pushline = &State::on_push_line,
        .sb_popline = &State::on_pop_line,
    };
    vterm_screen_set_callbacks(s.screen, &CALLBACKS, &s);
    vterm_screen_enable_altscreen(s.screen, 1);
    vterm_screen_reset(s.screen, 1);
}

Screen::~Screen() {
    vterm_free(state_->vt);
}

void Screen::feed(std::string_view bytes) {
    std::lock_guard lock(mutex_);
    vterm_input_write(state_->vt, bytes.data(), bytes.size());
}

void Screen::set_writer(Writer writer) {
    std::lock_guard lock(mutex_);
    state_->writer = std::move(writer);
}

std::string Screen::take_written() {
    std::lock_guard lock(mutex_);
    return std::exchange(state_->written, {});
}

std::optional<std::string> Screen::take_title() {
    std::lock_guard lock(mutex_);
    return std::exchange(state_->title, std::nullopt);
}

void Screen::resize(GridSize size) {
    std::lock_guard lock(mutex_);
    State& s = *state_;
    size = {std::max(1, size.rows), std::max(1, size.cols)};
    if (size == s.size) return;
    s.clear_selection();
    s.size = size;
    vterm_set_size(s.vt, size.rows, size.cols);
    s.scrolled = std::min(s.scrolled, int(s.history.size()));
    ++s.version;
}

GridSize Screen::size() const {
    std::lock_guard lock(mutex_);
    return state_->size;
}

bool Screen::key(Key key, Modifiers modifiers) {
    std::lock_guard lock(mutex_);
    const VTermModifier mod = to_vterm(modifiers);
    if (auto special = special_key(key)) {
        vterm_keyboard_key(state_->vt, *special, mod);
        return true;
    }
    auto character = key_character(key);
    if (!character || !(modifiers.ctrl || modifiers.alt)) return false;
    // libvterm ignores Shift on characters, so Alt with Shift sends the capital itself.
    char32_t c = *character;
    if (modifiers.shift && !modifiers.ctrl && c >= U'a' && c <= U'z') c = c - U'a' + U'A';
    vterm_keyboard_unichar(state_->vt, c, mod);
    return true;
}

void Screen::text(std::string_view utf8) {
    std::lock_guard lock(mutex_);
    for (std::size_t at = 0; at < utf8.size();) {
        const Utf8Char c = decode_utf8(utf8, at);
        vterm_keyboard_unichar(state_->vt, c.value, VTERM_MOD_NONE);
        at += c.length;
    }
}

std::size_t Screen::history_size() const {
    std::lock_guard lock(mutex_);
    return state_->history.size();
}

int Screen::scrolled() const {
    std::lock_guard lock(mutex_);
    return state_->scrolled;
}

void Screen::scroll(int lines) {
    std::lock_guard lock(mutex_);
    State& s = *state_;
    const int wanted = std::clamp(s.scrolled + lines, 0, int(s.history.size()));
    if (wanted != s.scrolled) ++s.version;
    s.scrolled = wanted;
}

void Screen::scroll_to_top() {
    scroll(INT_MAX / 2);
}

void Screen::scroll_to_bottom() {
    scroll(-INT_MAX / 2);
}

TextPoint Screen::point_at(int row, int col) const {
    std::lock_guard lock(mutex_);
    const State& s = *state_;
    return {s.line_in_sight(std::clamp(row, 0, s.size.rows - 1)),
            std::clamp(col, 0, s.size.cols - 1)};
}

void Screen::select(TextPoint anchor, TextPoint head) {
    std::lock_guard lock(mutex_);
    State& s = *state_;
    s.selection_start = std::min(anchor, head);
    s.selection_end = std::max(anchor, head);
    ++s.version;
}

void Screen::select_word(TextPoint at) {
    std::lock_guard lock(mutex_);
    State& s = *state_;
    const std::vector<Cell> cells = s.line_cells(at.line);
    int col = std::clamp(at.col, 0, s.size.cols - 1);
    while (col > 0 && cells[col].width == 0) --col;
    const CharClass kind = char_class(cells[col]);
    int begin = col;
    int end = col + std::max(1, int(cells[col].width)) - 1;
    if (kind != CharClass::Delimiter) {
        auto same = [&](int c) { return cells[c].width == 0 || char_class(cells[c]) == kind; };
        while (begin > 0 && same(begin - 1)) --begin;
        while (end + 1 < s.size.cols && same(end + 1)) ++end;
    }
    s.selection_start = TextPoint{at.line, begin};
    s.selection_end = TextPoint{at.line, end};
    ++s.version;
}

void Screen::clear_selection() {
    std::lock_guard lock(mutex_);
    state_->clear_selection();
}

bool Screen::has_selection() const {
    std::lock_guard lock(mutex_);
    return state_->selection_start.has_value();
}

namespace {

std::string cells_text(const std::vector<Cell>& cells, int begin, int end) {
    std::string text;
    for (int col = begin; col < end; ++col) {
        const Cell& cell = cells[static_cast<std::size_t>(col)];
        if (cell.width == 0) continue;
        platform::unicode::append_utf8(text, cell.ch == 0 ? U' ' : cell.ch);
        if (cell.mark != 0) platform::unicode::append_utf8(text, cell.mark);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

std::string Screen::selected_text() const {
    std::lock_guard lock(mutex_);
    const State& s = *state_;
    if (!s.selection_start) return {};
    std::string text;
    for (std::int64_t line = s.selection_start->line; line <= s.selection_end->line; ++line) {
        const ScreenView::Span span = s.selected_in(line);
        if (line != s.selection_start->line) text += '\n';
        text += cells_text(s.line_cells(line), span.begin, std::min(span.end, s.size.cols));
    }
    return text;
}

std::uint64_t Screen::version() const {
    std::lock_guard lock(mutex_);
    return state_->version;
}

void Screen::copy_view(ScreenView& into) const {
    std::lock_guard lock(mutex_);
    const State& s = *state_;
    into.version = s.version;
    into.size = s.size;
    into.scrolled = s.scrolled;
    into.cells.clear();
    into.cells.reserve(static_cast<std::size_t>(s.size.rows * s.size.cols));
    into.selected.clear();
    for (int row = 0; row < s.size.rows; ++row) {
        const std::int64_t line = s.line_in_sight(row);
        const std::vector<Cell> cells = s.line_cells(line);
        into.cells.insert(into.cells.end(), cells.begin(), cells.end());
        ScreenView::Span span = s.selected_in(line);
        span.end = std::min(span.end, s.size.cols);
        into.selected.push_back(span);
    }
    const int cursor_row = s.cursor.row + s.scrolled;
    into.cursor_row.reset();
    if (s.cursor_visible && cursor_row < s.size.rows) into.cursor_row = cursor_row;
    into.cursor_col = std::clamp(s.cursor.col, 0, s.size.cols - 1);
}

std::string Screen::row_text(int row) const {
    std::lock_guard lock(mutex_);
    const State& s = *state_;
    if (row < 0 || row >= s.size.rows) return {};
    return cells_text(s.line_cells(s.line_in_sight(row)), 0, s.size.cols);
}

}  // namespace gui::term
