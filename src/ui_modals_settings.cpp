// The setting rows every settings page is made of, and the settings window: its frame, the page
// list, the close button, the scrolling page area and the pages that are not lists of
// preferences ("Atalhos", "Plugins nativos", "Sobre").
//
// Index
//   [SECTION] Setting rows     the row, the switch, the choice list and the text field
//   [SECTION] Window tables    the size, the features' list and the emoji credit
//   [SECTION] Settings window  `App::ui_settings`
//   [SECTION] Pages            `App::settings_page`
#include <fmt/format.h>

#include <algorithm>

#include "app.h"
#include "gui/core/layout_frame.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/widgets.h"
#include "icons.h"
#include "twemoji.h"
#include "ui_chrome.h"
#include "ui_modals.h"

namespace ui_modals {

// ---------------------------------------------------------------------------------------------
// [SECTION] Setting rows

namespace {

// Used on both sides of the separator, so two rows stand 12 apart plus the separator's own height.
constexpr float ESPACO_APOS_LINHA = 6;
// With its centre 11 from the track's end, a radius of 8 leaves a gap of 3 between the knob and
// that end.
constexpr float RAIO_KNOB = 8;
constexpr float CENTRO_KNOB = 11;  // from the track's end

// The switch. The click is applied before the painting, so the new state shows in the same frame.
void chave(gui::Ui& ui, const theme::Palette& palette, bool& value) {
    const gui::Response r = ui.allocate_response(TAMANHO_CHAVE, gui::Sense::clickable());
    if (r.clicked) value = !value;
    // The space is already taken at this point: a switch scrolled out of view skips its painting
    // but keeps its place, and the page's height does not change.
    if (!ui.is_visible(r.rect)) return;
    const gui::Painter painter = ui.painter();
    // A radius of half the height makes both ends of the track half circles.
    painter.rect_filled(r.rect, gui::Rounding::same(TAMANHO_CHAVE.y / 2),
                        value ? palette.accent : palette.text_faint);
    // On a track from x = 100 to x = 140 the knob's centre is at 129 when on and at 111 when off.
    const float x = value ? r.rect.max.x - CENTRO_KNOB : r.rect.min.x + CENTRO_KNOB;
    painter.circle_filled({x, r.rect.center().y}, RAIO_KNOB, gui::Color::white());
}

// The body shared by the rows: the texts at the left, the control at the right. A null `terceira`
// means no third line. It draws no separator, which lets `setting_band` do without one.
void faixa(gui::Ui& ui, const theme::Palette& palette, std::string_view label,
           std::string_view help, const TerceiraLinha* terceira,
           gui::FunctionRef<void(gui::Ui&)> control) {
    // The label also makes the row's id, so two rows drawn in the same `Ui` need different labels.
    ui.horizontal_centred(ui.make_id(label), [&](gui::Ui& band) {
        // A label alone centres on its control; with help under it, the control centres on both.
        band.vertical_centred([&](gui::Ui& column) {
            // The control's width is set aside first, so a long text wraps instead of pushing the
            // control out. In a band narrower than `LARGURA_CONTROLE` the column gets 0 rather
            // than a negative width.
            column.set_width(std::max(0.0f, column.available_width() - LARGURA_CONTROLE));
            gui::label(column, gui::WidgetText(label).with_size(14), {.wrap = true});
            // An empty help adds no label at all: an empty one could still take a line's height
            // and move the label off the control's centre.
            if (!help.empty()) {
                gui::label(column,
                           gui::WidgetText(help).with_size(12).with_color(palette.text_muted),
                           {.wrap = true});
            }
            if (terceira) {
                gui::label(column,
                           gui::WidgetText(terceira->texto).with_size(12).with_color(terceira->cor),
                           {.wrap = true});
            }
        });
        // Comes after the column, so it gets the width the column left. The first widget a control
        // draws lands at the right edge and the next ones go to its left.
        band.with_layout(gui::Layout::right_to_left(gui::Align::Center), control);
    });
}

void depois_da_linha(gui::Ui& ui) {
    ui.add_space(ESPACO_APOS_LINHA);
    gui::separator(ui);
    ui.add_space(ESPACO_APOS_LINHA);
}

}  // namespace

void setting_row(gui::Ui& ui, const theme::Palette& palette, std::string_view label,
                 std::string_view help, gui::FunctionRef<void(gui::Ui&)> control) {
    faixa(ui, palette, label, help, nullptr, control);
    depois_da_linha(ui);
}

// The same row with a third line in its own colour. The reference has to last just for this call.
void setting_row(gui::Ui& ui, const theme::Palette& palette, std::string_view label,
                 std::string_view help, const TerceiraLinha& terceira,
                 gui::FunctionRef<void(gui::Ui&)> control) {
    faixa(ui, palette, label, help, &terceira, control);
    depois_da_linha(ui);
}

// A row without the spacing and separator below it, for a caller that puts more content under the
// same setting and closes it itself.
void setting_band(gui::Ui& ui, const theme::Palette& palette, std::string_view label,
                  std::string_view help, gui::FunctionRef<void(gui::Ui&)> control) {
    faixa(ui, palette, label, help, nullptr, control);
}

// Nothing is returned: a caller that must react to a click compares `value` before and after the
// call, as the plugins page does.
void toggle(gui::Ui& ui, const theme::Palette& palette, std::string_view label,
            std::string_view help, bool& value) {
    setting_row(ui, palette, label, help, [&](gui::Ui& area) { chave(area, palette, value); });
}

// The field's id comes from the label, so it stays the same while the text changes and the field
// keeps its focus between keys.
void text_setting(gui::Ui& ui, const theme::Palette& palette, std::string_view label,
                  std::string_view help, std::string& value, std::string_view hint) {
    setting_row(ui, palette, label, help, [&](gui::Ui& area) {
        gui::text_edit(area, area.make_id(label), value,
                       {.hint = std::string(hint), .desired_width = LARGURA_CAMPO});
    });
}

void combo(gui::Ui& ui, std::string_view id_salt, std::string& value,
           std::span<const Opcao> options) {
    // A value that is not in the list, such as one from an edited settings file, shows an empty
    // box and is kept until an option is chosen.
    const auto atual = std::ranges::find(options, std::string_view(value), &Opcao::valor);
    const std::string_view mostrado = atual == options.end() ? std::string_view() : atual->rotulo;
    gui::combo_box(ui, id_salt, mostrado, LARGURA_CAMPO, [&](gui::Ui& list) {
        for (const Opcao& o : options) {
            // Compares and stores `valor`, the form the settings hold; `rotulo` is just what the
            // user reads, so it can be reworded without touching saved settings.
            if (gui::selectable(list, value == o.valor, o.rotulo).clicked) value = o.valor;
        }
    });
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Window tables

gui::Vec2 tamanho_configuracoes(gui::Vec2 screen) {
    // A share of the screen up to a ceiling: 1280 x 800 gives 1152 x 680, cut to 900 x 660, while
    // 800 x 600 gives 720 x 510.
    return {std::min(0.9f * screen.x, 900.0f), std::min(0.85f * screen.y, 660.0f)};
}

// The list names the features that are off. Erasing first keeps an id from being listed twice:
// with {a, b}, turning a off again gives {b, a}, and turning it on gives {b}. `id` must not be a
// view into the list itself, because the erase would change the text it points to before it is
// added back.
void alternar_recurso(std::vector<std::string>& desligados, std::string_view id, bool ligado) {
    std::erase(desligados, id);
    if (!ligado) desligados.emplace_back(id);
}

// CC BY 4.0 asks for the credit, the licence and a note of the changes made, which is why the
// conversion to PNG is mentioned. Keep the three when rewording.
std::string credito_emojis(std::string_view versao, std::string_view repositorio) {
    return fmt::format(
        "Emojis coloridos: Twemoji {} ({}), gráficos sob a licença CC BY 4.0, convertidos de SVG "
        "para PNG, sem outras alterações.",
        versao, repositorio);
}

}  // namespace ui_modals

namespace app {

namespace {

using ui_modals::PAGINAS;

// Window geometry, from its edges.
constexpr float LARGURA_LATERAL = 190;
// Taken from both sides of the column: 190 - 2 x 12 = 166, the width of `TAMANHO_ITEM`, so the
// items fill it exactly. Change the three together.
constexpr float MARGEM_LATERAL = 12;
constexpr float RAIO_LATERAL = 10;
constexpr gui::Vec2 TAMANHO_ITEM{166, 28};
constexpr float BOTAO_FECHAR = 20;  // its centre, in from the right edge and down from the top
// In a window 900 wide the page starts at 190 + 28 = 218 and ends at 900 - 28 = 872, which leaves
// it 654.
constexpr float PAGINA_ESQUERDA = LARGURA_LATERAL + 28;
constexpr float PAGINA_DIREITA = 28;
constexpr float PAGINA_TOPO = 40;
constexpr float PAGINA_BASE = 16;
constexpr float FOLGA_ROLAGEM = 12;
constexpr float ALTURA_LOGO = 72;
constexpr float ESPACO_SOBRE = 8;

// Combined with the page's number when used, so that the pages do not share one scroll position.
const gui::Id ID_ROLAGEM = gui::Id::make("ui_modals.configuracoes.pagina");

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Settings window

void App::ui_settings(gui::Context& ctx, std::size_t& page, bool& open) {
    const gui::Rect screen = ctx.screen();
    // The same size goes to the area and to the block reserved inside it, so the window does not
    // grow or shrink with the page shown.
    const gui::Vec2 size = ::ui_modals::tamanho_configuracoes(screen.size());
    const theme::Palette copia = palette;
    gui::show_area(
        ctx, ::ui_modals::ID_CONFIGURACOES,
        {.order = gui::Order::Foreground,
         .position = screen.center(),
         .pivot = {0.5f, 0.5f},
         .size = size},
        [&](gui::Ui& ui) {
            gui::Frame frame = gui::Frame::window(ui.style());
            // Without the inner margin the column, the button and the page can be measured from
            // the window's own edges.
            frame.inner_margin = {};
            frame.show(ui, [&](gui::Ui& inner) {
                // Reserves the whole window as one block, which gives the frame its size. The
                // parts are then placed over it by rectangle and do not add to its height.
                const gui::Rect janela = inner.allocate_response(size, gui::Sense::hover()).rect;
                const gui::Rect lateral{janela.min, {janela.min.x + LARGURA_LATERAL, janela.max.y}};
                // Inside the window's outline, which the fill would otherwise cover.
                const float contorno = inner.visuals().window_stroke.width;
                // With an outline of 1 the fill is moved in by 1 at the left, top and bottom. The
                // right side stays, as it borders the page and not the outline.
                const gui::Rect fundo{lateral.min + gui::Vec2{contorno, contorno},
                                      lateral.max - gui::Vec2{0, contorno}};
                // The radius shrinks with the inset, 10 to 9 for an outline of 1, so the two
                // curves stay parallel; an outline thicker than 10 gives square corners. Just the
                // left corners are rounded, since the right ones lie inside the window.
                const float raio = std::max(0.0f, RAIO_LATERAL - contorno);
                inner.painter().rect_filled(fundo, {.nw = raio, .sw = raio}, copia.bg_side);

                gui::Ui lista =
                    inner.child_at(lateral.shrink(MARGEM_LATERAL), gui::Layout::top_down());
                gui::label(lista, gui::WidgetText("Configurações")
                                      .with_font(theme::semi(12))
                                      .with_color(copia.text_faint));
                lista.add_space(6);
                for (std::size_t i = 0; i < PAGINAS.size(); ++i) {
                    if (gui::selectable(lista, page == i, PAGINAS[i], {.size = TAMANHO_ITEM})
                            .clicked) {
                        // Writes to the caller's variable, which carries the choice to the next
                        // frame.
                        page = i;
                    }
                }

                if (ui_chrome::icon_button(
                        inner, copia, {janela.max.x - BOTAO_FECHAR, janela.min.y + BOTAO_FECHAR},
                        icons::Icon::Cross, "Fechar", ui_chrome::ChaveBotao("settings-close"),
                        false)
                        .clicked) {
                    // Lowers the caller's flag and goes on: the rest of the window is still drawn
                    // in this frame.
                    open = false;
                }

                const gui::Rect area_pagina{
                    {janela.min.x + PAGINA_ESQUERDA, janela.min.y + PAGINA_TOPO},
                    {janela.max.x - PAGINA_DIREITA, janela.max.y - PAGINA_BASE}};
                gui::Ui pagina = inner.child_at(area_pagina, gui::Layout::top_down());
                // Read after the list, so a click shows its page in the same frame. The title, the
                // scroll position and the content below use this one value and cannot disagree.
                const std::size_t mostrada = page;
                // The viewport keeps the page area's width, so that the bar runs in the room
                // the content leaves at its right.
                gui::ScrollArea{.shrink_width = false}
                    .salt(ID_ROLAGEM.with(mostrada))
                    .show(pagina, [&](gui::Ui& corpo) {
                        // In a window 900 wide this is 654 - 12 = 642; the 12 left over are where
                        // the bar runs.
                        corpo.set_width(area_pagina.width() - FOLGA_ROLAGEM);
                        gui::label(corpo,
                                   gui::WidgetText(PAGINAS[mostrada]).with_font(theme::semi(19)));
                        corpo.add_space(14);
                        settings_page(corpo, mostrada);
                    });
            });
        });
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Pages

void App::settings_page(gui::Ui& ui, std::size_t page) {
    const theme::Palette copia = palette;
    switch (page) {
        case ::ui_modals::PAGINA_ATALHOS:
            for (const ComandoInfo& c : COMANDOS) {
                // The page lists shortcuts, so a command without one gets no row.
                if (c.atalho.empty()) continue;
                ::ui_modals::setting_row(ui, copia, c.rotulo, "", [&](gui::Ui& area) {
                    // The window is open already: running its own command would only reopen it.
                    if (gui::small_button(area, "Executar").clicked && c.cmd != Cmd::OpenSettings) {
                        // Queued instead of run on the spot, so the command does not act while
                        // this window is halfway through its drawing.
                        actions.push_back(acoes::Command{c.cmd});
                    }
                    // Drawn after the button, and so placed at its left.
                    gui::label(area, gui::WidgetText(c.atalho).with_size(12.5f).with_color(
                                         copia.text_muted));
                });
            }
            break;
        case ::ui_modals::PAGINA_PLUGINS:
            for (const ::ui_modals::Recurso& r : ::ui_modals::RECURSOS) {
                // The settings keep the features that are off, so there is no stored bool to hand
                // to `toggle`: it edits a local one, and the list is updated from that.
                const bool estava = plugin_on(r.id);
                bool ligado = estava;
                ::ui_modals::toggle(ui, copia, r.rotulo, "", ligado);
                // Updating without this test would, in every frame, move the features that are off
                // to the end of the list and so rewrite a setting nobody touched.
                if (ligado != estava) {
                    ::ui_modals::alternar_recurso(config.settings.plugins_off, r.id, ligado);
                }
            }
            break;
        // The braces are needed: `emojis` is initialised inside this case, and C++ does not let
        // the labels below jump over it.
        case ::ui_modals::PAGINA_SOBRE: {
            // Without a logo its spacing goes too, and the text starts at the top.
            if (brand.logo) {
                const float largura = brand::logo_size(*brand.logo, ALTURA_LOGO);
                gui::image(ui, brand.logo->texture, {largura, ALTURA_LOGO});
                ui.add_space(ESPACO_SOBRE);
            }
            gui::label(ui, "Vellumark 0.1.0");
            gui::label(ui, gui::WidgetText("Notas locais em Markdown. Não usa conta, sincronização "
                                           "nem plugins de terceiros.")
                               .with_color(copia.text_muted));
            ui.add_space(ESPACO_SOBRE);
            gui::label(ui,
                       "Feito em C++ com SDL2, OpenGL, as listas de desenho do Dear ImGui e "
                       "FreeType.");
            ui.add_space(ESPACO_SOBRE);
            // The version and the address come from the emoji pack itself, so the credit follows
            // it when the pack is replaced.
            const twemoji::Pacote emojis = twemoji::pacote();
            gui::label(
                ui, gui::WidgetText(::ui_modals::credito_emojis(emojis.versao, emojis.repositorio))
                        .with_color(copia.text_muted));
            // With no vault open there is no root to name, and the line is left out together with
            // its spacing.
            if (vault) {
                ui.add_space(ESPACO_SOBRE);
                gui::label(ui, gui::WidgetText(fmt::format("Cofre atual: {}",
                                                           launch::visivel(vault->root().string())))
                                   .with_color(copia.text_muted));
            }
            break;
        }
        case ::ui_modals::PAGINA_TERMINAL:
            ui_config_terminal(ui);
            break;
        case ::ui_modals::PAGINA_CODIGO:
            ui_cores_codigo(ui);
            break;
        // The pages made of preferences land here. A new page needs a case in this switch or in
        // `ui_preferencias`; with neither, it shows its title and nothing else.
        default:
            ui_preferencias(ui, page);
            break;
    }
}

}  // namespace app
