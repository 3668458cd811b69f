// Editor requests: what a formatting command, the editor's menu or the toolbar asks of the body
// editor, aimed at the note, tab, mode, document generation and text it was made for, so that a
// request drained a frame later never lands on another note or another text.
#include "app.h"
#include "app_note_body.h"
#include "editor_dialogs.h"
#include "frontmatter.h"
#include "gui/core/context.h"
#include "gui/widgets/text_edit_state.h"
#include "ui_note.h"

namespace app {

// Ties each edit to the state of the note it was made for. A target is captured when the request
// is made, with the hash taken over the text this method returns: the whole file in source mode,
// otherwise the body without front matter, and empty when there is no such text. Requests then
// wait in the note's editor queue or, for dialogs, travel inside the modal, and alvo_vale compares
// a target with the current state. Buffer changes go through aplica_no_editor.
std::string_view App::corpo_da_nota(std::string_view path, bool source) const {
    const std::optional<std::string_view> texto = vault ? vault->text(path) : std::nullopt;
    if (!texto) return {};
    return source ? *texto : frontmatter::split(*texto).body;
}

// Without a vault the generation is 0, the same fallback alvo_vale uses, so the two still compare
// equal.
editor::Alvo App::alvo_de(std::uint64_t tab, std::string_view note, bool source) const {
    return {.note = std::string(note),
            .tab = tab,
            .doc_gen = vault ? vault->gen(note) : 0,
            .hash = editor::hash_de(corpo_da_nota(note, source)),
            .source = source};
}

// The caller supplies `stamp`, the hash to compare; nothing is rehashed here. Everything must
// match: a target made at generation 7 is refused at generation 8 even if the text is the same.
bool App::alvo_vale(const editor::Alvo& alvo, std::uint64_t stamp) const {
    if (active >= tabs.size()) return false;
    const Tab& tab = tabs[active];
    if (tab.reading || tab.id != alvo.tab || tab.source != alvo.source) return false;
    if (current_note() != alvo.note) return false;
    return (vault ? vault->gen(alvo.note) : 0) == alvo.doc_gen && stamp == alvo.hash;
}

std::expected<editor::Alvo, std::string> App::alvo_editavel() const {
    const std::optional<std::string> note = current_note();
    if (!note) return std::unexpected("Abra uma nota para editar.");
    const Tab& tab = tabs[active];
    if (tab.reading) return std::unexpected("Saia do modo de leitura para editar.");
    const vault::Doc* doc = vault ? vault->doc(*note) : nullptr;
    if (!doc || doc->not_utf8) return std::unexpected("Este arquivo não pode ser editado.");
    return alvo_de(tab.id, *note, tab.source);
}

// The widget id includes `rebuilds`, so the count must be the one the body was drawn with. When no
// state or cursor is stored under that id, the result is an empty selection at the start.
std::pair<std::size_t, std::size_t> App::sel_do_editor(std::uint64_t rebuilds, gui::Context& ctx,
                                                       std::uint64_t tab,
                                                       std::string_view note) const {
    const auto estado = gui::TextEditState::load(ctx, ui_note::body_id(tab, note, rebuilds));
    if (!estado || !estado->cursor) return {0, 0};
    return {estado->cursor->start(), estado->cursor->end()};
}

// Captures the target now but leaves the buffer untouched. When the note cannot be edited, the
// reason is shown as a toast and nothing is queued.
void App::enfileira_op(editor_ops::Op op) {
    std::expected<editor::Alvo, std::string> alvo = alvo_editavel();
    if (!alvo) {
        toast(std::move(alvo.error()));
        return;
    }
    session->note->editor.pedidos.push_back({.alvo = std::move(*alvo), .acao = std::move(op)});
}

std::expected<std::pair<std::size_t, std::size_t>, std::string> App::aplica_no_editor(
    std::string_view path, bool source, const editor_ops::Op& op, std::size_t a, std::size_t b,
    bool not_editable) {
    const vault::Doc* doc = vault ? vault->doc(path) : nullptr;
    const ui_note::Gravacao gravacao{.prefix = session->note->editor.front_matter,
                                     .crlf = doc && doc->crlf,
                                     .bom = doc && doc->bom};
    std::expected<std::pair<std::size_t, std::size_t>, std::string> result;
    // The returned flag tells edit_buffer whether the operation succeeded, while the new selection
    // or the error leaves through `result`. The callback has to run before edit_buffer returns,
    // because a default `result` already counts as success with {0, 0}.
    session->note->editor.edit_buffer([&](std::string& buffer) {
        result = ui_note::aplica_com_limite(op, buffer, a, b, not_editable, source, gravacao);
        return result.has_value();
    });
    return result;
}

void App::run_editor(gui::Context& ctx, editor::Pedido pedido) {
    using Acao = editor_menu::Acao;
    if (auto* cortar = std::get_if<Acao::Cortar>(&pedido.acao)) {
        // The text must be moved out before the next line replaces the action, since `cortar`
        // points into it. The cut then continues as an ordinary queued operation with its original
        // target.
        ctx.send(gui::command::CopyText{std::move(cortar->texto)});
        pedido.acao = editor_ops::Op{editor_ops::Op::Cut{}};
        session->note->editor.pedidos.push_back(std::move(pedido));
    } else if (auto* copiar = std::get_if<Acao::Copiar>(&pedido.acao)) {
        ctx.send(gui::command::CopyText{std::move(copiar->texto)});
    } else if (const auto* dialogo = std::get_if<Acao::Dialogo>(&pedido.acao)) {
        // A request without a selection opens the dialog with an empty range at 0.
        const auto [a, b] = pedido.selection.value_or(std::pair<std::size_t, std::size_t>{0, 0});
        abrir_dialogo(dialogo->dialogo, std::move(pedido.alvo), a, b);
    } else {
        session->note->editor.pedidos.push_back(std::move(pedido));
    }
}

void App::abrir_dialogo(editor_menu::Dialogo tipo, editor::Alvo alvo, std::size_t a,
                        std::size_t b) {
    // Must be read before `alvo` is moved into the dialog below, as it needs the target's note and
    // mode.
    std::string selecionado = editor_dialogs::trecho(corpo_da_nota(alvo.note, alvo.source), a, b);
    set_modal(modais::EditorDialog{fazer_dono<editor_dialogs::Dialogo>(
        editor_dialogs::Dialogo::novo(tipo, std::move(alvo), a, b, std::move(selecionado)))});
}

}  // namespace app
