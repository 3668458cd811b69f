// libFuzzer target over the Markdown reader and the code colouring. Whatever the bytes (made
// valid UTF-8 first, as the note loader does): nothing crashes; blocks, tables, spans and tokens
// lie inside their text on character boundaries, in order and without overlap; the spans of a
// scan partition its range and never leave two mergeable neighbours; and on short texts the
// spans are exactly those of the literal rules.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codigo.h"
#include "markdown.h"
#include "markdown_spans_reference.h"
#include "platform/unicode.h"

namespace {

// Texts up to this size are also scanned by the literal (quadratic) rules for comparison.
constexpr std::size_t compared_size = 1024;

// The process aborts rather than returning an error because libFuzzer records an abort as a crash
// and saves the input. Unlike assert, this also fires in builds that define NDEBUG.
void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

// A UTF-8 continuation byte has the form 10xxxxxx, so a boundary is any byte that is not one, or
// the end of the text. In "é" (C3 A9) offsets 0 and 2 pass and 1 fails, since A9 & C0 is 80.
// Offsets past the end give false, so this doubles as a bounds check.
bool on_boundary(std::string_view text, std::size_t at) {
    return at == text.size() ||
           (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80);
}

void check_spans(std::string_view text, std::size_t from, std::size_t to,
                 const std::vector<markdown::Span>& spans) {
    // A line that is all prefix gives from == to, and the loop below could not tell "no spans"
    // from a gap there.
    if (from >= to) {
        check(spans.empty(), "an empty range gives no spans");
        return;
    }
    // `at` is the end of the span before. Each span must start there and be longer than nothing,
    // and the last must reach `to`, which together make a partition.
    std::size_t at = from;
    for (std::size_t k = 0; k < spans.size(); ++k) {
        const markdown::Span& span = spans[k];
        check(span.start == at, "spans are contiguous from the range's start");
        check(span.end > span.start, "spans are not empty");
        check(on_boundary(text, span.start) && on_boundary(text, span.end),
              "spans lie on character boundaries");
        if (k > 0) {
            const markdown::Span& last = spans[k - 1];
            // Two touching spans with equal marker, style and link should have been joined into
            // one by the builder.
            check(
                !(last.marker == span.marker && last.style == span.style && last.link == span.link),
                "neighbouring spans differ");
        }
        at = span.end;
    }
    // This also catches an empty list over a range that is not empty, as `at` is then still
    // `from`.
    check(at == to, "spans end at the range's end");
}

void check_scan(std::string_view text, std::size_t from) {
    markdown::Builder builder;
    markdown::scan(text, from, text.size(), {}, std::nullopt, builder);
    check_spans(text, from, text.size(), builder.spans());
    // The literal rules take quadratic time, so longer inputs get only the structural checks and
    // the fuzzer keeps its speed.
    if (text.size() <= compared_size) {
        check(builder.spans() == reference::scan(text, from, text.size()),
              "spans equal those of the literal rules");
    }
}

void check_row(std::string_view text, const markdown::Row& row) {
    check(row.start <= row.end && row.end <= text.size(), "a row lies inside the text");
    check(on_boundary(text, row.start) && on_boundary(text, row.end), "row bounds on boundaries");
    for (std::size_t k = 0; k < row.pipes.size(); ++k) {
        const std::size_t pipe = row.pipes[k];
        // The order of the tests matters: row.end is already known to lie inside the text, so pipe
        // < row.end makes reading text[pipe] valid.
        check(pipe >= row.start && pipe < row.end && text[pipe] == '|', "pipes are pipes");
        check(k == 0 || row.pipes[k - 1] < pipe, "pipes ascend");
    }
    check(!row.cells.empty(), "a row has a cell");
    std::size_t after = row.start;
    for (const markdown::Cell& cell : row.cells) {
        // Cells may be empty and may touch, but none may start before the end of the one to its
        // left.
        check(cell.start >= after && cell.start <= cell.end && cell.end <= row.end,
              "cells are ordered inside their row");
        check(on_boundary(text, cell.start) && on_boundary(text, cell.end),
              "cell bounds on boundaries");
        // Only lengths are compared, so a text that drops bytes of its range passes and one that
        // grew does not.
        check(cell.text.size() <= cell.end - cell.start, "a cell's text comes from its bytes");
        after = cell.end;
    }
}

void check_table(std::string_view text, const markdown::Table& table) {
    // This comes first because front() and back() on an empty vector are undefined. Row 0 is the
    // header and the rest are the body; the separator is held apart from them.
    check(!table.rows.empty(), "a table has a header");
    check(table.start == table.rows.front().start && table.end == table.rows.back().end,
          "a table spans its rows");
    check(table.aligns.size() == table.separator.cells.size(), "one alignment per column");
    // The comparison is strict because at least a line break lies between two rows.
    check(table.rows.front().end < table.separator.start, "the separator follows the header");
    check(table.rows.size() == 1 || table.separator.end < table.rows[1].start,
          "the body follows the separator");
    check_row(text, table.separator);
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const markdown::Row& row = table.rows[r];
        check_row(text, row);
        check(r == 0 || table.rows[r - 1].end < row.start, "rows are ordered");
        check(row.cells.size() <= table.cols(), "no row has more cells than the table");
        // The end is included, so the position just after the last byte must find a cell too, as
        // must those on pipes and blanks. The column is tested against this row's own cells, since
        // a row may have fewer than the table.
        for (std::size_t pos = row.start; pos <= row.end; ++pos) {
            const auto cell = table.cell_at(pos);
            check(cell && cell->first == r && cell->second < row.cells.size(),
                  "every position of a row finds a cell of that row");
        }
    }
    check(!table.cell_at(table.separator.start), "the separator holds no cell");
}

