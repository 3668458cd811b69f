// The right panel's tag tree and outline, toolbar and body, over the generated 10,000-note vault.
// Tags: 0 an unchanged frame; 1 the frame after a keystroke in a note that changes no tag; 2 the
// frame after a keystroke that adds or takes away a tag (alternately); 3 that keystroke's
// `set_text` alone. Outline of a note with 2,000 headings: 0 an unchanged frame; 1 the frame
// after a keystroke in it; 2 that keystroke's `set_text` alone.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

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

}  // namespace
