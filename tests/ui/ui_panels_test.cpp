// The side panels' pieces: the natural order of names, the file tree's rows, which half of a
// row the pointer is over, the panel widgets, and the path a typed name gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "gui/core/context.h"
#include "gui/core/fake_shell.h"
#include "gui/core/layout.h"
#include "gui/core/painter.h"
#include "gui/core/runner.h"
#include "gui/harness.h"
#include "gui/widgets/text_edit_state.h"
#include "theme.h"
#include "ui_panels.h"
#include "vault_paths.h"

#include <imgui.h>

namespace {

// Turns an order into a word, so that a failed comparison prints "less" or "greater". What is
// neither counts as equal.
const char* name_of(std::strong_ordering order) {
    if (order == std::strong_ordering::less) return "less";
    if (order == std::strong_ordering::greater) return "greater";
    return "equal";
}

TEST(NaturalOrder, Cases) {
    using std::strong_ordering;
    // Forty digits each, so both runs stop at the same largest value. Compared in full, the nines
    // would be greater, and the case of the nines with "a" against the ones with "b" would come
    // out the other way.
    const std::string ones(40, '1'), nines(40, '9');
    struct Case {
        std::string a, b;
        strong_ordering expected;
    };
    // A run of digits is compared by its value: "img12" against "img2" walks past "img" and then
    // finds 12 above 2, although the byte "1" is below "2". For "a01" against "a1" both values are
    // 1 and the walk ends level, so the bytes decide and "0" puts "a01" first.
    const Case cases[] = {
        {"", "", strong_ordering::equal},
        {"", "a", strong_ordering::less},
        {"a", "", strong_ordering::greater},
        {"x", "x1", strong_ordering::less},
        {"img12", "img2", strong_ordering::greater},
        {"file2", "file10", strong_ordering::less},
        {"A", "a", strong_ordering::less},  // the bytes, after an equal walk
        {"a", "B", strong_ordering::less},  // a against b
        {"File", "file", strong_ordering::less},
        {"a01", "a1", strong_ordering::less},  // equal values; "0" is below "1"
        {"a1", "a01", strong_ordering::greater},
        {"a-", "a1", strong_ordering::less},  // a digit against a character is a character
        {"a1", "ab", strong_ordering::less},
        {"v2.10", "v2.9", strong_ordering::greater},
        // Runs beyond 39 digits stop at the largest value: equal there, the bytes decide...
        {ones, nines, strong_ordering::less},
        // ...and what follows the runs comes before the bytes.
        {nines + "a", ones + "b", strong_ordering::less},
        // Σ lowers to σ, above the final form ς.
        {"ΟΔΟΣ", "οδος", strong_ordering::greater},
        // U+0130 lowers to "i" and a combining dot (U+0307), above any ASCII letter.
        {"İa", "ib", strong_ordering::greater},
        {"İ", "i\u0307", strong_ordering::greater},  // the same walk; its bytes are above
        {"Ölmez", "ölmez", strong_ordering::less},
    };
    for (const Case& c : cases) {
        // Compared as words, with both names in the message, so a failure says which pair went
        // wrong and in which direction.
        EXPECT_EQ(name_of(ui_panels::natural(c.a, c.b)), name_of(c.expected))
            << "\"" << c.a << "\" against \"" << c.b << "\"";
    }
}

// The names' lower-cased forms read once give the order `natural` gives, pair by pair, and the
// file tree sorts a folder's notes by it.
TEST(NaturalOrder, KeyedByLowerCasedFormsAsTheTreeSorts) {
    const std::string ones(40, '1'), nines(40, '9');
    // Every name here is distinct, and the sort further down needs that: since the bytes settle
    // what the walk leaves equal, no two of them tie.
    const std::vector<std::string> names = {
        "",      "a",    "x",    "x1",      "img12",     "img2",     "file2",  "file10",
        "A",     "B",    "File", "file",    "a01",       "a1",       "a-",     "ab",
        "v2.10", "v2.9", ones,   nines,     nines + "a", ones + "b", "ΟΔΟΣ",   "οδος",
        "İa",    "ib",   "İ",    "i\u0307", "Ölmez",     "ölmez",    "Straße", "STRASSE",
    };
    // `lowered[i]` belongs to `names[i]`; the two lists must stay parallel for the keyed
    // comparison to be given matching halves.
    std::vector<std::u32string> lowered;
    for (const std::string& name : names) lowered.push_back(ui_panels::minusculas_naturais(name));
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Runs over the full square, so each pair is compared in both directions and each name
        // also with itself, where both forms must say equal.
        for (std::size_t j = 0; j < names.size(); ++j) {
            EXPECT_EQ(name_of(ui_panels::natural({names[i], lowered[i]}, {names[j], lowered[j]})),
                      name_of(ui_panels::natural(names[i], names[j])))
                << "\"" << names[i] << "\" against \"" << names[j] << "\"";
        }
    }
    vault::EntryMap entries;
    for (const std::string& name : names) {
        // The empty name is left out, since with the extension added it would be just ".md".
        if (!name.empty()) entries.emplace(name + ".md", vault::Entry{});
    }
    std::vector<std::string> sorted;
    for (const auto& [path, entry] : entries) sorted.push_back(path);
    // This sort is not stable, but with no ties among the names there is one possible result,
    // which can be compared with the tree's as a whole.
    std::ranges::sort(sorted, [](const std::string& a, const std::string& b) {
        // Cutting three bytes is valid because each path here was made by adding ".md". The order
        // must come from the bare name, as the tree leaves a note's extension out.
        const std::string_view na = std::string_view(a).substr(0, a.size() - 3);
        const std::string_view nb = std::string_view(b).substr(0, b.size() - 3);
        const std::u32string la = ui_panels::minusculas_naturais(na);
        const std::u32string lb = ui_panels::minusculas_naturais(nb);
        return ui_panels::natural({na, la}, {nb, lb}) < 0;
    });
    // A new cache with no folder expanded and entries that are all files: the rows are then the
    // sorted notes and nothing else.
    ui_panels::TreeCache cache;
    std::vector<std::string> tree;
    for (const ui_panels::TreeRow& row :
         cache.rows(entries, 1, {}, ui_panels::OrdemArvore::NomeAZ)) {
        tree.push_back(row.path);
    }
    EXPECT_EQ(tree, sorted);
}

