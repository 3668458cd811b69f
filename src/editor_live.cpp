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

// [SECTION] Sizes

float LiveSizes::heading_size(int level) const {
    return editor::heading_size(size, level);
}

float LiveSizes::heading_line_height(int level) const {
    return std::round(heading_size(level) * 1.22f);
}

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
    s.hidden_size = 0.1f;
    return s;
}

// [SECTION] Lines and their blocks

using LineFacts = BodyLayouter::LineFacts;
using LineContext = BodyLayouter::LineContext;
using LineRecord = BodyLayouter::LineRecord;
using Fence = BodyLayouter::Fence;
using Callout = BodyLayouter::Callout;
using OpenLines = std::optional<std::pair<std::size_t, std::size_t>>;

namespace {

// Language words by number, so that line facts and contexts stay plain values.
struct Languages {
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
    const std::size_t close = content.find(']', 2);
    if (close == std::string_view::npos) return std::nullopt;
    return close + 1;
}

std::string callout_type(std::string_view content, std::size_t marker_end) {
    return unicode::to_lower(content.substr(2, marker_end - 3));
}

std::string_view content_of(std::string_view line, const markdown::LinePrefix& prefix) {
    return line.substr(std::min(prefix.content_start, line.size()));
}

LineFacts facts_of(std::string_view line, const theme::Palette& palette, Languages& languages) {
    LineFacts facts;
    if (const auto opening = codigo::abertura(line)) {
        facts.fence_char = opening->ch;
        facts.fence_len = opening->len;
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
        i = last + 1;
    }
    return spans;
}

void assign_contexts(std::span<LineRecord> lines, OpenLines open) {
    const auto touches = [&](std::size_t first, std::size_t last) {
        return open && first <= open->second && last >= open->first;
    };
    for (std::size_t i = 0; i < lines.size(); ++i) lines[i].context = {.open = touches(i, i)};

    for (std::size_t i = 0; i < lines.size();) {
        const LineFacts& opening = lines[i].facts;
        if (opening.fence_char == 0) {
            ++i;
            continue;
        }
        std::size_t closing = i + 1;
        while (closing < lines.size() && !closes(lines[closing].facts, opening)) ++closing;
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
            if (context.fence != Fence::none) continue;
            if (block_open) {
                context.callout = j == i ? Callout::open_head : Callout::open_body;
            } else {
                context.callout = j == i ? Callout::closed_head : Callout::closed_body;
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

    gui::TextFormat hidden(gui::TextFormat format) const {
        format.font = gui::FontId{sizes.hidden_size, gui::FontFamily::proportional()};
        format.color = gui::Color::transparent();
        format.background = gui::Color::transparent();
        format.underline = {};
        format.strikethrough = {};
        return format;
    }
    gui::TextFormat faint(gui::TextFormat format) const {
        format.color = palette.text_faint;
        format.underline = {};
        return format;
    }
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
        if (before == 0 || before == sections.size() || before <= line_first_section) return;
        gui::LayoutSection& last = sections[before - 1];
        const gui::LayoutSection& next = sections[before];
        if (next.leading_space != 0 || last.byte_range.end != next.byte_range.start ||
            next.byte_range.start == next.byte_range.end || !(last.format == next.format)) {
            return;
        }
        last.byte_range.end = next.byte_range.end;
        sections.erase(sections.begin() + static_cast<std::ptrdiff_t>(before));
    }

    // Appends the line's sections (its line feed included) and gives its decoration.
    LineDeco line(const LineRecord& record, LineBytes bytes, bool last) {
        const std::string_view line = text.substr(bytes.start, bytes.end - bytes.start);
        line_start = bytes.start;
        line_first_section = composer.job().sections.size();
        LineDeco deco;
        deco.start = record.char_start;
        deco.end = record.char_start + unicode::char_of_byte(line, line.size());
        deco.open = record.context.open;
        const gui::TextFormat content = record.context.fence == Fence::none
                                            ? marked_line(record.context, line, bytes.start, deco)
                                            : code_line(record, line, bytes.start, deco);
        if (bytes.feed) push(bytes.end, bytes.end + 1, content, 0);
        if (last && line.empty()) {
            composer.job().sections.push_back({0, {bytes.end, bytes.end}, base});
        }
        return deco;
    }

    gui::TextFormat code_line(const LineRecord& record, std::string_view line, std::size_t at,
                              LineDeco& deco) {
        deco.in_code = true;
        const LineContext& context = record.context;
        if (context.fence != Fence::inside) {
            const gui::TextFormat shown =
                context.block_open ? coloured(code, palette.text_faint) : transparent(code);
            push(at, at + line.size(), shown, 0);
            if (context.fence == Fence::opening) {
                deco.lang = std::string(codigo::linguagem(line));
            }
            return code;
        }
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

    gui::TextFormat marked_line(const LineContext& context, std::string_view line, std::size_t at,
                                LineDeco& deco) {
        const markdown::LinePrefix prefix = markdown::prefix(line);
        const std::size_t content_start = std::min(prefix.content_start, line.size());
        gui::TextFormat content = base;
        std::visit(
            [&](const auto& kind) {
                using Kind = std::decay_t<decltype(kind)>;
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
            push(at, at + line.size(), context.open ? faint(base) : transparent(base), 0);
            return content;
        }
        spans(line, at, spans_from, context.open, content, deco);
        return content;
    }

    void list_marker(std::string_view line, std::size_t at, std::size_t content_start,
                     std::size_t indent, bool open, const gui::TextFormat& content) {
        const std::size_t spaces = line.find_first_not_of(" \t");
        const std::size_t n = std::min(spaces, content_start);
        const float levels = static_cast<float>(indent / 2);
        const float lh = sizes.list_step;
        if (open) {
            const float w = sizes.marker_width(line.substr(n, content_start - n));
            push(at, at + n, faint(content),
                 std::max(levels * lh - static_cast<float>(n) * sizes.space_width, 0.0f));
            push(at + n, at + content_start, faint(content), std::max(lh - w, 0.0f));
        } else {
            push(at, at + content_start, hidden(content), (levels + 1) * lh);
        }
    }

    void ordered_marker(std::string_view line, std::size_t at, std::size_t content_start,
                        std::size_t indent, bool open, const gui::TextFormat& content) {
        const std::size_t spaces = line.find_first_not_of(" \t");
        const std::size_t n = std::min(spaces, content_start);
        const float levels = static_cast<float>(indent / 2);
        const float lh = sizes.list_step;
        if (open) {
            push(at, at + n, faint(content),
                 std::max(levels * lh - static_cast<float>(n) * sizes.space_width, 0.0f));
        } else {
            push(at, at + n, hidden(content), levels * lh);
        }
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
                push(at, at + content_start, context.open ? faint(content) : transparent(content),
                     sizes.quote_indent);
                return content_start;
            case Callout::open_head: {
                push(at, at + content_start, context.open ? faint(content) : transparent(content),
                     sizes.quote_indent);
                const std::size_t marker = content_start + callout_marker_end(rest).value_or(0);
                push(at + content_start, at + marker, faint(content), 0);
                return marker;
            }
            case Callout::closed_head:
                return closed_head(context, line, at, content_start, content, deco);
            case Callout::closed_body:
                deco.in_callout = true;
                deco.box_color = context.box_color;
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
        const std::string type = marker_end > 0 ? callout_type(rest, marker_end) : std::string();
        const gui::Color color = callout_color(palette, type);
        deco.in_callout = true;
        deco.callout_head = true;
        deco.box_color = color;
        deco.icon = icons::do_callout(type);
        if (context.callout_last) deco.drop = -std::round(sizes.size * 0.0625f);

        const std::string_view after = rest.substr(marker_end);
        const std::size_t marks = std::min(after.find_first_not_of("+-"), after.size());
        const std::string_view title_part = unicode::trim_start(after.substr(marks));
        const std::size_t hidden_end = line.size() - title_part.size();
        content.font = theme::semi(sizes.size);
        content.color = color;
        content.line_height = sizes.callout_head_height;
        push(at, at + hidden_end, hidden(content), sizes.callout_icon_room);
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
        CharCounter chars(line, deco.start);
        float padding = 0;  // the code box's room, before code and before what follows it
        for (const markdown::Span& span : builder.spans()) {
            gui::TextFormat format = span_format(palette, span, content);
            const bool code = !span.marker && span.style.code;
            if (span.marker) {
                format = open ? faint(format) : hidden(format);
            } else if (code) {
                const std::size_t start = chars.at(span.start);
                deco.code_ranges.emplace_back(start, chars.at(span.end));
            }
            push(at + span.start, at + span.end, format, code ? CODE_PADDING : padding);
            padding = code ? CODE_PADDING : 0;
        }
    }
};

std::vector<Match> fitting_matches(std::string_view text, const std::vector<Match>& matches) {
    return matches_fit(text, matches) ? matches : std::vector<Match>{};
}

}  // namespace

// [SECTION] Live job

std::vector<LineSpan> blocos_de_callout(std::string_view text) {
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
    if (params.source) {
        return {realce::monta(palette, text, params.size, matches, params.current, params.wrap),
                {},
                {}};
    }
    std::vector<std::string> words{std::string()};
    std::unordered_map<std::string, std::uint32_t> numbers{{std::string(), 0}};
    Languages languages{words, numbers};
    std::vector<LineRecord> lines;
    const std::size_t char_count = scan_lines(text, 0, TO_THE_END, 0, palette, languages, lines);
    assign_contexts(lines, open_lines_of(lines, char_count, params.selection));

    Composer composer = Composer::novo(text, matches, params.current);
    LiveBuild build(palette, params.size, languages, composer, text);
    LiveLayout out;
    out.decos.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out.decos.push_back(
            build.line(lines[i], bytes_of(lines, i, text.size()), i + 1 == lines.size()));
    }
    out.job = composer.take();
    out.job.wrap.max_width = params.wrap;
    out.marks = twemoji::marca_job(out.job);
    return out;
}

std::optional<Selection> layout_selection(std::optional<Selection>& kept,
                                          std::optional<Selection> current, bool pointer_down) {
    if (!pointer_down) kept = current;
    return kept;
}

// [SECTION] The body editor's layouter

void BodyLayouter::prepare(const theme::Palette& palette, float size, bool source,
                           std::optional<Selection> selection, std::vector<Match> matches,
                           std::size_t current, realce::Cache& colouring) {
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
        return realce::galley(*colouring_, ctx, *palette_, text, params_.size, params_.matches,
                              params_.current, wrap);
    }
    return layout_live(ctx, text, wrap);
}

gui::TextLayouter BodyLayouter::for_widget(gui::Context& ctx) {
    return [this, &ctx](std::string_view text, float wrap) { return layout(ctx, text, wrap); };
}

std::span<const LineDeco> BodyLayouter::decos() const {
    if (shows_source_) return {};
    return decos_;
}

std::span<const twemoji::Marca> BodyLayouter::marks() const {
    if (shows_source_) return {};
    return marks_;
}

bool BodyLayouter::memo_holds(std::string_view text, float wrap, float pixels_per_point,
                              const std::vector<Match>& matches) const {
    if (!memo_ || !galley_) return false;
    const Memo& memo = *memo_;
    return memo.size == params_.size && memo.wrap == wrap &&
           memo.pixels_per_point == pixels_per_point && memo.current == params_.current &&
           memo.matches == matches && memo.palette == *palette_ && galley_->text() == text &&
           memo.open_lines == open_lines_of(lines_, char_count_, params_.selection) &&
           memo.tables == (tables_ ? tables_->size() : 0);
}

gui::GalleyRef BodyLayouter::layout_live(gui::Context& ctx, std::string_view text, float wrap) {
    const float pixels_per_point = ctx.input().pixels_per_point;
    const bool fit = matches_fit(text, params_.matches);
    static const std::vector<Match> none;
    const std::vector<Match>& matches = fit ? params_.matches : none;
    if (memo_holds(text, wrap, pixels_per_point, matches)) return galley_;

    const bool derivable = memo_ && galley_ && memo_->size == params_.size && memo_->wrap == wrap &&
                           memo_->pixels_per_point == pixels_per_point &&
                           memo_->palette == *palette_ && last_sections().size() == built_sections_;
    if (derivable) {
        derive(ctx, text, wrap, matches);
    } else {
        build(ctx, text, wrap, matches);
    }
    memo_ = Memo{.palette = *palette_,
                 .size = params_.size,
                 .wrap = wrap,
                 .pixels_per_point = pixels_per_point,
                 .matches = matches,
                 .current = params_.current,
                 .open_lines = open_lines_of(lines_, char_count_, params_.selection),
                 .tables = tables_ ? tables_->size() : 0};
    return galley_;
}

void BodyLayouter::prepare_tables(std::shared_ptr<const std::vector<markdown::Table>> tables,
                                  std::uint64_t stamp, editor_tabela::CachePlano& plans) {
    tables_ = std::move(tables);
    tables_stamp_ = stamp;
    tables_read_here_ = false;
    plans_ = &plans;
}

std::optional<std::uint64_t> BodyLayouter::stamp_of(std::string_view text) const {
    if (shows_source_ || !galley_ || !text_stamp_ || galley_->text() != text) return std::nullopt;
    return text_stamp_;
}

std::shared_ptr<const std::vector<markdown::Table>> BodyLayouter::tables_read_from(
    std::uint64_t stamp) const {
    if (!tables_read_here_ || tables_stamp_ != stamp) return nullptr;
    return tables_;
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

// The tables of the text to lay out: those given when they were read from it, else read here.
// A text without a pipe holds none.
std::span<const markdown::Table> BodyLayouter::tables_of(std::string_view text) {
    if (text.find('|') == std::string_view::npos) return {};
    if (!text_stamp_) text_stamp_ = hash_de(text);
    const std::uint64_t stamp = *text_stamp_;
    if (!tables_ || stamp != tables_stamp_) {
        const bool again = edit_ && reading_ && reading_->stamp == edit_->stamp;
        markdown::TablesRead read =
            again ? markdown::read_tables_again(text, *reading_->tables, reading_->fences,
                                                edit_->size, edit_->same_start, edit_->same_end)
                  : markdown::read_tables(text);
        tables_ = std::make_shared<const std::vector<markdown::Table>>(std::move(read.tables));
        tables_stamp_ = stamp;
        tables_read_here_ = true;
        reading_ = Reading{stamp, tables_, std::move(read.fences)};
    }
    return *tables_;
}

const std::vector<gui::LayoutSection>& BodyLayouter::last_sections() const {
    return live_sections_.empty() ? galley_->job().sections : live_sections_;
}

// The live job, through the table layout when the text holds tables and a plan cache was given.
// A derived job comes with what it shares with the last one, which spares the engine comparing
// them; the last laid-out text must then have been laid out from the last live job as this one
// is (without the table layout here, through it there, which checks its own part).
void BodyLayouter::lay_out(gui::Context& ctx, gui::LayoutJob job, std::string_view text, float wrap,
                           std::optional<gui::JobChange> change) {
    job.wrap.max_width = wrap;
    built_sections_ = job.sections.size();
    ++counts_.layouts;
    if (change) change->base = galley_;
    const std::span<const markdown::Table> tables =
        plans_ ? tables_of(text) : std::span<const markdown::Table>{};
    if (tables.empty()) {
        gui::TextEngine& engine = gui::text_engine(ctx);
        // Laid out through the table layout, the last text is not the last live job.
        const bool from_live = change && !tabelas_.galley;
        live_sections_.clear();
        tabelas_ = {};
        galley_ =
            from_live ? engine.layout(std::move(job), *change) : engine.layout(std::move(job));
        return;
    }
    // The live sections stay here for the next job; the job's room takes the restyled ones.
    live_sections_.swap(job.sections);
    std::optional<editor_tabela::Intervalo> caret;
    if (params_.selection) {
        const Selection s = limited(*params_.selection, char_count_);
        caret = editor_tabela::Intervalo{s.first, s.second};
    }
    tabelas_ =
        editor_tabela::layout_sobre(ctx, *palette_, std::move(job), live_sections_, text, tables,
                                    params_.size, wrap, *plans_, caret, tables_stamp_, change);
    galley_ = tabelas_.galley;
}

void BodyLayouter::build(gui::Context& ctx, std::string_view text, float wrap,
                         const std::vector<Match>& matches) {
    Languages languages{languages_, language_numbers_};
    lines_.clear();
    text_stamp_.reset();
    edit_.reset();
    char_count_ = scan_lines(text, 0, TO_THE_END, 0, *palette_, languages, lines_);
    assign_contexts(lines_, open_lines_of(lines_, char_count_, params_.selection));

    Composer composer =
        Composer::over(gui::text_engine(ctx).recycled_job(), text, matches, params_.current);
    LiveBuild builder(*palette_, params_.size, languages, composer, text);
    decos_.clear();
    marks_.clear();
    decos_.reserve(lines_.size());
    std::vector<gui::LayoutSection>& sections = composer.job().sections;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        LineRecord& line = lines_[i];
        line.first_section = sections.size();
        line.first_mark = marks_.size();
        decos_.push_back(
            builder.line(line, bytes_of(lines_, i, text.size()), i + 1 == lines_.size()));
        for (twemoji::Marca& mark :
             twemoji::marca_secoes(composer.job(), line.first_section, line.char_start)) {
            marks_.push_back(std::move(mark));
        }
    }
    ++counts_.jobs_built;
    counts_.lines_built += lines_.size();
    lay_out(ctx, composer.take(), text, wrap);
}

namespace {

// A match as it paints a line: its bytes and whether it is the current one.
struct Painted {
    std::size_t start = 0, end = 0;
    bool current = false;
    bool operator==(const Painted&) const = default;
    auto operator<=>(const Painted&) const = default;
};

}  // namespace

// Where an edit reached: old lines [first, last] became new lines [first, first + count); the
// lines after them moved by the change in bytes and characters. An unchanged text reaches no
// line.
struct Reach {
    std::size_t first = 0, last = 0, count = 0;
    std::ptrdiff_t bytes = 0, chars = 0;
    std::size_t same_start = 0, same_end = 0;  // bytes both texts begin and end with
    bool changed = false;                      // the text

