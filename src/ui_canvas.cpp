// The canvas view: one canvas file of the vault as a board of cards and arrows, read from the
// vault's text, edited with the pointer and written back to the vault in every frame that
// changed it (the autosave puts it on disk).
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "app.h"
#include "app_canvas_views.h"
#include "app_vault_images.h"
#include "canvas.h"
#include "canvas_view.h"
#include "frontmatter.h"
#include "gui/core/layout_frame.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/widgets.h"
#include "icons.h"
#include "theme.h"
#include "ui_chrome.h"
#include "vault_paths.h"

// Index
// [SECTION] Texts and sizes
// [SECTION] The frame
// [SECTION] Arrows
// [SECTION] Cards
// [SECTION] The card editor
// [SECTION] The arrow being drawn, clicks, the background and keys
// [SECTION] Toolbar, note picker and colour dots
// [SECTION] The board, painted or kept
// [SECTION] App::ui_canvas

namespace app {

namespace {

namespace cv = canvas_view;
using canvas::Json;
using cv::Card;
using cv::CardKind;

// ---------------------------------------------------------------------------------------------
// [SECTION] Texts and sizes

constexpr std::string_view NOT_EDITABLE =
    "Este arquivo não é texto UTF-8 (ou é grande demais) e não pode ser editado como canvas.";
constexpr std::string_view INVALID = "Este canvas não é um JSON válido; ele não será alterado.";
constexpr std::string_view EMPTY_HINT = "Clique duas vezes para criar um cartão.";
constexpr std::string_view FILE_NOT_FOUND = "Arquivo não encontrado.";

constexpr float MESSAGE_SIZE = 14;
constexpr float LABEL_SIZE = 12;
constexpr float NAME_GAP = 4;  // between a file card's name or a group's title and its card
constexpr float EDGE_WIDTH = 2;
constexpr float SELECTED_OUTLINE = 2;
constexpr float OUTLINE = 1.2f;
constexpr float GRID_DOT_RADIUS = 0.8f;
constexpr float HANDLE_RADIUS = 5;
constexpr float HANDLE_OUTLINE = 2;
constexpr float GRIP_WIDTH = 2;
constexpr float GROUP_TINT = 0.07f;
constexpr float GRID_STRENGTH = 0.5f;
// Counted in code points by `first_characters`, not in bytes, so accented text is not cut shorter
// than plain text.
constexpr std::size_t CARD_NOTE_CHARACTERS = 1500;
// The sizes of new cards are in canvas units and scale with the zoom. Those of the toolbar, the
// dots and the picker are in screen units and do not.
constexpr canvas::Size NEW_CARD{260, 100};
constexpr canvas::Size NEW_GROUP{480, 320};
constexpr canvas::Size NEW_FILE_CARD{320, 220};
constexpr std::string_view NEW_GROUP_LABEL = "Grupo";
constexpr float TOOLBAR_ROUNDING = 10;
constexpr float DOT_RADIUS = 7;
constexpr gui::Vec2 DOT_SQUARE{18, 18};
constexpr float PICKER_MIN_WIDTH = 220;
constexpr float PICKER_MAX_HEIGHT = 300;
constexpr std::size_t PICKER_MAX_FILES = 300;

// The toolbar's second button toggles the popup by this id and `note_picker` shows it by the same
// one, so both must go on using it.
const gui::Id PICKER_ID = gui::Id::make("canvas-picker");

gui::FontId proportional(float size) {
    return gui::FontId{size, gui::FontFamily::proportional()};
}

// A text laid out in one colour-free format, so that the cache keeps it whatever it is painted
// in.
gui::GalleyRef laid_out(gui::Context& ctx, std::string_view text, gui::FontId font,
                        float width = gui::UNLIMITED_WIDTH) {
    return gui::text_engine(ctx).layout_text(text, gui::TextFormat::simple(std::move(font)),
                                             gui::TextWrapping{.max_width = width});
}

void centred_message(gui::Ui& ui, std::string_view text, gui::Color colour, gui::Rect rect) {
    gui::Context& ctx = ui.ctx();
    const gui::GalleyRef galley = laid_out(ctx, text, proportional(MESSAGE_SIZE));
    const gui::Vec2 size = galley->rect().size();
    gui::text_engine(ctx).paint(ui.painter(), *galley, rect.center() - size / 2, colour);
}

// The first `count` characters of `text`.
std::string_view first_characters(std::string_view text, std::size_t count) {
    // UTF-8 continuation bytes (10xxxxxx) are passed over without being counted, and the loop
    // stops at the first byte of the character after the last one wanted. For "aéb" and a count of
    // 2, 'a' and the first byte of 'é' are counted, its second byte is skipped, and 'b' stops the
    // loop at byte 3. The cut thus falls between characters, and a shorter text comes back whole.
    std::size_t end = 0;
    for (std::size_t seen = 0; end < text.size(); ++end) {
        if ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) continue;
        if (seen++ == count) break;
    }
    return text.substr(0, end);
}

// The comparison is case-sensitive. A link with another scheme, such as file:, is shown on its
// card but a double click on it does nothing.
bool opens_in_browser(std::string_view url) {
    return url.starts_with("http://") || url.starts_with("https://");
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The frame

// What one frame of a board works with and finds out. The lists are the document as it was
// when the frame began; every change goes to the state's document and shows in the next frame.
struct Frame {
    gui::Ui& ui;
    gui::Context& ctx;
    const theme::Palette& palette;
    const vault::Vault& vault;
    CanvasViews& views;
    CanvasBoard& board;
    canvas::CanvasState& state;
    std::string_view path;
    std::vector<Action>& actions;
    // A reference to a callable, not an owner of one. `App::ui_canvas` keeps the lambda in a named
    // local so that it outlives the frame.
    gui::FunctionRef<std::optional<gui::TextureId>(std::string_view)> texture;
    std::uint64_t textures_version = 0;  // moves whenever `texture` may answer otherwise
    bool modal_open = false;

    cv::Coords coords;
    gui::Painter painter;  // clipped to the view
    // False while the board's kept drawing stands for the grid, arrows and cards.
    bool paints = true;
    gui::Response background;
    std::optional<gui::Vec2> pointer;
    // Each later arrow that the click is near overwrites this, so among crossing arrows the last
    // one painted, which lies on top, is selected.
    std::optional<std::string> clicked_edge;
    bool node_clicked = false;
    // Collected through the frame and handed to the vault once at its end. Code that alters
    // `state.doc` must also note the change here, or the frame ends without writing it back.
    BoardChanges changes;
    // The card a drag moves or resizes in this frame.
    std::optional<std::string> moving;

    const cv::Lists& lists() const { return board.lists; }  // as the frame began
    // The galley belongs to `views.texts`, so the reference is for immediate painting.
    // `show_whole` sweeps those texts only after the whole board has been gone through.
    const gui::Galley& laid_out(std::string_view text, const gui::FontId& font,
                                float width = gui::UNLIMITED_WIDTH) {
        return views.texts.laid_out(ctx, text, font, width);
    }
    gui::Rect view() const { return coords.view; }
    float zoom() const { return coords.zoom; }
};

// ---------------------------------------------------------------------------------------------
// [SECTION] Arrows

gui::Color edge_colour(const Frame& f, const cv::Arrow& arrow) {
    // The selection wins over the arrow's own colour, so a coloured arrow still shows that it is
    // selected.
    if (f.state.selected == arrow.id) return f.palette.accent;
    if (arrow.colour) return gui::Color::rgb(arrow.colour->r, arrow.colour->g, arrow.colour->b);
    return f.palette.text_faint;
}

void draw_arrow(Frame& f, const cv::Arrow& arrow) {
    // A kept board needs its arrows only to find the one a click hits.
    if (!f.paints && !f.background.clicked) return;
    const Card* from = f.lists().from_card(arrow);
    const Card* to = f.lists().to_card(arrow);
    // An arrow may name a card that is not on the board; it is then neither drawn nor clickable.
    if (from == nullptr || to == nullptr) return;
    const gui::Rect from_rect = f.coords.to_screen_rect(from->rect);
    const gui::Rect to_rect = f.coords.to_screen_rect(to->rect);
    if (!cv::is_finite(from_rect) || !cv::is_finite(to_rect)) return;
    const cv::Curve curve =
        cv::edge_curve(from_rect, arrow.from_side, to_rect, arrow.to_side, f.zoom());
    const gui::Galley* label = nullptr;
    // Laid out before the visibility test, because a label can reach into the view when the curve
    // itself does not.
    if (!arrow.label.empty()) label = &f.laid_out(arrow.label, proportional(LABEL_SIZE));
    const gui::Vec2 label_size = label ? label->rect().size() : gui::Vec2{};
    if (!cv::curve_may_show(curve, label_size, f.view())) return;

    // The click has to be the background's, so an arrow running beneath a card is not picked by a
    // click on that card.
    if (f.background.clicked && f.pointer && cv::near_curve(curve, *f.pointer)) {
        f.clicked_edge = arrow.id;
    }
    if (!f.paints) return;
    const gui::Color colour = edge_colour(f, arrow);
    f.painter.cubic_bezier(curve.p0, curve.p1, curve.p2, curve.p3, {EDGE_WIDTH, colour});
    f.painter.convex_polygon(cv::arrowhead(curve), colour, {});
    if (label) {
        gui::text_engine(f.ctx).paint(f.painter, *label, cv::midpoint(curve) - label_size / 2,
                                      f.palette.text);
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Cards

std::optional<gui::Color> card_colour(const Card& card) {
    if (!card.colour) return std::nullopt;
    return gui::Color::rgb(card.colour->r, card.colour->g, card.colour->b);
}

// A text above the card, its bottom-left corner just over the card's top-left corner.
void paint_above(Frame& f, const gui::Rect& r, std::string_view text, gui::FontId font, float width,
                 gui::Color colour) {
    if (text.empty()) return;
    const gui::Galley& galley = f.laid_out(text, font, width);
    // The text grows upwards from the card: its full height is taken off, so a title that wraps to
    // two lines still ends `NAME_GAP` above the top edge.
    const gui::Vec2 at{r.min.x, r.min.y - NAME_GAP - galley.rect().height()};
    gui::text_engine(f.ctx).paint(f.painter, galley, at, colour);
}

void paint_text(Frame& f, const gui::Rect& area, std::string_view text, float size,
                gui::Color colour) {
    if (text.empty()) return;
    // Wrapped to the width of the area and clipped to its height, so a long text is cut at the
    // bottom of the card.
    const gui::Galley& galley = f.laid_out(text, proportional(size), area.width());
    gui::text_engine(f.ctx).paint(f.painter.with_clip(area), galley, area.min, colour);
}

// The start of the note's body without its front matter, read again only when the note changed.
std::string_view card_note(Frame& f, std::string_view file) {
    const vault::Doc* doc = f.vault.doc(file);
    if (doc == nullptr) return {};
    // The notes are kept by file path, so two cards showing one file share an entry. The returned
    // view points into that entry and holds until the note is read again.
    auto found = f.views.notes.find(file);
    if (found == f.views.notes.end())
        found = f.views.notes.emplace(std::string(file), CardNote{}).first;
    CardNote& note = found->second;
    if (note.stamp != doc->stamp) {
        note.stamp = doc->stamp;
        note.body = first_characters(frontmatter::split(doc->text).body, CARD_NOTE_CHARACTERS);
    }
    return note.body;
}

void paint_image(Frame& f, const gui::Rect& area, gui::TextureId texture) {
    const gui::Vec2 size = f.ctx.textures().size(texture);
    // Written as a negated "greater than" so that a NaN size is turned away as well as zero,
    // before the divisions below.
    if (!(size.x > 0 && size.y > 0)) return;
    // The smaller ratio makes the whole image fit without distortion. An image of 400 by 200 in an
    // area of 100 by 100 gives 0.25 and 0.5, so it is placed at 100 by 50 in the middle. A small
    // image is enlarged by the same rule.
    const float scale = std::min(area.width() / size.x, area.height() / size.y);
    const gui::Rect placed = gui::Rect::from_center(area.center(), size * scale);
    f.painter.with_clip(area).image(texture, placed, {{0, 0}, {1, 1}});
}

void paint_file_card(Frame& f, const Card& card, const gui::Rect& r, const gui::Rect& area,
                     const cv::CardSizes& sizes) {
    const std::string_view file = card.payload;
    paint_above(f, r, vault::display_name(file, false), proportional(sizes.name), area.width(),
                f.palette.text_muted);
    switch (cv::file_card_shows(f.vault, file)) {
        case cv::FileCardShows::Image:
            // Without a texture the card shows just its frame and name. The textures' version is
            // part of `BoardLook`, so a change in what `texture` answers makes the board paint
            // again.
            if (const auto texture = f.texture(file)) paint_image(f, area, *texture);
            return;
        case cv::FileCardShows::Body:
            paint_text(f, area, card_note(f, file), sizes.note_text, f.palette.text);
            return;
        case cv::FileCardShows::NotFound:
            paint_text(f, area, FILE_NOT_FOUND, sizes.note_text, f.palette.text);
            return;
    }
}

void paint_contents(Frame& f, const Card& card, const gui::Rect& r, const cv::CardSizes& sizes) {
    const gui::Rect area = cv::content_area(r, f.zoom(), f.view());
    switch (card.kind) {
        case CardKind::File:
            if (area.is_positive()) paint_file_card(f, card, r, area, sizes);
            return;
        case CardKind::Group:
            // A group's title stands above its frame and so is painted even when the content area
            // is empty. The width is then held at 0, since the area may have a negative one.
            paint_above(f, r, card.payload, theme::semi(sizes.title), std::max(area.width(), 0.0f),
                        f.palette.text);
            return;
        case CardKind::Link:
            if (area.is_positive()) {
                paint_text(f, area, card.payload, sizes.card_text, f.palette.accent_text);
            }
            return;
        case CardKind::Text:
            if (area.is_positive())
                paint_text(f, area, card.payload, sizes.card_text, f.palette.text);
            return;
    }
}

void paint_card(Frame& f, const Card& card, const gui::Rect& r, bool selected,
                const cv::CardSizes& sizes) {
    const auto colour = card_colour(card);
    const gui::Rounding corners = gui::Rounding::same(sizes.corner);
    // A group gets a faint tint of its own colour, or of the faint text colour if it has none. On
    // the other kinds the card's colour shows in the outline alone.
    const gui::Color fill = card.kind == CardKind::Group
                                ? colour.value_or(f.palette.text_faint).gamma_multiply(GROUP_TINT)
                                : f.palette.bg_side;
    f.painter.rect_filled(r, corners, fill);
    const gui::Stroke outline = selected
                                    ? gui::Stroke{SELECTED_OUTLINE, f.palette.accent}
                                    : gui::Stroke{OUTLINE, colour.value_or(f.palette.text_faint)};
    f.painter.rect_stroke(r, corners, outline);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The card editor

void card_editor(Frame& f, const Card& card, const gui::Rect& r) {
    const bool group = card.kind == CardKind::Group;
    const gui::Rect area = cv::editor_area(r, group, f.zoom(), f.view());
    gui::Ui child = f.ui.child_at(area, gui::Layout::top_down());
    // The id of a card is taken from the file and may occur twice there, so `card.repeat` goes
    // into the widget id next to it. The card and its handles build their ids in the same way.
    const gui::Id id = gui::Id::make("canvas-editor", f.path, card.id, card.repeat);
    // A copy of the text as the frame began. A change goes into the JSON below, and the next
    // frame's lists bring it back as the card's payload.
    std::string text = card.payload;
    // Focus is asked for once, in the first frame that draws the editor. Asking in every frame
    // would keep the user from leaving it.
    if (f.state.focus_editor) {
        f.ctx.request_focus(id);
        f.state.focus_editor = false;
    }
    const gui::TextEditOutput out =
        gui::text_edit(child, id, text,
                       {.multiline = true,
                        .font = proportional(cv::card_sizes(f.zoom()).card_text),
                        .text_color = f.palette.text,
                        .margin = gui::Margin{},
                        .desired_width = area.width(),
                        .frame = false});
    // Editing ends here, but the change is still stored below, so text altered in the same frame
    // as the Escape or the loss of focus is kept.
    if (!f.state.focus_editor &&
        (out.response.lost_focus || f.ctx.input().events.key_pressed(gui::Key::Escape))) {
        f.state.editing.reset();
    }
    if (out.changed) {
        if (Json* node = f.state.node_mut(card.id)) {
            (*node)[group ? "label" : "text"] = text;
            f.changes.node(card.id);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Card interactions

void double_clicked(Frame& f, const Card& card) {
    switch (card.kind) {
        case CardKind::File:
            f.actions.push_back(acoes::Open{card.payload, false});
            return;
        case CardKind::Link:
            if (opens_in_browser(card.payload)) f.ctx.send(gui::command::OpenUrl{card.payload});
            return;
        case CardKind::Group:
        case CardKind::Text:
            // Taken once as the editor opens. `card_editor` takes no snapshot of its own while
            // typing, so an undo goes back over the whole edit and not one letter.
            f.state.snapshot();
            f.state.editing = card.id;
            f.state.focus_editor = true;
            return;
    }
}

void dragged(Frame& f, const Card& card, gui::Vec2 delta) {
    Json* node = f.state.node_mut(card.id);
    if (node == nullptr) return;
    // The pointer moves in screen units and the node in canvas units: at a zoom of 0.5, a drag of
    // 10 on screen moves the card by 20. The step is added to the node's present values, not to
    // `card.rect`, which is from the start of the frame.
    const canvas::Point d = cv::to_point(delta / f.zoom());
    if (f.state.resizing) {
        const auto [width, height] = cv::resized(*node, d);
        (*node)["width"] = width;
        (*node)["height"] = height;
    } else {
        const auto [x, y] = cv::moved(*node, d);
        (*node)["x"] = x;
        (*node)["y"] = y;
    }
    f.changes.node_geometry(card.id);
}

// A dragged card lands on whole units.
void drag_stopped(Frame& f, const Card& card) {
    // Cleared before the node is looked up, so that a card which disappeared during the drag does
    // not leave the next drag resizing.
    f.state.resizing = false;
    f.changes.node_geometry(card.id);
    Json* node = f.state.node_mut(card.id);
    if (node == nullptr) return;
    // During the drag the values may be fractions, so that small steps at a high zoom are not
    // lost. `draw_card` calls `dragged` before this, so the last step is included in what is
    // rounded.
    for (const char* key : {"x", "y", "width", "height"}) {
        (*node)[key] = canvas::to_integer(canvas::num(*node, key));
    }
}

void side_handles(Frame& f, const Card& card, const gui::Rect& r) {
    const auto mark = cv::grip_mark(r);
    if (f.paints) f.painter.line_segment(mark[0], mark[1], {GRIP_WIDTH, f.palette.accent});
    for (const std::string_view side : cv::SIDES) {
        const cv::Anchor anchor = cv::anchor(r, side);
        if (f.paints) {
            f.painter.circle_filled(anchor.point, HANDLE_RADIUS, f.palette.bg);
            f.painter.circle_stroke(anchor.point, HANDLE_RADIUS,
                                    {HANDLE_OUTLINE, f.palette.accent});
        }
        // Registered even when the painting is skipped, since a kept drawing has no interactions
        // of its own.
        const gui::Response handle =
            f.ui.interact(cv::handle_rect(anchor),
                          gui::Id::make("canvas-handle", f.path, card.id, card.repeat, side),
                          gui::Sense::draggable());
        if (handle.hovered || handle.dragged) f.ctx.set_cursor(gui::CursorShape::Crosshair);
        // This only records where the arrow starts. `arrow_being_drawn` runs after the board in
        // the same frame and takes it from there.
        if (handle.drag_started)
            f.state.connecting = canvas::Connecting{card.id, std::string(side)};
    }
}

void draw_card(Frame& f, const Card& card) {
    const gui::Rect r = f.coords.to_screen_rect(card.rect);
    // A card outside the view gets no painting, no click area and no editor. The test for finite
    // values comes first, because extreme coordinates in a file can overflow once they are scaled.
    if (!cv::is_finite(r) || !cv::touches(r, f.view())) return;
    const bool selected = f.state.selected == card.id;
    const bool editing = f.state.editing == card.id;
    if (f.paints) {
        const cv::CardSizes sizes = cv::card_sizes(f.zoom());
        paint_card(f, card, r, selected, sizes);
        // The editor takes the place of the contents; painting both would show the text twice.
        if (!editing) paint_contents(f, card, r, sizes);
    }

    const gui::Response response = f.ui.interact(
        cv::interaction_area(r, card.kind == CardKind::Group, f.view()),
        gui::Id::make("canvas-node", f.path, card.id, card.repeat), gui::Sense::click_and_drag());
    if (editing) card_editor(f, card, r);
    if (response.clicked) {
        f.state.selected = card.id;
        f.node_clicked = true;
    }
    if (response.double_clicked) double_clicked(f, card);
    // While the card is being edited a drag belongs to its text, so it must not move the card or
    // take a snapshot. The single snapshot at the start makes the whole drag one step to undo.
    if (response.drag_started && !editing) {
        f.state.snapshot();
        f.state.selected = card.id;
        const auto origin = f.ctx.pointer().press_origin;
        // Judged by where the press began. By the time the movement counts as a drag the pointer
        // may have left the grip.
        f.state.resizing = origin && cv::in_grip(r, *origin);
    }
    if (response.dragged && !editing) {
        dragged(f, card, response.drag_delta);
        // Left empty in the frame that ends the drag, so the following frame goes back to showing
        // the board as a whole.
        if (!response.drag_stopped) f.moving = card.id;
    }
    if (response.drag_stopped) drag_stopped(f, card);
    // `selected` was read before the click was handled, so a card just clicked gets its handles in
    // the next frame.
    if (selected) side_handles(f, card, r);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The arrow being drawn, clicks, the background and keys

bool any_button(const std::array<bool, gui::POINTER_BUTTON_COUNT>& buttons) {
    return std::ranges::any_of(buttons, [](bool b) { return b; });
}

void connect(Frame& f, const canvas::Connecting& from, canvas::Point q) {
    // Everything here is in canvas units, the drop point included. A drop on no card returns
    // before the snapshot, so a failed attempt leaves nothing to undo.
    const auto target = cv::drop_target(f.lists().cards, from.node, q);
    if (!target) return;
    const Card& to = f.lists().cards[*target];
    const std::string_view to_side = cv::nearest_side(to.rect, q);
    f.state.snapshot();
    if (Json* edges = canvas::list_mut(f.state.doc, "edges")) {
        edges->push_back(Json{{"id", canvas::new_id()},
                              {"fromNode", from.node},
                              {"fromSide", from.side},
                              {"toNode", to.id},
                              {"toSide", to_side}});
        f.changes.document();
    }
}

void arrow_being_drawn(Frame& f) {
    if (!f.state.connecting) return;
    const canvas::Connecting from = *f.state.connecting;
    const Card* start = f.lists().card(from.node);
    const gui::PointerState& pointer = f.ctx.pointer();
    // With the starting card gone or the pointer's position unknown, the arrow is not drawn, but
    // it stays pending while a button is down. The pointer may come back with the button still
    // held.
    if (start == nullptr || !f.pointer) {
        if (!any_button(pointer.down)) f.state.connecting.reset();
        return;
    }
    const gui::Rect r = f.coords.to_screen_rect(start->rect);
    // Painted after the board, with the live painter restored by `paint_kept`, so the moving line
    // does not become part of a kept drawing.
    f.painter.line_segment(cv::anchor(r, from.side).point, *f.pointer,
                           {EDGE_WIDTH, f.palette.accent});
    if (!any_button(pointer.released)) return;
    connect(f, from, f.coords.to_canvas(*f.pointer));
    f.state.connecting.reset();
}

void apply_clicks(Frame& f) {
    // Must run after the board, which fills `clicked_edge` and `node_clicked`. A click on bare
    // background clears both the selection and the editor.
    if (f.clicked_edge) {
        f.state.selected = f.clicked_edge;
    } else if (f.background.clicked && !f.node_clicked) {
        f.state.selected.reset();
        f.state.editing.reset();
    }
}

std::string add_node(Frame& f, std::string_view type, canvas::Point centre, std::string_view key,
                     std::string_view value, canvas::Size size) {
    // A new node changes the list of nodes and not just one entry, so the whole document is marked
    // as changed.
    f.changes.document();
    return f.state.add_node(type, centre, key, value, size);
}

void add_card_with_editor(Frame& f, canvas::Point centre) {
    // The new card is not in this frame's lists, so its editor opens in the next one.
    // `focus_editor` stays set until `card_editor` draws it and takes the focus.
    f.state.editing = add_node(f, "text", centre, "text", "", NEW_CARD);
    f.state.focus_editor = true;
}

void background_actions(Frame& f) {
    if (f.background.dragged) {
        // The pan is in screen units, so unlike the movement of a card the drag is not divided by
        // the zoom. The board is already drawn at this point, so the shift shows in the next
        // frame.
        f.state.pan = cv::to_point(cv::to_vec(f.state.pan) + f.background.drag_delta);
    }
    if (f.background.double_clicked && f.pointer) {
        add_card_with_editor(f, f.coords.to_canvas(*f.pointer));
    }
}

void keys(Frame& f) {
    // Delete, Backspace and Ctrl+Z mean something else inside a text field or a dialog. Without
    // this guard, erasing a letter could erase the selected card.
    if (f.state.editing || f.modal_open || f.ctx.wants_keyboard_input()) return;
    gui::Events& events = f.ctx.input().events;
    if (f.state.selected &&
        (events.key_pressed(gui::Key::Delete) || events.key_pressed(gui::Key::Backspace))) {
        f.state.delete_selected();
        f.changes.document();
    }
    // The key is consumed before the stack is looked at, so Ctrl+Z is used up even when there is
    // nothing to undo. The document being replaced is not kept, so an undo cannot itself be
    // undone.
    if (events.consume_key(gui::CTRL_KEY, gui::Key::Z) && !f.state.undo.empty()) {
        f.state.doc = std::move(f.state.undo.back());
        f.state.undo.pop_back();
        f.changes.document();
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Toolbar, note picker and colour dots

const std::vector<std::string>& picker_files(Frame& f) {
    const std::uint64_t version = f.vault.entries_version();
    // The list is built again when the vault's entries change and not on each opening. It takes
    // notes and images in the order of the entries and stops at `PICKER_MAX_FILES`, so later files
    // are left out of a large vault's list.
    if (!f.views.picker || f.views.picker->entries_version != version) {
        PickerFiles files{.entries_version = version};
        for (const auto& [path, entry] : f.vault.entries()) {
            if (files.paths.size() == PICKER_MAX_FILES) break;
            if (entry.is_dir) continue;
            if (vault::extension_is(path, "md") || vault::is_image(path))
                files.paths.push_back(path);
        }
        f.views.picker = std::move(files);
    }
    return f.views.picker->paths;
}

void note_picker(Frame& f, const gui::Response& opener) {
    gui::popup_for(
        f.ui, PICKER_ID, opener,
        {.close = gui::PopupClose::OnClickOutside,
         .placement = gui::PopupPlacement::Above,
         .min_width = PICKER_MIN_WIDTH},
        [&](gui::Ui& ui) {
            const std::vector<std::string>& files = picker_files(f);
            // As wide as the pop-up, its bar along the pop-up's edge.
            gui::ScrollArea{.max_height = PICKER_MAX_HEIGHT, .shrink_width = false}
                .salt("canvas-picker-list")
                .show(ui, [&](gui::Ui& list) {
                    for (const std::string& file : files) {
                        if (!gui::selectable(list, false, vault::display_name(file, false))
                                 .clicked) {
                            continue;
                        }
                        // `files` belongs to the views' cache and the new node goes into the
                        // canvas document, so the loop can run on after a choice.
                        add_node(f, "file", f.coords.centre(), "file", file, NEW_FILE_CARD);
                        gui::close_popup(f.ctx);
                    }
                });
        });
}

struct Tool {
    icons::Icon icon;
    std::string_view tooltip;
};
// The order is a contract: `use_tool` switches on the index and `toolbar` hangs the note picker on
// index 1. Moving an entry means changing both.
constexpr std::array<Tool, cv::TOOL_COUNT> TOOLS{{
    {icons::Icon::File, "Adicionar cartão"},
    {icons::Icon::Compose, "Adicionar nota do cofre"},
    {icons::Icon::Boards, "Criar grupo"},
    {icons::Icon::Trash, "Excluir seleção"},
}};

void use_tool(Frame& f, std::size_t index) {
    switch (index) {
        case 0:
            add_card_with_editor(f, f.coords.centre());
            return;
        case 1:
            gui::toggle_popup(f.ctx, PICKER_ID);
            return;
        case 2:
            add_node(f, "group", f.coords.centre(), "label", NEW_GROUP_LABEL, NEW_GROUP);
            return;
        default:
            // Checked first so that the last tool, pressed with nothing selected, does not mark
            // the document as changed and cause a needless write.
            if (!f.state.selected) return;
            f.state.delete_selected();
            f.changes.document();
            return;
    }
}

// The selection's colour in the first node and the first edge that carry its id.
void set_colour(Frame& f, std::string_view value) {
    // A selection must exist, since it is dereferenced below; `colour_dots` checks that before
    // calling.
    f.state.snapshot();
    const std::string id = *f.state.selected;
    // The selection is a bare id that does not say whether it is a card or an arrow, so both lists
    // are searched.
    for (const char* key : {"nodes", "edges"}) {
        Json* list = canvas::list_mut(f.state.doc, key);
        if (list == nullptr) continue;
        const auto found = std::ranges::find_if(
            *list, [&](const Json& element) { return canvas::s(element, "id") == id; });
        if (found == list->end() || !found->is_object()) continue;
        // An empty value means no colour: the key is removed, and the card or arrow goes back to
        // the palette's colour.
        if (value.empty()) {
            found->erase("color");
        } else {
            (*found)["color"] = value;
        }
        f.changes.document();
    }
}

void colour_dots(Frame& f, const gui::Rect& toolbar) {
    const gui::Painter painter = f.ui.painter();
    for (std::size_t i = 0; i < cv::DOT_COUNT; ++i) {
        const gui::Vec2 centre = cv::dot_centre(toolbar, i);
        const auto colour = cv::colour_of(cv::DOT_VALUES[i]);
        // A dot whose value has no colour is filled like the toolbar and is told apart by its
        // outline alone.
        painter.circle_filled(centre, DOT_RADIUS, colour.value_or(f.palette.bg_side));
        painter.circle_stroke(centre, DOT_RADIUS, {1, f.palette.text_faint});
        const gui::Response dot =
            f.ui.interact(gui::Rect::from_center(centre, DOT_SQUARE),
                          gui::Id::make("canvas-color", i), gui::Sense::clickable());
        if (dot.clicked && f.state.selected) set_colour(f, cv::DOT_VALUES[i]);
    }
}

void toolbar(Frame& f) {
    const gui::Rect bar = cv::toolbar_rect(f.view());
    const gui::Painter painter = f.ui.painter();
    const gui::Rounding corners = gui::Rounding::same(TOOLBAR_ROUNDING);
    painter.rect_filled(bar, corners, f.palette.bg_side);
    painter.rect_stroke(bar, corners, {1, f.palette.border});
    // The response is not used. The area is there to take the clicks that fall between the
    // buttons, which would otherwise land on the board beneath.
    f.ui.interact(bar, gui::Id::make("canvas-toolbar"), gui::Sense::clickable());
    for (std::size_t i = 0; i < TOOLS.size(); ++i) {
        const gui::Response button = ui_chrome::icon_button(
            f.ui, f.palette, cv::tool_centre(bar, i), TOOLS[i].icon, TOOLS[i].tooltip,
            ui_chrome::ChaveBotao("canvas-tool", i), false);
        if (button.clicked) use_tool(f, i);
        // Called in every frame, after the button's click has been handled, so the popup is
        // anchored to its button and a toggle takes effect at once.
        if (i == 1) note_picker(f, button);
    }
    if (f.state.selected) colour_dots(f, bar);
}

// ---------------------------------------------------------------------------------------------
// The frame, in order

void set_view(Frame& f, const cv::PanZoom& view) {
    // Written to both places: the state carries the view over to later frames, and `coords` is
    // what this frame draws with. Updating one alone would make the board lag or jump back.
    f.state.pan = cv::to_point(view.pan);
    f.state.zoom = view.zoom;
    f.coords.pan = view.pan;
    f.coords.zoom = view.zoom;
}

void fit_if_asked(Frame& f) {
    // A zoom of 0 marks a board that has not been fitted yet. This has to run before anything that
    // divides by the zoom, such as `dragged`.
    if (f.state.zoom != 0) return;
    set_view(f, cv::fit(f.lists().cards, f.view(), cv::to_vec(f.state.pan)));
}

void zoom_and_scroll(Frame& f) {
    const gui::Response inside =
        f.ui.interact(f.view(), gui::Id::make("canvas-view", f.path), gui::Sense::hover());
    if (!inside.hovered) return;
    const gui::Input& input = f.ctx.input();
    // Zooming takes precedence over scrolling within a frame and needs a pointer position to zoom
    // around. While a card is being edited a scroll leaves the board still, though zooming goes on
    // working.
    if (input.zoom_factor != 1) {
        const auto at = f.ctx.pointer().position;
        if (!at) return;
        if (const auto zoomed = cv::zoom_at(f.coords, input.zoom_factor, *at)) set_view(f, *zoomed);
    } else if (!f.state.editing) {
        set_view(f, {f.coords.pan + input.smooth_scroll, f.coords.zoom});
    }
}

void paint_grid(const Frame& f) {
    if (!f.paints) return;
    const auto grid = cv::grid(f.coords);
    if (!grid) return;
    const gui::Color dot = f.palette.text_faint.gamma_multiply(GRID_STRENGTH);
    const gui::Rect view = f.view();
    for (float y = grid->first.y; y < view.max.y; y += grid->step) {
        for (float x = grid->first.x; x < view.max.x; x += grid->step) {
            f.painter.circle_filled({x, y}, GRID_DOT_RADIUS, dot);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The board, painted or kept

BoardLook look_of(const Frame& f) {
    const theme::Palette& p = f.palette;
    // This is the key of the kept drawing, so whatever the grid, arrows or cards are painted from
    // must be in it; a new dependency left out would leave a stale picture. The board's own file
    // counts towards the vault's version only if a card shows it, otherwise the board's own writes
    // would force a repaint. The palette's border is absent because only the toolbar uses it.
    return {
        .path = std::string(f.path),
        .lists_version = f.board.lists_version,
        .vault_version =
            f.board.shows_file(f.path) ? f.vault.version() : f.board.version_of_others(f.vault),
        .entries_version = f.vault.entries_version(),
        .textures_version = f.textures_version,
        .glyphs_generation = gui::text_engine(f.ctx).glyphs_generation(),
        .pixels_per_point = f.ctx.input().pixels_per_point,
        .view = f.view(),
        .pan = f.coords.pan,
        .zoom = f.coords.zoom,
        .selected = f.state.selected,
        .colours = {p.accent, p.accent_text, p.text, p.text_muted, p.text_faint, p.bg, p.bg_side}};
}

void paint_arrows(Frame& f, std::size_t from, std::size_t to) {
    const std::vector<cv::Arrow>& arrows = f.lists().arrows;
    for (std::size_t i = from; i < to; ++i) draw_arrow(f, arrows[i]);
}

void paint_cards(Frame& f, std::size_t from, std::size_t to) {
    const std::vector<Card>& cards = f.lists().cards;
    for (std::size_t i = from; i < to; ++i) draw_card(f, cards[i]);
}

void paint_all(Frame& f) {
    // The order is the stacking: grid at the bottom, then arrows, then cards. `show_around` has to
    // give the same order piece by piece.
    paint_grid(f);
    paint_arrows(f, 0, f.lists().arrows.size());
    paint_cards(f, 0, f.lists().cards.size());
}

// `paint` painted, or while `key` holds, the drawing it painted placed; the cards'
// interactions run either way.
template <class Key, class Paint>
typename gui::KeptDrawing<Key>::Mode paint_kept(Frame& f, gui::KeptDrawing<Key>& drawing,
                                                const Key& key, Paint&& paint) {
    using Mode = typename gui::KeptDrawing<Key>::Mode;
    const gui::Painter live = f.painter;
    const Mode mode = drawing.begin(key, live, f.ctx.draw_shared());
    // From here to the restore below, what is painted through `f.painter` goes to the kept
    // drawing. The live painter must come back afterwards, since `show_around` paints the moving
    // card and its arrows directly between two pieces.
    f.painter = drawing.painter(live);
    f.paints = mode != Mode::Kept;
    paint();
    drawing.place(f.ctx, live);
    f.painter = live;
    f.paints = true;
    return mode;
}

void show_whole(Frame& f, const BoardLook& look) {
    // The pieces serve a drag alone; once the board is shown whole they are dropped.
    f.views.pieces.clear();
    // An open editor goes among the cards, which paint over it.
    if (f.state.editing) {
        // The kept drawing is given up while an editor is open, so the first frame after it closes
        // paints everything afresh.
        f.views.drawing.forget();
        paint_all(f);
        f.views.texts.sweep();
        return;
    }
    const auto mode = paint_kept(f, f.views.drawing, look, [&] { paint_all(f); });
    // A kept frame skips the painting and so asks for hardly any texts. Sweeping is left to the
    // frames that really painted.
    if (mode != gui::KeptDrawing<BoardLook>::Mode::Kept) f.views.texts.sweep();
}

bool meets(const cv::Arrow& arrow, const Card& card) {
    return arrow.from == card.id || arrow.to == card.id;
}

// While a drag moves a card, only what the drag moves is painted again: the card, in its place
// among the cards, and the arrows at it, each in its place among the arrows; each run of what
// lies between them is a piece kept as drawn. A piece's texts stay laid out for the painting
// after the drag.
void show_around(Frame& f, const BoardLook& look, std::size_t moving) {
    const Card& card = f.lists().cards[moving];
    PieceLook key{look, card.id};
    // A piece stays kept only while its key is equal, so the key takes the content's version in
    // place of that of the lists, which would have to follow the card's changing position.
    key.board.lists_version = f.board.content_version;
    std::size_t piece = 0;
    const auto kept = [&](auto&& paint) {
        // Pieces are matched between frames by their position in this list, so they must be asked
        // for in the same order each time. With five arrows of which 1 and 3 meet card 2 of four,
        // they are: grid and arrow 0; arrow 2; arrow 4 with cards 0 and 1; card 3. Arrows 1 and 3
        // and card 2 are painted live in between.
        if (piece == f.views.pieces.size()) f.views.pieces.emplace_back();
        paint_kept(f, f.views.pieces[piece++], key, paint);
    };
    const std::vector<cv::Arrow>& arrows = f.lists().arrows;
    std::size_t from = 0;  // the first arrow not painted yet
    for (std::size_t i = 0; i < arrows.size(); ++i) {
        if (!meets(arrows[i], card)) continue;
        kept([&] {
            // `from` is 0 just for the first piece, so the grid is painted once and at the bottom.
            // If no arrow meets the card, the same test in the piece after the loop paints it.
            if (from == 0) paint_grid(f);
            paint_arrows(f, from, i);
        });
        paint_arrows(f, i, i + 1);
        from = i + 1;
    }
    kept([&] {
        if (from == 0) paint_grid(f);
        paint_arrows(f, from, arrows.size());
        paint_cards(f, 0, moving);
    });
    paint_cards(f, moving, moving + 1);
    kept([&] { paint_cards(f, moving + 1, f.lists().cards.size()); });
    // Drops pieces left over from an earlier drag that needed more of them.
    f.views.pieces.resize(piece);
}

// The grid, the arrows and the cards, painted, or while the board looks as it did, kept.
void show_board(Frame& f, const BoardLook& look) {
    // `board.moving` was set at the end of the previous frame, so the first frame of a drag still
    // shows the board whole. If the card is no longer in the lists the lookup fails, and the board
    // is shown whole then too.
    const auto moving = f.board.moving && !f.state.editing
                            ? f.lists().first_card.find(*f.board.moving)
                            : f.lists().first_card.end();
    if (moving == f.lists().first_card.end()) {
        show_whole(f, look);
    } else {
        show_around(f, look, moving->second);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] App::ui_canvas

void App::ui_canvas(gui::Ui& ui, gui::Rect rect, std::string_view path) {
    const vault::Doc* doc = vault ? vault->doc(path) : nullptr;
    if (doc == nullptr || doc->not_utf8) {
        centred_message(ui, NOT_EDITABLE, palette.text_muted, rect);
        return;
    }
    CanvasViews& views = *session->canvas;
    auto found = views.boards.find(path);
    if (found == views.boards.end())
        found = views.boards.emplace(std::string(path), CanvasBoard{}).first;
    CanvasBoard& board = found->second;
    // Reading comes first: it decides whether the state is `invalid`. Such a file gets a message
    // and the function returns, so it is not written to.
    board.read(*doc);
    if (board.state.invalid) {
        centred_message(ui, INVALID, palette.text_muted, rect);
        return;
    }
    const cv::Lists& lists = board.current_lists();
    gui::Context& ctx = ui.ctx();
    const auto texture_of = [&](std::string_view file) { return texture(ctx, file); };
    Frame f{.ui = ui,
            .ctx = ctx,
            .palette = palette,
            .vault = *vault,
            .views = views,
            .board = board,
            .state = board.state,
            .path = path,
            .actions = actions,
            .texture = texture_of,
            .textures_version = session->images->texturas.versao(),
            .modal_open = modal.has_value(),
            .coords = {rect, cv::to_vec(board.state.pan), board.state.zoom},
            .painter = ui.painter().with_clip(rect)};
    // The fit comes first, as the areas and the zoom below work from its coordinates.
    fit_if_asked(f);
    // Asked for before the cards, because `draw_arrow` needs to know of a background click, and so
    // that the cards' areas, registered later, lie over it.
    f.background =
        ui.interact(rect, gui::Id::make("canvas-bg", path), gui::Sense::click_and_drag());
    zoom_and_scroll(f);
    f.pointer = ctx.pointer().position;
    // Taken after fitting, zooming and scrolling have settled the view, and before clicks and keys
    // can change the state, so it describes exactly what is painted.
    const BoardLook look = look_of(f);
    show_board(f, look);
    arrow_being_drawn(f);
    apply_clicks(f);
    background_actions(f);
    keys(f);
    toolbar(f);
    if (lists.cards.empty()) centred_message(ui, EMPTY_HINT, palette.text_faint, rect);
    // What a click or a key changed after the board was painted shows in the next frame.
    if (look_of(f) != look) ctx.request_repaint();
    // Stored before the early return below, so that a frame without changes also clears it and the
    // next one knows that the drag is over.
    board.moving = std::move(f.moving);
    if (!f.changes.any()) return;
    // The frame's changes go to the vault in one call. A refusal comes back as a message for a
    // toast, and a repaint is requested in either case.
    if (auto refused = board.hand_back(*vault, path, f.changes)) toast(std::move(*refused));
    ctx.request_repaint();
}

}  // namespace app
