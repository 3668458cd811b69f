// Index
//   [SECTION] The entry's choices the window's kind and size, the further windows
//   [SECTION] Building App        the preferences, the look, the first tab, the start-up vault
//   [SECTION] Start and exit      the first requested window, the exit callback
//   [SECTION] The frame           the steps in order
//   [SECTION] Screenshot mode     the capture root, the PNG, the scenario names
#include "app.h"
#include "app_base_view.h"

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
// [SECTION] The entry's choices

namespace {

struct Tamanhos {
    gui::Vec2 inicial;
    gui::Vec2 minimo;
    bool redimensionavel;
};

Tamanhos tamanhos_de(TipoJanela tipo) {
    switch (tipo) {
        case TipoJanela::Launcher:
            return {{520, 320}, {520, 320}, false};
        case TipoJanela::Avulso:
            return {{760, 560}, {400, 300}, true};
        case TipoJanela::Cofre:
            return {{1024, 800}, {640, 400}, true};
    }
    return {{1024, 800}, {640, 400}, true};
}

}  // namespace

TipoJanela escolher_janela(const launch::Janela& primeira, bool com_vault,
                           const std::optional<std::string>& view) {
    using Tipo = launch::Janela::Tipo;
    if (primeira.tipo == Tipo::Cofre) return TipoJanela::Launcher;
    const bool arquivo_sem_vault = primeira.tipo == Tipo::Editor && !com_vault;
    // Byte-wise on the first bytes: whatever follows "launcher" still begins with it.
    if (!view || view->size() < 8)
        return arquivo_sem_vault ? TipoJanela::Avulso : TipoJanela::Cofre;
    const bool launcher = view->starts_with("launcher");
    if (arquivo_sem_vault) return launcher ? TipoJanela::Launcher : TipoJanela::Avulso;
    if (launcher) return TipoJanela::Launcher;
    if (view->starts_with("editor-avulso")) return TipoJanela::Avulso;
    return TipoJanela::Cofre;
}

gui::WindowOptions opcoes_da_janela(TipoJanela tipo, std::optional<launch::Tamanho> tamanho,
                                    bool captura) {
    const Tamanhos t = tamanhos_de(tipo);
    gui::Vec2 inicial = t.inicial;
    if (tamanho && t.redimensionavel) {
        inicial = {std::max(tamanho->largura, t.minimo.x), std::max(tamanho->altura, t.minimo.y)};
    }
    return {.title = "Vellumark",
            .application_id = "vellumark",
            .icon = brand::icon_png(),
            .size = inicial,
            .min_size = t.minimo,
            .resizable = t.redimensionavel,
            .decorated = false,
            .below_others = captura};
}

bool pode_reabrir(const launch::Plano& plano) {
    return plano.janelas.empty() && plano.avisos.empty() && !plano.vault;
}

std::vector<std::string> abrir_janelas_extras(const launch::Plano& plano,
                                              const platform::Result<fs::path>& executavel,
                                              const platform::ProcessStarter& iniciar) {
    std::vector<std::string> avisos = plano.avisos;
    if (plano.janelas.size() <= 1) return avisos;
    const std::size_t extras = plano.janelas.size() - 1;
    if (plano.screenshot) {
        avisos.push_back(fmt::format(
            "A captura (--screenshot) não abre janelas extras: {} caminho(s) ignorado(s).",
            extras));
    } else if (!executavel) {
        avisos.push_back(
            fmt::format("Não foi possível localizar o executável para abrir as outras janelas: {}",
                        executavel.error().message));
    } else {
        const auto outras = std::span(plano.janelas).subspan(1);
        for (std::string& aviso : launch::abrir_com(*executavel, outras, iniciar)) {
            avisos.push_back(std::move(aviso));
        }
    }
    return avisos;
}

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

}  // namespace

