// The right panel's two folding trees, the vault's tags and the current note's headings: the row
// widget both draw with, the state they share while a vault is open (one filter text, the
// folds, the toolbar's switches), the counting and ordering of tags, the parents and plain
// labels of headings, and the memos that keep all of it by what it is made from, so that a
// frame in which nothing they read moved costs a few comparisons.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gui/core/color.h"
#include "gui/core/context.h"
#include "gui/core/id.h"
#include "icons.h"
#include "platform/text_change.h"
#include "theme.h"
#include "vault.h"

namespace gui {
class Ui;
}

namespace side_trees {

// ---- State

// A heading of a note, by the note's vault path and the heading's 0-based body line.
using HeadingKey = std::pair<std::string, std::size_t>;

// The body editor's caret as it was recorded (characters), and in which note.
struct RecordedCaret {
    std::string note;
    std::size_t caret = 0;
    std::size_t other = 0;
    bool operator==(const RecordedCaret&) const = default;
};

// The heading last clicked in the outline, with the caret the body editor had recorded then:
// the click's heading stays the current one until the editor records another caret.
struct OutlineClick {
    std::string note;
    std::size_t line = 0;
    std::optional<RecordedCaret> caret;
    bool operator==(const OutlineClick&) const = default;
};

// What the two trees keep while a vault is open; made anew when one opens, never saved.
struct TreeState {
    std::string filter;  // shared by both trees
    bool filter_open = false;
    std::set<std::string, std::less<>> collapsed_tags;  // full tag paths
    std::set<HeadingKey, std::less<>> collapsed_headings;
    bool tags_by_name = false;  // else by frequency
    bool tags_flat = false;     // else nested
    bool outline_no_follow = false;
    std::optional<OutlineClick> outline_clicked;
};

// ---- The row

enum class Expansion : std::uint8_t { Leaf, Open, Closed };

struct RowClicks {
    bool row = false;
    bool chevron = false;
};

// Where a row's label starts from the row's left edge, and where the guide of level `i` runs.
float label_x(std::size_t depth);
float guide_x(std::size_t level);
// What the row keeps free at its right: room for the count, or a margin.
float right_reserve(bool with_count);
// The width a row's label wraps at in a row `width` wide.
float wrap_width(float width, std::size_t depth, bool with_count);
// The height of a row whose label, laid out wrapped, is `label_height` high.
float row_height(float label_height);
// The height of the row of `label` in a region `width` wide.
float row_height(gui::Context& ctx, std::string_view label, std::size_t depth, bool with_count,
                 float width);

// One row of a tree at the layout's position, as wide as the room: guides, a chevron unless it
// is a leaf, the label wrapped and the count at the right. The chevron's click folds, which
// the caller does; it is never also the row's click.
RowClicks tree_row(gui::Ui& ui, const theme::Palette& palette, gui::Id id, std::string_view label,
                   std::size_t depth, Expansion expansion, std::string_view count, bool active,
                   std::optional<gui::Color> label_colour);

// Row heights by label and wrap width, for the rows not yet drawn; forgotten when the panel's
// width changes. A label that stays on one row is not laid out: its row is one line high.
class Heights {
public:
    float of(gui::Context& ctx, std::string_view label, std::size_t depth, bool with_count,
             float width);
    // The same for a label whose room on one row (`gui::one_row_width`) the caller keeps.
    float of(gui::Context& ctx, std::string_view label, float one_row, std::size_t depth,
             bool with_count, float width);
    // The room `label` needs to stay on one row.
    static float one_row(gui::Context& ctx, std::string_view label);

private:
    float width_ = -1;
    std::map<float, std::map<std::string, float, std::less<>>> known_;  // by wrap width, label
    std::optional<float> one_line_;  // the height of a row whose label is not wrapped
};

// The icon and tooltip of a toolbar's fold button: expand all while anything is folded.
struct FoldButton {
    icons::Icon icon;
    std::string_view tooltip;
    bool operator==(const FoldButton&) const = default;
};
FoldButton fold_button(bool any_folded);

// ---- Tags

// The sort button's tooltip names the order a click switches to.
std::string_view sort_tooltip(bool by_name);

using TagCounts = std::map<std::string, std::size_t, std::less<>>;

struct TagRow {
    std::string path;
    std::string label;
    std::size_t depth = 0;
    std::size_t count = 0;
    bool has_children = false;
    bool operator==(const TagRow&) const = default;
};

// The keys one document adds to the counts, each once: its tags as they stand (flat), or each
// tag's prefixes at its slashes without empty pieces ("a//b/" gives "a" and "a/b").
std::vector<std::string> document_keys(const vault::Meta& meta, bool nested);
// How many loaded documents carry each key.
TagCounts tag_counts(const vault::Vault& v, bool nested);
// The tree's rows in display order: each tag's children after it, by name (natural order) or
// by count (larger first, then natural order), none below a collapsed tag.
std::vector<TagRow> tag_rows(const TagCounts& counts, bool nested, bool by_name,
                             const std::set<std::string, std::less<>>& collapsed);

// Both modes' counts kept document by document: a new vault version counts again only the
// documents whose text moved or that came or went, and `revision` moves only when a count did.
// Documents are known by their generation, which no other document has and which a rename
// carries to the new path with the text: a rename counts nothing again (the counts know no
// paths), and the walk over the documents hashes no path.
class TagCountsMemo {
public:
    void update(const vault::Vault& v);
    const TagCounts& counts(bool nested) const { return nested ? nested_ : flat_; }
    std::uint64_t revision() const { return revision_; }

private:
    struct Keys {
        std::uint64_t stamp = 0;
        std::vector<std::string> flat, nested;
    };
    static bool add(TagCounts& counts, const std::vector<std::string>& keys, int delta);
    bool forget(const Keys& keys);
    // The keys of `doc` brought up to date; true when a count moved.
    bool refresh(const vault::Doc& doc);
    void walk_every_document(const vault::Vault& v);
    void follow_journal(const vault::Vault& v, std::span<const vault::Change> changes);

