// The canvas view in an App over a vault: files that cannot be shown, reading and writing back,
// the boards kept across frames and forgotten with the vault, fitting, zooming and scrolling,
// and what file cards read.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "canvas_fixture.h"
#include "canvas_view.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/widgets.h"

namespace {

using canvas::Json;

// The cards are 100 square and mirror each other about the origin: "a" spans x -200 to -100, "b"
// 100 to 200, both y -50 to 50. Gestures in the tests aim at these ranges, so (-150, 0) is the
// middle of "a". "extra" is there to be carried through a write unchanged.
constexpr std::string_view TWO_CARDS =
    R"({"nodes": [{"id": "a", "type": "text", "text": "um", "x": -200, "y": -50, "width": 100, "height": 100},
                  {"id": "b", "type": "text", "text": "dois", "x": 100, "y": -50, "width": 100, "height": 100}],
        "edges": [{"id": "e", "fromNode": "a", "toNode": "b"}], "extra": {"kept": true}})";

// isfinite is false for NaN as well as for infinity, so either one in the zoom or in a pan
// coordinate fails the check.
bool finite_view(const canvas::CanvasState& s) {
    return std::isfinite(s.zoom) && std::isfinite(s.pan.x) && std::isfinite(s.pan.y);
}

// ---------------------------------------------------------------------------------------------
// Files that are no board

TEST_F(CanvasFixture, ATextThatCannotBeEditedMakesNoState) {
    // The bytes FF and FE cannot occur in UTF-8, while the JSON around them is well formed: the
    // encoding alone makes this text uneditable.
    put(PATH, "{\"nodes\": [], \"x\": \"\xFF\xFE\"}");
    // One byte past the vault's limit, the smallest size that is refused.
    put("Grande.canvas", std::string(vault::MAX_DOC_BYTES + 1, ' '));
    start_in_vault();
    draw();
    EXPECT_FALSE(has_board());
    // The other two paths are handed to the view directly: one file is too large, the other was
    // not written at all.
    runner.frame([&](gui::Context& ctx) {
        gui::show_area(ctx, gui::Id::make("canvas-test"), {.size = ctx.screen().size()},
                       [&](gui::Ui& ui) {
                           app->ui_canvas(ui, VIEW, "Grande.canvas");
                           app->ui_canvas(ui, VIEW, "Sumiu.canvas");
                       });
    });
    EXPECT_TRUE(app->session->canvas->boards.empty());
}

TEST_F(CanvasFixture, AnInvalidCanvasIsNeverWritten) {
    // An array and null are valid JSON but no object, and the middle text breaks off inside its
    // list. The three must be treated alike.
    for (const std::string_view invalid : {"[]", "{\"nodes\": [", "null"}) {
        SCOPED_TRACE(invalid);
        // The previous round's app goes first, so no board or vault text of it can answer for the
        // next one.
        app.reset();
        open_board(invalid);
        draw();
        EXPECT_TRUE(state().invalid);
        // The gestures that would edit a valid board are tried in turn; one of them getting
        // through would show in the text, the dirty mark or the queued actions.
        double_click(CENTRE);
        drag(CENTRE, {50, 50});
        key(gui::Key::Delete);
        key(gui::Key::Z, gui::CTRL_KEY);
        click(screen(-60, 246));  // where "Adicionar cartão" would be
        EXPECT_EQ(text(), invalid);
        // Checked apart from the text, since writing identical bytes back would leave the text
        // equal and still mark the document as changed.
        EXPECT_FALSE(app->vault->doc(PATH)->dirty);
        EXPECT_TRUE(app->actions.empty());
    }
    // Once the text is an object again the board is back.
    ASSERT_FALSE(app->vault->set_text(PATH, "{}"));
    draw();
    EXPECT_FALSE(state().invalid);
}

// ---------------------------------------------------------------------------------------------
// Reading and writing back

