// The base table view over the generated 10,000-note vault, every note a row, sorted by
// "modificado" (arg 0) or by the property "title" (arg 1): an unchanged frame; a header click
// (the base written as the view writes it, sorted by the other column, and the frame); a
// keystroke in the filter (written the same way, and the frame), beside `search::search` alone
// on the same two filters; and a keystroke in another note while the base is shown.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <fstream>
#include <string>

#include "app.h"
#include "app_base_view.h"
#include "app_session.h"
#include "app_side_panels.h"
#include "base.h"
#include "generated_vault.h"
#include "one_file_vault.h"
#include "search.h"
#include "vault.h"

namespace {

constexpr std::string_view SORTS[] = {"modificado", "title"};
constexpr std::string_view FILTERS[] = {"equipe", "equipes"};

// The app over the vault with the base `name` at its root, sorted by `sort`, in its only tab.
struct BaseTab {
    BaseTab(const GeneratedVault& vault, std::string_view name, std::string_view sort)
        : path(fmt::format("{}.base", name)), window(written(vault, path, sort)) {
        app::App& a = window.app;
        a.tabs = {app::Tab{.view = app::FileView{path}, .id = 3}};
        a.active = 0;
        for (int warm_up = 0; warm_up < 3; ++warm_up) frame();
    }
    // The vault's folder, the base written into it first.
    static std::filesystem::path written(const GeneratedVault& vault, const std::string& path,
                                         std::string_view sort) {
        base::Base b = base::Base::defaults();
        b.columns = {"pasta", "modificado", "title", "data"};
        b.sort = std::string(sort);
        std::ofstream(vault.root() / path, std::ios::binary) << b.serialize();
        return vault.root();
    }
    void frame() {
        window.frame("base", [&](gui::Ui& ui) { window.app.ui_base(ui, ui.ctx().screen(), path); });
    }
    base::Base base() const { return *app::ler_base(*window.app.vault->text(path)); }
    // The base changed as a frame of the view changes it: written back by the view.
    void write_back(const base::Base& b) {
        (void)window.app.session->bases->gravar(*window.app.vault, path, b);
    }

    std::string path;
    bench_vault::Headless window;
};

void label(benchmark::State& state, BaseTab& tab, std::string_view what) {
    const app::BaseView& view = *tab.window.app.session->bases;
    state.SetLabel(
        fmt::format("{} rows, sorted by {}{}", view.linhas->paths.size(), tab.base().sort, what));
}

void BaseFrameUnchanged(benchmark::State& state) {
    static const GeneratedVault vault("base-unchanged");
    const BenchPreferences preferences("base");
    BaseTab tab(vault, "Unchanged", SORTS[state.range(0)]);
    for (auto _ : state) tab.frame();
    label(state, tab, "");
}
BENCHMARK(BaseFrameUnchanged)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Each click sorts by the other column and back, so every iteration sorts anew.
void BaseHeaderClick(benchmark::State& state) {
    static const GeneratedVault vault("base-click");
    const BenchPreferences preferences("base");
    const std::size_t first = static_cast<std::size_t>(state.range(0));
    BaseTab tab(vault, "Click", SORTS[first]);
    base::Base b = tab.base();
    std::size_t sort = first;
    for (auto _ : state) {
        sort = 1 - sort;
        app::clicar_no_cabecalho(b, SORTS[sort]);
        tab.write_back(b);
        tab.frame();
    }
    label(state, tab, ", then the other column in turn");
}
BENCHMARK(BaseHeaderClick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BaseFilterKeystroke(benchmark::State& state) {
    static const GeneratedVault vault("base-filter");
    const BenchPreferences preferences("base");
    BaseTab tab(vault, "Filter", SORTS[state.range(0)]);
    base::Base b = tab.base();
    std::size_t filter = 0;
    for (auto _ : state) {
        filter = 1 - filter;
        b.filter = std::string(FILTERS[filter]);
        tab.write_back(b);
        tab.frame();
    }
    label(state, tab, fmt::format(", filter \"{}\" and \"{}\" in turn", FILTERS[0], FILTERS[1]));
}
BENCHMARK(BaseFilterKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// `search::search` alone, the same filters in turn: what a filter keystroke costs without the
// view's memo.
void BaseFilterSearchAlone(benchmark::State& state) {
    static const GeneratedVault generated("base-search");
    vault::Vault v = *vault::Vault::open(generated.root());
    std::size_t filter = 0;
    std::size_t hits = 0;
    for (auto _ : state) {
        filter = 1 - filter;
        hits = search::search(v, FILTERS[filter], false).size();
        benchmark::DoNotOptimize(hits);
    }
    state.SetLabel(fmt::format("{} files found", hits));
}
BENCHMARK(BaseFilterSearchAlone)->Unit(benchmark::kMillisecond);

void BaseOtherNoteKeystroke(benchmark::State& state) {
    static const GeneratedVault vault("base-other");
    const BenchPreferences preferences("base");
    BaseTab tab(vault, "Other", SORTS[state.range(0)]);
    vault::Vault& v = *tab.window.app.vault;
    const std::string note = GeneratedVault::note_path(5);
    std::string text = std::string(*v.text(note));
    for (auto _ : state) {
        text += "a";
        (void)v.set_text(note, text);
        tab.frame();
    }
    label(state, tab, ", a note typed into");
}
BENCHMARK(BaseOtherNoteKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
