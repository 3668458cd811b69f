// Layout regions: where items go in each direction, wrapping, rows one widget high, the room
// left, widths, frames and child regions clipped to their rectangle.
#include <gtest/gtest.h>

#include "gui/core/layout_frame.h"
#include "gui/widgets/widgets.h"
#include "harness.h"

namespace gui {
namespace {

using testing::Harness;

const Id area_id = Id::make("test-area");
constexpr Rect area_rect{{100, 50}, {400, 450}};  // 300 wide

// Runs `content` in a region at `area_rect` with spacing (8, 3) and rows 20 high.
void in_area(Harness& h, const std::function<void(Ui&)>& content) {
    h.frame([&](Context& ctx) {
        Style style;
        style.spacing.item_spacing = {8, 3};
        style.spacing.interact_size = {40, 20};
        set_style(ctx, style);
        show_area(ctx, area_id, {.position = area_rect.min, .size = area_rect.size()}, content);
    });
}

TEST(Layout, TopDownStacksItemsWithSpacingAndAlignsAcross) {
    Harness h;
    std::vector<Rect> got;
    in_area(h, [&](Ui& ui) {
        got.push_back(ui.allocate_space({50, 10}));
        got.push_back(ui.allocate_space({70, 20}));
        ui.add_space(5);
        got.push_back(ui.allocate_space({10, 10}));
        ui.with_layout(Layout::top_down(Align::Max), [&](Ui& right) {
            got.push_back(right.allocate_space({30, 10}));
        });
        ui.with_layout(Layout::top_down(Align::Center), [&](Ui& mid) {
            got.push_back(mid.allocate_space({30, 10}));
        });
        ui.with_layout(Layout::top_down().with_cross_justify(), [&](Ui& full) {
            got.push_back(full.allocate_space({30, 10}));
        });
        EXPECT_FLOAT_EQ(ui.available_width(), 300);
    });
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0], (Rect{{100, 50}, {150, 60}}));
    EXPECT_EQ(got[1], (Rect{{100, 63}, {170, 83}}));
    EXPECT_EQ(got[2], (Rect{{100, 91}, {110, 101}}));  // 83 + 3 spacing + 5 space
    EXPECT_EQ(got[3], (Rect{{370, 104}, {400, 114}}));
    EXPECT_EQ(got[4], (Rect{{235, 117}, {265, 127}}));
    EXPECT_EQ(got[5], (Rect{{100, 130}, {400, 140}}));
}

TEST(Layout, RowsAreOneWidgetHighWithItemsCentred) {
    Harness h;
    std::vector<Rect> got;
    Rect row;
    float room_after_first = 0;
    in_area(h, [&](Ui& ui) {
        ui.horizontal([&](Ui& r) {
            got.push_back(r.allocate_space({40, 10}));
            room_after_first = r.available_width();
            got.push_back(r.allocate_space({20, 20}));
            row = r.min_rect();
        });
        got.push_back(ui.allocate_space({10, 10}));
    });
    EXPECT_EQ(got[0], (Rect{{100, 55}, {140, 65}}));  // centred in the 20-point row
    EXPECT_EQ(got[1], (Rect{{148, 50}, {168, 70}}));
    EXPECT_FLOAT_EQ(room_after_first, 300 - 48);
    EXPECT_EQ(row, (Rect{{100, 50}, {168, 70}}));
    EXPECT_EQ(got[2], (Rect{{100, 73}, {110, 83}}));  // below the whole row
}

// A label laid before a taller field centres on the row as the field made it in the frame
// before; the row follows the field when it goes.
TEST(Layout, ACentredRowCentresItsItemsOnTheTallestItemOfTheFrameBefore) {
    Harness h;
    const auto row_of = [&](bool with_field) {
        std::vector<Rect> got;
        in_area(h, [&](Ui& ui) {
            const auto content = [&](Ui& r) {
                got.push_back(r.allocate_space({40, 10}));
                if (with_field) got.push_back(r.allocate_space({20, 30}));
            };
            ui.horizontal_centred(ui.make_id("row"), content);
            ui.horizontal_wrapped_centred(ui.make_id("wrapped"), content);
        });
        return got;
    };
    std::vector<Rect> first = row_of(true);
    EXPECT_EQ(first[0], (Rect{{100, 55}, {140, 65}})) << "nothing known yet: the 20-point row";
    std::vector<Rect> second = row_of(true);
    EXPECT_EQ(second[0], (Rect{{100, 60}, {140, 70}}));
    EXPECT_EQ(second[1], (Rect{{148, 50}, {168, 80}}));
    EXPECT_EQ(second[2], (Rect{{100, 93}, {140, 103}})) << "a wrapped row's first line too";
    EXPECT_EQ(second, row_of(true)) << "and it stays";
    std::vector<Rect> alone;
    for (int frame = 0; frame < 3; ++frame) alone = row_of(false);
    EXPECT_EQ(alone[0], (Rect{{100, 55}, {140, 65}})) << "back to one widget high";
}

