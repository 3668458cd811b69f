// The screenshot mode: the capture root and the PNG, the "--view" scenario names, and the
// scenarios themselves, each a state of the window set up before the first frame.
//
// Index
//   [SECTION] Capture      the private root, the PNG, the frame that asks for the picture
//   [SECTION] Names        the scenario groups and the options of a note scenario
//   [SECTION] Scenarios    the state each one sets up
#include "app_screenshot.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "app.h"
#include "app_favourites_panel.h"
#include "app_folder_colour_panel.h"
#include "app_note_body.h"
#include "app_search_panel.h"
#include "app_tree_panel.h"
#include "docstore.h"
#include "gui/core/context.h"
#include "gui/core/image_codec.h"

namespace app {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// [SECTION] Capture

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

// ---------------------------------------------------------------------------------------------
// [SECTION] Names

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
    "escritas",
    "escritas-light",
    "escritas-leitura",
    "escritas-leitura-light",
    "escritas-fonte",
    "escritas-fonte-light",
    "escritas-busca",
    "amostra",
    "amostra-light",
    "amostra-leitura",
    "amostra-leitura-light",
    "amostra-fonte",
    "amostra-fonte-light",
    "amostra-zoom",
    "amostra-leitura-zoom",
    "amostra-fonte-zoom",
    "seletor-pasta",
    "seletor-pasta-light",
    "seletor-arquivo",
    "seletor-arquivo-light",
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

// ---------------------------------------------------------------------------------------------
// [SECTION] Scenarios

namespace {

// Windows paths on a fictitious share; the launchers that show them classify with the Windows
// rules, so that the states they mean appear on any platform.
constexpr std::string_view PASTA_NA_REDE = R"(\\arquivos\Projetos\Cofre Compartilhado)";
constexpr std::string_view PASTA_RECUSADA = R"(C:\Notas\CON\cofre)";
constexpr std::string_view PASTA_ARRASTADA = R"(\\arquivos\Projetos\Cliente)";

// A scenario's look is never saved: the change goes into the settings as they are, as last
// saved and as the file holds them, so that no save finds anything to write.
void aplicar_cenario_claro(App& app) {
    app.config.settings.dark = false;
    app.settings_salvas.dark = false;
    app.prefs.base.settings.dark = false;
}

// The scenarios that write side files do so only into the sample vault under the capture root,
// never into a vault given with "--vault".
bool cofre_de_exemplo_aberto(const App& app) {
    return app.vault && app.captura.raiz &&
           app.vault->root() == *app.captura.raiz / "cofre-de-exemplo";
}

// The emoji insert dialog over the note, when it can be edited.
void cenario_emoji(App& app) {
    if (auto alvo = app.alvo_editavel())
        app.abrir_dialogo(editor_menu::Dialogo::Emoji, std::move(*alvo), 0, 0);
}

// 24 tabs of two notes, read in every position but each third, for the narrowest tab strip.
void tabs_estreitas(App& app, bool fixada) {
    constexpr std::size_t ABAS = 24;
    app.tabs.clear();
    for (std::size_t i = 0; i < ABAS; ++i) {
        app.tabs.push_back(Tab{.view = FileView{i % 2 == 0 ? "Inicio.md" : "Projetos/Plano.md"},
                               .id = ++app.last_tab_id,
                               .reading = i % 3 != 0});
    }
    app.active = 0;
    app.tabs.edit(0).pinned = fixada;
}

void cenario_launcher(App& app, std::string_view base) {
    if (base == "drop") {
        app.arrasto.fixo = true;
        app.arrasto.arrastando = true;
        app.arrasto.caminho = std::string(PASTA_ARRASTADA);
        return;
    }
    app.vault.reset();
    app.splash.done = true;
    constexpr bool WINDOWS = true;
    if (base == "launcher-rede") {
        app.mostrar_launcher(std::string(PASTA_NA_REDE), WINDOWS);
        return;
    }
    if (base == "launcher-recusado") {
        app.mostrar_launcher(std::string(PASTA_RECUSADA), WINDOWS);
        return;
    }
    if (!app.captura.raiz) return;
    const fs::path raiz = *app.captura.raiz / "launcher";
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
    app.mostrar_launcher(pasta, !WINDOWS);
}

// The terminal below the note or in the right panel, its shell asked for as when the user
// opens the panel.
void cenario_terminal(App& app, bool embaixo) {
    app.open("Projetos/Plano.md", false);
    app.terminal.visivel = true;
    app.terminal.iniciar_pendente = true;
    if (embaixo) {
        app.terminal.posicao = ui_terminal::PosicaoTerminal::Embaixo;
        return;
    }
    app.terminal.posicao = ui_terminal::PosicaoTerminal::Direita;
    if (app.right_view != RightPanel::TerminalDock)
        app.terminal.painel_salvo = {app.right_open, app.right_view};
    app.right_open = true;
    app.right_view = RightPanel::TerminalDock;
}

// The note of the editor's menus, in editing mode, with the menu held open at its place, the
// row highlighted and the submenu open as each scenario has them, or the emoji insert dialog.
void cenario_menu(App& app, std::string_view base) {
    app.open("Projetos/Plano.md", false);
    if (app.active >= app.tabs.size()) return;
    app.tabs.edit(app.active).reading = false;
    app.tabs.edit(app.active).source = false;
    using editor_menu::MenuAberto;
    using editor_menu::Submenu;
    const auto com_submenu = [](gui::Vec2 em, std::size_t linha, Submenu submenu) {
        MenuAberto menu = MenuAberto::em(em);
        menu.destaque = linha;
        menu.submenu = editor_menu::SubmenuAberto{submenu, linha};
        return menu;
    };
    if (base == "menu") app.session->note->editor.menu = MenuAberto::em({300, 150});
    if (base == "menu-formatar")
        app.session->note->editor.menu = com_submenu({300, 150}, 3, Submenu::Formatar);
    if (base == "menu-inserir")
        app.session->note->editor.menu = com_submenu({300, 60}, 5, Submenu::Inserir);
    if (base == "menu-borda")
        app.session->note->editor.menu = com_submenu({612, 384}, 5, Submenu::Inserir);
    if (base == "menu-emoji") cenario_emoji(app);
}

void cenario_nota(App& app, std::string_view nome) {
    const std::optional<OpcoesNota> o = ler_opcoes_nota(nome);
    if (!o) return;
    app.open(o->caminho, false);
    if (o->sel) app.session->note->editor.pending_selection = *o->sel;
    if (app.active < app.tabs.size()) {
        if (o->leitura) app.tabs.edit(app.active).reading = true;
        if (o->codigo) app.tabs.edit(app.active).source = true;
    }
    // The reference text stands for the note as it was opened, so the capture shows marks
    // without git.
    if (o->margem && app.vault) {
        const auto texto = app.vault->text(o->caminho);
        app.margem.guardar_abertura(o->caminho, ui_note::referencia_de_captura(texto.value_or("")));
    }
    if (o->foco) app.session->note->editor.focus_editor = true;
    if (o->claro) aplicar_cenario_claro(app);
    if (o->sem_barra) app.config.settings.show_toolbar = false;
    if (o->realce) app.config.settings.realce_modelo = *o->realce;
}

void cenario_cores(App& app, std::string_view base) {
    if (!cofre_de_exemplo_aberto(app)) return;
    app.definir_cor_pasta("Projetos", folder_colors::Cor{0x3e, 0x63, 0xdd});
    app.definir_cor_pasta("Notas", folder_colors::Cor{0xe5, 0x48, 0x4d});
    app.definir_cor_pasta("Rascunhos", folder_colors::Cor{0xe5, 0xa5, 0x00});
    app.session->tree->expanded.insert("Projetos");
    app.session->tree->expanded.insert("Notas");
    app.open("Projetos/Plano.md", false);
    if (base == "cor-menu") {
        app.session->colours->cor_menu_aberto = "Projetos";
    } else if (base == "cor-pasta") {
        app.abrir_cor_personalizada("Projetos");
    }
}

void cenario_favoritos(App& app, std::string_view base) {
    if (base == "tabs-renomear") {
        app.tabs.clear();
        app.push_tab(NewTabPage{});
        app.open_from_tree("Inicio.md", Clique::Simples);
        app.open_from_tree("Projetos/Plano.md", Clique::Simples);
        if (app.active < app.tabs.size())
            app.renomear_aba("Projetos/Plano.md", app.tabs[app.active].id);
        return;
    }
    if (!cofre_de_exemplo_aberto(app)) return;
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
    for (const Op& op : ops) (void)app.gravar_favoritos(op, false);
    // A favourite whose file does not exist, shown but never written.
    app.favoritos.mostrados.soltos.emplace_back("Arquivo sumido.md");
    ++app.favoritos.versao;
    app.left_open = true;
    app.left_view = LeftPanel::Favourites;
    app.open("Projetos/Plano.md", false);
    if (base == "favoritos-editar")
        app.session->favourites->edicao_grupo =
            EdicaoGrupo{.text = "Trabalho", .atual = "Trabalho"};
    if (base == "favoritos-menu")
        app.session->favourites->favorito_menu_aberto = "Projetos/Plano.md";
}

// 119 bytes: a byte-order mark and CRLF line ends, for the status bar to show both.
constexpr std::string_view TEXTO_AVULSO =
    "\xEF\xBB\xBF# Reunião\r\n\r\n- [ ] revisar a pauta\r\n- [x] confirmar a data\r\n\r\n"
    "Texto com **negrito**, *itálico* e [[Outra nota]].\r\n";

void cenario_avulso(App& app) {
    if (!app.captura.raiz) return;
    const fs::path pasta = *app.captura.raiz / "avulso";
    const fs::path arquivo = pasta / "Reunião.md";
    if (!platform::create_dirs(pasta) || !docstore::atomic_write(arquivo, TEXTO_AVULSO)) return;
    if (auto erro = app.abrir_avulso(arquivo))
        app.avulso = ui_avulso::Falhou{arquivo, std::move(*erro)};
}

// A note in many scripts, its name too, written into the sample vault for its scenarios only.
constexpr std::string_view NOTA_ESCRITAS = "Escritas 日本語 한국어 नमस्ते مرحبا.md";
constexpr std::string_view TEXTO_ESCRITAS =
    "# Saudações — こんにちは 안녕 नमस्ते مرحبا שלום\n\n"
    "Japonês: 日本語のテキストです。\n"
    "Chinês: 你好，世界！\n"
    "Coreano: 안녕하세요, 세계.\n"
    "Hindi: नमस्ते दुनिया, क्षत्रिय और हिन्दी.\n"
    "Árabe: مرحبا بالعالم\n"
    "Hebraico: שלום עולם\n"
    "Tailandês: สวัสดีชาวโลก\n"
    "Grego: Καλημέρα κόσμε\n"
    "Cirílico: Привет, мир\n"
    "Acentos combinados: cafe\u0301, nai\u0308ve, ma\u0303o\n"
    "Emoji: 🎉 👍🏽 ❤️\n"
    "Kerning: AVATAR Type WAVE.\n\n"
    "O nome **مرحبا** fica no meio de uma frase em português, e `código: AV fi` também.\n\n"
    "مرحبا بالعالم، هذه فقرة تبدأ بالعربية وفيها Vellumark أيضا.\n\n"
    "- שלום עולם, פסקה שמתחילה בעברית.\n";

void cenario_escritas(App& app, std::string_view nome) {
    if (!cofre_de_exemplo_aberto(app)) return;
    (void)app.vault->create_file(NOTA_ESCRITAS, TEXTO_ESCRITAS);
    app.open(std::string(NOTA_ESCRITAS), false);
    if (app.active < app.tabs.size()) {
        app.tabs.edit(app.active).reading = nome.starts_with("escritas-leitura");
        app.tabs.edit(app.active).source = nome.starts_with("escritas-fonte");
    }
    if (nome == "escritas-busca") app.set_modal(modais::Switcher{PickerState{"Escritas"}});
}

// A note of every block the look has to place side by side: inline code in text, a heading and
// a table cell, emoji in text and in a heading, nested lists, tasks, a list followed by a
// paragraph and tasks followed by a callout. Its scenarios show it in the three modes, and at
// one and a half times the interface's size.
constexpr std::string_view NOTA_AMOSTRA = "Amostra.md";
constexpr std::string_view TEXTO_AMOSTRA =
    "# Amostra 🎨 com `código`\n\n"
    "Texto com `código inline`, **negrito** e emoji🎉no meio 👍🏽 da frase.\n\n"
    "| Comando | Atalho |\n"
    "| --- | --- |\n"
    "| `abrir` | Ctrl+O |\n"
    "| Salvar ✅ | `Ctrl+S` |\n\n"
    "- Item da lista\n"
    "    - subitem✅ com `código`\n"
    "        - terceiro nível\n"
    "- outro item\n"
    "1. primeiro\n"
    "2. segundo\n\n"
    "Parágrafo depois da lista.\n\n"
    "- [ ] tarefa aberta\n"
    "- [x] tarefa feita ✅\n\n"
    "> [!note] Nota\n"
    "> Um callout com `código` e 🎉.\n\n"
    "Fim.\n";

void cenario_amostra(App& app, std::string_view nome) {
    if (!cofre_de_exemplo_aberto(app)) return;
    (void)app.vault->create_file(NOTA_AMOSTRA, TEXTO_AMOSTRA);
    app.open(std::string(NOTA_AMOSTRA), false);
    if (app.active < app.tabs.size()) {
        app.tabs.edit(app.active).reading = nome.starts_with("amostra-leitura");
        app.tabs.edit(app.active).source = nome.starts_with("amostra-fonte");
    }
    if (nome.ends_with("-zoom")) app.config.settings.zoom = 1.5f;
}

// The window's own chooser over the sample vault: asking for a folder to open as the vault,
// listed at the vault's root with one folder clicked; or for an image, in a folder holding two
// images and a note, one image clicked.
void marcar_no_seletor(seletor_proprio::Seletor& seletor, std::string_view nome) {
    const std::vector<seletor_proprio::Item> itens = seletor.itens();
    const auto item = std::ranges::find(itens, nome, &seletor_proprio::Item::nome);
    if (item != itens.end()) seletor.marcar(*item);
}

void cenario_seletor(App& app, bool pasta) {
    if (!app.vault) return;
    seletor_proprio::Seletor& seletor = *app.seletor_da_janela;
    const fs::path raiz = app.vault->root();
    if (pasta) {
        (void)seletor.start({.title = "Abrir pasta como cofre", .folder = true});
        seletor.ir_para(raiz);
        marcar_no_seletor(seletor, "Projetos");
        return;
    }
    const std::vector<std::uint8_t> png =
        gui::encode_png(gui::Image::filled(1, 1, 90, 140, 200, 255));
    const std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
    for (const char* nome : {"Anexos/diagrama do plano.png", "Anexos/quadro branco.jpg"}) {
        if (!docstore::atomic_write(raiz / nome, bytes)) return;
    }
    (void)seletor.start(
        {.title = "Escolha uma imagem do cofre",
         .filter = platform::FileFilter{"Imagens", {"png", "jpg", "jpeg", "gif", "webp", "bmp"}}});
    seletor.ir_para(raiz / "Anexos");
    marcar_no_seletor(seletor, "diagrama do plano.png");
}

void cenario_nomeado(App& app, std::string_view nome) {
    if (nome.starts_with("seletor-")) {
        cenario_seletor(app, nome.starts_with("seletor-pasta"));
        return;
    }
    if (nome == "palette") {
        app.set_modal(modais::CommandPicker{});
    } else if (nome == "starter" || nome == "starter-light") {
        app.vault.reset();
    } else if (nome == "home") {
        app.open("Inicio.md", false);
    } else if (nome == "base") {
        app.open("Anexos/Notas.base", false);
    } else if (nome == "canvas") {
        app.open("Anexos/Mapa.canvas", false);
    } else if (nome == "reading") {
        app.open("Notas/Guia rápido.md", false);
        if (app.active < app.tabs.size()) app.tabs.edit(app.active).reading = true;
    } else if (nome == "graph") {
        app.open_view(Graph{}, false);
    } else if (nome == "tags" || nome == "outline") {
        app.right_open = true;
        app.right_view = nome == "tags" ? RightPanel::Tags : RightPanel::Outline;
    } else if (nome == "search") {
        app.left_open = true;
        app.left_view = LeftPanel::Search;
        app.session->search->search_query = "etapa";
    } else if (nome == "newtab") {
        app.tabs.clear();
        app.push_tab(NewTabPage{});
        app.right_open = true;
    } else if (nome == "tabs" || nome == "tabs-light") {
        app.tabs.clear();
        app.push_tab(NewTabPage{});
        app.open_from_tree("Inicio.md", Clique::Duplo);
        app.open_from_tree("Projetos/Plano.md", Clique::Simples);
        app.open("Anexos/Mapa.canvas", true);
        app.active = 0;
    } else if (nome.starts_with("tabs-estreitas")) {
        tabs_estreitas(app, nome == "tabs-estreitas-fixada");
    } else if (nome.starts_with("escritas")) {
        cenario_escritas(app, nome);
    } else if (nome.starts_with("amostra")) {
        cenario_amostra(app, nome);
    }
    // "splash" is built by the constructor.
}

}  // namespace

void App::show_view_arg(std::string_view nome) {
    if (nome == "light") {
        aplicar_cenario_claro(*this);
        return;
    }
    const auto cenario = ler_cenario(nome, captura.png.has_value(), vault.has_value());
    if (!cenario) return;
    if (const auto pagina = pagina_do_cenario(*cenario)) {
        set_modal(modais::SettingsWindow{*pagina});
        rolar_ate_a_secao =
            *pagina == ui_modals::PAGINA_APARENCIA || *pagina == ui_modals::PAGINA_ARQUIVOS;
        if (cenario->claro) aplicar_cenario_claro(*this);
        return;
    }
    const std::string_view base = cenario->base;
    switch (cenario->grupo) {
        case Grupo::Launcher:
            cenario_launcher(*this, base);
            break;
        case Grupo::Menu:
            cenario_menu(*this, base);
            break;
        case Grupo::Nota:
            cenario_nota(*this, base);
            break;
        case Grupo::Cores:
            cenario_cores(*this, base);
            break;
        case Grupo::Favoritos:
            cenario_favoritos(*this, base);
            break;
        case Grupo::Janelas:
            cenario_avulso(*this);
            break;
        case Grupo::Terminal:
            cenario_terminal(*this, base == "terminal-baixo");
            break;
        case Grupo::Nomeado:
            cenario_nomeado(*this, base);
            break;
    }
    if (cenario->claro) aplicar_cenario_claro(*this);
}

}  // namespace app
