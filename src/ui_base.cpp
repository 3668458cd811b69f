// The base table view: a base file shown as a table of notes under a header row with the
// base's filter, the columns menu and "Nova nota", each change written back into the file at
// once. The reading of the file, the rows and their order are kept in `BaseView` by what they
// depend on; a frame draws only the rows and the cells in view.
//
// Index
//   [SECTION] Pieces
//   [SECTION] Files the view does not edit
//   [SECTION] The header row and the columns menu
//   [SECTION] The table
//   [SECTION] The view

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app.h"
#include "app_base_view.h"
#include "app_side_panels.h"
#include "app_vault_images.h"
#include "gui/core/function_ref.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/widgets.h"
#include "theme.h"

namespace app {

namespace {

// ---------------------------------------------------------------------------------------------
// [SECTION] Pieces

constexpr float MARGEM_DA_MENSAGEM = 24;
constexpr float LARGURA_DO_FILTRO = 240;
constexpr float LARGURA_DO_MENU = 200;
constexpr float ALTURA_DO_MENU = 280;
// The header row, the body rows and `show_rows` all take this one height. `show_rows` is told it
// to work out which rows are in view, so a row that allocated another height would drift from the
// place the scroll area reckons for it.
constexpr float ALTURA_DA_LINHA = ALTURA_DA_LINHA_DA_BASE;
constexpr float RECUO_DO_TEXTO = 8;
constexpr float FOLGA_DA_CELULA = 6;  // a cell's text stops this far before its column's edge
constexpr float TAMANHO_DO_CABECALHO = 12.5f;
constexpr float TAMANHO_DA_CELULA = 13;
constexpr float TAMANHO_DO_TEXTO_LIDO = 13;
constexpr std::string_view DICA_DO_FILTRO = "Filtro: texto, tag:, path:, file:";
// The "Colunas" button toggles the popup under this id and `popup_for` shows it under the same
// one. If the two differed, the click would open nothing.
const gui::Id ID_DO_MENU = gui::Id::make("base-columns");

using Propriedades = std::map<std::string, std::size_t, std::less<>>;

// What the view's pieces read and where they queue what they ask for.
struct Vista {
    // Everything here is borrowed for one frame: `App::ui_base` builds the struct on its stack.
    // The edited base is not in it. It travels as a separate argument, so a signature shows
    // whether a piece may change it.
    const theme::Palette& palette;
    const vault::Vault& vault;
    BaseView& estado;
    std::vector<Action>& actions;
    std::string_view path;
};

gui::Rect recuado(gui::Rect r, float margem) {
    // The far corner is held at or beyond the near one, so a small rectangle gives an empty area
    // and not an inverted one. With a width of 30 and a margin of 24 the start is at 24, the end
    // would be at 6, and the `max` puts it back at 24.
    const gui::Vec2 inicio{r.min.x + margem, r.min.y + margem};
    return {inicio, {std::max(r.max.x - margem, inicio.x), std::max(r.max.y - margem, inicio.y)}};
}

// `texto` in `fonte`, `RECUO_DO_TEXTO` into `celula` and centred on its height, clipped `folga`
// before its right edge.
void texto_na_celula(const gui::Ui& ui, gui::Rect celula, std::string_view texto, gui::FontId fonte,
                     gui::Color cor, float folga) {
    if (texto.empty()) return;
    gui::TextEngine& engine = gui::text_engine(ui.ctx());
    const gui::GalleyRef galley =
        engine.layout_text(texto, gui::TextFormat::simple(std::move(fonte)), {});
    // The right edge of the clip is kept from passing the left one when `folga` is wider than the
    // cell. The text is not wrapped or shortened, so this clip is what stops a long value from
    // running into the next column.
    const gui::Rect corte{celula.min, {std::max(celula.max.x - folga, celula.min.x), celula.max.y}};
    const float y = std::round(celula.center().y - galley->rect().height() / 2);
    engine.paint(ui.painter().with_clip(corte), *galley, {celula.min.x + RECUO_DO_TEXTO, y}, cor);
}

// Column 0 is the note's name, which is not stored in `base.columns`; column k is `columns[k -
// 1]`. Callers therefore count `columns.size() + 1` columns and must keep k below that. The result
// is a view into `base`, good only until its columns change.
std::string_view coluna(const base::Base& base, std::size_t k) {
    return k == 0 ? base::NAME_COLUMN : std::string_view(base.columns[k - 1]);
}

// The columns [de, ate) that show inside the region's clip, of `colunas` columns `largura`
// wide from `esquerda`.
struct Faixa {
    std::size_t de = 0;
    std::size_t ate = 0;
};
Faixa colunas_visiveis(const gui::Ui& ui, float esquerda, float largura, std::size_t colunas) {
    const gui::Rect visivel = ui.clip_rect();
    // The position is clamped while still a float, because casting a negative float to `size_t` is
    // undefined. Columns to the left of the clip make it negative as soon as the table is scrolled
    // sideways.
    const auto coluna_em = [&](float x) {
        const float k = (x - esquerda) / largura;
        return static_cast<std::size_t>(std::clamp(k, 0.0f, static_cast<float>(colunas)));
    };
    const std::size_t de = coluna_em(std::floor(visivel.min.x));
    // Adding one column's width turns the last visible column into an exclusive end. With columns
    // 100 wide from 0 and a clip from 150 to 320, `de` is 1 and `ate` is 420 / 100, cut to 4, so
    // columns 1, 2 and 3 are drawn. The `max` keeps the range from running backwards when the clip
    // is empty.
    return {de, std::max(de, coluna_em(std::ceil(visivel.max.x) + largura))};
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Files the view does not edit

void sem_base(gui::Ui& ui, gui::Rect rect, const theme::Palette& palette) {
    gui::Ui regiao = ui.child_at(recuado(rect, MARGEM_DA_MENSAGEM), gui::Layout::top_down());
    gui::label(regiao, gui::WidgetText(BASE_NAO_EDITAVEL).with_color(palette.danger));
}

// The message and the file's text, read-only: nothing here can change the file.
void de_outro_formato(gui::Ui& ui, gui::Rect rect, std::string_view path, const vault::Doc& doc,
                      ui_chrome::TextoLido& texto_lido) {
    gui::Ui regiao = ui.child_at(recuado(rect, MARGEM_DA_MENSAGEM), gui::Layout::top_down());
    gui::label(regiao, BASE_DE_OUTRO_FORMATO);
    regiao.add_space(8);
    // Measured before the scroll area opens, so the text is given the width of the region around
    // it.
    const float largura = regiao.available_width();
    gui::ScrollArea{.id_salt = gui::Id::make("base-text", path), .shrink_width = false}.show(
        regiao, [&](gui::Ui& dentro) {
            // The text edit wants a string it could write to, so it gets the copy held by
            // `texto_lido`, asked for by path and stamp, and not the vault's own text. `editable =
            // false` below keeps that copy as it was read.
            std::string& texto = texto_lido.de(path, doc.stamp, doc.text);
            const gui::FontId mono{TAMANHO_DO_TEXTO_LIDO, gui::FontFamily::monospace()};
            gui::Context& ctx = dentro.ctx();
            gui::text_edit(dentro, gui::Id::make("base-text-edit", path), texto,
                           {.multiline = true,
                            .layouter = [&](std::string_view t,
                                            float w) { return texto_lido.layout(ctx, t, mono, w); },
                            .font = mono,
                            .desired_width = largura,
                            .frame = false,
                            .editable = false});
        });
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The header row and the columns menu

void menu_de_colunas(gui::Ui& ui, base::Base& base, const Propriedades& propriedades) {
    gui::ScrollArea{.max_height = ALTURA_DO_MENU}.show(ui, [&](gui::Ui& dentro) {
        for (const std::string_view nome : colunas_oferecidas(propriedades)) {
            // The box's state is worked out from `base.columns` in every frame and `marcada` is a
            // local, so ticking the box changes nothing until `marcar_coluna` is called. That call
            // alters the columns, not the property map the loop's names come from.
            bool marcada = std::ranges::find(base.columns, nome) != base.columns.end();
            if (gui::checkbox(dentro, marcada, nome).changed) {
                marcar_coluna(base.columns, nome, marcada);
            }
        }
    });
}

// `propriedades` comes as a function and is called inside the popup's body, so a frame that does
// not run that body does not ask for the counts.
void cabecalho(gui::Ui& ui, gui::Rect rect, const Vista& v, base::Base& base,
               gui::FunctionRef<const Propriedades&()> propriedades) {
    gui::Ui linha = ui.child_at(rect, gui::Layout::left_to_right(gui::Align::Center));
    gui::TextEditOptions filtro;
    filtro.hint = std::string(DICA_DO_FILTRO);
    filtro.margin = gui::Margin::symmetric(8, 6);
    filtro.desired_width = LARGURA_DO_FILTRO;
    // The edit writes straight into the frame's copy of the base. `App::ui_base` asks for the rows
    // after this call, so what is typed filters the table in the same frame.
    gui::text_edit(linha, gui::Id::make("base-filter", v.path), base.filter, filtro);
    const gui::Response colunas = gui::button(linha, "Colunas");
    if (colunas.clicked) gui::toggle_popup(linha.ctx(), ID_DO_MENU);
    if (gui::button(linha, "Nova nota").clicked) {
        v.actions.push_back(acoes::NewNote{pasta_da_base(v.path)});
    }
    gui::popup_for(linha, ID_DO_MENU, colunas,
                   {.close = gui::PopupClose::OnClickOutside, .min_width = LARGURA_DO_MENU},
                   [&](gui::Ui& menu) { menu_de_colunas(menu, base, propriedades()); });
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The table

void cabecalhos(gui::Ui& ui, const Vista& v, base::Base& base, float largura, std::size_t n) {
    // The row takes the width of all n columns even though few may be drawn, since the horizontal
    // scroll area needs the full extent. Cells outside the clip get neither a click area nor text.
    const gui::Response linha = ui.allocate_response(
        {largura * static_cast<float>(n), ALTURA_DA_LINHA}, gui::Sense::hover());
    const gui::Rect r = linha.rect;
    const Faixa faixa = colunas_visiveis(ui, r.min.x, largura, n);
    // Applied after the loop, because the loop reads the names and labels from `base` and the
    // click changes it.
    std::optional<std::size_t> clicada;
    for (std::size_t k = faixa.de; k < faixa.ate; ++k) {
        const float x = r.min.x + largura * static_cast<float>(k);
        const gui::Rect celula{{x, r.min.y}, {x + largura, r.max.y}};
        const std::string_view nome = coluna(base, k);
        // An index in the id too: a column listed twice has two headers, each its own click.
        if (ui.interact(celula, gui::Id::make("base-head", nome, k), gui::Sense::clickable())
                .clicked) {
            clicada = k;
        }
        texto_na_celula(ui, celula, rotulo_do_cabecalho(base, nome),
                        theme::semi(TAMANHO_DO_CABECALHO), v.palette.text_muted, 0);
    }
    // The name is copied into a string first: `coluna` returns a view that may point into the very
    // base this call is allowed to change.
    if (clicada) clicar_no_cabecalho(base, std::string(coluna(base, *clicada)));
    ui.painter().line_segment({r.min.x, r.max.y - 0.5f}, {r.max.x, r.max.y - 0.5f},
                              {.width = 1, .color = v.palette.text_faint});
}

void linhas_da_tabela(gui::Ui& ui, const Vista& v, const base::Base& base,
                      const BaseView::Linhas& linhas, const BaseView::Ordem& ordem, float largura,
                      std::size_t de, std::size_t ate) {
    const std::size_t n = base.columns.size() + 1;
    const gui::FontId fonte{TAMANHO_DA_CELULA, gui::FontFamily::proportional()};
    for (std::size_t i = de; i < ate; ++i) {
        // `ordem` depends on the sort column alone. The direction is applied here, when a position
        // on screen is turned into an index into `linhas.paths`, so reversing the table needs no
        // new order.
        const std::string& path = linhas.paths[linha_mostrada(ordem, i, base.descending)];
        // The id comes from the note's path and not from the row number, so a row keeps its
        // identity when the sort or the filter moves it.
        const gui::Response linha =
            ui.allocate_response({largura * static_cast<float>(n), ALTURA_DA_LINHA},
                                 gui::Sense::clickable(), gui::Id::make("base-row", path));
        const gui::Rect r = linha.rect;
        // Painted before the cells, so that the tint lies under their text.
        if (linha.hovered) {
            ui.painter().rect_filled(r, gui::Rounding::same(4), v.palette.hover_tint);
        }
        const Faixa faixa = colunas_visiveis(ui, r.min.x, largura, n);
        for (std::size_t k = faixa.de; k < faixa.ate; ++k) {
            const float x = r.min.x + largura * static_cast<float>(k);
            texto_na_celula(ui, {{x, r.min.y}, {x + largura, r.max.y}},
                            base::cell(v.vault, path, coluna(base, k)), fonte,
                            k == 0 ? v.palette.accent_text : v.palette.text, FOLGA_DA_CELULA);
        }
        ui.painter().line_segment({r.min.x, r.max.y - 0.5f}, {r.max.x, r.max.y - 0.5f},
                                  {.width = 1, .color = v.palette.border});
        if (linha.clicked) {
            v.actions.push_back(acoes::Open{path, ui.ctx().input().modifiers.ctrl});
        }
    }
}

void tabela(gui::Ui& ui, gui::Rect rect, float largura_da_vista, const Vista& v, base::Base& base) {
    const std::size_t n = base.columns.size() + 1;
    const float largura = largura_da_coluna(largura_da_vista, n);
    gui::Ui regiao = ui.child_at(rect, gui::Layout::top_down());
    // With the default gap between items the header and rows would stand further apart than
    // `ALTURA_DA_LINHA`, the pitch that `show_rows` is given.
    regiao.style_mut().spacing.item_spacing.y = 0;
    // The header sits inside the horizontal area but outside the vertical one below. It moves
    // sideways together with its columns and stays in place while the rows scroll.
    gui::ScrollArea::horizontal_only()
        .salt(gui::Id::make("base-h", v.path))
        .show(regiao, [&](gui::Ui& dentro) {
            cabecalhos(dentro, v, base, largura, n);
            // `estado.linhas` must already be filled: `App::ui_base` calls `linhas_de` before it
            // calls this. The order is asked for after `cabecalhos`, so a click on a header sorts
            // the table in the same frame.
            const BaseView::Linhas& linhas = *v.estado.linhas;
            const BaseView::Ordem& ordem = v.estado.ordem_de(v.vault, base.sort);
            gui::ScrollArea corpo =
                gui::ScrollArea::vertical_only().salt(gui::Id::make("base-v", v.path));
            // The body is made as wide as all the columns together, not as the visible part, and
            // is kept from shrinking, so that rows and header cover the same width.
            corpo.max_width = largura * static_cast<float>(n);
            corpo.shrink_width = false;
            corpo.shrink_height = false;
            corpo.show_rows(dentro, ALTURA_DA_LINHA, linhas.paths.size(),
                            [&](gui::Ui& rows, std::size_t de, std::size_t ate) {
                                linhas_da_tabela(rows, v, base, linhas, ordem, largura, de, ate);
                            });
        });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] The view

void App::ui_base(gui::Ui& ui, gui::Rect rect, std::string_view path) {
    const vault::Doc* doc = vault ? vault->doc(path) : nullptr;
    if (!doc || doc->not_utf8) {
        sem_base(ui, rect, palette);
        return;
    }
    const std::optional<base::Base>& lida = session->bases->ler(path, *doc);
    if (!lida) {
        de_outro_formato(ui, rect, path, *doc, session->images->texto_lido);
        return;
    }
    // The pieces edit this copy while `lida` stays as read, which gives the end of the function
    // something to compare with.
    base::Base base = *lida;
    const Vista v{palette, *vault, *session->bases, actions, path};
    const PlantaDaBase planta = planta_da_base(rect);
    // The lambda's return type is spelled out because a deduced one would drop the reference and
    // hand back a copy of the whole map.
    cabecalho(ui, planta.cabecalho, v, base,
              [&]() -> const Propriedades& { return contagem_de_propriedades(); });
    const BaseView::Linhas& linhas =
        session->bases->linhas_de(*vault, base.filter, session->panels->panel_cache.dobras);
    gui::Ui contagem = ui.child_at(planta.contagem, gui::Layout::top_down());
    gui::label(contagem, gui::WidgetText(fmt::format("{} resultado(s)", linhas.paths.size()))
                             .with_color(palette.text_faint));
    tabela(ui, planta.tabela, rect.width(), v, base);
    // Compared by value, so a frame without an edit, or with one that leaves the base equal to
    // what was read, writes nothing. A refusal to write comes back as a message and is shown as a
    // toast.
    if (base == *lida) return;
    if (auto recusa = session->bases->gravar(*vault, path, base)) toast(std::move(*recusa));
}

}  // namespace app
