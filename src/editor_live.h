// The live layout of a note's Markdown: every byte of the buffer is laid out, in order, so that
// character positions in the laid-out text are those of the buffer; markup is only hidden by its
// format (tiny and transparent, or transparent at its size) away from the lines the selection
// touches and from the fenced blocks and callouts it touches. Beside the job come one decoration
// per line (what the note view paints: quote bars, callout boxes, bullets, fence labels) and the
// emoji marks.
//
// `live_job` is the pure reference. `BodyLayouter` is what the body editor lays its text out
// through, frame after frame: it hands back the last laid-out text while nothing it depends on
// changed, and after a keystroke builds the new job from the previous one, line by line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editor.h"
#include "editor_tabela_layout.h"
#include "gui/text/text.h"
#include "gui/text/text_cache.h"
#include "gui/widgets/text_edit.h"
#include "icons.h"
#include "platform/siphash.h"
#include "realce_layout.h"
#include "theme.h"
#include "twemoji.h"

namespace gui {
class Context;
}

namespace editor {

// [SECTION] Sizes

// The sizes of the live layout for one body font size, in points.
struct LiveSizes {
    float size = 0;
    float line_height = 0;
    float code_size = 0, code_line_height = 0;
    float quote_indent = 0;
    float callout_icon_room = 0;
    float callout_head_height = 0;
    float callout_last_height = 0;
    float list_step = 0;
    float space_width = 0;  // estimate per byte of leading white space
    float digit_width = 0;  // estimate per digit of a list marker
    float other_width = 0;  // estimate per other character of a list marker
    float hidden_size = 0;  // of hidden markup

    float heading_size(int level) const;
    float heading_line_height(int level) const;
    float marker_width(std::string_view marker) const;

    static LiveSizes of(float size);
};

// [SECTION] Line decorations

// What the note view paints for one line, in line order; positions count characters.
struct LineDeco {
    std::vector<std::pair<std::size_t, std::size_t>> code_ranges;  // inline code spans
    std::optional<std::string> lang;   // the opening line of a fenced block: its language word
    std::optional<std::string> title;  // the header of a closed callout without a title
    gui::Color title_color;
    // The line's prefix: 0 none, 1 heading, 2 bullet, 3 ordered, 4 task, 5 quote, 6 rule; 0 on
    // fence and code lines.
    std::uint8_t kind = 0;
    bool checked = false;
    std::size_t level = 0;           // heading level, quote depth, or a list item's indent columns
    std::size_t start = 0, end = 0;  // the line's characters, its line feed excluded
    float drop = 0;  // on the last line of a closed callout: how far up its box ends
    bool open = false;
    bool in_code = false;
    bool in_callout = false;  // a line of a closed callout
    gui::Color box_color;     // the closed callout's colour
    bool callout_head = false;
    std::optional<icons::Icon> icon;  // on a closed callout's header
    bool operator==(const LineDeco&) const = default;
};

// [SECTION] Live job

// A selection as sorted character indices; a caret is an empty one.
using Selection = std::pair<std::size_t, std::size_t>;
// The first and last line a selection touches.
using OpenLines = std::optional<std::pair<std::size_t, std::size_t>>;

struct LiveLayout {
    gui::LayoutJob job;
    std::vector<LineDeco> decos;
    std::vector<twemoji::Marca> marks;
};

struct LiveParams {
    float size = 16;
    bool source = false;
    std::optional<Selection> selection;  // none when the editor has no cursor
    std::vector<Match> matches;          // find matches, byte ranges in order
    std::size_t current = 0;             // the current match
    float wrap = gui::UNLIMITED_WIDTH;
};

// A callout block: from the line that names its type with "[!" through the quote lines after it.
struct LineSpan {
    std::size_t first = 0, last = 0;  // line numbers
    bool operator==(const LineSpan&) const = default;
};
std::vector<LineSpan> blocos_de_callout(std::string_view text);

// The styled job of the text (the source colouring with the source flag), its line decorations
// and emoji marks. Matches that do not all fit the text are ignored; a selection past the text's
// end is limited to it.
LiveLayout live_job(const theme::Palette& palette, std::string_view text, const LiveParams& params);

// The selection the layout opens lines by: the current one while the primary pointer button is
// up (kept in `kept`), the kept one while it is held, so that lines do not open or close under
// the pointer during a press or a drag.
std::optional<Selection> layout_selection(std::optional<Selection>& kept,
                                          std::optional<Selection> current, bool pointer_down);

// [SECTION] The body editor's layouter

// Lays the body editor's text out in both modes and keeps what that took. The text-edit widget
// calls the layouter every frame, unchanged text included; everything the result depends on
// besides the text and the wrap width is set beforehand with `prepare`.
//
// What a live layout is made of is kept in chunks of lines, each with the sections, decorations
// and emoji marks of its lines counted from its own start: an edit builds the lines it reached
// (and those whose context or find matches changed) into new chunks, every other chunk is
// shared with the last layout, only moved, and the engine is told which pieces of the job are
// new. A keystroke in a long note costs the chunks it touched.
class BodyLayouter {
public:
    struct Counts {
        std::size_t jobs_built = 0;    // live jobs made from nothing
        std::size_t jobs_derived = 0;  // live jobs made from the previous one
        std::size_t lines_built = 0;   // lines built by either
        std::size_t layouts = 0;       // jobs handed to the text engine in editing mode
    };

