/*
 * Draws the controls of a borderless window's frame and the starter screen, registering, painting
 * and reading each widget in the same pass of every frame. The `ui_chrome` half holds reusable
 * pieces and sizing arithmetic; the `app` half combines them with the app's palette, preferences
 * and vault list. Window changes leave as commands sent through the context, and opening or
 * creating a vault leaves as an entry in `actions`, while removing a recent vault edits the
 * preferences directly. Order matters where areas overlap: the drag area comes before the window
 * buttons, and a vault's row before its menu button, because later widgets get the pointer first.
 */
#include "ui_chrome.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app.h"
#include "gui/text/text.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/widgets.h"
#include "gui/widgets/widgets_text.h"
#include "launch.h"
#include "launcher.h"

namespace ui_chrome {

namespace {

constexpr float ICON_BUTTON_ROUNDING = 5;
constexpr float ICON_BUTTON_ICON = 17;
constexpr gui::Color ACTIVE_DARK{18, 18, 18, 18};
constexpr gui::Color ACTIVE_LIGHT{0, 0, 0, 20};

constexpr float BAND = 40;
constexpr float BOTAO_DA_ESCOLHA = 110;  // a choice's button, unless its label needs more
constexpr float FOLGA_DO_BOTAO = 16;     // between a choice's texts and its button
constexpr gui::Color CLOSE_HOVER = gui::Color::rgb(0xC4, 0x2B, 0x1C);

struct BotaoJanela {
    float deslocamento;  // of the centre, leftwards from the right edge
    icons::Icon icon;
    float tamanho;
};
// The offsets suit the 44-point boxes of `window_buttons`: centres at 22, 66 and 110 give boxes
// covering 0 to 44, 44 to 88 and 88 to 132 points from the right edge, touching without overlap.
constexpr BotaoJanela BOTOES[] = {
    {110, icons::Icon::Minus, 17},
    {66, icons::Icon::Square, 15},
    {22, icons::Icon::Cross, 17},
};
// Index of the close button in `BOTOES`. `window_buttons` also tests 0 and 1 directly, so
// reordering the table means changing those branches too.
constexpr std::size_t FECHAR = 2;

void alternar_maximizado(gui::Context& ctx) {
    ctx.send(gui::command::SetMaximized{!ctx.window().maximized});
}

}  // namespace

gui::Response icon_button(gui::Ui& ui, const theme::Palette& palette, gui::Vec2 centre,
                          icons::Icon icon, std::string_view tooltip, const ChaveBotao& chave,
                          bool ativo) {
    const gui::Rect box = gui::Rect::from_center(centre, ICON_BUTTON_SIZE);
    const gui::Response response = ui.interact(box, chave.id(), gui::Sense::clickable());
    const gui::Painter painter = ui.painter();
    const gui::Rounding rounding = gui::Rounding::same(ICON_BUTTON_ROUNDING);
    // The active state is tested first, so hovering over an active button changes neither its fill
    // nor its icon colour.
    if (ativo) {
        painter.rect_filled(box, rounding, palette.dark ? ACTIVE_DARK : ACTIVE_LIGHT);
    } else if (response.hovered) {
        painter.rect_filled(box, rounding, palette.hover_tint);
    }
    const bool forte = ativo || response.hovered;
    icons::paint(painter, centre.x, centre.y, ICON_BUTTON_ICON, icon,
                 forte ? palette.text : palette.text_muted);
    if (!tooltip.empty()) gui::tooltip_on_hover(ui, response, tooltip);
    return response;
}

void drag_area(gui::Ui& ui, gui::Rect rect) {
    const gui::Response response =
        ui.interact(rect, gui::Id::make("window-drag-area"), gui::Sense::click_and_drag());
    gui::Context& ctx = ui.ctx();
    // Tested before the drag, so a frame that reports both only toggles the window and starts no
    // move.
    if (response.double_clicked) {
        alternar_maximizado(ctx);
    } else if (response.drag_started && ctx.pointer().primary_down()) {
        // Reached only if the primary button is down in the frame the drag starts; a drag made
        // with another button alone moves nothing.
        ctx.send(gui::command::StartMove{});
    }
}

bool window_buttons(gui::Ui& ui, gui::Rect strip, std::string_view id,
                    const ControlColours& colours) {
    gui::Context& ctx = ui.ctx();
    const gui::Painter painter = ui.painter();
    bool close = false;
    for (std::size_t i = 0; i < std::size(BOTOES); ++i) {
        const BotaoJanela& botao = BOTOES[i];
        const gui::Vec2 centre{strip.max.x - botao.deslocamento, strip.center().y};
        const gui::Rect box = gui::Rect::from_center(centre, {44, strip.height()});
        const gui::Response response =
            ui.interact(box, gui::Id::make(id, i), gui::Sense::clickable());
        const bool fechar = i == FECHAR;
        if (response.hovered)
            painter.rect_filled(box, {}, fechar ? colours.close_hover : colours.hover);
        // Only the close button changes its icon colour under the pointer, to stay readable on its
        // own hover fill.
        const gui::Color cor =
            fechar && response.hovered ? colours.close_icon_hovered : colours.icon;
        icons::paint(painter, centre.x, centre.y, botao.tamanho, botao.icon, cor);
        // The skip comes after the painting, so a button is drawn whether or not it was clicked.
        if (!response.clicked) continue;
        if (i == 0) {
            ctx.send(gui::command::Minimize{});
        } else if (i == 1) {
            alternar_maximizado(ctx);
        } else {
            // Remembered instead of returned at once, so the loop still draws whatever buttons
            // follow, whichever place close has in the table.
            close = true;
        }
    }
    return close;
}

void window_controls(gui::Ui& ui, const theme::Palette& palette, gui::Rect rect) {
    const gui::Rect strip{rect.min, {rect.max.x, rect.min.y + BAND}};
    if (window_buttons(ui, strip, "window-button",
                       {palette.hover_tint, palette.text, CLOSE_HOVER, gui::Color::white()})) {
        ui.ctx().send(gui::command::Close{});
    }
}

// Below 760 the column takes 30 percent, rounded to whole points: 700 gives 210 and 759 gives 228.
// From 760 on it is fixed, so the width steps up to 280 there.
float largura_da_coluna(float largura) {
    return largura < 760 ? std::round(largura * 0.3f) : 280;
}

// Proportional only between heights of about 267 and 467: 400 gives 72, while 200 gives the floor
// of 48 and 600 the ceiling of 84.
float altura_do_logo(float altura) {
    return std::clamp(altura * 0.18f, 48.0f, 84.0f);
}

// Proportional between heights of 200 and 750: 500 gives 20, and anything outside stops at 8 or
// 30.
float folga_do_logo(float altura) {
    return std::clamp(altura * 0.04f, 8.0f, 30.0f);
}

// The area's limit is applied last and so beats both the minimum of 408 and the text's need. With
// a text of 320 and a button of 110 the need is 446, but an area 480 wide allows only 432.
float largura_das_escolhas(float largura, float texto, float botao) {
    return std::min(std::max(408.0f, texto + botao + FOLGA_DO_BOTAO), largura - 48);
}

float largura_do_botao(gui::Ui& ui, std::span<const std::string_view> rotulos) {
    // Starting from the minimum also settles an empty list of labels, which gives 110.
    float maior = BOTAO_DA_ESCOLHA;
    for (std::string_view rotulo : rotulos) {
        const gui::GalleyRef texto = gui::layout_widget_text(
            ui, gui::WidgetText(std::string(rotulo)), gui::TextStyle::Button);
        maior = std::max(maior, gui::text_size(*texto).x + 2 * ui.spacing().button_padding.x);
    }
    // Rounded up so that a fraction of a point is never taken from the widest label: 97.2 of text
    // with a padding of 8 on each side needs 113.2 and gets 114.
    return std::ceil(maior);
}

gui::Rect texto(gui::Ui& ui, std::string_view palavras, gui::FontId font, gui::Color cor,
                gui::Vec2 ancora, gui::Vec2 pivot) {
    gui::TextEngine& engine = gui::text_engine(ui.ctx());
    const auto galley = engine.layout(
        gui::LayoutJob::single_section(std::string(palavras), gui::TextFormat::simple(font)));
    const gui::Vec2 size = galley->rect().size();
    // The pivot is a fraction of the measured size. A text of 100 by 20 at anchor (50, 40) with
    // pivot (0, 0.5) starts at (50, 30). The position is absolute and nothing is allocated in
    // `ui`, so the caller must keep other content out of the way.
    const gui::Vec2 canto{ancora.x - size.x * pivot.x, ancora.y - size.y * pivot.y};
    engine.paint(ui.painter(), *galley, canto, cor);
    return gui::Rect::from_size(canto, size);
}

}  // namespace ui_chrome

