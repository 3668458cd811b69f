// The side trees without the application: the row's geometry, folding click and colours; the
// tags' keys, counts and rows and their memos against a fresh build; the headings' parents,
// plain labels and the current heading.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "gui/core/layout.h"
#include "gui/core/painter.h"
#include "gui/harness.h"
#include "gui/widgets/widgets_text.h"
#include "side_trees.h"
#include "temp_dir.h"
#include "theme.h"

namespace {

using side_trees::Expansion;
using side_trees::TagRow;

// Every call of draw shows its rows in this one area, WIDTH points wide from x 0, so the positions
// and wrap widths the tests expect can be worked out from WIDTH alone.
const gui::Id AREA = gui::Id::make("trees-area");
constexpr float WIDTH = 300;

// ---- The row

class Row : public ::testing::Test {
protected:
    // One frame with the given rows one under the other from the area's top; returns their
    // clicks and the heights they took.
    struct Drawn {
        // Both lists run parallel to the rows given to draw: entry i holds the clicks and the
        // height of row i.
        std::vector<side_trees::RowClicks> clicks;
        std::vector<float> heights;
    };
    // The defaults describe a top-level leaf without a count, a fill or a colour of its own, so a
    // test names only the fields it is about. An empty count stands for a row that shows none.
    struct Spec {
        std::string label;
        std::size_t depth = 0;
        Expansion expansion = Expansion::Leaf;
        std::string count;
        bool active = false;
        std::optional<gui::Color> colour;
    };
    // Runs a single frame, so the clicks it returns come from pointer input given to the harness
    // before the call. Expansion and active state are passed in again each time: a click on a
    // chevron changes nothing in the rows unless the test changes its Spec.
    Drawn draw(const std::vector<Spec>& rows) {
        Drawn drawn;
        h.frame([&](gui::Context& ctx) {
            gui::show_area(
                ctx, AREA, {.position = {0, 0}, .size = gui::Vec2{WIDTH, 600}}, [&](gui::Ui& ui) {
                    // Without this the gap between items would be counted into the heights of the
                    // rows after the first, and they would no longer equal the row's own height.
                    ui.style_mut().spacing.item_spacing.y = 0;
                    for (std::size_t i = 0; i < rows.size(); ++i) {
                        const Spec& s = rows[i];
                        const float before = ui.min_rect().max.y;
                        drawn.clicks.push_back(side_trees::tree_row(
                            ui, palette, gui::Id::make("row", i), s.label, s.depth, s.expansion,
                            s.count, s.active, s.colour));
                        // The area starts at y 0, so the first row's bottom is already its height.
                        // A later row subtracts the bottom of the one before: a row that ends at
                        // 54 under one that ends at 27 is 27 high.
                        drawn.heights.push_back(ui.min_rect().max.y - (i == 0 ? 0 : before));
                    }
                });
        });
        return drawn;
    }
    // The vertices of the last frame in `colour`.
    std::vector<gui::Vec2> vertices(gui::Color colour) const {
        // Matches the packed colour exactly and searches every draw list of the frame, so whatever
        // else is painted in the same colour is found too. Tests that look for one label give it a
        // red of its own for that reason.
        std::vector<gui::Vec2> found;
        for (const ImDrawList* list : h.runner.last_output().draw_lists) {
            for (const ImDrawVert& v : list->VtxBuffer) {
                if (v.col == gui::to_im(colour)) found.push_back({v.pos.x, v.pos.y});
            }
        }
        return found;
    }
    // Lays the label out apart from tree_row, with the 13 point proportional font, to give the
    // wrapped text's height that a row's height is compared with. A row drawn in another font or
    // size would no longer agree with it.
    float label_height(std::string_view label, float wrap) {
        return gui::text_engine(h.context)
            .layout_text(label,
                         gui::TextFormat::simple(gui::FontId{13, gui::FontFamily::proportional()}),
                         {.max_width = wrap})
            ->rect()
            .height();
    }

