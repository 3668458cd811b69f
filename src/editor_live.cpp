/*
 * Turns markdown text into styled sections and line decorations, and keeps the last result so that
 * an edit redoes little of it. Lines are scanned into records of facts that hold for a line alone;
 * fences, callouts and the selection then give each record its context, and LiveBuild makes
 * sections from both. live_job takes this path once for a whole text. BodyLayouter keeps the lines
 * in chunks with chunk-relative positions, and layout_live returns the last galley, derives from
 * it or builds anew. Its prepare must run before layout, which reads the pointers stored there.
 */
#include "editor_live.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "codigo.h"
#include "editor_format.h"
#include "gui/core/context.h"
#include "gui/widgets/widgets_text.h"
#include "markdown.h"
#include "platform/affixes.h"
#include "platform/ascii.h"
#include "platform/unicode.h"

// Index
// [SECTION] Sizes
// [SECTION] Lines and their blocks
// [SECTION] Building lines
// [SECTION] Live job
// [SECTION] The body editor's layouter

namespace editor {

namespace ascii = platform::ascii;
namespace unicode = platform::unicode;

namespace {

// Bytes of a text between two states of its hashing that the layouter keeps.
constexpr std::size_t STAMP_STEP = 64 * 1024;

}  // namespace

// [SECTION] Sizes

float LiveSizes::heading_size(int level) const {
    return editor::heading_size(size, level);
}

float LiveSizes::heading_line_height(int level) const {
    return std::round(heading_size(level) * 1.22f);
}

// An estimate from the two stored widths, without measuring glyphs. At size 16 the marker "12. "
// counts two digits of 8.96 and two other characters of 4.32, so 26.56.
float LiveSizes::marker_width(std::string_view marker) const {
    float width = 0;
    for (std::size_t at = 0; at < marker.size(); at = unicode::next_boundary(marker, at)) {
        width +=
            ascii::is_digit(static_cast<unsigned char>(marker[at])) ? digit_width : other_width;
    }
    return width;
}

LiveSizes LiveSizes::of(float size) {
    LiveSizes s;
    s.size = size;
    // Set before the callout and list sizes, which read it. At size 16 it is 24, code lines are
    // round(23.2) = 23 high and code text is 14.
    s.line_height = std::round(1.5f * size);
    s.code_size = 0.875f * size;
    s.code_line_height = std::round(1.45f * size);
    s.quote_indent = 14.0f;
    s.callout_icon_room = std::round(0.375f * size) + std::round(size) + s.line_height;
    s.callout_head_height = (2.28125f * size - 0.5f * s.line_height) * 2;
    s.callout_last_height = std::round(2.5f * size) + 0.5f * s.line_height;
    s.list_step = s.line_height;
    s.space_width = 0.27f * size;
    s.digit_width = 0.56f * size;
    s.other_width = 0.27f * size;
    // Hidden markers stay in the job at this tiny size instead of being cut out, so character
    // positions in the laid-out text remain those of the source text.
    s.hidden_size = 0.1f;
    return s;
}

// [SECTION] Lines and their blocks

using LineFacts = BodyLayouter::LineFacts;
using LineContext = BodyLayouter::LineContext;
using LineRecord = BodyLayouter::LineRecord;
using Fence = BodyLayouter::Fence;
using Callout = BodyLayouter::Callout;

namespace {

// Language words by number, so that line facts and contexts stay plain values.
struct Languages {
    // References to a word list and its reverse map owned elsewhere; both have to grow together. A
    // number is the word's index, and words are only appended here, so a number kept in an old
    // line record still names the same word after later scans.
    std::vector<std::string>& words;
    std::unordered_map<std::string, std::uint32_t>& numbers;

    std::uint32_t number(std::string_view word) {
        const auto found = numbers.find(std::string(word));
        if (found != numbers.end()) return found->second;
        const auto number = static_cast<std::uint32_t>(words.size());
        words.emplace_back(word);
        numbers.emplace(std::string(word), number);
        return number;
    }
    const std::string& word(std::uint32_t number) const { return words[number]; }
};

// Where a callout's "[!type]" ends in a quote's content (just after its "]"), or none.
std::optional<std::size_t> callout_marker_end(std::string_view content) {
    if (!content.starts_with("[!")) return std::nullopt;
    // For "[!note] Title" the bracket is at 6 and the result is 7. A marker that is not closed on
    // the line gives none, which leaves the line an ordinary quote.
    const std::size_t close = content.find(']', 2);
    if (close == std::string_view::npos) return std::nullopt;
    return close + 1;
}

std::string callout_type(std::string_view content, std::size_t marker_end) {
    // `marker_end` must come from callout_marker_end: it counts the two opening characters and the
    // closing bracket, so "[!NOTE]" with 7 takes 4 characters from 2 and gives "note". A value
    // below 3 would wrap the length.
    return unicode::to_lower(content.substr(2, marker_end - 3));
}

std::string_view content_of(std::string_view line, const markdown::LinePrefix& prefix) {
    // The clamp keeps substr from throwing when the prefix reports a start past the end of the
    // line.
    return line.substr(std::min(prefix.content_start, line.size()));
}

// Depends on the line and the palette only, not on its neighbours, which is what lets a record
// move with its line when text above changes. Because the callout colour is part of the facts, a
// new palette needs every line scanned again; layout_live sees to that by not deriving across
// palettes.
LineFacts facts_of(std::string_view line, const theme::Palette& palette, Languages& languages) {
    LineFacts facts;
    if (const auto opening = codigo::abertura(line)) {
        facts.fence_char = opening->ch;
        facts.fence_len = opening->len;
        // The same line may open a block or close one. Both readings are recorded here, and the
        // pairing of fences over the lines decides which applies.
        facts.fence_only = codigo::fecha(line, opening->ch, opening->len);
        facts.lang = languages.number(codigo::linguagem(line));
        return facts;
    }
    const markdown::LinePrefix prefix = markdown::prefix(line);
    if (!prefix.kind.is<markdown::PrefixKind::Quote>()) return facts;
    facts.quote = true;
    const std::string_view content = content_of(line, prefix);
    if (const auto end = callout_marker_end(content)) {
        facts.callout_start = true;
        facts.callout_color = callout_color(palette, callout_type(content, *end));
    }
    return facts;
}

// A line of a text: its bytes without the line feed, and whether one follows.
struct LineBytes {
    std::size_t start = 0, end = 0;
    bool feed = false;
};

LineBytes bytes_of(std::span<const LineRecord> lines, std::size_t i, std::size_t text_size) {
    // One byte before the next line's start is the line feed. "ab\ncd" gives [0, 2) with a feed
    // and [3, 5) without.
    if (i + 1 < lines.size()) return {lines[i].byte_start, lines[i + 1].byte_start - 1, true};
    return {lines[i].byte_start, text_size, false};
}

// Where `scan_lines` goes on to: every line to the text's end, the empty one after a final line
// feed included.
constexpr std::size_t TO_THE_END = SIZE_MAX;

// Appends the records of the lines of `text` that start from byte `from` (a line start) on,
// before byte `to` (a line start); gives the characters of those lines, line feeds included.
std::size_t scan_lines(std::string_view text, std::size_t from, std::size_t to,
                       std::size_t char_start, const theme::Palette& palette, Languages& languages,
                       std::vector<LineRecord>& out) {
    const std::size_t first_char = char_start;
    std::size_t at = from;
    // The body runs before the test so that an empty text still has one line, and "a\n" has two,
    // starting at bytes 0 and 2. With a `to` inside the text the loop ends when the next line
    // start reaches it.
    do {
        const std::size_t feed = text.find('\n', at);
        const std::size_t end = feed == std::string_view::npos ? text.size() : feed;
        out.push_back({.byte_start = at,
                       .char_start = char_start,
                       .facts = facts_of(text.substr(at, end - at), palette, languages)});
        const std::size_t next = feed == std::string_view::npos ? text.size() : feed + 1;
        char_start += unicode::char_of_byte(text.substr(at, next - at), next - at);
        if (feed == std::string_view::npos) break;
        at = next;
    } while (at < to);
    return char_start - first_char;
}

// The line holding character `index`, or byte `index` by `field`: the last line starting at or
// before it.
template <std::size_t LineRecord::*field>
std::size_t line_at(std::span<const LineRecord> lines, std::size_t index) {
    const auto after = std::upper_bound(
        lines.begin(), lines.end(), index,
        [](std::size_t value, const LineRecord& line) { return value < line.*field; });
    return static_cast<std::size_t>(after - lines.begin()) - 1;
}

// The two ends may come in either order, as when selecting backwards. Clamping to the character
// count also copes with a selection kept from a longer text; the count itself is a valid place,
// after the last character.
Selection limited(Selection selection, std::size_t char_count) {
    const auto [from, to] = std::minmax(selection.first, selection.second);
    return {std::min(from, char_count), std::min(to, char_count)};
}

// The first and last line the selection touches, both ends of a line's characters included.
OpenLines open_lines_of(std::span<const LineRecord> lines, std::size_t char_count,
                        std::optional<Selection> selection) {
    if (!selection) return std::nullopt;
    const auto [from, to] = limited(*selection, char_count);
    return std::pair{line_at<&LineRecord::char_start>(lines, from),
                     line_at<&LineRecord::char_start>(lines, to)};
}

bool closes(const LineFacts& line, const LineFacts& opening) {
    // The closing run needs the same character and at least the opening's length: a block opened
    // with four is not closed by three, but is by five.
    return line.fence_only && line.fence_char == opening.fence_char &&
           line.fence_len >= opening.fence_len;
}

// The contexts of every line: open lines, fenced blocks (open as a whole), callout blocks
// (found over all lines, open as a whole, meaningless inside fenced code).
// A callout runs from its opening line through the quoted lines that follow it.
std::vector<LineSpan> callout_spans(std::span<const LineRecord> lines) {
    std::vector<LineSpan> spans;
    for (std::size_t i = 0; i < lines.size();) {
        if (!lines[i].facts.callout_start) {
            ++i;
            continue;
        }
        std::size_t last = i;
        while (last + 1 < lines.size() && lines[last + 1].facts.quote) ++last;
        spans.push_back({i, last});
        // Jumping past the whole run means that a second "[!type]" line in it stays part of the
        // first callout.
        i = last + 1;
    }
    return spans;
}

void assign_contexts(std::span<LineRecord> lines, OpenLines open) {
    const auto touches = [&](std::size_t first, std::size_t last) {
        return open && first <= open->second && last >= open->first;
    };
    // Assigning a whole context also clears fence and callout values from before; the passes below
    // only fill in what applies.
    for (std::size_t i = 0; i < lines.size(); ++i) lines[i].context = {.open = touches(i, i)};

    for (std::size_t i = 0; i < lines.size();) {
        const LineFacts& opening = lines[i].facts;
        if (opening.fence_char == 0) {
            ++i;
            continue;
        }
        std::size_t closing = i + 1;
        while (closing < lines.size() && !closes(lines[closing].facts, opening)) ++closing;
        // Without a closing line `closing` equals the number of lines. The block then runs to the
        // last line, and no line is taken for the closing one.
        const std::size_t last = std::min(closing, lines.size() - 1);
        const bool block_open = touches(i, last);
        lines[i].context.fence = Fence::opening;
        lines[i].context.block_open = block_open;
        for (std::size_t j = i + 1; j <= last; ++j) {
            LineContext& context = lines[j].context;
            if (j == closing) {
                context.fence = Fence::closing;
                context.block_open = block_open;
            } else {
                // Whether the block is open is recorded only on its fence lines, since the code
                // between them looks the same either way. Those inner lines get the language
                // instead, which the colouring needs.
                context.fence = Fence::inside;
                context.lang = opening.lang;
            }
        }
        i = last + 1;
    }

    for (const auto [i, last] : callout_spans(lines)) {
        const bool block_open = touches(i, last);
        for (std::size_t j = i; j <= last; ++j) {
            LineContext& context = lines[j].context;
            // Fences are settled in the pass before this one, so a line that belongs to a block
            // keeps its code look even when a callout's run covers it.
            if (context.fence != Fence::none) continue;
            if (block_open) {
                context.callout = j == i ? Callout::open_head : Callout::open_body;
            } else {
                context.callout = j == i ? Callout::closed_head : Callout::closed_body;
                // Box colour and last-line flag are set only for closed callouts: the open forms
                // are built without a box.
                context.callout_last = j == last;
                context.box_color = lines[i].facts.callout_color;
            }
        }
    }
}

// [SECTION] Building lines

// Characters of a line up to byte offsets given in increasing order.
class CharCounter {
public:
    CharCounter(std::string_view line, std::size_t char_start) : line_(line), chars_(char_start) {}
    // Remembers where the last call stopped, so a line's characters are counted once however many
    // spans ask. The offsets must not decrease, or `byte - byte_` wraps.
    std::size_t at(std::size_t byte) {
        chars_ += unicode::char_of_byte(line_.substr(byte_, byte - byte_), byte - byte_);
        byte_ = byte;
        return chars_;
    }

private:
    std::string_view line_;
    std::size_t byte_ = 0;
    std::size_t chars_ = 0;
};

// Builds lines into a composer: the formats of one palette and size, and the steps of a line.
struct LiveBuild {
    // Palette, languages, composer and text are borrowed, so all of them must outlive the builder.
    // Byte ranges given to push are positions in the whole `text`, not in the line. The formats
    // are prepared once here and copied per line.
    const theme::Palette& palette;
    LiveSizes sizes;
    const Languages& languages;
    Composer& composer;
    std::string_view text;
    std::size_t line_start = 0;          // of the line being built
    std::size_t line_first_section = 0;  // its first section
    gui::TextFormat base, code;
    std::array<gui::TextFormat, 6> headings;
    const std::array<gui::Color, 6>& code_colors;