// ---- The tree's rows

vault::Entry file(platform::FileTime modified, platform::FileTime created) {
    return {.modified = modified, .created = created};
}
vault::Entry folder() {
    return {.is_dir = true};
}

// Times chosen so that every order differs; "A.md" and "c.txt" were modified at the same time.
const vault::EntryMap fixture = {
    {"A.md", file(2, 4)},      {"Pasta", folder()},    {"Pasta/z.md", file(1, 1)},
    {"alfa", folder()},        {"alfa/sub", folder()}, {"alfa/sub/y.md", file(1, 1)},
    {"alfa/x.md", file(1, 1)}, {"b.md", file(1, 5)},   {"c.txt", file(2, 3)},
};

std::vector<std::string> paths(const std::vector<ui_panels::TreeRow>& rows) {
    std::vector<std::string> all;
    for (const ui_panels::TreeRow& row : rows) all.push_back(row.path);
    return all;
}

TEST(TreeRows, FoldersFirstThenFilesByTheMode) {
    using V = std::vector<std::string>;
    // The files carry (modified, created): A.md (2, 4), b.md (1, 5), c.txt (2, 3). Mode 2 puts the
    // latest modification first, so b.md comes last; mode 3 turns that round. Mode 4 goes by
    // creation, latest first: 5, 4, 3; mode 5 is its reverse. Mode 1 reverses the folders along
    // with the files, while the modes by time leave the folders in name order.
    const std::pair<int, V> cases[] = {
        {0, {"alfa", "Pasta", "A.md", "b.md", "c.txt"}},
        {1, {"Pasta", "alfa", "c.txt", "b.md", "A.md"}},
        {2, {"alfa", "Pasta", "A.md", "c.txt", "b.md"}},  // equal times in path order
        {3, {"alfa", "Pasta", "b.md", "A.md", "c.txt"}},
        {4, {"alfa", "Pasta", "b.md", "A.md", "c.txt"}},
        {5, {"alfa", "Pasta", "c.txt", "A.md", "b.md"}},
        {9, {"alfa", "Pasta", "A.md", "b.md", "c.txt"}},  // an unknown mode is the first
    };
    for (const auto& [mode, expected] : cases) {
        EXPECT_EQ(paths(ui_panels::tree_rows(fixture, {}, ui_panels::OrdemArvore(mode))), expected)
            << mode;
    }
}