std::optional<fs::path> cofre_a_reabrir(const config::AppConfig& config,
                                        const launcher::Disco& disco) {
    if (!config.last_vault) return std::nullopt;
    constexpr bool REGRAS_WINDOWS = false;  // the rules of the platform the program runs on
    const auto classificado = launch::classificar(*config.last_vault, REGRAS_WINDOWS, disco);
    // A network or long-form path is not probed at start-up: an unreachable share would hold
    // the window up.
    if (!classificado || classificado->especial) return std::nullopt;
    const auto info = disco.metadados(classificado->caminho);
    if (!info || !info->e_pasta) return std::nullopt;
    return classificado->caminho;
}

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
    base_view = fazer_dono<BaseView>();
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

    if (modo_captura) preparar_captura();
    abrir_cofre_inicial(partida);
    if (partida.view) show_view_arg(*partida.view);
}

// The scenarios' fixtures and the sample vault go into the capture root, so it is made
// whatever vault the window opens.
void App::preparar_captura() {
    // A capture shows the state a scenario builds; git's answers would differ from machine to
    // machine.
    margem.desligado = true;
    const fs::path raiz = raiz_da_captura();
    if (preparar_raiz(raiz)) captura.raiz = raiz;
}

void App::toast(std::string texto) {
    toast_por(std::move(texto), DURACAO_TOAST);
}

void App::toast_por(std::string texto, double segundos) {
    toasts.push_back({std::move(texto), clock + segundos});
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
    aplicar_aparencia(ctx);
    resolver_cores();
    tratar_fechamento(ctx);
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
    corpo(ctx);
    sobreposicoes(ctx);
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

void App::tratar_fechamento(gui::Context& ctx) {
    if (!ctx.close_requested()) return;
    if (avulso) {
        // Decided here alone: unsaved changes hold the window and ask in its close dialog.
        const bool aberto = std::holds_alternative<ui_avulso::Aberto>(*avulso);
        if (aberto && fechar_autorizado) return;
        if (vault && vault->has_pending()) {
            ctx.cancel_close();
            if (aberto) dialogo_fechar = true;
        }
        return;
    }
    // The launcher, once it is shown (with its part), closes without asking about a terminal.
    // A running terminal typed into holds the close until the user confirms ending it.
    if (terminal_em_uso()) {
        ctx.cancel_close();
        set_modal(
            modais::TerminalRunning{std::make_unique<Action>(acoes::Command{Cmd::CloseWindow})});
        return;
    }
    if (auto problemas = try_close()) {
        ctx.cancel_close();
        set_modal(modais::SaveFailed{std::move(*problemas)});
    }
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
                abrir_pasta_solta(veredito.pasta);
            }
        },
        soltura);
}