    LiveBuild(const theme::Palette& p, float size, const Languages& l, Composer& c,
              std::string_view t)
        : palette(p),
          sizes(LiveSizes::of(size)),
          languages(l),
          composer(c),
          text(t),
          code_colors(cores_de_codigo(p)) {
        base.font = gui::FontId{size, gui::FontFamily::proportional()};
        base.line_height = sizes.line_height;
        base.color = palette.text;
        base.valign = gui::VAlign::center;
        code = base;
        code.font = gui::FontId{sizes.code_size, gui::FontFamily::monospace()};
        code.line_height = sizes.code_line_height;
        for (int level = 1; level <= 6; ++level) {
            gui::TextFormat& heading = headings[static_cast<std::size_t>(level - 1)];
            heading = base;
            heading.font = heading_font(size, level);
            heading.line_height = sizes.heading_line_height(level);
            heading.color = opaca(palette.titulos.nivel(static_cast<std::size_t>(level)));
        }
    }

    // Clears whatever could leave a visible trace at the tiny size. Line height and alignment are
    // kept, so a hidden marker asks for the same row height as the content after it. A find match
    // is still painted over hidden bytes, because the composer sets its background afterwards.
    gui::TextFormat hidden(gui::TextFormat format) const {
        format.font = gui::FontId{sizes.hidden_size, gui::FontFamily::proportional()};
        format.color = gui::Color::transparent();
        format.background = gui::Color::transparent();
        format.underline = {};
        format.strikethrough = {};
        return format;
    }
    // Only colour and underline change: a background or a line through the text stays, so a marker
    // shown in an open line keeps the look of its span.
    gui::TextFormat faint(gui::TextFormat format) const {
        format.color = palette.text_faint;
        format.underline = {};
        return format;
    }
    // Keeps the font, so the text goes on taking its full width and height. Used where a marker
    // should vanish without its neighbours moving.
    static gui::TextFormat transparent(gui::TextFormat format) {
        format.color = gui::Color::transparent();
        return format;
    }
    gui::TextFormat coloured(gui::TextFormat format, gui::Color color) const {
        format.color = color;
        return format;
    }

    // An empty piece at a line's start (inside a find match it would give an empty section
    // there) is left out: layout passes over such a section, and a job that lays out alike
    // must be the same job for the layout cache to hand back the text it was made from.
    // A piece that goes on in the format of the section before it, on the same line, joins
    // that section: a long note holds fewer sections to copy and compare in every keystroke.
    void push(std::size_t start, std::size_t end, const gui::TextFormat& format, float leading) {
        if (start == end && start == line_start) return;
        std::vector<gui::LayoutSection>& sections = composer.job().sections;
        const std::size_t before = sections.size();
        composer.push(start, end, format, leading);
        // Stops when the composer added nothing, or when the section before belongs to an earlier
        // line. Lines must not share a section, because a chunk later takes each line's sections
        // over separately.
        if (before == 0 || before == sections.size() || before <= line_first_section) return;
        gui::LayoutSection& last = sections[before - 1];
        const gui::LayoutSection& next = sections[before];
        if (next.leading_space != 0 || last.byte_range.end != next.byte_range.start ||
            next.byte_range.start == next.byte_range.end || !(last.format == next.format)) {
            return;
        }
        // Only the first added section can join: [4, 6) followed by [6, 9) in an equal format
        // becomes [4, 9). A leading space, a gap or an empty section prevents it, since joining
        // would lose the space or the section itself.
        last.byte_range.end = next.byte_range.end;
        sections.erase(sections.begin() + static_cast<std::ptrdiff_t>(before));
    }

    // Appends the line's sections (its line feed included) and gives its decoration.
    LineDeco line(const LineRecord& record, LineBytes bytes, bool last) {
        const std::string_view line = text.substr(bytes.start, bytes.end - bytes.start);
        line_start = bytes.start;
        // Taken before anything is pushed; push compares against it to stay within this line.
        line_first_section = composer.job().sections.size();
        LineDeco deco;
        deco.start = record.char_start;
        deco.end = record.char_start + unicode::char_of_byte(line, line.size());
        deco.open = record.context.open;
        const gui::TextFormat content = record.context.fence == Fence::none
                                            ? marked_line(record.context, line, bytes.start, deco)
                                            : code_line(record, line, bytes.start, deco);
        // The line feed belongs to this line and carries its content format, so a line holding
        // nothing else still gets that format's height.
        if (bytes.feed) push(bytes.end, bytes.end + 1, content, 0);
        if (last && line.empty()) {
            // The last line has no line feed, and when it is empty push would leave it out. Added
            // straight to the job, this section gives the caret's line after a final feed, or an
            // empty text, the base format.
            composer.job().sections.push_back({0, {bytes.end, bytes.end}, base});
        }
        return deco;
    }

    gui::TextFormat code_line(const LineRecord& record, std::string_view line, std::size_t at,
                              LineDeco& deco) {
        deco.in_code = true;
        const LineContext& context = record.context;
        if (context.fence != Fence::inside) {
            // Fence lines keep their room when the block is closed, so the code does not jump as
            // the caret enters or leaves the block; only their colour turns from transparent to
            // faint.
            const gui::TextFormat shown =
                context.block_open ? coloured(code, palette.text_faint) : transparent(code);
            push(at, at + line.size(), shown, 0);
            if (context.fence == Fence::opening) {
                deco.lang = std::string(codigo::linguagem(line));
            }
            return code;
        }
        // Tokens must come in order without overlaps, and the text between them is pushed plain.
        // Tokens [0, 3) and [4, 7) in a line of 9 bytes give [0, 3) coloured, [3, 4) plain, [4, 7)
        // coloured and [7, 9) plain.
        std::size_t from = 0;
        for (const codigo::CodeToken& token : codigo::trechos(languages.word(context.lang), line)) {
            push(at + from, at + token.start, code, 0);
            push(at + token.start, at + token.end,
                 coloured(code, code_colors[static_cast<std::size_t>(token.kind)]), 0);
            from = token.end;
        }
        push(at + from, at + line.size(), code, 0);
        return code;
    }