TEST(TreeRows, ANoteSortsByItsNameWithoutTheExtension) {
    // If extensions took part, "b-.md" would come before "b.md", because "-" is below "." in
    // bytes. "b.txt" is no note and keeps its extension in the comparison, which puts it after
    // "b-" for the same reason.
    const vault::EntryMap entries = {{"b.md", file(0, 0)},
                                     {"b.txt", file(0, 0)},
                                     {"img12.md", file(0, 0)},
                                     {"img2.md", file(0, 0)},
                                     {"b-.md", file(0, 0)}};
    // "b" before "b-" before "b.txt": a note's ".md" takes no part.
    EXPECT_EQ(paths(ui_panels::tree_rows(entries, {}, ui_panels::OrdemArvore::NomeAZ)),
              (std::vector<std::string>{"b.md", "b-.md", "b.txt", "img2.md", "img12.md"}));
}

TEST(TreeRows, ExpandedFoldersShowTheirChildrenOneLevelDeeper) {
    const std::vector<ui_panels::TreeRow> rows =
        ui_panels::tree_rows(fixture, {"alfa", "alfa/sub"}, ui_panels::OrdemArvore::NomeAZ);
    // The fields are path, depth and whether the row is a folder. The last is not about being
    // expanded: "Pasta" is collapsed and still has true. An expanded folder is followed at once by
    // its whole subtree, subfolders before files, and only then by its next sibling.
    const std::vector<ui_panels::TreeRow> expected = {
        {"alfa", 0, true},       {"alfa/sub", 1, true}, {"alfa/sub/y.md", 2, false},
        {"alfa/x.md", 1, false}, {"Pasta", 0, true},    {"A.md", 0, false},
        {"b.md", 0, false},      {"c.txt", 0, false},
    };
    EXPECT_EQ(rows, expected);
    // A folder inside a collapsed one stays hidden, though it is expanded itself.
    EXPECT_EQ(paths(ui_panels::tree_rows(fixture, {"alfa/sub"}, ui_panels::OrdemArvore::NomeAZ)),
              (std::vector<std::string>{"alfa", "Pasta", "A.md", "b.md", "c.txt"}));
    // An expanded path with no entry behind it adds no row.
    EXPECT_TRUE(ui_panels::tree_rows({}, {"x"}, ui_panels::OrdemArvore::NomeAZ).empty());
}

TEST(TreeRows, TheMemoEqualsAFreshBuildAfterEachChange) {
    vault::EntryMap entries = fixture;
    std::set<std::string> expanded = {"alfa"};
    // Stands for the vault's count of changes. It must be raised whenever `entries` changes, since
    // that is how the cache is told; the expanded set and the mode carry no number of their own.
    std::uint64_t version = 1;
    ui_panels::TreeCache cache;
    const auto same = [&](int code, const char* after) {
        const auto mode = ui_panels::OrdemArvore(code);
        // The uncached build is the reference: whatever the cache kept from earlier calls, its
        // rows must equal those built from the present arguments.
        EXPECT_EQ(cache.rows(entries, version, expanded, mode),
                  ui_panels::tree_rows(entries, expanded, mode))
            << after << ", mode " << code;
    };
    same(0, "first");
    // The same arguments again, so the rows kept from the first call must still be right.
    same(0, "nothing");
    // Placed in the one expanded folder, so the new file has a row; in a collapsed folder the rows
    // would not differ.
    entries.emplace("alfa/a0.md", file(9, 9));
    ++version;
    same(0, "a file added");
    // 10 is above every other modification time, which moves b.md to the front of the files in
    // mode 2.
    entries.at("b.md").modified = 10;
    ++version;
    same(2, "a modification time");
    // Likewise for creation: 10 passes b.md's 5, so c.txt goes from last to first in mode 4.
    entries.at("c.txt").created = 10;
    ++version;
    same(4, "a creation time");
    // The version stays as it is from here on, so the cache has to notice the expanded folders and
    // the mode by itself.
    expanded.insert("alfa/sub");
    same(4, "a folder expanded");
    // "alfa/sub" stays in the set while its parent leaves it, so its rows must vanish with the
    // parent's.
    expanded.erase("alfa");
    same(4, "a folder collapsed");
    same(1, "another mode");
    same(1, "nothing again");
}

