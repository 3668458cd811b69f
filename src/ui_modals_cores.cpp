// The two colour editors of the settings window: the page "Modo código", over the ten roles of
// source colouring, and the heading colours that end the page "Aparência". Each edits one
// variant (light or dark, the program's own unless the user picks the other), previews it on
// that variant's background and stores the user's colours as overrides of fixed presets.
//
// Index
//   [SECTION] View state and overrides  `ler_vista`, `gravar_vista`, `ajusta_codigo`
//   [SECTION] Shared pieces             the variant chooser, the preview frame, the picker
//   [SECTION] Source colours            `App::ui_cores_codigo`, `App::restaura_codigo`
//   [SECTION] Heading colours           `App::ui_cores_titulos`
#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "app.h"
#include "editor_format.h"
#include "gui/core/layout_frame.h"
#include "gui/widgets/widgets.h"
#include "realce_layout.h"
#include "titulos.h"
#include "ui_modals.h"

namespace ui_modals {

// ---------------------------------------------------------------------------------------------
// [SECTION] View state and overrides

VistaDeCores ler_vista(gui::Context& ctx, gui::Id id, std::size_t ultimo) {
    const VistaDeCores* guardada = ctx.find_memory<VistaDeCores>(id);
    VistaDeCores vista = guardada ? *guardada : VistaDeCores{};
    vista.elemento = std::min(vista.elemento, ultimo);
    return vista;
}

void gravar_vista(gui::Context& ctx, gui::Id id, const VistaDeCores& vista) {
    ctx.memory<VistaDeCores>(id) = vista;
}

void ajusta_codigo(realce::Ajustes& ajustes, std::string_view modelo, bool escuro,
                   std::string_view papel, realce::Color cor) {
    const std::string chave = realce::chave_ajustes(modelo, escuro);
    const std::optional<realce::Color> padrao = realce::Cores::modelo(modelo, escuro).campo(papel);
    if (padrao != cor) {
        ajustes[chave][std::string(papel)] = realce::hex(cor);
        return;
    }
    const auto variante = ajustes.find(chave);
    if (variante == ajustes.end()) return;
    variante->second.erase(std::string(papel));
    if (variante->second.empty()) ajustes.erase(variante);
}

}  // namespace ui_modals

