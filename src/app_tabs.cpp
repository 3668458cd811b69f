// Tabs, views and their histories: opening a view reuses the active tab or opens a new one,
// each tab goes back and forward like a browser tab, and the files opened are remembered
// (recent files, the tree's selection, the folders revealed).
//
// Index
//   [SECTION] Tabs        pushing, closing, showing a view, back and forward
//   [SECTION] Files       opening a file of the vault, from anywhere or from the tree
//   [SECTION] The tree    revealing a path, collapsing or expanding everything
#include <algorithm>
#include <iterator>

#include "app.h"
#include "app_explorer.h"
#include "app_folder_colour_panel.h"
#include "app_paths.h"
#include "app_tree_panel.h"

namespace app {

namespace {

bool is_new_tab_page(const View& view) {
    return std::holds_alternative<NewTabPage>(view);
}

// The tab shows `view`; what it showed goes back unless it was the new-tab page.
void replace_view(Tab& tab, View view) {
    if (!is_new_tab_page(tab.view)) tab.back.push_back(std::move(tab.view));
    tab.view = std::move(view);
    tab.forward.clear();
}

}  // namespace

int Tab::note_reading() const {
    const auto* file = std::get_if<FileView>(&view);
    if (file == nullptr || vault::extension(file->path) != "md") return 2;
    return reading ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Tabs

void App::push_tab(View view) {
    tabs.push_back(Tab{.view = std::move(view),
                       .id = ++last_tab_id,
                       .reading = config.settings.default_reading,
                       .source = config.settings.source_mode});
    active = tabs.size() - 1;
}

void App::close_tab(std::size_t index) {
    if (index >= tabs.size()) return;
    View closed = tabs.take(index).view;
    if (!is_new_tab_page(closed)) closed_tabs.push_back(std::move(closed));
    if (tabs.empty()) {
        push_tab(NewTabPage{});
        return;
    }
    if (active > index || active >= tabs.size()) --active;
}

void App::open_view(View view, bool new_tab) {
    if (new_tab) {
        const auto showing = std::ranges::find(tabs, view, &Tab::view);
        if (!is_new_tab_page(view) && showing != tabs.end()) {
            active = std::size_t(showing - tabs.begin());
            return;
        }
    } else if (active < tabs.size() && tabs[active].view == view) {
        return;
    }
    if (active >= tabs.size() || tabs[active].pinned) {
        push_tab(std::move(view));
        return;
    }
    Tab& tab = tabs.edit(active);
    if (!new_tab) {
        replace_view(tab, std::move(view));
    } else if (is_new_tab_page(tab.view)) {
        tab.view = std::move(view);
        tab.forward.clear();
    } else {
        push_tab(std::move(view));
    }
}

void App::history(bool backwards) {
    if (active >= tabs.size()) return;
    Tab& tab = tabs.edit(active);
    std::vector<View>& from = backwards ? tab.back : tab.forward;
    std::vector<View>& to = backwards ? tab.forward : tab.back;
    if (from.empty()) return;
    to.push_back(std::move(tab.view));
    tab.view = std::move(from.back());
    from.pop_back();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Files

namespace {

bool is_file_of(const vault::Vault& vault, std::string_view path) {
    return !path.empty() && vault.exists(path) && !vault.is_dir(path);
}

}  // namespace

void App::open(std::string_view path, bool new_tab) {
    if (!vault) return;
    if (!is_file_of(*vault, path)) {
        toast("Arquivo não encontrado.");
        return;
    }
    open_view(FileView{std::string(path)}, new_tab);
    remember_open(path, auto_reveal);
}

void App::open_from_tree(std::string_view path, Clique clique) {
    if (!vault) return;
    if (!is_file_of(*vault, path)) {
        toast("Arquivo não encontrado.");
        return;
    }
    const View view = FileView{std::string(path)};
    const auto showing = std::ranges::find(tabs, view, &Tab::view);
    if (showing != tabs.end()) {
        active = std::size_t(showing - tabs.begin());
        if (clique == Clique::Duplo && showing->note_reading() != 2)
            tabs.edit(active).reading = false;
        remember_open(path, false);
        return;
    }
    const bool reuse = active < tabs.size() && !tabs[active].pinned &&
                       (is_new_tab_page(tabs[active].view) ||
                        (clique != Clique::ComCtrl && tabs[active].note_reading() != 0));
    if (reuse) {
        replace_view(tabs.edit(active), view);
    } else {
        push_tab(view);
    }
    if (vault::extension(path) == "md") tabs.edit(active).reading = clique != Clique::Duplo;
    remember_open(path, false);
}

void App::remember_open(std::string_view path, bool reveal) {
    session->tree->tree_selection = std::string(path);
    std::erase(recent, path);
    recent.insert(recent.begin(), std::string(path));
    if (recent.size() > MAX_RECENTES) recent.resize(MAX_RECENTES);
    if (reveal) reveal_in_tree(path);
}

std::optional<std::string> App::current_file() const {
    if (active >= tabs.size()) return std::nullopt;
    const View& view = tabs[active].view;
    if (const auto* file = std::get_if<FileView>(&view)) return file->path;
    if (const auto* graph = std::get_if<Graph>(&view)) return graph->centre;
    return std::nullopt;
}

std::optional<std::string> App::current_note() const {
    if (active >= tabs.size()) return std::nullopt;
    const auto* file = std::get_if<FileView>(&tabs[active].view);
    if (file == nullptr) return std::nullopt;
    const std::string extension = vault::extension(file->path);
    // The stand-alone window edits any Markdown file, whatever its extension's spelling.
    if (extension == "md" || (avulso && extension == "markdown")) return file->path;
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The tree

void App::reveal_in_tree(std::string_view path) {
    session->tree->reveal(path);
}

void App::toggle_collapse_all() {
    session->tree->toggle_collapse_all(vault ? &vault->entries() : nullptr);
}

namespace {

// What the tree's menus read and change, for this frame.
TreeMenus tree_menus(App& app, const FrameContext& frame) {
    return {frame, *app.session->tree, app.favoritos.mostrados, app.cores.mostradas};
}

}  // namespace

void App::ui_explorer(gui::Ui& ui, gui::Rect painel) {
    explorer::show(ui, tree_menus(*this, frame_context()), auto_reveal, current_file(), painel);
}

void App::drop_into(std::string_view dragged, std::string_view target) {
    explorer::drop_into(actions, dragged, target);
}

void App::ui_cor_pasta(gui::Context& ctx) {
    explorer::colour_overlays(ctx, tree_menus(*this, frame_context()), *session->colours);
}

}  // namespace app