void App::abrir_pasta_solta(const fs::path& pasta) {
    std::erase_if(arrasto.soltas,
                  [&](double quando) { return clock - quando >= JANELA_DE_SOLTURAS; });
    if (arrasto.soltas.size() >= MAX_SOLTURAS) {
        toast(
            "Muitas janelas abertas em pouco tempo. Aguarde alguns segundos e solte a pasta de "
            "novo.");
        return;
    }
    if (!executavel) {
        toast("Não foi possível localizar o executável para abrir a pasta em outra janela.");
        return;
    }
    arrasto.soltas.push_back(clock);
    const launch::Janela janela = launch::Janela::cofre(pasta);
    for (std::string& aviso : launch::abrir_com(*executavel, {&janela, 1}, iniciar_processo)) {
        toast(std::move(aviso));
    }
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

void App::sobreposicoes(gui::Context& ctx) {
    ui_confirma_integracao(ctx);
    ui_modals(ctx);
    ui_cor_pasta(ctx);
    ui_previa_favorito(ctx);
    ui_toasts(ctx);
    window_resize(ctx);
    if (arrasto.arrastando) ui_launcher::desenhar_arrasto(ctx, palette, arrasto.caminho);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Screenshot mode

fs::path raiz_da_captura() {
    std::error_code erro;
    fs::path temporaria = fs::temp_directory_path(erro);
    if (erro) temporaria = "/tmp";
    return temporaria / ("vellumark-shot-" + std::to_string(::getpid()));
}

bool preparar_raiz(const fs::path& raiz) {
    if (platform::create_private_dir(raiz)) return true;
    const auto existente = platform::lstat(raiz);
    if (!existente || !existente->is_dir() || existente->owner != ::geteuid()) return false;
    // A root left by an earlier process of the same id: this user's own folder, cleared.
    if (!platform::remove_tree(raiz)) return false;
    return platform::create_private_dir(raiz).has_value();
}

platform::Status gravar_png(const fs::path& destino, const gui::Image& imagem) {
    if (destino.has_parent_path()) (void)platform::create_dirs(destino.parent_path());
    gui::Image opaca = imagem;
    for (std::size_t i = 3; i < opaca.rgba.size(); i += 4) opaca.rgba[i] = 255;
    const std::vector<std::uint8_t> png = gui::encode_png(opaca);
    if (png.empty()) return std::unexpected(platform::os_error(ENOMEM));
    return docstore::atomic_write(
        destino, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

void App::screenshot_step(gui::Context& ctx) {
    if (!captura.png) return;
    // A running shell gets until 8 s to draw its prompt.
    const bool espera_terminal = terminal_roda() && clock < ESPERA_DO_TERMINAL;
    ctx.request_repaint();
    ++captura.quadros;
    const auto imagens = ctx.input().events.of_kind<gui::event::Picture>();
    if (!imagens.empty()) {
        if (auto gravado = gravar_png(*captura.png, imagens.front().image); !gravado) {
            std::fprintf(stderr, "falha ao salvar a captura: %s\n",
                         gravado.error().message.c_str());
            std::exit(1);
        }
        if (captura.raiz) (void)platform::remove_tree(*captura.raiz);
        ctx.send(gui::command::Close{});
        return;
    }
    if (captura.quadros >= QUADRO_DA_CAPTURA && !espera_terminal && !captura.pedida) {
        captura.pedida = true;
        ctx.request_capture();
    }
}

namespace {

constexpr std::string_view CLARO = "-light";

// Group 8: names matched whole.
constexpr std::string_view NOMEADOS[] = {
    "home",
    "base",
    "canvas",
    "reading",
    "graph",
    "tags",
    "outline",
    "search",
    "newtab",
    "palette",
    "settings",
    "settings-codigo",
    "settings-codigo-light",
    "settings-titulos",
    "settings-titulos-light",
    "settings-terminal",
    "settings-terminal-light",
    "about",
    "starter",
    "starter-light",
    "tabs",
    "tabs-light",
    "tabs-estreitas",
    "tabs-estreitas-fixada",
    "splash",
};

bool um_de(std::string_view nome, std::initializer_list<std::string_view> nomes) {
    return std::ranges::find(nomes, nome) != nomes.end();
}

}  // namespace

std::optional<Cenario> ler_cenario(std::string_view nome, bool com_captura, bool com_cofre) {
    const bool sufixo = nome.ends_with(CLARO);
    const std::string_view base = sufixo ? nome.substr(0, nome.size() - CLARO.size()) : nome;
    const auto com = [&](Grupo grupo) { return Cenario{grupo, std::string(base), sufixo}; };
    if (um_de(base, {"drop", "launcher", "launcher-rede", "launcher-erro", "launcher-longo",
                     "launcher-recusado"})) {
        return com(Grupo::Launcher);
    }
    if (base.starts_with("menu") && com_captura) return com(Grupo::Menu);
    if (nome.starts_with("nota") && nome.find(':') != std::string_view::npos && com_captura) {
        return Cenario{Grupo::Nota, std::string(nome), false};
    }
    if (um_de(base, {"cores", "cor-menu", "cor-pasta"}) && com_captura && com_cofre) {
        return com(Grupo::Cores);
    }
    if (um_de(base, {"favoritos", "favoritos-menu", "favoritos-editar", "tabs-renomear"}) &&
        com_captura && com_cofre) {
        return com(Grupo::Favoritos);
    }
    if (base == "settings-integracao" || (base == "editor-avulso" && com_captura)) {
        return com(Grupo::Janelas);
    }
    if (um_de(base, {"terminal-baixo", "terminal-direita"}) && com_captura && com_cofre) {
        return com(Grupo::Terminal);
    }
    if (std::ranges::find(NOMEADOS, nome) != std::end(NOMEADOS)) {
        return Cenario{Grupo::Nomeado, std::string(nome), sufixo};
    }
    return std::nullopt;
}

namespace {

// The settings window's scenarios and the page each opens on; a named one keeps its "-light"
// in its name.
std::optional<std::size_t> pagina_do_cenario(const Cenario& cenario) {
    if (cenario.grupo == Grupo::Janelas && cenario.base == "settings-integracao") {
        return ui_modals::PAGINA_ARQUIVOS;
    }
    if (cenario.grupo != Grupo::Nomeado) return std::nullopt;
    const std::string_view nome = cenario.base;
    const std::string_view base = cenario.claro ? nome.substr(0, nome.size() - CLARO.size()) : nome;
    if (base == "settings") return ui_modals::PAGINA_EDITOR;
    if (base == "about") return ui_modals::PAGINA_SOBRE;
    if (base == "settings-codigo") return ui_modals::PAGINA_CODIGO;
    if (base == "settings-titulos") return ui_modals::PAGINA_APARENCIA;
    if (base == "settings-terminal") return ui_modals::PAGINA_TERMINAL;
    return std::nullopt;
}

// A decimal number, perhaps with a leading "+".
std::optional<std::size_t> numero(std::string_view texto) {
    if (texto.starts_with('+')) texto.remove_prefix(1);
    if (texto.empty() || texto.size() > 18) return std::nullopt;
    std::size_t valor = 0;
    for (char c : texto) {
        if (c < '0' || c > '9') return std::nullopt;
        valor = valor * 10 + std::size_t(c - '0');
    }
    return valor;
}

}  // namespace

std::optional<OpcoesNota> ler_opcoes_nota(std::string_view nome) {
    const std::size_t dois_pontos = nome.find(':');
    if (dois_pontos == std::string_view::npos) return std::nullopt;
    const std::string_view opcoes = nome.substr(0, dois_pontos);
    if (!opcoes.starts_with("nota")) return std::nullopt;
    OpcoesNota o{.caminho = std::string(nome.substr(dois_pontos + 1))};
    const auto tem = [&](std::string_view palavra) {
        return opcoes.find(palavra) != std::string_view::npos;
    };
    o.leitura = tem("leitura");
    o.codigo = tem("codigo");
    o.margem = tem("margem");
    o.foco = tem("foco");
    o.claro = tem("light");
    o.sem_barra = tem("sembarra");
    for (std::string_view resto = opcoes; !resto.empty();) {
        const std::size_t mais = resto.find('+');
        const std::string_view parte = resto.substr(0, mais);
        resto = mais == std::string_view::npos ? std::string_view() : resto.substr(mais + 1);
        if (parte.starts_with("realce=")) o.realce = std::string(parte.substr(7));
        if (!parte.starts_with("sel=")) continue;
        const std::string_view par = parte.substr(4);
        const std::size_t traco = par.find('-');
        if (traco == std::string_view::npos) continue;
        const auto inicio = numero(par.substr(0, traco));
        const auto fim = numero(par.substr(traco + 1));
        if (inicio && fim) o.sel = std::pair{*inicio, *fim};
    }
    return o;
}

void App::show_view_arg(std::string_view nome) {
    if (nome == "light") {
        aplicar_cenario_claro();
        return;
    }
    const auto cenario = ler_cenario(nome, captura.png.has_value(), vault.has_value());
    if (!cenario) return;
    if (const auto pagina = pagina_do_cenario(*cenario)) {
        set_modal(modais::SettingsWindow{*pagina});
        rolar_ate_a_secao =
            *pagina == ui_modals::PAGINA_APARENCIA || *pagina == ui_modals::PAGINA_ARQUIVOS;
        if (cenario->claro) aplicar_cenario_claro();
        return;
    }
    const std::string_view base = cenario->base;
    switch (cenario->grupo) {
        case Grupo::Launcher:
            cenario_launcher(base);
            break;
        case Grupo::Menu:
            cenario_menu(base);
            break;
        case Grupo::Nota:
            cenario_nota(base);
            break;
        case Grupo::Cores:
            cenario_cores(base);
            break;
        case Grupo::Favoritos:
            cenario_favoritos(base);
            break;
        case Grupo::Janelas:
            cenario_avulso();
            break;
        case Grupo::Terminal:
            cenario_terminal(base == "terminal-baixo");
            break;
        case Grupo::Nomeado:
            cenario_nomeado(base);
            break;
    }
    if (cenario->claro) aplicar_cenario_claro();
}

namespace {

// Windows paths on a fictitious share; the launchers that show them classify with the Windows
// rules, so that the states they mean appear on any platform.
constexpr std::string_view PASTA_NA_REDE = R"(\\arquivos\Projetos\Cofre Compartilhado)";
constexpr std::string_view PASTA_RECUSADA = R"(C:\Notas\CON\cofre)";
constexpr std::string_view PASTA_ARRASTADA = R"(\\arquivos\Projetos\Cliente)";

}  // namespace

void App::cenario_launcher(std::string_view base) {
    if (base == "drop") {
        arrasto.fixo = true;
        arrasto.arrastando = true;
        arrasto.caminho = std::string(PASTA_ARRASTADA);
        return;
    }
    vault.reset();
    splash.done = true;
    constexpr bool WINDOWS = true;
    if (base == "launcher-rede") {
        mostrar_launcher(std::string(PASTA_NA_REDE), WINDOWS);
        return;
    }
    if (base == "launcher-recusado") {
        mostrar_launcher(std::string(PASTA_RECUSADA), WINDOWS);
        return;
    }
    if (!captura.raiz) return;
    const fs::path raiz = *captura.raiz / "launcher";
    fs::path pasta = raiz / "Cofre de Notas";
    if (base == "launcher-longo") {
        pasta = raiz /
                "Cofre de notas do projeto com um nome bem longo para conferir a quebra de linhas "
                "dentro da janela" /
                "Subpasta de exemplo" / "Notas";
    } else if (base == "launcher-erro") {
        pasta = raiz / "pasta-inexistente";
    }
    // A folder that could not be made shows the state the launcher finds.
    if (base != "launcher-erro") (void)platform::create_dirs(pasta);
    mostrar_launcher(pasta, !WINDOWS);
}

// The terminal below the note or in the right panel, its shell asked for as when the user
// opens the panel.
void App::cenario_terminal(bool embaixo) {
    open("Projetos/Plano.md", false);
    terminal.visivel = true;
    terminal.iniciar_pendente = true;
    if (embaixo) {
        terminal.posicao = ui_terminal::PosicaoTerminal::Embaixo;
        return;
    }
    terminal.posicao = ui_terminal::PosicaoTerminal::Direita;
    if (right_view != RightPanel::TerminalDock) terminal.painel_salvo = {right_open, right_view};
    right_open = true;
    right_view = RightPanel::TerminalDock;
}

// The note of the editor's menus, in editing mode, with the menu held open at its place, the
// row highlighted and the submenu open as each scenario has them, or the emoji insert dialog.
void App::cenario_menu(std::string_view base) {
    open("Projetos/Plano.md", false);
    if (active >= tabs.size()) return;
    tabs[active].reading = false;
    tabs[active].source = false;
    using editor_menu::MenuAberto;
    using editor_menu::Submenu;
    const auto com_submenu = [](gui::Vec2 em, std::size_t linha, Submenu submenu) {
        MenuAberto menu = MenuAberto::em(em);
        menu.destaque = linha;
        menu.submenu = editor_menu::SubmenuAberto{submenu, linha};
        return menu;
    };
    if (base == "menu") editor.menu = MenuAberto::em({300, 150});
    if (base == "menu-formatar") editor.menu = com_submenu({300, 150}, 3, Submenu::Formatar);
    if (base == "menu-inserir") editor.menu = com_submenu({300, 60}, 5, Submenu::Inserir);
    if (base == "menu-borda") editor.menu = com_submenu({612, 384}, 5, Submenu::Inserir);
    if (base == "menu-emoji") cenario_emoji();
}

// The emoji insert dialog over the note, when it can be edited.
void App::cenario_emoji() {
    if (auto alvo = alvo_editavel())
        abrir_dialogo(editor_menu::Dialogo::Emoji, std::move(*alvo), 0, 0);
}

void App::cenario_nota(std::string_view nome) {
    const std::optional<OpcoesNota> o = ler_opcoes_nota(nome);
    if (!o) return;
    open(o->caminho, false);
    if (o->sel) editor.pending_selection = *o->sel;
    if (active < tabs.size()) {
        if (o->leitura) tabs[active].reading = true;
        if (o->codigo) tabs[active].source = true;
    }
    // The reference text stands for the note as it was opened, so the capture shows marks
    // without git.
    if (o->margem && vault) {
        const auto texto = vault->text(o->caminho);
        margem.guardar_abertura(o->caminho, ui_note::referencia_de_captura(texto.value_or("")));
    }
    if (o->foco) editor.focus_editor = true;
    if (o->claro) aplicar_cenario_claro();
    if (o->sem_barra) config.settings.show_toolbar = false;
    if (o->realce) config.settings.realce_modelo = *o->realce;
}

// The scenarios that write side files do so only into the sample vault under the capture root,
// never into a vault given with "--vault".
bool App::cofre_de_exemplo_aberto() const {
    return vault && captura.raiz && vault->root() == *captura.raiz / "cofre-de-exemplo";
}

void App::cenario_cores(std::string_view base) {
    if (!cofre_de_exemplo_aberto()) return;
    definir_cor_pasta("Projetos", folder_colors::Cor{0x3e, 0x63, 0xdd});
    definir_cor_pasta("Notas", folder_colors::Cor{0xe5, 0x48, 0x4d});
    definir_cor_pasta("Rascunhos", folder_colors::Cor{0xe5, 0xa5, 0x00});
    expanded.insert("Projetos");
    expanded.insert("Notas");
    open("Projetos/Plano.md", false);
    if (base == "cor-menu") {
        cor_menu_aberto = "Projetos";
    } else if (base == "cor-pasta") {
        abrir_cor_personalizada("Projetos");
    }
}

void App::cenario_favoritos(std::string_view base) {
    if (base == "tabs-renomear") {
        tabs.clear();
        push_tab(NewTabPage{});
        open_from_tree("Inicio.md", Clique::Simples);
        open_from_tree("Projetos/Plano.md", Clique::Simples);
        if (active < tabs.size()) renomear_aba("Projetos/Plano.md", tabs[active].id);
        return;
    }
    if (!cofre_de_exemplo_aberto()) return;
    using favoritos::Op;
    const auto no_grupo = [](std::string caminho) {
        return Op{Op::Mover{std::move(caminho), {favoritos::Destino::Grupo{"Trabalho"}}}};
    };
    const Op ops[] = {
        Op{Op::Adicionar{"Inicio.md"}},
        Op{Op::Adicionar{"Notas"}},
        Op{Op::CriarGrupo{"Trabalho"}},
        Op{Op::Adicionar{"Projetos/Plano.md"}},
        Op{Op::Adicionar{"Projetos"}},
        no_grupo("Projetos/Plano.md"),
        no_grupo("Projetos"),
        Op{Op::CriarGrupo{"Estudos"}},
        Op{Op::RecolherGrupo{"Estudos", true}},
    };
    for (const Op& op : ops) (void)gravar_favoritos(op, false);
    // A favourite whose file does not exist, shown but never written.
    favoritos.mostrados.soltos.emplace_back("Arquivo sumido.md");
    ++favoritos.versao;
    left_open = true;
    left_view = 2;
    open("Projetos/Plano.md", false);
    if (base == "favoritos-editar")
        edicao_grupo = EdicaoGrupo{.texto = "Trabalho", .atual = "Trabalho"};
    if (base == "favoritos-menu") favorito_menu_aberto = "Projetos/Plano.md";
}

// 119 bytes: a byte-order mark and CRLF line ends, for the status bar to show both.
constexpr std::string_view TEXTO_AVULSO =
    "\xEF\xBB\xBF# Reunião\r\n\r\n- [ ] revisar a pauta\r\n- [x] confirmar a data\r\n\r\n"
    "Texto com **negrito**, *itálico* e [[Outra nota]].\r\n";

void App::cenario_avulso() {
    if (!captura.raiz) return;
    const fs::path pasta = *captura.raiz / "avulso";
    const fs::path arquivo = pasta / "Reunião.md";
    if (!platform::create_dirs(pasta) || !docstore::atomic_write(arquivo, TEXTO_AVULSO)) return;
    if (auto erro = abrir_avulso(arquivo)) avulso = ui_avulso::Falhou{arquivo, std::move(*erro)};
}

void App::cenario_nomeado(std::string_view nome) {
    if (nome == "palette") {
        set_modal(modais::CommandPicker{});
    } else if (nome == "starter" || nome == "starter-light") {
        vault.reset();
    } else if (nome == "home") {
        open("Inicio.md", false);
    } else if (nome == "base") {
        open("Anexos/Notas.base", false);
    } else if (nome == "canvas") {
        open("Anexos/Mapa.canvas", false);
    } else if (nome == "reading") {
        open("Notas/Guia rápido.md", false);
        if (active < tabs.size()) tabs[active].reading = true;
    } else if (nome == "graph") {
        open_view(Graph{}, false);
    } else if (nome == "tags" || nome == "outline") {
        right_open = true;
        right_view = nome == "tags" ? RightPanel::Tags : RightPanel::Outline;
    } else if (nome == "search") {
        left_open = true;
        left_view = 1;
        search_query = "etapa";
    } else if (nome == "newtab") {
        tabs.clear();
        push_tab(NewTabPage{});
        right_open = true;
    } else if (nome == "tabs" || nome == "tabs-light") {
        tabs.clear();
        push_tab(NewTabPage{});
        open_from_tree("Inicio.md", Clique::Duplo);
        open_from_tree("Projetos/Plano.md", Clique::Simples);
        open("Anexos/Mapa.canvas", true);
        active = 0;
    } else if (nome.starts_with("tabs-estreitas")) {
        tabs_estreitas(nome == "tabs-estreitas-fixada");
    }
    // "splash" is built by the constructor.
}

// 24 tabs of two notes, read in every position but each third, for the narrowest tab strip.
void App::tabs_estreitas(bool fixada) {
    constexpr std::size_t ABAS = 24;
    tabs.clear();
    for (std::size_t i = 0; i < ABAS; ++i) {
        tabs.push_back(Tab{.view = FileView{i % 2 == 0 ? "Inicio.md" : "Projetos/Plano.md"},
                           .id = ++last_tab_id,
                           .reading = i % 3 != 0});
    }
    active = 0;
    tabs[0].pinned = fixada;
}

// A scenario's look is never saved: the change goes into the settings as they are, as last
// saved and as the file holds them, so that no save finds anything to write.
void App::aplicar_cenario_claro() {
    config.settings.dark = false;
    settings_salvas.dark = false;
    prefs.base.settings.dark = false;
}

}  // namespace app
