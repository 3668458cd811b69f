// Opening links and creating notes: a wiki link followed to its note and to the heading or
// block its fragment names, a missing note created where the link says, and new notes with a
// free name in the folder of new notes.
#include <algorithm>

#include "app.h"
#include "frontmatter.h"
#include "platform/ascii.h"
#include "platform/unicode.h"
#include "vault_paths.h"

namespace app {

namespace {

bool iguais_em_ascii(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return platform::ascii::to_lower(x) == platform::ascii::to_lower(y);
    });
}

std::optional<std::size_t> linha_do_bloco(std::string_view corpo, std::string_view bloco) {
    std::size_t linha = 0;
    while (true) {
        const std::size_t fim = corpo.find('\n');
        std::string_view texto = corpo.substr(0, fim);
        if (texto.ends_with('\r')) texto.remove_suffix(1);
        if (platform::unicode::trim(texto).ends_with(bloco)) return linha;
        if (fim == std::string_view::npos) return std::nullopt;
        corpo.remove_prefix(fim + 1);
        ++linha;
    }
}

// Whether any "/"-separated piece of the name is "." or "..".
bool sobe_ou_fica(std::string_view name) {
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
    if (fragment.starts_with('^')) return linha_do_bloco(frontmatter::split(text).body, fragment);
    const auto titulo = std::ranges::find_if(
        meta.headings, [&](const vault::Heading& h) { return iguais_em_ascii(h.text, fragment); });
    if (titulo == meta.headings.end()) return std::nullopt;
    return titulo->line;
}

std::expected<std::string, std::string> caminho_do_link(std::string_view name,
                                                        std::string_view pasta_nova) {
    while (name.ends_with(".md")) name.remove_suffix(3);
    if (sobe_ou_fica(name) || vault::valid_name(vault::file_name(name))) {
        return std::unexpected(std::string(LINK_INVALIDO));
    }
    const bool da_raiz = name.find('/') != std::string_view::npos;
    return (da_raiz ? std::string(name) : vault::join(pasta_nova, name)) + ".md";
}

std::string App::new_note_dir() const {
    const config::Settings& s = config.settings;
    if (s.new_note_location == "folder") return clean_folder(s.new_note_folder);
    if (s.new_note_location != "current") return {};
    const std::optional<std::string> file = current_file();
    return file ? std::string(vault::parent(*file)) : std::string();
}

void App::open_link(std::string_view target, std::string_view from, bool new_tab) {
    const std::size_t cerquilha = target.find('#');
    const std::string_view name = platform::unicode::trim(target.substr(0, cerquilha));
    const std::optional<std::string_view> fragment =
        cerquilha == std::string_view::npos ? std::nullopt
                                            : std::optional(target.substr(cerquilha + 1));
    if (!vault) return;
    if (std::optional<std::string> path = vault->resolve(name, from)) {
        abrir_no_fragmento(*path, fragment, new_tab);
        return;
    }
    const auto path = caminho_do_link(name, new_note_dir());
    if (!path) {
        toast(path.error());
        return;
    }
    if (const vault::Outcome falha = vault->create_file(*path, "")) {
        toast(*falha);
        return;
    }
    abrir_no_fragmento(*path, fragment, new_tab);
}

// The note opened and, when the fragment names one of its lines, brought to that line.
void App::abrir_no_fragmento(const std::string& path, std::optional<std::string_view> fragment,
                             bool new_tab) {
    open(path, new_tab);
    if (!fragment || !vault || active >= tabs.size()) return;
    const vault::Doc* doc = vault->doc(path);
    const std::optional<std::size_t> linha =
        doc ? linha_do_fragmento(doc->text, doc->meta, *fragment) : std::nullopt;
    if (linha) editor.jump_line = editor::JumpLine{*linha, tabs[active].id, path};
}

void App::create_and_open(std::string_view folder, std::string_view extension,
                          std::string_view text, bool focus_title) {
    if (!vault) return;
    const auto path = vault->available(folder, "Sem título", extension);
    if (!path) {
        toast(path.error());
        return;
    }
    if (const vault::Outcome falha = vault->create_file(*path, text)) {
        toast(*falha);
        return;
    }
    open(*path, false);
    reveal_in_tree(*path);
    if (extension != "md") return;
    if (active < tabs.size()) tabs[active].reading = false;
    editor.focus_title = focus_title && config.settings.inline_title;
}

}  // namespace app