TEST(PointerAbove, TheRowsUpperHalfOnlyWhileThePointerIsKnown) {
    gui::RecordingTextures textures;
    gui::FakeShell shell{{400, 300}};
    gui::Context context{textures};
    gui::Runner runner{shell, context};
    const gui::Rect row{{0, 100}, {200, 126}};  // its middle at 113
    // Each call draws one frame, which takes in the pointer events pushed before it, and returns
    // what that frame saw.
    const auto above = [&] {
        bool result = false;
        runner.frame([&](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("painel"), {.position = {0, 0}},
                           [&](gui::Ui& ui) { result = ui_panels::pointer_acima(ui, row); });
        });
        return result;
    };
    EXPECT_FALSE(above()) << "no position known yet";
    // Only the height against the middle matters: 90 is above the row altogether and gives true,
    // 200 is below it and gives false. The middle itself, 113, belongs to the lower half.
    const std::pair<float, bool> cases[] = {
        {90, true}, {112.9f, true}, {113, false}, {125, false}, {200, false}};
    for (const auto& [y, expected] : cases) {
        shell.push(gui::event::PointerMoved{{50, y}});
        EXPECT_EQ(above(), expected) << y;
    }
    // Brings the pointer back above the middle first. Otherwise the false after it leaves could be
    // left over from the last case, at 200.
    shell.push(gui::event::PointerMoved{{50, 90}});
    EXPECT_TRUE(above());
    shell.push(gui::event::PointerGone{});
    EXPECT_FALSE(above()) << "the pointer left the window: a drop goes after the row";
}

// The extent of the painted vertices (the toolkit centres a line on the half point and feathers
// it by a point on each side).
gui::Rect painted(const ImDrawList& list) {
    // An empty start that any first point replaces; starting from a rectangle at zero would
    // stretch the extent to the corner of the window.
    gui::Rect bounds = gui::Rect::nothing();
    for (const ImDrawVert& v : list.VtxBuffer) {
        // A vertex with no alpha shows nothing, so it does not count towards what was painted.
        if (((v.col >> IM_COL32_A_SHIFT) & 0xFF) == 0) continue;
        bounds = bounds.union_with({{v.pos.x, v.pos.y}, {v.pos.x, v.pos.y}});
    }
    return bounds;
}

TEST(DropLine, AlongTheTopBeforeTheRowElseAlongItsBottom) {
    gui::RecordingTextures textures;
    gui::Context context{textures};
    gui::DrawShared shared;
    const gui::Rect screen{{0, 0}, {400, 300}};
    const gui::Rect row{{10, 100}, {210, 126}};
    for (const bool before : {true, false}) {
        // A new list for each pass, or the second extent would take in the first line as well.
        gui::DrawList list{shared};
        list.reset(screen);
        const gui::Ui ui(context, gui::Id::make("painel"), gui::Id::make("linhas"),
                         gui::Painter(&list.list(), screen), screen);
        ui_panels::linha_de_queda(ui, row, before, gui::Color{200, 100, 0, 255});
        const gui::Rect line = painted(list.list());
        const float y = before ? row.min.y : row.max.y;
        EXPECT_NEAR(line.min.x, row.min.x, 0.5f) << before;
        EXPECT_NEAR(line.max.x, row.max.x, 0.5f);
        // Half a point below the edge: 100.5 for the line before the row, 126.5 for the one after
        // it.
        EXPECT_NEAR((line.min.y + line.max.y) / 2, y + 0.5f, 0.01f);
        EXPECT_NEAR(line.height(), 2 + 2, 0.01f) << "2 wide, with its feathered edges";
    }
}

TEST(ListRow, TheNameStopsShortOfTheDetailOrTheEndAndKeepsTenPoints) {
    const gui::Rect row{{0, 0}, {300, 26}};  // inner right edge at 291
    struct Case {
        const char* what;
        gui::Rect row;
        float indent;
        bool detail;
        float visible_edge;
        ui_panels::FaixaDoNome expected;
    };
    // The name starts at 19 plus the indent. Without a detail it stops 4 short of the inner edge,
    // at 287; a detail takes 36, so it stops at 255 and is 255 - 19 = 236 wide. A visible edge
    // nearer than that limit replaces it, as 200 does, while 1000 never matters. In the 40-wide
    // row the limit is 31 - 36 = -5 and the width would be -24, so the least width of 10 applies.
    const Case cases[] = {
        {"detail", row, 0, true, 1000, {19, 255, 236}},
        {"no detail: 4 points", row, 0, false, 1000, {19, 287, 268}},
        {"indented", row, 20, false, 1000, {39, 287, 248}},
        {"the visible edge", row, 0, false, 200, {19, 200, 181}},
        {"very narrow", {{0, 0}, {40, 26}}, 0, true, 1000, {19, -5, 10}},
    };
    for (const Case& c : cases) {
        const ui_panels::FaixaDoNome got =
            ui_panels::faixa_do_nome(c.row, c.indent, c.detail, c.visible_edge);
        EXPECT_FLOAT_EQ(got.inicio, c.expected.inicio) << c.what;
        EXPECT_FLOAT_EQ(got.limite, c.expected.limite) << c.what;
        EXPECT_FLOAT_EQ(got.largura, c.expected.largura) << c.what;
    }
}

