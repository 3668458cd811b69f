// The file tree's context menus and the folder colours: a row's menu with every file operation,
// the folder menu of the empty area, the colour menu in its submenu, and the custom colour
// dialog. Every line queues an action for the end of the frame and closes the menu; nothing
// here runs unless a menu or the dialog is open.
//
//   [SECTION] Tables        the menus' lines, the folder's search, the dialog's first line
//   [SECTION] The menus     row menu, folder menu, colour menu
//   [SECTION] The dialog    "Cor personalizada", and the colour menu a scenario holds open
#include <algorithm>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app_explorer.h"
#include "app_folder_colour_panel.h"
#include "app_tree_panel.h"
#include "gui/core/context.h"
#include "gui/core/layout.h"
#include "gui/core/layout_frame.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/widgets.h"
#include "ui_modals.h"
#include "ui_panels.h"
#include "vault_paths.h"

// ---------------------------------------------------------------------------------------------
// [SECTION] Tables

namespace ui_panels {

// Turns lists of entries into menu lines and turns clicks into actions pushed on the frame's list.
// A row menu asks for the entries that suit its path, draws them one by one, and a click builds
// the matching action from an owned copy of the path before the popup closes. Colour lines come
// from the folder's present colour, and a chosen one goes into the same action list. The custom
// colour dialog keeps its state in the panel between frames: it is taken out, drawn, and put back
// while it stays open.
std::vector<Entrada> entradas_da_linha(std::string_view path, bool is_dir) {
    using enum Entrada;
    std::vector<Entrada> linhas;
    if (is_dir) {
        linhas.assign(std::begin(ENTRADAS_DA_PASTA), std::end(ENTRADAS_DA_PASTA));
        linhas.insert(linhas.end(), {Separador, CorDaPasta, Separador});
    } else {
        linhas.push_back(AbrirEmNovaAba);
        if (vault::extension(path) == "md") linhas.push_back(AbrirAoLado);
        linhas.insert(linhas.end(), {Separador, FazerCopia});
    }
    linhas.insert(linhas.end(), {Mover, Favorito});
    if (is_dir) linhas.push_back(PesquisarNaPasta);
    linhas.insert(linhas.end(),
                  {CopiarCaminho, MostrarNoGerenciador, Separador, Renomear, Excluir});
    return linhas;
}

// The flag matters to the favourite line alone, whose wording says what a click will do. The
// separator answers with an empty text, as does the fallback after the switch, which a value
// outside the enumeration would reach.
std::string_view rotulo_da_entrada(Entrada entrada, bool favorito) {
    switch (entrada) {
        case Entrada::NovaNota:
            return "Nova nota";
        case Entrada::NovaPasta:
            return "Nova pasta";
        case Entrada::NovoCanvas:
            return "Novo canvas";
        case Entrada::NovaBase:
            return "Nova base";
        case Entrada::Separador:
            return "";
        case Entrada::CorDaPasta:
            return "Cor da pasta";
        case Entrada::AbrirEmNovaAba:
            return "Abrir em nova aba";
        case Entrada::AbrirAoLado:
            return "Abrir ao lado";
        case Entrada::FazerCopia:
            return "Fazer uma cópia";
        case Entrada::Mover:
            return "Mover para...";
        case Entrada::Favorito:
            return favorito ? "Remover dos favoritos" : "Adicionar aos favoritos";
        case Entrada::PesquisarNaPasta:
            return "Pesquisar na pasta";
        case Entrada::CopiarCaminho:
            return "Copiar caminho";
        case Entrada::MostrarNoGerenciador:
            return "Mostrar no gerenciador de arquivos";
        case Entrada::Renomear:
            return "Renomear (F2)";
        case Entrada::Excluir:
            return "Excluir";
    }
    return "";
}

// The quotes hold a path with spaces together and the slash ends it as a folder. "Notas/2024"
// gives path:"Notas/2024/" and then a space, so that what is typed next stands apart. The path
// goes in unescaped, so callers ask pasta_pesquisavel first.
std::string consulta_da_pasta(std::string_view pasta) {
    return fmt::format("path:\"{}/\" ", pasta);
}

// A quote inside the path would end the quoted part of consulta_da_pasta's query early, so such a
// folder gets its search line disabled.
bool pasta_pesquisavel(std::string_view pasta) {
    return pasta.find('"') == std::string_view::npos;
}

// The presets come first, then the custom line, then the removal. A folder without a colour
// compares unequal to each preset, so nothing is marked and the removal is disabled. A custom
// colour that matches no preset also marks nothing, but leaves the removal enabled.
std::vector<LinhaCor> linhas_de_cor(std::optional<folder_colors::Cor> atual) {
    std::vector<LinhaCor> linhas;
    for (const CorPredefinida& p : CORES_PREDEFINIDAS) {
        linhas.push_back({.rotulo = p.nome,
                          .ponto = p.cor,
                          .marcada = atual == p.cor,
                          .dica = folder_colors::hex(p.cor)});
    }
    linhas.push_back({.rotulo = "Cor personalizada…", .acao = LinhaCor::Personalizada});
    linhas.push_back(
        {.rotulo = "Remover cor", .habilitada = atual.has_value(), .acao = LinhaCor::Remover});
    return linhas;
}

// Names the folder by the last part of its path, so "Notas/2024" reads as "2024".
std::string linha_da_pasta(std::string_view pasta) {
    return fmt::format("Cor da pasta \"{}\"", vault::file_name(pasta));
}

}  // namespace ui_panels

