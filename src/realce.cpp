/*
 * Turns Markdown source into a role per byte and gives the colours for those roles. The colour
 * half starts from a built-in palette and lays the user's "#rrggbb" overrides over it. The role
 * half walks the text line by line, carrying the open code fence from one line to the next, and
 * packs the resulting bytes into runs of equal role. Classificacao keeps the last text with its
 * line starts, fences and runs, so an edit is reclassified from its own line until the state
 * agrees with the old one again; when the kept state cannot be matched, it starts over.
 */
#include "realce.h"

#include <algorithm>
#include <limits>

#include "frontmatter.h"
#include "markdown.h"
#include "platform/ascii.h"
#include "platform/unicode.h"

namespace realce {

namespace {

// Takes 0xRRGGBB and yields an opaque colour. The narrowing casts keep the low eight bits of each
// shift, so 0xb35900 gives 179, 89, 0.
constexpr Color rgb(std::uint32_t hex) {
    return Color{static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8),
                 static_cast<std::uint8_t>(hex), 255};
}

// The values are positional and follow the member order of Cores, so swapping two of them swaps
// the colours of two roles without a compile error.
constexpr Cores PADRAO_CLARO{rgb(0xb35900), rgb(0x222222), rgb(0x7a4a00), rgb(0x1d5f8a),
                             rgb(0x2e7d32), rgb(0x6b6b6b), rgb(0x0b5cad), rgb(0x7b3fa0),
                             rgb(0x00695c), rgb(0x4f6b3f)};
constexpr Cores PADRAO_ESCURO{rgb(0xf0a04b), rgb(0xd4d4d4), rgb(0xf5e6c8), rgb(0x9cdcfe),
                              rgb(0xa6e3a1), rgb(0x8f8f8f), rgb(0x79b8ff), rgb(0xc792ea),
                              rgb(0x7ec9b8), rgb(0x7f9f6e)};

using Textos = std::array<std::string_view, 10>;
// The text palettes are indexed in the order of fields(), because de_hex pairs entry i with slot
// i.
constexpr Textos ALTO_CONTRASTE_CLARO{"#7a3000", "#000000", "#4a2a00", "#00408a", "#005a1e",
                                      "#555555", "#0000cc", "#6a0dad", "#004d40", "#2f5a1a"};
constexpr Textos ALTO_CONTRASTE_ESCURO{"#ffb35c", "#f2f2f2", "#ffff66", "#7fd8ff", "#8cff9e",
                                       "#c0c0c0", "#66ccff", "#e6a8ff", "#5ef2d0", "#b5e89a"};
constexpr Textos SUAVE_CLARO{"#8a4f1a", "#333333", "#6b4a1f", "#2f5f7f", "#3c6e3f",
                             "#7a7a7a", "#2a5d8f", "#6e4d80", "#3d6f66", "#5f7a52"};
constexpr Textos SUAVE_ESCURO{"#e0a77a", "#c9c9c9", "#e8dcc4", "#a9cfe0", "#b5d9b0",
                              "#7d7d7d", "#8fb8e0", "#c0a6d6", "#94c7bb", "#8aa37f"};

// Stands in for a palette entry that parse_hex rejects, so a bad string yields a visible grey and
// not an unset colour.
constexpr Color SEM_COR = rgb(0xa0a0a0);

// The fields in role order, so that a role's index names its colour.
template <class C>
auto fields(C& cores) {
    // The pointers refer to the caller's object and must not outlive it. A const Cores yields
    // pointers to const, which lets campo share this with the functions that write.
    return std::array{&cores.titulo,      &cores.texto,     &cores.negrito, &cores.italico,
                      &cores.codigo,      &cores.marcacao,  &cores.link,    &cores.tag,
                      &cores.frontmatter, &cores.comentario};
}

// The position in CHAVES is used directly as an index into fields(), so the two orders must stay
// in step. An unknown key gives nullopt.
std::optional<std::size_t> role_index(std::string_view chave) {
    const auto found = std::find(CHAVES.begin(), CHAVES.end(), chave);
    if (found == CHAVES.end()) return std::nullopt;
    return static_cast<std::size_t>(found - CHAVES.begin());
}

}  // namespace

Cores Cores::padrao(bool escuro) {
    return escuro ? PADRAO_ESCURO : PADRAO_CLARO;
}