TEST_F(CanvasFixture, OwnWritesKeepTheHistoryAndUnknownMembers) {
    open_board(TWO_CARDS);
    draw();
    // Grabbed at the middle of "a", which moves from x -200 to -170.
    drag(screen(-150, 0), {30, 0});
    // Reading a text again empties the history, so one remaining entry shows that the board
    // recognised the text as its own.
    EXPECT_EQ(state().undo.size(), 1u) << "the view's own write is not read again";
    const Json written = doc();
    EXPECT_EQ(written["nodes"][0]["x"], -170);
    EXPECT_EQ(written["extra"], Json::parse(R"({"kept": true})"));
    EXPECT_EQ(written["edges"][0]["toNode"], "b");
    // Parsing the text and serializing it again must give the same bytes, which holds just when
    // the view wrote the serializer's own form.
    EXPECT_EQ(text(), canvas::serialize(written)) << "sorted keys, two-space indentation";
}

TEST_F(CanvasFixture, AChangeMadeOutsideIsReadAgain) {
    open_board(TWO_CARDS);
    draw();
    // The drag puts one step in the history; without it the empty history expected below would
    // prove nothing.
    drag(screen(-150, 0), {30, 0});
    state().selected = "b";
    state().editing = "b";
    state().pan = {10, 20};
    ASSERT_FALSE(app->vault->set_text(PATH, R"({"nodes": [{"id": "c"}]})"));
    draw();
    EXPECT_TRUE(state().undo.empty());
    EXPECT_FALSE(state().editing);
    // The selection stays although the new text has no "b". What belongs to the old document, its
    // history and open editor, is dropped, while selection, pan and zoom survive the reading.
    EXPECT_EQ(state().selected, "b");
    EXPECT_EQ(state().pan, (canvas::Point{10, 20}));
    EXPECT_EQ(state().zoom, 1);
    EXPECT_EQ(state().doc, Json::parse(R"({"nodes": [{"id": "c"}]})"));
    key(gui::Key::Z, gui::CTRL_KEY);
    // The text is compared in its compact form, so a mere reformatting by the view would fail here
    // too.
    EXPECT_EQ(text(), R"({"nodes": [{"id": "c"}]})") << "nothing to undo";
}

