#include "realce.h"

#include <algorithm>

#include "frontmatter.h"
#include "markdown.h"
#include "platform/unicode.h"

namespace realce {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr Color rgb(std::uint32_t hex) {
    return Color{static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8),
                 static_cast<std::uint8_t>(hex), 255};
}

constexpr Cores kPadraoClaro{rgb(0xb35900), rgb(0x222222), rgb(0x7a4a00), rgb(0x1d5f8a),
                             rgb(0x2e7d32), rgb(0x6b6b6b), rgb(0x0b5cad), rgb(0x7b3fa0),
                             rgb(0x00695c), rgb(0x4f6b3f)};
constexpr Cores kPadraoEscuro{rgb(0xf0a04b), rgb(0xd4d4d4), rgb(0xf5e6c8), rgb(0x9cdcfe),
                              rgb(0xa6e3a1), rgb(0x8f8f8f), rgb(0x79b8ff), rgb(0xc792ea),
                              rgb(0x7ec9b8), rgb(0x7f9f6e)};

using Textos = std::array<std::string_view, 10>;
constexpr Textos kAltoContrasteClaro{"#7a3000", "#000000", "#4a2a00", "#00408a", "#005a1e",
                                     "#555555", "#0000cc", "#6a0dad", "#004d40", "#2f5a1a"};
constexpr Textos kAltoContrasteEscuro{"#ffb35c", "#f2f2f2", "#ffff66", "#7fd8ff", "#8cff9e",
                                      "#c0c0c0", "#66ccff", "#e6a8ff", "#5ef2d0", "#b5e89a"};
constexpr Textos kSuaveClaro{"#8a4f1a", "#333333", "#6b4a1f", "#2f5f7f", "#3c6e3f",
                             "#7a7a7a", "#2a5d8f", "#6e4d80", "#3d6f66", "#5f7a52"};
constexpr Textos kSuaveEscuro{"#e0a77a", "#c9c9c9", "#e8dcc4", "#a9cfe0", "#b5d9b0",
                              "#7d7d7d", "#8fb8e0", "#c0a6d6", "#94c7bb", "#8aa37f"};

constexpr Color kSemCor = rgb(0xa0a0a0);

// The fields in role order, so that a role's index names its colour.
template <class C>
auto fields(C& cores) {
    return std::array{&cores.titulo, &cores.texto,  &cores.negrito, &cores.italico,     &cores.codigo,
            &cores.marcacao, &cores.link, &cores.tag,     &cores.frontmatter, &cores.comentario};
}

std::optional<std::size_t> role_index(std::string_view chave) {
    const auto found = std::find(chaves.begin(), chaves.end(), chave);
    if (found == chaves.end()) return std::nullopt;
    return static_cast<std::size_t>(found - chaves.begin());
}

}  // namespace

Cores Cores::padrao(bool escuro) {
    return escuro ? kPadraoEscuro : kPadraoClaro;
}

Cores Cores::modelo(std::string_view id, bool escuro) {
    if (id == "alto_contraste") return de_hex(escuro ? kAltoContrasteEscuro : kAltoContrasteClaro);
    if (id == "suave") return de_hex(escuro ? kSuaveEscuro : kSuaveClaro);
    return padrao(escuro);
}

Cores Cores::de_hex(std::span<const std::string_view, 10> textos) {
    Cores cores;
    const auto slots = fields(cores);
    for (std::size_t i = 0; i < slots.size(); ++i) *slots[i] = parse_hex(textos[i]).value_or(kSemCor);
    return cores;
}

std::optional<Color> Cores::campo(std::string_view chave) const {
    const std::optional<std::size_t> index = role_index(chave);
    if (!index) return std::nullopt;
    return *fields(*this)[*index];
}

const Color& Cores::de(Classe classe) const {
    switch (classe) {
        case Classe::Texto: return texto;
        case Classe::Titulo: return titulo;
        case Classe::Negrito: return negrito;
        case Classe::Italico: return italico;
        case Classe::Codigo: return codigo;
        case Classe::Marcacao: return marcacao;
        case Classe::Link: return link;
        case Classe::Tag: return tag;
        case Classe::Frontmatter: return frontmatter;
        case Classe::Comentario: return comentario;
    }
    return texto;
}

std::string_view modelo_valido(std::string_view id) {
    if (id == "suave" || id == "alto_contraste") return id;
    return "padrao";
}

std::string chave_ajustes(std::string_view id, bool escuro) {
    return std::string(modelo_valido(id)) + (escuro ? ".escuro" : ".claro");
}

Cores resolve(std::string_view id, bool escuro, const Ajustes& ajustes) {
    Cores cores = Cores::modelo(id, escuro);
    const auto entry = ajustes.find(chave_ajustes(id, escuro));
    if (entry == ajustes.end()) return cores;
    const auto slots = fields(cores);
    for (const auto& [chave, texto] : entry->second) {
        const std::optional<std::size_t> index = role_index(chave);
        const std::optional<Color> color = parse_hex(texto);
        if (index && color) *slots[*index] = *color;
    }
    return cores;
}

std::string hex(Color color) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = "#";
    for (const std::uint8_t channel : {color.r, color.g, color.b}) {
        out += digits[channel >> 4];
        out += digits[channel & 0xf];
    }
    return out;
}

