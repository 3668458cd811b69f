// The body editor's requests and context menu: the queue drained into the buffer, the menu's
// keys, its opening by a right click or Shift+F10, its drawing, and its result turned into an
// editor request.
#include <utility>

#include "app.h"
#include "app_note_body.h"
#include "editor.h"
#include "editor_menu.h"
#include "gui/core/context.h"
#include "gui/widgets/text_edit.h"
#include "ui_note.h"

namespace app {

namespace {

using editor_menu::Acao;

// The widget's caret range ordered, (0, 0) without one.
std::pair<std::size_t, std::size_t> selecao(const std::optional<gui::TextEditState>& state) {
    if (!state || !state->cursor) return {0, 0};
    return {state->cursor->start(), state->cursor->end()};
}

// What the menu needs of the selection: its context, kept while the buffer and the selection
// stay, and its text, which the body has read already unless the caret moved since.
struct SelecaoDoMenu {
    // Both members only borrow: the context is the one menu_contexto.de hands back, and the text
    // lies in the editor's selection_text or in the caller's `copia`. Use the struct before any of
    // them changes.
    const editor_ops::Context& contexto;
    std::string_view texto;
};

}  // namespace

// Runs the queued requests in order, threading `working` through them: each one leaves the
// selection that the next starts from, and the last value becomes the field's caret.
void App::corpo_pedidos(gui::Context& ctx, const ui_note::EntradaDoCorpo& e,
                        std::optional<gui::TextEditState>& state) {
    if (session->note->editor.pedidos.empty()) return;
    // The queue is emptied before anything runs, so a request added meanwhile waits for the next
    // call instead of changing the vector being walked.
    const std::vector<editor::Pedido> pedidos = std::exchange(session->note->editor.pedidos, {});
    // Taken once, before the loop: requests drained together are all checked against the text as
    // it stood before the first of them was applied.
    const std::uint64_t hash = session->note->editor.buffer_hash();
    const std::size_t length =
        editor::chars_to(session->note->editor.buffer(), session->note->editor.buffer().size());
    // Without a caret the requests work at the end of the text, not at its start: with 12
    // characters, `working` begins as (12, 12), where selecao would give (0, 0).
    std::pair<std::size_t, std::size_t> working =
        state && state->cursor ? selecao(state) : std::pair{length, length};
    if (!state) state.emplace();

    for (const editor::Pedido& pedido : pedidos) {
        // A request made for another target or another text is dropped with a message; the ones
        // after it still get their own check.
        if (!alvo_vale(pedido.alvo, hash)) {
            toast(std::string(ui_note::MSG_NOTA_MUDOU));
            continue;
        }
        // A selection carried by the request wins over the one left by the request before it.
        std::pair<std::size_t, std::size_t> sel = pedido.selection.value_or(working);
        // Both ends are cut to the text's length in characters: with a length of 10, (4, 15)
        // becomes (4, 10).
        sel = {std::min(sel.first, length), std::min(sel.second, length)};
        if (const auto* op = std::get_if<editor_ops::Op>(&pedido.acao)) {
            // The undo point has to come before the operation, while the buffer and the selection
            // are still the ones to go back to.
            ui_note::ponto_de_desfazer(*state, session->note->editor.buffer(), sel.first,
                                       sel.second);
            auto applied =
                aplica_no_editor(e.path, e.source, *op, sel.first, sel.second, e.not_editable);
            if (applied) {
                working = *applied;
            } else {
                // A refused operation gives no new selection, so the one it was asked for stays.
                toast(std::move(applied.error()));
                working = sel;
            }
        } else if (const auto* colar = std::get_if<Acao::Colar>(&pedido.acao)) {
            // Pasting ends in a later step: here only the target, the range and the deadline are
            // kept and the clipboard is asked for. There is one slot, so a second paste in the
            // same queue replaces the first.
            session->note->editor.pending_paste =
                editor::PendingPaste{.alvo = pedido.alvo,
                                     .start = sel.first,
                                     .end = sel.second,
                                     .deadline = clock + ui_note::PRAZO_DA_COLAGEM,
                                     .plain = colar->modo == editor_menu::ModoColar::TextoSimples};
            ctx.send(gui::command::RequestPaste{});
            // The frame is asked for just past the deadline, so that one runs after it has expired
            // even if no input arrives.
            ctx.request_repaint_after(ui_note::PRAZO_DA_COLAGEM + 0.01);
            working = sel;
        } else if (pedido.acao.is<Acao::SelecionarTudo>()) {
            working = {0, length};
        }
        // Cut, copy and the dialogs were carried out before the request was queued.
    }
    // Stored once, after the loop, and also when every request was refused; the caller's `state`
    // gets the same caret.
    state->cursor = gui::CursorRange::select(working.first, working.second);
    state->store(ctx, e.id);
    ctx.request_focus(e.id);
}

namespace {

// The menu's selection context (kept) and selected text (`copia` holds it when the body has
// not read it yet) for the selection `sel`.
SelecaoDoMenu selecao_do_menu(App& app, gui::Context& ctx, const ui_note::EntradaDoCorpo& e,
                              std::pair<std::size_t, std::size_t> sel, std::string& copia) {
    const std::string& buffer = app.session->note->editor.buffer();
    // The stamp tells which text the kept context last read its blocks from, so that only the
    // change since then need be passed on; with no stamp yet, no change is given.
    const std::optional<std::uint64_t> lidos =
        app.session->note->editor.menu_contexto.stamp_dos_blocos();
    const editor_ops::Context& c = app.session->note->editor.menu_contexto.de(
        buffer, app.session->note->editor.buffer_hash(), sel.first, sel.second, false, e.source,
        lidos ? app.session->note->editor.change_since(*lidos) : std::nullopt,
        app.tabelas_da_nota().get());
    const auto* visto = ctx.find_memory<ui_note::CaretVisto>(ui_note::caret_id(e.id));
    // The text already read serves only if the buffer's stamp and both ends of the selection
    // agree; otherwise it would belong to an older selection.
    if (visto && visto->stamp == app.session->note->editor.buffer_hash() &&
        visto->range.start() == sel.first && visto->range.end() == sel.second) {
        return {c, app.session->note->editor.selection_text};
    }
    // Caret positions count characters while substr counts bytes: in UTF-8 "ação", the selection
    // (1, 3) covers bytes 1 to 5.
    const std::size_t a = editor::byte_of(buffer, sel.first);
    const std::size_t b = editor::byte_of(buffer, sel.second);
    copia = buffer.substr(a, b - a);
    return {c, copia};
}

}  // namespace

void App::corpo_teclas_do_menu(gui::Context& ctx, const ui_note::EntradaDoCorpo& e,
                               const std::optional<gui::TextEditState>& state) {
    if (!session->note->editor.menu) return;
    // The menu's keys are taken all at once, so those that follow the one giving a result are
    // dropped with it.
    const std::vector<editor_menu::Codigo> codigos = editor_menu::consome_teclas(ctx);
    const std::pair<std::size_t, std::size_t> sel = selecao(state);
    editor_menu::Saida saida;
    std::string copia;
    for (editor_menu::Codigo codigo : codigos) {
        const SelecaoDoMenu s = selecao_do_menu(*this, ctx, e, sel, copia);
        saida = editor_menu::tecla(*session->note->editor.menu, s.contexto, s.texto, codigo);
        if (!saida.is<editor_menu::Saida::Nada>()) break;
    }
    menu_resultado(saida, e.tab, e.path, e.source, sel.first, sel.second);
}

void App::corpo_abre_menu(gui::Context& ctx, const ui_note::EntradaDoCorpo& e,
                          const gui::TextEditOutput& out) {
    // Only a press on the part of the field that shows and that nothing covers: the field runs
    // on under the find bar, the tab strip and the status bar, and under a modal or a popup.
    if (const std::optional<gui::Vec2> clique = ui_note::clique_secundario(e.eventos)) {
        // The press must lie in the visible part of the field: if the field runs down to y 900 but
        // `recorte` ends at 600, a press at 700 opens nothing.
        const bool no_campo = !modal && out.response.hovered &&
                              out.response.rect.intersect(e.recorte).contains(*clique);
        // A press on the open menu or its submenu must not open it anew at that point; a press
        // elsewhere on the field replaces it.
        const auto no_menu = [&](const std::optional<gui::Rect>& r) {
            return session->note->editor.menu && r && r->contains(*clique);
        };
        if (no_campo &&
            !no_menu(session->note->editor.menu ? session->note->editor.menu->ret_principal
                                                : std::nullopt) &&
            !no_menu(session->note->editor.menu ? session->note->editor.menu->ret_submenu
                                                : std::nullopt)) {
            std::optional<gui::TextEditState> state = gui::TextEditState::load(ctx, e.id);
            if (!state) state.emplace();
            const std::size_t sob =
                gui::caret_at_point(out, session->note->editor.buffer(), *clique);
            state->cursor = ui_note::selecao_do_clique(state->cursor, sob);
            // The caret is stored before the menu opens, because corpo_menu loads the selection
            // from the context again by the same id.
            state->store(ctx, e.id);
            session->note->editor.menu = editor_menu::MenuAberto::em(*clique, e.id);
            ctx.request_repaint();
            return;
        }
    }
    if (!e.shift_f10 || !out.galley) return;
    const std::optional<gui::TextEditState> state = gui::TextEditState::load(ctx, e.id);
    if (!state || !state->cursor) return;
    // The caret's rectangle is relative to the laid-out text, so it is moved to the screen
    // position first; the menu then hangs from its lower left corner.
    const gui::Rect caret =
        out.galley->caret_rect(state->cursor->primary).translate(out.galley_pos);
    session->note->editor.menu = editor_menu::MenuAberto::em({caret.min.x, caret.max.y}, e.id);
    ctx.request_repaint();
}

void App::corpo_menu(gui::Ui& ui, const ui_note::EntradaDoCorpo& e) {
    if (!session->note->editor.menu) return;
    gui::Context& ctx = ui.ctx();
    // The menu is moved out while it is drawn, leaving the session without one. It has to be put
    // back when there is no result, or it would vanish after a single frame.
    editor_menu::MenuAberto menu = std::move(*session->note->editor.menu);
    session->note->editor.menu.reset();
    const std::pair<std::size_t, std::size_t> sel = selecao(gui::TextEditState::load(ctx, e.id));
    std::string copia;
    const SelecaoDoMenu s = selecao_do_menu(*this, ctx, e, sel, copia);
    const editor_menu::Saida saida =
        editor_menu::desenhar(ui, palette, menu, s.contexto, s.texto, clock);
    if (saida.is<editor_menu::Saida::Nada>()) {
        session->note->editor.menu = std::move(menu);
        return;
    }
    menu_resultado(saida, e.tab, e.path, e.source, sel.first, sel.second);
}

// Closes a menu that was not drawn in the current frame, so it must be called after the point
// where a menu would be drawn.
void App::fechar_menu_sem_nota(gui::Context& ctx) {
    if (session->note->editor.menu &&
        session->note->editor.menu->desenhado_no_quadro != ctx.frame_number())
        session->note->editor.menu.reset();
}

void App::fechar_menu_de_outra_vista(gui::Id vista) {
    // A menu that carries no view id is left open.
    if (session->note->editor.menu && session->note->editor.menu->vista &&
        *session->note->editor.menu->vista != vista)
        session->note->editor.menu.reset();
}

void App::menu_resultado(const editor_menu::Saida& saida, std::uint64_t tab, std::string_view path,
                         bool source, std::size_t a, std::size_t b) {
    if (saida.is<editor_menu::Saida::Nada>()) return;
    if (const auto* acao = std::get_if<Acao>(&saida)) {
        // The buffer is not touched here: the action goes out with the selection the menu was
        // showing and its target, which corpo_pedidos checks before applying it.
        actions.push_back(acoes::Editor{
            {.selection = std::pair{a, b}, .alvo = alvo_de(tab, path, source), .acao = *acao}});
    }
    // Results that are not actions also close the menu and return the focus.
    session->note->editor.menu.reset();
    session->note->editor.focus_editor = true;
}

}  // namespace app