namespace app {

namespace {

// Has the same value as `BAND` in `ui_chrome`: the drag area and the column's top must line up
// with the strip that `window_controls` draws, so the two change together.
constexpr float FAIXA = 40;
constexpr float LINHA = 44;

struct Escolha {
    std::string_view titulo;
    std::string_view descricao;
    std::string_view botao;
    bool destaque;
    Action acao;
};

const Escolha ESCOLHAS[] = {
    {"Criar novo cofre", "Escolha ou crie uma pasta vazia para as notas.", "Criar", true,
     acoes::NewVault{}},
    {"Abrir pasta como cofre", "Use uma pasta de arquivos Markdown que já existe.", "Abrir", false,
     acoes::OpenFolderAsVault{}},
    {"Cofre de exemplo", "Cria uma pasta de exemplo em Documentos.", "Experimentar", false,
     acoes::CreateSampleVault{}},
};

// The fallback faces are wider than the ones the layout was drawn for: the widest title or
// description decides whether the choices must grow to keep their text clear of the buttons.
float largura_dos_textos(gui::Ui& ui) {
    gui::TextEngine& engine = gui::text_engine(ui.ctx());
    const auto largura = [&](std::string_view palavras, gui::FontId font) {
        return engine
            .layout(gui::LayoutJob::single_section(std::string(palavras),
                                                   gui::TextFormat::simple(font)))
            ->rect()
            .width();
    };
    float maior = 0;
    for (const Escolha& escolha : ESCOLHAS) {
        // These fonts must stay the ones `ui_starter` draws titles and descriptions with, or the
        // measured width would no longer be that of the drawn text.
        maior = std::max({maior, largura(escolha.titulo, theme::semi(14)),
                          largura(escolha.descricao, gui::FontId{12})});
    }
    return maior;
}

std::string nome_do_cofre(const std::string& caminho) {
    const std::filesystem::path p(caminho);
    const std::string nome = p.filename().string();
    // A path ending in a separator has an empty file name, so "/dados/Notas/" shows the whole path
    // where "/dados/Notas" shows "Notas".
    return launch::visivel(nome.empty() ? caminho : nome);
}

}  // namespace

void App::window_resize(gui::Context& ctx) {
    const bool e_launcher = lancador && !avulso;
    if (e_launcher || ctx.window().maximized) return;
    const std::optional<gui::Vec2> ponteiro = ctx.pointer().hover;
    if (!ponteiro) return;
    const auto direcao = gui::resize_direction_at(ctx.screen(), *ponteiro, ui_chrome::RESIZE_BAND);
    if (!direcao) return;
    // The cursor changes on mere hovering, while the resize starts only in the frame of the press;
    // a button pressed elsewhere and carried into the band starts nothing.
    ctx.set_cursor(gui::resize_cursor(*direcao));
    if (ctx.pointer().primary_pressed()) ctx.send(gui::command::StartResize{*direcao});
}

namespace {

// `caminho` must not refer to an element of `config.vaults`, since `std::erase` still compares
// with it while shifting the elements. `cofres_recentes` meets this by passing strings from its
// own copy. Every equal entry goes, not just the first.
void remover_cofre_da_lista(App& app, const std::string& caminho) {
    std::erase(app.config.vaults, caminho);
    // Saved at once (never in the screenshot mode); a failure is retried by the periodic work.
    app.salvar_preferencias();
}

void abrir_cofre_recente(App& app, const std::string& caminho) {
    constexpr bool REGRAS_WINDOWS = false;
    auto classificado = launch::classificar(caminho, REGRAS_WINDOWS, launcher::DiscoReal());
    if (!classificado) {
        // A path that fails the check only raises a toast; its entry stays in the list until the
        // user removes it.
        app.toast_por(std::move(classificado.error()), DURACAO_TOAST);
        return;
    }
    // The path queued is the one the classification returned, not the string stored in the list.
    app.actions.push_back(acoes::OpenVault{std::move(classificado->caminho)});
}

void linha_do_cofre(App& app, gui::Ui& ui, const std::string& caminho) {
    gui::Context& ctx = ui.ctx();
    // The ids come from the path, not from the row's position, so an open menu stays with its
    // vault when a row above it is removed.
    const gui::Response linha =
        ui.allocate_response({ui.available_width(), LINHA}, gui::Sense::clickable(),
                             gui::Id::make("vault-row", caminho));
    const gui::Rect r = linha.rect;
    if (linha.hovered) ui.painter().rect_filled(r, gui::Rounding::same(6), app.palette.hover_tint);
    {
        // The text region ends 28 points before the row's right edge. The menu button, 28 wide and
        // centred 12 points from that edge, starts 26 points before it.
        gui::Ui textos = ui.child_at({r.min, {r.max.x - 28, r.max.y}}, gui::Layout::top_down());
        ui_chrome::texto(textos, nome_do_cofre(caminho), gui::FontId{14}, app.palette.text,
                         {r.min.x + 8, r.min.y + 13}, {0, 0.5f});
        ui_chrome::texto(textos, launch::visivel(caminho), gui::FontId{11}, app.palette.text_faint,
                         {r.min.x + 8, r.min.y + 31}, {0, 0.5f});
    }
    const gui::Response menu = ui_chrome::icon_button(ui, app.palette, {r.max.x - 12, r.center().y},
                                                      icons::Icon::DotsVertical, "Opções do cofre",
                                                      {"vault-menu", caminho}, false);
    const gui::Id popup = gui::Id::make("vault-menu-popup", caminho);
    if (menu.clicked) gui::toggle_popup(ctx, popup);
    // Both menus only set this flag, and the removal runs once they have been drawn. It is tested
    // before the row's click, so a removal never also opens the vault.
    bool remover = false;
    gui::popup_for(ui, popup, menu, {.close = gui::PopupClose::OnAnyClick, .min_width = 160},
                   [&](gui::Ui& dentro) {
                       if (gui::menu_item(dentro, "Remover da lista").clicked) remover = true;
                   });
    gui::context_menu(ui, linha, [&](gui::Ui& dentro) {
        if (!gui::menu_item(dentro, "Remover da lista").clicked) return;
        remover = true;
        // The button's pop-up closes by its `OnAnyClick` setting; the context menu is closed
        // explicitly here.
        gui::close_popup(ctx);
    });
    if (remover) {
        remover_cofre_da_lista(app, caminho);
    } else if (linha.clicked) {
        abrir_cofre_recente(app, caminho);
    }
}

void cofres_recentes(App& app, gui::Ui& ui) {
    gui::label(ui, gui::WidgetText("Cofres recentes")
                       .with_font(theme::semi(13))
                       .with_color(app.palette.text_muted));
    ui.add_space(6);
    if (app.config.vaults.empty()) {
        gui::label(
            ui, gui::WidgetText("Nenhum cofre aberto ainda.").with_color(app.palette.text_faint));
        return;
    }
    // A copy: a removal shows from the next frame on.
    const std::vector<std::string> cofres = app.config.vaults;
    for (const std::string& caminho : cofres) linha_do_cofre(app, ui, caminho);
}

}  // namespace

void App::ui_starter(gui::Ui& ui) {
    const gui::Rect janela = ui.max_rect();
    const float x0 = janela.min.x, y0 = janela.min.y, x1 = janela.max.x, y1 = janela.max.y;
    ui_chrome::drag_area(ui, {{x0, y0}, {x1, y0 + FAIXA}});
    ui_chrome::window_controls(ui, palette, janela);

    const float xc = x0 + ui_chrome::largura_da_coluna(janela.width());
    const gui::Rect coluna{{x0, y0 + FAIXA}, {xc, y1}};
    ui.painter().rect_filled(coluna, {}, palette.bg_side);
    gui::Ui dentro = ui.child_at(coluna.shrink(14), gui::Layout::top_down());
    gui::ScrollArea{
        .id_salt = gui::Id::make("starter-recentes"), .shrink_width = false, .shrink_height = false}
        .show(dentro, [&](gui::Ui& lista) { cofres_recentes(*this, lista); });

    const float cx = (xc + x1) / 2;
    // Worked example for a window of 900 by 640 at the origin: the column ends at 280, so `cx` is
    // 590; `h` is 600, the logo 84 high, its gap 24 and `t` 64.
    const float h = y1 - (y0 + FAIXA);
    const float s = ui_chrome::altura_do_logo(h);
    const float t = y0 + FAIXA + ui_chrome::folga_do_logo(h);
    // The texts below are placed from `s`, not from the logo, so without one its space stays empty
    // and nothing moves up.
    if (brand.logo) {
        const float largura = brand::logo_size(*brand.logo, s);
        brand::paint(ui.painter(), *brand.logo, {{cx - largura / 2, t}, {cx + largura / 2, t + s}},
                     1.0f);
    }
    const gui::Vec2 centro{0.5f, 0.5f};
    ui_chrome::texto(ui, "Vellumark", theme::bold(28), palette.text, {cx, t + s + 16}, centro);
    ui_chrome::texto(ui, "Versão 0.1.0", gui::FontId{13}, palette.text_muted, {cx, t + s + 44},
                     centro);
    ui_chrome::texto(ui, "Notas em Markdown, ligadas entre si, guardadas no seu computador.",
                     gui::FontId{13}, palette.text_muted, {cx, t + s + 66}, centro);

    const float y = t + s + 102;
    std::vector<std::string_view> rotulos;
    for (const Escolha& escolha : ESCOLHAS) rotulos.push_back(escolha.botao);
    // One width for all the buttons, taken from the widest label, keeps their left edges aligned.
    const float botao = ui_chrome::largura_do_botao(ui, rotulos);
    const float w = ui_chrome::largura_das_escolhas(x1 - xc, largura_dos_textos(ui), botao);
    const float l = cx - w / 2;
    // Painted before the rows so that they lie on top. Its height suits three rows of 56, which
    // end at y + 168; another choice needs a taller box.
    ui.painter().rect_filled({{l - 20, y - 8}, {l + w + 20, y + 170}}, gui::Rounding::same(12),
                             palette.bg_side);
    for (std::size_t k = 0; k < std::size(ESCOLHAS); ++k) {
        const Escolha& escolha = ESCOLHAS[k];
        const float yk = y + 56 * float(k);
        ui_chrome::texto(ui, escolha.titulo, theme::semi(14), palette.text, {l, yk + 20},
                         {0, 0.5f});
        ui_chrome::texto(ui, escolha.descricao, gui::FontId{12}, palette.text_muted, {l, yk + 40},
                         {0, 0.5f});
        // Aligned to the right end of the choices' width. In the 900-point example, with `w` 408
        // and `botao` 110, `l` is 386 and the button runs from 684 to 794.
        const gui::Rect caixa = gui::Rect::from_size({l + w - botao, yk + 14}, {botao, 32});
        // `gui::button` places itself by its region's layout, so a child region at the exact box
        // puts it at this absolute position.
        gui::Ui lugar = ui.child_at(caixa, gui::Layout::top_down());
        const gui::Response clique =
            gui::button(lugar, escolha.botao,
                        {.fill = escolha.destaque ? palette.accent : palette.hover_fill,
                         .min_size = {botao, 32}});
        // The action is copied from the constant table, so the same choice can be queued again
        // later.
        if (clique.clicked) actions.push_back(escolha.acao);
        // Lines go only between rows, so the last choice has none beneath it.
        if (k + 1 < std::size(ESCOLHAS)) {
            ui.painter().line_segment({l, yk + 54}, {l + w, yk + 54}, {1, palette.border});
        }
    }
}

}  // namespace app
