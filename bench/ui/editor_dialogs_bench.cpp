// The emoji insert dialog, the heaviest of the five (up to 208 buttons with images), one frame
// at a time on a fake shell: a frame in which nothing changed, and a keystroke's frame, which
// searches the table and checks what the fonts can draw again.
#include <benchmark/benchmark.h>

#include <string>

#include "editor_dialogs.h"
#include "emoji.h"
#include "gui/core/context.h"
#include "gui/core/fake_shell.h"
#include "gui/core/runner.h"
#include "ui_modals.h"

namespace {

struct EmojiDialog {
    EmojiDialog() {
        theme::install_fonts(context);
        theme::apply_style(context, palette);
        for (int i = 0; i < 3; ++i) frame();
    }
    void frame() {
        runner.frame([this](gui::Context& ctx) {
            ui_modals::backdrop(ctx);
            editor_dialogs::desenha(ctx, palette, dialogo, nullptr, nullptr);
        });
    }

    theme::Palette palette = theme::palette(true, 210);
    editor_dialogs::Dialogo dialogo =
        editor_dialogs::Dialogo::novo(editor_dialogs::Tipo::Emoji, {}, 0, 0, "");
    gui::RecordingTextures textures;
    gui::FakeShell shell{{1024, 800}};
    gui::Context context{textures};
    gui::Runner runner{shell, context};
};

void IdleFrame(benchmark::State& state) {
    EmojiDialog d;
    for (auto _ : state) d.frame();
    state.counters["emoji"] = static_cast<double>(d.dialogo.listados.size());
}
BENCHMARK(IdleFrame)->Unit(benchmark::kMicrosecond);

void KeystrokeFrame(benchmark::State& state) {
    EmojiDialog d;
    bool longer = false;
    for (auto _ : state) {
        d.dialogo.busca = longer ? "ca" : "c";
        longer = !longer;
        d.frame();
    }
}
BENCHMARK(KeystrokeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
