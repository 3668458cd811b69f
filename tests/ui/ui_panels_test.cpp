// The side panels' pieces: the natural order of names, the file tree's rows, and which half of
// a row the pointer is over.
#include <gtest/gtest.h>

#include <string>

#include "gui/core/context.h"
#include "gui/core/fake_shell.h"
#include "gui/core/layout.h"
#include "gui/core/painter.h"
#include "gui/core/runner.h"
#include "ui_panels.h"

#include <imgui.h>

namespace {

const char* name_of(std::strong_ordering order) {
    if (order == std::strong_ordering::less) return "less";
    if (order == std::strong_ordering::greater) return "greater";
    return "equal";
}

TEST(NaturalOrder, Cases) {
    using std::strong_ordering;
    const std::string ones(40, '1'), nines(40, '9');
    struct Case {
        std::string a, b;
        strong_ordering expected;
    };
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
        EXPECT_EQ(name_of(ui_panels::natural(c.a, c.b)), name_of(c.expected))
            << "\"" << c.a << "\" against \"" << c.b << "\"";
    }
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
        EXPECT_EQ(paths(ui_panels::tree_rows(fixture, {}, mode)), expected) << mode;
    }
}

TEST(TreeRows, ANoteSortsByItsNameWithoutTheExtension) {
    const vault::EntryMap entries = {{"b.md", file(0, 0)},
                                     {"b.txt", file(0, 0)},
                                     {"img12.md", file(0, 0)},
                                     {"img2.md", file(0, 0)},
                                     {"b-.md", file(0, 0)}};
    // "b" before "b-" before "b.txt": a note's ".md" takes no part.
    EXPECT_EQ(paths(ui_panels::tree_rows(entries, {}, 0)),
              (std::vector<std::string>{"b.md", "b-.md", "b.txt", "img2.md", "img12.md"}));
}

TEST(TreeRows, ExpandedFoldersShowTheirChildrenOneLevelDeeper) {
    const std::vector<ui_panels::TreeRow> rows =
        ui_panels::tree_rows(fixture, {"alfa", "alfa/sub"}, 0);
    const std::vector<ui_panels::TreeRow> expected = {
        {"alfa", 0, true},       {"alfa/sub", 1, true}, {"alfa/sub/y.md", 2, false},
        {"alfa/x.md", 1, false}, {"Pasta", 0, true},    {"A.md", 0, false},
        {"b.md", 0, false},      {"c.txt", 0, false},
    };
    EXPECT_EQ(rows, expected);
    // A folder inside a collapsed one stays hidden, though it is expanded itself.
    EXPECT_EQ(paths(ui_panels::tree_rows(fixture, {"alfa/sub"}, 0)),
              (std::vector<std::string>{"alfa", "Pasta", "A.md", "b.md", "c.txt"}));
    EXPECT_TRUE(ui_panels::tree_rows({}, {"x"}, 0).empty());
}

TEST(PointerAbove, TheRowsUpperHalfOnlyWhileThePointerIsKnown) {
    gui::RecordingTextures textures;
    gui::FakeShell shell{{400, 300}};
    gui::Context context{textures};
    gui::Runner runner{shell, context};
    const gui::Rect row{{0, 100}, {200, 126}};  // its middle at 113
    const auto above = [&] {
        bool result = false;
        runner.frame([&](gui::Context& ctx) {
            gui::show_area(ctx, gui::Id::make("painel"), {.position = {0, 0}},
                           [&](gui::Ui& ui) { result = ui_panels::pointer_acima(ui, row); });
        });
        return result;
    };
    EXPECT_FALSE(above()) << "no position known yet";
    const std::pair<float, bool> cases[] = {
        {90, true}, {112.9f, true}, {113, false}, {125, false}, {200, false}};
    for (const auto& [y, expected] : cases) {
        shell.push(gui::event::PointerMoved{{50, y}});
        EXPECT_EQ(above(), expected) << y;
    }
    shell.push(gui::event::PointerMoved{{50, 90}});
    EXPECT_TRUE(above());
    shell.push(gui::event::PointerGone{});
    EXPECT_FALSE(above()) << "the pointer left the window: a drop goes after the row";
}

// The extent of the painted vertices (the toolkit centres a line on the half point and feathers
// it by a point on each side).
gui::Rect painted(const ImDrawList& list) {
    gui::Rect bounds = gui::Rect::nothing();
    for (const ImDrawVert& v : list.VtxBuffer) {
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
        gui::DrawList list{shared};
        list.reset(screen);
        const gui::Ui ui(context, gui::Id::make("painel"), gui::Id::make("linhas"),
                         gui::Painter(&list.list(), screen), screen);
        ui_panels::linha_de_queda(ui, row, before, gui::Color{200, 100, 0, 255});
        const gui::Rect line = painted(list.list());
        const float y = before ? row.min.y : row.max.y;
        EXPECT_NEAR(line.min.x, row.min.x, 0.5f) << before;
        EXPECT_NEAR(line.max.x, row.max.x, 0.5f);
        EXPECT_NEAR((line.min.y + line.max.y) / 2, y + 0.5f, 0.01f);
        EXPECT_NEAR(line.height(), 2 + 2, 0.01f) << "2 wide, with its feathered edges";
    }
}

}  // namespace