std::optional<Color> parse_hex(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    std::uint8_t channels[3];
    for (int i = 0; i < 3; ++i) {
        const int high = hex_digit(text[1 + 2 * i]);
        const int low = hex_digit(text[2 + 2 * i]);
        if (high < 0 || low < 0) return std::nullopt;
        channels[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return Color{channels[0], channels[1], channels[2], 255};
}

// [SECTION] Roles of the source

namespace {

void fill(std::span<Classe> roles, std::size_t from, std::size_t to, Classe classe) {
    std::fill(roles.begin() + static_cast<std::ptrdiff_t>(from),
              roles.begin() + static_cast<std::ptrdiff_t>(to), classe);
}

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
    if (colon != std::string_view::npos) roles[colon] = Classe::Marcacao;
}

// An open fenced block: its fence character and the length of its opening run.
struct Fence {
    char mark = 0;
    std::size_t run = 0;
};

std::optional<Fence> opening_fence(std::string_view line) {
    const std::string_view rest = platform::unicode::trim_start(line);
    if (rest.empty() || (rest.front() != '`' && rest.front() != '~')) return std::nullopt;
    const std::size_t run = std::min(rest.find_first_not_of(rest.front()), rest.size());
    if (run < 3) return std::nullopt;
    return Fence{rest.front(), run};
}

bool closes(const Fence& fence, std::string_view line) {
    const std::string_view rest = platform::unicode::trim(line);
    return rest.size() >= fence.run && rest.find_first_not_of(fence.mark) == std::string_view::npos;
}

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

void inline_roles(std::string_view text, std::size_t from, std::size_t to,
                  std::span<Classe> roles) {
    markdown::Builder builder;
    markdown::scan(text, from, to, {}, std::nullopt, builder);
    for (const markdown::Span& span : builder.spans()) {
        if (span.marker && span.link && !span.style.comment) {
            // The brackets of a link are markup; what they hold (an address, a target) is link.
            for (std::size_t at = span.start; at < span.end; ++at) {
                roles[at] = is_link_syntax(text[at]) ? Classe::Marcacao : Classe::Link;
            }
            continue;
        }
        fill(roles, span.start, span.end, span_role(span));
    }
}

// The end of a callout's "[!type]" in a quote's content, or none.
std::optional<std::size_t> callout_head_end(std::string_view content) {
    if (!content.starts_with("[!")) return std::nullopt;
    const std::size_t close = content.find(']', 2);
    if (close == std::string_view::npos) return std::nullopt;
    return close + 1;
}

// Prefix roles of a line outside fences and front matter; gives where its scanned content
// begins, or none for a line with nothing to scan.
std::optional<std::size_t> prefix_roles(std::string_view line, std::span<Classe> roles) {
    const markdown::LinePrefix prefix = markdown::prefix(line);
    const std::size_t content = std::min(prefix.content_start, line.size());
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
        if (const auto head = callout_head_end(line.substr(content))) {
            fill(roles, content, content + *head, Classe::Marcacao);
            return content + *head;
        }
    }
    return content;
}

}  // namespace

void comentarios(std::string_view line, std::span<Classe> roles) {
    std::size_t at = 0;  // openers before this lie in an earlier comment
    while (true) {
        const std::size_t percent = line.find("%%", at);
        const std::size_t angle = line.find("<!--", at);
        const std::size_t opener = std::min(percent, angle);
        if (opener == std::string_view::npos) return;
        const bool is_percent = opener == percent;
        const std::size_t opener_length = is_percent ? 2 : 4;
        if (roles[opener] == Classe::Codigo) {
            at = opener + 1;
            continue;
        }
        const std::string_view closer = is_percent ? "%%" : "-->";
        const std::size_t close = line.find(closer, opener + opener_length);
        const std::size_t end =
            close == std::string_view::npos ? line.size() : close + closer.size();
        fill(roles, opener, end, Classe::Comentario);
        at = end;
    }
}

std::vector<Classe> classifica(std::string_view text) {
    std::vector<Classe> roles(text.size(), Classe::Texto);
    const std::span<Classe> all(roles);
    const frontmatter::Split split = frontmatter::split(text);
    const std::size_t body_start = split.front ? text.size() - split.body.size() : 0;
    std::optional<Fence> fence;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t feed = text.find('\n', start);
        const std::size_t end = feed == std::string_view::npos ? text.size() : feed;
        const std::string_view line = text.substr(start, end - start);
        const std::span<Classe> line_roles = all.subspan(start, end - start);
        if (start < body_start) {
            front_matter_line(line, line_roles);
        } else if (fence) {
            fill(line_roles, 0, line.size(), Classe::Codigo);
            if (closes(*fence, line)) fence.reset();
        } else if ((fence = opening_fence(line))) {
            fill(line_roles, 0, line.size(), Classe::Codigo);
        } else if (const auto content = prefix_roles(line, line_roles)) {
            inline_roles(text, start + *content, end, all);
            comentarios(line, line_roles);
        }
        start = end + 1;
    }
    return roles;
}

std::vector<Trecho> trechos(std::string_view text) {
    const std::vector<Classe> roles = classifica(text);
    std::vector<Trecho> runs;
    for (std::size_t at = 0; at < roles.size(); ++at) {
        if (runs.empty() || runs.back().classe != roles[at]) {
            runs.push_back({at, at + 1, roles[at]});
        } else {
            runs.back().end = at + 1;
        }
    }
    return runs;
}

}  // namespace realce
