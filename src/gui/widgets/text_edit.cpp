#include "gui/widgets/text_edit.h"

#include <algorithm>
#include <cmath>

#include "gui/widgets/text_edit_ops.h"
#include "gui/widgets/widgets_text.h"

namespace gui {

namespace {

// Room a one-line field takes when nothing says how wide it is and the region has no end.
constexpr float FALLBACK_WIDTH = 280;
// The caret shows for this long, then hides for as long, from the last keystroke or click.
constexpr double BLINK_HALF_PERIOD = 0.5;
// How wide the line feed at the end of a selected row shows.
constexpr float SELECTED_NEWLINE_EM = 0.3f;

// The laid-out text of the widget's last frame: what the user saw, and so what the next
// frame's clicks and moves are measured on until the frame lays the text out anew.
struct ShownText {
    GalleyRef galley;
    float wrap_width = 0;
    // The caller's stamp of the text the frame ended with, when the widget changed nothing in
    // it, and that text's character count.
    std::optional<std::uint64_t> stamp;
    std::size_t chars = 0;
    bool fed = false;  // the text went to the undo history
    // The widget changed the text, and `chars` counts it: the caller's stamp of it may follow.
    bool edited = false;
    // What a field without the focus drew of `galley` when it was wider than its room.
    GalleyRef cut;
    float cut_width = 0;
};

// One frame of one widget: lays the text out, turns the pointer and the frame's events into
// edits and moves, feeds the undo history and paints.
class Editor {
public:
    Editor(Ui& ui, Id id, std::string& text, const TextEditOptions& options)
        : ui_(ui),
          ctx_(ui.ctx()),
          id_(id),
          text_(text),
          o_(options),
          state_(ctx_.recent_memory<TextEditState>(id, TextEditState::KEPT)),
          shown_(ctx_.frame_memory<ShownText>(id.with("shown"))),
          font_(options.font.value_or(ui.style().font(TextStyle::Body))),
          margin_(options.margin.value_or(Margin::symmetric(4, 2))) {}

    TextEditOutput run();

private:
    // [Layout]
    const Galley& galley();
    // The text as the layouter makes it for this frame, laid out once unless edits came after.
    void finish_layout();
    GalleyRef lay_out(std::string_view text, float wrap_width) const;
    // A one-line field without the focus whose text is wider than its room shows it cut with
    // "…" at the room's end, as every cut text shows; otherwise the laid-out text.
    GalleyRef drawn_galley(const GalleyRef& cut_before, float width_before) const;
    Vec2 to_galley(Vec2 screen) const { return screen - galley_pos_; }
    // The end of the cluster around `index` nearest to `x`: the laid-out text has a place
    // for every character, also inside an emoji sequence, where a caret must not go.
    std::size_t snapped(std::size_t index, float x);

    // [Input]
    void take_pointer(const Response& r);
    void take_events();
    bool take(const Event& e);
    bool take_key(const event::Key& k);
    void insert(std::string_view typed);
    void set_text_and_cursor(const UndoState& s);
    // Every edit goes through here: the text changed by `step`.
    void edited(const platform::TextEdit& step);
    void move_to(std::size_t index, bool extend);
    void move_to(Galley::CaretPlace place, bool extend);
    void move_vertically(float dy_rows_or_points, bool by_page, bool extend);
    void end_with(Key key, bool give_up_focus);
    void copy_selection();
    CursorRange& cursor() { return *state_.cursor; }
    // The text's character count, from the last frame while the stamp says it is that text.
    std::size_t chars() const { return known_ && !changed_ ? shown_.chars : char_count(text_); }

    // [After input]
    void keep_caret_in_view();
    void paint(const Response& r);
    void paint_selection(const Painter& painter) const;
    void paint_caret(const Painter& painter, Rect caret);
    float caret_bar_left(float x);
    void paint_composition(const Painter& painter, Rect caret);
    Rect caret_on_screen() const;

    Ui& ui_;
    Context& ctx_;
    Id id_;
    std::string& text_;
    const TextEditOptions& o_;
    TextEditState& state_;
    ShownText& shown_;
    FontId font_;
    Margin margin_;

