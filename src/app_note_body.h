// The note body's state: the one editor state, the body's layout memo, the matches of the
// note's find bar and of the body, the "[[" suggestions, the preview of a file that cannot be
// edited and the request to move a vanished note's unsaved text into a copy.
#pragma once

#include <optional>
#include <string>

#include "editor_live.h"
#include "editor_state.h"
#include "ui_note.h"

namespace app {

struct NoteBody {
    editor::EditorState editor;
    editor::BodyLayouter corpo_layout;  // the body editor's, kept between frames for its memo
    ui_note::CacheBusca busca_da_nota;  // the find bar's and the body's matches
    ui_note::CacheSugestoes sugestoes_do_corpo;
    ui_note::CachePrevia previa_do_arquivo;
    // The note whose unsaved text the notice's button asked to move into a copy, carried out
    // with the frame's actions (the tab drawing it must not see its document go mid-frame).
    std::optional<std::string> copia_do_pendente;
};

}  // namespace app
