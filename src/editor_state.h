// The one state of the note editor: the text being edited and what the editor remembers about
// it between frames (where it came from, queued requests, the find bar, the caret of the last
// edited note, caches). It always belongs to the note of the active tab; nothing is saved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "editor_menu.h"
#include "editor_tabela_layout.h"
#include "markdown.h"
#include "platform/text_change.h"
#include "realce_layout.h"
#include "ui_note_props.h"

namespace editor {

// The note a request is for, as the editor had it when the request was made.
struct Alvo {
    std::string note;           // vault path
    std::uint64_t tab = 0;      // id of the tab
    std::uint64_t doc_gen = 0;  // the vault's generation of the document; 0 when not loaded
    std::uint64_t hash = 0;     // `hash_de` of the editor's text for that note in that mode
    bool source = false;        // source mode
    bool operator==(const Alvo&) const = default;
};

// One queued editor request.
struct Pedido {
    std::optional<std::pair<std::size_t, std::size_t>> selection;  // characters, start first
    Alvo alvo;
    editor_menu::Acao acao;
    bool operator==(const Pedido&) const = default;
};

// The find and replace bar while it is open.
struct FindState {
    std::string query;
    std::string replacement;
    std::size_t current = 0;  // index of the current match
    std::int32_t step = 0;    // pending moves to the next (+1) or previous (-1) match
    bool show_replace = false;
    bool focus_query = true;  // one-shot: focus the query field
    bool reveal = true;       // one-shot: bring the current match into view
    bool keep = false;
};

// The note whose text fills the buffer, and whether the buffer is the whole note (source mode)
// or its body.
struct NoteRef {
    std::string path;
    bool whole = false;
    bool operator==(const NoteRef&) const = default;
};

// The caret and the other end of the selection of the note last edited, as characters.
struct LastCaret {
    std::string note;
    std::size_t caret = 0;
    std::size_t other = 0;
};

// A line of a note's body to bring into view, for that note in that tab only.
struct JumpLine {
    std::size_t line = 0;  // 0-based, after the front matter
    std::uint64_t tab = 0;
    std::string note;
};

// A paste asked for from the context menu, waiting for the clipboard.
struct PendingPaste {
    Alvo alvo;
    std::size_t start = 0, end = 0;  // the selection, as characters
    double deadline = 0;             // seconds of the application clock
    bool plain = false;              // paste as plain text
};

struct ParsedTables {
    std::uint64_t hash = 0;  // of the buffer they were read from
    std::shared_ptr<const std::vector<markdown::Table>> tables;
    // The tables shown as grids while the caret (an empty selection) stands at a character:
    // kept with the tables by that character, since finding its byte walks the buffer.
    struct Grade {
        std::size_t caret = 0;
        std::shared_ptr<const std::vector<markdown::Table>> tables;
    };
    std::optional<Grade> grade;
};

// What the find bar opens for.
enum class FindBar : std::uint8_t { Find, Replace };

class EditorState {
public:
    // The text in the editor widget. Every write goes through `set_buffer`, which keeps the
    // text's stamp, so that readers never hash a long buffer again.
    const std::string& buffer() const { return buffer_; }
    std::uint64_t buffer_hash() const { return buffer_hash_; }
    // How many times the stamp was taken: once per change of the buffer.
    std::uint64_t stamps_taken() const { return stamps_taken_; }
    // A new text; its difference from the buffer is found by comparing them.
    void set_buffer(std::string text);
    // Lets `edit` change the buffer in place (a widget editing it during the frame). `edit`
    // says whether it changed it, or gives the stretch it replaced (stamps aside), or none when
    // it changed nothing. The stamp is taken again only after a change, and then only when
    // `known` (the buffer's stamp as something that already took it gives it, if it did) gives
    // none.
    template <class F, class Known>
    bool edit_buffer(F&& edit, Known&& known) {
        const std::uint64_t before = buffer_hash_;
        const auto result = edit(buffer_);
        std::optional<platform::TextChange> change;
        if constexpr (std::is_same_v<std::decay_t<decltype(result)>, bool>) {
            if (!result) return false;
        } else {
            if (!result) return false;
            change = *result;
        }
        take_stamp(known(std::string_view(buffer_)));
        record(change, before);
        return true;
    }
    template <class F>
    bool edit_buffer(F&& edit) {
        return edit_buffer(std::forward<F>(edit),
                           [](std::string_view) { return std::optional<std::uint64_t>(); });
    }

