// Links and images written by the editor, the escaping of their texts and targets, and the
// filters of pasted and inserted text.
#include <algorithm>

#include "editor_ops.h"
#include "editor_ops_internal.h"
#include "editor_tabela.h"
#include "platform/ascii.h"
#include "platform/unicode.h"
#include "vault_paths.h"

namespace editor_ops {

namespace unicode = platform::unicode;

// [SECTION] Escapes

std::string esc_destino(std::string_view target, bool keep_percent) {
    // White space of every kind is escaped, as in the targets the vault writes, so that the
    // vault's link reading takes the whole target; "#" stays a fragment.
    return vault::percent_escape_target(target, keep_percent ? "()\\" : "%()\\");
}

// Escapes text that is to be shown literally, so a backslash already there is doubled: `a\[`
// becomes `a\\\[`. Text taken from the document goes through `esc_selecao` instead, which respects
// the escapes it already has.
std::string esc_texto(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '[' || c == ']' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// Reads the text as Markdown that may already hold escapes. A backslash and the byte after it are
// copied as a pair, so `a\[b]` becomes `a\[b\]`, with the first bracket left alone and the bare
// one escaped.
std::string esc_selecao(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '\\') {
            out += c;
            if (k + 1 < text.size()) {
                // The escaped byte is skipped over by the increment, so a bracket there does not
                // get a second backslash.
                out += text[++k];
            } else {
                out += '\\';  // a final backslash would escape the closing bracket
            }
            continue;
        }
        if (c == '[' || c == ']') out += '\\';
        out += c;
    }
    return out;
}

// Keeps a target on one row and in one cell: a line break would end the row and a bare pipe would
// end the cell. Breaks are replaced byte by byte, so "\r\n" leaves two spaces.
std::string escapa_na_celula(std::string_view target) {
    std::string out;
    out.reserve(target.size());
    for (const char c : target) {
        if (c == '\n' || c == '\r') {
            out += ' ';
        } else if (c == '|') {
            out += "%7C";
        } else {
            out += c;
        }
    }
    return out;
}

// [SECTION] Addresses and pasted text

namespace {

// Tab, line feed and carriage return fall in the first range, so a caller that wants to keep any
// of them must accept it before asking here.
bool is_control(char32_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// Just `text` is lowered, so `prefix` must be given in lower case.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    return std::ranges::equal(text.substr(0, prefix.size()), prefix,
                              [](char a, char b) { return platform::ascii::to_lower(a) == b; });
}

// Copies `text` with line breaks made line feeds, keeping the characters `keep` accepts.
template <class Keep>
std::string filtered(std::string_view text, Keep keep) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const unicode::Decoded decoded = unicode::decode_at(text, at);
        // `substr` stops at the end of the text, and advancing by the size of the view, not by the
        // decoded length, keeps `at` within it.
        const std::string_view bytes = text.substr(at, static_cast<std::size_t>(decoded.length));
        at += bytes.size();
        // A carriage return never reaches `keep`. Before a line feed it is dropped and the next
        // round handles that line feed; alone it is turned into one, so "a\r\nb\rc" gives
        // "a\nb\nc".
        if (bytes == "\r") {
            if (at < text.size() && text[at] == '\n') continue;  // "\r\n" is one line feed
            out += '\n';
        } else if (!decoded.valid || keep(decoded.value)) {
            // Bytes that do not decode are copied untouched; a character can be dropped only after
            // it has been decoded.
            out.append(bytes);
        }
    }
    return out;
}

// Tab and line feed are accepted ahead of the control test, which would refuse them. U+FEFF, the
// byte order mark, is dropped wherever it appears, not just at the start.
bool pasted_keeps(char32_t c) {
    return c == '\t' || c == '\n' || (!is_control(c) && c != 0xFEFF);
}