    // Works in three steps: the prefix kind sets the decoration, the content format and the
    // marker's sections; a quote or rule gets its own treatment after that; the rest of the line
    // goes through the span scanner. The content format is returned for the line feed.
    gui::TextFormat marked_line(const LineContext& context, std::string_view line, std::size_t at,
                                LineDeco& deco) {
        const markdown::LinePrefix prefix = markdown::prefix(line);
        const std::size_t content_start = std::min(prefix.content_start, line.size());
        gui::TextFormat content = base;
        std::visit(
            [&](const auto& kind) {
                using Kind = std::decay_t<decltype(kind)>;
                // Stores the variant's index, so whoever reads the decoration depends on the order
                // of the alternatives in PrefixKind.
                deco.kind = static_cast<std::uint8_t>(prefix.kind.index());
                if constexpr (std::is_same_v<Kind, markdown::PrefixKind::Heading>) {
                    deco.level = static_cast<std::size_t>(kind.level);
                    content = headings[static_cast<std::size_t>(std::clamp(kind.level, 1, 6) - 1)];
                    push(at, at + content_start, context.open ? faint(content) : hidden(content),
                         0);
                } else if constexpr (std::is_same_v<Kind, markdown::PrefixKind::Bullet>) {
                    deco.level = kind.indent;
                    list_marker(line, at, content_start, kind.indent, context.open, content);
                } else if constexpr (std::is_same_v<Kind, markdown::PrefixKind::Task>) {
                    deco.level = kind.indent;
                    deco.checked = kind.checked;
                    // The strike-through is the content's: the box before it is not struck.
                    list_marker(line, at, content_start, kind.indent, context.open, content);
                    if (kind.checked) {
                        content.color = palette.text_muted;
                        content.strikethrough = {1.0f, palette.text_muted};
                    }
                } else if constexpr (std::is_same_v<Kind, markdown::PrefixKind::Ordered>) {
                    deco.level = kind.indent;
                    ordered_marker(line, at, content_start, kind.indent, context.open, content);
                } else if constexpr (std::is_same_v<Kind, markdown::PrefixKind::Quote>) {
                    deco.level = kind.depth;
                }
            },
            static_cast<const markdown::PrefixKind::variant&>(prefix.kind));

        std::size_t spans_from = content_start;
        if (prefix.kind.is<markdown::PrefixKind::Quote>()) {
            spans_from = quote_prefix(context, line, at, content_start, content, deco);
        } else if (prefix.kind.is<markdown::PrefixKind::Rule>()) {
            // A rule is one section with no spans scanned in it. Transparent rather than hidden
            // when closed, it holds the row at its normal size.
            push(at, at + line.size(), context.open ? faint(base) : transparent(base), 0);
            return content;
        }
        spans(line, at, spans_from, context.open, content, deco);
        return content;
    }

    void list_marker(std::string_view line, std::size_t at, std::size_t content_start,
                     std::size_t indent, bool open, const gui::TextFormat& content) {
        const std::size_t spaces = line.find_first_not_of(" \t");
        // A line with nothing but blanks gives npos, which the minimum turns into the end of the
        // prefix.
        const std::size_t n = std::min(spaces, content_start);
        const float levels = static_cast<float>(indent / 2);
        const float lh = sizes.list_step;
        if (open) {
            const float w = sizes.marker_width(line.substr(n, content_start - n));
            // Shown markers are padded so that the content starts where it does in the closed
            // line. At size 16 with four spaces and an indent of 4: 48 - 17.28 = 30.72 before the
            // spaces, then 24 - 8.64 = 15.36 before "- ", which with the characters' own widths
            // makes 72.
            push(at, at + n, faint(content),
                 std::max(levels * lh - static_cast<float>(n) * sizes.space_width, 0.0f));
            push(at + n, at + content_start, faint(content), std::max(lh - w, 0.0f));
        } else {
            // The closed form reaches the same place in one step: an indent of 4 is 2 levels, so
            // (2 + 1) * 24 = 72 at size 16.
            push(at, at + content_start, hidden(content), (levels + 1) * lh);
        }
    }

    void ordered_marker(std::string_view line, std::size_t at, std::size_t content_start,
                        std::size_t indent, bool open, const gui::TextFormat& content) {
        const std::size_t spaces = line.find_first_not_of(" \t");
        const std::size_t n = std::min(spaces, content_start);
        const float levels = static_cast<float>(indent / 2);
        const float lh = sizes.list_step;
        // Only the blanks before the number are hidden in a closed line; the number stays visible
        // in both forms, muted, so just the indentation differs here.
        if (open) {
            push(at, at + n, faint(content),
                 std::max(levels * lh - static_cast<float>(n) * sizes.space_width, 0.0f));
        } else {
            push(at, at + n, hidden(content), levels * lh);
        }
        // Right-aligns the number in one list step. At size 16 "1. " is 17.6 wide and gets 6.4
        // before it; "12. " at 26.56 exceeds the step of 24, so it gets 0 and its content starts a
        // little further right.
        const float w = sizes.marker_width(line.substr(n, content_start - n));
        push(at + n, at + content_start, coloured(content, palette.text_muted),
             std::max(lh - w, 0.0f));
    }

    // Lays the prefix of a quote line out as its callout block has it; gives where the
    // line's spans begin and sets the content format.
    std::size_t quote_prefix(const LineContext& context, std::string_view line, std::size_t at,
                             std::size_t content_start, gui::TextFormat& content, LineDeco& deco) {
        const std::string_view rest = line.substr(content_start);
        switch (context.callout) {
            case Callout::none:
                push(at, at + content_start, context.open ? faint(content) : hidden(content),
                     sizes.quote_indent);
                return content_start;
            case Callout::open_body:
                // In an open callout the prefix of a line without the caret is transparent, not
                // hidden as in a plain quote. It keeps its width, so lines do not shift sideways
                // while the caret moves through the block.
                push(at, at + content_start, context.open ? faint(content) : transparent(content),
                     sizes.quote_indent);
                return content_start;
            case Callout::open_head: {
                push(at, at + content_start, context.open ? faint(content) : transparent(content),
                     sizes.quote_indent);
                // The marker's end is relative to the content. If no marker is found the offset is
                // 0, which gives an empty piece and lets the spans start at the content.
                const std::size_t marker = content_start + callout_marker_end(rest).value_or(0);
                push(at + content_start, at + marker, faint(content), 0);
                return marker;
            }
            case Callout::closed_head:
                return closed_head(context, line, at, content_start, content, deco);
            case Callout::closed_body:
                deco.in_callout = true;
                deco.box_color = context.box_color;
                // The last line is made taller with its text at the top, leaving room inside the
                // box below it. At size 16 it is 52 high instead of 24, with a drop of -1.
                if (context.callout_last) {
                    content.line_height = sizes.callout_last_height;
                    content.valign = gui::VAlign::top;
                    deco.drop = -std::round(sizes.size * 0.0625f);
                }
                push(at, at + content_start, hidden(content), sizes.line_height);
                return content_start;
        }
        return content_start;
    }

    std::size_t closed_head(const LineContext& context, std::string_view line, std::size_t at,
                            std::size_t content_start, gui::TextFormat& content, LineDeco& deco) {
        const std::string_view rest = line.substr(content_start);
        const std::size_t marker_end = callout_marker_end(rest).value_or(0);
        // The type is read again from the line, since the context carries only the colour found
        // while scanning.
        const std::string type = marker_end > 0 ? callout_type(rest, marker_end) : std::string();
        const gui::Color color = callout_color(palette, type);
        deco.in_callout = true;
        deco.callout_head = true;
        deco.box_color = color;
        deco.icon = icons::do_callout(type);
        if (context.callout_last) deco.drop = -std::round(sizes.size * 0.0625f);

        const std::string_view after = rest.substr(marker_end);
        // Skips any run of "+" and "-" directly after the marker; when nothing else follows, npos
        // is cut to the length.
        const std::size_t marks = std::min(after.find_first_not_of("+-"), after.size());
        const std::string_view title_part = unicode::trim_start(after.substr(marks));
        // Everything before the title is hidden as one piece. In "> [!tip]- Read me" the line has
        // 17 bytes and the title 7, so the first 10 are hidden and the spans start at 10.
        const std::size_t hidden_end = line.size() - title_part.size();
        content.font = theme::semi(sizes.size);
        content.color = color;
        content.line_height = sizes.callout_head_height;
        push(at, at + hidden_end, hidden(content), sizes.callout_icon_room);
        // A callout without a title of its own has no text to show in its head, so the decoration
        // carries one made from the type, together with its colour.
        if (markdown::titulo_do_callout(after).empty()) {
            deco.title = markdown::titulo_exibido(type, "");
            deco.title_color = color;
        }
        return hidden_end;
    }

    void spans(std::string_view line, std::size_t at, std::size_t from, bool open,
               const gui::TextFormat& content, LineDeco& deco) {
        if (from >= line.size()) return;
        markdown::Builder builder;
        markdown::scan(line, from, line.size(), {}, std::nullopt, builder);
        // Starts at the line's first character although scanning starts at `from`, because span
        // offsets are counted from the start of the line.
        CharCounter chars(line, deco.start);
        float padding = 0;  // the code box's room, before code and before what follows it
        for (const markdown::Span& span : builder.spans()) {
            gui::TextFormat format = span_format(palette, span, content);
            const bool in_code = !span.marker && span.style.code;
            if (span.marker) {
                format = open ? faint(format) : hidden(format);
            } else if (in_code) {
                // Counted in a statement of its own: the counter only goes forward, so the start
                // has to be asked for before the end.
                const std::size_t start = chars.at(span.start);
                deco.code_ranges.emplace_back(start, chars.at(span.end));
            }
            // Code gets its room before it, and the span after it gets the same, be it a closing
            // marker or text. After that span `padding` is 0 again. Code that ends the line has
            // nothing after it to carry the second room.
            push(at + span.start, at + span.end, format, in_code ? CODE_PADDING : padding);
            padding = in_code ? CODE_PADDING : 0;
        }
    }
};

// All or none: if the list does not fit this text, as after an edit made since the search, no
// match is painted rather than some at wrong places.
std::vector<Match> fitting_matches(std::string_view text, const std::vector<Match>& matches) {
    return matches_fit(text, matches) ? matches : std::vector<Match>{};
}

}  // namespace

// [SECTION] Live job

std::vector<LineSpan> blocos_de_callout(std::string_view text) {
    // A default palette will do, because it only affects the colours in the facts and the result
    // holds line numbers alone. Fence pairing plays no part here: the spans come from the quote
    // lines as scanned.
    const theme::Palette palette;
    std::vector<std::string> words{std::string()};
    std::unordered_map<std::string, std::uint32_t> numbers{{std::string(), 0}};
    Languages languages{words, numbers};
    std::vector<LineRecord> lines;
    scan_lines(text, 0, TO_THE_END, 0, palette, languages, lines);
    return callout_spans(lines);
}

LiveLayout live_job(const theme::Palette& palette, std::string_view text,
                    const LiveParams& params) {
    const std::vector<Match> matches = fitting_matches(text, params.matches);
    // Source mode leaves the markdown path altogether; decorations and marks are empty.
    if (params.source) {
        return {realce::monta(palette, text, params.size, matches, params.current, params.wrap),
                {},
                {}};
    }
    std::vector<std::string> words{std::string()};
    std::unordered_map<std::string, std::uint32_t> numbers{{std::string(), 0}};
    Languages languages{words, numbers};
    std::vector<LineRecord> lines;
    // The number of characters is needed before contexts can be assigned, as the selection is
    // clamped to it.
    const std::size_t char_count = scan_lines(text, 0, TO_THE_END, 0, palette, languages, lines);
    assign_contexts(lines, open_lines_of(lines, char_count, params.selection));

    Composer composer = Composer::novo(text, matches, params.current);
    LiveBuild build(palette, params.size, languages, composer, text);
    LiveLayout out;
    out.decos.reserve(lines.size());
    // Lines go in order because the composer appends sections in text order. Only the last one is
    // flagged, which is what gives an empty final line its section.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out.decos.push_back(
            build.line(lines[i], bytes_of(lines, i, text.size()), i + 1 == lines.size()));
    }
    out.job = composer.take();
    out.job.wrap.max_width = params.wrap;
    out.job.wrap.align = gui::RowAlign::by_direction;
    out.marks = twemoji::marca_job(out.job);
    return out;
}

