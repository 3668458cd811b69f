// The terminal's view: the screen in sight drawn as cells, the frame's keys and text turned into
// bytes for the program, the pointer selecting and the wheel scrolling. What the cells paint
// (background runs, laid-out text runs, cells placed alone and emoji images) is kept until the
// picture of the screen changes, so a frame that changes nothing only repaints those runs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "gui/text/text.h"
#include "gui/widgets/terminal_screen.h"
#include "gui/widgets/terminal_view.h"
#include "gui/widgets/widgets_text.h"
#include "platform/unicode.h"

namespace gui::term {

namespace {

// The selection shown over the cells, in the foreground's colour.
constexpr float SELECTION_OPACITY = 0.35f;

Color indexed_color(std::uint8_t index, const Palette& palette) {
    if (index < 16) return palette.ansi[index];
    if (index < 232) {
        constexpr std::array<std::uint8_t, 6> LEVELS{0, 95, 135, 175, 215, 255};
        const int cube = index - 16;
        return Color::rgb(LEVELS[cube / 36], LEVELS[(cube / 6) % 6], LEVELS[cube % 6]);
    }
    const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return Color::rgb(grey, grey, grey);
}

Color resolve(const CellColor& color, const Palette& palette, bool foreground) {
    switch (color.kind) {
        case CellColor::Kind::Default:
            return foreground ? palette.foreground : palette.background;
        case CellColor::Kind::Indexed:
            return indexed_color(color.index, palette);
        case CellColor::Kind::Rgb:
            return Color::rgb(color.r, color.g, color.b);
    }
    return palette.foreground;
}

struct CellColors {
    Color fg;
    Color bg;
};

CellColors colors_of(const Cell& cell, const Palette& palette) {
    CellColors colors{resolve(cell.fg, palette, true), resolve(cell.bg, palette, false)};
    if ((cell.attrs & attr::INVERSE) != 0) std::swap(colors.fg, colors.bg);
    return colors;
}

struct BackgroundRun {
    float x0 = 0;
    float x1 = 0;
    Color color;
};
struct TextRun {
    Vec2 at;  // from the row's top-left corner
    GalleyRef galley;
    bool bold = false;
};
struct ImageRun {
    Rect box;  // from the row's top-left corner
    TextureId texture{};
};
struct RowPaint {
    std::vector<BackgroundRun> backgrounds;
    std::vector<TextRun> texts;
    std::vector<ImageRun> images;
};

// What the view keeps between frames, rebuilt when what it was made from changes.
struct ViewMemory {
    const TextEngine* engine = nullptr;
    FontId font;
    Palette palette;
    float pixels_per_point = 0;
    ScreenView view;
    std::uint64_t built = 0;  // the version of the picture the rows were made from
    Vec2 cell;
    std::vector<RowPaint> rows;
    // The pointer's selection: where the press was, while the button is held.
    std::optional<TextPoint> anchor;
    float wheel = 0;  // scrolling not yet a whole line
};

TextFormat run_format(const FontId& font, Color color, std::uint8_t attrs) {
    TextFormat format = TextFormat::simple(font, color);
    format.italics = (attrs & attr::ITALIC) != 0;
    if ((attrs & attr::UNDERLINE) != 0) format.underline = Stroke{1, color};
    if ((attrs & attr::STRIKE) != 0) format.strikethrough = Stroke{1, color};
    return format;
}

constexpr char32_t EMOJI_PRESENTATION = U'\uFE0F';

// Cells one column wide whose glyph the monospace face draws one column wide join a run; any
// other cell stands alone, placed in its own columns, so that the text never drifts off the grid.
class RowBuilder {
public:
    RowBuilder(TextEngine& engine, const FontId& font, Vec2 cell, const Palette& palette,
               const EmojiImages& emoji)
        : engine_(engine),
          fonts_(engine.fonts()),
          family_(fonts_.family_id(font.family)),
          font_(font),
          cell_(cell),
          palette_(palette),
          emoji_(emoji) {}

