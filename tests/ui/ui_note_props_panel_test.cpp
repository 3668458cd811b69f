// The note's properties panel drawn into an App over a vault: its layout, the clicks written at
// once, the chips, the typed fields and their conflicts, reading mode, the repeated key, the
// new-property row and the command that opens it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app_note_body.h"
#include "frontmatter.h"
#include "gui/widgets/popup.h"
#include "panel_fixture.h"
#include "ui_note_props.h"

namespace {

constexpr std::string_view NOTE = "Nota.md";
constexpr float WIDTH = 600;
// The top of row 0, 44 points below the panel's top. Row i covers 44 + 32i to 76 + 32i, so these
// constants and the panel's real layout have to change together or the clicks miss.
constexpr float ROWS_TOP = 14 + 22 + 8;
constexpr float ROW = 32;
constexpr float VALUE_X = 148;

// Draws the panel with no note tab around it and clicks it at positions worked out from the
// constants above. The tests then look at the vault's text, the queued actions, the toasts and the
// editor's buffers, often straight after a click.
class PropPanel : public PanelFixture {
protected:
    // The note is on disk before the vault starts, so it is loaded with it, and one frame is drawn
    // so that there is something under the first click.
    void open(std::string_view text) {
        put(NOTE, text);
        start_in_vault();
        draw();
    }
    // The panel alone at the window's top-left corner, as the note tab's column lays it out.
    void draw() override {
        // A copy that outlives the frame: a click handled while the panel draws can replace the
        // document's text, and the panel still reads the text it was given.
        const std::string text = text_of();
        runner.frame([&](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("painel"),
                           {.position = {0, 0}, .size = gui::Vec2{800, 600}}, [&](gui::Ui& ui) {
                               // No vertical gap between items, so the height used is an exact sum
                               // of the constants. A gap here would also shift the rows away from
                               // where the clicks go.
                               ui.style_mut().spacing.item_spacing = {6, 0};
                               const float top = ui.available_rect().min.y;
                               app->ui_properties(ui, NOTE, text, WIDTH, reading);
                               // The panel's height, measured as how far it pushed down the top of
                               // the free space.
                               used = ui.available_rect().min.y - top;
                           });
        });
        // Checked on every frame drawn here, so that rows sharing a key, or the fields of one row,
        // cannot end up with one id and so one focus between them.
        EXPECT_TRUE(context.duplicate_ids().empty()) << "a widget id was used twice";
    }
    // The middle of row `i`'s key cell, of its value cell's start, and of its text field's end.
    static gui::Vec2 key_cell(std::size_t i) { return {74, ROWS_TOP + ROW * float(i) + ROW / 2}; }
    // `x` counts from the value cell's left edge. The default 8 in row 0 gives the point (156,
    // 60).
    static gui::Vec2 value(std::size_t i, float x = 8) {
        return {VALUE_X + x, ROWS_TOP + ROW * float(i) + ROW / 2};
    }
    // x is 148 + 600 - 148 - 20 = 580, well past a short text, so the caret lands after its last
    // character and typing "X" turns "a" into "aX".
    static gui::Vec2 field_end(std::size_t i) { return value(i, WIDTH - VALUE_X - 20); }
    // Inside the 800 by 600 area but right of the panel's 600 points. A click here takes the focus
    // from a field, which is what commits its edit.
    static gui::Vec2 nowhere() { return {780, 590}; }
    // Measured with the context's own text engine at size 14, because the chips' positions follow
    // from their text. In editing mode a chip is this wide plus 33, in reading mode plus 18.
    float chip_text_width(std::string_view item) {
        return gui::text_engine(context)
            .layout_text(item, gui::TextFormat::simple({14, gui::FontFamily::proportional()}), {})
            ->rect()
            .width();
    }
    // The key cell's menu opened, and its first or last line clicked.
    void menu_line(std::size_t row, bool last) {
        click(key_cell(row), gui::PointerButton::Secondary);
        draw();
        // The menu's id comes from the key alone, so this helper reaches a key's first row and not
        // a repeated one, whose id differs.
        const gui::Id menu = gui::Id::make("prop-chave", ui_note::edit_key(NOTE, key_of(row)))
                                 .with("gui.context_menu");
        // A failed ASSERT leaves this helper but not the test that called it, so the checks after
        // the call still run and may fail as well.
        ASSERT_TRUE(gui::is_popup_open(context, menu));
        const gui::Rect r = context.area_rect(menu).value();
        // 10 points in from the top or the bottom edge. In a menu of one line both choices hit
        // that line.
        click({r.center().x, last ? r.max.y - 10 : r.min.y + 10});
    }
    // Counts parsed properties, those with an empty key included. It agrees with the row number
    // only when no comment block comes before the row. The note needs front matter, and `at`
    // throws past the last property.
    std::string key_of(std::size_t row) const {
        const std::string text = text_of();
        return frontmatter::parse(*frontmatter::split(text).front).at(row).key;
    }
    // The text held by the vault, not the file on disk. It is empty when the vault has no such
    // document.
    std::string text_of() const {
        const vault::Doc* doc = app->vault->doc(NOTE);
        return doc ? doc->text : std::string();
    }
    // An empty list stands both for no front matter and for a block without properties.
    std::vector<frontmatter::Prop> props() const {
        const std::string text = text_of();
        const frontmatter::Split split = frontmatter::split(text);
        return split.front ? frontmatter::parse(*split.front) : std::vector<frontmatter::Prop>{};
    }
    // Counts the regular files directly in the vault's directory, so it means something only in
    // tests that put a single note there.
    bool conflict_copy_made() const {
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(vault_dir())) {
            files += entry.is_regular_file() ? 1 : 0;
        }
        return files > 1;
    }

    // Read by draw(), so a change shows from the next frame on.
    bool reading = false;
    float used = 0;
};