    float wrap_width_ = UNLIMITED_WIDTH;
    GalleyRef galley_;
    GalleyRef drawn_;     // what is painted and handed out: `galley_` or its cut
    bool stale_ = true;   // the text changed since `galley_` was laid out
    bool fresh_ = false;  // `galley_` comes from this frame's layouter, not the last frame's
    Vec2 galley_pos_;
    Rect text_rect_;
    bool focused_ = false;
    bool changed_ = false;
    bool known_ = false;  // by the caller's stamp, the text is the one of the last frame
    bool fed_ = false;
    std::optional<platform::TextEdit> edited_;          // since the frame began
    std::optional<platform::TextChange> since_layout_;  // since `galley_` was laid out
    std::optional<Key> ended_by_;
};

// [SECTION] Layout

GalleyRef Editor::lay_out(std::string_view text, float wrap_width) const {
    if (o_.layouter) return o_.layouter(text, wrap_width);
    return text_engine(ctx_).layout(LayoutJob::single_section(
        std::string(text), TextFormat::simple(font_, o_.text_color), wrap_width));
}

const Galley& Editor::galley() {
    if (stale_) {
        if (galley_ && o_.relayout)
            o_.relayout(galley_, since_layout_.value_or(platform::TextChange{}));
        galley_ = lay_out(text_, wrap_width_);
        since_layout_.reset();
        stale_ = false;
        fresh_ = true;
    }
    return *galley_;
}

void Editor::finish_layout() {
    if (!fresh_) stale_ = true;
    galley();
    const std::optional<std::uint64_t> stamp = changed_ ? std::nullopt : o_.text_stamp;
    // The edits of a text known at the frame's start count only what they replaced.
    const bool counted = changed_ && known_ && edited_;
    std::size_t chars = 0;
    if (stamp) {
        chars = known_ ? shown_.chars : char_count(text_);
    } else if (counted) {
        const platform::TextChange& c = edited_->change;
        chars = shown_.chars - char_count(edited_->removed) +
                char_count(std::string_view(text_).substr(c.start, c.inserted));
    }
    const GalleyRef cut_before = shown_.galley == galley_ ? shown_.cut : nullptr;
    const float width_before = shown_.cut_width;
    shown_ = {galley_, wrap_width_, stamp, chars, fed_, counted};
    drawn_ = drawn_galley(cut_before, width_before);
    if (drawn_ != galley_) shown_.cut = drawn_;
    shown_.cut_width = text_rect_.width();
}

GalleyRef Editor::drawn_galley(const GalleyRef& cut_before, float width_before) const {
    const float room = text_rect_.width();
    if (o_.multiline || focused_ || galley_->rect().width() <= room) return galley_;
    if (cut_before && width_before == room) return cut_before;
    LayoutJob job = galley_->job();
    job.wrap = {.max_width = std::max(0.0f, room),
                .max_rows = 1,
                .break_anywhere = true,
                .overflow_character = U'\u2026'};
    return text_engine(ctx_).layout(std::move(job));
}

std::size_t snapped_in(const Galley& g, std::string_view text, std::size_t index, float x) {
    const CursorRange cluster = cluster_around(text, index);
    if (cluster.is_empty()) return index;
    const float to_start = std::abs(g.caret_rect(cluster.start()).min.x - x);
    const float to_end = std::abs(g.caret_rect(cluster.end()).min.x - x);
    return to_start <= to_end ? cluster.start() : cluster.end();
}

std::size_t Editor::snapped(std::size_t index, float x) {
    return snapped_in(galley(), text_, index, x);
}

// [SECTION] Frame

TextEditOutput Editor::run() {
    const float width = o_.desired_width.value_or(
        std::isfinite(ui_.available_width()) ? ui_.available_width() : FALLBACK_WIDTH);
    wrap_width_ = o_.multiline ? std::max(0.0f, width - margin_.sum().x) : UNLIMITED_WIDTH;
    known_ = o_.text_stamp && shown_.stamp == o_.text_stamp;
    if (shown_.galley && shown_.wrap_width == wrap_width_ &&
        (known_ || shown_.galley->text() == text_)) {
        galley_ = shown_.galley;
        stale_ = false;
    }
    const float row_height = text_engine(ctx_).fonts().row_height(font_);
    const std::size_t rows = o_.desired_rows > 0 ? o_.desired_rows : (o_.multiline ? 4 : 1);
    auto size_for = [&](const Galley& g) {
        return Vec2{width, std::max(g.rect().height(), row_height * rows) + margin_.sum().y};
    };
    Rect rect = ui_.allocate_space(size_for(galley()));

    const Sense sense = o_.interactive ? Sense::click_and_drag() : Sense::hover();
    TextEditOutput out;
    // Said before the interaction, so that Enter or Space typed in the first frame of the
    // focus reaches the text instead of activating the field.
    if (o_.interactive && ctx_.has_focus(id_)) ctx_.set_wants_keyboard(id_, !o_.multiline);
    out.response = ui_.interact(rect, id_, sense);
    if (!o_.interactive) ctx_.surrender_focus(id_);
    focused_ = o_.interactive && ctx_.has_focus(id_);
    if (!focused_) {
        state_.composition.reset();
        state_.scroll_x = 0;
    }
    auto place_text = [&] {
        text_rect_ =
            Rect{rect.min + margin_.left_top(), rect.max - Vec2{margin_.right, margin_.bottom}};
        galley_pos_ = text_rect_.min - Vec2{state_.scroll_x, 0};
    };
    place_text();
    if (out.response.hovered && o_.interactive) ctx_.set_cursor(CursorShape::Text);

    if (state_.cursor) state_.cursor = state_.cursor->clamped(chars());
    if (focused_) {
        // The caret shows at once when the focus arrives, whenever the last input was.
        if (out.response.gained_focus) state_.last_activity = ctx_.time();
        if (!state_.cursor) {
            // Focus alone puts the caret at the end without moving the view there: a note
            // opened in a tab stays where it is shown until the caret really moves.
            state_.cursor = CursorRange::caret(chars());
            state_.revealed_caret = state_.cursor->primary;
        }
        if (o_.editable && state_.history.empty()) state_.history.add({cursor(), text_});
        take_pointer(out.response);
        take_events();
        if (o_.editable) {
            state_.history.feed(ctx_.time(), cursor(), text_, known_ && shown_.fed && !changed_);
            fed_ = true;
            if (auto due = state_.history.next_point_time()) {
                ctx_.request_repaint_after(std::max(0.0, *due - ctx_.time()));
            }
        }
    }
    finish_layout();
    // Text that grew in this frame takes its room now, so that a scroll area sees it at once.
    const Vec2 size = size_for(*galley_);
    if (size.y > rect.height()) {
        rect = Rect::from_size(rect.min, size);
        ui_.advance_past(rect);
        out.response.rect = rect;
        place_text();
    }
    if (focused_) keep_caret_in_view();

    paint(out.response);
    out.galley = drawn_;
    out.galley_pos = galley_pos_;
    out.text_rect = text_rect_;
    out.cursor = state_.cursor;
    if (state_.cursor) out.caret_rect = caret_on_screen();
    out.changed = changed_;
    if (changed_) out.edited = edited_;
    out.clicked = out.response.clicked;
    out.ended_by = ended_by_;
    if (ended_by_) {
        out.response.lost_focus = true;
        out.response.has_focus = false;
    }
    return out;
}

// [SECTION] Pointer

void Editor::take_pointer(const Response& r) {
    const PointerState& p = ctx_.pointer();
    // Shift as it was held when the button went down, else as it is held now.
    bool shift = ctx_.input().modifiers.shift;
    ctx_.input().events.for_each([&](EventRef, const Event& e) {
        const auto* b = std::get_if<event::PointerButton>(&e);
        if (b && b->pressed && b->button == PointerButton::Primary) shift |= b->modifiers.shift;
    });
    auto place_at = [&](Vec2 screen) {
        const Vec2 at = to_galley(screen);
        const Galley::CaretPlace place = galley().nearest_caret(at.x, at.y);
        const std::size_t index = snapped(place.index, at.x);
        return index == place.index ? place : Galley::CaretPlace{index, Affinity::next};
    };
    auto index_at = [&](Vec2 screen) { return place_at(screen).index; };
    if (r.pressed && p.press_origin) {
        move_to(place_at(*p.press_origin), shift);
        state_.preferred_x.reset();
        state_.last_activity = ctx_.time();
    } else if (r.held && p.position && p.delta != Vec2{}) {
        move_to(place_at(*p.position), true);
        state_.last_activity = ctx_.time();
    }
    if ((r.double_clicked || r.triple_clicked) && r.interact_pointer_pos) {
        const std::size_t at = index_at(*r.interact_pointer_pos);
        state_.cursor = r.triple_clicked ? line_at(text_, at) : word_at(text_, at);
    }
}

// [SECTION] Events

void Editor::take_events() {
    Events& events = ctx_.input().events;
    events.for_each([&](EventRef ref, const Event& e) {
        if (ended_by_) return;
        if (!take(e)) return;
        events.consume(ref);
        // A key the editor acts on shows the caret, also one that leaves it where it was (End
        // at a caret focus put at the end, out of view).
        if (std::holds_alternative<event::Key>(e)) state_.revealed_caret.reset();
    });
}

bool Editor::take(const Event& e) {
    if (const auto* k = std::get_if<event::Key>(&e)) return k->pressed && take_key(*k);
    if (const auto* t = std::get_if<event::Text>(&e)) {
        if (!o_.editable) return false;
        state_.composition.reset();
        insert(t->text);
        return true;
    }
    if (const auto* c = std::get_if<event::Composition>(&e)) {
        if (!o_.editable) return false;
        if (c->text.empty()) {
            state_.composition.reset();
        } else {
            state_.composition = Composition{c->text};
        }
        return true;
    }
    if (std::holds_alternative<event::Copy>(e)) {
        copy_selection();
        return true;
    }
    if (std::holds_alternative<event::Cut>(e)) {
        copy_selection();
        if (o_.editable) insert({});
        return true;
    }
    if (const auto* paste = std::get_if<event::Paste>(&e)) {
        if (!o_.editable) return false;
        insert(paste->text);
        return true;
    }
    return false;
}

void Editor::insert(std::string_view typed) {
    const std::string one_line = o_.multiline ? std::string() : without_line_breaks(typed);
    const std::string_view with = o_.multiline ? typed : std::string_view(one_line);
    state_.last_activity = ctx_.time();
    state_.preferred_x.reset();
    if (cursor().is_empty() && with.empty()) return;
    platform::TextEdit step;
    state_.cursor = replace_selection(text_, cursor(), with, &step);
    edited(step);
}

void Editor::set_text_and_cursor(const UndoState& s) {
    if (const auto change = platform::change_between(text_, s.text)) {
        platform::TextEdit step{*change, text_.substr(change->start, change->removed)};
        text_ = s.text;
        edited(step);
    }
    state_.cursor = s.range.clamped(char_count(text_));
}

void Editor::edited(const platform::TextEdit& step) {
    edited_ = edited_ ? platform::then(*edited_, step, text_) : step;
    since_layout_ = since_layout_ ? platform::then(*since_layout_, step.change) : step.change;
    changed_ = stale_ = true;
}

void Editor::copy_selection() {
    if (cursor().is_empty()) return;
    ctx_.send(command::CopyText{selected_text(text_, cursor())});
}

void Editor::move_to(std::size_t index, bool extend) {
    move_to(Galley::CaretPlace{index, Affinity::next}, extend);
}

void Editor::move_to(Galley::CaretPlace place, bool extend) {
    const std::size_t from = extend ? cursor().secondary : place.index;
    state_.cursor = CursorRange{place.index, from, place.affinity};
}

void Editor::end_with(Key key, bool give_up_focus) {
    ended_by_ = key;
    state_.composition.reset();
    if (give_up_focus) ctx_.surrender_focus(id_);
}

void Editor::move_vertically(float direction, bool by_page, bool extend) {
    const Galley& g = galley();
    const Rect caret = g.caret_rect(cursor().primary, cursor().affinity);
    const float x = state_.preferred_x.value_or(caret.min.x);
    std::size_t to = 0;
    if (by_page) {
        const float page = std::min(ui_.clip_rect().height(), text_rect_.height());
        const float y = caret.center().y + direction * page;
        to = y < 0 ? 0 : g.nearest_index(x, y);
        if (y > g.rect().max.y) to = g.char_count();
    } else {
        to = direction < 0 ? g.row_above(cursor().primary, x) : g.row_below(cursor().primary, x);
    }
    move_to(snapped(to, x), extend);
    state_.preferred_x = x;
}

bool Editor::take_key(const event::Key& k) {
    const Modifiers m = k.modifiers;
    const bool extend = m.shift;
    const bool clipboard_key =
        (m.ctrl && (k.key == Key::C || k.key == Key::X || k.key == Key::V)) ||
        (m.ctrl && k.key == Key::Insert) ||
        (m.shift && (k.key == Key::Insert || k.key == Key::Delete));
    // Copy, cut and paste arrive as their own events; their keys are someone else's.
    if (clipboard_key || m.alt) return false;
    state_.last_activity = ctx_.time();
    const bool vertical = k.key == Key::ArrowUp || k.key == Key::ArrowDown ||
                          k.key == Key::PageUp || k.key == Key::PageDown;
    if (!vertical) state_.preferred_x.reset();

    switch (k.key) {
        case Key::A:
            if (!m.ctrl) return false;
            state_.cursor = CursorRange::select(0, char_count(text_));
            return true;
        case Key::Z:
        case Key::Y: {
            if (!m.ctrl || !o_.editable) return false;
            const bool redo = k.key == Key::Y || m.shift;
            const UndoState current{cursor(), text_};
            const auto to = redo ? state_.history.redo(current) : state_.history.undo(current);
            if (to) set_text_and_cursor(*to);
            return true;
        }
        case Key::ArrowLeft:
        case Key::ArrowRight: {
            const bool right = k.key == Key::ArrowRight;
            if (!extend && !m.ctrl && !cursor().is_empty()) {
                move_to(right ? cursor().end() : cursor().start(), false);
            } else if (m.ctrl) {
                move_to(right ? next_word_end(text_, cursor().primary)
                              : previous_word_start(text_, cursor().primary),
                        extend);
            } else {
                // Over right-to-left text the caret goes the way the arrow points.
                const auto side = right ? Galley::Side::right : Galley::Side::left;
                const std::optional<Galley::CaretPlace> seen =
                    galley().visual_step({cursor().primary, cursor().affinity}, side);
                if (seen) {
                    move_to(*seen, extend);
                } else {
                    move_to(right ? next_cluster(text_, cursor().primary)
                                  : previous_cluster(text_, cursor().primary),
                            extend);
                }
            }
            return true;
        }
        case Key::ArrowUp:
        case Key::ArrowDown:
            if (!o_.multiline || m.ctrl) return false;
            move_vertically(k.key == Key::ArrowUp ? -1.0f : 1.0f, false, extend);
            return true;
        case Key::PageUp:
        case Key::PageDown:
            if (!o_.multiline) return false;
            move_vertically(k.key == Key::PageUp ? -1.0f : 1.0f, true, extend);
            return true;
        case Key::Home:
            move_to(m.ctrl ? 0 : snapped(galley().row_start(cursor().primary), 0), extend);
            return true;
        case Key::End:
            move_to(m.ctrl ? char_count(text_)
                           : snapped(galley().row_end(cursor().primary), UNLIMITED_WIDTH),
                    extend);
            return true;
        case Key::Backspace:
        case Key::Delete: {
            if (!o_.editable) return false;
            const DeleteUnit unit = m.ctrl ? DeleteUnit::Word : DeleteUnit::Cluster;
            const CursorRange before = cursor();
            platform::TextEdit step;
            state_.cursor = k.key == Key::Backspace ? delete_backward(text_, before, unit, &step)
                                                    : delete_forward(text_, before, unit, &step);
            if (step.change.removed > 0) edited(step);
            return true;
        }
        case Key::Enter:
            if (!o_.multiline) {
                end_with(Key::Enter, true);
                return false;
            }
            if (m.ctrl || !o_.editable) return false;
            insert("\n");
            return true;
        case Key::Escape:
            if (o_.multiline) return false;
            end_with(Key::Escape, true);
            return false;
        case Key::Tab:
            if (m.ctrl) return false;
            if (o_.multiline && o_.tab_inserts) {
                if (!m.shift && o_.editable) insert("\t");
                return true;
            }
            // The context moves the focus on with the unconsumed Tab.
            end_with(Key::Tab, false);
            return false;
        default:
            return false;
    }
}

// [SECTION] Caret and painting

Rect Editor::caret_on_screen() const {
    const Rect caret = galley_->caret_rect(state_.cursor->primary, state_.cursor->affinity);
    return caret.translate(galley_pos_);
}

void Editor::keep_caret_in_view() {
    const Rect caret = galley_->caret_rect(cursor().primary, cursor().affinity);
    if (!o_.multiline) {
        // A one-line field moves its own text sideways to keep the caret inside.
        // The room keeps the caret's bar whole beside the last glyph.
        const float room = text_rect_.width() - std::max(1.0f, ui_.visuals().caret_width);
        float& sx = state_.scroll_x;
        if (caret.min.x - sx > room) sx = caret.min.x - room;
        if (caret.min.x < sx) sx = caret.min.x;
        sx = std::clamp(sx, 0.0f, std::max(0.0f, galley_->rect().width() - room));
        galley_pos_ = text_rect_.min - Vec2{sx, 0};
    }
    if (state_.revealed_caret != cursor().primary) {
        state_.revealed_caret = cursor().primary;
        const float margin = text_engine(ctx_).fonts().row_height(font_) * 0.5f;
        ui_.scroll_to_rect(caret.translate(galley_pos_).expand(margin));
    }
}

void Editor::paint(const Response& r) {
    if (!ui_.is_visible(r.rect)) return;
    const Visuals& v = ui_.visuals();
    if (o_.frame) {
        const WidgetVisuals& w = ui_.style().interact(r.enabled, r.hovered, false);
        const Rounding rounding = Rounding::same(w.rounding);
        ui_.painter().rect_filled(r.rect, rounding, v.text_edit_bg);
        const Stroke stroke = focused_ ? v.selection.stroke : w.bg_stroke;
        ui_.painter().rect_stroke(r.rect, rounding, stroke);
    }
    const Painter painter = ui_.painter().with_clip(o_.multiline ? r.rect : text_rect_);
    if (state_.cursor && !state_.cursor->is_empty()) paint_selection(painter);

    TextEngine& engine = text_engine(ctx_);
    const Color color = o_.text_color.value_or(r.enabled ? v.text() : v.weak_text());
    if (text_.empty() && !o_.hint.empty()) {
        const GalleyRef hint = engine.layout(LayoutJob::single_section(
            o_.hint, TextFormat::simple(font_, v.weak_text()), wrap_width_));
        engine.paint(painter, *hint, galley_pos_, v.weak_text());
    }
    engine.paint(painter, *drawn_, galley_pos_, color);

    if (!focused_ || !state_.cursor) return;
    const Rect caret = caret_on_screen();
    ctx_.set_ime_area(caret);
    if (state_.composition) paint_composition(painter, caret);
    if (o_.editable && !ended_by_) paint_caret(painter, caret);
}

void Editor::paint_selection(const Painter& painter) const {
    const Galley& g = *galley_;
    const std::size_t start = state_.cursor->start(), end = state_.cursor->end();
    const float top = g.row_of_char(start).top(), bottom = g.row_of_char(end).bottom();
    const Rect clip = painter.clip_rect().translate(Vec2{} - galley_pos_);
    Color fill = ui_.visuals().selection.bg_fill;
    if (!focused_) fill = fill.gamma_multiply(0.5f);
    const float newline_width = font_.size * SELECTED_NEWLINE_EM;
    auto x_of = [](const RowRef& row, std::size_t index) {
        const std::size_t local = index - row.char_start;
        return local < row.row->glyphs.size() ? row.row->glyphs[local].x : row.row->right;
    };
    g.for_each_row(
        std::max(top, clip.min.y), std::min(bottom, clip.max.y),
        [&](const Galley::Placed&, const RowRef& row) {
            const std::size_t row_end = row.char_start + row.row->char_count();
            const std::size_t from = std::max(start, row.char_start);
            const std::size_t to = std::min(end, row_end);
            if (from >= to) return;
            if (row.row->right_to_left) {
                // Its glyphs are not in x order: each selected one is filled.
                for (std::size_t i = from; i < to && i - row.char_start < row.row->glyphs.size();
                     ++i) {
                    const Glyph& glyph = row.row->glyphs[i - row.char_start];
                    const Rect box{{glyph.x, row.top()}, {glyph.x + glyph.advance, row.bottom()}};
                    painter.rect_filled(box.translate(galley_pos_), {}, fill);
                }
                return;
            }
            float x1 = x_of(row, to);
            if (to == row_end && row.row->ends_with_newline) x1 += newline_width;
            const Rect box{{x_of(row, from), row.top()}, {x1, row.bottom()}};
            painter.rect_filled(box.translate(galley_pos_), {}, fill);
        });
}

void Editor::paint_caret(const Painter& painter, Rect caret) {
    const double since = ctx_.time() - state_.last_activity;
    if (o_.blinking) {
        const double phase = std::fmod(since, 2 * BLINK_HALF_PERIOD);
        const bool shown = phase < BLINK_HALF_PERIOD;
        const double next = (shown ? BLINK_HALF_PERIOD : 2 * BLINK_HALF_PERIOD) - phase;
        ctx_.request_repaint_after(next);
        if (!shown) return;
    }
    const Visuals& v = ui_.visuals();
    const float left = caret_bar_left(caret.min.x);
    const Rect bar{{left, caret.min.y}, {left + v.caret_width, caret.max.y}};
    painter.rect_filled(bar, {}, v.caret_color);
}

// Between two glyphs the bar straddles the caret; after a row's last glyph it starts where that
// glyph's room ends, so that it never covers the glyph's ink.
float Editor::caret_bar_left(float x) {
    const RowRef row = galley_->row_of_char(cursor().primary);
    const bool after_last = cursor().primary >= row.char_start + row.row->glyphs.size();
    return x - (after_last ? 0.0f : ui_.visuals().caret_width / 2);
}

void Editor::paint_composition(const Painter& painter, Rect caret) {
    const Visuals& v = ui_.visuals();
    TextFormat format = TextFormat::simple(font_, o_.text_color.value_or(v.text()));
    format.underline = Stroke{1, o_.text_color.value_or(v.text())};
    TextEngine& engine = text_engine(ctx_);
    const GalleyRef composed =
        engine.layout(LayoutJob::single_section(state_.composition->text, format));
    const Rect box = composed->rect().translate(caret.min);
    painter.rect_filled(box, {}, v.text_edit_bg);
    engine.paint(painter, *composed, caret.min, v.text());
}

}  // namespace

TextEditOutput text_edit(Ui& ui, Id id, std::string& text, const TextEditOptions& options) {
    return Editor(ui, id, text, options).run();
}

void stamp_edited_text(Context& ctx, Id id, std::uint64_t stamp) {
    // What the widget showed is kept as frame memory: asked for in the frame that showed it.
    ShownText& shown = ctx.frame_memory<ShownText>(id.with("shown"));
    if (!shown.edited) return;
    shown.stamp = stamp;
    shown.edited = false;
}

std::size_t caret_at_point(const TextEditOutput& out, std::string_view text, Vec2 screen) {
    if (!out.galley) return 0;
    const Vec2 at = screen - out.galley_pos;
    return snapped_in(*out.galley, text, out.galley->nearest_index(at.x, at.y), at.x);
}

}  // namespace gui
