// The favourites panel's list: loose favourites, then each group's header with its favourites
// under it, every row 26 points high so that only the rows in view are laid out and painted.
// Rows are reordered by drag and drop and managed through their menus; group names are typed
// in place. Nothing here changes the favourites: every change is an operation queued for the
// end of the frame, and what is drawn is the favourites as the frame began.
//
//   [SECTION] Rows and drops   the list's rows, where a drop goes, the "Mover para grupo" lines
//   [SECTION] The list         the snapshot, the rows in view
//   [SECTION] Rows             a favourite, a group's header, the group-name field
//   [SECTION] Menus            a favourite's, a group's, and the preview a scenario holds open
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app.h"
#include "app_favourites_panel.h"
#include "app_tree_panel.h"
#include "gui/core/context.h"
#include "gui/core/layout.h"
#include "gui/core/layout_frame.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/widgets.h"
#include "icons.h"
#include "twemoji.h"
#include "ui_chrome.h"
#include "ui_panels.h"
#include "vault_paths.h"

// ---------------------------------------------------------------------------------------------
// [SECTION] Rows and drops

namespace ui_panels {

namespace {

// The list a favourite of `grupo` sits in; none for a group that is gone.
const std::vector<std::string>* lista_de(const favoritos::Favoritos& favs,
                                         const std::optional<std::string>& grupo) {
    // The pointer returned refers into favs itself, so it holds only while favs lives and stays
    // unchanged.
    if (!grupo) return &favs.soltos;
    const std::optional<std::size_t> i = favs.indice_grupo(*grupo);
    return i ? &favs.grupos[*i].itens : nullptr;
}

}  // namespace

// Flattens the favourites into one row per line of the panel, keeping indices rather than names.
// With loose a and b, an open group holding c, a collapsed group of four and an open empty group,
// the rows are a, b, header, c, header, header, Vazio: seven, or eight with the field.
std::vector<LinhaFavorito> linhas_dos_favoritos(const favoritos::Favoritos& favs, bool campo) {
    std::vector<LinhaFavorito> linhas;
    // Beyond the favourites, each group can need a header and a Vazio row, and the name field one
    // more.
    linhas.reserve(favs.total() + 2 * favs.grupos.size() + 1);
    for (std::size_t i = 0; i < favs.soltos.size(); ++i) {
        linhas.push_back({LinhaFavorito::Item, LinhaFavorito::SOLTOS, i});
    }
    for (std::size_t g = 0; g < favs.grupos.size(); ++g) {
        const favoritos::Grupo& grupo = favs.grupos[g];
        linhas.push_back({LinhaFavorito::Grupo, g});
        // A collapsed group gives its header alone, so the "empty" row is skipped for it too.
        if (grupo.recolhido) continue;
        if (grupo.itens.empty()) linhas.push_back({LinhaFavorito::Vazio, g});
        for (std::size_t i = 0; i < grupo.itens.size(); ++i) {
            linhas.push_back({LinhaFavorito::Item, g, i});
        }
    }
    // The field for a new group sits after the last group.
    if (campo) linhas.push_back({LinhaFavorito::Campo});
    return linhas;
}

// Turns a drop on the upper or lower half of a row into "before this favourite". In the list a, b,
// c, the upper half of b gives b, the lower half of b gives c, and the lower half of c gives no
// reference, since nothing follows it.
favoritos::Destino destino_da_queda(const favoritos::Favoritos& favs, std::string_view alvo,
                                    const std::optional<std::string>& grupo, bool antes) {
    std::optional<std::string> referencia;
    if (antes) {
        referencia = std::string(alvo);
    } else if (const std::vector<std::string>* lista = lista_de(favs, grupo)) {
        const auto onde = std::ranges::find(*lista, alvo);
        // The end check comes first because onde + 1 is valid only for a found element. A target
        // no longer in the list leaves the reference empty, as does the last one.
        if (onde != lista->end() && onde + 1 != lista->end()) referencia = *(onde + 1);
    }
    if (!grupo) return {favoritos::Destino::Soltos{std::move(referencia)}};
    return {favoritos::Destino::Grupo{*grupo, std::move(referencia)}};
}

// The same conversion for whole groups: above the target means before it, below it means before
// the next group. With groups A, B, C, dropping A under B gives "before C", and dropping it under
// C gives no reference. A group dropped on itself yields no operation.
std::optional<favoritos::Op> queda_de_grupo(const favoritos::Favoritos& favs,
                                            std::string_view arrastado, std::string_view alvo,
                                            bool antes) {
    if (arrastado == alvo) return std::nullopt;
    std::optional<std::string> referencia;
    if (antes) {
        referencia = std::string(alvo);
    } else if (const std::optional<std::size_t> i = favs.indice_grupo(alvo);
               i && *i + 1 < favs.grupos.size()) {
        referencia = favs.grupos[*i + 1].nome;
    }
    return favoritos::Op{favoritos::Op::MoverGrupo{std::string(arrastado), std::move(referencia)}};
}

// An empty optional stands for the loose list, which is offered only to a favourite that is inside
// a group. The result is empty just when a loose favourite meets a list with no groups.
std::vector<std::optional<std::string>> destinos_do_menu(const favoritos::Favoritos& favs,
                                                         const std::optional<std::string>& grupo) {
    std::vector<std::optional<std::string>> destinos;
    if (grupo) destinos.emplace_back(std::nullopt);
    for (const favoritos::Grupo& g : favs.grupos) {
        // For a loose favourite grupo is empty and compares unequal to every name, so all groups
        // are offered; otherwise its own group is left out.
        if (g.nome != grupo) destinos.emplace_back(g.nome);
    }
    return destinos;
}

}  // namespace ui_panels