    RowPaint build(const ScreenView& view, int row) {
        RowPaint paint;
        for (int col = 0; col < view.size.cols; ++col) {
            const Cell& cell = view.at(row, col);
            const CellColors colors = colors_of(cell, palette_);
            add_background(paint, col, colors.bg);
            if (cell.width == 0) continue;
            if (cell.blank() && (cell.attrs & (attr::UNDERLINE | attr::STRIKE)) == 0) {
                if (!text_.empty()) text_ += ' ';
                continue;
            }
            if (stands_alone(cell)) {
                finish(paint);
                place(paint, col, cell, colors.fg);
                continue;
            }
            if (text_.empty() || colors.fg != color_ || cell.attrs != attrs_) {
                finish(paint);
                start_col_ = col;
                color_ = colors.fg;
                attrs_ = cell.attrs;
            }
            platform::unicode::append_utf8(text_, cell.ch == 0 ? U' ' : cell.ch);
        }
        finish(paint);
        std::erase_if(paint.backgrounds,
                      [&](const BackgroundRun& run) { return run.color == palette_.background; });
        return paint;
    }

    // One cell on its own in `colour`: its emoji image, or its character with its mark.
    void place(RowPaint& paint, int col, const Cell& cell, Color colour) {
        const float left = static_cast<float>(col) * cell_.x;
        const float span = cell_.x * static_cast<float>(std::max<int>(1, cell.width));
        if (auto texture = emoji_image(cell)) {
            const float side = std::min(span, cell_.y);
            paint.images.push_back(
                {Rect::from_size({left + (span - side) / 2, (cell_.y - side) / 2}, {side, side}),
                 *texture});
            return;
        }
        const Piece letter = piece(cell.ch == 0 ? U' ' : cell.ch, span);
        const float x = left + (span - letter.advance) / 2;
        add(paint, {x, letter.rise}, letter, cell.ch == 0 ? U' ' : cell.ch, colour, cell.attrs);
        if (cell.mark == 0) return;
        // A mark with no advance of its own is drawn after its letter, reaching back over it; a
        // monospace face's mark takes a whole cell and is drawn in the letter's.
        const Piece mark = piece(cell.mark, span);
        add(paint, {x + letter.advance - mark.advance, mark.rise}, mark, cell.mark, colour,
            cell.attrs);
    }

private:
    // A character in the font that has it, made small enough for its cells.
    struct Piece {
        FontId font;
        float advance = 0;  // as drawn
        float rise = 0;     // how far down its row starts, so that baselines meet
    };

    Piece piece(char32_t c, float span) {
        Piece p{font_};
        p.advance = fonts_.glyph(p.font.family, c).advance_em * p.font.size;
        if (p.advance > span) {
            p.font.size *= span / p.advance;
            p.advance = span;
        }
        p.rise = fonts_.metrics(family_).ascent_em * font_.size -
                 fonts_.metrics(p.font.family).ascent_em * p.font.size;
        return p;
    }

    void add(RowPaint& paint, Vec2 at, const Piece& piece, char32_t c, Color colour,
             std::uint8_t attrs) {
        std::string text;
        platform::unicode::append_utf8(text, c);
        paint.texts.push_back(
            {at, engine_.layout_text(text, run_format(piece.font, colour, attrs), TextWrapping{}),
             (attrs & attr::BOLD) != 0});
    }

    std::optional<TextureId> emoji_image(const Cell& cell) const {
        const bool presented = cell.width == 2 || cell.mark == EMOJI_PRESENTATION;
        if (!emoji_ || !presented || !platform::unicode::is_emoji(cell.ch)) return std::nullopt;
        std::string text;
        platform::unicode::append_utf8(text, cell.ch);
        if (cell.mark == EMOJI_PRESENTATION) platform::unicode::append_utf8(text, cell.mark);
        return emoji_(text);
    }

    bool stands_alone(const Cell& cell) {
        if (cell.width == 2 || cell.mark != 0) return true;
        if (cell.ch < 0x80) return false;
        const GlyphSource& glyph = fonts_.glyph(family_, cell.ch);
        return !glyph.covered || std::abs(glyph.advance_em * font_.size - cell_.x) >= 0.01f;
    }

    void add_background(RowPaint& paint, int col, Color color) {
        const float x0 = static_cast<float>(col) * cell_.x;
        if (!paint.backgrounds.empty() && paint.backgrounds.back().color == color) {
            paint.backgrounds.back().x1 = x0 + cell_.x;
        } else {
            paint.backgrounds.push_back({x0, x0 + cell_.x, color});
        }
    }

