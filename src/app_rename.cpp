// Renaming and deleting files and folders of the vault: the vault changes the disk (and, for a
// rename, the links of other notes); then everything the window remembers by path follows, by
// one rule: a stored path refers to P when it is P or lies under "P/".
#include <algorithm>

#include <fmt/format.h>

#include "app.h"
#include "app_canvas_views.h"
#include "app_paths.h"
#include "app_tree_panel.h"

namespace app {

namespace {

void remap_view(View& view, std::string_view from, std::string_view to) {
    if (auto* file = std::get_if<FileView>(&view)) {
        file->path = remap_path(file->path, from, to);
    } else if (auto* graph = std::get_if<Graph>(&view); graph != nullptr && graph->centre) {
        graph->centre = remap_path(*graph->centre, from, to);
    }
}

void remap_views(std::vector<View>& views, std::string_view from, std::string_view to) {
    for (View& view : views) remap_view(view, from, to);
}

bool view_refers(const View& view, std::string_view path) {
    if (const auto* file = std::get_if<FileView>(&view)) return refere(file->path, path);
    if (const auto* graph = std::get_if<Graph>(&view); graph != nullptr && graph->centre) {
        return refere(*graph->centre, path);
    }
    return false;
}

void drop_views(std::vector<View>& views, std::string_view path) {
    std::erase_if(views, [&](const View& view) { return view_refers(view, path); });
}

// The text before the first line break, without a carriage return ending it.
std::string_view first_line(std::string_view text) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return text;
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

constexpr std::size_t CAMINHOS_LISTADOS = 5;

std::string links_not_updated(const vault::RenameOutcome& outcome) {
    std::string paths;
    const std::size_t shown = std::min(outcome.failures.size(), CAMINHOS_LISTADOS);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) paths += ", ";
        paths += outcome.failures[i].first;
    }
    return fmt::format("Links não atualizados em {} arquivo(s): {}. {}", outcome.failures.size(),
                       paths, first_line(outcome.failures.front().second));
}

}  // namespace

void App::rename_path(std::string_view from, std::string_view to) {
    if (!vault) return;
    // Both may point into state that the rename rewrites.
    const std::string old_path(from);
    const std::string new_path(to);
    auto outcome = vault->rename(old_path, new_path, config.settings.update_links);
    if (!outcome) {
        toast(std::move(outcome.error()));
        return;
    }
    for (Tab& tab : tabs.edit_all()) {
        remap_view(tab.view, old_path, new_path);
        remap_views(tab.back, old_path, new_path);
        remap_views(tab.forward, old_path, new_path);
    }
    remap_views(closed_tabs, old_path, new_path);
    for (std::string& path : recent) path = remap_path(path, old_path, new_path);
    if (session->side_note)
        session->side_note = remap_path(*session->side_note, old_path, new_path);
    if (session->tree->tree_selection)
        session->tree->tree_selection =
            remap_path(*session->tree->tree_selection, old_path, new_path);
    std::set<std::string> remapped;
    for (const std::string& folder : session->tree->expanded) {
        remapped.insert(remap_path(folder, old_path, new_path));
    }
    session->tree->expanded = std::move(remapped);
    // A board is kept by its canvas's path, and what moved may be a canvas, a folder of them
    // or a note its file cards show: every board is read afresh.
    session->canvas->boards.clear();
    margem.remapear(old_path, new_path);

    mudar_estrutura({folder_colors::Op::Recaminhar{old_path, new_path}});
    if (auto refused =
            gravar_favoritos(favoritos::Op{favoritos::Op::Recaminhar{old_path, new_path}}, false)) {
        toast(std::move(*refused));
    }
    if (outcome->updated > 0) {
        toast(fmt::format("Links atualizados em {} arquivo(s).", outcome->updated));
    }
    if (!outcome->failures.empty()) toast(links_not_updated(*outcome));
}

void App::delete_path(std::string_view path) {
    if (!vault) return;
    const std::string removed(path);
    if (auto failed =
            vault->remove(removed, vault::exclusao_da_preferencia(config.settings.delete_mode))) {
        toast(std::move(*failed));
        return;
    }
    mudar_estrutura({folder_colors::Op::RemoverSubarvore{removed}});
    if (auto refused =
            gravar_favoritos(favoritos::Op{favoritos::Op::RemoverSubarvore{removed}}, false)) {
        toast(std::move(*refused));
    }
    for (Tab& tab : tabs.edit_all()) {
        drop_views(tab.back, removed);
        drop_views(tab.forward, removed);
        // The tab stays in its place, with what is left of its history.
        if (view_refers(tab.view, removed)) tab.view = NewTabPage{};
    }
    drop_views(closed_tabs, removed);
    std::erase_if(recent, [&](const std::string& recente) { return refere(recente, removed); });
    if (session->side_note && refere(*session->side_note, removed)) session->side_note.reset();
    std::erase_if(session->canvas->boards,
                  [&](const auto& board) { return refere(board.first, removed); });
}

}  // namespace app