    std::optional<std::uint64_t> cursor_;           // the vault journal's end at the last update
    std::unordered_map<std::uint64_t, Keys> docs_;  // by `Doc::gen`
    // Where each counted document was at the last update: the journal names paths.
    std::unordered_map<std::string, std::uint64_t, vault::PathHash, std::equal_to<>> gens_;
    bool moved_ = false;
    TagCounts flat_, nested_;
    std::uint64_t revision_ = 0;
};

// The tag view as one frame shows it: the rows for the counts' revision, the switches and the
// folds; which of them the filter keeps; and where each kept row starts at one width.
class TagView {
public:
    struct Shown {
        std::vector<std::size_t> rows;  // indices into `rows()`
        std::vector<float> tops{0};
    };
    // The rows, built again only when the revision, a switch or a fold moved.
    const std::vector<TagRow>& rows(const TagCountsMemo& counts, bool nested, bool by_name,
                                    const std::set<std::string, std::less<>>& collapsed);
    // The rows whose lower-cased path holds `filter` (lower-cased), laid out at `width`.
    const Shown& shown(gui::Context& ctx, std::string_view filter, float width);
    // What the last frame showed.
    const std::vector<TagRow>& last_rows() const { return rows_; }
    const Shown& last_shown() const { return shown_; }

private:
    struct RowsKey {
        std::uint64_t revision = 0;
        bool nested = false, by_name = false;
        std::set<std::string, std::less<>> collapsed;
        bool operator==(const RowsKey&) const = default;
    };
    std::optional<RowsKey> rows_key_;
    std::uint64_t rows_serial_ = 0;
    std::vector<TagRow> rows_;
    std::vector<std::string> lower_;  // the rows' paths lower-cased
    // Each row's room on one row (`Heights::one_row`), for the rows of `one_row_serial_`: a new
    // width then lays out only the labels that wrap.
    std::vector<float> one_row_;
    std::uint64_t one_row_serial_ = 0;
    struct ShownKey {
        std::uint64_t rows = 0;
        std::string filter;
        float width = 0;
        bool operator==(const ShownKey&) const = default;
    };
    std::optional<ShownKey> shown_key_;
    Shown shown_;
    Heights heights_;
};

// ---- Headings

// Each heading's parent: the nearest heading above it with a smaller level.
std::vector<std::optional<std::size_t>> heading_parents(const std::vector<unsigned>& levels);
// A heading's text as its row shows it: the visible text and link labels, without markup,
// block ids and comments.
std::string plain(std::string_view text);

// One note's headings and what the outline works out from them, as of the note's text.
struct Outline {
    std::string path;
    std::uint64_t stamp = 0, gen = 0;
    std::uint64_t serial = 0;
    std::vector<vault::Heading> headings;
    std::vector<std::optional<std::size_t>> parents;
    std::vector<std::size_t> depths;
    std::vector<bool> has_children;
    std::vector<std::string> labels;  // `plain` of each text
    std::vector<std::string> lower;   // each text as written, lower-cased
};

// The outline kept by the note's text, the rows a filter and the folds leave, where each
// starts at one width, and the caret's line by the buffer and the caret.
class OutlineView {
public:
    struct Shown {
        std::vector<std::size_t> rows;  // heading indices
        std::vector<float> tops{0};
    };
    // The note's outline; none when the note is not loaded.
    const Outline* outline(const vault::Vault& v, std::string_view note);
    // `folds`: the lines of the note's folded headings, ascending.
    const Shown& shown(gui::Context& ctx, const Outline& o, std::string_view filter,
                       const std::vector<std::size_t>& folds, float width);
    // What the last frame showed.
    const Shown& last_shown() const { return shown_; }
    // How the text changed since the text of an earlier stamp, when that is known.
    using ChangeSince = std::function<std::optional<platform::TextChange>(std::uint64_t)>;
    // The number of line feeds before character `caret` of `text` (`stamp` its hash). What was
    // counted before the place `since` reports changed stays, so after an edit only the text
    // from there to the caret is read.
    std::size_t caret_line(std::string_view text, std::uint64_t stamp, std::size_t caret,
                           const ChangeSince& since = {});

private:
    std::optional<Outline> outline_;
    std::uint64_t serials_ = 0;
    // Each heading's room on one row (`Heights::one_row`), NaN until measured; an edit keeps
    // those of the headings it leaves alone.
    std::vector<float> one_row_;
    struct ShownKey {
        std::uint64_t outline = 0;
        std::string filter;
        std::vector<std::size_t> folds;
        float width = 0;
        bool operator==(const ShownKey&) const = default;
    };
    std::optional<ShownKey> shown_key_;
    Shown shown_;
    Heights heights_;
    struct CaretKey {
        std::uint64_t stamp = 0;
        std::size_t caret = 0;
        bool operator==(const CaretKey&) const = default;
    };
    std::optional<CaretKey> caret_key_;
    std::size_t caret_line_ = 0;
    // Places in the text of `marks_stamp_`, in order, with the characters and line feeds before
    // each.
    struct Mark {
        std::size_t byte = 0, chars = 0, feeds = 0;
    };
    std::vector<Mark> marks_;
    std::uint64_t marks_stamp_ = 0;
};

// The index of the heading the outline marks: the last at or above the caret's line when the
// caret is followed and some heading is there, else the clicked heading's line, else 0.
std::size_t current_heading(const std::vector<vault::Heading>& headings,
                            std::optional<std::size_t> caret_line,
                            std::optional<std::size_t> clicked_line);

// What the trees keep between frames besides their state; made anew when a vault opens.
struct Memo {
    TagCountsMemo tag_counts;
    TagView tags;
    OutlineView outline;
};

}  // namespace side_trees