namespace app {

namespace {

using ui_panels::ALTURA_FAVORITO;
using ui_panels::LinhaFavorito;

constexpr float TAMANHO_NOME = 13;
constexpr float TAMANHO_DETALHE = 12;
// How far a favourite inside a group is shifted right; loose ones are drawn with no shift.
constexpr float RECUO_NO_GRUPO = 14;
constexpr float TAMANHO_ICONE = 15;
constexpr float TAMANHO_CHEVRON = 13;
// Passed to folder_colors::legivel with the side background when a folder has a colour of its own.
constexpr float CONTRASTE_MINIMO = 3.0f;
constexpr double DURACAO_AVISO = 4;
constexpr std::string_view NENHUM_FAVORITO =
    "Nenhum favorito ainda. Marque um arquivo ou uma pasta pelo menu de contexto ou pela "
    "estrela.";
constexpr std::string_view FAVORITO_SUMIDO =
    "Este favorito não existe mais no cofre. Use o menu para tirá-lo da lista.";

constexpr gui::Id ID_CAMPO_GRUPO = gui::Id::make("fav-campo-grupo");
constexpr gui::Id ID_PREVIA = gui::Id::make("fav-previa");
constexpr gui::Vec2 POSICAO_PREVIA{40, 120};
constexpr float LARGURA_PREVIA = 200;
// The group the previewed favourite is said to sit in, whatever group it really belongs to.
constexpr std::string_view GRUPO_DA_PREVIA = "Trabalho";

gui::FontId proporcional(float tamanho) {
    return gui::FontId{tamanho, gui::FontFamily::proportional()};
}

// A row inset by 9 points at the sides and half a point at the top and bottom.
gui::Rect interno_de(gui::Rect linha) {
    return {{linha.min.x + 9, linha.min.y + 0.5f}, {linha.max.x - 9, linha.max.y - 0.5f}};
}

// A name on one line from `inicio`, offered `largura`, cut with an ellipsis and painted with its
// emoji inside `recorte`, vertically centred on the row.
void pinta_nome(gui::Ui& ui, std::string_view nome, const gui::FontId& fonte, gui::Color cor,
                float inicio, float largura, gui::Rect recorte, float meio) {
    const twemoji::Nome mostrado = twemoji::nome(ui.ctx(), nome, fonte, cor, largura);
    twemoji::pinta_nome(ui.painter().with_clip(recorte), ui.ctx(), mostrado,
                        {gui::Align::Min, gui::Align::Center}, {inicio, meio}, cor, TAMANHO_NOME);
}

folder_colors::Cor cor_de(gui::Color c) {
    return {c.r, c.g, c.b};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] The list

namespace {

// The pointer lies over `linha` where the list is seen.
bool sobre(const gui::Ui& ui, gui::Rect linha) {
    // A row cut by the scroll edge has a rectangle reaching past what is seen, so the clip
    // rectangle is tested as well; without it the hidden part would count as hovered.
    const std::optional<gui::Vec2> p = ui.ctx().pointer().hover;
    return p && linha.contains(*p) && ui.clip_rect().contains(*p);
}

// The favourites as this frame began, shared with what draws them, and the list's rows.
const ui_panels::ListaFavoritos& lista_de_favoritos(App& app) {
    ui_panels::ListaFavoritos& lista = app.session->favourites->ui_favoritos_lista;
    // The extra row exists only while a new group is being named. A rename has atual set and is
    // typed in the group's own header row instead.
    const bool campo =
        app.session->favourites->edicao_grupo && !app.session->favourites->edicao_grupo->atual;
    // Two levels of reuse: a new version makes both a new snapshot and new rows, a change in the
    // field alone makes new rows over the same snapshot, and with neither the cached list is
    // returned as it is.
    if (lista.versao != app.favoritos.versao) {
        // A new object is made instead of altering the old one, so whoever still holds the
        // previous pointer keeps reading consistent favourites.
        lista.favs = std::make_shared<const favoritos::Favoritos>(app.favoritos.mostrados);
    } else if (lista.campo == campo) {
        return lista;
    }
    lista.versao = app.favoritos.versao;
    lista.campo = campo;
    lista.linhas = std::make_shared<const std::vector<LinhaFavorito>>(
        ui_panels::linhas_dos_favoritos(*lista.favs, campo));
    return lista;
}

// The indices in linha are used unchecked, so favs must be the very snapshot the rows were made
// from.
void linha_da_lista(App& app, gui::Ui& ui, const favoritos::Favoritos& favs,
                    const LinhaFavorito& linha) {
    switch (linha.tipo) {
        case LinhaFavorito::Item:
            if (linha.grupo == LinhaFavorito::SOLTOS) {
                app.fav_item(ui, favs.soltos[linha.item], std::nullopt, 0);
            } else {
                const favoritos::Grupo& g = favs.grupos[linha.grupo];
                app.fav_item(ui, g.itens[linha.item], g.nome, RECUO_NO_GRUPO);
            }
            return;
        case LinhaFavorito::Grupo: {
            const favoritos::Grupo& g = favs.grupos[linha.grupo];
            app.fav_grupo(ui, g.nome, g.recolhido, g.itens.size());
            return;
        }
        case LinhaFavorito::Vazio: {
            // This row only takes space and has no response of its own, so a favourite is dropped
            // into an empty group through its header.
            const gui::Rect r = ui.allocate_space({ui.available_width(), ALTURA_FAVORITO});
            ui_chrome::texto(ui, "Grupo vazio", proporcional(TAMANHO_DETALHE),
                             app.palette.text_faint, {r.min.x + 33, r.center().y}, {0, 0.5f});
            return;
        }
        case LinhaFavorito::Campo:
            app.fav_campo_grupo(ui, std::nullopt);
            return;
    }
}

// A missing favourite only raises a notice, a folder is shown in the file tree, and a file is
// queued to be opened.
void clique_no_favorito(App& app, const std::string& path, bool existe, bool pasta) {
    if (!existe) {
        app.toast_por(std::string(FAVORITO_SUMIDO), DURACAO_AVISO);
    } else if (pasta) {
        app.left_view = LeftPanel::Files;
        // The folder itself is expanded as well as revealed, so that its contents show.
        app.session->tree->expanded.insert(path);
        app.reveal_in_tree(path);
    } else {
        app.actions.push_back(acoes::Open{path, false});
    }
}

// Everything in the panel that changes the favourites goes through here; the snapshot being drawn
// stays as it was until the queue is handled.
void enfileira_favoritos(App& app, favoritos::Op op) {
    app.actions.push_back(acoes::Favourites{std::move(op)});
}

// Runs for each laid-out favourite in each frame, both to draw the drop mark during a drag and to
// take the drop when it comes.
void queda_no_favorito(App& app, gui::Ui& ui, const gui::Response& r, const std::string& path,
                       const std::optional<std::string>& grupo) {
    using ui_panels::ArrastoFavorito;
    gui::Context& ctx = ui.ctx();
    const ArrastoFavorito* arrastado = ctx.drag_payload<ArrastoFavorito>();
    const auto* item =
        arrastado ? std::get_if<ArrastoFavorito::Item>(&arrastado->arrastado) : nullptr;
    // Leaves when nothing of this kind is dragged, when the dragged thing is a group, or when the
    // favourite is over its own row. Groups are therefore reordered on headers only.
    if (item == nullptr || item->caminho == path) return;
    // Computed once and used for both the line drawn and the destination, so the drop lands where
    // the mark showed.
    const bool antes = ui_panels::pointer_acima(ui, r.rect);
    if (sobre(ui, r.rect)) ui_panels::linha_de_queda(ui, r.rect, antes, app.palette.accent);
    if (!ctx.dropped_payload_on_top<ArrastoFavorito>(r)) return;
    enfileira_favoritos(
        app,
        {favoritos::Op::Mover{item->caminho, ui_panels::destino_da_queda(
                                                 *app.session->favourites->ui_favoritos_lista.favs,
                                                 path, grupo, antes)}});
}

// A header accepts two kinds of drag. Another group is placed before or after this one, depending
// on the half pointed at; a favourite goes into this group, whichever half it is over.
void queda_no_grupo(App& app, gui::Ui& ui, const gui::Response& r, const std::string& nome,
                    gui::Rect interno) {
    using ui_panels::ArrastoFavorito;
    gui::Context& ctx = ui.ctx();
    const ArrastoFavorito* arrastado = ctx.drag_payload<ArrastoFavorito>();
    if (arrastado == nullptr) return;
    const auto* grupo = std::get_if<ArrastoFavorito::Grupo>(&arrastado->arrastado);
    if (grupo && grupo->nome == nome) return;
    const bool antes = ui_panels::pointer_acima(ui, r.rect);
    if (sobre(ui, r.rect)) {
        // The mark tells the two outcomes apart: a line between rows for reordering, an outline
        // round the header for going into the group.
        if (grupo) {
            ui_panels::linha_de_queda(ui, r.rect, antes, app.palette.accent);
        } else {
            ui.painter().rect_stroke(interno, gui::Rounding::same(6), {1.5f, app.palette.accent});
        }
    }
    if (!ctx.dropped_payload_on_top<ArrastoFavorito>(r)) return;
    if (grupo) {
        if (auto op = ui_panels::queda_de_grupo(*app.session->favourites->ui_favoritos_lista.favs,
                                                grupo->nome, nome, antes)) {
            enfileira_favoritos(app, std::move(*op));
        }
        return;
    }
    // With the group case returned above, the payload must hold an Item; std::get would throw if a
    // third kind were added to the variant without a branch here.
    const auto& item = std::get<ArrastoFavorito::Item>(arrastado->arrastado);
    enfileira_favoritos(
        app, {favoritos::Op::Mover{item.caminho, {favoritos::Destino::Grupo{nome, std::nullopt}}}});
}

void mover_para_grupo(App& app, gui::Ui& menu, const std::string& path,
                      const std::optional<std::string>& grupo) {
    const favoritos::Favoritos& favs = *app.session->favourites->ui_favoritos_lista.favs;
    const std::vector<std::optional<std::string>> destinos =
        ui_panels::destinos_do_menu(favs, grupo);
    if (destinos.empty()) {
        // The scope keeps the disabling to this one line, so the rest of the menu stays usable.
        menu.scope([&](gui::Ui& desligada) {
            desligada.disable();
            gui::menu_item(desligada, "Nenhum grupo ainda");
        });
        return;
    }
    for (const std::optional<std::string>& destino : destinos) {
        if (!gui::menu_item(menu, destino ? std::string_view(*destino) : "Soltos").clicked) {
            continue;
        }
        // Neither destination names a reference, as the menu chooses a list and not a place in it.
        favoritos::Destino para =
            destino ? favoritos::Destino{favoritos::Destino::Grupo{*destino, std::nullopt}}
                    : favoritos::Destino{favoritos::Destino::Soltos{}};
        enfileira_favoritos(app, {favoritos::Op::Mover{path, std::move(para)}});
        gui::close_popup(menu.ctx());
    }
}

// Renaming starts an edit in the session, while moving and deleting queue operations or open a
// dialog. Each choice also closes the menu.
void menu_do_grupo(App& app, gui::Ui& menu, const std::string& nome, std::size_t contagem) {
    gui::Context& ctx = menu.ctx();
    if (gui::menu_item(menu, "Renomear").clicked) {
        // Setting atual is what makes this a rename and not a new group. The header was already
        // painted when its menu runs, so the field appears on the next pass, with the current name
        // as its text and focus requested.
        app.session->favourites->edicao_grupo =
            EdicaoGrupo{.text = nome, .atual = nome, .focus = true};
        gui::close_popup(ctx);
    }
    if (gui::menu_item(menu, "Mover para cima").clicked) {
        enfileira_favoritos(app, {favoritos::Op::SubirGrupo{nome}});
        gui::close_popup(ctx);
    }
    if (gui::menu_item(menu, "Mover para baixo").clicked) {
        enfileira_favoritos(app, {favoritos::Op::DescerGrupo{nome}});
        gui::close_popup(ctx);
    }
    gui::separator(menu, 6);
    if (gui::menu_item(menu, gui::WidgetText("Excluir grupo").with_color(app.palette.danger))
            .clicked) {
        // An empty group is deleted at once; one with favourites in it goes through a dialog
        // first.
        if (contagem == 0) {
            enfileira_favoritos(app, {favoritos::Op::ExcluirGrupo{nome}});
        } else {
            app.set_modal(modais::DeleteGroup{nome});
        }
        gui::close_popup(ctx);
    }
}

}  // namespace

void App::ui_bookmarks(gui::Ui& ui, gui::Rect area) {
    const ui_panels::ListaFavoritos& lista = lista_de_favoritos(*this);
    // Held for the frame: what a row does (a menu's "Renomear") may make the list anew.
    const std::shared_ptr<const favoritos::Favoritos> favs = lista.favs;
    const std::shared_ptr<const std::vector<LinhaFavorito>> guardadas = lista.linhas;
    const std::vector<LinhaFavorito>& linhas = *guardadas;
    ui.scope([&](gui::Ui& corpo) {
        // The index arithmetic below takes rows to touch each other; any spacing would make the
        // rows drift from their computed places.
        corpo.style_mut().spacing.item_spacing.y = 0;
        if (favs->soltos.empty() && favs->grupos.empty()) {
            ui_panels::paragraph(corpo, NENHUM_FAVORITO, palette.text_muted);
        }
        // Rows above and below the view only take their room, all of it at once.
        const float largura = corpo.available_width();
        // Measured after the empty-list paragraph, so rows are still counted from the right place
        // when the name field for a first group follows that text.
        const float topo = corpo.available_rect().min.y;
        const gui::Rect visivel = area.intersect(corpo.clip_rect());
        // Converts a height on screen to a row index. With rows of 26 and topo at 100, a view from
        // 152 to 300 gives floor(2) = 2 and ceil(7.69) = 8, so rows 2 to 7 are laid out. Clamping
        // comes before the cast because a negative float cannot be converted to size_t.
        const auto indice = [&](float y, float (*arredonda)(float)) {
            const float i = arredonda((y - topo) / ALTURA_FAVORITO);
            return static_cast<std::size_t>(std::clamp(i, 0.0f, static_cast<float>(linhas.size())));
        };
        // With nothing in view de is the row count, so no row is laid out and a single block takes
        // the height of the whole list.
        const std::size_t de =
            visivel.is_positive() ? indice(visivel.min.y, std::floor) : linhas.size();
        // Keeps ate from falling below de, which would make the subtraction for the space
        // underneath count rows twice.
        const std::size_t ate = std::max(de, indice(visivel.max.y, std::ceil));
        if (de > 0) corpo.allocate_space({largura, ALTURA_FAVORITO * static_cast<float>(de)});
        for (std::size_t i = de; i < ate; ++i) linha_da_lista(*this, corpo, *favs, linhas[i]);
        // The space for the rows below keeps the total height equal to that of the full list, so
        // the scroll range does not depend on what is in view.
        if (ate < linhas.size()) {
            corpo.allocate_space(
                {largura, ALTURA_FAVORITO * static_cast<float>(linhas.size() - ate)});
        }
    });
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Rows

void App::fav_item(gui::Ui& ui, const std::string& path, const std::optional<std::string>& grupo,
                   float recuo) {
    // Stays null when no vault is open or the path is not among its entries; both cases are shown
    // as a missing favourite.
    const vault::Entry* entrada = nullptr;
    if (vault) {
        const auto achada = vault->entries().find(path);
        if (achada != vault->entries().end()) entrada = &achada->second;
    }
    const bool existe = entrada != nullptr;
    const bool pasta = existe && entrada->is_dir;

    // The id comes from the path and not the position, so a row keeps its identity when the order
    // changes or rows above it leave the view.
    const gui::Response r =
        ui.allocate_response({ui.available_width(), ALTURA_FAVORITO}, gui::Sense::click_and_drag(),
                             gui::Id::make("fav-item", path));
    const float x = r.rect.min.x, R = r.rect.max.x, M = r.rect.center().y;
    const gui::Rect interno = interno_de(r.rect);
    const gui::Painter painter = ui.painter();
    if (r.hovered) painter.rect_filled(interno, gui::Rounding::same(6), palette.hover_tint);

    gui::Color cor_icone = existe ? palette.text_muted : palette.text_faint;
    if (pasta) {
        if (const std::optional<folder_colors::Cor> propria = cores.mostradas.get(path)) {
            const folder_colors::Cor c =
                folder_colors::legivel(*propria, cor_de(palette.bg_side), CONTRASTE_MINIMO);
            cor_icone = gui::Color::rgb(c.r, c.g, c.b);
        }
    }
    icons::paint(painter, x + 26 + recuo, M, TAMANHO_ICONE,
                 pasta ? icons::Icon::Folder : icons::Icon::File, cor_icone);

    const float inicio = x + 41 + recuo;
    // The right end of the name, keeping 6 points free, or 92 when "não encontrado" needs the
    // room. For a loose row from 0 to 240 the inner edge is 231, so a name from 41 ends at 225, or
    // at 139 if missing. The max keeps 18 points in a narrow panel, and the clip edge caps the
    // result.
    const float limite = std::min(std::max(x + 59 + recuo, interno.max.x - (existe ? 6.0f : 92.0f)),
                                  ui.clip_rect().max.x);
    pinta_nome(ui, vault::display_name(path, false), proporcional(TAMANHO_NOME),
               existe ? palette.text : palette.text_faint, inicio, std::max(limite - inicio, 10.0f),
               interno, M);
    if (!existe) {
        ui_chrome::texto(ui, "não encontrado", proporcional(TAMANHO_DETALHE), palette.text_faint,
                         {R - 17, M}, {1, 0.5f});
    }

    if (r.clicked) clique_no_favorito(*this, path, existe, pasta);
    if (r.drag_started) {
        // The payload carries the path alone; the row receiving the drop works out the
        // destination.
        ui.ctx().set_drag_payload(
            ui_panels::ArrastoFavorito{ui_panels::ArrastoFavorito::Item{path}});
    }
    queda_no_favorito(*this, ui, r, path, grupo);
    gui::context_menu(ui, r, [&](gui::Ui& menu) { menu_favorito(menu, path, grupo); });
}

void App::fav_grupo(gui::Ui& ui, const std::string& nome, bool recolhido, std::size_t contagem) {
    const gui::Response r =
        ui.allocate_response({ui.available_width(), ALTURA_FAVORITO}, gui::Sense::click_and_drag(),
                             gui::Id::make("fav-grupo", nome));
    const float x = r.rect.min.x, R = r.rect.max.x, M = r.rect.center().y;
    const gui::Rect interno = interno_de(r.rect);
    if (r.hovered) ui.painter().rect_filled(interno, gui::Rounding::same(6), palette.hover_tint);
    icons::paint(ui.painter(), x + 19, M, TAMANHO_CHEVRON,
                 recolhido ? icons::Icon::ChevronRight : icons::Icon::ChevronDown,
                 palette.text_faint);

    // While a new group is being named atual is empty and equals no name, so no header turns into
    // a field.
    const bool renomeando =
        session->favourites->edicao_grupo && session->favourites->edicao_grupo->atual == nome;
    if (renomeando) {
        // The field takes over the header's rectangle instead of allocating another row, and a
        // click there does not collapse the group because that is handled in the other branch.
        fav_campo_grupo(ui, r.rect);
    } else {
        const float inicio = x + 32;
        // Leaves 69 points at the right for the count: in a row from 0 to 240 the name starts at
        // 32 and is offered 139.
        pinta_nome(ui, nome, theme::semi(TAMANHO_NOME), palette.text, inicio,
                   std::max(R - 69 - inicio, 10.0f), interno, M);
        ui_chrome::texto(ui, fmt::format("{}", contagem), proporcional(TAMANHO_DETALHE),
                         palette.text_faint, {R - 17, M}, {1, 0.5f});
        // The operation states the wanted state and does not ask for a flip, so it means the same
        // whenever the queue is handled.
        if (r.clicked) enfileira_favoritos(*this, {favoritos::Op::RecolherGrupo{nome, !recolhido}});
    }

    if (r.drag_started) {
        ui.ctx().set_drag_payload(
            ui_panels::ArrastoFavorito{ui_panels::ArrastoFavorito::Grupo{nome}});
    }
    queda_no_grupo(*this, ui, r, nome, interno);
    gui::context_menu(ui, r, [&](gui::Ui& menu) { menu_do_grupo(*this, menu, nome, contagem); });
}

// Given a rectangle it draws a rename over that header; without one it takes a row of its own for
// a new group. Enter or loss of focus confirms, Escape cancels.
void App::fav_campo_grupo(gui::Ui& ui, std::optional<gui::Rect> linha) {
    // The room is taken before looking at the edit, since the row was counted when the list was
    // made and those below rely on its height.
    const gui::Rect r = linha ? *linha : ui.allocate_space({ui.available_width(), ALTURA_FAVORITO});
    if (!session->favourites->edicao_grupo) return;
    EdicaoGrupo& edicao = *session->favourites->edicao_grupo;
    const gui::Rect caixa{{r.min.x + 30, r.min.y + 3}, {r.max.x - 10, r.max.y - 3}};
    ui.painter().rect_stroke(caixa, gui::Rounding::same(6), {1.5f, palette.accent});
    // Reads the request and clears it in one step, so focus is asked for once and not in each
    // frame, which would keep the user from leaving the field.
    const bool focar = std::exchange(edicao.focus, false);
    const gui::TextEditOutput out =
        ui_panels::campo_nome(ui, {{r.min.x + 36, caixa.min.y}, {r.max.x - 16, caixa.max.y}},
                              ID_CAMPO_GRUPO, edicao.text, focar, palette.text);
    // The output of the frame that asks for focus is not examined, so a loss of focus reported
    // then cannot end the edit before it starts.
    if (focar) return;
    const bool enter = out.ended_by == gui::Key::Enter;
    // Tested before the loss of focus, so that leaving with Escape discards the text even if both
    // are reported together.
    if (out.ended_by == gui::Key::Escape) {
        session->favourites->edicao_grupo.reset();
        return;
    }
    if (!enter && !out.response.lost_focus) return;
    // The name is checked against the snapshot on display, with the current name passed along so
    // the check can tell a rename from a new group.
    auto nome = favoritos::validar_nome(edicao.text, *session->favourites->ui_favoritos_lista.favs,
                                        edicao.atual);
    if (!nome) {
        toast_por(std::move(nome.error()), DURACAO_AVISO);
        // After Enter a refused name stays in the field and focus is requested again for
        // correcting it. After a loss of focus the edit is dropped, since taking focus back would
        // pull the user from what they went on to.
        if (enter) {
            edicao.focus = true;
        } else {
            session->favourites->edicao_grupo.reset();
        }
        return;
    }
    if (!edicao.atual) {
        enfileira_favoritos(*this, {favoritos::Op::CriarGrupo{std::move(*nome)}});
    } else if (*nome != *edicao.atual) {
        enfileira_favoritos(*this, {favoritos::Op::RenomearGrupo{*edicao.atual, std::move(*nome)}});
    }
    // Destroys what edicao refers to, so this must stay after its last use.
    session->favourites->edicao_grupo.reset();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Menus

void App::menu_favorito(gui::Ui& menu, const std::string& path,
                        const std::optional<std::string>& grupo) {
    // The operation is built on each call but queued only if the line was clicked.
    const auto linha = [&](std::string_view rotulo, favoritos::Op op) {
        if (!gui::menu_item(menu, rotulo).clicked) return;
        enfileira_favoritos(*this, std::move(op));
        gui::close_popup(menu.ctx());
    };
    linha("Mover para cima", {favoritos::Op::Subir{path}});
    linha("Mover para baixo", {favoritos::Op::Descer{path}});
    gui::submenu(menu, "Mover para grupo",
                 [&](gui::Ui& destinos) { mover_para_grupo(*this, destinos, path, grupo); });
    gui::separator(menu, 6);
    linha("Remover dos favoritos", {favoritos::Op::Remover{path}});
}

void App::ui_previa_favorito(gui::Context& ctx) {
    if (!session->favourites->favorito_menu_aberto) return;
    // Copied so the path stays valid whatever happens to the session's optional while the menu is
    // drawn.
    const std::string path = *session->favourites->favorito_menu_aberto;
    const std::optional<std::string> grupo{GRUPO_DA_PREVIA};
    (void)lista_de_favoritos(*this);  // what its "Mover para grupo" offers
    gui::show_area(ctx, ID_PREVIA, {.order = gui::Order::Foreground, .position = POSICAO_PREVIA},
                   [&](gui::Ui& ui) {
                       gui::Frame::popup(ui.style()).show(ui, [&](gui::Ui& menu) {
                           menu.set_width(LARGURA_PREVIA);
                           // The real menu is used, so its lines work here too. Because a group is
                           // given, "Mover para grupo" offers "Soltos" and leaves out a group with
                           // the preview's name.
                           menu_favorito(menu, path, grupo);
                       });
                   });
}

}  // namespace app