// An id that matches neither named model falls through to the default palette, so this gives a
// usable result for unknown ids too.
Cores Cores::modelo(std::string_view id, bool escuro) {
    if (id == "alto_contraste")
        return de_hex(escuro ? ALTO_CONTRASTE_ESCURO : ALTO_CONTRASTE_CLARO);
    if (id == "suave") return de_hex(escuro ? SUAVE_ESCURO : SUAVE_CLARO);
    return padrao(escuro);
}

Cores Cores::de_hex(std::span<const std::string_view, 10> textos) {
    Cores cores;
    // The slots point into the local above, so writing through them fills the object that is
    // returned.
    const auto slots = fields(cores);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        *slots[i] = parse_hex(textos[i]).value_or(SEM_COR);
    }
    return cores;
}

std::optional<Color> Cores::campo(std::string_view chave) const {
    const std::optional<std::size_t> index = role_index(chave);
    if (!index) return std::nullopt;
    return *fields(*this)[*index];
}

// Returns a reference into this object, valid as long as the palette lives. The return after the
// switch covers a value outside the enumerators.
const Color& Cores::de(Classe classe) const {
    switch (classe) {
        case Classe::Texto:
            return texto;
        case Classe::Titulo:
            return titulo;
        case Classe::Negrito:
            return negrito;
        case Classe::Italico:
            return italico;
        case Classe::Codigo:
            return codigo;
        case Classe::Marcacao:
            return marcacao;
        case Classe::Link:
            return link;
        case Classe::Tag:
            return tag;
        case Classe::Frontmatter:
            return frontmatter;
        case Classe::Comentario:
            return comentario;
    }
    return texto;
}

// The result may view the caller's own characters, so it must not be kept longer than id's
// storage.
std::string_view modelo_valido(std::string_view id) {
    if (id == "suave" || id == "alto_contraste") return id;
    return "padrao";
}

// Normalises the id first, so unknown ids share the default model's key: "suave" in dark mode
// gives "suave.escuro", while "xyz" in light mode gives "padrao.claro".
std::string chave_ajustes(std::string_view id, bool escuro) {
    return std::string(modelo_valido(id)) + (escuro ? ".escuro" : ".claro");
}

// Starts from the complete model and replaces single colours, so an absent entry leaves the model
// untouched.
Cores resolve(std::string_view id, bool escuro, const Ajustes& ajustes) {
    Cores cores = Cores::modelo(id, escuro);
    const auto entry = ajustes.find(chave_ajustes(id, escuro));
    if (entry == ajustes.end()) return cores;
    const auto slots = fields(cores);
    for (const auto& [chave, texto] : entry->second) {
        const std::optional<std::size_t> index = role_index(chave);
        const std::optional<Color> color = parse_hex(texto);
        // Both the key and the colour must be understood; otherwise this one override is skipped
        // and the model's colour stays, without affecting the others.
        if (index && color) *slots[*index] = *color;
    }
    return cores;
}

// Writes two lowercase digits per channel, high nibble first, and drops alpha. For an opaque
// colour parse_hex gives the same value back.
std::string hex(Color color) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out = "#";
    for (const std::uint8_t channel : {color.r, color.g, color.b}) {
        out += DIGITS[channel >> 4];
        out += DIGITS[channel & 0xf];
    }
    return out;
}

