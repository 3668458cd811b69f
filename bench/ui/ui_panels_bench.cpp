// The file tree's rows over 40,000 entries (400 folders of 99 files), every folder expanded:
// built from nothing on each call, in the name order and in a time order; kept, after one
// folder expanded (a walk, no sorting); and kept, nothing changed (an idle frame). Then the
// explorer's frame over the generated 10,000-note vault, every folder expanded: unchanged, and
// after a note's text changed (the table stays, so nothing is worked out again). And the search
// panel's frame over that vault with the results of a common word.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "app.h"
#include "app_search_panel.h"
#include "app_side_panels.h"
#include "app_tree_panel.h"
#include "generated_vault.h"
#include "gui/core/context.h"
#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"
#include "one_file_vault.h"
#include "ui_panels.h"
#include "vault.h"

namespace {

struct Tree {
    vault::EntryMap entries;
    std::set<std::string> expanded;
};

Tree forty_thousand() {
    Tree tree;
    std::uint64_t seed = 1'700'000'000;
    for (int folder = 0; folder < 400; ++folder) {
        const std::string name = fmt::format("Pasta {}", folder);
        tree.entries.emplace(name, vault::Entry{.is_dir = true});
        tree.expanded.insert(name);
        for (int file = 0; file < 99; ++file) {
            const char* extension = file % 4 == 0 ? "md" : file % 4 == 1 ? "png" : "pdf";
            seed = seed * 6364136223846793005u + 1442695040888963407u;
            const auto modified = static_cast<platform::FileTime>(seed % 1'000'000);
            const auto created = static_cast<platform::FileTime>(seed % 777);
            tree.entries.emplace(fmt::format("{}/Arquivo {}.{}", name, file, extension),
                                 vault::Entry{.modified = modified, .created = created});
        }
    }
    return tree;
}

void TreeRowsFresh(benchmark::State& state) {
    const Tree tree = forty_thousand();
    const auto sort = ui_panels::OrdemArvore(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ui_panels::tree_rows(tree.entries, tree.expanded, sort));
    }
    state.SetLabel(fmt::format("{} entries, mode {}", tree.entries.size(), state.range(0)));
}
BENCHMARK(TreeRowsFresh)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

void TreeRowsAfterOneFolderExpanded(benchmark::State& state) {
    Tree tree = forty_thousand();
    ui_panels::TreeCache cache;
    cache.rows(tree.entries, 1, tree.expanded, ui_panels::OrdemArvore::NomeAZ);
    bool open = true;
    for (auto _ : state) {
        open = !open;
        if (open) {
            tree.expanded.insert("Pasta 7");
        } else {
            tree.expanded.erase("Pasta 7");
        }
        benchmark::DoNotOptimize(
            cache.rows(tree.entries, 1, tree.expanded, ui_panels::OrdemArvore::NomeAZ).size());
    }
    state.SetLabel(fmt::format("{} entries", tree.entries.size()));
}
BENCHMARK(TreeRowsAfterOneFolderExpanded)->Unit(benchmark::kMillisecond);

void TreeRowsMemoHit(benchmark::State& state) {
    const Tree tree = forty_thousand();
    ui_panels::TreeCache cache;
    cache.rows(tree.entries, 1, tree.expanded, ui_panels::OrdemArvore::NomeAZ);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            cache.rows(tree.entries, 1, tree.expanded, ui_panels::OrdemArvore::NomeAZ).size());
    }
    state.SetLabel(
        fmt::format("{} entries, {} folders expanded", tree.entries.size(), tree.expanded.size()));
}
BENCHMARK(TreeRowsMemoHit)->Unit(benchmark::kMicrosecond);

