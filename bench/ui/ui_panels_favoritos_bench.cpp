// The favourites list with 2,000 favourites in 200 groups of 10, every group expanded (2,200
// rows), in a 600-point panel scrolled half-way down, as the panel hosts it in a scroll area:
// an unchanged frame, and the frame after a favourite moved (the snapshot and its rows made
// again).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app_favourites_panel.h"
#include "gui/core/layout.h"
#include "gui/widgets/scroll.h"
#include "one_file_vault.h"
#include "temp_folder.h"

namespace {

// The files on disk and the favourites list are both built from these two counts, so each
// favourite has a matching path in the vault: 200 × 10 = 2,000 notes, and the 200 group headers
// bring the list to 2,200 rows.
constexpr int GRUPOS = 200;
constexpr int POR_GRUPO = 10;

// A vault of 2,000 notes and the preferences, in a folder of the benchmark's own.
struct Pasta {
    // Sets APPDATA for the whole process, so a `Pasta` has to exist before the app is constructed.
    // The notes are empty files, since only their paths matter to the list.
    Pasta() {
        std::filesystem::create_directories(dir / "prefs");
        setenv("APPDATA", (dir / "prefs").c_str(), 1);
        for (int g = 0; g < GRUPOS; ++g) {
            std::filesystem::create_directories(dir / "cofre" / fmt::format("Pasta {}", g));
            for (int i = 0; i < POR_GRUPO; ++i) {
                std::FILE* f = std::fopen(caminho(g, i).c_str(), "w");
                if (f != nullptr) std::fclose(f);
            }
        }
    }
    std::string caminho(int g, int i) const { return (dir / "cofre" / nota(g, i)).string(); }
    // Path relative to the vault, used both to create the file and to name the favourite, so the
    // two can't drift apart.
    static std::string nota(int g, int i) {
        return fmt::format("Pasta {}/Uma nota de nome longo número {} do grupo {}.md", g, i, g);
    }
    bench_vault::TempFolder dir{"favoritos"};
};

favoritos::Favoritos dois_mil() {
    favoritos::Favoritos favs;
    for (int g = 0; g < GRUPOS; ++g) {
        favoritos::Grupo grupo{fmt::format("Grupo {} 📁", g), {}, false};
        for (int i = 0; i < POR_GRUPO; ++i) grupo.itens.push_back(Pasta::nota(g, i));
        favs.grupos.push_back(std::move(grupo));
    }
    return favs;
}

void FavouritesFrame(benchmark::State& state) {
    const Pasta pasta;
    const bool mover = state.range(0) != 0;
    bench_vault::Headless window(pasta.dir / "cofre");
    app::App& a = window.app;
    a.favoritos.mostrados = dois_mil();
    // The list was replaced directly, so its version is raised by hand, as after each move below.
    ++a.favoritos.versao;
    const gui::Rect area{{0, 44}, {300, 644}};
    const gui::Id rolagem = gui::Id::make("fav-bench-scroll");
    // Kept outside the frame because the scroll area's id is needed between frames and its final
    // offset goes into the label.
    gui::ScrollOutput saida;
    const auto frame = [&] {
        window.frame(
            "painel",
            [&](gui::Ui& ui) {
                gui::Ui lista = ui.child_at(area, gui::Layout::top_down());
                lista.style_mut().spacing.item_spacing.y = 0;
                saida =
                    gui::ScrollArea{
                        .id_salt = rolagem, .shrink_width = false, .shrink_height = false}
                        .show(lista, [&](gui::Ui& d) { a.ui_bookmarks(d, area); });
            },
            gui::Rect{{0, 0}, {300, 800}});
    };
    // One frame has to run before the offset is set, since `saida.id` is only filled in by `show`.
    frame();
    // Half-way down the 2,200 rows.
    gui::set_scroll_offset(window.context, saida.id, {0, 28'000});
    for (int warm_up = 0; warm_up < 3; ++warm_up) frame();
    using Op = favoritos::Op;
    // Starts in group 100: the first pass moves it to 101, the second back to 100, so each timed
    // pass changes the list while its total stays at 2,000. The group names below must match those
    // made in `dois_mil`, emoji included.
    const std::string movido = Pasta::nota(100, 0);
    bool ida = false;
    for (auto _ : state) {
        if (mover) {
            ida = !ida;
            const Op op{Op::Mover{
                movido,
                {favoritos::Destino::Grupo{ida ? "Grupo 101 📁" : "Grupo 100 📁", std::nullopt}}}};
            (void)op.aplicar(a.favoritos.mostrados);
            ++a.favoritos.versao;
        }
        frame();
    }
    state.SetLabel(fmt::format("{} favourites, {} rows, scrolled to {}{}",
                               a.favoritos.mostrados.total(),
                               a.session->favourites->ui_favoritos_lista.linhas->size(),
                               saida.offset.y, mover ? ", a favourite moved" : ""));
}
BENCHMARK(FavouritesFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
