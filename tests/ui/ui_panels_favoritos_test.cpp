// The favourites list drawn in a rectangle of its own over a real vault folder, in a scroll area
// as the panel hosts it: its rows, clicks, drag and drop, the group-name field and the menus,
// each checked by the operations it queues (applied to a copy to see where they lead), the
// state it leaves and, for what only shows, the colours it paints.
#include <gtest/gtest.h>

#include <imgui.h>

#include <string>
#include <vector>

#include "app_favourites_panel.h"
#include "app_tree_panel.h"
#include "gui/core/layout.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/text_edit_state.h"
#include "panel_fixture.h"
#include "ui_panels.h"

namespace {

using favoritos::Favoritos;
using favoritos::Grupo;
using favoritos::Op;
using ui_panels::LinhaFavorito;

// 516 pixels high, which is 19.8 rows: the longest list below has to scroll, the others fit whole.
constexpr gui::Rect AREA{{0, 44}, {300, 560}};
constexpr float ROW = 26;

// Tests set the favourites straight into the app, draw, send input and then read the queue. The
// queue is not carried out here, so the list on show stays as it was until show() replaces it, and
// queued actions pile up until forget_queue().
class Favourites : public PanelFixture {
protected:
    // A window on a vault of `files` (folders end in "/"), showing the favourites `favs`.
    void open(const std::vector<std::string>& files, Favoritos favs) {
        // The files go to disk before the vault is opened, so that the favourites are found when
        // the first frame looks for them.
        put_all(files);
        start_in_vault();
        show(std::move(favs));
    }
    // Known only after a first draw(), which takes it from the scroll area; a test that sets the
    // scroll offset has to draw before that.
    gui::Id scroll_id;
    void show(Favoritos favs) {
        // The list and its version change together: a new list under the old version number would
        // not be announced as a change.
        app->favoritos.mostrados = std::move(favs);
        ++app->favoritos.versao;
    }
    // One frame of the panel as its host lays it out, with the preview drawn after the list so
    // that it lies over it.
    void draw() override {
        runner.frame([this](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("painel"),
                           {.position = {0, 0}, .size = gui::Vec2{300, 600}}, [&](gui::Ui& ui) {
                               gui::Ui lista = ui.child_at(AREA, gui::Layout::top_down());
                               // Without this the rows would not sit at exact multiples of 26, and
                               // every point computed by row() would drift further with each row.
                               lista.style_mut().spacing.item_spacing.y = 0;
                               scroll_id =
                                   gui::ScrollArea{.id_salt = gui::Id::make("fav-scroll"),
                                                   .shrink_width = false,
                                                   .shrink_height = false}
                                       .show(lista, [&](gui::Ui& d) { app->ui_bookmarks(d, AREA); })
                                       .id;
                           });
            app->ui_previa_favorito(ctx);
        });
    }
    // The middle of the `i`-th row, or a point `dy` below its top.
    static gui::Vec2 row(std::size_t i, float dy = ROW / 2, float x = 150) {
        // Row 4 with dy 5 is y = 44 + 104 + 5 = 153. For drops, a dy under 13 is the upper half of
        // the row and one over 13 the lower half.
        return {x, AREA.min.y + ROW * static_cast<float>(i) + dy};
    }
    // Gives a fresh vector on each call, in queue order and with other kinds of action left out. A
    // pointer or reference into the result dies with it, so tests that keep one store the vector
    // first.
    std::vector<Op> ops() const {
        std::vector<Op> found;
        for (const auto& f : queued<app::acoes::Favourites>()) found.push_back(f.op);
        return found;
    }
    // The favourites once the queued operations apply, with the refusals they met.
    std::pair<Favoritos, std::vector<std::string>> applied() const {
        // Works on a copy, so the app's own list is untouched and the call can be repeated. A
        // refused operation leaves its message and the next ones are still tried.
        Favoritos favs = app->favoritos.mostrados;
        std::vector<std::string> refusals;
        for (const Op& op : ops()) {
            if (auto done = op.aplicar(favs); !done) refusals.push_back(done.error());
        }
        return {favs, refusals};
    }
    // Empties the whole queue, not just the favourites' operations, so that the next check sees
    // only what its own input caused.
    void forget_queue() { app->actions.clear(); }