void check_blocks(std::string_view text) {
    std::vector<markdown::Table> found;
    for (const markdown::Block& block : markdown::blocks(text)) {
        if (const auto* table = std::get_if<markdown::Table>(&block)) {
            check_table(text, *table);
            found.push_back(*table);
        } else if (const auto* heading = std::get_if<markdown::Block::Heading>(&block)) {
            // Headings, paragraphs and quote lines carry texts of their own, so their span offsets
            // count from the start of that text and not of the document.
            check_scan(heading->text, 0);
        } else if (const auto* paragraph = std::get_if<markdown::Block::Paragraph>(&block)) {
            check_scan(paragraph->text, 0);
        } else if (const auto* quote = std::get_if<markdown::Block::Quote>(&block)) {
            for (const std::string& line : quote->lines) check_scan(line, 0);
            if (quote->callout) {
                // The result is dropped; the call is made only to see that it returns for whatever
                // type and title were read.
                markdown::titulo_exibido(quote->callout->type, quote->callout->title);
            }
        }
    }
    check(markdown::tables(text) == found, "tables are the table blocks");
}

void check_line(std::string_view text, const markdown::Line& line) {
    check(line.start + line.text.size() <= text.size(), "a line lies inside the text");
    const markdown::LinePrefix prefix = markdown::prefix(line.text);
    // This guards the scan below, which starts at that offset.
    check(prefix.content_start <= line.text.size(), "a line's content starts inside it");
    check(on_boundary(line.text, prefix.content_start), "content starts on a boundary");
    check_scan(line.text, prefix.content_start);
    // A content start of 0 means the scan above already covered the whole line. Otherwise the line
    // is scanned again with its prefix read as plain text.
    if (prefix.content_start > 0) check_scan(line.text, 0);

    static constexpr std::string_view languages[] = {"sh",  "ps1", "py", "yaml", "json",
                                                     "sql", "rs",  "js", "cs",   "go"};
    // Every line is coloured in each language, in a fence or not, so the colourers meet text that
    // is not code at all.
    for (const std::string_view lang : languages) {
        std::size_t after = 0;
        for (const codigo::CodeToken& token : codigo::trechos(lang, line.text)) {
            // Tokens may leave gaps between them, unlike spans, so a start past the last end is
            // allowed.
            check(token.start >= after && token.start < token.end && token.end <= line.text.size(),
                  "tokens are ordered, not empty and inside the line");
            check(on_boundary(line.text, token.start) && on_boundary(line.text, token.end),
                  "tokens lie on character boundaries");
            after = token.end;
        }
    }
    codigo::rotulo(codigo::linguagem(line.text));
}

// `codigo::linha_em_bloco` reads the text from its start each time, so only the first lines are
// compared with the fence state carried from line to line.
void check_fences(std::string_view text, const std::vector<markdown::Line>& lines) {
    codigo::Cercas fences;
    // The count is capped by the number of lines because span::first past the end is undefined.
    for (const markdown::Line& line :
         std::span(lines).first(std::min<std::size_t>(lines.size(), 64))) {
        // The state is read before passa, which may open or close a fence. An opening line then
        // counts through fence_line and a closing line through either, so both belong to the
        // block.
        const bool inside_before = fences.fence_char.has_value();
        const bool fence_line = fences.passa(line.text);
        check(codigo::linha_em_bloco(text, line.start) == (inside_before || fence_line),
              "a line is in a block when the fence state says so");
    }
    // Offsets up to 8 can fall past the end of a short text or inside a character, and the call
    // must survive both.
    for (std::size_t at = 0; at <= 8; ++at) codigo::conteudo(text, at);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Decoding comes first because the boundary checks mean something only on valid UTF-8. A size
    // of 0 gives an empty text, which still goes through the checks.
    const std::string text = platform::unicode::decode_lossy(
        std::string_view(reinterpret_cast<const char*>(data), size));
    check_blocks(text);
    // Here the text is scanned in one piece, line breaks included, while check_line scans it line
    // by line.
    check_scan(text, 0);
    const std::vector<markdown::Line> lines = markdown::split_lines(text);
    for (const markdown::Line& line : lines) check_line(text, line);
    check_fences(text, lines);
    markdown::word_count(text);
    return 0;
}
