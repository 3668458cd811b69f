/*
 * Checks, splits and rewrites path and name texts by scanning their bytes, decoding UTF-8 only
 * where a character matters. The checks return either nothing or a message ready to show, and stop
 * at the first fault found. Paths are tested component by component, while new names face a
 * stricter test; both share the reserved-name rule. Link targets are escaped and decoded by a
 * matching pair of functions, so a change to one must keep the other able to undo it.
 */
#include "vault_paths.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <iterator>

#include "platform/ascii.h"
#include "platform/fs.h"
#include "platform/unicode.h"

namespace vault {

namespace ascii = platform::ascii;
namespace uc = platform::unicode;

namespace {

std::string invalid_path(std::string_view reason, std::string_view path) {
    return fmt::format("Caminho inválido ({}): {}", reason, path);
}

std::optional<std::string_view> component_fault(std::string_view component) {
    // Must come first, since back() further down needs a component with at least one byte. A
    // leading, trailing or doubled slash shows up here as an empty component.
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
    // Beyond the characters Windows refuses, this includes "#", "|", "[" and "]", which
    // writable_in_wikilink also rejects.
    constexpr std::u32string_view REFUSED_ASCII = U"\\/:*?\"<>|#^[]";
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || REFUSED_ASCII.find(c) != REFUSED_ASCII.npos;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    // Both ends are given, so texts of different lengths compare unequal instead of reading past
    // the shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return ascii::to_upper(x) == ascii::to_upper(y); });
}

void append_escaped_bytes(std::string& out, std::string_view bytes) {
    for (const char byte : bytes) {
        // Without the cast, a byte above 7F could be formatted as a negative number where char is
        // signed.
        fmt::format_to(std::back_inserter(out), "%{:02X}", static_cast<unsigned char>(byte));
    }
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
        // On the last component slash is npos, and substr cuts the huge length down to what
        // remains. For "a/" the second round starts at 2, the very end, which substr allows, and
        // yields the empty component that is refused.
        const std::string_view component = path.substr(start, slash - start);
        if (auto reason = component_fault(component)) return invalid_path(*reason, path);
        if (slash == std::string_view::npos) return std::nullopt;
        start = slash + 1;
    }
}

std::optional<std::string> valid_name(std::string_view name) {
    const std::string_view trimmed = uc::trim(name);
    if (trimmed.empty()) return "O nome não pode ficar vazio.";
    // Stricter than check_rel, which accepts an existing component such as ".trash".
    if (trimmed.front() == '.') return "O nome não pode começar com ponto.";
    if (trimmed.back() == '.') return "O nome não pode terminar com ponto.";
    for (std::size_t at = 0; at < trimmed.size();) {
        // Walks by whole characters so that the message can quote the refused one complete, even
        // when it takes several bytes.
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
    // Cut at the first dot, not the last, so "con.tar.gz" is tested as "CON". The spaces before
    // that dot are dropped next, which turns "Con .md" into "CON" as well.
    std::string base(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    std::transform(base.begin(), base.end(), base.begin(), ascii::to_upper);
    constexpr std::array<std::string_view, 6> DEVICES = {"CON", "PRN",    "AUX",
                                                         "NUL", "CONIN$", "CONOUT$"};
    if (std::find(DEVICES.begin(), DEVICES.end(), base) != DEVICES.end()) return true;
    // Counts characters, not bytes: "COM¹" has four characters but five bytes. Four characters
    // also guarantee at least four bytes, so both substr calls below stay in range.
    if (uc::count_chars(base) != 4) return false;
    const std::string_view prefix = std::string_view(base).substr(0, 3);
    if (prefix != "COM" && prefix != "LPT") return false;
    const std::string_view last = std::string_view(base).substr(3);
    return (last.size() == 1 && ascii::is_digit(last[0])) || last == "¹" || last == "²" ||
           last == "³";
}

std::string join(std::string_view parent, std::string_view name) {
    // The root is the empty path, so its children get no leading slash, which check_rel would
    // refuse.
    if (parent.empty()) return std::string(name);
    std::string joined;
    joined.reserve(parent.size() + 1 + name.size());
    joined.append(parent).append("/").append(name);
    return joined;
}

std::string extension(std::string_view path) {
    const auto raw = detail::raw_extension(path);
    // A name ending in a dot has an empty raw extension, so it gives "" just as a name without a
    // dot does.
    return raw ? uc::to_lower(*raw) : std::string();
}

bool detail::lowered_is(std::string_view raw, std::string_view wanted) {
    // Lowers the text the same way as extension, so extension_is agrees with it for non-ASCII
    // extensions.
    return uc::to_lower(raw) == wanted;
}

std::string_view stem(std::string_view path) {
    const std::string_view name = file_name(path);
    const std::size_t dot = name.rfind('.');
    // Only the last dot splits the name: "a.tar.gz" gives "a.tar", while ".trash" is returned
    // whole.
    if (dot == std::string_view::npos || dot == 0) return name;
    return name.substr(0, dot);
}

std::string_view display_name(std::string_view path, bool full) {
    if (!full && extension_is(path, "md")) return stem(path);
    return file_name(path);
}

bool is_image(std::string_view path) {
    constexpr std::array<std::string_view, 6> IMAGES = {"png", "jpg", "jpeg", "gif", "bmp", "webp"};
    return std::any_of(IMAGES.begin(), IMAGES.end(),
                       [&](std::string_view image) { return extension_is(path, image); });
}

// Compared byte by byte, ASCII letters in any case: an extension that is not text never
// equals either, and no other character stands in for a letter.
std::string conflict_copy_name(std::string_view name, std::string_view time, int number) {
    const std::size_t dot = name.rfind('.');
    // The extension part keeps its dot, so it can be put back directly after the mark. A dot-name
    // counts as all stem.
    const bool has_extension = dot != std::string_view::npos && dot != 0;
    const std::string_view stem_part = has_extension ? name.substr(0, dot) : name;
    const std::string_view extension_part = has_extension ? name.substr(dot) : std::string_view();
    const std::string mark = number == 1 ? fmt::format(" (conflito {})", time)
                                         : fmt::format(" (conflito {}) {}", time, number);
    // The bytes left for stem and extension once the mark is placed. The min keeps this unsigned
    // subtraction from wrapping when the mark alone exceeds the limit.
    const std::size_t room =
        platform::MAX_NAME_BYTES - std::min(mark.size(), platform::MAX_NAME_BYTES);
    const std::size_t first_char =
        stem_part.empty() ? 0 : platform::unicode::next_boundary(stem_part, 0);
    // The extension is served first, but leaves space for the stem's first character. With room
    // for 230 bytes, a 300-byte ASCII stem and ".md", the extension keeps 3 bytes and the stem
    // 227.
    const std::string_view extension_kept =
        platform::unicode::prefix_within(extension_part, room - std::min(first_char, room));
    const std::string_view stem_kept =
        platform::unicode::prefix_within(stem_part, room - extension_kept.size());
    return fmt::format("{}{}{}", stem_kept, mark, extension_kept);
}

bool markdown_file_name(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string_view raw = name.substr(dot + 1);
    // Works on raw bytes without decoding, because the name may not be UTF-8.
    return equal_ignoring_ascii_case(raw, "md") || equal_ignoring_ascii_case(raw, "markdown");
}

std::string percent_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two more bytes; a cut-off or non-hex one, such as "%4" at the end or
        // "%zz", is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = ascii::hex_value(text[i + 1]);
            const int low = ascii::hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                // Skips the digits just used, so decoded output is not decoded again: "%2541"
                // becomes "%41", not "A".
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    // Done once over all the bytes, because one character may span several escapes: "%C3%A9" is a
    // single "é".
    return uc::decode_lossy(bytes);
}

std::string percent_escape_target(std::string_view target, std::string_view also) {
    std::string out;
    out.reserve(target.size());
    for (std::size_t at = 0; at < target.size();) {
        const uc::Decoded decoded = uc::decode_at(target, at);
        const std::string_view bytes = target.substr(at, static_cast<std::size_t>(decoded.length));
        at += bytes.size();
        // The size test keeps multi-byte characters out of the lookup in the ASCII set.
        const bool special = bytes.size() == 1 && also.find(bytes[0]) != std::string_view::npos;
        // A space becomes "%20" and a no-break space "%C2%A0". Invalid bytes are not taken for
        // white space and are copied unchanged.
        if (special || (decoded.valid && uc::is_white_space(decoded.value))) {
            append_escaped_bytes(out, bytes);
        } else {
            out.append(bytes);
        }
    }
    return out;
}

std::string escape_markdown_target(std::string_view path) {
    // "%" has to be in the set: a file named "a%20b" is written "a%2520b", which percent_decode
    // turns back into "a%20b" rather than "a b".
    return percent_escape_target(path, "%()\\#");
}

bool writable_in_wikilink(std::string_view target) {
    // The trim comparison catches white space at the ends; inner spaces pass, and so does an empty
    // target.
    return target.find_first_of("#|[]\n") == std::string_view::npos && uc::trim(target) == target;
}

}  // namespace vault
