// Editing a canvas board with the pointer and the keyboard: selecting, moving and resizing cards,
// drawing arrows, editing cards in place, opening what cards point to, deleting and undoing; the
// toolbar, the note picker and the colour dots.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas_fixture.h"
#include "canvas_view.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/text_edit.h"

namespace {

using canvas::Json;

// Card "a" from (-200, -50) to (-100, 50), card "b" from (100, -50) to (200, 50), and the
// arrow "e" between them, straight from a's right side to b's left side.
constexpr std::string_view TWO_CARDS =
    R"({"nodes": [{"id": "a", "type": "text", "text": "um", "x": -200, "y": -50, "width": 100, "height": 100},
                  {"id": "b", "type": "text", "text": "dois", "x": 100, "y": -50, "width": 100, "height": 100}],
        "edges": [{"id": "e", "fromNode": "a", "toNode": "b"}]})";

// Has to be made from the same name as the board's own pop-up, since the tests find the picker
// through it: is_popup_open() tells whether it is showing and area_rect() where it lies on screen.
const gui::Id PICKER = gui::Id::make("canvas-picker");

// Adds the fixed screen positions of the board's controls to the fixture, plus lookups by id in
// the document. The positions do not depend on pan or zoom: a test clicks tool(2) with the view
// panned by 200 and zoomed to 2, and still hits the button.
class CanvasEditing : public CanvasFixture {
protected:
    // The toolbar's buttons, and the colour dots above them, at zoom 1 in the 800 × 600 view.
    gui::Vec2 tool(int index) const { return {340.0f + 40.0f * float(index), 546}; }
    // Dot 0 removes the colour, and dots 1 to 6 set "1" to "6". Dot 3, for example, is centred at
    // (334 + 66, 511) = (400, 511).
    gui::Vec2 dot(int index) const { return {334.0f + 22.0f * float(index), 511}; }
    // Reads the board's live state rather than doc(), and returns a reference into it, so the
    // result must not be kept across an edit that may move or remove nodes. With a repeated id the
    // first node wins.
    const Json& node(std::string_view id) {
        for (const Json& n : state().doc["nodes"]) {
            if (canvas::s(n, "id") == id) return n;
        }
        // Static so that the reference returned for an unknown id outlives the call.
        static const Json NONE;
        return NONE;
    }
    // Gives the ids in document order, so a test can compare the whole list and catch an arrow
    // that is missing, extra or out of place.
    std::vector<std::string> edge_ids() {
        std::vector<std::string> ids;
        // The local keeps the document alive for the whole loop. Looping straight over
        // doc()["edges"] could walk a part of a temporary that is already destroyed.
        const Json written = doc();
        for (const Json& edge : written["edges"]) ids.emplace_back(canvas::s(edge, "id"));
        return ids;
    }
    // The parts must match, in order, those the board uses for a card's editor, or comparisons
    // with context.focused() fail even when the right editor has the focus.
    gui::Id editor_of(std::string_view id) const {
        return gui::Id::make("canvas-editor", PATH, id, std::size_t{0});
    }
};

// ---------------------------------------------------------------------------------------------
// Moving and resizing

TEST_F(CanvasEditing, ADraggedCardMovesByFloatsAndLandsOnWholeUnits) {
    open_board(R"({"nodes": [{"id": "a", "x": 100, "y": 0, "width": 100, "height": 60}]})");
    draw();
    // The card's centre, well away from its bottom-right corner, so the press starts a move and
    // not a resize.
    const gui::Vec2 from = screen(150, 30);
    move(from);
    press(from);
    move(from + gui::Vec2{33.3f, 0});
    // Read while the button is still down: the document already holds the unrounded position, 100
    // + 33.3 = 133.3. Rounding to 133 comes with the release.
    const Json during = doc()["nodes"][0];
    EXPECT_TRUE(during["x"].is_number_float());
    // Compared with a tolerance because the pointer position passes through floats, which cannot
    // hold 33.3 exactly.
    EXPECT_NEAR(during["x"].get<double>(), 133.3, 1e-3);
    release(from + gui::Vec2{33.3f, 0});
    const Json after = doc()["nodes"][0];
    EXPECT_TRUE(after["x"].is_number_integer());
    EXPECT_EQ(after["x"], 133);
    EXPECT_EQ(after["y"], 0);
    EXPECT_EQ(state().selected, "a");
    EXPECT_FALSE(state().resizing);
}

