// The entry: the command line becomes a launch plan, further windows start as processes of
// their own, and this process opens the first requested window and runs it to its end.
#include <cstdio>
#include <string>
#include <vector>

#include "app.h"
#include "gui/backend/native_window.h"
#include "launch.h"

int main(int argc, char** argv) {
    const std::vector<std::string> argumentos(argv + 1, argv + argc);
    const launch::Plano plano = launch::interpretar(argumentos);
    const launch::Janela primeira = plano.principal();
    const app::TipoJanela tipo =
        app::escolher_janela(primeira, plano.vault.has_value(), plano.view);
    const app::Partida partida{.vault = plano.vault,
                               .screenshot = plano.screenshot,
                               .view = plano.view,
                               .reabrir_ultimo = app::pode_reabrir(plano),
                               .abertura = app::abertura_do_cofre(primeira, tipo, plano)};
    const std::vector<std::string> avisos =
        app::abrir_janelas_extras(plano, platform::current_executable(), &launch::criar_processo);

    auto window = gui::NativeWindow::open(
        app::opcoes_da_janela(tipo, plano.size, plano.screenshot.has_value()));
    if (!window) {
        std::fprintf(stderr, "%s\n", window.error().c_str());
        return 1;
    }
    {
        // Dropped before the window, whose textures and context it uses.
        app::App app((*window)->context(), partida);
        app.aplicar_inicio(primeira, avisos);
        (*window)->run([&app](gui::Context& ctx) { app.frame(ctx); },
                       [&app](gui::Context& ctx) { app.duties(ctx); });
        app.on_exit();
    }
    return 0;
}