TEST_F(CanvasFixture, ARefusedWriteGivesTheVaultsMessageAndIsReadAgain) {
    open_board(TWO_CARDS);
    draw();
    app::CanvasBoard& b = board();
    // The board is asked to write to a path the vault has not loaded, which forces a refusal
    // without touching the real file.
    const auto refused = b.hand_back(*app->vault, "Outro.canvas");
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, "Outro.canvas não está carregado no cofre e não pode ser editado.");
    // With this cleared, the next frame compares the vault's text with the board's source again
    // instead of taking it as already read.
    EXPECT_FALSE(b.seen);
    // The source now holds the refused text; the next reading finds the vault's and takes it.
    state().doc["nodes"] = Json::array();
    // The source is made to agree with the emptied document, so nothing inside the board hints at
    // the refusal. The two nodes found after the frame can only have come from the vault.
    state().source = canvas::serialize(state().doc);
    draw();
    EXPECT_EQ(state().doc["nodes"].size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// The boards the vault session keeps

TEST_F(CanvasFixture, BoardsAreForgottenWithTheVaultAndAtRenamesAndDeletions) {
    put("Pasta/A.canvas", "{}");
    put("B.canvas", "{}");
    put("Nota.md", "texto");
    open_board(TWO_CARDS);
    app->config.settings.delete_mode = "permanent";
    // Shows the three canvases in one frame, which makes a board for each path that has none. It
    // is called again after each forgetting to fill the map anew.
    const auto show_all = [&] {
        runner.frame([&](gui::Context& ctx) {
            gui::show_area(
                ctx, gui::Id::make("canvas-test"), {.size = ctx.screen().size()}, [&](gui::Ui& ui) {
                    for (const char* path : {"Pasta/A.canvas", "B.canvas", "Mapa.canvas"})
                        app->ui_canvas(ui, VIEW, path);
                });
        });
    };
    const auto boards = [&] {
        std::vector<std::string> paths;
        // The paths come in the container's order, which the comparisons below expect to be
        // alphabetical.
        for (const auto& [path, board] : app->session->canvas->boards) paths.push_back(path);
        return paths;
    };
    show_all();
    ASSERT_EQ(boards(), (std::vector<std::string>{"B.canvas", "Mapa.canvas", "Pasta/A.canvas"}));

    // Deleting a folder takes the boards of the files below it, here "Pasta/A.canvas", and leaves
    // the others.
    app->delete_path("Pasta");
    EXPECT_EQ(boards(), (std::vector<std::string>{"B.canvas", "Mapa.canvas"}));
    app->delete_path("B.can");  // names no board's path, nor a folder of one
    EXPECT_EQ(boards(), (std::vector<std::string>{"B.canvas", "Mapa.canvas"}));

    app->rename_path("Nota.md", "Outra.md");
    EXPECT_TRUE(boards().empty()) << "any rename forgets every board";

    // The boards are made again first, so that finding none after the other vault opens is due to
    // the opening and not to the rename.
    show_all();
    ASSERT_FALSE(boards().empty());
    std::filesystem::create_directories(dir / "outro");
    ASSERT_FALSE(app->tentar_abrir_cofre(dir / "outro"));
    EXPECT_TRUE(boards().empty());

    // Back in the first vault, where the three paths exist, boards can be made for the last case.
    ASSERT_FALSE(app->tentar_abrir_cofre(vault_dir()));
    show_all();
    ASSERT_FALSE(boards().empty());
    dir.write("solta.md", "# Solta");
    ASSERT_FALSE(app->abrir_avulso(dir / "solta.md"));
    EXPECT_TRUE(boards().empty()) << "the stand-alone window starts without them";
}

// ---------------------------------------------------------------------------------------------
// Fit, zoom and scrolling

TEST_F(CanvasFixture, TheFirstFrameFitsAndReadingsKeepTheView) {
    open_board(R"({"nodes": [{"id": "a", "x": 0, "y": 0, "width": 100, "height": 50}]})", true);
    draw();
    EXPECT_EQ(state().zoom, 1);
    // The card's middle is (50, 25), and at zoom 1 the pan that brings it to the centre of the
    // view is its negative. The small card is not enlarged to fill the view.
    EXPECT_EQ(state().pan, (canvas::Point{-50, -25}));
    // The card jumps to x 1000, where a second fit would give a very different pan; a later
    // reading must leave the view where the user has it.
    ASSERT_FALSE(app->vault->set_text(PATH, R"({"nodes": [{"id": "a", "x": 1000, "y": 0}]})"));
    draw();
    EXPECT_EQ(state().pan, (canvas::Point{-50, -25}));
}

TEST_F(CanvasFixture, AnEmptyBoardShowsTheGridAndItsHint) {
    open_board("{}", true);
    draw();
    EXPECT_EQ(state().zoom, 1);
    // A strip 300 by 20 around the centre, where the hint is written.
    const gui::Rect middle = gui::Rect::from_center(CENTRE, {300, 20});
    EXPECT_GT(drawn(app->palette.text_faint, middle), 20) << "the hint";
    // The dots are drawn in a weaker shade than the hint, so those that cross the middle strip are
    // not counted as hint.
    const gui::Color dot = app->palette.text_faint.gamma_multiply(0.5f);
    EXPECT_GT(drawn(dot, {{0, 0}, {200, 200}}), 50) << "the grid";
    ASSERT_FALSE(app->vault->set_text(
        PATH, R"({"nodes": [{"id": "a", "x": 250, "y": -280, "width": 100, "height": 50}]})"));
    draw();
    EXPECT_EQ(drawn(app->palette.text_faint, middle), 0) << "no hint beside a card";
}

TEST_F(CanvasFixture, FilesWithOverflowingNumbersKeepAFiniteView) {
    // 3e38 still fits a float, whose largest value is about 3.4e38, but x plus width gives 6e38
    // and overflows. 1e39 is too large for a float and 1e999 even for a double. In the last board
    // the numbers fit and the distance between the cards does not.
    const std::vector<std::string> boards = {
        R"({"nodes": [{"id": "a", "x": 3e38, "y": 0, "width": 3e38, "height": 50},
                      {"id": "b", "x": 0, "y": 0}],
            "edges": [{"id": "e", "fromNode": "a", "toNode": "b"}]})",
        R"({"nodes": [{"id": "a", "x": 1e39, "y": 1e999, "width": -1e999, "height": 1e39}]})",
        R"({"nodes": [{"id": "a", "x": -3e38, "y": 3e38}, {"id": "b", "x": 3e38, "y": -3e38}],
            "edges": [{"id": "e", "fromNode": "a", "toNode": "b"}]})",
    };
    for (const std::string& text : boards) {
        SCOPED_TRACE(text);
        app.reset();
        open_board(text, true);
        draw();
        EXPECT_TRUE(finite_view(state()));
        // The factors build on each other, so the zoom is driven against both of its limits while
        // the pan is computed from huge coordinates.
        for (const float factor : {4.0f, 40.0f, 0.01f, 1e30f}) {
            wheel_zoom(screen(120, -80), factor);
            EXPECT_TRUE(finite_view(state())) << factor;
        }
        click(screen(5, 5));
        drag(screen(-300, 200), {40, 40});
        EXPECT_TRUE(finite_view(state()));
    }
}

