// Index
//   [SECTION] The entry's choices the window's kind and size, the further windows
//   [SECTION] Building App        the preferences, the look, the first tab, the start-up vault
//   [SECTION] Start and exit      the first requested window, the exit callback
//   [SECTION] The frame           the steps in order
//   [SECTION] Screenshot mode     the capture root, the PNG, the scenario names
#include "app.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "docstore.h"
#include "gui/core/context.h"
#include "gui/core/image_codec.h"
#include "gui/core/layout.h"
#include "launcher.h"
#include "titulos.h"
#include "ui_launcher.h"

namespace app {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// [SECTION] Building App

namespace {

// The preferences of this window: the defaults without reading anything in screenshot mode.
config::PrefsAbertas abrir_preferencias(const fs::path& pasta, bool modo_captura) {
    if (modo_captura) return {config::Prefs::em(pasta), config::AppConfig{}, std::nullopt};
    return config::Prefs::abrir(pasta);
}

splash::Splash splash_inicial(const Partida& partida) {
    const bool cenario_splash = partida.view == "splash";
    return {.fixed = cenario_splash, .done = partida.screenshot && !cenario_splash};
}

// The scenarios' fixtures and the sample vault go into the capture root, so it is made
// whatever vault the window opens.
void preparar_captura(App& app) {
    // A capture shows the state a scenario builds; git's answers would differ from machine to
    // machine.
    app.margem.desligado = true;
    const fs::path raiz = raiz_da_captura();
    if (preparar_raiz(raiz)) app.captura.raiz = raiz;
}

void tratar_fechamento(App& app, gui::Context& ctx) {
    if (!ctx.close_requested()) return;
    if (app.avulso) {
        // Decided here alone: unsaved changes hold the window and ask in its close dialog.
        const bool aberto = std::holds_alternative<ui_avulso::Aberto>(*app.avulso);
        if (aberto && app.fechar_autorizado) return;
        if (app.vault && app.vault->has_pending()) {
            ctx.cancel_close();
            if (aberto) app.dialogo_fechar = true;
        }
        return;
    }
    // The launcher, once it is shown (with its part), closes without asking about a terminal.
    // A running terminal typed into holds the close until the user confirms ending it.
    if (app.terminal_em_uso()) {
        ctx.cancel_close();
        app.set_modal(
            modais::TerminalRunning{std::make_unique<Action>(acoes::Command{Cmd::CloseWindow})});
        return;
    }
    if (auto problemas = app.try_close()) {
        ctx.cancel_close();
        app.set_modal(modais::SaveFailed{std::move(*problemas)});
    }
}

void abrir_pasta_solta(App& app, const fs::path& pasta) {
    std::erase_if(app.arrasto.soltas,
                  [&](double quando) { return app.clock - quando >= JANELA_DE_SOLTURAS; });
    if (app.arrasto.soltas.size() >= MAX_SOLTURAS) {
        app.toast(
            "Muitas janelas abertas em pouco tempo. Aguarde alguns segundos e solte a pasta de "
            "novo.");
        return;
    }
    if (!app.executavel) {
        app.toast("Não foi possível localizar o executável para abrir a pasta em outra janela.");
        return;
    }
    app.arrasto.soltas.push_back(app.clock);
    const launch::Janela janela = launch::Janela::cofre(pasta);
    for (std::string& aviso :
         launch::abrir_com(*app.executavel, {&janela, 1}, app.iniciar_processo)) {
        app.toast(std::move(aviso));
    }
}

void sobreposicoes(App& app, gui::Context& ctx) {
    app.ui_confirma_integracao(ctx);
    app.ui_modals(ctx);
    app.ui_cor_pasta(ctx);
    app.ui_previa_favorito(ctx);
    app.ui_toasts(ctx);
    app.window_resize(ctx);
    if (app.arrasto.arrastando)
        ui_launcher::desenhar_arrasto(ctx, app.palette, app.arrasto.caminho);
}

}  // namespace

App::App(gui::Context& ctx, const Partida& partida) : modo_captura(partida.screenshot.has_value()) {
    const fs::path pasta = config::config_dir();
    theme::install_fonts(ctx);
    config::PrefsAbertas abertas = abrir_preferencias(pasta, modo_captura);
    prefs = std::move(abertas.prefs);
    config = std::move(abertas.config);
    palette = theme::palette(config.settings.dark, config.settings.accent_hue);
    splash = splash_inicial(partida);
    brand = brand::Brand::load(ctx);
    settings_salvas = config.settings;
    if (auto proprio = platform::current_executable()) executavel = std::move(*proprio);
    iniciar_processo = &launch::criar_processo;
    if (modo_captura) {
        registro = std::make_unique<integracao::RegistroMemoria>();
    } else {
        registro = std::make_unique<integracao::RegistroIndisponivel>();
    }
    captura.png = partida.screenshot;
    tabs.push_back(Tab{.view = NewTabPage{},
                       .id = last_tab_id,
                       .reading = config.settings.default_reading,
                       .source = config.settings.source_mode});
    if (abertas.aviso) toast(*abertas.aviso);

    if (modo_captura) preparar_captura(*this);
    if (partida.abertura == AberturaDoCofre::AposOPrimeiroQuadro) {
        cofre_adiado = CofreAdiado{.partida = partida};
    } else {
        abrir_cofre_inicial(partida);
    }
    if (partida.view) show_view_arg(*partida.view);
}

void App::toast(std::string texto) {
    toast_por(std::move(texto), DURACAO_TOAST);
}

void App::toast_por(std::string texto, double segundos) {
    frame_context().toast(std::move(texto), segundos);
}

FrameContext App::frame_context() {
    return {.palette = palette,
            .settings = config.settings,
            .vault = vault ? &*vault : nullptr,
            .clock = clock,
            .actions = actions,
            .toasts = toasts};
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Start and exit

void App::aplicar_inicio(const launch::Janela& primeira, const std::vector<std::string>& avisos) {
    for (const std::string& aviso : avisos) toast(aviso);
    using Tipo = launch::Janela::Tipo;
    if (primeira.tipo == Tipo::Padrao) return;
    if (vault) {
        toast(primeira.tipo == Tipo::Cofre
                  ? "O cofre informado em --vault foi aberto; a pasta pedida não foi aberta."
                  : "O cofre informado em --vault foi aberto; o arquivo pedido não foi aberto.");
        return;
    }
    // Neither the launcher nor the stand-alone window shows the splash.
    splash.done = true;
    constexpr bool REGRAS_WINDOWS = false;
    if (primeira.tipo == Tipo::Cofre) {
        mostrar_launcher(primeira.caminho, REGRAS_WINDOWS);
        return;
    }
    // The stand-alone window's change-mark margin never asks git.
    margem = ui_note::Margem::novo(true);
    const auto classificado =
        launch::classificar(primeira.caminho, REGRAS_WINDOWS, launcher::DiscoReal());
    if (!classificado) {
        avulso = ui_avulso::Falhou{primeira.caminho, classificado.error()};
    } else if (classificado->especial) {
        avulso = ui_avulso::NaRede{classificado->caminho};
    } else if (auto erro = abrir_avulso(classificado->caminho)) {
        avulso = ui_avulso::Falhou{classificado->caminho, std::move(*erro)};
    }
}

// The launcher checks the folder at once; its focus goes to "Abrir cofre" when it may open.
void App::mostrar_launcher(const fs::path& pasta, bool regras_windows) {
    lancador =
        launcher::Lancador::com_caminho(pasta.string(), launcher::DiscoReal(), regras_windows);
}

void App::on_exit() {
    // A window closed before its vault opened has nothing of its own to write.
    if (cofre_adiado) return;
    // The stand-alone window never writes preferences or workspace at exit.
    if (avulso) return;
    // The launcher and a vault window without a vault save their preferences here; a failure
    // can no longer be shown.
    if (!vault && !descartar) (void)tentar_preferencias();
    save_state();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The frame

void App::frame(gui::Context& ctx) {
    clock = ctx.time();
    abrir_cofre_adiado(ctx);
    aplicar_aparencia(ctx);
    resolver_cores();
    tratar_fechamento(*this, ctx);
    if (!splash_step(ctx)) return;
    // The stand-alone window takes no drops and has no terminal.
    if (avulso) {
        avulso_quadro(ctx);
    } else {
        tratar_arrasto(ctx);
        if (!lancador) terminal_quadro(ctx);
    }
    // The launcher reads no shortcuts.
    if (avulso || !lancador) shortcuts(ctx);
    // A modal, the editor's menu or a rename took the keyboard from the terminal just above.
    if (!lancador) terminal_teclas(ctx);
    margem_atualizar(ctx);
    // Above all and first to read the keys, which it leaves to nothing under it.
    ui_seletor_da_janela(ctx);
    corpo(ctx);
    sobreposicoes(*this, ctx);
    fechar_menu_sem_nota(ctx);
    run_actions(ctx);
    periodic(ctx);
    screenshot_step(ctx);
}

void App::aplicar_aparencia(gui::Context& ctx) {
    const config::Settings& s = config.settings;
    const Aparencia desejada{s.dark, s.accent_hue, s.zoom};
    if (aparencia == desejada) return;
    const realce::Cores realce = palette.realce;
    const titulos::Cores titulos = palette.titulos;
    palette = theme::palette(s.dark, s.accent_hue);
    // The user's colours resolved before stay until they change.
    if (aparencia) {
        palette.realce = realce;
        palette.titulos = titulos;
    }
    theme::apply_style(ctx, palette);
    ctx.set_zoom(std::clamp(s.zoom, ZOOM_MINIMO, ZOOM_MAXIMO));
    aparencia = desejada;
}

void App::resolver_cores() {
    const config::Settings& s = config.settings;
    const realce::Cores realce = realce::resolve(s.realce_modelo, s.dark, s.realce_ajustes);
    if (realce != palette.realce) palette.realce = realce;
    const titulos::Cores titulos = titulos::resolve(s.dark, s.cores_titulos);
    if (titulos != palette.titulos) palette.titulos = titulos;
}

void App::tratar_arrasto(gui::Context& ctx) {
    std::vector<fs::path> soltos;
    gui::Events& events = ctx.input().events;
    events.for_each([&](gui::EventRef ref, const gui::Event& e) {
        const auto* solto = std::get_if<gui::event::DroppedFile>(&e);
        if (solto == nullptr) return;
        events.consume(ref);
        if (!solto->path.empty()) soltos.emplace_back(solto->path);
    });
    // The windowing layer reports files only once dropped, never while they are held over the
    // window, so only a scenario shows the overlay.
    if (!arrasto.fixo) {
        arrasto.arrastando = false;
        arrasto.caminho.reset();
    }
    if (soltos.empty()) return;
    arrasto.arrastando = false;
    arrasto.caminho.reset();
    if (modo_captura) return;
    constexpr bool REGRAS_WINDOWS = false;
    launcher::Soltura soltura =
        launcher::avaliar_soltura(soltos, launcher::DiscoReal(), REGRAS_WINDOWS);
    std::visit(
        [&](auto& veredito) {
            using V = std::decay_t<decltype(veredito)>;
            if constexpr (std::is_same_v<V, launcher::solturas::Recusa>) {
                toast(std::move(veredito.mensagem));
            } else if constexpr (std::is_same_v<V, launcher::solturas::Abrir>) {
                for (std::string& aviso : veredito.avisos) toast(std::move(aviso));
                abrir_pasta_solta(*this, veredito.pasta);
            }
        },
        soltura);
}

void App::corpo(gui::Context& ctx) {
    const gui::Rect tela = ctx.screen();
    ctx.layer_painter(gui::Order::Background).rect_filled(tela, {}, palette.bg);
    if (avulso) {
        gui::show_area(ctx, gui::Id::make("avulso"), {.position = tela.min, .size = tela.size()},
                       [&](gui::Ui& ui) { ui_avulso(ui); });
        return;
    }
    if (vault) {
        gui::show_area(ctx, gui::Id::make("workspace"), {.position = tela.min, .size = tela.size()},
                       [&](gui::Ui& ui) { ui_workspace(ui); });
        return;
    }
    gui::show_area(ctx, gui::Id::make("corpo-sem-cofre"),
                   {.position = tela.min, .size = tela.size()}, [&](gui::Ui& ui) {
                       if (lancador) {
                           ui_launcher(ui);
                       } else {
                           ui_starter(ui);
                       }
                   });
}

}  // namespace app
