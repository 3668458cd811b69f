// The note's find and replace bar and its inline title: App's drawing of the two fields that
// sit around the body editor and act on the note as the vault holds it.
#include <string>
#include <utility>
#include <vector>

#include "app.h"
#include "app_note_body.h"
#include "editor.h"
#include "frontmatter.h"
#include "gui/core/context.h"
#include "gui/text/text.h"
#include "gui/widgets/text_edit.h"
#include "gui/widgets/widgets.h"
#include "theme.h"
#include "twemoji.h"
#include "ui_note.h"
#include "vault_paths.h"

namespace app {

namespace {

// The same ids name the fields when drawn, when focus is requested and when the focused widget is
// compared to decide who gets Escape.
const gui::Id ID_BUSCA = gui::Id::make("find-query");
const gui::Id ID_SUBSTITUICAO = gui::Id::make("find-replacement");

constexpr float MARGEM_LATERAL = 12;
constexpr float MARGEM_VERTICAL = 7;
constexpr float ENTRE_LINHAS = 4;
constexpr float ESPACO_APOS_TITULO = 8;
constexpr float ESCALA_DO_TITULO = 1.618f;

// The modifiers of the frame's Enter press that ended a field.
bool enter_with_shift(const gui::Events& events) {
    // Each Enter press in the frame overwrites this, so the last one decides; releases are
    // skipped, and without a press the answer is false.
    bool shift = false;
    events.for_each([&](gui::EventRef, const gui::Event& e) {
        const auto* k = std::get_if<gui::event::Key>(&e);
        if (k && k->pressed && k->key == gui::Key::Enter) shift = k->modifiers.shift;
    });
    return shift;
}

gui::TextEditOutput campo(gui::Ui& ui, gui::Id id, std::string& text, std::string_view hint,
                          float width, bool interactive, bool blinking) {
    return gui::text_edit(ui, id, text,
                          {.hint = std::string(hint),
                           .desired_width = width,
                           .interactive = interactive,
                           .blinking = blinking});
}

// Replaces the current match, or all of them, in the searched part of the note and writes the
// note back; the current index stays, so the next match takes the replaced one's place.
void substituir(App& app, std::string_view path, editor::FindState& find, bool all,
                std::string_view full, std::string_view searched) {
    std::vector<editor::Match> ranges;
    if (all) {
        ranges = ui_note::find_all_unbounded(searched, find.query);
    } else {
        // A single replacement takes its match through `match_atual` on this list, and only once
        // the list is known to hold something to index.
        const std::vector<editor::Match> capped = editor::find_all(searched, find.query);
        if (!capped.empty())
            ranges.push_back(capped[ui_note::match_atual(find.current, capped.size())]);
    }
    find.reveal = true;
    if (ranges.empty() || !app.vault) return;
    // Relies on `searched` being the tail of `full`: with 100 bytes in all and 80 searched, the
    // first 20 are kept untouched ahead of the replaced text. When the whole text is searched the
    // kept part is empty.
    std::string text(full.substr(0, full.size() - searched.size()));
    text += ui_note::substitui(searched, ranges, find.replacement);
    // The new text is complete before this call. `full` and `searched` view the vault's own text,
    // so they must not be read once it has been set. A true outcome is a refusal and carries the
    // message to show.
    if (vault::Outcome refused = app.vault->set_text(path, std::move(text))) {
        app.toast(std::move(*refused));
    }
}

}  // namespace

// Works on a local copy of the find state: steps and edits change that copy, and the last line
// hands it back to the editor. `editor.find` must hold a value on entry.
void App::ui_find_bar(gui::Ui& ui, gui::Rect strip, std::string_view path, bool whole_text,
                      bool reading, std::uint64_t tab) {
    gui::Context& ctx = ui.ctx();
    editor::FindState find = std::move(*session->note->editor.find);
    session->note->editor.find.reset();

    // What is searched: the note as the vault holds it, its body unless the tab shows source.
    const vault::Doc* doc = vault ? vault->doc(path) : nullptr;
    const std::string_view full = doc ? std::string_view(doc->text) : std::string_view();
    const auto searched = [&] { return whole_text ? full : frontmatter::split(full).body; };
    // Looked up anew at each call, because the query field may change `find.query` halfway through
    // the frame.
    const auto matches = [&]() -> const std::vector<editor::Match>& {
        return session->note->busca_da_nota.do_documento(
            path, doc ? doc->stamp : 0, whole_text, find.query, searched,
            session->note->editor.buffer(), session->note->editor.buffer_hash());
    };
    const std::size_t count = matches().size();

    // A step asked for by F3 or Shift+F3.
    if (find.step != 0) {
        // Without a position to move to, the index stays. The step is cleared either way, so one
        // key press is not applied again next frame.
        if (auto moved = ui_note::passo_de_busca(find.current, find.step, count)) {
            find.current = *moved;
            find.reveal = true;
        }
        find.step = 0;
    }

    // Escape is the bar's only while nothing above it or beside it would take it: a modal
    // closes on it, the title and the other fields of the window cancel their edit with it.
    const bool disabled = editor_menu_aberto() || modal.has_value();
    // Read before the fields are drawn, so that a field giving up its focus in this frame still
    // counts as focused here.
    const std::optional<gui::Id> focused = ctx.focused();
    const bool keyboard_ours =
        !ctx.wants_keyboard_input() || focused == ID_BUSCA || focused == ID_SUBSTITUICAO ||
        focused == ui_note::body_id(tab, path, session->note->editor.rebuilds);
    bool close = !disabled && keyboard_ours && ctx.input().events.key_pressed(gui::Key::Escape);

    ui.painter().rect_filled(strip, {}, palette.bg_side);
    // A strip 600 wide leaves 576 for the bar, 12 less on each side, while the background above
    // covers the whole strip.
    const gui::Rect inner{strip.min + gui::Vec2{MARGEM_LATERAL, MARGEM_VERTICAL},
                          strip.max - gui::Vec2{MARGEM_LATERAL, MARGEM_VERTICAL}};
    gui::Ui bar = ui.child_at(inner, gui::Layout::top_down());
    if (disabled) bar.disable();
    const float field_width = ui_note::largura_do_campo(strip.width());

    bar.horizontal([&](gui::Ui& row) {
        if (find.focus_query) {
            find.focus_query = false;
            ctx.request_focus(ID_BUSCA);
        }
        const gui::TextEditOutput query = campo(row, ID_BUSCA, find.query, ui_note::DICA_DA_BUSCA,
                                                field_width, !disabled, !modo_captura);
        // An index into the old query's matches means nothing for the new one, so the search
        // restarts at the first match.
        if (query.changed) {
            find.current = 0;
            find.reveal = true;
        }
        std::int64_t move = 0;
        // Enter ends the field's edit; asking for the focus again lets repeated presses keep
        // stepping through the matches.
        if (query.ended_by == gui::Key::Enter) {
            ctx.request_focus(ID_BUSCA);
            move = enter_with_shift(ctx.input().events) ? -1 : +1;
        }
        // A clicked button overrides the move that Enter gave.
        if (gui::button(row, "Anterior").clicked) move = -1;
        if (gui::button(row, "Próximo").clicked) move = +1;
        if (move != 0) {
            if (auto moved = ui_note::passo_de_busca(find.current, move, matches().size())) {
                find.current = *moved;
                find.reveal = true;
            }
        }
        gui::label(row, gui::WidgetText(ui_note::contador_de_busca(find.current, matches().size()))
                            .with_color(palette.text_muted));
        if (gui::button(row, "Fechar").clicked) close = true;
    });

    if (find.show_replace && !reading) {
        bar.add_space(ENTRE_LINHAS);
        bar.horizontal([&](gui::Ui& row) {
            campo(row, ID_SUBSTITUICAO, find.replacement, ui_note::DICA_DA_SUBSTITUICAO,
                  field_width, !disabled, !modo_captura);
            const bool one = gui::button(row, "Substituir").clicked;
            const bool all = gui::button(row, "Substituir tudo").clicked;
            // The counter above is already drawn by now, so it shows the effect of a replacement
            // from the next frame on.
            if ((one || all) && !matches().empty()) {
                substituir(*this, path, find, all, full, searched());
            }
        });
    }

    // Returning without handing `find` back leaves the editor's state empty, which is what closes
    // the bar.
    if (close) {
        session->note->editor.focus_editor = true;
        return;
    }
    session->note->editor.find = std::move(find);
}

// Lays out the title field, then handles a pending focus request, and lastly turns a finished edit
// into a rename request.
void App::ui_title(gui::Ui& ui, std::string_view path, float width, ui_note::Titulo titulo) {
    gui::Context& ctx = ui.ctx();
    // A new generation gives another note's title its own widget id, so it does not inherit the
    // cursor or focus of the previous one.
    if (path != session->note->editor.title_note) ++session->note->editor.title_gen;
    const gui::Id id = ui_note::title_id(session->note->editor.title_gen);
    // While the field has the focus the user's edit stands; otherwise it shows the file's name.
    if (path != session->note->editor.title_note || !ctx.has_focus(id)) {
        session->note->editor.title_text = std::string(vault::stem(path));
        session->note->editor.title_note = std::string(path);
    }

    const float size = ESCALA_DO_TITULO * config.settings.font_size;
    const gui::Color color = gui::Color::from_straight(
        palette.titulos.titulo.r, palette.titulos.titulo.g, palette.titulos.titulo.b, 255);
    // Filled by the layouter while `text_edit` runs and painted from afterwards. The layouter
    // holds it by reference, and each layout replaces the marks, so they match the text last laid
    // out.
    std::vector<twemoji::Marca> marcas;
    gui::TextEditOptions options;
    options.layouter = [&](std::string_view text, float) {
        twemoji::Montado made = twemoji::monta(text, theme::bold(size), color);
        marcas = std::move(made.marcas);
        return gui::text_engine(ctx).layout(std::move(made.job));
    };
    options.font = theme::bold(size);
    options.margin = gui::Margin::same(0);
    options.frame = false;
    options.desired_width = width;
    options.editable = titulo == ui_note::Titulo::Editavel;
    options.blinking = !modo_captura;
    const gui::TextEditOutput out =
        gui::text_edit(ui, id, session->note->editor.title_text, options);
    if (out.galley) twemoji::pinta_sobre(ui, *out.galley, out.galley_pos, marcas, size);

    if (session->note->editor.focus_title) {
        session->note->editor.focus_title = false;
        gui::TextEditState state = gui::TextEditState::load(ctx, id).value_or(gui::TextEditState{});
        // The selection is counted in characters, not bytes: "ação" selects 0 to 4 although it
        // takes 6 bytes in UTF-8. It is stored under the same id that then receives the focus.
        state.cursor =
            gui::CursorRange::select(0, gui::char_count(session->note->editor.title_text));
        state.store(ctx, id);
        ctx.request_focus(id);
    }

    // Any loss of focus commits the edit, a click elsewhere included, unless Escape was pressed. A
    // cancelled text needs no undoing here: the unfocused field takes the file's name again next
    // frame.
    if (out.response.lost_focus) {
        const bool cancelled =
            out.ended_by == gui::Key::Escape || ctx.input().events.key_pressed(gui::Key::Escape);
        if (!cancelled) {
            // Three results: an error to show, an empty value when there is nothing to rename, or
            // the new path.
            auto novo = ui_note::renomeio_do_titulo(path, session->note->editor.title_text);
            if (!novo) {
                toast(std::move(novo.error()));
            } else if (*novo) {
                // The rename is queued rather than done here, with its own copy of `path`, which
                // is only a view.
                actions.emplace_back(acoes::RenamePath{std::string(path), std::move(**novo)});
            }
        }
        // Enter moves on to the body even when the name was refused or left unchanged.
        if (out.ended_by == gui::Key::Enter) session->note->editor.focus_editor = true;
    }
    ui.add_space(ESPACO_APOS_TITULO);
}

}  // namespace app