// Accepts exactly '#' and six hex digits; short forms and alpha are refused. For "#b35900" the
// second pass reads '5' and '9' at indexes 3 and 4, giving 5 * 16 + 9 = 89.
std::optional<Color> parse_hex(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    std::uint8_t channels[3];
    for (int i = 0; i < 3; ++i) {
        const int high = platform::ascii::hex_value(text[1 + 2 * i]);
        const int low = platform::ascii::hex_value(text[2 + 2 * i]);
        if (high < 0 || low < 0) return std::nullopt;
        channels[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return Color{channels[0], channels[1], channels[2], 255};
}

// [SECTION] Roles of the source

namespace {

// The range is half-open and relative to the span, not to the whole text. The caller must keep
// from <= to <= roles.size(), as nothing is checked here.
void fill(std::span<Classe> roles, std::size_t from, std::size_t to, Classe classe) {
    std::fill(roles.begin() + static_cast<std::ptrdiff_t>(from),
              roles.begin() + static_cast<std::ptrdiff_t>(to), classe);
}

// For a blank line the search gives npos, and npos + 1 wraps to 0, so the result is empty.
std::string_view trimmed_end(std::string_view line) {
    return line.substr(0, line.find_last_not_of(" \t\r\f\v") + 1);
}

void front_matter_line(std::string_view line, std::span<Classe> roles) {
    if (trimmed_end(line) == "---") {
        fill(roles, 0, line.size(), Classe::Marcacao);
        return;
    }
    fill(roles, 0, line.size(), Classe::Frontmatter);
    const std::size_t colon = line.find(':');
    // Overwrites one byte of the fill above, so it has to come after it. In "a: b:c" the colon at
    // index 1 becomes markup and the later one stays front matter.
    if (colon != std::string_view::npos) roles[colon] = Classe::Marcacao;
}

// Returns a default Cerca, which line_roles takes as no fence, unless the line starts with three
// or more equal marks after leading space. "~~" has a run of 2 and opens nothing.
Cerca opening_fence(std::string_view line) {
    const std::string_view rest = platform::unicode::trim_start(line);
    if (rest.empty() || (rest.front() != '`' && rest.front() != '~')) return {};
    // A line made solely of marks gives npos here, and min turns that into the length of the line.
    const std::size_t run = std::min(rest.find_first_not_of(rest.front()), rest.size());
    if (run < 3) return {};
    return Cerca{rest.front(), run};
}

// The closing line must consist of the opening mark alone, at least as many times as it was
// opened. After a run of 4, three marks are still content and five close it. It is asked with an
// open fence, whose run is at least 3, so a blank line cannot close one.
bool closes(const Cerca& fence, std::string_view line) {
    const std::string_view rest = platform::unicode::trim(line);
    return rest.size() >= fence.run && rest.find_first_not_of(fence.mark) == std::string_view::npos;
}

// The order of the tests is the priority when a span has several properties. A marker is tested
// before code, so the delimiters of inline code are markup, and text both bold and italic takes
// the bold role.
Classe span_role(const markdown::Span& span) {
    if (span.style.comment) return Classe::Comentario;
    if (span.marker) return Classe::Marcacao;
    if (span.style.code) return Classe::Codigo;
    if (span.link && span.link->is<markdown::LinkKind::Tag>()) return Classe::Tag;
    if (span.link) return Classe::Link;
    if (span.style.block_id) return Classe::Marcacao;
    if (span.style.bold) return Classe::Negrito;
    if (span.style.italic) return Classe::Italico;
    return Classe::Texto;
}

bool is_link_syntax(char c) {
    return c == '[' || c == ']' || c == '(' || c == ')' || c == '!' || c == '|';
}

// `roles` holds the bytes of the text from `base` on.
void inline_roles(std::string_view text, std::size_t from, std::size_t to, std::size_t base,
                  std::span<Classe> roles) {
    markdown::Builder builder;
    // The scan gets the whole text with absolute bounds, so span positions are absolute as well.
    // Subtracting base makes them indexes into the line: with base 100, a span 104 to 108 fills
    // roles 4 to 8.
    markdown::scan(text, from, to, {}, std::nullopt, builder);
    for (const markdown::Span& span : builder.spans()) {
        if (span.marker && span.link && !span.style.comment) {
            // The brackets of a link are markup; what they hold (an address, a target) is link.
            for (std::size_t at = span.start; at < span.end; ++at) {
                roles[at - base] = is_link_syntax(text[at]) ? Classe::Marcacao : Classe::Link;
            }
            continue;
        }
        fill(roles, span.start - base, span.end - base, span_role(span));
    }
}

// The end of a callout's "[!type]" in a quote's content, or none.
std::optional<std::size_t> callout_head_end(std::string_view content) {
    if (!content.starts_with("[!")) return std::nullopt;
    // Starts after "[!", and the result counts the bracket found: in "[!note] x" it is at 6, so
    // the head ends at 7.
    const std::size_t close = content.find(']', 2);
    if (close == std::string_view::npos) return std::nullopt;
    return close + 1;
}

// Prefix roles of a line outside fences and front matter; gives where its scanned content
// begins, or none for a line with nothing to scan.
std::optional<std::size_t> prefix_roles(std::string_view line, std::span<Classe> roles) {
    const markdown::LinePrefix prefix = markdown::prefix(line);
    // Clamped to the line so that the fills and the substr below stay in bounds.
    const std::size_t content = std::min(prefix.content_start, line.size());
    // A heading takes one role from end to end. Returning none also keeps line_roles from running
    // the comment pass, so "%%" in a heading stays title.
    if (prefix.kind.is<markdown::PrefixKind::Heading>()) {
        fill(roles, 0, line.size(), Classe::Titulo);
        return std::nullopt;
    }
    if (prefix.kind.is<markdown::PrefixKind::Rule>()) {
        fill(roles, 0, line.size(), Classe::Marcacao);
        return std::nullopt;
    }
    fill(roles, 0, content, Classe::Marcacao);
    if (prefix.kind.is<markdown::PrefixKind::Quote>()) {
        // The head's end is relative to the content, hence the addition below. Scanning then
        // resumes after the bracket, so the type is not read as a link.
        if (const auto head = callout_head_end(line.substr(content))) {
            fill(roles, content, content + *head, Classe::Marcacao);
            return content + *head;
        }
    }
    return content;
}

}  // namespace

// Paints comments over roles already given, so it has to run after the inline pass: it reads
// Codigo to tell which openers are literal. roles must cover the line. In "a %% b %% c" it fills
// bytes 2 to 9, both delimiters included.
void comentarios(std::string_view line, std::span<Classe> roles) {
    std::size_t at = 0;  // openers before this lie in an earlier comment
    while (true) {
        const std::size_t percent = line.find("%%", at);
        const std::size_t angle = line.find("<!--", at);
        // npos is the largest value, so min picks whichever opener exists, or the earlier of the
        // two.
        const std::size_t opener = std::min(percent, angle);
        if (opener == std::string_view::npos) return;
        const bool is_percent = opener == percent;
        const std::size_t opener_length = is_percent ? 2 : 4;
        if (roles[opener] == Classe::Codigo) {
            // Moves on by a single byte, since a real opener may follow directly after the code.
            at = opener + 1;
            continue;
        }
        const std::string_view closer = is_percent ? "%%" : "-->";
        const std::size_t close = line.find(closer, opener + opener_length);
        // Without a closer the comment runs to the end of this line; nothing is carried to the
        // next one.
        const std::size_t end =
            close == std::string_view::npos ? line.size() : close + closer.size();
        fill(roles, opener, end, Classe::Comentario);
        at = end;
    }
}

namespace {

std::size_t body_start_of(std::string_view text) {
    const frontmatter::Split split = frontmatter::split(text);
    // The body is taken to be the tail of the text, so the difference in size is its offset. Zero
    // means no front matter, and then no line start lies below it.
    return split.front ? text.size() - split.body.size() : 0;
}

// The roles of the line [start, end) (without its line feed) given the fence open before it,
// into `roles` (the line's bytes); gives the fence open after it.
Cerca line_roles(std::string_view text, std::size_t start, std::size_t end, bool front, Cerca fence,
                 std::span<Classe> roles) {
    const std::string_view line = text.substr(start, end - start);
    if (front) {
        front_matter_line(line, roles);
        return fence;
    }
    // Tested before looking for an opening fence, because inside a block a line of marks either
    // closes it or is content. The closing line itself is coloured as code.
    if (fence.open()) {
        fill(roles, 0, line.size(), Classe::Codigo);
        return closes(fence, line) ? Cerca{} : fence;
    }
    if (const Cerca opened = opening_fence(line); opened.open()) {
        fill(roles, 0, line.size(), Classe::Codigo);
        return opened;
    }
    if (const auto content = prefix_roles(line, roles)) {
        inline_roles(text, start + *content, end, start, roles);
        comentarios(line, roles);
    }
    return fence;
}

// Adds roles to runs that may already hold earlier text, joining the last run if it touches and
// has the same role. With base 10, two Texto bytes and one Negrito give 10 to 12 and 12 to 13.
void append_runs(std::span<const Classe> roles, std::size_t base, std::vector<Trecho>& runs) {
    for (std::size_t at = 0; at < roles.size(); ++at) {
        if (!runs.empty() && runs.back().classe == roles[at] && runs.back().end == base + at) {
            ++runs.back().end;
        } else {
            runs.push_back({base + at, base + at + 1, roles[at]});
        }
    }
}

}  // namespace

std::vector<Classe> classifica(std::string_view text) {
    // Line feeds are left out of the spans passed on, so they keep this initial Texto.
    std::vector<Classe> roles(text.size(), Classe::Texto);
    const std::size_t body_start = body_start_of(text);
    Cerca fence;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t feed = text.find('\n', start);
        const std::size_t end = feed == std::string_view::npos ? text.size() : feed;
        fence = line_roles(text, start, end, start < body_start, fence,
                           std::span(roles).subspan(start, end - start));
        start = end + 1;
    }
    return roles;
}

std::vector<Trecho> trechos(std::string_view text) {
    std::vector<Trecho> runs;
    append_runs(classifica(text), 0, runs);
    return runs;
}

// [SECTION] Roles kept from one version to the next

void Classificacao::classify_from(std::size_t from, Cerca fence, std::size_t body_start,
                                  std::size_t reusable_after, std::ptrdiff_t delta,
                                  std::vector<Linha>& lines, Reuse& reuse) {
    const std::string_view text = text_;
    std::vector<Classe>& roles = scratch_;
    roles.clear();
    std::size_t start = from;
    while (true) {
        // Past reusable_after, the line feed before start also lies in the unchanged tail, so the
        // old text had a line break at the matching place.
        if (start > from && start > reusable_after) {
            const std::size_t old_start =
                static_cast<std::size_t>(static_cast<std::ptrdiff_t>(start) - delta);
            const auto old =
                std::lower_bound(lines_.begin(), lines_.end(), old_start,
                                 [](const Linha& line, std::size_t at) { return line.start < at; });
            // With the same bytes ahead and the same fence open, the old result holds from here
            // on. If the fence differs, as after typing a new opening fence, the loop goes on to
            // the next line.
            if (old != lines_.end() && old->start == old_start && old->fence == fence) {
                reuse = {true, start, static_cast<std::size_t>(old - lines_.begin())};
                break;
            }
        }
        if (start >= text.size()) {
            // Records the empty last line after a final line feed, so that a later append finds an
            // entry to resume from. "ab\n" has entries at 0 and 3, "ab" just one at 0.
            if (start == text.size() && (start == 0 || text[start - 1] == '\n')) {
                lines.push_back({start, fence});
            }
            // After a last line without a line feed, start is one past the size, hence the min.
            reuse = {false, std::min(start, text.size()), 0};
            break;
        }
        lines.push_back({start, fence});
        const std::size_t feed = text.find('\n', start);
        const std::size_t end = feed == std::string_view::npos ? text.size() : feed;
        // Grows by the line and its line feed, if it has one. The span below is taken after this,
        // since resizing may move the storage.
        roles.resize(std::min(end + 1, text.size()) - from, Classe::Texto);
        fence = line_roles(text, start, end, start < body_start, fence,
                           std::span(roles).subspan(start - from, end - start));
        start = end + 1;
    }
    roles.resize(reuse.stop - from, Classe::Texto);
}

// Expects text_ to hold the new text already. The largest size_t as reusable_after means no line
// start can pass it, so the old lines are not consulted.
void Classificacao::rebuild() {
    body_start_ = body_start_of(text_);
    std::vector<Linha> lines;
    Reuse reuse;
    classify_from(0, {}, body_start_, std::numeric_limits<std::size_t>::max(), 0, lines, reuse);
    lines_ = std::move(lines);
    runs_.clear();
    append_runs(scratch_, 0, runs_);
}

// Returns a reference to the kept runs, whose contents the next call with a different text
// replaces.
const std::vector<Trecho>& Classificacao::atualiza(std::string_view text) {
    if (valid_ && text == text_) return runs_;
    if (!valid_) {
        text_.assign(text);
        valid_ = true;
        rebuild();
        return runs_;
    }
    const std::string_view old = text_;
    const std::size_t prefix = static_cast<std::size_t>(
        std::mismatch(old.begin(), old.end(), text.begin(), text.end()).first - old.begin());
    // Limits the suffix to what the prefix left of the shorter text, so no byte is counted twice.
    // From "aa" to "aaa" the prefix is 2, the room 0 and the suffix 0.
    const std::size_t room = std::min(old.size(), text.size()) - prefix;
    std::size_t suffix = 0;
    while (suffix < room && old[old.size() - 1 - suffix] == text[text.size() - 1 - suffix]) {
        ++suffix;
    }
    const std::size_t body_start = body_start_of(text);
    // Goes back to the start of the line holding the first difference, as one byte can change the
    // role of the whole line. With "ab\ncd" turned into "ab\ncX" the prefix is 4 and the line
    // starts at 3. The zero case is apart because prefix - 1 would wrap.
    const std::size_t line_start =
        prefix == 0 ? 0 : text.rfind('\n', prefix - 1) + 1;  // npos + 1 is 0
    const std::ptrdiff_t delta =
        static_cast<std::ptrdiff_t>(text.size()) - static_cast<std::ptrdiff_t>(old.size());
    const auto first_line =
        std::lower_bound(lines_.begin(), lines_.end(), line_start,
                         [](const Linha& line, std::size_t at) { return line.start < at; });
    // Every kept line must stay on its side of the front matter's end. Those before the change
    // do when the end stayed, or lies at or after the change's line in both versions; those
    // after it when the end moved with the change, or lies before the unchanged tail in both.
    const bool before_kept =
        body_start == body_start_ || (body_start_ >= line_start && body_start >= line_start);
    const bool after_kept =
        static_cast<std::ptrdiff_t>(body_start) - static_cast<std::ptrdiff_t>(body_start_) ==
            delta ||
        (body_start_ <= old.size() - suffix && body_start <= text.size() - suffix);
    // Resuming needs an entry exactly at line_start, because its fence is the state to go on from.
    if (!before_kept || !after_kept || first_line == lines_.end() ||
        first_line->start != line_start) {
        text_.assign(text);
        rebuild();
        return runs_;
    }
    const Cerca fence_in = first_line->fence;

    const auto shifted = [delta](std::size_t at) {
        return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) + delta);
    };
    std::vector<Linha> lines(lines_.begin(), first_line);
    std::vector<Trecho> runs;
    runs.reserve(runs_.size() + 16);
    // Finds the first run that reaches beyond at. It relies on the runs being in order and without
    // overlap.
    const auto runs_after = [this](std::size_t at) {
        return std::partition_point(runs_.begin(), runs_.end(),
                                    [at](const Trecho& run) { return run.end <= at; });
    };
    runs.assign(runs_.begin(), runs_after(line_start));
    // A run can cross the line start, as when Texto continues over a line feed. Its head is kept,
    // cut at the boundary: 0 to 10 with a line start of 6 leaves 0 to 6, and append_runs joins it
    // again if the role is unchanged.
    if (runs.size() < runs_.size() && runs_[runs.size()].start < line_start) {
        runs.push_back({runs_[runs.size()].start, line_start, runs_[runs.size()].classe});
    }
    text_.assign(text);  // `old` is no longer read
    body_start_ = body_start;
    Reuse reuse;
    classify_from(line_start, fence_in, body_start, text.size() - suffix, delta, lines, reuse);
    append_runs(scratch_, line_start, runs);
    // When no match was found, the classification went to the end of the text and there is no old
    // tail to add.
    if (reuse.found) {
        for (auto line = lines_.begin() + static_cast<std::ptrdiff_t>(reuse.line);
             line != lines_.end(); ++line) {
            lines.push_back({shifted(line->start), line->fence});
        }
        const std::size_t old_stop =
            static_cast<std::size_t>(static_cast<std::ptrdiff_t>(reuse.stop) - delta);
        // The first of these runs may begin before the stop, so max cuts off the part that was
        // classified anew.
        for (auto run = runs_after(old_stop); run != runs_.end(); ++run) {
            const Trecho moved{shifted(std::max(run->start, old_stop)), shifted(run->end),
                               run->classe};
            // Joins across the seam, so an incremental update gives the same runs as a full pass,
            // with no two touching runs of equal role.
            if (!runs.empty() && runs.back().classe == moved.classe &&
                runs.back().end == moved.start) {
                runs.back().end = moved.end;
            } else {
                runs.push_back(moved);
            }
        }
    }
    // Replaced last, because the steps above still read the old lines and runs.
    lines_ = std::move(lines);
    runs_ = std::move(runs);
    return runs_;
}

}  // namespace realce