// [SECTION] Layout

TEST_F(PropPanel, HeightsOfThePanel) {
    // With 44 for ROWS_TOP, one row in editing mode takes 44 + 32 + 4 + 32 + 66 = 178 points, and
    // in reading mode 44 + 32 + 28 = 104. An empty block still gets the header, 44 + 28 = 72,
    // while a note without a block takes 6.
    const struct {
        const char* what;
        std::string_view text;
        bool reading;
        float used;
    } cases[] = {
        {"no front matter: a gap alone", "corpo\n", false, 6},
        {"no front matter, reading", "corpo\n", true, 6},
        {"one row and the add button", "---\nstatus: a\n---\ncorpo\n", false,
         ROWS_TOP + ROW + 4 + ROW + 66},
        {"reading: no add button, the short gap", "---\nstatus: a\n---\ncorpo\n", true,
         ROWS_TOP + ROW + 28},
        {"an empty key has no row", "---\n# nota\nstatus: a\n---\n", false,
         ROWS_TOP + ROW + 4 + ROW + 66},
        {"an empty block: the header alone", "---\n---\ncorpo\n", true, ROWS_TOP + 28},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes the note and starts the vault again, so nothing carries over from the
        // case before.
        put(NOTE, c.text);
        start_in_vault();
        reading = c.reading;
        draw();
        EXPECT_EQ(used, c.used);
    }
}

// The room kept is 44 + 2000 * 32 + 4 + 32 + 66 = 64146 points, though at most 18 + 1 = 19 fields
// may be drawn in a window 600 high. The room has to stay whole, or scrolling could not reach the
// later rows.
TEST_F(PropPanel, ManyPropertiesDrawOnlyTheRowsInViewAndKeepTheRoomOfAll) {
    std::string text = "---\n";
    for (int i = 0; i < 2000; ++i)
        text += "k" + std::to_string(i) + ": v" + std::to_string(i) + "\n";
    open(text + "---\ncorpo\n");
    draw();
    EXPECT_EQ(used, ROWS_TOP + 2000 * ROW + 4 + ROW + 66);
    // A text field drawn records the value it shows: only those within the window's 600 points.
    EXPECT_LE(app->session->note->editor.prop_edits.size(), std::size_t(600 / ROW) + 1);
    // operator[] adds an empty entry for a key that is absent, so this lookup comes after the
    // count. For a row that was not drawn it would give "" and fail.
    EXPECT_EQ(app->session->note->editor.prop_edits[ui_note::edit_key(NOTE, "k0")], "v0");

    // A row is drawn where it would be among all of them.
    click(field_end(3));
    type("X");
    click(nowhere());
    EXPECT_NE(text_of().find("k3: v3X\n"), std::string::npos);
}

