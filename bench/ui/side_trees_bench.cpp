// The right panel's tag tree and outline, toolbar and body, over the generated 10,000-note vault.
// Tags: 0 an unchanged frame; 1 the frame after a keystroke in a note that changes no tag; 2 the
// frame after a keystroke that adds or takes away a tag (alternately); 3 that keystroke's
// `set_text` alone. Outline of a note with 2,000 headings: 0 an unchanged frame; 1 the frame
// after a keystroke in it; 2 that keystroke's `set_text` alone. The tag tree and the backlinks
// after a keystroke in the note shown, over the first 1,000 notes of the vault and over all
// 10,000: the frame should not grow with the vault.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "app.h"
#include "app_side_panels.h"
#include "generated_vault.h"
#include "gui/core/context.h"
#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"

namespace {

constexpr gui::Rect PANEL{{0, 0}, {300, 800}};

struct Panel {
    explicit Panel(const GeneratedVault& vault, app::RightPanel view)
        : a(context, {.vault = vault.root()}) {
        a.splash.done = true;
        a.right_view = view;
    }
    void open(std::string note) {
        a.tabs = {app::Tab{.view = app::FileView{std::move(note)}, .id = 9}};
        a.active = 0;
    }
    void frame() {
        runner.frame([&](gui::Context& ctx) {
            gui::show_area(
                ctx, gui::Id::make("painel"), {.position = PANEL.min, .size = PANEL.size()},
                [&](gui::Ui& ui) {
                    if (a.right_view == app::RightPanel::Tags) {
                        a.tags_toolbar(ui, PANEL);
                    } else {
                        a.outline_toolbar(ui, PANEL);
                    }
                    a.ui_right_sidebar(ui, {{0, a.right_body_top()}, PANEL.max}, a.current_note());
                });
        });
    }

    gui::FakeShell shell{{1024, 800}};
    gui::RecordingTextures textures;
    gui::Context context{textures};
    gui::Runner runner{shell, context};
    app::App a;
};

void TagTreeFrame(benchmark::State& state) {
    static const GeneratedVault vault("tags-frame");
    const BenchPreferences preferences("trees");
    const int kind = static_cast<int>(state.range(0));
    Panel p(vault, app::RightPanel::Tags);
    for (int warm_up = 0; warm_up < 3; ++warm_up) p.frame();
    const std::string note = vault.note_paths().front();
    const std::string original(*p.a.vault->text(note));
    std::string text = original;
    bool tagged = false;
    for (auto _ : state) {
        if (kind == 1) {
            text += "a";
            p.a.vault->set_text(note, text);
        } else if (kind == 2 || kind == 3) {
            tagged = !tagged;
            text = original + (tagged ? " #nova-etiqueta" : " sem");
            p.a.vault->set_text(note, text);
        }
        if (kind != 3) p.frame();
    }
    state.SetLabel(fmt::format("{} rows, {} tags",
                               p.a.session->panels->trees_memo.tags.last_shown().rows.size(),
                               p.a.session->panels->trees_memo.tag_counts.counts(true).size()));
}
BENCHMARK(TagTreeFrame)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

std::string two_thousand_headings() {
    std::string text;
    for (int i = 0; i < 2000; ++i) {
        text += fmt::format("{} Título **{}** de [[Projeto|obra]]\n\nTexto da seção {}.\n\n",
                            std::string(static_cast<std::size_t>(1 + i % 4), '#'), i, i);
    }
    return text;
}

void OutlineFrame(benchmark::State& state) {
    static const GeneratedVault vault("outline-frame");
    const BenchPreferences preferences("trees");
    const int kind = static_cast<int>(state.range(0));
    Panel p(vault, app::RightPanel::Outline);
    const std::string note = vault.note_paths().front();
    std::string text = two_thousand_headings();
    p.a.vault->set_text(note, text);
    p.open(note);
    for (int warm_up = 0; warm_up < 3; ++warm_up) p.frame();
    for (auto _ : state) {
        if (kind >= 1) {
            text += "a";
            p.a.vault->set_text(note, text);
        }
        if (kind != 2) p.frame();
    }
    state.SetLabel(fmt::format("{} headings", p.a.vault->doc(note)->meta.headings.size()));
}
BENCHMARK(OutlineFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The first notes of the vault link to one note of its own, so that the backlinks shown are
// the same rows whatever the vault's size.
struct VaultWithATarget {
    explicit VaultWithATarget(std::size_t folders)
        : vault(fmt::format("after-keystroke-{}", folders), folders) {
        std::ofstream(vault.root() / "Alvo.md") << "# Alvo\n\nUma nota de destino.\n";
        for (std::size_t i = 1; i <= 3; ++i) {
            std::ofstream(vault.root() / vault.note_paths()[i], std::ios::app)
                << "\nVer [[Alvo]].\n";
        }
    }
    GeneratedVault vault;
};

// Arguments: the view (0 the tag tree, 1 the backlinks), the vault's folders (5 or 50). The
// keystroke is typed in the note shown and erased in the next, alternately.
void RightPanelAfterAKeystroke(benchmark::State& state) {
    const bool backlinks = state.range(0) == 1;
    const auto folders = static_cast<std::size_t>(state.range(1));
    static std::map<std::size_t, std::unique_ptr<VaultWithATarget>> vaults;
    auto& made = vaults[folders];
    if (!made) made = std::make_unique<VaultWithATarget>(folders);
    const BenchPreferences preferences("trees");
    Panel p(made->vault, backlinks ? app::RightPanel::Backlinks : app::RightPanel::Tags);
    const std::string note = "Alvo.md";
    p.open(note);
    for (int warm_up = 0; warm_up < 3; ++warm_up) p.frame();
    const std::string original(*p.a.vault->text(note));
    bool typed = false;
    for (auto _ : state) {
        typed = !typed;
        p.a.vault->set_text(note, typed ? original + "a" : original);
        p.frame();
    }
    state.SetLabel(fmt::format("{} notes, {} backlinks, {} tag rows",
                               made->vault.note_paths().size(), p.a.cached_backlinks(note)->size(),
                               p.a.session->panels->trees_memo.tags.last_shown().rows.size()));
}
BENCHMARK(RightPanelAfterAKeystroke)->ArgsProduct({{0, 1}, {5, 50}})->Unit(benchmark::kMicrosecond);

}  // namespace