TEST_F(CanvasEditing, TheGripResizesAnyCardButNeverBelowTheLeast) {
    open_board(R"({"nodes": [{"id": "a", "x": 0, "y": 0, "width": 200, "height": 100}]})");
    draw();
    // Nothing is selected before the drag, which shows that the grip works on a card without
    // selecting it first.
    EXPECT_FALSE(state().selected);
    // The grip square lies about (196, 96), 4 points inside the corner.
    drag(screen(200, 100), {-500, -300}, 4);
    // Following the pointer all the way would give 200 - 500 = -300 by 100 - 300 = -200, so both
    // sides stop at their least, 80 by 40.
    EXPECT_EQ(doc()["nodes"][0]["width"], 80);
    EXPECT_EQ(doc()["nodes"][0]["height"], 40);
    EXPECT_EQ(doc()["nodes"][0]["x"], 0) << "a resize does not move the card";
    EXPECT_EQ(state().selected, "a") << "the resize selected it";
    // The card now ends at (80, 40), so its grip is about (76, 36). The new width 80 + 30.4 =
    // 110.4 lands on 110, and the height is 40 + 10 = 50.
    drag(screen(76, 36), {30.4f, 10}, 2);
    EXPECT_EQ(doc()["nodes"][0]["width"], 110);
    EXPECT_EQ(doc()["nodes"][0]["height"], 50);
}

TEST_F(CanvasEditing, AnOpenEditorStopsDragsOnItsCard) {
    open_board(TWO_CARDS);
    draw();
    // The second draw gives the editor a frame of its own after the double click, before the drag
    // tries to start inside it.
    double_click(screen(-150, 0));
    draw();
    ASSERT_EQ(state().editing, "a");
    drag(screen(-150, -35), {40, 0});  // on the editor's first line: selects text
    EXPECT_EQ(doc()["nodes"][0]["x"], -200);
    EXPECT_EQ(state().editing, "a");
}

// ---------------------------------------------------------------------------------------------
// Arrows

