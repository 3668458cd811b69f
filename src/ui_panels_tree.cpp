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

#include "app.h"
#include "app_paths.h"
#include "app_tree_panel.h"
#include "gui/core/context.h"
#include "gui/core/layout.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/widgets.h"
#include "icons.h"
#include "platform/ascii.h"
#include "twemoji.h"
#include "ui_chrome.h"
#include "ui_panels.h"
#include "vault_paths.h"

namespace app {

namespace {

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
    int modo;
    std::string_view linha;
};
constexpr Ordem ORDENS[] = {
    {0, "Nome do arquivo (A a Z)"},       {1, "Nome do arquivo (Z a A)"},
    {2, "Modificado (novo para antigo)"}, {3, "Modificado (antigo para novo)"},
    {4, "Criado (novo para antigo)"},     {5, "Criado (antigo para novo)"},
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

bool e_nota(std::string_view path) {
    return vault::extension(path) == "md";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] The explorer

std::optional<float> App::rolagem_para_revelar(const std::vector<ui_panels::TreeRow>& rows,
                                               float offset, float visivel) const {
    if (!session->tree->tree_selection) return std::nullopt;
    const auto linha =
        std::ranges::find(rows, *session->tree->tree_selection, &ui_panels::TreeRow::path);
    if (linha == rows.end()) return std::nullopt;
    const float topo = ALTURA_LINHA * static_cast<float>(linha - rows.begin());
    if (topo >= offset && topo + ALTURA_LINHA <= offset + visivel) return std::nullopt;
    return std::max(topo - visivel / 2, 0.0f);
}

void App::ui_explorer(gui::Ui& ui, gui::Rect painel) {
    if (!vault) return;
    cabecalho_do_explorer(ui, painel);
    gui::Context& ctx = ui.ctx();
    const gui::Rect area{
        {painel.min.x, painel.min.y + TOPO_LINHAS},
        {painel.max.x, std::max(painel.max.y - FAIXA_INFERIOR, painel.min.y + TOPO_LINHAS)}};

    // The empty area lies under the rows: what a row does not take is the root's.
    const gui::Response fundo = ui.interact(area, ID_AREA, gui::Sense::clickable());
    if (auto solto = ctx.dropped_payload_on_top<ui_panels::DraggedPath>(fundo)) {
        drop_into(*solto->path, "");
    }
    gui::context_menu(ui, fundo, [&](gui::Ui& menu) { folder_menu(menu, ""); });

    const std::vector<ui_panels::TreeRow>& rows =
        session->tree->tree_cache.rows(vault->entries(), vault->entries_version(),
                                       session->tree->expanded, session->tree->tree_sort);
    const std::optional<std::string> ativo = current_file();

    std::optional<float>& lembrada = ctx.memory<std::optional<float>>(ID_MEMORIA_ROLAGEM);
    gui::ScrollArea rolagem{.id_salt = ID_ROLAGEM, .shrink_width = false, .shrink_height = false};
    if (std::exchange(session->tree->tree_scroll_request, false)) {
        if (auto alvo = rolagem_para_revelar(rows, lembrada.value_or(0), area.height())) {
            rolagem.offset = gui::Vec2{0, *alvo};
        }
    }
    gui::Ui linhas = ui.child_at(area, gui::Layout::top_down());
    linhas.style_mut().spacing.item_spacing.y = 0;
    const gui::ScrollOutput out = rolagem.show_rows(
        linhas, ALTURA_LINHA, rows.size(), [&](gui::Ui& dentro, std::size_t de, std::size_t ate) {
            for (std::size_t i = de; i < ate; ++i) ui_tree_row(dentro, rows[i], ativo);
        });
    lembrada = out.offset.y;

    if (rows.empty()) {
        ui_chrome::texto(ui, VAZIO, proporcional(TAMANHO_NOME), palette.text_faint,
                         {painel.center().x, area.min.y + 30}, {0.5f, 0.5f});
    }
}

void App::cabecalho_do_explorer(gui::Ui& ui, gui::Rect painel) {
    using icons::Icon;
    const float x = painel.center().x, y = painel.min.y + 21;
    if (ui_chrome::icon_button(ui, palette, {x - 64, y}, Icon::Compose, "Nova nota", {"ex-note"},
                               false)
            .clicked) {
        actions.push_back(acoes::Command{Cmd::CreateNote});
    }
    if (ui_chrome::icon_button(ui, palette, {x - 32, y}, Icon::FolderPlus, "Nova pasta",
                               {"ex-folder"}, false)
            .clicked) {
        actions.push_back(acoes::NewFolder{});
    }
    const gui::Response ordem = ui_chrome::icon_button(ui, palette, {x, y}, Icon::SortUp,
                                                       "Mudar a ordem", {"ex-sort"}, false);
    // Before the popup is shown, so that a second click on the button closes it for good.
    if (ordem.clicked) gui::toggle_popup(ui.ctx(), ID_ORDEM);
    gui::popup_for(ui, ID_ORDEM, ordem, {.min_width = 250}, [&](gui::Ui& popup) {
        for (const Ordem& o : ORDENS) {
            if (gui::selectable(popup, session->tree->tree_sort == o.modo, o.linha).clicked) {
                session->tree->tree_sort = o.modo;
                gui::close_popup(popup.ctx());
            }
        }
    });
    if (ui_chrome::icon_button(ui, palette, {x + 32, y}, Icon::Strip,
                               "Revelar automaticamente o arquivo atual", {"ex-reveal"},
                               auto_reveal)
            .clicked) {
        auto_reveal = !auto_reveal;
        if (auto_reveal) {
            if (const std::optional<std::string> atual = current_file()) reveal_in_tree(*atual);
        }
    }
    const bool aberto = !session->tree->expanded.empty();
    if (ui_chrome::icon_button(ui, palette, {x + 64, y},
                               aberto ? Icon::ChevronsIn : Icon::ChevronsOut,
                               aberto ? "Recolher tudo" : "Expandir tudo", {"ex-collapse"}, false)
            .clicked) {
        toggle_collapse_all();
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] A row

void App::drop_into(std::string_view dragged, std::string_view target) {
    const std::string novo = vault::join(target, vault::file_name(dragged));
    // Already there, or a folder into itself or below itself.
    if (novo == dragged || refere(target, dragged)) return;
    actions.push_back(acoes::RenamePath{std::string(dragged), novo});
}

void App::ui_tree_row(gui::Ui& ui, const ui_panels::TreeRow& row,
                      const std::optional<std::string>& ativo) {
    gui::Context& ctx = ui.ctx();
    const gui::Response r =
        ui.allocate_response({ui.available_width(), ALTURA_LINHA}, gui::Sense::click_and_drag(),
                             gui::Id::make("tree-row", row.path));
    const float L = r.rect.min.x, T = r.rect.min.y, R = r.rect.max.x, B = r.rect.max.y;
    const float M = (T + B) / 2;
    const gui::Rect destaque{{L + 10, T}, {R - 9, B - 1}};
    const float X = L + ui_panels::recuo_do_nome(row.depth, false);
    const float inicio = L + ui_panels::recuo_do_nome(row.depth, row.is_dir);
    const bool editando = session->tree->rename && session->tree->rename->path == row.path;
    const bool ativa = !editando && ativo == row.path;
    const gui::Painter painter = ui.painter();

    if (ativa) {
        painter.rect_filled(destaque, gui::Rounding::same(6), palette.active_tint);
    } else if (!editando) {
        if (r.hovered) painter.rect_filled(destaque, gui::Rounding::same(6), palette.hover_tint);
        if (row.is_dir && session->tree->tree_selection == row.path) {
            painter.rect_stroke(destaque, gui::Rounding::same(6), {1, palette.text_faint});
        }
    }
    for (std::size_t i = 0; i < row.depth; ++i) {
        const float x = L + ui_panels::x_da_guia(i);
        painter.line_segment({x, T}, {x, B}, {1, palette.hover_tint});
    }
    if (row.is_dir) {
        const bool aberta = session->tree->expanded.contains(row.path);
        icons::paint(painter, X - 12, M, 13,
                     aberta ? icons::Icon::ChevronDown : icons::Icon::ChevronRight,
                     palette.text_faint);
        const std::optional<folder_colors::Cor> propria = cores.mostradas.get(row.path);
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
        float limite = R - 15;
        if (!row.is_dir && !e_nota(row.path)) limite = selo_da_extensao(ui, row.path, R, M) - 4;
        const gui::Color cor = r.hovered || ativa ? palette.text : palette.text_muted;
        const twemoji::Nome nome = twemoji::nome(ctx, rotulo, proporcional(TAMANHO_NOME), cor,
                                                 std::max(limite - inicio, 10.0f));
        twemoji::pinta_nome(painter, ctx, nome, {gui::Align::Min, gui::Align::Center}, {inicio, M},
                            cor, TAMANHO_NOME);
    }

    cliques_da_linha(ui, r, row);
    arrastar_e_soltar(ui, r, row, destaque, rotulo);
    if (editando) campo_de_renomear(ui, row, destaque, {{inicio, T + 4}, {R - 13, B - 3}});
}

float App::selo_da_extensao(gui::Ui& ui, std::string_view path, float R, float M) const {
    std::string maiusculas = vault::extension(path);
    for (char& c : maiusculas) c = platform::ascii::to_upper(c);
    gui::TextEngine& engine = gui::text_engine(ui.ctx());
    const gui::GalleyRef galley = engine.layout(gui::LayoutJob::single_section(
        std::move(maiusculas), gui::TextFormat::simple(theme::semi(10))));
    // Without an extension the badge stays, empty and 8 points wide.
    const float w = galley->text().empty() ? 0 : galley->rect().width();
    const gui::Rect selo{{R - 21 - w, M - 8}, {R - 13, M + 7}};
    ui.painter().rect_filled(selo, gui::Rounding::same(4), palette.hover_tint);
    if (!galley->text().empty()) {
        engine.paint(ui.painter(), *galley,
                     {selo.min.x + 4, selo.center().y - galley->rect().height() / 2},
                     palette.text_faint);
    }
    return selo.min.x;
}

void App::cliques_da_linha(gui::Ui& ui, const gui::Response& r, const ui_panels::TreeRow& row) {
    if (r.clicked) {
        session->tree->tree_selection = row.path;
        if (row.is_dir) {
            if (!session->tree->expanded.erase(row.path)) session->tree->expanded.insert(row.path);
        } else {
            const Clique clique = ui.ctx().input().modifiers.ctrl ? Clique::ComCtrl
                                  : r.double_clicked              ? Clique::Duplo
                                                                  : Clique::Simples;
            actions.push_back(acoes::OpenFromTree{row.path, clique});
        }
    }
    if (r.middle_clicked && !row.is_dir) {
        actions.push_back(acoes::OpenFromTree{row.path, Clique::ComCtrl});
    }
    if (r.secondary_clicked) session->tree->tree_selection = row.path;
    gui::context_menu(ui, r, [&](gui::Ui& menu) { tree_row_menu(menu, row.path, row.is_dir); });
}

void App::arrastar_e_soltar(gui::Ui& ui, const gui::Response& r, const ui_panels::TreeRow& row,
                            gui::Rect destaque, std::string_view rotulo) {
    gui::Context& ctx = ui.ctx();
    if (r.drag_started) {
        ctx.set_drag_payload(ui_panels::DraggedPath{std::make_shared<const std::string>(row.path)});
    }
    const std::optional<gui::Vec2>& ponteiro = ctx.pointer().position;
    if (r.dragged && ponteiro) {
        const twemoji::Nome nome =
            twemoji::nome(ctx, rotulo, proporcional(TAMANHO_NOME), palette.text, std::nullopt);
        twemoji::pinta_nome(ctx.layer_painter(gui::Order::Tooltip), ctx, nome,
                            {gui::Align::Min, gui::Align::Center},
                            {ponteiro->x + 14, ponteiro->y + 6}, palette.text, TAMANHO_NOME);
    }
    const std::optional<gui::Vec2>& sobre = ctx.pointer().hover;
    if (row.is_dir && ctx.drag_payload<ui_panels::DraggedPath>() && sobre &&
        r.rect.contains(*sobre)) {
        ui.painter().rect_stroke(destaque, gui::Rounding::same(6), {1.5f, palette.accent});
    }
    if (auto solto = ctx.dropped_payload_on_top<ui_panels::DraggedPath>(r)) {
        drop_into(*solto->path, row.is_dir ? std::string_view(row.path) : vault::parent(row.path));
    }
}

void App::campo_de_renomear(gui::Ui& ui, const ui_panels::TreeRow& row, gui::Rect destaque,
                            gui::Rect campo) {
    Rename estado = std::move(*session->tree->rename);
    session->tree->rename.reset();
    ui.painter().rect_stroke(destaque, gui::Rounding::same(8), {2, palette.accent});
    const bool primeiro = estado.focus;
    const gui::TextEditOutput out =
        ui_panels::campo_nome(ui, campo, ID_CAMPO, estado.text, primeiro, palette.text);
    if (primeiro) {
        estado.focus = false;
        session->tree->rename = std::move(estado);
        return;
    }
    if (!out.response.lost_focus) {
        session->tree->rename = std::move(estado);
        return;
    }
    const bool escape =
        out.ended_by == gui::Key::Escape || ui.ctx().input().events.key_pressed(gui::Key::Escape);
    if (escape) return;
    auto novo = ui_panels::novo_caminho_renomear(estado.path, estado.text, row.is_dir);
    if (!novo) {
        toast_por(std::move(novo.error()), 4);
    } else if (*novo) {
        actions.push_back(acoes::RenamePath{estado.path, std::move(**novo)});
    }
}

}  // namespace app