void ExplorerFrame(benchmark::State& state) {
    static const GeneratedVault vault("explorer-frame");
    const BenchPreferences preferences("tree");
    const bool typing = state.range(0) != 0;
    bench_vault::Headless window(vault.root());
    app::App& a = window.app;
    a.session->tree->expanded.clear();
    a.toggle_collapse_all();
    const gui::Rect panel{{0, 0}, {300, 800}};
    const auto frame = [&] {
        window.frame(
            "painel", [&](gui::Ui& ui) { a.ui_explorer(ui, panel); }, panel);
    };
    for (int warm_up = 0; warm_up < 3; ++warm_up) frame();
    const std::string note = a.vault->docs().begin()->first;
    std::string text = std::string(*a.vault->text(note));
    for (auto _ : state) {
        if (typing) {
            text += "a";
            a.vault->set_text(note, text);
        }
        frame();
    }
    state.SetLabel(fmt::format("{} entries, {} folders expanded{}", a.vault->entries().size(),
                               a.session->tree->expanded.size(),
                               typing ? ", a note typed into" : ""));
}
BENCHMARK(ExplorerFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The search panel over the generated vault with the results of a common word: an unchanged
// frame; a frame after one keystroke in a note (its `set_text`, the results brought up to date
// and the drawing); and a frame after the query changed.
void SearchPanelFrame(benchmark::State& state) {
    static const GeneratedVault vault("search-frame");
    const BenchPreferences preferences("tree");
    // 0 unchanged, 1 a keystroke, 2 a changed query, 3 the keystroke's `set_text` alone (the
    // part of 1 that is not the panel's).
    const int kind = static_cast<int>(state.range(0));
    bench_vault::Headless window(vault.root());
    app::App& a = window.app;
    a.session->search->search_query = "equipe";
    const gui::Rect panel{{0, 0}, {300, 800}};
    const auto frame = [&] {
        window.frame(
            "painel", [&](gui::Ui& ui) { a.ui_search(ui, panel); }, panel);
    };
    for (int warm_up = 0; warm_up < 3; ++warm_up) frame();
    const std::string note = a.vault->docs().begin()->first;
    std::string text = std::string(*a.vault->text(note));
    bool other = false;
    for (auto _ : state) {
        if (kind == 1 || kind == 3) {
            text += "a";
            a.vault->set_text(note, text);
        } else if (kind == 2) {
            other = !other;
            a.session->search->search_query = other ? "equipes" : "equipe";
        }
        if (kind != 3) frame();
    }
    state.SetLabel(
        fmt::format("{} files found", a.session->panels->panel_cache.busca->hits->size()));
}
BENCHMARK(SearchPanelFrame)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// The right panel over the generated vault with "Mapa.md" current (1,000 notes link to it) and the
// mentions unfolded: 0 an unchanged backlinks frame; 1 the frame after a keystroke in another
// note; 2 `App::cached_backlinks` alone after that keystroke; 3 the all-properties view
// unchanged; 4 it after a keystroke; 5 the keystroke's `set_text` alone. Then keystrokes in a
// note that links to "Mapa.md": 6 at its end, away from the link; 7 on the link's line, so its
// context row shows a new text (typed and taken away in turn); 8 as 7 with the full context shown
// (the row's height is laid out again).
void RightPanelFrame(benchmark::State& state) {
    static const GeneratedVault vault("right-frame");
    const BenchPreferences preferences("tree");
    const int kind = static_cast<int>(state.range(0));
    gui::FakeShell shell({1024, 800});
    gui::RecordingTextures textures;
    gui::Context context(textures);
    gui::Runner runner(shell, context);
    app::App a(context, {.vault = vault.root()});
    a.splash.done = true;
    a.session->panels->panel_cache.mentions_open = true;
    a.session->panels->panel_cache.backlinks_full_context = kind == 8;
    const bool properties = kind >= 3 && kind <= 5;
    a.right_view = properties ? app::RightPanel::Properties : app::RightPanel::Backlinks;
    const std::optional<std::string> current = "Mapa.md";
    const gui::Rect panel{{0, 0}, {300, 800}};
    const auto frame = [&](gui::Context& ctx) {
        gui::show_area(ctx, gui::Id::make("painel"), {.position = panel.min, .size = panel.size()},
                       [&](gui::Ui& ui) {
                           if (!properties) a.backlinks_toolbar(ui, panel);
                           a.ui_right_sidebar(ui, {{0, a.right_body_top()}, panel.max}, current);
                       });
    };
    for (int warm_up = 0; warm_up < 3; ++warm_up) runner.frame(frame);
    const bool in_source = kind >= 6;
    std::string note = in_source ? GeneratedVault::note_path(5) : std::string();
    for (const auto& [path, doc] : a.vault->docs()) {
        if (!note.empty()) break;
        if (path != "Mapa.md") note = path;
    }
    std::string text = std::string(*a.vault->text(note));
    const std::size_t on_link_line = text.find("[[Mapa]]");
    const bool keystroke = kind != 0 && kind != 3;
    bool typed = false;
    for (auto _ : state) {
        if (kind >= 7) {
            // Typed and taken away in turn, so that the line keeps its length.
            typed = !typed;
            if (typed) {
                text.insert(on_link_line, "a");
            } else {
                text.erase(on_link_line, 1);
            }
        } else if (keystroke) {
            text += "a";
        }
        if (keystroke) a.vault->set_text(note, text);
        if (kind == 2) {
            benchmark::DoNotOptimize(a.cached_backlinks("Mapa.md"));
        } else if (kind != 5) {
            runner.frame(frame);
        }
    }
    state.SetLabel(fmt::format("{} backlinks, {} keys", a.cached_backlinks("Mapa.md")->size(),
                               a.session->panels->panel_cache.propriedades.counts().size()));
}
BENCHMARK(RightPanelFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(5)
    ->Arg(6)
    ->Arg(7)
    ->Arg(8)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