std::optional<Selection> layout_selection(std::optional<Selection>& kept,
                                          std::optional<Selection> current, bool pointer_down) {
    // While the pointer is down the selection last seen without it stays in use, so lines do not
    // open and move under a drag. The new one takes effect once the pointer is up.
    if (!pointer_down) kept = current;
    return kept;
}

// [SECTION] The body editor's layouter

namespace {

// Lines a chunk holds when the layouter makes it; an edit may leave one shorter or longer.
constexpr std::size_t CHUNK_LINES = 64;

bool touches(const OpenLines& open, std::size_t first, std::size_t last) {
    return open && first <= open->second && last >= open->first;
}

// Fenced blocks from line `from` on, over the facts `facts_at` gives for lines below `count`;
// the pairing stops at the first later line outside every block that `stop` takes (given).
template <class FactsAt, class Stop>
std::size_t pair_fences(std::size_t from, std::size_t count, FactsAt&& facts_at, Stop&& stop,
                        std::vector<BodyLayouter::Block>& out) {
    for (std::size_t i = from; i < count;) {
        // Asked only between blocks and not for the starting line, so a pairing once begun is
        // carried through to its closing fence or the end. The return value is the first line not
        // looked at, or `count`.
        if (i > from && stop(i)) return i;
        const LineFacts opening = facts_at(i);
        if (opening.fence_char == 0) {
            ++i;
            continue;
        }
        std::size_t closing = i + 1;
        while (closing < count && !closes(facts_at(closing), opening)) ++closing;
        if (closing == count) {
            // A block without a closing line reaches the end of the text and is therefore the last
            // one; users of the list read the missing closing that way.
            out.push_back({i, std::nullopt, opening.lang});
            return count;
        }
        out.push_back({i, closing, opening.lang});
        i = closing + 1;
    }
    return count;
}

// The callout blocks of the lines [from, to), which begin and end outside every run of quote
// lines: in each such run, from its first line that names a type to its end.
template <class FactsAt>
void callouts_between(std::size_t from, std::size_t to, FactsAt&& facts_at,
                      std::vector<BodyLayouter::Span>& out) {
    // The same rule as callout_spans, but over facts fetched on demand, so that derive can run it
    // on a few lines without collecting all records.
    for (std::size_t i = from; i < to;) {
        const LineFacts facts = facts_at(i);
        if (!facts.callout_start) {
            ++i;
            continue;
        }
        std::size_t last = i;
        while (last + 1 < to && facts_at(last + 1).quote) ++last;
        out.push_back({i, last, facts.callout_color});
        i = last + 1;
    }
}

// The last item whose `first` (a line number) is at or before `line`.
template <class Item, class Field>
const Item* last_from(const std::vector<Item>& items, Field field, std::size_t line) {
    // The items must be sorted by `field`. Null means that all of them begin after `line`. The
    // item found may also end before `line`, so callers check its end themselves. The pointer
    // lasts until the vector changes.
    const auto after = std::partition_point(items.begin(), items.end(),
                                            [&](const Item& item) { return item.*field <= line; });
    return after == items.begin() ? nullptr : &*(after - 1);
}

// Line `line`'s context among `count` lines, from the blocks and callouts.
LineContext context_at(std::size_t line, std::size_t count,
                       const std::vector<BodyLayouter::Block>& blocks,
                       const std::vector<BodyLayouter::Span>& spans, const OpenLines& open) {
    // Gives for one line what assign_contexts gives for all of them, by two bisections instead of
    // a pass over the text; that lets derive ask about candidate lines only. The two must agree,
    // or live_job and the layouter would style the same text differently.
    LineContext context{.open = touches(open, line, line)};
    if (const auto* block = last_from(blocks, &BodyLayouter::Block::opening, line);
        block && (!block->closing || line <= *block->closing)) {
        const bool block_open = touches(open, block->opening, block->closing.value_or(count - 1));
        if (line == block->opening) {
            context.fence = Fence::opening;
            context.block_open = block_open;
        } else if (block->closing && line == *block->closing) {
            context.fence = Fence::closing;
            context.block_open = block_open;
        } else {
            context.fence = Fence::inside;
            context.lang = block->lang;
        }
        // Returning here is what makes a callout meaningless inside a fenced block.
        return context;
    }
    if (const auto* span = last_from(spans, &BodyLayouter::Span::first, line);
        span && line <= span->last) {
        if (touches(open, span->first, span->last)) {
            context.callout = line == span->first ? Callout::open_head : Callout::open_body;
        } else {
            context.callout = line == span->first ? Callout::closed_head : Callout::closed_body;
            context.callout_last = line == span->last;
            context.box_color = span->color;
        }
    }
    return context;
}

using LineRanges = BodyLayouter::LineRanges;

// The ranges sorted and joined where they meet.
void join(LineRanges& ranges) {
    // For (5, 8), (1, 3), (3, 4), (6, 10) the result is (1, 4), (5, 10); empty ranges are dropped.
    // derive relies on this to walk each line once and in order.
    std::sort(ranges.begin(), ranges.end());
    LineRanges out;
    for (const auto& [from, to] : ranges) {
        if (from >= to) continue;
        if (!out.empty() && from <= out.back().second) {
            out.back().second = std::max(out.back().second, to);
        } else {
            out.emplace_back(from, to);
        }
    }
    ranges = std::move(out);
}

// A match as it paints a line: its bytes and whether it is the current one.
struct Painted {
    std::size_t start = 0, end = 0;
    bool current = false;
    bool operator==(const Painted&) const = default;
    // Orders by start, then end, then current, as the sorted set difference in match_changes
    // needs.
    auto operator<=>(const Painted&) const = default;
};

LineDeco moved_deco(LineDeco deco, std::size_t chars) {
    // Additions wrap, so a move towards the start is asked for by passing a negative amount as an
    // unsigned one, such as `0 - char0`.
    deco.start += chars;
    deco.end += chars;
    for (auto& [start, end] : deco.code_ranges) {
        start += chars;
        end += chars;
    }
    return deco;
}

}  // namespace

// One line of a chunk being made: an old line taken over (its chunk and place there) or a line
// scanned again; where it stands in the new text, and whether it is built.
struct BodyLayouter::Build {
    struct Item {
        // Points into the layouter's present chunk list, so items must be used up before place
        // replaces that list. Null for lines the edit made, which have no old form to take over.
        const Placed* from = nullptr;
        std::size_t local = 0;
        LineRecord record;  // positions in the whole new text
        bool rebuild = false;
    };

    BodyLayouter& layouter;
    gui::Context& ctx;
    std::string_view text;
    const std::vector<Match>& matches;
    std::size_t line_count = 0;
    std::size_t built = 0;

    // Makes the chunks of `items` (consecutive lines; the first of them line `first_line`).
    std::vector<std::shared_ptr<const Chunk>> chunks(std::span<const Item> items,
                                                     std::size_t first_line) {
        Languages languages{layouter.languages_, layouter.language_numbers_};
        // The composer's own text stays empty: the builder reads the bytes from `text`, and only
        // the sections are taken out of the job.
        Composer composer = Composer::over(gui::LayoutJob{}, {}, matches, layouter.params_.current);
        LiveBuild builder(*layouter.palette_, layouter.params_.size, languages, composer, text);
        std::vector<std::shared_ptr<const Chunk>> out;
        for (std::size_t from = 0; from < items.size(); from += CHUNK_LINES) {
            // With 140 items the first chunk takes 64. The second would end at 128 and leave 12,
            // fewer than 16, so it takes the rest and holds 76.
            const std::size_t to = std::min(from + CHUNK_LINES, items.size());
            // A short piece left at the end joins the chunk before it.
            const std::size_t end = items.size() - to < CHUNK_LINES / 4 ? items.size() : to;
            out.push_back(
                chunk(items.subspan(from, end - from), first_line + from, composer, builder));
            if (end == items.size()) break;
        }
        return out;
    }

