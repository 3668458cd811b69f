// The note tab and the body editor: App's drawing of one note.
#include <algorithm>
#include <cmath>
#include <utility>

#include "app.h"
#include "app_note_body.h"
#include "editor.h"
#include "frontmatter.h"
#include "gui/core/context.h"
#include "gui/widgets/scroll.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/widgets.h"
#include "markdown.h"
#include "ui_chrome.h"
#include "ui_note.h"

namespace app {

namespace {

float round32(float points) {
    return std::round(points * 32) / 32;
}

bool rename_queued(const std::vector<Action>& actions) {
    return std::ranges::any_of(
        actions, [](const Action& a) { return std::holds_alternative<acoes::RenamePath>(a); });
}

// A line jump is for one note in one tab: dropped once that tab shows something else or closed.
void drop_stale_jump(editor::EditorState& editor, const TabList& tabs) {
    if (!editor.jump_line) return;
    const bool shown = std::ranges::any_of(tabs, [&](const Tab& tab) {
        const auto* file = std::get_if<FileView>(&tab.view);
        return tab.id == editor.jump_line->tab && file && file->path == editor.jump_line->note;
    });
    if (!shown) editor.jump_line.reset();
}

// Above the unsaved text of a note whose file is gone: why it is read-only, and the way out.
void aviso_pendente(gui::Ui& ui, const theme::Palette& palette, NoteBody& note,
                    std::string_view path) {
    gui::label(ui, gui::WidgetText(ui_note::AVISO_PENDENTE_SEM_ARQUIVO).with_color(palette.danger));
    ui.add_space(6);
    if (gui::button(ui, ui_note::SALVAR_EM_COPIA).clicked) {
        note.copia_do_pendente = std::string(path);
    }
    ui.add_space(12);
}

}  // namespace

void App::ui_note(gui::Ui& ui, gui::Rect rect, std::string_view path) {
    const Tab* tab = active < tabs.size() ? &tabs[active] : nullptr;
    const bool reading = tab && tab->reading;
    const bool source = tab && !reading && tab->source;
    const std::uint64_t tab_id = tab ? tab->id : 0;
    drop_stale_jump(session->note->editor, tabs);

    gui::Rect area = rect;
    if (session->note->editor.find) {
        const float bottom =
            std::min(rect.min.y + ui_note::altura_da_barra(session->note->editor.find->show_replace,
                                                           reading),
                     rect.max.y);
        area.min.y = bottom;
        ui_find_bar(ui, {rect.min, {rect.max.x, bottom}}, path, tab && tab->source, reading,
                    tab_id);
    }

    const config::Settings& settings = config.settings;
    const vault::Doc* doc = vault ? vault->doc(path) : nullptr;
    // The one-file window writes its vanished file again, so it keeps editing.
    const bool sem_arquivo =
        !avulso && ui_note::pendente_sem_arquivo(vault ? &*vault : nullptr, path);
    const bool editable = doc && !doc->not_utf8 && !sem_arquivo;
    // Reading mode closes the editor's context menu, which only the body editor or the preview
    // draws; the preview shows in reading mode too and keeps it.
    if (reading && editable) session->note->editor.menu.reset();
    float gutter = 0;
    if (source && editable) {
        const std::size_t n = margem.linhas(path, doc->stamp, doc->text);
        gutter = ui_note::largura_da_margem(ui.ctx(), n, settings.font_size);
    }

    const float w = area.width();
    const ui_note::Coluna coluna = ui_note::coluna(w, settings.readable_width, gutter);
    gui::Ui note = ui.child_at(area, gui::Layout::top_down());
    gui::ScrollArea scroll =
        gui::ScrollArea::vertical_only().salt(gui::Id::make("scroll").with(tab_id).with(path));
    scroll.shrink_width = false;
    scroll.shrink_height = false;
    // The status bar floats over the note's bottom edge: the caret and what a jump, a find or
    // an undo reveals stay above it.
    if (!avulso && settings.show_status_bar && area.max.y >= ui.ctx().screen().max.y) {
        scroll.bottom_room = ui_chrome::ALTURA_DA_BARRA;
    }
    scroll.show(note, [&](gui::Ui& inside) {
        inside.style_mut().spacing.item_spacing.x = 0;
        inside.horizontal_top([&](gui::Ui& row) {
            row.add_space(round32(coluna.left));
            row.add_space(round32(gutter));
            row.vertical([&](gui::Ui& column) {
                column.set_width(coluna.content);
                column.style_mut().spacing.item_spacing = {6, 0};
                column.add_space(31);
                if (!avulso && settings.inline_title) {
                    // A rename of a file that is gone could only fail.
                    ui_title(column, path, coluna.content,
                             reading || sem_arquivo ? ui_note::Titulo::SomenteLeitura
                                                    : ui_note::Titulo::Editavel);
                }
                if (sem_arquivo) {
                    aviso_pendente(column, palette, *session->note, path);
                } else if (!editable) {
                    gui::label(column, gui::WidgetText(ui_note::aviso_nao_editavel(
                                                           vault ? &*vault : nullptr, path))
                                           .with_color(palette.danger));
                }
                if (!editable) {
                    ui_preview(column, tab_id, path, doc ? std::string_view(doc->text) : "",
                               doc ? doc->stamp : 0, coluna.content);
                    return;
                }
                if (!avulso && !source) {
                    ui_properties(column, path, doc->text, coluna.content, reading);
                    // Its writes replace the text, and a conflict's rescan may drop the note.
                    doc = vault ? vault->doc(path) : nullptr;
                    if (!doc) return;
                }
                if (reading) {
                    render_markdown(column, path, frontmatter::split(doc->text).body,
                                    coluna.content, 0, tab_id);
                } else {
                    ui_body_editor(column, path, coluna.content, source, tab_id, area, gutter);
                }
                column.add_space(round32(0.4f * area.height()));
            });
        });
    });
}

std::shared_ptr<const std::vector<markdown::Table>> App::tabelas_da_nota() {
    if (!session->note->editor.tables ||
        session->note->editor.tables->hash != session->note->editor.buffer_hash()) {
        // After a keystroke the layouter has read the new text's tables already; otherwise it
        // reads them, again around the buffer's change since its last reading when it is known.
        // A text without a pipe holds none.
        static const auto none = std::make_shared<const std::vector<markdown::Table>>();
        const std::uint64_t stamp = session->note->editor.buffer_hash();
        auto tables = session->note->corpo_layout.tables_read_from(stamp);
        if (!tables && session->note->editor.buffer().find('|') == std::string::npos) tables = none;
        if (!tables) {
            tables = session->note->corpo_layout.read_tables(
                session->note->editor.buffer(), stamp,
                session->note->editor.change_since(session->note->corpo_layout.reading_stamp()));
        }
        session->note->editor.tables = editor::ParsedTables{stamp, std::move(tables)};
    }
    return session->note->editor.tables->tables;
}

namespace {

// Whether the note's text is still the one the buffer was loaded from or last written as:
// compared only when the document's stamp moved since the texts were last found equal.
bool same_text(editor::EditorState& editor, std::string_view text, std::uint64_t stamp) {
    if (editor.loaded_stamp == stamp) return true;
    if (!editor.loaded_text || *editor.loaded_text != text) return false;
    editor.loaded_stamp = stamp;
    return true;
}

std::string_view prefix_of(std::string_view text) {
    return text.substr(0, text.size() - frontmatter::split(text).body.size());
}

// Hands the buffer's change since the text last handed over to the vault: the stretch that
// changed alone while the note is still that text, else the whole text. A refusal to show.
vault::Outcome write_back(editor::EditorState& editor, vault::Vault* vault, std::string_view path,
                          bool source) {
    const std::optional<platform::TextChange> change = editor.change_since(editor.synced_stamp);
    const vault::Doc* doc = vault ? vault->doc(path) : nullptr;
    const bool in_step = change && doc && editor.loaded_text && editor.loaded_stamp == doc->stamp;
    const std::string_view inserted =
        change ? std::string_view(editor.buffer()).substr(change->start, change->inserted)
               : std::string_view();
    if (in_step) {
        editor.synced.replace(change->start, change->removed, inserted);
    } else {
        editor.synced = editor.buffer();
    }
    editor.synced_stamp = editor.buffer_hash();
    if (!vault) return std::nullopt;
    const std::size_t prefix = source ? 0 : editor.front_matter.size();
    if (in_step) {
        const vault::Splice splice{doc->stamp, prefix + change->start, change->removed, inserted};
        if (vault::Outcome refused = vault->set_text(path, splice)) return refused;
        editor.loaded_text->replace(splice.start, splice.removed, inserted);
    } else {
        std::string whole = source ? editor.buffer() : editor.front_matter + editor.buffer();
        if (vault::Outcome refused = vault->set_text(path, whole)) return refused;
        editor.loaded_text = std::move(whole);
    }
    // A buffer that held the whole note (it had no front-matter block) and now begins with a
    // complete one is the whole text, as in source mode: the next binding splits it into
    // properties and body, carrying the caret and history.
    if (!source && editor.front_matter.empty() && !prefix_of(*editor.loaded_text).empty()) {
        editor.note->whole = true;
    }
    editor.loaded_stamp = vault->doc(path)->stamp;
    return std::nullopt;
}

// A reload gives the body widget a fresh id, so the state kept under the old one (its caret
// and undo history) would never be read again: it goes rather than staying for the process.
void forget_body_widget(gui::Context& ctx, editor::EditorState& editor) {
    if (editor.note && editor.tab) {
        const gui::Id old = ui_note::body_id(*editor.tab, editor.note->path, editor.rebuilds);
        gui::TextEditState::forget(ctx, old);
        ctx.forget<ui_note::CaretVisto>(ui_note::caret_id(old));
    }
    ++editor.rebuilds;
}

}  // namespace

// The note's tables, without the one whose separator row holds a bare caret: that one shows as
// its text. A copy is made only while the caret is on a separator.
std::shared_ptr<const std::vector<markdown::Table>> App::tabelas_da_grade(
    const std::optional<editor::Selection>& caret) {
    auto tables = tabelas_da_nota();
    if (!caret || caret->first != caret->second || tables->empty()) return tables;
    std::optional<editor::ParsedTables::Grade>& grade = session->note->editor.tables->grade;
    if (grade && grade->caret == caret->first) return grade->tables;
    // Found from the laid-out lines while the buffer is the text laid out last.
    const std::optional<std::size_t> laid_out = session->note->corpo_layout.laid_out_byte(
        session->note->editor.buffer_hash(), caret->first);
    const std::size_t byte =
        laid_out ? *laid_out : editor::byte_of(session->note->editor.buffer(), caret->first);
    const bool on_separator = std::ranges::any_of(*tables, [&](const markdown::Table& t) {
        return byte >= t.separator.start && byte <= t.separator.end;
    });
    auto grids = tables;
    if (on_separator) {
        grids = std::make_shared<const std::vector<markdown::Table>>(
            ui_note::tabelas_da_grade(*tables, session->note->editor.buffer(), byte, true));
    }
    grade = editor::ParsedTables::Grade{caret->first, std::move(grids)};
    return grade->tables;
}

void App::ui_body_editor(gui::Ui& ui, std::string_view path, float width, bool source,
                         std::uint64_t tab, gui::Rect area, float gutter) {
    gui::Context& ctx = ui.ctx();
    const config::Settings& settings = config.settings;

    // 1-2. What is edited, and the buffer bound to it.
    const vault::Doc* doc = vault ? vault->doc(path) : nullptr;
    const std::string_view text = doc ? std::string_view(doc->text) : std::string_view();
    const std::uint64_t stamp = doc ? doc->stamp : 0;
    const std::uint64_t gen = doc ? doc->gen : 0;
    const bool same_place = session->note->editor.note &&
                            session->note->editor.note->path == path &&
                            session->note->editor.tab == tab;
    const ui_note::Ligacao ligacao =
        ui_note::ligacao(session->note->editor, path, source, tab,
                         same_place && same_text(session->note->editor, text, stamp), gen);
    if (ligacao != ui_note::Ligacao::mantem) {
        const std::string_view prefix = prefix_of(text);
        const std::string old_prefix = session->note->editor.front_matter;
        if (ligacao == ui_note::Ligacao::recarrega) forget_body_widget(ctx, session->note->editor);
        const std::string_view shown = source ? text : text.substr(prefix.size());
        session->note->editor.doc_gen = gen;
        session->note->editor.set_buffer(std::string(shown));
        session->note->editor.synced = std::string(shown);
        session->note->editor.synced_stamp = session->note->editor.buffer_hash();
        session->note->editor.front_matter = source ? std::string() : std::string(prefix);
        session->note->editor.loaded_text = std::string(text);
        session->note->editor.loaded_stamp = stamp;
        session->note->editor.note = editor::NoteRef{std::string(path), source};
        session->note->editor.tab = tab;
        if (ligacao == ui_note::Ligacao::leva_historico) {
            ui_note::leva_historico_ao_modo(
                ctx, ui_note::body_id(tab, path, session->note->editor.rebuilds), source,
                source ? old_prefix : session->note->editor.front_matter,
                session->note->editor.buffer());
        } else {
            // A fresh widget state has no caret, so nothing of this note is selected yet.
            session->note->editor.selection_text.clear();
        }
    }

    // 3.1. The widget and its state as the frame begins.
    const gui::Id id = ui_note::body_id(tab, path, session->note->editor.rebuilds);
    const bool had_focus = ctx.has_focus(id) || ui_note::foco_nas_sugestoes(ctx);
    std::optional<gui::TextEditState> state = gui::TextEditState::load(ctx, id);
    fechar_menu_de_outra_vista(id);
    const bool menu_open = editor_menu_aberto();
    ui_note::EntradaDoCorpo entrada{.id = id,
                                    .path = path,
                                    .source = source,
                                    .tab = tab,
                                    .had_focus = had_focus,
                                    .menu_open = menu_open,
                                    .not_editable = !doc || doc->not_utf8};
    if (const auto* seen = ctx.find_memory<ui_note::CaretVisto>(ui_note::caret_id(id))) {
        entrada.caret_anterior = seen->byte;
    }

    // 3.2. Queued requests.
    corpo_pedidos(ctx, entrada, state);
    // 3.3. The paste.
    corpo_colagem(ctx, entrada, state);
    // 3.4. The menu's keys.
    corpo_teclas_do_menu(ctx, entrada, state);
    // 3.5. The link suggestions, else list indentation.
    corpo_sugestoes(ctx, entrada, state);

    // 3.6. The keys and typed text of the note's tables (none in source mode).
    corpo_tabelas(ctx, entrada, state);

    // 3.7. Input checks: the table guard's copy of the buffer, then the markup selection, the
    // caret as it stands before the editor runs.
    corpo_guarda(ctx, entrada, state);
    std::optional<editor::Selection> current;
    if (had_focus && !menu_open && state && state->cursor) {
        current = editor::Selection{state->cursor->start(), state->cursor->end()};
    }
    const std::optional<editor::Selection> markup = editor::layout_selection(
        session->note->editor.layout_selection, current, ctx.pointer().primary_down());

    // 3.8. Find matches.
    std::vector<editor::Match> matches;
    std::size_t current_match = 0;
    if (session->note->editor.find && !session->note->editor.find->query.empty()) {
        matches = session->note->busca_da_nota.do_buffer(session->note->editor.buffer(),
                                                         session->note->editor.buffer_hash(),
                                                         session->note->editor.find->query);
        if (!matches.empty())
            current_match = std::min(session->note->editor.find->current, matches.size() - 1);
    }

    // 3.9. The layout callback's inputs: the live or source layout, and the tables as grids.
    session->note->corpo_layout.prepare(palette, settings.font_size, source, markup, matches,
                                        current_match, session->note->editor.colouring);
    if (!source) {
        session->note->corpo_layout.prepare_tables(tabelas_da_grade(current),
                                                   session->note->editor.buffer_hash(),
                                                   session->note->editor.plans);
    }

    // 3.10. What the decorations paint behind the text goes in beneath from here; the copy of
    // the frame's events for the steps after the editor.
    gui::Underlay fundo = ui.painter().underlay();
    if (had_focus && !menu_open) {
        entrada.shift_f10 = ctx.input().events.consume_key(gui::SHIFT_KEY, gui::Key::F10);
    }
    entrada.recorte = ui.clip_rect();
    ctx.input().events.for_each(
        [&](gui::EventRef, const gui::Event& event) { entrada.eventos.push_back(event); });

    // 3.11. The notice of too many columns, from the previous frame's layout.
    if (source) session->note->editor.table_too_wide = false;
    if (session->note->editor.table_too_wide) {
        gui::label(ui, gui::WidgetText(ui_note::MSG_COLUNAS_DEMAIS).with_color(palette.text_faint));
    }

    // 3.12. A caret placed by a screenshot scenario.
    if (modo_captura && session->note->editor.pending_selection) {
        gui::TextEditState placed = state.value_or(gui::TextEditState{});
        placed.cursor = gui::CursorRange::select(session->note->editor.pending_selection->first,
                                                 session->note->editor.pending_selection->second);
        session->note->editor.pending_selection.reset();
        placed.store(ctx, id);
        ctx.request_focus(id);
    }

    // 3.13. The text editor.
    gui::TextEditOptions options;
    options.multiline = true;
    options.layouter = session->note->corpo_layout.for_widget(ctx);
    if (session->note->editor.buffer().empty()) options.hint = std::string(ui_note::DICA_DO_CORPO);
    options.font = gui::FontId{settings.font_size, gui::FontFamily::proportional()};
    options.margin = gui::Margin::same(0);
    options.frame = false;
    options.desired_width = width;
    options.desired_rows = static_cast<std::size_t>(std::max(area.height() - 360, 100.0f) /
                                                    (settings.font_size * 1.5f));
    options.tab_inserts = true;
    options.interactive = !modal && !session->note->editor.menu;
    options.blinking = !modo_captura;
    options.text_stamp = session->note->editor.buffer_hash();
    options.relayout = session->note->corpo_layout.told_by_widget();
    gui::TextEditOutput out;
    entrada.stamp_antes = session->note->editor.buffer_hash();
    // The layouter took the stamp of the text it laid out when it read that text's tables.
    const bool changed = session->note->editor.edit_buffer(
        [&](std::string& buffer) -> std::optional<platform::TextChange> {
            out = gui::text_edit(ui, id, buffer, options);
            if (!out.changed || !out.edited) return std::nullopt;
            return out.edited->change;
        },
        [&](std::string_view) {
            // The widget's galley is laid out from the text it leaves.
            return source ? std::nullopt : session->note->corpo_layout.stamp_of(out.galley);
        });
    // The widget takes the text it left as known in the next frame, instead of walking it.
    if (changed) gui::stamp_edited_text(ctx, id, session->note->editor.buffer_hash());

    if (!source) session->note->editor.table_too_wide = session->note->corpo_layout.larga_demais();
    // Characters of the buffer as laid out now are found in bytes from the laid-out text, not by
    // walking the buffer, until something else changes it.
    const std::uint64_t laid_out = session->note->editor.buffer_hash();
    const auto byte_of = [&](std::size_t index) {
        return out.galley && session->note->editor.buffer_hash() == laid_out
                   ? out.galley->byte_of_char(index)
                   : editor::byte_of(session->note->editor.buffer(), index);
    };

    // 3.14. The focus asked for, once no rename is waiting to take it.
    if (session->note->editor.focus_editor && !rename_queued(actions)) {
        session->note->editor.focus_editor = false;
        ctx.request_focus(id);
    }

    // 3.15. The after-edit handling, then the menu opened by a right click or Shift+F10.
    corpo_depois_da_edicao(ctx, entrada, out);
    corpo_abre_menu(ctx, entrada, out);

    // 3.16. The selection remembered, read again only when the caret or the buffer moved.
    if (out.cursor) {
        session->note->editor.last_caret =
            editor::LastCaret{std::string(path), out.cursor->primary, out.cursor->secondary};
        ui_note::CaretVisto* seen = ctx.find_memory<ui_note::CaretVisto>(ui_note::caret_id(id));
        if (!seen || seen->range != *out.cursor ||
            seen->stamp != session->note->editor.buffer_hash()) {
            const std::string& buffer = session->note->editor.buffer();
            const std::size_t a = byte_of(out.cursor->start());
            const std::size_t b = byte_of(out.cursor->end());
            session->note->editor.selection_text = buffer.substr(a, b - a);
            ctx.memory<ui_note::CaretVisto>(ui_note::caret_id(id)) = {
                *out.cursor, session->note->editor.buffer_hash(), byte_of(out.cursor->primary)};
        }
    }

    // A list built before this frame's typing catches up in the next frame.
    if (changed && out.cursor && out.cursor->is_empty()) {
        const auto* seen = ctx.find_memory<ui_note::CaretVisto>(ui_note::caret_id(id));
        if (seen && ui_note::link_digitado(session->note->editor.buffer(), seen->byte,
                                           session->note->editor.suggestion_closed)
                        .link) {
            ctx.request_repaint();
        }
    }

    // 3.17. Every change written back at once (also those of the frame before's last steps);
    // saving is the autosave's. The stretch that changed since the text last handed over goes
    // alone while the note is still that text.
    if (session->note->editor.buffer_hash() != session->note->editor.synced_stamp) {
        if (vault::Outcome refused =
                write_back(session->note->editor, vault ? &*vault : nullptr, path, source)) {
            toast(std::move(*refused));
        }
    }

    // 3.18. The decorations; in source mode the margin's line numbers and change marks.
    const std::optional<std::size_t> tarefa =
        source ? std::nullopt : decora_corpo(ui, fundo, out, id, width);
    if (gutter > 0 && source && vault && out.galley) {
        pinta_margem(ui, *out.galley, out.galley_pos, path, gutter);
    }

    // 3.19. The links; then a clicked task box toggled in the buffer, which the next frame
    // writes back.
    corpo_links(ctx, entrada, out);
    if (tarefa && session->note->editor.edit_buffer([&](std::string& buffer) {
            return ui_note::alterna_tarefa(buffer, *tarefa);
        })) {
        ctx.surrender_focus(id);
        ctx.request_repaint();
    }

    // 3.20. Scroll requests: the current find match, then a line of the body.
    if (session->note->editor.find && !session->note->editor.find->query.empty() &&
        session->note->editor.find->reveal) {
        session->note->editor.find->reveal = false;
        if (!matches.empty()) {
            const std::size_t at =
                editor::chars_to(session->note->editor.buffer(), matches[current_match].start);
            const gui::Rect first = out.galley->char_rect(at).translate(out.galley_pos);
            ui.scroll_to_rect(first.expand(60), gui::Align::Center);
        }
    }
    if (session->note->editor.jump_line && session->note->editor.jump_line->tab == tab &&
        session->note->editor.jump_line->note == path) {
        const std::size_t line = session->note->editor.jump_line->line;
        session->note->editor.jump_line.reset();
        const std::size_t prefix_lines = source
                                             ? static_cast<std::size_t>(std::ranges::count(
                                                   prefix_of(session->note->editor.buffer()), '\n'))
                                             : 0;
        const std::size_t at =
            ui_note::inicio_da_linha(session->note->editor.buffer(), line, prefix_lines);
        gui::Rect target = out.galley->caret_rect(at).translate(out.galley_pos);
        target.min.y -= 40;
        target.max.y += 40;
        ui.scroll_to_rect(target, gui::Align::Center);
    }

    // 3.21. The suggestion popup.
    corpo_popup(ui, entrada, out);
    // 3.22. The context menu and its result.
    corpo_menu(ui, entrada);
}

}  // namespace app
