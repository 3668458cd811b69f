// The settings window's pages that are lists of preferences: "Editor", "Arquivos e links",
// "Aparência", "Notas diárias" and "Modelos". Every row edits `App`'s current settings in the
// frame the user acts; the periodic work saves them, at once for a click and 0.4 s after the
// last change for a slider or a text row, which change at every frame of a drag or every key.
//
// Index
//   [SECTION] Zoom labels
//   [SECTION] Pages  `App::ui_preferencias`
#include <fmt/format.h>

#include <cmath>
#include <string>

#include "app.h"
#include "app_dates.h"
#include "gui/widgets/widgets.h"
#include "ui_modals.h"

namespace ui_modals {

// ---------------------------------------------------------------------------------------------
// [SECTION] Zoom labels

std::string rotulo_zoom(float fator) {
    // `{:.0f}` rounds to a whole number, so the tiny error a float step may carry does not show:
    // 1.25 becomes 125.0 and then "125%".
    const float por_cento = fator * 100.0f;
    return fmt::format("{:.0f}%", por_cento);
}

// An exact comparison could leave a loaded zoom with no step lit. Within 0.01 it counts as the
// step: 1.104 lights 1.1, while 1.12 does not. Steps less than 0.02 apart could both light at
// once.
bool zoom_escolhido(float zoom, float fator) {
    return std::fabs(zoom - fator) < 0.01f;
}

}  // namespace ui_modals