    std::size_t after() const { return first + count; }  // the first new line after the edit
    bool moved(std::size_t line) const { return line >= after(); }
    std::size_t old_line(std::size_t line) const {
        return line < first ? line : line - after() + last + 1;
    }
};

namespace {

// The new records: those before the edit as they were, those the edit reached scanned again,
// those after it moved.
Reach rescan(std::string_view before, std::string_view text, std::span<const LineRecord> old,
             std::size_t old_chars, const theme::Palette& palette, Languages& languages,
             std::vector<LineRecord>& lines) {
    Reach reach{.first = old.size(), .last = old.size() - 1};
    lines.clear();
    if (before == text) {
        lines.assign(old.begin(), old.end());
        reach.same_start = reach.same_end = text.size();
        return reach;
    }
    const std::size_t same_start = platform::common_prefix(before, text);
    const std::size_t same_end =
        platform::common_suffix(before, text, std::min(before.size(), text.size()) - same_start);
    reach.same_start = same_start;
    reach.same_end = same_end;
    reach.changed = true;
    reach.first = line_at<&LineRecord::byte_start>(old, same_start);
    reach.last = line_at<&LineRecord::byte_start>(old, before.size() - same_end);
    reach.bytes =
        static_cast<std::ptrdiff_t>(text.size()) - static_cast<std::ptrdiff_t>(before.size());
    const bool to_end = reach.last + 1 == old.size();
    const std::size_t old_end_char = to_end ? old_chars : old[reach.last + 1].char_start;
    const std::size_t new_end = to_end ? TO_THE_END : old[reach.last + 1].byte_start + reach.bytes;
    const LineRecord& first = old[reach.first];
    lines.reserve(old.size() + 8);
    lines.assign(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(reach.first));
    const std::size_t chars =
        scan_lines(text, first.byte_start, new_end, first.char_start, palette, languages, lines);
    reach.count = lines.size() - reach.first;
    reach.chars = static_cast<std::ptrdiff_t>(first.char_start + chars) -
                  static_cast<std::ptrdiff_t>(old_end_char);
    for (std::size_t j = reach.last + 1; j < old.size(); ++j) {
        LineRecord& line = lines.emplace_back(old[j]);
        line.byte_start += static_cast<std::size_t>(reach.bytes);
        line.char_start += static_cast<std::size_t>(reach.chars);
    }
    return reach;
}

}  // namespace

namespace {

// The sections [from, to) replaced by `stretch` and those after them moved `bytes` on, in place:
// one pass over the sections after the stretch, none over those before it.
void splice(std::vector<gui::LayoutSection>& sections, std::size_t from, std::size_t to,
            std::span<const gui::LayoutSection> stretch, std::size_t bytes) {
    const std::size_t tail = sections.size() - to;
    const std::size_t moved_to = from + stretch.size();
    const auto move = [&](std::size_t i) {
        gui::LayoutSection& s = sections[moved_to + i];
        s = sections[to + i];
        s.byte_range.start += bytes;
        s.byte_range.end += bytes;
    };
    if (moved_to > to) {
        sections.resize(moved_to + tail);
        for (std::size_t i = tail; i-- > 0;) move(i);
    } else if (moved_to < to || bytes != 0) {
        for (std::size_t i = 0; i < tail; ++i) move(i);
        sections.resize(moved_to + tail);
    }
    std::copy(stretch.begin(), stretch.end(), sections.begin() + static_cast<std::ptrdiff_t>(from));
}

// The lines from the first one built again to the last: those before keep their sections and
// records as they were; with a changed text the stretch holds the lines the edit reached, so
// those after it are the lines the edit moved.
std::pair<std::size_t, std::size_t> changed_lines(const Reach& reach,
                                                  const std::vector<bool>& fresh) {
    std::size_t from =
        static_cast<std::size_t>(std::find(fresh.begin(), fresh.end(), true) - fresh.begin());
    std::size_t to = static_cast<std::size_t>(std::find(fresh.rbegin(), fresh.rend(), true).base() -
                                              fresh.begin());
    if (reach.changed) {
        from = std::min(from, reach.first);
        to = std::max(to, reach.after());
    }
    if (from > to) from = to = fresh.size();
    return {from, to};
}

// New lines [from, to), all before the edit or all after it, as the previous job had them:
// their records point at their sections moved `section_shift` on, their marks (`was`, the last
// job's) come along into `marks`.
void take_over_records(std::span<LineRecord> lines, std::vector<twemoji::Marca>& was,
                       std::size_t from, std::size_t to, const Reach& reach,
                       std::span<const LineRecord> old, std::size_t section_shift,
                       std::vector<twemoji::Marca>& marks) {
    if (from >= to) return;
    const std::size_t chars = reach.moved(from) ? static_cast<std::size_t>(reach.chars) : 0;
    const std::size_t j = reach.old_line(from), j_end = reach.old_line(to - 1) + 1;
    const std::size_t marks_to = j_end < old.size() ? old[j_end].first_mark : was.size();
    const std::size_t mark_shift = marks.size() - old[j].first_mark;
    for (std::size_t i = from; i < to; ++i) {
        const LineRecord& line = old[reach.old_line(i)];
        lines[i].first_section = line.first_section + section_shift;
        lines[i].first_mark = line.first_mark + mark_shift;
    }
    for (std::size_t m = old[j].first_mark; m < marks_to; ++m) {
        twemoji::Marca& mark = marks.emplace_back(std::move(was[m]));
        mark.inicio += chars;
        mark.fim += chars;
    }
}

// The same with their sections copied from `before` to the end of the job, whose first section
// stands at `placed_at` in the live job.
void take_over_lines(std::span<LineRecord> lines, std::vector<twemoji::Marca>& was,
                     std::size_t from, std::size_t to, const Reach& reach,
                     std::span<const LineRecord> old, std::span<const gui::LayoutSection> before,
                     std::size_t placed_at, gui::LayoutJob& job,
                     std::vector<twemoji::Marca>& marks) {
    const std::size_t bytes = reach.moved(from) ? static_cast<std::size_t>(reach.bytes) : 0;
    const std::size_t j = reach.old_line(from), j_end = reach.old_line(to - 1) + 1;
    const std::size_t sections_to = j_end < old.size() ? old[j_end].first_section : before.size();
    take_over_records(lines, was, from, to, reach, old,
                      placed_at + job.sections.size() - old[j].first_section, marks);
    const auto first = before.begin() + static_cast<std::ptrdiff_t>(old[j].first_section);
    const auto last = before.begin() + static_cast<std::ptrdiff_t>(sections_to);
    if (bytes == 0) {
        job.sections.insert(job.sections.end(), first, last);
        return;
    }
    for (auto s = first; s != last; ++s) {  // copied and moved in one pass
        gui::LayoutSection& copy = job.sections.emplace_back(*s);
        copy.byte_range.start += bytes;
        copy.byte_range.end += bytes;
    }
}

}  // namespace

// The lines an edit reached are scanned and built again; so are the lines whose context (open,
// fenced, in a callout) or find matches changed. Every other line takes its sections, decoration
// and marks from the previous job, moved by the change in length.
void BodyLayouter::derive(gui::Context& ctx, std::string_view text, float wrap,
                          const std::vector<Match>& matches) {
    Languages languages{languages_, language_numbers_};
    std::vector<LineRecord> old = std::move(lines_);
    lines_ = std::move(spare_lines_);  // the room of the records before
    const Reach reach =
        rescan(galley_->text(), text, old, char_count_, *palette_, languages, lines_);
    edit_.reset();
    if (reach.first < old.size()) {  // the text changed
        if (text_stamp_) {
            edit_ = Edit{*text_stamp_, galley_->text().size(), reach.same_start, reach.same_end};
        }
        text_stamp_.reset();
    }
    char_count_ += static_cast<std::size_t>(reach.chars);
    assign_contexts(lines_, open_lines_of(lines_, char_count_, params_.selection));

    std::vector<bool> fresh(lines_.size(), false);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        fresh[i] = (i >= reach.first && !reach.moved(i)) ||
                   lines_[i].context != old[reach.old_line(i)].context;
    }
    mark_match_changes(text.size(), matches, fresh, reach, old);