    // Whether the last frame painted something of `colour` (alpha aside) inside `where`.
    bool painted(gui::Rect where, gui::Color colour) const {
        // Looks at vertices, not pixels: a shape counts when one of its corners lies inside
        // `where`. A large rectangle that covers `where` with all its corners outside is not
        // found.
        for (const ImDrawList* list : runner.last_output().draw_lists) {
            for (const ImDrawVert& v : list->VtxBuffer) {
                const gui::Vec2 p{v.pos.x, v.pos.y};
                // Smoothed edges end in fully transparent vertices that still carry the shape's
                // colour; counting them would find colour where nothing shows.
                if (((v.col >> IM_COL32_A_SHIFT) & 0xFF) == 0 || !where.contains(p)) continue;
                if (((v.col >> IM_COL32_R_SHIFT) & 0xFF) == colour.r &&
                    ((v.col >> IM_COL32_G_SHIFT) & 0xFF) == colour.g &&
                    ((v.col >> IM_COL32_B_SHIFT) & 0xFF) == colour.b) {
                    return true;
                }
            }
        }
        return false;
    }
    // The horizontal extent of what the last frame painted of `colour` inside `where`.
    std::pair<float, float> extent(gui::Rect where, gui::Color colour) const {
        // Starts inside out so that the first match sets both ends. When nothing matches, the
        // result stays at 1e9 and -1e9: a check that an end is near some x then fails, but one
        // that the right end is below a limit holds.
        float lo = 1e9f, hi = -1e9f;
        for (const ImDrawList* list : runner.last_output().draw_lists) {
            for (const ImDrawVert& v : list->VtxBuffer) {
                const gui::Vec2 p{v.pos.x, v.pos.y};
                if (((v.col >> IM_COL32_A_SHIFT) & 0xFF) == 0 || !where.contains(p)) continue;
                if (((v.col >> IM_COL32_R_SHIFT) & 0xFF) == colour.r &&
                    ((v.col >> IM_COL32_G_SHIFT) & 0xFF) == colour.g &&
                    ((v.col >> IM_COL32_B_SHIFT) & 0xFF) == colour.b) {
                    lo = std::min(lo, p.x);
                    hi = std::max(hi, p.x);
                }
            }
        }
        return {lo, hi};
    }
    // The header of G, row 2, spans y 96 to 122.
    static gui::Rect row_rect(std::size_t i) {
        return {{AREA.min.x, AREA.min.y + ROW * static_cast<float>(i)},
                {AREA.max.x, AREA.min.y + ROW * static_cast<float>(i + 1)}};
    }
    // The middle of line `i` of the open pop-up `area` whose lines are `h` high.
    static gui::Vec2 menu_line(gui::Rect area, float h, std::size_t i, float separators = 0) {
        return {area.center().x,
                area.min.y + 6 + (h + 4) * static_cast<float>(i) + separators * (6 + 4) + h / 2};
    }
    // The open menu: its rectangle, and its lines' height for `lines` lines and one separator.
    std::pair<gui::Rect, float> open_menu(std::size_t lines, bool separator) {
        // Works back from the menu's height to its lines' height, so the tests need not know the
        // font. The caller must give the right number of lines: a menu 130 high with four lines
        // and a separator gives (130 - 12 - 16 - 6) / 4 = 24.
        std::optional<gui::Rect> area;
        for (const gui::Id id : menu_ids) {
            if (gui::is_popup_open(context, id)) area = context.area_rect(id);
        }
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // and an empty rectangle returned.
        EXPECT_TRUE(area) << "a menu is open";
        if (!area) return {};
        const float gaps = static_cast<float>(lines - 1 + (separator ? 1 : 0)) * 4;
        const float h =
            (area->height() - 12 - gaps - (separator ? 6 : 0)) / static_cast<float>(lines);
        return {*area, h};
    }
    std::vector<gui::Id> menu_ids;
    // Opens the context menu of row `i` (a favourite's when `item`, else a group's).
    std::pair<gui::Rect, float> right_click(std::size_t i, const std::string& key, bool item) {
        draw();  // what the last click closed no longer lies over the row
        // The click opens the menu and the draw after it lays the menu out, which is what gives it
        // a rectangle to measure.
        click(row(i), gui::PointerButton::Secondary);
        draw();
        // `key` is the favourite's path or the group's name and has to belong to row `i`;
        // otherwise the menu opens but is looked up under another id.
        menu_ids = {gui::Id::make(item ? "fav-item" : "fav-grupo", key).with("gui.context_menu")};
        // Both menus have four lines, with the separator above the last one, the removal.
        return open_menu(4, true);
    }
};

// Gives each case a place: loose items, a group long enough to reorder, a second one to move to,
// and an empty one. The row constants below follow this layout and must change with it.
Favoritos sample() {
    return Favoritos{
        .soltos = {"a.md", "b.md"},
        .grupos = {Grupo{"G", {"g1.md", "g2.md", "g3.md"}, false}, Grupo{"H", {"h1.md"}, false},
                   Grupo{"Vazio", {}, false}},
    };
}
// Every path in sample() is here, so none of its rows is drawn as missing.
const std::vector<std::string> SAMPLE_FILES = {"a.md",  "b.md",  "g1.md", "g2.md",
                                               "g3.md", "h1.md", "pasta/"};
// Rows of `sample()`: a b | G g1 g2 g3 | H h1 | Vazio "Grupo vazio".
constexpr std::size_t A = 0, B = 1, G = 2, G1 = 3, G2 = 4, G3 = 5, H = 6, H1 = 7, VAZIO = 8,
                      GRUPO_VAZIO = 9;

// ---------------------------------------------------------------------------------------------
// Rows