    std::shared_ptr<const Chunk> chunk(std::span<const Item> items, std::size_t first_line,
                                       Composer& composer, LiveBuild& builder) {
        auto made = std::make_shared<Chunk>();
        auto sections = std::make_shared<std::vector<gui::LayoutSection>>();
        // Building and taking over both append whole-text positions. The loops at the end subtract
        // these two bases once, so a finished chunk does not depend on where it stands and can be
        // kept when text before it changes.
        const std::size_t byte0 = items.front().record.byte_start;
        const std::size_t char0 = items.front().record.char_start;
        made->lines.reserve(items.size());
        made->decos.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            LineRecord record = item.record;
            record.byte_start -= byte0;
            record.char_start -= char0;
            // Recorded before the line's own sections and marks are added. A line's share ends
            // where the next line's begins, which is how take_over finds it.
            record.first_section = sections->size();
            record.first_mark = made->marks.size();
            if (item.rebuild) {
                build_line(item.record, first_line + i, composer, builder, *sections, *made);
            } else {
                take_over(item, *sections, *made);
            }
            made->lines.push_back(record);
        }
        // The last line's offset plus its length, line feed included. place adds these totals up
        // to find the start of the next chunk, so they have to cover the chunk's text without a
        // gap.
        made->bytes = (items.back().record.byte_start - byte0) + line_bytes(items.back());
        made->chars = items.back().record.char_start - char0 + line_chars(items.back());
        for (LineDeco& deco : made->decos) deco = moved_deco(std::move(deco), 0 - char0);
        for (twemoji::Marca& mark : made->marks) {
            mark.inicio -= char0;
            mark.fim -= char0;
        }
        for (gui::LayoutSection& s : *sections) {
            s.byte_range.start -= byte0;
            s.byte_range.end -= byte0;
        }
        made->sections = std::move(sections);
        return made;
    }

    // The bytes and characters of an item's line, its line feed included.
    std::size_t line_bytes(const Item& item) const {
        const std::size_t start = item.record.byte_start;
        const std::size_t feed = text.find('\n', start);
        return (feed == std::string_view::npos ? text.size() : feed + 1) - start;
    }
    std::size_t line_chars(const Item& item) const {
        const std::string_view line = text.substr(item.record.byte_start, line_bytes(item));
        return unicode::char_of_byte(line, line.size());
    }

    // A line built: its sections (in whole-text bytes), decoration and marks (in whole-text
    // characters) appended.
    void build_line(const LineRecord& record, std::size_t line, Composer& composer,
                    LiveBuild& builder, std::vector<gui::LayoutSection>& sections, Chunk& made) {
        std::vector<gui::LayoutSection>& scratch = composer.job().sections;
        // Clearing for every line leaves only this line's sections to copy, and push finds no
        // section of an earlier line to join.
        scratch.clear();
        const std::size_t start = record.byte_start;
        const std::size_t feed = text.find('\n', start);
        const LineBytes bytes{start, feed == std::string_view::npos ? text.size() : feed,
                              feed != std::string_view::npos};
        made.decos.push_back(builder.line(record, bytes, line + 1 == line_count));
        for (twemoji::Marca& mark : twemoji::marca_secoes(text, scratch, 0, record.char_start)) {
            made.marks.push_back(std::move(mark));
        }
        sections.insert(sections.end(), scratch.begin(), scratch.end());
        ++built;
    }

    // An old line's sections, decoration and marks, moved to where it now stands.
    void take_over(const Item& item, std::vector<gui::LayoutSection>& sections, Chunk& made) {
        const Chunk& chunk = *item.from->chunk;
        const LineRecord& old = chunk.lines[item.local];
        const std::size_t sections_end = item.local + 1 < chunk.lines.size()
                                             ? chunk.lines[item.local + 1].first_section
                                             : chunk.sections->size();
        const std::size_t marks_end = item.local + 1 < chunk.lines.size()
                                          ? chunk.lines[item.local + 1].first_mark
                                          : chunk.marks.size();
        // From the old chunk's positions to whole-text ones at the line's new place.
        const std::size_t bytes = item.record.byte_start - old.byte_start;
        const std::size_t chars = item.record.char_start - old.char_start;
        for (std::size_t s = old.first_section; s < sections_end; ++s) {
            gui::LayoutSection& section = sections.emplace_back((*chunk.sections)[s]);
            section.byte_range.start += bytes;
            section.byte_range.end += bytes;
        }
        made.decos.push_back(moved_deco(chunk.decos[item.local], chars));
        for (std::size_t m = old.first_mark; m < marks_end; ++m) {
            twemoji::Marca& mark = made.marks.emplace_back(chunk.marks[m]);
            mark.inicio += chars;
            mark.fim += chars;
        }
    }
};

void BodyLayouter::prepare(const theme::Palette& palette, float size, bool source,
                           std::optional<Selection> selection, std::vector<Match> matches,
                           std::size_t current, realce::Cache& colouring) {
    // Palette and colouring are kept as pointers and read during layout, so they must still exist
    // then. Nothing is laid out here; memo_ decides later whether these values differ from the
    // last ones.
    palette_ = &palette;
    params_.size = size;
    params_.source = source;
    params_.selection = selection;
    params_.matches = std::move(matches);
    params_.current = current;
    colouring_ = &colouring;
}

gui::GalleyRef BodyLayouter::layout(gui::Context& ctx, std::string_view text, float wrap) {
    shows_source_ = params_.source;
    if (params_.source) {
        // A change told for the live galley is of no use once another view is laid out. The live
        // galley, chunks and memo are kept, so a return to the live view can still start from
        // them.
        told_.reset();
        return realce::galley(*colouring_, ctx, *palette_, text, params_.size, params_.matches,
                              params_.current, wrap);
    }
    return layout_live(ctx, text, wrap);
}

gui::TextLayouter BodyLayouter::for_widget(gui::Context& ctx) {
    // The returned function holds this layouter and the context by reference and must not outlive
    // either.
    return [this, &ctx](std::string_view text, float wrap) { return layout(ctx, text, wrap); };
}

std::function<void(const gui::GalleyRef&, const platform::TextChange&)>
BodyLayouter::told_by_widget() {
    return [this](const gui::GalleyRef& base, const platform::TextChange& change) {
        // Only noted here; the next live layout decides whether it applies and then drops it.
        told_ = Told{base, change};
    };
}

// [SECTION] Lines in chunks

std::size_t BodyLayouter::line_count() const {
    // The last chunk's first line plus its length, so no separate count has to be kept in step.
    return chunks_.empty() ? 0 : chunks_.back().line + chunks_.back().chunk->lines.size();
}

std::size_t BodyLayouter::chunk_of_line(std::size_t index) const {
    // Needs at least one chunk. An index past the last line gives the last chunk, so the caller
    // has to check the range where that matters.
    const auto after = std::partition_point(chunks_.begin(), chunks_.end(),
                                            [&](const Placed& p) { return p.line <= index; });
    return static_cast<std::size_t>(after - chunks_.begin()) - 1;
}

BodyLayouter::LineAt BodyLayouter::line(std::size_t index) const {
    const Placed& placed = chunks_[chunk_of_line(index)];
    return {&placed, index - placed.line};
}

std::size_t BodyLayouter::line_of_byte(std::size_t byte) const {
    // Two bisections, first over chunks and then inside one. With chunks starting at bytes 0 and
    // 900, byte 950 is looked up as 50 in the second. A byte at the very end of the text gives the
    // last line.
    const auto after = std::partition_point(chunks_.begin(), chunks_.end(),
                                            [&](const Placed& p) { return p.byte <= byte; });
    const Placed& placed = *(after - 1);
    const std::vector<LineRecord>& lines = placed.chunk->lines;
    return placed.line + line_at<&LineRecord::byte_start>(lines, byte - placed.byte);
}

std::size_t BodyLayouter::line_of_char(std::size_t index) const {
    const auto after = std::partition_point(chunks_.begin(), chunks_.end(),
                                            [&](const Placed& p) { return p.chars <= index; });
    const Placed& placed = *(after - 1);
    const std::vector<LineRecord>& lines = placed.chunk->lines;
    return placed.line + line_at<&LineRecord::char_start>(lines, index - placed.chars);
}

OpenLines BodyLayouter::open_lines() const {
    if (!params_.selection || chunks_.empty()) return std::nullopt;
    // Answers for the text laid out last, since it reads its chunks and character count. For a new
    // text it is right only after those were replaced.
    const auto [from, to] = limited(*params_.selection, char_count_);
    return std::pair{line_of_char(from), line_of_char(to)};
}

LineDeco BodyLayouter::LineDecos::operator[](std::size_t line) const {
    const LineAt at = layouter_->line(line);
    // A moved copy is made for each call; chunks are shared and stay as they are.
    return moved_deco(at.placed->chunk->decos[at.local], at.placed->chars);
}

std::size_t BodyLayouter::LineDecos::start(std::size_t line) const {
    return layouter_->line(line).chars();
}

std::size_t BodyLayouter::LineDecos::line_of_char(std::size_t index) const {
    return layouter_->line_of_char(index);
}

BodyLayouter::LineDecos BodyLayouter::decos() const {
    LineDecos decos;
    decos.layouter_ = this;
    // Empty in source mode even though chunks of the last live layout may still be there. The
    // result points at this layouter and reads its present chunks, so it follows the next layout.
    decos.size_ = shows_source_ ? 0 : line_count();
    return decos;
}

std::span<const twemoji::Marca> BodyLayouter::marks() const {
    if (shows_source_) return {};
    // Put together at the first request after a layout and then reused; place drops it, because
    // the marks' positions follow the chunks'. The span returned is good until then.
    if (!marks_) {
        marks_.emplace();
        for (const Placed& placed : chunks_) {
            for (twemoji::Marca mark : placed.chunk->marks) {
                mark.inicio += placed.chars;
                mark.fim += placed.chars;
                marks_->push_back(std::move(mark));
            }
        }
    }
    return *marks_;
}

// [SECTION] Laying out

bool BodyLayouter::memo_holds(std::string_view text, float wrap, float pixels_per_point,
                              const std::vector<Match>& matches,
                              std::optional<bool> same_text) const {
    if (!memo_ || !galley_) return false;
    const Memo& memo = *memo_;
    // The text is compared before the open lines, and that order matters: open_lines() reads the
    // chunks of the old text and means something only if the text is the same. When the widget has
    // told of its change, `same_text` spares the comparison of all bytes.
    return memo.size == params_.size && memo.wrap == wrap &&
           memo.pixels_per_point == pixels_per_point && memo.current == params_.current &&
           memo.matches == matches && memo.palette == *palette_ &&
           (same_text ? *same_text : galley_->text() == text) && memo.open_lines == open_lines() &&
           memo.tables == (tables_ ? tables_->size() : 0);
}