    Composer composer =
        Composer::over(gui::text_engine(ctx).recycled_job(), text, matches, params_.current);
    LiveBuild builder(*palette_, params_.size, languages, composer, text);
    move_decos(reach);
    std::vector<twemoji::Marca> marks;
    marks.reserve(marks_.size());
    // With the last live sections kept here (not in the laid-out text), the lines before the
    // changed stretch keep theirs where they are and those after it move in place: only the
    // stretch goes through the job. Otherwise every line's sections go into the job.
    const bool in_place = !live_sections_.empty();
    const auto [from, to] =
        in_place ? changed_lines(reach, fresh) : std::pair{std::size_t{0}, lines_.size()};
    std::vector<gui::LayoutSection> kept;
    std::size_t placed_at = 0;
    if (in_place) {
        kept = std::move(live_sections_);
        placed_at = from < old.size() ? old[from].first_section : kept.size();
        take_over_records(lines_, marks_, 0, from, reach, old, 0, marks);
    } else {
        composer.job().sections.reserve(last_sections().size() + 64);
    }
    std::size_t built = 0;
    for (std::size_t i = from; i < to;) {
        if (!fresh[i]) {
            std::size_t end = i + 1;
            while (end < to && !fresh[end] && reach.moved(end) == reach.moved(i)) ++end;
            if (in_place) {
                take_over_lines(lines_, marks_, i, end, reach, old, kept, placed_at, composer.job(),
                                marks);
            } else {
                take_over(i, end, reach, old, composer.job(), marks);
            }
            i = end;
            continue;
        }
        LineRecord& line = lines_[i];
        const std::size_t first_section = composer.job().sections.size();
        line.first_section = placed_at + first_section;
        line.first_mark = marks.size();
        decos_[i] = builder.line(line, bytes_of(lines_, i, text.size()), i + 1 == lines_.size());
        for (twemoji::Marca& mark :
             twemoji::marca_secoes(composer.job(), first_section, line.char_start)) {
            marks.push_back(std::move(mark));
        }
        ++built;
        ++i;
    }
    if (in_place) {
        const std::size_t old_to =
            to < lines_.size() ? old[reach.old_line(to)].first_section : kept.size();
        const std::size_t stretch_end = placed_at + composer.job().sections.size();
        take_over_records(lines_, marks_, to, lines_.size(), reach, old, stretch_end - old_to,
                          marks);
        splice(kept, placed_at, old_to, composer.job().sections,
               static_cast<std::size_t>(reach.bytes));
        // The job's room goes back to receive the restyled sections.
        live_sections_ = std::move(composer.job().sections);
        live_sections_.clear();
        composer.job().sections = std::move(kept);
    }
    marks_ = std::move(marks);
    spare_lines_ = std::move(old);
    ++counts_.jobs_derived;
    counts_.lines_built += built;
    const gui::JobChange change = change_of(reach, fresh, composer.job().sections.size());
    lay_out(ctx, composer.take(), text, wrap, change);
}