TEST(FavouriteRows, LooseFirstThenEachGroupWithItsItemsUnlessCollapsed) {
    using L = LinhaFavorito;
    // Takes the place of a group index for items that are in no group.
    constexpr std::size_t S = L::SOLTOS;
    // One group for each combination of empty or not and collapsed or not.
    const Favoritos favs{
        .soltos = {"a", "b"},
        .grupos = {Grupo{"G", {"x", "y"}, false}, Grupo{"R", {"z"}, true}, Grupo{"E", {}, false},
                   Grupo{"ER", {}, true}},
    };
    // The collapsed R gives its header alone. The empty E gives a header and the line that says it
    // is empty, while ER, empty and collapsed, gives no such line.
    const std::vector<L> expected = {
        {L::Item, S, 0},  {L::Item, S, 1},  {L::Grupo, 0, 0}, {L::Item, 0, 0},  {L::Item, 0, 1},
        {L::Grupo, 1, 0}, {L::Grupo, 2, 0}, {L::Vazio, 2, 0}, {L::Grupo, 3, 0},
    };
    EXPECT_EQ(ui_panels::linhas_dos_favoritos(favs, false), expected);
    std::vector<L> with_field = expected;
    // The field for a new group comes after everything else, and is there even when there are no
    // favourites at all.
    with_field.push_back({L::Campo});
    EXPECT_EQ(ui_panels::linhas_dos_favoritos(favs, true), with_field);
    EXPECT_EQ(ui_panels::linhas_dos_favoritos({}, true), std::vector<L>{{L::Campo}});
}

TEST_F(Favourites, NothingToShowLeavesOnlyTheParagraph) {
    open({}, {});
    draw();
    EXPECT_TRUE(painted({{0, AREA.min.y}, {300, AREA.min.y + 60}}, app->palette.text_muted))
        << "the paragraph, in colour 8";
    // Points where rows would be if there were any; neither may queue an action or raise a toast.
    click(row(0));
    click(row(3));
    EXPECT_TRUE(app->actions.empty());
    EXPECT_TRUE(app->toasts.empty());
}

TEST_F(Favourites, AnEmptyGroupSaysSoAndAHeaderShowsItsCount) {
    open(SAMPLE_FILES, sample());
    draw();
    // The end is checked as well as the start, so that this is a short line of text and not
    // something drawn across the row.
    const auto [from, to] = extent(row_rect(GRUPO_VAZIO), app->palette.text_faint);
    EXPECT_NEAR(from, 33, 1.5f) << "\"Grupo vazio\" starts at x + 33";
    EXPECT_LT(to, 150);
    // The chevron and the count share the faint colour, so each is measured in its own part of the
    // row: the count right of 150, the chevron left of 60.
    const gui::Rect right_half{{150, row_rect(G).min.y}, row_rect(G).max};
    const auto [count_from, count_to] = extent(right_half, app->palette.text_faint);
    EXPECT_NEAR(count_to, 300 - 17, 1.5f) << "the count \"3\" ends at R - 17";
    EXPECT_GT(count_from, 270) << "one digit";
    const gui::Rect left{row_rect(G).min, {60, row_rect(G).max.y}};
    const auto [chevron_from, chevron_to] = extent(left, app->palette.text_faint);
    EXPECT_NEAR((chevron_from + chevron_to) / 2, 19, 1.5f) << "the chevron centred on x + 19";
}

TEST_F(Favourites, ClicksOpenFilesRevealFoldersAndExplainMissingOnes) {
    // The folder is nested so that revealing it has a parent to open, and the last favourite has
    // no file behind it.
    open({"a.md", "pasta/sub/"}, Favoritos{.soltos = {"a.md", "pasta/sub", "sumido.md"}});
    app->left_view = app::LeftPanel::Favourites;
    draw();
    click(row(0));
    ASSERT_EQ(app->actions.size(), 1u);
    const auto* open = std::get_if<app::acoes::Open>(&app->actions[0]);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->path, "a.md");
    EXPECT_FALSE(open->new_tab);
    forget_queue();

    // Revealing a folder changes the session's state at once and queues nothing. The parent is
    // expanded too, since the selected folder would otherwise stay hidden inside it.
    click(row(1));
    EXPECT_EQ(app->left_view, app::LeftPanel::Files) << "the file tree";
    EXPECT_TRUE(app->session->tree->expanded.contains("pasta/sub"));
    EXPECT_TRUE(app->session->tree->expanded.contains("pasta"));
    EXPECT_EQ(app->session->tree->tree_selection, "pasta/sub");
    EXPECT_TRUE(app->session->tree->tree_scroll_request);
    EXPECT_TRUE(app->actions.empty());

    // The click before this one left the file tree in front, so the panel is put back before
    // checking that a missing favourite does not switch it.
    app->left_view = app::LeftPanel::Favourites;
    click(row(2));
    ASSERT_EQ(toasts(), std::vector<std::string>{"Este favorito não existe mais no cofre. Use o "
                                                 "menu para tirá-lo da lista."});
    // Four seconds from the click; the comparison is this exact because the clock has not moved
    // since.
    EXPECT_DOUBLE_EQ(app->toasts[0].expira, app->clock + 4);
    EXPECT_EQ(app->left_view, app::LeftPanel::Favourites);
    EXPECT_TRUE(app->actions.empty());
}

TEST_F(Favourites, AMissingPathIsFaintAndSaysSo) {
    open({"a.md"}, Favoritos{.soltos = {"a.md", "sumido.md"}});
    draw();
    EXPECT_TRUE(painted(row_rect(0), app->palette.text));
    // An existing favourite has nothing faint in its row, so the faint text in the next row can
    // only come from the missing one.
    EXPECT_FALSE(painted(row_rect(0), app->palette.text_faint));
    EXPECT_FALSE(painted(row_rect(1), app->palette.text));
    const auto [from, to] = extent(row_rect(1), app->palette.text_faint);
    EXPECT_NEAR(to, 300 - 17, 1.5f) << "\"não encontrado\" ends at R - 17";
}

