// The frame every dialog shares, the backdrop under the open modal, and the host that draws the
// modal each frame.
//
// Index
//   [SECTION] Frame and backdrop  the two overlay areas every modal shares
//   [SECTION] The host            `App::ui_modals`: the open modal drawn, answered, kept or closed
#include "app.h"
#include "app_note_body.h"
#include "editor_dialogs.h"
#include "gui/core/layout_frame.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/widgets.h"
#include "ui_modals.h"
#include "vault_paths.h"

namespace ui_modals {

// ---------------------------------------------------------------------------------------------
// [SECTION] Frame and backdrop

bool backdrop(gui::Context& ctx) {
    const gui::Rect screen = ctx.screen();
    bool clicked = false;
    gui::show_area(ctx, ID_FUNDO,
                   {.order = gui::Order::Middle, .position = screen.min, .size = screen.size()},
                   [&](gui::Ui& ui) {
                       const gui::Response r =
                           ui.allocate_response(screen.size(), gui::Sense::clickable(), ID_FUNDO);
                       ui.painter().rect_filled(r.rect, {}, COR_FUNDO);
                       clicked = r.clicked;
                   });
    return clicked;
}

void dialog(gui::Context& ctx, std::string_view title, float width,
            gui::FunctionRef<void(gui::Ui&)> body) {
    const gui::Vec2 centre = ctx.screen().center();
    const std::optional<gui::Rect> antes = ctx.area_rect(ID_DIALOGO);
    const gui::Rect usado =
        gui::show_area(ctx, ID_DIALOGO,
                       {.order = gui::Order::Foreground,
                        .position = {centre.x, centre.y - 40},
                        .pivot = {0.5f, 0.5f}},
                       [&](gui::Ui& ui) {
                           gui::Frame frame = gui::Frame::window(ui.style());
                           frame.inner_margin = gui::Margin::same(20);
                           frame.show(ui, [&](gui::Ui& inner) {
                               inner.set_width(width);
                               gui::label(inner, gui::WidgetText(title).with_font(theme::semi(18)));
                               inner.add_space(8);
                               body(inner);
                           });
                       });
    // The frame is centred by the size it had last: one that appeared or changed size is placed
    // anew in the next frame, which must not wait for input.
    if (!antes || antes->size() != usado.size()) ctx.request_repaint();
}

}  // namespace ui_modals

// ---------------------------------------------------------------------------------------------
// [SECTION] The host