// Widgets drawn in one area filling the window.
struct Painel {
    gui::testing::Harness h{{400, 300}};
    theme::Palette palette = theme::palette(true, 250);

    // The area has the window's size and origin, so a full-width widget measures 400 and clicks
    // can be given in window coordinates.
    void frame(const std::function<void(gui::Ui&)>& content) {
        h.frame([&](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("painel"),
                           {.position = {0, 0}, .size = gui::Vec2{400, 300}}, content);
        });
    }
};

TEST(ListRow, TakesTheWholeWidthAndTwentySixPointsAndReportsClicks) {
    Painel p;
    // Kept outside the drawing function, so the test can read the response of the latest frame
    // once that frame is over.
    gui::Response r;
    const auto draw = [&](gui::Ui& ui) {
        // The emoji is there to show that a character from another font does not make the row
        // higher.
        r = ui_panels::list_row(ui, p.palette, "nota 🎉", 0, p.palette.text, "3");
    };
    p.frame(draw);
    EXPECT_FLOAT_EQ(r.rect.width(), 400);
    EXPECT_FLOAT_EQ(r.rect.height(), 26);
    // The click is queued here and reaches the row in the next frame, which is why the response is
    // read after drawing again.
    p.h.click({100, 13});
    p.frame(draw);
    EXPECT_TRUE(r.clicked);
}

TEST(SectionLabel, ThirtyPointsAcrossAndClickable) {
    Painel p;
    gui::Response r;
    const auto draw = [&](gui::Ui& ui) {
        r = ui_panels::section_label(ui, "Menções", 12, p.palette.text, p.palette.text_faint);
    };
    p.frame(draw);
    EXPECT_FLOAT_EQ(r.rect.width(), 400);
    EXPECT_FLOAT_EQ(r.rect.height(), 30);
    // Far to the right of the short title, which shows that the whole line takes the click and not
    // just its text.
    p.h.click({300, 15});
    p.frame(draw);
    EXPECT_TRUE(r.clicked);
}

TEST(NameField, TakingTheFocusSelectsTheWholeTextInCharacters) {
    Painel p;
    // The emoji is one character of four bytes, so a range counted in bytes would end at 10 and
    // not at 7.
    std::string text = "🎉 festa";  // 7 characters, 10 bytes
    const gui::Id id = gui::Id::make("campo");
    const gui::Rect rect{{40, 10}, {300, 30}};
    gui::TextEditOutput out;
    bool take = true;
    const auto draw = [&](gui::Ui& ui) {
        // `exchange` hands over true in the first frame and false afterwards. Asking in each frame
        // would select the text again and again while the user types.
        out = ui_panels::campo_nome(ui, rect, id, text, std::exchange(take, false), p.palette.text);
    };
    p.frame(draw);
    // In this second frame the focus is no longer asked for, so the checks below see focus and
    // selection that have outlasted the request.
    p.frame(draw);
    EXPECT_TRUE(p.h.context.has_focus(id));
    const auto state = gui::TextEditState::load(p.h.context, id);
    ASSERT_TRUE(state && state->cursor);
    EXPECT_EQ(*state->cursor, gui::CursorRange::select(0, 7));
    EXPECT_NEAR(out.response.rect.min.x, rect.min.x, 0.01f) << "placed exactly, no margin";
    EXPECT_NEAR(out.response.rect.width(), rect.width(), 0.01f);
    p.h.text("b");
    p.frame(draw);
    EXPECT_EQ(text, "b") << "typing replaced the selected text";
    // Escape has two effects to check: the field reports the key that ended it, and it gives up
    // the focus.
    p.h.key(gui::Key::Escape);
    p.frame(draw);
    EXPECT_EQ(out.ended_by, gui::Key::Escape);
    EXPECT_FALSE(p.h.context.has_focus(id));
}

