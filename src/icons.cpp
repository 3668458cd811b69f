/*
 * Builds line icons as lists of polylines on a 24 by 24 grid, with y growing downwards, and
 * strokes them at any size. `shapes` collects the lines of one icon through chained calls on a
 * `Drawing`, and `paint` asks for them anew on each call, scales them and centres them on a point.
 * Closed outlines repeat their first point at the end. Nothing is filled, so a part that should
 * look covered has to be left out of the lines. A separate lookup picks the icon for a callout's
 * type word.
 */
#include "icons.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>

namespace icons {

namespace {

// Angles are written in degrees throughout, while std::cos and std::sin take radians.
constexpr float DEGREES = std::numbers::pi_v<float> / 180.0f;

// Collects an icon's polylines in the order they are drawn.
class Drawing {
public:
    // Points given as x, y pairs.
    Drawing& line(std::initializer_list<float> xy) {
        Polyline points;
        points.reserve(xy.size() / 2);
        // A point is made only while a whole pair is left, so an odd last number is dropped: five
        // numbers give two points.
        for (auto it = xy.begin(); it + 1 < xy.end(); it += 2) points.push_back({it[0], it[1]});
        lines_.push_back(std::move(points));
        // Returning the drawing lets calls be chained, and the order of the chain is the order of
        // the strokes.
        return *this;
    }
    // Takes the upper left corner and the size: box(3, 4, 18, 16) spans 3 to 21 across and 4 to 20
    // down.
    Drawing& box(float x, float y, float w, float h) {
        lines_.push_back(rrect(x, y, w, h));
        return *this;
    }
    // A full turn, whose last point falls back on the first, up to rounding.
    Drawing& circle(float cx, float cy, float r) { return arc(cx, cy, r, 0, 360); }
    Drawing& arc(float cx, float cy, float r, float a, float b) {
        // The qualification reaches the free function; the bare name would find this method.
        lines_.push_back(icons::arc(cx, cy, r, a, b));
        return *this;
    }
    // For outlines that are computed and not listed as numbers, such as the gear's.
    Drawing& add(Polyline points) {
        lines_.push_back(std::move(points));
        return *this;
    }
    // Moves the lines out and leaves the drawing without them, so this is the last call on it.
    std::vector<Polyline> take() { return std::move(lines_); }

private:
    std::vector<Polyline> lines_;
};

// Eight teeth around (12, 12): each a trapezoid from radius 7.5 out to radius 10.
Polyline gear_outline() {
    Polyline points;
    // Eight teeth of four points and the closing point: 8 * 4 + 1 = 33.
    points.reserve(33);
    // Adds the point at a distance and an angle from the centre; angle 0 points right and 90
    // points down, as y grows downwards.
    auto at = [&](float r, float angle) {
        points.push_back({12 + r * std::cos(angle * DEGREES), 12 + r * std::sin(angle * DEGREES)});
    };
    for (int k = 0; k < 8; ++k) {
        const float theta = 45.0f * k;
        // The foot of a tooth is 24 degrees wide and its tip 16. For k = 1 the foot runs from 33
        // to 57 degrees and the tip from 37 to 53. The next foot starts at 78, and the straight
        // line from 57 to 78 is the gap between the teeth.
        at(7.5f, theta - 12);
        at(10, theta - 8);
        at(10, theta + 8);
        at(7.5f, theta + 12);
    }
    // Back to the first foot, which draws the last gap, from 327 to 348 degrees.
    points.push_back(points.front());
    return points;
}

// The chain link that `Link`, `LinkIn` and `LinkOut` share, the right half left open in the
// last two for the arrow below it.
Drawing& half_open_link(Drawing& d) {
    // The right half stops at (21, 12), as the arrows take the room from y 15.5 to 20.5.
    return d.line({10, 13, 8, 15, 5, 15, 3, 13, 3, 11, 5, 9, 9, 9})
        .line({14, 11, 16, 9, 19, 9, 21, 11, 21, 12})
        .line({8, 12, 16, 12});
}

// A closed outline with the tab at its upper left. Like the two helpers below, it returns the
// drawing so that a case can chain its own marks.
Drawing& folder(Drawing& d) {
    return d.line({3, 6, 5, 4, 9, 4, 12, 7, 21, 7, 21, 19, 19, 20, 5, 20, 3, 19, 3, 6});
}

Drawing& clipboard(Drawing& d) {
    // The second box is the clip, from y 2 to 6, astride the board's top edge at y 4. The edge
    // runs on through it, as nothing is filled.
    return d.box(5, 4, 14, 17).box(9, 2, 6, 4);
}

// A closed sheet whose upper right corner is cut from (14, 3) to (19, 8).
Drawing& page(Drawing& d) {
    return d.line({14, 3, 6, 3, 5, 4, 5, 21, 19, 21, 19, 8, 14, 3});
}

}  // namespace

// Samples equal steps from angle `a` to angle `b`, clockwise on the screen when `b` is the larger.
// The arc has 16 chords whatever its span: a full circle turns 22.5 degrees per chord, an arc from
// 20 to 300 degrees 17.5.
Polyline arc(float cx, float cy, float r, float a, float b) {
    Polyline points;
    points.reserve(17);
    for (int i = 0; i <= 16; ++i) {
        // The product is a float, so dividing by 16 keeps the fraction. From 20 to 300 degrees, i
        // = 8 gives 20 + 8 * 280 / 16 = 160.
        const float t = (a + i * (b - a) / 16) * DEGREES;
        points.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
    }
    return points;
}

// The corners are cut by straight lines, not rounded by arcs. The points run clockwise from the
// top edge's left end, and the ninth repeats the first.
Polyline rrect(float x, float y, float w, float h) {
    // At most a third of either side, so that a straight part is left on small boxes: 18 by 16
    // cuts 2, while 6 by 4 cuts 4 / 3.
    const float c = std::min({w / 3, h / 3, 2.0f});
    return {{x + c, y},     {x + w - c, y}, {x + w, y + c}, {x + w, y + h - c}, {x + w - c, y + h},
            {x + c, y + h}, {x, y + h - c}, {x, y + c},     {x + c, y}};
}

// Each case adds its lines to the same drawing, so a forgotten `break` would add the next icon's
// lines as well. There is no default: a value without a case gives an empty list, and `paint` then
// draws nothing.
std::vector<Polyline> shapes(Icon icon) {
    Drawing d;
    switch (icon) {
        case Icon::SidebarLeft:
            d.box(3, 4, 18, 16).line({9, 4, 9, 20});
            break;
        case Icon::SidebarRight:
            d.box(3, 4, 18, 16).line({15, 4, 15, 20});
            break;
        case Icon::Folder:
            folder(d).line({3, 10, 21, 10});
            break;
        case Icon::FolderOpen:
            // The back stops at (21, 10), just above the front flap, whose top edge lies at y 11.
            // The flap is a closed outline of its own, slanted to the right.
            d.line({3, 19, 3, 6, 5, 4, 9, 4, 12, 7, 21, 7, 21, 10})
                .line({3, 19, 5.5f, 11, 22, 11, 19.5f, 19, 3, 19});
            break;
        case Icon::Search:
            // The handle starts about 7.07 from the lens's centre, just outside its radius of 7.
            d.circle(11, 11, 7).line({16, 16, 21, 21});
            break;
        case Icon::Bookmark:
            d.line({6, 3, 18, 3, 18, 21, 12, 17, 6, 21, 6, 3});
            break;
        case Icon::FileSearch:
            page(d).circle(11.5f, 13, 3).line({14, 15.5f, 16, 17.5f});
            break;
        case Icon::Fork:
            // The lines meet the rings at their edges: 6 + 2.5 = 8.5 under the upper two, and 18.5
            // - 2.5 = 16 above the lower one.
            d.circle(12, 18.5f, 2.5f)
                .circle(6, 6, 2.5f)
                .circle(18, 6, 2.5f)
                .line({6, 8.5f, 6, 11, 8, 12.5f, 16, 12.5f, 18, 11, 18, 8.5f})
                .line({12, 12.5f, 12, 16});
            break;
        case Icon::Boards:
            d.box(3, 3, 7, 10).box(14, 3, 7, 6).box(14, 12, 7, 9).box(3, 16, 7, 5);
            break;
        case Icon::Calendar:
            d.box(3, 5, 18, 16).line({3, 10, 21, 10}).line({8, 3, 8, 7}).line({16, 3, 16, 7});
            break;
        case Icon::Copy:
            // The rear sheet is left open where the front one would cover it, ending on the
            // front's top edge at (15, 8) and on its left edge at (9, 16).
            d.box(9, 8, 11, 13).line({15, 8, 15, 3, 4, 3, 4, 16, 9, 16});
            break;
        case Icon::Terminal:
            d.line({4, 17, 10, 11, 4, 5}).line({12, 19, 20, 19});
            break;
        case Icon::BoxList:
            d.box(3, 4, 7, 6)
                .box(3, 14, 7, 6)
                .line({14, 5, 21, 5})
                .line({14, 9, 21, 9})
                .line({14, 15, 21, 15})
                .line({14, 19, 21, 19});
            break;
        case Icon::Compose:
            // The frame is open between (11, 4) and (20, 13), which leaves its upper right corner
            // to the pencil.
            d.line({11, 4, 5, 4, 3, 6, 3, 19, 5, 21, 18, 21, 20, 19, 20, 13})
                .line({17.5f, 3, 21, 6.5f, 12, 15.5f, 8, 16, 8.5f, 12, 17.5f, 3});
            break;
        case Icon::FolderPlus:
            folder(d).line({12, 10.5f, 12, 16.5f}).line({9, 13.5f, 15, 13.5f});
            break;
        case Icon::SortUp:
            d.line({4, 7, 8, 3, 12, 7})
                .line({8, 3, 8, 21})
                .line({13, 11, 17, 11})
                .line({13, 15.5f, 19, 15.5f})
                .line({13, 20, 21, 20});
            break;
        case Icon::Strip:
            d.box(4, 8, 16, 10).line({6, 4, 18, 4}).line({6, 21.5f, 18, 21.5f});
            break;
        case Icon::ChevronsIn:
            d.line({7, 4, 12, 9, 17, 4}).line({7, 20, 12, 15, 17, 20});
            break;
        case Icon::ChevronsOut:
            d.line({7, 9, 12, 4, 17, 9}).line({7, 15, 12, 20, 17, 15});
            break;
        case Icon::ChevronRight:
            d.line({9, 6, 15, 12, 9, 18});
            break;
        case Icon::ChevronDown:
            d.line({6, 9, 12, 15, 18, 9});
            break;
        case Icon::ChevronsOutAlt:
            // The same two chevrons as `ChevronsOut`, listed in the other order; they do not
            // touch, so the order does not show.
            d.line({7, 15, 12, 20, 17, 15}).line({7, 9, 12, 4, 17, 9});
            break;
        case Icon::ArrowLeft:
            d.line({12, 19, 5, 12, 12, 5}).line({5, 12, 19, 12});
            break;
        case Icon::ArrowRight:
            d.line({12, 5, 19, 12, 12, 19}).line({5, 12, 19, 12});
            break;
        case Icon::Book:
            // One stroke: down the left page to (12, 20), up the right page to (12, 6), and down
            // again for the spine.
            d.line({12, 6,  9,  4,  3,  4, 3,  18, 9,  18, 12, 20,
                    15, 18, 21, 18, 21, 4, 15, 4,  12, 6,  12, 20});
            break;
        case Icon::Pencil:
            d.line({16, 3, 21, 8, 8, 21, 3, 21, 3, 16, 16, 3}).line({13, 6, 18, 11});
            break;
        case Icon::Code:
            d.line({16, 18, 22, 12, 16, 6}).line({8, 6, 2, 12, 8, 18});
            break;
        case Icon::DotsVertical:
            // Rings that read as dots: the stroke is at least 24 / 12.5 = 1.92 units wide, so half
            // of it nearly fills a radius of 1. Much larger radii would show a hole.
            d.circle(12, 5, 1).circle(12, 12, 1).circle(12, 19, 1);
            break;
        case Icon::DotsHorizontal:
            d.circle(5, 12, 1).circle(12, 12, 1).circle(19, 12, 1);
            break;
        case Icon::Plus:
            d.line({5, 12, 19, 12}).line({12, 5, 12, 19});
            break;
        case Icon::Cross:
            d.line({6, 6, 18, 18}).line({18, 6, 6, 18});
            break;
        case Icon::Minus:
            d.line({5, 12, 19, 12});
            break;
        case Icon::Square:
            // Listed point by point for sharp corners, which `box` would cut as it does for
            // `SquareSmall`.
            d.line({5, 5, 19, 5, 19, 19, 5, 19, 5, 5});
            break;
        case Icon::QuestionCircle:
            d.circle(12, 12, 9.5f)
                .line({9.2f, 9, 10, 7.5f, 12, 7, 14, 7.8f, 14.8f, 9.5f, 14, 11.2f, 12, 12.5f, 12,
                       13.8f})
                .circle(12, 17, 0.5f);
            break;
        case Icon::Gear:
            d.add(gear_outline()).circle(12, 12, 3);
            break;
        case Icon::Tag:
            d.line({3, 3, 12, 3, 21, 12, 12, 21, 3, 12, 3, 3}).circle(8, 8, 1);
            break;
        case Icon::Lines:
            d.line({3, 6, 21, 6}).line({3, 12, 18, 12}).line({3, 18, 14, 18});
            break;
        case Icon::Hash:
            d.line({4, 9, 20, 9}).line({4, 15, 20, 15}).line({10, 3, 8, 21}).line({16, 3, 14, 21});
            break;
        case Icon::CheckSquare:
            d.box(3, 3, 18, 18).line({8, 12, 11, 15, 16, 9});
            break;
        case Icon::Check:
            d.line({5, 12.5f, 10, 17.5f, 19, 7});
            break;
        case Icon::BulletList:
            d.line({9, 6, 21, 6})
                .line({9, 12, 21, 12})
                .line({9, 18, 21, 18})
                .line({3, 6, 4.5f, 6})
                .line({3, 12, 4.5f, 12})
                .line({3, 18, 4.5f, 18});
            break;
        case Icon::LinkIn:
            // The first line is the shaft and one barb, turning at the tip (14, 18); the second
            // adds the other barb. `LinkOut` mirrors this with its tip at (21, 18).
            half_open_link(d).line({21, 18, 14, 18, 16.5f, 15.5f}).line({14, 18, 16.5f, 20.5f});
            break;
        case Icon::LinkOut:
            half_open_link(d).line({14, 18, 21, 18, 18.5f, 15.5f}).line({21, 18, 18.5f, 20.5f});
            break;
        case Icon::Archive:
            d.box(3, 4, 18, 5).line({5, 9, 5, 20, 19, 20, 19, 9}).line({10, 13, 14, 13});
            break;
        case Icon::ArrowUpDown:
            d.line({8, 7, 12, 3, 16, 7}).line({12, 3, 12, 21}).line({8, 17, 12, 21, 16, 17});
            break;
        case Icon::Pin:
            d.line({8, 3, 16, 3, 15, 10, 19, 14, 5, 14, 9, 10, 8, 3}).line({12, 14, 12, 21});
            break;
        case Icon::File:
            // The outline of `page`, written out because the same stroke goes on from its closing
            // point to the fold at (14, 8). A change to one outline has to be repeated in the
            // other.
            d.line({14, 3, 6, 3, 5, 4, 5, 21, 19, 21, 19, 8, 14, 3, 14, 8, 19, 8});
            break;
        case Icon::Trash:
            d.line({3, 6, 21, 6})
                .line({5, 6, 6, 21, 18, 21, 19, 6})
                .line({9, 6, 9, 3, 15, 3, 15, 6});
            break;
        case Icon::CheckCircle:
            d.circle(12, 12, 9).line({8, 12, 11, 15, 16, 9});
            break;
        case Icon::FontCase:
            d.line({3, 18, 8, 6, 13, 18})
                .line({5, 14, 11, 14})
                .circle(18, 15, 3)
                .line({21, 12, 21, 18});
            break;
        case Icon::FolderMove:
            d.line({3, 7, 3, 19, 21, 19, 21, 9, 11, 9, 9, 7, 3, 7})
                .line({8, 14, 16, 14})
                .line({13, 11.5f, 16, 14, 13, 16.5f});
            break;
        case Icon::Swap:
            d.line({3, 8, 19, 8})
                .line({15, 4, 19, 8, 15, 12})
                .line({21, 16, 5, 16})
                .line({9, 12, 5, 16, 9, 20});
            break;
        case Icon::Bold:
            // Both bowls start from the stem and share the bar at y 11.5; the lower one reaches x
            // 17, the upper one 16.
            d.line({7, 4, 7, 20})
                .line({7, 4, 13, 4, 16, 6.5f, 16, 8.5f, 13, 11.5f, 7, 11.5f})
                .line({7, 11.5f, 14, 11.5f, 17, 14, 17, 17, 14, 20, 7, 20});
            break;
        case Icon::Italic:
            d.line({14, 4, 19, 4}).line({5, 20, 10, 20}).line({15, 4, 9, 20});
            break;
        case Icon::Strike:
            d.line({4, 12, 20, 12})
                .line({15.5f, 7, 14, 4.8f, 10, 4.5f, 8, 7, 9.5f, 9.5f})
                .line({9, 14.5f, 11, 17, 15, 18, 16.5f, 15.5f});
            break;
        case Icon::Marker:
            d.line({14, 3, 21, 10, 11, 20, 4, 20, 4, 13, 14, 3}).line({8, 12, 13, 17});
            break;
        case Icon::Sigma:
            d.line({18, 5, 6, 5, 13, 12, 6, 19, 18, 19});
            break;
        case Icon::Comment:
            d.line({4, 5, 20, 5, 20, 16, 10, 16, 5, 20, 5, 16, 4, 16, 4, 5});
            break;
        case Icon::Eraser:
            d.line({4, 16, 12, 6, 19, 12, 12, 19, 8, 19, 4, 16}).line({15, 20, 21, 20});
            break;
        case Icon::Heading:
            d.line({5, 5, 5, 19}).line({19, 5, 19, 19}).line({5, 12, 19, 12});
            break;
        case Icon::Quote:
            d.line({4, 5, 4, 19}).line({9, 8, 20, 8}).line({9, 12, 20, 12}).line({9, 16, 16, 16});
            break;
        case Icon::CodeBlock:
            d.box(3, 4, 18, 16).line({9, 9, 6, 12, 9, 15}).line({15, 9, 18, 12, 15, 15});
            break;
        case Icon::NumberedList:
            d.line({9, 6, 21, 6})
                .line({9, 12, 21, 12})
                .line({9, 18, 21, 18})
                .line({3, 4, 4.5f, 3, 4.5f, 8})
                .line({3, 14, 5, 13, 5, 19});
            break;
        case Icon::Link:
            // Not built on `half_open_link`, as the right half goes on past (21, 12) to (15, 15).
            // The left half and the bar are the same numbers as there, so they have to be changed
            // together.
            d.line({10, 13, 8, 15, 5, 15, 3, 13, 3, 11, 5, 9, 9, 9})
                .line({14, 11, 16, 9, 19, 9, 21, 11, 21, 13, 19, 15, 15, 15})
                .line({8, 12, 16, 12});
            break;
        case Icon::Image:
            d.box(3, 4, 18, 16).line({5, 18, 10, 12, 13, 15, 15, 13, 19, 18}).circle(8.5f, 9, 1.5f);
            break;
        case Icon::Table:
            d.box(3, 4, 18, 16).line({3, 10, 21, 10}).line({3, 15, 21, 15}).line({9, 4, 9, 20});
            break;
        case Icon::Rule:
            d.line({3, 12, 21, 12}).line({3, 7, 3, 17}).line({21, 7, 21, 17});
            break;
        case Icon::Smiley:
            d.circle(12, 12, 9.5f)
                .circle(9, 10, 0.6f)
                .circle(15, 10, 0.6f)
                .line({8, 14, 10, 16.5f, 14, 16.5f, 16, 14});
            break;
        case Icon::Scissors:
            d.circle(6, 6, 2.5f).circle(6, 18, 2.5f).line({8, 8, 20, 19}).line({8, 16, 20, 5});
            break;
        case Icon::Clipboard:
            clipboard(d);
            break;
        case Icon::ClipboardText:
            clipboard(d).line({9, 10, 15, 10}).line({12, 10, 12, 17});
            break;
        case Icon::SelectAll:
            d.line({3, 7, 3, 3, 7, 3})
                .line({17, 3, 21, 3, 21, 7})
                .line({21, 17, 21, 21, 17, 21})
                .line({7, 21, 3, 21, 3, 17})
                .line({7, 12, 17, 12});
            break;
        case Icon::ClipboardLines:
            clipboard(d).line({8, 11, 16, 11}).line({8, 15, 16, 15});
            break;
        case Icon::InfoCircle:
            d.circle(12, 12, 9.5f).line({12, 11, 12, 17}).circle(12, 7.5f, 0.7f);
            break;
        case Icon::CheckCircleLarge:
            d.circle(12, 12, 9.5f).line({8, 12.5f, 11, 15.5f, 16, 9});
            break;
        case Icon::Flame:
            // The outer and the inner flame both start and end at the foot (12, 21).
            d.line({12, 21, 6,     16, 6,  11.5f, 9.5f, 13.5f, 10, 7,
                    14, 10, 14.5f, 4,  18, 11.5f, 18,   16,    12, 21})
                .line({12, 21, 9.5f, 18, 12, 15, 14.5f, 18, 12, 21});
            break;
        case Icon::Warning:
            d.line({12, 3.5f, 22, 20.5f, 2, 20.5f, 12, 3.5f})
                .line({12, 10, 12, 14.5f})
                .circle(12, 17.8f, 0.7f);
            break;
        case Icon::Bolt:
            d.line({13, 2, 4, 14, 12, 14, 11, 22, 20, 10, 12, 10, 13, 2});
            break;
        case Icon::Bug:
            // The head spans y 3 to 8 and so overlaps the body's top edge at y 7.
            d.box(7, 7, 10, 13)
                .circle(12, 5.5f, 2.5f)
                .line({9, 3.5f, 7.5f, 2})
                .line({15, 3.5f, 16.5f, 2})
                .line({12, 7, 12, 20})
                .line({7, 12, 3, 12})
                .line({17, 12, 21, 12})
                .line({7, 17, 3, 19})
                .line({17, 17, 21, 19});
            break;
        case Icon::QuoteMarks:
            d.line({3, 18, 3, 11, 8, 6}).line({12, 18, 12, 11, 17, 6});
            break;
        case Icon::Refresh:
            // Runs clockwise through the bottom and the left, leaving 80 degrees open at the upper
            // right. The arc ends near (16, 5.07), where the arrowhead has its corner at (16,
            // 5.1).
            d.arc(12, 12, 8, 20, 300).line({13, 4.6f, 16, 5.1f, 16.3f, 8.2f});
            break;
        case Icon::PanelBottom:
            d.box(3, 4, 18, 16).line({3, 15, 21, 15});
            break;
        case Icon::SquareSmall:
            d.box(6, 6, 12, 12);
            break;
        case Icon::Keyboard:
            d.box(2, 6, 20, 12)
                .line({5, 10, 7, 10})
                .line({11, 10, 13, 10})
                .line({17, 10, 19, 10})
                .line({6, 14, 18, 14});
            break;
        case Icon::Play:
            d.line({7, 5, 19, 12, 7, 19, 7, 5});
            break;
    }
    return d.take();
}

float stroke_width(float size) {
    // In the painter's units, not the grid's. Size 24 gives 1.92; below 13.75 the minimum takes
    // over, so that small icons do not fade: size 12 would give 0.96 and gets 1.1.
    return std::max(size / 12.5f, 1.1f);
}

// `x` and `y` are the centre of the icon's square and `size` is its side. With size 48 at (100,
// 100) the scale is 2 and the origin (76, 76), so the grid's middle (12, 12) lands on 76 + 24 =
// 100.
void paint(const gui::Painter& painter, float x, float y, float size, Icon icon, gui::Color color) {
    const float scale = size / 24;
    const gui::Vec2 origin{x - size / 2, y - size / 2};
    const gui::Stroke stroke{stroke_width(size), color};
    for (Polyline& line : shapes(icon)) {
        // Changed in place, which is fine because the list was made for this call alone. Scaling
        // comes before the shift, as the origin is already in the painter's units.
        for (gui::Vec2& p : line) p = origin + p * scale;
        painter.polyline(line, stroke, false);
    }
}

// Looks the word up from the top of the table, with an exact comparison: "tip" finds the flame,
// while "Tip" matches nothing. Several words may share an icon.
Icon do_callout(std::string_view type) {
    static constexpr std::pair<std::string_view, Icon> TABLE[] = {
        {"tip", Icon::Flame},
        {"hint", Icon::Flame},
        {"important", Icon::Flame},
        {"faq", Icon::QuestionCircle},
        {"help", Icon::QuestionCircle},
        {"question", Icon::QuestionCircle},
        {"bug", Icon::Bug},
        {"summary", Icon::ClipboardLines},
        {"tldr", Icon::ClipboardLines},
        {"abstract", Icon::ClipboardLines},
        {"success", Icon::Check},
        {"check", Icon::Check},
        {"done", Icon::Check},
        {"warning", Icon::Warning},
        {"caution", Icon::Warning},
        {"attention", Icon::Warning},
        {"failure", Icon::Cross},
        {"fail", Icon::Cross},
        {"missing", Icon::Cross},
        {"error", Icon::Bolt},
        {"danger", Icon::Bolt},
        {"example", Icon::BulletList},
        {"quote", Icon::QuoteMarks},
        {"cite", Icon::QuoteMarks},
        {"info", Icon::InfoCircle},
        {"todo", Icon::CheckCircleLarge},
    };
    for (const auto& [name, icon] : TABLE) {
        if (name == type) return icon;
    }
    // An unknown or empty word gets the pencil, so the caller has no failure to handle.
    return Icon::Pencil;
}

}  // namespace icons