    std::string synced;                        // the buffer as last handed to the vault
    std::uint64_t synced_stamp = hash_de("");  // its stamp
    std::string front_matter;                  // kept aside while only the body is edited
    std::optional<NoteRef> note;
    std::optional<std::uint64_t> tab;
    std::optional<std::string> loaded_text;  // the note's text when the buffer was last rebuilt
    // The document's stamp when its text was last found equal to `loaded_text`: while it stays,
    // the texts are not compared again.
    std::optional<std::uint64_t> loaded_stamp;
    std::uint64_t rebuilds = 0;
    std::uint64_t doc_gen = 0;
    std::vector<Pedido> pedidos;
    std::string selection_text;  // refreshed by the body editor each frame
    std::optional<LastCaret> last_caret;
    std::optional<JumpLine> jump_line;
    std::optional<std::pair<std::size_t, std::size_t>> pending_selection;
    std::optional<FindState> find;
    std::optional<ParsedTables> tables;
    editor_tabela::CachePlano plans;
    realce::Cache colouring;
    std::string title_text, title_note;
    std::uint64_t title_gen = 0;
    bool focus_title = false;
    std::optional<std::string> new_property;
    bool focus_new_property = false;
    // The properties panel, by edit key: the text being typed, the value the field last showed
    // without the focus, and the note as it was when the field gained the focus.
    std::map<std::string, std::string, std::less<>> prop_edits;
    std::map<std::string, std::string, std::less<>> prop_shown;
    ui_note::PropBases prop_bases;
    ui_note::PropCache prop_cache;
    bool focus_editor = false;
    std::optional<PendingPaste> pending_paste;
    std::optional<editor_menu::MenuAberto> menu;  // the open context menu
    editor_menu::CacheContexto menu_contexto;     // its selection context, kept
    bool table_too_wide = false;
    std::size_t suggestion_row = 0;
    std::optional<std::size_t> suggestion_closed;  // byte position of the closed "[["
    std::optional<std::pair<std::size_t, std::size_t>> layout_selection;

    // How the buffer differs from its text of stamp `stamp`, when that was one of its last few
    // texts and every change since was told or found; an empty change when it is that text.
    std::optional<platform::TextChange> change_since(std::uint64_t stamp) const;

    // The byte in the buffer of the last caret, when it was in note `path`.
    std::optional<std::size_t> cursor_byte(std::string_view path) const;
    // The selection trimmed; none when that is empty or spans lines.
    std::optional<std::string> selected_text() const;
    // Opens the find bar (keeping an open bar's fields), with the selection as its query; with
    // `Replace` its replace row shows too (a bar opened to find never hides it).
    void open_find(FindBar bar);
    // Moves the current match by `delta` at the next drawing; opens the bar when there is
    // nothing to move through.
    void find_step(std::int32_t delta);

private:
    void take_stamp(std::optional<std::uint64_t> known = std::nullopt);  // else hashed
    // The buffer's last change, made to the text of stamp `before`: none when not known, which
    // forgets those before it.
    void record(std::optional<platform::TextChange> change, std::uint64_t before);

    std::string buffer_;
    std::uint64_t buffer_hash_ = hash_de("");
    std::uint64_t stamps_taken_ = 0;
    std::vector<platform::TextChange> changes_;  // the last few, oldest first, one after another
};

}  // namespace editor