TEST_F(CanvasEditing, DroppingAnArrowFromASideHandle) {
    // An empty `to_side` means that the drop must make no arrow at all.
    struct Case {
        const char* name;
        gui::Vec2 drop;  // canvas units
        std::optional<std::string_view> to_side;
    };
    // Card b spans x 100 to 200 and y -50 to 50. A drop up to 8 units outside still reaches it: x
    // 92 is 8 away and connects, x 91 is 9 away and does not. The corner (200, -50) lies on both
    // the top and the right side, and the tie goes to the top.
    const std::vector<Case> cases = {
        {"8 units left of b", {92, 0}, "left"},
        {"9 units left of b", {91, 0}, std::nullopt},
        {"8 units above b's top", {150, -58}, "top"},
        {"as near b's top as its right", {200, -50}, "top"},
        {"onto the start card", {-150, 0}, std::nullopt},
        {"empty board", {0, 200}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a board that holds just the arrow "e", as the edge counts below rely on
        // it. An arrow left by the case before would spoil them.
        app.reset();
        open_board(TWO_CARDS);
        draw();
        // The side handles belong to the selected card, so without this click the drag would not
        // start an arrow.
        click(screen(-150, 0));
        ASSERT_EQ(state().selected, "a");
        // The second argument is a distance, not an end point: for the first case it is (92, 0) -
        // (-150, -50) = (242, 50).
        drag(screen(-150, -50), c.drop - gui::Vec2{-150, -50}, 3);  // from a's top handle
        EXPECT_FALSE(state().connecting);
        const Json edges = doc()["edges"];
        // One edge is the "e" the board began with, so the failed drop added nothing.
        if (!c.to_side) {
            EXPECT_EQ(edges.size(), 1u);
            continue;
        }
        ASSERT_EQ(edges.size(), 2u);
        // A new arrow is appended, so it follows "e".
        const Json& made = edges[1];
        EXPECT_EQ(made["fromNode"], "a");
        EXPECT_EQ(made["fromSide"], "top");
        EXPECT_EQ(made["toNode"], "b");
        EXPECT_EQ(made["toSide"], *c.to_side);
        // The id and the two ends with their sides, and nothing else: no empty label or colour is
        // written.
        EXPECT_EQ(made.size(), 5u);
        EXPECT_EQ(canvas::s(made, "id").size(), 16u);
        EXPECT_EQ(node("a")["x"], -200) << "the handle's drag did not move the card";
    }
}

TEST_F(CanvasEditing, TheSelectedCardsSideHandlesShowACrosshair) {
    open_board(TWO_CARDS);
    draw();
    const gui::Vec2 top_handle = screen(-150, -50);
    move(top_handle);
    draw();
    EXPECT_NE(shell.cursor(), gui::CursorShape::Crosshair) << "a is not selected yet";
    // The click takes the pointer to the card's middle, so it has to move back to the handle
    // before the cursor is checked again.
    click(screen(-150, 0));
    move(top_handle);
    draw();
    EXPECT_EQ(shell.cursor(), gui::CursorShape::Crosshair);
    move(screen(-150, 0));
    draw();
    EXPECT_NE(shell.cursor(), gui::CursorShape::Crosshair) << "the card itself";
}

TEST_F(CanvasEditing, AnArrowDroppedOverOverlappingCardsGoesToTheTopOne) {
    // Both cards cover the drop point: "under" reaches to (200, 200) and "over" starts at (100,
    // 100). The later node in the list counts as the upper one. The board also starts without an
    // "edges" list, so the drop has to create it.
    open_board(R"({"nodes": [{"id": "a", "x": -300, "y": 0, "width": 100, "height": 100},
        {"id": "under", "x": 0, "y": 0, "width": 200, "height": 200},
        {"id": "over", "x": 100, "y": 100, "width": 200, "height": 200}]})");
    draw();
    click(screen(-250, 50));
    drag(screen(-200, 50), {350, 100}, 2);  // from a's right handle to (150, 150)
    ASSERT_EQ(doc()["edges"].size(), 1u);
    EXPECT_EQ(doc()["edges"][0]["toNode"], "over");
}

TEST_F(CanvasEditing, AClickNearAnArrowSelectsIt) {
    open_board(TWO_CARDS);
    draw();
    // The arrow runs from (-100, 0) to (100, 0). A click 7 points off still hits it, while one 30
    // points off counts as empty board and clears the selection.
    click(screen(0, 7));  // the straight arrow's middle, 7 points below it
    EXPECT_EQ(state().selected, "e");
    click(screen(0, 30));
    EXPECT_FALSE(state().selected);
}

// ---------------------------------------------------------------------------------------------
// Selection and the card editor

TEST_F(CanvasEditing, ClicksWhileEditing) {
    // Leaves the editor in three ways: to another card, to the empty board and to an arrow. Each
    // round opens a's editor anew by a double click.
    open_board(TWO_CARDS);
    draw();
    double_click(screen(-150, 0));
    draw();
    ASSERT_EQ(state().editing, "a");
    EXPECT_EQ(context.focused(), editor_of("a"));
    click(screen(150, 0));
    // The editor closes because it loses the focus, which is checked after one more frame. The
    // click on the empty board further down needs no such frame.
    draw();
    EXPECT_EQ(state().selected, "b");
    EXPECT_FALSE(state().editing) << "the editor lost the focus";

    double_click(screen(-150, 0));
    draw();
    ASSERT_EQ(state().editing, "a");
    click(screen(0, 200));
    EXPECT_FALSE(state().selected);
    EXPECT_FALSE(state().editing);

    double_click(screen(-150, 0));
    draw();
    click(screen(0, 0));
    EXPECT_EQ(state().selected, "e");
}