TEST_F(Favourites, AColouredFolderShowsItsColourMadeLegibleOnThePanel) {
    open({"escura/", "clara/", "sem/"}, Favoritos{.soltos = {"escura", "clara", "sem"}});
    const folder_colors::Cor dark_blue{20, 30, 90}, bright{230, 180, 40};
    app->cores.mostradas.mapa = {{"escura", dark_blue}, {"clara", bright}};
    draw();
    const gui::Color bg = app->palette.bg_side;
    // The expected colour comes from the same function the folder colours are adjusted with, at a
    // contrast of 3 against the panel's background.
    const folder_colors::Cor legible = folder_colors::legivel(dark_blue, {bg.r, bg.g, bg.b}, 3.0f);
    // Guards the test itself: if the palette changed so that this blue was already legible, the
    // check below would show nothing about the adjustment.
    ASSERT_NE(legible, dark_blue) << "too dark on the dark panel as it stands";
    // 9 pixels above and below the row's middle and x 10 to 40, which takes in the icon and stops
    // before the name at 41.
    const gui::Rect icon0{{10, row(0).y - 9}, {40, row(0).y + 9}};
    EXPECT_TRUE(painted(icon0, gui::Color::rgb(legible.r, legible.g, legible.b)));
    const gui::Rect icon1 = icon0.translate({0, ROW});
    EXPECT_TRUE(painted(icon1, gui::Color::rgb(bright.r, bright.g, bright.b)))
        << "legible already: unchanged";
    EXPECT_TRUE(painted(icon1.translate({0, ROW}), app->palette.text_muted)) << "no colour";
}

TEST_F(Favourites, ALongNameStopsShortOfTheRowsEnd) {
    const std::string long_name(200, 'n');
    open({long_name + ".md"}, Favoritos{.soltos = {long_name + ".md", "sumido " + long_name}});
    draw();
    const auto [from, to] = extent(row_rect(0), app->palette.text);
    EXPECT_NEAR(from, 41, 1.5f) << "the name starts at x + 41";
    // The name may reach 285. The next check wants it past 265, so that text cut far too early
    // fails as well.
    EXPECT_LE(to, 300 - 9 - 6 + 0.5f);
    EXPECT_GT(to, 300 - 9 - 6 - 20) << "cut, not left short";
    const auto [m_from, m_to] = extent(
        {{0, row_rect(1).min.y}, {300 - 92 - 9 - 1, row_rect(1).max.y}}, app->palette.text_faint);
    EXPECT_LE(m_to, 300 - 9 - 92 + 0.5f) << "a missing one leaves room for \"não encontrado\"";
}

TEST_F(Favourites, ScrolledDownTheRowsInViewAreTheOnesAtTheirPlace) {
    std::vector<std::string> files;
    Favoritos favs;
    for (int i = 0; i < 60; ++i) {
        files.push_back(fmt::format("n{:02}.md", i));
        favs.soltos.push_back(files.back());
    }
    favs.grupos = {Grupo{"G", {"g.md"}}};
    files.push_back("g.md");
    // 60 loose notes, a header and its item make 62 rows, 1612 pixels. The list can scroll by up
    // to 1096, so the offset of 1053 used below is not cut short.
    open(files, favs);
    draw();
    // Half a row past row 40: row 40 shows cut at the top, row 41 whole under it.
    const float offset = ROW * 40 + ROW / 2;
    gui::set_scroll_offset(context, scroll_id, {0, offset});
    draw();
    // Clears the queue before the click and gives the path it opened, or an empty string when the
    // click opened no file. A group's header ends up there too, as what it queues is a fold and
    // not an Open.
    const auto opened_at = [&](float y) -> std::string {
        forget_queue();
        draw();
        click({150, y});
        if (app->actions.empty()) return "";
        const auto* o = std::get_if<app::acoes::Open>(&app->actions[0]);
        return o ? o->path : "";
    };
    const float top = AREA.min.y;
    // What lies under a point is the row at that place in the whole list.
    for (const float y :
         {top + 2, top + ROW, top + 5 * ROW + 3, top + 19 * ROW, top + 19.7f * ROW}) {
        // The point's distance from the top plus the offset, in rows: 2 pixels down is 1055 / 26,
        // row 40, and 19.7 rows down is 1565.2 / 26, row 60, the group's header.
        const auto i = static_cast<std::size_t>((y - top + offset) / ROW);
        const std::string expected = i < 60 ? fmt::format("n{:02}.md", i) : (i == 61 ? "g.md" : "");
        EXPECT_EQ(opened_at(y), expected) << y;
    }
}

// ---------------------------------------------------------------------------------------------
// Drag and drop

struct DropCase {
    const char* what;
    std::size_t from;
    std::size_t to;
    float dy;  // where in the target row the pointer lets go
    // What the list becomes once the queued operations have been applied.
    Favoritos expected;
    // Kept apart from `expected` because an unchanged list has two causes: a drop that queues a
    // move to where the item already is, and a drop that queues nothing.
    bool queues = true;
};

