// Where a link leads: the line of a fragment, the path of a missing note.
#include "app_link_targets.h"

#include <algorithm>

#include "frontmatter.h"
#include "platform/ascii.h"
#include "platform/unicode.h"
#include "vault_paths.h"

namespace app {

namespace {

// Only ASCII letters are folded, so an accented letter must match in case; texts of different
// lengths are never equal.
bool iguais_em_ascii(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return platform::ascii::to_lower(x) == platform::ascii::to_lower(y);
    });
}

// Walks the body line by line, with `linha` counting the breaks passed. `bloco` keeps its "^": in
// "a\nb ^x \n", "^x" gives 1, because the line is trimmed before its end is compared.
std::optional<std::size_t> linha_do_bloco(std::string_view corpo, std::string_view bloco) {
    std::size_t linha = 0;
    while (true) {
        const std::size_t fim = corpo.find('\n');
        std::string_view texto = corpo.substr(0, fim);
        if (texto.ends_with('\r')) texto.remove_suffix(1);
        if (platform::unicode::trim(texto).ends_with(bloco)) return linha;
        // Tested after the comparison, so a last line without a line break is still searched.
        if (fim == std::string_view::npos) return std::nullopt;
        corpo.remove_prefix(fim + 1);
        ++linha;
    }
}

// Whether any "/"-separated piece of the name is "." or "..".
bool sobe_ou_fica(std::string_view name) {
    // Whole pieces are compared: "a/../b" is caught, "a..b" is not.
    while (true) {
        const std::size_t fim = name.find('/');
        const std::string_view parte = name.substr(0, fim);
        if (parte == "." || parte == "..") return true;
        if (fim == std::string_view::npos) return false;
        name.remove_prefix(fim + 1);
    }
}

}  // namespace

std::optional<std::size_t> linha_do_fragmento(std::string_view text, const vault::Meta& meta,
                                              std::string_view fragment) {
    // The frontmatter is split off first, so the count starts at the body's first line.
    if (fragment.starts_with('^')) return linha_do_bloco(frontmatter::split(text).body, fragment);
    const auto titulo = std::ranges::find_if(
        meta.headings, [&](const vault::Heading& h) { return iguais_em_ascii(h.text, fragment); });
    if (titulo == meta.headings.end()) return std::nullopt;
    return titulo->line;
}

std::expected<std::string, std::string> caminho_do_link(std::string_view name,
                                                        std::string_view pasta_nova) {
    while (name.ends_with(".md")) name.remove_suffix(3);
    // `valid_name` yields a value when it refuses the name, so a true result here means invalid.
    if (sobe_ou_fica(name) || vault::valid_name(vault::file_name(name))) {
        return std::unexpected(std::string(LINK_INVALIDO));
    }
    // "a/b.md.md" arrives here as "a/b" and gives "a/b.md", ignoring `pasta_nova`; a bare "b" is
    // joined to that folder.
    const bool da_raiz = name.find('/') != std::string_view::npos;
    return (da_raiz ? std::string(name) : vault::join(pasta_nova, name)) + ".md";
}

}  // namespace app