TEST_F(CanvasEditing, EscapeClosesTheEditorAndTypingWritesEachKeystroke) {
    open_board(TWO_CARDS);
    draw();
    double_click(screen(150, 0));
    draw();
    // Asserted before any typing, since without the focus the keys would not reach the editor and
    // the text checks would mislead.
    ASSERT_EQ(context.focused(), editor_of("b"));
    // Puts the caret after "dois", so that the typed characters are appended.
    key(gui::Key::End);
    type("!");
    // Checked while the editor is still open: the text is written as it is typed, not when the
    // editor closes.
    EXPECT_EQ(doc()["nodes"][1]["text"], "dois!");
    type("?");
    EXPECT_EQ(doc()["nodes"][1]["text"], "dois!?");
    key(gui::Key::Escape);
    draw();
    EXPECT_FALSE(state().editing);
}

TEST_F(CanvasEditing, ADoubleClickOnTheBoardMakesACardWithItsEditorFocused) {
    open_board("{}");
    draw();
    // At zoom 2 a point 100 to the right of the view's centre is board x 50. The new 260 by 100
    // card is centred there, which puts its corner at (50 - 130, 0 - 50) = (-80, -50).
    state().zoom = 2;
    draw();
    double_click(screen(100, 0));
    ASSERT_EQ(doc()["nodes"].size(), 1u);
    const Json made = doc()["nodes"][0];
    EXPECT_EQ(made["x"], -80);
    EXPECT_EQ(made["y"], -50);
    EXPECT_EQ(made["width"], 260);
    EXPECT_EQ(made["height"], 100);
    EXPECT_EQ(made["type"], "text");
    EXPECT_EQ(made["text"], "");
    const std::string id(canvas::s(made, "id"));
    EXPECT_EQ(state().editing, id);
    EXPECT_EQ(state().selected, id);
    // State names the new card's editor at once, but the focus is checked only after the next
    // frame, in which the editor is drawn.
    draw();
    EXPECT_EQ(context.focused(), editor_of(id));
    type("nova");
    EXPECT_EQ(doc()["nodes"][0]["text"], "nova");
}

TEST_F(CanvasEditing, DoubleClicksOpenFilesAndOnlyWebAddresses) {
    put("Notas/Plano.md", "# Plano");
    open_board(R"({"nodes": [
        {"id": "f", "type": "file", "file": "Notas/Plano.md", "x": -300, "y": -200, "width": 100, "height": 100},
        {"id": "u", "type": "link", "url": "HTTPS://exemplo.com", "x": 0, "y": -200, "width": 100, "height": 100},
        {"id": "l", "type": "link", "url": "https://exemplo.com/a", "x": 200, "y": -200, "width": 100, "height": 100},
        {"id": "m", "type": "link", "url": "mailto:a@b.c", "x": 200, "y": 100, "width": 100, "height": 100}]})");
    draw();
    double_click(screen(-250, -150));
    ASSERT_EQ(queued<app::acoes::Open>().size(), 1u);
    EXPECT_EQ(queued<app::acoes::Open>()[0].path, "Notas/Plano.md");
    EXPECT_FALSE(queued<app::acoes::Open>()[0].new_tab);
    EXPECT_FALSE(state().editing);

    // Collects the addresses the board asked the window to open, in the order they were sent.
    const auto urls = [&] {
        std::vector<std::string> sent;
        for (const gui::WindowCommand& command : shell.commands()) {
            if (const auto* open = std::get_if<gui::command::OpenUrl>(&command)) {
                sent.push_back(open->url);
            }
        }
        return sent;
    };
    double_click(screen(50, -150));
    double_click(screen(250, 150));
    EXPECT_TRUE(urls().empty());
    double_click(screen(250, -150));
    EXPECT_EQ(urls(), (std::vector<std::string>{"https://exemplo.com/a"}));
    EXPECT_FALSE(state().editing);
}

// ---------------------------------------------------------------------------------------------
// Deleting and undoing

TEST_F(CanvasEditing, DeleteAndBackspaceRemoveTheSelectedArrowOnly) {
    for (const gui::Key k : {gui::Key::Delete, gui::Key::Backspace}) {
        app.reset();
        open_board(TWO_CARDS);
        draw();
        click(screen(0, 0));
        ASSERT_EQ(state().selected, "e");
        key(k);
        EXPECT_TRUE(doc()["edges"].empty());
        EXPECT_EQ(doc()["nodes"].size(), 2u);
    }
}