namespace app {

namespace {

using ui_modals::PickResult;

const gui::Id ID_MEMO = gui::Id::make("ui_modals.picker.memo");

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

}  // namespace

void App::ui_modals(gui::Context& ctx) {
    if (!modal) return;
    Modal aberto = std::move(*modal);
    modal.reset();
    const bool acabou_de_abrir = std::exchange(modal_aberto, false);
    auto& memo = ctx.memory<::ui_modals::MemoLinhas>(ID_MEMO);
    if (acabou_de_abrir) {
        // Nothing of the body may lie above the backdrop, and a new picker builds its rows anew.
        gui::close_popup(ctx);
        memo.esquecer();
    }
    const theme::Palette tema = palette;
    bool manter = ::ui_modals::backdrop(ctx) ? acabou_de_abrir : true;
    // What a dialog says, worked out from the state before it draws.
    const std::vector<::ui_modals::Linha> texto = texto_do_dialogo(aberto, tema);

    // A picker's answer for this frame; Cancel closes it.
    const auto escolher = [&](PickerState& estado, const ::ui_modals::Modo& modo,
                              ::ui_modals::Dependencias deps,
                              gui::FunctionRef<std::vector<::ui_modals::Pick>()> construir) {
        deps.modo = aberto.index();
        deps.query = estado.query;
        deps.cofre = vault ? &*vault : nullptr;
        const std::vector<::ui_modals::Pick>& linhas = memo.linhas(deps, construir);
        PickResult r = ::ui_modals::picker(ctx, tema, modo.hint, modo.footer, estado.query,
                                           estado.row, linhas, acabou_de_abrir);
        if (std::holds_alternative<PickResult::Cancel>(r.kind)) manter = false;
        return r;
    };
    std::visit(
        Overloaded{
            [&](modais::Switcher& m) {
                const PickResult r =
                    escolher(m.picker, ::ui_modals::ALTERNADOR, {.recentes = recent}, [&] {
                        return vault ? ::ui_modals::switcher_rows(vault->entries(), recent,
                                                                  m.picker.query)
                                     : std::vector<::ui_modals::Pick>();
                    });
                if (const auto* pick = std::get_if<PickResult::Pick>(&r.kind)) {
                    actions.push_back(acoes::Open{pick->value, pick->new_tab});
                    manter = false;
                } else if (const auto* criar = std::get_if<PickResult::Create>(&r.kind)) {
                    if (criar->name.empty()) return;
                    actions.push_back(
                        acoes::OpenLink{criar->name, current_file().value_or(""), false});
                    manter = false;
                }
            },
            [&](modais::CommandPicker& m) {
                const PickResult r = escolher(m.picker, ::ui_modals::PALETA, {}, [&] {
                    return ::ui_modals::palette_rows(m.picker.query);
                });
                if (const auto* pick = std::get_if<PickResult::Pick>(&r.kind)) {
                    if (const auto p = ::ui_modals::palette_position(pick->value)) {
                        actions.push_back(acoes::Command{COMANDOS[*p].cmd});
                    }
                    manter = false;
                }
            },
            [&](modais::TemplatePicker& m) {
                const PickResult r = escolher(
                    m.picker, ::ui_modals::MODELOS, {.extra = config.settings.templates_folder},
                    [&] { return ::ui_modals::template_rows(templates(), m.picker.query); });
                if (const auto* pick = std::get_if<PickResult::Pick>(&r.kind)) {
                    insert_template(pick->value);
                    manter = false;
                }
            },
            [&](modais::MoveToFolder& m) {
                const PickResult r = escolher(m.picker, ::ui_modals::MOVER, {.extra = m.path}, [&] {
                    return ::ui_modals::move_rows(vault ? &vault->entries() : nullptr, m.path,
                                                  m.picker.query);
                });
                if (const auto* pick = std::get_if<PickResult::Pick>(&r.kind)) {
                    actions.push_back(acoes::RenamePath{
                        m.path, vault::join(pick->value, vault::file_name(m.path))});
                    manter = false;
                }
            },
            [&](modais::ConfirmDelete& m) { dialogo_excluir(ctx, m, texto, manter); },
            [&](modais::SettingsWindow& m) {
                // Still drawn in the frame of its Escape, gone in the next.
                bool aberta = !ctx.input().events.consume_key({}, gui::Key::Escape);
                ui_settings(ctx, m.page, aberta);
                if (!aberta) manter = false;
            },
            [&](modais::Vaults&) { dialogo_cofres(ctx, manter); },
            [&](modais::Help&) { dialogo_ajuda(ctx, texto, tema, manter); },
            [&](modais::SaveFailed& m) { dialogo_sem_salvar(ctx, m, texto, manter); },
            [&](modais::DeleteGroup& m) { dialogo_excluir_grupo(ctx, m, texto, manter); },
            [&](modais::EditorDialog& m) {
                editor_dialogs::Dialogo& d = *m.dialogo;
                // While the image picker is open the dialog takes no input, the backdrop's
                // click included.
                if (d.escolhendo) manter = true;
                editor_dialogs::Saida saida =
                    editor_dialogs::desenha(ctx, tema, d, vault ? &*vault : nullptr, seletor.get());
                if (std::holds_alternative<editor_dialogs::saidas::Cancelado>(saida)) {
                    manter = false;
                } else if (auto* op = std::get_if<editor_ops::Op>(&saida)) {
                    actions.push_back(d.pedido(std::move(*op)));
                    manter = false;
                }
                // The body takes the keys back however the dialog closed.
                if (!manter) session->note->editor.focus_editor = true;
            },
            [&](modais::TerminalRunning& m) { dialogo_terminal(ctx, m, texto, manter); },
            [&](modais::SendToTerminal&) {
                // Nothing to confirm once the pending block is gone.
                if (!terminal.comando) {
                    manter = false;
                    return;
                }
                dialogo_enviar(ctx, texto, tema, manter);
            },
        },
        aberto);

    if (manter && !modal) {
        modal = std::move(aberto);
        return;
    }
    // A modal opened meanwhile stays, and has its own first frame next.
    if (!manter) {
        if (const std::optional<gui::Id> focused = ctx.focused()) ctx.surrender_focus(*focused);
    }
}

}  // namespace app