TEST(Backdrop, ReportsOnlyItsOwnClickInThatFrame) {
    gui::testing::Harness h{{400, 300}};
    bool outside = false;
    bool dialog_clicked = false;
    const auto frame = [&] {
        h.frame([&](gui::Context& ctx) {
            // The backdrop is called first and the dialog, in the foreground order, lies above it.
            // The answer for a click therefore depends on which of the two is on top at that
            // point.
            outside = ui_panels::clique_fora(ctx);
            gui::show_area(ctx, gui::Id::make("dialogo"),
                           {.order = gui::Order::Foreground,
                            .position = {100, 100},
                            .size = gui::Vec2{100, 50}},
                           [&](gui::Ui& ui) {
                               // Makes the dialog's whole surface, 100 to 200 across and 100 to
                               // 150 down, take clicks; the one at (150, 120) falls within it.
                               dialog_clicked =
                                   ui.allocate_rect(ui.max_rect(), gui::Sense::clickable()).clicked;
                           });
        });
    };
    frame();
    h.click({150, 120});
    frame();
    EXPECT_FALSE(outside) << "a click on the dialog above it";
    EXPECT_TRUE(dialog_clicked);
    h.click({20, 20});
    frame();
    EXPECT_TRUE(outside);
    // A frame with no new input, to show that the answer is not kept from the frame before.
    frame();
    EXPECT_FALSE(outside) << "only in the frame of the click";
}

TEST(ColourLine, FullWidthAtLeastTwentyFourHighClickableOnlyWhenEnabled) {
    Painel p;
    gui::Response r;
    bool enabled = true;
    const auto draw = [&](gui::Ui& ui) {
        r = ui_panels::linha_cor(ui, p.palette, "Vermelho", folder_colors::Cor{220, 60, 60}, true,
                                 enabled);
    };
    p.frame(draw);
    EXPECT_FLOAT_EQ(r.rect.width(), 400);
    EXPECT_GE(r.rect.height(), 24);
    // The height is only known to be at least 24, so the middle is taken from the rectangle just
    // drawn.
    p.h.click({100, r.rect.center().y});
    p.frame(draw);
    EXPECT_TRUE(r.clicked);
    enabled = false;
    // One frame is drawn disabled before the click, so that the click meets a line already
    // disabled.
    p.frame(draw);
    p.h.click({100, r.rect.center().y});
    p.frame(draw);
    EXPECT_FALSE(r.clicked);
}

TEST(RenameInPlace, TheTypedNameGivesThePath) {
    using Result = std::expected<std::optional<std::string>, std::string>;
    const auto refused = [](std::string_view name) {
        // The expected text is taken from the vault's own check, so its wording is not repeated
        // here. `valid_name` must refuse the name: the result is dereferenced without a test, and
        // an accepted name would leave it empty.
        return Result(std::unexpected(*vault::valid_name(name)));
    };
    struct Case {
        std::string path, typed;
        bool keep_extension;
        Result expected;
    };
    // Three outcomes: a new path, no value when the name is unchanged, or the text of a refusal.
    // The typed name is trimmed, then takes the place of the last part of the path, so "  a " for
    // notas/a.md is no change. A note gets its ".md" back, whereas a picture's extension is part
    // of what is typed.
    const Case cases[] = {
        {"a.md", "b", false, "b.md"},
        {"notas/a.md", "b", false, "notas/b.md"},
        {"notas/a.md", "b.md", false, "notas/b.md.md"},  // the field never shows ".md"
        {"notas/a.md", "  a ", false, std::nullopt},
        {"img/foto.png", "capa.png", false, "img/capa.png"},
        {"img/foto.png", "foto.png", false, std::nullopt},
        {"pasta", "Nova.md", true, "Nova.md"},  // a folder keeps exactly what was typed
        {"a/pasta", " outra ", true, "a/outra"},
        {"a.md", "", false, std::unexpected(std::string("O nome não pode ficar vazio."))},
        {"a.md", "../x", false, refused("../x")},
        {"a.md", "a/b", false, refused("a/b")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui_panels::novo_caminho_renomear(c.path, c.typed, c.keep_extension), c.expected)
            << c.path << " <- \"" << c.typed << "\"";
    }
}

}  // namespace