TEST_F(CanvasEditing, KeysWaitWhileAnEditorOrADialogIsOpen) {
    open_board(TWO_CARDS);
    draw();
    click(screen(0, 0));
    // Set directly rather than by a double click, so the arrow stays selected and Delete would
    // have something to remove if the board did not hold back.
    state().editing = "a";
    key(gui::Key::Delete);
    // Compares the raw text, so even rewriting the same content with other spacing would fail.
    EXPECT_EQ(text(), TWO_CARDS);
    state().editing.reset();
    app->modal = app::modais::ConfirmDelete{"Mapa.canvas"};
    key(gui::Key::Delete);
    key(gui::Key::Z, gui::CTRL_KEY);
    EXPECT_EQ(text(), TWO_CARDS);
    app->modal.reset();
    // The same key now works, which shows that the earlier presses were held back by the editor
    // and the dialog and not by a lost selection.
    key(gui::Key::Delete);
    EXPECT_TRUE(doc()["edges"].empty());
}

TEST_F(CanvasEditing, KeysWaitWhileAnotherFieldOfTheWindowHasTheKeyboard) {
    open_board(TWO_CARDS);
    draw();
    click(screen(0, 0));
    ASSERT_EQ(state().selected, "e");
    // A one-line field in a corner of the window, focused, drawn after the board: the keys are
    // still in the input when the board looks at them.
    const gui::Id field = gui::Id::make("campo-de-teste");
    std::string typed;
    // Draws the board and the field in one frame, board first, so the board must notice that the
    // keyboard belongs to another widget before that widget has used the keys.
    const auto with_field = [&] {
        runner.frame([&](gui::Context& ctx) {
            gui::show_area(
                ctx, gui::Id::make("canvas-test"),
                {.position = {0, 0}, .size = ctx.screen().size()}, [&](gui::Ui& ui) {
                    app->ui_canvas(ui, VIEW, PATH);
                    gui::Ui corner = ui.child_at({{0, 0}, {120, 24}}, gui::Layout::top_down());
                    gui::text_edit(corner, field, typed, {});
                });
        });
    };
    context.request_focus(field);
    with_field();
    with_field();
    ASSERT_TRUE(context.wants_keyboard_input());
    for (const gui::Key k : {gui::Key::Delete, gui::Key::Backspace}) {
        // Pushed by hand so that the frame that sees the key is the one with the field in it.
        shell.push(gui::event::Key{k, true, false, {}});
        shell.push(gui::event::Key{k, false, false, {}});
        with_field();
    }
    EXPECT_EQ(text(), TWO_CARDS);
    // With the focus given up, the arrow that is still selected can be deleted.
    context.surrender_focus(field);
    key(gui::Key::Delete);
    EXPECT_TRUE(doc()["edges"].empty());
}

TEST_F(CanvasEditing, UndoPutsBackMovesArrowsAndTyping) {
    open_board(TWO_CARDS);
    draw();
    // A whole drag is one undo step: a single Ctrl+Z brings back both x and y, however many
    // pointer moves it took.
    drag(screen(-150, 0), {40, 10});
    EXPECT_EQ(doc()["nodes"][0]["x"], -160);
    key(gui::Key::Z, gui::CTRL_KEY);
    EXPECT_EQ(doc()["nodes"][0]["x"], -200);
    EXPECT_EQ(doc()["nodes"][0]["y"], -50);

    click(screen(-150, 0));
    // Ends at (120, 0), inside b, and so adds a second arrow.
    drag(screen(-100, 0), {220, 0}, 2);  // a's right handle to b
    ASSERT_EQ(doc()["edges"].size(), 2u);
    key(gui::Key::Z, gui::CTRL_KEY);
    EXPECT_EQ(edge_ids(), (std::vector<std::string>{"e"}));

    double_click(screen(150, 0));
    draw();
    key(gui::Key::End);
    type(" e três");
    // The editor has to close first, because the board leaves the keys alone while one is open.
    // The whole run of typing then goes back in one step.
    key(gui::Key::Escape);
    draw();
    ASSERT_EQ(doc()["nodes"][1]["text"], "dois e três");
    key(gui::Key::Z, gui::CTRL_KEY);
    EXPECT_EQ(doc()["nodes"][1]["text"], "dois");

    // A card added with its editor open goes as a whole.
    double_click(screen(0, 200));
    draw();
    type("novo");
    key(gui::Key::Escape);
    draw();
    ASSERT_EQ(doc()["nodes"].size(), 3u);
    key(gui::Key::Z, gui::CTRL_KEY);
    EXPECT_EQ(doc()["nodes"].size(), 2u);
    // Everything done above has been undone, so the content equals the start. Parsed documents are
    // compared because the file has been rewritten and its spacing may differ.
    EXPECT_TRUE(canvas::same(doc(), canvas::parse(TWO_CARDS).doc));
}

