// The program's dialogs over their backdrop in a real window under X (Xvfb in CI), on the sample
// vault, dark and light: "dialogo-<name>-{escuro,claro}.png" kept under VELLUMARK_KEEP_CAPTURE.
// Checked at a few pixels: nothing drawn beyond the frame, the destructive button red with white
// text.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <fmt/format.h>

#include "app.h"
#include "app_capture.h"

namespace {

using ui_testing::channel_distance;
using ui_testing::count_pixels;
namespace acoes = app::acoes;
namespace modais = app::modais;

constexpr gui::Vec2 WINDOW{1024, 800};

// One dialog to photograph: `name` goes into the picture's file name, `destructive` says whether a
// red button must be found or must be absent, and `open` puts the app in the state the dialog
// needs and sets the modal.
struct Case {
    const char* name;
    bool destructive;
    std::function<void(app::App&, const std::filesystem::path&)> open;
};

// The modals are made inside functions because they need an app that is already open, and each
// picture gets a fresh one. A new entry is drawn in both palettes with no other change.
const Case CASES[] = {
    {"excluir", true,
     [](app::App& a, const std::filesystem::path&) {
         a.config.settings.delete_mode = "vault";
         a.set_modal(modais::ConfirmDelete{"Projetos/Plano.md"});
     }},
    {"excluir-grupo", true,
     [](app::App& a, const std::filesystem::path&) {
         // The group's name has to match the one given to DeleteGroup below.
         a.favoritos.mostrados.grupos = {{"Trabalho", {"Inicio.md", "Projetos/Plano.md"}}};
         a.set_modal(modais::DeleteGroup{"Trabalho"});
     }},
    {"cofres", false,
     [](app::App& a, const std::filesystem::path& root) {
         // Mixes the open vault's own root with another path, one holding a control character and
         // an empty one. The escape \x01 ends at the "n" only because that is not a hexadecimal
         // digit; a letter from a to f there would become part of it.
         a.config.vaults = {"/home/ana/Notas antigas", root.string(), "/tmp/cofre\x01novo", ""};
         a.set_modal(modais::Vaults{});
     }},
    {"ajuda", false,
     [](app::App& a, const std::filesystem::path&) { a.set_modal(modais::Help{}); }},
    {"enviar", false,
     [](app::App& a, const std::filesystem::path&) {
         a.terminal.comando = ui_terminal::ComandoPendente{
             "Get-ChildItem -Recurse -Filter *.md | Measure-Object\n"
             "Write-Host \"Notas contadas; o resultado aparece logo abaixo desta linha, que é "
             "longa de propósito para quebrar dentro da caixa\"\n"
             "Get-Date",
             "powershell", "Um caractere de controle foi removido do bloco."};
         a.set_modal(modais::SendToTerminal{});
     }},
    {"terminal", true,
     [](app::App& a, const std::filesystem::path&) {
         // The modal owns the action it holds back, here closing the window. The dialog is only
         // drawn, with no button pressed.
         a.set_modal(modais::TerminalRunning{
             std::make_unique<app::Action>(acoes::Command{app::Cmd::CloseWindow})});
     }},
    {"sem-salvar", true,
     [](app::App& a, const std::filesystem::path&) {
         a.prefs_mudaram = true;
         a.set_modal(modais::SaveFailed{
             "Não foi possível gravar Projetos/Plano.md: Permissão negada. As mudanças de "
             "favoritos não foram gravadas. Elas serão descartadas se você escolher Fechar sem "
             "salvar."});
     }},
};

// What a colour looks like under the backdrop.
gui::Color dimmed(gui::Color c) {
    // Scales each channel by what the backdrop's alpha lets through, as for a black backdrop;
    // adding 127 rounds to the nearest value. With an alpha of 100, a channel of 200 becomes (200
    // * 155 + 127) / 255 = 122.
    const auto scale = [](std::uint8_t v) {
        return static_cast<std::uint8_t>((v * (255 - ui_modals::COR_FUNDO.a) + 127) / 255);
    };
    return gui::Color::rgb(scale(c.r), scale(c.g), scale(c.b));
}

struct Shot {
    std::optional<gui::Image> picture;
    gui::Rect frame;
    theme::Palette palette;
};

// Opens a new window and vault for every picture, so no dialog's state reaches the next. The
// result holds its own picture and palette and outlives the window; if the window does not open,
// the picture is empty and the caller's ASSERT stops the test.
Shot shoot(const Case& c, bool dark) {
    ui_testing::AppWindow w;
    w.write_sample();
    if (!w.open(WINDOW, dark, true)) return {};
    app::App& a = *w.app;
    c.open(a, a.vault->root());
    Shot shot;
    shot.picture = ui_testing::capture(*w.window, [&](gui::Context& ctx) {
        a.aplicar_aparencia(ctx);
        // A flat background in place of the program's panels, so that one known colour lies under
        // the whole backdrop.
        ctx.layer_painter(gui::Order::Background).rect_filled(ctx.screen(), {}, a.palette.bg);
        a.ui_modals(ctx);
    });
    EXPECT_TRUE(a.modal) << c.name << ": still open";
    // Read after the capture, since drawing is what gives the dialog its area. Without one the
    // frame is an empty rectangle, which the width check in the test turns down.
    shot.frame = w.window->context().area_rect(ui_modals::ID_DIALOGO).value_or(gui::Rect{});
    shot.palette = a.palette;
    return shot;
}

TEST(DialogCapture, EachDialogInBothPalettes) {
    for (const Case& c : CASES) {
        for (bool dark : {true, false}) {
            const std::string name =
                fmt::format("dialogo-{}-{}.png", c.name, dark ? "escuro" : "claro");
            SCOPED_TRACE(name);
            const Shot shot = shoot(c, dark);
            ASSERT_TRUE(shot.picture);
            ui_testing::keep(*shot.picture, name.c_str());
            const gui::Image& image = *shot.picture;
            const gui::Rect f = shot.frame;
            ASSERT_GT(f.width(), 300);
            // Centred, 40 points above the middle.
            EXPECT_NEAR(f.center().x, WINDOW.x / 2, 1);
            EXPECT_NEAR(f.center().y, WINDOW.y / 2 - 40, 1);
            // Only the backdrop beyond the frame and its shadow: no text escaped it.
            const gui::Color under = dimmed(shot.palette.bg);
            const auto not_backdrop = [&](const std::uint8_t* px) {
                return channel_distance(px, under) > 24;
            };
            // Four bands around the frame, 24 points clear of it to leave out the shadow. They
            // overlap at the corners, which does no harm when each must count zero. Points serve
            // directly as pixel positions, which takes a picture of one pixel per point.
            const gui::Rect outside[] = {
                {{0, 0}, {WINDOW.x, f.min.y - 24}},
                {{0, f.max.y + 24}, WINDOW},
                {{0, 0}, {f.min.x - 24, WINDOW.y}},
                {{f.max.x + 24, 0}, WINDOW},
            };
            for (const gui::Rect& r : outside) EXPECT_EQ(count_pixels(image, r, not_backdrop), 0);
            // The destructive button: its red fill's extent, and white text inside it.
            gui::Rect button{{1e9f, 1e9f}, {-1e9f, -1e9f}};
            int red = 0;
            for (int y = int(f.min.y); y < int(f.max.y); ++y) {
                for (int x = int(f.min.x); x < int(f.max.x); ++x) {
                    if (channel_distance(image.pixel(x, y), ui_modals::COR_DESTRUTIVA) > 3)
                        continue;
                    ++red;
                    // The box starts inside out, so the first red pixel sets all its sides. The
                    // far sides take x + 1 and y + 1 because they lie just past the pixel: a lone
                    // one at (500, 420) gives (500, 420) to (501, 421).
                    button.min = {std::min(button.min.x, float(x)),
                                  std::min(button.min.y, float(y))};
                    button.max = {std::max(button.max.x, float(x + 1)),
                                  std::max(button.max.y, float(y + 1))};
                }
            }
            // With no red found the box is still inside out, so the checks on it are skipped.
            if (!c.destructive) {
                EXPECT_EQ(red, 0);
                continue;
            }
            EXPECT_GT(red, 400) << "the destructive button's fill";
            // The tolerance of 40 also counts the softened edges of the letters.
            EXPECT_GT(count_pixels(image, button,
                                   [](const std::uint8_t* px) {
                                       return channel_distance(px, gui::Color::white()) <= 40;
                                   }),
                      20)
                << "its white text";
            // The box spans all the red in the frame, so a red pixel higher up in the dialog would
            // fail this too.
            EXPECT_GT(button.min.y, f.max.y - 70) << "in the row at the bottom";
        }
    }
}

}  // namespace