TEST_F(Favourites, DropsMoveFavouritesAndGroupsWhereThePointerSays) {
    const Favoritos s = sample();
    // The rows are 26 high, so a dy of 5 is the upper half, 20 the lower half and 13 the middle.
    // The half decides between before and after; for a favourite dropped on a header it does not
    // matter, as it goes to the group's end.
    const DropCase cases[] = {
        {"a on the upper half of g2: into G before g2",
         A,
         G2,
         5,
         {{"b.md"}, {{"G", {"g1.md", "a.md", "g2.md", "g3.md"}}, {"H", {"h1.md"}}, {"Vazio"}}}},
        {"a on the lower half of G's last: to G's end",
         A,
         G3,
         20,
         {{"b.md"}, {{"G", {"g1.md", "g2.md", "g3.md", "a.md"}}, {"H", {"h1.md"}}, {"Vazio"}}}},
        {"g2 on the lower half of g1, just above it: nothing", G2, G1, 20, s},
        {"h1 on the lower half of g1: between g1 and g2",
         H1,
         G1,
         20,
         {{"a.md", "b.md"}, {{"G", {"g1.md", "h1.md", "g2.md", "g3.md"}}, {"H"}, {"Vazio"}}}},
        {"b on the upper half of a: first of the loose", B, A, 5, {{"b.md", "a.md"}, s.grupos}},
        {"g1 on its own header: to its group's end",
         G1,
         G,
         13,
         {s.soltos, {{"G", {"g2.md", "g3.md", "g1.md"}}, {"H", {"h1.md"}}, {"Vazio"}}}},
        {"a on an empty group's header",
         A,
         VAZIO,
         13,
         {{"b.md"}, {{"G", {"g1.md", "g2.md", "g3.md"}}, {"H", {"h1.md"}}, {"Vazio", {"a.md"}}}}},
        {"group G on the lower half of the last group: to the end",
         G,
         VAZIO,
         20,
         {s.soltos, {{"H", {"h1.md"}}, {"Vazio"}, {"G", {"g1.md", "g2.md", "g3.md"}}}}},
        {"group H on the upper half of G: before it",
         H,
         G,
         5,
         {s.soltos, {{"H", {"h1.md"}}, {"G", {"g1.md", "g2.md", "g3.md"}}, {"Vazio"}}}},
        {"group H on the lower half of G, just above it: nothing", H, G, 20, s},
        {"a group on a favourite row: nothing", H, G2, 5, s, false},
        {"a group on itself: nothing", G, G, 20, s, false},
        {"a favourite on itself: nothing", G2, G2, 5, s, false},
    };
    open(SAMPLE_FILES, s);
    for (const DropCase& c : cases) {
        // Each case starts from the same list and an empty queue; operations left from the case
        // before would be applied along with the new ones.
        show(s);
        forget_queue();
        draw();
        drag_to(row(c.from), row(c.to, c.dy));
        drop(row(c.to, c.dy));
        const auto [favs, refusals] = applied();
        // Checked apart from the resulting list: g2 dropped just under g1 queues an operation that
        // changes nothing, while g2 dropped on itself must queue none.
        EXPECT_EQ(!ops().empty(), c.queues) << c.what;
        EXPECT_TRUE(refusals.empty()) << c.what << ": " << (refusals.empty() ? "" : refusals[0]);
        EXPECT_EQ(favs, c.expected) << c.what;
        EXPECT_TRUE(app->toasts.empty()) << c.what;
    }
}

TEST_F(Favourites, WhatADragShowsOverRowsAndHeaders) {
    open(SAMPLE_FILES, sample());
    const gui::Color accent = app->palette.accent;
    draw();
    drag_to(row(A), row(G2, 5));
    // The line is drawn at the boundary between two rows, so the search goes 2 pixels beyond the
    // row.
    EXPECT_TRUE(painted(row_rect(G2).expand(2), accent)) << "a favourite's line over a row";
    // Moves the pointer with the button still held, so the same drag goes on over another row.
    shell.push(gui::event::PointerMoved{row(H, 5)});
    draw();
    EXPECT_TRUE(painted(row_rect(H).shrink(1), accent)) << "a header outlined for a favourite";
    EXPECT_FALSE(painted(row_rect(G2).expand(2), accent)) << "only under the pointer";
    // This drop puts the favourite in H and so queues a move, which is thrown away so that the
    // last check of the test sees only the group's drag.
    drop(row(H, 5));
    forget_queue();

    drag_to(row(H), row(G2, 5));
    EXPECT_FALSE(painted(row_rect(G2).expand(1), accent)) << "a group draws nothing on rows";
    shell.push(gui::event::PointerMoved{row(G, 5)});
    draw();
    // A thin band on the header's upper edge, y 94 to 98: for a group the mark shows where it
    // would be inserted and does not outline the header.
    const gui::Rect top_edge{{0, row_rect(G).min.y - 2}, {300, row_rect(G).min.y + 2}};
    EXPECT_TRUE(painted(top_edge, accent)) << "a group's line at a header's top";
    shell.push(gui::event::PointerMoved{row(H, 5)});
    draw();
    EXPECT_FALSE(painted(row_rect(H).shrink(1), accent)) << "nothing over its own header";
    drop(row(H, 5));
    EXPECT_TRUE(ops().empty());
}

// ---------------------------------------------------------------------------------------------
// Group names