// ---------------------------------------------------------------------------------------------
// Toolbar

TEST_F(CanvasEditing, ToolbarAddsCardsAndGroupsAtTheViewCentre) {
    open_board("{}");
    draw();
    click(tool(0));
    ASSERT_EQ(doc()["nodes"].size(), 1u);
    EXPECT_EQ(doc()["nodes"][0]["x"], -130);
    EXPECT_EQ(doc()["nodes"][0]["y"], -50);
    const std::string card(canvas::s(doc()["nodes"][0], "id"));
    EXPECT_EQ(state().editing, card);
    draw();
    EXPECT_EQ(context.focused(), editor_of(card));

    // Pan is in screen points, so at zoom 2 the view's centre is board x -200 / 2 = -100. The 480
    // by 320 group centred there starts at (-100 - 240, 0 - 160) = (-340, -160).
    state().pan = {200, 0};
    state().zoom = 2;
    draw();
    click(tool(2));
    ASSERT_EQ(doc()["nodes"].size(), 2u);
    // The group goes in front of the existing card in the list. Later nodes lie on top, so the
    // group stays behind the cards.
    const Json group = doc()["nodes"][0];
    EXPECT_EQ(group["type"], "group");
    EXPECT_EQ(group["x"], -340);
    EXPECT_EQ(group["y"], -160);
    EXPECT_EQ(group["width"], 480);
    EXPECT_EQ(group["height"], 320);
    EXPECT_EQ(group["label"], "Grupo");
    EXPECT_EQ(state().selected, canvas::s(group, "id"));
    EXPECT_FALSE(state().editing);
}

TEST_F(CanvasEditing, DeletingTheSelectionFromTheToolbar) {
    open_board(TWO_CARDS);
    draw();
    click(tool(3));
    EXPECT_EQ(text(), TWO_CARDS) << "nothing selected: nothing written";
    click(screen(-150, 0));
    // A click on the gap must stay with the toolbar. If it reached the board, it would count as
    // empty board and clear the selection.
    click({360, 546});  // between the first two buttons
    EXPECT_EQ(state().selected, "a");
    // Removing card a also removes arrow "e", which would otherwise point to a card that is gone.
    click(tool(3));
    EXPECT_EQ(doc()["nodes"].size(), 1u);
    EXPECT_TRUE(doc()["edges"].empty());
    EXPECT_FALSE(state().selected);
}

// ---------------------------------------------------------------------------------------------
// Note picker

TEST_F(CanvasEditing, ThePickerListsNotesAndImages) {
    put("Sub/Pasta/Ideia.md", "x");
    put("Fotos/FOTO.PNG", "x");
    put("Outro.canvas", "{}");
    put("Tabela.base", "# Vellumark base\n");
    put("texto.txt", "x");
    put("relatorio.pdf", "x");
    // A folder whose name ends like a note's, which must not be listed.
    std::filesystem::create_directories(vault_dir() / "Pasta.md");
    open_board("{}");
    draw();
    click(tool(1));
    draw();
    ASSERT_TRUE(gui::is_popup_open(context, PICKER));
    ASSERT_TRUE(app->session->canvas->picker);
    // Listed in path order and not in the order they were made. The capital "PNG" still counts as
    // an image.
    EXPECT_EQ(app->session->canvas->picker->paths,
              (std::vector<std::string>{"Fotos/FOTO.PNG", "Sub/Pasta/Ideia.md"}));
    EXPECT_EQ(vault::display_name("Sub/Pasta/Ideia.md", false), "Ideia");
    EXPECT_EQ(vault::display_name("Fotos/FOTO.PNG", false), "FOTO.PNG");
    click(tool(1));
    EXPECT_FALSE(gui::is_popup_open(context, PICKER)) << "its button closes it";
}

