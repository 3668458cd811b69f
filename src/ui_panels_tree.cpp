// The left panel's file tree: the header of five buttons with the sort popup, the rows in a
// scroll area of fixed-height rows (revealing the selected one on request), the empty area that
// takes drops to the root, and each row with its icons, badge, clicks, drag and drop and inline
// rename. Nothing structural happens here: rows queue actions for the end of the frame.
//
//   [SECTION] The explorer   header, sort popup, rows area, reveal
//   [SECTION] A row          drawing, clicks, drag and drop, rename
#include <algorithm>
#include <memory>
#include <string>

#include "app_explorer.h"
#include "app_paths.h"
#include "app_tree_panel.h"
#include "gui/core/context.h"
#include "gui/core/layout.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/widgets.h"
#include "icons.h"
#include "platform/ascii.h"
#include "theme.h"
#include "twemoji.h"
#include "ui_chrome.h"
#include "ui_panels.h"
#include "vault_paths.h"

namespace app {

namespace {

// Shared by the row's allocation, the scroll area and rolagem_para_revelar, which multiplies it by
// the row's index; all three must use the same height.
constexpr float ALTURA_LINHA = 27;
constexpr float TOPO_LINHAS = 44;  // below the header
constexpr float FAIXA_INFERIOR = 43;
constexpr float TAMANHO_NOME = 13;
constexpr std::string_view VAZIO = "O cofre está vazio.";

constexpr gui::Id ID_AREA = gui::Id::make("explorer-rows-area");
constexpr gui::Id ID_ROLAGEM = gui::Id::make("explorer-rows-scroll");
constexpr gui::Id ID_MEMORIA_ROLAGEM = gui::Id::make("explorer-scroll-memory");
constexpr gui::Id ID_ORDEM = gui::Id::make("explorer-sort-popup");
constexpr gui::Id ID_CAMPO = gui::Id::make("explorer-rename-field");

struct Ordem {
    ui_panels::OrdemArvore modo;
    std::string_view linha;
};
constexpr Ordem ORDENS[] = {
    {ui_panels::OrdemArvore::NomeAZ, "Nome do arquivo (A a Z)"},
    {ui_panels::OrdemArvore::NomeZA, "Nome do arquivo (Z a A)"},
    {ui_panels::OrdemArvore::ModificadoNovo, "Modificado (novo para antigo)"},
    {ui_panels::OrdemArvore::ModificadoAntigo, "Modificado (antigo para novo)"},
    {ui_panels::OrdemArvore::CriadoNovo, "Criado (novo para antigo)"},
    {ui_panels::OrdemArvore::CriadoAntigo, "Criado (antigo para novo)"},
};

gui::FontId proporcional(float tamanho) {
    return gui::FontId{tamanho, gui::FontFamily::proportional()};
}

folder_colors::Cor cor_de(gui::Color c) {
    return {c.r, c.g, c.b};
}

// What a row shows as its name: a folder's name, a note without ".md", another file without
// its extension (which its badge shows).
std::string_view rotulo_da_linha(const ui_panels::TreeRow& row) {
    if (row.is_dir) return vault::file_name(row.path);
    return vault::stem(row.path);
}

// A file that is not a note shows its extension in a badge; a name without one ("CNAME",
// "Gemfile") has nothing to show there, and so no badge.
bool tem_selo(const ui_panels::TreeRow& row) {
    if (row.is_dir) return false;
    const std::string extensao = vault::extension(row.path);
    return !extensao.empty() && extensao != "md";
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The explorer

// The header's five buttons: new note, new folder, the order's popup, revealing the current file
// automatically, and opening or closing every folder.
void cabecalho_do_explorer(gui::Ui& ui, const FrameContext& frame, TreePanel& tree,
                           bool& auto_reveal, const std::optional<std::string>& atual,
                           gui::Rect painel) {
    using icons::Icon;
    const theme::Palette& palette = frame.palette;
    // The buttons sit 32 apart around the panel's centre, from x - 64 to x + 64, so they stay
    // centred when the panel is resized.
    const float x = painel.center().x, y = painel.min.y + 21;
    if (ui_chrome::icon_button(ui, palette, {x - 64, y}, Icon::Compose, "Nova nota", {"ex-note"},
                               false)
            .clicked) {
        frame.actions.push_back(acoes::Command{Cmd::CreateNote});
    }
    if (ui_chrome::icon_button(ui, palette, {x - 32, y}, Icon::FolderPlus, "Nova pasta",
                               {"ex-folder"}, false)
            .clicked) {
        frame.actions.push_back(acoes::NewFolder{});
    }
    const gui::Response ordem = ui_chrome::icon_button(ui, palette, {x, y}, Icon::SortUp,
                                                       "Mudar a ordem", {"ex-sort"}, false);
    // Before the popup is shown, so that a second click on the button closes it for good.
    if (ordem.clicked) gui::toggle_popup(ui.ctx(), ID_ORDEM);
    gui::popup_for(ui, ID_ORDEM, ordem, {.min_width = 250}, [&](gui::Ui& popup) {
        for (const Ordem& o : ORDENS) {
            if (gui::selectable(popup, tree.tree_sort == o.modo, o.linha).clicked) {
                // Setting the order is enough: show() draws the header before it asks the cache
                // for the rows, and passes this value along, so the list is reordered in the same
                // frame.
                tree.tree_sort = o.modo;
                gui::close_popup(popup.ctx());
            }
        }
    });
    if (ui_chrome::icon_button(ui, palette, {x + 32, y}, Icon::Strip,
                               "Revelar automaticamente o arquivo atual", {"ex-reveal"},
                               auto_reveal)
            .clicked) {
        auto_reveal = !auto_reveal;
        // Switching it on reveals the current file at once instead of waiting for the next one to
        // be opened. With no current file only the flag changes.
        if (auto_reveal && atual) tree.reveal(*atual);
    }
    // A single open folder is enough for the button to offer collapsing; it offers expanding only
    // when none is open.
    const bool aberto = !tree.expanded.empty();
    if (ui_chrome::icon_button(ui, palette, {x + 64, y},
                               aberto ? Icon::ChevronsIn : Icon::ChevronsOut,
                               aberto ? "Recolher tudo" : "Expandir tudo", {"ex-collapse"}, false)
            .clicked) {
        tree.toggle_collapse_all(frame.vault ? &frame.vault->entries() : nullptr);
    }
}

}  // namespace

namespace explorer {

// Gives the offset that brings the selected row into view, or nothing when there is no selection,
// its row is not listed (as inside a closed folder) or it is already wholly visible. With 270
// visible from offset 0, row 3 spans 81 to 108 and needs no scroll; row 20 starts at 540 and gives
// 540 - 135 = 405. Near the top the result stops at 0.
std::optional<float> rolagem_para_revelar(const std::optional<std::string>& selecao,
                                          const std::vector<ui_panels::TreeRow>& rows, float offset,
                                          float visivel) {
    if (!selecao) return std::nullopt;
    const auto linha = std::ranges::find(rows, *selecao, &ui_panels::TreeRow::path);
    if (linha == rows.end()) return std::nullopt;
    const float topo = ALTURA_LINHA * static_cast<float>(linha - rows.begin());
    if (topo >= offset && topo + ALTURA_LINHA <= offset + visivel) return std::nullopt;
    return std::max(topo - visivel / 2, 0.0f);
}

// The order matters: the header first, as its buttons change the sort and the open folders that
// the rows depend on; then the background, so that the rows lie over it; then the rows themselves.
// Without a vault nothing is drawn, not even the header.
void show(gui::Ui& ui, const TreeMenus& m, bool& auto_reveal,
          const std::optional<std::string>& ativo, gui::Rect painel) {
    if (m.frame.vault == nullptr) return;
    const vault::Vault& vault = *m.frame.vault;
    TreePanel& tree = m.tree;
    cabecalho_do_explorer(ui, m.frame, tree, auto_reveal, ativo, painel);
    gui::Context& ctx = ui.ctx();
    const gui::Rect area{
        {painel.min.x, painel.min.y + TOPO_LINHAS},
        {painel.max.x, std::max(painel.max.y - FAIXA_INFERIOR, painel.min.y + TOPO_LINHAS)}};

    // The empty area lies under the rows: what a row does not take is the root's.
    const gui::Response fundo = ui.interact(area, ID_AREA, gui::Sense::clickable());
    // An empty target stands for the root, here and in the menu below.
    if (auto solto = ctx.dropped_payload_on_top<ui_panels::DraggedPath>(fundo)) {
        drop_into(m.frame.actions, *solto->path, "");
    }
    gui::context_menu(ui, fundo, [&](gui::Ui& menu) { folder_menu(menu, m, ""); });

    // The list is fetched once per call and not rebuilt while it is drawn. A click that opens or
    // closes a folder changes tree.expanded in the middle of the loop, but the indices stay valid
    // and the new rows appear on the next call.
    const std::vector<ui_panels::TreeRow>& rows = tree.tree_cache.rows(
        vault.entries(), vault.entries_version(), tree.expanded, tree.tree_sort);

    // The offset of the last frame, kept because the reveal below must know what is in view before
    // the scroll area is drawn. It is empty the first time, which counts as 0.
    std::optional<float>& lembrada = ctx.memory<std::optional<float>>(ID_MEMORIA_ROLAGEM);
    gui::ScrollArea rolagem{.id_salt = ID_ROLAGEM, .shrink_width = false, .shrink_height = false};
    // The request is spent even when no scroll comes of it, so a selection hidden in a closed
    // folder does not make the tree jump later, when that folder is opened. The offset is set only
    // when there is a target; otherwise the user's scrolling is left alone.
    if (std::exchange(tree.tree_scroll_request, false)) {
        if (auto alvo = rolagem_para_revelar(tree.tree_selection, rows, lembrada.value_or(0),
                                             area.height())) {
            rolagem.offset = gui::Vec2{0, *alvo};
        }
    }
    gui::Ui linhas = ui.child_at(area, gui::Layout::top_down());
    // Rows must follow each other every 27 with no gap, as the reveal's arithmetic assumes; the
    // guide lines of neighbouring rows also join because of it.
    linhas.style_mut().spacing.item_spacing.y = 0;
    const gui::ScrollOutput out = rolagem.show_rows(
        linhas, ALTURA_LINHA, rows.size(), [&](gui::Ui& dentro, std::size_t de, std::size_t ate) {
            for (std::size_t i = de; i < ate; ++i) row(dentro, m, rows[i], ativo);
        });
    lembrada = out.offset.y;

    if (rows.empty()) {
        ui_chrome::texto(ui, VAZIO, proporcional(TAMANHO_NOME), m.frame.palette.text_faint,
                         {painel.center().x, area.min.y + 30}, {0.5f, 0.5f});
    }
}

}  // namespace explorer

// ---------------------------------------------------------------------------------------------
// [SECTION] A row

namespace {

// Paints a file's badge at the row's right end; returns its left edge.
float selo_da_extensao(gui::Ui& ui, const theme::Palette& palette, std::string_view path, float R,
                       float M) {
    std::string maiusculas = vault::extension(path);
    for (char& c : maiusculas) c = platform::ascii::to_upper(c);
    gui::TextEngine& engine = gui::text_engine(ui.ctx());
    const gui::GalleyRef galley = engine.layout(gui::LayoutJob::single_section(
        std::move(maiusculas), gui::TextFormat::simple(theme::semi(10))));
    // The box is the text's width plus 4 on each side, ending 13 short of the row's right edge.
    // With R at 300 and a text 20 wide it runs from 259 to 287, and the returned 259 lets row()
    // end the name before it.
    const gui::Rect selo{{R - 21 - galley->rect().width(), M - 8}, {R - 13, M + 7}};
    ui.painter().rect_filled(selo, gui::Rounding::same(4), palette.hover_tint);
    engine.paint(ui.painter(), *galley,
                 {selo.min.x + 4, selo.center().y - galley->rect().height() / 2},
                 palette.text_faint);
    return selo.min.x;
}

// Selection and folder opening change the panel at once, while opening a file is queued. It runs
// after the row is painted, so a toggled folder shows its new icon in the next frame.
void cliques_da_linha(gui::Ui& ui, const TreeMenus& menus, const gui::Response& r,
                      const ui_panels::TreeRow& row) {
    TreePanel& tree = menus.tree;
    std::vector<Action>& actions = menus.frame.actions;
    if (r.clicked) {
        tree.tree_selection = row.path;
        if (row.is_dir) {
            // erase returns how many entries it removed: 1 means the folder was open and is now
            // closed, 0 means it was closed and must be inserted.
            if (!tree.expanded.erase(row.path)) tree.expanded.insert(row.path);
        } else {
            // Ctrl is tested first, so a double click with Ctrl held counts as a Ctrl click.
            const Clique clique = ui.ctx().input().modifiers.ctrl ? Clique::ComCtrl
                                  : r.double_clicked              ? Clique::Duplo
                                                                  : Clique::Simples;
            actions.push_back(acoes::OpenFromTree{row.path, clique});
        }
    }
    // The middle button does for a file what a Ctrl click does, but leaves the selection where it
    // was. On a folder it does nothing.
    if (r.middle_clicked && !row.is_dir) {
        actions.push_back(acoes::OpenFromTree{row.path, Clique::ComCtrl});
    }
    // Selects the row the menu is about, so that a folder gets its outline while the menu is used.
    if (r.secondary_clicked) tree.tree_selection = row.path;
    gui::context_menu(
        ui, r, [&](gui::Ui& menu) { explorer::row_menu(menu, menus, row.path, row.is_dir); });
}

void arrastar_e_soltar(gui::Ui& ui, const FrameContext& frame, const gui::Response& r,
                       const ui_panels::TreeRow& row, gui::Rect destaque, std::string_view rotulo) {
    const theme::Palette& palette = frame.palette;
    gui::Context& ctx = ui.ctx();
    if (r.drag_started) {
        // The payload owns a copy of the path, so the drag does not depend on this row's data if
        // the list is rebuilt or the row scrolls out of view.
        ctx.set_drag_payload(ui_panels::DraggedPath{std::make_shared<const std::string>(row.path)});
    }
    const std::optional<gui::Vec2>& ponteiro = ctx.pointer().position;
    if (r.dragged && ponteiro) {
        const twemoji::Nome nome =
            twemoji::nome(ctx, rotulo, proporcional(TAMANHO_NOME), palette.text, std::nullopt);
        // Painted on the tooltip layer, not with the row's painter, so the name can follow the
        // pointer over the rest of the window.
        twemoji::pinta_nome(ctx.layer_painter(gui::Order::Tooltip), ctx, nome,
                            {gui::Align::Min, gui::Align::Center},
                            {ponteiro->x + 14, ponteiro->y + 6}, palette.text, TAMANHO_NOME);
    }
    const std::optional<gui::Vec2>& sobre = ctx.pointer().hover;
    // Only folders get the outline, although a file's row takes drops too, on behalf of the folder
    // it is in.
    if (row.is_dir && ctx.drag_payload<ui_panels::DraggedPath>() && sobre &&
        r.rect.contains(*sobre)) {
        ui.painter().rect_stroke(destaque, gui::Rounding::same(6), {1.5f, palette.accent});
    }
    // Dropping "a/x.md" on the folder "b" or on the file "b/y.md" has the same target, "b". Taking
    // the drop here keeps it from the background, which would send it to the root.
    if (auto solto = ctx.dropped_payload_on_top<ui_panels::DraggedPath>(r)) {
        explorer::drop_into(frame.actions, *solto->path,
                            row.is_dir ? std::string_view(row.path) : vault::parent(row.path));
    }
}

// Needs tree.rename to be set and to name this row, as row() checks. The state is taken out first
// and put back only on the paths where editing goes on, so each other way out (Escape, a refused
// name, an accepted one) ends the rename without further cleanup.
void campo_de_renomear(gui::Ui& ui, const FrameContext& frame, TreePanel& tree,
                       const ui_panels::TreeRow& row, gui::Rect destaque, gui::Rect campo) {
    Rename estado = std::move(*tree.rename);
    tree.rename.reset();
    ui.painter().rect_stroke(destaque, gui::Rounding::same(8), {2, frame.palette.accent});
    const bool primeiro = estado.focus;
    const gui::TextEditOutput out =
        ui_panels::campo_nome(ui, campo, ID_CAMPO, estado.text, primeiro, frame.palette.text);
    // In its first frame the field is only being given focus, so whether it lost it is not judged
    // yet; doing so could end the rename before it began.
    if (primeiro) {
        estado.focus = false;
        tree.rename = std::move(estado);
        return;
    }
    // Any loss of focus other than by Escape confirms the name, so clicking elsewhere has the same
    // effect as finishing in the field.
    if (!out.response.lost_focus) {
        tree.rename = std::move(estado);
        return;
    }
    // Looks both at the key the field reports and at the frame's raw key events, so that an Escape
    // seen by either one cancels.
    const bool escape =
        out.ended_by == gui::Key::Escape || ui.ctx().input().events.key_pressed(gui::Key::Escape);
    if (escape) return;
    // There are three outcomes: an error, shown as a toast; a success without a path, where
    // nothing is queued; and a new path, queued as a rename. The field closes in all of them.
    auto novo = ui_panels::novo_caminho_renomear(estado.path, estado.text, row.is_dir);
    if (!novo) {
        frame.toast(std::move(novo.error()), 4);
    } else if (*novo) {
        frame.actions.push_back(acoes::RenamePath{estado.path, std::move(**novo)});
    }
}

}  // namespace

namespace explorer {

// Moving is a rename that keeps the last part of the path and changes the folder. Dropping
// "a/x.md" on "a" gives the same path again, and dropping "a" on "a/b" would put a folder inside
// itself; both end without an action.
void drop_into(std::vector<Action>& actions, std::string_view dragged, std::string_view target) {
    const std::string novo = vault::join(target, vault::file_name(dragged));
    // Already there, or a folder into itself or below itself.
    if (novo == dragged || refere(target, dragged)) return;
    actions.push_back(acoes::RenamePath{std::string(dragged), novo});
}

// Paints from back to front (highlight, guides, icons, badge, name) and only then handles the
// input, so what is painted reflects the state before this frame's clicks.
void row(gui::Ui& ui, const TreeMenus& m, const ui_panels::TreeRow& row,
         const std::optional<std::string>& ativo) {
    const theme::Palette& palette = m.frame.palette;
    const TreePanel& tree = m.tree;
    gui::Context& ctx = ui.ctx();
    // The id comes from the path and not from the row's index, so a drag or a double click stays
    // with its entry when folders above open or close and the row moves.
    const gui::Response r =
        ui.allocate_response({ui.available_width(), ALTURA_LINHA}, gui::Sense::click_and_drag(),
                             gui::Id::make("tree-row", row.path));
    const float L = r.rect.min.x, T = r.rect.min.y, R = r.rect.max.x, B = r.rect.max.y;
    const float M = (T + B) / 2;
    const gui::Rect destaque{{L + 10, T}, {R - 9, B - 1}};
    // X is the indent without the folder's extra room, whatever the row is, and places the chevron
    // and the folder icon. inicio counts the row's real kind and is where the name or the rename
    // field starts.
    const float X = L + ui_panels::recuo_do_nome(row.depth, false);
    const float inicio = L + ui_panels::recuo_do_nome(row.depth, row.is_dir);
    const bool editando = tree.rename && tree.rename->path == row.path;
    const bool ativa = !editando && ativo == row.path;
    const gui::Painter painter = ui.painter();

    // The active row keeps its fill even under the pointer and gets no selection outline. A row
    // being renamed gets neither, since campo_de_renomear draws its own frame.
    if (ativa) {
        painter.rect_filled(destaque, gui::Rounding::same(6), palette.active_tint);
    } else if (!editando) {
        if (r.hovered) painter.rect_filled(destaque, gui::Rounding::same(6), palette.hover_tint);
        if (row.is_dir && tree.tree_selection == row.path) {
            painter.rect_stroke(destaque, gui::Rounding::same(6), {1, palette.text_faint});
        }
    }
    // One line per ancestor folder: none at the root, two at depth 2. Each spans the full row
    // height, from T to B, so that it meets the one in the next row.
    for (std::size_t i = 0; i < row.depth; ++i) {
        const float x = L + ui_panels::x_da_guia(i);
        painter.line_segment({x, T}, {x, B}, {1, palette.hover_tint});
    }
    if (row.is_dir) {
        const bool aberta = tree.expanded.contains(row.path);
        icons::paint(painter, X - 12, M, 13,
                     aberta ? icons::Icon::ChevronDown : icons::Icon::ChevronRight,
                     palette.text_faint);
        // A folder with its own colour has it adjusted by legivel against the side panel's
        // background before use; one without takes the muted text colour.
        const std::optional<folder_colors::Cor> propria = m.cores.get(row.path);
        const gui::Color cor =
            propria ? [&] {
                const folder_colors::Cor c =
                    folder_colors::legivel(*propria, cor_de(palette.bg_side), 3.0f);
                return gui::Color::rgb(c.r, c.g, c.b);
            }()
                    : palette.text_muted;
        icons::paint(painter, X + 7, M, 15, aberta ? icons::Icon::FolderOpen : icons::Icon::Folder,
                     cor);
    }

    const std::string_view rotulo = rotulo_da_linha(row);
    if (!editando) {
        // The name may run to R - 15, or to 4 before the badge, which is why the badge is painted
        // first and returns its left edge.
        float limite = R - 15;
        if (tem_selo(row)) limite = selo_da_extensao(ui, palette, row.path, R, M) - 4;
        const gui::Color cor = r.hovered || ativa ? palette.text : palette.text_muted;
        // The width never drops below 10: with deep nesting inicio can reach or pass the limit,
        // and the difference would be zero or negative.
        const twemoji::Nome nome = twemoji::nome(ctx, rotulo, proporcional(TAMANHO_NOME), cor,
                                                 std::max(limite - inicio, 10.0f));
        twemoji::pinta_nome(painter, ctx, nome, {gui::Align::Min, gui::Align::Center}, {inicio, M},
                            cor, TAMANHO_NOME);
    }

    cliques_da_linha(ui, m, r, row);
    arrastar_e_soltar(ui, m.frame, r, row, destaque, rotulo);
    // editando was decided before the input was handled, so a rename that begins during this row's
    // clicks shows its field from the next frame on.
    if (editando)
        campo_de_renomear(ui, m.frame, m.tree, row, destaque, {{inicio, T + 4}, {R - 13, B - 3}});
}

}  // namespace explorer

}  // namespace app