namespace app {

namespace {

// As wide as the text fields and choice lists, so that the controls of a page line up.
constexpr float LARGURA_DO_SLIDER = ui_modals::LARGURA_CAMPO;

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Pages

void App::ui_preferencias(gui::Ui& ui, std::size_t page) {
    // A copy, so that the rows of one frame share the colours the page began with, whatever a row
    // does to the theme.
    const theme::Palette copia = palette;
    // A reference: the rows write straight into the settings, and there is no copy to apply or
    // discard at the end.
    config::Settings& s = config.settings;
    // A text row's value changes at every key: the save waits for the last one.
    const auto campo = [&](std::string_view label, std::string_view help, std::string& value,
                           std::string_view hint) {
        // `text_setting` edits in place and returns nothing, so a change is found by comparing
        // with the text from before the call.
        const std::string antes = value;
        ui_modals::text_setting(ui, copia, label, help, value, hint);
        // Three letters typed in three frames ask for the delay three times; a frame with no edit
        // asks for nothing.
        if (value != antes) adiar_preferencias(ui_modals::ATRASO_DA_GRAVACAO);
    };
    const auto muted = [&](std::string text) {
        gui::label(ui, gui::WidgetText(std::move(text)).with_color(copia.text_muted));
    };

    switch (page) {
        // `toggle` flips the setting through its reference. The switches ask for no delay, since a
        // click changes them once.
        case ui_modals::PAGINA_EDITOR:
            ui_modals::toggle(ui, copia, "Abrir notas no modo de leitura",
                              "Vale para as abas novas.", s.default_reading);
            ui_modals::toggle(ui, copia, "Abrir no modo código-fonte",
                              "Mostra todo o Markdown e as propriedades em texto.", s.source_mode);
            ui_modals::toggle(ui, copia, "Margens de tamanho confortável",
                              "Limita a largura das linhas.", s.readable_width);
            ui_modals::toggle(ui, copia, "Título embutido",
                              "Mostra o nome do arquivo como título editável.", s.inline_title);
            ui_modals::toggle(ui, copia, "Fechar parênteses e aspas automaticamente", "",
                              s.auto_pair);
            ui_modals::toggle(ui, copia, "Continuar listas ao apertar Enter", "", s.smart_lists);
            break;
        case ui_modals::PAGINA_ARQUIVOS:
            ui_modals::toggle(ui, copia, "Atualizar links automaticamente",
                              "Ao renomear ou mover, corrige os links das outras notas.",
                              s.update_links);
            ui_modals::toggle(ui, copia, "Confirmar antes de excluir", "", s.confirm_delete);
            // The control's lambda runs inside the `setting_row` call, so its captures by
            // reference do not outlive this frame.
            ui_modals::setting_row(ui, copia, "Arquivos excluídos", "", [&](gui::Ui& area) {
                ui_modals::combo(area, "delete-mode", s.delete_mode, ui_modals::MODOS_DE_EXCLUSAO);
            });
            ui_modals::setting_row(ui, copia, "Local das notas novas", "", [&](gui::Ui& area) {
                // What is stored is the option's `valor`, not its label. The test below relies on
                // this: "folder" has to stay the value of the choice that uses a folder.
                ui_modals::combo(area, "new-location", s.new_note_location,
                                 ui_modals::LOCAIS_DAS_NOTAS);
            });
            // Read after the list, so that the row comes in the frame of the choice.
            if (s.new_note_location == "folder") {
                // With another location chosen the row is gone but its text stays in the settings,
                // so coming back to "folder" shows it again.
                campo("Pasta das notas novas", "", s.new_note_folder, "ex.: Notas");
            }
            ui_integracao(ui);
            break;
        case ui_modals::PAGINA_APARENCIA:
            ui_modals::setting_row(ui, copia, "Tema", "", [&](gui::Ui& area) {
                // The control area runs from right to left, so "Claro", drawn first, takes the
                // right end and "Escuro" sits at its left. Clicking the one already chosen stores
                // the same value.
                if (gui::selectable(area, !s.dark, "Claro").clicked) s.dark = false;
                if (gui::selectable(area, s.dark, "Escuro").clicked) s.dark = true;
            });
            ui_modals::setting_row(
                ui, copia, "Cor de destaque", "Matiz usado em links e seleções.",
                [&](gui::Ui& area) {
                    // The hue is an angle in degrees: the range stops at 359 because 360 would be
                    // the same colour as 0.
                    if (gui::slider(area, s.accent_hue, 0, 359, {.width = LARGURA_DO_SLIDER})
                            .changed) {
                        adiar_preferencias(ui_modals::ATRASO_DA_GRAVACAO);
                    }
                });
            ui_modals::setting_row(ui, copia, "Tamanho da fonte do texto", "", [&](gui::Ui& area) {
                if (gui::slider(area, s.font_size, 10, 30,
                                {.width = LARGURA_DO_SLIDER, .step = 1, .show_value = true})
                        .changed) {
                    adiar_preferencias(ui_modals::ATRASO_DA_GRAVACAO);
                }
            });
            ui_modals::setting_row(ui, copia, "Zoom da interface", "", [&](gui::Ui& area) {
                // Laid out from the right like the other controls: the first step of `ZOOMS` is
                // the rightmost button.
                for (const float fator : ui_modals::ZOOMS) {
                    const bool escolhido = ui_modals::zoom_escolhido(s.zoom, fator);
                    if (gui::selectable(area, escolhido, ui_modals::rotulo_zoom(fator)).clicked) {
                        // Stores the exact step, so a click on the lit 110% also turns a zoom of
                        // 1.104 into 1.1.
                        s.zoom = fator;
                    }
                }
            });
            ui_modals::toggle(ui, copia, "Mostrar a faixa de ícones", "", s.show_ribbon);
            ui_modals::toggle(ui, copia, "Mostrar a barra de status", "", s.show_status_bar);
            ui_modals::toggle(ui, copia, "Mostrar barra de ferramentas",
                              "Barra de formatação no cabeçalho da nota.", s.show_toolbar);
            ui_cores_titulos(ui);
            break;
        case ui_modals::PAGINA_DIARIAS:
            campo("Formato da data", "Usado como nome do arquivo. Ex.: YYYY-MM-DD", s.daily_format,
                  "YYYY-MM-DD");
            campo("Pasta das notas diárias", "", s.daily_folder, "ex.: Diário");
            campo("Modelo", "Nota usada como ponto de partida.", s.daily_template,
                  "ex.: Modelos/Diário");
            // Formatted after the field above has taken this frame's keys, so the preview keeps up
            // with the typing, half-written formats included.
            muted(fmt::format("Hoje: {}", format_date(s.daily_format, relogio)));
            break;
        case ui_modals::PAGINA_MODELOS:
            campo("Pasta dos modelos", "", s.templates_folder, "Modelos");
            campo("Formato da data", "{{date}} no modelo.", s.date_format, "YYYY-MM-DD");
            campo("Formato da hora", "{{time}} no modelo.", s.time_format, "HH:mm");
            // Passed as plain text, not through `fmt::format`, which would turn each `{{` into a
            // single `{` and show the variables wrongly.
            muted("Variáveis disponíveis: {{title}}, {{date}}, {{time}}.");
            break;
        // An unknown page number draws an empty page. `settings_page` sends here whatever it does
        // not handle itself.
        default:
            break;
    }
}

}  // namespace app