TEST_F(CanvasEditing, ThePickerOffersTheFirst300AndScrolls) {
    // With 350 notes the limit cuts off 300 to 349, so the last one offered is 299.
    for (int i = 0; i < 350; ++i) put(fmt::format("Notas/Nota {:03}.md", i), "x");
    open_board("{}");
    draw();
    click(tool(1));
    draw();
    const auto& paths = app->session->canvas->picker->paths;
    ASSERT_EQ(paths.size(), 300u);
    EXPECT_EQ(paths.back(), "Notas/Nota 299.md");
    const auto area = context.area_rect(PICKER);
    ASSERT_TRUE(area);
    // The extra 40 points leave room for the pop-up's own edges around the list.
    EXPECT_LE(area->height(), 300 + 40) << "the list scrolls within 300 points";
    EXPECT_GT(area->height(), 300);
}

TEST_F(CanvasEditing, ChoosingAFileAddsItsCardAndClosesThePicker) {
    put("Nota.md", "x");
    open_board("{}");
    draw();
    // The pan puts board point (-100, -40) at the view's centre, and the 320 by 220 card is
    // centred there: its corner is (-260, -150).
    state().pan = {100, 40};
    draw();
    click(tool(1));
    draw();
    const auto area = context.area_rect(PICKER);
    ASSERT_TRUE(area);
    click({area->min.x + 20, area->center().y});  // on the one name
    EXPECT_FALSE(gui::is_popup_open(context, PICKER));
    ASSERT_EQ(doc()["nodes"].size(), 1u);
    const Json card = doc()["nodes"][0];
    EXPECT_EQ(card["type"], "file");
    EXPECT_EQ(card["file"], "Nota.md");
    EXPECT_EQ(card["x"], -100 - 160);
    EXPECT_EQ(card["y"], -40 - 110);
    EXPECT_EQ(card["width"], 320);
    EXPECT_EQ(card["height"], 220);
    EXPECT_EQ(state().selected, canvas::s(card, "id"));
}

TEST_F(CanvasEditing, ThePickerClosesOnEscapeAndClicksElsewhereButNotOnItsScrollBar) {
    // Enough names to overflow the list, so that there is a scroll bar to drag.
    for (int i = 0; i < 40; ++i) put(fmt::format("Nota {:02}.md", i), "x");
    open_board("{}");
    draw();
    click(tool(1));
    draw();
    key(gui::Key::Escape);
    EXPECT_FALSE(gui::is_popup_open(context, PICKER));

    click(tool(1));
    draw();
    const auto area = context.area_rect(PICKER);
    ASSERT_TRUE(area);
    // The scroll bar runs down the list's right edge; this drag of it ends outside the pop-up.
    drag({area->max.x - 11, area->min.y + 20}, {300, 150}, 3);
    ASSERT_TRUE(gui::is_popup_open(context, PICKER));
    // Picks the name now nearest the top. Any file but the first proves that the drag scrolled the
    // list and was not taken for a click outside.
    click({area->min.x + 20, area->min.y + 20});
    EXPECT_FALSE(gui::is_popup_open(context, PICKER));
    ASSERT_EQ(doc()["nodes"].size(), 1u);
    EXPECT_NE(doc()["nodes"][0]["file"], "Nota 00.md") << "the list had scrolled";

    click(tool(1));
    draw();
    // This click closes the picker and adds nothing, so the count stays at the one card chosen
    // before.
    click(screen(-300, -200));
    EXPECT_FALSE(gui::is_popup_open(context, PICKER));
    EXPECT_EQ(doc()["nodes"].size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Colour dots

TEST_F(CanvasEditing, ColourDotsSetOrRemoveTheSelectionsColour) {
    open_board(
        R"({"nodes": [{"id": "a", "x": -200, "y": -50, "width": 100, "height": 100, "color": "4"},
                  {"id": "b", "x": 100, "y": -50, "width": 100, "height": 100}],
        "edges": [{"id": "e", "fromNode": "a", "toNode": "b"}]})");
    draw();
    // Without a selection this spot is plain board, so the click changes no colour.
    click(dot(0));
    EXPECT_EQ(doc()["nodes"][0]["color"], "4") << "no dots without a selection";
    click(screen(-150, 0));
    click(dot(0));
    // The key is removed altogether, not left with an empty value.
    EXPECT_FALSE(doc()["nodes"][0].contains("color"));
    click(screen(0, 0));
    ASSERT_EQ(state().selected, "e");
    click(dot(3));
    EXPECT_EQ(doc()["edges"][0]["color"], "3");
    click(dot(6));
    EXPECT_EQ(doc()["edges"][0]["color"], "6");
}