class GroupNames : public Favourites {
protected:
    // A first frame without the field, so that in each test the edit begins over a list already on
    // show, as it does for a user.
    void SetUp() override {
        open(SAMPLE_FILES, sample());
        draw();
    }
    // Puts the session in the state the group menu's rename line leaves it in: the text to edit
    // and the name it started from.
    void rename(const std::string& group) {
        app->session->favourites->edicao_grupo = app::EdicaoGrupo{.text = group, .atual = group};
        draw();
    }
    // With no current name set, the edit is for a new group, and the text is only a suggested
    // name.
    void create(const std::string& name) {
        app->session->favourites->edicao_grupo = app::EdicaoGrupo{.text = name};
        draw();
    }
    // Renaming and creating share one id, since the session holds a single edit and so at most one
    // field is drawn.
    static constexpr gui::Id FIELD = gui::Id::make("fav-campo-grupo");
    // Counts characters and not bytes, as the cursor does: an accented letter is one. An empty
    // text with the cursor at 0 counts as selected, and a field never drawn has no state and gives
    // false.
    bool whole_text_selected() {
        const auto state = gui::TextEditState::load(context, FIELD);
        if (!state || !state->cursor) return false;
        const std::size_t n = gui::char_count(app->session->favourites->edicao_grupo->text);
        return state->cursor->start() == 0 && state->cursor->end() == n;
    }
};

TEST_F(GroupNames, TheFieldTakesTheFocusWithTheNameSelectedAndNothingElse) {
    rename("G");
    EXPECT_TRUE(context.has_focus(FIELD));
    EXPECT_TRUE(whole_text_selected());
    // The request for focus starts out true and is used up by the first frame that draws the
    // field; left on, it would take the focus back on every frame.
    EXPECT_FALSE(app->session->favourites->edicao_grupo->focus) << "passed on once";
    EXPECT_TRUE(ops().empty());
}

TEST_F(GroupNames, EnterCommitsARenameOrNothingWhenTheNameStays) {
    rename("G");
    key(gui::Key::Enter);
    EXPECT_FALSE(app->session->favourites->edicao_grupo) << "closed";
    EXPECT_TRUE(ops().empty()) << "the same name queues nothing";

    rename("G");
    // The name is selected, so typing replaces it and does not add to it.
    type("  Novo nome ");
    key(gui::Key::Enter);
    const std::vector<Op> queued = ops();
    ASSERT_EQ(queued.size(), 1u);
    const auto* r = std::get_if<Op::RenomearGrupo>(&queued[0].acao);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->antigo, "G");
    EXPECT_EQ(r->novo, "Novo nome") << "as the check cleaned it";
    EXPECT_FALSE(app->session->favourites->edicao_grupo);
}

TEST_F(GroupNames, ARefusedEnterKeepsTheFieldWithItsTextSelected) {
    struct Case {
        std::string typed;
        const char* toast;
    };
    // A name already used by H in another case, one character over the limit, and spaces, which
    // are trimmed away to nothing.
    const Case cases[] = {
        {"h", "Já existe um grupo com esse nome."},
        {std::string(121, 'x'), "O nome do grupo pode ter até 120 caracteres."},
        {"   ", "Digite um nome para o grupo."},
    };
    for (const Case& c : cases) {
        // The comparison below is with the whole list of toasts, so the one from the case before
        // has to go.
        app->toasts.clear();
        rename("G");
        type(c.typed);
        key(gui::Key::Enter);
        EXPECT_EQ(toasts(), std::vector<std::string>{c.toast});
        ASSERT_TRUE(app->session->favourites->edicao_grupo) << c.toast;
        // Looked at before the next draw, because drawing the field uses the request up and clears
        // it.
        EXPECT_TRUE(app->session->favourites->edicao_grupo->focus) << "the focus asked for again";
        draw();
        EXPECT_TRUE(context.has_focus(FIELD)) << c.toast;
        EXPECT_TRUE(whole_text_selected()) << c.toast;
        EXPECT_TRUE(ops().empty());
    }
}

TEST_F(GroupNames, CreatingQueuesTheNewGroupAndAClickAwayFromAnEmptyNameDiscardsIt) {
    create("Novo grupo");
    EXPECT_TRUE(context.has_focus(FIELD));
    key(gui::Key::Enter);
    ASSERT_EQ(ops().size(), 1u);
    EXPECT_EQ(std::get<Op::CriarGrupo>(ops()[0].acao).nome, "Novo grupo");
    forget_queue();

    create("Novo grupo");
    // One key is enough to empty the field because the suggested name is selected.
    key(gui::Key::Backspace);
    // y 590 is outside the list, which ends at 560, but still inside the panel's 600.
    click({150, 590});  // below the list
    EXPECT_EQ(toasts(), std::vector<std::string>{"Digite um nome para o grupo."});
    // Unlike a refused Enter, which keeps the field open to be corrected, leaving it with a
    // refused name ends the edit.
    EXPECT_FALSE(app->session->favourites->edicao_grupo) << "discarded after a loss of focus";
    EXPECT_TRUE(ops().empty());
}

TEST_F(GroupNames, TheNewGroupsFieldIsARowAfterTheLastGroup) {
    create("Novo grupo");
    // Row 10, y 304 to 330, just past the last row of the list.
    const auto [from, to] = extent(row_rect(GRUPO_VAZIO + 1), app->palette.accent);
    EXPECT_NEAR(from, 30, 1.5f) << "its outline from x + 30";
    EXPECT_NEAR(to, 300 - 10, 1.5f) << "to R - 10";
    EXPECT_FALSE(painted(row_rect(GRUPO_VAZIO), app->palette.accent));
    click(row(GRUPO_VAZIO + 1));
    EXPECT_TRUE(context.has_focus(FIELD));
}

