// The body editor's own input, around the text editor: the paste it takes before the editor
// sees it, the "[[" suggestions with their keys and list, list indentation, the guard that undoes
// an edit breaking a table, the caret kept off separator rows, list continuation and pairing
// after an edit, and links followed by a click.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "app.h"
#include "app_note_body.h"
#include "editor.h"
#include "editor_tabela.h"
#include "gui/core/context.h"
#include "gui/core/layout_frame.h"
#include "gui/widgets/popup.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/widgets_text.h"
#include "reading.h"
#include "ui_note.h"

namespace app {

namespace {

constexpr float LARGURA_DA_LISTA = 320;
constexpr float ALTURA_DA_LINHA = 26;
constexpr float ALCANCE_DO_LINK = 14;  // from a character's centre, horizontally

// The caret's byte, taken from what the body remembered of the last frame when neither the caret
// nor the buffer moved since, so that an idle frame does not walk the note.
std::size_t caret_byte(gui::Context& ctx, gui::Id id, const std::string& buffer,
                       std::uint64_t stamp, std::size_t caret) {
    // Both the stamp and the caret have to match, because the same character index can be another
    // byte in another text: caret 3 is byte 3 in "abcd" but byte 4 in "ébcd".
    const auto* seen = ctx.find_memory<ui_note::CaretVisto>(ui_note::caret_id(id));
    if (seen && seen->stamp == stamp && seen->range.primary == caret) return seen->byte;
    return editor::byte_of(buffer, caret);
}

// A bare caret of a body that had the focus, with the menu closed.
std::optional<std::size_t> bare_caret(const ui_note::EntradaDoCorpo& e,
                                      const std::optional<gui::TextEditState>& state) {
    if (!e.had_focus || e.menu_open || !state || !state->cursor || !state->cursor->is_empty()) {
        return std::nullopt;
    }
    return state->cursor->primary;
}

// Replaces the cursor and keeps the rest of the state, so an undo history already held there goes
// back to the context with it. A body without stored state gets a fresh one.
void store_caret(gui::Context& ctx, gui::Id id, std::optional<gui::TextEditState>& state,
                 gui::CursorRange range) {
    if (!state) state.emplace();
    state->cursor = range;
    state->store(ctx, id);
}

// Other modifiers held with Ctrl do not matter, so Ctrl+Shift+Z counts too. corpo_guarda uses this
// to let undo and redo through.
bool undo_or_redo(const gui::Events& events) {
    bool found = false;
    events.for_each([&](gui::EventRef, const gui::Event& event) {
        const auto* key = std::get_if<gui::event::Key>(&event);
        if (key && key->pressed && key->modifiers.ctrl &&
            (key->key == gui::Key::Z || key->key == gui::Key::Y)) {
            found = true;
        }
    });
    return found;
}

// A pressed key, a cut, a paste, typed or composed text.
bool can_change_text(const gui::Events& events) {
    bool found = false;
    events.for_each([&](gui::EventRef, const gui::Event& event) {
        if (const auto* key = std::get_if<gui::event::Key>(&event)) {
            found = found || key->pressed;
        } else {
            found = found || std::holds_alternative<gui::event::Cut>(event) ||
                    std::holds_alternative<gui::event::Paste>(event) ||
                    std::holds_alternative<gui::event::Text>(event) ||
                    std::holds_alternative<gui::event::Composition>(event);
        }
    });
    return found;
}

// Enter with a modifier, such as Shift+Enter, does not count, so it does not continue a list.
bool plain_enter(std::span<const gui::Event> events) {
    return std::ranges::any_of(events, [](const gui::Event& event) {
        const auto* key = std::get_if<gui::event::Key>(&event);
        return key && key->pressed && key->key == gui::Key::Enter && key->modifiers.none();
    });
}

// The character typed in this frame, when exactly one was.
std::optional<std::string_view> one_typed_character(std::span<const gui::Event> events) {
    // Keys faster than frames bring several texts into one frame; the caret then stands after
    // the last of them, where a closer for the first does not belong.
    std::optional<std::string_view> one;
    for (const gui::Event& event : events) {
        if (const auto* typed = std::get_if<gui::event::Text>(&event)) {
            // A second text event gives nothing even when the first was a single character, and so
            // does one event that carries several characters.
            if (one || gui::char_count(typed->text) != 1) return std::nullopt;
            one = typed->text;
        }
    }
    return one;
}

// Takes every press of `key` with exactly `modifiers`; how many there were.
std::size_t take_presses(gui::Events& events, gui::Modifiers modifiers, gui::Key key) {
    // Each call to consume_key removes one press, so the loop ends when none is left in the frame.
    std::size_t taken = 0;
    while (events.consume_key(modifiers, key)) ++taken;
    return taken;
}

// Looks without consuming, so the caller can still leave the key to the text editor. The modifiers
// must be equal: a search for plain Tab does not find Shift+Tab.
bool has_press(const gui::Events& events, gui::Modifiers modifiers, gui::Key key) {
    bool found = false;
    events.for_each([&](gui::EventRef, const gui::Event& event) {
        const auto* k = std::get_if<gui::event::Key>(&event);
        found = found || (k && k->pressed && k->key == key && k->modifiers == modifiers);
    });
    return found;
}

// A pressed key, typed text or a cut: what table editing reads.
bool edits_text(const gui::Events& events) {
    // Narrower than can_change_text: a paste or a composition alone does not start table editing.
    bool found = false;
    events.for_each([&](gui::EventRef, const gui::Event& event) {
        const auto* key = std::get_if<gui::event::Key>(&event);
        found = found || (key && key->pressed) || std::holds_alternative<gui::event::Text>(event) ||
                std::holds_alternative<gui::event::Cut>(event);
    });
    return found;
}

// The line decoration of character `at`: decorations come in line order.
std::optional<editor::LineDeco> deco_of(const editor::BodyLayouter::LineDecos& decos,
                                        std::size_t at) {
    // With no decorations there is no line to look up, and the index below would have no element
    // to point at.
    if (decos.empty()) return std::nullopt;
    return decos[decos.line_of_char(at)];
}

// Whether `edit`, which the text editor made to the buffer, left every table outside the edited
// one as it was.
bool estrutura_mantida(App& app, const ui_note::EntradaDoCorpo& e, const platform::TextEdit& edit) {
    const std::string& buffer = app.session->note->editor.buffer();
    // The tables read again around the edit itself, from those of the text before it: compared
    // where they changed. Otherwise (a text left without a pipe) both texts are read whole.
    app.tabelas_da_nota();
    const markdown::TableReading* reading = app.session->note->corpo_layout.table_reading();
    // The quick comparison is valid under two conditions: the layout's reading is of the buffer as
    // it stands now, and it was read again from the very text this edit started from. If either
    // stamp differs, the changes it records belong to some other pair of texts.
    if (reading &&
        app.session->note->corpo_layout.reading_stamp() ==
            app.session->note->editor.buffer_hash() &&
        app.session->note->corpo_layout.read_again_from() == e.stamp_antes) {
        return editor_tabela::estrutura_preservada_fora_da_tabela(buffer, edit, *reading, e.lo,
                                                                  e.hi);
    }
    // The text before the edit is rebuilt by putting the removed bytes back over the inserted
    // ones. For "abxc" with start 2, one byte inserted and nothing removed, replacing that byte
    // with the empty string gives "abc".
    std::string before = buffer;
    before.replace(edit.change.start, edit.change.inserted, edit.removed);
    return editor_tabela::estrutura_preservada_fora_da_tabela(before, buffer, e.lo, e.hi);
}

}  // namespace

// A paste can come as an event of this frame or be pending since an earlier one, waiting for its
// event until a deadline. desfecho_da_colagem weighs both and answers three things separately:
// whether the wait is over, whether to show a notice, and what to paste where. A frame with
// neither leaves early.
void App::corpo_colagem(gui::Context& ctx, const ui_note::EntradaDoCorpo& e,
                        std::optional<gui::TextEditState>& state) {
    std::optional<std::string> pasted;
    // A pending paste is enough to take the event, even when the body does not have the focus.
    // Under a modal or an open menu the event is left where it is.
    if ((session->note->editor.pending_paste || e.had_focus) && !modal && !e.menu_open) {
        gui::Events& events = ctx.input().events;
        events.for_each([&](gui::EventRef ref, const gui::Event& event) {
            const auto* paste = std::get_if<gui::event::Paste>(&event);
            // The first paste of the frame is taken; further ones are neither read nor consumed
            // here.
            if (!paste || pasted) return;
            pasted = paste->text;
            events.consume(ref);
        });
    }
    if (!pasted && !session->note->editor.pending_paste) return;

    const std::string& buffer = session->note->editor.buffer();
    std::pair<std::size_t, std::size_t> selection;
    // Without a known cursor the paste goes to the end of the note. Selections are counted in
    // characters, so the length is too, not in bytes.
    if (state && state->cursor) {
        selection = {state->cursor->start(), state->cursor->end()};
    } else {
        const std::size_t length = editor::chars_to(buffer, buffer.size());
        selection = {length, length};
    }
    // A pending paste was aimed at a certain text. Its target is checked against the current
    // buffer hash, so that a note changed in the meantime is noticed.
    const bool holds =
        session->note->editor.pending_paste &&
        alvo_vale(session->note->editor.pending_paste->alvo, session->note->editor.buffer_hash());
    // The tables are read just when there is text to paste outside source mode. This pointer also
    // keeps the vector alive while the span passed below looks into it.
    std::shared_ptr<const std::vector<markdown::Table>> tables;
    if (pasted && !e.source) tables = tabelas_da_nota();
    const ui_note::DesfechoColagem outcome = ui_note::desfecho_da_colagem(
        session->note->editor.pending_paste, clock, pasted, holds, selection, buffer,
        tables ? std::span<const markdown::Table>(*tables) : std::span<const markdown::Table>(),
        e.source);
    // Dropped before the test for a repaint below, so a wait that has ended does not ask for
    // another frame.
    if (outcome.encerra_pendente) session->note->editor.pending_paste.reset();
    if (outcome.aviso) toast(std::string(*outcome.aviso));
    // The extra hundredth puts the frame just past the deadline rather than on it: with the
    // deadline at 12.0 and the clock at 11.5, the repaint comes after 0.51. A deadline already
    // past counts as zero, not as a negative delay.
    if (session->note->editor.pending_paste) {
        // The deadline passes without input: a frame then tells that nothing came.
        ctx.request_repaint_after(
            std::max(0.0, session->note->editor.pending_paste->deadline - clock) + 0.01);
    }
    if (!outcome.colagem) return;

    const ui_note::Colagem& colagem = *outcome.colagem;
    if (!state) state.emplace();
    // The undo point has to be taken while the buffer still holds the old text, so it comes before
    // aplica_no_editor. It is stored at once, and therefore stays in the state even if the paste
    // is then refused.
    ui_note::ponto_de_desfazer(*state, buffer, colagem.start, colagem.end);
    state->store(ctx, e.id);
    auto applied =
        aplica_no_editor(e.path, e.source, editor_ops::Op{editor_ops::ops::Paste{colagem.text}},
                         colagem.start, colagem.end, e.not_editable);
    // A refused paste shows its reason and leaves the caret and the focus as they were.
    if (!applied) {
        toast(std::move(applied.error()));
        return;
    }
    // The focus is asked for because a pending paste may arrive while another widget holds it; the
    // caret set here would otherwise not be where typing goes.
    store_caret(ctx, e.id, state, gui::CursorRange::select(applied->first, applied->second));
    ctx.request_focus(e.id);
}

// Runs before the text editor and may take keys away from it. While the suggestion list is open it
// owns the plain arrows, Enter, Tab and Escape; without a list, Tab and Shift+Tab may indent a
// list item. A selection, a lost focus or an open menu switches both off.
void App::corpo_sugestoes(gui::Context& ctx, ui_note::EntradaDoCorpo& e,
                          std::optional<gui::TextEditState>& state) {
    const std::optional<std::size_t> caret = bare_caret(e, state);
    if (!caret) return;
    const std::string& buffer = session->note->editor.buffer();
    const std::size_t byte =
        caret_byte(ctx, e.id, buffer, session->note->editor.buffer_hash(), *caret);
    gui::Events& events = ctx.input().events;

    // suggestion_closed holds the opening of the link whose list was dismissed with Escape.
    // link_digitado receives it and also tells when that dismissal no longer applies.
    const ui_note::Digitacao digitacao =
        ui_note::link_digitado(buffer, byte, session->note->editor.suggestion_closed);
    if (digitacao.limpa_dispensa) session->note->editor.suggestion_closed.reset();
    if (digitacao.link && vault) {
        e.inicio_do_link = digitacao.link->inicio();
        e.sugestoes =
            session->note->sugestoes_do_corpo.lista(*vault, digitacao.link->digitado, e.path);
    }
    if (!e.sugestoes.empty()) {
        std::size_t& row = session->note->editor.suggestion_row;
        const std::size_t n = e.sugestoes.size();
        // The list can shrink between frames while the row is remembered: row 7 in a list of 3
        // becomes row 2. The list is not empty here, so n - 1 cannot wrap.
        row = std::min(row, n - 1);
        // Once Enter, Tab or Escape has settled the list, later list keys of the same frame are
        // still consumed but do nothing. They were pressed for the list and would otherwise reach
        // the text.
        bool open = true;
        events.for_each([&](gui::EventRef ref, const gui::Event& event) {
            const auto* key = std::get_if<gui::event::Key>(&event);
            // Keys with a modifier pass on to the text editor, so Shift with an arrow still
            // selects text while the list is open.
            if (!key || !key->pressed || !key->modifiers.none()) return;
            switch (key->key) {
                case gui::Key::ArrowDown:
                    if (open) row = (row + 1) % n;
                    break;
                case gui::Key::ArrowUp:
                    // n is added before subtracting because the row is unsigned: from row 0 of 3,
                    // (3 + 0 - 1) % 3 gives 2, the last row.
                    if (open) row = (n + row - 1) % n;
                    break;
                case gui::Key::Enter:
                case gui::Key::Tab:
                    // The choice is just recorded here. corpo_depois_da_edicao inserts it once the
                    // text editor has handled the rest of the frame's input.
                    if (open) e.aceita = row;
                    open = false;
                    break;
                case gui::Key::Escape:
                    if (open) session->note->editor.suggestion_closed = digitacao.link->abertura;
                    open = false;
                    break;
                default:
                    return;
            }
            events.consume(ref);
        });
        // An Escape in the loop above empties the list right away, so corpo_popup does not draw it
        // in this frame.
        if (session->note->editor.suggestion_closed == digitacao.link->abertura)
            e.sugestoes.clear();
        // A frame that had a list ends here even when the list was just dismissed, so its Tab is
        // not also read as an indentation.
        return;
    }

    // Shift+Tab wins when both kinds of press are in the frame.
    const bool back = has_press(events, gui::SHIFT_KEY, gui::Key::Tab);
    if (!back && !has_press(events, {}, gui::Key::Tab)) return;
    // Tested before any key is taken: where indenta_lista has nothing to change, Tab stays in the
    // events for the text editor.
    const std::optional<ui_note::TextoNovo> indented = ui_note::indenta_lista(buffer, byte, back);
    if (!indented) return;
    take_presses(events, gui::SHIFT_KEY, gui::Key::Tab);
    take_presses(events, {}, gui::Key::Tab);
    // indenta_lista works in bytes and the widget in characters, so the caret is converted, and
    // against the new text, whose indentation has moved it.
    const std::size_t at = editor::chars_to(indented->text, indented->caret);
    session->note->editor.set_buffer(indented->text);
    store_caret(ctx, e.id, state, gui::CursorRange::caret(at));
}

// Table editing before the text editor, outside source mode. A bare caret inside a table first
// gets one pass of the table keys; then edicao_de_tabela is asked repeatedly, for a caret or a
// selection. Between steps the tables, the stamp and the selection are carried along, so each step
// reads the text the previous one left.
void App::corpo_tabelas(gui::Context& ctx, const ui_note::EntradaDoCorpo& e,
                        std::optional<gui::TextEditState>& state) {
    if (e.source || !e.had_focus || e.menu_open || modal || !state || !state->cursor ||
        !edits_text(ctx.input().events)) {
        return;
    }
    std::shared_ptr<const std::vector<markdown::Table>> tables = tabelas_da_nota();
    if (tables->empty()) return;
    std::uint64_t stamp = session->note->editor.buffer_hash();
    std::pair<std::size_t, std::size_t> selection{state->cursor->start(), state->cursor->end()};
    // Computed anew for each step from the current buffer, since a step may have replaced the
    // text. The selection is kept in characters, while the table functions take bytes; a bare
    // caret gives the same byte twice.
    const auto bytes = [&] {
        const std::string& buffer = session->note->editor.buffer();
        const std::size_t a = selection.second == selection.first
                                  ? caret_byte(ctx, e.id, buffer, stamp, selection.first)
                                  : editor::byte_of(buffer, selection.first);
        return std::pair{
            a, selection.second == selection.first ? a : editor::byte_of(buffer, selection.second)};
    };
    auto [a, b] = bytes();
    if (a == b) {
        // A caret on a separator row is the separator handling's, after the text editor.
        if (editor_tabela::em_separador(*tables, a)) return;
        if (const auto t = editor_tabela::tabela_em(*tables, a)) {
            if (auto step = ui_note::teclas_de_tabela(ctx.input().events, (*tables)[*t],
                                                      session->note->editor.buffer(), a)) {
                // The step was worked out from the old tables, and this call may replace them. The
                // index t belongs to the old vector and is not used again afterwards.
                selection = aplica_passo_tabela(*step, *state, ctx, e.id, tables, stamp, selection);
            }
        }
    }
    // The loop stops when there is no step or no table left. A refusal also counts as a step and
    // leaves the selection as it was, so edicao_de_tabela has to use up the input it answers;
    // otherwise the same step would come back without end.
    while (!tables->empty()) {
        std::tie(a, b) = bytes();
        const auto step =
            ui_note::edicao_de_tabela(ctx, session->note->editor.buffer(), *tables, a, b);
        if (!step) break;
        selection = aplica_passo_tabela(*step, *state, ctx, e.id, tables, stamp, selection);
    }
}

// Carries out one table step and returns the selection for the next, in characters. A new text
// also updates the caller's tables and stamp through the references; a step that moves the caret
// leaves both alone, as the text is the same; the remaining kinds return the selection unchanged.
std::pair<std::size_t, std::size_t> App::aplica_passo_tabela(
    const ui_note::PassoTabela& passo, gui::TextEditState& state, gui::Context& ctx, gui::Id id,
    std::shared_ptr<const std::vector<markdown::Table>>& tables, std::uint64_t& stamp,
    std::pair<std::size_t, std::size_t> selection) {
    std::size_t byte = 0;
    if (const auto* texto = std::get_if<ui_note::PassoTabela::Texto>(&passo)) {
        // Taken with the old text and the old selection, before set_buffer replaces the buffer, so
        // that undo can return to them.
        ui_note::ponto_de_desfazer(state, session->note->editor.buffer(), selection.first,
                                   selection.second);
        session->note->editor.set_buffer(texto->text);
        // The byte ranges of the old tables do not fit the new text. The caller's next step would
        // look for its cell in the wrong place without this.
        tables = tabelas_da_nota();
        stamp = session->note->editor.buffer_hash();
        byte = texto->byte;
    } else if (const auto* cursor = std::get_if<ui_note::PassoTabela::Cursor>(&passo)) {
        byte = cursor->byte;
    } else {
        if (std::holds_alternative<ui_note::PassoTabela::Recusa>(passo)) {
            toast(std::string(editor_tabela::MENSAGEM_RECUSA));
        }
        return selection;
    }
    const std::string& buffer = session->note->editor.buffer();
    // A byte past the end is brought back to the end of the text before it is converted to
    // characters.
    const std::size_t at = editor::chars_to(buffer, std::min(byte, buffer.size()));
    state.cursor = gui::CursorRange::caret(at);
    state.store(ctx, id);
    ctx.request_repaint();
    return {at, at};
}

// Arms the guard before the text editor runs: it notes the bytes of the caret or selection being
// edited, and corpo_depois_da_edicao later compares the tables outside that place. Arming it does
// not refuse anything yet.
void App::corpo_guarda(gui::Context& ctx, ui_note::EntradaDoCorpo& e,
                       const std::optional<gui::TextEditState>& state) {
    const gui::Events& events = ctx.input().events;
    // Undo and redo pass unguarded, since going back to an earlier text may rightly change the
    // structure of a table. Frames without input that could change the text skip the reading of
    // the tables.
    if (e.source || undo_or_redo(events) || !can_change_text(events)) return;
    if (tabelas_da_nota()->empty()) return;
    const std::string& buffer = session->note->editor.buffer();
    // A bare caret can use the byte remembered from the last frame. Without a cursor, lo and hi
    // keep the values they came with.
    if (state && state->cursor && state->cursor->is_empty()) {
        e.lo = e.hi = caret_byte(ctx, e.id, buffer, session->note->editor.buffer_hash(),
                                 state->cursor->primary);
    } else if (state && state->cursor) {
        e.lo = editor::byte_of(buffer, state->cursor->start());
        e.hi = editor::byte_of(buffer, state->cursor->end());
    }
    e.guarda = true;
}

// Works on the text the editor has just left, in a fixed order: the guard, the separator rows, the
// list continuation or pairing, and last the accepted suggestion. An edit the guard undoes ends
// the work, because the later steps would build on input that no longer counts.
void App::corpo_depois_da_edicao(gui::Context& ctx, const ui_note::EntradaDoCorpo& e,
                                 gui::TextEditOutput& out) {
    std::optional<gui::TextEditState> state = gui::TextEditState::load(ctx, e.id);
    // Writes the caret to the stored state and to the output alike, since the later steps here and
    // corpo_popup read it from the output while the next frame reads the state.
    const auto set_caret = [&](gui::CursorRange range) {
        store_caret(ctx, e.id, state, range);
        out.cursor = range;
        ctx.request_repaint();
    };

    // The guard: an edit that changed a table's structure outside the edited cell is undone,
    // and the history holds only the text it was undone to.
    if (e.guarda && out.edited && session->note->editor.buffer_hash() != e.stamp_antes &&
        !estrutura_mantida(*this, e, *out.edited)) {
        const platform::TextEdit& edit = *out.edited;
        session->note->editor.edit_buffer(
            [&](std::string& buffer) -> std::optional<platform::TextChange> {
                buffer.replace(edit.change.start, edit.change.inserted, edit.removed);
                // The change reported is that of the undoing, so the two lengths trade places: an
                // edit that put 5 bytes over 2 is reported as 5 removed and 2 inserted.
                return platform::TextChange{.start = edit.change.start,
                                            .removed = edit.change.inserted,
                                            .inserted = edit.change.removed};
            },
            [](std::string_view) { return std::nullopt; });
        const std::string& copia = session->note->editor.buffer();
        const gui::CursorRange range =
            gui::CursorRange::select(editor::chars_to(copia, std::min(e.lo, copia.size())),
                                     editor::chars_to(copia, std::min(e.hi, copia.size())));
        if (!state) state.emplace();
        // Undo and redo are not guarded, so a history that still held the refused text could bring
        // it back with one key.
        state->history = gui::UndoHistory::holding({range, copia});
        set_caret(range);
        toast(std::string(editor_tabela::MENSAGEM_RECUSA));
        return;
    }

    const bool bare = out.cursor && out.cursor->is_empty();
    // An unchanged hash means that at most the caret moved. The previous caret goes along so that
    // fora_do_separador can take into account where it came from.
    if (!e.source && bare && session->note->editor.buffer_hash() == e.stamp_antes) {
        const std::shared_ptr<const std::vector<markdown::Table>> tables = tabelas_da_nota();
        if (!tables->empty()) {
            const std::size_t byte =
                caret_byte(ctx, e.id, session->note->editor.buffer(),
                           session->note->editor.buffer_hash(), out.cursor->primary);
            if (auto moved = ui_note::fora_do_separador(*tables, byte, e.caret_anterior)) {
                set_caret(gui::CursorRange::caret(
                    editor::chars_to(session->note->editor.buffer(), *moved)));
            }
        }
    }

    const config::Settings& settings = config.settings;
    if (out.changed && bare) {
        const std::size_t caret = out.cursor->primary;
        if (plain_enter(e.eventos)) {
            // This branch is taken for a plain Enter even with list continuation off or in source
            // mode; the line break is then not considered for pairing.
            if (settings.smart_lists && !e.source) {
                editor::ListContinuation continued;
                session->note->editor.edit_buffer([&](std::string& buffer) {
                    // The result is kept outside the lambda because the new caret is needed after
                    // edit_buffer has returned. The lambda itself just reports whether the text
                    // changed.
                    continued = editor::continue_list(buffer, caret);
                    return continued.changed;
                });
                if (continued.changed) set_caret(gui::CursorRange::caret(continued.caret));
            }
        } else if (const auto typed = one_typed_character(e.eventos); typed && settings.auto_pair) {
            // Pairing works in source mode as well. A changed size is the sign that auto_pair
            // acted; the caret is not set again, so it stays right after the typed character.
            session->note->editor.edit_buffer([&](std::string& buffer) {
                const std::size_t before = buffer.size();
                editor::auto_pair(buffer, caret, *typed);
                return buffer.size() != before;
            });
        }
    }

    // The caret's byte is taken from the text after the edit, because characters typed in the same
    // frame may have moved it since the list key was read.
    if (e.aceita && out.cursor && e.inicio_do_link) {
        const std::size_t byte =
            caret_byte(ctx, e.id, session->note->editor.buffer(),
                       session->note->editor.buffer_hash(), out.cursor->primary);
        if (auto inserted =
                ui_note::insere_sugestao(session->note->editor.buffer(), *e.inicio_do_link, byte,
                                         e.sugestoes[*e.aceita].texto)) {
            // The caret has to be converted first: the next line moves the text out of the result.
            const std::size_t at = editor::chars_to(inserted->text, inserted->caret);
            session->note->editor.set_buffer(std::move(inserted->text));
            set_caret(gui::CursorRange::caret(at));
        }
    }
}

void App::corpo_links(gui::Context& ctx, const ui_note::EntradaDoCorpo& e,
                      const gui::TextEditOutput& out) {
    const std::optional<gui::Vec2> pointer = ctx.pointer().hover;
    if (e.source || !out.response.hovered || !pointer || !out.galley) return;
    const gui::Galley& galley = *out.galley;
    // Galley positions start at the galley's own corner, so the pointer is brought into the same
    // coordinates.
    const gui::Vec2 at = *pointer - out.galley_pos;
    const std::size_t nearest = galley.nearest_index(at.x, at.y);
    // The character under the pointer is the one before or after the nearest caret whose box
    // holds the pointer, else the nearer of them (hidden markup is next to nothing wide).
    std::optional<std::size_t> under;
    float distance = ALCANCE_DO_LINK;
    bool holds = false;
    // For nearest 0 the subtraction wraps to the largest index, which the test against char_count
    // then drops.
    for (std::size_t c : {nearest, nearest - 1}) {
        if (c >= galley.char_count()) continue;
        const gui::Rect box = galley.char_rect(c);
        const float dx = std::abs(at.x - box.center().x);
        const bool inside = at.x >= box.min.x && at.x < box.max.x;
        if (dx >= ALCANCE_DO_LINK || at.y < box.min.y || at.y > box.max.y) continue;
        // A box that holds the pointer beats a nearer one that does not. With the pointer at 19, a
        // hidden character centred at 20 is 1 away but does not hold it; a letter from 0 to 20 is
        // 9 away and does, so the letter replaces it. Between two alike, the smaller distance
        // wins.
        if ((inside && !holds) || (inside == holds && dx < distance)) {
            distance = dx;
            holds = inside;
            under = c;
        }
    }
    if (!under) return;

    const std::string& buffer = session->note->editor.buffer();
    const std::size_t byte = editor::byte_of(buffer, *under);
    // link_na_linha reads a single line, so the byte is passed relative to the start of that line.
    const auto [start, end] = editor::line_bounds(buffer, byte);
    const std::optional<markdown::LinkKind> link =
        ui_note::link_na_linha(std::string_view(buffer).substr(start, end - start), byte - start);
    if (!link) return;
    const std::optional<editor::LineDeco> deco =
        deco_of(session->note->corpo_layout.decos(), *under);
    const bool ctrl = ctx.input().modifiers.ctrl;
    // Without Ctrl a link reacts just on a line that has a decoration not marked open; elsewhere a
    // plain click remains a click in the text. With Ctrl the decoration does not matter.
    if (!ctrl && (!deco || deco->open)) return;
    ctx.set_cursor(gui::CursorShape::PointingHand);
    if (out.response.clicked) {
        ctx.surrender_focus(e.id);
        reading::follow(*this, ctx, *link, e.path, ctrl);
    }
}

// Draws the list under the caret and inserts the row pressed with the mouse. It needs the output
// of the editor for its position. A suggestion already accepted by key is in the text by now, so
// the list is not drawn again.
void App::corpo_popup(gui::Ui& ui, const ui_note::EntradaDoCorpo& e, gui::TextEditOutput& out) {
    gui::Context& ctx = ui.ctx();
    // The caret from the widget's state and the laid-out text: a press on the list has taken the
    // focus from the editor in this frame, which then reports none.
    std::optional<gui::CursorRange> cursor = out.cursor;
    if (!cursor) {
        if (const auto state = gui::TextEditState::load(ctx, e.id)) cursor = state->cursor;
    }
    if (e.sugestoes.empty() || e.aceita || !cursor || !out.galley || !e.inicio_do_link) return;
    const gui::Rect caret = out.galley->caret_rect(cursor->primary).translate(out.galley_pos);
    std::optional<std::size_t> pressed;
    gui::show_area(
        ctx, ui_note::ID_SUGESTOES,
        {.order = gui::Order::Foreground, .position = {caret.min.x, caret.max.y + 4}},
        [&](gui::Ui& area) {
            gui::Frame::popup(area.style()).show(area, [&](gui::Ui& list) {
                list.style_mut().spacing.item_spacing.y = 0;
                for (std::size_t k = 0; k < e.sugestoes.size(); ++k) {
                    const ui_note::Sugestao& sugestao = e.sugestoes[k];
                    const gui::Response row = list.allocate_response(
                        {LARGURA_DA_LISTA, ALTURA_DA_LINHA}, gui::Sense::clickable(),
                        ui_note::ID_SUGESTOES.with(k));
                    // The row chosen by the keys and the one under the pointer are both tinted, so
                    // two rows can be lit at once; hovering does not change the chosen row.
                    if (k == session->note->editor.suggestion_row || row.hovered) {
                        list.painter().rect_filled(row.rect, gui::Rounding::same(4),
                                                   palette.active_tint);
                    }
                    const gui::GalleyRef text = gui::layout_widget_text(
                        list, gui::WidgetText(sugestao.texto).with_size(14), gui::TextStyle::Body);
                    const gui::Vec2 size = gui::text_size(*text);
                    gui::paint_galley(list, *text,
                                      {row.rect.min.x + 8, row.rect.center().y - size.y / 2},
                                      palette.text);
                    gui::tooltip_on_hover(list, row, gui::WidgetText(sugestao.caminho));
                    // Only noted here; the text is changed after the area is finished, so the rows
                    // are drawn from one unchanged list and buffer.
                    if (row.pressed) pressed = k;
                }
            });
        });
    if (!pressed) return;
    // The buffer may have changed since the list was made, so the byte comes from the current
    // text. inicio_do_link still marks where the replaced part begins.
    const std::size_t byte = caret_byte(ctx, e.id, session->note->editor.buffer(),
                                        session->note->editor.buffer_hash(), cursor->primary);
    auto inserted = ui_note::insere_sugestao(session->note->editor.buffer(), *e.inicio_do_link,
                                             byte, e.sugestoes[*pressed].texto);
    if (!inserted) return;
    const std::size_t at = editor::chars_to(inserted->text, inserted->caret);
    session->note->editor.set_buffer(std::move(inserted->text));
    std::optional<gui::TextEditState> state = gui::TextEditState::load(ctx, e.id);
    // The press took the focus away from the body, so the caret is stored in its state and the
    // focus asked back, which lets typing go on after the inserted link.
    store_caret(ctx, e.id, state, gui::CursorRange::caret(at));
    out.cursor = gui::CursorRange::caret(at);
    ctx.request_focus(e.id);
}

}  // namespace app