// A field in a child region counts as its own height, not the row's frame the child takes:
// once the field gives way to a small item, the row is one widget high again instead of
// keeping itself tall.
TEST(Layout, ACentredRowFollowsAFieldInAChildRegionBackDown) {
    Harness h;
    const auto label_of = [&](bool with_field) {
        Rect label;
        in_area(h, [&](Ui& ui) {
            ui.horizontal_centred(ui.make_id("row"), [&](Ui& r) {
                label = r.allocate_space({40, 10});
                r.with_layout(Layout::right_to_left(), [&](Ui& controls) {
                    controls.allocate_space({20, with_field ? 30.0f : 10.0f});
                });
            });
        });
        return label;
    };
    label_of(true);
    EXPECT_EQ(label_of(true), (Rect{{100, 60}, {140, 70}}));
    label_of(false);
    EXPECT_EQ(label_of(false), (Rect{{100, 55}, {140, 65}}));
}

// A row that comes or goes before a centred row leaves it as it was: its measure is its own.
TEST(Layout, ACentredRowKeepsItsMeasureWhenARowBeforeItComesAndGoes) {
    Harness h;
    const auto rows = [&](bool with_first) {
        Rect label;
        in_area(h, [&](Ui& ui) {
            if (with_first) {
                ui.horizontal_centred(ui.make_id("first"), [&](Ui& r) {
                    r.allocate_space({20, 60});
                });
            }
            ui.horizontal_centred(ui.make_id("second"), [&](Ui& r) {
                label = r.allocate_space({40, 10});
                r.allocate_space({20, 30});
            });
        });
        return label.center().y - (with_first ? 63.0f : 0.0f);
    };
    rows(false);
    const float settled = rows(false);
    EXPECT_EQ(rows(true), settled);
    EXPECT_EQ(rows(false), settled);
}

// A row that measured differently asks for the next frame at once, so the window settles
// without input; a settled row asks for nothing.
TEST(Layout, ACentredRowThatChangedHeightAsksForTheNextFrame) {
    Harness h;
    const auto row = [&](float field) {
        in_area(h, [&](Ui& ui) {
            ui.horizontal_centred(ui.make_id("row"), [&](Ui& r) { r.allocate_space({20, field}); });
        });
        return h.context.repaint_requests()->take().has_value();
    };
    EXPECT_TRUE(row(30));
    EXPECT_FALSE(row(30));
    EXPECT_TRUE(row(12));
    EXPECT_FALSE(row(12));
}

// A column beside a taller item centres on the row once both heights are known.
TEST(Layout, ACentredColumnCentresOnItsRow) {
    Harness h;
    Rect label, field;
    for (int frame = 0; frame < 2; ++frame) {
        in_area(h, [&](Ui& ui) {
            ui.horizontal_centred(ui.make_id("row"), [&](Ui& r) {
                r.vertical_centred([&](Ui& column) { label = column.allocate_space({40, 10}); });
                field = r.allocate_space({20, 30});
            });
        });
        if (frame == 0) {
            EXPECT_EQ(label, (Rect{{100, 50}, {140, 60}})) << "nothing known yet";
        }
    }
    EXPECT_EQ(field, (Rect{{148, 50}, {168, 80}}));
    EXPECT_EQ(label.center().y, field.center().y);
}

TEST(Layout, RightToLeftStartsAtTheRightEdge) {
    Harness h;
    std::vector<Rect> got;
    in_area(h, [&](Ui& ui) {
        ui.with_layout(Layout::right_to_left(), [&](Ui& r) {
            r.set_max_height(20);
            got.push_back(r.allocate_space({40, 20}));
            got.push_back(r.allocate_space({30, 10}));
            EXPECT_FLOAT_EQ(r.available_width(), 300 - 40 - 8 - 30 - 8);
        });
    });
    EXPECT_EQ(got[0], (Rect{{360, 50}, {400, 70}}));
    EXPECT_EQ(got[1], (Rect{{322, 55}, {352, 65}}));
}

struct WrapCase {
    Direction direction;
    // Left edges of five items 100 wide in a 300-point region.
    std::vector<Vec2> corners;
};

class Wrapping : public ::testing::TestWithParam<WrapCase> {};

