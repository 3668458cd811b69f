// The program's built-in icons: stroked line drawings on a 24 x 24 grid, drawn at any size in
// one colour. No icon font or image file is involved; every polyline is stroked open.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "gui/core/color.h"
#include "gui/core/geometry.h"
#include "gui/core/painter.h"

namespace icons {

enum class Icon : std::uint8_t {
    SidebarLeft,
    SidebarRight,
    Folder,
    FolderOpen,
    Search,
    Bookmark,
    FileSearch,
    Fork,
    Boards,
    Calendar,
    Copy,
    Terminal,
    BoxList,
    Compose,
    FolderPlus,
    SortUp,
    Strip,
    ChevronsIn,
    ChevronsOut,
    ChevronRight,
    ChevronDown,
    ChevronsOutAlt,
    ArrowLeft,
    ArrowRight,
    Book,
    Pencil,
    Code,
    DotsVertical,
    DotsHorizontal,
    Plus,
    Cross,
    Minus,
    Square,
    QuestionCircle,
    Gear,
    Tag,
    Lines,
    Hash,
    CheckSquare,
    Check,
    BulletList,
    LinkIn,
    LinkOut,
    Archive,
    ArrowUpDown,
    Pin,
    File,
    Trash,
    CheckCircle,
    FontCase,
    FolderMove,
    Swap,
    Bold,
    Italic,
    Strike,
    Marker,
    Sigma,
    Comment,
    Eraser,
    Heading,
    Quote,
    CodeBlock,
    NumberedList,
    Link,
    Image,
    Table,
    Rule,
    Smiley,
    Scissors,
    Clipboard,
    ClipboardText,
    SelectAll,
    ClipboardLines,
    InfoCircle,
    CheckCircleLarge,
    Flame,
    Warning,
    Bolt,
    Bug,
    QuoteMarks,
    Refresh,
    PanelBottom,
    SquareSmall,
    Keyboard,
    Play,
};
inline constexpr int ICON_COUNT = static_cast<int>(Icon::Play) + 1;

// Points in grid units: x to the right, y downwards, 0 to 24.
using Polyline = std::vector<gui::Vec2>;

// The icon's polylines on the grid, built anew on each call.
std::vector<Polyline> shapes(Icon icon);
// 17 points from angle `a` to angle `b` (degrees, clockwise on the screen).
Polyline arc(float cx, float cy, float r, float a, float b);
// The rectangle's outline with its corners cut at 45 degrees: 9 points, the first repeated.
Polyline rrect(float x, float y, float w, float h);

// The stroke of an icon `size` points wide; thin icons never go below 1.1 points.
float stroke_width(float size);
// Draws the icon in the `size` x `size` square centred on (x, y).
void paint(const gui::Painter& painter, float x, float y, float size, Icon icon, gui::Color color);

// The icon of a callout type, given in lower case; unknown types take the note's pencil.
Icon do_callout(std::string_view type);

}  // namespace icons