gui::GalleyRef BodyLayouter::layout_live(gui::Context& ctx, std::string_view text, float wrap) {
    const float pixels_per_point = ctx.input().pixels_per_point;
    const bool fit = matches_fit(text, params_.matches);
    // A static empty list, so that the reference below stays valid whichever list it is bound to.
    static const std::vector<Match> none;
    const std::vector<Match>& matches = fit ? params_.matches : none;
    // What the widget told holds for the text laid out here last, when it is the one it had.
    std::optional<platform::TextChange> change;
    // The told change counts only if it was made on the very galley kept here and the lengths
    // agree: 100 bytes less 2 removed plus 5 inserted must be 103. Otherwise derive finds the
    // difference by comparing texts.
    if (told_ && galley_ && told_->base == galley_ &&
        galley_->text().size() - told_->change.removed + told_->change.inserted == text.size()) {
        change = told_->change;
    }
    told_.reset();
    const std::optional<bool> same_text =
        change ? std::optional(change->removed == 0 && change->inserted == 0) : std::nullopt;
    if (memo_holds(text, wrap, pixels_per_point, matches, same_text)) return galley_;

    // Size, palette, wrap and pixel density enter into every line or its layout, so a change in
    // one of them needs a full build. Text, selection and matches touch some lines only and can be
    // derived.
    const bool derivable = memo_ && galley_ && job_ && memo_->size == params_.size &&
                           memo_->wrap == wrap && memo_->pixels_per_point == pixels_per_point &&
                           memo_->palette == *palette_;
    if (derivable) {
        derive(ctx, text, wrap, matches, change);
    } else {
        build(ctx, text, wrap, matches);
    }
    // Written after the layout, because open_lines() has to read the new chunks and the tables may
    // have been read on the way.
    memo_ = Memo{.palette = *palette_,
                 .size = params_.size,
                 .wrap = wrap,
                 .pixels_per_point = pixels_per_point,
                 .matches = matches,
                 .current = params_.current,
                 .open_lines = open_lines(),
                 .tables = tables_ ? tables_->size() : 0};
    return galley_;
}

void BodyLayouter::prepare_tables(std::shared_ptr<const std::vector<markdown::Table>> tables,
                                  std::uint64_t stamp, editor_tabela::CachePlano& plans) {
    tables_ = std::move(tables);
    tables_stamp_ = stamp;
    // Tables handed in are told apart from those read here, as tables_read_from gives out only the
    // latter. `plans` is kept as a pointer and must last until the layouts that use it.
    tables_read_here_ = false;
    plans_ = &plans;
}

std::optional<std::uint64_t> BodyLayouter::stamp_of(std::string_view text) const {
    // None as well when the text was never hashed, which is the case if the layout had no need to
    // look for tables. The other overload compares galleys by identity and so avoids comparing the
    // bytes.
    if (shows_source_ || !galley_ || !text_stamp_ || galley_->text() != text) return std::nullopt;
    return text_stamp_;
}

std::optional<std::uint64_t> BodyLayouter::stamp_of(const gui::GalleyRef& shown) const {
    if (shows_source_ || !galley_ || !text_stamp_ || shown != galley_) return std::nullopt;
    return text_stamp_;
}

std::optional<std::size_t> BodyLayouter::laid_out_byte(std::uint64_t stamp,
                                                       std::size_t index) const {
    if (shows_source_ || !galley_ || chunks_.empty() || text_stamp_ != stamp) return std::nullopt;
    // The stamp check ties `index` to the text that the chunks describe; an index past its end is
    // cut to the end.
    return byte_of_char(galley_->text(), std::min(index, char_count_));
}

// `hash_de(text)`: SipHash-1-3 with zero keys over the bytes and one 0xFF. When `text` is what
// the last edit made of the text hashed last, the hashing goes on from the last step the edit
// left as it was, not from the text's start.
std::uint64_t BodyLayouter::stamp_by_steps(std::string_view text) {
    std::size_t kept = 0;
    if (edit_ && stamp_steps_of_ == edit_->before) {
        // State i covers the first i * 65536 bytes. An edit at byte 150000 lies in step 2, so
        // states 0, 1 and 2 are kept and hashing resumes at byte 131072. If the hashed text is not
        // the one the edit started from, none is kept.
        kept = std::min(edit_->start / STAMP_STEP + 1, stamp_steps_.size());
    }
    stamp_steps_.erase(stamp_steps_.begin() + static_cast<std::ptrdiff_t>(kept),
                       stamp_steps_.end());
    if (stamp_steps_.empty()) stamp_steps_.emplace_back(0, 0, platform::SipRounds{1, 3});
    // A copy, so the kept state is not changed by what is written next.
    platform::SipHasher hasher = stamp_steps_.back();
    std::size_t at = (stamp_steps_.size() - 1) * STAMP_STEP;
    for (; at + STAMP_STEP <= text.size(); at += STAMP_STEP) {
        hasher.write(text.substr(at, STAMP_STEP));
        stamp_steps_.push_back(hasher);
    }
    // The rest is shorter than a step and goes into the hash without being stored, since an edit
    // at the end may still lengthen it.
    hasher.write(text.substr(at));
    hasher.write("\xff");
    stamp_steps_of_ = hasher.finish();
    return stamp_steps_of_;
}

std::shared_ptr<const std::vector<markdown::Table>> BodyLayouter::tables_read_from(
    std::uint64_t stamp) const {
    // Null when the tables came from outside or belong to another text, so a caller can tell that
    // it has to get them elsewhere.
    if (!tables_read_here_ || tables_stamp_ != stamp) return nullptr;
    return tables_;
}

const markdown::TableReading* BodyLayouter::table_reading() const {
    return reading_.get();
}

std::span<const editor_tabela::Grade> BodyLayouter::grades() const {
    if (shows_source_) return {};
    return tabelas_.grades();
}

const editor_tabela::Enfeites& BodyLayouter::enfeites() const {
    static const editor_tabela::Enfeites none;
    return shows_source_ ? none : tabelas_.enfeites();
}

bool BodyLayouter::larga_demais() const {
    return !shows_source_ && tabelas_.larga_demais;
}

// The tables of the text to lay out: those given when they were read from it, else read here,
// again around `change` from the reading of the text before it when that is the reading kept.
// A text without a pipe holds none.
std::span<const markdown::Table> BodyLayouter::tables_of(
    std::string_view text, const std::optional<platform::TextChange>& change) {
    if (text.find('|') == std::string_view::npos) return {};
    // Hashed only once a pipe was found and once per text; build and derive clear the stamp when
    // the text changes.
    if (!text_stamp_) text_stamp_ = stamp_by_steps(text);
    const std::uint64_t stamp = *text_stamp_;
    if (!tables_ || stamp != tables_stamp_) {
        tables_ = read_tables(text, stamp, change);
        tables_stamp_ = stamp;
        tables_read_here_ = true;
    }
    return *tables_;
}

std::shared_ptr<const std::vector<markdown::Table>> BodyLayouter::read_tables(
    std::string_view text, std::uint64_t stamp, std::optional<platform::TextChange> change) {
    if (!reading_) reading_ = std::make_shared<markdown::TableReading>();
    if (reading_ && reading_stamp_ == stamp) {
        // Shares ownership of the reading while pointing at the tables within it, so the reading
        // lives as long as a holder of its tables.
        return {reading_, &reading_->tables()};
    }
    // Reading around the change works only if the kept reading is of the text just before it,
    // which the stamps tell. In other cases the whole text is read, and read_again_from_ is
    // cleared since there is no earlier reading to refer to.
    if (change && reading_stamp_ != 0 && reading_stamp_ == change->before) {
        reading_->read_again(text, *change);
        read_again_from_ = reading_stamp_;
    } else {
        reading_->read(text);
        read_again_from_.reset();
    }
    reading_stamp_ = stamp;
    // Shared with the reading, which the next reading changes in place: the holder of these
    // tables takes them for the text of this stamp only.
    return {reading_, &reading_->tables()};
}

// The live job, through the table layout when the text holds tables and a plan cache was given.
// A derived job comes with the pieces it shares with the last one, which spares the engine
// comparing them.
void BodyLayouter::lay_out(gui::Context& ctx, std::string_view text, float wrap,
                           std::optional<gui::PieceChange> change) {
    ++counts_.layouts;
    // Without a plan cache the text is not searched for tables. `edit_` is the change with the
    // stamp of the text before it, or empty after a full build.
    const std::span<const markdown::Table> tables =
        plans_ ? tables_of(text, edit_) : std::span<const markdown::Table>{};
    gui::TextEngine& engine = gui::text_engine(ctx);
    if (tables.empty()) {
        // Laid out through the table layout, the last text is not the last live job.
        if (change && tabelas_.galley) change.reset();
        // Comes after the test above, which needs to know whether the last layout went through the
        // tables.
        tabelas_ = {};
        galley_ = engine.layout(job_, change);
        return;
    }
    std::optional<editor_tabela::Intervalo> caret, caret_bytes;
    if (params_.selection) {
        const Selection s = limited(*params_.selection, char_count_);
        caret = editor_tabela::Intervalo{s.first, s.second};
        // Converting to bytes uses the chunks, so place must have run for this text before lay_out
        // is called.
        caret_bytes =
            editor_tabela::Intervalo{byte_of_char(text, s.first), byte_of_char(text, s.second)};
    }
    // Laid out without the table layout, the last text is not the last restyled job.
    if (change && !tabelas_.galley) change.reset();
    tabelas_ =
        editor_tabela::layout_em_pedacos(ctx, *palette_, job_, text, tables, params_.size, wrap,
                                         *plans_, caret, caret_bytes, tables_stamp_, change);
    galley_ = tabelas_.galley;
}

std::size_t BodyLayouter::byte_of_char(std::string_view text, std::size_t index) const {
    // Starts counting at the line's first byte instead of the text's. `text` must be the one the
    // chunks describe, otherwise line starts and characters do not match.
    const LineAt at = line(line_of_char(index));
    const std::size_t start = at.byte();
    return start + unicode::byte_of_char(text.substr(start), index - at.chars());
}

std::shared_ptr<const gui::PiecedJob> BodyLayouter::pieced_job(std::string_view text,
                                                               float wrap) const {
    auto job = std::make_shared<gui::PiecedJob>();
    // The job owns a copy of the text, but shares each chunk's sections by pointer. Their ranges
    // count from the piece's first byte, so a kept chunk's sections can be used again unchanged at
    // another offset.
    job->text = std::make_shared<const std::string>(text);
    job->wrap.max_width = wrap;
    job->wrap.align = gui::RowAlign::by_direction;
    job->pieces.reserve(chunks_.size());
    for (const Placed& placed : chunks_) {
        job->pieces.push_back({placed.byte, placed.chunk->bytes, placed.chunk->sections});
    }
    return job;
}

void BodyLayouter::place(std::vector<std::shared_ptr<const Chunk>> chunks) {
    chunks_.clear();
    chunks_.reserve(chunks.size());
    Placed at;
    for (std::shared_ptr<const Chunk>& chunk : chunks) {
        at.chunk = std::move(chunk);
        chunks_.push_back(at);
        at.byte += at.chunk->bytes;
        at.chars += at.chunk->chars;
        at.line += at.chunk->lines.size();
    }
    marks_.reset();
}