    // What the next layouts depend on besides the text and the wrap width. `colouring` (the
    // editor's source-colouring cache) must outlive the layouts.
    void prepare(const theme::Palette& palette, float size, bool source,
                 std::optional<Selection> selection, std::vector<Match> matches,
                 std::size_t current, realce::Cache& colouring);

    // The pipe tables of the editor's text as it was read (none when the caller has not read
    // them) and the editor's plan cache, which must outlive the layouts. Tables read from
    // another text than the one laid out are read again from it.
    void prepare_tables(std::shared_ptr<const std::vector<markdown::Table>> tables,
                        std::uint64_t stamp, editor_tabela::CachePlano& plans);

    // What the last layout read for itself, for a caller that would read the same again: the
    // stamp of `text` when it is the last laid-out text and its stamp was taken, and the tables
    // read from the text of stamp `stamp` when the layout read them itself (none otherwise).
    std::optional<std::uint64_t> stamp_of(std::string_view text) const;
    // The same for the text `shown` was laid out from, when it is the last layout's galley: the
    // texts are not compared.
    std::optional<std::uint64_t> stamp_of(const gui::GalleyRef& shown) const;
    // The byte where character `index` (limited to the text) begins in the last laid-out text,
    // found from its lines, when `stamp` is that text's as taken here; none otherwise.
    std::optional<std::size_t> laid_out_byte(std::uint64_t stamp, std::size_t index) const;
    std::shared_ptr<const std::vector<markdown::Table>> tables_read_from(std::uint64_t stamp) const;
    // The tables of `text` (the editor's text of stamp `stamp`) read here, again around
    // `change` (how `text` differs from the text of `change->before`) when that is the text read
    // last: the same reading the layout goes on from, which it then does not read again.
    std::shared_ptr<const std::vector<markdown::Table>> read_tables(
        std::string_view text, std::uint64_t stamp, std::optional<platform::TextChange> change);
    // The stamp of the text the tables were read from last (0 before any).
    std::uint64_t reading_stamp() const { return reading_stamp_; }
    // The reading of the last tables read here, with what it last replaced, and the stamp of the
    // text it was read again from (none when it was read whole).
    const markdown::TableReading* table_reading() const;
    std::optional<std::uint64_t> read_again_from() const { return read_again_from_; }

    gui::GalleyRef layout(gui::Context& ctx, std::string_view text, float wrap);
    // `layout` for the text-edit widget's options; the layouter and `ctx` must outlive it.
    gui::TextLayouter for_widget(gui::Context& ctx);
    // What the widget tells before it has its text laid out again (`TextEditOptions::relayout`):
    // a text laid out here and how the text now differs from it. The next layout goes on from it
    // without comparing the texts.
    std::function<void(const gui::GalleyRef&, const platform::TextChange&)> told_by_widget();

    // The line decorations of the last laid-out text, in line order, positions counted in the
    // whole text; read one by one from the chunks that hold them.
    class LineDecos {
    public:
        std::size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }
        LineDeco operator[](std::size_t line) const;
        // The first character of line `line`, without making its decoration.
        std::size_t start(std::size_t line) const;
        // The line holding character `index` (the last line at or before it).
        std::size_t line_of_char(std::size_t index) const;

