// The note's properties panel over the generated 10,000-note vault, its new-property row open
// with an empty name (so every vault key is a suggestion candidate): a frame when nothing changed
// (the parsed list and the suggestions kept), and a frame after a keystroke in the note's body
// (the note's list parsed again, the vault's key counts brought up to date and the suggestions
// found again). The keystroke's `Vault::set_text` is not timed.
#include <benchmark/benchmark.h>

#include <string>

#include "app_note_body.h"
#include "generated_vault.h"
#include "one_file_vault.h"

namespace {

void PropertiesPanelFrame(benchmark::State& state) {
    static const GeneratedVault vault("props-frame");
    const BenchPreferences preferences("props-frame");
    const bool typing = state.range(0) != 0;
    bench_vault::Headless window(vault.root());
    app::App& a = window.app;
    const std::string note = vault.note_paths().front();
    a.session->note->editor.new_property = std::string();
    const auto frame = [&] {
        window.frame(
            "painel",
            [&](gui::Ui& ui) { a.ui_properties(ui, note, a.vault->doc(note)->text, 700, false); },
            gui::Rect{{0, 0}, {700, 800}});
    };
    for (int warm_up = 0; warm_up < 3; ++warm_up) frame();
    std::string text = std::string(*a.vault->text(note));
    for (auto _ : state) {
        if (typing) {
            state.PauseTiming();
            text += "a";
            a.vault->set_text(note, text);
            state.ResumeTiming();
        }
        frame();
    }
    state.SetLabel(
        fmt::format("{} notes, {} keys", vault.note_count, a.contagem_de_propriedades().size()));
}
BENCHMARK(PropertiesPanelFrame)
    ->ArgName("keystroke")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