TEST_F(CanvasFixture, WheelZoomKeepsThePointUnderThePointer) {
    open_board(TWO_CARDS);
    draw();
    // A point away from the centre, since zooming about the centre would keep the centre itself in
    // place and hide a wrong anchor. It also lies on "a", so a card under the pointer does not
    // stop the wheel.
    const gui::Vec2 over_card = screen(-170, 20);
    wheel_zoom(over_card, 1.25f);
    EXPECT_FLOAT_EQ(state().zoom, 1.25f);
    // The point is mapped back with the view's own conversion, using the pan and zoom that the
    // wheel left behind.
    const canvas_view::Coords coords{VIEW, canvas_view::to_vec(state().pan), state().zoom};
    const canvas::Point under = coords.to_canvas(over_card);
    EXPECT_NEAR(under.x, -170, 1e-3);
    EXPECT_NEAR(under.y, 20, 1e-3);
    // 1.25 times 100 would be 125 and is held at 4; from there a factor of 1e-6 is held at 0.1.
    wheel_zoom(over_card, 100);
    EXPECT_EQ(state().zoom, 4);
    wheel_zoom(over_card, 1e-6f);
    EXPECT_FLOAT_EQ(state().zoom, 0.1f);
}

TEST_F(CanvasFixture, NoWheelZoomOverAPopUp) {
    put("Nota.md", "texto");
    open_board(TWO_CARDS);
    draw();
    click(screen(-20, 246));  // "Adicionar nota do cofre": the picker opens above it
    // The picker needs to have been laid out before its rectangle can be asked for below.
    draw();
    ASSERT_TRUE(gui::is_popup_open(context, gui::Id::make("canvas-picker")));
    const auto picker = context.area_rect(gui::Id::make("canvas-picker"));
    ASSERT_TRUE(picker);
    wheel_zoom(picker->center(), 2);
    EXPECT_EQ(state().zoom, 1);
}

TEST_F(CanvasFixture, ScrollingPansUnlessACardIsBeingEdited) {
    open_board(TWO_CARDS);
    draw();
    const auto scroll = [&](gui::Vec2 by) {
        move(screen(0, 200));
        shell.push(gui::event::Scroll{by, {}});
        // Scrolling is smoothed over time, so 30 frames of 0.05 s, 1.5 s in all, let it run out.
        // The tolerance of 0.5 covers what remains.
        for (int i = 0; i < 30; ++i) {
            shell.set_time(shell.now() + 0.05);
            draw();
        }
    };
    scroll({0, 40});
    EXPECT_NEAR(state().pan.y, 40, 0.5);
    state().editing = "a";
    const canvas::Point before = state().pan;
    scroll({0, 40});
    // Compared exactly: while a card is edited, not even a fraction of the scroll may reach the
    // pan.
    EXPECT_EQ(state().pan, before);
}

// ---------------------------------------------------------------------------------------------
// File cards