TEST_P(Wrapping, ItemsThatDoNotFitGoToTheNextRow) {
    Harness h;
    std::vector<Rect> got;
    in_area(h, [&](Ui& ui) {
        const Layout layout = GetParam().direction == Direction::LeftToRight
                                  ? Layout::left_to_right().with_wrap()
                                  : Layout::right_to_left().with_wrap();
        ui.with_layout(layout, [&](Ui& r) {
            r.set_max_height(20);
            got.push_back(r.allocate_space({100, 20}));
            got.push_back(r.allocate_space({100, 30}));  // a taller item makes its row taller
            got.push_back(r.allocate_space({100, 20}));
            got.push_back(r.allocate_space({100, 20}));
            got.push_back(r.allocate_space({320, 20}));  // too wide for any row: alone on one
        });
    });
    ASSERT_EQ(got.size(), GetParam().corners.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].min, GetParam().corners[i]) << "item " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachDirection, Wrapping,
    ::testing::Values(
        WrapCase{Direction::LeftToRight, {{100, 50}, {208, 50}, {100, 83}, {208, 83}, {100, 106}}},
        WrapCase{Direction::RightToLeft, {{300, 50}, {192, 50}, {300, 83}, {192, 83}, {80, 106}}}));

TEST(Layout, LabelsWrapAtTheRoomLeftInAColumnButNotInARow) {
    Harness h;
    Rect column_label, row_label;
    const std::string text = "uma frase longa que precisa de mais de uma linha para caber aqui";
    in_area(h, [&](Ui& ui) {
        ui.vertical([&](Ui& col) {
            col.set_width(120);
            column_label = label(col, text).rect;
        });
        ui.horizontal([&](Ui& row) { row_label = label(row, text).rect; });
    });
    EXPECT_LE(column_label.width(), 120);
    EXPECT_GT(column_label.height(), 40);  // several rows
    EXPECT_GT(row_label.width(), 120);
    EXPECT_LT(row_label.height(), 25);
}

TEST(Layout, ChildAtARectangleIsClippedToItAndToItsParent) {
    Harness h;
    Rect child_clip, outside_clip;
    Response seen;
    in_area(h, [&](Ui& ui) {
        Ui child = ui.child_at({{350, 60}, {500, 100}}, Layout::top_down());
        child_clip = child.clip_rect();
        Ui nested = child.child_at({{360, 90}, {380, 200}}, Layout::top_down());
        outside_clip = nested.clip_rect();
        seen = nested.allocate_response({20, 50}, Sense::clickable());
        EXPECT_EQ(ui.min_rect().size(), (Vec2{0, 0}));  // the parent used no room
    });
    EXPECT_EQ(child_clip, (Rect{{350, 60}, {400, 100}}));
    EXPECT_EQ(outside_clip, (Rect{{360, 90}, {380, 100}}));
    // Only the visible part of a clipped widget takes the pointer.
    h.click({370, 95});
    in_area(h, [&](Ui& ui) {
        Ui child = ui.child_at({{350, 60}, {500, 100}}, Layout::top_down());
        Ui nested = child.child_at({{360, 90}, {380, 200}}, Layout::top_down());
        seen = nested.allocate_response({20, 50}, Sense::clickable());
    });
    EXPECT_TRUE(seen.clicked);
    h.click({370, 120});
    in_area(h, [&](Ui& ui) {
        Ui child = ui.child_at({{350, 60}, {500, 100}}, Layout::top_down());
        Ui nested = child.child_at({{360, 90}, {380, 200}}, Layout::top_down());
        seen = nested.allocate_response({20, 50}, Sense::clickable());
    });
    EXPECT_FALSE(seen.clicked);
}

TEST(Layout, WidthsSetOnAChildAreWhatItsParentAllocates) {
    Harness h;
    Rect column;
    float room = 0;
    float room_below = 0;
    in_area(h, [&](Ui& ui) {
        ui.horizontal([&](Ui& row) {
            row.vertical([&](Ui& col) {
                col.set_width(row.available_width() - 230);
                room = col.available_width();
                room_below = col.available_height();
                column = col.min_rect();
            });
        });
    });
    EXPECT_FLOAT_EQ(room, 70);
    EXPECT_FLOAT_EQ(column.width(), 70);
    // A column opened in a row may grow down to the bottom of the region, not just the row.
    EXPECT_FLOAT_EQ(room_below, 400);
}

TEST(Layout, FrameSurroundsItsContentWithTheInnerMargin) {
    Harness h;
    Rect frame_rect, inner;
    Rect after;
    in_area(h, [&](Ui& ui) {
        const Frame frame{.inner_margin = Margin::same(20), .fill = Color::white()};
        frame_rect = frame.show(ui, [&](Ui& in) { inner = in.allocate_space({50, 30}); });
        after = ui.allocate_space({10, 10});
    });
    EXPECT_EQ(inner, (Rect{{120, 70}, {170, 100}}));
    EXPECT_EQ(frame_rect, (Rect{{100, 50}, {190, 120}}));
    EXPECT_FLOAT_EQ(after.min.y, 123);
}

}  // namespace
}  // namespace gui