// The derived job against the last live job: the sections of the lines before the changed
// stretch, and of those after it moved by the change in length.
gui::JobChange BodyLayouter::change_of(const Reach& reach, const std::vector<bool>& fresh,
                                       std::size_t sections) const {
    const auto [from, to] = changed_lines(reach, fresh);
    const std::size_t n = lines_.size();
    return {.same_start = reach.same_start,
            .same_end = reach.same_end,
            .first_sections = from < n ? lines_[from].first_section : sections,
            .last_sections = to < n ? sections - lines_[to].first_section : 0};
}

// The decorations take their new lines' places: those of the lines the edit reached make room
// for as many new ones (built afterwards), those after it move by the change in characters.
void BodyLayouter::move_decos(const Reach& reach) {
    const std::size_t reached = reach.last + 1 - reach.first;
    const auto at = decos_.begin() + static_cast<std::ptrdiff_t>(reach.first);
    if (reach.count > reached) {
        decos_.insert(at, reach.count - reached, LineDeco{});
    } else {
        decos_.erase(at, at + static_cast<std::ptrdiff_t>(reached - reach.count));
    }
    if (reach.chars == 0) return;
    const auto chars = static_cast<std::size_t>(reach.chars);
    for (std::size_t i = reach.after(); i < decos_.size(); ++i) {
        LineDeco& deco = decos_[i];
        deco.start += chars;
        deco.end += chars;
        for (auto& [start, end] : deco.code_ranges) {
            start += chars;
            end += chars;
        }
    }
}

