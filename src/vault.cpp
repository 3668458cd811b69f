#include "vault.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <vector>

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

}  // namespace vault