// ---------------------------------------------------------------------------------------------
// [SECTION] The menus

namespace app {

namespace {

using ui_panels::Entrada;

constexpr float LARGURA_MINIMA_CORES = 190;
constexpr float MARGEM_DO_MENU = 24;  // between the menu's height and the window's
// A floor for short windows: at a height of 100 the margin would leave 76, and the menu takes 120
// and scrolls.
constexpr float ALTURA_MINIMA_MENU = 120;
// Serves twice: as the scroll area's salt and as the base of the key under which row_menu
// remembers the menu's width.
constexpr gui::Id ID_ROLAGEM_MENU = gui::Id::make("tree-menu-scroll");

gui::Color cor_do_ponto(folder_colors::Cor c) {
    return gui::Color::rgb(c.r, c.g, c.b);
}

// The action of a line that queues one; none for the separators and the submenu.
std::optional<Action> acao_da_entrada(Entrada entrada, std::string_view path) {
    // The action runs after the menu's path view may be gone, so it needs its own string. One case
    // runs per call, which is why each may move this copy away.
    std::string p(path);
    switch (entrada) {
        case Entrada::NovaNota:
            return acoes::NewNote{std::move(p)};
        case Entrada::NovaPasta:
            return acoes::NewFolder{std::move(p)};
        case Entrada::NovoCanvas:
            return acoes::NewCanvas{std::move(p)};
        case Entrada::NovaBase:
            return acoes::NewBase{std::move(p)};
        case Entrada::AbrirEmNovaAba:
            // Handled as a Ctrl click on the tree's row, so the menu and the mouse share one
            // action.
            return acoes::OpenFromTree{std::move(p), Clique::ComCtrl};
        case Entrada::AbrirAoLado:
            return acoes::OpenSideNote{std::move(p)};
        case Entrada::FazerCopia:
            return acoes::Duplicate{std::move(p)};
        case Entrada::Mover:
            return acoes::Move{std::move(p)};
        case Entrada::Favorito:
            return acoes::ToggleBookmark{std::move(p)};
        case Entrada::PesquisarNaPasta:
            // The search takes a query rather than a path. linha_do_menu has already turned away
            // the folders whose names would break the quoting.
            return acoes::ShowSearch{ui_panels::consulta_da_pasta(p)};
        case Entrada::CopiarCaminho:
            return acoes::CopyText{std::move(p)};
        case Entrada::MostrarNoGerenciador:
            return acoes::RevealInSystem{std::move(p)};
        case Entrada::Renomear:
            return acoes::StartRename{std::move(p)};
        case Entrada::Excluir:
            return acoes::Delete{std::move(p)};
        case Entrada::Separador:
        case Entrada::CorDaPasta:
            return std::nullopt;
    }
    return std::nullopt;
}

// Draws one line and carries out its click. Separators, the colour submenu and a disabled search
// return early, so what reaches the click test is a line that has an action.
void linha_do_menu(gui::Ui& menu, const TreeMenus& m, Entrada entrada, std::string_view path) {
    const theme::Palette& palette = m.frame.palette;
    if (entrada == Entrada::Separador) {
        gui::separator(menu);
        return;
    }
    if (entrada == Entrada::CorDaPasta) {
        // The submenu's lines queue their own actions and close the popup themselves, so nothing
        // is left to do here after the call.
        gui::submenu(menu, ui_panels::rotulo_da_entrada(entrada, false),
                     [&](gui::Ui& cores_menu) { explorer::colour_menu(cores_menu, m, path); });
        return;
    }
    // The favourites are asked for this one entry; the other lines skip the lookup.
    const bool favorito = entrada == Entrada::Favorito && m.favoritos.contem(path);
    gui::WidgetText texto(ui_panels::rotulo_da_entrada(entrada, favorito));
    if (entrada == Entrada::Excluir) texto = texto.with_color(palette.danger);
    if (entrada == Entrada::PesquisarNaPasta && !ui_panels::pasta_pesquisavel(path)) {
        // The scope keeps the disabling to this line; without it the lines drawn after it would be
        // disabled too. The tooltip says why the line is off, and the return leaves no way to
        // queue the search.
        menu.scope([&](gui::Ui& linha) {
            linha.disable();
            const gui::Response r = gui::menu_item(linha, texto);
            gui::tooltip_on_hover(linha, r, ui_panels::PESQUISA_SEM_ASPAS);
        });
        return;
    }
    if (!gui::menu_item(menu, texto).clicked) return;
    // The new folder shows at once under its parent, whose row stays where it was.
    if (entrada == Entrada::NovaPasta && !path.empty()) m.tree.expanded.insert(std::string(path));
    // The entries without an action returned above, so the popup closes below with something
    // queued.
    if (std::optional<Action> acao = acao_da_entrada(entrada, path)) {
        m.frame.actions.push_back(std::move(*acao));
    }
    gui::close_popup(menu.ctx());
}

}  // namespace

namespace explorer {

// An empty folder path is accepted: the lines work as usual and linha_do_menu skips the expanding,
// since there is no row to expand.
void folder_menu(gui::Ui& menu, const TreeMenus& m, std::string_view folder) {
    for (Entrada entrada : ui_panels::ENTRADAS_DA_PASTA) linha_do_menu(menu, m, entrada, folder);
}

// Runs on each frame the menu is up. The entry list is built anew each time from the path and its
// kind, so nothing about the lines is kept except the width.
void row_menu(gui::Ui& menu, const TreeMenus& m, std::string_view path, bool is_dir) {
    // The row shows its selection for as long as its menu is up.
    m.tree.tree_selection = std::string(path);
    gui::Context& ctx = menu.ctx();
    // The menu is as wide as its lines were last frame: a scroll area takes only the room it
    // is given, and a menu grows to what it holds.
    float& largura = ctx.memory<float>(ID_ROLAGEM_MENU.with("largura"), 0.0f);
    menu.set_min_width(largura);
    // The height is capped by the window, so a long menu scrolls instead of running off the
    // screen: a window 700 high leaves the menu 676.
    const gui::ScrollArea rolagem{
        .id_salt = ID_ROLAGEM_MENU,
        .max_height = std::max(ctx.screen().height() - MARGEM_DO_MENU, ALTURA_MINIMA_MENU)};
    const gui::ScrollOutput out = rolagem.show(menu, [&](gui::Ui& linhas) {
        for (Entrada entrada : ui_panels::entradas_da_linha(path, is_dir)) {
            linha_do_menu(linhas, m, entrada, path);
        }
    });
    // The width starts at 0 and is known after the lines are laid out, so a change is stored and
    // another frame asked for to apply it. Once the measured width equals the stored one the
    // repaints stop.
    if (out.content_size.x != largura) {
        largura = out.content_size.x;
        ctx.request_repaint();
    }
}

// Used both as a row menu's submenu and in the area that colour_overlays shows. The folder's
// colour is read once, before the lines are drawn, so a click does not alter the lines of the same
// frame.
void colour_menu(gui::Ui& menu, const TreeMenus& m, std::string_view folder) {
    using ui_panels::LinhaCor;
    menu.set_min_width(LARGURA_MINIMA_CORES);
    for (const LinhaCor& linha : ui_panels::linhas_de_cor(m.cores.get(folder))) {
        // The custom line ends the presets, so the separator goes in just ahead of it.
        if (linha.acao == LinhaCor::Personalizada) gui::separator(menu);
        const gui::Response r = ui_panels::linha_cor(menu, m.frame.palette, linha.rotulo,
                                                     linha.ponto, linha.marcada, linha.habilitada);
        if (!linha.dica.empty()) gui::tooltip_on_hover(menu, r, linha.dica);
        if (!r.clicked) continue;
        std::string pasta(folder);
        if (linha.acao == LinhaCor::Personalizada) {
            m.frame.actions.push_back(acoes::CustomFolderColour{std::move(pasta)});
        } else {
            // A preset sends its dot's colour. The removal sends an empty colour through the same
            // action, so setting and clearing share one path.
            m.frame.actions.push_back(acoes::SetFolderColour{
                std::move(pasta), linha.acao == LinhaCor::Definir ? linha.ponto : std::nullopt});
        }
        gui::close_popup(menu.ctx());
    }
}

}  // namespace explorer

// ---------------------------------------------------------------------------------------------
// [SECTION] The dialog

namespace {

constexpr gui::Id ID_MENU_ABERTO = gui::Id::make("ui_panels.cor-menu-aberto");
// A fixed id lets the focus be requested before the field itself is drawn.
constexpr gui::Id ID_CODIGO = gui::Id::make("ui_panels.cor-codigo");
constexpr gui::Vec2 POSICAO_MENU_ABERTO{40, 120};
constexpr float LARGURA_MENU_ABERTO = 200;
constexpr float LARGURA_DIALOGO = 340;
constexpr float LARGURA_CODIGO = 110;

// The inverse of cor_do_ponto, keeping the red, green and blue parts.
folder_colors::Cor cor_de(gui::Color c) {
    return {c.r, c.g, c.b};
}

// Keeps the picker and the code field in step through the dialog's state. The two flags come in
// already holding what the keyboard and the outside click decided: the buttons may clear aberto or
// set aplicar but do not undo either.
void corpo_cor_pasta(gui::Ui& ui, const theme::Palette& palette, CorPastaDialogo& d, bool primeiro,
                     bool& aberto, bool& aplicar) {
    gui::label(ui,
               gui::WidgetText(ui_panels::linha_da_pasta(d.pasta)).with_color(palette.text_muted));
    ui.add_space(8);
    gui::Color cor = cor_do_ponto(d.cor);
    // The picker edits a local copy. On a change the code is rewritten from the new colour, which
    // also drops an error left by an earlier bad code.
    if (gui::color_picker_rgb(ui, cor).changed) {
        d.cor = cor_de(cor);
        d.text = folder_colors::hex(d.cor);
        d.erro.reset();
    }
    ui.add_space(8);
    ui.horizontal_centred(ui.make_id("codigo"), [&](gui::Ui& linha) {
        gui::label(linha, "Código");
        if (primeiro) linha.ctx().request_focus(ID_CODIGO);
        const gui::TextEditOutput campo = gui::text_edit(
            linha, ID_CODIGO, d.text, {.hint = "#RRGGBB", .desired_width = LARGURA_CODIGO});
        // An untouched field must leave the error alone, or the message would vanish on the frame
        // after the bad code was typed.
        if (!campo.changed) return;
        // A readable code moves the picker at once. An unreadable one leaves the last good colour
        // in the picker and the typed text as it is, so that typing can go on.
        if (const std::optional<folder_colors::Cor> lida = folder_colors::parse_hex(d.text)) {
            d.cor = *lida;
            d.erro.reset();
        } else {
            d.erro = std::string(ui_panels::CODIGO_INVALIDO);
        }
    });
    // Drawn after the field, so an error found in this frame shows in this frame.
    if (d.erro) gui::label(ui, gui::WidgetText(*d.erro).with_color(palette.danger));
    ui.add_space(12);
    ui.horizontal([&](gui::Ui& botoes) {
        if (gui::button(botoes, "Cancelar").clicked) aberto = false;
        if (gui::button(botoes, "Aplicar").clicked) aplicar = true;
    });
}

}  // namespace

namespace explorer {

// Both overlays are driven by optionals in the panel: a set value means shown. The dialog closes
// simply by not being put back.
void colour_overlays(gui::Context& ctx, const TreeMenus& m, FolderColourPanel& colours) {
    if (colours.cor_menu_aberto) {
        const std::string pasta = *colours.cor_menu_aberto;
        gui::show_area(ctx, ID_MENU_ABERTO,
                       {.order = gui::Order::Foreground, .position = POSICAO_MENU_ABERTO},
                       [&](gui::Ui& ui) {
                           gui::Frame::popup(ui.style()).show(ui, [&](gui::Ui& menu) {
                               menu.set_width(LARGURA_MENU_ABERTO);
                               colour_menu(menu, m, pasta);
                           });
                       });
    }
    if (!colours.cor_dialogo) return;
    // The state is taken out for the frame, so each way of closing needs no clean-up of its own.
    CorPastaDialogo d = std::move(*colours.cor_dialogo);
    colours.cor_dialogo.reset();
    // The click that chose "Cor personalizada…" must not close what it opened.
    bool aberto = !ui_panels::clique_fora(ctx) || d.focus;
    // Must follow the line above, which still reads the flag. It is true on the opening frame,
    // where it spares the dialog from its own opening click and gives the code field the focus.
    const bool primeiro = std::exchange(d.focus, false);
    // Escape is consumed so that it closes the dialog and nothing handled afterwards.
    if (ctx.input().events.consume_key({}, gui::Key::Escape)) aberto = false;
    bool aplicar = ctx.input().events.key_pressed(gui::Key::Enter);
    ui_modals::dialog(ctx, "Cor personalizada", LARGURA_DIALOGO, [&](gui::Ui& ui) {
        corpo_cor_pasta(ui, m.frame.palette, d, primeiro, aberto, aplicar);
    });
    // Closing wins over applying: Escape, an outside click or "Cancelar" in the same frame as
    // Enter queues nothing.
    if (aberto && aplicar) {
        // The text is read again instead of trusting d.cor, which still holds the last good colour
        // when the code is bad. A bad code keeps the dialog open with its error.
        if (const std::optional<folder_colors::Cor> cor = folder_colors::parse_hex(d.text)) {
            m.frame.actions.push_back(acoes::SetFolderColour{d.pasta, *cor});
            aberto = false;
        } else {
            d.erro = std::string(ui_panels::CODIGO_INVALIDO);
        }
    }
    if (aberto) colours.cor_dialogo = std::move(d);
}

}  // namespace explorer

}  // namespace app