// New lines [from, to), all before the edit or all after it, as the previous job had them, their
// sections copied from the last live job's.
void BodyLayouter::take_over(std::size_t from, std::size_t to, const Reach& reach,
                             std::span<const LineRecord> old, gui::LayoutJob& job,
                             std::vector<twemoji::Marca>& marks) {
    take_over_lines(lines_, marks_, from, to, reach, old, last_sections(), 0, job, marks);
}

// Marks the lines whose find matches paint differently: the old matches of lines outside the
// edit, moved as their lines moved, against the new ones.
void BodyLayouter::mark_match_changes(std::size_t text_size, const std::vector<Match>& matches,
                                      std::vector<bool>& fresh, const Reach& reach,
                                      std::span<const LineRecord> old) {
    const std::vector<Match>& before = memo_->matches;
    if (before.empty() && matches.empty()) return;
    const std::size_t kept_until =
        reach.first < old.size() ? old[reach.first].byte_start : SIZE_MAX;
    const std::size_t moved_from =
        reach.last + 1 < old.size() ? old[reach.last + 1].byte_start : SIZE_MAX;
    const auto byte_shift = static_cast<std::size_t>(reach.bytes);
    // An old match that reached into the edit painted the lines around it, which are built
    // again whatever the new matches are.
    std::vector<Painted> was, now, changed;
    was.reserve(before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        const Match& m = before[i];
        const bool current = i == memo_->current;
        if (m.end <= kept_until) {
            was.push_back({m.start, m.end, current});
        } else if (m.start >= moved_from) {
            was.push_back({m.start + byte_shift, m.end + byte_shift, current});
        } else {
            if (m.start < kept_until) changed.push_back({m.start, kept_until, current});
            if (m.end > moved_from)
                changed.push_back({moved_from + byte_shift, m.end + byte_shift});
        }
    }
    now.reserve(matches.size());
    for (std::size_t i = 0; i < matches.size(); ++i) {
        now.push_back({matches[i].start, matches[i].end, i == params_.current});
    }
    std::set_symmetric_difference(was.begin(), was.end(), now.begin(), now.end(),
                                  std::back_inserter(changed));
    for (const Painted& m : changed) {
        if (m.start >= text_size) continue;
        for (std::size_t i = line_at<&LineRecord::byte_start>(lines_, m.start);
             i < lines_.size() && lines_[i].byte_start < std::max(m.end, m.start + 1); ++i) {
            fresh[i] = true;
        }
    }
}

}  // namespace editor