TEST_F(GroupNames, EscapeEndsTheEditAndAClickOnAHeaderFoldsIt) {
    rename("G");
    type("Outro");
    key(gui::Key::Escape);
    EXPECT_FALSE(app->session->favourites->edicao_grupo);
    EXPECT_TRUE(ops().empty());
    EXPECT_TRUE(app->toasts.empty());
    draw();  // the field no longer lies over the header

    click(row(G));
    ASSERT_EQ(ops().size(), 1u);
    // Stored because the reference below points into it; ops() itself returns a temporary.
    const std::vector<Op> queued = ops();
    const auto& fold = std::get<Op::RecolherGrupo>(queued[0].acao);
    EXPECT_EQ(fold.nome, "G");
    // The operation carries the state wanted, not a request to switch: true from an open group,
    // false from a collapsed one.
    EXPECT_TRUE(fold.recolhido);
    forget_queue();
    Favoritos collapsed = sample();
    // Set by hand, since the fold queued above is not carried out on the list on show.
    collapsed.grupos[0].recolhido = true;
    show(collapsed);
    draw();
    click(row(G));
    EXPECT_FALSE(std::get<Op::RecolherGrupo>(ops()[0].acao).recolhido);
}

TEST_F(GroupNames, ARenameWhoseGroupVanishedIsNotDrawn) {
    rename("Sumiu");
    EXPECT_FALSE(context.has_focus(FIELD));
    ASSERT_TRUE(app->session->favourites->edicao_grupo) << "kept until another edit replaces it";
    EXPECT_TRUE(app->session->favourites->edicao_grupo->focus) << "never drawn";
    // A rename is drawn in place of the header with that name. No header matches here, so the
    // accent of a field's outline appears nowhere in the list.
    EXPECT_FALSE(painted(AREA, app->palette.accent));
}

// ---------------------------------------------------------------------------------------------
// Menus

TEST(MoveToGroupLines, OwnGroupLeftOutLooseOnlyFromAGroup) {
    using Lines = std::vector<std::optional<std::string>>;
    const Favoritos one{.soltos = {"a"}, .grupos = {Grupo{"T", {"t"}}}};
    const Favoritos two{.soltos = {"a"}, .grupos = {Grupo{"T", {"t"}}, Grupo{"U"}}};
    struct Case {
        const char* what;
        const Favoritos& favs;
        std::optional<std::string> group;
        Lines expected;
    };
    const Favoritos none{.soltos = {"a"}};
    const Case cases[] = {
        {"loose: every group, no Soltos", two, std::nullopt, {"T", "U"}},
        {"alone in its one group: only Soltos", one, "T", {std::nullopt}},
        {"in a group: Soltos and the others", two, "T", {std::nullopt, "U"}},
        {"no groups at all: nothing (\"Nenhum grupo ainda\")", none, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui_panels::destinos_do_menu(c.favs, c.group), c.expected) << c.what;
    }
}

TEST_F(Favourites, AFavouritesMenuQueuesItsLinesAndMovingTheFirstUpChangesNothing) {
    open(SAMPLE_FILES, sample());
    draw();
    struct Case {
        std::size_t line;
        // The removal line lies below the separator, so its position needs the separator's height
        // added.
        float separators;
        Op expected;
    };
    const Case cases[] = {
        {0, 0, Op{Op::Subir{"a.md"}}},
        {1, 0, Op{Op::Descer{"a.md"}}},
        {3, 1, Op{Op::Remover{"a.md"}}},
    };
    for (const Case& c : cases) {
        forget_queue();
        // Opened again for each case, because choosing a line closes the menu.
        const auto [menu, h] = right_click(A, "a.md", true);
        click(menu_line(menu, h, c.line, c.separators));
        ASSERT_EQ(ops().size(), 1u) << c.line;
        // Only the kind of operation is compared here; what moving up does to the list is checked
        // after the loop.
        EXPECT_EQ(ops()[0].acao.index(), c.expected.acao.index()) << c.line;
        EXPECT_FALSE(gui::any_popup_open(context)) << "closed";
    }
    forget_queue();
    const auto [menu, h] = right_click(A, "a.md", true);
    click(menu_line(menu, h, 0));
    const auto [favs, refusals] = applied();
    EXPECT_EQ(favs, sample()) << "queued, and the first stays first";
    EXPECT_TRUE(refusals.empty());
}

TEST_F(Favourites, MoveToGroupOpensBesideTheMenuAndMovesThere) {
    open(SAMPLE_FILES, sample());
    draw();
    const auto [menu, h] = right_click(G1, "g1.md", true);
    // Resting the pointer on the line is enough in a context menu. Two frames follow, one for the
    // submenu to open and one to give it its place.
    shell.push(gui::event::PointerMoved{menu_line(menu, h, 2)});
    draw();
    draw();
    const gui::Id sub = gui::Id::make("gui.submenu").with(menu_ids[0]).with("Mover para grupo");
    const std::optional<gui::Rect> beside = context.area_rect(sub);
    ASSERT_TRUE(beside);
    EXPECT_GE(beside->min.x, menu.max.x - 1) << "to its right";
    // "Soltos", "H", "Vazio": G is its own.
    const float line = (beside->height() - 12 - 2 * 4) / 3;
    // The middle of the second of three lines, \"H\"; the height was worked out above from 6 of
    // frame at both ends and two gaps of 4.
    const gui::Vec2 h_line{beside->center().x, beside->min.y + 6 + (line + 4) + line / 2};
    // Enters the submenu level with the line that opened it, so that the pointer does not cross
    // the menu's other lines on its way and leave the submenu.
    shell.push(gui::event::PointerMoved{{beside->min.x + 5, menu_line(menu, h, 2).y}});
    draw();
    click(h_line);
    ASSERT_EQ(ops().size(), 1u);
    const auto [favs, refusals] = applied();
    EXPECT_EQ(favs.grupos[1].itens, (std::vector<std::string>{"h1.md", "g1.md"})) << "H's end";
}

