// The read-only preview of a file the program cannot edit: the start of its text in a
// selectable field, with the editor's context menu limited to copying and selecting; once the
// whole shown text of a cut file is selected, copying takes the whole file.
#include <utility>

#include "app.h"
#include "app_note_body.h"
#include "editor.h"
#include "editor_menu.h"
#include "gui/core/context.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/widgets.h"
#include "ui_note.h"

namespace app {

namespace {

using editor_menu::Acao;
using editor_menu::Saida;
using Selecao = std::pair<std::size_t, std::size_t>;

// The user selected the whole shown text of a cut file: (0, t).
struct TudoSelecionado {
    Selecao selecao;
};

Selecao ordenada(const std::optional<gui::CursorRange>& cursor) {
    if (!cursor) return {0, 0};
    return {cursor->start(), cursor->end()};
}

// Turns character positions into bytes; the result is a view into `text` and lives no longer than
// it.
std::string_view trecho(std::string_view text, Selecao sel) {
    const std::size_t a = editor::byte_of(text, sel.first);
    const std::size_t b = editor::byte_of(text, sel.second);
    return text.substr(a, b - a);
}

void seleciona_tudo(gui::Context& ctx, gui::Id id, std::optional<gui::TextEditState>& state,
                    std::size_t t) {
    if (!state) state.emplace();
    state->cursor = gui::CursorRange::select(0, t);
    state->store(ctx, id);
}

}  // namespace

// The order within the frame matters: shortcuts and menu keys are taken before the field can see
// them, the field then settles the selection, and only after that is the menu opened, drawn and
// its result carried out.
void App::ui_preview(gui::Ui& ui, std::uint64_t tab, std::string_view path, std::string_view text,
                     std::uint64_t stamp, float width) {
    gui::Context& ctx = ui.ctx();
    gui::Events& events = ctx.input().events;
    ui_note::Previa& p = session->note->previa_do_arquivo.de(path, stamp, text);
    const std::size_t t = p.t;
    const gui::Id id = ui_note::preview_id(tab, path);
    const gui::Id tudo_id = ui_note::preview_tudo_id(tab, path);
    // Read from the context's memory at each call, so a mark set earlier in this same frame
    // already counts.
    const auto marca = [&]() -> std::optional<Selecao> {
        const auto* m = ctx.find_memory<TudoSelecionado>(tudo_id);
        return m ? std::optional(m->selecao) : std::nullopt;
    };
    // The mark is not erased when the selection changes, so the current selection is compared too.
    // With t at 5000 and the mark set, (0, 5000) stands for the whole file, while (10, 5000) is
    // just the shown text between those positions.
    const auto marca_vale = [&](Selecao sel) {
        return p.cortada() && marca() == sel && sel == Selecao{0, t};
    };

    if (p.cortada()) {
        gui::label(
            ui, gui::WidgetText(ui_note::aviso_da_previa(t, p.u)).with_color(palette.text_muted));
    }

    fechar_menu_de_outra_vista(id);
    // Select all and copy of a cut file act on the whole file.
    const bool focused = ctx.has_focus(id);
    std::optional<gui::TextEditState> state = gui::TextEditState::load(ctx, id);
    Selecao sel = ordenada(state ? state->cursor : std::nullopt);
    if (focused) {
        // Consumed before the field runs, which would otherwise handle the key itself and leave no
        // mark. For an uncut file the key is left to the field.
        if (p.cortada() && !session->note->editor.menu &&
            events.consume_key(gui::CTRL_KEY, gui::Key::A)) {
            seleciona_tudo(ctx, id, state, t);
            ctx.memory<TudoSelecionado>(tudo_id) = {{0, t}};
            // Updated at once, so that a copy arriving in the same frame as the select all takes
            // the whole file.
            sel = {0, t};
        }
        // The mark is tested first: only when it holds are the copy events removed, otherwise they
        // remain for the field to copy its own selection.
        if (marca_vale(sel) && !events.take<gui::event::Copy>().empty()) {
            actions.push_back(acoes::CopyText{std::string(text)});
        }
    }

    // The open menu's keys, over the shown text as read-only source.
    std::optional<Saida> resultado;
    if (session->note->editor.menu) {
        for (editor_menu::Codigo codigo : editor_menu::consome_teclas(ctx)) {
            const editor_ops::Context& c = session->note->editor.menu_contexto.de(
                p.mostrado, stamp, sel.first, sel.second, true, true);
            const Saida s =
                editor_menu::tecla(*session->note->editor.menu, c, trecho(p.mostrado, sel), codigo);
            // The first result is kept until the field has been drawn; it also keeps the menu from
            // being drawn again below.
            if (!s.is<Saida::Nada>()) {
                resultado = s;
                break;
            }
        }
    }

    gui::TextEditOptions options;
    options.multiline = true;
    options.editable = false;
    options.frame = false;
    options.desired_width = width;
    // Decided before the opening code below, so a menu opened in this frame affects the field only
    // from the next one.
    options.interactive = !session->note->editor.menu;
    const gui::TextEditOutput out = gui::text_edit(ui, id, p.mostrado, options);
    // The field may have moved the caret while it ran, so the selection is read again from its
    // output.
    sel = ordenada(out.cursor);

    // Opening the menu: a right click on the field where it shows and nothing covers it, or
    // Shift+F10 with the focus.
    std::optional<gui::Vec2> clique;
    events.for_each([&](gui::EventRef, const gui::Event& event) {
        const auto* b = std::get_if<gui::event::PointerButton>(&event);
        // Only the first secondary press of the frame counts.
        if (!clique && b && b->pressed && b->button == gui::PointerButton::Secondary) {
            clique = b->position;
        }
    });
    const auto no_menu = [&](gui::Vec2 at) {
        return session->note->editor.menu &&
               ((session->note->editor.menu->ret_principal &&
                 session->note->editor.menu->ret_principal->contains(at)) ||
                (session->note->editor.menu->ret_submenu &&
                 session->note->editor.menu->ret_submenu->contains(at)));
    };
    if (clique && !modal && out.response.hovered &&
        out.response.rect.intersect(ui.clip_rect()).contains(*clique) && !no_menu(*clique)) {
        // Loaded again because the copy read at the top predates the field's run.
        state = gui::TextEditState::load(ctx, id);
        if (!state) state.emplace();
        state->cursor = ui_note::selecao_do_clique(state->cursor,
                                                   gui::caret_at_point(out, p.mostrado, *clique));
        state->store(ctx, id);
        // The menu opened here is drawn further down in this same frame, and must already see the
        // selection the click left.
        sel = ordenada(state->cursor);
        session->note->editor.menu = editor_menu::MenuAberto::em(*clique, id);
        ctx.request_repaint();
    } else if (focused && !session->note->editor.menu && out.galley &&
               events.consume_key(gui::SHIFT_KEY, gui::Key::F10)) {
        // Without a caret the menu opens at the start of the text.
        const std::size_t caret = state && state->cursor ? state->cursor->primary : 0;
        const gui::Rect r = out.galley->caret_rect(caret).translate(out.galley_pos);
        session->note->editor.menu = editor_menu::MenuAberto::em({r.min.x, r.max.y}, id);
        ctx.request_repaint();
    }

    if (session->note->editor.menu && !resultado) {
        const editor_ops::Context& c = session->note->editor.menu_contexto.de(
            p.mostrado, stamp, sel.first, sel.second, true, true);
        const Saida s = editor_menu::desenhar(ui, palette, *session->note->editor.menu, c,
                                              trecho(p.mostrado, sel), clock);
        if (!s.is<Saida::Nada>()) resultado = s;
    }
    if (!resultado) return;

    // Every result closes the menu and gives the field the focus back.
    session->note->editor.menu.reset();
    ctx.request_focus(id);
    const Acao* acao = std::get_if<Acao>(&*resultado);
    // A result that carries no action ends here, with the menu closed and the focus returned.
    if (acao == nullptr) return;
    if (const auto* copiar = std::get_if<Acao::Copiar>(acao)) {
        // The menu built its copy from the shown text, so for a marked cut file that is replaced
        // by the full text.
        actions.push_back(acoes::CopyText{marca_vale(sel) ? std::string(text) : copiar->texto});
    } else if (acao->is<Acao::SelecionarTudo>()) {
        state = gui::TextEditState::load(ctx, id);
        seleciona_tudo(ctx, id, state, t);
        // Only a cut file needs the mark: otherwise the shown text is all there is to copy.
        if (p.cortada()) ctx.memory<TudoSelecionado>(tudo_id) = {{0, t}};
    }
}

}  // namespace app