void BodyLayouter::build(gui::Context& ctx, std::string_view text, float wrap,
                         const std::vector<Match>& matches) {
    Languages languages{languages_, language_numbers_};
    std::vector<LineRecord> lines;
    // Neither the stamp nor the last edit describes the text about to be laid out, so both go
    // before lay_out could use them.
    text_stamp_.reset();
    edit_.reset();
    char_count_ = scan_lines(text, 0, TO_THE_END, 0, *palette_, languages, lines);
    const auto facts_at = [&](std::size_t i) { return lines[i].facts; };
    blocks_.clear();
    // Never stopped early, as the whole text is paired from its first line.
    pair_fences(
        0, lines.size(), facts_at, [](std::size_t) { return false; }, blocks_);
    spans_.clear();
    callouts_between(0, lines.size(), facts_at, spans_);
    const OpenLines open = open_lines_of(lines, char_count_, params_.selection);
    std::vector<Build::Item> items(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        items[i].record = lines[i];
        items[i].record.context = context_at(i, lines.size(), blocks_, spans_, open);
        items[i].rebuild = true;
    }
    Build make{*this, ctx, text, matches, lines.size()};
    // Must precede pieced_job, which reads the placed chunks, and lay_out, which turns the
    // selection into bytes through them.
    place(make.chunks(items, 0));
    ++counts_.jobs_built;
    counts_.lines_built += make.built;
    job_ = pieced_job(text, wrap);
    lay_out(ctx, text, wrap, std::nullopt);
}

// What an edit and a new selection or new matches change in the last layout, in the numbering of
// the new lines: old lines [first, first + reached) became `fresh`, those after moved.
struct BodyLayouter::Derive {
    // All lookups go through the layouter's old chunks, so this is of use only until remake_chunks
    // places the new ones. Without a change, `first` is the old line count and both line counts of
    // the edit are 0, which makes the mappings leave every line where it was.
    BodyLayouter& layouter;
    std::string_view text;
    std::optional<platform::TextChange> change;
    std::size_t old_count = 0;
    std::size_t first = 0, reached = 0;  // the lines the edit reached
    std::vector<LineRecord> fresh;       // positions in the whole new text
    // Unsigned and allowed to wrap: 2 inserted for 5 removed is stored as 2 - 5, and adding it to
    // a position moves that position back by 3.
    std::size_t bytes = 0, chars = 0;    // the change in length (modulo)
    std::size_t new_count = 0;

    std::size_t old_line(std::size_t line) const {
        return line < first ? line : line - fresh.size() + reached;
    }
    bool in_edit(std::size_t line) const {
        return change && line >= first && line < first + fresh.size();
    }
    LineFacts facts_at(std::size_t line) const {
        if (in_edit(line)) return fresh[line - first].facts;
        return layouter.line(old_line(line)).record().facts;
    }
    // A new line as the old one it is, moved: its record with whole-text positions.
    LineRecord record_at(std::size_t line) const {
        if (in_edit(line)) return fresh[line - first];
        const LineAt at = layouter.line(old_line(line));
        LineRecord record = at.record();
        // Lines before the edit keep their place and those after it shift. The context copied
        // along is still the old one; callers replace it where it changed.
        record.byte_start = at.byte() + (line < first ? 0 : bytes);
        record.char_start = at.chars() + (line < first ? 0 : chars);
        return record;
    }
    // The new line holding byte (character) `at` of the new text.
    template <std::size_t LineRecord::*field>
    std::size_t line_holding(std::size_t at) const {
        constexpr bool by_bytes = field == &LineRecord::byte_start;
        const auto old_of = [&](std::size_t value) {
            return by_bytes ? layouter.line_of_byte(value) : layouter.line_of_char(value);
        };
        if (!change || fresh.empty() || at < fresh.front().*field) return old_of(at);
        const bool to_end = first + reached == old_count;
        const std::size_t end = to_end
                                    ? SIZE_MAX
                                    : (by_bytes ? layouter.line(first + reached).byte() + bytes
                                                : layouter.line(first + reached).chars() + chars);
        if (at < end) return first + line_at<field>(fresh, at);
        return old_of(at - (by_bytes ? bytes : chars)) - reached + fresh.size();
    }
};

// The lines an edit reached are scanned and built again; so are the lines whose context (open,
// fenced, in a callout) or find matches changed. Every other line keeps its chunk, or is taken
// over into a new one with its sections, decoration and marks moved.
void BodyLayouter::derive(gui::Context& ctx, std::string_view text, float wrap,
                          const std::vector<Match>& matches,
                          std::optional<platform::TextChange> change) {
    const std::string_view before = galley_->text();
    // An edit not told is found by comparing the two texts. One that removed and inserted nothing
    // is dropped, so the code below takes the text as unchanged and looks only at selection and
    // matches.
    if (!change) {
        change = platform::change_between(before, text);
    } else if (change->removed == 0 && change->inserted == 0) {
        change.reset();
    }
    Derive d{.layouter = *this, .text = text, .change = change, .old_count = line_count()};
    d.first = d.old_count;
    edit_.reset();
    Languages languages{languages_, language_numbers_};
    if (change) {
        d.first = line_of_byte(change->start);
        const std::size_t last = line_of_byte(change->old_end());
        d.reached = last + 1 - d.first;
        d.bytes = change->inserted - change->removed;
        const LineAt from = line(d.first);
        const bool to_end = last + 1 == d.old_count;
        const std::size_t old_end_char = to_end ? char_count_ : line(last + 1).chars();
        const std::size_t new_end = to_end ? TO_THE_END : line(last + 1).byte() + d.bytes;
        const std::size_t chars =
            scan_lines(text, from.byte(), new_end, from.chars(), *palette_, languages, d.fresh);
        // New end of the scanned lines minus their old end, both in characters; like the byte
        // difference it may wrap.
        d.chars = from.chars() + chars - old_end_char;
        if (text_stamp_) {
            // Keeps the stamp of the text before the edit, so that hashing and table reading can
            // go on from it. This has to happen before the stamp is reset below.
            edit_ = platform::TextChange{.start = change->start,
                                         .removed = change->removed,
                                         .inserted = change->inserted,
                                         .before = *text_stamp_};
        }
        text_stamp_.reset();
    }
    d.new_count = d.old_count - d.reached + d.fresh.size();
    const OpenLines old_open = memo_->open_lines;
    // Updated before the new selection is clamped. The chunks are still the old ones here, hence
    // line_holding below in place of open_lines().
    char_count_ += d.chars;

    // The blocks and callouts the edit may have changed, and the lines whose context they set.
    LineRanges candidates, forced;
    if (change) {
        // Lines the edit reached are built again whatever their context. The two calls below also
        // bring blocks_ and spans_ up to date, which context_at needs further down.
        forced.push_back({d.first, d.first + d.fresh.size()});
        candidates.push_back(fences_after_edit(d));
        candidates.push_back(callouts_after_edit(d));
    }
    OpenLines open;
    if (params_.selection) {
        const auto [from, to] = limited(*params_.selection, char_count_);
        open = std::pair{d.line_holding<&LineRecord::char_start>(from),
                         d.line_holding<&LineRecord::char_start>(to)};
    }
    OpenLines was_open;
    if (old_open) {
        const auto moved = [&](std::size_t line) {
            if (!change || line < d.first) return line;
            // The old open lines in new numbers; one that the edit replaced counts as the first
            // line edited.
            return line >= d.first + d.reached ? line - d.reached + d.fresh.size() : d.first;
        };
        was_open = std::pair{moved(old_open->first), moved(old_open->second)};
    }
    // Both are needed: lines that were open may have to close, and those now open have to show
    // their markers.
    for (const OpenLines& lines : {was_open, open}) {
        if (lines) around_open_lines(*lines, d.new_count, candidates);
    }
    match_changes(d, matches, forced);
    join(forced);
    // Candidates must contain all forced lines, since the loop below visits candidates only.
    candidates.insert(candidates.end(), forced.begin(), forced.end());
    join(candidates);

    // The lines built again: every one forced, and those whose context changed.
    std::vector<std::pair<std::size_t, LineContext>> rebuilt;
    std::size_t next_forced = 0;
    for (const auto& [from, to] : candidates) {
        for (std::size_t k = from; k < to; ++k) {
            while (next_forced < forced.size() && forced[next_forced].second <= k) ++next_forced;
            const bool must = next_forced < forced.size() && forced[next_forced].first <= k;
            const LineContext context = context_at(k, d.new_count, blocks_, spans_, open);
            // The edit test has to come before old_line, which has no meaning for a fresh line.
            // Elsewhere an equal context means the old sections still hold.
            if (must || d.in_edit(k) || !(line(d.old_line(k)).record().context == context)) {
                rebuilt.emplace_back(k, context);
            }
        }
    }
    remake_chunks(ctx, d, matches, rebuilt, wrap);
}

// Pairs the fences again from the block the edit begins in (or its first line), on while the
// lines' fence states differ from what the old ones were; the blocks after move. Gives the lines
// whose fence context this may have changed.
std::pair<std::size_t, std::size_t> BodyLayouter::fences_after_edit(const Derive& d) {
    const Block* around = last_from(blocks_, &Block::opening, d.first);
    const bool inside = around && (!around->closing || d.first <= *around->closing);
    // Inside a block the pairing restarts at its opening line, because the edit may have made or
    // removed the closing fence. Lines before that keep their pairing.
    const std::size_t from = inside ? around->opening : d.first;
    // Whether an old line started inside a block (past its opening line).
    const auto was_inside = [&](std::size_t was) {
        // Asking about the line before leaves out a block's opening line, while its closing line
        // still counts as inside.
        if (was == 0) return false;
        const Block* block = last_from(blocks_, &Block::opening, was - 1);
        return block && (!block->closing || was <= *block->closing);
    };
    std::vector<Block> fresh;
    const std::size_t edit_end = d.first + d.fresh.size();
    const std::size_t stop = pair_fences(
        from, d.new_count, [&](std::size_t line) { return d.facts_at(line); },
        [&](std::size_t line) { return line >= edit_end && !was_inside(d.old_line(line)); }, fresh);
    const auto index_from = [&](std::size_t line) {
        return static_cast<std::size_t>(
            std::partition_point(blocks_.begin(), blocks_.end(),
                                 [&](const Block& b) { return b.opening < line; }) -
            blocks_.begin());
    };
    const std::size_t replaced_from = index_from(from);
    const std::size_t replaced_to =
        stop == d.new_count ? blocks_.size() : index_from(d.old_line(stop));
    const std::size_t by = d.fresh.size() - d.reached;  // modulo
    // The later blocks are renumbered before the erase and insert below, while `replaced_to` still
    // points at the first of them.
    for (std::size_t i = replaced_to; i < blocks_.size(); ++i) {
        blocks_[i].opening += by;
        if (blocks_[i].closing) *blocks_[i].closing += by;
    }
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(replaced_from),
                  blocks_.begin() + static_cast<std::ptrdiff_t>(replaced_to));
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(replaced_from), fresh.begin(),
                   fresh.end());
    return {from, stop};
}

