// The centre pane: the side note, the view header with history, breadcrumb and mode toggles,
// and the body of the active tab handed to its view; the new-tab page and the other-file view.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "app.h"
#include "app_link_graph.h"
#include "app_tree_panel.h"
#include "app_vault_images.h"
#include "frontmatter.h"
#include "gui/text/text.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/widgets.h"
#include "twemoji.h"
#include "ui_chrome.h"
#include "ui_graph.h"
#include "ui_note.h"
#include "vault_paths.h"

namespace ui_chrome {

namespace {

// Splits into geometry and drawing: the ui_chrome functions compute rectangles, slots and labels
// from plain values, and the App methods draw with them and react to clicks. App::ui_center runs
// the side note first, since its result decides how wide the header and body are. The body is then
// chosen by the kind of view in the active tab and, for a file, by its extension. Most clicks are
// queued in `actions`, while closing the side note, showing a folder in the tree and toggling the
// file menu change state at once.
constexpr float INICIO_DA_TRILHA = 76;
// The breadcrumb may run up to 76 from the right edge, across the place of the source toggle
// centred at 82, because the toggles are drawn only for notes and notes have no breadcrumb.
constexpr float FIM_DA_TRILHA = 76;
// The toolbar shares its row with both toggles, so it stops 20 short of the centre of the source
// toggle, which sits 82 from the right edge.
constexpr float FIM_DA_BARRA = 102;
constexpr float VAGA_DA_BARRA = 28;
// The two history boxes are centred 28 apart, so a width of 26 leaves 2 between them and their
// click areas never overlap.
constexpr gui::Vec2 CAIXA_DO_HISTORICO{26, 24};

constexpr float LARGURA_DA_NOVA_ABA = 240;
constexpr float ALTURA_DO_BOTAO = 38;
constexpr float PASSO_DO_BOTAO = 44;
// A new-tab button's room beside its label: the icon's before it, the gap to the chip and the
// chip's padding (6 + 14 beside its text, 8 to the button's edge), or the edge alone.
constexpr float ANTES_DO_ROTULO = 37;
constexpr float VOLTA_DO_CHIP = 6 + 20 + 8;
constexpr float FIM_SEM_CHIP = 8;
constexpr float MARGEM_DA_NOVA_ABA = 24;

// The order here is the order on screen. The last field names the plugin that an entry depends on,
// as compared in entradas_ligadas; an entry that leaves it empty is shown whatever is switched
// off.
constexpr EntradaNovaAba NOVA_ABA[] = {
    {icons::Icon::Compose, "Nova nota", "Ctrl + N", app::Cmd::CreateNote, ""},
    {icons::Icon::BoxList, "Nova base", "", app::Cmd::CreateBase, "bases"},
    {icons::Icon::Boards, "Novo canvas", "", app::Cmd::CreateCanvas, "canvas"},
    {icons::Icon::Search, "Abrir arquivo existente", "Ctrl + O", app::Cmd::QuickSwitcher,
     "switcher"},
};

}  // namespace

// The split is floored to a whole unit: an area from 0 to 1001 splits at 500. Without a side note
// `split` stays empty and the pane reaches the right edge of the area.
Centro centro(gui::Rect area, bool com_nota_lateral) {
    const float x0 = area.min.x, y0 = area.min.y, y1 = area.max.y;
    Centro c;
    if (com_nota_lateral) c.split = std::floor((x0 + area.max.x) / 2);
    c.xr = c.split.value_or(area.max.x);
    c.cy = y0 + 18;
    // In an area shorter than the header, the header is cut at the bottom edge and the body
    // becomes empty instead of inverted.
    const float base = std::min(y0 + ALTURA_DO_CABECALHO, y1);
    c.cabecalho = {{x0, y0}, {c.xr, base}};
    c.corpo = {{x0, base}, {c.xr, y1}};
    return c;
}

// The note starts one unit after the split, and the dividing line sits at split + 0.5 so that its
// stroke of 1 fills exactly that unit. With 400 left for the note, the scroll region is 352 wide
// and the text 344. The lower limits keep the title at 40 and the text at 120 or more in a very
// narrow pane, where they may be wider than their region.
NotaLateral nota_lateral(gui::Rect area, float split) {
    const float x1 = area.max.x, y0 = area.min.y;
    const float esquerda = split + 1;
    const float w = x1 - esquerda;
    return {.titulo = {(esquerda + x1) / 2, y0 + 20},
            .largura_titulo = std::max(w - 100, 40.0f),
            .abrir = {esquerda + 22, y0 + 20},
            .fechar = {x1 - 22, y0 + 20},
            .conteudo = {{esquerda + 24, y0 + ALTURA_DO_CABECALHO},
                         {std::max(x1 - 24, esquerda + 24), std::max(area.max.y, y0 + 40)}},
            .largura = std::max(w - 56, 120.0f),
            .x_linha = split + 0.5f};
}

// The left controls are measured from x0 and the right ones from xr, so a narrow pane brings the
// two groups together. The trail's right edge is held at or after its left one, and the clamps in
// trilha depend on that order.
Cabecalho cabecalho(float x0, float y0, float xr) {
    const float cy = y0 + 18;
    return {.voltar = gui::Rect::from_center({x0 + 27, cy}, CAIXA_DO_HISTORICO),
            .avancar = gui::Rect::from_center({x0 + 55, cy}, CAIXA_DO_HISTORICO),
            .leitura = {xr - 54, cy},
            .codigo = {xr - 82, cy},
            .mais_opcoes = {xr - 26, cy},
            .trilha = {
                {x0 + INICIO_DA_TRILHA, y0},
                {std::max(xr - FIM_DA_TRILHA, x0 + INICIO_DA_TRILHA), y0 + ALTURA_DO_CABECALHO}}};
}

// Counts whole slots of 28 between the start of the row and the toggles. With x0 = 0 and xr = 400
// there are 222 units, so 7 slots: 7 buttons all fit, while 10 give 6 buttons and the overflow
// flag.
VagasDaBarra vagas_da_barra(float x0, float xr, std::size_t n) {
    const float sobra = (xr - FIM_DA_BARRA) - (x0 + INICIO_DA_TRILHA);
    const float cabem = std::max(std::floor(sobra / VAGA_DA_BARRA), 0.0f);
    if (n == 0 || cabem < 1) return {};
    const auto vagas = static_cast<std::size_t>(cabem);
    // One slot is given up for the overflow control. With a single slot and several buttons the
    // result is therefore 0 buttons with the flag set, which is different from having nothing to
    // show.
    if (n > vagas) return {vagas - 1, true};
    return {n, false};
}

// Reading mode wins over source mode: with both flags set, the source toggle is not marked active.
// The reading icon and both hints describe what the next click will do, not the current mode.
Alternadores alternadores(bool reading, bool source) {
    const bool codigo = source && !reading;
    return {.leitura = reading ? icons::Icon::Pencil : icons::Icon::Book,
            .dica_leitura = reading ? "Voltar a editar (Ctrl+E)" : "Modo de leitura (Ctrl+E)",
            .codigo_ativo = codigo,
            .dica_codigo = codigo ? "Voltar à edição ao vivo" : "Modo código-fonte"};
}

// Gives one segment for each folder and then the display name, so "a/b/nota.md" yields "a", "b"
// and the name of the note. The result is never empty, even for a path without a slash. The folder
// segments are views into `path`, which must outlive them.
std::vector<std::string_view> segmentos_da_trilha(std::string_view path) {
    std::vector<std::string_view> segmentos;
    std::size_t inicio = 0;
    for (std::size_t barra = path.find('/'); barra != std::string_view::npos;
         barra = path.find('/', inicio)) {
        segmentos.push_back(path.substr(inicio, barra - inicio));
        inicio = barra + 1;
    }
    // The last segment is computed from the whole path rather than from what follows the last
    // slash, so the breadcrumb shows the same name as other callers of display_name with these
    // arguments.
    segmentos.push_back(vault::display_name(path, false));
    return segmentos;
}

VistaDoArquivo vista_do_arquivo(std::string_view path) {
    if (vault::extension_is(path, "md")) return VistaDoArquivo::Nota;
    if (vault::extension_is(path, "canvas")) return VistaDoArquivo::Canvas;
    if (vault::extension_is(path, "base")) return VistaDoArquivo::Base;
    return VistaDoArquivo::Outro;
}

std::span<const EntradaNovaAba> entradas_da_nova_aba() {
    return NOVA_ABA;
}

// Returns positions in NOVA_ABA, not copies of the entries, and keeps the table's order. With
// "canvas" switched off the result is 0, 1, 3, so a position in this list is not a position in the
// table.
std::vector<std::size_t> entradas_ligadas(std::span<const std::string> plugins_off) {
    std::vector<std::size_t> ligadas;
    for (std::size_t i = 0; i < std::size(NOVA_ABA); ++i) {
        const std::string_view recurso = NOVA_ABA[i].recurso;
        if (recurso.empty() || std::ranges::find(plugins_off, recurso) == plugins_off.end()) {
            ligadas.push_back(i);
        }
    }
    return ligadas;
}

// All the buttons share the width of the one that needs most. A label of 150 with a shortcut of 50
// needs 37 + 150 + 34 + 50 = 271. A body of 800 allows that, a body of 300 limits it to 252, and a
// body of 200 still gets the minimum of 240.
float largura_da_nova_aba(gui::TextEngine& engine, std::span<const std::size_t> ligadas,
                          float corpo) {
    const auto largura = [&](std::string_view texto, float tamanho) {
        return engine
            .layout(gui::LayoutJob::single_section(std::string(texto),
                                                   gui::TextFormat::simple(gui::FontId{tamanho})))
            ->rect()
            .width();
    };
    float maior = LARGURA_DA_NOVA_ABA;
    for (const std::size_t i : ligadas) {
        const EntradaNovaAba& entrada = NOVA_ABA[i];
        const float depois =
            entrada.atalho.empty() ? FIM_SEM_CHIP : VOLTA_DO_CHIP + largura(entrada.atalho, 12);
        maior = std::max(maior, std::ceil(ANTES_DO_ROTULO + largura(entrada.rotulo, 13) + depois));
    }
    return std::max(LARGURA_DA_NOVA_ABA, std::min(maior, corpo - 2 * MARGEM_DA_NOVA_ABA));
}

// Here `i` and `n` count the visible buttons, so hidden entries leave no hole in the column.
gui::Rect botao_da_nova_aba(gui::Rect corpo, std::size_t n, std::size_t i, float largura) {
    const float esquerda = std::round((corpo.min.x + corpo.max.x) / 2 - largura / 2);
    // A column of n buttons is 44n - 6 high, as the last one has no gap below it, and it is
    // centred and then raised by 7. In a body from 0 to 600 with 4 buttons the first top is 300 -
    // 85 - 7 = 208 and the last button ends at 378.
    const float t0 =
        (corpo.min.y + corpo.max.y) / 2 - (PASSO_DO_BOTAO * static_cast<float>(n) - 6) / 2 - 7;
    const float topo = std::round(t0 + PASSO_DO_BOTAO * static_cast<float>(i));
    return {{esquerda, topo}, {esquerda + largura, topo + ALTURA_DO_BOTAO}};
}

std::string nao_exibivel(std::string_view path) {
    return std::string(vault::file_name(path)) + " não pode ser exibido aqui.";
}

// Keeps an editable copy of one document at a time, because the text widget needs a mutable
// string. The copy is renewed only when the path or the stamp changes, so a caller must pass a new
// stamp whenever the text changes, or the old text is returned.
std::string& TextoLido::de(std::string_view path, std::uint64_t stamp, std::string_view texto) {
    if (path != path_ || stamp != stamp_) {
        path_ = path;
        stamp_ = stamp;
        texto_ = texto;
        // The stored layout must go together with the text. layout() recognises the copy by
        // address and length alone, so a new text of equal length in the same buffer would
        // otherwise be drawn with the old glyphs.
        disposto_.reset();
    }
    return texto_;
}

// Reuses the last layout while the text is the kept copy and the font, width and scale are the
// same, which spares a long file from being laid out again on each frame. Text from elsewhere is
// laid out normally and does not replace the stored result.
gui::GalleyRef TextoLido::layout(gui::Context& ctx, std::string_view texto, gui::FontId fonte,
                                 float largura) {
    // The scale is part of the key because the same font and width can give different glyphs and
    // positions once the pixels per point change.
    const float escala = ctx.input().pixels_per_point;
    const bool copia = texto.data() == texto_.data() && texto.size() == texto_.size();
    if (copia && disposto_ && disposto_->fonte == fonte && disposto_->largura == largura &&
        disposto_->escala == escala) {
        return disposto_->galley;
    }
    gui::GalleyRef galley = gui::text_engine(ctx).layout_text(
        texto, gui::TextFormat::simple(fonte), gui::TextWrapping{.max_width = largura});
    if (copia) disposto_ = Disposto{galley, fonte, largura, escala};
    return galley;
}

}  // namespace ui_chrome

