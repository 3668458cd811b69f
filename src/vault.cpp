#include "vault.h"

#include <fmt/format.h>

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "platform/regex.h"
#include "platform/unicode.h"

namespace vault {

namespace fs = std::filesystem;
namespace uc = platform::unicode;

// ---- Paths and names

namespace {

std::string invalid_path(std::string_view reason, std::string_view path) {
    return fmt::format("Caminho inválido ({}): {}", reason, path);
}

std::optional<std::string_view> component_fault(std::string_view component) {
    if (component.empty()) return "barra no início, no fim ou repetida";
    if (component == "." || component == "..") return "componente . ou ..";
    if (component.find(':') != std::string_view::npos) {
        return "':' indica unidade ou fluxo alternativo";
    }
    if (reserved_name(component)) return "nome reservado pelo Windows";
    if (component.back() == ' ' || component.back() == '.') {
        return "nome termina com espaço ou ponto";
    }
    return std::nullopt;
}

bool refused_in_name(char32_t c) {
    constexpr std::u32string_view refused_ascii = U"\\/:*?\"<>|#^[]";
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || refused_ascii.find(c) != refused_ascii.npos;
}

char ascii_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The raw extension of the last component: after its last ".", none for a dot-name.
std::optional<std::string_view> raw_extension(std::string_view path) {
    const std::string_view name = file_name(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

// Compares the lower-cased extension with a lower-case ASCII one without building it when the
// extension is ASCII, which nearly every file name's is.
bool extension_is(std::string_view path, std::string_view wanted) {
    const auto raw = raw_extension(path);
    if (!raw) return wanted.empty();
    if (!is_ascii(*raw)) return uc::to_lower(*raw) == wanted;
    return std::equal(raw->begin(), raw->end(), wanted.begin(), wanted.end(),
                      [](char a, char b) { return ascii_upper(a) == ascii_upper(b); });
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The components of `path` other than the empty one a trailing separator leaves.
std::vector<fs::path> components(const fs::path& path) {
    std::vector<fs::path> parts;
    for (const fs::path& part : path) {
        if (!part.empty()) parts.push_back(part);
    }
    return parts;
}

}  // namespace

std::optional<std::string> check_rel(std::string_view path) {
    if (path.empty()) return std::nullopt;
    if (path.find('\0') != std::string_view::npos) return invalid_path("contém byte nulo", path);
    if (path.find('\\') != std::string_view::npos) {
        return invalid_path("barra invertida não é separador", path);
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::string_view component = path.substr(start, slash - start);
        if (auto reason = component_fault(component)) return invalid_path(*reason, path);
        if (slash == std::string_view::npos) return std::nullopt;
        start = slash + 1;
    }
}

std::optional<std::string> valid_name(std::string_view name) {
    const std::string_view trimmed = uc::trim(name);
    if (trimmed.empty()) return "O nome não pode ficar vazio.";
    if (trimmed.front() == '.') return "O nome não pode começar com ponto.";
    if (trimmed.back() == '.') return "O nome não pode terminar com ponto.";
    for (std::size_t at = 0; at < trimmed.size();) {
        const uc::Decoded decoded = uc::decode_at(trimmed, at);
        if (refused_in_name(decoded.value)) {
            return fmt::format("O nome não pode conter o caractere {}",
                               trimmed.substr(at, static_cast<std::size_t>(decoded.length)));
        }
        at += static_cast<std::size_t>(decoded.length);
    }
    if (reserved_name(trimmed)) return "Esse nome é reservado pelo sistema.";
    return std::nullopt;
}

bool reserved_name(std::string_view name) {
    std::string base(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    std::transform(base.begin(), base.end(), base.begin(), ascii_upper);
    constexpr std::array<std::string_view, 6> devices = {"CON", "PRN",    "AUX",
                                                         "NUL", "CONIN$", "CONOUT$"};
    if (std::find(devices.begin(), devices.end(), base) != devices.end()) return true;
    if (uc::count_chars(base) != 4) return false;
    const std::string_view prefix = std::string_view(base).substr(0, 3);
    if (prefix != "COM" && prefix != "LPT") return false;
    const std::string_view last = std::string_view(base).substr(3);
    return (last.size() == 1 && last[0] >= '0' && last[0] <= '9') || last == "¹" || last == "²" ||
           last == "³";
}

std::string_view file_name(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view parent(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string join(std::string_view parent, std::string_view name) {
    if (parent.empty()) return std::string(name);
    std::string joined;
    joined.reserve(parent.size() + 1 + name.size());
    joined.append(parent).append("/").append(name);
    return joined;
}

std::string extension(std::string_view path) {
    const auto raw = raw_extension(path);
    return raw ? uc::to_lower(*raw) : std::string();
}

std::string_view stem(std::string_view path) {
    const std::string_view name = file_name(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return name;
    return name.substr(0, dot);
}

std::string_view display_name(std::string_view path, bool full) {
    if (!full && extension_is(path, "md")) return stem(path);
    return file_name(path);
}

bool is_image(std::string_view path) {
    constexpr std::array<std::string_view, 6> images = {"png", "jpg", "jpeg", "gif", "bmp", "webp"};
    return std::any_of(images.begin(), images.end(),
                       [&](std::string_view image) { return extension_is(path, image); });
}

std::string percent_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_value(text[i + 1]);
            const int low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    return uc::decode_lossy(bytes);
}

std::string erro_de_leitura_arquivo(const platform::OsError& error, std::string_view path) {
    switch (error.kind) {
        case platform::ErrorKind::NotFound:
            return fmt::format("Arquivo não encontrado: {}", path);
        case platform::ErrorKind::Permission:
            return fmt::format("Sem permissão para ler: {}", path);
        default:
            return fmt::format("Não foi possível ler {}: {}", path, error.message);
    }
}

bool inside_root(const fs::path& root_canon, const fs::path& path) {
    fs::path existing = path;
    // A ".." in the part that does not exist yet would climb from wherever that part is later
    // made; such a path is not judged by its ancestor.
    bool climbs_from_missing = false;
    while (!platform::lstat(existing)) {
        if (existing.filename() == "..") climbs_from_missing = true;
        fs::path up = existing.parent_path();
        if (up.empty() || up == existing) return false;
        existing = std::move(up);
    }
    if (climbs_from_missing) return false;
    const auto canonical = platform::canonical(existing);
    if (!canonical) return false;
    const std::vector<fs::path> root = components(root_canon);
    const std::vector<fs::path> inside = components(*canonical);
    return inside.size() >= root.size() && std::equal(root.begin(), root.end(), inside.begin());
}

// ---- Note analysis

namespace {

// Written out where RE2's ASCII-only \s would not do.
std::string_view white_space_chars() {
    const std::string_view bracketed = platform::regex::white_space_class;
    return bracketed.substr(1, bracketed.size() - 2);
}

std::string mdlink_pattern() {
    return fmt::format(R"(!?\[([^\[\]\n]*)\]\(([^(){}]+)\))", white_space_chars());
}

std::string tag_pattern() {
    return fmt::format(R"((^|{})#([\p{{L}}\p{{N}}_\-/]*[\p{{L}}_\-/][\p{{L}}\p{{N}}_\-/]*))",
                       platform::regex::white_space_class);
}

// Every line passes here, so the ASCII answer is given without a property lookup.
bool is_white_space_at(std::string_view text, std::size_t offset) {
    const auto byte = static_cast<unsigned char>(text[offset]);
    if (byte < 0x80) return byte == ' ' || (byte >= '\t' && byte <= '\r');
    const platform::unicode::Decoded decoded = platform::unicode::decode_at(text, offset);
    return decoded.valid && platform::unicode::is_white_space(decoded.value);
}

std::string_view trim_leading(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && is_white_space_at(text, start)) {
        start = platform::unicode::next_boundary(text, start);
    }
    return text.substr(start);
}

// The groups of the three patterns follow from the shape of a whole match, which RE2 finds
// many times faster than it finds the groups.
std::string_view wikilink_target(std::string_view match) {
    if (match.starts_with('!')) match.remove_prefix(1);
    const std::string_view inner = match.substr(2, match.size() - 4);  // inside "[[" and "]]"
    return inner.substr(0, inner.find_first_of("#|"));
}

std::string_view mdlink_target(std::string_view match) {
    const std::size_t start = match.find("](") + 2;  // the link text holds no bracket
    return match.substr(start, match.size() - 1 - start);
}

std::string_view tag_name(std::string_view match) {
    return match.substr(match.find('#') + 1);
}

// The fence rule of analysis is deliberately loose: either marker toggles, whatever follows
// it and whichever marker opened the fence.
bool is_fence_line(std::string_view trimmed) {
    return trimmed.starts_with("```") || trimmed.starts_with("~~~");
}

std::optional<Heading> heading_of(std::string_view trimmed, std::size_t line) {
    const std::size_t hashes = std::min(trimmed.find_first_not_of('#'), trimmed.size());
    if (hashes < 1 || hashes > 6 || hashes == trimmed.size() || trimmed[hashes] != ' ') {
        return std::nullopt;
    }
    return Heading{static_cast<unsigned>(hashes), line,
                   std::string(platform::unicode::trim(trimmed.substr(hashes)))};
}

void add_tag(std::set<std::string, std::less<>>& tags, std::string_view tag) {
    if (!tags.contains(tag)) tags.emplace(tag);
}

std::string_view without_leading_hashes(std::string_view text) {
    return text.substr(std::min(text.find_first_not_of('#'), text.size()));
}

void add_property_tags(const frontmatter::Value& value, std::set<std::string, std::less<>>& tags) {
    const auto add_piece = [&](std::string_view piece) {
        piece = without_leading_hashes(piece);
        if (!piece.empty()) add_tag(tags, piece);
    };
    if (const auto* text = std::get_if<frontmatter::Text>(&value)) {
        std::string_view rest = text->text;
        for (std::size_t cut; (cut = rest.find_first_of(", ")) != std::string_view::npos;) {
            add_piece(rest.substr(0, cut));
            rest.remove_prefix(cut + 1);
        }
        add_piece(rest);
    } else if (const auto* list = std::get_if<frontmatter::List>(&value)) {
        for (const std::string& item : list->items) add_piece(item);
    }
}

void analyse_front_matter(std::string_view front, Meta& meta) {
    for (frontmatter::Prop& prop : frontmatter::parse(front)) {
        if (prop.key.empty()) continue;
        if (prop.key == "tags" || prop.key == "tag") add_property_tags(prop.value, meta.tags);
        for (const std::string& line : prop.lines) {
            if (line.find("[[") == std::string::npos) continue;
            platform::regex::for_each_whole_match(wikilink_re(), line, [&](std::string_view match) {
                const std::string_view target = platform::unicode::trim(wikilink_target(match));
                meta.links.push_back({std::string(target), 0});
            });
        }
        meta.props.emplace_back(std::move(prop.key), std::move(prop.value));
    }
}

// Buffers reused from line to line, so that a long note costs no allocation per line.
struct LineScratch {
    std::string blanked;
    std::string without_wikilinks;
    std::string without_links;
    std::vector<std::pair<std::size_t, std::size_t>> wikilink_spans;  // offset, length
    std::vector<std::pair<std::size_t, std::size_t>> markdown_link_spans;
};

// Inline code turned to spaces, one per character. Backquote runs are not paired by length,
// so text between double backquotes stays visible.
std::string_view blank_inline_code(std::string_view line, std::string& out) {
    if (line.find('`') == std::string_view::npos) return line;
    out.clear();
    bool in_code = false;
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (c == '`') {
            out.push_back(' ');
            in_code = !in_code;
            ++i;
        } else if (in_code) {
            out.push_back(' ');
            i = static_cast<unsigned char>(c) < 0x80 ? i + 1
                                                     : platform::unicode::next_boundary(line, i);
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

std::string_view spaced_out(std::string_view text,
                            std::span<const std::pair<std::size_t, std::size_t>> spans,
                            std::string& out) {
    if (spans.empty()) return text;
    out.clear();
    std::size_t copied = 0;
    for (const auto& [offset, length] : spans) {
        out.append(text.substr(copied, offset - copied)).push_back(' ');
        copied = offset + length;
    }
    out.append(text.substr(copied));
    return out;
}

bool is_external_target(std::string_view target) {
    return target.find("://") != std::string_view::npos || target.starts_with('#') ||
           target.starts_with("mailto:");
}

void collect_wikilinks(std::string_view text, std::size_t line, Meta& meta, LineScratch& scratch) {
    scratch.wikilink_spans.clear();
    if (text.find("[[") == std::string_view::npos) return;
    platform::regex::for_each_whole_match(wikilink_re(), text, [&](std::string_view match) {
        scratch.wikilink_spans.emplace_back(match.data() - text.data(), match.size());
        const std::string_view target = platform::unicode::trim(wikilink_target(match));
        if (!target.empty()) meta.links.push_back({std::string(target), line});
    });
}

void collect_markdown_links(std::string_view text, std::size_t line, Meta& meta) {
    if (text.find("](") == std::string_view::npos) return;
    platform::regex::for_each_whole_match(mdlink_re(), text, [&](std::string_view match) {
        const std::string_view raw = mdlink_target(match);
        if (is_external_target(raw)) return;
        meta.links.push_back({percent_decode(raw.substr(0, raw.find('#'))), line});
    });
}

// Links are spaced out first, so that a "#" inside one is no tag and one right after it is.
void collect_tags(std::string_view text, Meta& meta, LineScratch& scratch) {
    if (text.find('#') == std::string_view::npos) return;
    text = spaced_out(text, scratch.wikilink_spans, scratch.without_wikilinks);
    scratch.markdown_link_spans.clear();
    if (text.find("](") != std::string_view::npos) {
        platform::regex::for_each_whole_match(mdlink_re(), text, [&](std::string_view match) {
            scratch.markdown_link_spans.emplace_back(match.data() - text.data(), match.size());
        });
    }
    text = spaced_out(text, scratch.markdown_link_spans, scratch.without_links);
    if (text.find('#') == std::string_view::npos) return;
    platform::regex::for_each_whole_match(
        tag_re(), text, [&](std::string_view match) { add_tag(meta.tags, tag_name(match)); });
}

void analyse_body_line(std::string_view line, std::string_view trimmed, std::size_t number,
                       Meta& meta, LineScratch& scratch) {
    if (auto heading = heading_of(trimmed, number)) {
        meta.headings.push_back(std::move(*heading));
    }
    const std::string_view visible = blank_inline_code(line, scratch.blanked);
    collect_wikilinks(visible, number, meta, scratch);
    collect_markdown_links(visible, number, meta);
    collect_tags(visible, meta, scratch);
}

void analyse_body(std::string_view body, Meta& meta) {
    LineScratch scratch;
    bool in_fence = false;
    for (std::size_t number = 0; !body.empty(); ++number) {
        const std::size_t end = body.find('\n');
        std::string_view line = body.substr(0, end);
        body.remove_prefix(end == std::string_view::npos ? body.size() : end + 1);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        const std::string_view trimmed = trim_leading(line);
        if (is_fence_line(trimmed)) {
            in_fence = !in_fence;
        } else if (!in_fence) {
            analyse_body_line(line, trimmed, number, meta, scratch);
        }
    }
}

}  // namespace

const re2::RE2& re(PatternCell& cell, std::string_view pattern) {
    std::call_once(cell.once, [&] {
        auto compiled = std::make_unique<re2::RE2>(pattern);
        if (!compiled->ok()) {
            fmt::print(stderr, "pattern {} does not compile: {}\n", pattern, compiled->error());
            std::abort();
        }
        cell.compiled = compiled.release();  // kept for the life of the process
    });
    return *cell.compiled;
}

const re2::RE2& wikilink_re() {
    static PatternCell cell;
    return re(cell, R"(!?\[\[([^\[\]\n|#]*)(#[^\[\]\n|]*)?(\|[^\[\]\n]*)?\]\])");
}

const re2::RE2& mdlink_re() {
    static PatternCell cell;
    static const std::string pattern = mdlink_pattern();
    return re(cell, pattern);
}

const re2::RE2& tag_re() {
    static PatternCell cell;
    static const std::string pattern = tag_pattern();
    return re(cell, pattern);
}

Meta analyse(std::string_view note) {
    Meta meta;
    const frontmatter::Split parts = frontmatter::split(note);
    if (parts.front) analyse_front_matter(*parts.front, meta);
    analyse_body(parts.body, meta);
    return meta;
}

}  // namespace vault