        class iterator {
        public:
            using value_type = LineDeco;
            using difference_type = std::ptrdiff_t;
            iterator() = default;
            iterator(const LineDecos* decos, std::size_t line) : decos_(decos), line_(line) {}
            LineDeco operator*() const { return (*decos_)[line_]; }
            iterator& operator++() {
                ++line_;
                return *this;
            }
            iterator operator++(int) {
                iterator was = *this;
                ++line_;
                return was;
            }
            bool operator==(const iterator&) const = default;

        private:
            const LineDecos* decos_ = nullptr;
            std::size_t line_ = 0;
        };
        iterator begin() const { return {this, 0}; }
        iterator end() const { return {this, size_}; }

    private:
        friend class BodyLayouter;
        const BodyLayouter* layouter_ = nullptr;
        std::size_t size_ = 0;
    };

    // Beside the last laid-out text: empty in source mode.
    LineDecos decos() const;
    std::span<const twemoji::Marca> marks() const;
    // The tables' grids and decorations and the too-wide flag: empty and false in source mode.
    std::span<const editor_tabela::Grade> grades() const;
    const editor_tabela::Enfeites& enfeites() const;
    bool larga_demais() const;
    const Counts& counts() const { return counts_; }

    // What a line's own bytes say about the blocks around it.
    struct LineFacts {
        bool quote = false;
        bool callout_start = false;  // a quote whose content begins with "[!" and has a "]"
        gui::Color callout_color;    // of the type a callout start names
        char fence_char = 0;         // the fence the line would open; 0 when none
        bool fence_only = false;     // the line is its fence run alone (it can close a fence)
        std::size_t fence_len = 0;
        std::uint32_t lang = 0;  // the language word of the fence it would open, by number
        bool operator==(const LineFacts&) const = default;
    };
    enum class Fence : std::uint8_t { none, opening, closing, inside };
    enum class Callout : std::uint8_t { none, open_head, open_body, closed_head, closed_body };
    // What a line's layout depends on besides its bytes: a line met again with the same bytes
    // and the same context is taken over from the previous job.
    struct LineContext {
        bool open = false;
        Fence fence = Fence::none;
        bool block_open = false;  // the fenced block of a fence line
        std::uint32_t lang = 0;   // inside a fenced block: its language word, by number
        Callout callout = Callout::none;
        bool callout_last = false;
        gui::Color box_color;  // a closed callout's colour
        bool operator==(const LineContext&) const = default;
    };
    // A line: in a chunk, its positions count from the chunk's start.
    struct LineRecord {
        std::size_t byte_start = 0, char_start = 0;
        std::size_t first_section = 0, first_mark = 0;  // in its chunk's sections and marks
        LineFacts facts;
        LineContext context;
    };
    // A fenced block, by line numbers: from its opening fence line to its closing one (to the
    // last line when it stays open).
    struct Block {
        std::size_t opening = 0;
        std::optional<std::size_t> closing;
        std::uint32_t lang = 0;
        bool operator==(const Block&) const = default;
    };
    // Ranges of lines [first, second).
    using LineRanges = std::vector<std::pair<std::size_t, std::size_t>>;
    // A callout block: from the line that names its type through the quote lines after it.
    struct Span {
        std::size_t first = 0, last = 0;
        gui::Color color;  // of its type
        bool operator==(const Span&) const = default;
    };

private:
    struct Memo {
        theme::Palette palette;
        float size = 0, wrap = 0, pixels_per_point = 0;
        std::vector<Match> matches;
        std::size_t current = 0;
        std::optional<std::pair<std::size_t, std::size_t>> open_lines;
        // How many tables were laid out as grids: a table left out (its separator row holds the
        // caret) changes the layout of an unchanged text.
        std::size_t tables = 0;
    };
    // A run of lines with what lays them out, shared by the layouts that keep it.
    struct Chunk {
        std::vector<LineRecord> lines;
        std::shared_ptr<const std::vector<gui::LayoutSection>> sections;
        std::vector<LineDeco> decos;
        std::vector<twemoji::Marca> marks;
        std::size_t bytes = 0, chars = 0;
    };
    // A chunk where it stands in the text.
    struct Placed {
        std::shared_ptr<const Chunk> chunk;
        std::size_t byte = 0, chars = 0, line = 0;
    };
    // A line of the whole text, found in its chunk.
    struct LineAt {
        const Placed* placed = nullptr;
        std::size_t local = 0;  // in the chunk
        const LineRecord& record() const { return placed->chunk->lines[local]; }
        std::size_t byte() const { return placed->byte + record().byte_start; }
        std::size_t chars() const { return placed->chars + record().char_start; }
    };
    // What the widget told: the text it had and how the text differs from it.
    struct Told {
        gui::GalleyRef base;
        platform::TextChange change;
    };
    struct Build;
    struct Derive;