namespace app {

namespace {

using ui_modals::VistaDeCores;

constexpr realce::Color CINZA{160, 160, 160, 255};
constexpr float TAMANHO_DA_AMOSTRA = 14;
constexpr float MARGEM_DA_PREVIA = 8;
constexpr float RAIO_DA_PREVIA = 6;
constexpr float PROPORCAO_DO_TITULO = 1.618f;

// ---------------------------------------------------------------------------------------------
// [SECTION] Shared pieces

gui::Color para_gui(realce::Color cor) {
    return gui::Color::rgb(cor.r, cor.g, cor.b);
}

void rotulo(gui::Ui& ui, std::string_view texto, float tamanho) {
    gui::label(ui, gui::WidgetText(texto).with_font(theme::semi(tamanho)));
}

// The preset in force as the table's own text, which outlives a click on another preset.
std::string_view modelo_efetivo(std::string_view preferido) {
    const std::string_view id = realce::modelo_valido(preferido);
    const auto m = std::ranges::find(realce::MODELOS, id, &realce::Modelo::id);
    return m == realce::MODELOS.end() ? realce::MODELOS.front().id : m->id;
}

// "Editando a variante:" and the two variants; a click picks the one edited from the next frame.
void escolhe_variante(gui::Ui& ui, const theme::Palette& palette, bool escuro,
                      VistaDeCores& vista) {
    ui.horizontal_wrapped_centred(ui.make_id("variante"), [&](gui::Ui& linha) {
        gui::label(linha, gui::WidgetText("Editando a variante:").with_color(palette.text_muted));
        if (gui::selectable(linha, escuro, "Tema escuro").clicked) vista.escuro = true;
        if (gui::selectable(linha, !escuro, "Tema claro").clicked) vista.escuro = false;
    });
}

// The whole width, on the background of the variant edited as the program would show it.
void previa(gui::Ui& ui, bool escuro, float hue, gui::FunctionRef<void(gui::Ui&)> conteudo) {
    gui::Frame frame;
    frame.fill = theme::palette(escuro, hue).bg;
    frame.inner_margin = gui::Margin::same(MARGEM_DA_PREVIA);
    frame.rounding = gui::Rounding::same(RAIO_DA_PREVIA);
    frame.show(ui, [&](gui::Ui& dentro) {
        dentro.set_min_width(dentro.available_width());
        conteudo(dentro);
    });
}

// A wrapping row of the elements' labels, the selected one highlighted.
void escolhe_elemento(gui::Ui& ui, std::span<const ui_modals::Elemento> elementos,
                      VistaDeCores& vista) {
    ui.add_space(8);
    rotulo(ui, "Elemento", 14);
    ui.horizontal_wrapped([&](gui::Ui& linha) {
        for (std::size_t i = 0; i < elementos.size(); ++i) {
            if (gui::selectable(linha, vista.elemento == i, elementos[i].rotulo).clicked) {
                vista.elemento = i;
            }
        }
    });
}

// The inline picker over `cor`; the colour picked, when the user changed it.
std::optional<realce::Color> escolhe_cor(gui::Ui& ui, realce::Color cor) {
    ui.add_space(4);
    gui::Color editada = para_gui(cor);
    if (!gui::color_picker_rgb(ui, editada).changed) return std::nullopt;
    return realce::Color{editada.r, editada.g, editada.b, 255};
}

// "{}: {}": the element and its colour text, as it was before this frame's change.
void linha_da_cor(gui::Ui& ui, const theme::Palette& palette, const ui_modals::Elemento& elemento,
                  realce::Color cor) {
    gui::label(ui, gui::WidgetText(fmt::format("{}: {}", elemento.rotulo, realce::hex(cor)))
                       .with_color(palette.text_muted));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Source colours

void App::ui_cores_codigo(gui::Ui& ui) {
    const theme::Palette copia = palette;
    config::Settings& s = config.settings;
    VistaDeCores vista =
        ui_modals::ler_vista(ui.ctx(), ui_modals::ID_VISTA_CODIGO, ui_modals::PAPEIS.size() - 1);
    const std::string_view modelo = modelo_efetivo(s.realce_modelo);
    const bool escuro = vista.escuro.value_or(s.dark);

    rotulo(ui, "Modelo", 14);
    ui.horizontal_wrapped([&](gui::Ui& linha) {
        for (const realce::Modelo& m : realce::MODELOS) {
            if (gui::selectable(linha, modelo == m.id, m.rotulo).clicked) {
                s.realce_modelo = m.id;
                vista.armado = false;
            }
        }
    });
    ui.add_space(8);
    escolhe_variante(ui, copia, escuro, vista);

    const realce::Cores cores_do_codigo = realce::resolve(modelo, escuro, s.realce_ajustes);
    ui.add_space(6);
    previa(ui, escuro, s.accent_hue, [&](gui::Ui& dentro) {
        gui::LayoutJob job = realce::constroi(ui_modals::AMOSTRA_DE_CODIGO, cores_do_codigo,
                                              TAMANHO_DA_AMOSTRA, {}, 0);
        job.wrap.max_width = dentro.available_width();
        const gui::GalleyRef amostra = gui::text_engine(dentro.ctx()).layout(std::move(job));
        const gui::Rect lugar =
            dentro.allocate_response(gui::text_size(*amostra), gui::Sense::hover()).rect;
        gui::paint_galley(dentro, *amostra, lugar.min, para_gui(cores_do_codigo.texto));
    });

    escolhe_elemento(ui, ui_modals::PAPEIS, vista);
    const ui_modals::Elemento& papel = ui_modals::PAPEIS[vista.elemento];
    const realce::Color atual = cores_do_codigo.campo(papel.chave).value_or(CINZA);
    if (const auto nova = escolhe_cor(ui, atual)) {
        ui_modals::ajusta_codigo(s.realce_ajustes, modelo, escuro, papel.chave, *nova);
        adiar_preferencias(ui_modals::ATRASO_DA_GRAVACAO);
    }
    linha_da_cor(ui, copia, papel, atual);

    ui.add_space(6);
    ui.horizontal_wrapped([&](gui::Ui& linha) {
        if (gui::button(linha, "Restaurar este elemento").clicked) {
            restaura_codigo(modelo, escuro, papel.chave);
        }
        if (gui::button(linha, "Restaurar a variante").clicked) {
            restaura_codigo(modelo, escuro, std::nullopt);
            vista.armado = false;
        }
        const std::string_view tudo =
            vista.armado ? "Confirmar: apagar todas as cores personalizadas" : "Restaurar tudo";
        if (gui::button(linha, tudo).clicked) {
            // The confirming click empties every preset's and variant's overrides; the save
            // comes with the periodic work, as for any other change.
            if (vista.armado) s.realce_ajustes.clear();
            vista.armado = !vista.armado;
        }
    });
    ui_modals::gravar_vista(ui.ctx(), ui_modals::ID_VISTA_CODIGO, vista);
}

void App::restaura_codigo(std::string_view modelo, bool escuro,
                          std::optional<std::string_view> papel) {
    realce::Ajustes& ajustes = config.settings.realce_ajustes;
    const auto variante = ajustes.find(realce::chave_ajustes(modelo, escuro));
    if (variante != ajustes.end()) {
        if (papel) variante->second.erase(std::string(*papel));
        if (!papel || variante->second.empty()) ajustes.erase(variante);
    }
    adiar_preferencias(0);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Heading colours

void App::ui_cores_titulos(gui::Ui& ui) {
    const theme::Palette copia = palette;
    config::Settings& s = config.settings;
    VistaDeCores vista = ui_modals::ler_vista(ui.ctx(), ui_modals::ID_VISTA_TITULOS,
                                              ui_modals::ELEMENTOS_DOS_TITULOS.size() - 1);
    const bool escuro = vista.escuro.value_or(s.dark);

    ui.add_space(18);
    const float topo = ui.min_rect().max.y;
    rotulo(ui, "Cores dos títulos", 16);
    ui.add_space(4);
    escolhe_variante(ui, copia, escuro, vista);

    const titulos::Cores cores_dos_titulos = titulos::resolve(escuro, s.cores_titulos);
    ui.add_space(6);
    previa(ui, escuro, s.accent_hue, [&](gui::Ui& dentro) {
        gui::label(dentro, gui::WidgetText("Título da nota")
                               .with_font(theme::bold(PROPORCAO_DO_TITULO * s.font_size))
                               .with_color(para_gui(cores_dos_titulos.titulo)));
        for (int nivel = 1; nivel <= 6; ++nivel) {
            gui::label(dentro, gui::WidgetText(fmt::format("Título {}", nivel))
                                   .with_font(editor::heading_font(s.font_size, nivel))
                                   .with_color(para_gui(cores_dos_titulos.nivel(nivel))));
        }
    });

    escolhe_elemento(ui, ui_modals::ELEMENTOS_DOS_TITULOS, vista);
    const ui_modals::Elemento& elemento = ui_modals::ELEMENTOS_DOS_TITULOS[vista.elemento];
    const realce::Color atual = cores_dos_titulos.campo(elemento.chave).value_or(CINZA);
    if (const auto nova = escolhe_cor(ui, atual)) {
        titulos::ajusta(s.cores_titulos, escuro, elemento.chave, *nova);
        adiar_preferencias(ui_modals::ATRASO_DA_GRAVACAO);
    }
    linha_da_cor(ui, copia, elemento, atual);

    ui.add_space(6);
    ui.horizontal_wrapped([&](gui::Ui& linha) {
        if (gui::button(linha, "Restaurar este elemento").clicked) {
            titulos::restaura(s.cores_titulos, escuro, elemento.chave);
            adiar_preferencias(0);
        }
        if (gui::button(linha, "Restaurar a variante").clicked) {
            titulos::restaura(s.cores_titulos, escuro, std::nullopt);
            adiar_preferencias(0);
        }
    });
    if (rolar_ate_a_secao) {
        const gui::Rect secao{{ui.min_rect().min.x, topo}, ui.min_rect().max};
        ui.scroll_to_rect(secao, gui::Align::Min);
    }
    ui_modals::gravar_vista(ui.ctx(), ui_modals::ID_VISTA_TITULOS, vista);
}

}  // namespace app