TEST_F(PropPanel, WithoutFrontMatterTheOpenRowShowsUnderTheHeader) {
    open("corpo\n");
    // `new_property` is optional: an empty string is an open row with no name yet, and no value is
    // a closed row. The flag beside it asks for the focus once, and drawing the row clears it.
    app->session->note->editor.new_property = std::string();
    app->session->note->editor.focus_new_property = true;
    draw();
    // More than the header and the 66 points at the bottom, so a row was drawn between them.
    EXPECT_GT(used, ROWS_TOP + 66);
    EXPECT_TRUE(context.has_focus(gui::Id::make(ui_note::new_prop_key(NOTE))));
    EXPECT_FALSE(app->session->note->editor.focus_new_property);
}

// [SECTION] Direct edits

TEST_F(PropPanel, TogglingABooleanRewritesOnlyIt) {
    // The leading comment is a property with an empty key: no row, kept in the text.
    open("---\n# nota\nativo: false\nlista:   [a,  b]   # mantida\nprazo: 'x'\n---\ncorpo\n");
    // Row 0 is "ativo" although the comment is parsed before it, since rows are counted without
    // the empty key.
    click(value(0));
    // The odd spacing in "lista" and the quotes in "prazo" would be lost if their lines were
    // composed again from the parsed values, so comparing the whole text shows that they were not.
    EXPECT_EQ(text_of(),
              "---\n# nota\nativo: true\nlista:   [a,  b]   # mantida\nprazo: 'x'\n---\ncorpo\n");
    EXPECT_TRUE(app->toasts.empty());
}

// With no property left the two "---" lines go as well, rather than staying as an empty block.
TEST_F(PropPanel, RemovingTheLastPropertyLeavesTheBody) {
    open("---\nstatus: a\n---\ncorpo\n");
    menu_line(0, true);
    EXPECT_EQ(text_of(), "corpo\n");
}

TEST_F(PropPanel, SearchingThePropertyQueuesTheLineSearch) {
    open("---\nstatus: a\n---\ncorpo\n");
    menu_line(0, false);
    // The panel queues a request and does not carry it out, so the test can read it from
    // `actions`.
    ASSERT_EQ(app->actions.size(), 1u);
    const auto* search = std::get_if<app::acoes::ShowSearch>(&app->actions[0]);
    ASSERT_TRUE(search);
    EXPECT_EQ(search->query, "line:(status:)");
    EXPECT_EQ(text_of(), "---\nstatus: a\n---\ncorpo\n");
}

TEST_F(PropPanel, ARemoveMarkRemovesItsItem) {
    open("---\nlista: [um, dois]\nstatus: 'x'\n---\n");
    // The right end of the first chip. With texts 20 and 30 points wide it is 148 + 20 + 33 = 201.
    // The second chip starts 8 further on, at 209, and ends at 272, and its mark is aimed at 13
    // points before that, at 259.
    const float first = VALUE_X + chip_text_width("um") + 33;
    const float mark = first + 8 + chip_text_width("dois") + 33 - 13;
    click({mark, value(0).y});
    ASSERT_EQ(props().size(), 2u);
    EXPECT_EQ(std::get<frontmatter::List>(props()[0].value).items, std::vector<std::string>{"um"});
    EXPECT_EQ(props()[1].lines, std::vector<std::string>{"status: 'x'"}) << "kept as it was";
}

// [SECTION] Chips

// An item wider than the value column shows cut with "…" in a chip that ends inside the column,
// its remove mark with it; the item itself is kept whole.
TEST_F(PropPanel, ALongItemsChipEndsInsideTheValueColumn) {
    const std::string longo(
        "um item de lista tão comprido que não cabe de jeito nenhum na coluna dos valores, nem "
        "perto disso");
    open("---\nlista: ['" + longo + "']\n---\n");
    // Stays 0 if nothing in the chip's color was drawn, which is why the test first asks that it
    // be beyond VALUE_X. Without that, a missing chip would pass the check against WIDTH.
    float right = 0;
    const ImU32 fill = gui::to_im(app->palette.accent_faint);
    for (const ImDrawList* list : runner.last_output().draw_lists) {
        for (const ImDrawVert& v : list->VtxBuffer) {
            // The chip's right end is read from the vertices themselves: the largest x among those
            // in the fill color.
            if (v.col == fill) right = std::max(right, v.pos.x);
        }
    }
    EXPECT_GT(right, VALUE_X) << "the chip is drawn";
    EXPECT_LE(right, WIDTH) << "and ends inside the column";
    EXPECT_EQ(std::get<frontmatter::List>(props()[0].value).items, std::vector<std::string>{longo});
}