    gui::GalleyRef layout_live(gui::Context& ctx, std::string_view text, float wrap);
    bool memo_holds(std::string_view text, float wrap, float pixels_per_point,
                    const std::vector<Match>& matches, std::optional<bool> same_text) const;
    void build(gui::Context& ctx, std::string_view text, float wrap,
               const std::vector<Match>& matches);
    void derive(gui::Context& ctx, std::string_view text, float wrap,
                const std::vector<Match>& matches, std::optional<platform::TextChange> change);
    void lay_out(gui::Context& ctx, std::string_view text, float wrap,
                 std::optional<gui::PieceChange> change);
    std::span<const markdown::Table> tables_of(std::string_view text,
                                               const std::optional<platform::TextChange>& change);
    std::shared_ptr<const gui::PiecedJob> pieced_job(std::string_view text, float wrap) const;
    void place(std::vector<std::shared_ptr<const Chunk>> chunks);
    std::uint64_t stamp_by_steps(std::string_view text);
    std::pair<std::size_t, std::size_t> fences_after_edit(const Derive& d);
    std::pair<std::size_t, std::size_t> callouts_after_edit(const Derive& d);
    void around_open_lines(std::pair<std::size_t, std::size_t> lines, std::size_t count,
                           LineRanges& out) const;
    void match_changes(const Derive& d, const std::vector<Match>& matches, LineRanges& out) const;
    void remake_chunks(gui::Context& ctx, const Derive& d, const std::vector<Match>& matches,
                       std::span<const std::pair<std::size_t, LineContext>> rebuilt, float wrap);

    std::size_t line_count() const;
    LineAt line(std::size_t index) const;
    std::size_t line_of_byte(std::size_t byte) const;
    std::size_t line_of_char(std::size_t index) const;
    std::size_t chunk_of_line(std::size_t index) const;
    // The byte of `text` (the one the chunks are of) where character `index` begins.
    std::size_t byte_of_char(std::string_view text, std::size_t index) const;
    OpenLines open_lines() const;

    const theme::Palette* palette_ = nullptr;
    LiveParams params_;
    realce::Cache* colouring_ = nullptr;
    bool shows_source_ = false;

    // The last live layout and what it was made of.
    std::optional<Memo> memo_;
    std::optional<Told> told_;
    gui::GalleyRef galley_;
    std::shared_ptr<const gui::PiecedJob> job_;  // the live job of `galley_`, in pieces
    std::vector<Placed> chunks_;
    std::vector<Block> blocks_;
    std::vector<Span> spans_;
    mutable std::optional<std::vector<twemoji::Marca>> marks_;  // all the chunks', when asked for
    std::size_t char_count_ = 0;
    std::optional<std::uint64_t> text_stamp_;  // of the last laid-out text, once needed
    // The hashing of the text of stamp `stamp_steps_of_` as it stood after every `STAMP_STEP`
    // bytes: the stamp of a text an edit made of that one is hashed on from the edit's step.
    std::vector<platform::SipHasher> stamp_steps_;
    std::uint64_t stamp_steps_of_ = 0;
    // How the text being laid out differs from the last laid-out one, whose stamp was taken.
    std::optional<platform::TextChange> edit_;
    std::shared_ptr<const std::vector<markdown::Table>> tables_;
    std::uint64_t tables_stamp_ = 0;
    bool tables_read_here_ = false;  // `tables_` are all the tables of their text, read here
    // The tables read here, and the stamp of the text they were read from: after an edit of
    // that text the new one is read again only around the change.
    std::shared_ptr<markdown::TableReading> reading_;
    std::uint64_t reading_stamp_ = 0;
    std::optional<std::uint64_t> read_again_from_;
    editor_tabela::CachePlano* plans_ = nullptr;
    editor_tabela::Resultado tabelas_;  // its laid-out text is `galley_`
    // Language words by the numbers that facts and contexts carry; 0 is the empty word.
    std::vector<std::string> languages_{std::string()};
    std::unordered_map<std::string, std::uint32_t> language_numbers_{{std::string(), 0}};
    Counts counts_;
};

}  // namespace editor