    void finish(RowPaint& paint) {
        while (!text_.empty() && text_.back() == ' ') text_.pop_back();
        if (!text_.empty()) {
            paint.texts.push_back(
                {{static_cast<float>(start_col_) * cell_.x, 0},
                 engine_.layout_text(text_, run_format(font_, color_, attrs_), TextWrapping{}),
                 (attrs_ & attr::BOLD) != 0});
        }
        text_.clear();
    }

    TextEngine& engine_;
    Fonts& fonts_;
    Fonts::FamilyId family_;
    FontId font_;
    Vec2 cell_;
    const Palette& palette_;
    const EmojiImages& emoji_;
    std::string text_;
    int start_col_ = 0;
    Color color_;
    std::uint8_t attrs_ = 0;
};

void refresh(ViewMemory& memory, Ui& ui, Screen& screen, const ViewOptions& options) {
    TextEngine& engine = text_engine(ui.ctx());
    const float pixels_per_point = ui.ctx().input().pixels_per_point;
    screen.snapshot(memory.view);
    // Left behind by a reading thread in the middle of a step: its next picture comes soon.
    if (screen.version() != memory.view.version) ui.ctx().request_repaint();
    if (memory.built == memory.view.version && memory.engine == &engine &&
        memory.font == options.font && memory.palette == options.palette &&
        memory.pixels_per_point == pixels_per_point) {
        return;
    }
    memory.built = memory.view.version;
    memory.engine = &engine;
    memory.font = options.font;
    memory.palette = options.palette;
    memory.pixels_per_point = pixels_per_point;
    memory.cell = cell_size(ui, options.font);
    RowBuilder builder(engine, options.font, memory.cell, options.palette, options.emoji);
    memory.rows.resize(static_cast<std::size_t>(memory.view.size.rows));
    for (int row = 0; row < memory.view.size.rows; ++row) {
        memory.rows[static_cast<std::size_t>(row)] = builder.build(memory.view, row);
    }
}

// The characters and images of a row (or of one cell) whose top-left corner is at `corner`.
void paint_glyphs(TextEngine& engine, const Painter& painter, const RowPaint& paint, Vec2 corner,
                  const ViewMemory& memory) {
    const float bold_offset = 1.0f / std::max(1.0f, memory.pixels_per_point);
    for (const TextRun& run : paint.texts) {
        const Vec2 at = corner + run.at;
        engine.paint(painter, *run.galley, at, memory.palette.foreground);
        if (run.bold) engine.paint(painter, *run.galley, at + Vec2{bold_offset, 0}, {});
    }
    for (const ImageRun& image : paint.images) {
        painter.image(image.texture, image.box.translate(corner), {{0, 0}, {1, 1}});
    }
}

void paint_rows(Ui& ui, const Painter& painter, const ViewMemory& memory, Vec2 origin) {
    TextEngine& engine = text_engine(ui.ctx());
    const Vec2 cell = memory.cell;
    for (std::size_t row = 0; row < memory.rows.size(); ++row) {
        const float top = origin.y + static_cast<float>(row) * cell.y;
        if (top > painter.clip_rect().max.y) break;
        const RowPaint& paint = memory.rows[row];
        for (const BackgroundRun& run : paint.backgrounds) {
            painter.rect_filled({{origin.x + run.x0, top}, {origin.x + run.x1, top + cell.y}}, {},
                                run.color);
        }
        const ScreenView::Span span = memory.view.selected[row];
        if (span.begin < span.end) {
            painter.rect_filled({{origin.x + static_cast<float>(span.begin) * cell.x, top},
                                 {origin.x + static_cast<float>(span.end) * cell.x, top + cell.y}},
                                {}, memory.palette.foreground.gamma_multiply(SELECTION_OPACITY));
        }
        paint_glyphs(engine, painter, paint, {origin.x, top}, memory);
    }
}

// A block in the text's colour with the character over it in the cell's background when the
// view has the keys; an outline when it does not.
void paint_cursor(Ui& ui, const Painter& painter, const ViewMemory& memory, Vec2 origin,
                  const ViewOptions& options) {
    const ScreenView& view = memory.view;
    if (!view.cursor_row) return;
    const Cell& cell = view.at(*view.cursor_row, view.cursor_col);
    const CellColors colors = colors_of(cell, memory.palette);
    const float width = memory.cell.x * static_cast<float>(std::max<int>(1, cell.width));
    const Vec2 row_corner = origin + Vec2{0, static_cast<float>(*view.cursor_row) * memory.cell.y};
    const Vec2 at = row_corner + Vec2{static_cast<float>(view.cursor_col) * memory.cell.x, 0};
    const Rect box = Rect::from_size(at, {width, memory.cell.y});
    if (!options.focused) {
        painter.rect_stroke(box, {}, Stroke{1, colors.fg});
        return;
    }
    ui.ctx().set_ime_area(box);  // where an input method shows what is being composed
    painter.rect_filled(box, {}, colors.fg);
    if (cell.blank() || cell.width == 0) return;
    TextEngine& engine = text_engine(ui.ctx());
    RowPaint paint;
    RowBuilder(engine, memory.font, memory.cell, memory.palette, options.emoji)
        .place(paint, view.cursor_col, cell, colors.bg);
    paint_glyphs(engine, painter, paint, row_corner, memory);
}

// The text's one character in lower case; none for any other text.
std::optional<char32_t> single_character(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const Utf8Char c = decode_utf8(text, 0);
    if (c.length != text.size()) return std::nullopt;
    return c.value >= U'A' && c.value <= U'Z' ? c.value - U'A' + U'a' : c.value;
}

template <class Trigger>
const Binding* find_binding(const std::vector<Binding>& bindings, const Trigger& trigger) {
    for (const Binding& binding : bindings) {
        if (const auto* t = std::get_if<Trigger>(&binding.trigger); t && *t == trigger) {
            return &binding;
        }
    }
    return nullptr;
}

void run_action(const BoundAction& action, Backend& backend, Screen& screen) {
    if (const auto* send = std::get_if<bound::SendBytes>(&action)) {
        backend.write(send->bytes);
        screen.scroll_to_bottom();
    } else if (const auto* pages = std::get_if<bound::ScrollPages>(&action)) {
        const std::int64_t lines = std::int64_t{pages->pages} * screen.size().rows;
        screen.scroll(static_cast<int>(std::clamp<std::int64_t>(
            lines, -std::numeric_limits<int>::max() / 2, std::numeric_limits<int>::max() / 2)));
    }
}

// Keys and text of the frame, each consumed: a binding first, then the key's meaning for the
// program, then typed text.
void read_keys(Ui& ui, Backend& backend, Screen& screen, const ViewOptions& options) {
    Events& events = ui.ctx().input().events;
    bool typed = false;
    // Alt with a character key may also arrive as that character's text, which the key
    // already sent with its escape.
    std::optional<char32_t> sent_with_alt;
    events.for_each([&](EventRef ref, const Event& event) {
        if (const auto* key = std::get_if<event::Key>(&event)) {
            events.consume(ref);
            if (!key->pressed) return;
            sent_with_alt.reset();
            if (const Binding* b =
                    find_binding(options.bindings, KeyTrigger{key->key, key->modifiers})) {
                run_action(b->action, backend, screen);
                return;
            }
            if (screen.key(key->key, key->modifiers)) {
                typed = true;
                if (key->modifiers.alt && !key->modifiers.ctrl)
                    sent_with_alt = key_character(key->key);
            }
        } else if (const auto* text = std::get_if<event::Text>(&event)) {
            events.consume(ref);
            if (sent_with_alt &&
                std::exchange(sent_with_alt, std::nullopt) == single_character(text->text)) {
                return;
            }
            screen.text(text->text);
            typed = true;
        }
    });
    if (typed) screen.scroll_to_bottom();
}

// A press of a pointer button over the view that a binding claims; the press is consumed.
bool run_pointer_bindings(Ui& ui, const Response& area, Backend& backend, Screen& screen,
                          const ViewOptions& options) {
    Events& events = ui.ctx().input().events;
    bool primary_bound = false;
    events.for_each([&](EventRef ref, const Event& event) {
        const auto* press = std::get_if<event::PointerButton>(&event);
        if (press == nullptr || !press->pressed || !area.rect.contains(press->position)) return;
        const Binding* b =
            find_binding(options.bindings, PointerTrigger{press->button, press->modifiers});
        if (b == nullptr) return;
        events.consume(ref);
        run_action(b->action, backend, screen);
        primary_bound = primary_bound || press->button == PointerButton::Primary;
    });
    return primary_bound;
}

TextPoint point_under(const Screen& screen, const ViewMemory& memory, Vec2 origin, Vec2 p) {
    const Vec2 cell = memory.cell;
    const auto row = static_cast<int>(std::floor((p.y - origin.y) / std::max(1.0f, cell.y)));
    const auto col = static_cast<int>(std::floor((p.x - origin.x) / std::max(1.0f, cell.x)));
    return screen.point_at(row, col);
}

void select_with_pointer(const Response& area, Screen& screen, ViewMemory& memory, Vec2 origin,
                         bool press_bound) {
    const std::optional<Vec2> pointer = area.interact_pointer_pos;
    if (area.pressed && !press_bound) {
        screen.clear_selection();
        memory.anchor =
            pointer ? std::optional(point_under(screen, memory, origin, *pointer)) : std::nullopt;
    }
    if (area.held && memory.anchor && pointer) {
        const TextPoint head = point_under(screen, memory, origin, *pointer);
        if (head != *memory.anchor) screen.select(*memory.anchor, head);
    }
    if (area.double_clicked && pointer) {
        screen.select_word(point_under(screen, memory, origin, *pointer));
    }
    if (!area.held) memory.anchor.reset();
}

// The history moves under the wheel; a program on the alternate screen has no history there, so
// the wheel turns into the arrow keys it reads (as in common terminals), unless it asked for the
// wheel itself through mouse reports.
void scroll_with_wheel(Ui& ui, const Response& area, Screen& screen, ViewMemory& memory,
                       Vec2 origin) {
    Vec2& wheel = ui.ctx().input().smooth_scroll;
    if (!area.hovered || wheel.y == 0) return;
    memory.wheel += wheel.y / std::max(1.0f, memory.cell.y);
    wheel.y = 0;
    ui.ctx().request_repaint();
    // A turn of exactly some rows, handed over in pieces, may add up a hair short of them.
    constexpr float NEARLY = 1e-3f;
    // The wheel turned away from the user brings the earlier text down into view: lines back.
    const auto back =
        static_cast<int>(std::trunc(memory.wheel + std::copysign(NEARLY, memory.wheel)));
    memory.wheel -= static_cast<float>(back);
    if (back == 0) return;
    const ScreenView& view = memory.view;
    if (view.mouse_reports) {
        const Vec2 p = ui.ctx().pointer().hover.value_or(area.rect.min) - origin;
        const Vec2 cell = memory.cell;
        screen.report_wheel(static_cast<int>(std::floor(p.y / std::max(1.0f, cell.y))),
                            static_cast<int>(std::floor(p.x / std::max(1.0f, cell.x))), back,
                            ui.ctx().input().modifiers);
    } else if (view.alternate) {
        for (int i = 0; i < std::abs(back); ++i) {
            screen.key(back > 0 ? Key::ArrowUp : Key::ArrowDown, {});
        }
    } else {
        screen.scroll(back);
    }
}

}  // namespace

Vec2 cell_size(Ui& ui, const FontId& font) {
    Fonts& fonts = text_engine(ui.ctx()).fonts();
    return {fonts.glyph(font.family, U'M').advance_em * font.size, fonts.row_height(font)};
}

void view(Ui& ui, const Response& area, Backend& backend, const ViewOptions& options) {
    const Painter painter = ui.painter().with_clip(area.rect);
    painter.rect_filled(area.rect, {}, options.palette.background);
    Screen* screen = backend.screen();
    if (screen == nullptr) return;
    auto& memory = ui.ctx().memory<ViewMemory>(area.id.with("terminal-view"));
    const Vec2 origin = area.rect.min;

    const bool press_bound = run_pointer_bindings(ui, area, backend, *screen, options);
    if (options.focused) {
        ui.ctx().want_text_input();
        read_keys(ui, backend, *screen, options);
    }
    refresh(memory, ui, *screen, options);
    select_with_pointer(area, *screen, memory, origin, press_bound);
    scroll_with_wheel(ui, area, *screen, memory, origin);
    refresh(memory, ui, *screen, options);

    paint_rows(ui, painter, memory, origin);
    paint_cursor(ui, painter, memory, origin, options);
}

}  // namespace gui::term