// The ranges hold the embeddings, overrides and isolates with their closing characters. The plain
// marks U+200E and U+200F lie outside them and are kept.
bool is_bidi_formatting(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

bool is_external_url(std::string_view text) {
    const std::string_view url = unicode::trim(text);
    if (url.empty()) return false;
    for (std::size_t at = 0; at < url.size();) {
        const unicode::Decoded decoded = unicode::decode_at(url, at);
        if (decoded.valid &&
            (unicode::is_white_space(decoded.value) || is_control(decoded.value))) {
            return false;
        }
        at += static_cast<std::size_t>(decoded.length);
    }
    for (const std::string_view scheme : {"http://", "https://", "mailto:"}) {
        if (starts_with_ignoring_case(url, scheme) && url.size() > scheme.size()) return true;
    }
    return false;
}

// Bidirectional formatting characters survive here; `plain_text` applies the same filter and drops
// them too.
std::string texto_colado(std::string_view text) {
    return filtered(text, pasted_keeps);
}

std::string plain_text(std::string_view text) {
    return filtered(text, [](char32_t c) { return pasted_keeps(c) && !is_bidi_formatting(c); });
}

// [SECTION] Links

Candidato encaixa_link(std::string_view document, std::size_t start, std::size_t end,
                       std::string_view link, bool after) {
    // With `after`, nothing is replaced and the selection stays as it was; otherwise the link
    // takes the place of the selection and the caret lands behind it. For "abc def" with 4 to 7
    // selected and the link "[x](y)", the results are "abc def[x](y)" with 4 to 7 still selected,
    // or "abc [x](y)" with the caret at 10.
    const std::size_t at = after ? end : start;
    std::string text;
    text.reserve(document.size() + link.size());
    text.append(document.substr(0, at)).append(link).append(document.substr(end));
    if (after) return Candidato{std::move(text), start, end};
    return Candidato{std::move(text), start + link.size(), start + link.size()};
}

namespace {

using internal::Selection;

namespace message {
constexpr std::string_view TARGET_LINE_BREAK = "O destino não pode ter quebra de linha.";
constexpr std::string_view DESCRIPTION_LINE = "A descrição do link precisa caber em uma linha.";
constexpr std::string_view BAD_ADDRESS = "Endereço inválido: use http://, https:// ou mailto:.";
constexpr std::string_view NO_IMAGE = "Informe o endereço ou o arquivo da imagem.";
}  // namespace message

bool has_line_break(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// The description of a link, escaped: the given text, else the selected one (or `fallback`
// when nothing is selected).
std::expected<std::string, std::string> description(const std::optional<std::string>& given,
                                                    const Selection& selection,
                                                    std::string_view fallback = {}) {
    if (given) {
        // `plain_text` has already turned carriage returns into line feeds, so one search finds a
        // break of either kind.
        const std::string text = plain_text(*given);
        if (text.find('\n') != std::string::npos)
            return std::unexpected(std::string(message::DESCRIPTION_LINE));
        return esc_texto(text);
    }
    const std::string_view text = selection.empty() ? fallback : selection.selected();
    if (text.find('\n') != std::string_view::npos)
        return std::unexpected(std::string(message::DESCRIPTION_LINE));
    // Selected text comes from the document and may hold escapes, so it must not go through
    // `esc_texto`, which would double their backslashes.
    return esc_selecao(text);
}

// The written target. In a cell, line breaks become spaces first, and pipes become "%7C" after
// the escaping, so that the escape itself is not escaped again.
struct Target {
    std::string text;  // line breaks made spaces in a cell
    // The view points into `text`, so the `Target` must be held in a variable for as long as the
    // view is used.
    std::string_view trimmed() const { return unicode::trim(text); }
};

// In a cell the breaks are gone before trimming, so the later line break checks can refuse a
// target only outside cells.
Target target_of(std::string_view target, const Selection& selection) {
    if (!selection.in_cell) return Target{std::string(target)};
    std::string spaced(target);
    std::ranges::replace(spaced, '\n', ' ');
    std::ranges::replace(spaced, '\r', ' ');
    return Target{std::move(spaced)};
}

// Replacing the pipe before `esc_destino` would, when percent signs are escaped, turn "%7C" into
// "%257C" and change the target.
std::string written_target(std::string_view target, bool keep_percent, const Selection& selection) {
    std::string escaped = esc_destino(target, keep_percent);
    if (!selection.in_cell || escaped.find('|') == std::string::npos) return escaped;
    std::string out;
    out.reserve(escaped.size() + 4);
    for (const char c : escaped) {
        if (c == '|') {
            out += "%7C";
        } else {
            out += c;
        }
    }
    return out;
}

// `given` tells that the description did not come from the selection. Selected text is then kept
// and the link goes after it; without a given description the selection has become the
// description, so the link replaces it.
Transformado write_link(std::string_view opening, const std::string& shown, std::string_view target,
                        const Selection& selection, bool given) {
    std::string link(opening);
    link.append(shown).append("](").append(target).append(")");
    return encaixa_link(selection.text, selection.start, selection.end, link,
                        !selection.empty() && given);
}

}  // namespace

namespace internal {

Transformado link(const Op::Link& op, const Selection& selection) {
    const Target given = target_of(op.target, selection);
    const std::string_view target = given.trimmed();
    if (has_line_break(target)) return std::unexpected(std::string(message::TARGET_LINE_BREAK));
    const auto shown = description(op.text, selection);
    if (!shown) return std::unexpected(shown.error());
    Transformado written = write_link("[", *shown, written_target(target, false, selection),
                                      selection, op.text.has_value());
    // This condition is the exact opposite of the one that makes `write_link` insert after the
    // selection, so the link is known to begin at `selection.start`. With "abc" selected at 4 to 7
    // and no target, the text gets "[abc]()" and 5 to 8 is selected.
    if (target.empty() && (!op.text || selection.empty())) {
        // The user sees what to complete: the description inside the brackets.
        written->start = selection.start + 1;
        written->end = selection.start + 1 + shown->size();
    }
    return written;
}

// A line break inside the address is refused by `is_external_url` as white space, so it needs no
// check of its own. With neither a description nor a selection, the address is shown as the
// description.
Transformado external_link(const Op::ExternalLink& op, const Selection& selection) {
    const Target given = target_of(op.url, selection);
    const std::string_view url = given.trimmed();
    if (!is_external_url(url)) return std::unexpected(std::string(message::BAD_ADDRESS));
    const auto shown = description(op.text, selection, url);
    if (!shown) return std::unexpected(shown.error());
    return write_link("[", *shown, written_target(url, true, selection), selection,
                      op.text.has_value());
}

// Unlike a link, an image cannot be left with an empty target to complete later. Percent signs are
// kept for an external address, where they may already be escapes, and escaped for any other
// target.
Transformado image(const Op::Image& op, const Selection& selection) {
    const Target given = target_of(op.target, selection);
    const std::string_view target = given.trimmed();
    if (target.empty()) return std::unexpected(std::string(message::NO_IMAGE));
    if (has_line_break(target)) return std::unexpected(std::string(message::TARGET_LINE_BREAK));
    const auto shown = description(op.alt, selection);
    if (!shown) return std::unexpected(shown.error());
    return write_link("![", *shown, written_target(target, is_external_url(target), selection),
                      selection, op.alt.has_value());
}

}  // namespace internal

}  // namespace editor_ops
