// The Explorer-integration section that ends the page "Arquivos e links", and the confirmation
// every change of it goes through. The rules (states, texts, colours, which button is enabled)
// and the requests' work are ui_modals.cpp's; here they are drawn and queued.
//
// Index
//   [SECTION] Section       `App::ui_integracao`
//   [SECTION] Confirmation  `App::ui_confirma_integracao`
#include <fmt/format.h>

#include <optional>
#include <vector>

#include "app.h"
#include "gui/core/layout_frame.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/widgets.h"
#include "launch.h"
#include "ui_modals.h"

namespace app {

namespace {

// The program on this system runs by the POSIX path rules.
constexpr bool REGRAS_WINDOWS = false;

// The width of the content alone: with the margin below on both sides, the frame comes to 560 + 2
// * 20 = 600 before any border.
constexpr float LARGURA_DA_CONFIRMACAO = 560;
constexpr float MARGEM_DA_CONFIRMACAO = 20;
// How far the middle of the confirmation lies above the middle of the screen: on a screen 800 high
// it is at 400 - 20 = 380.
constexpr float ACIMA_DO_CENTRO = 20;

// Only `Pastas` is named, so a group added later would be sent as the Markdown association until
// it gets a case here.
IntegrationKind tipo_do_grupo(integracao::Grupo grupo) {
    return grupo == integracao::Grupo::Pastas ? IntegrationKind::FolderMenu
                                              : IntegrationKind::MarkdownAssociation;
}

// A button that, disabled, says why in its tooltip; whether it was clicked.
bool botao(gui::Ui& ui, std::string_view texto, bool ativo, std::string_view motivo) {
    // The scope keeps `disable` to this one button; the widgets drawn after it stay usable. The
    // tooltip needs the button's response, so it comes after the button.
    return ui.scope([&](gui::Ui& dentro) {
        if (!ativo) dentro.disable();
        const gui::Response r = gui::button(dentro, texto);
        if (!ativo) gui::tooltip_on_hover(dentro, r, motivo);
        return ativo && r.clicked;
    });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Section

void App::ui_integracao(gui::Ui& ui) {
    const theme::Palette copia = palette;
    ui.add_space(18);
    // The bottom of what is drawn so far is the top of this section. It is noted before the
    // heading because the scrolling at the end needs it.
    const float topo = ui.min_rect().max.y;
    gui::label(ui, gui::WidgetText("Integração com o Windows Explorer").with_font(theme::semi(15)));
    gui::label(ui,
               gui::WidgetText("Tudo fica na sua conta do Windows (HKCU); não precisa de "
                               "administrador. Desativar remove só o que este programa criou.")
                   .with_size(12)
                   .with_color(copia.text_muted),
               {.wrap = true});
    ui.add_space(8);

    // Holds at most one request per frame, filled by whichever button was clicked and queued once
    // the section is drawn.
    std::optional<acoes::Integration> pedido;
    for (const ui_modals::LinhaDaIntegracao& linha : ui_modals::LINHAS_DA_INTEGRACAO) {
        // The state is worked out from the registry object in every frame, so a row shows a change
        // as soon as it is made, with no copy to refresh.
        const integracao::Situacao estado =
            ui_modals::estado_integracao(*registro, linha.grupo, executavel, REGRAS_WINDOWS);
        // One text does two jobs: it is the row's third line and the tooltip that explains a
        // disabled button.
        const std::string texto = ui_modals::texto_estado(estado);
        const ui_modals::TerceiraLinha terceira{texto, ui_modals::cor_estado(estado, copia)};
        ui_modals::setting_row(ui, copia, linha.rotulo, linha.ajuda, terceira, [&](gui::Ui& area) {
            if (botao(area, "Desativar…", ui_modals::pode_desativar(estado), texto)) {
                // The second value tells the directions apart: 0 asks to deactivate, 1 to
                // activate. The click changes nothing yet.
                pedido = acoes::Integration{tipo_do_grupo(linha.grupo), 0};
            }
            if (botao(area, "Ativar…", ui_modals::pode_ativar(estado), texto)) {
                pedido = acoes::Integration{tipo_do_grupo(linha.grupo), 1};
            }
        });
    }
    // This button depends on no state and is enabled whatever the rows above show. Its request
    // carries no direction.
    ui_modals::setting_band(
        ui, copia, "Aplicativo padrão",
        "Abre as configurações do Windows, onde o aplicativo padrão de cada tipo de arquivo é "
        "escolhido.",
        [&](gui::Ui& area) {
            if (gui::button(area, "Abrir aplicativos padrão").clicked) {
                pedido = acoes::Integration{IntegrationKind::OpenDefaultApps};
            }
        });
    ui.add_space(8);
    gui::label(ui, gui::WidgetText("No Windows 11 a opção fica em \"Mostrar mais opções\". Se o "
                                   "executável mudar de lugar, ative de novo.")
                       .with_color(copia.text_muted));
    // Done last because the rectangle must reach the section's bottom, known only now.
    // `Align::Min` brings its top edge, not its end, to the start of the view.
    if (rolar_ate_a_secao) {
        ui.scroll_to_rect({{ui.min_rect().min.x, topo}, ui.min_rect().max}, gui::Align::Min);
    }
    if (pedido) actions.push_back(*pedido);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Confirmation

void App::ui_confirma_integracao(gui::Context& ctx) {
    // Leaving here first also leaves Escape unconsumed for others while nothing awaits
    // confirmation.
    if (!confirma_integracao) return;
    // Escape counts as Cancel and is answered before drawing, so the confirmation is not drawn in
    // this frame.
    if (ctx.input().events.consume_key({}, gui::Key::Escape)) {
        actions.push_back(acoes::Integration{IntegrationKind::Cancel});
        return;
    }
    const theme::Palette copia = palette;
    // A reference, not a copy: clearing `foco_pendente` below has to last into the next frame.
    ui_modals::ConfirmaIntegracao& pendente = *confirma_integracao;
    // The answers wait here while the area is drawn and join the queue after it, in click order.
    std::vector<Action> pedidas;
    // The area is placed explicitly above the settings window, from which the change is requested,
    // so it is not covered by it.
    gui::show_area(
        ctx, ui_modals::ID_CONFIRMA_INTEGRACAO,
        {.order = gui::Order::Foreground,
         .position = ctx.screen().center() - gui::Vec2{0, ACIMA_DO_CENTRO},
         .pivot = {0.5f, 0.5f},
         .above = ui_modals::ID_CONFIGURACOES},
        [&](gui::Ui& ui) {
            gui::Frame frame = gui::Frame::window(ui.style());
            frame.inner_margin = gui::Margin::same(MARGEM_DA_CONFIRMACAO);
            frame.show(ui, [&](gui::Ui& dentro) {
                dentro.set_width(LARGURA_DA_CONFIRMACAO);
                // The same flag words the title and the confirming button, so the two cannot
                // disagree.
                gui::label(dentro, gui::WidgetText(pendente.ativar ? "Ativar a integração?"
                                                                   : "Desativar a integração?")
                                       .with_font(theme::semi(18)));
                dentro.add_space(8);
                gui::label(dentro, fmt::format("Programa: {}",
                                               launch::visivel(pendente.programa.string())));
                // An error stored with the pending change is shown above the buttons, which remain
                // available to try again or cancel.
                if (pendente.erro) {
                    dentro.add_space(6);
                    gui::label(
                        dentro,
                        gui::WidgetText(*pendente.erro).with_size(12.5f).with_color(copia.danger),
                        {.wrap = true});
                }
                dentro.add_space(14);
                // A row one button high, filled from its right end.
                dentro.horizontal([&](gui::Ui& faixa) {
                    // The layout fills from the right, so the button added first, the confirming
                    // one, ends up at the right edge with Cancel to its left.
                    faixa.with_layout(gui::Layout::right_to_left(), [&](gui::Ui& botoes) {
                        if (gui::button(botoes, pendente.ativar ? "Ativar" : "Desativar").clicked) {
                            pedidas.emplace_back(acoes::Integration{IntegrationKind::Confirm});
                        }
                        const gui::Response cancelar = gui::button(botoes, "Cancelar");
                        if (cancelar.clicked)
                            pedidas.emplace_back(acoes::Integration{IntegrationKind::Cancel});
                        // Focus is asked for once, on Cancel, so the keyboard starts on the answer
                        // that changes nothing. Without clearing the flag, each frame would pull
                        // the focus back and Tab could not leave the button.
                        if (pendente.foco_pendente) {
                            ctx.request_focus(cancelar.id);
                            pendente.foco_pendente = false;
                        }
                    });
                });
            });
        });
    for (Action& a : pedidas) actions.push_back(std::move(a));
}

}  // namespace app