TEST_F(CanvasEditing, TheDotsFollowTheSelectionWithinTheFrame) {
    open_board(TWO_CARDS);
    draw();
    // Neither the cards nor the arrow has a colour here, so red near this spot can come only from
    // the first dot.
    const auto dots_drawn = [&] {
        const gui::Color red = *canvas_view::colour_of("1");
        return drawn(red, gui::Rect::from_center(dot(1), {16, 16})) > 0;
    };
    const gui::Vec2 on_a = screen(-150, 0);
    move(on_a);
    press(on_a);
    // The press alone selects nothing. The selection, and the dots with it, come with the release.
    EXPECT_FALSE(dots_drawn());
    release(on_a);
    ASSERT_EQ(state().selected, "a");
    EXPECT_TRUE(dots_drawn()) << "in the frame of the click that selected";

    const gui::Vec2 empty = screen(0, 200);
    // Moves the clock on so that this press is not paired with the click before as a double click,
    // which would add a card.
    shell.set_time(shell.now() + 1);
    move(empty);
    press(empty);
    EXPECT_TRUE(dots_drawn());
    release(empty);
    ASSERT_FALSE(state().selected);
    EXPECT_FALSE(dots_drawn()) << "gone in the frame of the click that cleared it";
}

TEST_F(CanvasEditing, AResizeSelectsTheCardAndItsGripMarkFollowsInTheNextFrame) {
    open_board(TWO_CARDS);
    draw();
    // The end of the grip's mark nearest the bottom edge, on a's screen rectangle.
    const auto mark_drawn = [&](gui::Vec2 corner) {
        const gui::Vec2 end{corner.x - 10, corner.y - 3};
        return drawn(app->palette.accent, gui::Rect::from_center(end, {3, 3})) > 0;
    };
    // Four units inside a's corner at (-100, 50). Nothing is clicked first, so the selection comes
    // from the drag itself.
    const gui::Vec2 grip = screen(-104, 46);
    move(grip);
    press(grip);
    move(grip + gui::Vec2{10, 10});
    ASSERT_EQ(state().selected, "a");
    ASSERT_TRUE(state().resizing);
    EXPECT_FALSE(mark_drawn(screen(-100, 50))) << "a was drawn before the drag selected it";
    draw();
    // The corner has followed the pointer by (10, 10), from (-100, 50) to (-90, 60), and the mark
    // is looked for there.
    EXPECT_TRUE(mark_drawn(screen(-90, 60)));
    release(grip + gui::Vec2{10, 10});
    EXPECT_EQ(doc()["nodes"][0]["width"], 110);
}

TEST_F(CanvasEditing, ADotOnASelectionThatNamesNothingWritesNothing) {
    open_board(TWO_CARDS);
    draw();
    // Stands for a selection whose card or arrow no longer exists. The dot's click must find
    // nothing to colour and leave the text exactly as it was.
    state().selected = "gone";
    draw();
    click(dot(2));
    EXPECT_EQ(text(), TWO_CARDS);
}

}  // namespace