// The callouts of the runs of quote lines around the edit found again; those after move. Gives
// the lines whose callout context this may have changed.
std::pair<std::size_t, std::size_t> BodyLayouter::callouts_after_edit(const Derive& d) {
    // Widened to the whole run of quote lines on both sides, as callouts_between requires. A
    // change to the run's first line can make or end a callout for all the lines under it.
    std::size_t from = d.first;
    while (from > 0 && d.facts_at(from - 1).quote) --from;
    std::size_t to = d.first + d.fresh.size();
    while (to < d.new_count && d.facts_at(to).quote) ++to;
    std::vector<Span> fresh;
    callouts_between(
        from, to, [&](std::size_t line) { return d.facts_at(line); }, fresh);
    const auto index_from = [&](std::size_t line) {
        return static_cast<std::size_t>(
            std::partition_point(spans_.begin(), spans_.end(),
                                 [&](const Span& s) { return s.first < line; }) -
            spans_.begin());
    };
    const std::size_t replaced_from = index_from(from);
    // `to` lies outside the edit, so it has an old number; at the end of the text there is none,
    // and everything from the first replaced callout goes.
    const std::size_t replaced_to = to == d.new_count ? spans_.size() : index_from(d.old_line(to));
    const std::size_t by = d.fresh.size() - d.reached;  // modulo
    for (std::size_t i = replaced_to; i < spans_.size(); ++i) {
        spans_[i].first += by;
        spans_[i].last += by;
    }
    spans_.erase(spans_.begin() + static_cast<std::ptrdiff_t>(replaced_from),
                 spans_.begin() + static_cast<std::ptrdiff_t>(replaced_to));
    spans_.insert(spans_.begin() + static_cast<std::ptrdiff_t>(replaced_from), fresh.begin(),
                  fresh.end());
    return {from, to};
}

// The open lines and the blocks and callouts that reach them: their fence lines and every line of
// a callout open or close with them.
void BodyLayouter::around_open_lines(std::pair<std::size_t, std::size_t> lines, std::size_t count,
                                     LineRanges& out) const {
    const auto [first, last] = lines;
    out.emplace_back(first, last + 1);
    // Blocks are in order and do not overlap, so their ends are sorted too and can be bisected.
    // One without a closing line counts as ending on the last line.
    auto block = std::partition_point(blocks_.begin(), blocks_.end(), [&](const Block& b) {
        return b.closing.value_or(count - 1) < first;
    });
    for (; block != blocks_.end() && block->opening <= last; ++block) {
        // Just the fence lines: the code between them does not depend on whether the block is
        // open. A callout below is listed in full, because the look of each of its lines does.
        out.emplace_back(block->opening, block->opening + 1);
        if (block->closing) out.emplace_back(*block->closing, *block->closing + 1);
    }
    auto span = std::partition_point(spans_.begin(), spans_.end(),
                                     [&](const Span& s) { return s.last < first; });
    for (; span != spans_.end() && span->first <= last; ++span) {
        out.emplace_back(span->first, span->last + 1);
    }
}

// The lines whose find matches paint differently: the old matches of lines outside the edit,
// moved as their lines moved, against the new ones. An old match that reached into the edit
// painted the lines around it, which are built again whatever the new matches are.
void BodyLayouter::match_changes(const Derive& d, const std::vector<Match>& matches,
                                 LineRanges& out) const {
    const std::vector<Match>& before = memo_->matches;
    if (before.empty() && matches.empty()) return;
    // These two bound the edited lines in old bytes: matches ending before them stayed, those
    // starting after them moved. SIZE_MAX means that there is no such limit.
    const std::size_t kept_until = d.change ? line(d.first).byte() : SIZE_MAX;
    const std::size_t moved_from =
        d.change && d.first + d.reached < d.old_count ? line(d.first + d.reached).byte() : SIZE_MAX;
    std::vector<Painted> was, now, changed;
    was.reserve(before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        const Match& m = before[i];
        const bool current = i == memo_->current;
        if (m.end <= kept_until) {
            was.push_back({m.start, m.end, current});
        } else if (m.start >= moved_from) {
            was.push_back({m.start + d.bytes, m.end + d.bytes, current});
        } else {
            // A match across an edge painted lines outside the edit as well. Its parts there are
            // marked as changed outright, without comparing, because the match no longer exists as
            // it was.
            if (m.start < kept_until) changed.push_back({m.start, kept_until, current});
            if (m.end > moved_from) changed.push_back({moved_from + d.bytes, m.end + d.bytes});
        }
    }
    now.reserve(matches.size());
    for (std::size_t i = 0; i < matches.size(); ++i) {
        now.push_back({matches[i].start, matches[i].end, i == params_.current});
    }
    // What is in one list but not both. Moving the current match from one to the next changes
    // both, each appearing in its old and new form, so their lines are built again while other
    // matches cost nothing. Both lists must be sorted.
    std::set_symmetric_difference(was.begin(), was.end(), now.begin(), now.end(),
                                  std::back_inserter(changed));
    for (const Painted& m : changed) {
        if (m.start >= d.text.size()) continue;
        // An empty match still counts as one byte, so the line it stands on is visited.
        const std::size_t end = std::max(m.end, m.start + 1);
        for (std::size_t k = d.line_holding<&LineRecord::byte_start>(m.start);
             k < d.new_count && d.record_at(k).byte_start < end; ++k) {
            out.emplace_back(k, k + 1);
        }
    }
}

// The chunks the edit reached made again from their lines; the other chunks holding lines built
// again copied with those lines built; every other chunk kept. The engine is told which pieces
// of the job are new.
void BodyLayouter::remake_chunks(gui::Context& ctx, const Derive& d,
                                 const std::vector<Match>& matches,
                                 std::span<const std::pair<std::size_t, LineContext>> rebuilt,
                                 float wrap) {
    Build make{*this, ctx, d.text, matches, d.new_count};
    // Without a change the first index is past the last chunk, so the branch for the edited chunks
    // is not entered.
    const std::size_t edited_from = d.change ? chunk_of_line(d.first) : chunks_.size();
    const std::size_t edited_to = d.change ? chunk_of_line(d.first + d.reached - 1) : 0;
    std::vector<std::shared_ptr<const Chunk>> made;
    made.reserve(chunks_.size() + 4);
    std::optional<std::size_t> first_new;
    std::size_t last_old = 0, last_new = 0;
    std::size_t r = 0;  // the next line of `rebuilt`
    // The items of new lines [from, to), taken over or built.
    const auto items_of = [&](std::size_t from, std::size_t to) {
        std::vector<Build::Item> items(to - from);
        for (std::size_t k = from; k < to; ++k) {
            Build::Item& item = items[k - from];
            item.record = d.record_at(k);
            if (!d.in_edit(k)) {
                const LineAt at = line(d.old_line(k));
                item.from = at.placed;
                item.local = at.local;
            }
            item.rebuild = d.in_edit(k);
            // `rebuilt` is sorted and the loop below goes through the chunks in order, so one
            // index serves for all of them. The new context replaces the old one in the record,
            // and the chunk made stores it for the next comparison.
            if (r < rebuilt.size() && rebuilt[r].first == k) {
                item.record.context = rebuilt[r].second;
                item.rebuild = true;
                ++r;
            }
        }
        return items;
    };
    const auto changed = [&](std::size_t old_index) {
        // Until the first change chunks are kept one for one, so this index is the same in the old
        // list and the new.
        if (!first_new) first_new = made.size();
        last_old = old_index;
    };
    for (std::size_t c = 0; c < chunks_.size();) {
        const Placed& placed = chunks_[c];
        if (c == edited_from) {
            const Placed& last = chunks_[edited_to];
            const std::size_t from = placed.line;
            // The chunks the edit reached are treated as one stretch, from the first one's start
            // to the last one's end in new numbering, and cut again into chunks. This keeps chunks
            // from growing or shrinking without limit as edits add up.
            const std::size_t to =
                last.line + last.chunk->lines.size() - d.reached + d.fresh.size();
            changed(edited_to);
            for (auto& chunk : make.chunks(items_of(from, to), from)) made.push_back(chunk);
            last_new = made.size() - 1;
            c = edited_to + 1;
            continue;
        }
        const std::size_t from =
            c < edited_from ? placed.line : placed.line - d.reached + d.fresh.size();
        const std::size_t to = from + placed.chunk->lines.size();
        // Lines of earlier chunks have been used up by now, so a next line before `to` lies in
        // this chunk.
        if (r < rebuilt.size() && rebuilt[r].first < to) {
            changed(c);
            for (auto& chunk : make.chunks(items_of(from, to), from)) made.push_back(chunk);
            last_new = made.size() - 1;
        } else {
            // The same pointer goes into the new list, so the sections are neither copied nor
            // moved; only the chunk's place changes.
            made.push_back(placed.chunk);
        }
        ++c;
    }
    // Only now, since everything above read lines through the old chunks and the items point at
    // them.
    place(std::move(made));
    ++counts_.jobs_derived;
    counts_.lines_built += make.built;
    job_ = pieced_job(d.text, wrap);
    // Names the last galley as the base and one range of pieces that differ. If chunks 2 and 5 of
    // ten were each made again as one, the range is first 2, removed 4, added 4, and the kept ones
    // between are counted in it. With nothing remade all three are 0.
    gui::PieceChange change{galley_, 0, 0, 0};
    if (first_new) {
        change.first = *first_new;
        change.removed = last_old + 1 - *first_new;
        change.added = last_new + 1 - *first_new;
    }
    lay_out(ctx, d.text, wrap, change);
}

}  // namespace editor