TEST_F(Favourites, AGroupsMenuRenamesMovesAndDeletesAtOnceOnlyWhenEmpty) {
    open(SAMPLE_FILES, sample());
    draw();
    // Not const, so that std::tie below can store each newly opened menu in the same two names.
    auto [menu, h] = right_click(G, "G", false);
    click(menu_line(menu, h, 0));
    ASSERT_TRUE(app->session->favourites->edicao_grupo);
    EXPECT_EQ(app->session->favourites->edicao_grupo->text, "G");
    EXPECT_EQ(app->session->favourites->edicao_grupo->atual, "G");
    // The menu only starts the edit; the field takes the focus when a frame draws it.
    draw();
    EXPECT_TRUE(context.has_focus(gui::Id::make("fav-campo-grupo")));
    key(gui::Key::Escape);

    // Pairs of a menu line and the position of its operation among the alternatives of Op's
    // variant. Reordering those alternatives changes the second numbers.
    const std::pair<std::size_t, std::size_t> moves[] = {{1, 10}, {2, 11}};  // Subir, Descer
    for (const auto& [line, variant] : moves) {
        forget_queue();
        std::tie(menu, h) = right_click(H, "H", false);
        click(menu_line(menu, h, line));
        ASSERT_EQ(ops().size(), 1u);
        EXPECT_EQ(ops()[0].acao.index(), variant);
    }

    forget_queue();
    std::tie(menu, h) = right_click(VAZIO, "Vazio", false);
    // An empty group has nothing to lose, so its deletion is queued straight away with no
    // question.
    click(menu_line(menu, h, 3, 1));
    ASSERT_EQ(ops().size(), 1u);
    EXPECT_EQ(std::get<Op::ExcluirGrupo>(ops()[0].acao).nome, "Vazio");
    EXPECT_FALSE(app->modal);

    forget_queue();
    std::tie(menu, h) = right_click(H, "H", false);
    click(menu_line(menu, h, 3, 1));
    // H still holds h1.md, so the same line only opens the question and queues nothing.
    EXPECT_TRUE(ops().empty()) << "it asks first";
    ASSERT_TRUE(app->modal);
    const auto* ask = std::get_if<app::modais::DeleteGroup>(&*app->modal);
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->group, "H");
    EXPECT_TRUE(app->modal_aberto);
}

// ---------------------------------------------------------------------------------------------
// The preview

TEST_F(Favourites, ThePreviewIsTheMenuOfAFavouriteOfTrabalhoAndActsLikeIt) {
    // A second group is there so that the submenu has a line after \"Soltos\".
    open({"p.md"}, Favoritos{.grupos = {Grupo{"Trabalho", {"p.md"}}, Grupo{"Outro"}}});
    app->session->favourites->favorito_menu_aberto = "p.md";
    draw();
    const gui::Id preview = gui::Id::make("fav-previa");
    const std::optional<gui::Rect> area = context.area_rect(preview);
    ASSERT_TRUE(area);
    EXPECT_EQ(area->min, (gui::Vec2{40, 120}));
    EXPECT_NEAR(area->width(), 200 + 12, 0.5f) << "200 inside the menu frame";
    // The height less 12 of frame, four gaps of 4 and the separator's 6, shared among four lines.
    const float h = (area->height() - 12 - 4 * 4 - 6) / 4;

    // Here the line is clicked, where the context menu's opens under a resting pointer.
    click(menu_line(*area, h, 2));
    draw();
    const gui::Id sub = gui::Id::make("gui.submenu").with(preview).with("Mover para grupo");
    const std::optional<gui::Rect> beside = context.area_rect(sub);
    ASSERT_TRUE(beside) << "opens on a click, as a menu button";
    EXPECT_GE(beside->min.x, area->max.x - 1);
    // "Soltos" and "Outro".
    click({beside->center().x, beside->min.y + 6 + h / 2});
    ASSERT_EQ(ops().size(), 1u);
    const auto [favs, refusals] = applied();
    EXPECT_EQ(favs.soltos, std::vector<std::string>{"p.md"}) << "moved to the loose list";
    // The move was applied only to a copy, so the favourite is still where the preview expects it.
    EXPECT_TRUE(context.area_rect(preview)) << "the preview stays while the scenario holds it";

    forget_queue();
    // The rectangle and line height measured earlier still hold, as the preview has not moved.
    click(menu_line(*area, h, 3, 1));
    ASSERT_EQ(ops().size(), 1u);
    EXPECT_EQ(std::get<Op::Remover>(ops()[0].acao).caminho, "p.md");
}

}  // namespace
