// Opening links and creating notes: a wiki link followed to its note and to the heading or
// block its fragment names, a missing note created where the link says, and new notes with a
// free name in the folder of new notes.
#include <algorithm>

#include "app.h"
#include "app_link_targets.h"
#include "app_note_body.h"
#include "app_paths.h"
#include "frontmatter.h"
#include "platform/ascii.h"
#include "platform/unicode.h"
#include "vault_paths.h"

namespace app {

std::string App::new_note_dir() const {
    const config::Settings& s = config.settings;
    if (s.new_note_location == "folder") return clean_folder(s.new_note_folder);
    if (s.new_note_location != "current") return {};
    const std::optional<std::string> file = current_file();
    return file ? std::string(vault::parent(*file)) : std::string();
}

namespace {

// The note opened and, when the fragment names one of its lines, brought to that line.
void abrir_no_fragmento(App& app, const std::string& path, std::optional<std::string_view> fragment,
                        bool new_tab) {
    app.open(path, new_tab);
    if (!fragment || !app.vault || app.active >= app.tabs.size()) return;
    const vault::Doc* doc = app.vault->doc(path);
    const std::optional<std::size_t> linha =
        doc ? linha_do_fragmento(doc->text, doc->meta, *fragment) : std::nullopt;
    if (linha)
        app.session->note->editor.jump_line =
            editor::JumpLine{*linha, app.tabs[app.active].id, path};
}

}  // namespace

void App::open_link(std::string_view target, std::string_view from, bool new_tab) {
    const std::size_t cerquilha = target.find('#');
    const std::string_view name = platform::unicode::trim(target.substr(0, cerquilha));
    const std::optional<std::string_view> fragment =
        cerquilha == std::string_view::npos ? std::nullopt
                                            : std::optional(target.substr(cerquilha + 1));
    if (!vault) return;
    if (std::optional<std::string> path = vault->resolve(name, from)) {
        abrir_no_fragmento(*this, *path, fragment, new_tab);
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
    abrir_no_fragmento(*this, *path, fragment, new_tab);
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
    if (active < tabs.size()) tabs.edit(active).reading = false;
    session->note->editor.focus_title = focus_title && config.settings.inline_title;
}

}  // namespace app