    // One harness serves all the frames of a test, so the pointer stays where an earlier step left
    // it. Tests that depend on hovering move it first.
    gui::testing::Harness h;
    // The rows are painted with this palette and the tests search for its colours, so the
    // expectations follow the theme instead of repeating colour values.
    theme::Palette palette = theme::palette(true, 0);
};

// A label starts at 35 + 17 * depth, so depth 3 gives 35 + 51 = 86, and guide i stands at 23.5 +
// 17 * i, so guide 2 is at 57.5. The drawn vertices are then held against these same functions,
// which ties the numbers to what is painted.
TEST_F(Row, LabelsStartThirtyFiveInAndEachLevelAddsSeventeenAndAGuide) {
    EXPECT_EQ(side_trees::label_x(0), 35);
    EXPECT_EQ(side_trees::label_x(1), 52);
    EXPECT_EQ(side_trees::label_x(3), 86);
    const gui::Color red = gui::Color::rgb(250, 0, 0);
    for (std::size_t depth : {0u, 1u, 3u}) {
        draw({{.label = "Etiqueta", .depth = depth, .colour = red}});
        const std::vector<gui::Vec2> text = vertices(red);
        ASSERT_FALSE(text.empty());
        const float left = std::ranges::min(text, {}, &gui::Vec2::x).x;
        EXPECT_GE(left, side_trees::label_x(depth)) << depth;
        // The leftmost vertex may lie up to three points right of the label's start, because a
        // glyph's outline need not begin exactly at its origin.
        EXPECT_LT(left, side_trees::label_x(depth) + 3) << depth;
        // Every guide is a thin line: the renderer's vertices lie within two points of it.
        std::vector<std::size_t> per_guide(depth, 0);
        // Guides are recognised by the hover tint. At depth 0 there is no guide to be near, so a
        // single vertex in that colour fails the test.
        for (const gui::Vec2 v : vertices(palette.hover_tint)) {
            bool near = false;
            for (std::size_t i = 0; i < depth; ++i) {
                if (std::abs(v.x - side_trees::guide_x(i)) <= 2.01f) {
                    near = true;
                    // Counted for each guide because nearness alone would also pass if a guide
                    // were missing: the check after the loop wants at least one vertex for each
                    // level above the row.
                    ++per_guide[i];
                }
            }
            EXPECT_TRUE(near) << depth << ": a stray guide vertex at " << v.x;
        }
        for (std::size_t i = 0; i < depth; ++i) EXPECT_GT(per_guide[i], 0u) << depth << " " << i;
    }
    EXPECT_EQ(side_trees::guide_x(0), 23.5f);
    EXPECT_EQ(side_trees::guide_x(2), 57.5f);
}

// The height is the wrapped label's plus 10, with 27 as the floor: a text 5 high would give 15 and
// so gets 27. The drawn row and row_height have to agree, or rows placed by the computed height
// would overlap or leave gaps.
TEST_F(Row, ALongLabelWrapsAndTheRowGrowsToItsHeightPlusTenNeverBelowTwentySeven) {
    const std::string longo =
        "uma etiqueta com um nome muito comprido que não cabe numa linha só do painel";
    const Drawn d = draw({{.label = "curta"}, {.label = longo, .count = "3"}});
    EXPECT_EQ(d.heights[0], 27);
    // The long row carries a count, so its label wraps at 300 - 35 - 52 = 213 points. Passing
    // false here would measure it at 247 and could expect fewer lines than are drawn.
    const float wrap = side_trees::wrap_width(WIDTH, 0, true);
    const float tall = label_height(longo, wrap);
    // Makes sure that the label really takes more than two lines at this width; otherwise the
    // height checks below would say nothing about wrapping.
    EXPECT_GT(tall, 2 * label_height("curta", wrap));
    EXPECT_FLOAT_EQ(d.heights[1], tall + 10);
    EXPECT_FLOAT_EQ(side_trees::row_height(h.context, longo, 0, true, WIDTH), tall + 10);
    EXPECT_EQ(side_trees::row_height(5), 27);
}

TEST_F(Row, TheCountReservesFiftyTwoPointsOnlyWhenGiven) {
    EXPECT_EQ(side_trees::right_reserve(true), 52);
    EXPECT_EQ(side_trees::right_reserve(false), 18);
    EXPECT_EQ(side_trees::wrap_width(WIDTH, 0, true), 300 - 35 - 52);
    EXPECT_EQ(side_trees::wrap_width(WIDTH, 0, false), 300 - 35 - 18);
    // At depth 20 the label starts at 35 + 340 = 375, already outside the 300 points, and the
    // plain difference would be -93. The floor of 30 keeps the layout from getting a negative
    // width.
    EXPECT_EQ(side_trees::wrap_width(WIDTH, 20, false), 30);  // never narrower
    const gui::Color red = gui::Color::rgb(250, 0, 0);
    for (const bool with_count : {true, false}) {
        // Single letters between spaces let a line break almost anywhere, so the longest line
        // comes close to the limit. With a count the right edge must lie above 228 and at most at
        // 248, without one above 262 and at most at 282.
        draw({{.label = "a b c d e f g h i j k l m n o p q r s t u v w x y z a b c d e f g h i j",
               .count = with_count ? "12" : "",
               .colour = red}});
        const float right = std::ranges::max(vertices(red), {}, &gui::Vec2::x).x;
        EXPECT_LE(right, WIDTH - side_trees::right_reserve(with_count)) << with_count;
        EXPECT_GT(right, WIDTH - side_trees::right_reserve(with_count) - 20) << with_count;
    }
}

TEST_F(Row, AChevronClickFoldsWithoutARowClickAndARowClickIsOnlyThat) {
    const std::vector<Spec> rows = {{.label = "proj", .expansion = Expansion::Open, .count = "2"}};
    // A frame with the row goes first, so that the clicks below fall on something already laid
    // out.
    draw(rows);
    // Half of the 27 points a one-line row is high.
    const float cy = 13.5f;
    const struct {
        gui::Vec2 at;
        bool row, chevron;
    } cases[] = {
        {{35 - 12, cy}, false, true},
        {{35 - 20, cy}, false, true},
        {{150, cy}, true, false},
        {{35 - 25, cy}, true, false},
    };
    for (const auto& c : cases) {
        // The label starts at 35, so the cases click at x 23 and 15, which fold, and at 150 and
        // 10, which belong to the row. The point at 10 shows that the chevron's place ends before
        // the row's left edge.
        h.move(c.at);
        h.click(c.at);
        const Drawn d = draw(rows);
        // Both flags are checked in every case because a click must reach exactly one of them: a
        // fold that also counted as a row click would select the row as well.
        EXPECT_EQ(d.clicks[0].row, c.row) << c.at.x;
        EXPECT_EQ(d.clicks[0].chevron, c.chevron) << c.at.x;
    }
    // A leaf has no chevron: the same place is the row's.
    draw({{.label = "proj"}});
    h.click({35 - 12, cy});
    const Drawn leaf = draw({{.label = "proj"}});
    EXPECT_TRUE(leaf.clicks[0].row);
    EXPECT_FALSE(leaf.clicks[0].chevron);
}

TEST_F(Row, AnExplicitColourOverridesTheTextColoursWhileTheActiveFillStillMarksTheRow) {
    const gui::Color red = gui::Color::rgb(250, 0, 0);
    const struct {
        bool active;
        std::optional<gui::Color> colour;
        gui::Color text;
    } cases[] = {
        {true, std::nullopt, palette.text},
        {false, std::nullopt, palette.text_muted},
        {true, red, red},
        {false, red, red},
    };
    // The pointer goes outside the 300 point wide area, so hovering cannot change the colours that
    // are searched for.
    h.move({500, 500});
    for (const auto& c : cases) {
        draw({{.label = "Plano", .active = c.active, .colour = c.colour}});
        EXPECT_FALSE(vertices(c.text).empty());
        // An explicit colour has to replace both the active and the muted text colour. Finding red
        // alone would not show that nothing is still painted in one of the others.
        if (c.colour) {
            EXPECT_TRUE(vertices(palette.text).empty());
            EXPECT_TRUE(vertices(palette.text_muted).empty());
        }
        // The fill follows the active flag in both directions, whether or not the text has its own
        // colour.
        EXPECT_EQ(!vertices(palette.active_tint).empty(), c.active);
    }
}

// ---- Tags

vault::Meta tagged(std::initializer_list<const char*> tags) {
    // Tags go in bare, without the number sign they carry in a note's text.
    vault::Meta m;
    for (const char* t : tags) m.tags.insert(t);
    return m;
}

// Nested, each tag gives one key for each non-empty piece, joined to the pieces before it: a//b/
// gives a and a/b, and a lone slash gives nothing. A prefix shared by two tags appears once. Flat,
// the tag is kept as written, so the lone slash stays a key.
TEST(DocumentKeys, NestedKeysArePrefixesAtSlashesWithoutEmptyPieces) {
    const struct {
        vault::Meta meta;
        bool nested;
        std::vector<std::string> keys;
    } cases[] = {
        {tagged({"proj/a", "proj/b"}), true, {"proj", "proj/a", "proj/b"}},
        {tagged({"proj/a", "proj/b"}), false, {"proj/a", "proj/b"}},
        {tagged({"a//b/"}), true, {"a", "a/b"}},
        {tagged({"a/b/c"}), true, {"a", "a/b", "a/b/c"}},
        {tagged({"/x"}), true, {"x"}},
        {tagged({"/"}), true, {}},
        {tagged({"/"}), false, {"/"}},
        {tagged({}), true, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(side_trees::document_keys(c.meta, c.nested), c.keys);
    }
}

std::vector<std::pair<std::string, std::size_t>> paths_and_depths(const std::vector<TagRow>& rows) {
    // Keeps only what the order and nesting tables compare; the labels, counts and child flags are
    // checked on whole rows further down.
    std::vector<std::pair<std::string, std::size_t>> out;
    for (const TagRow& r : rows) out.emplace_back(r.path, r.depth);
    return out;
}

TEST(TagRows, NestedUnderPrefixesSortedByCountThenNaturalOrderFoldsHideChildren) {
    // proj, t2 and t10 share the count 3, so only natural order separates them, and it puts t2
    // before t10 because 2 is less than 10. Sorting works among siblings: proj/b with 2 precedes
    // proj/a with 1, and both stay under proj. Folding t2, which has no children, changes nothing.
    const side_trees::TagCounts counts = {{"proj", 3}, {"proj/a", 1}, {"proj/b", 2},
                                          {"t10", 3},  {"t2", 3},     {"z", 5}};
    using P = std::vector<std::pair<std::string, std::size_t>>;
    const struct {
        bool by_name;
        std::set<std::string, std::less<>> collapsed;
        P rows;
    } cases[] = {
        {false, {}, {{"z", 0}, {"proj", 0}, {"proj/b", 1}, {"proj/a", 1}, {"t2", 0}, {"t10", 0}}},
        {true, {}, {{"proj", 0}, {"proj/a", 1}, {"proj/b", 1}, {"t2", 0}, {"t10", 0}, {"z", 0}}},
        {true, {"proj"}, {{"proj", 0}, {"t2", 0}, {"t10", 0}, {"z", 0}}},
        {true,
         {"t2"},
         {{"proj", 0}, {"proj/a", 1}, {"proj/b", 1}, {"t2", 0}, {"t10", 0}, {"z", 0}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(paths_and_depths(side_trees::tag_rows(counts, true, c.by_name, c.collapsed)),
                  c.rows);
    }
    const std::vector<TagRow> rows = side_trees::tag_rows(counts, true, true, {});
    // The values are the path, the label, the depth, the count and whether the row has children. A
    // nested row is labelled with its last piece, so proj/a shows as a.
    EXPECT_EQ(rows[0], (TagRow{"proj", "proj", 0, 3, true}));
    EXPECT_EQ(rows[1], (TagRow{"proj/a", "a", 1, 1, false}));
    // Flat, every tag is top-level and shows its whole path.
    const std::vector<TagRow> flat = side_trees::tag_rows(counts, false, true, {"proj"});
    // proj is named as folded here, yet proj/a is still listed: without nesting there is no parent
    // to fold it under.
    EXPECT_EQ(flat[1], (TagRow{"proj/a", "proj/a", 0, 1, false}));
    EXPECT_EQ(flat.size(), counts.size());
}

class TagFiles : public ::testing::Test {
protected:
    // The files are on disk before the vault is opened, so its first reading already contains
    // them. The reference stays good until the fixture ends or open is called again, which
    // replaces the vault.
    vault::Vault& open(const std::vector<std::pair<std::string, std::string>>& files) {
        for (const auto& [path, text] : files) write(path, text);
        v.emplace(*vault::Vault::open(dir.path()));
        return *v;
    }
    // Changes only the disk. Once a vault is open, it takes the new text in with the next rescan.
    void write(const std::string& path, const std::string& text) const {
        std::filesystem::create_directories((dir / path).parent_path());
        dir.write(path, text);
    }
    // Declared before the vault, so it is destroyed after it and the vault does not outlive its
    // folder.
    TempDir dir;
    std::optional<vault::Vault> v;
};

TEST_F(TagFiles, ANoteCountsOnceForAPrefixWhenNestedAndEachTagWhenFlat) {
    // n.md has two tags under proj but adds only one to it; with m.md that makes 2. Flat, proj is
    // absent, because no note carries it as a whole tag.
    open({{"n.md", "#proj/a e #proj/b\n"}, {"m.md", "#proj/a\n"}, {"o.md", "nada\n"}});
    EXPECT_EQ(side_trees::tag_counts(*v, true),
              (side_trees::TagCounts{{"proj", 2}, {"proj/a", 2}, {"proj/b", 1}}));
    EXPECT_EQ(side_trees::tag_counts(*v, false),
              (side_trees::TagCounts{{"proj/a", 2}, {"proj/b", 1}}));
}

TEST_F(TagFiles, TheMemoEqualsAFreshBuildAfterEditsAdditionsDeletionsAndRenames) {
    open({{"a.md", "#x #y/z\n"}, {"b.md", "texto\n"}, {"c.md", "---\ntags: [y]\n---\n#w\n"}});
    side_trees::TagCountsMemo memo;
    // Updates the memo once and compares both forms with counts made from nothing, so a stale
    // nested or flat table shows up at the step that caused it.
    const auto same = [&](const char* when) {
        memo.update(*v);
        EXPECT_EQ(memo.counts(true), side_trees::tag_counts(*v, true)) << when;
        EXPECT_EQ(memo.counts(false), side_trees::tag_counts(*v, false)) << when;
    };
    same("opened");
    // The revision tells whoever built something from the counts whether to build it again: it
    // must stay when an edit leaves the counts alone and grow when they change.
    const std::uint64_t first = memo.revision();

    ASSERT_FALSE(v->set_text("b.md", "texto mais\n"));
    same("a keystroke without tags");
    EXPECT_EQ(memo.revision(), first);
    // The same two tags in the other order with more text around them: the note has changed, its
    // keys have not.
    ASSERT_FALSE(v->set_text("a.md", "#y/z #x e mais\n"));
    same("a keystroke beside tags");
    EXPECT_EQ(memo.revision(), first);

    ASSERT_FALSE(v->set_text("b.md", "texto #novo\n"));
    same("a tag added");
    EXPECT_GT(memo.revision(), first);
    const std::uint64_t second = memo.revision();

    write("d.md", "#x #d/e\n");
    ASSERT_TRUE(v->rescan());
    same("a note added");
    EXPECT_GT(memo.revision(), second);

    std::filesystem::remove(dir / "a.md");
    v->rescan();
    same("a note deleted");
    ASSERT_FALSE(v->set_text("c.md", "sem etiquetas\n"));
    same("tags removed");
    // w was in c.md alone, so its entry has to disappear instead of staying behind with a count of
    // zero.
    EXPECT_FALSE(memo.counts(true).contains("w"));

    // A rename first saves what is pending; a.md's unsaved text, its file gone, goes to a copy.
    (void)v->flush();
    v->rescan();
    same("pending texts saved");
    // A rename carries the document, its text and its tags to the new path: no count moves.
    const std::uint64_t third = memo.revision();
    const auto renamed = v->rename("d.md", "pasta/d2.md", true);
    ASSERT_TRUE(renamed) << renamed.error();
    same("a tagged note renamed");
    EXPECT_EQ(memo.revision(), third);
    ASSERT_FALSE(v->set_text("pasta/d2.md", "#x so\n"));
    same("the renamed note edited");
    EXPECT_FALSE(memo.counts(true).contains("d/e"));
    ASSERT_TRUE(v->rename("pasta", "outra", true));
    same("its folder renamed");
    // The memo is not updated between the edit and the rename, so it meets the new tag and the new
    // path together and must not lose the one to the other.
    ASSERT_FALSE(v->set_text("b.md", "texto #novo #b\n"));
    ASSERT_TRUE(v->rename("b.md", "b2.md", true));
    same("edited, then renamed before the next frame");

    write("g.md", "#g\n");
    ASSERT_TRUE(v->rescan());
    same("another note added");
    write("g.md", "#fora\n");
    ASSERT_TRUE(v->rescan());
    same("a note written outside and read again");
    EXPECT_TRUE(memo.counts(false).contains("fora"));
    EXPECT_FALSE(memo.counts(false).contains("g"));
    // e.md comes as g.md goes, so the number of notes stays the same: comparing totals would not
    // be enough to notice this change.
    write("e.md", "#x\n");
    std::filesystem::remove(dir / "g.md");
    ASSERT_TRUE(v->rescan());
    same("one note gone and another come in one rescan");
    EXPECT_FALSE(memo.counts(false).contains("fora"));
}

// ---- Headings

TEST(HeadingParents, TheNearestEarlierHeadingWithASmallerLevel) {
    using O = std::optional<std::size_t>;
    // For the levels 1, 3, 2, 3 the third heading passes over the 3 before it and takes the 1, and
    // the last takes the 2. Equal levels are siblings, so in 2, 2, 1, 2 the first three have no
    // parent.
    const struct {
        std::vector<unsigned> levels;
        std::vector<O> parents;
    } cases[] = {
        {{1, 3, 2, 3}, {O{}, O{0}, O{0}, O{2}}},
        {{2, 2, 1, 2}, {O{}, O{}, O{}, O{2}}},
        {{3, 1, 2}, {O{}, O{}, O{1}}},
        {{}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(side_trees::heading_parents(c.levels), c.parents);
}

// A link shows its alias if it has one and its target otherwise. Removing a block mark or a
// comment leaves the spaces around it, hence the trailing space after Fim and the two between
// Antes and depois.
TEST(Plain, VisibleTextAndLinkLabelsWithoutMarkup) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"**Plano** de [[Projeto|obra]]", "Plano de obra"},
        {"[[Projeto]]", "Projeto"},
        {"Uso de `código` e ==realce==", "Uso de código e realce"},
        {"Com [rótulo](x.md) no meio", "Com rótulo no meio"},
        {"Fim ^bloco1", "Fim "},
        {"Antes %%nota%% depois", "Antes  depois"},
        {"Sem nada", "Sem nada"},
    };
    for (const auto& c : cases) EXPECT_EQ(side_trees::plain(c.text), c.shown) << c.text;
}

TEST(CurrentHeading, TheCaretsHeadingElseTheClickedOneElseTheFirst) {
    const std::vector<vault::Heading> hs = {{1, 2, "A"}, {2, 5, "B"}, {2, 9, "C"}};
    using O = std::optional<std::size_t>;
    const struct {
        O caret, clicked;
        std::size_t want;
    } cases[] = {
        {5, {}, 1}, {7, 9, 1}, {100, {}, 2}, {2, {}, 0},  {0, 9, 2},
        {0, {}, 0}, {0, 4, 0}, {{}, 5, 1},   {{}, {}, 0}, {{}, 77, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(side_trees::current_heading(hs, c.caret, c.clicked), c.want)
            << c.caret.value_or(999) << " " << c.clicked.value_or(999);
    }
}

TEST(OutlineMemo, KeptByTheNotesStampAndTheCaretLineByBufferAndCaret) {
    TempDir dir;
    dir.write("n.md", "# Um\ntexto\n## Dois\n");
    vault::Vault v = *vault::Vault::open(dir.path());
    side_trees::OutlineView view;
    const side_trees::Outline* o = view.outline(v, "n.md");
    ASSERT_TRUE(o);
    // Copied out because o is assigned again after the edit. An equal serial means that the
    // outline was kept, a different one that it was made anew.
    const std::uint64_t serial = o->serial;
    EXPECT_EQ(o->labels, (std::vector<std::string>{"Um", "Dois"}));
    EXPECT_EQ(o->depths, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(o->has_children, (std::vector<bool>{true, false}));
    EXPECT_EQ(view.outline(v, "n.md")->serial, serial);
    ASSERT_FALSE(v.set_text("n.md", "# Um\ntexto\n## **Dois**\n"));
    o = view.outline(v, "n.md");
    EXPECT_NE(o->serial, serial);
    EXPECT_EQ(o->labels[1], "Dois");
    // The lowered text keeps the markup that the label drops, so the two lists differ in more than
    // case.
    EXPECT_EQ(o->lower[1], "**dois**");
    EXPECT_EQ(view.outline(v, "nenhuma.md"), nullptr);

    EXPECT_EQ(view.caret_line("ä\nb\nc", 1, 0), 0);
    EXPECT_EQ(view.caret_line("ä\nb\nc", 2, 2), 1);
    EXPECT_EQ(view.caret_line("ä\nb\nc", 3, 99), 2);
}

// The labels an edit leaves alone are taken over, those it touched read again: after every edit
// of a table the outline equals one made afresh by a view that never saw the note before.
TEST(OutlineMemo, AfterEachEditTheOutlineEqualsAFreshOne) {
    TempDir dir;
    dir.write("n.md", "# Um\ntexto\n## Dois [[a|b]]\n### Três\n## Quatro\n");
    vault::Vault v = *vault::Vault::open(dir.path());
    side_trees::OutlineView view;
    ASSERT_TRUE(view.outline(v, "n.md"));
    // The edits insert, relabel, remove and add headings at both ends, then clear them all. The
    // last two repeat one title: in the final step the middle heading changes its level but not
    // its label, so depths and child flags must be worked out again even where the label is taken
    // over.
    const char* edits[] = {
        "# Um\ntexto\n## Dois [[a|b]]\n## Novo **meio**\n### Três\n## Quatro\n",
        "# Um\ntexto\n## Dois [[a|c]]\n## Novo **meio**\n### Três\n## Quatro\n",
        "# Um\ntexto\n## Novo **meio**\n### Três\n## Quatro\n",
        "# Zero\n# Um\ntexto\n## Novo **meio**\n### Três\n## Quatro\n## Fim\n",
        "# Zero\n# Um\n## Fim\n",
        "sem títulos\n",
        "# Um\n# Um\n# Um\n",
        "# Um\n## Um\n# Um\n",
    };
    for (const char* text : edits) {
        ASSERT_FALSE(v.set_text("n.md", text));
        // Made anew for each edit, while view lives through the whole table and brings along what
        // it kept from the texts before.
        side_trees::OutlineView fresh;
        const side_trees::Outline* kept = view.outline(v, "n.md");
        const side_trees::Outline* made = fresh.outline(v, "n.md");
        ASSERT_TRUE(kept && made);
        EXPECT_EQ(kept->labels, made->labels) << text;
        EXPECT_EQ(kept->lower, made->lower) << text;
        EXPECT_EQ(kept->depths, made->depths) << text;
        EXPECT_EQ(kept->has_children, made->has_children) << text;
    }
}

}  // namespace

namespace {

// The rows' tops after every edit equal those of a view that never saw the note, at a width
// where every label stays on one row and at one where the long ones wrap: the widths measured
// for the headings an edit left alone are taken over from the right headings.
TEST(OutlineMemo, AfterEachEditTheRowsEqualAFreshViewsAtEveryWidth) {
    TempDir dir;
    const std::string long_heading = "## Um título longo que não cabe numa linha estreita";
    dir.write("n.md", "# Um\ntexto\n" + long_heading + "\n### Três\n");
    vault::Vault v = *vault::Vault::open(dir.path());
    gui::testing::Harness h;
    side_trees::OutlineView view;
    // Both views draw through the same harness, so their labels are measured with the same fonts.
    // A note without an outline would leave the result empty.
    const auto rows = [&](side_trees::OutlineView& of, float width) {
        side_trees::OutlineView::Shown shown;
        h.frame([&](gui::Context& ctx) {
            const side_trees::Outline* o = of.outline(v, "n.md");
            if (o) shown = of.shown(ctx, *o, "", {}, width);
        });
        return shown;
    };
    // Fills the view at the wide width before the first edit, so that there are measured widths to
    // take over.
    rows(view, 300);
    const std::string edits[] = {
        "# Um\ntexto\n## Curto\n" + long_heading + "\n### Três\n",
        "# Um\n" + long_heading + "\n## Curto\n### Três\n",
        "# Um\n" + long_heading + " e mais\n## Curto\n### Três\n",
        "# Um\n## Curto\n### Três\n" + long_heading + "\n",
        long_heading + "\n" + long_heading + "\n",
        "sem títulos\n",
        "# Um\n" + long_heading + "\n",
    };
    for (const std::string& text : edits) {
        ASSERT_FALSE(v.set_text("n.md", text));
        // The kept view changes width twice for each edit, so the tops from 300 must not be reused
        // at 120, where the long heading wraps and pushes down the rows after it.
        for (const float width : {300.0f, 120.0f}) {
            side_trees::OutlineView fresh;
            const side_trees::OutlineView::Shown kept = rows(view, width);
            const side_trees::OutlineView::Shown made = rows(fresh, width);
            EXPECT_EQ(kept.rows, made.rows) << text << " at " << width;
            EXPECT_EQ(kept.tops, made.tops) << text << " at " << width;
        }
    }
}

// After each edit the caret's line equals a count over the whole text, whether the caret is
// before the edit, on it, or far after it (past the places kept from before), and when the
// change since the last text is not known.
TEST(OutlineMemo, TheCaretLineAfterAnEditEqualsACountOverTheText) {
    std::string text;
    // ç and ã take two bytes each, so places in bytes and in characters drift apart by two with
    // each line. A count that confused them would be far off in a text this long.
    for (int i = 0; text.size() < 100 * 1024; ++i) text += "linha ção " + std::to_string(i) + "\n";
    std::vector<std::string> texts{text};
    // Reads texts through a reference, so it sees each version as it is added. With two texts only
    // stamp 0 has a known change, since 0 + 2 equals the size.
    const auto since = [&texts](std::uint64_t stamp) -> std::optional<platform::TextChange> {
        // The stamps are the texts' numbers; the last but one is the only one known.
        if (stamp + 2 != texts.size()) return std::nullopt;
        return platform::change_between(texts[stamp], texts.back(), stamp, texts.size() - 1);
    };
    struct Step {
        // Counted in bytes, as std::string::replace takes them, unlike the caret below.
        std::size_t start, removed;
        std::string inserted;
        std::size_t caret;  // a character
        bool known = true;
    };
    const Step steps[] = {
        {60'000, 0, "x", 99'000},   // marks kept up to the edit, the rest counted on
        {60'000, 0, "\n", 60'001},  // a line split at the caret
        {60'000, 1, "", 60'000},    // and joined again
        {50'000, 4'000, "", 10},    // the caret before the edit
        {10, 0, "\n\n\n", 90'000},  // lines added before every place kept
        {0, 30'000, "ÇÃO\n", 5},    // the start cut away
        {1'000, 0, "novo\n", 70'000, false},
        {60'000, 0, "fim\n", 999'999},  // the caret past the text's end
    };
    side_trees::OutlineView view;
    EXPECT_EQ(view.caret_line(text, 0, 80'000, since),
              side_trees::OutlineView().caret_line(text, 0, 80'000));
    for (const Step& step : steps) {
        // The old version is copied and stays in the list, because since needs it to compare with
        // the new one. The new version's index becomes its stamp.
        texts.push_back(texts.back());
        texts.back().replace(step.start, step.removed, step.inserted);
        const std::uint64_t stamp = texts.size() - 1;
        // The long-lived view may start from the places it kept; for a step marked as not known it
        // gets an empty function and has no change to go by. The fresh view has nothing kept and
        // gives the count to compare with.
        const std::size_t line =
            view.caret_line(texts.back(), stamp, step.caret,
                            step.known ? since : side_trees::OutlineView::ChangeSince());
        EXPECT_EQ(line, side_trees::OutlineView().caret_line(texts.back(), stamp, step.caret))
            << step.start << " " << step.inserted << " caret " << step.caret;
    }
}

}  // namespace