TEST_F(PropPanel, ChipClicksFollowSearchOrDoNothing) {
    open("---\nlinks: ['[[Projeto|alias]]']\ntags: [x]\naliases: [y]\n---\n");
    // 4 points into the chip is on its left part, far from the remove mark at the other end.
    click(value(0, 4));
    ASSERT_EQ(app->actions.size(), 1u);
    const auto* link = std::get_if<app::acoes::OpenLink>(&app->actions[0]);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->target, "Projeto");
    EXPECT_EQ(link->from, NOTE);
    // Emptied between clicks so that the next count is of that click's actions alone.
    app->actions.clear();

    click(value(1, 4));
    ASSERT_EQ(app->actions.size(), 1u);
    const auto* search = std::get_if<app::acoes::ShowSearch>(&app->actions[0]);
    ASSERT_TRUE(search);
    EXPECT_EQ(search->query, "tag:#x");
    app->actions.clear();

    // An alias that is neither a link nor a tag has nothing to open, and the click must not remove
    // it either.
    click(value(2, 4));
    EXPECT_TRUE(app->actions.empty());
    EXPECT_EQ(props().size(), 3u);
}

TEST_F(PropPanel, TheTagsAddFieldCleansWhatIsTyped) {
    const struct {
        std::string typed;
        std::vector<std::string> items;
    } cases[] = {
        {" #a b ", {"a-b"}},
        {"###", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        put(NOTE, "---\ntags: []\n---\n");
        start_in_vault();
        draw();
        // The list is empty, so no chip comes first and the add field begins at the cell's left
        // edge.
        click(value(0, 4));
        type(c.typed);
        click(nowhere());
        EXPECT_EQ(std::get<frontmatter::List>(props().at(0).value).items, c.items);
        // The buffer is emptied even when the typed text came to nothing, as with "###". Left
        // there, it would be tried again at the next loss of focus.
        EXPECT_TRUE(app->session->note->editor.prop_edits[ui_note::edit_key(NOTE, "tags")].empty());
    }
}

// Each Enter changes the note under a field that stays in use, so the second and third items are
// typed over a newer document than the first. The panel's own writes must not be taken for a
// conflict.
TEST_F(PropPanel, ItemsTypedOneAfterAnotherAreAllAdded) {
    open("---\naliases: []\n---\n");
    click(value(0, 4));
    const gui::Id field = gui::Id::make(ui_note::edit_key(NOTE, "aliases"));
    for (const char* item : {"um", "dois", "tres"}) {
        // The field must have the focus again after the item before it was added, with no click in
        // between.
        ASSERT_TRUE(context.has_focus(field)) << item;
        type(item);
        key(gui::Key::Enter);
        draw();
    }
    EXPECT_EQ(std::get<frontmatter::List>(props().at(0).value).items,
              (std::vector<std::string>{"um", "dois", "tres"}));
    EXPECT_TRUE(app->toasts.empty());
    EXPECT_FALSE(conflict_copy_made());
}

// The text field of a single value and the add field of a list share one edit key, so the buffer
// still holds "velho" when the value turns into a list. If it were kept, leaving the field would
// add "velho" to the list.
TEST_F(PropPanel, AListsAddFieldStartsEmptyAfterTheValueWasAText) {
    open("---\nalias: velho\n---\n");
    ASSERT_FALSE(app->vault->set_text(NOTE, "---\nalias: [novo]\n---\n"));
    draw();
    // Past the chip, which is the text's width plus 33, then the gap of 8, then 4 points into the
    // add field.
    click(value(0, chip_text_width("novo") + 33 + 8 + 4));
    click(nowhere());
    EXPECT_EQ(text_of(), "---\nalias: [novo]\n---\n") << "nothing added";
}

// [SECTION] Text fields

TEST_F(PropPanel, AnUnchangedFieldWritesNothingAChangedOneOnce) {
    // The two spaces and the quotes would turn into "status: a" if the line were composed anew, so
    // they show whether focus alone causes a write.
    open("---\nstatus:  'a'\n---\n");
    click(field_end(0));
    click(nowhere());
    EXPECT_EQ(text_of(), "---\nstatus:  'a'\n---\n") << "not written anew";

    click(field_end(0));
    type("X");
    EXPECT_EQ(text_of(), "---\nstatus:  'a'\n---\n") << "only when the focus goes";
    // Taken before the focus goes, so the write counts as one step, and the further frame below
    // must add none.
    const std::uint64_t version = app->vault->version();
    click(nowhere());
    EXPECT_EQ(text_of(), "---\nstatus: aX\n---\n");
    EXPECT_EQ(app->vault->version(), version + 1);
    draw();
    EXPECT_EQ(app->vault->version(), version + 1);
}

// An idle field must take up a value changed elsewhere. `prop_edits` holds the field's text and
// `prop_shown` the value it was last filled from, so both have to move, or the old text would look
// like an edit.
TEST_F(PropPanel, AnIdleFieldFollowsTheValue) {
    open("---\nstatus: a\n---\n");
    ASSERT_FALSE(app->vault->set_text(NOTE, "---\nstatus: b\n---\n"));
    draw();
    EXPECT_EQ(app->session->note->editor.prop_edits[ui_note::edit_key(NOTE, "status")], "b");
    EXPECT_EQ(app->session->note->editor.prop_shown[ui_note::edit_key(NOTE, "status")], "b");
}

// One click does two things: it takes the focus from the text field, whose edit is queued, and
// toggles the box, which is written at once. Neither write may be built on a text that lacks the
// other.
TEST_F(PropPanel, AValueTypedThenACheckboxClickedBothLand) {
    open("---\nstatus: a\nfeito: false\n---\n");
    click(field_end(0));
    type("X");
    click(value(1));
    EXPECT_EQ(text_of(), "---\nstatus: aX\nfeito: true\n---\n");
    EXPECT_TRUE(app->toasts.empty());
    EXPECT_FALSE(conflict_copy_made());
}

// Clicking field B gives it the focus while A's edit is still to be applied, so B starts from a
// document that changes a moment later. That change is the panel's own and not a conflict.
TEST_F(PropPanel, FromFieldAIntoFieldBBothLand) {
    open("---\na: 1\nb: 2\n---\n");
    click(field_end(0));
    type("0");
    click(field_end(1));
    type("0");
    click(nowhere());
    EXPECT_EQ(text_of(), "---\na: 10\nb: 20\n---\n");
    EXPECT_TRUE(app->toasts.empty());
    EXPECT_FALSE(conflict_copy_made());
}

TEST_F(PropPanel, ANoteReloadedFromDiskMeanwhileKeepsItAndCopiesTheEdit) {
    open("---\nstatus: a\n---\n");
    click(field_end(0));
    type("X");
    put(NOTE, "---\nstatus: de fora\n---\nmudado fora\n");
    // Puts the file's time clearly ahead, so that the rescan sees a change even where two writes
    // in quick succession would get the same time.
    std::filesystem::last_write_time(
        vault_dir() / NOTE,
        std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
    ASSERT_TRUE(app->vault->rescan());
    ASSERT_EQ(text_of(), "---\nstatus: de fora\n---\nmudado fora\n");
    click(nowhere());
    EXPECT_EQ(text_of(), "---\nstatus: de fora\n---\nmudado fora\n") << "the disk's kept";
    ASSERT_EQ(app->toasts.size(), 1u);
    const app::Toast& toast = app->toasts[0];
    EXPECT_TRUE(
        toast.texto.starts_with("Conflito em Nota.md: o arquivo mudou no disco desde que "
                                "você começou a editar. O arquivo do disco foi mantido; "
                                "seu texto foi salvo em \""))
        << toast.texto;
    // The toast lasts 8 more units of the app's clock, counted from the frame that raised it.
    EXPECT_EQ(toast.expira, app->clock + 8);
    EXPECT_TRUE(conflict_copy_made());
}

// [SECTION] Reading mode

TEST_F(PropPanel, ReadingModeIsInert) {
    open("---\nfeito: false\ntags: [x]\nstatus: a\n---\n");
    // Switched after the first frame, so one more is drawn to have the reading layout in place
    // before the clicks.
    reading = true;
    draw();
    const std::string before = text_of();
    click(value(0));
    EXPECT_EQ(text_of(), before) << "the checkbox does not toggle";

    // The chip is narrower without its mark: a click at its right end searches.
    click(value(1, chip_text_width("x") + 18 - 3));
    EXPECT_EQ(text_of(), before);
    ASSERT_EQ(app->actions.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<app::acoes::ShowSearch>(app->actions[0]));
    app->actions.clear();

    click(field_end(2));
    type("X");
    click(nowhere());
    EXPECT_EQ(text_of(), before) << "the field is not editable";

    menu_line(2, true);  // the menu's one line
    EXPECT_EQ(text_of(), before) << "no \"Remover propriedade\"";
    ASSERT_EQ(app->actions.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<app::acoes::ShowSearch>(app->actions[0]));
}

// [SECTION] A repeated key

TEST_F(PropPanel, ARepeatedKeysRowIsReadOnlyAndTheFirstIsEdited) {
    // Both rows show the key "status", but an edit names its property by key and reaches the first
    // one. Typing into row 1 must therefore do nothing rather than change row 0.
    open("---\nstatus: a\nstatus: b\n---\n");
    click(field_end(1));
    type("Y");
    click(nowhere());
    EXPECT_EQ(text_of(), "---\nstatus: a\nstatus: b\n---\n");

    click(field_end(0));
    type("X");
    click(nowhere());
    EXPECT_EQ(text_of(), "---\nstatus: aX\nstatus: b\n---\n");
}

// [SECTION] The new-property row

class NewPropertyRow : public PropPanel {
protected:
    // Opens the row on a freshly loaded note, types the name and presses Enter. Two frames are
    // drawn first so that the name field has the focus it asked for before the text arrives.
    void name(std::string_view text, std::string_view typed) {
        put(NOTE, text);
        start_in_vault();
        app->session->note->editor.new_property = std::string();
        app->session->note->editor.focus_new_property = true;
        draw();
        draw();
        type(std::string(typed));
        key(gui::Key::Enter);
    }
};

TEST_F(NewPropertyRow, ANameAddsItsProperty) {
    const struct {
        std::string typed, key;
        frontmatter::Value value;
    } cases[] = {
        {"tags", "tags", frontmatter::List{}},
        {"aliases", "aliases", frontmatter::List{}},
        {"cssclasses", "cssclasses", frontmatter::List{}},
        {"status", "status", frontmatter::Text{}},
        {"  prazo  ", "prazo", frontmatter::Text{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        name("---\nx: 1\n---\ncorpo\n", c.typed);
        ASSERT_EQ(props().size(), 2u);
        EXPECT_EQ(props()[1].key, c.key);
        EXPECT_EQ(props()[1].value, c.value);
        EXPECT_TRUE(text_of().ends_with("---\ncorpo\n"));
        EXPECT_FALSE(app->session->note->editor.new_property) << "the row closes";
    }
    name("corpo\n", "status");
    EXPECT_EQ(props().size(), 1u) << "also on a note without front matter";
}

// Refused are a colon anywhere, the signs listed here at the start, the key "x" that the note
// already has, and blanks alone. The row closes in each case, so a refused name is not left
// waiting.
TEST_F(NewPropertyRow, AnUnfitNameAddsNothingAndClosesSilently) {
    for (const char* typed : {"a:b", "#x", "-x", "[x", "{x", "\"x", "x", "   "}) {
        SCOPED_TRACE(typed);
        name("---\nx: 1\n---\n", typed);
        EXPECT_EQ(text_of(), "---\nx: 1\n---\n");
        EXPECT_FALSE(app->session->note->editor.new_property);
        EXPECT_TRUE(app->toasts.empty());
    }
}

TEST_F(NewPropertyRow, AClickElsewhereKeepsTheNameAndEscapeCloses) {
    open("---\nx: 1\n---\n");
    app->session->note->editor.new_property = std::string();
    app->session->note->editor.focus_new_property = true;
    draw();
    type("pra");
    click(nowhere());
    EXPECT_EQ(app->session->note->editor.new_property, "pra");
    // The click took the focus away but left the row open, so the name field is given it back
    // before Escape is pressed.
    app->session->note->editor.focus_new_property = true;
    draw();
    key(gui::Key::Escape);
    EXPECT_FALSE(app->session->note->editor.new_property);
    EXPECT_EQ(text_of(), "---\nx: 1\n---\n");
}

// The vault's keys are "autor", "prazo" and "x". The note already has "x", and the rest come in
// alphabetical order, which puts "autor" first.
TEST_F(NewPropertyRow, ASuggestionClickedIsAdded) {
    put("Outra.md", "---\nprazo: 1\nx: 2\nautor: 3\n---\n");
    put(NOTE, "---\nx: 1\n---\n");
    start_in_vault();
    app->session->note->editor.new_property = std::string();
    app->session->note->editor.focus_new_property = true;
    draw();
    // Tab leaves the name field for the first suggestion ("autor"), which Enter presses.
    key(gui::Key::Tab);
    EXPECT_TRUE(app->session->note->editor.new_property) << "Tab does not close the row";
    key(gui::Key::Enter);
    ASSERT_EQ(props().size(), 2u);
    EXPECT_EQ(props()[1].key, "autor");
    EXPECT_FALSE(app->session->note->editor.new_property);
}

// [SECTION] The command, through the note tab

// A focused field scrolled out of view is still drawn, so its edit is queued when the focus goes.
TEST_F(PropPanel, AFieldScrolledAwayStillQueuesItsEdit) {
    std::string text = "---\n";
    for (int i = 0; i < 300; ++i)
        text += "k" + std::to_string(i) + ": v" + std::to_string(i) + "\n";
    put(NOTE, text + "---\ncorpo\n");
    start_in_vault();
    app->tabs = {app::Tab{.view = app::FileView{std::string(NOTE)}, .id = 5}};
    app->active = 0;
    // A frame of the whole note tab, scrolling included, in place of draw(), which shows the panel
    // alone.
    const auto note_frame = [&] {
        runner.frame([&](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("tab"),
                           {.position = {0, 0}, .size = gui::Vec2{800, 600}}, [&](gui::Ui& ui) {
                               app->ui_note(ui, {{0, 0}, {800, 600}}, NOTE);
                           });
        });
    };
    note_frame();
    const gui::Id field = gui::Id::make(ui_note::edit_key(NOTE, "k0"));
    // Two frames pass before the focus is relied on, since the field has to be drawn to take it.
    context.request_focus(field);
    note_frame();
    note_frame();
    ASSERT_TRUE(context.has_focus(field));
    shell.push(gui::event::Text{"X"});
    note_frame();
    // The pointer is put over the tab so that the scroll events go to it. Ten steps of 2000 exceed
    // the 300 rows' 9600 points, so the view ends at the bottom.
    shell.push(gui::event::PointerMoved{{400, 300}});
    for (int i = 0; i < 10; ++i) {
        shell.push(gui::event::Scroll{{0, -2000}});
        note_frame();
    }
    // Only a drawn field gets an entry, so finding "k290" proves that the first rows are far out
    // of view by now.
    ASSERT_TRUE(app->session->note->editor.prop_edits.contains(ui_note::edit_key(NOTE, "k290")))
        << "scrolled to the last rows";
    EXPECT_EQ(app->vault->doc(NOTE)->text.find("k0: v0X"), std::string::npos)
        << "not before the focus goes";
    ASSERT_TRUE(context.has_focus(field));
    // Pushed by hand so that note_frame handles them. Enter gives up the focus, which queues the
    // edit of a row that is no longer visible.
    shell.push(gui::event::Key{gui::Key::Enter, true, false, {}});
    shell.push(gui::event::Key{gui::Key::Enter, false, false, {}});
    note_frame();
    note_frame();
    EXPECT_FALSE(context.has_focus(field));
    EXPECT_NE(app->vault->doc(NOTE)->text.find("k0: v0X\n"), std::string::npos);
}

TEST_F(PropPanel, TheCommandOpensTheRowOnANoteWithoutFrontMatter) {
    put(NOTE, "corpo\n");
    start_in_vault();
    app->tabs = {app::Tab{.view = app::FileView{std::string(NOTE)}, .id = 5}};
    // Starts in reading mode, which has no new-property row, so the command has to switch the tab
    // to editing before it can open one.
    app->tabs.edit(0).reading = true;
    app->active = 0;
    runner.frame([&](gui::Context& ctx) { app->run_cmd(ctx, app::Cmd::AddProperty); });
    EXPECT_FALSE(app->tabs[0].reading);
    // The command only leaves the request. The row is drawn and focused by the tab's next frames.
    for (int i = 0; i < 2; ++i) {
        runner.frame([&](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("tab"),
                           {.position = {0, 0}, .size = gui::Vec2{800, 600}}, [&](gui::Ui& ui) {
                               app->ui_note(ui, {{0, 0}, {800, 600}}, NOTE);
                           });
        });
    }
    EXPECT_TRUE(context.has_focus(gui::Id::make(ui_note::new_prop_key(NOTE))));
}

}  // namespace