TEST_F(CanvasFixture, FileCardsReadOnlyTheVaultsOwnFiles) {
    // These two files do exist, one folder above the vault. Not finding the note is therefore a
    // refusal to leave the vault, not a missing file.
    dir.write("x.md", "fora do cofre");
    dir.write("x.png", "not really an image");
    put("Notas/Plano.md", "---\ntags: [a]\n---\n" + std::string(3000, 'p'));
    put("Fotos/FOTO.PNG", "not really an image");
    // A folder with an image's name, which must not be opened as a picture.
    std::filesystem::create_directories(vault_dir() / "pasta.png");
    open_board(R"({"nodes": [
        {"id": "1", "type": "file", "file": "../x.md", "x": -390, "y": -290},
        {"id": "2", "type": "file", "file": "/etc/hosts", "x": -320, "y": -290},
        {"id": "3", "type": "file", "file": "../x.png", "x": -250, "y": -290},
        {"id": "4", "type": "file", "file": "pasta.png", "x": -180, "y": -290},
        {"id": "5", "type": "file", "file": "Notas/Plano.md", "x": 0, "y": 0, "width": 300, "height": 200}]})");
    using canvas_view::FileCardShows;
    const vault::Vault& v = *app->vault;
    // The fonts' textures come with the first text of the window.
    runner.frame([&](gui::Context& ctx) {
        gui::show_area(ctx, gui::Id::make("canvas-test"), {.size = ctx.screen().size()},
                       [&](gui::Ui& ui) { gui::label(ui, "texto"); });
    });
    const std::size_t textures_before = textures.entries().size();
    EXPECT_EQ(canvas_view::file_card_shows(v, "../x.md"), FileCardShows::NotFound);
    EXPECT_EQ(canvas_view::file_card_shows(v, "/etc/hosts"), FileCardShows::NotFound);
    EXPECT_EQ(canvas_view::file_card_shows(v, "Notas/Plano.md"), FileCardShows::Body);
    // An outside path is still classed as an image here; that its file is not loaded is shown by
    // the texture count after the frames.
    EXPECT_EQ(canvas_view::file_card_shows(v, "../x.png"), FileCardShows::Image);
    draw();
    draw();
    EXPECT_EQ(textures.entries().size(), textures_before) << "no image was read";
    const auto& notes = app->session->canvas->notes;
    // The refused paths leave no entry, not even an empty one.
    ASSERT_EQ(notes.size(), 1u);
    const std::string& body = notes.at("Notas/Plano.md").body;
    // The note has 3000 letters after its front matter, and the card keeps the first 1500.
    EXPECT_EQ(body, std::string(1500, 'p')) << "the body without its front matter, cut";
}

TEST_F(CanvasFixture, AFileCardFollowsItsNote) {
    put("Nota.md", "antes");
    open_board(R"({"nodes": [{"id": "1", "type": "file", "file": "Nota.md"}]})");
    draw();
    EXPECT_EQ(app->session->canvas->notes.at("Nota.md").body, "antes");
    // The kept body must be replaced once the note's text changes, even though the card and its
    // path stay the same.
    ASSERT_FALSE(app->vault->set_text("Nota.md", "# Título\n\ndepois, ação"));
    draw();
    EXPECT_EQ(app->session->canvas->notes.at("Nota.md").body, "# Título\n\ndepois, ação");
}

// ---------------------------------------------------------------------------------------------
// Arrows and groups

TEST_F(CanvasFixture, ArrowsToMissingCardsStayInTheFile) {
    open_board(R"({"nodes": [{"id": "a", "x": 0, "y": 0}],
                   "edges": [{"id": "gone", "fromNode": "a", "toNode": "nobody"}]})");
    draw();
    click(screen(200, 20));  // where the arrow would leave the card: the board
    EXPECT_FALSE(state().selected);
    // Gives the board an occasion to write its document back, after which the arrow without a
    // target must still be there whole.
    double_click(screen(-200, 150));
    EXPECT_EQ(doc()["edges"],
              Json::parse(R"([{"id": "gone", "fromNode": "a", "toNode": "nobody"}])"));
}

TEST_F(CanvasFixture, AGroupIsReachedOnlyAtItsTitleStrip) {
    open_board(R"({"nodes": [
        {"id": "g", "type": "group", "label": "Grupo", "x": -300, "y": -200, "width": 600, "height": 400},
        {"id": "c", "type": "text", "text": "dentro", "x": 0, "y": 0, "width": 100, "height": 60}]})");
    draw();
    click(screen(-200, 100));  // the group's body
    EXPECT_FALSE(state().selected);
    click(screen(50, 30));  // the card above it
    EXPECT_EQ(state().selected, "c");
    // The strip lies outside the group's rectangle: its top edge is at y -200 and the click lands
    // 15 above it.
    click(screen(-200, -215));  // the title strip, above the top edge
    EXPECT_EQ(state().selected, "g");
    // The group is still selected from the click before, and even so a drag in its body moves the
    // view by 50 and leaves the group at x -300.
    drag(screen(-100, 100), {50, 0});  // a drag in the body pans
    EXPECT_EQ(doc()["nodes"][0]["x"], -300);
    EXPECT_EQ(state().pan.x, 50);
}

}  // namespace