namespace app {

namespace {

constexpr float TAMANHO_DO_TITULO = 13;
constexpr float TAMANHO_DA_SETA = 17;
constexpr float ESPACO_ANTES_DA_NOTA = 16;
constexpr float ESPACO_DEPOIS_DA_NOTA = 80;
constexpr float RAIO_DA_PILULA = 19;
constexpr gui::Vec2 MARGEM_DO_ARQUIVO{24, 24};
// Must match INICIO_DA_TRILHA, from which vagas_da_barra counts the free room. A larger value here
// would push the last buttons towards the toggles.
constexpr float INICIO_DA_BARRA = 76;

gui::FontId regular(float size) {
    return {size, gui::FontFamily::proportional()};
}

// True for a tab on a Markdown file. Such a tab gets the toggles and the toolbar in its header
// where the others get the breadcrumb, and barra_da_nota relies on this test having passed.
bool na_trilha_da_nota(const Tab& tab) {
    const auto* file = std::get_if<FileView>(&tab.view);
    return file && ui_chrome::vista_do_arquivo(file->path) == ui_chrome::VistaDoArquivo::Nota;
}

// One line of text centred on a point.
void centrado(const gui::Painter& painter, gui::TextEngine& engine, std::string_view texto,
              gui::FontId font, gui::Color cor, gui::Vec2 ponto) {
    const auto galley = engine.layout(
        gui::LayoutJob::single_section(std::string(texto), gui::TextFormat::simple(font)));
    engine.paint(painter, *galley, ponto - galley->rect().size() / 2, cor);
}

void alternadores_da_nota(App& app, gui::Ui& ui, const ui_chrome::Cabecalho& h, const Tab& tab);
void barra_da_nota(App& app, gui::Ui& ui, const ui_chrome::Centro& c, const Tab& tab);
void mostrar_pasta_na_arvore(App& app, const std::string& pasta);
bool seta_do_historico(gui::Ui& ui, const theme::Palette& palette, gui::Rect caixa,
                       icons::Icon icon, std::string_view tooltip, bool ligada,
                       std::string_view id);
void trilha(App& app, gui::Ui& ui, const ui_chrome::Cabecalho& h, float cy,
            std::span<const std::string_view> segmentos, bool pastas);
void ui_tab_body(App& app, gui::Ui& ui, gui::Rect corpo);

}  // namespace

// The split comes from what ui_side_pane returns and not from `side_note` itself, since that call
// may drop a note that no longer exists or close it while still having drawn it.
void App::ui_center(gui::Ui& ui, gui::Rect area) {
    const bool lateral = ui_side_pane(ui, area);
    const ui_chrome::Centro c = ui_chrome::centro(area, lateral);
    ui_view_header(ui, c);
    ui_tab_body(*this, ui, c.corpo);
}

bool App::ui_side_pane(gui::Ui& ui, gui::Rect area) {
    if (!session->side_note) return false;
    // A side note whose entry has left the vault, or that has no vault at all, is dropped here,
    // and the centre takes the full width in the same frame.
    if (!vault || !vault->entries().contains(*session->side_note)) {
        session->side_note.reset();
        return false;
    }
    // The path is kept for the whole frame: the close button clears `side_note` at once.
    const std::string path = *session->side_note;
    // Repeats the split that ui_center computes afterwards from the same area, so both halves meet
    // at the same line. Passing true guarantees that `split` holds a value.
    const ui_chrome::Centro c = ui_chrome::centro(area, true);
    const ui_chrome::NotaLateral lado = ui_chrome::nota_lateral(area, *c.split);
    gui::Context& ctx = ui.ctx();
    const gui::Painter painter = ui.painter();

    const twemoji::Nome titulo =
        twemoji::nome(ctx, vault::display_name(path, false), regular(TAMANHO_DO_TITULO),
                      palette.text_muted, lado.largura_titulo);
    twemoji::pinta_nome(painter, ctx, titulo,
                        {.horizontal = gui::Align::Center, .vertical = gui::Align::Center},
                        lado.titulo, palette.text_muted, TAMANHO_DO_TITULO);
    if (ui_chrome::icon_button(ui, palette, lado.fechar, icons::Icon::Cross,
                               "Fechar o painel lateral", {"side-close"}, false)
            .clicked) {
        session->side_note.reset();
    }
    if (ui_chrome::icon_button(ui, palette, lado.abrir, icons::Icon::Pencil, "Editar em uma aba",
                               {"side-open"}, false)
            .clicked) {
        actions.push_back(acoes::Open{path, true});
    }

    // The body is a view into the document, so the reading view's memo sees the same text.
    const vault::Doc* doc = vault->doc(path);
    const std::string_view corpo = frontmatter::split(doc ? doc->text : std::string_view()).body;
    gui::Ui regiao = ui.child_at(lado.conteudo, gui::Layout::top_down());
    // The path is part of the salt so that the scroll state belongs to the note: another note
    // opened in this pane does not take over the previous one's position.
    gui::ScrollArea scroll = gui::ScrollArea::vertical_only().salt(gui::Id::make("side", path));
    scroll.shrink_width = false;
    scroll.shrink_height = false;
    scroll.show(regiao, [&](gui::Ui& dentro) {
        dentro.set_width(lado.largura);
        // With the spacing between items at zero, the gaps above and below the text are exactly
        // the two spaces added around it.
        dentro.style_mut().spacing.item_spacing.y = 0;
        dentro.add_space(ESPACO_ANTES_DA_NOTA);
        render_markdown(dentro, path, corpo, lado.largura, 0);
        dentro.add_space(ESPACO_DEPOIS_DA_NOTA);
    });
    painter.line_segment({lado.x_linha, area.min.y}, {lado.x_linha, area.max.y},
                         gui::Stroke{1, palette.border});
    // Still true when the close button was clicked in this frame: the note has already been drawn
    // on the right half, so the header and body must keep to the left half until the next frame.
    return true;
}

// Needs `active` to be a valid index into `tabs`. Commands are queued rather than run here, so the
// references to the tab and its file hold while the rest of the header is drawn.
void App::ui_view_header(gui::Ui& ui, const ui_chrome::Centro& c) {
    const Tab& tab = tabs[active];
    const float x0 = c.cabecalho.min.x, y0 = c.cabecalho.min.y;
    const ui_chrome::Cabecalho h = ui_chrome::cabecalho(x0, y0, c.xr);
    // A toolbar switched off forgets its menus: shown again, it starts with none open.
    if (!config.settings.show_toolbar) {
        ui.ctx().forget<ui_chrome::EstadoBarra>(ui_chrome::ID_ESTADO_BARRA);
    }
    const bool voltar = seta_do_historico(ui, palette, h.voltar, icons::Icon::ArrowLeft,
                                          "Voltar (Ctrl+Alt+←)", !tab.back.empty(), "history-back");
    const bool avancar =
        seta_do_historico(ui, palette, h.avancar, icons::Icon::ArrowRight, "Avançar (Ctrl+Alt+→)",
                          !tab.forward.empty(), "history-forward");
    if (voltar) actions.push_back(acoes::Command{Cmd::Back});
    if (avancar) actions.push_back(acoes::Command{Cmd::Forward});

    const auto* file = std::get_if<FileView>(&tab.view);
    if (!file) {
        const std::string titulo = tab_title(active);
        // The segment is a view into `titulo`, which is why the title is kept in a named variable
        // until the breadcrumb has been drawn.
        const std::string_view segmento = titulo;
        trilha(*this, ui, h, c.cy, {&segmento, 1}, false);
    } else if (!na_trilha_da_nota(tab)) {
        trilha(*this, ui, h, c.cy, ui_chrome::segmentos_da_trilha(file->path), true);
    } else {
        alternadores_da_nota(*this, ui, h, tab);
        barra_da_nota(*this, ui, c, tab);
    }

    const gui::Response mais = ui_chrome::icon_button(
        ui, palette, h.mais_opcoes, icons::Icon::DotsVertical, "Mais opções", {"view-menu"}, false);
    // A tab without a file has no file menu, so the same button opens the command palette instead.
    if (mais.clicked && !file) actions.push_back(acoes::Command{Cmd::CommandPalette});
    if (!file) return;
    // The toggle comes before the test below so that the test sees the effect of this frame's
    // click.
    if (mais.clicked) gui::toggle_popup(ui.ctx(), ui_chrome::ID_MENU_DO_ARQUIVO);
    if (gui::is_popup_open(ui.ctx(), ui_chrome::ID_MENU_DO_ARQUIVO)) {
        menu_do_arquivo(ui, file->path, na_trilha_da_nota(tab), mais.rect, palette);
    }
}

namespace {

// A disabled arrow still registers its area, but it returns before the hover tint, the tooltip and
// the click are looked at, so the caller can never receive true for an empty history.
bool seta_do_historico(gui::Ui& ui, const theme::Palette& palette, gui::Rect caixa,
                       icons::Icon icon, std::string_view tooltip, bool ligada,
                       std::string_view id) {
    const gui::Response r = ui.interact(caixa, gui::Id::make(id), gui::Sense::clickable());
    const gui::Painter painter = ui.painter();
    const gui::Vec2 meio = caixa.center();
    if (!ligada) {
        icons::paint(painter, meio.x, meio.y, TAMANHO_DA_SETA, icon, palette.text_faint);
        return false;
    }
    if (r.hovered) painter.rect_filled(caixa, gui::Rounding::same(5), palette.hover_tint);
    icons::paint(painter, meio.x, meio.y, TAMANHO_DA_SETA, icon, palette.text_muted);
    gui::tooltip_on_hover(ui, r, tooltip);
    return r.clicked;
}

// Lays the segments out from left to right and rebuilds the folder path as it goes. `pastas` is
// false for a plain title, whose segments are not folders. The last segment is shown in the strong
// colour and does nothing when clicked.
void trilha(App& app, gui::Ui& ui, const ui_chrome::Cabecalho& h, float cy,
            std::span<const std::string_view> segmentos, bool pastas) {
    gui::Context& ctx = ui.ctx();
    const gui::Painter painter = ui.painter().with_clip(h.trilha);
    const gui::FontId fonte = regular(TAMANHO_DO_TITULO);
    gui::TextEngine& engine = gui::text_engine(ctx);
    const float separador =
        engine.layout(gui::LayoutJob::single_section(" / ", gui::TextFormat::simple(fonte)))
            ->rect()
            .width() +
        4;
    const float limite = h.trilha.max.x;
    const float topo = std::max(h.trilha.min.y, cy - 10);
    const float base = std::min(h.trilha.max.y, cy + 10);
    std::string pasta;
    float x = h.trilha.min.x;
    for (std::size_t i = 0; i < segmentos.size(); ++i) {
        const bool ultimo = i + 1 == segmentos.size();
        // Built first in the muted colour only to learn the width: the click box needs it, and the
        // hover state that decides the colour is known only after the box exists. If the colour
        // turns out different, the name is built again below.
        twemoji::Nome nome = twemoji::nome(ctx, segmentos[i], fonte, app.palette.text_muted, {});
        const float largura = nome.galley->rect().width();
        // Past the clip the box is empty rather than inverted.
        const float esquerda = std::clamp(x, h.trilha.min.x, limite);
        // With a trail from 76 to 540, a segment at 500 that is 80 wide gets a box from 500 to
        // 540, and one at 600 gets an empty box at 540. Hidden text therefore cannot be clicked
        // over the buttons on the right.
        const gui::Rect caixa{{esquerda, topo}, {std::clamp(x + largura, esquerda, limite), base}};
        const gui::Response r =
            ui.interact(caixa, gui::Id::make("crumb", i), gui::Sense::clickable());
        const gui::Color cor = ultimo || r.hovered ? app.palette.text : app.palette.text_muted;
        if (cor != app.palette.text_muted) nome = twemoji::nome(ctx, segmentos[i], fonte, cor, {});
        twemoji::pinta_nome(painter, ctx, nome, {.vertical = gui::Align::Center}, {x, cy}, cor,
                            TAMANHO_DO_TITULO);
        x += largura;
        if (ultimo) break;
        if (!pasta.empty()) pasta += '/';
        // The segment is appended before the click is handled, so `pasta` ends with the clicked
        // folder: in "a/b/nota.md" a click on the second segment gives "a/b".
        pasta += segmentos[i];
        centrado(painter, engine, "/", fonte, app.palette.text_faint, {x + separador / 2, cy});
        x += separador;
        if (r.clicked && pastas) mostrar_pasta_na_arvore(app, pasta);
    }
}

// Acts at once instead of going through `actions`. The panel is opened and switched to the files
// before the folder is revealed, and the folder itself is added to the expanded set so that its
// contents show too.
void mostrar_pasta_na_arvore(App& app, const std::string& pasta) {
    app.left_open = true;
    app.left_view = LeftPanel::Files;
    app.session->tree->expanded.insert(pasta);
    app.reveal_in_tree(pasta);
}

void alternadores_da_nota(App& app, gui::Ui& ui, const ui_chrome::Cabecalho& h, const Tab& tab) {
    const ui_chrome::Alternadores estado = ui_chrome::alternadores(tab.reading, tab.source);
    if (ui_chrome::icon_button(ui, app.palette, h.leitura, estado.leitura, estado.dica_leitura,
                               {"reading-toggle"}, false)
            .clicked) {
        app.actions.push_back(acoes::Command{Cmd::ToggleReading});
    }
    if (ui_chrome::icon_button(ui, app.palette, h.codigo, icons::Icon::Code, estado.dica_codigo,
                               {"source-toggle"}, estado.codigo_ativo)
            .clicked) {
        app.actions.push_back(acoes::Command{Cmd::ToggleSource});
    }
}

// The tab must hold a FileView, otherwise std::get throws; ui_view_header calls this only after
// na_trilha_da_nota has confirmed it. Source mode keeps the toolbar and reading mode hides it.
void barra_da_nota(App& app, gui::Ui& ui, const ui_chrome::Centro& c, const Tab& tab) {
    if (tab.reading || !app.config.settings.show_toolbar) return;
    const auto botoes = ui_chrome::botoes_da_barra();
    const float x0 = c.cabecalho.min.x;
    const ui_chrome::VagasDaBarra vagas = ui_chrome::vagas_da_barra(x0, c.xr, botoes.size());
    // Zero buttons with the overflow flag set is not an empty bar: there is room for the overflow
    // control alone, and every button is reached through it.
    if (vagas.botoes == 0 && !vagas.transborda) return;
    app.ui_barra_formatacao(ui, botoes, vagas, x0 + INICIO_DA_BARRA, c.cy, tab.id,
                            std::get<FileView>(tab.view).path, tab.source);
}

// The active tab's view over the body rectangle.
void ui_tab_body(App& app, gui::Ui& ui, gui::Rect corpo) {
    const View& view = app.tabs[app.active].view;
    if (std::holds_alternative<NewTabPage>(view)) {
        app.ui_new_tab(ui, corpo);
        return;
    }
    if (const auto* grafo = std::get_if<Graph>(&view)) {
        app.ui_graph(ui, corpo, grafo->centre);
        return;
    }
    const std::string& path = std::get<FileView>(view).path;
    // Unsaved text whose file went stays visible and copyable whatever it is: a board's or a
    // base's text shows as it would be written, under the notice that offers a copy.
    if (ui_note::pendente_sem_arquivo(app.vault ? &*app.vault : nullptr, path)) {
        app.ui_note(ui, corpo, path);
        return;
    }
    if (!app.vault || !app.vault->entries().contains(path)) {
        centrado(ui.painter(), gui::text_engine(ui.ctx()), ui_chrome::ARQUIVO_SUMIDO, regular(14),
                 app.palette.text_muted, corpo.center());
        return;
    }
    switch (ui_chrome::vista_do_arquivo(path)) {
        case ui_chrome::VistaDoArquivo::Nota:
            app.ui_note(ui, corpo, path);
            break;
        case ui_chrome::VistaDoArquivo::Canvas:
            app.ui_canvas(ui, corpo, path);
            break;
        case ui_chrome::VistaDoArquivo::Base:
            app.ui_base(ui, corpo, path);
            break;
        case ui_chrome::VistaDoArquivo::Outro:
            app.ui_other_file(ui, corpo, path);
            break;
    }
}

}  // namespace

void App::ui_new_tab(gui::Ui& ui, gui::Rect corpo) {
    const std::vector<std::size_t> ligadas =
        ui_chrome::entradas_ligadas(config.settings.plugins_off);
    gui::Context& ctx = ui.ctx();
    gui::TextEngine& engine = gui::text_engine(ctx);
    const gui::Painter painter = ui.painter();
    const gui::Color borda = palette.dark ? ui_chrome::BORDA_DA_PILULA_ESCURA : palette.border;
    const float largura = ui_chrome::largura_da_nova_aba(engine, ligadas, corpo.width());
    for (std::size_t i = 0; i < ligadas.size(); ++i) {
        // `i` is the position on screen and `ligadas[i]` the position in the table. Mixing them up
        // would run the wrong command as soon as one entry is hidden.
        const ui_chrome::EntradaNovaAba& entrada = ui_chrome::entradas_da_nova_aba()[ligadas[i]];
        const gui::Rect botao = ui_chrome::botao_da_nova_aba(corpo, ligadas.size(), i, largura);
        const gui::Response r =
            ui.interact(botao, gui::Id::make("new-tab-item", i), gui::Sense::clickable());
        const gui::Rounding pilula = gui::Rounding::same(RAIO_DA_PILULA);
        if (r.hovered) painter.rect_filled(botao, pilula, palette.hover_tint);
        painter.rect_stroke(botao, pilula, gui::Stroke{1, borda});
        const float meio = botao.center().y;
        const float esquerda = botao.min.x;
        icons::paint(painter, esquerda + 21, meio, 16, entrada.icon, palette.text);
        // A label as wide as the chip's place (a long one in a wide font) ends in "…" before it.
        float fim_do_rotulo = botao.max.x - 8;
        if (!entrada.atalho.empty()) {
            const auto chip = engine.layout(gui::LayoutJob::single_section(
                std::string(entrada.atalho), gui::TextFormat::simple(regular(12))));
            const float w = chip->rect().width();
            const gui::Rect fundo{{botao.max.x - w - 20, meio - 10}, {botao.max.x - 8, meio + 10}};
            painter.rect_filled(fundo, gui::Rounding::same(10), palette.hover_tint);
            engine.paint(painter, *chip, {fundo.min.x + 6, meio - chip->rect().height() / 2},
                         palette.text_muted);
            // In a button from 0 to 240 with a chip text 45 wide, the chip starts at 175 and the
            // label must end at 169, which leaves it 132 from its start at 37. Without a chip it
            // may run to 232.
            fim_do_rotulo = fundo.min.x - 6;
        }
        // If the chip reaches past this point, the room for the label is cut to zero so that it
        // never becomes negative.
        const gui::Vec2 inicio_do_rotulo{esquerda + 37, meio};
        const twemoji::Nome rotulo =
            twemoji::nome(ctx, entrada.rotulo, regular(TAMANHO_DO_TITULO), palette.text,
                          std::max(fim_do_rotulo - inicio_do_rotulo.x, 0.0f));
        twemoji::pinta_nome(painter, ctx, rotulo, {.vertical = gui::Align::Center},
                            inicio_do_rotulo, palette.text, TAMANHO_DO_TITULO);
        if (r.hovered) ctx.set_cursor(gui::CursorShape::PointingHand);
        if (r.clicked) actions.push_back(acoes::Command{entrada.cmd});
    }
}

// Tries three forms in order: an image, then the text of a document the vault can supply, and last
// a message with a button that shows the file in the system's file manager.
void App::ui_other_file(gui::Ui& ui, gui::Rect corpo, std::string_view path) {
    const gui::Vec2 inicio = corpo.min + MARGEM_DO_ARQUIVO;
    const gui::Vec2 fim = corpo.max - MARGEM_DO_ARQUIVO;
    // In a body smaller than both margins together, the far corner is moved to the near one, so
    // the region is empty rather than inverted.
    const gui::Rect area{inicio, {std::max(fim.x, inicio.x), std::max(fim.y, inicio.y)}};
    const float W = corpo.width() - 2 * MARGEM_DO_ARQUIVO.x;
    gui::Ui regiao = ui.child_at(area, gui::Layout::top_down());
    gui::ScrollArea scroll = gui::ScrollArea::both().salt(gui::Id::make("file", path));
    scroll.shrink_width = false;
    scroll.shrink_height = false;
    scroll.show(regiao, [&](gui::Ui& dentro) {
        if (vault::is_image(path)) {
            show_image(dentro, path, W);
            return;
        }
        const vault::Doc* doc = vault ? vault->doc(path) : nullptr;
        if (doc) {
            // Must run before text_edit, because the layouter below reuses its result only for the
            // copy this call returns. The field is not editable, so the copy stays equal to the
            // document until the stamp changes.
            std::string& texto = session->images->texto_lido.de(path, doc->stamp, doc->text);
            const gui::FontId mono{14, gui::FontFamily::monospace()};
            gui::Context& ctx = dentro.ctx();
            gui::text_edit(dentro, gui::Id::make("file-text", path), texto,
                           {.multiline = true,
                            .layouter =
                                [&](std::string_view t, float largura) {
                                    return session->images->texto_lido.layout(ctx, t, mono,
                                                                              largura);
                                },
                            .font = mono,
                            .desired_width = W,
                            .frame = false,
                            .editable = false});
            return;
        }
        gui::label(dentro, ui_chrome::nao_exibivel(path));
        if (gui::button(dentro, "Mostrar no gerenciador de arquivos").clicked) {
            actions.push_back(acoes::RevealInSystem{std::string(path)});
        }
    });
}

void App::ui_graph(gui::Ui& ui, gui::Rect corpo, const std::optional<std::string>& centre) {
    if (!vault) return;
    graph::GraphState& grafo = session->graph->state;
    std::optional<std::string_view> atual = centre;
    // Without a centre, the first recent file stands in as the current one. `centre` itself is
    // still passed on empty, so the fallback does not turn the whole graph into one centred on
    // that file.
    if (!atual && !recent.empty()) atual = recent.front();
    const std::optional<ui_graph::NodeClick> clique =
        ui_graph::show(ui, corpo, grafo, {palette, *vault, centre, atual});
    if (!clique) return;
    // The click carries an index into `nodes`, so it is resolved right after the graph has been
    // shown, before anything else can change the list.
    const graph::Node& node = grafo.nodes[clique->node];
    switch (node.kind) {
        // An unresolved node has no file to open, so its label is followed as a link. Notes and
        // attachments open directly by id, and a tag starts a search, where the new-tab choice is
        // not used.
        case graph::NodeKind::Unresolved:
            actions.push_back(acoes::OpenLink{node.label, "", clique->new_tab});
            break;
        case graph::NodeKind::Tag:
            actions.push_back(acoes::ShowSearch{"tag:" + node.id});
            break;
        case graph::NodeKind::Note:
        case graph::NodeKind::Attachment:
            actions.push_back(acoes::Open{node.id, clique->new_tab});
            break;
    }
}

}  // namespace app
